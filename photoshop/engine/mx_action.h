#pragma once
// The hidden engine automation: resizes the host's current document inside
// the host with the plug-in's own engine. It asks the engine filter for the
// scene, saves every pixel layer and alpha channel to scratch tile files,
// lets the host resample the document cheaply, has the engine filter write
// the high-quality result back channel by channel, and finishes a rotated
// crop and the gallery wrap, all as one history state.

#include <cstdint>
#include <memory>
#include <vector>

#include "mx_records.h"
#include "mx_scratch.h"
#include "ps_host_context.h"

namespace mxps {

class AutomationPlugin {
public:
    explicit AutomationPlugin(PIPluginRef ref) : pluginRef(ref) {}
    virtual ~AutomationPlugin();
    virtual VXResult doIt(PIActionsMessage* message) { return 0; }
    virtual VXResult startup(PIMessageData*) { return 0; }
    virtual VXResult shutdown(PIMessageData*) { return 0; }
    virtual VXResult unload(PIMessageData*);
    virtual VXResult reload(PIMessageData*) { return 0; }
    virtual VXResult about(PIMessageData*) { return 0; }
    virtual VXResult message(const char* caller, const char* selector, void* message);

    PIPluginRef pluginRef;
};

class MXAction : public AutomationPlugin {
public:
    using AutomationPlugin::AutomationPlugin;
    ~MXAction() override;

    VXResult doIt(PIActionsMessage* message) override;
    VXResult unload(PIMessageData* message) override;
    VXResult reload(PIMessageData* message) override;
    VXResult writeParameters(const MXSceneRequest& request);
    VXResult readParameters(MXSceneRequest& request);

    VXResult run();
    VXResult playEngineFilter(PIActionDescriptor descriptor, int32_t option);

    // Document steps.
    VXResult readDocumentInfo();
    VXResult documentSize(int32_t& width, int32_t& height);
    bool hasBackgroundLayer();
    VXResult makeLayerReference(int32_t index, PIActionReference reference);
    VXResult layerKind(int32_t index, int32_t& kind);
    VXResult layerVisible(int32_t index, bool& visible);
    VXResult setLayerVisible(int32_t index, bool visible);
    VXResult selectLayer(int32_t index);
    VXResult selectAllChannels();
    VXResult selectChannel(int32_t channel);
    VXResult alphaVisible(int32_t alpha, bool& visible);
    VXResult setAlphaVisible(int32_t alpha, bool visible);
    VXResult restoreAlphaVisibility();
    int32_t colorChannelCount() const;
    int32_t firstAlphaChannel() const;
    VXResult cropToRect(int32_t top, int32_t left, int32_t bottom, int32_t right, int32_t resolution);
    VXResult cropToScene(MXSceneRequest& request, MXScene& s0);
    VXResult setResolution(int32_t resolution);
    VXResult imageSize(int32_t width, int32_t height, int32_t resolution);
    VXResult canvasSize(int32_t width, int32_t height, int32_t resolution);
    VXResult rotate(double angle);
    VXResult emptyScratchFolder();
    VXResult buildLayerTable();
    void freeLayerTable();
    VXResult createLayerFiles();
    VXResult createAlphaFiles();

    // Engine commands.
    VXResult saveAlphaData();
    VXResult saveLayerData();
    VXResult writeAlphaData(const MXSceneRequest& request);
    VXResult writeLayerData(const MXSceneRequest& request);
    VXResult writeGalleryWrap(const MXSceneRequest& request);

    double resolution = 0;
    int32_t docWidth = 0, docHeight = 0;
    int32_t channelCount = 0;
    int32_t layerCount = 0;
    int32_t pixelLayerCount = 0;
    PICode colorMode = 0;
    VXResult lastResult = 0;
    int32_t playOption = 1;
    PIActionsMessage* message = nullptr;
    int32_t alphaCount = 0;
    std::vector<MXTileFileRecord> alphaFiles;
    std::vector<uint8_t> alphaVisibility;
    std::vector<MXLayerEntry> layerTable;

private:
    VXResult playCommand(const char* command, const char* key, uint64_t handle);
    VXResult playEvent(PICode event, PIActionDescriptor descriptor, int32_t option);

    std::vector<std::unique_ptr<MXTileFileRecord[]>> mLayerFiles;
    MXScratchFolder mScratch;
};

} // namespace mxps

namespace mxps {
// The engine automation's entry (exported as GrowixMainEngineAutomation).
PIErr32 EngineAutomationEntry(const char* caller, const char* selector, void* message);
} // namespace mxps
