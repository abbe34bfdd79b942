/*
 * Copies pixels and settings between the host's document and the proxy document, one command per
 * plug-in call. RunFilterCall keeps a builder in the host's data slot, and RunCommand reads the
 * command and the document's handle from the action descriptor and passes them to one build, add
 * or write method. The document must be built before layers are added or pixels written, because
 * those steps work on the holder's document. Reading fills proxy images plane by plane; writing
 * through channel ports sends back dirty channels and then clears their flags. Hosts without the
 * 8BIM signature exchange layer pixels through the filter record instead.
 */
#include "ps_doc_builder.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "mx_request_registry.h"
#include "ps_filter_record_image.h"
#include "ps_host_context.h"
#include "vx/core/VXLog.h"
#include "vx/document/VXChannel.h"
#include "vx/document/VXLayer.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

namespace mxps {

namespace {

constexpr const char* kDocBuilderSource = "photoshop/proxy/docbuilder";

// A null list counts as 0. AddLayer relies on this: a missing composite list fails its test for
// three colours before the list's first entry is dereferenced.
int32_t countOf(const PIReadChannelDesc* d) {
    int32_t n = 0;
    for (; d; d = d->next)
        ++n;
    return n;
}

// Flattens the host's linked list so that a description's position can serve as its plane number
// in the read and write helpers. Only pointers are copied, so the descriptions stay the host's. A
// null list gives an empty vector.
std::vector<PIReadChannelDesc*> listOf(PIReadChannelDesc* d) {
    std::vector<PIReadChannelDesc*> out;
    for (; d; d = d->next)
        out.push_back(d);
    return out;
}

// The host gives edges, the proxy an origin and a size. Top 10, left 20, bottom 110, right 220
// becomes x 20, y 10, width 200, height 100.
VXRect toProxy(const PIVRect& r) {
    return VXRect{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// The inverse of toProxy. The host's rectangle lists the vertical edge first, so y comes before x:
// x 20, y 10, width 200, height 100 gives 10, 20, 110, 220 again.
PIVRect toHost(const VXRect& r) {
    return PIVRect{r.y, r.x, r.y + r.height, r.x + r.width};
}

// Each format takes exactly one int, the channel's index, and makeChannel depends on that. A kind
// without a case gets the new-selection format rather than an error, so a new kind needs its own
// case here.
const char* externalFormat(int32_t kind) {
    switch (kind) {
    case kVXChannelKindImage:
        return "Image-%d";
    case kVXChannelKindAlpha:
        return "Alpha-%d";
    case kVXChannelKindLayerMask:
        return "LayerMask-%d";
    case kVXChannelKindTransparency:
        return "Transparency-%d";
    case kVXChannelKindSelection:
        return "Selection-%d";
    default:
        return "NewSelection-%d";
    }
}

// Returns a reference that the caller owns; callers drop it with releaseAll once a group or layer
// has been given the channel. A null name leaves the channel's name unset.
VXChannelRef makeChannel(const VXRect& bounds, int32_t hostType, int32_t depth, int32_t kind, int32_t index,
                         const char* name, bool target, int32_t tileWidth, int32_t tileHeight) {
    VXChannelRef c = VXChannelCreate();
    VXChannelSetBounds(c, bounds);
    VXChannelSetHostChannelType(c, hostType);
    VXChannelSetDepth(c, depth);
    VXChannelSetKind(c, kind);
    VXChannelSetIndex(c, index);
    if (name) VXChannelSetName(c, name);
    VXChannelSetTarget(c, target);
    // The longest format plus a full 32-bit number fits well within 48 bytes. An alpha channel
    // with index 2 gets the ID "Alpha-2". Indexes may repeat between kinds, because the prefix
    // keeps the IDs apart.
    char id[48];
    std::snprintf(id, sizeof id, externalFormat(kind), index);
    VXChannelSetExternalID(c, id);
    VXChannelSetTileSize(c, tileWidth, tileHeight);
    return c;
}

// Channels of one description list (`index` runs on across calls).
std::vector<VXChannelRef> channelsFromDescs(VXDocRef doc, PIReadChannelDesc* first, int32_t kind,
                                            bool useDocBounds, int32_t& index) {
    // The tile size is copied into each channel, so it has to be set on the document before any
    // channel is made; BuildDocument keeps that order.
    int32_t tw = 0, th = 0;
    VXDocGetInTileSize(doc, &tw, &th);
    std::vector<VXChannelRef> out;
    for (PIReadChannelDesc* d = first; d; d = d->next)
        out.push_back(makeChannel(useDocBounds ? VXDocGetBounds(doc) : toProxy(d->bounds), d->channelType,
                                  d->depth, kind, index++, d->name, d->target != 0, tw, th));
    return out;
}

// Reads each description's port into the plane of the same position, over
// `rect` (host form), one plane buffer at a time.
VXResult readChannelsIntoImage(const PIChannelPortProcs* ports, VXImageRef image,
                               const std::vector<PIReadChannelDesc*>& descs, const VXRect& rect,
                               int32_t firstPlane = 0) {
    // Missing port procedures are an error even when there is nothing to read, since this test
    // comes before the one for an empty rectangle.
    if (!ports || !ports->readPixels) return VXLogEvent(kVXErrBadArgument, kDocBuilderSource, __LINE__);
    const int32_t bytes = VXImageGetPlaneBytes(image);
    const int32_t depth = bytes * 8;
    if (rect.width <= 0 || rect.height <= 0) return 0;
    std::vector<uint8_t> buffer;
    try {
        // The buffer holds a single plane and is reused for each description. A 200 by 100
        // rectangle at 2 bytes a sample needs 40000 bytes. The factors are widened first so that
        // the product is not computed in 32 bits.
        buffer.resize(size_t(rect.width) * size_t(rect.height) * size_t(bytes));
    } catch (...) {
        return kVXErrPSNoTextMemory;
    }
    const PIVRect host = toHost(rect);
    for (size_t i = 0; i < descs.size(); ++i) {
        // Row and column distances are given in bits, not bytes: a width of 200 at 2 bytes a
        // sample gives 3200 and 16. The samples lie packed, with no padding at the end of a row.
        PIPixelMemoryDesc memory{buffer.data(), rect.width * bytes * 8, bytes * 8, 0, depth};
        // Source and destination are the same rectangle, so the host delivers the pixels unscaled.
        PIScaling scaling{host, host};
        PIVRect wrote{};
        if (PIErr16 err = ports->readPixels(descs[i]->port, &scaling, &host, &memory, &wrote)) {
            VXLogError("VXImaging", PSWiden(err), kDocBuilderSource, __LINE__);
            return PSWiden(err);
        }
        // AddLayer passes 3 as the first plane for transparency, which puts it behind the colour
        // planes 0 to 2. The buffer holds just this one plane, so the same number is given as
        // first and last.
        const int32_t plane = firstPlane + int32_t(i);
        if (VXResult err = VXImageWrite2(image, rect, plane, plane, buffer.data(), 0, 0)) return err;
    }
    return 0;
}

// Writes the dirty proxy channels' planes through the descriptions' ports.
VXResult writeImageToChannels(const PIChannelPortProcs* ports, VXImageRef image,
                              const std::vector<VXChannelRef>& channels,
                              const std::vector<PIReadChannelDesc*>& descs, const VXRect& rect,
                              bool useReadPort = false) {
    if (!ports || !ports->writeBasePixels) return VXLogEvent(kVXErrBadArgument, kDocBuilderSource, __LINE__);
    const int32_t bytes = VXImageGetPlaneBytes(image);
    if (rect.width <= 0 || rect.height <= 0) return 0;
    std::vector<uint8_t> buffer(size_t(rect.width) * size_t(rect.height) * size_t(bytes));
    const PIVRect host = toHost(rect);
    // Channels and descriptions pair by position, and whatever exceeds the shorter list is not
    // visited. A transparency that AddLayer made up has no host description, for instance.
    // WriteNewSelection tests for dirty extras before it calls this.
    const size_t n = std::min(channels.size(), descs.size());
    for (size_t i = 0; i < n; ++i) {
        // Channels that were not changed are passed over before their port is examined, so a
        // missing write port matters only for a channel that has something to write.
        if (!VXChannelGetDirty(channels[i])) continue;
        // The new selection is written through the ports it was offered by.
        PIChannelWritePort port =
            useReadPort ? reinterpret_cast<PIChannelWritePort>(descs[i]->port) : descs[i]->writePort;
        if (!port) return VXLogEvent(kVXErrBadArgument, kDocBuilderSource, __LINE__);
        if (VXResult err = VXImageRead2(image, rect, int32_t(i), int32_t(i), buffer.data(), 0, 0)) return err;
        PIPixelMemoryDesc memory{buffer.data(), rect.width * bytes * 8, bytes * 8, 0, bytes * 8};
        if (PIErr16 err = ports->writeBasePixels(port, &host, &memory)) {
            VXLogError("VXImaging", PSWiden(err), kDocBuilderSource, __LINE__);
            return PSWiden(err);
        }
        // The flag is cleared only after the host has accepted the plane. If a later channel
        // fails, those already written are clean, while the failed one and those after it keep
        // their flags.
        VXChannelSetDirty(channels[i], false);
    }
    return 0;
}

// Drops the caller's own references and empties the vector, so a second call on it does nothing.
// Copies of the handles in another vector hold no reference of their own; AddPlainLayer uses its
// copy afterwards only for the count.
void releaseAll(std::vector<VXChannelRef>& channels) {
    for (VXChannelRef c : channels)
        VXChannelRelease(c);
    channels.clear();
}

} // namespace

// Chooses between the two ways of moving layer pixels. Both a filter record and the 8BIM signature
// are needed; in a selection call without a filter record the answer is false.
bool CDocBuilder::channelPorts() const {
    return filterRecord && filterRecord->hostSig == PIFourCC("8BIM");
}

// The filter record takes precedence when both records are set. Null means that neither call is in
// progress or that the host gave no description, and the methods that use the result test for it.
PIReadImageDocumentDesc* CDocBuilder::info() const {
    if (filterRecord) return filterRecord->documentInfo;
    if (selectionRecord) return selectionRecord->documentInfo;
    return nullptr;
}

// The host's data slot carries the builder from one call to the next. Whichever selector comes
// first creates it, the start selector runs the command, and the finish selector deletes it and
// zeroes the slot so that a later call begins with a new one. Other selectors do nothing and
// return 0.
int16_t CDocBuilder::RunFilterCall(int16_t selector, PIFilterRecord* filter, intptr_t* data) {
    if (!*data) *data = reinterpret_cast<intptr_t>(new CDocBuilder);
    auto* builder = reinterpret_cast<CDocBuilder*>(*data);
    // Taken anew on every call, so that the builder never works with a record pointer from an
    // earlier one.
    builder->filterRecord = filter;
    int16_t result = 0;
    if (selector == kPIFilterStart) {
        result = int16_t(builder->RunCommand());
    } else if (selector == kPIFilterFinish) {
        VXLogWithParams(kVXLogInfo, "Proxy", 0, "RemotePluginProxy [Finish]");
        delete builder;
        *data = 0;
    }
    return result;
}

// Serves filter and selection calls alike, taking the parameters from whichever record is set. The
// descriptor carries only numbers: the document and the layer name travel as 64-bit handles that
// the request registry turns back into objects.
VXResult CDocBuilder::RunCommand() {
    VXLogWithParams(kVXLogInfo, "Proxy", 0, "RemotePluginProxy");
    PIDescriptorParameters* params = filterRecord      ? filterRecord->descriptorParameters
                                     : selectionRecord ? selectionRecord->descriptorParameters
                                                       : nullptr;
    if (!params || !params->descriptor) return kVXErrPSNoDescriptor;
    try {
        const PIActionDescriptorProcs* d = PSActionDescriptorSuite();
        PSDescriptorHolder desc;
        if (PIErr32 err = d->HandleToDescriptor(params->descriptor, desc.out())) return PSWiden(err);
        int32_t cmd = 0;
        PIErr32 err = d->GetInteger(desc.get(), PIFourCC("Cmd "), &cmd);
        if (err) return PSWiden(err);
        if (cmd < kPSCmdBuildDocument || cmd > kPSCmdWriteSelectionPath) return PSWiden(err);
        int64_t docHandle = 0;
        if ((err = d->GetLargeInteger(desc.get(), PIFourCC("Doc "), &docHandle))) return PSWiden(err);
        // The handle names a document of this run, or nothing.
        PSProxyDocument* doc = MXRequestRegistry::find<PSProxyDocument>(uint64_t(docHandle));
        if (!doc) return VXLogEvent(kVXErrPSParam, kDocBuilderSource, __LINE__);
        switch (cmd) {
        case kPSCmdBuildDocument: {
            int32_t type = 0, selection = 0;
            if ((err = d->GetInteger(desc.get(), PIFourCC("PlTy"), &type))) return PSWiden(err);
            PIBoolean has = 0;
            // This key is optional. When it is absent, the second read is skipped and the value
            // stays 0, which means an ordinary document; the plug-in type above must be present.
            if (d->HasKey(desc.get(), PIFourCC("SlDc"), &has) == 0 && has &&
                (err = d->GetInteger(desc.get(), PIFourCC("SlDc"), &selection)))
                return PSWiden(err);
            return BuildDocument(doc, type, selection);
        }
        case kPSCmdAddLayer: {
            int32_t hostID = 0, layerType = 0, target = 0, set = 0, index = 0;
            int64_t nameHandle = 0;
            // Combining the results with OR leaves zero only if all six reads succeeded, so a
            // single test below covers them.
            PIErr32 all = 0;
            all |= d->GetLargeInteger(desc.get(), PIFourCC("Name"), &nameHandle);
            all |= d->GetInteger(desc.get(), PIFourCC("LaPD"), &hostID);
            all |= d->GetInteger(desc.get(), PIFourCC("LayT"), &layerType);
            all |= d->GetInteger(desc.get(), PIFourCC("Targ"), &target);
            all |= d->GetInteger(desc.get(), PIFourCC("FiLr"), &set);
            all |= d->GetInteger(desc.get(), PIFourCC("LayI"), &index);
            if (all) return PSWiden(all);
            // An unknown name handle is not an error: the name becomes empty, and the layer is
            // then called "untitled".
            PSLayerName* name = MXRequestRegistry::find<PSLayerName>(uint64_t(nameHandle));
            return AddLayer(doc, name ? name->text : std::string(), hostID, layerType, target, set, index);
        }
        case kPSCmdWriteLayer: {
            int32_t layerID = 0, mask = 0;
            if ((err = d->GetInteger(desc.get(), PIFourCC("LaID"), &layerID))) return PSWiden(err);
            if ((err = d->GetInteger(desc.get(), PIFourCC("LrMk"), &mask))) return PSWiden(err);
            return WriteLayer(doc, layerID, mask != 0);
        }
        case kPSCmdWriteAlphaChannels:
            return WriteAlphaChannels(doc);
        case kPSCmdWriteNewSelection:
            return WriteNewSelection(doc);
        // A new command number inside the accepted range would end up here unless it is given a
        // case of its own.
        default:
            return WriteSelectionPath(doc);
        }
    } catch (...) {
        // This catches failures of any kind, including allocation, so that no C++ exception passes
        // through RunFilterCall into the host.
        return -1;
    }
}

// Replaces the holder's document and fills in everything but the layers, which arrive through
// later AddLayer commands. The new document is put into the holder early, so an error further down
// leaves it there partly filled.
VXResult CDocBuilder::BuildDocument(PSProxyDocument* holder, int32_t pluginType, int32_t selectionDoc) {
    PIReadImageDocumentDesc* desc = info();
    if (!holder || !desc || !filterRecord) return VXLogEvent(kVXErrBadArgument, kDocBuilderSource, __LINE__);
    // Only a depth of 16 is kept; any other value gives an 8-bit document.
    const int32_t depth = desc->depth == 16 ? 16 : 8;
    VXRect bounds = toProxy(desc->bounds);
    // The request alone is not enough: without a selection in the host's description, the document
    // is built with the full bounds as usual.
    const bool asSelection = selectionDoc != 0 && desc->selection;
    if (asSelection) {
        const VXRect s = toProxy(desc->selection->bounds);
        // The selection's size is kept but its origin moves to zero: left 40, top 30, right 140,
        // bottom 80 gives a document of 100 by 50 at 0, 0.
        bounds = VXRect{0, 0, s.width, s.height};
    }
    if (bounds.width <= 0 || bounds.height <= 0)
        return VXLogEvent(kVXErrBadArgument, kDocBuilderSource, __LINE__);
    double hres = 72, vres = 72;
    // Resolutions are 16.16 fixed-point numbers, so 19660800 divided by 65536 is 300. If either
    // one is zero, both stay at 72.
    if (desc->hResolution && desc->vResolution) {
        hres = desc->hResolution / 65536.0;
        vres = desc->vResolution / 65536.0;
    }
    VXDocRef doc = VXDocCreateWithParams(bounds, kVXColorSpaceRGB, depth, 4, kVXDensityUnitInch, hres, vres);
    if (!doc) return VXLogEvent(kVXErrNoMemory, kDocBuilderSource, __LINE__);
    // The previous document is released only after the new one exists, so a failed creation leaves
    // the holder as it was.
    VXDocRelease(holder->doc);
    holder->doc = doc;
    VXDocSetImageMode(doc, desc->imageMode);
    VXDocSetSelectionDoc(doc, asSelection);
    // The host's tile size is used only if both sides are at least 1. It is settled before the
    // groups below are built, because their channels copy it.
    int32_t tw = 256, th = 256;
    if (desc->targetCompositeChannels && desc->targetCompositeChannels->tileSize.h >= 1 &&
        desc->targetCompositeChannels->tileSize.v >= 1) {
        tw = desc->targetCompositeChannels->tileSize.h;
        th = desc->targetCompositeChannels->tileSize.v;
    }
    VXDocSetInTileSize(doc, tw, th);
    VXDocSetOutTileSize(doc, tw, th);
    VXDocSetName(doc, "");
    holder->filterRecordTransfer = !channelPorts();
    // A host without channel ports offers only the layer through the record.
    const bool ports = filterRecord->channelPortProcs != nullptr;

    if (desc->alphaChannels && ports) {
        int32_t index = 0;
        std::vector<VXChannelRef> channels =
            channelsFromDescs(doc, desc->alphaChannels, kVXChannelKindAlpha, false, index);
        // Once the group has been created from the channels, the local references are dropped. The
        // group's image must then be created before the read, since that image is where the pixels
        // go.
        VXChannelGroupOwner group(VXChannelGroupCreate(channels));
        releaseAll(channels);
        VXDocSetAlphaGroup(doc, group);
        if (VXResult err = VXChannelGroupCreateImage(group)) return err;
        if (VXResult err =
                readChannelsIntoImage(filterRecord->channelPortProcs, VXChannelGroupGetImage(group),
                                      listOf(desc->alphaChannels), VXChannelGroupGetBounds(group)))
            return err;
    }
    if (desc->selection && ports) {
        int32_t index = 0;
        std::vector<VXChannelRef> channels =
            channelsFromDescs(doc, desc->selection, kVXChannelKindSelection, false, index);
        VXChannelGroupOwner group(VXChannelGroupCreate(channels));
        releaseAll(channels);
        VXDocSetSelection(doc, group);
        if (VXResult err = VXChannelGroupCreateImage(group)) return err;
        if (VXResult err =
                readChannelsIntoImage(filterRecord->channelPortProcs, VXChannelGroupGetImage(group),
                                      listOf(desc->selection), VXChannelGroupGetBounds(group)))
            return err;
    }
    if (pluginType == 1 || pluginType == 3) {
        VXDocSetFilterRect(doc, toProxy(filterRecord->filterRect));
        VXDocSetHaveMask(doc, filterRecord->haveMask != 0);
    } else if (pluginType == 2) {
        // Plug-in type 2 gets one blank selection channel over the whole document, 8 bits deep
        // even if the document has 16. Nothing is read into it from the host; WriteNewSelection
        // sends it back later if it has become dirty.
        int32_t tw = 0, th = 0;
        VXDocGetInTileSize(doc, &tw, &th);
        std::vector<VXChannelRef> channels{makeChannel(VXDocGetBounds(doc), 19, 8, kVXChannelKindNewSelection,
                                                       0, "New Selection", false, tw, th)};
        VXChannelGroupOwner group(VXChannelGroupCreate(channels));
        releaseAll(channels);
        VXDocSetNewSelection(doc, group);
        if (VXResult err = VXChannelGroupCreateImage(group)) return err;
    }
    return CreateRGBColorProfile(doc);
}

// A record without a profile is a normal case and leaves the document without one. Otherwise the
// bytes come from the description's pointer on an 8BIM host and from the record's handle
// elsewhere; both ways need the description to give a pointer and a positive size.
VXResult CDocBuilder::CreateRGBColorProfile(VXDocRef doc) {
    PIReadImageDocumentDesc* desc = info();
    if (!filterRecord || !filterRecord->iCCprofileData) {
        VXDocSetColorProfile(doc, nullptr);
        return 0;
    }
    if (!filterRecord->handleProcs || !filterRecord->sSPBasic || !desc) {
        VXLogError("VXImaging", kVXErrInternal, kDocBuilderSource, 341);
        return kVXErrInternal;
    }
    VXColorProfileRef profile = nullptr;
    if (VXColorProfileCreate(&profile) != 0 || !profile) {
        VXLogError("VXImaging", kVXErrNoMemory, kDocBuilderSource, 348);
        return kVXErrNoMemory;
    }
    std::vector<uint8_t> data;
    if (desc->iCCprofileData && desc->iCCprofileSize > 0) {
        if (filterRecord->hostSig == PIFourCC("8BIM")) {
            data.assign(desc->iCCprofileData, desc->iCCprofileData + desc->iCCprofileSize);
        } else {
            // The description's size is copied out of the record's handle
            // only when the handle holds that many bytes.
            const PIHandleProcs* h = filterRecord->handleProcs;
            // Without a size procedure the size counts as 0, which is below any positive
            // description size, so nothing is copied. A handle of 500 bytes against a description
            // of 560 likewise leaves the data empty.
            const int32_t size = h->getSizeProc ? h->getSizeProc(filterRecord->iCCprofileData) : 0;
            if (size >= desc->iCCprofileSize && h->lockProc && h->unlockProc) {
                if (const void* p = h->lockProc(filterRecord->iCCprofileData, 1)) {
                    const auto* bytes = static_cast<const uint8_t*>(p);
                    data.assign(bytes, bytes + desc->iCCprofileSize);
                }
                h->unlockProc(filterRecord->iCCprofileData);
            }
        }
    }
    if (data.empty()) {
        VXLogWithParams(kVXLogInfo, "Proxy", 0,
                        "ERROR: Hit the fallback position in CDocBuilder::CreateRGBColorProfile.");
    } else if (VXResult err = VXColorProfileSetICCData(profile, data.data(), data.size())) {
        // A profile the colour library cannot read: the document goes
        // without one rather than with a broken one.
        VXLogError("VXImaging", err, kDocBuilderSource, __LINE__);
        VXColorProfileRelease(profile);
        VXDocSetColorProfile(doc, nullptr);
        return 0;
    }
    VXDocSetColorProfile(doc, profile);
    VXColorProfileRelease(profile);
    return 0;
}

// Picks the host's channel lists, builds the layer from them, adds it to the document and only
// then reads the pixels. An error during reading therefore leaves the layer in the document.
VXResult CDocBuilder::AddLayer(PSProxyDocument* holder, const std::string& name, int32_t hostLayerID,
                               int32_t layerType, int32_t target, int32_t channelSet, int32_t insertIndex) {
    PIReadImageDocumentDesc* desc = info();
    if (!holder || !holder->doc || !desc || !filterRecord)
        return VXLogEvent(kVXErrBadArgument, kDocBuilderSource, __LINE__);
    VXDocRef doc = holder->doc;
    PIReadChannelDesc* composite = desc->targetCompositeChannels;
    PIReadChannelDesc* transparency = desc->targetTransparency;
    PIReadChannelDesc* mask = desc->targetLayerMask;
    int32_t foundID = -1;
    // If the host offers no merged channels, the target layer's lists chosen above stay in use.
    // The merged image is read without a mask.
    if (channelSet == kPSChannelSetMerged && desc->mergedCompositeChannels) {
        composite = desc->mergedCompositeChannels;
        transparency = desc->mergedTransparency;
        mask = nullptr;
    } else if (channelSet == kPSChannelSetByName) {
        // The first layer with this name and a channel list wins, so later duplicates are not
        // considered. With no match, the target's lists stay in use and the found ID remains -1.
        for (PIReadLayerDesc* l = desc->layersDescriptor; l; l = l->next)
            if (l->name && name == l->name && l->compositeChannelsList) {
                composite = l->compositeChannelsList;
                transparency = l->transparency;
                mask = l->layerMask;
                foundID = l->layerID;
                break;
            }
    }
    // On this road the pixels come from the filter record, so the channel lists chosen above play
    // no part.
    if (!channelPorts()) return AddPlainLayer(holder, name, hostLayerID, layerType, target, insertIndex);
    const int32_t colors = countOf(composite);
    if (colors != 3) return VXLogEvent(kVXErrImageMode, kDocBuilderSource, __LINE__);
    const bool selectionDoc = VXDocGetSelectionDoc(doc);
    const VXRect bounds = VXDocGetBounds(doc);
    // One counter runs through all three lists: with a transparency and one mask, the colours get
    // 0 to 2, the transparency 3 and the mask 4.
    int32_t index = 0;
    std::vector<VXChannelRef> image =
        channelsFromDescs(doc, composite, kVXChannelKindImage, selectionDoc, index);
    std::vector<VXChannelRef> alpha =
        channelsFromDescs(doc, transparency, kVXChannelKindTransparency, selectionDoc, index);
    std::vector<VXChannelRef> masks =
        channelsFromDescs(doc, mask, kVXChannelKindLayerMask, selectionDoc, index);
    const bool synthetic = alpha.empty();
    if (synthetic) {
        // The host gives no transparency (a background, the merged image):
        // the layer still carries an opaque one.
        int32_t tw = 0, th = 0;
        VXDocGetInTileSize(doc, &tw, &th);
        alpha.push_back(makeChannel(bounds, 16, VXDocGetDepth(doc), kVXChannelKindTransparency, index++,
                                    "Transparency", false, tw, th));
    }
    VXRect layerBounds = selectionDoc ? bounds : toProxy(composite->bounds);
    const char* layerName = name.empty() ? "untitled" : name.c_str();
    VXLayerOwner layer(
        VXLayerCreateWithParams(layerName, kVXColorSpaceRGB, VXDocGetDepth(doc), layerBounds, 1, 0));
    if (!layer) {
        releaseAll(image);
        releaseAll(alpha);
        releaseAll(masks);
        return VXLogEvent(kVXErrNoMemory, kDocBuilderSource, __LINE__);
    }
    int32_t hostID = hostLayerID;
    // The placeholder 0xFFFFFF is replaced only for a target layer that was matched by name; in
    // other cases the ID is stored as it was passed.
    if (hostID == 0xFFFFFF && target && foundID != -1) hostID = foundID;
    VXLayerSetHostLayerID(layer, hostID);
    VXLayerSetLayerType(layer, layerType);
    VXLayerSetTarget(layer, target != 0);
    std::vector<VXChannelRef> all = image;
    all.insert(all.end(), alpha.begin(), alpha.end());
    all.insert(all.end(), masks.begin(), masks.end());
    VXLayerAddChannels(layer, all);
    const std::vector<PIReadChannelDesc*> imageDescs = listOf(composite);
    const std::vector<PIReadChannelDesc*> alphaDescs = listOf(transparency);
    const std::vector<PIReadChannelDesc*> maskDescs = listOf(mask);
    releaseAll(image);
    releaseAll(alpha);
    releaseAll(masks);
    // Negative positions are all passed on as -1, and positions beyond the end are cut to the
    // layer count: with 3 layers, 7 becomes 3.
    const int32_t at = insertIndex < 0 ? -1 : std::min(insertIndex, VXDocGetLayerCount(doc));
    if (VXResult err = VXDocAddLayer(doc, layer, at, 0)) return err;
    if (target) VXDocSetTargetLayer(doc, layer);
    // The mask object has to exist before its pixels are read at the end, and it is made only when
    // the host described a mask.
    if (!maskDescs.empty())
        if (VXResult err = VXLayerCreateLayerMask(layer)) return err;

    // The pixels.
    if (VXResult err = VXLayerCreateImage(layer)) return err;
    VXImageRef img = VXLayerGetImage(layer);
    const PIChannelPortProcs* ports = filterRecord->channelPortProcs;
    if (VXResult err = readChannelsIntoImage(ports, img, imageDescs, layerBounds)) return err;
    if (synthetic) {
        // Opaque in the host's range.
        const int32_t bytes = VXImageGetPlaneBytes(img);
        const uint16_t opaque = PSHostMaxSample(VXDocGetDepth(doc));
        // One row of opaque samples is prepared and written to each line, which avoids a buffer
        // for the whole plane. Two-byte samples are copied with memcpy because the row is a byte
        // array.
        std::vector<uint8_t> row(size_t(layerBounds.width) * size_t(bytes));
        for (int32_t x = 0; x < layerBounds.width; ++x) {
            if (bytes == 2)
                std::memcpy(row.data() + 2 * size_t(x), &opaque, 2);
            else
                row[size_t(x)] = uint8_t(opaque);
        }
        for (int32_t y = 0; y < layerBounds.height; ++y)
            if (VXResult err =
                    VXImageWrite2(img, VXRect{layerBounds.x, layerBounds.y + y, layerBounds.width, 1}, 3, 3,
                                  row.data(), 0, 0))
                return err;
    } else if (VXResult err = readChannelsIntoImage(ports, img, alphaDescs, layerBounds, 3)) {
        return err;
    }
    if (!maskDescs.empty())
        if (VXResult err = readChannelsIntoImage(ports, VXMaskGetImage(VXLayerGetLayerMask(layer)), maskDescs,
                                                 layerBounds))
            return err;
    return 0;
}

// Builds a layer that covers the whole document and takes all its pixels from the filter record in
// one step, without channel ports.
VXResult CDocBuilder::AddPlainLayer(PSProxyDocument* holder, const std::string& name, int32_t hostLayerID,
                                    int32_t layerType, int32_t target, int32_t insertIndex) {
    VXDocRef doc = holder->doc;
    const VXRect bounds = VXDocGetBounds(doc);
    int32_t tw = 0, th = 0;
    VXDocGetInTileSize(doc, &tw, &th);
    const int32_t depth = VXDocGetDepth(doc);
    std::vector<VXChannelRef> image, alpha;
    for (int32_t i = 0; i < 3; ++i)
        image.push_back(makeChannel(bounds, 0, depth, kVXChannelKindImage, i, nullptr, target != 0, tw, th));
    // This decides whether the layer has three or four channels, and the record's image must later
    // have exactly that many planes.
    if (filterRecord->inTransparencyMask == 1)
        alpha.push_back(makeChannel(bounds, 0, depth, kVXChannelKindTransparency, 3, nullptr, false, tw, th));
    VXLayerOwner layer(VXLayerCreateWithParams(name.empty() ? "untitled" : name.c_str(), kVXColorSpaceRGB,
                                               depth, bounds, 1, 0));
    if (!layer) {
        releaseAll(image);
        releaseAll(alpha);
        return VXLogEvent(kVXErrNoMemory, kDocBuilderSource, __LINE__);
    }
    VXLayerSetHostLayerID(layer, hostLayerID);
    VXLayerSetLayerType(layer, layerType);
    VXLayerSetTarget(layer, target != 0);
    std::vector<VXChannelRef> all = image;
    all.insert(all.end(), alpha.begin(), alpha.end());
    VXLayerAddChannels(layer, all);
    releaseAll(image);
    releaseAll(alpha);
    const int32_t at = insertIndex < 0 ? -1 : std::min(insertIndex, VXDocGetLayerCount(doc));
    if (VXResult err = VXDocAddLayer(doc, layer, at, 0)) return err;
    if (target) VXDocSetTargetLayer(doc, layer);
    VXImageRef pixels = nullptr, selection = nullptr, masks = nullptr;
    if (VXResult err = ReadFilterRecordImage(filterRecord, &pixels, &selection, &masks)) return err;
    // The owners take over all three images so that every return below lets go of them. The
    // selection and the masks are not used here.
    VXImageOwner own(pixels), unusedSelection(selection), unusedMasks(masks);
    // The record's planes must be what the layer holds: three colours and
    // the transparency the layer was made with.
    if (VXImageGetNumPlanes(pixels) != int32_t(all.size()))
        return VXLogEvent(kVXErrImageMode, kDocBuilderSource, __LINE__);
    return VXLayerSetImage(layer, pixels);
}

// The ID is looked up in the proxy document, and an unknown one is an error. Which host layer
// receives the pixels depends on the host's current target, not on this ID.
VXResult CDocBuilder::WriteLayer(PSProxyDocument* holder, int32_t layerID, bool mask) {
    PIReadImageDocumentDesc* desc = info();
    if (!holder || !holder->doc || !desc || !filterRecord)
        return VXLogEvent(kVXErrBadArgument, kDocBuilderSource, __LINE__);
    VXLayerRef layer = VXDocGetLayerWithID(holder->doc, layerID);
    if (!layer) return VXLogEvent(kVXErrNoSuchItem, kDocBuilderSource, __LINE__);
    // On the record road the whole image is handed over, without a look at the channels' dirty
    // flags.
    if (!channelPorts()) {
        VXImageRef image =
            mask ? (VXLayerGetLayerMask(layer) ? VXMaskGetImage(VXLayerGetLayerMask(layer)) : nullptr)
                 : VXLayerGetImage(layer);
        if (!image) return VXLogEvent(kVXErrNoSuchItem, kDocBuilderSource, __LINE__);
        return WriteFilterRecordImage(filterRecord, image);
    }
    // The host selected the layer before this command: its lists are the
    // target's.
    std::vector<PIReadChannelDesc*> descs;
    VXImageRef image = nullptr;
    std::vector<VXChannelRef> channels;
    if (mask) {
        VXMaskRef m = VXLayerGetLayerMask(layer);
        if (!m) return VXLogEvent(kVXErrNoSuchItem, kDocBuilderSource, __LINE__);
        image = VXMaskGetImage(m);
        channels = VXLayerGetMaskChannels(layer);
        descs = listOf(desc->targetLayerMask);
    } else {
        image = VXLayerGetImage(layer);
        channels = VXLayerGetChannels(layer);
        // Colours come first and transparency after them, the order in which AddLayer filled the
        // planes. Changing it would send planes to the wrong host channels, because the writer
        // pairs by position.
        descs = listOf(desc->targetCompositeChannels);
        for (PIReadChannelDesc* t : listOf(desc->targetTransparency))
            descs.push_back(t);
    }
    if (!image) return VXLogEvent(kVXErrNoSuchItem, kDocBuilderSource, __LINE__);
    return writeImageToChannels(filterRecord->channelPortProcs, image, channels, descs,
                                VXLayerGetBounds(layer));
}

// A document built without alpha channels has no group, and that counts as success with nothing to
// write.
VXResult CDocBuilder::WriteAlphaChannels(PSProxyDocument* holder) {
    PIReadImageDocumentDesc* desc = info();
    if (!holder || !holder->doc || !desc || !filterRecord)
        return VXLogEvent(kVXErrBadArgument, kDocBuilderSource, __LINE__);
    VXChannelGroupRef group = VXDocGetAlphaGroup(holder->doc);
    if (!group) return 0;
    return writeImageToChannels(filterRecord->channelPortProcs, VXChannelGroupGetImage(group),
                                VXChannelGroupGetChannels(group), listOf(desc->alphaChannels),
                                VXChannelGroupGetBounds(group));
}

// Works only in a selection call, since the target channels come from the selection record. A
// document without a new selection is left alone and reports success.
VXResult CDocBuilder::WriteNewSelection(PSProxyDocument* holder) {
    if (!holder || !holder->doc || !selectionRecord)
        return VXLogEvent(kVXErrBadArgument, kDocBuilderSource, __LINE__);
    VXChannelGroupRef group = VXDocGetNewSelection(holder->doc);
    if (!group) return 0;
    const std::vector<VXChannelRef> channels = VXChannelGroupGetChannels(group);
    // The lists are compared before the first write, so a mismatch leaves the host untouched. With
    // one host channel and two proxy channels, a dirty second one is reported here, whereas the
    // writer would pass over it.
    const std::vector<PIReadChannelDesc*> descs = listOf(selectionRecord->newSelection);
    // Every dirty channel needs a host channel to go to.
    for (size_t i = descs.size(); i < channels.size(); ++i)
        if (VXChannelGetDirty(channels[i])) return VXLogEvent(kVXErrNoSuchItem, kDocBuilderSource, __LINE__);
    try {
        // The ports come from the suite because no filter record is required here. The final
        // argument makes the writer use each description's read port.
        const PIChannelPortProcs* ports = PSChannelPortsSuite();
        return writeImageToChannels(ports, VXChannelGroupGetImage(group), channels, descs,
                                    VXChannelGroupGetBounds(group), true);
    } catch (...) {
        return -1;
    }
}

// Copies the path's bytes from the holder into a new host handle. The proxy document is not
// needed, and an empty path still produces a handle, of size 0.
VXResult CDocBuilder::WriteSelectionPath(PSProxyDocument* holder) {
    if (!holder || !selectionRecord) return VXLogEvent(kVXErrBadArgument, kDocBuilderSource, __LINE__);
    try {
        const PIHandleProcs* h = PSHandleSuite();
        const int32_t size = int32_t(holder->selectionPath.size());
        PIHandle handle = h->newProc(size);
        if (!handle) return VXLogEvent(kVXErrNoMemory, kDocBuilderSource, __LINE__);
        void* p = h->lockProc(handle, 0);
        // Until the handle is stored in the record it belongs to this method, so a failed lock has
        // to dispose of it here.
        if (!p) {
            h->disposeProc(handle);
            return -1;
        }
        // An empty vector may give a null data pointer, so the copy is skipped for size 0. The
        // handle is unlocked before the host receives it.
        if (size) std::memcpy(p, holder->selectionPath.data(), size_t(size));
        h->unlockProc(handle);
        // The host takes the handle over.
        selectionRecord->newPath = handle;
        selectionRecord->treatment = int16_t(holder->pathTreatment);
        return 0;
    } catch (...) {
        return -1;
    }
}

} // namespace mxps
