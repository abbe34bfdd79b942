#pragma once
// The frame the "Create HDR" and "Focus Stacking" dialogs share: a modal
// dialog over the dimmed main window; one preview view per dialog class
// (a VXCoreView kept process-wide under the class's name) driven by its
// own view controller, with the pan & zoom tool (a click toggles fit and
// 100 %, a drag pans); the zoom keys (Ctrl++ / Ctrl+= in, Ctrl+- out,
// Ctrl+0 fit, Ctrl+1 actual pixels); rendering paused while the computer
// sleeps; the display keys while the dialog is the active window (J shows
// clipping and Shift+J focus peaking while held, Alt+J and Shift+Alt+J
// latch them until the next press and release); Return and Escape
// swallowed, so only Save, Cancel and the close button end the dialog;
// the Cancel and Save buttons; and the write-permission loop of Save.
//
// GUI thread.

#include <QDialog>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>

class QBoxLayout;
class QShortcut;
class SXPanZoomToolCtrlr;
class TessolButton;
class TessolModalBackground;
class VXCoreView;
class VXCoreViewController;

class BRMergeDlgFrame : public QDialog {
    Q_OBJECT
public:
    // `className` names the dialog class: its object name, and the name its
    // process-wide preview view is kept under.
    BRMergeDlgFrame(const QString& className, QWidget* parent);
    ~BRMergeDlgFrame() override;

    // Releases the process-wide preview view of a dialog class when it is
    // still set (application shutdown).
    static void releaseSharedView(const QString& className);
    // The class's preview view while one exists (tests).
    static VXCoreView* sharedView(const QString& className);

    VXCoreViewController* viewController() const { return mViewController; }
    // What the preview shows (the image, and a grey mask drawn over it, or
    // none). The first image fits the view; later ones keep the zoom.
    void setPreviewImage(const QImage& image);
    void setPreviewMask(const QImage& mask);
    // The preview as drawn (the clipping or focus-peaking display applied).
    QImage displayedPreview() const;

    // The display keys' state.
    bool clippingShown() const { return mClipping; }
    bool focusPeakingShown() const { return mFocusPeaking; }

    // Asks for a writable folder for `path` (folder and file name): while
    // the folder takes no file, warns (`title`, `text`) and asks for
    // another folder (`caption`). False when the user gives up; otherwise
    // `path` is the file name in the writable folder.
    bool ensureWritableFolder(QString* path, const QString& title, const QString& text,
                              const QString& caption);

public slots:
    void zoomIn();
    void zoomOut();
    void zoomFit();
    void zoomActual();
    void onComputerSleep();
    void onComputerWake();

protected:
    // The preview area, for the dialog's layout (made once).
    QWidget* previewArea();
    // Adds "Cancel" (reject) and "Save" (accept) to a layout; neither is
    // the default button, so Return presses neither.
    void addCancelSave(QBoxLayout* layout);
    TessolButton* saveButton() const { return mSave; }
    TessolButton* cancelButton() const { return mCancel; }

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // A key press or release the display keys handle (true: swallowed).
    bool handleDisplayKey(int key, Qt::KeyboardModifiers modifiers, bool press);

private:
    void showDisplay(bool clipping, bool focusPeaking);

    QString mClassName;
    VXCoreViewController* mViewController = nullptr; // owned
    QPointer<QWidget> mPreviewArea;
    SXPanZoomToolCtrlr* mPanZoom = nullptr; // one reference
    TessolModalBackground* mModalBackground = nullptr;
    QList<QShortcut*> mShortcuts;
    TessolButton* mCancel = nullptr;
    TessolButton* mSave = nullptr;
    bool mFirstImage = true;
    bool mFiltering = false;
    // The display keys: shown flags and latch counts.
    bool mClipping = false;
    int mClippingLatch = 0;
    bool mFocusPeaking = false;
    int mFocusPeakingLatch = 0;
};
