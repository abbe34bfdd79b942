// A save over a catalogued photo hands the saved pixels to the browse
// services (which refresh the grid and the disk caches), under the GUID of
// the photo the written file is.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>

#include "SXDoc.h"
#include "SXDocMgr.h"
#include "docmgr_open.h"
#include "docmgr_support.h"
#include "sxbrowseservices.h"
#include "sxmainwindowfiles.h"
#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreService.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXImage.h"
#include "vx/moduleframework/KMFHost.h"

namespace {

// Records what reaches the browse module instead of refreshing it.
class RecordingServices : public SXBrowseServices {
public:
    VXResult updatePreviewsForEdit(const QString& photoId, VXImage* image, VXColorProfile* profile,
                                   const QString& text) override {
        ids << photoId;
        sizes << QSize(VXImageGetWidth(image), VXImageGetHeight(image));
        profiles << (profile != nullptr);
        texts << text;
        return kVXNoErr;
    }
    QStringList ids, texts;
    QList<QSize> sizes;
    QList<bool> profiles;
};

// The main window as far as the save needs it: a widget that is the module
// host and has browse services.
class HostWindow : public QWidget, public KMFHost {
public:
    SXBrowseServices* browseServices() override { return services; }
    RecordingServices* services = nullptr;
};

} // namespace

TEST(SXMainWindowFilesPreviews, ASaveOverACataloguedPhotoReachesTheBrowseServices) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    VXExploreParams params;
    params.setValue(VXExploreParams::kDatastoreLocation,
                    QVariant::fromValue(VXQtPath(dir.path() + "/store", true)));
    bool upgrade = false;
    ASSERT_EQ(VXExploreService::initialize(nullptr, params, false, &upgrade), kVXNoErr);
    VXExploreService* catalog = VXExploreService::sharedInstance();
    ASSERT_EQ(catalog->runLoaderThread(), kVXNoErr);
    const QString photo = dir.path() + "/photos/photo.tif";
    QDir().mkpath(QFileInfo(photo).path());
    ASSERT_EQ(docmgrtest::writePhoto(photo, kVXImageFormatTIFF, 48, 32), kVXNoErr);
    bool found = false;
    ASSERT_EQ(catalog->discoverPhoto(VXQtPath(photo), &found), kVXNoErr);
    VXExploreKey key;
    QString guid;
    ASSERT_EQ(catalog->keyFromPath(VXQtPath(photo), &key), kVXNoErr);
    ASSERT_EQ(catalog->guidForKey(key, &guid), kVXNoErr);

    HostWindow window;
    window.services = new RecordingServices();
    SXDocMgr::instance()->removeAllDocs();
    auto* files = new SXMainWindowFiles(&window);
    SXDocMgr::instance()->setWindow(files);
    SXOpenInfo info;
    docmgrtest::fillRequest(info, {photo}, SXDocEditOptions::kActionEditOriginal);
    ASSERT_EQ(SXDocMgr::instance()->loadDocs(info), 1);
    SXDoc* doc = SXDocMgr::instance()->targetDocument();
    ASSERT_NE(doc, nullptr);

    // In place, and as new files (which the save catalogues): each refresh
    // names the photo the written file is, with the document's pixels.
    QDir().mkpath(dir.path() + "/elsewhere");
    for (const QString& path : {photo, dir.path() + "/photos/copy.tif", dir.path() + "/elsewhere/copy.tif"}) {
        SCOPED_TRACE(path.toStdString());
        window.services->ids.clear();
        window.services->sizes.clear();
        doc->setDocState(1);
        doc->setDocumentPath(VXQtPath(path));
        SXDocSaveOptions options;
        EXPECT_EQ(files->saveDocWithRetry(doc, options), kVXNoErr);
        VXExploreKey written;
        QString writtenGuid;
        ASSERT_EQ(catalog->keyFromPath(VXQtPath(path), &written), kVXNoErr);
        ASSERT_EQ(catalog->guidForKey(written, &writtenGuid), kVXNoErr);
        if (path == photo) {
            EXPECT_EQ(writtenGuid, guid);
        }
        EXPECT_EQ(window.services->ids, QStringList{writtenGuid});
        EXPECT_EQ(window.services->sizes.value(0), QSize(48, 32));
    }

    SXDocMgr::instance()->removeAllDocs();
    SXDocMgr::instance()->setWindow(nullptr);
    window.services->Release();
    catalog->shutdown();
    VXExploreService::setSharedInstance(nullptr);
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
