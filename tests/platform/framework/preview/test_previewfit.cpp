// Preview-service jobs that fit a photo into a box smaller than the photo:
// formats with a reduced decode (JPEG, TIFF) give the same size, orientation and
// nearly the same pixels as decoding the whole photo and fitting it; the
// others, full-size jobs and failures stay as they were.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "vx/document/VXDoc.h"
#include "vx/document/VXMetaData.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcParams.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"
#include "file_fixture.h"

namespace {

// A photo-like 8-bit RGB image: smooth gradients, a fine checker patch and
// a hard diagonal edge, so a reduced decode has detail to lose.
VXImageRef texturedImage(int32_t w, int32_t h) {
    VXImageRef image = nullptr;
    if (VXImageCreateWithParams2(VXRect{0, 0, w, h}, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, &image))
        return nullptr;
    auto* p = static_cast<uint8_t*>(VXImageLockBuffer(image));
    const size_t rowBytes = VXImageGetRowBytes(image);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* px = p + size_t(y) * rowBytes + size_t(x) * 3;
            const bool checker = x < w / 4 && y < h / 4 && ((x / 3 + y / 3) % 2 == 0);
            const bool dark = y > h / 2 && x > y;
            px[0] = checker ? 230 : uint8_t(40 + (180 * x) / w);
            px[1] = dark ? 30 : uint8_t(60 + (150 * y) / h);
            px[2] = uint8_t(128 + 100 * std::sin(x * 0.01) * std::cos(y * 0.013));
        }
    VXImageUnlockBuffer(image);
    return image;
}

// Writes a JPEG (sRGB embedded) with an EXIF orientation.
bool writeJpeg(const QString& path, int32_t w, int32_t h, int32_t orientation) {
    VXImageOwner image(texturedImage(w, h));
    if (!image) return false;
    VXColorProfileOwner srgb;
    VXColorProfileCreateStandard(kVXColorProfileSRGB, srgb.out());
    VXDocOwner doc(VXDocCreateWithParams(VXRect{0, 0, w, h}, kVXColorSpaceRGB, 8, 3, 1, 300, 300));
    VXDocSetColorProfile(doc.get(), srgb.get());
    VXLayerRef layer = VXDocAddLayerParams(doc.get(), "photo", VXRect{0, 0, w, h}, 1, 0, 0, -1);
    VXLayerSetImage(layer, image.get());
    VXDocSetCompositeImage(doc.get(), image.get());
    VXMetaDataOwner md;
    VXMetaDataCreate(md.out());
    VXMetaDataSetOrientation(md.get(), orientation);
    VXDocSetMetaData(doc.get(), md.get());
    return VXImageFormatSaveDoc(QFile::encodeName(path).constData(), kVXImageFormatJPEG, nullptr, doc.get(),
                                nullptr) == kVXNoErr;
}

// The route every fit took before: the whole file decoded, its composite
// fitted into the box (the plain thumbnail, or a scaled copy keeping depth
// and transparency).
VXImageRef referenceFit(const QString& path, const QSize& box, bool loadImage) {
    VXImageFormatOptionsOwner options;
    VXImageFormatOptionsCreate(options.out());
    VXImageFormatOptionsSetCompositeOnly(options, true);
    VXImageFormatOptionsSetAlwaysLoadComposite(options, true);
    VXDocOwner doc;
    if (VXImageFormatCreateDocFromFile(QFile::encodeName(path).constData(), options, nullptr, doc.out()))
        return nullptr;
    VXImageOwner composite;
    if (VXImageRef c = VXDocGetCompositeImage(doc))
        composite.reset(VXImageRetain(c));
    else if (VXDocCreateFlattenedImage(doc, composite.out()))
        return nullptr;
    const int32_t w = VXImageGetWidth(composite), h = VXImageGetHeight(composite);
    VXImageRef out = nullptr;
    if (!loadImage) {
        if (VXImageFormatCreateThumbnailFromImage(composite, box.isEmpty() ? w : box.width(),
                                                  box.isEmpty() ? h : box.height(), &out))
            return nullptr;
        return out;
    }
    if (box.isEmpty() || (w <= box.width() && h <= box.height())) return VXImageRetain(composite);
    const double scale = std::min(double(box.width()) / w, double(box.height()) / h);
    if (VXImageCreateScaledImage2(composite, std::max(1, int32_t(w * scale)), std::max(1, int32_t(h * scale)),
                                  &out))
        return nullptr;
    return out;
}

struct Diff {
    double mean = 0;
    int largest = 0;
    bool sameLayout = false;
};

// Per-sample differences, in 8-bit levels, of two images of one layout.
Diff compare(VXImageRef a, VXImageRef b) {
    Diff d;
    d.sameLayout = VXImageGetWidth(a) == VXImageGetWidth(b) && VXImageGetHeight(a) == VXImageGetHeight(b) &&
                   VXImageGetDepth(a) == VXImageGetDepth(b) &&
                   VXImageGetNumPlanes(a) == VXImageGetNumPlanes(b);
    if (!d.sameLayout) return d;
    const int32_t planes = VXImageGetNumPlanes(a);
    const VXRect r = VXImageGetBounds(a);
    const size_t bytes = size_t(VXImageGetPlaneBytes(a));
    const size_t n = size_t(r.width) * r.height * planes;
    std::vector<uint8_t> pa(n * bytes), pb(n * bytes);
    if (VXImageRead2(a, r, 0, planes - 1, pa.data(), 0, 0) ||
        VXImageRead2(b, r, 0, planes - 1, pb.data(), 0, 0)) {
        d.sameLayout = false;
        return d;
    }
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const int va = bytes == 2 ? reinterpret_cast<const uint16_t*>(pa.data())[i] / 257 : pa[i];
        const int vb = bytes == 2 ? reinterpret_cast<const uint16_t*>(pb.data())[i] / 257 : pb[i];
        const int diff = std::abs(va - vb);
        sum += diff;
        d.largest = std::max(d.largest, diff);
    }
    d.mean = n ? sum / double(n) : 0;
    return d;
}

bool identical(VXImageRef a, VXImageRef b) {
    const Diff d = compare(a, b);
    return d.sameLayout && d.largest == 0;
}

class PreviewFit : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new QString(QDir::tempPath() + "/pfit-" + QUuid::createUuid().toString(QUuid::WithoutBraces));
        QDir().mkpath(*dir);
        // Odd sides, so the reduced decodes round their sizes up; turned
        // by its EXIF orientation, which a preview job leaves to its client.
        ASSERT_TRUE(writeJpeg(big(), 2403, 1601, 6));
    }
    static void TearDownTestSuite() {
        QDir(*dir).removeRecursively();
        delete dir;
        dir = nullptr;
    }
    static QString big() { return *dir + "/big.jpg"; }

    void SetUp() override {
        svc = new VXPreviewSvc("Scalora", "sRGB IEC61966-2.1");
        ASSERT_EQ(svc->resume(), kVXNoErr);
    }
    void TearDown() override {
        svc->shutdown();
        svc->Release();
    }

    struct Result {
        VXResult code = -12345;
        VXImageOwner image;
    };
    // Runs one job and waits for its result.
    Result run(const QString& path, uint32_t flags, const QSize& box) {
        auto result = std::make_shared<Result>();
        auto done = std::make_shared<bool>(false);
        auto* p = new VXPreviewSvcParams;
        p->setUrl(VXQtPath(path));
        p->setFlags(flags);
        p->setHighQualityThumbnailSize(box);
        p->setThreads(1);
        p->setJobDoneCallback([this, result, done](const VXPreviewSvcJobResult& r) {
            std::lock_guard<std::mutex> guard(lock);
            result->code = r.result;
            if (!r.images.empty()) result->image.reset(VXImageRetain(r.images.front()));
            *done = true;
            cv.notify_all();
        });
        int32_t id = -1;
        EXPECT_EQ(svc->queueJob(p, &id), kVXNoErr);
        p->Release();
        std::unique_lock<std::mutex> guard(lock);
        cv.wait_for(guard, std::chrono::seconds(60), [&] { return *done; });
        Result out;
        out.code = result->code;
        out.image.reset(result->image.release());
        return out;
    }

    static QString* dir;
    VXPreviewSvc* svc = nullptr;
    std::mutex lock;
    std::condition_variable cv;
};

QString* PreviewFit::dir = nullptr;

constexpr uint32_t kRender = kVXPreviewJobRenderPhoto | kVXPreviewJobHighQuality;
constexpr uint32_t kLoad = kVXPreviewJobLoadImage;
constexpr uint32_t kEmbedded = kVXPreviewJobRenderPhoto; // the file's preview, else a decode

} // namespace

// Mean and largest difference allowed between a fit made from a reduced
// decode and one made from the whole photo (8-bit levels). The DCT's own
// reduction is a sharper low-pass than the area scaler: on the generated
// photo the means are 0.2-1.2 and the largest 8-67 (hard edges, the fine
// checker), on the 96 x 64 fixture's fur 1.9-2.4 and 14-30.
constexpr double kMeanTolerance = 3.0;
constexpr int kLargestTolerance = 80;

TEST_F(PreviewFit, FitJobsMatchTheWholeDecodeInSizeAndNearlyInPixels) {
    struct Row {
        const char* file; // a fixture, or null for the generated large JPEG
        uint32_t flags;
        QSize box;
    };
    const Row rows[] = {
        // Reduced decodes: 1/2, 1/4, 1/8 and a box wider than it is tall
        // for a photo that is too.
        {nullptr, kRender, QSize(1000, 1000)},
        {nullptr, kRender, QSize(500, 300)},
        {nullptr, kRender, QSize(200, 200)},
        {nullptr, kRender, QSize(300, 1000)},
        {nullptr, kRender, QSize(1201, 800)},
        {nullptr, kLoad, QSize(640, 480)},
        {nullptr, kLoad, QSize(150, 150)},
        {nullptr, kEmbedded, QSize(400, 400)},
        // Larger than the photo: the whole decode, unchanged.
        {nullptr, kRender, QSize(4000, 3000)},
        // Every fixture format, reduced or not.
        {"cat.jpg", kRender, QSize(40, 40)},
        {"cat.jpg", kLoad, QSize(30, 30)},
        {"cat16.tif", kRender, QSize(40, 40)},
        {"cat16.tif", kLoad, QSize(40, 40)},
        {"cat.heic", kRender, QSize(40, 40)},
        {"cat16.psd", kLoad, QSize(50, 20)},
        {"cat8.png", kRender, QSize(33, 33)},
        {"gimp-rgba16.psd", kLoad, QSize(30, 30)},
    };
    for (const Row& r : rows) {
        const QString path = r.file ? testfiles::imageFixture(r.file) : big();
        SCOPED_TRACE(QString("%1 flags %2 box %3x%4")
                         .arg(r.file ? r.file : "big.jpg")
                         .arg(r.flags)
                         .arg(r.box.width())
                         .arg(r.box.height())
                         .toStdString());
        const Result got = run(path, r.flags, r.box);
        ASSERT_EQ(got.code, kVXNoErr);
        ASSERT_TRUE(got.image);
        const bool loadImage = r.flags & kVXPreviewJobLoadImage;
        VXImageOwner expected;
        if (r.flags == kEmbedded) {
            // Today's embedded route: the preview read fitted to the box's
            // longer side, then fitted into the box.
            VXImageOwner whole(referenceFit(path, QSize(), false));
            ASSERT_TRUE(whole);
            const int side = std::max(r.box.width(), r.box.height());
            VXImageOwner square;
            ASSERT_EQ(VXImageFormatCreateThumbnailFromImage(whole, side, side, square.out()), kVXNoErr);
            ASSERT_EQ(
                VXImageFormatCreateThumbnailFromImage(square, r.box.width(), r.box.height(), expected.out()),
                kVXNoErr);
        } else {
            expected.reset(referenceFit(path, r.box, loadImage));
        }
        ASSERT_TRUE(expected);
        const Diff d = compare(got.image, expected);
        ASSERT_TRUE(d.sameLayout) << VXImageGetWidth(got.image) << "x" << VXImageGetHeight(got.image) << " "
                                  << VXImageGetDepth(got.image) << "-bit, expected "
                                  << VXImageGetWidth(expected) << "x" << VXImageGetHeight(expected) << " "
                                  << VXImageGetDepth(expected) << "-bit";
        EXPECT_EQ(VXImageGetTransparency(got.image), VXImageGetTransparency(expected));
        EXPECT_LE(d.mean, kMeanTolerance);
        EXPECT_LE(d.largest, kLargestTolerance);
        if (!r.file) {
            // As stored: the EXIF orientation is the client's to apply.
            EXPECT_GT(VXImageGetWidth(got.image), VXImageGetHeight(got.image));
        }
    }
}

TEST_F(PreviewFit, FullSizeJobsDeliverTheWholeDecodeUnchanged) {
    struct Row {
        const char* file;
        uint32_t flags;
    };
    const Row rows[] = {
        {nullptr, kLoad},     {nullptr, kRender},    {"cat.jpg", kLoad},  {"cat16.tif", kLoad},
        {"cat16.psd", kLoad}, {"cat.heic", kRender}, {"cat8.png", kLoad},
    };
    for (const Row& r : rows) {
        const QString path = r.file ? testfiles::imageFixture(r.file) : big();
        SCOPED_TRACE((r.file ? r.file : "big.jpg") + std::string(" flags ") + std::to_string(r.flags));
        const Result got = run(path, r.flags, QSize());
        ASSERT_EQ(got.code, kVXNoErr);
        VXImageOwner expected(referenceFit(path, QSize(), r.flags & kVXPreviewJobLoadImage));
        ASSERT_TRUE(got.image && expected);
        EXPECT_TRUE(identical(got.image, expected));
    }
}

TEST_F(PreviewFit, ABrokenJpegFailsWithItsCodeOnEveryRoute) {
    QFile source(big());
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    struct Broken {
        const char* name;
        QByteArray data;
    };
    const Broken files[] = {
        {"truncated.jpg", bytes.left(bytes.size() / 2)},
        {"header.jpg", QByteArray("\xFF\xD8\xFF\xE0 not really a jpeg")},
    };
    for (const Broken& b : files) {
        const QString path = *dir + "/" + b.name;
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(b.data);
        out.close();
        for (uint32_t flags : {kRender, kLoad, kEmbedded}) {
            SCOPED_TRACE(std::string(b.name) + " flags " + std::to_string(flags));
            const Result got = run(path, flags, QSize(300, 300));
            EXPECT_EQ(got.code, kVXErrFormatCorrupt);
            EXPECT_FALSE(got.image);
        }
    }
}
