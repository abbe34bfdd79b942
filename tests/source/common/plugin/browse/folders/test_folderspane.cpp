// The folders tree over a real catalog: sections, natural order, roles,
// flags and drag data; scans, watcher reports, catalog removals and renames;
// the sources model's catalog operations; drives through a fake provider.
// A model tester watches every model that changes here.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QHBoxLayout>
#include <QImage>
#include <QMouseEvent>
#include <QStyle>
#include <QWidget>
#include <QStandardItemModel>

#include <atomic>
#include <memory>

#include "qt_pump.h"
#include "brfolderspanelog.h"
#include "brfolderspanemodel.h"
#include "brfolderspanemodelhiddenroot.h"
#include "brfolderspanemodelroots.h"
#include "brfolderspanescanthread.h"
#include "brfolderspaneutils.h"
#include "brimportsourcemanager.h"
#include "brfolderspanetreeview.h"
#include "SXStyledItemDelegate.h"
#include "sxtreeview.h"
#include "sxsettings.h"
#include "sxsourcesmodel.h"
#include "sxvolmgr.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/os/VXVolumes.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolKeyMimeType.h"
#include "unprivileged.h"

#include <sys/mount.h>

namespace {

// Model-tester complaints become test failures.
QStringList gTesterFailures;
// Holds the message handler that was installed before SetUp put captureTester in place.
// captureTester forwards to it and TearDown installs it again, so both must see the value of the
// running test.
QtMessageHandler gPreviousHandler = nullptr;
// Qt's message handler is a plain function pointer, so the complaints go to the global list and
// not to the fixture. The model tester is created in Warning mode and reports a broken model as a
// message containing "FAIL!"; such texts are kept, and all messages still go on to the earlier
// handler if there was one.
void captureTester(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.contains(QLatin1String("FAIL!"))) gTesterFailures << text;
    if (gPreviousHandler) gPreviousHandler(type, context, text);
}

void settlePane(int ms = 0) {
    scalora_test::pumpFor(ms);
}

// Gives a test a temporary folder with an empty catalog in "store", one fake volume and shared
// services that point at them. The usual order in a test is: make folders with mk, put them into
// the catalog, then call makeModel, because the model reads its sections in refreshSources.
class FoldersPane : public ::testing::Test {
protected:
    void SetUp() override {
        gTesterFailures.clear();
        // Installed before anything else is built, so complaints raised during the whole life of
        // the model are caught, those from its destruction in TearDown included.
        gPreviousHandler = qInstallMessageHandler(captureTester);
        ASSERT_TRUE(tmp.isValid());
        // The temporary folder may be reached through a symbolic link. Paths are compared as text
        // in many tests, so the resolved form is used from the start.
        root = QDir(tmp.path()).canonicalPath();
        QDir().mkpath(root + "/store");
        // The fixture keeps its own reference to the catalog besides the shared slot. TearDown
        // therefore clears the slot first and releases this reference afterwards.
        catalog = new VXExploreService();
        bool upgrade = false;
        ASSERT_EQ(catalog->open(VXQtPath(root + "/store", true), &upgrade), kVXNoErr);
        VXExploreService::setSharedInstance(catalog);
        // The scans pause the preview service while they read the disk, as
        // the application's do.
        auto* previews = new VXPreviewSvc(QStringLiteral("Scalora"), QStringLiteral("sRGB IEC61966-2.1"));
        VXPreviewSvc::setSharedInstance(previews);
        // Unlike the catalog, the preview service is not kept in a member: the fixture drops its
        // reference at once, and the service lives on through the shared slot until TearDown
        // clears that.
        previews->Release();
        // One volume holds the test's folder; tests add drives as they need.
        // (A volume at "/" would let the model tester, which walks every
        // row, read the whole machine.)
        VXVolumeInfo system;
        system.rootPath = root;
        system.name = "System";
        volumes.addVolume(system);
        VXVolumes::setProvider(&volumes);
        // With the three cloud services hidden, the Cloud Storage section has a header but no
        // rows, which the row counts in the tests rely on. The settings are one object for the
        // whole process, so TearDown empties the list again.
        SXSettings::sharedInstance()->setSourcesToHide({"Dropbox", "Google Drive", "OneDrive"});
    }
    void TearDown() override {
        // The model goes first, while the volume provider, the catalog and the preview service it
        // works with are still in place. Taking those away under a live model would leave it
        // calling into cleared slots.
        model.reset();
        VXVolumes::setProvider(nullptr);
        VXExploreService::setSharedInstance(nullptr);
        VXPreviewSvc::setSharedInstance(nullptr);
        catalog->Release();
        SXSettings::sharedInstance()->setSourcesToHide({});
        qInstallMessageHandler(gPreviousHandler);
        // Checked at the very end, so a complaint from any step of the test or from the model's
        // destruction fails the test, with the messages in the output.
        EXPECT_TRUE(gTesterFailures.isEmpty()) << gTesterFailures.join('\n').toStdString();
    }

    // Creates the folder with its missing parents and returns the absolute path. A folder that
    // exists already counts as success, so calls may overlap, such as "Photos/a" after "Photos".
    QString mk(const QString& rel) {
        const QString p = root + "/" + rel;
        EXPECT_TRUE(QDir().mkpath(p));
        return p;
    }
    // Builds the path without looking at the disk, so it can also name a folder that was renamed
    // away or was never there, such as "nowhere".
    VXQtPath folder(const QString& rel) { return VXQtPath(root + "/" + rel, true); }
    // Lets the catalog read a folder and everything below it, for tests that need keys of
    // sub-folders before the model has opened them. A failed ASSERT here leaves this helper but
    // not the test that called it.
    void exploreAll(const QString& rel) {
        QList<VXExploreKey> ignored;
        ASSERT_EQ(catalog->explore(folder(rel), kVXExploreOptionRecursive, &ignored), kVXNoErr);
    }
    void makeFavourite(const QString& rel) {
        VXExploreKey key;
        // The folder needs a catalog entry before it can carry the favourite mark. What is then
        // read is a copy: setting the mark on it changes nothing in the catalog until update
        // writes it back, and the copy has to be released here.
        ASSERT_EQ(catalog->discoverFolder(folder(rel), &key), kVXNoErr);
        VXExploreFolder* f = nullptr;
        ASSERT_EQ(catalog->readFolderCopy(key, &f), kVXNoErr);
        ASSERT_TRUE(f);
        f->setFavorite(true);
        ASSERT_EQ(catalog->update(f, kVXExploreWriteFolder, QString()), kVXNoErr);
        f->Release();
    }
    // The result code is dropped and the string starts empty, so this is meant for folders the
    // catalog has already met through catalogFolder, exploreAll or a similar call.
    QString guidOf(const QString& rel) {
        QString guid;
        catalog->guidFromPath(folder(rel), &guid);
        return guid;
    }
    BRFoldersPaneModel* makeModel() {
        model = std::make_unique<BRFoldersPaneModel>();
        // The tester is attached before refreshSources fills the tree, so the first row insertions
        // are checked too. It walks the rows by itself, which matters for tests that care about
        // what gets read.
        tester = std::make_unique<QAbstractItemModelTester>(
            model.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
        model->refreshSources();
        return model.get();
    }
    // A folder's rows, as the user sees them once they opened it (the model
    // follows an opened folder; a folder nobody opened reads nothing).
    void open(const QModelIndex& parent) {
        // An invalid parent stands for the invisible top level, which has no folder. It yields an
        // empty path, and nothing is registered for it.
        const VXQtPath path = parent.isValid() ? model->filePath(parent) : VXQtPath();
        if (!path.isEmpty()) model->addPathToFileWatcher(path);
    }
    // Registers the folder and counts right after, with no event loop in between. A test can
    // therefore see the rows that are there at this moment without letting scan results or timers
    // run.
    int openedRows(const QModelIndex& parent = QModelIndex()) {
        open(parent);
        return model->rowCount(parent);
    }
    QStringList childNames(const QModelIndex& parent) {
        open(parent);
        QStringList names;
        const int n = model->rowCount(parent);
        for (int i = 0; i < n; ++i)
            names << model->index(i, 0, parent).data().toString();
        return names;
    }
    QStringList topNames() { return childNames(QModelIndex()); }
    // Returns the first row with exactly this text, or an invalid index when there is none. An
    // invalid index used as a parent means the top level, so in a chained lookup a miss makes the
    // next call search the top rows; tests assert the final index where that matters.
    QModelIndex childNamed(const QModelIndex& parent, const QString& name) {
        open(parent);
        const int n = model->rowCount(parent);
        for (int i = 0; i < n; ++i)
            if (model->index(i, 0, parent).data().toString() == name) return model->index(i, 0, parent);
        return QModelIndex();
    }

    // Members are destroyed from the last to the first, so the temporary folder is deleted after
    // the objects declared below it are gone.
    QTemporaryDir tmp;
    QString root;
    VXExploreService* catalog = nullptr;
    // Held by value and registered by address, so TearDown has to unregister it before the fixture
    // is destroyed.
    VXFakeVolumeProvider volumes;
    std::unique_ptr<BRFoldersPaneModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// --- The tree ---------------------------------------------------------------

TEST_F(FoldersPane, SectionsComeInOrderWithTheirRootsAndHeadersComeOnce) {
    // The names tell natural order from plain text order: by text "img10" comes before "img2", by
    // number it comes after. The capital in "Img1" checks that case does not split the list while
    // the shown name stays as it is on disk.
    mk("Photos/img10");
    mk("Photos/img2");
    mk("Photos/Img1");
    mk("Trips");
    ASSERT_TRUE(SXSourcesModel::instance()->catalogFolder(folder("Photos"), 0));
    makeFavourite("Trips");
    VXVolumeInfo card;
    card.rootPath = root + "/card";
    card.name = "CARD";
    card.removable = true;
    mk("card");
    volumes.addVolume(card);
    makeModel();
    // Four headers and four roots make the eight rows counted below. "CARD" stands before "System"
    // although it was added to the provider later.
    EXPECT_EQ(topNames(), (QStringList{"Cataloged Folders", "Photos", "Favorites", "Trips", "Local Drives",
                                       "CARD", "System", "Cloud Storage"}));
    model->refreshSources(); // a second refresh adds no header and keeps the roots
    EXPECT_EQ(openedRows(), 8);
    // Types in the low four bits of the user role.
    QList<int> types;
    for (int i = 0; i < openedRows(); ++i)
        types << BRFoldersPaneModelNode::typeFromFlags(model->index(i, 0).data(Qt::UserRole).toUInt());
    // Read next to the names above: 2 is a header, 3 a cataloged root, 5 a favourite and 6 a
    // drive. The last 2 is the Cloud Storage header with no rows behind it.
    EXPECT_EQ(types, (QList<int>{2, 3, 2, 5, 2, 6, 6, 2}));
    // Natural order: digits by value, case ignored for ordering only.
    const QModelIndex photos = model->index(1, 0);
    EXPECT_EQ(childNames(photos), (QStringList{"Img1", "img2", "img10"}));
    EXPECT_EQ(model->filePath(model->index(2, 0, photos)), folder("Photos/img10"));
}

TEST_F(FoldersPane, RolesFlagsAndDragDataFollowTheNodeKind) {
    mk("Photos/a");
    ASSERT_TRUE(SXSourcesModel::instance()->catalogFolder(folder("Photos"), 0));
    makeModel();
    const QModelIndex header = model->index(0, 0);
    const QModelIndex catalogRoot = model->index(1, 0);
    ASSERT_EQ(openedRows(catalogRoot), 1);
    const QModelIndex child = model->index(0, 0, catalogRoot);
    // One row of the table: `on` lists flags that must be set and `off` flags that must be clear.
    // A flag in neither set is not checked, as with dropping on the child folder.
    struct Row {
        QModelIndex index;
        Qt::ItemFlags on, off;
    };
    const Row rows[] = {
        {header, Qt::ItemFlags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDropEnabled},
        {catalogRoot, Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDropEnabled,
         Qt::ItemIsDragEnabled},
        {child, Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled, Qt::ItemFlags()},
        {QModelIndex(), Qt::ItemIsDropEnabled,
         Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled},
    };
    for (const Row& r : rows) {
        // The mask keeps just the listed flags, so an empty set passes by itself: the header has
        // nothing in `on`, and for the child the check of `off` has nothing to look at.
        EXPECT_EQ(model->flags(r.index) & r.on, r.on) << r.index.data().toString().toStdString();
        EXPECT_EQ(model->flags(r.index) & r.off, Qt::ItemFlags()) << r.index.data().toString().toStdString();
    }
    // Badge roles every delegate reads; the cataloging flags (0x40 marks a
    // missing root only, which this one is not).
    EXPECT_EQ(child.data(BRFoldersPaneModel::kRoleBadgeValue).toInt(), 0);
    EXPECT_EQ(child.data(BRFoldersPaneModel::kRoleBadgeToolTip).toString(), QString());
    EXPECT_TRUE(catalogRoot.data(BRFoldersPaneModel::kRoleBadgeClickable).toBool());
    // The low four bits hold the type and the bits above them the state, so 3 with 0x20 reads 35
    // in all.
    EXPECT_EQ(catalogRoot.data(Qt::UserRole).toUInt(), 3u | 0x20u);
    EXPECT_EQ(child.data(Qt::UserRole).toUInt(), 8u | 0x20u);
    model->setCatalogingEntry(folder("Photos/a"), VXExploreKey());
    // An entry for the child "a" changes its root: bit 0x20 gives way to 0x10, while the type 3 in
    // the low bits stays. Comparing the whole number proves that both changed together.
    EXPECT_EQ(catalogRoot.data(Qt::UserRole).toUInt(), 3u | 0x10u);
    EXPECT_EQ(model->columnCount(child), 1);
    EXPECT_FALSE(model->index(0, 1, catalogRoot).isValid());
    // Rows run from 0 to the count minus one, so the count itself is the first row that must be
    // refused. The line above does the same for the columns, of which there is one.
    EXPECT_FALSE(model->index(openedRows(catalogRoot), 0, catalogRoot).isValid());
    // Drag data: the first folder's address and its catalog key only.
    std::unique_ptr<QMimeData> drag(model->mimeData({child, catalogRoot}));
    // Two rows were handed in, the child first, and one address comes out. The order of the list
    // decides which folder is dragged.
    ASSERT_EQ(drag->urls().size(), 1);
    EXPECT_EQ(drag->urls().first(), QUrl::fromLocalFile(root + "/Photos/a"));
    VXExploreKey key;
    ASSERT_EQ(catalog->keyFromPath(folder("Photos/a"), &key), kVXNoErr);
    // In the program's one key format, which the grid and the clipboard read.
    const QList<VXExploreKey> dragged =
        TessolKeyMimeType::parseMimePayload(drag->data(TessolKeyMimeType::kTessolMimeTypeId));
    ASSERT_EQ(dragged.size(), 1);
    EXPECT_EQ(dragged.first().value(), key.value());
    std::unique_ptr<QMimeData> none(model->mimeData({header}));
    // A header has no folder to drag. The call still has to return an object, which is read here
    // without a check, and that object carries no address.
    EXPECT_TRUE(none->urls().isEmpty());
    EXPECT_FALSE(model->isPublished(QModelIndex()));
}

TEST_F(FoldersPane, PublishingPassesDownAndTheActivityBadgeCycles) {
    mk("Photos/a/b");
    ASSERT_TRUE(SXSourcesModel::instance()->catalogFolder(folder("Photos"), 0));
    // The catalog learns the whole sub-tree first, so that "a" and "b" can be opened and looked up
    // as rows without waiting for a scan.
    exploreAll("Photos");
    makeModel();
    const QModelIndex photos = model->catalogFolderIndex(folder("Photos"));
    const QModelIndex a = childNamed(photos, "a");
    const QModelIndex b = childNamed(a, "b");
    ASSERT_TRUE(b.isValid());
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    model->setPublished(photos, true);
    EXPECT_TRUE(model->isPublished(a));
    EXPECT_TRUE(model->isPublished(b));
    EXPECT_EQ(photos.data(BRFoldersPaneModel::kRoleBadge).toInt(), 1);
    model->setPublishedDetail(photos, true);
    // The detail mark outranks the plain one: with both set the badge is 4 and no longer 1.
    EXPECT_EQ(photos.data(BRFoldersPaneModel::kRoleBadge).toInt(), 4);
    // Repeating the same value still announces one change, for the row itself. A second walk
    // through the sub-tree would add signals for "a" and "b" and make the difference larger than
    // one.
    const int before = changed.count();
    model->setPublished(photos, true); // the same value: no rows refreshed below
    EXPECT_EQ(changed.count(), before + 1);
    // The activity frame runs 7..14 and wraps; stopping all clears every row.
    model->startActivity(a);
    QList<int> frames;
    // Nine reads for eight frames: the frame is read before it is advanced, so the first entry is
    // the starting frame 7, the eighth is 14 and the ninth shows the jump back to 7.
    for (int i = 0; i < 9; ++i) {
        frames << a.data(BRFoldersPaneModel::kRoleBadge).toInt();
        model->advanceActivity(a);
    }
    EXPECT_EQ(frames, (QList<int>{7, 8, 9, 10, 11, 12, 13, 14, 7}));
    EXPECT_TRUE(a.data(BRFoldersPaneModel::kRoleActivity).toBool());
    // A second row is made active so that stopAllActivity has more than one to clear; "a" is still
    // running from above.
    model->startActivity(photos);
    model->stopAllActivity();
    EXPECT_FALSE(a.data(BRFoldersPaneModel::kRoleActivity).toBool());
    EXPECT_FALSE(photos.data(BRFoldersPaneModel::kRoleActivity).toBool());
    model->resetTopLevelLocalNodes();
    // The reset is asked of the top level but is checked two levels down, on "b", which had its
    // mark from "Photos".
    EXPECT_FALSE(model->isPublished(b));
}

TEST_F(FoldersPane, PathLookupsMatchWholeComponentsAndExactCase) {
    // The names are picked for the two traps: "a" is the beginning of "ab", and "b" and "B" differ
    // in case alone. The second pair needs a file system that tells them apart.
    mk("a/b");
    mk("ab/c");
    mk("a/B");
    ASSERT_TRUE(SXSourcesModel::instance()->catalogFolder(folder("a"), 0));
    ASSERT_TRUE(SXSourcesModel::instance()->catalogFolder(folder("ab"), 0));
    exploreAll("a");
    exploreAll("ab");
    makeModel();
    const QModelIndex a = model->catalogFolderIndex(folder("a"));
    ASSERT_TRUE(a.isValid());
    openedRows(a);
    // "/x/ab/c" is not inside "/x/a" although its text starts with it.
    EXPECT_EQ(model->nodeFromFullPath(folder("ab/c"), a), nullptr);
    // indexesForPath can find just rows that are loaded, so "ab" is opened before its child is
    // looked up.
    openedRows(model->catalogFolderIndex(folder("ab")));
    EXPECT_EQ(model->indexesForPath(folder("ab/c")).size(), 1);
    // Two folders that differ only in case are two rows.
    EXPECT_EQ(openedRows(a), 2);
    BRFoldersPaneModelNode* b = model->nodeFromFullPath(folder("a/b"), a);
    BRFoldersPaneModelNode* B = model->nodeFromFullPath(folder("a/B"), a);
    ASSERT_TRUE(b && B);
    EXPECT_NE(b, B);
    // The trailing slash makes the text longer than the root's own path, yet the lookup has to end
    // at the root itself and not look for a child without a name.
    EXPECT_EQ(model->nodeFromFullPath(VXQtPath(root + "/a/", true), a), model->nodeFromIndex(a));
    EXPECT_EQ(model->nodeFromKey(guidOf("a/B"), a), B);
    // Cataloging progress under a folder leaves a sibling with a longer name alone.
    model->setCatalogingEntry(folder("ab/c"), VXExploreKey());
    EXPECT_FALSE(model->hasCatalogingUnder(folder("a")));
    EXPECT_TRUE(model->takeProgressUnder(folder("a")).isEmpty());
    // The entry for "ab/c" is still there after takeProgressUnder was called for "a". Had the
    // match been made on the bare text, that call would have taken it and the count would be 0.
    EXPECT_EQ(model->catalogingEntryCount(), 1);
}

// --- Scans and synchronisation ---------------------------------------------

TEST_F(FoldersPane, ScanResultsWaitForTheTickAndForTheModalProgress) {
    mk("Photos/a");
    ASSERT_TRUE(SXSourcesModel::instance()->catalogFolder(folder("Photos"), 0));
    makeModel();
    bool progressRunning = true;
    // The probe captures the local flag by reference, so setting progressRunning to false further
    // down is all it takes to let the results through.
    model->setProgressRunningProbe([&] { return progressRunning; });
    model->activate();
    const QModelIndex photos = model->catalogFolderIndex(folder("Photos"));
    EXPECT_EQ(openedRows(photos), 1);
    mk("Photos/b");
    mk("Photos/c");
    QSignalSpy rows(model.get(), &BRFoldersPaneModel::rowCountChangedSignal);
    // The request goes straight to the node, with false as the first argument so that it is not
    // throttled. The same call with true is what gets dropped further down.
    model->nodeFromIndex(photos)->requestFileSystemScan(false, false);
    QElapsedTimer t;
    t.start();
    // Activation queued scans of its own: their results come in too.
    while ((!model->resultsTimer()->isActive() || !model->scanThread()->isIdle()) && t.elapsed() < 5000)
        settlePane(10);
    // Both conditions are needed before counting. With the thread still at work, another result
    // could arrive between the count and the tick, and the comparison with `waiting` would mean
    // nothing.
    ASSERT_TRUE(model->resultsTimer()->isActive());
    ASSERT_TRUE(model->scanThread()->isIdle());
    // The timer slot is called by hand. No events run from here to the second call, so the one
    // thing that differs between the two ticks is the flag.
    model->onProcessResultsTimer(); // held while the progress runs
    EXPECT_EQ(openedRows(photos), 1);
    EXPECT_EQ(rows.count(), 0);
    const int waiting = model->scanThread()->pendingResults();
    EXPECT_GE(waiting, 1);
    // takenResults is a running total that already holds what activation brought in, so the test
    // compares the difference. With 3 taken before and 2 waiting, at least 5 must be reached after
    // the tick.
    const int64_t taken = model->scanThread()->takenResults();
    progressRunning = false;
    model->onProcessResultsTimer(); // everything waiting, in one tick
    EXPECT_EQ(childNames(photos), (QStringList{"a", "b", "c"}));
    EXPECT_GE(rows.count(), 1);
    // (Scans the new rows ask for may already have results of their own.)
    EXPECT_GE(model->scanThread()->takenResults() - taken, waiting);
    // A throttled request inside the quiet time is dropped.
    BRFoldersPaneModelNode* node = model->nodeFromIndex(photos);
    // The time stamp of the last accepted request serves as evidence: a request that was let
    // through would have moved it.
    const int64_t stamp = node->lastScanRequest();
    node->requestFileSystemScan(true, false);
    EXPECT_EQ(node->lastScanRequest(), stamp);
    // Opening a row scans it at once and asks the pane to show it open.
    QSignalSpy expand(model.get(), &BRFoldersPaneModel::onPseudoExpandNodeSignal);
    ASSERT_TRUE(model->onNodeExpanded(photos));
    EXPECT_TRUE(model->isWatched(folder("Photos")));
    t.restart();
    // The loop takes the results in by itself through processResults, so it does not depend on the
    // timer's interval. It ends at the first signal or after five seconds.
    while (expand.isEmpty() && t.elapsed() < 5000) {
        settlePane(20);
        model->processResults();
    }
    ASSERT_EQ(expand.count(), 1);
    EXPECT_EQ(expand.first().first().value<QModelIndex>(), QModelIndex(photos));
    // Stops the scans and timers the test started with activate, while the locals used by the
    // probe are still alive.
    model->deactivate();
}

TEST_F(FoldersPane, WatcherReportsQueueOneRescanPerParentFolder) {
    mk("P/x");
    mk("P/y");
    mk("P/z");
    // The unnamed QFile is destroyed at the end of the statement and closes the file, which leaves
    // an empty file on disk. That is enough for telling a file from a folder.
    QFile(root + "/P/file.jpg").open(QIODevice::WriteOnly);
    makeModel(); // not active: requests wait in the queue
    // Building the model may already have queued scans, so the checks below compare with this
    // count and not with zero.
    const int before = model->scanThread()->pendingRequests();
    // Builds one watcher report. The first path is taken below the test's folder, but the second
    // one is used as given, which lets a test pass "relative", a text without any parent folder.
    auto report = [&](const QString& rel, int kind, const QString& second = QString()) {
        VXExploreDSPathResult r;
        r.path = VXQtPath(root + "/" + rel);
        if (!second.isEmpty()) r.secondPath = VXQtPath(second);
        r.changeType = kind;
        return r;
    };
    model->dataSourceChangedCallback({report("P/x", 2), report("P/y", 4), report("P/z", 2)},
                                     {"BRFoldersPaneModel"});
    // Three reports of two kinds name three children of "P", yet the queue grows by one: the
    // request is for the parent, and equal parents fall together.
    EXPECT_EQ(model->scanThread()->pendingRequests(), before + 1);
    // A request equal to a waiting one is served by it (a row opened
    // meanwhile is still shown open when that scan ends).
    auto* opened = new BRFoldersPaneScanRequestContext();
    opened->path = folder("P");
    opened->expandAfter = true;
    model->scanThread()->addPathToScan(opened);
    // The queue was handed a reference-counted object; the test gives up its own reference and
    // does not touch the request again. Its expandAfter mark is the only part the waiting request
    // did not have.
    opened->Release();
    EXPECT_EQ(model->scanThread()->pendingRequests(), before + 1);
    // Files, attribute-only changes and a rename without a parent queue nothing.
    model->dataSourceChangedCallback(
        {report("P/file.jpg", 2), report("Q/x", 1), report("Q/y", 0), report("gone", 5, "relative")},
        {"another"});
    EXPECT_EQ(model->scanThread()->pendingRequests(), before + 1);
    // A folder that went (no longer there to tell it was one) rescans its parent.
    model->dataSourceChangedCallback({report("R/vanished", 3)}, {"BRFoldersPaneModel"});
    // "R" was never created, so neither the folder nor its parent can be looked up on disk. The
    // request is queued all the same.
    EXPECT_EQ(model->scanThread()->pendingRequests(), before + 2);
}

TEST_F(FoldersPane, CatalogRemovalsTakeTheNodeOutOfEverySection) {
    mk("Photos/keep");
    mk("Photos/gone/deep");
    ASSERT_TRUE(SXSourcesModel::instance()->catalogFolder(folder("Photos"), 0));
    // The same folder is now a cataloged root and a favourite, so each folder below it can appear
    // in two places in the tree.
    makeFavourite("Photos");
    exploreAll("Photos");
    makeModel();
    const QModelIndex catRoot = model->catalogFolderIndex(folder("Photos"));
    // value(0) gives an invalid index for an empty list where an element access would fail, and
    // the assertion below then reports it.
    const QModelIndex favRoot = model->topLevelIndexesOfType(5).value(0);
    ASSERT_TRUE(favRoot.isValid());
    EXPECT_EQ(openedRows(catRoot), 2);
    EXPECT_EQ(openedRows(favRoot), 2);
    const QString gone = guidOf("Photos/gone");
    // A persistent index follows its row through changes and turns invalid once the row is
    // removed, which is what the last line of the test checks.
    const QPersistentModelIndex goneIndex = childNamed(catRoot, "gone");
    openedRows(goneIndex); // the sub-tree is loaded too
    EXPECT_EQ(model->indexesForKey(gone).size(), 2);
    VXExploreServiceChange removed;
    removed.type = kVXExploreChangeRemoved;
    removed.key = VXExploreKey(gone);
    removed.guid = gone;
    // Both start at -1 so that the 0 expected afterwards must have been written by the call. A
    // removal counts neither as a started nor as an ended run.
    int started = -1, ended = -1;
    model->newExploreMessagesSlot({removed}, &started, &ended);
    EXPECT_EQ(started, 0);
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(model->indexesForKey(gone).isEmpty());
    EXPECT_EQ(childNames(catRoot), QStringList{"keep"});
    EXPECT_EQ(childNames(favRoot), QStringList{"keep"});
    EXPECT_FALSE(goneIndex.isValid());
}

TEST_F(FoldersPane, CatalogingRunMessagesSetAndClearTheBadgesOfTheFolderAndItsRoot) {
    mk("Photos/a");
    mk("Photos/b");
    mk("Loose");
    ASSERT_TRUE(SXSourcesModel::instance()->catalogFolder(folder("Photos"), 0));
    exploreAll("Photos");
    exploreAll("Loose");
    makeModel();
    const QPersistentModelIndex catRoot = model->catalogFolderIndex(folder("Photos"));
    ASSERT_EQ(openedRows(catRoot), 2);
    const QPersistentModelIndex a = childNamed(catRoot, "a");
    const QPersistentModelIndex b = childNamed(catRoot, "b");
    // Sends the model one message about a run, as the catalog would. The progress alone picks the
    // kind: 0 is a start, 0.3 a step on the way and 1.0 the end. The folder must be known to the
    // catalog, since the message carries its key.
    auto run = [&](const QString& rel, double progress) {
        VXExploreServiceChange m;
        m.type = progress >= 1.0  ? kVXExploreChangeCatalogingEnded
                 : progress > 0.0 ? kVXExploreChangeCatalogingProgress
                                  : kVXExploreChangeCatalogingStarted;
        EXPECT_EQ(catalog->keyFromPath(folder(rel), &m.key), kVXNoErr);
        m.guid = m.key.value();
        m.progress = progress;
        int started = -1, ended = -1;
        model->newExploreMessagesSlot({m}, &started, &ended);
    };
    auto badge = [](const QModelIndex& i) { return i.data(BRFoldersPaneModel::kRoleBadge).toInt(); };
    // Tests the bit that the user role of a root carries while a run is going on somewhere below
    // it, whatever image the badge shows.
    auto below = [](const QModelIndex& i) { return (i.data(Qt::UserRole).toUInt() & 0x10u) != 0; };
    QSignalSpy repaints(model.get(), &QAbstractItemModel::dataChanged);
    // Two runs inside one catalogued folder: the root shows the latest
    // step and keeps its badge until the last of them ended.
    struct Step {
        // One step and what the three rows must show after it; -1 means no badge image. The steps
        // build on each other: in the third one "a" keeps 17 from its own 30 % while the root
        // moves on to the 19 of "b".
        const char* folder;
        double progress;
        int rootBadge, aBadge, bBadge;
        // Kept apart from the root's badge because the two can differ: after the first step the
        // root is busy and yet shows no image.
        bool rootBusy;
    };
    const Step steps[] = {
        {"Photos/a", 0.0, -1, -1, -1, true}, // started: marked, no image below 1 %
        {"Photos/a", 0.3, 17, 17, -1, true}, {"Photos/b", 0.6, 19, 17, 19, true},
        {"Photos/a", 1.0, 19, -1, 19, true}, {"Photos/b", 1.0, -1, -1, -1, false},
        {"Loose", 0.5, -1, -1, -1, false}, // outside every catalogued folder: no row shows it
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(QStringLiteral("%1 at %2").arg(s.folder).arg(s.progress).toStdString());
        // Cleared before each step, so a repaint caused by an earlier message cannot satisfy the
        // check at the end of this one.
        repaints.clear();
        run(s.folder, s.progress);
        EXPECT_EQ(badge(catRoot), s.rootBadge);
        EXPECT_EQ(badge(a), s.aBadge);
        EXPECT_EQ(badge(b), s.bBadge);
        EXPECT_EQ(below(catRoot), s.rootBusy);
        EXPECT_EQ(catRoot.data(BRFoldersPaneModel::kRoleBadgeClickable).toBool(), !s.rootBusy);
        // The step for "Loose" has no row to repaint, so no signal is demanded there.
        if (QString::fromLatin1(s.folder).startsWith("Photos")) {
            EXPECT_GT(repaints.count(), 0);
        }
    }
    // The last step left "Loose" at 50 % without an end message. A count of 0 therefore also shows
    // that a run outside the cataloged folders is not kept.
    EXPECT_EQ(model->catalogingEntryCount(), 0);
    EXPECT_FALSE(model->isCatalogingRoot(folder("Photos")));
    // A sub-folder's tool tip tells how far its run got.
    run("Photos/a", 0.375);
    EXPECT_EQ(a.data(Qt::ToolTipRole).toString(), "37.5% done");
    run("Photos/a", 1.0);
    // The end of the run brings back the ordinary tool tip, the folder's path with the platform's
    // separators. A leftover "37.5% done" would show that the entry was not cleared.
    EXPECT_EQ(a.data(Qt::ToolTipRole).toString(), QDir::toNativeSeparators(root + "/Photos/a"));
}

TEST_F(FoldersPane, RenamingAFolderMovesItsSubTreeResortsAndRewatches) {
    mk("A/B/inner");
    mk("A/D");
    ASSERT_TRUE(SXSourcesModel::instance()->catalogFolder(folder("A"), 0));
    exploreAll("A");
    makeModel();
    const QModelIndex a = model->catalogFolderIndex(folder("A"));
    // "B" is renamed to "E" below. That puts it behind "D", so the row has to move from 0 to 1 and
    // a mere change of text would not do.
    EXPECT_EQ(childNames(a), (QStringList{"B", "D"}));
    const QPersistentModelIndex b = childNamed(a, "B");
    openedRows(b);
    ASSERT_TRUE(model->nodeSelected(b)); // watched, as a folder the user opened
    ASSERT_TRUE(model->isWatched(folder("A/B")));
    // The order follows a real rename: first the disk, then the catalog, then the model. The key
    // is looked up by the old path, because the catalog knows the folder by that path until
    // moveItem has run.
    ASSERT_TRUE(QDir().rename(root + "/A/B", root + "/A/E"));
    VXExploreKey key;
    ASSERT_EQ(catalog->keyFromPath(folder("A/B"), &key), kVXNoErr);
    ASSERT_EQ(catalog->moveItem(key, folder("A/E"), "test"), kVXNoErr);
    model->onRenamePathsEnd({folder("A/B")}, {folder("A/E")});
    EXPECT_EQ(childNames(a), (QStringList{"D", "E"}));
    EXPECT_EQ(b.row(), 1); // the persistent index followed its row
    EXPECT_EQ(model->filePath(b), folder("A/E"));
    // The child was loaded before the rename and was not touched by it directly, so its path shows
    // that the new name reached the rows further down.
    EXPECT_EQ(model->filePath(model->index(0, 0, b)), folder("A/E/inner"));
    EXPECT_TRUE(model->isWatched(folder("A")));
    EXPECT_TRUE(model->isWatched(folder("A/E")));
    // The old path has to leave the list as well as the new one joining it; otherwise the tree
    // would stay registered for a folder that no longer exists.
    EXPECT_FALSE(model->isWatched(folder("A/B")));
    // Unregistering everything also forgets it, so a new registration counts.
    model->stopWatchingAll();
    EXPECT_TRUE(model->watchedPaths().isEmpty());
    EXPECT_EQ(model->addPathToFileWatcher(folder("A")), kVXNoErr);
    EXPECT_TRUE(model->isWatched(folder("A")));
}

TEST_F(FoldersPane, RemovedRowsHaveNoParentAndAReusedAddressIsLiveAgain) {
    mk("A/x");
    ASSERT_TRUE(SXSourcesModel::instance()->catalogFolder(folder("A"), 0));
    makeModel();
    const QModelIndex a = model->catalogFolderIndex(folder("A"));
    ASSERT_EQ(openedRows(a), 1);
    // After removeChildAtIndex this pointer is used as a mere address to ask the model about. It
    // must not be followed any more.
    BRFoldersPaneModelNode* x = model->nodeFromIndex(model->index(0, 0, a));
    // A plain index is kept on purpose. It is not updated when the row goes, so it still carries
    // the removed node's address, and parent() has to recognise that and return an invalid index.
    const QModelIndex stale = model->index(0, 0, a);
    model->nodeFromIndex(a)->removeChildAtIndex(0);
    EXPECT_TRUE(model->isRemovedNode(x));
    EXPECT_FALSE(model->parent(stale).isValid());
    // A node made at that address is a live node.
    model->recordRemovedNode(reinterpret_cast<BRFoldersPaneModelNode*>(model->nodeFromIndex(a)));
    // The record goes by address alone: a node that is alive and in the tree counts as removed as
    // soon as it is entered, and as live again once forgotten.
    EXPECT_TRUE(model->isRemovedNode(model->nodeFromIndex(a)));
    model->forgetRemovedNode(model->nodeFromIndex(a));
    // Naming a parent in the constructor does not put the node among the parent's children. It
    // stays with the test, which deletes it. The new node may or may not land on a freed address;
    // the answer has to be the same.
    auto* fresh = new BRFoldersPaneModelLocalNode(model->nodeFromIndex(a), "y");
    EXPECT_FALSE(model->isRemovedNode(fresh));
    delete fresh;
    // A refused duplicate stays the caller's.
    BRFoldersPaneModelNode* parent = model->nodeFromIndex(a);
    auto* one = new BRFoldersPaneModelLocalNode(parent, "dup");
    auto* two = new BRFoldersPaneModelLocalNode(parent, "dup");
    bool inserted = false;
    // A successful addChild returns the row and takes the node over, so `one` is not deleted here.
    // The second node has the same name and gets -1, and the test has to delete it.
    EXPECT_GE(parent->addChild(one, &inserted), 0);
    EXPECT_TRUE(inserted);
    EXPECT_EQ(parent->addChild(two, &inserted), -1);
    EXPECT_FALSE(inserted);
    delete two;
    // Rows of a node that is not in the tree are announced to nobody.
    const int topRows = openedRows();
    auto* detached = new BRFoldersPaneModelLocalNode(parent, "detached");
    // The inner node now belongs to `detached` and goes with it. No row may be announced for it,
    // as views know nothing of a node that hangs outside the tree.
    detached->adoptChild(new BRFoldersPaneModelLocalNode(detached, "inside"));
    EXPECT_EQ(detached->childCount(), 1);
    EXPECT_EQ(openedRows(), topRows);
    delete detached;
}

// --- Sources ------------------------------------------------------------------

TEST_F(FoldersPane, CatalogAndUncatalogRoundTripTheFolderState) {
    mk("Lib/sub");
    SXSourcesModel* sources = SXSourcesModel::instance();
    ASSERT_TRUE(sources->catalogFolder(folder("Lib"), kVXExploreCatalogPreviewMedium));
    // Reads a fresh copy of the folder on each call, so the checks see what the catalog has stored
    // and not an object changed earlier. The smart pointer's deleter calls Release, since the copy
    // is reference-counted.
    auto readFolder = [&](const QString& rel) {
        VXExploreKey key;
        EXPECT_EQ(catalog->keyFromPath(folder(rel), &key), kVXNoErr);
        VXExploreFolder* f = nullptr;
        EXPECT_EQ(catalog->readFolderCopy(key, &f), kVXNoErr);
        return std::unique_ptr<VXExploreFolder, void (*)(VXExploreFolder*)>(f, [](VXExploreFolder* p) {
            if (p) p->Release();
        });
    };
    {
        auto f = readFolder("Lib");
        ASSERT_TRUE(f);
        EXPECT_TRUE(f->catalog());
        EXPECT_TRUE(f->watched());
        EXPECT_EQ(f->catalogCount(), 1);
        EXPECT_EQ(f->watchCount(), 1);
        EXPECT_EQ(f->previewPolicy(), kVXExploreCatalogPreviewMedium);
    }
    // Starts at a value that is no policy, so a call that succeeds without writing its result is
    // noticed.
    int policy = -1;
    EXPECT_EQ(sources->previewSizePolicy(folder("Lib"), &policy), kVXNoErr);
    EXPECT_EQ(policy, kVXExploreCatalogPreviewMedium);
    EXPECT_EQ(sources->setPreviewSizePolicy(folder("Lib"), kVXExploreCatalogPreviewMinimal), kVXNoErr);
    EXPECT_EQ(readFolder("Lib")->previewPolicy(), kVXExploreCatalogPreviewMinimal);
    // catalogFolder takes 0 as its policy, as many tests here do, but changing the policy later
    // refuses it. "Lib/sub" on the next line is inside a cataloged folder and is still not found,
    // because the policy belongs to the root.
    EXPECT_EQ(sources->setPreviewSizePolicy(folder("Lib"), 0), kVXErrBadArgument);
    EXPECT_EQ(sources->setPreviewSizePolicy(folder("Lib/sub"), 1), kVXErrNotFound); // not a root
    // Watching resumed: a folder made now is reported to a watcher.
    EXPECT_EQ(sources->uncatalogFolder(folder("Lib")), kVXNoErr);
    {
        auto f = readFolder("Lib");
        EXPECT_FALSE(f->catalog());
        EXPECT_FALSE(f->watched());
        EXPECT_EQ(f->catalogCount(), 0);
    }
    // A folder the catalog has never met gives an error code, while cataloging an empty path
    // simply returns false.
    EXPECT_EQ(sources->uncatalogFolder(folder("nowhere")), kVXErrUnknown);
    EXPECT_FALSE(sources->catalogFolder(VXQtPath(), 0));
}

// Cataloging suspends the folder's watching while it writes, and resumes it
// on every way out: changes made afterwards are still reported.
TEST_F(FoldersPane, CatalogingLeavesTheFolderWatched) {
    mk("Lib");
    struct Observer : IVXExploreDSWatcherObserver {
        // Atomic because the reports may arrive on a thread of the watcher while the test's loop
        // reads the number.
        std::atomic<int> reports{0};
        void dataSourceChangedCallback(const QList<VXExploreDSPathResult>& r,
                                       const VXExploreDSClientInfo&) override {
            reports += r.size();
        }
    } observer;
    bool watching = false;
    IVXExploreWatcher* watcher = catalog->dataSourceWatcher();
    ASSERT_EQ(watcher->watchPath(folder("Lib"), &observer, 0, true, "test", &watching), kVXNoErr);
    // Makes a folder and waits until at least one more report has come in, for up to eight
    // seconds. Each call needs a name that does not exist yet, since creating an existing folder
    // changes nothing on disk and would run into the time limit.
    auto reported = [&](const QString& rel) {
        const int before = observer.reports;
        mk(rel);
        QElapsedTimer t;
        t.start();
        while (observer.reports == before && t.elapsed() < 8000)
            settlePane(50);
        return observer.reports > before;
    };
    EXPECT_TRUE(reported("Lib/before"));
    ASSERT_TRUE(SXSourcesModel::instance()->catalogFolder(folder("Lib"), 0));
    EXPECT_TRUE(reported("Lib/after-catalog"));
    EXPECT_EQ(SXSourcesModel::instance()->uncatalogFolder(folder("Lib")), kVXNoErr);
    EXPECT_TRUE(reported("Lib/after-uncatalog"));
    // The observer lives on the stack and was registered by address, so it has to be taken out
    // before the test returns.
    watcher->unwatchPath(folder("Lib"), &observer);
}

TEST_F(FoldersPane, RenameCatalogKeepsTheOldItemWhenTheNewPathIsKnown) {
    mk("Old/sub");
    SXSourcesModel* sources = SXSourcesModel::instance();
    ASSERT_TRUE(sources->catalogFolder(folder("Old"), 0));
    const QString guid = guidOf("Old");
    ASSERT_TRUE(QDir().rename(root + "/Old", root + "/New"));
    // The catalog already met the new folder (a watcher or a browse saw it).
    VXExploreKey fresh;
    // The catalog now holds two items for what is one folder on disk: the old one with the
    // cataloging state, and a new one under the new path. The rename has to settle which of them
    // stays.
    ASSERT_EQ(catalog->discoverFolder(folder("New"), &fresh), kVXNoErr);
    // A rename onto the same path is refused with false and leaves both items as they are for the
    // real call.
    EXPECT_FALSE(sources->renameCatalog(folder("New"), folder("New")));
    ASSERT_TRUE(sources->renameCatalog(folder("Old"), folder("New")));
    EXPECT_EQ(guidOf("New"), guid); // the item that holds the user's data moved
    // "a.jpg" was never created: the root is found from the path alone. It also shows that the
    // moved item is still a cataloged root under its new path.
    EXPECT_EQ(sources->catalogRootForPath(VXQtPath(root + "/New/sub/a.jpg")), folder("New"));
}

TEST_F(FoldersPane, RootsOfPathsAndDisplayNames) {
    mk("A/B/c");
    mk("AB");
    SXSourcesModel* sources = SXSourcesModel::instance();
    ASSERT_TRUE(sources->catalogFolder(folder("A"), 0));
    // The second root lies inside the first, so a path below "A/B" has two roots that hold it, and
    // the nearest one must be returned.
    ASSERT_TRUE(sources->catalogFolder(folder("A/B"), 0));
    struct Case {
        QString path;
        // An empty text means that no cataloged folder holds the path.
        QString root;
    } cases[] = {
        {root + "/A/B/c/x.jpg", root + "/A/B"},
        {root + "/A/x.jpg", root + "/A"},
        {root + "/AB/x.jpg", QString()}, // a sibling whose name starts the same
        {root + "/elsewhere", QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sources->catalogRootForPath(VXQtPath(c.path)).toString(), c.root) << c.path.toStdString();
    EXPECT_EQ(sources->displayNameForPath(folder("A/B")), "B");
    // The root of a volume is shown with the volume's name, "System" from SetUp, and not with the
    // name of its folder.
    EXPECT_EQ(sources->displayNameForPath(VXQtPath(root, true)), "System");
    EXPECT_EQ(sources->displayNameForPath(VXQtPath()), QString());
    SXSourcesModel::SourceList list;
    sources->catalogSources(&list, false);
    EXPECT_EQ(list.size(), 2u);
    // The list holds plain pointers, which the caller gives back through deleteSources before the
    // list is filled a second time.
    SXSourcesModel::deleteSources(&list);
    sources->createCloudSources(&list);
    // SetUp hides all three services, yet all three are created here. The hiding is applied
    // elsewhere and must not be expected of this call.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->name, "Dropbox");
    EXPECT_EQ(list[2]->name, "OneDrive");
    SXSourcesModel::deleteSources(&list);
    EXPECT_EQ(sources->createCloudSource("Box"), nullptr);
    // Favourites of the settings contain whole components only.
    SXSettings::sharedInstance()->favoriteFolders().addPath(root + "/A");
    EXPECT_TRUE(sources->isFavoritePath(folder("A/B")));
    EXPECT_FALSE(sources->isFavoritePath(folder("AB")));
    // The favourites live in the settings shared by the whole process, so the entry is taken out
    // again for the tests that follow.
    SXSettings::sharedInstance()->favoriteFolders().removePath(root + "/A");
}

// Browse's start puts the cloud-drive folders found in the home folder into
// the catalog, each named after its folder; a service without a folder is
// skipped, and a second start changes nothing.
TEST_F(FoldersPane, CloudDriveFoldersAtHomeAreCatalogedByTheirNames) {
    const QByteArray home = qgetenv("HOME");
    // The home folder is looked up through the environment, so HOME is pointed into the test's
    // folder for this test and put back at the end. Without that the real home folder of the
    // machine would be searched.
    qputenv("HOME", QFile::encodeName(root + "/home"));
    SXSettings* settings = SXSettings::sharedInstance();
    // A stored location for a service would decide where its folder is. All three are cleared so
    // that the folders in the home folder have to be found by themselves.
    settings->setDropboxPathBookmark(nullptr);
    settings->setGoogleDrivePathBookmark(nullptr);
    settings->setSkyDrivePathBookmark(nullptr);
    mk("home/Dropbox");
    mk("home/Google Drive");
    SXSourcesModel* sources = SXSourcesModel::instance();
    // The second round runs against a catalog that already holds the folders. It has to succeed in
    // the same way and find the same names, not a second entry or an error.
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(sources->registerCloudFolders(), kVXNoErr) << run;
        for (const QString name : {"Dropbox", "Google Drive"}) {
            VXExploreKey key;
            ASSERT_EQ(catalog->keyFromPath(folder("home/" + name), &key), kVXNoErr) << name.toStdString();
            VXExploreFolder* item = nullptr;
            ASSERT_EQ(catalog->readFolderCopy(key, &item), kVXNoErr);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->name(), name);
            item->Release();
        }
        VXExploreKey none;
        // No OneDrive folder was made, so no entry may appear for it, although
        // registerCloudFolders still reports success.
        EXPECT_NE(catalog->keyFromPath(folder("home/OneDrive"), &none), kVXNoErr);
    }
    qputenv("HOME", home);
}

TEST_F(FoldersPane, AMissingCloudFolderIsLocatedThroughTheDialogAndStored) {
    // Google Drive is left out of the hidden services and its stored location is cleared, which
    // gives the tree one cloud row whose folder is missing.
    SXSettings::sharedInstance()->setSourcesToHide({"Dropbox", "OneDrive"});
    SXSettings::sharedInstance()->setGoogleDrivePathBookmark(nullptr);
    makeModel();
    const QModelIndex drive = model->topLevelIndexesOfType(7).value(0);
    ASSERT_TRUE(drive.isValid());
    EXPECT_EQ(drive.data(Qt::ToolTipRole).toString(), "Click to locate your Google Drive folder.");
    EXPECT_FALSE(model->isAccessible(drive));
    EXPECT_EQ(openedRows(drive), 0);
    // Created after the model was built, and under a name that is not the service's, so the tree
    // cannot have found it by itself.
    const QString located = mk("MyDrive");
    mk("MyDrive/shared");
    QString asked;
    // Answers the folder dialog with the path made above. The function captures locals by
    // reference, so it is taken out again below before they go.
    TessolDialogSeam::setValueResponder([&](const TessolValueDialogRequest& r, QVariant* v) {
        asked = r.title;
        *v = located;
        return true;
    });
    // The service's box first: the user presses Locate, then picks the folder.
    TessolDialogSeam::setResponder([](const TessolDialogRequest& r) {
        // The answer is worked out from the button's place in the request's own list, so the test
        // does not depend on the order of the buttons.
        return TessolDialogSeam::customButtonAnswer(r.customButtons.indexOf("Locate"));
    });
    QSignalSpy selected(model.get(), &BRFoldersPaneModel::selectIndexFromModelSignal);
    // The call returns false even though the dialogs lead to a folder. The selection follows later
    // through the signal, which is why events are run before the spy is read.
    EXPECT_FALSE(model->nodeSelected(drive)); // the folder is missing: locate it
    settlePane(50);
    TessolDialogSeam::setValueResponder({});
    TessolDialogSeam::setResponder({});
    EXPECT_EQ(selected.count(), 1);
    ASSERT_TRUE(SXSettings::sharedInstance()->googleDrivePathBookmark());
    EXPECT_EQ(SXSettings::sharedInstance()->googleDrivePathBookmark()->path(), located);
    // The row is looked up anew, because locating the folder may have replaced it and the index
    // taken earlier may no longer fit.
    const QModelIndex after = model->topLevelIndexesOfType(7).value(0);
    EXPECT_EQ(model->filePath(after), VXQtPath(located, true));
    EXPECT_TRUE(model->isAccessible(after));
    SXSettings::sharedInstance()->setGoogleDrivePathBookmark(nullptr);
}

// --- Import sources ---------------------------------------------------------

struct ManagerRef {
    // Holds one reference to the import source manager for as long as the scope lasts. When the
    // last one goes the manager goes too, and a test uses that to start over with a new manager.
    IBRImportSourceManager* m = IBRImportSourceManager::instanceAddRef();
    ~ManagerRef() { m->Release(); }
    IBRImportSourceManager* operator->() const { return m; }
};

QStringList sourceIds(IBRImportSourceManager* m) {
    IBRImportSourceManager::SourceList list;
    EXPECT_EQ(m->sources(&list), kVXNoErr);
    QStringList ids;
    // The list comes with a reference for each source, so each is released once its id has been
    // copied.
    for (BRImportSource* s : list) {
        ids << s->sourceId;
        s->Release();
    }
    return ids;
}

// --- Drives -------------------------------------------------------------------

TEST_F(FoldersPane, DrivesComeAndGoAndTheEjectBadgeEjects) {
    makeModel();
    EXPECT_EQ(model->topLevelIndexesOfType(6).size(), 1);
    VXVolumeInfo card;
    card.rootPath = mk("card");
    card.name = "CARD";
    card.removable = true;
    volumes.addVolume(card);
    model->refreshSources();
    ASSERT_EQ(model->topLevelIndexesOfType(6).size(), 2);
    QModelIndex cardIndex =
        model->indexForPath(VXQtPath(card.rootPath, true), BRFoldersPaneModel::kSectionVolume);
    ASSERT_TRUE(cardIndex.isValid());
    // Badge 6 is the one that ejects: a click on it is what the rest of the test sends.
    EXPECT_EQ(cardIndex.data(BRFoldersPaneModel::kRoleBadge).toInt(), 6);
    // A refused eject tells the user and keeps the drive.
    volumes.setEjectResult(kVXErrUnknown);
    // The two signals are watched together because a refusal must raise the first and not the
    // second.
    QSignalSpy failed(model.get(), &BRFoldersPaneModel::ejectFailedSignal);
    QSignalSpy going(model.get(), &BRFoldersPaneModel::nodeAboutToBeDeletedSignal);
    EXPECT_FALSE(model->badgeClicked(cardIndex, QPoint(3, 3)));
    settlePane(20);
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(going.count(), 0);
    EXPECT_EQ(model->topLevelIndexesOfType(6).size(), 2);
    // An eject that works takes the drive out.
    volumes.setEjectResult(kVXNoErr);
    EXPECT_TRUE(model->badgeClicked(cardIndex, QPoint()));
    // Read before any events are run, so the announcement has to come from within the click.
    EXPECT_EQ(going.count(), 1); // announced once the volume went
    settlePane(20);
    // Two entries for one card: the fake provider also records the attempt it was told to refuse.
    EXPECT_EQ(volumes.ejected().size(), 2);
    EXPECT_EQ(model->topLevelIndexesOfType(6).size(), 1);
    // Hot-plug again, then gone without an eject.
    volumes.addVolume(card);
    model->refreshSources();
    EXPECT_EQ(model->topLevelIndexesOfType(6).size(), 2);
    // The volume disappears from the provider without any click, as when a card is pulled out, and
    // the refresh has to notice it by comparing the lists.
    volumes.removeVolume(card.rootPath);
    model->refreshSources();
    EXPECT_EQ(model->topLevelIndexesOfType(6).size(), 1);
}

// A real file system mounted and unmounted while the tree is active: its
// drive row comes and goes by itself, and with a DCIM folder it is an import
// source while mounted.
TEST_F(FoldersPane, ARealVolumeComesAndGoesInTheTree) {
    // Mounting needs a mount table of the test's own, so that the machine is left alone. Where
    // that is not granted the test is skipped and does not fail.
    if (!scalora_test::privateMountNamespace()) GTEST_SKIP() << "no private mount namespace here";
    // The machine's own mount table, seen through the test's folder only (a
    // tree over every volume of the machine would read all of it).
    VXVolumes::setProvider(nullptr);
    struct Inside : IVXVolumeProvider {
        // Takes hold of the real provider at the moment this object is built. The object therefore
        // has to be made after the fake provider was taken out and before it is registered itself;
        // otherwise it would ask the wrong provider, or itself.
        IVXVolumeProvider* system = VXVolumes::provider();
        QString folder;
        QList<VXVolumeInfo> volumes() override {
            QList<VXVolumeInfo> out;
            for (const VXVolumeInfo& v : system->volumes())
                if (SXSourcesModel::pathHolds(folder, v.rootPath)) out << v;
            return out;
        }
        VXResult eject(const QString& rootPath) override { return system->eject(rootPath); }
    } inside;
    inside.folder = root;
    VXVolumes::setProvider(&inside);
    const QString mountPoint = mk("mnt/SDCARD");
    makeModel();
    model->activate();
    auto shown = [&] { return model->volumePaths().contains(VXQtPath(mountPoint, true)); };
    // Waits up to eight seconds for the wanted state and refreshes nothing itself, so the row has
    // to come and go through the model's own watching.
    auto waitFor = [&](bool wanted) {
        QElapsedTimer t;
        t.start();
        while (shown() != wanted && t.elapsed() < 8000)
            settlePane(50);
        return shown() == wanted;
    };
    EXPECT_FALSE(shown());
    ASSERT_EQ(::mount("scalora-test", mountPoint.toUtf8().constData(), "tmpfs", 0, "size=1m"), 0) << errno;
    // Made after mounting, so that the folder lies on the new volume. Made before, it would be
    // hidden underneath the mount and the volume would show no DCIM folder.
    mk("mnt/SDCARD/DCIM/100EOS");
    EXPECT_TRUE(waitFor(true));
    {
        // The manager is held just for this look and is gone again before the volume is unmounted.
        // The second block further down asks a reference of its own.
        ManagerRef manager;
        EXPECT_TRUE(sourceIds(manager.m).contains(mountPoint));
    }
    ASSERT_EQ(::umount(mountPoint.toUtf8().constData()), 0) << errno;
    EXPECT_TRUE(waitFor(false));
    {
        ManagerRef manager;
        EXPECT_FALSE(sourceIds(manager.m).contains(mountPoint));
    }
    model->deactivate();
    // The model is destroyed here, ahead of TearDown, because it works with the provider `inside`,
    // which ends with this test. The fake provider is put back after that.
    model.reset();
    VXVolumes::setProvider(&volumes);
}

TEST(FoldersPaneVolumes, PseudoFileSystemsAreNoDrives) {
    // Neither the type nor the path decides alone: tmpfs counts as pseudo under /run/user but not
    // at /tmp/scratch, and a card under /run/media is a drive although /run holds pseudo mounts
    // too.
    struct Case {
        const char* fs;
        const char* root;
        bool pseudo;
    } cases[] = {
        {"proc", "/proc", true},
        {"tmpfs", "/run/user/1000", true},
        {"cgroup2", "/sys/fs/cgroup", true},
        {"ext4", "/", false},
        {"vfat", "/media/me/CARD", false},
        {"tmpfs", "/tmp/scratch", false},
        {"vfat", "/run/media/me/CARD", false},
        {"squashfs", "/snap/core/1", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VXVolumes::isPseudoFileSystem(c.fs, c.root), c.pseudo) << c.fs << " " << c.root;
    // The real provider lists the root file system and no pseudo ones, also
    // where "/" is no mount of its own (a chroot) or an overlay (a container).
    VXVolumes::setProvider(nullptr);
    bool sawPseudo = false;
    int roots = 0;
    for (const VXVolumeInfo& v : VXVolumes::volumes()) {
        sawPseudo |= v.fileSystem == "proc" || v.fileSystem == "sysfs";
        // Adds 1 for each volume at "/", so the check below catches a missing root as well as one
        // that is listed twice.
        roots += v.rootPath == "/";
    }
    EXPECT_FALSE(sawPseudo);
    EXPECT_EQ(roots, 1);
    EXPECT_TRUE(VXVolumes::isVolumeOnline(QDir::homePath()));
    // Folders the tree never lists.
    for (const char* hidden : {"/proc", "/sys/kernel", "/run/user", "/home/me/.cache", "/mnt/lost+found"})
        EXPECT_TRUE(BRFoldersPaneModel::isDirectoryFiltered(VXQtPath(hidden, true))) << hidden;
    // The paths are judged by their text; most of them need not exist on the machine that runs the
    // test.
    for (const char* shown : {"/home", "/media/me/CARD/DCIM", "/srv/photos"})
        EXPECT_FALSE(BRFoldersPaneModel::isDirectoryFiltered(VXQtPath(shown, true))) << shown;
}

TEST(FoldersPaneVolumes, TheRootFileSystemIsADriveWhenNoMountIsSlash) {
    const auto volume = [](const char* root) {
        VXVolumeInfo v;
        v.rootPath = root;
        v.name = root;
        return v;
    };
    struct Case {
        // The volumes as the mount table gives them, and next to them the root paths expected in
        // order. When "/" is missing it is put in front; when it is there the list keeps its
        // order.
        QList<VXVolumeInfo> mounted;
        QStringList roots;
    } cases[] = {
        // A chroot with nothing mounted below it, and one with its own /tmp.
        {{}, {"/"}},
        {{volume("/tmp")}, {"/", "/tmp"}},
        // A machine whose "/" is a mount: listed once, where it was.
        {{volume("/boot"), volume("/"), volume("/media/me/CARD")}, {"/boot", "/", "/media/me/CARD"}},
    };
    for (const Case& c : cases) {
        QStringList roots;
        for (const VXVolumeInfo& v : VXVolumes::withRootFileSystem(c.mounted))
            roots << v.rootPath;
        EXPECT_EQ(roots, c.roots) << c.roots.join(' ').toStdString();
    }
}

TEST(FoldersPaneVolumes, TheVolumeManagerKeepsItsListInTheSettings) {
    SXVolMgr* manager = SXVolMgr::instance();
    manager->clear();
    manager->addPath("/media/me/CARD");
    manager->addPath("/media/me/Other");
    manager->save(SXSettings::sharedInstance());
    manager->clear();
    // The list was cleared after saving, so whatever is read below must have come from the
    // settings.
    ASSERT_EQ(manager->load(SXSettings::sharedInstance()), kVXNoErr);
    QStringList paths;
    manager->paths(paths);
    // "Other" was added last and stands first after the round trip, so the order is part of what
    // is checked.
    EXPECT_EQ(paths, (QStringList{"/media/me/Other", "/media/me/CARD"}));
    // Starts as true, so the false expected below has to be written by the call. A volume that is
    // merely listed is not checked out.
    bool checkedOut = true;
    EXPECT_EQ(manager->checkOutVolume(VXQtPath("/media/me/CARD"), &checkedOut), kVXNoErr);
    EXPECT_FALSE(checkedOut);
    manager->clear();
    // Saves the empty list, so the two paths do not stay in the settings for later tests.
    manager->save(SXSettings::sharedInstance());
}

TEST(FoldersPaneLog, LevelsDecideWhatIsWritten) {
    QStringList lines;
    VXLogSetSink(
        [](std::string_view entry, void* context) {
            // The entry is a view with a length and need not end in a zero byte, so the size is
            // passed along. The conversion copies the text, which lets the list outlive the call.
            static_cast<QStringList*>(context)->append(QString::fromUtf8(entry.data(), int(entry.size())));
        },
        &lines);
    // At level 0 even a message of level 1 is dropped. At level 1 that one passes while a message
    // of level 3 is still held back, so the level is the highest number that gets through.
    BRFoldersPaneLog::setLevel(0, BRFoldersPaneLog::kToMakersLog);
    BRFP_TRACE(1, QStringLiteral("pane-info-0"));
    BRFoldersPaneLog::setLevel(1, BRFoldersPaneLog::kToMakersLog);
    BRFP_TRACE(1, QStringLiteral("pane-info-1"));
    BRFP_TRACE(3, QStringLiteral("pane-trace-1"));
    BRFoldersPaneLog::setLevel(0, BRFoldersPaneLog::kToMakersLog);
    // The sink writes into a local list through a bare pointer, so it is removed before the lines
    // are examined and long before the list goes.
    VXLogSetSink(nullptr, nullptr);
    const QString all = lines.join('\n');
    EXPECT_FALSE(all.contains("pane-info-0"));
    EXPECT_TRUE(all.contains("pane-info-1"));
    EXPECT_FALSE(all.contains("pane-trace-1"));
}

TEST_F(FoldersPane, AFolderMayBeCatalogedOnceAndOnlyWhenItIsAFolder) {
    mk("Lib");
    QFile(root + "/file.jpg").open(QIODevice::WriteOnly);
    ASSERT_TRUE(SXSourcesModel::instance()->catalogFolder(folder("Lib"), 0));
    makeModel();
    QWidget parent;
    QStringList titles;
    // Stands in for the user: it notes the title of each box and presses OK, so no box waits for
    // input.
    TessolDialogSeam::setResponder([&](const TessolDialogRequest& r) {
        titles << r.title;
        return int(QMessageBox::Ok);
    });
    EXPECT_FALSE(BRFoldersPaneUtils::isValidFavoritePath(&parent, VXQtPath(root + "/file.jpg"), model.get(),
                                                         false, true));
    EXPECT_FALSE(BRFoldersPaneUtils::isValidFavoritePath(&parent, folder("Lib"), model.get(), false, true));
    // The same folder that was refused one line above is accepted when the fourth argument is
    // true. It makes the check pass over the folder being cataloged already.
    EXPECT_TRUE(BRFoldersPaneUtils::isValidFavoritePath(&parent, folder("Lib"), model.get(), true, true));
    EXPECT_FALSE(BRFoldersPaneUtils::isValidFavoritePath(&parent, VXQtPath(root + "/file.jpg"), model.get(),
                                                         false, false));
    // Four calls and two boxes: the accepted folder gives none, and the last call has messages
    // switched off by its final argument.
    EXPECT_EQ(titles, (QStringList{"Cannot Index Folder", "Cannot add new Cataloged Folder"}));

    // Without a parent window the same answers, and the user is still told
    // why; with messages off, or without a tree to check against, the log
    // says why.
    titles.clear();
    QStringList lines;
    VXLogSetSink(
        [](std::string_view entry, void* context) {
            static_cast<QStringList*>(context)->append(QString::fromUtf8(entry.data(), int(entry.size())));
        },
        &lines);
    mk("Fresh");
    EXPECT_TRUE(BRFoldersPaneUtils::isValidFavoritePath(nullptr, folder("Fresh"), model.get(), false, true));
    EXPECT_FALSE(BRFoldersPaneUtils::isValidFavoritePath(nullptr, VXQtPath(root + "/file.jpg"), model.get(),
                                                         false, true));
    EXPECT_FALSE(BRFoldersPaneUtils::isValidFavoritePath(nullptr, folder("Lib"), model.get(), false, true));
    // "Fresh" was accepted without a box, so the two titles come from the file and from "Lib", in
    // the order of the calls.
    EXPECT_EQ(titles, (QStringList{"Cannot Index Folder", "Cannot add new Cataloged Folder"}));
    titles.clear();
    // One refusal with messages off: the path, whether a model is passed, and a piece of text that
    // must turn up in the log. The last entry is a valid new folder that is refused just because
    // there is no tree to check it against.
    struct Quiet {
        VXQtPath path;
        bool withModel;
        const char* logged;
    } const quiet[] = {
        {VXQtPath(root + "/file.jpg"), true, "(1016)"},
        {folder("Lib"), true, "a cataloged folder already"},
        {VXQtPath(), true, "(1005)"},
        {folder("Fresh"), false, "(1026)"},
    };
    for (const Quiet& q : quiet) {
        lines.clear();
        EXPECT_FALSE(BRFoldersPaneUtils::isValidFavoritePath(
            nullptr, q.path, q.withModel ? model.get() : nullptr, false, false))
            << q.logged;
        EXPECT_TRUE(lines.join('\n').contains(QLatin1String(q.logged))) << lines.join('\n').toStdString();
    }
    VXLogSetSink(nullptr, nullptr);
    TessolDialogSeam::setResponder({});
    // None of the quiet calls opened a box; the list was emptied after the calls that do.
    EXPECT_TRUE(titles.isEmpty());
}

TEST_F(FoldersPane, CardsWithADcimFolderAreImportSourcesWhileMounted) {
    ManagerRef manager;
    // Counts the notices about changed sources. It lives on the stack and is registered by
    // address, so it is taken out at the end of the test.
    struct Counter : IBRImportPtpSourceAddedOrRemovedListener {
        int n = 0;
        void sourcesChanged() override { ++n; }
    } counter;
    manager->addSourcesListener(&counter);
    VXVolumeInfo card, usb, sibling;
    card.rootPath = mk("media/CARD");
    mk("media/CARD/DCIM/100CANON");
    card.name = "CARD";
    // The second volume has no DCIM folder and must not be listed. The third has a name that
    // begins with the first one's, to catch a comparison of bare text when one of the two is
    // removed.
    usb.rootPath = mk("media/USB");
    usb.name = "USB";
    sibling.rootPath = mk("media/CARD2");
    mk("media/CARD2/DCIM");
    sibling.name = "CARD2";
    volumes.addVolume(card);
    volumes.addVolume(usb);
    volumes.addVolume(sibling);
    EXPECT_EQ(sourceIds(manager.m), (QStringList{card.rootPath, sibling.rootPath}));
    IBRImportSourceManager::SourceList list;
    manager->volumeSources(&list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->displayName, "CARD");
    // The id of a card source is the volume's root, but its path points at the DCIM folder inside.
    EXPECT_EQ(list[0]->path, VXQtPath(card.rootPath + "/DCIM", true));
    // Kept for comparing addresses at the end, after the test has released its reference. It is
    // not followed again.
    BRImportSource* first = list[0];
    for (BRImportSource* s : list)
        s->Release();
    // The root of a live card is no folder source of its own.
    EXPECT_EQ(manager->setFolderSource(VXQtPath(card.rootPath, true)), kVXErrNameInUse);
    EXPECT_EQ(manager->setFolderSource(VXQtPath()), kVXErrBadArgument);
    ASSERT_EQ(manager->setFolderSource(VXQtPath(card.rootPath + "/DCIM/100CANON", true)), kVXNoErr);
    // Setting the same folder again succeeds and adds nothing: the next line counts two cards and
    // one folder source.
    EXPECT_EQ(manager->setFolderSource(VXQtPath(card.rootPath + "/DCIM/100CANON", true)), kVXNoErr);
    EXPECT_EQ(sourceIds(manager.m).size(), 3);
    // The sibling card whose name starts the same goes; the folder stays.
    volumes.removeVolume(sibling.rootPath);
    // What is left is the first card and the folder source on it. Had "CARD2" been matched as part
    // of "CARD", the folder source would have been lost here.
    EXPECT_EQ(sourceIds(manager.m).size(), 2);
    EXPECT_FALSE(manager->folderSourceId().isEmpty());
    // Its own card goes: the folder source goes with it.
    const int before = counter.n;
    volumes.removeVolume(card.rootPath);
    EXPECT_TRUE(sourceIds(manager.m).isEmpty());
    EXPECT_TRUE(manager->folderSourceId().isEmpty());
    // The number before the removal is taken as the base, because the earlier changes have been
    // announced too.
    EXPECT_GT(counter.n, before);
    // Back again: the same record revives.
    volumes.addVolume(card);
    manager->volumeSources(&list);
    manager->refreshSources();
    IBRImportSourceManager::SourceList again;
    manager->volumeSources(&again);
    ASSERT_EQ(again.size(), 1u);
    // The very same object comes back for a card that was away for a while, so what is attached to
    // the record survives the card being pulled out.
    EXPECT_EQ(again[0], first);
    for (BRImportSource* s : again)
        s->Release();
    manager->removeSourcesListener(&counter);
}

TEST_F(FoldersPane, ImportSessionsListenersAndTheAlreadyImportedRecord) {
    VXVolumeInfo card;
    card.rootPath = mk("media/CARD");
    mk("media/CARD/DCIM");
    card.name = "CARD";
    volumes.addVolume(card);
    // A fixed moment in UTC, so the record does not depend on the time zone of the machine. Name
    // and time together identify a photo.
    const QDateTime shot(QDate(2023, 8, 9), QTime(7, 0, 1), Qt::UTC);
    {
        ManagerRef manager;
        // A session needs an opened source. The card is mounted, but neither refreshSources nor
        // openSource has run yet.
        EXPECT_EQ(manager->openSession(card.rootPath), kVXErrNotFound); // not opened
        EXPECT_EQ(manager->openSession(QString()), kVXErrBadArgument);
        ASSERT_EQ(manager->refreshSources(), kVXNoErr);
        ASSERT_EQ(manager->openSource(card.rootPath), kVXNoErr);
        EXPECT_EQ(manager->openSession(card.rootPath), kVXNoErr);
        // Opening twice gives one session, and the sessions are not counted: the single
        // closeSession further down ends it.
        EXPECT_EQ(manager->openSession(card.rootPath), kVXNoErr);
        EXPECT_EQ(manager->sessionIds(), QStringList{card.rootPath});
        // Filled beforehand to show that the call empties the list and does not merely add to it.
        QStringList keys{"stale"};
        EXPECT_EQ(manager->sessionCheckedKeys(card.rootPath, &keys), kVXNoErr);
        EXPECT_TRUE(keys.isEmpty());
        EXPECT_EQ(manager->closeSession(card.rootPath), kVXNoErr);
        EXPECT_TRUE(manager->sessionIds().isEmpty());
        EXPECT_EQ(manager->sessionCheckedKeys(card.rootPath, &keys), kVXErrNotFound);
        struct Listener : IBRImporterListener {
            void notify(const BRImporterEvent&) override {}
        };
        auto* listener = new Listener();
        EXPECT_EQ(manager->addImporterListener(card.rootPath, listener), kVXNoErr);
        // A source takes one listener at a time. The same holds for removal: the second try finds
        // nothing and is refused.
        EXPECT_EQ(manager->addImporterListener(card.rootPath, listener), kVXErrBadArgument);
        EXPECT_EQ(manager->addImporterListener(QString(), listener), kVXErrBadArgument);
        EXPECT_EQ(manager->removeImporterListener(card.rootPath), kVXNoErr);
        EXPECT_EQ(manager->removeImporterListener(card.rootPath), kVXErrBadArgument);
        listener->Release();
        EXPECT_FALSE(manager->alreadyImported("IMG_1.JPG", shot)); // no record yet
        ASSERT_EQ(manager->createDuplicateDetector(root + "/AlreadyImportedDB"), kVXNoErr);
        EXPECT_EQ(manager->setAlreadyImported("IMG_1.JPG", shot), kVXNoErr);
        EXPECT_EQ(manager->setAlreadyImported(QString(), shot), kVXErrBadArgument);
    }
    // The last reference went: a new manager, the record read from disk.
    ManagerRef fresh;
    // The new manager starts without a record, so the photo counts as new until the same file is
    // opened on the next line. The entry then shows that the old manager had written it to disk.
    EXPECT_FALSE(fresh->alreadyImported("IMG_1.JPG", shot));
    ASSERT_EQ(fresh->createDuplicateDetector(root + "/AlreadyImportedDB"), kVXNoErr);
    EXPECT_TRUE(fresh->alreadyImported("IMG_1.JPG", shot));
    EXPECT_FALSE(fresh->alreadyImported("IMG_2.JPG", shot));
}

// --- Views ------------------------------------------------------------------

// Opening a drive in the tree reads that drive's folders only: the rows it
// shows keep their expand arrow without being read themselves, so the
// catalog never looks inside folders the user did not open.
TEST_F(FoldersPane, OpeningADriveReadsOnlyItsOwnFolders) {
    // Three levels deep on purpose: opening "Vol" may show "A" and "D", but "A/B" and "D/E" have
    // to stay unknown to the catalog.
    mk("Vol/A/B/C");
    mk("Vol/D/E");
    VXVolumeInfo drive;
    drive.rootPath = root + "/Vol";
    drive.name = "Vol";
    volumes.addVolume(drive);
    // No model tester here: it counts every row, which the view does not.
    model = std::make_unique<BRFoldersPaneModel>();
    model->refreshSources();
    model->activate();
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* view = new BRFoldersPaneTreeView(&window);
    layout->addWidget(view);
    view->setHeaderHidden(true);
    view->setModel(model.get());
    window.resize(320, 480);
    window.show();
    QModelIndex vol;
    // The volume from SetUp is a drive row as well, so the wanted one is picked by its path.
    for (const QModelIndex& i : model->topLevelIndexesOfType(6))
        if (model->filePath(i).toString() == root + "/Vol") vol = i;
    ASSERT_TRUE(vol.isValid());
    settlePane(50);
    VXExploreKey key;
    EXPECT_NE(catalog->keyFromPath(VXQtPath(root + "/Vol/A", true), &key), kVXNoErr); // nothing read yet
    view->expand(vol);
    // Nothing connects this view to the model's handling of an opened row, so expanding in the
    // view and telling the model are two separate steps.
    model->onNodeExpanded(vol);
    QElapsedTimer t;
    t.start();
    // Each round asks for the children of the drive and so registers the drive again, but not the
    // rows below it. The polling itself does not disturb what is being tested.
    while (childNames(vol) != QStringList{"A", "D"} && t.elapsed() < 10000)
        settlePane(20);
    ASSERT_EQ(childNames(vol), (QStringList{"A", "D"}));
    settlePane(1500); // a scan tick more: whatever was asked for has been read
    for (const char* rel : {"Vol/A/B", "Vol/D/E"}) {
        SCOPED_TRACE(rel);
        EXPECT_NE(catalog->keyFromPath(VXQtPath(root + "/" + rel, true), &key), kVXNoErr);
    }
    const QModelIndex a = childNamed(vol, "A");
    EXPECT_TRUE(model->hasChildren(a)); // the arrow, unread
    // Counted by the view (it counts the rows under every visible row while
    // some rows are hidden), a folder nobody opened still reads nothing.
    EXPECT_EQ(model->rowCount(a), 0);
    settlePane(50);
    EXPECT_NE(catalog->keyFromPath(VXQtPath(root + "/Vol/A/B", true), &key), kVXNoErr);
    // The first scan of "A" is still outstanding: the arrow comes from this state and not from
    // known children.
    EXPECT_TRUE(model->nodeFromIndex(a)->firstScanPending());
    // Opened, it reads its own folders.
    view->expand(a);
    model->onNodeExpanded(a);
    t.restart();
    while (childNames(a) != QStringList{"B"} && t.elapsed() < 10000)
        settlePane(20);
    EXPECT_EQ(childNames(a), QStringList{"B"});
    model->deactivate();
}

TEST_F(FoldersPane, TheTreeShowsTheRealCatalogInAWindow) {
    for (const char* rel : {"Photos/2023/Summer", "Photos/2023/Winter", "Photos/2024", "Photos/archive 10",
                            "Photos/archive 9", "Clients/Acme/raw", "Trips/Iceland"})
        mk(rel);
    ASSERT_TRUE(SXSourcesModel::instance()->catalogFolder(folder("Photos"), 0));
    ASSERT_TRUE(SXSourcesModel::instance()->catalogFolder(folder("Clients"), 0));
    makeFavourite("Trips");
    exploreAll("Photos");
    exploreAll("Clients");
    exploreAll("Trips");
    VXVolumeInfo card;
    card.rootPath = mk("media/EOS_DIGITAL");
    mk("media/EOS_DIGITAL/DCIM/100CANON");
    card.name = "EOS_DIGITAL";
    card.removable = true;
    volumes.addVolume(card);
    // Replaces the list from SetUp with one name, so Dropbox and Google Drive get rows in this
    // window.
    SXSettings::sharedInstance()->setSourcesToHide({"OneDrive"});
    makeModel();
    QWidget window;
    window.setWindowTitle("Folders");
    auto* layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new BRFoldersPaneTreeView(&window);
    layout->addWidget(view);
    view->setHeaderHidden(true);
    view->setModel(model.get());
    auto* delegate = new SXStyledItemDelegate(view);
    QPixmap eject = window.style()->standardIcon(QStyle::SP_ArrowUp).pixmap(14, 14);
    // The delegate looks its images up by badge number; 6 is the eject badge that the removable
    // card carries.
    delegate->setIcon(6, eject);
    view->setItemDelegate(delegate);
    QObject::connect(delegate, &SXStyledItemDelegate::badgeItemClicked, model.get(),
                     [this](const QModelIndex& i, const QPoint& p) { model->badgeClicked(i, p); });
    window.resize(320, 560);
    window.show();
    const QModelIndex photos = model->catalogFolderIndex(folder("Photos"));
    view->expand(photos);
    view->expand(childNamed(photos, "2023"));
    view->expand(model->topLevelIndexesOfType(5).value(0));
    // Lets the window lay itself out and paint before it is photographed and before row positions
    // are read.
    settlePane(100);
    const QImage shot = window.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QString out = qEnvironmentVariable("SCALORA_SCREENSHOT_DIR");
    // The picture is written just when the environment names a folder for it, so an ordinary run
    // leaves nothing behind.
    if (!out.isEmpty()) {
        EXPECT_TRUE(shot.save(out + "/folders-tree.png"));
    }
    // The expanded rows are on screen in natural order.
    EXPECT_EQ(childNames(photos), (QStringList{"2023", "2024", "archive 9", "archive 10"}));
    EXPECT_TRUE(view->visualRect(childNamed(childNamed(photos, "2023"), "Winter")).isValid());
    // A press on the branch area of an accessible row asks the pane to open
    // it, once, and leaves the selection alone.
    QSignalSpy expandAsked(view, &BRFoldersPaneTreeView::onPseudoExpandNodeSignal);
    const QModelIndex clients = model->catalogFolderIndex(folder("Clients"));
    const QRect row = view->visualRect(clients);
    // A row's rectangle begins to the right of its branch area, so five pixels left of it hits the
    // arrow and not the name.
    QMouseEvent press(QEvent::MouseButtonPress, QPoint(row.left() - 5, row.center().y()), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // Sent to the viewport, because that is the widget inside the view that receives the mouse
    // events and whose coordinates visualRect uses.
    QCoreApplication::sendEvent(view->viewport(), &press);
    EXPECT_EQ(expandAsked.count(), 1);
    EXPECT_FALSE(view->selectionModel()->isSelected(clients));
    QSignalSpy menu(view, &QWidget::customContextMenuRequested);
    QMouseEvent right(QEvent::MouseButtonPress, row.center(), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &right);
    // The menu is asked for on the press itself; no release is sent. The folder under the pointer
    // stays unselected.
    EXPECT_EQ(menu.count(), 1);
    EXPECT_FALSE(view->selectionModel()->isSelected(clients));
}

TEST(FoldersPaneViews, TheGreyTreeLeavesAGapAndStylesItsRows) {
    // The argument chooses between the grey look with its border and the plain one without. The
    // row height is checked for the plain look.
    EXPECT_TRUE(SXTreeView::styleSheet(true).contains("border: 5px solid rgb(155,155,155);"));
    EXPECT_TRUE(SXTreeView::styleSheet(false).contains("border: none"));
    EXPECT_TRUE(SXTreeView::styleSheet(false).contains("QTreeView::item { height: 25px; }"));
    QStandardItemModel items;
    auto* top = new QStandardItem("top");
    top->appendRow(new QStandardItem("child"));
    items.appendRow(top);
    SXTreeView view;
    view.setModel(&items);
    view.expandAll();
    view.resize(200, 80);
    const QImage image = view.grab().toImage();
    // The rectangle is in coordinates of the viewport, while the picture shows the whole widget
    // with its border. The sample point is therefore shifted by the viewport's position.
    const QRect first = view.visualRect(items.index(0, 0));
    // Top rows are grey 190 with a one-pixel gap at their bottom.
    const QPoint inside =
        first.topLeft() + QPoint(view.viewport()->x() + first.width() - 2, view.viewport()->y() + 2);
    // The point lies two pixels below the row's top and two from its right end, away from the text
    // on the left and from the gap at the bottom.
    EXPECT_EQ(QColor(image.pixel(inside)), QColor(190, 190, 190));
}

} // namespace
