/*
 * Shows the grid, detail and compare pages in a second top-level window, with one view mode widget
 * that moves into the footer of the page shown. Mode, preview, zoom and label input goes to
 * mController, which may be null; keys without a shortcut here go on to the main window. An event
 * filter on both windows keeps their stacking and minimizing in step. Shortcuts are created in the
 * constructor but registered only while the window is shown. Place and state are kept in
 * SXSettings, and saving waits until the stored values have been restored.
 */
#include "brsecondarywindow.h"

#include <algorithm>

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include "brfullscreenpreviewcontroller.h"
#include "brgridview.h"
#include "brsecondarywindowcontroller.h"
#include "brsecondarywindowform.h"
#include "brsecondarywindowplacement.h"
#include "brutils.h"
#include "sxfilmstrip.h"
#include "sxsettings.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXKeySequence.h"
#include "vx/framework/VXQtUtils.h"
#include "vx/framework/VXShortcutManager.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolBrowseOptionsBar.h"
#include "vx/widgets/TessolContainers.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSmallBigSliderWidget.h"
#include "vx/widgets/VXTheme.h"

namespace {
// Gives the parent that the QDialog base is built with. The widget created here has no parent of
// its own, so the window has to dispose of it; the constructor keeps it in mHiddenParent for that.
QWidget* dialogParent(QWidget* widget) {
    if (VXQtSysInfo::isMacPlatform()) return widget;
    // Elsewhere the window hangs on a widget that is never shown, so it is a
    // top-level window of its own that the window manager places freely.
    return new QWidget();
}

} // namespace

// The rectangles leave out task bars and docks. They come in the order of
// QGuiApplication::screens(), so an index from screenIndexOf() picks the matching entry.
QList<QRect> BRSecondaryWindow::availableScreens() {
    QList<QRect> rects;
    for (QScreen* screen : QGuiApplication::screens())
        rects.append(screen->availableGeometry());
    return rects;
}

// Asks the native window first, as it knows its screen. A widget without one is looked up by the
// centre of its geometry. A null widget, or a centre that lies on no screen, gives 0, the first
// screen.
int BRSecondaryWindow::screenIndexOf(QWidget* widget) {
    if (!widget) return 0;
    const QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* screen = widget->windowHandle() ? widget->windowHandle()->screen() : nullptr;
    if (!screen) screen = QGuiApplication::screenAt(widget->geometry().center());
    const int index = screen ? int(screens.indexOf(screen)) : 0;
    return index < 0 ? 0 : index;
}

BRSecondaryWindow::BRSecondaryWindow(QWidget* widget) : QDialog(dialogParent(widget)) {
    // The parent differs from the widget passed in only when dialogParent() made a hidden one, so
    // a parent that belongs to someone else is never deleted by the destructor.
    if (parentWidget() != widget) mHiddenParent = parentWidget();
    mForm = new BRSecondaryWindowForm();
    mForm->setupUi(this);
    // CustomizeWindowHint turns off the default title bar hints, so each wanted button has to be
    // named here.
    setWindowFlags(windowFlags() | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // Null when the widget is no TessolMainWindow; the code that uses it checks for that.
    mMainWindow = qobject_cast<TessolMainWindow*>(widget);
    setStyleSheet(QStringLiteral("BRSecondaryWindow { background-color: %1; }")
                      .arg(VXTheme::toString(VXThemeColors::panelBackground())));
    connect(mForm->mStackedWidget, &QStackedWidget::currentChanged, this,
            &BRSecondaryWindow::onStackedWidgetCurrentChanged);
    TessolViewModeWidget* modes = mForm->mSharedViewModeWidget;
    // The stack has no page for the filmstrip and map modes, so their buttons are hidden.
    modes->setViewModeButtonVisible(TessolViewModeWidget::kViewModeFilmstrip, false);
    modes->setViewModeButtonVisible(TessolViewModeWidget::kViewModeMap, false);
    connect(modes, &TessolViewModeWidget::viewModeButtonClicked, this, &BRSecondaryWindow::onViewModeChanged);
    modes->setViewModeButtonChecked(TessolViewModeWidget::kViewModeGrid, false);
    // The first item added to an empty combo box becomes current and emits currentIndexChanged.
    // Both items are added before the connection, so filling the box does not count as a choice by
    // the user.
    mForm->mSharedPreviewModeComboBox->addItem(tr("Fast"), 1);
    mForm->mSharedPreviewModeComboBox->addItem(tr("Accurate"), 2);
    connect(mForm->mSharedPreviewModeComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &BRSecondaryWindow::onPreviewModeIndexChanged);
    initPreviewModeFromSettings();
    if (mMainWindow) mMainWindow->installEventFilter(this);
    installEventFilter(this);
    setupShortcuts();
    // A right click on the detail view reaches this window's menu.
    mForm->mDetailView_2->setContextMenuPolicy(Qt::NoContextMenu);
}

BRSecondaryWindow::~BRSecondaryWindow() {
    // The filters go first, so that no event runs eventFilter() on a window that is partly torn
    // down.
    if (mMainWindow) mMainWindow->removeEventFilter(this);
    removeEventFilter(this);
    // The shortcuts are children of this window and still exist at this point, so the manager is
    // handed live objects.
    unregisterShortcuts();
    mShortcutKeys.clear();
    delete mForm;
    mForm = nullptr;
    // The hidden parent may be what deletes us: it goes once we are gone.
    if (mHiddenParent) mHiddenParent->deleteLater();
}

// ---- Widgets ----------------------------------------------------------------

TessolBrowseOptionsBar* BRSecondaryWindow::optionsBar() const {
    return mForm->mOptionsBar;
}
BRGridView* BRSecondaryWindow::gridView() const {
    return mForm->mGridView;
}
TessolSmallBigSliderWidget* BRSecondaryWindow::gridZoomSlider() const {
    return mForm->mGridViewZoomSlider;
}
VXCoreView* BRSecondaryWindow::detailView() const {
    return mForm->mDetailView_2;
}
TessolSmallBigSliderWidget* BRSecondaryWindow::detailZoomSlider() const {
    return mForm->mDetailViewZoomSlider;
}
TessolRatingWidget* BRSecondaryWindow::detailRatingWidget() const {
    return mForm->mDetailViewRatingsWidget;
}
TessolLikeDislikeWidget* BRSecondaryWindow::detailLikeDislikeWidget() const {
    return mForm->mDetailViewLikeDislikeWidget;
}
TessolColorButton* BRSecondaryWindow::detailColorButton() const {
    return mForm->mDetailViewColorButton;
}
VXCoreView* BRSecondaryWindow::compareView() const {
    return mForm->mCompareView;
}
TessolSmallBigSliderWidget* BRSecondaryWindow::compareZoomSlider() const {
    return mForm->mCompareViewZoomSlider;
}
TessolRatingWidget* BRSecondaryWindow::compareRatingWidget() const {
    return mForm->mCompareViewRatingsWidget;
}
TessolLikeDislikeWidget* BRSecondaryWindow::compareLikeDislikeWidget() const {
    return mForm->mCompareViewLikeDislikeWidget;
}
TessolColorButton* BRSecondaryWindow::compareColorButton() const {
    return mForm->mCompareViewColorButton;
}
TessolCheckBox* BRSecondaryWindow::compareLockPanAndZoomCheckBox() const {
    return mForm->mCompareViewLockPanAndZoomCheckBox;
}
TessolButton* BRSecondaryWindow::compareMatchAllButton() const {
    return mForm->mCompareViewMatchAllButton;
}
TessolViewModeWidget* BRSecondaryWindow::viewModeWidget() const {
    return mForm->mSharedViewModeWidget;
}
TessolComboBox* BRSecondaryWindow::previewModeComboBox() const {
    return mForm->mSharedPreviewModeComboBox;
}
QWidget* BRSecondaryWindow::previewModeWidget() const {
    return mForm->mSharedPreviewModeWidget;
}
// This test and the two below compare the current page, so at most one of them is true. Shortcuts,
// footers and the context menu use them to tell which page they act on.
bool BRSecondaryWindow::isGridViewShown() const {
    return mForm->mStackedWidget->currentWidget() == mForm->mGridViewPage;
}
bool BRSecondaryWindow::isDetailViewShown() const {
    return mForm->mStackedWidget->currentWidget() == mForm->mDetailViewPage;
}
bool BRSecondaryWindow::isCompareViewShown() const {
    return mForm->mStackedWidget->currentWidget() == mForm->mCompareViewPage;
}

// ---- Pages and modes ----------------------------------------------------------

void BRSecondaryWindow::onViewModeChanged(TessolViewModeWidget::ViewMode mode) {
    // Changing the page emits currentChanged, which moves the shared widgets into the new footer
    // before the controller hears of the mode. A mode without a page leaves the current page as it
    // is.
    switch (mode) {
    case TessolViewModeWidget::kViewModeGrid:
        mForm->mStackedWidget->setCurrentWidget(mForm->mGridViewPage);
        break;
    case TessolViewModeWidget::kViewModeDetail:
        mForm->mStackedWidget->setCurrentWidget(mForm->mDetailViewPage);
        break;
    case TessolViewModeWidget::kViewModeCompare:
        mForm->mStackedWidget->setCurrentWidget(mForm->mCompareViewPage);
        break;
    default:
        break;
    }
    // Only a mode within the button range may mark a button; the controller is told of the mode
    // either way.
    if (int(mode) >= 0 && int(mode) < TessolViewModeWidget::kViewModeCount)
        mForm->mSharedViewModeWidget->setViewModeButtonChecked(mode, false);
    if (mController) mController->setViewMode(int(mode));
}

void BRSecondaryWindow::onStackedWidgetCurrentChanged(int index) {
    (void)index;
    // The mode and preview widgets exist once and are shared by the pages. Inserting one into
    // another layout takes it out of its old footer and gives it the new one as parent.
    QWidget* modes = mForm->mSharedViewModeWidget;
    QWidget* preview = mForm->mSharedPreviewModeWidget;
    auto move = [&](QWidget* footer, QHBoxLayout* layout, bool withPreview) {
        footer->hide();
        layout->insertWidget(0, modes);
        // The count is read after the mode widget went in at 0, so the preview group lands at the
        // far end of the footer.
        if (withPreview) layout->insertWidget(layout->count(), preview);
        footer->show();
        // The window is never narrower than the footer shown needs: at the
        // form's 800 pixels the detail footer's controls overlapped and
        // cut their labels.
        setMinimumWidth(std::max(kMinimumWidth, footer->minimumSizeHint().width()));
    };
    if (isGridViewShown())
        move(mForm->mGridViewFooterWidget, mForm->mGridViewFooterLayout, true);
    else if (isDetailViewShown())
        move(mForm->mDetailViewFooterWidget, mForm->mDetailViewFooterLayout, true);
    else if (isCompareViewShown())
        // The compare view has no RAW preview choice: that group stays on
        // a page that is not shown.
        move(mForm->mCompareViewFooterWidget, mForm->mCompareViewFooterLayout, false);
}

// Index 0 is mode 1 and index 1 is mode 2. Any other index, such as the -1 of a combo box without
// a current item, gives 0.
int BRSecondaryWindow::previewModeForIndex(int index) {
    static const QMap<int, int> table{{0, 1}, {1, 2}};
    return table.value(index, 0);
}

// The reverse of previewModeForIndex() for modes 1 and 2; an unknown mode falls back to index 0,
// the "Fast" entry.
int BRSecondaryWindow::indexForPreviewMode(int mode) {
    static const QMap<int, int> table{{1, 0}, {2, 1}};
    return table.value(mode, 0);
}

void BRSecondaryWindow::onPreviewModeIndexChanged(int index) {
    const int mode = previewModeForIndex(index);
    if (mController) mController->setPreviewMode(mode);
}

// The signal is blocked and the handler called directly, so the controller is told exactly once.
// With index 1 already current the combo box would emit nothing, yet the controller still gets
// mode 2. The blocker's scope ends before that call.
void BRSecondaryWindow::setPreviewModeIndex(int index) {
    {
        const QSignalBlocker block(mForm->mSharedPreviewModeComboBox);
        mForm->mSharedPreviewModeComboBox->setCurrentIndex(index);
    }
    onPreviewModeIndexChanged(index);
}

// Only brings the combo box in line with the setting; with its signals blocked, the controller is
// not told. Mode 2 selects index 1, any other mode index 0, and without settings mode 1 is
// assumed.
void BRSecondaryWindow::initPreviewModeFromSettings() {
    SXSettings* settings = SXSettings::sharedInstance();
    const int mode = settings ? settings->browsePreviewMode() : 1;
    const QSignalBlocker block(mForm->mSharedPreviewModeComboBox);
    mForm->mSharedPreviewModeComboBox->setCurrentIndex(mode == 2 ? 1 : 0);
}

// Hides the buttons of modes 0 to 3 first, so the list is the whole choice and not an addition to
// the last one. Values outside that range are skipped: {0, 2, 7} shows buttons 0 and 2.
void BRSecondaryWindow::setAvailableViewModes(const QList<int>& modes) {
    TessolViewModeWidget* w = mForm->mSharedViewModeWidget;
    for (int m = 0; m <= 3; ++m)
        w->setViewModeButtonVisible(ViewMode(m), false);
    for (int m : modes)
        if (m >= 0 && m <= 3) w->setViewModeButtonVisible(ViewMode(m), true);
}

// ---- Shortcuts and keys -------------------------------------------------------

void BRSecondaryWindow::addShortcut(const QKeySequence& sequence, std::function<void()> action, int id) {
    // The shortcut and its id are appended together, because registerShortcuts() pairs the two
    // lists by index. A shortcut with a negative id is not given to the shortcut manager and keeps
    // the key set here.
    auto* shortcut = new QShortcut(sequence, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, std::move(action));
    mShortcuts.append(shortcut);
    mShortcutIds.append(id);
}

// Called each time the window is shown. mShortcutsChanged remembers the connection, so a repeated
// call does not connect a second time. Without a manager the shortcuts keep their default keys.
void BRSecondaryWindow::registerShortcuts() {
    VXShortcutManager* manager = VXShortcutManager::instance();
    if (!manager) return;
    QList<QPair<QObject*, int>> bound;
    for (int i = 0; i < mShortcuts.size(); ++i)
        if (mShortcutIds.value(i, -1) >= 0) bound.append({mShortcuts[i], mShortcutIds[i]});
    manager->registerShortcuts(bound);
    // A key the user changes while the window is shown is its key at once.
    if (!mShortcutsChanged)
        mShortcutsChanged = connect(manager, &VXShortcutManager::shortcutsChanged, this,
                                    &BRSecondaryWindow::fillShortcutKeys);
}

void BRSecondaryWindow::unregisterShortcuts() {
    // Disconnected first, so that a later key change cannot refill mShortcutKeys after hideEvent()
    // has cleared it.
    if (mShortcutsChanged) disconnect(mShortcutsChanged);
    mShortcutsChanged = {};
    VXShortcutManager* manager = VXShortcutManager::instance();
    if (!manager) return;
    QList<QObject*> items;
    for (QShortcut* shortcut : mShortcuts)
        items.append(shortcut);
    manager->unregisterShortcuts(items);
}

void BRSecondaryWindow::fillShortcutKeys() {
    // A later shortcut with the same keys replaces an earlier one.
    mShortcutKeys.clear();
    // A shortcut without a key gets no entry, so forwardKey() holds nothing back for it.
    for (QShortcut* shortcut : mShortcuts)
        if (!shortcut->key().isEmpty()) mShortcutKeys.insert(shortcut->key(), shortcut);
}

// Switches no page itself; that is the work of onViewModeChanged(), which runs when the mode
// widget reports a click.
void BRSecondaryWindow::onViewModeShortcut(ViewMode mode) {
    mForm->mSharedViewModeWidget->setViewModeButtonChecked(mode, true);
}

void BRSecondaryWindow::setupShortcuts() {
    using K = VXKeySequence;
    // The actions below look at the page and the controller when the key is pressed, not now:
    // during construction neither says anything about later use.
    auto grid = [this] { onViewModeShortcut(TessolViewModeWidget::kViewModeGrid); };
    auto detail = [this] {
        if (mController && BRSecondaryWindowController::isBrowseModuleCurrent())
            onViewModeShortcut(TessolViewModeWidget::kViewModeDetail);
    };
    auto bigger = [this] {
        if (isGridViewShown() && mForm->mGridViewZoomSlider->canStepUp())
            mForm->mGridViewZoomSlider->stepUp();
    };
    auto smaller = [this] {
        if (isGridViewShown() && mForm->mGridViewZoomSlider->canStepDown())
            mForm->mGridViewZoomSlider->stepDown();
    };
    // Builds an action from a controller method. The method pointer is captured by value because
    // this call has long returned when the key is pressed. On the grid page the action does
    // nothing.
    auto onZoomPage = [this](void (BRSecondaryWindowController::*op)()) {
        return [this, op] {
            if (mController && (isDetailViewShown() || isCompareViewShown())) (mController->*op)();
        };
    };
    addShortcut(K::kViewModeThumbnail, grid, Varnel::kShortcutKeyViewModeThumbnail);
    // Without this shortcut Escape would reach QDialog, which rejects and hides the window; here
    // it leads back to the grid.
    addShortcut(QKeySequence(Qt::Key_Escape), grid);
    addShortcut(K::kViewModePhoto, detail, Varnel::kShortcutKeyViewModePhoto);
    addShortcut(QKeySequence(Qt::Key_Space), detail);
    addShortcut(
        K::kViewModeCompare, [this] { onViewModeShortcut(TessolViewModeWidget::kViewModeCompare); },
        Varnel::kShortcutKeyViewModeCompare);
    // Two key sequences run the same step, and each needs a shortcut of its own because
    // addShortcut() takes one sequence.
    addShortcut(K::kThumbnailsBiggerPlus, bigger);
    addShortcut(K::kThumbnailsBiggerEqual, bigger);
    addShortcut(K::kThumbnailsSmaller, smaller);
    addShortcut(K::kZoomInPlus, onZoomPage(&BRSecondaryWindowController::zoomInAtCenter));
    addShortcut(K::kZoomInEqual, onZoomPage(&BRSecondaryWindowController::zoomInAtCenter));
    addShortcut(K::kZoomOut, onZoomPage(&BRSecondaryWindowController::zoomOutAtCenter));
    addShortcut(K::kZoomFitToScreen, onZoomPage(&BRSecondaryWindowController::zoomFit));
    addShortcut(K::kZoomActualPixels, onZoomPage(&BRSecondaryWindowController::zoomActualPixels));
    addShortcut(K::kFullScreenPreview, [] {
        if (BRFullscreenPreviewController* fs = BRFullscreenPreviewController::sharedInstance())
            fs->toggleFullScreenPreview();
    });
    // The label keys are the menus' rating, colour-label and like commands:
    // a key the user chose for one of them applies here too. The controller
    // is handed the default keys, which name the command whatever key
    // pressed it.
    const std::pair<QKeySequence, int> labels[] = {{K::kStars1, BRUtils::kRatingMenuShortcutIds[1]},
                                                   {K::kStars2, BRUtils::kRatingMenuShortcutIds[2]},
                                                   {K::kStars3, BRUtils::kRatingMenuShortcutIds[3]},
                                                   {K::kStars4, BRUtils::kRatingMenuShortcutIds[4]},
                                                   {K::kStars5, BRUtils::kRatingMenuShortcutIds[5]},
                                                   {K::kRed, BRUtils::kColorMenuShortcutIds[1]},
                                                   {K::kYellow, BRUtils::kColorMenuShortcutIds[2]},
                                                   {K::kGreen, BRUtils::kColorMenuShortcutIds[3]},
                                                   {K::kBlue, BRUtils::kColorMenuShortcutIds[4]},
                                                   {K::kPurple, BRUtils::kColorMenuShortcutIds[5]},
                                                   {K::kLike, SXFilmstrip::kLikeShortcutId},
                                                   {K::kDislike, SXFilmstrip::kDislikeShortcutId},
                                                   {K::kClearLikeDislike, SXFilmstrip::kClearLikeShortcutId}};
    // A structured binding cannot be captured directly in C++17, so seq is copied into a capture
    // of the same name. The copy also keeps the default key after the local array is gone.
    for (const auto& [seq, id] : labels) {
        addShortcut(
            seq,
            [this, seq = seq] {
                if (mController) mController->handleLabelShortcut(seq);
            },
            id);
    }
}

bool BRSecondaryWindow::forwardKey(QKeyEvent* event) {
    // Hands a key that this window has no shortcut for to the main window. True means that the
    // event filter ends the event here, false that it takes its normal way.
    const int key = event->key();
    // A modifier pressed alone is no shortcut yet; the key that follows carries it in its
    // modifiers.
    if (key == Qt::Key_unknown || key == 0 || key == Qt::Key_Shift || key == Qt::Key_Control ||
        key == Qt::Key_Alt || key == Qt::Key_Meta)
        return false;
    // The keypad flag is dropped so that 5 on the keypad gives the same sequence as 5 in the
    // number row; Ctrl, Shift and the others stay part of it.
    const QKeySequence sequence(int(event->modifiers() & ~Qt::KeypadModifier) | key);
    if (mShortcutKeys.contains(sequence)) return false;
    // On macOS a key with modifiers, or Delete, is only announced to the main window, while other
    // keys are triggered there directly. Elsewhere every forwarded key is triggered.
    if (mMainWindow) {
        if (VXQtSysInfo::isMacPlatform() && (event->modifiers() != Qt::NoModifier || key == Qt::Key_Delete))
            mMainWindow->emitAboutToTriggerShortcut(sequence);
        else
            mMainWindow->triggerActionOrShortcut(sequence);
    }
    // Returning true keeps the key from QDialog, where Enter, for example, could press a default
    // button. This also holds when there is no main window.
    event->ignore();
    return true;
}

// ---- Events ---------------------------------------------------------------------

bool BRSecondaryWindow::eventFilter(QObject* watched, QEvent* event) {
    // Watches this window and the main window. Key presses are tested first, and one that
    // forwardKey() does not take goes on to QDialog like the other events.
    const QEvent::Type type = event->type();
    if (watched == this && type == QEvent::KeyPress) {
        if (forwardKey(static_cast<QKeyEvent*>(event))) return true;
    } else if (watched == mMainWindow && mMainWindow) {
        if (type == QEvent::WindowActivate) {
            // The second window is raised before the main one, so both come forward and the
            // activated main window ends on top. A full-screen window is left out of the raising.
            if (!mMainWindow->isFullScreen()) {
                if (isVisible() && !isFullScreen()) raise();
                mMainWindow->raise();
            }
            TessolMainWindow::setActiveWindow(mMainWindow);
        } else if (type == QEvent::WindowStateChange) {
            auto* change = static_cast<QWindowStateChangeEvent*>(event);
            // Reacts only when the state really changed. Minimizing the main window takes this one
            // along; any other change puts this window back to its stored place and state.
            if (change->oldState() != mMainWindow->windowState()) {
                if (mMainWindow->windowState() & Qt::WindowMinimized) {
                    if (isVisible()) showMinimized();
                } else if (isVisible()) {
                    restoreWindowGeometry();
                }
            }
        }
    } else if (watched == this) {
        if (type == QEvent::WindowActivate) {
            // The mirror of the case above: the main window is raised first, and this window ends
            // on top.
            if (!isFullScreen() && mMainWindow) {
                if (mMainWindow->isVisible() && !mMainWindow->isFullScreen()) mMainWindow->raise();
                raise();
            }
            TessolMainWindow::setActiveWindow(this);
        } else if (type == QEvent::WindowStateChange) {
            // The test for an already minimized main window ends the chain: the main window
            // minimizes this one, whose own state change then arrives here and finds nothing more
            // to do.
            if (windowState() & Qt::WindowMinimized) {
                if (mMainWindow && !(mMainWindow->windowState() & Qt::WindowMinimized))
                    mMainWindow->showMinimized();
            } else if (!mMainWindow || !(mMainWindow->windowState() & Qt::WindowMinimized)) {
                saveWindowGeometry();
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Saves on every move, as resizeEvent() does on every resize; saveWindowGeometry() skips the
// events that come while the stored geometry is being applied.
void BRSecondaryWindow::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    saveWindowGeometry();
}

void BRSecondaryWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    saveWindowGeometry();
}

void BRSecondaryWindow::contextMenuEvent(QContextMenuEvent* event) {
    QDialog::contextMenuEvent(event);
    QWidget* view = nullptr;
    // Only the view of the page shown can open the menu. A right click on the footer falls outside
    // its rectangle and opens none.
    if (isGridViewShown())
        view = mForm->mGridView;
    else if (isDetailViewShown())
        view = mForm->mDetailView_2;
    else if (isCompareViewShown())
        view = mForm->mCompareView;
    if (!view) return;
    // rect() starts at 0,0 in the view's own coordinates, so the global position has to be mapped
    // before the test.
    const QPoint inView = view->mapFromGlobal(event->globalPos());
    if (!view->rect().contains(inView)) return;
    // The grid view answers its own right clicks through its controller's
    // rightClickSignal, which the window controller takes.
    if (mController) mController->showContextMenu(event->globalPos());
}

void BRSecondaryWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (mFirstShowPending) {
        // Cleared before the calls below, so a further show event that they might cause does not
        // run the first-show steps again.
        mFirstShowPending = false;
        restoreWindowGeometry();
        // Stores the place as it was corrected for the present screens. The controller is told
        // after that, when place and state are settled.
        saveWindowGeometry();
        if (mController) mController->windowFirstShown();
    }
    // Registering comes before filling, because fillShortcutKeys() reads the keys the shortcuts
    // have at that moment.
    registerShortcuts();
    fillShortcutKeys();
}

void BRSecondaryWindow::hideEvent(QHideEvent* event) {
    // Undoes what showEvent() set up, so a hidden window keeps no shortcuts with the manager.
    unregisterShortcuts();
    mShortcutKeys.clear();
    QDialog::hideEvent(event);
}

void BRSecondaryWindow::closeEvent(QCloseEvent* event) {
    // Closing hides the window and does not destroy it, so it can be shown again. The setting is
    // written here and not in hideEvent(), so other ways of hiding do not mark the window as
    // closed by the user.
    event->ignore();
    QDialog::closeEvent(event);
    if (mController) mController->hide();
    if (SXSettings* settings = SXSettings::sharedInstance()) settings->setSecondaryDisplayVisible(false);
}

// ---- Geometry ---------------------------------------------------------------------

void BRSecondaryWindow::saveWindowGeometry() {
    // Off while restoreWindowGeometry() is at work; a save in between would overwrite the stored
    // values with a half-applied place.
    if (!mGeometryRestored) return;
    SXSettings* settings = SXSettings::sharedInstance();
    if (!settings) return;
    // Minimized is never stored. A maximized window that is minimized is kept as maximized and
    // comes back so.
    const Qt::WindowStates state = windowState() & ~Qt::WindowMinimized;
    // The geometry is stored only in the normal state. While the window is maximized, just the
    // state changes and the last normal place stays stored.
    if (state == Qt::WindowNoState) settings->setSecondaryDisplayWindowGeometry(saveGeometry());
    settings->setSecondaryDisplayWindowState(state);
}

void BRSecondaryWindow::restoreWindowGeometry() {
    // restoreGeometry(), move() and setWindowState() below cause move, resize and state events
    // that lead to saveWindowGeometry(), so saving is off until the end.
    mGeometryRestored = false;
    SXSettings* settings = SXSettings::sharedInstance();
    const QByteArray bytes = settings ? settings->secondaryDisplayWindowGeometry() : QByteArray();
    const QList<QRect> screens = availableScreens();
    // Bytes that do not restore, or a place on a screen that is gone, are
    // replaced by the screen rule on the screens there are.
    bool placed = !bytes.isEmpty() && restoreGeometry(bytes);
    // The test uses the frame, which includes the title bar the user needs to drag the window.
    if (placed && !BRSecondaryPlacement::isReachable(screens, frameGeometry())) placed = false;
    // A first run has no stored bytes, and then the window is not moved here. Otherwise it goes to
    // the screen of the main window, or to the first screen if that one is unknown.
    if (!placed && !bytes.isEmpty())
        move(BRSecondaryPlacement::placedTopLeft(screens, screenIndexOf(mMainWindow), geometry()));
    // Without settings the window opens maximized.
    const int stored = settings ? int(settings->secondaryDisplayWindowState()) : int(Qt::WindowMaximized);
    const Qt::WindowStates state = BRSecondaryPlacement::sanitizedState(stored);
    // WindowActive is masked out, because an active window would otherwise differ from the stored
    // state and be set again for nothing.
    if ((windowState() & ~Qt::WindowActive) != state) setWindowState(state);
    mGeometryRestored = true;
}

#include "moc_brsecondarywindow.cpp"
