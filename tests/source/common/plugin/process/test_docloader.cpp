// The modal loader: photos open into stack documents under the progress;
// those that cannot are explained one by one and left out.

#include <gtest/gtest.h>

#include <QStringList>

#include "pcdocloader.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/framework/VXQtPath.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

QString photoFixture(const char* name) {
    return qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/" + name;
}

} // namespace

TEST(PCDocLoader, OpensWhatItCanAndExplainsTheRest) {
    QStringList boxes;
    TessolDialogSeam::setResponder([&](const TessolDialogRequest& r) {
        boxes << r.title + ": " + r.text;
        return int(QMessageBox::Ok);
    });
    const QString missing = photoFixture("no-such-photo.jpg");
    const QStringList paths = {photoFixture("cat.jpg"), missing, photoFixture("im-cmyk8.psd"),
                               photoFixture("cat16.tif")};
    PCDocLoader loader;
    for (const QString& path : paths) {
        VXPhotoLocation* location = VXPhotoLocation::createWithPath(VXQtPath(path));
        ASSERT_EQ(loader.addLocation(location), kVXNoErr);
        location->Release();
    }
    QList<PCDocLoadInfo> entries;
    ASSERT_EQ(loader.runWithProgress(nullptr, true, entries), kVXNoErr);
    TessolDialogSeam::setResponder({});
    EXPECT_FALSE(loader.wasCancelled());
    // The JPEG and the 16-bit TIFF open, in order, each with its controller.
    ASSERT_EQ(entries.size(), 2) << boxes.join('\n').toStdString();
    EXPECT_EQ(entries[0].location()->path().toString(), paths[0]);
    EXPECT_EQ(entries[1].location()->path().toString(), paths[3]);
    for (const PCDocLoadInfo& e : entries) {
        ASSERT_NE(e.docCtrlr(), nullptr);
        EXPECT_GT(e.docCtrlr()->layerCount(), 0);
        EXPECT_EQ(e.loadResult(), kVXNoErr);
    }
    // The missing file names its code and path; the CMYK photo is warned
    // about; nothing else is asked.
    ASSERT_EQ(boxes.size(), 2) << boxes.join('\n').toStdString();
    EXPECT_TRUE(boxes[0].contains("occurred opening the requested photo: " + missing))
        << boxes[0].toStdString();
    EXPECT_TRUE(boxes[1].startsWith("Unsupported Color Mode: Your photo is in an unsupported color mode.  "))
        << boxes[1].toStdString();
    EXPECT_TRUE(boxes[1].endsWith(" supports 8 and 16-bit RGB photos.")) << boxes[1].toStdString();
}
