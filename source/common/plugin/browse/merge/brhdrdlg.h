#pragma once
// "Create HDR": the merge of the brackets shown through its look, live.
// Default Look (the four looks), Deghosting (Off ... Very High), Show
// Ghosting (the places where the base's light was taken, tinted), Align,
// Open in (Develop, Effects, None), the "Tone & Color" and "HDR Look" panes
// (the edit module's own, each change one step of the dialog's undo stack:
// Ctrl+Z, Ctrl+Shift+Z), and the
// filmstrip of the brackets with their exposure offsets from the reference
// (a check box leaves one out; Set as Reference; a click makes a bracket
// the base). A look or a control re-renders the look only; deghosting,
// alignment and the brackets merge again (the loaded previews reused; the
// panes' adjustments carried over, the undo steps cleared).
// Save writes the full-size merge beside the base bracket; a failed save
// says so and keeps the dialog and the merge. The frame (preview view,
// zoom and display keys, Return and Escape swallowed, the folder loop) is
// the one the merge dialogs share.
//
// GUI thread.

#include <QImage>
#include <QJsonObject>
#include <QString>

#include <cstdint>

#include "brmergedlgframe.h"
#include "brmergefilmstrip.h"
#include "vx/core/VXResult.h"

class BRHDRMgr;
class BRHDROverlay;
class KMFUndoStack;
class PCStackCtrlr;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class TessolPanes;
class VXCoreStackPaneCtrlr;

class BRHDRDlg : public BRMergeDlgFrame {
    Q_OBJECT
public:
    BRHDRDlg(BRHDRMgr* manager, QWidget* parent);
    ~BRHDRDlg() override;
    // The process-wide preview view of the class goes (shutdown).
    static void releaseSharedView();
    // Builds the look over the first merge and renders it. 0, or the
    // stack's failure.
    VXResult setup();
    // The module the result opens in ("" none).
    QString openInPluginId() const;

    // ---- what the controls do (also the test route's actions)
    void setLook(int index);
    void setDeghostLevel(int level);
    void setAlign(bool on);
    void setShowGhosting(bool on);
    void setIncluded(const QList<VXExploreKey>& keys, bool on);
    void setReference(const VXExploreKey& key);
    void setBaseKey(const VXExploreKey& key);
    void setOpenIn(int index); // 0 Develop, 1 Effects, 2 None
    // Saves and accepts; a failure shows "HDR Error" and stays.
    VXResult save();
    // One step of the test route ({"look": 0..3}, {"deghost": 0..4},
    // {"align": bool}, {"showGhosting": bool}, {"exclude"/"include": i},
    // {"reference": i}, {"open": i} (the bracket becomes the base),
    // {"openIn": 0..2}, {"grab": path}, {"save": true}, {"cancel": true});
    // false for a step it does not know or an index out of range.
    bool applyAction(const QJsonObject& action);
    // What the dialog shows: the choices, the brackets (included, reference,
    // base, EV caption), the range text, the ghost map's marked share.
    QJsonObject state() const;
    // The code of the last Save (0 before one).
    VXResult saveResult() const { return mSaveResult; }
    // The rendered preview as shown (ghosts marked while Show Ghosting is
    // on).
    QImage previewImage() const { return mShown; }
    // The view's ghost layer (the tool layer "BRHDR Tool").
    BRHDROverlay* ghostOverlay() const { return mOverlay; }
    PCStackCtrlr* stack() const { return mStack; }
    // The panes' controllers: 0 "Tone & Color", 1 "HDR Look" (null when
    // the panes are not shown), and the undo stack their changes go onto.
    VXCoreStackPaneCtrlr* paneCtrlr(int index) const {
        return index == 0 || index == 1 ? mPanes[index] : nullptr;
    }
    KMFUndoStack* undoStack() const { return mUndo; }
    // Counts of the last merge and render (tests: a look change renders
    // without merging).
    int mergeCount() const { return mMerges; }
    int renderCount() const { return mRenders; }

protected:
    // Accepting (Save, or a test's answer) is Save.
    void accept() override;
    void reject() override;

private:
    void buildUi();
    VXResult remerge();
    void render();
    void showPreview();
    void reloadGhostMap();
    void storeSettings();
    void updateRange();
    // Binds the panes to the current stack's bundles (made at the first
    // call, re-bound at the others) and listens to the stack.
    VXResult installPanes();
    void listen(PCStackCtrlr* stack);
    void refreshPanes();
    void scheduleRender();

    BRHDRMgr* mManager;
    PCStackCtrlr* mStack = nullptr; // one reference
    BRMergeItemFunctions mFunctions;
    BRMergeFilmstrip* mFilmstrip = nullptr;
    BRMergeFilmstripLeader* mLeader = nullptr; // one reference
    QLabel* mRange = nullptr;
    QComboBox* mLook = nullptr;
    QComboBox* mDeghost = nullptr;
    QComboBox* mOpenIn = nullptr;
    QCheckBox* mShowGhosting = nullptr;
    BRHDROverlay* mOverlay = nullptr; // a child
    QCheckBox* mAlign = nullptr;
    QPushButton* mReference = nullptr;
    QTabWidget* mTabs = nullptr;
    TessolPanes* mTonePanes = nullptr;
    TessolPanes* mHdrPanes = nullptr;
    VXCoreStackPaneCtrlr* mPanes[2] = {nullptr, nullptr}; // one reference each
    KMFUndoStack* mUndo = nullptr;                        // a child
    PCStackCtrlr* mListened = nullptr;
    int32_t mListener = -1;
    bool mRenderPending = false;
    QImage mRendered, mShown;
    VXExploreKey mCurrent;
    bool mUpdating = false;
    bool mSaved = false;
    VXResult mSaveResult = 0;
    int mMerges = 0, mRenders = 0;
};
