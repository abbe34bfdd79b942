/*
 * Reads and writes presets in two formats. One is a property list with a "types" array and a
 * "presets" array: parse checks it whole and copies it into plain Qt values, and ingestPreset then
 * saves those through a VXNDService. The other holds a single preset as a name line, a JSON line
 * and the raw archive; presetFileData builds it and writePreset puts it on disk. parseCategoryLine
 * reads that JSON line back, so a change to its keys has to be made in both places.
 * readCategoryPreview stands apart and only loads a picture from the user's preset folder.
 */
#include "vx/framework/VXNDPresetFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

// One preset taken out of the property list. The values are copies, so they outlive the list,
// which parse releases when it returns.
struct Entry {
    QString name;
    int32_t usage = 0;
    QByteArray data;
};

struct Parsed {
    QStringList types;
    std::vector<Entry> presets;
};

// Follows Core Foundation's Get rule: the value is borrowed from the dictionary and must not be
// released. A missing key gives null, which as() accepts.
CFTypeRef get(CFDictionaryRef dict, const char* key) {
    CFRef<CFStringRef> k(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
    return CFDictionaryGetValue(dict, k.get());
}

// A checked cast: null both for a missing value and for one of another Core Foundation type, so
// callers need one test for the two cases. The null test comes first because CFGetTypeID must not
// be asked about null.
template <typename T> T as(CFTypeRef value, CFTypeID type) {
    return value && CFGetTypeID(value) == type ? static_cast<T>(value) : nullptr;
}

// Fills `out` as it goes, so after an error it may hold the entries read before the bad one. Both
// callers pass a local Parsed and drop it on failure, which is why a broken file never leads to a
// part of its presets being used.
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
    // Null for bytes that are no property list. as() passes that null on, so malformed bytes and a
    // root that is not a dictionary are refused by the same test below.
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
        // A non-dictionary element leaves all three values null and is refused together with a
        // dictionary that lacks one of them or holds it with the wrong type.
        auto name = dict ? as<CFStringRef>(get(dict, "name"), CFStringGetTypeID()) : nullptr;
        auto usage = dict ? as<CFNumberRef>(get(dict, "usage"), CFNumberGetTypeID()) : nullptr;
        auto bytesRef = dict ? as<CFDataRef>(get(dict, "data"), CFDataGetTypeID()) : nullptr;
        if (!name || !usage || !bytesRef) return refuse("a preset without name, usage or data");
        Entry entry;
        entry.name = VXQtStringFromCF(name);
        CFNumberGetValue(usage, kCFNumberSInt32Type, &entry.usage);
        // The bytes are copied with their length, because the CFData belongs to the property list
        // and goes away with it. Zero bytes inside the data are kept.
        entry.data = QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(bytesRef)),
                                int(CFDataGetLength(bytesRef)));
        // One nameless preset refuses the whole file. The store would turn it down as well, but
        // only after the presets before it had been saved.
        if (entry.name.isEmpty()) return refuse("a preset without a name");
        out->presets.push_back(std::move(entry));
    }
    return kVXNoErr;
}

} // namespace

namespace VXNDPresetFile {

// Runs the full parse, so a file whose types are fine but whose presets are broken still answers
// an error. `types` is written only on success and may be null.
VXResult readTypesFromFile(const QString& path, QStringList* types) {
    Parsed parsed;
    if (VXResult err = parse(path, &parsed)) return err;
    if (types) *types = parsed.types;
    return kVXNoErr;
}

// The category is looked up and the file fully parsed before the first save, so an unknown
// category or a broken file stores nothing. `count` tells how many presets were saved, also after
// an error: with three presets and a failure on the third it is 2, and those two stay in the
// store.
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
        // No identifier is set here; VXNDService::storePreset makes one for a preset that comes
        // without. The name and category have to be set before the filter runs, since it is handed
        // the preset as it would be saved.
        VXNDPresetOwner preset(new VXNDPresetWrapper(entry.data, entry.usage));
        preset.get()->setName(entry.name);
        preset.get()->addCategoryID(categoryID);
        if (filter && !filter(*preset.get())) continue;
        if (VXResult err = service->savePreset(preset.get(), false, QString())) return VX_LOG_EVENT(err);
        if (count) ++*count;
    }
    return kVXNoErr;
}

// The counterpart of parse: the same keys and value types, written as an XML property list. The
// preset pointers are used without a null test, so the list must hold none.
VXResult writePresetFile(const QString& path, const QStringList& types,
                         const QList<VXNDPresetWrapper*>& presets) {
    // The type callbacks make the array retain what is appended, so each CFRef in the loops may
    // release its own reference at the end of its turn.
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
    // QSaveFile writes to a temporary file and replaces the target in commit, so a failure keeps
    // the previous file. It also remembers a failed write and lets commit answer false, which is
    // why the result of write is not looked at here.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return VX_LOG_EVENT(kVXErrFileWrite);
    file.write(reinterpret_cast<const char*>(CFDataGetBytePtr(xml.get())), CFDataGetLength(xml.get()));
    return file.commit() ? kVXNoErr : VX_LOG_EVENT(kVXErrFileWrite);
}

namespace {

QJsonArray jsonList(const QStringList& list) {
    QJsonArray a;
    for (const QString& s : list)
        a.append(s);
    return a;
}

// Lenient by design of the calls: a value that is missing or not an array counts as an empty
// array, and elements that are not strings are skipped.
QStringList stringList(const QJsonValue& v) {
    QStringList out;
    for (const QJsonValue& e : v.toArray())
        if (e.isString()) out.append(e.toString());
    return out;
}

} // namespace

// The result is the name, a newline, one line of compact JSON, a newline and the archive. The
// archive may hold any bytes, newlines too, because a reader takes everything after the second
// newline.
VXResult presetFileData(VXNDPresetWrapper* preset, VXNDPresetCategory* category,
                        const QMap<QString, VXNDPresetCategory*>& exported, QByteArray* bytes) {
    if (!preset || !category || !bytes) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    // The chain from the preset's category up to the package's top category
    // (at most as many steps as there are categories: a cycle stops it).
    QList<VXNDPresetCategory*> chain{category};
    // `exported` is keyed by category identifier. With A above B above C and a preset in C the
    // chain grows from [C] to [B, C] to [A, B, C]; the third turn finds no parent for A in the map
    // and stops. The order matters to VXNDService::storeIngestedPreset, which creates parents
    // before children.
    for (int guard = 0; guard < exported.size(); ++guard) {
        VXNDPresetCategory* parent = exported.value(chain.first()->parentUUID(), nullptr);
        if (!parent || chain.contains(parent)) break;
        chain.prepend(parent);
    }
    QJsonArray entries;
    for (VXNDPresetCategory* c : chain)
        entries.append(QJsonObject{{"id", c->getUUID()},
                                   {"parent", c->parentUUID()},
                                   {"name", c->name()},
                                   {"usage", c->usage()},
                                   {"type", c->type()},
                                   {"plugins", jsonList(c->pluginIDs())}});
    const QJsonObject line{{"preset", preset->getUUID()},
                           {"usage", preset->usage()},
                           {"plugins", jsonList(preset->pluginIDs())},
                           {"chain", entries}};
    QByteArray name = preset->name().toUtf8();
    // A line break in the name would push the JSON off the second line. The JSON needs no such
    // care, since its compact form escapes line breaks inside strings.
    name.replace('\n', ' ').replace('\r', ' ');
    *bytes = name + '\n' + QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n' + preset->data();
    return kVXNoErr;
}

VXResult writePreset(VXNDPresetWrapper* preset, const QString& path, VXNDPresetCategory* category,
                     const QMap<QString, VXNDPresetCategory*>& exported) {
    if (!preset || !category || path.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    QByteArray bytes;
    if (VXResult err = presetFileData(preset, category, exported, &bytes)) return err;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__);
    file.write(bytes);
    if (!file.commit()) return VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__);
    return kVXNoErr;
}

// Tells the JSON line from the semicolon form of a category line: false means the text is no
// usable chain and the caller should read it the other way. After false `out` may be partly filled
// and is not to be used.
bool parseCategoryLine(const QString& line, CategoryLine* out) {
    *out = CategoryLine();
    if (!line.startsWith(QLatin1Char('{'))) return false;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return false;
    const QJsonObject o = doc.object();
    if (!o.value("chain").isArray()) return false;
    out->presetID = o.value("preset").toString();
    out->usage = o.value("usage").toInt();
    out->plugins = stringList(o.value("plugins"));
    for (const QJsonValue& v : o.value("chain").toArray()) {
        const QJsonObject c = v.toObject();
        ChainEntry e;
        e.id = c.value("id").toString();
        e.parent = c.value("parent").toString();
        e.name = c.value("name").toString();
        e.type = c.value("type").toString();
        e.usage = c.value("usage").toInt();
        e.plugins = stringList(c.value("plugins"));
        // A chain entry needs an identifier and a name, for the store finds or creates a category
        // by them. One bad entry refuses the line instead of leaving a gap in the chain.
        if (e.id.isEmpty() || e.name.isEmpty()) return false;
        out->chain.append(e);
    }
    // True promises at least one chain entry; storeIngestedPreset takes the chain's last element
    // without asking again.
    return !out->chain.isEmpty();
}

// A category without a preview is no error: `png` stays empty and the result is kVXNoErr. The same
// holds when no user preset folder is set or the identifier cannot serve as a file name, so
// callers test the bytes and not only the code.
VXResult readCategoryPreview(VXNDService* service, const QString& categoryID, QByteArray* png) {
    if (!png) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    png->clear();
    if (!service || categoryID.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    VXNDServiceParams* params = service->params();
    if (!params || params->userPresetFileLocation().isEmpty()) return kVXNoErr;
    // The identifier is a file name of its own only when it is a plain one.
    if (categoryID.contains(QLatin1Char('/')) || categoryID.startsWith(QLatin1Char('.'))) return kVXNoErr;
    const QString path = QDir(params->userPresetFileLocation().toString())
                             .filePath(QStringLiteral("Category Previews/%1.png").arg(categoryID));
    if (!QFileInfo::exists(path)) return kVXNoErr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return VXLogEvent(kVXErrFileOpen, __FILE__, __LINE__);
    *png = file.readAll();
    return kVXNoErr;
}

} // namespace VXNDPresetFile
