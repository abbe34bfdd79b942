#pragma once
// The main window's form: every widget and layout of the window, each with
// its object name, which the stylesheet, the module host and the modules
// address. setupUi builds the tree, sets the texts, the initial pages and
// the default button; retranslateUi sets the texts again after a language
// change.

#include <QCoreApplication>

class QGraphicsView;
class QHBoxLayout;
class QLabel;
class QMainWindow;
class QSpacerItem;
class QStackedWidget;
class QVBoxLayout;
class QWidget;
class SXEnvView;
class TessolBackgroundProgressWidget;
class TessolButton;
class TessolCheckBox;
class TessolCloseCancelButton;
class TessolComboBox;
class TessolDisplayModeToolButton;
class TessolDrawer;
class TessolGroupButtonsWidget;
class TessolHSplitter;
class TessolHToolbar;
class TessolLabel;
class TessolMaskPreviewToolButton;
class TessolPanes;
class TessolPreviewOriginalButton;
class TessolResetAllButton;
class TessolRotateClockwiseToolButton;
class TessolRotateCounterClockwiseToolButton;
class TessolSaveButton;
class TessolScrollArea;
class TessolSmallBigSliderWidget;
class TessolSoftProofToolButton;
class TessolSortComboBox;
class TessolStackedWidget;
class TessolTabbedWidget;
class TessolToolButton;
class TessolViewModeWidget;
class TessolVToolbar;
class VXCoreView;
class VXSplitter;

namespace Ui {

class SXMainWindow {
    Q_DECLARE_TR_FUNCTIONS(SXMainWindow)
public:
    QWidget* centralWidget;
    QHBoxLayout* horizontalLayout_20;
    VXSplitter* mVertSplitter;
    QWidget* mTopWidget;
    QVBoxLayout* verticalLayout_2;
    QStackedWidget* mPluginStack;
    SXEnvView* mLayersPage;
    QHBoxLayout* horizontalLayout_3;

    // Left bumper.
    TessolDrawer* mLeftBumper;
    QVBoxLayout* verticalLayout_6;
    QWidget* mLeftBumperTopSpacer;
    QVBoxLayout* verticalLayout_5;
    QWidget* mAppIconContainer;
    QHBoxLayout* mAppIconContainer_layout;
    QLabel* mAppIcon;
    TessolStackedWidget* mToolWellStackedWidget;
    QWidget* mToolWellPageBrowse;
    QVBoxLayout* verticalLayout_18;
    TessolVToolbar* mToolWellBrowse;
    QWidget* mToolWellPageNDE;
    QVBoxLayout* verticalLayout_19;
    TessolVToolbar* mToolWellNDE;
    QWidget* mToolWellPageResize;
    QVBoxLayout* verticalLayout_20;
    TessolVToolbar* mToolWellResize;
    TessolVToolbar* mLeftBottomUtilityToolWell;

    // Panels.
    TessolHSplitter* mHorzSplitter;
    QWidget* mLeftPanel;
    QVBoxLayout* verticalLayout_4;
    QWidget* mLeftPanelHeader;
    QHBoxLayout* horizontalLayout_18;
    TessolLabel* mAppName;
    QStackedWidget* mLeftPanelStackedWidget;
    QWidget* mLeftWidgetLayersAndResize;
    QVBoxLayout* verticalLayout_11;
    TessolGroupButtonsWidget* mLeftGroupButtonsWidget;
    TessolStackedWidget* mLeftGroupStackedWidget;
    QWidget* mCOBPage;
    QVBoxLayout* mCOBPageLayout;
    QWidget* mLeftWidgetBrowseAndNDE;
    QVBoxLayout* verticalLayout_13;
    TessolTabbedWidget* mLeftTabbedWidgetBrowseAndNDE;

    QWidget* mMiddlePanel;
    QVBoxLayout* verticalLayout_3;
    QWidget* mHeaderWidget;
    QVBoxLayout* verticalLayout_7;
    TessolScrollArea* mPreviewTopScrollArea;
    QWidget* mPreviewTopArea;
    QHBoxLayout* mPreviewTopAreaLayout;
    QWidget* mPreviewTopMiddleArea;
    QVBoxLayout* verticalLayout_10;
    TessolStackedWidget* mToolOptionsStackedWidget;
    QWidget* mToolOptionsPageBrowse;
    QHBoxLayout* horizontalLayout_4;
    TessolStackedWidget* mNestedToolsStackedWidgetBrowse;
    TessolStackedWidget* mToolOptionsStackedWidgetBrowse;
    QWidget* mToolOptionsPageNDE;
    QHBoxLayout* horizontalLayout_16;
    TessolStackedWidget* mNestedToolsStackedWidgetNDE;
    TessolStackedWidget* mToolOptionsStackedWidgetNDE;
    QWidget* mToolOptionsPageResize;
    QHBoxLayout* horizontalLayout_19;
    TessolStackedWidget* mNestedToolsStackedWidgetResize;
    TessolStackedWidget* mToolOptionsStackedWidgetResize;
    QWidget* mMainPanel;
    QVBoxLayout* verticalLayout_9;
    QStackedWidget* mPreviewStackedWidget;
    QWidget* mPreviewPage;
    QVBoxLayout* mPreviewPageLayout;
    VXCoreView* mPreviewNew;
    QWidget* mMapViewPage;
    QHBoxLayout* mMapViewPageLayout;
    QWidget* mMapView; // a BRMapView
    QWidget* mGridViewPage;
    QVBoxLayout* verticalLayout_15;
    QStackedWidget* mGridViewPageStackedWidget;
    QGraphicsView* mGridView;
    QWidget* mCompareViewPage;
    QVBoxLayout* verticalLayout;
    VXCoreView* mPreviewCompareView;

    QWidget* mRightPanel;
    QVBoxLayout* mRightPanelLayout;
    QWidget* mRightPanelHeader;
    QHBoxLayout* horizontalLayout_17;
    TessolPanes* mNavigatorPanes;
    TessolStackedWidget* mRightPanelStackedWidget;
    QWidget* mRightWidgetBrowse;
    QVBoxLayout* verticalLayout_12;
    TessolScrollArea* mScrollArea;
    TessolPanes* mControlPanes;
    QWidget* mRightWidgetNDE;
    QVBoxLayout* verticalLayout_14;
    QWidget* mRightWidgetResize;
    QVBoxLayout* verticalLayout_16;

    // Right bumper.
    TessolDrawer* mRightBumper;
    QVBoxLayout* verticalLayout_8;
    TessolVToolbar* mPluginsWell;
    TessolVToolbar* mUtilityToolWell;
    TessolVToolbar* mRightBottomUtilityToolWell;

    // Footer.
    QWidget* mPreviewBottomArea;
    QHBoxLayout* horizontalLayout_2;
    QWidget* mLeftFooterWidget;
    QHBoxLayout* mLeftFooterWidgetLayout;
    TessolHToolbar* mLeftFooterUtilityToolWell;
    TessolStackedWidget* mLeftFooterStackedWidget;
    QWidget* mLeftFooterWidgetLayersAndResize;
    QHBoxLayout* horizontalLayout_7;
    TessolHToolbar* mLeftBottomWidget;
    QWidget* mLeftFooterWidgetBrowseAndNDE;
    QHBoxLayout* horizontalLayout_9;
    TessolToolButton* mDualModeToolButton;
    TessolViewModeWidget* mViewModeWidget;
    QWidget* mMiddleFooterWidget;
    QHBoxLayout* horizontalLayout_15;
    TessolStackedWidget* mSmallBigStackedWidget;
    QWidget* mGridViewSliderPage;
    QHBoxLayout* horizontalLayout_21;
    TessolSmallBigSliderWidget* mSmallBigSliderBrowseAndNDE;
    QWidget* mSmoothZoomSliderPage;
    QHBoxLayout* mSmoothZoomPage;
    TessolSmallBigSliderWidget* mSmoothZoomSlider;
    TessolScrollArea* mMiddleFooterScrollArea;
    TessolStackedWidget* mMiddleFooterStackedWidget;
    QWidget* mMiddleFooterWidgetLayersAndResize;
    QHBoxLayout* horizontalLayout_11;
    QWidget* mMiddleFooterWidgetBrowse;
    QHBoxLayout* horizontalLayout_10;
    QWidget* widget;
    QHBoxLayout* horizontalLayout_8;
    TessolSortComboBox* mSortComboBox;
    TessolCheckBox* mShowSubfolderCheckbox;
    QWidget* mMiddleFooterWidgetMetadataControls;
    QHBoxLayout* horizontalLayout_12;
    TessolRotateCounterClockwiseToolButton* mRotate90CCWButton;
    TessolRotateClockwiseToolButton* mRotate90CWButton;
    QWidget* mMiddleFooterWidgetCompareControls;
    QHBoxLayout* horizontalLayout_112;
    TessolCheckBox* mCompareViewLockPanZoomCheckbox;
    TessolButton* mCompareViewSyncButton;
    QWidget* mPreviewModeControls;
    QHBoxLayout* horizontalLayout_14;
    TessolLabel* mPreviewModeLabel;
    TessolComboBox* mPreviewModeComboBox;
    QWidget* mMiddleFooterWidgetNDE;
    QHBoxLayout* mMiddleFooterWidgetNDELayout;
    TessolDisplayModeToolButton* mDisplayModeButton;
    TessolMaskPreviewToolButton* mMaskModeButton;
    TessolSoftProofToolButton* mSoftProofButton;
    TessolPreviewOriginalButton* mPreviewButton;
    QWidget* mRightFooterWidget;
    QHBoxLayout* mRightFooterWidgetLayout;
    TessolBackgroundProgressWidget* mBackgroundProgressControls;
    TessolResetAllButton* mButtonResetAll;
    QWidget* mResetSyncButtonsWidget;
    QHBoxLayout* horizontalLayout_13;
    TessolCloseCancelButton* mButtonReset;
    TessolCloseCancelButton* mButtonSync;
    QWidget* mCloseSaveButtonsWidget;
    QHBoxLayout* horizontalLayout;
    TessolCloseCancelButton* mButtonClose;
    TessolSaveButton* mButtonSave;
    TessolHToolbar* mRightFooterUtilityToolWell;

    void setupUi(QMainWindow* window);
    void retranslateUi(QMainWindow* window);
};

} // namespace Ui
