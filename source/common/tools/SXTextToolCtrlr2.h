#pragma once
// The text tool ('PTte', "Text Tool"): text boxes on the photo, kept in the
// target layer's text bundle (VXCoreStackText.h) and rendered by the stack
// into the preview, saves and exports.
//
// States: 1 off; 2 ready (no box selected); 3 a box selected (its frame and
// grippers shown); 4 a box edited in place (TessolTextToolEdit over it,
// the stack leaves that box out meanwhile).
// - Choosing the tool on a photo without text puts a box reading "Text" in
//   the middle and opens it for editing; with boxes it waits for a click.
// - A press on a box selects it and a drag moves it; a corner or edge
//   gripper of the selected box resizes it (never below 32 pixels; Shift
//   keeps the proportions); a double-click, or a click on the selected
//   box, edits it; a click on the photo outside every box deselects, and a
//   second one places a new box there.
// - In the editor Escape cancels, Ctrl+Return or a click outside accepts.
// - Selected: Delete or Backspace deletes the box, the arrow keys move it
//   by a screen pixel, Return or Escape deselects; a right click on a box
//   offers Delete, Duplicate, Bring Forward and Send Backward.
// - The bar's changes act on the editor's selection while editing, else on
//   the whole selected box, and are what new boxes start with.
// Each finished change is one undo step: "Text Added", "Text Edited",
// "Text Deleted", "Text Duplicated", "Text Reordered", "Text Move". Undo and
// redo change the bundle; the tool follows the stack.
//
// GUI thread only.

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "SXToolCtrlr2.h"
#include "vx/framework/VXCoreStackText.h"
#include "vx/widgets/TessolTextToolEdit.h"
#include "vx/widgets/TessolToolOptionsBars.h"

class KMFUndoStack;
class PCStackCtrlr;
class QKeyEvent;
class QMenu;
class QMouseEvent;
class VXCoreStackBundleText;
class VXCoreViewTextToolLayer;

class SXTextToolCtrlr2 : public SXToolCtrlr2, public IVXTextToolBarToTextToolController {
    Q_OBJECT
public:
    enum State : int32_t { kOff = 1, kReady = 2, kSelected = 3, kEditing = 4 };
    static constexpr double kMinimumBoxSize = 32.0;

    SXTextToolCtrlr2();

    VXResult Init(KMFCursorChanger* cursorChanger, KMFHost* host, VXCoreViewController* controller) override;
    void OrderIn() override;
    void OrderOut() override;
    void SetEnabled(bool on) override;
    bool IsEnabled() const override { return mState != kOff; }
    void UpdateCursor() override;
    void setStackCtrlr(VXCoreStackCtrlr* controller) override;
    void setDocCtrlr(VXCoreStackDocCtrlr* controller) override;

    void setUndoStack(KMFUndoStack* stack);
    void setChangedCallback(std::function<void()> changed) { mChanged = std::move(changed); }
    void setToolBar(IVXTextToolControllerToToolBar* bar) { mToolBar = bar; }

    int32_t state() const { return mState; }
    // The boxes as the stack has them (while editing, the edited box as it
    // was when the edit began).
    const VXCoreTextSettingsCollection& boxes() const { return mBoxes; }
    QString currentId() const { return mCurrentId; }
    TessolTextToolEdit* editor() const { return mEditor; }
    // What new boxes start with, in display colours. Init reads them from
    // the settings (which keep working-space colours); each change from
    // the bar or the background dropper is written back there.
    const VXTextToolUiProperties& defaults() const { return mDefaults; }
    void setDefaults(const VXTextToolUiProperties& properties);
    void loadStoredDefaults();
    // The image the boxes lie on, in pixels at 100 % (0 x 0 without one).
    QSizeF imageSize() const;

    // Accepts an open edit (the palette calls it when it leaves the tool).
    Q_INVOKABLE void endEditing();
    // Actions on a box by id (the context menu's and the bar's).
    bool deleteBox(const QString& id);
    bool duplicateBox(const QString& id);
    bool bringForward(const QString& id);
    bool sendBackward(const QString& id);
    bool canBringForward(const QString& id) const;
    bool canSendBackward(const QString& id) const;
    // The right-click menu of the box under `local` (view coordinates),
    // as it shows: "text" for an entry that is on, "text|reason" for one
    // that is off; empty where no box is. The trigger chooses an entry
    // that is on (false when there is none of that text).
    QStringList contextMenuEntries(const QPointF& local);
    bool triggerContextEntry(const QPointF& local, const QString& text);
    // A new box at `centre` (image pixels; the image's centre when not
    // finite) opened for editing.
    bool addBox(const QPointF& centre);
    // Opens the box for editing.
    bool editBox(const QString& id);

    // The bar's interface.
    void setBackgroundColorEyeDropperActive(bool active) override;
    void textPropertiesChanged(const VXTextToolUiProperties& properties, int32_t changed) override;
    void duplicateCurrentText() override;
    void deleteCurrentText() override;
    // The properties a box shows in the bar.
    VXTextToolUiProperties propertiesOf(const VXCoreStackSettingsForTextElement& element) const;
    void pickBackgroundColor(const QColor& color);

    // Input as the layer gets it (tests call these directly).
    void onMouse(QMouseEvent* event);
    void onKey(QKeyEvent* event);

signals:
    void textToolEnded();

protected:
    ~SXTextToolCtrlr2() override;

private:
    PCStackCtrlr* textStack() const;
    void saveDefaults();
    VXCoreStackBundleText* bundle(bool make) const;
    void reloadFromStack();
    void setState(int32_t state);
    void select(const QString& id);
    void showFrame();
    void pushProperties();
    // Writes `next` into the bundle as one undo step named `text` (none
    // when nothing changes); false when nothing was written.
    // `moved`: the box a move or resize changed (its step then knows its
    // frames and selects it again where undo or redo puts it).
    bool commit(const VXCoreTextSettingsCollection& next, const QString& text,
                const QString& moved = QString());
    QString hitBox(const QPointF& image) const;
    QPointF toImage(const QPointF& local) const;
    QRectF frameOf(const QString& id) const;
    void placeEditor();
    void onEditAccepted();
    void onEditCanceled();
    void applyToWholeBox(VXCoreStackSettingsForTextElement* element, const VXTextToolUiProperties& p,
                         int32_t changed) const;
    double editorScale() const;
    void showContextMenu(const QString& id, const QPoint& global);
    // The box's menu entries: text, the reason when off (empty: on) and
    // what a choice does, all on the box `id`.
    struct MenuEntry {
        QString text;
        QString whyOff;
        std::function<bool()> run;
    };
    std::vector<MenuEntry> contextEntries(const QString& id);
    QString hitBoxAt(const QPointF& local) const;

    int32_t mState = kOff;
    VXCoreTextSettingsCollection mBoxes;
    QString mCurrentId;
    bool mEditingNew = false;
    VXCoreStackSettingsForTextElement mEdited; // the box as it was when editing began
    double mEditScale = 1.0;
    QString mEditBaseline; // the editor's HTML when the edit began
    VXTextToolUiProperties mDefaults;
    bool mDefaultsChosen = false; // the user set a size in the bar
    bool mDropperActive = false;
    // Dragging: the gripper (VXCoreViewTransformLayer::Grip), where the
    // press was and the frame then.
    int mGrip = -1;
    bool mPressed = false;
    bool mDeselectedByPress = false;
    QPointF mPressImage;
    QRectF mPressFrame;
    QRectF mDragFrame;
    QPointer<TessolTextToolEdit> mEditor;
    QPointer<KMFUndoStack> mUndoStack;
    IVXTextToolControllerToToolBar* mToolBar = nullptr;
    std::function<void()> mChanged;
    VXCoreStackCtrlr* mListened = nullptr;
    int32_t mListenerId = 0;
    bool mCommitting = false;
};
