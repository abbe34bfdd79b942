#pragma once
// The undoable metadata edit of the browse module: one edit message applied
// to a list of catalog items. Photos and videos get the edit in their
// catalog metadata (and their XMP sidecar, as the catalog writes metadata
// edits). A folder in the list takes a colour-label edit as its display
// colour; other edits leave folders as they are.
//
// The creator asks prepare() first and drops the command when it answers
// false (no keys, no catalog, no edit, none of the keys in the catalog).
// redo and undo run on the GUI thread and block until done: one item
// inline, more on the command's own thread under the shared modal progress
// ("Saving Metadata"), cancellable while redoing. A cancelled redo puts the
// items it changed back and leaves result() 1007. Each redo records every
// item's previous value; undo writes those back.
//
// The virtual steps are those a command that edits a whole record at once
// overrides: ensureFolderAccess, collectRefreshNeeds, applyEdit,
// restoreEdit and the undo values it keeps (hasUndoValue, hasUndoValues).

#include <QList>
#include <QMap>
#include <QStringList>
#include <QThread>
#include <QUndoCommand>

#include <cstdint>
#include <functional>

#include "breditmetadatamsg.h"
#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class BRGridController;
class IBRController;
class TessolProgressMgr;
class VXExploreBaseItem;
class VXExploreService;

class BRUndoCmdEditMetaData : public QThread, public QUndoCommand, public CBaseCore {
    Q_OBJECT
public:
    // Keeps a copy of the message; takes the shared catalog service.
    BRUndoCmdEditMetaData(IBRController* controller, BRGridController* gridController,
                          const QList<VXExploreKey>& keys, const BREditMetaDataMsg& message);
    ~BRUndoCmdEditMetaData() override;

    // Whether the command has anything to do; false: delete it unpushed.
    bool prepare();
    // Run at the end of a successful redo and of every undo (GUI thread).
    void setCallbacks(std::function<void()> afterRedo, std::function<void()> afterUndo);
    // Run when a pass fails (not when cancelled), with its code, after the
    // log line and before the message that tells the user.
    void setFailureCallback(std::function<void(VXResult)> failed) { mFailureCallback = std::move(failed); }
    // The words shown when a redo (or undo) fails with a code.
    static QString failureText(VXResult code, bool redoing);
    // The step's name on the Edit menu for an edit of a type ("Undo
    // Rating"): the field a user changed, "Edit Metadata" for a text field.
    static QString stepName(int32_t editType);

    // True when the command may write the items' files (always outside a
    // sandbox).
    virtual bool ensureFolderAccess();

    void redo() override;
    void undo() override;

    // The code of the last pass: 0, 1007 when cancelled, or the failure.
    VXResult result() const { return mResult; }
    const QList<VXExploreKey>& keys() const { return mKeys; }
    const BREditMetaDataMsg& message() const { return mMessage; }
    bool filterAffected() const { return mFilterAffected; }
    bool sortAffected() const { return mSortAffected; }

protected:
    // The command's pass on its thread (or inline for one item).
    void run() override;
    virtual VXResult redoItems(VXExploreService* service, TessolProgressMgr* progress);
    virtual VXResult undoItems(VXExploreService* service, TessolProgressMgr* progress);
    // Whether the grid's filter or sort order depends on what was edited.
    virtual void collectRefreshNeeds();
    // One photo's edit and its reversal, on the record of the photo.
    virtual VXResult applyEdit(const VXExploreKey& key, VXExploreMetadataProperties& metadata);
    virtual VXResult restoreEdit(const VXExploreKey& key, VXExploreMetadataProperties& metadata);
    // Whether there is an edit to apply at all (a message with a field).
    virtual bool hasEdit() const;
    // Whether the last redo changed the item, so that undo writes it back.
    virtual bool hasUndoValue(const VXExploreKey& key) const;
    virtual bool hasUndoValues() const;
    // What collectRefreshNeeds found.
    void setRefreshNeeds(bool filterAffected, bool sortAffected) {
        mFilterAffected = filterAffected;
        mSortAffected = sortAffected;
    }

    IBRController* controller() const { return mController; }
    BRGridController* gridController() const { return mGridController; }
    VXExploreService* service() const { return mService; }

private:
    // A colour-label edit of a folder: its display colour (recorded for
    // undo under the key unless undoing).
    VXResult editFolderColor(const VXExploreKey& key, VXExploreBaseItem* item,
                             const BREditMetaDataMsg& message, bool undoing);
    // Runs the pass: inline, or on the thread under the shared progress.
    void runPass(bool redoing, bool threaded, bool cancellable);
    void refreshGrid(bool afterRedo);
    // A failed pass: one log line and one message for the command.
    void tellFailure(bool redoing);

    IBRController* mController = nullptr;
    BRGridController* mGridController = nullptr;
    VXExploreService* mService = nullptr;
    QList<VXExploreKey> mKeys;
    QMap<VXExploreKey, BREditMetaDataMsg> mUndoValues;
    // The flat keyword list of each photo before a keyword edit, which the
    // undo puts back with the hierarchical one.
    QMap<VXExploreKey, QStringList> mUndoFlatKeywords;
    // The keys a completed pass changed; their cells are refreshed on the
    // GUI thread after it.
    QList<VXExploreKey> mRefreshKeys;
    bool mFilterAffected = false;
    bool mSortAffected = false;
    VXResult mResult = kVXNoErr;
    int32_t mProgressToken = 0;
    BREditMetaDataMsg mMessage;
    bool mRedoing = true;
    std::function<void()> mAfterRedo;
    std::function<void()> mAfterUndo;
    std::function<void(VXResult)> mFailureCallback;
};
