// The albums pane over a real catalog: the tree model built from the
// catalog's albums and kept in step by its change operations, the row
// nodes' publish badges, publishing marking the rows, the name dialog's
// rules, the pane following the catalog's messages (its own add command's
// ignored, a neighbour opened when the shown album goes), its drops and the
// conduit's look-ups.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <string>
#include <memory>

#include "qt_pump.h"
#include "bralbumnamedialog.h"
#include "bralbumspane.h"
#include "bralbumspanemodel.h"
#include "bralbumspanemodelnode.h"
#include "bralbumspanetreeview.h"
#include "brundocmdpublishalbum.h"
#include "nimbrel_fake.h"
#include "vx/core/VXHandle.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolKeyMimeType.h"

namespace {

// Runs the event loop until the condition holds or the time is up, and answers whether it held.
// The pane learns of catalog changes through queued events, which a plain sleep would not deliver.
bool waitFor(const std::function<bool()>& done, int ms = 5000) {
    return scalora_test::pumpUntil(done, ms);
}

// Opens a real catalog in a temporary folder and makes it the shared instance, which is how the
// pane, model and dialogs get to it without being handed one. The catalog is released in
// TearDown(), before the members and with them the folder go.
class AlbumsCatalog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        QDir().mkpath(tmp.path() + "/store");
        catalog = new VXExploreService();
        bool upgrade = false;
        ASSERT_EQ(catalog->open(VXQtPath(tmp.path() + "/store", true), &upgrade), kVXNoErr);
        VXExploreService::setSharedInstance(catalog);
        // Answers a message dialog with OK at once and notes its title, so no test stops at a
        // modal box and tests can check which ones came up.
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& r) {
            asked << r.title;
            return int(QMessageBox::Ok);
        });
    }
    // The order matters. The pane goes while the catalog is still the shared instance, and the
    // responders go because they may refer to this fixture or to locals of a finished test.
    // Messages still waiting are then flushed before the catalog is withdrawn and released.
    void TearDown() override {
        pane.reset();
        TessolDialogSeam::setResponder({});
        TessolDialogSeam::setValueResponder({});
        catalog->flushMessages();
        VXExploreService::setSharedInstance(nullptr);
        catalog->Release();
    }
    // Makes an empty static album; without a parent key it lands at the top level. A failure is
    // reported here, and the empty key is returned.
    VXExploreKey album(const QString& name, const VXExploreKey& parent = VXExploreKey()) {
        VXExploreKey key;
        EXPECT_EQ(catalog->createAlbum(name, parent, {}, &key), kVXNoErr);
        return key;
    }
    // Makes a top-level smart album with a blank search. It is there to be left out by the albums
    // pane, or to occupy a name.
    VXExploreKey smartAlbum(const QString& name) {
        VXExploreKey key;
        VXExploreSearchNodeOwner node(new VXExploreSearchNode());
        EXPECT_EQ(catalog->createSmartAlbum(name, VXExploreKey(), node.get(), &key), kVXNoErr);
        return key;
    }
    // Flattens the tree depth first into one line per row with two spaces per level, so a
    // grandchild named "Day 1" reads "    Day 1". Tests can then compare order and nesting in a
    // single step. The walk is a std::function because it calls itself.
    static QStringList rows(BRAlbumsPaneModel& model) {
        QStringList out;
        std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& p, int depth) {
            for (int r = 0; r < model.rowCount(p); ++r) {
                const QModelIndex i = model.index(r, 0, p);
                out << QString(depth * 2, ' ') + i.data().toString();
                walk(i, depth + 1);
            }
        };
        walk(QModelIndex(), 0);
        return out;
    }
    // The pane sees what the catalog sent (queued to the GUI thread).
    void settle() {
        catalog->flushMessages();
        // Several rounds, since handling one queued event may post another. Tests use this where
        // nothing is expected to change and there is no condition to wait for.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    QTemporaryDir tmp;
    VXExploreService* catalog = nullptr;
    std::unique_ptr<BRAlbumsPane> pane;
    // Titles of the message dialogs answered so far, in order.
    QStringList asked;
};

// ---------------------------------------------------------------- the model

TEST_F(AlbumsCatalog, ModelBuildsNestedStaticAlbumsInNaturalOrder) {
    // The names tell natural order from plain text order: "Trip 2" comes before "Trip 10" although
    // the character 1 sorts before 2, and "animals" comes before "Trips" regardless of case.
    const VXExploreKey trips = album("Trips");
    album("Trip 10", trips);
    const VXExploreKey two = album("Trip 2", trips);
    album("Day 1", two);
    album("animals");
    smartAlbum("Smart one"); // the other pane's
    BRAlbumsPaneModel model;
    EXPECT_EQ(model.rowCount(), 0) << "empty until built";
    ASSERT_EQ(model.rebuildAlbums(), kVXNoErr);
    EXPECT_EQ(rows(model), QStringList({"animals", "Trips", "  Trip 2", "    Day 1", "  Trip 10"}));
    EXPECT_TRUE(model.isTopLevelAlbum(trips));
    EXPECT_FALSE(model.isTopLevelAlbum(two));
    // Five static albums at any depth; the smart album and the invisible root are not counted.
    EXPECT_EQ(model.nodeCount(), 5);
    // Rows answer their kind and children for the delegate.
    const QModelIndex tripsRow = model.indexForAlbumKey(trips);
    EXPECT_EQ(tripsRow.data(BRAlbumsPaneModelNode::kRoleKind).toInt(), 1);
    // Direct children only: "Trip 2" and "Trip 10" count, "Day 1" one level further down does not.
    EXPECT_EQ(tripsRow.data(BRAlbumsPaneModelNode::kRoleChildCount).toInt(), 2);
    EXPECT_EQ(model.parent(model.indexForAlbumKey(two)), tripsRow);
}

TEST_F(AlbumsCatalog, ModelAnswersForInvalidIndexesAndUnknownKeys) {
    BRAlbumsPaneModel model;
    ASSERT_EQ(model.rebuildAlbums(), kVXNoErr);
    EXPECT_FALSE(model.data(QModelIndex(), Qt::DisplayRole).isValid());
    // The invalid index stands for the root, so a drop on it can mean the top level.
    EXPECT_TRUE(model.flags(QModelIndex()) & Qt::ItemIsDropEnabled);
    // Two look-ups with different answers for the same index: the node is the root, while there is
    // no item behind it.
    EXPECT_EQ(model.nodeForIndex(QModelIndex()), model.rootNode());
    EXPECT_EQ(model.itemForIndex(QModelIndex()), nullptr);
    // mimeData() hands the object to the caller, hence the owner. Without rows it carries no key
    // data, so it cannot pass for an album drag.
    std::unique_ptr<QMimeData> none(model.mimeData({}));
    EXPECT_FALSE(none->hasFormat(TessolKeyMimeType::kTessolMimeTypeId));
    VXExploreServiceChange change;
    change.flags = kVXExploreFlagName;
    // An unknown album is an error for an update or a move but not for a removal, where the row is
    // already gone as wanted.
    EXPECT_EQ(model.updateAlbum("no-such-guid", change), kVXErrNotFound);
    EXPECT_EQ(model.removeAlbum(VXExploreKey("no-such-guid")), kVXNoErr);
    EXPECT_EQ(model.moveAlbum(VXExploreKey("a"), VXExploreKey(), VXExploreKey("b")), kVXErrNotFound);
    EXPECT_EQ(model.index(5, 0), QModelIndex());
    EXPECT_EQ(model.index(-1, 0), QModelIndex());
}

TEST_F(AlbumsCatalog, ModelFollowsAddsRenamesMovesAndRemovals) {
    const VXExploreKey a = album("A");
    const VXExploreKey b = album("B");
    BRAlbumsPaneModel model;
    // The model stays consistent through the build, adds, moves and removals.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Before the first build changes do nothing.
    EXPECT_EQ(model.addAlbum(a), kVXNoErr);
    EXPECT_EQ(model.rowCount(), 0);
    ASSERT_EQ(model.rebuildAlbums(), kVXNoErr);
    // Attached after the build, so it counts later insertions alone.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    const VXExploreKey child = album("Child", b);
    // The call gets no parent; the model finds out from the catalog that the row belongs under B.
    ASSERT_EQ(model.addAlbum(child), kVXNoErr);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(model.addAlbum(child), kVXNoErr) << "a second add changes nothing";
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(rows(model), QStringList({"A", "B", "  Child"}));

    // A rename in the catalog: the row reads it again and takes its sorted place.
    VXRefOwner<VXExploreAlbum> copy;
    // Edits are made on a copy and reach the catalog through update(), which is told by a flag
    // which part to write and by a text who is writing.
    ASSERT_EQ(catalog->readAlbumCopy(a, copy.out()), kVXNoErr);
    copy->setName("Z");
    ASSERT_EQ(catalog->update(copy.get(), kVXExploreWriteName, "test"), kVXNoErr);
    VXExploreServiceChange renamed;
    renamed.flags = kVXExploreFlagName;
    // The change carries a GUID and a flag but not the new name, so the model has to fetch it. "Z"
    // then moves behind "B".
    ASSERT_EQ(model.updateAlbum(a.value(), renamed), kVXNoErr);
    EXPECT_EQ(rows(model), QStringList({"B", "  Child", "Z"}));

    // A move in the catalog, then the tree brought in line.
    ASSERT_EQ(catalog->moveAlbum(child, a), kVXNoErr);
    ASSERT_EQ(model.syncStaticAlbumTree(), kVXNoErr);
    EXPECT_EQ(rows(model), QStringList({"B", "Z", "  Child"}));
    // Moving a node under its own child is refused.
    EXPECT_EQ(model.moveAlbum(a, VXExploreKey(), child), kVXErrBadArgument);
    // Moves the row in the model alone; the catalog still has Child under the other album.
    EXPECT_EQ(model.moveAlbum(child, a, VXExploreKey()), kVXNoErr);
    EXPECT_EQ(rows(model), QStringList({"B", "Child", "Z"}));

    // A removed album takes its rows along; its lookups go too.
    ASSERT_EQ(model.moveAlbum(child, VXExploreKey(), b), kVXNoErr);
    ASSERT_EQ(model.removeAlbum(b), kVXNoErr);
    EXPECT_EQ(rows(model), QStringList({"Z"}));
    // The child was moved under B just before and was not removed by name. Its key must go with
    // B's subtree, or a look-up would lead to a node that no longer belongs to the tree.
    EXPECT_FALSE(model.containsKey(child));
}

TEST(AlbumsPaneNodes, PublishBadgesFollowTheState) {
    // A node without model or album serves as the root. The test reuses this one node throughout,
    // so it carries state from row to row.
    auto* node = new BRAlbumsPaneModelAlbumNode(nullptr, nullptr);
    EXPECT_EQ(node->flags(), Qt::NoItemFlags) << "the root";
    EXPECT_FALSE(node->isStaticAlbum());
    node->setAlternateBadge(true);
    EXPECT_FALSE(node->alternateBadge()) << "only a published album takes it";
    node->advanceAnimation();
    EXPECT_EQ(node->animationFrame(), 0);
    // The four states to set, the number of animation steps to take, and the badge numbers
    // expected afterwards, at rest and under the mouse.
    struct Row {
        bool published, syncing, alternate, animate;
        int advances;
        int badge, hover;
    };
    // An unpublished node has no badge, and syncing alone does not change the published one. The
    // alternate badge is 4, but a running animation takes precedence with 7 plus the frame: two
    // steps give 9, seven give 14, and the eighth wraps round to 7. Each animated row counts from
    // frame 0 again. The hover badge turns from 3 to 2 when the animation runs without syncing.
    const Row table[] = {
        {false, false, false, false, 0, 0, 0}, {true, false, false, false, 0, 1, 3},
        {true, true, false, false, 0, 1, 3},   {true, true, true, false, 0, 4, 3},
        {true, true, true, true, 2, 9, 3},     {true, false, false, true, 7, 14, 2},
        {true, false, false, true, 8, 7, 2},
    };
    for (const Row& r : table) {
        node->setPublished(r.published);
        node->setSyncing(r.syncing);
        node->setAlternateBadge(r.alternate);
        if (r.animate)
            node->startAnimation();
        else
            node->stopAnimation();
        for (int i = 0; i < r.advances; ++i)
            node->advanceAnimation();
        EXPECT_EQ(node->badge(), r.badge) << r.published << r.syncing << r.alternate << r.advances;
        EXPECT_EQ(node->hoverBadge(), r.hover);
    }
    // Withdrawing the published state also ends the animation the last row left running.
    node->setPublished(false);
    EXPECT_FALSE(node->isSyncing());
    EXPECT_FALSE(node->alternateBadge());
    EXPECT_FALSE(node->isAnimating());
    node->Release();
}

TEST_F(AlbumsCatalog, PublishingMarksThePaneRowsAndAsksTheServiceOncePerAlbum) {
    // Puts a fake cloud service behind the catalog. It records the requests it gets and can be
    // told to refuse some.
    scalora_test::FakeNimbrelScope cloud(catalog);
    pane = std::make_unique<BRAlbumsPane>();
    pane->activatePane();
    const VXExploreKey top = album("Top");
    const VXExploreKey inner = album("Inner", top);
    VXExploreKey smart;
    VXExploreSearchNodeOwner search(new VXExploreSearchNode());
    // Sits inside Inner, two levels below the album being published, so it is reached only if the
    // command goes through the whole subtree.
    ASSERT_EQ(catalog->createSmartAlbum("Smart", inner, search.get(), &smart), kVXNoErr);
    ASSERT_TRUE(waitFor([&] { return pane->albumRows() == QStringList({"Top", "  Inner"}); }));
    // Tells whether the row of a key carries the published mark. A missing row or a node without
    // publish interface counts as unmarked. The look-up returns a counted reference, which the
    // owner gives back.
    auto marked = [&](const VXExploreKey& key) {
        VXRefOwner<BRAlbumsPaneModelNode> node(pane->model()->nodeForGuid(key.value()));
        return node && node->publishInterface() && node->publishInterface()->isPublished();
    };

    BRUndoCmdPublishAlbum publish(pane.get(), top.value(), true);
    // Called directly and not through an undo stack, so the result can be read right after each
    // step.
    publish.redo();
    ASSERT_EQ(publish.result(), kVXNoErr);
    // The smart album is not a row of this pane: the service is asked for
    // it directly.
    EXPECT_EQ(cloud.fake().requestIDs("publishObject"),
              QStringList({top.value(), inner.value(), smart.value()}));
    EXPECT_TRUE(marked(top));
    EXPECT_TRUE(marked(inner));
    settle();
    EXPECT_TRUE(marked(inner)) << "the catalog's own message keeps the mark";

    publish.undo();
    ASSERT_EQ(publish.result(), kVXNoErr);
    // Undo asks in the same order as redo, the parent before its children.
    EXPECT_EQ(cloud.fake().requestIDs("unpublishObject"),
              QStringList({top.value(), inner.value(), smart.value()}));
    EXPECT_FALSE(marked(top));
    EXPECT_FALSE(marked(inner));

    // The service refuses the second album: the loop stops there, its row
    // stays unmarked.
    cloud.fake().clearRequests();
    // The outcomes are used up in order. The first, kVXNoErr, lets the request for Top pass, and
    // the second refuses the one for Inner with 1063.
    cloud.fake().failNext("publishObject", kVXNoErr);
    cloud.fake().failNext("publishObject", 1063);
    publish.redo();
    EXPECT_EQ(publish.result(), 1063);
    EXPECT_TRUE(marked(top));
    EXPECT_FALSE(marked(inner));
    // The refused request is recorded too, which makes two. The smart album behind it was not
    // asked for.
    EXPECT_EQ(cloud.fake().requestIDs("publishObject").size(), 2);

    // A GUID the pane has no row for.
    EXPECT_EQ(pane->setAlbumPublished("no-such-album", true), kVXErrNotFound);
}

// ---------------------------------------------------------------- the name dialog

TEST_F(AlbumsCatalog, NameDialogRules) {
    album("Holiday");
    smartAlbum("Best");
    BRAlbumNameDialog dialog;
    BRAlbumParams params;
    params.name = "Holiday";
    // Started on "Holiday" (a rename): its own name passes without a look-up.
    TessolDialogSeam::setValueResponder([](const TessolValueDialogRequest&, QVariant*) { return false; });
    dialog.run(nullptr, params);
    struct Row {
        QString name;
        BRAlbumNameDialog::NameProblem problem;
    };
    // The limit of 200 characters is itself allowed. "Best" is taken although a smart album holds
    // it, so both kinds share one set of names. "holiday" is free because names are compared with
    // regard to case.
    const Row table[] = {
        {"", BRAlbumNameDialog::kNameEmpty},
        {QString(200, 'a'), BRAlbumNameDialog::kNameOk},
        {QString(201, 'a'), BRAlbumNameDialog::kNameTooLong},
        {"Holiday", BRAlbumNameDialog::kNameOk},
        {"Best", BRAlbumNameDialog::kNameTaken},
        {"holiday", BRAlbumNameDialog::kNameOk},
        {"Work", BRAlbumNameDialog::kNameOk},
    };
    for (const Row& r : table)
        EXPECT_EQ(dialog.checkName(r.name), r.problem) << r.name.left(20).toStdString();
    // The field takes no name longer than the limit, so none is ever called
    // a duplicate for its length.
    EXPECT_EQ(dialog.albumNameEdit()->maxLength(), BRAlbumNameDialog::kMaxNameLength);
}

TEST_F(AlbumsCatalog, NameDialogAsksAgainUntilANameIsFree) {
    album("Holiday");
    // One answer is used per prompt. Once they have run out the responder answers false, which the
    // second dialog at the end of the test takes as a cancel.
    QStringList answers{"Holiday", "", "Summer"};
    QStringList errors;
    // Stands in for the name prompt, which comes up again after each refused name.
    TessolDialogSeam::setValueResponder([&](const TessolValueDialogRequest& r, QVariant* value) {
        errors << r.error;
        if (answers.isEmpty()) return false;
        *value = answers.takeFirst();
        return true;
    });
    BRAlbumNameDialog dialog;
    BRAlbumParams params;
    params.addSelected = true;
    params.publish = true; // publishing is not possible here: kept as given
    params.syncSize = 2;
    // "Holiday" is taken and brings up the first message, the empty name brings up the second, and
    // "Summer" ends the loop. The other options come through unchanged.
    ASSERT_TRUE(dialog.run(nullptr, params));
    EXPECT_EQ(params.name, "Summer");
    EXPECT_TRUE(params.addSelected);
    EXPECT_TRUE(params.publish);
    EXPECT_EQ(params.syncSize, 2);
    EXPECT_EQ(asked, QStringList({"Duplicate Album Name", "Empty Album Name"}));
    // Cancelled: the record stays as it was.
    BRAlbumNameDialog second;
    BRAlbumParams kept;
    kept.name = "Keep";
    EXPECT_FALSE(second.run(nullptr, kept));
    EXPECT_EQ(kept.name, "Keep");
}

// ---------------------------------------------------------------- the pane

TEST_F(AlbumsCatalog, PaneFollowsTheCatalogAndOpensANeighbourWhenTheShownAlbumGoes) {
    pane = std::make_unique<BRAlbumsPane>();
    // Activated while the catalog is still empty, so the three rows below can only come from the
    // catalog's messages.
    pane->activatePane();
    EXPECT_TRUE(pane->albumRows().isEmpty());
    EXPECT_EQ(pane->countVisibleRows(), 0);
    const VXExploreKey a = album("A");
    const VXExploreKey b = album("B");
    const VXExploreKey c = album("C");
    ASSERT_TRUE(waitFor([&] { return pane->albumRows().size() == 3; }));
    EXPECT_EQ(pane->albumRows(), QStringList({"A", "B", "C"}));

    // A write of the add command's own changes nothing in the tree.
    VXRefOwner<VXExploreAlbum> copy;
    ASSERT_EQ(catalog->readAlbumCopy(b, copy.out()), kVXNoErr);
    copy->setName("Renamed by the add");
    // The last argument names the writer. The pane passes over messages that bear the add
    // command's name, although the catalog itself now holds the new name.
    ASSERT_EQ(catalog->update(copy.get(), kVXExploreWriteName, "BRUndoCmdAddToAlbum"), kVXNoErr);
    // Nothing is meant to change, so there is no condition to wait for. The messages are pushed
    // through before the rows are compared.
    settle();
    EXPECT_EQ(pane->albumRows(), QStringList({"A", "B", "C"}));
    // Anyone else's rename shows.
    copy->setName("D");
    ASSERT_EQ(catalog->update(copy.get(), kVXExploreWriteName, "elsewhere"), kVXNoErr);
    // The row is taken out of its old place and sorted in again behind "C".
    ASSERT_TRUE(waitFor([&] { return pane->albumRows() == QStringList({"A", "C", "D"}); }));

    // A move elsewhere puts the row under its new parent.
    ASSERT_EQ(catalog->moveAlbum(c, a), kVXNoErr);
    ASSERT_TRUE(waitFor([&] { return pane->albumRows() == QStringList({"A", "  C", "D"}); }));

    // The shown (selected) album goes: the row above it opens.
    QSignalSpy opened(pane.get(), &BRAlbumsPane::albumSelectionChanged);
    ASSERT_TRUE(pane->clickAlbum("D"));
    ASSERT_EQ(opened.count(), 1);
    // The signal carries the GUID, which the rename has left as it was. Taking the entry out
    // empties the spy, so a count of 1 further down means a new signal.
    EXPECT_EQ(opened.takeFirst().at(0).toString(), b.value());
    ASSERT_EQ(catalog->removeItem(b, "elsewhere"), kVXNoErr);
    ASSERT_TRUE(waitFor([&] { return opened.count() == 1; }));
    // The neighbour is A, the row before D on the same level. C stands between them in the flat
    // list but is A's child and is not chosen.
    EXPECT_EQ(opened.takeFirst().at(0).toString(), a.value());
    EXPECT_EQ(pane->selectedAlbumName(), "A");
    EXPECT_EQ(pane->albumRows(), QStringList({"A", "  C"}));
}

TEST_F(AlbumsCatalog, PaneTurnsCatalogMessagesIntoTheRightSignals) {
    pane = std::make_unique<BRAlbumsPane>();
    using Spy = std::unique_ptr<QSignalSpy>;
    // One catalog message, and the name of the signal it must cause. A null name means that the
    // pane stays silent.
    struct Row {
        const char* what;
        int32_t type;
        int32_t kind;
        uint32_t flags;
        const char* context;
        const char* signal; // the one signal expected, or none
    };
    // Of the updates to an album, a new name refreshes one row and a new place refreshes the tree,
    // while a change of dates causes nothing. The add command's messages are told by their
    // context, and photos and smart albums are left out by their kind.
    const Row table[] = {
        {"cloud-sync reset", kVXExploreChangeNimbrelReset, 0, 0, "", "nimbrelReset"},
        {"catalog reset", kVXExploreChangeCatalogReset, 0, 0, "", "refreshAlbumsSignal"},
        {"album added", kVXExploreChangeAdded, kVXExploreItemStaticAlbum, 0, "", "addAlbum"},
        {"album removed", kVXExploreChangeRemoved, kVXExploreItemStaticAlbum, 0, "", "removeAlbum"},
        {"album renamed", kVXExploreChangeUpdated, kVXExploreItemStaticAlbum, kVXExploreFlagName, "",
         "updateAlbum"},
        {"album moved", kVXExploreChangeUpdated, kVXExploreItemStaticAlbum, kVXExploreFlagLocation, "",
         "updateStaticAlbumTreeSignal"},
        {"the add command's own", kVXExploreChangeUpdated, kVXExploreItemStaticAlbum, kVXExploreFlagContents,
         "BRUndoCmdAddToAlbum", nullptr},
        {"dates only", kVXExploreChangeUpdated, kVXExploreItemStaticAlbum, kVXExploreFlagDates, "", nullptr},
        {"a photo added", kVXExploreChangeAdded, kVXExploreItemPhoto, 0, "", nullptr},
        {"a smart album removed", kVXExploreChangeRemoved, kVXExploreItemSmartAlbum, 0, "", nullptr},
    };
    const char* kinds[] = {"nimbrelReset", "refreshAlbumsSignal", "addAlbum",
                           "removeAlbum",  "updateAlbum",         "updateStaticAlbumTreeSignal"};
    for (const Row& r : table) {
        // Fresh spies for each row, so the counts start at zero; the signal's name is the key
        // under which the table refers to it.
        std::map<std::string, Spy> spies;
        spies["nimbrelReset"] = std::make_unique<QSignalSpy>(pane.get(), &BRAlbumsPane::nimbrelReset);
        spies["refreshAlbumsSignal"] =
            std::make_unique<QSignalSpy>(pane.get(), &BRAlbumsPane::refreshAlbumsSignal);
        spies["addAlbum"] = std::make_unique<QSignalSpy>(pane.get(), &BRAlbumsPane::addAlbum);
        spies["removeAlbum"] = std::make_unique<QSignalSpy>(pane.get(), &BRAlbumsPane::removeAlbum);
        spies["updateAlbum"] = std::make_unique<QSignalSpy>(pane.get(), &BRAlbumsPane::updateAlbum);
        spies["updateStaticAlbumTreeSignal"] =
            std::make_unique<QSignalSpy>(pane.get(), &BRAlbumsPane::updateStaticAlbumTreeSignal);
        VXExploreServiceChange change;
        change.type = r.type;
        change.kind = r.kind;
        change.flags = r.flags;
        change.context = QString::fromLatin1(r.context);
        // No album has this GUID. The signal is chosen from the message alone.
        change.key = VXExploreKey("some-album", VXExploreKey::kOriginCatalog, r.kind);
        change.guid = change.key.value();
        // Called directly and not through the catalog, so the signals have been sent by the time
        // it returns and no event loop is needed.
        pane->handleChanges({change});
        // All six signals are checked for each message, so one that comes in addition to the
        // expected one fails the row as well.
        for (const char* name : kinds)
            EXPECT_EQ(spies[name]->count(), r.signal && std::string(r.signal) == name ? 1 : 0)
                << r.what << ": " << name;
    }
}

TEST_F(AlbumsCatalog, PaneDropsOfAlbumsMoveOnlyWhereAnAlbumMayGo) {
    const VXExploreKey a = album("A");
    const VXExploreKey b = album("B");
    const VXExploreKey child = album("Child", a);
    album("Grandchild", child);
    pane = std::make_unique<BRAlbumsPane>();
    pane->activatePane();
    ASSERT_EQ(pane->albumRows(), QStringList({"A", "  Child", "    Grandchild", "B"}));
    // The key in the text form a drag carries. It is read once and stays usable after the tree has
    // changed, since it names the album and not its row.
    const QString keyA = pane->albumKeyText("A");
    // Onto itself, onto its own sub-album: nothing.
    pane->dropKeyTexts("A", 0, {keyA});
    pane->dropKeyTexts("Grandchild", 0, {keyA});
    settle();
    EXPECT_EQ(pane->albumRows(), QStringList({"A", "  Child", "    Grandchild", "B"}));
    EXPECT_TRUE(pane->isAncestorOrSelfByName("A", "Grandchild"));
    EXPECT_FALSE(pane->isAncestorOrSelfByName("B", "Grandchild"));
    // Onto another album: it goes in.
    pane->dropKeyTexts("B", 0, {keyA});
    ASSERT_TRUE(waitFor([&] { return pane->albumRows().first() == "B"; }));
    EXPECT_EQ(pane->albumRows(), QStringList({"B", "  A", "    Child", "      Grandchild"}));
    // Between two top-level rows: back to the top level.
    pane->dropKeyTexts("B", 1, {pane->albumKeyText("Child")});
    ASSERT_TRUE(waitFor([&] { return pane->topLevelNames() == QStringList({"B", "Child"}); }));
    (void)b;
}

TEST_F(AlbumsCatalog, ViewRefusesDropsOnItselfAndOnSmartAlbums) {
    const VXExploreKey a = album("A");
    const VXExploreKey b = album("B");
    pane = std::make_unique<BRAlbumsPane>();
    pane->activatePane();
    BRAlbumsPaneTreeView* view = pane->treeView();
    BRAlbumsPaneModel* model = pane->model();
    const QModelIndex rowA = model->indexForAlbumKey(a);
    // An album may not be dropped on its own row, yet the same key is accepted beside that row,
    // because the target is then the level around it.
    EXPECT_FALSE(view->acceptsDrop(rowA, 0, {a}));
    EXPECT_TRUE(view->acceptsDrop(rowA, 0, {b}));
    EXPECT_TRUE(view->acceptsDrop(rowA, 1, {a}));
    EXPECT_FALSE(view->acceptsDrop(QModelIndex(), 3, {b}));
    // A published album takes no album and never moves.
    VXRefOwner<VXExploreAlbum> copy;
    ASSERT_EQ(catalog->readAlbumCopy(a, copy.out()), kVXNoErr);
    // Sets the published state on a copy; the cloud flag in the next call is what makes the
    // catalog write this part.
    copy->setNimbrelState(kVXExploreNimbrelPublished);
    ASSERT_EQ(catalog->update(copy.get(), kVXExploreWriteCloud, "test"), kVXNoErr);
    // Reads the new state into the nodes. Indexes taken before a rebuild no longer hold, so the
    // checks below look the rows up again.
    ASSERT_EQ(model->rebuildAlbums(), kVXNoErr);
    // The first check has the published album as the target, the second has it as the album being
    // dragged.
    EXPECT_FALSE(view->acceptsDrop(model->indexForAlbumKey(a), 0, {b}));
    EXPECT_FALSE(view->acceptsDrop(model->indexForAlbumKey(b), 0, {a}));
}

TEST_F(AlbumsCatalog, FilesDroppedOnPlusMakeAnAlbumOfTheirPhotosOnly) {
    const QString folder = tmp.path() + "/photos";
    QDir().mkpath(folder);
    const QString photo = folder + "/beach.jpg";
    ASSERT_TRUE(
        QFile::copy(qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg", photo));
    // Files that may lie beside a photo and share its name. They are dropped together with it but
    // must not become members.
    for (const char* sidecar : {"/beach.xmp", "/beach.varnel"}) {
        QFile f(folder + sidecar);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<x/>");
    }
    // Holds the kinds of the value dialogs in this test and hides the fixture's list of the same
    // name, which takes the titles of message dialogs.
    QStringList asked;
    TessolDialogSeam::setValueResponder([&](const TessolValueDialogRequest& r, QVariant* value) {
        asked << r.kind;
        *value = QStringLiteral("Dropped");
        return true;
    });
    pane = std::make_unique<BRAlbumsPane>();
    pane->activatePane();
    // Returns before any dialog has come up. The name is asked for once the event loop runs again,
    // which is why the list is still empty on the next line.
    pane->dropFilesOnCreate({photo, folder + "/beach.xmp", folder + "/beach.varnel"});
    EXPECT_TRUE(asked.isEmpty()) << "the dialog waits until the drop has ended";
    ASSERT_TRUE(waitFor([&] { return pane->albumRows() == QStringList({"Dropped"}); }));
    EXPECT_EQ(asked, QStringList({"album-name"}));
    VXExploreKey key;
    ASSERT_EQ(pane->albumKeyForName("Dropped", key), kVXNoErr);
    QList<VXExploreKey> members;
    ASSERT_EQ(catalog->albumItems(key, &members), kVXNoErr);
    // Three files were dropped, and the one photo was catalogued and put into the album.
    ASSERT_EQ(members.size(), 1) << "sidecars are never members";
    VXQtPath path;
    ASSERT_EQ(catalog->pathForKey(members.first(), &path), kVXNoErr);
    EXPECT_EQ(QFileInfo(path.toString()).fileName(), "beach.jpg");
    // Nothing usable dropped: no dialog at all.
    asked.clear();
    pane->dropFilesOnCreate({folder + "/beach.xmp"});
    settle();
    // Gives a delayed dialog time to turn up. Without the wait, the check for an empty list would
    // pass before the dialog had its chance.
    scalora_test::pumpFor(300);
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(AlbumsCatalog, ViewHandsDropsToThePaneByKind) {
    const VXExploreKey a = album("A");
    const VXExploreKey b = album("B");
    pane = std::make_unique<BRAlbumsPane>();
    pane->activatePane();
    BRAlbumsPaneTreeView* view = pane->treeView();
    view->resize(200, 200);
    // The view needs a size and a layout before a row has a rectangle, and the drops below aim at
    // the centre of one.
    view->show();
    QSignalSpy keys(view, &BRAlbumsPaneTreeView::dropKeys);
    QSignalSpy urls(view, &BRAlbumsPaneTreeView::dropUrls);
    const QRect rowA = view->visualRect(pane->model()->indexForAlbumKey(a));
    // Plays a drag the way Qt delivers it: enter, move, and the drop only if the move was
    // accepted. The events go to the viewport, where an item view receives its drag events, and
    // sendEvent() has them handled before it returns.
    auto drop = [&](QMimeData* data, const QPoint& at) {
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &move);
        const bool accepted = move.isAccepted();
        QDropEvent event(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        if (accepted) QCoreApplication::sendEvent(view->viewport(), &event);
        return accepted;
    };
    QMimeData albumB;
    albumB.setData(TessolKeyMimeType::kTessolMimeTypeId, TessolKeyMimeType::constructMimePayload({b}));
    EXPECT_TRUE(drop(&albumB, rowA.center()));
    ASSERT_EQ(keys.count(), 1);
    // The signal's second argument is the place of the drop. Taking the entry out empties the spy,
    // so the zero at the end covers the refused drag and the file drops.
    EXPECT_EQ(keys.takeFirst().at(1).toInt(), 0) << "on the row";
    QMimeData albumA;
    albumA.setData(TessolKeyMimeType::kTessolMimeTypeId, TessolKeyMimeType::constructMimePayload({a}));
    EXPECT_FALSE(drop(&albumA, rowA.center())) << "never onto itself";
    QMimeData folder;
    // The temporary folder exists, so the view can tell it for a folder.
    folder.setUrls({QUrl::fromLocalFile(tmp.path())});
    EXPECT_FALSE(drop(&folder, rowA.center())) << "folders are refused as they enter";
    QMimeData file;
    // No such file was made, and it is still accepted: the view refuses folders here and does not
    // ask whether a file exists.
    file.setUrls({QUrl::fromLocalFile(tmp.path() + "/photo.jpg")});
    EXPECT_TRUE(drop(&file, rowA.center()));
    EXPECT_EQ(urls.count(), 1);
    EXPECT_EQ(keys.count(), 0);
}

TEST_F(AlbumsCatalog, ConduitLookupsByName) {
    const VXExploreKey first = album("Same");
    // Not activated. The look-ups and the conduit's calls work without the tree having been built.
    pane = std::make_unique<BRAlbumsPane>();
    bool free = false;
    EXPECT_EQ(pane->isAlbumNameFree("Same", free), kVXNoErr);
    EXPECT_FALSE(free);
    // The same variable is used again and turns from false to true, so the call did write its
    // answer.
    EXPECT_EQ(pane->isAlbumNameFree("same", free), kVXNoErr);
    EXPECT_TRUE(free) << "the comparison is exact";
    VXExploreKey key;
    EXPECT_EQ(pane->albumKeyForName("Same", key), kVXNoErr);
    EXPECT_EQ(key.value(), first.value());
    VXExploreKey untouched("kept");
    // An unknown name is not an error. A caller has to look at the key, which is left as it was,
    // and not at the result code.
    EXPECT_EQ(pane->albumKeyForName("Nobody", untouched), kVXNoErr);
    EXPECT_EQ(untouched.value(), "kept");
    // The conduit's albums are made without dialog or undo stack.
    BRAlbumParams params;
    params.name = "From the catalog application";
    // The parameters hold nothing but a name; the new album's key is then looked up by that name.
    ASSERT_EQ(pane->createMigrationAlbum(params), kVXNoErr);
    EXPECT_EQ(pane->albumKeyForName(params.name, key), kVXNoErr);
    EXPECT_NE(key.value(), first.value());
    // The parent comes first and the album to move second.
    ASSERT_EQ(pane->moveMigrationAlbumToParent(first, key), kVXNoErr);
    VXRefOwner<VXExploreAlbum> moved;
    // Read from the catalog, so the new parent is shown to be stored and not just displayed.
    ASSERT_EQ(catalog->readAlbumCopy(key, moved.out()), kVXNoErr);
    EXPECT_EQ(moved->parentGuid(), first.value());
}

} // namespace
