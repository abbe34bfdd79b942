// The browse metadata delegate over a real catalog of photos: what it fills
// for each kind of item (rating, like state, label, badges), its codes for
// keys it cannot read, the controllers it refreshes when the catalog
// changes; and the catalog preview-size policies.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "browserfakes.h"
#include "catalogphotos.h"
#include "qt_pump.h"
#include "sxbrowsemetadatadelegate.h"
#include "sxcatalogpreviewpolicyhelper.h"
#include "sxlrmigrationcachemgr.h"
#include "ibrowsemetadatainfo.h"
#include "vx/widgets/browser/BrowserItem.h"
#include "vx/widgets/browser/TessolBrowserController.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

using scalora_test::pumpUntil;

namespace {

// An owner that answers yes to every badge question.
class YesInfo : public IBrowseMetadataInfo {
public:
    // The answers are the same for every key, so the expected records need no per-photo setup: a
    // photo always shows the three owner badges. A row that expects them unset, as the video row
    // does, therefore proves that the delegate did not pass on the owner's answers.
    bool hasPhotoSettings(const VXExploreKey&) override { return true; }
    bool hasGroupedJpg(const VXExploreKey&) override { return true; }
    bool photoSettingsFlag(const VXExploreKey&) override { return true; }
};

// Notes the keys whose cells are asked to read their metadata again.
class RecordingController : public TessolBrowserController {
public:
    using TessolBrowserController::TessolBrowserController;
    QList<VXExploreKey> refreshed;
    // The key is noted before the base class does the real refresh, so the cell still gets its
    // metadata. Repeated refreshes of one key are kept as separate entries.
    void setBrowserItemMetaData(BrowserItem* item, bool force) override {
        refreshed.append(item->key());
        TessolBrowserController::setBrowserItemMetaData(item, force);
    }
};

// The fixture owns one reference to a delegate that is given the address of the fixture's own info
// member. The base class sets up first and tears down last, so the delegate is created and
// released while the catalog fixture is still up. A test may swap the delegate, but must leave a
// pointer that TearDown can release.
class MetadataDelegate : public CatalogPhotos {
protected:
    void SetUp() override {
        CatalogPhotos::SetUp();
        delegate = new SXBrowseMetadataDelegate(SXBrowseMetadataDelegate::kListenerPriority, &info);
    }
    void TearDown() override {
        delegate->Release();
        CatalogPhotos::TearDown();
    }
    // The item's present metadata is read, changed in three fields and written back, so its other
    // fields survive. userFlag is the value as the catalog stores it, not the like state the
    // delegate reports: 2 is expected back as state 1, and 4 as state 2.
    void setMetadata(const VXExploreKey& key, int32_t rating, const QString& label, int32_t userFlag) {
        updateItem(key, kVXExploreWriteProperties, [&](VXExploreBaseItem* item) {
            VXExploreMetadata metadata = item->metadata();
            metadata.rating = rating;
            metadata.label = label;
            metadata.userFlag = userFlag;
            item->setMetadata(metadata);
        });
    }
    void setFileFacts(const VXExploreKey& key, int32_t kind, int32_t layers) {
        updateItem(key, kVXExploreWriteFileFacts, [&](VXExploreBaseItem* item) {
            auto* photo = dynamic_cast<VXExplorePhoto*>(item);
            // The assertion leaves only this lambda, not the test that called the helper. It
            // guards the two calls below against a key whose item is not a photo.
            ASSERT_NE(photo, nullptr);
            photo->setPhotoKind(kind);
            photo->setLayerCount(layers);
        });
    }

    YesInfo info;
    SXBrowseMetadataDelegate* delegate = nullptr;
};

// What a photo rated, labelled and flagged shows with an owner that says
// yes to every question.
BItemMetadataParams photoRecord(int32_t rating, const QString& label, int32_t likeState) {
    // likeState is the converted state, not the stored flag. The last three fields mirror the yes
    // answers of YesInfo; layered, version, migrated, video and the cloud fields keep their
    // defaults, so a row that expects one of them has to set it.
    BItemMetadataParams params;
    params.rating = rating;
    params.value = label;
    params.colorText = label;
    params.likeState = likeState;
    params.edited = 1;
    params.groupedJpg = true;
    params.settingsFlag = true;
    return params;
}

} // namespace

TEST_F(MetadataDelegate, FillsEachKindOfItem) {
    QTemporaryDir migrationFolder;
    ASSERT_TRUE(migrationFolder.isValid());
    SXLrMigrationCacheMgr* migration = SXLrMigrationCacheMgr::instance();
    ASSERT_EQ(migration->initializeAt(VXQtPath(migrationFolder.path(), true)), kVXNoErr);

    // The rows depend on their order. prepare runs in the loop below, not while the table is
    // built, and what it writes stays in the catalog for later rows: the rating 2 given to photo 1
    // in the first layer row is still expected in the two after it.
    struct Case {
        const char* what;
        std::function<VXExploreKey()> prepare;
        BItemMetadataParams expected;
    };
    // The record comes in by value, so the change works on a copy and a row states only how it
    // differs from photoRecord or from an empty record.
    auto with = [](BItemMetadataParams params, const std::function<void(BItemMetadataParams&)>& change) {
        change(params);
        return params;
    };
    const Case cases[] = {
        {"rated, labelled and disliked (flag 2 is state 1)",
         [&] {
             setMetadata(keyOf(0), 3, "Red", 2);
             return keyOf(0);
         },
         photoRecord(3, "Red", kBrowserItemUserFlagDisliked)},
        {"liked (flag 4 is state 2)",
         [&] {
             setMetadata(keyOf(0), 0, "", 4);
             return keyOf(0);
         },
         photoRecord(0, "", kBrowserItemUserFlagLiked)},
        {"a flag the utilities do not know is no state",
         [&] {
             // 7 is neither of the flags the rows above convert, so state 0 is expected. The
             // rating 1 and label Blue stay on photo 0 and are what the cloud row expects later.
             setMetadata(keyOf(0), 1, "Blue", 7);
             return keyOf(0);
         },
         photoRecord(1, "Blue", kBrowserItemUserFlagNone)},
        {"a layered document of one layer is layered",
         [&] {
             setMetadata(keyOf(1), 2, "", 0);
             // With one layer, only the kind can make this photo layered. The next two rows turn
             // that round: a raster kind with 2 layers is layered by its count, and with 1 layer
             // by neither.
             setFileFacts(keyOf(1), kVXExplorePhotoKindLayered, 1);
             return keyOf(1);
         },
         with(photoRecord(2, "", 0), [](BItemMetadataParams& p) { p.layered = true; })},
        {"two layers of a raster file are layered",
         [&] {
             setFileFacts(keyOf(1), kVXExplorePhotoKindRaster, 2);
             return keyOf(1);
         },
         with(photoRecord(2, "", 0), [](BItemMetadataParams& p) { p.layered = true; })},
        {"one raster layer is not layered",
         [&] {
             setFileFacts(keyOf(1), kVXExplorePhotoKindRaster, 1);
             return keyOf(1);
         },
         photoRecord(2, "", 0)},
        {"a version",
         [&] {
             VXExploreKey version;
             // EXPECT is used because this lambda returns a key, and a gtest ASSERT compiles only
             // in a function returning void.
             EXPECT_EQ(catalog()->createVersion(keyOf(2), "v1", &version), kVXNoErr);
             setMetadata(version, 5, "Green", 4);
             return version;
         },
         with(photoRecord(5, "Green", 2), [](BItemMetadataParams& p) { p.version = true; })},
        {"a photo migrated from the catalog application",
         [&] {
             setMetadata(keyOf(2), 4, "", 0);
             // The migration record is stored under the file's path while the delegate is asked by
             // key, so the badge appears only if the key leads to that same path.
             EXPECT_EQ(
                 migration->storeMetadata("<plist version=\"1.0\"><dict/></plist>", VXQtPath(photoPath(2))),
                 kVXNoErr);
             return keyOf(2);
         },
         with(photoRecord(4, "", 0), [](BItemMetadataParams& p) { p.migrated = true; })},
        {"a cloud-synced photo while the cloud-sync service is off",
         [&] {
             // Only the cloud mark is written here; rating, label and state come from the earlier
             // row for photo 0. Both cloud fields are expected to stay at their defaults.
             updateItem(keyOf(0), kVXExploreWriteCloud,
                        [](VXExploreBaseItem* item) { item->setNimbrel(true); });
             return keyOf(0);
         },
         photoRecord(1, "Blue", 0)},
        {"a video: no owner's answers",
         [&] {
             setMetadata(keyOfPath(videoPath()), 2, "Purple", 4);
             return keyOfPath(videoPath());
         },
         with(BItemMetadataParams(),
              [](BItemMetadataParams& p) {
                  p.video = true;
                  p.rating = 2;
                  p.value = QString("Purple");
                  p.colorText = "Purple";
                  p.likeState = 2;
              })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const VXExploreKey key = c.prepare();
        // A fresh record for each row keeps a field left unfilled from passing on the previous
        // row's value.
        BItemMetadataParams params;
        ASSERT_EQ(delegate->metadataForItem(key, &params), kVXNoErr);
        EXPECT_EQ(params.rating, c.expected.rating);
        EXPECT_EQ(params.likeState, c.expected.likeState);
        EXPECT_EQ(params.value.toString(), c.expected.value.toString());
        EXPECT_EQ(params.layered, c.expected.layered);
        EXPECT_EQ(params.version, c.expected.version);
        EXPECT_EQ(params.migrated, c.expected.migrated);
        EXPECT_EQ(params.video, c.expected.video);
        EXPECT_EQ(params.edited, c.expected.edited);
        EXPECT_EQ(params.groupedJpg, c.expected.groupedJpg);
        EXPECT_EQ(params.settingsFlag, c.expected.settingsFlag);
        EXPECT_EQ(params.cloudSynced, c.expected.cloudSynced);
        EXPECT_EQ(params.cloudOriginal, c.expected.cloudOriginal);
    }
    // The migration manager is a shared instance that outlives this test, so the stored record is
    // cleared before the temporary folder goes.
    migration->clearCache();
}

TEST_F(MetadataDelegate, KeysItCannotReadLeaveTheRecordAsItWas) {
    const VXExploreKey removed = keyOf(1);
    ASSERT_EQ(catalog()->removeItem(removed, QString()), kVXNoErr);
    BItemMetadataParams untouched;
    // Values that differ from the defaults make a reset visible as well as a partial fill. The
    // same params go through all three failing calls and must still equal this record after each.
    untouched.rating = 9;
    untouched.text1 = "as it was";

    BItemMetadataParams params = untouched;
    EXPECT_EQ(delegate->fillMetadata(removed, &params), SXBrowseMetadataDelegate::kErrNoItem);
    EXPECT_EQ(params, untouched);
    EXPECT_EQ(delegate->fillMetadata(VXExploreKey(), &params), kVXErrBadArgument);
    EXPECT_EQ(params, untouched);

    const VXExploreKey photo = keyOf(0);
    // The extra reference keeps the service alive while it is not the shared instance. The checks
    // in between are EXPECTs, so a mismatch cannot leave the test before the service is put back.
    VXExploreService* kept = VXExploreService::sharedInstanceAddRef();
    VXExploreService::setSharedInstance(nullptr);
    EXPECT_EQ(delegate->fillMetadata(photo, &params), kVXErrCatalogUnavailable);
    EXPECT_EQ(params, untouched);
    VXExploreService::setSharedInstance(kept);
    kept->Release();
}

TEST_F(MetadataDelegate, ListeningHasTheControllersReadChangedItemsAgain) {
    FakeBrowserModel model(0);
    TessolGraphicsView view;
    view.setGridMode(1);
    view.resize(800, 400);
    RecordingController first(&view, &model), second(&view, &model);
    const QList<VXExploreKey> keys = keysOf({0, 1, 2});
    for (RecordingController* controller : {&first, &second})
        controller->setKeys(keys);
    view.show();
    // A refresh is recorded per cell, so both controllers must have a cell for photo 1 before a
    // change to it can be observed.
    ASSERT_TRUE(
        pumpUntil([&] { return first.browserItemForKey(keyOf(1)) && second.browserItemForKey(keyOf(1)); }));

    // The second controller is added twice and removed once. Were duplicates kept and removed
    // singly, the list would still hold it; only the first is expected.
    delegate->addController(&first);
    delegate->addController(&second);
    delegate->addController(&second);
    delegate->removeController(&second);
    EXPECT_EQ(delegate->controllers(), QList<TessolBrowserController*>{&first});
    delegate->addController(&second);

    // Both records are emptied before the change, so whatever they hold afterwards comes from this
    // rating alone.
    auto rate = [&](int i, int32_t rating) {
        first.refreshed.clear();
        second.refreshed.clear();
        setMetadata(keyOf(i), rating, "", 0);
        catalog()->flushMessages();
    };
    delegate->startListening();
    ASSERT_TRUE(delegate->isListening());
    rate(1, 4);
    // The wait is on the controller added last; the first is then checked without waiting, so it
    // must have been refreshed by that time.
    ASSERT_TRUE(pumpUntil([&] { return second.refreshed.contains(keyOf(1)); }));
    EXPECT_TRUE(first.refreshed.contains(keyOf(1)));

    // Not listening: no change reaches the controllers.
    delegate->stopListening();
    EXPECT_FALSE(delegate->isListening());
    rate(2, 5);
    // There is no event to wait for when nothing should happen, so the pending ones are processed
    // once to let a queued notification arrive before the lists are checked.
    QApplication::processEvents();
    EXPECT_TRUE(first.refreshed.isEmpty());
    EXPECT_TRUE(second.refreshed.isEmpty());

    // A delegate that goes while it listens takes its listener along.
    delegate->startListening();
    delegate->Release();
    // The new delegate has no controllers and is not listening, so a refresh after this point
    // could only come from the released one. It also gives TearDown an object to release.
    delegate = new SXBrowseMetadataDelegate();
    rate(0, 3);
    QApplication::processEvents();
    EXPECT_TRUE(first.refreshed.isEmpty());
}

TEST(CatalogPreviewPolicies, ThreePoliciesInMenuOrderEveryCall) {
    const std::vector<SXCatalogPreviewPolicyHelper::Policy> expected = {
        {1, "Minimal"}, {2, "Medium"}, {3, "Standard Sized"}};
    // The stray entry shows that the call replaces the contents: appending would give four entries
    // here, and six or more after the second call.
    std::vector<SXCatalogPreviewPolicyHelper::Policy> policies = {{9, "left over"}};
    SXCatalogPreviewPolicyHelper::policies(policies);
    EXPECT_EQ(policies, expected);
    SXCatalogPreviewPolicyHelper::policies(policies);
    EXPECT_EQ(policies, expected);
}
