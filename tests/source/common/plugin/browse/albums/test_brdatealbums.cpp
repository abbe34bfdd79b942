// The date albums over a real catalog of JPEGs whose EXIF capture times a
// test chooses: the year, month and day tree the discovery builds (order,
// names, one album per day however many photos), photos without dates, a
// day of a daylight-saving change, a day added while the program runs,
// repeated starts that leave the catalog file alone, the date rows' answers
// and the key, range and key round trip.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDir>
#include <QTemporaryDir>

#include <exiv2/exiv2.hpp>

#include <cstdlib>
#include <ctime>
#include <memory>

#include "../../../../../../bench/support/benchphoto.h"
#include "albumstestsupport.h"
#include "bralbumspanemodel.h"
#include "bralbumspanemodelnode.h"
#include "bralbumspanetreeview.h"
#include "catalog_fixture.h"
#include "qt_pump.h"
#include "sxsettings.h"
#include "vx/core/VXHandle.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"

namespace {

// Runs with the process's time zone set to one with daylight saving.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        const char* old = std::getenv("TZ");
        mOld = old ? old : "";
        mHad = old != nullptr;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope() {
        if (mHad)
            setenv("TZ", mOld.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string mOld;
    bool mHad = false;
};

class DateAlbums : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.path() + "/store"), kVXNoErr);
        ASSERT_TRUE(QDir().mkpath(folder()));
    }
    void TearDown() override {
        mModel.reset();
        if (catalog()) catalog()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }
    static VXExploreService* catalog() { return VXExploreService::sharedInstance(); }
    QString folder() const { return mDir.path() + "/photos"; }

    // A JPEG taken at the local time given ("yyyy:MM:dd hh:mm:ss"; empty:
    // no capture date).
    QString writePhoto(const QString& name, const QString& taken) {
        const QString path = folder() + "/" + name;
        EXPECT_TRUE(benchphoto::writeJpeg(path, 16, 12));
        if (!taken.isEmpty()) {
            auto image = Exiv2::ImageFactory::open(path.toStdString());
            image->readMetadata();
            image->exifData()["Exif.Photo.DateTimeOriginal"] = taken.toStdString();
            image->writeMetadata();
        }
        return path;
    }
    // Catalogues the folder (or one new photo in it) with its metadata, a
    // cataloged folder as the folders pane makes one.
    void catalogue() {
        VXExploreSyncResult synced;
        ASSERT_EQ(catalog()->catalogFolderSync(VXQtPath(folder(), true), false, &synced), kVXNoErr);
        for (const QString& name : QDir(folder()).entryList(QDir::Files))
            ASSERT_EQ(catalog()->readMetadataFromFile(keyOf(name)), kVXNoErr) << name.toStdString();
        scalora_test::markCatalogedFolder(catalog(), folder());
    }
    VXExploreKey keyOf(const QString& name) const {
        VXExploreKey key;
        catalog()->keyFromPath(VXQtPath(folder() + "/" + name), &key);
        return key;
    }
    // The smart-albums pane's start: the Date album, the tree, the
    // discovery, then the nodes once it signalled (as the pane's queued
    // slot does).
    void start() {
        mModel = std::make_unique<BRAlbumsPaneModel>();
        mTester = std::make_unique<QAbstractItemModelTester>(
            mModel.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        mDone = 0;
        QObject::connect(
            mModel.get(), &BRAlbumsPaneModel::dateAlbumsDiscoveryDoneSignal, mModel.get(),
            [this] {
                mModel->buildDateAlbumNodes();
                ++mDone;
            },
            Qt::QueuedConnection);
        ASSERT_EQ(mModel->createDateRoot(), kVXNoErr);
        ASSERT_EQ(mModel->buildDateTree(), kVXNoErr);
        ASSERT_TRUE(scalora_test::pumpUntil([this] { return mDone > 0; }, 20000));
        EXPECT_TRUE(mModel->isPopulated());
    }
    QStringList tree() const { return describeAlbumTree(*mModel); }
    // The names of the photos a date album's search finds.
    QStringList found(const QModelIndex& index) {
        VXRefOwner<VXExploreBaseItem> item(mModel->itemForIndex(index));
        EXPECT_TRUE(item);
        if (!item) return {};
        VXExploreSearchNodeOwner node(static_cast<VXExploreSmartAlbum*>(item.get())->searchNode());
        VXExploreResultView* view = nullptr;
        EXPECT_EQ(catalog()->searchAdvancedSync(node.get(), VXExploreSortParams(), &view), kVXNoErr);
        QStringList names;
        for (int i = 0; view && i < view->count(); ++i) {
            VXQtPath path;
            catalog()->pathFromKey(view->keyAt(i), &path);
            names << path.filename();
        }
        if (view) view->Release();
        names.sort();
        return names;
    }
    // The day rows of the tree, depth first.
    QList<QModelIndex> dayRows(const QModelIndex& parent = QModelIndex()) const {
        QList<QModelIndex> out;
        for (int r = 0; r < mModel->rowCount(parent); ++r) {
            const QModelIndex i = mModel->index(r, 0, parent);
            if (mModel->rowCount(i) == 0 && i.parent().isValid() && i.parent().parent().isValid()) out << i;
            out << dayRows(i);
        }
        return out;
    }

    QTemporaryDir mDir;
    std::unique_ptr<BRAlbumsPaneModel> mModel;
    std::unique_ptr<QAbstractItemModelTester> mTester;
    int mDone = 0;
};

TEST_F(DateAlbums, YearsNewestFirstMonthsAndDaysInCalendarOrder) {
    writePhoto("a.jpg", "2022:06:01 09:00:00");
    writePhoto("b.jpg", "2024:02:03 10:00:00");
    writePhoto("c.jpg", "2023:12:25 18:00:00");
    writePhoto("d.jpg", "2024:02:01 08:00:00");
    writePhoto("e.jpg", "2024:11:30 12:00:00");
    writePhoto("undated.jpg", "");
    catalogue();
    start();
    EXPECT_EQ(tree(), (QStringList{"Date", "  2024", "    February", "      Thursday February 1",
                                   "      Saturday February 3", "    November", "      Saturday November 30",
                                   "  2023", "    December", "      Monday December 25", "  2022", "    June",
                                   "      Wednesday June 1"}));
    const QModelIndex date = mModel->index(0, 0);
    EXPECT_EQ(found(mModel->index(0, 0, date)), (QStringList{"b.jpg", "d.jpg", "e.jpg"}));
    EXPECT_EQ(found(mModel->index(0, 0, mModel->index(0, 0, date))), (QStringList{"b.jpg", "d.jpg"}));
    if (!qEnvironmentVariableIsEmpty("SCALORA_SHOT_DIR")) {
        BRAlbumsPaneTreeView view;
        view.setModel(mModel.get());
        view.expandAll();
        view.resize(320, 360);
        view.show();
        scalora_test::pumpUntil([] { return false; }, 200);
        view.grab().save(qEnvironmentVariable("SCALORA_SHOT_DIR") + "/date-albums-tree.png");
    }
}

// Only what the user catalogued has days: a folder only browsed (as the
// first start shows "/" and every folder under it) holds its photos in the
// catalog's store but adds no day, and its photos are in no day's album.
TEST_F(DateAlbums, AFolderOnlyBrowsedAddsNoDays) {
    writePhoto("kept.jpg", "2024:02:03 10:00:00");
    catalogue();
    const QString browsed = mDir.path() + "/elsewhere";
    ASSERT_TRUE(QDir().mkpath(browsed));
    ASSERT_TRUE(benchphoto::writeJpeg(browsed + "/seen.jpg", 16, 12));
    {
        auto image = Exiv2::ImageFactory::open((browsed + "/seen.jpg").toStdString());
        image->readMetadata();
        image->exifData()["Exif.Photo.DateTimeOriginal"] = "2019:05:06 07:08:09";
        image->writeMetadata();
    }
    QList<VXExploreKey> children;
    ASSERT_EQ(catalog()->explore(VXQtPath(browsed, true), 0, &children), kVXNoErr);
    ASSERT_EQ(children.size(), 1);
    ASSERT_EQ(catalog()->readMetadataFromFile(children.first()), kVXNoErr);
    start();
    EXPECT_EQ(tree(), (QStringList{"Date", "  2024", "    February", "      Saturday February 3"}));
    EXPECT_EQ(found(mModel->index(0, 0, mModel->index(0, 0))), QStringList{"kept.jpg"});
}

// An application's XMP beside the camera's EXIF may write the capture in
// EXIF's colon form: the photo keeps its day either way.
TEST_F(DateAlbums, AColonFormXmpDateKeepsThePhotosDay) {
    const QString path = writePhoto("colon.jpg", "2025:06:07 08:09:10");
    {
        auto image = Exiv2::ImageFactory::open(path.toStdString());
        image->readMetadata();
        image->xmpData()["Xmp.exif.DateTimeOriginal"] = "2025:06:07 08:09:10";
        image->xmpData()["Xmp.photoshop.DateCreated"] = "2025:06:07 08:09:10";
        image->writeMetadata();
    }
    const QString xmpOnly = folder() + "/xmponly.jpg";
    ASSERT_TRUE(benchphoto::writeJpeg(xmpOnly, 16, 12));
    {
        auto image = Exiv2::ImageFactory::open(xmpOnly.toStdString());
        image->readMetadata();
        image->xmpData()["Xmp.exif.DateTimeOriginal"] = "2025:06:08 09:10:11";
        image->writeMetadata();
    }
    catalogue();
    start();
    EXPECT_EQ(tree(),
              (QStringList{"Date", "  2025", "    June", "      Saturday June 7", "      Sunday June 8"}));
}

TEST_F(DateAlbums, OneDayOfManyPhotosNoDatesAndAnEmptyCatalog) {
    // An empty catalog: Date alone, and the discovery still ends.
    start();
    EXPECT_EQ(tree(), QStringList{"Date"});
    EXPECT_EQ(mModel->dateAlbumCount(), 0);

    for (int i = 0; i < 4; ++i)
        writePhoto(QString("undated%1.jpg").arg(i), "");
    catalogue();
    start();
    EXPECT_EQ(tree(), QStringList{"Date"});

    for (int i = 0; i < 200; ++i)
        writePhoto(QString("burst%1.jpg").arg(i, 3, 10, QChar('0')),
                   QString("2021:07:04 10:%1:00").arg(i % 60, 2, 10, QChar('0')));
    catalogue();
    start();
    EXPECT_EQ(tree(), (QStringList{"Date", "  2021", "    July", "      Sunday July 4"}));
    EXPECT_EQ(mModel->dateAlbumCount(), 3);
    EXPECT_EQ(found(dayRows().value(0)).size(), 200);
}

TEST_F(DateAlbums, ADaylightSavingChangeDayHoldsItsOwnLocalPhotos) {
    ZoneScope zone("Europe/Berlin");
    // Summer time began at 02:00 on 31 March 2024; it ended on 27 October.
    writePhoto("early.jpg", "2024:03:31 00:30:00");
    writePhoto("late.jpg", "2024:03:31 23:30:00");
    writePhoto("next.jpg", "2024:04:01 00:10:00");
    writePhoto("before.jpg", "2024:03:30 23:59:00");
    writePhoto("autumn.jpg", "2024:10:27 23:30:00");
    catalogue();
    start();
    EXPECT_EQ(tree(),
              (QStringList{"Date", "  2024", "    March", "      Saturday March 30", "      Sunday March 31",
                           "    April", "      Monday April 1", "    October", "      Sunday October 27"}));
    // Each day album finds exactly the photos of its local day.
    QStringList perDay;
    for (const QModelIndex& day : dayRows())
        perDay << day.data().toString() + ": " + found(day).join(',');
    EXPECT_EQ(perDay, (QStringList{"Saturday March 30: before.jpg", "Sunday March 31: early.jpg,late.jpg",
                                   "Monday April 1: next.jpg", "Sunday October 27: autumn.jpg"}));
}

TEST_F(DateAlbums, APhotoOfANewDayCataloguedWhileRunningAddsOnlyThatDay) {
    writePhoto("a.jpg", "2024:05:01 10:00:00");
    catalogue();
    start();
    ASSERT_EQ(tree(), (QStringList{"Date", "  2024", "    May", "      Wednesday May 1"}));
    const int albums = mModel->dateAlbumCount();
    // An existing day queues nothing.
    EXPECT_FALSE(mModel->queueCaptureDate(keyOf("a.jpg")));

    writePhoto("b.jpg", "2024:05:20 10:00:00");
    writePhoto("c.jpg", "2024:05:20 11:00:00");
    catalogue();
    // A burst of changes for photos of one day: one queue entry.
    EXPECT_TRUE(mModel->queueCaptureDate(keyOf("b.jpg")));
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(mModel->queueCaptureDate(keyOf("b.jpg")));
        EXPECT_FALSE(mModel->queueCaptureDate(keyOf("c.jpg")));
    }
    EXPECT_EQ(mModel->pendingDateCount(), 1);
    mModel->updateDateAlbums();
    EXPECT_EQ(mModel->pendingDateCount(), 0);
    EXPECT_EQ(mModel->dateAlbumCount(), albums + 1);
    EXPECT_EQ(tree(),
              (QStringList{"Date", "  2024", "    May", "      Wednesday May 1", "      Monday May 20"}));
    EXPECT_EQ(found(dayRows().value(1)), (QStringList{"b.jpg", "c.jpg"}));

    // A new year: its year, month and day; not a photo or no date: nothing.
    writePhoto("d.jpg", "2025:01:02 10:00:00");
    writePhoto("e.jpg", "");
    catalogue();
    EXPECT_TRUE(mModel->queueCaptureDate(keyOf("d.jpg")));
    EXPECT_FALSE(mModel->queueCaptureDate(keyOf("e.jpg")));
    EXPECT_FALSE(mModel->queueCaptureDate(VXExploreKey()));
    mModel->updateDateAlbums();
    EXPECT_EQ(tree().mid(0, 4), (QStringList{"Date", "  2025", "    January", "      Thursday January 2"}));
}

TEST_F(DateAlbums, StartsLeaveTheCatalogFileAloneAndBuildTheSameTree) {
    writePhoto("a.jpg", "2020:01:01 10:00:00");
    writePhoto("b.jpg", "2019:12:31 23:00:00");
    catalogue();
    QStringList first;
    for (int run = 0; run < 5; ++run) {
        start();
        if (run == 0) first = tree();
        EXPECT_EQ(tree(), first) << run;
    }
    EXPECT_EQ(first, (QStringList{"Date", "  2020", "    January", "      Wednesday January 1", "  2019",
                                  "    December", "      Tuesday December 31"}));
    // No smart album of any kind, Date included, was written.
    QList<VXExploreKey> smart;
    ASSERT_EQ(catalog()->itemsOfType(kVXExploreItemSmartAlbum, &smart), kVXNoErr);
    EXPECT_TRUE(smart.isEmpty());
}

// Whatever looks a date album up in the catalog by its key (the
// breadcrumbs climb the albums that hold it, the info panel reads it) finds
// it, its name and the album holding it, up to Date, including a day added
// while running; once the pane's model goes the catalog forgets them.
TEST_F(DateAlbums, TheCatalogFindsEachDateAlbumAndTheAlbumsHoldingIt) {
    writePhoto("a.jpg", "2023:03:04 10:00:00");
    catalogue();
    start();
    writePhoto("b.jpg", "2023:03:09 10:00:00");
    catalogue();
    ASSERT_TRUE(mModel->queueCaptureDate(keyOf("b.jpg")));
    mModel->updateDateAlbums();
    const QList<QModelIndex> days = dayRows();
    ASSERT_EQ(days.size(), 2);
    QList<VXExploreKey> made;
    for (const QModelIndex& day : days) {
        QStringList chain;
        VXExploreKey key = mModel->nodeForIndex(day)->key();
        made << key;
        for (int guard = 0; key.isValid() && guard < 8; ++guard) {
            VXExploreBaseItem* item = nullptr;
            ASSERT_EQ(catalog()->readCopy(key, 0, &item), kVXNoErr);
            ASSERT_TRUE(item);
            chain.prepend(item->name());
            item->Release();
            int32_t type = 0;
            EXPECT_EQ(catalog()->typeFromKey(key, &type), kVXNoErr);
            EXPECT_EQ(type, kVXExploreItemSmartAlbum);
            QList<QPair<VXExploreKey, int32_t>> parents;
            ASSERT_EQ(catalog()->albumMembership(key, &parents), kVXNoErr);
            key = parents.isEmpty() ? VXExploreKey() : parents.first().first;
        }
        EXPECT_EQ(chain, (QStringList{"Date", "2023", "March", day.data().toString()}));
    }
    // Nothing of them reaches the catalog file, and they go with the model.
    QList<VXExploreKey> smart;
    ASSERT_EQ(catalog()->itemsOfType(kVXExploreItemSmartAlbum, &smart), kVXNoErr);
    EXPECT_TRUE(smart.isEmpty());
    mModel.reset();
    for (const VXExploreKey& key : made) {
        VXExploreBaseItem* item = nullptr;
        catalog()->readCopy(key, 0, &item);
        EXPECT_FALSE(item);
        if (item) item->Release();
    }
}

TEST_F(DateAlbums, QuittingDuringADiscoveryWaitsForIt) {
    for (int i = 0; i < 60; ++i)
        writePhoto(QString("p%1.jpg").arg(i), QString("20%1:03:04 10:00:00").arg(10 + i % 15));
    catalogue();
    for (int run = 0; run < 5; ++run) {
        auto model = std::make_unique<BRAlbumsPaneModel>();
        ASSERT_EQ(model->createDateRoot(), kVXNoErr);
        ASSERT_EQ(model->buildDateTree(), kVXNoErr);
        model.reset(); // the pane goes while the command may still run
    }
    scalora_test::pumpUntil([] { return false; }, 100); // the commands' own deletion
}

TEST_F(DateAlbums, CatalogFailuresAndUnknownChildrenGiveCodesNotCrashes) {
    writePhoto("a.jpg", "2024:05:01 10:00:00");
    writePhoto("b.jpg", "2024:06:01 10:00:00");
    catalogue();
    start();
    // A photo that cannot be read queues nothing.
    writePhoto("c.jpg", "2024:07:01 10:00:00");
    catalogue();
    catalog()->setFaultHookForTesting([](const char* op, const QString&) -> VXResult {
        return QByteArray(op) == "readCopy" ? kVXErrDiskFull : kVXNoErr;
    });
    EXPECT_FALSE(mModel->queueCaptureDate(keyOf("c.jpg")));
    catalog()->setFaultHookForTesting(nullptr);
    EXPECT_EQ(mModel->pendingDateCount(), 0);

    // A child key naming no album: 1016, the rest of the tree built.
    ASSERT_EQ(tree().size(), 6); // Date, 2024, May and June with a day each
    {
        VXExploreBaseItem* date = mModel->dateRootItem();
        VXExploreItemLocker lock(date);
        QList<VXExploreKey> children = date->getChildren();
        children.prepend(
            VXExploreKey("no-such-album", VXExploreKey::kOriginCatalog, kVXExploreItemSmartAlbum));
        date->setChildren(children);
    }
    EXPECT_EQ(mModel->buildDateAlbumNodes(), kVXErrNotFound);
    EXPECT_EQ(tree().size(), 6);
    // Without a Date album nothing is made and the calls answer.
    BRAlbumsPaneModel bare;
    EXPECT_EQ(bare.startDateAlbumDiscovery(), kVXErrNotFound);
    EXPECT_EQ(bare.buildDateAlbumNodes(), kVXErrNotFound);
    bare.updateDateAlbums();
    VXExploreSmartAlbum* none = nullptr;
    EXPECT_EQ(bare.createDateAlbum(nullptr, 2024, 1, 1, 4, &none), kVXErrBadArgument);
    EXPECT_FALSE(none);
}

TEST_F(DateAlbums, DateRowsAnswerAsDateAlbumsAndRememberTheirSelection) {
    writePhoto("a.jpg", "2024:05:01 10:00:00");
    catalogue();
    start();
    const QModelIndex year = mModel->index(0, 0, mModel->index(0, 0));
    const QModelIndex day = mModel->index(0, 0, mModel->index(0, 0, year));
    for (const QModelIndex& i : {mModel->index(0, 0), year, day}) {
        EXPECT_EQ(int(mModel->flags(i)), 33);
        EXPECT_EQ(mModel->data(i, BRAlbumsPaneModelNode::kRoleKind).toInt(), 3);
        for (int badge : {7225, 7227, 7228})
            EXPECT_FALSE(mModel->data(i, badge).isValid());
        BRAlbumsPaneModelNode* node = mModel->nodeForIndex(i);
        EXPECT_FALSE(node->canDelete());
        EXPECT_FALSE(node->canRename());
        EXPECT_FALSE(node->publishInterface());
    }
    mModel->nodeForIndex(day)->rememberSelection();
    EXPECT_EQ(SXSettings::sharedInstance()->lastDateAlbumDateKey(), 2024 * 65536 + 5 * 256 + 1);
    EXPECT_EQ(SXSettings::sharedInstance()->lastDateAlbumExploreKey(), mModel->nodeForIndex(day)->key());
    SXSettings::sharedInstance()->setLastDateAlbumDateKey(0);
    SXSettings::sharedInstance()->setLastDateAlbumExploreKey(VXExploreKey());
    // Drops are refused as on smart albums.
    EXPECT_FALSE(mModel->flags(day) & Qt::ItemIsDropEnabled);
    // The static albums' list of indexes holds no date row.
    QList<QModelIndex> statics;
    mModel->allNodeIndexes(statics);
    EXPECT_TRUE(statics.isEmpty());
}

TEST(DateAlbumNodes, CreateNodePerKindAndTheKeyRangeKeyRoundTrip) {
    BRAlbumsPaneModel model;
    VXRefOwner<BRAlbumsPaneModelNode> root(model.createNode(model.rootNode(), nullptr));
    EXPECT_FALSE(root);
    struct Row {
        VXExploreItemType type;
        int32_t kind;
        int flags; // -1: no node
        int role;
    } rows[] = {
        {kVXExploreItemStaticAlbum, 0, 1 | 4 | 8 | 32, 1},
        {kVXExploreItemSmartAlbum, 0, 37, 2},
        {kVXExploreItemSmartAlbum, 2, 33, 3},
        {kVXExploreItemFolder, 0, -1, 0},
        {kVXExploreItemPhoto, 0, -1, 0},
    };
    auto* parent = new BRAlbumsPaneModelAlbumNode(&model, nullptr);
    for (const Row& row : rows) {
        VXRefOwner<VXExploreBaseItem> item(VXExploreBaseItem::create(row.type));
        if (row.type == kVXExploreItemSmartAlbum)
            static_cast<VXExploreSmartAlbum*>(item.get())->setKind(row.kind);
        VXRefOwner<BRAlbumsPaneModelNode> node(model.createNode(parent, item.get()));
        if (row.flags < 0) {
            EXPECT_FALSE(node) << row.type;
            continue;
        }
        ASSERT_TRUE(node) << row.type;
        EXPECT_EQ(int(node->flags()), row.flags) << row.type;
        EXPECT_EQ(node->data(BRAlbumsPaneModelNode::kRoleKind).toInt(), row.role) << row.type;
        EXPECT_EQ(node->isNotDateAlbum(), row.role != 3) << row.type;
    }
    parent->Release();

    // Every day of a leap year: key -> range -> key, at each level.
    ZoneScope zone("Pacific/Auckland"); // far east of UTC
    for (QDate d(2024, 1, 1); d.year() == 2024; d = d.addDays(1)) {
        for (int32_t level : {2, 3, 4}) {
            VXRefOwner<VXExploreSmartAlbum> album(
                BRAlbumsPaneModel::newDateSmartAlbum(d.year(), d.month(), d.day(), level));
            ASSERT_TRUE(album);
            const int32_t want = level == 2   ? d.year() * 65536
                                 : level == 3 ? d.year() * 65536 + d.month() * 256
                                              : BRAlbumsPaneModel::dateKey(d);
            ASSERT_EQ(BRAlbumsPaneModelDateAlbumNode::dateKeyOfItem(album.get(), level), want)
                << d.toString(Qt::ISODate).toStdString() << " " << level;
        }
    }
    EXPECT_EQ(BRAlbumsPaneModel::dateAlbumName(2024, 1, 31, 4), "Wednesday January 31");
    EXPECT_EQ(BRAlbumsPaneModel::dateAlbumName(2024, 1, 31, 3), "January");
    EXPECT_EQ(BRAlbumsPaneModel::dateAlbumName(2024, 1, 31, 2), "2024");
    EXPECT_EQ(BRAlbumsPaneModel::dateAlbumName(2024, 1, 31, 5), "");
    EXPECT_FALSE(VXRefOwner<VXExploreSmartAlbum>(BRAlbumsPaneModel::newDateSmartAlbum(2024, 13, 1, 3)));
    EXPECT_FALSE(VXRefOwner<VXExploreSmartAlbum>(BRAlbumsPaneModel::newDateSmartAlbum(2024, 1, 32, 4)));
    // A day album searches from the start to the end of its day.
    VXRefOwner<VXExploreSmartAlbum> jan31(BRAlbumsPaneModel::newDateSmartAlbum(2024, 1, 31, 4));
    VXExploreSearchNodeOwner node(jan31->searchNode());
    EXPECT_EQ(node->getLeftParams().getCaptureDateStart().toLocalTime(), QDate(2024, 1, 31).startOfDay());
    EXPECT_EQ(node->getLeftParams().getCaptureDateEnd().toLocalTime(), QDate(2024, 1, 31).endOfDay());
    EXPECT_EQ(node->getLeftParams().getDateRangeType(), 5);
}

} // namespace
