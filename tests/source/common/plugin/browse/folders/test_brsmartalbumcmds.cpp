// The smart album commands over a real catalog, with the dialog answered by
// a runner of the test: create and its undo, edit with undo and a redo that
// asks nothing, delete with undo that brings the album back as it was,
// albums gone meanwhile and catalog failures at each save.
#include <gtest/gtest.h>

#include "albumstestsupport.h"
#include "brundocmdsmartalbum.h"
#include "log_capture.h"
#include "vx/core/VXHandle.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreSearch.h"

namespace {

class SmartAlbumCmds : public AlbumCatalogTest {
protected:
    int photoCount() const override { return 3; }
    void TearDown() override {
        BRSmartAlbumCmd::setDialogRunner({});
        AlbumCatalogTest::TearDown();
    }

    // The dialog as a user who names the album and asks for a rating.
    void answerDialog(const QString& name, int stars, bool accept = true) {
        BRSmartAlbumCmd::setDialogRunner([=](QWidget*, VXExploreSmartAlbum*& album,
                                             const std::function<bool(const QString&)>& isFree) {
            ++mDialogs;
            if (!accept || !isFree(name)) return false;
            if (!album)
                album =
                    static_cast<VXExploreSmartAlbum*>(VXExploreBaseItem::create(kVXExploreItemSmartAlbum));
            album->setName(name);
            VXRefOwner<VXExploreSearchNode> node(new VXExploreSearchNode());
            node->leftParams().setRating(stars, kVXExploreCompareGreaterOrEqual);
            album->setSearchNode(node.get());
            return true;
        });
    }
    // The stored album: its name and rating, or "" when it is gone.
    QString stored(const VXExploreKey& key) {
        VXRefOwner<VXExploreSmartAlbum> album;
        EXPECT_EQ(catalog()->readSmartAlbumCopy(key, album.out()), kVXNoErr);
        if (!album) return QString();
        VXRefOwner<VXExploreSearchNode> node(album->searchNode());
        return QString("%1 %2").arg(album->name()).arg(node ? node->getLeftParams().rating : -9);
    }
    VXExploreKey saved(const QString& name, int stars) {
        auto* album = static_cast<VXExploreSmartAlbum*>(VXExploreBaseItem::create(kVXExploreItemSmartAlbum));
        album->setName(name);
        VXRefOwner<VXExploreSearchNode> node(new VXExploreSearchNode());
        node->leftParams().setRating(stars, kVXExploreCompareGreaterOrEqual);
        album->setSearchNode(node.get());
        EXPECT_EQ(catalog()->saveSmartAlbum(album), kVXNoErr);
        const VXExploreKey key = album->key();
        album->Release();
        return key;
    }

    int mDialogs = 0;
};

} // namespace

TEST_F(SmartAlbumCmds, CreateSavesWhatTheDialogGaveAndUndoDeletesIt) {
    answerDialog("Keepers", 4);
    BRUndoCmdCreateSmartAlbum create;
    create.redo();
    ASSERT_EQ(create.result(), kVXNoErr);
    const VXExploreKey key = create.albumKey();
    EXPECT_EQ(stored(key), "Keepers 4");
    create.undo();
    EXPECT_EQ(create.result(), kVXNoErr);
    EXPECT_EQ(stored(key), "");
    create.redo();
    EXPECT_EQ(stored(key), "Keepers 4");
    EXPECT_EQ(mDialogs, 1) << "a redo after undo asks nothing";

    // Cancelled: nothing made, 0; a taken name refused like a cancel.
    answerDialog("Other", 1, false);
    BRUndoCmdCreateSmartAlbum cancelled;
    cancelled.redo();
    EXPECT_EQ(cancelled.result(), kVXNoErr);
    EXPECT_EQ(cancelled.definition(), nullptr);
    const VXExploreKey album = makeAlbum("Trip", VXExploreKey(), {});
    EXPECT_FALSE(BRSmartAlbumCmd::isNameFreeForCreate("Trip"));
    EXPECT_FALSE(BRSmartAlbumCmd::isNameFreeForCreate("Keepers"));
    EXPECT_TRUE(BRSmartAlbumCmd::isNameFreeForCreate("keepers"));
    EXPECT_TRUE(BRSmartAlbumCmd::isNameFreeForEdit("Trip"));
    EXPECT_FALSE(BRSmartAlbumCmd::isNameFreeForEdit("Keepers"));
    // The road: a cancelled dialog answers 0 and leaves nothing.
    EXPECT_EQ(BRSmartAlbumCmd::createSmartAlbum(nullptr), kVXNoErr);
}

TEST_F(SmartAlbumCmds, EditUndoRestoresNameAndSearchAndRedoAppliesTheEditWithoutTheDialog) {
    const VXExploreKey key = saved("Keepers", 4);
    VXRefOwner<VXExploreSmartAlbum> album;
    ASSERT_EQ(catalog()->readSmartAlbumCopy(key, album.out()), kVXNoErr);
    answerDialog("Keepers Three", 3);
    BRUndoCmdEditSmartAlbum edit(nullptr, album.get());
    edit.redo();
    ASSERT_EQ(edit.result(), kVXNoErr);
    EXPECT_EQ(stored(key), "Keepers Three 3");
    edit.undo();
    ASSERT_EQ(edit.result(), kVXNoErr);
    EXPECT_EQ(stored(key), "Keepers 4");
    edit.redo();
    ASSERT_EQ(edit.result(), kVXNoErr);
    EXPECT_EQ(stored(key), "Keepers Three 3");
    EXPECT_EQ(mDialogs, 1);

    // Cancelled: 1007, nothing changed.
    answerDialog("Never", 1, false);
    BRUndoCmdEditSmartAlbum cancelled(nullptr, album.get());
    cancelled.redo();
    EXPECT_EQ(cancelled.result(), kVXErrCancelled);
    EXPECT_EQ(stored(key), "Keepers Three 3");

    // Deleted meanwhile: the undo and the redo answer 1016 and do not make
    // the album again.
    ASSERT_EQ(catalog()->deleteSmartAlbum(key), kVXNoErr);
    scalora_test::LogCapture log;
    edit.undo();
    EXPECT_EQ(edit.result(), kVXErrNotFound);
    edit.redo();
    EXPECT_EQ(edit.result(), kVXErrNotFound);
    EXPECT_EQ(stored(key), "");
    // The road for a key that names no smart album.
    EXPECT_EQ(BRSmartAlbumCmd::editSmartAlbum(nullptr, key), kVXErrNotFound);
}

TEST_F(SmartAlbumCmds, DeleteUndoSavesTheAlbumBackAsItWasPublishedStaysPublished) {
    const VXExploreKey key = saved("Shared", 5);
    {
        VXRefOwner<VXExploreSmartAlbum> album;
        ASSERT_EQ(catalog()->readSmartAlbumCopy(key, album.out()), kVXNoErr);
        album->setPublished(true);
        ASSERT_EQ(catalog()->update(album.get(), kVXExploreWriteAlbum, "test"), kVXNoErr);
    }
    VXRefOwner<VXExploreSmartAlbum> album;
    ASSERT_EQ(catalog()->readSmartAlbumCopy(key, album.out()), kVXNoErr);
    BRUndoCmdDeleteSmartAlbum remove(album.get());
    remove.redo();
    ASSERT_EQ(remove.result(), kVXNoErr);
    EXPECT_EQ(stored(key), "");
    remove.undo();
    ASSERT_EQ(remove.result(), kVXNoErr);
    EXPECT_EQ(stored(key), "Shared 5");
    VXRefOwner<VXExploreSmartAlbum> back;
    ASSERT_EQ(catalog()->readSmartAlbumCopy(key, back.out()), kVXNoErr);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->published());

    // Without an album every step stores 1003.
    scalora_test::LogCapture log;
    BRUndoCmdDeleteSmartAlbum none(nullptr);
    none.redo();
    EXPECT_EQ(none.result(), BRSmartAlbumCmd::kErrNoSmartAlbum);
    none.undo();
    EXPECT_EQ(none.result(), BRSmartAlbumCmd::kErrNoSmartAlbum);
    BRUndoCmdCreateSmartAlbum empty;
    empty.undo();
    EXPECT_EQ(empty.result(), BRSmartAlbumCmd::kErrNoSmartAlbum);
    EXPECT_EQ(BRSmartAlbumCmd::deleteSmartAlbum(nullptr, keyOf(0)), kVXErrNotFound);
}

TEST_F(SmartAlbumCmds, CatalogFailuresAtEachSaveAreCodesAndLeaveTheLastGoodState) {
    scalora_test::LogCapture log;
    // The create's save fails: nothing stored, the code kept.
    failWrites("update", QString());
    answerDialog("Broken", 2);
    BRUndoCmdCreateSmartAlbum create;
    create.redo();
    EXPECT_EQ(create.result(), kVXErrDiskFull);
    EXPECT_EQ(stored(create.albumKey()), "");
    clearFaults();

    // The edit's save fails: the album keeps its name and search.
    const VXExploreKey key = saved("Steady", 1);
    VXRefOwner<VXExploreSmartAlbum> album;
    ASSERT_EQ(catalog()->readSmartAlbumCopy(key, album.out()), kVXNoErr);
    failWrites("update", key.value());
    answerDialog("Changed", 5);
    BRUndoCmdEditSmartAlbum edit(nullptr, album.get());
    edit.redo();
    EXPECT_EQ(edit.result(), kVXErrDiskFull);
    EXPECT_EQ(stored(key), "Steady 1");
    clearFaults();

    // The delete's removal fails: the album stays; the undo's save fails:
    // it stays deleted.
    failWrites("remove", key.value());
    BRUndoCmdDeleteSmartAlbum remove(album.get());
    remove.redo();
    EXPECT_EQ(remove.result(), kVXErrDiskFull);
    EXPECT_EQ(stored(key), "Steady 1");
    clearFaults();
    remove.redo();
    ASSERT_EQ(remove.result(), kVXNoErr);
    failWrites("update", key.value());
    remove.undo();
    EXPECT_EQ(remove.result(), kVXErrDiskFull);
    EXPECT_EQ(stored(key), "");
}
