// Turning photos from browse over a real catalog, a real settings service,
// the preview service and the browse disk caches, with real files: JPEGs
// (one with an EXIF orientation), a TIFF and a PSD that is left out. A
// clockwise turn and its undo, a photo whose saved settings cannot be read
// refused and left as it was (those before it turned back, nothing kept on
// the undo stack), and a second turn while a modal progress runs refused.
// The settings commands (resets and pastes) over the same catalog.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QApplication>
#include <QDateTimeEdit>
#include <QTimer>

#include <exiv2/exiv2.hpp>

#include <functional>
#include <iterator>
#include <memory>

#include "../../../../../../bench/support/benchphoto.h"
#include "brcontroller.h"
#include "brfakes.h"
#include "brgridcontroller.h"
#include "brmodeladaptor.h"
#include "brcapturedatedialog.h"
#include "brplugin.h"
#include "brprocessplugin.h"
#include "brundocmdmasteropacity.h"
#include "SXCopyPasteBuffer.h"
#include "catalog_fixture.h"
#include "log_capture.h"
#include "pcundocmdrotate.h"
#include "pcundocmdsettings.h"
#include "qt_pump.h"
#include "settings_fixture.h"
#include "sxhostconfig.h"
#include "sxsettings.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXImageCacheDisk.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPhotoSettingsCacheMgr.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcEntry.h"
#include "vx/framework/VXPreviewSvcParams.h"
#include "vx/imaging/VXImage.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolProgressMgr.h"
#include "vx/widgets/browser/TessolGraphicsView.h"
#include "vx/widgets/browser/TessolPresetBrowserController.h"

namespace {

struct TurnRow {
    int32_t from;
    int32_t direction;
    int32_t to;
};

// Turning the photo as shown: clockwise from upright is EXIF 6, twice is 3.
TEST(PCUndoCmdRotateRules, OrientationAndSizeFollowTheTurn) {
    const TurnRow rows[] = {
        {1, 2, 6}, {6, 2, 3}, {3, 2, 8}, {8, 2, 1}, {1, 3, 8}, {8, 3, 3}, {0, 2, 6}, {6, 3, 1},
    };
    for (const TurnRow& row : rows) {
        int32_t orientation = 0, width = 0, height = 0;
        PCUndoCmdRotate::computeOrientation(row.from, 40, 30, row.direction, &orientation, &width, &height);
        EXPECT_EQ(orientation, row.to) << row.from << " by " << row.direction;
        EXPECT_EQ(width, 30) << row.from;
        EXPECT_EQ(height, 40) << row.from;
    }
    EXPECT_EQ(PCUndoCmdRotate::reverseDirection(2), 3);
    EXPECT_EQ(PCUndoCmdRotate::reverseDirection(3), 2);
    EXPECT_EQ(PCUndoCmdRotate::reverseDirection(5), 0);
}

QByteArray settingsArchive(int32_t width, int32_t height, int32_t orientation) {
    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    if (doc.get()->initializeWithEmptyLayer(VXRect{0, 0, width, height}, orientation) != kVXNoErr) return {};
    CFDataRef data = nullptr;
    if (doc.get()->createArchive(nullptr, data) != kVXNoErr) return {};
    CFRef<CFDataRef> hold(data);
    return QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), int(CFDataGetLength(data)));
}

// A photo's settings with film grain (the effects group) and, with
// `develop`, a develop group besides.
QByteArray archiveWithGroups(bool develop) {
    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    if (doc.get()->initializeWithEmptyLayer(VXRect{0, 0, 48, 32}, 1) != kVXNoErr) return {};
    PCStackCtrlr* stack = doc.get()->targetPCStackCtrlr();
    VXCoreStackBundle* bundle = nullptr;
    if (stack->insertBundle(PCStackCtrlr::groupClassForBundle(PCModel::kBundleFilmGrain),
                            PCModel::kBundleFilmGrain, -1, &bundle) != kVXNoErr)
        return {};
    if (develop && stack->insertBundle(PCStackCtrlr::groupClassForBundle(PCModel::kBundleColorTone),
                                       PCModel::kBundleColorTone, -1, &bundle) != kVXNoErr)
        return {};
    CFDataRef data = nullptr;
    if (doc.get()->createArchive(nullptr, data) != kVXNoErr) return {};
    CFRef<CFDataRef> hold(data);
    return QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), int(CFDataGetLength(data)));
}

// The group class ids an archive's stack holds, in order ("unreadable"
// for bytes that are not an archive).
QString groupsOf(const QByteArray& archive) {
    if (archive.isEmpty()) return QStringLiteral("none");
    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    CFRef<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(archive.constData()), CFIndex(archive.size())));
    if (doc.get()->loadArchive(data.get()) != kVXNoErr) return QStringLiteral("unreadable");
    QStringList groups;
    PCStackCtrlr* stack = doc.get()->targetPCStackCtrlr();
    for (int32_t i = 0; stack && i < stack->groupCount(); ++i)
        if (VXCoreStackGroup* group = stack->groupAtIndex(i))
            if (group->bundleCount() > 0) groups << group->classID();
    return groups.join(',');
}

// The orientation and model size an archive holds.
bool archiveModel(const QByteArray& archive, int32_t* orientation, int32_t* width, int32_t* height) {
    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    if (doc.get()->initializeWithEmptyLayer(VXRect{0, 0, 1, 1}, 1) != kVXNoErr) return false;
    CFRef<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(archive.constData()), CFIndex(archive.size())));
    VXCoreStackCtrlr* stack = doc.get()->targetStackCtrlr();
    if (!stack || stack->configureArchive(nullptr, data.get()) != kVXNoErr) return false;
    *orientation = stack->orientation();
    *width = stack->modelWidth();
    *height = stack->modelHeight();
    return true;
}

TEST(PCUndoCmdRotateRules, SettingsArchiveTurnsAndAnUnreadableOneIsRefused) {
    const QByteArray archive = settingsArchive(48, 32, 1);
    ASSERT_FALSE(archive.isEmpty());
    QByteArray turned;
    ASSERT_EQ(PCUndoCmdRotate::rotateSettingsArchive(archive, 48, 32, 1, 6, &turned), kVXNoErr);
    int32_t orientation = 0, width = 0, height = 0;
    ASSERT_TRUE(archiveModel(turned, &orientation, &width, &height));
    EXPECT_EQ(orientation, 6);
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 48);
    EXPECT_EQ(PCUndoCmdRotate::rotateSettingsArchive("not an archive", 48, 32, 1, 6, &turned), 1003);
    EXPECT_TRUE(turned.isEmpty());
}

// A host whose grid view is the test's.
class RotateHost : public brtest::FakeHost {
public:
    QWidget* viewForViewIndex(KMFViewIndex index) override {
        return index == kKMFViewGrid ? grid : brtest::FakeHost::viewForViewIndex(index);
    }
    QWidget* grid = nullptr;
};

// The open edit document handed over turns at once, with no photos, no
// thread and no progress.
TEST(PCUndoCmdRotateRules, OpenDocumentTurnsWithoutAThread) {
    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    ASSERT_EQ(doc.get()->initializeWithEmptyLayer(VXRect{0, 0, 40, 30}, 1), kVXNoErr);
    PCUndoCmdRotate command;
    ASSERT_EQ(command.setDocCtrlr(doc.get(), PCUndoCmdRotate::kRotate90CCW), kVXNoErr);
    // The progress remembers whether its last run showed a dialog, which an
    // earlier test's may have: one begun and ended at once shows none.
    TessolProgressMgr::sharedInstance()->beginProgress(nullptr, 0);
    TessolProgressMgr::sharedInstance()->endProgress();
    command.redo();
    EXPECT_EQ(command.result(), kVXNoErr);
    EXPECT_EQ(doc.get()->orientation(), 8);
    EXPECT_EQ(command.text(), "Rotate");
    EXPECT_FALSE(command.isFinished()) << "the command's thread never ran";
    EXPECT_FALSE(TessolProgressMgr::sharedInstance()->dialogShown());
    command.undo();
    EXPECT_EQ(doc.get()->orientation(), 1);
}

// The preview service's entry turns every image it holds.
TEST(PCUndoCmdRotateRules, PreviewEntryTurnsItsImages) {
    if (!VXPreviewSvc::sharedInstance()) VXPreviewSvc::initialize("Scalora", "sRGB");
    const VXExploreKey key(QStringLiteral("/nowhere/turned.jpg"), VXExploreKey::kOriginClient, 2);
    VXPreviewSvcEntry* entry =
        VXPreviewSvc::sharedInstance()->makeCacheCopy(VXQtPath("/nowhere/turned.jpg"), key);
    ASSERT_NE(entry, nullptr);
    VXImageRef image = benchphoto::gradientImage(4, 2);
    entry->setHighQualityThumbnail(image, QString(), 1, QString());
    entry->setLowQualityThumbnail(image, QString(), 1, QString());
    VXImageRelease(image);
    bool stale = true;
    ASSERT_EQ(entry->rotate90(true, 7, &stale), kVXNoErr);
    EXPECT_FALSE(stale);
    VXImageRef high = nullptr, low = nullptr;
    int32_t serial = 0, lowSerial = 0;
    ASSERT_TRUE(entry->getPreviewCopy(&high, QString(), QString(), &serial));
    ASSERT_TRUE(entry->getLowQualityThumbnailCopy(&low, QString(), QString(), &lowSerial));
    EXPECT_EQ(VXImageGetWidth(high), 2);
    EXPECT_EQ(VXImageGetHeight(high), 4);
    EXPECT_EQ(VXImageGetWidth(low), 2);
    EXPECT_EQ(serial, 7);
    VXImageRelease(high);
    VXImageRelease(low);
    entry->Release();
}

class BrowseRotate : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.path() + "/store"), kVXNoErr);
        ASSERT_EQ(scalora_test::startSharedSettingsService(mDir.path() + "/settings"), kVXNoErr);
        if (!VXPreviewSvc::sharedInstance()) VXPreviewSvc::initialize("Scalora", "sRGB");
        QDir().mkpath(folder());
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(benchphoto::writeJpeg(jpeg(i), 48, 32));
        // The first JPEG stands on its side: its camera wrote orientation 6.
        {
            auto image = Exiv2::ImageFactory::open(jpeg(0).toStdString());
            image->readMetadata();
            image->exifData()["Exif.Image.Orientation"] = uint16_t(6);
            image->writeMetadata();
        }
        const QString fixtures = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/";
        ASSERT_TRUE(QFile::copy(fixtures + "cat16.tif", tiff()));
        ASSERT_TRUE(QFile::copy(fixtures + "cat16.psd", psd()));
        for (const QString& path : {tiff(), psd()})
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        VXExploreSyncResult synced;
        ASSERT_EQ(catalog()->catalogFolderSync(VXQtPath(folder(), true), false, &synced), kVXNoErr);
        for (const QString& path : {jpeg(0), jpeg(1), jpeg(2), tiff(), psd()})
            ASSERT_EQ(catalog()->readMetadataFromFile(key(path)), kVXNoErr) << path.toStdString();
        // The pixel sizes the preview service would have told the catalog.
        for (const QString& path : {jpeg(0), jpeg(1), jpeg(2), tiff(), psd()})
            scalora_test::updateCatalogItem(catalog(), key(path), kVXExploreWriteProperties,
                                            [](VXExploreBaseItem* item) {
                                                VXExploreMetadata metadata = item->metadata();
                                                metadata.width = 48;
                                                metadata.height = 32;
                                                item->setMetadata(metadata);
                                            });
        ASSERT_EQ(catalog()->keyFromPath(VXQtPath(folder(), true), &mFolder), kVXNoErr);

        view = std::make_unique<TessolGraphicsView>();
        view->setGridMode(1);
        view->resize(640, 420);
        host.grid = view.get();
        // The plug-in makes its controller over the host's grid, as in the
        // application: the command reaches the views through it.
        plugin = brtest::makeProcessPlugin();
        ASSERT_EQ(plugin->startup(&host, nullptr), kVXNoErr);
        controller = plugin->controller();
        ASSERT_NE(controller, nullptr);
        ASSERT_NE(grid(), nullptr);
        controller->activate();
        ASSERT_EQ(grid()->openContainer(mFolder), kVXNoErr);
        VXExploreSearchNode* search = new VXExploreSearchNode();
        controller->browserModel()->setSearchNode(search);
        ASSERT_EQ(grid()->search(search, nullptr), kVXNoErr);
        search->Release();
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& request) {
            shownErrors << request.title;
            return int(QMessageBox::Ok);
        });
    }
    void TearDown() override {
        TessolDialogSeam::setResponder({});
        if (plugin) plugin->shutdown();
        plugin.reset();
        view.reset();
        catalog()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
        if (VXNDService::sharedInstance()) VXNDService::sharedInstance()->shutdown();
        VXNDService::setSharedInstance(nullptr);
    }
    static VXExploreService* catalog() { return VXExploreService::sharedInstance(); }
    BRGridController* grid() { return controller->gridController(); }
    QString folder() const { return mDir.path() + "/photos"; }
    QString jpeg(int i) const { return folder() + QString("/p%1.jpg").arg(i); }
    QString tiff() const { return folder() + "/scan.tif"; }
    QString psd() const { return folder() + "/layers.psd"; }
    static VXExploreKey key(const QString& path) {
        VXExploreKey k;
        catalog()->keyFromPath(VXQtPath(path), &k);
        return k;
    }
    static QString guid(const QString& path) {
        QString g;
        catalog()->guidForKey(key(path), &g);
        return g;
    }
    struct Turn {
        int32_t orientation = -1;
        int32_t width = -1;
        int32_t height = -1;
    };
    static Turn stored(const QString& path) {
        Turn turn;
        VXExplorePhoto* photo = nullptr;
        if (catalog()->readPhotoCopy(key(path), &photo) == kVXNoErr && photo) {
            turn = {photo->metadata().orientation, photo->metadata().width, photo->metadata().height};
            photo->Release();
        }
        return turn;
    }
    static QByteArray settingsOf(const QString& path) {
        VXNDSettingsWrapper* wrapper = nullptr;
        VXNDService::sharedInstance()->getSettingForPhotoCopy(guid(path), &wrapper, QString(), false);
        QByteArray archive;
        if (wrapper) {
            archive = wrapper->archive();
            wrapper->Release();
        }
        return archive;
    }
    // The settings the edit module keeps for the photo.
    static QString editKey() { return SXHostConfig::preferredSettingsKey(); }
    static QByteArray editSettingsOf(const QString& path) {
        VXNDSettingsWrapper* wrapper = nullptr;
        VXNDService::sharedInstance()->getSettingForPhotoCopy(guid(path), &wrapper, editKey(), false);
        QByteArray archive;
        if (wrapper) {
            archive = wrapper->archive();
            wrapper->Release();
        }
        return archive;
    }
    static int32_t settingsOrientation(const QString& path) {
        int32_t orientation = 0, width = 0, height = 0;
        return archiveModel(settingsOf(path), &orientation, &width, &height) ? orientation : -1;
    }
    static int32_t editSettingsOrientation(const QString& path) {
        int32_t orientation = 0, width = 0, height = 0;
        return archiveModel(editSettingsOf(path), &orientation, &width, &height) ? orientation : -1;
    }
    int undoCount() { return plugin->undoStack()->count(); }

    QTemporaryDir mDir;
    VXExploreKey mFolder;
    RotateHost host;
    std::unique_ptr<BRPlugin> plugin;
    std::unique_ptr<TessolGraphicsView> view;
    BRController* controller = nullptr; // the plug-in's
    QStringList shownErrors;
};

TEST_F(BrowseRotate, ClockwiseTurnsEveryItemAndUndoTurnsThemBack) {
    // What the catalog read from the files.
    ASSERT_EQ(stored(jpeg(0)).orientation, 6);
    const Turn jpegBefore = stored(jpeg(1));
    const Turn tiffBefore = stored(tiff());
    const Turn psdBefore = stored(psd());
    ASSERT_GT(jpegBefore.width, 0);
    ASSERT_GT(tiffBefore.width, 0);
    // The second JPEG has saved edit settings.
    ASSERT_EQ(
        VXNDService::sharedInstance()->setSettingForPhoto(
            guid(jpeg(1)), settingsArchive(jpegBefore.width, jpegBefore.height, 1), QString(), QString()),
        kVXNoErr);
    // The third has only the settings the edit module keeps.
    const Turn thirdBefore = stored(jpeg(2));
    ASSERT_FALSE(editKey().isEmpty());
    ASSERT_EQ(
        VXNDService::sharedInstance()->setSettingForPhoto(
            guid(jpeg(2)), settingsArchive(thirdBefore.width, thirdBefore.height, 1), editKey(), QString()),
        kVXNoErr);
    // A cached preview in the secondary disk cache and a preview-service
    // entry holding a 4 x 2 thumbnail.
    VXImageCache* cache = controller->secondaryDiskCache();
    ASSERT_NE(cache, nullptr);
    const QString pk = VXPreviewSvcParams::makeDiskCachePKFromExploreKey(key(jpeg(1)));
    VXImageRef small = benchphoto::gradientImage(4, 2);
    ASSERT_NE(small, nullptr);
    ASSERT_EQ(cache->write(pk, 1, 1, "", small), kVXNoErr);
    ASSERT_TRUE(cache->exists(pk, 1, 1, ""));
    VXPreviewSvcEntry* entry = VXPreviewSvc::sharedInstance()->makeCacheCopy(VXQtPath(jpeg(1)), key(jpeg(1)));
    ASSERT_NE(entry, nullptr);
    entry->setHighQualityThumbnail(small, QString(), 1, QString());
    VXImageRelease(small);

    const QList<VXExploreKey> keys = {key(jpeg(0)), key(jpeg(1)), key(jpeg(2)), key(tiff()), key(psd())};
    {
        // The step has its name (Edit > Undo's text) when it is pushed.
        scalora_test::LogCapture log;
        ASSERT_EQ(controller->rotate(keys, PCUndoCmdRotate::kRotate90CW), kVXNoErr);
        EXPECT_FALSE(log.contains("has no name"));
    }
    EXPECT_EQ(undoCount(), 1);
    EXPECT_EQ(plugin->undoStack()->undoText(), "Rotate");
    EXPECT_TRUE(shownErrors.isEmpty());
    EXPECT_EQ(stored(jpeg(0)).orientation, 3) << "6 turned clockwise";
    const Turn jpegAfter = stored(jpeg(1));
    EXPECT_EQ(jpegAfter.orientation, 6);
    EXPECT_EQ(jpegAfter.width, jpegBefore.height);
    EXPECT_EQ(jpegAfter.height, jpegBefore.width);
    EXPECT_EQ(stored(tiff()).orientation, 6);
    EXPECT_EQ(stored(tiff()).width, tiffBefore.height);
    EXPECT_EQ(stored(psd()).orientation, psdBefore.orientation) << "Photoshop files are left out";
    EXPECT_EQ(stored(psd()).width, psdBefore.width);
    EXPECT_EQ(settingsOrientation(jpeg(1)), 6);
    EXPECT_TRUE(settingsOf(jpeg(2)).isEmpty()) << "no settings are made for a photo that had none";
    EXPECT_EQ(editSettingsOrientation(jpeg(2)), 6) << "the edit module's settings turn too";
    // The XMP sidecar beside the photo keeps the turn for other programs
    // and for a catalog that reads the photo again.
    VXExploreMetadataProperties sidecar;
    ASSERT_EQ(VXExploreMetadataReadSidecar(jpeg(1).toStdString(), &sidecar), kVXNoErr);
    EXPECT_EQ(sidecar.orientation, 6);
    EXPECT_FALSE(cache->exists(pk, 1, 1, "")) << "the old turn's cached preview goes";
    // The grid asks for a new thumbnail at once, so what the entry holds
    // now is the turned image or a new rendering, never the old 4 x 2 one.
    VXImageRef thumb = nullptr;
    int32_t serial = 0;
    if (entry->getPreviewCopy(&thumb, QString(), QString(), &serial)) {
        EXPECT_FALSE(VXImageGetWidth(thumb) == 4 && VXImageGetHeight(thumb) == 2);
        VXImageRelease(thumb);
    }
    entry->Release();

    ASSERT_TRUE(controller->undoBrowse());
    EXPECT_EQ(stored(jpeg(0)).orientation, 6);
    EXPECT_EQ(stored(jpeg(1)).orientation, jpegBefore.orientation == 0 ? 1 : jpegBefore.orientation);
    EXPECT_EQ(stored(jpeg(1)).width, jpegBefore.width);
    EXPECT_EQ(stored(tiff()).width, tiffBefore.width);
    EXPECT_EQ(settingsOrientation(jpeg(1)), 1);
    EXPECT_EQ(editSettingsOrientation(jpeg(2)), 1);
    ASSERT_EQ(VXExploreMetadataReadSidecar(jpeg(1).toStdString(), &sidecar), kVXNoErr);
    EXPECT_EQ(sidecar.orientation, 1);
    // And the redo turns them again.
    plugin->undoStack()->redo();
    EXPECT_EQ(stored(jpeg(1)).orientation, 6);
    EXPECT_EQ(settingsOrientation(jpeg(1)), 6);
    EXPECT_EQ(editSettingsOrientation(jpeg(2)), 6);
}

TEST_F(BrowseRotate, OnlyPhotoshopFilesPushNothing) {
    const Turn before = stored(psd());
    EXPECT_EQ(controller->rotate({key(psd())}, PCUndoCmdRotate::kRotate90CCW), kVXNoErr);
    EXPECT_EQ(undoCount(), 0);
    EXPECT_EQ(stored(psd()).orientation, before.orientation);
    PCUndoCmdRotate command;
    EXPECT_EQ(command.initialize(nullptr, {key(psd())}, 2), PCUndoCmdRotate::kNothingToRotate);
}

TEST_F(BrowseRotate, UnreadableSettingsRefuseThePhotoAndStopTheRun) {
    ASSERT_EQ(VXNDService::sharedInstance()->setSettingForPhoto(guid(jpeg(2)), "saved by a newer build?",
                                                                QString(), QString()),
              kVXNoErr);
    const Turn first = stored(jpeg(1));
    const Turn refused = stored(jpeg(2));
    const Turn last = stored(tiff());
    EXPECT_EQ(controller->rotate({key(jpeg(1)), key(jpeg(2)), key(tiff())}, PCUndoCmdRotate::kRotate90CW),
              1003);
    // Only the photo that was turned is turned back: a failed turn leaves
    // nothing changed and nothing on the stack to undo.
    EXPECT_EQ(stored(jpeg(1)).orientation, first.orientation == 0 ? 1 : first.orientation)
        << "the photo before it is turned back";
    EXPECT_EQ(stored(jpeg(1)).width, first.width);
    EXPECT_EQ(stored(jpeg(2)).orientation, refused.orientation) << "the refused photo is left as it was";
    EXPECT_EQ(stored(jpeg(2)).width, refused.width);
    EXPECT_EQ(settingsOf(jpeg(2)), QByteArray("saved by a newer build?"));
    EXPECT_EQ(stored(tiff()).orientation, last.orientation) << "the run stopped there";
    EXPECT_EQ(undoCount(), 0) << "the failed command is not kept";
    EXPECT_EQ(shownErrors, QStringList{"Rotate Photo"});
}

TEST_F(BrowseRotate, SecondTurnWhileAProgressRunsIsRefused) {
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    VXResult inner = kVXNoErr;
    QTimer::singleShot(0, [&] {
        inner = controller->rotate({key(jpeg(1))}, PCUndoCmdRotate::kRotate90CW);
        progress->endProgress();
    });
    progress->beginProgress(nullptr, 0);
    progress->runProgressIndeterminate("busy");
    progress->endProgress();
    EXPECT_EQ(inner, kVXErrCancelled);
    EXPECT_NE(stored(jpeg(1)).orientation, 6);
    EXPECT_EQ(undoCount(), 0);
}

// The photo-settings commands take the selected photos the view supports;
// the edit module's commands that would change the settings are not built,
// so nothing changes and each command says which photos it would hand on.
TEST_F(BrowseRotate, SettingsCommandsGatherTheirPhotosAndRunAsOneStepEach) {
    struct Reset {
        void (BRController::*command)();
        int32_t kind;
        int32_t scope;
    };
    const Reset resets[] = {
        {&BRController::resetAllSettings, 1, -1},
        {&BRController::resetDevelopSettings, 2, 0},
        {&BRController::resetEffectsSettings, 3, 0},
        {&BRController::resetSkySettings, 11, 0},
        {&BRController::resetPortraitSettings, 6, 0},
        {&BRController::resetRetouchingTools, 4, 0},
        {&BRController::resetLocalAdjustments, 5, 0},
        {&BRController::resetCrop, 7, 0},
        {&BRController::resetText, 8, 0},
    };
    const QByteArray archive = settingsArchive(48, 32, 1);
    ASSERT_EQ(VXNDService::sharedInstance()->setSettingForPhoto(guid(jpeg(1)), archive, editKey(), QString()),
              kVXNoErr);
    // Nothing selected: nothing gathered.
    controller->resetCrop();
    EXPECT_EQ(controller->lastResetKind(), 0);
    controller->setSelectedKeys({key(jpeg(1)), key(jpeg(2))}, 1, true);
    for (const Reset& reset : resets) {
        (controller->*reset.command)();
        EXPECT_EQ(controller->lastResetKind(), reset.kind);
        EXPECT_EQ(controller->lastResetScope(), reset.scope);
        EXPECT_EQ(controller->lastSettingsTargets().size(), 2) << reset.kind;
    }
    // A photo without settings is left alone; each reset is a step of its
    // own.
    EXPECT_TRUE(editSettingsOf(jpeg(2)).isEmpty());
    EXPECT_EQ(undoCount(), int(std::size(resets)));
    EXPECT_TRUE(plugin->undoStack()->canUndo());
    const int steps = undoCount();

    // Paste leaves out a layered photo of several layers.
    scalora_test::updateCatalogItem(catalog(), key(jpeg(2)), kVXExploreWriteFileFacts,
                                    [](VXExploreBaseItem* item) {
                                        auto* photo = static_cast<VXExplorePhoto*>(item);
                                        photo->setPhotoKind(kVXExplorePhotoKindLayered);
                                        photo->setLayerCount(3);
                                    });
    SXCopyPasteBuffer* buffer = SXCopyPasteBuffer::instance();
    ASSERT_NE(buffer, nullptr);
    CFRef<CFDataRef> copied(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(archive.constData()), CFIndex(archive.size())));
    buffer->setData(copied.get());
    buffer->Release();
    // The paste dialog refused: nothing pasted.
    TessolDialogSeam::setValueResponder([](const TessolValueDialogRequest&, QVariant*) { return false; });
    controller->pasteSettings();
    TessolDialogSeam::setValueResponder({});
    EXPECT_EQ(controller->lastSettingsTargets(), QStringList{guid(jpeg(1))});
    EXPECT_TRUE(editSettingsOf(jpeg(2)).isEmpty());
    SXCopyPasteBuffer::releaseInstance();

    // No previous edit recorded, and no photo selected for the preset: both
    // end quietly.
    SXSettings::sharedInstance()->setLastPhotoSetting(QByteArray());
    controller->pastePreviousSettings();
    controller->setSelectedKeys({}, 1, true);
    controller->saveSettingsAsPreset();
    EXPECT_EQ(controller->lastSettingsTargets(), QStringList{guid(jpeg(1))}) << "unchanged since the paste";
    EXPECT_EQ(undoCount(), steps);
}

// Resets of the selected photos' settings, each kind of the table: the
// group goes, the other stays, photos without settings are left alone,
// and undo gives back the stored bytes; the full reset removes the
// settings and its undo brings them back.
TEST_F(BrowseRotate, ResetsChangeTheSettingsOfPhotosThatHaveThemAndUndoGivesThemBack) {
    const QByteArray both = archiveWithGroups(true);
    ASSERT_EQ(groupsOf(both), "PCGroupDevelop,PCGroupEffects");
    const struct {
        void (BRController::*command)();
        const char* after;
    } resets[] = {
        {&BRController::resetEffectsSettings, "PCGroupDevelop"},
        {&BRController::resetDevelopSettings, "PCGroupEffects"},
        {&BRController::resetAllSettings, ""},
        {&BRController::resetSkySettings, "PCGroupDevelop,PCGroupEffects"},
        {&BRController::resetCrop, "PCGroupDevelop,PCGroupEffects"},
    };
    for (const auto& r : resets) {
        for (int i : {0, 1})
            ASSERT_EQ(
                VXNDService::sharedInstance()->setSettingForPhoto(guid(jpeg(i)), both, editKey(), QString()),
                kVXNoErr);
        plugin->undoStack()->clear();
        controller->setSelectedKeys({key(jpeg(0)), key(jpeg(1)), key(jpeg(2))}, 1, true);
        (controller->*r.command)();
        EXPECT_EQ(undoCount(), 1);
        for (int i : {0, 1})
            EXPECT_EQ(groupsOf(editSettingsOf(jpeg(i))), QString::fromLatin1(r.after)) << r.after;
        EXPECT_TRUE(editSettingsOf(jpeg(2)).isEmpty()) << "no settings, nothing reset";
        plugin->undoStack()->undo();
        for (int i : {0, 1})
            EXPECT_EQ(editSettingsOf(jpeg(i)), both) << r.after;
        EXPECT_TRUE(editSettingsOf(jpeg(2)).isEmpty());
        plugin->undoStack()->redo();
        EXPECT_EQ(groupsOf(editSettingsOf(jpeg(0))), QString::fromLatin1(r.after));
    }
    // Reset All with Alt: the settings go entirely; undo brings them back.
    plugin->undoStack()->clear();
    for (int i : {0, 1})
        ASSERT_EQ(
            VXNDService::sharedInstance()->setSettingForPhoto(guid(jpeg(i)), both, editKey(), QString()),
            kVXNoErr);
    // What the photo-settings cache keeps for those settings goes with
    // them; another owner's entries stay.
    QString owner;
    {
        PCStackDocCtrlrOwner loaded(new PCStackDocCtrlr());
        CFRef<CFDataRef> data(
            CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(both.constData()), CFIndex(both.size())));
        ASSERT_EQ(loaded.get()->loadArchive(data.get()), kVXNoErr);
        owner = loaded.get()->targetStackCtrlr()->modelID();
    }
    ASSERT_FALSE(owner.isEmpty());
    ASSERT_TRUE(both.contains(owner.toUtf8())) << "the settings name their stack";
    VXPhotoSettingsCacheMgr* cache = VXPhotoSettingsCacheMgr::sharedInstance();
    ASSERT_EQ(cache->store(owner, "retouch", "pixels"), kVXNoErr);
    ASSERT_EQ(cache->entryCount(owner), 1);
    ASSERT_EQ(cache->store("another-photo", "retouch", "pixels"), kVXNoErr);
    auto* removeAll = new PCUndoCmdResetPhotoSettings(10, {guid(jpeg(0)), guid(jpeg(1))});
    plugin->undoStack()->push(removeAll);
    EXPECT_EQ(PCUndoCmdPhotoSettings::lastResult(), kVXNoErr);
    EXPECT_TRUE(editSettingsOf(jpeg(0)).isEmpty());
    EXPECT_TRUE(editSettingsOf(jpeg(1)).isEmpty());
    EXPECT_EQ(cache->entryCount(owner), 0);
    EXPECT_EQ(cache->entry("another-photo", "retouch"), "pixels");
    EXPECT_EQ(removePhotoSettingsCacheRefs(QByteArray()), kVXNoErr);
    EXPECT_EQ(removePhotoSettingsCacheRefs(static_cast<const VXNDSettingsWrapper*>(nullptr)), kVXNoErr);
    EXPECT_EQ(removePhotoSettingsCacheRefs(QByteArray("not settings")), kVXErrUnreadable);
    plugin->undoStack()->undo();
    EXPECT_EQ(editSettingsOf(jpeg(0)), both);
    EXPECT_EQ(editSettingsOf(jpeg(1)), both);
    EXPECT_EQ(PCUndoCmdResetPhotoSettings::partForKind(12), 0) << "outside the table";
    EXPECT_EQ(PCUndoCmdResetPhotoSettings::partLabel(PCUndoCmdResetPhotoSettings::partForKind(6)),
              "Visara Settings");
}

// A failure in the middle of a run (the full reset, a paste) turns back the
// photos it had changed, keeps the others as they were and leaves nothing
// on the stack; an undo before any forward run changes nothing.
TEST_F(BrowseRotate, AFailedSettingsRunLeavesEveryPhotoAsItWas) {
    const QByteArray both = archiveWithGroups(true);
    for (int i : {0, 1, 2})
        ASSERT_EQ(
            VXNDService::sharedInstance()->setSettingForPhoto(guid(jpeg(i)), both, editKey(), QString()),
            kVXNoErr);
    const QStringList guids{guid(jpeg(0)), guid(jpeg(1)), guid(jpeg(2))};
    struct Case {
        const char* what;
        std::function<PCUndoCmdPhotoSettings*()> make;
    };
    const QByteArray effectsOnly = archiveWithGroups(false);
    const Case cases[] = {
        {"remove all", [&] { return new PCUndoCmdResetPhotoSettings(10, guids); }},
        {"reset effects", [&] { return new PCUndoCmdResetPhotoSettings(3, guids); }},
        {"paste replacing", [&] { return new PCUndoCmdPaste(effectsOnly, false, {}, guids); }},
        {"delete a filter",
         [&] {
             return new PCUndoCmdDeleteBundle(PCStackCtrlr::groupClassForBundle(PCModel::kBundleFilmGrain),
                                              PCModel::kBundleFilmGrain, "Film Grain", nullptr, guids);
         }},
    };
    for (const Case& c : cases) {
        plugin->undoStack()->clear();
        // The third photo cannot be written.
        PCUndoCmdPhotoSettings::setPhotoHookForTesting(
            [](int32_t index, const QString&) { return index == 2 ? VXResult(kVXErrFileWrite) : kVXNoErr; });
        plugin->undoStack()->push(c.make());
        PCUndoCmdPhotoSettings::setPhotoHookForTesting({});
        EXPECT_EQ(PCUndoCmdPhotoSettings::lastResult(), kVXErrFileWrite) << c.what;
        EXPECT_EQ(undoCount(), 0) << c.what << ": a failed run is not kept";
        for (int i : {0, 1, 2})
            EXPECT_EQ(editSettingsOf(jpeg(i)), both) << c.what << " " << i;
    }
    // An undo that cannot put back the first and third photos still puts
    // back the second, and answers the first failure.
    plugin->undoStack()->clear();
    plugin->undoStack()->push(new PCUndoCmdPaste(effectsOnly, false, {}, guids));
    ASSERT_EQ(PCUndoCmdPhotoSettings::lastResult(), kVXNoErr);
    PCUndoCmdPhotoSettings::setPhotoHookForTesting([](int32_t index, const QString&) {
        if (index == PCUndoCmdPhotoSettings::kRestoreHookIndex) return VXResult(kVXErrFileWrite);
        if (index == PCUndoCmdPhotoSettings::kRestoreHookIndex + 2) return VXResult(kVXErrFileOpen);
        return VXResult(kVXNoErr);
    });
    plugin->undoStack()->undo();
    PCUndoCmdPhotoSettings::setPhotoHookForTesting({});
    EXPECT_EQ(PCUndoCmdPhotoSettings::lastResult(), kVXErrFileWrite) << "the first failure";
    EXPECT_EQ(editSettingsOf(jpeg(1)), both) << "the others are still put back";
    EXPECT_NE(editSettingsOf(jpeg(0)), both);
    EXPECT_NE(editSettingsOf(jpeg(2)), both);
    for (int i : {0, 2})
        ASSERT_EQ(
            VXNDService::sharedInstance()->setSettingForPhoto(guid(jpeg(i)), both, editKey(), QString()),
            kVXNoErr);
    // The full reset whose reading of the third photo fails removes nothing
    // (and an undo then has nothing to put back).
    plugin->undoStack()->clear();
    PCUndoCmdPhotoSettings::setPhotoHookForTesting(
        [](int32_t index, const QString&) { return index == -3 ? VXResult(kVXErrFileOpen) : kVXNoErr; });
    plugin->undoStack()->push(new PCUndoCmdResetPhotoSettings(10, guids));
    PCUndoCmdPhotoSettings::setPhotoHookForTesting({});
    EXPECT_EQ(PCUndoCmdPhotoSettings::lastResult(), kVXErrFileOpen);
    EXPECT_EQ(undoCount(), 0);
    for (int i : {0, 1, 2})
        EXPECT_EQ(editSettingsOf(jpeg(i)), both) << "nothing removed " << i;
    // Undo before any forward run: 1003, nothing changed.
    PCUndoCmdResetPhotoSettings never(3, guids);
    never.undo();
    EXPECT_EQ(never.result(), kVXErrUnreadable);
    for (int i : {0, 1, 2})
        EXPECT_EQ(editSettingsOf(jpeg(i)), both);
    // Stored settings that are not an archive fail the photo, never a crash.
    ASSERT_EQ(VXNDService::sharedInstance()->setSettingForPhoto(guid(jpeg(1)), "not an archive", editKey(),
                                                                QString()),
              kVXNoErr);
    plugin->undoStack()->push(new PCUndoCmdResetPhotoSettings(3, guids));
    EXPECT_EQ(PCUndoCmdPhotoSettings::lastResult(), kVXErrUnreadable);
    EXPECT_EQ(editSettingsOf(jpeg(0)), both) << "rolled back";
    EXPECT_EQ(editSettingsOf(jpeg(1)), QByteArray("not an archive"));
}

// A run over more photos than one commit holds: a write failing late in
// the run gives every photo back the settings it had (those of commits
// already made too), a run that succeeds changes every photo, and undo puts
// each back, those without settings left without.
TEST_F(BrowseRotate, ARunOverManyPhotosIsWholeOrNothingAcrossItsCommits) {
    QList<VXQtPath> paths;
    for (int i = 0; i < 250; ++i)
        paths << VXQtPath(QStringLiteral("%1/many/IMG_%2.jpg").arg(mDir.path()).arg(i));
    int32_t added = 0;
    ASSERT_EQ(catalog()->addPhotos(paths, &added), kVXNoErr);
    ASSERT_EQ(added, paths.size());
    const QByteArray both = archiveWithGroups(true), effectsOnly = archiveWithGroups(false);
    QStringList guids;
    for (int i = 0; i < paths.size(); ++i) {
        guids << guid(paths[i].toString());
        if (i % 2 == 0)
            ASSERT_EQ(
                VXNDService::sharedInstance()->setSettingForPhoto(guids.last(), both, editKey(), QString()),
                kVXNoErr);
    }
    auto checkAsBefore = [&](const char* what) {
        for (int i = 0; i < paths.size(); ++i)
            ASSERT_EQ(editSettingsOf(paths[i].toString()), i % 2 == 0 ? both : QByteArray())
                << what << " " << i;
    };
    PCUndoCmdPhotoSettings::setPhotoHookForTesting(
        [](int32_t index, const QString&) { return index == 230 ? VXResult(kVXErrFileWrite) : kVXNoErr; });
    plugin->undoStack()->push(new PCUndoCmdPaste(effectsOnly, false, {}, guids));
    PCUndoCmdPhotoSettings::setPhotoHookForTesting({});
    EXPECT_EQ(PCUndoCmdPhotoSettings::lastResult(), kVXErrFileWrite);
    checkAsBefore("rolled back");

    plugin->undoStack()->push(new PCUndoCmdPaste(effectsOnly, false, {}, guids));
    ASSERT_EQ(PCUndoCmdPhotoSettings::lastResult(), kVXNoErr);
    for (int i = 0; i < paths.size(); ++i) {
        const QByteArray now = editSettingsOf(paths[i].toString());
        EXPECT_FALSE(now.isEmpty()) << i;
        EXPECT_NE(now, both) << i;
    }
    plugin->undoStack()->undo();
    ASSERT_EQ(PCUndoCmdPhotoSettings::lastResult(), kVXNoErr);
    checkAsBefore("undone");
}

// Deleting a filter: gone from the open stack and from the photos whose
// settings hold it; a photo without it is not written, one without settings
// stays without; undo puts the filter back where it was, redo takes it
// again. A run that fails leaves the open stack as it was too.
TEST_F(BrowseRotate, DeletingAFilterTakesItFromTheOpenStackAndThePhotosThatHaveIt) {
    const QByteArray both = archiveWithGroups(true);
    const QByteArray grainOnly = archiveWithGroups(false);
    ASSERT_EQ(groupsOf(grainOnly), "PCGroupEffects");
    auto* service = VXNDService::sharedInstance();
    ASSERT_EQ(service->setSettingForPhoto(guid(jpeg(0)), both, editKey(), QString()), kVXNoErr);
    ASSERT_EQ(service->setSettingForPhoto(guid(jpeg(1)), grainOnly, editKey(), QString()), kVXNoErr);
    const QStringList guids{guid(jpeg(0)), guid(jpeg(1)), guid(jpeg(2))};
    const QString group = PCStackCtrlr::groupClassForBundle(PCModel::kBundleColorTone);
    // The open photo: the same settings in a stack of its own.
    PCStackDocCtrlrOwner open(new PCStackDocCtrlr());
    {
        CFRef<CFDataRef> data(
            CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(both.constData()), CFIndex(both.size())));
        ASSERT_EQ(open.get()->loadArchive(data.get()), kVXNoErr);
    }
    PCStackCtrlr* stack = open.get()->targetPCStackCtrlr();
    ASSERT_NE(stack, nullptr);
    VXCoreStackGroup* develop = stack->groupWithClassID(group);
    ASSERT_NE(develop, nullptr);
    VXCoreStackBundle* tone = develop->nodeWithClassID(PCModel::kBundleColorTone);
    ASSERT_NE(tone, nullptr);
    const int32_t index = develop->indexOfNode(tone);

    plugin->undoStack()->clear();
    auto* cmd = new PCUndoCmdDeleteBundle(group, PCModel::kBundleColorTone, "Color Tone", stack, guids);
    plugin->undoStack()->push(cmd);
    ASSERT_EQ(PCUndoCmdPhotoSettings::lastResult(), kVXNoErr);
    EXPECT_EQ(undoCount(), 1);
    EXPECT_EQ(cmd->text(), "Deleting Color Tone");
    EXPECT_EQ(develop->nodeWithClassID(PCModel::kBundleColorTone), nullptr);
    EXPECT_EQ(groupsOf(editSettingsOf(jpeg(0))), "PCGroupEffects");
    EXPECT_EQ(editSettingsOf(jpeg(1)), grainOnly) << "without the filter: not written";
    EXPECT_TRUE(editSettingsOf(jpeg(2)).isEmpty());
    EXPECT_EQ(cmd->donePhotoGuids(), QStringList{guid(jpeg(0))});

    plugin->undoStack()->undo();
    EXPECT_EQ(develop->nodeWithClassID(PCModel::kBundleColorTone), tone);
    EXPECT_EQ(develop->indexOfNode(tone), index);
    EXPECT_EQ(editSettingsOf(jpeg(0)), both);
    EXPECT_EQ(editSettingsOf(jpeg(1)), grainOnly);
    EXPECT_TRUE(editSettingsOf(jpeg(2)).isEmpty());
    plugin->undoStack()->redo();
    EXPECT_EQ(develop->nodeWithClassID(PCModel::kBundleColorTone), nullptr);
    EXPECT_EQ(groupsOf(editSettingsOf(jpeg(0))), "PCGroupEffects");
    plugin->undoStack()->undo();

    // The second photo cannot be written: nothing changes anywhere.
    plugin->undoStack()->clear();
    PCUndoCmdPhotoSettings::setPhotoHookForTesting(
        [](int32_t i, const QString&) { return i == 1 ? VXResult(kVXErrFileWrite) : kVXNoErr; });
    ASSERT_EQ(service->setSettingForPhoto(guid(jpeg(1)), both, editKey(), QString()), kVXNoErr);
    plugin->undoStack()->push(
        new PCUndoCmdDeleteBundle(group, PCModel::kBundleColorTone, "Color Tone", stack, guids));
    PCUndoCmdPhotoSettings::setPhotoHookForTesting({});
    EXPECT_EQ(PCUndoCmdPhotoSettings::lastResult(), kVXErrFileWrite);
    EXPECT_EQ(undoCount(), 0);
    EXPECT_EQ(develop->nodeWithClassID(PCModel::kBundleColorTone), tone);
    EXPECT_EQ(develop->indexOfNode(tone), index);
    EXPECT_EQ(editSettingsOf(jpeg(0)), both);
    EXPECT_EQ(editSettingsOf(jpeg(1)), both);
}

// Pastes: merged onto a photo with settings (its other groups stay) and
// onto one without (settings made at its size and turn), replacing, and
// the dialog's choice of groups; undo and redo.
TEST_F(BrowseRotate, PasteMergesOrReplacesAndUndoGivesTheSettingsBack) {
    const QByteArray both = archiveWithGroups(true);
    const QByteArray effectsOnly = archiveWithGroups(false);
    ASSERT_EQ(VXNDService::sharedInstance()->setSettingForPhoto(guid(jpeg(1)), both, editKey(), QString()),
              kVXNoErr);
    // The first photo has only the resize module's settings, which no
    // edit-settings step may take with it.
    VXNDService* nd = VXNDService::sharedInstance();
    const QByteArray resizeSettings("resize settings of the first photo");
    ASSERT_EQ(nd->setSettingForPhoto(guid(jpeg(0)), resizeSettings, QString(), QString()), kVXNoErr);
    auto resizeSettingsOfFirst = [&] {
        VXNDSettingsWrapper* wrapper = nullptr;
        nd->getSettingForPhotoCopy(guid(jpeg(0)), &wrapper, QString(), false);
        const QByteArray out = wrapper ? wrapper->archive() : QByteArray();
        if (wrapper) wrapper->Release();
        return out;
    };
    const QStringList guids{guid(jpeg(0)), guid(jpeg(1))};
    auto* merge = new PCUndoCmdPaste(effectsOnly, true, {}, guids);
    plugin->undoStack()->push(merge);
    ASSERT_EQ(PCUndoCmdPhotoSettings::lastResult(), kVXNoErr);
    EXPECT_EQ(groupsOf(editSettingsOf(jpeg(0))), "PCGroupEffects");
    int32_t orientation = 0, width = 0, height = 0;
    ASSERT_TRUE(archiveModel(editSettingsOf(jpeg(0)), &orientation, &width, &height));
    EXPECT_EQ(orientation, 6) << "made on the photo's own turn";
    EXPECT_EQ(groupsOf(editSettingsOf(jpeg(1))), "PCGroupDevelop,PCGroupEffects");
    plugin->undoStack()->undo();
    EXPECT_TRUE(editSettingsOf(jpeg(0)).isEmpty());
    EXPECT_EQ(resizeSettingsOfFirst(), resizeSettings) << "the undo took the resize settings too";
    EXPECT_EQ(editSettingsOf(jpeg(1)), both);
    plugin->undoStack()->redo();
    EXPECT_EQ(groupsOf(editSettingsOf(jpeg(0))), "PCGroupEffects");
    plugin->undoStack()->undo();

    // Replacing: the photo's develop group goes.
    plugin->undoStack()->push(new PCUndoCmdPaste(effectsOnly, false, {}, guids));
    EXPECT_EQ(groupsOf(editSettingsOf(jpeg(1))), "PCGroupEffects");
    plugin->undoStack()->undo();
    EXPECT_EQ(editSettingsOf(jpeg(1)), both);

    // From browse with the dialog: only the develop group chosen, merged.
    SXCopyPasteBuffer* buffer = SXCopyPasteBuffer::instance();
    CFRef<CFDataRef> copied(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(both.constData()), CFIndex(both.size())));
    buffer->setData(copied.get());
    buffer->Release();
    QVariant offered;
    TessolDialogSeam::setValueResponder([&](const TessolValueDialogRequest& request, QVariant* value) {
        offered = request.initial;
        const QStringList groups = request.initial.toMap().value("groups").toStringList();
        *value = QVariantMap{{"groups", QStringList{groups.first()}}, {"replace", false}};
        return request.kind == QLatin1String("paste-settings");
    });
    controller->setSelectedKeys({key(jpeg(2))}, 1, true);
    controller->pasteSettings();
    TessolDialogSeam::setValueResponder({});
    SXCopyPasteBuffer::releaseInstance();
    EXPECT_EQ(offered.toMap().value("groups").toStringList().size(), 2);
    EXPECT_EQ(groupsOf(editSettingsOf(jpeg(2))), "PCGroupDevelop");
}

// Sync gives the most selected photo's settings to the other selected
// photos as one paste (one undo step); a most selected photo without
// settings syncs nothing.
TEST_F(BrowseRotate, SyncGivesTheMostSelectedSettingsToTheOthers) {
    const QByteArray both = archiveWithGroups(true);
    ASSERT_EQ(VXNDService::sharedInstance()->setSettingForPhoto(guid(jpeg(1)), both, editKey(), QString()),
              kVXNoErr);
    controller->selectKey(key(jpeg(1)));
    controller->setSelectedKeys({key(jpeg(0)), key(jpeg(2))}, 0, false);
    ASSERT_EQ(controller->mostSelectedKey(), key(jpeg(1)));
    const int before = plugin->undoStack()->count();
    EXPECT_EQ(controller->syncSettingsWithoutDialog(), kVXNoErr);
    EXPECT_EQ(plugin->undoStack()->count(), before + 1);
    EXPECT_EQ(groupsOf(editSettingsOf(jpeg(0))), "PCGroupDevelop,PCGroupEffects");
    EXPECT_EQ(groupsOf(editSettingsOf(jpeg(2))), "PCGroupDevelop,PCGroupEffects");
    EXPECT_EQ(editSettingsOf(jpeg(1)), both) << "the source keeps its own";
    plugin->undoStack()->undo();
    EXPECT_TRUE(editSettingsOf(jpeg(0)).isEmpty());
    EXPECT_TRUE(editSettingsOf(jpeg(2)).isEmpty());

    // With the dialog: cancelled, nothing changes.
    TessolDialogSeam::setValueResponder([](const TessolValueDialogRequest&, QVariant*) { return false; });
    EXPECT_EQ(controller->syncSettingsWithDialog(), kVXErrCancelled);
    TessolDialogSeam::setValueResponder({});
    EXPECT_TRUE(editSettingsOf(jpeg(0)).isEmpty());

    controller->selectKey(key(jpeg(2)));
    controller->setSelectedKeys({key(jpeg(1))}, 0, false);
    ASSERT_EQ(controller->mostSelectedKey(), key(jpeg(2)));
    EXPECT_EQ(controller->syncSettingsWithoutDialog(), kVXErrNotFound);
    EXPECT_EQ(editSettingsOf(jpeg(1)), both);
}

// Save as preset offers the groups the most selected photo's stored
// settings hold and saves the chosen ones; Copy Settings puts the stored
// settings into the copy-and-paste buffer. A photo without settings copies
// nothing.
TEST_F(BrowseRotate, SaveAsPresetAndCopySettingsTakeTheStoredSettings) {
    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    ASSERT_EQ(doc.get()->initializeWithEmptyLayer(VXRect{0, 0, 48, 32}, 1), kVXNoErr);
    ASSERT_EQ(
        doc.get()->targetPCStackCtrlr()->insertBundle(PCModel::kGroupEffects, PCModel::kBundleFilmGrain, -1),
        kVXNoErr);
    CFDataRef made = nullptr;
    ASSERT_EQ(doc.get()->createArchive(nullptr, made), kVXNoErr);
    CFRef<CFDataRef> hold(made);
    const QByteArray archive(reinterpret_cast<const char*>(CFDataGetBytePtr(made)),
                             int(CFDataGetLength(made)));
    ASSERT_EQ(VXNDService::sharedInstance()->setSettingForPhoto(guid(jpeg(1)), archive, editKey(), QString()),
              kVXNoErr);
    controller->setSelectedKeys({key(jpeg(1))}, 1, true);

    QStringList offeredKinds;
    TessolDialogSeam::setValueResponder([&](const TessolValueDialogRequest& q, QVariant* value) {
        offeredKinds << q.kind;
        if (q.kind != QLatin1String("preset-save")) return false;
        *value = QVariantMap{{"name", "From Browse"}, {"newCategory", "Browse Saves"}};
        return true;
    });
    controller->saveSettingsAsPreset();
    TessolDialogSeam::setValueResponder({});
    EXPECT_EQ(offeredKinds, QStringList{"preset-save"});
    QStringList ids;
    ASSERT_EQ(VXNDService::sharedInstance()->presetIDs(&ids), kVXNoErr);
    QByteArray saved;
    for (const QString& id : ids) {
        VXNDPresetWrapper* preset = nullptr;
        if (VXNDService::sharedInstance()->getPresetCopy(id, &preset) || !preset) continue;
        if (preset->name() == QLatin1String("From Browse")) saved = preset->data();
        preset->Release();
    }
    ASSERT_FALSE(saved.isEmpty()) << "the preset was saved";
    // It holds the grain.
    PCStackDocCtrlrOwner back(new PCStackDocCtrlr());
    CFRef<CFDataRef> savedData(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(saved.constData()), CFIndex(saved.size())));
    ASSERT_EQ(back.get()->loadArchive(savedData.get()), kVXNoErr);
    EXPECT_NE(back.get()->targetPCStackCtrlr()->findBundle(PCModel::kBundleFilmGrain), nullptr);

    ASSERT_EQ(SXCopyPasteBuffer::createInstance(), kVXNoErr);
    EXPECT_EQ(controller->copySettings(), kVXNoErr);
    SXCopyPasteBuffer* buffer = SXCopyPasteBuffer::instance();
    ASSERT_NE(buffer, nullptr);
    CFRef<CFDataRef> copied(buffer->data());
    buffer->Release();
    ASSERT_NE(copied.get(), nullptr);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(copied.get())),
                         int(CFDataGetLength(copied.get()))),
              archive);
    controller->setSelectedKeys({key(jpeg(2))}, 1, true);
    EXPECT_EQ(controller->copySettings(), kVXErrNotFound);
    SXCopyPasteBuffer::releaseInstance();
}

// A preset chosen in the preset browser merges into the saved settings of
// the selected photos as one undo step (a photo without settings starts on
// its own turn); undo gives every photo what it had. A preset of another
// module is refused with a word to the user. Update Preset takes the most
// selected photo's settings into the preset after the dialog.
TEST_F(BrowseRotate, APresetAppliesToTheSelectionAndAPresetIsUpdatedFromAPhoto) {
    const QByteArray effectsOnly = archiveWithGroups(false);
    const QByteArray both = archiveWithGroups(true);
    QByteArray developOnly;
    {
        PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
        ASSERT_EQ(doc.get()->initializeWithEmptyLayer(VXRect{0, 0, 48, 32}, 1), kVXNoErr);
        ASSERT_EQ(doc.get()->targetPCStackCtrlr()->insertBundle(PCModel::kGroupDevelop,
                                                                PCModel::kBundleColorTone, -1),
                  kVXNoErr);
        CFDataRef made = nullptr;
        ASSERT_EQ(doc.get()->createArchive(nullptr, made), kVXNoErr);
        CFRef<CFDataRef> hold(made);
        developOnly =
            QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(made)), int(CFDataGetLength(made)));
    }
    auto savePreset = [](const QString& name, const QByteArray& data, const QString& plugin) {
        auto* preset = new VXNDPresetWrapper(data, 1);
        preset->setName(name);
        preset->setPluginIDs({plugin});
        EXPECT_EQ(VXNDService::sharedInstance()->savePreset(preset, false, QString()), kVXNoErr);
        const QString id = preset->getUUID();
        preset->Release();
        return id;
    };
    const QString warm = savePreset("Warm", developOnly, "com.tessolsoftware.kmf.processplugin5");
    const QString resize = savePreset("Poster", developOnly, "com.tessolsoftware.kmf.growixplugin");
    ASSERT_EQ(
        VXNDService::sharedInstance()->setSettingForPhoto(guid(jpeg(1)), effectsOnly, editKey(), QString()),
        kVXNoErr);
    controller->setSelectedKeys({key(jpeg(0)), key(jpeg(1))}, 1, true);
    plugin->undoStack()->clear();
    EXPECT_EQ(controller->applyPresetToSelection(QString()), kVXNoErr) << "no preset: nothing";
    EXPECT_EQ(undoCount(), 0);
    ASSERT_EQ(controller->applyPresetToSelection(warm), kVXNoErr);
    EXPECT_EQ(undoCount(), 1);
    EXPECT_EQ(plugin->undoStack()->undoText(), "Apply Preset 'Warm'");
    EXPECT_EQ(groupsOf(editSettingsOf(jpeg(0))), "PCGroupDevelop");
    EXPECT_EQ(editSettingsOrientation(jpeg(0)), 6) << "made on the photo's own turn";
    EXPECT_EQ(groupsOf(editSettingsOf(jpeg(1))), "PCGroupDevelop,PCGroupEffects") << "merged";
    EXPECT_TRUE(editSettingsOf(jpeg(2)).isEmpty()) << "not selected";
    plugin->undoStack()->undo();
    EXPECT_TRUE(editSettingsOf(jpeg(0)).isEmpty());
    EXPECT_EQ(editSettingsOf(jpeg(1)), effectsOnly);
    plugin->undoStack()->redo();
    EXPECT_EQ(groupsOf(editSettingsOf(jpeg(0))), "PCGroupDevelop");

    // Another module's preset: a warning, nothing pushed, nothing changed.
    shownErrors.clear();
    plugin->undoStack()->undo();
    EXPECT_EQ(controller->applyPresetToSelection(resize), kVXErrUnreadable);
    EXPECT_EQ(shownErrors, QStringList{"Apply Preset"});
    EXPECT_TRUE(editSettingsOf(jpeg(0)).isEmpty());
    EXPECT_EQ(controller->applyPresetToSelection("no-such-preset"), kVXErrNotFound);

    // Update Preset from the most selected photo (both groups stored).
    ASSERT_EQ(VXNDService::sharedInstance()->setSettingForPhoto(guid(jpeg(1)), both, editKey(), QString()),
              kVXNoErr);
    controller->setSelectedKeys({key(jpeg(1))}, 1, true);
    auto presetData = [](const QString& id) {
        VXNDPresetWrapper* preset = nullptr;
        QByteArray data;
        if (VXNDService::sharedInstance()->getPresetCopy(id, &preset) == kVXNoErr && preset) {
            data = preset->data();
            preset->Release();
        }
        return data;
    };
    QStringList asked;
    bool accept = false;
    TessolDialogSeam::setValueResponder([&](const TessolValueDialogRequest& q, QVariant*) {
        asked << q.kind + ":" + q.initial.toString();
        return accept;
    });
    EXPECT_EQ(controller->updatePresetFromPhoto(warm), kVXErrCancelled);
    EXPECT_EQ(presetData(warm), developOnly) << "cancelled: the preset stays";
    accept = true;
    EXPECT_EQ(controller->updatePresetFromPhoto(warm), kVXNoErr);
    EXPECT_EQ(asked.value(0), "preset-update:Warm");
    EXPECT_EQ(groupsOf(presetData(warm)), "PCGroupDevelop,PCGroupEffects");
    // A photo without settings, an unknown preset: nothing asked or saved.
    asked.clear();
    controller->setSelectedKeys({key(jpeg(2))}, 1, true);
    EXPECT_EQ(controller->updatePresetFromPhoto(warm), kVXErrNotFound);
    controller->setSelectedKeys({key(jpeg(1))}, 1, true);
    EXPECT_EQ(controller->updatePresetFromPhoto("no-such-preset"), kVXErrNotFound);
    TessolDialogSeam::setValueResponder({});
    EXPECT_TRUE(asked.isEmpty());
}

// The master opacity of the detail photo as one undo step: a photo without
// settings gets settings on its own turn holding only the opacity; one with
// settings keeps them and gains it; undo gives each exactly what it had. A
// stack shown in a view follows undo and redo but not the first redo (the
// view made that change itself).
TEST_F(BrowseRotate, TheMasterOpacityIsStoredAsOneStepAndUndoGivesTheSettingsBack) {
    const QByteArray effectsOnly = archiveWithGroups(false);
    ASSERT_EQ(
        VXNDService::sharedInstance()->setSettingForPhoto(guid(jpeg(1)), effectsOnly, editKey(), QString()),
        kVXNoErr);
    plugin->undoStack()->clear();
    controller->setSelectedKeys({}, 0, true);
    EXPECT_EQ(controller->masterOpacityChanged(1, 0.5), kVXErrBadArgument) << "no photo";
    EXPECT_EQ(undoCount(), 0);

    controller->setSelectedKeys({key(jpeg(0))}, 1, true);
    ASSERT_EQ(controller->masterOpacityChanged(1, 0.25), kVXNoErr);
    EXPECT_EQ(undoCount(), 1);
    EXPECT_EQ(plugin->undoStack()->undoText(), "Master Opacity");
    EXPECT_EQ(groupsOf(editSettingsOf(jpeg(0))), "PCGroupOverallSettings");
    EXPECT_FLOAT_EQ(BRUndoCmdMasterOpacity::opacityOfArchive(editSettingsOf(jpeg(0))), 0.25f);
    EXPECT_EQ(editSettingsOrientation(jpeg(0)), 6) << "made on the photo's own turn";
    plugin->undoStack()->undo();
    EXPECT_TRUE(editSettingsOf(jpeg(0)).isEmpty()) << "it had none";
    plugin->undoStack()->redo();
    EXPECT_FLOAT_EQ(BRUndoCmdMasterOpacity::opacityOfArchive(editSettingsOf(jpeg(0))), 0.25f);

    controller->setSelectedKeys({key(jpeg(1))}, 1, true);
    ASSERT_EQ(controller->masterOpacityChanged(1, 0.6), kVXNoErr);
    EXPECT_EQ(groupsOf(editSettingsOf(jpeg(1))), "PCGroupEffects,PCGroupOverallSettings") << "kept";
    EXPECT_FLOAT_EQ(BRUndoCmdMasterOpacity::opacityOfArchive(editSettingsOf(jpeg(1))), 0.6f);
    plugin->undoStack()->undo();
    EXPECT_EQ(editSettingsOf(jpeg(1)), effectsOnly) << "exactly what it had";
    EXPECT_FLOAT_EQ(BRUndoCmdMasterOpacity::opacityOfArchive(editSettingsOf(jpeg(1))), 1.0f);
    EXPECT_FLOAT_EQ(BRUndoCmdMasterOpacity::opacityOfArchive(editSettingsOf(jpeg(0))), 0.25f)
        << "the other photo's step stays";
    plugin->undoStack()->redo();
    // A second change of the same photo starts from the first (browse keeps
    // one step).
    ASSERT_EQ(controller->masterOpacityChanged(0.6, 0.8), kVXNoErr);
    EXPECT_FLOAT_EQ(BRUndoCmdMasterOpacity::opacityOfArchive(editSettingsOf(jpeg(1))), 0.8f);
    EXPECT_EQ(groupsOf(editSettingsOf(jpeg(1))), "PCGroupEffects,PCGroupOverallSettings") << "one bundle";
    plugin->undoStack()->undo();
    EXPECT_FLOAT_EQ(BRUndoCmdMasterOpacity::opacityOfArchive(editSettingsOf(jpeg(1))), 0.6f);

    // The view's stack: already at the new value when the command comes.
    PCStackDocCtrlrOwner shown(new PCStackDocCtrlr());
    ASSERT_EQ(shown.get()->initializeWithEmptyLayer(VXRect{0, 0, 48, 32}, 1), kVXNoErr);
    VXCoreStackItem* item = TessolPresetBrowserController::blendingOptionsItemFromStackCtrlr(
        shown.get()->targetStackCtrlr(), true);
    ASSERT_TRUE(item);
    EXPECT_EQ(item, TessolPresetBrowserController::blendingOptionsItemFromStackCtrlr(
                        shown.get()->targetStackCtrlr(), false));
    item->setParamFloat("BlendingOptionsOpacity", 0.3f);
    auto* command = new BRUndoCmdMasterOpacity(guid(jpeg(2)), 0.9f, 0.3f, shown.get()->targetStackCtrlr());
    EXPECT_FALSE(command->firstRedoDone());
    plugin->pushUndoCommand(command);
    EXPECT_TRUE(command->firstRedoDone());
    EXPECT_FLOAT_EQ(item->paramFloat("BlendingOptionsOpacity"), 0.3f);
    EXPECT_FLOAT_EQ(BRUndoCmdMasterOpacity::opacityOfArchive(editSettingsOf(jpeg(2))), 0.3f);
    plugin->undoStack()->undo();
    EXPECT_FLOAT_EQ(item->paramFloat("BlendingOptionsOpacity"), 0.9f);
    EXPECT_TRUE(editSettingsOf(jpeg(2)).isEmpty());
    item->setParamFloat("BlendingOptionsOpacity", 0.5f);
    plugin->undoStack()->redo();
    EXPECT_FLOAT_EQ(item->paramFloat("BlendingOptionsOpacity"), 0.3f) << "later redos set it";
    // A stack that is no edit stack, or none: no item, nothing made.
    EXPECT_FALSE(TessolPresetBrowserController::blendingOptionsItemFromStackCtrlr(nullptr, true));
    EXPECT_FALSE(TessolPresetBrowserController::stackCtrlrFromViewController(nullptr));
}

// A sidecar changed by another program: the catalog reports the conflict,
// the controller collects it and, on its timer's tick, the catalog takes the
// sidecar's values and the mark goes (the set is worked on outside its
// mutex, so the catalog's own notices of that write never wait for it).
TEST_F(BrowseRotate, SidecarConflictTakesTheSidecarsValues) {
    VXExploreMetadataProperties outside;
    outside.title = QStringLiteral("Written elsewhere");
    ASSERT_EQ(VXExploreMetadataWriteSidecar(jpeg(1).toStdString(), outside), kVXNoErr);
    bool conflict = false;
    ASSERT_EQ(catalog()->checkSidecarConflict(key(jpeg(1)), &conflict), kVXNoErr);
    ASSERT_TRUE(conflict);
    catalog()->flushMessages();
    auto marked = [] {
        QList<VXExploreKey> keys;
        catalog()->sidecarConflicts(&keys);
        return keys;
    };
    ASSERT_EQ(marked().size(), 1);
    // The record reaches the controller through the GUI thread's queue.
    bool resolved = false;
    ASSERT_TRUE(scalora_test::pumpUntil([&] {
        controller->onResolveSidecarConflicts();
        resolved = marked().isEmpty();
        return resolved;
    }));
    VXExplorePhoto* photo = nullptr;
    ASSERT_EQ(catalog()->readPhotoCopy(key(jpeg(1)), &photo), kVXNoErr);
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->metadata().title, "Written elsewhere");
    EXPECT_FALSE(photo->sidecarConflict());
    photo->Release();
}

// "Edit Capture Date" from the browse controller: the grid's selection is
// corrected, one undo step on the browse stack.
TEST_F(BrowseRotate, EditCaptureDateCorrectsTheSelection) {
    const QDateTime chosen(QDate(2019, 8, 17), QTime(6, 45));
    TessolDialogSeam::setResponder([chosen](const TessolDialogRequest& request) {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<BRCaptureDateDialog*>(widget))
                dialog->correctedEdit()->setDateTime(chosen);
        return request.title == "Edit Capture Date" ? int(QDialog::Accepted) : int(QMessageBox::Ok);
    });
    controller->setSelectedKeys({key(jpeg(1)), key(tiff())}, 1, true);
    controller->editCaptureDate();
    auto captured = [](const QString& path) {
        VXExplorePhoto* photo = nullptr;
        QDateTime date;
        if (catalog()->readPhotoCopy(key(path), &photo) == kVXNoErr && photo) {
            date = photo->metadata().captureDate;
            photo->Release();
        }
        return date;
    };
    EXPECT_EQ(captured(jpeg(1)), chosen);
    EXPECT_EQ(captured(tiff()), chosen);
    EXPECT_NE(captured(jpeg(2)), chosen) << "not selected";
    EXPECT_EQ(undoCount(), 1);
}

} // namespace
