#include "ps_proxy_host.h"

#include "ps_host_context.h"
#include "vx/core/VXLog.h"

namespace mxps {

namespace {

constexpr const char* kProxyHostSource = "photoshop/proxy/ps_proxy_host";

#define PROXY_HOST(call)                                                                                     \
    do {                                                                                                     \
        if (PIErr32 e_ = (call)) {                                                                           \
            VXLogError("VXImaging", PSWiden(e_), kProxyHostSource, __LINE__);                                \
            return PSWiden(e_);                                                                              \
        }                                                                                                    \
    } while (0)

// Plays an event whose 'null' is the reference that `fill` builds.
template <typename Fill>
VXResult playOnReference(PICode event, Fill fill, PIActionDescriptor extra = nullptr) {
    const PIActionDescriptorProcs* d = PSActionDescriptorSuite();
    const PIActionReferenceProcs* r = PSActionReferenceSuite();
    PSReferenceHolder ref;
    PROXY_HOST(r->Make(ref.out()));
    PROXY_HOST(fill(r, ref.get()));
    PSDescriptorHolder desc(extra);
    desc.owned = extra == nullptr;
    if (!extra) PROXY_HOST(d->Make(desc.out()));
    PROXY_HOST(d->PutReference(desc.get(), PIFourCC("null"), ref.get()));
    PSDescriptorHolder result;
    PROXY_HOST(PSActionControlSuite()->Play(result.out(), event, desc.get(), kPIDialogSilent));
    return 0;
}

template <typename Body> VXResult guarded(Body body) {
    try {
        return body();
    } catch (...) {
        return -1;
    }
}

VXResult getTargetLayer(PSDescriptorHolder& out) {
    const PIActionReferenceProcs* r = PSActionReferenceSuite();
    PSReferenceHolder ref;
    PROXY_HOST(r->Make(ref.out()));
    PROXY_HOST(r->PutEnumerated(ref.get(), PIFourCC("Lyr "), PIFourCC("Ordn"), PIFourCC("Trgt")));
    PROXY_HOST(PSActionControlSuite()->Get(out.out(), ref.get()));
    return 0;
}

} // namespace

int32_t PSModeBitsFor(uint32_t mode, int32_t depth) {
    const bool sixteen = depth == 16;
    if (mode == PIFourCC("Grsc")) return sixteen ? kPSModeBitGray16 : kPSModeBitGray;
    if (mode == PIFourCC("RGBC")) return sixteen ? kPSModeBitRGB48 : kPSModeBitRGB;
    if (mode == PIFourCC("CMYC")) return sixteen ? kPSModeBitCMYK64 : kPSModeBitCMYK;
    if (mode == PIFourCC("LbCl")) return sixteen ? kPSModeBitLab48 : kPSModeBitLab;
    return 0;
}

bool PSProductAcceptsMode(int32_t productType, int32_t bits) {
    if (productType == 11) return true;
    if (productType == 8)
        return bits == kPSModeBitGray || bits == kPSModeBitRGB || bits == kPSModeBitCMYK ||
               bits == kPSModeBitLab || bits == kPSModeBitGray16 || bits == kPSModeBitRGB48 ||
               bits == kPSModeBitLab48 || bits == kPSModeBitCMYK64;
    return bits == kPSModeBitRGB || bits == kPSModeBitRGB48;
}

VXResult PSGetDocumentModeBits(int32_t& bits) {
    bits = 0;
    return guarded([&]() -> VXResult {
        const PIActionReferenceProcs* r = PSActionReferenceSuite();
        const PIActionDescriptorProcs* d = PSActionDescriptorSuite();
        PSReferenceHolder ref;
        PROXY_HOST(r->Make(ref.out()));
        PROXY_HOST(r->PutEnumerated(ref.get(), PIFourCC("Dcmn"), PIFourCC("Ordn"), PIFourCC("Trgt")));
        PSDescriptorHolder doc;
        PROXY_HOST(PSActionControlSuite()->Get(doc.out(), ref.get()));
        PICode type = 0, mode = 0;
        PROXY_HOST(d->GetEnumerated(doc.get(), PIFourCC("Md  "), &type, &mode));
        int32_t depth = 8;
        PIBoolean has = 0;
        if (d->HasKey(doc.get(), PIFourCC("Dpth"), &has) == 0 && has)
            PROXY_HOST(d->GetInteger(doc.get(), PIFourCC("Dpth"), &depth));
        bits = PSModeBitsFor(mode, depth);
        return 0;
    });
}

VXResult PSGetTargetLayerID(int32_t& id) {
    id = -1;
    return guarded([&]() -> VXResult {
        PSDescriptorHolder layer;
        if (VXResult err = getTargetLayer(layer)) return err;
        PROXY_HOST(PSActionDescriptorSuite()->GetInteger(layer.get(), PIFourCC("LyrI"), &id));
        return 0;
    });
}

VXResult PSIsBackgroundLayer(bool& background) {
    background = false;
    return guarded([&]() -> VXResult {
        PSDescriptorHolder layer;
        if (VXResult err = getTargetLayer(layer)) return err;
        PIBoolean flag = 0, has = 0;
        const PIActionDescriptorProcs* d = PSActionDescriptorSuite();
        if (d->HasKey(layer.get(), PIFourCC("Bckg"), &has) == 0 && has)
            PROXY_HOST(d->GetBoolean(layer.get(), PIFourCC("Bckg"), &flag));
        background = flag != 0;
        return 0;
    });
}

VXResult PSConvertBackgroundToLayer() {
    return guarded([&]() -> VXResult {
        const PIActionDescriptorProcs* d = PSActionDescriptorSuite();
        PSDescriptorHolder desc, layer;
        PROXY_HOST(d->Make(desc.out()));
        PROXY_HOST(d->Make(layer.out()));
        PROXY_HOST(d->PutObject(desc.get(), PIFourCC("T   "), PIFourCC("Lyr "), layer.get()));
        return playOnReference(
            PIFourCC("setd"),
            [](const PIActionReferenceProcs* r, PIActionReference ref) {
                return r->PutProperty(ref, PIFourCC("Lyr "), PIFourCC("Bckg"));
            },
            desc.get());
    });
}

VXResult PSSelectAndShowLayer(int32_t id) {
    return guarded([&]() -> VXResult {
        return playOnReference(PIFourCC("slct"),
                               [id](const PIActionReferenceProcs* r, PIActionReference ref) {
                                   return r->PutIdentifier(ref, PIFourCC("Lyr "), id);
                               });
    });
}

VXResult PSMakeHistorySnapshot(const std::string& name) {
    return guarded([&]() -> VXResult {
        const PIActionDescriptorProcs* d = PSActionDescriptorSuite();
        const PIActionReferenceProcs* r = PSActionReferenceSuite();
        PSDescriptorHolder desc;
        PROXY_HOST(d->Make(desc.out()));
        PSReferenceHolder target, from;
        PROXY_HOST(r->Make(target.out()));
        PROXY_HOST(r->PutClass(target.get(), PIFourCC("SnpS")));
        PROXY_HOST(r->Make(from.out()));
        PROXY_HOST(r->PutProperty(from.get(), PIFourCC("HstS"), PIFourCC("CrnH")));
        PROXY_HOST(d->PutReference(desc.get(), PIFourCC("null"), target.get()));
        PROXY_HOST(d->PutReference(desc.get(), PIFourCC("From"), from.get()));
        PIZString text = nullptr;
        PROXY_HOST(PSZStringSuite()->MakeFromCString(name.c_str(), name.size(), &text));
        PIErr32 err = d->PutZString(desc.get(), PIFourCC("Nm  "), text);
        PSZStringSuite()->Release(text);
        PROXY_HOST(err);
        PSDescriptorHolder result;
        PROXY_HOST(PSActionControlSuite()->Play(result.out(), PIFourCC("Mk  "), desc.get(), kPIDialogSilent));
        return 0;
    });
}

VXResult PSDeleteHistoryState(const std::string& name) {
    return guarded([&]() -> VXResult {
        return playOnReference(PIFourCC("Dlt "), [&](const PIActionReferenceProcs* r, PIActionReference ref) {
            return r->PutName(ref, PIFourCC("HstS"), name.c_str());
        });
    });
}

VXResult PSSelectLastHistoryState() {
    return guarded([&]() -> VXResult {
        return playOnReference(PIFourCC("slct"), [](const PIActionReferenceProcs* r, PIActionReference ref) {
            return r->PutEnumerated(ref, PIFourCC("HstS"), PIFourCC("Ordn"), PIFourCC("Lst "));
        });
    });
}

VXResult PSConvertToWorkingProfile() {
    return guarded([&]() -> VXResult {
        const PIActionDescriptorProcs* d = PSActionDescriptorSuite();
        const PIActionReferenceProcs* r = PSActionReferenceSuite();
        PSReferenceHolder ref;
        PROXY_HOST(r->Make(ref.out()));
        PROXY_HOST(r->PutEnumerated(ref.get(), PIFourCC("Dcmn"), PIFourCC("Ordn"), PIFourCC("Trgt")));
        PSDescriptorHolder desc;
        PROXY_HOST(d->Make(desc.out()));
        PROXY_HOST(d->PutReference(desc.get(), PIFourCC("null"), ref.get()));
        const char* profile = "Adobe RGB (1998)";
        PIZString text = nullptr;
        PROXY_HOST(
            PSZStringSuite()->MakeFromCString(profile, std::char_traits<char>::length(profile), &text));
        PIErr32 err = d->PutZString(desc.get(), PIFourCC("T   "), text);
        PSZStringSuite()->Release(text);
        PROXY_HOST(err);
        PROXY_HOST(d->PutEnumerated(desc.get(), PIFourCC("Inte"), PIFourCC("Inte"), PIFourCC("Clrm")));
        PROXY_HOST(d->PutBoolean(desc.get(), PIFourCC("MpBl"), 1));
        PROXY_HOST(d->PutBoolean(desc.get(), PIFourCC("Dthr"), 1));
        PROXY_HOST(d->PutBoolean(desc.get(), PIFourCC("Fltt"), 1));
        PROXY_HOST(d->PutInteger(desc.get(), PIFourCC("sdwM"), -1));
        PICode event = 0;
        PROXY_HOST(PSActionControlSuite()->StringIDToTypeID("convertToProfile", &event));
        PSDescriptorHolder result;
        PROXY_HOST(PSActionControlSuite()->Play(result.out(), event, desc.get(), kPIDialogSilent));
        return 0;
    });
}

int32_t PSPutLayerReference(const PIActionReferenceProcs* r, PIActionReference ref, int32_t layerID) {
    if (layerID < 0) return r->PutEnumerated(ref, PIFourCC("Lyr "), PIFourCC("Ordn"), PIFourCC("Trgt"));
    if (layerID <= 1) return r->PutProperty(ref, PIFourCC("Lyr "), PIFourCC("Bckg"));
    return r->PutIdentifier(ref, PIFourCC("Lyr "), layerID);
}

namespace {

// Gets the description of one property of an object: `object` adds the
// form that names it after the property form.
template <typename Object> VXResult getProperty(PICode key, Object object, PSDescriptorHolder& out) {
    const PIActionReferenceProcs* r = PSActionReferenceSuite();
    PSReferenceHolder ref;
    PROXY_HOST(r->Make(ref.out()));
    PROXY_HOST(r->PutProperty(ref.get(), PIFourCC("Prpr"), key));
    PROXY_HOST(object(r, ref.get()));
    PROXY_HOST(PSActionControlSuite()->Get(out.out(), ref.get()));
    return 0;
}

auto layerForm(int32_t layerID) {
    return [layerID](const PIActionReferenceProcs* r, PIActionReference ref) {
        return PSPutLayerReference(r, ref, layerID);
    };
}

} // namespace

VXResult PSGetLayerCount(int32_t& count) {
    count = 0;
    return guarded([&]() -> VXResult {
        PSDescriptorHolder doc;
        if (VXResult err = getProperty(
                PIFourCC("NmbL"),
                [](const PIActionReferenceProcs* r, PIActionReference ref) {
                    return r->PutEnumerated(ref, PIFourCC("Dcmn"), PIFourCC("Ordn"), PIFourCC("Trgt"));
                },
                doc))
            return err;
        int32_t n = 0;
        PROXY_HOST(PSActionDescriptorSuite()->GetInteger(doc.get(), PIFourCC("NmbL"), &n));
        count = n;
        return 0;
    });
}

VXResult PSGetLayerIDAtIndex(int32_t index, int32_t& id) {
    id = -1;
    return guarded([&]() -> VXResult {
        PSDescriptorHolder layer;
        if (VXResult err = getProperty(
                PIFourCC("LyrI"),
                [index](const PIActionReferenceProcs* r, PIActionReference ref) {
                    return r->PutIndex(ref, PIFourCC("Lyr "), index);
                },
                layer))
            return err;
        int32_t value = -1;
        PROXY_HOST(PSActionDescriptorSuite()->GetInteger(layer.get(), PIFourCC("LyrI"), &value));
        id = value;
        return 0;
    });
}

VXResult PSGetLayerName(std::string& name, int32_t layerID) {
    return guarded([&]() -> VXResult {
        PSDescriptorHolder layer;
        if (VXResult err = getProperty(PIFourCC("Nm  "), layerForm(layerID), layer)) return err;
        const PIActionDescriptorProcs* d = PSActionDescriptorSuite();
        uint32_t length = 0;
        PROXY_HOST(d->GetStringLength(layer.get(), PIFourCC("Nm  "), &length));
        // UTF-8 takes at most three bytes a unit here.
        std::string text(size_t(length) * 3 + 1, '\0');
        PROXY_HOST(d->GetString(layer.get(), PIFourCC("Nm  "), text.data(), uint32_t(text.size())));
        text.resize(std::char_traits<char>::length(text.c_str()));
        name = text;
        return 0;
    });
}

VXResult PSIsLayerVisible(bool& visible, int32_t layerID) {
    return guarded([&]() -> VXResult {
        PSDescriptorHolder layer;
        if (VXResult err = getProperty(PIFourCC("Vsbl"), layerForm(layerID), layer)) return err;
        PIBoolean flag = 0;
        PROXY_HOST(PSActionDescriptorSuite()->GetBoolean(layer.get(), PIFourCC("Vsbl"), &flag));
        visible = flag != 0;
        return 0;
    });
}

VXResult PSIsLayerSectionBoundary(bool& boundary, int32_t layerID) {
    boundary = false;
    return guarded([&]() -> VXResult {
        const PIActionControlProcs* c = PSActionControlSuite();
        PICode key = 0, start = 0, end = 0;
        PROXY_HOST(c->StringIDToTypeID("layerSection", &key));
        PROXY_HOST(c->StringIDToTypeID("layerSectionStart", &start));
        PROXY_HOST(c->StringIDToTypeID("layerSectionEnd", &end));
        PSDescriptorHolder layer;
        if (VXResult err = getProperty(key, layerForm(layerID), layer)) return err;
        PICode type = 0, value = 0;
        PROXY_HOST(PSActionDescriptorSuite()->GetEnumerated(layer.get(), key, &type, &value));
        boundary = value == start || value == end;
        return 0;
    });
}

VXResult PSSelectLayer(int32_t layerID) {
    return guarded([&]() -> VXResult {
        const PIActionDescriptorProcs* d = PSActionDescriptorSuite();
        PSDescriptorHolder desc;
        PROXY_HOST(d->Make(desc.out()));
        PSReferenceHolder ref;
        PROXY_HOST(PSActionReferenceSuite()->Make(ref.out()));
        PROXY_HOST(PSPutLayerReference(PSActionReferenceSuite(), ref.get(), layerID));
        PROXY_HOST(d->PutReference(desc.get(), PIFourCC("null"), ref.get()));
        PROXY_HOST(d->PutBoolean(desc.get(), PIFourCC("MkVs"), 0));
        PSDescriptorHolder result;
        PROXY_HOST(PSActionControlSuite()->Play(result.out(), PIFourCC("slct"), desc.get(), kPIDialogSilent));
        return 0;
    });
}

VXResult PSAddLayerToSelection(int32_t layerID) {
    return guarded([&]() -> VXResult {
        const PIActionDescriptorProcs* d = PSActionDescriptorSuite();
        const PIActionControlProcs* c = PSActionControlSuite();
        PICode modifier = 0, type = 0, add = 0;
        PROXY_HOST(c->StringIDToTypeID("selectionModifier", &modifier));
        PROXY_HOST(c->StringIDToTypeID("selectionModifierType", &type));
        PROXY_HOST(c->StringIDToTypeID("addToSelection", &add));
        PSDescriptorHolder desc;
        PROXY_HOST(d->Make(desc.out()));
        PSReferenceHolder ref;
        PROXY_HOST(PSActionReferenceSuite()->Make(ref.out()));
        PROXY_HOST(PSPutLayerReference(PSActionReferenceSuite(), ref.get(), layerID));
        PROXY_HOST(d->PutReference(desc.get(), PIFourCC("null"), ref.get()));
        PROXY_HOST(d->PutEnumerated(desc.get(), modifier, type, add));
        PSDescriptorHolder result;
        PROXY_HOST(c->Play(result.out(), PIFourCC("slct"), desc.get(), kPIDialogSilent));
        return 0;
    });
}

VXResult PSMoveLayerToIndex(int32_t layerID, int32_t index) {
    if (VXResult err = PSSelectLayer(layerID)) return err;
    return guarded([&]() -> VXResult {
        const PIActionDescriptorProcs* d = PSActionDescriptorSuite();
        const PIActionReferenceProcs* r = PSActionReferenceSuite();
        PSDescriptorHolder desc;
        PROXY_HOST(d->Make(desc.out()));
        PSReferenceHolder ref, to;
        PROXY_HOST(r->Make(ref.out()));
        PROXY_HOST(PSPutLayerReference(r, ref.get(), layerID));
        PROXY_HOST(d->PutReference(desc.get(), PIFourCC("null"), ref.get()));
        PROXY_HOST(r->Make(to.out()));
        PROXY_HOST(r->PutIndex(to.get(), PIFourCC("Lyr "), index));
        PROXY_HOST(d->PutReference(desc.get(), PIFourCC("T   "), to.get()));
        PROXY_HOST(d->PutBoolean(desc.get(), PIFourCC("Adjs"), 0));
        PSDescriptorHolder result;
        PROXY_HOST(PSActionControlSuite()->Play(result.out(), PIFourCC("move"), desc.get(), kPIDialogSilent));
        return 0;
    });
}

VXResult PSDuplicateTargetLayer(const std::string& name) {
    return guarded([&]() -> VXResult {
        const PIActionDescriptorProcs* d = PSActionDescriptorSuite();
        PSDescriptorHolder desc;
        PROXY_HOST(d->Make(desc.out()));
        PSReferenceHolder ref;
        PROXY_HOST(PSActionReferenceSuite()->Make(ref.out()));
        PROXY_HOST(PSPutLayerReference(PSActionReferenceSuite(), ref.get(), -1));
        PROXY_HOST(d->PutReference(desc.get(), PIFourCC("null"), ref.get()));
        if (!name.empty()) {
            PIZString text = nullptr;
            PROXY_HOST(PSZStringSuite()->MakeFromCString(name.c_str(), name.size(), &text));
            PIErr32 err = d->PutZString(desc.get(), PIFourCC("Nm  "), text);
            PSZStringSuite()->Release(text);
            PROXY_HOST(err);
        }
        PROXY_HOST(d->PutInteger(desc.get(), PIFourCC("Vrsn"), 2));
        PSDescriptorHolder result;
        PROXY_HOST(PSActionControlSuite()->Play(result.out(), PIFourCC("Dplc"), desc.get(), kPIDialogSilent));
        return 0;
    });
}

VXResult PSDeleteLayer(int32_t layerID) {
    return guarded([&]() -> VXResult { return playOnReference(PIFourCC("Dlt "), layerForm(layerID)); });
}

namespace {

int32_t putMaskReference(const PIActionReferenceProcs* r, PIActionReference ref) {
    return r->PutEnumerated(ref, PIFourCC("Chnl"), PIFourCC("Chnl"), PIFourCC("Msk "));
}

} // namespace

VXResult PSAddHideAllMask() {
    return guarded([&]() -> VXResult {
        const PIActionDescriptorProcs* d = PSActionDescriptorSuite();
        const PIActionReferenceProcs* r = PSActionReferenceSuite();
        PSDescriptorHolder desc;
        PROXY_HOST(d->Make(desc.out()));
        PSReferenceHolder at, cls;
        PROXY_HOST(r->Make(at.out()));
        PROXY_HOST(putMaskReference(r, at.get()));
        PROXY_HOST(d->PutReference(desc.get(), PIFourCC("At  "), at.get()));
        PROXY_HOST(r->Make(cls.out()));
        PROXY_HOST(r->PutClass(cls.get(), PIFourCC("Chnl")));
        PROXY_HOST(d->PutReference(desc.get(), PIFourCC("Nw  "), cls.get()));
        PROXY_HOST(d->PutEnumerated(desc.get(), PIFourCC("Usng"), PIFourCC("UsrM"), PIFourCC("HdAl")));
        PSDescriptorHolder result;
        PROXY_HOST(PSActionControlSuite()->Play(result.out(), PIFourCC("Mk  "), desc.get(), kPIDialogSilent));
        return 0;
    });
}

VXResult PSSelectLayerMask() {
    return guarded([&]() -> VXResult {
        const PIActionDescriptorProcs* d = PSActionDescriptorSuite();
        PSDescriptorHolder desc;
        PROXY_HOST(d->Make(desc.out()));
        PSReferenceHolder ref;
        PROXY_HOST(PSActionReferenceSuite()->Make(ref.out()));
        PROXY_HOST(putMaskReference(PSActionReferenceSuite(), ref.get()));
        PROXY_HOST(d->PutReference(desc.get(), PIFourCC("null"), ref.get()));
        PROXY_HOST(d->PutBoolean(desc.get(), PIFourCC("MkVs"), 0));
        PSDescriptorHolder result;
        PROXY_HOST(PSActionControlSuite()->Play(result.out(), PIFourCC("slct"), desc.get(), kPIDialogSilent));
        return 0;
    });
}

} // namespace mxps
