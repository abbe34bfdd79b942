// The browser engine's drags and drops and the in-place controls of its
// cells, over a real folder on disk shown in a real graphics view
// (offscreen): what a drag carries, what each kind of drop does or refuses,
// where reordered cells go, and what a click on a cell's rating, like,
// label and rotate controls hands to the edit handler.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

#include "vx/widgets/TessolKeyMimeType.h"
#include "vx/widgets/browser/BrowserItem.h"
#include "vx/widgets/browser/TessolBrowserController.h"
#include "vx/widgets/browser/TessolBrowserItemEditHandler.h"
#include "vx/widgets/browser/TessolGraphicsView.h"
#include "browser_test_app.h"

namespace {

// A folder on disk as the grid shows it: its sub-folders first, then its
// files; keys carry the file's name, paths are real.
class FolderModel : public TessolBrowserModel {
public:
    // The root has to be a canonical path, because getObjectIDByPath compares it as a string with
    // the parent of an incoming path.
    explicit FolderModel(const QString& root) : mRoot(root) {}

    // Looks at the disk on each call: a directory gets item type 1, and anything else gets 2,
    // including a name that does not exist. A photo's key therefore stays the same after its file
    // has been renamed away.
    VXExploreKey keyFor(const QString& name) const {
        return VXExploreKey(name, 0, QFileInfo(mRoot + '/' + name).isDir() ? 1 : 2);
    }
    // Ignores the key, so whichever container is opened shows the root folder. Reading the disk
    // afresh is what lets a later reload pick up files added in between.
    VXResult createScene(const VXExploreKey& key, TessolBrowserControllerScene** scene) override {
        Q_UNUSED(key);
        auto* s = new TessolBrowserControllerScene();
        const QDir dir(mRoot);
        // Two listings joined, each sorted by name, fix the cell order the tests count on: "sub"
        // is cell 0, and photo i is cell i + 1.
        const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name) +
                                  dir.entryList(QDir::Files, QDir::Name);
        for (const QString& name : names) {
            const VXExploreKey k = keyFor(name);
            TessolBrowserModelItem* item =
                k.itemType() == 1 ? static_cast<TessolBrowserModelItem*>(new TessolBrowserModelItemFolder())
                                  : new TessolBrowserModelItemFile();
            item->setKey(k);
            s->push_back(item);
            // Gives up the reference held since creation; from here on the scene's own reference
            // has to keep the item alive.
            item->Release();
        }
        *scene = s;
        return kVXNoErr;
    }
    // An empty path means that nothing on disk stands behind the key. The tests get one for the
    // album and for names starting with "nopath"; the key "root" maps to the folder itself instead
    // of to a child of it.
    VXQtPath getObjectPathByID(const VXExploreKey& key) override {
        if (key == albumKey) return {};
        if (key.value() == QLatin1String("root")) return VXQtPath(mRoot, true);
        if (key.value().startsWith(QLatin1String("nopath"))) return {};
        return VXQtPath(mRoot + '/' + key.value(), key.itemType() == 1);
    }
    // Only direct children of the root get a key. A path in another folder, or deeper down, yields
    // a default key. Existence is not checked here.
    VXExploreKey getObjectIDByPath(const VXQtPath& path) override {
        return QFileInfo(path.toString()).absolutePath() == mRoot ? keyFor(path.filename()) : VXExploreKey();
    }
    QImage imageForItem(const VXExploreKey&, TessolBrowserRenderContext*, const QSize& size, bool) override {
        QImage img(size.isValid() ? size : QSize(64, 64), QImage::Format_RGB32);
        // This blue-grey matches neither colour test of the drawing test: its red of 90 is too low
        // for gold and its green of 120 too low for green, so pixels counted there come from the
        // controls and not from the photo.
        img.fill(QColor(90, 120, 160));
        return img;
    }

    // Stays a default key until a test assigns it; from then on getObjectPathByID answers that
    // container with an empty path.
    VXExploreKey albumKey;

private:
    QString mRoot;
};

// Records what the cells' controls ask for; answers `result`.
class RecordingEditHandler : public TessolBrowserItemEditHandler {
public:
    // Records the request before answering, so calls and the last values are updated for a refused
    // edit too.
    VXResult applyMetadata(const QList<VXExploreKey>& keys, const BItemMetadataParams& edit,
                           bool option) override {
        ++calls;
        lastKeys = keys;
        lastEdit = edit;
        lastOption = option;
        return result;
    }
    VXResult rotateItems(const QList<VXExploreKey>& keys, bool clockwise) override {
        ++calls;
        lastKeys = keys;
        lastClockwise = clockwise;
        return result;
    }
    VXResult setItemsChecked(const QList<VXExploreKey>& keys, bool checked) override {
        ++calls;
        lastKeys = keys;
        lastChecked = checked;
        return result;
    }
    int calls = 0;
    QList<VXExploreKey> lastKeys;
    BItemMetadataParams lastEdit;
    // Starts as true so that a later check for false shows that the controller really passed
    // false.
    bool lastOption = true;
    bool lastClockwise = false;
    bool lastChecked = false;
    // Tests set this to a code other than kVXNoErr to play a handler that refuses, then check that
    // the cells keep their values.
    VXResult result = kVXNoErr;
};

// Keeps the drag's own loop out of the tests: records which cell started a
// drag.
class RecordingController : public TessolBrowserController {
public:
    using TessolBrowserController::TessolBrowserController;
    // Only notes the cell index. The list is never cleared, so a gesture that must not start a
    // drag is checked by the list staying the same.
    void startDrag(int32_t index) override { dragStarts.append(index); }
    QList<int32_t> dragStarts;
};

// Sets up one grid of 13 cells over a temporary folder, plus a second folder outside it as the
// source of foreign files. The helpers turn cell indexes and controls into viewport points, so
// that the tests act through real events.
class DragDropTest : public testing::Test {
protected:
    // The application object must exist before any widget is made. A fatal failure directly in
    // this function makes GoogleTest skip the test body, while TearDown still runs.
    void SetUp() override {
        ensureApp();
        ASSERT_TRUE(dir.isValid() && other.isValid());
        // Resolves symbolic links, which temporary paths contain on some systems. Without it the
        // string comparisons in the model and in the expected targets could differ for the same
        // folder.
        root = QDir(dir.path()).canonicalPath();
        ASSERT_TRUE(QDir(root).mkdir("sub"));
        ASSERT_TRUE(QDir(root + "/sub").mkdir("deeper"));
        // The numbers are padded to two digits so that sorting by name equals sorting by number:
        // p02 comes before p10.
        for (int i = 0; i < 12; ++i)
            touch(root + QStringLiteral("/p%1.jpg").arg(i, 2, 10, QChar('0')));
        outside = QDir(other.path()).canonicalPath();
        touch(outside + "/a.jpg");
        touch(outside + "/b.jpg");
        model = std::make_unique<FolderModel>(root);
        view = std::make_unique<TessolGraphicsView>();
        view->setGridMode(1);
        view->resize(900, 600);
        // The controller receives plain pointers to the view and the model, so both have to
        // outlive it.
        controller = std::make_unique<RecordingController>(view.get(), model.get());
        controller->setCellSize(QSize(150, 150));
        controller->setEngineDropHandling(true);
        // The view is shown and its events are processed before the container is opened, so that
        // later cell positions are mapped against a view with its real size.
        view->show();
        QApplication::processEvents();
        ASSERT_EQ(controller->openContainer(VXExploreKey("root", 0, 1)), kVXNoErr);
        QApplication::processEvents();
        // sub, then p00 ... p11.
        ASSERT_EQ(controller->keyAt(0), model->keyFor("sub"));
        // One folder plus twelve photos. "deeper" is not counted, as the model lists only the top
        // level.
        ASSERT_EQ(controller->itemCount(), 13);
    }
    // The controller goes first because it points to the view and to the handler. The fixture's
    // handler reference is released last, and only if the test asked for a handler.
    void TearDown() override {
        controller.reset();
        view.reset();
        if (handler) handler->Release();
    }
    // Returns void because GoogleTest's fatal assertions need that. A failed open ends this helper
    // only, not the function that called it.
    static void touch(const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // For example, photo(3) is the key of p03.jpg, which starts out in cell 4.
    VXExploreKey photo(int i) { return model->keyFor(QStringLiteral("p%1.jpg").arg(i, 2, 10, QChar('0'))); }
    // The fractions run from the cell's left and top edges, so 0.2 across lies in the left half
    // and 0.8 in the right. The layout works in scene coordinates while events need viewport ones,
    // hence the mapping.
    QPoint pointIn(int32_t index, qreal fx, qreal fy) {
        const QRectF cell(controller->layout().cellRect(index));
        return view->mapFromScene(QPointF(cell.left() + cell.width() * fx, cell.top() + cell.height() * fy));
    }
    QPoint centreOf(int32_t index) { return pointIn(index, 0.5, 0.5); }
    // Sends a drag that ends in a drop to the view as the window system
    // would: enter, move, drop (Qt delivers a drop only where the drag was
    // accepted). True when the drop was taken.
    bool drop(QMimeData* data, const QPoint& at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // Takes ownership, so the data is gone on return; a caller needs a new object for each
        // drop.
        std::unique_ptr<QMimeData> owned(data);
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, actions, data, Qt::LeftButton, mods);
        QApplication::sendEvent(view->viewport(), &enter);
        QDragMoveEvent move(at, actions, data, Qt::LeftButton, mods);
        QApplication::sendEvent(view->viewport(), &move);
        QDropEvent event(at, actions, data, Qt::LeftButton, mods);
        // Starting from ignored makes the flag returned at the end the view's own answer.
        event.ignore();
        QApplication::sendEvent(view->viewport(), &event);
        QDragLeaveEvent leave;
        // A refused drop is followed by a leave, which ends the drag, so that no drag state is
        // carried into the next case.
        if (!event.isAccepted()) QApplication::sendEvent(view->viewport(), &leave);
        return event.isAccepted();
    }
    int32_t peek(QMimeData* data, const QPoint& at) {
        // Deletes the data after asking, as drop does. A test that wants to use the same object
        // again calls the controller's peekDropType directly.
        std::unique_ptr<QMimeData> owned(data);
        return controller->peekDropType(data, at);
    }
    // The caller gets an unowned object, meant to be handed straight to drop or peek, which delete
    // it.
    static QMimeData* urls(const QList<QUrl>& list) {
        auto* data = new QMimeData();
        data->setUrls(list);
        return data;
    }
    static QUrl file(const QString& path) { return QUrl::fromLocalFile(path); }
    // The fixture keeps the creation reference, so a test can go on reading the recorded values
    // until TearDown releases it.
    void useHandler() {
        handler = new RecordingEditHandler();
        controller->setEditHandler(handler);
    }
    void click(const QPoint& at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, mods, at);
        QApplication::processEvents();
    }
    // Where a control of the cell lies in the viewport.
    QPoint controlPoint(int32_t index, int32_t control) {
        // The item is found through its key, since the controller looks items up by key and not by
        // index.
        BrowserItem* item = controller->browserItemForKey(controller->keyAt(index));
        // A non-fatal check is used because this function returns a value. The early return then
        // avoids a null access and gives the point (0, 0).
        EXPECT_NE(item, nullptr);
        if (!item) return {};
        const QRectF r = item->controlRect(control);
        EXPECT_FALSE(r.isEmpty()) << "control " << control;
        // The control's rectangle is in the item's own coordinates, so it goes through the scene
        // to reach the viewport.
        return view->mapFromScene(item->mapToScene(r.center()));
    }
    BrowserItem* itemAt(int32_t index) { return controller->browserItemForKey(controller->keyAt(index)); }

    // Declared first and so destroyed last: the folders are removed from disk only after the
    // members that use them are gone.
    QTemporaryDir dir, other;
    QString root, outside;
    std::unique_ptr<FolderModel> model;
    std::unique_ptr<TessolGraphicsView> view;
    std::unique_ptr<RecordingController> controller;
    // Null unless useHandler has been called. It is counted by reference and therefore not held in
    // a smart pointer like the others.
    RecordingEditHandler* handler = nullptr;
};

} // namespace

TEST_F(DragDropTest, ADragCarriesTheSelectionsKeysAndFilesAndNamesItsGrid) {
    controller->selectBrowseItems({photo(1), photo(4)}, true, 1);
    // A selected cell drags the whole selection in grid order; another cell
    // drags alone.
    EXPECT_EQ(controller->dragKeysForIndex(controller->getGridItemPosition(photo(4))),
              (QList<VXExploreKey>{photo(1), photo(4)}));
    EXPECT_EQ(controller->dragKeysForIndex(controller->getGridItemPosition(photo(7))),
              QList<VXExploreKey>{photo(7)});
    // An index beyond the 13 cells gives an empty list.
    EXPECT_TRUE(controller->dragKeysForIndex(99).isEmpty());

    // The model answers this name with an empty path, so the key travels in the payload but adds
    // no URL: three keys, two URLs.
    const VXExploreKey noPath("nopath.jpg", 0, 2);
    std::unique_ptr<QMimeData> data(controller->mimeDataForKeys({photo(1), noPath, photo(4)}));
    ASSERT_TRUE(data);
    EXPECT_EQ(TessolKeyMimeType::parseMimePayload(data->data(TessolKeyMimeType::kTessolMimeTypeId)),
              (QList<VXExploreKey>{photo(1), noPath, photo(4)}));
    // Only keys with a file become URLs.
    EXPECT_EQ(data->urls(), (QList<QUrl>{file(root + "/p01.jpg"), file(root + "/p04.jpg")}));
    EXPECT_FALSE(data->data(TessolBrowserController::kSourceMimeType).isEmpty());
    // Without keys there is no drag data at all, rather than an empty object.
    EXPECT_EQ(controller->mimeDataForKeys({}), nullptr);

    // A drag from this grid is told apart from the same keys from elsewhere.
    EXPECT_EQ(controller->peekDropType(data.get(), pointIn(8, 0.2, 0.5)), kTessolDropItemOrder);
    TessolGraphicsView otherView;
    TessolBrowserController otherGrid(&otherView, model.get());
    std::unique_ptr<QMimeData> foreign(otherGrid.mimeDataForKeys({photo(1)}));
    // With the URLs removed only the keys are left, so the answer below cannot come from the
    // files.
    foreign->setUrls({});
    EXPECT_EQ(controller->peekDropType(foreign.get(), pointIn(8, 0.2, 0.5)), kTessolDropKeys);
}

TEST_F(DragDropTest, PressAndMoveStartsADragOnlyWhenDragsAreOn) {
    const QPoint start = pointIn(3, 0.5, 0.3);
    auto pressAndMove = [&] {
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, start);
        // Built by hand as a move with the left button held: no button causes the move, but the
        // left one is in the pressed set. The offset of 30 and 25 adds up to 55 pixels, well
        // beyond Qt's default start distance of 10.
        QMouseEvent move(QEvent::MouseMove, start + QPoint(30, 25),
                         view->viewport()->mapToGlobal(start + QPoint(30, 25)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, start + QPoint(30, 25));
        QApplication::processEvents();
    };
    pressAndMove();
    EXPECT_EQ(controller->dragStarts, QList<int32_t>{3});
    controller->setEnableDrags(false);
    pressAndMove();
    // Still the single entry from the first gesture: with drags off, the same movement added
    // nothing.
    EXPECT_EQ(controller->dragStarts, QList<int32_t>{3});

    // A press on a cell of a multiple selection keeps it for the drag; a
    // release without a drag selects the cell alone.
    controller->setEnableDrags(true);
    controller->selectBrowseItems({controller->keyAt(3), controller->keyAt(5)}, true, 1);
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, start);
    // Checked between press and release, because the two-cell selection has to survive the press;
    // only the release at the same spot reduces it to the pressed cell.
    EXPECT_EQ(controller->browserSelectionCount(), 2);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, start);
    EXPECT_EQ(controller->selectionKeys(), QList<VXExploreKey>{controller->keyAt(3)});
}

TEST_F(DragDropTest, DroppedFilesBecomeACopyOrMoveIntoTheFolderUnderThem) {
    QSignalSpy spy(controller.get(), &TessolBrowserController::browserDropSignal);
    const QList<QUrl> two{file(outside + "/a.jpg"), file(outside + "/b.jpg")};
    const QList<VXQtPath> twoPaths{VXQtPath(outside + "/a.jpg"), VXQtPath(outside + "/b.jpg")};
    struct Case {
        const char* what;
        QList<QUrl> urls;
        QPoint at;
        Qt::KeyboardModifiers mods;
        int32_t code;
        QString target;
        QList<VXQtPath> sources;
    };
    // Cells 4 and 5 are photos, so their drops aim at the root, while cell 0 is the folder "sub"
    // and becomes the target itself. In the mixed case only the local file is left of three URLs,
    // and the drop still goes through.
    const Case cases[] = {
        {"on a photo: its folder", two, centreOf(5), Qt::NoModifier, TessolFileOpMsg::kCopy, root, twoPaths},
        {"Shift moves", two, centreOf(5), Qt::ShiftModifier, TessolFileOpMsg::kMove, root, twoPaths},
        {"on the sub-folder's cell", two, centreOf(0), Qt::NoModifier, TessolFileOpMsg::kCopy, root + "/sub",
         twoPaths},
        {"remote and non-file URLs are left out",
         {QUrl("https://example.com/x.jpg"), file(outside + "/a.jpg"), QUrl("mailto:a@b.c")},
         centreOf(5),
         Qt::NoModifier,
         TessolFileOpMsg::kCopy,
         root,
         {VXQtPath(outside + "/a.jpg")}},
        {"a folder into another",
         {file(root + "/sub/deeper")},
         centreOf(4),
         Qt::NoModifier,
         TessolFileOpMsg::kCopy,
         root,
         {VXQtPath(root + "/sub/deeper", true)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case so that the count of one and the index 0 below refer to this
        // case's signal.
        spy.clear();
        // The data is built twice because peek deletes what it is given. The kind of drop is the
        // same with or without Shift; the modifier only changes the operation code.
        EXPECT_EQ(peek(urls(c.urls), c.at), kTessolDropFiles);
        EXPECT_TRUE(drop(urls(c.urls), c.at, c.mods));
        ASSERT_EQ(spy.count(), 1);
        const auto msg = spy.at(0).at(0).value<TessolFileOpMsg>();
        EXPECT_EQ(msg.fileOpCode(), c.code);
        EXPECT_EQ(msg.targetPath().toString(), c.target);
        EXPECT_EQ(msg.sourcePaths(), c.sources);
    }
}

TEST_F(DragDropTest, DropsThatWouldDoHarmOrNothingAreRefused) {
    QSignalSpy files(controller.get(), &TessolBrowserController::browserDropSignal);
    QSignalSpy order(controller.get(), &TessolBrowserController::browserItemOrderChange);
    struct Case {
        const char* what;
        QList<QUrl> urls;
        QPoint at;
        Qt::KeyboardModifiers mods;
    };
    // The target is "sub" for cell 0 and the root for cell 5. One bad source refuses the whole
    // drop: with a.jpg and "sub" dropped onto "sub", a.jpg is not copied either. The last case is
    // refused because target and source folder are the same.
    const Case cases[] = {
        {"only a remote URL", {QUrl("https://example.com/a.jpg")}, centreOf(5), Qt::NoModifier},
        {"a file that does not exist", {file(outside + "/gone.jpg")}, centreOf(5), Qt::NoModifier},
        {"a folder onto itself", {file(root + "/sub")}, centreOf(0), Qt::NoModifier},
        {"a folder into its own child", {file(root)}, centreOf(0), Qt::NoModifier},
        {"a folder with a file onto itself",
         {file(outside + "/a.jpg"), file(root + "/sub")},
         centreOf(0),
         Qt::NoModifier},
        {"a move of files already in the folder",
         {file(root + "/p01.jpg"), file(root + "/p02.jpg")},
         centreOf(5),
         Qt::ShiftModifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(drop(urls(c.urls), c.at, c.mods));
    }
    // Plain text, and keys of another view without files: nothing.
    auto* text = new QMimeData();
    text->setText("hello");
    EXPECT_FALSE(drop(text, centreOf(5)));
    auto* keysOnly = new QMimeData();
    keysOnly->setData(TessolKeyMimeType::kTessolMimeTypeId,
                      TessolKeyMimeType::constructMimePayload({photo(2)}));
    // Asks the controller directly, since the peek helper would delete the data that the drop
    // below still needs. The keys are recognised as such, and yet the drop is refused.
    EXPECT_EQ(controller->peekDropType(keysOnly, centreOf(5)), kTessolDropKeys);
    EXPECT_FALSE(drop(keysOnly, centreOf(5)));
    // Neither spy has been cleared, so these zeros cover all the refused drops above.
    EXPECT_EQ(files.count(), 0);
    EXPECT_EQ(order.count(), 0);
    // Files onto a container that is no folder on disk (an album) are
    // taken for the grid's owner; the engine itself does nothing with them.
    model->albumKey = VXExploreKey("album", 0, 3);
    controller->setCurrentContainer(model->albumKey);
    EXPECT_EQ(peek(urls({file(outside + "/a.jpg")}), centreOf(5)), kTessolDropOther);
    EXPECT_FALSE(drop(urls({file(outside + "/a.jpg")}), centreOf(5)));
    // Back to a container that does have a folder, so that the refusal below can only come from
    // the switched-off drop handling.
    controller->setCurrentContainer(VXExploreKey("root", 0, 1));
    // With drops switched off the view takes none.
    controller->setEngineDropHandling(false);
    EXPECT_FALSE(drop(urls({file(outside + "/a.jpg")}), centreOf(5)));
    EXPECT_EQ(files.count(), 0);
}

TEST_F(DragDropTest, CellsDroppedBetweenOthersAskForANewOrder) {
    QSignalSpy order(controller.get(), &TessolBrowserController::browserItemOrderChange);
    QSignalSpy files(controller.get(), &TessolBrowserController::browserDropSignal);
    const QList<VXExploreKey> moved{photo(1), photo(2)};
    // Builds new data for each use because drop deletes it. Coming from this same controller, it
    // counts as the grid's own drag.
    auto dragged = [&] { return controller->mimeDataForKeys(moved); };
    const int32_t last = controller->itemCount() - 1;
    struct Case {
        const char* what;
        QPoint at;
        VXExploreKey target;
        bool before;
    };
    const int32_t p7 = controller->getGridItemPosition(photo(7));
    const QRect lastCell = controller->layout().cellRect(last);
    // Cell 8 holds photo 7. A point at 0.2 of its width means before it, one at 0.8 after it. The
    // third point lies 60 pixels to the right of the last cell, over no cell, and counts as after
    // photo 11.
    const Case cases[] = {
        {"left half: before", pointIn(p7, 0.2, 0.5), photo(7), true},
        {"right half: after", pointIn(p7, 0.8, 0.5), photo(7), false},
        {"past the last cell: after it",
         view->mapFromScene(QPointF(lastCell.right() + 60, lastCell.center().y())), photo(11), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        order.clear();
        EXPECT_TRUE(drop(dragged(), c.at));
        ASSERT_EQ(order.count(), 1);
        // The signal carries the moved keys, the key they are placed next to, and whether they go
        // before it.
        EXPECT_EQ(order.at(0).at(0).value<QList<VXExploreKey>>(), moved);
        EXPECT_EQ(order.at(0).at(1).value<VXExploreKey>(), c.target);
        EXPECT_EQ(order.at(0).at(2).toBool(), c.before);
    }
    order.clear();
    // Onto one of the dragged cells: nothing moves.
    EXPECT_FALSE(drop(dragged(), centreOf(controller->getGridItemPosition(photo(2)))));
    // Onto the folder cell the files go into the folder instead.
    EXPECT_TRUE(drop(dragged(), centreOf(0)));
    // This spy was never cleared, so the count also shows that the reordering drops above asked
    // for no file operation.
    ASSERT_EQ(files.count(), 1);
    EXPECT_EQ(files.at(0).at(0).value<TessolFileOpMsg>().targetPath().toString(), root + "/sub");
    EXPECT_EQ(files.at(0).at(0).value<TessolFileOpMsg>().sourceKeys(), moved);
    // Without a user order no reorder is offered.
    controller->setEnableCustomSortOrder(false);
    EXPECT_FALSE(drop(dragged(), pointIn(p7, 0.2, 0.5)));
    // Nothing since the last clear has asked for an order: not the drop on a dragged cell, not the
    // one on the folder, and not this one.
    EXPECT_EQ(order.count(), 0);
}

TEST_F(DragDropTest, RatingAndLikeControlsEditThroughTheHandler) {
    useHandler();
    const int32_t i = controller->getGridItemPosition(photo(3));
    BItemMetadataParams shown;
    shown.rating = 2;
    shown.likeState = kBrowserItemUserFlagNone;
    itemAt(i)->setMetadata(shown);
    QSignalSpy changed(controller.get(), &TessolBrowserController::browserItemMetadataChanged);
    struct Step {
        int32_t control;
        int32_t rating;
        int32_t like;
    };
    // Each click's edit, and what the cell shows after it.
    const Step steps[] = {
        {kTessolControlStar1 + 3, 4, kBrowserItemUserFlagNone},
        {kTessolControlStar1 + 3, 0, kBrowserItemUserFlagNone}, // the same star again clears
        {kTessolControlLike, 0, kBrowserItemUserFlagLiked},
        {kTessolControlDislike, 0, kBrowserItemUserFlagDisliked},
        {kTessolControlDislike, 0, kBrowserItemUserFlagNone},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.control);
        const int before = handler->calls;
        click(controlPoint(i, s.control));
        // Exactly one call per click; a fatal check, as the recorded values below would otherwise
        // belong to an earlier step.
        ASSERT_EQ(handler->calls, before + 1);
        EXPECT_EQ(handler->lastKeys, QList<VXExploreKey>{photo(3)});
        EXPECT_FALSE(handler->lastOption);
        EXPECT_EQ(itemAt(i)->metadata().rating, s.rating);
        EXPECT_EQ(itemAt(i)->metadata().likeState, s.like);
    }
    EXPECT_EQ(changed.count(), 5);
    // A control does not change the selection.
    EXPECT_EQ(controller->browserSelectionCount(), 0);

    // A cell of the selection edits the whole selection.
    controller->selectBrowseItems({photo(3), photo(5)}, true, 1);
    // Photo 5 gets metadata of its own, with a rating of 2, so that the change to 5 is visible on
    // a cell that was not clicked.
    itemAt(controller->getGridItemPosition(photo(5)))->setMetadata(shown);
    click(controlPoint(i, kTessolControlStar1 + 4));
    EXPECT_EQ(handler->lastKeys, (QList<VXExploreKey>{photo(3), photo(5)}));
    EXPECT_EQ(handler->lastEdit.rating, 5);
    EXPECT_EQ(itemAt(controller->getGridItemPosition(photo(5)))->metadata().rating, 5);

    // A refused edit leaves the cells as they were.
    handler->result = 1001;
    changed.clear();
    click(controlPoint(i, kTessolControlLike));
    EXPECT_EQ(itemAt(i)->metadata().likeState, kBrowserItemUserFlagNone);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(DragDropTest, ControlsShowOnlyWhereTheCellOffersThem) {
    useHandler();
    const int32_t i = controller->getGridItemPosition(photo(3));
    BrowserItem* item = itemAt(i);
    // No metadata yet, metadata controls off, a folder: no controls.
    EXPECT_TRUE(item->controlRect(kTessolControlStar1).isEmpty());
    // Default metadata is enough: the controls depend on metadata being there, not on a rating
    // having been set.
    item->setMetadata(BItemMetadataParams());
    EXPECT_FALSE(item->controlRect(kTessolControlStar1).isEmpty());
    item->setShowMetaDataControls(false);
    EXPECT_TRUE(item->controlRect(kTessolControlLike).isEmpty());
    // Metadata is set on the folder as well, so that its lack of controls is down to its being a
    // folder.
    itemAt(0)->setMetadata(BItemMetadataParams());
    EXPECT_TRUE(itemAt(0)->controlRect(kTessolControlStar1).isEmpty());
    // A click where a hidden control would be selects the cell.
    const QPointF where =
        item->mapToScene(QRectF(controller->cellStyle()->controlRect(
                                    QRect(QPoint(0, 0), controller->cellSize()), kTessolControlStar1))
                             .center());
    click(view->mapFromScene(where));
    EXPECT_EQ(handler->calls, 0);
    EXPECT_EQ(controller->selectionKeys(), QList<VXExploreKey>{photo(3)});
    // Too small a cell shows none.
    controller->setCellSize(QSize(40, 40));
    EXPECT_TRUE(controller->cellStyle()->controlRect(QRect(0, 0, 40, 40), kTessolControlStar1).isEmpty());
}

TEST_F(DragDropTest, RotateArrowsShowOnHoverAndTurnThePhoto) {
    useHandler();
    const int32_t i = controller->getGridItemPosition(photo(6));
    BrowserItem* item = itemAt(i);
    item->setShowRotateControl(true);
    EXPECT_TRUE(item->controlRect(kTessolControlRotateRight).isEmpty()) << "not hovered";
    // The arrows have a rectangle only while the cell is hovered, so the pointer must move there
    // before controlPoint can find them. Both clicks stay inside the cell, which keeps it hovered.
    QTest::mouseMove(view->viewport(), centreOf(i));
    QApplication::processEvents();
    ASSERT_TRUE(item->isHovered());
    click(controlPoint(i, kTessolControlRotateRight));
    EXPECT_EQ(handler->lastKeys, QList<VXExploreKey>{photo(6)});
    EXPECT_TRUE(handler->lastClockwise);
    click(controlPoint(i, kTessolControlRotateLeft));
    // The click before left this value true, so false here comes from the second click.
    EXPECT_FALSE(handler->lastClockwise);
    EXPECT_EQ(handler->calls, 2);
}

TEST_F(DragDropTest, APickersCheckBoxActsOnTheSelectionThatHoldsItElseOnItsCellAndSpaceTurnsTheSelection) {
    useHandler();
    BItemMetadataParams boxed;
    boxed.checked = 1;
    // Three boxed cells, all checked at first: photos 3 and 5 become the selection, and 7 stays
    // outside it.
    for (int p : {3, 5, 7})
        itemAt(controller->getGridItemPosition(photo(p)))->setMetadata(boxed);
    const int32_t i3 = controller->getGridItemPosition(photo(3));
    const int32_t i7 = controller->getGridItemPosition(photo(7));
    auto checkedOf = [&](int p) {
        return itemAt(controller->getGridItemPosition(photo(p)))->metadata().checked;
    };
    // A cell without a box (no metadata, or checked -1) offers none.
    EXPECT_TRUE(
        itemAt(controller->getGridItemPosition(photo(4)))->controlRect(kTessolControlCheck).isEmpty());
    itemAt(controller->getGridItemPosition(photo(4)))->setMetadata(BItemMetadataParams());
    EXPECT_TRUE(
        itemAt(controller->getGridItemPosition(photo(4)))->controlRect(kTessolControlCheck).isEmpty());

    // The cell alone, and the selection stays as it was.
    click(controlPoint(i3, kTessolControlCheck));
    // Nothing is selected, so only the clicked cell is turned, from 1 to 0.
    EXPECT_EQ(handler->lastKeys, QList<VXExploreKey>{photo(3)});
    EXPECT_FALSE(handler->lastChecked);
    EXPECT_EQ(checkedOf(3), 0);
    EXPECT_EQ(controller->browserSelectionCount(), 0);
    // The selection holds the cell: the whole selection.
    controller->selectBrowseItems({photo(3), photo(5)}, true, 1);
    click(controlPoint(i3, kTessolControlCheck));
    EXPECT_EQ(handler->lastKeys, (QList<VXExploreKey>{photo(3), photo(5)}));
    // The clicked cell decides the new mark for all: photo 3 was at 0, so both go to 1. Photo 5
    // was at 1 already and is not flipped to 0.
    EXPECT_TRUE(handler->lastChecked);
    EXPECT_EQ(checkedOf(3), 1);
    EXPECT_EQ(checkedOf(5), 1);
    // A cell outside the selection: that cell.
    click(controlPoint(i7, kTessolControlCheck));
    EXPECT_EQ(handler->lastKeys, QList<VXExploreKey>{photo(7)});
    EXPECT_EQ(checkedOf(7), 0);
    EXPECT_EQ(checkedOf(5), 1);

    // Space: the opposite of the most selected cell's mark, for the whole
    // selection.
    controller->selectBrowseItems({photo(3)}, false, 0);
    controller->selectBrowseItems({photo(5), photo(7)}, true, 1);
    ASSERT_EQ(controller->browserSelectionCount(), 2);
    const VXExploreKey most = controller->mostSelectedKey();
    // Either cell may be the most selected one, so the expectation follows it: if it is photo 5,
    // at 1, both go to 0; if it is photo 7, at 0, both go to 1.
    const int32_t before = checkedOf(most == photo(5) ? 5 : 7);
    view->setFocus();
    QTest::keyClick(view->viewport(), Qt::Key_Space);
    QApplication::processEvents();
    // Compared as sets because the order of the keys does not matter here.
    EXPECT_EQ(QSet<VXExploreKey>(handler->lastKeys.begin(), handler->lastKeys.end()),
              (QSet<VXExploreKey>{photo(5), photo(7)}));
    EXPECT_EQ(handler->lastChecked, before == 0);
    EXPECT_EQ(checkedOf(5), before == 0 ? 1 : 0);
    EXPECT_EQ(checkedOf(7), before == 0 ? 1 : 0);

    // A refused mark leaves the cells as they were.
    handler->result = 1001;
    click(controlPoint(i3, kTessolControlCheck));
    // Photo 3 was outside the selection that Space turned, so it still has the 1 from the earlier
    // click.
    EXPECT_EQ(checkedOf(3), 1);
}

TEST_F(DragDropTest, TheLabelControlOffersTheLabelOptions) {
    useHandler();
    const int32_t i = controller->getGridItemPosition(photo(2));
    BrowserItem* item = itemAt(i);
    // Names and colours are matched by index. Entry 0 has an invalid colour, which stands for no
    // label.
    item->setLabelOptions([] {
        TessolBrowserLabelOptions o;
        o.names = QStringList{"None", "Red", "Yellow", "Green"};
        o.colors = {QColor(), Qt::red, Qt::yellow, Qt::green};
        return o;
    });
    item->setMetadata(BItemMetadataParams());
    click(controlPoint(i, kTessolControlLabel));
    // The click returns while the menu is still open, so the test can fetch it from the controller
    // and trigger an action itself.
    QMenu* menu = controller->labelMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 4);
    EXPECT_EQ(menu->actions()[3]->text(), "Green");
    menu->actions()[3]->trigger();
    EXPECT_EQ(handler->lastEdit.value.toString(), "Green");
    // A rating of -1 marks the field as not part of this edit, so setting a label leaves the stars
    // alone.
    EXPECT_EQ(handler->lastEdit.rating, -1);
    EXPECT_EQ(item->labelColor(), QColor(Qt::green));
    menu->close();
    // "None" clears the label with an empty (not a null) text.
    EXPECT_EQ(controller->applyItemLabel(photo(2), 0), kVXNoErr);
    EXPECT_FALSE(handler->lastEdit.value.isNull());
    EXPECT_TRUE(handler->lastEdit.value.toString().isEmpty());
    EXPECT_FALSE(item->labelColor().isValid());
    // Only the indexes 0 to 3 exist, so 9 is refused as a bad argument.
    EXPECT_EQ(controller->applyItemLabel(photo(2), 9), kVXErrBadArgument);
}

TEST_F(DragDropTest, WithoutAHandlerEditsAreNotSupported) {
    BItemMetadataParams edit;
    edit.rating = 3;
    // Having no handler and having one that supports nothing give different codes: a null object
    // here, not supported below.
    EXPECT_EQ(controller->applyItemMetadata(photo(1), edit), kVXErrNullObject);
    // The handler interface's own answer is 1025.
    auto* plain = new TessolBrowserItemEditHandler();
    controller->setEditHandler(plain);
    EXPECT_EQ(controller->applyItemMetadata(photo(1), edit), kVXErrNotSupported);
    EXPECT_EQ(controller->rotateItem(photo(1), true), kVXErrNotSupported);
    EXPECT_EQ(plain->setItemsChecked({photo(1)}, true), kVXErrNotSupported);
    // The controller is detached before the test gives up its own reference. This handler is local
    // to the test, so TearDown does not release it.
    controller->setEditHandler(nullptr);
    plain->Release();
}

TEST_F(DragDropTest, SelectionFollowsFileOperations) {
    // Removing the selected photo moves the selection to the next one that
    // stays; at the end, to the one before.
    controller->selectBrowseItem(photo(4), true, 1);
    // Photo 5 is going as well, so the selection skips it and lands on photo 6. The files are
    // still there; only the selection moves.
    controller->advanceSelectionAfterItemRemoval({photo(4), photo(5)});
    EXPECT_EQ(controller->selectionKeys(), QList<VXExploreKey>{photo(6)});
    controller->selectBrowseItem(photo(11), true, 1);
    // Empties the selection so that photo 11 is then selected alone, without photo 6 from the step
    // above.
    controller->clearSelectedBrowseItems(false);
    controller->selectBrowseItem(photo(11), true, 1);
    // Nothing follows photo 11, so the search goes backwards, past photo 10, which is also going,
    // to photo 9.
    controller->advanceSelectionAfterItemRemoval({photo(10), photo(11)});
    EXPECT_EQ(controller->mostSelectedKey(), photo(9));
    // Removing unselected keys leaves the selection alone.
    controller->advanceSelectionAfterItemRemoval({photo(1)});
    EXPECT_EQ(controller->mostSelectedKey(), photo(9));

    controller->setBrowserItemsSelectedByPath({VXQtPath(root + "/p02.jpg"), VXQtPath(root + "/p03.jpg")},
                                              true, 1, true);
    // The paths are turned into keys, and the last one given ends up as the most selected.
    EXPECT_EQ(controller->mostSelectedKey(), photo(3));
    EXPECT_TRUE(controller->deselectBrowseItem(photo(2), true));
    // The result tells whether anything changed: a second deselection of the same key finds
    // nothing to do.
    EXPECT_FALSE(controller->deselectBrowseItem(photo(2), true));

    // A renamed file keeps its cell.
    const int32_t at = controller->getGridItemPosition(photo(7));
    // The file is renamed on disk first, then the controller is told, as it would be after a
    // finished file operation.
    ASSERT_TRUE(QFile::rename(root + "/p07.jpg", root + "/renamed.jpg"));
    EXPECT_EQ(controller->updateModelMapPath(VXQtPath(root + "/p07.jpg"), VXQtPath(root + "/renamed.jpg")),
              kVXNoErr);
    // The cell keeps its index, although "renamed.jpg" sorts after p11.jpg when the folder is read
    // anew.
    EXPECT_EQ(controller->keyAt(at), model->keyFor("renamed.jpg"));
    EXPECT_EQ(controller->updateModelMapPath(VXQtPath(root + "/nothere.jpg"), VXQtPath(root + "/x.jpg")),
              kVXErrNotFound);
    // The model read again keeps the selection.
    touch(root + "/p99.jpg");
    controller->modelUpdatedSlot();
    // The 13 cells from before plus p99.jpg; the rename did not change the number.
    EXPECT_EQ(controller->itemCount(), 14);
    EXPECT_EQ(controller->mostSelectedKey(), photo(3));
}

TEST_F(DragDropTest, TheCellDrawsItsValuesAndTheDropGap) {
    useHandler();
    const int32_t i = controller->getGridItemPosition(photo(4));
    BItemMetadataParams shown;
    shown.rating = 3;
    shown.likeState = kBrowserItemUserFlagLiked;
    itemAt(i)->setMetadata(shown);
    QTest::mouseMove(view->viewport(), centreOf(i));
    QApplication::processEvents();
    // A drag of other cells hovering over the gap before this one.
    std::unique_ptr<QMimeData> data(controller->mimeDataForKeys({photo(0)}));
    QDragEnterEvent enter(pointIn(i, 0.1, 0.5), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    QDragMoveEvent move(pointIn(i, 0.1, 0.5), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    EXPECT_TRUE(move.isAccepted());
    // The point at 0.1 of the width is in the cell's left half, so the gap lies before it and has
    // the cell's own index.
    EXPECT_EQ(controller->dropIndicatorIndex(), i);
    const QImage shot = view->viewport()->grab().toImage();
    // The picture is written only when this variable names a folder; otherwise the checks run on
    // the image in memory alone.
    const QString dir = qEnvironmentVariable("SCALORA_SHOT_DIR");
    if (!dir.isEmpty()) shot.save(QDir(dir).filePath("browser-engine-cell-controls.png"));
    // Pixels of a colour inside a control's rectangle.
    auto count = [&](int32_t control, auto&& test) {
        // The item's rectangle becomes a polygon on its way to the viewport, so its bounding box
        // is scanned. QRect's right and bottom are inclusive, hence the <= in the loops.
        const QRect r =
            view->mapFromScene(itemAt(i)->mapToScene(itemAt(i)->controlRect(control))).boundingRect();
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (test(shot.pixelColor(x, y))) ++n;
        return n;
    };
    // Wide ranges rather than exact colours, so that smoothed edges and small differences in shade
    // do not matter.
    auto gold = [](const QColor& c) { return c.red() > 200 && c.green() > 150 && c.blue() < 100; };
    auto green = [](const QColor& c) { return c.green() > 150 && c.red() < 150 && c.blue() < 150; };
    EXPECT_GT(count(kTessolControlStar1 + 2, gold), 0) << "third star lit";
    // With a rating of 3, the third star must contain gold and the fourth none at all.
    EXPECT_EQ(count(kTessolControlStar1 + 3, gold), 0) << "fourth star dark";
    EXPECT_GT(count(kTessolControlLike, green), 0);
    EXPECT_TRUE(itemAt(i)->controlRect(kTessolControlCheck).isEmpty()) << "no box on a plain cell";
    QDragLeaveEvent leave;
    QApplication::sendEvent(view->viewport(), &leave);
    // Leaving the view takes the gap away; -1 means that no place is marked.
    EXPECT_EQ(controller->dropIndicatorIndex(), -1);
}
