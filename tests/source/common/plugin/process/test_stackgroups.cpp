// Resetting whole groups of the open photo's stack as one undo step: the
// bundles a group can lose go and come back as the same objects at their
// places (so older steps still act on what the panes show), fixed bundles
// go back to their defaults switched off, and nothing to reset pushes
// nothing.

#include <gtest/gtest.h>

#include <QUndoStack>

#include "face_photos.h"
#include "pcundocmdstackgroups.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/effects/VXEffectsMask.h"
#include "vx/framework/PCModel.h"
#include "vx/effects/VXEffectsLooks.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXCoreStackDocBuilder.h"

namespace {

struct Stack {
    Stack() {
        EXPECT_EQ(doc.get()->initializeWithEmptyLayer(VXRect{0, 0, 32, 24}, 1), kVXNoErr);
        stack = doc.get()->targetPCStackCtrlr();
        EXPECT_EQ(stack->insertBundle(PCModel::kGroupDevelop, PCModel::kBundleColorTone, -1, &tone),
                  kVXNoErr);
        tone->setFlag(kVXCoreStackFlagFixed, true);
        EXPECT_EQ(stack->insertBundle(PCModel::kGroupEffects, PCModel::kBundleFilmGrain, -1, &grain),
                  kVXNoErr);
        EXPECT_EQ(stack->insertBundle(PCModel::kGroupEffects, PCModel::kBundleSharpening, -1, &sharpen),
                  kVXNoErr);
    }
    QString effects() const {
        QStringList names;
        if (VXCoreStackGroup* group = stack->effectsGroup())
            for (int32_t i = 0; i < group->bundleCount(); ++i)
                names << group->bundleAtIndex(i)->classID();
        return names.join(',');
    }
    PCStackDocCtrlrOwner doc{new PCStackDocCtrlr()};
    PCStackCtrlr* stack = nullptr;
    VXCoreStackBundle* tone = nullptr;
    VXCoreStackBundle* grain = nullptr;
    VXCoreStackBundle* sharpen = nullptr;
};

} // namespace

TEST(PCUndoCmdStackGroups, AResetTabIsOneStepAndUndoGivesBackTheSameBundles) {
    Stack s;
    QUndoStack undo;
    const QString both = QString("%1,%2").arg(PCModel::kBundleFilmGrain, PCModel::kBundleSharpening);
    ASSERT_EQ(s.effects(), both);
    // A step made before the reset, on the grain.
    auto* dim = new VXCoreStackCmdBundleChange(s.stack, s.grain->group(), s.grain);
    dim->loadOrigInfoFromBundle();
    s.grain->setOpacity(0.25f);
    dim->loadInfoFromBundle();
    dim->setApplied(true);
    undo.push(dim);
    s.stack->setTargetBundle(s.sharpen);

    int told = 0;
    s.stack->addListener([&told](const VXCoreStackChangeMsg&) { ++told; });
    QUndoCommand* reset =
        PCUndoCmdStackGroups::reset(s.stack, {PCModel::kGroupEffects}, "Reset Effects Settings");
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(s.effects(), both) << "nothing changes before the push";
    undo.push(reset);
    EXPECT_EQ(undo.count(), 2);
    EXPECT_EQ(undo.undoText(), "Reset Effects Settings");
    EXPECT_EQ(s.effects(), "");
    EXPECT_EQ(s.stack->targetBundle(), nullptr) << "a removed bundle is no longer edited";
    EXPECT_GT(told, 0) << "the panes and the view hear of it";
    EXPECT_TRUE(s.tone->group()) << "another group is left alone";

    undo.undo();
    EXPECT_EQ(s.effects(), both);
    EXPECT_EQ(s.stack->effectsGroup()->bundleAtIndex(0), s.grain) << "the same bundle, at its place";
    EXPECT_EQ(s.stack->targetBundle(), s.sharpen);
    // The older step still acts on the bundle shown.
    undo.undo();
    EXPECT_FLOAT_EQ(s.grain->opacity(), 1.0f);
    undo.redo();
    undo.redo();
    EXPECT_EQ(s.effects(), "");
    undo.undo();
    EXPECT_FLOAT_EQ(s.grain->opacity(), 0.25f);
}

TEST(PCUndoCmdStackGroups, FixedBundlesGoBackToTheirDefaultsSwitchedOff) {
    Stack s;
    QUndoStack undo;
    s.tone->setEnabled(true);
    s.tone->setOpacity(0.5f);
    QUndoCommand* reset =
        PCUndoCmdStackGroups::reset(s.stack, {PCModel::kGroupDevelop}, "Reset Develop Settings");
    ASSERT_NE(reset, nullptr);
    undo.push(reset);
    EXPECT_EQ(s.stack->developGroup()->bundleAtIndex(0), s.tone) << "a fixed bundle stays";
    EXPECT_FALSE(s.tone->enabled());
    EXPECT_FLOAT_EQ(s.tone->opacity(), 1.0f);
    EXPECT_EQ(s.effects().count(','), 1) << "the effects stay";
    undo.undo();
    EXPECT_TRUE(s.tone->enabled());
    EXPECT_FLOAT_EQ(s.tone->opacity(), 0.5f);
    undo.redo();
    EXPECT_FALSE(s.tone->enabled());

    // Nothing left to reset: no command. Groups the stack lacks, or none.
    const struct {
        const char* what;
        QStringList groups;
    } nothing[] = {
        {"develop already at defaults", {PCModel::kGroupDevelop}},
        {"a group the stack lacks", {PCModel::kGroupSky}},
    };
    for (const auto& n : nothing)
        EXPECT_EQ(PCUndoCmdStackGroups::reset(s.stack, n.groups, "Reset"), nullptr) << n.what;
    EXPECT_EQ(PCUndoCmdStackGroups::reset(nullptr, {PCModel::kGroupEffects}, "Reset"), nullptr);
}

// Settings from elsewhere (a paste, a preset) in place of the groups they
// hold: the group's own bundles go, the other stack's come in; a fixed
// bundle takes the settings of its class. Undo brings the photo's own
// bundles back; other groups stay.
TEST(PCUndoCmdStackGroups, ReplacedGroupsComeFromTheOtherStackAndUndoGivesThemBack) {
    Stack s;
    QUndoStack undo;
    s.tone->setEnabled(false);
    Stack pasted;
    pasted.tone->setEnabled(true);
    pasted.tone->setOpacity(0.75f);
    // The copy holds a grain of its own and no sharpening.
    pasted.stack->effectsGroup()->removeNode(pasted.sharpen);
    pasted.grain->setOpacity(0.4f);
    VXCoreStackBundle* pastedGrain = pasted.grain;

    QUndoCommand* cmd =
        PCUndoCmdStackGroups::replace(s.stack, pasted.stack, {PCModel::kGroupEffects}, "Paste Settings");
    ASSERT_NE(cmd, nullptr);
    undo.push(cmd);
    EXPECT_EQ(s.effects(), PCModel::kBundleFilmGrain);
    EXPECT_EQ(s.stack->effectsGroup()->bundleAtIndex(0), pastedGrain) << "the copy's bundle came in";
    EXPECT_FLOAT_EQ(pastedGrain->opacity(), 0.4f);
    EXPECT_FALSE(s.tone->enabled()) << "only the listed group changes";
    undo.undo();
    EXPECT_EQ(s.effects(), QString("%1,%2").arg(PCModel::kBundleFilmGrain, PCModel::kBundleSharpening));
    EXPECT_EQ(s.stack->effectsGroup()->bundleAtIndex(0), s.grain) << "the photo's own bundles back";
    undo.redo();
    EXPECT_EQ(s.stack->effectsGroup()->bundleAtIndex(0), pastedGrain);

    // Every group of the copy: the fixed tone takes the copy's settings and
    // stays the photo's own bundle.
    Stack other;
    other.tone->setEnabled(true);
    other.tone->setOpacity(0.5f);
    QUndoCommand* all = PCUndoCmdStackGroups::replace(s.stack, other.stack, {}, "Apply Preset");
    ASSERT_NE(all, nullptr);
    undo.push(all);
    EXPECT_EQ(s.stack->developGroup()->bundleCount(), 1);
    EXPECT_EQ(s.stack->developGroup()->bundleAtIndex(0), s.tone);
    EXPECT_TRUE(s.tone->enabled());
    EXPECT_FLOAT_EQ(s.tone->opacity(), 0.5f);
    undo.undo();
    EXPECT_FALSE(s.tone->enabled());
    EXPECT_FLOAT_EQ(s.tone->opacity(), 1.0f);
    EXPECT_EQ(PCUndoCmdStackGroups::replace(s.stack, nullptr, {}, "Paste"), nullptr);
}

// Found faces become face retouches of the portrait group: the last added
// first, named by their count, each masked to its face, its filter holding
// the face's places so the eyes and the mouth are left out, kept through
// the settings archive; an empty face is refused.
TEST(PCStackCtrlrFaces, FaceRetouchesGoFirstInThePortraitGroupAndSurviveTheArchive) {
    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    ASSERT_EQ(doc.get()->initializeWithEmptyLayer(VXRect{0, 0, 400, 300}, 1), kVXNoErr);
    PCStackCtrlr* stack = doc.get()->targetPCStackCtrlr();
    const float skin[3] = {0.8f, 0.6f, 0.5f};
    PCStackCtrlr::FacePlace a;
    a.x = 40, a.y = 50, a.width = 100, a.height = 120;
    a.leftEye[0] = 70, a.leftEye[1] = 95, a.rightEye[0] = 110, a.rightEye[1] = 95;
    a.mouthLeft[0] = 75, a.mouthLeft[1] = 145, a.mouthRight[0] = 105, a.mouthRight[1] = 145;
    a.hasFeatures = true;
    PCStackCtrlr::FacePlace b = a;
    b.x = 240;
    VXCoreStackBundle* first = nullptr;
    ASSERT_EQ(stack->addFaceRetouch(a, skin, &first), kVXNoErr);
    ASSERT_EQ(stack->addFaceRetouch(b, skin), kVXNoErr);
    PCStackCtrlr::FacePlace empty;
    EXPECT_EQ(stack->addFaceRetouch(empty, skin), kVXErrBadArgument);
    EXPECT_EQ(stack->faceRetouchCount(), 2);
    VXCoreStackGroup* group = stack->portraitGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->bundleAtIndex(0)->displayName(), "Face 2") << "the last face first";
    EXPECT_EQ(group->bundleAtIndex(1), first);
    ASSERT_NE(first->maskGroup(), nullptr);

    CFDataRef made = nullptr;
    ASSERT_EQ(doc.get()->createArchive(nullptr, made), kVXNoErr);
    CFRef<CFDataRef> archive(made);
    PCStackDocCtrlrOwner back(new PCStackDocCtrlr());
    ASSERT_EQ(back.get()->loadArchive(archive.get()), kVXNoErr);
    PCStackCtrlr* read = back.get()->targetPCStackCtrlr();
    EXPECT_EQ(read->faceRetouchCount(), 2);
    VXCoreStackBundle* face = read->portraitGroup()->bundleAtIndex(1);
    ASSERT_NE(face->maskGroup(), nullptr);
    auto settings = face->maskGroup()->maskSettings();
    ASSERT_TRUE(settings);
    EXPECT_FALSE(settings->bitmap.empty());
    // The mask covers the cheek, not the eye's centre, nothing far away.
    auto coverage = [&](double x, double y) {
        const double u = (x - settings->bitmapX) * settings->bitmapScale,
                     v = (y - settings->bitmapY) * settings->bitmapScale;
        if (u < 0 || v < 0 || u >= settings->bitmapWidth || v >= settings->bitmapHeight) return 0;
        return int(settings->bitmap[size_t(v) * size_t(settings->bitmapWidth) + size_t(u)]);
    };
    EXPECT_GT(coverage(65, 125), 200) << "cheek";
    EXPECT_EQ(coverage(200, 20), 0) << "outside";
    // The filter keeps the face's places (read back from the archive) and
    // leaves the eyes and the mouth out of the skin retouch.
    VXCoreStackItem* item = face->stackItemAtIndex(0);
    const std::vector<float> box = item->paramFloats("PortraitEnhancerFaceBounds");
    ASSERT_EQ(box.size(), 4u);
    EXPECT_EQ(box, (std::vector<float>{40, 50, 100, 120}));
    EXPECT_EQ(item->paramFloats("EyeEnhancerLeftCenter"), (std::vector<float>{70, 95}));
    EXPECT_EQ(item->paramFloats("MouthEnhancerRight"), (std::vector<float>{105, 145}));
    EXPECT_TRUE(item->paramBool("EyeEnhancerLeftEnabled"));
    EXPECT_TRUE(item->paramBool("MouthEnhancerMouthEnabled"));
    VXEffectsPortraitFace places;
    places.placed = true;
    places.x = box[0], places.y = box[1], places.width = box[2], places.height = box[3];
    places.leftEye[0] = 70, places.leftEye[1] = 95, places.leftEyePlaced = true;
    places.mouthLeft[0] = 75, places.mouthLeft[1] = 145, places.mouthRight[0] = 105,
    places.mouthRight[1] = 145;
    places.mouthPlaced = true;
    EXPECT_GT(VXEffectsPortraitFeatureCover(places, 70, 95), 0.9f) << "eye";
    EXPECT_GT(VXEffectsPortraitFeatureCover(places, 90, 145), 0.9f) << "mouth";
    EXPECT_LT(VXEffectsPortraitFeatureCover(places, 65, 125), 0.1f) << "cheek";
}

// A sideways photo (stored lying on its side, shown upright by its EXIF
// orientation) has its faces found as it shows: on the upright photo, where
// the stack's filters work, so the face stands where the upright photo has
// it; the stored pixels hold no upright face.
TEST(PCStackCtrlrFaces, ASidewaysPhotoHasItsFacesFoundAsItShows) {
    VXDocOwner upright;
    ASSERT_EQ(VXImageFormatCreateDocFromFile(scalora_test::facePhoto("portrait_man.jpg").toUtf8().constData(),
                                             nullptr, nullptr, upright.out()),
              kVXNoErr);
    std::vector<VXEffectsFace> straight;
    ASSERT_EQ(VXEffectsFindFaces(VXDocGetCompositeOrFirstLayerImage(upright.get()), &straight), kVXNoErr);
    ASSERT_EQ(straight.size(), 1u);
    // Stored a quarter turned anticlockwise: orientation 6 shows it upright.
    VXImageRef turned = nullptr;
    ASSERT_EQ(VXImageFormatOrientImage(VXDocGetCompositeOrFirstLayerImage(upright.get()), 8, &turned),
              kVXNoErr);
    VXImageOwner stored(turned);
    const VXRect b = VXImageGetBounds(stored.get());
    VXDocOwner sideways(VXDocCreateWithParams(b, kVXColorSpaceRGB, 8, 3, kVXDensityUnitInch, 72, 72));
    VXDocSetCompositeImage(sideways.get(), stored.get());

    struct Row {
        int32_t orientation;
        size_t faces;
    };
    for (const Row& row : {Row{6, 1u}, Row{1, 0u}}) {
        SCOPED_TRACE(row.orientation);
        PCStackDocCtrlr* made = nullptr;
        ASSERT_EQ(VXCoreStackDocBuilder::makeDocCtrlr(sideways.get(), nullptr, VXExploreKey(), 2, false, true,
                                                      false, nullptr, &made),
                  kVXNoErr);
        PCStackDocCtrlrOwner doc(made);
        ASSERT_EQ(made->orientAsCatalog(row.orientation), kVXNoErr);
        PCStackCtrlr* stack = made->targetPCStackCtrlr();
        std::vector<VXEffectsFace> faces;
        VXRect shown{};
        ASSERT_EQ(stack->findShownFaces(&faces, {}, &shown), kVXNoErr);
        ASSERT_EQ(faces.size(), row.faces) << "the stored pixels hold no upright face";
        int32_t found = -1;
        ASSERT_EQ(stack->retouchFacesOfPhoto(&found), kVXNoErr);
        EXPECT_EQ(size_t(found), row.faces);
        if (!row.faces) continue;
        EXPECT_EQ(shown.width, b.height) << "searched upright";
        EXPECT_NEAR(faces[0].x, straight[0].x, 2.0);
        EXPECT_NEAR(faces[0].y, straight[0].y, 2.0);
        EXPECT_NEAR(faces[0].width, straight[0].width, 2.0);
        const std::vector<float> box =
            stack->portraitGroup()->bundleAtIndex(0)->stackItemAtIndex(0)->paramFloats(
                "PortraitEnhancerFaceBounds");
        ASSERT_EQ(box.size(), 4u);
        EXPECT_NEAR(box[0], straight[0].x, 2.0) << "the retouch stands on the face as it shows";
        EXPECT_NEAR(box[1], straight[0].y, 2.0);
    }
}
