// The light front end of the single-purpose products over a real catalog
// of real photos: one table per product (the page, its buttons, the batch
// row, the recent area), the drop rule, the product dispatch of opened
// photos, the recent list (at most nine, no duplicate moved, nothing under
// the noise product or the catalog application, gone files pruned), a
// recent photo deleted to the trash, the cache folders, and the hand-off
// file of the catalog application.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include "blctrlr.h"
#include "blhdrmgr.h"
#include "blview.h"
#include "catalogphotos.h"
#include "sxfilmstrip.h"
#include "sxhostconfig.h"
#include "sxplugin.h"
#include "sxsettings.h"
#include "vx/framework/VXImageCacheDisk.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/moduleframework/KMFFilmstrip.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/widgets/browser/TessolBrowserTheme.h"
#include "vxstandaloneeditfilmstripleader.h"
#include "vxstandaloneedititemcontroller.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

QString id(CFStringRef module) {
    return VXQtStringFromCF(module);
}

const QString kEffects = QStringLiteral("com.tessolsoftware.kmf.effectsstandalone1");
const QString kNoise = QStringLiteral("com.tessolsoftware.kmf.hushelstandalone");

// A controller whose module switches are recorded instead of made.
class RecordingCtrlr : public BLCtrlr {
public:
    explicit RecordingCtrlr(const QString& pluginID) : BLCtrlr(pluginID) {}
    QStringList calls;

protected:
    VXResult editPhotos(const QList<VXPhotoLocation*>& locations, const QString& personality,
                        bool saveIntermediate) override {
        QStringList names;
        for (VXPhotoLocation* location : locations)
            names << QFileInfo(location->path().toString()).fileName();
        calls << QString("edit %1 %2 %3")
                     .arg(names.join(','), personality.section('.', -1))
                     .arg(saveIntermediate);
        return kVXNoErr;
    }
    VXResult switchToPlugin(SXPluginSwitchInfo& info) override {
        calls << QString("switch %1 %2").arg(info.pluginID.section('.', -1)).arg(info.photoLocations.size());
        return kVXNoErr;
    }
};

class LightFrontEnd : public CatalogPhotos {
protected:
    int photoCount() const override { return 10; }
    void SetUp() override {
        CatalogPhotos::SetUp();
        SXSettings::sharedInstance()->setRecentList({});
        BLCtrlr::setHostIsLightroomForTesting(0);
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& r) {
            asked << r.title;
            const int remove = int(r.customButtons.indexOf("Delete"));
            return remove >= 0 ? TessolDialogSeam::customButtonAnswer(remove) : int(QMessageBox::Yes);
        });
    }
    void TearDown() override {
        TessolDialogSeam::setResponder({});
        BLCtrlr::setHostIsLightroomForTesting(-1);
        CatalogPhotos::TearDown();
    }
    QStringList asked;
};

TEST_F(LightFrontEnd, EachProductHasItsPageButtonsAndRecentArea) {
    struct Row {
        QString module;
        const char* page;
        QStringList buttons;
        bool recentStrip;
        bool bottomShown; // the "Recent Photos" area
        bool hdr, effects, portrait, noise, resize;
    };
    const Row rows[] = {
        {id(kVXKMFPluginIDHDR),
         "hdr",
         {"Open Photos...", "Open Sample Photo...", "Batch Process..."},
         true,
         false,
         true,
         false,
         false,
         false,
         false},
        {kEffects,
         "effects",
         {"Edit Photo", "Open Sample Photo..."},
         true,
         false,
         false,
         true,
         false,
         false,
         false},
        {id(kVXKMFPluginIDTovani),
         "portrait",
         {"Open Photos...", "Open Sample Photo...", "Batch Process..."},
         true,
         false,
         false,
         false,
         true,
         false,
         false},
        {kNoise,
         "hushel",
         {"Open Photos...", "Open Sample Photo...", "Batch Process..."},
         false,
         false,
         false,
         false,
         false,
         true,
         false},
        {id(kVXKMFPluginIDGrowix),
         "resize",
         {"Open Photo...", "Open Sample Photo..."},
         false,
         true,
         false,
         false,
         false,
         false,
         true},
        {id(kVXKMFPluginIDProcess), "", {}, false, true, false, false, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.module.toStdString());
        BLCtrlr ctrlr(row.module);
        EXPECT_EQ(ctrlr.isHDRModule(), row.hdr);
        EXPECT_EQ(ctrlr.isEffectsModule(), row.effects);
        EXPECT_EQ(ctrlr.isPortraitModule(), row.portrait);
        EXPECT_EQ(ctrlr.isNoiseModule(), row.noise);
        EXPECT_EQ(ctrlr.isResizeModule(), row.resize);
        BLView view(nullptr, &ctrlr);
        EXPECT_EQ(view.page(), QString::fromLatin1(row.page));
        EXPECT_EQ(view.buttons(), row.buttons);
        EXPECT_EQ(view.hasRecentArea(), row.recentStrip);
        // No recent photo yet: the strip's area stays hidden where there is
        // a strip; the noise page never shows it.
        EXPECT_EQ(view.recentAreaVisible(), row.bottomShown);
        EXPECT_EQ(view.findChild<QWidget*>(QString(row.page) + "BatchWidget") != nullptr,
                  row.buttons.contains("Batch Process..."));
    }
}

// The HDR product's batch: the chosen folder's brackets become one HDR
// photo, which joins the recent photos, and the run ends with a summary
// naming it; a chooser left without a folder makes nothing and says
// nothing. A merge of one photo says there are too few.
TEST_F(LightFrontEnd, TheHDRBatchMakesThePhotoOfTheChosenFolderAndRemembersIt) {
    QTemporaryDir dir;
    for (int i = 0; i < 3; ++i) {
        QImage image(64, 48, QImage::Format_RGB888);
        image.fill(qRgb(30 + 90 * i, 25 + 80 * i, 20 + 70 * i));
        for (int x = 0; x < 64; ++x)
            image.setPixel(x, x % 48, qRgb(255, 255, 255));
        ASSERT_TRUE(image.save(dir.filePath(QString("bracket%1.jpg").arg(i)), "JPEG", 95));
    }
    QString folder;
    TessolDialogSeam::setValueResponder([&](const TessolValueDialogRequest& r, QVariant* answer) {
        asked << r.title;
        if (r.kind != "folder") return false;
        *answer = folder;
        return !folder.isEmpty();
    });
    QList<TessolDialogRequest> told;
    TessolDialogSeam::setResponder([&](const TessolDialogRequest& r) {
        asked << r.title;
        told << r;
        return int(QMessageBox::Ok);
    });
    BLCtrlr hdr(id(kVXKMFPluginIDHDR));
    EXPECT_EQ(hdr.runHdrBatch(), kVXNoErr) << "no folder chosen";
    EXPECT_TRUE(asked.contains("Choose Folder for HDR photos"));
    EXPECT_TRUE(told.isEmpty()) << "nothing to tell without a folder";
    EXPECT_TRUE(SXSettings::sharedInstance()->recentList().isEmpty());
    folder = dir.path();
    EXPECT_EQ(hdr.runHdrBatch(), kVXNoErr);
    const QString made = dir.filePath("bracket1_HDR.vxphoto");
    ASSERT_TRUE(QFileInfo::exists(made));
    ASSERT_EQ(told.size(), 1) << asked.join(", ").toStdString();
    EXPECT_EQ(told.first().title, "HDR Batch");
    EXPECT_EQ(told.first().text, "Found 1 HDR Jobs. 1 Jobs completed successfully.");
    EXPECT_EQ(told.first().informativeText, QDir::toNativeSeparators(made));
    const QList<VXExploreKey> recent = hdr.existingRecentKeys();
    ASSERT_EQ(recent.size(), 1);
    VXPhotoLocation* location = nullptr;
    ASSERT_EQ(VXPhotoLocationFactory::initialize(recent.first(), &location), kVXNoErr);
    EXPECT_EQ(location->path().toString(), made);
    location->Release();
    // The layout the product's page asks for: each series in a sub-folder
    // of the chosen one (the HDR product's walk enters them), which holds
    // no photo itself and is no job.
    ASSERT_EQ(SXHostConfig::sharedInstance()->loadFromText("<------,16,03,00,------>"), 0);
    QTemporaryDir shoot;
    QStringList series;
    for (const char* name : {"hall", "stairs"}) {
        ASSERT_TRUE(QDir(shoot.path()).mkpath(name));
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(QFile::copy(dir.filePath(QString("bracket%1.jpg").arg(i)),
                                    shoot.filePath(QString("%1/bracket%2.jpg").arg(name).arg(i))));
        series << QDir::toNativeSeparators(shoot.filePath(QString("%1/bracket1_HDR.vxphoto").arg(name)));
    }
    folder = shoot.path();
    told.clear();
    EXPECT_EQ(hdr.runHdrBatch(), kVXNoErr);
    ASSERT_EQ(told.size(), 1) << asked.join(", ").toStdString();
    EXPECT_EQ(told.first().text, "Found 2 HDR Jobs. 2 Jobs completed successfully.");
    EXPECT_EQ(told.first().informativeText, series.join('\n'));
    SXHostConfig::sharedInstance()->load();
    TessolDialogSeam::setValueResponder({});
    asked.clear();
    SXSettings::sharedInstance()->setHDRDefaultLook(0);
    EXPECT_EQ(hdr.createHdrFromPaths({photoPath(0)}, {}), kVXErrCancelled);
    EXPECT_TRUE(asked.contains("Not Enough Photos to Create an HDR")) << asked.join(", ").toStdString();
}

TEST_F(LightFrontEnd, DropRuleByProduct) {
    QTemporaryDir dir;
    const QString text = dir.path() + "/notes.txt";
    QFile(text).open(QIODevice::WriteOnly);
    const QString link = dir.path() + "/linked";
    ASSERT_TRUE(QFile::link(folderPath(), link));
    auto urls = [](const QStringList& paths) {
        QList<QUrl> out;
        for (const QString& p : paths)
            out << (p.contains("://") ? QUrl(p) : QUrl::fromLocalFile(p));
        return out;
    };
    struct Drop {
        const char* what;
        QStringList paths;
        bool hdrOrNoise, others;
    };
    const Drop drops[] = {
        {"one photo", {photoPath(0)}, true, true},
        {"one text file", {text}, false, false},
        {"one folder", {folderPath()}, true, false},
        {"a link to a folder", {link}, false, false},
        {"two photos", {photoPath(0), photoPath(1)}, true, false},
        {"photos and a folder", {photoPath(0), folderPath()}, false, false},
        {"a photo and a text file", {photoPath(0), text}, false, false},
        {"a web address", {"https://example.com/p0.jpg"}, false, false},
        {"nothing", {}, false, false},
    };
    for (const QString& module : {id(kVXKMFPluginIDHDR), kNoise, kEffects, id(kVXKMFPluginIDTovani)}) {
        BLCtrlr ctrlr(module);
        const bool many = ctrlr.isHDRModule() || ctrlr.isNoiseModule();
        for (const Drop& d : drops)
            EXPECT_EQ(ctrlr.canOpenDroppedUrls(urls(d.paths)), many ? d.hdrOrNoise : d.others)
                << d.what << " under " << module.toStdString();
    }
    // Dropped on the page: taken or refused without a word.
    BLCtrlr hdr(id(kVXKMFPluginIDHDR));
    BLView view(nullptr, &hdr);
    EXPECT_TRUE(view.dropUrls({photoPath(0)}));
    EXPECT_FALSE(view.dropUrls({text}));
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(LightFrontEnd, OpenedPhotosGoWhereTheProductTakesThem) {
    struct Row {
        QString module;
        QStringList one, two;
        bool remembered;
    };
    const Row rows[] = {
        {id(kVXKMFPluginIDHDR), {"edit p0.jpg  1"}, {}, true},
        {kEffects, {"edit p0.jpg chromix 0"}, {}, true},
        {id(kVXKMFPluginIDTovani), {"edit p0.jpg portraitstandalone1 0"}, {}, true},
        {id(kVXKMFPluginIDGrowix), {"switch growixplugin 1"}, {}, true},
        {kNoise, {"edit p0.jpg hushel 0"}, {"edit p0.jpg,p1.jpg hushel 0"}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.module.toStdString());
        SXSettings::sharedInstance()->setRecentList({});
        RecordingCtrlr ctrlr(row.module);
        if (row.module == kNoise) ctrlr.setupStandaloneEdit();
        ctrlr.openPhotosForHdr({photoPath(0)});
        EXPECT_EQ(ctrlr.calls, row.one);
        EXPECT_EQ(SXSettings::sharedInstance()->recentList().contains(keyOf(0)), row.remembered);
        ctrlr.calls.clear();
        ctrlr.openPhotosForHdr({photoPath(0), photoPath(1)});
        EXPECT_EQ(ctrlr.calls, row.two);
    }
    // A folder gives its own photos only, in name order, and no link.
    RecordingCtrlr noise(kNoise);
    noise.setupStandaloneEdit();
    ASSERT_TRUE(QDir().mkpath(folderPath() + "/inner"));
    ASSERT_TRUE(QFile::copy(photoPath(0), folderPath() + "/inner/deep.jpg"));
    ASSERT_TRUE(QFile::link(photoPath(1), folderPath() + "/alias.jpg"));
    noise.openPhotosForHdr({folderPath()});
    QStringList names;
    for (int i = 0; i < 10; ++i)
        names << QString("p%1.jpg").arg(i);
    EXPECT_EQ(noise.calls, QStringList{"edit " + names.join(',') + " hushel 0"});
}

namespace {

// The main window as the light front end sees it: its filmstrip records the
// leader and the cell style it is given, and whether it was shown.
class StripHost : public KMFHost {
public:
    class Strip : public KMFFilmstrip {
    public:
        bool isAvailable() const override { return true; }
        QList<VXExploreKey> sortedSelectionKeys() const override { return {}; }
        VXExploreKey currentKey(QList<VXExploreKey>*) const override { return {}; }
        void setLeader(IFilmstripLeader* l) override { leader = l; }
        void setCellStyle(TessolBrowserTheme* theme) override {
            style = theme ? theme->implementation() : -1;
        }
        IFilmstripLeader* leader = nullptr;
        int32_t style = -1;
    } strip;
    bool shown = false;
    KMFFilmstrip* filmstrip() override { return &strip; }
    void setFilmstripVisible(bool visible) override { shown = visible; }
};

} // namespace

// The noise product edits the photos it opens from the main window's strip:
// the set-up makes their list and the strip's leader over it (the strip
// takes the leader and the stand-alone cell style), the strip's context
// menu gets the list's model, and several photos opened fill the list, show
// the strip and open together in the edit module, the first shown. (The leader, tested
// on its own, was never made, and the menu had no model.)
TEST_F(LightFrontEnd, TheNoiseProductsStripShowsThePhotosOpenedForEditing) {
    StripHost host;
    RecordingCtrlr ctrlr(kNoise);
    ctrlr.setHost(&host);
    // Before the set-up there is no list to open them in.
    ctrlr.openPhotosForHdr({photoPath(0), photoPath(1)});
    EXPECT_TRUE(ctrlr.calls.isEmpty());
    EXPECT_EQ(ctrlr.modelAdaptor(), nullptr);

    ctrlr.setupStandaloneEdit();
    ASSERT_TRUE(ctrlr.standaloneEditLeader() && ctrlr.standaloneEditItems());
    EXPECT_EQ(host.strip.leader, static_cast<IFilmstripLeader*>(ctrlr.standaloneEditLeader()));
    EXPECT_EQ(host.strip.style, 7);
    EXPECT_NE(ctrlr.modelAdaptor(), nullptr);
    EXPECT_EQ(ctrlr.standaloneEditLeader()->model(), ctrlr.modelAdaptor());
    EXPECT_EQ(SXFilmstrip::standaloneEditMenuModel(), ctrlr.modelAdaptor());

    ctrlr.openPhotosForHdr({photoPath(0), photoPath(1), photoPath(2)});
    EXPECT_EQ(ctrlr.calls, QStringList{"edit p0.jpg,p1.jpg,p2.jpg hushel 0"});
    EXPECT_EQ(ctrlr.standaloneEditItems()->keys(), (QList<VXExploreKey>{keyOf(0), keyOf(1), keyOf(2)}));
    ASSERT_TRUE(ctrlr.standaloneEditLeader()->resultView());
    EXPECT_EQ(ctrlr.standaloneEditLeader()->resultView()->count(), 3);
    EXPECT_TRUE(host.shown);
    // Opened again: the list is the new photos only.
    ctrlr.openPhotosForHdr({photoPath(3), photoPath(4)});
    EXPECT_EQ(ctrlr.standaloneEditItems()->keys(), (QList<VXExploreKey>{keyOf(3), keyOf(4)}));
    EXPECT_EQ(ctrlr.standaloneEditLeader()->resultView()->count(), 2);
}

TEST_F(LightFrontEnd, RecentListKeepsNineWithoutDuplicatesAndDropsGoneFiles) {
    BLCtrlr hdr(id(kVXKMFPluginIDHDR));
    QList<VXExploreKey> signalled;
    QObject::connect(&hdr, &BLCtrlr::updateRecentFileSignal, [&](const VXExploreKey& k) { signalled << k; });
    for (int i = 0; i < 10; ++i)
        hdr.addRecentPhoto(keyOf(i));
    QList<VXExploreKey> expected;
    for (int i = 9; i >= 1; --i)
        expected << keyOf(i);
    EXPECT_EQ(SXSettings::sharedInstance()->recentList(), expected) << "the tenth pushed the oldest out";
    EXPECT_EQ(signalled.size(), 10);
    hdr.addRecentPhoto(keyOf(5));
    EXPECT_EQ(SXSettings::sharedInstance()->recentList(), expected) << "a listed photo is not moved";
    EXPECT_EQ(QDir::cleanPath(SXSettings::sharedInstance()->lastQuickExportDir()),
              QDir::cleanPath(folderPath()));

    ASSERT_TRUE(QFile::remove(photoPath(4)));
    expected.removeAll(keyOf(4));
    EXPECT_EQ(hdr.existingRecentKeys(), expected);
    EXPECT_EQ(SXSettings::sharedInstance()->recentList(), expected) << "the stored list is pruned too";

    SXSettings::sharedInstance()->setRecentList({});
    BLCtrlr noise(kNoise);
    noise.addRecentPhoto(keyOf(0));
    BLCtrlr::setHostIsLightroomForTesting(1);
    hdr.addRecentPhoto(keyOf(1));
    BLCtrlr::setHostIsLightroomForTesting(0);
    EXPECT_TRUE(SXSettings::sharedInstance()->recentList().isEmpty());
}

// The strip lists the recent photos; its menu deletes one to the trash
// through the file operations, and a photo already gone still leaves.
TEST_F(LightFrontEnd, RecentStripAndItsMenu) {
    BLCtrlr hdr(id(kVXKMFPluginIDHDR));
    hdr.addRecentPhoto(keyOf(0));
    hdr.addRecentPhoto(keyOf(1));
    BLView view(nullptr, &hdr);
    EXPECT_EQ(view.recentKeys(), (QList<VXExploreKey>{keyOf(1), keyOf(0)}));
    EXPECT_TRUE(view.recentAreaVisible());
    hdr.addRecentPhoto(keyOf(2));
    EXPECT_EQ(view.recentKeys().value(0), keyOf(2)) << "a new recent photo comes first";
    ASSERT_EQ(view.recentActions().size(), 2);
    EXPECT_EQ(view.recentActions()[0]->text(), "Show in File Manager");
    EXPECT_EQ(view.recentActions()[1]->text(), "Delete Photo");
    view.onAboutToShowRecentContextMenu();
    EXPECT_FALSE(view.recentActions()[1]->isEnabled()) << "beside the photos";
    view.setContextKey(keyOf(1));
    view.onAboutToShowRecentContextMenu();
    EXPECT_TRUE(view.recentActions()[1]->isEnabled());
    view.recentActions()[1]->trigger();
    EXPECT_EQ(asked, QStringList{"Remove Files"}) << "the file operations ask first";
    EXPECT_FALSE(QFileInfo::exists(photoPath(1)));
    const QString data = qEnvironmentVariable("XDG_DATA_HOME", QDir::homePath() + "/.local/share");
    EXPECT_FALSE(QDir(data + "/Trash/files").entryList({"p1*"}).isEmpty()) << "in the trash";
    EXPECT_FALSE(SXSettings::sharedInstance()->recentList().contains(keyOf(1)));
    EXPECT_FALSE(view.recentKeys().contains(keyOf(1)));
    ASSERT_TRUE(QFile::remove(photoPath(0)));
    EXPECT_TRUE(hdr.removeRecentPhoto(keyOf(0)));
    EXPECT_EQ(SXSettings::sharedInstance()->recentList(), QList<VXExploreKey>{keyOf(2)});
}

TEST_F(LightFrontEnd, CacheFolderByProduct) {
    EXPECT_EQ(BLCtrlr::productCacheFolderName(true, true, true, true), "EffectsSaImageCache");
    EXPECT_EQ(BLCtrlr::productCacheFolderName(false, true, true, true), "HdrSaImageCache");
    EXPECT_EQ(BLCtrlr::productCacheFolderName(false, false, true, true), "PortraitSaImageCache");
    EXPECT_EQ(BLCtrlr::productCacheFolderName(false, false, false, true), "HushelSaImageCache");
    EXPECT_EQ(BLCtrlr::productCacheFolderName(false, false, false, false), "");
    QTemporaryDir cache;
    BLCtrlr::setDiskCacheFolderProvider([&] { return cache.path(); });
    BLCtrlr ctrlr(id(kVXKMFPluginIDHDR));
    BLCtrlr::setDiskCacheFolderProvider({});
    ASSERT_NE(ctrlr.imageCacheParams(), nullptr);
    // This test program is the resize product: no product folder.
    EXPECT_EQ(ctrlr.imageCacheParams()->location(), VXQtPath(cache.path(), true).append("FastBrowse", true));
    EXPECT_EQ(ctrlr.imageCacheParams()->databaseLocation(),
              VXQtPath(cache.path(), true).append("FastBrowse.db"));
    EXPECT_TRUE(QFileInfo(cache.path() + "/FastBrowse").isDir());
    const VXSize thumb = ctrlr.imageCacheParams()->sizeMap().value(8);
    EXPECT_EQ(thumb.width, 160);
    EXPECT_EQ(thumb.height, 120);
    EXPECT_TRUE(ctrlr.imageCacheParams()->sizeMap().contains(4)) << "the fit size";
}

// The catalog application's hand-off file goes once; the key does not
// stay behind to delete whatever photo has it later.
TEST_F(LightFrontEnd, HandOffFileIsDeletedOnceAndItsKeyCleared) {
    BLCtrlr hdr(id(kVXKMFPluginIDHDR));
    const QString sidecar = folderPath() + "/p3.varnel";
    QFile(sidecar).open(QIODevice::WriteOnly);
    hdr.setLightroomKey(keyOf(3));
    hdr.deleteTemporaryLightroomFile();
    EXPECT_FALSE(QFileInfo::exists(photoPath(3)));
    EXPECT_FALSE(QFileInfo::exists(sidecar));
    EXPECT_FALSE(hdr.lightroomKey().isValid());
    hdr.deleteTemporaryLightroomFile();
    EXPECT_TRUE(QFileInfo::exists(photoPath(2)));
}

} // namespace

// The HDR product's save for the catalog application: the format by
// "LightroomFileType" (1 follows the document's own extension, as written),
// and no save place without that application's session.
TEST_F(LightFrontEnd, TheStandaloneHDRSaveRuleByItsTable) {
    struct Row {
        int32_t setting;
        const char* document;
        int32_t format;
    } rows[] = {
        {1, "/p/IMG_1.TIF", 3},  {1, "/p/IMG_1.tif", 3}, {1, "/p/IMG_1.tiff", 4}, {1, "/p/IMG_1.jpg", 2},
        {1, "/p/IMG_1.jpeg", 4}, {1, "/p/IMG_1.CR2", 4}, {2, "/p/IMG_1.jpg", 3},  {3, "/p/IMG_1.tif", 2},
        {0, "/p/IMG_1.tif", 4},  {4, "/p/IMG_1.tif", 4}, {5, "/p/IMG_1.tif", 4},
    };
    for (const Row& r : rows)
        EXPECT_EQ(BLHDRMgr::standaloneFormatFor(r.setting, r.document), r.format)
            << r.setting << " " << r.document;
    VXQtPath save;
    int32_t format = 0;
    EXPECT_EQ(BLHDRMgr::getStandaloneSaveInfo(VXQtPath(photoPath(0)), &save, &format), 1003)
        << "no catalog-application session";
    EXPECT_EQ(BLHDRMgr::getStandaloneSaveInfo(VXQtPath(), &save, &format), 1005);
    EXPECT_EQ(BLHDRMgr::getStandaloneSaveInfo(VXQtPath(folderPath()), &save, &format), 1005);
    EXPECT_TRUE(save.isEmpty());
    EXPECT_TRUE(BLHDRMgr::getOriginalHdrStandalonePath().isEmpty()) << "no HDR module loaded";
}

// The path the catalog application sends is written only when it names a
// file of the save's format in a folder that exists: never a relative
// path, a folder, a link or another kind of file.
// The product's "Create HDR" has the suite's "Tone & Color" and "HDR Look"
// panes (it had neither); only "Open in" is left out (its photo opens in
// Effects).
TEST_F(LightFrontEnd, TheProductsHDRDialogHasTheToneAndLookPanesButNoOpenIn) {
    BLHDRMgr manager;
    EXPECT_TRUE(manager.showControls());
    EXPECT_FALSE(manager.showOpenIn());
}

TEST_F(LightFrontEnd, TheStandaloneSavePathMustNameAFileOfItsFormat) {
    QTemporaryDir dir;
    const QString folder = dir.path();
    QFile existing(folder + "/old.tif");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    ASSERT_TRUE(QFile::link(folder + "/old.tif", folder + "/link.tif"));
    ASSERT_TRUE(QDir(folder).mkdir("sub.psd"));
    struct Row {
        QString path;
        int32_t format;
        bool usable;
    } rows[] = {
        {folder + "/IMG_1_HDR.jpg", 2, true},  {folder + "/IMG_1_HDR.JPEG", 2, true},
        {folder + "/IMG_1_HDR.tif", 3, true},  {folder + "/old.tif", 3, true},
        {folder + "/IMG_1_HDR.psd", 4, true},  {folder + "/IMG_1_HDR.psd", 3, false},
        {folder + "/IMG_1_HDR.jpg", 4, false}, {folder + "/IMG_1_HDR.exe", 2, false},
        {"IMG_1_HDR.jpg", 2, false},           {folder + "/missing/IMG_1_HDR.jpg", 2, false},
        {folder + "/sub.psd", 4, false},       {folder + "/link.tif", 3, false},
        {folder + "/.jpg", 2, false},          {QString(), 2, false},
        {folder + "/IMG_1_HDR.jpg", 0, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(BLHDRMgr::standaloneSavePathIsUsable(r.path, r.format), r.usable)
            << r.path.toStdString() << " as " << r.format;
}
