#include "vx/framework/VXImageCacheDisk.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <shared_mutex>
#include <tuple>
#include <vector>

#include "vx/core/VXThreads.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProgress.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXImageCache.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/framework/VXSQLiteDatabase.h"
#include "vx/imaging/VXImage.h"
#include "vx/os/VXFileSys.h"

namespace {

constexpr const char* kCategory = "VXImageCache";

// ---------------------------------------------------------------- preview files

// A preview file: this header, then the samples interleaved, rows packed,
// top-down. Sizes are checked against the file's length before anything is
// allocated, so a truncated or foreign file is a miss, never a crash.
//
// Version 2 files are written without a flush of their own (a cache is
// remade, not restored): `check` holds a CRC-32 of the header (with check
// 0) and the samples, and the entry's row holds the same value, so a file
// that a crash left short, zeroed or from another entry under the same
// number is a miss whatever its length. Version 1 files (earlier builds:
// no checksum, each flushed and renamed into place whole) are read as
// before, for the rows of those builds only.
struct FileHeader {
    char magic[4];
    uint16_t version;
    uint16_t depth;
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t colorSpace;
    int32_t transparency;
    uint32_t check;
    uint64_t payload;
};
static_assert(sizeof(FileHeader) == 40, "the preview file header is 40 bytes");
static_assert(offsetof(FileHeader, payload) == 32, "payload size at byte 32");
constexpr char kMagic[4] = {'V', 'X', 'P', 'C'};
constexpr uint16_t kFileVersion = 2;
constexpr uint16_t kUncheckedFileVersion = 1;

uint32_t checksumOf(const FileHeader& header, const char* samples, size_t size) {
    FileHeader unchecked = header;
    unchecked.check = 0;
    uLong crc = ::crc32_z(0L, Z_NULL, 0);
    crc = ::crc32_z(crc, reinterpret_cast<const Bytef*>(&unchecked), sizeof unchecked);
    crc = ::crc32_z(crc, reinterpret_cast<const Bytef*>(samples), size);
    return static_cast<uint32_t>(crc);
}

VXResult encodeImage(VXImageRef image, QByteArray* out, uint32_t* check) {
    const VXRect bounds = VXImageGetBounds(image);
    const int32_t depth = VXImageGetDepth(image);
    const int32_t planes = VXImageGetNumPlanes(image);
    if (VXRectEmpty(bounds) || (depth != 8 && depth != 16) || planes < 1) return kVXErrBadArgument;
    const uint64_t payload =
        uint64_t(bounds.width) * uint64_t(bounds.height) * uint64_t(planes) * uint64_t(depth / 8);
    FileHeader header{};
    std::memcpy(header.magic, kMagic, 4);
    header.version = kFileVersion;
    header.depth = static_cast<uint16_t>(depth);
    header.width = bounds.width;
    header.height = bounds.height;
    header.planes = planes;
    header.colorSpace = VXImageGetColorSpaceType(image);
    header.transparency = VXImageGetTransparency(image);
    header.payload = payload;
    out->resize(static_cast<int>(sizeof(FileHeader) + payload));
    char* samples = out->data() + sizeof(FileHeader);
    if (VXResult r = VXImageRead2(image, bounds, 0, -1, samples, 0, 0)) return r;
    header.check = checksumOf(header, samples, size_t(payload));
    std::memcpy(out->data(), &header, sizeof header);
    *check = header.check;
    return kVXNoErr;
}

// expectedCheck: the checksum the entry's row holds, or -1 for a row of an
// earlier build (which names a version 1 file).
// kVXErrNotFound: no file; kVXErrFormatCorrupt: not the entry's whole file.
VXResult decodeFile(const QString& path, int64_t expectedCheck, VXImageRef* out) {
    *out = nullptr;
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? kVXErrNotFound : kVXErrFileOpen;
    struct stat st {};
    FileHeader header{};
    VXResult result = kVXNoErr;
    if (::fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(sizeof header) ||
        ::pread(fd, &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header) ||
        std::memcmp(header.magic, kMagic, 4) != 0 ||
        !(header.version == kFileVersion || (header.version == kUncheckedFileVersion && expectedCheck < 0)) ||
        (header.version == kFileVersion && expectedCheck >= 0 && int64_t(header.check) != expectedCheck) ||
        (header.depth != 8 && header.depth != 16) ||
        VXImageCheckDimensions(header.width, header.height, header.depth, header.planes) != kVXNoErr ||
        header.payload != uint64_t(header.width) * uint64_t(header.height) * uint64_t(header.planes) *
                              uint64_t(header.depth / 8) ||
        uint64_t(st.st_size) != sizeof header + header.payload) {
        result = kVXErrFormatCorrupt;
    }
    // The samples are read and checked before anything is made of the
    // header: a header damaged into other sizes that still add up is a miss
    // like any other damage.
    std::vector<char> samples;
    if (result == kVXNoErr) {
        samples.resize(header.payload);
        size_t done = 0;
        while (done < samples.size()) {
            const ssize_t n = ::pread(fd, samples.data() + done, samples.size() - done,
                                      static_cast<off_t>(sizeof header + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        if (done != samples.size() || (header.version == kFileVersion &&
                                       checksumOf(header, samples.data(), samples.size()) != header.check))
            result = kVXErrFormatCorrupt;
    }
    VXImageRef image = nullptr;
    if (result == kVXNoErr &&
        VXImageCreateWithParams2(VXRectMake(0, 0, header.width, header.height), header.depth, header.planes,
                                 header.colorSpace, header.transparency, kVXImageInterleaved,
                                 &image) != kVXNoErr)
        result = kVXErrFormatCorrupt;
    if (result == kVXNoErr)
        result =
            VXImageWrite2(image, VXRectMake(0, 0, header.width, header.height), 0, -1, samples.data(), 0, 0);
    ::close(fd);
    if (result != kVXNoErr) {
        VXImageRelease(image);
        return result;
    }
    *out = image;
    return kVXNoErr;
}

VXResult codeOfErrno(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return kVXErrDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
        return kVXErrAccessDenied;
    default:
        return kVXErrFileWrite;
    }
}

// Writes a preview file under its entry's number. The number is a new one
// that no row names yet, so nothing reads the file before it is whole, and
// it is not flushed: the checksums make a file that a crash left short a
// miss (see FileHeader). A file already under the number is left from a run
// that ended before the entry's row was written: nobody's. It is unlinked
// first, never written over, since a duplicate's second name of another
// file may stand there. Its sub-folder is made when missing.
VXResult writeEntryFile(const QString& path, const QByteArray& bytes) {
    const QByteArray native = QFile::encodeName(path);
    int fd = -1;
    int error = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) break;
        error = errno;
        if (error == EEXIST && ::unlink(native.constData()) == 0) continue;
        if (error == ENOENT && QDir().mkpath(QFileInfo(path).absolutePath())) continue;
        break;
    }
    if (fd < 0) return codeOfErrno(error);
    error = VXFileSys::injectedFault("write", std::string(native.constData()));
    size_t done = 0;
    while (error == 0 && done < size_t(bytes.size())) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size()) - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += size_t(n);
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        ::unlink(native.constData());
        return codeOfErrno(error);
    }
    return kVXNoErr;
}

bool removeFile(const QString& path) {
    return ::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT;
}

// ---------------------------------------------------------------- names on disk

QString subFolderName(int64_t id) {
    return QStringLiteral("%1").arg(int(id & 0xff), 2, 16, QLatin1Char('0'));
}

QString relativeFile(int64_t id) {
    return subFolderName(id) + QLatin1Char('/') + QString::number(id) + QStringLiteral(".vxpc");
}

const QRegularExpression& subFolderPattern() {
    static const QRegularExpression re(QStringLiteral("^[0-9a-f]{2}$"));
    return re;
}
const QRegularExpression& previewPattern() {
    static const QRegularExpression re(QStringLiteral("^([0-9]+)\\.vxpc$"));
    return re;
}
const QRegularExpression& tempPattern() {
    // This version's temporaries and those of earlier ones.
    static const QRegularExpression re(QStringLiteral("^([0-9]+\\.vxpc\\.tmp-|\\.scalora-tmp-)"));
    return re;
}

// ---------------------------------------------------------------- the index

const std::vector<VXSQLiteMigration>& indexMigrations() {
    // Released migrations never change; a new column is a new migration.
    static const std::vector<VXSQLiteMigration> migrations = {
        {1, "CREATE TABLE vxcache_entries("
            " id INTEGER PRIMARY KEY,"
            " pk TEXT NOT NULL,"
            " type INTEGER NOT NULL,"
            " level INTEGER NOT NULL,"
            " variant TEXT NOT NULL,"
            " profile TEXT NOT NULL DEFAULT '',"
            " origin INTEGER NOT NULL DEFAULT 0,"
            " bytes INTEGER NOT NULL,"
            " access INTEGER NOT NULL,"
            " UNIQUE(pk, type, level, variant));"
            "CREATE INDEX vxcache_entries_pk ON vxcache_entries(pk);"
            "CREATE TABLE vxcache_refs("
            " entry INTEGER NOT NULL,"
            " ref TEXT NOT NULL,"
            " PRIMARY KEY(entry, ref));"},
        // The preview file's checksum (FileHeader); NULL in the rows of
        // version 1 files.
        {2, "ALTER TABLE vxcache_entries ADD COLUMN checksum INTEGER;"},
    };
    return migrations;
}

// Opens (or makes) an index file and brings an earlier build's up to date.
VXResult openIndexFile(VXSQLiteDatabase* db, const QString& path) {
    int32_t version = 0;
    bool created = false;
    VXResult r = db->open(path, indexMigrations(), false, "image cache", &version, &created);
    const int32_t latest = VXSQLiteDatabase::latestOf(indexMigrations());
    if (r == kVXNoErr && !created && version < latest) r = db->migrate(indexMigrations(), latest);
    return r;
}

enum class IndexFile { Missing, Ours, Foreign, Damaged, Unreadable };

// What lies at the index path, without writing to it.
IndexFile inspectIndex(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return IndexFile::Missing;
    if (!info.isFile()) return IndexFile::Foreign;
    if (!info.isReadable()) return IndexFile::Unreadable;
    if (info.size() == 0) return IndexFile::Damaged;
    VXSQLiteDatabase reader;
    if (reader.openReader(path) != kVXNoErr) return IndexFile::Damaged;
    VXSQLiteStatement tables = reader.prepare("SELECT name FROM sqlite_master WHERE type = 'table'");
    if (!tables.isValid()) return IndexFile::Damaged;
    bool ours = false;
    int32_t count = 0;
    while (tables.next()) {
        ++count;
        if (tables.text(0) == QLatin1String("vxcache_entries")) ours = true;
    }
    if (tables.error() != kVXNoErr) return IndexFile::Damaged;
    if (ours || count == 0) return IndexFile::Ours;
    return IndexFile::Foreign;
}

struct Entry {
    int64_t id = 0;
    QString pk;
    int32_t type = 0;
    int32_t level = 0;
    QString variant;
    QString profile;
    int32_t origin = 0;
    uint64_t bytes = 0;
    int64_t access = 0;
    int64_t checksum = -1; // -1: a row of a version 1 file
    QStringList refs;
};

QString tupleKey(const QString& pk, int32_t type, int32_t level, const QString& variant) {
    return pk + QChar(0x1f) + QString::number(type) + QChar(0x1f) + QString::number(level) + QChar(0x1f) +
           variant;
}

// ---------------------------------------------------------------- open caches

std::recursive_mutex& registryLock() {
    static std::recursive_mutex lock;
    return lock;
}
QHash<QString, VXImageCache*>& registry() {
    static QHash<QString, VXImageCache*> caches;
    return caches;
}
// Folders whose cache lost its last reference and is still closing (writing
// the rows and previews that wait): a new cache of the folder is opened only
// once the index file holds them. Under the registry's lock.
QMultiHash<QString, const VXImageCache*>& closingCaches() {
    static QMultiHash<QString, const VXImageCache*> closing;
    return closing;
}
std::condition_variable_any& cacheClosed() {
    static std::condition_variable_any closed;
    return closed;
}
QString registryKey(const VXQtPath& location) {
    return QDir::cleanPath(location.toString());
}

VXResult defaultProbe(const QString& folder, uint64_t* bytes) {
    return VXCacheFolderCheck::bytesFree(VXQtPath(folder, true), bytes);
}

} // namespace

// ================================================================ helpers

const char* VXImageCacheOriginName(int32_t origin) {
    switch (origin) {
    case kVXImageCacheOriginProxy:
        return "kVXImageCacheOriginProxy";
    case kVXImageCacheOriginComposite:
        return "kVXImageCacheOriginComposite";
    case kVXImageCacheOriginVXLumora:
        return "kVXImageCacheOriginVXLumora";
    case kVXImageCacheOriginNimbrel:
        return "kVXImageCacheOriginNimbrel";
    default:
        return "kVXImageCacheOriginAny";
    }
}

QString VXImageCacheMakeDiskCachePK(const VXExploreKey& key) {
    if (!key.isValid()) return QString();
    if (key.origin() == VXExploreKey::kOriginCatalog) return key.value();
    return QStringLiteral("%1:%2").arg(key.origin()).arg(key.value());
}

// ================================================================ parameters

VXResult VXImageCacheParams::build(const Build& b, VXImageCacheParams** out) {
    if (!out) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *out = nullptr;
    const auto badName = [](const QString& name) {
        return name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String("..");
    };
    if (b.cacheRoot.isEmpty() || b.cacheName.isEmpty() || badName(b.cacheName) || badName(b.productFolder))
        return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    // A cache with no room would evict every preview it is given: refuse it
    // before any folder is made.
    if (b.hasQuota && b.sizeLimitMB <= 0) {
        VXLogWithParams(kVXLogError, kCategory, kVXErrBadArgument,
                        "The %s cache has a size limit of %lld MB; it is not made.", qPrintable(b.cacheName),
                        static_cast<long long>(b.sizeLimitMB));
        return kVXErrBadArgument;
    }
    VXQtPath root(QDir::cleanPath(b.cacheRoot.toString()), true);
    VXQtPath dbRoot(QDir::cleanPath((b.databaseRoot.isEmpty() ? b.cacheRoot : b.databaseRoot).toString()),
                    true);
    if (!b.productFolder.isEmpty()) {
        root = root.append(b.productFolder, true);
        dbRoot = dbRoot.append(b.productFolder, true);
    }
    const VXQtPath folder = root.append(b.cacheName, true);
    if (!QFileInfo(folder.toString()).isDir() && !QDir().mkpath(folder.toString())) {
        VXLogWithParams(kVXLogError, kCategory, kVXErrFileWrite, "The cache folder %s cannot be created.",
                        qPrintable(folder.toString()));
        return kVXErrFileWrite;
    }
    auto* params = new VXImageCacheParams();
    params->setLocation(folder);
    params->setDatabaseLocation(dbRoot.append(b.cacheName + QStringLiteral(".db")));
    params->setSizeMap(b.sizeMap);
    params->setNames(b.productFolder, b.cacheName);
    if (b.hasQuota) params->setQuota(static_cast<uint64_t>(b.sizeLimitMB) * 1048576ull);
    *out = params;
    return kVXNoErr;
}

void VXImageCacheParams::setLocation(const VXQtPath& folder) {
    std::lock_guard<std::mutex> lock(mLock);
    mLocation = VXQtPath(QDir::cleanPath(folder.toString()), true);
}
VXQtPath VXImageCacheParams::location() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mLocation;
}
void VXImageCacheParams::setDatabaseLocation(const VXQtPath& file) {
    std::lock_guard<std::mutex> lock(mLock);
    mDatabase = file;
}
VXQtPath VXImageCacheParams::databaseLocation() const {
    std::lock_guard<std::mutex> lock(mLock);
    if (!mDatabase.isEmpty() || mLocation.isEmpty()) return mDatabase;
    return VXQtPath(mLocation.toString() + QStringLiteral(".db"));
}
void VXImageCacheParams::setSizeMap(const QMap<int32_t, VXSize>& sizes) {
    std::lock_guard<std::mutex> lock(mLock);
    mSizeMap = sizes;
}
QMap<int32_t, VXSize> VXImageCacheParams::sizeMap() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mSizeMap;
}
void VXImageCacheParams::setQuota(uint64_t bytes) {
    std::lock_guard<std::mutex> lock(mLock);
    mQuota = bytes;
}
uint64_t VXImageCacheParams::quota() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mQuota;
}
QString VXImageCacheParams::productFolder() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mProductFolder;
}
QString VXImageCacheParams::cacheName() const {
    std::lock_guard<std::mutex> lock(mLock);
    if (!mCacheName.isEmpty()) return mCacheName;
    return QFileInfo(mLocation.toString()).fileName();
}
void VXImageCacheParams::setNames(const QString& productFolder, const QString& cacheName) {
    std::lock_guard<std::mutex> lock(mLock);
    mProductFolder = productFolder;
    mCacheName = cacheName;
}
void VXImageCacheParams::setFreeSpaceProbe(VXImageCacheFreeSpaceProbe probe) {
    std::lock_guard<std::mutex> lock(mLock);
    mProbe = std::move(probe);
}
VXImageCacheFreeSpaceProbe VXImageCacheParams::freeSpaceProbe() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mProbe ? mProbe : VXImageCacheFreeSpaceProbe(defaultProbe);
}
void VXImageCacheParams::setMinimumFreeBytes(uint64_t bytes) {
    std::lock_guard<std::mutex> lock(mLock);
    mMinimumFree = bytes;
}
uint64_t VXImageCacheParams::minimumFreeBytes() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mMinimumFree;
}

// ================================================================ the cache

struct VXImageCache::Impl {
    // Shared by reads and writes while they touch files; taken alone by what
    // moves or empties the folder (move, sync, purge, close), so no write
    // lands in a folder being moved and no temporary file of a running write
    // is taken for a stray one.
    std::shared_mutex structure;
    // The index in memory and in the database.
    mutable std::mutex index;
    VXSQLiteDatabase db;
    std::map<int64_t, Entry> entries;
    QHash<QString, QSet<qint64>> byPK;
    QHash<QString, qint64> byTuple;
    // Least recently used first: unreferenced and referenced entries apart.
    std::set<std::pair<int64_t, int64_t>> lru;
    std::set<std::pair<int64_t, int64_t>> lruPinned;
    QSet<qint64> dirtyAccess;
    // The index file lags the entries in memory by a batch: rows of written
    // previews not yet in it, and rows to take out of it whose files go once
    // that is committed. Written together, in one transaction, by the
    // writer thread (a batch full or old enough), and before anything else
    // the index file is asked or changed, so it always changes in the order
    // the cache did.
    std::set<int64_t> pendingRows;
    std::vector<int64_t> pendingDeletes;
    int64_t nextId = 1;
    int64_t tick = 1;
    uint64_t total = 0;
    QString location;
    QString dbPath;

    QString fileOf(int64_t id) const { return location + QLatin1Char('/') + relativeFile(id); }

    std::set<std::pair<int64_t, int64_t>>& lruOf(const Entry& e) {
        return e.refs.isEmpty() ? lru : lruPinned;
    }

    void insertMem(const Entry& e) {
        entries[e.id] = e;
        byPK[e.pk].insert(e.id);
        byTuple.insert(tupleKey(e.pk, e.type, e.level, e.variant), e.id);
        lruOf(e).insert({e.access, e.id});
        total += e.bytes;
        nextId = std::max(nextId, e.id + 1);
        tick = std::max(tick, e.access + 1);
    }

    void eraseMem(int64_t id) {
        auto it = entries.find(id);
        if (it == entries.end()) return;
        const Entry& e = it->second;
        lruOf(e).erase({e.access, e.id});
        auto pkIt = byPK.find(e.pk);
        if (pkIt != byPK.end()) {
            pkIt->remove(id);
            if (pkIt->isEmpty()) byPK.erase(pkIt);
        }
        byTuple.remove(tupleKey(e.pk, e.type, e.level, e.variant));
        total -= std::min(total, e.bytes);
        dirtyAccess.remove(id);
        entries.erase(it);
    }

    void touch(int64_t id) {
        auto it = entries.find(id);
        if (it == entries.end()) return;
        Entry& e = it->second;
        lruOf(e).erase({e.access, e.id});
        e.access = tick++;
        lruOf(e).insert({e.access, e.id});
        dirtyAccess.insert(id);
    }

    VXResult dbDelete(int64_t id) {
        VXResult r = db.prepare("DELETE FROM vxcache_refs WHERE entry = ?").bind(1, qint64(id)).exec();
        if (r == kVXNoErr)
            r = db.prepare("DELETE FROM vxcache_entries WHERE id = ?").bind(1, qint64(id)).exec();
        return r;
    }

    // One transaction: one commit a write, and the row never without its
    // references.
    VXResult dbUpsert(const Entry& e) {
        VXResult r = db.begin();
        if (r == kVXNoErr) r = dbUpsertRows(e);
        if (r == kVXNoErr) r = db.commit();
        if (r != kVXNoErr) db.rollback();
        return r;
    }

    VXResult dbUpsertRows(const Entry& e) {
        VXResult r = db.prepare("INSERT OR REPLACE INTO vxcache_entries"
                                " (id, pk, type, level, variant, profile, origin, bytes, access, checksum)"
                                " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                         .bind(1, qint64(e.id))
                         .bind(2, e.pk)
                         .bind(3, e.type)
                         .bind(4, e.level)
                         .bind(5, e.variant)
                         .bind(6, e.profile)
                         .bind(7, e.origin)
                         .bind(8, qint64(e.bytes))
                         .bind(9, qint64(e.access))
                         .bind(10, e.checksum < 0 ? QVariant() : QVariant(qint64(e.checksum)))
                         .exec();
        if (r == kVXNoErr)
            r = db.prepare("DELETE FROM vxcache_refs WHERE entry = ?").bind(1, qint64(e.id)).exec();
        for (const QString& ref : e.refs) {
            if (r != kVXNoErr) break;
            r = db.prepare("INSERT OR IGNORE INTO vxcache_refs (entry, ref) VALUES (?, ?)")
                    .bind(1, qint64(e.id))
                    .bind(2, ref)
                    .exec();
        }
        return r;
    }

    size_t pendingCount() const { return pendingRows.size() + pendingDeletes.size(); }

    // The rows waiting for the index file, inside the caller's transaction.
    VXResult writePendingRows() {
        VXResult r = kVXNoErr;
        for (int64_t id : pendingDeletes) {
            if (r != kVXNoErr) break;
            r = dbDelete(id);
        }
        for (int64_t id : pendingRows) {
            if (r != kVXNoErr) break;
            auto it = entries.find(id);
            if (it != entries.end()) r = dbUpsertRows(it->second);
        }
        return r;
    }

    // Once they are committed: the files of the rows taken out go.
    void pendingRowsWritten() {
        for (int64_t id : pendingDeletes)
            removeFile(fileOf(id));
        pendingRows.clear();
        pendingDeletes.clear();
    }

    // Writes the waiting rows in one transaction. When the index file
    // refuses them they are given up (logged): the entries stay in memory
    // for this run, and what the file lacks is a miss or an unindexed file
    // that sync removes, never a wrong preview.
    VXResult flushPending() {
        if (pendingRows.empty() && pendingDeletes.empty()) return kVXNoErr;
        if (!db.isOpen()) {
            pendingRowsWritten();
            return kVXNoErr;
        }
        VXResult r = db.begin();
        if (r == kVXNoErr) r = writePendingRows();
        if (r == kVXNoErr) r = db.commit();
        if (r != kVXNoErr) {
            db.rollback();
            VXLogWithParams(kVXLogError, kCategory, r,
                            "The cache index %s did not take %d rows; their previews are made again later.",
                            qPrintable(dbPath), static_cast<int>(pendingCount()));
        }
        pendingRowsWritten();
        return r;
    }

    // Removes entries now: rows first (one transaction, with the rows still
    // waiting), then files, so a crash between the two leaves files without
    // rows, which sync removes.
    VXResult removeIds(const QList<qint64>& ids) {
        if (ids.isEmpty()) return kVXNoErr;
        VXResult r = db.begin();
        if (r == kVXNoErr) r = writePendingRows();
        for (qint64 id : ids) {
            if (r != kVXNoErr) break;
            r = dbDelete(id);
        }
        if (r != kVXNoErr) {
            db.rollback();
            return VXLogEvent(r, __FILE__, __LINE__);
        }
        r = db.commit();
        if (r != kVXNoErr) {
            db.rollback();
            return VXLogEvent(r, __FILE__, __LINE__);
        }
        pendingRowsWritten();
        for (qint64 id : ids) {
            eraseMem(id);
            removeFile(fileOf(id));
        }
        return kVXNoErr;
    }

    // Removes an entry with the next batch of rows (a replaced or evicted
    // preview): gone from memory now, its row and then its file with the
    // batch. A row that never reached the index file goes with its file at
    // once.
    void removeLater(int64_t id) {
        if (!entries.count(id)) return;
        eraseMem(id);
        if (pendingRows.erase(id))
            removeFile(fileOf(id));
        else
            pendingDeletes.push_back(id);
    }

    // Brings the files under the quota (0: no limit): least recently used
    // first, referenced entries only when nothing unreferenced is left, never
    // the entries just made (`keep`).
    void evictOver(uint64_t quota, const QSet<qint64>& keep) {
        if (quota == 0 || total <= quota) return;
        QList<qint64> victims;
        uint64_t left = total;
        auto pick = [&](const std::set<std::pair<int64_t, int64_t>>& order) {
            for (auto it = order.begin(); it != order.end() && left > quota; ++it) {
                if (keep.contains(it->second)) continue;
                victims << it->second;
                left -= std::min(left, entries.at(it->second).bytes);
            }
        };
        pick(lru);
        pick(lruPinned);
        for (qint64 id : std::as_const(victims))
            removeLater(id);
    }

    VXResult flushAccess() {
        VXResult r = flushPending();
        if (dirtyAccess.isEmpty() || !db.isOpen()) return r;
        r = db.begin();
        for (qint64 id : dirtyAccess) {
            if (r != kVXNoErr) break;
            auto it = entries.find(id);
            if (it == entries.end()) continue;
            r = db.prepare("UPDATE vxcache_entries SET access = ? WHERE id = ?")
                    .bind(1, qint64(it->second.access))
                    .bind(2, id)
                    .exec();
        }
        if (r == kVXNoErr) r = db.commit();
        if (r != kVXNoErr) {
            db.rollback();
            return VXLogEvent(r, __FILE__, __LINE__);
        }
        dirtyAccess.clear();
        return kVXNoErr;
    }

    VXResult load() {
        entries.clear();
        byPK.clear();
        byTuple.clear();
        lru.clear();
        lruPinned.clear();
        dirtyAccess.clear();
        pendingRows.clear();
        pendingDeletes.clear();
        total = 0;
        nextId = 1;
        tick = 1;
        VXSQLiteStatement rows = db.prepare("SELECT id, pk, type, level, variant, profile, origin, bytes, "
                                            "access, checksum FROM vxcache_entries");
        std::map<int64_t, Entry> loaded;
        while (rows.next()) {
            Entry e;
            e.id = rows.int64(0);
            e.pk = rows.text(1);
            e.type = rows.int32(2);
            e.level = rows.int32(3);
            e.variant = rows.text(4);
            e.profile = rows.text(5);
            e.origin = rows.int32(6);
            e.bytes = static_cast<uint64_t>(rows.int64(7));
            e.access = rows.int64(8);
            e.checksum = rows.isNull(9) ? -1 : rows.int64(9);
            loaded[e.id] = e;
        }
        if (rows.error() != kVXNoErr) return rows.error();
        VXSQLiteStatement refs = db.prepare("SELECT entry, ref FROM vxcache_refs");
        while (refs.next()) {
            auto it = loaded.find(refs.int64(0));
            if (it != loaded.end()) it->second.refs << refs.text(1);
        }
        if (refs.error() != kVXNoErr) return refs.error();
        for (const auto& [id, e] : loaded)
            insertMem(e);
        return kVXNoErr;
    }

    // Preview files (and temporaries) in the cache's own sub-folders; nothing
    // else in the folder is ever touched.
    template <typename Fn> void forEachCacheFile(Fn&& fn) const {
        QDirIterator subs(location, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        while (subs.hasNext()) {
            const QString sub = subs.next();
            const QFileInfo subInfo(sub);
            if (subInfo.isSymLink() || !subFolderPattern().match(subInfo.fileName()).hasMatch()) continue;
            QDirIterator files(sub, QDir::Files | QDir::Hidden | QDir::System);
            while (files.hasNext()) {
                const QString file = files.next();
                fn(subInfo.fileName(), QFileInfo(file).fileName(), file);
            }
        }
    }
};

// The scheduled writes and the thread that does them (started with the first
// one, or with the first rows waiting for the index file). The thread also
// writes the waiting rows: once a batch is full, or the oldest row has
// waited long enough, so a burst of previews costs one transaction a batch
// and a lone one reaches the index file soon after.
struct VXImageCache::Queue {
    using Clock = std::chrono::steady_clock;
    static constexpr size_t kRowsPerBatch = 64;
    static constexpr std::chrono::milliseconds kRowsWaitAtMost{500};
    struct Job {
        QString pk;
        int32_t type = 0;
        int32_t level = 0;
        QString variant;
        VXImageRef image = nullptr;
        QString userRef;
        QString profile;
        int32_t origin = 0;
        uint64_t bytes = 0;
    };
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<Job> jobs;
    uint64_t queuedBytes = 0;
    int32_t running = 0;
    bool stopping = false;
    // Rows wait for the index file since rowsSince; flushNow: a batch is full.
    bool rowsWaiting = false;
    bool flushNow = false;
    Clock::time_point rowsSince;
    std::thread writer;
};

VXImageCache::VXImageCache(VXImageCacheParams* params)
    : mParams(params), d(std::make_unique<Impl>()), q(std::make_unique<Queue>()) {
    mParams->AddRef();
}

VXResult VXImageCache::scheduleWrite(const QString& pk, int32_t previewType, int32_t level,
                                     const QString& variant, VXImage* image, const QString& userRef,
                                     const QString& profile, int32_t origin) {
    if (pk.isEmpty() || !image) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (VXImageCacheMgr::sharedInstance()->isShutDown()) return kVXErrCancelled;
    if (mWritesStopped.load()) return kVXErrDiskFull;
    const uint64_t limitKB = VXImageCacheMgr::sharedInstance()->maxWriteQueueSizeKB();
    const uint64_t limit = (limitKB ? limitKB : 65536) * 1024;
    const uint64_t bytes = VXImageGetByteSize(image);
    {
        std::lock_guard<std::mutex> lock(q->lock);
        if (!q->stopping && q->queuedBytes + bytes <= limit) {
            q->jobs.push_back(
                {pk, previewType, level, variant, VXImageRetain(image), userRef, profile, origin, bytes});
            q->queuedBytes += bytes;
            // Without a writer thread the write is done here, at once.
            if (q->writer.joinable() ||
                VXThreads::tryStart(&q->writer, "the preview cache writer", [this] { writerLoop(); })) {
                q->wake.notify_one();
                return kVXNoErr;
            }
            q->jobs.pop_back();
            VXImageRelease(image);
            q->queuedBytes -= bytes;
        }
    }
    // A full queue (or no writer) slows the producer down to the disk's pace.
    return write(pk, previewType, level, variant, image, userRef, profile, origin);
}

void VXImageCache::writerLoop() {
    std::unique_lock<std::mutex> lock(q->lock);
    for (;;) {
        if (q->rowsWaiting && (q->flushNow || Queue::Clock::now() >= q->rowsSince + Queue::kRowsWaitAtMost)) {
            q->rowsWaiting = false;
            q->flushNow = false;
            lock.unlock();
            flushWaitingRows();
            lock.lock();
            continue;
        }
        if (!q->jobs.empty()) {
            Queue::Job job = std::move(q->jobs.front());
            q->jobs.pop_front();
            ++q->running;
            lock.unlock();
            write(job.pk, job.type, job.level, job.variant, job.image, job.userRef, job.profile, job.origin);
            VXImageRelease(job.image);
            lock.lock();
            --q->running;
            q->queuedBytes -= std::min(q->queuedBytes, job.bytes);
            if (q->jobs.empty() && q->running == 0) q->idle.notify_all();
            continue;
        }
        // Rows still waiting when the cache closes are written by the close.
        if (q->stopping) return;
        if (q->rowsWaiting)
            q->wake.wait_until(lock, q->rowsSince + Queue::kRowsWaitAtMost);
        else
            q->wake.wait(lock);
    }
}

bool VXImageCache::noteRowsWaiting(size_t waiting) {
    std::lock_guard<std::mutex> lock(q->lock);
    if (q->stopping) return false;
    bool changed = false;
    if (!q->rowsWaiting) {
        q->rowsWaiting = true;
        q->rowsSince = Queue::Clock::now();
        changed = true;
    }
    if (waiting >= Queue::kRowsPerBatch && !q->flushNow) {
        q->flushNow = true;
        changed = true;
    }
    if (!q->writer.joinable() &&
        !VXThreads::tryStart(&q->writer, "the preview cache writer", [this] { writerLoop(); })) {
        q->rowsWaiting = false;
        q->flushNow = false;
        return false;
    }
    if (changed) q->wake.notify_one();
    return true;
}

void VXImageCache::flushWaitingRows() {
    std::shared_lock<std::shared_mutex> structure(d->structure);
    std::lock_guard<std::mutex> lock(d->index);
    d->flushPending();
}

void VXImageCache::waitForScheduledWrites() {
    std::unique_lock<std::mutex> lock(q->lock);
    q->idle.wait(lock, [this] { return q->jobs.empty() && q->running == 0; });
}

VXImageCache::~VXImageCache() {
    // Out of the manager already (Release). What was scheduled is written
    // before the index closes.
    {
        std::lock_guard<std::mutex> lock(q->lock);
        q->stopping = true;
        q->wake.notify_all();
    }
    if (q->writer.joinable()) q->writer.join();
    {
        std::unique_lock<std::shared_mutex> structure(d->structure);
        std::lock_guard<std::mutex> lock(d->index);
        d->flushAccess();
        d->db.close();
    }
    mParams->Release();
    {
        std::lock_guard<std::recursive_mutex> reg(registryLock());
        auto& closing = closingCaches();
        for (auto it = closing.begin(); it != closing.end();) {
            if (it.value() == this)
                it = closing.erase(it);
            else
                ++it;
        }
    }
    cacheClosed().notify_all();
}

int32_t VXImageCache::Release() {
    {
        // Under the registry's lock only new references come (from
        // getCacheCopy), so the count seen here cannot drop behind our back:
        // a last reference takes the cache out of the manager first, and the
        // cache is closed outside the lock (closing takes the cache's own
        // locks, which a moving cache holds while it takes the registry's).
        std::lock_guard<std::recursive_mutex> reg(registryLock());
        if (RefCount() > 1) return CBaseCore::Release();
        auto& caches = registry();
        for (auto it = caches.begin(); it != caches.end();) {
            if (it.value() == this) {
                closingCaches().insert(it.key(), this);
                it = caches.erase(it);
            } else {
                ++it;
            }
        }
    }
    return CBaseCore::Release();
}

VXResult VXImageCache::open(VXImageCacheParams* params, VXImageCache** out) {
    *out = nullptr;
    if (!params || params->location().isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    auto* cache = new VXImageCache(params);
    const VXResult r = cache->openIndex();
    if (r != kVXNoErr) {
        cache->Release();
        return r;
    }
    *out = cache;
    return kVXNoErr;
}

VXResult VXImageCache::openIndex() {
    d->location = QDir::cleanPath(mParams->location().toString());
    d->dbPath = QDir::cleanPath(mParams->databaseLocation().toString());
    if (!QFileInfo(d->location).isDir() && !QDir().mkpath(d->location)) {
        VXLogWithParams(kVXLogError, kCategory, kVXErrFileWrite, "The cache folder %s cannot be created.",
                        qPrintable(d->location));
        return kVXErrFileWrite;
    }
    const QString dbFolder = QFileInfo(d->dbPath).absolutePath();
    if (!QFileInfo(dbFolder).isDir() && !QDir().mkpath(dbFolder)) {
        VXLogWithParams(kVXLogError, kCategory, kVXErrFileWrite,
                        "The cache index folder %s cannot be created.", qPrintable(dbFolder));
        return kVXErrFileWrite;
    }
    switch (inspectIndex(d->dbPath)) {
    case IndexFile::Foreign:
        // Someone else's database (a catalog, another program's file) under
        // the index's name: never written, never replaced.
        VXLogWithParams(kVXLogError, kCategory, kVXErrDatabaseCorrupt,
                        "%s is not an image-cache index; the cache is not opened and the file is left alone.",
                        qPrintable(d->dbPath));
        return kVXErrDatabaseCorrupt;
    case IndexFile::Unreadable:
        VXLogWithParams(kVXLogError, kCategory, kVXErrFileOpen, "The cache index %s cannot be read.",
                        qPrintable(d->dbPath));
        return kVXErrFileOpen;
    case IndexFile::Missing:
    case IndexFile::Ours:
    case IndexFile::Damaged:
        break;
    }
    bool rebuilt = false;
    VXResult r = kVXNoErr;
    for (int attempt = 0; attempt < 2; ++attempt) {
        r = openIndexFile(&d->db, d->dbPath);
        if (r == kVXNoErr) r = d->load();
        if (r != kVXErrDatabaseCorrupt || attempt > 0) break;
        // A damaged index cannot say which files are whose: it is set aside
        // (for a look, replacing an older one) and the cache starts empty.
        d->db.close();
        const QString aside = d->dbPath + QStringLiteral(".damaged");
        removeFile(aside);
        if (::rename(QFile::encodeName(d->dbPath).constData(), QFile::encodeName(aside).constData()) != 0 &&
            !removeFile(d->dbPath)) {
            VXLogWithParams(kVXLogError, kCategory, kVXErrFileWrite,
                            "The damaged cache index %s cannot be replaced.", qPrintable(d->dbPath));
            return kVXErrFileWrite;
        }
        removeFile(d->dbPath + QStringLiteral("-wal"));
        removeFile(d->dbPath + QStringLiteral("-shm"));
        VXLogWithParams(kVXLogError, kCategory, kVXErrDatabaseCorrupt,
                        "The cache index %s is damaged; it was set aside and the cache is rebuilt empty.",
                        qPrintable(d->dbPath));
        rebuilt = true;
    }
    if (r != kVXNoErr) {
        d->db.close();
        VXLogWithParams(kVXLogError, kCategory, r, "The cache index %s cannot be opened.",
                        qPrintable(d->dbPath));
        return r;
    }
    if (rebuilt) {
        int32_t removed = 0;
        d->forEachCacheFile([&](const QString&, const QString& name, const QString& path) {
            if ((previewPattern().match(name).hasMatch() || tempPattern().match(name).hasMatch()) &&
                removeFile(path))
                ++removed;
        });
        VXLogWithParams(kVXLogInfo, kCategory, kVXNoErr, "Rebuilt cache %s: removed %d unindexed previews.",
                        qPrintable(d->location), removed);
    }
    return kVXNoErr;
}

VXQtPath VXImageCache::location() const {
    std::lock_guard<std::mutex> lock(d->index);
    return VXQtPath(d->location, true);
}

VXQtPath VXImageCache::databaseLocation() const {
    std::lock_guard<std::mutex> lock(d->index);
    return VXQtPath(d->dbPath);
}

VXResult VXImageCache::readCopy(const QString& pk, int32_t previewType, int32_t level, const QString& variant,
                                VXProgress* progress, VXImage** image, int32_t* foundLevel,
                                QString* foundProfile) {
    if (image) *image = nullptr;
    if (foundLevel) *foundLevel = 0;
    if (foundProfile) foundProfile->clear();
    if (!image) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    if (pk.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    std::shared_lock<std::shared_mutex> structure(d->structure);
    // A file found missing or damaged drops its entry; the next best level
    // is tried then.
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (VXProgressCheck(progress) != kVXNoErr) return kVXErrCancelled;
        int64_t id = 0;
        int32_t level2 = 0;
        QString profile;
        uint64_t bytes = 0;
        int64_t checksum = -1;
        QString path;
        {
            std::lock_guard<std::mutex> lock(d->index);
            const Entry* exact = nullptr;
            const Entry* finer = nullptr;
            const Entry* coarser = nullptr;
            for (qint64 candidate : d->byPK.value(pk)) {
                const Entry& e = d->entries.at(candidate);
                if (e.type != previewType || e.variant != variant) continue;
                if (e.level == level)
                    exact = &e;
                else if (e.level > level && (!finer || e.level < finer->level))
                    finer = &e;
                else if (e.level < level && (!coarser || e.level > coarser->level))
                    coarser = &e;
            }
            const Entry* best = exact ? exact : finer ? finer : coarser;
            if (!best) return kVXNoErr;
            id = best->id;
            level2 = best->level;
            profile = best->profile;
            bytes = best->bytes;
            checksum = best->checksum;
            path = d->fileOf(id);
            d->touch(id);
            if (d->dirtyAccess.size() >= 512) d->flushAccess();
        }
        VXImageRef decoded = nullptr;
        const VXResult r = decodeFile(path, checksum, &decoded);
        if (r == kVXNoErr) {
            *image = decoded;
            if (foundLevel) *foundLevel = level2;
            if (foundProfile) *foundProfile = profile;
            return kVXNoErr;
        }
        if (r != kVXErrNotFound && r != kVXErrFormatCorrupt) return VXLogEvent(r, __FILE__, __LINE__);
        VXLogWithParams(kVXLogInfo, kCategory, r,
                        "Cache entry %lld of %s has no whole file of its own; it is dropped.",
                        static_cast<long long>(id), qPrintable(pk));
        std::lock_guard<std::mutex> lock(d->index);
        auto it = d->entries.find(id);
        if (it != d->entries.end() && it->second.bytes == bytes) d->removeIds({id});
    }
    return kVXNoErr;
}

bool VXImageCache::exists(const QString& pk, int32_t previewType, int32_t level, const QString& variant) {
    std::lock_guard<std::mutex> lock(d->index);
    return d->byTuple.contains(tupleKey(pk, previewType, level, variant));
}

void VXImageCache::stopWritesForSpace() {
    if (mWritesStopped.exchange(true)) return;
    VXLogWithParams(kVXLogError, kCategory, kVXErrDiskFull,
                    "The volume of the cache %s is out of space; the cache stops writing.",
                    qPrintable(location().toString()));
    emit writeError(kVXErrDiskFull);
}

void VXImageCache::resumeWrites() {
    mWritesStopped.store(false);
}

VXResult VXImageCache::bytesFree(uint64_t* bytes) const {
    if (!bytes) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *bytes = 0;
    return mParams->freeSpaceProbe()(location().toString(), bytes);
}

VXResult VXImageCache::write(const QString& pk, int32_t previewType, int32_t level, const QString& variant,
                             VXImage* image, const QString& userRef, const QString& profile, int32_t origin) {
    if (pk.isEmpty() || !image) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (VXImageCacheMgr::sharedInstance()->isShutDown()) return kVXErrCancelled;
    if (mWritesStopped.load()) return kVXErrDiskFull;
    QByteArray bytes;
    uint32_t checksum = 0;
    VXResult r = encodeImage(image, &bytes, &checksum);
    if (r != kVXNoErr) return VXLogEvent(r, __FILE__, __LINE__);

    // The space is measured on the cache's own folder (where the bytes go),
    // before the write, so a full volume is met here and not half-way
    // through a file.
    uint64_t free = 0;
    if (bytesFree(&free) == kVXNoErr && free < uint64_t(bytes.size()) + mParams->minimumFreeBytes()) {
        stopWritesForSpace();
        return kVXErrDiskFull;
    }

    VXResult failure = kVXNoErr;
    size_t waiting = 0;
    {
        std::shared_lock<std::shared_mutex> structure(d->structure);
        // Every write a new number: no row names it until the file is whole,
        // and a replaced preview's file is never written over (a reader may
        // be reading it, a duplicate may share it).
        int64_t id = 0;
        QString path;
        {
            std::lock_guard<std::mutex> lock(d->index);
            id = d->nextId++;
            path = d->fileOf(id);
        }
        failure = writeEntryFile(path, bytes);
        if (failure == kVXNoErr) {
            std::lock_guard<std::mutex> lock(d->index);
            // The preview this one replaces, or one another writer filed
            // for the same entry meanwhile: the later write wins.
            if (const qint64 old = d->byTuple.value(tupleKey(pk, previewType, level, variant), 0))
                d->removeLater(old);
            Entry e;
            e.id = id;
            e.pk = pk;
            e.type = previewType;
            e.level = level;
            // Never NULL in the index: an empty text is a variant of its own.
            e.variant = variant.isNull() ? QStringLiteral("") : variant;
            e.profile = profile.isNull() ? QStringLiteral("") : profile;
            e.origin = origin;
            e.bytes = static_cast<uint64_t>(bytes.size());
            e.access = d->tick++;
            e.checksum = checksum;
            // The references say what the pixels were made for: a new
            // preview replaces them.
            if (!userRef.isEmpty()) e.refs << userRef;
            d->insertMem(e);
            d->pendingRows.insert(id);
            d->evictOver(mParams->quota(), {id});
            waiting = d->pendingCount();
            // The writer thread lagging far behind: this batch is written here.
            if (waiting >= 4 * Queue::kRowsPerBatch) {
                d->flushPending();
                waiting = 0;
            }
        }
    }
    if (waiting > 0 && !noteRowsWaiting(waiting) && waiting >= Queue::kRowsPerBatch) flushWaitingRows();
    if (failure == kVXErrDiskFull) {
        stopWritesForSpace();
    } else if (failure != kVXNoErr) {
        VXLogWithParams(kVXLogError, kCategory, failure,
                        "A preview of %s could not be written to the cache %s.", qPrintable(pk),
                        qPrintable(location().toString()));
        emit writeError(failure);
    }
    return failure;
}

VXResult VXImageCache::remove(const QString& pk) {
    if (pk.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    std::shared_lock<std::shared_mutex> structure(d->structure);
    std::lock_guard<std::mutex> lock(d->index);
    return d->removeIds(d->byPK.value(pk).values());
}

VXResult VXImageCache::removeUserRefs(const QString& pk, const QString& userRef) {
    if (pk.isEmpty() || userRef.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    std::shared_lock<std::shared_mutex> structure(d->structure);
    std::lock_guard<std::mutex> lock(d->index);
    const bool all = userRef == QLatin1String("*");
    QList<qint64> gone;
    QList<Entry> kept;
    for (qint64 id : d->byPK.value(pk)) {
        const Entry& e = d->entries.at(id);
        if (e.refs.isEmpty()) continue;
        if (all) {
            gone << id;
        } else if (e.refs.contains(userRef)) {
            Entry changed = e;
            changed.refs.removeAll(userRef);
            if (changed.refs.isEmpty())
                gone << id;
            else
                kept << changed;
        }
    }
    VXResult r = d->removeIds(gone);
    for (const Entry& e : kept) {
        if (r != kVXNoErr) break;
        r = d->dbUpsert(e);
        if (r == kVXNoErr) {
            d->eraseMem(e.id);
            d->insertMem(e);
        }
    }
    return r;
}

VXResult VXImageCache::updatePath(const QString& oldPK, const QString& newPK) {
    if (oldPK.isEmpty() || newPK.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (oldPK == newPK) return kVXNoErr;
    std::shared_lock<std::shared_mutex> structure(d->structure);
    std::lock_guard<std::mutex> lock(d->index);
    const QList<qint64> moving = d->byPK.value(oldPK).values();
    if (moving.isEmpty()) return kVXErrNotFound;
    // The new name's old previews show another file: they go.
    VXResult r = d->removeIds(d->byPK.value(newPK).values());
    if (r != kVXNoErr) return r;
    r = d->db.prepare("UPDATE vxcache_entries SET pk = ? WHERE pk = ?").bind(1, newPK).bind(2, oldPK).exec();
    if (r != kVXNoErr) return VXLogEvent(r, __FILE__, __LINE__);
    for (qint64 id : moving) {
        Entry e = d->entries.at(id);
        d->eraseMem(id);
        e.pk = newPK;
        d->insertMem(e);
    }
    return kVXNoErr;
}

VXResult VXImageCache::duplicate(const QString& sourcePK, const QString& newPK, const QString& sourceRef,
                                 const QString& newRef, int32_t* copied) {
    if (copied) *copied = 0;
    if (sourcePK.isEmpty() || newPK.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (sourcePK == newPK) return kVXNoErr;
    if (VXImageCacheMgr::sharedInstance()->isShutDown()) return kVXErrCancelled;
    if (mWritesStopped.load()) return kVXErrDiskFull;
    std::shared_lock<std::shared_mutex> structure(d->structure);
    std::lock_guard<std::mutex> lock(d->index);
    QList<qint64> sources = d->byPK.value(sourcePK).values();
    if (sources.isEmpty()) return kVXNoErr;
    std::sort(sources.begin(), sources.end());
    // The new key's old previews show another photo's rendering: they go.
    VXResult r = d->removeIds(d->byPK.value(newPK).values());
    if (r != kVXNoErr) return r;

    // The files first: a preview file never changes once it has its name (a
    // new preview is a new file renamed over it), so the copy is a second
    // name of the same file where the volume allows, else a copy written
    // under a temporary name and renamed into place like any preview.
    QList<Entry> made;
    VXResult failure = kVXNoErr;
    for (qint64 from : std::as_const(sources)) {
        const Entry& e = d->entries.at(from);
        const QString sourceFile = d->fileOf(from);
        if (!QFileInfo::exists(sourceFile)) continue; // a row whose file is gone: a miss, never copied
        Entry copy = e;
        copy.id = d->nextId++;
        copy.pk = newPK;
        copy.access = d->tick++;
        if (!sourceRef.isEmpty() && copy.refs.removeAll(sourceRef) > 0 && !newRef.isEmpty() &&
            !copy.refs.contains(newRef))
            copy.refs << newRef;
        const QString target = d->fileOf(copy.id);
        const QString sub = QFileInfo(target).absolutePath();
        if (!QFileInfo(sub).isDir() && !QDir().mkpath(sub)) {
            failure = kVXErrFileWrite;
            break;
        }
        if (::link(QFile::encodeName(sourceFile).constData(), QFile::encodeName(target).constData()) != 0) {
            QFile in(sourceFile);
            if (!in.open(QIODevice::ReadOnly)) {
                failure = kVXErrFileOpen;
                break;
            }
            const QByteArray bytes = in.readAll();
            // (The index lock is held: the probe is asked about the folder
            // directly, not through bytesFree.)
            uint64_t free = 0;
            if (mParams->freeSpaceProbe()(d->location, &free) == kVXNoErr &&
                free < uint64_t(bytes.size()) + mParams->minimumFreeBytes()) {
                failure = kVXErrDiskFull;
                break;
            }
            // A new number, as any write's; the bytes and their checksum are
            // the source's.
            failure = writeEntryFile(target, bytes);
            if (failure != kVXNoErr) break;
        }
        made << copy;
    }
    // Then the rows, in one transaction: every copy or none.
    if (failure == kVXNoErr && !made.isEmpty()) {
        failure = d->db.begin();
        for (const Entry& e : std::as_const(made)) {
            if (failure != kVXNoErr) break;
            failure = d->dbUpsertRows(e);
        }
        if (failure == kVXNoErr) failure = d->db.commit();
        if (failure != kVXNoErr) d->db.rollback();
    }
    if (failure != kVXNoErr) {
        for (const Entry& e : std::as_const(made))
            removeFile(d->fileOf(e.id));
        VXLogWithParams(kVXLogError, kCategory, failure,
                        "The previews of %s could not be copied to %s in %s.", qPrintable(sourcePK),
                        qPrintable(newPK), qPrintable(d->location));
        return failure;
    }
    QSet<qint64> keep;
    for (const Entry& e : std::as_const(made)) {
        d->insertMem(e);
        keep.insert(e.id);
    }
    d->evictOver(mParams->quota(), keep);
    d->flushPending();
    if (copied) *copied = static_cast<int32_t>(made.size());
    return kVXNoErr;
}

VXResult VXImageCache::moveToCacheRoot(const VXQtPath& root, VXProgress* progress) {
    if (root.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    VXQtPath folder(QDir::cleanPath(root.toString()), true);
    const QString product = mParams->productFolder();
    if (!product.isEmpty()) folder = folder.append(product, true);
    return moveLocation(folder.append(mParams->cacheName(), true), progress);
}

VXResult VXImageCache::moveLocation(const VXQtPath& folder, VXProgress* progress) {
    if (folder.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    const QString target = QDir::cleanPath(folder.toString());
    const QString targetDb = target + QStringLiteral(".db");
    {
        std::unique_lock<std::shared_mutex> structure(d->structure);
        std::lock_guard<std::mutex> lock(d->index);
        const QString source = d->location;
        const QString sourceDb = d->dbPath;
        if (target == source) return kVXNoErr;
        if (VXQtPathUtils::isPathInsideFolder(target, source) ||
            VXQtPathUtils::isPathInsideFolder(source, target)) {
            VXLogWithParams(kVXLogError, kCategory, kVXErrBadArgument, "The cache %s cannot move to %s.",
                            qPrintable(source), qPrintable(target));
            return kVXErrBadArgument;
        }
        const QFileInfo targetInfo(target);
        if ((targetInfo.exists() &&
             (!targetInfo.isDir() || !QDir(target).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                           QDir::Hidden | QDir::System))) ||
            QFileInfo::exists(targetDb)) {
            VXLogWithParams(kVXLogError, kCategory, kVXErrFileExists,
                            "The cache cannot move to %s: something is already there.", qPrintable(target));
            return kVXErrFileExists;
        }
        if (VXProgressCheck(progress) != kVXNoErr) return kVXErrCancelled;
        d->flushAccess();
        if (!QDir().mkpath(target)) {
            VXLogWithParams(kVXLogError, kCategory, kVXErrFileWrite, "The folder %s cannot be created.",
                            qPrintable(target));
            return kVXErrFileWrite;
        }
        // Copy the indexed files (and only those) first; the old ones go once
        // the index has moved too, so a failure or cancel leaves the cache
        // whole where it was.
        QStringList copied;
        VXResult r = kVXNoErr;
        int32_t count = 0;
        for (const auto& [id, e] : d->entries) {
            if ((++count & 31) == 0 && VXProgressCheck(progress) != kVXNoErr) {
                r = kVXErrCancelled;
                break;
            }
            const QString from = d->fileOf(id);
            if (!QFileInfo::exists(from)) continue; // a row without file: sync drops it
            const QString to = target + QLatin1Char('/') + relativeFile(id);
            QDir().mkpath(QFileInfo(to).absolutePath());
            if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0 &&
                !QFile::copy(from, to)) {
                r = kVXErrFileWrite;
                VXLogWithParams(kVXLogError, kCategory, r, "The preview %s cannot be copied to %s.",
                                qPrintable(from), qPrintable(to));
                break;
            }
            copied << to;
        }
        if (r == kVXNoErr) {
            d->db.close();
            const QString dbFolder = QFileInfo(targetDb).absolutePath();
            QDir().mkpath(dbFolder);
            if (!QFile::copy(sourceDb, targetDb)) {
                r = kVXErrFileWrite;
                VXLogWithParams(kVXLogError, kCategory, r, "The cache index cannot be copied to %s.",
                                qPrintable(targetDb));
            } else {
                r = openIndexFile(&d->db, targetDb);
                if (r != kVXNoErr) d->db.close();
            }
            if (r != kVXNoErr) {
                removeFile(targetDb);
                openIndexFile(&d->db, sourceDb);
            }
        }
        if (r != kVXNoErr) {
            for (const QString& path : copied)
                removeFile(path);
            QDirIterator subs(target, QDir::Dirs | QDir::NoDotAndDotDot);
            while (subs.hasNext())
                QDir().rmdir(subs.next());
            QDir().rmdir(target);
            return r == kVXErrCancelled ? r : VXLogEvent(r, __FILE__, __LINE__);
        }
        // The move stands: the old files and index go, and the old folder
        // when nothing else is left in it.
        for (const auto& [id, e] : d->entries)
            removeFile(d->fileOf(id));
        d->forEachCacheFile([](const QString&, const QString& name, const QString& path) {
            if (tempPattern().match(name).hasMatch()) removeFile(path);
        });
        QDirIterator subs(source, QDir::Dirs | QDir::NoDotAndDotDot);
        while (subs.hasNext()) {
            const QString sub = subs.next();
            if (subFolderPattern().match(QFileInfo(sub).fileName()).hasMatch()) QDir().rmdir(sub);
        }
        QDir().rmdir(source);
        removeFile(sourceDb);
        removeFile(sourceDb + QStringLiteral("-wal"));
        removeFile(sourceDb + QStringLiteral("-shm"));
        d->location = target;
        d->dbPath = targetDb;
        {
            // Parameters and registry change together, so a getCacheCopy
            // meanwhile finds this cache under one of its names, never a
            // second cache over the same folder.
            std::lock_guard<std::recursive_mutex> reg(registryLock());
            mParams->setLocation(VXQtPath(target, true));
            mParams->setDatabaseLocation(VXQtPath(targetDb));
            const QString oldKey = registryKey(VXQtPath(source, true));
            if (registry().value(oldKey) == this) registry().remove(oldKey);
            registry().insert(registryKey(VXQtPath(target, true)), this);
        }
        VXLogWithParams(kVXLogInfo, kCategory, kVXNoErr, "Moved cache %s to %s.", qPrintable(source),
                        qPrintable(target));
    }
    return kVXNoErr;
}

VXResult VXImageCache::sync(VXImageCacheSyncReport* report) {
    waitForScheduledWrites();
    VXImageCacheSyncReport found;
    std::unique_lock<std::shared_mutex> structure(d->structure);
    std::lock_guard<std::mutex> lock(d->index);
    VXResult r = d->flushAccess();
    // Rows whose file is gone or of the wrong length.
    QList<qint64> missing;
    QList<qint64> bad;
    for (const auto& [id, e] : d->entries) {
        struct stat st {};
        if (::stat(QFile::encodeName(d->fileOf(id)).constData(), &st) != 0)
            missing << id;
        else if (uint64_t(st.st_size) != e.bytes)
            bad << id;
    }
    if (r == kVXNoErr) r = d->removeIds(missing + bad);
    found.missingFiles = missing.size();
    found.badFiles = bad.size();
    // Files without rows, and temporaries of writes that never finished
    // (no write runs now: the structure lock is held alone).
    d->forEachCacheFile([&](const QString& sub, const QString& name, const QString& path) {
        if (tempPattern().match(name).hasMatch()) {
            if (removeFile(path)) ++found.strayTempFiles;
            return;
        }
        const auto match = previewPattern().match(name);
        if (!match.hasMatch()) return;
        const qint64 id = match.captured(1).toLongLong();
        if (!d->entries.count(id) || subFolderName(id) != sub) {
            if (removeFile(path)) ++found.orphanFiles;
        }
    });
    d->db.execScript("PRAGMA wal_checkpoint(TRUNCATE)");
    found.entries = static_cast<int32_t>(d->entries.size());
    found.bytes = d->total;
    if (report) *report = found;
    if (found.missingFiles || found.orphanFiles || found.strayTempFiles || found.badFiles)
        VXLogWithParams(kVXLogInfo, kCategory, kVXNoErr,
                        "Synced cache %s: %d rows without file, %d files without row, %d unfinished writes, "
                        "%d damaged files.",
                        qPrintable(d->location), found.missingFiles, found.orphanFiles, found.strayTempFiles,
                        found.badFiles);
    return r;
}

VXResult VXImageCache::purge(VXProgress* progress) {
    std::unique_lock<std::shared_mutex> structure(d->structure);
    std::lock_guard<std::mutex> lock(d->index);
    QList<qint64> batch;
    for (const auto& [id, e] : d->entries)
        batch << id;
    for (int i = 0; i < batch.size(); i += 256) {
        if (VXProgressCheck(progress) != kVXNoErr) return kVXErrCancelled;
        const VXResult r = d->removeIds(batch.mid(i, 256));
        if (r != kVXNoErr) return r;
    }
    VXLogWithParams(kVXLogInfo, kCategory, kVXNoErr, "Purged cache %s: %d entries.", qPrintable(d->location),
                    static_cast<int>(batch.size()));
    return kVXNoErr;
}

uint64_t VXImageCache::totalSize() const {
    std::lock_guard<std::mutex> lock(d->index);
    return d->total;
}

int32_t VXImageCache::entryCount() const {
    std::lock_guard<std::mutex> lock(d->index);
    return static_cast<int32_t>(d->entries.size());
}

QString VXImageCache::dumpToString() const {
    std::lock_guard<std::mutex> lock(d->index);
    QString text;
    text += QStringLiteral("VXImageCache %1\nindex %2\nentries %3, bytes %4, quota %5\n")
                .arg(d->location, d->dbPath)
                .arg(d->entries.size())
                .arg(d->total)
                .arg(mParams->quota());
    text += QStringLiteral("id\tpk\ttype\tlevel\tvariant\tprofile\torigin\tbytes\taccess\trefs\n");
    std::vector<const Entry*> sorted;
    sorted.reserve(d->entries.size());
    for (const auto& [id, e] : d->entries)
        sorted.push_back(&e);
    std::sort(sorted.begin(), sorted.end(), [](const Entry* a, const Entry* b) {
        return std::tie(a->pk, a->type, a->level, a->variant) <
               std::tie(b->pk, b->type, b->level, b->variant);
    });
    for (const Entry* e : sorted) {
        text += QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7\t%8\t%9\t")
                    .arg(e->id)
                    .arg(e->pk)
                    .arg(e->type)
                    .arg(e->level)
                    .arg(e->variant, e->profile, QString::fromLatin1(VXImageCacheOriginName(e->origin)))
                    .arg(e->bytes)
                    .arg(e->access);
        text += e->refs.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return text;
}

VXResult VXImageCache::dumpToFolder(const VXQtPath& folder, const QString& fileName,
                                    VXQtPath* written) const {
    return VXImageCacheWriteDump(folder, fileName, dumpToString(), written);
}

// ================================================================ manager

VXResult VXImageCacheMgr::getCacheCopy(VXImageCacheParams* params, VXImageCache** cache) {
    if (!cache) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *cache = nullptr;
    if (!params || params->location().isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    std::unique_lock<std::recursive_mutex> reg(registryLock());
    const QString key = registryKey(params->location());
    cacheClosed().wait(reg, [&] { return !closingCaches().contains(key); });
    if (VXImageCache* open = registry().value(key)) {
        open->AddRef();
        *cache = open;
        return kVXNoErr;
    }
    VXImageCache* made = nullptr;
    const VXResult r = VXImageCache::open(params, &made);
    if (r != kVXNoErr) return r;
    registry().insert(key, made);
    *cache = made;
    return kVXNoErr;
}

VXResult VXImageCacheSyncOpenCaches() {
    QList<VXImageCache*> open;
    {
        std::lock_guard<std::recursive_mutex> reg(registryLock());
        for (VXImageCache* cache : registry()) {
            cache->AddRef();
            open << cache;
        }
    }
    VXResult first = kVXNoErr;
    for (VXImageCache* cache : open) {
        const VXResult r = cache->sync();
        if (first == kVXNoErr) first = r;
        cache->Release();
    }
    return first;
}

QStringList VXImageCacheOpenFolders() {
    // References under the registry's lock, questions outside it: a moving
    // cache holds its own lock while it takes the registry's.
    QList<VXImageCache*> open;
    {
        std::lock_guard<std::recursive_mutex> reg(registryLock());
        for (VXImageCache* cache : registry()) {
            cache->AddRef();
            open << cache;
        }
    }
    QStringList folders;
    for (VXImageCache* cache : open) {
        const QString location = cache->location().toString();
        folders << location << QFileInfo(location).absolutePath()
                << QFileInfo(cache->databaseLocation().toString()).absolutePath();
        cache->Release();
    }
    return folders;
}

// ================================================================ collection

VXImageCacheCollection*
VXImageCacheCollection::createCacheCollection(VXExploreService* service, VXImageCacheParams* secondary,
                                              VXImageCacheParams* primary, VXImageCacheParams* cloud,
                                              const VXExploreKey& key, VXExploreBaseItem* item) {
    (void)service;
    (void)item;
    const QString pk = VXImageCacheMakeDiskCachePK(key);
    if (pk.isEmpty()) return nullptr;
    auto* collection = new VXImageCacheCollection();
    collection->mPK = pk;
    for (VXImageCacheParams* params : {secondary, primary, cloud}) {
        if (!params) continue;
        VXImageCache* cache = nullptr;
        const VXResult r = VXImageCacheMgr::sharedInstance()->getCacheCopy(params, &cache);
        if (r == kVXNoErr && cache)
            collection->mCaches << cache;
        else if (r != kVXErrCancelled)
            VXLogEvent(r, __FILE__, __LINE__);
    }
    if (collection->mCaches.isEmpty()) {
        collection->Release();
        return nullptr;
    }
    return collection;
}

VXImageCacheCollection::~VXImageCacheCollection() {
    for (VXImageCache* cache : mCaches)
        cache->Release();
}

VXImageCache* VXImageCacheCollection::cacheAt(int32_t index) const {
    return index >= 0 && index < mCaches.size() ? mCaches.at(index) : nullptr;
}

void VXImageCacheCollection::doForEachCache(const std::function<void(VXImageCache*)>& fn) const {
    for (VXImageCache* cache : mCaches)
        fn(cache);
}

VXResult VXImageCacheCollection::readCopy(int32_t previewType, int32_t level, const QString& variant,
                                          VXProgress* progress, VXImage** image, int32_t* foundLevel,
                                          QString* foundProfile) const {
    if (!image) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *image = nullptr;
    VXImageRef fallback = nullptr;
    int32_t fallbackLevel = 0;
    QString fallbackProfile;
    for (VXImageCache* cache : mCaches) {
        VXImageRef got = nullptr;
        int32_t gotLevel = 0;
        QString gotProfile;
        const VXResult r =
            cache->readCopy(mPK, previewType, level, variant, progress, &got, &gotLevel, &gotProfile);
        if (r == kVXErrCancelled) {
            VXImageRelease(fallback);
            return r;
        }
        if (r != kVXNoErr || !got) continue;
        if (gotLevel == level) {
            VXImageRelease(fallback);
            *image = got;
            if (foundLevel) *foundLevel = gotLevel;
            if (foundProfile) *foundProfile = gotProfile;
            return kVXNoErr;
        }
        // The same choice as inside one cache: the smallest finer level,
        // else the finest coarser one.
        const bool better = !fallback ||
                            (gotLevel > level && (fallbackLevel < level || gotLevel < fallbackLevel)) ||
                            (gotLevel < level && fallbackLevel < level && gotLevel > fallbackLevel);
        if (better) {
            VXImageRelease(fallback);
            fallback = got;
            fallbackLevel = gotLevel;
            fallbackProfile = gotProfile;
        } else {
            VXImageRelease(got);
        }
    }
    *image = fallback;
    if (foundLevel) *foundLevel = fallback ? fallbackLevel : 0;
    if (foundProfile) *foundProfile = fallbackProfile;
    return kVXNoErr;
}

// ================================================================ dumps

namespace {

QString canonicalOrClean(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

} // namespace

VXResult VXImageCacheWriteDump(const VXQtPath& folder, const QString& fileName, const QString& text,
                               VXQtPath* written, const QStringList& forbidden) {
    if (written) *written = VXQtPath();
    if (folder.isEmpty() || !QFileInfo(folder.toString()).isDir()) {
        VXLogWithParams(kVXLogError, kCategory, kVXErrNotFound, "The dump folder %s does not exist.",
                        qPrintable(folder.toString()));
        return kVXErrNotFound;
    }
    if (VXQtPathUtils::checkNewName(fileName) != kVXNoErr)
        return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    // The user's chosen folder must not be one where the application keeps
    // its own databases and caches: a dump named like one of them must never
    // stand in for it, there or anywhere else.
    QStringList own = forbidden;
    own << VXQtPathUtils::getUserAppDataPath().toString()
        << QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        << QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
        << QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
        << QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
        << VXImageGetCacheFolderPath().toString() << VXImageCacheOpenFolders();
    const QString target = canonicalOrClean(folder.toString());
    for (const QString& f : own) {
        if (f.isEmpty()) continue;
        if (VXQtPathUtils::isPathInsideFolder(target, canonicalOrClean(f)) ||
            VXQtPathUtils::isPathInsideFolder(target, QDir::cleanPath(f))) {
            VXLogWithParams(kVXLogError, kCategory, kVXErrAccessDenied,
                            "A cache dump is not written into %s: the application keeps its own data there.",
                            qPrintable(target));
            return kVXErrAccessDenied;
        }
    }
    const QFileInfo nameInfo(fileName);
    const QString base = nameInfo.suffix().isEmpty() ? fileName : nameInfo.completeBaseName();
    const QString suffix = nameInfo.suffix();
    QStringList taken;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = VXQtPathUtils::uniqueBaseName(target, base, {suffix}, taken);
        const QString fullName = suffix.isEmpty() ? name : name + QLatin1Char('.') + suffix;
        const QString path = target + QLatin1Char('/') + fullName;
        QFile file(path);
        // NewOnly: the file is made here or not at all, even when another
        // one appeared since the name was chosen.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Text)) {
            if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
                taken << fullName;
                continue;
            }
            VXLogWithParams(kVXLogError, kCategory, kVXErrFileWrite, "The dump %s cannot be created.",
                            qPrintable(path));
            return kVXErrFileWrite;
        }
        const QByteArray bytes = text.toUtf8();
        const bool ok = file.write(bytes) == bytes.size() && file.flush();
        file.close();
        if (!ok) {
            file.remove();
            VXLogWithParams(kVXLogError, kCategory, kVXErrFileWrite, "The dump %s cannot be written.",
                            qPrintable(path));
            return kVXErrFileWrite;
        }
        if (written) *written = VXQtPath(path);
        return kVXNoErr;
    }
    return VXLogEvent(kVXErrFileExists, __FILE__, __LINE__);
}

#include "vx/framework/moc_VXImageCacheDisk.cpp"
