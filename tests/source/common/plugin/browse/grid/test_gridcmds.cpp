// The browse grid's commands on a real catalogued folder under a test owner
// that re-sorts the way the browse controller does: the sort command (its
// catalog update under "Sorting..."), drag reordering with its undo command
// (the switch to user order, undo and redo, descending order, grouped
// JPEGs, positions that share a place), the filmstrip leader a grid leads,
// and the file-operation delegate (drops copied or moved through the
// service with undo, presets to their importers, refused drops, the
// selection after a copy and after a trash).

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>

#include <algorithm>
#include <functional>
#include <memory>

#include "brfilmstripleader.h"
#include "brgridcontroller.h"
#include "brmodeladaptor.h"
#include "brplugin.h"
#include "brsetitemgridorderundocmd.h"
#include "brsortcmd.h"
#include "brutils.h"
#include "brviewlocation.h"
#include "brplaingridowner.h"
#include "ibrcontroller.h"
#include "photo_fixture.h"
#include "qt_pump.h"
#include "sxfileopservice.h"
#include "sxgridcontrollerfileopdelegate.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcEntry.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/browser/TessolBrowserTheme.h"
#include "vx/widgets/browser/TessolGraphicsView.h"
#include "catalog_fixture.h"

using scalora_test::pumpFor;
using scalora_test::pumpUntil;

// Keys print as their catalog paths (or values) in failure messages.
void PrintTo(const VXExploreKey& key, std::ostream* os) {
    VXQtPath path;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (catalog && key.isValid() && catalog->pathForKey(key, &path) == kVXNoErr)
        *os << QFileInfo(path.toString()).fileName().toStdString();
    else
        *os << "<" << key.value().toStdString() << ">";
}

namespace {

using Keys = QList<VXExploreKey>;

// The owner of the grid: a folder location, RAW+JPEG grouping, and a
// re-sort that runs the sort command with the model's parameters and the
// location as parent view, as the browse controller does.
class CmdsOwner : public BRPlainGridOwner {
public:
    BRModelAdaptor* model = nullptr;
    BRGridController* grid = nullptr;
    BRViewLocation* location = new BRViewLocation();
    int resorts = 0;
    int detailSelectionChanges = 0;
    ~CmdsOwner() override { location->Release(); }

    BRGridController* gridController() override { return grid; }
    bool editMetadata(const Keys&, const BItemMetadataParams&) override { return false; }
    void setSortParams(const VXExploreSortParams& params) override { model->setSortParams(params); }
    VXExploreSearchNode* searchNode() override {
        auto* node = new VXExploreSearchNode();
        node->leftParams().setGroupRawPlusJpg(true);
        return node;
    }
    BRModelAdaptor* browserModel() override { return model; }
    void cancelPreviewRequests(const Keys&) override {}
    VXResult rotate(const Keys&, int32_t) override { return kVXErrNotSupported; }
    int32_t checkFavoritePreviews(const Keys&) override { return 0; }
    BRViewLocation* viewLocation() override { return location; }
    VXResult editMetadataAndRefresh(const Keys&, const BItemMetadataParams&, bool) override {
        return kVXErrNotSupported;
    }
    void resort(int32_t) override {
        ++resorts;
        VXExploreSortParams params = model->sortParams();
        params.setParentViewKey(location->key());
        BRSortCmd(grid).sort(params, false);
    }
    void onDetailSelectionChanged() override { ++detailSelectionChanges; }
};

// Counts the grid's relayouts.
class CmdsCountingGrid : public BRGridController {
public:
    using BRGridController::BRGridController;
    int relayouts = 0;
    void relayout(bool resetScroll) override {
        ++relayouts;
        BRGridController::relayout(resetScroll);
    }
};

// What a filmstrip hears from its leader.
class CmdsRecordingStrip : public IFilmstripLeaderListener {
public:
    int refreshes = 0;
    Keys imagesReady;
    void filmstripRefresh() override { ++refreshes; }
    void filmstripImageReady(const VXExploreKey& key) override { imagesReady.append(key); }
    void filmstripItemChanged(const VXExploreKey&) override {}
    void filmstripMetadataChanged(const VXExploreKey&) override {}
    void filmstripKeyChanged(const VXExploreKey&, const VXExploreKey&) override {}
};

// Notes the title of every progress dialog that shows.
class TitleRecorder : public QObject {
public:
    QStringList titles;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QProgressDialog*>(watched)) titles.append(dialog->windowTitle());
        return false;
    }
};

// Photos p0..p7 whose capture dates run against their names (p0 newest).
constexpr int kCmdPhotos = 8;

class GridCmds : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.path() + "/store"), kVXNoErr);
        QDir().mkpath(folderPath());
        for (int i = 0; i < kCmdPhotos; ++i)
            writePhoto(photoPath(i), kCmdPhotos - i);
        VXExploreSyncResult synced;
        ASSERT_EQ(catalog()->catalogFolderSync(VXQtPath(folderPath(), true), false, &synced), kVXNoErr);
        ASSERT_EQ(synced.added, kCmdPhotos);
        ASSERT_EQ(catalog()->keyFromPath(VXQtPath(folderPath(), true), &mFolder), kVXNoErr);
        svc = new VXPreviewSvc("Scalora", "sRGB IEC61966-2.1");
        model = std::make_unique<BRModelAdaptor>(catalog(), svc);
        model->setIsBrowser(true);
        model->setSortParams(VXExploreSortParams(VXExploreSortParams::kSortFileName, true));
        view = std::make_unique<TessolGraphicsView>();
        view->setGridMode(1);
        view->resize(640, 420);
        owner.model = model.get();
        owner.location->setKey(mFolder);
        BRFilmstripLeader::install();
        grid = std::make_unique<CmdsCountingGrid>(&owner, 0, view.get(), model.get(), nullptr);
        owner.grid = grid.get();
        grid->initController(false);
        view->show();
        pumpFor(20);
        ASSERT_EQ(grid->openContainer(mFolder), kVXNoErr);
        ASSERT_EQ(grid->gridKeysCount(), kCmdPhotos);
    }
    void TearDown() override {
        BRPlugin::instance()->clearUndoStack();
        BRFilmstripLeader::setOpener(nullptr);
        grid.reset();
        view.reset();
        if (model) model->shutdown();
        model.reset();
        if (svc) {
            svc->shutdown();
            svc->Release();
        }
        catalog()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }
    static VXExploreService* catalog() { return VXExploreService::sharedInstance(); }
    QString folderPath() const { return mDir.path() + "/photos"; }
    QString photoPath(int i) const { return folderPath() + QString("/p%1.jpg").arg(i); }
    // A JPEG captured on the given day of March 2020.
    static void writePhoto(const QString& path, int day, const QString& kind = "jpg") {
        const std::string date = QString("2020:03:%1 10:00:00").arg(day, 2, 10, QChar('0')).toStdString();
        ASSERT_EQ(scalora_test::writePhotoFixture(kind, path, {{"Exif.Photo.DateTimeOriginal", date}}), "");
    }
    VXExploreKey keyOfPath(const QString& path) {
        VXExploreKey key;
        catalog()->keyFromPath(VXQtPath(path), &key);
        return key;
    }
    VXExploreKey keyOf(int i) { return keyOfPath(photoPath(i)); }
    Keys keysOf(std::initializer_list<int> indices) {
        Keys keys;
        for (int i : indices)
            keys.append(keyOf(i));
        return keys;
    }
    QMap<VXExploreKey, int32_t> storedOrder(const VXExploreKey& container) {
        VXExploreBaseItem* item = nullptr;
        EXPECT_EQ(catalog()->readCopy(container, 0, &item), kVXNoErr);
        QMap<VXExploreKey, int32_t> order;
        if (item) {
            item->getChildrenOrder(order);
            item->Release();
        }
        return order;
    }
    static bool positionsRunWithoutGaps(const QMap<VXExploreKey, int32_t>& order) {
        QList<int32_t> positions = order.values();
        std::sort(positions.begin(), positions.end());
        for (int i = 0; i < positions.size(); ++i)
            if (positions[i] != i) return false;
        return true;
    }
    QUndoStack* undoStack() { return BRPlugin::instance()->undoStack(); }

    QTemporaryDir mDir;
    VXExploreKey mFolder;
    VXPreviewSvc* svc = nullptr;
    std::unique_ptr<BRModelAdaptor> model;
    std::unique_ptr<TessolGraphicsView> view;
    CmdsOwner owner;
    std::unique_ptr<CmdsCountingGrid> grid;
};

} // namespace

// ---- The new order of a container's children --------------------------------------------

TEST(GridOrder, ReorderedKeysKeepEveryChildAndPlaceTheMovedOnes) {
    const VXExploreKey a("a", 0, 2), b("b", 0, 2), c("c", 0, 2), d("d", 0, 2), e("e", 0, 2);
    const QMap<VXExploreKey, int32_t> plain{{a, 0}, {b, 1}, {c, 2}, {d, 3}};
    // b and c share a position: both stay, in key order.
    const QMap<VXExploreKey, int32_t> shared{{a, 0}, {b, 1}, {c, 1}, {d, 2}};
    struct Case {
        const char* what;
        QMap<VXExploreKey, int32_t> order;
        Keys moved;
        VXExploreKey target;
        bool after;
        bool descending;
        Keys expected;
        bool missing;
    };
    const Case cases[] = {
        {"before", plain, {d}, b, false, false, {a, d, b, c}, false},
        {"after", plain, {a, b}, c, true, false, {c, a, b, d}, false},
        {"empty target: the front", plain, {c, d}, VXExploreKey(), false, false, {c, d, a, b}, false},
        {"after the last", plain, {a}, d, true, false, {b, c, d, a}, false},
        {"a photo new to the order", plain, {e}, a, true, false, {a, e, b, c, d}, false},
        // Shown d, c, b, a: after b as shown is before b in the order.
        {"descending", plain, {d}, b, true, false, {a, b, d, c}, false},
        {"descending, after as shown", plain, {d}, b, true, true, {a, d, b, c}, false},
        {"onto a dragged photo", plain, {b, c}, c, false, false, {}, true},
        {"shared positions keep every key", shared, {a}, d, true, false, {b, c, d, a}, false},
    };
    for (const Case& k : cases) {
        bool missing = false;
        const Keys got = BRSetItemGridOrderUndoCmd::reorderedKeys(k.order, k.moved, k.target, k.after,
                                                                  k.descending, &missing);
        EXPECT_EQ(missing, k.missing) << k.what;
        EXPECT_EQ(got, k.expected) << k.what;
    }
}

// ---- Sorting ---------------------------------------------------------------------------------

TEST_F(GridCmds, ACaptureDateSortRunsUnderSortingAfterTheFolderIsCatalogued) {
    EXPECT_EQ(grid->sortedKeys(), keysOf({0, 1, 2, 3, 4, 5, 6, 7}));
    // A photo that reached the folder after it was catalogued.
    writePhoto(photoPath(8), 20);
    ASSERT_FALSE(keyOfPath(photoPath(8)).isValid());

    // The titles of the progress dialogs shown meanwhile.
    TitleRecorder titles;
    qApp->installEventFilter(&titles);
    VXExploreSortParams byDate(VXExploreSortParams::kSortDateCaptured, true);
    byDate.setParentViewKey(mFolder);
    BRSortCmd cmd(grid.get());
    EXPECT_EQ(cmd.sort(byDate, true), kVXNoErr);
    qApp->removeEventFilter(&titles);
    EXPECT_EQ(titles.titles, QStringList{"Sorting..."});
    EXPECT_EQ(cmd.catalogResult(), kVXNoErr);
    EXPECT_TRUE(cmd.sorted());
    EXPECT_TRUE(keyOfPath(photoPath(8)).isValid()); // the catalog update ran first
    EXPECT_EQ(grid->sortedKeys(), keysOf({7, 6, 5, 4, 3, 2, 1, 0}));

    // A sort by name needs no catalog update (a newer file stays unknown)
    // and shows no progress.
    writePhoto(photoPath(9), 21);
    BRSortCmd byName(grid.get());
    VXExploreSortParams names(VXExploreSortParams::kSortFileName, false);
    names.setParentViewKey(mFolder);
    titles.titles.clear();
    qApp->installEventFilter(&titles);
    byName.sort(names, true);
    qApp->removeEventFilter(&titles);
    EXPECT_TRUE(titles.titles.isEmpty());
    EXPECT_FALSE(keyOfPath(photoPath(9)).isValid());
    EXPECT_EQ(grid->sortedKeys(), keysOf({7, 6, 5, 4, 3, 2, 1, 0}));
}

TEST_F(GridCmds, AFailedCatalogUpdateLeavesTheOrderAndStillLaysTheGridOut) {
    // A catalogued folder that is gone from disk cannot be brought up to date.
    QDir().mkpath(mDir.path() + "/gone");
    VXExploreKey gone;
    ASSERT_EQ(catalog()->discoverFolder(VXQtPath(mDir.path() + "/gone", true), &gone), kVXNoErr);
    QDir(mDir.path() + "/gone").removeRecursively();
    VXExploreSortParams byDate(VXExploreSortParams::kSortDateCaptured, true);
    byDate.setParentViewKey(gone);
    BRSortCmd cmd(grid.get());
    const int relayouts = grid->relayouts;
    EXPECT_EQ(cmd.sort(byDate, false), kVXNoErr); // the command itself always succeeds
    EXPECT_NE(cmd.catalogResult(), kVXNoErr);
    EXPECT_FALSE(cmd.sorted());
    EXPECT_GT(grid->relayouts, relayouts);
    EXPECT_EQ(grid->sortedKeys(), keysOf({0, 1, 2, 3, 4, 5, 6, 7}));
}

// ---- Drag reordering ---------------------------------------------------------------------------

TEST_F(GridCmds, DragReorderingSwitchesToUserOrderOnceWithUndoAndRedo) {
    grid->onBrowserItemOrderChange(keysOf({5, 6}), keyOf(1), true);
    EXPECT_EQ(model->sortParams().sortType(), VXExploreSortParams::kSortCustom);
    EXPECT_EQ(model->sortParams().parentViewKey(), mFolder);
    EXPECT_EQ(undoStack()->count(), 1);
    EXPECT_EQ(grid->sortedKeys(), keysOf({0, 5, 6, 1, 2, 3, 4, 7}));
    EXPECT_TRUE(positionsRunWithoutGaps(storedOrder(mFolder)));
    undoStack()->undo();
    // Back to the order the user saw before the drag, kept as a user order.
    EXPECT_EQ(grid->sortedKeys(), keysOf({0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(model->sortParams().sortType(), VXExploreSortParams::kSortCustom);
    undoStack()->redo();
    EXPECT_EQ(grid->sortedKeys(), keysOf({0, 5, 6, 1, 2, 3, 4, 7}));

    // Already in user order: the second drag builds on the first.
    grid->onBrowserItemOrderChange(keysOf({7}), keyOf(0), true);
    EXPECT_EQ(grid->sortedKeys(), keysOf({7, 0, 5, 6, 1, 2, 3, 4}));
    EXPECT_EQ(storedOrder(mFolder).size(), kCmdPhotos);
    undoStack()->undo();
    EXPECT_EQ(grid->sortedKeys(), keysOf({0, 5, 6, 1, 2, 3, 4, 7}));
    undoStack()->redo();
    EXPECT_EQ(grid->sortedKeys(), keysOf({7, 0, 5, 6, 1, 2, 3, 4}));
    EXPECT_EQ(owner.resorts, 6); // every run re-sorts the grid once

    // A drop onto one of the dragged photos changes nothing and is no failure.
    const auto before = storedOrder(mFolder);
    grid->onBrowserItemOrderChange(keysOf({1, 2}), keyOf(2), false);
    EXPECT_EQ(storedOrder(mFolder), before);
    auto* last =
        static_cast<const BRSetItemGridOrderUndoCmd*>(undoStack()->command(undoStack()->index() - 1));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->result(), kVXNoErr);
}

TEST_F(GridCmds, ADescendingGridReordersAsShownAndKeepsWhatTheUserSaw) {
    VXExploreSortParams descending(VXExploreSortParams::kSortFileName, false);
    descending.setParentViewKey(mFolder);
    model->setSortParams(descending);
    BRSortCmd(grid.get()).sort(descending, false);
    ASSERT_EQ(grid->sortedKeys(), keysOf({7, 6, 5, 4, 3, 2, 1, 0}));

    // p0 dropped after p6 as the grid shows it.
    grid->onBrowserItemOrderChange(keysOf({0}), keyOf(6), false /* after */);
    EXPECT_TRUE(model->sortParams().sortType() == VXExploreSortParams::kSortCustom);
    EXPECT_FALSE(model->sortParams().ascending());
    EXPECT_EQ(grid->sortedKeys(), keysOf({7, 6, 0, 5, 4, 3, 2, 1}));
    // Positions are stored ascending, 0 to n - 1: the reverse of what is shown.
    const auto order = storedOrder(mFolder);
    EXPECT_TRUE(positionsRunWithoutGaps(order));
    EXPECT_EQ(order.value(keyOf(1)), 0);
    EXPECT_EQ(order.value(keyOf(7)), kCmdPhotos - 1);
    undoStack()->undo();
    EXPECT_EQ(grid->sortedKeys(), keysOf({7, 6, 5, 4, 3, 2, 1, 0}));
}

TEST_F(GridCmds, PositionsThatShareAPlaceAreAllKeptAndRenumbered) {
    // A stored order where p1 and p2 share a place.
    VXExploreBaseItem* item = nullptr;
    ASSERT_EQ(catalog()->readCopy(mFolder, 0, &item), kVXNoErr);
    const int shared[kCmdPhotos] = {0, 1, 1, 2, 3, 4, 5, 6};
    for (int i = 0; i < kCmdPhotos; ++i)
        item->setChildOrder(keyOf(i), shared[i]);
    ASSERT_EQ(catalog()->update(item, 0, QString()), kVXNoErr);
    item->Release();
    VXExploreSortParams user(VXExploreSortParams::kSortCustom, true);
    user.setParentViewKey(mFolder);
    model->setSortParams(user);

    auto* command = new BRSetItemGridOrderUndoCmd(&owner, grid.get(), mFolder, keyOf(0), false, keysOf({7}),
                                                  false, false);
    ASSERT_EQ(command->prepare(), kVXNoErr);
    undoStack()->push(command);
    const auto order = storedOrder(mFolder);
    EXPECT_EQ(order.size(), kCmdPhotos);
    EXPECT_TRUE(positionsRunWithoutGaps(order));
    // p1 and p2 keep their place, in key order between themselves.
    Keys tied = keysOf({1, 2});
    std::sort(tied.begin(), tied.end());
    EXPECT_EQ(grid->sortedKeys(), Keys({keyOf(7), keyOf(0)}) + tied + keysOf({3, 4, 5, 6}));
    undoStack()->undo();
    EXPECT_EQ(storedOrder(mFolder).value(keyOf(2)), 1); // undo restores what was stored
}

TEST_F(GridCmds, ADropBesideARawPhotoLandsBesideItsGroupedJpeg) {
    const QString folder = mDir.path() + "/grouped";
    QDir().mkpath(folder);
    writePhoto(folder + "/a.jpg", 1);
    writePhoto(folder + "/g.nef", 2, "nef");
    writePhoto(folder + "/g.jpg", 2);
    writePhoto(folder + "/z.jpg", 3);
    ASSERT_EQ(catalog()->catalogFolderSync(VXQtPath(folder, true), false), kVXNoErr);
    VXExploreKey container;
    ASSERT_EQ(catalog()->keyFromPath(VXQtPath(folder, true), &container), kVXNoErr);
    owner.location->setKey(container);
    ASSERT_EQ(grid->openContainer(container), kVXNoErr);
    const VXExploreKey a = keyOfPath(folder + "/a.jpg"), raw = keyOfPath(folder + "/g.nef"),
                       jpeg = keyOfPath(folder + "/g.jpg"), z = keyOfPath(folder + "/z.jpg");
    ASSERT_EQ(grid->sortedKeys(), (Keys{a, raw, z})); // the JPEG shows through its raw photo
    ASSERT_EQ(grid->groupedJpgKeyForRawKey(raw), jpeg);

    grid->onBrowserItemOrderChange({a}, raw, false /* after */);
    EXPECT_EQ(grid->sortedKeys(), (Keys{raw, a, z}));
    const auto order = storedOrder(container);
    ASSERT_EQ(order.size(), 4);
    EXPECT_EQ(order.value(raw), 0);
    EXPECT_EQ(order.value(jpeg), 1);
    EXPECT_EQ(order.value(a), 2);
    EXPECT_TRUE(positionsRunWithoutGaps(order));
}

// ---- The filmstrip leader ------------------------------------------------------------------------

TEST_F(GridCmds, AFilmstripLedByTheGridShowsItsSetAndFollowsIt) {
    auto* leader = dynamic_cast<BRFilmstripLeader*>(grid->filmstripLeader());
    ASSERT_NE(leader, nullptr);
    EXPECT_EQ(leader->currentKey(), mFolder);
    ASSERT_NE(leader->resultView(), nullptr);
    EXPECT_EQ(leader->resultView()->keys(), grid->resultKeys());
    EXPECT_FALSE(leader->isVideo(keyOf(0)));
    EXPECT_EQ(leader->getObjectIDByPath(VXQtPath(photoPath(3))), keyOf(3));

    // Before a strip registers, an activity change only changes the flag.
    grid->deactivate();
    EXPECT_FALSE(leader->isActive());
    CmdsRecordingStrip strip;
    leader->setFilmstrip(&strip);
    grid->activate();
    EXPECT_TRUE(leader->isActive());
    EXPECT_EQ(strip.refreshes, 1);
    VXExploreSortParams byDate(VXExploreSortParams::kSortDateCaptured, true);
    byDate.setParentViewKey(mFolder);
    BRSortCmd(grid.get()).sort(byDate, false);
    EXPECT_GE(strip.refreshes, 2);
    EXPECT_EQ(leader->resultView()->keys(), keysOf({7, 6, 5, 4, 3, 2, 1, 0}));

    // The strip's cells read their badges through the leader's delegate.
    VXExploreBaseItem* item = nullptr;
    ASSERT_EQ(catalog()->readCopy(keyOf(2), 0, &item), kVXNoErr);
    VXExploreMetadata metadata = item->metadata();
    metadata.rating = 4;
    metadata.label = "Red";
    metadata.userFlag = 4;
    item->setMetadata(metadata);
    ASSERT_EQ(catalog()->update(item, kVXExploreWriteProperties, QString()), kVXNoErr);
    item->Release();
    TessolBrowserMetadataDelegate* delegate = leader->createMetadataDelegate();
    ASSERT_NE(delegate, nullptr);
    BItemMetadataParams params;
    ASSERT_EQ(delegate->metadataForItem(keyOf(2), &params), kVXNoErr);
    EXPECT_EQ(params.rating, 4);
    EXPECT_EQ(params.value.toString(), "Red");
    EXPECT_EQ(params.likeState, BRUtils::userFlagToLikeDislikeState(4));
    delegate->Release();

    // Pinned keys are kept in the grid's cache.
    leader->setPurgeable(keysOf({0, 1}), true);
    leader->setFilmstrip(nullptr);
}

// Previews the service finishes for its entries (a cell's fetch, a photo's
// renewal once its settings changed) reach the strip the grid leads, and
// while a renewal is made the strip's cell keeps the earlier picture rather
// than going empty.
TEST_F(GridCmds, AStripHearsOfFinishedPreviewsAndKeepsTheEarlierPictureMeanwhile) {
    auto* leader = dynamic_cast<BRFilmstripLeader*>(grid->filmstripLeader());
    ASSERT_NE(leader, nullptr);
    CmdsRecordingStrip strip;
    leader->setFilmstrip(&strip);
    const VXExploreKey key = keyOf(0);
    const QSize cell(120, 90);
    ASSERT_EQ(svc->resume(), kVXNoErr);
    bool valid = false;
    int32_t serial = -1;
    const auto picture = [&] {
        return leader->imageForItem(key, cell, grid->renderContext(), true, valid, serial);
    };
    ASSERT_TRUE(pumpUntil([&] { return !picture().isNull(); }));
    EXPECT_TRUE(valid);
    EXPECT_TRUE(pumpUntil([&] { return strip.imagesReady.contains(key); }))
        << "the strip was never told of the photo's preview";
    const int32_t before = serial;

    strip.imagesReady.clear();
    VXExploreBaseItem* item = nullptr;
    ASSERT_EQ(catalog()->readCopy(key, 0, &item), kVXNoErr);
    ASSERT_EQ(model->processPreview(item, {}, nullptr), kVXNoErr);
    item->Release();
    EXPECT_FALSE(picture().isNull()) << "the cell goes empty while the renewal is made";
    EXPECT_GT(serial, before);
    ASSERT_TRUE(pumpUntil([&] { return strip.imagesReady.contains(key); }))
        << "the strip was never told of the renewed preview";
    VXPreviewSvcEntry* entry = svc->checkCacheCopy(key);
    ASSERT_NE(entry, nullptr);
    int32_t renewed = -1;
    VXImageRef image = nullptr;
    EXPECT_TRUE(
        entry->getMostRecentPreviewCopy(grid->renderContext()->displayProfile(), &image, nullptr, &renewed));
    if (image) VXImageRelease(image);
    entry->Release();
    EXPECT_EQ(renewed, serial);
    EXPECT_FALSE(picture().isNull());
    leader->setFilmstrip(nullptr);
}

TEST_F(GridCmds, AnOpenWhileAnotherRunsIsDroppedAndPreviewModePreviews) {
    auto* leader = dynamic_cast<BRFilmstripLeader*>(grid->filmstripLeader());
    ASSERT_NE(leader, nullptr);
    Keys opened;
    BRFilmstripLeader::setOpener([&](const VXExploreKey& key) {
        opened.append(key);
        // A module switch runs the event loop; the user clicks again.
        if (opened.size() == 1) leader->openKey(keyOf(2));
        return VXResult(kVXNoErr);
    });
    leader->openKey(keyOf(1));
    EXPECT_EQ(opened, keysOf({1}));
    EXPECT_GE(owner.detailSelectionChanges, 2);
    leader->openKey(keyOf(3)); // the guard is free again
    EXPECT_EQ(opened, keysOf({1, 3}));

    QSignalSpy previews(grid.get(), &TessolBrowserController::doubleClickPreviewSignal);
    // The engine's preview mode (the grid's own setPreviewMode is the preview quality).
    grid->TessolBrowserController::setPreviewMode(true);
    leader->activateKey(keyOf(4));
    EXPECT_EQ(previews.count(), 1);
    EXPECT_EQ(opened, keysOf({1, 3}));
    grid->TessolBrowserController::setPreviewMode(false);
    leader->activateKey(VXExploreKey()); // an empty key goes back to the browse module
    EXPECT_EQ(opened, (Keys{keyOf(1), keyOf(3), VXExploreKey()}));
}

// ---- Drops and file operations -----------------------------------------------------------------

namespace {

// Adds photos the catalog reports under the shown folder to the grid, as
// the browse controller does with its catalog listener.
class AddedForwarder : public IVXExploreServiceListener {
public:
    explicit AddedForwarder(BRGridController* grid) : mGrid(grid) {}
    void messagesReceived(const QList<VXExploreServiceChange>& batch) override {
        for (const VXExploreServiceChange& change : batch) {
            if (change.type != kVXExploreChangeAdded) continue;
            const VXExploreKey key = change.key;
            QMetaObject::invokeMethod(
                mGrid,
                [grid = mGrid, key] {
                    VXExploreBaseItem* item = nullptr;
                    if (VXExploreService::sharedInstance()->readCopy(key, 0, &item) == kVXNoErr && item) {
                        if (item->type() == kVXExploreItemPhoto) grid->addItem(item, true);
                        item->Release();
                    }
                },
                Qt::QueuedConnection);
        }
    }

private:
    BRGridController* mGrid;
};

} // namespace

class GridDrops : public GridCmds {
protected:
    void SetUp() override {
        GridCmds::SetUp();
        if (HasFatalFailure()) return;
        delegate = std::make_unique<SXGridControllerFileOpDelegate>(grid.get());
        delegate->connectDrops();
        SXFileOpService::instance()->addDelegate(delegate.get());
        SXGridControllerFileOpDelegate::setPresetImporters(
            [this](const QList<VXQtPath>& paths) { packages += paths; },
            [this](const QList<VXQtPath>& paths) { presetFiles += paths; });
        forwarder = new AddedForwarder(grid.get());
        catalog()->addListener(forwarder);
        outside = mDir.path() + "/outside";
        QDir().mkpath(outside);
    }
    void TearDown() override {
        if (forwarder) {
            catalog()->removeListener(forwarder);
            forwarder->Release();
        }
        SXGridControllerFileOpDelegate::setPresetImporters(nullptr, nullptr);
        if (delegate) SXFileOpService::instance()->removeDelegate(delegate.get());
        SXFileOpService::instance()->clearUndoStack();
        delegate.reset();
        GridCmds::TearDown();
    }
    QStringList folderFiles() const {
        return QDir(folderPath())
            .entryList({"*.jpg", "*.nef", "*.vxp", "*.vxpreset", "*.txt"}, QDir::Files, QDir::Name);
    }

    std::unique_ptr<SXGridControllerFileOpDelegate> delegate;
    AddedForwarder* forwarder = nullptr;
    QString outside;
    QList<VXQtPath> packages;
    QList<VXQtPath> presetFiles;
};

TEST_F(GridDrops, DroppedPhotosAreCopiedOrMovedThroughTheServiceWithUndo) {
    writePhoto(outside + "/x1.jpg", 1);
    writePhoto(outside + "/x2.jpg", 2);
    const QStringList before = folderFiles();
    // Dropped as file URLs on the grid.
    QList<VXQtPath> sources;
    ASSERT_TRUE(SXGridControllerFileOpDelegate::localPathsFromUrls(
        {QUrl::fromLocalFile(outside + "/x1.jpg"), QUrl::fromLocalFile(outside + "/x2.jpg")}, &sources));
    emit grid->browserDropSignal(
        TessolFileOpMsg(TessolFileOpMsg::kCopy, sources, VXQtPath(folderPath(), true)));
    EXPECT_TRUE(QFile::exists(folderPath() + "/x1.jpg"));
    EXPECT_TRUE(QFile::exists(outside + "/x1.jpg"));
    // The copy's first result is selected once the grid shows it.
    EXPECT_TRUE(pumpUntil(
        [&] {
            const VXExploreKey copy = keyOfPath(folderPath() + "/x1.jpg");
            return copy.isValid() && grid->mostSelectedKey() == copy;
        },
        5000));
    EXPECT_EQ(grid->sortedSelectionKeys(), (Keys{keyOfPath(folderPath() + "/x1.jpg")}));
    ASSERT_TRUE(SXFileOpService::instance()->undoLast());
    EXPECT_EQ(folderFiles(), before);

    // With the move modifier the photos leave their folder; undo brings them back.
    EXPECT_EQ(delegate->dropPaths(TessolFileOpMsg::kMove, sources, VXQtPath(folderPath(), true)), kVXNoErr);
    EXPECT_TRUE(QFile::exists(folderPath() + "/x2.jpg"));
    EXPECT_FALSE(QFile::exists(outside + "/x2.jpg"));
    ASSERT_TRUE(SXFileOpService::instance()->undoLast());
    EXPECT_TRUE(QFile::exists(outside + "/x2.jpg"));
    EXPECT_EQ(folderFiles(), before);
}

// Photos moved out of the shown folder (into a new sub-folder made from
// them) are not selected in its grid, even while the grid still lists them:
// the selection stays with what the user or the command chose.
TEST_F(GridDrops, PhotosMovedIntoAnotherFolderAreNotSelectedInTheShownOne) {
    QDir().mkpath(folderPath() + "/Picked");
    grid->clearSelectedBrowseItems(false);
    grid->selectBrowseItem(keyOf(5), true, 1);
    const VXExploreKey moved = keyOf(2);
    EXPECT_EQ(delegate->dropPaths(TessolFileOpMsg::kMove, {VXQtPath(photoPath(2))},
                                  VXQtPath(folderPath() + "/Picked", true)),
              kVXNoErr);
    ASSERT_TRUE(QFile::exists(folderPath() + "/Picked/p2.jpg"));
    // The catalog knows the photo at its new place.
    ASSERT_EQ(keyOfPath(folderPath() + "/Picked/p2.jpg"), moved);
    pumpFor(600);
    EXPECT_TRUE(delegate->pendingSelection().isEmpty());
    EXPECT_EQ(grid->sortedSelectionKeys(), keysOf({5}));
    ASSERT_TRUE(SXFileOpService::instance()->undoLast());
    EXPECT_TRUE(QFile::exists(photoPath(2)));
}

TEST_F(GridDrops, PresetPackagesAndPresetFilesGoToTheirImporters) {
    auto touch = [](const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("preset");
    };
    touch(outside + "/set.vxpreset");
    touch(outside + "/look.vxp");
    writePhoto(outside + "/x1.jpg", 1);
    const QStringList before = folderFiles();
    // A package with a photo: the package is installed, nothing is copied.
    EXPECT_EQ(delegate->dropPaths(0, {VXQtPath(outside + "/set.vxpreset"), VXQtPath(outside + "/x1.jpg")},
                                  VXQtPath(folderPath(), true)),
              kVXNoErr);
    EXPECT_EQ(packages, (QList<VXQtPath>{VXQtPath(outside + "/set.vxpreset")}));
    EXPECT_EQ(folderFiles(), before);
    EXPECT_EQ(delegate->dropPaths(0, {VXQtPath(outside + "/look.vxp")}, VXQtPath(folderPath(), true)),
              kVXNoErr);
    EXPECT_TRUE(presetFiles.isEmpty()); // imported 30 ms later
    EXPECT_TRUE(pumpUntil([&] { return !presetFiles.isEmpty(); }, 2000));
    EXPECT_EQ(presetFiles, (QList<VXQtPath>{VXQtPath(outside + "/look.vxp")}));
    EXPECT_EQ(folderFiles(), before);
}

TEST_F(GridDrops, BadDropsAreRefusedWholeAndChangeNothing) {
    QList<VXQtPath> paths;
    for (const QUrl& url : {QUrl("https://example.com/a.jpg"), QUrl("smb://host/share/a.jpg"),
                            QUrl("file://otherhost/share/a.jpg"), QUrl("a.jpg")})
        EXPECT_FALSE(SXGridControllerFileOpDelegate::localPathsFromUrls({url}, &paths))
            << url.toString().toStdString();
    EXPECT_TRUE(paths.isEmpty());

    writePhoto(outside + "/x1.jpg", 1);
    QFile notes(outside + "/notes.txt");
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();
    QDir().mkpath(folderPath() + "/sub");
    const QStringList before = folderFiles();
    const VXQtPath target(folderPath(), true);
    struct Case {
        const char* what;
        QList<VXQtPath> sources;
        VXQtPath target;
    };
    const Case cases[] = {
        {"unsupported file with a photo",
         {VXQtPath(outside + "/x1.jpg"), VXQtPath(outside + "/notes.txt")},
         target},
        {"missing file", {VXQtPath(outside + "/gone.jpg")}, target},
        {"relative path", {VXQtPath("x1.jpg")}, target},
        {"folder onto itself", {VXQtPath(folderPath(), true)}, target},
        {"folder into its child", {VXQtPath(folderPath(), true)}, VXQtPath(folderPath() + "/sub", true)},
        {"target not a folder", {VXQtPath(outside + "/x1.jpg")}, VXQtPath(folderPath() + "/p0.jpg")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(delegate->dropPaths(TessolFileOpMsg::kMove, c.sources, c.target),
                  SXGridControllerFileOpDelegate::kDropRefused)
            << c.what;
        EXPECT_EQ(folderFiles(), before) << c.what;
        EXPECT_TRUE(QFile::exists(outside + "/x1.jpg")) << c.what;
        EXPECT_TRUE(QDir(folderPath() + "/sub").exists()) << c.what;
    }
    EXPECT_FALSE(SXFileOpService::instance()->canUndo());
}

TEST_F(GridDrops, TrashingTheOnlySelectedPhotoMovesTheSelectionOn) {
    grid->selectBrowseItem(keyOf(3), true, 1);
    ASSERT_EQ(grid->sortedSelectionKeys(), keysOf({3}));
    ASSERT_EQ(SXFileOpService::instance()->trashPaths({photoPath(3)}), kVXNoErr);
    EXPECT_EQ(grid->sortedSelectionKeys(), keysOf({4}));

    // One of three selected photos leaves: the others stay selected.
    grid->clearSelectedBrowseItems(false);
    grid->selectBrowseItems(keysOf({0, 1, 2}), true, 1);
    QSignalSpy changes(grid.get(), &TessolBrowserController::browseItemSelectionChanged);
    ASSERT_EQ(SXFileOpService::instance()->trashPaths({photoPath(1)}), kVXNoErr);
    EXPECT_EQ(grid->sortedSelectionKeys(), keysOf({0, 2}));
    EXPECT_GE(changes.count(), 1);
}

// ---- The selection a new scene leaves -------------------------------------------------------------

namespace {

// The selection as each change of it was told: the keys, the current one
// last (an empty key when there is none).
class SelectionRecorder {
public:
    explicit SelectionRecorder(BRGridController* grid) : mGrid(grid) {
        QObject::connect(grid, &TessolBrowserController::browseItemSelectionChanged, &mContext,
                         [this] { told.append(now()); });
    }
    Keys now() const {
        Keys keys = mGrid->sortedSelectionKeys();
        keys.append(mGrid->mostSelectedKey());
        return keys;
    }
    QList<Keys> told;

private:
    BRGridController* mGrid;
    QObject mContext;
};

} // namespace

// The folder searched again after photos left it on disk (moved away or
// deleted, as another program does): the photos still shown of the
// selection stay selected, one of them current, and the listeners are told
// the selection that is left, also when none of it is. A selection none of
// which was left used to vanish untold: the Info panel and the buttons kept
// showing the gone photo.
TEST_F(GridCmds, ASearchAgainTellsTheSelectionThatIsLeftOfPhotosThatLeftTheDisk) {
    const QString away = mDir.path() + "/away";
    ASSERT_TRUE(QDir().mkpath(away));
    struct Case {
        const char* what;
        QList<int> selected;
        int current;
        int leaving;
        bool deleted; // else moved out of the folder
        QList<int> left;
        int mostSelected; // -1: none
    };
    const Case cases[] = {
        {"the one selected photo deleted", {3}, 3, 3, true, {}, -1},
        {"the one selected photo moved away", {4}, 4, 4, false, {}, -1},
        {"the current one of two moved away", {1, 5}, 5, 5, false, {1}, 1},
        {"the other one of two deleted", {0, 6}, 6, 0, true, {6}, 6},
        {"a photo not selected deleted", {2}, 2, 7, true, {2}, 2},
    };
    for (const Case& c : cases) {
        grid->clearSelectedBrowseItems(false);
        Keys selected;
        for (int i : c.selected)
            selected.append(keyOf(i));
        grid->selectBrowseItems(selected, true, 0);
        grid->selectBrowseItem(keyOf(c.current), true, 1);
        ASSERT_EQ(grid->mostSelectedKey(), keyOf(c.current)) << c.what;
        const int shown = grid->gridKeysCount();
        SelectionRecorder recorder(grid.get());
        const QString gone = photoPath(c.leaving);
        if (c.deleted)
            ASSERT_TRUE(QFile::remove(gone)) << c.what;
        else
            ASSERT_TRUE(QFile::rename(gone, away + QString("/p%1.jpg").arg(c.leaving))) << c.what;
        VXExploreSyncResult synced;
        ASSERT_EQ(catalog()->catalogFolderSync(VXQtPath(folderPath(), true), false, &synced), kVXNoErr);
        ASSERT_EQ(synced.removed, 1) << c.what;
        ASSERT_EQ(grid->refreshSearch(), kVXNoErr) << c.what;
        pumpFor(20);
        ASSERT_EQ(grid->gridKeysCount(), shown - 1) << c.what;

        Keys left;
        for (int i : c.left)
            left.append(keyOf(i));
        Keys wanted = left;
        wanted.append(c.mostSelected < 0 ? VXExploreKey() : keyOf(c.mostSelected));
        EXPECT_EQ(recorder.now(), wanted) << c.what;
        ASSERT_FALSE(recorder.told.isEmpty()) << c.what << ": the change was not told";
        EXPECT_EQ(recorder.told.last(), wanted) << c.what;
    }
}

// The grid's set shown again, or narrowed, starts unselected: the
// listeners are told.
TEST_F(GridCmds, ASceneShownAnewTellsThatItsSelectionWent) {
    const struct {
        const char* what;
        std::function<void()> show;
    } cases[] = {
        {"shown again", [&] { grid->rebuildScene(); }},
        {"narrowed",
         [&] {
             VXExploreSearchNode* node = owner.searchNode();
             grid->showSearch(node);
             node->Release();
         }},
    };
    for (const auto& c : cases) {
        grid->clearSelectedBrowseItems(false);
        grid->selectBrowseItem(keyOf(2), true, 1);
        SelectionRecorder recorder(grid.get());
        c.show();
        EXPECT_EQ(grid->browserSelectionCount(), 0) << c.what;
        ASSERT_FALSE(recorder.told.isEmpty()) << c.what << ": the change was not told";
        EXPECT_EQ(recorder.told.last(), Keys{VXExploreKey()}) << c.what;
    }
}

// ---- What the user sees ---------------------------------------------------------------------------

namespace {

// Grabs every progress dialog as it shows.
class DialogGrabber : public QObject {
public:
    explicit DialogGrabber(const QString& path) : mPath(path) {}
    bool grabbed = false;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && !grabbed)
            if (auto* dialog = qobject_cast<QProgressDialog*>(watched)) {
                dialog->resize(dialog->sizeHint().expandedTo(QSize(360, 110)));
                grabbed = dialog->grab().save(mPath);
            }
        return false;
    }

private:
    QString mPath;
};

} // namespace

TEST_F(GridCmds, ScreensOfTheSortProgressAndAReorderedGrid) {
    const QString dir = qEnvironmentVariable("SCALORA_SCREENSHOT_DIR");
    if (dir.isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "needs SCALORA_SCREENSHOT_DIR and a display";
    QDir().mkpath(dir);
    DialogGrabber grabber(dir + "/gridcmds-sorting.png");
    qApp->installEventFilter(&grabber);
    VXExploreSortParams byDate(VXExploreSortParams::kSortDateCaptured, true);
    byDate.setParentViewKey(mFolder);
    BRSortCmd(grid.get()).sort(byDate, true);
    qApp->removeEventFilter(&grabber);
    EXPECT_TRUE(grabber.grabbed);

    // p0 and p1 dragged to the front of the capture-date order, shown with
    // their names.
    TessolBrowserTheme* theme = TessolBrowserTheme::createDefaultTheme();
    theme->setShowBottomLabel(kTessolLabelShowAlways);
    grid->setCellStyle(theme);
    theme->Release();
    grid->setCellSize(QSize(150, 150));
    model->setThumbnailSize(QSize(256, 256));
    grid->onBrowserItemOrderChange(keysOf({0, 1}), keyOf(7), true);
    EXPECT_EQ(grid->sortedKeys(), keysOf({0, 1, 7, 6, 5, 4, 3, 2}));
    grid->resetScrollBarValue();
    grid->activate();
    pumpUntil(
        [&] {
            int32_t first = 0, last = -1;
            grid->visibleRange(&first, &last);
            for (int32_t i = first; i <= last; ++i)
                if (model->imageForItem(grid->keyAt(i), grid->renderContext(), grid->imageSize(), false)
                        .isNull())
                    return false;
            return last >= first;
        },
        4000);
    pumpFor(100);
    EXPECT_TRUE(view->grab().save(dir + "/gridcmds-reordered.png"));
}

TEST_F(GridDrops, ARenameMovesTheGridsKeyAndASidecarAloneRenamesNothing) {
    const Keys before = grid->sortedKeys();
    SXFileOpMsg message;
    message.type = kSXFileOpRename;
    SXFileOpItemGroup sidecarOnly;
    SXFileOpItem sidecar;
    sidecar.location = SXFileOpLocation::forPath(VXQtPath(folderPath() + "/p2.xmp"));
    sidecar.location.key = keyOf(2);
    sidecar.key = VXExploreKey("renamed-sidecar", VXExploreKey::kOriginCatalog, kVXExploreItemPhoto);
    sidecarOnly.items.append(sidecar);
    message.groups.groups.append(sidecarOnly);
    EXPECT_EQ(delegate->fileOpDidRun(message), kVXNoErr);
    EXPECT_EQ(grid->sortedKeys(), before);

    // The photo itself under a new key keeps its cell.
    SXFileOpItemGroup photo;
    SXFileOpItem item;
    item.location = SXFileOpLocation::forPath(VXQtPath(photoPath(2)));
    item.location.key = keyOf(2);
    item.key = VXExploreKey("renamed-photo", VXExploreKey::kOriginCatalog, kVXExploreItemPhoto);
    photo.items.append(item);
    message.groups.groups = {photo};
    EXPECT_EQ(delegate->fileOpDidRun(message), kVXNoErr);
    Keys expected = before;
    expected[2] = item.key;
    EXPECT_EQ(grid->sortedKeys(), expected);
}
