// The navigator pane: tabs remembered per mode group, the display-settings
// list's height and expansion, the resize product's hidden list, and the
// controller's operations the modules call.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTest>
#include <QUndoStack>
#include <QVBoxLayout>

#include "sxnavigator.h"
#include "sxsettings.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "qt_pump.h"
#include "vx/widgets/TessolColorControls.h"
#include "vx/widgets/TessolHistogramView.h"
#include "vx/widgets/TessolInfoNavigator.h"
#include "vx/widgets/TessolNavigatorLoupe.h"
#include "vx/widgets/browser/TessolTagWidgets.h"

namespace {

SXSettings* settings() {
    return SXSettings::sharedInstance();
}

struct Rig {
    TessolPanes panes;
    VXCoreViewController view;
    VXCoreViewControllerNav nav;
    SXNavigatorCtrlr ctrl;
    int group = 1;
    bool clipping = false;
    QStringList chosen;

    explicit Rig(bool resize = false, bool imageEditor = false) {
        settings()->setModeType(1, 4);
        settings()->setModeType(2, 1);
        settings()->setModeType(3, 1);
        settings()->setDisplaySettingsExpanded(false);
        SXNavigatorEnvironment env;
        env.modeGroup = [this] { return group; };
        env.resizeProduct = resize;
        env.startedByImageEditor = imageEditor;
        env.showClippingView = [this](bool on) { clipping = on; };
        env.editDisplaySetting = [this](const QString& path) { chosen << path; };
        ctrl.setEnvironment(env);
        EXPECT_EQ(ctrl.setupNavigator(&panes, &view, &nav), kVXNoErr);
    }
    SXNavigator* navigator() { return ctrl.navigator(); }
    TessolNavigatorLoupeControlsWidget* loupe() { return navigator()->loupe(); }
    TessolNavigatorLoupeHeader* header() { return ctrl.pane()->header(); }
};

} // namespace

TEST(SXNavigator, EachModeGroupRemembersItsOwnTab) {
    const struct {
        int group;
        int navigatorMode, processMode; // stored afterwards
    } rows[] = {{0, 4, 1}, {1, 3, 1}, {2, 4, 3}};
    for (const auto& r : rows) {
        Rig rig;
        rig.group = r.group;
        emit rig.ctrl.pane()->histogramSelected();
        EXPECT_EQ(rig.loupe()->currentTab(), kTessolLoupeTabHistogram) << r.group;
        EXPECT_EQ(settings()->modeType(1), r.navigatorMode) << r.group;
        EXPECT_EQ(settings()->modeType(2), r.processMode) << r.group;
    }
}

// The histogram tab counts the main view's picture: when it is chosen, and
// again once the picture has changed while it is shown (not while another
// tab is); each channel's counts add up to the pixels counted, and a large
// picture is counted on a grid of its pixels.
TEST(SXNavigator, TheHistogramCountsTheMainViewsPictureWhileItIsShown) {
    Rig rig;
    TessolHistogramView* histogram = rig.loupe()->histogramView();
    ASSERT_NE(nullptr, histogram);
    EXPECT_TRUE(histogram->isEmpty());

    // Left half pure red, right half mid grey.
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(qRgb(128, 128, 128));
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            picture.setPixel(x, y, qRgb(255, 0, 0));
    rig.view.setImage(picture);
    EXPECT_TRUE(histogram->isEmpty()) << "the info tab is shown: nothing is counted";

    rig.navigator()->onHistogramSelected();
    ASSERT_EQ(20000u, histogram->samples());
    EXPECT_EQ(10000u, histogram->counts(0)[255]);
    EXPECT_EQ(10000u, histogram->counts(0)[128]);
    EXPECT_EQ(10000u, histogram->counts(1)[0]);
    EXPECT_EQ(10000u, histogram->counts(2)[128]);
    for (int c = 0; c < 3; ++c) {
        uint32_t sum = 0;
        for (uint32_t n : histogram->counts(c))
            sum += n;
        EXPECT_EQ(histogram->samples(), sum) << c;
    }

    // A new picture while the histogram shows: counted again shortly after.
    QImage dark(3000, 2000, QImage::Format_RGB32);
    dark.fill(qRgb(10, 20, 30));
    rig.view.setImage(dark);
    EXPECT_TRUE(scalora_test::pumpUntil([&] { return histogram->counts(0)[10] > 0; }, 3000));
    EXPECT_EQ(histogram->samples(), histogram->counts(2)[30]);
    EXPECT_LE(histogram->samples(), 250000u);
    EXPECT_GT(histogram->samples(), 200000u);
    const QImage drawn = histogram->grab().toImage();
    EXPECT_FALSE(drawn.isNull());

    // A picture in another format counts the same colours; transparent
    // pixels are none of them.
    QImage wide = picture.convertToFormat(QImage::Format_RGB888);
    rig.view.setImage(wide);
    EXPECT_TRUE(scalora_test::pumpUntil([&] { return histogram->counts(0)[255] == 10000u; }, 3000));
    QImage clear = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int x = 100; x < 200; ++x)
        for (int y = 0; y < 100; ++y)
            clear.setPixel(x, y, qRgba(0, 0, 0, 0));
    rig.view.setImage(clear);
    EXPECT_TRUE(scalora_test::pumpUntil([&] { return histogram->samples() == 10000u; }, 3000));
    EXPECT_EQ(10000u, histogram->counts(0)[255]);

    // Another tab: a change is left until the histogram is chosen again.
    rig.navigator()->onInfoSelected();
    rig.view.setImage(dark);
    QTest::qWait(300);
    EXPECT_EQ(0u, histogram->counts(0)[10]);
    rig.navigator()->onHistogramSelected();
    EXPECT_EQ(histogram->samples(), histogram->counts(0)[10]);
}

TEST(SXNavigator, SelectStoredTab) {
    Rig rig;
    rig.group = 2;
    settings()->setModeType(2, 5);
    rig.ctrl.selectStoredTab(0);
    EXPECT_EQ(rig.loupe()->currentTab(), kTessolLoupeTabHistory);
    EXPECT_EQ(rig.header()->currentTab(), kTessolLoupeTabHistory);
    // A stored 0 keeps the current tab.
    settings()->setModeType(1, 0);
    rig.ctrl.selectStoredTab(1);
    EXPECT_EQ(rig.loupe()->currentTab(), kTessolLoupeTabHistory);
}

TEST(SXNavigator, DisplaySettingsHeightIsAddedOnceAndTakenBackExactly) {
    Rig rig;
    const int base = rig.navigator()->paneHeight();
    rig.loupe()->setDisplaySettingsExpanded(true);
    const int open = rig.navigator()->paneHeight();
    EXPECT_GT(open, base);
    EXPECT_TRUE(settings()->displaySettingsExpanded());
    emit rig.loupe()->displaySettingsExpandedChanged(true); // told twice
    EXPECT_EQ(rig.navigator()->paneHeight(), open);
    rig.loupe()->setDisplaySettingsExpanded(false);
    EXPECT_EQ(rig.navigator()->paneHeight(), base);
    EXPECT_FALSE(settings()->displaySettingsExpanded());

    // Leaving the info tab collapses the list without forgetting the
    // choice; coming back opens it again.
    rig.loupe()->setDisplaySettingsExpanded(true);
    emit rig.ctrl.pane()->navigatorSelected();
    EXPECT_FALSE(rig.loupe()->isDisplaySettingsExpanded());
    EXPECT_TRUE(settings()->displaySettingsExpanded());
    emit rig.ctrl.pane()->infoSelected();
    EXPECT_TRUE(rig.loupe()->isDisplaySettingsExpanded());
}

TEST(SXNavigator, AHiddenListIsNeverTouchedByTabs) {
    Rig rig;
    settings()->setDisplaySettingsExpanded(true);
    rig.ctrl.setDisplaySettingsHidden(true);
    EXPECT_FALSE(rig.loupe()->isDisplaySettingsVisible());
    const int hiddenHeight = rig.navigator()->paneHeight();
    settings()->setDisplaySettingsExpanded(true);
    for (int round = 0; round < 2; ++round) {
        emit rig.ctrl.pane()->histogramSelected();
        emit rig.ctrl.pane()->infoSelected();
    }
    EXPECT_FALSE(rig.loupe()->isDisplaySettingsExpanded());
    EXPECT_TRUE(settings()->displaySettingsExpanded()) << "not written while hidden";
    rig.ctrl.setDisplaySettingsHidden(false);
    EXPECT_TRUE(rig.loupe()->isDisplaySettingsVisible());
    EXPECT_GT(rig.navigator()->paneHeight(), hiddenHeight);
}

TEST(SXNavigator, TheResizeProductKeepsTheListHidden) {
    Rig rig(true);
    EXPECT_FALSE(rig.loupe()->isDisplaySettingsVisible());
    rig.ctrl.setDisplaySettingsHidden(false);
    EXPECT_FALSE(rig.loupe()->isDisplaySettingsVisible());
    EXPECT_TRUE(rig.loupe()->isComingSoonVisible());
}

TEST(SXNavigator, ControllerOperations) {
    Rig rig(false, true);
    EXPECT_EQ(rig.panes.paneCount(), 1);
    EXPECT_EQ(rig.panes.paneAt(0), rig.ctrl.pane());
    EXPECT_TRUE(rig.header()->button(kTessolLoupeTabInfo)->isHidden()) << "started by an image editor";
    EXPECT_FALSE(rig.navigator()->isEnabled());
    EXPECT_EQ(rig.nav.view() != nullptr, true) << "the navigator controller shows in the pane";

    rig.ctrl.setEnabled(true);
    EXPECT_TRUE(rig.navigator()->isEnabled());
    EXPECT_TRUE(rig.header()->button(kTessolLoupeTabHistory)->isEnabled());

    // History: the module's stack, reverted from the header.
    QUndoStack stack;
    rig.ctrl.setUndoStack(&stack);
    auto* step = new QUndoCommand(QStringLiteral("step"));
    stack.push(step);
    EXPECT_EQ(stack.index(), 1);
    emit rig.ctrl.pane()->historyRevertSelected();
    EXPECT_EQ(stack.index(), 0);

    // Info only: the forced info tab leaves the ordinary group's choice.
    settings()->setModeType(1, 3);
    rig.ctrl.setInfoOnly(true);
    EXPECT_EQ(rig.loupe()->currentTab(), kTessolLoupeTabInfo);
    EXPECT_EQ(settings()->modeType(1), 3);
    EXPECT_TRUE(rig.header()->button(kTessolLoupeTabNavigator)->isHidden());
    EXPECT_TRUE(rig.header()->historyRevertButton()->isHidden()) << "no history to revert";
    rig.ctrl.showEditButtons();
    EXPECT_FALSE(rig.header()->button(kTessolLoupeTabNavigator)->isHidden());
    EXPECT_TRUE(rig.header()->button(kTessolLoupeTabHistory)->isHidden());
    EXPECT_TRUE(rig.header()->historyRevertButton()->isHidden());
    // The edit module shows its history, and Revert with it.
    rig.ctrl.showHistoryButton(true);
    EXPECT_FALSE(rig.header()->historyRevertButton()->isHidden());
    rig.ctrl.showHistoryButton(false);
    EXPECT_TRUE(rig.header()->historyRevertButton()->isHidden());

    // The clipping button reaches the current module.
    emit rig.loupe()->enableClippingMask(true);
    EXPECT_TRUE(rig.clipping);
    rig.ctrl.loadDocumentInfo(QStringLiteral("/photos/beach.jpg"), nullptr, nullptr);
    EXPECT_EQ(rig.loupe()->fileName(), QStringLiteral("beach.jpg"));

    const bool expanded = rig.navigator()->isExpanded();
    rig.ctrl.toggleExpanded();
    EXPECT_NE(rig.navigator()->isExpanded(), expanded);
    EXPECT_EQ(settings()->navigatorPaneExpanded(), !expanded);
}

// The info view's rating, like/dislike and colour-label controls: the
// host hands them to browse, they show the photo the view shows without
// signalling, and what the user clicks comes out of them. A chosen display
// setting goes to the application as "<group>/<filter>".
TEST(SXNavigator, TheInfoViewsControlsShowThePhotoAndReportTheUsersChoice) {
    Rig rig;
    TessolRatingWidget* rating = rig.ctrl.ratingWidget();
    TessolLikeDislikeWidget* like = rig.ctrl.likeDislikeWidget();
    TessolColorButton* color = rig.ctrl.colorButton();
    ASSERT_NE(nullptr, rating);
    ASSERT_NE(nullptr, like);
    ASSERT_NE(nullptr, color);
    TessolInfoNavigator* info = rig.loupe()->infoNavigator();
    EXPECT_TRUE(info->isAncestorOf(rating));
    EXPECT_TRUE(info->isAncestorOf(color));
    EXPECT_TRUE(info->findChild<QLabel*>(QStringLiteral("rating"))->isHidden()) << "the control replaces it";

    QSignalSpy ratings(rating, &TessolRatingWidget::ratingChanged);
    QSignalSpy likes(like, &TessolLikeDislikeWidget::likeDislikeStateChanged);
    const struct {
        int rating, like;
        const char* label;
        int shownRating;
        BrowserItemUserFlag shownLike;
    } cases[] = {{3, 2, "Red", 3, kBrowserItemUserFlagLiked},
                 {-1, 1, "None", 0, kBrowserItemUserFlagDisliked}, // rejected: no stars
                 {0, 0, "", 0, kBrowserItemUserFlagNone}};
    for (const auto& c : cases) {
        info->setUserRating(c.rating);
        info->setLikeDislike(c.like);
        info->setColorLabel(QString::fromLatin1(c.label));
        rig.navigator()->syncUserMetadataControls();
        EXPECT_EQ(c.shownRating, rating->rating());
        EXPECT_EQ(c.shownLike, like->state());
        EXPECT_EQ(TessolInfoNavigator::labelColor(QString::fromLatin1(c.label)), color->checkedColor());
    }
    EXPECT_EQ(0, ratings.count()) << "showing a photo is no change of it";
    EXPECT_EQ(0, likes.count());
    rig.ctrl.setEnabled(true); // a module enables the pane
    rating->starButton(4)->click();
    ASSERT_EQ(1, ratings.count());
    EXPECT_EQ(4, ratings.at(0).at(0).toInt());
    like->likeButton()->click();
    EXPECT_EQ(1, likes.count());

    // The settings list: a row that names its group and filter gives both.
    auto* model = new QStandardItemModel;
    auto* row = new QStandardItem(QStringLiteral("Black & White"));
    row->setData(QStringLiteral("bw"), Qt::UserRole);
    row->setData(QStringLiteral("effects"), Qt::UserRole + 1);
    model->appendRow(row);
    model->appendRow(new QStandardItem(QStringLiteral("Plain")));
    info->setPhotoSettingsModel(model);
    emit info->settingsView()->doubleClicked(model->index(0, 0));
    emit info->settingsView()->doubleClicked(model->index(1, 0));
    EXPECT_EQ(rig.chosen, (QStringList{QStringLiteral("effects/bw"), QStringLiteral("Plain")}));
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The loupe's tabs and its Revert never cut a word: in the width the
// English words take, German and Russian ones take more rows, each button as
// wide as its text. Before, German read "istogramm" and "rücksetze".
TEST(SXNavigator, TheLoupesTabsAreNeverCutTheyTakeMoreRows) {
    const struct {
        const char* language;
        const char* texts[5]; // Navigator, Histogram, Info, History, Revert
        bool oneRow;
    } rows[] = {
        {"English", {"Navigator", "Histogram", "Info", "History", "Revert"}, true},
        {"German", {"Navigator", "Histogramm", "Info", "Protokoll", "Zurücksetzen"}, false},
        {"Russian", {"Навигатор", "Гистограмма", "Сведения", "История", "Вернуть исходное"}, false},
    };
    const int tabs[] = {kTessolLoupeTabNavigator, kTessolLoupeTabHistogram, kTessolLoupeTabInfo,
                        kTessolLoupeTabHistory};
    int width = 0; // the room the English words take on one row
    for (const auto& row : rows) {
        SCOPED_TRACE(row.language);
        // In a column of a fixed width, as in the panes column.
        QWidget column;
        auto* columnLayout = new QVBoxLayout(&column);
        columnLayout->setContentsMargins(0, 0, 0, 0);
        auto& header = *new TessolNavigatorLoupeHeader(&column);
        columnLayout->addWidget(&header);
        columnLayout->addStretch(1);
        QToolButton* buttons[5];
        for (int i = 0; i < 4; ++i)
            buttons[i] = header.button(tabs[i]);
        buttons[4] = header.historyRevertButton();
        for (int i = 0; i < 5; ++i)
            buttons[i]->setText(QString::fromUtf8(row.texts[i]));
        buttons[4]->show();
        if (!width) {
            width = 8 + 4 * 2;
            for (QToolButton* b : buttons)
                width += b->sizeHint().width();
        }
        column.setFixedSize(width, 120);
        column.show();
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        column.layout()->activate();
        header.layout()->activate();
        EXPECT_EQ(header.rowCount() == 1, row.oneRow) << header.rowCount();
        for (QToolButton* b : buttons) {
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
            EXPECT_LE(b->geometry().right(), header.width()) << b->text().toStdString();
        }
    }
}
