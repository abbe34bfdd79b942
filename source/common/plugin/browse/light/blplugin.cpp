/*
 * Ties the light view and its two menus to the host's module life cycle: startup() gives the
 * controller its host and adds the view, activate() adds the menus and deactivate() takes them off
 * again. Both menus are built at the first activation and then kept, so the product and host
 * answers that decided their entries stay fixed from then on. The entries hold no logic of their
 * own; they pass the command on to the controller, the base class or the host. menuTable() and
 * triggerItem() number the same actions in the same way, so a row read from one can be run through
 * the other.
 */
#include "blplugin.h"

#include <QAction>
#include <QMenu>

#include "blctrlr.h"
#include "blview.h"
#include "sxhostconfig.h"
#include "vx/core/VXProduct.h"
#include "vx/framework/VXKeySequence.h"
#include "vx/framework/VXMenuText.h"
#include "vx/framework/VXQtPath.h"
#include "vx/framework/VXQtUtils.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFPluginInfo.h"

namespace {
// Set while builtInModule() makes the module, null before; existingInstance() reads it so that
// asking for the module never makes one.
BLPlugin* gModule = nullptr;
}

KMFPluginInterface* BLPlugin::builtInModule() {
    // The static's initializer runs once, so later calls return the same object. Nothing here
    // deletes it.
    static BLPlugin* module = [] { return gModule = new BLPlugin; }();
    return module;
}

BLPlugin* BLPlugin::existingInstance() {
    return gModule;
}

BLPlugin::BLPlugin() = default;

// The menus and the view outlive the module object by design: the view
// belongs to the main window, the menus live as long as the process.
BLPlugin::~BLPlugin() = default;

int BLPlugin::pluginInfo(KMFPluginInfo& info) {
    info.setDisplayName(tr("Browse Light"));
    info.setPluginID(VXQtStringFromCF(kVXKMFPluginIDBrowseLight));
    info.setPluginEnvironmentType(kKMFPluginEnvironmentBrowseLight);
    info.setRequiresPhoto(false);
    info.setHome(true);
    return 0;
}

int BLPlugin::startup(KMFHost* host, KMFSettings* settings) {
    // A failure code from the base class does not stop the steps below; it is only passed back at
    // the end.
    const int result = KMFPluginBase::startup(host, settings);
    // The view is made and shown whatever the framework answered; the
    // controller knows the host first (the view sets the main window's
    // strip up through it).
    BLCtrlr::sharedInstance()->setHost(host);
    // A second startup keeps the first view. Without a host the view has no parent and is not
    // added to a window.
    if (!mView) mView = new BLView(host ? host->mainWindow() : nullptr);
    if (host) host->addModuleView(kKMFPluginEnvironmentBrowseLight, mView);
    return result;
}

int BLPlugin::activate(KMFRunInfo& runInfo) {
    KMFPluginBase::activate(runInfo);
    // Built here and not in startup(), because the entries depend on the host and the product.
    // Later activations add the same menu objects again.
    if (!mFileMenu) mFileMenu = buildFileMenu();
    if (!mHelpMenu) mHelpMenu = buildHelpMenu();
    if (KMFHost* h = host()) {
        h->addMenu(mFileMenu);
        h->addMenu(mHelpMenu);
        h->trackFeature(QStringLiteral("Browse Module"));
    }
    return 0;
}

int BLPlugin::deactivate(KMFRunInfo& runInfo, KMFExitMode mode) {
    KMFPluginBase::deactivate(runInfo, mode);
    if (KMFHost* h = host()) {
        // Only takes the menus out of the host; the objects stay in the members for the next
        // activate().
        h->removeMenu(mFileMenu);
        h->removeMenu(mHelpMenu);
    }
    return 0;
}

bool BLPlugin::needToShowFirstRunDialog() {
    // The first-run rules answer for the browse module only.
    return false;
}

namespace {
// The command an entry runs, for the test route's menu table.
QAction* named(QAction* action, const char* command) {
    action->setData(QString::fromLatin1(command));
    return action;
}
} // namespace

QString BLPlugin::menuTable(int menu) {
    // 0 is the File menu and 1 the Help menu; another number, or a menu not built yet, gives an
    // empty table.
    QMenu* m = menu == 0 ? mFileMenu : menu == 1 ? mHelpMenu : nullptr;
    if (!m) return QString();
    QStringList rows;
    const QList<QAction*> actions = m->actions();
    for (int i = 0; i < actions.size(); ++i) {
        QAction* a = actions[i];
        // Separators give no row but still use up a position. With a separator at position 1, the
        // File menu's rows run 0, 2 and so on, which is what triggerItem() expects.
        if (a->isSeparator()) continue;
        // The id is filled in first and the texts together in one call, so a percent sign followed
        // by a digit inside a menu text is not taken for a placeholder.
        rows << QStringLiteral("%1|%2|%3|%4 %5|%6")
                    .arg(menu * 100 + i)
                    .arg(a->text(), a->shortcut().toString(), a->isEnabled() ? "e" : "d",
                         a->isVisible() ? "v" : "h", a->data().toString());
    }
    return rows.join('\n');
}

bool BLPlugin::triggerItem(int id) {
    // Splits the id the way menuTable() joined it: 102 is position 2 of the Help menu. An id of
    // 200 or more finds no menu and so an empty list.
    QMenu* m = id / 100 == 0 ? mFileMenu : id / 100 == 1 ? mHelpMenu : nullptr;
    const QList<QAction*> actions = m ? m->actions() : QList<QAction*>();
    // value() gives null for a position outside the list, negative ones included, so a bad id ends
    // in false and not in a failed index.
    QAction* a = actions.value(id % 100);
    if (!a || a->isSeparator() || !a->isEnabled()) return false;
    a->trigger();
    return true;
}

QMenu* BLPlugin::buildFileMenu() {
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    // The menu has no parent, so no widget deletes it. Its entries are connected with the module
    // as receiver, and Qt drops those connections if the module goes first.
    auto* menu = new QMenu(tr(VXMenuText::kFileMenu));
    menu->setObjectName(QStringLiteral("BLFileMenu"));
    QAction* open = named(menu->addAction(tr(VXMenuText::kFileMenuOpen), this, &BLPlugin::openSlot),
                          "BLPlugin::openSlot");
    open->setShortcut(QKeySequence(int(Qt::CTRL) | int(Qt::Key_O)));
    if (config->isProduct(kVXProductGrowix)) {
        menu->addSeparator();
        named(menu->addAction(tr(VXMenuText::kFileMenuExport), this, &BLPlugin::exportSlot),
              "BLPlugin::exportSlot");
    }
    if (config->isNoiseProduct()) {
        menu->addSeparator();
        named(menu->addAction(tr(VXMenuText::kFileMenuBatchNoise), this, &BLPlugin::batchNoise),
              "BLPlugin::batchNoise");
    }
    // Portrait is asked first inside the block, so a product gets one of the two batch entries,
    // never both.
    if (config->isHDROrPortraitProduct()) {
        menu->addSeparator();
        if (config->isPortraitProduct())
            named(menu->addAction(tr(VXMenuText::kFileMenuBatchPortrait), this, &BLPlugin::batchPortrait),
                  "BLPlugin::batchPortrait");
        else
            named(menu->addAction(tr(VXMenuText::kFileMenuBatchHDR), this, &BLPlugin::batchHdr),
                  "BLPlugin::batchHdr");
    }
    if (VXQtSysInfo::isMacPlatform())
        menu->addAction(tr("Preferences..."), this, &KMFPluginBase::onPreferences);
    // Linux takes the Windows layout: a separator before Exit.
    menu->addSeparator();
    QAction* exit = named(menu->addAction(tr(VXMenuText::kFileMenuExit), this, &BLPlugin::exitSlot), "exit");
    exit->setShortcut(VXKeySequence::kExit);
    return menu;
}

QMenu* BLPlugin::buildHelpMenu() {
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    const QString product = productName();
    auto* menu = new QMenu(tr("Help"));
    menu->setObjectName(QStringLiteral("BLHelpMenu"));
    // The host is read once and captured by the first entry, so that entry keeps the host of the
    // first activation. A null host leaves the entry in the menu but without effect.
    KMFHost* h = host();
    named(menu->addAction(tr("Lernix..."), this,
                          [h] {
                              if (h) h->showLearningPage();
                          }),
          "KMFHost::showLernix");
    named(menu->addAction(tr("%1 Online Help...").arg(product), this, &KMFPluginBase::onBrowseOnlineHelp),
          "KMFPluginBase::onBrowseOnlineHelp");
    named(menu->addAction(tr("Video Tutorials"), this, &KMFPluginBase::onVideoTutorials),
          "KMFPluginBase::onVideoTutorials");
    menu->addSeparator();
    if (config->supportsAutoUpdate())
        named(menu->addAction(tr("Check for Updates"), this, &KMFPluginBase::onCheckForUpdates),
              "KMFPluginBase::onCheckForUpdates");
    named(menu->addAction(tr("Provide Feedback..."), this, &KMFPluginBase::onProvideFeedback),
          "KMFPluginBase::onProvideFeedback");
    if (h && h->isAnalyticsAvailable())
        named(menu->addAction(tr("Help Improve Varnel Products..."), this,
                              &KMFPluginBase::onHelpImproveTessolProducts),
              "KMFPluginBase::onHelpImproveTessolProducts");
    named(menu->addAction(tr("Show Varnel Log"), this, &KMFPluginBase::onShowLog),
          "KMFPluginBase::onShowLog");
    // Linux takes the Windows layout: a separator before About.
    menu->addSeparator();
    named(menu->addAction(tr("About %1").arg(product), this, &KMFPluginBase::onAbout),
          "KMFPluginBase::onAbout");
    return menu;
}

void BLPlugin::openSlot() {
    BLCtrlr::sharedInstance()->openPhotos();
}

void BLPlugin::exportSlot() {
    BLCtrlr::sharedInstance()->exportPhotos();
}

void BLPlugin::batchHdr() {
    BLCtrlr::sharedInstance()->runHdrBatch();
}

void BLPlugin::batchPortrait() {
    BLCtrlr::sharedInstance()->runPortraitBatch();
}

void BLPlugin::batchNoise() {
    BLCtrlr::sharedInstance()->runNoiseBatch();
}

void BLPlugin::exitSlot() {
    BLCtrlr::sharedInstance()->closeMainWindow();
}

#include "moc_blplugin.cpp"
