// The browse chooser over a real catalog in a temporary folder, with extras
// folders of its own: its controller shows folders with their breadcrumbs,
// opens folders and chooses photos on a double click, keeps extras mode's
// writes inside the user's extras, refuses bad and missing folders without
// losing its place; the chooser adds or cancels, opens where the last one
// closed and carries its column count over. Also the virtual Extras folder
// of the catalog, the folder-preview discovery thread and the browse
// services' answers.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>

#include <unistd.h>

#include "../../../../bench/support/benchphoto.h"
#include "brbreadcrumbmgr.h"
#include "brfolderpreviewdiscoverythread.h"
#include "brgridcontroller.h"
#include "brmodeladaptor.h"
#include "brviewlocation.h"
#include "qt_pump.h"
#include "sxsettings.h"
#include "sxbrowsechooser.h"
#include "sxbrowsechoosercontroller.h"
#include "sxbrowseservices.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/imaging/VXImage.h"
#include "vx/widgets/TessolBrowseOptionsBar.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolSmallBigSliderWidget.h"
#include "catalog_fixture.h"

using scalora_test::pumpFor;
using scalora_test::pumpUntil;

namespace {

// Every file and folder under a root, relative to it.
QSet<QString> listTree(const QString& root) {
    QSet<QString> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.insert(QDir(root).relativeFilePath(it.next()));
    return entries;
}

QStringList crumbTexts(TessolBrowseOptionsBar* bar) {
    QStringList texts;
    for (const auto& crumb : bar->breadcrumbs())
        texts << crumb.first;
    return texts;
}

class BrowseChooser : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.path() + "/store"), kVXNoErr);

        // Photos with a sub-folder, and the two extras roots.
        QDir().mkpath(photos() + "/sub");
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(benchphoto::writeJpeg(photos() + QString("/p%1.jpg").arg(i), 96, 64));
        ASSERT_TRUE(benchphoto::writeJpeg(photos() + "/sub/inside.jpg", 96, 64));
        QDir().mkpath(installedExtras() + "/Textures");
        ASSERT_TRUE(benchphoto::writeJpeg(installedExtras() + "/Textures/grain.jpg", 96, 64));
        QDir().mkpath(userExtras());
        const QString installed = installedExtras();
        const QString user = userExtras();
        SXBrowseChooserController::setExtrasFolderProvider(
            [installed, user](bool mine) { return VXQtPath(mine ? user : installed, true); });

        ASSERT_EQ(catalog()->discoverFolder(VXQtPath(photos(), true), &mPhotosKey), kVXNoErr);
        SXSettings::sharedInstance()->setChooseFileDialogGridSize(0);
    }
    void TearDown() override {
        TessolDialogSeam::setResponder({});
        TessolDialogSeam::setValueResponder({});
        if (BRFolderPreviewDiscoveryThread* thread = BRFolderPreviewDiscoveryThread::existingInstance()) {
            thread->waitIdle(10000);
        }
        SXBrowseChooserController::setExtrasFolderProvider({});
        catalog()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }

    static VXExploreService* catalog() { return VXExploreService::sharedInstance(); }
    QString photos() const { return mDir.path() + "/photos"; }
    QString installedExtras() const { return mDir.path() + "/share/Varnel Extras"; }
    QString userExtras() const { return mDir.path() + "/mine/My Extras"; }
    VXExploreKey folderKey(const QString& path) {
        VXExploreKey key;
        catalog()->discoverFolder(VXQtPath(path, true), &key);
        return key;
    }
    VXExploreKey keyOf(const QString& path) {
        VXExploreKey key;
        catalog()->keyFromPath(VXQtPath(path), &key);
        return key;
    }
    static QStringList paths(QList<VXPhotoLocation*>& locations) {
        QStringList out;
        for (VXPhotoLocation* l : locations) {
            out << QFileInfo(l->path().toString()).fileName();
            l->Release();
        }
        locations.clear();
        out.sort();
        return out;
    }
    // Runs choose with `act` called once the chooser's own loop runs.
    static bool runChooser(SXBrowseChooser& chooser, const VXExploreKey& start, QList<VXPhotoLocation*>& out,
                           std::function<void(SXBrowseChooser&)> act) {
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, &chooser, [&chooser, &poll, act] {
            if (!chooser.isRunning()) return;
            poll.stop();
            act(chooser);
        });
        poll.start();
        return chooser.choose(start, out);
    }

    QTemporaryDir mDir;
    VXExploreKey mPhotosKey;
};

// A real folder: the sub-folder first then the photos, the trail ends at
// the folder, a double click on the sub-folder opens it and a double click
// on a photo closes with it; the arrows move the selection.
TEST_F(BrowseChooser, ControllerShowsOpensAndChooses) {
    SXBrowseChooser chooser;
    SXBrowseChooserController* c = chooser.controller();
    ASSERT_EQ(c->showDirectory(mPhotosKey, false), kVXNoErr);
    BRGridController* grid = c->gridController();
    const QList<VXExploreKey> keys = grid->keys();
    ASSERT_EQ(keys.size(), 5);
    const VXExploreKey sub = folderKey(photos() + "/sub");
    ASSERT_TRUE(keys.contains(sub));
    EXPECT_FALSE(c->extrasMode());
    const QStringList trail = crumbTexts(c->optionsBar());
    ASSERT_FALSE(trail.isEmpty());
    EXPECT_EQ(trail.last(), QStringLiteral("photos"));
    EXPECT_EQ(c->optionsBar()->breadcrumbs().last().second, c->currentKey());

    // The view location is the controller's own, following the folder
    // (callers do not release it, so none is made per call).
    BRViewLocation* location = c->viewLocation();
    EXPECT_EQ(location->key(), mPhotosKey);
    EXPECT_EQ(c->viewLocation(), location);

    QSignalSpy closed(c, &SXBrowseChooserController::close);
    c->onDoubleClick(sub);
    EXPECT_EQ(closed.count(), 0);
    EXPECT_EQ(c->currentKey(), sub);
    EXPECT_EQ(c->viewLocation()->key(), sub);
    EXPECT_EQ(crumbTexts(c->optionsBar()).mid(trail.size() - 1),
              (QStringList{QStringLiteral("photos"), QStringLiteral("sub")}));
    ASSERT_EQ(grid->keys().size(), 1);
    // A breadcrumb click goes back up.
    ASSERT_TRUE(c->optionsBar()->clickBreadcrumb(trail.size() - 1));
    EXPECT_EQ(c->currentKey(), mPhotosKey);

    const QList<VXExploreKey> again = grid->keys();
    grid->selectBrowseItem(again.at(1), true, 1);
    c->onRightArrowClicked();
    EXPECT_EQ(grid->mostSelectedKey(), again.at(2));
    c->onLeftArrowClicked();
    EXPECT_EQ(grid->mostSelectedKey(), again.at(1));
    ASSERT_NE(again.at(1), sub);
    c->onDoubleClick(again.at(1));
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(c->currentKey(), mPhotosKey);
}

// The chooser answers the selected photos on Add (folders left out), and
// nothing on Cancel, the frame's Escape or the controller's close after a
// cancel.
TEST_F(BrowseChooser, AddReturnsTheChosenPhotosAndCancelReturnsNothing) {
    {
        SXBrowseChooser chooser;
        QList<VXPhotoLocation*> chosen;
        const bool added = runChooser(chooser, mPhotosKey, chosen, [](SXBrowseChooser& ch) {
            ch.controller()->gridController()->selectAllBrowseItems();
            ch.onAddLayer();
        });
        EXPECT_TRUE(added);
        EXPECT_EQ(paths(chosen), (QStringList{"p0.jpg", "p1.jpg", "p2.jpg", "p3.jpg"}));
    }
    const std::vector<std::function<void(SXBrowseChooser&)>> cancels = {
        [](SXBrowseChooser& ch) { ch.onCancel(); },
        // Escape and the close button close the shown frame.
        [](SXBrowseChooser& ch) {
            pumpUntil([&ch] { return ch.isModalOpen(); }, 5000);
            ch.closeModal();
        },
    };
    for (const auto& cancel : cancels) {
        SXBrowseChooser chooser;
        QList<VXPhotoLocation*> chosen;
        const bool added = runChooser(chooser, mPhotosKey, chosen, [cancel](SXBrowseChooser& ch) {
            ch.controller()->gridController()->selectAllBrowseItems();
            cancel(ch);
        });
        EXPECT_FALSE(added);
        EXPECT_TRUE(chosen.isEmpty());
    }
}

// An Add that comes while the chooser still reads its first folder (events
// run meanwhile) ends the chooser as soon as its loop would start.
TEST_F(BrowseChooser, AnAddBeforeTheLoopRunsIsNotLost) {
    SXBrowseChooser chooser;
    BRGridController* grid = chooser.controller()->gridController();
    bool once = false;
    QObject::connect(grid, &TessolBrowserController::visibleKeysChanged, &chooser, [&] {
        if (once || grid->keys().isEmpty()) return;
        once = true;
        EXPECT_FALSE(chooser.isRunning());
        grid->selectAllBrowseItems();
        chooser.onAddLayer();
    });
    QList<VXPhotoLocation*> chosen;
    QTimer guard; // a lost Add would leave the loop running: cancel it
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &chooser, &SXBrowseChooser::onCancel);
    guard.start(5000);
    EXPECT_TRUE(chooser.choose(mPhotosKey, chosen));
    EXPECT_TRUE(once);
    EXPECT_TRUE(guard.isActive());
    EXPECT_EQ(paths(chosen).size(), 4);
}

// The second chooser opens where the first one was closed, whatever start
// key it is given; that start key is still where Folders returns from the
// extras.
TEST_F(BrowseChooser, TheNextChooserOpensWhereTheLastClosed) {
    const VXExploreKey sub = folderKey(photos() + "/sub");
    {
        SXBrowseChooser chooser;
        QList<VXPhotoLocation*> chosen;
        runChooser(chooser, mPhotosKey, chosen, [sub](SXBrowseChooser& ch) {
            ch.controller()->onDoubleClick(sub);
            ch.onCancel();
        });
    }
    EXPECT_EQ(SXBrowseChooser::lastChooserKey(), sub);
    SXBrowseChooser chooser;
    QList<VXPhotoLocation*> chosen;
    VXExploreKey shown;
    const bool added = runChooser(chooser, mPhotosKey, chosen, [&shown](SXBrowseChooser& ch) {
        shown = ch.controller()->currentKey();
        ch.controller()->gridController()->selectAllBrowseItems();
        ch.onAddLayer();
    });
    EXPECT_TRUE(added);
    EXPECT_EQ(shown, sub);
    EXPECT_EQ(chooser.folderKey(), mPhotosKey);
    EXPECT_EQ(paths(chosen), QStringList{"inside.jpg"});
    EXPECT_TRUE(chooser.foldersButton()->isChecked());
    // Extras and back: Folders returns to the folder shown before.
    chooser.onExtrasClicked();
    EXPECT_TRUE(chooser.extrasButton()->isChecked());
    EXPECT_EQ(chooser.controller()->currentKey(), SXBrowseChooser::extrasRootKey());
    chooser.onFoldersClicked();
    EXPECT_EQ(chooser.controller()->currentKey(), sub);
    EXPECT_TRUE(chooser.foldersButton()->isChecked());
}

// The column count set with the slider is stored when the chooser closes
// and used by the next one; with none stored, the browse grid's last
// setting is used.
TEST_F(BrowseChooser, TheColumnCountIsStoredAtCloseAndReused) {
    SXSettings* settings = SXSettings::sharedInstance();
    settings->setLastBrowseGridSetting(6);
    QWidget parent;
    parent.resize(1400, 900); // room for up to 6 columns
    {
        SXBrowseChooser chooser(&parent);
        EXPECT_EQ(chooser.ui().mColumnCountSlider->value(), 6);
        chooser.ui().mColumnCountSlider->setValue(4);
        EXPECT_EQ(chooser.controller()->gridController()->numColumns(), 4);
    }
    EXPECT_EQ(settings->chooseFileDialogGridSize(), 4);
    SXBrowseChooser next(&parent);
    EXPECT_EQ(next.ui().mColumnCountSlider->value(), 4);
    EXPECT_EQ(next.controller()->gridController()->numColumns(), 4);
}

// Size and zoom range follow the parent: three quarters of it (each
// quarter rounded half away from zero), one column per 153 pixels, 12 at
// most, the slider's own minimum at least.
TEST_F(BrowseChooser, SizeAndZoomRangeFollowTheParent) {
    struct Row {
        QSize parent;
        QSize frame;
        int maximum;
    };
    const Row rows[] = {
        {{1000, 800}, {750, 600}, 4},    {{1002, 802}, {753, 603}, 4},     {{2448, 1000}, {1836, 750}, 12},
        {{2444, 1000}, {1833, 750}, 11}, {{4000, 2000}, {3000, 1500}, 12}, {{200, 100}, {150, 75}, 3},
    };
    for (const Row& r : rows) {
        const QSize frame = SXBrowseChooser::frameSizeFor(r.parent);
        EXPECT_EQ(frame, r.frame) << r.parent.width();
        EXPECT_EQ(SXBrowseChooser::sliderMaximumFor(frame.width()), r.maximum) << r.parent.width();
    }
    QWidget parent;
    parent.resize(1000, 800);
    SXBrowseChooser chooser(&parent);
    EXPECT_EQ(chooser.ui().mColumnCountSlider->maximum(), 4);
}

// The virtual Extras root shows both extras folders under their names and a
// single "Extras" crumb; inside an extras folder the trail starts at the
// root, its "Extras" crumb (and the current crumb) return to the root.
// Showing the user's extras makes its missing sub-folders there and
// nowhere else; the installed extras are only read.
TEST_F(BrowseChooser, ExtrasModeWritesOnlyInsideTheUsersExtras) {
    const QSet<QString> before = listTree(mDir.path());
    SXBrowseChooser chooser;
    SXBrowseChooserController* c = chooser.controller();
    const VXExploreKey root = SXBrowseChooser::extrasRootKey();
    ASSERT_TRUE(root.isValid());
    ASSERT_EQ(c->showDirectory(root, true), kVXNoErr);
    EXPECT_TRUE(c->extrasMode());
    EXPECT_EQ(crumbTexts(c->optionsBar()), QStringList{"Extras"});
    QStringList labels;
    for (const VXExploreKey& k : c->gridController()->keys())
        labels << c->browserModel()->labelForItem(k, TessolBrowserLabelType(3));
    labels.sort();
    EXPECT_EQ(labels, (QStringList{"My Extras", "Varnel Extras"}));

    // The installed extras: shown, nothing made.
    const VXExploreKey installed = folderKey(installedExtras());
    ASSERT_EQ(c->showDirectory(installed, false), kVXNoErr);
    EXPECT_TRUE(c->extrasMode());
    EXPECT_EQ(crumbTexts(c->optionsBar()), (QStringList{"Extras", "Varnel Extras"}));
    EXPECT_EQ(listTree(installedExtras()), (QSet<QString>{"Textures", "Textures/grain.jpg"}));

    const VXExploreKey user = folderKey(userExtras());
    ASSERT_EQ(c->showDirectory(user, false), kVXNoErr);
    for (const QString& name : SXBrowseChooserController::extrasSubfolderNames())
        EXPECT_TRUE(QFileInfo(userExtras() + "/" + name).isDir()) << name.toStdString();
    // Nothing else changed on disk but the user's extras (and the catalog).
    QSet<QString> added = listTree(mDir.path()) - before;
    for (auto it = added.begin(); it != added.end();) {
        if (it->startsWith("mine/My Extras/") || it->startsWith("store"))
            it = added.erase(it);
        else
            ++it;
    }
    EXPECT_TRUE(added.isEmpty()) << added.values().join(", ").toStdString();

    // Back to the root: the current crumb, then the "Extras" crumb.
    c->jumpToDirSlot(c->optionsBar()->breadcrumbs().last().second);
    EXPECT_EQ(c->currentKey(), root);
    ASSERT_EQ(c->showDirectory(folderKey(userExtras() + "/Textures"), false), kVXNoErr);
    EXPECT_EQ(crumbTexts(c->optionsBar()), (QStringList{"Extras", "My Extras", "Textures"}));
    ASSERT_TRUE(c->optionsBar()->clickBreadcrumb(0));
    EXPECT_EQ(c->currentKey(), root);
    // In extras mode the small copies and colour tables stay out of the
    // grid; elsewhere a folder of that name is listed like any other.
    QDir().mkpath(installedExtras() + "/Textures/Small");
    QDir().mkpath(installedExtras() + "/Textures/LUTs");
    QDir().mkpath(photos() + "/Small");
    ASSERT_EQ(c->showDirectory(folderKey(installedExtras() + "/Textures"), false), kVXNoErr);
    EXPECT_EQ(c->gridController()->keys(),
              QList<VXExploreKey>{keyOf(installedExtras() + "/Textures/grain.jpg")});
    ASSERT_EQ(c->showDirectory(mPhotosKey, false), kVXNoErr);
    EXPECT_TRUE(c->gridController()->keys().contains(folderKey(photos() + "/Small")));
    // A folder whose name only begins like the user's extras folder is not
    // inside it: no extras mode, nothing made in it.
    QDir().mkpath(userExtras() + " Old");
    ASSERT_EQ(c->showDirectory(folderKey(userExtras() + " Old"), false), kVXNoErr);
    EXPECT_FALSE(c->extrasMode());
    EXPECT_TRUE(listTree(userExtras() + " Old").isEmpty());
    // A path inside either extras folder selects the Extras toggle.
    ASSERT_EQ(chooser.showLocation(installed), kVXNoErr);
    EXPECT_TRUE(chooser.extrasButton()->isChecked());
    ASSERT_EQ(chooser.showLocation(mPhotosKey), kVXNoErr);
    EXPECT_TRUE(chooser.foldersButton()->isChecked());
    EXPECT_FALSE(c->extrasMode());
}

// Bad input: an empty key, a key the catalog does not know and a folder
// gone from disk are refused with a code, and the chooser keeps showing
// what it showed. A folder picked with Browse... that cannot be shown
// tells the user, and the chooser stays where it was.
TEST_F(BrowseChooser, BadAndMissingFoldersGiveAClearError) {
    SXBrowseChooser chooser;
    SXBrowseChooserController* c = chooser.controller();
    ASSERT_EQ(c->showDirectory(mPhotosKey, false), kVXNoErr);
    const QList<VXExploreKey> shown = c->gridController()->keys();

    const QString gone = mDir.path() + "/gone";
    QDir().mkpath(gone);
    const VXExploreKey goneKey = folderKey(gone);
    ASSERT_TRUE(goneKey.isValid());
    QDir(gone).removeRecursively();
    VXExploreKey unknown(QStringLiteral("no-such-guid"), VXExploreKey::kOriginCatalog, kVXExploreItemFolder);
    unknown.setGuid(true);
    for (const VXExploreKey& bad : {VXExploreKey(), unknown, goneKey}) {
        EXPECT_NE(c->showDirectory(bad, false), kVXNoErr) << bad.show().toStdString();
        EXPECT_EQ(c->currentKey(), mPhotosKey);
        EXPECT_EQ(c->gridController()->keys(), shown);
    }

    QStringList told;
    TessolDialogSeam::setResponder([&told](const TessolDialogRequest& r) {
        told << r.text;
        return int(QMessageBox::Ok);
    });
    const auto pick = [](const QString& folder) {
        TessolDialogSeam::setValueResponder([folder](const TessolValueDialogRequest& r, QVariant* value) {
            if (r.kind != QLatin1String("folder")) return false;
            *value = folder;
            return true;
        });
    };
    pick(gone + "/deeper");
    chooser.onBrowse();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().startsWith("The location could not be opened. Error: "))
        << told.first().toStdString();
    EXPECT_EQ(c->currentKey(), mPhotosKey);
    // A good folder picked with Browse... is shown.
    pick(photos() + "/sub");
    chooser.onBrowse();
    EXPECT_EQ(told.size(), 1);
    EXPECT_EQ(c->currentKey(), folderKey(photos() + "/sub"));
}

// The discovery thread catalogues a folder, finds a photo in it (or below
// it), stores it as the folder's preview photo and hands it to the
// callback; a cleared callback is not called again.
TEST_F(BrowseChooser, FolderPreviewDiscoveryFindsAPhotoForEachFolder) {
    QDir().mkpath(mDir.path() + "/deep/a/b");
    ASSERT_TRUE(benchphoto::writeJpeg(mDir.path() + "/deep/a/b/far.jpg", 64, 48));
    QDir().mkpath(mDir.path() + "/empty");
    const VXExploreKey deep = folderKey(mDir.path() + "/deep");
    const VXExploreKey empty = folderKey(mDir.path() + "/empty");
    QObject target;
    std::atomic<int> calls{0};
    QMutex lock;
    QMap<VXExploreKey, QString> found;
    BRFolderPreviewDiscoveryThread* thread = BRFolderPreviewDiscoveryThread::setCallback(
        &target, [&](VXExploreBaseItem* photo, const VXExploreKey& folder) {
            QMutexLocker g(&lock);
            found.insert(folder, QFileInfo(photo->path().toString()).fileName());
            calls.fetch_add(1);
        });
    ASSERT_NE(thread, nullptr);
    BRFolderPreviewDiscoveryThread::discover({mPhotosKey, deep, empty});
    ASSERT_TRUE(thread->waitIdle(20000));
    {
        QMutexLocker g(&lock);
        EXPECT_EQ(found.value(mPhotosKey), QStringLiteral("p0.jpg"));
        EXPECT_EQ(found.value(deep), QStringLiteral("far.jpg"));
        EXPECT_FALSE(found.contains(empty));
    }
    VXExploreFolder* folder = nullptr;
    ASSERT_EQ(catalog()->readFolderCopy(deep, &folder), kVXNoErr);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->previewPhoto(), keyOf(mDir.path() + "/deep/a/b/far.jpg"));
    folder->Release();

    BRFolderPreviewDiscoveryThread::clearCallback(&target);
    const int before = calls.load();
    BRFolderPreviewDiscoveryThread::discover({mPhotosKey});
    ASSERT_TRUE(thread->waitIdle(20000));
    EXPECT_EQ(calls.load(), before);
}

// The catalog's virtual folders: no path, their children as added, kept
// out of the folder tree, answered again from a fresh read.
TEST_F(BrowseChooser, AVirtualCatalogFolderListsItsChildren) {
    auto* root = static_cast<VXExploreFolder*>(VXExploreBaseItem::create(kVXExploreItemFolder));
    root->setName("Virtual");
    root->setVirtual(true);
    VXExploreBaseItem* child = nullptr;
    ASSERT_EQ(catalog()->readCopy(mPhotosKey, 0, &child), kVXNoErr);
    child->setAlternateName("Shown As");
    root->addChild(child);
    child->Release();
    ASSERT_EQ(catalog()->update(root, 0, QString()), kVXNoErr);
    const VXExploreKey key = root->key();
    root->Release();

    VXQtPath path;
    EXPECT_EQ(catalog()->pathFromKey(key, &path), kVXNoErr);
    EXPECT_TRUE(path.isEmpty());
    QList<VXExploreKey> keys;
    ASSERT_EQ(catalog()->childFolders(key, &keys), kVXNoErr);
    EXPECT_EQ(keys, QList<VXExploreKey>{mPhotosKey});
    ASSERT_EQ(catalog()->getChildren(key, &keys), kVXNoErr);
    EXPECT_EQ(keys, QList<VXExploreKey>{mPhotosKey});
    EXPECT_EQ(catalog()->exists(key), kVXNoErr);
    ASSERT_EQ(catalog()->childFolders(VXExploreKey(), &keys), kVXNoErr);
    EXPECT_FALSE(keys.contains(key));
    VXExploreBaseItem* again = nullptr;
    ASSERT_EQ(catalog()->readCopy(mPhotosKey, 0, &again), kVXNoErr);
    EXPECT_EQ(again->alternateName(), QStringLiteral("Shown As"));
    again->Release();
}

// The browse services without a browse module: refusals with their codes,
// never an image; the option flags round-trip.
TEST_F(BrowseChooser, BrowseServicesAnswerWithoutABrowseModule) {
    auto* services = new SXBrowseServices();
    VXImage* image = reinterpret_cast<VXImage*>(0x1);
    EXPECT_EQ(services->readCachedPreview(VXExploreKey(), 0, 0, QString(), &image), kVXErrBadArgument);
    EXPECT_EQ(image, nullptr);
    image = reinterpret_cast<VXImage*>(0x1);
    EXPECT_EQ(services->readCachedPreview(mPhotosKey, 0, 0, QString(), &image), kVXErrNullObject);
    EXPECT_EQ(image, nullptr);
    EXPECT_FALSE(services->gridContainsKey(mPhotosKey));
    EXPECT_FALSE(services->isInCurrentView(mPhotosKey));
    bool a = true, b = true;
    services->options(a, b);
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    services->setOptions(true, false);
    services->options(a, b);
    EXPECT_TRUE(a);
    EXPECT_FALSE(b);
    VXImage* out = nullptr;
    EXPECT_EQ(services->renderPreviewForPath(QString(), &out, 0, QString()), kVXErrBadArgument);
    EXPECT_EQ(services->renderPreviewForPath(photos() + "/p0.jpg", &out, 0, QString()), kVXErrNullObject)
        << "no browse plug-in";
    EXPECT_EQ(out, nullptr);
    QSize magic, fit;
    services->magicAndFitSizes(magic, fit);
    EXPECT_FALSE(magic.isEmpty());
    services->Release();
}

} // namespace

// Not a test: the chooser on a real screen (run under Xvfb) over a folder
// of 2,000 photos, hard links of the JPEGs named in SCALORA_CHOOSER_PHOTOS
// (colon-separated), with sub-folders; screenshots go to the folder named
// in SCALORA_CHOOSER_SHOTS. Run with --gtest_also_run_disabled_tests.
namespace {

class ChooserOnScreen : public BrowseChooser {};

void shot(QWidget* w, const QString& dir, const QString& name) {
    w->grab().save(dir + "/" + name + ".png");
}

} // namespace

TEST_F(ChooserOnScreen, DISABLED_TwoThousandPhotos) {
    const QStringList sources = qEnvironmentVariable("SCALORA_CHOOSER_PHOTOS").split(':', Qt::SkipEmptyParts);
    const QString shots = qEnvironmentVariable("SCALORA_CHOOSER_SHOTS");
    ASSERT_FALSE(sources.isEmpty());
    ASSERT_FALSE(shots.isEmpty());
    QDir().mkpath(shots);
    // 2,000 photos: 1,900 at the top, 25 in each of four sub-folders.
    const QString top = mDir.path() + "/Trip";
    int made = 0;
    QDir().mkpath(top);
    for (int i = 0; i < 1900; ++i, ++made)
        ASSERT_EQ(
            ::link(sources[i % sources.size()].toLocal8Bit().constData(),
                   QString("%1/IMG_%2.jpg").arg(top).arg(i, 4, 10, QChar('0')).toLocal8Bit().constData()),
            0);
    for (int s = 0; s < 4; ++s) {
        const QString sub = QString("%1/Day %2").arg(top).arg(s + 1);
        QDir().mkpath(sub);
        for (int i = 0; i < 25; ++i, ++made)
            ASSERT_EQ(
                ::link(sources[(i + s) % sources.size()].toLocal8Bit().constData(),
                       QString("%1/DSC_%2.jpg").arg(sub).arg(i, 3, 10, QChar('0')).toLocal8Bit().constData()),
                0);
    }
    ASSERT_EQ(made, 2000);
    const VXExploreKey topKey = folderKey(top);

    auto* svc = new VXPreviewSvc("Scalora", "sRGB IEC61966-2.1");
    VXPreviewSvc::setSharedInstance(svc);
    ASSERT_EQ(svc->resume(), kVXNoErr);

    QWidget window;
    window.setWindowTitle("Scalora");
    window.resize(1600, 1000);
    window.show();
    QList<VXPhotoLocation*> chosen;
    const VXExploreKey day2 = folderKey(top + "/Day 2");
    {
        SXBrowseChooser chooser(&window);
        // Each step runs from the chooser's own loop, after the one before
        // has settled (a step's widgets are gone before the next shot).
        struct Step {
            int delayMs;
            std::function<void(SXBrowseChooser&)> run;
        };
        const auto c = [](SXBrowseChooser& ch) { return ch.controller(); };
        std::vector<Step> steps = {
            {4500, [&](SXBrowseChooser& ch) { shot(&ch, shots, "1-thumbnails"); }},
            {0, [&](SXBrowseChooser& ch) { ch.ui().mColumnCountSlider->setValue(4); }},
            {3000, [&](SXBrowseChooser& ch) { shot(&ch, shots, "2-zoom-4-columns"); }},
            {0, [&](SXBrowseChooser& ch) { c(ch)->onDoubleClick(day2); }}, // as a double click on its cell
            {3000, [&](SXBrowseChooser& ch) { shot(&ch, shots, "3-into-day-2"); }},
            {0, [&](SXBrowseChooser& ch) { ch.onExtrasClicked(); }},
            {1500, [&](SXBrowseChooser& ch) { shot(&ch, shots, "4-extras-root"); }},
            {0, [&](SXBrowseChooser& ch) { c(ch)->onDoubleClick(folderKey(userExtras())); }},
            {1500, [&](SXBrowseChooser& ch) { shot(&ch, shots, "5-my-extras"); }},
            {0, [&](SXBrowseChooser& ch) { ch.onFoldersClicked(); }},
            {1500,
             [&](SXBrowseChooser& ch) {
                 BRGridController* grid = c(ch)->gridController();
                 grid->selectBrowseItems(grid->keys().mid(0, 3), true, 1);
             }},
            {800, [&](SXBrowseChooser& ch) { shot(&ch, shots, "6-three-selected"); }},
            {0, [&](SXBrowseChooser& ch) { ch.onAddLayer(); }},
        };
        size_t next = 0;
        std::function<void(SXBrowseChooser&)> runNext = [&](SXBrowseChooser& ch) {
            if (next >= steps.size()) return;
            const Step step = steps[next++];
            QTimer::singleShot(step.delayMs, &ch, [&ch, step, &runNext] {
                step.run(ch);
                runNext(ch);
            });
        };
        bool added = runChooser(chooser, topKey, chosen, runNext);
        EXPECT_TRUE(added);
        const QStringList names = paths(chosen);
        EXPECT_EQ(names.size(), 3);
        printf("added: %s\n", names.join(", ").toUtf8().constData());
        for (const QString& name : SXBrowseChooserController::extrasSubfolderNames())
            EXPECT_TRUE(QFileInfo(userExtras() + "/" + name).isDir());
        EXPECT_FALSE(QFileInfo(installedExtras() + "/Backgrounds").exists());
    }
    {
        SXBrowseChooser chooser(&window);
        VXExploreKey opened;
        runChooser(chooser, topKey, chosen, [&](SXBrowseChooser& ch) {
            QTimer::singleShot(3000, &ch, [&ch, &opened, &shots] {
                opened = ch.controller()->currentKey();
                shot(&ch, shots, "7-next-chooser-opens-where-last-closed");
                ch.onCancel();
            });
        });
        EXPECT_EQ(opened, day2);
    }
    svc->shutdown();
    VXPreviewSvc::setSharedInstance(nullptr);
    svc->Release();
}
