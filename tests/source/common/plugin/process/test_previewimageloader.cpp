// The preview image loader: a photo's preview document through the preview
// service, waited for on the calling thread.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "pcpreviewimageloader.h"
#include "vx/document/VXDoc.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcParams.h"
#include "vx/imaging/VXImage.h"

namespace {

QString fixture(const char* name) {
    return qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/" + name;
}

// A running preview service of the test's own, gone at the end.
struct Service {
    Service() {
        VXPreviewSvc::setSharedInstance(nullptr);
        EXPECT_EQ(VXPreviewSvc::initialize("Scalora", "sRGB IEC61966-2.1"), kVXNoErr);
        svc = VXPreviewSvc::sharedInstance();
    }
    ~Service() {
        PCPreviewImageLoader::setWaitMsForTesting(0);
        if (svc) svc->shutdown();
        VXPreviewSvc::setSharedInstance(nullptr);
    }
    VXPreviewSvc* svc = nullptr;
};

} // namespace

TEST(PCPreviewImageLoader, JobsAskForWhatTheKindOfPhotoNeeds) {
    const struct {
        const char* path;
        uint32_t flags;
        bool keepsDoc;
    } rows[] = {{"/photos/a.jpg", 4, false},
                {"/photos/b.NEF", 516, true},
                {"/photos/c.dng", 516, true},
                {"/photos/d.tif", 4, false}};
    for (const auto& row : rows) {
        VXPreviewSvcParams* params = nullptr;
        ASSERT_EQ(PCPreviewImageLoader::makeJobParams(VXQtPath(row.path), nullptr, QSize(640, 480), &params),
                  kVXNoErr);
        EXPECT_EQ(params->jobFlags(), row.flags) << row.path;
        EXPECT_EQ(params->retainVXDoc(), row.keepsDoc) << row.path;
        EXPECT_EQ(params->userRequestID(), "PCPreviewImageLoader");
        EXPECT_EQ(params->priority(), 120);
        EXPECT_EQ(params->highQualityThumbnailSize(), QSize(640, 480));
        EXPECT_TRUE(params->displayTransforms().isEmpty());
        EXPECT_EQ(params->url().toString(), row.path);
        params->Release();
    }
}

TEST(PCPreviewImageLoader, LoadsAPreviewDocumentOrSaysWhyNot) {
    Service service;
    ASSERT_NE(service.svc, nullptr);
    ASSERT_EQ(service.svc->resume(), kVXNoErr);

    // No file: -1 at once, nothing queued.
    {
        PCPreviewImageLoader loader;
        EXPECT_EQ(loader.load(VXQtPath("/no/such/photo.jpg"), nullptr, nullptr), -1);
        EXPECT_EQ(loader.doc(), nullptr);
    }
    // A JPEG: its preview (the file's own, for a JPEG that embeds one),
    // never beyond the size asked for (800 by 800 without one).
    const struct {
        QSize size;
        bool given;
        int longSide;
    } sizes[] = {{QSize(), false, 800}, {QSize(120, 120), true, 120}};
    for (const auto& s : sizes) {
        PCPreviewImageLoader loader;
        ASSERT_EQ(loader.load(VXQtPath(fixture("cat.jpg")), nullptr, s.given ? &s.size : nullptr), kVXNoErr);
        ASSERT_NE(loader.doc(), nullptr) << loader.error();
        EXPECT_EQ(loader.error(), 0);
        VXImageRef image = VXDocGetCompositeOrFirstLayerImage(loader.doc());
        ASSERT_NE(image, nullptr);
        const VXRect b = VXImageGetBounds(image);
        EXPECT_LE(std::max(b.width, b.height), s.longSide);
        EXPECT_GT(std::min(b.width, b.height), 0);
    }
    // A file that is no photo: the job's failure, no document.
    QTemporaryDir dir;
    const QString bad = dir.filePath("broken.jpg");
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a photo at all");
    }
    {
        PCPreviewImageLoader loader;
        EXPECT_EQ(loader.load(VXQtPath(bad), nullptr, nullptr), kVXNoErr);
        EXPECT_EQ(loader.doc(), nullptr);
        EXPECT_NE(loader.error(), 0);
    }
    // A service that never answers (paused): both waits run out, 0 and no
    // document; the job is not left behind.
    ASSERT_EQ(service.svc->pause(), kVXNoErr);
    PCPreviewImageLoader::setWaitMsForTesting(50);
    {
        PCPreviewImageLoader loader;
        EXPECT_EQ(loader.load(VXQtPath(fixture("cat.jpg")), nullptr, nullptr), kVXNoErr);
        EXPECT_EQ(loader.doc(), nullptr);
        EXPECT_EQ(loader.error(), 0);
    }
    // The reports as the service gives them.
    {
        PCPreviewImageLoader loader;
        VXPreviewSvcJobResult none;
        loader.jobFinished(none);
        EXPECT_EQ(loader.error(), -1);
        loader.jobFailed(1201);
        EXPECT_EQ(loader.error(), 1201);
    }
}
