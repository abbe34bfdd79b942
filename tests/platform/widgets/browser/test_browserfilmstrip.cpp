// The filmstrip parts of the browser engine under a leader (offscreen): the
// strip shows the leader's set in one sideways row, follows the leader's
// news, hands picks and activations back, and keeps its selection within
// its policy. Also the modal frame and the options bar as the browse
// chooser uses them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QContextMenuEvent>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "vx/framework/VXExploreSearch.h"
#include "vx/widgets/TessolBrowseOptionsBar.h"
#include "vx/widgets/TessolModalFrame.h"
#include "vx/widgets/browser/BrowserItem.h"
#include "vx/widgets/browser/TessolBrowserItemEditHandler.h"
#include "vx/widgets/browser/TessolFilmstrip.h"
#include "vx/widgets/browser/TessolFilmstripController.h"
#include "vx/widgets/browser/TessolFilmstripModel.h"
#include "vx/widgets/browser/TessolGraphicsView.h"
#include "browser_test_app.h"

namespace {

QList<VXExploreKey> photoKeys(int n, const QString& prefix = "photo") {
    QList<VXExploreKey> keys;
    for (int i = 0; i < n; ++i)
        keys.append(VXExploreKey(QStringLiteral("%1-%2").arg(prefix).arg(i, 4, 10, QChar('0')), 0, 2));
    return keys;
}

class RatingHandler : public TessolBrowserItemEditHandler {
public:
    VXResult applyMetadata(const QList<VXExploreKey>& keys, const BItemMetadataParams&, bool) override {
        lastKeys = keys;
        return kVXNoErr;
    }
    QList<VXExploreKey> lastKeys;
};

// A leader over a result view of photo keys; records what the strip asks.
class FakeLeader : public IFilmstripLeader {
public:
    FakeLeader() : mView(new VXExploreResultView()), mHandler(new RatingHandler()) {}

    void setKeys(const QList<VXExploreKey>& keys) {
        mView->setSortedResultList(keys);
        if (listener) listener->filmstripRefresh();
    }

    VXExploreKey currentKey() override { return {}; }
    VXExploreResultView* resultView() override { return mView; }
    QImage imageForItem(const VXExploreKey&, const QSize& size, TessolBrowserRenderContext*, bool,
                        bool& valid, int32_t& serial) override {
        ++imageRequests;
        valid = true;
        serial = 1;
        QImage img(size.isValid() ? size : QSize(32, 32), QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        return img;
    }
    QString labelForItem(const VXExploreKey& key, TessolBrowserLabelType) override { return key.value(); }
    VXExploreKey parent(const VXExploreKey&) override { return {}; }
    bool isContainer(const VXExploreKey&) override { return false; }
    bool isVideo(const VXExploreKey&) override { return false; }
    VXQtPath getObjectPathByID(const VXExploreKey&) override { return {}; }
    VXExploreKey getObjectIDByPath(const VXQtPath&) override { return {}; }
    int32_t serialForKey(const VXExploreKey&) override { return 1; }
    void setFilmstrip(IFilmstripLeaderListener* filmstrip) override { listener = filmstrip; }
    void openKey(const VXExploreKey& key) override { opened.append(key); }
    void activateKey(const VXExploreKey& key) override { activated.append(key); }
    TessolBrowserItemEditHandler* editHandler() override { return mHandler; }
    TessolBrowserMetadataDelegate* createMetadataDelegate() override { return nullptr; }
    void setPurgeable(const QList<VXExploreKey>&, bool) override {}
    bool isActive() override { return true; }

    RatingHandler* handler() const { return mHandler; }

    IFilmstripLeaderListener* listener = nullptr;
    QList<VXExploreKey> opened, activated;
    int imageRequests = 0;

protected:
    ~FakeLeader() override {
        mView->Release();
        mHandler->Release();
    }

private:
    VXExploreResultView* mView;
    RatingHandler* mHandler;
};

class FilmstripTest : public testing::Test {
protected:
    void SetUp() override {
        ensureApp();
        leader = new FakeLeader();
        leader->setKeys(photoKeys(500));
        model = std::make_unique<TessolFilmstripModel>();
        view = std::make_unique<TessolGraphicsView>();
        view->resize(800, 130);
        strip = std::make_unique<TessolFilmstripController>(view.get(), model.get());
        strip->setCellSize(QSize(100, 100));
        view->show();
        strip->setLeader(leader);
        QApplication::processEvents();
    }
    void TearDown() override {
        strip.reset();
        view.reset();
        model.reset();
        leader->Release();
    }
    QPoint centreOf(int32_t index) {
        return view->mapFromScene(QRectF(strip->layout().cellRect(index)).center());
    }

    FakeLeader* leader = nullptr;
    std::unique_ptr<TessolFilmstripModel> model;
    std::unique_ptr<TessolGraphicsView> view;
    std::unique_ptr<TessolFilmstripController> strip;
};

} // namespace

TEST_F(FilmstripTest, ShowsTheLeadersSetInOneRowThatScrollsSideways) {
    EXPECT_EQ(leader->listener, strip.get());
    ASSERT_EQ(strip->keys(), photoKeys(500));
    const QRect first = strip->layout().cellRect(0);
    const QRect tenth = strip->layout().cellRect(10);
    EXPECT_EQ(first.top(), tenth.top());
    EXPECT_GT(tenth.left(), first.left());
    // Only the cells around the viewport have items, wherever it stands.
    const int32_t perScreen = view->viewport()->width() / strip->layout().columnStep() + 2;
    const int32_t bound = perScreen + 2 * TessolBrowserController::kMarginRows;
    QScrollBar* bar = view->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    for (int step = 0; step <= 10; ++step) {
        bar->setValue(bar->maximum() * step / 10);
        QApplication::processEvents();
        ASSERT_LE(strip->liveItemCount(), bound) << "step " << step;
    }
    EXPECT_TRUE(strip->isKeyVisible(photoKeys(500).last()));
    EXPECT_EQ(strip->browserItemForKey(photoKeys(500).first()), nullptr);
    // Cells get their images from the leader.
    EXPECT_GT(leader->imageRequests, 0);
    const QString dir = qEnvironmentVariable("SCALORA_SHOT_DIR");
    if (!dir.isEmpty()) view->grab().save(QDir(dir).filePath("browser-engine-filmstrip.png"));
}

TEST_F(FilmstripTest, FollowsTheLeadersNews) {
    strip->selectBrowseItem(photoKeys(500)[3], true, 1);
    // A new set keeps the selection on keys that remain.
    leader->setKeys(photoKeys(500).mid(0, 20));
    EXPECT_EQ(strip->itemCount(), 20);
    EXPECT_EQ(strip->mostSelectedKey(), photoKeys(500)[3]);
    // A changed key keeps its place.
    const VXExploreKey renamed("renamed", 0, 2);
    leader->listener->filmstripKeyChanged(photoKeys(500)[5], renamed);
    EXPECT_EQ(strip->keyAt(5), renamed);
    // Detaching the leader unregisters the strip.
    strip->setLeader(nullptr);
    EXPECT_EQ(leader->listener, nullptr);
    EXPECT_EQ(strip->itemCount(), 0);
}

TEST_F(FilmstripTest, PicksOpenAndActivationsGoToTheLeader) {
    // A selection made by a call opens nothing; a click does.
    strip->selectBrowseItem(photoKeys(500)[7], true, 1);
    EXPECT_TRUE(leader->opened.isEmpty());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(2));
    EXPECT_EQ(leader->opened, QList<VXExploreKey>{photoKeys(500)[2]});
    // The right arrow steps to the next photo and opens it.
    strip->handleRightArrowKeyDown();
    EXPECT_EQ(leader->opened.last(), photoKeys(500)[3]);
    // A double click follows the press and release of its first click.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(3));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(3));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(3));
    EXPECT_EQ(leader->activated, QList<VXExploreKey>{photoKeys(500)[3]});
    // A right click is reported with its screen position (for the menu).
    QSignalSpy right(strip.get(), &TessolBrowserController::rightClickSignal);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, centreOf(1), view->viewport()->mapToGlobal(centreOf(1)));
    QApplication::sendEvent(view->viewport(), &menu);
    ASSERT_EQ(right.count(), 1);
    EXPECT_EQ(right.at(0).at(0).toPoint(), view->viewport()->mapToGlobal(centreOf(1)));
    // Centring puts the current cell in the middle.
    strip->selectBrowseItem(photoKeys(500)[200], true, 1);
    strip->horizontallyCenterSelection();
    const QPoint at = centreOf(200);
    EXPECT_NEAR(at.x(), view->viewport()->width() / 2, strip->layout().columnStep());
}

TEST_F(FilmstripTest, APolicyKeepsAtLeastOnePhotoSelected) {
    strip->setSelectionChangePolicy(
        [this](int32_t delta) { return delta + strip->browserSelectionCount() > 0; });
    strip->selectBrowseItem(photoKeys(500)[1], true, 1);
    strip->clearSelectedBrowseItems(true);
    EXPECT_EQ(strip->browserSelectionCount(), 1);
    // Ctrl-click on the only selected photo would deselect it: refused.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, centreOf(1));
    EXPECT_EQ(strip->selectionKeys(), QList<VXExploreKey>{photoKeys(500)[1]});
    // Adding and moving are allowed.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, centreOf(2));
    EXPECT_EQ(strip->browserSelectionCount(), 2);
    VXExploreKey current;
    QList<VXExploreKey> selected;
    strip->selectionKeys(&current, &selected);
    EXPECT_EQ(current, photoKeys(500)[2]);
    EXPECT_EQ(selected, (QList<VXExploreKey>{photoKeys(500)[1], photoKeys(500)[2]}));
}

TEST_F(FilmstripTest, EditsUseTheLeadersHandlerAndTheCurrentPhotoAlone) {
    strip->selectBrowseItems({photoKeys(500)[0], photoKeys(500)[1], photoKeys(500)[2]}, true, 1);
    BrowserItem* item = strip->browserItemForKey(photoKeys(500)[1]);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->editHandler(), leader->handler());
    BItemMetadataParams edit;
    edit.rating = 3;
    EXPECT_EQ(strip->applyItemMetadata(photoKeys(500)[1], edit), kVXNoErr);
    EXPECT_EQ(leader->handler()->lastKeys, QList<VXExploreKey>{photoKeys(500)[1]});
    // With multiple selection the whole selection is edited.
    TessolGraphicsView otherView;
    TessolFilmstripModel otherModel;
    TessolFilmstripController multi(&otherView, &otherModel, true);
    multi.setLeader(leader);
    multi.selectBrowseItems({photoKeys(500)[0], photoKeys(500)[1]}, true, 1);
    EXPECT_EQ(multi.applyItemMetadata(photoKeys(500)[1], edit), kVXNoErr);
    EXPECT_EQ(leader->handler()->lastKeys, (QList<VXExploreKey>{photoKeys(500)[0], photoKeys(500)[1]}));
    multi.setLeader(nullptr);
    strip->setLeader(leader);
}

TEST(ModalFrameTest, BodyCentreButtonsAndCloseButton) {
    ensureApp();
    QWidget window;
    window.resize(1000, 800);
    window.show();
    TessolModalFrame frame(&window);
    QSignalSpy closed(&frame, &TessolModalFrame::modalClosed);
    // The caller builds into the body; the centre container waits hidden.
    auto* label = new QLabel("grid", frame.body());
    (void)label;
    EXPECT_TRUE(frame.centerButtonContainer()->isHidden());
    EXPECT_FALSE(frame.centerButtonContainer()->isEnabled());
    frame.resizeFrameTo(QSize(750, 600));
    frame.showAndFadeIn(true);
    frame.centerOnWindow();
    const QPoint windowCentre = window.mapToGlobal(window.rect().center());
    EXPECT_LE((frame.geometry().center() - windowCentre).manhattanLength(), 2);
    // Without a listener the close button closes the frame.
    QTest::mouseClick(frame.closeButton(), Qt::LeftButton);
    EXPECT_FALSE(frame.isModalOpen());
    EXPECT_EQ(closed.count(), 1);
    // With one, it only reports; the listener decides.
    frame.showAndFadeIn(false);
    QSignalSpy fromButton(&frame, &TessolModalFrame::closeFromCloseButton);
    QTest::mouseClick(frame.closeButton(), Qt::LeftButton);
    EXPECT_EQ(fromButton.count(), 1);
    EXPECT_TRUE(frame.isModalOpen());
    QTest::keyClick(&frame, Qt::Key_Escape);
    EXPECT_FALSE(frame.isModalOpen());
    EXPECT_EQ(closed.count(), 2);
}

TEST(BrowseOptionsBarTest, ItemCountAndTheLastCrumbStayReadable) {
    ensureApp();
    TessolBrowseOptionsBar bar;
    bar.setNumberOfItemsText("1,204 items");
    EXPECT_EQ(bar.numberOfItemsText(), "1,204 items");
    bar.show();
    EXPECT_TRUE(bar.findChild<QLabel*>("mNumberOfItems")->isVisible());
    bar.setNumberOfItemsText(QString());
    EXPECT_FALSE(bar.findChild<QLabel*>("mNumberOfItems")->isVisible());
    bar.setCopyToCatalogButtonVisible(false);
    EXPECT_FALSE(bar.isCopyToCatalogVisible());

    bar.setEnsureAtLeastOneTabVisible(true);
    QList<TessolBrowseOptionsBar::Breadcrumb> crumbs;
    for (const char* name :
         {"Pictures of a very long holiday", "Summer with a long name", "Beach day photos"})
        crumbs.append({QString::fromLatin1(name), VXExploreKey(name, 0, 1)});
    bar.setBreadcrumbs(crumbs);
    bar.resize(260, 30);
    QApplication::processEvents();
    auto* last = bar.breadcrumbBar()->findChild<QToolButton*>("mBreadcrumb2");
    ASSERT_NE(last, nullptr);
    EXPECT_GE(last->width(), last->minimumSizeHint().width());
    QSignalSpy clicked(&bar, &TessolBrowseOptionsBar::breadcrumbClicked);
    QTest::mouseClick(last, Qt::LeftButton);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).value<VXExploreKey>(), crumbs[2].second);
}

// The detail view's trail (folder crumbs and the photo's name) in bars from
// roomy to narrow: the texts show whole while they fit, then the earlier
// crumbs give way and the name is elided in its middle (its start and its
// extension stay), and nothing of the trail ever reaches the item count.
TEST(BrowseOptionsBarTest, TheTrailElidesAndNeverRunsIntoTheItemCount) {
    ensureApp();
    const QString name = "astronaut.jpg";
    // What a bar of the width shows of the name: whole, elided keeping its
    // start and end, or any elided form.
    enum Shown { Whole, Elided, Short };
    const std::vector<std::pair<int, Shown>> cases = {
        {1000, Whole}, {700, Whole}, {560, Whole}, {400, Elided}, {380, Short}, {330, Short}, {200, Short}};
    for (const auto& [width, shown] : cases) {
        SCOPED_TRACE(width);
        TessolBrowseOptionsBar bar;
        bar.setNumberOfItemsText("4 Items");
        bar.setSearchEditVisible(true);
        bar.setBreadcrumbs({{"Computer", VXExploreKey("a", 0, 1)},
                            {"Pictures of a very long holiday", VXExploreKey("b", 0, 1)}});
        bar.appendText(name);
        bar.resize(width, 30);
        bar.show();
        QApplication::processEvents();
        QWidget* trail = bar.breadcrumbBar();
        auto* count = bar.findChild<QLabel*>("mNumberOfItems");
        QLabel* text = nullptr;
        for (QWidget* part : trail->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (part->isHidden()) continue; // the earlier trail's, going, or a crumb given way
            if (part->objectName() == "mAppendedText") text = qobject_cast<QLabel*>(part);
            EXPECT_TRUE(trail->rect().contains(part->geometry()))
                << part->objectName().toStdString() << " is cut by the trail's edge";
            EXPECT_GE(part->width(), part->sizeHint().width()) << part->objectName().toStdString();
        }
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(count->text(), "4 Items");
        EXPECT_TRUE(count->isVisible());
        EXPECT_LE(trail->geometry().right(), count->geometry().left()) << "the trail reaches the count";
        if (shown == Whole) {
            EXPECT_EQ(text->text(), name);
            EXPECT_TRUE(text->toolTip().isEmpty());
        } else {
            EXPECT_TRUE(text->text().isEmpty() || text->text().contains(QChar(0x2026)))
                << text->text().toStdString();
            EXPECT_EQ(text->toolTip(), name);
        }
        if (shown == Elided) {
            EXPECT_TRUE(text->text().startsWith("as")) << text->text().toStdString();
            EXPECT_TRUE(text->text().endsWith("pg")) << text->text().toStdString();
        }
    }
    // At a width that holds everything the crumbs show whole again.
    TessolBrowseOptionsBar bar;
    bar.setBreadcrumbs({{"Pictures of a very long holiday", VXExploreKey("b", 0, 1)}});
    bar.resize(300, 30);
    bar.show();
    QApplication::processEvents();
    bar.resize(1200, 30);
    QApplication::processEvents();
    QToolButton* crumb = nullptr;
    for (auto* b : bar.breadcrumbBar()->findChildren<QToolButton*>("mBreadcrumb0"))
        if (!b->isHidden()) crumb = b;
    ASSERT_NE(crumb, nullptr);
    EXPECT_EQ(crumb->text(), "Pictures of a very long holiday");
}

// ---- The strip widget ---------------------------------------------------------------------

TEST(TessolFilmstripWidget, MakesItsControllerOnceAndCentresTheSelection) {
    ensureApp();
    QWidget window;
    window.resize(400, 130);
    TessolFilmstrip strip(&window);
    ASSERT_NE(strip.widget(), nullptr);
    EXPECT_EQ(strip.controller(), nullptr);
    strip.centerSelectionHorizontally(); // nothing to centre yet
    // A leader given before the controller exists is the controller's too.
    auto* leader = new FakeLeader();
    leader->setKeys(photoKeys(40));
    strip.setLeader(leader);
    EXPECT_EQ(strip.leader(), leader);
    int made = 0;
    ASSERT_EQ(strip.initController([&made](TessolGraphicsView* v, TessolFilmstripModel* m, QObject* p) {
        ++made;
        return new TessolFilmstripController(v, m, true, p);
    }),
              kVXNoErr);
    EXPECT_NE(strip.initController(), kVXNoErr) << "only once";
    EXPECT_EQ(made, 1);
    ASSERT_NE(strip.controller(), nullptr);
    EXPECT_TRUE(strip.controller()->multiSelection());
    EXPECT_EQ(strip.controller()->leader(), leader);
    strip.widget()->resize(400, 120);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(strip.controller()->itemCount(), 40);
    strip.controller()->selectBrowseItem(photoKeys(40)[30], true, 1);
    strip.centerSelectionHorizontally();
    EXPECT_GT(strip.view()->horizontalScrollBar()->value(), 0);
    strip.hide();
    EXPECT_FALSE(strip.isVisible());
    // A factory that makes nothing is refused.
    TessolFilmstrip other(&window);
    EXPECT_NE(other.initController([](TessolGraphicsView*, TessolFilmstripModel*, QObject*) {
        return static_cast<TessolFilmstripController*>(nullptr);
    }),
              kVXNoErr);
    strip.setLeader(nullptr);
    leader->Release();
}
