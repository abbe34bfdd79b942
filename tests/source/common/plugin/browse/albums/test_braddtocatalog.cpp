// Copying photos into a catalogued folder: the tree of catalogued folders
// over a real catalog (natural order, nested catalog roots, the model's
// contract, a failing read), and the dialog's rules and request over real
// folders (moving only on one volume and out of a folder, the warnings, the
// sub-folder name, a destination gone since the tree was read, success).
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <functional>

#include "../../../../../../bench/support/benchphoto.h"
#include "braddtocatalogdlg.h"
#include "brcatalogfoldertreemodel.h"
#include "catalog_fixture.h"
#include "sxfileopservice.h"
#include "sxsettings.h"
#include "sxsourcesmodel.h"
#include "vx/framework/VXExploreService.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

// Runs the add-to-catalog tree and dialog without a user, over real files and a real catalog in a
// temporary folder made for each test. BRAddToCatalogDlg::run() opens its dialog through
// TessolDialogSeam; the responder set in SetUp records the request and hands the open dialog to
// onDialog, whose return value becomes the dialog's answer. A test therefore sets onDialog, calls
// run(), then looks at the result code, the recorded warnings, the settings and the files. The
// catalog, settings, file operations and seam are shared by the whole process, so SetUp sets
// starting values and TearDown clears what a test leaves behind.
class AddToCatalog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.path() + "/store"), kVXNoErr);
        // The names are picked to tell natural order from plain string order, which would put
        // "Folder 10" before "Folder 2" and "folder 1" after "Untitled". "Untitled" is also there
        // to collide with the default sub-folder name.
        for (const char* rel :
             {"cat/Folder 10/x.jpg", "cat/Folder 2/y.jpg", "cat/folder 1/z.jpg", "cat/Untitled/u.jpg",
              "cat/nest/deep/w.jpg", "second/s.jpg", "inbox/p0.jpg", "inbox/p1.jpg", "inbox/p2.jpg"}) {
            // The parent folders have to exist before the picture can be written into them.
            QDir().mkpath(QFileInfo(p(rel)).path());
            ASSERT_TRUE(benchphoto::writeJpeg(p(rel), 32, 24));
        }
        // The temporary QFile closes itself at the end of the statement and leaves an empty
        // p0.xmp, the sidecar that the move test expects to travel with p0.jpg.
        ASSERT_TRUE(QFile(p("inbox/p0.xmp")).open(QIODevice::WriteOnly));
        // Cataloguing comes after the files are written, because key() later asks the catalog for
        // these photos by path.
        for (const char* root : {"cat", "second", "inbox"})
            catalogue(p(root));
        // An earlier test may have stored another folder or chosen to move, so both values are put
        // back: no remembered folder, and copying.
        SXSettings::sharedInstance()->setLastAddToCatalogLocation(VXQtPath());
        SXSettings::sharedInstance()->setLastAddToCatalogCopy(true);
        // The responder can be entered again while onDialog is still running: onOK() called from
        // there may raise a warning, which arrives as a "message" request and is answered with Ok.
        // Recording comes first, so the dialog's own request stands before its warnings in the
        // list.
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& request) {
            requests.append(request);
            if (request.kind == "dialog" && onDialog) return onDialog(openDialog());
            return int(QMessageBox::Ok);
        });
    }
    void TearDown() override {
        // The responder holds a pointer to this fixture and has to go before the fixture does.
        TessolDialogSeam::setResponder({});
        // A move left on the shared stack would make canUndo() true in a later test that expects
        // nothing to undo.
        SXFileOpService::instance()->clearUndoStack();
        // The catalog is shut down while its store still exists: mDir deletes the folder later,
        // when the fixture is destroyed.
        catalog()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }
    static VXExploreService* catalog() { return VXExploreService::sharedInstance(); }
    static BRAddToCatalogDlg* openDialog() {
        // run() creates the dialog itself and gives out no pointer, so the open one is found among
        // the top-level widgets. The result is null when none is up.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<BRAddToCatalogDlg*>(w)) return dialog;
        return nullptr;
    }
    void catalogue(const QString& folder) {
        // An ASSERT that fails in a helper leaves the helper alone; the calling test carries on
        // with the failure recorded.
        ASSERT_TRUE(SXSourcesModel::instance()->catalogFolder(VXQtPath(folder, true), 0));
        ASSERT_EQ(catalog()->catalogFolderSync(VXQtPath(folder, true), true), kVXNoErr);
    }
    QString p(const QString& rel) const { return mDir.path() + "/" + rel; }
    VXQtPath folder(const QString& rel) const { return VXQtPath(p(rel), true); }
    // The result code of the lookup is dropped, so callers pass paths that are already catalogued.
    VXExploreKey key(const QString& rel) {
        VXExploreKey k;
        catalog()->keyFromPath(VXQtPath(p(rel)), &k);
        return k;
    }
    QList<VXExploreKey> photos() { return {key("inbox/p0.jpg"), key("inbox/p1.jpg"), key("inbox/p2.jpg")}; }
    // Reads one level of the tree, the direct children of parent; the default invalid parent gives
    // the top-level rows.
    static QStringList names(const QAbstractItemModel& model, const QModelIndex& parent = {}) {
        QStringList out;
        for (int r = 0; r < model.rowCount(parent); ++r)
            out << model.index(r, 0, parent).data().toString();
        return out;
    }
    // Leaves out the "dialog" request that every showing adds, so an empty list means the user was
    // told nothing.
    QStringList warnings() const {
        QStringList out;
        for (const TessolDialogRequest& r : requests)
            if (r.kind == "message") out << r.title + ": " + r.text;
        return out;
    }
    // Selects a folder row as a click would.
    static void click(BRAddToCatalogDlg* dialog, const VXQtPath& path) {
        // A folder that is not in the tree gives an invalid index and fails here, before the
        // selection is touched.
        const QModelIndex index = dialog->model()->indexForPath(path);
        ASSERT_TRUE(index.isValid()) << path.toString().toStdString();
        dialog->tree()->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
        // Selecting from code does not emit the view's clicked signal, so the handler that a mouse
        // click would reach is called directly.
        dialog->onTreeClicked(index);
    }

    QTemporaryDir mDir;
    // Grows over the whole test. A test that counts the requests of one run() clears it first.
    QList<TessolDialogRequest> requests;
    // Works the dialog while it is up and returns a QDialog code. While it is empty, the responder
    // answers a dialog with Ok.
    std::function<int(BRAddToCatalogDlg*)> onDialog;
};

TEST_F(AddToCatalog, TreeListsCataloguedFoldersInNaturalOrderAndKeepsTheModelContract) {
    BRCatalogFolderTreeModel model;
    // Attached before the first reload, so the tester also watches the change from an empty model
    // to a full one. In Fatal mode a broken model rule ends the test program at once.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 0); // nothing before the first reload
    ASSERT_EQ(model.reload(), kVXNoErr);
    EXPECT_EQ(names(model), (QStringList{"cat", "inbox", "second"}));
    const QModelIndex cat = model.indexForPath(folder("cat"));
    ASSERT_TRUE(cat.isValid());
    // Case is ignored and digits compare as numbers: 1, 2, 10 among the folders, then "nest"
    // before "Untitled".
    EXPECT_EQ(names(model, cat), (QStringList{"folder 1", "Folder 2", "Folder 10", "nest", "Untitled"}));
    EXPECT_EQ(cat.data(BRCatalogFolderTreeModel::kChildCountRole).toInt(), 5);
    EXPECT_TRUE(cat.data(BRCatalogFolderTreeModel::kCatalogRootRole).toBool());
    const QModelIndex two = model.indexForPath(folder("cat/Folder 2"));
    EXPECT_EQ(two.data(BRCatalogFolderTreeModel::kChildCountRole).toInt(), 0);
    EXPECT_FALSE(two.data(BRCatalogFolderTreeModel::kCatalogRootRole).toBool());
    // Two indexes are equal when row, column, internal pointer and model all agree, so parent()
    // has to rebuild exactly the index that indexForPath() gave for "cat".
    EXPECT_EQ(model.parent(two), cat);
    EXPECT_EQ(model.pathForIndex(two), folder("cat/Folder 2"));
    EXPECT_EQ(two.data(Qt::ToolTipRole).toString(), "Folder 2");
    EXPECT_EQ(model.flags(two), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    // The invalid index stands for the empty area of the view. It takes drops, while the row
    // checked above has no drop flag.
    EXPECT_TRUE(model.flags(QModelIndex()) & Qt::ItemIsDropEnabled);
    EXPECT_FALSE(model.indexForPath(folder("cat/none")).isValid());
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal).isValid());
    // The base class refuses insertion, and the model keeps it that way: rows come from reload().
    EXPECT_FALSE(model.insertRows(0, 1));
    // Reloading again builds the same tree under one reset.
    ASSERT_EQ(model.reload(), kVXNoErr);
    EXPECT_EQ(names(model), (QStringList{"cat", "inbox", "second"}));
}

// A catalogued folder inside another stands at the top and below its
// parent, with its own sub-folders in both places.
TEST_F(AddToCatalog, NestedCatalogRootStandsInBothPlaces) {
    // SetUp has already catalogued "cat" with "nest" inside it; this makes "nest" a catalog root
    // as well.
    catalogue(p("cat/nest"));
    BRCatalogFolderTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model.reload(), kVXNoErr);
    ASSERT_EQ(names(model), (QStringList{"cat", "inbox", "nest", "second"}));
    // The two places share one path, so indexForPath() could not tell them apart and the rows are
    // addressed by number. At the top "nest" is row 2, after "cat" and "inbox"; below "cat" it is
    // row 3, after the three numbered folders.
    const QModelIndex top = model.index(2, 0);
    EXPECT_EQ(names(model, top), QStringList{"deep"});
    const QModelIndex cat = model.index(0, 0);
    const QModelIndex under = model.index(3, 0, cat);
    ASSERT_EQ(under.data().toString(), "nest");
    EXPECT_EQ(names(model, under), QStringList{"deep"});
}

// A read the catalog refuses: the code comes back, the reset is over (the
// tester checks it) and what was read stays usable.
TEST_F(AddToCatalog, FailingReadsEndTheResetWithTheirCode) {
    BRCatalogFolderTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    int resets = 0;
    // modelReset is emitted when a reset ends, so a count of one shows that the failing reload
    // still closed the reset it had begun.
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    // Fails the "readCopy" operation and lets the others through. The op name is wrapped in a
    // QByteArray so that the text is compared and not the pointers. The code 1234 has to come back
    // from reload() unchanged.
    catalog()->setFaultHookForTesting([](const char* op, const QString&) -> VXResult {
        return QByteArray(op) == "readCopy" ? 1234 : kVXNoErr;
    });
    const VXResult err = model.reload();
    // The hook sits on the shared catalog, so it is taken off before the checks and before
    // TearDown shuts the catalog down.
    catalog()->setFaultHookForTesting({});
    EXPECT_EQ(err, 1234);
    EXPECT_EQ(resets, 1);
    // Top-level rows may or may not have been read; the loop accepts both, and requires just that
    // no row shows sub-folders.
    for (int r = 0; r < model.rowCount(); ++r)
        EXPECT_EQ(model.rowCount(model.index(r, 0)), 0) << "sub-folders that could not be read are left out";
}

TEST_F(AddToCatalog, LabelCountsTheItems) {
    EXPECT_EQ(BRAddToCatalogDlg::labelText(1),
              "The selected 1 item in the Browse tab will be copied to your selected Catalog Folder below.");
    EXPECT_EQ(BRAddToCatalogDlg::labelText(3),
              "The selected 3 items in the Browse tab will be copied to your selected Catalog Folder below.");
}

// Moving is offered out of a folder onto the photos' volume only.
TEST_F(AddToCatalog, MoveFollowsTheCallerAndTheVolume) {
    // The remembered choice is to move. The first row shows that a caller who does not allow
    // moving overrides it: the box is unticked and disabled and the button says "Copy".
    SXSettings::sharedInstance()->setLastAddToCatalogCopy(false);
    SXSettings::sharedInstance()->setLastAddToCatalogLocation(folder("cat/Folder 2"));
    struct Row {
        const char* situation;
        bool moveAllowed;
        bool checked, enabled;
        const char* button;
    } rows[] = {{"opened from an album", false, false, false, "Copy"},
                {"opened from a folder, remembered folder on the photos' volume", true, true, true, "Move"}};
    for (const Row& row : rows) {
        onDialog = [&](BRAddToCatalogDlg* dialog) {
            EXPECT_EQ(dialog->windowTitle(), "Copy to My Catalogs");
            EXPECT_EQ(dialog->moveCheckBox()->isChecked(), row.checked) << row.situation;
            EXPECT_EQ(dialog->moveCheckBox()->isEnabled(), row.enabled) << row.situation;
            EXPECT_EQ(dialog->okButton()->text(), row.button) << row.situation;
            // The remembered folder is already selected when the dialog opens, without a click.
            EXPECT_EQ(dialog->selectedFolder(), folder("cat/Folder 2")) << row.situation;
            // Rejecting makes run() return kVXErrCancelled and leaves the remembered folder and
            // choice in place, which the next row relies on.
            return int(QDialog::Rejected);
        };
        requests.clear();
        EXPECT_EQ(BRAddToCatalogDlg::run(nullptr, nullptr, row.moveAllowed, photos()), kVXErrCancelled);
        // Exactly one request means that the dialog was shown once and no warning followed.
        ASSERT_EQ(requests.size(), 1) << row.situation;
        EXPECT_EQ(requests[0].text, BRAddToCatalogDlg::labelText(3));
    }
    // A catalogued folder on another file system.
    const QString shm = QStringLiteral("/dev/shm");
    // The rest needs a folder with a different volume ID. Without one the test is reported as
    // skipped, although the checks above have already run.
    if (VXQtPath(shm, true).volumeID() == VXQtPath(mDir.path(), true).volumeID() ||
        !QFileInfo(shm).isWritable())
        GTEST_SKIP() << "no second writable file system (/dev/shm) on this machine";
    QTemporaryDir other(shm + "/addtocatalog-XXXXXX");
    ASSERT_TRUE(other.isValid());
    // The tree lists catalogued folders, so this one has to be catalogued before run() builds the
    // tree, or click() would not find it.
    catalogue(other.path());
    onDialog = [&](BRAddToCatalogDlg* dialog) {
        EXPECT_TRUE(dialog->moveCheckBox()->isChecked());
        click(dialog, VXQtPath(other.path(), true));
        EXPECT_FALSE(dialog->moveCheckBox()->isChecked());
        EXPECT_FALSE(dialog->moveCheckBox()->isEnabled());
        EXPECT_EQ(dialog->okButton()->text(), "Copy");
        // Back on the photos' volume the box can be used again. Whether its tick returns is left
        // open.
        click(dialog, folder("second"));
        EXPECT_TRUE(dialog->moveCheckBox()->isEnabled());
        return int(QDialog::Rejected);
    };
    EXPECT_EQ(BRAddToCatalogDlg::run(nullptr, nullptr, true, photos()), kVXErrCancelled);
}

// What OK refuses keeps the dialog open with its warning.
TEST_F(AddToCatalog, OkRefusesWithoutFolderAndOnNameCollision) {
    // SetUp left this empty, so the dialog opens with no folder selected and the first OK has
    // something to refuse.
    const VXQtPath remembered = SXSettings::sharedInstance()->lastAddToCatalogLocation();
    onDialog = [&](BRAddToCatalogDlg* dialog) {
        // Return goes through the dialog's keyboard handling, while the later attempts call onOK()
        // directly.
        QTest::keyClick(dialog, Qt::Key_Return);
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        click(dialog, folder("cat"));
        dialog->subfolderCheckBox()->setChecked(true);
        EXPECT_TRUE(dialog->subfolderEdit()->isEnabled());
        dialog->onOK(); // empty name: "untitled", and "Untitled" is there
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        // The folder on disk is "Folder 2". The names collide without regard to case, even where
        // the file system would let both exist.
        dialog->subfolderEdit()->setText("FOLDER 2");
        dialog->onOK();
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        return int(QDialog::Rejected);
    };
    EXPECT_EQ(BRAddToCatalogDlg::run(nullptr, nullptr, true, photos()), kVXErrCancelled);
    EXPECT_EQ(
        warnings(),
        (QStringList{"Copy to My Catalogs: Please select a catalog location",
                     "Copy to My Catalogs: The new subfolder name will collide with an existing folder",
                     "Copy to My Catalogs: The new subfolder name will collide with an existing folder"}));
    EXPECT_EQ(SXSettings::sharedInstance()->lastAddToCatalogLocation(), remembered) << "nothing accepted";
}

// A sub-folder name is one new component of the chosen folder: anything
// else is refused before a folder is made or a photo moves.
TEST_F(AddToCatalog, SubfolderNamesThatAreNotOneComponentAreRefused) {
    // The NUL is joined in as a QChar because a plain string literal would end at it. The last
    // name has 256 characters, one above the 255 bytes that common file systems allow for one
    // component.
    const struct {
        QString name;
        VXResult code;
    } rows[] = {{"..", kVXErrInvalidName},
                {".", kVXErrInvalidName},
                {"a/b", kVXErrInvalidName},
                {"../escape", kVXErrInvalidName},
                {QString("a") + QChar(0) + "b", kVXErrInvalidName},
                {QString(256, 'n'), kVXErrNameTooLong}};
    const QStringList before = QDir(p("cat")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const auto& row : rows) {
        // The request runs without the dialog, so perform() has to refuse these names by itself. A
        // new one is made for each row, so fileOperationRan cannot carry over. Moving is asked for
        // because a photo taken by mistake would then be missing from inbox.
        BRAddToCatalogRequest request;
        request.destinationFolder = folder("cat");
        request.subfolderName = row.name;
        request.keys = photos();
        request.copy = false;
        EXPECT_EQ(request.perform(), row.code) << row.name.left(20).toStdString();
        EXPECT_FALSE(request.fileOperationRan);
    }
    EXPECT_EQ(QDir(p("cat")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    // "../escape" taken from "cat" would land beside it, directly in the temporary folder.
    EXPECT_TRUE(QDir(mDir.path()).entryList({"escape"}).isEmpty());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(QFileInfo::exists(p(QString("inbox/p%1.jpg").arg(i))));
}

// The chosen folder went away after the tree was read: the user is told,
// nothing is copied or moved.
TEST_F(AddToCatalog, DestinationGoneSinceTheTreeWasReadIsTold) {
    onDialog = [&](BRAddToCatalogDlg* dialog) {
        click(dialog, folder("cat/Folder 10"));
        dialog->moveCheckBox()->setChecked(true);
        // The order matters: the row is clicked while the folder exists, and the folder is deleted
        // just before OK. The tree still holds the row, so the missing folder can come to light
        // only when the request is carried out or checked.
        EXPECT_TRUE(QDir(p("cat/Folder 10")).removeRecursively());
        dialog->onOK();
        return int(QDialog::Accepted);
    };
    // The seam answers Accepted, yet run() reports the failure and not a success.
    EXPECT_EQ(BRAddToCatalogDlg::run(nullptr, nullptr, true, photos()), kVXErrFileNotFound);
    ASSERT_EQ(warnings().size(), 1);
    EXPECT_TRUE(warnings()[0].contains("is no longer there. Nothing was copied or moved."))
        << warnings()[0].toStdString();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(QFileInfo::exists(p(QString("inbox/p%1.jpg").arg(i))));
    // A refused request must not leave an empty step for Undo.
    EXPECT_FALSE(SXFileOpService::instance()->canUndo());
}

// Moving into a new sub-folder: the photos and their sidecar go there as one
// undoable step, the settings keep the parent and the copy choice, the
// catalog knows the new folder; Undo puts the photos back.
TEST_F(AddToCatalog, MoveIntoNewSubfolderIsOneUndoableStep) {
    onDialog = [&](BRAddToCatalogDlg* dialog) {
        click(dialog, folder("cat/Folder 2"));
        dialog->subfolderCheckBox()->setChecked(true);
        dialog->subfolderEdit()->setText("Trip");
        // Ticked after the folder click, because a click sets the box anew to suit the folder's
        // volume.
        dialog->moveCheckBox()->setChecked(true);
        EXPECT_EQ(dialog->okButton()->text(), "Move");
        dialog->onOK();
        return int(QDialog::Accepted);
    };
    ASSERT_EQ(BRAddToCatalogDlg::run(nullptr, nullptr, true, photos()), kVXNoErr);
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join("\n").toStdString();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(QFileInfo::exists(p(QString("cat/Folder 2/Trip/p%1.jpg").arg(i))));
        EXPECT_FALSE(QFileInfo::exists(p(QString("inbox/p%1.jpg").arg(i))));
    }
    EXPECT_TRUE(QFileInfo::exists(p("cat/Folder 2/Trip/p0.xmp")));
    VXExploreKey trip;
    // The test never catalogues "Trip" itself, so a key for it shows that the operation told the
    // catalog.
    EXPECT_EQ(catalog()->keyFromPath(folder("cat/Folder 2/Trip"), &trip), kVXNoErr);
    EXPECT_EQ(SXSettings::sharedInstance()->lastAddToCatalogLocation(), folder("cat/Folder 2"));
    EXPECT_FALSE(SXSettings::sharedInstance()->lastAddToCatalogCopy());
    ASSERT_TRUE(SXFileOpService::instance()->canUndo());
    // A single undo() has to bring back all three photos and the sidecar. Had they been moved as
    // separate steps, some would still be missing below.
    SXFileOpService::instance()->undo();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(QFileInfo::exists(p(QString("inbox/p%1.jpg").arg(i))));
    EXPECT_TRUE(QFileInfo::exists(p("inbox/p0.xmp")));
}

} // namespace
