#include "sxlrmigrationcachemgr.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <unistd.h>
#include <vector>

#include "sxhostconfig.h"
#include "sxmigrationstackfactory.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/framework/VXQtPathUtils.h"

namespace {
const char* const kCategory = "SXLrMigrationCacheMgr";
const QByteArray kMetaFile("MetaFile");
const QByteArray kRenderedFile("RenderedFile");

void logText(const char* text) {
    VXLogWithParams(kVXLogInfo, kCategory, 0, "%s", text);
}

VXResult logged(VXResult err, int line) {
    VXLogEvent(err, "sxlrmigrationcachemgr.qt", line);
    return err;
}

// The catalog application renders its look as an image file: a rendered
// file of any other kind (a script, a document) is refused.
bool isRenderedImageName(const QString& name) {
    static const QStringList suffixes = {"jpg",  "jpeg", "jpe",  "tif", "tiff", "png",
                                         "webp", "heic", "heif", "psd", "bmp"};
    return suffixes.contains(QFileInfo(name).suffix().toLower());
}

// An id from the catalog application becomes part of a file name: plain
// text that stays in the entry's folder only.
bool isPlainNamePart(const QString& text) {
    if (text.contains(QLatin1String("..")) || text.size() > 128) return false;
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return false;
    return true;
}

// Deeper nesting than any develop setting has is left out (and never
// recursed into).
constexpr int kMaxDepth = 16;

QVariant variantFromCFType(CFTypeRef value, int depth = 0);

QVariantMap variantMapFromCFDictionary(CFDictionaryRef dict, int depth = 0) {
    QVariantMap out;
    if (!dict || depth > kMaxDepth) return out;
    const CFIndex count = CFDictionaryGetCount(dict);
    std::vector<const void*> keys(static_cast<size_t>(count)), values(static_cast<size_t>(count));
    CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
    for (CFIndex i = 0; i < count; ++i) {
        if (CFGetTypeID(keys[size_t(i)]) != CFStringGetTypeID()) continue;
        out.insert(VXQtStringFromCF(static_cast<CFStringRef>(keys[size_t(i)])),
                   variantFromCFType(static_cast<CFTypeRef>(values[size_t(i)]), depth + 1));
    }
    return out;
}

QVariant variantFromCFType(CFTypeRef value, int depth) {
    if (!value || depth > kMaxDepth) return QVariant();
    const CFTypeID type = CFGetTypeID(value);
    if (type == CFStringGetTypeID()) return VXQtStringFromCF(static_cast<CFStringRef>(value));
    if (type == CFBooleanGetTypeID()) return bool(CFBooleanGetValue(static_cast<CFBooleanRef>(value)));
    if (type == CFNumberGetTypeID()) {
        auto n = static_cast<CFNumberRef>(value);
        if (CFNumberIsFloatType(n)) {
            double d = 0;
            CFNumberGetValue(n, kCFNumberDoubleType, &d);
            return d;
        }
        if (CFNumberGetType(n) == kCFNumberIntType) {
            int i = 0;
            CFNumberGetValue(n, kCFNumberIntType, &i);
            return i;
        }
        qint64 i = 0;
        CFNumberGetValue(n, kCFNumberSInt64Type, &i);
        return i;
    }
    if (type == CFDictionaryGetTypeID())
        return variantMapFromCFDictionary(static_cast<CFDictionaryRef>(value), depth + 1);
    if (type == CFArrayGetTypeID()) {
        auto array = static_cast<CFArrayRef>(value);
        QVariantList list;
        bool allText = true;
        for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
            const QVariant v = variantFromCFType(CFArrayGetValueAtIndex(array, i), depth + 1);
            allText = allText && v.type() == QVariant::String;
            list.append(v);
        }
        if (!allText) return list;
        QStringList strings;
        for (const QVariant& v : list)
            strings.append(v.toString());
        return strings;
    }
    return QVariant();
}

// The body as a dictionary, or null (nothing to release).
CFDictionaryRef copyDictionary(const QByteArray& bytes) {
    if (bytes.isEmpty()) return nullptr;
    CFDataRef data =
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.constData()), CFIndex(bytes.size()));
    CFPropertyListRef plist =
        data ? CFPropertyListCreateWithData(nullptr, data, 0, nullptr, nullptr) : nullptr;
    if (data) CFRelease(data);
    if (plist && CFGetTypeID(plist) == CFDictionaryGetTypeID()) return static_cast<CFDictionaryRef>(plist);
    if (plist) CFRelease(plist);
    return nullptr;
}

QString dictString(CFDictionaryRef dict, CFStringRef key) {
    const void* v = dict ? CFDictionaryGetValue(dict, key) : nullptr;
    if (!v || CFGetTypeID(v) != CFStringGetTypeID()) return QString();
    return VXQtStringFromCF(static_cast<CFStringRef>(v));
}

// The journal: one line a change, "+ key meta rendered sum" for an entry as
// it is now and "- key sum" for a key without one; each field base64 ("-"
// for an empty one), the sum the FNV-1a hash of what precedes it. The
// mapping file is rewritten once the journal holds one line for every
// kJournalShare entries (at least one): a store writes a bounded share of
// the mapping on average, whatever the cache's size.
constexpr int64_t kJournalShare = 32;

QByteArray journalSum(const QByteArray& text) {
    uint64_t h = 1469598103934665603ull;
    for (char c : text) {
        h ^= uint8_t(c);
        h *= 1099511628211ull;
    }
    return QByteArray::number(qulonglong(h), 16).rightJustified(16, '0');
}

QByteArray journalField(const QByteArray& value) {
    return value.isEmpty() ? QByteArray("-") : value.toBase64();
}

bool readJournalField(const QByteArray& field, QByteArray* out) {
    if (field == "-") {
        out->clear();
        return true;
    }
    auto decoded = QByteArray::fromBase64Encoding(field, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) return false;
    *out = decoded.decoded;
    return true;
}

bool makeFolder(const VXQtPath& folder) {
    if (QFileInfo(folder.toString()).isDir()) return true;
    return QDir().mkpath(folder.toString());
}
} // namespace

SXLrMigrationCacheMgr* SXLrMigrationCacheMgr::instance() {
    // Made once, whichever thread asks first; never freed.
    static SXLrMigrationCacheMgr* shared = [] {
        auto* mgr = new SXLrMigrationCacheMgr();
        SXHostConfig* config = SXHostConfig::sharedInstance();
        mgr->initialize(config ? VXQtStringFromCF(config->productName()) : QString());
        return mgr;
    }();
    return shared;
}

VXResult SXLrMigrationCacheMgr::initialize(const QString& productName) {
    return initializeAt(VXQtPathUtils::getUserAppDataPathForProduct(productName, QString(), true));
}

VXResult SXLrMigrationCacheMgr::initializeAt(const VXQtPath& appData) {
    QWriteLocker guard(&mLock);
    mMigrationLogPath = appData.append(QStringLiteral("VarnelMigrationLog.xml"));
    const VXQtPath cache = appData.append(QStringLiteral("MigrationCache"), true);
    mEntriesFolder = cache.append(QStringLiteral("Files"), true);
    VXResult err = kVXNoErr;
    if (!makeFolder(cache) || !makeFolder(mEntriesFolder)) err = logged(kVXErrFileWrite, __LINE__);
    logText("SXLrMigrationCacheMgr::initialize - > cache manager initialized.");
    mMapping.clear();
    mJournalRecords = 0;
    readMapping();
    // What the last run only journaled goes into the mapping file now, so
    // the journal starts empty (a torn line at its end is gone with it).
    int64_t records = 0;
    const bool whole = replayJournal(&records);
    if (records > 0 || !whole) compact();
    return err;
}

VXQtPath SXLrMigrationCacheMgr::entriesFolder() const {
    QReadLocker guard(&mLock);
    return mEntriesFolder;
}

VXQtPath SXLrMigrationCacheMgr::mappingFilePath() const {
    return entriesFolder().append(QStringLiteral("mapping.xml"));
}

VXQtPath SXLrMigrationCacheMgr::migrationLogPath() const {
    QReadLocker guard(&mLock);
    return mMigrationLogPath;
}

void SXLrMigrationCacheMgr::readMapping() {
    QFile file(mEntriesFolder.append(QStringLiteral("mapping.xml")).toString());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return;
    QXmlStreamReader xml(&file);
    QString path, meta, rendered;
    while (!xml.atEnd() && !xml.hasError()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringRef name = xml.name();
            if (name == QLatin1String("path"))
                path = xml.readElementText();
            else if (name == QLatin1String("MetaFile"))
                meta = xml.readElementText();
            else if (name == QLatin1String("RenderedFile"))
                rendered = xml.readElementText();
        } else if (xml.isEndElement() && xml.name() == QLatin1String("photo")) {
            if (!path.isEmpty()) {
                Attributes attributes;
                if (!rendered.isEmpty()) attributes.insert(kRenderedFile, rendered.toUtf8());
                if (!meta.isEmpty()) attributes.insert(kMetaFile, meta.toUtf8());
                // The first entry of a key wins.
                if (!mMapping.contains(path.toUtf8())) mMapping.insert(path.toUtf8(), attributes);
            }
            path.clear();
            meta.clear();
            rendered.clear();
        }
    }
    logText("SXLrMigrationCacheMgr::initialize - > loaded from archive.");
}

bool SXLrMigrationCacheMgr::writeMapping() {
    // Through a temporary file: a failed write keeps the previous mapping.
    QSaveFile file(mEntriesFolder.append(QStringLiteral("mapping.xml")).toString());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("photos"));
    for (auto it = mMapping.constBegin(); it != mMapping.constEnd(); ++it) {
        xml.writeStartElement(QStringLiteral("photo"));
        xml.writeTextElement(QStringLiteral("path"), QString::fromUtf8(it.key()));
        for (auto a = it.value().constBegin(); a != it.value().constEnd(); ++a)
            xml.writeTextElement(QString::fromUtf8(a.key()), QString::fromUtf8(a.value()));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    if (xml.hasError()) {
        file.cancelWriting();
        return false;
    }
    // Synced before it replaces the old file, which the journal is
    // emptied after.
    if (!file.flush() || ::fdatasync(file.handle()) != 0) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool SXLrMigrationCacheMgr::compact() {
    if (!writeMapping()) return false;
    // A journal that outlives its mapping is harmless: its lines set what
    // the mapping file says already.
    QFile::remove(journalPath().toString());
    mJournalRecords = 0;
    return true;
}

bool SXLrMigrationCacheMgr::persist(const QByteArray& key) {
    if ((mJournalRecords + 1) * kJournalShare < mMapping.size()) {
        QByteArray line;
        auto it = mMapping.constFind(key);
        if (it == mMapping.constEnd()) {
            line = "- " + journalField(key);
        } else {
            line = "+ " + journalField(key) + ' ' + journalField(it.value().value(kMetaFile)) + ' ' +
                   journalField(it.value().value(kRenderedFile));
        }
        line += ' ' + journalSum(line) + '\n';
        QFile journal(journalPath().toString());
        if (journal.open(QIODevice::WriteOnly | QIODevice::Append)) {
            const qint64 before = journal.size();
            if (journal.write(line) == line.size() && journal.flush() && ::fdatasync(journal.handle()) == 0) {
                ++mJournalRecords;
                return true;
            }
            // No torn line stays for the next one to be glued to.
            journal.resize(before);
        }
        // A journal that cannot be written: the whole mapping instead.
    }
    return compact();
}

bool SXLrMigrationCacheMgr::replayJournal(int64_t* records) {
    *records = 0;
    QFile journal(journalPath().toString());
    if (!journal.open(QIODevice::ReadOnly)) return true;
    const QByteArray all = journal.readAll();
    int from = 0;
    while (from < all.size()) {
        const int end = all.indexOf('\n', from);
        // The last line of a write a crash cut short.
        if (end < 0) return false;
        const QByteArray line = all.mid(from, end - from);
        from = end + 1;
        const int last = line.lastIndexOf(' ');
        if (last < 0 || journalSum(line.left(last)) != line.mid(last + 1)) return false;
        const QList<QByteArray> fields = line.left(last).split(' ');
        QByteArray key, meta, rendered;
        if (fields.size() == 2 && fields[0] == "-" && readJournalField(fields[1], &key) && !key.isEmpty()) {
            mMapping.remove(key);
        } else if (fields.size() == 4 && fields[0] == "+" && readJournalField(fields[1], &key) &&
                   !key.isEmpty() && readJournalField(fields[2], &meta) &&
                   readJournalField(fields[3], &rendered)) {
            Attributes attributes;
            if (!meta.isEmpty()) attributes.insert(kMetaFile, meta);
            if (!rendered.isEmpty()) attributes.insert(kRenderedFile, rendered);
            mMapping.insert(key, attributes);
        } else {
            return false;
        }
        ++*records;
    }
    return true;
}

bool SXLrMigrationCacheMgr::isInsideEntries(const QString& path) const {
    return QDir::cleanPath(path) != QDir::cleanPath(mEntriesFolder.toString()) &&
           VXQtPathUtils::isPathInsideFolder(path, mEntriesFolder.toString());
}

bool SXLrMigrationCacheMgr::isPathCached(const VXQtPath& photo) const {
    return isCached(photo.toString());
}

bool SXLrMigrationCacheMgr::isCached(const QString& key) const {
    QReadLocker guard(&mLock);
    return containsKey(key.toUtf8());
}

VXQtPath SXLrMigrationCacheMgr::metaFilePath(const QString& key) const {
    QReadLocker guard(&mLock);
    const QByteArray value = mMapping.value(key.toUtf8()).value(kMetaFile);
    return value.isEmpty() ? VXQtPath() : VXQtPath(QString::fromUtf8(value));
}

VXQtPath SXLrMigrationCacheMgr::renderedFilePath(const QString& key) const {
    QReadLocker guard(&mLock);
    const QByteArray value = mMapping.value(key.toUtf8()).value(kRenderedFile);
    return value.isEmpty() ? VXQtPath() : VXQtPath(QString::fromUtf8(value));
}

SXLrMetadata* SXLrMigrationCacheMgr::metadataFor(const QString& key) const {
    const VXQtPath meta = metaFilePath(key);
    if (meta.isEmpty()) return nullptr;
    QFile file(meta.toString());
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    // A meta file is the body as a peer sent it: never more than a body
    // may be.
    if (file.size() > kMaxBodyBytes) return nullptr;
    return metadataFromBody(file.readAll());
}

SXLrMetadata* SXLrMigrationCacheMgr::metadataFromBody(const QByteArray& body) {
    if (body.size() > kMaxBodyBytes) return nullptr;
    CFDictionaryRef dict = copyDictionary(body);
    if (!dict) return nullptr;
    auto* out = new SXLrMetadata;
    auto sub = [dict](CFStringRef name) {
        const void* v = CFDictionaryGetValue(dict, name);
        return v && CFGetTypeID(v) == CFDictionaryGetTypeID()
                   ? variantMapFromCFDictionary(static_cast<CFDictionaryRef>(v))
                   : QVariantMap();
    };
    out->crs = sub(CFSTR("crs"));
    out->xmp = sub(CFSTR("xmp"));
    out->exif = sub(CFSTR("exif"));
    CFRelease(dict);
    return out;
}

VXResult SXLrMigrationCacheMgr::storeMetadata(const QByteArray& body, const VXQtPath& photo) {
    return storeMetadata(body, photo, photo.toString());
}

void SXLrMigrationCacheMgr::addStoredListener(const void* owner, StoredListener listener) {
    if (!owner || !listener) return;
    std::lock_guard<std::mutex> guard(mListenersLock);
    mStoredListeners.emplace_back(owner, std::move(listener));
}

void SXLrMigrationCacheMgr::removeStoredListener(const void* owner) {
    std::lock_guard<std::mutex> guard(mListenersLock);
    mStoredListeners.erase(std::remove_if(mStoredListeners.begin(), mStoredListeners.end(),
                                          [owner](const auto& l) { return l.first == owner; }),
                           mStoredListeners.end());
}

VXResult SXLrMigrationCacheMgr::storeMetadata(const QByteArray& body, const VXQtPath& photo,
                                              const QString& key) {
    const VXResult err = storeEntry(body, photo, key);
    if (err) return err;
    std::vector<StoredListener> told;
    {
        std::lock_guard<std::mutex> guard(mListenersLock);
        for (const auto& l : mStoredListeners)
            told.push_back(l.second);
    }
    for (const StoredListener& listener : told)
        listener(key);
    return kVXNoErr;
}

VXResult SXLrMigrationCacheMgr::storeEntry(const QByteArray& body, const VXQtPath& photo,
                                           const QString& key) {
    if (photo.isEmpty() || key.isEmpty()) return logged(kVXErrBadArgument, __LINE__);
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!QFileInfo(entriesFolder().toString()).isDir()) {
        if (VXResult err = recreateCache()) return err;
    }
    QWriteLocker guard(&mLock);
    // A key that has an entry gets the newer data: the old entry's files go
    // only once the new ones are written.
    const bool replacing = containsKey(key.toUtf8());
    const Attributes previous = replacing ? mMapping.value(key.toUtf8()) : Attributes();

    CFDictionaryRef dict = copyDictionary(body);
    const void* crsValue = dict ? CFDictionaryGetValue(dict, CFSTR("crs")) : nullptr;
    CFDictionaryRef crs = crsValue && CFGetTypeID(crsValue) == CFDictionaryGetTypeID()
                              ? static_cast<CFDictionaryRef>(crsValue)
                              : nullptr;
    const QString lrId = dictString(crs, CFSTR("lrId"));
    const QString renderedPath = dictString(crs, CFSTR("renderedPhotoPath"));
    if (dict) CFRelease(dict);

    const QString metaName = photo.baseName() + (lrId.isEmpty() ? QString() : QLatin1Char('-') + lrId) +
                             QStringLiteral(".varnelmeta");
    if (!isPlainNamePart(lrId)) return logged(kVXErrBadArgument, __LINE__);
    // The rendered image is moved into the cache, so the peer's path must
    // name a plain file of its own: never the photo itself (the user's
    // original would leave its folder and die with the cache), never a
    // link, never a file that the meta file would overwrite, and it must be
    // there now: an entry without its render could never be matched.
    QFileInfo rendered(renderedPath);
    if (!renderedPath.isEmpty()) {
        if (!rendered.isAbsolute() || rendered.fileName().isEmpty() || rendered.fileName() == metaName ||
            !isRenderedImageName(rendered.fileName()) || rendered.isSymLink() || !rendered.isFile() ||
            QDir::cleanPath(rendered.absoluteFilePath()) == QDir::cleanPath(photo.toString())) {
            const QByteArray path = renderedPath.toUtf8();
            VXLogWithParams(kVXLogError, SXMigrationStackFactory::kLogCategory, kVXErrBadArgument,
                            "Lr migration: the rendered photo \"%s\" for %s is refused: %s.\n",
                            path.constData(), photo.toString().toUtf8().constData(),
                            !rendered.exists() && !rendered.isSymLink()
                                ? "it does not exist"
                                : "it is not a plain image file of its own");
            return logged(kVXErrBadArgument, __LINE__);
        }
    }

    const VXQtPath entry = mEntriesFolder.append(id, true);
    if (!QDir().mkdir(entry.toString())) return logged(kVXErrFileWrite, __LINE__);
    Attributes attributes;
    if (!renderedPath.isEmpty()) {
        const VXQtPath destination = entry.append(rendered.fileName());
        if (!QFile::rename(renderedPath, destination.toString())) {
            // Across file systems a rename fails: copy, then remove.
            if (!QFile::copy(renderedPath, destination.toString())) {
                QDir().rmdir(entry.toString());
                return logged(kVXErrFileWrite, __LINE__);
            }
            QFile::remove(renderedPath);
        }
        attributes.insert(kRenderedFile, destination.toString().toUtf8());
    }
    const VXQtPath meta = entry.append(metaName);
    QSaveFile file(meta.toString());
    if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || !file.commit()) {
        if (attributes.contains(kRenderedFile)) QFile::rename(attributes.value(kRenderedFile), renderedPath);
        QDir().rmdir(entry.toString());
        return logged(kVXErrFileWrite, __LINE__);
    }
    attributes.insert(kMetaFile, meta.toString().toUtf8());
    mMapping.insert(key.toUtf8(), attributes);
    if (!persist(key.toUtf8())) {
        // Not on disk: the entry would be gone after a restart. The old
        // one stays as it was, the rendered image goes back.
        if (replacing)
            mMapping.insert(key.toUtf8(), previous);
        else
            mMapping.remove(key.toUtf8());
        QFile::remove(meta.toString());
        if (attributes.contains(kRenderedFile)) QFile::rename(attributes.value(kRenderedFile), renderedPath);
        QDir().rmdir(entry.toString());
        return logged(kVXErrFileWrite, __LINE__);
    }
    if (replacing) {
        QString last;
        for (const QByteArray& name : {kMetaFile, kRenderedFile}) {
            const QString file = QString::fromUtf8(previous.value(name));
            if (file.isEmpty() || !isInsideEntries(file)) continue;
            QFile::remove(file);
            last = file;
        }
        // The old entry's folder goes when it is empty now.
        if (!last.isEmpty()) QDir(mEntriesFolder.toString()).rmdir(QFileInfo(last).dir().dirName());
    }
    return kVXNoErr;
}

VXResult SXLrMigrationCacheMgr::removeEntry(const QString& key, bool deleteFiles) {
    QWriteLocker guard(&mLock);
    const QByteArray k = key.toUtf8();
    if (!containsKey(k)) return kVXNoErr;
    if (deleteFiles) {
        const Attributes attributes = mMapping.value(k);
        for (const QByteArray& name : {kMetaFile, kRenderedFile}) {
            const QString file = QString::fromUtf8(attributes.value(name));
            if (!file.isEmpty() && isInsideEntries(file)) QFile::remove(file);
        }
    }
    mMapping.remove(k);
    // Not on disk: the entry returns at the next start.
    if (!persist(k)) return logged(kVXErrFileWrite, __LINE__);
    return kVXNoErr;
}

VXResult SXLrMigrationCacheMgr::clearCache() {
    QWriteLocker guard(&mLock);
    for (auto it = mMapping.constBegin(); it != mMapping.constEnd(); ++it) {
        QString last;
        for (const QByteArray& name : {kMetaFile, kRenderedFile}) {
            const QString file = QString::fromUtf8(it.value().value(name));
            if (file.isEmpty() || !isInsideEntries(file)) continue;
            QFile::remove(file);
            last = file;
        }
        // The entry's folder goes when it is empty now.
        if (!last.isEmpty()) QDir(mEntriesFolder.toString()).rmdir(QFileInfo(last).dir().dirName());
    }
    mMapping.clear();
    compact();
    if (QFileInfo::exists(mMigrationLogPath.toString())) QFile::remove(mMigrationLogPath.toString());
    logText("SXLrMigrationCacheMgr::clearCache - > Cache manually cleared");
    return kVXNoErr;
}

VXResult SXLrMigrationCacheMgr::recreateCache() {
    QWriteLocker guard(&mLock);
    logText("SXLrMigrationCacheMgr::recreateCache - > existing cache missing, recreating.");
    if (mEntriesFolder.isEmpty()) return logged(kVXErrNotFound, __LINE__);
    if (!makeFolder(mEntriesFolder)) return logged(kVXErrFileWrite, __LINE__);
    mMapping.clear();
    // The journal went with the folder.
    mJournalRecords = 0;
    return kVXNoErr;
}
