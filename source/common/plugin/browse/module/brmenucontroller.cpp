/*
 * Passes the menus' life cycle on to the view it owns, and lets a test read and drive the menus by
 * number. One flag guards building and removing, so a repeated call does nothing. Installing and
 * uninstalling go straight to the view, which adds nothing to the bar before a build. The test
 * half looks menus and items up in the view's maps, so an unknown number gives an empty string,
 * false or no effect. Commands run by name use the same table as the items.
 */
#include "brmenucontroller.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include "brcontroller.h"
#include "brmenucommands.h"
#include "brmenuview.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXShortcutManager.h"
#include "vx/moduleframework/KMFHost.h"

BRMenuController::BRMenuController(BRController* controller)
    : mController(controller), mMenuView(new BRMenuView(controller)) {}

BRMenuController::~BRMenuController() {
    // The view is created without a QObject parent, so nothing else would delete it.
    delete mMenuView;
}

VXResult BRMenuController::buildMenus() {
    if (mMenusBuilt) return kVXNoErr;
    const VXResult result = mMenuView->buildMenus();
    // Set whatever the result: a partly built set is not built a second time, and removeMenus can
    // still take it down.
    mMenusBuilt = true;
    ++mBuildCount;
    return result;
}

VXResult BRMenuController::removeMenus() {
    if (!mMenusBuilt) return kVXNoErr;
    const VXResult result = mMenuView->removeMenus();
    mMenusBuilt = false;
    return result;
}

VXResult BRMenuController::installMenus() {
    return mMenuView->installMenus();
}

VXResult BRMenuController::uninstallMenus() {
    return mMenuView->uninstallMenus();
}

void BRMenuController::onUndoOrRedo() {
    mMenuView->updateEditMenu();
}

// =====================================================================================
// The test route
// =====================================================================================

namespace {

QMenuBar* menuBarOf(BRController* controller) {
    // A null anywhere on the way from controller to host to window ends in a null menu bar, which
    // the callers test for.
    KMFHost* host = controller ? controller->host() : nullptr;
    QWidget* window = host ? host->mainWindow() : nullptr;
    return window ? window->findChild<QMenuBar*>() : nullptr;
}

// One character per question: an enabled, visible item that is checkable but not checked reads
// "e-v", and one that is not checkable reads "e v".
QString stateOf(const QAction* a) {
    QString s;
    s += a->isEnabled() ? QLatin1Char('e') : QLatin1Char('-');
    s += a->isCheckable() ? (a->isChecked() ? QLatin1Char('c') : QLatin1Char('-')) : QLatin1Char(' ');
    s += a->isVisible() ? QLatin1Char('v') : QLatin1Char('h');
    return s;
}

QString shortcutsOf(const QAction* a) {
    QStringList keys;
    for (const QKeySequence& k : a->shortcuts())
        keys << k.toString(QKeySequence::PortableText);
    return keys.join(QLatin1Char(','));
}

} // namespace

QStringList BRMenuController::menuBarTitles() const {
    QStringList titles;
    if (QMenuBar* bar = menuBarOf(mController))
        for (QAction* a : bar->actions())
            if (a->isVisible() && a->menu()) titles << a->text();
    return titles;
}

QStringList BRMenuController::menuTitles() const {
    QStringList titles;
    for (QMenu* m : mMenuView->menus())
        titles << m->title();
    return titles;
}

QString BRMenuController::menuTitle(int menuId) const {
    QMenu* top = mMenuView->menus().value(menuId);
    return top ? top->title() : QString();
}

QString BRMenuController::menuTable(int menuId) const {
    QMenu* top = mMenuView->menus().value(menuId);
    if (!top) return QString();
    QStringList rows;
    // A std::function because the walk calls itself; a submenu's rows come directly after its own
    // row.
    std::function<void(QMenu*)> walk = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
            if (a->isSeparator()) continue;
            // Items without a number, such as the presets filled into the export submenu, show -1
            // here.
            const int32_t id = mMenuView->idOfAction(a);
            // The texts go in through one arg call, so a "%1" inside an item's text is not taken
            // for a placeholder.
            rows << QStringLiteral("%1|%2|%3|%4|%5%6")
                        .arg(id)
                        .arg(a->text(), shortcutsOf(a), stateOf(a), a->property("brCommand").toString(),
                             a->menu() ? QStringLiteral("|submenu") : QString());
            if (a->menu()) walk(a->menu());
        }
    };
    walk(top);
    return rows.join(QLatin1Char('\n'));
}

QString BRMenuController::itemState(int id) const {
    // Reads the map directly, not through action(), so asking for an absent number logs nothing.
    QAction* a = mMenuView->actions().value(id);
    return a ? stateOf(a) : QString();
}

bool BRMenuController::itemReachable(int id) const {
    QAction* a = mMenuView->actions().value(id);
    if (!a || !a->isEnabled()) return false;
    // Up through the menus holding it, to the menu bar (a few levels).
    QList<QAction*> holders{a};
    // Each pass climbs one level by replacing the items with the actions of the menus that hold
    // them. The menu bar is not a QMenu, so the list runs empty there; the depth limit ends the
    // climb in any case.
    for (int depth = 0; depth < 8 && !holders.isEmpty(); ++depth) {
        QList<QAction*> next;
        for (QAction* held : std::as_const(holders))
            for (QWidget* w : held->associatedWidgets())
                if (auto* menu = qobject_cast<QMenu*>(w)) {
                    if (!menu->menuAction()->isEnabled()) return false;
                    next << menu->menuAction();
                }
        holders = next;
    }
    return true;
}

QString BRMenuController::itemText(int id) const {
    QAction* a = mMenuView->actions().value(id);
    return a ? a->text() : QString();
}

QString BRMenuController::itemToolTip(int id) const {
    // The comparison needs a throwaway action because Qt's fallback tooltip is the text without
    // its mnemonic and dots, not the text itself.
    QAction* a = mMenuView->actions().value(id);
    // An action without a tooltip of its own answers its text.
    return a && a->toolTip() != QAction(a->text()).toolTip() ? a->toolTip() : QString();
}

QStringList BRMenuController::shortcutCommands() const {
    QStringList rows;
    if (VXShortcutManager* shortcuts = VXShortcutManager::instance())
        for (const VXShortcutManager::Command& c : shortcuts->commands())
            rows << c.group + QLatin1Char('|') + c.text + QLatin1Char('|') +
                        c.keys.toString(QKeySequence::PortableText);
    return rows;
}

QStringList BRMenuController::shortcutAlsoUsedBy(const QString& group, const QString& text) const {
    QStringList rows;
    VXShortcutManager* shortcuts = VXShortcutManager::instance();
    if (!shortcuts) return rows;
    const QList<VXShortcutManager::Command> commands = shortcuts->commands();
    for (const VXShortcutManager::Command& c : commands) {
        if (c.group != group || c.text != text) continue;
        // Conflicts come back as command keys, so the inner loop turns each one into the group and
        // text the caller can read.
        for (const QString& other : shortcuts->conflictingCommands(c.key))
            for (const VXShortcutManager::Command& o : commands)
                if (o.key == other) rows << o.group + QLatin1Char('|') + o.text;
    }
    return rows;
}

QString BRMenuController::itemShortcut(int id) const {
    QAction* a = mMenuView->actions().value(id);
    return a ? shortcutsOf(a) : QString();
}

void BRMenuController::refreshMenu(int menuId) {
    // Emitting the signal runs the connected refresh without showing the menu.
    if (QMenu* m = mMenuView->menus().value(menuId)) emit m->aboutToShow();
}

bool BRMenuController::triggerItem(int id) {
    QAction* a = mMenuView->actions().value(id);
    if (!a) return false;
    // A disabled action ignores trigger(), so the true returned below means that the item exists,
    // not that its command ran.
    a->trigger();
    // Commands that run once the menu has closed run now.
    QCoreApplication::processEvents();
    return true;
}

int BRMenuController::runCommand(const QString& name) {
    // Relies on the commands being numbered from 0 without gaps up to Count. The command found
    // gets no action, so it has no item value to read.
    for (int32_t i = 0; i < int32_t(BRMenuCommand::Count); ++i) {
        const auto command = BRMenuCommand(i);
        if (name == QLatin1String(BRMenuCommands::name(command)))
            return BRMenuCommands::run(command, BRMenuCommandContext{mMenuView, nullptr, false});
    }
    return kVXErrNotFound;
}

void BRMenuController::setCommandDryRun(bool on) {
    BRMenuCommands::setDryRun(on);
    // Emptied on switching on as well as off, so the next recording starts without old names.
    BRMenuCommands::takeRecorded();
}

QStringList BRMenuController::takeRecordedCommands() {
    return BRMenuCommands::takeRecorded();
}

QString BRMenuController::menuIdentity() const {
    QStringList ids;
    for (QMenu* m : mMenuView->menus())
        ids << QString::number(quintptr(m), 16);
    return ids.join(QLatin1Char(','));
}

int BRMenuController::setUserShortcut(int shortcutId, const QString& portableKeys) {
    // Keys are read in the portable form that shortcutCommands writes, so a listed value can be
    // passed back whatever the interface language.
    return VXShortcutManager::instance()->setKeySequence(
        shortcutId, QKeySequence::fromString(portableKeys, QKeySequence::PortableText));
}

QString BRMenuController::shortcutSetPath() const {
    return VXShortcutManager::instance()->shortcutSetPath();
}

bool BRMenuController::popupMenu(int menuId) {
    QMenu* m = mMenuView->menus().value(menuId);
    QMenuBar* bar = menuBarOf(mController);
    if (!m || !bar) return false;
    bar->setActiveAction(m->menuAction());
    // Asked of the menu itself, since making its action active does not prove that it came up.
    return m->isVisible();
}

void BRMenuController::closeMenus() {
    for (QMenu* m : mMenuView->menus())
        if (m->isVisible()) m->close();
}

#include "moc_brmenucontroller.cpp"
