// What the catalog knows of a photo or folder survives a trip to the trash
// and back (records, labels, versions, album places, folder covers), and a
// copy takes its photo's label, versions and albums along. Read back from
// the catalog database after each step.

#include "file_fixture.h"
#include "sxexploreitemanddescendants.h"
#include "sxfileop.h"
#include "sxfileopservice.h"
#include "sxutils.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreService.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolKeyMimeType.h"
#include "catalog_fixture.h"
#include "settings_fixture.h"

namespace {

using testfiles::write;

class CatalogState : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        QDir(qEnvironmentVariable("XDG_DATA_HOME") + "/Trash").removeRecursively();
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.path() + "/store"), kVXNoErr);
        ASSERT_EQ(scalora_test::startSharedSettingsService(mDir.path() + "/settings"), kVXNoErr);
        SXFileOpService::instance()->clearUndoStack();
        // Every question is answered with its accepting button.
        TessolDialogSeam::setResponder([](const TessolDialogRequest& r) {
            const int i = r.customButtons.indexOf("Delete");
            return i >= 0 ? TessolDialogSeam::customButtonAnswer(i) : int(QMessageBox::Ok);
        });

        write(p("shoot/IMG_1.CR2"), "raw bytes");
        write(p("shoot/IMG_1.xmp"), "<xmp/>");
        write(p("shoot/a.jpg"), "jpeg");
        bool found = false;
        ASSERT_EQ(catalog()->discoverPhoto(VXQtPath(p("shoot/a.jpg")), &found), kVXNoErr);
        ASSERT_EQ(catalog()->discoverPhoto(VXQtPath(p("shoot/IMG_1.CR2")), &found), kVXNoErr);
        mRaw = keyOf("shoot/IMG_1.CR2");
        mJpeg = keyOf("shoot/a.jpg");
        mFolder = keyOf("shoot", true);
        ASSERT_TRUE(mRaw.isValid() && mJpeg.isValid() && mFolder.isValid());
        setLabel(mRaw, "Red");
        ASSERT_EQ(catalog()->createVersion(mRaw, "Warm", &mVersion), kVXNoErr);
        ASSERT_EQ(catalog()->createAlbum("Trip", VXExploreKey(), {mJpeg, mRaw}, &mAlbum), kVXNoErr);
        VXExploreFolder* folder = nullptr;
        ASSERT_EQ(catalog()->readFolderCopy(mFolder, &folder), kVXNoErr);
        folder->setPreviewPhoto(mRaw);
        ASSERT_EQ(catalog()->update(folder, kVXExploreWriteFolder, "test"), kVXNoErr);
        folder->Release();
    }
    void TearDown() override {
        TessolDialogSeam::setResponder({});
        SXFileOpService::instance()->clearUndoStack();
        catalog()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
        if (VXNDService* nd = VXNDService::sharedInstance()) nd->shutdown();
        VXNDService::setSharedInstance(nullptr);
    }
    // A photo's stored settings by key, read back from the settings database.
    static QMap<QString, QByteArray> settingsOf(const VXExploreKey& key) {
        QMap<QString, QByteArray> byKey;
        VXExploreBaseItem* item = nullptr;
        if (VXExploreService::sharedInstance()->readCopy(key, 0, &item) != kVXNoErr || !item) return byKey;
        VXNDService::sharedInstance()->getAllSettingsForPhoto(item->guid(), &byKey);
        item->Release();
        return byKey;
    }
    static void storeSettings(const VXExploreKey& key, const QMap<QString, QByteArray>& byKey) {
        VXExploreBaseItem* item = nullptr;
        ASSERT_EQ(VXExploreService::sharedInstance()->readCopy(key, 0, &item), kVXNoErr);
        ASSERT_EQ(VXNDService::sharedInstance()->setAllSettingsForPhoto(item->guid(), byKey, "test", false),
                  kVXNoErr);
        item->Release();
    }
    VXExploreService* catalog() { return VXExploreService::sharedInstance(); }
    QString p(const QString& rel) const { return mDir.path() + "/" + rel; }
    VXExploreKey keyOf(const QString& rel, bool folder = false) {
        VXExploreKey key;
        catalog()->keyFromPath(VXQtPath(p(rel), folder), &key);
        return key;
    }
    void setLabel(const VXExploreKey& key, const QString& label) {
        VXExploreBaseItem* item = nullptr;
        ASSERT_EQ(catalog()->readCopy(key, 0, &item), kVXNoErr);
        VXExploreMetadata m = item->metadata();
        m.setLabel(label);
        item->setMetadata(m);
        ASSERT_EQ(catalog()->update(item, kVXExploreWriteProperties, "test"), kVXNoErr);
        item->Release();
    }
    QString labelOf(const VXExploreKey& key) {
        VXExploreBaseItem* item = nullptr;
        if (catalog()->readCopy(key, 0, &item) != kVXNoErr || !item) return "<none>";
        const QString label = item->metadata().label;
        item->Release();
        return label;
    }
    QStringList versionNames(const VXExploreKey& photo) {
        QList<VXExploreKey> versions;
        catalog()->versionsOfPhoto(photo, &versions);
        QStringList names;
        for (const VXExploreKey& v : versions) {
            VXExploreBaseItem* item = nullptr;
            catalog()->readCopy(v, 0, &item);
            names << (item ? item->name() : QString("<gone>"));
            if (item) item->Release();
        }
        return names;
    }
    QList<VXExploreKey> albumItems() {
        QList<VXExploreKey> items;
        catalog()->albumItems(mAlbum, &items);
        return items;
    }
    VXExploreKey cover() {
        VXExploreFolder* folder = nullptr;
        catalog()->readFolderCopy(mFolder, &folder);
        const VXExploreKey key = folder ? folder->previewPhoto() : VXExploreKey();
        if (folder) folder->Release();
        return key;
    }
    SXFileOpItemGroups rawGroup() {
        SXFileOpItemGroup g;
        SXFileOpLocation photo = SXFileOpLocation::forPath(VXQtPath(p("shoot/IMG_1.CR2")));
        g.addItem(photo, VXQtPath(), false);
        g.addItem(SXFileOpLocation::forPath(VXQtPath(p("shoot/IMG_1.xmp"))), VXQtPath(), false,
                  SXFileOpItem::kCompanion);
        SXFileOpItemGroups groups;
        groups.groups.append(g);
        return groups;
    }

    QTemporaryDir mDir{qEnvironmentVariable("SCALORA_TEST_TMP") + "/state-XXXXXX"};
    VXExploreKey mRaw, mJpeg, mFolder, mVersion, mAlbum;
};

} // namespace

TEST_F(CatalogState, SnapshotHoldsTheItemItsVersionsAlbumPlacesAndCovers) {
    SXExploreItemAndDescendants photo;
    ASSERT_EQ(photo.capture(VXQtPath(p("shoot/IMG_1.CR2"))), kVXNoErr);
    ASSERT_EQ(photo.items().size(), 2); // the photo and its version
    ASSERT_EQ(photo.memberships().size(), 1);
    EXPECT_EQ(photo.memberships()[0].album, mAlbum);
    EXPECT_EQ(photo.memberships()[0].position, 1);
    ASSERT_EQ(photo.containerPreviews().size(), 1);
    EXPECT_EQ(photo.containerPreviews()[0].container, mFolder);

    // Copies share the records; each copy keeps them alive on its own.
    auto copy = std::make_unique<SXExploreItemAndDescendants>(photo);
    photo = SXExploreItemAndDescendants();
    EXPECT_TRUE(photo.isEmpty());
    EXPECT_EQ(copy->items()[0]->guid(), mRaw.value());

    SXExploreItemAndDescendants folder;
    ASSERT_EQ(folder.capture(VXQtPath(p("shoot"), true)), kVXNoErr);
    EXPECT_EQ(folder.items().size(), 4); // folder, two photos, one version
    EXPECT_EQ(folder.items()[0]->type(), kVXExploreItemFolder);
    // A path the catalog does not know gives an empty snapshot, no failure.
    SXExploreItemAndDescendants none;
    EXPECT_EQ(none.capture(VXQtPath(p("shoot/IMG_1.xmp"))), kVXNoErr);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.capture(VXQtPath()), kVXErrBadArgument);
}

TEST_F(CatalogState, UndoOfTrashBringsBackRecordsLabelVersionAlbumPlaceAndCover) {
    SXFileOpService* service = SXFileOpService::instance();
    ASSERT_EQ(service->deleteGroups(rawGroup()), kVXNoErr);
    EXPECT_FALSE(keyOf("shoot/IMG_1.CR2").isValid());
    EXPECT_EQ(catalog()->exists(mVersion), kVXErrNotFound);
    EXPECT_EQ(albumItems(), QList<VXExploreKey>{mJpeg});

    service->undo();
    ASSERT_TRUE(QFileInfo::exists(p("shoot/IMG_1.CR2")));
    EXPECT_EQ(keyOf("shoot/IMG_1.CR2"), mRaw); // the same record, so settings still find it
    EXPECT_EQ(labelOf(mRaw), "Red");
    EXPECT_EQ(versionNames(mRaw), QStringList{"Warm"});
    EXPECT_EQ(albumItems(), (QList<VXExploreKey>{mJpeg, mRaw})); // at its old place
    EXPECT_EQ(cover(), mRaw);

    // Redo and undo again: the snapshot of the first run still serves.
    service->redo();
    EXPECT_FALSE(keyOf("shoot/IMG_1.CR2").isValid());
    service->undo();
    EXPECT_EQ(keyOf("shoot/IMG_1.CR2"), mRaw);
    EXPECT_EQ(albumItems(), (QList<VXExploreKey>{mJpeg, mRaw}));
}

TEST_F(CatalogState, UndoOfAFolderInTheTrashBringsBackEverythingBelowIt) {
    SXFileOpItemGroups groups;
    SXFileOpItemGroup g;
    g.addItem(SXFileOpLocation::forPath(VXQtPath(p("shoot"), true)), VXQtPath(), false);
    groups.groups.append(g);
    SXFileOpService* service = SXFileOpService::instance();
    ASSERT_EQ(service->deleteGroups(groups), kVXNoErr);
    EXPECT_FALSE(QFileInfo::exists(p("shoot")));
    EXPECT_FALSE(keyOf("shoot", true).isValid());
    EXPECT_TRUE(albumItems().isEmpty());

    service->undo();
    EXPECT_EQ(keyOf("shoot", true), mFolder);
    EXPECT_EQ(keyOf("shoot/IMG_1.CR2"), mRaw);
    EXPECT_EQ(keyOf("shoot/a.jpg"), mJpeg);
    EXPECT_EQ(labelOf(mRaw), "Red");
    EXPECT_EQ(versionNames(mRaw), QStringList{"Warm"});
    EXPECT_EQ(albumItems(), (QList<VXExploreKey>{mJpeg, mRaw}));
    EXPECT_EQ(cover(), mRaw);
}

TEST_F(CatalogState, ACopyTakesLabelVersionsAndAlbumsAndReplaceIsUndoneWithItsRecord) {
    SXFileOpItemGroups groups = rawGroup();
    groups.groups[0].destination = VXQtPath(p("dest"), true);
    QDir().mkpath(p("dest"));
    SXFileOpService* service = SXFileOpService::instance();
    ASSERT_EQ(service->copyGroups(groups), kVXNoErr);
    const VXExploreKey copy = keyOf("dest/IMG_1.CR2");
    ASSERT_TRUE(copy.isValid());
    EXPECT_NE(copy, mRaw);
    EXPECT_EQ(labelOf(copy), "Red");
    EXPECT_EQ(versionNames(copy), QStringList{"Warm"});
    EXPECT_EQ(versionNames(mRaw), QStringList{"Warm"});                // the original keeps its own
    EXPECT_EQ(albumItems(), (QList<VXExploreKey>{mJpeg, mRaw, copy})); // just after its source

    // A duplicate does the same beside the original, its version under a
    // name the folder does not hold yet.
    ASSERT_EQ(service->duplicateGroups(rawGroup()), kVXNoErr);
    const VXExploreKey duplicate = keyOf("shoot/IMG_1 2.CR2");
    ASSERT_TRUE(duplicate.isValid());
    EXPECT_EQ(labelOf(duplicate), "Red");
    EXPECT_EQ(versionNames(duplicate), QStringList{"Warm copy"});
    EXPECT_EQ(versionNames(mRaw), QStringList{"Warm"});
    service->undo();
    EXPECT_FALSE(keyOf("shoot/IMG_1 2.CR2").isValid());

    // Replace: moving a.jpg over a catalogued photo of that name; undo
    // brings back the replaced photo's record with its label.
    write(p("dest/a.jpg"), "older");
    bool found = false;
    ASSERT_EQ(catalog()->discoverPhoto(VXQtPath(p("dest/a.jpg")), &found), kVXNoErr);
    const VXExploreKey older = keyOf("dest/a.jpg");
    setLabel(older, "Blue");
    TessolDialogSeam::setResponder([](const TessolDialogRequest& r) {
        const int i = r.customButtons.indexOf("Replace");
        return i >= 0 ? TessolDialogSeam::customButtonAnswer(i) : int(QMessageBox::Ok);
    });
    SXFileOpItemGroups move;
    SXFileOpItemGroup g;
    g.addItem(SXFileOpLocation::forPath(VXQtPath(p("shoot/a.jpg"))), VXQtPath(), false);
    g.destination = VXQtPath(p("dest"), true);
    move.groups.append(g);
    ASSERT_EQ(service->moveGroups(move), kVXNoErr);
    EXPECT_EQ(keyOf("dest/a.jpg"), mJpeg);
    service->undo();
    EXPECT_EQ(keyOf("shoot/a.jpg"), mJpeg);
    EXPECT_EQ(keyOf("dest/a.jpg"), older);
    EXPECT_EQ(labelOf(older), "Blue");
}

// The edit module keeps a photo's settings under its own key, beside the
// default ones: a copy, a move, a trip to the trash and their undos keep
// every key's settings, not the default ones alone.
TEST_F(CatalogState, EditSettingsOfEveryModuleStayWithACopyAMoveAndTheirUndo) {
    const QMap<QString, QByteArray> edits = {{"com.tessolsoftware.kmf.processplugin5", "exposure +1.0"},
                                             {"default", "crop"}};
    storeSettings(mRaw, edits);
    SXFileOpService* service = SXFileOpService::instance();
    QDir().mkpath(p("dest"));
    QDir().mkpath(p("moved"));

    SXFileOpItemGroups copy = rawGroup();
    copy.groups[0].destination = VXQtPath(p("dest"), true);
    ASSERT_EQ(service->copyGroups(copy), kVXNoErr);
    const VXExploreKey copied = keyOf("dest/IMG_1.CR2");
    ASSERT_TRUE(copied.isValid());
    EXPECT_EQ(settingsOf(copied), edits) << "the copy";
    EXPECT_EQ(settingsOf(mRaw), edits) << "the source";
    ASSERT_EQ(service->duplicateGroups(rawGroup()), kVXNoErr);
    EXPECT_EQ(settingsOf(keyOf("shoot/IMG_1 2.CR2")), edits) << "the duplicate";
    service->undo();

    SXFileOpItemGroups move = rawGroup();
    move.groups[0].destination = VXQtPath(p("moved"), true);
    ASSERT_EQ(service->moveGroups(move), kVXNoErr);
    EXPECT_EQ(keyOf("moved/IMG_1.CR2"), mRaw);
    EXPECT_EQ(settingsOf(mRaw), edits) << "the moved photo";
    service->undo();
    EXPECT_EQ(keyOf("shoot/IMG_1.CR2"), mRaw);
    EXPECT_EQ(settingsOf(mRaw), edits) << "the move undone";

    // In the trash the photo leaves the catalog and its settings go with
    // it (as the catalog's listener removes them); undo puts back each key.
    ASSERT_EQ(service->deleteGroups(rawGroup()), kVXNoErr);
    ASSERT_FALSE(keyOf("shoot/IMG_1.CR2").isValid());
    const QString guid = mRaw.value();
    ASSERT_EQ(VXNDService::sharedInstance()->removeSettingsForPhoto(guid, "test"), kVXNoErr);
    service->undo();
    ASSERT_EQ(keyOf("shoot/IMG_1.CR2"), mRaw);
    EXPECT_EQ(settingsOf(mRaw), edits) << "the trash undone";

    // Settings the photo has again by the time of the undo keep theirs; the
    // missing key is put back.
    ASSERT_EQ(service->deleteGroups(rawGroup()), kVXNoErr);
    ASSERT_EQ(VXNDService::sharedInstance()->removeSettingForPhoto(
                  guid, "com.tessolsoftware.kmf.processplugin5", "test"),
              kVXNoErr);
    ASSERT_EQ(VXNDService::sharedInstance()->setSettingForPhoto(guid, "sidecar", QString(), "test"),
              kVXNoErr);
    service->undo();
    QMap<QString, QByteArray> expected = edits;
    expected["default"] = "sidecar";
    EXPECT_EQ(settingsOf(mRaw), expected);
}

TEST_F(CatalogState, AFolderCopyCarriesWhatEveryPhotoBelowItHas) {
    write(p("shoot/inner/b.jpg"), "inner jpeg");
    bool found = false;
    ASSERT_EQ(catalog()->discoverPhoto(VXQtPath(p("shoot/inner/b.jpg")), &found), kVXNoErr);
    const VXExploreKey inner = keyOf("shoot/inner/b.jpg");
    setLabel(inner, "Green");
    QDir().mkpath(p("dest"));
    SXFileOpItemGroups groups;
    SXFileOpItemGroup g;
    g.addItem(SXFileOpLocation::forPath(VXQtPath(p("shoot"), true)), VXQtPath(), false);
    g.destination = VXQtPath(p("dest"), true);
    groups.groups.append(g);
    SXFileOpService* service = SXFileOpService::instance();
    ASSERT_EQ(service->copyGroups(groups), kVXNoErr);

    // The copy is catalogued, and each photo in it, at any depth, has its
    // source's label, versions and albums; the sources keep their own.
    EXPECT_TRUE(keyOf("dest/shoot", true).isValid());
    const VXExploreKey raw = keyOf("dest/shoot/IMG_1.CR2");
    const VXExploreKey copiedInner = keyOf("dest/shoot/inner/b.jpg");
    ASSERT_TRUE(raw.isValid() && copiedInner.isValid());
    EXPECT_NE(raw, mRaw);
    EXPECT_EQ(labelOf(raw), "Red");
    EXPECT_EQ(labelOf(copiedInner), "Green");
    EXPECT_EQ(versionNames(raw), QStringList{"Warm"});
    EXPECT_EQ(versionNames(mRaw), QStringList{"Warm"});
    const QList<VXExploreKey> album = albumItems();
    ASSERT_EQ(album.size(), 4);
    EXPECT_EQ(album.indexOf(raw), album.indexOf(mRaw) + 1);
    EXPECT_EQ(album.indexOf(keyOf("dest/shoot/a.jpg")), album.indexOf(mJpeg) + 1);

    // Undo takes the copy and its records away, the sources stay.
    service->undo();
    EXPECT_FALSE(QFileInfo::exists(p("dest/shoot")));
    EXPECT_FALSE(keyOf("dest/shoot/IMG_1.CR2").isValid());
    EXPECT_EQ(albumItems(), (QList<VXExploreKey>{mJpeg, mRaw}));
    EXPECT_EQ(labelOf(mRaw), "Red");

    // A copied folder someone added to before the undo is not deleted for
    // good: it goes to the trash with what was added.
    ASSERT_EQ(service->copyGroups(groups), kVXNoErr);
    write(p("dest/shoot/inner/new.txt"), "added after the copy");
    service->undo();
    EXPECT_FALSE(QFileInfo::exists(p("dest/shoot")));
    const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files/shoot";
    EXPECT_TRUE(QFileInfo::exists(trash + "/inner/new.txt"));
    EXPECT_TRUE(QFileInfo::exists(p("shoot/inner/b.jpg")));
}

TEST_F(CatalogState, TheClipboardCarriesFilesOrElseCatalogKeysAndAPasteCopiesOriginalsOnly) {
    QStringList asked;
    TessolDialogSeam::setResponder([&asked](const TessolDialogRequest& r) {
        asked << r.title;
        return int(QMessageBox::Ok);
    });
    QClipboard* board = QApplication::clipboard();
    const QString keyType = QString::fromLatin1(TessolKeyMimeType::kTessolMimeTypeId);
    // Photos with a file here go as file URLs only; a version alone has no
    // file of its own and goes as its key.
    SXUtils::copyToClipboard({mRaw, mVersion, mJpeg});
    ASSERT_TRUE(board->mimeData());
    EXPECT_EQ(board->mimeData()->urls(), (QList<QUrl>{QUrl::fromLocalFile(p("shoot/IMG_1.CR2")),
                                                      QUrl::fromLocalFile(p("shoot/a.jpg"))}));
    EXPECT_FALSE(board->mimeData()->hasFormat(keyType));
    SXUtils::copyToClipboard({mVersion});
    EXPECT_TRUE(SXUtils::clipboardHasItemKeys());
    EXPECT_TRUE(board->mimeData()->urls().isEmpty());
    QList<SXFileOpLocation> locations;
    SXUtils::getPhotoLocationsFromClipboard(&locations);
    ASSERT_EQ(locations.size(), 1);
    EXPECT_TRUE(locations[0].isVersion);
    EXPECT_EQ(locations[0].key, mVersion);
    // An empty list, or keys that name nothing, leave the clipboard as it was.
    SXUtils::copyToClipboard({});
    SXUtils::copyToClipboard({VXExploreKey()});
    EXPECT_TRUE(SXUtils::clipboardHasItemKeys());
    SXUtils::getPhotoLocationsFromClipboard(&locations);
    EXPECT_EQ(locations.size(), 1);

    SXFileOpService* service = SXFileOpService::instance();
    QDir().mkpath(p("dest"));
    EXPECT_EQ(service->pasteToFolder(VXQtPath(p("dest"), true)), kVXNoErr);
    EXPECT_EQ(asked, QStringList{"Cannot Copy Versions"});
    EXPECT_TRUE(QDir(p("dest")).isEmpty());

    // Keys of a version and an original: only the original is copied, with
    // its catalog life. The keys win over file URLs on the same clipboard;
    // entries that are not keys, and keys the catalog no longer has, are
    // dropped.
    auto* data = new QMimeData;
    QByteArray payload = TessolKeyMimeType::constructMimePayload({mVersion, mJpeg});
    payload.replace("]", ",\"not a key\",42,\"0:2:1:no-such-guid\"]");
    data->setData(keyType, payload);
    data->setUrls({QUrl::fromLocalFile(p("shoot/IMG_1.xmp"))});
    board->setMimeData(data);
    SXUtils::getPhotoLocationsFromClipboard(&locations);
    ASSERT_EQ(locations.size(), 2);
    EXPECT_EQ(locations[1].path.toString(), p("shoot/a.jpg"));
    // Pasting prefers the files, as a file manager's paste would.
    EXPECT_EQ(service->pasteToFolder(VXQtPath(p("dest"), true)), kVXNoErr);
    EXPECT_TRUE(QFileInfo::exists(p("dest/IMG_1.xmp")));
    service->undo();
    data = new QMimeData;
    data->setData(keyType, payload);
    board->setMimeData(data);
    asked.clear();
    EXPECT_EQ(service->pasteToFolder(VXQtPath(p("dest"), true)), kVXNoErr);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(QDir(p("dest")).entryList(QDir::Files), QStringList{"a.jpg"});
    const QList<VXExploreKey> album = albumItems();
    EXPECT_EQ(album.indexOf(keyOf("dest/a.jpg")), album.indexOf(mJpeg) + 1);

    // The folders pane's older form (one key's text) still names its item.
    EXPECT_EQ(TessolKeyMimeType::parseMimePayload(mJpeg.value().toUtf8()),
              QList<VXExploreKey>{VXExploreKey(mJpeg.value())});
    EXPECT_TRUE(TessolKeyMimeType::parseMimePayload("line one\nline two").isEmpty());
}
