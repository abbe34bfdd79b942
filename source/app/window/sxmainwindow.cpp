#include "sxmainwindow.h"

#include "cxstylepreviewctrlr.h"

#include <algorithm>
#include "sxrestoremissingfolders.h"
#include "sxnavigator.h"
#include "blctrlr.h"
#include "blplugin.h"
#include "brhdrplugin.h"
#include "GXStackDocBuilder.h"
#include "pcstacktester.h"
#include "brfullscreenpreviewcontroller.h"

#include "sxbrowseservices.h"
#include "sxconfigdlg.h"

#include "sxbatchmgr.h"
#include "sxassetmgr.h"
#include "sxassetmgrdlg.h"
#include "sxexportwatermarkparams.h"
#include "sxpreferencesdialog.h"
#include "sxpreferencesneighbours.h"
#include "vxprintcontroller.h"
#include "vxprintdialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QAbstractItemModel>
#include <QUndoView>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMargins>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPushButton>
#include <QRect>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTemporaryFile>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

#include <functional>
#include <memory>
#include <set>

#include "sxapplication.h"
#include "SXEmitter.h"
#include "SXCopyPasteBuffer.h"
#include "SXFormatOptions.h"
#include "SXPreviewOffOverlay.h"
#include "sxconduithost.h"
#include "sxrestore.h"
#include "sxconduitmgr.h"
#include "sxdefaultpresets.h"
#include "sxconduitrunstate.h"
#include "sxdocumenthooks.h"
#include "SXSendTo.h"
#include "sxterminationsignals.h"
#include "SXShareJob.h"
#include "vx/moduleframework/KMFShareManager.h"
#include "SXDoc.h"
#include "SXDocMgr.h"
#include "SXCameraMgr.h"
#include "SXProxyMgr.h"
#include "SXProxyRunState.h"
#include "sxpluginwizard.h"
#include "sxfunctionaltestprovider.h"
#include "sximagecachemovecmd.h"
#include "sximagecachepurgecmd.h"
#include "sxfirstrunspringboard.h"
#include "sxhostconfig.h"
#include "sxlocalserverrouter.h"
#include "sxmainwindowfiles.h"
#include "sxmainwindowform.h"
#include "sxplugin.h"
#include "gxplugin.h"
#include "pccontroller.h"
#include "sxbrowsechooser.h"
#include "sxbrowsechooserscript.h"
#include "vx/framework/VXPhotoLocation.h"
#include "pcplugin.h"
#include "pcundocmdrotate.h"
#include "brcommonmetadatacontroller.h"
#include "brcontroller.h"
#include "brpublishcontroller.h"
#include "brnimbrellistener.h"
#include "brnimbrelpublishcmd.h"
#include "brnimbrelsynccmd.h"
#include "brgridcontroller.h"
#include "sxfileopservice.h"
#include "brplugin.h"
#include "brsecondarywindowcontroller.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "sxdocfilmstripleader.h"
#include "sxfilmstrip.h"
#include "sxpluginmgr.h"
#include "sxsettings.h"
#include "sxmainwindowvolumechangelistener.h"
#include "sxservicesstartup.h"
#include "sxshutdowncmd.h"
#include "sxsoftproof.h"
#include "sxnimbrelcontrolcenter.h"
#include "sxtoolbox.h"
#include "vx/toolbox/VXToolbox.h"
#include "sxtoolviewctrlr.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/framework/VXBackgroundTaskMgr.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXQtPath.h"
#include "vx/framework/VXCoreStackSoftProof.h"
#include "vx/moduleframework/KMFDoc.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFPluginInfo.h"
#include "vx/moduleframework/KMFPluginInterface.h"
#include "vx/moduleframework/KMFSettings.h"
#include "vx/widgets/TessolNotify.h"
#include "vx/widgets/TessolContainers.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/browser/TessolBrowserLayout.h"
#include "vx/widgets/browser/IFilmstripLeader.h"
#include "vx/widgets/browser/TessolFilmstrip.h"
#include "vx/widgets/browser/BrowserItem.h"
#include "vx/widgets/browser/TessolFilmstripController.h"
#include "vx/widgets/browser/TessolGraphicsView.h"
#include "vx/widgets/TessolGroupButtonsWidget.h"
#include "vx/widgets/TessolIcons.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolModuleButton.h"
#include "vx/widgets/TessolPanes.h"
#include "vx/widgets/browser/TessolPresetBrowser.h"
#include "vx/widgets/browser/TessolPresetBrowserFacade.h"
#include "vx/widgets/TessolProgressMgr.h"
#include "vx/widgets/TessolSmallBigSliderWidget.h"
#include "vx/widgets/TessolTabbedWidget.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/TessolToolbar.h"
#include "vx/framework/VXShortcutManager.h"
#include "vx/widgets/VXShortcutsDlg.h"
#include "vx/widgets/VXTheme.h"
#include "sxsourcesmodel.h"
#include "sxvolmgr.h"

namespace {

// The wizard's HDR step merges through the light front end.
class LightHdrMerge : public SXConduitHdrMerge {
public:
    VXResult merge(const QStringList& paths,
                   const std::function<void(const VXExploreKey&)>& merged) override {
        return BLCtrlr::sharedInstance()->createHdrFromPaths(
            paths, [merged](const QString&, const VXExploreKey& key) {
                if (key.isValid() && merged) merged(key);
            });
    }
};

} // namespace

namespace {

SXMainWindow* sMainWindow = nullptr;
std::function<int(QWidget*, int)> gPreferencesRunner;
// Preferences dialogs open in this process (one at a time).
int gPreferencesOpen = 0;

const char* const kStyleSheetResource = ":/Stratix/Stylesheets/SXMainWindow.stylesheet";

QByteArray productCategory() {
    return VXCFStringToStd(SXHostConfig::sharedInstance()->productName()).c_str();
}

QString moduleID(CFStringRef id) {
    return QString::fromStdString(VXCFStringToStd(id));
}

SXSettings* settings() {
    return SXSettings::sharedInstance();
}

// Logs once per feature that the frame cannot reach yet (the subsystem that
// does the work is not part of this build).
void notAvailable(const char* what) {
    static std::set<std::string> told;
    if (!told.insert(what).second) return;
    VXLogWithParams(kVXLogInfo, "SXMainWindow", kVXErrNotSupported, "%s is not available in this build.",
                    what);
}

} // namespace

// =====================================================================================
// Construction
// =====================================================================================

static void initResources() {
    Q_INIT_RESOURCE(sxapp);
}

SXMainWindow::SXMainWindow(QWidget* parent)
    : TessolMainWindow(parent), mUi(std::make_unique<Ui::SXMainWindow>()) {
    initResources();
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) VXWidgetsApplyTheme(app);
    VXRegisterPreviewMetaTypes();
    SXEmitter::registerMetaTypes();
    // The Preferences dialog, unless a test installed its own runner.
    if (!gPreferencesRunner) setPreferencesDialogRunner(&SXPreferencesDialog::run);
    // The Preferences dialog moves the browse caches with the move command,
    // under the shared progress.
    SXPreferencesNeighbours::current().moveBrowseCache = [](const QString& folder, QWidget* parent) {
        SXImageCacheMoveCmd move;
        move.setProgressMgr(TessolProgressMgr::sharedInstance());
        move.setTarget(VXQtPath(folder, true));
        return move.runWithProgress(false, parent);
    };
    // "Empty" empties both preview disk caches of the browse module.
    SXPreferencesNeighbours::current().clearBrowseCache = [](QWidget* parent) -> VXResult {
        BRPlugin* plugin = BRPlugin::existingInstance();
        BRController* controller = plugin ? plugin->controller() : nullptr;
        if (!controller) return kVXNoErr; // no browse module: no cache to empty
        VXResult first = kVXNoErr;
        for (VXImageCache* cache : {controller->primaryDiskCache(), controller->secondaryDiskCache()}) {
            if (!cache) continue;
            SXImageCachePurgeCmd purge;
            purge.setImageCache(cache);
            purge.setProgressMgr(TessolProgressMgr::sharedInstance());
            purge.setTitle(QObject::tr("Clearing the Browse Cache..."));
            const VXResult err = purge.runWithProgress(false, parent);
            if (err && !first) first = err;
        }
        return first;
    };

    // Members beside the form.
    // The local server's requests are answered until the window closes.
    mServerRouter = new SXLocalServerRouter([this] { return mClosing; }, this);
    mOpenFileTimer = new QTimer(this);
    // The document manager hands its loaded documents, saves and closes to
    // the window's document services.
    mFiles = new SXMainWindowFiles(this);
    mServerRouter->setHeldReason([this](const QStringList& files) { return mFiles->heldReason(files); });
    // A JPEG Save As asks for its quality (a dismissed dialog writes nothing).
    mFiles->setQualityAsker([](QWidget* parent) { return SXFormatOptions::execForValue(parent); });
    SXDocMgr::instance()->setWindow(mFiles);
    // "Edit In", add-as-layer and the folder question settle edit options.
    SXSendTo::installAsker(SXDocMgr::instance());
    // The log says which module's window a question stood over: a photo
    // named at the start is asked about once the window is built.
    SXDocMgr::instance()->setEditOptionsAsker([this, ask = SXDocMgr::instance()->editOptionsAsker()](
                                                  SXOpenInfo& request, SXDocEditOptions& options, int kind) {
        VXLogWithParams(kVXLogInfo, "SXMainWindow", 0, "Edit options asked over the module \"%s\"",
                        mFiles->currentModuleID().toUtf8().constData());
        return ask ? ask(request, options, kind) : false;
    });
    mToolbox = new SXToolbox(static_cast<uintptr_t>(effectiveWinId()), this);
    SXDocMgr::instance()->setToolbox(mToolbox);
    // Export presets name their watermark logos by file name: they resolve
    // in the asset manager's two watermark folders, also for exports that
    // never open the export dialog.
    SXExportWatermarkEntry::setLogoFolderResolver(
        [](bool factory) { return SXAssetMgr::instance()->watermarkFolder(!factory); });
    // The Extras Manager, which the asset manager runs for every caller;
    // what it changes on disk goes out on the asset manager's bus.
    SXAssetMgr::instance()->setDialogRunner([](QWidget* parent, int page) {
        SXAssetMgrDlg dialog(parent, page);
        dialog.setMessageSink(
            [](const KMFAssetMessage& message) { SXAssetMgr::instance()->postMessage(message); });
        return dialog.run();
    });
    mDocuments = mFiles->frameDocuments();
    SXInstallDocumentHooks(this);
    mSaveFileFilters = QStringList() << tr("Photoshop (*.psd)") << tr("Photoshop Large Document (*.psb)")
                                     << tr("Tiff (*.tif *.tiff)") << tr("Jpeg (*.jpg *.jpeg)")
                                     << tr("PNG (*.png)");

    mUi->setupUi(this);
    // The volume manager's bookmarked volumes come from the settings; the
    // sources' access bookmarks are checked out before anything browses.
    SXVolMgr::instance()->load(SXSettings::sharedInstance());
    SXSourcesModel::instance()->checkOutBookmarks();
    VXWidgetsSetHasBorderInFullScreen(this, true);
    qRegisterMetaType<QList<int>>("QList<int>");
    qRegisterMetaType<QVector<int>>("QVector<int>");

    // Stylesheet: backgrounds by object name.
    const QString sheet = VXWidgetsGetThemedStyleSheet(QString::fromLatin1(kStyleSheetResource));
    for (QWidget* w :
         {mUi->centralWidget, mUi->mMiddlePanel, mUi->mLeftPanelHeader, mUi->mLeftBumperTopSpacer,
          mUi->mLeftFooterWidget, mUi->mRightPanelHeader, mUi->mRightFooterWidget, mUi->mPreviewBottomArea})
        w->setStyleSheet(sheet);
    if (QStyle* windows = QStyleFactory::create(QStringLiteral("windows"))) {
        windows->setParent(mUi->mVertSplitter);
        mUi->mVertSplitter->setStyle(windows);
    }
    mUi->mVertSplitter->setStyleSheet(sheet);

    // Left tabs: the panes, shown by "My Catalogs" and "Browse" alike.
    TessolTabbedWidget* tabs = mUi->mLeftTabbedWidgetBrowseAndNDE;
    tabs->setTabAlignment(1);
    // The Filters tab comes and goes beside the others, and translated tab
    // names are longer: in the edit modules the panel is as wide as the row
    // with all its tabs needs, as far as the window has room
    // (fitLeftPanelToTabs), so nothing moves when the Filters tab comes;
    // only a row wider than that shortens its texts rather than outgrow the
    // panel.
    tabs->setShortensTabTexts(true);
    connect(tabs, &TessolTabbedWidget::wholeRowWidthChanged, this, &SXMainWindow::scheduleFitMiddleFooter);
    mPanes = new TessolPanes(this);
    mPanes->setObjectName(QStringLiteral("mPanes"));
    mPanesScrollArea = new TessolScrollArea(this);
    mPanesScrollArea->setObjectName(QStringLiteral("mPanesScrollArea"));
    mPanesScrollArea->setFrameShape(QFrame::NoFrame);
    mPanesScrollArea->setWidgetResizable(true);
    mPanesScrollArea->setWidget(mPanes);
    mPresetBrowser = new TessolPresetBrowser(this);
    mPresetBrowser->setObjectName(QStringLiteral("mPresetBrowser"));
    mPresetBrowser->setStyleSheet(QStringLiteral("background-color: transparent;"));
    mFilterBrowser = new TessolFilterBrowser(this);
    mFilterBrowser->setObjectName(QStringLiteral("mFilterBrowser"));
    mFilterBrowser->setStyleSheet(QStringLiteral("background-color: transparent;"));
    tabs->addTab(QStringLiteral("Catalog"), tr("My Catalogs"), mPanesScrollArea, false, QKeySequence(), true);
    tabs->addTab(QStringLiteral("Browse"), tr("Browse"), mPanesScrollArea, true, QKeySequence(), true);
    tabs->addTab(QStringLiteral("Presets"), tr("Presets"), mPresetBrowser, false, QKeySequence(), true);
    tabs->addTab(QStringLiteral("Filters"), tr("Filters"), mFilterBrowser, false, QKeySequence(), true);
    tabs->setTabVisible(QStringLiteral("Filters"), false);

    // The filmstrip under the views.
    mFilmstrip = new TessolFilmstrip(this);
    mFilmstrip->setObjectName(QStringLiteral("mFilmstrip"));
    mFilmstrip->widget()->setObjectName(QStringLiteral("mFilmstripWidget"));
    mUi->mVertSplitter->addWidget(mFilmstrip->widget());
    mFilmstrip->setVisible(settings()->filmstripExpanded());
    mUi->mVertSplitter->setCollapsible(0, false);
    mUi->mLeftBottomWidget->setExclusive(false);
    mUi->mControlPanes->setPanesSelectable(true);

    // Connections (application, tool bars, splitters, footer).
    connect(qApp, &QCoreApplication::aboutToQuit, this, &SXMainWindow::onAboutToQuit);
    // Keyboard focus comes back to the window when a dialog of ours closes.
    qApp->installEventFilter(this);
    if (auto* app = qobject_cast<SXApplication*>(QCoreApplication::instance())) {
        connect(app, &SXApplication::computerWillSleep, this, &SXMainWindow::onComputerSleep);
        connect(app, &SXApplication::computerDidWake, this, &SXMainWindow::onComputerWake);
    }
    mToolViewCtrlrBrowse =
        new SXToolViewCtrlr(this, mUi->mToolWellBrowse, mUi->mNestedToolsStackedWidgetBrowse,
                            mUi->mToolOptionsStackedWidgetBrowse);
    mToolViewCtrlrNDE = new SXToolViewCtrlr(this, mUi->mToolWellNDE, mUi->mNestedToolsStackedWidgetNDE,
                                            mUi->mToolOptionsStackedWidgetNDE);
    mToolViewCtrlrResize =
        new SXToolViewCtrlr(this, mUi->mToolWellResize, mUi->mNestedToolsStackedWidgetResize,
                            mUi->mToolOptionsStackedWidgetResize);
    connect(mUi->mHorzSplitter, &QSplitter::splitterMoved, this, &SXMainWindow::onHorzSplitterMoved);
    connect(mUi->mVertSplitter, &QSplitter::splitterMoved, this, &SXMainWindow::onVertSplitterMoved);
    connect(mUi->mViewModeWidget, &TessolViewModeWidget::viewModeButtonClicked, this,
            &SXMainWindow::onViewModeButtonClicked);
    if (auto* app = qobject_cast<TessolApplication*>(QCoreApplication::instance()))
        connect(app, &TessolApplication::fileOpen, this, &SXMainWindow::fileOpenSlot);
    SXEmitter* hub = SXEmitter::instance();
    connect(hub, &SXEmitter::warnOfMultipleSelections, this, &SXMainWindow::warnUserOfMultipleSelections);
    connect(hub, &SXEmitter::warnOfMaxMaskBugs, this, &SXMainWindow::warnUserOfMaxMaskBugs);
    connect(hub, &SXEmitter::browseSelectionChanged, this, &SXMainWindow::OnUpdateSyncButtonSlot);
    connect(mUi->mButtonReset, &QAbstractButton::clicked, this, &SXMainWindow::OnResetButtonSlot);
    connect(mUi->mButtonSync, &QAbstractButton::clicked, this, &SXMainWindow::OnSyncButtonSlot);
    connect(mUi->mButtonResetAll, &QAbstractButton::clicked, this, &SXMainWindow::OnResetAllButtonSlot);
    // Save and Close: the target document in the home module, the current
    // module's edit session in the others.
    connect(mUi->mButtonSave, &QAbstractButton::clicked, this, [this] { mFiles->onSaveButton(); });
    connect(mUi->mButtonClose, &QAbstractButton::clicked, this, [this] { mFiles->onCloseButton(); });
    mUi->mCloseSaveButtonsWidget->hide();
    mUi->mResetSyncButtonsWidget->hide();

    mDisplayMode = kVXPreviewDisplayModeSingle;
    sMainWindow = this;
    if (QWidget* layers = mUi->mPluginStack->findChild<QWidget*>(QStringLiteral("mLayersPage")))
        mEnvironmentPages.insert(kKMFPluginEnvironmentLayers, layers);

    QApplication::setStartDragDistance(8);

    // Filter preview toggle, hidden until a module asks for it.
    mFilterBrowser->setFilterStylePreviewEnabled(settings()->filterStylePreviewWidgetEnabled());
    tabs->addActionButton(
        QStringLiteral("preview_toggle"), tr("Show a description and preview of the selected filter."),
        settings()->filterStylePreviewWidgetEnabled(), mFilterBrowser, SLOT(toggleFilterStylePreview(bool)));
    tabs->setTabVisible(QStringLiteral("preview_toggle"), false);
    connect(mFilterBrowser, &TessolFilterBrowser::filterStylePreviewSettingChanged, this,
            [](bool on) { settings()->setFilterStylePreviewWidgetEnabled(on); });

    // The main preview's controller.
    mPreviewCtrlr = new VXCoreViewController(this);
    mPreviewCtrlr->setObjectName(QStringLiteral("mPreviewCtrlr"));
    mPreviewCtrlr->setView(mUi->mPreviewNew);
    const uint32_t toggle = settings()->maskToggleMode();
    mPreviewCtrlr->setMaskDisplayStyle(
        toggle == VXFourCharCode("cmRB")   ? VXCoreViewController::kMaskStyleRedOverBlack
        : toggle == VXFourCharCode("cmSO") ? VXCoreViewController::kMaskStyleRedOverImage
                                           : VXCoreViewController::kMaskStyleGray);
    mPreviewCtrlr->setBackgroundColor(settings()->previewBackgroundColor());
    mPreviewCtrlr->setDynamicQuality(true);
    mPreviewCtrlr->setVideoCardStrength(settings()->previewVidCardStrength());
    mPreviewCtrlr->setFastPreview(settings()->fastPreview());
    mPreviewCtrlr->setGesturesEnabled(true);

    // The navigator's controller.
    mNavCtrlr = new VXCoreViewControllerNav(this);
    mNavCtrlr->setObjectName(QStringLiteral("nav_ctrlr"));
    mNavCtrlr->setStateValue(0);
    mNavCtrlr->setBackgroundColor(settings()->previewBackgroundColor());
    mNavCtrlr->setVideoCardStrength(0);
    connect(hub, &SXEmitter::previewBackgroundColorChanged, mPreviewCtrlr,
            &VXCoreViewController::setBackgroundColor);
    connect(hub, &SXEmitter::previewBackgroundColorChanged, mNavCtrlr,
            &VXCoreViewController::setBackgroundColor);
    connect(mPreviewCtrlr, &VXCoreViewController::roiChangedRI, mNavCtrlr,
            &VXCoreViewController::onROIChangedRI);
    connect(mNavCtrlr, &VXCoreViewController::viewCenterChangedRI, mPreviewCtrlr,
            &VXCoreViewController::panToRI);

    mMoveEndTimer = new QTimer(this);
    mMoveEndTimer->setSingleShot(true);
    mMoveEndTimer->setInterval(400);
    connect(mMoveEndTimer, &QTimer::timeout, this, &SXMainWindow::endWindowDrag);

    mOpenFileTimer->setObjectName(QStringLiteral("mOpenFileTimer"));
    mOpenFileTimer->setSingleShot(true);
    mOpenFileTimer->setInterval(50);
    connect(mOpenFileTimer, &QTimer::timeout, this, &SXMainWindow::openPendingFiles);

    connect(mUi->mDualModeToolButton, &QAbstractButton::clicked, this,
            [this](bool checked) { setSecondaryWindowVisible(checked); });
    // The host program's runs never use the secondary display.
    mUi->mDualModeToolButton->setEnabled(SXApplication::launchHost() == SXApplication::kLaunchStandalone);
}

SXMainWindow::~SXMainWindow() {
    disconnect(qApp, &QCoreApplication::aboutToQuit, this, &SXMainWindow::onAboutToQuit);
    qApp->removeEventFilter(this);
    if (sMainWindow == this) sMainWindow = nullptr;
    if (mDocLeader) mDocLeader->Release();
    mDocLeader = nullptr;
    SXVolMgr::instance()->save(SXSettings::sharedInstance());
    if (SXPluginMgr::instance()->window() == this) SXPluginMgr::instance()->setWindow(nullptr);
    SXInstallDocumentHooks(nullptr);
    setBrowseServices(nullptr);
    // A module still holding a browser keeps its own reference.
    if (mPresetBrowserFacade) mPresetBrowserFacade->releaseBrowser();
    mPresetBrowserFacade = nullptr;
    if (mFilterBrowserFacade) mFilterBrowserFacade->releaseBrowser();
    mFilterBrowserFacade = nullptr;
    delete mStylePreviewCtrlr;
    mStylePreviewCtrlr = nullptr;
    // A share in its last two seconds, and whatever files of earlier shares
    // a service kept open, go with the window.
    delete mShareJob;
    mShareJob = nullptr;
    QDir(SXShareImage::tempShareFolder()).removeRecursively();
    // The framework services, the toolbox and the image system are released
    // here as those subsystems are added; the local server goes last of the
    // window's own services.
    VXQtServer::sharedInstance()->shutdown();
}

IVXPresetBrowser* SXMainWindow::presetBrowser() {
    return mPresetBrowserFacade;
}

IVXPresetBrowser* SXMainWindow::filterBrowser() {
    return mFilterBrowserFacade;
}

SXMainWindow* SXMainWindow::instance() {
    return sMainWindow;
}

void SXMainWindow::setDocuments(SXFrameDocuments* documents) {
    mDocuments = documents ? documents : &mNoDocuments;
    updateToolWellsEnabled();
}

void SXMainWindow::setPreferencesDialogRunner(std::function<int(QWidget*, int)> runner) {
    gPreferencesRunner = std::move(runner);
}

SXFrameDocument* SXMainWindow::target() const {
    return mDocuments->targetDocument();
}

VXCoreViewController* SXMainWindow::targetViewController() const {
    SXFrameDocument* doc = target();
    return doc ? doc->viewController() : nullptr;
}

VXCoreViewController* SXMainWindow::displayViewController() const {
    // The edit module draws its photo into the main preview itself.
    if (currentModuleIs(kVXKMFPluginIDProcess) && mPreviewCtrlr) return mPreviewCtrlr;
    return targetViewController();
}

SXPlugin* SXMainWindow::currentPlugin() const {
    return SXPluginMgr::instance()->currentPlugin();
}

KMFPluginInterface* SXMainWindow::currentModule() const {
    SXPlugin* plugin = currentPlugin();
    return plugin ? plugin->pluginInterface() : nullptr;
}

QString SXMainWindow::currentModuleID() const {
    SXPlugin* plugin = currentPlugin();
    return plugin ? plugin->pluginID() : QString();
}

bool SXMainWindow::isOnePluginMode() const {
    return SXApplication::isOnePluginMode();
}

QWidget* SXMainWindow::viewWidget() const {
    return mUi->mPreviewNew;
}

bool SXMainWindow::shouldSwitchToPlugin(SXPluginSwitchInfo& info) {
    SXPlugin* targetPlugin = info.plugin ? info.plugin : SXPluginMgr::instance()->pluginWithID(info.pluginID);
    if (!targetPlugin) return false;
    return shouldSwitchToPlugin(*targetPlugin->pluginInfo());
}

void SXMainWindow::updateDocumentButtons() {
    enableDocumentActions(target() != nullptr);
    updateToolWellsEnabled();
}

VXResult SXMainWindow::initializePlugins() {
    SXPluginMgr* mgr = SXPluginMgr::instance();
    mgr->setWindow(this);
    // The side panels' states are kept per module: the settings group is the
    // current module's identifier.
    SXSettings::setCurrentModuleNameProvider([] { return SXPluginMgr::instance()->currentPluginID(); });
    // The application's own modules, unless a test registered a stand-in in
    // their place: the resize module and the browse module (the home
    // module that Done returns to).
    const auto registerOwn = [](CFStringRef id, SXPluginMgr::ModuleMaker maker) {
        const QString key = VXQtStringFromCF(id);
        if (!SXPluginMgr::hasBuiltInModule(key)) SXPluginMgr::registerBuiltInModule(key, std::move(maker));
    };
    registerOwn(kVXKMFPluginIDGrowix, &GXPlugin::builtInModule);
    registerOwn(kVXKMFPluginIDBrowse, &BRPlugin::builtInModule);
    // The edit module, which the plug-in manager makes only where the host
    // configuration has it (the full suite).
    registerOwn(kVXKMFPluginIDProcess, &PCPlugin::builtInModule);
    // Its Photo > Rotate turns the open photo through browse's rotate
    // command, as one step of the edit module's undo stack.
    PCController::setRotateHandler(
        [](const QList<VXExploreKey>& keys, int32_t direction, VXCoreStackDocCtrlr* doc, QUndoStack* stack) {
            return PCUndoCmdRotate::pushRotate(BRPlugin::existingInstance(), keys, direction, doc, stack);
        });
    // Its Edit > Delete moves on to the photo after the deleted ones in
    // browse's order.
    PCController::setPhotoOrderSource([]() -> QList<VXExploreKey> {
        BRPlugin* browse = BRPlugin::existingInstance();
        BRController* controller = browse ? browse->controller() : nullptr;
        BRGridController* grid = controller ? controller->gridController() : nullptr;
        return grid ? grid->resultKeys() : QList<VXExploreKey>();
    });
    // Its Layer > Add Layer from File... picks photos in browse's chooser.
    PCController::setLayerFileChooser(
        [](const QString& title, const VXExploreKey& start, QList<VXPhotoLocation*>& out) {
            SXBrowseChooser chooser(sMainWindow);
            chooser.setTitle(title);
            SXBrowseChooserScriptArm(&chooser);
            return chooser.choose(start, out);
        });
    // The light front end, which the manager makes only where it is the
    // home module (the single-purpose products).
    registerOwn(kVXKMFPluginIDBrowseLight, &BLPlugin::builtInModule);
    // The HDR product's HDR module (made only under that product).
    registerOwn(kVXKMFPluginIDHDR, &BRHDRPlugin::builtInModule);
    static LightHdrMerge hdrMerge;
    SXPluginWizard::instance()->setHdrMerge(&hdrMerge);
    BLCtrlr::setDiskCacheFolderProvider([this] { return verifyDiskCacheLocation(); });
    // Missing catalogued folders are repaired the restore's way everywhere.
    SXRestoreMissingFolders::install();
    // The browse controller measures the disk-cache folder this window
    // verified, and closes the window the normal way when that volume is
    // full.
    {
        BRControllerNeighbours browse = BRController::neighbours();
        browse.verifiedDiskCacheFolder = [this] { return verifyDiskCacheLocation(); };
        // The file commands wait while a share job runs.
        browse.shareJobRunning = [] { return sMainWindow && sMainWindow->shareJob(); };
        // Cloud sync: the controller's listener of its catalog changes.
        browse.startNimbrelListener = &BRNimbrelListener::startFor;
        // Its publish and sync commands.
        browse.publishToNimbrel = [](BRController* controller, const QString& guid, bool publish,
                                     QWidget* parent) -> VXResult {
            BRNimbrelPublishCmd command(guid, controller);
            if (VXResult err = command.checkAlbumName(parent)) return err;
            return command.setPublishing(publish);
        };
        browse.syncWithNimbrel = [](BRController*, const QStringList& guids) -> VXResult {
            BRNimbrelSyncCmd command;
            return command.sync(guids);
        };
        BRController::setNeighbours(browse);
    }
    VXResult err = initializeImageCache();
    // What other modules may ask of the browse module, before any module
    // starts.
    if (!err && !mBrowseServices) {
        auto* services = new SXBrowseServices();
        setBrowseServices(services);
        services->Release();
    }
    if (!err) err = mgr->initializeServices();
    if (!err) err = mgr->initializePlugins();
    if (!err && SXDefaultPresets::sandboxed()) {
        // A sandboxed install cannot unpack the factory presets and samples
        // itself: they are installed between loading the modules and
        // starting them, when the archive is new or changed. A failure is
        // logged where it arose and does not stop the start-up.
        auto* installer = new SXDefaultPresets();
        installer->installIfChanged();
        installer->deleteLater();
    }
    if (!err) err = mgr->startupPlugins(this, mUi->mPluginsWell);
    // Leaving a module returns home (a switch that saves an applied photo):
    // the product's home module, else browse.
    if (!err) {
        const QString home = SXHostConfig::sharedInstance()->homePluginID();
        mgr->setHomePlugin(home.isEmpty() ? VXQtStringFromCF(kVXKMFPluginIDBrowse) : home);
    }
    if (!err) makeCommonMetadataController();
    connect(mgr, &SXPluginMgr::pluginSwitched, this, &SXMainWindow::pluginSwitchedSlot, Qt::UniqueConnection);
    // A failing step logged its failure where it arose; the user is told.
    if (err) {
        TessolMessageBox::critical(
            this, productDisplayName(),
            tr("Failed to initialize required components.  Please reinstall and try again."));
    }
    return err;
}

bool SXMainWindow::currentModuleIs(CFStringRef id) const {
    const QString current = currentModuleID();
    return !current.isEmpty() && current == moduleID(id);
}

// =====================================================================================
// Display initialisation (before the splash)
// =====================================================================================

VXResult SXMainWindow::init() {
    const QString title = productDisplayName();
    setWindowTitle(title);
    mUi->mAppName->setText(title);

    SXUtils::logMessage(QStringLiteral("SXMainWindow initializeOpenGL>"));
    if (VXResult err = initializeOpenGL()) return err;
    SXUtils::logMessage(QStringLiteral("SXMainWindow initializeCMS>"));
    if (VXResult err = initializeCMS()) return err;
    // The settings clipboard lives from here until the shutdown releases it.
    SXCopyPasteBuffer::createInstance();
    SXUtils::logMessage(QStringLiteral("SXMainWindow initializeMenuBar>"));
    initializeMenuBar();
    SXHostConfig* config = SXHostConfig::sharedInstance();
    if (config->supportsPrint()) {
        SXUtils::logMessage(QStringLiteral("SXMainWindow initializePrint>"));
        initializePrint();
    }
    if (config->supportsSharing()) {
        SXUtils::logMessage(QStringLiteral("SXMainWindow initializeSharing>"));
        initializeSharing();
    }
    SXUtils::logMessage(QStringLiteral("SXMainWindow initializeBumperArrows>"));
    if (VXResult err = initializeBumperArrows()) return err;
    SXUtils::logMessage(QStringLiteral("SXMainWindow initializeBumperHelpAndPrefs>"));
    if (VXResult err = initializeBumperHelpAndPrefs()) return err;
    SXUtils::logMessage(QStringLiteral("SXMainWindow setToolWellButtonLabelsVisible>"));
    setToolButtonLabelsVisible(toolButtonLabelsVisible());
    SXUtils::logMessage(QStringLiteral("SXMainWindow setAppIcon>"));
    setAppIcon();
    SXUtils::logMessage(QStringLiteral("SXMainWindow VXCoreFilterRAWDecode initialize>"));
    // The raw decoder of the edit stack initialises itself on first use.
    return kVXNoErr;
}

// initializeOpenGL: sxmainwindowinit.cpp.

VXResult SXMainWindow::initializeCMS() {
    // Printer profiles come from the colour folders and, where it runs,
    // from the system's colour manager.
    SXUtils::installColordPrinterProfiles();
    mSoftProof = std::make_unique<SXSoftProof>(settings());
    QString monitor;
    if (SXUtils::getMonitorColorProfile(this, &monitor) == kVXNoErr) {
        mSoftProof->initDeviceName(monitor);
        applyDisplayProfile(monitor);
    }
    // The publish controller lives from here to the end of the process.
    BRPublishController::instance();
    // The tethered-camera manager, with the window as its host, loads its
    // value tables now; a table that does not load stops start-up.
    return SXCameraMgr::instance()->initialize(this);
}

void SXMainWindow::initializeMenuBar() {
    mMenuBar = new QMenuBar(this);
    mMenuBar->setObjectName(QStringLiteral("mMenuBar"));
    mMenuBar->setNativeMenuBar(true);
    mMenuBar->setStyleSheet(VXWidgetsReplaceThemedProperties(QStringLiteral(
        "QMenuBar { background-color: THEME_HEADER_BACKGROUND_COLOR; }"
        "QMenuBar::item { padding: 5px 8px; background: transparent; color: THEME_TEXT_COLOR; }"
        "QMenuBar::item:selected { background: THEME_BACKGROUND_COLOR; }"
        "QMenuBar::item:pressed { background: #000; color: THEME_ACCENT_COLOR; }")));
    // The modules bring their menus after the window has laid itself out
    // and restored its splitters; the bar keeps the height it has with
    // menus from the start, so their arrival does not shrink the panels.
    QAction* probe = mMenuBar->addAction(QStringLiteral("File"));
    mMenuBar->setMinimumHeight(mMenuBar->sizeHint().height());
    mMenuBar->removeAction(probe);
    delete probe;
    setMenuBar(mMenuBar);
}

void SXMainWindow::initializePrint() {
    mPrintButton = new TessolToolButton(TessolToolButton::kImagePrint, this);
    mPrintButton->setObjectName(QStringLiteral("mPrintButton"));
    mPrintButton->setCheckable(false);
    mPrintButton->setToolTip(tr("Print..."));
    mPrintButton->setText(tr("Print"));
    connect(mPrintButton, &QAbstractButton::clicked, this, [this] { print(); });
    addToolWellButton(mPrintButton, kKMFToolWellRightBottom);
}

// --- Sharing ---------------------------------------------------------------------------

void SXMainWindow::initializeSharing() {
    mShareButton = new TessolToolButton(TessolToolButton::kImageNone, this);
    mShareButton->setObjectName(QStringLiteral("mShareButton"));
    mShareButton->setCheckable(false);
    mShareButton->setToolTip(tr("Share..."));
    mShareButton->setText(tr("Share"));
    auto* menu = new QMenu(mShareButton);
    menu->setObjectName(QStringLiteral("mShareMenu"));
    addShareItems(menu);
    // In browse only publishing has something to share.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        const bool browse =
            currentModuleIs(kVXKMFPluginIDBrowse) || currentModuleIs(kVXKMFPluginIDBrowseLight);
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->objectName() != QLatin1String("mSharePublishSmugMug"))
                action->setEnabled(!browse || mShareFiller);
    });
    mShareButton->setMenu(menu);
    mShareButton->setPopupMode(QToolButton::InstantPopup);
    addToolWellButton(mShareButton, kKMFToolWellRightBottom);
}

void SXMainWindow::addShareItems(QMenu* menu) {
    for (KMFShareService* service : KMFShareManager::sharedInstance()->services()) {
        const QString name = service->name();
        QAction* action = menu->addAction(name);
        connect(action, &QAction::triggered, this, [this, name] { shareWithService(name); });
    }
    menu->addSeparator();
    // Publishing the browse selection to the photo-sharing service.
    QAction* publish = menu->addAction(QStringLiteral("SmugMug"));
    publish->setObjectName(QStringLiteral("mSharePublishSmugMug"));
    connect(publish, &QAction::triggered, this, [this] { publishSelection(); });
}

void SXMainWindow::publishSelection() {
    BRPlugin* plugin = BRPlugin::existingInstance();
    BRController* controller = plugin ? plugin->controller() : nullptr;
    if (!controller) {
        TessolMessageBox::information(
            this, tr("Publish"), tr("Select photos or videos in Browse to publish them."), QMessageBox::Ok);
        return;
    }
    if (controller->targetKeys(true, false).isEmpty()) {
        TessolMessageBox::information(
            this, tr("Publish"), tr("Select photos or videos in Browse to publish them."), QMessageBox::Ok);
        return;
    }
    controller->onPublish();
}

void SXMainWindow::shareWithService(const QString& serviceName) {
    KMFShareService* service = KMFShareManager::sharedInstance()->serviceNamed(serviceName);
    if (!service) return;
    delete mShareJob;
    mShareJob = new SXShareJob();
    SXShareJob* job = mShareJob;
    if (mShareFiller) {
        mShareFiller(job);
    } else if (KMFPluginInterface* module = currentModule(); module &&
                                                             !currentModuleIs(kVXKMFPluginIDBrowse) &&
                                                             !currentModuleIs(kVXKMFPluginIDBrowseLight)) {
        job->addModule(module);
    }
    if (mShareButton) mShareButton->setEnabled(false);
    if (job->imageCount() == 0) {
        // Nothing to hand over: the share ends as a finished one does, so the
        // button comes back and no progress is left waiting.
        onShareFinished(job);
        return;
    }
    connect(job, &SXShareJob::imagesReady, this, [this, job, service] { onShareImagesReady(job, service); });
    job->setService(service);
}

void SXMainWindow::onShareImagesReady(SXShareJob* job, KMFShareService* service) {
    QStringList files;
    for (const QString& f : job->resultURLs())
        if (!f.isEmpty()) files << f;
    if (files.isEmpty()) {
        onShareFinished(job);
        return;
    }
    if (service->keepsFiles()) job->keepFiles();
    service->share(files, this, [this, job](bool) { onShareFinished(job); });
}

void SXMainWindow::onShareFinished(SXShareJob* job) {
    TessolProgressMgr::sharedInstance()->setDelay(0);
    onUpdateRightBottomUtilityToolWellButtons();
    // The service may still read the files for a moment after it reported
    // the end; the job (and its files) go a little later.
    QTimer::singleShot(mShareDeleteDelay, this, [this, job] {
        if (mShareJob != job) return;
        delete mShareJob;
        mShareJob = nullptr;
    });
}

VXResult SXMainWindow::initializeBumperArrows() {
    mRightToggleArrow = new TessolDoubleArrowButton(false, this);
    mRightToggleArrow->setObjectName(QStringLiteral("mRightToggleArrow"));
    mRightToggleArrow->setToolTip(tr("Show/Hide Right Pane..."));
    mRightToggleArrow->setDoubleArrowState(!isRightPanelExpanded());
    connect(mRightToggleArrow, &QAbstractButton::clicked, this, &SXMainWindow::onRightToggleArrowTriggered);
    connect(SXEmitter::instance(), &SXEmitter::rightSidePanelExpanded, this,
            &SXMainWindow::updateRightToggleArrow);
    addToolWellButton(mRightToggleArrow, kKMFToolWellRightFooter);
    if (!SXHostConfig::sharedInstance()->hasLeftPane()) return kVXNoErr;
    mLeftToggleArrow = new TessolDoubleArrowButton(true, this);
    mLeftToggleArrow->setObjectName(QStringLiteral("mLeftToggleArrow"));
    mLeftToggleArrow->setToolTip(tr("Show/Hide Left Pane..."));
    mLeftToggleArrow->setDoubleArrowState(isLeftPanelExpanded());
    connect(mLeftToggleArrow, &QAbstractButton::clicked, this, &SXMainWindow::onLeftToggleArrowTriggered);
    connect(SXEmitter::instance(), &SXEmitter::leftSidePanelExpanded, this,
            &SXMainWindow::updateLeftToggleArrow);
    addToolWellButton(mLeftToggleArrow, kKMFToolWellLeftFooter);
    return kVXNoErr;
}

VXResult SXMainWindow::initializeBumperHelpAndPrefs() {
    if (SXHostConfig::sharedInstance()->isSuiteProduct()) {
        mSyncStatusButton = new TessolToolButton(
            TessolIcons::loadImage(QStringLiteral(":/VXWidgets/ToolButtons/SyncStatusGray.png")), this);
        mSyncStatusButton->setObjectName(QStringLiteral("mSyncStatusButton"));
        mSyncStatusButton->setCheckable(false);
        mSyncStatusButton->setToolTip(
            SXNimbrelControlCenter::statusToolTip(SXNimbrelControlCenter::kStatusDisabled));
        connect(mSyncStatusButton, &QAbstractButton::clicked, this, &SXMainWindow::onSyncStatusTriggered);
        addToolWellButton(mSyncStatusButton, kKMFToolWellLeftBottom);
        // The button follows the service's status from now on.
        nimbrelControlCenter()->setToolButton(mSyncStatusButton);
        mNimbrelControlCenter->attach();
    }
    mPrefsButton = new TessolToolButton(
        TessolIcons::loadImage(QStringLiteral(":/VXWidgets/ToolButtons/Preferences.png")), this);
    mPrefsButton->setObjectName(QStringLiteral("mPrefsButton"));
    mPrefsButton->setCheckable(false);
    mPrefsButton->setToolTip(tr("Open the preferences dialog"));
    connect(mPrefsButton, &QAbstractButton::clicked, this, &SXMainWindow::onPrefsTriggered);
    addToolWellButton(mPrefsButton, kKMFToolWellLeftBottom);
    mLernixButton = new TessolToolButton(
        TessolIcons::loadImage(QStringLiteral(":/VXWidgets/Browse/BrowseHelp.png")), this);
    mLernixButton->setObjectName(QStringLiteral("mLernixButton"));
    mLernixButton->setCheckable(false);
    mLernixButton->setToolTip(tr("Open the Lernix"));
    connect(mLernixButton, &QAbstractButton::clicked, this, &SXMainWindow::onLernixTriggered);
    addToolWellButton(mLernixButton, kKMFToolWellLeftBottom);
    return kVXNoErr;
}

// =====================================================================================
// Start-up after the splash, local server
// =====================================================================================

// appDidFinishLaunching and the initialisation chain: sxmainwindowinit.cpp.

VXResult SXMainWindow::initializeServer() {
    // The filter plug-in's link: the proxy manager asks the window, the
    // document manager and the settings through these; the plug-in manager
    // asks the proxy manager (then the conduit manager) about the host's run.
    SXProxyHost proxyHost;
    proxyHost.finishedLaunching = [this] { return hasFinishedLaunching(); };
    proxyHost.minimisedToStayOpen = [this] { return isMinimizedByApp(); };
    proxyHost.hasOpenDocuments = [] { return SXDocMgr::instance()->docCount() > 0; };
    proxyHost.bringToFront = [this] {
        raise();
        activateWindow();
    };
    proxyHost.repaint = [this] { repaint(); };
    proxyHost.openDocument = [](VXDocRef doc) { return SXDocMgr::instance()->openHostDocument(doc); };
    proxyHost.targetDocument = []() -> VXDocRef {
        SXDoc* target = SXDocMgr::instance()->targetDocument();
        return target ? target->document() : nullptr;
    };
    proxyHost.createHostLayers = [] { return SXSettings::sharedInstance()->photoshopTargetLayer(); };
    proxyHost.startWithLastUsedSettings = [] {
        return SXSettings::sharedInstance()->photoshopStartWithLastUsedSettings();
    };
    SXProxyMgr::instance()->setHost(proxyHost);
    static SXBatchRunState batchRunState;
    static SXConduitRunState conduitRunState(&batchRunState);
    static SXProxyRunState proxyRunState(&conduitRunState);
    SXPluginMgr::instance()->setRunState(&proxyRunState);
    // The conduit commands ask this window (launch state, documents, front,
    // quit) through its adapter.
    new SXMainWindowConduitHost(this);
    // The test route's access token is read now, at start-up.
    SXFunctionalTestProvider::instance();
    SXHostConfig* config = SXHostConfig::sharedInstance();
    VXResult err = mServerRouter->start(config->productName(),
                                        VXQtStringFromCF(VXProductGetDisplayName(config->product())));
    if (err)
        VXLogWithParams(kVXLogInitFailure, productCategory().constData(), err,
                        "SXMainWindow::initializeServer() ");
    {
        // The edit stack's developer harness: made, its switch read, let go.
        // Nothing of it runs in the product (a developer runs its routines;
        // the resize stack's leak check is the resize module's).
        PCStackTester::setResizeLeakTest(&GXStackDocBuilder::resizeLeakTest);
        PCStackTester tester;
        static_cast<void>(PCStackTester::leakTestRequested());
    }
    return err;
}

void SXMainWindow::fileOpenSlot(const QStringList& files) {
    {
        QMutexLocker guard(&mPendingOpenFilesMutex);
        mPendingOpenFiles.append(files);
    }
    SXUtils::logMessage(QStringLiteral("SXMainWindow::fileOpenSlot> ") + files.join(QStringLiteral(" | ")));
    if (!mOpenFileTimer->isActive()) mOpenFileTimer->start();
}

void SXMainWindow::openPendingFiles() {
    // Files wait while a modal progress runs and until the launch finished,
    // and while the document manager loads or writes: its questions and its
    // wait for the worker turn the event loop before the loaded photos are
    // opened, and an open started in there would run inside that load.
    if (TessolProgressMgr::sharedInstance()->progressRunning() || !mLaunchFinished ||
        SXDocMgr::instance()->busy()) {
        mOpenFileTimer->start(50);
        return;
    }
    QList<QStringList> lists;
    {
        QMutexLocker guard(&mPendingOpenFilesMutex);
        lists.swap(mPendingOpenFiles);
        mOpenFilesQueue.append(lists);
    }
    for (const QStringList& files : lists) {
        SXUtils::logMessage(QStringLiteral("SXMainWindow::openFiles> ") + files.join(QStringLiteral(" | ")));
        // Photos handed over while the first-run page is up: they are what
        // the user does now, and the page would stay over them.
        const bool handsOverFiles = std::any_of(
            files.begin(), files.end(), [](const QString& f) { return !f.startsWith(QLatin1String("--")); });
        if (handsOverFiles) SXFirstRunSpringboard::dismissShown();
        mFiles->openFileList(files);
        // The start's own request has shown its module (the home module,
        // or the one its photos opened in): that module's first run, at
        // once, before the loop turns for anything else.
        if (files.contains(QStringLiteral("--firstRun"))) {
            SXFirstRunSpringboard::setStartHandedOverFiles(handsOverFiles);
            runStartupFirstRun();
            SXFirstRunSpringboard::setStartHandedOverFiles(false);
        }
    }
}

QList<QStringList> SXMainWindow::openFilesQueue() const {
    QMutexLocker guard(&mPendingOpenFilesMutex);
    return mOpenFilesQueue;
}

// =====================================================================================
// Events
// =====================================================================================

bool SXMainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this)
        refreshMenusForShortcut(static_cast<QKeyEvent*>(event));
    // Without a window manager nobody hands the keyboard back when the
    // active dialog closes: the focus falls to the screen's root and the
    // window's keys (Ctrl+Q, Ctrl+B) do nothing until it is clicked.
    if (event->type() == QEvent::Hide && watched != this && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        const Qt::WindowType type = widget->windowType();
        // The dialog had the keyboard, or nothing of ours has it now.
        QWidget* active = QApplication::activeWindow();
        if (widget->isWindow() && (type == Qt::Dialog || type == Qt::Sheet || type == Qt::Window) &&
            (!active || active == widget))
            QTimer::singleShot(0, this, &SXMainWindow::takeFocusBackFromClosedDialog);
    }
    return TessolMainWindow::eventFilter(watched, event);
}

void SXMainWindow::refreshMenusForShortcut(const QKeyEvent* key) {
    const int code = key->key();
    if (!mMenuBar || code == 0 || code == Qt::Key_unknown || code == Qt::Key_Shift ||
        code == Qt::Key_Control || code == Qt::Key_Alt || code == Qt::Key_Meta)
        return;
    const QKeySequence pressed(int(key->modifiers() & ~Qt::KeypadModifier) | code);
    // The menus from the bar down to the item with these keys.
    QList<QMenu*> stale;
    std::function<bool(QMenu*)> holds = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (QMenu* sub = a->menu()) {
                if (holds(sub)) {
                    stale.prepend(menu);
                    return true;
                }
            } else if (a->shortcuts().contains(pressed)) {
                stale.prepend(menu);
                return true;
            }
        }
        return false;
    };
    for (QAction* top : mMenuBar->actions()) {
        QMenu* menu = top->menu();
        if (menu && holds(menu)) break;
    }
    // As when the menus open: each one's own update runs.
    for (QMenu* menu : std::as_const(stale))
        QMetaObject::invokeMethod(menu, "aboutToShow", Qt::DirectConnection);
}

void SXMainWindow::takeFocusBackFromClosedDialog() {
    if (mClosing || QApplication::activeModalWidget() || QApplication::activePopupWidget()) return;
    // Another window of ours took it (the next dialog, a second window).
    if (QWidget* active = QApplication::activeWindow(); active && active != this && active->isVisible())
        return;
    // Only a window that is on the screen may take the input focus.
    if (!isVisible() || isMinimized() || !windowHandle() || !windowHandle()->isExposed()) return;
    activateWindow();
}

bool SXMainWindow::event(QEvent* event) {
    // A notice a pane posted ("Exposure Activated"), over the widget it is
    // about (the module's view), else over the window.
    if (event->type() == VXNotifyPopupEvent::eventType()) {
        auto* notice = static_cast<VXNotifyPopupEvent*>(event);
        QWidget* area = notice->widget();
        VXNotifyPopup::showOver(area && area->window() == this ? area : this, notice->text());
        return true;
    }
    switch (event->type()) {
    case QEvent::Close:
        // A close request while the modal progress runs waits: the window
        // stays open until the progress has ended and a later close goes
        // through the checks.
        if (TessolProgressMgr::sharedInstance()->progressRunning()) {
            event->ignore();
            return false;
        }
        break;
    case QEvent::MouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonRelease:
        endWindowDrag();
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // J shows the clipping mask while held, Shift-J the focus-peaking
        // mask.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_J && !key->isAutoRepeat()) {
            const bool press = event->type() == QEvent::KeyPress;
            const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
            if (mods == Qt::NoModifier)
                enableClippingMask(press);
            else if (mods == Qt::ShiftModifier)
                enableFocusPeakingMask(press);
        }
        break;
    }
    default:
        break;
    }
    return TessolMainWindow::event(event);
}

bool SXMainWindow::isProcessing() const {
    // The catalog application's stub waits for the wizard's run: quitting
    // now would leave it without results.
    if (SXPluginWizard::instance()->active()) return true;
    // A batch writes files until its job is done.
    if (SXBatchMgr::instance()->isBatchRunning()) return true;
    // An image editor waits for the document it handed over; quitting would
    // drop the user's work in the editor's session.
    SXProxyMgr* proxy = SXProxyMgr::instance();
    const bool linked = proxy->sessionRunning() || proxy->api();
    return linked && SXDocMgr::instance()->docCount() > 0;
}

bool SXMainWindow::confirmQuitWithRunningJobs() {
    VXBackgroundTaskMgr* tasks = backgroundTaskMgr();
    if (!tasks || tasks->activeTaskCount() <= 0) return true;
    TessolMessageBox box(this);
    box.setWindowTitle(QString());
    box.setText(tr("Quit Confirmation"));
    box.setInformativeText(
        tr("One or more import or export tasks are running. Are you sure you want to quit?"));
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    // No default: Return must not quit over running jobs by accident.
    box.setDefaultButton(static_cast<QPushButton*>(nullptr));
    return box.exec() == QMessageBox::Ok;
}

void SXMainWindow::closeEvent(QCloseEvent* event) {
    if (!mClosing) {
        // Every refusal clears the flag: while it is set the local server
        // answers nothing, so a window that stays open must take requests.
        auto refuse = [this, event] {
            mClosing = false;
            event->ignore();
        };
        if (isProcessing()) {
            TessolMessageBox::warning(
                this, SXHostConfig::sharedInstance()->displayName(),
                tr("You cannot quit the application while processing. Finish processing "
                   "the selected photos and try again."));
            refuse();
            return;
        }
        mClosing = true;
        if (!confirmQuitWithRunningJobs()) {
            refuse();
            return;
        }
        // Open documents go through the save prompt; a document the user
        // keeps (or whose save did not complete) stops the quit.
        if (!mFiles->closeAllDocumentsWithPrompt()) {
            refuse();
            return;
        }
    }
    // The second window goes with the main window; its stored visibility
    // stays for the next start.
    if (BRSecondaryWindowController* second = secondaryWindowController(false)) second->hide();
    // So does the learning window (an open one would keep the application
    // running), keeping its place for the next start.
    closeLernix();
    // The window's own geometry is saved, not the full-screen preview's.
    BRFullscreenPreviewController::sharedInstance()->stopFullScreenPreviewBrowse();
    saveWindowGeometry();
    settings()->writeAll();
    event->accept();
}

void SXMainWindow::dragEnterEvent(QDragEnterEvent* event) {
    mFiles->dragEnter(event);
}

void SXMainWindow::dropEvent(QDropEvent* event) {
    mFiles->drop(event);
}

void SXMainWindow::onAboutToQuit() {
    mClosing = true; // nothing more is answered from here on
    // The preview goes back into the window before the modules shut down.
    BRFullscreenPreviewController::sharedInstance()->stopFullScreenPreviewBrowse();
    // The suite reminds of a due backup as it quits (it logs its own
    // failure), unless a signal ended the run: a log-out waited on the
    // question for good.
    if (SXHostConfig::sharedInstance()->isSuiteProduct() && !SXTerminationSignals::quitBySignal())
        SXRestore::remindBackup(this);
    mToolbox->setQuitting();
    closeLernix();
    mToolbox->shutdownAutoUpdate();
    mToolbox->shutdownAnalytics();
    // The current module is left and the modules that ask are shut down
    // before the settings they may have changed are written.
    SXPluginMgr::instance()->shutdownPlugins();
    settings()->writeAll();
    // Volume changes are no longer followed once the services stop.
    if (mStartup) mStartup->volumeListener.reset();
    SXShutdownCmd::runShutdown();
}

void SXMainWindow::showEvent(QShowEvent* event) {
    TessolMainWindow::showEvent(event);
    if (!mFirstShow) return;
    equalizeBumperWidths();
    fitMinimumSizeToScreen(windowHandle() ? windowHandle()->screen() : QGuiApplication::primaryScreen());
    restoreWindowGeometry();
    mFirstShow = false;
    if (QWindow* handle = windowHandle()) {
        connect(handle, &QWindow::screenChanged, this, &SXMainWindow::onScreenChanged, Qt::UniqueConnection);
        connect(handle, &QWindow::windowStateChanged, this, &SXMainWindow::onWindowStateChanged,
                Qt::UniqueConnection);
    }
}

void SXMainWindow::changeEvent(QEvent* event) {
    TessolMainWindow::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    } else if (event->type() == QEvent::WindowStateChange) {
        saveWindowGeometry();
        onWindowStateChanged(windowState());
    }
}

void SXMainWindow::retranslate() {
    mUi->retranslateUi(this);
    // The title the form sets is replaced by the product's at once, as init
    // does; a module's title follows with the next update.
    if (mLaunchFinished) updateWindowTitle();
}

void SXMainWindow::endWindowDrag() {
    mMoveEndTimer->stop();
    if (!mMoving) return;
    mMoving = false;
    // The position the drag ended at is kept (the first move saved the one
    // it started from).
    saveWindowGeometry();
    mSavedPosition = settings()->mainWindowPosition();
    if (mScreenChangedWhileMoving) {
        mLastScreen = mCurrentScreen;
        mScreenChangedWhileMoving = false;
    }
}

void SXMainWindow::moveEvent(QMoveEvent* event) {
    if (!mLaunchFinished) {
        event->ignore();
        return;
    }
    TessolMainWindow::moveEvent(event);
    if (!isVisible()) return;
    if (!mMoving) {
        saveWindowGeometry();
        mMoving = true;
    }
    mMoveEndTimer->start();
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() < 2) return;
    QScreen* under = QGuiApplication::screenAt(QCursor::pos());
    if (under && under != mLastScreen && !mScreenChangedWhileMoving) {
        refreshMonitorProfile();
        mScreenChangedWhileMoving = true;
        mCurrentScreen = under;
    }
}

void SXMainWindow::resizeEvent(QResizeEvent* event) {
    scheduleFitMiddleFooter();
    if (!mLaunchFinished) {
        event->ignore();
        TessolMainWindow::resizeEvent(event); // the layout still follows the size
        return;
    }
    const int h = height();
    if (h > 0) {
        mUi->mTopWidget->setMinimumHeight(h / 2);
        mFilmstrip->widget()->setMaximumHeight(h / 3);
    }
    TessolMainWindow::resizeEvent(event);
    if (isVisible() && !mMoving) saveWindowGeometry();
}

// =====================================================================================
// Environments, footer buttons, titles
// =====================================================================================

void SXMainWindow::showEnvironmentPage(const QString& name) {
    QWidget* page = mEnvironmentPages.value(name);
    if (!page) return;
    QStackedWidget* stack = mUi->mPluginStack;
    QWidget* current = stack->currentWidget();
    if (current && current != page) {
        stack->removeWidget(current);
        current->hide();
    }
    if (stack->indexOf(page) < 0) stack->addWidget(page);
    page->show();
    stack->setCurrentWidget(page);
}

QString SXMainWindow::currentEnvironmentName() const {
    QWidget* current = mUi->mPluginStack->currentWidget();
    if (!current) return QString();
    for (auto it = mEnvironmentPages.cbegin(); it != mEnvironmentPages.cend(); ++it)
        if (it.value() == current) return it.key();
    return QString();
}

int SXMainWindow::addEnvironmentPage(const QString& name, QWidget* page) {
    if (!page) return VXLogEvent(kVXErrNullObject, "sxmainwindow.qt", __LINE__);
    if (mUi->mPluginStack->indexOf(page) < 0) mUi->mPluginStack->addWidget(page);
    mEnvironmentPages.insert(name, page);
    return kVXNoErr;
}

void SXMainWindow::setResetAllButtonVisible(bool visible) {
    mUi->mButtonResetAll->setVisible(visible);
}

void SXMainWindow::setResetSyncButtonsVisible(bool sync, bool reset) {
    mUi->mButtonSync->setVisible(sync);
    mUi->mButtonReset->setVisible(reset);
    mUi->mResetSyncButtonsWidget->setVisible(sync || reset);
    // The module now current answers for the button (the face the last
    // one left it with is not its own).
    if (sync) OnUpdateSyncButtonSlot();
}

void SXMainWindow::setCloseSaveButtonTexts(const QString& closeText, const QString& saveText,
                                           const QString& closeToolTip, const QString& saveToolTip) {
    mUi->mButtonClose->setText(closeText);
    mUi->mButtonSave->setText(saveText);
    mUi->mButtonClose->setToolTip(closeToolTip);
    mUi->mButtonSave->setToolTip(saveToolTip);
}

void SXMainWindow::setCloseSaveButtonsVisible(bool visible) {
    mUi->mCloseSaveButtonsWidget->setVisible(visible);
}

void SXMainWindow::setRightBumperVisible(bool visible) {
    if (SXApplication::isOnePluginMode()) return;
    mUi->mRightBumper->setVisible(visible);
}

void SXMainWindow::enableDocumentActions(bool enable) {
    if (currentModuleIs(kVXKMFPluginIDStratix)) enable = target() != nullptr;
    for (QWidget* w : {static_cast<QWidget*>(mUi->mButtonSave), static_cast<QWidget*>(mUi->mButtonClose),
                       static_cast<QWidget*>(mUi->mButtonResetAll)})
        w->setEnabled(enable);
}

QWidget* SXMainWindow::coreView() const {
    return mUi->mPreviewNew;
}
QWidget* SXMainWindow::previewTopMiddleArea() const {
    return mUi->mPreviewTopMiddleArea;
}

void SXMainWindow::showNDEToolOptionsPage() {
    mUi->mToolOptionsStackedWidget->setCurrentWidget(mUi->mToolOptionsPageNDE);
}

void SXMainWindow::toggleWindowFullScreen() {
    TessolMainWindow::toggleFullScreen();
}

TessolScrollArea* SXMainWindow::controlPanesScrollArea() const {
    return mUi->mScrollArea;
}

void SXMainWindow::OnResetButtonSlot() {
    if (KMFPluginInterface* module = currentModule()) module->resetPhotoSettings();
}

void SXMainWindow::OnResetAllButtonSlot() {
    if (KMFPluginInterface* module = currentModule()) module->resetAll();
}

namespace {
// Asks the module whether a menu item is enabled now.
bool menuItemEnabled(KMFPluginInterface* module, VXNDMenuItemId item) {
    if (!module) return false;
    KMFMenuItemStatus status;
    status.enabled = false;
    QMap<VXNDMenuItemId, KMFMenuItemStatus*> items;
    items.insert(item, &status);
    module->menuItemEnabledState(items);
    return status.enabled;
}
constexpr VXNDMenuItemId kMenuItemPastePrevious = 14;
constexpr VXNDMenuItemId kMenuItemSyncSettings = 15;
} // namespace

bool SXMainWindow::canSyncSettings() {
    return menuItemEnabled(currentModule(), kMenuItemSyncSettings);
}
bool SXMainWindow::canPastePrevious() {
    return menuItemEnabled(currentModule(), kMenuItemPastePrevious);
}

void SXMainWindow::OnSyncButtonSlot() {
    KMFPluginInterface* module = currentModule();
    if (!module) return;
    if (canSyncSettings())
        module->syncPhotoSettings();
    else if (canPastePrevious())
        module->pastePhotoSettingsFromPrevious();
}

void SXMainWindow::OnUpdateSyncButtonSlot() {
    QAbstractButton* sync = mUi->mButtonSync;
    const bool module = currentModule() != nullptr;
    if (module && canSyncSettings()) {
        sync->setEnabled(true);
        sync->setText(tr("Sync"));
        sync->setToolTip(tr("Sync Settings"));
    } else if (module && canPastePrevious()) {
        sync->setEnabled(true);
        sync->setText(tr("Previous"));
        sync->setToolTip(tr("Paste Settings from Previous Edit"));
    } else {
        sync->setEnabled(false);
        sync->setText(tr("Sync"));
        sync->setToolTip(tr("Sync Settings"));
    }
}

void SXMainWindow::updateSyncButton() {
    OnUpdateSyncButtonSlot();
}

void SXMainWindow::showSyncGettingStarted(bool forced) {
    mToolbox->showSyncGettingStarted(forced);
}

SXNimbrelControlCenter* SXMainWindow::nimbrelControlCenter() {
    if (!mNimbrelControlCenter) {
        mNimbrelControlCenter = new SXNimbrelControlCenter(this);
        connect(mNimbrelControlCenter, &SXNimbrelControlCenter::learnRequested, this,
                [this] { showSyncGettingStarted(true); });
        connect(mNimbrelControlCenter, &SXNimbrelControlCenter::accountRequested, mToolbox,
                &SXToolbox::openSyncAccount);
    }
    return mNimbrelControlCenter;
}

void SXMainWindow::onSyncStatusTriggered() {
    showSyncGettingStarted(false);
    // The panel opens above the button, its bottom-left corner at the
    // button's top-right one.
    QWidget* anchor = mSyncStatusButton ? static_cast<QWidget*>(mSyncStatusButton) : this;
    nimbrelControlCenter()->showDialog(this, anchor->mapToGlobal(QPoint(anchor->width(), 0)));
}

QString SXMainWindow::productDisplayName() {
    return SXHostConfig::sharedInstance()->displayName();
}

void SXMainWindow::updateWindowTitle() {
    setTitleForDocument(nullptr);
}

void SXMainWindow::pluginSwitchedSlot() {
    updateWindowTitle();
    updateCommonMetadataBinding();
}

void SXMainWindow::makeCommonMetadataController() {
    // The navigator's rating, like and colour-label widgets bound to the
    // browse selection, for the products whose navigator shows them; made
    // once the navigator and the browse module's controller exist.
    if (mCommonMetadata || !navigatorCtrlr() || !SXHostConfig::sharedInstance()->isSuiteOrResizeProduct())
        return;
    BRPlugin* browse = BRPlugin::existingInstance();
    if (browse && browse->controller())
        mCommonMetadata = std::make_unique<BRCommonMetadataController>(browse->controller());
}

void SXMainWindow::updateCommonMetadataBinding() {
    makeCommonMetadataController();
    if (!mCommonMetadata) return;
    SXPlugin* plugin = currentPlugin();
    const bool browseGrid = plugin && SXPlugin::isBrowsePlugin(plugin) && mBrowseGridShown;
    const bool editing = plugin && (SXPlugin::isResizePlugin(plugin) || SXPlugin::isProcessPlugin(plugin));
    if (browseGrid || editing)
        mCommonMetadata->connectWidgets();
    else
        mCommonMetadata->disconnectWidgets();
}

namespace {
// The module word of the title: the second word of the module's display name
// (module names begin with the maker's name); empty without one.
QString moduleWord(const KMFPluginInfo* info) {
    if (!info || !SXHostConfig::sharedInstance()->isSuiteProduct()) return QString();
    const QStringList words =
        info->displayName().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    return words.size() >= 2 ? words.at(1) : QString();
}

QString titleSuffix() {
#ifndef NDEBUG
    if (qApp && qApp->devicePixelRatio() >= 2.0) return QStringLiteral(" HighDPI");
#endif
    return QString();
}
} // namespace

void SXMainWindow::setTitleForDocument(SXFrameDocument* document) {
    const QString product = productDisplayName();
    const QString word = moduleWord(currentPlugin() ? currentPlugin()->pluginInfo() : nullptr);
    if (currentModuleIs(kVXKMFPluginIDBrowse)) {
        setBrowseTitle();
        return;
    }
    SXFrameDocument* targetDoc = target();
    if (!document) document = targetDoc;
    QString title;
    if (document && document->isPrimaryDoc() && targetDoc) {
        if (document != targetDoc) return;
        title = word.isEmpty() ? tr("%1 (%2)").arg(product, targetDoc->caption())
                               : tr("%1 - %2 (%3)").arg(product, word, targetDoc->caption());
    } else {
        title = word.isEmpty() ? product : tr("%1 - %2").arg(product, word);
    }
    setWindowTitle(title + titleSuffix());
}

void SXMainWindow::setBrowseTitle(const QString& location) {
    if (!currentModuleIs(kVXKMFPluginIDBrowse)) return;
    const QString product = productDisplayName();
    const QString word = moduleWord(currentPlugin() ? currentPlugin()->pluginInfo() : nullptr);
    if (!location.isEmpty()) {
        setWindowTitle(tr("%1 - %2").arg(product, location));
        return;
    }
    QString title = product;
    if (!word.isEmpty()) title += QStringLiteral(" - %1").arg(word);
    setWindowTitle(title + titleSuffix());
}

// =====================================================================================
// Module switching and tool wells
// =====================================================================================

bool SXMainWindow::shouldSwitchToPlugin(const KMFPluginInfo& targetModule) {
    const QString title = productDisplayName();
    if (targetModule.supportsFastSwitch()) return true;
    SXFrameDocument* doc = target();
    if (!doc) return false;
    if (!doc->hasTargetLayer() && !doc->hasFrameworkSelection() && !doc->singleLayerFlag()) {
        TessolMessageBox::warning(
            this, title,
            tr("The selected tool functions on single layers only.  Make sure you have only one "
               "layer selected and try again."));
        return false;
    }
    if (targetModule.supportNonDestructiveEditing()) return true;
    if (currentModuleIs(kVXKMFPluginIDStratix) && doc->hasTargetLayer() && !doc->isTargetLayerVisible()) {
        TessolMessageBox::warning(this, title,
                                  tr("The plugin can not be run because the selected layer is not visible."));
        return false;
    }
    if (targetModule.supportSmartObject() || !doc->hasSmartLayer()) return true;
    TessolMessageBox box(QMessageBox::NoIcon, title, tr("Simplify Smart Photo?"),
                         QMessageBox::Ok | QMessageBox::Cancel, this);
    box.setInformativeText(
        tr("%1 cannot be used on a Smart Photo. You must simplify it first, which removes the "
           "ability to re-edit the modules used or open a copy instead.")
            .arg(targetModule.displayName()));
    if (QAbstractButton* ok = box.button(QMessageBox::Ok)) ok->setText(tr("Simplify"));
    if (box.exec() != QMessageBox::Ok) return false;
    doc->simplifySmartLayers();
    return true;
}

VXPreviewDisplayMode SXMainWindow::currentToolMode() {
    if (SXFrameDocument* doc = target()) doc->toolManager();
    return VXFourCharCode("PTun");
}

void SXMainWindow::warnUserOfMultipleSelections() {
    TessolMessageBox::warning(
        this, productDisplayName(),
        tr("The selected tool functions on single layers only.  Make sure you have only one "
           "layer selected and try again."));
}

void SXMainWindow::warnUserOfMaxMaskBugs() {
    TessolMessageBox box(QMessageBox::NoIcon, productDisplayName(),
                         tr("The maximum number of Masking Bugs has been reached."), QMessageBox::Ok, this);
    box.setInformativeText(
        tr("You can use a maximum of six Masking Bugs per layer. Try editing your existing Masking "
           "Bugs or use the Masking Brush instead."));
    box.exec();
}

SXToolViewCtrlr* SXMainWindow::toolViewCtrlr(int family) const {
    switch (family) {
    case 0:
        return mToolViewCtrlrBrowse;
    case 1:
        return mToolViewCtrlrNDE;
    case 2:
        return mToolViewCtrlrResize;
    default:
        return nullptr;
    }
}

SXToolViewCtrlr* SXMainWindow::currentToolViewCtrlr() const {
    if (currentModuleIs(kVXKMFPluginIDBrowse)) return mToolViewCtrlrBrowse;
    if (currentModuleIs(kVXKMFPluginIDProcess)) return mToolViewCtrlrNDE;
    if (currentModuleIs(kVXKMFPluginIDGrowix)) return mToolViewCtrlrResize;
    return nullptr;
}

TessolToolbar* SXMainWindow::toolWell(int index) const {
    switch (index) {
    case kKMFToolWellUtility:
        return mUi->mUtilityToolWell;
    case kKMFToolWellLeftBottom:
        return mUi->mLeftBottomUtilityToolWell;
    case kKMFToolWellRightBottom:
        return mUi->mRightBottomUtilityToolWell;
    case kKMFToolWellLeftFooter:
        return mUi->mLeftFooterUtilityToolWell;
    case kKMFToolWellRightFooter:
        return mUi->mRightFooterUtilityToolWell;
    default:
        return nullptr;
    }
}

void SXMainWindow::applyLabelMode(TessolToolButton* button, bool labelsShown) const {
    if (!button || button->text().isEmpty()) return;
    button->setToolButtonStyle(labelsShown ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
}

void SXMainWindow::addToolButtons(const KMFToolButtonList& buttons, const QString& label) {
    SXToolViewCtrlr* bar = currentToolViewCtrlr();
    if (!bar || buttons.isEmpty()) return;
    const bool labels = toolButtonLabelsVisible();
    auto labelled = [&](TessolToolButton* b) {
        if (label.isEmpty()) return;
        // Setting a text can change a button's mnemonic shortcut: keep the
        // one it had.
        const QKeySequence shortcut = b->shortcut();
        b->setText(label);
        b->setShortcut(shortcut);
        applyLabelMode(b, labels);
    };
    for (int i = 0; i < buttons.size(); ++i) {
        TessolToolButton* b = buttons[i].first;
        if (!b) continue;
        const bool last = i + 1 == buttons.size();
        if (buttons.size() == 1) {
            labelled(b);
            b->setButtonStyle(TessolToolButton::kStyleSingle);
        } else if (!last) {
            b->setButtonStyle(i == 0 ? TessolToolButton::kStyleGroupFirst
                                     : TessolToolButton::kStyleGroupMiddle);
        } else {
            labelled(b);
            b->setButtonStyle(TessolToolButton::kStyleGroupLast);
        }
        bar->addToolButton(b, buttons[i].second, nullptr);
    }
    // A line under each group; it goes when the group's last button goes.
    bar->addSeparator();
    equalizeBumperWidths();
}

void SXMainWindow::removeToolButtons(const KMFToolButtonList& buttons) {
    if (SXToolViewCtrlr* bar = currentToolViewCtrlr())
        for (const KMFToolButtonEntry& e : buttons)
            bar->removeToolButton(e);
}

void SXMainWindow::addNestedToolButton(const KMFToolButtonList& buttons, const QString& label) {
    SXToolViewCtrlr* bar = currentToolViewCtrlr();
    if (!bar) return;
    bar->addNestedToolButton(buttons, label);
    bar->addSeparator();
    equalizeBumperWidths();
}

QWidget* SXMainWindow::removeNestedToolButtons(const KMFToolButtonList& buttons) {
    SXToolViewCtrlr* bar = currentToolViewCtrlr();
    return bar ? bar->removeNestedToolButtons(buttons) : nullptr;
}

void SXMainWindow::setCurrentToolOptions(QWidget* options) {
    if (SXToolViewCtrlr* bar = currentToolViewCtrlr()) bar->setCurrentToolOptions(options);
}

void SXMainWindow::setToolButtonChecked(QAbstractButton* button, bool silent) {
    if (SXToolViewCtrlr* bar = currentToolViewCtrlr()) bar->setButtonChecked(button, silent);
}

void SXMainWindow::checkToolButton(uint32_t code) {
    if (SXToolViewCtrlr* bar = currentToolViewCtrlr()) bar->checkToolButton(code);
}

void SXMainWindow::setToolsEnabledWithoutDoc(int enabled) {
    mToolsEnabledWithoutDoc = enabled;
    updateToolWellsEnabled();
}

void SXMainWindow::updateToolWellsEnabled() {
    const bool on = target() != nullptr || mToolsEnabledWithoutDoc != 0;
    for (QWidget* w : {static_cast<QWidget*>(mUi->mLeftBumper), static_cast<QWidget*>(mUi->mToolWellBrowse),
                       static_cast<QWidget*>(mUi->mToolWellNDE), static_cast<QWidget*>(mUi->mToolWellResize),
                       mUi->mPreviewTopArea, mUi->mPreviewBottomArea})
        w->setEnabled(on);
    if (mLeftToggleArrow) mLeftToggleArrow->setDoubleArrowState(isLeftPanelExpanded());
    if (mRightToggleArrow) mRightToggleArrow->setDoubleArrowState(!isRightPanelExpanded());
}

void SXMainWindow::addToolWellButton(TessolToolButton* button, int well) {
    TessolToolbar* bar = toolWell(well);
    if (!bar || !button) return;
    applyLabelMode(button, toolButtonLabelsVisible());
    if (well == kKMFToolWellUtility || well == kKMFToolWellRightBottom) {
        button->setMinimumHeight(48);
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    }
    bar->addButton(button);
}

void SXMainWindow::insertToolWellButton(TessolToolButton* button, int well, int position) {
    TessolToolbar* bar = toolWell(well);
    if (!bar || !button) return;
    applyLabelMode(button, toolButtonLabelsVisible());
    bar->insertButtonAt(position, button);
}

void SXMainWindow::removeToolWellItem(QWidget* item, int well) {
    if (TessolToolbar* bar = toolWell(well)) bar->removeItem(item);
}

bool SXMainWindow::toolButtonLabelsVisible() {
    return settings()->toolWellButtonLabelsVisible();
}

void SXMainWindow::setToolButtonLabelsVisible(bool visible) {
    for (QWidget* container :
         {static_cast<QWidget*>(mUi->mPluginsWell), static_cast<QWidget*>(mUi->mUtilityToolWell),
          static_cast<QWidget*>(mUi->mLeftBottomUtilityToolWell),
          static_cast<QWidget*>(mUi->mRightBottomUtilityToolWell),
          static_cast<QWidget*>(mUi->mLeftFooterUtilityToolWell),
          static_cast<QWidget*>(mUi->mRightFooterUtilityToolWell),
          static_cast<QWidget*>(mUi->mToolWellBrowse), static_cast<QWidget*>(mUi->mToolWellNDE),
          static_cast<QWidget*>(mUi->mToolWellResize)}) {
        for (QToolButton* b : container->findChildren<QToolButton*>()) {
            if (b->text().isEmpty()) continue;
            b->setToolButtonStyle(visible ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
            b->updateGeometry();
        }
        container->updateGeometry();
    }
    // The nested bars of the groups stand outside the wells.
    for (SXToolViewCtrlr* well : {mToolViewCtrlrBrowse, mToolViewCtrlrNDE, mToolViewCtrlrResize})
        if (well) well->setLabelsVisible(visible);
    settings()->setToolWellButtonLabelsVisible(visible);
    equalizeBumperWidths();
}

void SXMainWindow::onUpdateRightBottomUtilityToolWellButtons() {
    if (!mShareButton && !mPrintButton) return;
    const bool doc = target() != nullptr;
    bool share = doc;
    bool printable = doc;
    if (currentModule()) {
        if (currentModuleIs(kVXKMFPluginIDBrowse)) {
            // The browse selection is the browse module's: Print follows the
            // rule of its File > Print (and Ctrl+P), and changes with it.
            share = printable = false;
            BRPlugin* browse = BRPlugin::existingInstance();
            if (BRController* controller = browse ? browse->controller() : nullptr) {
                connect(controller, &BRController::printableSelectionChanged, this,
                        &SXMainWindow::onUpdateRightBottomUtilityToolWellButtons, Qt::UniqueConnection);
                printable = controller->canPrintSelection();
                // Sharing from browse publishes its selection; the other
                // services share a document, which browse has none of.
                share = !controller->targetKeys(true, false).isEmpty();
            }
        } else if (currentModuleIs(kVXKMFPluginIDBrowseLight)) {
            share = printable = false;
        }
    }
    if (mShareButton) mShareButton->setEnabled(share);
    if (mPrintButton) mPrintButton->setEnabled(printable);
}

// =====================================================================================
// Panels, splitters, filmstrip and view modes
// =====================================================================================

void SXMainWindow::setViewMode(KMFViewIndex index, bool filmstripAvailable) {
    if (index == kKMFViewGrid || index == kKMFViewDetail || index == kKMFViewCompare || index == kKMFViewMap)
        mBrowseGridShown = index == kKMFViewGrid;
    updateCommonMetadataBinding();
    SXHostConfig* config = SXHostConfig::sharedInstance();
    const bool effects = config->isEffectsProduct();
    const bool noise = config->isNoiseProduct();
    bool browse = false;
    if (currentModule()) {
        currentPlugin()->runInfo().setLastViewIndex(index);
        browse = currentModuleIs(kVXKMFPluginIDBrowse);
        mUi->mPreviewBottomArea->setVisible(!currentModuleIs(kVXKMFPluginIDBrowseLight));
    } else {
        mUi->mPreviewBottomArea->setVisible(true);
    }
    Ui::SXMainWindow& ui = *mUi;
    TessolViewModeWidget* vm = ui.mViewModeWidget;
    // The views decide afresh what the footer shows.
    ui.mPreviewModeControls->setProperty("sxHiddenForRoom", false);
    auto stretch = [&](int a, int b, int c) {
        ui.mPreviewTopAreaLayout->setStretch(0, a);
        ui.mPreviewTopAreaLayout->setStretch(1, b);
        ui.mPreviewTopAreaLayout->setStretch(2, c);
    };
    enum Family { kBrowse, kNDE, kResize };
    auto pages = [&](QWidget* left, QWidget* right, QWidget* preview, QWidget* leftFooter, QWidget* slider,
                     QWidget* middleFooter, Family family) {
        ui.mLeftPanelStackedWidget->setCurrentWidget(left);
        ui.mRightPanelStackedWidget->setCurrentWidget(right);
        // The edit modules' row of left tabs holds the Filters tab.
        mLeftPanelFitsTabs = family == kNDE;
        if (preview == ui.mGridViewPage) {
            const QSignalBlocker block(ui.mPreviewStackedWidget);
            ui.mPreviewStackedWidget->setCurrentWidget(preview);
        } else {
            ui.mPreviewStackedWidget->setCurrentWidget(preview);
        }
        ui.mLeftFooterStackedWidget->setCurrentWidget(leftFooter);
        ui.mSmallBigStackedWidget->setVisible(slider != nullptr);
        if (slider) ui.mSmallBigStackedWidget->setCurrentWidget(slider);
        ui.mMiddleFooterStackedWidget->setCurrentWidget(middleFooter);
        QWidget* wells[] = {ui.mToolWellPageBrowse, ui.mToolWellPageNDE, ui.mToolWellPageResize};
        QWidget* options[] = {ui.mToolOptionsPageBrowse, ui.mToolOptionsPageNDE, ui.mToolOptionsPageResize};
        ui.mToolWellStackedWidget->setCurrentWidget(wells[family]);
        ui.mToolOptionsStackedWidget->setCurrentWidget(options[family]);
    };
    using VM = TessolViewModeWidget;
    const bool filmstripShown = isFilmstripVisible();
    switch (index) {
    case kKMFViewGrid:
        stretch(0, 100, 0);
        pages(ui.mLeftWidgetBrowseAndNDE, ui.mRightWidgetBrowse, ui.mGridViewPage,
              ui.mLeftFooterWidgetBrowseAndNDE, ui.mGridViewSliderPage, ui.mMiddleFooterWidgetBrowse,
              kBrowse);
        ui.mPreviewModeControls->setVisible(!effects);
        ui.mMiddleFooterWidgetCompareControls->hide();
        ui.mMiddleFooterWidgetMetadataControls->hide();
        vm->setViewModeButtonVisible(VM::kViewModeGrid, !effects);
        vm->setViewModeButtonVisible(VM::kViewModeCompare, !effects);
        vm->setViewModeButtonVisible(VM::kViewModeDetail, true);
        vm->setViewModeButtonVisible(VM::kViewModeMap, true);
        vm->setViewModeButtonChecked(effects ? VM::kViewModeDetail : VM::kViewModeGrid, false);
        // The sub-folder contents box is the module's to show: only where
        // the shown location offers it (showSubfolderOption).
        ui.mShowSubfolderCheckbox->setVisible(!effects &&
                                              ui.mShowSubfolderCheckbox->property("sxOffered").toBool());
        ui.mSortComboBox->setVisible(!effects);
        break;
    case kKMFViewDetail:
        stretch(0, 100, 0);
        pages(ui.mLeftWidgetBrowseAndNDE, ui.mRightWidgetBrowse, ui.mPreviewPage,
              ui.mLeftFooterWidgetBrowseAndNDE, ui.mSmoothZoomSliderPage, ui.mMiddleFooterWidgetBrowse,
              kBrowse);
        ui.mRotate90CCWButton->hide();
        ui.mRotate90CWButton->hide();
        ui.mPreviewModeControls->show();
        ui.mMiddleFooterWidgetCompareControls->hide();
        ui.mMiddleFooterWidgetMetadataControls->show();
        ui.mShowSubfolderCheckbox->hide();
        if (browse)
            for (VM::ViewMode m : {VM::kViewModeGrid, VM::kViewModeDetail, VM::kViewModeCompare,
                                   VM::kViewModeFilmstrip, VM::kViewModeMap})
                vm->setViewModeButtonVisible(m, true);
        vm->setViewModeButtonChecked(filmstripShown ? VM::kViewModeFilmstrip : VM::kViewModeDetail, false);
        break;
    case kKMFViewCompare:
        stretch(0, 100, 0);
        pages(ui.mLeftWidgetBrowseAndNDE, ui.mRightWidgetBrowse, ui.mCompareViewPage,
              ui.mLeftFooterWidgetBrowseAndNDE, ui.mSmoothZoomSliderPage, ui.mMiddleFooterWidgetBrowse,
              kBrowse);
        ui.mRotate90CCWButton->hide();
        ui.mRotate90CWButton->hide();
        ui.mPreviewModeControls->hide();
        ui.mMiddleFooterWidgetCompareControls->show();
        ui.mMiddleFooterWidgetMetadataControls->show();
        vm->setViewModeButtonVisible(VM::kViewModeGrid, true);
        if (browse)
            for (VM::ViewMode m :
                 {VM::kViewModeGrid, VM::kViewModeDetail, VM::kViewModeCompare, VM::kViewModeMap})
                vm->setViewModeButtonVisible(m, true);
        vm->setViewModeButtonChecked(VM::kViewModeCompare, false);
        mFilmstrip->setVisible(true);
        break;
    case kKMFViewMap:
        stretch(0, 100, 0);
        pages(ui.mLeftWidgetBrowseAndNDE, ui.mRightWidgetBrowse, ui.mMapViewPage,
              ui.mLeftFooterWidgetBrowseAndNDE, nullptr, ui.mMiddleFooterWidgetBrowse, kBrowse);
        ui.mRotate90CCWButton->hide();
        ui.mRotate90CWButton->hide();
        ui.mPreviewModeControls->hide();
        ui.mMiddleFooterWidgetCompareControls->hide();
        ui.mMiddleFooterWidgetMetadataControls->show();
        ui.mShowSubfolderCheckbox->hide();
        if (browse)
            for (VM::ViewMode m : {VM::kViewModeGrid, VM::kViewModeDetail, VM::kViewModeCompare,
                                   VM::kViewModeFilmstrip, VM::kViewModeMap})
                vm->setViewModeButtonVisible(m, true);
        mFilmstrip->setVisible(true);
        vm->setViewModeButtonChecked(VM::kViewModeMap, false);
        break;
    case kKMFViewNDE:
        stretch(100, 0, 100);
        pages(ui.mLeftWidgetBrowseAndNDE, ui.mRightWidgetNDE, ui.mPreviewPage,
              ui.mLeftFooterWidgetBrowseAndNDE, ui.mSmoothZoomSliderPage, ui.mMiddleFooterWidgetNDE, kNDE);
        ui.mDisplayModeButton->show();
        ui.mPreviewButton->show();
        ui.mButtonResetAll->show();
        vm->setViewModeButtonVisible(VM::kViewModeGrid, false);
        vm->setViewModeButtonVisible(VM::kViewModeCompare, false);
        vm->setViewModeButtonVisible(VM::kViewModeMap, false);
        vm->setViewModeButtonVisible(VM::kViewModeDetail, !noise);
        vm->setViewModeButtonChecked(filmstripShown ? VM::kViewModeFilmstrip : VM::kViewModeDetail, false);
        break;
    case kKMFViewResize:
        stretch(100, 0, 100);
        pages(ui.mLeftWidgetBrowseAndNDE, ui.mRightWidgetResize, ui.mPreviewPage,
              ui.mLeftFooterWidgetLayersAndResize, ui.mGridViewSliderPage, ui.mMiddleFooterWidgetNDE,
              kResize);
        ui.mDisplayModeButton->hide();
        ui.mPreviewButton->hide();
        ui.mMaskModeButton->hide();
        ui.mButtonResetAll->show();
        vm->setViewModeButtonVisible(VM::kViewModeGrid, false);
        vm->setViewModeButtonVisible(VM::kViewModeMap, false);
        break;
    default:
        break; // other indexes change only the module's last view and the filmstrip button
    }
    vm->setViewModeButtonVisible(VM::kViewModeFilmstrip, filmstripAvailable && !noise);
    if (!filmstripAvailable) mFilmstrip->setVisible(false);
    scheduleFitMiddleFooter();
}

KMFAssetMgr* SXMainWindow::assetMgr() {
    return SXAssetMgr::instance();
}

QWidget* SXMainWindow::viewForViewIndex(KMFViewIndex index) {
    switch (index) {
    case kKMFViewGrid:
        return mUi->mGridView;
    case kKMFViewDetail:
    case kKMFViewCompare:
    case kKMFViewNDE:
        return mUi->mPreviewNew;
    case kKMFViewMap:
        return mUi->mMapView;
    default:
        return nullptr;
    }
}

VXCoreViewController* SXMainWindow::viewController() {
    return mPreviewCtrlr;
}
VXCoreViewController* SXMainWindow::navigatorViewController() {
    return mNavCtrlr;
}
QWidget* SXMainWindow::compareView() {
    return mUi->mPreviewCompareView;
}
void SXMainWindow::setLeftPanelVisible(bool visible) {
    mUi->mLeftPanel->setVisible(visible);
}

bool SXMainWindow::isFilmstripLayout() const {
    return mUi->mViewModeWidget->checkedViewMode() == TessolViewModeWidget::kViewModeFilmstrip;
}

bool SXMainWindow::isFilmstripVisible() const {
    return settings()->filmstripExpanded();
}

void SXMainWindow::setFilmstripVisible(bool visible) {
    settings()->setFilmstripExpanded(visible);
    const bool wasVisible = mFilmstrip->isVisible();
    if (!visible) saveVertSplitterSizes();
    mFilmstrip->setVisible(visible);
    if (visible) {
        const QList<int> sizes = settings()->filmstripSplitterSizes();
        if (sizes.size() == 2) mUi->mVertSplitter->setSizes(sizes);
        if (!wasVisible) mFilmstrip->centerSelectionHorizontally();
    }
    if (mAppFilmstrip) mAppFilmstrip->notifyExpansion(visible);
}

void SXMainWindow::saveVertSplitterSizes() {
    settings()->setFilmstripExpandedList(mUi->mVertSplitter->sizes());
}

void SXMainWindow::onVertSplitterMoved(int, int) {
    saveVertSplitterSizes();
}

void SXMainWindow::saveSidePanelSizes() {
    const QList<int> sizes = mUi->mHorzSplitter->sizes();
    if (sizes.isEmpty()) return;
    settings()->setSidePanelsExpanded(sizes);
    if (sizes.size() >= 3) {
        SXEmitter::instance()->emitLeftSidePanelExpanded(sizes[0] != 0);
        SXEmitter::instance()->emitRightSidePanelExpanded(sizes[2] != 0);
    }
}

void SXMainWindow::restoreSidePanelSizes() {
    const QList<int> sizes = settings()->mainSplitterSizes();
    if (sizes.size() == 3) mUi->mHorzSplitter->setSizes(sizes);
    // Widths the user left last time stay the user's.
    if (settings()->hasMainSplitterSizes() && sizes.size() == 3 && sizes[0] > 0) mLeftPanelSizedByUser = true;
    updateFooterMinimumWidths();
}

void SXMainWindow::onHorzSplitterMoved(int, int) {
    // A width the user drags to is the user's: the left panel is no longer
    // widened for its tabs.
    mLeftPanelSizedByUser = true;
    mLeftPanelWidenedBy = 0;
    saveSidePanelSizes();
    updateFooterMinimumWidths();
}

void SXMainWindow::updateFooterMinimumWidths() {
    Ui::SXMainWindow& ui = *mUi;
    // A folded panel stays visible at width 0: it takes no footer room.
    auto panelWidth = [&ui](QWidget* panel) {
        if (!panel->isVisible() || ui.mHorzSplitter->isWidgetCollapsed(panel)) return 0;
        return qMax(panel->width(), panel->minimumWidth());
    };
    const int leftPanel = panelWidth(ui.mLeftPanel);
    ui.mLeftFooterWidget->setMinimumWidth(leftPanel + ui.mLeftBumper->minimumWidth());
    const int rightPanel = panelWidth(ui.mRightPanel);
    // The footer's buttons keep their whole labels: a narrow window takes the
    // room from the middle footer (it scrolls) rather than cutting them.
    ui.mRightFooterWidgetLayout->invalidate();
    const int buttons = ui.mRightFooterWidgetLayout->minimumSize().width();
    ui.mRightFooterWidget->setMinimumWidth(qMax(rightPanel + ui.mRightBumper->minimumWidth(), buttons));
    scheduleFitMiddleFooter();
}

void SXMainWindow::fitLeftPanelToTabs() {
    Ui::SXMainWindow& ui = *mUi;
    QWidget* panel = ui.mLeftPanel;
    const QMargins outer = ui.verticalLayout_4->contentsMargins();
    const QMargins inner = ui.verticalLayout_13->contentsMargins();
    const int needed =
        std::min(panel->maximumWidth(), ui.mLeftTabbedWidgetBrowseAndNDE->wholeRowWidth() + outer.left() +
                                            outer.right() + inner.left() + inner.right());
    // Other tab names (another language, a module's tab) are fitted again,
    // even after the user sized the panel.
    if (needed != mLeftTabsNeed) {
        if (mLeftTabsNeed > 0) mLeftPanelSizedByUser = false;
        mLeftTabsNeed = needed;
    }
    if (mLeftPanelSizedByUser || !mLaunchFinished) return;
    TessolHSplitter* splitter = ui.mHorzSplitter;
    QList<int> sizes = splitter->sizes();
    const int index = splitter->indexOf(panel);
    const int middle = splitter->indexOf(ui.mMiddlePanel);
    // A folded panel (or one not laid out yet) is fitted when it opens.
    if (index < 0 || middle < 0 || sizes[index] <= 0) return;
    // The edit modules' row, with the Filters tab, is the one that needs
    // the room: the panel widens as an edit module opens (the whole window
    // changes then), not as the Filters tab comes, and gives the room back
    // to the browse grid when the module closes.
    int grow = 0;
    if (!mLeftPanelFitsTabs) {
        if (mLeftPanelWidenedBy > 0 && sizes[index] == mLeftPanelWidenedTo) grow = -mLeftPanelWidenedBy;
        mLeftPanelWidenedBy = 0;
    } else {
        // Only when the middle panel can spare all of it above its minimum,
        // once the window has its size: a window too small for that keeps
        // its panels (the row shortens its texts there). The panel's own
        // minimum stays, so the splitter never folds it for the tabs.
        grow = needed - sizes[index];
        if (grow <= 0 || sizes[middle] - grow < ui.mMiddlePanel->minimumWidth()) return;
        mLeftPanelWidenedBy += grow;
        mLeftPanelWidenedTo = sizes[index] + grow;
    }
    if (grow == 0) return;
    sizes[index] += grow;
    sizes[middle] -= grow;
    splitter->setSizes(sizes);
    updateFooterMinimumWidths();
}

void SXMainWindow::scheduleFitMiddleFooter() {
    if (mFitScheduled) return;
    mFitScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            mFitScheduled = false;
            fitSidePanels();
            fitLeftPanelToTabs();
            fitMiddleFooter();
        },
        Qt::QueuedConnection);
}

void SXMainWindow::fitSidePanels() {
    if (currentEnvironmentName() != kKMFPluginEnvironmentLayers) return;
    Ui::SXMainWindow& ui = *mUi;
    TessolHSplitter* splitter = ui.mHorzSplitter;
    const int room = splitter->width();
    if (room <= 0) return;
    const bool leftWanted =
        SXHostConfig::sharedInstance()->hasLeftPane() && settings()->leftSidePanelExpanded();
    const bool rightWanted = settings()->rightSidePanelExpanded();
    // Squeezed below their minimums the panels would overlap the middle
    // one; the middle panel keeps its minimum, the right panel goes first.
    const int middle = ui.mMiddlePanel->minimumWidth() + 2 * splitter->handleWidth();
    const int left = ui.mLeftPanel->minimumWidth();
    const int right = ui.mRightPanel->minimumWidth();
    bool showLeft = leftWanted;
    bool showRight = rightWanted && middle + (showLeft ? left : 0) + right <= room;
    if (showLeft && middle + left > room) showLeft = false;
    auto fit = [splitter](QWidget* panel, bool wanted, bool show, bool& folded) {
        const bool collapsed = splitter->isWidgetCollapsed(panel);
        if (wanted && !show && !collapsed) {
            splitter->collapseWidget(panel);
            folded = true;
        } else if (show && collapsed && folded) {
            splitter->expandWidget(panel);
            folded = false;
        } else if (!wanted) {
            folded = false; // the user's choice from here on
        }
    };
    const bool wasLeft = splitter->isWidgetCollapsed(ui.mLeftPanel);
    const bool wasRight = splitter->isWidgetCollapsed(ui.mRightPanel);
    fit(ui.mRightPanel, rightWanted, showRight, mRightFoldedForRoom);
    fit(ui.mLeftPanel, leftWanted, showLeft, mLeftFoldedForRoom);
    if (wasLeft != splitter->isWidgetCollapsed(ui.mLeftPanel) ||
        wasRight != splitter->isWidgetCollapsed(ui.mRightPanel)) {
        updateLeftToggleArrow(!splitter->isWidgetCollapsed(ui.mLeftPanel));
        updateRightToggleArrow(!splitter->isWidgetCollapsed(ui.mRightPanel));
        updateFooterMinimumWidths();
    }
}

void SXMainWindow::fitMiddleFooter() {
    // The browse footer's controls are wider than a narrow window leaves
    // beside the size slider: the raw-preview label goes first (the combo box
    // keeps its tool tip), then the raw-preview controls, rather than being
    // cut off at the footer's edge. They come back when there is room again.
    // Narrower still, the sub-folder check box goes too.
    Ui::SXMainWindow& ui = *mUi;
    static const char* const kHiddenForRoom = "sxHiddenForRoom";
    QWidget* const optional[] = {ui.mPreviewModeControls, ui.mShowSubfolderCheckbox};
    for (QWidget* w : optional)
        if (w->property(kHiddenForRoom).toBool()) {
            w->setProperty(kHiddenForRoom, false);
            w->setVisible(true);
        }
    ui.mPreviewModeLabel->setVisible(true);
    if (ui.mMiddleFooterStackedWidget->currentWidget() != ui.mMiddleFooterWidgetBrowse) return;
    const int slider = ui.mSmallBigStackedWidget->isHidden() ? 0 : ui.mSmallBigStackedWidget->minimumWidth();
    const int available = ui.mMiddleFooterWidget->width() - slider;
    QWidget* page = ui.mMiddleFooterWidgetBrowse;
    auto fits = [&] { return page->minimumSizeHint().width() <= available; };
    if (fits()) return;
    if (!ui.mPreviewModeControls->isHidden()) {
        ui.mPreviewModeLabel->setVisible(false);
        if (fits()) return;
    }
    for (QWidget* w : optional) {
        if (w->isHidden()) continue; // hidden by the view mode: not ours to bring back
        w->setVisible(false);
        w->setProperty(kHiddenForRoom, true);
        if (fits()) return;
    }
}

void SXMainWindow::setSidePanelsExpanded(bool expanded) {
    setLeftPanelExpanded(expanded);
    setRightPanelExpanded(expanded);
}

bool SXMainWindow::isLeftPanelExpanded() {
    return settings()->leftSidePanelExpanded();
}
bool SXMainWindow::isRightPanelExpanded() {
    return settings()->rightSidePanelExpanded();
}

void SXMainWindow::setLeftPanelExpanded(bool expanded) {
    if (!SXHostConfig::sharedInstance()->hasLeftPane()) return;
    settings()->setLeftSidePanelExpanded(expanded);
    SXEmitter::instance()->emitLeftSidePanelExpanded(expanded);
    if (currentEnvironmentName() != kKMFPluginEnvironmentLayers) return;
    TessolHSplitter* splitter = mUi->mHorzSplitter;
    splitter->setUpdatesEnabled(false);
    if (expanded)
        splitter->expandWidget(mUi->mLeftPanel);
    else
        splitter->collapseWidget(mUi->mLeftPanel);
    splitter->setUpdatesEnabled(true);
    updateFooterMinimumWidths();
}

void SXMainWindow::setRightPanelExpanded(bool expanded) {
    settings()->setRightSidePanelExpanded(expanded);
    SXEmitter::instance()->emitRightSidePanelExpanded(expanded);
    if (currentEnvironmentName() != kKMFPluginEnvironmentLayers) return;
    TessolHSplitter* splitter = mUi->mHorzSplitter;
    splitter->setUpdatesEnabled(false);
    if (expanded)
        splitter->expandWidget(mUi->mRightPanel);
    else
        splitter->collapseWidget(mUi->mRightPanel);
    splitter->setUpdatesEnabled(true);
    updateFooterMinimumWidths();
}

void SXMainWindow::onLeftToggleArrowTriggered() {
    setLeftPanelExpanded(!isLeftPanelExpanded());
}
void SXMainWindow::onRightToggleArrowTriggered() {
    setRightPanelExpanded(!isRightPanelExpanded());
}

void SXMainWindow::updateLeftToggleArrow(bool expanded) {
    if (mLeftToggleArrow) mLeftToggleArrow->setDoubleArrowState(expanded);
}

void SXMainWindow::updateRightToggleArrow(bool expanded) {
    if (mRightToggleArrow) mRightToggleArrow->setDoubleArrowState(!expanded);
}

void SXMainWindow::equalizeBumperWidths() {
    int widest = 0;
    for (QWidget* bumper :
         {static_cast<QWidget*>(mUi->mLeftBumper), static_cast<QWidget*>(mUi->mRightBumper)})
        for (TessolToolButton* b : bumper->findChildren<TessolToolButton*>())
            widest = qMax(widest, b->minimumSizeHint().width());
    if (toolButtonLabelsVisible() && widest < 60) widest = 60;
    for (QWidget* w : {static_cast<QWidget*>(mUi->mLeftBumper), static_cast<QWidget*>(mUi->mRightBumper),
                       static_cast<QWidget*>(mUi->mLeftFooterUtilityToolWell),
                       static_cast<QWidget*>(mUi->mRightFooterUtilityToolWell)}) {
        w->setMinimumWidth(widest);
        w->updateGeometry();
    }
    updateFooterMinimumWidths();
}

void SXMainWindow::onViewModeButtonClicked(TessolViewModeWidget::ViewMode mode) {
    if (currentModuleIs(kVXKMFPluginIDBrowse)) {
        // The browse module switches its own views (and the filmstrip with
        // them), through the slots its menus use.
        BRPlugin* browse = BRPlugin::existingInstance();
        if (!browse) return;
        switch (mode) {
        case TessolViewModeWidget::kViewModeGrid:
            browse->onViewModeGridView();
            break;
        case TessolViewModeWidget::kViewModeDetail:
            browse->onViewModeDetailView();
            break;
        case TessolViewModeWidget::kViewModeFilmstrip:
            browse->onViewModeFilmstripView();
            break;
        case TessolViewModeWidget::kViewModeCompare:
            browse->onViewModeCompareView();
            break;
        case TessolViewModeWidget::kViewModeMap:
            browse->onViewModeMapView();
            break;
        }
        return;
    }
    setFilmstripVisible(mode == TessolViewModeWidget::kViewModeFilmstrip);
}

void SXMainWindow::onDisplayModeActivated(VXPreviewDisplayMode mode) {
    setDisplayMode(mode, true);
}

void SXMainWindow::toggleFullScreen() {
    // While the full-screen preview shows, the switch ends it (and with it
    // the window's full screen); the window itself toggles otherwise.
    BRFullscreenPreviewController* preview = BRFullscreenPreviewController::sharedInstance();
    if (preview->isFullScreenPreviewShown()) {
        preview->stopFullScreenPreviewBrowse();
        return;
    }
    TessolMainWindow::toggleFullScreen();
}

bool SXMainWindow::isFullScreen() const {
    return QMainWindow::isFullScreen();
}
void SXMainWindow::toggleZoomScreen() {
    showMaximized();
}
void SXMainWindow::toggleMinimizeScreen() {
    showMinimized();
}
void SXMainWindow::showMinimized() {
    TessolMainWindow::showMinimized();
}
void SXMainWindow::showMaximized() {
    TessolMainWindow::showMaximized();
}

void SXMainWindow::onPrefsTriggered() {
    showPreferences(-1);
}
void SXMainWindow::onLernixTriggered() {
    showLernix();
}
void SXMainWindow::showLernix() {
    if (!mToolbox->showLernix())
        TessolMessageBox::information(this, productDisplayName(),
                                      tr("The learning page could not be opened."));
}

void SXMainWindow::checkForUpdates(bool interactive) {
    // The updater cannot query a feed here; a user who asked is told.
    if (mToolbox->checkForUpdates(interactive) == kVXErrNotSupported && interactive)
        TessolMessageBox::information(this, productDisplayName(),
                                      tr("Checking for updates is not available in this build."));
}

// The pages of the product's web site: a build without a site address says
// so in words, as Check for Updates does, instead of only logging it.
void SXMainWindow::openUserGuide() {
    if (!mToolbox->openUserGuide() && !mToolbox->siteUrl().isValid())
        TessolMessageBox::information(this, productDisplayName(),
                                      tr("The online help is not available in this build."));
}

void SXMainWindow::openTraining() {
    if (!mToolbox->openTraining() && !mToolbox->siteUrl().isValid())
        TessolMessageBox::information(this, productDisplayName(),
                                      tr("Video tutorials are not available in this build."));
}

void SXMainWindow::openContactSupport() {
    if (!mToolbox->openContactSupport() && !mToolbox->siteUrl().isValid())
        TessolMessageBox::information(this, productDisplayName(),
                                      tr("Sending feedback is not available in this build."));
}

void SXMainWindow::updateAnalyticsPrivacy() {
    if (!mToolbox->isAnalyticsEnabled()) {
        TessolMessageBox::information(
            this, productDisplayName(),
            tr("Sending usage information to help improve the products is not available in this build."));
        return;
    }
    // The question is ours to ask: the analytics library only records the
    // answer.
    VXAnalyticsSetPrivacyQuestion([this](uintptr_t) {
        const auto answer = TessolMessageBox::question(
            this, tr("Help Improve %1").arg(productDisplayName()),
            tr("May %1 send anonymous information about which features you use, to help improve it? "
               "No photos, names or paths are sent.")
                .arg(productDisplayName()),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        return answer == QMessageBox::Yes ? int32_t(kVXAnalyticsPrivacyAllowed)
                                          : int32_t(kVXAnalyticsPrivacyDeclined);
    });
    mToolbox->updateAnalyticsPrivacy();
    VXAnalyticsSetPrivacyQuestion({});
}

void SXMainWindow::showDebugDialog() {
    SXConfigDlg dialog(this);
    dialog.run();
}

// =====================================================================================
// Left tabs, right panel, panes
// =====================================================================================

void SXMainWindow::addLeftTab(const QString& name, const QString& text, QWidget* page, bool flag) {
    mUi->mLeftTabbedWidgetBrowseAndNDE->addTab(name, text, page, flag, QKeySequence(), true);
}
void SXMainWindow::removeLeftTab(const QString& name) {
    mUi->mLeftTabbedWidgetBrowseAndNDE->removeTab(name);
}
void SXMainWindow::setLeftTabVisible(const QString& name, bool visible) {
    mUi->mLeftTabbedWidgetBrowseAndNDE->setTabVisible(name, visible);
}
bool SXMainWindow::isLeftTabSelected(const QString& name) {
    return mUi->mLeftTabbedWidgetBrowseAndNDE->isTabSelected(name);
}
void SXMainWindow::selectLeftTab(const QString& name) {
    mUi->mLeftTabbedWidgetBrowseAndNDE->selectTab(name);
}

bool SXMainWindow::ensureLeftTabSelected(const QString& name) {
    if (isLeftTabSelected(name)) return true;
    if (!mUi->mLeftTabbedWidgetBrowseAndNDE->isTabVisible(name)) return false;
    selectLeftTab(name);
    return isLeftTabSelected(name);
}

QString SXMainWindow::selectedLeftTabName() {
    return mUi->mLeftTabbedWidgetBrowseAndNDE->getSelectedTabName();
}

bool SXMainWindow::connectLeftTabSelected(QObject* receiver, const char* member) {
    if (!receiver || !member) return false;
    return static_cast<bool>(
        QObject::connect(mUi->mLeftTabbedWidgetBrowseAndNDE, SIGNAL(tabSelected(QString)), receiver, member));
}

bool SXMainWindow::disconnectLeftTabSelected(QObject* receiver, const char* member) {
    if (!receiver || !member) return false;
    return QObject::disconnect(mUi->mLeftTabbedWidgetBrowseAndNDE, SIGNAL(tabSelected(QString)), receiver,
                               member);
}

QWidget* SXMainWindow::rightPanelStack() {
    return mUi->mRightPanelStackedWidget;
}
QWidget* SXMainWindow::rightBrowsePage() {
    return mUi->mRightWidgetBrowse;
}
QWidget* SXMainWindow::rightNDEPage() {
    return mUi->mRightWidgetNDE;
}
QWidget* SXMainWindow::rightResizePage() {
    return mUi->mRightWidgetResize;
}

void SXMainWindow::showSubfolderOption(bool show) {
    mUi->mShowSubfolderCheckbox->setProperty("sxOffered", show);
    mUi->mShowSubfolderCheckbox->setVisible(show);
    mUi->mMiddleFooterWidgetMetadataControls->setVisible(!show);
}

void SXMainWindow::showMetadataControls(bool show) {
    mUi->mShowSubfolderCheckbox->setVisible(!show &&
                                            mUi->mShowSubfolderCheckbox->property("sxOffered").toBool());
    mUi->mMiddleFooterWidgetMetadataControls->setVisible(show);
}

TessolViewModeWidget* SXMainWindow::viewModeWidget() {
    return mUi->mViewModeWidget;
}
TessolSmallBigSliderWidget* SXMainWindow::gridSizeSlider() {
    return mUi->mSmallBigSliderBrowseAndNDE;
}
TessolSortComboBox* SXMainWindow::sortComboBox() {
    return mUi->mSortComboBox;
}
TessolCheckBox* SXMainWindow::subfolderCheckbox() {
    return mUi->mShowSubfolderCheckbox;
}
TessolCheckBox* SXMainWindow::compareLockPanZoomCheckbox() {
    return mUi->mCompareViewLockPanZoomCheckbox;
}
TessolButton* SXMainWindow::compareSyncButton() {
    return mUi->mCompareViewSyncButton;
}
QWidget* SXMainWindow::previewModeControls() {
    return mUi->mPreviewModeControls;
}
TessolComboBox* SXMainWindow::previewModeComboBox() {
    return mUi->mPreviewModeComboBox;
}
QWidget* SXMainWindow::backgroundProgressControls() {
    return mUi->mBackgroundProgressControls;
}
void SXMainWindow::setBackgroundProgressVisible(bool visible) {
    mUi->mBackgroundProgressControls->setVisible(visible);
}
TessolPanes* SXMainWindow::controlPanes() {
    return mUi->mControlPanes;
}
TessolSmallBigSliderWidget* SXMainWindow::smoothZoomSlider() {
    return mUi->mSmoothZoomSlider;
}
QWidget* SXMainWindow::toolWellNDE() {
    return mUi->mToolWellNDE;
}

BRSecondaryWindowController* SXMainWindow::secondaryWindowController(bool create) {
    BRPlugin* plugin = BRPlugin::existingInstance();
    BRController* controller = plugin ? plugin->controller() : nullptr;
    if (!controller) return nullptr;
    BRSecondaryWindowController* second = controller->secondaryWindowController();
    if (!second && create) second = controller->createSecondaryWindowController(mUi->mDualModeToolButton);
    return second;
}

void SXMainWindow::setSecondaryWindowCallback(std::function<void(bool)> callback) {
    // A callback given before the controller exists is dropped.
    if (BRSecondaryWindowController* second = secondaryWindowController(false))
        second->setVisibilityCallback(std::move(callback));
}

void SXMainWindow::setSecondaryWindowVisible(bool visible) {
    BRSecondaryWindowController* second = nullptr;
    // The host program's runs never use the secondary display.
    if (SXApplication::launchHost() == SXApplication::kLaunchStandalone)
        second = secondaryWindowController(visible);
    if (visible && !second) {
        // Without the browse module's controller nothing opens: the button
        // shows it; the choice is stored for a start that has one.
        notAvailable("The secondary display window");
        settings()->setSecondaryDisplayVisible(visible);
        const QSignalBlocker block(mUi->mDualModeToolButton);
        mUi->mDualModeToolButton->setChecked(false);
        return;
    }
    if (second) {
        if (visible)
            second->show();
        else
            second->hide();
    }
    settings()->setSecondaryDisplayVisible(visible);
}

bool SXMainWindow::isSecondaryWindowVisible() {
    BRSecondaryWindowController* second = secondaryWindowController(false);
    return second && second->isVisible();
}

void SXMainWindow::setSecondaryWindowFullScreen(bool on) {
    if (BRSecondaryWindowController* second = secondaryWindowController(false)) second->setFullScreen(on);
}

bool SXMainWindow::isSecondaryWindowFullScreen() {
    BRSecondaryWindowController* second = secondaryWindowController(false);
    return second && second->isFullScreen();
}

int SXMainWindow::addControlsWidget(TessolPaneControlsWidget* pane) {
    return mUi->mControlPanes->addControlsWidget(pane);
}
void SXMainWindow::removeControlsWidget(TessolPaneControlsWidget* pane) {
    mUi->mControlPanes->removeControlsWidget(pane);
}
void SXMainWindow::setPaneVisible(TessolPaneControlsWidget* pane, bool visible) {
    mUi->mControlPanes->setPaneVisible(pane, visible);
}
void SXMainWindow::addPane(TessolPaneBase* pane) {
    mUi->mControlPanes->addPane(pane);
}
void SXMainWindow::removePane(TessolPaneBase* pane) {
    mUi->mControlPanes->removePane(pane);
}
void SXMainWindow::setPaneWidgetVisible(QWidget* widget, bool visible) {
    if (widget) widget->setVisible(visible);
    mUi->mControlPanes->repaint();
}
void SXMainWindow::setSoloPaneEnabled(bool on) {
    mUi->mControlPanes->setSoloPaneEnabled(on);
}

void SXMainWindow::addCOBPageWidget(QWidget* widget) {
    if (widget) mUi->mCOBPageLayout->addWidget(widget);
}

void SXMainWindow::removeCOBPageWidget(QWidget* widget) {
    if (!widget) return;
    mUi->mCOBPageLayout->removeWidget(widget);
    widget->hide();
}

void SXMainWindow::setGroupButtons(int buttons) {
    mUi->mLeftGroupButtonsWidget->setGroupButtons(buttons);
}
QAbstractButton* SXMainWindow::groupButton(int button) {
    return mUi->mLeftGroupButtonsWidget->toolButton(button);
}
void SXMainWindow::clickGroupButton(int button) {
    if (QAbstractButton* b = groupButton(button)) b->click();
}
void SXMainWindow::showCOBPage() {
    mUi->mLeftGroupStackedWidget->setCurrentWidget(mUi->mCOBPage);
}

bool SXMainWindow::isInsideTopWidget(QWidget* widget) {
    if (!widget) return false;
    bool inTop = false;
    for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (w == mUi->mBackgroundProgressControls) return false;
        if (w == mUi->mTopWidget) inTop = true;
    }
    return inTop;
}

// =====================================================================================
// Documents, menus, module services
// =====================================================================================

int SXMainWindow::documentCount() {
    return mDocuments->documentCount();
}

KMFDoc* SXMainWindow::documentAt(int index) {
    if (index < 0 || index >= mDocuments->documentCount()) return nullptr;
    SXFrameDocument* doc = mDocuments->documentAt(index);
    return doc ? doc->moduleDocument() : nullptr;
}

KMFFilmstrip* SXMainWindow::filmstrip() {
    // A module asking before the window's initialisation reached the
    // filmstrip gets it made now (the step does nothing the second time).
    if (!mAppFilmstrip && initializeFilmstrip() != kVXNoErr) return nullptr;
    if (!mAppFilmstrip) return nullptr;
    // Led by the open documents: the strip shows them as they are now, all
    // selected, with the target as the current photo.
    if (mDocLeader && mFilmstrip->leader() == mDocLeader) {
        const QList<VXExploreKey> before = mDocLeader->keys();
        const VXExploreKey target = mDocLeader->sync();
        if (before != mDocLeader->keys() || mAppFilmstrip->mostSelectedKey() != target) {
            if (TessolFilmstripController* c = mFilmstrip->controller()) {
                c->selectBrowseItems(mDocLeader->keys(), true, 0);
                if (target.isValid()) c->selectBrowseItem(target, true, 1);
            }
        }
    }
    return mAppFilmstrip;
}

KMFDoc* SXMainWindow::targetDocument() {
    SXFrameDocument* doc = target();
    return doc ? doc->moduleDocument() : nullptr;
}

KMFToolManager* SXMainWindow::toolManager() {
    SXFrameDocument* doc = target();
    return doc ? doc->toolManager() : nullptr;
}

KMFDoc* SXMainWindow::endEditSession(int exitMode) {
    SXPluginMgr::instance()->endEditSession(static_cast<KMFExitMode>(exitMode), true);
    if (exitMode != kKMFEditSessionApply) return nullptr;
    SXFrameDocument* doc = target();
    if (!doc) return nullptr;
    doc->setDocState(1);
    return doc->moduleDocument();
}

void SXMainWindow::setSaveCloseEnabled(bool enabled) {
    mUi->mButtonSave->setEnabled(enabled);
    mUi->mButtonClose->setEnabled(enabled);
    mUi->mButtonResetAll->setEnabled(enabled);
    SXPluginMgr::instance()->updatePluginButtons(true, -1);
}

void SXMainWindow::setCloseSaveButtonsEnabled(bool enabled) {
    mUi->mCloseSaveButtonsWidget->setEnabled(enabled);
}

void SXMainWindow::setResetAllMode(bool all) {
    if (all) {
        mUi->mButtonResetAll->setText(tr("Reset All"));
        mUi->mButtonResetAll->setToolTip(tr("Reset All Settings"));
    } else {
        mUi->mButtonResetAll->setText(tr("Reset Layer"));
        mUi->mButtonResetAll->setToolTip(tr("Reset Layer"));
    }
}

void SXMainWindow::setResetAllEnabled(bool enabled) {
    mUi->mButtonResetAll->setEnabled(enabled);
}

void SXMainWindow::setProcessingState(int state) {
    mUi->mLeftPanel->setEnabled(state == kKMFProcessingIdle);
    rightNDEPage()->setEnabled(state != kKMFProcessingBusy1);
    toolWellNDE()->setEnabled(state != kKMFProcessingBusy2 && state != kKMFProcessingBusy3);
    for (QWidget* w : {mUi->mRightFooterWidget, mUi->mMiddleFooterWidget, mUi->mMiddleFooterWidgetNDE})
        w->setEnabled(state != kKMFProcessingBusy2);
    SXPluginMgr* mgr = SXPluginMgr::instance();
    if (SXPlugin* resize = mgr->pluginWithID(moduleID(kVXKMFPluginIDGrowix))) {
        bool enable = state == kKMFProcessingIdle;
        if (mgr->runState()->hasProxyRun() && !currentModuleIs(kVXKMFPluginIDGrowix))
            enable = false;
        else if (currentModuleIs(kVXKMFPluginIDProcess))
            enable = enable && !currentPlugin()->runInfo().editSingleImage();
        for (TessolModuleButton* b : resize->moduleButtons())
            b->setEnabled(enable);
    }
    if (state != kKMFProcessingIdle) {
        if (mShareButton) mShareButton->setEnabled(false);
        if (mPrintButton) mPrintButton->setEnabled(false);
    } else {
        onUpdateRightBottomUtilityToolWellButtons();
    }
}

QAction* SXMainWindow::addMenu(QMenu* menu) {
    if (!menu || !mMenuBar) return nullptr;
    if (menu->title() == tr("Help") && settings()->showDebug())
        for (QAction* a : menu->actions())
            if (a->text() == QLatin1String("Debug..."))
                connect(a, &QAction::triggered, this, &SXMainWindow::showDebugDialog, Qt::UniqueConnection);
    // The menu's items follow the user's keys while it is in the bar.
    VXShortcutManager::instance()->registerMenu(menu);
    registerAboutToTriggerShortcut(menu);
    return mMenuBar->addMenu(menu);
}

void SXMainWindow::removeMenu(QMenu* menu) {
    if (!menu) return;
    unregisterAboutToTriggerShortcut(menu);
    VXShortcutManager::instance()->unregisterMenu(menu);
    if (menu->title() == tr("Help") && settings()->showDebug())
        for (QAction* a : menu->actions())
            if (a->text() == QLatin1String("Debug..."))
                disconnect(a, &QAction::triggered, this, &SXMainWindow::showDebugDialog);
    if (mMenuBar && menu->menuAction()) mMenuBar->removeAction(menu->menuAction());
}

void SXMainWindow::setBrowseServices(SXBrowseServices* services) {
    // The window holds one reference to the browse services it was given.
    if (services) services->AddRef();
    if (mBrowseServices) mBrowseServices->Release();
    mBrowseServices = services;
}

int SXMainWindow::showPreferences(int page) {
    if (gPreferencesOpen > 0) return kVXNoErr; // one dialog at a time
    if (!gPreferencesRunner) {
        notAvailable("The Preferences dialog");
        return kVXErrNotSupported;
    }
    ++gPreferencesOpen;
    gPreferencesRunner(this, page);
    --gPreferencesOpen;
    // The dialog may have changed the preview settings.
    if (mPreviewCtrlr) {
        mPreviewCtrlr->setVideoCardStrength(settings()->previewVidCardStrength());
        mPreviewCtrlr->setFastPreview(settings()->fastPreview());
    }
    if (mNavCtrlr) mNavCtrlr->setVideoCardStrength(settings()->previewVidCardStrength());
    return kVXNoErr;
}

void SXMainWindow::showShortcutsDialog() {
    // The manager is normally read at start; a window made without the
    // start-up chain (a test's) reads the user's set here.
    VXShortcutManager* manager = VXShortcutManager::instance();
    if (!manager->isInitialized()) manager->initialize(settings(), VXShortcutManager::defaultFolder());
    VXShortcutsDlg dialog(settings(), this);
    dialog.run();
}

int SXMainWindow::showLogFile() {
    // Opens the log, or tells the user where it is.
    return SXUtils::showLogFile();
}

void SXMainWindow::showAppMessage(int kind, const KMFAppMessage& message, int option) {
    if (TessolProgressMgr::sharedInstance()->progressRunning()) {
        // Shown once the modal progress has ended.
        KMFAppMessage copy = message;
        QTimer::singleShot(1000, this, [this, kind, copy, option] { showAppMessage(kind, copy, option); });
        return;
    }
    mToolbox->showAppMessage(kind, message, option);
}

bool SXMainWindow::isAnalyticsEnabled() {
    return mToolbox->isAnalyticsEnabled();
}

void SXMainWindow::trackFeature(const QString& feature) {
    mToolbox->trackFeature(feature);
}
bool SXMainWindow::trackFeatureOncePerRun(const QString& feature) {
    return mToolbox->trackFeatureOncePerRun(feature);
}
bool SXMainWindow::trackFeatureStart(const QString& feature) {
    return mToolbox->trackFeatureStart(feature);
}
bool SXMainWindow::trackFeatureStop(const QString& feature) {
    return mToolbox->trackFeatureStop(feature);
}
VXResult SXMainWindow::backupCatalog() {
    return SXRestore::backupData(this);
}

VXResult SXMainWindow::restoreCatalogBackup() {
    return SXRestore::restoreData(this);
}

void SXMainWindow::trackFeatureValue(const QString& feature, int value) {
    mToolbox->trackFeatureValue(feature, static_cast<uint32_t>(std::max(0, value)));
}

VXResult SXMainWindow::saveTargetDocumentWithPreset(CFDataRef preset) {
    SXDoc* doc = SXDocMgr::instance()->targetDocument();
    if (!target() || !doc) return VXLogEvent(kVXErrNullObject, "sxmainwindow.qt", __LINE__);
    // Settings are baked into the pixels written (the settings service's
    // render of the edit stack); settings that cannot be rendered fail the
    // save and write nothing.
    VXNDPresetWrapper* wrapper =
        preset ? new VXNDPresetWrapper(QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(preset)),
                                                  int(CFDataGetLength(preset))),
                                       1)
               : nullptr;
    const VXResult err = SXDocMgr::instance()->saveDocumentWithPreset(doc, wrapper, 1, true);
    if (wrapper) wrapper->Release();
    if (err != kVXNoErr && err != kVXErrCancelled) VX_LOG_EVENT(err);
    return err;
}

VXResult SXMainWindow::createDocument(const VXRect& bounds, int32_t mode, VXColorProfile* profile,
                                      int32_t depth, int32_t planes, int32_t densityUnit, double hRes,
                                      double vRes, KMFDoc** doc) {
    if (!doc) return VX_LOG_EVENT(kVXErrNullObject);
    *doc = nullptr;
    // The library logs the parameters it refuses.
    VXDocOwner native(VXDocCreateWithParams(bounds, mode, depth, planes, densityUnit, hRes, vRes));
    if (!native) return kVXErrInternal;
    VXDocSetColorProfile(native, profile);
    auto* made = new SXDoc();
    const VXResult err = made->loadNativeDoc(native, 0, 0, 1, false);
    if (err) {
        made->Release();
        return err;
    }
    // The caller's reference is the one the document was made with.
    ++mHandedOutDocs[made];
    *doc = made;
    return kVXNoErr;
}

void SXMainWindow::releaseDocument(KMFDoc* doc) {
    if (!doc) return;
    auto* sxDoc = dynamic_cast<SXDoc*>(doc);
    auto it = sxDoc ? mHandedOutDocs.find(sxDoc) : mHandedOutDocs.end();
    if (it == mHandedOutDocs.end()) {
        // Not ours to free: releasing it would take a reference its owner
        // still counts on.
        VX_LOG_EVENT(kVXErrInternal);
        return;
    }
    if (--it.value() == 0) mHandedOutDocs.erase(it);
    sxDoc->Release();
}

VXResult SXMainWindow::saveDocument(VXDoc* doc, bool flag) {
    auto* made = new SXDoc();
    VXResult err = made->loadNativeDoc(doc, 0, -1, 0, false); // logged where it failed
    if (!err) {
        if (VXMetaDataRef metadata = VXDocGetMetaData(doc))
            if (VXDocRef own = made->document()) VXDocSetMetaData(own, metadata);
        // The module asks for the write: a fresh document counts as clean,
        // which the window's save would take as nothing to do.
        made->setDocState(1);
        err = SXDocMgr::instance()->saveDocumentWithPreset(made, nullptr, 1, flag);
        if (err != kVXNoErr && err != kVXErrCancelled) VX_LOG_EVENT(err);
    }
    made->Release();
    return err;
}

CFStringRef SXMainWindow::lastEditFolder() {
    const VXQtPath folder = SXDocMgr::instance()->keptEditOptions().sourceFolder;
    if (folder.isEmpty()) return nullptr;
    return VXCFStringCreateFromStd(folder.toString().toStdString());
}

void SXMainWindow::print() {
    KMFPluginInterface* module = currentModule();
    SXPlugin* plugin = currentPlugin();
    if (!module || !plugin) return;
    const bool browse = SXPlugin::isAnyBrowsePlugin(plugin);
    if (!browse && !SXPlugin::isResizePlugin(plugin) && !SXPlugin::isProcessPlugin(plugin)) return;
    // The browse selection comes from the grid through the browse
    // controller; without a grid there is no selection to print.
    IBRGridLink* grid = nullptr;
    if (browse) {
        auto* browsePlugin = dynamic_cast<BRPlugin*>(module);
        grid = browsePlugin && browsePlugin->controller() ? browsePlugin->controller()->gridLink() : nullptr;
        if (!grid) {
            notAvailable("Printing a browse selection");
            return;
        }
    }
    // Made on first use and kept with the window: it keeps the print
    // settings of the run before.
    if (!mPrintController) {
        mPrintController = new VXPrintController(this);
        // The dialog holds browse's own preview work while its pages load.
        VXPrintController::neighbours().pausePreviews = [](bool pause) {
            BRPlugin* browse = BRPlugin::existingInstance();
            if (browse && browse->controller()) browse->controller()->pausePreviews(pause);
        };
    }
    if (!VXPrintController::hasDialogFactory()) VXPrintDialog::installFactory();
    if (browse) {
        mPrintController->setDocumentSource(nullptr);
        mPrintController->setSelection(VXExploreService::sharedInstance(), grid->selectedPhotoKeys(),
                                       grid->mostSelectedKey());
    } else {
        mPrintController->setDocumentSource(module);
    }
    const VXResult err = mPrintController->print(this);
    if (err != kVXNoErr && err != kVXErrCancelled) VX_LOG_EVENT(err);
}

void SXMainWindow::showBruskoExample() {
    if (settings()->showBruskoExampleDialog()) notAvailable("The smart-brush example dialog");
}

void SXMainWindow::testCrash() {
    // Crash reporting is not part of this build, so a deliberate crash would
    // only lose the user's work: refused.
    notAvailable("Crash reporting");
}

bool SXMainWindow::canWriteToLocation(const QString& path) {
    return SXUtils::canWriteToLocation(path);
}

KMFSettings* SXMainWindow::settingsStore() {
    return settings()->store();
}

bool SXMainWindow::applyLensCorrectionToRaw() {
    return settings()->applyLensCorrectionToRaw();
}

// =====================================================================================
// View toggles
// =====================================================================================

void SXMainWindow::copyMaskFlags(VXCoreViewController* controller) const {
    if (controller) controller->setMaskDisplayFlags(mMaskOverlayOn, mClippingMaskOn, mFocusPeakingMaskOn);
}

int SXMainWindow::connectDisplayModeButton() {
    disconnect(mDisplayModeButtonConnection);
    disconnect(mDisplayModeHubConnection);
    mDisplayModeButtonConnection =
        connect(mUi->mDisplayModeButton, &TessolDisplayModeToolButton::displayModeActivated, this,
                &SXMainWindow::onDisplayModeActivated);
    mDisplayModeHubConnection =
        connect(SXEmitter::instance(), &SXEmitter::displayModeChanged, mUi->mDisplayModeButton,
                &TessolDisplayModeToolButton::setDisplayMode);
    return kVXNoErr;
}

bool SXMainWindow::disconnectDisplayModeButton() {
    disconnect(mDisplayModeButtonConnection);
    disconnect(mDisplayModeHubConnection);
    // The single view again (false without a target document).
    const bool shown = setDisplayMode(kVXPreviewDisplayModeSingle, true);
    if (!shown) {
        const QSignalBlocker block(mUi->mDisplayModeButton);
        mUi->mDisplayModeButton->setDisplayMode(kVXPreviewDisplayModeSingle);
    }
    return shown;
}

void SXMainWindow::connectMaskModeButton() {
    connect(mUi->mMaskModeButton, SIGNAL(clicked()), this, SLOT(toggleMaskModeButton()),
            Qt::UniqueConnection);
}

bool SXMainWindow::disconnectMaskModeButton() {
    return mUi->mMaskModeButton->disconnect();
}

void SXMainWindow::setMaskModeButtonChecked(bool checked) {
    mUi->mMaskModeButton->setChecked(checked);
}
void SXMainWindow::setMaskModeButtonEnabled(bool enabled) {
    mUi->mMaskModeButton->setEnabled(enabled);
}
void SXMainWindow::updateMaskModeButton(bool checked) {
    setMaskModeButtonChecked(checked);
}

void SXMainWindow::setMaskOverlayVisible(bool on) {
    mMaskOverlayOn = on;
    if (on) mClippingMaskOn = mFocusPeakingMaskOn = false;
    setMaskModeButtonChecked(on);
    if (isSoftProofEnabled()) setSoftProofEnabled(false);
    if (VXCoreViewController* controller = displayViewController()) {
        copyMaskFlags(controller);
        if (KMFPluginInterface* module = currentModule()) module->didChangeMaskPreviewMode();
        controller->setNeedsImage();
    }
}

void SXMainWindow::setClippingMaskVisible(bool on) {
    mClippingMaskOn = on;
    if (on) mMaskOverlayOn = mFocusPeakingMaskOn = false;
    setMaskModeButtonChecked(mMaskOverlayOn);
    if (VXCoreViewController* controller = displayViewController()) {
        copyMaskFlags(controller);
        controller->setNeedsImage();
    }
}

void SXMainWindow::setFocusPeakingMaskVisible(bool on) {
    mFocusPeakingMaskOn = on;
    if (on) mMaskOverlayOn = mClippingMaskOn = false;
    setMaskModeButtonChecked(mMaskOverlayOn);
    if (VXCoreViewController* controller = displayViewController()) {
        copyMaskFlags(controller);
        controller->setNeedsImage();
    }
}

void SXMainWindow::toggleMaskMode() {
    setMaskOverlayVisible(!isMaskOverlayVisible());
}
void SXMainWindow::toggleMaskModeButton() {
    toggleMaskMode();
}

bool SXMainWindow::clippingEnabled() {
    SXFrameDocument* doc = target();
    return doc && doc->colorModeForView(VXPreviewDisplayModeViewIndex(mDisplayMode)) == kVXColorCheckClipping;
}

bool SXMainWindow::focusPeakingEnabled() {
    SXFrameDocument* doc = target();
    return doc &&
           doc->colorModeForView(VXPreviewDisplayModeViewIndex(mDisplayMode)) == kVXColorCheckFocusPeaking;
}

void SXMainWindow::enableClippingMask(bool on) {
    SXFrameDocument* doc = target();
    if (doc && doc->isAttachedToView()) setClippingMaskVisible(on);
}

void SXMainWindow::enableFocusPeakingMask(bool on) {
    SXFrameDocument* doc = target();
    if (doc && doc->isAttachedToView()) setFocusPeakingMaskVisible(on);
}

void SXMainWindow::connectSoftProofButton() {
    connect(mUi->mSoftProofButton, SIGNAL(clicked()), this, SLOT(toggleSoftProofButton()),
            Qt::UniqueConnection);
}

bool SXMainWindow::disconnectSoftProofButton() {
    return mUi->mSoftProofButton->disconnect();
}
void SXMainWindow::setSoftProofButtonEnabled(bool enabled) {
    mUi->mSoftProofButton->setEnabled(enabled);
}
void SXMainWindow::toggleSoftProofButton() {
    toggleSoftProof();
}

void SXMainWindow::setSoftProofEnabled(bool on) {
    if (!mSoftProof) return;
    mSoftProof->setEnabled(on);
    mUi->mSoftProofButton->setChecked(on);
    applySoftProof();
}

void SXMainWindow::toggleSoftProof() {
    if (isSoftProofEnabled()) {
        setSoftProofEnabled(false);
        return;
    }
    setMaskOverlayVisible(false);
    setPreviewEnabled(true);
    setSoftProofEnabled(true);
}

bool SXMainWindow::isSoftProofEnabled() {
    return mSoftProof && mSoftProof->isEnabled();
}

void SXMainWindow::setSoftProofProfileName(const QString& name) {
    if (!mSoftProof) return;
    mSoftProof->setProfileName(name);
    applySoftProof();
}

QString SXMainWindow::softProofProfileName() {
    return mSoftProof ? mSoftProof->profileName() : QString();
}

void SXMainWindow::setSoftProofRenderIntent(int intent) {
    if (!mSoftProof) return;
    mSoftProof->setRenderIntent(intent);
    applySoftProof();
}

int SXMainWindow::softProofRenderIntent() {
    return settings()->softProofRenderIntent();
}

void SXMainWindow::setSoftProofSimulatePaperAndInk(bool on) {
    if (!mSoftProof) return;
    mSoftProof->setSimulatePaperAndInk(on);
    applySoftProof();
}

bool SXMainWindow::softProofSimulatePaperAndInk() {
    return settings()->softProofSimulatePaperAndInk();
}

void SXMainWindow::setSoftProofGamutCheck(bool on) {
    if (!mSoftProof) return;
    mSoftProof->setGamutCheck(on);
    applySoftProof();
}

bool SXMainWindow::softProofGamutCheck() {
    return settings()->softProofGamutCheck();
}

void SXMainWindow::applySoftProof() {
    // The controller that draws the photo: the edit module's own preview.
    VXCoreViewController* controller = displayViewController();
    if (!controller || !mSoftProof) return;
    copyMaskFlags(controller);
    VXCoreStackSoftProof* proof = nullptr;
    QColor background;
    if (mSoftProof->isEnabled()) {
        proof = mSoftProof->createStackSoftProof();
        controller->setSoftProof(proof);
        background = mSoftProof->paperColor();
    } else {
        controller->setSoftProof(nullptr);
        background = settings()->previewBackgroundColor();
    }
    controller->setBackgroundColor(background);
    if (KMFPluginInterface* module = currentModule()) module->didChangeSoftProofMode();
    controller->setNeedsImage();
    if (proof) proof->Release();
}

void SXMainWindow::installPreviewButton(QObject* receiver, const char* member) {
    SXFrameDocument* doc = target();
    if (!doc) return;
    delete mPreviewOffOverlay.data();
    VXCoreViewController* controller = doc->viewController();
    QWidget* view =
        controller && controller->view() ? static_cast<QWidget*>(controller->view()) : mUi->mPreviewNew;
    mPreviewOffOverlay = new SXPreviewOffOverlay(this, view);
    disconnect(mPreviewButtonConnection);
    mPreviewButtonConnection =
        connect(mUi->mPreviewButton, &QAbstractButton::clicked, this, &SXMainWindow::togglePreviewButton);
    if (receiver && member) connect(mUi->mPreviewButton, SIGNAL(clicked()), receiver, member);
}

bool SXMainWindow::removePreviewButton() {
    delete mPreviewOffOverlay.data();
    mPreviewOffOverlay = nullptr;
    disconnect(mPreviewButtonConnection);
    return QObject::disconnect(mUi->mPreviewButton, SIGNAL(clicked()), nullptr, nullptr);
}

void SXMainWindow::setPreviewButtonState(bool previewOn, bool updateOverlay) {
    mUi->mPreviewButton->setChecked(!previewOn);
    mUi->mPreviewButton->setText(previewOn ? tr("Preview") : tr("Original"));
    if (updateOverlay && mPreviewOffOverlay) {
        if (auto* overlay = qobject_cast<SXPreviewOffOverlay*>(mPreviewOffOverlay.data()))
            overlay->updateDisplayMode(mDisplayMode);
        mPreviewOffOverlay->setVisible(!previewOn);
    }
}

void SXMainWindow::setPreviewButtonEnabled(bool enabled) {
    mUi->mPreviewButton->setEnabled(enabled);
}
void SXMainWindow::togglePreviewButton() {
    setPreviewEnabled(!isPreviewEnabled());
}

void SXMainWindow::setPreviewEnabled(bool on) {
    mPreviewOn = on;
    setPreviewButtonState(on, true);
    VXCoreViewController* controller = displayViewController();
    if (!controller) controller = mPreviewCtrlr;
    if (!controller) return;
    if (isSoftProofEnabled()) setSoftProofEnabled(false);
    controller->setPreviewOn(mPreviewOn);
    if (KMFPluginInterface* module = currentModule()) module->didChangePreviewMode();
    controller->setNeedsImage();
}

void SXMainWindow::setDisplayModeButtonEnabled(bool enabled) {
    mUi->mDisplayModeButton->setEnabled(enabled);
}

bool SXMainWindow::setDisplayMode(VXPreviewDisplayMode mode, bool) {
    SXFrameDocument* doc = target();
    VXCoreViewController* own = currentModuleIs(kVXKMFPluginIDProcess) ? mPreviewCtrlr : nullptr;
    if (!doc && !own) return false;
    mDisplayMode = mode;
    bool changed = false;
    if (own) {
        own->setDisplayMode(mode);
        own->setNeedsDisplay(false);
        changed = true;
    } else {
        changed = doc->setDisplayMode(mode);
    }
    if (changed) SXEmitter::instance()->emitDisplayModeChanged(mode);
    const QSignalBlocker block(mUi->mDisplayModeButton);
    mUi->mDisplayModeButton->setDisplayMode(mode);
    return true;
}

void SXMainWindow::setPreviewBackgroundColor(const QColor& color) {
    settings()->setPreviewBackgroundColor(color);
    SXEmitter::instance()->emitPreviewBackgroundColorChanged(color);
    if (isSoftProofEnabled()) setSoftProofEnabled(false);
    if (VXCoreViewController* controller = targetViewController()) {
        controller->setBackgroundColor(color);
        controller->setNeedsDisplay(true);
    }
}

QColor SXMainWindow::previewBackgroundColor() {
    return settings()->previewBackgroundColor();
}

// =====================================================================================
// Sleep, wake, screens, window state
// =====================================================================================

void SXMainWindow::onComputerSleep() {
    if (mPreviewCtrlr) mPreviewCtrlr->onComputerSleep();
    if (mNavCtrlr) mNavCtrlr->onComputerSleep();
}

void SXMainWindow::onComputerWake() {
    if (mPreviewCtrlr) mPreviewCtrlr->onComputerWake();
    if (mNavCtrlr) mNavCtrlr->onComputerWake();
}

void SXMainWindow::refreshMonitorProfile() {
    QString profile;
    if (SXUtils::getMonitorColorProfile(this, &profile) != kVXNoErr) return;
    applyDisplayProfile(profile);
    if (!mSoftProof) return;
    mSoftProof->setDeviceName(profile);
    if (mSoftProof->isEnabled()) applySoftProof();
}

void SXMainWindow::applyDisplayProfile(const QString& profile) {
    // The previews are converted for the monitor the window is on; a
    // change shows with the next render.
    for (VXCoreViewController* c : {mPreviewCtrlr, static_cast<VXCoreViewController*>(mNavCtrlr)})
        if (c) c->setDisplayProfileName(profile);
}

void SXMainWindow::onScreenChanged(QScreen* screen) {
    if (!screen) return;
    refreshMonitorProfile();
    fitMinimumSizeToScreen(screen);
}

void SXMainWindow::fitMinimumSizeToScreen(QScreen* screen) {
    // The frame's own minimum, unless the screen is smaller: a window larger
    // than its screen loses its footer and right-hand side off the edge.
    // The side panels fold to make the room (fitSidePanels).
    if (!screen) return;
    if (!mFrameMinimum.isValid()) mFrameMinimum = minimumSize();
    const QSize available = screen->availableGeometry().size();
    setMinimumSize(mFrameMinimum.boundedTo(available));
}

void SXMainWindow::onWindowStateChanged(Qt::WindowStates state) {
    if (!mMinimizedByApp) return;
    // The application's own minimise reaches here too, at once or (on some
    // platforms) a little later; it keeps the mark. Any other state ends it.
    if (state == Qt::WindowMinimized) return;
    SXPluginMgr* mgr = SXPluginMgr::instance();
    if (!currentModule() && !mgr->runState()->hasProxyRun() && !mgr->runState()->conduitRunActive())
        mgr->switchToHomePlugin();
    mMinimizedByApp = false;
}

void SXMainWindow::minimizeByApp() {
    setWindowState(windowState() | Qt::WindowMinimized);
    mMinimizedByApp = true;
}

void SXMainWindow::saveWindowGeometry() {
    if (!mLaunchFinished) return;
    const Qt::WindowStates state = windowState();
    SXSettings* s = settings();
    if (!isMaximizingWindow() && !(state & Qt::WindowMaximized) && !(state & Qt::WindowFullScreen) &&
        !(state & Qt::WindowMinimized)) {
        s->setMainWindowPosition(pos());
        s->setMainWindowSize(size());
    }
    s->setMainWindowState((state & Qt::WindowMaximized) ? uint32_t(Qt::WindowMaximized)
                                                        : uint32_t(Qt::WindowNoState));
    s->saveMainWindowGeometry();
}

// The first run's placement on an available area: 1280 x 720 centred, or the
// whole area when the area does not strictly hold a 1280 x 720 rectangle from
// its top-left corner (the far corner on the area's edge counts as outside).
// The corner is taken from the area's own origin, so a primary screen that
// does not start at (0, 0) is judged by its size like any other.
QRect SXMainWindowFirstRunGeometry(const QRect& available) {
    QSize size(1280, 720);
    const QPoint corner(available.left() + size.width(), available.top() + size.height());
    const bool inside = corner.x() > available.left() && corner.x() < available.right() &&
                        corner.y() > available.top() && corner.y() < available.bottom();
    if (!inside) size = available.size();
    // An odd difference rounds towards the top-left, inside the area.
    return QRect(QPoint(available.left() + (available.width() - size.width()) / 2,
                        available.top() + (available.height() - size.height()) / 2),
                 size);
}

void SXMainWindow::restoreWindowGeometry() {
    setUpdatesEnabled(false);
    SXSettings* s = settings();
    s->loadMainWindowGeometry();
    QPoint position = s->mainWindowPosition();
    QSize size = s->mainWindowSize();
    const uint32_t state = s->mainWindowState();
    if (position == QPoint(-1, -1) || !size.isValid()) {
        QScreen* primary = QGuiApplication::primaryScreen();
        const QRect available = primary ? primary->availableGeometry() : QRect(0, 0, 1280, 720);
        const QRect placed = SXMainWindowFirstRunGeometry(available);
        position = placed.topLeft();
        size = placed.size();
        s->setMainWindowPosition(position);
        s->setMainWindowSize(size);
        s->saveMainWindowGeometry();
    } else {
        bool onScreen = false;
        for (QScreen* screen : QGuiApplication::screens())
            onScreen = onScreen || screen->geometry().contains(position);
        if (!onScreen) position = QPoint(16, 48); // a monitor was removed
    }
    mSavedPosition = position;
    // The frame's top-left and the client size, as they were saved, so a
    // window does not creep by its frame from run to run.
    resize(size);
    move(position);
    mCurrentScreen = mLastScreen = QGuiApplication::screenAt(position);
    if (state & Qt::WindowMaximized) setWindowState(windowState() | Qt::WindowMaximized);
    setUpdatesEnabled(true);
}

void SXMainWindow::setAppIcon() {
    static const QImage icon = VXWidgetsGetAppIconAsImage(24, devicePixelRatioF());
    mUi->mAppIcon->setPixmap(QPixmap::fromImage(icon));
    mUi->mAppIcon->setMaximumSize(mUi->mAppIconContainer->minimumSize());
    mUi->mAppIcon->setScaledContents(true);
}

// =====================================================================================
// Functional-test hooks
// =====================================================================================

namespace {
QSplitter* splitterNamed(const Ui::SXMainWindow& ui, const QString& name) {
    if (name == QLatin1String("mHorzSplitter")) return ui.mHorzSplitter;
    if (name == QLatin1String("mVertSplitter")) return ui.mVertSplitter;
    return nullptr;
}
} // namespace

QVariantList SXMainWindow::splitterSizes(const QString& splitterName) const {
    QVariantList out;
    if (QSplitter* splitter = splitterNamed(*mUi, splitterName))
        for (int size : splitter->sizes())
            out << size;
    return out;
}

bool SXMainWindow::moveSplitter(const QString& splitterName, const QVariantList& sizes) {
    QSplitter* splitter = splitterNamed(*mUi, splitterName);
    if (!splitter || sizes.size() != splitter->count()) return false;
    QList<int> list;
    for (const QVariant& v : sizes)
        list << qMax(0, v.toInt());
    splitter->setSizes(list);
    if (splitter == mUi->mHorzSplitter)
        onHorzSplitterMoved(0, 1);
    else
        onVertSplitterMoved(0, 1);
    return true;
}

QString SXMainWindow::lernixPage() const {
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    return SXToolbox::lernixPage(config && config->isSuiteProduct());
}

QVariantList SXMainWindow::windowGeometry() const {
    return {x(), y(), width(), height()};
}
QStringList SXMainWindow::leftTabsShown() const {
    const TessolTabbedWidget* tabs = mUi->mLeftTabbedWidgetBrowseAndNDE;
    QWidget* panel = mUi->mLeftPanel;
    QStringList out;
    for (const QString& name : tabs->tabNames()) {
        const QAbstractButton* button = tabs->tabButton(name);
        if (!button || !tabs->isTabVisible(name)) continue;
        const QRect inPanel(button->mapTo(panel, QPoint(0, 0)), button->size());
        const bool whole = panel->rect().contains(inPanel);
        out << QStringLiteral("%1|%2|%3").arg(tabs->tabText(name), button->text(), whole ? "1" : "0");
    }
    return out;
}
void SXMainWindow::moveWindowTo(int x, int y) {
    move(x, y);
}
void SXMainWindow::resizeWindowTo(int width, int height) {
    resize(width, height);
}

namespace {

QList<QAbstractButton*> shownButtons(QWidget* well) {
    QList<QAbstractButton*> buttons;
    if (!well) return buttons;
    for (QAbstractButton* b : well->findChildren<QAbstractButton*>())
        if (b->isVisibleTo(well)) buttons.append(b);
    std::stable_sort(buttons.begin(), buttons.end(), [well](QAbstractButton* a, QAbstractButton* b) {
        return a->mapTo(well, QPoint()).y() < b->mapTo(well, QPoint()).y();
    });
    return buttons;
}

} // namespace

QWidget* SXMainWindow::rightBumperWell(const QString& well) const {
    return well == QLatin1String("modules")   ? static_cast<QWidget*>(mUi->mPluginsWell)
           : well == QLatin1String("utility") ? static_cast<QWidget*>(mUi->mUtilityToolWell)
           : well == QLatin1String("bottom")  ? static_cast<QWidget*>(mUi->mRightBottomUtilityToolWell)
                                              : nullptr;
}

QStringList SXMainWindow::rightBumperButtons(const QString& well) const {
    QWidget* w = rightBumperWell(well);
    QStringList texts;
    for (QAbstractButton* b : shownButtons(w))
        texts.append(b->text());
    return texts;
}

bool SXMainWindow::clickRightBumperButton(const QString& well, const QString& text) {
    QWidget* w = rightBumperWell(well);
    for (QAbstractButton* b : shownButtons(w))
        if (b->text() == text) {
            b->click();
            return true;
        }
    return false;
}

QList<QAbstractButton*> SXMainWindow::footerButtons() const {
    return {static_cast<QAbstractButton*>(mUi->mButtonSave), static_cast<QAbstractButton*>(mUi->mButtonClose),
            static_cast<QAbstractButton*>(mUi->mButtonResetAll),
            static_cast<QAbstractButton*>(mUi->mButtonSync)};
}

QStringList SXMainWindow::buttonStates(const QString& well) const {
    const QList<QAbstractButton*> buttons =
        well == QLatin1String("footer") ? footerButtons() : shownButtons(rightBumperWell(well));
    QStringList states;
    for (QAbstractButton* b : buttons)
        if (b->isVisibleTo(this))
            states << (b->text().isEmpty() ? b->toolTip() : b->text()) + (b->isEnabled() ? "=1" : "=0");
    return states;
}

bool SXMainWindow::clickFooterButton(const QString& text) {
    for (QAbstractButton* b : footerButtons())
        if (b->text() == text) {
            if (!b->isEnabled() || !b->isVisibleTo(this)) return false;
            b->click();
            return true;
        }
    return false;
}

bool SXMainWindow::clickViewModeButton(int mode) {
    if (mode < 0 || mode >= TessolViewModeWidget::kViewModeCount) return false;
    QAbstractButton* b = mUi->mViewModeWidget->button(static_cast<TessolViewModeWidget::ViewMode>(mode));
    if (!b || !b->isEnabled() || !b->isVisibleTo(this)) return false;
    b->click();
    return true;
}

bool SXMainWindow::clickNavigatorButton(const QString& text) {
    auto* navigator = dynamic_cast<SXNavigatorCtrlr*>(navigatorCtrlr());
    if (!navigator || !navigator->pane()) return false;
    // The pane holds the header's tabs (Navigator, Info ...) and the body.
    for (QAbstractButton* b : navigator->pane()->findChildren<QAbstractButton*>())
        if (b->text() == text) {
            if (!b->isEnabled() || !b->isVisibleTo(this)) return false;
            b->click();
            return true;
        }
    return false;
}

QStringList SXMainWindow::navigatorHistoryRows() const {
    QStringList rows;
    auto* navigator = dynamic_cast<SXNavigatorCtrlr*>(const_cast<SXMainWindow*>(this)->navigatorCtrlr());
    const TessolNavigatorLoupeControlsWidget* loupe =
        navigator && navigator->navigator() ? navigator->navigator()->loupe() : nullptr;
    const QUndoView* history = loupe ? loupe->findChild<QUndoView*>() : nullptr;
    const QAbstractItemModel* model = history ? history->model() : nullptr;
    for (int row = 0; model && row < model->rowCount(); ++row)
        rows << model->index(row, 0).data().toString();
    return rows;
}

bool SXMainWindow::clickNavigatorHistoryRow(int row) {
    auto* navigator = dynamic_cast<SXNavigatorCtrlr*>(navigatorCtrlr());
    TessolNavigatorLoupeControlsWidget* loupe =
        navigator && navigator->navigator() ? navigator->navigator()->loupe() : nullptr;
    QUndoView* history = loupe ? loupe->findChild<QUndoView*>() : nullptr;
    const QAbstractItemModel* model = history ? history->model() : nullptr;
    if (!model || row < 0 || row >= model->rowCount() || !history->isVisibleTo(this) || !history->isEnabled())
        return false;
    const QModelIndex index = model->index(row, 0);
    history->scrollTo(index);
    const QPoint at = history->visualRect(index).center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, history->viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(history->viewport(), &event);
    }
    return true;
}

QStringList SXMainWindow::filmstripCells() const {
    QStringList names;
    TessolFilmstripController* c = mFilmstrip ? mFilmstrip->controller() : nullptr;
    IFilmstripLeader* leader = mFilmstrip ? mFilmstrip->leader() : nullptr;
    if (!c || !leader || !mFilmstrip->widget()->isVisibleTo(this)) return names;
    for (const VXExploreKey& key : c->keys())
        names << QFileInfo(leader->getObjectPathByID(key).toString()).fileName();
    return names;
}

bool SXMainWindow::clickFilmstripCell(int index) {
    return clickFilmstripCell(index, false);
}

bool SXMainWindow::clickFilmstripCell(int index, bool extend) {
    TessolFilmstripController* c = mFilmstrip ? mFilmstrip->controller() : nullptr;
    TessolGraphicsView* view = mFilmstrip ? mFilmstrip->view() : nullptr;
    if (!c || !view || !mFilmstrip->widget()->isVisibleTo(this) || index < 0 || index >= c->itemCount())
        return false;
    c->ensureItemVisible(c->keyAt(index));
    // The middle of the part of the cell the strip shows (a low strip shows
    // the top of its cells).
    const QRect shown =
        view->mapFromScene(QRectF(c->layout().cellRect(index))).boundingRect() & view->viewport()->rect();
    if (shown.isEmpty()) return false;
    const QPoint at = shown.center();
    const QPoint global = view->viewport()->mapToGlobal(at);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, global, Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          extend ? Qt::ControlModifier : Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &event);
    }
    return true;
}

bool SXMainWindow::saveFilmstripCellImage(int index, const QString& path) const {
    TessolFilmstripController* c = mFilmstrip ? mFilmstrip->controller() : nullptr;
    if (!c || !mFilmstrip->widget()->isVisibleTo(this) || index < 0 || index >= c->itemCount()) return false;
    const BrowserItem* item = c->browserItemForKey(c->keyAt(index));
    const QImage drawn = item ? item->drawnImage() : QImage();
    return !drawn.isNull() && drawn.save(path, "PNG");
}

QStringList SXMainWindow::filmstripMenuEntries() const {
    QStringList entries;
    if (!mAppFilmstrip || !mFilmstrip || !mFilmstrip->widget()->isVisibleTo(this)) return entries;
    std::unique_ptr<QMenu> menu(mAppFilmstrip->createContextMenu());
    if (!menu) return entries;
    for (const QAction* action : menu->actions())
        entries << (action->isSeparator() ? QStringLiteral("-")
                                          : action->text() + (action->isEnabled() ? "|e" : "|d"));
    return entries;
}

QStringList SXMainWindow::filmstripMenuOffEntries() const {
    QStringList entries;
    if (!mAppFilmstrip || !mFilmstrip || !mFilmstrip->widget()->isVisibleTo(this)) return entries;
    std::unique_ptr<QMenu> menu(mAppFilmstrip->createContextMenu());
    if (!menu) return entries;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator() || action->isEnabled()) continue;
        // Only a reason the menu shows counts.
        const bool own = menu->toolTipsVisible() && action->toolTip() != QAction(action->text()).toolTip();
        entries << action->text() + QLatin1Char('|') + (own ? action->toolTip() : QString());
    }
    return entries;
}

bool SXMainWindow::triggerFilmstripMenuEntry(const QString& text) {
    if (!mAppFilmstrip || !mFilmstrip || !mFilmstrip->widget()->isVisibleTo(this)) return false;
    std::unique_ptr<QMenu> menu(mAppFilmstrip->createContextMenu());
    if (!menu) return false;
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && !action->menu() && action->isEnabled() && action->text() == text) {
            action->trigger();
            return true;
        }
    return false;
}

double SXMainWindow::viewMagnification() const {
    VXCoreViewController* view = const_cast<SXMainWindow*>(this)->viewController();
    return view ? double(view->effectiveMag()) : 0.0;
}

void SXMainWindow::showViewMode(int viewIndex, bool filmstripAvailable) {
    setViewMode(static_cast<KMFViewIndex>(viewIndex), filmstripAvailable);
}

#include "moc_sxmainwindow.cpp"
