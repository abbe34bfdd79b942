/*
 * Checks and creates a preset's extended data as a property list, and packs it with the settings
 * into one block of bytes. combinedSettingsData writes the block and createFromSettingsData takes
 * it apart again, so the two have to change together.
 */
#include "vx/moduleframework/KMFPreset.h"

#include "vx/core/VXLog.h"
#include "vx/corefoundation/CoreFoundation.h"

// Parses the data only to see that it is a property list; the parsed result is not kept. Empty
// data passes. On failure the loaded mode and depth keep their earlier values.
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
    // The dictionary retains its values, so the local reference can go now.
    CFRelease(depth);
    CFDataRef data = CFPropertyListCreateData(nullptr, dict, kCFPropertyListXMLFormat_v1_0, 0, nullptr);
    CFRelease(dict);
    if (!data) return VXLogEvent(kVXErrInternal, __FILE__, __LINE__);
    // Copies the bytes, which belong to the CFData released next. A failure above leaves the old
    // extended data in place.
    mExtendedData =
        QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), int(CFDataGetLength(data)));
    CFRelease(data);
    return kVXNoErr;
}

namespace {
constexpr char kCombinedTag[] = "combined";
// The eight letters without the terminating zero, which is not written.
constexpr int kCombinedTagSize = 8;

// Lowest byte first, whatever the machine's byte order: 300 is written as 2c 01 and six zero
// bytes.
void appendLength(QByteArray* out, uint64_t length) {
    for (int i = 0; i < 8; ++i)
        out->append(char((length >> (8 * i)) & 0xff));
}

// Reads a length at `pos`; false when fewer than 8 bytes remain.
bool readLength(const QByteArray& data, int* pos, uint64_t* length) {
    if (data.size() - *pos < 8) return false;
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= uint64_t(uint8_t(data[*pos + i])) << (8 * i);
    *pos += 8;
    *length = v;
    return true;
}
} // namespace

QByteArray KMFPreset::combinedSettingsData() const {
    // With either part empty the settings go out bare, without tag or lengths.
    if (mSettingsData.isEmpty() || mExtendedData.isEmpty()) return mSettingsData;
    // Layout: tag, settings length, settings, extended length, extended data. With 3 bytes of
    // settings and 5 of extended data that is 8 + 8 + 3 + 8 + 5 = 32 bytes.
    QByteArray out(kCombinedTag, kCombinedTagSize);
    appendLength(&out, uint64_t(mSettingsData.size()));
    out.append(mSettingsData);
    appendLength(&out, uint64_t(mExtendedData.size()));
    out.append(mExtendedData);
    return out;
}

// On failure the output is null, as it is cleared before any parsing.
VXResult KMFPreset::createFromSettingsData(const QByteArray& data, KMFPreset** outPreset) {
    if (!outPreset) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *outPreset = nullptr;
    // Bytes without the tag are plain settings and are taken whole.
    if (data.size() < kCombinedTagSize || !data.startsWith(QByteArray(kCombinedTag, kCombinedTagSize))) {
        *outPreset = new KMFPreset(data);
        return kVXNoErr;
    }
    int pos = kCombinedTagSize;
    uint64_t settingsLength = 0, extendedLength = 0;
    // Each length is checked against what remains before anything is
    // copied: a peer's length must never steer a read past the data.
    if (!readLength(data, &pos, &settingsLength) || settingsLength > uint64_t(data.size() - pos))
        return VXLogEvent(kVXErrBadMessage, __FILE__, __LINE__);
    QByteArray settings = data.mid(pos, int(settingsLength));
    // The cast to int cannot overflow, since the length was found to be no more than the bytes
    // left. In the 32-byte example pos goes from 16 to 19, then to 27 after the second length,
    // which leaves the 5 extended bytes.
    pos += int(settingsLength);
    if (!readLength(data, &pos, &extendedLength) || extendedLength > uint64_t(data.size() - pos))
        return VXLogEvent(kVXErrBadMessage, __FILE__, __LINE__);
    QByteArray extended = data.mid(pos, int(extendedLength));
    auto* preset = new KMFPreset(settings.isEmpty() ? data : settings);
    preset->setExtendedData(extended);
    *outPreset = preset;
    return kVXNoErr;
}
