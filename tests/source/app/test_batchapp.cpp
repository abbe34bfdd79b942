// A batch in the running application, started through the test route with
// its token: a nested folder of JPEG, 16-bit TIFF, PNG with transparency,
// DNG, layered PSD, CMYK and 32-bit TIFF photos passes through the resize
// module and the watermark module, is named by rules and saved; the
// unsupported files are counted, the rest land in matching subfolders.

#include "apphost.h"
#include "apptestfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <exiv2/exiv2.hpp>
#include <QTransform>
#include <QColor>
#include <QImage>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QSettings>
#include <QSize>
#include <QTemporaryDir>
#include <QThread>

#include <signal.h>
#include <tiffio.h>

#include <thread>
#include <vector>

#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXImage.h"

namespace {

using apptest::ask;

// Builds a small test photo in memory and saves it through the image library in the given format.
// The picture is a diagonal ramp that differs per plane, so the pixels are not flat and the
// channels are not equal. Sample (10, 4) of plane 1 gets 10*5 + 4*3 + 60 = 122. Depth is meant to
// be 8 or 16, because the fill loop writes one or two bytes per sample. Returns false when the
// image cannot be created or the save reports a nonzero status.
bool writeImage(const QString& path, int32_t type, int32_t w, int32_t h, int32_t depth = 8,
                int32_t planes = 3, int32_t colorSpace = kVXColorSpaceRGB, int32_t transparency = 0) {
    // Creates the parent folders first, so a caller can name a file such as in/sub/e.dng without
    // preparing in/sub. The result is not looked at here; a folder that could not be made shows up
    // as a failed save.
    QDir().mkpath(QFileInfo(path).path());
    VXImageOwner image;
    if (VXImageCreateWithParams2(VXRect{0, 0, w, h}, depth, planes, colorSpace, transparency,
                                 kVXImageInterleaved, image.out()))
        return false;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t p = 0; p < planes; ++p) {
                uint8_t* s = VXImageGetSamplePointer(image.get(), x, y, p);
                const int v = (x * 5 + y * 3 + p * 60) % 256;
                // 257 is 0x0101, so the 8-bit value is repeated in both bytes and the full range
                // is kept: 0 stays 0, 122 becomes 31354 and 255 becomes 65535.
                if (depth == 16)
                    *reinterpret_cast<uint16_t*>(s) = uint16_t(v * 257);
                else
                    *s = uint8_t(v);
            }
    // The document holds a single layer, and the same image is set as that layer's pixels and as
    // the composite, so the layered and the flattened picture agree whichever of the two a format
    // stores.
    VXDocOwner doc(VXDocCreateWithParams(VXRect{0, 0, w, h}, colorSpace, depth, planes, 1, 72.0, 72.0));
    VXLayerOwner layer(
        VXLayerCreateWithParams("Layer", colorSpace, depth, VXRect{0, 0, w, h}, transparency, 0));
    VXLayerSetImage(layer.get(), image.get());
    VXDocAddLayer(doc.get(), layer.get(), -1, 0);
    VXDocSetCompositeImage(doc.get(), image.get());
    VXImageFormatOptionsOwner options;
    VXImageFormatOptionsCreate(options.out());
    return VXImageFormatSaveDoc(QFile::encodeName(path).constData(), type, options.get(), doc.get(),
                                nullptr) == 0;
}

// Writes an RGB TIFF of 32-bit floating-point samples with libtiff directly, as a source the batch
// is expected to count as unsupported. All samples are 0.5. Returns false when the file cannot be
// opened or a scanline fails.
bool writeFloatTiff(const QString& path, int w, int h) {
    QDir().mkpath(QFileInfo(path).path());
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 32);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // The whole image goes into one strip, and the samples of a pixel lie side by side, so one row
    // buffer of w * 3 floats serves all scanlines. For the 16 x 16 photo that is 48 floats, or 192
    // bytes, a row.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
    std::vector<float> row(size_t(w) * 3, 0.5f);
    bool ok = true;
    // The first failed scanline ends the loop, but control still reaches TIFFClose, so the handle
    // is released on both outcomes.
    for (int y = 0; y < h && ok; ++y)
        ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) >= 0;
    TIFFClose(tif);
    return ok;
}

// Decodes the file in full and returns the size of the resulting document, so a valid answer also
// shows that the file can be read. On failure it returns a default QSize, which is -1 x -1 and not
// valid, and leaves *type as the caller set it.
QSize sizeOf(const QString& path, int32_t* type = nullptr) {
    VXImageFormatOptionsOwner options;
    VXImageFormatOptionsCreate(options.out());
    VXDocOwner doc;
    if (VXImageFormatCreateDocFromFile(QFile::encodeName(path).constData(), options.get(), nullptr,
                                       doc.out()) ||
        !doc)
        return QSize();
    if (type) *type = VXImageFormatGetTypeFromPath(QFile::encodeName(path).constData());
    const VXRect b = VXDocGetBounds(doc.get());
    return QSize(b.width, b.height);
}

// Lists the files below root as paths relative to it, by calling itself for each folder and
// putting the folder's name in front: d-web-01.jpg in sub becomes sub/d-web-01.jpg. Hidden files
// are listed too, so a leftover with a leading dot would spoil a comparison. Folders have no entry
// of their own, so an empty or missing root gives an empty list.
QStringList filesBelow(const QString& root) {
    QStringList out;
    QDir dir(root);
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (info.isDir())
            for (const QString& f : filesBelow(info.filePath()))
                out << info.fileName() + "/" + f;
        else
            out << info.fileName();
    }
    // The tests compare this list with literal lists, so its order must not depend on the order in
    // which the folder was read.
    out.sort();
    return out;
}

// Renders a folder as the dictionary a batch description uses for its source and destination. The
// path is escaped because it stands inside XML. The same path gives the same text each time, and
// the tests rely on that: they search a finished description for bookmark(out) and swap in another
// folder.
QString bookmark(const QString& path) {
    return QStringLiteral("<dict><key>folder</key><true/><key>path</key><string>%1</string>"
                          "<key>removed</key><false/></dict>")
        .arg(path.toHtmlEscaped());
}

// Preset for the resize module, with the same number as width and height; one arg call fills both
// places. The proportions of the source need not survive: with a box of 48, the sideways test
// below expects an 80 x 120 photo to come out as 48 x 48.
QString resizePreset(int box) {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
               "<key>Dynamic</key><integer>1</integer>"
               "<key>WidthPref</key><real>%1</real><key>HeightPref</key><real>%1</real>"
               "<key>UnitsPref</key><integer>0</integer><key>DocResUnitsPref</key><integer>0</integer>"
               "<key>ResolutionPref</key><real>300</real><key>ResizeToFit</key><integer>1</integer>"
               "<key>Algorithm</key><integer>0</integer><key>SharpeningEnabledPref</key><integer>0</integer>"
               "<key>TilingEnabled</key><integer>0</integer><key>GalleryWrapEnabled</key><integer>0</integer>"
               "</dict></plist>")
        .arg(box);
}

// Preset for the watermark module, pointing at a logo file. Its bookmark says folder false, unlike
// the text bookmark() makes, so a path swap in a description does not match it. The preset is also
// base64 by the time it sits in a description.
QString watermarkPreset(const QString& logo) {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
               "<key>size</key><integer>30</integer><key>inset</key><integer>2</integer>"
               "<key>opacity</key><integer>80</integer><key>location</key><integer>8</integer>"
               "<key>file_bookmark</key><dict><key>folder</key><false/><key>path</key><string>%1</string>"
               "<key>removed</key><false/></dict></dict></plist>")
        .arg(logo.toHtmlEscaped());
}

// Wraps a module's preset as one entry of the steps array. The preset is a complete property list
// of its own, so it is carried as base64 data: its markup needs no escaping, and a text
// replacement on the outer description cannot hit a key inside it.
QString step(const QString& id, const QString& presetXml) {
    return QStringLiteral(
               "<dict><key>plugin_id</key><string>%1</string><key>preset_category</key><string></string>"
               "<key>preset_name</key><string></string><key>preset_type</key><integer>0</integer>"
               "<key>preset_data</key><data>%2</data><key>edit_step</key><integer>0</integer></dict>")
        .arg(id, QString::fromLatin1(presetXml.toUtf8().toBase64()));
}

bool batchWaitFor(const QString& expression, const QString& expected, int timeoutMs = 30000) {
    return apptest::waitFor(expression, expected, timeoutMs);
}

// A description over `in` into `out` with one resize step the user sets.
QString editStepDescription(const QString& in, const QString& out) {
    QString editStep = step("com.tessolsoftware.kmf.growixplugin", resizePreset(48));
    // Turns the flag on by replacing exact text. If step() ever writes this key differently, the
    // replacement matches nothing, reports nothing, and the step stays an ordinary one that does
    // not open the module.
    editStep.replace("<key>edit_step</key><integer>0</integer>", "<key>edit_step</key><integer>1</integer>");
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                          "<key>source_path</key>%1<key>dest_path</key>%2<key>dest</key><integer>0</integer>"
                          "<key>file_type</key><integer>2</integer><key>quality</key><integer>90</integer>"
                          "<key>steps</key><array>%3</array></dict></plist>")
        .arg(bookmark(in), bookmark(out), editStep);
}

// Runs a script that starts a batch and logs its status first. A batch
// started while another progress owns the window (the start-up's, under
// load) is refused as busy (32): the script is sent again until it runs.
QMap<QString, QString> runBatchScript(const QString& name, const QString& script) {
    // The script must log the status as the first field. "32" and "32;true" are sent again, while
    // "0;true" or "320" goes back to the caller, as does an empty message. After 60 seconds the
    // last answer is returned even if it is still busy, so the caller's own check fails and shows
    // it. Since the whole script is repeated, it should do nothing that matters before startBatch.
    QElapsedTimer t;
    t.start();
    for (;;) {
        QMap<QString, QString> answer = AppHost::runScript(name, script, AppHost::testToken());
        const QString message = answer.value("Test Message");
        if ((message != "32" && !message.startsWith("32;")) || t.elapsed() > 60000) return answer;
        QThread::msleep(200);
    }
}

} // namespace

// Runs one description twice in the same application, cancelling the module the first time and
// confirming it the second. The first run must leave the output folder empty, or the second would
// meet files already there.
TEST(ScaloraBatch, AnEditStepOpensTheFirstPhotoAndDoneOrCancelDecidesTheRun) {
    QTemporaryDir dir(qEnvironmentVariable("SCALORA_TEST_TMP") + "/batchedit-XXXXXX");
    const QString in = dir.path() + "/in", out = dir.path() + "/out";
    ASSERT_TRUE(writeImage(in + "/a.jpg", kVXImageFormatJPEG, 120, 80));
    ASSERT_TRUE(writeImage(in + "/b.jpg", kVXImageFormatJPEG, 120, 80));
    QFile file(dir.path() + "/edit.plist");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(editStepDescription(in, out).toUtf8());
    file.close();
    // Photos open without the edit-options question.
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    ini.setValue("SingleEditModePreference", false);
    ini.setValue("ShowDocEditOptions", false);
    ini.sync();

    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    // With an edit step, startBatch returns while the batch is still waiting in the module, hence
    // the expected "0;true": status 0 and still running. The tests without such a step expect the
    // batch to be over when the call returns.
    const QString start =
        QStringLiteral("var r = startBatch('%1', []);\ntestlog(r.status + ';' + batchRunning());\n"
                       "success = true;\n")
            .arg(dir.path() + "/edit.plist");
    // Cancel in the module ends the batch: nothing is written.
    EXPECT_EQ(runBatchScript("start.js", start).value("Test Message"), "0;true");
    // The module opens some time after the script has answered, so its state is polled before
    // anything is asked of it.
    ASSERT_TRUE(batchWaitFor("GXPlugin.isModuleActive()", "true")) << AppHost::logText().toStdString();
    // While the batch holds its job the window refuses to close.
    EXPECT_EQ(
        ask("(function() { SXMainWindow.files.answerDialogs(['OK']); return SXMainWindow.close(); })()"),
        "false");
    // A refused close must not have stopped the batch either; the cancel that follows needs a
    // batch that is still running.
    EXPECT_EQ(ask("batchRunning()"), "true");
    ask("GXPlugin.OnCancel()");
    EXPECT_TRUE(batchWaitFor("batchRunning()", "false")) << AppHost::logText().toStdString();
    // Holds both when the output folder was never made and when it was made but stayed empty.
    EXPECT_FALSE(QDir(out).exists() && !filesBelow(out).isEmpty()) << filesBelow(out).join(' ').toStdString();

    // Done carries the module's settings into the run.
    EXPECT_EQ(runBatchScript("start.js", start).value("Test Message"), "0;true");
    ASSERT_TRUE(batchWaitFor("GXPlugin.isModuleActive()", "true")) << AppHost::logText().toStdString();
    // 25 percent of the 120 x 80 sources is 30 x 20. The preset in the description asks for a box
    // of 48, so finding 30 x 20 in the output proves that the value set here replaced the preset.
    EXPECT_EQ(ask("GXPlugin.setOutputWidthPercent(25)"), "0");
    ask("GXPlugin.OnApply()");
    EXPECT_TRUE(batchWaitFor("batchRunning()", "false", 60000)) << AppHost::logText().toStdString();
    const QStringList written = filesBelow(out);
    EXPECT_TRUE(written.contains("b.jpg"))
        << written.join(' ').toStdString() << AppHost::logText().toStdString();
    // b.jpg is the photo that was not first in the module, so its size shows that the settings are
    // applied to the rest of the batch as well.
    EXPECT_EQ(sizeOf(out + "/b.jpg"), QSize(30, 20)) << written.join(' ').toStdString();
    // The first photo, edited in the module, is saved as the module left it.
    EXPECT_EQ(sizeOf(out + "/a.jpg"), QSize(30, 20)) << written.join(' ').toStdString();
    AppHost::runScript("quit.js", "quit();\nsuccess = true;\n", AppHost::testToken());
    app.waitForExit(30000);
}

TEST(ScaloraBatch, ANestedFolderIsSteppedNamedAndSavedThroughTheTestRoute) {
    QTemporaryDir dir(qEnvironmentVariable("SCALORA_TEST_TMP") + "/batch-XXXXXX");
    // The space and the # in the output folder's name matter: a path handled as an unescaped URL
    // would be cut at the #, and the files would not be found where the test looks.
    const QString in = dir.path() + "/in", out = dir.path() + "/out #1";
    const QString fixtures = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/";
    ASSERT_TRUE(writeImage(in + "/a.jpg", kVXImageFormatJPEG, 120, 80));
    ASSERT_TRUE(writeImage(in + "/b16.tif", kVXImageFormatTIFF, 120, 80, 16));
    ASSERT_TRUE(writeImage(in + "/c.png", kVXImageFormatPNG, 120, 80, 8, 4, kVXColorSpaceRGB, 1));
    ASSERT_TRUE(writeImage(in + "/sub/e.dng", kVXImageFormatDNG, 120, 80, 16));
    ASSERT_TRUE(QFile::copy(fixtures + "gimp-rgba8.psd", in + "/sub/d.psd"));
    // If the library does not write CMYK as JPEG, a CMYK PSD is copied under the same .jpg name.
    // Either way the batch meets a CMYK photo called cmyk.jpg, which the error count and the log
    // check below depend on.
    ASSERT_TRUE(writeImage(in + "/sub/cmyk.jpg", kVXImageFormatJPEG, 40, 40, 8, 4, kVXColorSpaceCMYK) ||
                QFile::copy(fixtures + "im-cmyk8.psd", in + "/sub/cmyk.jpg"));
    ASSERT_TRUE(writeFloatTiff(in + "/sub/float.tif", 16, 16));
    // The logo lies beside the source folder and not in it, or the batch would take it as one more
    // photo and shift the counts and serials.
    ASSERT_TRUE(writeImage(dir.path() + "/logo.png", kVXImageFormatPNG, 16, 16, 8, 4, kVXColorSpaceRGB, 1));

    // The three name rules give the source's name, a fixed text and a serial that starts at 01, so
    // a.jpg saved third becomes a-web-03.jpg. The blocks further down make their variants by
    // replacing exact pieces of this text, so a change to a key or value here has to be repeated
    // in their search strings.
    const QString description =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
            "<key>source_path</key>%1<key>dest_path</key>%2"
            "<key>dest</key><integer>0</integer><key>include_subfolders</key><integer>1</integer>"
            "<key>match_source_folders</key><integer>1</integer><key>file_type</key><integer>2</integer>"
            "<key>quality</key><integer>90</integer><key>existing_files</key><integer>0</integer>"
            "<key>color_profile_name</key><string>sRGB IEC61966-2.1</string>"
            "<key>name_rules</key><array>"
            "<dict><key>type</key><integer>1</integer></dict>"
            "<dict><key>type</key><integer>2</integer><key>text</key><string>-web-</string></dict>"
            "<dict><key>type</key><integer>3</integer><key>text</key><string>01</string>"
            "<key>serial_number</key><integer>1</integer></dict></array>"
            "<key>steps</key><array>%3%4</array></dict></plist>")
            .arg(bookmark(in), bookmark(out), step("com.tessolsoftware.kmf.growixplugin", resizePreset(48)),
                 step("com.tessolsoftware.kmf.watermark", watermarkPreset(dir.path() + "/logo.png")));
    QFile file(dir.path() + "/batch.plist");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(description.toUtf8());
    file.close();

    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    // Logs status, errors, done and the saved paths, parted by semicolons, with | between the
    // paths. The script also requires that no batch is running once startBatch has returned.
    const QString script =
        QStringLiteral("var r = startBatch('%1', []);\n"
                       "testlog(r.status + ';' + r.errors + ';' + r.done + ';' + r.saved.join('|'));\n"
                       "success = (r.status == 0) && !batchRunning();\n")
            .arg(dir.path() + "/batch.plist");
    auto answer = runBatchScript("batch.js", script);
    EXPECT_EQ(answer.value("Success"), "2") << answer.value("Message").toStdString();
    const QStringList parts = answer.value("Test Message").split(';');
    // Must stop the test here: an empty or shorter answer would make the indexing of parts below
    // run past the end.
    ASSERT_EQ(parts.size(), 4) << answer.value("Test Message").toStdString();
    EXPECT_EQ(parts[1], "2"); // the CMYK and the 32-bit photo
    // Seven sources went in, three in the folder and four in sub; two fail and five are saved. The
    // failures use up no serial, since the names below run from 01 to 05 without a gap.
    EXPECT_EQ(parts[2], "5");
    // Subfolders first, then the folder's own photos; serials in the order saved.
    EXPECT_EQ(filesBelow(out), QStringList({"a-web-03.jpg", "b16-web-04.jpg", "c-web-05.jpg",
                                            "sub/d-web-01.jpg", "sub/e-web-02.jpg"}))
        << AppHost::logText().toStdString();
    EXPECT_EQ(parts[3].split('|').size(), 5);
    for (const QString& f : filesBelow(out)) {
        int32_t type = 0;
        const QSize size = sizeOf(out + "/" + f, &type);
        EXPECT_EQ(type, kVXImageFormatJPEG) << f.toStdString();
        EXPECT_LE(std::max(size.width(), size.height()), 48) << f.toStdString();
        // Needed beside the upper bound: for a file that cannot be decoded sizeOf gives -1 x -1,
        // which would pass the test for at most 48.
        EXPECT_GT(size.width(), 0) << f.toStdString();
    }
    // The manager was started with the application.
    EXPECT_FALSE(AppHost::logText().contains("The batch manager is not available"));
    // The catalog knows each saved file under its own name.
    const QString dims = ask("catalogDimensions('" + out + "/a-web-03.jpg')");
    // Accepts any height at width 48, or a height of 32, which is what 120 x 80 becomes at width
    // 48 with its proportions kept.
    EXPECT_TRUE(dims.endsWith("x32") || dims.startsWith("48x")) << dims.toStdString();
    // The failures are in the log with their reason.
    EXPECT_TRUE(AppHost::logText().contains("cmyk.jpg is not supported")) << AppHost::logText().toStdString();

    // The same batch as TIFF, as PSD and as each source's own type (a raw
    // source as PSD), without subfolders: only the folder's own photos.
    const struct {
        int type;
        const char* files;
    } types[] = {{3, "a-web-01.tif b16-web-02.tif c-web-03.tif"},
                 {4, "a-web-01.psd b16-web-02.psd c-web-03.psd"},
                 {0, "a-web-01.jpg b16-web-02.tif c-web-03.png"}};
    // Without subfolders the serials begin with the folder's own photos, so a.jpg is now 01 where
    // it was 03 in the first batch. Each row writes into a folder of its own, so a name left by an
    // earlier row cannot clash or be mistaken for new output.
    for (const auto& row : types) {
        const QString typeOut = dir.path() + "/out" + QString::number(row.type);
        // Starts from the unchanged description on each pass; replacing in the previous variant
        // would find neither the old output folder nor file type 2 any more.
        QString variant = description;
        variant.replace(bookmark(out), bookmark(typeOut));
        variant.replace("<key>file_type</key><integer>2</integer>",
                        QStringLiteral("<key>file_type</key><integer>%1</integer>").arg(row.type));
        variant.replace("<key>include_subfolders</key><integer>1</integer>",
                        "<key>include_subfolders</key><integer>0</integer>");
        QFile typed(dir.path() + "/typed.plist");
        ASSERT_TRUE(typed.open(QIODevice::WriteOnly | QIODevice::Truncate));
        typed.write(variant.toUtf8());
        typed.close();
        auto run = runBatchScript(
            "typed.js",
            QStringLiteral(
                "var r = startBatch('%1', []);\ntestlog(r.status + ';' + r.errors);\nsuccess = true;\n")
                .arg(dir.path() + "/typed.plist"));
        // No errors this time, because both unsupported photos are in the subfolder that is left
        // out.
        EXPECT_EQ(run.value("Test Message"), "0;0") << row.type;
        EXPECT_EQ(filesBelow(typeOut).join(' '), QLatin1String(row.files)) << row.type;
        for (const QString& f : filesBelow(typeOut)) {
            int32_t type = 0;
            EXPECT_TRUE(sizeOf(typeOut + "/" + f, &type).isValid()) << f.toStdString();
            const QString ext = f.section('.', -1);
            EXPECT_EQ(type, ext == "tif"   ? kVXImageFormatTIFF
                            : ext == "psd" ? kVXImageFormatPSD
                            : ext == "png" ? kVXImageFormatPNG
                                           : kVXImageFormatJPEG)
                << f.toStdString();
        }
    }
    // A raw source written as its own type goes out as PSD.
    {
        const QString rawOut = dir.path() + "/outraw";
        QString variant = description;
        variant.replace(bookmark(out), bookmark(rawOut));
        // Makes sub itself the source. The bookmark text includes the closing tag after the path,
        // so the replacement matches the folder exactly and not a longer path that begins with it.
        variant.replace(bookmark(in), bookmark(in + "/sub"));
        variant.replace("<key>file_type</key><integer>2</integer>",
                        "<key>file_type</key><integer>0</integer>");
        QFile typed(dir.path() + "/raw.plist");
        ASSERT_TRUE(typed.open(QIODevice::WriteOnly | QIODevice::Truncate));
        typed.write(variant.toUtf8());
        typed.close();
        // The answer is not compared, since this folder still holds the two unsupported photos.
        // What counts is the file: d.psd takes serial 01, so the raw e.dng becomes e-web-02.psd.
        runBatchScript("raw.js", QStringLiteral("var r = startBatch('%1', []);\ntestlog(r.status + ';');\n"
                                                "success = true;\n")
                                     .arg(dir.path() + "/raw.plist"));
        EXPECT_TRUE(filesBelow(rawOut).contains("e-web-02.psd"))
            << filesBelow(rawOut).join(' ').toStdString();
    }

    // A description that is no property list is refused.
    QFile bad(dir.path() + "/bad.plist");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The text breaks off after a key, with its dictionary and list still open, so it cannot be
    // parsed.
    bad.write("<plist><dict><key>steps</key>");
    bad.close();
    auto refused = runBatchScript(
        "bad.js", QStringLiteral("var r = startBatch('%1', []);\ntestlog('' + r.status);\nsuccess = true;\n")
                      .arg(dir.path() + "/bad.plist"));
    EXPECT_EQ(refused.value("Test Message"), "1005");
    // A description of the wrong types, or with a step no module takes, is
    // refused with its reason before any file is written.
    const struct {
        // Each row replaces one piece of the good description and names the reason expected back.
        // The second row puts a string under steps and moves the real array to another key, so the
        // list stays well formed and just the type is wrong. The third row renames the second
        // step's module, and the message counts from 1, hence item 2.
        QString from, to;
        const char* reason;
    } wrongs[] = {
        {"<key>quality</key><integer>90</integer>", "<key>quality</key><string>90</string>",
         "\"quality\" is not an integer"},
        {"<key>steps</key>", "<key>steps</key><string>x</string><key>was_steps</key>",
         "\"steps\" is not an array"},
        {"com.tessolsoftware.kmf.watermark", "com.example.nosuchstep",
         "item 2 of \"steps\" names the module \"com.example.nosuchstep\", which does not exist"},
    };
    for (const auto& w : wrongs) {
        QString variant = description;
        variant.replace(w.from, w.to);
        // QString::replace does nothing when the text is not found. Without this check a row that
        // no longer matches would run a valid batch, and the failure would point at the wrong
        // place.
        ASSERT_NE(variant, description) << w.reason;
        const QString wrongOut = dir.path() + "/outwrong";
        variant.replace(bookmark(out), bookmark(wrongOut));
        QFile wrong(dir.path() + "/wrong.plist");
        ASSERT_TRUE(wrong.open(QIODevice::WriteOnly | QIODevice::Truncate));
        wrong.write(variant.toUtf8());
        wrong.close();
        auto answer =
            runBatchScript("wrong.js", QStringLiteral("var r = startBatch('%1', []);\ntestlog(r.status + "
                                                      "';' + r.done + ';' + r.reason);\nsuccess = true;\n")
                                           .arg(dir.path() + "/wrong.plist"));
        EXPECT_EQ(answer.value("Test Message"), QStringLiteral("1005;0;") + w.reason);
        // Not even the output folder may exist, so the refusal has to come before the batch
        // prepares its destination. The three rows can share one folder name because none of them
        // should create it.
        EXPECT_FALSE(QFileInfo::exists(wrongOut)) << w.reason;
    }
    AppHost::runScript("quit.js", "quit();\nsuccess = true;\n", AppHost::testToken());
    app.waitForExit(30000);
}

// A kill -9 in the middle of a batch that replaces good files: every good
// file is still whole, and after a restart the next batch into the folder
// leaves no temporary behind.
// A photo stored lying on its side (EXIF orientation 6) goes through the
// steps as it is shown: sized, and its watermark stamped in the corner the
// user sees, exactly as the same photo stored upright. The file written is
// upright (orientation 1). Before, the watermark landed in the stored
// pixels' corner, a quarter turn away on screen.
TEST(ScaloraBatch, APhotoStoredSidewaysIsSizedAndStampedAsItIsShown) {
    // Stores the same picture twice, once upright and once turned with an orientation tag, runs
    // both through the same steps and compares the two results pixel by pixel.
    QTemporaryDir dir(qEnvironmentVariable("SCALORA_TEST_TMP") + "/batchturn-XXXXXX");
    const QString in = dir.path() + "/in", out = dir.path() + "/out";
    QDir().mkpath(in);
    // Left half red, right half blue: a photo that stayed on its side would be divided into top
    // and bottom instead, which the pixel comparison notices.
    QImage upright(80, 120, QImage::Format_RGB888);
    for (int y = 0; y < upright.height(); ++y)
        for (int x = 0; x < upright.width(); ++x)
            upright.setPixelColor(x, y, x < 40 ? QColor(Qt::red) : QColor(Qt::blue));
    ASSERT_TRUE(upright.save(in + "/up.jpg", "JPEG", 98));
    // Stored as a camera held on its side writes it: a clockwise turn shows it.
    ASSERT_TRUE(upright.transformed(QTransform().rotate(-90)).save(in + "/side.jpg", "JPEG", 98));
    {
        auto file = Exiv2::ImageFactory::open((in + "/side.jpg").toStdString());
        file->readMetadata();
        // Orientation 6 tells a viewer to turn the pixels a quarter clockwise. The save above
        // turned them a quarter the other way, to 120 x 80 with red at the bottom; the clockwise
        // turn brings red back to the left. The tag is added after the save, so the stored pixels
        // stay turned.
        file->exifData()["Exif.Image.Orientation"] = uint16_t(6);
        file->writeMetadata();
    }
    // Green occurs in neither half of the photo, so green pixels in a result can come just from
    // the logo.
    QImage logo(16, 16, QImage::Format_ARGB32);
    logo.fill(QColor(Qt::green));
    ASSERT_TRUE(logo.save(dir.path() + "/logo.png", "PNG"));
    QFile file(dir.path() + "/turn.plist");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // There are no name rules here, so the results keep the names up.jpg and side.jpg, under which
    // they are opened below.
    file.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                              "<key>source_path</key>%1<key>dest_path</key>%2"
                              "<key>dest</key><integer>0</integer><key>file_type</key><integer>2</integer>"
                              "<key>quality</key><integer>95</integer><key>steps</key><array>%3%4</array>"
                              "</dict></plist>")
                   .arg(bookmark(in), bookmark(out),
                        step("com.tessolsoftware.kmf.growixplugin", resizePreset(48)),
                        step("com.tessolsoftware.kmf.watermark", watermarkPreset(dir.path() + "/logo.png")))
                   .toUtf8());
    file.close();

    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    const auto answer = runBatchScript(
        "turn.js", QStringLiteral("var r = startBatch('%1', []);\n"
                                  "testlog(r.status + ';' + r.errors + ';' + r.done);\nsuccess = true;\n")
                       .arg(file.fileName()));
    EXPECT_EQ(answer.value("Test Message"), "0;0;2") << AppHost::logText().toStdString();
    AppHost::runScript("quit.js", "quit();\nsuccess = true;\n", AppHost::testToken());
    app.waitForExit(30000);

    for (const char* name : {"up.jpg", "side.jpg"}) {
        auto meta = Exiv2::ImageFactory::open((out + "/" + name).toStdString());
        meta->readMetadata();
        const auto tag = meta->exifData().findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        // A missing tag passes as well, since a photo without one is shown as stored, just as with
        // orientation 1.
        EXPECT_TRUE(tag == meta->exifData().end() || tag->toLong() == 1) << name << ": upright pixels";
    }
    const QImage a = QImage(out + "/up.jpg").convertToFormat(QImage::Format_RGB32);
    const QImage b = QImage(out + "/side.jpg").convertToFormat(QImage::Format_RGB32);
    // Also catches a result that failed to load, which has size 0 x 0. Both size checks must stop
    // the test, because the loop reads the two images at the same coordinates.
    ASSERT_EQ(a.size(), QSize(48, 48)) << filesBelow(out).join(' ').toStdString();
    ASSERT_EQ(b.size(), a.size());
    double differs = 0, green = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // Adds up the differences in red, green and blue. The sum is later divided by 3 * 48 *
            // 48 = 6912 samples, so the limit of 8.0 is a mean difference of 8 levels out of 255.
            // Some difference is normal, as the two photos were compressed as JPEG in different
            // positions.
            differs +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
            green += qGreen(p) > 150 && qRed(p) < 100 ? 1 : 0;
        }
    // Two results that both lack the watermark would match each other perfectly, so its presence
    // in the upright one is checked separately. Pure red and pure blue both fail the green test;
    // its loose limits leave room for blending and JPEG loss.
    EXPECT_GT(green, 4) << "the watermark is there";
    EXPECT_LT(differs / (3.0 * a.width() * a.height()), 8.0)
        << "the sideways photo comes out as the upright one";
}

// Kills the application with SIGKILL while it replaces files, then inspects what is on disk and
// runs a second batch into the same folder. SIGKILL cannot be caught, so no cleanup code of the
// application gets to run.
TEST(ScaloraBatch, AKillDuringABatchLeavesGoodFilesWholeAndTheNextBatchCleansUp) {
    QTemporaryDir dir(qEnvironmentVariable("SCALORA_TEST_TMP") + "/batchkill-XXXXXX");
    const QString in = dir.path() + "/in", out = dir.path() + "/out";
    // Reads the output folder afresh on each call. The Hidden flag is required because most of
    // these patterns begin with a dot, and such names are otherwise left out of the listing.
    const auto temporaries = [&out] {
        return QDir(out).entryList({".scalora-tmp-*", ".export-*.temp", "temp-*", ".temp-*"},
                                   QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    QMap<QString, QByteArray> before;
    // Each source holds 3000 * 2000 pixels of three 16-bit samples, 36 million bytes, so writing
    // eight of them takes long enough for the kill to fall in the middle. The good files are 8 x
    // 6, so the size alone tells an old file from a new one.
    for (int i = 1; i <= 8; ++i) {
        ASSERT_TRUE(
            writeImage(QStringLiteral("%1/p%2.tif").arg(in).arg(i), kVXImageFormatTIFF, 3000, 2000, 16));
        // The good file of that name the batch replaces.
        const QString good = QStringLiteral("%1/p%2.tif").arg(out).arg(i);
        ASSERT_TRUE(writeImage(good, kVXImageFormatTIFF, 8, 6));
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        before[good] = f.readAll();
    }
    // The steps array is empty, so the batch merely writes the photos again as TIFF. The two
    // bookmarks go in first, and the number then fills the remaining %3.
    const auto description = [&](int existing) {
        return QStringLiteral(
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                   "<key>source_path</key>%1<key>dest_path</key>%2<key>dest</key><integer>0</integer>"
                   "<key>file_type</key><integer>3</integer><key>existing_files</key><integer>%3</integer>"
                   "<key>steps</key><array></array></dict></plist>")
            .arg(bookmark(in), bookmark(out))
            .arg(existing);
    };
    // The file is closed when the lambda returns, so its text is on disk before a batch reads it.
    // The check is an EXPECT because a googletest ASSERT cannot be used in a function that returns
    // a value.
    const auto write = [&](const QString& name, const QString& text) {
        QFile f(dir.path() + "/" + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        return f.fileName();
    };
    const QString replacing = write("replace.plist", description(1));
    const QString keepBoth = write("keep.plist", description(0));
    const auto runBatch = [](const QString& description) {
        return runBatchScript("run.js",
                              QStringLiteral("var r = startBatch('%1', []);\n"
                                             "testlog(r.status + ';' + r.errors);\nsuccess = true;\n")
                                  .arg(description))
            .value("Test Message");
    };
    {
        AppHost app;
        ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
        // The script runs on a second thread so that this one can watch the folder and kill the
        // application during the batch. Its answer is dropped, as the process it comes from is
        // about to die.
        std::thread running([&] { runBatch(replacing); });
        QElapsedTimer waited;
        waited.start();
        // Looks every half millisecond for the first temporary and gives up after 60 seconds. The
        // further 30 ms let the write get under way.
        while (temporaries().isEmpty() && waited.elapsed() < 60000)
            QThread::usleep(500);
        QThread::msleep(30);
        // Looked at again just before the kill, since the temporary seen first may have been
        // finished and renamed in the meantime.
        const bool writing = !temporaries().isEmpty();
        // Killed in any case, so the script's thread always comes back.
        ::kill(pid_t(app.process().processId()), SIGKILL);
        app.waitForExit(10000);
        running.join();
        // Checked after the join on purpose: a failed ASSERT leaves the function, and destroying a
        // std::thread that has not been joined ends the whole test program.
        ASSERT_TRUE(writing) << "the batch never wrote";
    }
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        QFile f(it.key());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << it.key().toStdString();
        // A good file may be untouched, byte for byte, or completely replaced, in which case it
        // decodes as 3000 x 2000. A half-written one fails both, because sizeOf gives an invalid
        // size when decoding fails.
        if (f.readAll() != it.value()) {
            EXPECT_EQ(sizeOf(it.key()), QSize(3000, 2000)) << it.key().toStdString();
        }
    }
    const QStringList left = temporaries();
    // Without a leftover the cleanup check below would pass with nothing to clean.
    EXPECT_FALSE(left.isEmpty()) << "the kill left nothing to clean up";
    {
        AppHost app;
        ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
        // This batch uses the other setting for existing files, so it works beside the files
        // already there. It must finish without errors and also clear the temporaries the killed
        // process left.
        EXPECT_EQ(runBatch(keepBoth), "0;0");
        EXPECT_EQ(temporaries(), QStringList()) << left.join(' ').toStdString();
        apptest::quit(app);
    }
    // The catalog the kill cut off is whole after the restart.
    EXPECT_EQ(apptest::integrityOf(apptest::catalogPath()).toStdString(), "ok");
}
