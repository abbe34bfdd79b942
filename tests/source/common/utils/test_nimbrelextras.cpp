// The cloud sync's extras: the asset bus's listener tells the service what
// the user added and removed; the saver stores, lists and deletes extras in
// the application's folders for the service, never outside them; the
// migrator carries the previous version's datastore over when asked.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include "nimbrel_fake.h"
#include "sxassetmgrlistener.h"
#include "sxnimbrelextrasaver.h"
#include "sxnimbrelmigrator.h"
#include "vx/framework/IVXUserDataMigrationTools.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/moduleframework/KMFAssetMgr.h"
#include "vx/moduleframework/KMFCropPresets.h"

namespace {

// Parent folders are made first, so a test can name a deep path at once. A failed ASSERT_TRUE
// leaves only this helper: the calling test goes on, with the failure recorded. The default single
// byte serves tests that only need the file to exist.
void writeFile(const QString& path, const QByteArray& bytes = QByteArray("x")) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(bytes);
}

// A file that cannot be opened and an empty file both come back empty, so comparing with non-empty
// bytes checks existence and content in one step.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The tests below show what each kind leads to: 1 stores an extra, 2 deletes one, 3 sends nothing
// and 4 stores a change. With user left at its default the listener reports the user origin.
KMFAssetMessage message(int32_t kind, int32_t type, const QString& path, bool user = true) {
    KMFAssetMessage m;
    m.kind = kind;
    m.assetType = type;
    m.path = VXQtPath(path);
    m.user = user;
    return m;
}

// A manager over a test folder: "<root>/<kind>/<factory|user>/<category>/file".
class FolderAssets : public KMFAssetMgr {
public:
    explicit FolderAssets(const QString& root) : mRoot(root) {}
    // Builds the path without creating anything. The tests work out their expected paths with it
    // as well, so the layout is decided in one place.
    QString folder(KMFAssetKind kind, bool user) const {
        return QStringLiteral("%1/%2/%3").arg(mRoot).arg(int(kind)).arg(user ? "user" : "factory");
    }

protected:
    // Factory folder first, then the user's; each is set as the category folder of its side before
    // it is read. The two suffixes cover the textures and the colour tables of the saver's test.
    void loadCollection(KMFAssetKind kind, KMFAssetCollection* collection) override {
        for (bool user : {false, true}) {
            const VXQtPath path(folder(kind, user), true);
            collection->setCategoryFolder(user, path);
            collection->loadFolder(path, user, {QStringLiteral("png"), QStringLiteral("cube")});
        }
    }

private:
    QString mRoot;
};

// One listener, one batch (the bus would call it on its thread).
void deliver(const QList<KMFAssetMessage>& batch) {
    // The listener is counted by references, so it is made with new and given back with Release,
    // not deleted. messagesReceived runs on the calling thread, and the tests look at the fake's
    // lists right after this function returns.
    auto* listener = new SXAssetMgrListener;
    listener->messagesReceived(batch);
    listener->Release();
}

// Deleter for std::unique_ptr: gives the holder's reference back through Release, so an object
// that others still refer to lives on.
template <class T> struct Releaser {
    void operator()(T* p) const {
        if (p) p->Release();
    }
};

// QByteArray copies the given range, which matters because the ICC data belongs to p and p goes
// away when the function returns. EXPECT is used since ASSERT cannot leave a function that returns
// a value.
QByteArray iccBytes() {
    VXColorProfileOwner p;
    EXPECT_EQ(VXColorProfileCreateStandard(kVXColorProfileAdobeRGB, p.out()), kVXNoErr);
    size_t size = 0;
    const uint8_t* icc = VXColorProfileGetICCData(p.get(), &size);
    return QByteArray(reinterpret_cast<const char*>(icc), int(size));
}

} // namespace

// ---- The listener ---------------------------------------------------------------------------

TEST(SXAssetMgrListener, AddedAndRemovedExtrasReachTheServiceWithCategoryAndSmallCopy) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Below the kind's folder, here Borders/Large, the next folder names the category, and a
    // category keeps its small copies in a Small folder of its own. Plain.png lies right in Large
    // and so tests the case without a category.
    const QString borders = dir.filePath("Borders/Large");
    writeFile(borders + "/Frames/Wood.png");
    writeFile(borders + "/Frames/Small/Wood.png");
    writeFile(borders + "/Plain.png");
    writeFile(dir.filePath("Backgrounds/Paper/Sheet.png"));
    writeFile(dir.filePath("Backgrounds/Paper/Small/Sheet.png"));
    writeFile(dir.filePath("Custom Brushes/Borders/Round.png"));

    struct Row {
        const char* what;
        KMFAssetMessage message;
        const char* category;
        QString smallPath;
        int32_t smallType;
    } rows[] = {
        {"a border in a category, with its small copy", message(1, 6, borders + "/Frames/Wood.png"), "Frames",
         borders + "/Frames/Small/Wood.png", 5},
        {"a border right in the kind's folder", message(1, 6, borders + "/Plain.png"), "", QString(), 0},
        {"a small border", message(1, 5, borders + "/Frames/Small/Wood.png"), "Frames", QString(), 0},
        {"a background never has a small copy", message(1, 9, dir.filePath("Backgrounds/Paper/Sheet.png")),
         "Paper", QString(), 0},
        {"a brush in a folder named like another kind's",
         message(1, 21, dir.filePath("Custom Brushes/Borders/Round.png")), "Borders", QString(), 0},
    };
    scalora_test::FakeNimbrelScope cloud;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const int before = cloud.fake().storedExtras().size();
        deliver({r.message});
        const auto stored = cloud.fake().storedExtras();
        ASSERT_EQ(stored.size(), before + 1);
        const VXNimbrelExtraParams& p = stored.last();
        EXPECT_EQ(p.path, r.message.path);
        EXPECT_EQ(p.supportType, r.message.assetType);
        EXPECT_EQ(p.category, QString::fromUtf8(r.category));
        EXPECT_EQ(p.smallPath.toString(), r.smallPath);
        EXPECT_EQ(p.smallSupportType, r.smallType);
        EXPECT_EQ(p.origin, kVXNimbrelOriginUser);
        EXPECT_EQ(p.assetType, VXNimbrel::translateAssetType(r.message.assetType));
    }

    // Removals carry the kind's small type; a new category sends nothing; a
    // removed category is a change notice. A failure does not stop the batch.
    cloud.fake().failNext("deleteExtra", 1063);
    // Four messages in one batch. The first is marked as not the user's, which is why entry 0 of
    // the deletions is expected with the factory origin.
    deliver({message(2, 26, dir.filePath("Skies/Large/Blue/Day.png"), false),
             message(2, 20, dir.filePath("Color Tables/Warm/Sun.cube")), message(3, 6, borders + "/New"),
             message(4, 8, dir.filePath("Textures/Large/Old"))});
    const auto deleted = cloud.fake().deletedExtras();
    // Both removals are in the fake's list, the one told to fail included: entry 0 is the sky
    // whose call answered 1063, entry 1 the colour table that came after it.
    ASSERT_EQ(deleted.size(), 2);
    EXPECT_EQ(deleted[0].smallSupportType, 25);
    EXPECT_EQ(deleted[0].origin, kVXNimbrelOriginFactory);
    EXPECT_EQ(deleted[0].assetType, kVXNimbrelAssetSkies);
    EXPECT_EQ(deleted[1].smallSupportType, 0);
    EXPECT_TRUE(deleted[1].category.isEmpty());
    const auto changes = cloud.fake().storedChanges();
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].kind, 1100);
    EXPECT_EQ(changes[0].action, 110);
    EXPECT_EQ(changes[0].assetType, kVXNimbrelAssetTextures);
    EXPECT_EQ(changes[0].fileName, QStringLiteral("Old"));
    EXPECT_EQ(changes[0].clientGuid, cloud.service()->clientGUID());
    EXPECT_TRUE(changes[0].created.isValid());
    EXPECT_EQ(cloud.fake().storedExtras().size(), 5);
}

TEST(SXAssetMgrListener, NothingReachesAServiceThatDoesNotSyncExtras) {
    QTemporaryDir dir;
    writeFile(dir.filePath("Borders/Large/Frames/Wood.png"));
    const QList<KMFAssetMessage> batch = {message(1, 6, dir.filePath("Borders/Large/Frames/Wood.png")),
                                          message(2, 6, dir.filePath("Borders/Large/Frames/Wood.png")),
                                          message(4, 6, dir.filePath("Borders/Large/Frames"))};
    {
        scalora_test::FakeNimbrelScope cloud;
        cloud.service()->setSyncExtras(false);
        deliver(batch);
        // Turning the sync on again must not send the batch late, so the lists are looked at only
        // after this.
        cloud.service()->setSyncExtras(true);
        EXPECT_TRUE(cloud.fake().storedExtras().isEmpty());
        EXPECT_TRUE(cloud.fake().deletedExtras().isEmpty());
        EXPECT_TRUE(cloud.fake().storedChanges().isEmpty());
    }
    // No servers reachable: the service is not active; without a service
    // at all nothing happens either.
    VXNimbrel::startup(nullptr, nullptr);
    EXPECT_FALSE(VXNimbrel::sharedInstance()->isActive());
    // These last two deliveries have no list to compare with; they pass when the listener returns
    // normally, first with an inactive service and then after shutdown.
    deliver(batch);
    VXNimbrel::shutdown();
    deliver(batch);
}

TEST(SXAssetMgrListener, RegisteredOnTheAssetBusItGetsTheBatchOnTheBusThread) {
    QTemporaryDir dir;
    writeFile(dir.filePath("Textures/Large/Paper/Cream.png"));
    scalora_test::FakeNimbrelScope cloud;
    // Declared after the fake and thus destroyed before it; the other order would leave the bus
    // alive with a listener whose service is gone.
    VXMessageBus<KMFAssetMessage> bus(VXMessageBus<KMFAssetMessage>::Delivery::kBatched);
    ASSERT_NE(SXAssetMgrListener::registerOn(&bus), nullptr);
    EXPECT_EQ(bus.listenerCount(), 1);
    bus.post(message(1, 8, dir.filePath("Textures/Large/Paper/Cream.png")));
    bus.post(message(2, 8, dir.filePath("Textures/Large/Paper/Old.png")));
    QElapsedTimer waited;
    waited.start();
    // The removal was posted second, so once it has arrived the addition has been handled too, and
    // the check on storedExtras needs no wait of its own. The limit of 30 seconds turns a lost
    // batch into a failed check instead of a hang.
    while (cloud.fake().deletedExtras().isEmpty() && waited.elapsed() < 30000)
        QThread::msleep(20);
    ASSERT_EQ(cloud.fake().storedExtras().size(), 1);
    EXPECT_EQ(cloud.fake().storedExtras()[0].category, QStringLiteral("Paper"));
    EXPECT_EQ(cloud.fake().deletedExtras().size(), 1);
    EXPECT_EQ(cloud.fake().deletedExtras()[0].smallSupportType, 7);
}

// ---- The saver ------------------------------------------------------------------------------

TEST(SXNimbrelExtraSaver, ExtrasFromTheServersLandInTheirCategoryFoldersOnly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FolderAssets assets(dir.path());
    // The saver works on assets through the pointer it was given; declared after it, the saver is
    // released first.
    std::unique_ptr<SXNimbrelExtraSaver, Releaser<SXNimbrelExtraSaver>> saver(
        new SXNimbrelExtraSaver(&assets));
    const QString textures = assets.folder(KMFAssetKind::kTextures, true);
    const QString luts = assets.folder(KMFAssetKind::kLuts, true);
    writeFile(dir.filePath("outside.png"), "keep");

    struct Row {
        const char* what;
        VXNimbrelAssetType type;
        int32_t origin;
        const char* category;
        int32_t supportType;
        const char* file;
        VXResult result;
        QString written; // empty: nothing written
    } rows[] = {
        {"a texture", kVXNimbrelAssetTextures, 2, "Paper", 8, "Cream.png", 0, textures + "/Paper/Cream.png"},
        {"a small copy into the category's Small folder", kVXNimbrelAssetTextures, 2, "Grain", 7, "Fine.png",
         0, textures + "/Grain/Small/Fine.png"},
        {"its standard size", kVXNimbrelAssetTextures, 2, "Grain", 8, "Fine.png", 0,
         textures + "/Grain/Fine.png"},
        {"a colour table", kVXNimbrelAssetLuts, 2, "Warm", 20, "Sun.cube", 0, luts + "/Warm/Sun.cube"},
        {"a separator in a category stays in one folder", kVXNimbrelAssetTextures, 2, "a/../../x", 8, "E.png",
         0, textures + "/a_.._.._x/E.png"},
        {"a climbing category is refused", kVXNimbrelAssetTextures, 2, "..", 8, "outside.png",
         kVXErrBadArgument, QString()},
        {"a climbing file name is refused", kVXNimbrelAssetTextures, 2, "Paper", 8, "..", kVXErrBadArgument,
         QString()},
        {"a support type of another kind", kVXNimbrelAssetTextures, 2, "Paper", 6, "B.png",
         kVXErrNotSupported, QString()},
        {"an origin that is neither", kVXNimbrelAssetTextures, 3, "Paper", 8, "B.png", kVXErrNullObject,
         QString()},
        {"a type that is no extra", 3, 2, "Paper", 8, "B.png", kVXErrNotSupported, QString()},
        {"export presets travel with the presets", kVXNimbrelAssetExportPresets, 2, "", 0, "Web.vxbatch",
         kVXErrNotSupported, QString()},
    };
    // A collection in use shows what was saved (it is read again).
    KMFAssetCollection* live = assets.copyTextures();
    // The collection in live was taken before anything was saved, so finding Cream.png in it
    // afterwards needs the saver to have it read again. The row with a/../../x shows how a
    // category is made one folder name: each of its three slashes becomes an underscore, giving
    // a_.._.._x.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        VXNimbrelExtraInfo info;
        info.assetType = r.type;
        info.origin = r.origin;
        info.categoryName = QString::fromUtf8(r.category);
        info.supportType = r.supportType;
        info.fileName = QString::fromUtf8(r.file);
        // Support type 7 is a small texture and goes into Grain/Small, type 8 into Grain itself,
        // so the same file name Fine.png is stored twice without a clash.
        EXPECT_EQ(saver->saveExtra(info, "data"), r.result);
        if (!r.written.isEmpty()) EXPECT_EQ(readFile(r.written), QByteArray("data"));
    }
    EXPECT_EQ(readFile(dir.filePath("outside.png")), QByteArray("keep"));
    // Four refused rows also name the category Paper. The exact list with one entry shows that
    // none of them left a picture there.
    EXPECT_EQ(live->assetPaths("Paper", true), QList<VXQtPath>({VXQtPath(textures + "/Paper/Cream.png")}));
    assets.releaseTextures(live);

    // Listing: every asset of the origin with its category and small copy.
    QList<VXNimbrelExtraParams> listed;
    // Four textures were saved but three entries are expected: Grain/Small/Fine.png is no entry of
    // its own and shows as the small copy of Grain/Fine.png.
    EXPECT_EQ(saver->listExtras(kVXNimbrelAssetTextures, 2, &listed), kVXNoErr);
    QStringList seen;
    for (const VXNimbrelExtraParams& p : listed)
        seen << p.category + "/" + p.path.filename() + (p.smallPath.isEmpty() ? "" : "+small");
    // Sorted so that the order of the listing does not matter; capitals come before small letters,
    // which puts a_.._.._x last.
    seen.sort();
    EXPECT_EQ(seen, QStringList({"Grain/Fine.png+small", "Paper/Cream.png", "a_.._.._x/E.png"}));
    EXPECT_EQ(saver->listExtras(kVXNimbrelAssetTextures, 5, &listed), kVXErrNullObject);

    // Deleting an extra and a category; a missing category is no failure; a
    // climbing name never empties the kind's folder.
    VXNimbrelExtraInfo cream;
    cream.assetType = kVXNimbrelAssetTextures;
    cream.origin = 2;
    cream.categoryName = "Paper";
    cream.supportType = 8;
    cream.fileName = "Cream.png";
    EXPECT_EQ(saver->deleteExtra(cream), kVXNoErr);
    EXPECT_FALSE(QFileInfo::exists(textures + "/Paper/Cream.png"));
    // As folder names, the empty string and a dot would mean the kind's folder itself and two dots
    // the one above it, so removing such a category would take the other categories along.
    for (const char* name : {"..", ".", ""})
        EXPECT_EQ(saver->deleteExtraCategory(kVXNimbrelAssetTextures, 2, QString::fromUtf8(name)),
                  kVXErrBadArgument)
            << name;
    EXPECT_TRUE(QFileInfo::exists(textures + "/Grain/Small/Fine.png"));
    EXPECT_EQ(saver->deleteExtraCategory(kVXNimbrelAssetTextures, 2, "Missing"), kVXNoErr);
    EXPECT_EQ(saver->deleteExtraCategory(kVXNimbrelAssetTextures, 2, "Grain"), kVXNoErr);
    EXPECT_FALSE(QFileInfo::exists(textures + "/Grain"));
    EXPECT_TRUE(QFileInfo::exists(textures));
}

TEST(SXNimbrelExtraSaver, ProfilesAndCropPresetsAreCheckedBeforeTheyAreWritten) {
    QTemporaryDir dir;
    FolderAssets assets(dir.path());
    std::unique_ptr<SXNimbrelExtraSaver, Releaser<SXNimbrelExtraSaver>> saver(
        new SXNimbrelExtraSaver(&assets));
    // Both folders come from static functions that know nothing of assets, so these files do not
    // land in the temporary folder of this test.
    const QString colour = SXNimbrelExtraSaver::colorProfileFolder();
    const QString crops = SXNimbrelExtraSaver::cropPresetFolder();
    ASSERT_FALSE(crops.isEmpty());
    KMFCropToolData wide("Wide Print", kKMFCropModeFixedSize, 30, 10, kKMFCropUnitCentimeters);

    struct Row {
        const char* what;
        VXNimbrelAssetType type;
        const char* file;
        QByteArray data;
        VXResult result;
        QString written;
    } rows[] = {
        {"an ICC profile", kVXNimbrelAssetColorProfiles, "Wide.icc", iccBytes(), 0, colour + "/Wide.icc"},
        {"damaged ICC data", kVXNimbrelAssetColorProfiles, "Bad.icc", "not a profile", kVXErrBadMessage,
         QString()},
        {"a crop preset", kVXNimbrelAssetCropPresets, "Wide Print.vxcroptool", wide.presetRawData(), 0,
         crops + "/Wide Print.vxcroptool"},
        {"bytes that are no crop preset", kVXNimbrelAssetCropPresets, "Junk.vxcroptool", "{\"name\": \"\"}",
         kVXErrBadMessage, QString()},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        VXNimbrelExtraInfo info;
        info.assetType = r.type;
        info.origin = 2;
        info.fileName = QString::fromUtf8(r.file);
        EXPECT_EQ(saver->saveExtra(info, r.data), r.result);
        // The target is worked out for refused rows too: with an empty written path the next check
        // expects that no file of that name appeared.
        const QString target = (r.type == kVXNimbrelAssetCropPresets ? crops : colour) + "/" + info.fileName;
        EXPECT_EQ(QFileInfo::exists(target), !r.written.isEmpty());
    }
    EXPECT_TRUE(KMFCropPresets::getInstance()->customPresets().contains(wide));

    // Listing takes the user's files only; the crop tool's own entries are
    // left out, by their exact spelling.
    writeFile(crops + "/Freeform.vxcroptool");
    writeFile(crops + "/Custom 2.vxcroptool");
    writeFile(crops + "/freeform mine.vxcroptool");
    QList<VXQtPath> files;
    EXPECT_EQ(saver->listCropPresets(2, &files), kVXNoErr);
    QStringList names;
    for (const VXQtPath& p : files)
        names << p.filename();
    // Not sorted by the test, so the listing itself has to put the capital W before the small f.
    // Junk.vxcroptool is missing because its save was refused.
    EXPECT_EQ(names, QStringList({"Wide Print.vxcroptool", "freeform mine.vxcroptool"}));
    // Emptied so that the count belongs to the next listing alone. That count of 1 is Wide.icc,
    // and it holds only if the colour folder had no other profile when the test began.
    files.clear();
    EXPECT_EQ(saver->listColorProfiles(2, &files), kVXNoErr);
    EXPECT_EQ(files.size(), 1);
    EXPECT_EQ(saver->listColorProfiles(1, &files), kVXErrNotSupported);
    EXPECT_EQ(saver->listCameraProfiles(1, &files), kVXErrNotSupported);

    // Profiles are never deleted by the sync; a crop preset leaves the list.
    VXNimbrelExtraInfo info;
    info.origin = 2;
    info.fileName = "Wide.icc";
    for (VXNimbrelAssetType type : {kVXNimbrelAssetColorProfiles, kVXNimbrelAssetCameraProfiles}) {
        info.assetType = type;
        EXPECT_EQ(saver->deleteExtra(info), kVXErrNotSupported);
    }
    EXPECT_TRUE(QFileInfo::exists(colour + "/Wide.icc"));
    info.assetType = kVXNimbrelAssetCropPresets;
    info.fileName = "Wide Print.vxcroptool";
    EXPECT_EQ(saver->deleteExtra(info), kVXNoErr);
    EXPECT_FALSE(QFileInfo::exists(crops + "/Wide Print.vxcroptool"));
    EXPECT_FALSE(KMFCropPresets::getInstance()->customPresets().contains(wide));
}

// ---- The service's side ---------------------------------------------------------------------

TEST(NimbrelExtrasService, AssetTypesAndTheInterfaceHandedToTheService) {
    // In the rows with a small counterpart it is the number just below: 6 has 5, 8 has 7, 24 has
    // 23, 26 has 25. A small type has none itself, and 3, which is no extra, has neither a type
    // nor a counterpart.
    const struct {
        int32_t supportType;
        VXNimbrelAssetType type;
        bool small;
        int32_t smallCounterpart;
    } rows[] = {{5, 6, true, 0},   {6, 6, false, 5},    {7, 7, true, 0},   {8, 7, false, 7},
                {9, 8, false, 0},  {20, 10, false, 0},  {21, 9, false, 0}, {22, 16, false, 0},
                {23, 12, true, 0}, {24, 12, false, 23}, {25, 17, true, 0}, {26, 17, false, 25},
                {3, 0, false, 0}};
    for (const auto& r : rows) {
        EXPECT_EQ(VXNimbrel::translateAssetType(r.supportType), r.type) << r.supportType;
        EXPECT_EQ(VXNimbrel::isSmallAssetType(r.supportType), r.small) << r.supportType;
        EXPECT_EQ(SXAssetMgrListener::smallSupportType(r.supportType), r.smallCounterpart) << r.supportType;
    }
    QTemporaryDir dir;
    FolderAssets assets(dir.path());
    scalora_test::FakeNimbrelScope cloud;
    auto* saver = new SXNimbrelExtraSaver(&assets);
    cloud.service()->setExtrasInterface(saver);
    // The service holds a reference of its own, so the creator's can go right away;
    // copyExtrasInterface below still finds the object and adds a reference for its caller.
    saver->Release();
    IVXNimbrelExtras* held = cloud.service()->copyExtrasInterface();
    EXPECT_EQ(held, saver);
    held->Release();
    // Without the servers the requests are refused, not pretended.
    cloud.service()->setBackend(nullptr);
    EXPECT_EQ(cloud.service()->storeExtra(VXNimbrelExtraParams()), kVXErrNotSupported);
    EXPECT_EQ(cloud.service()->storeMessages({}, false), kVXErrNotSupported);
    bool done = true;
    EXPECT_EQ(cloud.service()->requestDataMigration(false, &done), kVXErrNotSupported);
    // Makes the service let go of the saver while assets, which the saver points to, still exists.
    cloud.service()->setExtrasInterface(nullptr);
}

// ---- The migrator ---------------------------------------------------------------------------

TEST(SXNimbrelMigrator, ThePreviousDatastoreComesOverOnceAndOnlyForTheSuite) {
    QTemporaryDir dir;
    const QString oldApp = dir.filePath("old"), newApp = dir.filePath("new");
    const QString datastore = VXNimbrel::getDatastoreName();
    bool done = true;
    // Clears an instance that an earlier test may have left, so that the call below meets the case
    // without a migrator.
    SXNimbrelMigrator::destroy();
    EXPECT_EQ(SXNimbrelMigrator::migrateData(false, &done), kVXErrNullObject);

    SXNimbrelMigrator* migrator = SXNimbrelMigrator::create(true);
    // There is one instance for the process: a second create returns the first, even with another
    // argument.
    EXPECT_EQ(SXNimbrelMigrator::create(false), migrator);
    migrator->setFolders(oldApp, newApp);
    writeFile(oldApp + "/" + datastore + "/jobs.sqlite", "old jobs");
    writeFile(oldApp + "/" + datastore + "/cache/a.bin", "a");

    // Another product: nothing happens, done untouched.
    migrator->setSuiteForTesting(0);
    EXPECT_EQ(SXNimbrelMigrator::migrateData(false, &done), kVXNoErr);
    // The value was true before the call and the old datastore is ready to be copied, so this and
    // the missing folder show that the product alone stopped the work.
    EXPECT_TRUE(done);
    EXPECT_FALSE(QFileInfo::exists(newApp + "/" + datastore));

    // The suite, through the service's callback.
    migrator->setSuiteForTesting(1);
    VXNimbrel::startup(nullptr, nullptr);
    // migrateData is static and finds the instance by itself, so the service can hold it as a
    // plain function.
    VXNimbrel::sharedInstance()->setDataMigration(&SXNimbrelMigrator::migrateData);
    done = false;
    EXPECT_EQ(VXNimbrel::sharedInstance()->requestDataMigration(false, &done), kVXNoErr);
    EXPECT_TRUE(done);
    EXPECT_EQ(readFile(newApp + "/" + datastore + "/jobs.sqlite"), QByteArray("old jobs"));
    EXPECT_EQ(readFile(newApp + "/" + datastore + "/cache/a.bin"), QByteArray("a"));
    EXPECT_FALSE(QFileInfo::exists(newApp + "/" + datastore + ".migrating"));

    // A datastore of this version is never overwritten.
    writeFile(newApp + "/" + datastore + "/jobs.sqlite", "new jobs");
    // The old folder still holds its files, so a second run has something to copy; the presence of
    // the new datastore is what stops it.
    EXPECT_EQ(VXNimbrel::sharedInstance()->requestDataMigration(false, &done), kVXNoErr);
    EXPECT_EQ(readFile(newApp + "/" + datastore + "/jobs.sqlite"), QByteArray("new jobs"));
    // The service goes first, since it still has the migrator's function set.
    VXNimbrel::shutdown();
    SXNimbrelMigrator::destroy();
}

TEST(SXNimbrelMigrator, WithoutAPreviousDatastoreItAnswersNotDoneAndInteractiveRequestsAnswerAtOnce) {
    QTemporaryDir dir;
    const QString oldApp = dir.filePath("old"), newApp = dir.filePath("new");
    SXNimbrelMigrator::destroy();
    SXNimbrelMigrator* migrator = SXNimbrelMigrator::create(false);
    migrator->setSuiteForTesting(1);
    migrator->setFolders(oldApp, newApp);
    // Starts as true, so that false afterwards proves the call wrote it; for another product it
    // stays as it was.
    bool done = true;
    EXPECT_EQ(SXNimbrelMigrator::migrateData(false, &done), kVXNoErr);
    EXPECT_FALSE(done);

    // Interactive: the first request answers the state as it stands; the
    // work runs later on the GUI thread, and a later request answers it.
    writeFile(oldApp + "/" + VXNimbrel::getDatastoreName() + "/jobs.sqlite", "old jobs");
    EXPECT_EQ(SXNimbrelMigrator::migrateData(true, &done), kVXNoErr);
    EXPECT_FALSE(done);
    QElapsedTimer waited;
    waited.start();
    // Events have to be processed here, or the work waiting for the GUI thread would not run. Each
    // pass handles them for at most 50 ms, and the loop gives up after 30 seconds.
    while (!migrator->isDone() && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(SXNimbrelMigrator::migrateData(true, &done), kVXNoErr);
    EXPECT_TRUE(done);
    EXPECT_EQ(readFile(newApp + "/" + VXNimbrel::getDatastoreName() + "/jobs.sqlite"),
              QByteArray("old jobs"));
    SXNimbrelMigrator::destroy();
}
