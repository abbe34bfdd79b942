// The pane controller and its registry: ordered and positional modes,
// unique classes, replaceable targets, clearing and reuse of the panes of
// fixed bundles, the first show, and what the destructor releases.

#include <QApplication>
#include <QPointer>
#include <QSettings>
#include <memory>

#include "panes_test_util.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/widgets/TessolPanes.h"
#include "vx/widgets/TessolSliders.h"
#include "vxcorestackpanectrlr.h"
#include "vxcorestackpanefilmgrain.h"
#include "vxcorestackpanesharpening.h"
#include "vxcorestackpanestack.h"

using namespace panestest;

namespace {

const QString kGroup = QStringLiteral("VXTestGroupEffects");
const QString kA = QStringLiteral("VXTestBundleA");           // order 10
const QString kB = QStringLiteral("VXTestBundleB");           // order 20
const QString kUnique = QStringLiteral("VXTestBundleUnique"); // order 30, unique
const QString kSwap = QStringLiteral("VXTestBundleSwap");     // replaceable
const QString kKeep = QStringLiteral("VXTestBundleKeep");     // never replaces
const QString kNoPane = QStringLiteral("VXTestBundleNoPane"); // order -1

// The node classes, bundle infos and traits are registered with static functions and outlive a
// single test. The flag lets the fixture and the lifetime test both call this, in whichever order
// they run, without registering twice.
void registerTestGroup() {
    static bool done = false;
    if (done) return;
    done = true;
    VXCoreStackNode::registerNode(kGroup,
                                  [] { return static_cast<VXCoreStackNode*>(new VXCoreStackGroup()); });
    VXCoreStackBundleInfoMgrOwner mgr(new VXCoreStackBundleInfoMgr());
    for (const QString& id : {kA, kB, kUnique, kSwap, kKeep, kNoPane}) {
        VXCoreStackNode::registerNode(id,
                                      [] { return static_cast<VXCoreStackNode*>(new VXCoreStackBundle()); });
        VXCoreStackBundleInfo info;
        info.groupClassID = kGroup;
        info.classID = id;
        // Cuts off the 12 characters of "VXTestBundle", so kB gets the name "B", which the header
        // test expects. A new id needs the same prefix.
        info.displayName = id.mid(12);
        mgr.get()->addInfo(info);
    }
    VXCoreStackCtrlr::registerBundleInfoMgr(kGroup, mgr.get());
    // Starts from the default traits and sets just the order, so each special class below differs
    // from kA and kB by a single flag.
    auto traits = [](int order) {
        VXCoreStackPaneBundleTraits t;
        t.sortOrder = order;
        return t;
    };
    VXCoreStackPaneRegisterBundleTraits(kGroup, kA, traits(10));
    VXCoreStackPaneRegisterBundleTraits(kGroup, kB, traits(20));
    VXCoreStackPaneBundleTraits unique = traits(30);
    unique.unique = true;
    VXCoreStackPaneRegisterBundleTraits(kGroup, kUnique, unique);
    VXCoreStackPaneBundleTraits swap = traits(40);
    swap.replaceable = true;
    VXCoreStackPaneRegisterBundleTraits(kGroup, kSwap, swap);
    VXCoreStackPaneBundleTraits keep = traits(50);
    keep.noReplace = true;
    VXCoreStackPaneRegisterBundleTraits(kGroup, kKeep, keep);
    // A negative order marks a class that has no pane: creating one for it succeeds but adds
    // nothing.
    VXCoreStackPaneRegisterBundleTraits(kGroup, kNoPane, traits(-1));
}

// A plain pane that binds nothing.
class EmptyPane : public VXCoreStackPane {
public:
    // Counts the living panes, so that TearDown can tell whether one was leaked.
    static int alive;
    EmptyPane() { ++alive; }
    ~EmptyPane() override { --alive; }
};
int EmptyPane::alive = 0;

// A stack with one empty group and a pane controller bound to it. Tests append bundles with add(),
// create panes for them through ctrlr and compare the result by bundle id with order(). The
// controller starts with no pane list and no module controller; tests that need one set it
// themselves.
struct Registry : ::testing::Test {
    VXCoreStackCtrlrOwner stack{new VXCoreStackCtrlr()};
    VXCoreStackGroup* group = nullptr;
    KMFUndoStack undo;
    // Reference counted and held as a plain pointer: TearDown gives it up with Release() and does
    // not delete it.
    VXCoreStackPaneCtrlr* ctrlr = new VXCoreStackPaneCtrlr();

    void SetUp() override {
        registerTestGroup();
        VXCoreStackNode* node = nullptr;
        ASSERT_EQ(0, VXCoreStackNode::createNodeOfType(kVXCoreStackNodeGroup, kGroup, &node));
        // Gives the created reference back at the end of SetUp. group stays usable after that
        // because the stack has taken the group in.
        VXCoreStackNodeOwner held(node);
        group = static_cast<VXCoreStackGroup*>(node);
        group->setClassID(kGroup);
        ASSERT_EQ(0, stack.get()->insertGroupAtIndex(group, -1));
        ctrlr->stackCtrlr = stack.get();
        ctrlr->undoStack = &undo;
        ctrlr->groupID = kGroup;
        // kNoPane gets a factory as well, so it is its order, and not a missing registration, that
        // keeps it without a pane.
        for (const QString& id : {kA, kB, kUnique, kSwap, kKeep, kNoPane})
            ctrlr->registerPane(
                id, [] { return new EmptyPane(); }, true, true);
    }
    void TearDown() override {
        // clearPanes() keeps the panes of fixed bundles alive, so the count can reach zero only
        // after Release() has destroyed the controller.
        ctrlr->clearPanes();
        ctrlr->Release();
        EXPECT_EQ(0, EmptyPane::alive);
    }
    // A bundle of the class appended to the group.
    VXCoreStackBundle* add(const QString& classID, bool fixed = false) {
        VXCoreStackBundle* made = nullptr;
        EXPECT_EQ(0, VXCoreStackCtrlr::createBundleInstance(
                         stack.get()->bundleInfoWithClassID(group, classID), made));
        // Drops the creating reference when add() returns. The plain pointer handed to the test
        // stays valid while the group holds the bundle.
        VXCoreStackBundleOwner held(made);
        // order() tells panes apart by this id, and several tests add more than one bundle of the
        // same class.
        made->setUniqueID(stack.get()->newNodeID());
        made->setFlag(kVXCoreStackFlagFixed, fixed);
        EXPECT_EQ(0, group->insertNodeAtIndex(made, -1));
        return made;
    }
    // Reads the ids through the panes in their current order. Each pane has to be bound, since
    // bundle() is null on a pane that clearPanes() kept.
    std::vector<QString> order() const {
        std::vector<QString> ids;
        for (int i = 0; i < ctrlr->paneCount(); ++i)
            ids.push_back(ctrlr->paneAtIndex(i)->bundle()->uniqueID());
        return ids;
    }
};

} // namespace

// Ordered mode: a new pane goes in front of panes of its own order.
TEST_F(Registry, OrderedModeSortsBySortOrder) {
    ctrlr->ordered = true;
    VXCoreStackBundle* a = add(kA);
    VXCoreStackBundle* b1 = add(kB);
    VXCoreStackBundle* b2 = add(kB);
    VXCoreStackBundle* b3 = add(kB);
    // Created out of group order on purpose. The list grows from b1 to a b1, then a b2 b1, and b3
    // makes it a b3 b2 b1: the order value comes first, and among equals the newest is in front.
    for (VXCoreStackBundle* x : {b1, a, b2})
        ASSERT_EQ(0, ctrlr->createPaneForBundle(x, -1, false));
    ASSERT_EQ(0, ctrlr->createPaneForBundle(b3, -1, false));
    EXPECT_EQ((std::vector<QString>{a->uniqueID(), b3->uniqueID(), b2->uniqueID(), b1->uniqueID()}), order());
    // The count is kept per class, so the pane for kA is not part of it.
    EXPECT_EQ(3, ctrlr->paneInfoForClassID(kB)->paneCount);
}

// Positional mode: the given index, or the bundle's place in its group.
TEST_F(Registry, PositionalModeFollowsTheGroup) {
    VXCoreStackBundle* a = add(kA);
    VXCoreStackBundle* b = add(kB);
    VXCoreStackBundle* c = add(kA);
    // With -1 the bundle's place in the group is used. c is at place 2 while there are no panes
    // yet, so it goes to the end; a then goes in at 0 and b at the given index 1, which gives a b
    // c.
    ASSERT_EQ(0, ctrlr->createPaneForBundle(c, -1, false)); // index 2, clamped to the end
    ASSERT_EQ(0, ctrlr->createPaneForBundle(a, -1, false)); // index 0
    ASSERT_EQ(0, ctrlr->createPaneForBundle(b, 1, false));
    EXPECT_EQ((std::vector<QString>{a->uniqueID(), b->uniqueID(), c->uniqueID()}), order());
}

TEST_F(Registry, AClassWithoutPaneOrWithoutRegistrationIsHandled) {
    // The result is 0 although no pane is made, so a caller cannot take success to mean that a
    // pane exists and has to look it up.
    EXPECT_EQ(0, ctrlr->createPaneForBundle(add(kNoPane), -1, false));
    EXPECT_EQ(0, ctrlr->paneCount());
    EXPECT_EQ(1005, ctrlr->createPaneForBundle(nullptr, -1, false));
    ctrlr->clearPanes(); // the registry is rebuilt by the next binding
    LogCapture log;
    // SetUp registered kA, so it is clearPanes() that makes the class unknown. Creating a pane
    // before registering again fails with 1016 and logs the group and the class.
    EXPECT_EQ(1016, ctrlr->createPaneForBundle(add(kA), -1, false));
    EXPECT_TRUE(log.contains("paneInfo is NULL for group 'VXTestGroupEffects' and bundle 'VXTestBundleA'"));
    EXPECT_EQ(0, ctrlr->paneCount());
}

TEST_F(Registry, ASecondRegistrationKeepsTheFirst) {
    VXCoreStackPaneInfo* first = ctrlr->paneInfoForClassID(kA);
    int made = 0;
    // Asks for the opposite flags and another factory. The existing info is returned unchanged, so
    // moveable stays true and made stays 0.
    VXCoreStackPaneInfo* second = ctrlr->registerPane(
        kA,
        [&made] {
            ++made;
            return new EmptyPane();
        },
        false, false);
    EXPECT_EQ(first, second);
    EXPECT_TRUE(second->moveable);
    ASSERT_EQ(0, ctrlr->createPaneForBundle(add(kA), -1, false));
    EXPECT_EQ(0, made) << "the first factory makes the panes";
}

TEST_F(Registry, AUniqueClassAlreadyPresentIsNotAddedAgain) {
    ASSERT_EQ(0, ctrlr->createPaneForBundle(add(kUnique), -1, false));
    // Refusing a second bundle of a unique class is not an error: the result is 0, and the
    // unchanged counts are the only sign that nothing happened.
    EXPECT_EQ(0, ctrlr->addBundle(kUnique, group, nullptr));
    EXPECT_EQ(0, undo.count());
    EXPECT_EQ(1, group->bundleCount());
    // Another class is added through one undoable insert.
    EXPECT_EQ(0, ctrlr->addBundle(kA, group, nullptr));
    EXPECT_EQ(1, undo.count());
    EXPECT_EQ(2, group->bundleCount());
    undo.undo();
    EXPECT_EQ(1, group->bundleCount());
    // An empty class id gives 1005, the same code as creating a pane for a null bundle.
    EXPECT_EQ(1005, ctrlr->addBundle(QString(), group, nullptr));
}

// A filter added while a replaceable bundle is the target takes its place,
// unless the new class never replaces.
TEST_F(Registry, AReplaceableTargetIsReplaced) {
    VXCoreStackBundle* a = add(kA);
    VXCoreStackBundle* swap = add(kSwap);
    // A bundle behind the replaceable one, so that a replacement in its place can be told from one
    // appended at the end.
    add(kB);
    stack.get()->setTargetBundle(swap);
    // The new class's noReplace wins over the replaceable target. The call returns 0 and adds
    // nothing: the group still has its three bundles.
    EXPECT_EQ(0, ctrlr->addBundle(kKeep, group, nullptr));
    EXPECT_EQ(0, undo.count());
    EXPECT_EQ(3, group->bundleCount());

    EXPECT_EQ(0, ctrlr->addBundle(kB, group, nullptr));
    // A replacement is two entries, so it takes two undo steps to get the old bundle back.
    EXPECT_EQ(2, undo.count()) << "one delete, one insert";
    ASSERT_EQ(3, group->bundleCount());
    EXPECT_EQ(-1, group->indexOfNode(swap));
    EXPECT_EQ(a, group->bundleAtIndex(0));
    // The new bundle stands at index 1, where the replaced one was, and the kB added earlier stays
    // behind it. It also becomes the target.
    EXPECT_EQ(kB, group->bundleAtIndex(1)->classID());
    EXPECT_EQ(group->bundleAtIndex(1), stack.get()->targetBundle());
}

// clearPanes keeps the panes of fixed bundles, unbound; the next binding
// reuses them (the same objects) and makes new panes for the others.
TEST_F(Registry, ClearPanesKeepsFixedPanesForReuse) {
    VXCoreStackBundle* fixed = add(kA, true);
    VXCoreStackBundle* loose = add(kB);
    ASSERT_EQ(0, ctrlr->createPaneForBundle(fixed, -1, false));
    ASSERT_EQ(0, ctrlr->createPaneForBundle(loose, -1, false));
    // A QPointer turns null when its object is deleted, which shows which of the two panes
    // survived the clearing.
    QPointer<VXCoreStackPane> kept = ctrlr->paneAtIndex(0);
    QPointer<VXCoreStackPane> dropped = ctrlr->paneAtIndex(1);

    ctrlr->clearPanes();
    QApplication::processEvents();
    ASSERT_TRUE(kept);
    EXPECT_FALSE(dropped);
    EXPECT_EQ(nullptr, kept->bundle());
    // The registry is emptied even though a pane is kept, so the classes have to be registered
    // again before anything new can be created.
    EXPECT_TRUE(ctrlr->paneInfos().empty());
    // A kept pane is found by class id while it has no bundle. This is how the next binding gets
    // hold of it.
    ASSERT_EQ(kept.data(), ctrlr->paneWithClassID(kA));

    // The next binding: register again, reuse or create.
    for (const QString& id : {kA, kB})
        ctrlr->registerPane(
            id, [] { return new EmptyPane(); }, true, true);
    for (VXCoreStackBundle* b : {fixed, loose}) {
        // For kA the kept pane is found and rebound. For kB the lookup gives null, because its
        // pane was deleted, and a new one is made.
        if (VXCoreStackPane* pane = ctrlr->paneWithClassID(b->classID()))
            ASSERT_EQ(0, ctrlr->rebindPane(pane, b));
        else
            ASSERT_EQ(0, ctrlr->createPaneForBundle(b, -1, false));
    }
    EXPECT_EQ(2, ctrlr->paneCount());
    EXPECT_EQ(kept.data(), ctrlr->paneWithClassID(kA));
    EXPECT_TRUE(kept->isBoundTo(fixed));
    EXPECT_EQ(1026, ctrlr->rebindPane(nullptr, fixed));
}

// On the first showing every pane starts collapsed except the first.
TEST_F(Registry, FirstShowCollapsesAllButTheFirst) {
    TessolPanes list;
    ctrlr->paneList = &list;
    // The last argument is false, so the panes exist in the controller but are not yet in the
    // list. attachPanes() puts them there.
    for (const QString& id : {kA, kB, kA})
        ASSERT_EQ(0, ctrlr->createPaneForBundle(add(id), -1, false));
    ctrlr->attachPanes();
    ASSERT_EQ(3, list.paneCount());
    auto* first = qobject_cast<TessolPane*>(list.paneAt(0));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isExpanded());
    EXPECT_FALSE(ctrlr->paneAtIndex(1)->isExpanded());
    EXPECT_FALSE(ctrlr->paneAtIndex(2)->isExpanded());
    EXPECT_EQ(ctrlr->paneAtIndex(1), list.controlsWidgetAtIndex(1));
    // Attaching again changes nothing.
    ctrlr->attachPanes();
    EXPECT_EQ(3, list.paneCount());

    // With the setting off the panes keep their own state.
    ctrlr->detachPanes();
    EXPECT_EQ(0, list.paneCount());
    // A default QSettings writes to the store of the whole application. The key is removed right
    // after attaching so that later tests see the default again.
    QSettings().setValue(QStringLiteral("DevelopPanesFirstShow"), false);
    // With the setting on, the first show would collapse this pane again because it is not the
    // first one.
    ctrlr->paneAtIndex(1)->setExpanded(true);
    ctrlr->attachPanes();
    QSettings().remove(QStringLiteral("DevelopPanesFirstShow"));
    EXPECT_TRUE(ctrlr->paneAtIndex(1)->isExpanded());
    EXPECT_FALSE(ctrlr->paneAtIndex(2)->isExpanded());
}

TEST_F(Registry, MovePaneCountsPositionsBeforeTheMove) {
    TessolPanes list;
    ctrlr->paneList = &list;
    std::vector<VXCoreStackBundle*> b;
    for (int i = 0; i < 4; ++i) {
        b.push_back(add(kA));
        // The last argument is true here, so each pane goes into the list as soon as it is
        // created.
        ASSERT_EQ(0, ctrlr->createPaneForBundle(b.back(), -1, true));
    }
    // Position 2 is counted with b0 still in place and means in front of b2. Taking b0 out moves
    // the rest up by one, so it ends at index 1: b1 b0 b2 b3.
    ASSERT_EQ(0, ctrlr->movePane(b[0], 2));
    EXPECT_EQ((std::vector<QString>{b[1]->uniqueID(), b[0]->uniqueID(), b[2]->uniqueID(), b[3]->uniqueID()}),
              order());
    // The list widget has to be moved along with the controller's own order, or the two would
    // disagree about which pane is at an index.
    EXPECT_EQ(ctrlr->paneAtIndex(1), list.controlsWidgetAtIndex(1));
    // A position past the end means the end: 7 with four panes gives b0 b2 b3 b1.
    ASSERT_EQ(0, ctrlr->movePane(b[1], 7));
    EXPECT_EQ(b[1]->uniqueID(), order().back());
    EXPECT_EQ(ctrlr->paneAtIndex(3), list.controlsWidgetAtIndex(3));
    // This bundle is in the group but has no pane, which is reported with 1016.
    EXPECT_EQ(1016, ctrlr->movePane(add(kB), 0));
}

TEST_F(Registry, MoveBundleReachesOnlyAModuleController) {
    ctrlr->moveBundle(0, 2); // no module controller: nothing
    FakeModuleCtrlr host;
    // Hands the controller its module controller. From here on moveBundle() passes the group id
    // and both positions on as they were given.
    ctrlr->rebindPanes(&host);
    ctrlr->moveBundle(0, 2);
    EXPECT_EQ(QStringList{QStringLiteral("moveBundle VXTestGroupEffects 0 2")}, host.calls);
}

// An owner that skipped clearPanes: the destructor releases the panes and
// the registry instead of leaking them.
TEST(RegistryLifetime, TheDestructorReleasesWhatTheOwnerLeft) {
    registerTestGroup();
    VXCoreStackCtrlrOwner stack(new VXCoreStackCtrlr());
    VXCoreStackNode* node = nullptr;
    ASSERT_EQ(0, VXCoreStackNode::createNodeOfType(kVXCoreStackNodeGroup, kGroup, &node));
    VXCoreStackNodeOwner held(node);
    node->setClassID(kGroup);
    auto* group = static_cast<VXCoreStackGroup*>(node);
    ASSERT_EQ(0, stack.get()->insertGroupAtIndex(group, -1));
    VXCoreStackBundle* bundle = nullptr;
    ASSERT_EQ(0,
              VXCoreStackCtrlr::createBundleInstance(stack.get()->bundleInfoWithClassID(group, kA), bundle));
    VXCoreStackBundleOwner bundleHeld(bundle);
    ASSERT_EQ(0, group->insertNodeAtIndex(bundle, -1));

    // A shared counter captured by the factory. While the pane info holds the factory the count is
    // 2, and it falls to 1 once the info is deleted.
    auto token = std::make_shared<int>(0);
    TessolPanes list;
    auto* ctrlr = new VXCoreStackPaneCtrlr();
    ctrlr->stackCtrlr = stack.get();
    ctrlr->groupID = kGroup;
    ctrlr->paneList = &list;
    ctrlr->registerPane(
        kA, [token] { return new EmptyPane(); }, false, false);
    ASSERT_EQ(0, ctrlr->createPaneForBundle(bundle, -1, true));
    QPointer<VXCoreStackPane> pane = ctrlr->paneAtIndex(0);
    // Taken while the pane is bound, so it includes the pane's own reference; one less is expected
    // after the release.
    const int bundleRefs = bundle->RefCount();
    EXPECT_EQ(2, token.use_count());
    // clearPanes() is left out here, so the destructor has to delete the pane, give back its
    // bundle, delete the infos and take the wrapper out of the list, which is still alive.
    ctrlr->Release();
    QApplication::processEvents();
    EXPECT_FALSE(pane);
    EXPECT_EQ(1, token.use_count()) << "the pane infos are deleted";
    EXPECT_EQ(bundleRefs - 1, bundle->RefCount()) << "the pane gave its bundle back";
    EXPECT_EQ(0, list.paneCount());
}

// The resize stack's panes: every bundle is fixed, so clearing keeps the
// sharpening and film-grain panes, which the next binding rebinds to the
// bundles of another photo's stack.
TEST(RegistryResize, FixedResizePanesAreReusedForAnotherStack) {
    StyleStore store;
    KMFUndoStack undo;
    auto* ctrlr = new VXCoreStackPaneCtrlr();
    ctrlr->undoStack = &undo;
    ctrlr->groupID = QString::fromLatin1(PCModel::kGroupResize);
    ctrlr->ordered = true;
    // One binding: point the controller at a stack, register the classes again because clearing
    // emptied the registry, then rebind the pane of each bundle or create it. The same steps serve
    // the first stack and the second.
    auto bind = [&](ResizeStack& stack) {
        ctrlr->stackCtrlr = stack.ctrlr;
        ctrlr->registerPane(
            QString::fromLatin1(PCModel::kBundleSharpening), [] { return new VXCoreStackPaneSharpening(); },
            false, false);
        ctrlr->registerPane(
            QString::fromLatin1(PCModel::kBundleFilmGrain), [] { return new VXCoreStackPaneFilmGrain(); },
            false, false);
        // Film grain comes first here, so finding sharpening at index 0 later shows that the sort
        // order decides and not the order of creation.
        for (VXCoreStackBundle* b : {static_cast<VXCoreStackBundle*>(stack.filmGrain()),
                                     static_cast<VXCoreStackBundle*>(stack.sharpening())}) {
            if (VXCoreStackPane* pane = ctrlr->paneWithClassID(b->classID()))
                ASSERT_EQ(0, ctrlr->rebindPane(pane, b));
            else
                ASSERT_EQ(0, ctrlr->createPaneForBundle(b, -1, false));
        }
    };
    QPointer<VXCoreStackPane> sharpening;
    {
        ResizeStack first;
        bind(first);
        ASSERT_EQ(2, ctrlr->paneCount());
        EXPECT_EQ(QString::fromLatin1(PCModel::kBundleSharpening), ctrlr->paneAtIndex(0)->bundleClassID())
            << "ordered by the resize group's processing order";
        sharpening = ctrlr->paneAtIndex(0);
        // Has to run before first goes out of scope, so that the kept panes let go of its bundles
        // while they still exist.
        ctrlr->clearPanes();
    }
    ResizeStack second;
    // Set before binding, so the slider can show 50 only if rebinding reads the values of the new
    // stack.
    second.sharpening()->progressiveStackItem()->setParamFloat("SharpenProgressiveAmount", 0.5f);
    bind(second);
    ASSERT_TRUE(sharpening);
    EXPECT_EQ(sharpening.data(), ctrlr->paneAtIndex(0));
    EXPECT_TRUE(sharpening->isBoundTo(second.sharpening()));
    auto* pane = static_cast<VXCoreStackPaneSharpening*>(sharpening.data());
    EXPECT_EQ(50, pane->form().pgAmountSlider->value());
    // The reused pane drives the new stack.
    pane->form().pgAmountSlider->setValue(70);
    EXPECT_FLOAT_EQ(0.7f,
                    second.sharpening()->progressiveStackItem()->paramFloat("SharpenProgressiveAmount"));
    ctrlr->clearPanes();
    ctrlr->Release();
}

// A wrapped pane: the bundle's name in the header, the pane's accessories
// beside it, the on/off switch of a bundle that can be switched off, and
// selection through the controller.
TEST_F(Registry, WrappedPanesCarryTheirHeader) {
    TessolPanes list;
    ctrlr->paneList = &list;
    VXCoreStackBundle* a = add(kA);
    VXCoreStackBundle* b = add(kB);
    // Only b gets blending options, and it gets them before its pane is created. The pane of a
    // serves as the contrast without a mask button.
    ASSERT_EQ(0, VXCoreStackPaneAddBlendingOptions(b));
    for (VXCoreStackBundle* x : {a, b})
        ASSERT_EQ(0, ctrlr->createPaneForBundle(x, -1, true));
    ASSERT_EQ(2, list.paneCount());
    auto* wrapper = qobject_cast<TessolPane*>(list.paneAt(1));
    ASSERT_TRUE(wrapper);
    VXCoreStackPane* pane = ctrlr->paneAtIndex(1);
    // The list holds the wrapper and the wrapper holds the pane, so code that walks the list has
    // to go through body() to reach it.
    EXPECT_EQ(pane, wrapper->body());
    EXPECT_EQ(QStringLiteral("B"), pane->headerName()) << "the bundle info's name";
    EXPECT_TRUE(pane->isOnOffVisible());
    ASSERT_TRUE(wrapper->rightHeaderWidget());
    EXPECT_TRUE(pane->blendButton());
    EXPECT_TRUE(pane->removeButton()->isVisibleTo(wrapper->rightHeaderWidget())) << "a loose bundle can go";
    ASSERT_TRUE(wrapper->leftHeaderWidget());
    EXPECT_TRUE(pane->maskButton());
    EXPECT_EQ(nullptr, qobject_cast<TessolPane*>(list.paneAt(0))->leftHeaderWidget())
        << "no blending options: no mask button";

    ctrlr->selectPane(b);
    EXPECT_TRUE(pane->isSelected());
    EXPECT_EQ(pane, ctrlr->selectedPane());
    // Deselecting through the bundle also clears the controller's own record, so selectedPane() is
    // null and does not keep pointing at the pane.
    ctrlr->setPaneSelected(b, false);
    EXPECT_FALSE(pane->isSelected());
    EXPECT_EQ(nullptr, ctrlr->selectedPane());

    // Removing a pane takes its wrapper out of the list.
    ASSERT_EQ(0, ctrlr->removePane(a));
    EXPECT_EQ(1, ctrlr->paneCount());
    EXPECT_EQ(1, list.paneCount());
    // The info stays registered with a count of 0, so removing the last pane of a class does not
    // take away its registration.
    EXPECT_EQ(0, ctrlr->paneInfoForClassID(kA)->paneCount);
}
