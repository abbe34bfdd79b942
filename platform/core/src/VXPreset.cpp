#include "vx/core/VXPreset.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <utility>

#include "vx/core/TessolFileUtils.h"
#include "vx/core/VXFileMgr.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFData.h"
#include "vx/corefoundation/CFDictionary.h"
#include "vx/corefoundation/CFNumber.h"
#include "vx/corefoundation/CFPropertyList.h"
#include "vx/corefoundation/CFString.h"

namespace {

CFMutableDictionaryRef newDictionary() {
    return CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                     &kCFTypeDictionaryValueCallBacks);
}

CFRef<CFStringRef> keyString(const char* key) {
    // Keys are asked for over and over (every setting of every filter):
    // the thread's shared string of the name, retained.
    return CFRef<CFStringRef>::retain(VXCFStringKey(key ? key : ""));
}

// A number or boolean as a double; false for anything else (and for NaN,
// which no setting can mean).
bool readReal(CFTypeRef value, double* out) {
    if (!value) return false;
    const CFTypeID type = CFGetTypeID(value);
    if (type == CFBooleanGetTypeID()) {
        *out = CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? 1.0 : 0.0;
        return true;
    }
    if (type != CFNumberGetTypeID()) return false;
    auto number = static_cast<CFNumberRef>(value);
    if (!CFNumberIsFloatType(number)) {
        int64_t i = 0;
        CFNumberGetValue(number, kCFNumberSInt64Type, &i);
        *out = static_cast<double>(i);
        return true;
    }
    double d = 0.0;
    CFNumberGetValue(number, kCFNumberFloat64Type, &d);
    if (std::isnan(d)) return false;
    *out = d;
    return true;
}

} // namespace

// --- VXPresetData -------------------------------------------------------------------------

VXPresetData::VXPresetData() : mDict(newDictionary()) {}

VXPresetData::VXPresetData(CFDictionaryRef source) {
    if (!source || CFGetTypeID(source) != CFDictionaryGetTypeID()) {
        mDict = newDictionary();
    } else if (!VXCFDictionaryIsMutable(source)) {
        // Nobody can change it: read in place, copied only when changed.
        CFRetain(source);
        mDict = const_cast<CFMutableDictionaryRef>(source);
        mShared = true;
    } else {
        mDict = CFDictionaryCreateMutableCopy(kCFAllocatorDefault, 0, source);
    }
}

VXPresetData::VXPresetData(const VXPresetData& other) {
    if (other.mShared) {
        CFRetain(other.mDict);
        mDict = other.mDict;
        mShared = true;
    } else {
        mDict = CFDictionaryCreateMutableCopy(kCFAllocatorDefault, 0, other.dictionary());
    }
}

VXPresetData& VXPresetData::operator=(const VXPresetData& other) {
    if (this != &other) {
        VXPresetData copy(other);
        *this = std::move(copy);
    }
    return *this;
}

VXPresetData::VXPresetData(VXPresetData&& other) noexcept
    : mDict(std::exchange(other.mDict, nullptr)), mShared(std::exchange(other.mShared, false)) {}

VXPresetData& VXPresetData::operator=(VXPresetData&& other) noexcept {
    if (this != &other) {
        if (mDict) CFRelease(mDict);
        mDict = std::exchange(other.mDict, nullptr);
        mShared = std::exchange(other.mShared, false);
    }
    return *this;
}

void VXPresetData::own() {
    if (!mDict) {
        mDict = newDictionary();
    } else if (mShared) {
        CFMutableDictionaryRef copy = CFDictionaryCreateMutableCopy(kCFAllocatorDefault, 0, mDict);
        CFRelease(mDict);
        mDict = copy;
    }
    mShared = false;
}

VXPresetData::~VXPresetData() {
    if (mDict) CFRelease(mDict);
}

CFDictionaryRef VXPresetData::dictionary() const {
    // A moved-from object answers an empty dictionary rather than null.
    static const CFDictionaryRef kEmpty = newDictionary();
    return mDict ? mDict : kEmpty;
}

CFMutableDictionaryRef VXPresetData::mutableDictionary() {
    own();
    return mDict;
}

bool VXPresetData::hasKey(const char* key) const {
    return value(key) != nullptr;
}

CFTypeRef VXPresetData::value(const char* key) const {
    if (!mDict || !key) return nullptr;
    auto k = keyString(key);
    return CFDictionaryGetValue(mDict, k.get());
}

int32_t VXPresetData::intValue(const char* key, int32_t fallback) const {
    double d = 0.0;
    if (!readReal(value(key), &d)) return fallback;
    d = std::trunc(d);
    if (d <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (d >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(d);
}

double VXPresetData::doubleValue(const char* key, double fallback) const {
    double d = 0.0;
    return readReal(value(key), &d) ? d : fallback;
}

float VXPresetData::floatValue(const char* key, float fallback) const {
    double d = 0.0;
    return readReal(value(key), &d) ? static_cast<float>(d) : fallback;
}

bool VXPresetData::boolValue(const char* key, bool fallback) const {
    double d = 0.0;
    return readReal(value(key), &d) ? d != 0.0 : fallback;
}

std::string VXPresetData::stringValue(const char* key, const std::string& fallback) const {
    CFTypeRef v = value(key);
    if (!v || CFGetTypeID(v) != CFStringGetTypeID()) return fallback;
    return VXCFStringToStd(static_cast<CFStringRef>(v));
}

CFDictionaryRef VXPresetData::dictionaryValue(const char* key) const {
    CFTypeRef v = value(key);
    if (!v || CFGetTypeID(v) != CFDictionaryGetTypeID()) return nullptr;
    return static_cast<CFDictionaryRef>(v);
}

void VXPresetData::setInt(const char* key, int32_t v) {
    CFRef<CFNumberRef> n(CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &v));
    setValue(key, n.get());
}

void VXPresetData::setDouble(const char* key, double v) {
    CFRef<CFNumberRef> n(CFNumberCreate(kCFAllocatorDefault, kCFNumberFloat64Type, &v));
    setValue(key, n.get());
}

void VXPresetData::setFloat(const char* key, float v) {
    CFRef<CFNumberRef> n(CFNumberCreate(kCFAllocatorDefault, kCFNumberFloat32Type, &v));
    setValue(key, n.get());
}

void VXPresetData::setBool(const char* key, bool v) {
    setValue(key, v ? kCFBooleanTrue : kCFBooleanFalse);
}

void VXPresetData::setString(const char* key, const std::string& v) {
    CFRef<CFStringRef> s(VXCFStringCreateFromStd(v));
    setValue(key, s.get());
}

void VXPresetData::setValue(const char* key, CFTypeRef v) {
    if (!key) return;
    own();
    auto k = keyString(key);
    if (v)
        CFDictionarySetValue(mDict, k.get(), v);
    else
        CFDictionaryRemoveValue(mDict, k.get());
}

void VXPresetData::remove(const char* key) {
    setValue(key, nullptr);
}

void VXPresetData::clear() {
    if (mDict && !mShared) {
        CFDictionaryRemoveAllValues(mDict);
        return;
    }
    if (mDict) CFRelease(mDict);
    mDict = newDictionary();
    mShared = false;
}

// --- VXPresetModule -----------------------------------------------------------------------

VXPresetModule::~VXPresetModule() = default;

void VXPresetModule::initializePresetData() {
    mPresetData = VXPresetData();
}

// --- VXPreset -----------------------------------------------------------------------------

VXPreset::~VXPreset() = default;

VXResult VXPreset::initWithPresetData(CFDictionaryRef data) {
    if (!data) return VX_LOG_EVENT(kVXErrNullObject);
    if (CFGetTypeID(data) != CFDictionaryGetTypeID()) return VX_LOG_EVENT(kVXErrBadArgument);
    initializePresetData();
    const VXPresetData in(data);
    mName = in.stringValue(kNameKey);
    mIdentifier = in.stringValue(kIdentifierKey);
    mAuthor = in.stringValue(kAuthorKey);
    mDescription = in.stringValue(kDescriptionKey);
    mSortOrder = in.intValue(kSortOrderKey);
    mFactory = in.boolValue(kFactoryKey);
    return kVXNoErr;
}

CFRef<CFDictionaryRef> VXPreset::presetData() const {
    CFMutableDictionaryRef out =
        CFDictionaryCreateMutableCopy(kCFAllocatorDefault, 0, mPresetData.dictionary());
    addModuleData(out);
    return CFRef<CFDictionaryRef>(out);
}

VXResult VXPreset::applyToImage(VXImage*) {
    return kVXNoErr;
}

void VXPreset::deletePreset() {}

void VXPreset::addModuleData(CFMutableDictionaryRef data) const {
    if (!data) return;
    VXPresetData out;
    out.setString(kNameKey, mName);
    out.setString(kIdentifierKey, mIdentifier);
    out.setString(kAuthorKey, mAuthor);
    out.setString(kDescriptionKey, mDescription);
    out.setInt(kSortOrderKey, mSortOrder);
    out.setBool(kFactoryKey, mFactory);
    CFDictionaryApplyFunction(
        out.dictionary(),
        [](const void* key, const void* value, void* target) {
            CFDictionarySetValue(static_cast<CFMutableDictionaryRef>(target), key, value);
        },
        data);
}

VXResult VXPreset::initWithPresetRawData(CFDataRef raw) {
    if (!raw) return VX_LOG_EVENT(kVXErrNullObject);
    CFRef<CFTypeRef> parsed(
        CFPropertyListCreateWithData(kCFAllocatorDefault, raw, kCFPropertyListImmutable, nullptr, nullptr));
    if (!parsed || CFGetTypeID(parsed.get()) != CFDictionaryGetTypeID())
        return VX_LOG_EVENT(kVXErrBadArgument);
    return initWithPresetData(static_cast<CFDictionaryRef>(parsed.get()));
}

// --- VXPresetFactory ----------------------------------------------------------------------

VXPresetFactory::~VXPresetFactory() = default;

// --- VXPresetManager ----------------------------------------------------------------------

namespace {

bool singleComponent(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

} // namespace

VXPresetManager::VXPresetManager(std::string rootFolder, std::string extension)
    : mRoot(std::move(rootFolder)), mExtension(std::move(extension)) {}

std::string VXPresetManager::presetPath(const std::string& category, const std::string& name) const {
    if (mRoot.empty() || !singleComponent(category) || !singleComponent(name + mExtension))
        return std::string();
    std::string path = mRoot;
    TessolFileUtils::AppendPathComponent(path, category);
    TessolFileUtils::AppendPathComponent(path, name + mExtension);
    return path;
}

std::unique_ptr<VXPreset> VXPresetManager::loadPreset(const std::string& category,
                                                      const VXPresetFactory& factory,
                                                      const std::string& name) const {
    const std::string path = presetPath(category, name);
    if (path.empty()) return nullptr;
    char* bytes = nullptr;
    size_t length = 0;
    if (!TessolFileUtils::ReadFile(path, &bytes, &length, VXFileMgr::kPresetFileMaxBytes)) return nullptr;
    CFRef<CFDataRef> raw(
        CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(bytes), CFIndex(length)));
    delete[] bytes;
    std::unique_ptr<VXPreset> preset = factory.createPreset();
    if (!preset || !raw || preset->initWithPresetRawData(raw.get()) != kVXNoErr) return nullptr;
    return preset;
}

VXResult VXPresetManager::savePreset(const std::string& category, const VXPreset& preset,
                                     const std::string& name) const {
    const std::string path = presetPath(category, name);
    if (path.empty()) return VX_LOG_EVENT(kVXErrBadArgument);
    std::string folder = mRoot;
    TessolFileUtils::AppendPathComponent(folder, category);
    // A store's root may not exist yet (a first save of its kind).
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    CFRef<CFDictionaryRef> data = preset.presetData();
    CFRef<CFDataRef> xml(CFPropertyListCreateXMLData(kCFAllocatorDefault, data.get()));
    if (!xml) return VX_LOG_EVENT(kVXErrBadArgument);
    if (!TessolFileUtils::WriteFile(path, reinterpret_cast<const char*>(CFDataGetBytePtr(xml.get())),
                                    size_t(CFDataGetLength(xml.get()))))
        return VX_LOG_EVENT(kVXErrUnknown);
    return kVXNoErr;
}
