// The frame's widgets: tool bars, the tabbed widget's shared pages, the side
// panel splitter, view-mode buttons, panes in solo mode, the display-mode
// button, the sliders and the main-window base's full screen and menus.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSlider>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QCheckBox>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <vector>

#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolContainers.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolCropOptionsBar.h"
#include "vx/widgets/TessolGroupButtonsWidget.h"
#include "vx/widgets/TessolIcons.h"
#include "vx/widgets/TessolNotify.h"
#include "vx/widgets/TessolPaletteToolButtons.h"
#include "vx/widgets/TessolPanes.h"
#include "vx/widgets/TessolPortraitHUD.h"
#include "vx/widgets/TessolSmallBigSliderWidget.h"
#include "vx/widgets/TessolTabbedWidget.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/TessolToolbar.h"
#include "vx/widgets/TessolViewModeWidget.h"
#include "vx/widgets/VXTheme.h"

namespace {

void ensureApp() {
    if (!QApplication::instance()) {
        static int argc = 1;
        static char name[] = "vx_widgets_tests";
        static char* argv[] = {name, nullptr};
        new TessolApplication(argc, argv);
    }
}

} // namespace

TEST(TessolToolbar, AddsInsertsAndRemovesInOrder) {
    ensureApp();
    TessolVToolbar bar;
    auto* a = new TessolToolButton(TessolIcons::kTool);
    auto* b = new TessolToolButton(TessolIcons::kTool);
    auto* c = new TessolToolButton(TessolIcons::kTool);
    bar.addButton(a);
    bar.addButton(b);
    bar.insertButtonAt(99, c); // past the end: appended
    EXPECT_EQ(bar.items(), (QList<QWidget*>{a, b, c}));
    bar.insertButtonAt(-5, c); // moved to the front
    EXPECT_EQ(bar.items(), (QList<QWidget*>{c, a, b}));
    EXPECT_TRUE(bar.removeItem(a));
    EXPECT_FALSE(bar.removeItem(a));
    EXPECT_FALSE(bar.removeItem(nullptr));
    bar.addButton(nullptr);
    EXPECT_EQ(bar.count(), 2);
    EXPECT_TRUE(a->isHidden());
    delete a;
}

TEST(TessolToolButton, GroupStylesAndTheDoubleArrow) {
    ensureApp();
    TessolToolButton button(TessolIcons::kTool);
    EXPECT_EQ(button.buttonStyle(), 0);
    for (int style : {7, 8, 9, 10}) {
        button.setButtonStyle(style);
        EXPECT_EQ(button.buttonStyle(), style);
    }
    button.setText("Crop");
    button.setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    const QSize withLabel = button.sizeHint();
    button.setToolButtonStyle(Qt::ToolButtonIconOnly);
    EXPECT_GT(withLabel.height(), button.sizeHint().height());
    QImage rendered = button.grab().toImage();
    EXPECT_FALSE(rendered.isNull());
    // A button with a name and no icon (a module's) still shows its name
    // when labels are hidden.
    TessolToolButton named;
    named.setText("Browse");
    named.setToolButtonStyle(Qt::ToolButtonIconOnly);
    named.resize(named.sizeHint());
    TessolToolButton blank;
    blank.resize(named.size());
    EXPECT_NE(named.grab().toImage(), blank.grab().toImage());

    TessolDoubleArrowButton arrow(true);
    const QImage collapsed = arrow.icon().pixmap(18).toImage();
    arrow.setDoubleArrowState(true);
    EXPECT_TRUE(arrow.doubleArrowState());
    EXPECT_NE(arrow.icon().pixmap(18).toImage(), collapsed); // the chevrons turned
}

TEST(TessolPaletteToolButton, EveryToolHasItsOwnNameGlyphAndGroup) {
    ensureApp();
    // The shortcut manager keys buttons by text, so no two tools share one.
    std::vector<std::unique_ptr<TessolPaletteToolButton>> buttons;
    buttons.emplace_back(new TessolMoveToolButton);
    buttons.emplace_back(new TessolCropToolButton);
    buttons.emplace_back(new TessolMaskingBrushToolButton);
    buttons.emplace_back(new TessolAdjustmentBrushToolButton);
    buttons.emplace_back(new TessolMaskingBugToolButton);
    buttons.emplace_back(new TessolAdjustableGradientToolButton);
    buttons.emplace_back(new TessolRefineBrushToolButton);
    buttons.emplace_back(new TessolChiselBrushToolButton);
    buttons.emplace_back(new TessolBlurBrushToolButton);
    buttons.emplace_back(new TessolEraskoToolButton);
    buttons.emplace_back(new TessolRetouchToolButton);
    buttons.emplace_back(new TessolCloneStampToolButton);
    buttons.emplace_back(new TessolHealingBrushToolButton);
    buttons.emplace_back(new TessolPanToolButton);
    buttons.emplace_back(new TessolQuickMaskToolButton);
    buttons.emplace_back(new TessolZoomToolButton);
    buttons.emplace_back(new TessolLineMaskToolButton);
    buttons.emplace_back(new TessolPortraitToolButton);
    buttons.emplace_back(new TessolTextToolButton);
    QSet<QString> texts;
    for (const auto& b : buttons) {
        const char* name = b->metaObject()->className();
        EXPECT_FALSE(b->text().isEmpty()) << name;
        EXPECT_FALSE(b->toolTip().isEmpty()) << name;
        EXPECT_FALSE(b->icon().isNull()) << name;
        EXPECT_TRUE(b->isCheckable()) << name;
        EXPECT_TRUE(b->shortcut().isEmpty()) << name;
        EXPECT_EQ(b->property(TessolPaletteToolButton::kShortcutGroupProperty).toString(),
                  QStringLiteral("Tools"))
            << name;
        texts.insert(b->text());
    }
    EXPECT_EQ(int(buttons.size()), texts.size());
    // "Zoom" is the Window menu's command: the tool is named apart from it.
    EXPECT_EQ(QStringLiteral("Zoom Tool"), TessolZoomToolButton().text());

    // A double click is told besides its clicks.
    TessolBlurBrushToolButton blur;
    QSignalSpy doubles(&blur, &TessolPaletteToolButton::buttonDoubleClicked);
    QTest::mouseDClick(&blur, Qt::LeftButton);
    EXPECT_EQ(1, doubles.count());
    QTest::mouseDClick(&blur, Qt::RightButton);
    EXPECT_EQ(1, doubles.count());
}

TEST(TessolToolButton, BadgesShowTheirStateByIconAndSwatchesByColour) {
    ensureApp();
    // A two-state icon: the checked image differs from the unchecked one.
    const QIcon icon = VXWidgetsLoadIcon(":/VXWidgets/Browse/Badges/BrowseThumbStarOffLight.png",
                                         ":/VXWidgets/Browse/Badges/BrowseThumbStarOnLight.png");
    ASSERT_FALSE(icon.isNull());
    EXPECT_NE(icon.pixmap(15, QIcon::Normal, QIcon::Off).toImage(),
              icon.pixmap(15, QIcon::Normal, QIcon::On).toImage());
    EXPECT_TRUE(
        VXWidgetsLoadIcon(":/VXWidgets/Nothing/Unknown.png", ":/VXWidgets/Nothing/Unknown.png").isNull());

    TessolToolButton swatch;
    swatch.setCheckable(true);
    swatch.resize(15, 15);
    const QColor normal(140, 80, 80), checked(255, 90, 90), disabled(95, 50, 50);
    swatch.setSwatchColors(normal, checked, disabled);
    struct Case {
        bool checked, enabled;
        QColor colour;
    };
    const Case cases[] = {{false, true, normal}, {true, true, checked}, {true, false, disabled}};
    for (const Case& c : cases) {
        swatch.setChecked(c.checked);
        swatch.setEnabled(c.enabled);
        EXPECT_EQ(swatch.swatchColor(), c.colour);
        // The middle of the button is filled with the state's colour.
        EXPECT_EQ(swatch.grab().toImage().pixelColor(7, 7), c.colour);
    }
}

TEST(TessolToolButton, AnOnOffToolIsDrawnFromOneImageInEachState) {
    ensureApp();
    QImage square(40, 40, QImage::Format_ARGB32_Premultiplied);
    square.fill(QColor(200, 30, 30));
    struct Case {
        bool badge, checked;
        QColor middle; // the image's colour in the button's middle
    };
    const Case cases[] = {
        {false, false, VXThemeColors::dimText()},
        {false, true, QColor(Qt::white)},
        {true, false, VXThemeColors::dimText()},
        {true, true, VXThemeColors::accent()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "badge " << c.badge << " checked " << c.checked);
        TessolToolButton button;
        button.initOnOffStyle(square, c.badge);
        button.resize(40, 40);
        ASSERT_TRUE(button.isCheckable());
        EXPECT_EQ(button.buttonStyle() == TessolToolButton::kStyleBadge, c.badge);
        button.setChecked(c.checked);
        EXPECT_EQ(button.grab().toImage().pixelColor(20, 20).rgb(), c.middle.rgb());
        // Disabled, the image is drawn fainter than either enabled state.
        button.setEnabled(false);
        const QColor faint = button.grab().toImage().pixelColor(20, 20);
        EXPECT_NE(faint.rgb(), VXThemeColors::dimText().rgb());
        EXPECT_NE(faint.rgb(), c.middle.rgb());
    }
    // Without an image the button is still an on/off button, with no icon.
    TessolToolButton blank;
    blank.initOnOffStyle(QImage(), false);
    EXPECT_TRUE(blank.isCheckable());
    EXPECT_TRUE(blank.icon().isNull());
}

TEST(TessolAdvancedWidget, TogglesAndTellsEveryChangeOnce) {
    ensureApp();
    TessolAdvancedWidget expander;
    expander.setText("Advanced");
    QSignalSpy changed(&expander, &TessolAdvancedWidget::expandedChanged);
    EXPECT_FALSE(expander.isExpanded());
    expander.setExpanded(false);
    EXPECT_EQ(changed.count(), 0);
    expander.findChild<QToolButton*>("advancedButton")->click();
    EXPECT_TRUE(expander.isExpanded());
    expander.setExpanded(false);
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(0).at(0).toBool(), true);
    EXPECT_EQ(changed.at(1).at(0).toBool(), false);
}

TEST(TessolTabbedWidget, PagesAreSharedByNameAndNeverReparented) {
    ensureApp();
    TessolTabbedWidget tabs;
    auto* shared = new QLabel("panes");
    auto* presets = new QLabel("presets");
    QSignalSpy selected(&tabs, &TessolTabbedWidget::tabSelected);
    EXPECT_TRUE(tabs.addTab("Catalog", "My Catalogs", shared, false));
    EXPECT_TRUE(tabs.addTab("Browse", "Browse", shared, true));
    EXPECT_TRUE(tabs.addTab("Presets", "Presets", presets, false));
    EXPECT_FALSE(tabs.addTab("", "x", presets, false));
    EXPECT_FALSE(tabs.addTab("Empty", "x", nullptr, false));
    EXPECT_EQ(tabs.getSelectedTabName(), "Catalog"); // the first becomes selected
    QWidget* parent = shared->parentWidget();
    tabs.selectTab("Browse");
    EXPECT_EQ(shared->parentWidget(), parent);
    EXPECT_TRUE(tabs.tabFlag("Browse"));
    // Removing one tab of a shared page keeps the page for the other.
    EXPECT_TRUE(tabs.removeTab("Catalog"));
    EXPECT_EQ(tabs.pageForTab("Browse"), shared);
    EXPECT_EQ(shared->parentWidget(), parent);
    EXPECT_FALSE(tabs.removeTab("Catalog"));
    // Hiding the selected tab selects the first visible one.
    tabs.setTabVisible("Browse", false);
    EXPECT_EQ(tabs.getSelectedTabName(), "Presets");
    EXPECT_FALSE(tabs.isTabVisible("Browse"));
    EXPECT_EQ(selected.count(), 3); // Catalog, Browse, Presets
    // Action buttons are addressed like tabs.
    QAbstractButton* toggle = tabs.addActionButton("preview_toggle", "tip", true, nullptr, nullptr);
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->isChecked());
    tabs.setTabVisible("preview_toggle", false);
    EXPECT_FALSE(tabs.isTabVisible("preview_toggle"));
    EXPECT_EQ(tabs.addActionButton("preview_toggle", "again", false, nullptr, nullptr), toggle);
}

// A tab row narrower than its tabs (the left panel when the Filters tab
// shows beside My Catalogs, Browse and Presets) asks for no more than its
// panel and shortens the widest texts, each keeping its start: the first
// tab is never cut at its left ("y Catalog").
TEST(TessolTabbedWidget, ANarrowRowShortensTheWidestTextsAndKeepsEveryTabsStart) {
    ensureApp();
    QWidget panel;
    auto* column = new QVBoxLayout(&panel);
    column->setContentsMargins(0, 0, 0, 0);
    auto* tabs = new TessolTabbedWidget(&panel);
    tabs->setShortensTabTexts(true);
    column->addWidget(tabs);
    auto* page = new QLabel("page");
    for (const char* name : {"My Catalogs", "Browse", "Presets", "Filters"})
        tabs->addTab(name, name, page, false);
    panel.resize(1000, 300);
    panel.show();
    QApplication::processEvents();
    auto buttons = tabs->findChildren<QToolButton*>();
    ASSERT_EQ(buttons.size(), 4);
    for (QToolButton* b : buttons)
        EXPECT_FALSE(b->text().endsWith(QChar(0x2026))) << "room for all";
    panel.resize(200, 300);
    QApplication::processEvents();
    EXPECT_LE(tabs->minimumSizeHint().width(), 200);
    EXPECT_LE(panel.width(), 200);
    int right = 0;
    bool shortened = false;
    for (QToolButton* b : buttons) {
        EXPECT_GE(b->x(), 0) << b->toolTip().toStdString();
        right = std::max(right, b->geometry().right());
        shortened = shortened || b->text().endsWith(QChar(0x2026));
    }
    EXPECT_TRUE(shortened);
    EXPECT_LE(right, tabs->width() + 2);
    EXPECT_EQ(tabs->tabText("Catalog"), "");
    EXPECT_EQ(tabs->tabText("My Catalogs"), "My Catalogs") << "the whole text stays the tab's";
}

// The whole width a shortening row needs (for its panel to grow to) counts
// every tab's whole text, whether the row shortens them or not, and the
// hidden tabs too, so that a panel sized to it stays put as they come and
// go; a tab added is told.
TEST(TessolTabbedWidget, TellsTheWidthItsWholeTextsNeed) {
    ensureApp();
    QWidget panel;
    auto* column = new QVBoxLayout(&panel);
    column->setContentsMargins(0, 0, 0, 0);
    auto* tabs = new TessolTabbedWidget(&panel);
    tabs->setShortensTabTexts(true);
    column->addWidget(tabs);
    QSignalSpy told(tabs, &TessolTabbedWidget::wholeRowWidthChanged);
    auto* page = new QLabel("page");
    for (const char* name : {"Meine Kataloge", "Browse", "Vorgaben", "Filter"})
        tabs->addTab(name, name, page, false);
    panel.resize(1000, 300);
    panel.show();
    QApplication::processEvents();
    const int whole = tabs->wholeRowWidth();
    ASSERT_FALSE(told.isEmpty());
    EXPECT_EQ(told.last().at(0).toInt(), whole);
    int right = 0;
    for (QToolButton* b : tabs->findChildren<QToolButton*>())
        right = std::max(right, b->geometry().right() + 1);
    EXPECT_GE(whole, right) << "room for every whole text";
    panel.resize(200, 300);
    QApplication::processEvents();
    EXPECT_EQ(tabs->wholeRowWidth(), whole) << "shortened texts need no less";
    EXPECT_EQ(tabs->tabButton("Meine Kataloge")->toolTip(), "Meine Kataloge") << "shortened here";
    tabs->setTabVisible("Filter", false);
    EXPECT_EQ(tabs->wholeRowWidth(), whole) << "a hidden tab keeps its room";
    tabs->addTab("Mehr", "Mehr", page, false);
    EXPECT_GT(tabs->wholeRowWidth(), whole);
    EXPECT_EQ(told.last().at(0).toInt(), tabs->wholeRowWidth());
    EXPECT_EQ(tabs->tabButton("Nothing"), nullptr);
}

TEST(TessolHSplitter, CollapsesToNothingAndComesBackToItsSize) {
    ensureApp();
    TessolHSplitter splitter;
    auto* left = new QWidget;
    auto* middle = new QWidget;
    auto* right = new QWidget;
    QSizePolicy stretch(QSizePolicy::Preferred, QSizePolicy::Preferred);
    stretch.setHorizontalStretch(100);
    middle->setSizePolicy(stretch);
    left->setMinimumWidth(50);
    for (QWidget* w : {left, middle, right})
        splitter.addWidget(w);
    splitter.resize(600, 100);
    splitter.show();
    splitter.setSizes({150, 300, 150});
    const QList<int> before = splitter.sizes();
    splitter.collapseWidget(left);
    EXPECT_EQ(splitter.sizes().at(0), 0);
    EXPECT_TRUE(splitter.isWidgetCollapsed(left));
    EXPECT_EQ(splitter.sizes().at(1), before[0] + before[1]); // the middle took the room
    EXPECT_EQ(splitter.sizes().at(2), before[2]);
    splitter.expandWidget(left);
    EXPECT_EQ(splitter.sizes(), before);
    splitter.collapseWidget(nullptr); // not in the splitter: nothing
    EXPECT_EQ(splitter.sizes(), before);
}

TEST(TessolViewModeWidget, CheckingFromCodeDoesNotEmit) {
    ensureApp();
    TessolViewModeWidget modes;
    QSignalSpy clicked(&modes, &TessolViewModeWidget::viewModeButtonClicked);
    modes.setViewModeButtonChecked(TessolViewModeWidget::kViewModeCompare, false);
    EXPECT_EQ(modes.checkedViewMode(), TessolViewModeWidget::kViewModeCompare);
    EXPECT_EQ(clicked.count(), 0);
    modes.button(TessolViewModeWidget::kViewModeMap)->click();
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.first().at(0).value<TessolViewModeWidget::ViewMode>(),
              TessolViewModeWidget::kViewModeMap);
    modes.setViewModeButtonVisible(TessolViewModeWidget::kViewModeGrid, false);
    EXPECT_FALSE(modes.isViewModeButtonVisible(TessolViewModeWidget::kViewModeGrid));
    EXPECT_EQ(modes.button(static_cast<TessolViewModeWidget::ViewMode>(7)), nullptr);
    modes.setViewModeButtonChecked(static_cast<TessolViewModeWidget::ViewMode>(7), true); // ignored
    EXPECT_EQ(clicked.count(), 1);
}

TEST(TessolPanes, SoloModeKeepsOnePaneOpen) {
    ensureApp();
    TessolPanes panes;
    auto* a = new TessolPaneControlsWidget("A");
    auto* b = new TessolPaneControlsWidget("B");
    EXPECT_EQ(panes.addControlsWidget(a), 0);
    EXPECT_EQ(panes.addControlsWidget(b), 1);
    EXPECT_EQ(panes.addControlsWidget(a), -1);
    EXPECT_EQ(panes.addControlsWidget(nullptr), -1);
    panes.setSoloPaneEnabled(true);
    EXPECT_TRUE(a->isExpanded());
    EXPECT_FALSE(b->isExpanded());
    b->setExpanded(true);
    EXPECT_FALSE(a->isExpanded());
    EXPECT_EQ(panes.controlsWidgetAtIndex(1), b);
    EXPECT_TRUE(panes.removeControlsWidget(a));
    EXPECT_FALSE(panes.removeControlsWidget(a));
    EXPECT_EQ(panes.paneCount(), 1);
    delete a;
}

TEST(TessolDisplayModeToolButton, ShowsModesSilentlyAndReportsChoices) {
    ensureApp();
    TessolDisplayModeToolButton button;
    QSignalSpy activated(&button, &TessolDisplayModeToolButton::displayModeActivated);
    button.setDisplayMode(kVXPreviewDisplayModeSplitV);
    EXPECT_EQ(button.displayMode(), kVXPreviewDisplayModeSplitV);
    EXPECT_EQ(activated.count(), 0);
    QList<QAction*> actions = button.menu()->actions();
    ASSERT_EQ(actions.size(), 5);
    actions[1]->trigger();
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.first().at(0).value<VXPreviewDisplayMode>(), kVXPreviewDisplayModeSideBySideH);
}

TEST(TessolSmallBigSliderWidget, StepsTowardsTheLargeEndEvenWhenInverted) {
    ensureApp();
    TessolSmallBigSliderWidget slider;
    slider.setRange(3, 12);
    slider.setInvertedAppearance(true);
    slider.setValue(4);
    EXPECT_TRUE(slider.stepUp());
    EXPECT_EQ(slider.value(), 3);
    EXPECT_FALSE(slider.canStepUp());
    EXPECT_FALSE(slider.stepUp());
    EXPECT_TRUE(slider.stepDown());
    EXPECT_EQ(slider.value(), 4);
}

TEST(TessolGroupButtonsWidget, ButtonsByBit) {
    ensureApp();
    TessolGroupButtonsWidget group;
    group.setGroupButtons(TessolGroupButtonsWidget::kLayersButton | TessolGroupButtonsWidget::kPresetsButton);
    ASSERT_NE(group.toolButton(TessolGroupButtonsWidget::kLayersButton), nullptr);
    EXPECT_EQ(group.toolButton(TessolGroupButtonsWidget::kBrowseButton), nullptr);
    QSignalSpy clicked(&group, &TessolGroupButtonsWidget::groupButtonClicked);
    group.toolButton(TessolGroupButtonsWidget::kPresetsButton)->click();
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.first().at(0).toInt(), int(TessolGroupButtonsWidget::kPresetsButton));
    group.setGroupButtons(0);
    EXPECT_EQ(group.toolButton(TessolGroupButtonsWidget::kLayersButton), nullptr);
}

TEST(TessolMainWindow, FullScreenReturnsToTheFormerStateAndMenusRegisterOnce) {
    ensureApp();
    TessolMainWindow window;
    window.show();
    window.showMaximized();
    window.toggleFullScreen();
    EXPECT_TRUE(window.windowState() & Qt::WindowFullScreen);
    window.toggleFullScreen();
    EXPECT_FALSE(window.windowState() & Qt::WindowFullScreen);
    EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
    QMenu menu("Help");
    menu.addAction("About");
    window.registerAboutToTriggerShortcut(&menu);
    window.registerAboutToTriggerShortcut(&menu);
    EXPECT_TRUE(window.isShortcutMenuRegistered(&menu));
    EXPECT_EQ(window.actions().size(), 1);
    window.unregisterAboutToTriggerShortcut(&menu);
    EXPECT_TRUE(window.actions().isEmpty());
    window.registerAboutToTriggerShortcut(nullptr);
}

TEST(VXTheme, PlaceholdersAreReplacedLongestFirst) {
    const QString sheet = VXWidgetsReplaceThemedProperties(
        "a { color: THEME_HEADER_BACKGROUND_COLOR; } b { color: THEME_BACKGROUND_COLOR; }");
    EXPECT_FALSE(sheet.contains("THEME_"));
    EXPECT_TRUE(sheet.contains(VXThemeColors::headerBackground().name()));
    EXPECT_TRUE(sheet.contains(VXThemeColors::background().name()));
    EXPECT_TRUE(VXWidgetsGetThemedStyleSheet("/no/such/sheet").isEmpty());
    EXPECT_EQ(TessolIcons::glyphForResource(":/VXWidgets/ToolButtons/Preferences.png"),
              TessolIcons::kPreferences);
    EXPECT_EQ(TessolIcons::glyphForResource(":/VXWidgets/Unknown.png"), TessolIcons::kNone);
    EXPECT_FALSE(VXWidgetsGetAppIconAsImage(24, 2.0).isNull());
}

// A notice posted to a window ("Exposure Activated") shows over the widget
// it is about, at the top middle; a second notice replaces the first rather
// than stacking; a gone area shows none.
TEST(VXNotifyPopup, ANoticeShowsOverItsWidgetAndTheNextOneReplacesIt) {
    QWidget window;
    window.resize(800, 500);
    auto* view = new QWidget(&window);
    view->setGeometry(100, 50, 600, 400);
    window.show();
    VXNotifyPopup* first = VXNotifyPopup::showOver(view, QStringLiteral("Exposure Activated"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->parentWidget(), view);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->text(), QStringLiteral("Exposure Activated"));
    EXPECT_NEAR(first->geometry().center().x(), view->width() / 2, 1);
    EXPECT_LT(first->geometry().bottom(), view->height() / 2);
    VXNotifyPopup* second = VXNotifyPopup::showOver(view, QStringLiteral("Tint Activated"));
    EXPECT_EQ(second, first);
    EXPECT_EQ(VXNotifyPopup::shownOver(view), first);
    EXPECT_EQ(first->text(), QStringLiteral("Tint Activated"));
    EXPECT_EQ(view->findChildren<VXNotifyPopup*>().size(), 1);
    // It lets the mouse through to the photo under it.
    EXPECT_TRUE(first->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(VXNotifyPopup::showOver(nullptr, QStringLiteral("Lost")), nullptr);
    // A sentence wider than the widget wraps inside it, whole; the next
    // short notice is one line again.
    const QString sentence =
        QStringLiteral("Nothing was painted: this brush paints a filter's mask. Choose the "
                       "filter first with the mask button in its pane's header.");
    VXNotifyPopup* wide = VXNotifyPopup::showOver(view, sentence);
    ASSERT_EQ(wide, first);
    const int oneLine = wide->fontMetrics().height();
    EXPECT_GE(wide->geometry().left(), 0);
    EXPECT_LE(wide->geometry().right(), view->width() - 1);
    EXPECT_GE(wide->height(), 2 * oneLine) << "it wraps";
    EXPECT_LT(wide->geometry().bottom(), view->height());
    VXNotifyPopup::showOver(view, QStringLiteral("Tint Activated"));
    EXPECT_LT(first->width(), view->width() / 2);
    EXPECT_LT(first->height(), 2 * oneLine + 8);
}

// The face tool's panel: its three messages, and where it goes. A stored
// corner is kept only when the whole panel lies inside the view and on a
// screen; one outside every screen (a screen since unplugged), beyond the
// view or never stored is placed at the view's top-left, inset, and a view
// smaller than the panel keeps its corner on the view.
TEST(TessolPortraitHUD, SaysWhatToDoAndStaysInsideTheView) {
    ensureApp();
    TessolPortraitHUD hud;
    const struct {
        TessolPortraitHUD::State state;
        const char* text;
    } states[] = {
        {TessolPortraitHUD::kFace, "Please adjust the face box, so only the face is in the box"},
        {TessolPortraitHUD::kEyes, "Click on the center of each eye"},
        {TessolPortraitHUD::kMouth, "Click on the corners of the mouth"},
    };
    EXPECT_TRUE(hud.enhanceTeeth());
    for (const auto& s : states) {
        hud.setState(s.state);
        EXPECT_EQ(QString::fromLatin1(s.text), hud.message());
        // The teeth box stands in Done's place while the mouth is placed.
        const bool mouth = s.state == TessolPortraitHUD::kMouth;
        EXPECT_EQ(mouth, !hud.enhanceTeethCheckBox()->isHidden());
        EXPECT_EQ(!mouth, !hud.doneButton()->isHidden());
    }
    hud.setState(TessolPortraitHUD::kEyes);
    QSignalSpy done(&hud, &TessolPortraitHUD::doneClicked);
    hud.doneButton()->click();
    EXPECT_EQ(1, done.count());

    const QSize panel(300, 40);
    const QRect view(0, 0, 800, 600);
    const QPoint origin(100, 100);
    const QList<QRect> screens{QRect(0, 0, 1600, 1000)};
    const struct {
        QPoint stored;
        QRect view;
        QList<QRect> screens;
        QPoint expected;
    } cases[] = {
        {QPoint(200, 300), view, screens, QPoint(200, 300)},                  // kept
        {QPoint(), view, screens, QPoint(12, 12)},                            // never stored
        {QPoint(4000, 3000), view, screens, QPoint(12, 12)},                  // off the view and every screen
        {QPoint(600, 300), view, screens, QPoint(12, 12)},                    // partly beyond the view
        {QPoint(200, 300), view, {QRect(2000, 0, 800, 600)}, QPoint(12, 12)}, // on no screen
        {QPoint(50, 50), QRect(0, 0, 250, 30), screens, QPoint(0, 0)},        // a view smaller than it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(c.stored.x()).arg(c.stored.y()).toStdString());
        EXPECT_EQ(c.expected, TessolPortraitHUD::placement(c.stored, panel, c.view, origin, c.screens));
    }
}

// A tool's bar with less room than its controls want keeps what fits and a
// More button whose pop-up holds the rest: the other controls leave first,
// from the last back, then the push buttons from the first on, the last
// always staying; the pop-up gives them back in their places.
TEST(TessolToolOptionsBar, ControlsThatDoNotFitWaitBehindTheMoreButton) {
    ensureApp();
    TessolToolOptionsBar bar;
    auto* row = new QHBoxLayout(&bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto fixed = [&](QWidget* w, int width, const char* name) {
        w->setObjectName(QLatin1String(name));
        w->setFixedWidth(width);
        row->addWidget(w);
        return w;
    };
    QWidget* mode = fixed(new QComboBox(&bar), 100, "mode");
    QWidget* size = fixed(new QSlider(Qt::Horizontal, &bar), 150, "size");
    QWidget* hidden = fixed(new QCheckBox(QStringLiteral("Hidden"), &bar), 80, "hidden");
    hidden->hide(); // the bar's own choice: never shown, never in the pop-up
    QWidget* hud = fixed(new QCheckBox(QStringLiteral("Show HUD"), &bar), 90, "hud");
    QWidget* apply = fixed(new QPushButton(QStringLiteral("Apply"), &bar), 60, "apply");
    QWidget* done = fixed(new QPushButton(QStringLiteral("Done"), &bar), 60, "done");
    row->addStretch(1);
    bar.show();
    const int full = 100 + 150 + 90 + 60 + 60 + 5 * 4;
    EXPECT_GE(bar.sizeHint().width(), full);

    auto names = [](const QList<QWidget*>& list) {
        QStringList n;
        for (QWidget* w : list)
            n << w->objectName();
        return n.join(' ');
    };
    const struct {
        int width;
        const char* overflow;
    } cases[] = {
        {full + 10, ""},
        {full - 20, "hud"}, // the last other control first
        {300, "size hud"},  // then the others, from the last back
        {200, "mode size hud"},
        {120, "mode size hud apply"}, // then the push buttons, Done staying
        {20, "mode size hud apply"},
        {full + 10, ""}, // and all come back with the room
    };
    for (const auto& c : cases) {
        bar.resize(c.width, bar.height());
        QApplication::processEvents();
        EXPECT_EQ(QString::fromLatin1(c.overflow), names(bar.overflowControls())) << c.width;
        EXPECT_FALSE(hidden->isVisible()) << c.width;
        EXPECT_TRUE(done->isVisible()) << c.width;
        const bool more = *c.overflow != 0;
        ASSERT_EQ(more, bar.moreButton() && bar.moreButton()->isVisible()) << c.width;
        // The bar keeps asking for its whole width, so that a parent layout
        // gives the room back as soon as it has it.
        EXPECT_GE(bar.sizeHint().width(), full) << c.width;
        EXPECT_LE(bar.minimumSizeHint().width(), 60 + 4 + 48) << c.width; // Done and More
    }

    // The pop-up holds the controls while it shows; closed, they are back in
    // the bar's row in their order.
    bar.resize(200, bar.height());
    QApplication::processEvents();
    ASSERT_TRUE(bar.moreButton());
    bar.moreButton()->click();
    QApplication::processEvents();
    QWidget* popup = bar.findChild<QWidget*>(QStringLiteral("mMoreOptionsPopup"));
    ASSERT_TRUE(popup && popup->isVisible());
    for (QWidget* w : {mode, size, hud}) {
        EXPECT_EQ(popup, w->parentWidget()) << w->objectName().toStdString();
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
    }
    EXPECT_FALSE(hidden->isVisible());
    popup->hide();
    QApplication::processEvents();
    QStringList order;
    for (int i = 0; i < row->count(); ++i)
        if (QWidget* w = row->itemAt(i)->widget(); w && w != bar.moreButton()) order << w->objectName();
    EXPECT_EQ(QStringLiteral("mode size hidden hud apply done"), order.join(' '));
    bar.resize(full + 10, bar.height());
    QApplication::processEvents();
    EXPECT_TRUE(mode->isVisible() && size->isVisible() && hud->isVisible() && apply->isVisible());
    EXPECT_FALSE(hidden->isVisible());
}

// The crop bar narrower than its controls (the room a 1600-pixel window
// leaves it beside the panels) keeps Cancel and Apply on the bar and puts
// the rest behind More; a click on a button in the pop-up (a turn) closes
// it, and so does the bar's going, so nothing stays over the photo holding
// the keyboard. The angle has a field in degrees: a typed angle moves the
// slider and is one change; the tool's angle shows in both.
TEST(TessolCropOptionsBar, ApplyAndCancelStayOnANarrowBarAndTheAngleHasAField) {
    ensureApp();
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* bar = new TessolCropOptionsBar(&window);
    column->addWidget(bar);
    window.show();
    QWidget* apply = bar->findChild<QWidget*>(QStringLiteral("mApply"));
    QWidget* cancel = bar->findChild<QWidget*>(QStringLiteral("mCancel"));
    ASSERT_TRUE(apply && cancel);
    for (int width : {bar->sizeHint().width() - 40, 700, 420, 260}) {
        window.resize(width, window.height());
        QApplication::processEvents();
        EXPECT_TRUE(apply->isVisible()) << width;
        EXPECT_TRUE(cancel->isVisible()) << width;
        EXPECT_FALSE(bar->overflowControls().contains(apply)) << width;
        ASSERT_TRUE(bar->moreButton() && bar->moreButton()->isVisible()) << width;
    }
    // The turn buttons wait behind More; a click on one closes the pop-up.
    auto* turn = bar->findChild<QToolButton*>(QStringLiteral("mRotateCW"));
    ASSERT_TRUE(turn);
    ASSERT_TRUE(bar->overflowControls().contains(turn));
    QSignalSpy turned(bar, &TessolCropOptionsBar::rotateDocumentCWClickedSignal);
    bar->moreButton()->click();
    QApplication::processEvents();
    QWidget* popup = bar->findChild<QWidget*>(QStringLiteral("mMoreOptionsPopup"));
    ASSERT_TRUE(popup && popup->isVisible());
    EXPECT_EQ(popup, turn->parentWidget());
    turn->click();
    QApplication::processEvents();
    EXPECT_EQ(turned.count(), 1);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(bar, turn->parentWidget()) << "back in the bar";
    // Opened again, the bar's hiding (another tool chosen) closes it.
    bar->moreButton()->click();
    QApplication::processEvents();
    ASSERT_TRUE(popup->isVisible());
    bar->hide();
    QApplication::processEvents();
    EXPECT_FALSE(popup->isVisible());
    bar->show();
    window.resize(bar->sizeHint().width() + 40, window.height());
    QApplication::processEvents();

    // The angle field.
    auto* field = bar->findChild<QDoubleSpinBox*>(QStringLiteral("mAngleField"));
    auto* slider = bar->findChild<QSlider*>(QStringLiteral("mAngle"));
    ASSERT_TRUE(field && slider);
    EXPECT_TRUE(field->isVisible());
    QSignalSpy changing(bar, &TessolCropOptionsBar::angleChangingSignal);
    QSignalSpy changed(bar, &TessolCropOptionsBar::angleChangedSignal);
    field->setValue(-2.5);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_DOUBLE_EQ(changed.takeFirst().at(0).toDouble(), -2.5);
    EXPECT_EQ(changing.count(), 1);
    EXPECT_EQ(slider->value(), -25);
    EXPECT_DOUBLE_EQ(bar->angleValue(), -2.5);
    bar->setAngleAndBlockSignals(7.3);
    EXPECT_DOUBLE_EQ(field->value(), 7.3);
    EXPECT_EQ(slider->value(), 73);
    EXPECT_EQ(changed.count(), 0);
    slider->setValue(10);
    EXPECT_DOUBLE_EQ(field->value(), 1.0);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_DOUBLE_EQ(changed.takeFirst().at(0).toDouble(), 1.0);
}
