// The browser engine's controller driving a real graphics view (offscreen):
// the cells it binds while scrolling, the bound on live items for a large
// folder, selection by mouse and keys, grid edits, and a theme-drawn screen
// (saved as PNG when SCALORA_SHOT_DIR is set).

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

#include "browserfakes.h"
#include "vx/widgets/browser/BrowserItem.h"
#include "vx/widgets/browser/TessolBrowserCache.h"
#include "vx/widgets/browser/TessolBrowserController.h"
#include "vx/widgets/browser/TessolBrowserTheme.h"
#include "vx/widgets/browser/TessolGraphicsView.h"
#include "browser_test_app.h"

namespace {

class ControllerTest : public testing::Test {
protected:
    void build(int32_t photos, int32_t folders = 0, QSize viewSize = QSize(1000, 700)) {
        ensureApp();
        model = std::make_unique<FakeBrowserModel>(photos, folders);
        cache = new TessolBrowserCache(0, 2);
        model->setCache(cache);
        view = std::make_unique<TessolGraphicsView>();
        view->setGridMode(1);
        view->resize(viewSize);
        controller = std::make_unique<TessolBrowserController>(view.get(), model.get());
        controller->setBrowserCache(cache);
        view->show();
        QApplication::processEvents();
        ASSERT_EQ(controller->openContainer(VXExploreKey("root", 0, 1)), kVXNoErr);
        QApplication::processEvents();
    }
    void TearDown() override {
        controller.reset();
        view.reset();
        if (cache) {
            cache->clearQueue(true);
            cache->Release();
        }
        model.reset();
    }
    QScrollBar* bar() { return view->verticalScrollBar(); }
    // The viewport point at the centre of a cell.
    QPoint centreOf(int32_t index) {
        return view->mapFromScene(QRectF(controller->layout().cellRect(index)).center());
    }
    void settle() {
        cache->waitForIdle(5000);
        QApplication::processEvents();
        QApplication::processEvents();
    }

    std::unique_ptr<FakeBrowserModel> model;
    TessolBrowserCache* cache = nullptr;
    std::unique_ptr<TessolGraphicsView> view;
    std::unique_ptr<TessolBrowserController> controller;
};

} // namespace

TEST_F(ControllerTest, VisibleKeysFollowTheScrollBar) {
    build(1000);
    const TessolBrowserLayout& l = controller->layout();
    const int32_t cols = l.columns();
    ASSERT_GE(cols, 4);
    const int32_t viewH = view->viewport()->height();
    QSignalSpy spy(controller.get(), &TessolBrowserController::visibleKeysChanged);
    for (int32_t row : {0, 1, 7, 40, 200}) {
        bar()->setValue(l.margin() + row * l.rowStep());
        QApplication::processEvents();
        const int32_t lastRow = std::min(l.rows() - 1, row + (viewH - 1) / l.rowStep());
        const int32_t firstIndex = std::min(row, l.rows() - 1) * cols;
        const QList<VXExploreKey> visible = controller->visibleKeys();
        SCOPED_TRACE(testing::Message() << "row " << row);
        ASSERT_FALSE(visible.isEmpty());
        if (bar()->value() == bar()->maximum()) {
            // At the end the last key is shown.
            EXPECT_EQ(visible.last(), model->allKeys().last());
        } else {
            EXPECT_EQ(visible.first(), model->allKeys()[firstIndex]);
            EXPECT_EQ(visible.size(), std::min<int32_t>((lastRow - row + 1) * cols, 1000 - firstIndex));
        }
        for (const VXExploreKey& k : visible) {
            EXPECT_TRUE(controller->isKeyVisible(k));
            EXPECT_NE(controller->browserItemForKey(k), nullptr);
        }
    }
    EXPECT_GE(spy.count(), 4);
    // Keys far off screen own no item.
    bar()->setValue(0);
    QApplication::processEvents();
    EXPECT_EQ(controller->browserItemForKey(model->allKeys()[999]), nullptr);
    EXPECT_FALSE(controller->isKeyVisible(model->allKeys()[999]));
}

TEST_F(ControllerTest, LiveItemsStayBoundedForAHundredThousandKeys) {
    build(100000);
    const TessolBrowserLayout& l = controller->layout();
    const int32_t cols = l.columns();
    const int32_t visibleRows = view->viewport()->height() / l.rowStep() + 2;
    const int32_t bound = (visibleRows + 2 * TessolBrowserController::kMarginRows) * cols;
    EXPECT_EQ(controller->gridKeysCount(), 100000);
    int32_t most = 0;
    for (int step = 0; step <= 40; ++step) {
        bar()->setValue(int32_t(int64_t(bar()->maximum()) * step / 40));
        QApplication::processEvents();
        most = std::max(most, controller->browserItemCount());
        ASSERT_LE(controller->liveItemCount(), bound) << "step " << step;
    }
    // Small steps (a wheel) reuse the same pool as well.
    for (int i = 0; i < 50; ++i) {
        bar()->setValue(bar()->value() - 37);
        QApplication::processEvents();
    }
    EXPECT_LE(controller->browserItemCount(), bound);
    EXPECT_LE(most, bound);
    // A far jump shows the right keys at once.
    controller->ensureItemVisible(model->allKeys()[77777]);
    EXPECT_TRUE(controller->isKeyVisible(model->allKeys()[77777]));
    EXPECT_NE(controller->browserItemForKey(model->allKeys()[77777]), nullptr);
    // Painting asks the model only for bound cells.
    model->lookups = 0;
    view->viewport()->repaint();
    EXPECT_GT(model->lookups.load(), 0);
    EXPECT_LE(model->lookups.load(), bound);
}

TEST_F(ControllerTest, MouseAndKeysSelect) {
    build(60);
    const QList<VXExploreKey>& keys = model->allKeys();
    const int32_t cols = controller->numColumns();
    QSignalSpy changed(controller.get(), &TessolBrowserController::browseItemSelectionChanged);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(2));
    EXPECT_EQ(controller->selectionKeys(), QList<VXExploreKey>{keys[2]});
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, centreOf(5));
    EXPECT_EQ(controller->selectionKeys(), (QList<VXExploreKey>{keys[2], keys[3], keys[4], keys[5]}));
    EXPECT_EQ(controller->mostSelectedKey(), keys[5]);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, centreOf(3));
    EXPECT_EQ(controller->selectionKeys(), (QList<VXExploreKey>{keys[2], keys[4], keys[5]}));
    EXPECT_GE(changed.count(), 3);

    // Keys move the current cell; Shift extends.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(0));
    QTest::keyClick(view.get(), Qt::Key_Right);
    EXPECT_EQ(controller->selectionKeys(), QList<VXExploreKey>{keys[1]});
    QTest::keyClick(view.get(), Qt::Key_Down);
    EXPECT_EQ(controller->mostSelectedKey(), keys[1 + cols]);
    QTest::keyClick(view.get(), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(controller->selectionKeys(), (QList<VXExploreKey>{keys[cols], keys[1 + cols]}));
    QTest::keyClick(view.get(), Qt::Key_End);
    EXPECT_EQ(controller->selectionKeys(), QList<VXExploreKey>{keys[59]});
    EXPECT_TRUE(controller->isKeyVisible(keys[59])); // the view followed
    QTest::keyClick(view.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(controller->browserSelectionCount(), 60);
    QTest::keyClick(view.get(), Qt::Key_Home);
    EXPECT_EQ(controller->selectionKeys(), QList<VXExploreKey>{keys[0]});
    EXPECT_TRUE(controller->isKeyVisible(keys[0]));

    // Return and a double click open the current key.
    QSignalSpy opened(controller.get(), &TessolBrowserController::itemActivated);
    QTest::keyClick(view.get(), Qt::Key_Return);
    // A double click follows the press and release of its first click.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(4));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(4));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(4));
    ASSERT_EQ(opened.count(), 2);
    EXPECT_EQ(opened[0][0].value<VXExploreKey>(), keys[0]);
    EXPECT_EQ(opened[1][0].value<VXExploreKey>(), keys[4]);

    // A right click keeps a selection it falls in, and selects an unselected cell.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, centreOf(3));
    QTest::mouseClick(view->viewport(), Qt::RightButton, Qt::NoModifier, centreOf(2));
    EXPECT_EQ(controller->browserSelectionCount(), 3);
    QTest::mouseClick(view->viewport(), Qt::RightButton, Qt::NoModifier, centreOf(8));
    EXPECT_EQ(controller->selectionKeys(), QList<VXExploreKey>{keys[8]});

    // A click between cells clears the selection.
    const QRect c0 = controller->layout().cellRect(0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->mapFromScene(QPointF(c0.right() + 4, c0.center().y())));
    EXPECT_EQ(controller->browserSelectionCount(), 0);
    EXPECT_FALSE(controller->mostSelectedKey().isValid());
}

TEST_F(ControllerTest, EditsKeepSelectionAndPlaces) {
    build(30);
    const QList<VXExploreKey> keys = model->allKeys();
    controller->selectBrowseItems({keys[3], keys[10]}, true, 1);
    EXPECT_EQ(controller->mostSelectedKey(), keys[10]);
    const VXExploreKey added("photo-new", 0, 2);
    EXPECT_TRUE(controller->addKey(added, 0));
    EXPECT_FALSE(controller->addKey(added, 5)); // shown once
    EXPECT_EQ(controller->getGridItemPosition(keys[3]), 4);
    EXPECT_EQ(controller->selectionKeys(), (QList<VXExploreKey>{keys[3], keys[10]}));
    controller->removeKeysFromView({keys[3], VXExploreKey("not-shown")});
    EXPECT_EQ(controller->selectionKeys(), QList<VXExploreKey>{keys[10]});
    EXPECT_EQ(controller->gridKeysCount(), 30);
    const VXExploreKey renamed("photo-renamed", 0, 2);
    EXPECT_EQ(controller->rename(keys[10], renamed, false), kVXNoErr);
    EXPECT_EQ(controller->rename(keys[10], renamed, false), kVXErrNotFound);
    EXPECT_EQ(controller->rename(keys[11], keys[12], false), kVXErrBadArgument);
    EXPECT_EQ(controller->mostSelectedKey(), renamed);
    EXPECT_FALSE(controller->gridKeysContains(keys[10]));

    // A failed open leaves the grid as it was.
    EXPECT_EQ(controller->openContainer(VXExploreKey("missing")), kVXErrNotFound);
    EXPECT_EQ(controller->gridKeysCount(), 30);

    // The user's place: a key stands where it was asked to.
    controller->setKeys(model->allKeys());
    EXPECT_EQ(controller->browserSelectionCount(), 0);
    controller->scrollItemToTopOffset(keys[15], 40);
    QApplication::processEvents();
    const QPointF pos = controller->browserItemViewportPosition(keys[15]);
    if (bar()->value() < bar()->maximum()) {
        EXPECT_EQ(int(pos.y()), 40);
    }
    EXPECT_TRUE(controller->browserItemViewportPosition(VXExploreKey("nope")).isNull());

    // Fewer columns, more rows; the cell size change keeps its key in view.
    controller->setNumColumns(2);
    EXPECT_EQ(controller->numColumns(), 2);
    controller->selectBrowseItem(keys[20], true, 1);
    controller->ensureItemVisible(keys[20]);
    controller->setCellSize(QSize(220, 220));
    EXPECT_TRUE(controller->isKeyVisible(keys[20]));
}

// Keys added together each take the place asked for (a place may follow a
// key added just before it), and every key is found where it stands.
TEST_F(ControllerTest, KeysAddedTogetherTakeTheirPlacesAndAreFoundThere) {
    build(10);
    const QList<VXExploreKey> keys = model->allKeys();
    controller->selectBrowseItems({keys[5]}, true, 1);
    const VXExploreKey first("photo-first", 0, 2), last("photo-last", 0, 2), middle("photo-middle", 0, 2),
        next("photo-next", 0, 2), end("photo-end", 0, 2);
    const QHash<VXExploreKey, std::function<int32_t()>> places = {
        {first, [] { return 0; }},
        {last, [] { return -1; }},
        {middle, [] { return 4; }},
        {next, [&] { return controller->getGridItemPosition(middle) + 1; }},
        {end, [&] { return controller->gridKeysCount(); }},
    };
    const int32_t added = controller->addKeys({first, last, middle, next, keys[2], end},
                                              [&](const VXExploreKey& key) { return places.value(key)(); });
    EXPECT_EQ(added, 5) << "a key shown already is not added again";
    QList<VXExploreKey> expected = keys;
    expected.prepend(first);
    expected.append(last);
    expected.insert(4, middle);
    expected.insert(5, next);
    expected.append(end);
    EXPECT_EQ(controller->keys(), expected);
    for (int32_t i = 0; i < int32_t(expected.size()); ++i)
        EXPECT_EQ(controller->getGridItemPosition(expected[i]), i) << i;
    EXPECT_EQ(controller->selectionKeys(), QList<VXExploreKey>{keys[5]});
    // One more alone, in the middle.
    const VXExploreKey alone("photo-alone", 0, 2);
    EXPECT_TRUE(controller->addKey(alone, 7));
    expected.insert(7, alone);
    for (int32_t i = 0; i < int32_t(expected.size()); ++i)
        EXPECT_EQ(controller->getGridItemPosition(expected[i]), i) << i;
}

TEST_F(ControllerTest, ACellIsRedrawnWhenTheCacheHasItsImage) {
    build(10);
    QApplication::processEvents(); // the first paint queues resizes
    view->viewport()->repaint();
    model->lookups = 0;
    settle();
    // The cache's notices made the cells paint again, without a repaint asked here.
    EXPECT_GE(model->lookups.load(), 10);
    const VXExploreKey k = model->allKeys()[0];
    int32_t serial = 0;
    bool stale = false;
    EXPECT_FALSE(
        cache->get(k, controller->imageSize(), controller->renderContext(), &serial, &stale, 10).isNull());
    EXPECT_FALSE(controller->imageForKey(k).isNull());
    EXPECT_EQ(cache->resizesOnGuiThread(), 0);
    // The cache's images of another render context are not ours.
    TessolBrowserRenderContext other;
    EXPECT_TRUE(cache->get(k, controller->imageSize(), &other, &serial, &stale, 10).isNull());
    EXPECT_EQ(controller->renderContext()->owner(), controller.get());
}

TEST_F(ControllerTest, TheThemeDrawsTheCells) {
    build(40, 2, QSize(900, 620));
    TessolBrowserTheme* theme = TessolBrowserThemeFactory::createTheme("Dark");
    theme->setShowBottomLabel(kTessolLabelShowAlways);
    theme->setShowLeftLabel(kTessolLabelShowAlways);
    theme->setShowRightLabel(kTessolLabelShowAlways);
    controller->setCellStyle(theme);
    theme->Release();
    controller->setCellSize(QSize(200, 200));
    controller->selectBrowseItems({model->allKeys()[3], model->allKeys()[4]}, true, 1);
    // Photos 2 and 7 carry a rating, a like state and a colour label.
    for (int32_t i : {2, 7}) {
        BItemMetadataParams params;
        params.rating = i == 2 ? 4 : 1;
        params.likeState = i == 2 ? kBrowserItemUserFlagLiked : kBrowserItemUserFlagDisliked;
        params.value = QString(i == 2 ? "Green" : "Purple");
        BrowserItem* item = controller->browserItemForKey(model->allKeys()[i]);
        ASSERT_NE(item, nullptr);
        item->setMetadata(params);
    }
    view->viewport()->repaint();
    settle();
    view->viewport()->repaint();
    const QImage shot = view->grab().toImage();
    const QString dir = qEnvironmentVariable("SCALORA_SHOT_DIR");
    if (!dir.isEmpty()) shot.save(QDir(dir).filePath("browser-engine-grid.png"));

    const QPoint origin = view->mapFromScene(QPointF(0, 0));
    auto at = [&](int32_t index, QPoint offset) {
        return shot.pixelColor(controller->layout().cellRect(index).topLeft() + origin + offset);
    };
    const TessolBrowserTheme* style = controller->cellStyle();
    // Background between cells, cell colour at an empty folder's edge.
    EXPECT_EQ(shot.pixelColor(origin + QPoint(2, 2)), style->backgroundColor());
    // The most-selected cell wears the strong frame, the other selected one the light one.
    EXPECT_EQ(at(4, QPoint(1, 100)).rgb(), style->superSelectedColor().rgb());
    EXPECT_NE(at(3, QPoint(1, 100)).rgb(), style->cellColor().rgb());
    EXPECT_EQ(at(5, QPoint(1, 100)).rgb(), style->cellColor().rgb());
    // A photo cell shows its picture: its centre is neither cell nor background.
    const QColor centre = at(6, QPoint(100, 90));
    EXPECT_NE(centre.rgb(), style->cellColor().rgb());
    EXPECT_NE(centre.rgb(), style->backgroundColor().rgb());
    // The colour label runs along the bottom edge of the labelled cell only.
    EXPECT_EQ(at(2, QPoint(100, 197)).rgb(), QColor("green").rgb());
    EXPECT_EQ(at(5, QPoint(100, 197)).rgb(), style->cellColor().rgb());
}

namespace {
// A subclass as the browse module's grid controllers are: it counts the
// engine's calls into its hooks.
class HookController : public TessolBrowserController {
public:
    using TessolBrowserController::TessolBrowserController;
    int32_t updatePreviewCacheHints(bool raise) override {
        ++hints;
        lastRaise = raise;
        return 0;
    }
    void updateCacheSize() override { ++cacheSizes; }
    void relayout(bool resetScroll) override {
        ++relayouts;
        TessolBrowserController::relayout(resetScroll);
    }
    void finishItemInit(BrowserItem* item, TessolBrowserModelItem* modelItem) override {
        ++newItems;
        TessolBrowserController::finishItemInit(item, modelItem);
    }
    void configureBrowserItem(BrowserItem* item, TessolBrowserModelItem* modelItem) override {
        ++configured;
        if (modelItem) ++withModelItem;
        TessolBrowserController::configureBrowserItem(item, modelItem);
        item->setShowRotateControl(item->key().itemType() == 2);
        if (slowScrolling()) {
            BItemMetadataParams params;
            params.rating = 3;
            params.likeState = kBrowserItemUserFlagLiked;
            params.value = QString("Red");
            item->setMetadata(params);
        }
    }
    void postScrollingSlot() override { ++settled; }
    int hints = 0, cacheSizes = 0, relayouts = 0, newItems = 0, configured = 0, withModelItem = 0,
        settled = 0;
    bool lastRaise = false;
};
} // namespace

TEST_F(ControllerTest, SubclassHooksAndMetadataSelections) {
    build(0);
    FakeBrowserModel photos(500);
    HookController grid(view.get(), &photos);
    ASSERT_EQ(grid.openContainer(VXExploreKey("root", 0, 1)), kVXNoErr);
    EXPECT_GE(grid.hints, 1);
    EXPECT_TRUE(grid.lastRaise);
    const int sizesBefore = grid.cacheSizes;
    grid.setCellSize(QSize(100, 100));
    EXPECT_EQ(grid.cacheSizes, sizesBefore + 1);
    const int hintsBefore = grid.hints;
    grid.scrollItemToTopOffset(photos.allKeys()[300], 0);
    EXPECT_GT(grid.hints, hintsBefore);

    // Many refresh requests before the event loop runs lay out once.
    const int relayoutsBefore = grid.relayouts;
    for (int i = 0; i < 5; ++i)
        grid.scheduleRefreshGrid(0);
    QApplication::processEvents();
    EXPECT_EQ(grid.relayouts, relayoutsBefore + 1);

    const QList<VXExploreKey> keys = photos.allKeys();
    grid.selectBrowseItems({keys[1], keys[2]}, true, 1);
    QList<VXExploreKey> targets;
    grid.getMetadataActionSelection(keys[2], targets);
    EXPECT_EQ(targets, (QList<VXExploreKey>{keys[1], keys[2]}));
    grid.getMetadataActionSelection(keys[7], targets);
    EXPECT_EQ(targets, QList<VXExploreKey>{keys[7]});
    EXPECT_EQ(grid.supportedSelectionKeys(true), (QList<VXExploreKey>{keys[1], keys[2]}));

    // The model tells that a key changed: its shown cell reads its labels again.
    grid.scrollItemToTopOffset(keys[0], 0);
    BrowserItem* item = grid.browserItemForKey(keys[0]);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->bottomText(), "IMG_000000.jpg");
    emit photos.modelItemChanged(keys[0]);
    EXPECT_EQ(grid.browserItemForKey(keys[0]), item);
    EXPECT_EQ(grid.performSearch(), kVXNoErr);
    EXPECT_EQ(grid.gridKeysCount(), 500);
    EXPECT_EQ(grid.browserSelectionCount(), 0); // a new search starts unselected
}

TEST_F(ControllerTest, ItemsAreConfiguredOnEveryBindAndSkipMetadataWhileScrollingFast) {
    build(0);
    FakeBrowserModel photos(5000);
    HookController grid(view.get(), &photos);
    ASSERT_EQ(grid.openContainer(VXExploreKey("root", 0, 1)), kVXNoErr);
    EXPECT_EQ(grid.itemCount(), 5000);
    EXPECT_EQ(grid.newItems, grid.browserItemCount());
    EXPECT_EQ(grid.configured, grid.liveItemCount());
    EXPECT_EQ(grid.withModelItem, grid.configured); // the scene's items reach the hook
    EXPECT_NE(grid.modelItemAt(0), nullptr);
    EXPECT_EQ(grid.modelItemAt(0)->key(), photos.allKeys()[0]);

    // Rating, like and colour label show from the item's metadata.
    TessolBrowserTheme* theme = TessolBrowserThemeFactory::createTheme("Dark");
    theme->setShowLeftLabel(kTessolLabelShowAlways);
    theme->setShowRightLabel(kTessolLabelShowAlways);
    grid.setCellStyle(theme);
    theme->Release();
    BrowserItem* item = grid.browserItemForKey(photos.allKeys()[0]);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->leftText(), QString::fromUtf8("\u2605\u2605\u2605\u2606\u2606"));
    EXPECT_EQ(item->rightText(), QString(QChar(0x2665)));
    EXPECT_EQ(item->labelColor(), QColor(Qt::red));
    EXPECT_TRUE(item->showRotateControl());

    // A jump of many screens right after a scroll is fast: new items get no metadata.
    QScrollBar* bar = view->verticalScrollBar();
    bar->setValue(100);
    bar->setValue(bar->maximum() / 2);
    EXPECT_FALSE(grid.slowScrolling());
    BrowserItem* far = grid.browserItemForKey(grid.visibleKeys().first());
    ASSERT_NE(far, nullptr);
    EXPECT_FALSE(far->hasMetadata());
    // Once it settles the shown items are configured again.
    QTest::qWait(300);
    EXPECT_TRUE(grid.slowScrolling());
    EXPECT_EQ(grid.settled, 1);
    EXPECT_TRUE(far->hasMetadata());
    EXPECT_EQ(grid.newItems, grid.browserItemCount()); // recycled, not remade
}
