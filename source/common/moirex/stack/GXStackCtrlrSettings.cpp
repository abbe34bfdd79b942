// The resize stack and the outside settings formats: the resize settings
// dictionary of batch and preset work, the sharpening and film-grain keys of
// resize presets, the default filter values and the batch controller.

#include "GXStackCtrlr.h"
#include "vx/core/VXLog.h"

GXStackCtrlr* GXStackCtrlr::createStackCtrlrForBatch(const KMFBatchInfo&, KMFHost*, bool,
                                                     VXResult* outResult) {
    if (outResult) *outResult = VX_LOG_EVENT(kVXErrNotSupported);
    return nullptr;
}

VXResult GXStackCtrlr::applyResizeSettings(CFDataRef, KMFDoc*) {
    return VX_LOG_EVENT(kVXErrNotSupported);
}

VXResult GXStackCtrlr::loadPresetPrefs(CFDataRef) {
    return VX_LOG_EVENT(kVXErrNotSupported);
}

VXResult GXStackCtrlr::savePresetPrefs(CFMutableDictionaryRef) {
    return VX_LOG_EVENT(kVXErrNotSupported);
}

VXResult GXStackCtrlr::setDefaultSharpeningAndGrain() {
    return VX_LOG_EVENT(kVXErrNotSupported);
}
