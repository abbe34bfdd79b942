// Quick export through the test route: a resized document written in the
// type the name or the selected filter says, with the quality the format
// options give; remembered type and folder; large documents steered to
// PSB; cancels that write nothing; a failing folder's error box; a catalog
// photo loaded under the progress and exported, with the edit settings
// saved for it; a JPEG of an enlargement (rendered as 8-bit pixels in
// bands) has exactly the pixels of the 16-bit render converted afterwards.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSlider>

#include <sys/resource.h>

#include <csignal>
#include <cmath>
#include <vector>

#include "GXModel.h"
#include "GXStackBundleDocumentSize.h"
#include "GXStackCtrlr.h"
#include "GXStackDocBuilder.h"
#include "GXStackDocCtrlr.h"
#include "GXStackLayer.h"
#include "vx/document/VXMetaData.h"
#include "SXFormatOptions.h"
#include "SXDocMemoryCheck.h"
#include "SXPhotoBuilder.h"
#include "SXQuickExport.h"
#include "VXCoreDocExporter.h"
#include "documentui_test_util.h"
#include "edit_settings.h"
#include "sxhostconfig.h"
#include "sxsettings.h"
#include "vx/framework/VXCoreStackBundles.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/imaging/VXColorProfile.h"

using namespace docuitest;

namespace {

SXSettings* settings() {
    return SXSettings::sharedInstance();
}

// A photo opened as a resize document and resized to half its width.
struct Resized {
    GXStackDocBuilderOwner builder{new GXStackDocBuilder()};
    GXStackDocCtrlrOwner doc;

    explicit Resized(const QString& path, double factor = 0.5, int32_t photoWidth = 96) {
        VXPhotoLocation* location = VXPhotoLocation::createWithPath(VXQtPath(path));
        EXPECT_EQ(0, builder.get()->loadPhoto(location));
        location->Release();
        GXStackDocCtrlr* made = nullptr;
        EXPECT_EQ(0, builder.get()->makeDocCtrlr(&made));
        doc.reset(made);
        auto* layer = dynamic_cast<GXStackLayer*>(made ? made->targetLayer() : nullptr);
        GXStackCtrlr* stack = layer ? layer->resizeStackCtrlr() : nullptr;
        if (!stack) {
            ADD_FAILURE() << "no resize stack";
            return;
        }
        EXPECT_EQ(0, stack->model()->setTargetWidth(photoWidth * factor, kMXUnitPixels));
        stack->documentSizeBundle()->updateFromModel();
    }
};

VXDocRef readBack(const QString& path) {
    VXDocRef doc = nullptr;
    EXPECT_EQ(0, VXImageFormatCreateDocFromFile(path.toUtf8().constData(), nullptr, nullptr, &doc));
    return doc;
}

// A one-layer 8-bit JPEG photo in sRGB.
QString writeSrgbPhoto(const QString& folder, const char* name, int32_t width = 96, int32_t height = 64) {
    const QString path = QDir(folder).filePath(QString::fromLatin1(name));
    VXDocOwner doc(VXDocCreateWithParams(VXRect{0, 0, width, height}, kVXColorSpaceRGB, 8, 3,
                                         kVXDensityUnitInch, 240, 240));
    VXDocSetImageMode(doc.get(), kVXImageModeRGB);
    VXImageOwner image(gradientImage(width, height, 8));
    VXLayerOwner layer(
        VXLayerCreateWithParams("Layer 0", kVXColorSpaceRGB, 8, VXRect{0, 0, width, height}, 0, 0));
    VXLayerSetImage(layer.get(), image.get());
    VXDocAddLayer(doc.get(), layer.get(), -1, 0);
    VXColorProfileOwner srgb;
    EXPECT_EQ(0, VXColorProfileCreateStandard(kVXColorProfileSRGB, srgb.out()));
    VXDocSetColorProfile(doc.get(), srgb.get());
    VXImageFormatOptionsOwner options;
    VXImageFormatOptionsCreate(options.out());
    VXImageFormatOptionsSetJpegQuality(options.get(), 95);
    EXPECT_EQ(0, VXImageFormatSaveDoc(path.toUtf8().constData(), kVXImageFormatJPEG, options.get(), doc.get(),
                                      nullptr));
    return path;
}

// A JPEG as a save wrote it before enlargements were rendered in 8-bit
// bands: the 16-bit render in the document's profile, with an opaque
// transparency, brought to 8 bits by the writer.
QString writeSixteenBitRoad(GXStackDocCtrlr* doc, const QString& path, int32_t quality) {
    VXCoreImage* out = nullptr;
    EXPECT_EQ(
        0, doc->createImage(VXCoreStackCreateImageParams(1.0f, QStringLiteral("VXCoreStackDocSave")), &out));
    VXCoreImageOwner held(out);
    if (!out) return QString();
    VXImageOwner pixels, withAlpha;
    EXPECT_EQ(0,
              GXStackCtrlr::createDocumentPixels(out->vxImage(), doc->docColorProfile(), 16, pixels.out()));
    EXPECT_EQ(16, VXImageGetDepth(pixels.get()));
    EXPECT_EQ(0, VXImageConvertToDepthWithTransparency(pixels.get(), 16, withAlpha.out()));
    const VXRect b = VXImageGetBounds(withAlpha.get());
    VXDocOwner written(VXDocCreateWithParams(b, kVXColorSpaceRGB, 16, 4, kVXDensityUnitInch, 240, 240));
    VXDocSetCompositeImage(written.get(), withAlpha.get());
    VXDocSetColorProfile(written.get(), doc->docColorProfile());
    VXImageFormatOptionsOwner options;
    VXImageFormatOptionsCreate(options.out());
    VXImageFormatOptionsSetJpegQuality(options.get(), quality);
    EXPECT_EQ(0, VXImageFormatSaveDoc(path.toUtf8().constData(), kVXImageFormatJPEG, options.get(),
                                      written.get(), nullptr));
    return path;
}

// The colour samples of a file's picture, interleaved (two bytes a sample
// in 16 bits).
std::vector<uint8_t> filePixels(const QString& path, VXRect* bounds) {
    VXDocOwner doc(readBack(path));
    *bounds = VXRect{};
    if (!doc) return {};
    VXImageOwner flat;
    if (VXDocCreateFlattenedImage(doc.get(), flat.out()) != kVXNoErr || !flat) return {};
    *bounds = VXImageGetBounds(flat.get());
    std::vector<uint8_t> samples(size_t(bounds->width) * bounds->height * 3 *
                                 size_t(VXImageGetPlaneBytes(flat.get())));
    EXPECT_EQ(0, VXImageRead2(flat.get(), *bounds, 0, 2, samples.data(), 0, 0));
    return samples;
}

int32_t typeOfFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray head = f.read(64);
    return VXImageFormatGetTypeFromData(head.constData(), size_t(head.size()));
}

// A stack document that only reports a size, for the large-document rule.
class SizedDoc : public GXStackDocCtrlr {
public:
    uint64_t size = 0;
    uint64_t calcUncompressedSize() const override { return size; }
};

struct QuickExportTest : ::testing::Test {
    void SetUp() override {
        settings()->setLastQuickExportFileType(0);
        settings()->setLastQuickExportDir(QString());
        settings()->setLastQuickExportJpegQuality(80);
    }
};

} // namespace

TEST_F(QuickExportTest, NamesAndFiltersGiveTheFileType) {
    SXQuickExport qe;
    const QString jpeg = qe.fileFilter(kVXImageFormatJPEG);
    struct Row {
        const char* name;
        QString filter;
        int32_t code;
        const char* completed;
    } rows[] = {
        {"/p/a.JPEG", qe.fileFilter(kVXImageFormatPSD), kVXImageFormatJPEG, "/p/a.JPEG"},
        {"/p/a.tiff", jpeg, kVXImageFormatTIFF, "/p/a.tiff"},
        {"/p/a.psb", jpeg, kVXImageFormatPSB, "/p/a.psb"},
        {"/p/a", jpeg, kVXImageFormatJPEG, "/p/a.jpg"},
        {"/p/a.", qe.fileFilter(kVXImageFormatDNG), kVXImageFormatDNG, "/p/a.dng"},
        {"/p/a", QStringLiteral("no such filter"), kVXImageFormatPSD, "/p/a.psd"},
        {"/p/a.xyz", jpeg, kVXImageFormatPSD, "/p/a.xyz"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const int32_t code = qe.formatForFileName(QString::fromLatin1(r.name), r.filter);
        EXPECT_EQ(r.code, code);
        EXPECT_EQ(QString::fromLatin1(r.completed),
                  SXQuickExport::fileNameWithExtension(QString::fromLatin1(r.name), code));
    }
    EXPECT_EQ(qe.fileFilter(kVXImageFormatPSD), qe.fileFilter(12345));
}

TEST_F(QuickExportTest, LargeDocumentsAreThoseOver2GiBOrOver30000PixelsASide) {
    struct Row {
        uint64_t bytes;
        float side;
        bool large;
    } rows[] = {
        {(uint64_t(1) << 31) - 20480, 100, false},
        {(uint64_t(1) << 31) - 20480 + 1, 100, true},
        {0, 30000, false},
        {0, 30001, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.bytes + uint64_t(r.side));
        GXStackDocCtrlrOwner owner(new SizedDoc());
        auto* doc = static_cast<SizedDoc*>(owner.get());
        doc->size = r.bytes;
        doc->setCanvasRectAt100(VXRectF{0, 0, r.side, 10});
        EXPECT_EQ(r.large, SXQuickExport::isLargeDocument(doc));
    }
}

// The main road: a name typed without a suffix while the JPEG filter is
// selected is written as JPEG with the quality from the format options;
// density, depth and profile are the document's; type and folder are
// remembered; the dialog was told to add the filter's suffix.
TEST_F(QuickExportTest, WritesTheResizedDocumentAsTheSelectedTypeWithTheAskedQuality) {
    const QString folder = freshFolder(QStringLiteral("jpeg"));
    Resized r(writePhoto(folder, "photo.tif", kVXImageFormatTIFF, 16));
    ASSERT_TRUE(r.doc);
    SXQuickExport qe;
    std::vector<qint64> sizes;
    for (int quality : {10, 100}) {
        Seam seam;
        seam.fileAnswer = QDir(folder).filePath(QStringLiteral("out%1").arg(quality));
        seam.filterAnswer = qe.fileFilter(kVXImageFormatJPEG);
        seam.valueAnswer = quality;
        ASSERT_EQ(0, qe.exportDocument(nullptr, r.doc.get()));
        EXPECT_TRUE(qe.wrote());

        ASSERT_EQ(1u, seam.files.size());
        const TessolFileDialogRequest& ask = seam.files[0];
        EXPECT_EQ(QStringList({qe.fileFilter(4), qe.fileFilter(7), qe.fileFilter(3), qe.fileFilter(2),
                               qe.fileFilter(8), qe.fileFilter(9)}),
                  ask.filters);
        // The first dialog proposes the remembered PSD, the second the JPEG
        // the first one chose.
        EXPECT_EQ(
            QDir(folder).filePath(quality == 10 ? QStringLiteral("photo.psd") : QStringLiteral("photo.jpg")),
            ask.directory);
        ASSERT_EQ(1u, seam.values.size());
        EXPECT_EQ(QStringLiteral("jpeg-quality"), seam.values[0].kind);

        const QString written = seam.fileAnswer + QStringLiteral(".jpg");
        ASSERT_TRUE(QFileInfo::exists(written));
        EXPECT_FALSE(QFileInfo::exists(seam.fileAnswer));
        EXPECT_EQ(kVXImageFormatJPEG, typeOfFile(written));
        VXDocOwner back(readBack(written));
        ASSERT_TRUE(back);
        EXPECT_EQ(48, VXDocGetBounds(back.get()).width);
        EXPECT_EQ(32, VXDocGetBounds(back.get()).height);
        EXPECT_EQ(kVXDensityUnitInch, VXDocGetDensityUnit(back.get()));
        EXPECT_NEAR(240.0, VXDocGetDensityX(back.get()), 0.5);
        EXPECT_EQ(8, VXDocGetOriginalDepth(back.get()));
        EXPECT_TRUE(VXDocGetColorProfile(back.get()));
        EXPECT_EQ(kVXImageFormatJPEG, settings()->lastQuickExportFileType());
        EXPECT_EQ(folder, settings()->lastQuickExportDir());
        EXPECT_EQ(quality, settings()->lastQuickExportJpegQuality());
        sizes.push_back(QFileInfo(written).size());
    }
    EXPECT_LT(sizes[0], sizes[1]);

    // The next export starts with the remembered type, whose suffix the
    // dialog adds; a 16-bit TIFF keeps its depth.
    Seam seam;
    seam.fileAnswer = QDir(folder).filePath(QStringLiteral("again"));
    seam.valueAnswer = 90;
    ASSERT_EQ(0, qe.exportDocument(nullptr, r.doc.get()));
    ASSERT_EQ(1u, seam.files.size());
    EXPECT_EQ(qe.fileFilter(kVXImageFormatJPEG), seam.files[0].selectedFilter);
    EXPECT_EQ(QStringLiteral("jpg"), seam.files[0].defaultSuffix);
    EXPECT_EQ(QDir(folder).filePath(QStringLiteral("photo.jpg")), seam.files[0].directory);
    EXPECT_TRUE(QFileInfo::exists(seam.fileAnswer + QStringLiteral(".jpg")));

    Seam tiff;
    tiff.fileAnswer = QDir(folder).filePath(QStringLiteral("deep.tif"));
    ASSERT_EQ(0, qe.exportDocument(nullptr, r.doc.get()));
    VXDocOwner deep(readBack(tiff.fileAnswer));
    ASSERT_TRUE(deep);
    EXPECT_EQ(16, VXDocGetOriginalDepth(deep.get()));
    EXPECT_EQ(kVXImageFormatTIFF, settings()->lastQuickExportFileType());
}

// Cancels write nothing: the save dialog (result 0, settings unchanged),
// the quality dialog (a cancel), and a "no" to replacing a file whose name
// only gained its suffix after the dialog.
TEST_F(QuickExportTest, CancelledDialogsWriteNothing) {
    const QString folder = freshFolder(QStringLiteral("cancel"));
    Resized r(writePhoto(folder, "photo.jpg", kVXImageFormatJPEG, 8));
    ASSERT_TRUE(r.doc);
    SXQuickExport qe;
    {
        Seam seam; // no name: the save dialog was cancelled
        EXPECT_EQ(0, qe.exportDocument(nullptr, r.doc.get()));
        EXPECT_FALSE(qe.wrote());
        EXPECT_EQ(0, settings()->lastQuickExportFileType());
        EXPECT_TRUE(settings()->lastQuickExportDir().isEmpty());
        EXPECT_TRUE(seam.values.empty());
    }
    {
        Seam seam; // the quality dialog dismissed
        seam.fileAnswer = QDir(folder).filePath(QStringLiteral("q.jpg"));
        EXPECT_EQ(kVXErrCancelled, qe.exportDocument(nullptr, r.doc.get()));
        EXPECT_FALSE(qe.wrote());
        EXPECT_EQ(1u, seam.values.size());
        EXPECT_FALSE(QFileInfo::exists(seam.fileAnswer));
    }
    {
        const QString existing = QDir(folder).filePath(QStringLiteral("keep.png"));
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("precious");
        f.close();
        Seam seam;
        seam.fileAnswer = QDir(folder).filePath(QStringLiteral("keep"));
        seam.filterAnswer = qe.fileFilter(kVXImageFormatPNG);
        seam.message = [](const TessolDialogRequest&) { return int(QMessageBox::No); };
        EXPECT_EQ(0, qe.exportDocument(nullptr, r.doc.get()));
        EXPECT_FALSE(qe.wrote());
        EXPECT_EQ(1, seam.countMessages(QStringLiteral("already exists")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(QByteArray("precious"), f.readAll());
    }
}

// The photo being exported is never written over, whichever way its name
// is given (as it is, another spelling of the path, a link to it): the
// export goes beside it under the next free number and the user is told;
// another file with the name the user agreed to replace is replaced.
TEST_F(QuickExportTest, TheExportedPhotoItselfIsNeverReplaced) {
    const QString folder = freshFolder(QStringLiteral("own"));
    const QString photo = writePhoto(folder, "photo.png", kVXImageFormatPNG, 8);
    const QByteArray original = [&] {
        QFile f(photo);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(original.isEmpty());
    Resized r(photo);
    ASSERT_TRUE(r.doc);
    ASSERT_TRUE(QFile::link(photo, QDir(folder).filePath(QStringLiteral("link.png"))));
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("sub")));
    SXQuickExport qe;
    const struct {
        QString answer, written;
    } cases[] = {
        {photo, QStringLiteral("photo 1.png")},
        {QDir(folder).filePath(QStringLiteral("sub/../photo.png")), QStringLiteral("photo 2.png")},
        {QDir(folder).filePath(QStringLiteral("link.png")), QStringLiteral("link 1.png")},
        {QDir(folder).filePath(QStringLiteral("photo")), QStringLiteral("photo 3.png")}, // suffix added
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        Seam seam;
        seam.fileAnswer = c.answer;
        seam.filterAnswer = qe.fileFilter(kVXImageFormatPNG);
        ASSERT_EQ(0, qe.exportDocument(nullptr, r.doc.get()));
        EXPECT_TRUE(qe.wrote());
        EXPECT_EQ(QFileInfo(QDir(folder).filePath(c.written)).canonicalFilePath(),
                  QFileInfo(qe.writtenPath()).canonicalFilePath());
        EXPECT_EQ(48, VXDocGetBounds(VXDocOwner(readBack(qe.writtenPath())).get()).width);
        EXPECT_EQ(1, seam.countMessages(QStringLiteral("was not replaced")));
        EXPECT_EQ(0, seam.countMessages(QStringLiteral("already exists")));
        QFile f(photo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(original, f.readAll());
        EXPECT_TRUE(QFileInfo(QDir(folder).filePath(QStringLiteral("link.png"))).isSymLink());
    }
    // Any other file keeps Replace's meaning.
    Seam seam;
    seam.fileAnswer = QDir(folder).filePath(QStringLiteral("photo 1.png"));
    seam.filterAnswer = qe.fileFilter(kVXImageFormatPNG);
    ASSERT_EQ(0, qe.exportDocument(nullptr, r.doc.get()));
    EXPECT_EQ(seam.fileAnswer, qe.writtenPath());
    EXPECT_EQ(0, seam.countMessages(QStringLiteral("was not replaced")));
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("photo 4.png"))));
}

// A large document: from a Photoshop file only PSB and the flat types are
// offered, PSB preselected after the warning, the remembered type kept;
// from a TIFF no warning and no PSD or PSB.
TEST_F(QuickExportTest, LargeDocumentsAreSteeredToPSB) {
    SXQuickExport qe;
    struct Row {
        const char* source;
        int warnings;
        QStringList filters;
        QString selected;
    } rows[] = {
        {"/big/photo.psd",
         1,
         {qe.fileFilter(7), qe.fileFilter(3), qe.fileFilter(2), qe.fileFilter(8), qe.fileFilter(9)},
         qe.fileFilter(7)},
        {"/big/photo.tif",
         0,
         {qe.fileFilter(3), qe.fileFilter(2), qe.fileFilter(8), qe.fileFilter(9)},
         qe.fileFilter(3)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.source);
        GXStackDocCtrlrOwner doc(new GXStackDocCtrlr());
        doc.get()->setCanvasRectAt100(VXRectF{0, 0, 25000, 25000});
        doc.get()->setDocDepth(16);
        doc.get()->setDocPath(VXQtPath(QString::fromLatin1(row.source)));
        Seam seam;
        seam.fileAnswer = QDir(freshFolder(QStringLiteral("large"))).filePath(QStringLiteral("big"));
        seam.valueAnswer = 90;
        settings()->setLastQuickExportFileType(kVXImageFormatJPEG);
        // The save itself fails (the document has no layers to render); the
        // choice of types is what is looked at here.
        qe.exportDocument(nullptr, doc.get());
        EXPECT_EQ(row.warnings, seam.countMessages(QStringLiteral("larger than 2GB")));
        ASSERT_EQ(1u, seam.files.size());
        EXPECT_EQ(row.filters, seam.files[0].filters);
        if (row.warnings) {
            EXPECT_EQ(row.selected, seam.files[0].selectedFilter);
            EXPECT_EQ(kVXImageFormatJPEG, settings()->lastQuickExportFileType());
        }
    }
}

// A folder that cannot be written: the save-error box names the file and
// the code, and the code comes back.
TEST_F(QuickExportTest, AFailingFolderShowsTheSaveErrorWithItsCode) {
    const QString folder = freshFolder(QStringLiteral("fail"));
    Resized r(writePhoto(folder, "photo.jpg", kVXImageFormatJPEG, 8));
    ASSERT_TRUE(r.doc);
    SXQuickExport qe;
    Seam seam;
    seam.fileAnswer = QDir(folder).filePath(QStringLiteral("missing/sub/out.tif"));
    const VXResult err = qe.exportDocument(nullptr, r.doc.get());
    EXPECT_NE(0, err);
    EXPECT_EQ(1, seam.countMessages(
                     QStringLiteral("The photo out.tif could not be saved because of error %1.").arg(err)));
    EXPECT_FALSE(QFileInfo::exists(seam.fileAnswer));
}

// A catalog photo (a client-folder key) is loaded under the progress and
// exported.
TEST_F(QuickExportTest, ACatalogPhotoExportsThroughTheLoadProgress) {
    const QString folder = freshFolder(QStringLiteral("photo"));
    const QString path = writePhoto(folder, "shot.png", kVXImageFormatPNG, 8);
    SXQuickExport qe;
    Seam seam;
    seam.fileAnswer = QDir(folder).filePath(QStringLiteral("exported.tif"));
    VXPhotoLocation* location = VXPhotoLocation::createWithPath(VXQtPath(path));
    EXPECT_EQ(0, qe.exportCurrentPhoto(nullptr, location));
    location->Release();
    VXDocOwner back(readBack(seam.fileAnswer));
    ASSERT_TRUE(back);
    EXPECT_EQ(96, VXDocGetBounds(back.get()).width);
    EXPECT_EQ(QDir(folder).filePath(QStringLiteral("shot.psd")), seam.files.at(0).directory);

    Seam missing;
    EXPECT_NE(0, qe.exportPhoto(nullptr, VXExploreKey()));
    EXPECT_TRUE(missing.files.empty());
}

// Quick Export of a photo too large for this process is decided from its
// header before anything is decoded, as the export job decides: the
// 65535-pixel-square 1-bit PNG (4.3 GB decoded, 17 GB to export) is refused
// in words where the process may hold 8 GB, and asked about where it may
// hold more but has less available (No writes nothing). It used to decode
// with no question and fail with "error 1002".
TEST_F(QuickExportTest, APhotoTooLargeForTheProcessIsRefusedOrAskedAboutBeforeItIsDecoded) {
    const QString folder = freshFolder(QStringLiteral("bilevel"));
    const QString path = QDir(folder).filePath(QStringLiteral("Bilevel.png"));
    {
        QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
        for (uint32_t side : {65535u, 65535u})
            for (int shift = 24; shift >= 0; shift -= 8)
                png.append(char(uint8_t(side >> shift)));
        png.append("\x01\x00\0\0\0\0\0\0\0", 9);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(png);
    }
    struct Row {
        const char* machine;
        uint64_t available, total;
        const char* starts;
    } const rows[] = {
        {"8 GB in all", 6'000'000'000ull, 8'000'000'000ull,
         "\"Bilevel.png\" (65535 x 65535 pixels) cannot be exported: decoding it needs about 17.2 GB of "
         "memory, "
         "and this computer has 8.0 GB in all."},
        {"64 GB, 10 GB available", 10'000'000'000ull, 64'000'000'000ull,
         "Exporting \"Bilevel.png\" (65535 x 65535 pixels) needs about 17.2 GB of memory; this computer has "
         "10.0 GB available."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.machine);
        SXDocSetMemoryProbe([&r](uint64_t* available, uint64_t* total) {
            *available = r.available;
            *total = r.total;
        });
        Seam seam;
        seam.message = [](const TessolDialogRequest&) { return int(QMessageBox::No); };
        seam.fileAnswer = QDir(folder).filePath(QStringLiteral("exported.jpg"));
        VXPhotoLocation* location = VXPhotoLocation::createWithPath(VXQtPath(path));
        SXQuickExport qe;
        EXPECT_EQ(kVXErrCancelled, qe.exportCurrentPhoto(nullptr, location));
        location->Release();
        ASSERT_EQ(seam.messages.size(), 1u);
        EXPECT_TRUE(seam.messages[0].text.startsWith(QString::fromUtf8(r.starts)))
            << seam.messages[0].text.toStdString();
        EXPECT_TRUE(seam.files.empty());
        EXPECT_FALSE(QFileInfo::exists(seam.fileAnswer));
    }
    SXDocSetMemoryProbe(nullptr);
}

// Browse's quick export of a catalog photo writes it as the catalog shows
// it: a photo with edit settings saved for it (a strong film grain) comes
// out as its edit stack renders it, once (the photo builder reads the
// settings with the photo, under the program's key as the application has
// it: they were rendered into the pixels and then again over them), a
// photo without settings as its own pixels, and settings holding a filter
// this build lacks write nothing and say so.
TEST_F(QuickExportTest, CatalogPhotosExportWithTheirSavedEditSettings) {
    ASSERT_NE(SXHostConfig::sharedInstance(), nullptr);
    SXPhotoBuilder::setSettingsKeySource(SXHostConfig::preferredSettingsKey);
    struct KeySourceReset {
        ~KeySourceReset() { SXPhotoBuilder::setSettingsKeySource(nullptr); }
    } keySourceReset;
    const QString folder = freshFolder(QStringLiteral("edited"));
    auto* params = new VXNDServiceParams();
    params->setDatabaseLocation(VXQtPath(QDir(folder).filePath(QStringLiteral("settings")), true));
    VXNDService* store = new VXNDService();
    ASSERT_EQ(kVXNoErr, store->open(params));
    params->Release();
    VXNDService::setSharedInstance(store);
    ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("catalog")));
    VXExploreService* catalog = new VXExploreService();
    bool upgrade = false;
    ASSERT_EQ(kVXNoErr,
              catalog->open(VXQtPath(QDir(folder).filePath(QStringLiteral("catalog")), true), &upgrade));
    VXExploreService::setSharedInstance(catalog);

    struct Row {
        const char* name;
        bool settings;
        bool unknownFilter;
        VXResult result;
    } rows[] = {{"grain", true, false, kVXNoErr},
                {"plain", false, false, kVXNoErr},
                {"future", true, true, kVXErrNotSupported}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path =
            writePhoto(folder, (std::string(row.name) + ".png").c_str(), kVXImageFormatPNG, 8, 120, 80);
        bool found = false;
        ASSERT_EQ(kVXNoErr, catalog->discoverPhoto(VXQtPath(path), &found));
        VXExploreKey key;
        ASSERT_EQ(kVXNoErr, catalog->keyFromPath(VXQtPath(path), &key));
        QString guid;
        ASSERT_EQ(kVXNoErr, catalog->guidForKey(key, &guid));
        const QByteArray archive =
            row.settings ? edittest::filmGrainArchive(path, row.unknownFilter) : QByteArray();
        if (row.settings)
            ASSERT_EQ(kVXNoErr,
                      store->setSettingForPhoto(guid, archive, SXHostConfig::preferredSettingsKey(), "test"));

        SXQuickExport qe;
        Seam seam;
        seam.fileAnswer = QDir(folder).filePath(QString::fromLatin1(row.name) + QStringLiteral("-out.png"));
        VXPhotoLocation* location = VXPhotoLocation::createWithKey(key, VXQtPath(path));
        EXPECT_EQ(row.result, qe.exportCurrentPhoto(nullptr, location));
        location->Release();
        if (row.result) {
            EXPECT_FALSE(QFileInfo::exists(seam.fileAnswer));
            EXPECT_TRUE(seam.files.empty());
            EXPECT_EQ(1, seam.countMessages(QStringLiteral("cannot render")));
            continue;
        }
        VXDocOwner back(readBack(seam.fileAnswer));
        ASSERT_TRUE(back);
        VXImageRef written = VXDocGetCompositeOrFirstLayerImage(back.get());
        ASSERT_EQ(120, VXImageGetWidth(written));
        ASSERT_EQ(80, VXImageGetHeight(written));
        VXDocOwner plain(readBack(path));
        const double fromPlain = meanStepDifference(written, VXDocGetCompositeOrFirstLayerImage(plain.get()));
        if (!row.settings) {
            EXPECT_EQ(0.0, fromPlain);
            continue;
        }
        // The photo's own render through its settings, within rounding; far
        // from the photo as it came.
        CFRef<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(archive.constData()),
                                           CFIndex(archive.size())));
        auto* exportParams = new VXCoreDocExportParams();
        exportParams->threads = 2;
        VXDocOwner direct;
        ASSERT_EQ(kVXNoErr,
                  VXCoreDocExporter::createDocWithSettings(plain.get(), data.get(), VXExploreKey(),
                                                           exportParams, false, nullptr, direct.out()));
        exportParams->Release();
        EXPECT_LE(meanStepDifference(written, VXDocGetCompositeOrFirstLayerImage(direct.get())), 1.0);
        EXPECT_GT(fromPlain, 4.0);
    }
    VXNDService::setSharedInstance(nullptr);
    VXExploreService::setSharedInstance(nullptr);
    store->Release();
    catalog->Release();
}

// The format options dialog: the slider stores the quality at once, also
// when the dialog is then dismissed (-1).
TEST_F(QuickExportTest, FormatOptionsKeepTheLastSliderPositionWhenDismissed) {
    SXFormatOptions dialog;
    EXPECT_EQ(80, dialog.slider()->value());
    dialog.slider()->setValue(33);
    EXPECT_EQ(33, settings()->lastQuickExportJpegQuality());
    Seam seam; // dismissed
    EXPECT_EQ(-1, dialog.execForValue());
    EXPECT_EQ(33, settings()->lastQuickExportJpegQuality());
    seam.valueAnswer = 72;
    EXPECT_EQ(72, SXFormatOptions::execForValue(nullptr));
    EXPECT_EQ(72, settings()->lastQuickExportJpegQuality());
}

// Done's JPEG of an enlargement in the photo's own profile is rendered as
// 8-bit pixels straight from the engine's bands (no 16-bit picture, no
// copy with transparency); its pixels are those of the 16-bit road, for an
// enlargement and for a reduction (which keeps the 16-bit road).
TEST_F(QuickExportTest, AJpegHasThePixelsOfTheSixteenBitRender) {
    const QString folder = freshFolder(QStringLiteral("jpeg-bands"));
    for (double factor : {4.0, 2.5, 0.5}) {
        SCOPED_TRACE(factor);
        Resized r(writeSrgbPhoto(folder, "photo.jpg"), factor);
        ASSERT_TRUE(r.doc);
        ASSERT_TRUE(r.doc.get()->docColorProfile());
        SXQuickExport qe;
        Seam seam;
        seam.fileAnswer = QDir(folder).filePath(QStringLiteral("done-%1.jpg").arg(factor));
        seam.filterAnswer = qe.fileFilter(kVXImageFormatJPEG);
        seam.valueAnswer = 95;
        ASSERT_EQ(0, qe.exportDocument(nullptr, r.doc.get()));
        ASSERT_TRUE(qe.wrote());
        const QString old = writeSixteenBitRoad(
            r.doc.get(), QDir(folder).filePath(QStringLiteral("old-%1.jpg").arg(factor)), 95);
        VXRect a{}, b{};
        const std::vector<uint8_t> done = filePixels(seam.fileAnswer, &a), before = filePixels(old, &b);
        ASSERT_TRUE(VXRectEqual(a, b));
        EXPECT_EQ(int(std::lround(96 * factor)), a.width);
        ASSERT_FALSE(done.empty());
        size_t differing = 0;
        for (size_t i = 0; i < done.size(); ++i)
            differing += done[i] != before[i];
        EXPECT_EQ(0u, differing) << "of " << done.size() << " samples";
    }
}

// A JPEG, TIFF or PNG of a big enlargement is written band by band as the
// engine makes its rows (the picture never whole in memory): the file has
// the pixels, the profile and the densities the whole picture's write gives
// them (a TIFF and a PNG are the same bytes). Small pictures take the banded
// road here through the writer's size seam; the photo is tall enough for
// several bands of the engine's tiles.
TEST_F(QuickExportTest, ABigEnlargementWrittenInBandsHasTheWholeWritesPixels) {
    const QString folder = freshFolder(QStringLiteral("rows"));
    Resized r(writeSrgbPhoto(folder, "tall.jpg", 300, 1400), 4.0, 300);
    ASSERT_TRUE(r.doc);
    auto* layer = dynamic_cast<GXStackLayer*>(r.doc.get()->targetLayer());
    GXStackCtrlr* stack = layer ? layer->resizeStackCtrlr() : nullptr;
    ASSERT_TRUE(stack);
    const struct {
        int32_t type;
        const char* extension;
        bool sameBytes;
    } rows[] = {{kVXImageFormatJPEG, "jpg", false},
                {kVXImageFormatTIFF, "tif", true},
                {kVXImageFormatPNG, "png", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.extension);
        auto save = [&](const char* name, uint64_t bandsFrom) {
            VXImageFormatSetRowsInBandsFrom(bandsFrom);
            SXQuickExport qe;
            Seam seam;
            seam.fileAnswer = QDir(folder).filePath(QString::fromLatin1(name) + '.' + row.extension);
            seam.filterAnswer = qe.fileFilter(row.type);
            seam.valueAnswer = 95;
            EXPECT_EQ(0, qe.exportDocument(nullptr, r.doc.get()));
            VXImageFormatSetRowsInBandsFrom(0);
            return seam.fileAnswer;
        };
        const QString whole = save("whole", 0);
        EXPECT_FALSE(stack->rowsHandedOn()) << "a 6 MP picture is written whole";
        const QString banded = save("banded", 1);
        EXPECT_TRUE(stack->rowsHandedOn()) << "the rows were not handed to the writer";
        EXPECT_EQ(row.type, typeOfFile(banded));
        VXRect a{}, b{};
        const std::vector<uint8_t> inRows = filePixels(banded, &a), all = filePixels(whole, &b);
        ASSERT_TRUE(VXRectEqual(a, b));
        EXPECT_EQ(1200, a.width);
        EXPECT_EQ(5600, a.height);
        ASSERT_FALSE(inRows.empty());
        size_t differing = 0;
        for (size_t i = 0; i < inRows.size(); ++i)
            differing += inRows[i] != all[i];
        EXPECT_EQ(0u, differing) << "of " << inRows.size() << " samples";
        VXDocOwner fromRows(readBack(banded)), fromWhole(readBack(whole));
        ASSERT_TRUE(fromRows && fromWhole);
        ASSERT_TRUE(VXDocGetColorProfile(fromRows.get()));
        EXPECT_TRUE(
            VXColorProfileEqual(VXDocGetColorProfile(fromRows.get()), VXDocGetColorProfile(fromWhole.get())));
        EXPECT_EQ(VXDocGetDensityX(fromRows.get()), VXDocGetDensityX(fromWhole.get()));
        EXPECT_EQ(VXDocGetPlanes(fromRows.get()), VXDocGetPlanes(fromWhole.get()));
        if (row.sameBytes) {
            QFile x(banded), y(whole);
            ASSERT_TRUE(x.open(QIODevice::ReadOnly) && y.open(QIODevice::ReadOnly));
            EXPECT_TRUE(x.readAll() == y.readAll()) << "the files differ";
        }
    }
    // Nothing but the photo and the pairs in the folder: no temporary left behind.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 7)
        << QDir(folder).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
}

namespace {

// A one-layer 8-bit JPEG in sRGB of fine detail (stripes and speckle), so
// that sharpening has edges to act on everywhere.
QString writeDetailedPhoto(const QString& folder, const char* name, int32_t width, int32_t height) {
    const QString path = QDir(folder).filePath(QString::fromLatin1(name));
    VXDocOwner doc(VXDocCreateWithParams(VXRect{0, 0, width, height}, kVXColorSpaceRGB, 8, 3,
                                         kVXDensityUnitInch, 240, 240));
    VXDocSetImageMode(doc.get(), kVXImageModeRGB);
    VXImageOwner image;
    EXPECT_EQ(0, VXImageCreateWithParams2(VXRect{0, 0, width, height}, 8, 3, kVXColorSpaceRGB, 0,
                                          kVXImageInterleaved, image.out()));
    std::vector<uint8_t> px(size_t(width) * size_t(height) * 3);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = px.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
            const uint32_t v = uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u;
            p[0] = uint8_t(((x / 5 + y / 9) % 2) ? 210 : 50);
            p[1] = uint8_t(64 + (v >> 9) % 128);
            p[2] = uint8_t((y * 255) / height);
        }
    EXPECT_EQ(0, VXImageWrite2(image.get(), VXRect{0, 0, width, height}, 0, 2, px.data(), 0, 0));
    VXLayerOwner layer(
        VXLayerCreateWithParams("Layer 0", kVXColorSpaceRGB, 8, VXRect{0, 0, width, height}, 0, 0));
    VXLayerSetImage(layer.get(), image.get());
    VXDocAddLayer(doc.get(), layer.get(), -1, 0);
    VXColorProfileOwner srgb;
    EXPECT_EQ(0, VXColorProfileCreateStandard(kVXColorProfileSRGB, srgb.out()));
    VXDocSetColorProfile(doc.get(), srgb.get());
    VXImageFormatOptionsOwner options;
    VXImageFormatOptionsCreate(options.out());
    VXImageFormatOptionsSetJpegQuality(options.get(), 95);
    EXPECT_EQ(0, VXImageFormatSaveDoc(path.toUtf8().constData(), kVXImageFormatJPEG, options.get(), doc.get(),
                                      nullptr));
    return path;
}

} // namespace

// The same enlargement with the resize module's sharpening or film grain:
// the engine's working rows go to a stage that sharpens and grains them
// band by band, with the rows each method reads around a row, converts
// them and hands them to the writer. The file's samples are the ones the
// whole picture's road writes with the same settings: the pane's default
// (progressive, colours protected), the unsharp mask and the high pass at
// several radii, two methods one after the other, film grain with and
// without sharpening, as an 8-bit JPEG, a 16-bit TIFF and a PNG. Before, these
// settings always took the whole road (several whole 16-bit copies).
TEST_F(QuickExportTest, ASharpenedOrGrainedEnlargementIsFinishedInBandsAsTheWholeRoadFinishesIt) {
    const QString folder = freshFolder(QStringLiteral("finish"));
    Resized r(writeDetailedPhoto(folder, "tall.jpg", 200, 1100), 4.0, 200);
    ASSERT_TRUE(r.doc);
    auto* layer = dynamic_cast<GXStackLayer*>(r.doc.get()->targetLayer());
    GXStackCtrlr* stack = layer ? layer->resizeStackCtrlr() : nullptr;
    ASSERT_TRUE(stack);
    VXCoreStackBundleSharpening* sharpening = stack->sharpeningBundle();
    VXCoreStackBundleFilmGrain* grain = stack->filmGrainBundle();
    ASSERT_TRUE(sharpening && grain);
    const struct {
        const char* name;
        int32_t type;
        bool progressive, unsharp, highPass;
        float radius; // of the unsharp mask or the high pass
        bool grain;
    } rows[] = {
        {"progressive (the pane's default), JPEG", kVXImageFormatJPEG, true, false, false, 0, false},
        {"unsharp mask r 2.5, JPEG", kVXImageFormatJPEG, false, true, false, 2.5f, false},
        {"unsharp mask r 9, TIFF", kVXImageFormatTIFF, false, true, false, 9, false},
        {"high pass r 4, JPEG", kVXImageFormatJPEG, false, false, true, 4, false},
        {"progressive then unsharp mask r 1, TIFF", kVXImageFormatTIFF, true, true, false, 1, false},
        {"progressive, PNG", kVXImageFormatPNG, true, false, false, 0, false},
        {"film grain, JPEG", kVXImageFormatJPEG, false, false, false, 0, true},
        {"high pass r 2 and film grain, TIFF", kVXImageFormatTIFF, false, false, true, 2, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const bool sharpen = row.progressive || row.unsharp || row.highPass;
        sharpening->setEnabled(sharpen);
        sharpening->setProgressiveFilterEnabled(row.progressive);
        sharpening->setUnsharpMaskFilterEnabled(row.unsharp);
        sharpening->setHighPassFilterEnabled(row.highPass);
        if (row.unsharp) {
            sharpening->unsharpMaskStackItem()->setParamFloat("UnsharpMaskRadius", row.radius);
            sharpening->unsharpMaskStackItem()->setParamFloat("UnsharpMaskStrength", 150);
        }
        if (row.highPass) {
            sharpening->highPassStackItem()->setParamFloat("SharpenHighPassRadius", row.radius);
            sharpening->highPassStackItem()->setParamFloat("SharpenHighPassAmount", 0.6f);
        }
        if (row.progressive)
            sharpening->progressiveStackItem()->setParamFloat("SharpenProgressiveAmount", 0.5f);
        grain->setEnabled(row.grain);
        if (row.grain) {
            grain->setGrainName(QStringLiteral("Band Test"));
            grain->setGrainAmount(0.4f);
            grain->setGrainSize(1.3f);
        }
        const char* extension = row.type == kVXImageFormatJPEG  ? "jpg"
                                : row.type == kVXImageFormatPNG ? "png"
                                                                : "tif";
        auto save = [&](const char* name, uint64_t bandsFrom) {
            VXImageFormatSetRowsInBandsFrom(bandsFrom);
            SXQuickExport qe;
            Seam seam;
            seam.fileAnswer = QDir(folder).filePath(QString::fromLatin1(name) + '.' + extension);
            seam.filterAnswer = qe.fileFilter(row.type);
            seam.valueAnswer = 95;
            EXPECT_EQ(0, qe.exportDocument(nullptr, r.doc.get()));
            VXImageFormatSetRowsInBandsFrom(0);
            return seam.fileAnswer;
        };
        const QString whole = save("whole", 0);
        EXPECT_FALSE(stack->rowsHandedOn());
        const QString banded = save("banded", 1);
        EXPECT_TRUE(stack->rowsHandedOn()) << "the finished rows were not handed to the writer";
        VXRect a{}, b{};
        const std::vector<uint8_t> inRows = filePixels(banded, &a), all = filePixels(whole, &b);
        ASSERT_TRUE(VXRectEqual(a, b));
        EXPECT_EQ(800, a.width);
        EXPECT_EQ(4400, a.height);
        ASSERT_FALSE(inRows.empty());
        ASSERT_EQ(inRows.size(), all.size());
        size_t differing = 0, first = 0;
        for (size_t i = 0; i < inRows.size(); ++i)
            if (inRows[i] != all[i] && differing++ == 0) first = i;
        EXPECT_EQ(0u, differing) << "of " << inRows.size() << " samples; the first in row "
                                 << first / (inRows.size() / size_t(a.height));
    }
    sharpening->setEnabled(false);
    grain->setEnabled(false);
}

// A banded write that fails half-way (the volume fills: a file-size limit
// stands in for it) leaves the good file that was there untouched and no
// temporary beside it, and the save-error box says which photo could not
// be saved.
TEST_F(QuickExportTest, ABandedWriteThatFailsLeavesTheFileThereAndSaysSo) {
    const QString folder = freshFolder(QStringLiteral("rows-full"));
    Resized r(writeSrgbPhoto(folder, "tall.jpg", 300, 1400), 4.0, 300);
    ASSERT_TRUE(r.doc);
    auto* stackLayer = dynamic_cast<GXStackLayer*>(r.doc.get()->targetLayer());
    GXStackCtrlr* stack = stackLayer ? stackLayer->resizeStackCtrlr() : nullptr;
    ASSERT_TRUE(stack && stack->sharpeningBundle());
    // Plain, and sharpened (the rows finished band by band on their way).
    for (const bool sharpened : {false, true})
        for (int32_t type : {kVXImageFormatTIFF, kVXImageFormatPNG, kVXImageFormatJPEG}) {
            SCOPED_TRACE(type);
            SCOPED_TRACE(sharpened ? "sharpened" : "plain");
            stack->sharpeningBundle()->setEnabled(sharpened);
            const QString target =
                QDir(folder).filePath(type == kVXImageFormatTIFF  ? QStringLiteral("good.tif")
                                      : type == kVXImageFormatPNG ? QStringLiteral("good.png")
                                                                  : QStringLiteral("good.jpg"));
            {
                QFile good(target);
                ASSERT_TRUE(good.open(QIODevice::WriteOnly));
                good.write("the user's good file");
            }
            SXQuickExport qe;
            Seam seam;
            seam.fileAnswer = target;
            seam.filterAnswer = qe.fileFilter(type);
            seam.valueAnswer = 95;
            VXImageFormatSetRowsInBandsFrom(1);
            // Writes past 200 KB fail with EFBIG (the signal ignored) as on a
            // full volume; the limit is put back at once.
            rlimit before{};
            ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &before));
            const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit small = before;
            small.rlim_cur = 200 * 1024;
            ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &small));
            const VXResult err = qe.exportDocument(nullptr, r.doc.get());
            ::setrlimit(RLIMIT_FSIZE, &before);
            std::signal(SIGXFSZ, oldHandler);
            VXImageFormatSetRowsInBandsFrom(0);
            EXPECT_NE(0, err);
            EXPECT_EQ(
                1, seam.countMessages(QStringLiteral("The photo %1 could not be saved because of error %2.")
                                          .arg(QFileInfo(target).fileName())
                                          .arg(err)));
            QFile good(target);
            ASSERT_TRUE(good.open(QIODevice::ReadOnly));
            EXPECT_EQ(good.readAll(), QByteArray("the user's good file"));
        }
    stack->sharpeningBundle()->setEnabled(false);
    // The photo and the three good files, no temporary left behind.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 4)
        << QDir(folder).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
}
