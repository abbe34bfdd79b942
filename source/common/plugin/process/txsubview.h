#pragma once
// The Portrait persona's sub-view: a "Portrait" pane for each face being
// retouched (a face bundle of the portrait group) under a header that holds
// the strip of faces. The strip has one button per face the portrait group
// knows: checked for a face that is a bundle, unchecked for a face the
// group only lists as found; before them the "Add Face" button, which lets
// the user draw a face with the face tool. A click on an unchecked face
// makes it a bundle (one undoable insert); a click on a checked one keeps
// it checked and makes it the target. A face button's context menu deletes
// the face from both forms as one undo step (TXSubViewDeleteFaceCmd).
//
// Faces are looked for when the Portrait tab is shown without a pane
// (findFaces, under the shared progress, which the user may cancel); the
// first face found then becomes a bundle.
//
// GUI thread only. Failures other than 1007 are logged and answered.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUndoCommand>
#include <functional>
#include <map>

#include "vx/framework/VXCoreStackTypes.h"

#include "pcsubview.h"

class QMenu;
class QObject;
class QPoint;
class QScrollArea;
class TessolHToolbar;
class TessolToolButton;
class VXCoreStackBundlePortrait;
class VXCoreStackChangeMsg;
class VXCoreStackGroupPortrait;
class VXCoreStackCtrlr;
class IVXModuleToolCtrlr;
class TXSubView;

// "Delete Face": the face's button and its place in the group's found
// faces go; undo puts both back (at the end). Pushed with the removal of
// the face's bundle in one macro.
class TXSubViewDeleteFaceCmd : public QUndoCommand {
public:
    TXSubViewDeleteFaceCmd(TXSubView* subView, VXCoreStackBundlePortrait* face);
    ~TXSubViewDeleteFaceCmd() override;
    void redo() override;
    void undo() override;

private:
    TXSubView* mSubView;              // retained
    VXCoreStackBundlePortrait* mFace; // retained
};

// One drawing of a face with "Add Face": hears the module's signals of the
// face tool (the face's box drawn, the tool's session over) until the
// session ends; deleted then.
class TXAddFaceSession : public QObject {
    Q_OBJECT
public:
    TXAddFaceSession(QObject* parent, std::function<void(VXRectF)> added, std::function<void()> ended)
        : QObject(parent), mAdded(std::move(added)), mEnded(std::move(ended)) {}
    // A drawing that goes before its session ended ends it too.
    ~TXAddFaceSession() override { finish(); }

public slots:
    void onFaceAdded(VXRectF face);
    void onSessionCleared();

private:
    void finish();

    std::function<void(VXRectF)> mAdded;
    std::function<void()> mEnded;
};

class TXSubView : public PCSubView {
public:
    TXSubView();

    VXResult attach(TessolPanes* headerPanes, TessolPanes* panes, IVXModuleCtrlr* controller) override;
    VXResult createOverallPane(bool insertNow) override;
    VXResult clear() override;
    VXResult rebuild(bool recreate) override;
    VXResult insertPane(VXCoreStackBundle* bundle, int index, bool insertNow) override;
    // A face coming in shows its style category in the filters browser.
    void didInsertPane(VXCoreStackBundle* bundle) override;
    bool isPortrait() const override { return true; }
    bool isOverallPaneSelectable() const override { return false; }
    TessolPaneControlsWidget* makeOverallSettingsPane(VXCoreStackPaneCtrlr* paneCtrlr) override;
    void rebindOverallSettingsPane(VXCoreStackPaneCtrlr* paneCtrlr) override;

    // Looks for the photo's faces and lists the new ones; when there were
    // none before and the sub-view has no pane, the first becomes a bundle.
    // 1026 without the edit stack; 1007 when the user cancels (what was
    // found stays); the face finder's codes.
    VXResult findFaces();
    // A button for the face at `index` of the strip (after "Add Face"; -1
    // appends).
    void addFaceButton(VXCoreStackBundlePortrait* face, int index);
    // The face made a bundle of the portrait group (one undoable insert).
    void selectFace(VXCoreStackBundlePortrait* face);
    // The face's button checked or not, its tool tip its name.
    void setFaceChecked(VXCoreStackBundlePortrait* face, bool checked);
    // Starts drawing a new face with the face tool.
    void addFace();
    // Deletes the face of a button as one undo step.
    void deleteFace(TessolToolButton* button);
    // Takes a face's button out of the strip (the face's reference goes).
    void removeFaceButton(VXCoreStackBundlePortrait* face);

    // The strip as the user sees it: the face buttons in order (without
    // "Add Face"), a button's face, the button of a face.
    QList<TessolToolButton*> faceButtons() const;
    VXCoreStackBundlePortrait* faceOf(TessolToolButton* button) const;
    TessolToolButton* buttonOf(const VXCoreStackBundlePortrait* face) const;
    TessolToolButton* addFaceButtonWidget() const;
    QScrollArea* faceScrollArea() const;
    // A face button's context menu ("Delete Face"; the caller owns it).
    QMenu* createFaceMenu(TessolToolButton* button, QWidget* parent);
    // What a click on a face button does (after the click toggled it).
    void onFaceClicked(TessolToolButton* button);
    const QString& buttonStyle() const { return mButtonStyle; }
    const QString& buttonStyleAlt() const { return mButtonStyleAlt; }
    VXCoreStackGroupPortrait* portraitGroup() const;
    // Whether the portrait group shown came from a preset (then every
    // rebuild makes the strip and the panes anew).
    bool groupIsPreset() const override { return mGroupIsPreset; }

protected:
    ~TXSubView() override;

private:
    void buildFaceStrip(QWidget* parent);
    VXResult populate();
    void listenToStack(VXCoreStackCtrlr* stack);
    void stackModelDidChange(const VXCoreStackChangeMsg& msg);
    // The target face's button in the accent border, the others in the
    // plain one.
    void updateTargetStyles();
    void refreshFaceIcons();
    void showFaceContextMenu(TessolToolButton* button, const QPoint& pos);
    VXCoreStackBundlePortrait* faceWithUniqueID(const QString& uniqueID) const;
    bool isPortraitBundle(const VXCoreStackBundle* bundle) const;

    QPointer<QScrollArea> mFaceScrollArea;
    QPointer<TessolToolButton> mAddFaceButton;
    QPointer<TessolHToolbar> mFaceToolbar;
    std::map<TessolToolButton*, VXCoreStackBundlePortrait*> mFaceButtons; // one reference per face
    IVXModuleToolCtrlr* mToolController = nullptr;
    QPointer<QObject> mEmitter;
    QPointer<QObject> mAddFaceContext;
    bool mGroupIsPreset = false;
    QString mButtonStyle;
    QString mButtonStyleAlt;
    VXCoreStackCtrlr* mListenedStack = nullptr;
    int32_t mListenerID = 0;
};
