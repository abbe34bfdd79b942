// The photo builder's preview-job parameters: from a key to a job the
// preview service renders.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "SXPhotoBuilder.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcParams.h"

TEST(PhotoBuilderParams, AClientKeyBecomesARenderableJobAndBadKeysFail) {
    const QString photo = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg";
    SXPhotoBuilder builder;
    builder.setThreadCount(3);
    VXPreviewSvcParams* params = nullptr;
    ASSERT_EQ(builder.makeParams(VXExploreKey(photo, VXExploreKey::kOriginClient), &params), kVXNoErr);
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->url().toString(), photo);
    EXPECT_EQ(params->key().value(), photo);
    EXPECT_EQ(params->threads(), 3);
    EXPECT_TRUE(params->flags() & kVXPreviewJobRenderPhoto);
    EXPECT_EQ(builder.photoPath().toString(), photo);

    // The parameters are a job the service renders as they stand.
    auto* svc = new VXPreviewSvc("Scalora", "sRGB IEC61966-2.1");
    svc->resume();
    std::mutex lock;
    std::condition_variable done;
    int width = -1;
    params->setHighQualityThumbnailSize(QSize(40, 40));
    params->setJobDoneCallback([&](const VXPreviewSvcJobResult& r) {
        std::lock_guard<std::mutex> g(lock);
        width = r.images.empty() ? 0 : VXImageGetWidth(r.images.front());
        done.notify_all();
    });
    int32_t id = -1;
    ASSERT_EQ(svc->queueJob(params, &id), kVXNoErr);
    params->Release();
    {
        std::unique_lock<std::mutex> g(lock);
        done.wait_for(g, std::chrono::seconds(20), [&] { return width >= 0; });
    }
    EXPECT_EQ(width, 40);
    svc->shutdown();
    svc->Release();

    // Failures come back as codes and no parameters.
    struct Row {
        VXExploreKey key;
        VXResult expected;
    };
    const Row rows[] = {
        {VXExploreKey(), kVXErrBadArgument},
        // A catalog key without a catalog service.
        {VXExploreKey("5D0F7E0C-1B8A-4B0E-9C34-6A0B8E2F1D11"), kVXErrCatalogUnavailable},
    };
    ASSERT_EQ(VXExploreService::sharedInstance(), nullptr);
    for (const Row& r : rows) {
        VXPreviewSvcParams* none = reinterpret_cast<VXPreviewSvcParams*>(0x1);
        EXPECT_EQ(builder.makeParams(r.key, &none), r.expected);
        EXPECT_EQ(none, nullptr);
    }
}
