// The recent and stand-alone edit photo lists over a real catalog of photos,
// driven as the light browse front end drives them: capacity and order of
// the recent list, its file watching (a removed file leaves the list), keys
// deleted or unreadable meanwhile, and the stand-alone list's clear and
// reload with its result view and browse model.

#include <gtest/gtest.h>

#include <QFileSystemWatcher>
#include <QObject>

#include <memory>

#include "brmodeladaptor.h"
#include "catalogphotos.h"
#include "qt_pump.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vxrecentitemcontroler.h"
#include "vxstandaloneedititemcontroller.h"

using scalora_test::pumpUntil;

namespace {

using Keys = QList<VXExploreKey>;

class PhotoLists : public CatalogPhotos {
protected:
    int photoCount() const override { return 12; }
    void SetUp() override {
        CatalogPhotos::SetUp();
        recent = std::make_unique<VXRecentItemControler>(&watcher);
    }
    void TearDown() override {
        recent.reset();
        CatalogPhotos::TearDown();
    }
    Keys range(int from, int to) const {
        Keys keys;
        for (int i = from; i < to; ++i)
            keys.append(keyOf(i));
        return keys;
    }
    // The list, its result view and the watched files agree.
    void expectList(VXPhotoListController& list, const Keys& keys) {
        EXPECT_EQ(list.keys(), keys);
        ASSERT_NE(list.resultView(), nullptr);
        EXPECT_EQ(list.resultView()->keys(), keys);
        if (list.fileWatcher()) {
            QStringList paths;
            for (const VXExploreKey& key : keys)
                paths.append(list.pathForKey(key));
            QStringList watched = list.fileWatcher()->files();
            paths.sort();
            watched.sort();
            EXPECT_EQ(watched, paths);
        }
    }

    QFileSystemWatcher watcher;
    std::unique_ptr<VXRecentItemControler> recent;
};

} // namespace

TEST_F(PhotoLists, TheRecentListKeepsTheTenMostRecent) {
    // Loading more than fit keeps the first ten (the most recent).
    ASSERT_EQ(recent->load(range(0, 12)), kVXNoErr);
    EXPECT_TRUE(recent->isFull());
    expectList(*recent, range(0, 10));

    // A new photo goes to the front and the oldest makes room.
    bool added = false;
    ASSERT_EQ(recent->addToFront(keyOf(11), &added), kVXNoErr);
    EXPECT_TRUE(added);
    expectList(*recent, Keys{keyOf(11)} + range(0, 9));

    // A photo already in the list stays where it is.
    ASSERT_EQ(recent->addToFront(keyOf(4), &added), kVXNoErr);
    EXPECT_FALSE(added);
    expectList(*recent, Keys{keyOf(11)} + range(0, 9));

    // A photo the catalog still knows but whose file is gone takes no
    // entry's place.
    ASSERT_TRUE(QFile::remove(photoPath(10)));
    ASSERT_EQ(recent->addToFront(keyOf(10), &added), kVXNoErr);
    EXPECT_FALSE(added);
    expectList(*recent, Keys{keyOf(11)} + range(0, 9));

    // Removals by key and by path; an absent one changes nothing.
    ASSERT_EQ(recent->removeKey(keyOf(3)), kVXNoErr);
    ASSERT_EQ(recent->removePath(photoPath(11)), kVXNoErr);
    ASSERT_EQ(recent->removePath(photoPath(10)), kVXNoErr);
    expectList(*recent, Keys{keyOf(0), keyOf(1), keyOf(2), keyOf(4), keyOf(5), keyOf(6), keyOf(7), keyOf(8)});
    EXPECT_EQ(recent->pathForKey(keyOf(0)), photoPath(0));
    EXPECT_EQ(recent->pathForKey(keyOf(3)), QString());
}

TEST_F(PhotoLists, AWatchedFileThatDisappearsLeavesTheRecentList) {
    ASSERT_EQ(recent->load(range(0, 3)), kVXNoErr);
    // The light browse view removes the path its watcher reports gone.
    QObject::connect(&watcher, &QFileSystemWatcher::fileChanged, [&](const QString& path) {
        if (!QFileInfo::exists(path)) recent->removePath(path);
    });
    ASSERT_TRUE(QFile::remove(photoPath(1)));
    ASSERT_TRUE(pumpUntil([&] { return !recent->contains(keyOf(1)); }));
    expectList(*recent, Keys{keyOf(0), keyOf(2)});

    // Files gone while nobody watched: removeMissing finds them; with none
    // missing it answers false and leaves the result view as it was.
    QObject::disconnect(&watcher, nullptr, nullptr, nullptr);
    ASSERT_TRUE(QFile::remove(photoPath(2)));
    EXPECT_TRUE(recent->removeMissing());
    expectList(*recent, Keys{keyOf(0)});
    VXExploreResultView* view = recent->resultView();
    EXPECT_FALSE(recent->removeMissing());
    EXPECT_EQ(recent->resultView(), view);
}

TEST_F(PhotoLists, KeysThatCannotBeReadGiveTheirCodes) {
    const VXExploreKey deleted = keyOf(5);
    ASSERT_EQ(catalog()->removeItem(deleted, QString()), kVXNoErr);
    struct Case {
        const char* what;
        VXExploreKey key;
        VXResult code;
    };
    const Case cases[] = {
        {"deleted meanwhile", deleted, VXPhotoListItem::kErrNoItem},
        {"a folder is not a photo", mFolder, kVXErrBadArgument},
        {"an empty key", VXExploreKey(), kVXErrBadArgument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VXStandaloneEditItemController list;
        // The keys before the bad one stay, and the result view shows them.
        EXPECT_EQ(list.load(Keys{keyOf(0), c.key, keyOf(1)}), c.code);
        expectList(list, Keys{keyOf(0)});
        bool added = true;
        EXPECT_EQ(recent->addToFront(c.key, &added), c.code);
        EXPECT_FALSE(added);
    }
    EXPECT_EQ(recent->count(), 0);

    const Keys photo{keyOf(0)};
    VXExploreService* kept = VXExploreService::sharedInstanceAddRef();
    VXExploreService::setSharedInstance(nullptr);
    EXPECT_EQ(recent->load(photo), kVXErrCatalogUnavailable);
    VXExploreService::setSharedInstance(kept);
    kept->Release();
}

TEST_F(PhotoLists, TheStandaloneListIsClearedAndReloaded) {
    VXStandaloneEditItemController list;
    ASSERT_NE(list.model(), nullptr);
    EXPECT_TRUE(list.model()->isBrowser());
    EXPECT_EQ(list.model()->sortType(), 8);

    ASSERT_EQ(list.load(range(0, 12)), kVXNoErr);
    expectList(list, range(0, 12));
    ASSERT_EQ(list.editItemAt(3)->location()->path().toString(), photoPath(3));

    // Clearing keeps the shown view until the next load replaces it.
    VXExploreResultView* shown = list.resultView();
    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.resultView(), shown);
    ASSERT_EQ(list.load(Keys{keyOf(7), keyOf(2)}, false), kVXNoErr);
    EXPECT_EQ(list.resultView(), shown);
    ASSERT_EQ(list.rebuildResultView(), kVXNoErr);
    expectList(list, Keys{keyOf(7), keyOf(2)});

    // An entry's copy holds its own references.
    VXStandaloneEditItem* copy = new VXStandaloneEditItem(*list.editItemAt(0));
    list.clear();
    EXPECT_TRUE(copy->isValid());
    EXPECT_EQ(copy->key(), keyOf(7));
    EXPECT_EQ(copy->location()->key(), keyOf(7));
    copy->Release();
}
