#pragma once
// Turns catalogued photos by a quarter, undoably: the catalog's orientation
// and pixel size (and the XMP sidecar the catalog writes with them), the
// photo's saved edit settings, the preview service's entry, the browse disk
// caches and, in browse, the grid's thumbnails and the detail view. An open
// edit document handed over with setDocCtrlr is turned on the GUI thread.
//
// redo() and undo() run on the GUI thread. The catalog work runs on the
// command's own thread while the GUI thread sits in the shared modal
// progress; the thread reaches the browse controller only through two
// blocking queued signals, so the controller's code runs on the GUI thread
// while the thread waits.
//
// Each photo is checked before anything of it changes: a photo whose saved
// edit settings this build cannot read is refused with its code and left as
// it was. A failure stops the run at that photo and turns back the photos
// (and the open document) it had turned: a failed command changes nothing
// and makes itself obsolete, so the undo stack does not keep it. Undo and
// redo go over the photos the first run turned only.

#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QUndoCommand>

#include <atomic>
#include <cstdint>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class BRPlugin;
class VXCoreStackDocCtrlr;
class VXExploreService;
class VXNDService;
class QUndoStack;

// What one photo's turn changed, handed to the browse controller.
struct PCUndoCmdRotateItem {
    QString guid;
    VXExploreKey key;
    int32_t oldWidth = 0;
    int32_t oldHeight = 0;
    int32_t oldOrientation = 1;
    int32_t newWidth = 0;
    int32_t newHeight = 0;
    int32_t newOrientation = 1;
    // False for a Photoshop file, which is left alone.
    bool include = true;
    // The photo's edit-settings archive after the turn (empty: it has none).
    QByteArray newSettingsArchive;
    // The photo is the one the detail view shows: its preview is turned
    // there after the grid took the run.
    bool shownInDetailView = false;
};

class PCUndoCmdRotate : public QThread, public QUndoCommand {
    Q_OBJECT
public:
    // Rotate directions (the command's callers pass only these two).
    static constexpr int32_t kRotate90CW = 2;
    static constexpr int32_t kRotate90CCW = 3;
    // No photo to turn: only Photoshop files, or none at all.
    static constexpr VXResult kNothingToRotate = 1056;

    PCUndoCmdRotate();
    ~PCUndoCmdRotate() override;

    // Records the plug-in (may be null) and the direction, then the GUIDs of
    // the keys' photos, Photoshop files left out. The first failing look-up
    // ends it with its code (logged unless 1007); 1056 when no photo is left.
    VXResult initialize(BRPlugin* plugin, const QList<VXExploreKey>& keys, int32_t direction);
    // The open edit document to turn (held, the previous one released).
    VXResult setDocCtrlr(VXCoreStackDocCtrlr* ctrlr, int32_t direction);

    void redo() override;
    void undo() override;
    // The result of the last redo() or undo().
    VXResult result() const { return mResult; }
    // The same for the last command of this kind that ran (readable after
    // the stack dropped a failed one).
    static VXResult lastResult() { return sLastResult; }
    // The photos the last redo turned (their GUIDs): undo turns back only
    // these.
    QStringList donePhotoGuids() const { return mDone; }

    QStringList photoGuids() const { return mGuids; }
    int32_t direction() const { return mDirection; }
    // What the last run changed (GUI thread, after the run).
    const QList<PCUndoCmdRotateItem>& rotatedItems() const { return mItems; }

    // A new command over the keys (and the open document, may be null)
    // run and pushed onto `stack` (run and dropped without one); its code.
    // A command that failed leaves nothing turned and is not kept.
    static VXResult pushRotate(BRPlugin* plugin, const QList<VXExploreKey>& keys, int32_t direction,
                               VXCoreStackDocCtrlr* doc, QUndoStack* stack);

    // True while a command of this kind runs (browse refuses a second one).
    static bool isRunning() { return sRunning.load(); }

    // The direction that undoes a direction (0 for one that is not undone).
    static int32_t reverseDirection(int32_t direction);
    // The new orientation and size of a photo turned in a direction: an
    // orientation of 0 counts as 1; width and height swap when the
    // orientation changes.
    static void computeOrientation(int32_t oldOrientation, int32_t oldWidth, int32_t oldHeight,
                                   int32_t direction, int32_t* newOrientation, int32_t* newWidth,
                                   int32_t* newHeight);
    // A settings archive turned from one orientation to another over a photo
    // of the old size (0 x 0 when the catalog does not know it yet: the
    // archive's own model size is kept); 1003 for an archive this build
    // cannot read (nothing is written then).
    static VXResult rotateSettingsArchive(const QByteArray& archive, int32_t oldWidth, int32_t oldHeight,
                                          int32_t oldOrientation, int32_t newOrientation, QByteArray* turned);

signals:
    void updateView();
    void setKeyDoc();

public slots:
    void onUpdateView();
    void onSetKeyDoc();

protected:
    void run() override;
    virtual VXResult rotateDocument();

private:
    void runWithProgress();
    // The photo-error box for the last run's failure (none for 0 or 1007).
    void showError();
    VXResult rotateAll();
    // Turns the photos back in `guids` (last first); the items they give.
    void rollBack(const QStringList& guids, VXExploreService* catalog, VXNDService* settings);
    VXResult rotatePhoto(PCUndoCmdRotateItem& item, int32_t direction, VXExploreService* catalog,
                         VXNDService* settings);
    QString updateOrigin(const VXExploreKey& key) const;

    QStringList mGuids;
    int32_t mDirection = 0;
    VXCoreStackDocCtrlr* mDocCtrlr = nullptr; // one reference, may be null
    QList<PCUndoCmdRotateItem> mItems;
    bool mUndoMode = false;
    BRPlugin* mPlugin = nullptr; // not owned
    QList<VXExploreKey> mDetailViewKeys;
    VXResult mResult = kVXNoErr;

    QStringList mDone;       // turned by the last redo, in order
    bool mDocTurned = false; // the open document took the last redo's turn
    static std::atomic<bool> sRunning;
    static VXResult sLastResult;
};
