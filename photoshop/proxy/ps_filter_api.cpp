/*
 * Sends the commands of the hidden entries by having the host play the plug-in's own events. The
 * two ID setters must succeed first, since play refuses an event that is still 0. The command
 * methods all end in play, which registers the document, fills a descriptor and plays it; a
 * callback adds the keys that belong to one command. AddLayer and WriteLayer also move the host's
 * target layer before the play and put it back afterwards.
 */
#include "ps_filter_api.h"

#include "mx_request_registry.h"
#include "ps_host_context.h"
#include "ps_proxy_host.h"
#include "vx/core/VXLog.h"
#include "vx/document/VXLayer.h"

namespace mxps {

namespace {
constexpr const char* kFilterApiSource = "photoshop/proxy/ps_filter_api";
} // namespace

// An ID longer than 1023 bytes is handled like an empty one: the stored text is cleared and the
// call fails before the host is asked.
VXResult CFilterAPI::SetHiddenFilterID(const std::string& id) {
    mHiddenFilterID = id.size() > 1023 ? std::string() : id;
    if (mHiddenFilterID.empty()) return VXLogEvent(kVXErrBadArgument, kFilterApiSource, __LINE__);
    try {
        PICode event = 0;
        // The host gives out the event number for a string at run time, so it is looked up here
        // and not written down as a constant.
        if (PIErr32 err = PSActionControlSuite()->StringIDToTypeID(mHiddenFilterID.c_str(), &event))
            return PSWiden(err);
        mHiddenFilterEvent = event;
        return 0;
    } catch (...) {
        return -1;
    }
}

VXResult CFilterAPI::SetHiddenSelectionID(const std::string& id) {
    mHiddenSelectionID = id.size() > 1023 ? std::string() : id;
    if (mHiddenSelectionID.empty()) return VXLogEvent(kVXErrBadArgument, kFilterApiSource, __LINE__);
    try {
        PICode event = 0;
        if (PIErr32 err = PSActionControlSuite()->StringIDToTypeID(mHiddenSelectionID.c_str(), &event))
            return PSWiden(err);
        mHiddenSelectionEvent = event;
        return 0;
    } catch (...) {
        return -1;
    }
}

// The registration of doc is a local of this call, so the handle in the descriptor is meant for
// the command played here and must not be kept for later.
template <typename Fill>
VXResult CFilterAPI::play(int32_t command, PSProxyDocument* doc, Fill fill, bool selection) {
    const uint32_t event = selection ? mHiddenSelectionEvent : mHiddenFilterEvent;
    if (!event || !doc) return VXLogEvent(kVXErrBadArgument, kFilterApiSource, __LINE__);
    try {
        const PIActionDescriptorProcs* d = PSActionDescriptorSuite();
        MXRegisteredRequest<PSProxyDocument> handle(doc);
        PSDescriptorHolder desc;
        if (PIErr32 err = d->Make(desc.out())) return PSWiden(err);
        // The put results are combined with OR: a value other than 0 shows that at least one put
        // failed, but it need not equal a single host error code.
        PIErr32 all = d->PutInteger(desc.get(), PIFourCC("Cmd "), command);
        all |= fill(d, desc.get());
        all |= d->PutLargeInteger(desc.get(), PIFourCC("Doc "), int64_t(handle.handle));
        if (all) return PSWiden(all);
        PSDescriptorHolder result;
        PIErr32 err = PSActionControlSuite()->Play(result.out(), event, desc.get(), kPIDialogSilent);
        return PSWiden(err);
    } catch (...) {
        return -1;
    }
}

VXResult CFilterAPI::BuildDocument(PSProxyDocument* doc, int32_t pluginType, int32_t selectionDoc) {
    return play(kPSCmdBuildDocument, doc, [&](const PIActionDescriptorProcs* d, PIActionDescriptor desc) {
        return d->PutInteger(desc, PIFourCC("PlTy"), pluginType) |
               d->PutInteger(desc, PIFourCC("SlDc"), selectionDoc);
    });
}

VXResult CFilterAPI::AddLayer(PSProxyDocument* doc, int32_t layerType, const std::string& name,
                              int32_t hostLayerID, int32_t target, int32_t channelSet, int32_t insertIndex) {
    // Stays 0 when no target layer can be read; the restore at the end is then skipped.
    int32_t remembered = 0;
    PSGetTargetLayerID(remembered);
    if (hostLayerID > 0)
        if (VXResult err = PSSelectAndShowLayer(hostLayerID)) return err;
    PSLayerName layerName{name};
    // Both the name and its registration have to outlive play, because the command fetches the
    // text through this handle.
    MXRegisteredRequest<PSLayerName> nameHandle(&layerName);
    VXResult err = play(kPSCmdAddLayer, doc, [&](const PIActionDescriptorProcs* d, PIActionDescriptor desc) {
        return d->PutInteger(desc, PIFourCC("LaPD"), hostLayerID) |
               d->PutInteger(desc, PIFourCC("LayT"), layerType) |
               d->PutInteger(desc, PIFourCC("LayI"), insertIndex) |
               d->PutInteger(desc, PIFourCC("Targ"), target) |
               d->PutInteger(desc, PIFourCC("FiLr"), channelSet) |
               d->PutLargeInteger(desc, PIFourCC("Name"), int64_t(nameHandle.handle));
    });
    // Runs after a failed play too, and its own result is dropped so that the caller sees the
    // command's error. With 5 remembered and 9 requested, 9 is selected, the command runs, then 5
    // is selected again.
    if (remembered > 0 && hostLayerID > 0 && remembered != hostLayerID) PSSelectAndShowLayer(remembered);
    return err;
}

VXResult CFilterAPI::WriteLayer(PSProxyDocument* doc, int32_t layerID, bool mask) {
    if (!doc || !doc->doc) return VXLogEvent(kVXErrBadArgument, kFilterApiSource, __LINE__);
    VXLayerRef layer = VXDocGetLayerWithID(doc->doc, layerID);
    if (!layer) return VXLogEvent(kVXErrNoSuchItem, kFilterApiSource, __LINE__);
    int32_t remembered = 0;
    PSGetTargetLayerID(remembered);
    // Two numberings meet here: layerID finds the layer in the proxy document and goes into the
    // descriptor, while hostID selects the layer in the host.
    const int32_t hostID = VXLayerGetHostLayerID(layer);
    if (hostID > 0)
        if (VXResult err = PSSelectAndShowLayer(hostID)) return err;
    VXResult err =
        play(kPSCmdWriteLayer, doc, [&](const PIActionDescriptorProcs* d, PIActionDescriptor desc) {
            return d->PutInteger(desc, PIFourCC("LaID"), layerID) |
                   d->PutInteger(desc, PIFourCC("LrMk"), mask ? 1 : 0);
        });
    if (remembered > 0 && remembered != hostID) PSSelectAndShowLayer(remembered);
    return err;
}

VXResult CFilterAPI::WriteAlphaChannels(PSProxyDocument* doc) {
    return play(kPSCmdWriteAlphaChannels, doc,
                [](const PIActionDescriptorProcs*, PIActionDescriptor) { return 0; });
}

// The final true sends the command to the selection plug-in's event instead of the filter's.
VXResult CFilterAPI::WriteNewSelection(PSProxyDocument* doc) {
    return play(
        kPSCmdWriteNewSelection, doc, [](const PIActionDescriptorProcs*, PIActionDescriptor) { return 0; },
        true);
}

VXResult CFilterAPI::WriteSelectionPath(PSProxyDocument* doc) {
    return play(
        kPSCmdWriteSelectionPath, doc, [](const PIActionDescriptorProcs*, PIActionDescriptor) { return 0; },
        true);
}

} // namespace mxps
