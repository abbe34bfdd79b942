/*
 * Builds the main window's widget tree in code and puts the texts on it. setupUi works from the
 * outside in: a central widget, a page holding two tool wells and three split panels, and a footer
 * in three parts below it. Small helpers name the objects and clear the layouts' margins, and
 * lambdas build the groups of pages that share one shape. Stacked pages are chosen by index, so
 * the order in which they are added matters to the starting pages set at the end. Ownership
 * follows Qt's parent tree. Once built, an event filter keeps the row above the preview as high as
 * its content.
 */
#include "sxmainwindowform.h"

#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "brgridview.h"
#include "brmapview.h"
#include "sxenvview.h"
#include "vx/framework/VXCoreView.h"
#include "vx/widgets/TessolContainers.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolGroupButtonsWidget.h"
#include "vx/widgets/TessolPanes.h"
#include "vx/widgets/TessolSmallBigSliderWidget.h"
#include "vx/widgets/TessolTabbedWidget.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/TessolToolbar.h"
#include "vx/widgets/TessolViewModeWidget.h"
#include "vx/widgets/VXTheme.h"

namespace {

// Passing the owner to the constructor installs the layout on that widget, so this can be called
// just once per widget. Margins and spacing start at zero in place of the style's defaults; a
// caller that wants gaps sets them afterwards.
template <typename Layout> Layout* makeLayout(QWidget* owner, const char* name) {
    auto* layout = new Layout(owner);
    layout->setObjectName(QString::fromLatin1(name));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// Returns the widget with its concrete type, so that creating, naming and storing it fit in one
// expression. The object name is what connectSlotsByName, findChild and style sheet selectors go
// by, so changing one can break a link that the compiler does not check.
template <typename W> W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Takes no room of its own but grows sideways, pushing its neighbours apart. A new item is needed
// for each use, because the layout it is added to owns and deletes it.
QSpacerItem* hSpacer() {
    return new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
}
// The upright counterpart of hSpacer: it grows in height and holds the width at zero.
QSpacerItem* vSpacer() {
    return new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
}

// Keeps the row above the preview as high as what it holds: the scroll
// area's minimum height follows the content whenever its layout changes (a
// tool's bar coming up, controls of a bar moving behind its More button).
class TopAreaHeight : public QObject {
public:
    // The scroll area is the parent, so the watcher lives as long as the area it points to. It
    // listens to the content and not to the area, since it is the content that gets the layout
    // requests when a tool's bar changes.
    TopAreaHeight(QScrollArea* area, QWidget* content) : QObject(area), mArea(area) {
        content->installEventFilter(this);
    }
    // Takes the content's smallest height and adds the scroll bar's height while there is
    // something to scroll to. With a bar of 40 and a scroll bar of 14, the minimum is 54 while the
    // bar is too wide and 40 again once it fits.
    void update() const {
        QWidget* bar = mArea->widget();
        const int content = bar ? bar->minimumSizeHint().height() : 0;
        // A maximum above zero means the content is wider than the viewport. The range is asked
        // rather than the bar's visibility, which may not have caught up yet when the range
        // changes.
        const int extra = mArea->horizontalScrollBar()->maximum() > 0
                              ? mArea->horizontalScrollBar()->sizeHint().height()
                              : 0;
        // With no content widget, or one that reports no height, the minimum falls back to 0 and
        // the header's own minimum of 36 decides. The scroll bar's height is not added in that
        // case.
        mArea->setMinimumHeight(content > 0 ? content + extra : 0);
    }
    // Watches without consuming: the base class returns false, so the content still gets its
    // layout request and lays itself out as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) update();
        return QObject::eventFilter(watched, event);
    }

private:
    QScrollArea* mArea;
};
} // namespace

namespace Ui {

// Expects a form that has not been set up yet, since every member is simply overwritten. Parents
// are created before their children, and texts, starting pages and automatic connections come last
// because they need the finished tree.
void SXMainWindow::setupUi(QMainWindow* window) {
    // A name the caller has already given the window is kept.
    if (window->objectName().isEmpty()) window->setObjectName(QStringLiteral("SXMainWindow"));
    window->resize(1568, 952);
    // The minimum width of 1024 is the budget that the minimum widths of the panels and footer
    // parts further down have to fit into.
    window->setMinimumSize(1024, 600);

    centralWidget = named(new QWidget(window), "centralWidget");
    horizontalLayout_20 = makeLayout<QHBoxLayout>(centralWidget, "horizontalLayout_20");
    horizontalLayout_20->setSpacing(1);
    horizontalLayout_20->setContentsMargins(0, 0, 0, 4);

    // The splitter gets a single pane here, which holds both the plugin stack and the footer. A
    // widget added to it later would become a second pane below them.
    mVertSplitter = named(new VXSplitter(Qt::Vertical, centralWidget), "mVertSplitter");
    mVertSplitter->setHandleWidth(4);
    mVertSplitter->setLineWidth(4);
    horizontalLayout_20->addWidget(mVertSplitter);

    mTopWidget = named(new QWidget(mVertSplitter), "mTopWidget");
    verticalLayout_2 = makeLayout<QVBoxLayout>(mTopWidget, "verticalLayout_2");
    mVertSplitter->addWidget(mTopWidget);

    mPluginStack = named(new QStackedWidget(mTopWidget), "mPluginStack");
    // The stretch of 100 gives spare height to the stack; the footer, added to the same layout at
    // the end with no stretch, keeps its natural height.
    verticalLayout_2->addWidget(mPluginStack, 100);

    // ---- The layers environment's page -------------------------------------------------------------
    mLayersPage = named(new SXEnvView(), "mLayersPage");
    horizontalLayout_3 = makeLayout<QHBoxLayout>(mLayersPage, "horizontalLayout_3");
    // The page was created without a parent. Adding it makes the stack its owner, and as the first
    // page it is also the one shown.
    mPluginStack->addWidget(mLayersPage);

    // Left bumper.
    mLeftBumper = named(new TessolDrawer(mLayersPage), "mLeftBumper");
    verticalLayout_6 = makeLayout<QVBoxLayout>(mLeftBumper, "verticalLayout_6");
    verticalLayout_6->setSpacing(20);
    verticalLayout_6->setContentsMargins(0, 0, 0, 5);
    mLeftBumperTopSpacer = named(new QWidget(mLeftBumper), "mLeftBumperTopSpacer");
    // The same 36 is used as the minimum height of the left, middle and right panel headers and as
    // the fixed gap on top of the right bumper, so the columns start their content at one level.
    // Change them together.
    mLeftBumperTopSpacer->setMinimumHeight(36);
    verticalLayout_5 = makeLayout<QVBoxLayout>(mLeftBumperTopSpacer, "verticalLayout_5");
    mAppIconContainer = named(new QWidget(mLeftBumperTopSpacer), "mAppIconContainer");
    mAppIconContainer->setMinimumSize(24, 24);
    mAppIconContainer_layout = makeLayout<QHBoxLayout>(mAppIconContainer, "mAppIconContainer_layout");
    mAppIcon = named(new QLabel(mAppIconContainer), "mAppIcon");
    mAppIcon->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    mAppIconContainer_layout->addWidget(mAppIcon);
    verticalLayout_5->addWidget(mAppIconContainer);
    verticalLayout_6->addWidget(mLeftBumperTopSpacer);

    mToolWellStackedWidget = named(new TessolStackedWidget(mLeftBumper), "mToolWellStackedWidget");
    mToolWellStackedWidget->setAdjustsSizeToCurrentPage(true);
    // Builds one page of the tool well stack: a page widget, its layout and a vertical toolbar.
    // Layout and toolbar are handed back through the pointer arguments, the page as the result.
    // The stack must exist before the first call, and the order of the calls fixes the page
    // indexes.
    auto wellPage = [this](const char* pageName, const char* layoutName, const char* wellName,
                           QVBoxLayout** layout, TessolVToolbar** well) {
        QWidget* page = named(new QWidget(mToolWellStackedWidget), pageName);
        *layout = makeLayout<QVBoxLayout>(page, layoutName);
        (*layout)->setSpacing(1);
        *well = named(new TessolVToolbar(page), wellName);
        (*layout)->addWidget(*well);
        mToolWellStackedWidget->addWidget(page);
        return page;
    };
    // The three calls give browse index 0, NDE index 1 and resize index 2; the starting page set
    // at the end of setupUi relies on this.
    mToolWellPageBrowse = wellPage("mToolWellPageBrowse", "verticalLayout_18", "mToolWellBrowse",
                                   &verticalLayout_18, &mToolWellBrowse);
    mToolWellPageNDE =
        wellPage("mToolWellPageNDE", "verticalLayout_19", "mToolWellNDE", &verticalLayout_19, &mToolWellNDE);
    mToolWellPageResize = wellPage("mToolWellPageResize", "verticalLayout_20", "mToolWellResize",
                                   &verticalLayout_20, &mToolWellResize);
    verticalLayout_6->addWidget(mToolWellStackedWidget, 0, Qt::AlignTop | Qt::AlignHCenter);
    verticalLayout_6->addItem(vSpacer());
    // Item 2 is the spacer just added, after the top spacer widget (0) and the well stack (1). It
    // takes all spare height and so holds the bottom well at the lower edge. An item inserted
    // above it would shift the index and stretch the wrong one.
    verticalLayout_6->setStretch(2, 100);
    mLeftBottomUtilityToolWell = named(new TessolVToolbar(mLeftBumper), "mLeftBottomUtilityToolWell");
    verticalLayout_6->addWidget(mLeftBottomUtilityToolWell);
    horizontalLayout_3->addWidget(mLeftBumper);

    // The panels.
    mHorzSplitter = named(new TessolHSplitter(mLayersPage), "mHorzSplitter");
    mHorzSplitter->setHandleWidth(4);
    mHorzSplitter->setLineWidth(4);
    // The stretch gives the splitter all width that the two bumpers on either side do not need.
    horizontalLayout_3->addWidget(mHorzSplitter, 100);

    mLeftPanel = named(new QWidget(mHorzSplitter), "mLeftPanel");
    // The left and right panels share the limits of 260 and 700, and the left and right footer
    // parts share the minimum of 260.
    mLeftPanel->setMinimumWidth(260);
    mLeftPanel->setMaximumWidth(700);
    verticalLayout_4 = makeLayout<QVBoxLayout>(mLeftPanel, "verticalLayout_4");
    mLeftPanelHeader = named(new QWidget(mLeftPanel), "mLeftPanelHeader");
    mLeftPanelHeader->setMinimumHeight(36);
    horizontalLayout_18 = makeLayout<QHBoxLayout>(mLeftPanelHeader, "horizontalLayout_18");
    mAppName = named(new TessolLabel(mLeftPanelHeader), "mAppName");
    horizontalLayout_18->addWidget(mAppName);
    verticalLayout_4->addWidget(mLeftPanelHeader);
    // One page serves two modules each: page 0 is for layers and resize, page 1 for browse and
    // NDE. The left footer's stack further down uses the same order.
    mLeftPanelStackedWidget = named(new QStackedWidget(mLeftPanel), "mLeftPanelStackedWidget");
    mLeftWidgetLayersAndResize = named(new QWidget(mLeftPanelStackedWidget), "mLeftWidgetLayersAndResize");
    verticalLayout_11 = makeLayout<QVBoxLayout>(mLeftWidgetLayersAndResize, "verticalLayout_11");
    mLeftGroupButtonsWidget =
        named(new TessolGroupButtonsWidget(mLeftWidgetLayersAndResize), "mLeftGroupButtonsWidget");
    verticalLayout_11->addWidget(mLeftGroupButtonsWidget);
    mLeftGroupStackedWidget =
        named(new TessolStackedWidget(mLeftWidgetLayersAndResize), "mLeftGroupStackedWidget");
    mCOBPage = named(new QWidget(mLeftGroupStackedWidget), "mCOBPage");
    mCOBPageLayout = makeLayout<QVBoxLayout>(mCOBPage, "mCOBPageLayout");
    mLeftGroupStackedWidget->addWidget(mCOBPage);
    verticalLayout_11->addWidget(mLeftGroupStackedWidget);
    mLeftPanelStackedWidget->addWidget(mLeftWidgetLayersAndResize);
    mLeftWidgetBrowseAndNDE = named(new QWidget(mLeftPanelStackedWidget), "mLeftWidgetBrowseAndNDE");
    verticalLayout_13 = makeLayout<QVBoxLayout>(mLeftWidgetBrowseAndNDE, "verticalLayout_13");
    mLeftTabbedWidgetBrowseAndNDE =
        named(new TessolTabbedWidget(mLeftWidgetBrowseAndNDE), "mLeftTabbedWidgetBrowseAndNDE");
    verticalLayout_13->addWidget(mLeftTabbedWidgetBrowseAndNDE);
    mLeftPanelStackedWidget->addWidget(mLeftWidgetBrowseAndNDE);
    verticalLayout_4->addWidget(mLeftPanelStackedWidget);
    // Panes are added from left to right, so the left panel is pane 0, the middle one pane 1 and
    // the right one pane 2.
    mHorzSplitter->addWidget(mLeftPanel);

    mMiddlePanel = named(new QWidget(mHorzSplitter), "mMiddlePanel");
    // The splitter reads the stretch from the size policy: when the window grows, the middle panel
    // takes the extra width and the side panels, with no stretch, keep theirs. The minimums add up
    // to 260 + 340 + 260 = 860, which leaves 164 of the 1024 for the wells and the two handles of
    // 4.
    QSizePolicy middlePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    middlePolicy.setHorizontalStretch(100);
    mMiddlePanel->setSizePolicy(middlePolicy);
    // Both side panels (260 each), the tool wells and the splitter handles
    // must fit beside the preview in the window's minimum width (1024):
    // with more the splitter collapsed the right panel, hiding every
    // control of a module.
    mMiddlePanel->setMinimumWidth(340);
    verticalLayout_3 = makeLayout<QVBoxLayout>(mMiddlePanel, "verticalLayout_3");
    mHeaderWidget = named(new QWidget(mMiddlePanel), "mHeaderWidget");
    mHeaderWidget->setMinimumHeight(36);
    verticalLayout_7 = makeLayout<QVBoxLayout>(mHeaderWidget, "verticalLayout_7");
    mPreviewTopScrollArea = named(new TessolScrollArea(mHeaderWidget), "mPreviewTopScrollArea");
    // The area's size hint is ignored both ways: its width is what the middle panel has to give,
    // however wide a tool's bar is, and its height rests on the minimum that TopAreaHeight sets.
    mPreviewTopScrollArea->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    mPreviewTopScrollArea->setFrameShape(QFrame::NoFrame);
    // A tool's bar wider than the room above the view (a small window, a
    // bar with many controls) puts what does not fit behind its More button
    // and a group's tools drop their labels; what is still too wide scrolls
    // sideways, and the header grows by the scroll bar while it shows.
    mPreviewTopScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // With no vertical scroll bar, content higher than the area would be cut off out of reach.
    // This is why the area's minimum height has to follow the content.
    mPreviewTopScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content is stretched to the viewport while it fits. Sideways scrolling starts only when
    // the viewport is narrower than the content's minimum width.
    mPreviewTopScrollArea->setWidgetResizable(true);

    // The holder of the tools' option bars never takes the focus itself: a
    // click on one of its buttons (which take none) would otherwise move
    // the focus here, out of the view or of a text box being edited.
    mPreviewTopScrollArea->setFocusPolicy(Qt::NoFocus);
    // Created without a parent; the scroll area becomes its owner at setWidget below, once the row
    // has been filled.
    mPreviewTopArea = named(new QWidget(), "mPreviewTopArea");
    mPreviewTopAreaLayout = makeLayout<QHBoxLayout>(mPreviewTopArea, "mPreviewTopAreaLayout");
    // A chosen toggle of a tool's bar (Bold, Italic, a dropper) shows it is on.
    mPreviewTopArea->setStyleSheet(VXWidgetsReplaceThemedProperties(
        QStringLiteral("QToolButton:checked { background-color: THEME_ACCENT_COLOR; color: white; "
                       "border: 1px solid THEME_ACCENT_COLOR; border-radius: 2px; }")));
    // Three items: the middle area between two spacers, whose stretch factors
    // the view modes set (the options bar full width, or centred).
    mPreviewTopAreaLayout->addItem(hSpacer());
    mPreviewTopMiddleArea = named(new QWidget(mPreviewTopArea), "mPreviewTopMiddleArea");
    verticalLayout_10 = makeLayout<QVBoxLayout>(mPreviewTopMiddleArea, "verticalLayout_10");
    mToolOptionsStackedWidget =
        named(new TessolStackedWidget(mPreviewTopMiddleArea), "mToolOptionsStackedWidget");
    mToolOptionsStackedWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    mToolOptionsPageBrowse = named(new QWidget(mToolOptionsStackedWidget), "mToolOptionsPageBrowse");
    // Unlike the pages for NDE and resize, this one has no spacers: the nested tools sit at the
    // left and the options take the remaining width through their stretch of 100.
    horizontalLayout_4 = makeLayout<QHBoxLayout>(mToolOptionsPageBrowse, "horizontalLayout_4");
    mNestedToolsStackedWidgetBrowse =
        named(new TessolStackedWidget(mToolOptionsPageBrowse), "mNestedToolsStackedWidgetBrowse");
    mToolOptionsStackedWidgetBrowse =
        named(new TessolStackedWidget(mToolOptionsPageBrowse), "mToolOptionsStackedWidgetBrowse");
    horizontalLayout_4->addWidget(mNestedToolsStackedWidgetBrowse);
    horizontalLayout_4->addWidget(mToolOptionsStackedWidgetBrowse, 100);
    mToolOptionsStackedWidget->addWidget(mToolOptionsPageBrowse);
    // Builds an options page whose content is centred. The layout holds a spacer (0), the nested
    // tools (1), the options (2) and another spacer (3); equal stretches of 100 on items 0 and 3
    // share the spare width evenly. With 200 to spare, each side gets 100. The index arguments of
    // setStretch depend on this order.
    auto centredOptionsPage = [this](const char* pageName, const char* layoutName, const char* nestedName,
                                     const char* optionsName, QHBoxLayout** layout,
                                     TessolStackedWidget** nested, TessolStackedWidget** options) {
        QWidget* page = named(new QWidget(mToolOptionsStackedWidget), pageName);
        *layout = makeLayout<QHBoxLayout>(page, layoutName);
        (*layout)->addItem(hSpacer());
        *nested = named(new TessolStackedWidget(page), nestedName);
        *options = named(new TessolStackedWidget(page), optionsName);
        // Both stacks follow the size of the page they show, so a wide bar on a hidden page does
        // not push the visible one off centre.
        for (TessolStackedWidget* s : {*nested, *options}) {
            s->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            s->setAdjustsSizeToCurrentPage(true);
            (*layout)->addWidget(s);
        }
        (*layout)->addItem(hSpacer());
        (*layout)->setStretch(0, 100);
        (*layout)->setStretch(3, 100);
        // Added after the browse page, so the two calls below produce index 1 for NDE and index 2
        // for resize.
        mToolOptionsStackedWidget->addWidget(page);
        return page;
    };
    mToolOptionsPageNDE =
        centredOptionsPage("mToolOptionsPageNDE", "horizontalLayout_16", "mNestedToolsStackedWidgetNDE",
                           "mToolOptionsStackedWidgetNDE", &horizontalLayout_16,
                           &mNestedToolsStackedWidgetNDE, &mToolOptionsStackedWidgetNDE);
    mToolOptionsPageResize =
        centredOptionsPage("mToolOptionsPageResize", "horizontalLayout_19", "mNestedToolsStackedWidgetResize",
                           "mToolOptionsStackedWidgetResize", &horizontalLayout_19,
                           &mNestedToolsStackedWidgetResize, &mToolOptionsStackedWidgetResize);
    verticalLayout_10->addWidget(mToolOptionsStackedWidget);
    mPreviewTopAreaLayout->addWidget(mPreviewTopMiddleArea);
    mPreviewTopAreaLayout->addItem(hSpacer());
    // The area takes over the parentless widget here. TopAreaHeight finds its content through the
    // area's widget(), so until this call it would measure nothing and set a height of 0.
    mPreviewTopScrollArea->setWidget(mPreviewTopArea);
    {
        // The watcher needs no member, as the scroll area owns it. It is also the context object
        // of the connection, so the lambda is disconnected when the watcher goes.
        auto* height = new TopAreaHeight(mPreviewTopScrollArea, mPreviewTopArea);
        // The event filter alone is not enough: narrowing the window can bring up the scroll bar
        // without any change in the content's layout, and then no layout request arrives. The
        // change of the scroll range covers that case.
        QObject::connect(mPreviewTopScrollArea->horizontalScrollBar(), &QScrollBar::rangeChanged, height,
                         [height] { height->update(); });
    }
    verticalLayout_7->addWidget(mPreviewTopScrollArea);
    verticalLayout_3->addWidget(mHeaderWidget);

    mMainPanel = named(new QWidget(mMiddlePanel), "mMainPanel");
    verticalLayout_9 = makeLayout<QVBoxLayout>(mMainPanel, "verticalLayout_9");
    // The pages are added as preview (0), map (1), grid (2) and compare (3). The starting page at
    // the end of setupUi is picked by these numbers.
    mPreviewStackedWidget = named(new QStackedWidget(mMainPanel), "mPreviewStackedWidget");
    mPreviewPage = named(new QWidget(mPreviewStackedWidget), "mPreviewPage");
    mPreviewPageLayout = makeLayout<QVBoxLayout>(mPreviewPage, "mPreviewPageLayout");
    mPreviewNew = named(new VXCoreView(mPreviewPage), "mPreviewNew");
    mPreviewPageLayout->addWidget(mPreviewNew);
    mPreviewStackedWidget->addWidget(mPreviewPage);
    mMapViewPage = named(new QWidget(mPreviewStackedWidget), "mMapViewPage");
    mMapViewPageLayout = makeLayout<QHBoxLayout>(mMapViewPage, "mMapViewPageLayout");
    mMapView = named(new BRMapView(mMapViewPage), "mMapView");
    mMapViewPageLayout->addWidget(mMapView);
    mPreviewStackedWidget->addWidget(mMapViewPage);
    mGridViewPage = named(new QWidget(mPreviewStackedWidget), "mGridViewPage");
    verticalLayout_15 = makeLayout<QVBoxLayout>(mGridViewPage, "verticalLayout_15");
    // The grid sits in a stack of its own inside the grid page, so other content can take its
    // place without touching the page indexes of the outer stack.
    mGridViewPageStackedWidget = named(new QStackedWidget(mGridViewPage), "mGridViewPageStackedWidget");
    mGridView = named(new BRGridView(mGridViewPageStackedWidget), "mGridView");
    // The grid takes the focus by Tab as well as by click, which it needs to receive key presses.
    mGridView->setFocusPolicy(Qt::StrongFocus);
    mGridView->setAcceptDrops(true);
    mGridView->setFrameShape(QFrame::NoFrame);
    mGridView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The grid scrolls only up and down, so its content has to be laid out within the viewport's
    // width; anything wider would be cut off.
    mGridView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Content smaller than the view stays in the top left corner; a graphics view centres it by
    // default.
    mGridView->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    mGridViewPageStackedWidget->addWidget(mGridView);
    verticalLayout_15->addWidget(mGridViewPageStackedWidget);
    mPreviewStackedWidget->addWidget(mGridViewPage);
    mCompareViewPage = named(new QWidget(mPreviewStackedWidget), "mCompareViewPage");
    verticalLayout = makeLayout<QVBoxLayout>(mCompareViewPage, "verticalLayout");
    mPreviewCompareView = named(new VXCoreView(mCompareViewPage), "mPreviewCompareView");
    verticalLayout->addWidget(mPreviewCompareView);
    mPreviewStackedWidget->addWidget(mCompareViewPage);
    verticalLayout_9->addWidget(mPreviewStackedWidget, 100);
    verticalLayout_3->addWidget(mMainPanel);
    mHorzSplitter->addWidget(mMiddlePanel);

    mRightPanel = named(new QWidget(mHorzSplitter), "mRightPanel");
    mRightPanel->setMinimumWidth(260);
    mRightPanel->setMaximumWidth(700);
    mRightPanelLayout = makeLayout<QVBoxLayout>(mRightPanel, "mRightPanelLayout");
    // The layout puts no size limits of its own on the panel, so wide module controls do not
    // override the range of 260 to 700 set above.
    mRightPanelLayout->setSizeConstraint(QLayout::SetNoConstraint);
    mRightPanelHeader = named(new QWidget(mRightPanel), "mRightPanelHeader");
    mRightPanelHeader->setMinimumHeight(36);
    horizontalLayout_17 = makeLayout<QHBoxLayout>(mRightPanelHeader, "horizontalLayout_17");
    horizontalLayout_17->addItem(hSpacer());
    mRightPanelLayout->addWidget(mRightPanelHeader);
    mNavigatorPanes = named(new TessolPanes(mRightPanel), "mNavigatorPanes");
    // The fixed vertical policy holds the navigator at the height it asks for, and the stack
    // below, added with a stretch of 100, gets the rest of the panel.
    mNavigatorPanes->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    mNavigatorPanes->setMinimumSize(0, 0);
    mRightPanelLayout->addWidget(mNavigatorPanes);
    mRightPanelStackedWidget = named(new TessolStackedWidget(mRightPanel), "mRightPanelStackedWidget");
    // Only the module shown claims room under the navigator: a module met
    // before (the edit module's tall panes) would otherwise squeeze the
    // navigator's info in browse.
    mRightPanelStackedWidget->setAdjustsSizeToCurrentPage(true);
    mRightWidgetBrowse = named(new QWidget(mRightPanelStackedWidget), "mRightWidgetBrowse");
    verticalLayout_12 = makeLayout<QVBoxLayout>(mRightWidgetBrowse, "verticalLayout_12");
    mScrollArea = named(new TessolScrollArea(mRightWidgetBrowse), "mScrollArea");
    mScrollArea->setFrameShape(QFrame::NoFrame);
    mScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mScrollArea->setWidgetResizable(true);
    // Has no parent until the scroll area takes it over on the next line. The area resizes it to
    // the viewport and shows no horizontal bar, so the panes must cope with the panel's width.
    mControlPanes = named(new TessolPanes(), "mControlPanes");
    mScrollArea->setWidget(mControlPanes);
    verticalLayout_12->addWidget(mScrollArea, 100);
    mRightPanelStackedWidget->addWidget(mRightWidgetBrowse);
    // The NDE and resize pages get only an empty layout here, while the browse page comes with its
    // scroll area and panes. The pages are numbered browse 0, NDE 1 and resize 2, as in the tool
    // well.
    mRightWidgetNDE = named(new QWidget(mRightPanelStackedWidget), "mRightWidgetNDE");
    verticalLayout_14 = makeLayout<QVBoxLayout>(mRightWidgetNDE, "verticalLayout_14");
    mRightPanelStackedWidget->addWidget(mRightWidgetNDE);
    mRightWidgetResize = named(new QWidget(mRightPanelStackedWidget), "mRightWidgetResize");
    verticalLayout_16 = makeLayout<QVBoxLayout>(mRightWidgetResize, "verticalLayout_16");
    mRightPanelStackedWidget->addWidget(mRightWidgetResize);
    mRightPanelLayout->addWidget(mRightPanelStackedWidget, 100);
    mHorzSplitter->addWidget(mRightPanel);
    // Runs after the last pane is added, because the setting is made by index on panes that exist.
    // A collapsible pane can be dragged shut past its minimum width, so a side panel goes from 260
    // straight to 0.
    for (int i = 0; i < mHorzSplitter->count(); ++i)
        mHorzSplitter->setCollapsible(i, true);

    // Right bumper.
    mRightBumper = named(new TessolDrawer(mLayersPage), "mRightBumper");
    verticalLayout_8 = makeLayout<QVBoxLayout>(mRightBumper, "verticalLayout_8");
    // A fixed spacer is enough on this side, where the left bumper has a widget of the same height
    // to carry the application icon.
    verticalLayout_8->addItem(new QSpacerItem(0, 36, QSizePolicy::Minimum, QSizePolicy::Fixed));
    mPluginsWell = named(new TessolVToolbar(mRightBumper), "mPluginsWell");
    mPluginsWell->setMinimumHeight(50);
    // Mirrors this well alone. Qt passes the direction on to child widgets that have not set one
    // themselves.
    mPluginsWell->setLayoutDirection(Qt::RightToLeft);
    verticalLayout_8->addWidget(mPluginsWell);
    verticalLayout_8->addItem(new QSpacerItem(0, 20, QSizePolicy::Minimum, QSizePolicy::Fixed));
    mUtilityToolWell = named(new TessolVToolbar(mRightBumper), "mUtilityToolWell");
    verticalLayout_8->addWidget(mUtilityToolWell);
    verticalLayout_8->addItem(vSpacer());
    // Item 4 is the growing spacer, after the gap of 36 (0), the plugins well (1), the gap of 20
    // (2) and the utility well (3). It pushes the bottom well to the lower edge, and its index
    // must follow any change in the items above.
    verticalLayout_8->setStretch(4, 100);
    mRightBottomUtilityToolWell = named(new TessolVToolbar(mRightBumper), "mRightBottomUtilityToolWell");
    verticalLayout_8->addWidget(mRightBottomUtilityToolWell);
    horizontalLayout_3->addWidget(mRightBumper);

    // ---- The footer ------------------------------------------------------------------------------
    mPreviewBottomArea = named(new QWidget(mTopWidget), "mPreviewBottomArea");
    // The footer has three parts: left and right keep their own width, at least 260 each like the
    // panels above them, and the middle takes what is left. At the minimum window width of 1024
    // that is at most 504.
    horizontalLayout_2 = makeLayout<QHBoxLayout>(mPreviewBottomArea, "horizontalLayout_2");

    mLeftFooterWidget = named(new QWidget(mPreviewBottomArea), "mLeftFooterWidget");
    mLeftFooterWidget->setMinimumWidth(260);
    mLeftFooterWidgetLayout = makeLayout<QHBoxLayout>(mLeftFooterWidget, "mLeftFooterWidgetLayout");
    mLeftFooterUtilityToolWell = named(new TessolHToolbar(mLeftFooterWidget), "mLeftFooterUtilityToolWell");
    mLeftFooterUtilityToolWell->setMinimumWidth(24);
    mLeftFooterWidgetLayout->addWidget(mLeftFooterUtilityToolWell);
    mLeftFooterStackedWidget = named(new TessolStackedWidget(mLeftFooterWidget), "mLeftFooterStackedWidget");
    mLeftFooterWidgetLayersAndResize =
        named(new QWidget(mLeftFooterStackedWidget), "mLeftFooterWidgetLayersAndResize");
    horizontalLayout_7 = makeLayout<QHBoxLayout>(mLeftFooterWidgetLayersAndResize, "horizontalLayout_7");
    mLeftBottomWidget = named(new TessolHToolbar(mLeftFooterWidgetLayersAndResize), "mLeftBottomWidget");
    mLeftBottomWidget->setMinimumSize(36, 36);
    horizontalLayout_7->addWidget(mLeftBottomWidget);
    // The trailing spacer keeps the toolbar at the left edge of the footer part.
    horizontalLayout_7->addItem(hSpacer());
    mLeftFooterStackedWidget->addWidget(mLeftFooterWidgetLayersAndResize);
    mLeftFooterWidgetBrowseAndNDE =
        named(new QWidget(mLeftFooterStackedWidget), "mLeftFooterWidgetBrowseAndNDE");
    horizontalLayout_9 = makeLayout<QHBoxLayout>(mLeftFooterWidgetBrowseAndNDE, "horizontalLayout_9");
    mDualModeToolButton =
        named(new TessolToolButton(TessolToolButton::kImageDualMode, mLeftFooterWidgetBrowseAndNDE),
              "mDualModeToolButton");
    // Makes the button hold an on or off state, so that it can show whether dual mode is active.
    mDualModeToolButton->setCheckable(true);
    horizontalLayout_9->addWidget(mDualModeToolButton);
    mViewModeWidget = named(new TessolViewModeWidget(mLeftFooterWidgetBrowseAndNDE), "mViewModeWidget");
    mViewModeWidget->setMinimumHeight(22);
    horizontalLayout_9->addWidget(mViewModeWidget);
    horizontalLayout_9->addItem(hSpacer());
    mLeftFooterStackedWidget->addWidget(mLeftFooterWidgetBrowseAndNDE);
    mLeftFooterWidgetLayout->addWidget(mLeftFooterStackedWidget);
    horizontalLayout_2->addWidget(mLeftFooterWidget);

    mMiddleFooterWidget = named(new QWidget(mPreviewBottomArea), "mMiddleFooterWidget");
    horizontalLayout_15 = makeLayout<QHBoxLayout>(mMiddleFooterWidget, "horizontalLayout_15");
    mSmallBigStackedWidget = named(new TessolStackedWidget(mMiddleFooterWidget), "mSmallBigStackedWidget");
    mSmallBigStackedWidget->setMinimumWidth(160);
    // Builds one slider page for the footer's stack and returns the layout and slider through the
    // pointer arguments. Both sliders get the range 3 to 12 with an inverted appearance: 3 lies at
    // the end where 12 would normally be, so moving towards that end lowers the value.
    auto sliderPage = [this](const char* pageName, const char* layoutName, const char* sliderName,
                             QHBoxLayout** layout, TessolSmallBigSliderWidget** slider) {
        QWidget* page = named(new QWidget(mSmallBigStackedWidget), pageName);
        *layout = makeLayout<QHBoxLayout>(page, layoutName);
        *slider = named(new TessolSmallBigSliderWidget(page), sliderName);
        (*slider)->setMinimumWidth(160);
        (*slider)->setRange(3, 12);
        (*slider)->setInvertedAppearance(true);
        (*layout)->addWidget(*slider);
        mSmallBigStackedWidget->addWidget(page);
        return page;
    };
    mGridViewSliderPage =
        sliderPage("mGridViewSliderPage", "horizontalLayout_21", "mSmallBigSliderBrowseAndNDE",
                   &horizontalLayout_21, &mSmallBigSliderBrowseAndNDE);
    // Mind the names: mSmoothZoomPage is the layout, and the page widget is mSmoothZoomSliderPage.
    // This page has index 1, the grid's slider page index 0.
    mSmoothZoomSliderPage = sliderPage("mSmoothZoomSliderPage", "mSmoothZoomPage", "mSmoothZoomSlider",
                                       &mSmoothZoomPage, &mSmoothZoomSlider);
    horizontalLayout_15->addWidget(mSmallBigStackedWidget);

    mMiddleFooterScrollArea = named(new TessolScrollArea(mMiddleFooterWidget), "mMiddleFooterScrollArea");
    // The vertical hint is ignored so that the scroll area, whose scroll bars are both off, does
    // not make the footer higher than its other controls need.
    mMiddleFooterScrollArea->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    // It clips its controls: a narrow window squeezes it rather than the
    // labels of the footer's buttons.
    mMiddleFooterScrollArea->setMinimumWidth(1);
    mMiddleFooterScrollArea->setFrameShape(QFrame::NoFrame);
    mMiddleFooterScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mMiddleFooterScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mMiddleFooterScrollArea->setWidgetResizable(true);
    // Stays without a parent while its three pages are filled and is handed to the scroll area
    // afterwards. The pages are layers and resize (0), browse (1) and NDE (2).
    mMiddleFooterStackedWidget = named(new TessolStackedWidget(), "mMiddleFooterStackedWidget");
    mMiddleFooterWidgetLayersAndResize =
        named(new QWidget(mMiddleFooterStackedWidget), "mMiddleFooterWidgetLayersAndResize");
    horizontalLayout_11 = makeLayout<QHBoxLayout>(mMiddleFooterWidgetLayersAndResize, "horizontalLayout_11");
    // The page for layers and resize holds nothing but this spacer, so the middle of the footer is
    // blank while it is shown.
    horizontalLayout_11->addItem(hSpacer());
    mMiddleFooterStackedWidget->addWidget(mMiddleFooterWidgetLayersAndResize);

    mMiddleFooterWidgetBrowse = named(new QWidget(mMiddleFooterStackedWidget), "mMiddleFooterWidgetBrowse");
    horizontalLayout_10 = makeLayout<QHBoxLayout>(mMiddleFooterWidgetBrowse, "horizontalLayout_10");
    // A plain holder that keeps the sort box and the sub-folder check box together as the first
    // item of the browse row.
    widget = named(new QWidget(mMiddleFooterWidgetBrowse), "widget");
    horizontalLayout_8 = makeLayout<QHBoxLayout>(widget, "horizontalLayout_8");
    mSortComboBox = named(new TessolSortComboBox(widget), "mSortComboBox");
    mSortComboBox->setMinimumHeight(22);
    horizontalLayout_8->addWidget(mSortComboBox);
    mShowSubfolderCheckbox = named(new TessolCheckBox(widget), "mShowSubfolderCheckbox");
    // The check box takes the focus by click only, so Tab passes over it. The lock check box below
    // is set the same way.
    mShowSubfolderCheckbox->setFocusPolicy(Qt::ClickFocus);
    horizontalLayout_8->addWidget(mShowSubfolderCheckbox);
    horizontalLayout_10->addWidget(widget);
    horizontalLayout_10->addItem(hSpacer());
    mMiddleFooterWidgetMetadataControls =
        named(new QWidget(mMiddleFooterWidgetBrowse), "mMiddleFooterWidgetMetadataControls");
    horizontalLayout_12 = makeLayout<QHBoxLayout>(mMiddleFooterWidgetMetadataControls, "horizontalLayout_12");
    mRotate90CCWButton =
        named(new TessolRotateCounterClockwiseToolButton(mMiddleFooterWidgetMetadataControls),
              "mRotate90CCWButton");
    mRotate90CCWButton->setMaximumSize(16, 16);
    horizontalLayout_12->addWidget(mRotate90CCWButton);
    mRotate90CWButton =
        named(new TessolRotateClockwiseToolButton(mMiddleFooterWidgetMetadataControls), "mRotate90CWButton");
    mRotate90CWButton->setMaximumSize(16, 16);
    horizontalLayout_12->addWidget(mRotate90CWButton, 100);
    horizontalLayout_10->addWidget(mMiddleFooterWidgetMetadataControls);
    horizontalLayout_10->addItem(hSpacer());
    // The compare controls and the preview mode controls are neighbours with no spacer between
    // them, and each group has a holder of its own, so either can be hidden without leaving a gap
    // of its width.
    mMiddleFooterWidgetCompareControls =
        named(new QWidget(mMiddleFooterWidgetBrowse), "mMiddleFooterWidgetCompareControls");
    horizontalLayout_112 =
        makeLayout<QHBoxLayout>(mMiddleFooterWidgetCompareControls, "horizontalLayout_112");
    mCompareViewLockPanZoomCheckbox =
        named(new TessolCheckBox(mMiddleFooterWidgetCompareControls), "mCompareViewLockPanZoomCheckbox");
    mCompareViewLockPanZoomCheckbox->setFocusPolicy(Qt::ClickFocus);
    horizontalLayout_112->addWidget(mCompareViewLockPanZoomCheckbox);
    mCompareViewSyncButton =
        named(new TessolButton(mMiddleFooterWidgetCompareControls), "mCompareViewSyncButton");
    mCompareViewSyncButton->setMinimumHeight(20);
    mCompareViewSyncButton->setButtonStyle(0);
    horizontalLayout_112->addWidget(mCompareViewSyncButton);
    horizontalLayout_10->addWidget(mMiddleFooterWidgetCompareControls);
    mPreviewModeControls = named(new QWidget(mMiddleFooterWidgetBrowse), "mPreviewModeControls");
    horizontalLayout_14 = makeLayout<QHBoxLayout>(mPreviewModeControls, "horizontalLayout_14");
    mPreviewModeLabel = named(new TessolLabel(mPreviewModeControls), "mPreviewModeLabel");
    mPreviewModeLabel->setMinimumHeight(22);
    horizontalLayout_14->addWidget(mPreviewModeLabel);
    mPreviewModeComboBox = named(new TessolComboBox(mPreviewModeControls), "mPreviewModeComboBox");
    mPreviewModeComboBox->setMinimumSize(100, 22);
    mPreviewModeComboBox->setComboStyle(0);
    horizontalLayout_14->addWidget(mPreviewModeComboBox);
    horizontalLayout_10->addWidget(mPreviewModeControls);
    // Items 1 and 3 are the two spacers around the rotate buttons, and they share the spare width
    // 70 to 100. With 170 to spare, 70 go before the buttons and 100 after them, so the buttons
    // sit left of the middle of that space.
    horizontalLayout_10->setStretch(1, 70);
    horizontalLayout_10->setStretch(3, 100);
    mMiddleFooterStackedWidget->addWidget(mMiddleFooterWidgetBrowse);

    mMiddleFooterWidgetNDE = named(new QWidget(mMiddleFooterStackedWidget), "mMiddleFooterWidgetNDE");
    mMiddleFooterWidgetNDELayout =
        makeLayout<QHBoxLayout>(mMiddleFooterWidgetNDE, "mMiddleFooterWidgetNDELayout");
    mDisplayModeButton = named(new TessolDisplayModeToolButton(mMiddleFooterWidgetNDE), "mDisplayModeButton");
    mMiddleFooterWidgetNDELayout->addWidget(mDisplayModeButton);
    mMaskModeButton = named(new TessolMaskPreviewToolButton(mMiddleFooterWidgetNDE), "mMaskModeButton");
    mMiddleFooterWidgetNDELayout->addWidget(mMaskModeButton);
    mSoftProofButton = named(new TessolSoftProofToolButton(mMiddleFooterWidgetNDE), "mSoftProofButton");
    mMiddleFooterWidgetNDELayout->addWidget(mSoftProofButton);
    mPreviewButton = named(new TessolPreviewOriginalButton(mMiddleFooterWidgetNDE), "mPreviewButton");
    mMiddleFooterWidgetNDELayout->addWidget(mPreviewButton);
    // Keeps the four buttons packed at the left of the page.
    mMiddleFooterWidgetNDELayout->addItem(hSpacer());
    mMiddleFooterStackedWidget->addWidget(mMiddleFooterWidgetNDE);
    // Hands the filled stack to the scroll area, which becomes its owner and resizes it along with
    // the footer.
    mMiddleFooterScrollArea->setWidget(mMiddleFooterStackedWidget);
    horizontalLayout_15->addWidget(mMiddleFooterScrollArea, 100);
    horizontalLayout_2->addWidget(mMiddleFooterWidget, 100);

    mRightFooterWidget = named(new QWidget(mPreviewBottomArea), "mRightFooterWidget");
    mRightFooterWidget->setMinimumWidth(260);
    mRightFooterWidgetLayout = makeLayout<QHBoxLayout>(mRightFooterWidget, "mRightFooterWidgetLayout");
    // Comes first in the row, so the progress display and the buttons are pushed to the right
    // edge.
    mRightFooterWidgetLayout->addItem(hSpacer());
    mBackgroundProgressControls =
        named(new TessolBackgroundProgressWidget(mRightFooterWidget), "mBackgroundProgressControls");
    mBackgroundProgressControls->setMinimumWidth(50);
    mRightFooterWidgetLayout->addWidget(mBackgroundProgressControls);
    mButtonResetAll = named(new TessolResetAllButton(mRightFooterWidget), "mButtonResetAll");
    // A click on this button leaves the focus where it was, in the view or in a field being
    // edited. Reset, Sync, Close and Save below are set up the same way.
    mButtonResetAll->setFocusPolicy(Qt::NoFocus);
    mRightFooterWidgetLayout->addWidget(mButtonResetAll);
    // Reset and Sync share a holder, as do Close and Save further down, so a pair can be shown or
    // hidden with one call.
    mResetSyncButtonsWidget = named(new QWidget(mRightFooterWidget), "mResetSyncButtonsWidget");
    horizontalLayout_13 = makeLayout<QHBoxLayout>(mResetSyncButtonsWidget, "horizontalLayout_13");
    mButtonReset = named(new TessolCloseCancelButton(mResetSyncButtonsWidget), "mButtonReset");
    mButtonSync = named(new TessolCloseCancelButton(mResetSyncButtonsWidget), "mButtonSync");
    for (TessolCloseCancelButton* b : {mButtonReset, mButtonSync}) {
        b->setFocusPolicy(Qt::NoFocus);
        horizontalLayout_13->addWidget(b);
    }
    mRightFooterWidgetLayout->addWidget(mResetSyncButtonsWidget);
    mCloseSaveButtonsWidget = named(new QWidget(mRightFooterWidget), "mCloseSaveButtonsWidget");
    horizontalLayout = makeLayout<QHBoxLayout>(mCloseSaveButtonsWidget, "horizontalLayout");
    mButtonClose = named(new TessolCloseCancelButton(mCloseSaveButtonsWidget), "mButtonClose");
    mButtonClose->setFocusPolicy(Qt::NoFocus);
    horizontalLayout->addWidget(mButtonClose);
    mButtonSave = named(new TessolSaveButton(mCloseSaveButtonsWidget), "mButtonSave");
    mButtonSave->setFocusPolicy(Qt::NoFocus);
    horizontalLayout->addWidget(mButtonSave);
    mRightFooterWidgetLayout->addWidget(mCloseSaveButtonsWidget);
    mRightFooterUtilityToolWell =
        named(new TessolHToolbar(mRightFooterWidget), "mRightFooterUtilityToolWell");
    mRightFooterUtilityToolWell->setMinimumWidth(24);
    mRightFooterWidgetLayout->addWidget(mRightFooterUtilityToolWell);
    // Never narrower than their labels.
    for (QWidget* b : std::initializer_list<QWidget*>{mButtonResetAll, mButtonReset, mButtonSync,
                                                      mButtonClose, mButtonSave})
        b->setSizePolicy(QSizePolicy::Minimum, b->sizePolicy().verticalPolicy());
    // Added last with no stretch, so the right part keeps the width its buttons ask for and a
    // narrow window takes room from the middle part first.
    horizontalLayout_2->addWidget(mRightFooterWidget);
    verticalLayout_2->addWidget(mPreviewBottomArea);

    // The window takes ownership of the central widget and with it of everything built above.
    window->setCentralWidget(centralWidget);

    // Has to wait until here, because it dereferences widgets from all parts of the tree.
    retranslateUi(window);

    // The entries are added here and not in retranslateUi, where a second call would append them
    // again. Fast becomes entry 0 and Accurate entry 1.
    mPreviewModeComboBox->addItem(tr("Fast"));
    mPreviewModeComboBox->addItem(tr("Accurate"));
    // Starting pages, by the order of the addWidget calls above: browse tool well, resize options,
    // compare view, browse and NDE footer, grid slider and browse controls. A page inserted
    // earlier in one of these stacks means changing its number here. The plain stacks not listed
    // stay on the page that was added first.
    mToolWellStackedWidget->setCurrentIndex(0);
    mToolOptionsStackedWidget->setCurrentIndex(2);
    mPreviewStackedWidget->setCurrentIndex(3);
    mLeftFooterStackedWidget->setCurrentIndex(1);
    mSmallBigStackedWidget->setCurrentIndex(0);
    mMiddleFooterStackedWidget->setCurrentIndex(1);
    mButtonSave->setDefault(true);
    // Looks through the window's children by object name for slots called on_name_signal. It must
    // therefore run after every widget has its name and its parent, including those that only got
    // a parent from a stack or scroll area.
    QMetaObject::connectSlotsByName(window);
}

// Only sets texts and creates nothing, so it can run again after a change of language. It relies
// on setupUi having created the widgets.
void SXMainWindow::retranslateUi(QMainWindow* window) {
    window->setWindowTitle(tr("Corvella"));
    mDualModeToolButton->setToolTip(tr("Show/hide dual mode"));
    mShowSubfolderCheckbox->setText(tr("Show Sub-Folder Contents"));
    // In a check box text a single ampersand marks the next character as a shortcut, so it is
    // doubled to show one. The tool tip below is not read that way and keeps its single ampersand.
    mCompareViewLockPanZoomCheckbox->setText(tr("Lock Pan && Zoom"));
    mCompareViewSyncButton->setToolTip(
        tr("Match all images to the Pan & Zoom setting of the super-selected item."));
    mCompareViewSyncButton->setText(tr("Match All"));
    mPreviewModeLabel->setText(tr("RAW Previews"));
    // One text for both the label and the combo box, so the explanation appears wherever the
    // pointer rests in that pair.
    const QString rawTip =
        tr("Accurate processes the Raw data to create the preview, Fast uses the camera-embedded JPG");
    mPreviewModeLabel->setToolTip(rawTip);
    mPreviewModeComboBox->setToolTip(rawTip);
    mButtonResetAll->setToolTip(tr("Reset All Settings"));
    mButtonResetAll->setText(tr("Reset All"));
    mButtonReset->setToolTip(tr("Reset Settings"));
    mButtonReset->setText(tr("Reset"));
    mButtonSync->setToolTip(tr("Sync Settings"));
    mButtonSync->setText(tr("Sync"));
    // The visible words differ from the member names: mButtonClose reads Cancel and mButtonSave
    // reads Done. Code and scripts that look for these buttons by text have to use the words set
    // here.
    mButtonClose->setText(tr("Cancel"));
    mButtonSave->setText(tr("Done"));
}

} // namespace Ui
