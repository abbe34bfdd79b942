// The info panel filled from real photos: a catalogued JPEG with EXIF, IPTC
// and XMP values (camera, lens, exposure, capture date, rating, label, like
// flag), its version and its cloud-sync form, its stored settings; an open
// document read from the same file, a new document without a file (its
// estimated size, also beyond 4 GiB), and the texts the panel's lines are
// made of. With SCALORA_SCREENSHOT_DIR set, the navigator pane showing a
// catalogued photo is saved as a picture.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QPushButton>
#include <QStringListModel>
#include <QTemporaryDir>

#include <string>

#include "StackTestSupport.h"
#include "catalog_fixture.h"
#include "photo_fixture.h"
#include "settings_fixture.h"
#include "video_fixture.h"
#include "sxhostconfig.h"
#include "sxinfonavigator.h"
#include "sxutils.h"
#include "sxnavigator.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/widgets/TessolInfoNavigator.h"
#include "vx/widgets/TessolNavigatorLoupe.h"
#include "vx/widgets/TessolPanes.h"

using Line = TessolInfoNavigator::Line;

namespace {

// The values a camera and an editor wrote into the photo.
const scalora_test::PhotoTags kCameraTags = {
    {"Exif.Image.Make", "SONY"},
    {"Exif.Image.Model", "ILCE-7M3"},
    {"Exif.Photo.LensModel", "FE 50mm F1.8"},
    {"Exif.Photo.FocalLength", "50/1"},
    {"Exif.Photo.FNumber", "28/10"},
    {"Exif.Photo.ExposureTime", "1/250"},
    {"Exif.Photo.ISOSpeedRatings", "200"},
    {"Exif.Photo.ExposureBiasValue", "7/10"},
    {"Exif.Photo.DateTimeOriginal", "2024:05:17 14:03:09"},
    {"Exif.Photo.PixelXDimension", "96"},
    {"Exif.Photo.PixelYDimension", "64"},
    {"Exif.GPSInfo.GPSLatitudeRef", "N"},
    {"Exif.GPSInfo.GPSLatitude", "48/1 51/1 24/1"},
    {"Exif.GPSInfo.GPSLongitudeRef", "E"},
    {"Exif.GPSInfo.GPSLongitude", "2/1 21/1 3/1"},
    {"Iptc.Application2.Headline", "Harbour"},
    {"Xmp.xmp.Rating", "4"},
    {"Xmp.xmp.Label", "Green"},
    {"Xmp.xmpDM.good", "True"},
};

QString line(TessolInfoNavigator& panel, Line which) {
    return panel.lineText(which);
}

// Each test gets its own temporary folder with a catalog store, a settings store and one photo,
// and mKey names that photo once SetUp is through. The catalog and the settings service are
// process-wide shared instances, so a test that left them set would hand its data to the next one.
class InfoNavigatorCatalog : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body, but GoogleTest still calls TearDown, which
    // therefore has to cope with services that were not started.
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.path() + "/store"), kVXNoErr);
        ASSERT_EQ(scalora_test::startSharedSettingsService(mDir.path() + "/settings"), kVXNoErr);
        ASSERT_TRUE(QDir().mkpath(folder()));
        // The helper answers with an error text, so an empty string means success. The photo has
        // to be on disk before the folder is synced below, or the sync would have nothing to enter
        // into the catalog.
        ASSERT_EQ(scalora_test::writePhotoFixture("jpg", photoPath(), kCameraTags), "");
        VXExploreSyncResult synced;
        // Each step needs the one before it: the sync enters the file into the catalog, the lookup
        // turns its path into a key, and the metadata read takes that key to fill in the tag
        // values.
        ASSERT_EQ(catalog()->catalogFolderSync(VXQtPath(folder(), true), false, &synced), kVXNoErr);
        ASSERT_EQ(catalog()->keyFromPath(VXQtPath(photoPath()), &mKey), kVXNoErr);
        ASSERT_EQ(catalog()->readMetadataFromFile(mKey), kVXNoErr);
        // The expected texts have a decimal point, as in "f/2.8". Pinning the C locale keeps them
        // independent of the machine's own language, and TearDown sets it again for tests that
        // change it.
        QLocale::setDefault(QLocale::c());
        SXInfoNavigator::setEnvironment({});
    }
    void TearDown() override {
        // The environment is static and may still hold a test's callbacks, so it goes back to the
        // default one here.
        SXInfoNavigator::setEnvironment({});
        QLocale::setDefault(QLocale::c());
        // The pointer is null when SetUp failed before the catalog was started. A test may also
        // have stopped the catalog itself without clearing the shared instance, so shutdown has to
        // bear being called twice.
        if (catalog()) catalog()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
        if (VXNDService* nd = VXNDService::sharedInstance()) nd->shutdown();
        VXNDService::setSharedInstance(nullptr);
    }

    static VXExploreService* catalog() { return VXExploreService::sharedInstance(); }
    QString folder() const { return mDir.path() + "/photos"; }
    QString photoPath() const { return folder() + "/harbour.jpg"; }
    template <class Change> void updateItem(const VXExploreKey& key, uint32_t mask, Change change) {
        scalora_test::updateCatalogItem(catalog(), key, mask, change);
    }
    // Settings with an enabled sharpening and a switched-off film grain.
    // Under the key the product's modules keep a photo's settings by
    // default.
    void storeSettings(const VXExploreKey& key,
                       const QString& settingsKey = SXHostConfig::preferredSettingsKey()) {
        // The bundle lookups by class ID further down ask for these test nodes, so they are
        // registered before anything is built.
        stacktest::registerTestNodes();
        // An ASSERT that fails in this helper returns from the helper alone. The calling test goes
        // on, and the failure then shows a second time in its check of the listed settings.
        PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
        ASSERT_EQ(doc.get()->initializeWithEmptyLayer(VXRect{0, 0, 96, 64}, 1), kVXNoErr);
        VXCoreStackCtrlr* stack = doc.get()->targetStackCtrlr();
        ASSERT_NE(stack, nullptr);
        // The pointers returned for the group and its bundles carry a reference that belongs to
        // this function. Each one is released after its insertion, and the group last, because the
        // loop still inserts into it.
        VXCoreStackNode* node = nullptr;
        ASSERT_EQ(VXCoreStackNode::createNodeOfType(kVXCoreStackNodeGroup, stacktest::kTestGroup, &node),
                  kVXNoErr);
        auto* group = static_cast<VXCoreStackGroup*>(node);
        stack->insertGroupAtIndex(group, -1);
        // Both bundles are added in the same way and no call here switches the grain off. Its
        // state comes with the created instance, and the tests rely on it when they expect
        // "Sharpening" alone.
        for (const char* id : {stacktest::kTestSharpen, stacktest::kTestGrain}) {
            VXCoreStackBundle* bundle = nullptr;
            ASSERT_EQ(VXCoreStackCtrlr::createBundleInstance(stack->bundleInfoWithClassID(group, id), bundle),
                      kVXNoErr);
            group->insertNodeAtIndex(bundle, -1);
            bundle->Release();
        }
        group->Release();
        CFDataRef archive = nullptr;
        ASSERT_EQ(doc.get()->createArchive(nullptr, archive), kVXNoErr);
        CFRef<CFDataRef> holder(archive);
        // The settings service files its data by the photo's GUID, not by the catalog key, so the
        // key is translated first.
        QString guid;
        ASSERT_EQ(catalog()->guidForKey(key, &guid), kVXNoErr);
        // This QByteArray constructor makes a deep copy, so the bytes handed to the service do not
        // depend on how long the archive lives.
        const QByteArray bytes(reinterpret_cast<const char*>(CFDataGetBytePtr(archive)),
                               int(CFDataGetLength(archive)));
        ASSERT_EQ(VXNDService::sharedInstance()->setSettingForPhoto(guid, bytes, settingsKey, "test"),
                  kVXNoErr);
    }
    static QStringList rows(const QAbstractItemModel* model) {
        QStringList out;
        // A null model gives an empty list, just as a model without rows does. Where the
        // difference matters, the test has to check the pointer itself.
        for (int i = 0; model && i < model->rowCount(); ++i)
            out << model->index(i, 0).data().toString();
        return out;
    }

    // The folder is deleted by the destructor, which GoogleTest runs after TearDown, so the
    // services are shut down before their files disappear.
    QTemporaryDir mDir;
    // Set at the end of SetUp. A default-constructed key names no item, and one test uses such a
    // key to clear the panel.
    VXExploreKey mKey;
};

} // namespace

TEST_F(InfoNavigatorCatalog, ShowsTheFactsOfACataloguedPhoto) {
    TessolInfoNavigator panel;
    SXInfoNavigator::loadInfo(mKey, &panel);
    EXPECT_EQ(panel.fileName(), "harbour.jpg");
    EXPECT_EQ(line(panel, Line::kLineFileType), "JPG");
    // The make "SONY" is shown as "Sony", while the model keeps its spelling.
    EXPECT_EQ(line(panel, Line::kLineCamera), "Sony ILCE-7M3");
    // The focal length 50/1 gives "50 mm", and the lens model follows in brackets.
    EXPECT_EQ(line(panel, Line::kLineLens), "50 mm (FE 50mm F1.8)");
    EXPECT_EQ(line(panel, Line::kLineISO), "ISO 200");
    EXPECT_EQ(line(panel, Line::kLineShutterSpeed), "1/250 s");
    // The tag holds the fraction 28/10, which is 2.8. In the same way 7/10 becomes "+0.7 EV"
    // below, with an explicit plus sign.
    EXPECT_EQ(line(panel, Line::kLineAperture), "f/2.8");
    EXPECT_EQ(line(panel, Line::kLineExposure), "+0.7 EV");
    EXPECT_TRUE(line(panel, Line::kLineCaptureDate).contains("2024"))
        << line(panel, Line::kLineCaptureDate).toStdString();
    EXPECT_EQ(line(panel, Line::kLineDimensions), "96 x 64");
    // The three GPS fractions are degrees, minutes and seconds: 48/1 51/1 24/1 with the reference
    // N gives 48 degrees, 51 minutes and 24.0 seconds north. Only the seconds carry a decimal.
    EXPECT_EQ(line(panel, Line::kLineGPS), QString::fromUtf8("48\u00B051'24.0\"N 2\u00B021'3.0\"E"));
    EXPECT_EQ(line(panel, Line::kLineFileSize), "0.0 MB"); // a tiny file in megabytes
    EXPECT_EQ(line(panel, Line::kLineStatus), "Original Photo");
    // No product callback is set in this test, and the default environment shows the user
    // metadata. The status test below supplies a callback that hides it.
    EXPECT_TRUE(panel.userMetadataWidgetsShown());
    EXPECT_EQ(panel.userRating(), 4);
    EXPECT_EQ(panel.colorLabel(), "Green");
    // The tag Xmp.xmpDM.good with the value True reads back as 2.
    EXPECT_EQ(panel.likeDislike(), 2);
    // No settings stored: an empty list.
    ASSERT_NE(panel.photoSettingsModel(), nullptr);
    // The assertion above matters as much as the count: the panel holds a model even when the
    // photo has no settings, so its readers get zero rows and not a null pointer.
    EXPECT_EQ(panel.photoSettingsModel()->rowCount(), 0);

    // Decimals follow the user's locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The panel is filled again after the change of locale so that its texts are made under the
    // German one. The point turns into a comma in the aperture and in the exposure, and the rest
    // of the text stays the same.
    SXInfoNavigator::loadInfo(mKey, &panel);
    EXPECT_EQ(line(panel, Line::kLineAperture), "f/2,8");
    EXPECT_EQ(line(panel, Line::kLineExposure), "+0,7 EV");
}

// A catalogued video shows its running time on the exposure line, which
// reads "Duration" for it, with the frame size its container gives; a
// photo shown next gets its "Exposure" caption back.
TEST_F(InfoNavigatorCatalog, AVideoShowsItsDuration) {
    const QString clip = folder() + "/clip.mp4";
    // Three seconds at 64 x 48 pixels; the duration "0:03" and the dimensions expected below come
    // from these arguments.
    ASSERT_TRUE(scalora_test::writeVideoClip(clip, 3, 64, 48));
    VXExploreSyncResult synced;
    // SetUp's sync ran before the clip existed, so the folder has to be synced again before the
    // clip has a key.
    ASSERT_EQ(catalog()->catalogFolderSync(VXQtPath(folder(), true), false, &synced), kVXNoErr);
    VXExploreKey key;
    ASSERT_EQ(catalog()->keyFromPath(VXQtPath(clip), &key), kVXNoErr);
    // This is checked before the metadata is read: the sync alone must already have told the
    // catalog that the file is a video.
    ASSERT_TRUE(catalog()->isVideoAnalog(key));
    ASSERT_EQ(catalog()->readMetadataFromFile(key), kVXNoErr);
    TessolInfoNavigator panel;
    SXInfoNavigator::loadInfo(key, &panel);
    EXPECT_EQ(panel.fileName(), "clip.mp4");
    // The type text is not simply the extension, since an mp4 file is reported as "MOV". LineTexts
    // checks the same mapping from the name alone.
    EXPECT_EQ(line(panel, Line::kLineFileType), "MOV");
    EXPECT_EQ(line(panel, Line::kLineExposure), "0:03");
    EXPECT_EQ(panel.lineCaption(Line::kLineExposure), "Duration");
    EXPECT_EQ(line(panel, Line::kLineDimensions), "64 x 48");
    // The same panel is used again on purpose. A new one would start with its default caption and
    // could not show that "Duration" is taken back.
    SXInfoNavigator::loadInfo(mKey, &panel);
    EXPECT_EQ(line(panel, Line::kLineExposure), "+0.7 EV");
    EXPECT_EQ(panel.lineCaption(Line::kLineExposure), "Exposure");
}

TEST(SXInfoNavigator, DurationTexts) {
    // Seconds are rounded before they are split: 59.6 becomes 60 and so "1:00", not "0:60". A clip
    // of 0.3 seconds shows "0:01" although it would round to zero, and only a true zero gives
    // "0:00". Hours appear from 3600 on: 3725.2 rounds to 3725, which is 1 hour, 2 minutes and 5
    // seconds. A negative duration gives no text.
    const struct {
        double seconds;
        const char* text;
    } rows[] = {{-1, ""},       {0, "0:00"},    {0.3, "0:01"},     {2.4, "0:02"},
                {59.6, "1:00"}, {754, "12:34"}, {3600, "1:00:00"}, {3725.2, "1:02:05"}};
    for (const auto& r : rows)
        EXPECT_EQ(VXExploreMetadataProperties::formatDuration(r.seconds), r.text) << r.seconds;
}

TEST_F(InfoNavigatorCatalog, StatusUserMetadataAndSettings) {
    // A version, then the photo as a cloud-sync object with its client.
    VXExploreKey version;
    // The version has a key of its own, so the same photo can read "Version" under this key and
    // something else under mKey.
    ASSERT_EQ(catalog()->createVersion(mKey, "Edit", &version), kVXNoErr);
    TessolInfoNavigator panel;
    SXInfoNavigator::loadInfo(version, &panel);
    EXPECT_EQ(line(panel, Line::kLineStatus), "Version");

    // The cloud flag and the client's GUID are written into the catalog record, not into the file,
    // so no metadata read is needed before the next load.
    updateItem(mKey, kVXExploreWriteCloud, [](VXExploreBaseItem* item) {
        item->setNimbrel(true);
        item->setNimbrelClientGUID("client-1");
    });
    SXInfoNavigatorEnvironment env;
    // The record knows the client by its GUID alone, and the environment supplies the readable
    // name: "client-1" becomes "Laptop", which the status line then puts in brackets.
    env.cloudClientName = [](const QString& guid) {
        return guid == "client-1" ? QString("Laptop") : QString();
    };
    env.suiteOrResizeProduct = [] { return false; };
    SXInfoNavigator::setEnvironment(env);
    SXInfoNavigator::loadInfo(mKey, &panel);
    EXPECT_EQ(line(panel, Line::kLineStatus), "Varnel Sync Preview (Laptop)");
    // Another product: the user metadata is hidden and not filled.
    EXPECT_FALSE(panel.userMetadataWidgetsShown());
    // The file's tags say 4 and Green, so zero and an empty label prove that the values were left
    // out, and not merely that their widgets are hidden.
    EXPECT_EQ(panel.userRating(), 0);
    EXPECT_EQ(panel.colorLabel(), "");

    // Stored settings: the enabled ones, by name, of the key the product's
    // modules keep them under (the suite's edit module keeps its own);
    // settings under another key are not listed.
    const QString before = SXHostConfig::preferredSettingsKey();
    // The preferred key is process-wide and is put back at the end of the test. No ASSERT stands
    // between here and there, and one that fails inside storeSettings does not leave this test, so
    // the restoring line is reached.
    SXHostConfig::setPreferredSettingsKey("com.tessolsoftware.kmf.processplugin5");
    // The key is passed explicitly here, because the default argument would pick the preferred key
    // that was just set.
    storeSettings(mKey, QString());
    SXInfoNavigator::loadInfo(mKey, &panel);
    EXPECT_EQ(rows(panel.photoSettingsModel()), QStringList{})
        << "the default key's settings are not the module's";
    // A default argument is evaluated at each call, so this call stores under the key set a few
    // lines above.
    storeSettings(mKey);
    SXInfoNavigator::loadInfo(mKey, &panel);
    EXPECT_EQ(rows(panel.photoSettingsModel()), QStringList{"Sharpening"});
    SXHostConfig::setPreferredSettingsKey(before);
}

TEST_F(InfoNavigatorCatalog, GoneItemsAndAStoppedCatalogLeaveThePanelEmpty) {
    TessolInfoNavigator panel;
    SXInfoNavigator::loadInfo(mKey, &panel);
    ASSERT_EQ(panel.fileName(), "harbour.jpg");
    // The panel was filled first, so an empty name here means that the load cleared it and did not
    // just leave it alone.
    SXInfoNavigator::loadInfo(VXExploreKey(), &panel);
    EXPECT_EQ(panel.fileName(), "");
    EXPECT_EQ(line(panel, Line::kLineCamera), "");

    SXInfoNavigator::loadInfo(mKey, &panel);
    ASSERT_EQ(catalog()->removeItem(mKey, "test"), kVXNoErr);
    // mKey still holds the removed item's value. Loading such a stale key has to clear the panel
    // as an invalid key does.
    SXInfoNavigator::loadInfo(mKey, &panel);
    EXPECT_EQ(panel.fileName(), "");

    // The shared instance remains set after the shutdown, so the load meets a stopped catalog here
    // and not a missing one.
    catalog()->shutdown();
    SXInfoNavigator::loadInfo(mKey, &panel);
    EXPECT_EQ(panel.fileName(), "");
}

TEST_F(InfoNavigatorCatalog, ControlCharactersBecomeBlanksAndLongTextsAreCut) {
    const std::string lens(5000, 'L');
    // The photo is written again under the same path, so mKey stays valid and a new metadata read
    // is enough, without another folder sync.
    ASSERT_EQ(scalora_test::writePhotoFixture("jpg", photoPath(),
                                              {{"Exif.Image.Make", "Canon\x01\x02"},
                                               {"Exif.Image.Model", "Canon EOS\nR5\t"},
                                               {"Exif.Photo.LensModel", lens}}),
              "");
    ASSERT_EQ(catalog()->readMetadataFromFile(mKey), kVXNoErr);
    TessolInfoNavigator panel;
    SXInfoNavigator::loadInfo(mKey, &panel);
    // The line feed inside the model turns into a blank and the trailing tab is dropped. The make
    // is reduced to "Canon" in the same way, and as the model already begins with it, it is not
    // put in front a second time.
    EXPECT_EQ(line(panel, Line::kLineCamera), "Canon EOS R5");
    const QString shown = line(panel, Line::kLineLens);
    // The limit includes the ellipsis: 255 characters of the 5000 remain, and U+2026 is the 256th.
    EXPECT_EQ(shown.size(), 256);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
}

TEST_F(InfoNavigatorCatalog, ShowsAnOpenDocument) {
    VXDocRef read = nullptr;
    ASSERT_EQ(VXImageFormatCreateDocFromFile(photoPath().toUtf8().constData(), nullptr, nullptr, &read),
              kVXNoErr);
    // The owner takes over the document, and the bare pointer is used below for as long as the
    // owner lives. The panel is declared after it and is therefore destroyed first.
    VXDocOwner doc(read);
    TessolInfoNavigator panel;
    // The model is a child of the panel widget, so Qt deletes it together with the panel and not
    // earlier.
    auto* model = new QStringListModel(QStringList{"Sharpening"}, &panel);
    SXInfoNavigator::loadDocumentInfo(photoPath(), read, model, &panel, true);
    EXPECT_EQ(panel.fileName(), "harbour.jpg");
    EXPECT_EQ(line(panel, Line::kLineFileType), "JPG");
    EXPECT_EQ(line(panel, Line::kLineCamera), "Sony ILCE-7M3");
    EXPECT_EQ(line(panel, Line::kLineLens), "50 mm (FE 50mm F1.8)");
    EXPECT_EQ(line(panel, Line::kLineAperture), "f/2.8");
    EXPECT_EQ(line(panel, Line::kLineISO), "ISO 200");
    EXPECT_EQ(line(panel, Line::kLineDimensions), "96 x 64");
    EXPECT_EQ(line(panel, Line::kLineFileSize), "0.0 MB");
    EXPECT_TRUE(line(panel, Line::kLineCaptureDate).contains("2024"));
    EXPECT_EQ(panel.photoSettingsModel(), model);

    // Not saved yet: the size it will take, from the pixels.
    SXInfoNavigator::loadDocumentInfo(mDir.path() + "/untitled.tif", read, nullptr, &panel, false);
    // No file exists under this path, so there is no size on disk to show. The bit depth at the
    // end of the text marks an estimate, as the size of a real file above is "0.0 MB" without it.
    EXPECT_TRUE(line(panel, Line::kLineFileSize).endsWith("-bit)"))
        << line(panel, Line::kLineFileSize).toStdString();
    // Passing no model replaces the earlier one by an empty list, so the getter can still be
    // followed without a null check.
    EXPECT_EQ(panel.photoSettingsModel()->rowCount(), 0);
    // A model the caller owns is not deleted by the panel.
    EXPECT_EQ(model->rowCount(), 1);

    // No document: cleared.
    SXInfoNavigator::loadDocumentInfo(photoPath(), nullptr, nullptr, &panel, false);
    // The path still names an existing photo, yet its name is not shown: without a document
    // nothing is taken from the path.
    EXPECT_EQ(panel.fileName(), "");
}

TEST(SXInfoNavigator, NewDocumentWithoutAFileShowsItsEstimatedSize) {
    // The first row is 6000 x 4000 x 3 = 72,000,000 bytes, divided by 1024 x 1024 that is 68.7 MB.
    // The last one is 4,800,000,000 bytes, or 4.5 GB, and needs 64-bit arithmetic.
    const struct {
        int32_t width, height, depth, planes;
        const char* text;
    } rows[] = {
        {6000, 4000, 8, 3, "68.7 MB (8-bit)"},
        {6000, 4000, 16, 4, "137.3 MB (16-bit)"},
        // Beyond 4 GiB: 40000 x 40000 x 3 bytes wrapped to 481.6 MB in 32 bits.
        {40000, 40000, 8, 3, "4.5 GB (8-bit)"},
    };
    for (const auto& r : rows) {
        VXDocOwner doc(VXDocCreateWithParams(VXRect{0, 0, r.width, r.height}, kVXColorSpaceRGB, r.depth,
                                             r.planes, kVXDensityUnitInch, 300, 300));
        ASSERT_NE(doc.get(), nullptr);
        VXDocSetName(doc.get(), "Untitled-1");
        VXMetaDataRef metadata = nullptr;
        // The reference from the create call is released once the document has the metadata; the
        // document goes on using it, as the dimensions read back below show.
        ASSERT_EQ(VXMetaDataCreate(&metadata), kVXNoErr);
        VXDocSetMetaData(doc.get(), metadata);
        VXMetaDataRelease(metadata);
        TessolInfoNavigator panel;
        // With an empty path the panel has to take both the name and the size from the document
        // itself.
        SXInfoNavigator::loadDocumentInfo(QString(), doc.get(), nullptr, &panel, false);
        EXPECT_EQ(panel.fileName(), "Untitled-1");
        EXPECT_EQ(line(panel, Line::kLineFileSize), r.text) << r.width;
        // The document's own size is written back as the metadata's.
        int32_t w = 0, h = 0;
        // The metadata was created without dimensions, so the width found here was put there by
        // the load. The height is covered by the dimensions line below.
        VXMetaDataGetDimensions(VXDocGetMetaData(doc.get()), &w, &h);
        EXPECT_EQ(w, r.width);
        EXPECT_EQ(line(panel, Line::kLineDimensions), QString("%1 x %2").arg(r.width).arg(r.height));
    }
}

// An extra that came with the product shows its own (translated) file name
// when it lies in an asset category; the user's own extras, the product's
// files outside a category and other files keep the document's name.
TEST(SXInfoNavigator, ProductExtrasShowTheirOwnName) {
    // This replaces the real folder lookup for the whole process. The product's root ends in a
    // slash, so "/opt/product/ExtrasOther/x.jpg" does not count as lying inside it.
    SXUtils::setExtrasFolderTest([](const QString& path, bool user) {
        return path.startsWith(user ? "/data/user/Extras" : "/opt/product/Extras/");
    });
    VXDocOwner doc(
        VXDocCreateWithParams(VXRect{0, 0, 10, 10}, kVXColorSpaceRGB, 8, 3, kVXDensityUnitInch, 72, 72));
    VXDocSetName(doc.get(), "Untitled-1");
    VXMetaDataRef metadata = nullptr;
    ASSERT_EQ(VXMetaDataCreate(&metadata), kVXNoErr);
    VXDocSetMetaData(doc.get(), metadata);
    VXMetaDataRelease(metadata);
    // The two "Stock" rows show what decides: below the category Borders a folder of that name
    // does no harm, while directly under Extras it is no category, and the document's name stays.
    const struct {
        const char* path;
        const char* name;
    } rows[] = {{"/opt/product/Extras/Textures/Paper.jpg", "Paper.jpg"},
                {"/opt/product/Extras/Borders/Large/Stock/White.png", "White.png"},
                {"/opt/product/Extras/Stock/Loose.png", "Untitled-1"},
                {"/data/user/Extras/Textures/Mine.jpg", "Untitled-1"},
                {"/opt/product/ExtrasOther/x.jpg", "Untitled-1"},
                {"/home/me/photo.jpg", "Untitled-1"}};
    for (const auto& r : rows) {
        // A new panel for each row, so that a name left from the row before cannot pass for the
        // right answer.
        TessolInfoNavigator panel;
        SXInfoNavigator::loadDocumentInfo(r.path, doc.get(), nullptr, &panel, false);
        EXPECT_EQ(panel.fileName(), r.name) << r.path;
    }
    // The replaced folder test would otherwise stay in force for the tests that run later.
    SXUtils::setExtrasFolderTest({});
}

TEST(SXInfoNavigator, EstimatedSizes) {
    // The unit changes above 1024: 1024 stays in bytes and 1025 is "1.0 KB". A depth of -1 leaves
    // out the bit suffix. With four samples of 16 bits the text matches 6000 x 4000 x 3 x 2 =
    // 144,000,000 bytes, so the fourth adds nothing. A side of zero or less gives an empty text.
    const struct {
        int32_t width, height, depth, samples, planes, planeBytes;
        const char* text;
    } rows[] = {
        {32, 32, 8, 1, 1, 1, "1024 bytes (8-bit)"},
        {1025, 1, 8, 1, 1, 1, "1.0 KB (8-bit)"},
        {1025, 1, -1, 1, 1, 1, "1.0 KB"},
        {6000, 4000, 8, 3, 3, 1, "68.7 MB (8-bit)"},
        {6000, 4000, 16, 4, 4, 2, "137.3 MB (16-bit)"},
        {1000, 1000, 32, 0, 3, 4, "11.4 MB (32-bit)"}, // no samples: the planes count
        {65535, 65535, 16, 3, 3, 2, "24.0 GB (16-bit)"},
        {0, 4000, 8, 3, 3, 1, ""},
        {-5, 4000, 8, 3, 3, 1, ""},
    };
    for (const auto& r : rows)
        EXPECT_EQ(SXInfoNavigator::estimatedSizeText(r.width, r.height, r.depth, r.samples, r.planes,
                                                     r.planeBytes, false),
                  r.text)
            << r.width << "x" << r.height;
    // The exact number is compared as well, because "24.0 GB" would hide a small error. The cast
    // on the first factor makes the whole product 64-bit; 65535 x 65535 alone is beyond the range
    // of int32_t.
    EXPECT_EQ(SXInfoNavigator::estimatedSize(65535, 65535, 16, 3, 3, 2), int64_t(65535) * 65535 * 3 * 2);
}

TEST(SXInfoNavigator, LineTexts) {
    // A camera's raw extension becomes "RAW" and mp4 becomes "MOV"; the other extensions are shown
    // in capitals. A name without a dot, or with nothing after it, has no type.
    const struct {
        const char* name;
        const char* type;
    } types[] = {{"IMG_0001.cr2", "RAW"}, {"holiday.jpeg", "JPEG"},      {"clip.mp4", "MOV"},
                 {"scan.TIF", "TIF"},     {"layers.vxphoto", "VXPHOTO"}, {"README", ""},
                 {"trailing.", ""}};
    for (const auto& t : types)
        EXPECT_EQ(SXInfoNavigator::fileTypeText(t.name), t.type) << t.name;

    // Company words such as "CORPORATION" and "CORP." are dropped and a make in capitals gets
    // normal case. The make is left out when the model begins with it, so "NIKON D850" does not
    // name it twice. Either part may be empty.
    const struct {
        const char* make;
        const char* model;
        const char* text;
    } cameras[] = {{"NIKON CORPORATION", "NIKON D850", "NIKON D850"},
                   {"SONY", "ILCE-7M3", "Sony ILCE-7M3"},
                   {"OLYMPUS IMAGING CORP.", "E-M1", "Olympus Imaging E-M1"},
                   {"Canon", "Canon EOS R5", "Canon EOS R5"},
                   {"", "X100V", "X100V"},
                   {"FUJIFILM", "", "Fujifilm"},
                   {"", "", ""}};
    for (const auto& c : cameras)
        EXPECT_EQ(SXInfoNavigator::cameraText(c.make, c.model), c.text) << c.make << " / " << c.model;

    EXPECT_EQ(SXInfoNavigator::lensText("50 mm", ""), "50 mm");
    EXPECT_EQ(SXInfoNavigator::lensText("50 mm", "FE 50mm F1.8"), "50 mm (FE 50mm F1.8)");
    EXPECT_EQ(SXInfoNavigator::lensText("", ""), "");
    EXPECT_EQ(SXInfoNavigator::dimensionsText(0, 4000), "");
    EXPECT_EQ(SXInfoNavigator::dimensionsText(6000, 4000), "6000 x 4000");
    // A resolution of -1 leaves out the "@" part, while a missing side empties the whole text.
    // This form has no blanks around the "x", unlike dimensionsText.
    EXPECT_EQ(SXInfoNavigator::dimensionsAndResolutionText(6000, 4000, -1), "6000x4000");
    EXPECT_EQ(SXInfoNavigator::dimensionsAndResolutionText(6000, 4000, 300), "6000x4000 @ 300 ppi");
    EXPECT_EQ(SXInfoNavigator::dimensionsAndResolutionText(6000, 0, 300), "");
    EXPECT_EQ(SXInfoNavigator::standardProfileName(VXFourCC('s', 'r', 'g', 'b')), "sRGB IEC61966-2.1");
    EXPECT_EQ(SXInfoNavigator::standardProfileName(VXFourCC('p', 'p', '2', '2')), "ProPhoto RGB (2.2)");
    EXPECT_EQ(SXInfoNavigator::standardProfileName(VXFourCC('x', 'y', 'z', ' ')), "");
}

// The like control stays beside the stars while the row holds both and
// goes below them, whole, when its words are too long for the panel's width
// (German's "Gefällt nicht" and "Gefällt mir"); a wider panel takes it back.
TEST(SXInfoNavigator, ALikeControlTooWideForTheRowGoesBelowTheStarsWhole) {
    // One panel runs through the rows in this order, so the order is part of the test: the control
    // moves down, comes back when there is room and moves down again.
    struct Row {
        const char* text;
        int width;
        bool below;
    } const rows[] = {
        {"Dislike  Like", 420, false},
        {"Gefällt nicht   Gefällt mir", 420, true},
        {"Gefällt nicht   Gefällt mir", 800, false},
        {"Gefällt nicht   Gefällt mir", 420, true},
    };
    // Inside a pane, as in the window: a window of its own would grow to
    // what its rows ask instead.
    QWidget pane;
    pane.resize(800, 600);
    // The pane is the parent and deletes the panel, hence the reference to an object made with new
    // and no delete.
    auto& panel = *new TessolInfoNavigator(&pane);
    auto* stars = new QPushButton(QStringLiteral("★ ★ ★ ★ ★"));
    auto* like = new QPushButton();
    auto* label = new QPushButton(QStringLiteral("□"));
    panel.setUserMetadataControls(stars, like, label);
    pane.show();
    for (const Row& r : rows) {
        like->setText(QString::fromUtf8(r.text));
        panel.resize(r.width, 600);
        // Qt posts layout requests as events, so they have to be processed before the geometry is
        // read. From the first row to the second the width stays at 420 and only the longer text
        // can trigger the new layout.
        QApplication::processEvents();
        SCOPED_TRACE(std::string(r.text) + " at " + std::to_string(r.width));
        EXPECT_EQ(like->geometry().top() > stars->geometry().bottom(), r.below);
        // Being below the stars is not enough: the control must have at least the width its words
        // ask for and still end inside the panel.
        EXPECT_GE(like->width(), like->sizeHint().width()) << "the words are cut";
        EXPECT_LE(like->geometry().right(), panel.width());
    }
}

// The navigator pane of the main window shows the info panel; its
// controller fills it from the catalog.
TEST_F(InfoNavigatorCatalog, TheNavigatorPaneShowsThePanel) {
    storeSettings(mKey);
    // The controller is given pointers to the panes, the view and the navigation object. It is
    // declared after them and so is destroyed before they are.
    TessolPanes panes;
    VXCoreViewController view;
    VXCoreViewControllerNav nav;
    SXNavigatorCtrlr ctrl;
    SXNavigatorEnvironment env;
    env.modeGroup = [] { return 1; };
    ctrl.setEnvironment(env);
    ASSERT_EQ(ctrl.setupNavigator(&panes, &view, &nav), kVXNoErr);
    TessolNavigatorLoupeControlsWidget* loupe = ctrl.navigator()->loupe();
    ctrl.loadInfo(mKey);
    TessolInfoNavigator* panel = loupe->infoNavigator();
    EXPECT_EQ(panel->fileName(), "harbour.jpg");
    EXPECT_EQ(panel->lineText(Line::kLineCamera), "Sony ILCE-7M3");
    // The loupe lists the enabled settings by name, as the panel's own model does, so the film
    // grain is missing here too.
    EXPECT_EQ(loupe->displaySettings(), QStringList{"Sharpening"});

    if (!qEnvironmentVariableIsEmpty("SCALORA_SCREENSHOT_DIR")) {
        QWidget* window = panes.window();
        ctrl.setEnabled(true);
        loupe->setDisplaySettingsExpanded(true);
        window->resize(320, 560);
        window->show();
        // The expanded list and the new window size take effect through events, which have to run
        // before the window is grabbed.
        QApplication::processEvents();
        window->grab().save(qEnvironmentVariable("SCALORA_SCREENSHOT_DIR") + "/infopanel.png");
    }
}

int main(int argc, char** argv) {
    // The platform plugin is chosen when QApplication is constructed, so the variable is set
    // before that. A value from outside is kept, which allows a run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
