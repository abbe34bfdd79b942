#pragma once
// The single main window. It is the frame the modules fill and the module
// host they reach it through (KMFHost): a left bumper of tool wells, the
// side panels and the preview between them, a right bumper with the module
// buttons, a footer bar and the filmstrip. It keeps the preview state every
// module shares (mask displays, preview on/off, soft proof, display mode,
// background), remembers its layout per module (side panels, splitters,
// filmstrip) and its geometry between runs, and ends the run in order. The
// local server's requests are routed by its SXLocalServerRouter.
//
// Built in two stages: the constructor makes the form and its members, init
// (before the splash) the title, menu bar, bumper buttons and colour
// management; appDidFinishLaunching runs the start-up chain once the window
// is shown.

#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QMutex>
#include <QPoint>
#include <QRect>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariantList>

#include <functional>
#include <memory>

#include "sxframeneighbours.h"
#include "sxinitchain.h"
#include "sxpluginneighbours.h"
#include "sxsettingswrapper.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXPreviewDisplayMode.h"
#include "vx/framework/VXQtServer.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolViewModeWidget.h"

class VXPrintController;
class SXDocFilmstripLeader;
class SXFilmstrip;
class BRCommonMetadataController;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class SXDoc;
class SXLocalServerRouter;
class SXMainWindowFiles;
class BRSecondaryWindowController;
class QKeyEvent;
class QMenuBar;
class KMFPluginInfo;
class KMFPluginInterface;
class QScreen;
class SXPlugin;
class SXSoftProof;
class SXShareJob;
class KMFShareService;
class QMenu;
struct SXStartupState;
class SXToolViewCtrlr;
class SXToolbox;
class SXNimbrelControlCenter;
class TessolDoubleArrowButton;
class TessolFilmstrip;
class TessolFilterBrowser;
class CXStylePreviewCtrlr;
class TessolPresetBrowser;
class TessolPresetBrowserFacade;
class TessolScrollArea;
class TessolToolbar;
class VXCoreViewControllerNav;
namespace Ui {
class SXMainWindow;
}

// The first run's placement of the window on a screen's available area.
QRect SXMainWindowFirstRunGeometry(const QRect& available);

class SXMainWindow : public TessolMainWindow, public KMFHost, public SXPluginWindow {
    Q_OBJECT
public:
    explicit SXMainWindow(QWidget* parent = nullptr);
    ~SXMainWindow() override;

    // The process-wide window (null before it is built and after it is gone).
    static SXMainWindow* instance();
    // The form: every widget of the window by its object name.
    Ui::SXMainWindow* form() const { return mUi.get(); }

    // ---- Start-up ------------------------------------------------------------
    // Display initialisation, before the splash is shown: 0, or the code of
    // the first failing step.
    VXResult init();
    VXResult initializeOpenGL();
    VXResult initializeCMS();
    void initializeMenuBar();
    void initializePrint();
    // The share button and its menu: the framework's share services and the
    // publishing entry.
    void initializeSharing();
    void addShareItems(QMenu* menu);
    // Shares through a service (by its name): the current module's image,
    // or the browse selection. Tests read the job and set how long the
    // finished job (and its temporary files) stays.
    // Share > SmugMug: the browse selection to the publish dialog.
    void publishSelection();
    void shareWithService(const QString& serviceName);
    SXShareJob* shareJob() const { return mShareJob; }
    TessolToolButton* shareButton() const { return mShareButton; }
    void setShareDeleteDelay(int milliseconds) { mShareDeleteDelay = milliseconds; }
    // Fills a share job; the default adds the current module. Tests add photos.
    void setShareFiller(std::function<void(SXShareJob*)> filler) { mShareFiller = std::move(filler); }
    VXResult initializeBumperArrows();
    VXResult initializeBumperHelpAndPrefs();
    // After the splash: the initialisation chain and the start-up work that
    // needs a shown window.
    VXResult appDidFinishLaunching(bool oneModuleMode);
    // The first-run greeting of the module the start shows (the browse
    // module's "Getting Started" springboard while it is due), once the
    // start's own open request ("--firstRun") has chosen that module.
    void runStartupFirstRun();
    VXResult initialize();
    // The links the server's routes reach (proxy, conduit, test route),
    // then the server itself through the router.
    VXResult initializeServer();
    SXLocalServerRouter* serverRouter() const { return mServerRouter; }
    // The steps of the chain (sxmainwindowinit.cpp), each a result code.
    VXResult initializePreviewViewAndPanes();
    VXResult migrateUserData();
    VXResult initializeServices();
    VXResult initializeFilmstrip();
    VXResult initializePresetBrowser();
    VXResult initializeFilterBrowser();
    // What the two browser steps share; the setup differs by browser.
    struct BrowserSetup;
    VXResult setUpPresetBrowser(const BrowserSetup& setup, TessolPresetBrowserFacade** facade);
    // Chooses and prepares the image-cache folder (first part of the
    // plug-in step).
    VXResult initializeImageCache();
    QString imageCacheFolder() const;
    // The browse disk-cache folder to use (may warn once per run).
    QString verifyDiskCacheLocation();
    // The chain's step names in order, and the last run's outcome.
    static QStringList initializeStepNames();
    SXInitChainResult lastInitResult() const { return mInitResult; }
    SXStartupState* startupState() const { return mStartup.get(); }
    // Whether the OpenGL check is switched off for a run without a display
    // (SCALORA_HEADLESS=1, honoured on the offscreen and minimal platforms
    // only).
    static bool openGLCheckSkipped();
    void importLegacyEffectsPresets();
    // Converts a legacy effects presets folder; installed by the converter.
    static void setLegacyPresetConverter(std::function<VXResult(const QString&)> converter);
    static QString legacyEffectsPresetsFolder();

    // Starts the module plug-ins with this window as their host and the
    // module-buttons well.
    VXResult initializePlugins();
    // After the modules started: the browse caches' one-time upgrade when
    // the catalog was converted from an older version (sxmainwindowinit.cpp).
    void upgradeBrowseCachesAfterCatalogUpgrade();

    bool launchFinished() const { return mLaunchFinished; }
    bool hasFinishedLaunching() const { return mLaunchFinished; }
    // File lists handed to the window, in arrival order (held until the
    // document open path takes them).
    QList<QStringList> openFilesQueue() const;
    QStringList saveFileFilters() const { return mSaveFileFilters; }
    // Opening, saving and closing documents (a child named "files").
    SXMainWindowFiles* files() const { return mFiles; }

    // ---- Neighbours ------------------------------------------------------------
    // The document manager (not owned; null restores the neutral one: no
    // documents).
    void setDocuments(SXFrameDocuments* documents);
    SXFrameDocuments* documents() const { return mDocuments; }
    // Runs the Preferences dialog (parent, page); until the preferences
    // subsystem installs it, showPreferences answers 1025.
    static void setPreferencesDialogRunner(std::function<int(QWidget*, int)> runner);

    // ---- For functional-test scripts (the test route) ----------------------------------------
    // The sizes of a splitter of the form, by object name (empty for an
    // unknown name).
    Q_INVOKABLE QVariantList splitterSizes(const QString& splitterName) const;
    // Sets a splitter's sizes as a drag by the user would; false for an
    // unknown name.
    Q_INVOKABLE bool moveSplitter(const QString& splitterName, const QVariantList& sizes);
    // [x, y, width, height] of the window.
    Q_INVOKABLE QVariantList windowGeometry() const;
    // The left panel's shown tabs, each as "text|shown|fits": the tab's whole
    // text, the text its button shows, and 1 when the button lies whole
    // inside the panel (0 when the panel cuts it).
    Q_INVOKABLE QStringList leftTabsShown() const;
    // The learning window's own page of this configuration, below the
    // pages folder ("Pages/lernix.html").
    Q_INVOKABLE QString lernixPage() const;
    Q_INVOKABLE void moveWindowTo(int x, int y);
    Q_INVOKABLE void resizeWindowTo(int width, int height);
    Q_INVOKABLE void showViewMode(int viewIndex, bool filmstripAvailable);
    // The texts of the shown buttons of the right bumper: the module buttons
    // ("modules"), the utility well under them ("utility") or the well at
    // its foot with Resize, Print and Share ("bottom"), top down.
    Q_INVOKABLE QStringList rightBumperButtons(const QString& well) const;
    // Clicks the shown button of that well with the text; false when none.
    Q_INVOKABLE bool clickRightBumperButton(const QString& well, const QString& text);
    QWidget* rightBumperWell(const QString& well) const; // null for an unknown name
    QList<QAbstractButton*> footerButtons() const;
    // The shown buttons of that well, or of the footer ("footer": Done,
    // Cancel, Reset All, Sync), as "name=1" when they can be clicked and
    // "name=0" when not; a button without text is named by its tool tip.
    Q_INVOKABLE QStringList buttonStates(const QString& well) const;
    // Clicks the footer's button with the text (Done, Cancel, Reset All, Sync) when
    // it is shown and enabled, as a user can; false otherwise.
    Q_INVOKABLE bool clickFooterButton(const QString& text);
    // Clicks the navigator pane's button with the text (its tabs: Navigator,
    // Info ...; under the overview: Fit, 100%, Clipping) when it is shown
    // and enabled; false otherwise.
    Q_INVOKABLE bool clickNavigatorButton(const QString& text);
    // Clicks the footer's view-mode button of the mode (0 grid, 1 detail, 2
    // filmstrip, 3 compare, 4 map) when it is shown and enabled, as a user
    // can; false otherwise.
    Q_INVOKABLE bool clickViewModeButton(int mode);
    // The rows the navigator pane's history list shows (its first row
    // stands for the photo as opened).
    Q_INVOKABLE QStringList navigatorHistoryRows() const;
    // Clicks a row of that list as the mouse does (the undo stack goes to
    // that step); false for a row it does not show.
    Q_INVOKABLE bool clickNavigatorHistoryRow(int row);
    // The magnification the main view draws at (1 at actual pixels).
    Q_INVOKABLE double viewMagnification() const;
    // The view the photo on screen is drawn in (the edit module's main
    // preview, or the target document's view); null without one.
    VXCoreViewController* shownViewController() const { return displayViewController(); }
    // The file names of the filmstrip's cells, left to right, while the
    // strip is shown (empty when it is hidden).
    Q_INVOKABLE QStringList filmstripCells() const;
    // A left click on the strip's cell at the index, as a user's mouse gives
    // it to the strip's view; false without a shown strip or such a cell.
    Q_INVOKABLE bool clickFilmstripCell(int index);
    // With `extend` the click holds Ctrl: the cell joins the selection.
    Q_INVOKABLE bool clickFilmstripCell(int index, bool extend);
    // The picture the strip's cell at the index showed when it was last
    // painted, written as PNG to the path; false without a shown strip, such
    // a cell or a picture in it (an empty cell).
    Q_INVOKABLE bool saveFilmstripCellImage(int index, const QString& path) const;
    // The entries of the menu a right click on the strip's selection opens,
    // top to bottom: "text|e" (enabled) or "text|d", "-" for a separator;
    // empty when no menu would show.
    Q_INVOKABLE QStringList filmstripMenuEntries() const;
    // Its entries that are off: "text|tooltip", the reason the menu shows
    // (empty without one).
    Q_INVOKABLE QStringList filmstripMenuOffEntries() const;
    // Chooses the enabled top-level entry of that menu with this text, as a
    // click on it does; false when there is none.
    Q_INVOKABLE bool triggerFilmstripMenuEntry(const QString& text);

    // ---- The window as the plug-in manager sees it (SXPluginWindow) --------------------------
    bool isClosing() const override { return mClosing; }
    bool isOnePluginMode() const override;
    bool shouldSwitchToPlugin(SXPluginSwitchInfo& info) override;
    void enableDocumentActions(bool enable) override;
    QString environmentType() const override { return currentEnvironmentName(); }
    void setEnvironment(const QString& name) override { showEnvironmentPage(name); }
    void setApplyCancelTexts(const QString& cancelText, const QString& applyText,
                             const QString& cancelToolTip, const QString& applyToolTip) override {
        setCloseSaveButtonTexts(cancelText, applyText, cancelToolTip, applyToolTip);
    }
    void setResetAllButtonVisible(bool visible) override;
    void setResetSyncButtonsVisible(bool sync, bool reset) override;
    void setSaveCloseVisible(bool visible) override { setCloseSaveButtonsVisible(visible); }
    void setRightBumperVisible(bool visible) override;
    void updateDocumentButtons() override;
    void verifyUnregisteredAboutToTriggerShortcuts() override {}
    QWidget* viewWidget() const override;

    // ---- Window operations beside the module host ------------------------------------------
    void showEnvironmentPage(const QString& name);
    QString currentEnvironmentName() const;
    void setCloseSaveButtonTexts(const QString& closeText, const QString& saveText,
                                 const QString& closeToolTip, const QString& saveToolTip);
    void setCloseSaveButtonsVisible(bool visible);
    QWidget* coreView() const override;
    QWidget* previewTopMiddleArea() const override;
    QWidget* frameCentralWidget() const override { return centralWidget(); }
    void showNDEToolOptionsPage();
    void showToolOptionsNDEPage() override { showNDEToolOptionsPage(); }
    void toggleWindowFullScreen() override;
    bool isMinimizedByApp() const { return mMinimizedByApp; }
    void minimizeByApp();
    TessolScrollArea* controlPanesScrollArea() const;
    void updateFooterMinimumWidths();
    void saveVertSplitterSizes();
    void equalizeBumperWidths();
    void updateToolWellsEnabled();
    void saveWindowGeometry();
    void restoreWindowGeometry();
    // Window titles: for a document (null: the target or none) and for the
    // browse module's location (empty: none).
    void setTitleForDocument(SXFrameDocument* document);
    void setBrowseTitle(const QString& location = QString());
    // The module switch check: true lets a switch to the target module go
    // ahead (it may warn, or offer to simplify a smart photo).
    bool shouldSwitchToPlugin(const KMFPluginInfo& target);
    bool canSyncSettings();
    bool canPastePrevious();
    void showSyncGettingStarted(bool forced);
    // The toolbox services (analytics, updates, web pages, greetings).
    SXToolbox* toolbox() const { return mToolbox; }
    VXPreviewDisplayMode currentToolMode();
    void applySoftProof();
    SXSoftProof* softProof() const { return mSoftProof.get(); }
    QMenuBar* appMenuBar() const { return mMenuBar; }
    TessolFilmstrip* widgetFilmstrip() const { return mFilmstrip; }
    TessolToolButton* printButton() const { return mPrintButton; }
    VXPrintController* printController() const { return mPrintController; }
    TessolDoubleArrowButton* leftToggleArrow() const { return mLeftToggleArrow; }
    TessolDoubleArrowButton* rightToggleArrow() const { return mRightToggleArrow; }
    TessolToolButton* prefsButton() const { return mPrefsButton; }
    TessolToolButton* lernixButton() const { return mLernixButton; }
    TessolToolButton* syncStatusButton() const { return mSyncStatusButton; }
    // The tool bar of the current module family (null when the current
    // module has none).
    SXToolViewCtrlr* currentToolViewCtrlr() const;
    SXToolViewCtrlr* toolViewCtrlr(int family) const; // 0 browse, 1 editing, 2 resize
    TessolToolbar* toolWell(int index) const;         // KMFToolWell, null outside 0 to 4

    // ---- KMFHost: frame, menus and views ------------------------------------------------
    QWidget* mainWindow() override { return this; }
    QString productDisplayName() override;
    void updateWindowTitle() override;
    QAction* addMenu(QMenu* menu) override;
    void removeMenu(QMenu* menu) override;
    void setViewMode(KMFViewIndex index, bool filmstripAvailable) override;
    QWidget* viewForViewIndex(KMFViewIndex index) override;
    VXCoreViewController* viewController() override;
    VXCoreViewController* navigatorViewController() override;
    VXCoreViewController* secondViewController() override { return nullptr; }
    QWidget* compareView() override;
    TessolPanes* panes() override { return mPanes; }
    // The left panel's preset and filter browsers as modules use them (null
    // until the window's initialisation made them).
    IVXPresetBrowser* presetBrowser() override;
    IVXPresetBrowser* filterBrowser() override;
    TessolPresetBrowserFacade* presetBrowserFacade() const { return mPresetBrowserFacade; }
    TessolPresetBrowserFacade* filterBrowserFacade() const { return mFilterBrowserFacade; }
    CXStylePreviewCtrlr* stylePreviewCtrlr() const { return mStylePreviewCtrlr; }
    // The category kinds the two browsers answer to.
    static constexpr int32_t kPresetBrowserCategoryKind = 8;
    static constexpr int32_t kFilterBrowserCategoryKind = 128;
    // The application's asset manager (the extras collections).
    KMFAssetMgr* assetMgr() override;
    // The application's filmstrip, made by the window's initialisation (or
    // at the first call before it; null only when it cannot be made). While
    // no module leads it, it shows the open documents.
    KMFFilmstrip* filmstrip() override;
    SXFilmstrip* appFilmstrip() const { return mAppFilmstrip; }
    Q_INVOKABLE bool isFilmstripVisible() const override;
    Q_INVOKABLE void setFilmstripVisible(bool visible) override;
    void setLeftPanelVisible(bool visible) override;

    // ---- KMFHost: left tabs -------------------------------------------------------------
    void addLeftTab(const QString& name, const QString& text, QWidget* page, bool flag) override;
    void removeLeftTab(const QString& name) override;
    void setLeftTabVisible(const QString& name, bool visible) override;
    bool isLeftTabSelected(const QString& name) override;
    void selectLeftTab(const QString& name) override;
    bool ensureLeftTabSelected(const QString& name) override;
    Q_INVOKABLE QString selectedLeftTabName() override;
    bool connectLeftTabSelected(QObject* receiver, const char* member) override;
    bool disconnectLeftTabSelected(QObject* receiver, const char* member) override;

    // ---- KMFHost: right panel, footers and progress ------------------------------------------
    QWidget* rightPanelStack() override;
    QWidget* rightBrowsePage() override;
    QWidget* rightNDEPage() override;
    QWidget* rightResizePage() override;
    void showSubfolderOption(bool show) override;
    void showMetadataControls(bool show) override;
    TessolViewModeWidget* viewModeWidget() override;
    TessolSmallBigSliderWidget* gridSizeSlider() override;
    TessolSortComboBox* sortComboBox() override;
    bool isFilmstripLayout() const override;
    // The navigator's info view holds them (null before it is set up).
    TessolRatingWidget* ratingWidget() override;
    TessolLikeDislikeWidget* likeDislikeWidget() override;
    TessolColorButton* colorLabelButton() override;
    TessolCheckBox* subfolderCheckbox() override;
    TessolCheckBox* compareLockPanZoomCheckbox() override;
    TessolButton* compareSyncButton() override;
    QWidget* previewModeControls() override;
    TessolComboBox* previewModeComboBox() override;
    QWidget* backgroundProgressControls() override;
    void setBackgroundProgressVisible(bool visible) override;
    VXBackgroundTaskMgr* backgroundTaskMgr() override;
    TessolPanes* controlPanes() override;

    // ---- KMFHost: secondary display, panes and side panels ------------------------------------
    // Over the browse module's second window controller, made on the first
    // request to show it (none without the browse module's controller).
    void setSecondaryWindowCallback(std::function<void(bool)> callback) override;
    void setSecondaryWindowVisible(bool visible) override;
    bool isSecondaryWindowVisible() override;
    void setSecondaryWindowFullScreen(bool on) override;
    bool isSecondaryWindowFullScreen() override;
    // The second window's controller; made when asked and there is none.
    BRSecondaryWindowController* secondaryWindowController(bool create);
    int addControlsWidget(TessolPaneControlsWidget* pane) override;
    void removeControlsWidget(TessolPaneControlsWidget* pane) override;
    void setPaneVisible(TessolPaneControlsWidget* pane, bool visible) override;
    void addPane(TessolPaneBase* pane) override;
    void removePane(TessolPaneBase* pane) override;
    void setPaneWidgetVisible(QWidget* widget, bool visible) override;
    void setSoloPaneEnabled(bool on) override;
    void saveSidePanelSizes() override;
    void restoreSidePanelSizes() override;
    void setSidePanelsExpanded(bool expanded) override;
    bool isLeftPanelExpanded() override;
    void setLeftPanelExpanded(bool expanded) override;
    bool isRightPanelExpanded() override;
    void setRightPanelExpanded(bool expanded) override;
    void showMinimized() override;
    void showMaximized() override;
    void toggleFullScreen() override;
    bool isFullScreen() const override;
    void toggleMaskMode() override;

    // ---- KMFHost: documents ----------------------------------------------------------------
    int documentCount() override;
    KMFDoc* documentAt(int index) override;
    KMFDoc* targetDocument() override;

    // ---- KMFHost: tool buttons and tool wells ----------------------------------------------------
    void addToolButtons(const KMFToolButtonList& buttons, const QString& label) override;
    void removeToolButtons(const KMFToolButtonList& buttons) override;
    void addNestedToolButton(const KMFToolButtonList& buttons, const QString& label) override;
    QWidget* removeNestedToolButtons(const KMFToolButtonList& buttons) override;
    void setCurrentToolOptions(QWidget* options) override;
    void setToolsEnabledWithoutDoc(int enabled) override;
    void addToolWellButton(TessolToolButton* button, int well) override;
    void insertToolWellButton(TessolToolButton* button, int well, int position) override;
    void removeToolWellItem(QWidget* item, int well) override;
    bool toolButtonLabelsVisible() override;
    void setToolButtonLabelsVisible(bool visible) override;

    // ---- KMFHost: view toggles ---------------------------------------------------------------
    int connectDisplayModeButton() override;
    bool disconnectDisplayModeButton() override;
    void connectMaskModeButton() override;
    bool disconnectMaskModeButton() override;
    void refreshMaskModeButton() override {}
    void setMaskModeButtonChecked(bool checked) override;
    void setMaskModeButtonEnabled(bool enabled) override;
    void setMaskOverlayVisible(bool on) override;
    bool isMaskOverlayVisible() override { return mMaskOverlayOn; }
    void connectSoftProofButton() override;
    bool disconnectSoftProofButton() override;
    void setSoftProofButtonEnabled(bool enabled) override;
    void setSoftProofEnabled(bool on) override;
    void toggleSoftProof() override;
    bool isSoftProofEnabled() override;
    void setSoftProofProfileName(const QString& name) override;
    QString softProofProfileName() override;
    void setSoftProofRenderIntent(int intent) override;
    int softProofRenderIntent() override;
    void setSoftProofSimulatePaperAndInk(bool on) override;
    bool softProofSimulatePaperAndInk() override;
    void setSoftProofGamutCheck(bool on) override;
    bool softProofGamutCheck() override;
    void setClippingMaskVisible(bool on) override;
    bool isClippingMaskVisible() override { return mClippingMaskOn; }
    void setFocusPeakingMaskVisible(bool on) override;
    bool isFocusPeakingMaskVisible() override { return mFocusPeakingMaskOn; }
    void installPreviewButton(QObject* receiver, const char* member) override;
    bool removePreviewButton() override;
    void setPreviewButtonState(bool previewOn, bool updateOverlay) override;
    void setPreviewButtonEnabled(bool enabled) override;
    void setPreviewEnabled(bool on) override;
    bool isPreviewEnabled() override { return mPreviewOn; }
    void setDisplayModeButtonEnabled(bool enabled) override;
    VXPreviewDisplayMode displayMode() override { return mDisplayMode; }
    bool setDisplayMode(VXPreviewDisplayMode mode, bool flag) override;
    void setPreviewBackgroundColor(const QColor& color) override;
    QColor previewBackgroundColor() override;
    bool applyLensCorrectionToRaw() override;
    bool clippingEnabled() override;
    bool focusPeakingEnabled() override;

    // ---- KMFHost: tools, modules and services ----------------------------------------------------
    KMFCursorChanger* cursorChanger() override { return nullptr; }
    KMFToolManager* toolManager() override;
    KMFTool* currentTool() override { return nullptr; }
    KMFDoc* endEditSession(int exitMode) override;
    void setSaveCloseEnabled(bool enabled) override;
    void setToolButtonChecked(QAbstractButton* button, bool silent) override;
    void checkToolButton(uint32_t code) override;
    SXBrowseServices* browseServices() override { return mBrowseServices; }
    void setBrowseServices(SXBrowseServices* services) override;
    int showPreferences(int page) override;
    void showLernix() override;
    void checkForUpdates(bool interactive) override;
    void openUserGuide() override;
    void openTraining() override;
    void openContactSupport() override;
    void updateAnalyticsPrivacy() override;
    int showLogFile() override;
    // The preset browser's Import Presets: the preset import's file dialog,
    // imported at once (not undoable).
    void importPresets() override;
    // Export Category: every preset of the category (an identifier, or a
    // name: the browser's selected category of that name first) written
    // into the folder as preset files Import Presets reads back. A category
    // that is not there or holds no presets, a name several categories
    // share, or a folder that cannot be written is told to the user in
    // words and leaves no file behind. The code (the test route calls the
    // second directly).
    void exportPresetCategory(const QString& category, const VXQtPath& target) override;
    Q_INVOKABLE int exportPresetCategoryTo(const QString& category, const QString& folder);
    void showShortcutsDialog() override;
    void showAppMessage(int kind, const KMFAppMessage& message, int option) override;
    bool isAnalyticsEnabled() override;
    int addEnvironmentPage(const QString& name, QWidget* page) override;
    VXResult saveTargetDocumentWithPreset(CFDataRef preset) override;
    VXResult createDocument(const VXRect& bounds, int32_t mode, VXColorProfile* profile, int32_t depth,
                            int32_t planes, int32_t densityUnit, double hRes, double vRes,
                            KMFDoc** doc) override;
    // Gives back a document createDocument handed out; any other document
    // is refused (logged) and left alone.
    void releaseDocument(KMFDoc* doc) override;
    VXResult saveDocument(VXDoc* doc, bool flag) override;
    CFStringRef lastEditFolder() override;
    void print() override;
    void trackFeature(const QString& feature) override;
    bool trackFeatureOncePerRun(const QString& feature) override;
    bool trackFeatureStart(const QString& feature) override;
    bool trackFeatureStop(const QString& feature) override;
    // Catalog backup and restore with the window as parent.
    VXResult backupCatalog() override;
    VXResult exportPhotos(const QList<KMFExportItem*>& items, bool render, bool quiet) override;
    VXResult restoreCatalogBackup() override;
    void trackFeatureValue(const QString& feature, int value) override;
    void showBruskoExample() override;
    void testCrash() override;
    bool canWriteToLocation(const QString& path) override;
    void addCOBPageWidget(QWidget* widget) override;
    void removeCOBPageWidget(QWidget* widget) override;
    IVXPreferences* settingsWrapper() override { return &mSettingsWrapper; }
    KMFSettings* settingsStore() override;
    void setCloseSaveButtonsEnabled(bool enabled) override;
    bool isInsideTopWidget(QWidget* widget) override;
    void updateSyncButton() override;
    QWidget* toolWellNDE() override;
    void setResetAllMode(bool all) override;
    void setResetAllEnabled(bool enabled) override;
    void setProcessingState(int state) override;
    KMFNavigatorCtrlr* navigatorCtrlr() override;
    TessolSmallBigSliderWidget* smoothZoomSlider() override;
    void setGroupButtons(int buttons) override;
    QAbstractButton* groupButton(int button) override;
    void clickGroupButton(int button) override;
    void showCOBPage() override;

public slots:
    void fileOpenSlot(const QStringList& files);
    void openPendingFiles();
    void onAboutToQuit();
    void pluginSwitchedSlot();
    // The navigator's quick-tag widgets follow the browse selection while
    // the browse grid, the resize or the edit module is shown.
    void updateCommonMetadataBinding();
    void makeCommonMetadataController();
    BRCommonMetadataController* commonMetadataController() const { return mCommonMetadata.get(); }
    void warnUserOfMultipleSelections();
    void warnUserOfMaxMaskBugs();
    void onUpdateRightBottomUtilityToolWellButtons() override;
    // Footer buttons.
    void OnResetButtonSlot();
    void OnResetAllButtonSlot();
    void OnSyncButtonSlot();
    void OnUpdateSyncButtonSlot();
    void onSyncStatusTriggered();
    // Made with the sync status button (or when the panel is first asked for).
    SXNimbrelControlCenter* nimbrelControlCenter();
    // Panels, splitters and view modes.
    void onLeftToggleArrowTriggered();
    void onRightToggleArrowTriggered();
    void updateLeftToggleArrow(bool expanded);
    void updateRightToggleArrow(bool expanded);
    void onHorzSplitterMoved(int pos, int index);
    void onVertSplitterMoved(int pos, int index);
    void onViewModeButtonClicked(TessolViewModeWidget::ViewMode mode);
    void onDisplayModeActivated(VXPreviewDisplayMode mode);
    void toggleZoomScreen();
    void toggleMinimizeScreen();
    void onPrefsTriggered();
    void onLernixTriggered();
    void showDebugDialog();
    // View toggles.
    void toggleMaskModeButton();
    void togglePreviewButton();
    void toggleSoftProofButton();
    void updateMaskModeButton(bool checked);
    void enableClippingMask(bool on) override;
    void enableFocusPeakingMask(bool on) override;
    // Sleep, wake, screens and window state.
    void onComputerSleep();
    void onComputerWake();
    void onScreenChanged(QScreen* screen);
    void onWindowStateChanged(Qt::WindowStates state);
    void setAppIcon();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A dialog that had the keyboard closed: the window takes it back when
    // it is on the screen and nothing else of ours is active.
    void takeFocusBackFromClosedDialog();
    // The menus set what their items allow as they open: a key pressed for
    // an item has that item's menus brought up to date first, so its
    // shortcut works (or not) as the opened menu would show it, also before
    // the menu was ever opened.
    void refreshMenusForShortcut(const QKeyEvent* key);
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    SXStartupState& startup();
    // The quit checks: a module's work that a quit would break, and the
    // question about running background jobs (true: go on).
    bool isProcessing() const;
    bool confirmQuitWithRunningJobs();
    SXFrameDocument* target() const;
    VXCoreViewController* targetViewController() const;
    // The view the display modes and mask displays change: the target
    // document's, or the main preview while the edit module draws into it.
    VXCoreViewController* displayViewController() const;
    SXPlugin* currentPlugin() const;
    KMFPluginInterface* currentModule() const;
    QString currentModuleID() const;
    bool currentModuleIs(CFStringRef moduleID) const;
    void copyMaskFlags(VXCoreViewController* controller) const;
    void applyLabelMode(TessolToolButton* button, bool labelsShown) const;
    void refreshMonitorProfile();
    // The monitor's profile for the preview and navigator controllers.
    void applyDisplayProfile(const QString& profile);
    void endWindowDrag();
    // Hides the raw-preview label when the browse footer's controls do not
    // fit beside the size slider (the combo box keeps its tool tip).
    void fitMiddleFooter();
    // Folds the side panels the window has no room for (right first) and
    // unfolds them when the room comes back.
    void fitSidePanels();
    // Widens the left panel to the width its tab row needs to show each tab's
    // whole text, as far as the window has room (within the panel's widest).
    void fitLeftPanelToTabs();
    void fitMinimumSizeToScreen(QScreen* screen);
    void scheduleFitMiddleFooter();
    void retranslate();

    std::unique_ptr<Ui::SXMainWindow> mUi;
    std::shared_ptr<SXStartupState> mStartup;
    SXInitChainResult mInitResult;
    SXFrameDocuments mNoDocuments;
    SXFrameDocuments* mDocuments = &mNoDocuments;

    bool mClosing = false;
    // The documents createDocument handed out, with the references their
    // callers still hold.
    QHash<SXDoc*, int> mHandedOutDocs;
    bool mLaunchFinished = false;
    bool mFirstShow = true;
    mutable QMutex mPendingOpenFilesMutex;
    QList<QStringList> mPendingOpenFiles; // arrived before they could be opened
    QList<QStringList> mOpenFilesQueue;   // handed to the open path
    QTimer* mOpenFileTimer = nullptr;
    SXMainWindowFiles* mFiles = nullptr;
    SXLocalServerRouter* mServerRouter = nullptr;
    QStringList mSaveFileFilters;
    QMap<QString, QWidget*> mEnvironmentPages;
    SXSettingsWrapper mSettingsWrapper;

    TessolPanes* mPanes = nullptr;
    TessolScrollArea* mPanesScrollArea = nullptr;
    TessolPresetBrowser* mPresetBrowser = nullptr;
    TessolFilterBrowser* mFilterBrowser = nullptr;
    // One reference each, released with the window.
    TessolPresetBrowserFacade* mPresetBrowserFacade = nullptr;
    TessolPresetBrowserFacade* mFilterBrowserFacade = nullptr;
    // The filter browser's style cards (owned; made with the browser).
    CXStylePreviewCtrlr* mStylePreviewCtrlr = nullptr;
    TessolFilmstrip* mFilmstrip = nullptr;
    SXToolViewCtrlr* mToolViewCtrlrBrowse = nullptr;
    SXToolViewCtrlr* mToolViewCtrlrNDE = nullptr;
    SXToolViewCtrlr* mToolViewCtrlrResize = nullptr;
    VXCoreViewController* mPreviewCtrlr = nullptr;
    VXCoreViewControllerNav* mNavCtrlr = nullptr;
    SXBrowseServices* mBrowseServices = nullptr;

    // Built by init.
    QMenuBar* mMenuBar = nullptr;
    std::unique_ptr<SXSoftProof> mSoftProof;
    SXFilmstrip* mAppFilmstrip = nullptr;       // a child of the window
    SXDocFilmstripLeader* mDocLeader = nullptr; // one reference
    // Makes the open document at the index the target (the filmstrip's pick).
    void makeDocumentTarget(int index);
    std::unique_ptr<BRCommonMetadataController> mCommonMetadata;
    // The browse module's view is its grid (not detail, compare or map).
    bool mBrowseGridShown = true;
    TessolToolButton* mPrintButton = nullptr;
    VXPrintController* mPrintController = nullptr; // made on the first print
    TessolToolButton* mShareButton = nullptr;
    SXShareJob* mShareJob = nullptr;
    int mShareDeleteDelay = 2000;
    std::function<void(SXShareJob*)> mShareFiller;
    void onShareImagesReady(SXShareJob* job, KMFShareService* service);
    void onShareFinished(SXShareJob* job);
    TessolDoubleArrowButton* mLeftToggleArrow = nullptr;
    TessolDoubleArrowButton* mRightToggleArrow = nullptr;
    TessolToolButton* mSyncStatusButton = nullptr;
    TessolToolButton* mPrefsButton = nullptr;
    TessolToolButton* mLernixButton = nullptr;

    // The preview state every module shares.
    VXPreviewDisplayMode mDisplayMode = kVXPreviewDisplayModeSingle;
    bool mPreviewOn = true;
    bool mMaskOverlayOn = false;
    bool mClippingMaskOn = false;
    bool mFocusPeakingMaskOn = false;
    QPointer<QWidget> mPreviewOffOverlay;
    QMetaObject::Connection mDisplayModeButtonConnection;
    QMetaObject::Connection mDisplayModeHubConnection;
    QMetaObject::Connection mPreviewButtonConnection;
    int mToolsEnabledWithoutDoc = 0;
    bool mFitScheduled = false;
    // The side panels folded for want of room (not by the user).
    QSize mFrameMinimum; // the form's minimum, before a small screen bounds it
    bool mLeftFoldedForRoom = false;
    bool mRightFoldedForRoom = false;
    // The width the left panel needs for its tabs' whole names, whether the
    // user sized the panel since (then it is not widened for them), whether
    // the shown row is the edit modules' (the one widened for), and by how
    // much and to what width the panel was widened for it.
    int mLeftTabsNeed = 0;
    bool mLeftPanelSizedByUser = false;
    bool mLeftPanelFitsTabs = false;
    int mLeftPanelWidenedBy = 0;
    int mLeftPanelWidenedTo = 0;

    // Window state.
    bool mMinimizedByApp = false;
    bool mWarnDiskCacheLocation = true;
    bool mMoving = false;
    // Ends a drag when no mouse release arrives (window managers move
    // windows without telling the application about the button).
    QTimer* mMoveEndTimer = nullptr;
    bool mScreenChangedWhileMoving = false;
    QPointer<QScreen> mCurrentScreen;
    QPointer<QScreen> mLastScreen;
    QPoint mSavedPosition;
    SXToolbox* mToolbox = nullptr; // a child of the window
    SXNimbrelControlCenter* mNimbrelControlCenter = nullptr;
};
