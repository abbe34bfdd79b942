// Photo versions: their names, the catalog items the command makes and takes
// back, the settings they get, their place in albums and folders, and the
// photos that cannot be versioned.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "catalog_fixture.h"
#include "log_capture.h"
#include "sxundocmdcreateversion.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXExploreItem.h"
#include "sxutils.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

// A new name takes the highest number found after the photo's base name among the existing
// versions, adds one, and then steps on while the file check says the name is taken.
TEST(CreateVersionNames, NumbersAndFreeNames) {
    const struct {
        const char* photo;
        QStringList existing;
        QStringList filesOnDisk;
        const char* expected;
    } cases[] = {
        {"IMG_0001.CR2", {}, {}, "IMG_0001v1.CR2"},
        {"IMG_0001.CR2", {"IMG_0001v1.CR2", "IMG_0001v3.CR2"}, {}, "IMG_0001v4.CR2"},
        {"IMG_0001.CR2", {"IMG_0001v1.CR2", "IMG_0001v3.CR2"}, {"IMG_0001v4.CR2"}, "IMG_0001v5.CR2"},
        // The number may stand anywhere after the photo's base name.
        {"IMG_0001.CR2", {"IMG_0001_edit_v2.CR2"}, {}, "IMG_0001v3.CR2"},
        // A version of a version is named after the version.
        {"IMG_0001v1.CR2", {"IMG_0001v1.CR2"}, {}, "IMG_0001v1v1.CR2"},
        // Names of other photos count for nothing; taken names are skipped.
        {"IMG_0001.jpg", {"IMG_0002v7.jpg", "IMG_0001v1.jpg"}, {"IMG_0001v2.jpg"}, "IMG_0001v3.jpg"},
        {"scan", {}, {}, "scanv1"},
    };
    for (const auto& c : cases) {
        // With v1 and v3 existing the search starts at 4, and a v4 on disk moves it to 5. Files on
        // disk only block names and never raise the starting number: for IMG_0001.jpg the start is
        // 2, which is taken, so the result is 3.
        const QString name = SXUndoCmdCreateVersion::makeVersionName(
            QString::fromLatin1(c.photo), c.existing,
            [&](const QString& file) { return c.filesOnDisk.contains(file); });
        EXPECT_EQ(name, QString::fromLatin1(c.expected))
            << c.photo << " " << c.existing.join(',').toStdString();
    }
    // After a hundred taken names there is none.
    EXPECT_TRUE(SXUndoCmdCreateVersion::makeVersionName("IMG_0001.CR2", {}, [](const QString&) {
                    return true;
                }).isEmpty());

    // The number tells two failures with the same code apart: 0 when the name belongs to the photo
    // but carries no version number, -1 when it does not belong at all. The img_0001v3 row shows
    // that the base name is compared with case. An empty name has a code of its own.
    const struct {
        const char* photo;
        const char* other;
        VXResult result;
        int32_t number;
    } numbers[] = {{"IMG_0001.CR2", "IMG_0001v12.CR2", 0, 12},
                   {"IMG_0001.CR2", "IMG_0001_edit_v2.tif", 0, 2},
                   {"IMG_0001.CR2", "IMG_0001.CR2", 1078, 0},
                   {"IMG_0001.CR2", "img_0001v3.CR2", 1078, -1},
                   {"IMG_0001.CR2", "", 1005, -1}};
    for (const auto& n : numbers) {
        // 99 is no expected result, so a row passes only if the number is written, on failure too.
        int32_t number = 99;
        EXPECT_EQ(SXUndoCmdCreateVersion::parseVersionNumber(n.photo, n.other, &number), n.result) << n.other;
        EXPECT_EQ(number, n.number) << n.other;
    }
}

// Settings with one film grain over a 60 x 40 photo.
QByteArray grainSettings() {
    // The document is built in memory at the size of the pictures photo() writes, and needs no
    // file or catalog.
    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    EXPECT_EQ(doc.get()->initializeWithEmptyLayer(VXRectMake(0, 0, 60, 40), 1), kVXNoErr);
    VXCoreStackBundle* grain = nullptr;
    EXPECT_EQ(doc.get()->targetPCStackCtrlr()->insertBundle(PCModel::kGroupEffects, PCModel::kBundleFilmGrain,
                                                            -1, &grain),
              kVXNoErr);
    CFDataRef data = nullptr;
    EXPECT_EQ(doc.get()->createArchive(nullptr, data), kVXNoErr);
    CFRef<CFDataRef> held(data);
    if (!data) return {};
    // This constructor copies the bytes, so the result stays valid after held goes out of scope.
    return QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), int(CFDataGetLength(data)));
}

// Every test runs on a catalog and a settings store of its own in a temporary folder, so names and
// version numbers start afresh. Both services are reached through shared instances, which is why
// TearDown has to clear them before the next test sets up its own.
class CreateVersion : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.filePath("catalog")), kVXNoErr);
        auto* params = new VXNDServiceParams();
        params->setDatabaseLocation(VXQtPath(mDir.filePath("NDService"), true));
        ASSERT_EQ(VXNDService::initialize(params), kVXNoErr);
        params->Release();
        QDir().mkpath(mDir.filePath("photos"));
        // Message boxes are answered with OK at once and recorded as "title / text", so a test can
        // check which warnings came up, or that none did. The responder captures this fixture and
        // must be removed before the fixture is destroyed.
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& request) {
            mBoxes.append(request.title + " / " + request.text);
            return int(QMessageBox::Ok);
        });
    }
    void TearDown() override {
        TessolDialogSeam::setResponder({});
        // SetUp may have stopped at the settings service, and TearDown runs even then, hence the
        // null check.
        if (VXNDService* s = VXNDService::sharedInstance()) s->shutdown();
        VXNDService::setSharedInstance(nullptr);
        catalog()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }
    VXExploreService* catalog() { return VXExploreService::sharedInstance(); }
    VXNDService* settings() { return VXNDService::sharedInstance(); }

    // The picture is written only if the file is not there yet, so a test may put its own file at
    // that path first. It is a small real JPEG, and the returned key is the catalog's.
    VXExploreKey photo(const QString& name) {
        const QString path = mDir.filePath("photos/" + name);
        if (!QFile::exists(path)) {
            QImage image(60, 40, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            EXPECT_TRUE(image.save(path, "JPG"));
        }
        VXExploreKey key;
        EXPECT_EQ(catalog()->makePhoto(VXQtPath(path, false), &key), kVXNoErr);
        return key;
    }
    QString guidOf(const VXExploreKey& key) {
        QString guid;
        EXPECT_EQ(catalog()->guidForKey(key, &guid), kVXNoErr);
        return guid;
    }
    // readCopy hands out an item that the caller must release, so the name is taken before that. A
    // failed read gives an empty name as well as a test failure.
    QString nameOf(const VXExploreKey& key) {
        VXExploreBaseItem* item = nullptr;
        EXPECT_EQ(catalog()->readCopy(key, 0, &item), kVXNoErr);
        if (!item) return QString();
        const QString name = item->name();
        item->Release();
        return name;
    }
    // The versions are asked of the photo, so a name in this list also proves that the version is
    // linked to that photo.
    QStringList versionNames(const VXExploreKey& key) {
        QList<VXExploreKey> versions;
        EXPECT_EQ(catalog()->versionsOfPhoto(key, &versions), kVXNoErr);
        QStringList names;
        for (const VXExploreKey& v : versions)
            names << nameOf(v);
        return names;
    }
    // Having no settings is not an error here: the call still returns kVXNoErr, and a missing
    // wrapper or an empty archive both come back as empty bytes. Tests can therefore use isEmpty()
    // to mean that nothing is stored.
    QByteArray storedSettings(const QString& guid) {
        VXNDSettingsWrapper* w = nullptr;
        EXPECT_EQ(settings()->getSettingForPhotoCopy(guid, &w, QString(), false), kVXNoErr);
        if (!w) return {};
        const QByteArray archive = w->archive();
        w->Release();
        return archive;
    }

    QTemporaryDir mDir;
    QStringList mBoxes;
};

TEST_F(CreateVersion, RedoMakesUndoRemovesAndRedoMakesNewOnes) {
    const VXExploreKey a = photo("IMG_0001.jpg");
    const VXExploreKey b = photo("IMG_0002.jpg");
    const QByteArray grain = grainSettings();
    ASSERT_FALSE(grain.isEmpty());
    // Only the first photo gets settings, so a single run covers both a version with copied
    // settings and one without.
    ASSERT_EQ(settings()->setSettingForPhoto(guidOf(a), grain, QString(), QString()), kVXNoErr);
    int completions = 0;
    // The arguments are the photos, settings to use instead of the stored ones, the album to
    // insert into, the parent command and a completion callback. Constructing the command makes
    // nothing; redo() does.
    SXUndoCmdCreateVersion command({a, b}, {}, VXExploreKey(), nullptr,
                                   [&](const QList<VXExploreKey>&) { ++completions; });
    ASSERT_TRUE(command.checkCanCreate(nullptr));
    command.redo();
    EXPECT_EQ(command.result(), kVXNoErr);
    EXPECT_EQ(command.text(), "Create Version");
    // The callback runs once per redo or undo, not once per photo: two photos give 1 here, and the
    // undo below brings it to 2.
    EXPECT_EQ(completions, 1);
    ASSERT_EQ(command.created().size(), 2);
    EXPECT_EQ(versionNames(a), QStringList{"IMG_0001v1.jpg"});
    EXPECT_EQ(versionNames(b), QStringList{"IMG_0002v1.jpg"});
    // The version is its photo's, in its photo's folder.
    VXExploreBaseItem* item = nullptr;
    ASSERT_EQ(catalog()->readCopy(command.created()[0], 0, &item), kVXNoErr);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->type(), kVXExploreItemVersion);
    // A version refers to its photo by guid, not by catalog key.
    EXPECT_EQ(static_cast<VXExploreVersion*>(item)->original(), guidOf(a));
    VXExploreBaseItem* original = nullptr;
    ASSERT_EQ(catalog()->readCopy(a, 0, &original), kVXNoErr);
    EXPECT_EQ(item->parentGuid(), original->parentGuid());
    // The guid is kept because the item is gone after the undo, when it is used to check that the
    // settings were removed too.
    const QString versionGuid = item->guid();
    item->Release();
    original->Release();
    // Its settings are a copy of the photo's with identifiers of its own;
    // a photo without settings gives a version without.
    const QByteArray copied = storedSettings(versionGuid);
    EXPECT_FALSE(copied.isEmpty());
    // The fresh identifiers change the bytes, so an archive equal to the source would mean that
    // the identifiers had been shared.
    EXPECT_NE(copied, grain);
    // The bundle's name need not be readable in the archive, so a size above half the source's is
    // also accepted as a sign that the content came along.
    EXPECT_TRUE(copied.contains("FilmGrain") || copied.size() > grain.size() / 2);
    EXPECT_TRUE(storedSettings(guidOf(command.created()[1])).isEmpty());

    // This is a copy of the list, needed because the next redo replaces what created() returns.
    const QList<VXExploreKey> first = command.created();
    command.undo();
    EXPECT_EQ(command.result(), kVXNoErr);
    EXPECT_EQ(completions, 2);
    EXPECT_TRUE(versionNames(a).isEmpty());
    EXPECT_TRUE(versionNames(b).isEmpty());
    EXPECT_TRUE(storedSettings(versionGuid).isEmpty());

    command.redo();
    ASSERT_EQ(command.created().size(), 2);
    // Redo does not bring the old items back. It makes new ones with new keys, so a key kept from
    // before the undo must not be used again. The name is the same because the undo freed v1.
    EXPECT_NE(command.created()[0], first[0]);
    EXPECT_EQ(versionNames(a), QStringList{"IMG_0001v1.jpg"});
}

TEST_F(CreateVersion, NumbersFollowTheVersionsAndFilesThere) {
    const VXExploreKey a = photo("IMG_0001.jpg");
    VXExploreKey v1, v3;
    ASSERT_EQ(catalog()->createVersion(a, "IMG_0001v1.jpg", &v1), kVXNoErr);
    ASSERT_EQ(catalog()->createVersion(a, "IMG_0001v3.jpg", &v3), kVXNoErr);
    // An empty file is enough, since only its existence counts. The catalog's highest number is 3,
    // so the search starts at 4, finds this file and settles on 5.
    QFile(mDir.filePath("photos/IMG_0001v4.jpg")).open(QIODevice::WriteOnly);
    SXUndoCmdCreateVersion fromPhoto({a}, {}, VXExploreKey(), nullptr, {});
    fromPhoto.redo();
    ASSERT_EQ(fromPhoto.created().size(), 1);
    EXPECT_EQ(nameOf(fromPhoto.created()[0]), "IMG_0001v5.jpg");
    // From a version: named after it, linked to the photo.
    SXUndoCmdCreateVersion fromVersion({v1}, {}, VXExploreKey(), nullptr, {});
    fromVersion.redo();
    ASSERT_EQ(fromVersion.created().size(), 1);
    EXPECT_EQ(nameOf(fromVersion.created()[0]), "IMG_0001v1v1.jpg");
    // Versions do not nest: the new one is listed under the photo, not under the version it was
    // made from.
    EXPECT_TRUE(versionNames(a).contains("IMG_0001v1v1.jpg"));
}

TEST_F(CreateVersion, SuppliedSettingsAreUsedOnlyOnePerPhoto) {
    const VXExploreKey a = photo("IMG_0001.jpg");
    const VXExploreKey b = photo("IMG_0002.jpg");
    const QByteArray grain = grainSettings();
    {
        // Archives are matched to photos by position, so the lists must have the same length.
        SXUndoCmdCreateVersion command({a, b}, {grain, grain}, VXExploreKey(), nullptr, {});
        command.redo();
        ASSERT_EQ(command.created().size(), 2);
        // The second photo has no stored settings, so anything found here came from the supplied
        // archive.
        EXPECT_FALSE(storedSettings(guidOf(command.created()[1])).isEmpty());
    }
    // One archive for two photos: ignored, the photos' own (none) are copied.
    SXUndoCmdCreateVersion command({a, b}, {grain}, VXExploreKey(), nullptr, {});
    command.redo();
    ASSERT_EQ(command.created().size(), 2);
    EXPECT_TRUE(storedSettings(guidOf(command.created()[1])).isEmpty());
}

// A version takes every module's settings of its photo (the edit module
// keeps its own key), each with identifiers of its own; open edits handed
// over go under the edit module's key.
TEST_F(CreateVersion, EveryModulesSettingsGoWithTheVersion) {
    ASSERT_NE(settings()->params(), nullptr);
    settings()->params()->setEditSettingsKey("module");
    // The key sits in the parameters shared with the service. The destructor puts it back even
    // when a failed ASSERT leaves the test early.
    struct Reset {
        VXNDServiceParams* params;
        ~Reset() { params->setEditSettingsKey(QString()); }
    } reset{settings()->params()};
    const VXExploreKey a = photo("IMG_0001.jpg");
    const VXExploreKey b = photo("IMG_0002.jpg");
    const QByteArray grain = grainSettings();
    // The same archive is stored twice, under the edit module's key and under the empty key. The
    // service lists the empty one as "default", which is why two keys are expected on the version.
    ASSERT_EQ(settings()->setSettingForPhoto(guidOf(a), grain, "module", QString()), kVXNoErr);
    ASSERT_EQ(settings()->setSettingForPhoto(guidOf(a), grain, QString(), QString()), kVXNoErr);
    SXUndoCmdCreateVersion copied({a}, {}, VXExploreKey(), nullptr, {});
    copied.redo();
    ASSERT_EQ(copied.created().size(), 1);
    QMap<QString, QByteArray> byKey;
    ASSERT_EQ(settings()->getAllSettingsForPhoto(guidOf(copied.created()[0]), &byKey), kVXNoErr);
    EXPECT_EQ(byKey.keys(), (QStringList{"default", "module"}));
    for (const QByteArray& archive : byKey) {
        EXPECT_FALSE(archive.isEmpty());
        EXPECT_NE(archive, grain);
    }
    SXUndoCmdCreateVersion handed({b}, {grain}, VXExploreKey(), nullptr, {});
    handed.redo();
    ASSERT_EQ(handed.created().size(), 1);
    ASSERT_EQ(settings()->getAllSettingsForPhoto(guidOf(handed.created()[0]), &byKey), kVXNoErr);
    // This photo had nothing stored, so the handed archive is the only entry. It must not appear
    // under "default" too.
    EXPECT_EQ(byKey.keys(), QStringList{"module"});
}

// A version that renders as its photo (its settings copied, or none like
// the photo) is handed on for its previews; one given settings of its own is
// not, and a failed copy never costs the version.
TEST_F(CreateVersion, PreviewsAreCopiedOnlyForVersionsThatRenderAsTheirPhoto) {
    const VXExploreKey edited = photo("IMG_0001.jpg");
    const VXExploreKey plain = photo("IMG_0002.jpg");
    ASSERT_EQ(settings()->setSettingForPhoto(guidOf(edited), grainSettings(), QString(), QString()),
              kVXNoErr);
    QList<QPair<VXExploreKey, VXExploreKey>> asked;
    // The duplicator notes each pair it is asked for and then fails. The run must still report
    // kVXNoErr and keep both versions, because a missing preview copy is no reason to lose one.
    auto failing = [&](const VXExploreKey& source, const VXExploreKey& version) {
        asked.append({source, version});
        return VXResult(kVXErrDiskFull);
    };
    SXUndoCmdCreateVersion copies({edited, plain}, {}, VXExploreKey(), nullptr, {});
    copies.setPreviewDuplicator(failing);
    copies.redo();
    EXPECT_EQ(copies.result(), kVXNoErr);
    ASSERT_EQ(copies.created().size(), 2);
    ASSERT_EQ(asked.size(), 2);
    // The pairs come as photo first, version second, in the order of the source photos.
    EXPECT_EQ(asked[0].first, edited);
    EXPECT_EQ(asked[0].second, copies.created()[0]);
    EXPECT_EQ(asked[1].first, plain);
    EXPECT_EQ(asked[1].second, copies.created()[1]);

    asked.clear();
    // The photo's stored settings hold the same effect as these. Previews are left out because
    // settings were supplied at all, whatever they contain.
    SXUndoCmdCreateVersion given({edited}, {grainSettings()}, VXExploreKey(), nullptr, {});
    given.setPreviewDuplicator(failing);
    given.redo();
    ASSERT_EQ(given.created().size(), 1);
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(CreateVersion, InAnAlbumTheVersionFollowsItsPhoto) {
    const VXExploreKey first = photo("a.jpg");
    const VXExploreKey mid = photo("b.jpg");
    const VXExploreKey last = photo("c.jpg");
    VXExploreKey album;
    ASSERT_EQ(catalog()->createAlbum("Trip", VXExploreKey(), {first, mid, last}, &album), kVXNoErr);
    // The album is passed as the third argument; the other tests pass an empty key there and touch
    // no album.
    SXUndoCmdCreateVersion command({mid}, {}, album, nullptr, {});
    command.redo();
    ASSERT_EQ(command.created().size(), 1);
    QList<VXExploreKey> items;
    ASSERT_EQ(catalog()->albumItems(album, &items), kVXNoErr);
    QStringList names;
    for (const VXExploreKey& k : items)
        names << nameOf(k);
    // The version goes directly behind its photo, not at the end of the album.
    EXPECT_EQ(names, (QStringList{"a.jpg", "b.jpg", "bv1.jpg", "c.jpg"}));
    command.undo();
    ASSERT_EQ(catalog()->albumItems(album, &items), kVXNoErr);
    // Undo takes the version out of the album as well, so four items become three again.
    EXPECT_EQ(items.size(), 3);
}

TEST_F(CreateVersion, PhotosThatCannotBeVersioned) {
    const VXExploreKey plain = photo("IMG_0001.jpg");
    const VXExploreKey layered = photo("IMG_0002.jpg");
    // Only the catalog item is changed. The file stays a plain JPEG, so the refusal rests on what
    // the catalog says.
    scalora_test::updateCatalogItem(catalog(), layered, kVXExploreWriteFileFacts,
                                    [](VXExploreBaseItem* item) {
                                        auto* p = static_cast<VXExplorePhoto*>(item);
                                        p->setPhotoKind(kVXExplorePhotoKindLayered);
                                        p->setLayerCount(3);
                                    });
    // Among others a layered document is dropped without a word.
    SXUndoCmdCreateVersion mixed({plain, layered}, {}, VXExploreKey(), nullptr, {});
    // The check also prunes: it removes the layered photo from the command's sources, so
    // sourceKeys() is different afterwards and a redo works on the shortened list.
    EXPECT_TRUE(mixed.checkCanCreate(nullptr));
    EXPECT_EQ(mixed.sourceKeys(), QList<VXExploreKey>{plain});
    EXPECT_TRUE(mBoxes.isEmpty());
    // Alone it is refused with the warning.
    SXUndoCmdCreateVersion alone({layered, layered}, {}, VXExploreKey(), nullptr, {});
    // Two refused entries still give a single box, as the exact comparison of the list below
    // shows.
    EXPECT_FALSE(alone.checkCanCreate(nullptr));
    EXPECT_EQ(mBoxes,
              QStringList{"Create Version / Versions cannot be created from multi-layer VarnelPhoto files."});
    // A cloud photo cannot be versioned while the sync service cannot reach
    // its original: nothing is made, not even for the others.
    mBoxes.clear();
    scalora_test::updateCatalogItem(catalog(), plain, kVXExploreWriteAll,
                                    [](VXExploreBaseItem* item) { item->setNimbrel(true); });
    SXUndoCmdCreateVersion cloud({plain, photo("IMG_0003.jpg")}, {}, VXExploreKey(), nullptr, {});
    EXPECT_FALSE(cloud.checkCanCreate(nullptr));
    // One box speaks for the whole selection, and the local photo beside the cloud one does not
    // rescue the command.
    ASSERT_EQ(mBoxes.size(), 1);
    EXPECT_TRUE(mBoxes[0].contains("Some photos in Varnel Sync are not ready")) << mBoxes[0].toStdString();
}

TEST_F(CreateVersion, APhotoWithoutAFreeNameFailsAndTheOthersAreMade) {
    const VXExploreKey full = photo("IMG_0001.jpg");
    const VXExploreKey other = photo("IMG_0002.jpg");
    // Files v1 up to kMaxNameTries take every name the search may try. The catalog knows none of
    // them, so the search starts at 1 and runs out.
    for (int n = 1; n <= SXUndoCmdCreateVersion::kMaxNameTries; ++n)
        QFile(mDir.filePath(QStringLiteral("photos/IMG_0001v%1.jpg").arg(n))).open(QIODevice::WriteOnly);
    scalora_test::LogCapture log;
    SXUndoCmdCreateVersion command({full, other}, {}, VXExploreKey(), nullptr, {});
    command.redo();
    // A run that made at least one version counts as a success, so the failed photo shows only in
    // its missing version.
    EXPECT_EQ(command.result(), kVXNoErr);
    EXPECT_TRUE(versionNames(full).isEmpty());
    EXPECT_EQ(versionNames(other), QStringList{"IMG_0002v1.jpg"});
    // Alone, the run fails with the code and keeps nothing.
    SXUndoCmdCreateVersion alone({full}, {}, VXExploreKey(), nullptr, {});
    alone.redo();
    // With nothing made the failure becomes the result. The command marks itself obsolete, and a
    // QUndoStack drops such a command, so no empty step is left to undo.
    EXPECT_EQ(alone.result(), kVXErrFileExists);
    EXPECT_TRUE(alone.created().isEmpty());
    EXPECT_TRUE(alone.isObsolete());
}

} // namespace

// The catalog questions of the shared utilities: local or cloud, a
// version by its original, layered files, stored settings, the sync
// proxy's scale by the photo's size.
TEST_F(CreateVersion, ItemQuestionsFollowTheCatalogAndAVersionFollowsItsOriginal) {
    const VXExploreKey a = photo("IMG_0001.jpg");
    const VXExploreKey b = photo("IMG_0002.jpg");
    VXExploreKey version;
    ASSERT_EQ(catalog()->createVersion(a, "IMG_0001v1.jpg", &version), kVXNoErr);
    EXPECT_TRUE(SXUtils::isLocalItem(guidOf(a)));
    EXPECT_TRUE(SXUtils::isLocalItem(guidOf(version)));
    // An id the catalog does not know counts as local.
    EXPECT_TRUE(SXUtils::isLocalItem("no-such-item"));
    // The original becomes a cloud-sync photo: its version is not local
    // either, though it is no cloud object itself.
    VXExploreBaseItem* item = nullptr;
    ASSERT_EQ(catalog()->readCopy(a, 0, &item), kVXNoErr);
    item->setNimbrel(true);
    // The item is a copy, so setting the flag changes nothing in the catalog until this update
    // writes it.
    ASSERT_EQ(catalog()->update(item, kVXExploreWriteCloud, "test"), kVXNoErr);
    item->Release();
    EXPECT_FALSE(SXUtils::isLocalItem(guidOf(a)));
    EXPECT_FALSE(SXUtils::isLocalItem(guidOf(version)));
    EXPECT_TRUE(SXUtils::isCloudPhoto(a));
    // isLocalItem follows a version to its original, while isCloudPhoto looks only at the item
    // itself. The same version is therefore neither local nor a cloud photo, and one answer cannot
    // stand for the negation of the other.
    EXPECT_FALSE(SXUtils::isCloudPhoto(version));
    EXPECT_FALSE(SXUtils::isCloudPhoto(VXExploreKey()));
    EXPECT_FALSE(SXUtils::isMultiLayerPhoto(b));

    // Stored settings come back with their key; none leaves both empty.
    const QByteArray grain = grainSettings();
    ASSERT_EQ(settings()->setSettingForPhoto(guidOf(b), grain, QString(), QString()), kVXNoErr);
    QString key = "stale";
    QByteArray data = "stale";
    EXPECT_EQ(SXUtils::getPhotoSettingsData(b, &key, &data), kVXNoErr);
    EXPECT_EQ(data, grain);
    // Both outputs still come from the earlier calls, so finding them empty proves that they are
    // cleared when an item has no settings. The original had none when this version was made.
    EXPECT_EQ(SXUtils::getPhotoSettingsData(version, &key, &data), kVXNoErr);
    EXPECT_TRUE(data.isEmpty());
    EXPECT_TRUE(key.isEmpty());
    EXPECT_EQ(SXUtils::getPhotoSettingsData(VXExploreKey(), &key, &data), kVXErrNotFound);

    // The sync proxy renders at the scale of the photo's size; without a
    // renderer nothing is pretended.
    QByteArray proxy;
    // Without a renderer the call reports an error and does not return an empty proxy as a
    // success.
    EXPECT_EQ(SXUtils::createSyncProxyData(b, 2, &proxy), kVXErrNotSupported);
    // The scale starts at one half, with the longer side kept between 2000 and 4000 and never
    // enlarged. 6000 gives 3000 and stays at 0.5; 3000 would give 1500 and is raised to 2000;
    // 12000 would give 6000 and is held at 4000; 1600 is already below 2000 and keeps its full
    // size. An unknown size of 0 by 0 falls back to 0.5.
    const struct {
        int32_t width, height;
        double scale;
    } rows[] = {{6000, 4000, 0.5},
                {3000, 2000, 2000.0 / 3000},
                {1600, 1200, 1.0},
                {12000, 8000, 4000.0 / 12000},
                {0, 0, 0.5}};
    double rendered = 0;
    // The renderer stands in for real rendering and notes the scale it is given. It captures local
    // variables by reference, so it has to be cleared before the test returns.
    SXUtils::setSyncProxyRenderer([&](const VXExploreKey& k, double scale, int32_t threads, QByteArray* out) {
        EXPECT_EQ(k, b);
        EXPECT_EQ(threads, 2);
        rendered = scale;
        *out = "proxy";
        return kVXNoErr;
    });
    for (const auto& r : rows) {
        SCOPED_TRACE(r.width);
        ASSERT_EQ(catalog()->readCopy(b, 0, &item), kVXNoErr);
        // Only the catalog's metadata changes while the file stays 60 by 40, so the scale must
        // come from the recorded size and not from the picture.
        VXExploreMetadata meta = item->metadata();
        meta.width = r.width;
        meta.height = r.height;
        item->setMetadata(meta);
        ASSERT_EQ(catalog()->update(item, kVXExploreWriteProperties, "test"), kVXNoErr);
        item->Release();
        EXPECT_EQ(SXUtils::createSyncProxyData(b, 2, &proxy), kVXNoErr);
        EXPECT_DOUBLE_EQ(rendered, r.scale);
        EXPECT_EQ(proxy, QByteArray("proxy"));
        // The same rule is available as a function of its own, and it must agree with what the
        // renderer was given.
        EXPECT_DOUBLE_EQ(SXUtils::syncProxyScale(r.width, r.height), r.scale);
    }
    SXUtils::setSyncProxyRenderer({});
}
