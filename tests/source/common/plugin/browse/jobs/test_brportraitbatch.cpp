// The portrait batch over a folder of real portraits (OpenCV's sample
// photos, tests/fixtures/faces), a made landscape and a sub-folder: every
// file type, the names that never write over a file, the originals left as
// they were, the retouch on the face and not elsewhere, a failing photo,
// cancel, the summary, the options dialog and its stored settings; the
// retouch stored as each photo's edit settings (joining the settings it
// had), and a sideways photo retouched as it shows.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPair>
#include <QPainter>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "SXStackDocBuilder.h"
#include "brportraitbatch.h"
#include "catalog_fixture.h"
#include "edit_settings.h"
#include "face_photos.h"
#include "settings_fixture.h"
#include "thread_shortage.h"
#include "unprivileged.h"
#include "sxsettings.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXMetaData.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXImage.h"
#include "vx/rawprocessing/VXRawThreads.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolProgressMgr.h"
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

// A catalog and a settings service of the test's own, as the application
// runs the batch with.
class Services {
public:
    Services() {
        EXPECT_TRUE(dir.isValid());
        EXPECT_EQ(scalora_test::startSharedCatalog(dir.filePath("catalog")), kVXNoErr);
        EXPECT_EQ(scalora_test::startSharedSettingsService(dir.filePath("settings")), kVXNoErr);
    }
    ~Services() {
        scalora_test::stopSharedSettingsService();
        if (VXExploreService* catalog = VXExploreService::sharedInstance()) catalog->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }
    // The catalog's GUID of a photo (taken in when missing).
    static QString guidOf(const QString& path) {
        VXExploreService* catalog = VXExploreService::sharedInstance();
        bool found = false;
        VXExploreKey key;
        QString guid;
        if (catalog->discoverPhoto(VXQtPath(path), &found) || catalog->keyFromPath(VXQtPath(path), &key) ||
            catalog->guidForKey(key, &guid))
            return {};
        return guid;
    }
    // A photo's stored edit settings as an edit document (null when none).
    static PCStackDocCtrlr* settingsOf(const QString& path) {
        CFDataRef data = nullptr;
        if (SXStackDocBuilder::editSettingsForGuid(guidOf(path), &data) || !data) return nullptr;
        CFRef<CFDataRef> held(data);
        auto* doc = new PCStackDocCtrlr();
        if (doc->loadArchive(data)) {
            doc->Release();
            return nullptr;
        }
        return doc;
    }
    // The catalog's and the settings' folder.
    QString folder() const { return dir.path(); }

private:
    QTemporaryDir dir;
};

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

    Services services;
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
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        BRPortraitBatchJob job(params(8, true));
        ASSERT_EQ(job.run(nullptr), kVXNoErr);
        EXPECT_EQ(job.mSourcePaths, (QStringList{source + "/landscape.png", source + "/portrait_man.jpg",
                                                 source + "/family/four_faces.jpg"}));
        ASSERT_EQ(job.mResults.size(), 3);
        EXPECT_EQ(job.mResults[2].faces, 4);
        // name_Varnel, then name_Varnel_1, name_Varnel_2.
        const QString suffix = run == 0 ? QString() : QStringLiteral("_%1").arg(run);
        EXPECT_EQ(job.mResults[1].output.toStdString(),
                  (destination + "/portrait_man_Varnel" + suffix + ".png").toStdString());
    }
    EXPECT_TRUE(QFileInfo::exists(destination + "/portrait_man_Varnel.png")) << "the first run's photo stays";
}

// The manager's progress while it makes the photos: a bar of the photos
// (n of N) with each photo's own line, not the busy bar alone.
TEST_F(PortraitBatch, TheProgressCountsThePhotosOneByOne) {
    TessolDialogSeam::setResponder([](const TessolDialogRequest&) { return int(QMessageBox::Ok); });
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    QStringList stages;
    QList<QPair<int, int>> bars; // (step, steps) as the dialog's bar shows them
    const QMetaObject::Connection a = QObject::connect(progress, &TessolProgressMgr::stageBegun,
                                                       [&](const QString& text) { stages << text; });
    const QMetaObject::Connection b = QObject::connect(progress, &TessolProgressMgr::stageUpdated, [&](int) {
        bars << qMakePair(progress->currentStageStep(), progress->currentStageSteps());
    });
    BRPortraitBatchMgr mgr;
    EXPECT_EQ(mgr.runWithParams(nullptr, params(2)), kVXNoErr);
    QObject::disconnect(a);
    QObject::disconnect(b);
    TessolDialogSeam::setResponder({});
    EXPECT_TRUE(stages.contains("Creating Portrait photo for 'landscape.png'\nPhoto 1 of 2"))
        << stages.join('|').toStdString();
    EXPECT_TRUE(stages.contains("Creating Portrait photo for 'portrait_man.jpg'\nPhoto 2 of 2"))
        << stages.join('|').toStdString();
    EXPECT_TRUE(bars.contains(qMakePair(1, 2)));
    EXPECT_TRUE(bars.contains(qMakePair(2, 2)));
    for (const auto& bar : bars)
        EXPECT_EQ(bar.second, 2) << "a bar of the two photos, never the busy one";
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

// Where the system makes no new thread (a process limit), the batch runs
// on the caller and saves every photo: before, the worker beside the
// progress threw std::system_error and ended the program.
TEST_F(PortraitBatch, ItRunsWhereNoThreadCanBeMade) {
    scalora_test::handToUnprivilegedUser(dir.path().toStdString());
    scalora_test::handToUnprivilegedUser(services.folder().toStdString());
    const scalora_test::ChildOutcome outcome = scalora_test::withoutNewThreads([&] {
        // OpenCV's work (the face finder's) on the program's pool, as its
        // start puts it in place.
        VXRawUseThreadRule();
        QStringList told;
        TessolDialogSeam::setResponder([&](const TessolDialogRequest& r) {
            told << r.text;
            return int(QMessageBox::Ok);
        });
        BRPortraitBatchMgr mgr;
        if (mgr.runWithParams(nullptr, params(2)) != kVXNoErr) return 2;
        if (mgr.lastSummary() != "Portrait Batch: 2 photos, 2 saved, 1 without faces, 0 failed") return 3;
        if (told != QStringList{mgr.lastSummary()}) return 4;
        return readBack(destination + "/portrait_man_Varnel.jpg").isNull() ? 5 : 0;
    });
    if (outcome.exited && outcome.code == scalora_test::kLimitDidNotBind)
        GTEST_FAIL() << "the process limit did not stop thread creation here";
    EXPECT_TRUE(outcome.exited) << outcome.describe();
    EXPECT_EQ(outcome.code, 0) << outcome.describe();
}

// The retouch is the photo's edit settings: stored for the source photo
// (the original file untouched), read back with one face retouch where
// the face is; a photo without faces keeps settings without any. Settings
// the photo had stay and the retouch joins them; a second run retouches
// no face twice; settings that cannot be read fail that photo and stay as
// they were; without the catalog every photo fails with its code.
TEST_F(PortraitBatch, TheRetouchBecomesEachPhotosEditSettings) {
    const QString man = source + "/portrait_man.jpg", land = source + "/landscape.png";
    VXNDService* settings = VXNDService::sharedInstance();
    ASSERT_TRUE(settings);
    const QByteArray grain = edittest::filmGrainArchive(man);
    ASSERT_FALSE(grain.isEmpty());
    ASSERT_EQ(settings->setSettingForPhoto(Services::guidOf(man), grain, SXStackDocBuilder::editSettingsKey(),
                                           QString()),
              kVXNoErr);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        BRPortraitBatchJob job(params(8));
        ASSERT_EQ(job.run(nullptr), kVXNoErr);
        EXPECT_EQ(job.summary(), "Portrait Batch: 2 photos, 2 saved, 1 without faces, 0 failed");
        PCStackDocCtrlrOwner stored(Services::settingsOf(man));
        ASSERT_TRUE(stored.get());
        PCStackCtrlr* stack = stored.get()->targetPCStackCtrlr();
        EXPECT_EQ(stack->faceRetouchCount(), 1) << "one face, retouched once";
        EXPECT_TRUE(stack->findBundle(PCModel::kBundleFilmGrain)) << "the settings it had stay";
        const std::vector<float> box =
            stack->portraitGroup()->bundleAtIndex(0)->stackItemAtIndex(0)->paramFloats(
                "PortraitEnhancerFaceBounds");
        ASSERT_EQ(box.size(), 4u);
        EXPECT_TRUE(QRectF(box[0], box[1], box[2], box[3]).contains(QPointF(125, 120))) << "on the face";
        PCStackDocCtrlrOwner landSettings(Services::settingsOf(land));
        ASSERT_TRUE(landSettings.get());
        EXPECT_EQ(landSettings.get()->targetPCStackCtrlr()->faceRetouchCount(), 0);
    }
    EXPECT_EQ(hashOf(man), originals[0]) << "the original file is only read";

    // Settings that cannot be read: the photo fails, nothing is written
    // for it, its settings stay.
    QDir(destination).removeRecursively();
    ASSERT_EQ(settings->setSettingForPhoto(Services::guidOf(land), QByteArray("no archive"),
                                           SXStackDocBuilder::editSettingsKey(), QString()),
              kVXNoErr);
    BRPortraitBatchJob unreadable(params(8));
    ASSERT_EQ(unreadable.run(nullptr), kVXNoErr);
    EXPECT_EQ(unreadable.summary(), "Portrait Batch: 2 photos, 1 saved, 0 without faces, 1 failed");
    EXPECT_FALSE(QFileInfo::exists(destination + "/landscape_Varnel.png"));
    VXNDSettingsWrapper* kept = nullptr;
    ASSERT_EQ(settings->getSettingForPhotoCopy(Services::guidOf(land), &kept,
                                               SXStackDocBuilder::editSettingsKey(), false),
              kVXNoErr);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->archive(), QByteArray("no archive"));
    kept->Release();

    // Without the catalog no photo can keep its settings: each fails.
    scalora_test::stopSharedSettingsService();
    BRPortraitBatchJob noService(params(8));
    ASSERT_EQ(noService.run(nullptr), kVXNoErr);
    ASSERT_EQ(noService.mResults.size(), 2);
    for (const BRPortraitBatchJob::PhotoResult& r : noService.mResults)
        EXPECT_EQ(r.status, kVXErrCatalogUnavailable);
}

// A sideways portrait (a JPEG stored lying on its side that its EXIF turns
// upright): its face is found as the photo shows, the retouched photo is
// written upright, and the stored retouch stands where the face shows.
TEST(PortraitBatchOrientation, ASidewaysPhotoIsRetouchedAsItShows) {
    Services services;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    VXDocOwner doc;
    ASSERT_EQ(0, VXImageFormatCreateDocFromFile(fixture("portrait_man.jpg").toUtf8().constData(), nullptr,
                                                nullptr, doc.out()));
    const VXRect upright = VXDocGetBounds(doc.get());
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
    const int32_t o =
        VXDocGetMetaData(back.get()) ? VXMetaDataGetOrientation(VXDocGetMetaData(back.get())) : 1;
    EXPECT_LE(o, 1) << "written upright";
    EXPECT_EQ(upright.width, VXDocGetBounds(back.get()).width);
    EXPECT_EQ(upright.height, VXDocGetBounds(back.get()).height);
    // Upright, the retouched photo is the original with its face retouched.
    const QImage before = readBack(fixture("portrait_man.jpg")), after = readBack(output);
    ASSERT_EQ(before.size(), after.size());
    EXPECT_LT(meanDiff(before, after, QRect(0, 0, 40, 40)), 4.0) << "the corner as it was";
    PCStackDocCtrlrOwner settings(Services::settingsOf(source));
    ASSERT_TRUE(settings.get());
    PCStackCtrlr* stack = settings.get()->targetPCStackCtrlr();
    ASSERT_EQ(stack->faceRetouchCount(), 1);
    EXPECT_EQ(stack->orientation(), 6);
    const std::vector<float> box = stack->portraitGroup()->bundleAtIndex(0)->stackItemAtIndex(0)->paramFloats(
        "PortraitEnhancerFaceBounds");
    ASSERT_EQ(box.size(), 4u);
    EXPECT_TRUE(QRectF(box[0], box[1], box[2], box[3]).contains(QPointF(125, 120)))
        << "where the face shows upright";
}

namespace {

// A real photo of the fixtures with Gaussian noise of `sigma` (in 255) on
// every channel, as a lossless PNG.
QImage noisyCopy(const QImage& clean, double sigma, unsigned seed) {
    std::srand(seed);
    QImage out = clean.convertToFormat(QImage::Format_RGB32);
    auto gauss = [] {
        // Box-Muller from two uniform draws.
        const double u = (std::rand() + 1.0) / (RAND_MAX + 2.0), v = (std::rand() + 1.0) / (RAND_MAX + 2.0);
        return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
    };
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = out.pixel(x, y);
            int c[3] = {qRed(p), qGreen(p), qBlue(p)};
            for (int& v : c)
                v = std::clamp(int(std::lround(v + sigma * gauss())), 0, 255);
            out.setPixel(x, y, qRgb(c[0], c[1], c[2]));
        }
    return out;
}

double psnr(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)})
                sum += double(d) * d;
        }
    const double mse = sum / (3.0 * a.width() * a.height());
    return 10.0 * std::log10(255.0 * 255.0 / std::max(mse, 1e-9));
}

QString imageFixture(const QString& name) {
    const char* dir = std::getenv("SCALORA_SOURCE_DIR");
    return QString::fromLocal8Bit(dir ? dir : ".") + "/tests/fixtures/images/" + name;
}

} // namespace

// The noise product's batch takes the portrait batch's road: every photo of
// the folder noise-reduced at the automatic amounts its measured noise
// gives, written beside the others under a new name (the originals as they
// were), the reduction stored as the photo's edit settings; a photo whose
// settings have a noise reduction keeps it. (The product had no batch.)
TEST(NoiseBatch, EveryPhotoOfTheFolderIsNoiseReducedIntoANewFile) {
    Services services;
    QTemporaryDir dir;
    const QString source = dir.filePath("shoot"), destination = dir.filePath("reduced");
    ASSERT_TRUE(QDir().mkpath(source));
    QList<QImage> clean;
    QStringList names;
    unsigned seed = 3;
    for (const char* name : {"sky_hotel.jpg", "sky_palace.jpg"}) {
        const QImage photo(imageFixture(name));
        ASSERT_FALSE(photo.isNull()) << name;
        clean << photo.convertToFormat(QImage::Format_RGB32);
        const QString path = source + "/" + QFileInfo(name).completeBaseName() + ".png";
        ASSERT_TRUE(noisyCopy(photo, 15, seed++).save(path));
        names << path;
    }
    const QByteArray before = hashOf(names[0]);
    VXBatchSaveParams p;
    p.sourcePath = source;
    p.destinationPath = destination;
    p.fileType = 8; // PNG: what the reduction gives, without a JPEG's loss
    BRPortraitBatchJob job(p, BRBatchKind::kNoise);
    CancellingHost host(-1);
    ASSERT_EQ(job.run(&host), kVXNoErr) << job.summary().toStdString();
    EXPECT_EQ(host.phases, QStringList({"Gathering Noise Batch Work", "Reducing Noise"}));
    EXPECT_EQ(job.summary(), "Noise Batch: 2 photos, 2 saved, 0 failed");
    ASSERT_EQ(job.succeededOutputs().size(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i].toStdString());
        const QString output = job.succeededOutputs()[i];
        EXPECT_EQ(QFileInfo(output).fileName(), QFileInfo(names[i]).completeBaseName() + "_Varnel.png");
        const QImage noisy = readBack(names[i]), reduced = readBack(output);
        ASSERT_EQ(reduced.size(), clean[i].size());
        // At least 2 dB nearer the clean photo than the noisy one.
        EXPECT_GT(psnr(reduced, clean[i]), psnr(noisy, clean[i]) + 2.0)
            << psnr(reduced, clean[i]) << " against " << psnr(noisy, clean[i]);
        PCStackDocCtrlrOwner settings(Services::settingsOf(names[i]));
        ASSERT_TRUE(settings.get());
        EXPECT_TRUE(settings.get()->targetPCStackCtrlr()->denoiseBundle());
    }
    EXPECT_EQ(hashOf(names[0]), before) << "the original as it was";

    // Run again: the photos keep the reduction they have; new files again,
    // nothing written over.
    BRPortraitBatchJob again(p, BRBatchKind::kNoise);
    ASSERT_EQ(again.run(nullptr), kVXNoErr);
    ASSERT_EQ(again.succeededOutputs().size(), 2);
    EXPECT_EQ(QFileInfo(again.succeededOutputs()[0]).fileName(), "sky_hotel_Varnel_1.png");
    bool reduced = true;
    EXPECT_EQ(BRPortraitBatchJob::reduceNoisePhoto(names[1], dir.filePath("once_more.png"), 8, 90, &reduced),
              kVXNoErr);
    EXPECT_FALSE(reduced) << "its reduction was there already";
}
