/*
 * Turns a property-list file into a table of camera values with their texts, and cuts such a table
 * down to the values in a given array. Loading parses the file, takes the field, name and modes,
 * then passes one row per dictionary to add, which fills both the ordered list and the look-up by
 * value. Filtering goes through the same add, so a filtered table shares row objects with its
 * source, and reference counts keep them alive after either table goes.
 */
#include "SXCameraSettings.h"

#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/VXQtPath.h"
#include "vx/ipc/VXLink.h"

VXResult SXCameraSetting::load(CFDictionaryRef row) {
    mValue = VXLinkDictGetInt(row, "value", int32_t(0));
    if (CFStringRef text = VXLinkDictGetString(row, "text")) mText = VXQtStringFromCF(text);
    if (CFStringRef text = VXLinkDictGetString(row, "text_nikon")) mNikonText = VXQtStringFromCF(text);
    return kVXNoErr;
}

QString SXCameraSetting::displayText(int32_t make) const {
    if (make == 0) return mText;
    if (make == 1) return mNikonText.isEmpty() ? mText : mNikonText;
    return QString();
}

// Only mRows owns references. mByValue points at the same rows, so releasing through it too would
// drop a row twice.
SXCameraSettings::~SXCameraSettings() {
    for (SXCameraSetting* row : mRows)
        row->Release();
}

VXResult SXCameraSettings::load(const QString& fileName, const QString& folder) {
    CFDataRef raw = nullptr;
    if (SXUtils::readFileData(folder + fileName, &raw) != kVXNoErr || !raw) {
        if (raw) CFRelease(raw);
        return VX_LOG_EVENT(kVXErrFileOpen);
    }
    CFRef<CFDataRef> data(raw);
    CFRef<CFPropertyListRef> plist(
        CFPropertyListCreateFromXMLData(nullptr, data.get(), kCFPropertyListImmutable, nullptr));
    if (!plist || CFGetTypeID(plist.get()) != CFDictionaryGetTypeID()) return VX_LOG_EVENT(kVXErrNoMemory);
    auto root = static_cast<CFDictionaryRef>(plist.get());
    if (CFStringRef field = VXLinkDictGetString(root, "field")) mField = VXQtStringFromCF(field);
    if (CFStringRef name = VXLinkDictGetString(root, "name")) mName = VXQtStringFromCF(name);
    if (CFArrayRef modes = VXLinkDictGetArray(root, "mode")) {
        for (CFIndex i = 0, n = CFArrayGetCount(modes); i < n; ++i) {
            int64_t mode = 0;
            auto number = static_cast<CFNumberRef>(CFArrayGetValueAtIndex(modes, i));
            if (CFGetTypeID(number) == CFNumberGetTypeID() &&
                CFNumberGetValue(number, kCFNumberSInt64Type, &mode))
                mModes.insert(static_cast<int32_t>(mode));
        }
    }
    if (CFArrayRef rows = VXLinkDictGetArray(root, "settings")) {
        for (CFIndex i = 0, n = CFArrayGetCount(rows); i < n; ++i) {
            auto row = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(rows, i));
            if (CFGetTypeID(row) != CFDictionaryGetTypeID()) continue;
            // The owner drops the creation reference at the end of each pass; the reference taken
            // by add is what keeps the row.
            SXCameraSettingOwner setting(new SXCameraSetting);
            setting.get()->load(row);
            add(setting.get());
        }
    }
    return kVXNoErr;
}

void SXCameraSettings::add(SXCameraSetting* row) {
    if (!row) return;
    row->AddRef();
    mRows.append(row);
    mByValue.insert(row->value(), row);
}

// With rows 3 and 5, the array [5, 9, 3] gives rows 5 and 3. A null or non-array argument gives a
// table without rows, not null.
SXCameraSettings* SXCameraSettings::filteredBy(CFArrayRef values) const {
    auto* table = new SXCameraSettings;
    table->mField = mField;
    table->mName = mName;
    table->mModes = mModes;
    if (!values || CFGetTypeID(values) != CFArrayGetTypeID()) return table;
    for (CFIndex i = 0, n = CFArrayGetCount(values); i < n; ++i) {
        auto number = static_cast<CFNumberRef>(CFArrayGetValueAtIndex(values, i));
        int64_t value = 0;
        // The value is read as 64 bits and range-checked before narrowing; 4294967301 would
        // otherwise wrap to 5 and pick that row.
        if (CFGetTypeID(number) != CFNumberGetTypeID() ||
            !CFNumberGetValue(number, kCFNumberSInt64Type, &value) || value < INT32_MIN || value > INT32_MAX)
            continue;
        if (SXCameraSetting* row = byValue(static_cast<int32_t>(value))) table->add(row);
    }
    return table;
}
