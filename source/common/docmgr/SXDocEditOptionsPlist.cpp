/*
 * Converts the edit options record to and from a Core Foundation dictionary and its XML form.
 * Writing puts in all the keys, while reading takes over just the values present with the expected
 * type. The XML methods wrap the dictionary ones, so both forms share the same rules.
 */
#include "SXDocEditOptionsPlist.h"

#include "vx/corefoundation/CFData.h"
#include "vx/corefoundation/CFNumber.h"
#include "vx/corefoundation/CFPropertyList.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CFString.h"

namespace {

// These spellings are the stored format. After a change, lists saved earlier no longer match and
// the field silently keeps its previous value.
constexpr const char* kAction = "action";
constexpr const char* kBitDepth = "bit_depth";
constexpr const char* kResolution = "resolution";
constexpr const char* kResolutionUnit = "resolution_unit";
constexpr const char* kFileFormat = "file_format";
constexpr const char* kSmart = "smart";
constexpr const char* kColorProfile = "color_profile";

void setInt(CFMutableDictionaryRef dict, const char* key, int32_t value) {
    CFRef<CFStringRef> k(VXCFStringCreateFromStd(key));
    CFRef<CFNumberRef> v(CFNumberCreate(nullptr, kCFNumberSInt32Type, &value));
    // The dictionary retains key and value, so both local references can end with this function.
    CFDictionarySetValue(dict, k, v);
}

bool readInt(CFDictionaryRef dict, const char* key, int32_t* value) {
    CFRef<CFStringRef> k(VXCFStringCreateFromStd(key));
    // A borrowed value, valid while the dictionary lives and not to be released here.
    CFTypeRef v = CFDictionaryGetValue(dict, k);
    if (!v || CFGetTypeID(v) != CFNumberGetTypeID()) return false;
    // Read into a local first, so a failed conversion cannot leave a partial number in the
    // caller's field.
    int32_t n = 0;
    if (!CFNumberGetValue(static_cast<CFNumberRef>(v), kCFNumberSInt32Type, &n)) return false;
    *value = n;
    return true;
}

} // namespace

CFDictionaryRef SXDocEditOptionsRecord::createDictionary() const {
    // The CFType callbacks make the dictionary retain its contents and compare keys by text.
    // Without them, lookups with a newly made key string would fail.
    CFMutableDictionaryRef dict = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                            &kCFTypeDictionaryValueCallBacks);
    setInt(dict, kAction, action);
    setInt(dict, kBitDepth, bitDepth);
    setInt(dict, kResolution, resolution);
    setInt(dict, kResolutionUnit, resolutionUnit);
    setInt(dict, kFileFormat, fileFormat);
    setInt(dict, kSmart, smart ? 1 : 0);
    CFRef<CFStringRef> k(VXCFStringCreateFromStd(kColorProfile));
    // An empty name is written too, so reading it back clears a profile the target had before.
    CFRef<CFStringRef> v(VXCFStringCreateFromStd(colorProfile.toStdString()));
    CFDictionarySetValue(dict, k, v);
    return dict;
}

// A dictionary with just "bit_depth" 8, read into a default record, gives bitDepth 8 and leaves
// resolution at 300.
void SXDocEditOptionsRecord::readDictionary(CFDictionaryRef dict) {
    if (!dict) return;
    readInt(dict, kAction, &action);
    readInt(dict, kBitDepth, &bitDepth);
    readInt(dict, kResolution, &resolution);
    readInt(dict, kResolutionUnit, &resolutionUnit);
    readInt(dict, kFileFormat, &fileFormat);
    int32_t s = smart ? 1 : 0;
    // The flag is stored as a number, and any value but 0 means true. A property-list boolean has
    // another type and is ignored.
    if (readInt(dict, kSmart, &s)) smart = s != 0;
    CFRef<CFStringRef> k(VXCFStringCreateFromStd(kColorProfile));
    CFTypeRef v = CFDictionaryGetValue(dict, k);
    if (v && CFGetTypeID(v) == CFStringGetTypeID())
        colorProfile = QString::fromStdString(VXCFStringToStd(static_cast<CFStringRef>(v)));
}

QByteArray SXDocEditOptionsRecord::xmlData() const {
    CFRef<CFDictionaryRef> dict(createDictionary());
    CFRef<CFDataRef> xml(CFPropertyListCreateXMLData(nullptr, dict));
    if (!xml) return QByteArray();
    // Copies the bytes, because the CFData is released on return.
    return QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(xml)),
                      static_cast<int>(CFDataGetLength(xml)));
}

bool SXDocEditOptionsRecord::readXMLData(const QByteArray& bytes) {
    if (bytes.isEmpty()) return false;
    CFRef<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.constData()), bytes.size()));
    CFRef<CFPropertyListRef> plist(
        CFPropertyListCreateFromXMLData(nullptr, data, kCFPropertyListImmutable, nullptr));
    // A valid list whose root is an array or string is refused before any field changes. A
    // dictionary without known keys still gives true.
    if (!plist || CFGetTypeID(plist) != CFDictionaryGetTypeID()) return false;
    readDictionary(static_cast<CFDictionaryRef>(plist.get()));
    return true;
}
