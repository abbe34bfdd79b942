// The catalog application's hand-over in the suite: a peer of the local link
// plays its "send_meta" for a JPEG with develop settings and a rendering one
// stop brighter; the photo, opened in the edit module, shows the migrated
// stack (tone matched to about +1 EV, saturation, curve, vignette, grain),
// the settings are stored, and the cache entry is gone.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QImage>
#include <QThread>

#include <cmath>

#include <sqlite3.h>

#include "apphost.h"
#include "apppixels.h"
#include "apptestfiles.h"
#include "raw_brackets.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/ipc/VXHttpMessage.h"
#include "vx/ipc/VXLink.h"
#include "vx/ipc/VXSocket.h"

using namespace apptest;

namespace {

// One "layers" request as the catalog application's plug-in sends it; the
// transport's code.
int sendMeta(const QString& photo, CFDictionaryRef body) {
    // The port stays 0 until the product lookup fills it in. From here each fallible call runs
    // only while err is still 0, so the first failure skips the rest and is the value returned.
    uint16_t port = 0;
    int err =
        VXProductGetIPCPort2(VXProductGetProduct(kVXProductPhotavia, nullptr), kVXIPCChannelInstance, &port);
    VXSocketRef socket = VXSocketCreate();
    VXStreamRef stream = VXStreamCreateForSocket(socket);
    if (!err) err = VXSocketSetAddressHostName(socket, "127.0.0.1", port);
    if (!err) err = VXSocketSetTimeouts(socket, 60, 60);
    if (!err) err = VXSocketOpen(socket);
    // Both messages are created whether or not the connection opened, so the releases at the end
    // match a create on every path. The tests use a result of 0 to mean that the request was
    // written and a reply read.
    VXHttpMessageRef req = VXHttpMessageCreateRequest(CFSTR("layers"), CFSTR("send_meta"));
    VXHttpMessageRef resp = VXHttpMessageCreateResponse();
    VXHttpMessageAddParamString(req, "path", photo.toUtf8().constData());
    VXHttpMessageSetContent(req, body);
    if (!err) err = VXHttpMessageWrite(req, stream);
    // Waiting for the reply keeps the hand-over in step with the test: the caller goes on only
    // after the application has answered or an error has come back.
    if (!err) err = VXHttpMessageRead(resp, stream);
    VXHttpMessageRelease(req);
    VXHttpMessageRelease(resp);
    // The stream was made over the socket, so it is released first.
    VXStreamRelease(stream);
    VXSocketRelease(socket);
    return err;
}

void setText(CFMutableDictionaryRef dict, const char* key, const QString& value) {
    // Every setting crosses the link as text, numbers and switches included: callers pass "40",
    // "0.1" or "true". The reference made here is dropped when the function returns.
    CFRef<CFStringRef> v(VXCFStringCreateFromStd(value.toStdString()));
    VXLinkDictSetValue(dict, key, v.get());
}

// Decodes one 8-bit sRGB channel to linear light between 0 and 1, with the straight segment near
// black and the power curve above it. 128 gives about 0.216.
double toLinear(int v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
// The inverse of toLinear, rounded to the nearest 8-bit value. The clamp matters because callers
// pass doubled light: channels of 188 and more come out above 1.0 and all end at 255.
int toSrgb(double y) {
    y = std::clamp(y, 0.0, 1.0);
    const double c = y <= 0.0031308 ? 12.92 * y : 1.055 * std::pow(y, 1 / 2.4) - 0.055;
    return int(std::lround(c * 255));
}

bool cacheHasPhotos() {
    // Looks at the first mapping.xml found under the data folder. A missing file, one that cannot
    // be read and one without a photo entry all give false, so false alone does not show that an
    // entry was ever there.
    QDirIterator it(qEnvironmentVariable("XDG_DATA_HOME"), {"mapping.xml"}, QDir::Files,
                    QDirIterator::Subdirectories);
    if (!it.hasNext()) return false;
    QFile f(it.next());
    return f.open(QIODevice::ReadOnly) && f.readAll().contains("<photo>");
}

// The catalog application's rendering of a photo: one stop brighter
// (linear light).
QImage oneStopBrighter(const QString& photo) {
    // The fixed 32-bit format lets setPixel take qRgb values whatever the file held. If the photo
    // cannot be loaded the image is null, the loops do not run and null is returned, which the
    // callers assert against.
    QImage reference = QImage(photo).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < reference.height(); ++y)
        for (int x = 0; x < reference.width(); ++x) {
            // One stop is a doubling of light, so each channel is decoded, doubled and encoded
            // again. A channel of 128 becomes about 0.216, then 0.432, and is stored as 176;
            // doubling the stored value itself would have given 255.
            const QRgb p = reference.pixel(x, y);
            reference.setPixel(x, y,
                               qRgb(toSrgb(2 * toLinear(qRed(p))), toSrgb(2 * toLinear(qGreen(p))),
                                    toSrgb(2 * toLinear(qBlue(p)))));
        }
    return reference;
}

} // namespace

// A photo the grid shows already, handed over and never opened: its cell
// turns to the converted look (our render matched to the catalog
// application's, one stop brighter), the settings are stored and the cache
// entry goes, from the preview alone.
TEST(LrMigrationApp, TheGridShowsAHandedOverPhotoConvertedWithoutAnOpen) {
    freshProfile();
    const QString photos = folderUnderTmp("lr-grid-photos");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    // The rendering lies outside the folder the application browses, so the grid holds the photo
    // alone.
    const QString rendered = folderUnderTmp("lr-grid-send") + "/rendered.jpg";
    const QImage reference = oneStopBrighter(jpeg);
    ASSERT_FALSE(reference.isNull());
    ASSERT_TRUE(reference.save(rendered, "JPEG", 95));

    AppHost app({photos});
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    // The grid can be asked for a cell only once the browse controller is active and has arrived
    // in the photo's folder.
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true"));
    ASSERT_TRUE(waitFor("BRController.currentFolder()", photos));
    const QString cell = folderUnderTmp("lr-grid-grabs") + "/cell.png";
    ASSERT_TRUE(
        waitFor("BRController.saveGridThumbnail(" + quoted(jpeg) + ", " + quoted(cell) + ")", "true"));
    // The baseline has to be read before the hand-over is sent; the same cell file is overwritten
    // by the later grabs.
    const QList<double> before = meanRGB(QImage(cell));
    screenshot("lr-grid-original.png");

    // Only the size and the rendering are sent, no develop setting. Whatever changes in the cell
    // therefore comes from matching the tone to the rendering.
    CFRef<CFMutableDictionaryRef> crs(VXLinkDictCreate());
    setText(crs.get(), "pixelWidth", QString::number(reference.width()));
    setText(crs.get(), "pixelHeight", QString::number(reference.height()));
    setText(crs.get(), "renderedPhotoPath", rendered);
    CFRef<CFMutableDictionaryRef> body(VXLinkDictCreate());
    VXLinkDictSetValue(body.get(), "crs", crs.get());
    ASSERT_EQ(sendMeta(jpeg, body.get()), 0);

    // The cell's picture is renewed in the background.
    const QList<double> target = meanRGB(reference);
    // Starting from the old means keeps the loop going until a newer grab has really been read.
    // The target is taken from the image in memory, so it does not depend on the rendering's file
    // still being where it was saved.
    QList<double> after = before;
    // Up to 150 rounds of 200 ms, so at least 30 seconds of waiting before giving up. The green
    // mean alone decides when to stop; the checks below then look at all three channels of that
    // same grab.
    for (int attempt = 0; attempt < 150 && after[1] < before[1] + 15; ++attempt) {
        QThread::msleep(200);
        // The file is read again only when the script reports a saved grab; otherwise the previous
        // means are kept for the next round.
        if (ask("BRController.saveGridThumbnail(" + quoted(jpeg) + ", " + quoted(cell) + ")") == "true")
            after = meanRGB(QImage(cell));
    }
    for (int c = 0; c < 3; ++c) {
        // A clear rise above the baseline proves the cell was renewed, and the distance to the
        // target, checked next, catches a conversion that is too strong or too weak.
        EXPECT_GT(after[c], before[c] + 15) << c << "\n" << AppHost::logText().toStdString();
        // Near the catalog application's own rendering.
        EXPECT_NEAR(after[c], target[c], 12.0) << c;
    }
    screenshot("lr-grid-converted.png");
    EXPECT_FALSE(cacheHasPhotos());
    EXPECT_NE(ask("PCPlugin.storedSettings(" + quoted(jpeg) + ")"), "none");

    // The application is ended and waited for before its database is opened, so the query reads
    // what the finished process left on disk.
    auto bye = AppHost::runScript("quit.js", "quit();\nsuccess = true;\n", AppHost::testToken());
    EXPECT_EQ(bye.value("Success"), "2");
    EXPECT_TRUE(app.waitForExit(30000));

    // How well the tone matched stays with the catalog's photo.
    QDirIterator catalogs(qEnvironmentVariable("XDG_DATA_HOME"), {"ExploreService.db"}, QDir::Files,
                          QDirIterator::Subdirectories);
    ASSERT_TRUE(catalogs.hasNext());
    sqlite3* db = nullptr;
    // Read-only access without the create flag: the test cannot alter the catalog, and a file that
    // cannot be opened fails here and is not replaced by an empty one.
    ASSERT_EQ(
        sqlite3_open_v2(QFile::encodeName(catalogs.next()).constData(), &db, SQLITE_OPEN_READONLY, nullptr),
        SQLITE_OK);
    sqlite3_stmt* match = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT lr_match_score, lr_match_generations FROM items WHERE path = ?1",
                                 -1, &match, nullptr),
              SQLITE_OK);
    const QByteArray photoPath = jpeg.toUtf8();
    // Bound parameters count from 1, the result columns below from 0. The path is bound and not
    // pasted into the SQL, so its characters need no escaping; SQLITE_TRANSIENT makes SQLite keep
    // its own copy.
    sqlite3_bind_text(match, 1, photoPath.constData(), int(photoPath.size()), SQLITE_TRANSIENT);
    // A row must exist under exactly the path that was handed over, before its columns are read.
    ASSERT_EQ(sqlite3_step(match), SQLITE_ROW);
    // SQLite reads a NULL column as 0, so a photo whose score or generation was never written
    // fails these lower bounds.
    EXPECT_GT(sqlite3_column_double(match, 0), 0.5);
    EXPECT_LE(sqlite3_column_double(match, 0), 1.0);
    EXPECT_GT(sqlite3_column_int(match, 1), 0);
    // The statement goes first: sqlite3_close refuses to close a connection that still has an
    // unfinalized statement.
    sqlite3_finalize(match);
    sqlite3_close(db);
}

// A photo shown alone in the detail view when its hand-over arrives: the
// view loads it again with the converted look, without another pick.
TEST(LrMigrationApp, ThePhotoTheDetailViewShowsReloadsWithItsConvertedLook) {
    freshProfile();
    const QString photos = folderUnderTmp("lr-detail-photos");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    const QString rendered = folderUnderTmp("lr-detail-send") + "/rendered.jpg";
    const QImage reference = oneStopBrighter(jpeg);
    ASSERT_FALSE(reference.isNull());
    ASSERT_TRUE(reference.save(rendered, "JPEG", 95));

    AppHost app({photos});
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true"));
    ASSERT_TRUE(waitFor("BRController.currentFolder()", photos));
    // The detail view opens on the selection, so the photo is selected first; the script answers
    // with the number of photos selected.
    ASSERT_EQ(ask("BRController.selectPaths([" + quoted(jpeg) + "])"), "1");
    ASSERT_EQ(ask("BRController.openDetailViewOnSelection()"), "true") << AppHost::logText().toStdString();
    // Loaded (the photo is smaller than the view: its whole picture).
    ASSERT_TRUE(waitFor("Number(BRController.detailViewState().split(' ').pop()) >= 2", "true", 60000))
        << ask("BRController.detailViewState()").toStdString();
    QThread::msleep(500);
    const QString grab = folderUnderTmp("lr-detail-grabs") + "/detail.png";
    // The middle of the view: the photo, not the frame around it.
    const auto middle = [&grab] {
        // Reads the grab from disk on each call, so a new one must have been saved before. A
        // quarter is cut from every side: a view of 1200 x 800 is measured over the 600 x 400
        // pixels starting at (300, 200).
        const QImage view(grab);
        return meanRGB(view.copy(view.width() / 4, view.height() / 4, view.width() / 2, view.height() / 2));
    };
    ASSERT_EQ(ask("BRController.saveDetailView(" + quoted(grab) + ")"), "true");
    const QList<double> before = middle();
    screenshot("lr-detail-original.png");

    CFRef<CFMutableDictionaryRef> crs(VXLinkDictCreate());
    setText(crs.get(), "pixelWidth", QString::number(reference.width()));
    setText(crs.get(), "pixelHeight", QString::number(reference.height()));
    setText(crs.get(), "renderedPhotoPath", rendered);
    CFRef<CFMutableDictionaryRef> body(VXLinkDictCreate());
    VXLinkDictSetValue(body.get(), "crs", crs.get());
    // Sent while the detail view is open on the photo. From here on the test only saves the view
    // and never selects or opens anything, so a changed picture is the view's own reload.
    ASSERT_EQ(sendMeta(jpeg, body.get()), 0);

    QList<double> after = before;
    // The same wait as for the grid's cell: at least 30 seconds before giving up, with the old
    // means kept whenever a grab is not saved.
    for (int attempt = 0; attempt < 150 && after[1] < before[1] + 15; ++attempt) {
        QThread::msleep(200);
        if (ask("BRController.saveDetailView(" + quoted(grab) + ")") == "true") after = middle();
    }
    // Only the rise is checked. The means are those of the middle of the view, which need not
    // equal the mean of the whole rendering.
    for (int c = 0; c < 3; ++c)
        EXPECT_GT(after[c], before[c] + 15) << c << "\n" << AppHost::logText().toStdString();
    // The view must still be on the same photo, or the brighter picture could be another one's.
    EXPECT_TRUE(ask("BRController.detailViewState()").startsWith("photo 000.jpg"));
    EXPECT_FALSE(cacheHasPhotos());
    screenshot("lr-detail-converted.png");

    auto bye = AppHost::runScript("quit.js", "quit();\nsuccess = true;\n", AppHost::testToken());
    EXPECT_EQ(bye.value("Success"), "2");
    EXPECT_TRUE(app.waitForExit(30000));
}

// A raw whose camera colour LibRaw knows (a DNG with its colour matrix)
// keeps Lightroom's Kelvin white balance as it is; the tone is still matched
// to Lightroom's rendering.
TEST(LrMigrationApp, ARawOfAKnownCameraKeepsLightroomsKelvinWhiteBalance) {
    freshProfile();
    const QString photos = folderUnderTmp("lr-raw-photos");
    const QString dng = photos + "/IMG_0001.dng";
    stng::testing::RawBracketSpec spec;
    spec.width = 192;
    spec.height = 128;
    // A diagonal ramp of light, from 0.05 in the top left corner to about 0.45 in the bottom
    // right. The third argument is ignored.
    spec.light = [](int x, int y, int) { return 0.05 + 0.4 * (x + y) / 320.0; };
    ASSERT_TRUE(stng::testing::writeCfaDng(dng.toStdString(), spec));
    QImage rendering(192, 128, QImage::Format_RGB32);
    for (int y = 0; y < rendering.height(); ++y)
        for (int x = 0; x < rendering.width(); ++x) {
            // A grey ramp along the same diagonal, from 40 to 218. The integer product comes
            // before the division: (x + y) / 320 alone would be 0 at every pixel, since x + y is
            // at most 318.
            const int v = 40 + (x + y) * 180 / 320;
            rendering.setPixel(x, y, qRgb(v, v, v));
        }
    const QString rendered = folderUnderTmp("lr-raw-send") + "/rendered.jpg";
    ASSERT_TRUE(rendering.save(rendered, "JPEG", 95));

    AppHost app({photos});
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true"));
    ASSERT_TRUE(waitFor("BRController.currentFolder()", photos));
    CFRef<CFMutableDictionaryRef> crs(VXLinkDictCreate());
    // The raw is sent with an absolute temperature in Kelvin and a tint, unlike the JPEG of the
    // last test, which gets an incremental temperature.
    setText(crs.get(), "isRaw", "true");
    setText(crs.get(), "Temperature", "6100");
    setText(crs.get(), "Tint", "12");
    setText(crs.get(), "pixelWidth", "192");
    setText(crs.get(), "pixelHeight", "128");
    setText(crs.get(), "renderedPhotoPath", rendered);
    CFRef<CFMutableDictionaryRef> body(VXLinkDictCreate());
    VXLinkDictSetValue(body.get(), "crs", crs.get());
    ASSERT_EQ(sendMeta(dng, body.get()), 0);

    ASSERT_EQ(ask("BRController.selectPaths([" + quoted(dng) + "])"), "1");
    ASSERT_EQ(ask("SXMainWindow.clickRightBumperButton('modules', 'Edit')"), "true");
    ASSERT_TRUE(waitFor("PCPlugin.documentState()", "ready", 60000)) << AppHost::logText().toStdString();
    // The switch is checked along with the numbers: 6100 and 12 must be stored as they were sent,
    // and the raw decoding must also be set to use them.
    EXPECT_EQ(ask("PCPanes.bundleValue('PCBundleColorTone', 'RAWDecodeUseKelvinKey')"), "1")
        << AppHost::logText().toStdString();
    EXPECT_NEAR(ask("PCPanes.bundleValue('PCBundleColorTone', 'RAWDecodeTempKelvinKey')").toDouble(), 6100,
                1);
    EXPECT_NEAR(ask("PCPanes.bundleValue('PCBundleColorTone', 'RAWDecodeTintKelvinKey')").toDouble(), 12,
                1e-3);
    EXPECT_FALSE(cacheHasPhotos());
    screenshot("lr-raw-kelvin.png");

    auto bye = AppHost::runScript("quit.js", "quit();\nsuccess = true;\n", AppHost::testToken());
    EXPECT_EQ(bye.value("Success"), "2");
    EXPECT_TRUE(app.waitForExit(30000));
}

// One hand-over carries global settings, a crop, a lens and a camera profile, a graduated filter
// and a heal spot. The test first makes sure the entry is cached, then opens the photo and
// compares the stack with what was sent, and last goes back to the grid to see the new look.
TEST(LrMigrationApp, HandedOverSettingsBecomeTheStackOnTheFirstOpen) {
    freshProfile();
    const QString photos = folderUnderTmp("lr-photos");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    // Lightroom's rendering: the photo one stop brighter (linear light).
    const QString rendered = folderUnderTmp("lr-send") + "/rendered.jpg";
    const QImage reference = oneStopBrighter(jpeg);
    ASSERT_FALSE(reference.isNull());
    ASSERT_TRUE(reference.save(rendered, "JPEG", 95));

    AppHost app({photos});
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true"));
    ASSERT_TRUE(waitFor("BRController.currentFolder()", photos));
    const QString cell = folderUnderTmp("lr-grabs") + "/cell.png";
    ASSERT_TRUE(
        waitFor("BRController.saveGridThumbnail(" + quoted(jpeg) + ", " + quoted(cell) + ")", "true"));
    // Kept until the end of the test, where the cell is measured against it after the edit.
    const QList<double> before = meanRGB(QImage(cell));

    CFRef<CFMutableDictionaryRef> crs(VXLinkDictCreate());
    // Amounts are sent on their percent-like scale and checked below on the stack's own: 40 here
    // must arrive as 0.4.
    setText(crs.get(), "Saturation", "40");
    // A warmer white balance, the oranges turned towards yellow, a crop.
    setText(crs.get(), "IncrementalTemperature", "30");
    setText(crs.get(), "EnableColorAdjustments", "true");
    setText(crs.get(), "HueAdjustmentOrange", "40");
    // The crop's edges are fractions of the photo's size. From 0.1 to 0.9 leaves 0.8 of the width
    // and of the height, which is what the checks below expect in pixels.
    setText(crs.get(), "isCropped", "true");
    setText(crs.get(), "CropLeft", "0.1");
    setText(crs.get(), "CropTop", "0.1");
    setText(crs.get(), "CropRight", "0.9");
    setText(crs.get(), "CropBottom", "0.9");
    setText(crs.get(), "PostCropVignetteAmount", "-30");
    setText(crs.get(), "GrainAmount", "20");
    setText(crs.get(), "ToneCurveName2012", "Custom");
    // The numbers go in pairs of input and output: 0 is lifted to 20, and 255 stays at 255.
    setText(crs.get(), "ToneCurvePV2012", "0, 20, 255, 255");
    setText(crs.get(), "pixelWidth", QString::number(reference.width()));
    setText(crs.get(), "pixelHeight", QString::number(reference.height()));
    setText(crs.get(), "renderedPhotoPath", rendered);
    // The lens profile and the camera profile.
    setText(crs.get(), "EnableLensCorrections", "true");
    setText(crs.get(), "LensProfileFilename",
            "Canon EOS 5D Mark III (Canon EF 24-70mm f/2.8L II USM) - RAW.lcp");
    setText(crs.get(), "LensManualDistortionAmount", "40");
    setText(crs.get(), "CameraProfile", "Camera Vivid");
    // The camera's make and model travel in a dictionary of their own, beside the develop settings
    // and not inside them.
    CFRef<CFMutableDictionaryRef> exif(VXLinkDictCreate());
    setText(exif.get(), "cameramake", "Canon");
    setText(exif.get(), "cameramodel", "Canon EOS 5D Mark III");
    // One graduated filter, darker towards the bottom.
    CFRef<CFMutableDictionaryRef> mask(VXLinkDictCreate());
    // The filter runs straight down the middle of the photo: no effect at 0.2 of the height, full
    // effect at 0.8.
    setText(mask.get(), "ZeroX", "0.5");
    setText(mask.get(), "ZeroY", "0.2");
    setText(mask.get(), "FullX", "0.5");
    setText(mask.get(), "FullY", "0.8");
    // A capacity of 0 sets no limit on the array. The standard callbacks make it retain what is
    // appended, so its elements outlive the local references.
    CFRef<CFMutableArrayRef> masks(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    CFArrayAppendValue(masks.get(), mask.get());
    CFRef<CFMutableDictionaryRef> graduated(VXLinkDictCreate());
    // Must arrive as an exposure of -1.5 in the raw adjustment, five times the number sent.
    setText(graduated.get(), "LocalExposure2012", "-0.3");
    VXLinkDictSetValue(graduated.get(), "CorrectionMasks", masks.get());
    CFRef<CFMutableArrayRef> corrections(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    CFArrayAppendValue(corrections.get(), graduated.get());
    VXLinkDictSetValue(crs.get(), "GradientBasedCorrections", corrections.get());
    // One heal spot, healed from beside it.
    CFRef<CFMutableDictionaryRef> spotMask(VXLinkDictCreate());
    setText(spotMask.get(), "X", "0.3");
    setText(spotMask.get(), "Y", "0.4");
    setText(spotMask.get(), "SizeY", "0.03");
    CFRef<CFMutableArrayRef> spotMasks(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    CFArrayAppendValue(spotMasks.get(), spotMask.get());
    CFRef<CFMutableDictionaryRef> spot(VXLinkDictCreate());
    setText(spot.get(), "SpotType", "heal");
    setText(spot.get(), "Opacity", "1");
    setText(spot.get(), "Feather", "0.4");
    // With the spot at (0.3, 0.4), the source at (0.4, 0.4) lies a tenth of the width to its
    // right, at the same height.
    setText(spot.get(), "SourceX", "0.4");
    setText(spot.get(), "OffsetY", "0.4");
    VXLinkDictSetValue(spot.get(), "Masks", spotMasks.get());
    CFRef<CFMutableArrayRef> spots(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    CFArrayAppendValue(spots.get(), spot.get());
    VXLinkDictSetValue(crs.get(), "RetouchAreas", spots.get());
    CFRef<CFMutableDictionaryRef> body(VXLinkDictCreate());
    VXLinkDictSetValue(body.get(), "crs", crs.get());
    VXLinkDictSetValue(body.get(), "exif", exif.get());
    ASSERT_EQ(sendMeta(jpeg, body.get()), 0);
    // Shows that the hand-over did create an entry. Without this, the check for an empty cache
    // after the open would also pass if nothing had ever been stored.
    ASSERT_TRUE(cacheHasPhotos()) << AppHost::logText().toStdString();
    EXPECT_FALSE(QFile::exists(rendered)); // moved into the cache

    ASSERT_EQ(ask("BRController.selectPaths([" + quoted(jpeg) + "])"), "1");
    ASSERT_EQ(ask("SXMainWindow.clickRightBumperButton('modules', 'Edit')"), "true");
    ASSERT_TRUE(waitFor("PCPlugin.documentState()", "ready", 60000)) << AppHost::logText().toStdString();
    const QStringList panes = ask("PCPlugin.effectsPanes().join(',')").split(',');
    for (const char* bundle : {"PCBundleToneEnhancer", "PCBundleFilmGrain", "PCBundleVignette"})
        EXPECT_TRUE(panes.contains(bundle)) << bundle << " in " << panes.join(',').toStdString();
    // No exposure was sent: the value is worked out by matching the photo to a rendering with
    // twice the light, which is +1 EV. Being an estimate, it gets a far wider tolerance than the
    // settings that are simply converted.
    EXPECT_NEAR(ask("PCPanes.bundleValue('PCBundleColorTone', 'ToneEnhancerExposure')").toDouble(), 1.0, 0.3);
    EXPECT_NEAR(ask("PCPanes.bundleValue('PCBundleColorTone', 'ColorEnhancerSaturation')").toDouble(), 0.4,
                1e-4);
    // The incremental temperature of 30 becomes 1.2, a factor of 0.04.
    EXPECT_NEAR(ask("PCPanes.bundleValue('PCBundleColorTone', 'ColorEnhancerTemp')").toDouble(), 1.2, 1e-4);
    const QString hues =
        ask("PCPanes.bundleValues('PCBundleColorAdjustment', 'ColorEnhancerHueByIndex').join(',')");
    // Orange is the second entry of the list, index 1; its 40 becomes 0.2, half the scale used for
    // the saturation.
    EXPECT_NEAR(hues.section(',', 1, 1).toDouble(), 0.2, 1e-4) << hues.toStdString();
    EXPECT_EQ(ask("PCPanes.bundleValue('PCBundleCrop', 'CropEnabled')"), "1");
    // The stack keeps the crop in pixels, so a difference of one pixel is allowed for rounding.
    EXPECT_NEAR(ask("PCPanes.bundleValue('PCBundleCrop', 'CropX')").toDouble(), 0.1 * reference.width(), 1);
    EXPECT_NEAR(ask("PCPanes.bundleValue('PCBundleCrop', 'CropWidth')").toDouble(), 0.8 * reference.width(),
                1);
    EXPECT_NEAR(ask("PCPanes.bundleValue('PCBundleCrop', 'CropHeight')").toDouble(), 0.8 * reference.height(),
                1);
    EXPECT_NEAR(ask("PCPanes.bundleValue('PCBundleLensCorrection', 'RAWDecodeDistortionKey')").toDouble(),
                0.4, 1e-4);
    EXPECT_NEAR(ask("PCPanes.bundleValue('PCBundleAdjustmentRaw', 'AdjustmentRawExposure')").toDouble(), -1.5,
                1e-4);
    // The last word of the control's state must be the whole "text=Vivid". Had the prefix been
    // kept, as in "text=Camera Vivid", the last word would be "Vivid" alone and the check would
    // fail.
    EXPECT_EQ(
        ask("PCPanes.controlState('VXCoreStackPaneColorTone', 'cameraProfileComboBox')").section(' ', -1),
        "text=Vivid");
    EXPECT_NE(ask("PCPlugin.storedSettings(" + quoted(jpeg) + ")"), "none");
    // The heal spot is a healing stroke of the photo, with its source.
    const QJsonArray strokes = QJsonDocument::fromJson(ask("SXTools.healStrokes()").toUtf8()).array();
    // Text that is not a JSON array parses to an empty one, so the test stops here before the
    // first stroke is used.
    ASSERT_EQ(strokes.size(), 1) << ask("SXTools.healStrokes()").toStdString();
    EXPECT_EQ(strokes[0].toObject().value("mode").toInt(), 0);
    EXPECT_TRUE(strokes[0].toObject().value("source").isArray());
    // Migrated once: the entry and its files are gone.
    EXPECT_FALSE(cacheHasPhotos());
    screenshot("lr-edit-migrated.png");

    // Back in browse, the grid's cell shows the converted look too (the
    // vignette and the graduated filter darken it, the saturation and the
    // tone change its colour), not the photo it showed before.
    ASSERT_EQ(ask("SXMainWindow.clickRightBumperButton('modules', 'Browse')"), "true");
    // The largest change of a channel in either direction, since the edits darken some things and
    // brighten others. From (100, 110, 90) to (104, 92, 95) the changes are 4, 18 and 5, so the
    // result is 18.
    const auto moved = [&before](const QList<double>& now) {
        double most = 0;
        for (int c = 0; c < 3; ++c)
            most = std::max(most, std::abs(now[c] - before[c]));
        return most;
    };
    QList<double> after = before;
    // The cell may be renewed some time after the return to browse, so it is grabbed again and
    // again, with at least 30 seconds of waiting before the test gives up.
    for (int attempt = 0; attempt < 150 && moved(after) < 15; ++attempt) {
        QThread::msleep(200);
        if (ask("BRController.saveGridThumbnail(" + quoted(jpeg) + ", " + quoted(cell) + ")") == "true")
            after = meanRGB(QImage(cell));
    }
    EXPECT_GT(moved(after), 15) << AppHost::logText().toStdString();
    screenshot("lr-browse-after-edit.png");

    auto bye = AppHost::runScript("quit.js", "quit();\nsuccess = true;\n", AppHost::testToken());
    EXPECT_EQ(bye.value("Success"), "2");
    EXPECT_TRUE(app.waitForExit(30000));
}
