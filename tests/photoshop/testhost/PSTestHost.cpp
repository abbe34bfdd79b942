/*
 * Plays the image editor for a plug-in library under test: it loads the library, hands it C tables
 * of host functions and runs its entries against an in-memory document. The C functions reach the
 * host through gHost, so a host must exist while they are called. Events enter through play, which
 * first looks for a plug-in with that event id and otherwise edits the document itself. Filter and
 * selection runs begin with describe, whose ports and descriptions live in Impl until the run
 * ends. Descriptors, references and strings are passed as handles into maps, so a freed handle is
 * simply not found.
 */
#include "PSTestHost.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <lcms2.h>

#include "PSTestHostDocument.h"

namespace pshost {

namespace {

// The C callbacks carry no context argument, so this is how they find their host. The host
// constructed last wins, and the destructor clears the pointer only if it still names the host
// being destroyed.
PSTestHost* gHost = nullptr;

constexpr PIErr32 kErrNotFound = -1715; // the editor's "no such object" for a reference or key
constexpr PIErr32 kErrBadEvent = -1708; // an event this host does not play

// Decodes by the lead byte alone and expects valid UTF-8: continuation bytes are masked but not
// checked. A sequence cut off by the end of the text ends there with the bits read so far.
std::u16string toU16(const std::string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        uint32_t c = uint8_t(s[i]);
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        // Keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three bytes
        // to follow. The bytes E2 82 AC give 2, then 0x82, then 0x20AC.
        if (extra) c &= (0x3F >> extra);
        ++i;
        for (int k = 0; k < extra && i < s.size(); ++k, ++i)
            c = (c << 6) | (uint8_t(s[i]) & 0x3F);
        // Code points beyond 16 bits become a surrogate pair. 0x1F600 less 0x10000 is 0xF600,
        // whose upper part 0x3D gives D83D and whose lower ten bits 0x200 give DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(char16_t(0xD800 + (c >> 10)));
            out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(char16_t(c));
        }
    }
    return out;
}

} // namespace

// The reverse of toU16. It is not in the unnamed namespace, unlike toU16, so code outside can use
// it to read the UTF-16 text of values.
std::string Utf8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        // A high surrogate takes the next unit as its partner without checking it; D83D DE00 gives
        // 0x1F600 again. One at the very end of the text has no partner and falls through to the
        // three-byte form.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size())
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80)
            out.push_back(char(c));
        else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

Value IntegerValue(int64_t v) {
    Value x;
    x.type = VType::Integer;
    x.i = v;
    return x;
}
Value FloatValue(double v) {
    Value x;
    x.type = VType::Float;
    x.f = v;
    return x;
}
// Booleans share the integer field as 0 or 1, so readers look at i and not at a field of their
// own.
Value BoolValue(bool v) {
    Value x;
    x.type = VType::Boolean;
    x.i = v;
    return x;
}
Value EnumValue(PICode type, PICode value) {
    Value x;
    x.type = VType::Enumerated;
    x.enumType = type;
    x.enumValue = value;
    return x;
}
// Text is held in UTF-16 because the string handles deal in 16-bit units, while names in the
// document are UTF-8. Text therefore changes form here and again in Utf8.
Value StringValue(const std::string& utf8) {
    Value x;
    x.type = VType::String;
    x.text = toU16(utf8);
    return x;
}

// The result points into items. It stays good until an entry is added or erased, so use it before
// changing the descriptor.
const Value* Descriptor::find(PICode key) const {
    for (const auto& item : items)
        if (item.first == key) return &item.second;
    return nullptr;
}

// An existing key is replaced where it stands and a new one goes to the end. Keys put through here
// stay unique, and the position that DGetKey goes by does not change when a value is overwritten.
void Descriptor::set(PICode key, Value v) {
    for (auto& item : items)
        if (item.first == key) {
            item.second = std::move(v);
            return;
        }
    items.emplace_back(key, std::move(v));
}

// ---- Internals -----------------------------------------------------------------------------------------

struct Port {
    // A port names a plane and does not point at it: Impl::plane looks it up at each access, so no
    // pointer into the document's vectors is kept. layerID matters for the three layer kinds,
    // channel for LayerChannel, Alpha and Merged.
    enum Kind { LayerChannel, LayerTransparency, Alpha, Merged, Selection, LayerMask, NewSelection } kind;
    int32_t layerID = 0;
    int32_t channel = 0;
};

struct PSTestHost::Impl {
    // Per filter call.
    std::vector<std::unique_ptr<Port>> ports;
    // Held by unique_ptr because raw addresses of these objects are handed out as ports and next
    // links. The objects must stay in place while the vectors grow.
    std::vector<std::unique_ptr<PIReadChannelDesc>> channels;
    std::vector<std::unique_ptr<PIReadLayerDesc>> layerDescs;
    // Computed once by describe at the start of a run. The plug-in therefore goes on reading the
    // composite as it was then, even after it has written to a layer.
    std::vector<Plane> merged;
    // Snapshots of descriptors, made by DAsHandle and dropped when a filter or selection run ends.
    std::map<PIDescriptorHandle, std::shared_ptr<Descriptor>> handles;
    // The size is kept beside the pointer because BufferFree has to take it off the host's byte
    // count again.
    std::map<PIBufferID, std::pair<void*, int32_t>> buffers;
    std::map<PIHandle, std::vector<uint8_t>> memory;
    // One counter serves descriptor handles, buffers and memory handles, so a number does not
    // occur in two of these maps. The values are keys and not addresses, and starting above zero
    // keeps them apart from null.
    uintptr_t nextHandle = 0x10;
    // A selection call's new selection, kept when the plug-in wrote it.
    Plane newSelection;
    bool newSelectionWritten = false;
    // The filter record of the call (advanceState's buffers).
    PIFilterRecord* record = nullptr;
    // The record's inData, outData and maskData point into these, so such a pointer is good only
    // until the next AdvanceState.
    std::vector<uint8_t> in, out, mask;
    // The output area handed out last and not yet taken back. An empty rectangle means that
    // nothing is pending.
    PIVRect pendingOut{0, 0, 0, 0};
    int16_t pendingLo = 0, pendingHi = -1;

    // Finds the plane a port names in the document as it is now. Null means it is not there, for
    // example when the layer was deleted, has no mask, or the channel index is past the end.
    // ReadPixels and WriteBasePixels turn that into a parameter error.
    Plane* plane(Port* port) {
        Document& d = gHost->doc;
        switch (port->kind) {
        case Port::Merged:
            return port->channel < int32_t(merged.size()) ? &merged[size_t(port->channel)] : nullptr;
        case Port::Alpha:
            return port->channel < int32_t(d.alphas.size()) ? &d.alphas[size_t(port->channel)].plane
                                                            : nullptr;
        case Port::Selection:
            return d.selection.empty() ? nullptr : &d.selection;
        case Port::NewSelection:
            return &newSelection;
        case Port::LayerMask:
            for (Layer& l : d.layers)
                if (l.id == port->layerID) return l.mask.empty() ? nullptr : &l.mask;
            return nullptr;
        case Port::LayerChannel:
        case Port::LayerTransparency:
            for (Layer& l : d.layers)
                if (l.id == port->layerID) {
                    if (port->kind == Port::LayerTransparency)
                        return l.transparency.empty() ? nullptr : &l.transparency;
                    return port->channel < int32_t(l.channels.size()) ? &l.channels[size_t(port->channel)]
                                                                      : nullptr;
                }
            return nullptr;
        }
        return nullptr;
    }
};

// ---- C suites ---------------------------------------------------------------------------------------------

namespace {

// Acquires and releases are both counted under this key, which keeps versions of one suite apart:
// name "X" in version 3 becomes "X/3".
std::string suiteKey(const char* name, int32_t version) {
    return std::string(name) + "/" + std::to_string(version);
}

// Basic suite.
PIErr32 AcquireSuite(const char* name, int32_t version, const void** suite);
// Counts without asking whether the suite was acquired, so a surplus release shows up as a
// negative balance in outstandingSuites.
PIErr32 ReleaseSuite(const char* name, int32_t version) {
    gHost->releases[suiteKey(name, version)]++;
    return 0;
}
PIBoolean IsEqual(const char* a, const char* b) {
    return a && b && std::strcmp(a, b) == 0;
}
// AcquireSuite is only declared so far, because its body searches kSuites, which in turn needs the
// tables that follow.
const PIBasicSuite kBasic = {AcquireSuite, ReleaseSuite, IsEqual};

// Descriptor suite.
Descriptor* D(PIActionDescriptor d) {
    // Null for a handle that was never given out or is already freed. The functions below test for
    // it, so a stale handle gives an error code and not a crash.
    return gHost->descriptor(d);
}
PIErr32 DMake(PIActionDescriptor* d) {
    *d = gHost->adopt(std::make_shared<Descriptor>());
    return 0;
}
// Freeing a handle twice is reported as a parameter error, because the first call has removed it
// from the map.
PIErr32 DFree(PIActionDescriptor d) {
    if (!D(d)) return kPIErrParam;
    gHost->freeDescriptor(d);
    return 0;
}
// Makes a fresh descriptor from the snapshot behind the handle. Edits to it do not reach the
// handle, which can be opened again with its first content.
PIErr32 DHandleToDescriptor(PIDescriptorHandle h, PIActionDescriptor* d) {
    auto it = gHost->impl()->handles.find(h);
    if (it == gHost->impl()->handles.end()) return kPIErrParam;
    *d = gHost->adopt(std::make_shared<Descriptor>(*it->second));
    return 0;
}
// The handle gets a copy, so the descriptor may be changed or freed right afterwards. runFilter
// and runSelection rely on this.
PIErr32 DAsHandle(PIActionDescriptor d, PIDescriptorHandle* h) {
    if (!D(d)) return kPIErrParam;
    auto* handle = reinterpret_cast<PIDescriptorHandle>(gHost->impl()->nextHandle++);
    gHost->impl()->handles[handle] = std::make_shared<Descriptor>(*D(d));
    *h = handle;
    return 0;
}
PIErr32 DHasKey(PIActionDescriptor d, PICode key, PIBoolean* has) {
    if (!D(d)) return kPIErrParam;
    *has = D(d)->has(key);
    return 0;
}
PIErr32 DGetCount(PIActionDescriptor d, uint32_t* count) {
    if (!D(d)) return kPIErrParam;
    *count = uint32_t(D(d)->items.size());
    return 0;
}
// The index follows the order in which keys were first put. After DErase the later keys move down
// by one, so a loop that erases by index must not step on after an erase.
PIErr32 DGetKey(PIActionDescriptor d, uint32_t index, PICode* key) {
    if (!D(d) || index >= D(d)->items.size()) return kErrNotFound;
    *key = D(d)->items[index].first;
    return 0;
}
PICode typeCode(const Value& v) {
    switch (v.type) {
    case VType::Integer:
        return PIFourCC("long");
    case VType::LargeInteger:
        return PIFourCC("comp");
    case VType::Float:
        return PIFourCC("doub");
    case VType::UnitFloat:
        return PIFourCC("UntF");
    case VType::Boolean:
        return PIFourCC("bool");
    case VType::Enumerated:
        return PIFourCC("enum");
    case VType::String:
        return PIFourCC("TEXT");
    case VType::Object:
        return PIFourCC("Objc");
    case VType::Reference:
        return PIFourCC("obj ");
    case VType::Class:
        return PIFourCC("type");
    case VType::Data:
        return PIFourCC("tdta");
    }
    return 0;
}
PIErr32 DGetType(PIActionDescriptor d, PICode key, PICode* type) {
    const Value* v = D(d) ? D(d)->find(key) : nullptr;
    if (!v) return kErrNotFound;
    *type = typeCode(*v);
    return 0;
}
// An unknown descriptor is a parameter error; a missing key or a value of another type is "not
// found". Types are not converted: a value put as LargeInteger is not found by DGetInteger. The
// callback runs only on a match, so outputs stay untouched on failure.
template <typename F> PIErr32 getValue(PIActionDescriptor d, PICode key, VType type, F f) {
    if (!D(d)) return kPIErrParam;
    const Value* v = D(d)->find(key);
    if (!v || v->type != type) return kErrNotFound;
    f(*v);
    return 0;
}
// The put functions for the value types end here, which gives tests one place to make a put fail.
// While failPutKey names a key, putting that key reports out of memory and stores nothing; 0 turns
// this off.
PIErr32 put(PIActionDescriptor d, PICode key, Value v) {
    if (!D(d)) return kPIErrParam;
    if (gHost->failPutKey != 0 && key == gHost->failPutKey) return kPIErrNoMemory;
    D(d)->set(key, std::move(v));
    return 0;
}
PIErr32 DPutInteger(PIActionDescriptor d, PICode key, int32_t value) {
    return put(d, key, IntegerValue(value));
}
PIErr32 DGetInteger(PIActionDescriptor d, PICode key, int32_t* value) {
    return getValue(d, key, VType::Integer, [&](const Value& v) { *value = int32_t(v.i); });
}
// The number sits in the same field as a plain integer. Just the type tag differs, and getValue
// goes by that tag.
PIErr32 DPutLargeInteger(PIActionDescriptor d, PICode key, int64_t value) {
    Value v = IntegerValue(value);
    v.type = VType::LargeInteger;
    return put(d, key, v);
}
PIErr32 DGetLargeInteger(PIActionDescriptor d, PICode key, int64_t* value) {
    return getValue(d, key, VType::LargeInteger, [&](const Value& v) { *value = v.i; });
}
PIErr32 DPutFloat(PIActionDescriptor d, PICode key, double value) {
    return put(d, key, FloatValue(value));
}
PIErr32 DGetFloat(PIActionDescriptor d, PICode key, double* value) {
    return getValue(d, key, VType::Float, [&](const Value& v) { *value = v.f; });
}
PIErr32 DPutUnitFloat(PIActionDescriptor d, PICode key, PICode unit, double value) {
    Value v = FloatValue(value);
    v.type = VType::UnitFloat;
    v.unit = unit;
    return put(d, key, v);
}
// unit may be null when the caller wants just the number; value may not.
PIErr32 DGetUnitFloat(PIActionDescriptor d, PICode key, PICode* unit, double* value) {
    return getValue(d, key, VType::UnitFloat, [&](const Value& v) {
        if (unit) *unit = v.unit;
        *value = v.f;
    });
}
PIErr32 DPutBoolean(PIActionDescriptor d, PICode key, PIBoolean value) {
    return put(d, key, BoolValue(value != 0));
}
PIErr32 DGetBoolean(PIActionDescriptor d, PICode key, PIBoolean* value) {
    return getValue(d, key, VType::Boolean, [&](const Value& v) { *value = v.i != 0; });
}
PIErr32 DPutEnumerated(PIActionDescriptor d, PICode key, PICode type, PICode value) {
    return put(d, key, EnumValue(type, value));
}
PIErr32 DGetEnumerated(PIActionDescriptor d, PICode key, PICode* type, PICode* value) {
    return getValue(d, key, VType::Enumerated, [&](const Value& v) {
        *type = v.enumType;
        *value = v.enumValue;
    });
}
// Stores a copy, so the caller still has to free its own object, and changes it makes to that
// object later do not show in d.
PIErr32 DPutObject(PIActionDescriptor d, PICode key, PICode cls, PIActionDescriptor object) {
    if (!D(object)) return kPIErrParam;
    Value v;
    v.type = VType::Object;
    v.cls = cls;
    v.object = std::make_shared<Descriptor>(*D(object));
    return put(d, key, v);
}
// Gives out a new descriptor that the caller must free. It is a copy, so an edit has to be put
// back with DPutObject to take effect.
PIErr32 DGetObject(PIActionDescriptor d, PICode key, PICode* cls, PIActionDescriptor* object) {
    return getValue(d, key, VType::Object, [&](const Value& v) {
        if (cls) *cls = v.cls;
        *object = gHost->adopt(std::make_shared<Descriptor>(*v.object));
    });
}
// The reference is copied too and may be freed by the caller straight after the put.
PIErr32 DPutReference(PIActionDescriptor d, PICode key, PIActionReference ref) {
    if (!gHost->reference(ref)) return kPIErrParam;
    Value v;
    v.type = VType::Reference;
    v.ref = std::make_shared<Reference>(*gHost->reference(ref));
    return put(d, key, v);
}
// Takes the text and not the handle: the caller's count on the string is unchanged.
PIErr32 DPutZString(PIActionDescriptor d, PICode key, PIZString s) {
    if (!gHost->string(s)) return kPIErrParam;
    Value v;
    v.type = VType::String;
    v.text = *gHost->string(s);
    return put(d, key, v);
}
// Makes a new string with a count of one, which the caller has to release.
PIErr32 DGetZString(PIActionDescriptor d, PICode key, PIZString* s) {
    return getValue(d, key, VType::String, [&](const Value& v) { *s = gHost->makeString(v.text); });
}
// Counts UTF-8 bytes without the terminator. DGetString needs one byte more: for "smart" this
// gives 5, and a buffer of 5 would receive just "smar".
PIErr32 DGetStringLength(PIActionDescriptor d, PICode key, uint32_t* length) {
    return getValue(d, key, VType::String, [&](const Value& v) { *length = uint32_t(Utf8(v.text).size()); });
}
PIErr32 DGetString(PIActionDescriptor d, PICode key, char* text, uint32_t maxLength) {
    return getValue(d, key, VType::String, [&](const Value& v) {
        std::string s = Utf8(v.text);
        // Without this test maxLength - 1 would wrap to a huge unsigned number, and there would be
        // no room for the terminator. The call still reports success and writes nothing.
        if (maxLength == 0) return;
        size_t n = std::min<size_t>(s.size(), maxLength - 1);
        std::memcpy(text, s.data(), n);
        text[n] = 0;
    });
}
// A length of zero is allowed, with or without a pointer, and stores empty data that DGetData can
// find again.
PIErr32 DPutData(PIActionDescriptor d, PICode key, int32_t length, const void* data) {
    if (length < 0 || (length > 0 && !data)) return kPIErrParam;
    Value v;
    v.type = VType::Data;
    v.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
    return put(d, key, v);
}
PIErr32 DGetDataLength(PIActionDescriptor d, PICode key, int32_t* length) {
    return getValue(d, key, VType::Data, [&](const Value& v) { *length = int32_t(v.data.size()); });
}
// No buffer size is passed, so the caller must have made room for the number of bytes that
// DGetDataLength reports.
PIErr32 DGetData(PIActionDescriptor d, PICode key, void* data) {
    return getValue(d, key, VType::Data, [&](const Value& v) {
        if (!v.data.empty()) std::memcpy(data, v.data.data(), v.data.size());
    });
}
PIErr32 DErase(PIActionDescriptor d, PICode key) {
    Descriptor* x = D(d);
    if (!x) return kPIErrParam;
    auto it = std::find_if(x->items.begin(), x->items.end(), [key](const auto& i) { return i.first == key; });
    if (it == x->items.end()) return kErrNotFound;
    x->items.erase(it);
    return 0;
}
// The entries are matched to the struct's members by position, so their order here has to follow
// the declaration of PIActionDescriptorProcs.
const PIActionDescriptorProcs kDescriptorProcs = {DMake,
                                                  DFree,
                                                  DHandleToDescriptor,
                                                  DAsHandle,
                                                  DHasKey,
                                                  DGetCount,
                                                  DGetKey,
                                                  DGetType,
                                                  DPutInteger,
                                                  DGetInteger,
                                                  DPutLargeInteger,
                                                  DGetLargeInteger,
                                                  DPutFloat,
                                                  DGetFloat,
                                                  DPutUnitFloat,
                                                  DGetUnitFloat,
                                                  DPutBoolean,
                                                  DGetBoolean,
                                                  DPutEnumerated,
                                                  DGetEnumerated,
                                                  DPutObject,
                                                  DGetObject,
                                                  DPutReference,
                                                  DPutZString,
                                                  DGetZString,
                                                  DGetStringLength,
                                                  DGetString,
                                                  DPutData,
                                                  DGetDataLength,
                                                  DGetData,
                                                  DErase};

// Reference suite.
Reference* Rf(PIActionReference r) {
    return gHost->reference(r);
}
PIErr32 RMake(PIActionReference* r) {
    *r = gHost->adoptReference(std::make_shared<Reference>());
    return 0;
}
PIErr32 RFree(PIActionReference r) {
    if (!Rf(r)) return kPIErrParam;
    gHost->freeReference(r);
    return 0;
}
// Forms are appended and keep their order, and that order carries meaning: get takes the first
// form that is not a "Prpr" property as the object, and play looks at the first form of a target
// reference.
PIErr32 addForm(PIActionReference r, RefForm f) {
    if (!Rf(r)) return kPIErrParam;
    Rf(r)->forms.push_back(f);
    return 0;
}
PIErr32 RPutClass(PIActionReference r, PICode cls) {
    RefForm f;
    f.cls = cls;
    f.form = kPIFormClass;
    return addForm(r, f);
}
PIErr32 RPutEnumerated(PIActionReference r, PICode cls, PICode type, PICode value) {
    RefForm f;
    f.cls = cls;
    f.form = kPIFormEnumerated;
    f.enumType = type;
    f.enumValue = value;
    return addForm(r, f);
}
PIErr32 RPutIdentifier(PIActionReference r, PICode cls, int32_t id) {
    RefForm f;
    f.cls = cls;
    f.form = kPIFormIdentifier;
    f.identifier = id;
    return addForm(r, f);
}
PIErr32 RPutIndex(PIActionReference r, PICode cls, int32_t index) {
    RefForm f;
    f.cls = cls;
    f.form = kPIFormIndex;
    f.index = index;
    return addForm(r, f);
}
PIErr32 RPutProperty(PIActionReference r, PICode cls, PICode key) {
    RefForm f;
    f.cls = cls;
    f.form = kPIFormProperty;
    f.key = key;
    return addForm(r, f);
}
PIErr32 RPutName(PIActionReference r, PICode cls, const char* name) {
    if (!name) return kPIErrParam;
    RefForm f;
    f.cls = cls;
    f.form = kPIFormName;
    f.name = name;
    return addForm(r, f);
}
const PIActionReferenceProcs kReferenceProcs = {RMake,          RFree,     RPutClass,    RPutEnumerated,
                                                RPutIdentifier, RPutIndex, RPutProperty, RPutName};

// Control suite.
PIErr32 CPlay(PIActionDescriptor* result, PICode event, PIActionDescriptor d, int32_t option) {
    return gHost->play(result, event, d, option);
}
PIErr32 CGet(PIActionDescriptor* result, PIActionReference r) {
    return gHost->get(result, r);
}
// A string not seen before gets a new id, so the call succeeds for each non-null string. The id is
// the same one that load gives a plug-in whose scope is that string.
PIErr32 CStringIDToTypeID(const char* id, PICode* type) {
    if (!id) return kPIErrParam;
    *type = gHost->typeIDForString(id);
    return 0;
}
PIErr32 CTypeIDToStringID(PICode type, char* text, uint32_t length);
PIErr32 CSuspendHistory(PIActionReference r, PIHistoryStepProc callback, void* data, PIZString name) {
    return gHost->suspendHistory(r, callback, data, name);
}
const PIActionControlProcs kControlProcs = {CPlay, CGet, CStringIDToTypeID, CTypeIDToStringID,
                                            CSuspendHistory};

// ZString suite.
PIErr32 ZMakeFromUnicode(const uint16_t* units, size_t count, PIZString* s) {
    *s = gHost->makeString(std::u16string(reinterpret_cast<const char16_t*>(units), count));
    return 0;
}
// Exactly count bytes are read as UTF-8, so the text needs no terminator.
PIErr32 ZMakeFromCString(const char* text, size_t count, PIZString* s) {
    *s = gHost->makeString(toU16(std::string(text, count)));
    return 0;
}
// Both this and ZRelease report success for an unknown string and leave the counts of the others
// alone.
PIErr32 ZAddRef(PIZString s) {
    gHost->addRefString(s);
    return 0;
}
PIErr32 ZRelease(PIZString s) {
    gHost->releaseString(s);
    return 0;
}
// Includes the terminator, so "abc" gives 4 and an empty string 1, while 0 means that the handle
// is unknown. The number fits the size that ZAsUnicode expects.
size_t ZLength(PIZString s) {
    return gHost->string(s) ? gHost->string(s)->size() + 1 : 0;
}
// Copies at most size - 1 units and terminates the result: five units into a size of 4 give three
// units and the zero. The cut can fall between the two halves of a surrogate pair.
PIErr32 ZAsUnicode(PIZString s, uint16_t* units, size_t size, PIBoolean) {
    std::u16string* t = gHost->string(s);
    if (!t || size == 0) return kPIErrParam;
    size_t n = std::min(t->size(), size - 1);
    std::memcpy(units, t->data(), n * 2);
    units[n] = 0;
    return 0;
}
const PIZStringProcs kZStringProcs = {ZMakeFromUnicode, ZMakeFromCString, ZAddRef,
                                      ZRelease,         ZLength,          ZAsUnicode};

// UI hooks.
int gMainWindow = 0;
// The address of a plain int serves as a non-null token. It is not a window of the system and must
// not be passed to window functions.
PIWindow MainAppWindow() {
    return &gMainWindow;
}
// The plug-in reference is the PluginResource pointer that the message carried. A null reference
// gives an empty name and no error.
PIErr32 GetPluginName(PIPluginRef plugin, PIZString* name) {
    auto* p = reinterpret_cast<PluginResource*>(plugin);
    *name = gHost->makeString(toU16(p ? p->name : std::string()));
    return 0;
}
const PIUIHooksProcs kUIHooks = {MainAppWindow, GetPluginName};

// Properties.
PIErr16 GetProperty(PICode, PICode key, int32_t, intptr_t* simple, void**) {
    // The major version goes into the upper 16 bits and the rest stays 0: a major version of 25
    // gives 0x00190000.
    if (key != kPIPropertyVersion) return kErrNotFound;
    *simple = intptr_t(gHost->hostMajorVersion) << 16;
    return 0;
}
const PIPropertyProcs kProperty = {GetProperty};

// Access suite.
PIErr32 GetPluginAccess(PIPluginRef plugin, void** access) {
    *access = plugin;
    return 0;
}
// The access token is the plug-in reference passed straight through, so both answers are the
// pointer that GetPluginAccess was given.
PIErr32 GetAccessInfo(void* access, void** resource, void** fallback) {
    *resource = access;
    *fallback = access;
    return 0;
}
const PIAccessProcs kAccess = {GetPluginAccess, GetAccessInfo};

// Colour conversion: gray and Lab through lcms2 from sRGB; CMYK by the
// naive under-colour formula (no CMYK profile ships with lcms2).
PIErr32 convert(int32_t inSpace, int32_t outSpace, double rgb[3], double out[4]) {
    // Only RGB is taken as input. In the output CMYK uses slots 0 to 3, RGB and Lab use 1 to 3 and
    // gray uses slot 3 alone; slots without a component keep the 0 set here.
    if (inSpace != kPISpaceRGB) return kPIErrParam;
    out[0] = out[1] = out[2] = out[3] = 0;
    if (outSpace == kPISpaceRGB) {
        out[1] = rgb[0];
        out[2] = rgb[1];
        out[3] = rgb[2];
        return 0;
    }
    if (outSpace == kPISpaceCMYK) {
        // Black is what the strongest component leaves. For (0.5, 0.25, 0) k is 0.5 and the inks
        // are 0, 0.5 and 1. Pure black gives k = 1, where the division would be by zero, so its
        // inks are set to 0.
        double k = 1 - std::max({rgb[0], rgb[1], rgb[2]});
        for (int i = 0; i < 3; ++i)
            out[i] = k >= 1 ? 0 : (1 - rgb[i] - k) / (1 - k);
        out[3] = k;
        return 0;
    }
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE target = nullptr;
    cmsUInt32Number outFormat = 0;
    if (outSpace == kPISpaceGray) {
        cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
        target = cmsCreateGrayProfile(cmsD50_xyY(), gamma);
        cmsFreeToneCurve(gamma);
        outFormat = TYPE_GRAY_DBL;
    } else if (outSpace == kPISpaceLab) {
        target = cmsCreateLab4Profile(nullptr);
        outFormat = TYPE_Lab_DBL;
    } else {
        cmsCloseProfile(srgb);
        return kPIErrParam;
    }
    cmsHTRANSFORM t = cmsCreateTransform(srgb, TYPE_RGB_DBL, target, outFormat, INTENT_PERCEPTUAL, 0);
    // Room for three components, as Lab needs; the gray transform writes just the first.
    double result[3] = {0, 0, 0};
    if (t) {
        cmsDoTransform(t, rgb, result, 1);
        cmsDeleteTransform(t);
    }
    cmsCloseProfile(srgb);
    cmsCloseProfile(target);
    // Tested this late so that the profiles are closed on the failing path as well.
    if (!t) return kPIErrParam;
    if (outSpace == kPISpaceGray) {
        out[3] = result[0] / 100.0; // the gray transform gives L-like 0 ... 100
    } else {
        // Brings the components to 0 ... 1: L from 0 ... 100, a and b from -128 ... 127. A neutral
        // a of 0 becomes 128/255, which Convert8 stores as 128.
        out[1] = result[0] / 100.0;
        out[2] = (result[1] + 128.0) / 255.0;
        out[3] = (result[2] + 128.0) / 255.0;
    }
    return 0;
}
// Converts in place, four bytes a colour. Slot 0 is ignored on input and overwritten. A refused
// space fails on the first colour, before anything is written; with a count of 0 the spaces are
// not looked at.
PIErr32 Convert8(int32_t inSpace, int32_t outSpace, uint8_t* colors, int16_t count) {
    for (int16_t i = 0; i < count; ++i) {
        uint8_t* c = colors + 4 * i;
        double rgb[3] = {c[1] / 255.0, c[2] / 255.0, c[3] / 255.0}, out[4];
        if (PIErr32 err = convert(inSpace, outSpace, rgb, out)) return err;
        for (int k = 0; k < 4; ++k)
            c[k] = uint8_t(std::clamp(out[k], 0.0, 1.0) * 255 + 0.5);
    }
    return 0;
}
// Works as Convert8 does, with 32767 as the full value in place of 255.
PIErr32 Convert16(int32_t inSpace, int32_t outSpace, uint16_t* colors, int16_t count) {
    for (int16_t i = 0; i < count; ++i) {
        uint16_t* c = colors + 4 * i;
        double rgb[3] = {c[1] / 32767.0, c[2] / 32767.0, c[3] / 32767.0}, out[4];
        if (PIErr32 err = convert(inSpace, outSpace, rgb, out)) return err;
        for (int k = 0; k < 4; ++k)
            c[k] = uint16_t(std::clamp(out[k], 0.0, 1.0) * 32767 + 0.5);
    }
    return 0;
}
const PIColorSpaceProcs kColorSpace = {Convert8, Convert16};

// Handles of host memory.
PIHandle HNew(int32_t size) {
    if (size < 0) return nullptr;
    auto* h = reinterpret_cast<PIHandle>(gHost->impl()->nextHandle++);
    gHost->impl()->memory[h].assign(size_t(size), 0);
    return h;
}
void HDispose(PIHandle h) {
    gHost->impl()->memory.erase(h);
}
int32_t HGetSize(PIHandle h) {
    auto it = gHost->impl()->memory.find(h);
    return it == gHost->impl()->memory.end() ? 0 : int32_t(it->second.size());
}
// Added bytes are zero. Growing may move the block, so a pointer from an earlier HLock must be
// fetched again.
PIErr16 HSetSize(PIHandle h, int32_t size) {
    auto it = gHost->impl()->memory.find(h);
    if (it == gHost->impl()->memory.end() || size < 0) return kPIErrParam;
    it->second.resize(size_t(size));
    return 0;
}
void* HLock(PIHandle h, PIBoolean) {
    auto it = gHost->impl()->memory.find(h);
    if (it == gHost->impl()->memory.end()) return nullptr;
    // The data pointer of an empty vector may be null, which would look like an unknown handle.
    // The address given in its place only says that the handle exists; there are no bytes behind
    // it to read or write.
    return it->second.empty() ? static_cast<void*>(&it->second) : it->second.data();
}
void HUnlock(PIHandle) {}
const PIHandleProcs kHandleProcs = {2, HNew, HDispose, HGetSize, HSetSize, HLock, HUnlock};

const void* PortsSuite();

struct SuiteEntry {
    const char* name;
    int32_t version;
    // Null stands for the ports table, which is defined further down and fetched through
    // PortsSuite.
    const void* suite;
};
const SuiteEntry kSuites[] = {
    {kPIActionDescriptorSuite, 3, &kDescriptorProcs},
    {kPIActionReferenceSuite, 3, &kReferenceProcs},
    {kPIActionControlSuite, 3, &kControlProcs},
    {kPIZStringSuite, 1, &kZStringProcs},
    {kPIUIHooksSuite, 1, &kUIHooks},
    {kPIPropertySuite, 1, &kProperty},
    {kPIAccessSuite, 3, &kAccess},
    {kPIColorSpaceSuite, 1, &kColorSpace},
    {kPIHandleSuite, 2, &kHandleProcs},
    {kPIChannelPortsSuite, 3, nullptr}, // the ports below
};

PIErr32 AcquireSuite(const char* name, int32_t version, const void** suite) {
    const std::string key = suiteKey(name, version);
    // A test can refuse a suite by its bare name, which covers each version, or by "name/version",
    // which covers just that one.
    if (gHost->refusedSuites.count(name) || gHost->refusedSuites.count(key)) return kErrNotFound;
    for (const SuiteEntry& s : kSuites)
        if (std::strcmp(s.name, name) == 0 && s.version == version) {
            // The version must match exactly; a newer one does not stand in for an older one.
            // Refused and unknown requests are not counted, so the balance with the releases
            // covers suites really given out.
            gHost->acquires[key]++;
            *suite = s.suite ? s.suite : PortsSuite();
            return 0;
        }
    return kErrNotFound;
}

// Buffer procs.
PIErr16 BufferAllocate(int32_t size, PIBufferID* buffer) {
    // Lets a test run the plug-in short of memory. With a cap of 1000 and 900 bytes in use, 100
    // more are granted and 101 are refused. A refusal changes none of the counters.
    if (size < 1 || gHost->bufferBytes + size > gHost->bufferCap) return -108;
    void* p = std::malloc(size_t(size));
    if (!p) return -108;
    auto* id = reinterpret_cast<PIBufferID>(gHost->impl()->nextHandle++);
    gHost->impl()->buffers[id] = {p, size};
    gHost->bufferBytes += size;
    gHost->liveBuffers++;
    gHost->peakBufferBytes = std::max(gHost->peakBufferBytes, gHost->bufferBytes);
    *buffer = id;
    return 0;
}
// Gives the same address until the buffer is freed, and null after that. Locks are not counted.
void* BufferLock(PIBufferID id, PIBoolean) {
    auto it = gHost->impl()->buffers.find(id);
    return it == gHost->impl()->buffers.end() ? nullptr : it->second.first;
}
void BufferUnlock(PIBufferID) {}
void BufferFree(PIBufferID id) {
    auto it = gHost->impl()->buffers.find(id);
    // An unknown or already freed id is ignored, so the byte and buffer counts are not lowered
    // twice.
    if (it == gHost->impl()->buffers.end()) return;
    std::free(it->second.first);
    gHost->bufferBytes -= it->second.second;
    gHost->liveBuffers--;
    gHost->impl()->buffers.erase(it);
}
// The free space is worked out in 64 bits and capped, since a larger number would not fit the
// return type.
int32_t BufferSpace() {
    return int32_t(std::min<int64_t>(gHost->bufferCap - gHost->bufferBytes, INT32_MAX));
}
const PIBufferProcs kBufferProcs = {2, BufferAllocate, BufferLock, BufferUnlock, BufferFree, BufferSpace};

// Progress and abort.
void Progress(int32_t done, int32_t total) {
    gHost->progress.push_back(total > 0 ? int32_t(int64_t(done) * 100 / total) : done);
}
// Calls count from 0: with abortAfter at 2 the first two calls say go on, and the third and later
// ones say stop. A negative value never stops the plug-in, though the calls are still counted.
PIBoolean Abort() {
    const int32_t call = gHost->abortCalls++;
    return gHost->abortAfter >= 0 && call >= gHost->abortAfter;
}

// Channel ports.
struct MemoryView {
    // Addresses pixels in the plug-in's memory by its own strides, which are given in bits. Row
    // and column count from the corner of the rectangle being moved, not from the document's. The
    // offsets are 64-bit so that large images do not overflow.
    const PIPixelMemoryDesc* m;
    int32_t bytes;
    uint8_t* at(int32_t row, int32_t col) const {
        return static_cast<uint8_t*>(m->data) + int64_t(row) * (m->rowBits / 8) +
               int64_t(col) * (m->colBits / 8) + m->bitOffset / 8;
    }
};
// Copies a rectangle of destination space into the caller's memory, picking for each pixel one
// source pixel and not averaging. A source 100 wide shown 50 wide takes column 20 for x = 10. The
// plane is looked up anew, so a read after a write sees the new pixels, except for the merged
// composite.
PIErr16 ReadPixels(PIChannelReadPort port, const PIScaling* scaling, const PIVRect* write,
                   const PIPixelMemoryDesc* memory, PIVRect* wrote) {
    auto* p = reinterpret_cast<Port*>(port);
    Plane* plane = p ? gHost->impl()->plane(p) : nullptr;
    if (!plane || !scaling || !write || !memory || !memory->data) return kPIErrParam;
    const Document& d = gHost->doc;
    const PIVRect& s = scaling->sourceRect;
    const PIVRect& t = scaling->destinationRect;
    const int32_t tw = t.right - t.left, th = t.bottom - t.top, sw = s.right - s.left, sh = s.bottom - s.top;
    // The destination sizes are divisors below, so an empty rectangle has to be refused here.
    if (tw <= 0 || th <= 0 || sw <= 0 || sh <= 0) return kPIErrParam;
    MemoryView view{memory, memory->depth / 8};
    for (int32_t y = write->top; y < write->bottom; ++y)
        for (int32_t x = write->left; x < write->right; ++x) {
            const int32_t sx = s.left + int32_t(int64_t(x - t.left) * sw / tw);
            const int32_t sy = s.top + int32_t(int64_t(y - t.top) * sh / th);
            uint16_t v = 0;
            // Reading past the document's edge is allowed and gives 0.
            if (sx >= 0 && sy >= 0 && sx < d.width && sy < d.height)
                v = (*plane)[size_t(sy) * d.width + size_t(sx)];
            uint8_t* out = view.at(y - write->top, x - write->left);
            if (view.bytes == 1)
                *out = uint8_t(v);
            else
                std::memcpy(out, &v, 2);
        }
    if (wrote) *wrote = *write;
    return 0;
}
// Writes at full size, without scaling, and clips to the document. The memory offset still counts
// from the unclipped corner: with left at -2, the first pixel written is x = 0 and comes from
// memory column 2.
PIErr16 WriteBasePixels(PIChannelWritePort port, const PIVRect* write, const PIPixelMemoryDesc* memory) {
    auto* p = reinterpret_cast<Port*>(port);
    Plane* plane = p ? gHost->impl()->plane(p) : nullptr;
    if (!plane || !write || !memory || !memory->data) return kPIErrParam;
    const Document& d = gHost->doc;
    MemoryView view{memory, memory->depth / 8};
    for (int32_t y = std::max(0, write->top); y < std::min(d.height, write->bottom); ++y)
        for (int32_t x = std::max(0, write->left); x < std::min(d.width, write->right); ++x) {
            const uint8_t* in = view.at(y - write->top, x - write->left);
            uint16_t v = 0;
            if (view.bytes == 1)
                v = *in;
            else
                std::memcpy(&v, in, 2);
            (*plane)[size_t(y) * d.width + size_t(x)] = v;
        }
    // Noted even if clipping left nothing to write. runSelection goes by this flag, and not by the
    // pixels, to decide whether to replace the document's selection.
    if (p->kind == Port::NewSelection) gHost->impl()->newSelectionWritten = true;
    return 0;
}
// AcquireSuite and the filter record both give out this one table.
const PIChannelPortProcs kPorts = {1, ReadPixels, WriteBasePixels};
const void* PortsSuite() {
    return &kPorts;
}

// The planes of the target layer through the filter record: colours, then
// the transparency, then the layer mask.
Plane* recordPlane(Layer& l, int32_t colors, int32_t p) {
    // An RGB layer with transparency and a mask has its colours at 0 to 2, the transparency at 3
    // and the mask at 4. Without transparency the mask moves up to 3. A plane the layer lacks
    // gives null, which the two callers treat differently.
    if (p < colors) return p < int32_t(l.channels.size()) ? &l.channels[size_t(p)] : nullptr;
    if (p == colors && !l.transparency.empty()) return &l.transparency;
    const int32_t m = colors + (l.transparency.empty() ? 0 : 1);
    return p == m && !l.mask.empty() ? &l.mask : nullptr;
}

// Takes the last output back, then hands out what the record asks for.
PIErr16 AdvanceState() {
    PSTestHost::Impl& im = *gHost->impl();
    PIFilterRecord* r = im.record;
    Document& d = gHost->doc;
    // Refused outside a filter run, where the record is null, and when no layer is the target.
    if (!r || d.target < 0 || d.target >= int32_t(d.layers.size())) return kPIErrParam;
    ++gHost->advanceStateCalls;
    Layer& l = d.layers[size_t(d.target)];
    const int32_t colors = d.colorChannels(), bytes = d.depth == 16 ? 2 : 1;
    // A rectangle that is empty or reaches outside the document is ignored as a whole; it is not
    // clipped.
    auto valid = [&](const PIVRect& q) {
        return q.top >= 0 && q.left >= 0 && q.bottom <= d.height && q.right <= d.width && q.bottom > q.top &&
               q.right > q.left;
    };
    const PIVRect& po = im.pendingOut;
    // The earlier output goes into the layer before anything is read. The input handed out below
    // then already shows it, and the output buffer is free to be filled again.
    if (valid(po)) {
        const int32_t n = im.pendingHi - im.pendingLo + 1, w = po.right - po.left;
        for (int32_t y = po.top; y < po.bottom; ++y)
            for (int32_t x = po.left; x < po.right; ++x)
                for (int32_t k = 0; k < n; ++k) {
                    Plane* plane = recordPlane(l, colors, im.pendingLo + k);
                    if (!plane) continue;
                    // Samples are interleaved by pixel. With a width of 10, three planes and 8
                    // bits, row 2, column 4, plane 1 lies at (2 * 10 + 4) * 3 + 1 = 73. fill uses
                    // the same layout.
                    const size_t at =
                        ((size_t(y - po.top) * w + size_t(x - po.left)) * n + size_t(k)) * bytes;
                    uint16_t v = 0;
                    if (bytes == 2)
                        std::memcpy(&v, &im.out[at], 2);
                    else
                        v = im.out[at];
                    (*plane)[size_t(y) * d.width + size_t(x)] = v;
                }
    }
    // Cleared so that this output is not written a second time if the plug-in asks for no new
    // output area.
    im.pendingOut = PIVRect{0, 0, 0, 0};
    // A buffer the plug-in does not ask for in this call stays null, so old pointers cannot be
    // mistaken for fresh data.
    r->inData = r->outData = r->maskData = nullptr;
    // Fills a buffer from the layer and returns its row size in bytes. A plane the layer lacks
    // reads as the full value, so missing transparency looks opaque; on the way back such a plane
    // was skipped.
    auto fill = [&](const PIVRect& q, int16_t lo, int16_t hi, std::vector<uint8_t>& buffer) -> int32_t {
        const int32_t n = hi - lo + 1, w = q.right - q.left;
        buffer.assign(size_t(w) * size_t(q.bottom - q.top) * size_t(n) * size_t(bytes), 0);
        for (int32_t y = q.top; y < q.bottom; ++y)
            for (int32_t x = q.left; x < q.right; ++x)
                for (int32_t k = 0; k < n; ++k) {
                    Plane* plane = recordPlane(l, colors, lo + k);
                    const uint16_t v = plane ? (*plane)[size_t(y) * d.width + size_t(x)] : d.maxValue();
                    const size_t at = ((size_t(y - q.top) * w + size_t(x - q.left)) * n + size_t(k)) * bytes;
                    if (bytes == 2)
                        std::memcpy(&buffer[at], &v, 2);
                    else
                        buffer[at] = uint8_t(v);
                }
        return w * n * bytes;
    };
    if (valid(r->inRect) && r->inHiPlane >= r->inLoPlane) {
        r->inRowBytes = fill(r->inRect, r->inLoPlane, r->inHiPlane, im.in);
        r->inData = im.in.data();
    }
    // The mask has one byte a pixel at either depth, with the document's full value scaled to 255.
    // Without a selection maskData stays null.
    if (valid(r->maskRect) && !d.selection.empty()) {
        const PIVRect& q = r->maskRect;
        const int32_t w = q.right - q.left;
        im.mask.assign(size_t(w) * size_t(q.bottom - q.top), 0);
        for (int32_t y = q.top; y < q.bottom; ++y)
            for (int32_t x = q.left; x < q.right; ++x)
                im.mask[size_t(y - q.top) * w + size_t(x - q.left)] =
                    uint8_t(d.selection[size_t(y) * d.width + size_t(x)] * 255 / d.maxValue());
        r->maskData = im.mask.data();
        r->maskRowBytes = w;
    }
    // The output buffer starts with the layer's present pixels, so whatever the plug-in leaves
    // untouched comes back unchanged. The area is copied into pendingOut because the plug-in
    // alters the record before its next call.
    if (valid(r->outRect) && r->outHiPlane >= r->outLoPlane) {
        r->outRowBytes = fill(r->outRect, r->outLoPlane, r->outHiPlane, im.out);
        r->outData = im.out.data();
        im.pendingOut = r->outRect;
        im.pendingLo = r->outLoPlane;
        im.pendingHi = r->outHiPlane;
    }
    return 0;
}

} // namespace

// ---- The host -------------------------------------------------------------------------------------------

PSTestHost::PSTestHost() : mImpl(std::make_unique<Impl>()) {
    gHost = this;
}

PSTestHost::~PSTestHost() {
    unload();
    // Frees what the plug-in did not, since these blocks came from malloc and the map holds plain
    // pointers.
    for (auto& b : mImpl->buffers)
        std::free(b.second.first);
    if (gHost == this) gHost = nullptr;
}

// The environment goes before the path built in at compile time. A variable set to an empty string
// counts as not set, and without either source the result is empty.
std::string PSTestHost::DefaultLibraryPath() {
    const char* env = std::getenv("SCALORA_PLUGIN_LIBRARY");
    if (env && *env) return env;
#ifdef SCALORA_PLUGIN_LIBRARY
    return SCALORA_PLUGIN_LIBRARY;
#else
    return {};
#endif
}

// Replaces whatever was loaded: the old plug-ins are gone even when the new library fails to open.
// False means that the library did not open or does not export the resource lookup.
bool PSTestHost::load(const std::string& path) {
    unload();
    // Kept mapped after dlclose, as an editor keeps a plug-in for the life of
    // its process: what the library made at load time stays reachable, and
    // a later load in the same process finds the same library again.
    mLibrary = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!mLibrary) return false;
    auto lookup = reinterpret_cast<PIResourceLookup>(dlsym(mLibrary, kPIResourceLookupName));
    if (!lookup) {
        unload();
        return false;
    }
    // Tries a fixed range of ids. Gaps and property lists that cannot be read are skipped, so a
    // damaged resource shows as a missing plug-in and not as a failed load.
    for (int32_t id = 16000; id < 16100; ++id) {
        const uint8_t* data = nullptr;
        uint32_t size = 0;
        if (lookup(PIFourCC("PIPL"), id, &data, &size) != 0) continue;
        PluginResource p;
        p.id = id;
        if (!ReadPropertyList(data, size, p)) continue;
        // May be null when the library lacks the symbol. The plug-in is still listed, and the
        // functions that run entries answer "not found" for it.
        p.entry = dlsym(mLibrary, p.entryName.c_str());
        if (!p.scope.empty()) p.eventID = typeIDForString(p.scope);
        mPlugins.push_back(p);
    }
    // The editor installs the library's hidden selection plug-in under its
    // unique id; its entry has no property list of its own.
    if (void* entry = dlsym(mLibrary, "PluginMainSelection"))
        addPlugin(PIFourCC("8BSM"), "com.tessolsoftware.growixstandalone.16.plugin.hiddenselection", entry);
    return true;
}

// Ids start at 17000, above the 16000 to 16099 that load scans, so an added plug-in cannot clash
// with one from the library. Added plug-ins are dropped by unload like the others.
PluginResource& PSTestHost::addPlugin(PICode kind, const std::string& stringID, void* entry) {
    PluginResource p;
    p.id = 17000 + int32_t(mPlugins.size());
    p.kind = kind;
    p.scope = stringID;
    p.entry = entry;
    p.eventID = typeIDForString(stringID);
    mPlugins.push_back(p);
    return mPlugins.back();
}

const PIBasicSuite* PSTestHost::basicSuite() {
    return &kBasic;
}

// The index counts from the top, as layers are stored top first; -1 means there is no such layer.
int32_t Document::indexOfID(int32_t id) const {
    for (size_t k = 0; k < layers.size(); ++k)
        if (layers[k].id == id) return int32_t(k);
    return -1;
}

// One above the highest id in use and never below 2: ids 1 and 5 give 6, an empty document gives
// 2.
int32_t Document::nextLayerID() const {
    int32_t id = 2;
    for (const Layer& x : layers)
        id = std::max(id, x.id + 1);
    return id;
}

// The plug-in list goes with the library because its entries point into it. The string ids stay,
// so a library loaded again gets the same event ids.
void PSTestHost::unload() {
    if (mLibrary) dlclose(mLibrary);
    mLibrary = nullptr;
    mPlugins.clear();
}

PluginResource* PSTestHost::plugin(int32_t id) {
    for (PluginResource& p : mPlugins)
        if (p.id == id) return &p;
    return nullptr;
}

// Copies the bytes out, so the result does not depend on the library staying loaded. out is left
// alone when false is returned.
bool PSTestHost::resource(PICode type, int32_t id, std::vector<uint8_t>& out) const {
    if (!mLibrary) return false;
    auto lookup = reinterpret_cast<PIResourceLookup>(dlsym(mLibrary, kPIResourceLookupName));
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    if (!lookup || lookup(type, id, &data, &size) != 0) return false;
    out.assign(data, data + size);
    return true;
}

void* PSTestHost::symbol(const char* name) const {
    return mLibrary ? dlsym(mLibrary, name) : nullptr;
}

// One total over all suites: 0 when the calls balance, above 0 when releases are missing and below
// 0 when there were too many.
int32_t PSTestHost::outstandingSuites() const {
    int32_t n = 0;
    for (const auto& a : acquires)
        n += a.second;
    for (const auto& r : releases)
        n -= r.second;
    return n;
}

// The same string gives the same id for the life of the host. The number follows from how many
// strings are known: the first gets 0x00F00000, the second 0x00F00001.
PICode PSTestHost::typeIDForString(const std::string& id) {
    auto it = mStringIDs.find(id);
    if (it != mStringIDs.end()) return it->second;
    // Fresh ids outside the printable four-character range.
    PICode code = 0x00F00000 + PICode(mStringIDs.size());
    mStringIDs[id] = code;
    mTypeIDs[code] = id;
    return code;
}

// Empty for an id that typeIDForString did not make, which includes the four-character codes.
std::string PSTestHost::stringForTypeID(PICode id) const {
    auto it = mTypeIDs.find(id);
    return it == mTypeIDs.end() ? std::string() : it->second;
}

namespace {
PIErr32 CTypeIDToStringID(PICode type, char* text, uint32_t length) {
    const std::string id = gHost->stringForTypeID(type);
    if (id.empty() || length == 0) return kErrNotFound;
    // strncpy leaves the text unterminated when it does not fit, hence the zero set next. A length
    // of 4 turns "hostVersion" into "hos".
    std::strncpy(text, id.c_str(), length);
    text[length - 1] = 0;
    return 0;
}
} // namespace

// The host's map holds the descriptor until freeDescriptor. The handle is a running number, so a
// freed one is not given out again.
PIActionDescriptor PSTestHost::adopt(std::shared_ptr<Descriptor> d) {
    auto handle = reinterpret_cast<PIActionDescriptor>(mNextHandle++);
    mDescriptors[handle] = std::move(d);
    return handle;
}
Descriptor* PSTestHost::descriptor(PIActionDescriptor d) const {
    auto it = mDescriptors.find(d);
    return it == mDescriptors.end() ? nullptr : it->second.get();
}
// Unlike the raw pointer from descriptor, the result keeps the descriptor alive after its handle
// is freed. playAutomation needs that for the recorded answer.
std::shared_ptr<Descriptor> PSTestHost::shared(PIActionDescriptor d) const {
    auto it = mDescriptors.find(d);
    return it == mDescriptors.end() ? nullptr : it->second;
}
void PSTestHost::freeDescriptor(PIActionDescriptor d) {
    mDescriptors.erase(d);
}
PIActionReference PSTestHost::adoptReference(std::shared_ptr<Reference> r) {
    auto handle = reinterpret_cast<PIActionReference>(mNextHandle++);
    mReferences[handle] = std::move(r);
    return handle;
}
Reference* PSTestHost::reference(PIActionReference r) const {
    auto it = mReferences.find(r);
    return it == mReferences.end() ? nullptr : it->second.get();
}
void PSTestHost::freeReference(PIActionReference r) {
    mReferences.erase(r);
}
// The count starts at one for the caller, who has to release the string once even without adding a
// reference.
PIZString PSTestHost::makeString(const std::u16string& text) {
    auto handle = reinterpret_cast<PIZString>(mNextHandle++);
    mStrings[handle] = std::make_unique<ZString>(ZString{text, 1});
    return handle;
}
std::u16string* PSTestHost::string(PIZString s) const {
    auto it = mStrings.find(s);
    return it == mStrings.end() ? nullptr : &it->second->text;
}
// The last release erases the string, and with it the text that string() pointed to. Releasing an
// unknown handle does nothing.
void PSTestHost::releaseString(PIZString s) {
    auto it = mStrings.find(s);
    if (it != mStrings.end() && --it->second->refs <= 0) mStrings.erase(it);
}
void PSTestHost::addRefString(PIZString s) {
    auto it = mStrings.find(s);
    if (it != mStrings.end()) ++it->second->refs;
}

// ---- Automation messages ------------------------------------------------------------------------------

PIErr32 PSTestHost::sendAutomation(int32_t pluginID, const char* caller, const char* selector) {
    PluginResource* p = plugin(pluginID);
    if (!p || !p->entry) return kErrNotFound;
    PIMessageData message{kPIMessageCheck, reinterpret_cast<PIPluginRef>(p), p->globals, &kBasic};
    PIErr32 err = reinterpret_cast<PIAutomationEntry>(p->entry)(caller, selector, &message);
    // The plug-in keeps its own state in globals. What it left there is stored and handed in again
    // with the next message.
    p->globals = message.globals;
    return err;
}

PIErr32 PSTestHost::playAutomation(int32_t pluginID, std::shared_ptr<Descriptor> parameters, int32_t option,
                                   std::shared_ptr<Descriptor>* recorded) {
    PluginResource* p = plugin(pluginID);
    if (!p || !p->entry) return kErrNotFound;
    // The plug-in gets a copy, so it may change its parameters without touching the caller's.
    // Without parameters it gets null, not an empty descriptor.
    PIActionDescriptor given = parameters ? adopt(std::make_shared<Descriptor>(*parameters)) : nullptr;
    PIActionParameters params{option, 0, given};
    PIActionsMessage message{{kPIMessageCheck, reinterpret_cast<PIPluginRef>(p), p->globals, &kBasic},
                             &params};
    PIErr32 err = reinterpret_cast<PIAutomationEntry>(p->entry)(kPICallerActions, kPISelectorDoIt, &message);
    p->globals = message.d.globals;
    // Has to come before the frees below: shared looks the handle up and then keeps the descriptor
    // alive for the caller.
    if (recorded) *recorded = params.descriptor ? shared(params.descriptor) : nullptr;
    // The host owns both the descriptor it gave and the one it got back.
    if (params.descriptor && params.descriptor != given) freeDescriptor(params.descriptor);
    if (given) freeDescriptor(given);
    return err;
}

PIErr32 PSTestHost::suspendHistory(PIActionReference, PIHistoryStepProc callback, void* data,
                                   PIZString name) {
    if (!callback) return kPIErrParam;
    // A suspension inside another adds to the outer one's state.
    const bool outermost = historySuspended == 0;
    if (outermost && string(name)) historyNames.push_back(Utf8(*string(name)));
    // While this is above 0, play adds no history state of its own. Three events inside one
    // suspension therefore give one state, added below by the outermost call. If the callback
    // fails no state is added, but the changes its events made remain.
    ++historySuspended;
    PIErr32 err = callback(data);
    --historySuspended;
    if (err == 0 && outermost) ++doc.historyStates;
    return err;
}

// ---- Properties
// ---------------------------------------------------------------------------------------------

namespace {

PICode modeCode(Mode m) {
    switch (m) {
    case Mode::Gray:
        return PIFourCC("Grsc");
    case Mode::RGB:
        return PIFourCC("RGBC");
    case Mode::CMYK:
        return PIFourCC("CMYC");
    case Mode::Lab:
        return PIFourCC("LbCl");
    }
    return 0;
}

Value unitValue(PICode unit, double v) {
    Value x = FloatValue(v);
    x.type = VType::UnitFloat;
    x.unit = unit;
    return x;
}

Value objectValue(PICode cls, Descriptor d) {
    Value v;
    v.type = VType::Object;
    v.cls = cls;
    v.object = std::make_shared<Descriptor>(std::move(d));
    return v;
}

// Points at the document's resolution (72 when the document has none).
double toPoints(const Document& d, int32_t pixels) {
    // 600 pixels at a resolution of 300 are 144 points.
    return d.resolution > 0 ? pixels * 72.0 / d.resolution : pixels;
}

// Rounds to the nearest pixel, because the division in toPoints need not come out even and
// truncating could lose one on the way back. 144 points at 300 give 600 pixels.
int32_t fromPoints(double points, double resolution) {
    return int32_t(std::lround(points * (resolution > 0 ? resolution : 72.0) / 72.0));
}

} // namespace

// Answers with a set of keys for the object named and does not narrow it to the property asked
// for, so the caller picks its key from the result. The descriptor is new and the caller has to
// free it. On an error *result is not written.
PIErr32 PSTestHost::get(PIActionDescriptor* result, PIActionReference r) {
    Reference* ref = reference(r);
    if (!ref || ref->forms.empty() || !result) return kPIErrParam;
    const RefForm* object = nullptr;
    const RefForm* property = nullptr;
    for (const RefForm& f : ref->forms) {
        if (f.form == kPIFormProperty && f.cls == PIFourCC("Prpr"))
            property = &f;
        else if (!object)
            object = &f;
    }
    (void)property;
    Descriptor out;
    if (object->form == kPIFormProperty && object->cls == PIFourCC("BckL")) {
        // Without a background the answer is an error and not false, so the error code itself
        // tells the caller that there is none.
        if (!doc.hasBackground()) return kErrNotFound;
        out.set(PIFourCC("Bckg"), BoolValue(true));
    } else if (object->cls == PIFourCC("Dcmn")) {
        out.set(PIFourCC("Md  "), EnumValue(PIFourCC("Md  "), modeCode(doc.mode)));
        out.set(PIFourCC("Dpth"), IntegerValue(doc.depth));
        out.set(PIFourCC("Wdth"), unitValue(PIFourCC("#Rlt"), toPoints(doc, doc.width)));
        out.set(PIFourCC("Hght"), unitValue(PIFourCC("#Rlt"), toPoints(doc, doc.height)));
        out.set(PIFourCC("Rslt"), unitValue(PIFourCC("#Rsl"), doc.resolution));
        // Colour channels and alphas together: an RGB document with two alphas gives 5. The layer
        // count on the next line leaves the background out.
        out.set(PIFourCC("NmbO"), IntegerValue(doc.colorChannels() + int32_t(doc.alphas.size())));
        out.set(PIFourCC("NmbL"), IntegerValue(int32_t(doc.layers.size()) - (doc.hasBackground() ? 1 : 0)));
    } else if (object->cls == PIFourCC("capp")) {
        out.set(PIFourCC("HstN"), StringValue(hostName));
        Descriptor v;
        v.set(PIFourCC("VrsM"), IntegerValue(hostMajorVersion));
        v.set(PIFourCC("VrsN"), IntegerValue(0));
        v.set(PIFourCC("VrsF"), IntegerValue(0));
        out.set(typeIDForString("hostVersion"), objectValue(PIFourCC("Objc"), v));
    } else if (object->cls == PIFourCC("Chnl")) {
        if (object->form != kPIFormIndex) return kErrNotFound;
        // Channel indexes start at 1, colours first. In RGB 1 to 3 are the colours and 4 is the
        // first alpha, so alphas are found at i - colors - 1. Colour channels are reported as
        // visible in each case.
        const int32_t i = object->index, colors = doc.colorChannels();
        if (i >= 1 && i <= colors)
            out.set(PIFourCC("Vsbl"), BoolValue(true));
        else if (i > colors && i - colors - 1 < int32_t(doc.alphas.size()))
            out.set(PIFourCC("Vsbl"), BoolValue(doc.alphas[size_t(i - colors - 1)].visible));
        else
            return kErrNotFound;
    } else if (object->cls == PIFourCC("Lyr ")) {
        const Layer* layer = nullptr;
        // The enumerated form means the target layer; which value it carries is not looked at.
        if (object->form == kPIFormEnumerated) {
            if (doc.target >= 0 && doc.target < int32_t(doc.layers.size()))
                layer = &doc.layers[size_t(doc.target)];
        } else if (object->form == kPIFormIndex) {
            // Host indexes count from the bottom and 0 is kept for a background. Among three
            // layers index 2 is the top one if the lowest is a background, and the middle one if
            // not.
            const int32_t p = doc.hasBackground() ? object->index : object->index - 1;
            if (p >= 0 && p < int32_t(doc.layers.size())) layer = &doc.bottomUp(p);
        } else if (object->form == kPIFormIdentifier) {
            for (const Layer& l : doc.layers)
                if (l.id == object->identifier) layer = &l;
        } else if (object->form == kPIFormProperty && object->key == PIFourCC("Bckg")) {
            // Layers are stored top first, so the background is the last one.
            if (doc.hasBackground()) layer = &doc.layers.back();
        }
        if (!layer) return kErrNotFound;
        out.set(PIFourCC("Nm  "), StringValue(layer->name));
        out.set(PIFourCC("Bckg"), BoolValue(layer->kind == LayerKind::Background));
        out.set(PIFourCC("Vsbl"), BoolValue(layer->visible));
        out.set(PIFourCC("LyrI"), IntegerValue(layer->id));
        // For text, adjustment and smart object layers the presence of the key is the information;
        // the object behind it is empty.
        if (layer->kind == LayerKind::Text)
            out.set(PIFourCC("Txt "), objectValue(PIFourCC("TxLr"), Descriptor()));
        if (layer->kind == LayerKind::Adjustment)
            out.set(PIFourCC("Adjs"), objectValue(PIFourCC("Lvls"), Descriptor()));
        if (layer->kind == LayerKind::SmartObject)
            out.set(typeIDForString("smartObject"), objectValue(PIFourCC("Objc"), Descriptor()));
        // Group start and group end are layers of their own in the list. Whatever else there is
        // counts as content, also outside a group.
        const char* section = layer->kind == LayerKind::GroupStart ? "layerSectionStart"
                              : layer->kind == LayerKind::GroupEnd ? "layerSectionEnd"
                                                                   : "layerSectionContent";
        out.set(typeIDForString("layerSection"),
                EnumValue(typeIDForString("layerSectionType"), typeIDForString(section)));
    } else {
        return kErrNotFound;
    }
    *result = adopt(std::make_shared<Descriptor>(std::move(out)));
    return 0;
}

// ---- Events
// ----------------------------------------------------------------------------------------------------

namespace {

// Reads a number whatever numeric type it was put as. The unit is not looked at, so the caller
// must know whether it holds points, pixels or an angle.
double unitOf(const Descriptor& d, PICode key, double fallback) {
    const Value* v = d.find(key);
    if (!v) return fallback;
    return v->type == VType::UnitFloat || v->type == VType::Float ? v->f : double(v->i);
}

} // namespace

PIErr32 PSTestHost::play(PIActionDescriptor* result, PICode event, PIActionDescriptor descriptor,
                         int32_t option) {
    // Cleared first so that a caller does not take an old handle for an answer when an error
    // returns early.
    if (result) *result = nullptr;
    Descriptor empty;
    Descriptor* dd = descriptor ? this->descriptor(descriptor) : &empty;
    if (!dd) return kPIErrParam;
    // A copy, because a plug-in run below may free or change the descriptor behind the handle
    // while it is still needed here.
    const Descriptor d = *dd;
    // Noted before the event is tried, so events that fail or are unknown appear in the list as
    // well.
    played.push_back(PlayedEvent{event, option, std::make_shared<Descriptor>(d)});
    // Inside a suspension the single state comes from suspendHistory, not from here.
    const bool recordState = historySuspended == 0;

    // A plug-in's event: its filter runs nested inside this play.
    for (PluginResource& p : mPlugins)
        if (p.eventID == event && p.kind == PIFourCC("8BFM")) {
            // Times the whole filter run, including events it plays itself, and files it under the
            // command of the "Cmd " key, or 0 without one. Failed runs are timed too.
            const auto start = std::chrono::steady_clock::now();
            PIErr32 err = runFilter(p, d, result);
            const Value* cmd = d.find(PIFourCC("Cmd "));
            filterTimings.emplace_back(
                cmd ? cmd->enumValue : 0,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            if (err == 0 && recordState) ++doc.historyStates;
            return err;
        }

    for (PluginResource& p : mPlugins)
        if (p.eventID == event && p.kind == PIFourCC("8BSM")) {
            PIErr32 err = runSelection(p, d);
            if (err == 0 && recordState) ++doc.historyStates;
            if (result) *result = adopt(std::make_shared<Descriptor>());
            return err;
        }

    // An automation plug-in's event: its Do It runs nested inside this play
    // with a copy of the descriptor; the descriptor it leaves is the result.
    for (PluginResource& p : mPlugins)
        if (p.eventID == event && p.kind == PIFourCC("8LIZ") && p.entry) {
            PIActionDescriptor given = adopt(std::make_shared<Descriptor>(d));
            PIActionParameters params{option, 0, given};
            PIActionsMessage message{{kPIMessageCheck, reinterpret_cast<PIPluginRef>(&p), p.globals, &kBasic},
                                     &params};
            PIErr32 err =
                reinterpret_cast<PIAutomationEntry>(p.entry)(kPICallerActions, kPISelectorDoIt, &message);
            p.globals = message.d.globals;
            // Copied before the frees that follow. A plug-in that leaves the field alone gets its
            // own parameters returned as the result.
            if (result && params.descriptor)
                *result = adopt(std::make_shared<Descriptor>(*this->descriptor(params.descriptor)));
            if (params.descriptor && params.descriptor != given) freeDescriptor(params.descriptor);
            freeDescriptor(given);
            return err;
        }

    // The "null" key carries the reference to what the event acts on, and just its first form is
    // used. form stays null without such a reference, which the branches below test for.
    const Value* target = d.find(PIFourCC("null"));
    const RefForm* form =
        target && target->ref && !target->ref->forms.empty() ? &target->ref->forms.front() : nullptr;
    // Gives the index in doc.layers, which runs top first, or -1. Host indexes run from the bottom
    // and have to be turned round: among four layers with a background, index 1 becomes 4 - 1 - 1
    // = 2.
    auto layerOf = [&](const RefForm& f) -> int32_t {
        if (f.form == kPIFormEnumerated) return doc.target;
        if (f.form == kPIFormIndex) {
            const int32_t p = doc.hasBackground() ? f.index : f.index - 1;
            if (p < 0 || p >= int32_t(doc.layers.size())) return -1;
            return int32_t(doc.layers.size()) - 1 - p;
        }
        if (f.form == kPIFormIdentifier)
            for (size_t k = 0; k < doc.layers.size(); ++k)
                if (doc.layers[k].id == f.identifier) return int32_t(k);
        if (f.form == kPIFormProperty && f.key == PIFourCC("Bckg"))
            return doc.hasBackground() ? int32_t(doc.layers.size()) - 1 : -1;
        return -1;
    };

    // Selecting a history state is kept out of this branch. It would end in "not found" here,
    // while a later branch accepts it.
    if ((event == PIFourCC("slct") || event == PIFourCC("Shw ") || event == PIFourCC("Hd  ")) &&
        !(form && form->cls == PIFourCC("HstS"))) {
        if (!form) return kPIErrParam;
        if (form->cls == PIFourCC("Lyr ")) {
            const int32_t k = layerOf(*form);
            if (k < 0) return kErrNotFound;
            if (event == PIFourCC("slct")) {
                const Value* modifier = d.find(typeIDForString("selectionModifier"));
                // Without the add modifier the layer replaces the selection. Either way the layer
                // named last becomes the target.
                if (!modifier || modifier->enumValue != typeIDForString("addToSelection"))
                    doc.selectedLayers.clear();
                doc.target = k;
                doc.selectedLayers.insert(doc.layers[size_t(k)].id);
                // Choosing a layer ends work on single channels or on the mask, so both marks are
                // reset.
                doc.selectedChannels.clear();
                doc.maskSelected = false;
            } else {
                doc.layers[size_t(k)].visible = event == PIFourCC("Shw ");
            }
        } else if (form->cls == PIFourCC("Chnl") && form->form == kPIFormEnumerated &&
                   form->enumValue == PIFourCC("Msk ") && event == PIFourCC("slct")) {
            // The mask can be selected only when the target layer has one.
            if (doc.target < 0 || doc.target >= int32_t(doc.layers.size()) ||
                doc.layers[size_t(doc.target)].mask.empty())
                return kErrNotFound;
            doc.maskSelected = true;
        } else if (form->cls == PIFourCC("Chnl") && form->form == kPIFormIndex) {
            const int32_t i = form->index, colors = doc.colorChannels();
            if (i < 1 || i > colors + int32_t(doc.alphas.size())) return kErrNotFound;
            if (event == PIFourCC("slct")) {
                const Value* extend = d.find(PIFourCC("Extd"));
                // Without "Extd" the channel replaces the earlier choice; with it the channel is
                // added.
                if (!extend || !extend->i) doc.selectedChannels.clear();
                doc.selectedChannels.insert(i);
                // Selecting an alpha channel alone shows it, as editors do.
                if (i > colors && (!extend || !extend->i)) doc.alphas[size_t(i - colors - 1)].visible = true;
            } else if (i > colors) {
                // Just alphas are changed. Showing or hiding a colour channel is accepted and has
                // no effect.
                doc.alphas[size_t(i - colors - 1)].visible = event == PIFourCC("Shw ");
            }
        } else {
            return kErrNotFound;
        }
    } else if (event == PIFourCC("Dplc") && form && form->cls == PIFourCC("Lyr ")) {
        // The selected layers (the target alone when none) each get a copy
        // above them; the copies become the selection, the top one the target.
        std::set<int32_t> ids = doc.selectedLayers;
        if (doc.target < 0 || doc.target >= int32_t(doc.layers.size())) return kErrNotFound;
        if (ids.empty()) ids.insert(doc.layers[size_t(doc.target)].id);
        const Value* name = d.find(PIFourCC("Nm  "));
        std::set<int32_t> copies;
        int32_t top = -1;
        for (size_t k = 0; k < doc.layers.size(); ++k) {
            if (!ids.count(doc.layers[k].id)) continue;
            // Copied out first because the insert below moves the layers in the vector.
            Layer copy = doc.layers[k];
            // The copy lies above the original and so cannot be a background itself. It becomes an
            // ordinary layer and needs a transparency plane, filled as opaque.
            if (copy.kind == LayerKind::Background) {
                copy.kind = LayerKind::Pixel;
                copy.transparency.assign(size_t(doc.width) * size_t(doc.height), doc.maxValue());
            }
            // Asked for anew each time round, so it takes the copies already inserted into account
            // and ids stay unique.
            copy.id = doc.nextLayerID();
            // A name from the event is used for a single copy only; several copies each get their
            // original's name with " copy" added.
            copy.name = name && ids.size() == 1 ? Utf8(name->text) : copy.name + " copy";
            copies.insert(copy.id);
            doc.layers.insert(doc.layers.begin() + int64_t(k), std::move(copy));
            // The first copy made is the topmost. Later ones go in below it, so this index stays
            // right.
            if (top < 0) top = int32_t(k);
            // The insert pushed the original to k + 1. This step and the loop's own pass over it;
            // otherwise it would be copied again without end. With B at 1, the copy lands at 1, B
            // at 2, and the loop goes on at 3.
            ++k;
        }
        doc.selectedLayers = copies;
        doc.target = top;
    } else if (event == PIFourCC("Mrg2")) {
        // The selected layers become one, composited bottom up into the top
        // one of them.
        std::vector<int32_t> picked;
        // Collected from the top down, so picked is in rising order and its front is the topmost
        // layer.
        for (size_t k = 0; k < doc.layers.size(); ++k)
            if (doc.selectedLayers.count(doc.layers[k].id)) picked.push_back(int32_t(k));
        if (picked.size() < 2) return kErrBadEvent;
        const size_t n = size_t(doc.width) * size_t(doc.height);
        // The result keeps the id and name of the top layer; its planes, kind and mask are
        // replaced below.
        Layer merged = doc.layers[size_t(picked.front())];
        std::vector<Plane> color(size_t(doc.colorChannels()), Plane(n, 0));
        Plane alpha(n, 0);
        const double maxv = doc.maxValue();
        // Runs backwards to start with the lowest layer, since each one is laid over what has
        // gathered so far. Masks and visibility are not taken into account.
        for (auto it = picked.rbegin(); it != picked.rend(); ++it) {
            const Layer& l = doc.layers[size_t(*it)];
            for (size_t i = 0; i < n; ++i) {
                const double a = l.transparency.empty() ? 1.0 : l.transparency[i] / maxv;
                const double below = alpha[i] / maxv;
                // Coverage of a layer over what lies below. Colours are not premultiplied, so they
                // are weighted and then divided by it: 200 at half coverage over an opaque 100
                // gives (200 * 0.5 + 100 * 0.5) / 1 = 150. Where nothing covers the pixel the
                // colour is 0.
                const double out = a + below * (1 - a);
                for (size_t c = 0; c < color.size(); ++c)
                    color[c][i] = uint16_t(std::lround(
                        out > 0 ? (l.channels[c][i] * a + color[c][i] * below * (1 - a)) / out : 0));
                alpha[i] = uint16_t(std::lround(out * maxv));
            }
        }
        merged.channels = std::move(color);
        merged.transparency = std::move(alpha);
        merged.kind = LayerKind::Pixel;
        merged.mask.clear();
        // Erases from the highest index down so that the indexes still to come stay right. The
        // front index has no erased layer above it and remains the place for the result.
        for (auto it = picked.rbegin(); it != picked.rend(); ++it)
            doc.layers.erase(doc.layers.begin() + *it);
        doc.layers.insert(doc.layers.begin() + picked.front(), std::move(merged));
        doc.target = picked.front();
        doc.selectedLayers = {doc.layers[size_t(doc.target)].id};
    } else if (event == PIFourCC("move") && form && form->cls == PIFourCC("Lyr ")) {
        const Value* to = d.find(PIFourCC("T   "));
        const int32_t k = layerOf(*form);
        if (k < 0 || !to || !to->ref || to->ref->forms.empty() || to->ref->forms[0].form != kPIFormIndex)
            return kErrNotFound;
        // The index changes with the move, so the target is found again by id afterwards.
        const int32_t id = doc.layers[size_t(k)].id;
        Layer l = doc.layers[size_t(k)];
        doc.layers.erase(doc.layers.begin() + k);
        // Host index 0 is the background; without one the bottom layer is 1.
        int32_t p = doc.hasBackground() ? to->ref->forms[0].index : to->ref->forms[0].index - 1;
        // With a background the lowest place allowed is 1, so that nothing slides beneath it.
        // Indexes past the top are brought down to the top.
        p = std::clamp(p, doc.hasBackground() ? 1 : 0, int32_t(doc.layers.size()));
        // p is the number of layers that end up below. Counting back from the end fits the
        // top-first order: with p = 1 the layer goes directly above the lowest one.
        doc.layers.insert(doc.layers.end() - p, std::move(l));
        doc.target = doc.indexOfID(id);
    } else if (event == PIFourCC("Dlt ") && form && form->cls == PIFourCC("Lyr ")) {
        const int32_t k = layerOf(*form);
        if (k < 0) return kErrNotFound;
        const int32_t targetID = doc.layers[size_t(doc.target)].id;
        doc.selectedLayers.erase(doc.layers[size_t(k)].id);
        doc.layers.erase(doc.layers.begin() + k);
        // The target stays on its layer if that still exists. If the target itself was deleted,
        // the layer that moved into its place takes over, or the new lowest one: deleting index 2
        // of three gives 1.
        doc.target = std::max(0, doc.indexOfID(targetID) < 0 ? std::min(k, int32_t(doc.layers.size()) - 1)
                                                             : doc.indexOfID(targetID));
    } else if (event == PIFourCC("Mk  ") && d.has(PIFourCC("Nw  ")) && d.has(PIFourCC("At  "))) {
        // A mask for the target layer that hides everything.
        const Value* using_ = d.find(PIFourCC("Usng"));
        // Just the hide-all form of the event is played; other forms are refused.
        if (!using_ || using_->enumValue != PIFourCC("HdAl")) return kPIErrParam;
        if (doc.target < 0 || doc.target >= int32_t(doc.layers.size())) return kErrNotFound;
        Layer& l = doc.layers[size_t(doc.target)];
        // A layer has one mask, and an existing one is not overwritten.
        if (!l.mask.empty()) return kPIErrParam;
        l.mask.assign(size_t(doc.width) * size_t(doc.height), 0);
    } else if (event == PIFourCC("ImgS")) {
        // The new resolution is read first because the sizes are points at that resolution: 144
        // points at 300 make 600 pixels. Without a width the pixels stay and just the resolution
        // changes.
        const double res = unitOf(d, PIFourCC("Rslt"), doc.resolution);
        if (d.has(PIFourCC("Wdth"))) {
            const int32_t w = fromPoints(unitOf(d, PIFourCC("Wdth"), 0), res);
            const int32_t h = fromPoints(unitOf(d, PIFourCC("Hght"), 0), res);
            if (w < 1 || h < 1) return kPIErrParam;
            ResampleNearest(doc, w, h);
        }
        doc.resolution = res;
    } else if (event == PIFourCC("CnvS")) {
        // A canvas change carries no resolution, so the points are converted with the document's
        // own.
        const int32_t w = fromPoints(unitOf(d, PIFourCC("Wdth"), 0), doc.resolution);
        const int32_t h = fromPoints(unitOf(d, PIFourCC("Hght"), 0), doc.resolution);
        if (w < 1 || h < 1) return kPIErrParam;
        CanvasSize(doc, w, h);
    } else if (event == PIFourCC("Crop")) {
        const Value* rect = d.find(PIFourCC("T   "));
        if (!rect || !rect->object) return kPIErrParam;
        // The edges are rounded and used as pixels directly, with no conversion from points,
        // unlike the sizes of the two events above.
        const int32_t t = int32_t(std::lround(unitOf(*rect->object, PIFourCC("Top "), 0)));
        const int32_t l = int32_t(std::lround(unitOf(*rect->object, PIFourCC("Left"), 0)));
        const int32_t b = int32_t(std::lround(unitOf(*rect->object, PIFourCC("Btom"), 0)));
        const int32_t r = int32_t(std::lround(unitOf(*rect->object, PIFourCC("Rght"), 0)));
        if (b <= t || r <= l) return kPIErrParam;
        CropDocument(doc, t, l, b, r);
        doc.resolution = unitOf(d, PIFourCC("Rslt"), doc.resolution);
    } else if (event == PIFourCC("Rtte")) {
        RotateDocument(doc, unitOf(d, PIFourCC("Angl"), 0));
    } else if (event == PIFourCC("slct") && form && form->cls == PIFourCC("HstS")) {
        // The last history state: nothing to change in this document model.
    } else if (event == PIFourCC("setd") && form && form->cls == PIFourCC("Lyr ") &&
               form->form == kPIFormProperty && form->key == PIFourCC("Bckg")) {
        // The background becomes an ordinary, opaque layer.
        if (!doc.hasBackground()) return kErrNotFound;
        Layer& bg = doc.layers.back();
        bg.kind = LayerKind::Pixel;
        bg.name = "Layer 0";
        bg.transparency.assign(size_t(doc.width) * size_t(doc.height), doc.maxValue());
    } else if (event == PIFourCC("Mk  ") && form && form->cls == PIFourCC("SnpS")) {
        const Value* name = d.find(PIFourCC("Nm  "));
        snapshots.push_back(name ? Utf8(name->text) : std::string("Snapshot"));
        return 0; // a snapshot is no history state of its own
    } else if (event == PIFourCC("Dlt ") && form && form->cls == PIFourCC("HstS") &&
               form->form == kPIFormName) {
        // Finds the snapshot by the name it was recorded under. With equal names the oldest one
        // goes.
        auto it = std::find(snapshots.begin(), snapshots.end(), form->name);
        if (it == snapshots.end()) return kErrNotFound;
        snapshots.erase(it);
        // Like making a snapshot, this leaves before the common end, so it adds no history state
        // and result stays null.
        return 0;
    } else if (event == typeIDForString("convertToProfile")) {
        const Value* profile = d.find(PIFourCC("T   "));
        if (!profile || Utf8(profile->text) != "Adobe RGB (1998)") return kPIErrParam;
        ConvertToRGB(doc);
        convertedTo = Utf8(profile->text);
    } else if (event == PIFourCC("Mk  ")) {
        const Value* using_ = d.find(PIFourCC("Usng"));
        // The last of the "Mk  " branches: masks and snapshots were picked out above, so what
        // remains must be a layer with a description of it.
        if (!form || form->cls != PIFourCC("Lyr ") || !using_ || !using_->object) return kErrBadEvent;
        Layer l;
        const Value* name = using_->object->find(PIFourCC("Nm  "));
        l.name = name ? Utf8(name->text) : "Layer";
        int32_t id = 1;
        for (const Layer& x : doc.layers)
            id = std::max(id, x.id + 1);
        l.id = id;
        const size_t n = size_t(doc.width) * size_t(doc.height);
        l.channels.assign(size_t(doc.colorChannels()), Plane(n, 0));
        l.transparency.assign(n, 0);
        // Goes in directly above the target. doc.target is not changed and therefore now names the
        // new layer.
        doc.layers.insert(doc.layers.begin() + doc.target, std::move(l));
    } else {
        return kErrBadEvent;
    }
    // Reached by the branches that did not return early; the two snapshot events did.
    if (recordState) ++doc.historyStates;
    if (result) *result = adopt(std::make_shared<Descriptor>());
    return 0;
}

// ---- Filter calls
// --------------------------------------------------------------------------------------------

void PSTestHost::describe(PIReadImageDocumentDesc& info, int32_t& imageMode) {
    // Drops the objects of an earlier description first. The new one points into Impl and into the
    // document itself (names, profile bytes), so the caller must be done with it before either
    // changes.
    Impl& im = *mImpl;
    im.ports.clear();
    im.channels.clear();
    im.layerDescs.clear();
    im.merged = MergedComposite(doc);

    // Makes one channel description with its port. Reading and writing share the Port, and a null
    // writePort is what marks the channel as read-only.
    auto channel = [&](Port::Kind kind, int32_t layerID, int32_t index, bool writable) {
        im.ports.push_back(std::make_unique<Port>(Port{kind, layerID, index}));
        auto c = std::make_unique<PIReadChannelDesc>();
        std::memset(c.get(), 0, sizeof *c);
        c->port = reinterpret_cast<PIChannelReadPort>(im.ports.back().get());
        c->writePort = writable ? reinterpret_cast<PIChannelWritePort>(im.ports.back().get()) : nullptr;
        c->bounds = PIVRect{0, 0, doc.height, doc.width};
        c->depth = doc.depth;
        im.channels.push_back(std::move(c));
        return im.channels.back().get();
    };
    // Chains descriptions through next in index order and returns the first. With a count of 0 the
    // result is null, which stands for an empty list.
    auto list = [&](Port::Kind kind, int32_t layerID, int32_t count, bool writable) -> PIReadChannelDesc* {
        PIReadChannelDesc* first = nullptr;
        PIReadChannelDesc* last = nullptr;
        for (int32_t i = 0; i < count; ++i) {
            PIReadChannelDesc* c = channel(kind, layerID, i, writable);
            if (last)
                last->next = c;
            else
                first = c;
            last = c;
        }
        return first;
    };

    // Zeroed so that parts the document lacks, such as a selection or a layer mask, read as null.
    std::memset(&info, 0, sizeof info);
    const bool sixteen = doc.depth == 16;
    imageMode = kPIModeRGB;
    switch (doc.mode) {
    case Mode::Gray:
        imageMode = sixteen ? kPIModeGray16 : kPIModeGrayScale;
        break;
    case Mode::RGB:
        imageMode = sixteen ? kPIModeRGB48 : kPIModeRGB;
        break;
    case Mode::CMYK:
        imageMode = sixteen ? kPIModeCMYK64 : kPIModeCMYK;
        break;
    case Mode::Lab:
        imageMode = sixteen ? kPIModeLab48 : kPIModeLab;
        break;
    }
    // Lets a test announce a mode that the document does not have. The channels and depth still
    // follow the document.
    if (overrideImageMode >= 0) imageMode = overrideImageMode;
    info.imageMode = imageMode;
    info.depth = doc.depth;
    info.bounds = PIVRect{0, 0, doc.height, doc.width};
    // Fixed point with 16 bits for the fraction: 300 becomes 300 * 65536 = 19660800.
    info.hResolution = info.vResolution = PIFixed(doc.resolution * 65536.0);
    const int32_t colors = doc.colorChannels();
    // Read-only, because the composite is derived from the layers and has no plane of its own to
    // write to.
    info.mergedCompositeChannels = list(Port::Merged, 0, colors, false);
    const Layer* target = doc.target >= 0 && doc.target < int32_t(doc.layers.size())
                              ? &doc.layers[size_t(doc.target)]
                              : nullptr;
    if (target) {
        info.targetCompositeChannels = list(Port::LayerChannel, target->id, colors, true);
        if (!target->transparency.empty())
            info.targetTransparency = channel(Port::LayerTransparency, target->id, 0, true);
        if (!target->mask.empty()) info.targetLayerMask = channel(Port::LayerMask, target->id, 0, true);
    }
    info.alphaChannels = list(Port::Alpha, 0, int32_t(doc.alphas.size()), true);
    {
        size_t k = 0;
        // The list was made with one entry for each alpha, so k stays in step with it. The name
        // points into the document and is not copied.
        for (PIReadChannelDesc* c = info.alphaChannels; c; c = c->next, ++k)
            c->name = doc.alphas[k].name.c_str();
    }
    if (!doc.selection.empty()) {
        info.selection = channel(Port::Selection, 0, 0, false);
        info.selection->channelType = 19;
    }
    // Every layer from the bottom, so a layer's index is its position here.
    PIReadLayerDesc* lastLayer = nullptr;
    for (int32_t p = 0; p < int32_t(doc.layers.size()); ++p) {
        const Layer& l = doc.bottomUp(p);
        auto desc = std::make_unique<PIReadLayerDesc>();
        std::memset(desc.get(), 0, sizeof *desc);
        desc->compositeChannelsList = list(Port::LayerChannel, l.id, int32_t(l.channels.size()), true);
        if (!l.transparency.empty()) desc->transparency = channel(Port::LayerTransparency, l.id, 0, true);
        if (!l.mask.empty()) desc->layerMask = channel(Port::LayerMask, l.id, 0, true);
        desc->layerID = l.id;
        desc->name = l.name.c_str();
        if (lastLayer)
            lastLayer->next = desc.get();
        else
            info.layersDescriptor = desc.get();
        lastLayer = desc.get();
        im.layerDescs.push_back(std::move(desc));
    }
    if (!doc.iccProfile.empty()) {
        info.iCCprofileData = doc.iccProfile.data();
        info.iCCprofileSize = int32_t(doc.iccProfile.size());
    }
}

PIErr32 PSTestHost::runFilter(PluginResource& p, const Descriptor& parameters, PIActionDescriptor* result) {
    if (!p.entry) return kErrNotFound;
    ++filterCalls;
    Impl& im = *mImpl;
    PIReadImageDocumentDesc info;
    int32_t imageMode = 0;
    describe(info, imageMode);
    const int32_t colors = doc.colorChannels();
    const Layer* target = doc.target >= 0 && doc.target < int32_t(doc.layers.size())
                              ? &doc.layers[size_t(doc.target)]
                              : nullptr;

    PIActionDescriptor given = adopt(std::make_shared<Descriptor>(parameters));
    PIDescriptorHandle handle = nullptr;
    // The handle takes its own copy, so the descriptor is needed for a moment only and is freed at
    // once.
    DAsHandle(given, &handle);
    freeDescriptor(given);
    PIDescriptorParameters descriptorParameters{1, 0, 0, handle};
    PIBigDocumentData big;
    std::memset(&big, 0, sizeof big);
    big.imageSize32 = PIVPoint{doc.height, doc.width};
    big.filterRect32 = info.bounds;
    PIFilterRecord record;
    std::memset(&record, 0, sizeof record);
    record.abortProc = Abort;
    record.progressProc = Progress;
    // These older fields stop at 30000; the full size is in big.imageSize32.
    record.imageSize = PIVPoint{int32_t(std::min(doc.height, 30000)), int32_t(std::min(doc.width, 30000))};
    record.planes = int16_t(colors);
    record.filterRect = info.bounds;
    record.imageMode = int16_t(imageMode);
    record.imageHRes = record.imageVRes = info.hResolution;
    record.hostSig = hostSignature;
    record.bufferProcs = &kBufferProcs;
    // Selects one of two ways to the pixels. With ports the plug-in reads and writes planes
    // directly; without them it gets advanceState from the block further down, and this pointer is
    // null.
    record.channelPortProcs = channelPorts ? &kPorts : nullptr;
    record.documentInfo = &info;
    record.descriptorParameters = &descriptorParameters;
    record.sSPBasic = &kBasic;
    record.depth = int16_t(doc.depth);
    record.bigDocumentData = &big;
    record.handleProcs = &kHandleProcs;
    PIHandle profile = nullptr;
    if (!doc.iccProfile.empty()) {
        // With shortProfileHandle above 0 the handle holds fewer bytes than iCCprofileSize states
        // below, which lets a test see how the plug-in copes. The limit at 0 keeps the size from
        // going negative.
        const int32_t size = std::max<int32_t>(0, int32_t(doc.iccProfile.size()) - shortProfileHandle);
        profile = HNew(size);
        std::memcpy(HLock(profile, 0), doc.iccProfile.data(), size_t(size));
        record.iCCprofileData = profile;
        record.iCCprofileSize = int32_t(doc.iccProfile.size());
    }
    if (!channelPorts) {
        const bool transparency = target && !target->transparency.empty();
        record.advanceState = AdvanceState;
        record.wholeSize = PIVPoint{doc.height, doc.width};
        // Transparency counts as one more plane after the colours, in the order recordPlane uses.
        record.planes = int16_t(colors + (transparency ? 1 : 0));
        record.inTransparencyMask = transparency ? 1 : 0;
        // With transparency the case is 4, or 5 if there is a selection; without it, 1 or 2.
        record.filterCase =
            int16_t(transparency ? (doc.selection.empty() ? 4 : 5) : (doc.selection.empty() ? 1 : 2));
        record.haveMask = !doc.selection.empty();
        record.inTileWidth = record.inTileHeight = recordTileSize;
    }
    im.record = &record;
    // An area left from an earlier run, for instance one that failed, would otherwise be written
    // into this run's layer.
    im.pendingOut = PIVRect{0, 0, 0, 0};

    auto entry = reinterpret_cast<PIFilterEntry>(p.entry);
    int16_t error = 0;
    for (int16_t selector : {kPIFilterPrepare, kPIFilterStart, kPIFilterContinue, kPIFilterFinish}) {
        // filterData belongs to the plug-in and is kept in p, so it carries over between these
        // calls and into later runs. An error stops the sequence, and the finish call is then not
        // made.
        entry(selector, &record, &p.filterData, &error);
        if (error != 0) break;
        if (selector == kPIFilterContinue) {
            // The filter asks for nothing more when every rectangle is empty.
            const PIVRect& in = big.inRect32;
            if (in.right > in.left && in.bottom > in.top) continue;
        }
    }
    // The last output the plug-in filled goes into the layer too.
    if (error == 0 && !channelPorts) {
        // With the rectangles empty, AdvanceState just takes the pending output back and hands out
        // nothing. After an error this is skipped and the last output is dropped, while output
        // taken back earlier stays in the layer.
        record.inRect = record.outRect = record.maskRect = PIVRect{0, 0, 0, 0};
        AdvanceState();
        --advanceStateCalls; // the host's own call, not the plug-in's
    }
    // The record lives on this function's stack, so a late AdvanceState has to find null and be
    // refused.
    im.record = nullptr;
    if (profile) HDispose(profile);
    // The answer the filter left for the automation plug-in.
    if (result && descriptorParameters.descriptor && descriptorParameters.descriptor != handle) {
        auto it = im.handles.find(descriptorParameters.descriptor);
        // Copied out before the handles are cleared below. A plug-in that leaves the handle it was
        // given in place has no answer, and *result stays as it was.
        if (it != im.handles.end()) *result = adopt(std::make_shared<Descriptor>(*it->second));
    }
    // Ends the life of what was handed out for this run; the plug-in may not keep these pointers.
    // Buffers are left alone on purpose of the count: liveBuffers still shows what was not freed.
    im.handles.clear();
    im.ports.clear();
    im.channels.clear();
    im.layerDescs.clear();
    im.merged.clear();
    return error;
}

// Runs the entry once, with a description of the document and one more port for the new selection.
// The document's selection and path are changed only if the plug-in reports success.
PIErr32 PSTestHost::runSelection(PluginResource& p, const Descriptor& parameters) {
    if (!p.entry) return kErrNotFound;
    Impl& im = *mImpl;
    PIReadImageDocumentDesc info;
    int32_t imageMode = 0;
    describe(info, imageMode);
    PIActionDescriptor given = adopt(std::make_shared<Descriptor>(parameters));
    PIDescriptorHandle handle = nullptr;
    DAsHandle(given, &handle);
    freeDescriptor(given);
    PIDescriptorParameters descriptorParameters{1, 0, 0, handle};
    // The new selection starts empty; the plug-in writes it through the
    // port it is offered.
    im.newSelection.assign(size_t(doc.width) * size_t(doc.height), 0);
    im.newSelectionWritten = false;
    im.ports.push_back(std::make_unique<Port>(Port{Port::NewSelection, 0, 0}));
    auto c = std::make_unique<PIReadChannelDesc>();
    std::memset(c.get(), 0, sizeof *c);
    c->port = reinterpret_cast<PIChannelReadPort>(im.ports.back().get());
    c->bounds = PIVRect{0, 0, doc.height, doc.width};
    // The new selection has 8 bits at either document depth. Its values are scaled to the
    // document's range after the call.
    c->depth = 8;
    c->channelType = 19;
    im.channels.push_back(std::move(c));
    PISelectionParams params;
    std::memset(&params, 0, sizeof params);
    params.abortProc = Abort;
    params.progressProc = Progress;
    params.descriptorParameters = &descriptorParameters;
    params.sSPBasic = &kBasic;
    params.documentInfo = &info;
    params.newSelection = im.channels.back().get();
    auto entry = reinterpret_cast<PISelectionEntry>(p.entry);
    int16_t error = 0;
    entry(1, &params, &p.filterData, &error);
    // If the plug-in wrote nothing, the document keeps its earlier selection. Writing zeros is
    // different: it replaces the selection with one that selects nothing.
    if (error == 0 && im.newSelectionWritten) {
        // An 8-bit selection in the document's range.
        doc.selection.assign(im.newSelection.size(), 0);
        // Scales 0 ... 255 to the document's full value, so 255 becomes maxValue().
        for (size_t i = 0; i < im.newSelection.size(); ++i)
            doc.selection[i] = uint16_t(im.newSelection[i] * doc.maxValue() / 255);
    }
    // The plug-in allocates the path through the host's handles and leaves it to the host. It is
    // therefore disposed of after an error too, when it is not taken into the document.
    if (params.newPath) {
        auto it = im.memory.find(params.newPath);
        if (error == 0 && it != im.memory.end()) {
            doc.path = it->second;
            doc.pathTreatment = params.treatment;
        }
        HDispose(params.newPath);
    }
    im.handles.clear();
    im.ports.clear();
    im.channels.clear();
    im.layerDescs.clear();
    im.merged.clear();
    return error;
}

} // namespace pshost
