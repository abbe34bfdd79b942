#pragma once
// Gathers the metadata the selected photos share into one record for the
// metadata pane: a field in which they differ carries the mixed marker
// ("<Mixed>" for texts, [ "<Mixed>" ] for the keyword and creator lists, 1
// ms after the epoch for the capture date, -1 by -1 for the pixel size).
// Rating, label, like flag and the other fields keep the first photo's.
//
// redo reads inline for up to 10 photos and on the command's thread under
// the shared progress ("Loading Metadata", cancellable) for more, then
// hands the record to the controller (BRController::setSharedMetadata)
// unless the read was cancelled. Photos that cannot be read (gone from the
// catalog meanwhile, no metadata) are skipped; when none can be read the
// controller is given no record. Never put on an undo stack: undo does
// nothing.

#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QUndoCommand>

#include <optional>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreKey.h"

class BRController;

class BRUndoCmdGetMetaData : public QThread, public QUndoCommand {
    Q_OBJECT
public:
    // Reads inline up to this many photos.
    static constexpr int kInlineLimit = 10;

    BRUndoCmdGetMetaData(BRController* controller, const QList<VXExploreKey>& keys);
    ~BRUndoCmdGetMetaData() override;

    void redo() override;
    void undo() override {}

    // The record of the last run; empty when no photo could be read.
    const std::optional<VXExploreMetadataProperties>& metadata() const { return mCombined; }
    // The code of the last run: 0, 1007 when cancelled, or why nothing
    // could be read at all.
    VXResult result() const { return mResult; }
    // How many photos the last run merged.
    int mergedCount() const { return mMergedCount; }

    // "<Mixed>", translated.
    static QString mixedText();
    // Folds one more photo's record into the accumulated one.
    static void mergeMetadata(VXExploreMetadataProperties& accumulated,
                              const VXExploreMetadataProperties& next);
    // The same entries, in any order (case counts).
    static bool sameStringSet(const QStringList& a, const QStringList& b);

protected:
    // The read itself: on the thread, or inline on the GUI thread.
    void run() override;

private:
    BRController* mController = nullptr;
    QList<VXExploreKey> mKeys;
    std::optional<VXExploreMetadataProperties> mCombined;
    bool mThreaded = false;
    bool mCancelled = false;
    int mMergedCount = 0;
    VXResult mResult = kVXNoErr;
};
