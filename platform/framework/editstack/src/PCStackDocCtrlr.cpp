#include "vx/framework/PCStackDocCtrlr.h"

#include "VXCoreStackCF.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/VXCoreStackArchive.h"

namespace {

CFDictionaryRef readArchive(CFDataRef data, CFRef<CFTypeRef>* holder) {
    holder->reset(CFPropertyListCreateFromXMLData(nullptr, data, kCFPropertyListImmutable, nullptr));
    if (!holder->get() || CFGetTypeID(holder->get()) != kCFDictionaryTypeID) return nullptr;
    return CFDictionaryRef(holder->get());
}

CFArrayRef groupsOf(CFDictionaryRef root) {
    CFTypeRef groups = CFDictionaryGetValue(root, CFSTR("Groups"));
    return groups && CFGetTypeID(groups) == kCFArrayTypeID ? CFArrayRef(groups) : nullptr;
}

QString classOf(CFTypeRef group) {
    if (!group || CFGetTypeID(group) != kCFDictionaryTypeID) return QString();
    return vxstackcf::toQString(CFDictionaryGetValue(CFDictionaryRef(group), CFSTR("ClassID")));
}

} // namespace

VXResult PCStackDocCtrlr::initializeWithEmptyLayer(const VXRect& rect, int32_t orientation) {
    if (orientation == 0) orientation = 1;
    if (rect.width <= 0 || rect.height <= 0 || orientation < 1 || orientation > 8)
        return VX_LOG_EVENT(kVXErrInternal);
    mTargetLayer = nullptr;
    for (VXCoreStackLayer* layer : mLayers)
        layer->Release();
    mLayers.clear();
    VXCoreStackCtrlrOwner stack(new VXCoreStackCtrlr());
    stack.get()->setImageRect(VXRectF{float(rect.x), float(rect.y), float(rect.width), float(rect.height)});
    stack.get()->setOrientation(orientation);
    stack.get()->setModelDimensions(rect.width, rect.height);
    VXCoreStackLayerOwner layer(new VXCoreStackLayer());
    layer.get()->setImageStackCtrlr(stack.get());
    if (VXResult err = insertLayerAtIndex(layer.get(), -1)) return err;
    setTargetLayer(layer.get());
    mCanvasRect = VXRectF{float(rect.x), float(rect.y), float(rect.width), float(rect.height)};
    mOrientation = orientation;
    return kVXNoErr;
}

VXResult PCStackDocCtrlr::mergeArchive(int32_t mode, CFDataRef archive) {
    if (mode != 0 || !archive) return VX_LOG_EVENT(kVXErrInternal);
    VXCoreStackCtrlr* stack = targetStackCtrlr();
    if (!stack) return VX_LOG_EVENT(kVXErrNullObject);
    CFRef<CFTypeRef> presetHolder;
    CFDictionaryRef preset = readArchive(archive, &presetHolder);
    if (!preset) return VX_LOG_EVENT(kVXErrUnreadable);

    // The stack as it stands, as an archive: the merge is done on the two
    // property lists and loaded back in one step, so a bad preset leaves the
    // stack untouched.
    CFDataRef currentData = nullptr;
    if (VXResult err = stack->createArchive(nullptr, currentData)) return err;
    CFRef<CFDataRef> currentHolder(currentData);
    CFRef<CFTypeRef> currentPlist;
    CFDictionaryRef current = readArchive(currentData, &currentPlist);
    if (!current) return VX_LOG_EVENT(kVXErrInternal);

    CFArrayRef presetGroups = groupsOf(preset);
    CFArrayRef currentGroups = groupsOf(current);
    CFRef<CFMutableArrayRef> merged(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    const CFIndex nCurrent = currentGroups ? CFArrayGetCount(currentGroups) : 0;
    const CFIndex nPreset = presetGroups ? CFArrayGetCount(presetGroups) : 0;
    std::vector<bool> used(size_t(nPreset), false);
    for (CFIndex i = 0; i < nCurrent; ++i) {
        CFTypeRef group = CFArrayGetValueAtIndex(currentGroups, i);
        const QString cls = classOf(group);
        for (CFIndex j = 0; j < nPreset; ++j) {
            if (!used[size_t(j)] && classOf(CFArrayGetValueAtIndex(presetGroups, j)) == cls) {
                group = CFArrayGetValueAtIndex(presetGroups, j);
                used[size_t(j)] = true;
                break;
            }
        }
        CFArrayAppendValue(merged.get(), group);
    }
    for (CFIndex j = 0; j < nPreset; ++j)
        if (!used[size_t(j)]) CFArrayAppendValue(merged.get(), CFArrayGetValueAtIndex(presetGroups, j));

    CFRef<CFMutableDictionaryRef> root(CFDictionaryCreateMutableCopy(nullptr, 0, current));
    CFDictionarySetValue(root.get(), CFSTR("Groups"), merged.get());
    // The target bundle named by the preset, when the stack names none.
    CFTypeRef target = CFDictionaryGetValue(root.get(), CFSTR("TargetBundle"));
    if (vxstackcf::toQString(target).isEmpty()) {
        if (CFTypeRef presetTarget = CFDictionaryGetValue(preset, CFSTR("TargetBundle")))
            CFDictionarySetValue(root.get(), CFSTR("TargetBundle"), presetTarget);
    }
    CFRef<CFDataRef> mergedData(CFPropertyListCreateXMLData(nullptr, root.get()));
    if (!mergedData) return VX_LOG_EVENT(kVXErrNoMemory);
    return stack->configureArchive(nullptr, mergedData.get());
}

VXResult PCStackDocCtrlr::createArchive(IVXCoreStackCreateArchiveDelegate* delegate, CFDataRef& data) {
    data = nullptr;
    VXCoreStackCtrlr* stack = targetStackCtrlr();
    if (!stack) return VX_LOG_EVENT(kVXErrNullObject);
    return stack->createArchive(delegate, data);
}

VXCoreStackDocCtrlr* PCStackDocCtrlr::makeNewInstance() const {
    return new PCStackDocCtrlr();
}
