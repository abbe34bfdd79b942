// The portrait batch over a folder of real portraits (OpenCV's sample
// photos, tests/fixtures/faces), a made landscape and a sub-folder: every
// file type, the names that never write over a file, the originals left as
// they were, the retouch on the face and not elsewhere, a failing photo,
// cancel, the summary, the options dialog and its stored settings.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "brportraitbatch.h"
#include "face_photos.h"
#include "sxsettings.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXMetaData.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXImage.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/VXBatchSaveDlg.h"

namespace {

QString fixture(const QString& name) {
    return scalora_test::facePhoto(name);
}

QByteArray hashOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

using scalora_test::meanDiff;
using scalora_test::readBack;

class PortraitBatch : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        source = dir.filePath("photos");
        destination = dir.filePath("portraits");
        ASSERT_TRUE(QDir().mkpath(source + "/family"));
        ASSERT_TRUE(QFile::copy(fixture("portrait_man.jpg"), source + "/portrait_man.jpg"));
        ASSERT_TRUE(QFile::copy(fixture("four_faces.jpg"), source + "/family/four_faces.jpg"));
        QImage land(320, 200, QImage::Format_RGB32);
        QPainter p(&land);
        QLinearGradient sky(0, 0, 0, 120);
        sky.setColorAt(0, QColor(70, 120, 210));
        sky.setColorAt(1, QColor(180, 210, 240));
        p.fillRect(0, 0, 320, 120, sky);
        p.fillRect(0, 120, 320, 80, QColor(70, 120, 40));
        p.end();
        ASSERT_TRUE(land.save(source + "/landscape.png"));
        originals = {hashOf(source + "/portrait_man.jpg"), hashOf(source + "/landscape.png")};
    }

    VXBatchSaveParams params(int32_t type, bool subfolders = false) const {
        VXBatchSaveParams p;
        p.sourcePath = source;
        p.destinationPath = destination;
        p.fileType = type;
        p.jpegQuality = 90;
        p.includeSubfolders = subfolders;
        return p;
    }

    QTemporaryDir dir;
    QString source, destination;
    QList<QByteArray> originals;
};

// Stops the batch once `after` photos are done.
class CancellingHost : public IBRBatchHost {
public:
    explicit CancellingHost(int after) : mAfter(after) {}
    void beginPhase(const QString& title, int32_t) override { phases << title; }
    void updatePhase(int32_t done) override { mDone = done; }
    bool isCancelled() const override { return mAfter >= 0 && mDone >= mAfter; }
    QStringList phases;

private:
    int mAfter;
    int32_t mDone = 0;
};

} // namespace

TEST_F(PortraitBatch, EveryFileTypeRetouchesTheFaceOnlyAndKeepsTheOriginals) {
    struct Row {
        int32_t type;
        const char* ext;
        bool lossless;
    };
    // 99 is no offered type: the default (PSD) stands in.
    const Row rows[] = {
        {4, "psd", true}, {2, "jpg", false}, {3, "tif", true}, {8, "png", true}, {99, "psd", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        QDir(destination).removeRecursively();
        BRPortraitBatchJob job(params(row.type));
        CancellingHost host(-1);
        ASSERT_EQ(job.run(&host), kVXNoErr);
        EXPECT_EQ(host.phases, (QStringList{"Gathering Portrait Batch Work", "Creating Portrait Photos"}));
        EXPECT_EQ(job.mSourcePaths, (QStringList{source + "/landscape.png", source + "/portrait_man.jpg"}))
            << "sub-folders off";
        ASSERT_EQ(job.mResults.size(), 2);
        EXPECT_EQ(job.mResults[0].faces, 0);
        EXPECT_EQ(job.mResults[1].faces, 1);
        const QString man = destination + "/portrait_man_Varnel." + row.ext;
        const QString land = destination + "/landscape_Varnel." + row.ext;
        EXPECT_EQ(job.succeededOutputs(), (QStringList{land, man}));
        EXPECT_EQ(job.summary(), "Portrait Batch: 2 photos, 2 saved, 1 without faces, 0 failed");
        EXPECT_EQ(
            QList<QByteArray>({hashOf(source + "/portrait_man.jpg"), hashOf(source + "/landscape.png")}),
            originals)
            << "the originals are only read";
        const QImage before = readBack(source + "/portrait_man.jpg");
        const QImage after = readBack(man);
        ASSERT_FALSE(after.isNull());
        ASSERT_EQ(after.size(), before.size());
        const QImage a = before.convertToFormat(QImage::Format_RGB32),
                     b = after.convertToFormat(QImage::Format_RGB32);
        // The cheeks changed; the dark background at the top left did not
        // (beyond the JPEG's own rounding).
        const double face = meanDiff(a, b, QRect(95, 100, 60, 40));
        const double corner = meanDiff(a, b, QRect(0, 0, 40, 40));
        EXPECT_GT(face, corner + 0.5) << "face " << face << " corner " << corner;
        EXPECT_LT(corner, row.lossless ? 0.6 : 3.0);
        const QImage landAfter = readBack(land);
        EXPECT_EQ(landAfter.size(), QSize(320, 200)) << "a photo without faces is saved as it is";
    }
}

TEST_F(PortraitBatch, SubfoldersOneLevelAndNamesNeverOverwrite) {
    ASSERT_TRUE(QDir().mkpath(source + "/family/deeper"));
    ASSERT_TRUE(QFile::copy(fixture("portrait_man.jpg"), source + "/family/deeper/too_deep.jpg"));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        BRPortraitBatchJob job(params(8, true));
        ASSERT_EQ(job.run(nullptr), kVXNoErr);
        EXPECT_EQ(job.mSourcePaths, (QStringList{source + "/landscape.png", source + "/portrait_man.jpg",
                                                 source + "/family/four_faces.jpg"}));
        ASSERT_EQ(job.mResults.size(), 3);
        EXPECT_EQ(job.mResults[2].faces, 4);
        // Numbered as every "keep both" of the program is.
        const QString suffix = run == 0 ? QString() : QStringLiteral(" 2");
        EXPECT_EQ(job.mResults[1].output.toStdString(),
                  (destination + "/portrait_man_Varnel" + suffix + ".png").toStdString());
    }
    EXPECT_TRUE(QFileInfo::exists(destination + "/portrait_man_Varnel.png")) << "the first run's photo stays";
}

TEST_F(PortraitBatch, FailuresBadOptionsAndCancel) {
    // A photo that fails is logged and counted; the batch goes on.
    BRPortraitBatchJob::setPhotoHookForTesting([](int32_t index, const QString&) {
        return index == 0 ? VXResult(kVXErrNoMemory) : VXResult(kVXNoErr);
    });
    BRPortraitBatchJob failing(params(8));
    EXPECT_EQ(failing.run(nullptr), kVXNoErr);
    BRPortraitBatchJob::setPhotoHookForTesting({});
    EXPECT_EQ(failing.summary(), "Portrait Batch: 2 photos, 1 saved, 0 without faces, 1 failed");
    EXPECT_EQ(failing.mResults[0].status, kVXErrNoMemory);
    EXPECT_FALSE(QFileInfo::exists(destination + "/landscape_Varnel.png"));
    EXPECT_TRUE(QFileInfo::exists(destination + "/portrait_man_Varnel.png"));

    struct Bad {
        const char* what;
        QString source, destination;
        VXResult code;
    };
    const Bad bad[] = {{"no source", QString(), destination, kBRErrEmptyPath},
                       {"no destination", source, QString(), kBRErrEmptyPath},
                       {"missing source", dir.filePath("nowhere"), destination, kVXErrNotFound}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        VXBatchSaveParams p = params(8);
        p.sourcePath = b.source;
        p.destinationPath = b.destination;
        BRPortraitBatchJob job(p);
        EXPECT_EQ(job.run(nullptr), b.code);
        EXPECT_TRUE(job.mResults.isEmpty());
    }

    // Cancelled in the gathering (nothing written) and after the first
    // photo (that photo stays, nothing partial beside it).
    QDir(destination).removeRecursively();
    for (int after : {0, 1}) {
        SCOPED_TRACE(after);
        BRPortraitBatchJob job(params(2));
        CancellingHost host(after);
        EXPECT_EQ(job.run(&host), kVXErrCancelled);
        EXPECT_EQ(job.succeededOutputs().size(), after);
        const QStringList left = QDir(destination).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(left.size(), after) << left.join(", ").toStdString();
    }
}

TEST_F(PortraitBatch, OptionsDialogAndStoredSettings) {
    VXBatchSaveDlg dialog;
    VXBatchSaveParams stored = params(77); // a stored type outside the table
    dialog.setParams(stored);
    EXPECT_EQ(dialog.params().fileType, 4) << "the default type is shown and used";
    EXPECT_EQ(VXBatchSaveDlg::extensionForFileType(77), "psd");

    QStringList asked;
    TessolDialogSeam::setValueResponder([&](const TessolValueDialogRequest& r, QVariant* value) {
        asked << r.kind;
        if (asked.size() == 1) return false; // cancelled
        QVariantMap answer = r.initial.toMap();
        answer["source"] = source;
        answer["destination"] = destination;
        answer["fileType"] = 2;
        answer["quality"] = 70;
        answer["subfolders"] = true;
        *value = answer;
        return true;
    });
    TessolDialogSeam::setResponder([&](const TessolDialogRequest& r) {
        asked << r.title;
        return int(QMessageBox::Ok);
    });
    BRPortraitBatchMgr mgr;
    EXPECT_EQ(mgr.run(nullptr), kVXErrCancelled);
    EXPECT_EQ(mgr.run(nullptr), kVXNoErr);
    TessolDialogSeam::setValueResponder({});
    TessolDialogSeam::setResponder({});
    EXPECT_EQ(asked, (QStringList{"batch-save", "batch-save", "Portrait Batch"}));
    EXPECT_EQ(mgr.succeededOutputs().size(), 3);
    EXPECT_EQ(mgr.lastSummary(), "Portrait Batch: 3 photos, 3 saved, 1 without faces, 0 failed");
    const VXBatchSaveParams kept = BRPortraitBatchMgr::storedParams();
    EXPECT_EQ(kept.sourcePath, source);
    EXPECT_EQ(kept.destinationPath, destination);
    EXPECT_EQ(kept.fileType, 2);
    EXPECT_EQ(kept.jpegQuality, 70);
    EXPECT_TRUE(kept.includeSubfolders);

    // A missing source says so in "Portrait Batch Error".
    asked.clear();
    TessolDialogSeam::setResponder([&](const TessolDialogRequest& r) {
        asked << r.title;
        return int(QMessageBox::Ok);
    });
    VXBatchSaveParams missing = params(2);
    missing.sourcePath = dir.filePath("nowhere");
    EXPECT_EQ(mgr.runWithParams(nullptr, missing), kVXErrNotFound);
    TessolDialogSeam::setResponder({});
    EXPECT_EQ(asked, QStringList{"Portrait Batch Error"});
}

// A sideways photo: the face finder knows upright faces, so the batch turns
// the photo by its EXIF orientation before the search and gives the faces
// back in the stored pixels. The point mapping agrees with the image
// turner for all eight orientations (a marked pixel), and the portrait
// stored turned a quarter, shown with orientation 6, has its face found
// where the upright search puts it.
TEST(PortraitBatchOrientation, SidewaysPhotosHaveTheirFacesFound) {
    const VXRect small{0, 0, 6, 4};
    for (int32_t orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        VXImageOwner stored;
        ASSERT_EQ(
            0, VXImageCreateWithParams2(small, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, stored.out()));
        ASSERT_EQ(0, VXImageFill(stored.get(), 0));
        const VXRect mark{1, 2, 1, 1};
        ASSERT_EQ(0, VXImageFill(stored.get(), 255, &mark));
        VXImageRef turned = nullptr;
        ASSERT_EQ(0, VXImageFormatOrientImage(stored.get(), orientation, &turned));
        VXImageOwner upright(turned);
        const VXRect b = VXImageGetBounds(upright.get());
        std::vector<uint8_t> px(size_t(b.width) * b.height * 3);
        ASSERT_EQ(0, VXImageRead2(upright.get(), b, 0, 2, px.data(), size_t(b.width) * 3, 0));
        int found = 0;
        for (int32_t y = 0; y < b.height; ++y)
            for (int32_t x = 0; x < b.width; ++x)
                if (px[(size_t(y) * b.width + x) * 3] == 255) {
                    ++found;
                    float sx = x + 0.5f, sy = y + 0.5f;
                    BRPortraitBatchJob::uprightToStored(orientation, 6, 4, &sx, &sy);
                    EXPECT_FLOAT_EQ(1.5f, sx);
                    EXPECT_FLOAT_EQ(2.5f, sy);
                }
        EXPECT_EQ(1, found);
    }

    VXDocOwner doc;
    ASSERT_EQ(0, VXImageFormatCreateDocFromFile(fixture("portrait_man.jpg").toUtf8().constData(), nullptr,
                                                nullptr, doc.out()));
    VXImageRef upright = VXDocGetCompositeOrFirstLayerImage(doc.get());
    ASSERT_TRUE(upright);
    std::vector<VXEffectsFace> straight;
    ASSERT_EQ(0, VXEffectsFindFaces(upright, &straight));
    ASSERT_EQ(1u, straight.size());
    // Stored a quarter turned anticlockwise: orientation 6 shows it upright.
    VXImageRef turned = nullptr;
    ASSERT_EQ(0, VXImageFormatOrientImage(upright, 8, &turned));
    VXImageOwner stored(turned);
    const VXRect sb = VXImageGetBounds(stored.get());
    std::vector<VXEffectsFace> sideways;
    ASSERT_EQ(0, BRPortraitBatchJob::findFacesUpright(stored.get(), 6, &sideways));
    ASSERT_EQ(1u, sideways.size());
    float cx = straight[0].x + straight[0].width / 2, cy = straight[0].y + straight[0].height / 2;
    BRPortraitBatchJob::uprightToStored(6, float(sb.width), float(sb.height), &cx, &cy);
    EXPECT_NEAR(cx, sideways[0].x + sideways[0].width / 2, 2.0);
    EXPECT_NEAR(cy, sideways[0].y + sideways[0].height / 2, 2.0);
    EXPECT_NEAR(straight[0].width, sideways[0].height, 2.0);
    // The eyes sit inside the face in the stored pixels too.
    for (const VXEffectsFacePoint& p : {sideways[0].leftEye, sideways[0].rightEye}) {
        EXPECT_GT(p.x, sideways[0].x);
        EXPECT_LT(p.x, sideways[0].x + sideways[0].width);
        EXPECT_GT(p.y, sideways[0].y);
        EXPECT_LT(p.y, sideways[0].y + sideways[0].height);
    }
}

// The sideways portrait as a JPEG whose EXIF turns it upright: the batch
// finds its face, and the retouched photo carries the same turn with its
// pixels as stored, so it shows upright as its original does (it was
// written lying on its side, marked upright).
TEST(PortraitBatchOrientation, ASidewaysPhotoIsRetouchedAndStaysUpright) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    VXDocOwner doc;
    ASSERT_EQ(0, VXImageFormatCreateDocFromFile(fixture("portrait_man.jpg").toUtf8().constData(), nullptr,
                                                nullptr, doc.out()));
    VXImageRef turned = nullptr;
    ASSERT_EQ(0, VXImageFormatOrientImage(VXDocGetCompositeOrFirstLayerImage(doc.get()), 8, &turned));
    VXImageOwner stored(turned);
    const VXRect b = VXImageGetBounds(stored.get());
    VXDocOwner sideways(VXDocCreateWithParams(b, kVXColorSpaceRGB, 8, 3, kVXDensityUnitInch, 72, 72));
    VXDocSetCompositeImage(sideways.get(), stored.get());
    VXMetaDataOwner meta;
    ASSERT_EQ(kVXNoErr, VXMetaDataCreate(meta.out()));
    VXMetaDataSetOrientation(meta.get(), 6);
    VXDocSetMetaData(sideways.get(), meta.get());
    const QString source = dir.filePath("sideways.jpg"), output = dir.filePath("sideways_Varnel.jpg");
    ASSERT_EQ(kVXNoErr, VXImageFormatSaveDoc(source.toUtf8().constData(), kVXImageFormatJPEG, nullptr,
                                             sideways.get(), nullptr));
    int32_t faces = -1;
    ASSERT_EQ(kVXNoErr, BRPortraitBatchJob::retouchPhoto(source, output, 2, 90, &faces));
    EXPECT_EQ(1, faces);
    VXDocOwner back;
    ASSERT_EQ(0, VXImageFormatCreateDocFromFile(output.toUtf8().constData(), nullptr, nullptr, back.out()));
    ASSERT_TRUE(VXDocGetMetaData(back.get()));
    EXPECT_EQ(6, VXMetaDataGetOrientation(VXDocGetMetaData(back.get())));
    EXPECT_EQ(b.width, VXDocGetBounds(back.get()).width);
    EXPECT_EQ(b.height, VXDocGetBounds(back.get()).height);
}
