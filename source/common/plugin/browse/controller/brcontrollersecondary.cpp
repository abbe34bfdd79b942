// The browse controller's side of the second window ("dual mode"): its list
// of second window controllers and the calls it makes on them.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QShortcut>

#include <functional>
#include <memory>

#include "brcontroller.h"
#include "brsecondarydetailcontroller.h"
#include "brsecondarygridcontroller.h"
#include "brsecondarywindow.h"
#include "brsecondarywindowcontroller.h"
#include "vx/framework/VXExploreService.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolBrowseOptionsBar.h"
#include "vx/widgets/TessolSmallBigSliderWidget.h"

// Null and repeated pointers are ignored. A controller listed twice would get every update twice
// and be deleted twice in deleteSecondaryWindowControllers.
void BRController::addSecondaryWindowController(BRSecondaryWindowController* controller) {
    if (controller && !mSecondaryWindowControllers.contains(controller))
        mSecondaryWindowControllers.append(controller);
}

// Takes the pointer out of the list without deleting the controller. A pointer that is not in the
// list changes nothing.
void BRController::removeSecondaryWindowController(BRSecondaryWindowController* controller) {
    mSecondaryWindowControllers.removeAll(controller);
}

// The first controller in the list stands for the second window in all the single-window calls
// below. It is null while the list is empty, so each caller checks it.
BRSecondaryWindowController* BRController::secondaryWindowController() const {
    return mSecondaryWindowControllers.isEmpty() ? nullptr : mSecondaryWindowControllers.first();
}

BRSecondaryWindowController* BRController::createSecondaryWindowController(QAbstractButton* dualModeButton) {
    // An existing controller is returned before the flags are looked at, so the flags only stop a
    // new one from being made. In that case dualModeButton is not used.
    if (BRSecondaryWindowController* existing = secondaryWindowController()) return existing;
    if (mDeletingSecondaryWindows || mShuttingDown) return nullptr;
    return new BRSecondaryWindowController(this, dualModeButton);
}

void BRController::deleteSecondaryWindowControllers() {
    // While this is set, createSecondaryWindowController makes no new controller, so code that
    // runs during a delete cannot refill the list and keep the loop going.
    mDeletingSecondaryWindows = true;
    // Each removes itself from the list as it goes.
    while (!mSecondaryWindowControllers.isEmpty())
        delete mSecondaryWindowControllers.takeLast();
    mDeletingSecondaryWindows = false;
}

void BRController::updateSecondaryBreadcrumbs() {
    for (BRSecondaryWindowController* c : mSecondaryWindowControllers)
        c->updateBreadcrumbs();
}

void BRController::updateSecondaryStatusText() {
    for (BRSecondaryWindowController* c : mSecondaryWindowControllers)
        c->updateStatusText();
}

// Reaches only the first controller, unlike the breadcrumb and status text updates, which go to
// the whole list.
void BRController::refreshSecondaryCurrentItem() {
    if (BRSecondaryWindowController* c = secondaryWindowController()) c->refreshCurrentItem();
}

void BRController::reprocessSecondaryPhotoPreview(const VXExploreKey& key) {
    if (BRSecondaryWindowController* c = secondaryWindowController()) c->reprocessPhotoPreview(key);
}

// ---- Test route ------------------------------------------------------------------

bool BRController::showDualMode(bool on) {
    if (!mHost) return false;
    mHost->showSecondaryDisplay(on);
    // The result compares the host's state with the request, so switching off also returns true
    // once the display is hidden.
    return mHost->isSecondaryDisplayVisible() == on;
}

// Returns a lone "0" without a window, otherwise seven fields joined by "|": visible, view mode,
// selected count, shown file name, status text, zoom slider value, full screen. A visible window
// in mode 0 with three photos selected starts "1|0|3|".
QString BRController::dualModeState() {
    BRSecondaryWindowController* c = secondaryWindowController();
    if (!c || !c->window()) return QStringLiteral("0");
    QString shown;
    if (BRSecondaryDetailController* detail = c->detailController()) {
        VXQtPath path;
        // The name stays empty when the page has no valid key or the catalog finds no path for it;
        // the field is still written, so the later ones keep their places.
        if (detail->currentKey().isValid() && mCatalog &&
            mCatalog->pathForKey(detail->currentKey(), &path) == 0)
            shown = path.filename();
    }
    QString status;
    if (TessolBrowseOptionsBar* bar = c->window()->optionsBar())
        if (auto* label = bar->findChild<QLabel*>(QStringLiteral("mNumberOfItems"))) status = label->text();
    const int selected = c->gridController() ? c->gridController()->browserSelectionCount() : 0;
    return QStringList{c->isVisible() ? "1" : "0",
                       QString::number(c->viewMode()),
                       QString::number(selected),
                       shown,
                       status,
                       QString::number(c->window()->gridZoomSlider()->value()),
                       c->isFullScreen() ? "1" : "0"}
        .join('|');
}

int BRController::dualModeSelectPaths(const QStringList& paths) {
    BRSecondaryWindowController* c = secondaryWindowController();
    if (!c || !c->gridController() || !mCatalog) return 0;
    QList<VXExploreKey> keys;
    for (const QString& path : paths) {
        VXExploreKey key;
        // Paths the catalog cannot resolve are skipped. The return value is the grid's own
        // selection count, not the number of paths given.
        if (mCatalog->keyFromPath(VXQtPath(path), &key) == kVXNoErr && key.isValid()) keys << key;
    }
    c->gridController()->clearSelectedBrowseItems(false);
    c->gridController()->selectBrowseItems(keys, true, 1);
    return c->gridController()->browserSelectionCount();
}

bool BRController::dualModeShowView(int mode) {
    BRSecondaryWindowController* c = secondaryWindowController();
    if (!c || !c->window()) return false;
    c->window()->onViewModeChanged(TessolViewModeWidget::ViewMode(mode));
    // Read back from the controller, so a mode the window did not switch to gives false.
    return c->viewMode() == mode;
}

bool BRController::dualModePressShortcut(const QString& portableText) {
    BRSecondaryWindowController* c = secondaryWindowController();
    if (!c || !c->window()) return false;
    const QKeySequence sequence(portableText);
    for (QShortcut* shortcut : c->window()->shortcuts()) {
        if (shortcut->key() == sequence && shortcut->isEnabled()) {
            // The signal is emitted directly, with no key event, so keyboard focus plays no part.
            // The first enabled shortcut with exactly this sequence wins.
            emit shortcut->activated();
            return true;
        }
    }
    return false;
}

bool BRController::dualModeSendKey(const QString& portableText) {
    BRSecondaryWindowController* c = secondaryWindowController();
    if (!c || !c->window()) return false;
    const QKeySequence sequence(portableText);
    if (sequence.isEmpty()) return false;
    // Only the first chord of the sequence is sent. It holds key and modifiers in one number:
    // "Ctrl+A" is 0x04000041, which the masks split into key 0x41 and modifier 0x04000000.
    const int combined = sequence[0];
    QKeyEvent press(QEvent::KeyPress, combined & ~int(Qt::KeyboardModifierMask),
                    Qt::KeyboardModifiers(combined & int(Qt::KeyboardModifierMask)));
    QCoreApplication::sendEvent(c->window(), &press);
    // True means that the press was delivered, not that the window acted on it.
    return true;
}

QStringList BRController::dualModeMenuEntries() {
    BRSecondaryWindowController* c = secondaryWindowController();
    QStringList entries;
    if (!c || !c->pluginInterface() || c->viewMode() >= 2) return entries;
    // The menu is created without a parent, so the unique_ptr has to delete it.
    std::unique_ptr<QMenu> menu(c->createContextMenu(nullptr));
    // A std::function, because the lambda calls itself by name for submenus. A submenu's own entry
    // comes before its children, such as "Rating=1" and then "Rating/Five=0", where the digit
    // tells whether the action is enabled.
    std::function<void(QMenu*, const QString&)> walk = [&](QMenu* m, const QString& prefix) {
        for (QAction* a : m->actions()) {
            if (a->isSeparator()) continue;
            entries << prefix + a->text() + (a->isEnabled() ? "=1" : "=0");
            if (a->menu()) walk(a->menu(), prefix + a->text() + "/");
        }
    };
    walk(menu.get(), QString());
    return entries;
}

bool BRController::dualModeSetGridColumns(int columns) {
    BRSecondaryWindowController* c = secondaryWindowController();
    if (!c || !c->window()) return false;
    c->window()->gridZoomSlider()->setValue(columns);
    // False when the slider holds another value than the one asked for.
    return c->window()->gridZoomSlider()->value() == columns;
}

bool BRController::grabDualMode(const QString& path) {
    BRSecondaryWindowController* c = secondaryWindowController();
    // Needs a visible window and a path. The image is written as PNG whatever the path's
    // extension, and a failed save returns false.
    if (!c || !c->window() || !c->window()->isVisible() || path.isEmpty()) return false;
    return c->window()->grab().save(path, "PNG");
}

QVariantList BRController::dualModeGeometry() {
    BRSecondaryWindowController* c = secondaryWindowController();
    if (!c || !c->window()) return {};
    // This rectangle leaves out the window frame, while move() in dualModeMoveTo places the frame,
    // so the position read here can differ from the one passed there.
    const QRect g = c->window()->geometry();
    return {g.x(), g.y(), g.width(), g.height(), int(c->window()->windowState())};
}

void BRController::dualModeMoveTo(int x, int y) {
    if (BRSecondaryWindowController* c = secondaryWindowController())
        if (c->window()) {
            // Leaves the maximized or full screen state before the move, and also shows a hidden
            // window.
            c->window()->showNormal();
            c->window()->move(x, y);
        }
}

QStringList BRController::dualModeBreadcrumbTexts() {
    BRSecondaryWindowController* c = secondaryWindowController();
    TessolBrowseOptionsBar* bar = c && c->window() ? c->window()->optionsBar() : nullptr;
    QStringList texts;
    if (!bar) return texts;
    for (const auto& crumb : bar->breadcrumbs())
        texts << crumb.first;
    // The appended text comes last with a leading "+", which tells it apart from the crumbs.
    if (!bar->appendedText().isEmpty()) texts << "+" + bar->appendedText();
    return texts;
}

bool BRController::dualModeClickBreadcrumb(int index) {
    BRSecondaryWindowController* c = secondaryWindowController();
    TessolBrowseOptionsBar* bar = c && c->window() ? c->window()->optionsBar() : nullptr;
    // False without a window or bar; otherwise the bar decides whether the index could be clicked.
    return bar && bar->clickBreadcrumb(index);
}
