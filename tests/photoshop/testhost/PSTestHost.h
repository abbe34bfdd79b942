#pragma once
// A test host for the filter plug-in library: it plays the image editor's
// side. It loads the library with dlopen, reads its resources with a reader
// of its own, keeps one document (Gray, RGB, CMYK or Lab at 8 or 16 bits in
// the editor's 16-bit range 0 ... 32768, layers from the top with kinds,
// visibility and a background, alpha channels, history states), answers the
// suites the plug-in asks for (counting every acquire and release, able to
// refuse any), plays the editor's events (select, show, hide, crop, image
// size as a nearest-neighbour resample, canvas size, rotation, a new layer,
// history suspension, property reads) and runs a plug-in's filter entry
// nested inside Play. Buffer procs count bytes against a cap; progress is
// recorded; abort answers true after a set number of calls; colour
// conversion goes through lcms2.
//
// One host at a time per process (the suites are plain C functions that
// reach the current host). Never shipped: tests and benchmarks only.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "vx/hostapi/VXHostAPI.h"

namespace pshost {

// ---- Descriptors, references, strings -----------------------------------------------------------------

struct Descriptor;
struct Reference;

enum class VType {
    Integer,
    LargeInteger,
    Float,
    UnitFloat,
    Boolean,
    Enumerated,
    String,
    Object,
    Reference,
    Class,
    Data
};

struct Value {
    VType type = VType::Integer;
    int64_t i = 0;
    double f = 0;
    PICode unit = 0;
    PICode enumType = 0, enumValue = 0;
    std::u16string text;
    PICode cls = 0;
    std::shared_ptr<Descriptor> object;
    std::shared_ptr<Reference> ref;
    std::vector<uint8_t> data;
};

struct Descriptor {
    std::vector<std::pair<PICode, Value>> items;
    const Value* find(PICode key) const;
    // A key put twice keeps its first place and takes the new value.
    void set(PICode key, Value v);
    bool has(PICode key) const { return find(key) != nullptr; }
};

struct RefForm {
    PICode cls = 0;
    PICode form = 0;
    PICode key = 0;
    PICode enumType = 0, enumValue = 0;
    int32_t index = 0;
    int32_t identifier = 0;
    std::string name;
};

struct Reference {
    std::vector<RefForm> forms;
};

// ---- The document -----------------------------------------------------------------------------------------

enum class Mode { Gray, RGB, CMYK, Lab };

enum class LayerKind { Pixel, Background, Text, GroupStart, GroupEnd, Adjustment, SmartObject };

using Plane = std::vector<uint16_t>;

struct Layer {
    std::string name;
    LayerKind kind = LayerKind::Pixel;
    bool visible = true;
    int32_t id = 0;
    std::vector<Plane> channels; // colour channels
    Plane transparency;          // empty: opaque (the background)
    Plane mask;                  // the layer mask; empty: none
};

struct AlphaChannel {
    std::string name;
    bool visible = true;
    Plane plane;
};

struct Document {
    Mode mode = Mode::RGB;
    int32_t depth = 8;
    int32_t width = 0, height = 0;
    double resolution = 72.0;
    std::vector<Layer> layers; // from the top
    std::vector<AlphaChannel> alphas;
    int32_t target = 0; // index into layers
    // Layers selected together with the target (ids; the target's alone
    // when a single layer is selected); the target's mask is selected.
    std::set<int32_t> selectedLayers;
    bool maskSelected = false;
    // The path a selection plug-in handed back and its treatment.
    std::vector<uint8_t> path;
    int32_t pathTreatment = -1;
    std::set<int32_t> selectedChannels;
    int32_t historyStates = 0;
    std::vector<uint8_t> iccProfile;
    Plane selection; // empty: no selection; else 0 (out) ... maxValue (in)

    int32_t colorChannels() const;
    // The largest value of a channel: 255 for 8 bits, 32768 for 16.
    uint16_t maxValue() const { return depth == 8 ? 255 : 32768; }
    bool hasBackground() const { return !layers.empty() && layers.back().kind == LayerKind::Background; }
    // The index (from the top) of the layer with an id, or -1.
    int32_t indexOfID(int32_t id) const;
    int32_t nextLayerID() const;
    // A layer's position from the bottom.
    Layer& bottomUp(int32_t p) { return layers[layers.size() - 1 - size_t(p)]; }
};

// A document of the given kind filled with a smooth, varied pattern (seeded).
Document MakeDocument(Mode mode, int32_t depth, int32_t width, int32_t height, uint32_t seed);
Layer MakeLayer(const Document& doc, const std::string& name, LayerKind kind, uint32_t seed, bool withHoles);
Plane MakePlane(const Document& doc, uint32_t seed);

// ---- The plug-ins of a library, as its resources tell ----------------------------------------------

struct PluginProperty {
    PICode key = 0;
    std::vector<uint8_t> data;
};

struct PluginResource {
    int32_t id = 0;
    PICode kind = 0;
    std::string name;
    std::string category;
    std::string entryName;
    std::string scope; // the terminology scope: the plug-in's string id
    int32_t terminologyID = 0;
    uint8_t modeBytes[2] = {0, 0};
    bool hasModes = false;
    std::vector<PluginProperty> properties;
    // Filled when the entry is bound.
    void* entry = nullptr;
    void* globals = nullptr; // the automation plug-ins' slot
    intptr_t filterData = 0; // the filter plug-ins' slot
    PICode eventID = 0;
    bool acceptsMode(Mode mode, int32_t depth) const;
};

struct TerminologyParameter {
    std::string name, description;
    PICode key = 0, type = 0;
};

struct Terminology {
    std::string suiteName;
    std::string eventName;
    std::vector<TerminologyParameter> parameters;
    PICode enumCode = 0;
    std::vector<std::pair<std::string, PICode>> enumerators;
};

// Readers of the resource layouts (little-endian, codes as 32-bit numbers);
// false for a malformed resource.
bool ReadPropertyList(const uint8_t* data, size_t size, PluginResource& out);
bool ReadTerminology(const uint8_t* data, size_t size, Terminology& out);
bool ReadVersionStrings(const uint8_t* data, size_t size, std::map<std::string, std::string>& out);

// ---- The host
// ------------------------------------------------------------------------------------------------

struct PlayedEvent {
    PICode event = 0;
    int32_t option = 0;
    std::shared_ptr<Descriptor> descriptor;
};

class PSTestHost {
public:
    PSTestHost();
    ~PSTestHost();
    PSTestHost(const PSTestHost&) = delete;
    PSTestHost& operator=(const PSTestHost&) = delete;

    // The built library's path (from the build), or "" when unknown.
    static std::string DefaultLibraryPath();

    bool load(const std::string& path);
    void unload();
    bool loaded() const { return mLibrary != nullptr; }
    const std::vector<PluginResource>& plugins() const { return mPlugins; }
    PluginResource* plugin(int32_t id);
    // A resource of the library ('PIPL', 'AETE', 'STR ', 'VERS').
    bool resource(PICode type, int32_t id, std::vector<uint8_t>& out) const;
    void* symbol(const char* name) const;

    // Automation plug-in messages.
    PIErr32 sendAutomation(int32_t pluginID, const char* caller, const char* selector);
    // Plays an automation plug-in's Do It with `parameters` (may be null);
    // `recorded` receives the descriptor the plug-in left as its parameters.
    PIErr32 playAutomation(int32_t pluginID, std::shared_ptr<Descriptor> parameters, int32_t option,
                           std::shared_ptr<Descriptor>* recorded = nullptr);

    // The document the events work on.
    Document doc;
    // Host identity.
    std::string hostName = "Adobe Photoshop";
    int32_t hostMajorVersion = 23;
    PICode hostSignature = PIFourCC("8BIM");

    // Suite accounting.
    std::map<std::string, int32_t> acquires, releases;
    std::set<std::string> refusedSuites;
    int32_t outstandingSuites() const;

    // Buffer procs.
    int64_t bufferCap = int64_t(1) << 40;
    int64_t bufferBytes = 0, peakBufferBytes = 0;
    int32_t liveBuffers = 0;

    // Progress and abort.
    std::vector<int32_t> progress;
    int32_t abortAfter = -1; // abort answers true from this call on (-1: never)
    int32_t abortCalls = 0;

    // Faults on demand: a Put of this key fails; the filter record names
    // this image mode instead of the document's.
    PICode failPutKey = 0;
    int32_t overrideImageMode = -1;
    // A host without channel ports: filters get the target layer through
    // the filter record's advanceState only, in tiles of this size (0: the
    // host names none).
    bool channelPorts = true;
    int32_t recordTileSize = 0;
    int32_t advanceStateCalls = 0;
    // The filter record's profile handle holds this many bytes less than
    // the description says (a host that lies about the size).
    int32_t shortProfileHandle = 0;

    // What was played and asked; how long each engine command took (the
    // filter's 'Cmd ' value, seconds inside the filter).
    std::vector<PlayedEvent> played;
    std::vector<std::pair<PICode, double>> filterTimings;
    int32_t filterCalls = 0;
    int32_t liveDescriptors() const { return int32_t(mDescriptors.size()); }
    int32_t liveReferences() const { return int32_t(mReferences.size()); }
    int32_t liveStrings() const { return int32_t(mStrings.size()); }

    // String ids.
    PICode typeIDForString(const std::string& id);
    std::string stringForTypeID(PICode id) const;

    // Runs a filter plug-in's selectors on the document with `parameters`.
    PIErr32 runFilter(PluginResource& plugin, const Descriptor& parameters, PIActionDescriptor* result);
    // Runs a selection plug-in's execute selector.
    PIErr32 runSelection(PluginResource& plugin, const Descriptor& parameters);
    // A plug-in of the host's own (tests bind entries of their process):
    // kind '8BFM', '8BSM' or '8LIZ', played by the event of `stringID`.
    PluginResource& addPlugin(PICode kind, const std::string& stringID, void* entry);
    // The basic suite every message of this host carries.
    static const PIBasicSuite* basicSuite();

    // Internals reached from the C suites.
    struct Impl;
    Impl* impl() const { return mImpl.get(); }

    // Descriptor bookkeeping (the suites hand out these pointers).
    PIActionDescriptor adopt(std::shared_ptr<Descriptor> d);
    Descriptor* descriptor(PIActionDescriptor d) const;
    std::shared_ptr<Descriptor> shared(PIActionDescriptor d) const;
    void freeDescriptor(PIActionDescriptor d);
    PIActionReference adoptReference(std::shared_ptr<Reference> r);
    Reference* reference(PIActionReference r) const;
    void freeReference(PIActionReference r);
    PIZString makeString(const std::u16string& text);
    std::u16string* string(PIZString s) const;
    void releaseString(PIZString s);
    void addRefString(PIZString s);

    PIErr32 play(PIActionDescriptor* result, PICode event, PIActionDescriptor descriptor, int32_t option);
    PIErr32 get(PIActionDescriptor* result, PIActionReference reference);
    PIErr32 suspendHistory(PIActionReference reference, PIHistoryStepProc callback, void* data,
                           PIZString name);

    int32_t historySuspended = 0;
    // Names of the history states made by suspension, in order; snapshots
    // that exist; the profile the document was last converted to.
    std::vector<std::string> historyNames;
    std::vector<std::string> snapshots;
    std::string convertedTo;

private:
    // The document description of a filter or selection call (the
    // channels live in Impl until the call ends).
    void describe(PIReadImageDocumentDesc& info, int32_t& imageMode);

    void* mLibrary = nullptr;
    std::vector<PluginResource> mPlugins;
    std::unique_ptr<Impl> mImpl;
    std::map<PIActionDescriptor, std::shared_ptr<Descriptor>> mDescriptors;
    std::map<PIActionReference, std::shared_ptr<Reference>> mReferences;
    struct ZString {
        std::u16string text;
        int32_t refs = 1;
    };
    std::map<PIZString, std::unique_ptr<ZString>> mStrings;
    std::map<std::string, PICode> mStringIDs;
    std::map<PICode, std::string> mTypeIDs;
    uintptr_t mNextHandle = 0x1000;

    friend struct Impl;
};

// Descriptor building for tests.
Value IntegerValue(int64_t v);
Value FloatValue(double v);
Value BoolValue(bool v);
Value EnumValue(PICode type, PICode value);
Value StringValue(const std::string& utf8);
std::string Utf8(const std::u16string& text);

} // namespace pshost
