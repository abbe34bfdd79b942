#pragma once
// The files the preview service must not decode: photos that failed, and
// photos that crashed the application while they were being decoded.
//
// The list lives in "CorruptFiles.log" in the application-data folder, one
// path a line (CR LF). When the process crashes, the fatal-signal filter
// calls recordFilesInProgress, which writes the paths the crashing thread
// was decoding to "LastRunCorruptFiles.log"; the next start (checkLastRun)
// adds them to the list, marks them corrupt in the catalog, names them to
// the user and removes the file.
//
// Entries: a path is written as it stands, unless it holds a line break or
// another control character, or begins with something other than "/"; such
// a path is written as a "file://" URL with every byte outside
// [A-Za-z0-9/._~-] percent-encoded, so an entry is always exactly one line.
// Plain lines (older files) read as before.
//
// Threads: addBadFile, badFiles and isBadFile on any thread (the preview
// service's workers); the rest on the GUI thread. The lock guards the lists
// and "CorruptFiles.log" and is never held while a dialog runs. The crash
// step takes no lock and allocates nothing.

#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

#include "vx/core/VXResult.h"
#include "vx/framework/VXPreviewSvcEntry.h"
#include "vx/framework/VXQtPath.h"

class IVXUserDataMigrationTools;

class SXBadFileTracker : public IVXPreviewSvcBadFileProvider {
public:
    static constexpr const char* kBadFilesLogName = "CorruptFiles.log";
    static constexpr const char* kLastRunLogName = "LastRunCorruptFiles.log";

    // The process's tracker, made on first use over the product's
    // application-data folder; never destroyed.
    static SXBadFileTracker* instance();
    // The tracker when one was made, else null.
    static SXBadFileTracker* existingInstance();
    // Makes a tracker over a folder and makes it the process's one (the one
    // before it stays alive: the preview service may still hold it). Tests
    // and tools.
    static SXBadFileTracker* createInstanceAt(const QString& appDataPath);

    explicit SXBadFileTracker(const QString& appDataPath);
    ~SXBadFileTracker() override;

    QString appDataPath() const { return mAppDataPath; }
    QString badFilesLogPath() const;
    QString lastRunLogPath() const;

    // ---- The preview service's provider ----------------------------------------------------
    // Adds a path (no duplicate check) and rewrites "CorruptFiles.log".
    void addBadFile(const VXQtPath& path) override;
    // A copy of the list.
    QList<VXQtPath> badFiles() override;
    bool isBadFile(const VXQtPath& path);

    // Removes every occurrence of the path and rewrites "CorruptFiles.log"
    // (also when it was not listed); the write's result. 1003 when no
    // tracker was made yet.
    static VXResult removeBadFile(const VXQtPath& path);

    // The start-up step, once, before the preview service resumes: reads
    // both files, adds the last run's crashed files to the list, writes it;
    // when the last run crashed on files: logs them, removes
    // "LastRunCorruptFiles.log", tells the user and marks them corrupt in
    // the catalog. Hands the list to the exclusion list at the end. 0, or
    // the failing step's code (start-up stops on it).
    VXResult checkLastRun();
    QList<VXQtPath> lastRunFiles();

    // The crash step, inside the fatal-signal filter: writes the paths that
    // thread threadID (0: every thread) is decoding to
    // "LastRunCorruptFiles.log" (an empty file when it decodes none, nothing
    // at all when no decode is under way). No allocation, no lock, no Qt.
    static VXResult recordFilesInProgress(uint64_t threadID);

    // Marks the photos of the paths corrupt in the catalog; paths the
    // catalog does not hold are skipped. The first failure ends the walk and
    // is returned.
    VXResult updateBadFilesInExploreService(const QList<VXQtPath>& paths);

    // The user-data migration's check and copy of "CorruptFiles.log" from
    // the previous version's folder. 1005 without tools.
    static VXResult needsLogMigration(IVXUserDataMigrationTools* tools, bool* needed);
    static VXResult migrateLog(IVXUserDataMigrationTools* tools);
    // The names the user-data migration knows them by.
    static VXResult checkNeedToMigrateUserData(IVXUserDataMigrationTools* tools, bool* needed) {
        return needsLogMigration(tools, needed);
    }
    static VXResult migrateUserData(IVXUserDataMigrationTools* tools) { return migrateLog(tools); }

    // ---- Neighbours -----------------------------------------------------------------------
    // Where the list goes at the end of checkLastRun (the preview service's
    // exclusions). Unset: kept here only (exclusionList), and isBadFile
    // answers from the list itself.
    using ExclusionSink = std::function<void(const QList<VXQtPath>&)>;
    void setExclusionSink(ExclusionSink sink);
    QList<VXQtPath> exclusionList();
    bool exclusionListSet();
    // The "Damaged Photo" message (through the dialog seam).
    void showDamagedPhotoMessage(const QList<VXQtPath>& files);

    // The list file's format, for tools and tests.
    static QByteArray encodeEntry(const QString& path);
    static QString decodeEntry(const QByteArray& line);
    static QList<VXQtPath> readList(const QString& file);
    // Writes the list to a temporary file beside the target and renames it
    // over the target, so a failed write never leaves a shortened list.
    // 0, or 1001 (logged) when it cannot be written.
    static VXResult writeList(const QString& file, const QList<VXQtPath>& paths);

private:
    VXResult writeBadFilesLocked();
    void publishCrashPath();

    QString mAppDataPath;
    QList<VXQtPath> mLastRunFiles;
    QList<VXQtPath> mBadFiles;
    QSet<QString> mBadSet; // the paths of mBadFiles, for the preview service's questions
    QList<VXQtPath> mExclusions;
    bool mExclusionsSet = false;
    ExclusionSink mExclusionSink;
    QMutex mLock;
};
