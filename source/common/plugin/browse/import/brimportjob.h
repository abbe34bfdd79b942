#pragma once
// One import: every item the parameters list is fetched from its source
// (a card, drive or chosen folder through the import-source manager, or a
// folder on disk read in place), put into the destination (and the backup
// folder) under its new name, given the import's metadata and capture
// date, registered in the catalog with its sidecar written, assigned the
// edit preset and remembered for the duplicate check; at the end the card
// is ejected when asked.
//
// A background task of the task manager (run on one of its workers) or run
// at once on the caller's thread (synchronous: no progress, never
// cancelled, never ejects). Failures become records (level 2: the item is
// skipped, level 3: fatal, shown to the user) and log lines.
//
// Nothing is lost: a card file is never removed; every copy is written
// under a hidden name and renamed into place (VXQtPathUtils::copyFile), so
// a failed or cancelled copy leaves no partial file; in move mode a source
// goes only after its copy is in place (and, moved to another file system,
// on the disk and the same size and time as the source). The working folder is a private
// hidden folder inside the destination, removed at the end (a killed run's
// by the next import there).

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "brimportsourcemanager.h"
#include "SXRenameEngine.h"
#include "vx/framework/VXBackgroundTaskMgr.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"

class BRImportParams;
class QWidget;
class VXExploreService;
class VXNDPresetWrapper;
class VXNDService;

// One item of a job.
class BRImportJobItem : public CBaseCore {
public:
    QString newName;        // the name it gets (the source's, or the generated one)
    QString finalName;      // the name the destination copy really got
    QString sourceFileName; // the name at the source
    VXQtPath destinationFolder;
    VXQtPath downloadPath; // where a card or folder source delivered it
    VXQtPath destinationRoot;
    VXQtPath backupFolder; // empty: no backup copy
    QString backupName;
    VXQtPath backupStaged;       // the backup copy staged with the batch, until it is placed
    bool removeSource = false;   // a move to another file system: the original goes after the sync
    QStringList sourceSidecars;  // the original's sidecars that go with it
    QStringList carriedSidecars; // the sidecars the copy takes over (the card's, or moved with it)
    VXQtPath backupRoot;
    VXQtPath workingPath; // the file the steps read
    VXExploreKey sourceKey;
    QByteArray data; // the bytes a device delivered (none for cards)
    VXExploreKey catalogKey;
    VXExploreKey destinationKey; // the destination copy's catalog key
    VXExploreKey backupKey;
    std::optional<VXExploreMetadataProperties> metadata;
    // Made beside the metadata's read while the files are copied: the record
    // with the import's changes (which the item takes once it is named) and
    // the XMP sidecar's bytes for it, merged into the card's sidecar.
    std::optional<VXExploreMetadataProperties> importedMetadata;
    std::string sidecarBytes;
    QString cardSidecar;  // the card's XMP sidecar of the photo (none: empty)
    QDateTime sourceDate; // the duplicate record's date
    bool destinationIsPhoto = false;

protected:
    ~BRImportJobItem() override = default;
};

class BRImportJob : public VXBackgroundTask {
public:
    // The records' levels.
    static constexpr int32_t kLevelItem = 2;
    static constexpr int32_t kLevelFatal = 3;
    // The word that names the import as the source of catalog changes.
    static constexpr const char* kImportTag = "import";

    // Hears the answers to the job's file requests. Only the answer to the
    // request under way ends the wait (its source and key), or an offline
    // notice of the source without a key.
    class ImportListener : public IBRImporterListener {
    public:
        void notify(const BRImporterEvent& event) override;
        // Arms the listener for one request.
        void expect(const QString& sourceId, const QString& key);
        // Waits for the answer; false after the time-out.
        bool wait(int32_t timeoutMs, BRImporterEvent* answer);

    private:
        std::mutex mLock;
        std::condition_variable mDone;
        bool mWaiting = false;
        bool mAnswered = false;
        QString mSourceId;
        QString mKey;
        BRImporterEvent mAnswer;
    };

    explicit BRImportJob(const QString& title = QString());

    void setSourceManager(IBRImportSourceManager* manager);
    void setParams(BRImportParams* params);
    BRImportParams* params() const { return mParams; }
    // The checks before the job is queued (GUI thread): false with the
    // message for the user, or with an empty one when the user declined.
    bool canStart(QWidget* parent, QString* message);
    // Runs the import on the calling thread without progress or cancel.
    void setSynchronous(bool synchronous) { mSynchronous = synchronous; }

    VXResult run() override;
    void finished(VXResult result) override;
    // Called on the owning thread after run (background) with the result.
    void setFinishedCallback(std::function<void(BRImportJob*, VXResult)> callback) {
        mFinishedCallback = std::move(callback);
    }

    int32_t itemCount() const;
    // The items (one reference each for the caller).
    QList<BRImportJobItem*> items() const;
    QList<VXBackgroundTaskProgressError> progressErrors() const override;
    int32_t importedCount() const { return mImportedCount; }
    // The copies registered, in item order (destination catalog keys).
    QList<VXExploreKey> resultKeys() const;

    // Seams for tests: the file-request time-out, and a hook asked before
    // each item (item index) that may change the world mid-run.
    int32_t mDownloadTimeoutMs = 60000;
    int32_t mMaxDownloadFailures = 3;
    std::function<void(int32_t index)> mBeforeItemHook;
    // Started when the manager takes the job on: how long the user waits
    // for it, in its report.
    QElapsedTimer mStartClock;

protected:
    ~BRImportJob() override;

private:
    // The items of one batch: staged (fetched into the working folder,
    // named) without a sync each, then synced together and put into place.
    // Each batch costs a sync of the destination's whole file system, which
    // writes out what every other program left unwritten there too: a card
    // of up to 1,024 photos (and 1 GB) goes in one batch, two syncs in all.
    static constexpr int32_t kBatchItems = 1024;
    static constexpr qint64 kBatchBytes = qint64(1) << 30;
    // Items catalogued in one transaction, each table's rows of them in one
    // statement (fewer statements write fewer full-text segments); others
    // wait for the catalog meanwhile.
    static constexpr qsizetype kCatalogGroup = 256;
    static constexpr qint64 kSidecarReserve = qint64(64) << 10; // a staged item's sidecars
    enum Step { kStepDone, kStepSkipped, kStepStop, kStepCancelled };
    // b: the item's file fetched into the working folder (or read in place).
    Step stageItem(int32_t index, BRImportJobItem* item);
    // d to f once its metadata was read (c, with that result): folders,
    // name, metadata changes, the backup copy staged.
    Step finishStaging(BRImportJobItem* item, VXResult extracted);
    // The round of syncs before a staged batch goes into place: its copies
    // and the previous batch's staged sidecars, then (after those sidecars'
    // renames) the folders the previous batch (`awaiting`) went into, which
    // is then recorded as imported. A failure is recorded; nothing of either
    // batch counts as imported then.
    VXResult syncBatch(const QList<BRImportJobItem*>& staged, QList<BRImportJobItem*>* awaiting,
                       std::chrono::steady_clock::time_point* mark);
    // Syncs (syncBatch), then puts a staged batch into place, into the
    // catalog and under the edit preset; the items that went through every
    // step, in order.
    QList<BRImportJobItem*> placeBatch(const QList<BRImportJobItem*>& staged,
                                       QList<BRImportJobItem*>* awaiting, bool* stopped, bool* userCancelled);
    Step placeItem(BRImportJobItem* item);
    // The folders the items went into (and those made above them), and the
    // folder a file moved into place by a rename left: synced before the
    // items are recorded as imported.
    QStringList writtenFolders(const QList<BRImportJobItem*>& items) const;
    // The items' copies staged in the working folders, synced before any
    // of them goes into place.
    QList<VXQtPath> stagedFiles(const QList<BRImportJobItem*>& items) const;
    // A sidecar staged in a working folder for an item in place: synced
    // with the next round of syncs (or, written ahead, beside the catalog's
    // work), then renamed to its name (`replace`: a written sidecar, which
    // took in what stood there; else a copy, which leaves a file of that
    // name alone), before the item is recorded as imported.
    struct StagedSidecar {
        BRImportJobItem* item = nullptr;
        bool backup = false;
        QString staged;
        QString final;
        bool replace = false;
        QString source;      // the original a copy was made of
        int renameError = 0; // synced and renamed already, which failed with this errno
    };
    QList<StagedSidecar> mStagedSidecars;
    // The first failed sync of a sidecar synced beside the catalog's work:
    // the next round of syncs fails with it (a second sync would not tell).
    VXResult mSidecarSyncFailure = kVXNoErr;
    mutable int64_t mStagedSidecarNames = 0;
    // A new name for a sidecar in the destination's or the backup's working
    // folder; empty when that side has none (its sidecars are then written
    // in place, each synced before it takes its name).
    QString newStagedSidecar(bool backup, const QString& suffix) const;
    QList<VXQtPath> stagedSidecarFiles() const;
    // Puts the staged sidecars in place; an item one of whose sidecars could
    // not be placed leaves `items` (it is not recorded as imported).
    void placeStagedSidecars(QList<BRImportJobItem*>* items);
    // Carries a photo's sidecars to its copy at `target`: the XMP sidecar
    // is the base the copy's written sidecar merges when the item has a
    // record, every other one is staged as it is.
    void carrySidecars(BRImportJobItem* item, const VXQtPath& target, bool backup,
                       const QStringList& sidecars, bool move);
    // The items are on the disk: counted and remembered as imported.
    void recordImported(const QList<BRImportJobItem*>& items);
    // The original of a move to another file system, once its copy is on
    // the disk and verified.
    void removeMovedOriginal(BRImportJobItem* item);
    void stageBackup(BRImportJobItem* item);
    VXResult prepare();
    VXResult downloadItem(BRImportJobItem* item);
    VXResult copyToWorkingFolder(BRImportJobItem* item);
    VXResult extractMetadata(BRImportJobItem* item);
    VXResult makeDestinationFolders(BRImportJobItem* item);
    VXResult makeSubfolderPath(SXRenameEngine::SequenceCounter* sequence, BRImportJobItem* item,
                               const VXQtPath& base, VXQtPath* out);
    VXResult makeRenameItem(BRImportJobItem* item, SXRenameEngine::RenameEngineContext* context);
    VXResult makeName(BRImportJobItem* item);
    VXResult applyMetadata(BRImportJobItem* item);
    // The item's record with the import's metadata and capture date.
    VXResult importedMetadataOf(const BRImportJobItem* item, VXExploreMetadataProperties* out) const;
    // Made on a metadata helper once the item's record is read.
    void prepareSidecar(BRImportJobItem* item) const;
    // The capture date the adjustment gives the item (null: unchanged).
    VXResult correctedCaptureDate(const BRImportJobItem* item, QDateTime* out) const;
    VXResult saveToDestination(BRImportJobItem* item);
    VXResult saveToBackup(BRImportJobItem* item);
    // A copy's sidecar: written ahead, as the catalog's addition of the copy
    // with the item's record will have it, or once its group's catalog rows
    // are in.
    struct SidecarWrite;
    // The volume of a source file that went offline, for its record; empty
    // when it cannot be named.
    QString offlineVolumeOf(const QString& path) const;
    // added: the key of the copy's item when the group's addition made it
    // with the item's record (nothing is read or written again then; the
    // sidecar written `ahead` for it, if any, is the copy's).
    VXResult registerCopy(BRImportJobItem* item, const VXQtPath& target, bool backup,
                          std::vector<SidecarWrite>* sidecars, const VXExploreKey& added = VXExploreKey(),
                          SidecarWrite* ahead = nullptr);
    // Makes the import's destination a cataloged folder unless a cataloged
    // folder holds it.
    VXResult catalogDestination(const VXQtPath& destination);
    // The backup copy at `target`: its sidecar (the one written `ahead`, if
    // any) and nothing in the catalog.
    void registerBackup(BRImportJobItem* item, const VXQtPath& target, std::vector<SidecarWrite>* sidecars,
                        SidecarWrite* ahead);
    // Records the written sidecars' times in the catalog; the items whose
    // sidecar failed (*full: one failed for want of room).
    QSet<BRImportJobItem*> recordSidecars(const std::vector<SidecarWrite>& sidecars, bool* full);
    // Where a copy's sidecar is written (staged in its side's working
    // folder) and the sidecar it merges.
    void stageSidecarWrite(SidecarWrite* write) const;
    VXResult assignPreset(const QString& guid);
    VXResult finish();
    void record(int32_t level, VXResult code, const QString& message);
    bool cancelled() const { return !mSynchronous && isCancelled(); }

    IBRImportSourceManager* mSourceManager = nullptr; // one reference
    BRImportParams* mParams = nullptr;                // one reference
    ImportListener* mListener = nullptr;              // one reference
    VXExploreService* mCatalog = nullptr;             // one reference
    VXNDService* mPresetService = nullptr;            // one reference
    VXNDPresetWrapper* mEditPreset = nullptr;         // one reference
    QString mWorkingFolder;
    QString mBackupWorkingFolder; // the same inside the backup folder (none: backups synced one by one)
    QHash<QString, QStringList> mListedFolders; // sidecar-like names per source folder
    std::atomic<int32_t> mImportedCount{0};
    QList<BRImportJobItem*> mItems; // one reference each
    VXQtPath mSourceVolume;
    QString mSourceFolderVolume; // the volume a source folder lay on at the start (none listed: empty)
    int32_t mConsecutiveDownloadFailures = 0;
    SXRenameEngine mRenameEngine;
    SXRenameEngine::SequenceCounter mNameSequence;
    SXRenameEngine::SequenceCounter mDestinationSequence;
    SXRenameEngine::SequenceCounter mBackupSequence;
    QMap<QString, bool> mCreatedFolders;
    bool mSynchronous = false;
    // Where a run's time went, in milliseconds, for its closing log line.
    struct Phases {
        double queued = 0, prepare = 0, staging = 0, naming = 0, syncs = 0, placing = 0, catalog = 0,
               sidecars = 0, presets = 0, recording = 0, ending = 0;
        // Parts of staging and of the catalog step: the copies alone (the
        // metadata reads go on beside them), and the catalog's writes
        // alone (the sidecars are written beside them), of which waiting
        // for the catalog's lock (held by the window's reads).
        double copies = 0, catalogWrites = 0, catalogWaits = 0;
    };
    Phases mPhases;
    mutable std::mutex mRecordsLock;
    QList<VXBackgroundTaskProgressError> mErrors;
    std::function<void(BRImportJob*, VXResult)> mFinishedCallback;
};
