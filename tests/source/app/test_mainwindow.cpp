// The main window in one process, on the offscreen platform: its form, the
// module host as a module sees it (through a test module started by the
// plug-in manager), the view toggles against a stand-in document, panels,
// splitters, the filmstrip, first-run placement and answers to bad input.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLabel>
#include <QHBoxLayout>
#include <QToolButton>
#include <QLineEdit>
#include <QScrollBar>
#include <QScrollArea>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QStackedWidget>
#include <QWindow>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "SXPreviewOffOverlay.h"
#include "brfullscreenpreview.h"
#include "brfullscreenpreviewcontroller.h"
#include "brcommonmetadatacontroller.h"
#include "sxnavigator.h"
#include "vx/widgets/TessolCropOptionsBar.h"
#include "vx/widgets/TessolNotify.h"
#include "vx/widgets/TessolInfoNavigator.h"
#include "vx/widgets/TessolNavigatorLoupe.h"
#include "SXDoc.h"
#include "SXDocEditOptions.h"
#include "SXDocMgr.h"
#include "SXEmitter.h"
#include "SXPresetProcessor.h"
#include "docmgr_support.h"
#include "sxmainwindowfiles.h"
#include "sxstartupservices.h"
#include "mainwindow_support.h"
#include "sxapplication.h"
#include "sxdocumenthooks.h"
#include "sxerrordialog.h"
#include "sxexportmgr.h"
#include "sxexportphoto.h"
#include "sxframeneighbours.h"
#include "sxhostconfig.h"
#include "sxmainwindow.h"
#include "sxmainwindowform.h"
#include "sxpluginmgr.h"
#include "sxsettings.h"
#include "sxsoftproof.h"
#include "sxtoolviewctrlr.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/document/VXDoc.h"
#include "vx/framework/VXBackgroundTaskMgr.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackBundles.h"
#include "vx/framework/VXCoreStackDocBuilder.h"
#include "vx/framework/VXNDService.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXCoreStackSoftProof.h"
#include "vx/imaging/VXImagingTypes.h"
#include "vx/moduleframework/KMFExportItem.h"
#include "vx/moduleframework/KMFFilmstrip.h"
#include "sxfilmstrip.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFPluginInterface.h"
#include "vx/moduleframework/KMFSettings.h"
#include "vx/widgets/TessolSmallBigSliderWidget.h"
#include "vx/widgets/TessolContainers.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/browser/TessolFilmstrip.h"
#include "vx/widgets/browser/TessolFilmstripController.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolModuleButton.h"
#include "vx/widgets/TessolPanes.h"
#include "vx/widgets/TessolTabbedWidget.h"
#include "vx/widgets/TessolPaletteToolButtons.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/TessolToolbar.h"
#include "vx/widgets/TessolViewModeWidget.h"
#include "vxprintcontroller.h"
#include "sxbrowseservices.h"

namespace {

QString qs(CFStringRef s) {
    return QString::fromStdString(VXCFStringToStd(s));
}

// ---- A module that uses the host the way modules do -------------------------------------------

class FrameTestModule : public KMFPluginInterface {
public:
    int pluginInfo(KMFPluginInfo& info) override {
        info.setPluginID(qs(kVXKMFPluginIDGrowix));
        info.setDisplayName(QStringLiteral("Tessol Growix"));
        info.setModuleButtonName(QStringLiteral("Resize"));
        info.setSupportFastSwitch(true);
        info.setSupportResetAllButton(true);
        info.setSupportSyncButton(true);
        info.setSupportResetButton(true);
        return 0;
    }
    int startup(KMFHost* h, KMFSettings* settings) override {
        host = h;
        delete settings;
        return 0;
    }
    int activate(KMFRunInfo&) override {
        // Three tools of one group, each with its options bar.
        for (int i = 0; i < 3; ++i) {
            auto* button = new TessolToolButton(TessolIcons::kTool);
            button->setObjectName(QStringLiteral("testTool%1").arg(i));
            auto* options = new QLabel(QStringLiteral("options %1").arg(i));
            tools << qMakePair(button, static_cast<QWidget*>(options));
        }
        host->addToolButtons(tools, QStringLiteral("Crop"));
        ++activations;
        return 0;
    }
    int deactivate(KMFRunInfo&, KMFExitMode) override {
        host->removeToolButtons(tools);
        return 0;
    }
    void resetAll() override { calls << "resetAll"; }
    void resetPhotoSettings() override { calls << "resetPhotoSettings"; }
    void syncPhotoSettings() override { calls << "syncPhotoSettings"; }
    void pastePhotoSettingsFromPrevious() override { calls << "pastePrevious"; }
    void menuItemEnabledState(QMap<VXNDMenuItemId, KMFMenuItemStatus*>& items) override {
        for (auto it = items.begin(); it != items.end(); ++it) {
            if (it.key() == 15) it.value()->enabled = canSync;
            if (it.key() == 14) it.value()->enabled = canPaste;
        }
    }
    void didChangePreviewMode() override { calls << "previewMode"; }
    void didChangeMaskPreviewMode() override { calls << "maskMode"; }
    void didChangeSoftProofMode() override { calls << "softProofMode"; }

    KMFHost* host = nullptr;
    KMFToolButtonList tools;
    QStringList calls;
    int activations = 0;
    bool canSync = false;
    bool canPaste = false;
};

FrameTestModule* gModule = nullptr;

// ---- A stand-in document --------------------------------------------------------------------

class FakeDoc : public SXFrameDocument {
public:
    KMFDoc* moduleDocument() override { return nullptr; }
    VXCoreViewController* viewController() override { return hasController ? &controller : nullptr; }
    bool isAttachedToView() const override { return attached; }
    bool setDisplayMode(VXPreviewDisplayMode mode) override {
        shownModes << mode;
        return attached && hasController;
    }
    uint32_t colorModeForView(int viewIndex) const override { return viewIndex == 1 ? colorMode : 0; }
    QString caption() const override { return QStringLiteral("photo.tif @ 50.0% 16-bit"); }
    bool hasTargetLayer() const override { return targetLayer; }
    bool isTargetLayerVisible() const override { return layerVisible; }
    bool singleLayerFlag() const override { return singleLayer; }
    bool hasSmartLayer() const override { return smart; }
    void simplifySmartLayers() override { smart = false, ++simplified; }
    void setDocState(int32_t state) override { docState = state; }

    VXCoreViewController controller;
    bool hasController = true;
    bool attached = true;
    uint32_t colorMode = 0;
    bool targetLayer = true;
    bool layerVisible = true;
    bool singleLayer = true;
    bool smart = false;
    int simplified = 0;
    int docState = 0;
    QList<VXPreviewDisplayMode> shownModes;
};

class FakeDocs : public SXFrameDocuments {
public:
    int documentCount() const override { return target ? 1 : 0; }
    SXFrameDocument* documentAt(int index) override { return index == 0 ? target : nullptr; }
    SXFrameDocument* targetDocument() override { return target; }
    FakeDoc* target = nullptr;
};

// ---- The one window of this process -------------------------------------------------------------

SXMainWindow* window() {
    static SXMainWindow* w = [] {
        static char name[] = "sx_mainwindow_tests";
        SXMainWindow* win = mainwindowtest::startHeadlessWindow(name);
        SXPluginMgr::registerBuiltInModule(qs(kVXKMFPluginIDGrowix), [] {
            gModule = new FrameTestModule;
            return gModule;
        });
        EXPECT_EQ(win->initializePlugins(), kVXNoErr);
        return win;
    }();
    return w;
}

Ui::SXMainWindow& ui() {
    return *window()->form();
}

void settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Switches to the test module (or leaves it for none).
void enterTestModule() {
    window();
    if (SXPluginMgr::instance()->currentPluginID() == qs(kVXKMFPluginIDGrowix)) return;
    SXPluginSwitchInfo info(qs(kVXKMFPluginIDGrowix));
    ASSERT_TRUE(SXPluginMgr::instance()->switchToPlugin(info));
    ASSERT_EQ(SXPluginMgr::instance()->currentPluginID(), qs(kVXKMFPluginIDGrowix));
}

} // namespace

// ---- The form ----------------------------------------------------------------------------------

TEST(SXMainWindowForm, EveryWidgetOfTheTreeExistsByObjectNameWithItsClass) {
    SXMainWindow* w = window();
    struct Row {
        const char* name;
        const char* className;
    } rows[] = {
        {"centralWidget", "QWidget"},
        {"mVertSplitter", "VXSplitter"},
        {"mTopWidget", "QWidget"},
        {"mPluginStack", "QStackedWidget"},
        {"mLayersPage", "SXEnvView"},
        {"mLeftBumper", "TessolDrawer"},
        {"mLeftBumperTopSpacer", "QWidget"},
        {"mAppIconContainer", "QWidget"},
        {"mAppIcon", "QLabel"},
        {"mToolWellStackedWidget", "TessolStackedWidget"},
        {"mToolWellPageBrowse", "QWidget"},
        {"mToolWellBrowse", "TessolVToolbar"},
        {"mToolWellPageNDE", "QWidget"},
        {"mToolWellNDE", "TessolVToolbar"},
        {"mToolWellPageResize", "QWidget"},
        {"mToolWellResize", "TessolVToolbar"},
        {"mLeftBottomUtilityToolWell", "TessolVToolbar"},
        {"mHorzSplitter", "TessolHSplitter"},
        {"mLeftPanel", "QWidget"},
        {"mLeftPanelHeader", "QWidget"},
        {"mAppName", "TessolLabel"},
        {"mLeftPanelStackedWidget", "QStackedWidget"},
        {"mLeftWidgetLayersAndResize", "QWidget"},
        {"mLeftGroupButtonsWidget", "TessolGroupButtonsWidget"},
        {"mLeftGroupStackedWidget", "TessolStackedWidget"},
        {"mCOBPage", "QWidget"},
        {"mLeftWidgetBrowseAndNDE", "QWidget"},
        {"mLeftTabbedWidgetBrowseAndNDE", "TessolTabbedWidget"},
        {"mMiddlePanel", "QWidget"},
        {"mHeaderWidget", "QWidget"},
        {"mPreviewTopScrollArea", "TessolScrollArea"},
        {"mPreviewTopArea", "QWidget"},
        {"mPreviewTopMiddleArea", "QWidget"},
        {"mToolOptionsStackedWidget", "TessolStackedWidget"},
        {"mToolOptionsPageBrowse", "QWidget"},
        {"mNestedToolsStackedWidgetBrowse", "TessolStackedWidget"},
        {"mToolOptionsStackedWidgetBrowse", "TessolStackedWidget"},
        {"mToolOptionsPageNDE", "QWidget"},
        {"mNestedToolsStackedWidgetNDE", "TessolStackedWidget"},
        {"mToolOptionsStackedWidgetNDE", "TessolStackedWidget"},
        {"mToolOptionsPageResize", "QWidget"},
        {"mNestedToolsStackedWidgetResize", "TessolStackedWidget"},
        {"mToolOptionsStackedWidgetResize", "TessolStackedWidget"},
        {"mMainPanel", "QWidget"},
        {"mPreviewStackedWidget", "QStackedWidget"},
        {"mPreviewPage", "QWidget"},
        {"mPreviewNew", "VXCoreView"},
        {"mMapViewPage", "QWidget"},
        {"mMapView", "BRMapView"},
        {"mGridViewPage", "QWidget"},
        {"mGridViewPageStackedWidget", "QStackedWidget"},
        {"mGridView", "BRGridView"},
        {"mCompareViewPage", "QWidget"},
        {"mPreviewCompareView", "VXCoreView"},
        {"mRightPanel", "QWidget"},
        {"mRightPanelHeader", "QWidget"},
        {"mNavigatorPanes", "TessolPanes"},
        {"mRightPanelStackedWidget", "TessolStackedWidget"},
        {"mRightWidgetBrowse", "QWidget"},
        {"mScrollArea", "TessolScrollArea"},
        {"mControlPanes", "TessolPanes"},
        {"mRightWidgetNDE", "QWidget"},
        {"mRightWidgetResize", "QWidget"},
        {"mRightBumper", "TessolDrawer"},
        {"mPluginsWell", "TessolVToolbar"},
        {"mUtilityToolWell", "TessolVToolbar"},
        {"mRightBottomUtilityToolWell", "TessolVToolbar"},
        {"mPreviewBottomArea", "QWidget"},
        {"mLeftFooterWidget", "QWidget"},
        {"mLeftFooterUtilityToolWell", "TessolHToolbar"},
        {"mLeftFooterStackedWidget", "TessolStackedWidget"},
        {"mLeftFooterWidgetLayersAndResize", "QWidget"},
        {"mLeftBottomWidget", "TessolHToolbar"},
        {"mLeftFooterWidgetBrowseAndNDE", "QWidget"},
        {"mDualModeToolButton", "TessolToolButton"},
        {"mViewModeWidget", "TessolViewModeWidget"},
        {"mMiddleFooterWidget", "QWidget"},
        {"mSmallBigStackedWidget", "TessolStackedWidget"},
        {"mGridViewSliderPage", "QWidget"},
        {"mSmallBigSliderBrowseAndNDE", "TessolSmallBigSliderWidget"},
        {"mSmoothZoomSliderPage", "QWidget"},
        {"mSmoothZoomSlider", "TessolSmallBigSliderWidget"},
        {"mMiddleFooterScrollArea", "TessolScrollArea"},
        {"mMiddleFooterStackedWidget", "TessolStackedWidget"},
        {"mMiddleFooterWidgetLayersAndResize", "QWidget"},
        {"mMiddleFooterWidgetBrowse", "QWidget"},
        {"widget", "QWidget"},
        {"mSortComboBox", "TessolSortComboBox"},
        {"mShowSubfolderCheckbox", "TessolCheckBox"},
        {"mMiddleFooterWidgetMetadataControls", "QWidget"},
        {"mRotate90CCWButton", "TessolRotateCounterClockwiseToolButton"},
        {"mRotate90CWButton", "TessolRotateClockwiseToolButton"},
        {"mMiddleFooterWidgetCompareControls", "QWidget"},
        {"mCompareViewLockPanZoomCheckbox", "TessolCheckBox"},
        {"mCompareViewSyncButton", "TessolButton"},
        {"mPreviewModeControls", "QWidget"},
        {"mPreviewModeLabel", "TessolLabel"},
        {"mPreviewModeComboBox", "TessolComboBox"},
        {"mMiddleFooterWidgetNDE", "QWidget"},
        {"mDisplayModeButton", "TessolDisplayModeToolButton"},
        {"mMaskModeButton", "TessolMaskPreviewToolButton"},
        {"mSoftProofButton", "TessolSoftProofToolButton"},
        {"mPreviewButton", "TessolPreviewOriginalButton"},
        {"mRightFooterWidget", "QWidget"},
        {"mBackgroundProgressControls", "TessolBackgroundProgressWidget"},
        {"mButtonResetAll", "TessolResetAllButton"},
        {"mResetSyncButtonsWidget", "QWidget"},
        {"mButtonReset", "TessolCloseCancelButton"},
        {"mButtonSync", "TessolCloseCancelButton"},
        {"mCloseSaveButtonsWidget", "QWidget"},
        {"mButtonClose", "TessolCloseCancelButton"},
        {"mButtonSave", "TessolSaveButton"},
        {"mRightFooterUtilityToolWell", "TessolHToolbar"},
    };
    for (const Row& r : rows) {
        QWidget* found = w->findChild<QWidget*>(QString::fromLatin1(r.name));
        ASSERT_NE(found, nullptr) << r.name;
        EXPECT_TRUE(found->inherits(r.className)) << r.name << " is a " << found->metaObject()->className();
    }
    // Named layouts, a few of each kind.
    for (const char* layout :
         {"horizontalLayout_20", "verticalLayout_2", "horizontalLayout_3", "verticalLayout_6",
          "mPreviewTopAreaLayout", "mCOBPageLayout", "mRightPanelLayout", "horizontalLayout_112",
          "mMiddleFooterWidgetNDELayout", "mRightFooterWidgetLayout", "mSmoothZoomPage"})
        EXPECT_NE(w->findChild<QLayout*>(QString::fromLatin1(layout)), nullptr) << layout;
    EXPECT_EQ(ui().mPreviewTopAreaLayout->count(), 3);

    // Sizes, ranges and the initial pages the form sets.
    // The form's 1024 x 600, bounded by a smaller screen (this platform's
    // is 800 x 600) so the window never reaches past its screen.
    const QSize screen = w->windowHandle()->screen()->availableGeometry().size();
    EXPECT_EQ(w->minimumSize(), QSize(1024, 600).boundedTo(screen));
    EXPECT_EQ(ui().mLeftPanel->minimumWidth(), 260);
    EXPECT_EQ(ui().mRightPanel->maximumWidth(), 700);
    EXPECT_EQ(ui().mSmallBigSliderBrowseAndNDE->minimum(), 3);
    EXPECT_EQ(ui().mSmoothZoomSlider->maximum(), 12);
    EXPECT_TRUE(ui().mSmoothZoomSlider->invertedAppearance());
    EXPECT_TRUE(ui().mButtonSave->isDefault());
    EXPECT_EQ(ui().mVertSplitter->widget(1), w->widgetFilmstrip()->widget());
    EXPECT_TRUE(ui().mCloseSaveButtonsWidget->isHidden());
    EXPECT_TRUE(ui().mResetSyncButtonsWidget->isHidden());
    // The texts of the form; "&&" shows one ampersand.
    EXPECT_EQ(ui().mCompareViewLockPanZoomCheckbox->text(), "Lock Pan && Zoom");
    EXPECT_EQ(ui().mButtonSave->text(), "Done");
    EXPECT_EQ(ui().mButtonClose->text(), "Cancel");
    EXPECT_EQ(w->saveFileFilters().size(), 5);
}

TEST(SXMainWindowForm, TabsShareOnePageAndTheFilterTabAndItsToggleStartHidden) {
    window();
    TessolTabbedWidget* tabs = ui().mLeftTabbedWidgetBrowseAndNDE;
    EXPECT_EQ(tabs->tabNames(), (QStringList{"Catalog", "Browse", "Presets", "Filters"}));
    QWidget* shared = tabs->pageForTab("Catalog");
    ASSERT_EQ(shared, tabs->pageForTab("Browse"));
    QWidget* parentBefore = shared->parentWidget();
    tabs->selectTab("Browse");
    tabs->selectTab("Catalog");
    EXPECT_EQ(shared->parentWidget(), parentBefore); // not reparented
    EXPECT_FALSE(tabs->isTabVisible("Filters"));
    ASSERT_NE(tabs->actionButton("preview_toggle"), nullptr);
    EXPECT_FALSE(tabs->isTabVisible("preview_toggle"));
    EXPECT_EQ(tabs->actionButton("preview_toggle")->isChecked(),
              SXSettings::sharedInstance()->filterStylePreviewWidgetEnabled());
    EXPECT_EQ(tabs->tabText("Catalog"), "My Catalogs");
}

TEST(SXMainWindowForm, AClickOnAnOptionsBarButtonLeavesTheFocusWhereItWas) {
    SXMainWindow* w = window();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    // A tool's bar in the area above the photo, and a text box being edited
    // (any widget holding the focus) elsewhere in the window.
    auto* bar = new QWidget(ui().mPreviewTopArea);
    auto* bold = new QToolButton(bar);
    bold->setText("B");
    bold->setCheckable(true);
    auto* row = new QHBoxLayout(bar);
    row->addWidget(bold);
    ui().mPreviewTopAreaLayout->addWidget(bar);
    auto* editing = new QLineEdit(ui().mPreviewNew);
    editing->show();
    editing->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), editing);
    QTest::mouseClick(bold, Qt::LeftButton);
    EXPECT_TRUE(bold->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), editing);
    delete editing;
    delete bar;
    w->hide();
}

TEST(SXMainWindowForm, ABarWiderThanTheRoomAboveTheViewScrollsSidewaysAndTheHeaderMakesRoom) {
    SXMainWindow* w = window();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QScrollArea* area = ui().mPreviewTopScrollArea;
    QApplication::processEvents();
    const int narrowHeight = area->height();
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
    // A bar twice as wide as the area: its far end is reached by scrolling.
    auto* bar = new QWidget(ui().mPreviewTopArea);
    bar->setMinimumSize(area->width() * 2 + 400, 30);
    ui().mPreviewTopAreaLayout->addWidget(bar);
    QApplication::processEvents();
    QApplication::processEvents();
    QScrollBar* scroll = area->horizontalScrollBar();
    EXPECT_TRUE(scroll->isVisible());
    EXPECT_GT(scroll->maximum(), 0);
    EXPECT_GE(area->height(), 30 + scroll->height()) << "the bar keeps its height above the scroll bar";
    EXPECT_GE(area->height(), narrowHeight);
    delete bar;
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
    w->hide();
}

TEST(SXMainWindowForm, InitBuildsTheTitleMenuBarAndBumperButtons) {
    SXMainWindow* w = window();
    EXPECT_EQ(ui().mAppName->text(), SXHostConfig::sharedInstance()->displayName());
    ASSERT_NE(w->appMenuBar(), nullptr);
    // This product prints and has a left panel: Print in well 2, both
    // arrows, no sync-status button; the left bottom well holds preferences
    // then Lernix.
    ASSERT_NE(w->printButton(), nullptr);
    EXPECT_TRUE(ui().mRightBottomUtilityToolWell->items().contains(w->printButton()));
    EXPECT_GE(w->printButton()->minimumHeight(), 48);
    EXPECT_EQ(w->syncStatusButton(), nullptr);
    ASSERT_NE(w->leftToggleArrow(), nullptr);
    ASSERT_NE(w->rightToggleArrow(), nullptr);
    EXPECT_TRUE(ui().mLeftFooterUtilityToolWell->items().contains(w->leftToggleArrow()));
    EXPECT_TRUE(ui().mRightFooterUtilityToolWell->items().contains(w->rightToggleArrow()));
    const QList<QWidget*> leftBottom = ui().mLeftBottomUtilityToolWell->items();
    ASSERT_EQ(leftBottom.size(), 2);
    EXPECT_EQ(leftBottom[0], w->prefsButton());
    EXPECT_EQ(leftBottom[1], w->lernixButton());
    EXPECT_FALSE(ui().mAppIcon->pixmap(Qt::ReturnByValue).isNull());
    ASSERT_NE(w->softProof(), nullptr);
    EXPECT_FALSE(w->softProof()->isEnabled());
    EXPECT_EQ(w->softProof()->paperColor(), QColor(Qt::white));
    // The views draw with the raster engine here: the offscreen platform
    // has no OpenGL.
    EXPECT_FALSE(static_cast<VXCoreView*>(ui().mPreviewNew)->usesOpenGL());
}

// A module's menu sets what its items allow as it opens. The keys of an
// item still disabled from before (nothing was selected then) work at once,
// and those of an item that is no longer allowed do nothing: the menu is
// brought up to date before the shortcut is looked up.
TEST(SXMainWindowForm, TheKeysOfAnItemWhoseMenuWasNeverOpenedWork) {
    SXMainWindow* w = window();
    QMenu* menu = w->appMenuBar()->addMenu(QStringLiteral("Stale"));
    QAction* item = menu->addAction(QStringLiteral("Export..."));
    item->setShortcut(QKeySequence(int(Qt::SHIFT) | int(Qt::Key_E)));
    item->setEnabled(false);
    bool allowed = true;
    QObject::connect(menu, &QMenu::aboutToShow, menu, [&] { item->setEnabled(allowed); });
    QSignalSpy triggered(item, &QAction::triggered);
    w->show();
    QApplication::setActiveWindow(w);
    auto* field = new QLineEdit(w);
    field->show();
    field->setFocus();
    QTest::keyClick(w, Qt::Key_E, Qt::ShiftModifier);
    EXPECT_EQ(triggered.count(), 1);
    // An item its menu now disables: the key does nothing.
    allowed = false;
    QTest::keyClick(w, Qt::Key_E, Qt::ShiftModifier);
    EXPECT_EQ(triggered.count(), 1);
    delete field;
    delete menu;
}

TEST(SXMainWindowForm, ALanguageChangeRetitlesTheFormsTexts) {
    SXMainWindow* w = window();
    ui().mButtonSync->setText("x");
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(w, &change);
    EXPECT_EQ(ui().mButtonSync->text(), "Sync");
    EXPECT_EQ(w->windowTitle(), "Corvella"); // the form's title until the next update
    w->updateWindowTitle();
    EXPECT_TRUE(w->windowTitle().startsWith(SXHostConfig::sharedInstance()->displayName()));
}

// ---- A module through the host ------------------------------------------------------------------

// Starting the modules hands the host one browse-services object, which
// the host keeps (one reference) until another replaces it.
TEST(SXMainWindowHost, TheBrowseServicesAreMadeWhenTheModulesStart) {
    KMFHost* host = window();
    SXBrowseServices* services = host->browseServices();
    ASSERT_NE(services, nullptr);
    bool a = true, b = true;
    services->options(a, b);
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    auto* other = new SXBrowseServices();
    host->setBrowseServices(other);
    other->Release(); // the host's reference keeps it
    EXPECT_EQ(host->browseServices(), other);
    other->setOptions(true, true);
    other->options(a, b);
    EXPECT_TRUE(a);
}

TEST(SXMainWindowHost, ATestModuleAddsAGroupOfToolButtonsStyledFirstMiddleLast) {
    enterTestModule();
    ASSERT_NE(gModule, nullptr);
    ASSERT_EQ(gModule->tools.size(), 3);
    TessolToolButton* a = gModule->tools[0].first;
    TessolToolButton* b = gModule->tools[1].first;
    TessolToolButton* c = gModule->tools[2].first;
    EXPECT_EQ(a->buttonStyle(), 8);
    EXPECT_EQ(b->buttonStyle(), 9);
    EXPECT_EQ(c->buttonStyle(), 10);
    // The label text goes to the last button only.
    EXPECT_TRUE(a->text().isEmpty());
    EXPECT_EQ(c->text(), "Crop");
    EXPECT_EQ(c->toolButtonStyle(), Qt::ToolButtonTextUnderIcon); // labels shown by default
    // They stand in the resize family's tool well, and a click brings up
    // the tool's options.
    EXPECT_EQ(ui().mToolWellResize->items().mid(0, 3), (QList<QWidget*>{a, b, c}));
    // Without a document the wells are disabled unless the module asks.
    EXPECT_FALSE(ui().mToolWellResize->isEnabled());
    window()->setToolsEnabledWithoutDoc(1);
    EXPECT_TRUE(ui().mToolWellResize->isEnabled());
    b->click();
    EXPECT_EQ(ui().mToolOptionsStackedWidgetResize->currentWidget(), gModule->tools[1].second);
    // Bumpers are at least 60 wide while labels are shown.
    EXPECT_GE(ui().mLeftBumper->minimumWidth(), 60);
    EXPECT_EQ(ui().mLeftBumper->minimumWidth(), ui().mRightBumper->minimumWidth());
}

TEST(SXMainWindowHost, TheModuleSwitchesViewModesZeroToFive) {
    enterTestModule();
    KMFHost* host = gModule->host;
    ASSERT_EQ(host, static_cast<KMFHost*>(window()));
    Ui::SXMainWindow& f = ui();
    struct Row {
        KMFViewIndex index;
        QWidget* left;
        QWidget* right;
        QWidget* preview;
        QWidget* leftFooter;
        QWidget* slider; // null: the slider stack is hidden
        QWidget* middle;
        QWidget* well;
        QWidget* options;
        int stretch0, stretch1;
    } rows[] = {
        {kKMFViewGrid, f.mLeftWidgetBrowseAndNDE, f.mRightWidgetBrowse, f.mGridViewPage,
         f.mLeftFooterWidgetBrowseAndNDE, f.mGridViewSliderPage, f.mMiddleFooterWidgetBrowse,
         f.mToolWellPageBrowse, f.mToolOptionsPageBrowse, 0, 100},
        {kKMFViewDetail, f.mLeftWidgetBrowseAndNDE, f.mRightWidgetBrowse, f.mPreviewPage,
         f.mLeftFooterWidgetBrowseAndNDE, f.mSmoothZoomSliderPage, f.mMiddleFooterWidgetBrowse,
         f.mToolWellPageBrowse, f.mToolOptionsPageBrowse, 0, 100},
        {kKMFViewCompare, f.mLeftWidgetBrowseAndNDE, f.mRightWidgetBrowse, f.mCompareViewPage,
         f.mLeftFooterWidgetBrowseAndNDE, f.mSmoothZoomSliderPage, f.mMiddleFooterWidgetBrowse,
         f.mToolWellPageBrowse, f.mToolOptionsPageBrowse, 0, 100},
        {kKMFViewMap, f.mLeftWidgetBrowseAndNDE, f.mRightWidgetBrowse, f.mMapViewPage,
         f.mLeftFooterWidgetBrowseAndNDE, nullptr, f.mMiddleFooterWidgetBrowse, f.mToolWellPageBrowse,
         f.mToolOptionsPageBrowse, 0, 100},
        {kKMFViewNDE, f.mLeftWidgetBrowseAndNDE, f.mRightWidgetNDE, f.mPreviewPage,
         f.mLeftFooterWidgetBrowseAndNDE, f.mSmoothZoomSliderPage, f.mMiddleFooterWidgetNDE,
         f.mToolWellPageNDE, f.mToolOptionsPageNDE, 100, 0},
        {kKMFViewResize, f.mLeftWidgetBrowseAndNDE, f.mRightWidgetResize, f.mPreviewPage,
         f.mLeftFooterWidgetLayersAndResize, f.mGridViewSliderPage, f.mMiddleFooterWidgetNDE,
         f.mToolWellPageResize, f.mToolOptionsPageResize, 100, 0},
    };
    SXPlugin* module = SXPluginMgr::instance()->currentPlugin();
    for (const Row& r : rows) {
        host->setViewMode(r.index, true);
        SCOPED_TRACE(testing::Message() << "view " << r.index);
        EXPECT_EQ(module->runInfo().lastViewIndex(), r.index);
        EXPECT_EQ(f.mLeftPanelStackedWidget->currentWidget(), r.left);
        EXPECT_EQ(f.mRightPanelStackedWidget->currentWidget(), r.right);
        EXPECT_EQ(f.mPreviewStackedWidget->currentWidget(), r.preview);
        EXPECT_EQ(f.mLeftFooterStackedWidget->currentWidget(), r.leftFooter);
        EXPECT_EQ(f.mSmallBigStackedWidget->isHidden(), r.slider == nullptr);
        if (r.slider) {
            EXPECT_EQ(f.mSmallBigStackedWidget->currentWidget(), r.slider);
        }
        EXPECT_EQ(f.mMiddleFooterStackedWidget->currentWidget(), r.middle);
        EXPECT_EQ(f.mToolWellStackedWidget->currentWidget(), r.well);
        EXPECT_EQ(f.mToolOptionsStackedWidget->currentWidget(), r.options);
        EXPECT_EQ(f.mPreviewTopAreaLayout->stretch(0), r.stretch0);
        EXPECT_EQ(f.mPreviewTopAreaLayout->stretch(1), r.stretch1);
        EXPECT_EQ(host->viewForViewIndex(r.index),
                  r.index == kKMFViewGrid     ? static_cast<QWidget*>(f.mGridView)
                  : r.index == kKMFViewMap    ? static_cast<QWidget*>(f.mMapView)
                  : r.index == kKMFViewResize ? nullptr
                                              : static_cast<QWidget*>(f.mPreviewNew));
    }
    // The resize view hides the editing buttons; the editing view shows them.
    EXPECT_TRUE(f.mDisplayModeButton->isHidden());
    EXPECT_TRUE(f.mMaskModeButton->isHidden());
    host->setViewMode(kKMFViewNDE, false);
    EXPECT_FALSE(f.mDisplayModeButton->isHidden());
    EXPECT_FALSE(f.mViewModeWidget->isViewModeButtonVisible(TessolViewModeWidget::kViewModeFilmstrip));
    EXPECT_FALSE(window()->widgetFilmstrip()->isVisible());
    // An index past the layouts changes only the module's last view and the
    // filmstrip button.
    host->setViewMode(static_cast<KMFViewIndex>(9), true);
    EXPECT_EQ(module->runInfo().lastViewIndex(), 9);
    EXPECT_EQ(f.mPreviewStackedWidget->currentWidget(), f.mPreviewPage);
    EXPECT_TRUE(f.mViewModeWidget->isViewModeButtonVisible(TessolViewModeWidget::kViewModeFilmstrip));
    host->setViewMode(kKMFViewResize, true);
}

TEST(SXMainWindowHost, FooterButtonsAskTheCurrentModule) {
    enterTestModule();
    SXMainWindow* w = window();
    w->setToolsEnabledWithoutDoc(1); // the footer works without a document
    gModule->calls.clear();
    struct Row {
        bool sync, paste;
        bool enabled;
        const char* text;
        const char* clickCall; // what a click of Sync does
    } rows[] = {
        {true, true, true, "Sync", "syncPhotoSettings"},
        {false, true, true, "Previous", "pastePrevious"},
        {false, false, false, "Sync", nullptr},
    };
    for (const Row& r : rows) {
        gModule->canSync = r.sync;
        gModule->canPaste = r.paste;
        gModule->calls.clear();
        w->updateSyncButton();
        EXPECT_EQ(ui().mButtonSync->isEnabled(), r.enabled);
        EXPECT_EQ(ui().mButtonSync->text(), r.text);
        w->OnSyncButtonSlot();
        EXPECT_EQ(gModule->calls, r.clickCall ? QStringList{r.clickCall} : QStringList());
    }
    gModule->calls.clear();
    w->OnResetButtonSlot();
    w->OnResetAllButtonSlot();
    EXPECT_EQ(gModule->calls, (QStringList{"resetPhotoSettings", "resetAll"}));
    // The module's description shows the reset and sync buttons.
    EXPECT_FALSE(ui().mResetSyncButtonsWidget->isHidden());
}

TEST(SXMainWindowHost, ToolWellsTakeButtonsByIndexAndIgnoreOthers) {
    SXMainWindow* w = window();
    KMFHost* host = w;
    auto* b0 = new TessolToolButton(TessolIcons::kShare);
    b0->setText("Share");
    host->addToolWellButton(b0, kKMFToolWellUtility);
    EXPECT_TRUE(ui().mUtilityToolWell->items().contains(b0));
    EXPECT_EQ(b0->minimumHeight(), 48);
    EXPECT_EQ(b0->sizePolicy().verticalPolicy(), QSizePolicy::MinimumExpanding);
    auto* b3 = new TessolToolButton(TessolIcons::kTool);
    host->addModuleButton(b3, kKMFToolWellLeftFooter, 0); // inserted first, no minimum height
    EXPECT_EQ(ui().mLeftFooterUtilityToolWell->items().first(), b3);
    EXPECT_LT(b3->minimumHeight(), 48);
    auto* stray = new TessolToolButton(TessolIcons::kTool);
    host->addToolWellButton(stray, 5);
    host->addToolWellButton(stray, -1);
    host->addToolWellButton(nullptr, 0);
    EXPECT_EQ(stray->parentWidget(), nullptr);
    host->removeToolWellItem(b0, kKMFToolWellUtility);
    host->removeToolWellItem(b3, kKMFToolWellLeftFooter);
    host->removeToolWellItem(nullptr, 7);
    EXPECT_FALSE(ui().mUtilityToolWell->items().contains(b0));
    delete stray;
    delete b0;
    delete b3;
}

TEST(SXMainWindowHost, LabelsFollowTheSettingButButtonsWithoutTextKeepTheirStyle) {
    SXMainWindow* w = window();
    w->setToolButtonLabelsVisible(false);
    EXPECT_FALSE(SXSettings::sharedInstance()->toolWellButtonLabelsVisible());
    EXPECT_EQ(w->printButton()->toolButtonStyle(), Qt::ToolButtonIconOnly);
    const Qt::ToolButtonStyle prefsStyle = w->prefsButton()->toolButtonStyle();
    w->setToolButtonLabelsVisible(true);
    EXPECT_EQ(w->printButton()->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_EQ(w->prefsButton()->toolButtonStyle(), prefsStyle); // no text
    EXPECT_GE(ui().mRightBumper->minimumWidth(), 60);
}

TEST(SXToolViewCtrlr, ButtonsTellTheirToolsAndGroupsReopenOnTheirLastTool) {
    window(); // the application and its settings
    // The tool code by the button's class, the first class of the table.
    const struct {
        std::function<TessolToolButton*()> make;
        char code[5];
    } codes[] = {
        {[] { return new TessolMoveToolButton; }, "P2tr"},
        {[] { return new TessolCropToolButton; }, "P2cr"},
        {[] { return new TessolAdjustmentBrushToolButton; }, "PTm2"},
        {[] { return new TessolAdjustableGradientToolButton; }, "PTb2"},
        {[] { return new TessolChiselBrushToolButton; }, "PTch"},
        {[] { return new TessolHealingBrushToolButton; }, "P2he"},
        {[] { return new TessolPanToolButton; }, "P2pa"},
        {[] { return new TessolQuickMaskToolButton; }, "PTq2"},
        {[] { return new TessolLineMaskToolButton; }, "P2lm"},
        {[] { return new TessolTextToolButton; }, "PTte"},
        {[] { return new TessolZoomToolButton; }, "PTpz"},
        {[] { return new TessolPortraitToolButton; }, "P2fc"},
        {[] { return new TessolToolButton; }, "PTun"},
    };
    for (const auto& c : codes) {
        std::unique_ptr<TessolToolButton> button(c.make());
        EXPECT_EQ(KMFToolCode(c.code), SXToolViewCtrlr::toolCodeOfButton(button.get()))
            << button->metaObject()->className();
    }

    SXSettings* settings = SXSettings::sharedInstance();
    settings->setCurrentNestedTool(QStringLiteral("Mask"), kKMFPreviewerToolUnknown);
    // One run of a well with the "Mask" group: the user picks a member.
    auto run = [&](const std::function<void(SXToolViewCtrlr&, KMFToolButtonList&)>& body) {
        QWidget window;
        auto* well = new TessolVToolbar(&window);
        auto* nested = new TessolStackedWidget(&window);
        auto* options = new TessolStackedWidget(&window);
        SXToolViewCtrlr wellCtrlr(&window, well, nested, options);
        KMFToolButtonList group = {{new TessolMaskingBrushToolButton, new QLabel("brush")},
                                   {new TessolQuickMaskToolButton, new QLabel("quick")},
                                   {new TessolLineMaskToolButton, new QLabel("line")}};
        wellCtrlr.addNestedToolButton(group, QStringLiteral("Mask"));
        body(wellCtrlr, group);
        // What the module owns goes with it; the rest with the window.
        QList<QPointer<QWidget>> owned;
        for (const KMFToolButtonEntry& e : group)
            owned << e.first << e.second;
        delete wellCtrlr.removeNestedToolButtons(group);
        for (const QPointer<QWidget>& w : owned)
            delete w.data();
    };
    run([&](SXToolViewCtrlr& well, KMFToolButtonList& group) {
        TessolToolButton* groupButton = well.groupButton(QStringLiteral("Mask"));
        ASSERT_NE(nullptr, groupButton);
        EXPECT_EQ(group[0].first, well.currentNestedTool(groupButton)); // nothing stored: the first
        // Labels on: under the icon in the well, beside it in the nested
        // row; off: icons only.
        EXPECT_EQ(Qt::ToolButtonTextUnderIcon, groupButton->toolButtonStyle());
        EXPECT_EQ(Qt::ToolButtonTextBesideIcon, group[1].first->toolButtonStyle());
        well.setLabelsVisible(false);
        EXPECT_EQ(Qt::ToolButtonIconOnly, groupButton->toolButtonStyle());
        EXPECT_EQ(Qt::ToolButtonIconOnly, group[1].first->toolButtonStyle());
        well.setLabelsVisible(true);
        EXPECT_EQ(Qt::ToolButtonTextBesideIcon, group[1].first->toolButtonStyle());
        group[1].first->click();
        EXPECT_EQ(group[1].first, well.currentNestedTool(groupButton));
        // Kept at once: the module's buttons stay in their well until the
        // application quits.
        EXPECT_EQ(KMFToolCode("PTq2"), settings->currentNestedTool(QStringLiteral("Mask")));
        // A code no button has does nothing; the quick mask's checks it.
        well.checkToolButton(KMFToolCode("P2xx"));
        group[1].first->setChecked(false);
        well.checkToolButton(KMFToolCode("PTq2"));
        EXPECT_TRUE(group[1].first->isChecked());
    });
    EXPECT_EQ(KMFToolCode("PTq2"), settings->currentNestedTool(QStringLiteral("Mask")));
    // The next run opens the group on it, and the group's button clicks it.
    run([&](SXToolViewCtrlr& well, KMFToolButtonList& group) {
        TessolToolButton* groupButton = well.groupButton(QStringLiteral("Mask"));
        EXPECT_EQ(group[1].first, well.currentNestedTool(groupButton));
        QSignalSpy clicks(group[1].first, &QAbstractButton::clicked);
        groupButton->click();
        EXPECT_EQ(1, clicks.count());
    });
    // The last member, which has a code of its own, is kept as well: a
    // group left on the line mask reopens on it, not on the first member.
    run([&](SXToolViewCtrlr&, KMFToolButtonList& group) { group[2].first->click(); });
    EXPECT_EQ(KMFToolCode("P2lm"), settings->currentNestedTool(QStringLiteral("Mask")));
    run([&](SXToolViewCtrlr& well, KMFToolButtonList& group) {
        EXPECT_EQ(group[2].first, well.currentNestedTool(well.groupButton(QStringLiteral("Mask"))));
    });
    // A stored code that names no member of the group is ignored.
    settings->setCurrentNestedTool(QStringLiteral("Mask"), KMFToolCode("P2he"));
    run([&](SXToolViewCtrlr& well, KMFToolButtonList& group) {
        EXPECT_EQ(group[0].first, well.currentNestedTool(well.groupButton(QStringLiteral("Mask"))));
    });
    settings->setCurrentNestedTool(QStringLiteral("Mask"), kKMFPreviewerToolUnknown);
}

// A group's tools lose their labels while the row above the preview is too
// narrow for them and all their options, and get them back with the room.
TEST(SXToolViewCtrlr, AGroupsToolsShowIconsOnlyWhileTheRowIsTooNarrowForTheirLabels) {
    window();
    ASSERT_TRUE(SXSettings::sharedInstance()->toolWellButtonLabelsVisible());
    QWidget page;
    auto* row = new QHBoxLayout(&page);
    auto* well = new TessolVToolbar(&page);
    auto* nested = new TessolStackedWidget(&page);
    auto* options = new TessolStackedWidget(&page);
    for (TessolStackedWidget* s : {nested, options}) {
        s->setAdjustsSizeToCurrentPage(true);
        row->addWidget(s);
    }
    SXToolViewCtrlr ctrlr(&page, well, nested, options);
    auto* bar = new TessolToolOptionsBar;
    auto* barRow = new QHBoxLayout(bar);
    auto* wide = new QLabel(QStringLiteral("options"));
    wide->setFixedWidth(500);
    barRow->addWidget(wide);
    KMFToolButtonList group = {{new TessolMaskingBrushToolButton, bar},
                               {new TessolQuickMaskToolButton, new QLabel("quick")}};
    ctrlr.addNestedToolButton(group, QStringLiteral("Narrow"));
    page.resize(2000, 60);
    page.show();
    ctrlr.groupButton(QStringLiteral("Narrow"))->click();
    QApplication::processEvents();
    const struct {
        int width;
        Qt::ToolButtonStyle style;
    } widths[] = {{2000, Qt::ToolButtonTextBesideIcon},
                  {400, Qt::ToolButtonIconOnly},
                  {2000, Qt::ToolButtonTextBesideIcon}};
    for (const auto& w : widths) {
        page.resize(w.width, 60);
        QApplication::processEvents();
        for (const KMFToolButtonEntry& e : group)
            EXPECT_EQ(w.style, e.first->toolButtonStyle()) << w.width;
    }
    QList<QPointer<QWidget>> owned;
    for (const KMFToolButtonEntry& e : group)
        owned << e.first << e.second;
    delete ctrlr.removeNestedToolButtons(group);
    for (const QPointer<QWidget>& o : owned)
        delete o.data();
    SXSettings::sharedInstance()->setCurrentNestedTool(QStringLiteral("Narrow"), kKMFPreviewerToolUnknown);
}

// A tool chosen for the user, not by a click on its group (Quick Mask's
// Done hands over to the Refine Brush), brings its own group up: its group
// button checked in the well and its bar of tools above the preview.
TEST(SXToolViewCtrlr, AToolChosenForTheUserShowsItsOwnGroup) {
    window();
    QWidget page;
    auto* well = new TessolVToolbar(&page);
    auto* nested = new TessolStackedWidget(&page);
    auto* options = new TessolStackedWidget(&page);
    SXToolViewCtrlr ctrlr(&page, well, nested, options);
    KMFToolButtonList mask = {{new TessolMaskingBrushToolButton, new QLabel("brush")},
                              {new TessolQuickMaskToolButton, new QLabel("quick")}};
    KMFToolButtonList refine = {{new TessolRefineBrushToolButton, new QLabel("refine")}};
    ctrlr.addNestedToolButton(mask, QStringLiteral("HandMask"));
    ctrlr.addNestedToolButton(refine, QStringLiteral("HandRefine"));
    TessolToolButton* maskGroup = ctrlr.groupButton(QStringLiteral("HandMask"));
    TessolToolButton* refineGroup = ctrlr.groupButton(QStringLiteral("HandRefine"));
    ASSERT_TRUE(maskGroup && refineGroup);
    maskGroup->click();
    mask[1].first->click();
    QWidget* maskBar = nested->currentWidget();
    ASSERT_TRUE(maskGroup->isChecked());
    // The hand-over clicks the refine tool's button, not its group's.
    refine[0].first->click();
    EXPECT_TRUE(refineGroup->isChecked());
    EXPECT_FALSE(maskGroup->isChecked());
    EXPECT_NE(maskBar, nested->currentWidget());
    EXPECT_EQ(refine[0].first->parentWidget(), nested->currentWidget());
    EXPECT_EQ(options->currentWidget(), refine[0].second);
    // And back: the user's click on a mask tool brings the Mask group back.
    mask[0].first->click();
    EXPECT_TRUE(maskGroup->isChecked());
    EXPECT_EQ(maskBar, nested->currentWidget());
    QList<QPointer<QWidget>> owned;
    for (const KMFToolButtonList* list : {&mask, &refine})
        for (const KMFToolButtonEntry& e : *list)
            owned << e.first << e.second;
    delete ctrlr.removeNestedToolButtons(mask);
    delete ctrlr.removeNestedToolButtons(refine);
    for (const QPointer<QWidget>& o : owned)
        delete o.data();
    for (const char* label : {"HandMask", "HandRefine"})
        SXSettings::sharedInstance()->setCurrentNestedTool(QString::fromLatin1(label),
                                                           kKMFPreviewerToolUnknown);
}

// A group follows its tools being turned on and off: with all of them off
// its button is off too, its tip saying why (the first tool's reason), and
// a click reaches nothing; with its current tool off and another on, a click
// chooses the one that is on. The group's button showed its tool's bar
// with the tool off, and the tool in use stayed the one before.
TEST(SXToolViewCtrlr, AGroupWhoseToolsAreOffIsOffAndSaysWhy) {
    window();
    QWidget page;
    auto* well = new TessolVToolbar(&page);
    auto* nested = new TessolStackedWidget(&page);
    auto* options = new TessolStackedWidget(&page);
    SXToolViewCtrlr ctrlr(&page, well, nested, options);
    KMFToolButtonList mask = {{new TessolMaskingBrushToolButton, new QLabel("brush")},
                              {new TessolQuickMaskToolButton, new QLabel("quick")}};
    ctrlr.addNestedToolButton(mask, QStringLiteral("OffMask"));
    TessolToolButton* group = ctrlr.groupButton(QStringLiteral("OffMask"));
    ASSERT_TRUE(group);
    int brushClicks = 0, quickClicks = 0;
    QObject::connect(mask[0].first, &QAbstractButton::clicked, [&] { ++brushClicks; });
    QObject::connect(mask[1].first, &QAbstractButton::clicked, [&] { ++quickClicks; });
    EXPECT_TRUE(group->isEnabled());
    EXPECT_EQ(group->toolTip(), QStringLiteral("OffMask"));
    QWidget* shownBefore = options->currentWidget();
    for (const KMFToolButtonEntry& e : mask) {
        e.first->setStatusTip(QStringLiteral("nothing to mask"));
        e.first->setEnabled(false);
    }
    EXPECT_FALSE(group->isEnabled());
    EXPECT_EQ(group->toolTip(), QStringLiteral("OffMask: nothing to mask"));
    group->click();
    EXPECT_EQ(brushClicks + quickClicks, 0);
    EXPECT_EQ(options->currentWidget(), shownBefore) << "no bar of a tool that is off";
    // The quick mask on again: the group is on, and its click chooses it.
    mask[1].first->setStatusTip(QString());
    mask[1].first->setEnabled(true);
    EXPECT_TRUE(group->isEnabled());
    EXPECT_EQ(group->toolTip(), QStringLiteral("OffMask"));
    group->click();
    EXPECT_EQ(brushClicks, 0);
    EXPECT_EQ(quickClicks, 1);
    EXPECT_EQ(options->currentWidget(), mask[1].second);
    QList<QPointer<QWidget>> owned;
    for (const KMFToolButtonEntry& e : mask)
        owned << e.first << e.second;
    delete ctrlr.removeNestedToolButtons(mask);
    for (const QPointer<QWidget>& o : owned)
        delete o.data();
    SXSettings::sharedInstance()->setCurrentNestedTool(QStringLiteral("OffMask"), kKMFPreviewerToolUnknown);
}

// A tool chosen by the module, not by a click (pan and zoom on a newly
// opened photo): checking its button shows its own bar and takes the row
// of the group used before away, as a click on it does. The Line Mask's
// row and bar stayed above the next photo.
TEST(SXToolViewCtrlr, AButtonCheckedForTheUserShowsItsBarAndNoGroupsRow) {
    window();
    QWidget page;
    auto* well = new TessolVToolbar(&page);
    auto* nested = new TessolStackedWidget(&page);
    auto* options = new TessolStackedWidget(&page);
    SXToolViewCtrlr ctrlr(&page, well, nested, options);
    KMFToolButtonList mask = {{new TessolMaskingBrushToolButton, new QLabel("brush")},
                              {new TessolLineMaskToolButton, new QLabel("line")}};
    ctrlr.addNestedToolButton(mask, QStringLiteral("CheckedMask"));
    auto* zoom = new TessolZoomToolButton;
    auto* zoomBar = new QLabel("zoom");
    ctrlr.addToolButton(zoom, zoomBar, nullptr);
    TessolToolButton* group = ctrlr.groupButton(QStringLiteral("CheckedMask"));
    ASSERT_NE(nullptr, group);
    group->click();
    mask[1].first->click();
    ASSERT_EQ(mask[1].second, options->currentWidget());
    QWidget* maskRow = nested->currentWidget();
    ctrlr.checkToolButton(kKMFPreviewerToolPanZoom);
    EXPECT_TRUE(zoom->isChecked());
    EXPECT_EQ(zoomBar, options->currentWidget());
    EXPECT_NE(maskRow, nested->currentWidget());
    QList<QPointer<QWidget>> owned;
    for (const KMFToolButtonEntry& e : mask)
        owned << e.first << e.second;
    delete ctrlr.removeNestedToolButtons(mask);
    ctrlr.removeToolButton({zoom, zoomBar});
    owned << zoom << zoomBar;
    for (const QPointer<QWidget>& o : owned)
        delete o.data();
    SXSettings::sharedInstance()->setCurrentNestedTool(QStringLiteral("CheckedMask"),
                                                       kKMFPreviewerToolUnknown);
}

// Separators go with the button or group above them and never with
// another button; a silent check skips the options change it brings, once.
TEST(SXToolViewCtrlr, SeparatorsLeaveWithTheirGroupAndASilentCheckSkipsOneOptionsChange) {
    window();
    QWidget host;
    auto* well = new TessolVToolbar(&host);
    auto* nested = new TessolStackedWidget(&host);
    auto* options = new TessolStackedWidget(&host);
    SXToolViewCtrlr ctrlr(&host, well, nested, options);
    auto* crop = new TessolCropToolButton;
    auto* pan = new TessolPanToolButton;
    auto* zoom = new TessolZoomToolButton;
    auto* cropOptions = new QLabel("crop");
    auto* panOptions = new QLabel("pan");
    ctrlr.addToolButton(crop, cropOptions, nullptr);
    ctrlr.addSeparator();
    ctrlr.addToolButton(pan, panOptions, nullptr);
    ctrlr.addToolButton(zoom, nullptr, nullptr);
    ctrlr.addSeparator();
    KMFToolButtonList group = {{new TessolMaskingBrushToolButton, new QLabel("brush")},
                               {new TessolQuickMaskToolButton, new QLabel("quick")}};
    ctrlr.addNestedToolButton(group, QStringLiteral("Separators"));
    ctrlr.addSeparator();
    auto lines = [&] {
        int n = 0;
        for (QWidget* item : well->items())
            n += qobject_cast<TessolHThickLine*>(item) != nullptr;
        return n;
    };
    ASSERT_EQ(3, lines());
    ASSERT_EQ(7, well->count()); // crop | pan zoom | group |

    // The silent check: the next options change is ignored, the one after
    // it is shown.
    ctrlr.setCurrentToolOptions(cropOptions);
    ctrlr.setButtonChecked(pan, true);
    EXPECT_TRUE(pan->isChecked());
    ctrlr.setCurrentToolOptions(panOptions);
    EXPECT_EQ(cropOptions, options->currentWidget());
    ctrlr.setCurrentToolOptions(panOptions);
    EXPECT_EQ(panOptions, options->currentWidget());

    // A button followed by another button leaves it and its separator.
    ctrlr.removeToolButton({pan, panOptions});
    EXPECT_EQ(3, lines());
    EXPECT_TRUE(well->items().contains(zoom));
    // The last of a group takes the group's separator along.
    ctrlr.removeToolButton({zoom, nullptr});
    EXPECT_EQ(2, lines());
    ctrlr.removeToolButton({crop, cropOptions});
    EXPECT_EQ(1, lines());
    QList<QPointer<QWidget>> owned = {crop, pan, zoom, cropOptions, panOptions};
    for (const KMFToolButtonEntry& e : group)
        owned << e.first << e.second;
    delete ctrlr.removeNestedToolButtons(group);
    EXPECT_EQ(0, lines());
    EXPECT_EQ(0, well->count());
    for (const QPointer<QWidget>& w : owned)
        delete w.data();
}

TEST(SXMainWindowHost, LeftTabsByName) {
    KMFHost* host = window();
    EXPECT_FALSE(host->ensureLeftTabSelected("Filters")); // hidden
    EXPECT_NE(host->selectedLeftTabName(), "Filters");
    EXPECT_TRUE(host->ensureLeftTabSelected("Presets"));
    EXPECT_TRUE(host->isTabSelected("Presets"));
    EXPECT_TRUE(host->showTab("Presets")); // already selected
    QSignalSpy spy(ui().mLeftTabbedWidgetBrowseAndNDE, SIGNAL(tabSelected(QString)));
    QObject receiver;
    EXPECT_FALSE(host->connectLeftTabSelected(nullptr, SLOT(deleteLater())));
    EXPECT_FALSE(host->connectLeftTabSelected(&receiver, nullptr));
    host->selectTab("Browse");
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(host->selectedTabName(), "Browse");
    host->selectTab("NoSuchTab");
    EXPECT_EQ(host->selectedTabName(), "Browse");
}

// ---- View toggles --------------------------------------------------------------------------------

class SXMainWindowToggles : public testing::Test {
protected:
    void SetUp() override {
        w = window();
        docs.target = &doc;
        ownDocuments = w->documents();
        w->setDocuments(&docs);
        doc.controller.setView(static_cast<VXCoreView*>(ui().mPreviewNew));
        w->setMaskOverlayVisible(false);
        w->setClippingMaskVisible(false);
        w->setFocusPeakingMaskVisible(false);
        w->setSoftProofEnabled(false);
        w->setPreviewEnabled(true);
        if (gModule) gModule->calls.clear();
    }
    // The window gets its own documents back: later tests in this process
    // open and save real ones through them.
    void TearDown() override {
        w->setDocuments(ownDocuments);
        doc.controller.setView(nullptr);
    }
    // overlay, clipping, focus peaking of the window and of the controller.
    void expectMasks(bool overlay, bool clipping, bool focus) {
        EXPECT_EQ(w->isMaskOverlayVisible(), overlay);
        EXPECT_EQ(w->isClippingMaskVisible(), clipping);
        EXPECT_EQ(w->isFocusPeakingMaskVisible(), focus);
        EXPECT_EQ(doc.controller.maskOverlay(), overlay);
        EXPECT_EQ(doc.controller.clippingDisplay(), clipping);
        EXPECT_EQ(doc.controller.focusPeakingDisplay(), focus);
        EXPECT_EQ(ui().mMaskModeButton->isChecked(), overlay);
    }

    SXMainWindow* w = nullptr;
    SXFrameDocuments* ownDocuments = nullptr;
    FakeDoc doc;
    FakeDocs docs;
};

TEST_F(SXMainWindowToggles, AtMostOneMaskDisplayIsOn) {
    enum Op { kOverlay, kClipping, kFocus };
    struct Step {
        Op op;
        bool on;
        bool overlay, clipping, focus;
    } steps[] = {
        {kOverlay, true, true, false, false},    {kClipping, true, false, true, false},
        {kClipping, false, false, false, false}, {kFocus, true, false, false, true},
        {kOverlay, true, true, false, false},    {kFocus, false, true, false, false},
        {kOverlay, false, false, false, false},
    };
    int step = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "step " << step++);
        const int before = doc.controller.needsImageCount();
        if (s.op == kOverlay)
            w->setMaskOverlayVisible(s.on);
        else if (s.op == kClipping)
            w->setClippingMaskVisible(s.on);
        else
            w->setFocusPeakingMaskVisible(s.on);
        expectMasks(s.overlay, s.clipping, s.focus);
        EXPECT_GT(doc.controller.needsImageCount(), before); // a new image was asked for
    }
    // Only the mask overlay tells the module.
    enterTestModule();
    gModule->calls.clear();
    w->setClippingMaskVisible(true);
    w->toggleMaskMode();
    EXPECT_EQ(gModule->calls, QStringList{"maskMode"});
    expectMasks(true, false, false);
}

TEST_F(SXMainWindowToggles, HoldingJShowsClippingAndShiftJFocusPeaking) {
    auto key = [&](QEvent::Type type, Qt::KeyboardModifiers mods, bool repeat = false) {
        QKeyEvent e(type, Qt::Key_J, mods, QString(), repeat);
        QCoreApplication::sendEvent(w, &e);
    };
    key(QEvent::KeyPress, Qt::NoModifier);
    expectMasks(false, true, false);
    key(QEvent::KeyPress, Qt::NoModifier, true); // auto-repeat: nothing
    key(QEvent::KeyRelease, Qt::NoModifier);
    expectMasks(false, false, false);
    // Press J, press Shift, release J: the release with Shift turns focus
    // peaking off and leaves clipping on.
    key(QEvent::KeyPress, Qt::NoModifier);
    key(QEvent::KeyRelease, Qt::ShiftModifier);
    expectMasks(false, true, false);
    key(QEvent::KeyPress, Qt::ShiftModifier);
    expectMasks(false, false, true);
    key(QEvent::KeyRelease, Qt::ShiftModifier);
    expectMasks(false, false, false);
    key(QEvent::KeyPress, Qt::ControlModifier); // other modifiers: nothing
    expectMasks(false, false, false);
    // Without a document in a view the key does nothing.
    doc.attached = false;
    key(QEvent::KeyPress, Qt::NoModifier);
    expectMasks(false, false, false);
}

// A pane's notice posted to the window shows over the widget it names
// (the module's view) when that is the window's, else over the window.
TEST_F(SXMainWindowToggles, APostedNoticeShowsOverItsWidget) {
    QWidget* view = ui().mPreviewPage;
    ASSERT_NE(view, nullptr);
    VXNotifyPopupEvent::post(w, view, QStringLiteral("Exposure Activated"));
    QCoreApplication::processEvents();
    VXNotifyPopup* shown = VXNotifyPopup::shownOver(view);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), QStringLiteral("Exposure Activated"));
    QWidget elsewhere;
    VXNotifyPopupEvent::post(w, &elsewhere, QStringLiteral("Tint Activated"));
    QCoreApplication::processEvents();
    EXPECT_EQ(VXNotifyPopup::shownOver(&elsewhere), nullptr);
    ASSERT_NE(VXNotifyPopup::shownOver(w), nullptr);
    EXPECT_EQ(VXNotifyPopup::shownOver(w)->text(), QStringLiteral("Tint Activated"));
}

TEST_F(SXMainWindowToggles, SoftProofPreviewAndBackgroundTurnEachOtherOff) {
    enterTestModule();
    // Showing the unedited image, then soft proofing: the preview comes back
    // and the mask overlay goes first.
    w->setMaskOverlayVisible(true);
    w->setPreviewEnabled(false);
    EXPECT_FALSE(doc.controller.previewOn());
    EXPECT_TRUE(ui().mPreviewButton->isChecked());
    EXPECT_EQ(ui().mPreviewButton->text(), "Original");
    gModule->calls.clear();
    w->toggleSoftProof();
    EXPECT_TRUE(w->isSoftProofEnabled());
    EXPECT_TRUE(w->isPreviewEnabled());
    EXPECT_FALSE(w->isMaskOverlayVisible());
    EXPECT_TRUE(ui().mSoftProofButton->isChecked());
    ASSERT_NE(doc.controller.softProof(), nullptr);
    EXPECT_EQ(doc.controller.softProof()->RefCount(), 1);           // the controller's own reference only
    EXPECT_EQ(doc.controller.backgroundColor(), QColor(Qt::white)); // the paper
    EXPECT_TRUE(gModule->calls.contains("softProofMode"));
    EXPECT_LT(gModule->calls.indexOf("maskMode"), gModule->calls.indexOf("previewMode"));
    // A background colour turns soft proofing off.
    w->setPreviewBackgroundColor(w->grayBackgroundColor());
    EXPECT_FALSE(w->isSoftProofEnabled());
    EXPECT_EQ(doc.controller.softProof(), nullptr);
    EXPECT_EQ(doc.controller.backgroundColor(), QColor(128, 128, 128));
    EXPECT_EQ(w->previewBackgroundColor(), QColor(128, 128, 128));
    // So does the mask overlay, and the preview.
    w->toggleSoftProof();
    w->setMaskOverlayVisible(true);
    EXPECT_FALSE(w->isSoftProofEnabled());
    w->setSoftProofEnabled(true);
    w->setPreviewEnabled(true);
    EXPECT_FALSE(w->isSoftProofEnabled());
    w->setPreviewBackgroundColor(w->darkBackgroundColor());
}

TEST_F(SXMainWindowToggles, PreviewWithoutADocumentFallsBackToTheMainPreview) {
    w->setDocuments(nullptr);
    VXCoreViewController* main = w->viewController();
    w->setPreviewEnabled(false);
    EXPECT_FALSE(main->previewOn());
    // The button state alone: checked and "Original", no overlay made.
    w->setPreviewButtonState(false, true);
    EXPECT_TRUE(ui().mPreviewButton->isChecked());
    EXPECT_EQ(ui().mPreviewButton->text(), "Original");
    w->setPreviewEnabled(true);
    EXPECT_TRUE(main->previewOn());
    // Masks without a document change only the window's flags and buttons.
    w->setMaskOverlayVisible(true);
    EXPECT_TRUE(ui().mMaskModeButton->isChecked());
    w->setMaskOverlayVisible(false);
    EXPECT_FALSE(w->setDisplayMode(kVXPreviewDisplayModeSideBySideH, true));
    EXPECT_EQ(w->displayMode(), kVXPreviewDisplayModeSingle);
    EXPECT_FALSE(w->clippingEnabled());
}

TEST_F(SXMainWindowToggles, DisplayModesReachTheDocumentAndTheButtonWithoutEchoes) {
    QSignalSpy hub(SXEmitter::instance(), &SXEmitter::displayModeChanged);
    EXPECT_EQ(w->connectDisplayModeButton(), 0);
    EXPECT_TRUE(w->setDisplayMode(kVXPreviewDisplayModeSplitV, true));
    EXPECT_EQ(w->displayMode(), kVXPreviewDisplayModeSplitV);
    EXPECT_EQ(doc.shownModes.last(), kVXPreviewDisplayModeSplitV);
    EXPECT_EQ(hub.count(), 1);
    EXPECT_EQ(ui().mDisplayModeButton->displayMode(), kVXPreviewDisplayModeSplitV);
    // The user's choice from the button goes through the same path once.
    emit ui().mDisplayModeButton->displayModeActivated(kVXPreviewDisplayModeSideBySideH);
    EXPECT_EQ(w->displayMode(), kVXPreviewDisplayModeSideBySideH);
    EXPECT_EQ(hub.count(), 2);
    // Without a view controller the document refuses: nothing is emitted, the
    // window still keeps the mode.
    doc.hasController = false;
    EXPECT_TRUE(w->setDisplayMode(kVXPreviewDisplayModeSplitH, true));
    EXPECT_EQ(hub.count(), 2);
    doc.hasController = true;
    // Clipping is checked per view index of the display mode.
    doc.colorMode = kVXColorCheckClipping;
    EXPECT_FALSE(w->clippingEnabled()); // horizontal pair: view index 8
    EXPECT_TRUE(w->disconnectDisplayModeButton());
    EXPECT_EQ(w->displayMode(), kVXPreviewDisplayModeSingle);
    EXPECT_TRUE(w->clippingEnabled()); // single view: index 1
    EXPECT_FALSE(w->focusPeakingEnabled());
    emit ui().mDisplayModeButton->displayModeActivated(kVXPreviewDisplayModeSplitH); // disconnected
    EXPECT_EQ(w->displayMode(), kVXPreviewDisplayModeSingle);
}

TEST_F(SXMainWindowToggles, ThePreviewButtonAndItsOverlay) {
    w->installPreviewButton(nullptr, nullptr);
    ui().mPreviewButton->click(); // toggles the preview off
    EXPECT_FALSE(w->isPreviewEnabled());
    auto* overlay = ui().mPreviewNew->findChild<SXPreviewOffOverlay*>("SXPreviewOffOverlay");
    ASSERT_NE(overlay, nullptr);
    EXPECT_FALSE(overlay->isHidden());
    EXPECT_EQ(overlay->label()->text(), QStringLiteral("Preview Off"));
    // It follows the preview: centred, its bottom 100 pixels above the
    // preview's (a hidden window's widgets get their resize events only
    // once shown).
    // The editing view shows the preview page, so the overlay is on screen
    // and the checks below are about a preview that really has a size.
    w->setViewMode(kKMFViewNDE, false);
    w->show();
    QWidget* preview = overlay->parentWidget();
    EXPECT_TRUE(overlay->isVisible());
    // With SCALORA_SHOT_DIR set (a run under xvfb-run with QT_QPA_PLATFORM=xcb)
    // each step is also saved as the screen shows it, to be looked at.
    const QString shots = qEnvironmentVariable("SCALORA_SHOT_DIR");
    const auto shot = [&](const QString& name) {
        if (shots.isEmpty()) return;
        QDir().mkpath(shots);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        QCoreApplication::processEvents();
        QPixmap pixmap = w->screen()->grabWindow(0, w->frameGeometry().x(), w->frameGeometry().y(),
                                                 w->frameGeometry().width(), w->frameGeometry().height());
        if (pixmap.isNull()) pixmap = w->grab();
        pixmap.save(QDir(shots).filePath(name));
    };
    for (QSize size : {QSize(900, 700), QSize(1300, 950)}) {
        w->resize(size);
        QCoreApplication::processEvents();
        EXPECT_EQ(overlay->geometry(),
                  QRect(preview->width() / 2 - 85, preview->height() - 60 - 100, 170, 60));
        EXPECT_TRUE(preview->rect().contains(overlay->geometry()));
        shot(QStringLiteral("preview-off-%1x%2.png").arg(size.width()).arg(size.height()));
    }
    // Moving the window keeps it in place over the preview.
    for (QPoint at : {QPoint(40, 30), QPoint(220, 140)}) {
        w->move(at);
        QCoreApplication::processEvents();
        EXPECT_EQ(overlay->geometry(),
                  QRect(preview->width() / 2 - 85, preview->height() - 60 - 100, 170, 60));
        shot(QStringLiteral("preview-off-moved-%1-%2.png").arg(at.x()).arg(at.y()));
    }
    w->setViewMode(kKMFViewGrid, true);
    ui().mPreviewButton->click();
    EXPECT_TRUE(w->isPreviewEnabled());
    EXPECT_TRUE(overlay->isHidden());
    EXPECT_FALSE(w->removePreviewButton()); // nothing but the window's own connection was there
    EXPECT_EQ(ui().mPreviewNew->findChild<SXPreviewOffOverlay*>("SXPreviewOffOverlay"), nullptr);
    ui().mPreviewButton->click(); // no longer connected
    EXPECT_TRUE(w->isPreviewEnabled());
}

TEST_F(SXMainWindowToggles, AModuleSwitchIsCheckedAgainstTheDocument) {
    int boxes = 0;
    int answer = QMessageBox::Cancel;
    QString lastText;
    TessolDialogSeam::setResponder([&](const TessolDialogRequest& r) {
        ++boxes;
        lastText = r.text;
        return answer;
    });
    auto info = [](bool fast, bool nde, bool smart) {
        KMFPluginInfo i;
        i.setDisplayName("Tessol Growix");
        i.setSupportFastSwitch(fast);
        i.setSupportNonDestructiveEditing(nde);
        i.setSupportSmartObject(smart);
        return i;
    };
    EXPECT_TRUE(w->shouldSwitchToPlugin(info(true, false, false)));
    w->setDocuments(nullptr);
    EXPECT_FALSE(w->shouldSwitchToPlugin(info(false, false, false))); // silently
    EXPECT_TRUE(w->shouldSwitchToPlugin(info(true, false, false)));   // fast switch needs no document
    w->setDocuments(&docs);
    EXPECT_EQ(boxes, 0);
    doc.targetLayer = false;
    doc.singleLayer = false;
    EXPECT_FALSE(w->shouldSwitchToPlugin(info(false, true, true)));
    EXPECT_TRUE(lastText.startsWith("The selected tool functions on single layers only.  Make sure"));
    doc.targetLayer = true;
    doc.smart = true;
    EXPECT_TRUE(w->shouldSwitchToPlugin(info(false, true, false))); // non-destructive editing
    answer = QMessageBox::Cancel;
    EXPECT_FALSE(w->shouldSwitchToPlugin(info(false, false, false)));
    EXPECT_EQ(lastText, "Simplify Smart Photo?");
    EXPECT_TRUE(doc.smart); // left as it was
    answer = QMessageBox::Ok;
    EXPECT_TRUE(w->shouldSwitchToPlugin(info(false, false, false)));
    EXPECT_EQ(doc.simplified, 1);
    TessolDialogSeam::setResponder({});
}

TEST_F(SXMainWindowToggles, TheTitleNamesTheTargetDocument) {
    const QString product = SXHostConfig::sharedInstance()->displayName();
    w->updateWindowTitle();
    EXPECT_EQ(w->windowTitle(), product + " (photo.tif @ 50.0% 16-bit)");
    FakeDoc other;
    const QString before = w->windowTitle();
    w->setTitleForDocument(&other); // not the target: unchanged
    EXPECT_EQ(w->windowTitle(), before);
    w->setDocuments(nullptr);
    w->updateWindowTitle();
    EXPECT_EQ(w->windowTitle(), product);
}

TEST_F(SXMainWindowToggles, EndingAnEditSessionMarksTheDocument) {
    EXPECT_EQ(w->endEditSession(kKMFEditSessionApply), nullptr); // its module document is null here
    EXPECT_EQ(doc.docState, 1);
    doc.docState = 0;
    w->endEditSession(kKMFEditSessionCancel);
    EXPECT_EQ(doc.docState, 0);
    w->setDocuments(nullptr);
    EXPECT_EQ(w->endEditSession(kKMFEditSessionApply), nullptr);
}

// ---- Panels, splitters, filmstrip, geometry ---------------------------------------------------

TEST(SXMainWindowLayout, SidePanelsAreRememberedPerModuleAndFollowTheArrows) {
    SXMainWindow* w = window();
    enterTestModule();
    SXSettings* s = SXSettings::sharedInstance();
    QSignalSpy left(SXEmitter::instance(), &SXEmitter::leftSidePanelExpanded);
    w->setRightPanelExpanded(false);
    EXPECT_FALSE(w->isRightPanelExpanded());
    EXPECT_EQ(ui().mHorzSplitter->sizes().at(2), 0);
    // Kept in the module's own group: another module (or none) has its own.
    EXPECT_FALSE(s->store()->value(qs(kVXKMFPluginIDGrowix) + "/RightSidePanelExpanded", true).toBool());
    EXPECT_FALSE(s->store()->contains("RightSidePanelExpanded"));
    EXPECT_TRUE(w->rightToggleArrow()->doubleArrowState()); // the opposite of expanded
    w->onRightToggleArrowTriggered();
    EXPECT_TRUE(w->isRightPanelExpanded());
    EXPECT_GT(ui().mHorzSplitter->sizes().at(2), 0);
    // Dragging the left panel to nothing records it without a click.
    QList<int> sizes = ui().mHorzSplitter->sizes();
    sizes[1] += sizes[0];
    sizes[0] = 0;
    EXPECT_TRUE(w->moveSplitter("mHorzSplitter", {sizes[0], sizes[1], sizes[2]}));
    EXPECT_FALSE(s->leftSidePanelExpanded());
    EXPECT_FALSE(w->leftToggleArrow()->doubleArrowState());
    EXPECT_GE(left.count(), 1);
    EXPECT_FALSE(left.last().at(0).toBool());
    EXPECT_EQ(s->mainSplitterKey(), "SplitterSizes-Right");
    EXPECT_EQ(s->mainSplitterSizes().at(0), 0);
    w->setLeftPanelExpanded(true);
    EXPECT_GT(ui().mHorzSplitter->sizes().at(0), 0);
    // A saved list of the wrong length leaves the splitter alone.
    const QList<int> now = ui().mHorzSplitter->sizes();
    s->store()->setValue(s->mainSplitterKey(), QStringList{"100", "200"});
    w->restoreSidePanelSizes();
    EXPECT_EQ(ui().mHorzSplitter->sizes(), now);
    // The footers stay as wide as the panels above them.
    w->updateFooterMinimumWidths();
    EXPECT_GE(ui().mLeftFooterWidget->minimumWidth(),
              ui().mLeftPanel->minimumWidth() + ui().mLeftBumper->minimumWidth());
    w->saveSidePanelSizes();
}

// A window too narrow for the expanded side panels folds the right one,
// then the left, instead of squeezing them over the middle; the footer
// drops its optional controls in order; widening brings everything back as
// the user had it.
TEST(SXMainWindowLayout, ANarrowWindowFoldsTheSidePanelsAndTheFooterInOrder) {
    SXMainWindow* w = window();
    w->setLeftPanelExpanded(true);
    w->setRightPanelExpanded(true);
    // The browse module offers the sub-folder box (a catalogued folder).
    w->showSubfolderOption(true);
    w->setViewMode(kKMFViewGrid, true);
    TessolHSplitter* splitter = ui().mHorzSplitter;
    auto resizeTo = [&](int width, int height) {
        // An explicit minimum, as a small screen gives the window (0 would
        // hand the minimum to the layout).
        w->setMinimumSize(1, 1);
        w->resize(width, height);
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    };
    struct {
        int width;
        bool leftFolded, rightFolded;
        // The window's own minimum width (1024) keeps both panels; below it the
        // right one folds first.
    } rows[] = {{1600, false, false},
                {1024, false, false},
                {960, false, true},
                {620, true, true},
                {1600, false, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.width);
        resizeTo(r.width, 700);
        EXPECT_EQ(splitter->isWidgetCollapsed(ui().mLeftPanel), r.leftFolded);
        EXPECT_EQ(splitter->isWidgetCollapsed(ui().mRightPanel), r.rightFolded);
        // Nothing of the footer reaches past the window.
        EXPECT_LE(ui().mRightFooterWidget->geometry().right(),
                  ui().mRightFooterWidget->parentWidget()->width());
        EXPECT_LE(ui().mMiddleFooterWidgetBrowse->minimumSizeHint().width(),
                  ui().mMiddleFooterWidget->width());
        // The bottom buttons keep their whole labels.
        for (QAbstractButton* b : ui().mRightFooterWidget->findChildren<QAbstractButton*>())
            if (b->isVisible() && !b->text().isEmpty())
                EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
    }
    // The user's own choice is kept: a panel folded by the user stays folded.
    w->setRightPanelExpanded(false);
    resizeTo(1000, 700);
    resizeTo(1600, 700);
    EXPECT_TRUE(splitter->isWidgetCollapsed(ui().mRightPanel));
    EXPECT_FALSE(ui().mShowSubfolderCheckbox->isHidden());
    w->setRightPanelExpanded(true);
}

// The grid's layout shows the sub-folder contents box only where the
// browse module offers it, and the detail view's metadata controls give it
// back only then.
TEST(SXMainWindowLayout, TheSubfolderBoxShowsOnlyWhereTheModuleOffersIt) {
    SXMainWindow* w = window();
    for (bool offered : {false, true}) {
        SCOPED_TRACE(offered);
        w->showSubfolderOption(offered);
        w->setViewMode(kKMFViewDetail, true);
        EXPECT_TRUE(ui().mShowSubfolderCheckbox->isHidden());
        w->setViewMode(kKMFViewGrid, true);
        EXPECT_EQ(ui().mShowSubfolderCheckbox->isHidden(), !offered);
        w->showMetadataControls(false);
        EXPECT_EQ(ui().mShowSubfolderCheckbox->isHidden(), !offered);
    }
}

TEST(SXMainWindowLayout, TheFilmstripKeepsItsSizesForEachState) {
    SXMainWindow* w = window();
    SXSettings* s = SXSettings::sharedInstance();
    w->setFilmstripVisible(true);
    EXPECT_TRUE(s->filmstripExpanded());
    EXPECT_TRUE(w->widgetFilmstrip()->isVisible());
    w->moveSplitter("mVertSplitter", {500, 120});
    const QList<int> open = ui().mVertSplitter->sizes();
    EXPECT_EQ(s->store()->value("SplitterSizes-Filmstrip-Open").toStringList().size(), 2);
    w->setFilmstripVisible(false);
    EXPECT_FALSE(w->isFilmstripVisible());
    EXPECT_FALSE(w->widgetFilmstrip()->isVisible());
    EXPECT_TRUE(s->store()->contains("SplitterSizes-Filmstrip-Closed"));
    w->setFilmstripVisible(true);
    EXPECT_EQ(ui().mVertSplitter->sizes(), open);
    // Dragging the filmstrip to nothing closes it.
    w->moveSplitter("mVertSplitter", {open[0] + open[1], 0});
    EXPECT_FALSE(s->filmstripExpanded());
    // The view-mode buttons show and hide it outside the browse module.
    w->onViewModeButtonClicked(TessolViewModeWidget::kViewModeFilmstrip);
    EXPECT_TRUE(w->isFilmstripVisible());
    w->onViewModeButtonClicked(TessolViewModeWidget::kViewModeGrid);
    EXPECT_FALSE(w->isFilmstripVisible());
}

TEST(SXMainWindowLayout, TheFilmstripIsTheApplicationsStripAndHearsOfItsExpansion) {
    SXMainWindow* w = window();
    KMFHost* host = w;
    ASSERT_NE(host->filmstrip(), nullptr);
    EXPECT_EQ(host->filmstrip(), static_cast<KMFFilmstrip*>(w->appFilmstrip()));
    ASSERT_NE(w->widgetFilmstrip()->controller(), nullptr) << "made over the window's strip";
    EXPECT_NE(w->widgetFilmstrip()->leader(), nullptr) << "led by the open documents";
    QList<bool> heard;
    host->filmstrip()->setExpansionListener([&heard](bool shown) { heard << shown; });
    host->filmstrip()->setExpanded(false);
    EXPECT_FALSE(w->isFilmstripVisible());
    EXPECT_FALSE(host->filmstrip()->isExpanded());
    host->filmstrip()->setExpanded(true);
    EXPECT_TRUE(w->widgetFilmstrip()->isVisible());
    EXPECT_EQ(heard, (QList<bool>{false, true}));
    host->filmstrip()->setExpansionListener({});
}

TEST(SXMainWindowLayout, FirstRunPlacement) {
    window();
    struct Row {
        QRect available;
        QRect expected;
    } rows[] = {
        {QRect(0, 0, 1366, 728), QRect(43, 4, 1280, 720)}, // centred
        {QRect(0, 0, 1280, 680), QRect(0, 0, 1280, 680)},  // (1280, 720) is outside: the whole area
        {QRect(0, 0, 1281, 721), QRect(0, 0, 1281, 721)},  // (1280, 720) on the edge counts as outside
        {QRect(1920, 0, 2560, 1400), QRect(2560, 340, 1280, 720)}, // a second monitor's area
        {QRect(0, 0, 800, 600), QRect(0, 0, 800, 600)},
    };
    for (const Row& r : rows)
        EXPECT_EQ(SXMainWindowFirstRunGeometry(r.available), r.expected) << r.available.width();
    // This process started with nothing saved: the first show placed the
    // window on the offscreen screen's area and wrote it at once.
    SXSettings* s = SXSettings::sharedInstance();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect placed = SXMainWindowFirstRunGeometry(available);
    EXPECT_EQ(s->store()->value("MainWindowPositionV4").toPoint(), placed.topLeft());
    EXPECT_EQ(s->store()->value("MainWindowSizeV4").toSize(), placed.size());
}

TEST(SXMainWindowLayout, SleepAndWakeReachBothPreviewControllers) {
    SXMainWindow* w = window();
    w->onComputerSleep();
    EXPECT_TRUE(w->viewController()->isSleeping());
    EXPECT_TRUE(w->navigatorViewController()->isSleeping());
    w->onComputerWake();
    EXPECT_FALSE(w->viewController()->isSleeping());
    EXPECT_FALSE(w->navigatorViewController()->isSleeping());
}

// ---- Services, the error box, bad input --------------------------------------------------------

TEST(SXMainWindowServices, PreferencesRunOneAtATimeAndRefreshThePreviews) {
    SXMainWindow* w = window();
    SXMainWindow::setPreferencesDialogRunner({});
    EXPECT_EQ(w->showPreferences(-1), kVXErrNotSupported); // no dialog in this build: not success
    int runs = 0;
    int nested = -1;
    SXMainWindow::setPreferencesDialogRunner([&](QWidget* parent, int page) {
        ++runs;
        EXPECT_EQ(parent, w);
        EXPECT_EQ(page, 6);
        SXSettings::sharedInstance()->setPreviewVidCardStrength(0.25f);
        nested = w->showPreferences(5); // while one is open: nothing
        return 1;
    });
    EXPECT_EQ(w->showPreferences(6), 0);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(nested, 0);
    EXPECT_FLOAT_EQ(w->viewController()->videoCardStrength(), 0.25f);
    EXPECT_FLOAT_EQ(w->navigatorViewController()->videoCardStrength(), 0.25f);
    SXMainWindow::setPreferencesDialogRunner({});
}

TEST(SXMainWindowServices, TheErrorBoxNamesTheModuleAndExplainsVideoCardErrors) {
    window();
    SXErrorDialog plain("Cannot open photo.jpg", 1003, "Tessol Growix");
    EXPECT_EQ(plain.windowTitle(), "Tessol Growix Error");
    EXPECT_TRUE(plain.informativeText().isEmpty());
    EXPECT_TRUE(plain.text().contains("1003"));
    SXErrorDialog card("No preview", 1018);
    EXPECT_EQ(card.windowTitle(), SXHostConfig::sharedInstance()->displayName() + " Error");
    EXPECT_TRUE(card.informativeText().endsWith("Error Number: 1018"));
    EXPECT_TRUE(card.informativeText().startsWith("Your video card configuration is not supported."));
}

// ---- Quitting ------------------------------------------------------------------------------------

namespace {

// A background job that runs until the test lets it end.
class HeldTask : public VXBackgroundTask {
public:
    explicit HeldTask(std::atomic<bool>* go) : VXBackgroundTask("export"), mGo(go) {}
    VXResult run() override {
        while (!mGo->load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return 0;
    }

private:
    std::atomic<bool>* mGo;
};

class TaskServices : public SXStartupServices {
public:
    VXBackgroundTaskMgr* tasks = nullptr;
    VXBackgroundTaskMgr* backgroundTaskMgr() const override { return tasks; }
};

// Answers message boxes in order by button and records what they asked.
struct QuitDialogs {
    QList<QMessageBox::StandardButton> answers;
    QList<TessolDialogRequest> asked;
    QuitDialogs() {
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& r) {
            asked << r;
            return int(answers.isEmpty() ? QMessageBox::Cancel : answers.takeFirst());
        });
    }
    ~QuitDialogs() { TessolDialogSeam::setResponder({}); }
};

} // namespace

// With a background job running the quit asks first, with no default
// button; Cancel keeps everything running, Ok goes on to the save prompt of
// the open documents, and a kept document stops the quit there. Every
// refusal leaves the window answering the local server (the closing flag
// cleared); the last, accepted close leaves it set.
// The window closes once per process: this runs in a process of its own,
// whatever ran before it in this one.
TEST(SXMainWindowQuit, RunningJobsAreConfirmedAndEveryRefusalKeepsTheWindowAnswering) {
    mainwindowtest::inAFreshProcess([] {
        SXMainWindow* w = window();
        auto services = std::make_shared<TaskServices>();
        services->tasks = new VXBackgroundTaskMgr();
        ASSERT_EQ(services->tasks->initialize(), 0);
        SXStartupServices::setShared(services);
        std::atomic<bool> go{false};
        auto* task = new HeldTask(&go);
        ASSERT_EQ(services->tasks->addTask(services->tasks->makeClientID(), task), 0);
        task->Release();

        VXRect bounds{0, 0, 16, 8};
        KMFDoc* made = nullptr;
        ASSERT_EQ(w->createDocument(bounds, kVXColorSpaceRGB, nullptr, 8, 4, 1, 72, 72, &made), 0);
        auto* doc = dynamic_cast<SXDoc*>(made);
        ASSERT_TRUE(doc);
        ASSERT_EQ(SXDocMgr::instance()->addDoc(doc), 0);
        SXDocMgr::instance()->setTargetDocument(doc);
        doc->setDocState(1);

        QuitDialogs d;
        struct Step {
            const char* name;
            QList<QMessageBox::StandardButton> answers;
            int boxes;
        } steps[] = {
            {"the confirmation is cancelled", {QMessageBox::Cancel}, 1},
            {"the document is kept", {QMessageBox::Ok, QMessageBox::Cancel}, 2},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            d.asked.clear();
            d.answers = step.answers;
            EXPECT_FALSE(w->close());
            EXPECT_FALSE(w->isClosing());
            ASSERT_EQ(d.asked.size(), step.boxes);
            EXPECT_EQ(d.asked[0].title, QString());
            EXPECT_EQ(d.asked[0].text, "Quit Confirmation");
            EXPECT_EQ(d.asked[0].informativeText,
                      "One or more import or export tasks are running. Are you sure you want to quit?");
            EXPECT_EQ(d.asked[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
            EXPECT_EQ(d.asked[0].defaultButton, QMessageBox::NoButton);
            EXPECT_EQ(SXDocMgr::instance()->docCount(), 1);
            EXPECT_EQ(services->tasks->activeTaskCount(), 1);
        }
        // Without running jobs there is no question; the document is discarded.
        go = true;
        services->tasks->waitUntilIdle();
        d.asked.clear();
        d.answers = {QMessageBox::Discard};
        EXPECT_TRUE(w->close());
        EXPECT_TRUE(w->isClosing());
        ASSERT_EQ(d.asked.size(), 1);
        EXPECT_NE(d.asked[0].text, "Quit Confirmation");
        EXPECT_EQ(SXDocMgr::instance()->docCount(), 0);
        w->releaseDocument(made); // the caller's reference
        SXStartupServices::setShared(nullptr);
        services->tasks->shutdown();
        services->tasks->Release();
    });
}

// The documents a module has the host make, save and give back.
// A 40 x 30 16-bit sRGB document made by the host (null when refused).
static SXDoc* newHostDocument(KMFHost* host) {
    KMFDoc* made = nullptr;
    VXColorProfileRef srgb = nullptr;
    if (VXColorProfileCreateStandard(kVXColorProfileSRGB, &srgb)) return nullptr;
    const VXResult err =
        host->createDocument({0, 0, 40, 30}, kVXColorSpaceRGB, srgb, 16, 4, 1, 300, 300, &made);
    VXColorProfileRelease(srgb);
    return err ? nullptr : dynamic_cast<SXDoc*>(made);
}

TEST(SXMainWindowServices, HostDocumentsAreMadeSavedAndGivenBack) {
    SXMainWindow* w = window();
    KMFHost* host = w;
    // Bad parameters: the library's code, nothing handed out.
    struct {
        const char* name;
        VXRect bounds;
        int32_t mode, depth, planes;
    } bad[] = {{"empty bounds", {0, 0, 0, 10}, kVXColorSpaceRGB, 8, 4},
               {"unknown mode", {0, 0, 10, 10}, 99, 8, 4},
               {"unknown depth", {0, 0, 10, 10}, kVXColorSpaceRGB, 12, 4},
               {"no planes", {0, 0, 10, 10}, kVXColorSpaceRGB, 8, 0}};
    for (const auto& b : bad) {
        KMFDoc* made = reinterpret_cast<KMFDoc*>(1);
        EXPECT_EQ(host->createDocument(b.bounds, b.mode, nullptr, b.depth, b.planes, 1, 72, 72, &made), 1005)
            << b.name;
        EXPECT_EQ(made, nullptr) << b.name;
    }
    EXPECT_EQ(host->createDocument({0, 0, 10, 10}, kVXColorSpaceRGB, nullptr, 8, 4, 1, 72, 72, nullptr),
              kVXErrNullObject);

    SXDoc* doc = newHostDocument(host);
    ASSERT_TRUE(doc);
    int32_t width = 0, height = 0;
    doc->documentSize(&width, &height);
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 30);
    EXPECT_EQ(doc->depth(), 16);
    EXPECT_EQ(SXDocMgr::instance()->indexOfDoc(doc), -1); // the module's, not an open document

    // A document the host did not hand out is refused and keeps its
    // references; the handed-out one is freed by its one release (a second
    // release is refused, not a double free).
    auto* foreign = new SXDoc();
    host->releaseDocument(foreign);
    EXPECT_EQ(foreign->RefCount(), 1);
    foreign->Release();
    doc->AddRef(); // watch it
    host->releaseDocument(doc);
    EXPECT_EQ(doc->RefCount(), 1);
    host->releaseDocument(doc);
    EXPECT_EQ(doc->RefCount(), 1);
    doc->Release();

    // A module's save asks where to write (the plug-in manager's options
    // for a save with a preset): the name given is written as a real file;
    // no name writes nothing and answers a cancel.
    QStringList names;
    int asked = 0;
    TessolDialogSeam::setFileResponder([&](const TessolFileDialogRequest&, QString*) {
        ++asked;
        return names.isEmpty() ? QString() : names.takeFirst();
    });
    const QString dir = docmgrtest::freshFolder("hostsave");
    const QString path = dir + "/module.tif";
    VXDocRef native = docmgrtest::makeGradientDoc(48, 32);
    VXDocSetPath(native, QFile::encodeName(path).constData());
    EXPECT_EQ(host->saveDocument(native, false), kVXErrCancelled);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(QFileInfo::exists(path));
    names = QStringList{path};
    EXPECT_EQ(host->saveDocument(native, false), 0);
    EXPECT_EQ(asked, 2);
    VXDocRelease(native);
    EXPECT_EQ(docmgrtest::typeOfFile(path), kVXImageFormatTIFF);
    VXDocRef back = nullptr;
    ASSERT_EQ(VXImageFormatCreateDocFromFile(QFile::encodeName(path).constData(), nullptr, nullptr, &back),
              0);
    EXPECT_EQ(VXDocGetBounds(back).width, 48);
    EXPECT_EQ(VXDocGetBounds(back).height, 32);
    VXDocRelease(back);
    // A document that cannot load: its code, nothing written.
    EXPECT_EQ(host->saveDocument(nullptr, false), kVXErrNullObject);

    // The target document is saved to its own file, with settings baked
    // in through the settings service's render of its edit stack: bytes
    // that are no settings fail the save (the Save Error box, cancelled)
    // and write nothing; a film grain is in the pixels written.
    const QString targetPath = dir + "/target.tif";
    auto* target = new SXDoc();
    VXDocRef source = docmgrtest::makeGradientDoc(40, 24, 16);
    VXDocSetPath(source, QFile::encodeName(targetPath).constData());
    ASSERT_EQ(target->loadNativeDoc(source, 0, 0, 0, false), 0);
    ASSERT_EQ(SXDocMgr::instance()->addDoc(target), 0);
    SXDocMgr::instance()->setTargetDocument(target);
    target->setDocState(1);
    QTemporaryDir settingsDir;
    const bool ownService = !VXNDService::sharedInstance();
    if (ownService) {
        auto* params = new VXNDServiceParams();
        params->setDatabaseLocation(VXQtPath(settingsDir.filePath("NDService"), true));
        auto* processor = new SXPresetProcessor();
        params->setPresetProcessor(processor);
        processor->Release();
        ASSERT_EQ(VXNDService::initialize(params), kVXNoErr);
        params->Release();
    }
    QStringList boxes;
    TessolDialogSeam::setResponder([&](const TessolDialogRequest& r) {
        boxes << r.title;
        const int cancel = int(r.customButtons.indexOf(QStringLiteral("Cancel")));
        return cancel < 0 ? int(QMessageBox::Cancel) : TessolDialogSeam::customButtonAnswer(cancel);
    });
    CFRef<CFDataRef> settingsData(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("x"), 1));
    names = QStringList{targetPath};
    EXPECT_EQ(host->saveTargetDocumentWithPreset(settingsData), kVXErrCancelled);
    EXPECT_EQ(boxes, QStringList{"Save Error"});
    EXPECT_FALSE(QFileInfo::exists(targetPath));
    const QString grainedPath = dir + "/grained.tif";
    names = QStringList{grainedPath};
    {
        PCStackDocCtrlr* made = nullptr;
        ASSERT_EQ(VXCoreStackDocBuilder::makeDocCtrlr(source, nullptr, VXExploreKey(), 2, false, true, true,
                                                      nullptr, &made),
                  kVXNoErr);
        PCStackDocCtrlrOwner ctrlr(made);
        VXCoreStackBundle* grain = nullptr;
        ASSERT_EQ(made->targetPCStackCtrlr()->insertBundle(PCModel::kGroupEffects, PCModel::kBundleFilmGrain,
                                                           -1, &grain),
                  kVXNoErr);
        static_cast<VXCoreStackBundleFilmGrain*>(grain)->setGrainAmount(1.0f);
        CFDataRef archive = nullptr;
        ASSERT_EQ(made->createArchive(nullptr, archive), kVXNoErr);
        CFRef<CFDataRef> grained(archive);
        EXPECT_EQ(host->saveTargetDocumentWithPreset(grained), kVXNoErr);
    }
    names = QStringList{targetPath};
    EXPECT_EQ(host->saveTargetDocumentWithPreset(nullptr), 0);
    EXPECT_EQ(asked, 5);
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_EQ(docmgrtest::typeOfFile(targetPath), kVXImageFormatTIFF);
    VXDocRef plain = nullptr, baked = nullptr;
    ASSERT_EQ(
        VXImageFormatCreateDocFromFile(QFile::encodeName(targetPath).constData(), nullptr, nullptr, &plain),
        0);
    ASSERT_EQ(
        VXImageFormatCreateDocFromFile(QFile::encodeName(grainedPath).constData(), nullptr, nullptr, &baked),
        0);
    const VXRect b = VXDocGetBounds(plain);
    ASSERT_EQ(VXDocGetBounds(baked).width, b.width);
    std::vector<uint16_t> plainPixels(size_t(b.width) * b.height * 4), bakedPixels(plainPixels.size());
    VXImageRead2(VXDocGetCompositeOrFirstLayerImage(plain), b, 0, 2, plainPixels.data(), 0, 0);
    VXImageRead2(VXDocGetCompositeOrFirstLayerImage(baked), b, 0, 2, bakedPixels.data(), 0, 0);
    EXPECT_NE(plainPixels, bakedPixels);
    VXDocRelease(plain);
    VXDocRelease(baked);
    VXDocRelease(source);
    if (ownService) {
        VXNDService::sharedInstance()->shutdown();
        VXNDService::setSharedInstance(nullptr);
    }
    TessolDialogSeam::setResponder({});
    SXDocMgr::instance()->removeDoc(target);
    target->Release();
    TessolDialogSeam::setFileResponder({});

    // The edit options kept by the settings name no folder yet. Once the
    // kept options have a source folder, that folder is the answer, and the
    // stored keys beside it are those of the options written.
    SXDocMgr* docs = SXDocMgr::instance();
    const SXDocEditOptions before = docs->keptEditOptions();
    EXPECT_EQ(host->lastEditFolder(), nullptr);
    SXDocEditOptions edited = before;
    edited.copyFolder = VXQtPath(dir + "/copies", true);
    edited.sourceFolder = VXQtPath(dir, true);
    edited.bitDepth = 8;
    docs->setKeptEditOptions(edited);
    CFRef<CFStringRef> folder(host->lastEditFolder());
    ASSERT_TRUE(folder);
    EXPECT_EQ(VXQtPath(QString::fromStdString(VXCFStringToStd(folder)), true), VXQtPath(dir, true));
    const SXDocEditOptions kept = docs->keptEditOptions();
    EXPECT_EQ(kept.copyFolder, edited.copyFolder);
    EXPECT_EQ(kept.bitDepth, 8);
    SXDocEditOptions stored;
    ASSERT_EQ(stored.fromXMLData(SXSettings::sharedInstance()->docEditOptionsData()), 0);
    EXPECT_EQ(stored.bitDepth, 8);
    docs->setKeptEditOptions(before);
    EXPECT_EQ(host->lastEditFolder(), nullptr);
}

// Open documents reach the document manager's target and the catalog
// through the window's hooks: a catalogued photo has its GUID, a photo
// outside the catalog none, and a document saved under another name is
// the new file's.
TEST(SXMainWindowServices, DocumentsKnowTheTargetAndTheirCatalogGuid) {
    window();
    const QString dir = docmgrtest::freshFolder("guids");
    const QString store = docmgrtest::freshFolder("guidstore");
    auto* service = new VXExploreService();
    bool upgrade = false;
    ASSERT_EQ(service->open(VXQtPath(store, true), &upgrade), 0);
    VXExploreService::setSharedInstance(service);
    const QString a = dir + "/a.jpg", b = dir + "/b.jpg", outside = dir + "/outside.jpg";
    for (const QString& p : {a, b, outside})
        ASSERT_EQ(docmgrtest::writePhoto(p, kVXImageFormatJPEG, 8, 8), 0);
    VXExploreKey keyA, keyB;
    bool found = false;
    ASSERT_EQ(service->discoverPhoto(VXQtPath(a), &found), 0);
    ASSERT_EQ(service->discoverPhoto(VXQtPath(b), &found), 0);
    ASSERT_EQ(service->keyFromPath(VXQtPath(a), &keyA), 0);
    ASSERT_EQ(service->keyFromPath(VXQtPath(b), &keyB), 0);

    auto docAt = [](const QString& path) {
        auto* doc = new SXDoc();
        VXDocRef native = docmgrtest::makeGradientDoc(8, 8);
        VXDocSetPath(native, QFile::encodeName(path).constData());
        EXPECT_EQ(doc->loadNativeDoc(native, 0, 0, 0, false), 0);
        VXDocRelease(native);
        return doc;
    };
    SXDoc* doc = docAt(a);
    // By path (the key an open request carries is the path's, not the catalog's).
    doc->setExploreKey(VXExploreKey(a, VXExploreKey::kOriginClient, 2));
    EXPECT_EQ(doc->photoGuid(), keyA.value());
    // By the catalog's key, while the document is at that photo's path.
    doc->setExploreKey(keyA);
    EXPECT_EQ(doc->photoGuid(), keyA.value());
    // Saved as another catalogued file: that file's GUID, not the old one's.
    VXDocSetPath(doc->document(), QFile::encodeName(b).constData());
    EXPECT_EQ(doc->photoGuid(), keyB.value());
    // Not in the catalog: none.
    VXDocSetPath(doc->document(), QFile::encodeName(outside).constData());
    EXPECT_EQ(doc->photoGuid(), QString());
    EXPECT_EQ(SXCatalogGuidForDocument(nullptr, keyA, VXQtPath(a)), QString());

    // The target is the document manager's.
    EXPECT_EQ(SXDoc::targetDocument(), SXDocMgr::instance()->targetDocument());
    ASSERT_EQ(SXDocMgr::instance()->addDoc(doc), 0);
    SXDocMgr::instance()->setTargetDocument(doc);
    EXPECT_EQ(SXDoc::targetDocument(), doc);
    SXDocMgr::instance()->removeDoc(doc);
    EXPECT_EQ(SXDoc::targetDocument(), nullptr);
    doc->Release();

    // Without a catalog nothing is resolved.
    VXExploreService::setSharedInstance(nullptr);
    SXDoc* later = docAt(a);
    later->setExploreKey(keyA);
    EXPECT_EQ(later->photoGuid(), QString());
    later->Release();
    service->shutdown();
    service->Release();
}

// A layered PSD sent to the layers module opens as the copy that keeps its
// saved settings when the settings service has some for it (the window's
// hooks ask it), and as the file itself when it has none.
TEST(SXMainWindowServices, ALayeredPsdWithSavedSettingsOpensAsTheCopyThatKeepsThem) {
    window();
    const QString dir = docmgrtest::freshFolder("layeredpsd");
    const QString store = docmgrtest::freshFolder("layeredpsdstore");
    auto* catalog = new VXExploreService();
    bool upgrade = false;
    ASSERT_TRUE(QDir().mkpath(store + "/catalog"));
    ASSERT_EQ(catalog->open(VXQtPath(store + "/catalog", true), &upgrade), 0);
    VXExploreService::setSharedInstance(catalog);
    const bool ownService = !VXNDService::sharedInstance();
    if (ownService) {
        auto* params = new VXNDServiceParams();
        params->setDatabaseLocation(VXQtPath(store + "/NDService", true));
        ASSERT_EQ(VXNDService::initialize(params), kVXNoErr);
        params->Release();
    }
    const QString plain = dir + "/plain.psd", edited = dir + "/edited.psd";
    for (const QString& p : {plain, edited}) {
        ASSERT_EQ(docmgrtest::writePhoto(p, kVXImageFormatPSD, 16, 12), 0);
        bool found = false;
        ASSERT_EQ(catalog->discoverPhoto(VXQtPath(p), &found), 0);
    }
    VXExploreKey key;
    ASSERT_EQ(catalog->keyFromPath(VXQtPath(edited), &key), 0);
    QString guid;
    ASSERT_EQ(catalog->guidForKey(key, &guid), 0);
    // Under the key the product's edits are kept by.
    ASSERT_EQ(VXNDService::sharedInstance()->setSettingForPhoto(guid, QByteArrayLiteral("settings"),
                                                                SXHostConfig::preferredSettingsKey(), "test"),
              0);

    // What opens for the layers module: the file itself, or a new copy.
    const auto openedPath = [](const QString& path) {
        VXDocRef native = nullptr;
        EXPECT_EQ(
            VXImageFormatCreateDocFromFile(QFile::encodeName(path).constData(), nullptr, nullptr, &native),
            0);
        VXPhotoLocation* location = VXPhotoLocation::createWithPath(VXQtPath(path));
        SXDocEditOptions options;
        options.action = SXDocEditOptions::kActionEditCopy;
        options.fileFormat = 4;
        options.layeredTarget = true;
        EXPECT_EQ(window()->files()->handleDocOpened(native, location, true, options, 1, false), kVXNoErr);
        location->Release();
        VXDocRelease(native);
        SXDoc* opened = SXDocMgr::instance()->targetDocument();
        const QString shown = opened ? opened->path().toString() : QString();
        if (opened) SXDocMgr::instance()->removeDoc(opened);
        return shown;
    };
    EXPECT_EQ(openedPath(plain), plain);
    const QString copy = openedPath(edited);
    EXPECT_NE(copy, edited) << "the settings would be lost on the original";
    EXPECT_TRUE(copy.startsWith(dir + "/edited")) << copy.toStdString();

    if (ownService) {
        VXNDService::sharedInstance()->shutdown();
        VXNDService::setSharedInstance(nullptr);
    }
    VXExploreService::setSharedInstance(nullptr);
    catalog->shutdown();
    catalog->Release();
}

// It ends by closing the window, which closes once per process: it runs in a
// process of its own, so the tests after it find the window open.
TEST(SXMainWindowServices, BadInputAnswersCodesOrNeutralValues) {
    mainwindowtest::inAFreshProcess([] {
        SXMainWindow* w = window();
        KMFHost* host = w;
        EXPECT_EQ(host->documentAt(-1), nullptr);
        EXPECT_EQ(host->documentAt(99), nullptr);
        EXPECT_EQ(host->addEnvironmentPage("Nothing", nullptr), kVXErrNullObject);
        const QString env = w->currentEnvironmentName();
        w->showEnvironmentPage("NoSuchEnvironment");
        EXPECT_EQ(w->currentEnvironmentName(), env);
        EXPECT_EQ(env, kKMFPluginEnvironmentLayers);
        host->setToolButtonChecked(nullptr, true);
        host->addControlsWidget(nullptr);
        host->removePane(nullptr);
        host->setPaneWidgetVisible(nullptr, true);
        host->addCOBPageWidget(nullptr);
        host->removeCOBPageWidget(nullptr);
        host->addMenu(nullptr);
        host->removeMenu(nullptr);
        EXPECT_FALSE(host->isInsideTopWidget(nullptr));
        EXPECT_TRUE(host->isInsideTopWidget(ui().mGridView));
        EXPECT_FALSE(host->isInsideTopWidget(w->backgroundProgressControls()->findChild<QWidget*>()));
        EXPECT_FALSE(host->disconnectLeftTabSelected(nullptr, nullptr));
        EXPECT_EQ(host->groupButton(12345), nullptr);
        host->clickGroupButton(12345);
        EXPECT_FALSE(host->canWriteToLocation(""));
        EXPECT_TRUE(host->canWriteToLocation(qEnvironmentVariable("SCALORA_TEST_TMP")));
        // Folders still to be made are answered for by the first that exists.
        EXPECT_TRUE(
            host->canWriteToLocation(qEnvironmentVariable("SCALORA_TEST_TMP") + "/no/such/folder/x.tif"));
        EXPECT_EQ(host->saveTargetDocumentWithPreset(nullptr), kVXErrNullObject); // no target document
        EXPECT_EQ(host->exportPhotos({}, false, false), kVXErrBadArgument);       // nothing to export
        // The filmstrip answers the open documents: none here.
        ASSERT_NE(host->filmstrip(), nullptr);
        EXPECT_FALSE(host->filmstrip()->isAvailable());
        EXPECT_FALSE(host->filmstrip()->currentKey(nullptr).isValid());
        EXPECT_EQ(host->ratingWidget(), nullptr);
        EXPECT_FALSE(host->isSecondaryWindowVisible());
        // The browse module's controller is there: dual mode really opens
        // the second window, and the button follows without a click.
        host->setSecondaryWindowVisible(true);
        EXPECT_TRUE(host->isSecondaryWindowVisible());
        EXPECT_TRUE(ui().mDualModeToolButton->isChecked());
        EXPECT_TRUE(SXSettings::sharedInstance()->secondaryDisplayVisible());
        EXPECT_FALSE(host->isSecondaryWindowFullScreen());
        host->setSecondaryWindowVisible(false);
        EXPECT_FALSE(host->isSecondaryWindowVisible());
        EXPECT_FALSE(ui().mDualModeToolButton->isChecked());
        EXPECT_FALSE(SXSettings::sharedInstance()->secondaryDisplayVisible());
        // A closed window still answers.
        w->close();
        EXPECT_TRUE(w->isClosing());
        EXPECT_EQ(host->mainWindow(), w);
        host->setViewMode(kKMFViewGrid, true);
        EXPECT_EQ(host->displayMode(), kVXPreviewDisplayModeSingle);
        w->show();
        settle();
    });
}

// A module's export request reaches the export dialog with one export photo
// per item, in order; an item that cannot be rendered stops the request
// before the dialog and the user reads the code (a cancel tells nothing).
TEST(SXMainWindowServices, ExportRequestsBecomeExportPhotosOrStopAtAFailedRender) {
    SXMainWindow* w = window();
    KMFHost* host = w;
    struct Source : IKMFRenderSource {
        VXResult answer = kVXNoErr;
        bool askedRender = false;
        VXResult stackDocCtrlr(bool render, VXCoreStackDocCtrlr** controller) override {
            askedRender = render;
            *controller = nullptr;
            return answer;
        }
    };
    struct Seen {
        int calls = 0;
        std::vector<VXDocRef> docs;
        std::vector<bool> hostDocs;
        std::vector<QString> keys;
        std::vector<bool> withSettings;
    } seen;
    SXExportMgr::setExportDialog([&](SXExportContext& context, QWidget*, QStringList*) {
        ++seen.calls;
        for (int32_t i = 0; i < context.photoList.get()->size(); ++i) {
            SXExportPhoto* p = context.photoList.get()->at(i);
            seen.docs.push_back(p->mDoc);
            seen.hostDocs.push_back(p->mIsHostDocument);
            seen.keys.push_back(p->mKey.value());
            CFDataRef data = nullptr;
            p->settings(nullptr, &data);
            seen.withSettings.push_back(data != nullptr);
        }
        return kVXNoErr; // closed without exporting
    });
    QStringList boxes;
    TessolDialogSeam::setResponder([&](const TessolDialogRequest& r) {
        boxes << r.title + ": " + r.text;
        return int(QMessageBox::Ok);
    });

    KMFDoc* made = nullptr;
    ASSERT_EQ(host->createDocument({0, 0, 8, 6}, kVXColorSpaceRGB, nullptr, 8, 3, 1, 72, 72, &made), 0);
    const uint8_t bytes[] = {1, 2, 3};
    CFDataRef settings = CFDataCreate(nullptr, bytes, 3);
    Source fine;
    KMFExportItem open{VXExploreKey(), nullptr, made->document(), nullptr, QString()};
    KMFExportItem rendered{VXExploreKey(), &fine, nullptr, nullptr, QString()};
    KMFExportItem file{VXExploreKey(), nullptr, nullptr, settings, "/photos/a.jpg"};
    EXPECT_EQ(host->exportPhotos({&open, &rendered, &file}, true, false), kVXNoErr);
    EXPECT_TRUE(fine.askedRender);
    EXPECT_EQ(seen.calls, 1);
    ASSERT_EQ(seen.docs.size(), 3u);
    EXPECT_EQ(seen.docs[0], made->document());
    EXPECT_EQ(seen.docs[1], nullptr);
    EXPECT_EQ(seen.withSettings, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(seen.hostDocs, (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(boxes.isEmpty());

    struct {
        VXResult code;
        bool box;
    } failures[] = {{kVXErrBadArgument, true}, {kVXErrCancelled, false}};
    for (const auto& f : failures) {
        Source failing;
        failing.answer = f.code;
        KMFExportItem broken{VXExploreKey(), &failing, nullptr, nullptr, QString()};
        seen.calls = 0;
        boxes.clear();
        EXPECT_EQ(host->exportPhotos({&open, &broken}, false, true), f.code);
        EXPECT_EQ(seen.calls, 0) << f.code; // the first item is not exported either
        if (f.box)
            EXPECT_EQ(boxes, QStringList{QString("Export Error: Export failed. Error: %1.").arg(f.code)});
        else
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    }
    TessolDialogSeam::setResponder({});
    SXExportMgr::setExportDialog({});
    CFRelease(settings);
    host->releaseDocument(made);
}

TEST(SXMainWindowServices, ProcessingStatesLockThePartsTheModuleIsWorkingOn) {
    SXMainWindow* w = window();
    KMFHost* host = w;
    struct Row {
        int state;
        bool leftPanel, rightNDE, wellNDE, footer;
    } rows[] = {
        {kKMFProcessingIdle, true, true, true, true},     {kKMFProcessingBusy1, false, false, true, true},
        {kKMFProcessingBusy2, false, true, false, false}, {kKMFProcessingBusy3, false, true, false, true},
        {kKMFProcessingIdle, true, true, true, true},
    };
    for (const Row& r : rows) {
        host->setProcessingState(r.state);
        SCOPED_TRACE(r.state);
        EXPECT_EQ(ui().mLeftPanel->isEnabledTo(w), r.leftPanel);
        EXPECT_EQ(ui().mRightWidgetNDE->isEnabledTo(w), r.rightNDE);
        EXPECT_EQ(ui().mToolWellNDE->isEnabledTo(ui().mToolWellNDE->parentWidget()), r.wellNDE);
        EXPECT_EQ(ui().mMiddleFooterWidget->isEnabledTo(ui().mPreviewBottomArea), r.footer);
        // Busy: nothing to print; idle: printable only with a document.
        EXPECT_FALSE(w->printButton()->isEnabledTo(ui().mRightBottomUtilityToolWell));
    }
}

TEST(SXMainWindowServices, AWindowMinimisedByTheApplicationIsNotedUntilItsStateChanges) {
    SXMainWindow* w = window();
    EXPECT_FALSE(w->isMinimizedByApp());
    w->minimizeByApp();
    EXPECT_TRUE(w->isMinimizedByApp());
    w->onWindowStateChanged(Qt::WindowMinimized); // its own minimise, reported late
    EXPECT_TRUE(w->isMinimizedByApp());
    w->onWindowStateChanged(Qt::WindowMaximized); // restored: the mark ends
    EXPECT_FALSE(w->isMinimizedByApp());
    w->onWindowStateChanged(Qt::WindowNoState); // the user's own restore: nothing
    EXPECT_FALSE(w->isMinimizedByApp());
    w->setWindowState(Qt::WindowNoState);
    w->onScreenChanged(nullptr); // no screen: nothing
    w->onScreenChanged(QGuiApplication::primaryScreen());
    EXPECT_FALSE(w->softProof()->deviceName().isEmpty());
}

TEST(SXMainWindowServices, UnknownModulesAndEnvironmentsChangeNothing) {
    SXMainWindow* w = window();
    SXPluginSwitchInfo unknown(QStringLiteral("com.example.no.such.module"));
    EXPECT_FALSE(w->shouldSwitchToPlugin(unknown));
    EXPECT_FALSE(SXPluginMgr::instance()->switchToPlugin(unknown));
    auto* page = new QLabel("environment");
    EXPECT_EQ(w->addEnvironmentPage("TestEnvironment", page), kVXNoErr);
    w->showEnvironmentPage("TestEnvironment");
    EXPECT_EQ(w->currentEnvironmentName(), "TestEnvironment");
    w->showEnvironmentPage("Unknown");
    EXPECT_EQ(w->currentEnvironmentName(), "TestEnvironment");
    w->showEnvironmentPage(kKMFPluginEnvironmentLayers);
    EXPECT_EQ(w->currentEnvironmentName(), kKMFPluginEnvironmentLayers);
    // The layers environment's panels act again.
    w->setRightPanelExpanded(false);
    EXPECT_EQ(ui().mHorzSplitter->sizes().at(2), 0);
    w->setRightPanelExpanded(true);
    w->removeLeftTab("NoSuchTab");
    w->setLeftTabVisible("NoSuchTab", false);
    EXPECT_FALSE(w->isLeftTabSelected("NoSuchTab"));
}

// ---- Printing ----------------------------------------------------------------------------------

// The print command makes the print controller on first use, keeps it, and
// runs a print of the module's open document; the run says what stops it
// (no printer here, or a module without a composite image).
TEST(SXMainWindowPrint, ThePrintCommandRunsTheKeptPrintController) {
    enterTestModule();
    QStringList messages;
    TessolDialogSeam::setResponder([&](const TessolDialogRequest& r) {
        messages << r.text;
        return int(QMessageBox::Ok);
    });
    window()->print();
    VXPrintController* made = window()->printController();
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0] == "No printers found." || messages[0] == "No valid photos found.")
        << messages[0].toStdString();
    window()->print();
    TessolDialogSeam::setResponder({});
    EXPECT_EQ(window()->printController(), made);
    EXPECT_EQ(made->printer(), nullptr);
    EXPECT_EQ(messages.size(), 2);
}

// The navigator's info view shows the document an editing module edits:
// a new document without a file shows the size it will take.
TEST(SXMainWindowNavigator, TheInfoViewShowsTheTargetDocument) {
    SXMainWindow* w = window();
    KMFHost* host = w;
    TessolPanes panes;
    auto* navigator = dynamic_cast<SXNavigatorCtrlr*>(w->navigatorCtrlr());
    if (!navigator) navigator = new SXNavigatorCtrlr(w);
    if (!navigator->navigator()) {
        ASSERT_EQ(navigator->setupNavigator(&panes, nullptr, nullptr), kVXNoErr);
    }
    SXDoc* doc = newHostDocument(host);
    ASSERT_TRUE(doc);
    w->files()->onTargetDocChanged(doc);
    TessolInfoNavigator* info = navigator->navigator()->loupe()->infoNavigator();
    EXPECT_EQ(info->lineText(TessolInfoNavigator::kLineDimensions), "40 x 30");
    // 40 x 30 pixels, three colour channels of two bytes: 7200 bytes.
    EXPECT_EQ(info->lineText(TessolInfoNavigator::kLineFileSize), "7.0 KB (16-bit)");
    w->files()->onTargetDocChanged(nullptr);
    host->releaseDocument(doc);
}

// Last: it leaves the test module for browse and comes back.
TEST(SXMainWindowTagWidgets, FollowTheBrowseSelectionInTheGridAndTheEditingModules) {
    SXMainWindow* w = window();
    // The headless window has no navigator pane until one is made; the
    // binding follows at the next module switch.
    if (!w->navigatorCtrlr()) new SXNavigatorCtrlr(w);
    enterTestModule(); // the resize module
    w->setViewMode(kKMFViewResize, true);
    BRCommonMetadataController* binding = w->commonMetadataController();
    ASSERT_NE(binding, nullptr);
    EXPECT_TRUE(binding->widgetsConnected());
    SXPluginSwitchInfo browse(qs(kVXKMFPluginIDBrowse));
    ASSERT_TRUE(SXPluginMgr::instance()->switchToPlugin(browse));
    w->setViewMode(kKMFViewGrid, true);
    EXPECT_TRUE(binding->widgetsConnected());
    w->setViewMode(kKMFViewDetail, true);
    EXPECT_FALSE(binding->widgetsConnected()) << "the detail view binds them to its own controller";
    w->setViewMode(kKMFViewGrid, true);
    EXPECT_TRUE(binding->widgetsConnected());
    enterTestModule();
    EXPECT_TRUE(binding->widgetsConnected());
}

// ---- The full-screen preview over the main window ------------------------------------------------

TEST(SXMainWindowFullScreenPreview, TheWindowsFullScreenSwitchEndsThePreviewAndGivesItsWidgetsBack) {
    enterTestModule(); // outside browse: the tool-options area comes along
    SXMainWindow* w = window();
    KMFHost* host = w;
    BRFullscreenPreviewController* preview = BRFullscreenPreviewController::sharedInstance();
    const BRFullscreenPreviewNeighbours saved = preview->neighbours();
    BRFullscreenPreviewNeighbours n;
    n.coreView = [host] { return host->coreView(); };
    n.previewTopMiddleArea = [host] { return host->previewTopMiddleArea(); };
    n.centralWidget = [host] { return host->frameCentralWidget(); };
    n.showToolOptionsNDEPage = [host] { host->showToolOptionsNDEPage(); };
    n.isFullScreen = [host] { return host->isFullScreen(); };
    n.toggleFullScreen = [host] { host->toggleWindowFullScreen(); };
    n.isBrowseModuleCurrent = [] { return false; };
    preview->setNeighbours(n);

    QWidget* core = host->coreView();
    QWidget* options = host->previewTopMiddleArea();
    ASSERT_NE(core, nullptr);
    ASSERT_NE(options, nullptr);
    QWidget* coreParent = core->parentWidget();
    QWidget* optionsParent = options->parentWidget();
    const bool wasFullScreen = w->isFullScreen();
    preview->startFullScreenPreview();
    ASSERT_TRUE(preview->isFullScreenPreviewShown());
    EXPECT_EQ(preview->window()->parentWidget(), w->centralWidget());
    EXPECT_EQ(core->parentWidget(), preview->window()->contentsArea());
    EXPECT_EQ(options->parentWidget(), preview->window()->toolbarArea());
    EXPECT_TRUE(w->isFullScreen());

    // The user's switch ends the preview first, and the window's full screen
    // with it.
    w->toggleFullScreen();
    EXPECT_FALSE(preview->isFullScreenPreviewShown());
    EXPECT_EQ(core->parentWidget(), coreParent);
    EXPECT_EQ(options->parentWidget(), optionsParent);
    EXPECT_EQ(w->isFullScreen(), wasFullScreen);
    EXPECT_EQ(ui().mToolOptionsStackedWidget->currentWidget(), ui().mToolOptionsPageNDE);
    preview->setNeighbours(saved);
}
