#include "vx/framework/VXNDPresetFile.h"

#include <QFile>
#include <QSaveFile>

#include <vector>

#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFArray.h"
#include "vx/corefoundation/CFData.h"
#include "vx/corefoundation/CFDictionary.h"
#include "vx/corefoundation/CFNumber.h"
#include "vx/corefoundation/CFPropertyList.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CFString.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXQtPath.h"
#include "vx/framework/VXQtPathUtils.h"

namespace {

struct Entry {
    QString name;
    int32_t usage = 0;
    QByteArray data;
};

struct Parsed {
    QStringList types;
    std::vector<Entry> presets;
};

CFTypeRef get(CFDictionaryRef dict, const char* key) {
    CFRef<CFStringRef> k(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
    return CFDictionaryGetValue(dict, k.get());
}

template <typename T> T as(CFTypeRef value, CFTypeID type) {
    return value && CFGetTypeID(value) == type ? static_cast<T>(value) : nullptr;
}

VXResult parse(const QString& path, Parsed* out) {
    // The size is checked before a byte is read: a preset file far larger
    // than any library would otherwise be held whole, then parsed.
    QByteArray bytes;
    if (VXQtPathUtils::readSmallFile(path, &bytes, "VXNDPresetFile", VXFileMgr::kPresetFileMaxBytes)) {
        VXLogWithParams(kVXLogError, "VXNDPresetFile", kVXErrUnreadable, "cannot read %s",
                        QFile::encodeName(path).constData());
        return kVXErrUnreadable;
    }
    CFRef<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.constData()), bytes.size()));
    CFRef<CFPropertyListRef> plist(CFPropertyListCreateWithData(nullptr, data.get(), 0, nullptr, nullptr));
    const auto refuse = [&path](const char* why) {
        VXLogWithParams(kVXLogError, "VXNDPresetFile", kVXErrBadArgument, "%s: %s",
                        QFile::encodeName(path).constData(), why);
        return kVXErrBadArgument;
    };
    auto root = as<CFDictionaryRef>(plist.get(), CFDictionaryGetTypeID());
    if (!root) return refuse("not a preset property list");
    auto types = as<CFArrayRef>(get(root, "types"), CFArrayGetTypeID());
    auto presets = as<CFArrayRef>(get(root, "presets"), CFArrayGetTypeID());
    if (!types || !presets) return refuse("no types or presets");
    for (CFIndex i = 0; i < CFArrayGetCount(types); ++i) {
        auto type = as<CFStringRef>(CFArrayGetValueAtIndex(types, i), CFStringGetTypeID());
        if (!type) return refuse("a type that is not a string");
        out->types << VXQtStringFromCF(type);
    }
    for (CFIndex i = 0; i < CFArrayGetCount(presets); ++i) {
        auto dict = as<CFDictionaryRef>(CFArrayGetValueAtIndex(presets, i), CFDictionaryGetTypeID());
        auto name = dict ? as<CFStringRef>(get(dict, "name"), CFStringGetTypeID()) : nullptr;
        auto usage = dict ? as<CFNumberRef>(get(dict, "usage"), CFNumberGetTypeID()) : nullptr;
        auto bytesRef = dict ? as<CFDataRef>(get(dict, "data"), CFDataGetTypeID()) : nullptr;
        if (!name || !usage || !bytesRef) return refuse("a preset without name, usage or data");
        Entry entry;
        entry.name = VXQtStringFromCF(name);
        CFNumberGetValue(usage, kCFNumberSInt32Type, &entry.usage);
        entry.data = QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(bytesRef)),
                                int(CFDataGetLength(bytesRef)));
        if (entry.name.isEmpty()) return refuse("a preset without a name");
        out->presets.push_back(std::move(entry));
    }
    return kVXNoErr;
}

} // namespace

namespace VXNDPresetFile {

VXResult readTypesFromFile(const QString& path, QStringList* types) {
    Parsed parsed;
    if (VXResult err = parse(path, &parsed)) return err;
    if (types) *types = parsed.types;
    return kVXNoErr;
}

VXResult ingestPreset(VXNDService* service, const QString& path, const QString& categoryID,
                      const PresetFilter& filter, int* count) {
    if (count) *count = 0;
    if (!service) return VX_LOG_EVENT(kVXErrNullObject);
    VXNDCategoryOwner category;
    if (VXResult err = service->getCategoryByUUIDCopy(categoryID, category.out())) return VX_LOG_EVENT(err);
    if (!category) return VX_LOG_EVENT(kVXErrNotFound);
    Parsed parsed;
    if (VXResult err = parse(path, &parsed)) return err;
    for (const Entry& entry : parsed.presets) {
        VXNDPresetOwner preset(new VXNDPresetWrapper(entry.data, entry.usage));
        preset.get()->setName(entry.name);
        preset.get()->addCategoryID(categoryID);
        if (filter && !filter(*preset.get())) continue;
        if (VXResult err = service->savePreset(preset.get(), false, QString())) return VX_LOG_EVENT(err);
        if (count) ++*count;
    }
    return kVXNoErr;
}

VXResult writePresetFile(const QString& path, const QStringList& types,
                         const QList<VXNDPresetWrapper*>& presets) {
    CFRef<CFMutableArrayRef> typeArray(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    for (const QString& type : types) {
        CFRef<CFStringRef> s(
            CFStringCreateWithCString(nullptr, type.toUtf8().constData(), kCFStringEncodingUTF8));
        CFArrayAppendValue(typeArray.get(), s.get());
    }
    CFRef<CFMutableArrayRef> presetArray(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    for (VXNDPresetWrapper* preset : presets) {
        CFRef<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(
            nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        CFRef<CFStringRef> nameKey(CFStringCreateWithCString(nullptr, "name", kCFStringEncodingUTF8));
        CFRef<CFStringRef> usageKey(CFStringCreateWithCString(nullptr, "usage", kCFStringEncodingUTF8));
        CFRef<CFStringRef> dataKey(CFStringCreateWithCString(nullptr, "data", kCFStringEncodingUTF8));
        CFRef<CFStringRef> name(
            CFStringCreateWithCString(nullptr, preset->name().toUtf8().constData(), kCFStringEncodingUTF8));
        const int32_t usageValue = preset->usage();
        CFRef<CFNumberRef> usage(CFNumberCreate(nullptr, kCFNumberSInt32Type, &usageValue));
        const QByteArray bytes = preset->data();
        CFRef<CFDataRef> data(
            CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.constData()), bytes.size()));
        CFDictionarySetValue(dict.get(), nameKey.get(), name.get());
        CFDictionarySetValue(dict.get(), usageKey.get(), usage.get());
        CFDictionarySetValue(dict.get(), dataKey.get(), data.get());
        CFArrayAppendValue(presetArray.get(), dict.get());
    }
    CFRef<CFMutableDictionaryRef> root(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                 &kCFTypeDictionaryValueCallBacks));
    CFRef<CFStringRef> typesKey(CFStringCreateWithCString(nullptr, "types", kCFStringEncodingUTF8));
    CFRef<CFStringRef> presetsKey(CFStringCreateWithCString(nullptr, "presets", kCFStringEncodingUTF8));
    CFDictionarySetValue(root.get(), typesKey.get(), typeArray.get());
    CFDictionarySetValue(root.get(), presetsKey.get(), presetArray.get());
    CFRef<CFDataRef> xml(
        CFPropertyListCreateData(nullptr, root.get(), kCFPropertyListXMLFormat_v1_0, 0, nullptr));
    if (!xml) return VX_LOG_EVENT(kVXErrInternal);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return VX_LOG_EVENT(kVXErrFileWrite);
    file.write(reinterpret_cast<const char*>(CFDataGetBytePtr(xml.get())), CFDataGetLength(xml.get()));
    return file.commit() ? kVXNoErr : VX_LOG_EVENT(kVXErrFileWrite);
}

} // namespace VXNDPresetFile
