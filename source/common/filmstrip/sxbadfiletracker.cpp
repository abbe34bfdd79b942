/*
 * Remembers photo files that crashed the program or were reported bad, so that later runs can
 * leave them out. When a run dies, recordFilesInProgress writes the paths being read to a last-run
 * file; at the next start checkLastRun merges these with the unfinished files of the decode
 * journal, adds them to the lasting list, tells the user, marks them in the catalog and hands the
 * exclusions to the sink. The lists in memory share mLock, while the crash step takes no lock and
 * relies on two atomics and a path prepared beforehand. migrateLog has to come before
 * checkLastRun, which writes the new list file even when it is empty and so ends the need to
 * migrate.
 */
#include "sxbadfiletracker.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QPushButton>
#include <QSaveFile>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "sxhostconfig.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/document/VXDocInProgress.h"
#include "vx/framework/IVXUserDataMigrationTools.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

constexpr VXResult kWriteFailed = 1001; // the list file cannot be written
constexpr VXResult kNoTracker = 1003;   // removeBadFile before the tracker exists
constexpr VXResult kNoMigration = 1005; // no migration tools
// Seven bytes long. decodeEntry skips 7 and writeEntryRaw copies 7, so both numbers have to change
// along with this text.
constexpr const char* kUrlPrefix = "file://";

std::atomic<SXBadFileTracker*> gInstance{nullptr};

// The crash step's file, as bytes, made when a tracker becomes the
// process's one: the crash step cannot build it.
char gLastRunPath[kVXDocInProgressPathMax];
// True only while gLastRunPath holds a complete path. The crash step tests it before it opens the
// file, so a path that is missing, too long or half copied is not used.
std::atomic<bool> gLastRunPathReady{false};

// The same set that encodeEntry leaves unescaped (letters, digits and "/._~-"), so an entry
// written by the crash step and one written by encodeEntry have the same form.
bool isPlainByte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
           c == '.' || c == '_' || c == '~' || c == '-';
}

// Whether a path must be written as a URL: a line break or any control
// character would split or hide the entry, and a path that does not start
// with "/" could look like a URL itself.
bool needsEncoding(const char* bytes, size_t length) {
    // An empty path counts as needing encoding too: it becomes the bare prefix, decodes to an
    // empty string and is dropped by readList.
    if (length == 0 || bytes[0] != '/') return true;
    for (size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x20 || c == 0x7f) return true;
    }
    return false;
}

// Writes one entry (with its CR LF) to a descriptor with write(2) alone:
// the crash step's writer, so no allocation and no library state.
bool writeAllRaw(int fd, const char* data, size_t length) {
    // write may take fewer bytes than asked: of 10 bytes it may take 4, and the loop then goes on
    // at data + 4 with 6 left. An interrupted call is repeated, while a result of 0 counts as
    // failure, since repeating it might never end.
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

bool writeEntryRaw(int fd, const char* path) {
    const size_t length = std::strlen(path);
    if (!needsEncoding(path, length)) return writeAllRaw(fd, path, length) && writeAllRaw(fd, "\r\n", 2);
    static constexpr char kHex[] = "0123456789ABCDEF";
    char buffer[512];
    size_t used = 0;
    std::memcpy(buffer, kUrlPrefix, 7);
    used = 7;
    for (size_t i = 0; i < length; ++i) {
        // One byte can grow to three characters, so the buffer is emptied unless three more fit.
        // With 509 used, an escape fills it to exactly 512; with 510 it is written out first.
        if (used + 3 > sizeof buffer) {
            if (!writeAllRaw(fd, buffer, used)) return false;
            used = 0;
        }
        // Without the cast a byte above 0x7F could be negative where char is signed, and c >> 4
        // would then index outside kHex.
        const auto c = static_cast<unsigned char>(path[i]);
        if (isPlainByte(c)) {
            buffer[used++] = static_cast<char>(c);
        } else {
            buffer[used++] = '%';
            buffer[used++] = kHex[c >> 4];
            buffer[used++] = kHex[c & 15];
        }
    }
    return writeAllRaw(fd, buffer, used) && writeAllRaw(fd, "\r\n", 2);
}

bool containsPath(const QList<VXQtPath>& list, const VXQtPath& path) {
    for (const VXQtPath& p : list)
        if (p.toString() == path.toString()) return true;
    return false;
}

QString productAppDataPath() {
    const QString product = VXQtStringFromCF(SXHostConfig::sharedInstance()->productName());
    return VXQtPathUtils::getUserAppDataPathForProduct(product, QString(), true).toString();
}

} // namespace

// =====================================================================================
// The process's tracker
// =====================================================================================

SXBadFileTracker* SXBadFileTracker::instance() {
    if (SXBadFileTracker* existing = gInstance.load()) return existing;
    // First use is on the GUI thread during start-up; a second thread racing
    // here would only make a tracker that is never used.
    auto* tracker = new SXBadFileTracker(productAppDataPath()); // never deleted
    // If another thread stored its tracker first, the exchange fails and puts that tracker into
    // expected, which is returned. Deleting the loser leaves the crash path alone, because the
    // destructor clears the flag only for the tracker that gInstance points to.
    SXBadFileTracker* expected = nullptr;
    if (!gInstance.compare_exchange_strong(expected, tracker)) {
        delete tracker;
        return expected;
    }
    tracker->publishCrashPath();
    return tracker;
}

SXBadFileTracker* SXBadFileTracker::existingInstance() {
    return gInstance.load();
}

SXBadFileTracker* SXBadFileTracker::createInstanceAt(const QString& appDataPath) {
    auto* tracker = new SXBadFileTracker(appDataPath); // never deleted, like the one it replaces
    gInstance.store(tracker);
    tracker->publishCrashPath();
    return tracker;
}

SXBadFileTracker::SXBadFileTracker(const QString& appDataPath) : mAppDataPath(appDataPath) {}

SXBadFileTracker::~SXBadFileTracker() {
    SXBadFileTracker* self = this;
    // A tracker that was already replaced by createInstanceAt fails this exchange, so deleting it
    // doesn't switch off the crash record of its successor.
    if (gInstance.compare_exchange_strong(self, nullptr)) gLastRunPathReady.store(false);
}

void SXBadFileTracker::publishCrashPath() {
    const QByteArray bytes = QFile::encodeName(lastRunLogPath());
    // Cleared before the copy and set after it, so that a crash in the middle finds the flag down
    // and not a half-written path.
    gLastRunPathReady.store(false);
    // Equal size is refused as well, because the closing zero byte needs a place: with a buffer of
    // N bytes the longest path has N - 1. The copy below takes size + 1 bytes to bring that zero
    // along. After a refusal the flag stays down and recordFilesInProgress writes no record.
    if (bytes.size() >= static_cast<int>(sizeof gLastRunPath)) {
        VXLogWithParams(kVXLogError, nullptr, kVXErrBadArgument,
                        "SXBadFileTracker: the application-data path is too long for the crash record.");
        return;
    }
    std::memcpy(gLastRunPath, bytes.constData(), static_cast<size_t>(bytes.size()) + 1);
    gLastRunPathReady.store(true);
}

QString SXBadFileTracker::badFilesLogPath() const {
    return QDir(mAppDataPath).filePath(QString::fromLatin1(kBadFilesLogName));
}

QString SXBadFileTracker::lastRunLogPath() const {
    return QDir(mAppDataPath).filePath(QString::fromLatin1(kLastRunLogName));
}

// =====================================================================================
// The list file
// =====================================================================================

QByteArray SXBadFileTracker::encodeEntry(const QString& path) {
    const QByteArray bytes = path.toUtf8();
    if (!needsEncoding(bytes.constData(), static_cast<size_t>(bytes.size()))) return bytes;
    return QByteArray(kUrlPrefix) + bytes.toPercentEncoding("/._~-");
}

// The two forms can't be confused: encodeEntry writes a path bare only if it starts with "/", so a
// line starting with the prefix is an encoded one.
QString SXBadFileTracker::decodeEntry(const QByteArray& line) {
    if (line.startsWith(kUrlPrefix)) return QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(7)));
    return QString::fromUtf8(line);
}

QList<VXQtPath> SXBadFileTracker::readList(const QString& file) {
    QList<VXQtPath> paths;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return paths; // missing or unreadable: an empty list
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (QByteArray line : lines) {
        // Entries end in CR LF. Splitting at the line feed leaves the CR on each entry and an
        // empty piece after the last one; the first is cut off here and the second skipped. Lines
        // ending in a line feed alone are read too.
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty()) continue;
        const QString path = decodeEntry(line);
        if (!path.isEmpty()) paths << VXQtPath(path);
    }
    return paths;
}

VXResult SXBadFileTracker::writeList(const QString& file, const QList<VXQtPath>& paths) {
    QByteArray content;
    for (const VXQtPath& p : paths)
        content += encodeEntry(p.toString()) + "\r\n";
    // QSaveFile writes to a temporary file and puts it in place of the old one only in commit, so
    // a failed open or a short write leaves the previous list as it was.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size() || !out.commit()) {
        VXLogWithParams(kVXLogError, nullptr, kWriteFailed,
                        "SXBadFileTracker: %s cannot be written (%s). %s:%d", qPrintable(file),
                        qPrintable(out.errorString()), __FILE__, __LINE__);
        return kWriteFailed;
    }
    return kVXNoErr;
}

// The caller holds mLock. The set is rebuilt before the file is written, so isBadFile follows
// mBadFiles even when the write fails. Code that changes mBadFiles has to call this afterwards, or
// the set and the file fall behind.
VXResult SXBadFileTracker::writeBadFilesLocked() {
    mBadSet.clear();
    for (const VXQtPath& p : mBadFiles)
        mBadSet.insert(p.toString());
    return writeList(badFilesLogPath(), mBadFiles);
}

// =====================================================================================
// The preview service's provider
// =====================================================================================

void SXBadFileTracker::addBadFile(const VXQtPath& path) {
    // isBadFile knows the file from here on, but mExclusions is left alone: the addition gets
    // there when checkLastRun next builds the exclusions from the bad files.
    QMutexLocker guard(&mLock);
    mBadFiles << path;
    writeBadFilesLocked(); // logged; the list in memory keeps the file
}

QList<VXQtPath> SXBadFileTracker::badFiles() {
    QMutexLocker guard(&mLock);
    return mBadFiles;
}

bool SXBadFileTracker::isBadFile(const VXQtPath& path) {
    QMutexLocker guard(&mLock);
    return mBadSet.contains(path.toString());
}

VXResult SXBadFileTracker::removeBadFile(const VXQtPath& path) {
    SXBadFileTracker* tracker = gInstance.load();
    if (!tracker) return VXLogEvent(kNoTracker, __FILE__, __LINE__);
    QMutexLocker guard(&tracker->mLock);
    // Runs from the end so that removeAt doesn't shift entries still to be visited, and goes on
    // after a match because addBadFile appends without looking for the path, so it may be listed
    // more than once. The exclusions lose the path too, but the sink isn't called.
    for (int i = tracker->mBadFiles.size() - 1; i >= 0; --i)
        if (tracker->mBadFiles.at(i).toString() == path.toString()) tracker->mBadFiles.removeAt(i);
    for (int i = tracker->mExclusions.size() - 1; i >= 0; --i)
        if (tracker->mExclusions.at(i).toString() == path.toString()) tracker->mExclusions.removeAt(i);
    return tracker->writeBadFilesLocked();
}

void SXBadFileTracker::setExclusionSink(ExclusionSink sink) {
    QMutexLocker guard(&mLock);
    mExclusionSink = std::move(sink);
}

QList<VXQtPath> SXBadFileTracker::exclusionList() {
    QMutexLocker guard(&mLock);
    return mExclusions;
}

bool SXBadFileTracker::exclusionListSet() {
    QMutexLocker guard(&mLock);
    return mExclusionsSet;
}

QList<VXQtPath> SXBadFileTracker::lastRunFiles() {
    QMutexLocker guard(&mLock);
    return mLastRunFiles;
}

// =====================================================================================
// Start-up
// =====================================================================================

VXResult SXBadFileTracker::checkLastRun() {
    // Local copies carry the results out of the locked blocks, so that the message box, the
    // catalog and the sink work without mLock. A sink may therefore call back into methods that
    // take the lock, such as badFiles.
    QList<VXQtPath> crashed;
    QList<VXQtPath> exclusions;
    ExclusionSink sink;
    {
        QMutexLocker guard(&mLock);
        mLastRunFiles = readList(lastRunLogPath());
        // A run that died where the crash step could not run (its stack
        // ran out, it was killed for its memory) left the files it was
        // reading in its decode journal; this run's journal starts here.
        std::vector<std::string> unfinished;
        VXDocInProgressOpenJournal(QFile::encodeName(mAppDataPath).constData(), &unfinished);
        for (const std::string& path : unfinished) {
            const VXQtPath p(QFile::decodeName(QByteArray::fromStdString(path)));
            // The crash record and the journal can name the same file. If the record has /p/a.jpg
            // and the journal /p/a.jpg and /p/b.jpg, mLastRunFiles ends up with each of them once.
            if (!containsPath(mLastRunFiles, p)) mLastRunFiles << p;
        }
        mBadFiles = readList(badFilesLogPath());
        for (const VXQtPath& p : mLastRunFiles)
            if (!containsPath(mBadFiles, p)) mBadFiles << p;
        // The lasting list is written before the last-run file is removed. If this write fails,
        // the method returns with that file still in place, so the next start can read the crashed
        // files again.
        if (VXResult err = writeBadFilesLocked()) {
            VXLogWithParams(kVXLogError, nullptr, err, "SXBadFileTracker::checkLastRun() error: %d", err);
            return err;
        }
        // After a run without crashed files the whole bad list becomes the exclusions at once.
        // Otherwise they wait until the user was told and the catalog updated, in the second
        // locked block below.
        if (mLastRunFiles.isEmpty()) {
            mExclusions = mBadFiles;
            mExclusionsSet = true;
            sink = mExclusionSink;
            exclusions = mExclusions;
        } else {
            QString entry = QStringLiteral("These files crashed the app last run: \n");
            for (const VXQtPath& p : mLastRunFiles)
                entry += QStringLiteral("%1\n").arg(p.toString());
            VXLogNoArgs(entry.toUtf8().constData());
            // If the removal fails, only a log entry follows, and the next start will take the
            // same files for crashed ones again.
            if (QFile::exists(lastRunLogPath()) && !QFile::remove(lastRunLogPath()))
                VXLogWithParams(kVXLogError, nullptr, kWriteFailed, "SXBadFileTracker: %s cannot be removed.",
                                qPrintable(lastRunLogPath()));
            crashed = mLastRunFiles;
        }
    }
    if (crashed.isEmpty()) {
        // The sink is the preview service's; it is called without the lock.
        if (sink) sink(exclusions);
        return kVXNoErr;
    }
    // The lock is not held while the message runs.
    showDamagedPhotoMessage(crashed);
    const VXResult err = updateBadFilesInExploreService(crashed);
    // The crashed files are already in the lasting list, so a failure here loses none of them:
    // only this run goes without exclusions, and a later start with no new crash sets them from
    // that list.
    if (err != kVXNoErr) {
        VXLogWithParams(kVXLogError, nullptr, err,
                        "SXBadFileTracker::checkLastRun() the catalog was not updated; no exclusions set.");
        return err;
    }
    {
        QMutexLocker guard(&mLock);
        mExclusions = mBadFiles;
        mExclusionsSet = true;
        sink = mExclusionSink;
        exclusions = mExclusions;
    }
    if (sink) sink(exclusions);
    return kVXNoErr;
}

void SXBadFileTracker::showDamagedPhotoMessage(const QList<VXQtPath>& files) {
    if (files.isEmpty()) return;
    QStringList names;
    for (const VXQtPath& p : files)
        names << p.toString();
    const QString product = SXHostConfig::sharedInstance()->displayName();
    TessolMessageBox box(TessolMainWindow::activeWindow());
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QCoreApplication::translate("SXBadFileTracker", "Damaged Photo"));
    // Both values go into a single arg call, which replaces the markers in one pass. With two
    // chained calls, a file name containing "%2" would have the product name put into it.
    box.setText(QCoreApplication::translate(
                    "SXBadFileTracker", "The photo %1 is damaged and caused %2 to crash. This file will be "
                                        "ignored.")
                    .arg(names.join(QStringLiteral(", ")), product));
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    QPushButton* show = box.addButton(QCoreApplication::translate("SXBadFileTracker", "Show in Explorer"),
                                      QMessageBox::ActionRole);
    box.exec();
    // exec returns after any button, so the one clicked is compared with the added one. With
    // several damaged files only the first is shown.
    if (box.clickedButton() == show) SXUtils::showInExplorer(files.first().toString());
}

VXResult SXBadFileTracker::updateBadFilesInExploreService(const QList<VXQtPath>& paths) {
    VXExploreService* service = VXExploreService::sharedInstance();
    VXResult result = kVXNoErr;
    if (!service || service->isShutDown()) {
        // Without a catalog nothing can be marked; the list still protects
        // the preview service.
        if (!paths.isEmpty())
            VXLogWithParams(kVXLogInfo, nullptr, 0,
                            "SXBadFileTracker: no catalog; %d crashed files are not marked corrupt.",
                            static_cast<int>(paths.size()));
        return kVXNoErr;
    }
    // Stops at the first real error and returns it; photos handled before that stay marked. Paths
    // without a catalog entry and keys without a photo are passed over and don't count as errors.
    for (const VXQtPath& path : paths) {
        VXExploreKey key;
        VXResult err = service->keyFromPath(path, &key);
        if (err == kVXErrNotFound) continue; // not catalogued
        if (err != kVXNoErr) {
            result = err;
            break;
        }
        VXExplorePhoto* photo = nullptr;
        err = service->readPhotoCopy(key, &photo);
        if (err != kVXNoErr) {
            result = err;
            break;
        }
        if (!photo) continue;
        photo->setProcessingState(kVXExploreProcessingCorrupt);
        err = service->update(photo, kVXExploreWriteFileFacts, QString());
        // Released before err is looked at, so the copy is given back whether or not the update
        // worked.
        photo->Release();
        if (err != kVXNoErr) {
            result = err;
            break;
        }
    }
    // The catalog logged the failure where it happened.
    if (result != kVXNoErr && result != kVXErrCancelled)
        VXLog("SXBadFileTracker::updateBadFilesInExploreService() error: %d", result);
    return result;
}

// =====================================================================================
// The crash step
// =====================================================================================

VXResult SXBadFileTracker::recordFilesInProgress(uint64_t threadID) {
    // Takes no mLock: the thread that crashed might be holding it, and waiting for it here would
    // never end. Without a tracker or a prepared path there is nothing to write to, and the step
    // reports success.
    if (!gInstance.load() || !gLastRunPathReady.load()) return kVXNoErr;
    const int32_t count = VXDocGetInProgressCount();
    // Counts the files in progress on all threads before the record is opened, so that a crash
    // with no file being read doesn't create or empty a record. The thread filter applies only
    // later: if the crashing thread held none of the files, the record stays empty and names
    // nothing at the next start.
    int32_t held = 0;
    for (int32_t i = 0; i < count; ++i) {
        const char* path = nullptr;
        if (VXDocGetInProgress(i, &path, nullptr) && path && *path) ++held;
    }
    if (held == 0) {
        VXDocInProgressRemoveJournal();
        return kVXNoErr;
    }
    const int fd = ::open(gLastRunPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        writeAllRaw(2, "SXBadFileTracker: the crash record cannot be written.\n", 53);
        return kWriteFailed;
    }
    bool ok = true;
    for (int32_t i = 0; i < count; ++i) {
        const char* path = nullptr;
        uint64_t thread = 0;
        if (!VXDocGetInProgress(i, &path, &thread) || !path || !*path) continue;
        // A threadID of 0 stands for every thread; any other value keeps only the files of that
        // thread.
        if (threadID != 0 && thread != threadID) continue;
        // The write stands before "&& ok" so that it still runs after an earlier entry failed; the
        // other way round, one failure would drop all later paths.
        ok = writeEntryRaw(fd, path) && ok;
    }
    // The record is forced to disk and closed before the journal is removed further down. When any
    // of these steps fails, the method returns earlier and the journal stays for checkLastRun to
    // read.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        writeAllRaw(2, "SXBadFileTracker: the crash record is incomplete.\n", 50);
        return kWriteFailed;
    }
    // The record names the crashing thread's files alone: the journal,
    // which names every thread's, is not read for this crash.
    VXDocInProgressRemoveJournal();
    return kVXNoErr;
}

// =====================================================================================
// User-data migration
// =====================================================================================

namespace {

VXResult oldLogPath(IVXUserDataMigrationTools* tools, VXQtPath* folder) {
    const VXResult err = tools->pathForProperty(
        QString::fromLatin1(IVXUserDataMigrationTools::kPropertyKeyCorruptFilesLogLocationOld), folder);
    // A cancelled request isn't logged but is still returned, so the callers stop on it as on an
    // error.
    if (err != kVXNoErr && err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
    return err;
}

} // namespace

// Asks for migration only if the old list exists and the new one doesn't, so migrateLog never
// starts on top of a list already in place. The result is set to false first and so holds on every
// early return. The check goes through instance(), which makes the process's tracker if there is
// none yet.
VXResult SXBadFileTracker::needsLogMigration(IVXUserDataMigrationTools* tools, bool* needed) {
    if (needed) *needed = false;
    if (!tools || !needed) return VXLogEvent(kNoMigration, __FILE__, __LINE__);
    VXQtPath folder;
    if (VXResult err = oldLogPath(tools, &folder)) return err;
    const QString oldFile = QDir(folder.toString()).filePath(QString::fromLatin1(kBadFilesLogName));
    *needed = QFileInfo::exists(oldFile) && !QFileInfo::exists(instance()->badFilesLogPath());
    return kVXNoErr;
}

VXResult SXBadFileTracker::migrateLog(IVXUserDataMigrationTools* tools) {
    bool needed = false;
    if (VXResult err = needsLogMigration(tools, &needed)) return err;
    if (!needed) return kVXNoErr;
    VXQtPath folder;
    if (VXResult err = oldLogPath(tools, &folder)) return err;
    const QString oldFile = QDir(folder.toString()).filePath(QString::fromLatin1(kBadFilesLogName));
    const QString newFile = instance()->badFilesLogPath();
    // The data folder may not exist yet, and the copy needs it. The result of mkpath isn't looked
    // at; copyFile's own result is what gets returned.
    QDir().mkpath(QFileInfo(newFile).absolutePath());
    const VXResult err = VXQtPathUtils::copyFile(VXQtPath(oldFile), VXQtPath(newFile));
    if (err != kVXNoErr && err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
    return err;
}
