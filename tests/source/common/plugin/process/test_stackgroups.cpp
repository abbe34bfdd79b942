// The open photo's settings pasted and reset as one undo step: the
// bundles a reset or a paste takes away come back as the same objects at
// their places (so older steps still act on what the panes show), a redo
// brings back the very bundles the first change left (so later steps do
// too), the develop tab's bundles are there after each step, and nothing to
// reset pushes nothing.

#include <gtest/gtest.h>

#include <QUndoStack>

#include <algorithm>

#include "face_photos.h"
#include "file_fixture.h"
#include "log_capture.h"
#include "settings_fixture.h"
#include "module_ctrlr_stub.h"
#include "cxpersona.h"
#include "cxsubview.h"
#include "txpersona.h"
#include "rspersona.h"
#include "rssubview.h"
#include "vxcorestackpane.h"
#include "vx/framework/IVXPreferences.h"
#include "vx/moduleframework/KMFSettings.h"
#include "txsubview.h"
#include "vxcorestackpanectrlr.h"
#include "vx/core/VXProduct.h"
#include "vx/framework/VXKeySequence.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFPluginInfo.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolPanes.h"
#include "vx/widgets/TessolToolButton.h"
#include <QAction>
#include <QMenu>
#include <QApplication>
#include <QTimer>
#include "vxcorestackoptionswidget.h"
#include "commands/pcundocmdsettings.h"
#include "pccontroller.h"
#include "pcview.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/effects/VXEffectsMask.h"
#include "vx/framework/PCModel.h"
#include "vx/effects/VXEffectsLooks.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXCoreStackDocBuilder.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackPortrait.h"
#include "vx/framework/PCStackDocSnapShot.h"
#include "pccontroller.h"
#include "pcview.h"
#include "sxhostconfig.h"
#include "vx/widgets/TessolPresetBrowserInterfaces.h"
#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include "vx/widgets/TessolProgressMgr.h"
#include "vx/imageformats/VXImageFormat.h"
#include <cmath>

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

namespace {

// The command over the fixture's open photo, settled as the module does:
// the develop tab's bundles made where missing.
template <class Cmd> Cmd* onPhoto(Cmd* cmd, Stack& s, int* settled = nullptr) {
    cmd->setDocument(s.doc.get(), 0, [&s, settled] {
        PCView::prepareStack(s.stack);
        if (settled) ++*settled;
    });
    return cmd;
}

VXCoreStackBundle* toneOf(PCStackCtrlr* stack) {
    return stack->findBundle(QString::fromLatin1(PCModel::kBundleColorTone));
}

} // namespace

TEST(OpenPhotoSettings, AResetIsOneStepAndUndoAndRedoPutBackTheVeryBundles) {
    Stack s;
    PCView::prepareStack(s.stack);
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

    int told = 0, settled = 0;
    s.stack->addListener([&told](const VXCoreStackChangeMsg&) { ++told; });
    undo.push(onPhoto(new PCUndoCmdResetPhotoSettings(3, {}), s, &settled));
    EXPECT_EQ(undo.count(), 2);
    EXPECT_EQ(undo.undoText(), "Reset Effects Settings") << "the kind's own text";
    EXPECT_EQ(s.effects(), "");
    EXPECT_EQ(s.stack->targetBundle(), nullptr) << "a removed bundle is no longer edited";
    EXPECT_EQ(settled, 1) << "the module rebinds its panes";
    EXPECT_EQ(toneOf(s.stack), s.tone) << "another group is left alone";

    undo.undo();
    EXPECT_EQ(settled, 2);
    EXPECT_GT(told, 0) << "the view hears of it";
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

    // Undone before it ever ran: nothing was recorded, nothing changes.
    Stack fresh;
    auto* never = onPhoto(new PCUndoCmdResetPhotoSettings(3, {}), fresh);
    never->undo();
    EXPECT_EQ(never->documentResult(), kVXErrUnreadable);
    EXPECT_EQ(fresh.effects(), both);
    delete never;
    // A kind outside the table changes nothing and leaves no step (the
    // push drops the steps undone).
    const int steps = undo.index();
    undo.push(onPhoto(new PCUndoCmdResetPhotoSettings(12, {}), s));
    EXPECT_EQ(undo.count(), steps);
    EXPECT_EQ(s.effects(), both);
}

// The develop tab's bundles are made again, off and at their defaults; a
// step made on the new ones still acts after the reset is undone and
// redone.
TEST(OpenPhotoSettings, ADevelopResetLeavesTheTabsBundlesOffAndLaterStepsKeepActing) {
    Stack s;
    PCView::prepareStack(s.stack);
    QUndoStack undo;
    s.tone->setEnabled(true);
    s.tone->setOpacity(0.5f);
    undo.push(onPhoto(new PCUndoCmdResetPhotoSettings(2, {}), s));
    VXCoreStackBundle* fresh = toneOf(s.stack);
    ASSERT_NE(fresh, nullptr) << "the tab's bundle is there";
    EXPECT_TRUE(fresh->isFixed());
    EXPECT_FALSE(fresh->enabled());
    EXPECT_FLOAT_EQ(fresh->opacity(), 1.0f);
    EXPECT_EQ(s.effects().count(','), 1) << "the effects stay";
    // A change made on the bundle the reset left.
    auto* brighter = new VXCoreStackCmdBundleChange(s.stack, fresh->group(), fresh);
    brighter->loadOrigInfoFromBundle();
    fresh->setEnabled(true);
    fresh->setOpacity(0.8f);
    brighter->loadInfoFromBundle();
    brighter->setApplied(true);
    undo.push(brighter);

    undo.undo();
    undo.undo();
    EXPECT_EQ(toneOf(s.stack), s.tone);
    EXPECT_TRUE(s.tone->enabled());
    EXPECT_FLOAT_EQ(s.tone->opacity(), 0.5f);
    undo.redo();
    EXPECT_EQ(toneOf(s.stack), fresh) << "the redo brings back the bundle it left";
    EXPECT_FALSE(fresh->enabled());
    undo.redo();
    EXPECT_FLOAT_EQ(toneOf(s.stack)->opacity(), 0.8f) << "the later step acts on what shows";
    EXPECT_TRUE(toneOf(s.stack)->enabled());
}

// What there is to reset: a reset that would change nothing is never
// pushed by the module.
TEST(OpenPhotoSettings, OnlyGroupsHoldingSomethingHaveSettingsToReset) {
    Stack s;
    PCView::prepareStack(s.stack);
    s.tone->setEnabled(false);
    const struct {
        const char* what;
        QStringList groups;
        bool holds;
    } rows[] = {
        {"develop at its defaults", {PCModel::kGroupDevelop}, false},
        {"a group the stack lacks", {PCModel::kGroupSky}, false},
        {"effects with filters", {PCModel::kGroupEffects}, true},
        {"every group", {}, true},
    };
    for (const auto& r : rows)
        EXPECT_EQ(PCController::holdsSettings(s.stack, r.groups), r.holds) << r.what;
    s.tone->setEnabled(true);
    EXPECT_TRUE(PCController::holdsSettings(s.stack, {PCModel::kGroupDevelop}))
        << "a tab's bundle switched on";
    EXPECT_FALSE(PCController::holdsSettings(nullptr, {}));
}

// Settings from elsewhere (a paste) in place of the groups they hold: the
// chosen groups' bundles are the copy's, the others stay; without merging
// the photo's settings become the copy's. Undo brings the photo's own
// bundles back, redo the pasted ones; a copy that cannot be read changes
// nothing and leaves no step.
TEST(OpenPhotoSettings, APastedCopyTakesThePlaceOfItsGroupsAndUndoGivesThemBack) {
    Stack s;
    PCView::prepareStack(s.stack);
    QUndoStack undo;
    s.tone->setEnabled(false);
    Stack copy;
    copy.tone->setEnabled(true);
    copy.tone->setOpacity(0.75f);
    // The copy holds a grain of its own and no sharpening.
    copy.stack->effectsGroup()->removeNode(copy.sharpen);
    copy.grain->setOpacity(0.4f);
    QByteArray archive;
    ASSERT_EQ(pcundocmdsettings::archiveOf(copy.doc.get(), &archive), kVXNoErr);

    struct Row {
        const char* what;
        bool partial;
        QStringList groups;
        bool toneOn; // the photo's tone after the paste
        float toneOpacity;
    } rows[] = {
        {"the effects merged", true, {PCModel::kGroupEffects}, false, 1.0f},
        {"every group replaced", false, {}, true, 0.75f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        auto* paste = onPhoto(new PCUndoCmdPaste(archive, r.partial, r.groups, {}), s);
        paste->setText("Paste Settings");
        undo.push(paste);
        EXPECT_EQ(undo.undoText(), "Paste Settings");
        EXPECT_EQ(s.effects(), PCModel::kBundleFilmGrain);
        VXCoreStackBundle* pasted = s.stack->effectsGroup()->bundleAtIndex(0);
        EXPECT_NE(pasted, s.grain);
        EXPECT_FLOAT_EQ(pasted->opacity(), 0.4f);
        ASSERT_NE(toneOf(s.stack), nullptr);
        EXPECT_EQ(toneOf(s.stack)->enabled(), r.toneOn);
        EXPECT_FLOAT_EQ(toneOf(s.stack)->opacity(), r.toneOpacity);
        EXPECT_TRUE(toneOf(s.stack)->isFixed()) << "the tab's bundle whatever the copy held";
        undo.undo();
        EXPECT_EQ(s.effects(), QString("%1,%2").arg(PCModel::kBundleFilmGrain, PCModel::kBundleSharpening));
        EXPECT_EQ(s.stack->effectsGroup()->bundleAtIndex(0), s.grain) << "the photo's own bundles back";
        EXPECT_EQ(toneOf(s.stack), s.tone);
        EXPECT_FALSE(s.tone->enabled());
        undo.redo();
        EXPECT_EQ(s.stack->effectsGroup()->bundleAtIndex(0), pasted) << "the same pasted bundle";
        undo.undo();
    }

    const int steps = undo.index();
    auto* bad = onPhoto(new PCUndoCmdPaste("not settings", true, {}, {}), s);
    undo.push(bad);
    EXPECT_EQ(PCUndoCmdPhotoSettings::lastResult(), kVXErrUnreadable);
    EXPECT_EQ(undo.count(), steps) << "nothing applied: no step";
    EXPECT_EQ(s.stack->effectsGroup()->bundleAtIndex(0), s.grain);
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
    // The items keep the face's places (read back from the archive) and
    // leave the eyes and the mouth out of the skin retouch.
    auto* portrait = dynamic_cast<VXCoreStackBundlePortrait*>(face);
    ASSERT_NE(portrait, nullptr);
    const std::vector<float> box = portrait->skinEnhancer()->paramFloats("PortraitEnhancerFaceBounds");
    ASSERT_EQ(box.size(), 4u);
    EXPECT_EQ(box, (std::vector<float>{40, 50, 100, 120}));
    EXPECT_EQ(portrait->eyeEnhancer()->paramFloats("EyeEnhancerLeftCenter"), (std::vector<float>{70, 95}));
    EXPECT_EQ(portrait->mouthEnhancer()->paramFloats("MouthEnhancerRight"), (std::vector<float>{105, 145}));
    EXPECT_TRUE(portrait->eyeEnhancer()->paramBool("EyeEnhancerLeftEnabled"));
    EXPECT_TRUE(portrait->mouthEnhancer()->paramBool("MouthEnhancerMouthEnabled"));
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

namespace {

// A stack over a face photo as the edit module builds one, upright.
PCStackDocCtrlr* faceDoc(const QString& name, VXDocOwner* photo) {
    EXPECT_EQ(VXImageFormatCreateDocFromFile(scalora_test::facePhoto(name).toUtf8().constData(), nullptr,
                                             nullptr, photo->out()),
              kVXNoErr);
    PCStackDocCtrlr* made = nullptr;
    EXPECT_EQ(VXCoreStackDocBuilder::makeDocCtrlr(photo->get(), nullptr, VXExploreKey(), 2, false, true,
                                                  false, nullptr, &made),
              kVXNoErr);
    return made;
}

QByteArray rendered(PCStackDocCtrlr* doc) {
    VXCoreImage* out = nullptr;
    EXPECT_EQ(doc->createImage(VXCoreStackCreateImageParams(1.0f, "test"), &out), kVXNoErr);
    VXCoreImageOwner held(out);
    VXImageRef image = out ? out->vxImage() : nullptr;
    if (!image) return {};
    // Every sample of every second pixel of every second row.
    const VXRect b = VXImageGetBounds(image);
    const int32_t planes = VXImageGetNumPlanes(image), size = std::max(1, VXImageGetDepth(image) / 8);
    QByteArray bytes;
    for (int32_t y = b.y; y < b.y + b.height; y += 2)
        for (int32_t x = b.x; x < b.x + b.width; x += 2)
            for (int32_t p = 0; p < planes; ++p)
                bytes.append(reinterpret_cast<const char*>(VXImageGetSamplePointer(image, x, y, p)), size);
    return bytes;
}

} // namespace

// Settings made on one photo and loaded over another of another size scale
// every place they hold by the stack's settingsScale(); the faces then found
// in the second photo's own pixels are kept in the settings' pixels too, so
// each retouch (its box, its features, its mask) renders on its face.
TEST(PCStackCtrlrFaces, FacesFoundUnderSettingsOfAnotherSizeStandOnTheirFaces) {
    VXDocOwner manPhoto, groupPhoto;
    PCStackDocCtrlrOwner man(faceDoc("portrait_man.jpg", &manPhoto));
    PCStackDocCtrlrOwner group(faceDoc("four_faces.jpg", &groupPhoto));
    ASSERT_TRUE(man.get() && group.get());
    CFDataRef made = nullptr;
    ASSERT_EQ(man.get()->createArchive(nullptr, made), kVXNoErr);
    CFRef<CFDataRef> archive(made);
    ASSERT_EQ(group.get()->loadArchive(archive.get()), kVXNoErr);
    PCStackCtrlr* stack = group.get()->targetPCStackCtrlr();
    const float k = stack->settingsScale();
    ASSERT_GT(std::abs(k - 1.0f), 0.1f) << "the photos' sizes differ";

    std::vector<VXEffectsFace> faces;
    ASSERT_EQ(stack->findShownFaces(&faces), kVXNoErr);
    ASSERT_GE(faces.size(), 2u);
    int32_t found = -1;
    ASSERT_EQ(stack->retouchFacesOfPhoto(&found), kVXNoErr);
    ASSERT_EQ(size_t(found), faces.size());
    // Added in the order found, so the last found is first in the group.
    for (size_t i = 0; i < faces.size(); ++i) {
        const VXEffectsFace& face = faces[faces.size() - 1 - i];
        SCOPED_TRACE(i);
        auto* portrait =
            dynamic_cast<VXCoreStackBundlePortrait*>(stack->portraitGroup()->bundleAtIndex(int32_t(i)));
        ASSERT_NE(portrait, nullptr);
        const std::vector<float> box = portrait->skinEnhancer()->paramFloats("PortraitEnhancerFaceBounds");
        ASSERT_EQ(box.size(), 4u);
        EXPECT_NEAR(box[0] * k, face.x, 1.0);
        EXPECT_NEAR(box[1] * k, face.y, 1.0);
        EXPECT_NEAR(box[2] * k, face.width, 1.0);
        const std::vector<float> eye = portrait->eyeEnhancer()->paramFloats("EyeEnhancerLeftCenter");
        ASSERT_EQ(eye.size(), 2u);
        EXPECT_NEAR(eye[0] * k, face.leftEye.x, 1.0);
        EXPECT_NEAR(eye[1] * k, face.leftEye.y, 1.0);
        // The mask is painted in the settings' pixels over the cheek.
        auto settings = portrait->maskGroup()->maskSettings();
        ASSERT_TRUE(settings);
        const double cx = (face.x + face.width * 0.3) / k, cy = (face.y + face.height * 0.65) / k;
        const double u = (cx - settings->bitmapX) * settings->bitmapScale,
                     v = (cy - settings->bitmapY) * settings->bitmapScale;
        ASSERT_TRUE(u >= 0 && v >= 0 && u < settings->bitmapWidth && v < settings->bitmapHeight);
        EXPECT_GT(int(settings->bitmap[size_t(v) * size_t(settings->bitmapWidth) + size_t(u)]), 200);
    }
    // Found again, every face has its retouch already.
    stack->dropRetouchedFaces(&faces);
    EXPECT_TRUE(faces.empty());
}

// A face's retouch saved when it was one portrait-enhancer item (every
// section's settings in it) reads into the four items, each holding its
// own section's settings only, writes back as the face it came from did,
// and renders the same pixels.
TEST(PCStackCtrlrFaces, AFaceSavedAsOneItemReadsIntoFourItemsAndRendersAlike) {
    VXDocOwner photo;
    PCStackDocCtrlrOwner doc(faceDoc("portrait_man.jpg", &photo));
    PCStackCtrlr* stack = doc.get()->targetPCStackCtrlr();
    ASSERT_NE(stack, nullptr);
    int32_t found = 0;
    ASSERT_EQ(stack->retouchFacesOfPhoto(&found), kVXNoErr);
    ASSERT_EQ(found, 1);
    VXCoreStackBundlePortrait* face = stack->portraitGroup()->faceBundles().at(0);
    ASSERT_EQ(face->stackItemCount(), 4);
    face->eyeEnhancer()->setParamFloat("EyeEnhancerWhitening", 0.8f);
    face->mouthEnhancer()->setParamFloat("MouthEnhancerVibrance", 0.5f);
    face->faceEnhancer()->setParamFloat("FaceEnhancerFillLight", 0.4f);
    face->skinEnhancer()->setParamFloat("PortraitEnhancerSmoothing", 0.7f);
    const QByteArray four = rendered(doc.get());
    CFMutableDictionaryRef info = nullptr;
    ASSERT_EQ(face->createInfoUndo(&info), kVXNoErr);
    CFRef<CFMutableDictionaryRef> now(info);

    // The same face as it was saved before: one item with every key.
    CFRef<CFMutableDictionaryRef> params(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                   &kCFTypeDictionaryValueCallBacks));
    for (int32_t i = 0; i < face->stackItemCount(); ++i) {
        CFDictionaryRef p = face->stackItemAtIndex(i)->parameters();
        CFDictionaryApplyFunction(
            p,
            [](const void* k, const void* v, void* to) {
                CFDictionarySetValue(CFMutableDictionaryRef(to), k, v);
            },
            params.get());
    }
    CFRef<CFMutableDictionaryRef> one(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                &kCFTypeDictionaryValueCallBacks));
    CFDictionarySetValue(one.get(), CFSTR("ClassID"), CFSTR("VXCoreFilterPortraitEnhancer"));
    CFDictionarySetValue(one.get(), CFSTR("Enabled"), kCFBooleanTrue);
    CFDictionarySetValue(one.get(), CFSTR("Params"), params.get());
    const void* items[] = {one.get()};
    CFRef<CFArrayRef> list(CFArrayCreate(nullptr, items, 1, &kCFTypeArrayCallBacks));
    CFRef<CFMutableDictionaryRef> old(CFDictionaryCreateMutableCopy(nullptr, 0, now.get()));
    CFDictionarySetValue(old.get(), CFSTR("Items"), list.get());

    VXCoreStackNode* node = nullptr;
    ASSERT_EQ(VXCoreStackNode::createNodeOfType(kVXCoreStackNodeBundle, PCModel::kBundlePortrait, &node),
              kVXNoErr);
    VXCoreStackBundlePortraitOwner read(dynamic_cast<VXCoreStackBundlePortrait*>(node));
    ASSERT_TRUE(read);
    ASSERT_EQ(read.get()->loadInfo(nullptr, old.get()), kVXNoErr);
    ASSERT_EQ(read.get()->stackItemCount(), 4) << "no fifth item for the old one";
    EXPECT_FLOAT_EQ(read.get()->eyeEnhancer()->paramFloat("EyeEnhancerWhitening"), 0.8f);
    EXPECT_FLOAT_EQ(read.get()->faceEnhancer()->paramFloat("FaceEnhancerFillLight"), 0.4f);
    EXPECT_EQ(read.get()->skinEnhancer()->paramType("EyeEnhancerWhitening"), QString())
        << "each item keeps its section's keys";
    EXPECT_EQ(read.get()->faceBounds(), face->faceBounds());
    CFMutableDictionaryRef back = nullptr;
    ASSERT_EQ(read.get()->createInfoUndo(&back), kVXNoErr);
    CFRef<CFMutableDictionaryRef> written(back);
    EXPECT_TRUE(CFEqual(written.get(), now.get())) << "written back as the face it came from";

    // The open face takes the old settings and renders as before.
    face->skinEnhancer()->setParamFloat("PortraitEnhancerSmoothing", 0.0f);
    face->eyeEnhancer()->setParamFloat("EyeEnhancerWhitening", 0.0f);
    ASSERT_NE(rendered(doc.get()), four);
    ASSERT_EQ(face->reloadInfo(old.get()), kVXNoErr);
    EXPECT_EQ(face->stackItemCount(), 4);
    EXPECT_EQ(rendered(doc.get()), four);
}

// The portrait group keeps the faces it found apart from its bundles: each
// face listed once with its places, name, thumbnail and automatic look; a
// second search lists none again, nor a face a bundle retouches; a listed
// face taken out and made a bundle stays found once. resetFeatures takes
// the eyes and the mouth away and leaves the face's rectangle.
TEST(PCStackCtrlrFaces, ThePortraitGroupListsEachFoundFaceOnce) {
    VXDocOwner photo;
    PCStackDocCtrlrOwner doc(faceDoc("four_faces.jpg", &photo));
    PCStackCtrlr* stack = doc.get()->targetPCStackCtrlr();
    ASSERT_EQ(stack->makePortraitGroup(), kVXNoErr);
    VXCoreStackGroupPortrait* group = stack->portraitGroup();
    ASSERT_NE(group, nullptr);
    int32_t added = 0;
    ASSERT_EQ(group->findFaces(stack, {}, &added), kVXNoErr);
    ASSERT_GE(added, 2);
    EXPECT_EQ(group->foundFaceCount(), added);
    EXPECT_EQ(group->bundleCount(), 0) << "found, not retouched";
    for (int32_t i = 0; i < added; ++i) {
        VXCoreStackBundlePortrait* face = group->faceAtIndex(i);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->displayName(), QString("Face %1").arg(i + 1));
        ASSERT_EQ(face->faceBounds().size(), 4u);
        EXPECT_NE(face->thumbImage(), nullptr);
        EXPECT_NE(face->maskGroup(), nullptr);
        EXPECT_TRUE(face->mAutoDefault);
        EXPECT_FLOAT_EQ(face->skinEnhancer()->paramFloat("PortraitEnhancerBlemishes"), 0.5f);
        EXPECT_TRUE(face->eyeEnhancer()->paramBool("EyeEnhancerLeftEnabled"));
    }
    EXPECT_EQ(group->faceAtIndex(added), nullptr);
    ASSERT_EQ(group->findFaces(stack, {}, &added), kVXNoErr);
    EXPECT_EQ(added, 0) << "each face listed once";

    // The first face retouched: a search lists it neither as found nor twice.
    VXCoreStackBundlePortraitOwner first(group->faceAtIndex(0));
    first.get()->AddRef();
    ASSERT_EQ(group->removeFace(first.get()), kVXNoErr);
    EXPECT_EQ(group->removeFace(first.get()), kVXErrNotFound);
    ASSERT_EQ(group->insertNodeAtIndex(first.get(), 0), kVXNoErr);
    const int32_t listed = group->foundFaceCount();
    ASSERT_EQ(group->findFaces(stack, {}, &added), kVXNoErr);
    EXPECT_EQ(added, 0);
    EXPECT_EQ(group->foundFaceCount(), listed);
    EXPECT_EQ(stack->faceRetouchCount(), 1);
    EXPECT_EQ(group->insertFoundFace(nullptr), kVXErrBadArgument);
    EXPECT_EQ(group->insertFoundFace(group->faceAtIndex(0)), kVXErrBadArgument) << "listed already";

    const std::vector<float> box = first.get()->faceBounds();
    first.get()->resetFeatures();
    EXPECT_FALSE(first.get()->eyeEnhancer()->paramBool("EyeEnhancerLeftEnabled"));
    EXPECT_FALSE(first.get()->mouthEnhancer()->paramBool("MouthEnhancerMouthEnabled"));
    EXPECT_EQ(first.get()->faceBounds(), box);
    EXPECT_EQ(first.get()->addFaceMask(VXRectF{}), kVXErrBadArgument);
}

namespace {

// The module controller of a Portrait sub-view: the stack and undo stack
// of a face photo, the target the sub-view sets.
class PortraitModule : public StubModuleCtrlr {
public:
    VXCoreStackCtrlr* stackCtrlr() override { return stack; }
    KMFUndoStack* undoStack() override { return &undo; }
    void setTargetBundle(VXCoreStackBundle* bundle) override {
        if (stack) stack->setTargetBundle(bundle);
    }
    PCStackCtrlr* stack = nullptr;
    KMFUndoStack undo;
};

// The host's left tabs as the persona arranges them.
class TabsHost : public KMFHost {
public:
    void setLeftTabVisible(const QString& name, bool visible) override {
        calls << name + (visible ? " shown" : " hidden");
    }
    void selectLeftTab(const QString& name) override {
        calls << name + " selected";
        selected = name;
    }
    bool isLeftTabSelected(const QString& name) override { return name == selected; }
    KMFSettings* settingsStore() override { return store; }
    QStringList calls;
    QString selected;
    KMFSettings* store = nullptr;
};

// The settings store the face panes' styles live in, for one test.
struct FaceStore {
    explicit FaceStore(const char* prefix)
        : started(scalora_test::startSharedSettingsService(testfiles::tempRoot(prefix)) == kVXNoErr) {}
    ~FaceStore() { scalora_test::stopSharedSettingsService(); }
    const bool started;
};

using PCPersonaOwner = VXHandle<PCPersona*, VXCoreRelease<PCPersona>>;
using TXSubViewOwner = VXHandle<TXSubView*, VXCoreRelease<TXSubView>>;

QList<bool> checkedFaces(TXSubView* sub) {
    QList<bool> checked;
    for (TessolToolButton* button : sub->faceButtons())
        checked << button->isChecked();
    return checked;
}

} // namespace

// The Portrait persona describes itself, makes the Portrait sub-view and
// arranges the host's tabs when it becomes current.
TEST(PortraitPersona, DescribesItselfAndMakesThePortraitSubView) {
    PCPersonaOwner persona(new TXPersona());
    KMFPluginInfo info;
    KMFPluginPersonality personality;
    ASSERT_EQ(persona.get()->describePersonality(&info, &personality), kVXNoErr);
    EXPECT_EQ(personality.pluginID(), VXQtStringFromCF(kVXKMFPluginIDProcess));
    EXPECT_EQ(personality.personalityID(), VXQtStringFromCF(kVXKMFPluginIDTovani));
    EXPECT_EQ(personality.displayName(), VXQtStringFromCF(kVXProductTovani));
    EXPECT_EQ(personality.moduleButtonName(), "Visara");
    EXPECT_EQ(personality.moduleButtonToolTip(),
              QString("Switch to %1 (%2)")
                  .arg(VXQtStringFromCF(kVXProductTovani),
                       VXKeySequence::kModulePortrait.toString(QKeySequence::PortableText)));
    EXPECT_EQ(personality.shortcut(), VXKeySequence::kModulePortrait);
    EXPECT_FLOAT_EQ(personality.sortOrder(), 2.0f);
    EXPECT_EQ(persona.get()->productId(), VXQtStringFromCF(kVXProductTovani));
    PCSubView* sub = persona.get()->createSubView();
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->isPortrait());
    EXPECT_FALSE(sub->isOverallPaneSelectable());
    EXPECT_EQ(sub->tabIndex(), 3);
    EXPECT_EQ(sub->groupId(), PCModel::kGroupPortrait);
    EXPECT_EQ(sub->personaId(), VXQtStringFromCF(kVXKMFPluginIDTovani));
    sub->Release();
    TabsHost host;
    persona.get()->setHost(&host);
    EXPECT_EQ(persona.get()->show(), kVXNoErr);
    EXPECT_EQ(host.calls, (QStringList{"Filters hidden", "Presets selected"}));
    // Not the edit controller: the reset does nothing.
    EXPECT_EQ(persona.get()->resetSettings(), kVXNoErr);
}

// The Portrait sub-view's face strip over a photo of four faces: found
// faces listed unchecked and the first made a bundle (checked); a click on a
// checked face keeps it; "Delete Face" takes a retouched face out of the
// group and the strip in one step, undone in one; a snapshot's removal of a
// face bundle takes its button away instead of listing it as found.
TEST(PortraitSubView, FacesAreFoundListedRetouchedAndDeletedInOneStep) {
    FaceStore store("txsub-");
    ASSERT_TRUE(store.started);
    VXDocOwner photo;
    PCStackDocCtrlrOwner doc(faceDoc("four_faces.jpg", &photo));
    PortraitModule module;
    module.stack = doc.get()->targetPCStackCtrlr();
    ASSERT_NE(module.stack, nullptr);
    QWidget parent;
    auto* header = new TessolPanes(&parent);
    auto* panes = new TessolPanes(&parent);
    TXSubViewOwner sub(new TXSubView());
    ASSERT_EQ(sub.get()->attach(header, panes, &module), kVXNoErr);
    ASSERT_EQ(sub.get()->createOverallPane(false), kVXNoErr);
    ASSERT_NE(sub.get()->addFaceButtonWidget(), nullptr);
    EXPECT_EQ(sub.get()->addFaceButtonWidget()->toolTip(), "Add Face");
    EXPECT_TRUE(sub.get()->faceButtons().isEmpty());
    ASSERT_NE(sub.get()->overallPane(), nullptr);

    ASSERT_EQ(sub.get()->findFaces(), kVXNoErr);
    VXCoreStackGroupPortrait* group = sub.get()->portraitGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(checkedFaces(sub.get()), (QList<bool>{true, false, false, false}));
    EXPECT_EQ(group->bundleCount(), 1);
    EXPECT_EQ(group->foundFaceCount(), 3);
    EXPECT_EQ(module.undo.count(), 1);
    // Found once: a second search adds no button.
    ASSERT_EQ(sub.get()->findFaces(), kVXNoErr);
    EXPECT_EQ(sub.get()->faceButtons().size(), 4);

    TessolToolButton* first = sub.get()->faceButtons()[0];
    VXCoreStackBundlePortrait* face = sub.get()->faceOf(first);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(first->toolTip(), face->displayName());
    // A click on the checked face keeps it checked and targets it.
    module.stack->setTargetBundle(nullptr);
    first->click();
    EXPECT_TRUE(first->isChecked());
    EXPECT_EQ(module.stack->targetBundle(), face);
    EXPECT_EQ(first->styleSheet(), sub.get()->buttonStyleAlt());
    EXPECT_EQ(module.undo.count(), 1);

    // The view makes the retouched face's pane; then its deletion is one
    // step that takes it out of the group and the strip.
    ASSERT_EQ(sub.get()->paneCtrlr()->createPaneForBundle(face, -1, true), kVXNoErr);
    QMenu* menu = sub.get()->createFaceMenu(first, nullptr);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "Delete Face");
    menu->actions()[0]->trigger();
    delete menu;
    EXPECT_EQ(sub.get()->faceButtons().size(), 3);
    EXPECT_EQ(group->bundleCount(), 0);
    EXPECT_EQ(group->foundFaceCount(), 3);
    EXPECT_EQ(module.undo.count(), 2);
    EXPECT_EQ(module.undo.undoText(), "Delete Face");
    module.undo.undo();
    EXPECT_EQ(group->bundleCount(), 1);
    EXPECT_EQ(group->foundFaceCount(), 3);
    ASSERT_NE(sub.get()->buttonOf(face), nullptr);
    EXPECT_TRUE(sub.get()->buttonOf(face)->isChecked());
    EXPECT_EQ(sub.get()->faceButtons().size(), 4);
    module.undo.redo();
    EXPECT_EQ(sub.get()->buttonOf(face), nullptr);
    module.undo.undo();

    // A found face clicked becomes a bundle (one step).
    TessolToolButton* other = sub.get()->faceButtons()[2];
    VXCoreStackBundlePortrait* second = sub.get()->faceOf(other);
    ASSERT_FALSE(other->isChecked());
    other->click();
    EXPECT_TRUE(other->isChecked());
    EXPECT_EQ(group->bundleCount(), 2);
    EXPECT_EQ(group->foundFaceCount(), 2);

    // A snapshot that takes the face away removes its button.
    VXCoreStackBundlePortraitOwner held(second);
    second->AddRef();
    ASSERT_EQ(group->removeNode(second), kVXNoErr);
    VXCoreStackChangeMsg msg(QString::fromLatin1(PCStackCtrlr::kApplySnapShotMsg));
    msg.addChange(VXCoreStackChangeMsg::kChangeRemoved, second);
    module.stack->sendChangeMsg(msg);
    EXPECT_EQ(sub.get()->buttonOf(second), nullptr);
    EXPECT_EQ(sub.get()->faceButtons().size(), 3);
    EXPECT_EQ(group->foundFaceCount(), 2) << "not listed as found";
    // An undo of a face's retouch lists it as found again, unchecked.
    ASSERT_NE(sub.get()->buttonOf(face), nullptr);
    ASSERT_TRUE(sub.get()->buttonOf(face)->isChecked());
    module.undo.undo(); // the second face's retouch: its bundle went with the snapshot
    module.undo.undo(); // the first face's retouch
    EXPECT_EQ(group->bundleCount(), 0);
    ASSERT_NE(sub.get()->buttonOf(face), nullptr);
    EXPECT_FALSE(sub.get()->buttonOf(face)->isChecked());
    EXPECT_EQ(group->foundFaceCount(), 3);
}

// The Effects persona shows the filters and their preview toggle while it
// is current, comes back to the left tab last used in it, and hides both
// again when another persona becomes current ("Filters" stored whenever
// "Presets" is not the tab shown).
TEST(EffectsPersona, ShowsTheFiltersWhileCurrentAndRemembersTheTab) {
    PCPersonaOwner persona(new CXPersona());
    KMFPluginInfo info;
    KMFPluginPersonality personality;
    ASSERT_EQ(persona.get()->describePersonality(&info, &personality), kVXNoErr);
    EXPECT_EQ(personality.personalityID(), VXQtStringFromCF(kVXKMFPluginIDChromix));
    EXPECT_EQ(personality.moduleButtonName(), "Effects");
    EXPECT_FLOAT_EQ(personality.sortOrder(), 1.0f);
    EXPECT_EQ(personality.shortcut(), VXKeySequence::kModuleEffects);
    PCSubView* sub = persona.get()->createSubView();
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->isEffects());
    EXPECT_EQ(sub->tabIndex(), 1);
    sub->Release();

    const QString file = testfiles::tempRoot("cxpersona-") + "/settings.ini";
    KMFSettings store(file, QSettings::IniFormat);
    TabsHost host;
    host.store = &store;
    persona.get()->setHost(&host);
    ASSERT_EQ(persona.get()->show(), kVXNoErr);
    EXPECT_EQ(host.calls,
              (QStringList{"Filters shown", "preview_toggle shown", "Filters selected", "Presets selected"}));
    // Nothing stored yet: no tab is chosen.
    host.calls.clear();
    ASSERT_EQ(persona.get()->restoreState(), kVXNoErr);
    EXPECT_TRUE(host.calls.isEmpty());
    struct Row {
        const char* shownTab;
        const char* stored;
    } rows[] = {{"Presets", "Presets"}, {"Filters", "Filters"}, {"Browse", "Filters"}};
    for (const Row& r : rows) {
        host.selected = r.shownTab;
        host.calls.clear();
        ASSERT_EQ(persona.get()->hide(), kVXNoErr);
        EXPECT_EQ(store.value(VXPreferenceKeys::kEffectsModuleTabNameSelected).toString(), r.stored)
            << r.shownTab;
        EXPECT_TRUE(host.calls.contains("Filters hidden"));
        EXPECT_TRUE(host.calls.contains("preview_toggle hidden"));
        host.calls.clear();
        ASSERT_EQ(persona.get()->restoreState(), kVXNoErr);
        EXPECT_EQ(host.calls, QStringList{QString(r.stored) + " selected"});
    }
}

namespace {

// The host's filters browser, recording where the sub-views send it.
class CategoryBrowser : public IVXPresetBrowser {
public:
    void retainBrowser() override {}
    void releaseBrowser() override {}
    void setMenuClientContext(IVXPresetBrowserMenuContext*) override {}
    void addListener(IVXPresetBrowserListener*) override {}
    void removeListener(IVXPresetBrowserListener*) override {}
    void showTopLevelCategories() override { shown << QStringLiteral("top"); }
    bool showCategoryNamed(const QString& name) override {
        shown << name;
        return true;
    }
    QStringList shown;
};

class BrowserHost : public KMFHost {
public:
    QWidget window;
    CategoryBrowser filters;
    QWidget* mainWindow() override { return &window; }
    IVXPresetBrowser* filterBrowser() override { return &filters; }
};

// The stack's messages reach the panes once the event that sent them is
// over.
void settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    // Widgets let go of later are gone by then.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// A face the user retouches shows its style category ("Portrait") in the
// filters browser once its pane is there, as an effect added shows its own
// and the placeholder filter takes the browser back to its start; a face
// put back by a snapshot (an undo of its deletion, a preset) moves nothing.
TEST(PortraitSubView, AFaceOrFilterComingInShowsItsCategoryInTheFiltersBrowser) {
    FaceStore store("txcat-");
    ASSERT_TRUE(store.started);
    ASSERT_EQ(SXHostConfig::sharedInstance()->loadFromText("<------,01,03,00,------>"), 0);
    BrowserHost host;
    KMFUndoStack undo;
    PCController controller{&undo};
    ASSERT_EQ(controller.activate(&host, nullptr, QString()), kVXNoErr);
    VXDocOwner photo;
    PCStackDocCtrlrOwner doc(faceDoc("four_faces.jpg", &photo));
    ASSERT_EQ(controller.onDocumentReady(doc.get(), QStringLiteral("guid")), kVXNoErr);
    settle();
    auto* portrait =
        dynamic_cast<TXSubView*>(controller.moduleView()->subViewFor(VXQtStringFromCF(kVXKMFPluginIDTovani)));
    ASSERT_NE(portrait, nullptr);
    host.filters.shown.clear();

    // Found faces: the first is retouched (one bundle in).
    ASSERT_EQ(portrait->findFaces(), kVXNoErr);
    settle();
    EXPECT_EQ(host.filters.shown, QStringList{"Portrait"});
    // A found face clicked comes in the same way.
    host.filters.shown.clear();
    TessolToolButton* second = portrait->faceButtons().value(1);
    ASSERT_NE(second, nullptr);
    second->click();
    settle();
    EXPECT_EQ(host.filters.shown, QStringList{"Portrait"});
    // The pane's own insert tells it as well; a face the stack keeps out of
    // its lists does not.
    // (The strip was made again with the panes.)
    VXCoreStackBundlePortrait* face = portrait->faceOf(portrait->faceButtons().value(1));
    ASSERT_NE(face, nullptr);
    host.filters.shown.clear();
    portrait->didInsertPane(face);
    face->setFlag(kVXCoreStackFlagHidden, true);
    portrait->didInsertPane(face);
    face->setFlag(kVXCoreStackFlagHidden, false);
    EXPECT_EQ(host.filters.shown, QStringList{"Portrait"});

    // A snapshot that brings bundles back moves nothing.
    PCStackDocSnapShotOwner shot;
    ASSERT_EQ(doc.get()->createSnapShot(0, {QString::fromLatin1(PCModel::kGroupPortrait)}, shot.out()),
              kVXNoErr);
    host.filters.shown.clear();
    ASSERT_EQ(doc.get()->applySnapShot(0, shot.get()), kVXNoErr);
    settle();
    EXPECT_TRUE(host.filters.shown.isEmpty()) << host.filters.shown.join(',').toStdString();

    // Effects, as the filter picker adds them: a filter shows its style
    // category, the placeholder the start.
    VXCoreStackPaneCtrlr* effects = controller.moduleView()->effectsPanes();
    ASSERT_NE(effects, nullptr);
    ASSERT_EQ(effects->addBundle(QString::fromLatin1(PCModel::kBundleFilmGrain), nullptr, nullptr), kVXNoErr);
    settle();
    ASSERT_EQ(effects->addBundle(QString::fromLatin1(PCModel::kBundleEmpty), nullptr, nullptr), kVXNoErr);
    settle();
    EXPECT_EQ(host.filters.shown, (QStringList{"Film Grain", "top"}));
    (void)controller.deactivate();
}

// A filter of the Effects tab, added as the filter picker adds it, shows
// its mask control in its pane's header: a click makes that filter the
// target, gives it its mask and opens its masking options; a right-click
// opens the Mask menu for it.
TEST(EffectsSubView, AFiltersHeaderHasAMaskButtonThatTargetsItsMask) {
    FaceStore store("txmaskhdr-");
    ASSERT_TRUE(store.started);
    ASSERT_EQ(SXHostConfig::sharedInstance()->loadFromText("<------,01,03,00,------>"), 0);
    for (const char* classID :
         {PCModel::kBundleFilmGrain, PCModel::kBundleEffectsBlackAndWhite, PCModel::kBundleVignette}) {
        SCOPED_TRACE(classID);
        BrowserHost host;
        KMFUndoStack undo;
        PCController controller{&undo};
        ASSERT_EQ(controller.activate(&host, nullptr, QString()), kVXNoErr);
        VXDocOwner photo;
        PCStackDocCtrlrOwner doc(faceDoc("four_faces.jpg", &photo));
        ASSERT_NE(doc.get(), nullptr);
        ASSERT_EQ(controller.onDocumentReady(doc.get(), QStringLiteral("guid")), kVXNoErr);
        settle();
        VXCoreStackPaneCtrlr* effects = controller.moduleView()->effectsPanes();
        ASSERT_NE(effects, nullptr);
        ASSERT_EQ(effects->addBundle(QString::fromLatin1(classID), nullptr, nullptr), kVXNoErr);
        settle();
        VXCoreStackPane* pane = nullptr;
        for (int32_t i = 0; i < effects->paneCount(); ++i)
            if (effects->paneAtIndex(i)->bundle() &&
                effects->paneAtIndex(i)->bundle()->classID() == QLatin1String(classID))
                pane = effects->paneAtIndex(i);
        ASSERT_NE(pane, nullptr);
        VXCoreStackBundle* bundle = pane->bundle();
        auto* frame = qobject_cast<TessolPane*>(pane->parentWidget());
        ASSERT_TRUE(frame && frame->leftHeaderWidget()) << "no mask control in the header";
        TessolToolButton* mask = pane->maskButton();
        ASSERT_NE(mask, nullptr);
        EXPECT_TRUE(frame->leftHeaderWidget()->isAncestorOf(mask));
        ASSERT_NE(pane->optionsWidget(), nullptr);

        controller.setTargetBundle(nullptr);
        mask->click();
        EXPECT_EQ(controller.targetStack()->targetBundle(), bundle);
        EXPECT_TRUE(bundle->maskGroup()) << "the mask button makes the mask";
        EXPECT_TRUE(pane->optionsWidget()->maskingSection()->isVisibleTo(pane->optionsWidget()));

        // The right-click: the Mask menu pops up over the header.
        controller.setTargetBundle(nullptr);
        QStringList shown;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* action : menu->actions())
                    if (!action->isSeparator()) shown << action->text().remove(QLatin1Char('&'));
                menu->close();
            }
        });
        closer.start(10);
        ASSERT_EQ(mask->contextMenuPolicy(), Qt::CustomContextMenu);
        emit mask->customContextMenuRequested(QPoint(2, 2));
        closer.stop();
        EXPECT_EQ(shown.filter(QStringLiteral("Invert Mask")).size(), 1) << shown.join('|').toStdString();
        EXPECT_EQ(controller.targetStack()->targetBundle(), bundle) << "the menu acts on this filter";
        (void)controller.deactivate();
    }
}

// A preset applied in place of the layer's settings brings its groups as
// preset groups (pasted settings do not); the Portrait sub-view showing such
// a group makes its strip anew on every rebuild, where a group of the
// photo's own keeps its buttons and is only rebound.
TEST(PortraitSubView, AGroupAPresetBroughtIsMadeAnewOnRebuild) {
    FaceStore store("txpreset-");
    ASSERT_TRUE(store.started);
    // The settings: the photo's faces, all retouched.
    VXDocOwner presetPhoto;
    PCStackDocCtrlrOwner presetDoc(faceDoc("four_faces.jpg", &presetPhoto));
    ASSERT_NE(presetDoc.get(), nullptr);
    int32_t found = 0;
    ASSERT_EQ(presetDoc.get()->targetPCStackCtrlr()->retouchFacesOfPhoto(&found), kVXNoErr);
    ASSERT_GE(found, 2);
    CFDataRef made = nullptr;
    ASSERT_EQ(presetDoc.get()->createArchive(nullptr, made), kVXNoErr);
    CFRef<CFDataRef> settings(made);

    struct Row {
        bool asPreset;
        bool madeAnew;
    };
    for (const Row& row : {Row{false, false}, Row{true, true}}) {
        SCOPED_TRACE(row.asPreset ? "preset" : "pasted");
        VXDocOwner photo;
        PCStackDocCtrlrOwner doc(faceDoc("four_faces.jpg", &photo));
        ASSERT_NE(doc.get(), nullptr);
        PortraitModule module;
        module.stack = doc.get()->targetPCStackCtrlr();
        PCStackDocSnapShotOwner before, after;
        if (row.asPreset)
            ASSERT_EQ(doc.get()->mergeArchive(0, settings.get(), before.out(), after.out()), kVXNoErr);
        else
            ASSERT_EQ(doc.get()->mergeArchiveFiltered(0, {QString::fromLatin1(PCModel::kGroupPortrait)},
                                                      settings.get()),
                      kVXNoErr);
        VXCoreStackGroupPortrait* group = module.stack->portraitGroup();
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->isPreset(), row.asPreset);

        QWidget parent;
        auto* header = new TessolPanes(&parent);
        auto* panes = new TessolPanes(&parent);
        TXSubViewOwner sub(new TXSubView());
        ASSERT_EQ(sub.get()->attach(header, panes, &module), kVXNoErr);
        ASSERT_EQ(sub.get()->createOverallPane(false), kVXNoErr);
        EXPECT_EQ(sub.get()->groupIsPreset(), row.asPreset);
        ASSERT_EQ(sub.get()->faceButtons().size(), found);
        QList<QPointer<TessolToolButton>> shown;
        for (TessolToolButton* button : sub.get()->faceButtons())
            shown << button;

        ASSERT_EQ(sub.get()->rebuild(false), kVXNoErr);
        settle();
        EXPECT_EQ(sub.get()->faceButtons().size(), found);
        EXPECT_FALSE(checkedFaces(sub.get()).contains(false));
        for (const QPointer<TessolToolButton>& button : shown)
            EXPECT_EQ(button.isNull(), row.madeAnew);
        sub.get()->clear();
        // The preset's undo puts back the photo's own groups.
        if (row.asPreset) {
            ASSERT_EQ(doc.get()->applySnapShot(0, before.get()), kVXNoErr);
            EXPECT_FALSE(module.stack->portraitGroup() && module.stack->portraitGroup()->isPreset());
        }
    }
}

namespace {

using RSSubViewOwner = VXHandle<RSSubView*, VXCoreRelease<RSSubView>>;

// A module whose signal hub records the tools it is asked to select.
class ToolSignals : public QObject {
    Q_OBJECT
public:
    QStringList selected;

public slots:
    void selectPanAndZoomTool() { selected << "pan and zoom"; }
};

class SkyModule : public PortraitModule {
public:
    QObject* emitter() override { return &hub; }
    ToolSignals hub;
};

// The settings of a photo with a sky: the sky group holding one sky bundle.
CFRef<CFDataRef> skySettings() {
    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    EXPECT_EQ(doc.get()->initializeWithEmptyLayer(VXRect{0, 0, 32, 24}, 1), kVXNoErr);
    VXCoreStackBundle* sky = nullptr;
    EXPECT_EQ(
        doc.get()->targetPCStackCtrlr()->insertBundle(PCModel::kGroupSky, PCModel::kBundleSky, -1, &sky),
        kVXNoErr);
    CFDataRef made = nullptr;
    EXPECT_EQ(doc.get()->createArchive(nullptr, made), kVXNoErr);
    return CFRef<CFDataRef>(made);
}

// The bundles the sub-view's panes are bound to, in order.
QList<VXCoreStackBundle*> paneBundles(PCSubView* sub) {
    QList<VXCoreStackBundle*> bundles;
    for (int32_t i = 0; i < sub->paneCtrlr()->paneCount(); ++i)
        bundles << sub->paneCtrlr()->paneAtIndex(i)->bundle();
    return bundles;
}

QList<VXCoreStackBundle*> groupBundles(VXCoreStackGroup* group) {
    QList<VXCoreStackBundle*> bundles;
    for (int32_t i = 0; group && i < group->bundleCount(); ++i)
        bundles << group->bundleAtIndex(i);
    return bundles;
}

} // namespace

// The Sky persona describes itself, makes the Sky sub-view and arranges the
// host's tabs when it becomes current; the sub-view shows a pane for each
// bundle of the photo's sky group, makes no sky group of its own for a
// photo without one, and the last sky pane removed selects pan and zoom.
TEST(SkySubView, ThePersonaMakesItAndItShowsThePanesOfTheSkyGroup) {
    FaceStore store("rssub-");
    ASSERT_TRUE(store.started);
    PCPersonaOwner persona(new RSPersona());
    KMFPluginInfo info;
    KMFPluginPersonality personality;
    ASSERT_EQ(persona.get()->describePersonality(&info, &personality), kVXNoErr);
    EXPECT_EQ(personality.pluginID(), VXQtStringFromCF(kVXKMFPluginIDProcess));
    EXPECT_EQ(personality.personalityID(), VXQtStringFromCF(kVXKMFPluginIDReplaceSky));
    EXPECT_EQ(personality.moduleButtonName(), "Sky");
    EXPECT_EQ(personality.shortcut(), VXKeySequence::kModuleReplaceSky);
    EXPECT_FLOAT_EQ(personality.sortOrder(), 1.5f);
    TabsHost host;
    persona.get()->setHost(&host);
    EXPECT_EQ(persona.get()->show(), kVXNoErr);
    EXPECT_EQ(host.calls, (QStringList{"Filters hidden", "Presets selected"}));
    EXPECT_EQ(persona.get()->resetSettings(), kVXNoErr); // not the edit controller: nothing

    RSSubViewOwner sub(dynamic_cast<RSSubView*>(persona.get()->createSubView()));
    ASSERT_NE(sub.get(), nullptr);
    EXPECT_TRUE(sub.get()->isSky());
    EXPECT_TRUE(sub.get()->isOverallPaneSelectable());
    EXPECT_EQ(sub.get()->tabIndex(), 6);
    EXPECT_EQ(sub.get()->groupId(), PCModel::kGroupSky);
    EXPECT_TRUE(sub.get()->handlesGroup(QString::fromLatin1(PCModel::kGroupSky)));
    EXPECT_FALSE(sub.get()->handlesGroup(QString::fromLatin1(PCModel::kGroupEffects)));

    // A photo without a sky: no pane, and no group made for it.
    Stack photo;
    SkyModule module;
    module.stack = photo.stack;
    QWidget parent;
    auto* header = new TessolPanes(&parent);
    auto* panes = new TessolPanes(&parent);
    ASSERT_EQ(sub.get()->attach(header, panes, &module), kVXNoErr);
    ASSERT_EQ(sub.get()->createOverallPane(false), kVXNoErr);
    EXPECT_TRUE(sub.get()->isPopulated());
    EXPECT_EQ(sub.get()->paneCtrlr()->paneCount(), 0);
    EXPECT_EQ(sub.get()->overallPane(), nullptr);
    EXPECT_EQ(photo.stack->skyGroup(), nullptr);

    // Two skies: a movable, selectable pane for each, in the group's order.
    VXCoreStackBundle *first = nullptr, *second = nullptr;
    ASSERT_EQ(photo.stack->insertBundle(PCModel::kGroupSky, PCModel::kBundleSky, -1, &first), kVXNoErr);
    ASSERT_EQ(photo.stack->insertBundle(PCModel::kGroupSky, PCModel::kBundleSky, -1, &second), kVXNoErr);
    ASSERT_EQ(sub.get()->clear(), kVXNoErr);
    ASSERT_EQ(sub.get()->reattach(), kVXNoErr);
    ASSERT_EQ(sub.get()->createOverallPane(true), kVXNoErr);
    EXPECT_EQ(paneBundles(sub.get()), (QList<VXCoreStackBundle*>{first, second}));
    EXPECT_STREQ(sub.get()->paneCtrlr()->paneAtIndex(0)->metaObject()->className(), "VXCoreStackPaneSky");
    EXPECT_EQ(panes->paneCount(), 2);
    EXPECT_TRUE(panes->arePanesMoveable());
    EXPECT_FALSE(sub.get()->groupIsPreset());
    // Populated once per attach and clear.
    ASSERT_EQ(sub.get()->createOverallPane(true), kVXNoErr);
    EXPECT_EQ(sub.get()->paneCtrlr()->paneCount(), 2);

    // The first removal leaves a sky; the last selects pan and zoom.
    ASSERT_EQ(sub.get()->removePane(first), kVXNoErr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(module.hub.selected.isEmpty());
    ASSERT_EQ(sub.get()->removePane(second), kVXNoErr);
    QCoreApplication::processEvents();
    EXPECT_EQ(module.hub.selected, QStringList{"pan and zoom"});
    EXPECT_EQ(sub.get()->removePane(nullptr), kVXErrNullObject);
    sub.get()->clear();
}

// A sky group an applied preset brought (pasted settings bring the photo's
// own kind) is made anew on every rebuild: its panes then stand for the
// bundles the group holds now, where a group of the photo's own keeps its
// panes and only rebinds them.
TEST(SkySubView, AGroupAPresetBroughtIsMadeAnewOnRebuild) {
    FaceStore store("rsrebuild-");
    ASSERT_TRUE(store.started);
    CFRef<CFDataRef> settings = skySettings();
    ASSERT_NE(settings.get(), nullptr);
    struct Row {
        bool asPreset;
        bool madeAnew;
    };
    for (const Row& row : {Row{false, false}, Row{true, true}}) {
        SCOPED_TRACE(row.asPreset ? "preset" : "pasted");
        Stack photo;
        SkyModule module;
        module.stack = photo.stack;
        PCStackDocSnapShotOwner before, after;
        if (row.asPreset)
            ASSERT_EQ(photo.doc.get()->mergeArchive(0, settings.get(), before.out(), after.out()), kVXNoErr);
        else
            ASSERT_EQ(photo.doc.get()->mergeArchiveFiltered(0, {QString::fromLatin1(PCModel::kGroupSky)},
                                                            settings.get()),
                      kVXNoErr);
        VXCoreStackGroup* group = photo.stack->skyGroup();
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->bundleCount(), 1);
        EXPECT_EQ(group->isPreset(), row.asPreset);

        QWidget parent;
        auto* header = new TessolPanes(&parent);
        auto* panes = new TessolPanes(&parent);
        RSSubViewOwner sub(new RSSubView());
        ASSERT_EQ(sub.get()->attach(header, panes, &module), kVXNoErr);
        ASSERT_EQ(sub.get()->createOverallPane(false), kVXNoErr);
        ASSERT_EQ(sub.get()->activate(), kVXNoErr);
        EXPECT_EQ(sub.get()->groupIsPreset(), row.asPreset);
        ASSERT_EQ(paneBundles(sub.get()), groupBundles(group));
        QPointer<VXCoreStackPane> shown = sub.get()->paneCtrlr()->paneAtIndex(0);

        ASSERT_EQ(sub.get()->rebuild(false), kVXNoErr);
        settle();
        EXPECT_EQ(shown.isNull(), row.madeAnew);
        EXPECT_EQ(paneBundles(sub.get()), groupBundles(photo.stack->skyGroup()));
        EXPECT_EQ(panes->paneCount(), 1) << "shown once";
        EXPECT_TRUE(sub.get()->isShown());
        if (row.asPreset) {
            // The preset's undo puts back the photo's own (no) sky; the
            // rebuild after it shows no pane and no longer makes anew.
            ASSERT_EQ(photo.doc.get()->applySnapShot(0, before.get()), kVXNoErr);
            ASSERT_EQ(sub.get()->rebuild(false), kVXNoErr);
            settle();
            EXPECT_EQ(sub.get()->paneCtrlr()->paneCount(),
                      int32_t(groupBundles(photo.stack->skyGroup()).size()));
            EXPECT_FALSE(sub.get()->groupIsPreset());
        }
        sub.get()->clear();
    }
}

// In the edit module the Sky tab is the Sky persona's sub-view; a preset
// with a sky applied to a photo shows the preset's sky in its pane, and the
// view's later rebuilds make the sub-view anew through its rebuild.
TEST(SkySubView, APresetWithASkyAppliedInTheModuleRebuildsTheSkyTab) {
    FaceStore store("rspreset-");
    ASSERT_TRUE(store.started);
    ASSERT_EQ(SXHostConfig::sharedInstance()->loadFromText("<------,01,03,00,------>"), 0);
    CFRef<CFDataRef> settings = skySettings();
    BrowserHost host;
    KMFUndoStack undo;
    PCController controller{&undo};
    ASSERT_EQ(controller.activate(&host, nullptr, QString()), kVXNoErr);
    EXPECT_NE(dynamic_cast<RSPersona*>(controller.personaWithID(VXQtStringFromCF(kVXKMFPluginIDReplaceSky))),
              nullptr);
    VXDocOwner photo;
    PCStackDocCtrlrOwner doc(faceDoc("four_faces.jpg", &photo));
    ASSERT_EQ(controller.onDocumentReady(doc.get(), QStringLiteral("guid")), kVXNoErr);
    settle();
    auto* sky = dynamic_cast<RSSubView*>(
        controller.moduleView()->subViewFor(VXQtStringFromCF(kVXKMFPluginIDReplaceSky)));
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->paneCtrlr()->paneCount(), 0);

    PCStackDocSnapShotOwner before, after;
    // As the apply-preset command merges it; the panes follow once the
    // command is done.
    ASSERT_EQ(doc.get()->mergeArchive(0, settings.get(), before.out(), after.out()), kVXNoErr);
    controller.moduleView()->rebuildPanes();
    settle();
    PCStackCtrlr* stack = doc.get()->targetPCStackCtrlr();
    ASSERT_NE(stack->skyGroup(), nullptr);
    EXPECT_TRUE(sky->groupIsPreset());
    ASSERT_EQ(paneBundles(sky), groupBundles(stack->skyGroup()));
    ASSERT_EQ(sky->panes()->paneCount(), 1);
    QPointer<VXCoreStackPane> shown = sky->paneCtrlr()->paneAtIndex(0);
    controller.moduleView()->rebuildPanes();
    settle();
    EXPECT_TRUE(shown.isNull()) << "made anew";
    EXPECT_EQ(paneBundles(sky), groupBundles(stack->skyGroup()));
    EXPECT_EQ(sky->panes()->paneCount(), 1);

    // Undone: the photo's own settings, no sky pane.
    ASSERT_EQ(doc.get()->applySnapShot(0, before.get()), kVXNoErr);
    settle();
    EXPECT_FALSE(sky->groupIsPreset());
    EXPECT_EQ(sky->paneCtrlr()->paneCount(), int32_t(groupBundles(stack->skyGroup()).size()));
    (void)controller.deactivate();
}

namespace {

// A preset applied as the edit module's command applies it: merged on the
// first redo, the snapshots after; each step ends with the panes rebuilt
// inside it, as the controller rebuilds them when the settings were replaced.
class PresetStep : public QUndoCommand {
public:
    PresetStep(PCStackDocCtrlr* doc, CFDataRef settings, PCView* view)
        : QUndoCommand("Apply Preset"), mDoc(doc), mSettings(settings), mView(view) {}
    void redo() override {
        if (!mBefore.get())
            EXPECT_EQ(mDoc->mergeArchive(0, mSettings, mBefore.out(), mAfter.out()), kVXNoErr);
        else
            EXPECT_EQ(mDoc->applySnapShot(0, mAfter.get()), kVXNoErr);
        mView->rebuildPanes();
    }
    void undo() override {
        EXPECT_EQ(mDoc->applySnapShot(0, mBefore.get()), kVXNoErr);
        mView->rebuildPanes();
    }

private:
    PCStackDocCtrlr* mDoc;
    CFDataRef mSettings;
    PCView* mView;
    PCStackDocSnapShotOwner mBefore, mAfter;
};

} // namespace

// The Sky tab shown for a photo whose sky a preset brought replaces
// nothing; the preset undone leaves the photo without a sky (the tab does
// not lay one in, least of all a step pushed into the middle of the undo),
// and the preset can be redone.
TEST(SkySubView, UndoingAPresetWithASkyLeavesThePhotoAsTheUndoLeftIt) {
    FaceStore store("rsundo-");
    ASSERT_TRUE(store.started);
    ASSERT_EQ(SXHostConfig::sharedInstance()->loadFromText("<------,01,03,00,------>"), 0);
    CFRef<CFDataRef> settings = skySettings();
    BrowserHost host;
    KMFUndoStack undo;
    PCController controller{&undo};
    ASSERT_EQ(controller.activate(&host, nullptr, QString()), kVXNoErr);
    VXDocOwner photo;
    PCStackDocCtrlrOwner doc(faceDoc("four_faces.jpg", &photo));
    ASSERT_EQ(controller.onDocumentReady(doc.get(), QStringLiteral("guid")), kVXNoErr);
    settle();
    PCView* view = controller.moduleView();
    auto* sky = dynamic_cast<RSSubView*>(view->subViewFor(VXQtStringFromCF(kVXKMFPluginIDReplaceSky)));
    ASSERT_NE(sky, nullptr);
    undo.push(new PresetStep(doc.get(), settings.get(), view));
    settle();
    ASSERT_EQ(sky->paneCtrlr()->paneCount(), 1);
    const QList<VXCoreStackBundle*> brought = groupBundles(doc.get()->targetPCStackCtrlr()->skyGroup());

    view->selectPersona(VXQtStringFromCF(kVXKMFPluginIDReplaceSky));
    settle();
    ASSERT_EQ(view->selectedTab(), "Sky");
    EXPECT_EQ(undo.count(), 1) << "the preset's sky is not replaced";
    EXPECT_EQ(groupBundles(doc.get()->targetPCStackCtrlr()->skyGroup()), brought);

    undo.undo();
    settle();
    EXPECT_EQ(undo.count(), 1);
    EXPECT_EQ(undo.index(), 0);
    EXPECT_TRUE(undo.canRedo());
    EXPECT_TRUE(groupBundles(doc.get()->targetPCStackCtrlr()->skyGroup()).isEmpty());
    EXPECT_EQ(sky->paneCtrlr()->paneCount(), 0);
    undo.redo();
    settle();
    EXPECT_EQ(sky->paneCtrlr()->paneCount(), 1);
    EXPECT_TRUE(sky->groupIsPreset());
    (void)controller.deactivate();
}

namespace {

// A landscape photo (a blue sky over textured hills) as the edit module
// opens one.
PCStackDocCtrlr* landscapeDoc(VXDocOwner* photo) {
    QImage land(240, 160, QImage::Format_RGB32);
    for (int y = 0; y < land.height(); ++y)
        for (int x = 0; x < land.width(); ++x) {
            const double hz = 64 + 9 * std::sin(x * 0.03);
            if (y < hz) {
                const double t = y / hz;
                land.setPixelColor(x, y, QColor(int(50 + 120 * t), int(100 + 100 * t), int(205 + 40 * t)));
            } else {
                const int v = int(70 + 40 * std::sin(x * 0.9) * std::cos(y * 0.7) + (x * 7 + y * 13) % 23);
                land.setPixelColor(x, y, QColor(v * 6 / 10, v, v * 4 / 10));
            }
        }
    const QString path = testfiles::tempRoot("rsland-") + "/land.jpg";
    EXPECT_TRUE(land.save(path, "JPEG", 95));
    EXPECT_EQ(VXImageFormatCreateDocFromFile(path.toUtf8().constData(), nullptr, nullptr, photo->out()),
              kVXNoErr);
    PCStackDocCtrlr* made = nullptr;
    EXPECT_EQ(VXCoreStackDocBuilder::makeDocCtrlr(photo->get(), nullptr, VXExploreKey(), 2, false, true,
                                                  false, nullptr, &made),
              kVXNoErr);
    return made;
}

// The modal progress as its run begins: what it shows, over which window.
struct ShownProgress {
    bool seen = false;
    QString title, text;
    bool modal = false, cancellable = false;
    QWidget* over = nullptr;
};

} // namespace

// The Sky tab's replacement looks for the sky under the shared modal
// progress, "Swapping Sky..." over the active window with a Cancel button.
// Run to its end it is one "Replace Sky" step; cancelled, it ends with 1007
// (not logged) and leaves the photo, its settings and the undo stack as
// they were (no step, no sky, no empty sky group).
TEST(SkySubView, TheReplacementRunsUnderTheModalProgressAndItsCancelLeavesThePhoto) {
    FaceStore store("rsprogress-");
    ASSERT_TRUE(store.started);
    QWidget window;
    window.resize(400, 300);
    window.show();
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    struct Row {
        const char* name;
        bool cancel;
    };
    for (const Row& row : {Row{"run to its end", false}, Row{"cancelled", true}}) {
        SCOPED_TRACE(row.name);
        QApplication::setActiveWindow(&window);
        VXDocOwner photo;
        PCStackDocCtrlrOwner doc(landscapeDoc(&photo));
        ASSERT_NE(doc.get(), nullptr);
        SkyModule module;
        module.stack = doc.get()->targetPCStackCtrlr();
        const QByteArray before = rendered(doc.get());
        CFDataRef archived = nullptr;
        ASSERT_EQ(doc.get()->createArchive(nullptr, archived), kVXNoErr);
        CFRef<CFDataRef> settingsBefore(archived);

        ShownProgress shown;
        const QMetaObject::Connection starting =
            QObject::connect(progress, &TessolProgressMgr::runStarting, [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* dialog = qobject_cast<QProgressDialog*>(w); dialog && !shown.seen) {
                        shown.seen = true;
                        shown.title = dialog->windowTitle();
                        shown.text = dialog->labelText();
                        shown.modal = dialog->windowModality() != Qt::NonModal;
                        shown.over = dialog->parentWidget();
                        QPushButton* cancel = dialog->findChild<QPushButton*>();
                        shown.cancellable = cancel && cancel->isEnabled();
                        // The user's Cancel, while the sky is being looked for.
                        if (row.cancel && cancel) cancel->click();
                    }
            });
        scalora_test::LogCapture log;
        RSSubViewOwner sub(new RSSubView());
        const VXResult err = sub.get()->replaceSky(&module);
        QObject::disconnect(starting);
        settle();

        EXPECT_TRUE(shown.seen);
        EXPECT_EQ(shown.text, "Swapping Sky...");
        EXPECT_EQ(shown.title, "Swapping Sky...");
        EXPECT_TRUE(shown.modal);
        EXPECT_TRUE(shown.cancellable);
        EXPECT_EQ(shown.over, &window);
        EXPECT_FALSE(progress->progressRunning());
        PCStackCtrlr* stack = doc.get()->targetPCStackCtrlr();
        if (row.cancel) {
            EXPECT_EQ(err, kVXErrCancelled);
            EXPECT_FALSE(log.contains("1007")) << "a cancel is not logged";
            EXPECT_EQ(module.undo.count(), 0);
            EXPECT_EQ(stack->skyGroup(), nullptr);
            EXPECT_EQ(rendered(doc.get()), before);
            CFDataRef after = nullptr;
            ASSERT_EQ(doc.get()->createArchive(nullptr, after), kVXNoErr);
            CFRef<CFDataRef> settingsAfter(after);
            EXPECT_TRUE(CFEqual(settingsAfter.get(), settingsBefore.get()));
        } else {
            EXPECT_EQ(err, kVXNoErr);
            ASSERT_EQ(module.undo.count(), 1);
            EXPECT_EQ(module.undo.text(0), "Replace Sky");
            ASSERT_NE(stack->skyGroup(), nullptr);
            EXPECT_EQ(stack->skyGroup()->bundleCount(), 1);
        }
    }
}

#include "test_stackgroups.moc"
