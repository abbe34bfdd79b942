#include "vx/moduleframework/KMFPreset.h"

#include "vx/core/VXLog.h"
#include "vx/corefoundation/CoreFoundation.h"

VXResult KMFPreset::loadExtendedData(bool smartPhoto, int32_t bitDepth) {
    if (!mExtendedData.isEmpty()) {
        // Extended data comes from preset files and photo settings written
        // elsewhere: refuse anything that is not a property list rather than
        // let a module work from it.
        CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(mExtendedData.constData()),
                                      mExtendedData.size());
        CFPropertyListRef plist =
            data ? CFPropertyListCreateWithData(nullptr, data, 0, nullptr, nullptr) : nullptr;
        if (data) CFRelease(data);
        if (!plist) return VXLogEvent(kVXErrFormatCorrupt, __FILE__, __LINE__);
        CFRelease(plist);
    }
    mLoadedSmart = smartPhoto;
    mLoadedDepth = bitDepth;
    return kVXNoErr;
}

VXResult KMFPreset::saveExtendedData(bool smartPhoto, int32_t bitDepth) {
    CFMutableDictionaryRef dict = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                            &kCFTypeDictionaryValueCallBacks);
    CFDictionarySetValue(dict, CFSTR("smart"), smartPhoto ? kCFBooleanTrue : kCFBooleanFalse);
    CFNumberRef depth = CFNumberCreate(nullptr, kCFNumberSInt32Type, &bitDepth);
    CFDictionarySetValue(dict, CFSTR("bit_depth"), depth);
    CFRelease(depth);
    CFDataRef data = CFPropertyListCreateData(nullptr, dict, kCFPropertyListXMLFormat_v1_0, 0, nullptr);
    CFRelease(dict);
    if (!data) return VXLogEvent(kVXErrInternal, __FILE__, __LINE__);
    mExtendedData =
        QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), int(CFDataGetLength(data)));
    CFRelease(data);
    return kVXNoErr;
}
