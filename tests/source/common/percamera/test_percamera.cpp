// Per-camera default presets: the stored JSON document and its fallbacks,
// camera keys compared field by field, the "both" row as a camera's
// fallback, the editor's model (modified only by a change, saving keeps only
// rows with presets), and the whole-catalog pass over a real catalog and
// settings service: unedited photos of a camera with a preset get it, edited
// photos and photos of other kinds keep what they have, changed photos lose
// their cached previews; a photo opened for editing unedited starts from
// its camera's preset. Lookups and applies also run from several threads.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QScreen>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <atomic>
#include <thread>
#include <vector>

#include "StackTestSupport.h"
#include "log_capture.h"
#include "qt_pump.h"
#include "pcdocmgr.h"
#include "sxhostconfig.h"
#include "sxpercameradefaultsettings.h"
#include "sxpercameradefaultview.h"
#include "sxsetpercameradefaultscmd.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreMetadataModel.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/widgets/TessolMenus.h"
#include "vxcategoryandpresetmodelforcameras.h"
#include "file_fixture.h"

namespace {

using Row = VXQtPerCameraDefaultSettingsForCamera;

// Returns the one QApplication the process may have, reusing an instance made earlier.
// QApplication keeps a reference to argc and uses argv for its whole life, so both are static
// here. The object is never deleted, which lets later tests in the same process share it.
QApplication* ensureApp() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return app;
    static int argc = 1;
    static char name[] = "sx_percamera_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
}

// A preset archive: the test stack with a sharpening strength of its own.
QByteArray presetArchive(float strength) {
    // Builds an 8 x 8 image whose samples are 100, puts a stack with a sharpening bundle on it and
    // archives that stack. The strength works as a marker: a test that applies a preset made with
    // 222 can read 222 back from the photo's settings and know which preset arrived.
    VXImageOwner image(stacktest::makeImage(8, 8, 3, 0, [](int32_t, int32_t, int32_t) { return 100; }));
    VXCoreStackCtrlrOwner stack(stacktest::makeStack(image.get(), {stacktest::kTestSharpen}));
    auto* sharpen = static_cast<VXCoreStackBundleSharpening*>(stack.get()->groupAtIndex(0)->bundleAtIndex(0));
    sharpen->setUnsharpMaskFilterEnabled(true);
    sharpen->unsharpMaskStackItem()->setParamFloat("UnsharpMaskStrength", strength);
    CFDataRef data = nullptr;
    // EXPECT is used in helpers that return a value because gtest's ASSERT macros can stand only
    // in functions returning void.
    EXPECT_EQ(stack.get()->createArchive(nullptr, data), kVXNoErr);
    // The QByteArray constructor with a pointer and a length copies the bytes, so the result does
    // not depend on the CFData that held manages.
    CFRef<CFDataRef> held(data);
    return QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), int(CFDataGetLength(data)));
}

// The world the table and the command live in: a real catalog, settings
// service and preview service in a folder of their own, the table's store in
// memory and its camera list from the catalog.
class PerCamera : public ::testing::Test {
protected:
    // Services come up before the table is pointed at them, and each is published as the shared
    // instance after it has opened. A failed ASSERT here ends SetUp and skips the test body, but
    // gtest still runs TearDown, so TearDown has to cope with a world that is half built.
    void SetUp() override {
        ensureApp();
        dir = testfiles::tempRoot("pc-");
        QDir().mkpath(dir + "/ExploreService");
        catalog = new VXExploreService();
        bool upgrade = false;
        ASSERT_EQ(catalog->open(VXQtPath(dir + "/ExploreService", true), &upgrade), kVXNoErr);
        ASSERT_EQ(catalog->runLoaderThread(), kVXNoErr);
        VXExploreService::setSharedInstance(catalog);
        auto* params = new VXNDServiceParams();
        params->setDatabaseLocation(VXQtPath(dir + "/NDService", true));
        nd = new VXNDService();
        ASSERT_EQ(nd->open(params), kVXNoErr);
        // The parameters are needed for open alone, so the fixture gives up its reference here.
        // The service itself is released in TearDown.
        params->Release();
        VXNDService::setSharedInstance(nd);
        ASSERT_EQ(VXPreviewSvc::initialize("Scalora", "sRGB IEC61966-2.1"), kVXNoErr);
        // The table is one instance for the whole process, so rows left by an earlier test are
        // removed before the store is connected.
        table()->clear();
        // Both callbacks capture the fixture. Loading reads the member stored and saving
        // overwrites it, so a test can plant a document by assigning to stored and look at the
        // saved one afterwards. TearDown must take the callbacks out again because the table
        // outlives the fixture.
        table()->setStore([this] { return stored; }, [this](const QByteArray& data) { stored = data; });
        // With an empty function as source, the table takes its camera list from the shared
        // catalog.
        table()->setCameraListSource({});
    }
    // The table is disconnected first because its callbacks point into this fixture. Each shared
    // instance is set to null before its service is shut down and released, so a late lookup gets
    // null and not a dying service. The null checks cover a SetUp that stopped early.
    void TearDown() override {
        table()->clear();
        table()->setStore({}, {});
        table()->setCameraListSource({});
        if (VXPreviewSvc* previews = VXPreviewSvc::sharedInstance()) previews->shutdown();
        VXPreviewSvc::setSharedInstance(nullptr);
        VXNDService::setSharedInstance(nullptr);
        if (nd) {
            nd->shutdown();
            nd->Release();
        }
        VXExploreService::setSharedInstance(nullptr);
        if (catalog) {
            catalog->shutdown();
            catalog->Release();
        }
    }
    // Identifier of the "My Presets" category, empty until the first addPreset. gtest makes a new
    // fixture object for each test, so a category from one test is not carried into the next.
    QString presetCategory;
    static SXPerCameraDefaultSettings* table() { return SXPerCameraDefaultSettings::sharedInstance(); }

    // A photo preset in the user's category "My Presets" (made on first use),
    // where the preset menu lists it.
    QString addPreset(const QString& name, float strength = 150) {
        // The category is made once and then reused, so presets added by one test share a single
        // submenu. Making it again would give a second category with the same name.
        if (presetCategory.isEmpty()) presetCategory = addCategory("My Presets");
        VXNDPresetOwner p(new VXNDPresetWrapper(presetArchive(strength), kVXNDUsagePhotoSettings));
        p.get()->setName(name);
        p.get()->addCategoryMembership(presetCategory);
        EXPECT_EQ(nd->savePreset(p.get(), false, QString()), kVXNoErr);
        return p.get()->getUUID();
    }
    // Saves a user category and returns its identifier. An empty plugin list makes a general one;
    // a list with a module's identifier makes a category tied to that module, which the camera
    // preset model leaves out.
    QString addCategory(const QString& name, const QStringList& plugins = {}) {
        VXNDCategoryOwner category(new VXNDPresetCategory());
        category.get()->setUsage(kVXNDUsageMerge);
        category.get()->setType(QString::fromLatin1(VXNDPresetCategory::kUserCategoryType));
        category.get()->setName(name);
        category.get()->setPluginIDs(plugins);
        EXPECT_EQ(nd->saveCategory(category.get(), QString()), kVXNoErr);
        return category.get()->getUUID();
    }
    // A catalogued photo (the file need not exist) with camera metadata.
    VXExploreKey addPhoto(const QString& name, const QString& model, const QString& serial = QString(),
                          int width = 60, int height = 40, int orientation = 6) {
        // Adds the path to the catalog, looks up the key it was given and then writes the camera
        // metadata to that entry. Orientation 6 with 60 x 40 is the default, so tests that care
        // about geometry pass their own values.
        const VXQtPath path(dir + "/photos/" + name);
        int32_t added = 0;
        EXPECT_EQ(catalog->addPhotos({path}, &added), kVXNoErr);
        VXExploreKey key;
        EXPECT_EQ(catalog->keyFromPath(path, &key), kVXNoErr);
        // A null model means a photo without metadata. The test is isNull and not isEmpty, so a
        // blank model such as "  " still gets a metadata record, and the two cases can be tested
        // apart.
        if (model.isNull()) return key;
        VXExploreBaseItem* item = nullptr;
        EXPECT_EQ(catalog->readCopy(key, 0, &item), kVXNoErr);
        VXExploreMetadata metadata;
        metadata.model = model;
        metadata.cameraSN = serial;
        metadata.width = width;
        metadata.height = height;
        metadata.orientation = orientation;
        item->setMetadata(metadata);
        // The metadata set on the item reaches the catalog with this update. The item from
        // readCopy is a counted reference and is released afterwards.
        EXPECT_EQ(catalog->update(item, kVXExploreWriteAll, QString()), kVXNoErr);
        item->Release();
        return key;
    }
    // The catalog finds photos by key and the settings service by identifier text; this is the
    // step from one to the other.
    QString guidOf(const VXExploreKey& key) {
        QString guid;
        EXPECT_EQ(catalog->guidForKey(key, &guid), kVXNoErr);
        return guid;
    }
    // Reads the photo's settings under the empty settings key. A photo without settings gives a
    // null wrapper and so an empty array, which the tests read as unedited. The archive is taken
    // out before the wrapper is released.
    QByteArray settingsOf(const VXExploreKey& key) {
        VXNDSettingsWrapper* settings = nullptr;
        EXPECT_EQ(nd->getSettingForPhotoCopy(guidOf(key), &settings, QString(), false), kVXNoErr);
        QByteArray archive = settings ? settings->archive() : QByteArray();
        if (settings) settings->Release();
        return archive;
    }
    // Replaces the table's rows with the given ones. The table receives heap copies that are
    // deleted right after the call, so it must take what it needs during the call and may not keep
    // these pointers.
    void fileRows(const QList<Row>& rows) {
        QList<Row*> list;
        for (const Row& r : rows)
            list.append(r.copy());
        table()->setPerCameraDefaultSettingsToApply(list);
        qDeleteAll(list);
    }

    QString dir;
    // The table's stored document, read and written through the callbacks set in SetUp.
    QByteArray stored;
    // Both services start as null so that TearDown can tell which of them SetUp got as far as
    // creating.
    VXExploreService* catalog = nullptr;
    VXNDService* nd = nullptr;
};

// Text that does not parse, or has no such member, gives an empty array and no error, so callers
// check the size before they index.
QJsonArray cameraArray(const QByteArray& stored) {
    return QJsonDocument::fromJson(stored).object().value("camera_array").toArray();
}

} // namespace

// ---------------------------------------------------------------- keys

TEST(PerCameraKey, KeysCompareFieldByFieldSoSplitsOfOneTextDiffer) {
    // Both keys join to the text "ABC". A key compared by joined text would treat them as one
    // camera and give one body the other's preset.
    const ECameraSettingsKey ab_c{"AB", "C", kPerCameraFileTypeRaw};
    const ECameraSettingsKey a_bc{"A", "BC", kPerCameraFileTypeRaw};
    EXPECT_NE(ab_c, a_bc);
    // Which of the two sorts first does not matter. An ordered container needs one of them to be
    // less than the other, and no key to be less than itself.
    EXPECT_TRUE(a_bc < ab_c || ab_c < a_bc);
    EXPECT_FALSE(ab_c < ab_c);
    // The file type decides last.
    EXPECT_TRUE((ECameraSettingsKey{"A", "B", kPerCameraFileTypeRaw} <
                 ECameraSettingsKey{"A", "B", kPerCameraFileTypeBoth}));
}

// Text with and without braces reads as the same identifier, while the way back gives the form
// without braces. Unreadable text becomes a null identifier and a null identifier becomes empty
// text, so "no preset" keeps its meaning in both directions.
TEST(PerCameraKey, UuidTextsConvertBothWaysAndRefuseOtherText) {
    const QUuid uuid = QUuid::createUuid();
    const QString plain = uuid.toString(QUuid::WithoutBraces);
    EXPECT_EQ(QStringToNdServiceUuid(plain), uuid);
    EXPECT_EQ(QStringToNdServiceUuid(uuid.toString()), uuid); // braced
    EXPECT_EQ(ndServiceUuidToQString(uuid), plain);
    EXPECT_TRUE(QStringToNdServiceUuid("not a uuid").isNull());
    EXPECT_TRUE(QStringToNdServiceUuid(QString()).isNull());
    EXPECT_TRUE(ndServiceUuidToQString(QUuid()).isEmpty());
}

// ---------------------------------------------------------------- table

TEST_F(PerCamera, StoredDocumentRoundTripsWithItsKeysAndTypes) {
    // Writes two rows, checks the JSON member by member, then loads the same bytes into a cleared
    // table. The file types are stored as their enum values in text: JPEG as "1" and both as "2".
    const QString p1 = addPreset("Portrait"), p2 = addPreset("Landscape");
    fileRows(
        {Row("Body X", "S1", p1, kPerCameraFileTypeJpeg), Row("Body Y", "", p2, kPerCameraFileTypeBoth)});
    table()->persistPerCameraDefaultSettings();

    const QJsonObject root = QJsonDocument::fromJson(stored).object();
    EXPECT_EQ(root.value("version").toString(), "1.0");
    const QJsonArray cameras = root.value("camera_array").toArray();
    ASSERT_EQ(cameras.size(), 2);
    const QJsonObject first = cameras[0].toObject();
    EXPECT_EQ(first.value("camera_name").toString(), "Body X");
    EXPECT_EQ(first.value("camera_sn").toString(), "S1");
    EXPECT_EQ(first.value("preset_uuid").toString(), p1);
    EXPECT_TRUE(first.value("file_types").isString()); // decimal text, not a number
    EXPECT_EQ(first.value("file_types").toString(), "1");
    EXPECT_EQ(cameras[1].toObject().value("file_types").toString(), "2");
    EXPECT_TRUE(stored.contains("\n    ")); // indented

    // Kept apart from stored because the table may write to stored through its callback. After the
    // reload the table's own form must equal these bytes exactly, so loading and saving again does
    // not alter the document.
    const QByteArray written = stored;
    table()->clear();
    table()->loadPreferences();
    EXPECT_EQ(table()->count(), 2);
    EXPECT_EQ(table()->storedForm(), written);
    EXPECT_EQ(table()->getPresetUUidForCameraKey({"Body X", "S1", kPerCameraFileTypeJpeg}), QUuid(p1));
}

TEST_F(PerCamera, DamagedOrOddStoredDataFallsBackAndIsLogged) {
    // Two real presets are saved and one is deleted again before any document is loaded, so its
    // identifier is well formed but leads to nothing.
    const QString kept = addPreset("Kept");
    const QString deleted = addPreset("Deleted");
    ASSERT_EQ(nd->deletePreset(deleted, false, QString()), kVXNoErr);
    auto doc = [](const QJsonArray& cameras) {
        return QJsonDocument(QJsonObject{{"version", "1.0"}, {"camera_array", cameras}}).toJson();
    };
    // Each case gives the stored bytes, the number of rows expected and the first row's preset and
    // file type, where an empty preset means none and 0, 1 and 2 stand for raw, JPEG and both.
    // With the preset deleted, the stored type "2" is dropped too and the row reads as 0. The
    // entry 42 is no object, yet it still counts as a row with empty members, which makes two rows
    // in that case.
    struct Case {
        const char* name;
        QByteArray stored;
        int rows;
        QString presetOfFirst;
        int typeOfFirst;
        bool logged;
    } cases[] = {
        {"file type as a JSON number reads as raw",
         doc({QJsonObject{
             {"camera_name", "X"}, {"camera_sn", "1"}, {"preset_uuid", kept}, {"file_types", 1}}}),
         1, kept, 0, false},
        {"deleted preset: no preset, raw",
         doc({QJsonObject{
             {"camera_name", "X"}, {"camera_sn", "1"}, {"preset_uuid", deleted}, {"file_types", "2"}}}),
         1, QString(), 0, false},
        {"preset text that is no identifier: no preset",
         doc({QJsonObject{{"camera_name", "X"}, {"preset_uuid", "garbage"}, {"file_types", "1"}}}), 1,
         QString(), 0, false},
        {"file type out of range reads as raw",
         doc({QJsonObject{{"camera_name", "X"}, {"preset_uuid", kept}, {"file_types", "7"}}}), 1, kept, 0,
         false},
        {"missing members read as empty", doc({QJsonObject{{"camera_name", "X"}}, QJsonValue(42)}), 2,
         QString(), 0, false},
        {"duplicate key: the first stays",
         doc({QJsonObject{{"camera_name", "X"}, {"preset_uuid", kept}, {"file_types", "1"}},
              QJsonObject{{"camera_name", "X"}, {"preset_uuid", ""}, {"file_types", "1"}}}),
         1, kept, 1, false},
        {"not JSON", QByteArray("{\"camera_array\": [ {"), 0, QString(), 0, true},
        {"no camera_array", QByteArray("{\"version\": \"1.0\"}"), 0, QString(), 0, true},
        {"an array at the top", QByteArray("[1, 2]"), 0, QString(), 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stored = c.stored;
        // A new capture for each case, started before the load, so that a message from the case
        // before cannot satisfy the check below.
        scalora_test::LogCapture log;
        table()->loadPreferences();
        ASSERT_EQ(table()->count(), c.rows);
        // The three documents that give no rows are logged under this text. A bad member inside a
        // readable document is replaced by its fallback without that message.
        EXPECT_EQ(log.contains("1003"), c.logged);
        // Without rows there is no first one to inspect. The catalog of this test holds no photos,
        // so it cannot supply cameras in their place.
        if (c.rows == 0) continue;
        // The rows come back as heap objects that belong to the caller, hence the qDeleteAll after
        // the checks.
        QList<Row*> rows = table()->getPerCameraSettingsForView();
        EXPECT_EQ(rows[0]->getPresetUuidText(), c.presetOfFirst);
        EXPECT_EQ(int(rows[0]->getFileType()), c.typeOfFirst);
        qDeleteAll(rows);
    }
}

TEST_F(PerCamera, EmptyStoreTakesTheCatalogCamerasWithoutPresets) {
    // An entry must split at "||" into exactly two parts, and both parts are trimmed. Of the six
    // entries, "Alpha||123" counts once although it is listed twice, "  Beta||  " gives Beta with
    // an empty serial number, and the entries with one part, three parts or no text are passed
    // over. Two rows remain.
    table()->setCameraListSource([] {
        return QStringList{"Alpha||123", "  Beta||  ", "NoSeparator", "Too||many||parts", "", "Alpha||123"};
    });
    stored.clear();
    table()->initialize();
    QList<Row*> rows = table()->getPerCameraSettingsForView();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->getCameraModel(), "Alpha");
    EXPECT_EQ(rows[0]->getCameraSerialNumber(), "123");
    EXPECT_EQ(rows[1]->getCameraModel(), "Beta");
    EXPECT_EQ(rows[1]->getCameraSerialNumber(), ""); // nothing after the separator
    for (Row* r : rows) {
        EXPECT_TRUE(r->getPresetUuidText().isEmpty());
        EXPECT_EQ(r->getFileType(), kPerCameraFileTypeRaw);
    }
    qDeleteAll(rows);
    // Rows without presets still switch the feature on.
    EXPECT_TRUE(table()->isFeatureEnabled());

    // A catalog without cameras leaves the feature off.
    table()->setCameraListSource([] { return QStringList(); });
    // The reload asks the new source and finds no cameras. The feature reports off, so the two
    // rows from before are gone and were not merged with the new list.
    table()->loadPreferences();
    EXPECT_FALSE(table()->isFeatureEnabled());
}

TEST_F(PerCamera, TheCatalogListsEachCameraBodyOnceAndTheTableStartsFromIt) {
    QStringList cameras;
    VXExploreMetadataModel metadata(catalog);
    // The empty catalog is checked first, so the cameras found later must come from the photos
    // added below.
    ASSERT_EQ(metadata.cameraSNs(&cameras), kVXNoErr);
    EXPECT_TRUE(cameras.isEmpty());
    stored.clear();
    table()->initialize(); // a catalog without cameras: no rows, feature off
    EXPECT_FALSE(table()->isFeatureEnabled());

    // Seven photos come down to three cameras. " S1 " is trimmed and joins S1, the photo without a
    // serial number is a camera of its own, and the TIFF counts here although a TIFF photo gets no
    // camera key. The blank model, the missing metadata and the deleted photo add nothing.
    addPhoto("a.jpg", "Cam", "S1");
    addPhoto("b.cr2", "Cam", " S1 ");
    addPhoto("c.jpg", "Cam");
    addPhoto("d.tif", "Other", "S2");
    addPhoto("e.jpg", "  ", "S3"); // no model
    addPhoto("f.jpg", QString());  // no metadata
    const VXExploreKey gone = addPhoto("g.jpg", "Gone", "S4");
    VXExploreBaseItem* item = nullptr;
    ASSERT_EQ(catalog->readCopy(gone, 0, &item), kVXNoErr);
    // Deleting here is a flag written to the catalog entry. The metadata is still in place, so the
    // camera list has to look at the flag to leave this camera out.
    item->setDeleted(true);
    ASSERT_EQ(catalog->update(item, kVXExploreWriteDeleted, QString()), kVXNoErr);
    item->Release();

    ASSERT_EQ(metadata.cameraSNs(&cameras), kVXNoErr);
    EXPECT_EQ(cameras, (QStringList{"Cam||", "Cam||S1", "Other||S2"}));

    // The store is still empty, so the table fills itself from the three cameras just listed.
    table()->initialize();
    EXPECT_EQ(table()->count(), 3);
    // A photo's key carries its body's serial number.
    const ECameraSettingsKey key = table()->cameraKeyForPhoto(addPhoto("h.jpg", "Cam", "S1"));
    EXPECT_EQ(key.cameraSerialNumber, "S1");
    EXPECT_EQ(key.fileType, kPerCameraFileTypeJpeg);
}

TEST_F(PerCamera, NewCatalogCamerasAreAddedOnceWhateverTheirRowsFileType) {
    const QString p = addPreset("P");
    fileRows({Row("X", "S", p, kPerCameraFileTypeJpeg)});
    // X is listed by the source and already has a JPEG row. The check for a new camera compares
    // model and serial number without the file type; otherwise X would gain a second row and the
    // count would be 3. The second call shows that Y, once added, is recognised too.
    table()->setCameraListSource([] { return QStringList{"X||S", "Y||T"}; });
    table()->loadNewCameras();
    table()->loadNewCameras();
    EXPECT_EQ(table()->count(), 2); // X keeps its JPEG row only; Y added once
    EXPECT_EQ(table()->getPresetUUidForCameraKey({"X", "S", kPerCameraFileTypeJpeg}), QUuid(p));
}

TEST_F(PerCamera, LookupsFallBackToTheCamerasBothRow) {
    const QString p = addPreset("P"), p1 = addPreset("P1"), p2 = addPreset("P2");
    // The first row has no preset, and filing keeps just the rows that have one, so a JPEG lookup
    // for X S goes on to the camera's "both" row and finds P.
    fileRows({Row("X", "S", "", kPerCameraFileTypeJpeg), Row("X", "S", p, kPerCameraFileTypeBoth),
              Row("Y", "T", p1, kPerCameraFileTypeRaw), Row("Y", "T", p2, kPerCameraFileTypeBoth)});
    // Y T shows the order of the search: raw has a row of its own and gives P1, JPEG has none and
    // gives P2 from the "both" row. The fallback stays within one body, so Y with another serial
    // number finds nothing.
    struct Case {
        ECameraSettingsKey key;
        QString expected;
    } cases[] = {
        {{"X", "S", kPerCameraFileTypeJpeg}, p}, // its row has no preset
        {{"X", "S", kPerCameraFileTypeRaw}, p},  // no raw row
        {{"Y", "T", kPerCameraFileTypeRaw}, p1},
        {{"Y", "T", kPerCameraFileTypeJpeg}, p2},
        {{"Y", "other", kPerCameraFileTypeRaw}, QString()},
        {{"", "S", kPerCameraFileTypeRaw}, QString()}, // no model: no preset
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.key.cameraModel + "/" + c.key.cameraSerialNumber).toStdString());
        EXPECT_EQ(table()->getPresetUUidForCameraKey(c.key), QStringToNdServiceUuid(c.expected));
    }
}

TEST_F(PerCamera, BodiesWhoseModelAndSerialJoinToOneTextKeepTheirOwnPresets) {
    const QString p1 = addPreset("P1"), p2 = addPreset("P2");
    // Both rows are raw, so nothing but the split between model and serial number separates them.
    // If the table merged them, the count would be 1 and one preset would be lost.
    fileRows({Row("AB", "C", p1, kPerCameraFileTypeRaw), Row("A", "BC", p2, kPerCameraFileTypeRaw)});
    EXPECT_EQ(table()->count(), 2);
    EXPECT_EQ(table()->getPresetUUidForCameraKey({"AB", "C", kPerCameraFileTypeRaw}), QUuid(p1));
    EXPECT_EQ(table()->getPresetUUidForCameraKey({"A", "BC", kPerCameraFileTypeRaw}), QUuid(p2));
    // The same check after a save and a load: the document holds model and serial number as
    // separate members, so the split survives.
    table()->persistPerCameraDefaultSettings();
    table()->loadPreferences();
    EXPECT_EQ(table()->count(), 2);
    EXPECT_EQ(table()->getPresetUUidForCameraKey({"A", "BC", kPerCameraFileTypeRaw}), QUuid(p2));
}

TEST_F(PerCamera, ApplyingTheEditorsRowsKeepsOnlyRowsWithModelAndPreset) {
    const QString p1 = addPreset("P1"), p2 = addPreset("P2");
    // Four rows come down to one. The second repeats the first one's key and the earlier row wins,
    // the third has no model and the fourth has no preset.
    fileRows({Row("X", "S", p1, kPerCameraFileTypeRaw), Row("X", "S", p2, kPerCameraFileTypeRaw),
              Row("", "S", p1, kPerCameraFileTypeRaw), Row("Z", "S", "", kPerCameraFileTypeRaw)});
    EXPECT_EQ(table()->count(), 1);
    EXPECT_EQ(table()->getPresetUUidForCameraKey({"X", "S", kPerCameraFileTypeRaw}), QUuid(p1));
}

TEST_F(PerCamera, PhotosGetCameraKeysByKind) {
    // The kind follows from the file extension, whatever its case, as "b.DNG" shows. TIFF and PNG
    // photos get an empty model even though their metadata names a camera, and an empty model
    // finds no preset. The raw type expected for them is just the key's default.
    struct Case {
        const char* file;
        const char* model;
        QString expectModel;
        int expectType;
    } cases[] = {
        {"a.cr2", "Cam", "Cam", kPerCameraFileTypeRaw},
        {"b.DNG", "Cam", "Cam", kPerCameraFileTypeRaw},
        {"c.jpg", "Cam", "Cam", kPerCameraFileTypeJpeg},
        {"d.jpeg", "Cam", "Cam", kPerCameraFileTypeJpeg},
        {"e.tif", "Cam", QString(), kPerCameraFileTypeRaw},
        {"f.png", "Cam", QString(), kPerCameraFileTypeRaw},
        {"g.jpg", nullptr, QString(), kPerCameraFileTypeRaw}, // no metadata
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The null model has to be turned into a null QString by hand, since that is what makes
        // addPhoto skip the metadata.
        const VXExploreKey key = addPhoto(c.file, c.model ? QString(c.model) : QString());
        const ECameraSettingsKey camera = table()->cameraKeyForPhoto(key);
        EXPECT_EQ(camera.cameraModel, c.expectModel);
        EXPECT_EQ(int(camera.fileType), c.expectType);
    }
}

TEST_F(PerCamera, PresetForPhotoGuidNeedsTheFeatureAndAKnownPhoto) {
    const QString p = addPreset("P");
    const VXExploreKey jpeg = addPhoto("a.jpg", "Cam");
    // The photo is known and has a camera, so the empty table is what makes this lookup come back
    // without a preset.
    EXPECT_FALSE(table()->presetForPhotoGuid(guidOf(jpeg))); // table empty
    fileRows({Row("Cam", "", p, kPerCameraFileTypeBoth)});
    // The photo is a JPEG and the table has just a "both" row, so this goes through the same
    // fallback as a lookup by key.
    VXNDPresetOwner preset = table()->presetForPhotoGuid(guidOf(jpeg));
    ASSERT_TRUE(preset);
    EXPECT_EQ(preset.get()->name(), "P");
    EXPECT_FALSE(table()->presetForPhotoGuid(QString()));
    scalora_test::LogCapture log;
    EXPECT_FALSE(table()->presetForPhotoGuid(QUuid::createUuid().toString(QUuid::WithoutBraces)));
}

// ---------------------------------------------------------------- editor

TEST_F(PerCamera, EditorMarksModifiedOnlyOnAChangeAndSavesOnlyRowsWithPresets) {
    const QString p = addPreset("Studio");
    const QString gone = addPreset("Gone");
    stored.clear();
    table()->setCameraListSource([] { return QStringList{"Cam 10||1", "Cam 9||2", "Cam 11||3"}; });
    table()->initialize();
    // Filing replaces the whole table and leaves one row, for Cam 9. The view still ends up with
    // three, because setting it up brings in the listed cameras that have no row yet.
    fileRows({Row("Cam 9", "2", gone, kPerCameraFileTypeRaw)});
    // Deleted after the row was filed, so the row now holds an identifier that leads nowhere. The
    // editor must show it as "Default" and the save further down must still write it.
    ASSERT_EQ(nd->deletePreset(gone, false, QString()), kVXNoErr);

    SXPerCameraDefaultView view;
    view.resize(400, 200);
    view.setUp();
    SXPerCameraDefaultModel* model = view.perCameraModel();
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->rowCount(), 3);
    // Natural order of the models: 9 before 10 before 11.
    EXPECT_EQ(model->index(0, 0).data().toString(), "Cam 9");
    EXPECT_EQ(model->index(1, 0).data().toString(), "Cam 10");
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "Preset");
    // A deleted preset and no preset both show "Default".
    EXPECT_EQ(model->index(0, 2).data().toString(), "Default");
    EXPECT_EQ(model->index(1, 2).data().toString(), "Default");
    EXPECT_EQ(model->index(1, 3).data().toString(), "RAW");
    EXPECT_EQ(model->index(1, 2).data(Qt::ToolTipRole).toString(), "Double-click to select a preset");
    EXPECT_FALSE(model->flags(model->index(0, 0)).testFlag(Qt::ItemIsEditable));
    EXPECT_TRUE(model->flags(model->index(0, 3)).testFlag(Qt::ItemIsEditable));

    // Unchanged values leave the model unmodified.
    EXPECT_TRUE(model->setData(model->index(1, 3), 0));
    EXPECT_TRUE(model->setData(model->index(1, 2), QString()));
    EXPECT_TRUE(model->setData(model->index(1, 0), "other")); // read-only column: accepted, unchanged
    EXPECT_FALSE(model->setData(model->index(7, 2), p));
    EXPECT_FALSE(view.isModified());

    // The file-type combo box opens on the row's type; a choice reaches the model.
    view.setCurrentIndex(model->index(1, 3));
    view.edit(model->index(1, 3));
    // Qt makes an item editor a child of the view's viewport, which is why the combo box can be
    // found there once edit has opened it.
    auto* combo = view.viewport()->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentIndex(), 0);
    // The signal is emitted by hand to stand for the user's choice. Choosing index 0 again, the
    // type the row already has, must not mark the model as modified, while index 1 below must.
    emit combo->activated(0); // the same type
    EXPECT_FALSE(view.isModified());
    emit combo->activated(1);
    EXPECT_TRUE(view.isModified());
    EXPECT_EQ(model->index(1, 3).data().toString(), "JPG");

    // The preset menu: a preset sets the row's preset; "Varnel Default" clears it.
    SXPerCameraDefaultViewStyledDelegate* delegate = view.perCameraDelegate();
    TessolModelMenu* menu = delegate->presetMenu();
    ASSERT_NE(menu, nullptr);
    // Fills the menu from the saved presets without opening it on screen, so its actions can be
    // searched and triggered directly.
    menu->rebuild();
    ASSERT_GE(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions().first()->text(), "Varnel Default");
    // A triggered preset goes to the view's current cell, so the row has to be chosen before any
    // action runs.
    view.setCurrentIndex(model->index(2, 2));
    // Presets sit in their category's submenu.
    QAction* studio = nullptr;
    // Looks one level down: the top level holds the categories and the default entry, and the
    // presets are in the submenus.
    for (QAction* a : menu->actions())
        if (a->menu())
            for (QAction* inner : a->menu()->actions())
                if (inner->text() == "Studio") studio = inner;
    ASSERT_NE(studio, nullptr);
    studio->trigger();
    EXPECT_EQ(model->index(2, 2).data().toString(), "Studio");
    // The two roles differ: the display role gives the preset's name, the edit role the identifier
    // that is saved.
    EXPECT_EQ(model->index(2, 2).data(Qt::EditRole).toString(), p);
    // Shows that the default entry clears a preset. The preset is then chosen again, because a row
    // without one would be missing from the document saved below.
    menu->actions().first()->trigger();
    EXPECT_EQ(model->index(2, 2).data().toString(), "Default");
    studio->trigger();

    // Columns take a quarter of the viewport each.
    view.resize(800, 200);
    view.resizeColumns();
    EXPECT_EQ(view.columnWidth(0), view.viewport()->width() / 4);

    // Cam 10 is dropped although its file type was changed to JPG, because it has no preset. Cam
    // 11 with Studio and Cam 9 with its deleted preset stay.
    view.save();
    // Rows without a preset are dropped; the row whose preset was deleted
    // keeps its identifier until the next load finds it gone.
    const QJsonArray cameras = cameraArray(stored);
    ASSERT_EQ(cameras.size(), 2);
    // The document lists the rows in plain text order, where "Cam 11" comes before "Cam 9". The
    // editor sorts the numbers naturally and shows them the other way round.
    EXPECT_EQ(cameras[0].toObject().value("camera_name").toString(), "Cam 11");
    EXPECT_EQ(cameras[0].toObject().value("preset_uuid").toString(), p);
    EXPECT_EQ(cameras[1].toObject().value("camera_name").toString(), "Cam 9");
    EXPECT_EQ(table()->count(), 2);
    table()->loadPreferences();
    EXPECT_TRUE(table()->getPresetUUidForCameraKey({"Cam 9", "2", kPerCameraFileTypeRaw}).isNull());

    // Runs only when a folder is named in the environment. It saves pictures to look at and checks
    // nothing, so the test's result does not depend on it.
    if (qEnvironmentVariableIsSet("SCALORA_SCREENSHOT_DIR")) {
        SXPerCameraDefaultView shown;
        shown.resize(640, 160);
        shown.setUp();
        shown.show();
        // Lets the event loop run for a moment so that the window has been laid out and painted
        // before it is grabbed.
        scalora_test::pumpFor(200);
        const QString shots = qEnvironmentVariable("SCALORA_SCREENSHOT_DIR");
        shown.grab().save(shots + "/percamera-editor.png");
        // The preset menu as a click on a preset cell opens it (the whole
        // screen: the menu is a window of its own).
        shown.move(0, 0);
        QCursor::setPos(shown.viewport()->mapToGlobal(shown.visualRect(shown.model()->index(1, 2)).center()));
        shown.setCurrentIndex(shown.model()->index(1, 2));
        shown.edit(shown.model()->index(1, 2));
        scalora_test::pumpFor(300);
        if (QScreen* screen = QGuiApplication::primaryScreen())
            screen->grabWindow(0, 0, 0, 700, 300).save(shots + "/percamera-editor-menu.png");
        shown.perCameraDelegate()->presetMenu()->hide();
    }
}

TEST_F(PerCamera, CategoryModelListsTheDefaultEntryThenCategoriesWithTheirPresets) {
    const QString loose = addPreset("Loose");
    // The name is chosen to sort before the default entry, so the proxy check at the end can tell
    // a fixed first place from plain sorting.
    const QString looks = addCategory("Aardvark Looks");
    // This category is tied to a module through its plugin list. It gets a style preset below, so
    // its absence from the model is not simply due to being empty.
    const QString styles = addCategory("Pane Styles", {"com.tessolsoftware.pane.sharpen"});
    auto preset = [&](const char* name, const QString& category, int32_t usage) {
        VXNDPresetOwner p(new VXNDPresetWrapper(presetArchive(10), usage));
        p.get()->setName(name);
        p.get()->addCategoryMembership(category);
        EXPECT_EQ(nd->savePreset(p.get(), false, QString()), kVXNoErr);
        return p.get()->getUUID();
    };
    const QString warm = preset("Warm", looks, kVXNDUsagePhotoSettings);
    preset("A Style", styles, kVXNDUsageStyle);

    VXCategoryAndPresetModelForCameras model;
    model.reload();
    const QModelIndex first = model.index(0, 0);
    EXPECT_EQ(first.data().toString(), "Varnel Default");
    EXPECT_EQ(model.uuidForIndex(first), model.defaultEntryUUID());
    // The default entry stands at the top level like a category but has no children, so a view
    // gives it nothing to expand. It carries an identifier of its own, which is how a choice of it
    // can be recognised.
    EXPECT_EQ(model.rowCount(first), 0);
    EXPECT_FALSE(model.hasChildren(first));
    // The module's style category stays out.
    QStringList top;
    for (int row = 0; row < model.rowCount(); ++row)
        top << model.index(row, 0).data().toString();
    EXPECT_EQ(top, (QStringList{"Varnel Default", "Aardvark Looks", "My Presets"}));
    const QModelIndex looksIndex = model.index(1, 0);
    ASSERT_EQ(model.rowCount(looksIndex), 1);
    const QModelIndex warmIndex = model.index(0, 0, looksIndex);
    EXPECT_TRUE(model.itemForIndex(warmIndex)->isPreset());
    // 256 is Qt::UserRole, under which the model hands out the preset's identifier.
    EXPECT_EQ(warmIndex.data(256).toString(), warm);
    EXPECT_EQ(model.uuidForIndex(model.index(0, 0, model.index(2, 0))), loose);

    // A new identifier for the default entry at every reload.
    const QString before = model.defaultEntryUUID();
    model.reload();
    EXPECT_NE(model.defaultEntryUUID(), before);
    EXPECT_FALSE(model.defaultEntryUUID().isEmpty());

    // "Varnel Default" first although "Aardvark Looks" sorts before it.
    VXCameraDefaultPresetsProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.sort(0);
    EXPECT_EQ(proxy.index(0, 0).data().toString(), "Varnel Default");
    EXPECT_EQ(proxy.index(1, 0).data().toString(), "Aardvark Looks");
    EXPECT_EQ(proxy.index(2, 0).data().toString(), "My Presets");
}

// ---------------------------------------------------------------- applying

TEST_F(PerCamera, WholeCatalogPassGivesUneditedPhotosThePresetAndLeavesTheRest) {
    // The strength 222 differs from addPreset's default of 150, so finding it in a photo shows
    // that this very preset was applied.
    const QString p = addPreset("Studio", 222);
    fileRows({Row("Cam", "", p, kPerCameraFileTypeBoth)});
    // The five photos cover the outcomes: a JPEG and a raw file that must get the preset, one
    // already edited, one of a kind without a camera key and one from a camera without a row.
    const VXExploreKey fresh = addPhoto("fresh.jpg", "Cam", QString(), 60, 40, 6);
    const VXExploreKey raw = addPhoto("fresh.cr2", "Cam", QString(), 30, 20, 1);
    const VXExploreKey edited = addPhoto("edited.jpg", "Cam");
    const VXExploreKey tiff = addPhoto("other.tif", "Cam");
    const VXExploreKey otherCam = addPhoto("other.jpg", "Other");
    // These bytes are no stack archive. The photo counts as edited because settings exist,
    // whatever they hold, and the pass must leave them exactly as they are.
    ASSERT_EQ(nd->setSettingForPhoto(guidOf(edited), QByteArray("mine"), QString(), QString()), kVXNoErr);
    VXPreviewSvc* previews = VXPreviewSvc::sharedInstance();
    const QImage tiny(4, 4, QImage::Format_RGB32);
    // One preview for a photo that will change and one for a photo that will not. After the pass
    // the first must be gone, as it shows the old look, and the second must remain.
    ASSERT_EQ(previews->cachePreview(VXQtPath(dir + "/photos/fresh.jpg"), tiny), kVXNoErr);
    ASSERT_EQ(previews->cachePreview(VXQtPath(dir + "/photos/edited.jpg"), tiny), kVXNoErr);

    auto* cmd = new SXSetPerCameraDefaultsCmd();
    std::vector<int> steps;
    cmd->setStepObserver([&steps](int i) { steps.push_back(i); });
    EXPECT_EQ(cmd->execute(), kVXNoErr);
    EXPECT_TRUE(cmd->isFinished());
    delete cmd;
    // The observer is called at index 0 and then at each hundredth photo, so a pass over five
    // photos reports once.
    EXPECT_EQ(steps, std::vector<int>{0});

    // The photo's settings are the preset's, built for its size and orientation.
    for (const VXExploreKey& key : {fresh, raw}) {
        const QByteArray archive = settingsOf(key);
        ASSERT_FALSE(archive.isEmpty());
        VXCoreStackCtrlrOwner stack(new VXCoreStackCtrlr());
        CFRef<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(archive.constData()),
                                           CFIndex(archive.size())));
        ASSERT_EQ(stack.get()->configureArchive(nullptr, data.get()), kVXNoErr);
        // Checked with ASSERT because the next line takes the first group and its first bundle
        // without looking.
        ASSERT_EQ(stack.get()->groupCount(), 1);
        auto* sharpen =
            static_cast<VXCoreStackBundleSharpening*>(stack.get()->groupAtIndex(0)->bundleAtIndex(0));
        EXPECT_FLOAT_EQ(sharpen->unsharpMaskStackItem()->paramFloat("UnsharpMaskStrength"), 222);
        // The archive in the preset was made from an 8 x 8 image. Finding 60 x 40 and orientation
        // 6 here shows that the preset was fitted to the photo and not copied as it stood.
        if (key == fresh) {
            EXPECT_EQ(stack.get()->orientation(), 6);
            EXPECT_EQ(stack.get()->modelWidth(), 60);
            EXPECT_EQ(stack.get()->modelHeight(), 40);
        }
    }
    EXPECT_EQ(settingsOf(edited), QByteArray("mine"));
    EXPECT_TRUE(settingsOf(tiff).isEmpty());
    EXPECT_TRUE(settingsOf(otherCam).isEmpty());
    QImage cached;
    EXPECT_FALSE(previews->cachedPreview(VXQtPath(dir + "/photos/fresh.jpg"), &cached));
    EXPECT_TRUE(previews->cachedPreview(VXQtPath(dir + "/photos/edited.jpg"), &cached));

    // A second pass changes nothing: every photo with a preset has settings now.
    bool changed = true;
    SXSetPerCameraDefaultsCmd single;
    EXPECT_EQ(single.applyToPhotoKey(fresh, &changed), kVXNoErr);
    EXPECT_FALSE(changed);
}

// Under a product's photo-settings key: the preset goes where the edit
// module, browse and export read a photo's settings, and a photo with
// settings there counts as edited. A photo never edited that is opened for
// editing starts from its camera's preset; an edited one opens with its own.
TEST_F(PerCamera, PhotosOpenedUneditedStartFromTheirCamerasPresetUnderTheProductsKey) {
    const QString productKey = QStringLiteral("com.tessolsoftware.kmf.processplugin5");
    SXHostConfig::setPreferredSettingsKey(productKey);
    // The settings key is shared by the whole process. The destructor sets it back to empty even
    // when an ASSERT leaves the test early, so later tests do not read and write under this
    // product's key.
    struct KeyBack {
        ~KeyBack() { SXHostConfig::setPreferredSettingsKey(QString()); }
    } keyBack;
    // Like settingsOf, but with the settings key as an argument, since this test compares what is
    // held under two keys. Inside the test its name hides the fixture's stored document.
    auto stored = [&](const VXExploreKey& key, const QString& settingsKey) {
        VXNDSettingsWrapper* settings = nullptr;
        EXPECT_EQ(nd->getSettingForPhotoCopy(guidOf(key), &settings, settingsKey, false), kVXNoErr);
        QByteArray archive = settings ? settings->archive() : QByteArray();
        if (settings) settings->Release();
        return archive;
    };
    // Gives the sharpening strength held in an archive, or -1 when the archive cannot be read or
    // has no group. No preset here uses -1, so a failure cannot pass for one of the expected
    // strengths.
    auto sharpening = [](const QByteArray& archive) -> float {
        VXCoreStackCtrlrOwner stack(new VXCoreStackCtrlr());
        CFRef<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(archive.constData()),
                                           CFIndex(archive.size())));
        if (stack.get()->configureArchive(nullptr, data.get()) || stack.get()->groupCount() < 1) return -1;
        auto* sharpen =
            static_cast<VXCoreStackBundleSharpening*>(stack.get()->groupAtIndex(0)->bundleAtIndex(0));
        return sharpen->unsharpMaskStackItem()->paramFloat("UnsharpMaskStrength");
    };
    fileRows({Row("Cam", "", addPreset("Studio", 180), kPerCameraFileTypeBoth)});
    const VXExploreKey fresh = addPhoto("fresh.cr2", "Cam", QString(), 30, 20, 1);
    const VXExploreKey edited = addPhoto("edited.jpg", "Cam");
    const VXExploreKey elsewhere = addPhoto("other-key.jpg", "Cam");
    // A real archive this time, because the photo is opened for editing and its strength is read
    // back. 7 differs from the camera preset's 180.
    const QByteArray mine = presetArchive(7);
    ASSERT_EQ(nd->setSettingForPhoto(guidOf(edited), mine, productKey, QString()), kVXNoErr);
    // Settings under another key are another product's: this one's are
    // still to be given.
    ASSERT_EQ(nd->setSettingForPhoto(guidOf(elsewhere), QByteArray("theirs"), QString(), QString()),
              kVXNoErr);

    PCDocMgr docs;
    ASSERT_EQ(docs.initialize(nullptr), kVXNoErr);
    struct Case {
        const char* what;
        VXExploreKey key;
        float strength;
    };
    // The first and third photo have nothing under the product's key and open with the camera
    // preset's 180. The second has its own settings there and opens with 7.
    for (const Case& c : {Case{"never edited", fresh, 180}, Case{"edited", edited, 7},
                          Case{"edited for another product", elsewhere, 180}}) {
        SCOPED_TRACE(c.what);
        VXPhotoLocation* location = VXPhotoLocation::createWithKey(c.key, VXQtPath());
        PCDocItem* item = nullptr;
        ASSERT_EQ(docs.openDoc(location, &item), kVXNoErr);
        location->Release();
        ASSERT_NE(item, nullptr);
        ASSERT_NE(item->settings(), nullptr);
        // Copies the bytes out of the item, so the comparison does not rely on memory the item
        // owns.
        const QByteArray opened(reinterpret_cast<const char*>(CFDataGetBytePtr(item->settings())),
                                int(CFDataGetLength(item->settings())));
        EXPECT_FLOAT_EQ(sharpening(opened), c.strength);
        // Opening also files the starting settings: what the item holds is what the settings
        // service now has under the product's key. For the edited photo this means that its
        // settings came through unaltered.
        EXPECT_EQ(stored(c.key, productKey), opened);
        EXPECT_EQ(docs.closeDoc(c.key), kVXNoErr);
        item->Release();
    }
    // The preset was written under the product's key alone. The empty key still has nothing for
    // the first photo and the other product's bytes for the third.
    EXPECT_TRUE(stored(fresh, QString()).isEmpty());
    EXPECT_EQ(stored(elsewhere, QString()), QByteArray("theirs"));
    // The document manager is shut down while the catalog and the settings service are still
    // running; TearDown ends those afterwards.
    docs.shutdown();
}

TEST_F(PerCamera, PassReportsProgressEveryHundredPhotosAndSkipsWhenTheTableIsEmpty) {
    SXSetPerCameraDefaultsCmd idle;
    EXPECT_EQ(idle.execute(), kVXNoErr); // empty table: nothing runs
    // A pass that is skipped also returns kVXNoErr, so isFinished is what tells it apart from a
    // pass that ran to its end.
    EXPECT_FALSE(idle.isFinished());

    const QString p = addPreset("P");
    fileRows({Row("Cam", "", p, kPerCameraFileTypeBoth)});
    QList<VXQtPath> paths;
    // The number is padded to three digits, so 7 becomes "007.tif". These are TIFF photos without
    // metadata and none can get a preset, which shows that progress counts the photos looked at
    // and not those changed.
    for (int i = 0; i < 250; ++i)
        paths.append(VXQtPath(dir + QString("/many/%1.tif").arg(i, 3, 10, QChar('0'))));
    int32_t added = 0;
    ASSERT_EQ(catalog->addPhotos(paths, &added), kVXNoErr);
    SXSetPerCameraDefaultsCmd cmd;
    std::vector<int> steps;
    cmd.setStepObserver([&steps](int i) { steps.push_back(i); });
    EXPECT_EQ(cmd.execute(), kVXNoErr);
    // 250 photos have the indexes 0 to 249, of which 0, 100 and 200 are reported. There is no
    // extra report at the end.
    EXPECT_EQ(steps, (std::vector<int>{0, 100, 200}));
}

TEST_F(PerCamera, SinglePhotoEntriesRefuseBadKeysAndIgnoreWhatIsNoPhoto) {
    // Starts as true, so the false expected after the refused key must have been set by the call.
    bool changed = true;
    SXSetPerCameraDefaultsCmd cmd;
    {
        scalora_test::LogCapture log;
        EXPECT_EQ(cmd.applyToPhotoKey(VXExploreKey(), &changed), kVXErrInternal);
        EXPECT_TRUE(log.contains("1005"));
    }
    EXPECT_FALSE(changed);
    // An unknown identifier has an error code of its own, unlike the invalid key above. A folder
    // is a valid key that is no photo, and the call below treats that as a success without a
    // change.
    EXPECT_EQ(cmd.applyToPhotoGuid(QUuid::createUuid().toString(QUuid::WithoutBraces), &changed),
              kVXErrNotFound);
    VXExploreKey folder;
    QDir().mkpath(dir + "/photos");
    ASSERT_EQ(catalog->discoverFolder(VXQtPath(dir + "/photos", true), &folder), kVXNoErr);
    EXPECT_EQ(cmd.applyToPhotoKey(folder, &changed), kVXNoErr);
    EXPECT_FALSE(changed);
    // A given preset is used in place of the table's.
    const VXExploreKey photo = addPhoto("given.jpg", "Nobody");
    VXNDPresetOwner given(new VXNDPresetWrapper(presetArchive(5), kVXNDUsagePhotoSettings));
    // The table is empty in this test and has no row for "Nobody", so the change can come only
    // from the preset handed in.
    EXPECT_EQ(cmd.applyToPhotoKey(photo, &changed, given.get()), kVXNoErr);
    EXPECT_TRUE(changed);
    // A preset that is no archive fails for that photo only, logged.
    const VXExploreKey other = addPhoto("bad.jpg", "Nobody");
    VXNDPresetOwner bad(new VXNDPresetWrapper(QByteArray("not an archive"), kVXNDUsagePhotoSettings));
    scalora_test::LogCapture log;
    // changed is still true from the photo before, so this also checks that a failing call sets it
    // back. Nothing may be stored for the photo, or it would count as edited from then on.
    EXPECT_EQ(cmd.applyToPhotoKey(other, &changed, bad.get()), kVXErrUnreadable);
    EXPECT_FALSE(changed);
    EXPECT_TRUE(settingsOf(other).isEmpty());
}

TEST_F(PerCamera, LookupsAndAppliesFromSeveralThreadsWhileTheTableIsReplaced) {
    const QString p1 = addPreset("P1"), p2 = addPreset("P2");
    QList<VXExploreKey> photos;
    for (int i = 0; i < 16; ++i)
        photos.append(addPhoto(QString("t%1.jpg").arg(i), "Cam"));
    // The table has its preset before the first thread starts, and each replacement below holds a
    // "both" row for the same camera, so an apply finds a preset whichever version of the table it
    // meets.
    fileRows({Row("Cam", "", p1, kPerCameraFileTypeBoth)});
    table()->setCameraListSource([] { return QStringList{"Cam||", "Other||1"}; });
    std::atomic<bool> stop{false};
    std::atomic<int> found{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        // Each reader looks up at least once, also when it is first scheduled
        // after the replacements are over (two cores, four readers).
        readers.emplace_back([&] {
            do {
                // Asks for JPEG while the table has just a "both" row, so the readers go through
                // the fallback as well as the direct lookup while rows are being replaced.
                if (!table()->getPresetUUidForCameraKey({"Cam", "", kPerCameraFileTypeJpeg}).isNull())
                    ++found;
            } while (!stop.load());
        });
    }
    std::vector<std::thread> appliers;
    for (int t = 0; t < 2; ++t) {
        // The loop variable t is captured by value because it changes while the threads start. The
        // first thread takes photos 0, 2, 4 and so on, the second 1, 3, 5, so no photo is handled
        // by both, and each thread uses a command of its own.
        appliers.emplace_back([&, t] {
            SXSetPerCameraDefaultsCmd cmd;
            for (int i = t; i < photos.size(); i += 2) {
                bool changed = false;
                cmd.applyToPhotoKey(photos[i], &changed);
            }
        });
    }
    // Even rounds file P2 and odd rounds P1. Each round also adds the camera "Other" from the list
    // and copies out the rows, so replacing, adding and reading the table all overlap with the
    // other threads.
    for (int round = 0; round < 50; ++round) {
        fileRows({Row("Cam", "", round % 2 ? p1 : p2, kPerCameraFileTypeBoth)});
        table()->loadNewCameras();
        QList<Row*> rows = table()->getPerCameraSettingsForView();
        qDeleteAll(rows);
    }
    // The appliers end by themselves and are joined first, with the readers still running against
    // them. The readers loop until stop is set, so joining them before that line would wait
    // forever.
    for (std::thread& a : appliers)
        a.join();
    stop = true;
    for (std::thread& r : readers)
        r.join();
    EXPECT_GT(found.load(), 0);
    // Which of the two presets a photo got depends on timing and is not checked. That it got one
    // shows that no apply met the table in a state without the camera's row.
    for (const VXExploreKey& key : photos)
        EXPECT_FALSE(settingsOf(key).isEmpty());
}
