// The album commands over a real catalog: add, remove, move, create,
// publish and delete with their undo (a published album deleted alone, its
// nested albums kept), the grid of the album shown refreshed, verification
// marks, the legacy import, and catalog failures injected at their steps.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QObject>

#include "albumstestsupport.h"
#include "bralbum.h"
#include "brcontroller.h"
#include "brfakes.h"
#include "brviewlocation.h"
#include "brplugin.h"
#include "sxsettings.h"
#include "vx/moduleframework/KMFRunInfo.h"
#include "bralbummgr.h"
#include "brlegacyalbumimportcmd.h"
#include "brundocmdaddtoalbum.h"
#include "brundocmdcreatealbum.h"
#include "brundocmddeletealbum.h"
#include "brundocmddeletefromalbum.h"
#include "brundocmdmovealbum.h"
#include "brundocmdpublishalbum.h"
#include "brverifyalbumcmd.h"
#include "nimbrel_fake.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/framework/VXPhotoLocation.h"

class AlbumCmds : public AlbumCatalogTest {
protected:
    // The tests address photos by index through keyOf, keysOf, photoPath and guids. The highest
    // index used is 3, so the count cannot drop below four without breaking them.
    int photoCount() const override { return 4; }
};

TEST_F(AlbumCmds, AddPutsOnlyNewMediaInAndUndoTakesOnlyThoseOut) {
    const VXExploreKey nested = makeAlbum("Other", VXExploreKey(), {});
    const VXExploreKey album = makeAlbum("Trip", VXExploreKey(), {keyOf(0)});
    // A present member, two new photos, the video, a folder and an album.
    QList<VXExploreKey> keys = keysOf({0, 1, 2});
    // Seven keys go in and three count as added. Photo 0 is a member already, photo 1 is listed
    // twice, and the folder and the other album are not media, which leaves photos 1 and 2 and the
    // video.
    keys << keyOfPath(videoPath()) << mFolder << nested << keyOf(1);
    BRUndoCmdAddToAlbum add(nullptr, album, keys);
    bool ok = false;
    // Prepare answers in two ways, a code and the ok flag. Both have to be good before the first
    // redo.
    ASSERT_EQ(add.prepare(ok), kVXNoErr);
    ASSERT_TRUE(ok);
    add.redo();
    ASSERT_EQ(add.result(), kVXNoErr);
    EXPECT_EQ(memberGuids(album), guids({0, 1, 2}) << keyOfPath(videoPath()).value());
    EXPECT_EQ(add.addedCount(), 3);
    // Membership is kept on both sides, in the album's list and on the photo itself, so the tests
    // read both. A change that updates one side only would pass half of these checks.
    EXPECT_EQ(membershipOf(keyOf(1)), QStringList{album.value()});
    EXPECT_TRUE(membershipOf(mFolder).isEmpty());

    add.undo();
    ASSERT_EQ(add.result(), kVXNoErr);
    // Undo must not simply take out every key the command was given. Photo 0 was among them but
    // belonged to the album before, so it stays in the list and keeps its own link to the album.
    EXPECT_EQ(memberGuids(album), guids({0}));
    EXPECT_TRUE(membershipOf(keyOf(2)).isEmpty());
    EXPECT_EQ(membershipOf(keyOf(0)), QStringList{album.value()});
    add.redo();
    EXPECT_EQ(memberGuids(album).size(), 4);

    // All present: nothing added, nothing to refresh.
    BRUndoCmdAddToAlbum again(nullptr, album, keysOf({1, 2}));
    ASSERT_EQ(again.prepare(ok), kVXNoErr);
    again.redo();
    EXPECT_EQ(again.result(), kVXNoErr);
    EXPECT_EQ(again.addedCount(), 0);
    // This command added nothing, so its undo has nothing to take out. Photos 1 and 2 came in
    // through the first command, and the count has to stay at 4.
    again.undo();
    EXPECT_EQ(memberGuids(album).size(), 4);
}

TEST_F(AlbumCmds, AddCataloguesOutsideFilesAndSkipsFolders) {
    const QString outside = mDir.path() + "/unknown/deeper";
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QFile::copy(photoPath(0), outside + "/x.jpg"));
    const VXExploreKey album = makeAlbum("Files", VXExploreKey(), {});
    // Three kinds of location are mixed here: a file known only by its path, a folder (the second
    // argument true), and a photo that already carries its catalog key.
    QList<VXPhotoLocation*> locations = {VXPhotoLocation::createWithPath(VXQtPath(outside + "/x.jpg")),
                                         VXPhotoLocation::createWithPath(VXQtPath(outside, true)),
                                         VXPhotoLocation::createWithKey(keyOf(3), VXQtPath(photoPath(3)))};
    BRUndoCmdAddToAlbum add(nullptr, album, locations);
    // The test gives up its references before prepare and redo run, so the command has to hold its
    // own on the locations until it is done with them.
    for (VXPhotoLocation* l : locations)
        l->Release();
    bool ok = false;
    ASSERT_EQ(add.prepare(ok), kVXNoErr);
    ASSERT_TRUE(ok);
    add.redo();
    ASSERT_EQ(add.result(), kVXNoErr);
    const VXExploreKey outsideKey = keyOfPath(outside + "/x.jpg");
    ASSERT_TRUE(outsideKey.isValid());
    // The order matters in this comparison. Photo 3 comes first although its location was passed
    // last, and the file that got its key through the command follows it. The folder is no member.
    EXPECT_EQ(memberGuids(album), (QStringList{keyOf(3).value(), outsideKey.value()}));
    // The folder has a catalog key now, although it was kept out of the album.
    EXPECT_TRUE(keyOfPath(outside).isValid());
}

TEST_F(AlbumCmds, AFailureInsideTheAddLeavesAlbumAndPhotosAsTheyWere) {
    const VXExploreKey album = makeAlbum("Rollback", VXExploreKey(), {keyOf(0)});
    struct Row {
        const char* what;
        const char* operation;
        QString guid;
    };
    // Each row breaks one step of adding photos 1, 2 and 3, picked by the operation and the guid
    // it works on. Whatever was written before that step has to be taken back.
    const std::vector<Row> rows = {
        {"third photo's write", "update", keyOf(3).value()},
        {"album write", "update", album.value()},
        {"second photo's read", "readCopy", keyOf(2).value()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        BRUndoCmdAddToAlbum add(nullptr, album, keysOf({1, 2, 3}));
        bool ok = false;
        ASSERT_EQ(add.prepare(ok), kVXNoErr);
        // The fault is set after prepare so that it strikes inside redo. It is cleared again
        // before the checks, which read the same album and photos and must not run into it
        // themselves.
        failWrites(row.operation, row.guid);
        add.redo();
        clearFaults();
        EXPECT_EQ(add.result(), kVXErrDiskFull);
        EXPECT_EQ(memberGuids(album), guids({0}));
        // All three photos are checked, not just the one that failed. A link left on photo 1 or 2
        // would name an album that does not list it.
        for (int i : {1, 2, 3})
            EXPECT_TRUE(membershipOf(keyOf(i)).isEmpty()) << i;
    }
}

TEST_F(AlbumCmds, RemovingFromAnAlbumTakesNestedAlbumsAlongAndUndoPutsBack) {
    const VXExploreKey top = makeAlbum("Top", VXExploreKey(), keysOf({0, 1}));
    const VXExploreKey inner = makeAlbum("Inner", top, keysOf({0, 2}));
    const VXExploreKey elsewhere = makeAlbum("Elsewhere", VXExploreKey(), keysOf({0}));
    // Photo 0 is made the preview of the album it is about to leave, to show that the removal also
    // clears a preview key that points at a removed photo.
    updateItem(top, kVXExploreWriteAlbum, [&](VXExploreBaseItem* item) {
        static_cast<VXExploreAlbum*>(item)->setPreviewPhotoKey(keyOf(0));
    });
    // Photo 0 starts in three albums. With true as the third argument it leaves Top and the nested
    // Inner, while Elsewhere, which is not below Top, keeps it. The folder in the list is passed
    // over without failing the command.
    BRUndoCmdDeleteFromAlbum remove(nullptr, top, true, keysOf({0}) << mFolder);
    remove.redo();
    ASSERT_EQ(remove.result(), kVXNoErr);
    EXPECT_EQ(memberGuids(top), guids({1}));
    EXPECT_EQ(memberGuids(inner), guids({2}));
    EXPECT_EQ(membershipOf(keyOf(0)), QStringList{elsewhere.value()});
    VXExploreAlbum* read = readAlbum(top);
    EXPECT_FALSE(read->previewPhotoKey().isValid());
    read->Release();
    EXPECT_TRUE(remove.isUndoable());

    remove.undo();
    ASSERT_EQ(remove.result(), kVXNoErr);
    // Only the presence of photo 0 is checked after the undo, not its place among the members.
    EXPECT_TRUE(memberGuids(top).contains(keyOf(0).value()));
    EXPECT_TRUE(memberGuids(inner).contains(keyOf(0).value()));
    EXPECT_EQ(membershipOf(keyOf(0)).size(), 3);
    read = readAlbum(top);
    EXPECT_FALSE(read->previewPhotoKey().isValid()); // the preview is not brought back
    read->Release();

    // A failing album write: the photos keep that album.
    failWrites("update", inner.value());
    // Inner cannot be written in this run, so it still lists photo 0. The photo then has to keep
    // its link to Inner too, or the two sides would disagree about the membership.
    remove.redo();
    clearFaults();
    EXPECT_EQ(remove.result(), kVXErrDiskFull);
    EXPECT_TRUE(memberGuids(inner).contains(keyOf(0).value()));
    EXPECT_TRUE(membershipOf(keyOf(0)).contains(inner.value()));
}

TEST_F(AlbumCmds, RemovingOutsideAnAlbumLeavesEveryAlbumAndIsNotUndoable) {
    const VXExploreKey a = makeAlbum("A", VXExploreKey(), keysOf({0, 1}));
    const VXExploreKey b = makeAlbum("B", a, keysOf({0}));
    // An invalid album key means no particular album: the photo leaves every album that holds it,
    // here A and the nested B. Such a removal reports that it cannot be undone.
    BRUndoCmdDeleteFromAlbum remove(nullptr, VXExploreKey(), true, keysOf({0}));
    remove.redo();
    ASSERT_EQ(remove.result(), kVXNoErr);
    EXPECT_FALSE(remove.isUndoable());
    EXPECT_TRUE(membershipOf(keyOf(0)).isEmpty());
    EXPECT_EQ(memberGuids(a), guids({1}));
    EXPECT_TRUE(memberGuids(b).isEmpty());

    // With a folder as the only key no media is left to work on, and the command fails. In the
    // test before, the same folder beside a photo was merely skipped.
    BRUndoCmdDeleteFromAlbum notMedia(nullptr, VXExploreKey(), true, {mFolder});
    notMedia.redo();
    EXPECT_EQ(notMedia.result(), kVXErrNullObject);
    // A failed step empties browse's undo stack when browse is open; it
    // does not open browse to do so.
    EXPECT_EQ(BRPlugin::existingInstance(), nullptr);
}

TEST_F(AlbumCmds, MoveUndoRedoUndoReturnsToTheFirstParent) {
    const VXExploreKey first = makeAlbum("First", VXExploreKey(), {});
    const VXExploreKey second = makeAlbum("Second", VXExploreKey(), {});
    const VXExploreKey moved = makeAlbum("Moved", first, keysOf({0}));
    const VXExploreKey child = makeAlbum("Child", moved, {});
    // The target stands in the list of albums to move as well, as a selection may contain it.
    // Second cannot become its own parent, so only Moved changes place.
    BRUndoCmdMoveAlbum move(nullptr, second, {moved, second});
    ASSERT_TRUE(move.prepare());
    move.redo();
    ASSERT_EQ(move.result(), kVXNoErr);
    EXPECT_EQ(parentOf(moved), second.value());
    EXPECT_EQ(parentOf(second), QString()); // the target itself stays
    move.undo();
    EXPECT_EQ(parentOf(moved), first.value());
    // The second round shows that the remembered parent survives a redo. If redo took the current
    // state as the old one at the wrong moment, this undo would not lead back to First.
    move.redo();
    EXPECT_EQ(parentOf(moved), second.value());
    move.undo();
    ASSERT_EQ(move.result(), kVXNoErr);
    EXPECT_EQ(parentOf(moved), first.value());
    // The album's own photos are untouched by the moves; only its parent changes.
    EXPECT_EQ(memberGuids(moved), guids({0}));

    // An invalid target key stands for the top level. Afterwards the album has no parent guid and
    // its membership list is empty, so no trace of First is left on it.
    BRUndoCmdMoveAlbum top(nullptr, VXExploreKey(), {moved});
    ASSERT_TRUE(top.prepare());
    top.redo();
    EXPECT_EQ(parentOf(moved), QString());
    VXExploreAlbum* read = readAlbum(moved);
    EXPECT_TRUE(read->albumMembership().isEmpty());
    read->Release();
    top.undo();
    EXPECT_EQ(parentOf(moved), first.value());

    // Into itself or its own sub-album: nothing.
    BRUndoCmdMoveAlbum into(nullptr, child, {moved});
    // Prepare accepts this target and redo then changes nothing. Child lies inside Moved, so
    // carrying out the move would make each the ancestor of the other and cut both off from First.
    ASSERT_TRUE(into.prepare());
    into.redo();
    EXPECT_EQ(parentOf(moved), first.value());
    EXPECT_EQ(parentOf(child), moved.value());

    // Prepare already refuses an empty list of albums, and in the next case a target key that no
    // album has.
    BRUndoCmdMoveAlbum none(nullptr, VXExploreKey(), {});
    EXPECT_FALSE(none.prepare());
    BRUndoCmdMoveAlbum gone(nullptr, VXExploreKey("nope", VXExploreKey::kOriginCatalog, 3), {moved});
    EXPECT_FALSE(gone.prepare());
}

TEST_F(AlbumCmds, CreateMakesALastChildAndFailedParentWriteLeavesNothing) {
    const VXExploreKey parent = makeAlbum("Parent", VXExploreKey(), {});
    makeAlbum("Older", parent, {});
    BRUndoCmdCreateAlbum create(nullptr);
    BRAlbumParams params;
    params.name = "New";
    params.parentKey = parent;
    params.addSelected = true;
    QList<VXPhotoLocation*> items = {VXPhotoLocation::createWithKey(keyOf(1), VXQtPath(photoPath(1)))};
    // Create does its work at once, without a redo. Since addSelected is set, the items passed
    // along become members of the new album. The test keeps its own reference on them and releases
    // it near the end.
    ASSERT_EQ(create.create(params, items), kVXNoErr);
    const VXExploreKey made = create.albumKey();
    ASSERT_TRUE(made.isValid());
    EXPECT_EQ(parentOf(made), parent.value());
    EXPECT_EQ(memberGuids(made), guids({1}));
    create.undo();
    EXPECT_FALSE(albumExists(made));

    // The parent cannot be written: the new album goes again.
    QList<VXExploreKey> before;
    catalog()->albums(&before);
    BRUndoCmdCreateAlbum failing(nullptr);
    // The new album hangs below its parent, so creating it also writes the parent. Failing just
    // that write leaves a moment where the new album exists without a place, and it has to be
    // removed again.
    failWrites("update", parent.value());
    EXPECT_EQ(failing.create(params, {}), kVXErrDiskFull);
    clearFaults();
    QList<VXExploreKey> after;
    catalog()->albums(&after);
    // The failed command gives out no key to look up, so the number of albums before and after
    // shows that nothing stayed behind.
    EXPECT_EQ(after.size(), before.size());
    EXPECT_FALSE(failing.albumKey().isValid());

    BRAlbumParams unnamed;
    // The parameters are left without a name, which is refused with its own code.
    EXPECT_EQ(failing.create(unnamed, {}), kVXErrBadArgument);
    for (VXPhotoLocation* l : items)
        l->Release();
    // Without the pane's dialog nothing is asked and nothing made.
    EXPECT_FALSE(failing.prepare(nullptr, true, VXExploreKey(), {}));
}

namespace {

// Receives the calls the publish command makes to its owner and writes them down. The method is
// marked invokable so that it can be called by name through Qt's meta-object system. Q_OBJECT in a
// source file is also why the moc output is included at the end.
class PublishOwner : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE int setAlbumPublished(const QString& id, bool publish) {
        // The entry joins guid and direction, for example "<guid>:true" for publishing, so one
        // list records both.
        calls << id + (publish ? ":true" : ":false");
        return 0;
    }
    QStringList calls;
};

} // namespace

TEST_F(AlbumCmds, PublishReachesEachNestedAlbumOnceAndUndoClearsIt) {
    const VXExploreKey top = makeAlbum("Top", VXExploreKey(), {});
    const VXExploreKey a = makeAlbum("A", top, {});
    const VXExploreKey b = makeAlbum("B", a, keysOf({0}));
    PublishOwner owner;
    BRUndoCmdPublishAlbum publish(&owner, top.value(), true);
    publish.redo();
    ASSERT_EQ(publish.result(), kVXNoErr);
    // The order is from the outside in: Top, then A inside it, then B inside A. Three calls at the
    // owner mean that no album was reported twice.
    EXPECT_EQ(publish.identifiers(), (QStringList{top.value(), a.value(), b.value()}));
    EXPECT_EQ(owner.calls.size(), 3);
    for (const VXExploreKey& k : {top, a, b}) {
        VXExploreAlbum* read = readAlbum(k);
        EXPECT_TRUE(read->published());
        read->Release();
    }
    publish.undo();
    VXExploreAlbum* read = readAlbum(b);
    EXPECT_FALSE(read->published());
    read->Release();
    // Undo has to tell the owner as well as clear the mark in the catalog. The last call it makes
    // is for B, the innermost album.
    EXPECT_EQ(owner.calls.last(), b.value() + ":false");
}

TEST_F(AlbumCmds, DeleteWithNestedAlbumsAndUndoRestoresEveryMembership) {
    const VXExploreKey holder = makeAlbum("Holder", VXExploreKey(), {});
    const VXExploreKey album = makeAlbum("Gone", holder, keysOf({0, 1}));
    const VXExploreKey nested = makeAlbum("Nested", album, keysOf({1, 2}));
    const VXExploreKey deeper = makeAlbum("Deeper", nested, keysOf({3}));
    VXExploreKey smart;
    VXExploreSearchNodeOwner node(new VXExploreSearchNode());
    ASSERT_EQ(catalog()->createSmartAlbum("Smart", nested, node.get(), &smart), kVXNoErr);

    BRUndoCmdDeleteAlbum del(nullptr, album);
    // The album is read before redo, and the question whether it belongs to the cloud service is
    // put after that reading.
    ASSERT_EQ(del.readAlbum(), kVXNoErr);
    ASSERT_FALSE(del.isNimbrelAlbum());
    del.redo();
    ASSERT_EQ(del.result(), kVXNoErr);
    // The four records are Gone, Nested, Deeper and the smart album inside Nested. Holder lies
    // above the deleted album and is not among them.
    EXPECT_EQ(del.recordKeys().size(), 4);
    for (const VXExploreKey& k : {album, nested, deeper, smart})
        EXPECT_FALSE(albumExists(k));
    EXPECT_TRUE(membershipOf(keyOf(1)).isEmpty());

    del.undo();
    ASSERT_EQ(del.result(), kVXNoErr);
    for (const VXExploreKey& k : {album, nested, deeper, smart})
        EXPECT_TRUE(albumExists(k));
    EXPECT_EQ(parentOf(album), holder.value());
    EXPECT_EQ(parentOf(smart), nested.value());
    EXPECT_EQ(memberGuids(nested), guids({1, 2}));
    // Photo 1 was in both Gone and Nested, so two links have to return. Bringing back the album
    // records without the links on the photos would leave this at 0.
    EXPECT_EQ(membershipOf(keyOf(1)).size(), 2);
    EXPECT_EQ(membershipOf(keyOf(3)), QStringList{deeper.value()});

    del.redo(); // the same set again
    for (const VXExploreKey& k : {album, nested, deeper, smart})
        EXPECT_FALSE(albumExists(k));
    del.undo();
    EXPECT_TRUE(albumExists(deeper));

    // Deleted meanwhile: nothing to do, no failure.
    EXPECT_EQ(
        BRUndoCmdDeleteAlbum::deleteAlbum(nullptr, VXExploreKey("nope", VXExploreKey::kOriginCatalog, 3)),
        kVXNoErr);
}

TEST_F(AlbumCmds, VerificationMarksMissingFilesAndSkipsVersions) {
    VXExploreKey version;
    ASSERT_EQ(catalog()->createVersion(keyOf(1), "v1", &version), kVXNoErr);
    const VXExploreKey album =
        makeAlbum("Checked", VXExploreKey(), QList<VXExploreKey>{keyOf(0), keyOf(1), version});
    // Reads the mark stored in the catalog, not the disk. The mark follows a file that came or
    // went only once a verification has run.
    auto existsMark = [&](const VXExploreKey& key) {
        VXExploreBaseItem* item = nullptr;
        EXPECT_EQ(catalog()->readCopy(key, 0, &item), kVXNoErr);
        const bool exists = item && item->exists();
        if (item) item->Release();
        return exists;
    };
    // Photo 1's file is moved away while a version of it is in the same album. Only the photo
    // counts as changed; the version is passed over and keeps its mark.
    ASSERT_TRUE(QFile::rename(photoPath(1), photoPath(1) + ".away"));
    BRVerifyAlbumCmd check(album);
    ASSERT_EQ(check.runWithProgress(), kVXNoErr);
    EXPECT_EQ(check.changedCount(), 1);
    EXPECT_FALSE(existsMark(keyOf(1)));
    EXPECT_TRUE(existsMark(keyOf(0)));
    EXPECT_TRUE(existsMark(version));
    ASSERT_EQ(check.runInline(), kVXNoErr);
    EXPECT_EQ(check.changedCount(), 0); // only changes are written
    ASSERT_TRUE(QFile::rename(photoPath(1) + ".away", photoPath(1)));
    ASSERT_EQ(check.runInline(), kVXNoErr);
    EXPECT_TRUE(existsMark(keyOf(1)));

    BRVerifyAlbumCmd empty(makeAlbum("Empty", VXExploreKey(), {}));
    EXPECT_EQ(empty.runInline(), kVXNoErr);
    // The failure needs something to write. Photo 0 still has its mark, so its file is moved away
    // first; without that the run would find no change and never meet the fault.
    ASSERT_TRUE(QFile::rename(photoPath(0), photoPath(0) + ".away"));
    failWrites("update", keyOf(0).value());
    EXPECT_EQ(check.runInline(), kVXErrDiskFull);
}

TEST_F(AlbumCmds, LegacyImportMakesUniqueNamesAndSkipsTrash) {
    makeAlbum("Trip", VXExploreKey(), {});
    makeAlbum("Trip 2", VXExploreKey(), {});
    QDir().mkpath(albumsDir() + "/__trash__");
    // The name set inside the file is "ignored" on purpose: the imported albums are expected to be
    // named after their files.
    auto write = [&](const QString& file, std::initializer_list<int> photos) {
        auto* album = new BRAlbum();
        album->setName("ignored");
        for (int i : photos)
            album->addPath(VXQtPath(photoPath(i)), QDateTime::currentDateTime());
        EXPECT_EQ(album->save(VXQtPath(albumsDir() + "/" + file)), kVXNoErr);
        album->Release();
    };
    // Two files of one name ("%54" is an escaped "T"), a damaged one and
    // one in the trash.
    write("Trip.album", {0, 1});
    write("%54rip.album", {2});
    write("__trash__/Thrown.album", {3});
    QFile damaged(albumsDir() + "/Broken.album");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The plist breaks off inside a string. The import still makes an album named after this file
    // and reports success, so one damaged file does not stop the others.
    damaged.write(
        "<plist><dict><key>AlbumPhotoList</key><array><dict><key>AlbumPhotoPathKey</key><string>00");
    damaged.close();
    QStringList created;
    EXPECT_EQ(BRLegacyAlbumImportCmd::importLegacyAlbumsInline(&created), kVXNoErr);
    // "%54rip.album" sorts first.
    EXPECT_EQ(created, (QStringList{"Trip 3", "Broken", "Trip 4"}));
    VXExploreKey key;
    ASSERT_EQ(catalog()->albumForName("Trip 3", &key), kVXNoErr);
    EXPECT_EQ(memberGuids(key), guids({2}));
    ASSERT_EQ(catalog()->albumForName("Trip 4", &key), kVXNoErr);
    EXPECT_EQ(memberGuids(key), guids({0, 1}));
    EXPECT_EQ(catalog()->albumForName("Thrown", &key), kVXErrNotFound);

    // Under the progress, as the plug-in runs it.
    EXPECT_EQ(BRLegacyAlbumImportCmd::importLegacyAlbums(nullptr), kVXNoErr);
    QList<VXExploreKey> albums;
    catalog()->albums(&albums);
    // Two albums were made by the test and each import adds three. The second import takes the
    // same files again under new names, and the one in the trash is left out both times.
    EXPECT_EQ(albums.size(), 2 + 3 + 3);
}

TEST_F(AlbumCmds, APublishedAlbumCountsItsPhotosAndIsDeletedOnlyWhenTheUserAgrees) {
    scalora_test::FakeNimbrelScope cloud(catalog());
    const VXExploreKey album = makeAlbum("Shared", VXExploreKey(), {});
    // The mark is written straight to the album, without the publish command, so only the effect
    // of adding and removing photos is measured.
    updateItem(album, kVXExploreWriteCloud,
               [](VXExploreBaseItem* item) { item->setNimbrelState(kVXExploreNimbrelPublished); });
    BRUndoCmdAddToAlbum add(nullptr, album, keysOf({0, 1}));
    bool ok = false;
    ASSERT_EQ(add.prepare(ok), kVXNoErr);
    add.redo();
    ASSERT_EQ(add.result(), kVXNoErr);
    // The pair holds the photo's cloud state and its reference count, which follows the published
    // albums it is in: 1 after the add, 0 after its undo.
    auto cloudOf = [&](int photo) {
        VXExploreBaseItem* item = nullptr;
        EXPECT_EQ(catalog()->readCopy(keyOf(photo), 0, &item), kVXNoErr);
        const QPair<int, int> state{item->getNimbrel(), item->nimbrelRefCount()};
        item->Release();
        return state;
    };
    EXPECT_EQ(cloudOf(0), qMakePair(int(kVXExploreNimbrelPublished), 1));
    add.undo();
    EXPECT_EQ(cloudOf(0).second, 0);
    add.redo();
    BRUndoCmdDeleteFromAlbum remove(nullptr, album, true, keysOf({1}));
    remove.redo();
    EXPECT_EQ(cloudOf(1), qMakePair(int(kVXExploreNimbrelNone), 0)); // its last published album

    QStringList asked;
    int answer = QMessageBox::No;
    // The responder reads answer by reference, so changing the variable later switches the reply
    // from No to Yes. For the same reason it has to be taken out before the locals it uses go
    // away.
    TessolDialogSeam::setResponder([&](const TessolDialogRequest& request) {
        asked << request.title;
        return answer;
    });
    // Declining is no failure: the code is kVXNoErr although the album is still there. A caller
    // cannot tell from the code alone whether anything was deleted.
    EXPECT_EQ(BRUndoCmdDeleteAlbum::deleteAlbum(nullptr, album), kVXNoErr);
    EXPECT_TRUE(albumExists(album));
    EXPECT_TRUE(cloud.fake().requests("unpublishObject").isEmpty());
    answer = QMessageBox::Yes;
    EXPECT_EQ(BRUndoCmdDeleteAlbum::deleteAlbum(nullptr, album), kVXNoErr);
    TessolDialogSeam::setResponder(nullptr);
    EXPECT_EQ(asked, (QStringList{"Delete Album", "Delete Album"}));
    EXPECT_FALSE(albumExists(album));
    // Exactly one request goes out, and only after the user agreed; declining sent none.
    ASSERT_EQ(cloud.fake().requests("unpublishObject").size(), 1);
    EXPECT_EQ(cloud.fake().requests("unpublishObject").first().globalID, album.value());
}

TEST_F(AlbumCmds, APublishedAlbumGoesAloneItsNestedAlbumsMoveUpToItsHolder) {
    scalora_test::FakeNimbrelScope cloud(catalog());
    TessolDialogSeam::setResponder([](const TessolDialogRequest&) { return int(QMessageBox::Yes); });
    struct Row {
        const char* what;
        bool inHolder;
        bool cloudObject; // an album of the cloud-sync service, not one published from here
    };
    const Row rows[] = {
        {"published, at the top level", false, false},
        {"published, inside another album", true, false},
        {"the cloud-sync service's own", false, true},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The number keeps album names distinct from row to row, as all rows share one catalog.
        const QString tag = QString::number(++n);
        const VXExploreKey holder =
            row.inHolder ? makeAlbum("Holder " + tag, VXExploreKey(), {}) : VXExploreKey();
        const VXExploreKey shared = makeAlbum("Shared " + tag, holder, keysOf({3}));
        updateItem(shared, kVXExploreWriteCloud, [&](VXExploreBaseItem* item) {
            if (row.cloudObject)
                item->setNimbrel(true);
            else
                item->setNimbrelState(kVXExploreNimbrelPublished);
        });
        const VXExploreKey kept = makeAlbum("Kept " + tag, shared, keysOf({0, 1}));
        const VXExploreKey deeper = makeAlbum("Deeper " + tag, kept, keysOf({2}));
        VXExploreKey smart;
        VXExploreSearchNodeOwner node(new VXExploreSearchNode());
        ASSERT_EQ(catalog()->createSmartAlbum("Smart " + tag, shared, node.get(), &smart), kVXNoErr);
        // Earlier requests are dropped so that the list checked below holds just what the deletion
        // sent.
        cloud.fake().clearRequests();

        EXPECT_EQ(BRUndoCmdDeleteAlbum::deleteAlbum(nullptr, shared), kVXNoErr);
        EXPECT_FALSE(albumExists(shared));
        EXPECT_EQ(cloud.fake().requestIDs("unpublishObject"), QStringList{shared.value()});
        for (const VXExploreKey& k : {kept, deeper, smart})
            EXPECT_TRUE(albumExists(k));
        // The direct children, Kept and the smart album, move to the parent of the deleted album.
        // Without a holder both sides are empty, which is the top level. Deeper stays where it
        // was, inside Kept.
        EXPECT_EQ(parentOf(kept), holder.value());
        EXPECT_EQ(parentOf(smart), holder.value());
        EXPECT_EQ(parentOf(deeper), kept.value());
        EXPECT_EQ(memberGuids(kept), guids({0, 1}));
        EXPECT_EQ(membershipOf(keyOf(0)), QStringList{kept.value()});
        EXPECT_EQ(membershipOf(keyOf(2)), QStringList{deeper.value()});
        // Photo 3 was in the deleted album itself and in no other, so it ends with no membership,
        // while the photos of the nested albums keep theirs.
        EXPECT_TRUE(membershipOf(keyOf(3)).isEmpty());
        EXPECT_EQ(albumExists(holder), row.inHolder);
        // Each row starts with photos in no album (the sub-album goes along).
        for (const VXExploreKey& k : {kept, smart})
            ASSERT_EQ(catalog()->removeItem(k, QString()), kVXNoErr);
    }

    // A nested album that cannot be moved out: nothing is removed.
    const VXExploreKey shared = makeAlbum("Stuck", VXExploreKey(), {});
    updateItem(shared, kVXExploreWriteCloud,
               [](VXExploreBaseItem* item) { item->setNimbrelState(kVXExploreNimbrelPublished); });
    const VXExploreKey kept = makeAlbum("Stuck inside", shared, keysOf({0}));
    // The nested album is moved out before its holder is removed. When that move cannot be
    // written, the deletion has to stop there, or Kept would be left with a parent that no longer
    // exists.
    failWrites("update", kept.value());
    EXPECT_EQ(BRUndoCmdDeleteAlbum::deleteAlbum(nullptr, shared), kVXErrDiskFull);
    clearFaults();
    TessolDialogSeam::setResponder(nullptr);
    EXPECT_TRUE(albumExists(shared));
    EXPECT_EQ(parentOf(kept), shared.value());
    EXPECT_EQ(memberGuids(kept), guids({0}));
}

TEST_F(AlbumCmds, TheGridRefreshesWhenItShowsTheAlbumAPhotoWentInOrOutOf) {
    brtest::FakeHost host;
    BRController controller(&host);
    brtest::FakeGrid grid;
    controller.setGridLink(&grid);
    const VXExploreKey shown = makeAlbum("Shown", VXExploreKey(), keysOf({0}));
    const VXExploreKey sub = makeAlbum("Sub", shown, {});
    const VXExploreKey subSub = makeAlbum("Sub sub", sub, {});
    const VXExploreKey other = makeAlbum("Other", VXExploreKey(), {});
    // The key of the view location decides which album counts as shown. The grid link only records
    // the refreshes it is asked for.
    controller.viewLocation()->setKey(shown);

    struct Row {
        const char* what;
        VXExploreKey album;
        QList<VXExploreKey> keys;
        bool subAlbumContents;
        QList<int> refreshes; // after the add, then after its undo
    };
    // An add refreshes only if it changed something the grid shows. Photo 0 is a member already,
    // so neither the add nor its undo refreshes. Albums below the shown one matter only while
    // sub-album contents are shown, at any depth, and an unrelated album does not matter even
    // then.
    const Row rows[] = {
        {"the album shown", shown, keysOf({1}), false, {500, 500}},
        {"members already", shown, keysOf({0}), false, {}},
        {"a sub-album, its photos not shown", sub, keysOf({2}), false, {}},
        {"a sub-album's sub-album, its photos shown", subSub, keysOf({3}), true, {500, 500}},
        {"another album", other, keysOf({1}), true, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ(controller.setShowSubfolders(row.subAlbumContents), kVXNoErr);
        // The recorded list starts empty for each row, after the subfolder switch, so that a
        // refresh caused by the switch cannot be counted.
        grid.refreshes.clear();
        BRUndoCmdAddToAlbum add(&controller, row.album, row.keys);
        bool ok = false;
        ASSERT_EQ(add.prepare(ok), kVXNoErr);
        add.redo();
        ASSERT_EQ(add.result(), kVXNoErr);
        add.undo();
        ASSERT_EQ(add.result(), kVXNoErr);
        EXPECT_EQ(grid.refreshes, row.refreshes);
    }

    // Taking photos out of the album shown refreshes at once, either way.
    ASSERT_EQ(controller.setShowSubfolders(false), kVXNoErr);
    grid.refreshes.clear();
    BRUndoCmdDeleteFromAlbum remove(&controller, shown, false, keysOf({0}));
    remove.redo();
    ASSERT_EQ(remove.result(), kVXNoErr);
    remove.undo();
    ASSERT_EQ(remove.result(), kVXNoErr);
    EXPECT_EQ(grid.refreshes, (QList<int>{0, 0}));
    grid.refreshes.clear();
    // The photo is put in through the catalog directly, so no add command takes part and the list
    // of refreshes concerns the removal alone.
    ASSERT_EQ(catalog()->addItemsToAlbum(other, keysOf({1})), kVXNoErr);
    BRUndoCmdDeleteFromAlbum elsewhere(&controller, other, false, keysOf({1}));
    elsewhere.redo();
    ASSERT_EQ(elsewhere.result(), kVXNoErr);
    // Shows that the removal really took place, so the empty refresh list means the album is not
    // shown and not that nothing happened.
    EXPECT_TRUE(memberGuids(other).isEmpty());
    EXPECT_TRUE(grid.refreshes.isEmpty());
    // Nothing shown, or no key: nothing refreshes.
    EXPECT_FALSE(controller.refreshGridIfShowing(VXExploreKey(), 0));
    controller.viewLocation()->setKey(VXExploreKey());
    EXPECT_FALSE(controller.refreshGridIfShowing(shown, 0));
    EXPECT_TRUE(grid.refreshes.isEmpty());
}

TEST_F(AlbumCmds, AlbumsDeletedMeanwhileGiveCodesAndChangeNothing) {
    const VXExploreKey album = makeAlbum("Short-lived", VXExploreKey(), {keyOf(0)});
    const VXExploreKey moved = makeAlbum("Moved", VXExploreKey(), {});
    BRUndoCmdAddToAlbum add(nullptr, album, keysOf({1}));
    bool ok = false;
    ASSERT_EQ(add.prepare(ok), kVXNoErr);
    BRUndoCmdMoveAlbum move(nullptr, album, {moved});
    ASSERT_TRUE(move.prepare());
    BRUndoCmdDeleteFromAlbum remove(nullptr, album, true, keysOf({0}));
    BRVerifyAlbumCmd check(album);
    // All four commands were built while the album existed, and add and move were prepared too. It
    // disappears only now, so redo has to look again and cannot rely on what prepare found.
    ASSERT_EQ(catalog()->removeItem(album, QString()), kVXNoErr);

    add.redo();
    EXPECT_EQ(add.result(), kVXErrNotFound);
    EXPECT_TRUE(membershipOf(keyOf(1)).isEmpty());
    move.redo();
    EXPECT_EQ(move.result(), kVXErrNotFound);
    EXPECT_EQ(parentOf(moved), QString());
    // Taking photos out of an album that is gone counts as done, and so does verifying it. Adding
    // and moving need the album as a target and report that it was not found.
    remove.redo();
    EXPECT_EQ(remove.result(), kVXNoErr);
    EXPECT_EQ(check.runInline(), kVXNoErr);
}

TEST_F(AlbumCmds, TheBrowseModuleImportsAlbumFilesAtItsFirstStartOnly) {
    QDir().mkpath(albumsDir());
    auto write = [&](const QString& name) {
        auto* album = new BRAlbum();
        album->addPath(VXQtPath(photoPath(0)), QDateTime::currentDateTime());
        EXPECT_EQ(album->save(VXQtPath(albumsDir() + "/" + name + ".album")), kVXNoErr);
        album->Release();
    };
    write("First visit");
    // The flag is set by hand so that the first activation counts as the first start. The module
    // clears it itself, as checked after the first round.
    SXSettings::sharedInstance()->setBrowseIsFirstLaunch(true);
    brtest::FakeHost host;
    BRPlugin plugin;
    ASSERT_EQ(plugin.startup(&host, nullptr), kVXNoErr);
    KMFRunInfo run;
    ASSERT_EQ(plugin.activate(run), kVXNoErr);
    plugin.deactivate(run, KMFExitMode(0));
    VXExploreKey key;
    ASSERT_EQ(catalog()->albumForName("First visit", &key), kVXNoErr);
    EXPECT_EQ(memberGuids(key), guids({0}));
    EXPECT_FALSE(SXSettings::sharedInstance()->browseIsFirstLaunch());

    // The second file appears after the flag was cleared, and activating the same module again
    // must not pick it up.
    write("Later");
    ASSERT_EQ(plugin.activate(run), kVXNoErr);
    plugin.deactivate(run, KMFExitMode(0));
    plugin.shutdown();
    EXPECT_EQ(catalog()->albumForName("Later", &key), kVXErrNotFound);
    QList<VXExploreKey> albums;
    catalog()->albums(&albums);
    // One album also shows that the first file was not imported twice. Importing leaves the files
    // where they are, so a second import would have brought the count to 3.
    EXPECT_EQ(albums.size(), 1);
}

#include "test_bralbumcmds.moc"
