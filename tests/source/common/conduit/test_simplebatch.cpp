// The simple batch: the resize module's settings applied to real files in
// the background (JPEG and 16-bit TIFF, an unreadable file among them),
// where and how each result is written, cancelling a run, an empty list,
// a module whose settings this product cannot apply, and the face
// retouch batch the plug-in wizard runs over portraits.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTimer>

#include "GXModel.h"
#include "GXStackBundleDocumentSize.h"
#include "GXStackCtrlr.h"
#include "GXStackDocBuilder.h"
#include "GXStackDocCtrlr.h"
#include "GXStackLayer.h"
#include "edit_settings.h"
#include "face_photos.h"
#include "sxconduitimagewriter.h"
#include "sxpluginwizard.h"
#include "sxsimplebatchjob.h"
#include "sxsimplebatchmgr.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/effects/VXEffectsFaces.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

QString resizeID() {
    return QString::fromStdString(VXCFStringToStd(kVXKMFPluginIDGrowix));
}

// A photo of the given size, depth and density written as `type`.
bool writePhoto(const QString& path, int32_t type, int width, int height, int depth, double resolution) {
    const VXRect bounds{0, 0, width, height};
    VXDocRef doc =
        VXDocCreateWithParams(bounds, kVXColorSpaceRGB, depth, 3, kVXDensityUnitInch, resolution, resolution);
    if (!doc) return false;
    VXImageRef image = nullptr;
    VXImageCreateWithParams2(bounds, depth, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, &image);
    VXLayerRef layer = VXLayerCreateWithParams("Background", kVXColorSpaceRGB, depth, bounds, 0, 0);
    const bool ok = image && layer && VXLayerSetImage(layer, image) == kVXNoErr &&
                    VXDocAddLayer(doc, layer, -1, 0) == kVXNoErr &&
                    VXImageFormatSaveDoc(path.toUtf8().constData(), type, nullptr, doc, nullptr) == kVXNoErr;
    if (layer) VXLayerRelease(layer);
    if (image) VXImageRelease(image);
    VXDocRelease(doc);
    return ok;
}

struct ReadBack {
    bool ok = false;
    int32_t type = 0, width = 0, height = 0, depth = 0;
    double resolution = 0;
};

ReadBack readBatchOutput(const QString& path) {
    ReadBack r;
    const QByteArray p = path.toUtf8();
    r.type = VXImageFormatGetTypeFromPath(p.constData());
    VXDocRef doc = nullptr;
    if (VXImageFormatCreateDocFromFile(p.constData(), nullptr, nullptr, &doc) != kVXNoErr) return r;
    const VXRect b = VXDocGetBounds(doc);
    r.width = b.width;
    r.height = b.height;
    r.depth = VXDocGetDepth(doc);
    r.resolution = VXDocGetDensityX(doc);
    r.ok = true;
    VXDocRelease(doc);
    return r;
}

QByteArray bytesOf(CFDataRef data) {
    return QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), int(CFDataGetLength(data)));
}

// The settings the resize module hands back when it is left in a host's
// run: its settings dictionary, here asking for half the width of `path`.
// With `archive` set, the archive of the whole stack instead.
QByteArray halfWidthSettings(const QString& path, bool archive) {
    VXPhotoLocation* location = VXPhotoLocation::createWithPath(VXQtPath(path));
    GXStackDocBuilderOwner builder(new GXStackDocBuilder());
    builder.get()->setLoadComposite(true);
    EXPECT_EQ(0, builder.get()->loadPhoto(location));
    location->Release();
    GXStackDocCtrlr* made = nullptr;
    EXPECT_EQ(0, builder.get()->makeDocCtrlr(&made));
    GXStackDocCtrlrOwner doc(made);
    auto* layer = made ? dynamic_cast<GXStackLayer*>(made->targetLayer()) : nullptr;
    GXStackCtrlr* stack = layer ? layer->resizeStackCtrlr() : nullptr;
    if (!stack || !stack->model()) {
        ADD_FAILURE() << "no resize stack";
        return QByteArray();
    }
    const VXRectF whole = stack->origImageRectAt100();
    EXPECT_EQ(0, stack->model()->setTargetWidth(whole.width / 2, kMXUnitPixels));
    stack->documentSizeBundle()->updateFromModel();
    QByteArray out;
    if (archive) {
        CFDataRef data = nullptr;
        EXPECT_EQ(0, stack->createArchive(nullptr, data));
        CFRef<CFDataRef> held(data);
        if (data) out = bytesOf(data);
    } else {
        CFRef<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(
            nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        EXPECT_EQ(0, stack->savePresetPrefs(dict.get()));
        CFRef<CFDataRef> xml(CFPropertyListCreateXMLData(nullptr, dict.get()));
        if (xml) out = bytesOf(xml.get());
    }
    stack->prepareToClose();
    return out;
}

class SimpleBatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        ASSERT_EQ(0, mgr.initialize(nullptr));
    }
    QString file(const QString& name) const { return tmp.filePath(name); }

    using Item = QPair<QString, QString>; // source, output
    VXResult run(const QList<Item>& items, const QByteArray& settings, const SXConduitFileOptions& options,
                 QList<VXQtPath>* paths, const QString& module = resizeID()) {
        QList<SXPluginWizardFileDesc*> list;
        for (const Item& i : items)
            list.append(new SXPluginWizardFileDesc(i.first, i.second));
        SXSimpleBatchResult* result = nullptr;
        const VXResult err = mgr.run(list, module, settings, options, &result);
        for (SXPluginWizardFileDesc* d : list)
            d->Release();
        if (result) {
            *paths = result->paths();
            result->Release();
        }
        return err;
    }

    QTemporaryDir tmp;
    SXSimpleBatchMgr mgr;
};

} // namespace

TEST_F(SimpleBatchTest, AppliesTheModulesSettingsToEachFileAndKeepsTheInputOrder) {
    const QString a = file("a.jpg"), c = file("c.tif"), bad = file("bad.jpg");
    ASSERT_TRUE(writePhoto(a, kVXImageFormatJPEG, 120, 80, 8, 240));
    // Another shape than a's: the settings' frame is fitted onto it.
    ASSERT_TRUE(writePhoto(c, kVXImageFormatTIFF, 90, 70, 16, 300));
    QFile broken(bad);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a photo at all");
    broken.close();

    // Both forms the module's settings come in.
    for (const bool archive : {false, true}) {
        SCOPED_TRACE(archive ? "stack archive" : "settings dictionary");
        const QByteArray settings = halfWidthSettings(a, archive);
        ASSERT_FALSE(settings.isEmpty());
        SXConduitFileOptions options;
        options.mFileType = kVXImageFormatTIFF;
        options.mBitDepth = 16;
        const QString tag = archive ? "-ar" : "-dict";
        const QString outA = file("out" + tag + "-a.tif"), outBad = file("out" + tag + "-bad.tif"),
                      outC = file("out" + tag + "-c.tif");
        QList<VXQtPath> paths;
        ASSERT_EQ(0, run({{a, outA}, {bad, outBad}, {c, outC}}, settings, options, &paths));
        // Two results, in the order of the files; the unreadable one leaves
        // no entry and no file.
        ASSERT_EQ(2, paths.size());
        EXPECT_EQ(outA, paths[0].toString());
        EXPECT_EQ(outC, paths[1].toString());
        EXPECT_FALSE(QFile::exists(outBad));
        const ReadBack ra = readBatchOutput(outA), rc = readBatchOutput(outC);
        ASSERT_TRUE(ra.ok && rc.ok);
        // The settings ask for half of a's width, the aspect kept.
        EXPECT_EQ(60, ra.width);
        EXPECT_EQ(40, ra.height);
        EXPECT_EQ(kVXImageFormatTIFF, ra.type);
        EXPECT_EQ(16, rc.depth);
        // The settings name an output of 60 x 40 pixels: a photo of another
        // shape is framed to that shape (centred) and brought to that size.
        EXPECT_EQ(60, rc.width);
        EXPECT_EQ(40, rc.height);
        EXPECT_EQ(0, mgr.pendingJobs());
    }
}

TEST_F(SimpleBatchTest, WithoutOutputPathAResultGoesBesideItsSourceUnderANewName) {
    const QString a = file("a.jpg");
    ASSERT_TRUE(writePhoto(a, kVXImageFormatJPEG, 80, 40, 8, 240));
    QFile f(a);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    SXConduitFileOptions options;
    options.mFileType = kVXImageFormatTIFF;
    options.mResolution = 100;
    QList<VXQtPath> paths;
    ASSERT_EQ(0, run({{a, QString()}}, halfWidthSettings(a, false), options, &paths));
    ASSERT_EQ(1, paths.size());
    // A JPEG keeps its type and its own resolution, and never replaces its
    // source.
    EXPECT_NE(a, paths[0].toString());
    EXPECT_EQ(tmp.path(), QFileInfo(paths[0].toString()).absolutePath());
    const ReadBack r = readBatchOutput(paths[0].toString());
    EXPECT_EQ(kVXImageFormatJPEG, r.type);
    EXPECT_NEAR(240.0, r.resolution, 0.5);
    EXPECT_EQ(40, r.width);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(before, f.readAll());
}

TEST_F(SimpleBatchTest, WhichOptionsAResultIsWrittenWith) {
    VXColorProfileRef docProfile = nullptr;
    ASSERT_EQ(0, VXColorProfileCreateStandard(kVXColorProfileSRGB, &docProfile));
    SXConduitFileOptions options;
    options.mFileType = kVXImageFormatPSD;
    options.mBitDepth = 8;
    options.mResolutionUnits = 2;
    options.mResolution = 118;
    SXSimpleBatchJob::DocTraits doc;
    doc.depth = 16;
    doc.densityUnit = 1;
    doc.resolution = 240;
    doc.profile = docProfile;
    struct Row {
        const char* source;
        const char* output;
        int32_t optionsType;
        int32_t type;
        bool fromOptions;
        const char* suffix;
    } rows[] = {
        // A camera raw without an output path: the options' type, beside it.
        {"shot.nef", "", kVXImageFormatPSD, kVXImageFormatPSD, true, "psd"},
        // ... and a TIFF when the options keep the original format.
        {"shot.nef", "", 0, kVXImageFormatTIFF, true, "tif"},
        // A DNG is not such a raw: it keeps its type.
        {"shot.dng", "", kVXImageFormatPSD, kVXImageFormatDNG, false, "dng"},
        // A JPEG or PNG keeps its type and its own properties.
        {"photo.jpg", "", kVXImageFormatPSD, kVXImageFormatJPEG, false, "jpg"},
        {"photo.png", "", kVXImageFormatPSD, kVXImageFormatPNG, false, "png"},
        // An output path takes the options.
        {"photo.jpg", "given.psd", kVXImageFormatPSD, kVXImageFormatPSD, true, "psd"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.source) + " -> " + row.output);
        const QString source = file(row.source);
        QFile(source).open(QIODevice::WriteOnly); // the source exists
        options.mFileType = row.optionsType;
        SXSimpleBatchJob::SaveChoice choice;
        const QString output = *row.output ? file(row.output) : QString();
        ASSERT_EQ(0, SXSimpleBatchJob::chooseSave(VXQtPath(source), VXQtPath(output), options, doc, &choice));
        EXPECT_EQ(row.type, choice.fileType);
        EXPECT_EQ(row.fromOptions ? 8 : 16, choice.bitDepth);
        EXPECT_EQ(row.fromOptions ? 2 : 1, choice.densityUnit);
        EXPECT_DOUBLE_EQ(row.fromOptions ? 118.0 : 240.0, choice.resolution);
        EXPECT_EQ(QString::fromLatin1(row.suffix), QFileInfo(choice.target.toString()).suffix());
        EXPECT_NE(source, choice.target.toString());
        if (!output.isEmpty())
            EXPECT_EQ(output, choice.target.toString());
        else
            EXPECT_FALSE(QFile::exists(choice.target.toString()));
    }
    // "Smart Photo PSD": a Photoshop file written as a smart photo; the
    // flag goes with no other type.
    options.mSmartPhoto = 1;
    struct Smart {
        const char* source;
        const char* output;
        int32_t optionsType;
        bool smart;
    } smartRows[] = {{"shot.nef", "", kVXImageFormatPSD, true},
                     {"photo.jpg", "given.psd", kVXImageFormatPSD, true},
                     {"photo.psd", "", 0, true},
                     {"photo.jpg", "", kVXImageFormatPSD, false},
                     {"shot.nef", "", 0, false}};
    for (const Smart& row : smartRows) {
        SCOPED_TRACE(std::string("smart: ") + row.source + " -> " + row.output);
        const QString source = file(row.source);
        QFile(source).open(QIODevice::WriteOnly);
        options.mFileType = row.optionsType;
        SXSimpleBatchJob::SaveChoice choice;
        const QString output = *row.output ? file(row.output) : QString();
        ASSERT_EQ(0, SXSimpleBatchJob::chooseSave(VXQtPath(source), VXQtPath(output), options, doc, &choice));
        EXPECT_EQ(row.smart, choice.smartPhoto);
    }
    VXColorProfileRelease(docProfile);
}

TEST_F(SimpleBatchTest, ACancelInTheMiddleEndsTheRunWithTheJobsCancelled) {
    const QString a = file("a.jpg");
    ASSERT_TRUE(writePhoto(a, kVXImageFormatJPEG, 200, 150, 8, 72));
    const QByteArray settings = halfWidthSettings(a, false);
    QList<Item> items;
    for (int i = 0; i < 12; ++i)
        items.append({a, file(QStringLiteral("out-%1.jpg").arg(i))});
    // Cancelled as soon as the first job has finished: the rest are dropped
    // or stopped, every one still reaches its callback, and run returns.
    QMetaObject::Connection c =
        QObject::connect(TessolProgressMgr::sharedInstance(), &TessolProgressMgr::stageUpdated, &mgr,
                         [this](int) { mgr.cancel(); });
    QList<VXQtPath> paths;
    EXPECT_EQ(kVXErrCancelled, run(items, settings, SXConduitFileOptions(), &paths));
    QObject::disconnect(c);
    EXPECT_LT(paths.size(), items.size());
    EXPECT_EQ(0, mgr.pendingJobs());
    // The manager runs again after a cancel.
    EXPECT_EQ(0, run({{a, file("again.jpg")}}, settings, SXConduitFileOptions(), &paths));
    EXPECT_EQ(1, paths.size());
}

TEST_F(SimpleBatchTest, AnEmptyListOrAnotherModuleRunsNothing) {
    QSignalSpy stages(TessolProgressMgr::sharedInstance(), &TessolProgressMgr::stageBegun);
    QList<VXQtPath> paths{VXQtPath(QStringLiteral("/stale"))};
    EXPECT_EQ(0, run({}, QByteArray("x"), SXConduitFileOptions(), &paths));
    EXPECT_TRUE(paths.isEmpty());
    EXPECT_EQ(0, stages.count()); // no progress was begun
    const QString a = file("a.jpg");
    ASSERT_TRUE(writePhoto(a, kVXImageFormatJPEG, 20, 10, 8, 72));
    EXPECT_EQ(kVXErrNotSupported, run({{a, file("o.jpg")}}, QByteArray("x"), SXConduitFileOptions(), &paths,
                                      QStringLiteral("com.tessolsoftware.kmf.someotherplugin")));
    EXPECT_TRUE(paths.isEmpty());
    EXPECT_FALSE(QFile::exists(file("o.jpg")));
    // A second initialize keeps the manager as it is.
    EXPECT_EQ(0, mgr.initialize(nullptr));
    EXPECT_TRUE(mgr.isInitialized());
}

namespace {

// A mid-grey photo (grain shows on it) written as `type`.
bool writeGreyPhoto(const QString& path, int32_t type, int width, int height, int depth) {
    const VXRect bounds{0, 0, width, height};
    VXDocOwner doc(VXDocCreateWithParams(bounds, kVXColorSpaceRGB, depth, 3, kVXDensityUnitInch, 72, 72));
    VXImageOwner image;
    VXImageCreateWithParams2(bounds, depth, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, image.out());
    if (!doc || !image) return false;
    std::vector<uint16_t> px(size_t(width) * size_t(height) * 3, uint16_t(depth == 16 ? 0x8080 : 0x80));
    std::vector<uint8_t> px8(px.size(), 0x80);
    VXImageWrite2(image.get(), bounds, 0, 2, depth == 16 ? static_cast<void*>(px.data()) : px8.data(), 0, 0);
    VXLayerOwner layer(VXLayerCreateWithParams("Background", kVXColorSpaceRGB, depth, bounds, 0, 0));
    return layer && VXLayerSetImage(layer.get(), image.get()) == kVXNoErr &&
           VXDocAddLayer(doc.get(), layer.get(), -1, 0) == kVXNoErr &&
           VXImageFormatSaveDoc(path.toUtf8().constData(), type, nullptr, doc.get(), nullptr) == kVXNoErr;
}

// The spread of a file's first colour channel (8-bit steps, mean distance
// from its mean): 0 for a flat photo, well above it with grain.
double spread(const QString& path) {
    VXDocOwner doc;
    if (VXImageFormatCreateDocFromFile(path.toUtf8().constData(), nullptr, nullptr, doc.out())) return -1;
    VXImageOwner eight;
    VXImageConvertToDepth(VXDocGetCompositeOrFirstLayerImage(doc.get()), 8, eight.out());
    const VXRect r = VXImageGetBounds(eight.get());
    std::vector<uint8_t> px(size_t(r.width) * size_t(r.height));
    VXImageRead2(eight.get(), r, 0, 0, px.data(), 0, 0);
    double mean = 0;
    for (uint8_t v : px)
        mean += v;
    mean /= double(px.size());
    double dev = 0;
    for (uint8_t v : px)
        dev += std::abs(v - mean);
    return dev / double(px.size());
}

} // namespace

TEST_F(SimpleBatchTest, TheEditModulesSettingsRenderIntoEachResult) {
    const QString editID = QString::fromStdString(VXCFStringToStd(kVXKMFPluginIDProcess));
    const QString jpeg = file("grey.jpg");
    const QString tiff = file("grey16.tif");
    ASSERT_TRUE(writeGreyPhoto(jpeg, kVXImageFormatJPEG, 64, 48, 8));
    ASSERT_TRUE(writeGreyPhoto(tiff, kVXImageFormatTIFF, 64, 48, 16));
    ASSERT_LT(spread(jpeg), 0.5);
    const QByteArray grain = edittest::filmGrainArchive(jpeg);
    QList<VXQtPath> paths;
    ASSERT_EQ(0, run({{jpeg, file("out.jpg")}, {tiff, file("out16.tif")}}, grain, SXConduitFileOptions(),
                     &paths, editID));
    ASSERT_EQ(paths.size(), 2);
    for (const VXQtPath& written : paths) {
        SCOPED_TRACE(written.toString().toStdString());
        const ReadBack back = readBatchOutput(written.toString());
        ASSERT_TRUE(back.ok);
        EXPECT_EQ(back.width, 64);
        EXPECT_GT(spread(written.toString()), 2.0); // the grain is in it
    }
    // Asked for as "Smart Photo PSD": a smart photo whose picture has the
    // grain and whose child is the photo as it was (before, a plain PSD).
    {
        SXConduitFileOptions smart;
        smart.setFileTypeFromName(QStringLiteral("SMART_PHOTO_PSD"));
        ASSERT_EQ(0, run({{jpeg, file("smart.psd")}}, grain, smart, &paths, editID));
        ASSERT_EQ(paths.size(), 1);
        EXPECT_EQ(paths[0].toString(), file("smart.psd"));
        VXDocRef doc = nullptr;
        ASSERT_EQ(kVXNoErr, VXImageFormatCreateDocFromFile(QFile::encodeName(file("smart.psd")).constData(),
                                                           nullptr, nullptr, &doc));
        EXPECT_TRUE(VXDocIsSmartPhoto(doc));
        EXPECT_EQ(VXDocGetLayerCount(VXDocGetChildDoc(doc)), 1);
        VXDocRelease(doc);
        EXPECT_GT(spread(file("smart.psd")), 2.0);
    }
    // Settings holding a filter this build lacks write nothing.
    const QByteArray future = edittest::filmGrainArchive(jpeg, true);
    run({{jpeg, file("future.jpg")}}, future, SXConduitFileOptions(), &paths, editID);
    EXPECT_TRUE(paths.isEmpty());
    EXPECT_FALSE(QFile::exists(file("future.jpg")));
}

// The wizard's automatic face settings: made from the first photo, then
// every photo rendered with them, each with its own faces retouched (the
// first photo's face is not stamped onto the others).
TEST_F(SimpleBatchTest, AutoFaceSettingsRetouchEachPhotosOwnFaces) {
    const QString man = file("man.jpg"), group = file("group.jpg"), plain = file("plain.jpg");
    ASSERT_TRUE(QFile::copy(scalora_test::facePhoto("portrait_man.jpg"), man));
    ASSERT_TRUE(QFile::copy(scalora_test::facePhoto("four_faces.jpg"), group));
    ASSERT_TRUE(writeGreyPhoto(plain, kVXImageFormatJPEG, 240, 180, 8));

    struct Row {
        QString photo;
        int32_t faces;
    };
    for (const Row& row : {Row{man, 1}, Row{plain, 0}}) {
        SCOPED_TRACE(row.photo.toStdString());
        QByteArray settings;
        int32_t faces = -1;
        ASSERT_EQ(0, SXPluginWizard::makeFaceSettings(VXQtPath(row.photo), {}, &settings, &faces));
        EXPECT_EQ(row.faces, faces);
        EXPECT_FALSE(settings.isEmpty()); // a photo without faces still has settings
    }

    SXPluginWizard wizard;
    SXPluginWizardFiles files{new SXPluginWizardFileDesc(man, file("man-out.jpg")),
                              new SXPluginWizardFileDesc(group),
                              new SXPluginWizardFileDesc(plain, file("plain-out.jpg"))};
    QList<VXQtPath> written;
    const VXResult err = wizard.autoSettingsForFaces(files, &written);
    for (SXPluginWizardFileDesc* f : files)
        f->Release();
    ASSERT_EQ(0, err);
    ASSERT_EQ(3, written.size());
    EXPECT_EQ(file("man-out.jpg"), written[0].toString());
    EXPECT_NE(group, written[1].toString()); // beside the source, never over it
    EXPECT_EQ(6u, wizard.mode());

    const QImage manIn = scalora_test::readBack(man), manOut = scalora_test::readBack(written[0].toString());
    ASSERT_FALSE(manOut.isNull());
    const double cheeks = scalora_test::meanDiff(manIn, manOut, QRect(95, 100, 60, 40));
    const double corner = scalora_test::meanDiff(manIn, manOut, QRect(0, 0, 40, 40));
    EXPECT_GT(cheeks, corner + 0.5) << "face " << cheeks << " corner " << corner;

    // Every face of the second photo is retouched, where it is in that photo.
    const QImage groupIn = scalora_test::readBack(group),
                 groupOut = scalora_test::readBack(written[1].toString());
    ASSERT_EQ(groupIn.size(), groupOut.size());
    VXDocOwner doc;
    ASSERT_EQ(0, VXImageFormatCreateDocFromFile(group.toUtf8().constData(), nullptr, nullptr, doc.out()));
    std::vector<VXEffectsFace> found;
    ASSERT_EQ(0, VXEffectsFindFaces(VXDocGetCompositeOrFirstLayerImage(doc.get()), &found));
    ASSERT_GE(found.size(), 2u);
    const double groupCorner = scalora_test::meanDiff(groupIn, groupOut, QRect(0, 0, 30, 30));
    for (const VXEffectsFace& face : found) {
        // The middle of the face below the eyes: the cheeks and the nose.
        const QRect middle(int(face.x + face.width * 0.25), int(face.y + face.height * 0.55),
                           int(face.width * 0.5), int(face.height * 0.15));
        EXPECT_GT(scalora_test::meanDiff(groupIn, groupOut, middle), groupCorner + 0.3)
            << "face at " << face.x << "," << face.y;
    }

    // The photo without faces comes out as it was (but for the JPEG save).
    const QImage plainIn = scalora_test::readBack(plain),
                 plainOut = scalora_test::readBack(written[2].toString());
    EXPECT_LT(scalora_test::meanDiff(plainIn, plainOut, QRect(0, 0, 240, 180)), 1.0);

    // No files, or a first photo that cannot be read: nothing runs.
    EXPECT_EQ(kVXErrBadArgument, wizard.autoSettingsForFaces({}, &written));
    EXPECT_TRUE(written.isEmpty());
    SXPluginWizardFiles missing{new SXPluginWizardFileDesc(file("gone.jpg"), file("gone-out.jpg")),
                                new SXPluginWizardFileDesc(man, file("man-again.jpg"))};
    EXPECT_NE(0, wizard.autoSettingsForFaces(missing, &written));
    for (SXPluginWizardFileDesc* f : missing)
        f->Release();
    EXPECT_TRUE(written.isEmpty());
    EXPECT_FALSE(QFile::exists(file("man-again.jpg")));
}
