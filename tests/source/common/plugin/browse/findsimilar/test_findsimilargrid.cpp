// The find-similar window's grid model (the results' scene, the flattened
// walk of header rows and photo rows, hidden photos and skipped groups,
// marks written through to the results), the grid's view (rows placed by
// the header rows above them, points mapped back, the arrow keys) and the commands that resolve groups on an
// undo stack: reject with each photo's own flag back, delete to the trash and back, move into a sub-folder
// and back, skip; undo and redo after the window's model is gone.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QMessageBox>
#include <QCheckBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUndoStack>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

#include "brfindsimilarcontroller.h"
#include "brfindsimilardlg.h"
#include "brfindsimilargridcontroller.h"
#include "brfindsimilargridmodel.h"
#include "brfindsimilarresults.h"
#include "brfindsimilarundocmds.h"
#include "brcomparecontroller.h"
#include "brcompareviewcontroller.h"
#include "catalog_fixture.h"
#include "qt_pump.h"
#include "sxsettings.h"
#include "sxutils.h"
#include "unprivileged.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXKeySequence.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcEntry.h"
#include "vx/framework/VXPreviewSvcParams.h"
#include "vx/framework/VXQtImageUtils.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/document/VXDoc.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolProgressMgr.h"
#include "vx/widgets/browser/TessolBrowserModel.h"

namespace {

// Tests the find-similar window from its model up to its commands. Tests without a fixture mostly
// build results from letter-named keys with resultsOf() and check model, selection, view and
// controllers without a catalog. The FindSimilarCommands fixture starts a catalog and a preview
// service on a temporary folder and answers dialogs itself, noting them in mAsked, so that
// commands and the whole window can run unattended. The resolving commands follow one order:
// prepare(), then a push onto the undo stack, which runs them, then result(). Several tests
// destroy the model or window first and then undo, so the steps must work without it.
VXExploreKey k(const char* name) {
    return VXExploreKey(QString::fromLatin1(name), VXExploreKey::kOriginCatalog, 2);
}

// Results of groups of keys named by their letters ("abc", "de", ...).
BRFindSimilarResults* resultsOf(const QStringList& groups) {
    // The caller gets the reference made here and has to release it. Most tests do so right after
    // setResults(), because the model keeps its own.
    auto* results = new BRFindSimilarResults();
    int n = 0;
    for (const QString& letters : groups) {
        auto* group = new BRFindSimilarResultsGroup();
        // Names count from 1 while the model's group indexes count from 0, so "Group 2" is the
        // group at index 1.
        group->setName(QString("Group %1").arg(++n));
        for (const QChar c : letters)
            group->addKey(k(QString(c).toLatin1().constData()));
        results->appendGroup(group);
        // The results hold the group from appendGroup() on, so the local reference is given up
        // here; keeping it would leak the group.
        group->Release();
    }
    return results;
}

// The rows as text: "H1" a header of group 1, "ab" a row of photos.
QStringList rowsOf(const BRFindSimilarGridModel& model) {
    QStringList rows;
    for (int r = 0; r < model.rowCount(); ++r) {
        if (model.isHeaderRow(r)) {
            // groupAtRow() gives the group's index in the results, not its place among the visible
            // ones. With the middle one of three groups skipped, the headers therefore read H1 and
            // H3.
            rows << QString("H%1").arg(model.groupAtRow(r) + 1);
            continue;
        }
        QString row;
        // Cells past the last photo of a row add no text, so three photos in two columns read as
        // "ab" and "c".
        for (int c = 0; c < model.columnCount(); ++c)
            row += model.keyAt(model.index(r, c)).value();
        rows << row;
    }
    return rows;
}

} // namespace

// Each case hides photos or skips a group and compares the whole walk of rows as text, so a wrong
// order, a gap or a header left behind shows up in one comparison.
TEST(FindSimilarGridModel, RowsFollowColumnsHiddenPhotosAndSkippedGroups) {
    struct Case {
        const char* what;
        int columns;
        QStringList hide;
        int skip; // a group to skip, -1 none
        QStringList rows;
    };
    const Case cases[] = {
        {"all shown", 2, {}, -1, {"H1", "ab", "c", "H2", "de", "H3", "fg"}},
        {"one column", 1, {}, -1, {"H1", "a", "b", "c", "H2", "d", "e", "H3", "f", "g"}},
        {"a hidden photo closes the gap", 2, {"b"}, -1, {"H1", "ac", "H2", "de", "H3", "fg"}},
        {"a group with no photo left is not shown", 2, {"d", "e"}, -1, {"H1", "ab", "c", "H3", "fg"}},
        {"a skipped group is not shown", 3, {}, 1, {"H1", "abc", "H3", "fg"}},
    };
    for (const Case& c : cases) {
        // Declared before the model, so it is destroyed after it; the results are still there
        // while the model takes itself down. The deleter calls Release() because the object is
        // counted, not owned outright.
        std::unique_ptr<BRFindSimilarResults, void (*)(BRFindSimilarResults*)> results(
            resultsOf({"abc", "de", "fg"}), [](BRFindSimilarResults* r) { r->Release(); });
        BRFindSimilarGridModel model;
        model.setColumns(c.columns);
        model.setResults(results.get());
        QList<VXExploreKey> hidden;
        for (const QString& h : c.hide)
            hidden << k(h.toLatin1().constData());
        // Hiding comes after setResults(), since new results start with nothing hidden.
        model.setKeysHidden(hidden, true);
        if (c.skip >= 0) model.setGroupHidden(c.skip, true);
        // With b hidden and two columns, c moves up beside a, and the rows "ab" and "c" become the
        // single row "ac".
        EXPECT_EQ(rowsOf(model), c.rows) << c.what << ": " << rowsOf(model).join(' ').toStdString();
        // Every visible photo's cell gives the photo back.
        for (int g = 0; g < model.groupCount(); ++g)
            for (const VXExploreKey& key : model.visibleKeys(g))
                if (model.isGroupVisible(g)) EXPECT_EQ(model.keyAt(model.indexForKey(key)), key) << c.what;
    }
}

TEST(FindSimilarGridModel, NavigationSkipsHiddenGroupsBothWays) {
    BRFindSimilarResults* results = resultsOf({"ab", "cd", "ef", "gh"});
    BRFindSimilarGridModel model;
    model.setResults(results);
    model.setGroupHidden(1, true);
    // Group 2 is not skipped but loses both its photos, so the test covers both ways a group can
    // drop out: group 1 by its own flag, group 2 by being empty.
    model.setKeysHidden({k("e"), k("f")}, true);
    struct Case {
        int from, step, to;
    };
    // Only groups 0 and 3 are visible. One step forward from 0 passes 1 and 2 and lands on 3, and
    // a step past either end gives -1. Starting at -1 means before the first group, so a step
    // forward finds 0.
    for (const Case& c : {Case{0, 1, 3}, Case{3, -1, 0}, Case{-1, 1, 0}, Case{3, 1, -1}, Case{0, -1, -1}})
        EXPECT_EQ(model.nextVisibleGroup(c.from, c.step), c.to) << c.from << " by " << c.step;
    EXPECT_EQ(model.visibleGroups(), (QList<int32_t>{0, 3}));
    // The four photos are a, b, g and h; c and d go with their skipped group, e and f are hidden
    // themselves.
    EXPECT_EQ(model.visiblePhotoCount(), 4);
    model.setGroupHidden(1, false);
    EXPECT_EQ(model.nextVisibleGroup(0, 1), 1);
    results->Release();
}

TEST(FindSimilarGridModel, TheSelectionKeepsToOneGroup) {
    using F = QItemSelectionModel;
    struct Case {
        const char* what;
        QStringList before;   // selected first (one group)
        QStringList selected; // then selected, in one call
        QString current;      // the cell in focus (the one clicked)
        F::SelectionFlags flags;
        QStringList after;
    };
    const Case cases[] = {
        {"another photo of the group is added", {"a"}, {"b"}, "b", F::Select, {"a", "b"}},
        {"a photo of another group replaces the selection", {"a", "b"}, {"d"}, "d", F::Select, {"d"}},
        {"toggled from another group: replaces too", {"a"}, {"e"}, "e", F::Toggle, {"e"}},
        {"a range across groups keeps the clicked photo's group",
         {},
         {"b", "c", "d", "e"},
         "e",
         F::Select,
         {"d", "e"}},
        {"without a clicked photo the range's last one decides",
         {},
         {"c", "d"},
         "",
         F::ClearAndSelect,
         {"d"}},
        {"deselecting is left alone", {"a", "b"}, {"a"}, "a", F::Deselect, {"b"}},
    };
    for (const Case& c : cases) {
        BRFindSimilarResults* results = resultsOf({"abc", "de"});
        BRFindSimilarGridModel model;
        // Five columns put each group on a single row: header, "abc", header, "de". No case then
        // depends on how a group wraps.
        model.setColumns(5);
        model.setResults(results);
        results->Release();
        // Built directly on the model without a view, so the one-group rule is tested where it
        // lives, in select() itself.
        BRFindSimilarSelectionBehavior selection(&model);
        for (const QString& name : c.before) {
            const QModelIndex cell = model.indexForKey(k(name.toLatin1().constData()));
            selection.select(cell, F::Select);
        }
        // NoUpdate moves only the focus and selects nothing. The group of this cell decides which
        // part of a mixed range survives: with e in focus, b to e shrinks to d and e.
        if (!c.current.isEmpty())
            selection.setCurrentIndex(model.indexForKey(k(c.current.toLatin1().constData())), F::NoUpdate);
        // The range is put together from single cells and handed over in one call. The rule has to
        // see all of it at once to choose the group that stays.
        QItemSelection range;
        for (const QString& name : c.selected) {
            const QModelIndex cell = model.indexForKey(k(name.toLatin1().constData()));
            range.select(cell, cell);
        }
        // A header cell in the range is never selected.
        range.select(model.index(0, 0), model.index(0, 0));
        selection.select(range, c.flags);
        QStringList after;
        for (const QModelIndex& cell : selection.selectedIndexes())
            after << model.keyAt(cell).value();
        // The order of selectedIndexes() follows how the selection was built, so the names are
        // sorted before they are compared.
        after.sort();
        EXPECT_EQ(after, c.after) << c.what << ": " << after.join(' ').toStdString();
        // The group is derived from the photos expected to be left, which ties selectedGroup() to
        // the actual selection and not to the last call.
        EXPECT_EQ(selection.selectedGroup(),
                  c.after.isEmpty() ? -1 : model.groupForKey(k(c.after.first().toLatin1().constData())))
            << c.what;
    }
}

TEST(FindSimilarGridModel, MarksComeFromTheResultsAndGoBackToThem) {
    BRFindSimilarResults* results = resultsOf({"abc", "de"});
    // Marked before the model exists, so the model can know of it only by reading the results.
    results->groups()[0]->setMarked(k("b"), true);
    BRFindSimilarGridModel model;
    model.setResults(results);
    EXPECT_TRUE(model.isChecked(k("b")));
    EXPECT_EQ(model.markedKeys(0), QList<VXExploreKey>{k("b")});

    // Space over marked and unmarked photos marks them all; again clears.
    model.toggleMarks({k("a"), k("b")});
    EXPECT_TRUE(model.isChecked(k("a")) && model.isChecked(k("b")));
    model.toggleMarks({k("a"), k("b")});
    EXPECT_FALSE(model.isChecked(k("a")) || model.isChecked(k("b")));

    // One call marks photos of two groups. d is in the second group, which is why both indexes
    // appear in groupsWithMarks().
    model.setChecked({k("c"), k("d")}, true);
    EXPECT_TRUE(results->groups()[0]->isMarked(k("c"))) << "the results hold the marks";
    EXPECT_EQ(model.groupsWithMarks(), (QList<int32_t>{0, 1}));
    // A hidden photo's mark does not count; a skipped group has none.
    model.setKeysHidden({k("c")}, true);
    // The toggles above cleared a and b, so c held the group's last mark. Hiding it leaves nothing
    // to list, although the mark itself is not removed.
    EXPECT_TRUE(model.markedKeys(0).isEmpty());
    model.setGroupHidden(1, true);
    EXPECT_TRUE(model.groupsWithMarks().isEmpty());

    // A check box click reaches the mark through the cell.
    model.setGroupHidden(1, false);
    const QModelIndex cell = model.indexForKey(k("e"));
    // Goes through the table's setData() with the check state role, the road an item view takes
    // for a check box, and not through setChecked().
    EXPECT_TRUE(model.table()->setData(cell, Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(model.isChecked(k("e")));
    model.clearChecked();
    EXPECT_TRUE(model.groupsWithMarks().isEmpty());
    EXPECT_FALSE(results->groups()[1]->isMarked(k("d")));

    // New results replace the old state whole.
    BRFindSimilarResults* next = resultsOf({"xy"});
    model.setResults(next);
    EXPECT_EQ(rowsOf(model), (QStringList{"H1", "xy"}));
    // A key that is not in the present results gives -1, so an old index must not survive the
    // change of results.
    EXPECT_EQ(model.groupForKey(k("a")), -1);
    next->Release();
    results->Release();
}

TEST(FindSimilarMoveName, OnlyOneSafeComponentNamesTheSubFolder) {
    struct Case {
        const char* name;
        bool ok;
    };
    // The name has to be a single folder name. Separators of both kinds, the two dot names,
    // control characters and names with nothing but spaces are turned down, while spaces between
    // words are fine.
    const Case cases[] = {{"Duplicates", true}, {"Best of 2026", true}, {"", false},         {"  ", false},
                          {".", false},         {"..", false},          {"a/b", false},      {"../up", false},
                          {"a\\b", false},      {"tab\there", false},   {"new\nline", false}};
    for (const Case& c : cases)
        EXPECT_EQ(BRFindSimilarMoveCmd::isSafeFolderName(QString::fromUtf8(c.name)), c.ok) << c.name;
    // 256 characters are one more than the 255 bytes common file systems allow for a name.
    EXPECT_FALSE(BRFindSimilarMoveCmd::isSafeFolderName(QString(256, QChar('x'))));
}

// ---- the commands over a real catalog and real files

class FindSimilarCommands : public ::testing::Test {
protected:
    // The catalog comes first, then the preview service, then the dialog responder. The assertions
    // stop the set-up at the first service that fails, so the later steps can count on the earlier
    // ones.
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        // Empties the trash left by an earlier test, so that files of the same names, such as
        // a.jpg, cannot be confused with this test's own.
        QDir(qEnvironmentVariable("XDG_DATA_HOME") + "/Trash").removeRecursively();
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.filePath("store")), kVXNoErr);
        mCatalog = VXExploreService::sharedInstance();
        // The compare view loads its photos through the preview service.
        mPreviews = new VXPreviewSvc("Scalora", "sRGB IEC61966-2.1");
        // The service has to be running before it becomes the shared instance, since users of the
        // shared pointer would otherwise meet one that has not been resumed.
        ASSERT_EQ(mPreviews->resume(), kVXNoErr);
        VXPreviewSvc::setSharedInstance(mPreviews);
        // Stands in for the user. Each request is kept as "title: text" for the test to compare,
        // and the answer is chosen without showing anything that would block the run.
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& r) {
            mAsked << r.title + ": " + r.text;
            // With mButton "Delete", a question that offers a custom button of that name is
            // answered with its index. A plain warning has no such button, so indexOf() gives -1
            // and the answer is Ok.
            const int i = r.customButtons.indexOf(mButton);
            return i >= 0 ? TessolDialogSeam::customButtonAnswer(i) : int(QMessageBox::Ok);
        });
        QDir().mkpath(mDir.filePath("shoot"));
    }
    void TearDown() override {
        // The responder captured this fixture, so it has to go before the fixture does.
        TessolDialogSeam::setResponder({});
        // Lock Pan & Zoom is kept in the settings (browse's compare view
        // shares it): each test starts without.
        if (SXSettings* settings = SXSettings::sharedInstance())
            settings->setBrowseCompareViewLockPanZoom(false);
        // The shared pointer is cleared first, so nobody can fetch the service while it is being
        // shut down and released.
        VXPreviewSvc::setSharedInstance(nullptr);
        mPreviews->shutdown();
        mPreviews->Release();
        // The catalog goes last, after the preview service that was started on top of it.
        mCatalog->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }
    QString path(const QString& name) const { return mDir.filePath("shoot/" + name); }
    // Writes placeholder bytes, not an image. That is enough for tests about flags, moves and the
    // trash; tests that need pixels or a size use picture(). In these tests flag 4 is liked, 2
    // rejected and 0 neither.
    VXExploreKey photo(const QString& name, int flag = 0) {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("jpeg bytes");
        f.close();
        int32_t added = 0;
        EXPECT_EQ(mCatalog->addPhotos({VXQtPath(path(name))}, &added), kVXNoErr);
        VXExploreKey key;
        EXPECT_EQ(mCatalog->keyFromPath(VXQtPath(path(name)), &key), kVXNoErr);
        scalora_test::updateCatalogItem(mCatalog, key, kVXExploreWriteProperties,
                                        [flag](VXExploreBaseItem* item) {
                                            VXExploreMetadataProperties m = item->metadata();
                                            m.userFlag = flag;
                                            item->setMetadata(m);
                                        });
        return key;
    }
    // The file at a path, written when `bytes` are given, added to the
    // catalog; its key.
    VXExploreKey catalogued(const QString& file, const QByteArray& bytes = {}) {
        // Without bytes the file must already be there, as when picture() has just saved it.
        if (!bytes.isEmpty()) {
            QDir().mkpath(QFileInfo(file).absolutePath());
            QFile f(file);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            // The file is closed when `f` leaves this block, so the content is complete before the
            // catalog reads it below.
            f.write(bytes);
        }
        int32_t added = 0;
        EXPECT_EQ(mCatalog->addPhotos({VXQtPath(file)}, &added), kVXNoErr);
        VXExploreKey key;
        EXPECT_EQ(mCatalog->keyFromPath(VXQtPath(file), &key), kVXNoErr);
        return key;
    }
    // A real photo of `size` pixels (a gradient, so a part of it tells where
    // it lies).
    static QImage gradient(const QSize& size) {
        QImage image(size, QImage::Format_RGB32);
        // Red grows from left to right and green from top to bottom while blue stays at 90. In a
        // 400 pixel wide picture, x = 0 has red 0 and x = 200 has red 127, so a colour tells its
        // place and a turn can be recognised.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, qRgb(x * 255 / size.width(), y * 255 / size.height(), 90));
        return image;
    }
    VXExploreKey picture(const QString& name, const QSize& size) {
        // JPEG loses a little, so tests that compare these pixels later use bounds and not exact
        // colours.
        EXPECT_TRUE(gradient(size).save(path(name), "JPEG"));
        return catalogued(path(name));
    }
    // The same gradient as a layered photo (".vxphoto", as a merge saves
    // its result: one layer, the composite, the colour profile).
    VXExploreKey layeredPicture(const QString& name, const QSize& size) {
        VXImageOwner image;
        EXPECT_EQ(VXQtImageUtils::createVXImageFromQImage(gradient(size), image.out()), kVXNoErr);
        // The document and its one layer both take the image's bounds, so the layer covers the
        // whole canvas and the composite equals the gradient.
        const VXRect b = VXImageGetBounds(image.get());
        VXDocOwner doc(VXDocCreateWithParams(b, kVXColorSpaceRGB, 8, 3, kVXDensityUnitInch, 240, 240));
        VXLayerRef layer = VXDocAddLayerParams(doc.get(), "Background", b, 1, 0, kVXBlendNormal, -1);
        VXLayerSetImage(layer, image.get());
        VXColorProfileOwner srgb;
        EXPECT_EQ(VXColorProfileCreateStandard(kVXColorProfileSRGB, srgb.out()), kVXNoErr);
        VXDocSetColorProfile(doc.get(), srgb.get());
        QDir().mkpath(QFileInfo(path(name)).absolutePath());
        EXPECT_EQ(VXImageFormatSaveDoc(QFile::encodeName(path(name)).constData(), kVXImageFormatVXPhoto,
                                       nullptr, doc.get(), nullptr),
                  kVXNoErr);
        return catalogued(path(name));
    }
    int flagOf(const VXExploreKey& key) {
        VXExploreBaseItem* item = nullptr;
        // -1 stands for an item that cannot be read. No test uses it as a flag, so it cannot be
        // mistaken for 0, 2 or 4.
        if (mCatalog->readCopy(key, 0, &item) != kVXNoErr || !item) return -1;
        const int flag = item->metadata().userFlag;
        item->Release();
        return flag;
    }
    // One group of the photos, installed in a model.
    void install(const QList<VXExploreKey>& keys) {
        auto* results = new BRFindSimilarResults();
        auto* group = new BRFindSimilarResultsGroup();
        group->setName("Group 1");
        for (const VXExploreKey& key : keys)
            group->addKey(key);
        results->appendGroup(group);
        group->Release();
        // Replaces any earlier model. After the release below, the model holds the reference that
        // keeps the results alive, so they go when the model goes.
        mModel = std::make_unique<BRFindSimilarGridModel>();
        mModel->setResults(results);
        results->Release();
    }

    // Waits until the compare view shows every compared photo loaded.
    static bool compareLoaded(BRFindSimilarDlg* dialog) {
        // Photos load while the event loop runs, so the events have to be pumped; a plain loop
        // over state() would never see the value change. Callers assert the result before they
        // look at pixels or sizes.
        return scalora_test::pumpUntil([dialog] { return dialog->state().value("comparedLoaded").toBool(); });
    }

    QTemporaryDir mDir;
    VXExploreService* mCatalog = nullptr;
    VXPreviewSvc* mPreviews = nullptr;
    std::unique_ptr<BRFindSimilarGridModel> mModel;
    // Declared after mModel and therefore destroyed before it, so commands still on the stack are
    // deleted while their model exists, unless the test has reset the model itself.
    QUndoStack mStack;
    QStringList mAsked;
    // The button the responder looks for. A test sets it to "Cancel" to turn a question down.
    QString mButton = "Delete";
};

TEST_F(FindSimilarCommands, RejectFlagsHidesAndUndoGivesEachPhotoItsOwnFlagBack) {
    // The two photos to reject start with different flags, 4 and 0. A command that stored one flag
    // for all of them would fail after undo.
    const VXExploreKey liked = photo("liked.jpg", 4), plain = photo("plain.jpg", 0), kept = photo("kept.jpg");
    install({liked, plain, kept});
    auto* reject = new BRFindSimilarRejectUndoCmd(mModel.get(), nullptr, {liked, plain});
    ASSERT_TRUE(reject->prepare());
    // QUndoStack runs redo() during push() and takes ownership of the command. The pointer can
    // still be used for result() as long as the stack keeps the step.
    mStack.push(reject);
    EXPECT_EQ(reject->result(), kVXNoErr);
    EXPECT_EQ(flagOf(liked), 2);
    EXPECT_EQ(flagOf(plain), 2);
    EXPECT_EQ(mModel->visibleKeys(0), QList<VXExploreKey>{kept});

    mStack.undo();
    EXPECT_EQ(flagOf(liked), 4);
    EXPECT_EQ(flagOf(plain), 0);
    EXPECT_EQ(mModel->visibleKeys(0).size(), 3);

    // A flag changed between undo and redo is the one the next undo restores.
    scalora_test::updateCatalogItem(mCatalog, plain, kVXExploreWriteProperties, [](VXExploreBaseItem* item) {
        VXExploreMetadataProperties m = item->metadata();
        m.userFlag = 4;
        item->setMetadata(m);
    });
    // The redo has to note the flags again before it writes 2. Had it kept those of the first run,
    // the next undo would give `plain` its old 0 and lose the 4 set in between.
    mStack.redo();
    EXPECT_EQ(flagOf(plain), 2);
    mStack.undo();
    EXPECT_EQ(flagOf(plain), 4);
    // Rejecting changes only a flag that undo can restore, so it runs without any question or
    // warning.
    EXPECT_TRUE(mAsked.isEmpty()) << mAsked.join('\n').toStdString();
}

TEST_F(FindSimilarCommands, RejectOfAPhotoThatIsGoneWarnsAndHidesOnlyWhatChanged) {
    const VXExploreKey a = photo("a.jpg"), b = photo("b.jpg");
    // This key was never catalogued, so updating its flag fails. It stands between two good photos
    // to show that the command goes on after the failure.
    const VXExploreKey gone("no-such-photo", VXExploreKey::kOriginCatalog, 2);
    install({a, gone, b});
    auto* reject = new BRFindSimilarRejectUndoCmd(mModel.get(), nullptr, {a, gone, b});
    reject->prepare();
    mStack.push(reject);
    // The failure in the middle is told (the last update succeeded).
    EXPECT_NE(reject->result(), kVXNoErr);
    // One message for the whole run, whatever the number of photos.
    ASSERT_EQ(mAsked.size(), 1);
    EXPECT_TRUE(
        mAsked.first().startsWith("Cannot Mark Photos Rejected: Sorry, an error occured marking the photos "
                                  "rejected ("))
        << mAsked.first().toStdString();
    EXPECT_EQ(flagOf(a), 2);
    EXPECT_EQ(flagOf(b), 2);
    // The photo whose flag could not be written stays in the grid, while the two that were
    // rejected are hidden.
    EXPECT_EQ(mModel->visibleKeys(0), QList<VXExploreKey>{gone});
    mStack.undo();
    EXPECT_EQ(flagOf(a), 0);
    EXPECT_EQ(flagOf(b), 0);
}

TEST_F(FindSimilarCommands, DeleteGoesToTheTrashAsksAndUndoBringsTheFilesBack) {
    const VXExploreKey a = photo("a.jpg"), b = photo("b.jpg"), c = photo("c.jpg");
    install({a, b, c});
    // Marked before the delete, so that the end of the test can tell whether hiding and showing
    // again kept the marks.
    mModel->setChecked({a, b}, true);

    // Cancel in the question: nothing happens.
    mButton = "Cancel";
    {
        // Lives in its own block and is never pushed. A command whose prepare() was refused must
        // leave no step behind and can simply be destroyed.
        BRFindSimilarRecycleUndoCmd cancelled(mModel.get(), nullptr, {a, b});
        EXPECT_FALSE(cancelled.prepare());
    }
    ASSERT_EQ(mAsked.size(), 1);
    EXPECT_EQ(mAsked.first(), "Delete Photos: Are you sure you want to delete these photos?");
    EXPECT_TRUE(QFileInfo::exists(path("a.jpg")));

    mButton = "Delete";
    auto* del = new BRFindSimilarRecycleUndoCmd(mModel.get(), nullptr, {a, b});
    ASSERT_TRUE(del->prepare());
    // False means that the files went to the trash, which is what makes the undo below possible.
    EXPECT_FALSE(del->permanent());
    mStack.push(del);
    EXPECT_EQ(del->result(), kVXNoErr);
    EXPECT_FALSE(QFileInfo::exists(path("a.jpg")));
    EXPECT_FALSE(QFileInfo::exists(path("b.jpg")));
    EXPECT_TRUE(QFileInfo::exists(path("c.jpg")));
    EXPECT_EQ(mModel->visibleKeys(0), QList<VXExploreKey>{c});

    mStack.undo();
    EXPECT_TRUE(QFileInfo::exists(path("a.jpg")));
    EXPECT_TRUE(QFileInfo::exists(path("b.jpg")));
    EXPECT_EQ(mModel->visibleKeys(0).size(), 3);
    // Hiding a photo does not touch its mark, so it comes back marked as it was.
    EXPECT_TRUE(mModel->isChecked(a)) << "the marks are kept";
}

TEST_F(FindSimilarCommands, DeleteRefusesWhenAnyPhotosFolderCannotBeWritten) {
    const VXExploreKey a = photo("a.jpg");
    QDir().mkpath(mDir.filePath("locked"));
    const QString lockedPath = mDir.filePath("locked/b.jpg");
    QFile f(lockedPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("jpeg");
    f.close();
    int32_t added = 0;
    ASSERT_EQ(mCatalog->addPhotos({VXQtPath(lockedPath)}, &added), kVXNoErr);
    VXExploreKey b;
    ASSERT_EQ(mCatalog->keyFromPath(VXQtPath(lockedPath), &b), kVXNoErr);
    install({a, b});
    // The second photo's folder is the one that cannot be written (for the
    // unprivileged user the check runs as).
    scalora_test::handToUnprivilegedUser(mDir.path().toStdString());
    // Read and execute stay, so the folder can still be listed and entered; only writing is taken
    // away. The root user ignores these bits, which is why the check below runs as another user.
    QFile::setPermissions(mDir.filePath("locked"),
                          QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    // Starts as true, so the expectation below holds only if prepare() really ran and refused.
    bool prepared = true;
    {
        // The other identity is in force until the block ends. The permissions are put back and
        // the files checked after that, as the original user again.
        scalora_test::AsUnprivilegedUser as;
        ASSERT_TRUE(as.ok());
        BRFindSimilarRecycleUndoCmd del(mModel.get(), nullptr, {a, b});
        prepared = del.prepare();
    }
    // Write permission comes back so that the temporary folder can be removed at the end of the
    // test.
    QFile::setPermissions(mDir.filePath("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(prepared);
    ASSERT_EQ(mAsked.size(), 1);
    EXPECT_TRUE(mAsked.first().startsWith("Folder is not writeable: The folder "))
        << mAsked.first().toStdString();
    // a.jpg lies in a folder that can be written, yet it stays too: one folder that fails stops
    // the whole command before anything is deleted.
    EXPECT_TRUE(QFileInfo::exists(path("a.jpg")));
}

TEST_F(FindSimilarCommands, MoveIntoANewSubFolderAndBackRemovesOnlyTheFolderItMade) {
    const VXExploreKey a = photo("a.jpg"), b = photo("b.jpg");
    install({a, b});
    // The second pass uses the same key as the first, so it also shows that undo brought back the
    // file and its catalog entry, not just the file.
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "an existing sub-folder" : "a new sub-folder");
        const QString name = existing ? "Kept" : "Similar";
        // Only in the second pass is the folder there before the command, which is what the
        // command has to remember for its undo.
        if (existing) QDir().mkpath(path(name));
        auto* move = new BRFindSimilarMoveCmd(mModel.get(), nullptr, {a}, name);
        ASSERT_TRUE(move->prepare());
        mStack.push(move);
        EXPECT_EQ(move->result(), kVXNoErr);
        EXPECT_TRUE(QFileInfo::exists(path(name + "/a.jpg")));
        EXPECT_FALSE(QFileInfo::exists(path("a.jpg")));
        EXPECT_EQ(mModel->visibleKeys(0), QList<VXExploreKey>{b});
        mStack.undo();
        EXPECT_TRUE(QFileInfo::exists(path("a.jpg")));
        EXPECT_EQ(mModel->visibleKeys(0).size(), 2);
        // After undo "Similar" is gone because the move made it, and "Kept" is still there because
        // it existed before. Both are empty by then, so being empty alone must not decide.
        EXPECT_EQ(QFileInfo(path(name)).isDir(), existing) << "only a folder the move made goes";
    }
    // A name with a path in it is refused before anything is made.
    BRFindSimilarMoveCmd bad(mModel.get(), nullptr, {a}, "../outside");
    // Refused in prepare(), before a folder is made, so there is nothing to undo and the command
    // is not pushed.
    EXPECT_FALSE(bad.prepare());
    EXPECT_FALSE(QFileInfo::exists(mDir.filePath("outside")));
}

TEST_F(FindSimilarCommands, AFailedMoveSaysSoOnce) {
    const VXExploreKey a = photo("a.jpg"), b = photo("b.jpg");
    install({a, b});
    auto* move = new BRFindSimilarMoveCmd(mModel.get(), nullptr, {a}, "Similar");
    // The preparation succeeds because the file is still there; removing it afterwards makes the
    // failure fall into the run itself.
    ASSERT_TRUE(move->prepare());
    // The photo goes from the disk before the move runs.
    ASSERT_TRUE(QFile::remove(path("a.jpg")));
    // Drops whatever was said during the preparation, so the count below covers the run alone.
    mAsked.clear();
    mStack.push(move);
    EXPECT_NE(move->result(), kVXNoErr);
    ASSERT_EQ(mAsked.size(), 1) << mAsked.join(" / ").toStdString();
    EXPECT_TRUE(mAsked.first().startsWith("Cannot Move Photos: Sorry, an error occured moving the photos ("))
        << mAsked.first().toStdString();
}

TEST_F(FindSimilarCommands, SkipAndUndoAfterTheModelIsGoneTouchOnlyTheCatalog) {
    const VXExploreKey a = photo("a.jpg"), b = photo("b.jpg");
    install({a, b});
    // The skip step is pushed without prepare(); it changes only what the model shows and needs no
    // question.
    mStack.push(new BRFindSimilarSkipGroupUndoCmd(mModel.get(), 0));
    EXPECT_FALSE(mModel->isGroupVisible(0));
    mStack.undo();
    EXPECT_TRUE(mModel->isGroupVisible(0));
    // The group is skipped again before the reject is pushed, so the stack holds two applied steps
    // when the model goes.
    mStack.redo();

    auto* reject = new BRFindSimilarRejectUndoCmd(mModel.get(), nullptr, {a});
    reject->prepare();
    mStack.push(reject);
    // The window closes: its model goes; the steps stay on the stack.
    mModel.reset();
    // The reject was made with the model's address, so it has to notice that the model is gone.
    // The catalog part still has to run in both directions: 0 after undo, 2 after redo, 0 after
    // the next undo.
    mStack.undo();
    EXPECT_EQ(flagOf(a), 0);
    mStack.redo();
    EXPECT_EQ(flagOf(a), 2);
    mStack.undo();
    mStack.undo(); // the skip, with no model
    // Index 0 means that both steps were undone, although the skip had no model left to change.
    EXPECT_EQ(mStack.index(), 0);
}

TEST_F(FindSimilarCommands, TheWindowResolvesThroughItsButtonsAndFollowsTheCurrentGroup) {
    const VXExploreKey a = photo("a.jpg"), b = photo("b.jpg"), c = photo("c.jpg"), d = photo("d.jpg");
    auto* results = new BRFindSimilarResults();
    for (const QList<VXExploreKey>& keys : {QList<VXExploreKey>{a, b}, QList<VXExploreKey>{c, d}}) {
        auto* group = new BRFindSimilarResultsGroup();
        group->setName(QString("Group %1").arg(results->groupCount() + 1));
        for (const VXExploreKey& key : keys)
            group->addKey(key);
        results->appendGroup(group);
        group->Release();
    }
    // The list of photos is empty because the results are installed by hand below; the window then
    // has no search to run.
    auto dialog = std::make_unique<BRFindSimilarDlg>(nullptr, &mStack, QList<VXExploreKey>{});
    dialog->installResultsForTest(results);
    results->Release();
    QJsonObject state = dialog->state();
    EXPECT_EQ(state.value("title").toString(), "Sortelle");
    EXPECT_EQ(state.value("caption").toString(), "4 similar photos in 2 groups");
    EXPECT_EQ(state.value("countsLine").toString(), "Group 1 of 2 | 0 of 2 Marked");
    // The default of true makes a missing button fail as well. With a default of false, a wrong
    // button name would pass as disabled.
    EXPECT_FALSE(state.value("buttons").toObject().value("Reject All Marked").toBool(true));

    dialog->model()->setChecked({b}, true);
    EXPECT_EQ(dialog->state().value("countsLine").toString(), "Group 1 of 2 | 1 of 2 Marked");
    // Group 0 loses only b here and stays visible with a, so the current group does not change
    // yet.
    ASSERT_TRUE(dialog->resolveMarked(0));
    EXPECT_EQ(flagOf(b), 2);
    // The last photo of the group rejected: the compare view moves on.
    dialog->setViewMode(BRFindSimilarDlg::kCompareView);
    ASSERT_TRUE(dialog->resolveAll(0));
    state = dialog->state();
    // Counts from 1 over all groups, so 2 is the group at index 1. The counts line below says
    // "Group 1 of 1" for the same group, because it counts only the visible ones.
    EXPECT_EQ(state.value("currentGroup").toInt(), 2);
    EXPECT_EQ(state.value("view").toString(), "compare");
    EXPECT_EQ(state.value("countsLine").toString(), "Group 1 of 1 | 0 of 2 Marked");
    // The compare view has taken over the new group's two photos, c and d.
    EXPECT_EQ(state.value("compared").toArray().size(), 2);
    // Delete mode relabels the buttons.
    dialog->setRejectMode(1);
    EXPECT_TRUE(dialog->state().value("buttons").toObject().contains("Delete All Marked"));
    // The window goes; its steps stay undoable.
    dialog.reset();
    // Two steps are undone, first the whole group's reject and then the one of the marked photo.
    // The stack belongs to the fixture, so it outlives the window.
    mStack.undo();
    mStack.undo();
    EXPECT_EQ(flagOf(a), 0);
    EXPECT_EQ(flagOf(b), 0);
}

// Two groups of the photos given, shown in a window of a known size.
std::unique_ptr<BRFindSimilarDlg> windowOf(QUndoStack* stack, const QList<QList<VXExploreKey>>& groups) {
    auto* results = new BRFindSimilarResults();
    for (const QList<VXExploreKey>& keys : groups) {
        auto* group = new BRFindSimilarResultsGroup();
        group->setName(QString("Group %1").arg(results->groupCount() + 1));
        for (const VXExploreKey& key : keys)
            group->addKey(key);
        results->appendGroup(group);
        group->Release();
    }
    auto dialog = std::make_unique<BRFindSimilarDlg>(nullptr, stack, QList<VXExploreKey>{});
    // A fixed size keeps fit magnifications and cell widths comparable between runs. The window is
    // not shown here; tests that need painting or layout call show() themselves.
    dialog->resize(1200, 760);
    dialog->installResultsForTest(results);
    results->Release();
    return dialog;
}

// A value that is missing or no array gives an empty list, so a misspelt state name looks like "no
// photos" and not like an error.
QStringList namesOf(const QJsonValue& list) {
    QStringList names;
    for (const QJsonValue& v : list.toArray())
        names << v.toString();
    return names;
}

TEST_F(FindSimilarCommands, RemoveFromGroupHidesOnlyInTheWindowAndShowInFileManagerRevealsTheFirst) {
    const VXExploreKey a = photo("a.jpg"), b = photo("b.jpg"), c = photo("c.jpg"), d = photo("d.jpg");
    auto dialog = windowOf(&mStack, {{a, b, c}, {d}});
    // The menu is handed to the caller, so the test keeps it in an owner and never opens it.
    std::unique_ptr<QMenu> menu(dialog->createContextMenu());
    QStringList entries;
    for (QAction* action : menu->actions())
        entries << action->text();
    EXPECT_EQ(entries, (QStringList{"Remove from Group", "Show in File Manager"}));

    // b is marked before it leaves the group, which lets the test check further down that leaving
    // does not clear the mark.
    dialog->model()->setChecked({b}, true);
    dialog->selectKeys({b});
    dialog->onRemoveFromGroup();
    QJsonObject state = dialog->state();
    const QJsonArray groups = state.value("groups").toArray();
    EXPECT_EQ(namesOf(groups.at(0).toObject().value("photos")), (QStringList{"a.jpg", "c.jpg"}));
    // Four photos less the one removed; the group still has a and c, so the number of groups stays
    // at 2.
    EXPECT_EQ(state.value("caption").toString(), "3 similar photos in 2 groups");
    // The photo that left is no longer the one the path line names.
    EXPECT_EQ(state.value("path").toString(), "");
    // No step of its own, the catalog untouched, the mark kept.
    EXPECT_EQ(mStack.count(), 0);
    EXPECT_EQ(flagOf(b), 0);
    EXPECT_TRUE(dialog->model()->isChecked(b));
    // The last photo of a group takes the group with it.
    dialog->selectKeys({d});
    dialog->onRemoveFromGroup();
    // d was the only photo of its group, so the group disappears and the caption falls to 2 photos
    // in 1 group.
    EXPECT_FALSE(dialog->model()->isGroupVisible(1));
    EXPECT_EQ(dialog->state().value("caption").toString(), "2 similar photos in 1 groups");

    QList<QUrl> revealed;
    // Takes the place of the desktop's file manager, so none opens during the test. Returning true
    // reports the request as carried out.
    SXUtils::setDesktopHandlerForTesting([&](const QString& action, const QUrl& url) {
        if (action == QLatin1String("reveal")) revealed << url;
        return true;
    });
    // Selected as c then a, but a is revealed: the first photo is the first in the grid, not the
    // first one named in the call.
    dialog->selectKeys({c, a});
    dialog->onShowSelectionInFileBrowser();
    dialog->selectKeys({});
    dialog->onShowSelectionInFileBrowser();
    // The handler refers to the local list `revealed`, so it has to be removed before the test
    // returns. The empty selection just before it asked for nothing, which keeps the count at 1.
    SXUtils::setDesktopHandlerForTesting({});
    ASSERT_EQ(revealed.size(), 1);
    EXPECT_EQ(QFileInfo(revealed.first().toLocalFile()).fileName(), "a.jpg");
}

TEST_F(FindSimilarCommands, TheSizeSliderSetsTheGridsColumnsAndTheComparedPhotosMagnification) {
    // Real images are needed, because the compare view works out its fit from their pixel sizes.
    // One is wide and one tall, so their fits differ.
    const VXExploreKey wide = picture("wide.jpg", {1200, 800}), tall = picture("tall.jpg", {600, 900});
    auto dialog = windowOf(&mStack, {{wide, tall}});
    dialog->show();
    QJsonObject slider = dialog->state().value("slider").toObject();
    EXPECT_EQ(slider.value("minimum").toInt(), 2);
    EXPECT_EQ(slider.value("maximum").toInt(), 20);
    // More columns mean smaller thumbnails, so the slider runs backwards in the grid to keep
    // "larger" at the same end as in the compare view.
    EXPECT_TRUE(slider.value("inverted").toBool());
    EXPECT_EQ(slider.value("value").toInt(), dialog->model()->columns());
    EXPECT_EQ(slider.value("toolTip").toString(), "Change the size of the thumbnails");

    // Columns by the slider and by "+" (larger, fewer) and "-".
    struct Step {
        QJsonObject step;
        int columns;
    };
    // Each step builds on the one before: 8, then "+" to 7, "-" back to 8, "_" on to 9. The last
    // one asks for 40 and gets 20, the slider's maximum.
    const Step steps[] = {
        {{{"step", "slider"}, {"value", 8}}, 8},   {{{"step", "key"}, {"text", "+"}}, 7},
        {{{"step", "key"}, {"text", "-"}}, 8},     {{{"step", "key"}, {"text", "_"}}, 9},
        {{{"step", "slider"}, {"value", 40}}, 20},
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(dialog->applyStep(s.step));
        EXPECT_EQ(dialog->model()->columns(), s.columns) << s.step.value("step").toString().toStdString();
        EXPECT_EQ(dialog->state().value("columns").toInt(), s.columns);
    }
    // The cells share the grid's width: every column in sight, none left
    // over.
    auto* grid = dialog->findChild<BRFindSimilarGridView*>("mGrid");
    ASSERT_NE(grid, nullptr);
    // Ends with 2 columns, the value the last line of this test expects to find after the visit to
    // the compare view.
    for (int columns : {20, 2}) {
        dialog->applyStep({{"step", "slider"}, {"value", columns}});
        QCoreApplication::processEvents();
        // Cell widths are whole pixels, so 20 columns can lose up to 19 pixels to rounding. The
        // line below therefore allows a small rest, but not enough to hide a badly measured cell.
        EXPECT_LE(grid->columnWidth(0) * columns, grid->viewport()->width()) << columns;
        EXPECT_GE(grid->columnWidth(0) * columns, grid->viewport()->width() - 40) << columns;
    }

    // The compare view: from the fit of the current photo to 100 %.
    dialog->setViewMode(BRFindSimilarDlg::kCompareView);
    ASSERT_TRUE(compareLoaded(dialog.get()));
    slider = dialog->state().value("slider").toObject();
    // Cut to a whole percent, since the slider works in whole steps.
    const int fit = int(dialog->fitMagnification() * 100);
    // The photo has to be larger than its place. Otherwise fit and 100 % would meet and the slider
    // would have no range to test.
    EXPECT_LT(fit, 100);
    EXPECT_EQ(slider.value("minimum").toInt(), fit);
    EXPECT_EQ(slider.value("maximum").toInt(), 100);
    EXPECT_FALSE(slider.value("inverted").toBool());
    EXPECT_EQ(slider.value("toolTip").toString(), "Set the compare magnification");
    // 0 stands for "fitted" and is not a real scale; the fitted scale itself comes from
    // fitMagnification().
    EXPECT_EQ(dialog->compareMagnification(), 0.0f);
    QJsonObject state = dialog->state();
    const QJsonArray wideShown = state.value("comparedSizes").toArray().at(0).toArray();
    const QJsonArray tallShown = state.value("comparedSizes").toArray().at(1).toArray();
    // 1200 by 800 is 1.5 to 1, and 600 by 900 is the same ratio upright. Both checks show that
    // fitting keeps each photo's shape.
    EXPECT_NEAR(wideShown.at(0).toDouble() / wideShown.at(1).toDouble(), 1.5, 0.01);
    EXPECT_NEAR(tallShown.at(1).toDouble() / tallShown.at(0).toDouble(), 1.5, 0.01);
    // The current photo goes to 100 %, the other stays fitted.
    ASSERT_TRUE(dialog->applyStep({{"step", "slider"}, {"value", 100}}));
    state = dialog->state();
    EXPECT_EQ(state.value("magnification").toDouble(), 1.0);
    QJsonArray shown = state.value("comparedMagnifications").toArray();
    // The slider's 100 becomes a factor of 1.0 for the first photo, which is the current one; the
    // second keeps its own fit below 1.
    EXPECT_EQ(shown.at(0).toDouble(), 1.0);
    EXPECT_LT(shown.at(1).toDouble(), 1.0);
    // With Lock Pan & Zoom every photo does.
    ASSERT_TRUE(dialog->applyStep({{"step", "lockPanZoom"}, {"on", true}}));
    ASSERT_TRUE(dialog->applyStep({{"step", "slider"}, {"value", 90}}));
    shown = dialog->state().value("comparedMagnifications").toArray();
    EXPECT_EQ(shown.at(0).toDouble(), 0.9);
    EXPECT_EQ(shown.at(1).toDouble(), 0.9);
    // Back to its minimum: fit again, each photo its own fit.
    ASSERT_TRUE(dialog->applyStep({{"step", "slider"}, {"value", fit}}));
    // The slider's lowest place returns to the state "fitted", reported as 0 again, and not to a
    // fixed scale that happens to equal the fit.
    EXPECT_EQ(dialog->compareMagnification(), 0.0f);
    shown = dialog->state().value("comparedMagnifications").toArray();
    EXPECT_NEAR(shown.at(0).toDouble(), dialog->fitMagnification(), 0.002);
    // The second photo leaves the shared 90 % and returns to its own fit, which differs from the
    // first one's because the shapes differ.
    EXPECT_LT(shown.at(1).toDouble(), 0.9);
    // The grid's columns were kept meanwhile.
    dialog->setViewMode(BRFindSimilarDlg::kGridView);
    // 2 columns were set last in the grid, and the slider has since been used for percentages. The
    // two meanings must not overwrite each other.
    EXPECT_EQ(dialog->state().value("slider").toObject().value("value").toInt(), 2);
}

TEST_F(FindSimilarCommands, LockPanAndZoomMovesEveryComparedPhotoAndMatchAllDoesItOnce) {
    // At 100 % both photos are far larger than half of a 1200 by 760 window, so there is room to
    // pan. Equal sizes let the two positions be compared directly.
    const VXExploreKey one = picture("one.jpg", {2400, 1600}), two = picture("two.jpg", {2400, 1600});
    auto dialog = windowOf(&mStack, {{one, two}});
    dialog->show();
    dialog->setViewMode(BRFindSimilarDlg::kCompareView);
    ASSERT_TRUE(compareLoaded(dialog.get()));
    // Both at 100 %, larger than their places.
    ASSERT_TRUE(dialog->applyStep({{"step", "lockPanZoom"}, {"on", true}}));
    // Set while the lock is on so that one step brings both photos to 100 %. The lock is then
    // released, because the first drag has to move one photo alone.
    ASSERT_TRUE(dialog->applyStep({{"step", "slider"}, {"value", 100}}));
    ASSERT_TRUE(dialog->applyStep({{"step", "lockPanZoom"}, {"on", false}}));
    // A pan is a position as a fraction of the photo, with 0.5 and 0.5 for its middle. It is read
    // anew on each call.
    auto pan = [&](int i) {
        const QJsonArray p = dialog->state().value("pans").toArray().at(i).toArray();
        return QPointF(p.at(0).toDouble(), p.at(1).toDouble());
    };
    ASSERT_EQ(dialog->state().value("pans").toArray().size(), 2);
    const QPointF middle(0.5, 0.5);
    ASSERT_EQ(pan(1), middle);

    // Unlocked: the current photo pans alone.
    ASSERT_TRUE(dialog->applyStep({{"step", "drag"}, {"photo", 0}, {"dx", -120}, {"dy", -60}}));
    const QPointF moved = pan(0);
    // Dragging to the left and up brings the parts further right and further down into view, so
    // both fractions grow.
    EXPECT_GT(moved.x(), 0.5);
    EXPECT_GT(moved.y(), 0.5);
    EXPECT_EQ(pan(1), middle);
    // Match All: the other one shows the same part.
    ASSERT_TRUE(dialog->applyStep({{"step", "matchAll"}}));
    // Compared exactly, since Match All gives the second photo the first one's position.
    EXPECT_EQ(pan(1), moved);
    // Locked: both move together.
    ASSERT_TRUE(dialog->applyStep({{"step", "lockPanZoom"}, {"on", true}}));
    ASSERT_TRUE(dialog->applyStep({{"step", "drag"}, {"photo", 0}, {"dx", 200}, {"dy", 0}}));
    // Dragging 200 pixels to the right goes the other way, so the fraction falls below the one
    // noted before.
    EXPECT_LT(pan(0).x(), moved.x());
    EXPECT_NEAR(pan(1).x(), pan(0).x(), 1e-6);
    EXPECT_NEAR(pan(1).y(), pan(0).y(), 1e-6);
}

TEST_F(FindSimilarCommands, ResizingTheWindowReadsTheThumbnailsAgainOnceItSettles) {
    QList<VXExploreKey> keys;
    for (const char* name : {"p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg"})
        keys << picture(name, {320, 240});
    auto dialog = windowOf(&mStack, {keys.mid(0, 2), keys.mid(2, 2)});
    dialog->show();
    auto* grid = dialog->findChild<BRFindSimilarGridView*>("mGrid");
    ASSERT_NE(grid, nullptr);
    // Delivers waiting events first and then repaints at once, so thumbnails that are read while
    // painting are there when the call returns.
    auto paint = [&] {
        QCoreApplication::processEvents();
        grid->viewport()->repaint();
    };
    paint();
    // Counted after the first paint, so the reads that open the window are not taken for the
    // resize's.
    const int before = dialog->thumbnails().resets();
    // Steps of one resize: the thumbnails read so far are drawn to fit.
    for (int width : {1150, 1100, 1050, 1000, 950}) {
        dialog->resize(width, 760);
        paint();
    }
    // Five sizes went by without one reset. Reading every thumbnail again for each step of a drag
    // would make resizing slow.
    EXPECT_EQ(dialog->thumbnails().resets(), before);
    EXPECT_TRUE(dialog->thumbnails().isHeld());
    // Once the resize settles, they are read at the new size, once.
    QElapsedTimer waited;
    waited.start();
    // Waits a little longer than the settle time and keeps processing events meanwhile. A plain
    // sleep would not do, because a timer fires only from the event loop.
    while (waited.elapsed() < BRFindSimilarDlg::kResizeSettleMs + 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    paint();
    paint();
    EXPECT_FALSE(dialog->thumbnails().isHeld());
    // Exactly one more than before, so the steps of the resize are gathered into a single reading.
    EXPECT_EQ(dialog->thumbnails().resets(), before + 1);
}

TEST_F(FindSimilarCommands, APhotosNewPreviewFromThePreviewServiceIsReadAgainInTheGrid) {
    const VXExploreKey a = picture("a.jpg", {320, 240});
    const VXExploreKey b = picture("b.jpg", {320, 240});
    const VXExploreKey outside = picture("outside.jpg", {320, 240});
    auto dialog = windowOf(&mStack, {{a, b}});
    dialog->show();
    auto* grid = dialog->findChild<BRFindSimilarGridView*>("mGrid");
    ASSERT_NE(grid, nullptr);
    auto paint = [&] {
        QCoreApplication::processEvents();
        grid->viewport()->repaint();
    };
    paint();
    const QImage before = dialog->thumbnails().cached(a);
    // A QImage's cache key stays the same for copies that share their pixels and differs for an
    // image read anew. Comparing keys therefore shows whether b was read again, even if its pixels
    // would be equal.
    const qint64 bKept = dialog->thumbnails().cached(b).cacheKey();
    // Without a first thumbnail there would be nothing for the later comparison to differ from.
    ASSERT_FALSE(before.isNull());
    // The photo changes on disk (green now): the window keeps what it read.
    QImage green(320, 240, QImage::Format_RGB32);
    green.fill(qRgb(0, 200, 0));
    ASSERT_TRUE(green.save(path("a.jpg"), "JPEG"));
    ASSERT_TRUE(green.save(path("outside.jpg"), "JPEG"));
    paint();
    // Another paint must not pick up the changed file by itself; the thumbnail is replaced only
    // when the preview service reports the photo.
    EXPECT_EQ(dialog->thumbnails().cached(a).cacheKey(), before.cacheKey());
    // The preview service makes the photo's preview again (as browse asks
    // it to after a turn or an edit): the window reads it again, and only it.
    auto ask = [&](const VXExploreKey& key, const QString& file) {
        // The request is counted and released at the end of the lambda, like the entry, which may
        // be null and is checked first.
        auto* p = new VXPreviewSvcParams;
        p->setUrl(VXQtPath(path(file), false));
        p->setKey(key);
        p->setHighQualityThumbnailSize(QSize(256, 256));
        p->setSerial(2);
        p->setStateMachine(mPreviews->getStateMachine("jpg", "accurate"));
        VXPreviewSvcEntry* entry = mPreviews->getPreviewCopy(p);
        if (entry) entry->Release();
        p->Release();
    };
    // Asked first for a photo that is not in this window, so its notice reaches the window too and
    // must change nothing there.
    ask(outside, "outside.jpg");
    ask(a, "a.jpg");
    // Each turn paints as well as pumping events, since a dropped thumbnail is read again when its
    // cell is painted. The null check keeps the moment in between from passing as the new image.
    ASSERT_TRUE(scalora_test::pumpUntil([&] {
        paint();
        const QImage now = dialog->thumbnails().cached(a);
        return !now.isNull() && now.cacheKey() != before.cacheKey();
    }));
    const QImage after = dialog->thumbnails().cached(a);
    const QRgb middle = after.pixel(after.width() / 2, after.height() / 2);
    // The file's green is 200 and the bound leaves room for JPEG loss. In the middle of the old
    // gradient red and green are both about 127, so the old thumbnail would fail both bounds.
    EXPECT_GT(qGreen(middle), 150);
    EXPECT_LT(qRed(middle), 60);
    EXPECT_EQ(dialog->thumbnails().cached(b).cacheKey(), bKept) << "only the told photo is read again";
}

TEST_F(FindSimilarCommands, TheOverlayKeysShowClippingOrSharpEdgesOnlyWhileComparing) {
    // A photo whose right half is pure white: clipped highlights.
    QImage half(400, 300, QImage::Format_RGB32);
    half.fill(qRgb(120, 110, 100));
    for (int y = 0; y < 300; ++y)
        for (int x = 200; x < 400; ++x)
            half.setPixel(x, y, qRgb(255, 255, 255));
    // PNG keeps the white at exactly 255; JPEG could pull it just below the clipping limit.
    ASSERT_TRUE(half.save(path("clipped.png"), "PNG"));
    const VXExploreKey clipped = catalogued(path("clipped.png"));
    const VXExploreKey other = picture("other.jpg", {400, 300});
    auto dialog = windowOf(&mStack, {{clipped, other}});
    dialog->show();
    // Fires the matching shortcuts directly, so the test needs no keyboard focus. A text that
    // matches no shortcut does nothing, and the expectation after it would then fail.
    auto press = [&](const char* keys) {
        for (QShortcut* s : dialog->shortcuts())
            if (s->key().toString(QKeySequence::PortableText) == QLatin1String(keys)) emit s->activated();
    };
    // The compare view's drawing of the first photo (fitted whole, in the
    // middle of its place): a point halfway into its right half.
    auto shownPixel = [&] {
        const BRCompareViewController* view = dialog->compareController()->compareViewController();
        const QImage shown = view->renderedImage(0);
        if (shown.isNull()) return QColor();
        // The photo is centred, so its right half starts at the middle of the image and a quarter
        // of the drawn width leads to the middle of that half. Drawn 400 wide in an image of 600,
        // it covers 100 to 500 and the point is at 300 + 100 = 400.
        const double drawn = view->photoSizeAt(0).width() * view->layerMagnification(0);
        return shown.pixelColor(int(shown.width() / 2 + drawn / 4), shown.height() / 2);
    };
    // The grid: the keys do nothing.
    press("J");
    // The grid has no overlay, and this press must not be remembered either, or the first J in the
    // compare view below would turn clipping off.
    EXPECT_EQ(dialog->state().value("overlay").toString(), "none");

    dialog->setViewMode(BRFindSimilarDlg::kCompareView);
    ASSERT_TRUE(compareLoaded(dialog.get()));
    // An invalid colour means that nothing has been drawn yet, so this waits for the first
    // drawing.
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return shownPixel().isValid(); }));
    EXPECT_EQ(shownPixel(), QColor(255, 255, 255));
    struct Step {
        const char* keys;
        const char* overlay;
    };
    // Each key shows its own overlay; the other's state waits for its key.
    const Step steps[] = {{"J", "clipping"},
                          {"Shift+J", "focusPeaking"},
                          {"Shift+J", "none"},
                          {"J", "none"}, // clipping was still on: this key turns it off
                          {"J", "clipping"}};
    for (const Step& s : steps) {
        // The states are traced over all five steps. Clipping goes on, edges cover it, edges go
        // off and show "none" although clipping is still on; the next J ends it and the last J
        // starts it again.
        press(s.keys);
        EXPECT_EQ(dialog->state().value("overlay").toString().toStdString(), s.overlay) << s.keys;
    }
    // Clipped highlights are marked on the photo as shown.
    EXPECT_NE(shownPixel(), QColor(255, 255, 255));
    // The overlay is only drawn over the photo, so turning it off brings back the plain white.
    press("J");
    EXPECT_EQ(shownPixel(), QColor(255, 255, 255));
}

TEST_F(FindSimilarCommands, TheAutoMarkPromptAppliesCancelsOrOpensTheRulesAndCanBeTurnedOff) {
    SXSettings* settings = SXSettings::sharedInstance();
    ASSERT_NE(settings, nullptr);
    // Two sizes of the same picture, so the small one is the weaker photo and the one that
    // auto-mark should mark.
    const VXExploreKey large = picture("large.jpg", {640, 480}), small = picture("small.jpg", {320, 240});
    struct Case {
        const char* answer;
        bool dontShowAgain;
        bool checked;    // Auto Mark after the answer
        bool marked;     // the weaker photo marked
        int preferences; // pages of the preferences opened
    };
    const Case cases[] = {
        {"Apply", false, true, true, 0},
        {"Cancel", false, false, false, 0},
        {"Rules...", false, true, true, 1},
        {"Apply", true, true, true, 0},
    };
    for (const Case& c : cases) {
        // Set again for every case, since answering with the box ticked turns the prompt off in
        // the shared settings.
        settings->setShowSortelleAutoMarkHelper(true);
        auto dialog = windowOf(&mStack, {{large, small}});
        QList<int> pages;
        BRFindSimilarHooks hooks;
        // Notes the page and answers 0 each time, so the "Rules..." case cannot depend on what the
        // preferences report back.
        hooks.showPreferences = [&pages](int page) {
            pages << page;
            return 0; // the host's answer whatever the user did
        };
        dialog->setHooks(hooks);
        QStringList asked, boxes;
        // Takes the place of the fixture's responder, because the answer changes with each case
        // and the box has to be handled before the answer is given.
        TessolDialogSeam::setResponder([&](const TessolDialogRequest& r) {
            asked << r.title + ": " + r.text;
            // The box's own check box, as the user sees it.
            for (QWidget* widget : QApplication::allWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->checkBox()) {
                    boxes << box->checkBox()->text();
                    // Ticked before the answer is returned, as a user would do it; the window
                    // reads the box after the dialog has closed.
                    box->checkBox()->setChecked(c.dontShowAgain);
                }
            const int i = r.customButtons.indexOf(QString::fromLatin1(c.answer));
            return i >= 0 ? TessolDialogSeam::customButtonAnswer(i) : int(QMessageBox::Ok);
        });
        dialog->setAutoMark(true);
        // One prompt and no more, also in the "Rules..." case, where the preferences open in
        // between.
        EXPECT_EQ(asked, QStringList{"Auto Mark: Apply Auto Mark?"}) << c.answer;
        EXPECT_EQ(boxes, QStringList{"Don't Show Me This Again"}) << c.answer;
        const QJsonObject state = dialog->state();
        // "Cancel" leaves Auto Mark off. "Rules..." still ends with it on and the photo marked, as
        // "Apply" does.
        EXPECT_EQ(state.value("autoMark").toBool(), c.checked) << c.answer;
        const QStringList marked = namesOf(state.value("groups").toArray().at(0).toObject().value("marked"));
        EXPECT_EQ(marked, c.marked ? QStringList{"small.jpg"} : QStringList{}) << c.answer;
        EXPECT_EQ(pages, c.preferences ? QList<int>{6} : QList<int>{}) << c.answer;
        // Only the ticked box turns the prompt off; the button chosen has no part in it.
        EXPECT_EQ(settings->showSortelleAutoMarkHelper(), !c.dontShowAgain) << c.answer;
        // Turned off: every mark cleared; on again without the prompt when
        // it was turned off.
        dialog->setAutoMark(false);
        EXPECT_TRUE(
            namesOf(dialog->state().value("groups").toArray().at(0).toObject().value("marked")).isEmpty());
        asked.clear();
        dialog->setAutoMark(true);
        // Silent the second time only when the box was ticked. In the other cases, "Cancel"
        // included, the question comes again.
        EXPECT_EQ(asked.isEmpty(), c.dontShowAgain) << c.answer;
    }
    // The settings are shared by all tests in the process, so the last case's change is taken
    // back.
    settings->setShowSortelleAutoMarkHelper(true);
}

TEST_F(FindSimilarCommands, NewSubfolderWantsTheMarkedPhotosInOneFolder) {
    const VXExploreKey a = photo("a.jpg"), b = photo("b.jpg");
    const QString otherPath = mDir.filePath("elsewhere/c.jpg");
    // Lies in another folder than a and b, which photo() puts into "shoot". catalogued() makes
    // that folder itself.
    const VXExploreKey c = catalogued(otherPath, "jpeg bytes");
    auto dialog = windowOf(&mStack, {{a, b, c}});
    auto moveEnabled = [&] {
        return dialog->state().value("buttons").toObject().value("New Subfolder").toBool();
    };
    struct Case {
        QList<VXExploreKey> marked;
        bool enabled;
    };
    // One folder is what counts, not which one: c alone is fine, a with c is not. No marks at all
    // leave the button disabled too, since there is nothing to move.
    const Case cases[] = {{{}, false}, {{a}, true}, {{a, b}, true}, {{a, c}, false}, {{c}, true}};
    for (const Case& m : cases) {
        // setChecked() adds to the marks that are there, so the previous case's have to go first.
        dialog->model()->clearChecked();
        dialog->model()->setChecked(m.marked, true);
        EXPECT_EQ(moveEnabled(), m.enabled) << m.marked.size();
    }
    // The command itself refuses photos of two folders, before anything
    // moves.
    auto* move = new BRFindSimilarMoveCmd(dialog->model(), nullptr, {a, c}, "Similar");
    // The command is given a and c directly, past the disabled button, so it has to make the check
    // itself.
    EXPECT_FALSE(move->prepare());
    // A command that was never pushed belongs to the test, since the stack takes over only what it
    // is given.
    delete move;
    EXPECT_TRUE(mAsked.contains("Cannot Move Photos: The marked photos are in more than one folder."))
        << mAsked.join('\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(path("a.jpg")));
    EXPECT_TRUE(QFileInfo::exists(otherPath));
    EXPECT_FALSE(QFileInfo::exists(path("Similar")));
    EXPECT_FALSE(QFileInfo::exists(mDir.filePath("elsewhere/Similar")));
}

TEST_F(FindSimilarCommands, EachCommandRunsUnderItsOwnProgressTitle) {
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    ASSERT_NE(progress, nullptr);
    QStringList titles;
    // The title is read when a run starts, so each command must have set its own by then.
    const QMetaObject::Connection seen =
        QObject::connect(progress, &TessolProgressMgr::runStarting, [&] { titles << progress->title(); });
    const VXExploreKey a = photo("a.jpg"), b = photo("b.jpg"), c = photo("c.jpg");
    install({a, b, c});
    auto* reject = new BRFindSimilarRejectUndoCmd(mModel.get(), nullptr, {a});
    ASSERT_TRUE(reject->prepare());
    mStack.push(reject);
    auto* recycle = new BRFindSimilarRecycleUndoCmd(mModel.get(), nullptr, {b});
    ASSERT_TRUE(recycle->prepare());
    mStack.push(recycle);
    auto* move = new BRFindSimilarMoveCmd(mModel.get(), nullptr, {c}, "Similar");
    ASSERT_TRUE(move->prepare());
    mStack.push(move);
    // Disconnected before the undos, whose runs would otherwise add their titles to the list. The
    // lambda also refers to the local list, which ends with this test while the progress object
    // goes on.
    QObject::disconnect(seen);
    EXPECT_EQ(titles, (QStringList{"Rejecting Photos", "Delete", "Move to Sub-Folder"}));
    EXPECT_TRUE(QFileInfo::exists(path("Similar/c.jpg")));
    mStack.undo();
    mStack.undo();
    mStack.undo();
}

TEST_F(FindSimilarCommands, ThePickedComparedPhotoIsWhatSpaceMarksAndTheFileInfoShows) {
    const VXExploreKey a = picture("a.jpg", {400, 300}), b = picture("b.jpg", {400, 300}),
                       c = picture("c.jpg", {400, 300});
    auto dialog = windowOf(&mStack, {{a, b, c}});
    dialog->show();
    dialog->setViewMode(BRFindSimilarDlg::kCompareView);
    ASSERT_TRUE(compareLoaded(dialog.get()));
    auto marked = [&] {
        return namesOf(dialog->state().value("groups").toArray().at(0).toObject().value("marked"));
    };
    QJsonObject state = dialog->state();
    // The group side by side, its first photo current.
    EXPECT_EQ(namesOf(state.value("compared")), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
    // Nothing was clicked yet; entering the compare view makes the group's first photo the picked
    // one, so Space has a target at once.
    EXPECT_EQ(namesOf(state.value("picked")), QStringList{"a.jpg"});
    EXPECT_EQ(namesOf(state.value("current")), QStringList{"a.jpg"});
    ASSERT_TRUE(dialog->applyStep({{"step", "space"}}));
    EXPECT_EQ(marked(), QStringList{"a.jpg"});
    // A click on a compared photo makes it current: the strip follows, the
    // file info shows it, Space marks it.
    ASSERT_TRUE(dialog->applyStep({{"step", "click"}, {"photo", 2}}));
    state = dialog->state();
    // The click used index 2, the third of the compared photos. Strip and picked photo have to
    // agree, because Space goes by one and the user sees the other.
    EXPECT_EQ(namesOf(state.value("picked")), QStringList{"c.jpg"});
    EXPECT_EQ(namesOf(state.value("current")), QStringList{"c.jpg"});
    EXPECT_EQ(namesOf(state.value("compared")).size(), 3) << "the others stay compared";
    EXPECT_TRUE(state.value("path").toString().endsWith("c.jpg"))
        << state.value("path").toString().toStdString();
    ASSERT_TRUE(dialog->applyStep({{"step", "space"}}));
    // The first mark stays when another photo is marked: Space acts on the picked photo alone. The
    // second press takes only c's mark off again.
    EXPECT_EQ(marked(), (QStringList{"a.jpg", "c.jpg"}));
    ASSERT_TRUE(dialog->applyStep({{"step", "space"}}));
    EXPECT_EQ(marked(), QStringList{"a.jpg"});
    // A step undone (the marked photo rejected and back) leaves the file
    // info on the picked photo.
    ASSERT_TRUE(dialog->resolveMarked(0));
    // The window follows some changes through the event loop, so the events are delivered before
    // its state is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(namesOf(dialog->state().value("compared")), (QStringList{"b.jpg", "c.jpg"}));
    mStack.undo();
    QCoreApplication::processEvents();
    state = dialog->state();
    EXPECT_EQ(namesOf(state.value("compared")), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
    // a is back as the first of the group, but the pick stays on c. Going back to the first photo
    // is only for a pick that has left the comparison.
    EXPECT_EQ(namesOf(state.value("picked")), QStringList{"c.jpg"});
    EXPECT_TRUE(state.value("path").toString().endsWith("c.jpg"))
        << state.value("path").toString().toStdString();
    // The pick stays while its photo is compared; when it goes, the first
    // photo left is current.
    ASSERT_TRUE(dialog->applyStep({{"step", "pick"}, {"photos", QJsonArray{"b.jpg"}}}));
    EXPECT_EQ(namesOf(dialog->state().value("current")), QStringList{"b.jpg"});
    // Hidden through the model and not by a command, so the window has to notice the change by
    // itself.
    dialog->model()->setKeysHidden({b}, true);
    QCoreApplication::processEvents();
    state = dialog->state();
    EXPECT_EQ(namesOf(state.value("picked")), QStringList{"a.jpg"});
    EXPECT_EQ(namesOf(state.value("compared")), (QStringList{"a.jpg", "c.jpg"}));
    // A photo no longer shown cannot be picked.
    dialog->pickComparedPhoto(b);
    // The call has no effect: the pick remains on a, which took over when b went.
    EXPECT_EQ(dialog->pickedPhoto(), a);
    // Ctrl+Shift+A takes the current photo out of the comparison.
    for (QShortcut* shortcut : dialog->shortcuts())
        if (shortcut->key() == VXKeySequence::kDeselect) emit shortcut->activated();
    state = dialog->state();
    // a leaves the comparison and b was hidden before, so c is left and becomes the picked photo
    // as well.
    EXPECT_EQ(namesOf(state.value("compared")), QStringList{"c.jpg"});
    EXPECT_EQ(namesOf(state.value("picked")), QStringList{"c.jpg"});
}

// The compare filmstrip's cells show each photo's stars, like state and
// colour label with their controls, beside the mark box (they showed the
// mark box only), and a click on a cell's star or like sets it on that
// photo as the window's keys do; the cell shows the new value.
TEST_F(FindSimilarCommands, TheCompareStripsCellsShowAndSetStarsLikeAndLabel) {
    const VXExploreKey a = picture("a.jpg", {400, 300}), b = picture("b.jpg", {400, 300}),
                       c = picture("c.jpg", {400, 300});
    // Writes only what is asked for: a negative number or a null label leaves that property as it
    // is. The hooks below use it to change one property without wiping the others.
    auto set = [this](const VXExploreKey& key, int32_t rating, int32_t flag, const QString& label) {
        scalora_test::updateCatalogItem(mCatalog, key, kVXExploreWriteProperties,
                                        [=](VXExploreBaseItem* item) {
                                            VXExploreMetadataProperties m = item->metadata();
                                            if (rating >= 0) m.rating = rating;
                                            if (flag >= 0) m.userFlag = flag;
                                            if (!label.isNull()) m.label = label;
                                            item->setMetadata(m);
                                        });
    };
    set(a, 3, -1, QString());
    set(b, -1, 4, QString()); // liked
    set(c, -1, -1, QStringLiteral("Red"));
    auto dialog = windowOf(&mStack, {{a, b, c}});
    // Browse's routines set the photos' stars and likes (written here into
    // the catalog).
    QStringList edits;
    BRFindSimilarHooks hooks;
    // The window does not write stars itself. It calls this hook with the photos, and the catalog
    // written here is where the new value comes from when the cell shows it.
    hooks.setRating = [&](const QList<VXExploreKey>& keys, int32_t r) {
        edits << QString("rating %1").arg(r);
        for (const VXExploreKey& key : keys)
            set(key, r, -1, QString());
    };
    hooks.setLikeState = [&](const QList<VXExploreKey>& keys, int32_t state) {
        edits << QString("like %1").arg(state);
        // The window's like state and the catalog's flag count differently: 2 is stored as flag 4,
        // 1 as flag 2 and all else as 0. So b, given flag 4 above, is expected to show like 2.
        for (const VXExploreKey& key : keys)
            set(key, -1, state == 2 ? 4 : state == 1 ? 2 : 0, QString());
    };
    dialog->setHooks(hooks);
    dialog->show();
    dialog->setViewMode(BRFindSimilarDlg::kCompareView);
    ASSERT_TRUE(compareLoaded(dialog.get()));
    auto cells = [&] { return dialog->state().value("strip").toArray(); };
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return cells().size() == 3; }));
    struct Want {
        const char* photo;
        int rating, like;
        const char* label;
    } const wants[] = {{"a.jpg", 3, 0, ""}, {"b.jpg", 0, 2, ""}, {"c.jpg", 0, 0, "Red"}};
    // The cells follow the order of the group, so the index is also the photo's place in the
    // table.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(wants[i].photo);
        const QJsonObject cell = cells().at(i).toObject();
        EXPECT_EQ(cell.value("photo").toString(), wants[i].photo);
        EXPECT_TRUE(cell.value("controls").toBool()) << "stars, like and label shown";
        EXPECT_EQ(cell.value("rating").toInt(), wants[i].rating);
        EXPECT_EQ(cell.value("like").toInt(), wants[i].like);
        EXPECT_EQ(cell.value("label").toString(), wants[i].label);
    }
    // The fifth star of c's cell, then the like of a's.
    ASSERT_TRUE(dialog->applyStep({{"step", "stripControl"}, {"photo", 2}, {"control", 5}}));
    ASSERT_TRUE(dialog->applyStep({{"step", "stripControl"}, {"photo", 0}, {"control", 6}}));
    // Two clicks, two edits: each control calls its own hook once and none of the others.
    EXPECT_EQ(edits, (QStringList{"rating 5", "like 2"}));
    // The new values come back through the catalog, so the cells are polled. Both are checked
    // together, and on failure the whole strip is printed.
    EXPECT_TRUE(scalora_test::pumpUntil([&] {
        return cells().at(2).toObject().value("rating").toInt() == 5 &&
               cells().at(0).toObject().value("like").toInt() == 2;
    })) << QJsonDocument(cells()).toJson().toStdString();
}

TEST(FindSimilarThumbnails, EachOrientationTurnsThePixelsAsShown) {
    // A 3 x 2 photo of six distinct pixels; each orientation shows its
    // top-left corner from another place of the stored pixels.
    QImage stored(3, 2, QImage::Format_RGB32);
    // Red tells the column and green the row, so each of the six pixels has its own colour. The
    // pixel at (2, 1) has red 200 and green 200.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            stored.setPixel(x, y, qRgb(x * 100, y * 200, 50));
    struct Case {
        int orientation;
        QSize shown;
        QPoint topLeftFrom; // the stored pixel shown at the top left
        QPoint topRightFrom;
    };
    // For 6, a clockwise quarter turn, the stored bottom left (0, 1) comes to the top left and the
    // stored top left to the top right. Two corners are enough to tell all eight apart, mirrored
    // ones included; 5 to 8 also swap width and height.
    const Case cases[] = {
        {1, {3, 2}, {0, 0}, {2, 0}}, {2, {3, 2}, {2, 0}, {0, 0}}, {3, {3, 2}, {2, 1}, {0, 1}},
        {4, {3, 2}, {0, 1}, {2, 1}}, {5, {2, 3}, {0, 0}, {0, 1}}, {6, {2, 3}, {0, 1}, {0, 0}},
        {7, {2, 3}, {2, 1}, {2, 0}}, {8, {2, 3}, {2, 0}, {2, 1}},
    };
    for (const Case& c : cases) {
        const QImage shown = BRFindSimilarThumbnails::applyOrientation(stored, c.orientation);
        // The size is asserted before the pixels are read, so no corner lies outside a wrongly
        // shaped image.
        ASSERT_EQ(shown.size(), c.shown) << "orientation " << c.orientation;
        EXPECT_EQ(shown.pixel(0, 0), stored.pixel(c.topLeftFrom)) << "orientation " << c.orientation;
        EXPECT_EQ(shown.pixel(shown.width() - 1, 0), stored.pixel(c.topRightFrom))
            << "orientation " << c.orientation;
    }
}

TEST(FindSimilarThumbnails, PhotosAreInOneFolderOnlyWhenEveryFolderIsTheSame) {
    // The value of such a key is the path itself, so the test needs no catalog and no files.
    auto at = [](const char* path) {
        return VXExploreKey(QString::fromUtf8(path), VXExploreKey::kOriginClient);
    };
    struct Case {
        const char* what;
        QList<VXExploreKey> keys;
        bool one;
    };
    // "/s/a" is a prefix of "/s/ab" and also of "/s/a/b", so comparing how the paths start would
    // be wrong in both rows. No photos give false, while a key without a path has no say.
    const Case cases[] = {
        {"none", {}, false},
        {"one photo", {at("/s/a/x.jpg")}, true},
        {"two beside each other", {at("/s/a/x.jpg"), at("/s/a/y.jpg")}, true},
        {"a folder whose name starts the other's", {at("/s/a/x.jpg"), at("/s/ab/y.jpg")}, false},
        {"a sub-folder", {at("/s/a/x.jpg"), at("/s/a/b/y.jpg")}, false},
        {"the third one elsewhere", {at("/s/a/x.jpg"), at("/s/a/y.jpg"), at("/t/z.jpg")}, false},
        {"a photo without a path is passed over", {at("/s/a/x.jpg"), VXExploreKey()}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BRFindSimilarThumbnails::inOneFolder(c.keys), c.one) << c.what;
}

TEST_F(FindSimilarCommands, AMergesLayeredResultHasItsThumbnailInTheStripAndTheGrid) {
    // An HDR result beside its first bracket: Qt's readers know no layered
    // photo, so its cells stayed empty.
    const VXExploreKey bracket = picture("b01.jpg", {400, 300});
    // The same gradient and size as the bracket, so both cells can be held to the same numbers.
    const VXExploreKey merged = layeredPicture("b01_HDR.vxphoto", {400, 300});
    auto dialog = windowOf(&mStack, {{bracket, merged}});
    dialog->show();
    dialog->setViewMode(BRFindSimilarDlg::kCompareView);
    ASSERT_TRUE(compareLoaded(dialog.get()));
    const QJsonArray read = dialog->state().value("filmstripRead").toArray();
    ASSERT_EQ(read.size(), 2);
    for (const QJsonValue& v : read) {
        // 400 by 300 and 160 by 120 have the same shape, so the photo fills the box exactly and a
        // wrong size cannot be put down to fitting.
        EXPECT_EQ(v.toArray().at(0).toInt(), 160);
        EXPECT_EQ(v.toArray().at(1).toInt(), 120);
    }
    // The grid's road is the strip's: the photo's own pixels, upright.
    const QImage cell = BRFindSimilarThumbnails::readShown(merged, QSize(160, 120));
    ASSERT_EQ(cell.size(), QSize(160, 120));
    // Scaled straight from the gradient, without the layered file, so the comparison covers
    // saving, reading and scaling together.
    const QImage expected =
        gradient({400, 300}).scaled(160, 120, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    int worst = 0;
    // Every seventh pixel in both directions covers the whole cell at little cost. The largest
    // difference of any channel counts, since an average would hide a local fault.
    for (int y = 0; y < 120; y += 7)
        for (int x = 0; x < 160; x += 7)
            for (int c = 0; c < 3; ++c) {
                const QRgb a = cell.pixel(x, y), e = expected.pixel(x, y);
                const int d = c == 0   ? qRed(a) - qRed(e)
                              : c == 1 ? qGreen(a) - qGreen(e)
                                       : qBlue(a) - qBlue(e);
                worst = std::max(worst, std::abs(d));
            }
    // A few steps are allowed for different scaling and rounding. Swapped channels, a mirrored
    // image or a blank one would differ by far more.
    EXPECT_LE(worst, 6);
    // A photo turned in browse shows turned here too.
    scalora_test::updateCatalogItem(mCatalog, merged, kVXExploreWriteProperties, [](VXExploreBaseItem* item) {
        VXExploreMetadataProperties m = item->metadata();
        m.orientation = 6;
        item->setMetadata(m);
    });
    // Orientation 6 swaps the sides to 300 by 400. Fitted into a height of 120 the factor is 0.3,
    // which gives 90 by 120.
    EXPECT_EQ(BRFindSimilarThumbnails::readShown(merged, QSize(160, 120)).size(), QSize(90, 120));
}

TEST_F(FindSimilarCommands, TheRotateKeysTurnTheComparedPhotosAsOneStepAndUndoTurnsThemBack) {
    const VXExploreKey a = picture("a.jpg", {400, 300}), b = picture("b.jpg", {400, 300});
    auto dialog = windowOf(&mStack, {{a, b}});
    // What browse's turn does: the catalog's orientation, one step.
    auto setOrientation = [this](const QList<VXExploreKey>& keys, int32_t orientation) {
        for (const VXExploreKey& key : keys)
            scalora_test::updateCatalogItem(mCatalog, key, kVXExploreWriteProperties,
                                            [orientation](VXExploreBaseItem* item) {
                                                VXExploreMetadataProperties m = item->metadata();
                                                m.orientation = orientation;
                                                item->setMetadata(m);
                                            });
    };
    struct Turn : QUndoCommand {
        std::function<void(int32_t)> set;
        int32_t to = 1;
        void redo() override { set(to); }
        void undo() override { set(1); }
    };
    QList<QPair<QList<VXExploreKey>, int32_t>> asked;
    BRFindSimilarHooks hooks;
    // The window only asks for a turn; this hook carries it out and pushes the step. `asked`
    // counts how often the window really called.
    hooks.rotate = [&](const QList<VXExploreKey>& keys, int32_t direction) -> VXResult {
        asked.append({keys, direction});
        // A key delivered again while the turn runs is not a second turn.
        dialog->rotate(keys, direction);
        auto* turn = new Turn;
        // 6 and 8 are the stored orientations for a quarter turn clockwise and counter-clockwise
        // of a photo that was upright.
        turn->to = direction == BRFindSimilarDlg::kRotate90CW ? 6 : 8;
        // Captured by value, since the step is redone and undone long after this call and its key
        // list have ended.
        turn->set = [=](int32_t o) { setOrientation(keys, o); };
        mStack.push(turn);
        return kVXNoErr;
    };
    dialog->setHooks(hooks);
    dialog->show();
    dialog->setViewMode(BRFindSimilarDlg::kCompareView);
    ASSERT_TRUE(compareLoaded(dialog.get()));
    // The filmstrip's cells' pixels (the compare view's turn is browse's
    // own, with browse's turn: the window's app test shows it).
    auto readSizes = [&](const char* what) {
        // Each cell reports the width and height it read, so a change of shape shows that the
        // strip took up the turn.
        QList<QSize> sizes;
        for (const QJsonValue& v : dialog->state().value(what).toArray())
            sizes << QSize(v.toArray().at(0).toInt(), v.toArray().at(1).toInt());
        return sizes;
    };
    const QList<QSize> stripBefore = readSizes("filmstripRead");
    ASSERT_EQ(stripBefore.size(), 2);
    ASSERT_GT(stripBefore[1].width(), stripBefore[1].height());

    // The picked photo turns; the other stays.
    ASSERT_TRUE(
        dialog->applyStep({{"step", "rotate"}, {"photos", QJsonArray{"b.jpg"}}, {"direction", "cw"}}));
    // The hook itself calls rotate() again while it runs, so a count of 1 shows that the nested
    // call was dropped. Without that guard it would call itself without end.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].first, QList<VXExploreKey>{b});
    EXPECT_EQ(asked[0].second, BRFindSimilarDlg::kRotate90CW);
    EXPECT_EQ(BRFindSimilarThumbnails::orientationOf(b), 6);
    // The turn's pixels: the stored left edge is the top now (the gradient
    // is dark at the stored left).
    const QImage shown = BRFindSimilarThumbnails::readShown(b, QSize());
    // An empty size asks for the photo unscaled, so 400 by 300 comes back as 300 by 400.
    ASSERT_EQ(shown.size(), QSize(300, 400));
    // Row 2 of the turned photo comes from the stored columns near x = 2, where red is about 1.
    // Row 397 comes from near x = 397, where red is about 253.
    EXPECT_LT(qRed(shown.pixel(150, 2)), 40);
    EXPECT_GT(qRed(shown.pixel(150, 397)), 200);

    EXPECT_LT(readSizes("filmstripRead")[1].width(), readSizes("filmstripRead")[1].height());

    // Undone from the window: the photo shows as it was, in the strip too.
    mStack.undo();
    // The undo comes from the stack and not from the window, so the window learns of it only
    // through the change in the catalog.
    QCoreApplication::processEvents();
    EXPECT_GT(readSizes("filmstripRead")[1].width(), readSizes("filmstripRead")[1].height());
    mStack.redo();
    QCoreApplication::processEvents();
    EXPECT_LT(readSizes("filmstripRead")[1].width(), readSizes("filmstripRead")[1].height());

    // In the grid the selected photos turn together, counter-clockwise.
    dialog->setViewMode(BRFindSimilarDlg::kGridView);
    ASSERT_TRUE(dialog->applyStep(
        {{"step", "rotate"}, {"photos", QJsonArray{"a.jpg", "b.jpg"}}, {"direction", "ccw"}}));
    ASSERT_EQ(asked.size(), 2);
    // Both selected photos arrive in a single call, in grid order, so they turn as one step.
    EXPECT_EQ(asked[1].first, (QList<VXExploreKey>{a, b}));
    EXPECT_EQ(asked[1].second, BRFindSimilarDlg::kRotate90CCW);
    EXPECT_EQ(BRFindSimilarThumbnails::orientationOf(a), 8);
    // Nothing selected: nothing is asked.
    dialog->selectKeys({});
    // An empty list is no error, but the hook must not be called, as that would put an empty step
    // on the stack.
    EXPECT_EQ(dialog->rotate(dialog->rotateTargets(), BRFindSimilarDlg::kRotate90CW), kVXNoErr);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_NE(dialog->rotate({a}, 7), kVXNoErr) << "only the two quarter turns";
}

TEST(FindSimilarGridController, GroupsInGridOrderSelectionAndColumns) {
    BRFindSimilarResults* results = resultsOf({"ab", "cd", "ef", "gh"});
    BRFindSimilarGridModel model;
    model.setResults(results);
    results->Release();
    BRFindSimilarThumbnails thumbnails;
    // Declared before the controller, so it outlives it; model and thumbnails do too.
    QWidget parent;
    BRFindSimilarGridController grid(&model, &thumbnails, &parent);
    // Group 2 skipped, group 3's photos taken away: 1 and 4 are shown.
    model.setGroupHidden(1, true);
    model.setKeysHidden({k("e"), k("f")}, true);
    EXPECT_EQ(grid.groupCount(), 2);
    struct Case {
        int group, index, next, previous;
    };
    // Places count from 1 over the visible groups, so group 3 is number 2. A hidden group has the
    // place -1 but still finds its neighbours 3 and 0, and from -1 the next one is the first
    // visible group.
    for (const Case& c : {Case{0, 1, 3, -1}, Case{3, 2, -1, 0}, Case{1, -1, 3, 0}, Case{-1, -1, 0, -1}}) {
        EXPECT_EQ(grid.groupIndex(c.group), c.index) << "group " << c.group;
        EXPECT_EQ(grid.nextGroup(c.group), c.next) << "group " << c.group;
        EXPECT_EQ(grid.previousGroup(c.group), c.previous) << "group " << c.group;
    }
    // The photo in focus is the most selected; a new column count keeps
    // the selection on its photos.
    grid.selectKeys({k("g"), k("h")});
    // Both photos are selected, so only the focus can make h the answer and not g, the first of
    // them.
    grid.selection()->setCurrentIndex(model.indexForKey(k("h")), QItemSelectionModel::NoUpdate);
    EXPECT_EQ(grid.mostSelectedKey(), k("h"));
    // One column puts every photo on its own row, so all the old indexes point elsewhere. The
    // selection has to be carried over by its keys.
    grid.setNumColumns(1);
    EXPECT_EQ(grid.numColumns(), 1);
    EXPECT_EQ(grid.selectionKeys(), (QList<VXExploreKey>{k("g"), k("h")}));
    grid.selectKeys({});
    EXPECT_FALSE(grid.mostSelectedKey().isValid());
    // Space's turn of the marks: all marked when any is not, else cleared.
    grid.setKeysMarked({k("a")}, true);
    // a is marked and b is not, so the first call marks both and the second, finding both marked,
    // clears them.
    grid.toggleMarks({k("a"), k("b")});
    EXPECT_TRUE(model.isChecked(k("a")) && model.isChecked(k("b")));
    grid.toggleMarks({k("a"), k("b")});
    EXPECT_FALSE(model.isChecked(k("a")) || model.isChecked(k("b")));
    // "+" and "-" step the size slider; other keys are left to the grid.
    QList<int> steps;
    QObject::connect(&grid, &BRFindSimilarGridController::zoomStep, [&](int step) { steps << step; });
    for (const char* text : {"+", "=", "-", "_", "a"}) {
        // The key code is 0 and only the text is set, so the decision has to come from the
        // character typed and works for any keyboard layout.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromLatin1(text));
        EXPECT_EQ(grid.keyPressed(&press), QByteArray(text) != "a") << text;
    }
    // "=" counts as "+" and "_" as "-", since they share a key on common layouts. The "a" gives no
    // step and is reported as not handled.
    EXPECT_EQ(steps, (QList<int>{1, 1, -1, -1}));
}

TEST(FindSimilarGridController, AHeaderElementActsOnlyWhenEnabledAndTakesTheModesForm) {
    using D = BRFindSimilarGridDelegate;
    BRFindSimilarResults* results = resultsOf({"ab"});
    BRFindSimilarGridModel model;
    model.setResults(results);
    results->Release();
    BRFindSimilarThumbnails thumbnails;
    QWidget parent;
    BRFindSimilarGridController grid(&model, &thumbnails, &parent);
    QList<int> clicked;
    QObject::connect(&grid, &BRFindSimilarGridController::elementClicked,
                     [&](int group, int element) { clicked << group * 10 + element; });
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 800, BRFindSimilarGridView::kHeaderHeight);
    // Asks the header where it draws the element and releases the button in its middle, so drawing
    // and hit testing must agree.
    auto click = [&](int element) {
        const QPoint at = grid.delegate()->header(0).elementRect(option.rect, element).center();
        QMouseEvent release(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        return grid.delegate()->editorEvent(&release, model.table(), option, model.index(0, 0));
    };
    struct Case {
        bool marked;
        int element;
        bool enabled;
    };
    // Without a mark "Delete Marked" is drawn disabled and a click on it
    // does nothing; "Delete All" and "Skip Group" always act.
    for (const Case& c : {Case{false, D::kElementMarked, false}, Case{false, D::kElementAll, true},
                          Case{false, D::kElementSkip, true}, Case{true, D::kElementMarked, true}}) {
        // Marks and notes of the previous case are cleared, so each case depends on its own
        // `marked` alone.
        model.clearChecked();
        if (c.marked) model.setChecked({k("a")}, true);
        clicked.clear();
        EXPECT_EQ(grid.delegate()->header(0).isElementEnabled(c.element), c.enabled) << c.element;
        // Also true for a disabled element. The header has to claim the click, or it would pass on
        // to the view behind it.
        EXPECT_TRUE(click(c.element)); // the click is the header's either way
        EXPECT_EQ(clicked, c.enabled ? QList<int>{c.element} : QList<int>{}) << c.element << c.marked;
    }
    EXPECT_EQ(grid.delegate()->header(0).label(), QStringLiteral("Group 1  (1 of 2 marked)"));
    // The mode gives elements 2 and 3 their form; 1 and 4 have one.
    for (int32_t mode : {1, 2}) {
        // The mode is changed on a controller that already has its headers, so their texts have to
        // be worked out from the present mode and not fixed once.
        grid.setRejectMode(mode);
        const TessolSimilarGroupHeader& header = grid.delegate()->header(0);
        EXPECT_EQ(header.elementText(D::kElementMarked), mode == 2 ? "Reject Marked" : "Delete Marked");
        EXPECT_EQ(header.elementText(D::kElementAll), mode == 2 ? "Reject All" : "Delete All");
        // 0 means that the element has a single form, whichever mode is set.
        EXPECT_EQ(header.elementMode(D::kElementMove), 0);
        EXPECT_EQ(header.elementText(D::kElementSkip), "Skip Group");
    }
}

TEST(FindSimilarGridModel, TheGridIsTheResultsSceneWithItsItemsHiddenAndMarked) {
    BRFindSimilarResults* results = resultsOf({"abc", "de", "fg"});
    // Marks the last photo of each group, c, e and g, straight in the results and before the model
    // gets them.
    for (BRFindSimilarResultsGroup* group : results->groups())
        group->setMarked(group->photoKeys().last(), true);
    BRFindSimilarGridModel model;
    model.setResults(results);
    // One similar-group item a group, its photos below it.
    TessolBrowserControllerScene* scene = model.scene();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->count(), 3);
    EXPECT_EQ(model.groupItem(1), scene->itemAt(1));
    EXPECT_EQ(model.groupItem(1)->label(), QStringLiteral("Group 2"));
    // The photos are children of their group's item, so hiding a group's item takes its photos
    // along.
    EXPECT_EQ(model.groupItem(1)->childCount(), 2);
    // The marks read from the results show in the cells before any key is
    // looked up, and after.
    EXPECT_TRUE(model.index(1, 2).data(BRFindSimilarGridModel::kCheckedRole).toBool());
    // Row 0 is the header, so row 1 holds "abc": column 0 is a, and column 2 in the line before is
    // the marked c.
    EXPECT_FALSE(model.index(1, 0).data(BRFindSimilarGridModel::kCheckedRole).toBool());
    EXPECT_EQ(model.markedKeys(0), (QList<VXExploreKey>{k("c")}));
    EXPECT_TRUE(model.isChecked(k("e")) && model.isChecked(k("g")) && !model.isChecked(k("a")));
    EXPECT_TRUE(model.hasVisibleMarks());
    // Hiding is the items' own: a hidden photo, a skipped group.
    model.setKeysHidden({k("c")}, true);
    EXPECT_FALSE(model.groupItem(0)->childAt(2)->isVisible());
    EXPECT_TRUE(model.isKeyHidden(k("c")));
    // markedKeys() lists what a command would act on, so a hidden photo is left out. isChecked()
    // below tells the mark itself, which is still there.
    EXPECT_TRUE(model.markedKeys(0).isEmpty());
    EXPECT_TRUE(model.isChecked(k("c"))); // hidden, not unmarked
    model.setGroupHidden(1, true);
    EXPECT_FALSE(model.groupItem(1)->isVisible());
    // The position counts from 1 and passes over the hidden group 1, so the third group is now
    // second. A hidden group has no position.
    EXPECT_EQ(model.visiblePosition(2), 2);
    EXPECT_EQ(model.visiblePosition(1), -1);
    model.setKeysHidden({k("g")}, true);
    // c and g are hidden themselves and e is in a skipped group, so none of the three marks can be
    // seen any more.
    EXPECT_FALSE(model.hasVisibleMarks());
    // Marks read again after the index was made land on their photos.
    for (BRFindSimilarResultsGroup* group : results->groups())
        group->setMarked(group->photoKeys().first(), true);
    // The marks were changed behind the model's back, so it has to be told to read them again. Its
    // index of keys exists by now, and the marks must fit that.
    model.loadMarks();
    EXPECT_TRUE(model.isChecked(k("a")) && model.isChecked(k("d")) && model.isChecked(k("f")));
    EXPECT_TRUE(model.index(1, 0).data(BRFindSimilarGridModel::kCheckedRole).toBool()); // "a"
    // New results: a new scene, nothing hidden.
    BRFindSimilarResults* next = resultsOf({"xy"});
    model.setResults(next);
    EXPECT_EQ(model.scene()->count(), 1);
    // a was marked in the old results; the answer must not come from what was remembered of them.
    EXPECT_FALSE(model.isChecked(k("a")));
    EXPECT_EQ(model.groupForKey(k("a")), -1);
    EXPECT_EQ(model.groupForKey(k("y")), 0);
    // The replaced results (and their scene) are let go at the event
    // loop's next turn, and by a model that goes before it.
    EXPECT_EQ(results->RefCount(), 2);
    // Two references so far: the test's and the one the model still keeps on the replaced results.
    // Running the event loop drops the model's.
    QCoreApplication::processEvents();
    EXPECT_EQ(results->RefCount(), 1);
    {
        BRFindSimilarGridModel shortLived;
        shortLived.setResults(results);
        shortLived.setResults(next);
        // Again two, because no event has been processed since the change. The model's destructor
        // at the end of the block has to release the waiting results as well as the present ones.
        EXPECT_EQ(results->RefCount(), 2);
    }
    EXPECT_EQ(results->RefCount(), 1);
    // The test and the first model hold one each; the short-lived model has given back its own.
    EXPECT_EQ(next->RefCount(), 2);
    next->Release();
    results->Release();
}

TEST(FindSimilarGridModel, AsABrowserModelItAnswersTheMarksAndTheResultsScene) {
    BRFindSimilarResults* results = resultsOf({"ab", "cd"});
    results->groups().at(1)->setMarked(k("d"), true);
    BRFindSimilarGridModel model;
    TessolBrowserModel* browser = &model; // what a browser controller asks
    // A pointer that is neither null nor usable, so the next check proves that createScene()
    // writes null itself. It is never followed.
    TessolBrowserControllerScene* scene = reinterpret_cast<TessolBrowserControllerScene*>(1);
    EXPECT_EQ(browser->createScene({}, &scene), 0);
    EXPECT_EQ(scene, nullptr); // no results, no scene
    model.setResults(results);
    for (const char* key : {"a", "b", "c", "d"})
        EXPECT_EQ(browser->isChecked(k(key)), QByteArray(key) == "d") << key;
    model.setChecked({k("a")}, true);
    EXPECT_TRUE(browser->isChecked(k("a")));
    // Any key gives the scene of the whole results and not one made for that photo.
    EXPECT_EQ(browser->createScene(k("a"), &scene), 0);
    EXPECT_EQ(scene, model.scene());
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->keys().size(), 2); // the two groups' items
    // createScene() hands out a reference of its own that the caller has to give back; the model
    // keeps the scene alive besides that.
    scene->Release();
    results->Release();
}

TEST(FindSimilarGridModel, AKeyInTwoGroupsNamesTheFirstWithEitherMark) {
    // Results the engine did not merge: "b" lies in both groups and is
    // marked only in the second.
    BRFindSimilarResults* results = resultsOf({"ab", "bc"});
    results->groups().at(1)->setMarked(k("b"), true);
    BRFindSimilarGridModel model;
    model.setResults(results);
    // The index of keys names one group for each photo, and the first one wins.
    EXPECT_EQ(model.groupForKey(k("b")), 0);
    EXPECT_TRUE(model.isChecked(k("b")));
    EXPECT_EQ(model.keyAt(model.indexForKey(k("b"))), k("b"));
    // Row 0 is the first group's header and row 1 its photos "ab". The b of the second group is
    // not what the index leads to.
    EXPECT_EQ(model.indexForKey(k("b")).row(), 1); // the first group's row
    // The mark was set in the second group while the key leads to the first, so clearing has to
    // reach every group that holds the key.
    model.setChecked({k("b")}, false);
    EXPECT_FALSE(model.isChecked(k("b")));
    EXPECT_TRUE(model.markedKeys(0).isEmpty());
    results->Release();
}

TEST(FindSimilarGridView, RowsSitByTheHeadersAboveThemAndPointsMapBack) {
    BRFindSimilarResults* results = resultsOf({"abc", "de", "fgh"});
    BRFindSimilarGridModel model;
    model.setColumns(2);
    model.setResults(results);
    results->Release();
    BRFindSimilarThumbnails thumbnails;
    QWidget parent;
    BRFindSimilarGridController grid(&model, &thumbnails, &parent);
    BRFindSimilarGridView* view = grid.view();
    // Wider than the two cells of 100, so headers, which span the whole width, can be told from
    // rows that end at their last cell.
    view->resize(420, 300);
    view->setCellSize(QSize(100, 80));
    const int h = BRFindSimilarGridView::kHeaderHeight;
    // Rows: H1 ab c H2 de H3 fg h.
    ASSERT_EQ(model.rowCount(), 8);
    struct Case {
        int row, top, height;
    };
    // A row's top is the sum of what lies above it. Group 1 needs two rows for three photos in two
    // columns, so the second header sits at h + 160, and the third at 2h + 240 after one more row.
    for (const Case& c : {Case{0, 0, h}, Case{1, h, 80}, Case{2, h + 80, 80}, Case{3, h + 160, h},
                          Case{4, 2 * h + 160, 80}, Case{5, 2 * h + 240, h}, Case{7, 3 * h + 320, 80}}) {
        EXPECT_EQ(view->rowTop(c.row), c.top) << c.row;
        EXPECT_EQ(view->rowHeight(c.row), c.height) << c.row;
        // The first and the last pixel of each row have to map back to it, which catches being off
        // by one at either edge.
        EXPECT_EQ(view->rowAt(c.top), c.row) << c.row;
        EXPECT_EQ(view->rowAt(c.top + c.height - 1), c.row) << c.row;
    }
    // Three headers and five rows of 80 pixels. The height is one past the last pixel, which is
    // why asking for the row there gives -1.
    EXPECT_EQ(view->contentHeight(), 3 * h + 400);
    EXPECT_EQ(view->rowAt(view->contentHeight()), -1);
    // A header spans the grid; a photo is one cell; empty cells are none.
    EXPECT_EQ(view->visualRect(model.index(3, 0)), QRect(0, h + 160, view->viewport()->width(), h));
    EXPECT_TRUE(view->visualRect(model.index(3, 1)).isEmpty());
    // e is the second photo of its group, so it starts one cell width in, below two headers and
    // two rows of photos.
    EXPECT_EQ(view->visualRect(model.index(4, 1)), QRect(100, 2 * h + 160, 100, 80));
    EXPECT_EQ(model.keyAt(view->indexAt(QPoint(150, 2 * h + 200))), k("e"));
    EXPECT_EQ(view->indexAt(QPoint(view->viewport()->width() - 1, h + 170)),
              model.index(3, 0));                                             // a header's end
    EXPECT_FALSE(model.keyAt(view->indexAt(QPoint(150, h + 100))).isValid()); // beside "c"
    // Scrolled to a group's header, the points follow.
    grid.scrollToGroup(2, true);
    // The scroll bar works in pixels here, so the value is the top of the third header, row 5.
    EXPECT_EQ(view->verticalScrollBar()->value(), 2 * h + 240);
    // With that offset the point lies 5 pixels below the header, in row 6 and column 0, which is
    // f. Points in the viewport have to be shifted by the scroll value before a row is looked up.
    EXPECT_EQ(model.keyAt(view->indexAt(QPoint(10, h + 5))), k("f"));
    // A band over two groups keeps to the group of the photo clicked.
    view->scrollToTop();
    grid.selection()->setCurrentIndex(model.indexForKey(k("e")), QItemSelectionModel::NoUpdate);
    // The band runs from row 1 to row 4 and so covers a to e and the header between them. The
    // focus on e decides, and only d and e are left.
    view->selectionModel()->select(QItemSelection(model.index(1, 0), model.index(4, 1)),
                                   QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(grid.selectionKeys(), (QList<VXExploreKey>{k("d"), k("e")}));
    // A group whose photos are all hidden leaves the rows and the height.
    model.setKeysHidden({k("d"), k("e")}, true);
    grid.relayout();
    EXPECT_EQ(model.rowCount(), 6);
    // Group 1 and group 3 remain with two rows each. The cell height is asked of the view, since
    // the new layout may have changed it.
    EXPECT_EQ(view->contentHeight(), 2 * h + 4 * view->cellSize().height());
}

TEST(FindSimilarGridView, ArrowKeysWalkThePhotosAcrossRowsAndGroups) {
    BRFindSimilarResults* results = resultsOf({"abc", "de"});
    BRFindSimilarGridModel model;
    model.setColumns(2);
    model.setResults(results);
    results->Release();
    BRFindSimilarThumbnails thumbnails;
    QWidget parent;
    BRFindSimilarGridController grid(&model, &thumbnails, &parent);
    BRFindSimilarGridView* view = grid.view();
    view->resize(300, 400);
    // Set after resize(), so that the fixed cell size is the one in force when the keys are
    // pressed.
    view->setCellSize(QSize(100, 80));
    view->setFocus();
    // Sends the key straight to the view and gives back the photo in focus, so each line below
    // continues from where the one before it ended.
    auto press = [&](Qt::Key key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &event);
        return model.keyAt(view->currentIndex()).value();
    };
    // From nothing: the first photo; right and left run over rows and
    // groups; down keeps the column or takes the row's last photo.
    EXPECT_EQ(press(Qt::Key_Right), QStringLiteral("a"));
    EXPECT_EQ(press(Qt::Key_Right), QStringLiteral("b"));
    EXPECT_EQ(press(Qt::Key_Right), QStringLiteral("c"));
    EXPECT_EQ(press(Qt::Key_Right), QStringLiteral("d"));
    EXPECT_EQ(press(Qt::Key_Left), QStringLiteral("c"));
    EXPECT_EQ(press(Qt::Key_Up), QStringLiteral("a"));
    view->setCurrentIndex(model.indexForKey(k("b")));
    // The rows are "ab", "c" and "de". Below b there is no second photo, so the row's last one, c,
    // takes the focus.
    EXPECT_EQ(press(Qt::Key_Down), QStringLiteral("c"));
    // From c the header row is passed over, and the column kept is c's own, 0, which gives d.
    EXPECT_EQ(press(Qt::Key_Down), QStringLiteral("d"));
    EXPECT_EQ(press(Qt::Key_End), QStringLiteral("e"));
    // There is no photo after e, so the focus stays and does not go round to the start.
    EXPECT_EQ(press(Qt::Key_Right), QStringLiteral("e"));
    EXPECT_EQ(press(Qt::Key_Home), QStringLiteral("a"));
    // The arrows moved the selection with the current photo.
    EXPECT_EQ(grid.selectionKeys(), (QList<VXExploreKey>{k("a")}));
}

TEST(FindSimilarController, TheCurrentGroupFollowsTheGridAndTheTextsAndButtonsFollowTheMarks) {
    // Photos named by their paths: "/one/a.jpg" lies in the folder "/one".
    auto key = [](const char* path) {
        // The value of a client key is the photo's path, which lets the controller compare folders
        // without a catalog.
        return VXExploreKey(QString::fromLatin1(path), VXExploreKey::kOriginClient, 2);
    };
    auto* results = new BRFindSimilarResults();
    // The first group mixes two folders on purpose: marks on a and b allow a new subfolder, and
    // adding c from "/two" rules it out.
    const QList<QList<const char*>> groups = {{"/one/a.jpg", "/one/b.jpg", "/two/c.jpg"},
                                              {"/one/d.jpg", "/one/e.jpg"},
                                              {"/two/f.jpg", "/two/g.jpg"}};
    for (int g = 0; g < groups.size(); ++g) {
        auto* group = new BRFindSimilarResultsGroup();
        group->setName(QString("Group %1").arg(g + 1));
        for (const char* path : groups[g])
            group->addKey(key(path));
        results->appendGroup(group);
        group->Release();
    }
    BRFindSimilarGridModel model;
    BRFindSimilarThumbnails thumbnails;
    QWidget parent;
    BRFindSimilarGridController grid(&model, &thumbnails, &parent);
    BRFindSimilarController controller(&model, &grid);
    // Hiding a group rebuilds the model's layout. This connection passes that on, so the cases
    // below move the current group without calling the controller.
    QObject::connect(&model, &BRFindSimilarGridModel::layoutRebuilt, &controller,
                     [&] { controller.followLayout(); });
    QList<int32_t> changes;
    QObject::connect(&controller, &BRFindSimilarController::currentGroupChanged,
                     [&](int32_t group) { changes << group; });
    // Before any results the texts are empty and the buttons off, so a window that is still
    // searching shows no counts of 0.
    EXPECT_TRUE(controller.countsText().isEmpty());
    EXPECT_TRUE(controller.caption().isEmpty());
    EXPECT_FALSE(controller.buttons().compare);
    controller.setResults(results);
    EXPECT_EQ(controller.currentGroup(), 0);
    EXPECT_EQ(controller.countsText(), QStringLiteral("7 similar photos in 3 groups"));
    EXPECT_TRUE(controller.notComparedText().isEmpty()) << "no photo was left out";
    // The number is set on the results after the controller took them, so the text is worked out
    // on each call and not stored.
    results->setUndatedLeftOut(4);
    EXPECT_EQ(
        controller.notComparedText(),
        QStringLiteral("4 photos have no capture date and were not compared. Set Advanced > Time Gap to 0 "
                       "to compare photos without one."));
    results->setUndatedLeftOut(0);

    struct Case {
        const char* what;
        std::function<void()> step;
        int current;
        const char* caption;
        bool previous, next, newSubfolder, marked, allMarked;
    };
    // The cases run in order on one controller, each going on from the state the last one left.
    // Moving or removing one changes what the following ones should expect.
    const Case cases[] = {
        {"the first group", [] {}, 0, "Group 1 of 3 | 0 of 3 Marked", false, true, false, false, false},
        {"marks in one folder",
         [&] {
             controller.setMarked({key("/one/a.jpg"), key("/one/b.jpg")}, true);
         },
         0, "Group 1 of 3 | 2 of 3 Marked", false, true, true, true, true},
        {"marks in two folders", [&] { controller.toggleMarks({key("/two/c.jpg")}); }, 0,
         "Group 1 of 3 | 3 of 3 Marked", false, true, false, true, true},
        {"the next group", [&] { controller.onNextGroup(); }, 1, "Group 2 of 3 | 0 of 2 Marked", true, true,
         false, false, true},
        {"the current group skipped: the next one", [&] { model.setGroupHidden(1, true); }, 2,
         "Group 2 of 2 | 0 of 2 Marked", true, false, false, false, true},
        {"the last group's photos gone: the one before",
         [&] { model.setKeysHidden(model.groupKeys(2), true); }, 0, "Group 1 of 1 | 3 of 3 Marked", false,
         false, false, true, true},
        {"no step past the ends",
         [&] { EXPECT_FALSE(controller.onNextGroup() || controller.onPreviousGroup()); }, 0,
         "Group 1 of 1 | 3 of 3 Marked", false, false, false, true, true},
        {"a hidden group is not shown", [&] { EXPECT_FALSE(controller.showGroup(1)); }, 0,
         "Group 1 of 1 | 3 of 3 Marked", false, false, false, true, true},
        {"the marks cleared", [&] { controller.toggleMarks(model.groupKeys(0)); }, 0,
         "Group 1 of 1 | 0 of 3 Marked", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        // In the step to the second group, `marked` turns false while `allMarked` stays true: the
        // first goes by the current group, the second by every visible group, and the first group
        // still has its three marks.
        c.step();
        const BRFindSimilarController::Buttons b = controller.buttons();
        EXPECT_EQ(controller.currentGroup(), c.current) << c.what;
        EXPECT_EQ(controller.caption(), QString::fromLatin1(c.caption)) << c.what;
        EXPECT_EQ(b.previous, c.previous) << c.what;
        EXPECT_EQ(b.next, c.next) << c.what;
        EXPECT_EQ(b.newSubfolder, c.newSubfolder) << c.what;
        EXPECT_EQ(b.resolveMarked, c.marked) << c.what;
        EXPECT_EQ(b.resolveAllMarked, c.allMarked) << c.what;
        // These three hold in every case, since some group is visible throughout and they need no
        // mark.
        EXPECT_TRUE(b.resolveAll && b.skipGroup && b.compare) << c.what;
    }
    // New results forget the current group first, then take their first.
    changes.clear();
    BRFindSimilarResults* next = resultsOf({"xy", "zw"});
    // Group 0 is the only one still visible, so this goes nowhere and adds nothing to `changes`.
    // The -1 and 0 below come from setResults() alone.
    controller.onNextGroup();
    controller.setResults(next);
    EXPECT_EQ(changes, (QList<int32_t>{-1, 0}));
    EXPECT_EQ(controller.caption(), QStringLiteral("Group 1 of 2 | 0 of 2 Marked"));
    // The same results again change nothing unless forced.
    controller.showGroup(1);
    // Here the current group was moved to 1 first, so a full reset would be seen as a return to 0.
    controller.setResults(next, false);
    EXPECT_EQ(controller.currentGroup(), 1);
    next->Release();
    results->Release();
}

TEST(FindSimilarController, TheModeNamesTheButtonsAndTheLabelAndRotateKeysGoToBrowse) {
    using C = BRFindSimilarController;
    BRFindSimilarGridModel model;
    BRFindSimilarThumbnails thumbnails;
    QWidget parent;
    BRFindSimilarGridController grid(&model, &thumbnails, &parent);
    C controller(&model, &grid);
    struct Case {
        int32_t asked, mode;
        const char *allMarked, *all, *marked;
    };
    // 7 is no known mode and is taken as reject, so an unexpected value never leads to deleting.
    for (const Case& c : {Case{1, C::kDeleteMode, "Delete All Marked", "Delete All", "Delete Marked"},
                          Case{2, C::kRejectMode, "Reject All Marked", "Reject All", "Reject Marked"},
                          Case{7, C::kRejectMode, "Reject All Marked", "Reject All", "Reject Marked"}}) {
        controller.setResolveMode(c.asked);
        EXPECT_EQ(controller.resolveMode(), c.mode) << c.asked;
        EXPECT_EQ(C::resolveButtonText(C::kAllMarkedButton, controller.resolveMode()), c.allMarked);
        EXPECT_EQ(C::resolveButtonText(C::kAllButton, controller.resolveMode()), c.all);
        EXPECT_EQ(C::resolveButtonText(C::kMarkedButton, controller.resolveMode()), c.marked);
        // The grid's headers take their texts from the delegate, so one call on the controller has
        // to change both places.
        EXPECT_EQ(grid.delegate()->elementText(BRFindSimilarGridDelegate::kElementMarked), c.marked)
            << c.asked;
    }
    // Without browse's hooks nothing is claimed done.
    EXPECT_FALSE(controller.setRating({k("a")}, 3));
    // Without a hook there is nothing to do, which is no error; setRating() above tells the same
    // by returning false.
    EXPECT_EQ(controller.rotate({k("a")}, 2), 0);
    QStringList calls;
    BRFindSimilarHooks hooks;
    hooks.setRating = [&](const QList<VXExploreKey>& keys, int32_t r) {
        calls << QString("rating %1 %2").arg(keys.size()).arg(r);
    };
    // The label arrives as text. The name "None" used below has to reach the hook as an empty
    // label, so the catalog does not store the word.
    hooks.setColorLabel = [&](const QList<VXExploreKey>&, const QString& l) { calls << "label " + l; };
    hooks.setLikeState = [&](const QList<VXExploreKey>&, int32_t s) { calls << QString("like %1").arg(s); };
    hooks.rotate = [&](const QList<VXExploreKey>&, int32_t d) {
        calls << QString("rotate %1").arg(d);
        return VXResult(0);
    };
    controller.setHooks(hooks);
    EXPECT_TRUE(controller.setRating(QList<VXExploreKey>{k("a"), k("b")}, 4));
    // Takes a single key where the line before takes a list; both forms must reach the same hook.
    EXPECT_TRUE(controller.setRating(k("a"), 0));
    EXPECT_TRUE(controller.setColorLabel(k("a"), QStringLiteral("Red")));
    EXPECT_TRUE(controller.setColorLabel(k("a"), QStringLiteral("None")));
    EXPECT_TRUE(controller.setLikeState(k("a"), 2));
    EXPECT_EQ(controller.rotate({k("a")}, 3), 0);
    EXPECT_FALSE(controller.setRating(QList<VXExploreKey>{}, 1)); // no photos
    // Six entries for seven calls: the rating for an empty list never reached the hook, and
    // setRating() said so by returning false.
    EXPECT_EQ(calls, (QStringList{"rating 2 4", "rating 1 0", "label Red", "label ", "like 2", "rotate 3"}));
}
