// Quick export, image data providers and the item delegate at size.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>

#include "GXStackDocBuilder.h"
#include "GXStackDocCtrlr.h"
#include "SXDoc.h"
#include "SXDocMgr.h"
#include "SXImageDataProvider.h"
#include "SXStyledItemDelegate.h"
#include "VXCoreStackDocSave.h"
#include "vx/document/VXLayer.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/imageformats/VXImageFormat.h"

namespace {

// At three 16-bit samples a pixel, one uncompressed image takes 6000 x 4000 x 6 = 144,000,000
// bytes.
constexpr int kW = 6000, kH = 4000; // 24 megapixels

// The saves and the TIFF fixture share this directory. mkpath also succeeds when it already
// exists, so it can be called again freely. Nothing here deletes the files afterwards.
QString folder() {
    const QString path = QDir::tempPath() + QStringLiteral("/documentuibench");
    QDir().mkpath(path);
    return path;
}

// Fills the image through a buffer of one row (18,000 samples, 36,000 bytes) instead of a second
// full-size copy. The caller owns the returned reference.
VXImageRef photoImage() {
    VXImageRef image = nullptr;
    VXImageCreateWithParams2(VXRect{0, 0, kW, kH}, 16, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, &image);
    std::vector<uint16_t> row(size_t(kW) * 3);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            // The product stays within int: at most 5999 * 65535 = 393,144,465. The last column
            // therefore gets 65524, just short of full scale.
            row[size_t(x) * 3] = uint16_t(x * 65535 / kW);
            row[size_t(x) * 3 + 1] = uint16_t(y * 65535 / kH);
            // Multiplying by 257 stretches 0..255 over the whole 16-bit range (255 * 257 = 65535).
            // The xor makes this channel change from pixel to pixel, while the other two are
            // smooth ramps.
            row[size_t(x) * 3 + 2] = uint16_t(((x ^ y) & 255) * 257);
        }
        VXImageWrite2(image, VXRect{0, y, kW, 1}, 0, 2, row.data(), 0, 0);
    }
    return image;
}

// Built on the first call and kept for the whole process; callers borrow it and must not release
// it. A benchmark that changed it would change the input of those that run after it.
VXDocRef photoDoc() {
    static VXDocRef doc = [] {
        VXDocRef d = VXDocCreateWithParams(VXRect{0, 0, kW, kH}, kVXColorSpaceRGB, 16, 3, kVXDensityUnitInch,
                                           300, 300);
        VXDocSetImageMode(d, kVXImageModeRGB);
        VXImageOwner image(photoImage());
        VXLayerOwner layer(
            VXLayerCreateWithParams("Layer 0", kVXColorSpaceRGB, 16, VXRect{0, 0, kW, kH}, 0, 0));
        VXLayerSetImage(layer.get(), image.get());
        VXDocAddLayer(d, layer.get(), -1, 0);
        return d;
    }();
    return doc;
}

// Writes the shared document to a TIFF and loads it back through the builder, once. The cost falls
// on the first caller, which calls it ahead of its timing loop.
GXStackDocCtrlr* stackDoc() {
    static GXStackDocCtrlr* ctrlr = [] {
        // The name differs from the export, direct and manager outputs, so no timed TIFF save
        // overwrites this source.
        const QString path = folder() + QStringLiteral("/photo.tif");
        VXImageFormatSaveDoc(path.toUtf8().constData(), kVXImageFormatTIFF, nullptr, photoDoc(), nullptr);
        GXStackDocBuilder* builder = new GXStackDocBuilder();
        VXPhotoLocation* location = VXPhotoLocation::createWithPath(VXQtPath(path));
        builder->loadPhoto(location);
        location->Release();
        GXStackDocCtrlr* made = nullptr;
        builder->makeDocCtrlr(&made);
        return made;
    }();
    return ctrlr;
}

// The benchmark argument indexes both arrays, so their order must match: 1 is TIFF and "tif". A
// new format needs an entry in each array and a wider DenseRange in the three save benchmarks.
const int32_t kTypes[] = {kVXImageFormatJPEG, kVXImageFormatTIFF, kVXImageFormatPNG, kVXImageFormatPSD};
const char* const kExtensions[] = {"jpg", "tif", "png", "psd"};

void BM_QuickExportSave(benchmark::State& state) {
    GXStackDocCtrlr* doc = stackDoc();
    const int i = int(state.range(0));
    const QString out = folder() + QStringLiteral("/export.") + QLatin1String(kExtensions[i]);
    for (auto _ : state) {
        // A new saver for each iteration, so creating and configuring it counts in the time.
        VXCoreStackDocSaveOwner save(new VXCoreStackDocSave());
        save.get()->setFileType(kTypes[i]);
        save.get()->setQuality(90);
        save.get()->setBitDepth(kTypes[i] == kVXImageFormatJPEG ? 8 : 16);
        save.get()->setColorProfile(doc->docColorProfile());
        if (save.get()->save(nullptr, out, doc, nullptr)) state.SkipWithError("save failed");
    }
    state.SetLabel(kExtensions[i]);
}
// DenseRange includes its upper end, giving one run per format. The fixed count of two keeps the
// library from choosing its own; the second save writes to the same path as the first.
BENCHMARK(BM_QuickExportSave)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same pixels written straight by the document library.
void BM_DocumentLibrarySave(benchmark::State& state) {
    VXDocRef doc = photoDoc();
    const int i = int(state.range(0));
    const QString out = folder() + QStringLiteral("/direct.") + QLatin1String(kExtensions[i]);
    for (auto _ : state) {
        VXImageFormatOptionsOwner options;
        VXImageFormatOptionsCreate(options.out());
        VXImageFormatOptionsSetJpegQuality(options.get(), 90);
        if (VXImageFormatSaveDoc(out.toUtf8().constData(), kTypes[i], options.get(), doc, nullptr))
            state.SkipWithError("save failed");
    }
    state.SetLabel(kExtensions[i]);
}
BENCHMARK(BM_DocumentLibrarySave)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same photo written by the document manager's save (its file-operation
// queue under the shared progress, then the document's own save: a flat copy
// through a temporary file in the target folder), as Save As writes it.
void BM_DocumentManagerSave(benchmark::State& state) {
    // The function is entered again for each format, so the static keeps one document for them
    // all.
    static SXDoc* doc = [] {
        auto* d = new SXDoc;
        d->setDocument(photoDoc());
        return d;
    }();
    const int i = int(state.range(0));
    const QString out = folder() + QStringLiteral("/manager.") + QLatin1String(kExtensions[i]);
    for (auto _ : state) {
        SXDocSaveOptions options;
        options.fileType = kTypes[i];
        options.quality = 90;
        options.flatCopy = true;
        options.saveAsNewFile = true;
        if (SXDocMgr::instance()->saveDoc(nullptr, doc, VXQtPath(out), options))
            state.SkipWithError("save failed");
    }
    state.SetLabel(kExtensions[i]);
}
BENCHMARK(BM_DocumentManagerSave)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ImageDataProvider(benchmark::State& state) {
    // Static, so the 24-megapixel image is not rebuilt on each entry; anything the provider keeps
    // between calls carries over too.
    static SXImageDataProvider* provider = [] {
        auto* p = new SXImageDataProvider();
        VXImageOwner image(photoImage());
        p->setImage(image.get());
        p->setImageRect(VXRectF{0, 0, float(kW), float(kH)});
        return p;
    }();
    // Benchmark arguments are integers, so magnification comes in thousandths: 125 becomes 0.125,
    // nominally 750 x 500 pixels.
    const float mag = float(state.range(0)) / 1000.0f;
    for (auto _ : state) {
        VXCoreStackCreateImageParams params(mag, QStringLiteral("view"));
        VXCoreImage* out = nullptr;
        provider->createImage(params, &out);
        VXCoreRelease(out);
    }
    state.SetLabel("magnification " + std::to_string(mag));
}
BENCHMARK(BM_ImageDataProvider)->Arg(1000)->Arg(500)->Arg(125)->Unit(benchmark::kMicrosecond);

// Both delegates paint the same model through this, so the difference between their times is the
// cost of the custom painting. The model is built outside the timed loop; one iteration paints all
// 10,000 rows.
void paintRows(benchmark::State& state, QStyledItemDelegate* delegate) {
    QStandardItemModel model;
    for (int r = 0; r < 10000; ++r) {
        auto* item = new QStandardItem(QStringLiteral("Folder %1 with a fairly long name").arg(r));
        // Together the two roles repeat every six rows and cover each combination: row 0 has
        // neither, row 1 both, row 2 only the badge, row 3 only the label.
        item->setData(r % 3 ? 1 : 0, SXStyledItemDelegate::kBadgeIconRole);
        item->setData(r % 2 ? QStringLiteral("Red") : QString(), SXStyledItemDelegate::kColorLabelRole);
        model.appendRow(item);
    }
    QListView view;
    view.setModel(&model);
    view.resize(300, 400);
    QImage canvas(300, 24, QImage::Format_ARGB32_Premultiplied);
    QStyleOptionViewItem option;
    // initFrom also sets rect from the viewport, so the row's own rect has to be assigned after
    // it.
    option.initFrom(view.viewport());
    option.widget = &view;
    option.rect = QRect(0, 0, 300, 22);
    for (auto _ : state) {
        QPainter painter(&canvas);
        // Every row is drawn over the last at the same place; the view is never shown and only
        // supplies style and palette.
        for (int r = 0; r < 10000; ++r)
            delegate->paint(&painter, option, model.index(r, 0));
    }
}

void BM_DelegatePaint10000(benchmark::State& state) {
    SXStyledItemDelegate delegate;
    QPixmap badge(12, 12);
    badge.fill(Qt::white);
    delegate.setIcon(1, badge);
    paintRows(state, &delegate);
}
BENCHMARK(BM_DelegatePaint10000)->Unit(benchmark::kMillisecond);

void BM_PlainDelegatePaint10000(benchmark::State& state) {
    QStyledItemDelegate delegate;
    paintRows(state, &delegate);
}
BENCHMARK(BM_PlainDelegatePaint10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The platform is read when QApplication is constructed, so the default must be set first. A
    // value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Must exist before the benchmarks run, since they create widgets and pixmaps. It also takes
    // Qt's own options out of argv before the benchmark library parses the rest.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
