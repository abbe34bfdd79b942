#pragma once
// Reads the metadata of photos again from their files (and XMP sidecars)
// into the catalog, keeping the catalog's own rating, like flag and colour
// label and uniting the keywords; the photos' versions get the file's
// metadata too, and with "WriteNonDestructiveSidecars" on the photos'
// settings are read again from their sidecars. Run once by the browse
// controller after the user confirmed: prepare(), then execute() under the
// shared modal progress ("Reading Metadata", not cancellable). Not put on an
// undo stack; undo does nothing but stop later runs.

#include <QList>
#include <QThread>
#include <QUndoCommand>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class TessolProgressMgr;
class VXExploreService;
class VXNDService;

class BRUndoCmdReadMetadata : public QThread, public QUndoCommand {
public:
    explicit BRUndoCmdReadMetadata(const QList<VXExploreKey>& keys);
    ~BRUndoCmdReadMetadata() override;

    // 1063 when the catalog or the photo-settings service is missing.
    VXResult prepare();
    // Runs the read and answers result(): 0, the first failure that
    // stopped a stage (logged where it happened; 1007 passes through), or
    // the reading failure when no photo's file could be read at all.
    VXResult execute();
    void redo() override;
    void undo() override;

    VXResult result() const { return mResult; }
    // How many photos the last run wrote back to the catalog.
    int updatedCount() const { return mUpdatedCount; }
    // How many photos' files could not be read (missing, corrupt) and were
    // left as they were.
    int skippedCount() const { return mSkippedCount; }

protected:
    void run() override;

private:
    void runOnThread();

    VXResult mResult = kVXNoErr;
    bool mUndone = false;
    TessolProgressMgr* mProgress = nullptr;
    VXExploreService* mService = nullptr;
    VXNDService* mNDService = nullptr;
    QList<VXExploreKey> mKeys;
    int mUpdatedCount = 0;
    int mSkippedCount = 0;
};
