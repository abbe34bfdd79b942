/*
 * Gives merge dialogs their common frame: a zoomable preview, Cancel and Save, a dimmed main
 * window and keys that switch the clipping and focus-peaking displays. The constructor makes the
 * controller and tools, while previewArea later creates or finds the view, registered under the
 * dialog's class name, and attaches it. Showing the dialog activates the controller and installs
 * an application-wide event filter; hiding undoes both. Key events pass from that filter to
 * handleDisplayKey, which changes the display flags through showDisplay.
 */
#include "brmergedlgframe.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QKeyEvent>
#include <QShortcut>

#include "SXPanZoomToolCtrlr.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXKeySequence.h"
#include "vx/framework/VXQtPath.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/framework/VXShortcutManager.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

// The preview view of each dialog class, kept while a dialog holds it.
QHash<QString, QPointer<VXCoreView>>& sharedViews() {
    // The QPointer turns null when Qt deletes a view along with its parent widget, so lookups give
    // null instead of a dangling pointer.
    static QHash<QString, QPointer<VXCoreView>> views;
    return views;
}

} // namespace

BRMergeDlgFrame::BRMergeDlgFrame(const QString& className, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), mClassName(className) {
    setObjectName(className);
    mViewController = new VXCoreViewController(this);
    if (SXSettings* s = SXSettings::sharedInstance()) {
        mViewController->setBackgroundColor(s->previewBackgroundColor());
    }
    mViewController->setGesturesEnabled(true);
    // The pan & zoom tool on the preview: a click toggles fit and 100 %, a
    // drag pans.
    mPanZoom = new SXPanZoomToolCtrlr();
    // When Init fails the tool is released and the pointer cleared. The dialog still works, but
    // the four zoom slots test this pointer and then do nothing.
    if (VXResult err = mPanZoom->Init(nullptr, nullptr, mViewController)) {
        VX_LOG_EVENT(err);
        mPanZoom->Release();
        mPanZoom = nullptr;
    } else {
        mPanZoom->SetEnabled(true);
        mPanZoom->SetVisible(true);
    }
    // The main window dims while the dialog runs over it.
    if (parent && parent->window()) mModalBackground = new TessolModalBackground(parent->window());

    const auto addShortcut = [this](const QKeySequence& keys, void (BRMergeDlgFrame::*slot)()) {
        auto* shortcut = new QShortcut(keys, this);
        // Window context lets the keys work wherever the focus is within the dialog, not just on
        // the frame itself.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, slot);
        mShortcuts.append(shortcut);
    };
    addShortcut(VXKeySequence::kZoomInPlus, &BRMergeDlgFrame::zoomIn);
    addShortcut(VXKeySequence::kZoomInEqual, &BRMergeDlgFrame::zoomIn);
    addShortcut(VXKeySequence::kZoomOut, &BRMergeDlgFrame::zoomOut);
    addShortcut(VXKeySequence::kZoomFitToScreen, &BRMergeDlgFrame::zoomFit);
    addShortcut(VXKeySequence::kZoomActualPixels, &BRMergeDlgFrame::zoomActual);
    // The manager is given the shortcut objects themselves, so the destructor must unregister the
    // same list before Qt deletes them as children of the dialog.
    if (VXShortcutManager* manager = VXShortcutManager::instance()) {
        QList<QPair<QObject*, int>> bound;
        for (QShortcut* s : mShortcuts)
            bound.append({s, -1});
        manager->registerShortcuts(bound);
    }
    // The application object of the suite tells of sleep and wake.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // The signals are looked up by name because the application object may be a plain one, as
        // in a test; connecting to a missing signal would make Qt print a warning.
        if (app->metaObject()->indexOfSignal("computerWillSleep()") >= 0)
            connect(app, SIGNAL(computerWillSleep()), this, SLOT(onComputerSleep()));
        if (app->metaObject()->indexOfSignal("computerDidWake()") >= 0)
            connect(app, SIGNAL(computerDidWake()), this, SLOT(onComputerWake()));
    }
}

BRMergeDlgFrame::~BRMergeDlgFrame() {
    // Still set when the dialog is destroyed without a hide event.
    if (mFiltering) qApp->removeEventFilter(this);
    if (VXShortcutManager* manager = VXShortcutManager::instance()) {
        QList<QObject*> items;
        for (QShortcut* s : mShortcuts)
            items.append(s);
        manager->unregisterShortcuts(items);
    }
    if (mModalBackground) mModalBackground->hideBackground();
    delete mModalBackground;
    if (mPanZoom) {
        mPanZoom->SetEnabled(false);
        mPanZoom->Release();
    }
    // The view goes with the dialog's widgets; the class's pointer clears.
    if (VXCoreView* view = sharedViews().value(mClassName)) {
        // The controller is a child of the dialog and is destroyed after this body, so the view is
        // detached from it before being deleted.
        view->setController(nullptr);
        delete view;
    }
    sharedViews().remove(mClassName);
}

void BRMergeDlgFrame::releaseSharedView(const QString& className) {
    // take removes the entry before the view is deleted. An unknown class name yields null, and
    // deleting null does nothing.
    QPointer<VXCoreView> view = sharedViews().take(className);
    delete view.data();
}

VXCoreView* BRMergeDlgFrame::sharedView(const QString& className) {
    return sharedViews().value(className).data();
}

QWidget* BRMergeDlgFrame::previewArea() {
    // Built on the first call; later calls return the same widget.
    if (mPreviewArea) return mPreviewArea;
    mPreviewArea = new QWidget(this);
    mPreviewArea->setObjectName(QStringLiteral("coreViewPreview"));
    mPreviewArea->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(mPreviewArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A reference into the hash: a missing key is inserted as null, and the assignment below
    // stores the new view in place. Nothing may be added to the hash while it is held.
    QPointer<VXCoreView>& view = sharedViews()[mClassName];
    if (!view) {
        view = new VXCoreView();
        view->setObjectName(mClassName);
    }
    // Adding the view to the layout makes it a child of the preview area, so it dies with the
    // dialog's widgets.
    layout->addWidget(view);
    mViewController->setView(view);
    return mPreviewArea;
}

void BRMergeDlgFrame::setPreviewImage(const QImage& image) {
    // The first real image is fitted to the view, and later ones leave the user's zoom and
    // position alone. A null image does not use up this one fit, which comes after setImage so
    // that the size is known.
    const bool first = mFirstImage && !image.isNull();
    mViewController->setImage(image);
    if (first) {
        mFirstImage = false;
        mViewController->zoomToFit(false);
    }
}

void BRMergeDlgFrame::setPreviewMask(const QImage& mask) {
    mViewController->setMaskImage(mask);
    mViewController->setMaskDisplayStyle(VXCoreViewController::kMaskStyleRedOverImage);
    // A null mask switches the mask display off. The clipping and focus-peaking states are passed
    // again because the call sets all three flags together.
    mViewController->setMaskDisplayFlags(!mask.isNull(), mClipping, mFocusPeaking);
    mViewController->setNeedsImage();
}

QImage BRMergeDlgFrame::displayedPreview() const {
    return mViewController->composedImage();
}

void BRMergeDlgFrame::addCancelSave(QBoxLayout* layout) {
    mCancel = new TessolButton(tr("Cancel"), this);
    mCancel->setObjectName(QStringLiteral("mCancelButton"));
    mSave = new TessolButton(tr("Save"), this);
    mSave->setObjectName(QStringLiteral("mSaveButton"));
    for (TessolButton* b : {mCancel, mSave}) {
        b->setFont(TessolFont::largeFont());
        b->setDefault(false);
        // QDialog makes buttons auto-default, which would let Enter press one of them; both
        // properties are turned off to prevent that.
        b->setAutoDefault(false);
        layout->addWidget(b);
    }
    connect(mCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(mSave, &QPushButton::clicked, this, &QDialog::accept);
}

bool BRMergeDlgFrame::ensureWritableFolder(QString* path, const QString& title, const QString& text,
                                           const QString& caption) {
    // The loop ends with a writable folder or a cancelled chooser, and the latter leaves *path
    // untouched. For "IMG.1_HDR.vxphoto" the base name is "IMG.1_HDR" and the suffix "vxphoto",
    // since the split is at the last dot.
    const QFileInfo info(*path);
    QString folder = info.absolutePath();
    for (;;) {
        // Both tests must pass; otherwise the user is warned and asked again, also for a folder
        // just chosen.
        if (VXQtPath(folder, true).isWriteable() && QFileInfo(folder).isWritable()) {
            // Another folder may hold a file of that name: never over it.
            const QString base =
                folder == info.absolutePath()
                    ? info.completeBaseName()
                    : VXQtPathUtils::uniqueBaseName(folder, info.completeBaseName(), {info.suffix()});
            *path = QDir(folder).filePath(info.suffix().isEmpty() ? base : base + '.' + info.suffix());
            return true;
        }
        TessolMessageBox::warning(this, title, text, QMessageBox::Ok);
        const QString chosen = TessolDialogSeam::getExistingDirectory(this, caption, QString());
        if (chosen.isEmpty()) return false;
        folder = chosen;
    }
}

void BRMergeDlgFrame::zoomIn() {
    if (mPanZoom) mPanZoom->zoomIn();
}

void BRMergeDlgFrame::zoomOut() {
    if (mPanZoom) mPanZoom->zoomOut();
}

void BRMergeDlgFrame::zoomFit() {
    // A magnification of 0 stands for fit to view, while 1 in zoomActual is 100 %.
    if (mPanZoom) mViewController->smoothZoomToMag(0.0f);
}

void BRMergeDlgFrame::zoomActual() {
    if (mPanZoom) mViewController->smoothZoomToMag(1.0f);
}

void BRMergeDlgFrame::onComputerSleep() {
    mViewController->onComputerSleep();
}

void BRMergeDlgFrame::onComputerWake() {
    mViewController->onComputerWake();
}

void BRMergeDlgFrame::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The flag pairs each install with one removal, as further show events can arrive. Filtering
    // on the application object lets the frame see keys before the focused child does.
    if (!mFiltering) {
        qApp->installEventFilter(this);
        mFiltering = true;
    }
    mViewController->activate(false);
    if (mModalBackground) {
        mModalBackground->showBackground();
        // The background has just been shown, so the dialog is raised to stay above it.
        raise();
    }
}

void BRMergeDlgFrame::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (mModalBackground) mModalBackground->hideBackground();
    mViewController->deactivate();
    if (mFiltering) {
        qApp->removeEventFilter(this);
        mFiltering = false;
    }
}

void BRMergeDlgFrame::showDisplay(bool clipping, bool focusPeaking) {
    mClipping = clipping;
    mFocusPeaking = focusPeaking;
    // The mask overlay keeps its current state; just the two displays change.
    mViewController->setMaskDisplayFlags(mViewController->maskOverlay(), clipping, focusPeaking);
    mViewController->setNeedsImage();
}

bool BRMergeDlgFrame::handleDisplayKey(int key, Qt::KeyboardModifiers modifiers, bool press) {
    // Other modifier bits, such as the keypad's, are dropped so that the exact comparisons below
    // hold.
    const Qt::KeyboardModifiers m =
        modifiers & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier);
    // Returning true swallows the event. Presses of Enter and Escape therefore never reach
    // QDialog, which would otherwise accept or reject on them; their releases pass through.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) return press;
    if (key != Qt::Key_J) return false;
    const bool shift = m == Qt::ShiftModifier, alt = m == Qt::AltModifier,
               shiftAlt = m == (Qt::ShiftModifier | Qt::AltModifier);
    // J shows clipping and Shift+J focus peaking while held. With Alt added, the display stays on
    // after the release until the keys are pressed and released again.
    if (press) {
        // Showing one display turns the other off.
        if (m == Qt::NoModifier) {
            showDisplay(true, false);
        } else if (shift) {
            showDisplay(false, true);
        } else if (alt && !mClipping) {
            showDisplay(true, false);
            // Traced for Alt+J: the press sets 2, the release counts to 1 and clipping stays. The
            // second press finds mClipping on and changes nothing, and its release counts to 0 and
            // turns clipping off.
            mClippingLatch = 2;
        } else if (shiftAlt && !mFocusPeaking) {
            showDisplay(false, true);
            mFocusPeakingLatch = 2;
        }
        return true;
    }
    // A latch counts its press and release down; the second pair clears it.
    const auto release = [this](int& latch, bool clipping) {
        if (latch < 0) return;
        if (latch > 0 && --latch > 0) return;
        if (clipping)
            showDisplay(false, mFocusPeaking);
        else
            showDisplay(mClipping, false);
    };
    // The modifiers held at the release pick the branch. A release without Alt also resets the
    // latch, so the display goes off at once.
    if (m == Qt::NoModifier) {
        mClippingLatch = 0;
        showDisplay(false, mFocusPeaking);
    } else if (shift) {
        mFocusPeakingLatch = 0;
        showDisplay(mClipping, false);
    } else if (alt) {
        release(mClippingLatch, true);
    } else if (shiftAlt) {
        release(mFocusPeakingLatch, false);
    }
    return true;
}

bool BRMergeDlgFrame::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && isActiveWindow()) {
        // Auto-repeat is left out because a held key sends repeated press and release pairs, which
        // would run a latch down. The window test keeps keys meant for other windows away from the
        // displays.
        auto* key = static_cast<QKeyEvent*>(event);
        // The keys the frame handles are swallowed where the filter first
        // sees them, so they never travel on to the widgets above.
        if (!key->isAutoRepeat() && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == this)
            return handleDisplayKey(key->key(), key->modifiers(), type == QEvent::KeyPress);
    }
    return QDialog::eventFilter(watched, event);
}
