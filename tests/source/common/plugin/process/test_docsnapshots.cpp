// The edit document's settings operations the stack commands call: merges
// of settings into one layer, snapshots that put back the very bundles they
// recorded, single filters inserted and replaced, the resets of a part, the
// photo-settings cache's references, and the apply-preset command built on
// them, and the merge of layers that replaces several with one.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QUndoStack>

#include "pcundocmdapplypreset.h"
#include "pcundocmdmergelayers.h"
#include "settings_fixture.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/PCStackDocSnapShot.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPhotoSettingsCacheMgr.h"

namespace {

// A photo's document with a fixed colour-tone bundle in its develop group
// and two effects, or only the listed effects.
struct Doc {
    // With the default list, grain sits at effect index 0 and sharpening at index 1, which the
    // tests rely on. The checks are EXPECT because gtest's ASSERT macros return from the function
    // and cannot be used in a constructor.
    explicit Doc(const QStringList& effects = {PCModel::kBundleFilmGrain, PCModel::kBundleSharpening}) {
        EXPECT_EQ(doc.get()->initializeWithEmptyLayer(VXRect{0, 0, 32, 24}, 6), kVXNoErr);
        stack = doc.get()->targetPCStackCtrlr();
        EXPECT_EQ(stack->insertBundle(PCModel::kGroupDevelop, PCModel::kBundleColorTone, -1, &tone),
                  kVXNoErr);
        tone->setFlag(kVXCoreStackFlagFixed, true);
        for (const QString& effect : effects) {
            VXCoreStackBundle* made = nullptr;
            EXPECT_EQ(stack->insertBundle(PCModel::kGroupEffects, effect, -1, &made), kVXNoErr);
        }
    }
    // Joins the class IDs in stack order, so a comparison checks order as well as content. A
    // missing group and an empty one both give an empty string.
    QString effects() const {
        QStringList names;
        if (VXCoreStackGroup* group = stack->effectsGroup())
            for (int32_t i = 0; i < group->bundleCount(); ++i)
                names << group->bundleAtIndex(i)->classID();
        return names.join(',');
    }
    QStringList groups() const {
        QStringList ids;
        EXPECT_EQ(doc.get()->getGroupIDs(0, ids), kVXNoErr);
        return ids;
    }
    // Needs an existing effects group. The pointer itself matters to the tests, which compare it
    // to tell the same object from an equal copy.
    VXCoreStackBundle* effect(int32_t i) const { return stack->effectsGroup()->bundleAtIndex(i); }
    // The returned owner keeps the bytes alive until the end of the full expression, so passing
    // archive().get() straight into a call is fine.
    CFRef<CFDataRef> archive() const {
        CFDataRef data = nullptr;
        EXPECT_EQ(doc.get()->createArchive(nullptr, data), kVXNoErr);
        return CFRef<CFDataRef>(data);
    }
    PCStackDocCtrlrOwner doc{new PCStackDocCtrlr()};
    // This pointer and tone are borrowed from doc and are never released here.
    PCStackCtrlr* stack = nullptr;
    VXCoreStackBundle* tone = nullptr;
};

// QString copies of the model's names, so that the tests can build expected lists with + and a
// comma.
const QString kGrain = QString::fromLatin1(PCModel::kBundleFilmGrain);
const QString kSharpen = QString::fromLatin1(PCModel::kBundleSharpening);
const QString kBlur = QString::fromLatin1(PCModel::kBundleBlur);
const QString kGlow = QString::fromLatin1(PCModel::kBundleGlow);
const QString kEffects = QString::fromLatin1(PCModel::kGroupEffects);
const QString kDevelop = QString::fromLatin1(PCModel::kGroupDevelop);
const QString kSky = QString::fromLatin1(PCModel::kGroupSky);
const QString kLocal = QString::fromLatin1(PCModel::kGroupAdjustment);

// QByteArray copies the bytes here, so the result outlives the CFData it came from.
QByteArray bytesOf(CFDataRef data) {
    return QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), int(CFDataGetLength(data)));
}

} // namespace

TEST(DocSnapShots, ASnapShotPutsBackTheVeryBundlesItRecordedWithTheirSettings) {
    Doc d;
    VXCoreStackBundle* grain = d.effect(0);
    VXCoreStackBundle* sharpen = d.effect(1);
    grain->setOpacity(0.4f);
    d.stack->setTargetBundle(sharpen);
    PCStackDocSnapShotOwner before;
    // The photo has no local adjustment group yet. Naming it anyway records its absence, and that
    // is what makes the later apply remove the group.
    ASSERT_EQ(d.doc.get()->createSnapShot(0, {kEffects, kDevelop, kLocal}, before.out()), kVXNoErr);
    EXPECT_EQ(before.get()->groupIDs(), (QStringList{kEffects, kDevelop, kLocal}));

    // Settings pasted over it: new bundle objects, a group it lacked, the
    // grain's settings changed too.
    Doc other({kBlur});
    VXCoreStackBundle* local = nullptr;
    ASSERT_EQ(other.stack->insertBundle(kLocal, PCModel::kBundleAdjustment, -1, &local), kVXNoErr);
    // An empty group list means no filter: the pasted blur replaces grain and sharpening, and the
    // local group comes in as well.
    ASSERT_EQ(d.doc.get()->mergeArchiveFiltered(0, {}, other.archive().get()), kVXNoErr);
    EXPECT_EQ(d.effects(), kBlur);
    EXPECT_TRUE(d.groups().contains(kLocal));
    // Grain has left the document by now, yet the snapshot still holds it. Moving its opacity from
    // 0.4 to 0.9 shows that apply restores the recorded value and does not merely reattach the
    // object.
    grain->setOpacity(0.9f);

    int told = 0;
    d.stack->addListener([&told](const VXCoreStackChangeMsg&) { ++told; });
    ASSERT_EQ(d.doc.get()->applySnapShot(0, before.get()), kVXNoErr);
    // Only that listeners hear of the change is fixed here, not how many messages an apply sends.
    EXPECT_GE(told, 1);
    EXPECT_EQ(d.effects(), kGrain + "," + kSharpen);
    EXPECT_EQ(d.effect(0), grain) << "the same objects: older steps still act on them";
    EXPECT_EQ(d.effect(1), sharpen);
    EXPECT_FLOAT_EQ(grain->opacity(), 0.4f);
    EXPECT_FALSE(d.groups().contains(kLocal)) << "a group recorded as absent goes again";
    EXPECT_EQ(d.stack->targetBundle(), sharpen);
    EXPECT_EQ(d.stack->developGroup()->nodeWithClassID(PCModel::kBundleColorTone), d.tone);

    // Wrong calls change nothing.
    EXPECT_EQ(d.doc.get()->applySnapShot(0, nullptr), kVXErrInternal);
    // Layer index 3 is refused here and -1 below, where the out pointer also has to stay null.
    EXPECT_EQ(d.doc.get()->applySnapShot(3, before.get()), kVXErrInternal);
    PCStackDocSnapShot* none = nullptr;
    EXPECT_EQ(d.doc.get()->createSnapShot(-1, {}, &none), kVXErrInternal);
    EXPECT_EQ(none, nullptr);
}

TEST(DocSnapShots, AnUndoneStepOfABundleStillActsAfterTheSnapShotIsApplied) {
    Doc d;
    VXCoreStackBundle* grain = d.effect(0);
    QUndoStack undo;
    auto* dim = new VXCoreStackCmdBundleChange(d.stack, grain->group(), grain);
    // The order matters: the original state is read while the opacity is still 1.0 and the new one
    // after it became 0.25. QUndoStack::push calls redo at once, so the command is marked as
    // applied before it is pushed.
    dim->loadOrigInfoFromBundle();
    grain->setOpacity(0.25f);
    dim->loadInfoFromBundle();
    dim->setApplied(true);
    undo.push(dim);
    PCStackDocSnapShotOwner before;
    // An empty list does not make an empty snapshot: the effects that the sync replaces below come
    // back from it.
    ASSERT_EQ(d.doc.get()->createSnapShot(0, {}, before.out()), kVXNoErr);
    Doc other({kBlur});
    ASSERT_EQ(d.doc.get()->syncArchive(0, other.archive().get()), kVXNoErr);
    ASSERT_EQ(d.doc.get()->applySnapShot(0, before.get()), kVXNoErr);
    // The command still points at the first grain object. Had the snapshot put back a copy, the
    // undo would change a detached bundle and the photo would stay at 0.25.
    undo.undo();
    EXPECT_FLOAT_EQ(d.effect(0)->opacity(), 1.0f) << "the undo reached the bundle the photo shows";
}

TEST(DocSnapShots, MergesTakeTheChosenGroupsAndSyncsReplaceTheSettings) {
    // Table: operation, groups chosen, effects after, local adjustments
    // after.
    struct Row {
        const char* name;
        bool sync;
        // Empty stands for all groups; the sync rows do not use it.
        QStringList groups;
        QString effects;
        bool local;
    };
    // For example, merging only the local adjustments keeps grain and sharpening and adds the
    // group, while merging only the effects swaps both for blur and leaves the local group out.
    const Row rows[] = {
        {"merge all", false, {}, kBlur, true},
        {"merge effects only", false, {kEffects}, kBlur, false},
        {"merge local adjustments only", false, {kLocal}, kGrain + "," + kSharpen, true},
        {"sync", true, {}, kBlur, true},
    };
    for (const Row& row : rows) {
        // A fresh document for each row, so no row starts from the result of the one before.
        Doc d;
        Doc other({kBlur});
        VXCoreStackBundle* local = nullptr;
        ASSERT_EQ(other.stack->insertBundle(kLocal, PCModel::kBundleAdjustment, -1, &local), kVXNoErr);
        // The copied settings have no develop group: a sync drops the
        // photo's, a merge keeps it.
        other.stack->removeGroup(other.stack->developGroup());
        const VXResult err = row.sync
                                 ? d.doc.get()->syncArchive(0, other.archive().get())
                                 : d.doc.get()->mergeArchiveFiltered(0, row.groups, other.archive().get());
        ASSERT_EQ(err, kVXNoErr) << row.name;
        EXPECT_EQ(d.effects(), row.effects) << row.name;
        EXPECT_EQ(d.groups().contains(kLocal), row.local) << row.name;
        EXPECT_EQ(d.groups().contains(kDevelop), !row.sync) << row.name;
        EXPECT_EQ(d.stack->orientation(), 6) << row.name << ": the photo keeps its own turn";
    }
    // Outside input: bytes that are no settings change nothing.
    Doc d;
    const QByteArray junk("not settings");
    CFRef<CFDataRef> bad(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(junk.constData()), junk.size()));
    // Both calls have to reject the bytes before touching a group; the effects are compared
    // afterwards to show it.
    EXPECT_EQ(d.doc.get()->mergeArchiveFiltered(0, {}, bad.get()), kVXErrUnreadable);
    EXPECT_EQ(d.doc.get()->syncArchive(0, bad.get()), kVXErrUnreadable);
    EXPECT_EQ(d.effects(), kGrain + "," + kSharpen);
}

TEST(DocSnapShots, AFilterGoesInAtItsPlaceOrReplacesTheEffects) {
    Doc style({kGlow});
    // This archive also carries the develop group with its tone bundle, yet the filter calls below
    // take only the glow from it.
    const CFRef<CFDataRef> glow = style.archive();
    {
        Doc d;
        // Index 1 puts the glow between grain and sharpening and makes it the target; -1 further
        // down appends at the end.
        ASSERT_EQ(d.doc.get()->insertFilterArchive(0, glow.get(), 1), kVXNoErr);
        EXPECT_EQ(d.effects(), kGrain + "," + kGlow + "," + kSharpen);
        EXPECT_EQ(d.stack->targetBundle(), d.effect(1));
        ASSERT_EQ(d.doc.get()->insertFilterArchive(0, glow.get(), -1), kVXNoErr);
        EXPECT_EQ(d.effects(), kGrain + "," + kGlow + "," + kSharpen + "," + kGlow);
        // The same archive went in twice, so the inserted bundles need IDs of their own. The
        // settings cache files its entries under these IDs, and a shared one would mix two
        // filters' data.
        EXPECT_NE(d.effect(1)->uniqueID(), d.effect(3)->uniqueID());
    }
    {
        Doc d;
        VXCoreStackBundle* grain = d.effect(0);
        PCStackDocSnapShot* before = nullptr;
        PCStackDocSnapShot* after = nullptr;
        // One call hands back the state on either side of the replacement, which is all an undo
        // step needs: applying the first returns the old grain object, applying the second the
        // very glow that was made.
        ASSERT_EQ(d.doc.get()->replaceFilterArchive(0, glow.get(), &before, &after), kVXNoErr);
        // The owners take over both snapshots; the raw pointers stay usable below only while b and
        // a live.
        PCStackDocSnapShotOwner b(before), a(after);
        EXPECT_EQ(d.effects(), kGlow);
        VXCoreStackBundle* made = d.effect(0);
        ASSERT_EQ(d.doc.get()->applySnapShot(0, before), kVXNoErr);
        EXPECT_EQ(d.effects(), kGrain + "," + kSharpen);
        EXPECT_EQ(d.effect(0), grain);
        ASSERT_EQ(d.doc.get()->applySnapShot(0, after), kVXNoErr);
        EXPECT_EQ(d.effect(0), made);
    }
    {
        // A style loaded by its usage is its one filter in the effects.
        PCStackDocCtrlrOwner loaded(new PCStackDocCtrlr());
        ASSERT_EQ(loaded.get()->loadArchiveWithUsage(glow.get(), kVXNDUsageStyle), kVXNoErr);
        ASSERT_NE(loaded.get()->targetPCStackCtrlr()->effectsGroup(), nullptr);
        EXPECT_EQ(loaded.get()->targetPCStackCtrlr()->effectsGroup()->bundleCount(), 1);
        // Settings without any filter hold no style.
        Doc empty(QStringList{});
        Doc d;
        // With the tone bundle gone as well, the archive has no bundle left that could be taken
        // for the filter.
        empty.stack->removeGroup(empty.stack->developGroup());
        EXPECT_EQ(d.doc.get()->insertFilterArchive(0, empty.archive().get(), 0), kVXErrUnreadable);
        EXPECT_EQ(d.effects(), kGrain + "," + kSharpen);
    }
}

TEST(DocSnapShots, APartsResetAndItsSnapShotCoverTheSameGroups) {
    // Parts map to the groups a reset touches. Part 1 gives the empty list, meaning no
    // restriction, and parts 3 and 5 both give the develop group.
    const struct {
        int32_t part;
        QStringList groups;
    } rows[] = {{1, {}}, {2, {kEffects}}, {3, {kDevelop}}, {5, {kDevelop}}, {10, {kSky}}};
    for (const auto& row : rows) {
        EXPECT_EQ(PCStackDocCtrlr::groupIDsForPart(row.part), row.groups) << row.part;
        Doc d;
        PCStackDocSnapShotOwner shot;
        // The snapshot has to come before the reset and cover at least the same groups, or the
        // apply could not bring everything back. For part 10 the photo has no sky group, so its
        // absence is what gets recorded.
        ASSERT_EQ(d.doc.get()->createSnapShotForPart(0, row.part, shot.out()), kVXNoErr) << row.part;
        const QStringList before = d.groups();
        ASSERT_EQ(d.doc.get()->reset(0, row.part, false), kVXNoErr) << row.part;
        ASSERT_EQ(d.doc.get()->applySnapShot(0, shot.get()), kVXNoErr) << row.part;
        // The lists are compared in order, so a restored group must also return to its old
        // position.
        EXPECT_EQ(d.groups(), before) << row.part;
        EXPECT_EQ(d.effects(), kGrain + "," + kSharpen) << row.part;
    }
    Doc d;
    PCStackDocSnapShot* shot = nullptr;
    // Part 0 is refused by the snapshot and the reset alike.
    EXPECT_EQ(d.doc.get()->createSnapShotForPart(0, 0, &shot), kVXErrInternal);
    EXPECT_EQ(d.doc.get()->reset(0, 0, false), kVXErrInternal);
    ASSERT_EQ(d.doc.get()->reset(0, 2, false), kVXNoErr);
    EXPECT_EQ(d.effects(), "");
    EXPECT_TRUE(d.groups().contains(kDevelop));
}

TEST(PhotoSettingsCache, RemovingAStacksRefsDropsItsEntriesOnly) {
    QTemporaryDir dir;
    // The folder object is declared first and so outlives the cache that writes into it.
    VXPhotoSettingsCacheMgr cache(dir.path() + "/PhotoSettingsCache");
    Doc d;
    // Entries are filed under a bundle's unique ID, which is how removing a stack's references
    // finds its own and passes over the one stored for someone-else.
    const QString mine = d.effect(0)->uniqueID();
    ASSERT_FALSE(mine.isEmpty());
    ASSERT_EQ(cache.store(mine, "retouch.tile", "pixels"), kVXNoErr);
    ASSERT_EQ(cache.store("someone-else", "retouch.tile", "others"), kVXNoErr);
    EXPECT_EQ(cache.entry(mine, "retouch.tile"), "pixels");
    ASSERT_EQ(d.doc.get()->removeCacheRefs(&cache), kVXNoErr);
    EXPECT_EQ(cache.entryCount(mine), 0);
    EXPECT_EQ(cache.entry("someone-else", "retouch.tile"), "others");
    EXPECT_EQ(d.doc.get()->removeCacheRefs(nullptr), kVXErrInternal);
    // Names that look like paths stay inside the cache's folder.
    EXPECT_EQ(cache.store("../x", "../../b", "c"), kVXNoErr);
    // Reading the entry back shows the odd names still work as keys. Taken as paths, ../x would
    // land beside the cache folder, and ../../b would do so from one folder further down, hence
    // the two places checked next.
    EXPECT_EQ(cache.entry("../x", "../../b"), "c");
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/x"));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/b"));
    EXPECT_EQ(cache.store(QString(), "a", "b"), kVXErrInternal);
    // A purge empties it; after a shutdown nothing is stored.
    ASSERT_EQ(cache.purge(nullptr), kVXNoErr);
    EXPECT_EQ(cache.entryCount("someone-else"), 0);
    cache.shutdown();
    // Even a valid key is turned down once the cache is shut down.
    EXPECT_EQ(cache.store("a", "b", "c"), kVXErrNotFound);
}

namespace {

// gtest builds a new fixture for each test, so every test starts the shared service on an empty
// folder and no preset carries over.
struct PresetFixture : ::testing::Test {
    void SetUp() override { ASSERT_EQ(scalora_test::startSharedSettingsService(dir.path()), kVXNoErr); }
    // TearDown runs before the members are destroyed, so the service stops while its folder still
    // exists.
    void TearDown() override { scalora_test::stopSharedSettingsService(); }
    // Returns the ID by which the commands look the preset up. As it returns a value, it can only
    // use EXPECT, not ASSERT.
    QString savePreset(const QString& name, CFDataRef data, int32_t usage) {
        VXNDPresetOwner p(new VXNDPresetWrapper(bytesOf(data), usage));
        p.get()->setName(name);
        EXPECT_EQ(VXNDService::sharedInstance()->savePreset(p.get(), false, QString()), kVXNoErr);
        return p.get()->uuid();
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(PresetFixture, AnInsertedStyleGoesAtTheTargetAndRedoReplaysWithoutTheService) {
    Doc style({kGlow});
    const QString id = savePreset("Soft Glow", style.archive().get(), kVXNDUsageStyle);
    Doc d;
    VXCoreStackBundle* grain = d.effect(0);
    VXCoreStackBundle* sharpen = d.effect(1);
    // Sharpening is at index 1, so the glow should take that index and move sharpening to 2.
    d.stack->setTargetBundle(sharpen);
    QUndoStack undo;
    int changed = 0;
    // The last argument chooses between inserting (true) and replacing (false).
    auto* cmd = new PCUndoCmdApplyPreset(d.doc.get(), 0, id.toStdString(), true);
    cmd->setChanged([&changed] { ++changed; });
    undo.push(cmd);
    ASSERT_EQ(undo.count(), 1);
    EXPECT_EQ(undo.undoText(), "Insert Filter 'Soft Glow'");
    EXPECT_EQ(d.effects(), kGrain + "," + kGlow + "," + kSharpen) << "at the targeted filter's place";
    // Kept to show that the redo brings back this same object instead of building a new one from
    // the preset.
    VXCoreStackBundle* inserted = d.effect(1);
    undo.undo();
    EXPECT_EQ(d.effects(), kGrain + "," + kSharpen);
    EXPECT_EQ(d.effect(0), grain);
    // The preset is gone: the redo replays what the first one did.
    ASSERT_EQ(VXNDService::sharedInstance()->deletePreset(id, false, QString()), kVXNoErr);
    undo.redo();
    EXPECT_EQ(PCUndoCmdApplyPreset::lastResult(), kVXNoErr);
    EXPECT_EQ(d.effect(1), inserted);
    // One call each for the redo that push runs, the undo and the second redo.
    EXPECT_EQ(changed, 3);
}

TEST_F(PresetFixture, AReplacedPresetIsUndoneToTheSameBundlesAndAMissingOneLeavesNoStep) {
    Doc preset({kBlur});
    // The usage stored with the preset decides how it is applied and named: this one gives a
    // Preset step, a style gives a Filter step.
    const QString id = savePreset("Dreamy", preset.archive().get(), kVXNDUsageMerge);
    Doc d;
    VXCoreStackBundle* grain = d.effect(0);
    QUndoStack undo;
    undo.push(new PCUndoCmdApplyPreset(d.doc.get(), 0, id.toStdString(), false));
    EXPECT_EQ(undo.undoText(), "Replace Preset 'Dreamy'");
    EXPECT_EQ(d.effects(), kBlur);
    undo.undo();
    EXPECT_EQ(d.effect(0), grain);
    EXPECT_EQ(d.stack->developGroup()->nodeWithClassID(PCModel::kBundleColorTone), d.tone);
    undo.redo();
    EXPECT_EQ(d.effects(), kBlur);

    // A style replacing the effects.
    Doc style({kGlow});
    const QString glow = savePreset("Glow", style.archive().get(), kVXNDUsageStyle);
    undo.push(new PCUndoCmdApplyPreset(d.doc.get(), 0, glow.toStdString(), false));
    EXPECT_EQ(undo.undoText(), "Replace Filter 'Glow'");
    EXPECT_EQ(d.effects(), kGlow);
    undo.undo();
    // Undoing the style returns to the blur from the first step, not to the photo's original
    // effects.
    EXPECT_EQ(d.effects(), kBlur);

    undo.push(new PCUndoCmdApplyPreset(d.doc.get(), 0, "no-such-preset", false));
    // The result is asked of the class because the failed command is not kept on the stack and
    // must not be touched after the push.
    EXPECT_NE(PCUndoCmdApplyPreset::lastResult(), kVXNoErr);
    // The push discards the undone Glow step, as any push does, and the failed command is not
    // kept, so only the Dreamy step remains.
    EXPECT_EQ(undo.count(), 1) << "a preset that cannot be applied leaves no step";
    EXPECT_EQ(undo.undoText(), "Replace Preset 'Dreamy'");
    EXPECT_EQ(d.effects(), kBlur);
}

TEST(MergeLayersCommand, AMergeTakesTheListedLayersPlaceAndUndoPutsThemBack) {
    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    std::vector<VXCoreStackLayer*> layers(4, nullptr);
    for (int32_t i = 0; i < 4; ++i)
        ASSERT_EQ(doc.get()->addLayer(QString("L%1").arg(i), nullptr, &layers[size_t(i)]), kVXNoErr);
    const auto names = [&doc] {
        QStringList n;
        for (int32_t i = 0; i < doc.get()->layerCount(); ++i)
            n << doc.get()->layerAtIndex(i)->name();
        return n.join(',');
    };
    // Table: replace (merge) or not (stamp), the document after the redo.
    const struct {
        bool replace;
        const char* after;
        const char* text;
    } rows[] = {{true, "L0,M,L3", "Merge Layers"}, {false, "L0,L1,L2,M,L3", "Stamp Layers"}};
    for (const auto& row : rows) {
        // Set again for each row, because the undo is expected to return the target to L3 after
        // the merged layer had it.
        doc.get()->setTargetLayer(layers[3]);
        // Declared before the undo stack, so this reference outlasts the command that uses the
        // layer.
        VXCoreStackLayerOwner merged(new VXCoreStackLayer());
        merged.get()->setName("M");
        int changed = 0;
        QUndoStack undo;
        // The layers are listed against document order, L2 before L1. A merge puts M at index 1,
        // where the lower of them was; a stamp keeps both and puts M right after L2.
        undo.push(new PCUndoCmdMergeLayers(doc.get(), {layers[2], layers[1]}, merged.get(), row.replace,
                                           [&changed] { ++changed; }));
        EXPECT_EQ(undo.undoText(), row.text);
        EXPECT_EQ(names(), row.after);
        EXPECT_EQ(doc.get()->targetLayer(), merged.get());
        undo.undo();
        EXPECT_EQ(names(), "L0,L1,L2,L3");
        EXPECT_EQ(doc.get()->targetLayer(), layers[3]) << "the target it had";
        undo.redo();
        EXPECT_EQ(names(), row.after);
        // Leaves the document with its four layers again, which the next row starts from.
        undo.undo();
        // Two redos, the first run by push, and two undos.
        EXPECT_EQ(changed, 4);
    }
    // A layer the document does not hold changes nothing.
    VXCoreStackLayerOwner stray(new VXCoreStackLayer()), single(new VXCoreStackLayer());
    // One unknown layer refuses the whole call, so L0 stays although the document does hold it.
    EXPECT_EQ(doc.get()->replaceLayersWithSingleLayer({layers[0], stray.get()}, single.get(), 0),
              kVXErrInternal);
    EXPECT_EQ(names(), "L0,L1,L2,L3");
    // The replacement may not be a layer the document already holds.
    EXPECT_EQ(doc.get()->replaceLayersWithSingleLayer({layers[0]}, layers[1], 0), kVXErrInternal);
}
