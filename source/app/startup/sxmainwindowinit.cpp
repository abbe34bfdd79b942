// The main window's start-up after the splash: the initialisation chain,
// its steps, the post-splash work, the image cache, the legacy preset
// import and the OpenGL check made before the window is shown.

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLayout>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>
#include <QThread>
#include <QThread>

#include <memory>

#include "sxapplication.h"
#include "vx/framework/VXQtThreads.h"
#include "sxcachestartup.h"
#include "sxhostconfig.h"
#include "sxinitchain.h"
#include "cxstylepreviewctrlr.h"
#include "sxmainwindow.h"
#include "sxmainwindowform.h"
#include "sxnavigator.h"
#include "sxplugin.h"
#include "sxpluginmgr.h"
#include "sxservicesstartup.h"
#include "sxsettings.h"
#include "sxstartupservices.h"
#include "sxtoolbox.h"
#include "sxlrmigration.h"
#include "sxmigrationstackfactory.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/framework/VXQtPath.h"
#include "vx/widgets/browser/TessolFilmstrip.h"
#include "vx/widgets/browser/TessolFilmstripController.h"
#include "vx/widgets/browser/TessolBrowserTheme.h"
#include "brcontroller.h"
#include "brplugin.h"
#include "brutils.h"
#include "sxdocfilmstripleader.h"
#include "sxfilmstrip.h"
#include "sxutils.h"
#include "vxstandaloneeditfilmstripcontroller.h"
#include "SXEmitter.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolPanes.h"
#include "vx/widgets/browser/TessolPresetBrowser.h"
#include "vx/widgets/browser/TessolPresetBrowserController.h"
#include "vx/widgets/browser/TessolPresetBrowserFacade.h"
#include "vx/widgets/browser/VXNDModelAdapter.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/widgets/TessolProgressMgr.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolToolButton.h"

namespace {

// The text is copied into the returned array before the temporary std string goes away. Callers
// use constData() inside the logging call itself, while the array still lives; a pointer kept past
// that statement would dangle.
QByteArray initProductCategory() {
    return VXCFStringToStd(SXHostConfig::sharedInstance()->productName()).c_str();
}

// Empty until setLegacyPresetConverter() is called. importLegacyEffectsPresets() copies it before
// starting its thread, so the worker never reads this variable.
std::function<VXResult(const QString&)> gLegacyConverter;

// What the OpenGL check found.
struct GLInfo {
    bool usable = false; // a context of 3.3 or later
    int version = 0;     // major × 10 + minor
    QString vendor;
    QString versionEx;
    QString renderer;
};

// Makes a throwaway context and an offscreen surface, so the answer needs no visible window. Each
// early return leaves usable false, version 0 and the texts empty, so the caller has only usable
// to test. It belongs on the GUI thread, where Qt wants offscreen surfaces created.
GLInfo probeOpenGL() {
    GLInfo info;
    const QString platform = QGuiApplication::platformName();
    // These two platforms count as unusable without a context being tried. openGLCheckSkipped()
    // names the same pair, so a platform added to one list has to be considered for the other.
    if (!qApp || platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return info;
    // Ask for what the views need; drivers answer with the highest version
    // they have in that profile, or fail.
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    QOpenGLContext context;
    context.setFormat(format);
    if (!context.create()) return info;
    QOffscreenSurface surface;
    // The surface takes the format the context really got, not the one asked for, since the two
    // must be compatible for makeCurrent() to succeed.
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) return info;
    QOpenGLFunctions* f = context.functions();
    auto text = [f](GLenum name) {
        // glGetString() needs the context to be current and may answer null; null becomes an empty
        // string. The text is copied, so it outlives the context.
        const auto* s = reinterpret_cast<const char*>(f->glGetString(name));
        return s ? QString::fromLatin1(s) : QString();
    };
    info.vendor = text(GL_VENDOR);
    info.versionEx = text(GL_VERSION);
    info.renderer = text(GL_RENDERER);
    // Version 4.6 becomes 46 and passes the test for 33 below, while 3.2 becomes 32 and fails. The
    // order of versions holds as long as the minor number has one digit.
    info.version = context.format().majorVersion() * 10 + context.format().minorVersion();
    info.usable = info.version >= 33;
    context.doneCurrent();
    return info;
}

} // namespace

// =====================================================================================
// OpenGL (before the window is shown)
// =====================================================================================

bool SXMainWindow::openGLCheckSkipped() {
    // Only the exact value "1" counts; an unset variable, "true" or "01" keeps the check in force.
    if (qEnvironmentVariable("SCALORA_HEADLESS") != QLatin1String("1")) return false;
    // Only a run without a display may go without OpenGL: on a real display
    // the switch is ignored and the check stays.
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

// The video card block is written to the log in every case, with empty vendor and version texts
// when the probe failed early. A skipped check still answers kVXNoErr, so the caller cannot tell
// it from a passed one except by the log.
VXResult SXMainWindow::initializeOpenGL() {
    VXResult result = kVXNoErr;
    const GLInfo gl = probeOpenGL();
    if (!gl.usable) {
        if (openGLCheckSkipped()) {
            VXLogNoArgs("OpenGL check skipped: headless run without a display (SCALORA_HEADLESS).");
        } else {
            // The box is modal, so the video card lines below reach the log only after the user
            // has closed it.
            TessolMessageBox::critical(
                this, QStringLiteral("OpenGL"),
                QStringLiteral("OpenGL 3.3 and later is required for this application to run."),
                QMessageBox::Ok);
            result = 1;
        }
    }
    VXLogNoArgs("****");
    VXLog("** Video Card Vendor: %s", gl.vendor.toUtf8().constData());
    VXLog("** Video Card VersionEx: %s", gl.versionEx.toUtf8().constData());
    if (!gl.renderer.isEmpty()) VXLog("** Video Card: %s", gl.renderer.toUtf8().constData());
    // This system does not tell the card's memory; the floor stands in.
    VXLog("** VRAM Amount: %dMB", 512);
    VXLog("** VRAM Dedicated: %dMB", 0);
    VXLog("** VRAM Dedicated System Memory: %dMB", 0);
    VXLog("** VRAM Shared System Memory: %dMB", 0);
    VXLogNoArgs("****");
    // The comparison is case-sensitive, and has to be: "NVIDIA Corporation" contains "ati" in
    // small letters and would otherwise match. "ATI Technologies Inc." does match.
    if (gl.vendor.contains(QLatin1String("ATI")))
        VXLogNoArgs("OpenGL: extra flush after each frame for this vendor.");
    // Compatibility mode is always on (kept in memory).
    SXSettings::sharedInstance()->setGPUCompatibilityMode(true);
    return result;
}

// =====================================================================================
// The initialisation chain
// =====================================================================================

VXBackgroundTaskMgr* SXMainWindow::backgroundTaskMgr() {
    return SXStartupServices::shared()->backgroundTaskMgr();
}

// The browse disk caches hold entries made with the settings as an older
// catalog kept them: once, right after the catalog was converted from a
// version below 5, they are dropped. A failure was logged where it arose and
// does not stop the start-up.
void SXMainWindow::upgradeBrowseCachesAfterCatalogUpgrade() {
    // Without a start-up state there is no record of a conversion, so nothing is dropped. A
    // catalog converted from version 4 passes the test below; one converted from version 5 does
    // not.
    const SXStartupState* state = startupState();
    if (!state || !state->catalogUpgraded || state->previousCatalogVersion >= 5) return;
    // The lookup takes the browse plugin only if it exists already and does not make one. Without
    // the plugin or its controller the caches are left alone and nothing is logged here.
    BRPlugin* browse = BRPlugin::existingInstance();
    if (BRController* controller = browse ? browse->controller() : nullptr) controller->runCacheUpgrade();
}

// The state is made on first use and then kept, so every caller gets the same object and what one
// step writes a later one can read. Use imageCacheFolder() as the model for code that must only
// look: it tests mStartup and creates nothing.
SXStartupState& SXMainWindow::startup() {
    if (!mStartup) mStartup = std::make_shared<SXStartupState>();
    return *mStartup;
}

// This list is written by hand beside the chain in initialize(), and nothing here compares the
// two. A step added, renamed or moved there needs the same change here, or a reader of this list
// sees another order than the one that runs.
QStringList SXMainWindow::initializeStepNames() {
    return {QStringLiteral("startupHTTP"),
            QStringLiteral("initializePreviewViewAndPanes"),
            QStringLiteral("migrateUserData"),
            QStringLiteral("initializeServices"),
            QStringLiteral("perCameraDefaults"),
            QStringLiteral("initializeShortcutMgr"),
            QStringLiteral("initializeFilmstrip"),
            QStringLiteral("initializePresetBrowser"),
            QStringLiteral("initializeFilterBrowser"),
            QStringLiteral("initializePlugins"),
            QStringLiteral("afterPlugins"),
            QStringLiteral("initializeServer")};
}

// The chain is local and has finished before this method returns, so the steps can capture this
// and the services pointer without outliving them. A step whose service is missing reports that
// and answers kVXNoErr, which lets start-up go on with fewer features; a real error code from a
// step stops the chain.
VXResult SXMainWindow::initialize() {
    SXStartupServices* svc = SXStartupServices::shared();
    SXInitChain chain;
    chain.add(QStringLiteral("startupHTTP"), QStringLiteral("SXMainWindow startup HTTP>"),
              [svc]() -> VXResult {
                  // Nothing is taken from httpStartup(), so this step cannot fail by itself; only
                  // an injected failure can stop the chain here.
                  if (svc->has(SXStartupServices::kHttp))
                      svc->httpStartup();
                  else
                      SXStartupNotAvailable(SXStartupServices::kHttp);
                  return kVXNoErr;
              });
    chain.add(QStringLiteral("initializePreviewViewAndPanes"),
              QStringLiteral("SXMainWindow initializePreviewViewAndPanes>"),
              [this]() -> VXResult { return initializePreviewViewAndPanes(); });
    chain.add(QStringLiteral("migrateUserData"), QStringLiteral("SXMainWindow migrateUserData>"),
              [this]() -> VXResult { return migrateUserData(); });
    chain.add(QStringLiteral("initializeServices"), QStringLiteral("SXMainWindow initializeServices>"),
              [this]() -> VXResult { return initializeServices(); });
    chain.add(QStringLiteral("perCameraDefaults"), QString(), [svc]() -> VXResult {
        // Loading per-camera defaults cannot fail start-up (a failure was
        // logged where it arose).
        if (svc->has(SXStartupServices::kPerCameraDefaults))
            svc->loadPerCameraDefaults();
        else
            SXStartupNotAvailable(SXStartupServices::kPerCameraDefaults);
        return kVXNoErr;
    });
    chain.add(QStringLiteral("initializeShortcutMgr"),
              QStringLiteral("SXMainWindow initialize shortcut mgr>"), [svc]() -> VXResult {
                  if (!svc->has(SXStartupServices::kShortcuts)) {
                      SXStartupNotAvailable(SXStartupServices::kShortcuts);
                      return kVXNoErr;
                  }
                  // Here the service's own result is passed on: a shortcut manager that is present
                  // but fails stops start-up, while a missing one does not.
                  return svc->shortcutsInitialize();
              });
    chain.add(QStringLiteral("initializeFilmstrip"), QString(),
              [this]() -> VXResult { return initializeFilmstrip(); });
    chain.add(QStringLiteral("initializePresetBrowser"), QString(),
              [this]() -> VXResult { return initializePresetBrowser(); });
    chain.add(QStringLiteral("initializeFilterBrowser"), QString(),
              [this]() -> VXResult { return initializeFilterBrowser(); });
    chain.add(QStringLiteral("initializePlugins"), QStringLiteral("SXMainWindow initializePlugins>"),
              [this]() -> VXResult {
                  const VXResult err = initializePlugins();
                  // Runs only after the plugins came up without error, because the upgrade looks
                  // for an already existing browse plugin. If the plugin step failed, the chain is
                  // about to stop anyway and the caches are not touched.
                  if (!err) upgradeBrowseCachesAfterCatalogUpgrade();
                  return err;
              });
    chain.add(QStringLiteral("afterPlugins"), QString(), [this]() -> VXResult {
        // Until a module takes the window over, it shows the home module's
        // layout (the grid, usable without a document, without the editing
        // modules' Reset All), with the filmstrip as it was left.
        if (!currentModule()) {
            setViewMode(kKMFViewGrid, true);
            setResetAllButtonVisible(false);
            setToolsEnabledWithoutDoc(1);
        }
        // This and the tool wells' update run whether or not a module has taken the window over.
        setFilmstripVisible(isFilmstripVisible());
        updateToolWellsEnabled();
        // The catalog application's hand-over: its settings become a photo's
        // edit stack the first time the photo loads or previews.
        SXMigrationStackFactory::registerLogLevelCallback();
        SXLrMigration::install();
        return kVXNoErr;
    });
    chain.add(QStringLiteral("initializeServer"), QString(), [this]() -> VXResult {
        // A product without a local server passes here with success; the step is still named in
        // the chain's list of steps that ran.
        if (!SXHostConfig::sharedInstance()->runsLocalServer()) return kVXNoErr;
        return initializeServer();
    });
    // Kept on success as well as on failure, so the step and message stay readable after the
    // method has returned. appDidFinishLaunching() relies on this when it decides which result to
    // keep.
    mInitResult = chain.run();
    if (mInitResult.code) {
        // The step logged its failure where it arose; these lines say which
        // step stopped the start-up.
        VXLogWithParams(kVXLogInitFailure, initProductCategory().constData(), mInitResult.code,
                        "SXMainWindow::initialize() ");
        VXLogWithParams(kVXLogInitFailure, initProductCategory().constData(), mInitResult.code, "%s: %s",
                        mInitResult.failedStep.toUtf8().constData(),
                        mInitResult.message.toUtf8().constData());
    }
    return mInitResult.code;
}

// Only the navigator's set-up can make this step fail. The pixel creator, the buttons and the
// soft-proof layout do not affect the result, but they sit after or before that return: when the
// navigator fails, the panes and buttons below are left as they were.
VXResult SXMainWindow::initializePreviewViewAndPanes() {
    SXSettings* s = SXSettings::sharedInstance();
    SXStartupServices* svc = SXStartupServices::shared();
    // The setting is a whole percentage and is logged as a fraction: 75 appears as 0.75.
    VXLogWithParams(kVXLogInfo, "SXMainWindow", 0, "VRAM usage hint: %.2f",
                    static_cast<double>(static_cast<float>(s->maxVRAMUsageHintPercent()) / 100.0f));
    if (svc->has(SXStartupServices::kPixelCreator))
        svc->pixelCreatorStartup(); // not fatal
    else
        SXStartupNotAvailable(SXStartupServices::kPixelCreator);
    // The navigator pane, one for every module.
    auto* navigator = new SXNavigatorCtrlr(this);
    if (VXResult err =
            navigator->setupNavigator(mUi->mNavigatorPanes, viewController(), navigatorViewController())) {
        // A cancelled set-up is not logged, but its code is still returned and not zero. As the
        // step was added with add() and not addOptional(), a cancel stops start-up just as an
        // error does.
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        return err;
    }
    restoreSidePanelSizes();
    updateToolWellsEnabled();
    SXPluginMgr* mgr = SXPluginMgr::instance();
    // With a current module other than browse, Save, Close and Reset All start out disabled. With
    // browse or no module at all, this step leaves the three buttons as they are.
    if (mgr->currentPlugin() && !SXPluginMgr::isBrowsePlugin(mgr->currentPlugin())) {
        mUi->mButtonSave->setEnabled(false);
        mUi->mButtonClose->setEnabled(false);
        mUi->mButtonResetAll->setEnabled(false);
    }
    mgr->updatePluginButtons(true, -1);
    // The navigator starts disabled; a module with a document enables it.
    navigator->setEnabled(false);
    SXHostConfig* config = SXHostConfig::sharedInstance();
    // Enabling and showing are decided separately. In a product with dual mode that was launched
    // from a host such as Photoshop, the button is visible but disabled; the same holds while a
    // transaction is open.
    mUi->mDualModeToolButton->setEnabled(SXApplication::launchHost() == SXApplication::kLaunchStandalone &&
                                         !mgr->hasOpenTransaction());
    mUi->mDualModeToolButton->setVisible(config->hasDualMode());
    onUpdateRightBottomUtilityToolWellButtons();
    connectMaskModeButton();
    if (config->supportsSoftProofing()) {
        connectSoftProofButton();
    } else {
        // Hiding comes first, and the layout is then told to forget the button. removeWidget()
        // does not delete it, so mSoftProofButton stays a valid pointer for code that still refers
        // to it.
        mUi->mSoftProofButton->hide();
        if (QLayout* layout = mUi->mMiddleFooterWidgetNDE->layout())
            layout->removeWidget(mUi->mSoftProofButton);
    }
    return kVXNoErr;
}

VXResult SXMainWindow::migrateUserData() {
    // Any value other than zero counts as finished. This method never writes the setting itself,
    // so when the service is missing the migration remains marked as it was.
    if (SXSettings::sharedInstance()->dataMigrationFromPreviousVersionFinished() != 0) return kVXNoErr;
    SXStartupServices* svc = SXStartupServices::shared();
    if (!svc->has(SXStartupServices::kMigration)) {
        SXStartupNotAvailable(SXStartupServices::kMigration);
        return kVXNoErr;
    }
    return svc->migrateUserData();
}

VXResult SXMainWindow::initializeServices() {
    // Calling startup() here makes the state object if no earlier code did, so the services always
    // get a state to work with. The result goes straight back to the chain, where an error stops
    // start-up before the filmstrip and browsers are made.
    return SXServicesStartup::initializeServices(SXServicesStartup::contextForApp(this), startup());
}

VXResult SXMainWindow::initializeFilmstrip() {
    if (!mFilmstrip) {
        // The message has to be left before returning. Otherwise the chain would build its own
        // from the step's name and code, which tells the user far less.
        SXInitChain::setFailureMessage(QStringLiteral("The filmstrip is missing from the window."));
        return VX_LOG_EVENT(kVXErrNullObject);
    }
    // The wrapper doubles as the mark that this step is done, so a repeated call succeeds without
    // a second controller or leader. It is set only after initController() succeeded, which lets a
    // failed attempt be tried again.
    if (mAppFilmstrip) return kVXNoErr;
    // The strip's controller: under the noise-reduction product the one that
    // keeps a photo selected among the photos opened for editing.
    TessolFilmstrip::ControllerFactory factory;
    // For every other product the factory stays an empty function, and initController() is left to
    // deal with that.
    if (SXHostConfig::sharedInstance()->isNoiseProduct())
        factory = [](TessolGraphicsView* view, TessolFilmstripModel* model, QObject* parent) {
            return new VXStandaloneEditFilmstripController(view, model, parent);
        };
    if (VXResult err = mFilmstrip->initController(factory)) {
        SXInitChain::setFailureMessage(QStringLiteral("The filmstrip's controller could not be made."));
        return err;
    }
    mAppFilmstrip = new SXFilmstrip(mFilmstrip, this, this);
    QString profile;
    // A missing monitor profile is not fatal: the strip is simply given no display profile, and a
    // cancelled lookup is not even logged. setUpPresetBrowser() treats its facade the same way.
    if (VXResult err = SXUtils::getMonitorColorProfile(this, &profile)) {
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
    } else {
        mAppFilmstrip->setDisplayProfile(profile);
    }
    SXSettings* s = SXSettings::sharedInstance();
    BRBrowserThemeSettings themeSettings;
    if (s) {
        themeSettings.lastStyle = s->thumbViewThemeLastStyle();
        themeSettings.gridCellStyle = s->browseGridCellStyle();
        themeSettings.alwaysShowFilenames = s->browseAlwaysShowFilenames();
    }
    TessolBrowserTheme* theme = nullptr;
    // A failed load is logged and start-up goes on; theme may then still be null, which is why
    // Release() below is guarded.
    if (VXResult err = BRUtils::loadBrowserTheme(themeSettings, &theme)) VX_LOG_EVENT(err);
    mAppFilmstrip->setCellStyle(theme);
    // Gives up the reference this method got from loadBrowserTheme(). The pointer must not be used
    // after this.
    if (theme) theme->Release();
    // Every selection change in the strip is told through the hub, as
    // browse's are (the Sync button follows the modules' selections).
    if (TessolFilmstripController* strip = mFilmstrip->controller())
        connect(strip, &TessolBrowserController::browseItemSelectionChanged, SXEmitter::instance(),
                &SXEmitter::browseSelectionChanged);
    // Until a module leads the strip it shows the open documents; picking
    // one makes it the target.
    mDocLeader = new SXDocFilmstripLeader(this);
    // Set before the leader is given to the strip, so that a photo picked as soon as the leader is
    // active already has somewhere to go.
    mDocLeader->setTargetSwitcher([this](int index) { makeDocumentTarget(index); });
    mAppFilmstrip->setLeader(mDocLeader);
    return kVXNoErr;
}

// The two preset browsers of the window are set up alike; BrowserSetup
// holds what differs.
struct SXMainWindow::BrowserSetup {
    TessolPresetBrowser* browser = nullptr;
    // The same kind is used to add the model and to re-enter the remembered category; the two uses
    // have to agree for the category to be found.
    int32_t categoryKind = 0;
    // Stays empty for the preset browser; the filter browser names a single module here.
    QStringList pluginFilter;
    bool listsStyles = false;
    // An invalid key, as a default one is taken to be, means there is nothing to return to.
    VXExploreKey lastCategory;
    // Connected directly to the browser's signal and so called long after the set-up has gone. It
    // must not capture the BrowserSetup or any local by reference.
    std::function<void(const VXExploreKey&)> rememberCategory;
    // Left empty, the controller's plugin ID is not touched; only the preset browser fills it in.
    QString pluginID;
};

// Builds one browser from the inside out: the adapter gets its filters, the controller gets the
// adapter, and only then is the model added to the browser. Saved view settings are applied next,
// and the signals that save them are connected last. It has no failing path, so the caller's
// facade pointer is always set when it returns.
VXResult SXMainWindow::setUpPresetBrowser(const BrowserSetup& setup, TessolPresetBrowserFacade** facade) {
    SXSettings* s = SXSettings::sharedInstance();
    SXHostConfig* config = SXHostConfig::sharedInstance();
    // These fallbacks, like the grid's below, apply only when there is no settings object; a
    // stored value is used as it is.
    const int32_t columnMode = s ? s->lastBrowserColumnMode() : 2;
    const int32_t gridSetting = s ? s->lastQVBGridSetting() : 7;
    TessolPresetBrowser* browser = setup.browser;
    auto* adapter = new VXNDModelAdapter(browser);
    adapter->setPluginFilter(setup.pluginFilter);
    adapter->setListsStyles(setup.listsStyles);
    // False for either of the two products, so previews are rendered only when the product is
    // neither portrait nor noise.
    const bool rendersPreviews = !(config->isPortraitProduct() || config->isNoiseProduct());
    auto* controller = new TessolPresetBrowserController(columnMode, browser->graphicsView(), adapter,
                                                         rendersPreviews, browser);
    controller->setPreviewController(viewController());
    controller->setNavigationController(navigatorViewController());
    if (!setup.pluginID.isEmpty()) controller->setPluginID(setup.pluginID);
    browser->setController(controller);
    browser->addModel(adapter, setup.categoryKind, VXExploreKey(), VXQtPath());
    browser->setGridSetting(gridSetting);
    TessolBrowserTheme* theme = TessolBrowserTheme::createPresetBrowserDefaultTheme();
    controller->setCellStyle(theme);
    // The local reference is dropped once the controller has been given the theme; do not use the
    // pointer further down.
    theme->Release();
    // A stored value that names neither view falls to the default branch and leaves the browser in
    // the mode it already has, so an unknown number in the settings does no harm.
    switch (s ? s->presetBrowserViewMode() : 0) {
    case TessolPresetBrowser::kThumbnailView:
        browser->setThumbnailView();
        break;
    case TessolPresetBrowser::kListView:
        browser->setListView();
        break;
    default:
        break;
    }
    // A remembered category that went away (or another module's) leaves
    // the browser at the top level.
    if (setup.lastCategory.isValid()) browser->enterPresetCategory(setup.categoryKind, setup.lastCategory);
    // Connected only after the remembered category was entered. If the connection came first,
    // signals sent during the restore could write over the stored key, for instance with the top
    // level when the old category is gone.
    connect(browser, &TessolPresetBrowser::categoryChanged, this, setup.rememberCategory);
    connect(browser, &TessolPresetBrowser::viewModeChanged, this, [](int32_t mode) {
        // The settings object is looked up again at each change instead of being captured, so a
        // change that arrives when there is none is simply not stored.
        if (SXSettings* settings = SXSettings::sharedInstance()) settings->setPresetBrowserViewMode(mode);
    });
    auto* made = new TessolPresetBrowserFacade(browser, &mSettingsWrapper);
    QString profile;
    if (VXResult err = SXUtils::getMonitorColorProfile(this, &profile)) {
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
    } else {
        made->setDisplayProfile(profile);
    }
    *facade = made;
    return kVXNoErr;
}

VXResult SXMainWindow::initializePresetBrowser() {
    if (!mPresetBrowser) {
        SXInitChain::setFailureMessage(QStringLiteral("The preset browser is missing from the window."));
        return VX_LOG_EVENT(kVXErrNullObject);
    }
    // As with the filmstrip, the finished object is the mark: a second call succeeds at once and
    // adds no second model or duplicate signal connections.
    if (mPresetBrowserFacade) return kVXNoErr;
    SXSettings* s = SXSettings::sharedInstance();
    BrowserSetup setup;
    setup.browser = mPresetBrowser;
    setup.categoryKind = kPresetBrowserCategoryKind;
    setup.lastCategory = s ? s->presetBrowserLastCategoryV2() : VXExploreKey();
    // Captures nothing, which is what allows it to be called after the local setup has been
    // destroyed.
    setup.rememberCategory = [](const VXExploreKey& key) {
        if (SXSettings* settings = SXSettings::sharedInstance())
            settings->setPresetBrowserLastCategoryV2(key);
    };
    // This ties the browser to the product's own module through the controller. The filter browser
    // instead narrows the adapter with a plugin filter.
    setup.pluginID = SXHostConfig::sharedInstance()->productPluginID();
    return setUpPresetBrowser(setup, &mPresetBrowserFacade);
}

VXResult SXMainWindow::initializeFilterBrowser() {
    if (!mFilterBrowser) {
        SXInitChain::setFailureMessage(QStringLiteral("The filter browser is missing from the window."));
        return VX_LOG_EVENT(kVXErrNullObject);
    }
    if (mFilterBrowserFacade) return kVXNoErr;
    SXSettings* s = SXSettings::sharedInstance();
    BrowserSetup setup;
    setup.browser = mFilterBrowser;
    setup.categoryKind = kFilterBrowserCategoryKind;
    // The effects module's styles (the browse filter pane's and the
    // effects personality's presets).
    setup.pluginFilter = QStringList{VXQtStringFromCF(kVXKMFPluginIDChromix)};
    // Set together with the filter above: this browser lists styles, whereas the preset browser
    // keeps the default of false.
    setup.listsStyles = true;
    setup.lastCategory = s ? s->filterBrowserLastCategoryV2() : VXExploreKey();
    setup.rememberCategory = [](const VXExploreKey& key) {
        if (SXSettings* settings = SXSettings::sharedInstance())
            settings->setFilterBrowserLastCategoryV2(key);
    };
    // The cards of the filters the pointer rests on.
    if (!mStylePreviewCtrlr) {
        // Has its own null test, apart from the facade's, so the controller and its loaded style
        // information are made once even if this method runs again before a facade exists.
        mStylePreviewCtrlr = new CXStylePreviewCtrlr(mFilterBrowser, mFilterBrowser->minimumHeight(),
                                                     SXHostConfig::sharedInstance());
        mStylePreviewCtrlr->loadStyleInfos();
    }
    return setUpPresetBrowser(setup, &mFilterBrowserFacade);
}

// Chooses the folder, records it in the start-up state, corrects the settings and only then hands
// folder and tile store type to the services. The choice also empties the tile store of the chosen
// folder, so calling this while the cache is in use would delete files under it.
VXResult SXMainWindow::initializeImageCache() {
    SXSettings* s = SXSettings::sharedInstance();
    QString folder;
    VXResult err = SXCacheStartup::chooseImageCacheFolder(s, SXHostConfig::sharedInstance()->displayName(),
                                                          this, &folder);
    // Nothing has been recorded yet, so after a failure imageCacheFolder() still answers what it
    // did before. A folder that could not be made has left its message for the chain; the
    // not-found case leaves none.
    if (err) return err;
    startup().imageCacheFolder = folder;
    // The tile store of type 1 is gone; such settings move to the default.
    if (s->tileStoreType() == 1) s->setTileStoreType(0);
    // Under this product the setting is turned off on each successful run, so a stored true has no
    // lasting effect there.
    if (SXHostConfig::sharedInstance()->isResizeProduct()) s->setWriteNonDestructiveSidecars(false);
    // The type is read again here, after the correction: a stored 1 has become 0 by now and
    // reaches the services as 0.
    SXStartupServices::shared()->setImageCacheFolder(folder, s->tileStoreType());
    return kVXNoErr;
}

QString SXMainWindow::verifyDiskCacheLocation() {
    // The flag is passed by address because the check clears it when it shows its question. While
    // the flag is false and the setting still names a missing folder other than the default, later
    // calls get that path back without asking.
    return SXCacheStartup::verifyDiskCacheLocation(SXSettings::sharedInstance(), this,
                                                   &mWarnDiskCacheLocation);
}

// Empty until initializeImageCache() has succeeded; being const, it does not create the state as
// startup() would.
QString SXMainWindow::imageCacheFolder() const {
    return mStartup ? mStartup->imageCacheFolder : QString();
}

// =====================================================================================
// After the splash
// =====================================================================================

VXResult SXMainWindow::appDidFinishLaunching(bool) {
    // The chain's first step is initialize(), which runs a whole chain of its own. The code after
    // the chain is reached only when all three steps answered zero, so the one-time work below can
    // count on the filmstrip, browsers and plugins being set up.
    SXUtils::logMessage(QStringLiteral("SXMainWindow::appDidFinishLaunching>"));
    SXSettings* s = SXSettings::sharedInstance();
    SXStartupServices* svc = SXStartupServices::shared();
    const QString product = VXQtStringFromCF(SXHostConfig::sharedInstance()->productName());
    SXInitChain chain;
    chain.add(QStringLiteral("initialize"), QStringLiteral("SXMainWindow::initialize>"),
              [this]() -> VXResult { return initialize(); });
    chain.add(QStringLiteral("badFileTracker"), QString(), [svc, product]() -> VXResult {
        if (!svc->has(SXStartupServices::kBadFileTracker)) {
            SXStartupNotAvailable(SXStartupServices::kBadFileTracker);
            return kVXNoErr;
        }
        return svc->badFileTrackerInitialize(product);
    });
    chain.add(QStringLiteral("previewResume"), QString(), [svc]() -> VXResult {
        // A missing preview service passes in silence, unlike the missing services elsewhere in
        // this chain, which are reported.
        if (!svc->has(SXStartupServices::kPreviewService)) return kVXNoErr;
        return svc->previewResume();
    });
    // The inner chain has emptied the message slot by now, so for a failed "initialize" this
    // result holds only a generic text. The test below therefore keeps mInitResult, which names
    // the inner step. If an injector fails "initialize" itself, that method never ran: on a first
    // start mInitResult.code is still 0, the codes differ, and this result is taken.
    const SXInitChainResult r = chain.run();
    if (r.code) {
        // The failing step's own result (and message) stays the one to read.
        if (r.failedStep != QLatin1String("initialize") || mInitResult.code != r.code) mInitResult = r;
        VXLogWithParams(kVXLogInitFailure, initProductCategory().constData(), r.code,
                        "SXMainWindow::appDidFinishLaunching() ");
        return r.code;
    }
    // Analytics first, then the updater: the updater's own launch check may
    // be recorded.
    mToolbox->startAnalytics();
    mToolbox->startAutoUpdate();
    if (SXApplication::launchHost() == SXApplication::kLaunchStandalone)
        SXStartupNotAvailable(SXStartupServices::kCloudSync); // the background sign-in
    // Comes after the failure return, so a start-up that stopped does not turn on drops here.
    setAcceptDrops(true);
    mLaunchFinished = true;
    scheduleFitMiddleFooter(); // the left panel fits its tabs in the window's size
    if (s->productIsFirstLaunch()) {
        importLegacyEffectsPresets();
        // Cleared whatever came of the import, which returns nothing: a missing folder, a missing
        // converter or a failed conversion is not tried again at the next start.
        s->setProductIsFirstLaunch(false);
        // Written at once so that a session that ends badly does not bring back the first launch
        // and import the presets twice.
        s->writeAll();
    }
    SXServicesStartup::removeBetaAdjustmentStyles(SXServicesStartup::contextForApp(this));
    // The launch count goes up in memory; it is written with the other
    // settings at quit.
    s->setApplicationLaunchCount(s->applicationLaunchCount() + 1);
    onUpdateRightBottomUtilityToolWellButtons();
    // Started last, after the first-launch import and the settings changes. Starting it earlier
    // would let it fire during the import, which handles events while it waits.
    mOpenFileTimer->start();
    SXUtils::logMessage(QStringLiteral("SXMainWindow launch finished>"));
    return kVXNoErr;
}

void SXMainWindow::runStartupFirstRun() {
    SXPluginMgr* mgr = SXPluginMgr::instance();
    const SXPlugin* current = mgr ? mgr->currentPlugin() : nullptr;
    // A missing manager, no current module and a module without an ID all end here quietly. The ID
    // is what the greeting message carries as its text, so without one there is nothing to send.
    if (!current || current->pluginID().isEmpty()) return;
    KMFAppMessage message;
    message.text = current->pluginID();
    // The module's first run when it is due, otherwise the start-up greeting
    // (the learning window or the app message, by the launch count).
    showAppMessage(SXToolbox::kMessageStartupGreeting, message, 0);
}

// =====================================================================================
// Legacy effects presets (first launch only)
// =====================================================================================

void SXMainWindow::setLegacyPresetConverter(std::function<VXResult(const QString&)> converter) {
    // Replaces any earlier converter; an empty function removes it, and the import then logs that
    // none is available.
    gLegacyConverter = std::move(converter);
}

// Only builds the path and does not check that it exists; that is the caller's job. A user data
// folder "/a/b" gives "/a/b/Presets". An unknown product, a failed lookup or a URL without a path
// gives an empty string.
QString SXMainWindow::legacyEffectsPresetsFolder() {
    VXProductRef legacy = VXProductGetProductByID(3);
    if (!legacy) return QString();
    CFRef<CFURLRef> url;
    if (VXProductGetUserDataFolderCopy(legacy, url.out()) != kVXNoErr || !url) return QString();
    CFRef<CFStringRef> path(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle));
    if (!path) return QString();
    return QDir(VXQtStringFromCF(path)).filePath(QStringLiteral("Presets"));
}

// Converts on a worker thread but does not return before the work is over, handling events in the
// meantime. Other window code can therefore run in the middle of this call. Failures are only
// logged, as the caller gets no result.
void SXMainWindow::importLegacyEffectsPresets() {
    VXLogNoArgs("Importing legacy effects presets.");
    // Tested apart from the folder so that an unknown product is logged as an error, while a user
    // who simply never had the older presets causes no error line.
    if (!VXProductGetProductByID(3)) {
        VX_LOG_EVENT(kVXErrBadArgument);
        return;
    }
    const QString folder = legacyEffectsPresetsFolder();
    if (folder.isEmpty() || !QFileInfo::exists(folder)) return; // nothing to import
    std::function<VXResult(const QString&)> converter = gLegacyConverter;
    if (!converter) {
        VXLogWithParams(kVXLogInfo, "SXMainWindow", kVXErrNotSupported,
                        "The legacy effects preset converter is not available in this build.");
        return;
    }
    const QString title = QStringLiteral("Converting Legacy Presets");
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    // If another modal window is already up, no progress window is begun here and the conversion
    // runs without one.
    const bool began = QApplication::activeModalWidget() == nullptr;
    if (began) {
        progress->beginProgress(TessolMainWindow::activeWindow(), 0);
        progress->setTitle(title);
        // The loop below never asks whether the user cancelled, so the button is both disabled and
        // hidden.
        progress->setCancelEnabled(false);
        progress->setCancelButtonVisible(false);
    }
    // Converter and folder are captured by value, so the worker shares no locals with this
    // function. The unique_ptr destroys the thread object at the end, which Qt allows only once
    // the thread has finished; the waiting loop guarantees that.
    std::unique_ptr<QThread> work(QThread::create([converter, folder, progress] {
        // The converter is the last to see its result: a failure ends here.
        if (VXResult err = converter(folder); err && err != kVXErrCancelled) VX_LOG_EVENT(err);
        progress->endProgress();
    }));
    // No thread to be had: the conversion runs here.
    VXQtThreads::startOrRunHere(work.get());
    // The modal test is repeated because a modal window may have appeared since began was worked
    // out, and the progress should not run on top of it.
    if (began && QApplication::activeModalWidget() == nullptr) progress->runProgressIndeterminate(title);
    // Waits one millisecond at a time and handles events for up to 20 ms in between, so the
    // windows keep painting and calls queued to this thread are delivered; one long wait() would
    // block both. For a thread that was never started wait() answers true, so the loop ends at
    // once when the conversion ran here.
    while (!work->wait(1))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}
