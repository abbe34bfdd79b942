// The camera browser in a window of its own over a simulated camera and a
// camera on a "disk:" port: the grid fills as the device is read, sorted by
// name, with check boxes and already-imported marks; the read's failures
// and its cancelling reach the dialog once; nothing arrives after
// stopLoading. SCALORA_SHOT_DIR, when set, receives screenshots.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include "brimportcontent.h"
#include "brimportgridview.h"
#include "brimportptpcontroller.h"
#include "brimportptpgridview.h"
#include "brimportptpmodeladaptor.h"
#include "brimportsourcemanager.h"
#include "brimportvolumecontroller.h"
#include "brimportvolumegridview.h"
#include "import_test_files.h"
#include "photo_fixture.h"
#include "vx/os/VXImportDevices.h"
#include "vx/widgets/browser/BrowserItem.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

namespace {

using import_test::waitFor;

class FakeDialog : public IBRImportDialogController {
public:
    void itemsChanged() override {
        ++changes;
        if (onChange) onChange();
    }
    void cancelLoad(VXResult result) override { cancels << result; }
    bool doNotImportDuplicates() override { return skipDuplicates; }
    bool includeSubfolders() override { return true; }
    int changes = 0;
    QList<VXResult> cancels;
    bool skipDuplicates = true;
    std::function<void()> onChange;
};

// A window with the grid, as the dialog would hold it.
class Browser {
public:
    Browser(std::unique_ptr<VXImportDevices> devices, const QString& duplicates = QString())
        : manager(new BRImportSourceManagerLinux(std::move(devices))) {
        if (!duplicates.isEmpty()) manager->createDuplicateDetector(duplicates);
        view = new TessolGraphicsView();
        view->setGridMode(1);
        view->resize(760, 520);
        view->setWindowTitle("Camera contents");
        view->show();
    }
    ~Browser() {
        delete grid;
        delete view;
        manager->Release();
    }
    // The camera's source opened in the grid (`opened`: the open's code).
    QString device(VXResult opened = kVXNoErr) {
        IBRImportSourceManager::SourceList list;
        manager->refreshDevices();
        manager->deviceSources(&list);
        EXPECT_EQ(list.size(), 1u);
        QString id = list.empty() ? QString() : list[0]->sourceId;
        if (!list.empty()) {
            grid = BRImportGridView::createForSource(list[0], view, manager, &dialog);
            EXPECT_NE(grid, nullptr);
            if (grid) EXPECT_EQ(grid->open(list[0]), opened);
        }
        for (BRImportSource* s : list)
            s->Release();
        return id;
    }
    BRImportPtpController* controller() const {
        return grid ? static_cast<BRImportPtpController*>(grid->controller()) : nullptr;
    }
    QStringList names() {
        QStringList out;
        auto* model = static_cast<BRImportPtpModelAdaptor*>(controller()->model());
        for (const VXExploreKey& k : controller()->keys())
            out << model->labelForItem(k, TessolBrowserLabelType(0));
        return out;
    }
    void shoot(const QString& name) {
        const QString dir = qEnvironmentVariable("SCALORA_SHOT_DIR");
        if (!dir.isEmpty()) view->grab().save(QDir(dir).filePath(name));
    }

    BRImportSourceManagerLinux* manager;
    TessolGraphicsView* view = nullptr;
    BRImportGridView* grid = nullptr;
    FakeDialog dialog;
};

// A script of a camera whose photos carry real previews (a JPEG fixture).
std::string cameraScript(const QString& preview, const QString& extra = QString()) {
    std::string s = "camera c1 0 Nikon Test Camera\nserial 77\n" + extra.toStdString();
    const char* names[] = {"DSC_0009.JPG", "DSC_0010.JPG", "dsc_0002.jpg", "DSC_0100.NEF", "CLIP_0001.MOV"};
    int minute = 10;
    for (const char* n : names)
        s += "file /DCIM/100NIKON " + std::string(n) + " 5000 2026-07-14T22:" + std::to_string(minute++) +
             ":00 none " + (QString(n).endsWith(".MOV") ? std::string("none") : preview.toStdString()) + "\n";
    return s;
}

} // namespace

TEST(ImportBrowsers, TheCameraGridFillsSortedWithCheckBoxesAndImportedMarksAndACellsBoxMarksIt) {
    QTemporaryDir tmp;
    const QString preview = tmp.path() + "/preview.jpg";
    ASSERT_EQ(scalora_test::writePhotoFixture("jpg", preview, {}), "");
    std::unique_ptr<VXImportDevices> devices;
    ASSERT_EQ(VXImportDevices::createSimulated(cameraScript(preview), "", &devices), kVXNoErr);
    Browser b(std::move(devices), tmp.path() + "/AlreadyImportedDB");
    // Imported before: the file of that name and date.
    ASSERT_EQ(
        b.manager->setAlreadyImported("DSC_0010.JPG", QDateTime(QDate(2026, 7, 14), QTime(22, 11), Qt::UTC)),
        kVXNoErr);
    b.device();
    ASSERT_TRUE(b.controller());
    ASSERT_TRUE(waitFor([&] { return b.controller()->itemCount() == 5; }));
    // Descending natural order of names, case ignored.
    EXPECT_EQ(b.names(),
              (QStringList{"DSC_0100.NEF", "DSC_0010.JPG", "DSC_0009.JPG", "dsc_0002.jpg", "CLIP_0001.MOV"}));
    EXPECT_EQ(b.controller()->pollInterval(), 500);
    // Every cell a box; the one imported before unchecked ("Don't Import
    // Duplicates" is on) and marked.
    auto* model = static_cast<BRImportPtpGridView*>(b.grid)->model();
    const QList<VXExploreKey> keys = b.controller()->keys();
    ASSERT_TRUE(waitFor([&] { return b.controller()->browserItemForKey(keys[1]) != nullptr; }));
    for (const VXExploreKey& k : keys) {
        BrowserItem* item = b.controller()->browserItemForKey(k);
        ASSERT_TRUE(item);
        const bool imported = model->labelForItem(k, TessolBrowserLabelType(0)) == "DSC_0010.JPG";
        EXPECT_EQ(item->metadata().checked, imported ? 0 : 1);
        EXPECT_EQ(item->metadata().duplicate, imported);
    }
    EXPECT_EQ(b.controller()->checkedCount(), 4);
    // Thumbnails from the previews reach the cells.
    ASSERT_TRUE(waitFor([&] { return !b.controller()->imageForKey(keys[0]).isNull(); }));
    b.shoot("import-camera-grid.png");

    // A cell's box: that cell alone; with the cell in the selection, the
    // selection.
    BrowserItem* first = b.controller()->browserItemForKey(keys[0]);
    const QPoint box =
        b.view->mapFromScene(first->mapToScene(first->controlRect(kTessolControlCheck).center()));
    b.controller()->clearSelectedBrowseItems(true);
    QTest::mouseClick(b.view->viewport(), Qt::LeftButton, Qt::NoModifier, box);
    EXPECT_FALSE(model->itemChecked(keys[0]));
    EXPECT_EQ(b.controller()->checkedCount(), 3);
    b.controller()->selectBrowseItems({keys[0], keys[2], keys[3]}, true, 1);
    QTest::mouseClick(b.view->viewport(), Qt::LeftButton, Qt::NoModifier, box);
    EXPECT_TRUE(model->itemChecked(keys[0]) && model->itemChecked(keys[2]) && model->itemChecked(keys[3]));
    EXPECT_EQ(b.controller()->checkedCount(), 4);
    b.controller()->checkAll();
    EXPECT_EQ(b.controller()->checkedCount(), 5);
    b.controller()->setDoNotImportDuplicates(true);
    EXPECT_EQ(b.controller()->checkedCount(), 4);
    b.shoot("import-camera-grid-checked.png");

    // After stopLoading nothing of the manager reaches the controller, not
    // even a thumbnail asked just before.
    BRImportContent* content =
        b.manager->contentForSource(b.controller()->keys().isEmpty() ? QString() : model->sourceId());
    ASSERT_TRUE(content);
    BRImportItem* item = content->itemForKey(keys[1].value());
    {
        auto* media = static_cast<BRImportPhotoOrVideo*>(item);
        QMutexLocker lock(&media->lock);
        media->thumbnail = QImage();
    }
    b.manager->requestThumbnail(item);
    b.controller()->stopLoading();
    const int changes = b.dialog.changes;
    ASSERT_TRUE(waitFor([&] { return !b.manager->hasPendingRequests(); }));
    QTest::qWait(100);
    item->Release();
    content->Release();
    EXPECT_EQ(b.dialog.changes, changes);
    EXPECT_TRUE(b.dialog.cancels.isEmpty());
}

TEST(ImportBrowsers, TheDialogMayCloseTheGridFromWithinItsNoticeOfNewFiles) {
    QTemporaryDir tmp;
    const QString preview = tmp.path() + "/preview.jpg";
    ASSERT_EQ(scalora_test::writePhotoFixture("jpg", preview, {}), "");
    std::unique_ptr<VXImportDevices> devices;
    ASSERT_EQ(VXImportDevices::createSimulated(cameraScript(preview), "", &devices), kVXNoErr);
    Browser b(std::move(devices));
    bool closed = false;
    // The notice of the first files comes from the controller's poll tick.
    b.dialog.onChange = [&] {
        if (!closed && b.controller() && b.controller()->itemCount() > 0) {
            closed = true;
            b.grid->close();
        }
    };
    b.device();
    ASSERT_TRUE(waitFor([&] { return closed; }));
    QTest::qWait(700); // the tick returned; the deferred deletions ran
    EXPECT_EQ(b.grid->controller(), nullptr);
}

TEST(ImportBrowsers, AReadThatFindsNothingOrFailsReachesTheDialogOnceWithItsCode) {
    struct Case {
        const char* what;
        std::string script;
        VXResult code;
        VXResult opened = kVXNoErr;
    } cases[] = {
        {"a camera without files", "camera c1 0 Empty Camera\n", kVXErrNotFound},
        {"a phone that refuses its root",
         "camera c1 0 Locked Phone\noffline\n"
         "file /DCIM/Camera IMG_1.JPG 10 - image/jpeg none\n",
         kVXErrSourceOffline},
        // The grid's reading progress waited for a read that never began.
        {"a camera another program holds", "camera c1 0 Held Camera\nbusy\n", kVXErrUnreadable,
         kVXErrUnreadable},
    };
    for (const Case& c : cases) {
        std::unique_ptr<VXImportDevices> devices;
        ASSERT_EQ(VXImportDevices::createSimulated(c.script, "", &devices), kVXNoErr);
        Browser b(std::move(devices));
        b.device(c.opened);
        ASSERT_TRUE(waitFor([&] { return !b.dialog.cancels.isEmpty(); })) << c.what;
        QTest::qWait(700); // more poll ticks: still one hand-over
        EXPECT_EQ(b.dialog.cancels, QList<VXResult>{c.code}) << c.what;
    }
}

TEST(ImportBrowsers, ASlowCameraShowsTheReadingProgressAndCancellingItHandsTheDialog1007) {
    QTemporaryDir tmp;
    const QString preview = tmp.path() + "/preview.jpg";
    ASSERT_EQ(scalora_test::writePhotoFixture("jpg", preview, {}), "");
    std::unique_ptr<VXImportDevices> devices;
    ASSERT_EQ(VXImportDevices::createSimulated(cameraScript(preview, "slow 1200\n"), "", &devices), kVXNoErr);
    Browser b(std::move(devices));
    b.device();
    // The walk lists three folders at 1.2 s each: the progress shows at 2 s.
    // It is modal: its own event loop runs, where this watcher looks for it
    // and presses its Cancel.
    QString label;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<QProgressDialog*>(w); p && p->isVisible() && label.isEmpty()) {
                label = p->labelText();
                b.shoot("import-camera-reading.png");
                if (!qEnvironmentVariableIsEmpty("SCALORA_SHOT_DIR"))
                    p->grab().save(QDir(qEnvironmentVariable("SCALORA_SHOT_DIR"))
                                       .filePath("import-camera-reading-progress.png"));
                if (auto* button = p->findChild<QPushButton*>()) button->click();
            }
    });
    watcher.start(50);
    ASSERT_TRUE(waitFor([&] { return !b.dialog.cancels.isEmpty(); }));
    EXPECT_EQ(b.dialog.cancels, QList<VXResult>{kVXErrCancelled});
    EXPECT_EQ(label, "Reading Camera Contents....");
    EXPECT_EQ(b.controller()->loadResult(), kVXErrCancelled);
}

TEST(ImportBrowsers, ACameraOnADiskPortFillsTheGridThroughTheRealLibrary) {
    QTemporaryDir tmp;
    const QString cam = tmp.path() + "/EOS_DIGITAL";
    QDir().mkpath(cam + "/DCIM/100CANON");
    for (int i = 1; i <= 4; ++i)
        ASSERT_EQ(
            scalora_test::writePhotoFixture(
                "jpg", QStringLiteral("%1/DCIM/100CANON/IMG_%2.JPG").arg(cam).arg(i, 4, 10, QChar('0')), {}),
            "");
    Browser b(VXImportDevices::createGPhoto({("disk:" + cam).toStdString()}));
    b.device();
    ASSERT_TRUE(waitFor([&] { return b.controller()->itemCount() == 4; }));
    EXPECT_EQ(b.names(), (QStringList{"IMG_0004.JPG", "IMG_0003.JPG", "IMG_0002.JPG", "IMG_0001.JPG"}));
    const QList<VXExploreKey> keys = b.controller()->keys();
    ASSERT_TRUE(waitFor([&] { return !b.controller()->imageForKey(keys[3]).isNull(); }));
    b.shoot("import-disk-port-grid.png");
}

TEST(ImportBrowsers, ACardFolderShowsItsPhotosAndVideosWithOrWithoutSubfoldersAndOffersNoEdits) {
    QTemporaryDir tmp;
    const QString card = tmp.path() + "/CARD";
    QDir().mkpath(card + "/DCIM/100TEST");
    QDir().mkpath(card + "/DCIM/101TEST");
    for (const QString& f : {QString("/IMG_0001.JPG"), QString("/DCIM/100TEST/IMG_0002.JPG"),
                             QString("/DCIM/100TEST/IMG_0003.JPG"), QString("/DCIM/101TEST/IMG_0004.JPG")})
        ASSERT_EQ(scalora_test::writePhotoFixture("jpg", card + f, {}), "");
    // A raw file beside the JPEG of the same shot, and a video.
    ASSERT_EQ(scalora_test::writePhotoFixture("nef", card + "/DCIM/100TEST/IMG_0002.NEF", {}), "");
    QFile clip(card + "/DCIM/101TEST/MVI_0005.MP4");
    ASSERT_TRUE(clip.open(QIODevice::WriteOnly));
    clip.write(QByteArray(2048, '\x01'));
    clip.close();
    Browser b(nullptr, tmp.path() + "/AlreadyImportedDB");
    ASSERT_EQ(b.manager->setAlreadyImported(
                  "IMG_0003.JPG", QFileInfo(card + "/DCIM/100TEST/IMG_0003.JPG").lastModified().toUTC()),
              kVXNoErr);
    ASSERT_EQ(b.manager->setFolderSource(VXQtPath(card, true)), kVXNoErr);
    IBRImportSourceManager::SourceList list;
    b.manager->volumeSources(&list);
    ASSERT_EQ(list.size(), 1u);
    b.grid = BRImportGridView::createForSource(list[0], b.view, b.manager, &b.dialog);
    ASSERT_TRUE(b.grid);
    ASSERT_EQ(b.grid->open(list[0]), kVXNoErr);
    for (BRImportSource* s : list)
        s->Release();
    // Every file of every folder, flat, the folders themselves not; RAW and
    // JPEG two items; the one imported before unchecked and marked.
    EXPECT_EQ(b.names(), (QStringList{"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0002.NEF", "IMG_0003.JPG",
                                      "IMG_0004.JPG", "MVI_0005.MP4"}));
    EXPECT_EQ(b.grid->importController()->checkedCount(), 5);
    const QList<VXExploreKey> keys = b.controller()->keys();
    ASSERT_TRUE(waitFor([&] { return b.controller()->browserItemForKey(keys[3]) != nullptr; }));
    EXPECT_EQ(b.controller()->browserItemForKey(keys[3])->metadata().checked, 0);
    EXPECT_TRUE(b.controller()->browserItemForKey(keys[3])->metadata().duplicate);
    EXPECT_EQ(b.controller()->browserItemForKey(keys[1])->metadata().checked, 1);
    EXPECT_EQ(b.controller()->browserItemForKey(keys[2])->metadata().checked, 1);
    // "Don't Import Duplicates" off: checked, still marked.
    b.grid->importController()->setDoNotImportDuplicates(false);
    EXPECT_EQ(b.controller()->browserItemForKey(keys[3])->metadata().checked, 1);
    EXPECT_TRUE(b.controller()->browserItemForKey(keys[3])->metadata().duplicate);
    ASSERT_TRUE(waitFor([&] { return !b.controller()->imageForKey(keys[0]).isNull(); }));
    b.shoot("import-card-grid.png");

    // Without subfolders a card still shows what its camera folders under
    // DCIM hold: a camera never writes beside DCIM.
    b.grid->importController()->setIncludeSubfolders(false);
    EXPECT_EQ(b.names().size(), 6) << b.names().join(",").toStdString();
    b.grid->importController()->setIncludeSubfolders(true);
    EXPECT_EQ(b.names().size(), 6);

    // None of the browse module's editing commands.
    IBRViewStrategy* strategy = static_cast<BRImportVolumeGridView*>(b.grid)->stub()->currentViewStrategy();
    EXPECT_EQ(strategy->type(), kBRViewStrategyImportVolume);
    const bool allowed[] = {
        strategy->canCopy(),           strategy->canPaste(),       strategy->canDelete(),
        strategy->canRename(),         strategy->canAddToAlbum(),  strategy->canExport(),
        strategy->canPrint(),          strategy->canQuickExport(), strategy->canSetColorLabel(),
        strategy->canEditExternally(), strategy->canSetPreview()};
    for (bool a : allowed)
        EXPECT_FALSE(a);
    EXPECT_EQ(b.controller()->editHandler()->rotateItems(keys, true), kVXErrNotSupported);
    EXPECT_EQ(b.controller()->editHandler()->deleteItems(keys), kVXErrNotSupported);
    EXPECT_EQ(b.controller()->editHandler()->renameItem(keys[0], "x"), kVXErrNotSupported);
    EXPECT_EQ(b.controller()->editHandler()->applyMetadata(keys, BItemMetadataParams(), false),
              kVXErrNotSupported);
    // A source without a path shows nothing.
    auto* empty = new BRImportSource();
    EXPECT_EQ(b.grid->open(empty), kVXErrBadArgument);
    empty->Release();
}

// What a chosen folder shows with "Include Subfolders" off (a new user's
// default): a card and the DCIM folder itself show the photos in their
// camera folders; a plain folder shows its own files only, its subfolders'
// once the box is ticked.
TEST(ImportBrowsers, ACardChosenAsAFolderShowsItsCameraFoldersPhotosWithSubfoldersOff) {
    QTemporaryDir tmp;
    const QString card = tmp.path() + "/CARD", plain = tmp.path() + "/Plain";
    for (const QString& f : {card + "/DCIM/100TEST/IMG_0001.JPG", card + "/DCIM/101TEST/IMG_0002.JPG",
                             plain + "/own.jpg", plain + "/sub/deeper.jpg"}) {
        QDir().mkpath(QFileInfo(f).path());
        ASSERT_EQ(scalora_test::writePhotoFixture("jpg", f, {}), "") << f.toStdString();
    }
    const struct {
        QString folder;
        int shownWithout, shownWith;
    } rows[] = {{card, 2, 2}, {card + "/DCIM", 2, 2}, {plain, 1, 2}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.folder.toStdString());
        Browser b(nullptr);
        ASSERT_EQ(b.manager->setFolderSource(VXQtPath(r.folder, true)), kVXNoErr);
        IBRImportSourceManager::SourceList list;
        b.manager->volumeSources(&list);
        ASSERT_EQ(list.size(), 1u);
        b.grid = BRImportGridView::createForSource(list[0], b.view, b.manager, &b.dialog);
        ASSERT_TRUE(b.grid);
        ASSERT_EQ(b.grid->open(list[0]), kVXNoErr);
        for (BRImportSource* s : list)
            s->Release();
        b.grid->importController()->setIncludeSubfolders(false);
        EXPECT_EQ(b.names().size(), r.shownWithout) << b.names().join(",").toStdString();
        b.grid->importController()->setIncludeSubfolders(true);
        EXPECT_EQ(b.names().size(), r.shownWith) << b.names().join(",").toStdString();
    }
}
