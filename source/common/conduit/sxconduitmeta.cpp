// The catalog data of the catalog application's migration: "send_meta"
// (one photo's metadata, written as a ".varnelx" XMP sidecar and merged
// into the catalog) and "send_collection" (a collection that becomes an
// album; virtual copies become versions), with the version naming rules.

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "sxconduitmgr.h"
#include "sxsettings.h"
#include "sxundocmdcreateversion.h"
#include "vx/core/TessolFileUtils.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/ipc/VXLink.h"

namespace {
const char* const kMetaCategory = "SXConduitMgr";
// Passed to the catalog's update() and copyMetadata() by way of storeFlags(). It is set only while
// the settings ask for non-destructive sidecars; otherwise those calls get 0.
constexpr uint32_t kStoreWithSidecars = 0x4000;

// Some callers hand over a result without testing it first, so err may be kVXNoErr here as well as
// a failure.
void logMetaFailure(VXResult err, int line) {
    VXLogEvent(err, "sxconduitmeta.qt", line);
}

// The text goes through a "%s" format, so a percent sign inside it is printed and not read as a
// format directive.
void logText(const char* text) {
    VXLogWithParams(kVXLogInfo, kMetaCategory, 0, "%s", text);
}

// The setting is read on each call, so a change in the preferences applies from the next store on.
// Creating a version and copying its metadata both use this, which keeps the two stores in step.
uint32_t storeFlags() {
    return SXSettings::sharedInstance()->writeNonDestructiveSidecars() ? kStoreWithSidecars : 0;
}

// The body as a dictionary: the parsed property-list body, or a raw body
// that parses as one. Null (nothing to release) when it is neither.
CFDictionaryRef copyBodyDictionary(VXHttpMessageRef request) {
    // The content is borrowed from the message. The retain turns it into a reference of the
    // caller's own, so that both ways out of this function are released the same way, with one
    // CFRelease.
    if (CFDictionaryRef content = VXHttpMessageGetContent(request)) {
        CFRetain(content);
        return content;
    }
    CFDataRef raw = VXHttpMessageGetRawContent(request);
    if (!raw) return nullptr;
    CFPropertyListRef plist = CFPropertyListCreateWithData(nullptr, raw, 0, nullptr, nullptr);
    // The parsed list is already owned here, so it passes to the caller without another retain.
    if (plist && CFGetTypeID(plist) == CFDictionaryGetTypeID()) return static_cast<CFDictionaryRef>(plist);
    // A body can be a valid property list and still not be a dictionary, an array for example.
    // That object is dropped here, or it would leak.
    if (plist) CFRelease(plist);
    return nullptr;
}

// A missing parameter comes back as an empty string. Callers test with isEmpty() or compare the
// text, so "not sent" and "sent empty" are treated alike.
QString metaParamString(VXHttpMessageRef request, const char* key) {
    CFStringRef value = VXHttpMessageGetParamString(request, key);
    return value ? VXQtStringFromCF(value) : QString();
}

// Gives an empty string for a missing key, as metaParamString() does for parameters. The result is
// a QString of its own and outlives the dictionary, which lets handleSendCollection() release the
// body early.
QString dictQString(CFDictionaryRef dict, const char* key) {
    CFStringRef s = VXLinkDictGetString(dict, key);
    return s ? VXQtStringFromCF(s) : QString();
}

// --- XMP from the catalog application's metadata domains ----------------------------

struct Namespace {
    const char* prefix;
    const char* uri;
};
// This table does two jobs: knownPrefix() accepts only the prefixes listed here, and the packet
// declares each of them. A prefix newly used in kDomains or kExifElsewhere needs a row here too,
// or its keys are left out of the sidecar.
const Namespace kNamespaces[] = {
    {"dc", "http://purl.org/dc/elements/1.1/"},
    {"xmp", "http://ns.adobe.com/xap/1.0/"},
    {"xmpRights", "http://ns.adobe.com/xap/1.0/rights/"},
    {"xmpMM", "http://ns.adobe.com/xap/1.0/mm/"},
    {"tiff", "http://ns.adobe.com/tiff/1.0/"},
    {"exif", "http://ns.adobe.com/exif/1.0/"},
    {"photoshop", "http://ns.adobe.com/photoshop/1.0/"},
    {"lr", "http://ns.adobe.com/lightroom/1.0/"},
    {"Iptc4xmpCore", "http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/"},
    {"aux", "http://ns.adobe.com/exif/1.0/aux/"},
    {"exifEX", "http://cipa.jp/exif/1.0/"},
};
// EXIF fields that XMP keeps in other namespaces: written there, so that
// readers of the sidecar (the catalog among them) find the camera.
const std::pair<const char*, const char*> kExifElsewhere[] = {
    {"Make", "tiff"}, {"Model", "tiff"}, {"Orientation", "tiff"}, {"LensModel", "exifEX"}};
// The domains of the body and the namespace their plain keys go to ("xmp"
// keys carry their own prefix).
const std::pair<const char*, const char*> kDomains[] = {
    {"exif", "exif"}, {"iptc", "Iptc4xmpCore"}, {"xmp", nullptr}, {"ps", "photoshop"}, {"lr", "lr"}};

// The comparison is exact and case-sensitive: "dc" is known, "DC" and an empty prefix are not.
bool knownPrefix(const QString& prefix) {
    for (const Namespace& ns : kNamespaces)
        if (prefix == QLatin1String(ns.prefix)) return true;
    return false;
}

// Accepts ASCII names that start with a letter or underscore. The colon is not among the allowed
// characters, so a key such as "dc:a:b", whose local part is "a:b", is turned down. The expression
// is static and so is built once.
bool isXmlName(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.-]*$"));
    return re.match(name).hasMatch();
}

// Makes text fit for element content and for a double-quoted attribute. Control characters below
// 0x20 are dropped, a carriage return included, because XML 1.0 has no way to carry most of them;
// newline and tab are kept.
QString xmlEscape(const QString& text) {
    QString out;
    for (QChar c : text) {
        if (c == QLatin1Char('&'))
            out += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            out += QLatin1String("&gt;");
        else if (c == QLatin1Char('"'))
            out += QLatin1String("&quot;");
        else if (c.unicode() < 0x20 && c != QLatin1Char('\n') && c != QLatin1Char('\t'))
            continue;
        else
            out += c;
    }
    return out;
}

// Turns a string, boolean or number into text. The ok flag is needed because an empty string is a
// valid value: only ok tells it from a type that has no text form here, such as a date, data or a
// nested dictionary.
QString scalarText(CFTypeRef value, bool* ok) {
    *ok = true;
    if (CFGetTypeID(value) == CFStringGetTypeID()) return VXQtStringFromCF(static_cast<CFStringRef>(value));
    // CFBoolean has a type ID of its own, apart from CFNumber, so a flag is written as "True" or
    // "False", the spelling XMP uses, and not as 1 or 0.
    if (CFGetTypeID(value) == CFBooleanGetTypeID())
        return CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? QStringLiteral("True")
                                                                   : QStringLiteral("False");
    if (CFGetTypeID(value) == CFNumberGetTypeID()) {
        auto n = static_cast<CFNumberRef>(value);
        // Whole numbers and fractions part here so that integers keep all 64 bits; going through a
        // double would round those above 2^53.
        if (CFNumberIsFloatType(n)) {
            double d = 0;
            CFNumberGetValue(n, kCFNumberDoubleType, &d);
            // Twelve significant digits hide binary rounding: an aperture of 2.8 is written "2.8",
            // and one third becomes "0.333333333333". Trailing zeros are not printed.
            return QString::number(d, 'g', 12);
        }
        int64_t i = 0;
        CFNumberGetValue(n, kCFNumberSInt64Type, &i);
        return QString::number(i);
    }
    *ok = false;
    return QString();
}

// Builds one property element. The name goes in unescaped, so the caller must have checked prefix
// and local part first; only values are escaped here. Both strings are given to a single arg()
// call, which replaces the markers in one pass, so a "%1" inside a value stays as it is.
QString propertyXml(const QString& qname, CFTypeRef value) {
    // These three Dublin Core properties are language alternatives in XMP, so a single text is
    // wrapped in an Alt list with an "x-default" entry instead of being written as a plain value.
    const bool langAlt = qname == QLatin1String("dc:title") || qname == QLatin1String("dc:description") ||
                         qname == QLatin1String("dc:rights");
    bool ok = false;
    // Arrays are handled before the language test, so an array becomes an unordered Bag whatever
    // the property is called.
    if (CFGetTypeID(value) == CFArrayGetTypeID()) {
        auto array = static_cast<CFArrayRef>(value);
        QString items;
        for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
            QString t = scalarText(CFArrayGetValueAtIndex(array, i), &ok);
            // An element without a text form is skipped and the others are kept. If none is left,
            // the property is written with an empty Bag.
            if (ok) items += QStringLiteral("<rdf:li>%1</rdf:li>").arg(xmlEscape(t));
        }
        return QStringLiteral("<%1><rdf:Bag>%2</rdf:Bag></%1>").arg(qname, items);
    }
    const QString text = scalarText(value, &ok);
    // A single value of an unsupported type yields no element at all; the caller appends the empty
    // string and goes on.
    if (!ok) return QString();
    if (langAlt)
        return QStringLiteral("<%1><rdf:Alt><rdf:li xml:lang=\"x-default\">%2</rdf:li></rdf:Alt></%1>")
            .arg(qname, xmlEscape(text));
    return QStringLiteral("<%1>%2</%1>").arg(qname, xmlEscape(text));
}

// An XMP packet from the five domains. Keys that are not plain XML names
// or name an unknown namespace are left out (and logged), so nothing a peer
// sends can change the packet's structure.
QByteArray xmpPacketFromBody(CFDictionaryRef body) {
    QString props;
    for (const auto& domain : kDomains) {
        CFDictionaryRef dict = VXLinkDictGetDict(body, domain.first);
        // A body need not hold every domain. One that is absent adds nothing, and a body with none
        // of them still gives a well-formed packet without properties.
        if (!dict) continue;
        const CFIndex count = CFDictionaryGetCount(dict);
        std::vector<const void*> keys(static_cast<size_t>(count)), values(static_cast<size_t>(count));
        // Fills two parallel arrays, so keys[i] belongs to values[i]. The pointers are borrowed
        // from the dictionary and hold only while the body is alive.
        CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
        for (CFIndex i = 0; i < count; ++i) {
            if (CFGetTypeID(keys[i]) != CFStringGetTypeID()) continue;
            const QString key = VXQtStringFromCF(static_cast<CFStringRef>(keys[i]));
            // In a domain with a fixed namespace the key is the local name. In the "xmp" domain
            // the key is split at its first colon: "dc:subject" gives "dc" and "subject". A key
            // without a colon gives itself as prefix and an empty local name, which the test below
            // refuses.
            QString prefix =
                domain.second ? QString::fromLatin1(domain.second) : key.section(QLatin1Char(':'), 0, 0);
            // "Make" from the exif domain is written as tiff:Make, while "FNumber" stays
            // exif:FNumber. The table holds bare names, so a key "exif:Make" from the "xmp" domain
            // does not match and keeps its prefix.
            if (prefix == QLatin1String("exif"))
                for (const auto& moved : kExifElsewhere)
                    if (key == QLatin1String(moved.first)) prefix = QLatin1String(moved.second);
            QString local = domain.second ? key : key.section(QLatin1Char(':'), 1);
            // Both halves must pass because propertyXml() puts the name into the markup as it is.
            // A refused key costs only itself; the rest of the metadata is still written.
            if (!knownPrefix(prefix) || !isXmlName(local)) {
                VXLogWithParams(kVXLogTrace, kMetaCategory, kVXErrBadArgument,
                                "send_meta: metadata key %s left out", key.toUtf8().constData());
                continue;
            }
            props += propertyXml(prefix + QLatin1Char(':') + local, static_cast<CFTypeRef>(values[i]));
        }
    }
    // Every namespace of the table is declared, used or not, so no property accepted above can end
    // up with an undeclared prefix.
    QString nsDecl;
    for (const Namespace& ns : kNamespaces)
        nsDecl += QStringLiteral(" xmlns:%1=\"%2\"").arg(QLatin1String(ns.prefix), QLatin1String(ns.uri));
    // The begin attribute holds the character U+FEFF, from which a scanner can tell the packet's
    // encoding. The arg() call applies to the last literal alone and fills in both strings in one
    // pass, so percent signs in the metadata are not taken for markers.
    const QString packet =
        QStringLiteral("<?xpacket begin=\"") + QChar(0xFEFF) +
        QStringLiteral("\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                       "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                       "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                       "<rdf:Description rdf:about=\"\"%1>%2</rdf:Description></rdf:RDF></x:xmpmeta>\n"
                       "<?xpacket end=\"w\"?>")
            .arg(nsDecl, props);
    return packet.toUtf8();
}

// Gives the body as property-list XML for the migration cache, or an empty array when it cannot be
// serialised. The QByteArray copies the bytes, so the CFData can be released before returning.
QByteArray xmlOfDictionary(CFDictionaryRef dict) {
    CFDataRef data = CFPropertyListCreateData(nullptr, dict, kCFPropertyListXMLFormat_v1_0, 0, nullptr);
    if (!data) return QByteArray();
    QByteArray out(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), int(CFDataGetLength(data)));
    CFRelease(data);
    return out;
}
} // namespace

// --- Names --------------------------------------------------------------------------

VXResult SXConduitMgr::sidecarPathForPhoto(const VXQtPath& photo, const QString& lrId, VXQtPath* out) {
    // The output is cleared before any check, so a caller that gets an error is not left with a
    // path from an earlier call.
    if (out) *out = VXQtPath();
    if (!out || photo.isEmpty()) return VXLogEvent(kVXErrBadArgument, "sxconduitmeta.qt", __LINE__);
    // The id comes from the catalog application: it becomes part of a file
    // name, so it must not leave the photo's folder or hide characters.
    for (QChar c : lrId)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return VXLogEvent(kVXErrBadArgument, "sxconduitmeta.qt", __LINE__);
    // The length is counted in UTF-16 units, and an id of exactly 128 still passes. An empty id is
    // valid and stands for the photo itself.
    if (lrId.contains(QLatin1String("..")) || lrId.size() > 128)
        return VXLogEvent(kVXErrBadArgument, "sxconduitmeta.qt", __LINE__);
    // An id "42" adds "-version42" between the base name and the extension, so the sidecar of a
    // virtual copy does not overwrite the one of the photo it was made from.
    QString name = photo.baseName();
    if (!lrId.isEmpty()) name += QStringLiteral("-version") + lrId;
    name += QStringLiteral(".varnelx");
    *out = photo.pathOnly().append(name);
    return kVXNoErr;
}

// Proposes the next name after one that is taken: "Trip" becomes "Trip_1", "Trip_1" becomes
// "Trip_2" and "Trip_9" becomes "Trip_10". The first underscore followed by a digit marks where
// the counter starts.
QString SXConduitMgr::nextAlbumName(const QString& taken) {
    static const QRegularExpression re(QStringLiteral("_\\d"));
    const QRegularExpressionMatch m = re.match(taken);
    if (!m.hasMatch()) return taken + QStringLiteral("_1");
    const int at = m.capturedStart();
    bool ok = false;
    // All text after the underscore has to be a number. If it is not, or it does not fit an int,
    // counting starts again from 0, so "Trip_2b" becomes "Trip_1".
    int number = taken.mid(at + 1).toInt(&ok);
    if (!ok || number < 0) number = 0;
    // The sum is done in 64 bits because the parsed number may be the largest int: 2147483647 goes
    // on to 2147483648 instead of overflowing.
    return taken.left(at) + QLatin1Char('_') + QString::number(qint64(number) + 1);
}

VXResult SXConduitMgr::versionNumber(const QString& photoName, const QString& versionName, int* number) {
    if (!number) return kVXErrBadArgument;
    // The start value -1 means that nothing was parsed. *number is written only for a result of 0
    // or more, so otherwise the caller's own value stays in place.
    int32_t n = -1;
    const VXResult err = SXUndoCmdCreateVersion::parseVersionNumber(photoName, versionName, &n);
    if (n >= 0) *number = n;
    return err;
}

// Lists the names already used by the versions of a photo. For a version the list is that of its
// original, so siblings are compared with each other. An error can leave the list partly filled,
// so it is to be used only on success.
VXResult SXConduitMgr::existingVersionNames(const SXConduitCatalogItem& photo, QStringList* names) {
    names->clear();
    SXConduitCatalogItem original = photo;
    if (photo.type == SXConduitCatalogItem::kVersion) {
        // Without the original's id there is no way to reach the sibling versions, so the call
        // fails instead of returning an empty list that would read as "no names taken".
        if (photo.originalID.isEmpty()) return VXLogEvent(kVXErrNoOriginal, "sxconduitmeta.qt", __LINE__);
        if (VXResult err = catalog()->readItemByID(photo.originalID, &original)) {
            logMetaFailure(err, __LINE__);
            return err;
        }
    }
    QList<VXExploreKey> keys;
    if (VXResult err = catalog()->versionKeys(original.key, &keys)) {
        logMetaFailure(err, __LINE__);
        return err;
    }
    for (const VXExploreKey& key : keys) {
        SXConduitCatalogItem version;
        if (VXResult err = catalog()->readItem(key, &version)) {
            logMetaFailure(err, __LINE__);
            return err;
        }
        names->append(version.name);
    }
    return kVXNoErr;
}

// A new name has to avoid two sets: the names of the versions in the catalog, and the files in the
// photo's folder, which the function passed to makeVersionName() looks up.
VXResult SXConduitMgr::uniqueVersionName(QString* out, const SXConduitCatalogItem& photo) {
    out->clear();
    if (photo.path.isEmpty()) return VXLogEvent(kVXErrBadArgument, "sxconduitmeta.qt", __LINE__);
    QStringList names;
    if (VXResult err = existingVersionNames(photo, &names)) return err;
    // The browse module's versions are named the same way.
    const VXQtPath folder = photo.path.pathOnly();
    *out =
        SXUndoCmdCreateVersion::makeVersionName(photo.path.filename(), names, [&folder](const QString& name) {
            return folder.append(name).exists();
        });
    return kVXNoErr;
}

// Creates a catalog version of a photo, or of another version, and returns the stored item in
// *out, which is written only on success. Callers go on to use its id and key, so update() gets
// the item by address and the copy is taken afterwards.
VXResult SXConduitMgr::createVersion(const VXExploreKey& photoKey, SXConduitCatalogItem* out) {
    if (!catalog()->available()) return VXLogEvent(kVXErrNotFound, "sxconduitmeta.qt", __LINE__);
    if (!photoKey.isValid()) return VXLogEvent(kVXErrBadArgument, "sxconduitmeta.qt", __LINE__);
    SXConduitCatalogItem photo;
    if (catalog()->readItem(photoKey, &photo) != kVXNoErr)
        return VXLogEvent(kVXErrNotFound, "sxconduitmeta.qt", __LINE__);
    if (photo.type != SXConduitCatalogItem::kPhoto && photo.type != SXConduitCatalogItem::kVersion)
        return VXLogEvent(kVXErrNotFound, "sxconduitmeta.qt", __LINE__);
    // A version of a version is attached to the same original photo, so versions do not form
    // chains.
    const QString originalID = photo.type == SXConduitCatalogItem::kVersion ? photo.originalID : photo.id;
    if (originalID.isEmpty()) return VXLogEvent(kVXErrNoMemory, "sxconduitmeta.qt", __LINE__);
    SXConduitCatalogItem version;
    version.type = SXConduitCatalogItem::kVersion;
    version.originalID = originalID;
    if (VXResult err = uniqueVersionName(&version.name, photo)) return err;
    if (version.name.isEmpty()) return VXLogEvent(kVXErrVersionName, "sxconduitmeta.qt", __LINE__);
    // The version shares the photo's file and parent; what sets it apart is its name, type and
    // original id.
    version.path = photo.path;
    version.parent = photo.parent;
    version.created = photo.created;
    // Both times start from the modification time of the photo's file, not from the photo item's
    // own modified time.
    version.modified = photo.fileModified;
    version.fileModified = photo.fileModified;
    if (VXResult err = catalog()->update(&version, storeFlags())) {
        logMetaFailure(err, __LINE__);
        return err;
    }
    *out = version;
    return kVXNoErr;
}

VXResult SXConduitMgr::copyMetadataToVersion(const VXExploreKey& photo, const SXConduitCatalogItem& version) {
    // The version must already be stored, as it is after createVersion(): an item that was only
    // filled in has no id to copy to.
    if (!photo.isValid() || version.id.isEmpty())
        return VXLogEvent(kVXErrBadArgument, "sxconduitmeta.qt", __LINE__);
    if (!catalog()->available()) return VXLogEvent(kVXErrNotFound, "sxconduitmeta.qt", __LINE__);
    VXResult err = catalog()->copyMetadata(photo, version, storeFlags());
    logMetaFailure(err, __LINE__);
    return err;
}

// --- "send_collection" ------------------------------------------------------------------

VXResult SXConduitMgr::handleSendCollection(VXHttpMessageRef request, CFMutableDictionaryRef) {
    if (!catalog()->available()) return kVXErrCatalogUnavailable;
    if (!albums()->available()) return kVXErrNullObject;
    // Set before the body is read, so it also holds when the collection is refused further down.
    // handleOpenLayersAsBrowse() clears it when a migration begins.
    mHaveVersionGuids = true;
    CFDictionaryRef body = copyBodyDictionary(request);
    if (!body) return VXLogEvent(kVXErrBadMessage, "sxconduitmeta.qt", __LINE__);
    logText("SXConduitMgr::CreateAlbum - > Creating album");

    // First pass: every photo a peer names is checked before the catalog
    // changes, so a refused collection leaves nothing half made.
    CFArrayRef photos = VXLinkDictGetArray(body, "photos");
    // Holds copies of the strings, so the body can be released before the catalog work starts.
    struct Entry {
        QString path, lrId;
    };
    QList<Entry> entries;
    // Without a "photos" array the loop does not run, and the album is created empty.
    for (CFIndex i = 0; photos && i < CFArrayGetCount(photos); ++i) {
        CFTypeRef v = CFArrayGetValueAtIndex(photos, i);
        // Entries that are not dictionaries or have no path are passed over, whereas a path that
        // is relative or does not name a file refuses the whole collection.
        if (CFGetTypeID(v) != CFDictionaryGetTypeID()) continue;
        Entry e{dictQString(static_cast<CFDictionaryRef>(v), "path"),
                dictQString(static_cast<CFDictionaryRef>(v), "lrId")};
        if (e.path.isEmpty()) continue;
        const QFileInfo info(e.path);
        if (!info.isAbsolute() || !info.isFile()) {
            CFRelease(body);
            return VXLogEvent(kVXErrBadArgument, "sxconduitmeta.qt", __LINE__);
        }
        entries.append(e);
    }
    CFRelease(body);

    QList<VXExploreKey> albumPhotos;
    // Second pass, which changes the catalog. The first error ends the command before an album is
    // created.
    for (const Entry& e : entries) {
        const VXQtPath path(e.path);
        bool found = false;
        VXExploreKey key;
        // The photo is made known to the catalog before its key is asked for. Each later step runs
        // only if the one before it succeeded.
        VXResult err = catalog()->discoverPhoto(path, &found);
        if (!err) err = catalog()->keyFromPath(path, &key);
        // An entry with an lrId is a virtual copy: it gets a version of its own with the photo's
        // metadata, and that version goes into the album in place of the photo.
        if (!err && !e.lrId.isEmpty()) {
            SXConduitCatalogItem photo, version;
            err = catalog()->readItem(key, &photo);
            if (!err) err = createVersion(key, &version);
            if (!err) err = copyMetadataToVersion(key, version);
            VXExploreKey versionKey;
            if (!err) err = catalog()->keyFromID(version.id, &versionKey);
            if (!err) {
                albumPhotos.append(versionKey);
                // Remembers which version stands for this copy, so that a later send_meta with the
                // same lrId fills that version instead of creating another.
                mVersionGuids.insert(e.lrId, version.id);
            }
        } else if (!err) {
            albumPhotos.append(key);
            VXLogWithParams(kVXLogInfo, kMetaCategory, 0, "SXConduitMgr::CreateAlbum -> adding path %s",
                            e.path.toUtf8().constData());
        }
        if (err) {
            logMetaFailure(err, __LINE__);
            return err;
        }
    }

    // Only a request that names this host changes the host kind; with any other value the kind set
    // earlier stays.
    if (metaParamString(request, "host").compare(QLatin1String("lightroom"), Qt::CaseInsensitive) == 0)
        mHostKind = kHostLightroom;
    QString name = metaParamString(request, "collectionName");
    VXLogWithParams(kVXLogInfo, kMetaCategory, 0, "SXConduitMgr::CreateAlbum -> AlbumName %s",
                    name.toUtf8().constData());
    const QString parent = metaParamString(request, "collectionParent");
    // Tries up to five names. When "Trip" is taken, "Trip_1" to "Trip_4" are tried in turn.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (albums()->albumExists(name)) {
            name = nextAlbumName(name);
            continue;
        }
        if (VXResult err = albums()->createMigrationAlbum(name, albumPhotos)) {
            logMetaFailure(err, __LINE__);
        } else if (!parent.isEmpty() && parent != QLatin1String("0")) {
            // No parent, or "0", leaves the album where it was created. A failed move is only
            // logged, since the album exists by then.
            logMetaFailure(albums()->moveMigrationAlbumToParent(name, parent), __LINE__);
        }
        // Reached once a free name was tried, whether or not creation worked: only a taken name
        // leads to another attempt.
        break;
    }
    logText("SXConduitMgr::CreateAlbum - > Album Created");
    return kVXNoErr;
}

// --- "send_meta" -----------------------------------------------------------------------

VXResult SXConduitMgr::handleSendMeta(VXHttpMessageRef request, CFMutableDictionaryRef) {
    // With no catalog, or with a body that is not a dictionary, the command does nothing and
    // reports success. send_collection reports an error in both cases.
    if (!catalog()->available()) return kVXNoErr;
    CFDictionaryRef body = copyBodyDictionary(request);
    if (!body) return kVXNoErr;
    const QString pathText = metaParamString(request, "path");
    VXResult err = kVXNoErr;
    // The sidecar is written beside the photo a peer names: only an
    // existing file gives a folder to write into.
    if (!QFileInfo(pathText).isAbsolute() || !QFileInfo(pathText).isFile())
        err = VXLogEvent(kVXErrBadArgument, "sxconduitmeta.qt", __LINE__);
    if (!err) err = sendMetaBody(body, VXQtPath(pathText));
    // A single release covers a refused path as well as a finished or failed sendMetaBody(), which
    // only borrows the body.
    CFRelease(body);
    return err;
}

// Writes the sidecar first and brings the catalog up to date after it. With an lrId the metadata
// ends up in a version and the sidecar is removed again; without one it goes to the photo and the
// sidecar stays beside it.
VXResult SXConduitMgr::sendMetaBody(CFDictionaryRef body, const VXQtPath& photoPath) {
    CFDictionaryRef crs = VXLinkDictGetDict(body, "crs");
    const QString lrId = crs ? dictQString(crs, "lrId") : QString();
    VXQtPath sidecar;
    if (VXResult err = sidecarPathForPhoto(photoPath, lrId, &sidecar)) return err;

    // Written through the application's hidden temporary: a failed write
    // leaves no partial sidecar in the photo's folder, and one a kill cut
    // short is removed by the next writer there.
    const QByteArray packet = xmpPacketFromBody(body);
    if (!TessolFileUtils::WriteFile(QFile::encodeName(sidecar.toString()).toStdString(), packet.constData(),
                                    size_t(packet.size())))
        return VXLogEvent(kVXErrFileWrite, "sxconduitmeta.qt", __LINE__);
    // The time is read back from the file after the write, so this call has to come after
    // WriteFile().
    if (VXResult err =
            catalog()->fastForwardMetafiles(sidecar, QFileInfo(sidecar.toString()).lastModified())) {
        logMetaFailure(err, __LINE__);
        return err;
    }
    logText("SXConduitMgr::handleSendMetaData - > Writing out varnelx");
    // Until the catalog is ready, the sidecar on disk is the whole result. The command still
    // succeeds, and neither the migration cache nor the catalog item is touched.
    if (!catalog()->isReady()) {
        logText("SXConduitMgr::handleSendMetaData - > Explore not ready, Ignoring MetaData file");
        return kVXNoErr;
    }

    VXExploreKey key;
    SXConduitCatalogItem item;
    VXResult err = catalog()->keyFromPath(photoPath, &key);
    if (!err) err = catalog()->readItem(key, &item);
    // Entered only when the photo could not be looked up, and left on the first success. The key
    // lookup and the read decide whether the photo is there; the found flag is not consulted.
    for (int attempt = 0; err && attempt < 5; ++attempt) {
        logText("SXConduitMgr::handleSendMetaData - > Can't find photo, discover photo");
        bool found = false;
        err = catalog()->discoverPhoto(photoPath, &found);
        if (!err) err = catalog()->keyFromPath(photoPath, &key);
        if (!err) err = catalog()->readItem(key, &item);
        if (!err) logText("SXConduitMgr::handleSendMetaData - > Found photo");
    }
    if (err) {
        logMetaFailure(err, __LINE__);
        return err;
    }

    // This is the body as the peer sent it, with "crs" and the other dictionaries that the XMP
    // packet does not carry.
    const QByteArray bodyXml = xmlOfDictionary(body);
    if (!lrId.isEmpty()) {
        logText("SXConduitMgr::handleSendMetaData - > Migrating virtual copy");
        QString versionID;
        VXExploreKey versionKey;
        // The copy's metadata goes to the version that stands for it, never
        // onto the original photo; a mapped version that has gone since is
        // made again.
        if (mVersionGuids.contains(lrId) &&
            catalog()->keyFromID(mVersionGuids.value(lrId), &versionKey) == kVXNoErr) {
            // take() uses the mapping up. A further body with the same lrId finds none and goes
            // through the branch below, unless a collection has stored a new one by then.
            versionID = mVersionGuids.take(lrId);
            key = versionKey;
        } else {
            mVersionGuids.remove(lrId);
            SXConduitCatalogItem version;
            // Here key is still the original photo's, which both calls need; it is switched to the
            // version only after the copy. Both log their own failures, so the error is returned
            // without another log line.
            if ((err = createVersion(key, &version))) return err;
            if ((err = copyMetadataToVersion(key, version))) return err;
            versionID = version.id;
            key = version.key;
        }
        // The steps run in this order and stop at the first failure: cache the body under the
        // version's id, read the version back, then merge the sidecar into it.
        if ((err = migrationCache()->store(photoPath, versionID, bodyXml)) ||
            (err = catalog()->readItem(key, &item)) ||
            (err = catalog()->mergeSidecarMetadata(key, sidecar))) {
            logMetaFailure(err, __LINE__);
            return err;
        }
        // Once merged, the copy's sidecar has served its purpose. After an error above it is left
        // in the folder.
        QFile::remove(sidecar.toString());
    } else {
        logText("SXConduitMgr::handleSendMetaData - > Sending metadata to migration cache");
        // The empty version id files the body under the photo itself.
        if ((err = migrationCache()->store(photoPath, QString(), bodyXml))) {
            logMetaFailure(err, __LINE__);
            return err;
        }
        logText("SXConduitMgr::handleSendMetaData - > Updating sidecar");
        QList<VXQtPath> files;
        // The list is needed only for the count in the log, so a failure here does not stop the
        // update.
        logMetaFailure(catalog()->metadataFiles(key, &files), __LINE__);
        VXLogWithParams(kVXLogInfo, kMetaCategory, 0,
                        "SXConduitMgr::handleSendMetaData number of meta data files %i", int(files.size()));
        if ((err = catalog()->updateFromSidecar(key, QStringLiteral("varnelx")))) {
            logMetaFailure(err, __LINE__);
            return err;
        }
    }
    VXLogWithParams(kVXLogInfo, kMetaCategory, 0, "SXConduitMgr::handleSendMetaData -> Saving MetaData %s",
                    sidecar.toString().toUtf8().constData());
    return kVXNoErr;
}
