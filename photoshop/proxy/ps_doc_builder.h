#pragma once
// The proxy document built from the host's channels, and the filter entries'
// commands that build it and write changed planes back. The host hands the
// filter entry its document description (mode, bounds, resolution, channel
// lists with their ports); the builder turns it into the proxy document's
// layers, channels and alpha group, and writes dirty planes back through
// the same ports.
//
// Commands reach the entries as descriptors the controller plays on the
// plug-in's hidden filter event. A descriptor is outside input (any script
// can play the hidden filter), so it never carries an address: 'Doc ' and
// 'Name' are handles of the request registry, found with their type.
// Host's main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "vx/core/VXResult.h"
#include "vx/document/VXDoc.h"
#include "vx/hostapi/VXHostAPI.h"

namespace mxps {

// The proxy document of one run; the controller owns it and registers it
// for the commands of the run.
struct PSProxyDocument {
    VXDocRef doc = nullptr;
    // The selection path the application sent and how the host treats it.
    std::vector<uint8_t> selectionPath;
    int32_t pathTreatment = 0;
    // Pixels went through the filter record (a host without channel
    // ports): 16-bit samples are in the full range already.
    bool filterRecordTransfer = false;
    ~PSProxyDocument() { VXDocRelease(doc); }
};

// A layer name handed to command 2.
struct PSLayerName {
    std::string text;
};

// Command numbers of 'Cmd '.
enum : int32_t {
    kPSCmdBuildDocument = 1,
    kPSCmdAddLayer = 2,
    kPSCmdWriteLayer = 3,
    kPSCmdWriteAlphaChannels = 4,
    kPSCmdWriteNewSelection = 5,
    kPSCmdWriteSelectionPath = 6,
};

// Channel sets of command 2.
enum : int32_t { kPSChannelSetByName = 0, kPSChannelSetTarget = 1, kPSChannelSetMerged = 2 };

// The filter entries' per-call data (kept in the host's data slot).
class CDocBuilder {
public:
    PIFilterRecord* filterRecord = nullptr;
    PISelectionParams* selectionRecord = nullptr;

    // Decodes the descriptor of the record and runs its command.
    VXResult RunCommand();
    // One call of the hidden filter entry: the builder lives in the host's
    // data slot from the first call to Finish; Start runs the command. The
    // caller has set the host context's basic suite for the call.
    static int16_t RunFilterCall(int16_t selector, PIFilterRecord* filter, intptr_t* data);

    VXResult BuildDocument(PSProxyDocument* doc, int32_t pluginType, int32_t selectionDoc);
    VXResult AddLayer(PSProxyDocument* doc, const std::string& name, int32_t hostLayerID, int32_t layerType,
                      int32_t target, int32_t channelSet, int32_t insertIndex);
    VXResult WriteLayer(PSProxyDocument* doc, int32_t layerID, bool mask);
    VXResult WriteAlphaChannels(PSProxyDocument* doc);
    VXResult WriteNewSelection(PSProxyDocument* doc);
    VXResult WriteSelectionPath(PSProxyDocument* doc);

private:
    VXResult CreateRGBColorProfile(VXDocRef doc);
    VXResult AddPlainLayer(PSProxyDocument* doc, const std::string& name, int32_t hostLayerID,
                           int32_t layerType, int32_t target, int32_t insertIndex);
    bool channelPorts() const;
    PIReadImageDocumentDesc* info() const;
};

// The largest sample of a host depth: 255 at 8 bits, 32768 at 16.
inline uint16_t PSHostMaxSample(int32_t depth) {
    return depth == 16 ? 32768 : 255;
}

} // namespace mxps
