/*
 * Builds a module's menus, hands them to the host's menu bar and keeps the enabled, checked and
 * text state of their entries current. PCMenuController is the outer face: it owns one PCMenuView,
 * forwards to it, and adds lookups that read or trigger entries by number or by path. The view
 * files its menus and actions in two maps by number; the validators search these, so an entry a
 * product lacks is just not found. The order is create, install, remove, destroy. Installing
 * connects the validators to the menus' aboutToShow and to the undo stack, and removing cuts those
 * connections again.
 */
#include "pcmenus.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QUndoStack>
#include <QWidget>

#include <set>

#include "PCPhotoshopPluginMgr.h"
#include "pccontroller.h"
#include "vxcorestackpanelayerctrlr.h"
#include "pcemitter.h"
#include "pcndmenucontext.h"
#include "pcprocessswitches.h"
#include "pcview.h"
#include "pcviewlayers.h"
#include "sxhostconfig.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXKeySequence.h"
#include "vx/framework/VXMenuText.h"
#include "vx/framework/VXNDMenuProvider.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXShortcutManager.h"
#include "vx/moduleframework/KMFAssetMgr.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFNavigatorCtrlr.h"
#include "vx/moduleframework/KMFPluginBase.h"
#include "vx/moduleframework/KMFUndoStack.h"

namespace pcmenus {

// Dynamic property that carries a command's name on its action. It is a label for commandOf and
// menuTable only: what a click runs is the callable connected to the action, so changing the text
// here changes no behaviour.
const char* const kCommandProperty = "pcCommand";

// Takes VXMenuText's own constants. Translated texts that are written out in this code go through
// pcTr, whose context is PCMenuView.
QString pcMt(const char* source) {
    return VXMenuText::text(source);
}

// The menu view's own texts, in its context: lupdate reads pcTr as tr()
// in the PCMenuView methods that call it (scripts/update-translations).
QString pcTr(const char* text, const char* disambiguation = nullptr) {
    // translate searches by context, source text and disambiguation together, so all three must
    // match the translation file. Without a match it answers the source text, and the menu stays
    // readable in English.
    return QCoreApplication::translate("PCMenuView", text, disambiguation);
}

// A command the module does not have yet is said once per name.
void reportMissingCommand(const char* name) {
    // The set is static, so all views in the process share it: building the menus a second time
    // does not log the same names again. insert answers false in second for a name already there.
    static std::set<QByteArray> reported;
    if (!reported.insert(QByteArray(name)).second) return;
    VXLogWithParams(kVXLogInfo, "PCMenuView", kVXErrNotSupported, "The menu command %s is not available",
                    name);
}

// The lookup compares text, so the signature must be normalized first, as addPluginEntry does.
// Inherited methods are found too, and a null object answers false.
bool hasMethod(QObject* object, const QByteArray& signature) {
    return object && object->metaObject()->indexOfMethod(signature.constData()) >= 0;
}

// Three characters in a fixed order: enabled, check mark, visible. An enabled, checked, visible
// action gives "ecv"; a disabled, hidden one that cannot be checked gives "- h". A blank in the
// middle means not checkable, a dash there means checkable but unchecked.
QString stateOf(const QAction* a) {
    QString s;
    s += a->isEnabled() ? QLatin1Char('e') : QLatin1Char('-');
    s += a->isCheckable() ? (a->isChecked() ? QLatin1Char('c') : QLatin1Char('-')) : QLatin1Char(' ');
    s += a->isVisible() ? QLatin1Char('v') : QLatin1Char('h');
    return s;
}

// The portable form does not change with the system or its language, so the result can be compared
// as text. Several shortcuts are joined by commas, and an action without one gives an empty
// string.
QString shortcutsOf(const QAction* a) {
    QStringList keys;
    for (const QKeySequence& k : a->shortcuts())
        keys << k.toString(QKeySequence::PortableText);
    return keys.join(QLatin1Char(','));
}

// Climbs to the top-level window before searching, so any widget inside the window will do. Null
// comes back for a null widget as well as for a window without a menu bar.
QMenuBar* menuBarOf(QWidget* window) {
    if (!window) return nullptr;
    if (auto* bar = window->window()->findChild<QMenuBar*>()) return bar;
    return nullptr;
}

// Zoom steps of the menu's Zoom In and Zoom Out.
constexpr double kZoomStep = 2.0;

// The magnification the view draws: while the photo fits, its stored zoom
// is 0 (fit), and a step from there must start at the fitted size, not at
// nothing (0 times the step stayed fitted, so Zoom In did nothing). 100 %
// when there is no view to fit into.
double shownZoom(VXCoreViewController* v) {
    // With a stored zoom of 0 and a fitted size of 0.25, Zoom In sets 0.5 and Zoom Out 0.125. With
    // a stored zoom of 1.0 they set 2.0 and 0.5, and the fitted size is not asked for.
    if (v->zoom() > 0.0) return v->zoom();
    const double fitted = v->effectiveMag();
    return fitted > 0.0 ? fitted : 1.0;
}

} // namespace pcmenus

using namespace pcmenus;

// ============================================================================
// PCMenuProducts
// ============================================================================

PCMenuProducts PCMenuProducts::current() {
    // Without a host configuration the flags keep the defaults they were constructed with, so the
    // caller gets a usable value in either case.
    PCMenuProducts p;
    if (const SXHostConfig* c = SXHostConfig::sharedInstance()) {
        p.suite = c->isSuiteProduct();
        p.resize = c->isResizeProduct();
        p.effects = c->isEffectsProduct();
        p.hdr = c->isHDRProduct();
        p.portrait = c->isPortraitProduct();
        p.noise = c->isNoiseProduct();
    }
    return p;
}

// ============================================================================
// PCMenuController
// ============================================================================

PCMenuController::PCMenuController(PCController* controller, QObject* plugin, QObject* parent)
    : QObject(parent), mController(controller), mMenuView(new PCMenuView(this, controller, plugin)) {}

// The order matters: destroyMenus needs the view alive, and the Settings menu was created over
// mMenuContext, so the context is detached and released only when the view and its menus are gone.
// It may be null, as it is made on first use.
PCMenuController::~PCMenuController() {
    destroyMenus();
    delete mMenuView;
    if (mMenuContext) {
        mMenuContext->detach();
        mMenuContext->Release();
    }
}

// Made on the first call and kept. The pointer remains the controller's: the reference taken here
// is the one the destructor gives up, so callers only borrow it.
PCNDMenuContext* PCMenuController::menuContext() {
    if (!mMenuContext) mMenuContext = new PCNDMenuContext(mController);
    return mMenuContext;
}

// The flag is set whatever the result, so destroyMenus also clears away a set that was built only
// in part. Until then a further call answers kVXNoErr and builds nothing.
VXResult PCMenuController::createMenus() {
    if (mMenusBuilt) return kVXNoErr;
    const VXResult result = mMenuView->buildMenus();
    mMenusBuilt = true;
    return result;
}

// Menus still in the host's bar are taken out before they are deleted, or the host would be left
// with menus that no longer exist. Afterwards createMenus can build them anew.
void PCMenuController::destroyMenus() {
    if (!mMenusBuilt) return;
    if (mMenuView->isInstalled()) mMenuView->removeMenus();
    mMenuView->destroyMenus();
    mMenusBuilt = false;
}

// createMenus has to come first: the view hands over only menus already in its map, and it counts
// as installed even when there were none.
VXResult PCMenuController::installMenus() {
    return mMenuView->installMenus();
}

// Takes the menus out of the bar but leaves them built, so that installMenus can put the same
// objects back.
VXResult PCMenuController::removeMenus() {
    return mMenuView->removeMenus();
}

QMenu* PCMenuController::maskMenu() const {
    return mMenuView->maskMenu();
}

void PCMenuController::validateEditMenu() {
    mMenuView->validateEditMenu();
}

void PCMenuController::setAllMenusEnabled(bool enabled) {
    mMenuView->setAllMenusEnabled(enabled);
}

// Reads the window's real menu bar rather than the view's map, so titles other than this module's
// appear as well. Hidden entries and those without a menu are left out; without a host or a bar
// the list is empty.
QStringList PCMenuController::menuBarTitles() const {
    QStringList titles;
    KMFHost* host = mController ? mController->host() : nullptr;
    if (QMenuBar* bar = menuBarOf(host ? host->mainWindow() : nullptr))
        for (QAction* a : bar->actions())
            if (a->isVisible() && a->menu()) titles << a->text();
    return titles;
}

// One line per entry: number, text, shortcuts, state, command. An enabled entry numbered 40 could
// read "40|Export|Shift+E|e v|onExport"; one that opens a submenu ends in "|submenu". Entries
// without a number show -1, and an unknown menu number gives an empty string.
QString PCMenuController::menuTable(int menuId) const {
    QMenu* top = mMenuView->menus().value(menuId);
    if (!top) return QString();
    // The view maps numbers to actions; the walk meets actions and needs their numbers, so the map
    // is turned round once instead of being searched for every row.
    QMap<QAction*, int> ids;
    for (auto it = mMenuView->actions().begin(); it != mMenuView->actions().end(); ++it)
        ids.insert(it.value(), it.key());
    QStringList rows;
    // A std::function, because the lambda has to call itself by name. The walk goes depth first,
    // so a submenu's rows follow directly after the row that opens it.
    std::function<void(QMenu*)> walk = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
            if (a->isSeparator()) continue;
            // The number is filled in first, then the five texts in a single arg call. That call
            // replaces their places in one pass, so a percent sign with a digit inside an entry's
            // text is not mistaken for a place marker.
            rows << QStringLiteral("%1|%2|%3|%4|%5%6")
                        .arg(ids.value(a, -1))
                        .arg(a->text(), shortcutsOf(a), stateOf(a), PCMenuView::commandOf(a),
                             a->menu() ? QStringLiteral("|submenu") : QString());
            if (a->menu()) walk(a->menu());
        }
    };
    walk(top);
    return rows.join(QLatin1Char('\n'));
}

// An empty string means there is no such entry. It cannot be confused with a state, since stateOf
// gives three characters.
QString PCMenuController::itemState(int id) const {
    QAction* a = mMenuView->actions().value(id);
    return a ? stateOf(a) : QString();
}

QString PCMenuController::itemText(int id) const {
    QAction* a = mMenuView->actions().value(id);
    return a ? a->text() : QString();
}

// Qt derives a tooltip from the text when none was set, dropping the dots of "Lernix..." for
// instance. A fresh action with the same text shows what that would be; only a tooltip that
// differs, such as the reason why an entry is off, is answered.
QString PCMenuController::itemToolTip(int id) const {
    QAction* a = mMenuView->actions().value(id);
    if (!a) return QString();
    // Only what a menu shows counts: a menu hides its entries' tooltips
    // unless told to show them.
    bool shown = false;
    for (QWidget* w : a->associatedWidgets())
        if (auto* m = qobject_cast<QMenu*>(w); m && m->toolTipsVisible()) shown = true;
    // An action without a tooltip of its own answers its text.
    return shown && a->toolTip() != QAction(a->text()).toolTip() ? a->toolTip() : QString();
}

// Emits the signal without opening the menu, so whatever is connected to it runs as on a real
// opening. Most validators are connected only while the menus are installed; the Photo menu's and
// the preset submenu's are connected from building on.
void PCMenuController::refreshMenu(int menuId) {
    if (QMenu* m = mMenuView->menus().value(menuId)) emit m->aboutToShow();
}

// True says the entry was enabled and triggered, not that its command succeeded. Nothing is
// validated first: the enabled state is the one the last validation left.
bool PCMenuController::triggerItem(int id) {
    QAction* a = mMenuView->actions().value(id);
    if (!a || !a->isEnabled()) return false;
    // Events are processed so that work the command queued is done before the caller looks at the
    // result. The action is not touched after this point, since a command may rebuild or delete
    // menus.
    a->trigger();
    QCoreApplication::processEvents();
    return true;
}

// Walks the menu by the visible texts: for "A/B/C" it enters submenu A, then submenu B, and
// triggers C. Texts must match exactly, in the language and with the step names shown at that
// moment.
bool PCMenuController::triggerPath(int menuId, const QString& path) {
    QMenu* menu = mMenuView->menus().value(menuId);
    const QStringList texts = path.split(QLatin1Char('/'));
    for (int i = 0; menu && i < texts.size(); ++i) {
        QAction* found = nullptr;
        // The loop does not stop at the first match, so of two entries with the same text the
        // later one is taken.
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->text() == texts[i]) found = a;
        // Checked at each level, so an entry below a disabled submenu cannot be reached, just as
        // with the mouse.
        if (!found || !found->isEnabled()) return false;
        if (i + 1 < texts.size()) {
            menu = found->menu();
            continue;
        }
        // A path must end at a command; one that ends at a submenu is refused rather than opened.
        if (found->menu()) return false;
        found->trigger();
        QCoreApplication::processEvents();
        return true;
    }
    // Reached when the menu number is unknown or when a step in the middle of the path has no
    // submenu to enter.
    return false;
}

// Opens the menu through the window's bar, so the menus should be installed first. setActiveAction
// reports nothing, which is why the answer is read from the menu's own visibility afterwards.
bool PCMenuController::popupMenu(int menuId) {
    QMenu* m = mMenuView->menus().value(menuId);
    KMFHost* host = mController ? mController->host() : nullptr;
    QMenuBar* bar = menuBarOf(host ? host->mainWindow() : nullptr);
    if (!m || !bar) return false;
    bar->setActiveAction(m->menuAction());
    return m->isVisible();
}

// The map holds the numbered submenus as well, so those that are open are closed along with the
// top menus.
void PCMenuController::closeMenus() {
    for (QMenu* m : mMenuView->menus())
        if (m->isVisible()) m->close();
}

// ============================================================================
// PCMenuView: building
// ============================================================================

PCMenuView::PCMenuView(PCMenuController* menuController, PCController* controller, QObject* plugin,
                       PCMenuProducts products)
    : mMenuController(menuController), mController(controller), mPlugin(plugin), mProducts(products) {}

// When the controller has destroyed the menus already, the maps are empty and this does nothing.
// It does not take menus out of the host's bar: removeMenus must have run before.
PCMenuView::~PCMenuView() {
    destroyMenus();
}

// Gives an empty string both for a null action and for one that carries no command name.
QString PCMenuView::commandOf(const QAction* action) {
    return action ? action->property(kCommandProperty).toString() : QString();
}

// Asked for at each use instead of being stored; callers have to handle null, which is also the
// answer without a controller.
KMFHost* PCMenuView::host() const {
    return mController ? mController->host() : nullptr;
}

// True implies that mController is not null. validateMaskMenu and validateWindowMenu rely on that
// when they use the controller after this test without checking it again.
bool PCMenuView::documentEnabled() const {
    return mController && mController->isDocumentEnabled();
}

bool PCMenuView::canRunDocumentCommand() const {
    // Modes 2 to 5 are the tools' own (cropping, painting...): document
    // commands wait until they end.
    const int32_t mode = mController ? mController->mode() : 0;
    // With a stack document present, modes 0, 1 and 6 pass and mode 3 does not. This is a
    // different question from documentEnabled, so both are asked where a reason has to be given.
    return mController && mController->stackDocCtrlr() && !(mode >= 2 && mode <= 5);
}

// Makes a menu and files it under its number. With a parent it is a submenu that is deleted with
// that parent; without one it belongs to the view, and destroyMenus deletes it. Each number should
// be used once, since a second insert replaces the pointer in the map.
QMenu* PCMenuView::newMenu(int id, const QString& title, QMenu* parent) {
    auto* menu = new QMenu(title, parent);
    menu->setObjectName(QStringLiteral("PCMenu%1").arg(id));
    // An entry that is off says why in its tooltip, which the menu shows.
    menu->setToolTipsVisible(true);
    // addMenu only adds the entry that opens the submenu. Ownership comes from the parent passed
    // to the constructor above.
    if (parent) parent->addMenu(menu);
    mMenus.insert(id, menu);
    return menu;
}

// Makes one entry and files it by number, where the validators find it; a negative number leaves
// it out of the map. An empty run means the command does not exist: the entry is shown but kept
// off through markMissing. The action is returned so that the caller can make it checkable or
// change its keys.
QAction* PCMenuView::addEntry(QMenu* menu, int id, const QString& text, const QKeySequence& keys,
                              const char* command, Run run) {
    QAction* action = menu->addAction(text);
    action->setShortcut(keys);
    action->setProperty(kCommandProperty, QString::fromLatin1(command));
    if (id >= 0) mActions.insert(id, action);
    if (run)
        connect(action, &QAction::triggered, this, [run](bool checked) { run(checked); });
    else
        markMissing(action, command);
    return action;
}

// For commands that live in the module plug-in, which is known here only as a QObject. "onPrint()"
// is looked up among its methods and, if found, called by name on a click. If it is not found, run
// stays empty and addEntry marks the entry as missing.
QAction* PCMenuView::addPluginEntry(QMenu* menu, int id, const QString& text, const QKeySequence& keys,
                                    const char* slot) {
    const QByteArray signature = QMetaObject::normalizedSignature(slot);
    // invokeMethod wants the bare name, while the lookup wants the full signature: "onPrint()" is
    // searched for, "onPrint" is called. No arguments are passed, so only slots without parameters
    // fit.
    const QByteArray name = signature.left(signature.indexOf('('));
    Run run;
    if (hasMethod(mPlugin, signature)) {
        // A guarded pointer is captured, since the plug-in may be deleted while the menus still
        // exist; a click then does nothing.
        QPointer<QObject> plugin = mPlugin;
        run = [plugin, name](bool) {
            if (plugin) QMetaObject::invokeMethod(plugin, name.constData());
        };
    }
    // The joined name is a temporary that lives until the end of this statement. That is enough,
    // because addEntry copies it into the action's property.
    return addEntry(menu, id, text, keys, (QByteArrayLiteral("KMFPluginBase::") + name).constData(), run);
}

// Disabling the action once would not last, as validators switch whole menus on. The entry is
// therefore also remembered in mMissing, from which keepMissingDisabled turns it off again.
void PCMenuView::markMissing(QAction* action, const char* command) {
    reportMissingCommand(command);
    action->setEnabled(false);
    action->setToolTip(pcTr("Not part of this build"));
    // The list holds guarded pointers, so an action deleted with its menu reads as null there.
    mMissing.append(action);
}

// Has to run after the enabling in a validator, not before it: a later setEnabled(true) or
// setMenuTreeEnabled would bring an entry without a command back to life.
void PCMenuView::keepMissingDisabled() {
    for (const QPointer<QAction>& action : mMissing)
        if (action) action->setEnabled(false);
}

// An unknown number is ignored. The validators can thus name entries that the current product does
// not build.
void PCMenuView::setEnabled(int id, bool enabled) {
    if (QAction* a = mActions.value(id)) a->setEnabled(enabled);
}

// Enabling clears the tooltip, so a reason from an earlier pass does not linger on an entry that
// works again. The reason is passed on every call and dropped when the entry is on.
void PCMenuView::setEnabled(int id, bool enabled, const QString& whyOff) {
    QAction* a = mActions.value(id);
    if (!a) return;
    a->setEnabled(enabled);
    a->setToolTip(enabled ? QString() : whyOff);
}

// The reasons are tried in order, so a photo that is still opening is named before a tool in use.
// An empty string means that document commands can run, and callers test for that.
QString PCMenuView::documentBusyReason() const {
    if (!documentEnabled()) return pcTr("The photo is still opening");
    if (!canRunDocumentCommand()) return pcTr("Finish the tool in use first (Done or Cancel)");
    return QString();
}

// setChecked emits toggled but not triggered, and the commands are connected to triggered.
// Bringing a check mark up to date therefore does not run the command.
void PCMenuView::setChecked(int id, bool checked) {
    if (QAction* a = mActions.value(id)) a->setChecked(checked);
}

// Builds each menu the product has; the results are or-ed together, and a failing builder does not
// stop those after it. The order here is not the order in the bar, which installOrder decides.
VXResult PCMenuView::buildMenus() {
    VXResult result = kVXNoErr;
    result |= buildFileMenu();
    result |= buildEditMenu();
    if (mProducts.suiteHDRNoiseOrEffects()) result |= buildLayerMenu();
    result |= buildPhotoMenu();
    if (mProducts.suiteHDRNoiseOrEffects()) result |= buildMaskMenu();
    result |= buildSettingsMenu();
    result |= buildViewMenu();
    result |= buildWindowMenu();
    result |= buildHelpMenu();
    // The shortcut manager takes the entries in their numbers' order.
    QList<QObject*> entries;
    for (QAction* action : mActions)
        entries.append(action);
    // Done once after the last builder, so that the numbered Settings entries are included. The
    // entries of the Filters submenu are not in mActions and are not handed over.
    VXShortcutManager::instance()->attachShortcutKeys(entries);
    return result;
}

VXResult PCMenuView::buildFileMenu() {
    QMenu* menu = newMenu(kPCMenuFile, pcMt(VXMenuText::kFileMenu));
    PCController* c = mController;
    // The module runs inside a host's own editing run only with apply and
    // cancel entries; the plain run has neither.
    const bool exportAvailable = true;
    if (mProducts.notEffectsHDRPortraitResizeOrNoise()) {
        addEntry(menu, kPCEntryNewCanvas, pcMt(VXMenuText::kFileMenuNewCanvas), VXKeySequence::kNewCanvas,
                 "onNewCanvas", [c](bool) { c->newCanvas(); });
        addEntry(menu, kPCEntryCanvasSize, pcMt(VXMenuText::kFileMenuCanvasSize), VXKeySequence::kCanvasSize,
                 "onCanvasSize", [c](bool) { c->runCanvasSizeDialog(); });
        menu->addSeparator();
    }
    addEntry(menu, kPCEntryQuickExport, pcMt(VXMenuText::kFileMenuQuickExport), VXKeySequence::kQuickExport,
             "onQuickExport", [c](bool) { c->quickExport(); });
    QAction* exp = addEntry(menu, kPCEntryExport, pcMt(VXMenuText::kFileMenuExport), {}, "onExport",
                            [c](bool) { c->exportPhoto(); });
    // addEntry was given no keys, so the shortcut is set here; menuTable shows it as Shift+E.
    exp->setShortcut(QKeySequence(int(Qt::SHIFT) | int(Qt::Key_E)));
    if (mProducts.suiteResizeEffectsHDROrPortrait()) {
        // The presets are passed as a function, not as a list, so the submenu can ask for the
        // current ones each time validateFileMenu refills it.
        QMenu* presets = SXUtils::createExportWithPresetMenu(
            menu, [c] { return c->exportPresets(); },
            [c](const std::string& id) { c->exportWithPreset(QString::fromStdString(id)); });
        // SXUtils made this submenu instead of newMenu, so its name and its number are given by
        // hand. Without the number neither the validators nor menuTable would find it.
        presets->setObjectName(QStringLiteral("PCMenu%1").arg(kPCMenuExportWithPreset));
        mMenus.insert(kPCMenuExportWithPreset, presets);
        // Connected when built, not when installed, so it lasts as long as the submenu does.
        connect(presets, &QMenu::aboutToShow, this, &PCMenuView::validateFileExportWithPresetSubMenu);
    }
    addEntry(menu, kPCEntryExportWithPrevious, pcTr("Export with Previous"), {}, "onExportWithPreviousSlot",
             [c](bool) { c->exportWithPrevious(); });
    (void)exportAvailable;
    if (mProducts.suiteResizeEffectsHDROrPortrait()) {
        menu->addSeparator();
        addPluginEntry(menu, kPCEntryPrint, pcMt(VXMenuText::kFileMenuPrint), VXKeySequence::kPrint,
                       "onPrint()");
    }
    if (mProducts.anyKnown()) {
        menu->addSeparator();
        addEntry(menu, kPCEntryManageExtras, pcMt(VXMenuText::kFileMenuManageExtras), {}, "onManageExtras",
                 [this](bool) {
                     KMFHost* h = host();
                     if (KMFAssetMgr* assets = h ? h->assetMgr() : nullptr)
                         assets->runAssetDialog(h->mainWindow(), 0);
                 });
    }
    // The developer entries, with the diagnostics switch "debugui".
    if (processModuleSwitches().debugUI.load()) {
        // The switch is read while the menu is built. Turning it on or off later shows only after
        // the menus have been destroyed and created again.
        menu->addSeparator();
        addEntry(menu, kPCEntrySaveProxy, pcTr("Save Proxy Jpeg2000..."), {}, "saveProxy",
                 [c](bool) { c->saveProxy(PCController::kProxyCompressionJpeg2000); });
        addEntry(menu, kPCEntrySaveProxyFromFile, pcTr("Save Proxy From File Jpeg2000..."), {}, "saveProxy",
                 [c](bool) { c->saveProxy(PCController::kProxyCompressionJpeg2000); });
        addEntry(menu, kPCEntrySaveLayered, pcTr("Save VXPhoto..."), {}, "saveLayeredDocument",
                 [c](bool) { c->saveLayeredDocument(); });
    }
    menu->addSeparator();
    addEntry(menu, kPCEntryExit, pcMt(VXMenuText::kFileMenuExit), VXKeySequence::kExit, "onQuit",
             [this](bool) {
                 // Closes the top-level window through its normal close event, so the window can
                 // still ask about or refuse the closing.
                 if (KMFHost* h = host())
                     if (QWidget* window = h->mainWindow()) window->window()->close();
             });
    (void)c;
    return kVXNoErr;
}

VXResult PCMenuView::buildEditMenu() {
    QMenu* menu = newMenu(kPCMenuEdit, pcMt(VXMenuText::kEditMenu));
    PCController* c = mController;
    // The stack is asked for at the click and not captured, so the entry acts on the stack the
    // controller has then, or does nothing without one.
    addEntry(menu, kPCEntryUndo, pcMt(VXMenuText::kEditMenuUndo), VXKeySequence::kUndo, "onUndoMenuSlot",
             [c](bool) {
                 if (KMFUndoStack* u = c ? c->undoStack() : nullptr) u->undo();
             });
    addEntry(menu, kPCEntryRedo, pcMt(VXMenuText::kEditMenuRedo), VXKeySequence::kRedo, "onRedoMenuSlot",
             [c](bool) {
                 if (KMFUndoStack* u = c ? c->undoStack() : nullptr) u->redo();
             });
    if (mProducts.notPortraitOrNoise()) {
        // The photos Delete sent to the trash come back (and go again)
        // through the file operations' own undo.
        addEntry(menu, kPCEntryUndoDelete, pcMt(VXMenuText::kEditMenuUndoDelete), {}, "onUndoDeleteMenuSlot",
                 [c](bool) { c->undoDelete(); });
        addEntry(menu, kPCEntryRedoDelete, pcMt(VXMenuText::kEditMenuRedoDelete), {}, "onRedoDeleteMenuSlot",
                 [c](bool) { c->redoDelete(); });
    }
    menu->addSeparator();
    // Nothing in this module is cut, copied or pasted: shown, never enabled.
    addEntry(menu, kPCEntryCut, pcMt(VXMenuText::kEditMenuCut), VXKeySequence::kCut, "", [](bool) {});
    // The empty lambda matters. With no callable at all, addEntry would take these for missing
    // commands, log them and give them the tooltip for parts that are not in the build.
    addEntry(menu, kPCEntryCopy, pcMt(VXMenuText::kEditMenuCopy), VXKeySequence::kCopy, "", [](bool) {});
    addEntry(menu, kPCEntryPaste, pcMt(VXMenuText::kEditMenuPaste), VXKeySequence::kPaste, "", [](bool) {});
    menu->addSeparator();
    if (mProducts.notPortraitOrNoise()) {
        QAction* del = addEntry(menu, kPCEntryDelete, pcMt(VXMenuText::kEditMenuDelete), {}, "onDelete",
                                [c](bool) { c->deleteSelectedPhotos(); });
        // The key comes from the shortcut manager under its own name, which is why addEntry was
        // given an empty sequence.
        VXShortcutManager::instance()->attachShortcutKey(del, kPCShortcutKeyDelete);
    }
    addEntry(menu, kPCEntryRevert, pcMt(VXMenuText::kEditMenuRevert), {}, "onRevert", [c](bool) {
        // Back to the photo as it opened: every step undone (and redoable).
        if (KMFUndoStack* u = c ? c->undoStack() : nullptr) u->setIndex(0);
    });
    menu->addSeparator();
    addEntry(menu, kPCEntryKeyboardShortcuts, pcMt(VXMenuText::kEditMenuKeyboardShortcuts), {},
             "KMFHost::showKeyboardShortcuts", [this](bool) {
                 if (KMFHost* h = host()) h->showKeyboardShortcuts();
             });
    menu->addSeparator();
    addPluginEntry(menu, kPCEntryPreferences, pcMt(VXMenuText::kEditMenuPreferences),
                   VXKeySequence::kPreferences, "onPreferences()");
    return kVXNoErr;
}

VXResult PCMenuView::buildLayerMenu() {
    QMenu* menu = newMenu(kPCMenuLayer, pcTr("Layer"));
    PCController* c = mController;
    if (mProducts.suiteHDROrEffects())
        addEntry(menu, kPCEntryAddLayerFromFile, pcMt(VXMenuText::kLayerMenuAddLayerFromFile),
                 VXKeySequence::kAddLayerFromFile, "addLayersFromFiles",
                 [c](bool) { c->addLayersFromFiles(); });
    if (mProducts.suiteOrHDR()) {
        addEntry(menu, kPCEntryAddColorFillLayer, pcMt(VXMenuText::kLayerMenuAddColorFillLayer), {},
                 "addColorFillLayer", [c](bool) { c->addColorFillLayer(); });
        addEntry(menu, kPCEntryEditColorFill, pcMt(VXMenuText::kLayerMenuEditColorFill), {}, "editColorFill",
                 [c](bool) { c->editColorFill(); });
    }
    // True when at least one of the groups above was added; other products would otherwise start
    // the menu with a separator.
    if (mProducts.suiteHDROrEffects() || mProducts.suiteOrHDR()) menu->addSeparator();
    QAction* del = addEntry(menu, kPCEntryDeleteLayer, pcMt(VXMenuText::kLayerMenuDelete), {}, "deleteLayer",
                            [c](bool) { c->deleteLayer(nullptr); });
    VXShortcutManager::instance()->attachShortcutKey(del, kPCShortcutKeyDeleteLayer);
    addEntry(menu, kPCEntryDuplicateLayer, pcMt(VXMenuText::kLayerMenuDuplicate),
             VXKeySequence::kDuplicateLayer, "duplicateLayer", [c](bool) { c->duplicateLayer(); });
    addEntry(menu, kPCEntryResetLayerProperties, pcMt(VXMenuText::kLayerMenuResetLayerProperties), {},
             "resetLayerProperties", [c](bool) { c->resetLayerProperties(); });
    menu->addSeparator();
    addEntry(menu, kPCEntryMergeLayer, pcMt(VXMenuText::kLayerMenuMergeLayer), VXKeySequence::kMergeLayer,
             "mergeLayer", [c](bool) { c->mergeLayer(); });
    addEntry(menu, kPCEntryMergeVisible, pcMt(VXMenuText::kLayerMenuMergeVisible),
             VXKeySequence::kMergeVisibleLayers, "mergeVisible", [c](bool) { c->mergeVisible(); });
    addEntry(menu, kPCEntryNewStampedLayer, pcMt(VXMenuText::kLayerMenuNewStampedLayer),
             VXKeySequence::kNewStampedLayer, "newStampedLayer", [c](bool) { c->newStampedLayer(); });
    menu->addSeparator();
    addEntry(menu, kPCEntryAlignVisibleLayers, pcMt(VXMenuText::kLayerMenuAlignVisibleLayers), {},
             "alignVisibleLayers", [c](bool) { c->alignVisibleLayers(); });
    if (mProducts.suite) {
        menu->addSeparator();
        QMenu* filters = newMenu(kPCMenuFilters, pcTr("Filters"), menu);
        // Refilled on each opening, so the submenu shows the filters the plug-in manager knows at
        // that moment.
        connect(filters, &QMenu::aboutToShow, this, [this, filters] { fillFiltersMenu(filters); });
        // A menu without entries does not open: filled once now.
        fillFiltersMenu(filters);
    }
    return kVXNoErr;
}

void PCMenuView::fillFiltersMenu(QMenu* menu) {
    PCPhotoshopPluginMgr* mgr = PCPhotoshopPluginMgr::instance();
    // Loading waits for the first fill. In the suite that happens while the Layer menu is built;
    // later fills load again only if the manager still says it has not loaded.
    if (mgr && !mgr->loaded()) mgr->loadPlugins();
    menu->clear();
    if (!mgr || !mgr->hasPlugins()) {
        // The disabled line keeps the submenu from being empty, since an empty one would not open
        // and the user would not learn why.
        menu->addAction(pcTr("No Filters Found"))->setEnabled(false);
        return;
    }
    PCController* c = mController;
    // Adds one entry outside the numbering: these actions are not in mActions, so menuTable lists
    // them with -1 and triggerItem cannot reach them. The menu they go into is the connection's
    // context, and the name is captured by value because it outlives the loop.
    auto addFilter = [c](QMenu* into, const QString& title, const QString& name) {
        QAction* action = into->addAction(title);
        action->setProperty(kCommandProperty, QStringLiteral("runFilterPlugin"));
        connect(action, &QAction::triggered, into, [c, name] {
            if (c) c->runFilterPlugin(name);
        });
    };
    const QMap<QString, QStringList> byCategory = mgr->filtersByCategory();
    for (auto it = byCategory.begin(); it != byCategory.end(); ++it) {
        // A category without names is itself a filter: "Blur" with an empty list becomes one entry
        // that runs "Blur", while "Blur" with two names becomes a submenu of two entries.
        if (it.value().isEmpty()) {
            addFilter(menu, it.key(), it.key());
            continue;
        }
        auto* category = new QMenu(it.key(), menu);
        for (const QString& name : it.value())
            addFilter(category, name, name);
        menu->addMenu(category);
    }
}

VXResult PCMenuView::buildPhotoMenu() {
    QMenu* menu = newMenu(kPCMenuPhoto, pcMt(VXMenuText::kPhotoMenu));
    PCController* c = mController;
    if (mProducts.notEffectsHDRPortraitOrNoise()) {
        QAction* advance = addEntry(menu, kPCEntryAutoAdvance, pcMt(VXMenuText::kPhotoMenuAutoAdvance), {},
                                    "onAutoAdvanceChanged", [c](bool) { c->onAutoAdvanceChanged(); });
        // A click flips the mark by itself. validatePhotoMenu sets it from the controller's real
        // value when the menu opens again.
        advance->setCheckable(true);
        // Off until the menus are installed (the install enables the
        // photo entries); checked by browse's setting, which it flips.
        advance->setEnabled(false);
        menu->addSeparator();
    }
    addEntry(menu, kPCEntryRotateCW, pcMt(VXMenuText::kPhotoMenuRotate90DegreesCW),
             VXKeySequence::kRotate90DegreesCW, "rotate90CW", [c](bool) { c->rotate90CW(); });
    addEntry(menu, kPCEntryRotateCCW, pcMt(VXMenuText::kPhotoMenuRotate90DegreesCCW),
             VXKeySequence::kRotate90DegreesCCW, "rotate90CCW", [c](bool) { c->rotate90CCW(); });
    // Stays connected for as long as the menu exists.
    connect(menu, &QMenu::aboutToShow, this, &PCMenuView::validatePhotoMenu);
    return kVXNoErr;
}

VXResult PCMenuView::buildMaskMenu() {
    QMenu* menu = newMenu(kPCMenuMask, pcTr("Mask"));
    PCController* c = mController;
    addEntry(menu, kPCEntryInvertMask, pcMt(VXMenuText::kMaskMenuInvertMask), VXKeySequence::kInvertMask,
             "invertMask", [c](bool) { c->invertMask(); });
    addEntry(menu, kPCEntryResetMask, pcMt(VXMenuText::kMaskMenuResetMask), {}, "resetAllMasks",
             [c](bool) { c->resetAllMasks(); });
    menu->addSeparator();
    addEntry(menu, kPCEntryCopyMask, pcMt(VXMenuText::kMaskMenuCopyMask), {}, "copyMask",
             [c](bool) { c->copyMask(); });
    addEntry(menu, kPCEntryPasteMask, pcMt(VXMenuText::kMaskMenuPasteMask), {}, "pasteMask",
             [c](bool) { c->pasteMask(); });
    menu->addSeparator();
    addEntry(menu, kPCEntryLuminosityMask, pcMt(VXMenuText::kMaskMenuCreateLuminosityMask), {},
             "createLuminosityMask", [c](bool) { c->createLuminosityMask(); });
    if (mProducts.suite)
        addEntry(menu, kPCEntrySkyMask, pcMt(VXMenuText::kMaskMenuCreateSkyMask), {}, "createSkyMask",
                 [c](bool) { c->createSkyMask(); });
    menu->addSeparator();
    QAction* show =
        addEntry(menu, kPCEntryShowMask, pcMt(VXMenuText::kMaskMenuShowMask),
                 VXKeySequence::kShowMaskWinPlatform, "toggleShowMask", [c](bool) { c->toggleShowMask(); });
    show->setCheckable(true);
    QMenu* modes = newMenu(kPCMenuMaskViewMode, pcMt(VXMenuText::kViewModeMenu), menu);
    // The group keeps exactly one style marked and moves the mark on a click. It is a child of the
    // submenu and is deleted with it.
    auto* group = new QActionGroup(modes);
    group->setExclusive(true);
    const struct {
        int id;
        const char* text;
        const char* command;
    } entries[] = {
        {kPCEntryMaskRedOverlay, VXMenuText::kMaskViewModeMenuRedOverlay, "showRedOverlayMask"},
        {kPCEntryMaskRedOverlayWhileBrushing, VXMenuText::kMaskViewModeMenuRedOverlayWhileBrushing,
         "showRedOverlayMaskWhileBrushing"},
        {kPCEntryMaskGrayscale, VXMenuText::kMaskViewModeMenuGrayscale, "showGrayscaleMask"},
    };
    const uint32_t styles[] = {VXCoreViewController::kMaskStyleRedOverImage,
                               VXCoreViewController::kMaskStyleRedOverBlack,
                               VXCoreViewController::kMaskStyleGray};
    // Walks the styles in step with the entries: the first entry gets the first style, and so on.
    // Both arrays must keep the same length and order when a mode is added.
    int index = 0;
    for (const auto& e : entries) {
        const uint32_t style = styles[index++];
        QAction* a = addEntry(modes, e.id, pcMt(e.text), {}, e.command, [this, style](bool) {
            // The mask shown in that style.
            KMFHost* h = host();
            VXCoreViewController* v = h ? h->viewController() : nullptr;
            if (!v) return;
            v->setMaskDisplayStyle(style);
            // Switching the overlay on shows the mask in the new style. When it is on already,
            // that call is skipped, so a new image has to be asked for or the old style would stay
            // on screen.
            if (!h->isMaskOverlayVisible())
                h->setMaskOverlayVisible(true);
            else
                v->setNeedsImage();
        });
        a->setCheckable(true);
        // Sets the mark the menu starts with. validateMaskViewModeMenu does not touch the marks,
        // so from here on only the group moves them.
        a->setChecked(style == VXCoreViewController::kMaskStyleRedOverImage);
        group->addAction(a);
    }
    return kVXNoErr;
}

VXResult PCMenuView::buildSettingsMenu() {
    // The settings service's Settings menu, over the module's context;
    // without the service there is none.
    if (!VXNDService::sharedInstance()) return kVXNoErr;
    // Building again replaces the earlier menu. take also removes it from the map and gives null
    // when there was none, which delete accepts.
    delete mMenus.take(kPCMenuSettings);
    IVXNDMenuProvider* provider = VXNDService::menuProvider();
    // menuContext creates the context on this first use; the controller keeps it until the menus
    // are gone.
    QMenu* menu =
        provider ? provider->createMenu(mMenuController->menuContext(), !mProducts.resize) : nullptr;
    // Without a provider or a menu from it, no number is filed. installMenus then skips Settings,
    // and the rest of the bar is built as usual.
    if (!menu) return kVXNoErr;
    menu->setObjectName(QStringLiteral("PCMenu%1").arg(kPCMenuSettings));
    menu->setToolTipsVisible(true);
    mMenus.insert(kPCMenuSettings, menu);
    // Its entries by number too (the test route and the shortcut manager
    // find them there): the menu's item number above the module's own.
    for (QAction* action : menu->actions()) {
        // A negative number means the action is not one to file. The others join mActions and so
        // become known to menuTable, triggerItem and the shortcut manager.
        const int32_t id = VXNDMenuProvider::entryNumber(action, kPCSettingsEntryBase);
        if (id < 0) continue;
        action->setProperty(kCommandProperty,
                            QStringLiteral("settings%1").arg(VXNDMenuProvider::itemOf(action)));
        mActions.insert(id, action);
    }
    return kVXNoErr;
}

VXResult PCMenuView::buildViewMenu() {
    QMenu* menu = newMenu(kPCMenuView, pcMt(VXMenuText::kViewMenu));
    // The handlers copy this small function instead of a view controller, so each click asks the
    // host for its current one and does nothing when there is none.
    auto viewController = [this]() -> VXCoreViewController* {
        KMFHost* h = host();
        return h ? h->viewController() : nullptr;
    };
    QAction* zoomIn = addEntry(menu, kPCEntryZoomIn, pcMt(VXMenuText::kViewMenuZoomIn), {}, "zoomInSlot",
                               [viewController](bool) {
                                   if (VXCoreViewController* v = viewController())
                                       v->setZoom(shownZoom(v) * kZoomStep);
                               });
    // One action answers to both keys. setShortcuts replaces the empty sequence that addEntry set.
    zoomIn->setShortcuts({VXKeySequence::kZoomInPlus, VXKeySequence::kZoomInEqual});
    addEntry(menu, kPCEntryZoomOut, pcMt(VXMenuText::kViewMenuZoomOut), VXKeySequence::kZoomOut,
             "zoomOutSlot", [viewController](bool) {
                 if (VXCoreViewController* v = viewController()) v->setZoom(shownZoom(v) / kZoomStep);
             });
    addEntry(menu, kPCEntryZoomFit, pcMt(VXMenuText::kViewMenuZoomFitToScreen),
             VXKeySequence::kZoomFitToScreen, "zoomFitSlot", [viewController](bool) {
                 if (VXCoreViewController* v = viewController()) v->zoomToFit(false);
             });
    addEntry(menu, kPCEntryZoomActualPixels, pcMt(VXMenuText::kViewMenuZoomActualPixels),
             VXKeySequence::kZoomActualPixels, "zoomActualSizeSlot", [viewController](bool) {
                 if (VXCoreViewController* v = viewController()) v->setZoom(1.0);
             });
    if (mProducts.suiteEffectsHDROrPortrait()) {
        menu->addSeparator();
        QMenu* browser = newMenu(kPCMenuPresetBrowser, pcMt(VXMenuText::kPresetBrowserMenu), menu);
        PCController* c = mController;
        // One row per entry, with the controller method to call as a member pointer. The row
        // without a text stands for the separator between the view kinds and the column counts.
        const struct {
            int id;
            const char* text;
            const char* command;
            void (PCController::*run)();
        } views[] = {
            {kPCEntryBrowserThumbnail, VXMenuText::kPresetBrowserMenuThumbnail, "onBrowserThumbnailView",
             &PCController::onBrowserThumbnailView},
            {kPCEntryBrowserList, VXMenuText::kPresetBrowserMenuList, "onBrowserListView",
             &PCController::onBrowserListView},
            {-1, nullptr, nullptr, nullptr},
            {kPCEntryBrowserOneColumn, VXMenuText::kPresetBrowserMenuOneColumnView, "onBrowserModeOne",
             &PCController::onBrowserModeOne},
            {kPCEntryBrowserTwoColumns, VXMenuText::kPresetBrowserMenuTwoColumnView, "onBrowserModeTwo",
             &PCController::onBrowserModeTwo},
            {kPCEntryBrowserThreeColumns, VXMenuText::kPresetBrowserMenuThreeColumnView, "onBrowserModeThree",
             &PCController::onBrowserModeThree},
        };
        for (const auto& v : views) {
            // Tested before the rest of the row is used: a separator row has a null command and a
            // null method, which addEntry must not get.
            if (!v.text) {
                browser->addSeparator();
                continue;
            }
            // Copied out of the row, because the handler is called long after this local table is
            // gone.
            const auto run = v.run;
            addEntry(browser, v.id, pcMt(v.text), {}, v.command, [c, run](bool) {
                if (c) (c->*run)();
            })->setCheckable(true);
        }
    }
    menu->addSeparator();
    // Flips the host's own state and ignores the action's check mark, which is only as fresh as
    // the last validateViewMenu. Going by the mark could repeat the state instead of changing it.
    QAction* clipping = addEntry(menu, kPCEntryShowClipping, pcMt(VXMenuText::kViewMenuShowClipping),
                                 VXKeySequence::kMaskShowClipping, "onShowClippingView", [this](bool) {
                                     if (KMFHost* h = host())
                                         h->setClippingMaskVisible(!h->isClippingMaskVisible());
                                 });
    clipping->setCheckable(true);
    QAction* focus = addEntry(menu, kPCEntryShowFocusMask, pcMt(VXMenuText::kViewMenuShowFocusMask),
                              VXKeySequence::kMaskShowFocusMask, "onShowFocusPeakingView", [this](bool) {
                                  if (KMFHost* h = host())
                                      h->setFocusPeakingMaskVisible(!h->isFocusPeakingMaskVisible());
                              });
    focus->setCheckable(true);
    menu->addSeparator();
    PCController* c = mController;
    addEntry(menu, kPCEntryShowPreview, pcMt(VXMenuText::kViewMenuShowPreview),
             VXKeySequence::kPreviewShowToggle, "onPreviewToggle",
             [c](bool) {
                 if (c) c->moduleView()->togglePreview();
             })
        ->setCheckable(true);
    addEntry(menu, kPCEntryCompare, pcMt(VXMenuText::kViewMenuCompare), VXKeySequence::kPreviewCompare,
             "onTogglePreviewCompareMode",
             [c](bool) {
                 if (c) c->moduleView()->toggleCompare();
             })
        ->setCheckable(true);
    menu->addSeparator();
    if (mProducts.notEffectsHDROrPortrait()) {
        // The View Mode submenu is not kept among the numbered menus.
        QMenu* modes = menu->addMenu(pcMt(VXMenuText::kViewModeMenu));
        // The two view entries are not in an exclusive group. validateViewMenu marks exactly one
        // of them from the filmstrip's visibility.
        QAction* photo = addEntry(modes, kPCEntryPhotoView, pcMt(VXMenuText::kViewModeMenuPhotoView),
                                  VXKeySequence::kViewModePhoto, "onViewModeChanged", [this](bool) {
                                      if (KMFHost* h = host()) h->setFilmstripVisible(false);
                                  });
        photo->setCheckable(true);
        VXShortcutManager::instance()->attachShortcutKey(photo, kPCShortcutKeyPhotoView);
        QAction* strip = addEntry(modes, kPCEntryFilmstripView, pcMt(VXMenuText::kViewModeMenuFilmstripView),
                                  VXKeySequence::kViewModeFilmstrip, "onViewModeChanged", [this](bool) {
                                      if (KMFHost* h = host()) h->setFilmstripVisible(true);
                                  });
        strip->setCheckable(true);
        VXShortcutManager::instance()->attachShortcutKey(strip, kPCShortcutKeyFilmstripView);
        menu->addSeparator();
    }
    QMenu* background =
        newMenu(kPCMenuPreviewBackground, pcMt(VXMenuText::kPreviewBackgroundColorMenu), menu);
    // Holds getters, not colours: the host is asked at the click. validateBackgroundMenu compares
    // with the same getters, so an entry chosen here is the one that shows the mark.
    const struct {
        int id;
        const char* text;
        QColor (KMFHost::*colour)();
    } colours[] = {
        {kPCEntryBackgroundBlack, VXMenuText::kPreviewBackgroundColorMenuBlack,
         &KMFHost::blackBackgroundColor},
        {kPCEntryBackgroundDarkGray, VXMenuText::kPreviewBackgroundColorMenuDarkGray,
         &KMFHost::darkGrayBackgroundColor},
        {kPCEntryBackgroundLightGray, VXMenuText::kPreviewBackgroundColorMenuLightGray,
         &KMFHost::lightGrayBackgroundColor},
        {kPCEntryBackgroundWhite, VXMenuText::kPreviewBackgroundColorMenuWhite,
         &KMFHost::whiteBackgroundColor},
    };
    for (const auto& c : colours) {
        auto colour = c.colour;
        addEntry(background, c.id, pcMt(c.text), {}, "onBackgroundSlot", [this, colour](bool) {
            if (KMFHost* h = host()) h->setPreviewBackgroundColor((h->*colour)());
        })->setCheckable(true);
    }
    if (mProducts.suiteResizeEffectsHDROrPortrait()) {
        menu->addSeparator();
        addEntry(menu, kPCEntrySoftProofing, pcMt(VXMenuText::kViewMenuEnableSoftProofing),
                 VXKeySequence::kSoftProofingEnable, "KMFHost::toggleSoftProofing",
                 [this](bool) {
                     if (KMFHost* h = host()) h->toggleSoftProofing();
                 })
            ->setCheckable(true);
        addEntry(menu, kPCEntryGamutWarning, pcMt(VXMenuText::kViewMenuGamutWarning), {},
                 "KMFHost::setGamutWarning",
                 [this](bool) {
                     if (KMFHost* h = host()) h->setGamutWarning(!h->gamutWarning());
                 })
            ->setCheckable(true);
        // Both submenus are rebuilt whenever they open.
        QMenu* profiles = newMenu(kPCMenuProfiles, pcTr("Profiles"), menu);
        // The callbacks ask for the host again when an entry is chosen instead of keeping the
        // pointer from the time of filling. Without a host the profile name is empty and the
        // import has no parent window.
        connect(profiles, &QMenu::aboutToShow, this, [this, profiles] {
            KMFHost* h = host();
            SXUtils::fillProfilesMenu(
                profiles, h ? h->softProofProfileName() : QString(), documentEnabled(), true,
                [this](const QString& name) {
                    if (KMFHost* hh = host()) hh->setSoftProofProfile(name);
                },
                [this] {
                    KMFHost* hh = host();
                    return SXUtils::importColorProfile(hh ? hh->mainWindow() : nullptr);
                });
        });
        QMenu* intent = newMenu(kPCMenuIntent, pcTr("Intent"), menu);
        connect(intent, &QMenu::aboutToShow, this, [this, intent] {
            KMFHost* h = host();
            SXUtils::fillIntentMenu(intent, h ? h->renderIntent() : 0, documentEnabled(), [this](int value) {
                if (KMFHost* hh = host()) hh->setRenderIntent(value);
            });
        });
        addEntry(menu, kPCEntrySimulatePaperAndInk, pcMt(VXMenuText::kViewMenuSimulatePaperAndInk), {},
                 "KMFHost::setSimulatePaperAndInk",
                 [this](bool) {
                     if (KMFHost* h = host()) h->setSimulatePaperAndInk(!h->simulatePaperAndInk());
                 })
            ->setCheckable(true);
    }
    return kVXNoErr;
}

VXResult PCMenuView::buildWindowMenu() {
    QMenu* menu = newMenu(kPCMenuWindow, pcMt(VXMenuText::kWindowMenu));
    PCController* c = mController;
    addPluginEntry(menu, kPCEntryMinimize, pcMt(VXMenuText::kWindowMenuMinimize),
                   VXKeySequence::kWindowMinimize, "toggleMinimizeScreen()");
    addPluginEntry(menu, kPCEntryMaximize, pcMt(VXMenuText::kWindowMenuMaximize), {}, "toggleZoomScreen()");
    addPluginEntry(menu, kPCEntryFullScreen, pcMt(VXMenuText::kWindowMenuFullScreen),
                   VXKeySequence::kWindowFullScreen, "toggleFullScreen()");
    if (mProducts.suite) {
        QMenu* dual = newMenu(kPCMenuDualMode, pcMt(VXMenuText::kDualModeMenu), menu);
        // Here the action's new check mark is the value passed on, unlike the entries that flip
        // the host's state. It must be right before the click, which validateWindowMenu sees to
        // when the menu opens.
        addEntry(dual, kPCEntryDualModeShow, pcMt(VXMenuText::kDualModeMenuShow),
                 VXKeySequence::kDualModeShow, "KMFHost::setDualModeShown",
                 [this](bool on) {
                     if (KMFHost* h = host()) h->setDualModeShown(on);
                 })
            ->setCheckable(true);
        addEntry(dual, kPCEntryDualModeFullScreen, pcMt(VXMenuText::kDualModeMenuFullScreenMode),
                 VXKeySequence::kDualModeFullScreenMode, "KMFHost::setDualModeFullScreen",
                 [this](bool on) {
                     if (KMFHost* h = host()) h->setDualModeFullScreen(on);
                 })
            ->setCheckable(true);
    }
    menu->addSeparator();
    addEntry(menu, kPCEntryNavigator, pcMt(VXMenuText::kWindowMenuNavigator), VXKeySequence::kTogglePane1,
             "toggleNavigatorPaneExpansionSlot", [this](bool) {
                 KMFHost* h = host();
                 if (KMFNavigatorCtrlr* n = h ? h->navigatorCtrlr() : nullptr) n->toggleExpanded();
             });
    if (mProducts.suiteHDRNoiseOrEffects())
        addEntry(menu, kPCEntryLayersPane, pcMt(VXMenuText::kWindowMenuLayers), VXKeySequence::kTogglePane2,
                 "toggleLayersPaneSlot", [c](bool) {
                     if (PCView* v = c->moduleView()) v->showLayersPanel(!c->isLayersPaneVisible());
                 });
    menu->addSeparator();
    addEntry(menu, kPCEntrySoloMode, pcMt(VXMenuText::kWindowMenuSoloMode), {}, "onToggleSoloModeSlot",
             [c](bool) { c->setSoloMode(!c->soloMode()); })
        ->setCheckable(true);
    menu->addSeparator();
    if (mProducts.suiteHDRNoiseOrEffects())
        addEntry(menu, kPCEntryShowLayers, pcMt(VXMenuText::kWindowMenuShowLayers), {},
                 "setLayersPaneVisible",
                 [c](bool on) {
                     if (PCView* v = c->moduleView()) v->showLayersPanel(on);
                 })
            ->setCheckable(true);
    // The enabled state set here holds until the menu first opens; validateWindowMenu then asks
    // the controller again.
    if (mProducts.suiteResizeEffectsHDROrPortrait())
        addEntry(menu, kPCEntryOpenQuickViewBrowser, pcMt(VXMenuText::kWindowMenuOpenQuickViewBrowser),
                 VXKeySequence::kOpenQuickViewBrowser, "onShowQVBMenuSlot",
                 [c](bool) { c->onShowQVBMenuSlot(); })
            ->setEnabled(c->canShowQuickViewBrowser());
    // The host's module-button labels; the entry belongs to English only.
    if (QLocale().language() == QLocale::English) {
        addEntry(menu, kPCEntryShowBumperLabels, pcMt(VXMenuText::kWindowMenuShowBumperLabels), {},
                 "KMFHost::setBumperLabelsShown",
                 [this](bool on) {
                     if (KMFHost* h = host()) h->setBumperLabelsShown(on);
                 })
            ->setCheckable(true);
    } else if (KMFHost* h = host()) {
        // In other languages there is no entry to switch the labels off with, so they are switched
        // off when the menu is built.
        h->setBumperLabelsShown(false);
    }
    if (mProducts.suiteResizeEffectsHDROrPortrait())
        addPluginEntry(menu, kPCEntryShowBrowserPanel, pcMt(VXMenuText::kWindowMenuShowBrowserPanel),
                       VXKeySequence::kTogglePanelLeft, "onShowHideLeftPanel()")
            ->setCheckable(true);
    addPluginEntry(menu, kPCEntryShowControlPanel, pcMt(VXMenuText::kWindowMenuShowControlPanel),
                   VXKeySequence::kTogglePanelRight, "onShowHideRightPanel()")
        ->setCheckable(true);
    addPluginEntry(menu, kPCEntryHidePanels, pcMt(VXMenuText::kWindowMenuHidePanels),
                   VXKeySequence::kTogglePanelLeftAndRight, "onShowAndHideLeftAndRightPanels()")
        ->setCheckable(true);
    menu->addSeparator();
    // Its text becomes the photo's name when the menu opens.
    addEntry(menu, kPCEntryPhotoName, pcTr("Photo Name goes here"), {}, "", [](bool) {});
    return kVXNoErr;
}

VXResult PCMenuView::buildHelpMenu() {
    // The host attaches its debugging items to "Debug..." of the menu titled
    // as its own translation of "Help" says (every module's Help title is
    // the same text in a language); "Debug..." is fixed.
    QMenu* menu = newMenu(kPCMenuHelp, pcTr("Help"));
    addEntry(menu, kPCEntryLernix, pcTr("Lernix..."), {}, "KMFHost::showLernix", [this](bool) {
        if (KMFHost* h = host()) h->showLernix();
    });
    // The plain text serves until the menu first opens; validateHelpMenu then puts in the
    // product's name.
    addPluginEntry(menu, kPCEntryOnlineHelp, QStringLiteral("Help"), {}, "onBrowseOnlineHelp()");
    addPluginEntry(menu, kPCEntryVideoTutorials, pcTr("Video Tutorials"), {}, "onVideoTutorials()");
    menu->addSeparator();
    // Whether updates are offered is decided once, while building. Without a configuration the
    // entry is left out, and validateHelpMenu's call for its number finds nothing.
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    if (config && config->supportsAutoUpdate())
        addPluginEntry(menu, kPCEntryCheckForUpdates, pcTr("Check for Updates"), {}, "onCheckForUpdates()");
    addPluginEntry(menu, kPCEntryProvideFeedback, pcTr("Provide Feedback..."), {}, "onProvideFeedback()");
    if (KMFHost* h = host())
        if (h->isProductImprovementOffered())
            addPluginEntry(menu, kPCEntryHelpImprove, pcTr("Help Improve Varnel Products..."), {},
                           "onHelpImproveTessolProducts()");
    addPluginEntry(menu, kPCEntryShowLog, pcTr("Show Varnel Log"), {}, "onShowLog()");
    menu->addSeparator();
    auto* plugin = qobject_cast<KMFPluginBase*>(mPlugin.data());
    addPluginEntry(menu, kPCEntryAbout,
                   pcTr("About %1", "About <Product Name>").arg(plugin ? plugin->productName() : QString()),
                   {}, "onAbout()");
    return kVXNoErr;
}

// Frees the menus and forgets the pointers to them. The host is not told here, so installed menus
// must be removed first, as PCMenuController::destroyMenus does. A second call finds empty maps
// and does no harm.
void PCMenuView::destroyMenus() {
    // Submenus go with their parents.
    QList<QMenu*> tops;
    // The top menus are collected before any is deleted. Deleting inside this loop would free
    // submenus whose pointers are still in the map, and the next parent() call would read a dead
    // object.
    for (auto it = mMenus.begin(); it != mMenus.end(); ++it)
        if (it.value() && !it.value()->parent()) tops.append(it.value());
    for (QMenu* menu : tops) {
        menu->clear();
        delete menu;
    }
    // The map still holds pointers to the submenus that went with their parents, so it is emptied
    // before anyone can look one up.
    mMenus.clear();
    // The entries went with their menus: no pointer to them is kept.
    mActions.clear();
    mMissing.clear();
    mInstalled = false;
}

// ============================================================================
// PCMenuView: installing and removing
// ============================================================================

QList<int> PCMenuView::installOrder() const {
    // The sequence in which the menus are handed to the host. Products without layers get File,
    // Edit, Photo, Settings, View, Window, Help; the others have Layer after Edit and Mask after
    // Photo.
    QList<int> order{kPCMenuFile, kPCMenuEdit};
    if (mProducts.suiteHDRNoiseOrEffects()) order << kPCMenuLayer;
    order << kPCMenuPhoto;
    if (mProducts.suiteHDRNoiseOrEffects()) order << kPCMenuMask;
    order << kPCMenuSettings << kPCMenuView << kPCMenuWindow << kPCMenuHelp;
    return order;
}

// Must name the same menus as installOrder, or one would stay in the host's bar. Only the places
// of View and Settings differ.
QList<int> PCMenuView::removeOrder() const {
    QList<int> order{kPCMenuFile, kPCMenuEdit};
    if (mProducts.suiteHDRNoiseOrEffects()) order << kPCMenuLayer;
    order << kPCMenuPhoto;
    if (mProducts.suiteHDRNoiseOrEffects()) order << kPCMenuMask;
    order << kPCMenuView << kPCMenuSettings << kPCMenuWindow << kPCMenuHelp;
    return order;
}

// Goes by number, both ends included: menus 1 to 11 and entries 23 to 112. Entry 112 is switched
// and entry 113 keeps its state, so an entry given a number outside the range is not turned on or
// off with the installation.
void PCMenuView::enableMenuRange(bool enabled) {
    for (auto it = mMenus.begin(); it != mMenus.end(); ++it)
        if (it.key() >= 1 && it.key() <= 11 && it.value()) it.value()->setEnabled(enabled);
    for (auto it = mActions.begin(); it != mActions.end(); ++it)
        if (it.key() >= 23 && it.key() <= 112 && it.value()) it.value()->setEnabled(enabled);
}

// Switches the menus as a whole, submenus included, and leaves each entry's own state alone.
// Entries that were off are still off once the menus are enabled again.
void PCMenuView::setAllMenusEnabled(bool enabled) {
    for (QMenu* menu : mMenus)
        if (menu) menu->setEnabled(enabled);
}

// Sets every entry at every depth to the same state, so it overwrites finer decisions. Validators
// call it first and then correct single entries. A null menu is accepted.
void PCMenuView::setMenuTreeEnabled(QMenu* menu, bool enabled) {
    if (!menu) return;
    for (QAction* action : menu->actions()) {
        action->setEnabled(enabled);
        if (action->menu()) setMenuTreeEnabled(action->menu(), enabled);
    }
}

// Does nothing when installed already, which keeps the validators from being connected twice.
// Numbers in the order without a menu, such as Settings when its service is absent, are skipped.
VXResult PCMenuView::installMenus() {
    if (mInstalled) return kVXNoErr;
    if (KMFHost* h = host())
        for (int id : installOrder())
            if (QMenu* menu = mMenus.value(id)) h->addModuleMenu(menu);
    mInstalled = true;
    connectValidators();
    return kVXNoErr;
}

VXResult PCMenuView::removeMenus() {
    if (!mInstalled) return kVXNoErr;
    // The validators go first, so none of them runs on menus the host is just taking out.
    disconnectValidators();
    if (KMFHost* h = host())
        for (int id : removeOrder())
            if (QMenu* menu = mMenus.value(id)) h->removeModuleMenu(menu);
    mInstalled = false;
    return kVXNoErr;
}

// Switches the entries on, connects the validators and records the connections, so that
// disconnectValidators can cut exactly these.
void PCMenuView::connectValidators() {
    enableMenuRange(true);
    // Set on its own, so that Zoom In is on whether or not its number falls within the range
    // above.
    setEnabled(kPCEntryZoomIn, true);
    // connect answers an invalid connection when it fails; only valid ones are kept for the later
    // disconnect.
    auto keep = [this](QMetaObject::Connection c) {
        if (c) mInstallConnections.append(c);
    };
    // The validators that run while installed; present leaves out those whose menus the product
    // does not build. The Photo menu is not listed, because buildPhotoMenu connected it for good
    // and a second connection would run its validator twice per opening.
    const struct {
        int menu;
        void (PCMenuView::*validator)();
        bool present;
    } menus[] = {
        {kPCMenuFile, &PCMenuView::validateFileMenu, true},
        {kPCMenuEdit, &PCMenuView::validateEditMenu, true},
        {kPCMenuMask, &PCMenuView::validateMaskMenu, mProducts.suiteHDRNoiseOrEffects()},
        {kPCMenuMaskViewMode, &PCMenuView::validateMaskViewModeMenu, mProducts.suiteHDRNoiseOrEffects()},
        {kPCMenuView, &PCMenuView::validateViewMenu, true},
        {kPCMenuWindow, &PCMenuView::validateWindowMenu, true},
        {kPCMenuHelp, &PCMenuView::validateHelpMenu, true},
        {kPCMenuLayer, &PCMenuView::validateLayerMenu, mProducts.suiteHDRNoiseOrEffects()},
        {kPCMenuPreviewBackground, &PCMenuView::validateBackgroundMenu, true},
    };
    for (const auto& m : menus)
        if (QMenu* menu = m.present ? mMenus.value(m.menu) : nullptr)
            keep(connect(menu, &QMenu::aboutToShow, this, m.validator));
    // The hub lets other parts ask for a fresh Edit menu without knowing this view. With no
    // controller, or an emitter of another type, the connection is left out.
    if (auto* emitter = mController ? qobject_cast<PCEmitter*>(mController->emitter()) : nullptr)
        keep(connect(emitter, &PCEmitter::validateEditMenu, this, &PCMenuView::validateEditMenu));
    // Every change of the undo stack (a push, an undo, a redo) brings the
    // Edit menu up to date at once, also while it is closed: once per push
    // (its index change is left to the push's own signal, which also covers
    // a push merged into the step before).
    if (KMFUndoStack* undo = mController ? mController->undoStack() : nullptr) {
        keep(connect(undo, &KMFUndoStack::undoCommandPushed, this,
                     [this] { onUndoCommandPushedSlot(nullptr); }));
        // During a push the stack also reports its index change; isPushing filters that out. An
        // undo or a redo is not a push, so it is handled here.
        keep(connect(undo, &QUndoStack::indexChanged, this, [this, undo](int) {
            if (!undo->isPushing()) validateEditMenu();
        }));
    }
    // Shortcuts work while a menu is closed, so Undo and Redo need the right state at once.
    // enableMenuRange above may have switched them on although there is nothing to undo.
    validateEditMenu();
    keepMissingDisabled();
}

// A disabled action does not answer its shortcut, so the entries in the range stay quiet while the
// menus are out of the bar. Connections made while building are not in the list and remain.
void PCMenuView::disconnectValidators() {
    enableMenuRange(false);
    for (const QMetaObject::Connection& c : mInstallConnections)
        disconnect(c);
    mInstallConnections.clear();
}

// ============================================================================
// PCMenuView: validation
// ============================================================================

void PCMenuView::validateFileMenu() {
    // First the whole tree follows the photo, then single entries are narrowed down. The order
    // cannot be turned round, since this call overwrites every state below it.
    setMenuTreeEnabled(mMenus.value(kPCMenuFile), documentEnabled());
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    // Export needs both a host that offers it and a document free for commands: with a tool in use
    // it is off even in a standalone run.
    const bool exportAllowed = config && config->isStandaloneOrCatalogHost() && canRunDocumentCommand();
    setEnabled(kPCEntryExport, exportAllowed);
    setEnabled(kPCEntryQuickExport, exportAllowed);
    // Refilled before it is validated, since the new entries have to be given their state by the
    // next call.
    SXUtils::refillExportWithPresetMenu(mMenus.value(kPCMenuExportWithPreset));
    validateFileExportWithPresetSubMenu();
    if (mProducts.notEffectsHDRPortraitResizeOrNoise()) {
        setEnabled(kPCEntryNewCanvas, canRunDocumentCommand());
        // canRunDocumentCommand is asked first and is false without a controller, so the second
        // test does not meet a null pointer.
        setEnabled(kPCEntryCanvasSize, canRunDocumentCommand() && mController->canChangeCanvas());
    }
    setEnabled(kPCEntrySaveProxy, canRunDocumentCommand());
    setEnabled(kPCEntrySaveProxyFromFile, canRunDocumentCommand());
    setEnabled(kPCEntrySaveLayered, canRunDocumentCommand());
    const QString busy = documentBusyReason();
    // A busy photo is named first, then the empty list, and last a host that does not export. The
    // middle text appears only where Export itself would work.
    setEnabled(kPCEntryExportWithPrevious,
               exportAllowed && mController && !mController->exportPresets().isEmpty(),
               !busy.isEmpty() ? busy
               : exportAllowed ? pcTr("Nothing has been exported yet: choose Export... first")
                               : pcTr("Export is not offered here"));
    // The two exits of the window stay reachable.
    setEnabled(kPCEntryExit, true);
    keepMissingDisabled();
}

// Runs on each opening of the submenu and as part of validateFileMenu. A product without the
// submenu, or one not built yet, makes it return at once.
void PCMenuView::validateFileExportWithPresetSubMenu() {
    if (!mProducts.suiteResizeEffectsHDROrPortrait()) return;
    QMenu* presets = mMenus.value(kPCMenuExportWithPreset);
    if (!presets) return;
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    bool allowed = config && config->isStandaloneOrCatalogHost() && canRunDocumentCommand();
    // The presets export as Export does: not while the module has no export.
    for (const QPointer<QAction>& missing : mMissing)
        if (missing && missing == mActions.value(kPCEntryExport)) allowed = false;
    presets->setEnabled(allowed);
    presets->menuAction()->setEnabled(allowed);
    // Only entries that carry data are presets; others in the submenu stay off even when exporting
    // is allowed.
    for (QAction* action : presets->actions())
        action->setEnabled(allowed && action->data().isValid());
}

// Runs when the menu opens, when the hub asks for it and on each change of the undo stack, so it
// must also work while the menu is closed. Without a stack, Undo, Redo and Revert are off.
void PCMenuView::validateEditMenu() {
    KMFUndoStack* undo = mController ? mController->undoStack() : nullptr;
    const bool canUndo = undo && undo->canUndo();
    const bool canRedo = undo && undo->canRedo();
    // The photo's settings and masks are copied through the Settings and
    // Mask menus; these stand for the system's clipboard, which holds none.
    for (int id : {kPCEntryCut, kPCEntryCopy, kPCEntryPaste})
        setEnabled(id, false,
                   pcTr("Settings are copied with Settings > Copy Settings, masks with Mask > Copy Mask"));
    // Turns the menu on when there is a step to take, but does not turn it off when there is none:
    // the entries decide for themselves.
    if (canUndo || canRedo)
        if (QMenu* edit = mMenus.value(kPCMenuEdit)) edit->setEnabled(true);
    setEnabled(kPCEntryUndo, canUndo, pcTr("Nothing to undo"));
    setEnabled(kPCEntryRedo, canRedo, pcTr("Nothing to redo"));
    // The items name the step they take where the step has a text ("Undo
    // Transform Scale 20").
    const struct {
        int id;
        const char* text;
        QString step;
    } named[] = {
        {kPCEntryUndo, VXMenuText::kEditMenuUndo, canUndo ? undo->undoText() : QString()},
        {kPCEntryRedo, VXMenuText::kEditMenuRedo, canRedo ? undo->redoText() : QString()},
    };
    // An empty step gives the entry its plain name back. The step texts above are read only when
    // the stack can undo or redo, so a missing stack is not touched.
    for (const auto& n : named)
        if (QAction* a = mActions.value(n.id)) a->setText(VXMenuText::withStep(n.text, n.step));
    if (mProducts.notPortraitOrNoise()) {
        setEnabled(kPCEntryUndoDelete, mController && mController->canUndoDelete(),
                   pcTr("No photo has been deleted to bring back"));
        setEnabled(kPCEntryRedoDelete, mController && mController->canRedoDelete(),
                   pcTr("No deletion has been undone"));
        setEnabled(kPCEntryDelete, mController && mController->canDelete(),
                   mController ? mController->whyCannotDelete() : QString());
    }
    // Revert goes to index 0, so it is of use exactly when something can be undone. After two of
    // three steps it undoes both, and all three can then be redone.
    setEnabled(kPCEntryRevert, canUndo, pcTr("The photo has no change to revert"));
    keepMissingDisabled();
}

// The command is not looked at, since validateEditMenu reads the stack itself; this is why
// connectValidators may pass null.
void PCMenuView::onUndoCommandPushedSlot(QUndoCommand*) {
    validateEditMenu();
}

// Each entry asks the controller on its own, and no sweep over the whole tree comes first. Without
// a controller the entries keep their last state.
void PCMenuView::validateLayerMenu() {
    PCController* c = mController;
    if (!c) return;
    // Each says why it is off: the photo still opening, else what the
    // layers lack.
    const QString busy = documentEnabled() ? QString() : documentBusyReason();
    // While the photo is opening, its message replaces every other reason, since what the layers
    // lack cannot be judged yet.
    const auto why = [&busy](const QString& reason) { return busy.isEmpty() ? reason : busy; };
    // The reasons are the layers panel's, from the controller.
    using Command = VXCoreStackLayerCommand;
    // Asked for even when the command is allowed; setEnabled then drops the text. The Command
    // passed has to match the can... test beside it, or the tooltip would explain another entry.
    const auto off = [&why, c](Command command) { return why(c->whyLayerCommandOff(command)); };
    setEnabled(kPCEntryDuplicateLayer, c->canDuplicateLayer(), off(Command::Duplicate));
    if (mProducts.suiteHDRNoiseOrEffects()) {
        setEnabled(kPCEntryMergeLayer, c->canMergeLayer(), off(Command::Merge));
        setEnabled(kPCEntryMergeVisible, c->canMergeVisible(), off(Command::MergeVisible));
        setEnabled(kPCEntryNewStampedLayer, c->canNewStampedLayer(), off(Command::NewStamped));
        setEnabled(kPCEntryAlignVisibleLayers, c->canAlignVisibleLayers(), off(Command::AlignVisible));
    }
    if (mProducts.suiteHDROrEffects())
        setEnabled(kPCEntryAddLayerFromFile, c->canAddLayersFromFiles(), off(Command::AddFromFiles));
    setEnabled(kPCEntryDeleteLayer, c->canDeleteLayer(), off(Command::Delete));
    setEnabled(kPCEntryResetLayerProperties, c->canResetLayerProperties(), off(Command::ResetProperties));
    if (mProducts.suiteOrHDR()) {
        setEnabled(kPCEntryEditColorFill, c->canEditColorFill(), off(Command::EditColorFill));
        // Both tests must pass: that a layer can be added at all, and that it may be a colour
        // fill.
        setEnabled(kPCEntryAddColorFillLayer, c->canAddLayer() && c->canAddColorFillLayer(),
                   off(Command::AddColorFill));
    }
    keepMissingDisabled();
}

void PCMenuView::validatePhotoMenu() {
    // Turning needs the controller's consent as well as an open photo; without a controller the
    // entries are off.
    const bool rotate = mController && mController->canRotate() && documentEnabled();
    if (mProducts.notEffectsHDRPortraitOrNoise())
        setChecked(kPCEntryAutoAdvance, mController && mController->isAutoAdvance());
    // The catalog text is the reason once the photo is open. While it is still opening, that is
    // said instead.
    const QString cannotTurn = !documentEnabled() ? documentBusyReason()
                                                  : pcTr("Only a photo of the catalog turns here; "
                                                         "the program that sent this one turns it");
    setEnabled(kPCEntryRotateCW, rotate, cannotTurn);
    setEnabled(kPCEntryRotateCCW, rotate, cannotTurn);
    keepMissingDisabled();
}

void PCMenuView::validateMaskMenu() {
    // All start as false, so while the photo is opening every mask entry is off and the controller
    // is not asked.
    bool maskable = false, hasMask = false, canPaste = false, maskShown = false, layerMask = false;
    if (documentEnabled()) {
        // What counts is the target bundle of the target stack. Either may be null, for instance
        // with nothing chosen, and then there is neither a maskable filter nor a mask.
        PCStackCtrlr* stack = mController->targetStack();
        VXCoreStackBundle* bundle = stack ? stack->targetBundle() : nullptr;
        maskable = bundle && bundle->supportsMask();
        layerMask = PCView::showsLayerMask(mController->stackDocCtrlr());
        canPaste = mController->canPasteMask(bundle);
        hasMask = bundle && bundle->maskGroup();
        maskShown = mController->isShowMaskEnabled();
    }
    const QString busy = documentEnabled() ? QString() : documentBusyReason();
    // Two reasons are prepared and shared by the entries. This one is for commands that need a
    // filter able to take a mask.
    const QString chooseMaskable =
        !busy.isEmpty() ? busy
                        : pcTr("Choose a filter that takes a mask first (its mask button in its pane)");
    // For commands that need an existing mask. With a maskable filter but no mask yet, Invert is
    // on while Copy and Reset are off and tell the user to make one; with no maskable filter, the
    // text above is used.
    const QString noMask = !busy.isEmpty() ? busy
                           : maskable ? pcTr("The chosen filter has no mask yet: paint or make one first")
                                      : chooseMaskable;
    setEnabled(kPCEntryInvertMask, maskable, chooseMaskable);
    setEnabled(kPCEntryResetMask, hasMask, noMask);
    setEnabled(kPCEntryCopyMask, hasMask, noMask);
    setEnabled(kPCEntryPasteMask, canPaste,
               !maskable ? chooseMaskable : pcTr("No mask has been copied yet: choose Copy Mask first"));
    setEnabled(kPCEntryLuminosityMask, maskable, chooseMaskable);
    if (mProducts.suite) setEnabled(kPCEntrySkyMask, maskable, chooseMaskable);
    // Show Mask also shows the target layer's own mask (a layered file's).
    setEnabled(kPCEntryShowMask, maskable || layerMask, chooseMaskable);
    // Shows the controller's state, which the shortcut or another part of the window may have
    // changed since the menu was last open.
    setChecked(kPCEntryShowMask, maskShown);
    if (QMenu* modes = mMenus.value(kPCMenuMaskViewMode)) {
        // Its entry in the Mask menu says why it is off, as the others do.
        modes->setEnabled(hasMask);
        modes->menuAction()->setToolTip(hasMask ? QString() : noMask);
    }
    keepMissingDisabled();
}

// The modes follow the Mask menu as a whole. Whether there is a mask to show is decided in
// validateMaskMenu, which switches this submenu itself.
void PCMenuView::validateMaskViewModeMenu() {
    QMenu* mask = mMenus.value(kPCMenuMask);
    const bool enabled = mask && mask->isEnabled();
    for (int id : {kPCEntryMaskRedOverlay, kPCEntryMaskRedOverlayWhileBrushing, kPCEntryMaskGrayscale})
        setEnabled(id, enabled, pcTr("The chosen filter has no mask to show"));
    keepMissingDisabled();
}

// Works from coarse to fine: the tree follows the photo, the zoom and preview entries follow
// viewOK, and Fit to Screen is narrowed once more. The check marks come last.
void PCMenuView::validateViewMenu() {
    const bool viewOK = mController && mController->canUseViewCommands();
    QMenu* view = mMenus.value(kPCMenuView);
    setMenuTreeEnabled(view, documentEnabled());
    const QString viewBusy =
        documentEnabled() ? pcTr("The view is busy with the tool in use") : documentBusyReason();
    // These need the view itself, not just an open photo, so they are set again after the sweep
    // and given the reason that applies.
    for (int id : {kPCEntryZoomIn, kPCEntryZoomOut, kPCEntryZoomFit, kPCEntryZoomActualPixels,
                   kPCEntryCompare, kPCEntryShowPreview})
        setEnabled(id, viewOK, viewBusy);
    // Fit to Screen when the photo fits already would change nothing.
    if (KMFHost* h = viewOK ? host() : nullptr)
        if (VXCoreViewController* v = h->viewController(); v && v->zoom() <= 0.0)
            setEnabled(kPCEntryZoomFit, false, pcTr("The photo fits the window already"));
    // The menu as a whole follows viewOK too, which is stricter than the test for the photo used
    // above.
    if (view) view->setEnabled(viewOK);
    keepMissingDisabled();
    // Past this point mController is known to be set, as viewOK is false without it. Check marks
    // are left as they were while the view cannot be used.
    if (!viewOK) return;
    KMFHost* h = host();
    if (!h) return;
    IVXPresetBrowser* browser = mController->presetBrowser();
    if (browser && mProducts.suiteEffectsHDROrPortrait()) {
        const int32_t kind = browser->viewMode();
        setChecked(kPCEntryBrowserThumbnail, kind == 0);
        setChecked(kPCEntryBrowserList, kind == 1);
        const int32_t columns = browser->columnMode();
        // Anything other than 2 or 3 counts as one column, so exactly one of the three entries is
        // marked: 1 and 0 mark the first, 3 marks the third.
        setChecked(kPCEntryBrowserOneColumn, columns != 2 && columns != 3);
        setChecked(kPCEntryBrowserTwoColumns, columns == 2);
        setChecked(kPCEntryBrowserThreeColumns, columns == 3);
    }
    setChecked(kPCEntryShowClipping, h->isClippingShown());
    // Every display mode other than the single one counts as comparing, so the mark does not tell
    // the kinds of comparison apart.
    setChecked(kPCEntryCompare, h->displayMode() != kVXPreviewDisplayModeSingle);
    setChecked(kPCEntryShowPreview, h->isPreviewEnabled());
    setChecked(kPCEntryShowFocusMask, h->isFocusMaskShown());
    if (mProducts.notEffectsHDROrPortrait()) {
        const bool strip = h->isFilmstripVisible();
        setChecked(kPCEntryPhotoView, !strip);
        setChecked(kPCEntryFilmstripView, strip);
    }
    if (mProducts.suiteResizeEffectsHDROrPortrait()) {
        setChecked(kPCEntrySoftProofing, h->isSoftProofEnabled());
        setChecked(kPCEntrySimulatePaperAndInk, h->simulatePaperAndInk());
        setChecked(kPCEntryGamutWarning, h->gamutWarning());
        // The rendering intent cannot be chosen while paper and ink are simulated, so its submenu
        // is off for that time.
        if (QMenu* intent = mMenus.value(kPCMenuIntent)) intent->setEnabled(!h->simulatePaperAndInk());
    }
}

// Each mark is a comparison of colours, so a background that matches none of the four leaves all
// of them unmarked.
void PCMenuView::validateBackgroundMenu() {
    KMFHost* h = host();
    if (!h) return;
    const QColor current = h->previewBackgroundColor();
    setChecked(kPCEntryBackgroundBlack, current == h->blackBackgroundColor());
    setChecked(kPCEntryBackgroundDarkGray, current == h->darkGrayBackgroundColor());
    setChecked(kPCEntryBackgroundLightGray, current == h->lightGrayBackgroundColor());
    setChecked(kPCEntryBackgroundWhite, current == h->whiteBackgroundColor());
}

void PCMenuView::validateWindowMenu() {
    QMenu* window = mMenus.value(kPCMenuWindow);
    setMenuTreeEnabled(window, documentEnabled());
    keepMissingDisabled();
    // The marks and the photo's name are brought up to date only with a photo open. That test also
    // guarantees the controller used below.
    if (!window || !window->isEnabled() || !documentEnabled()) return;
    if (QAction* name = mActions.value(kPCEntryPhotoName)) name->setText(mController->currentPhotoName());
    setChecked(kPCEntrySoloMode, mController->soloMode());
    if (mProducts.suiteHDRNoiseOrEffects())
        setChecked(kPCEntryShowLayers, mController->isLayersPaneVisible());
    KMFHost* h = host();
    // The labels are the whole window's: another module may have changed
    // them since this menu was last shown.
    if (h) setChecked(kPCEntryShowBumperLabels, h->bumperLabelsShown());
    const bool left = h && h->isLeftPanelVisible();
    const bool right = h && h->isRightPanelVisible();
    if (mProducts.suiteResizeEffectsHDROrPortrait()) {
        setChecked(kPCEntryShowBrowserPanel, left);
        setEnabled(
            kPCEntryOpenQuickViewBrowser, mController->canShowQuickViewBrowser(),
            pcTr("Open the Presets or Looks tab first; its quick view comes when its previews are in"));
    }
    setChecked(kPCEntryShowControlPanel, right);
    // Marked only when both panels are hidden: with the left one showing and the right one hidden
    // the mark is off.
    setChecked(kPCEntryHidePanels, !left && !right);
    if (mProducts.suite) {
        // The second window is offered only with a host, and not when another program sent the
        // photo for editing.
        const bool dual = h && !mController->isHostRun();
        if (QMenu* menu = mMenus.value(kPCMenuDualMode)) menu->setEnabled(dual);
        setEnabled(kPCEntryDualModeShow, dual, pcTr("A photo sent by another program shows in one window"));
        setChecked(kPCEntryDualModeShow, dual && h->isDualModeShown());
        // Full screen needs the second window to be showing. The reason depends on which condition
        // fails, so the user is told to show it only where that is possible.
        setEnabled(kPCEntryDualModeFullScreen, dual && h->isDualModeShown(),
                   dual ? pcTr("Show the second window first (Window > Dual Mode > Show)")
                        : pcTr("A photo sent by another program shows in one window"));
        setChecked(kPCEntryDualModeFullScreen, dual && h->isDualModeFullScreen());
    }
}

void PCMenuView::validateHelpMenu() {
    auto* plugin = qobject_cast<KMFPluginBase*>(mPlugin.data());
    const QString name = plugin ? plugin->productName() : QString();
    // The text and its disambiguation must be the same as in buildHelpMenu, or translate would
    // look for a different entry. Without a plug-in the name is empty.
    if (QAction* a = mActions.value(kPCEntryAbout))
        a->setText(pcTr("About %1", "About <Product Name>").arg(name));
    if (QAction* a = mActions.value(kPCEntryOnlineHelp)) a->setText(pcTr("%1 Online Help...").arg(name));
    // Help does not depend on the photo, so these are switched on without asking for its state.
    // Numbers that were not built are ignored by setEnabled.
    for (int id : {kPCEntryVideoTutorials, kPCEntryProvideFeedback, kPCEntryLernix, kPCEntryAbout,
                   kPCEntryCheckForUpdates, kPCEntryHelpImprove, kPCEntryDebug, kPCEntryDebugUndoView})
        setEnabled(id, true);
    keepMissingDisabled();
}

#include "moc_pcmenus.cpp"
