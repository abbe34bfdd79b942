// The raw corrections changed: the command drops the cached previews of the
// catalog's raw photos only, on its thread under the progress, reporting
// every hundredth photo.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include "log_capture.h"
#include "sxtogglelenscorrectioncmd.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/widgets/TessolProgressMgr.h"

TEST(SXToggleLensCorrectionCmd, DropsTheCachedPreviewsOfRawPhotosOnly) {
    QTemporaryDir store;
    auto* catalog = new VXExploreService();
    bool upgrade = false;
    ASSERT_EQ(catalog->open(VXQtPath(store.path(), true), &upgrade), 0);
    VXExploreService::setSharedInstance(catalog);
    auto* previews = new VXPreviewSvc(QStringLiteral("Scalora"), QStringLiteral("sRGB IEC61966-2.1"));
    VXPreviewSvc::setSharedInstance(previews);

    // 250 raw photos of two cameras' kinds, and JPEG and TIFF photos beside
    // them (the catalog keeps photos whose files are offline).
    QList<VXQtPath> raw, other;
    for (int i = 0; i < 250; ++i)
        raw << VXQtPath(
            QStringLiteral("/photos/raw/IMG_%1.%2").arg(i, 4, 10, QChar('0')).arg(i % 2 ? "NEF" : "cr2"));
    for (int i = 0; i < 30; ++i)
        other << VXQtPath(QStringLiteral("/photos/out/p%1.%2").arg(i).arg(i % 2 ? "jpg" : "tif"));
    other << VXQtPath(QStringLiteral("/photos/out/cr2.folder.jpg")); // raw-like name, JPEG file
    int32_t added = 0;
    ASSERT_EQ(catalog->addPhotos(raw + other, &added), 0);
    ASSERT_EQ(added, raw.size() + other.size());
    QImage preview(4, 4, QImage::Format_RGB32);
    preview.fill(Qt::gray);
    for (const VXQtPath& p : raw + other)
        ASSERT_EQ(previews->cachePreview(p, preview), 0);

    QList<int> steps;
    QObject::connect(TessolProgressMgr::sharedInstance(), &TessolProgressMgr::stageUpdated,
                     [&](int step) { steps << step; });
    auto* cmd = new SXToggleLensCorrectionCmd();
    EXPECT_EQ(cmd->execute(true), 0);
    delete cmd;
    QObject::disconnect(TessolProgressMgr::sharedInstance(), &TessolProgressMgr::stageUpdated, nullptr,
                        nullptr);

    EXPECT_EQ(steps, (QList<int>{0, 100, 200}));
    QImage out;
    for (const VXQtPath& p : raw)
        EXPECT_FALSE(previews->cachedPreview(p, &out)) << p.toString().toStdString();
    for (const VXQtPath& p : other)
        EXPECT_TRUE(previews->cachedPreview(p, &out)) << p.toString().toStdString();

    // Without a catalog: logged once, nothing removed, still 0.
    VXExploreService::setSharedInstance(nullptr);
    ASSERT_EQ(previews->cachePreview(raw.first(), preview), 0);
    {
        scalora_test::LogCapture log;
        SXToggleLensCorrectionCmd again;
        EXPECT_EQ(again.execute(false), 0);
        EXPECT_EQ(log.count("1063"), 1);
    }
    EXPECT_TRUE(previews->cachedPreview(raw.first(), &out));
    VXPreviewSvc::setSharedInstance(nullptr);
}

TEST(SXToggleLensCorrectionCmd, TheRawReaderSwitchOfBaseCorrections) {
    EXPECT_FALSE(VXImageFormatMatchReferenceDisabled());
    VXImageFormatDisableMatchReference(true);
    EXPECT_TRUE(VXImageFormatMatchReferenceDisabled());
    VXImageFormatDisableMatchReference(false);
    EXPECT_FALSE(VXImageFormatMatchReferenceDisabled());
}
