#pragma once
// The sending side of the filter commands: plays the plug-in's hidden filter
// event with a command descriptor, so that the host calls the filter entry
// with its channels (ps_doc_builder.h). Host's main thread only.

#include <cstdint>
#include <string>

#include "ps_doc_builder.h"
#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"

namespace mxps {

class CFilterAPI : public CBaseCore {
public:
    // The hidden filter's string id and its event.
    VXResult SetHiddenFilterID(const std::string& id);
    const std::string& hiddenFilterID() const { return mHiddenFilterID; }
    // The hidden selection plug-in's string id and its event.
    VXResult SetHiddenSelectionID(const std::string& id);

    VXResult BuildDocument(PSProxyDocument* doc, int32_t pluginType, int32_t selectionDoc);
    VXResult AddLayer(PSProxyDocument* doc, int32_t layerType, const std::string& name, int32_t hostLayerID,
                      int32_t target, int32_t channelSet, int32_t insertIndex);
    VXResult WriteLayer(PSProxyDocument* doc, int32_t layerID, bool mask);
    VXResult WriteAlphaChannels(PSProxyDocument* doc);
    VXResult WriteNewSelection(PSProxyDocument* doc);
    VXResult WriteSelectionPath(PSProxyDocument* doc);

private:
    ~CFilterAPI() override = default;
    template <typename Fill>
    VXResult play(int32_t command, PSProxyDocument* doc, Fill fill, bool selection = false);

    std::string mHiddenFilterID;
    uint32_t mHiddenFilterEvent = 0;
    std::string mHiddenSelectionID;
    uint32_t mHiddenSelectionEvent = 0;
};

} // namespace mxps
