// The crop tool over an offscreen view and a real edit stack: synthetic
// pointer and key input on its layer, presets, commits and the guards.
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "SXCropOptionsBar.h"
#include "SXCropToolCtrlr2.h"
#include "SXCursorChanger.h"
#include "SXToolManager.h"
#include "StackTestSupport.h"
#include "log_capture.h"
#include "sxsettings.h"
#include "vx/corefoundation/CFDictionary.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"

namespace {

using stacktest::kTestCrop;
using stacktest::makeImage;
using stacktest::makeStack;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A photo of w x h pixels in a 400 x 300 view, the crop tool on it with its
// own presets service. A 400 x 300 photo fits at 1.0, so view points are
// image pixels.
struct Rig {
    QTemporaryDir dir;
    VXCoreView view;
    VXCoreViewController controller;
    SXCursorChanger changer{&view};
    KMFCropPresets presets{dir.filePath("CropPresets.json")};
    VXCoreStackCtrlr* stack = nullptr;
    SXCropToolCtrlr2* tool = new SXCropToolCtrlr2;

    Rig(int w = 400, int h = 300, const QImage& shown = QImage()) {
        view.resize(400, 300);
        controller.setView(&view);
        QImage image = shown;
        if (image.isNull()) {
            image = QImage(w, h, QImage::Format_RGB32);
            image.fill(QColor(90, 120, 150));
        }
        controller.setImage(image);
        VXImageRef pixels = makeImage(w, h, 3, 0, [](int32_t x, int32_t y, int32_t) { return (x + y) * 50; });
        stack = makeStack(pixels, {kTestCrop});
        VXImageRelease(pixels);
        tool->setPresetsService(&presets);
        tool->mLegacySettings = true;
        tool->mPushesUndo = false;
        EXPECT_EQ(kVXNoErr, tool->Init(&changer, nullptr, &controller));
        tool->setStackCtrlr(stack);
        tool->SetEnabled(true);
        tool->SetVisible(true);
        tool->beginCrop(1);
    }
    ~Rig() {
        tool->Release();
        stack->Release();
    }
    // A crop of its own, the whole photo as the anchor, freeform.
    void crop(VXRectF rect, float angle = 0, bool locked = false) {
        ASSERT_TRUE(tool->setCropState(angle, rect, tool->stackCtrlr()->origImageRectAt100(), 0, 0, 100, 300,
                                       1, locked, 0, KMFCropPresets::kFreeform, 0));
    }
    void mouse(QEvent::Type type, QPointF at) {
        QMouseEvent event(type, at, view.mapToGlobal(at.toPoint()), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton
                                                             : Qt::MouseButtons(Qt::LeftButton),
                          Qt::NoModifier);
        controller.dispatchViewEvent(&event);
    }
    void drag(std::initializer_list<QPointF> path) {
        const QPointF* p = path.begin();
        mouse(QEvent::MouseMove, *p); // the layer learns the part under the pointer
        mouse(QEvent::MouseButtonPress, *p);
        for (++p; p != path.end(); ++p)
            mouse(QEvent::MouseMove, *p);
        mouse(QEvent::MouseButtonRelease, *(path.end() - 1));
    }
    void key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, mods);
        controller.dispatchViewEvent(&press);
        QKeyEvent release(QEvent::KeyRelease, key, mods);
        controller.dispatchViewEvent(&release);
    }
    int presetIndex(const QString& category, const QString& name) const {
        QList<KMFCropToolData> list;
        presets.presetsInCategory(category, &list);
        for (int i = 0; i < list.size(); ++i)
            if (list[i].name() == name) return i;
        return -1;
    }
};

::testing::AssertionResult rectNear(const VXRectF& expected, const VXRectF& actual, float tolerance = 0.05f) {
    if (std::fabs(expected.x - actual.x) <= tolerance && std::fabs(expected.y - actual.y) <= tolerance &&
        std::fabs(expected.width - actual.width) <= tolerance &&
        std::fabs(expected.height - actual.height) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "expected (" << expected.x << ", " << expected.y << ", " << expected.width << ", "
           << expected.height << ") got (" << actual.x << ", " << actual.y << ", " << actual.width << ", "
           << actual.height << ")";
}

} // namespace

TEST(CropTool, TheToolManagerMakesItWithItsLayerAndBar) {
    VXCoreView view;
    VXCoreViewController controller;
    controller.setView(&view);
    SXToolManager* manager = new SXToolManager;
    manager->Init(nullptr);
    manager->SetViewController(&controller);
    auto* tool = dynamic_cast<SXCropToolCtrlr2*>(manager->ToolForName(kKMFPreviewerToolCrop2));
    ASSERT_NE(nullptr, tool);
    EXPECT_EQ(QStringLiteral("Crop Tool"), tool->objectName());
    EXPECT_EQ(QStringLiteral("Crop Tool"), controller.toolLayerName(tool->cropLayer()));
    EXPECT_NE(nullptr, qobject_cast<SXCropOptionsBar*>(tool->optionsBar()));
    EXPECT_EQ(tool->optionsBar(), tool->optionsBar());
    manager->Release();
}

TEST(CropTool, ASessionOverAStackWithoutCropStartsWithTheWholePhoto) {
    Rig rig(400, 300);
    EXPECT_TRUE(rectNear(VXRectF{0, 0, 400, 300}, rig.tool->cropRect()));
    EXPECT_EQ(0.0f, rig.tool->angle());
    EXPECT_EQ(KMFCropPresets::kFreeform, [&] {
        QString c;
        rig.tool->presetInfo(&c, nullptr);
        return c;
    }());
    EXPECT_FALSE(rig.tool->isCropped());
}

TEST(CropTool, DragsOnHandlesAndInside) {
    struct Case {
        const char* what;
        VXRectF start;
        bool locked;
        QPointF from, to;
        uint32_t grabbed;
        VXRectF expected;
    };
    const VXRectF box{100, 75, 200, 150};
    const Case cases[] = {
        // In a fitted view the part held follows the pointer: a side or
        // corner by the pointer's way, the opposite ones stay.
        {"right side", box, false, {300, 150}, {310, 150}, kVXCropHandleRight, {100, 75, 210, 150}},
        {"top-left corner", box, false, {100, 75}, {90, 65}, kVXCropHandleTopLeft, {90, 65, 210, 160}},
        {"bottom side", box, false, {200, 225}, {200, 230}, kVXCropHandleBottom, {100, 75, 200, 155}},
        // Inside: the frame moves with the pointer.
        {"inside", box, false, {200, 150}, {210, 150}, kVXCropHandleDrag, {110, 75, 200, 150}},
        // Locked at 3 x 2: the right side adds 10 x 6.7, centred vertically.
        {"locked right side",
         {100, 100, 150, 100},
         true,
         {250, 150},
         {260, 150},
         kVXCropHandleRight,
         {100, 96.67f, 160, 106.67f}},
        // A resize that would leave the photo is refused.
        {"past the photo", box, false, {300, 150}, {420, 150}, kVXCropHandleRight, box},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.crop(c.start, 0, c.locked);
        rig.mouse(QEvent::MouseMove, c.from);
        EXPECT_EQ(c.grabbed, rig.tool->grabCode());
        rig.drag({c.from, c.to});
        EXPECT_TRUE(rectNear(c.expected, rig.tool->cropRect(), 0.1f));
        EXPECT_TRUE(rectNear(rig.tool->cropRect(), rig.tool->cropLayer()->cropRect()));
    }
}

// The handle held stays under the pointer on screen, fitted (nothing pans)
// and zoomed in (the view pans to the crop's centre after each step).
TEST(CropTool, AHandleStaysUnderThePointerFittedAndZoomedIn) {
    for (const float mag : {0.0f, 2.0f}) {
        SCOPED_TRACE(mag);
        Rig rig;
        const VXRectF box{150, 110, 100, 80};
        rig.crop(box);
        if (mag != 0) {
            rig.controller.zoomToMag(mag, false);
            rig.controller.setViewCenterRI(QPointF(200, 150));
        }
        VXCoreViewCropLayer* layer = rig.tool->cropLayer();
        const QPointF right = layer->imageToLocal(QPointF(250, 150));
        const QPointF left = layer->imageToLocal(QPointF(150, 150));
        const QPointF to = right + QPointF(24, 0);
        rig.drag({right, right + QPointF(8, 0), right + QPointF(16, 0), to});
        const VXRectF r = rig.tool->cropRect();
        EXPECT_NEAR(to.x(), layer->imageToLocal(QPointF(r.x + r.width, r.y + r.height / 2)).x(), 1.0);
        if (mag == 0) {
            EXPECT_NEAR(left.x(), layer->imageToLocal(QPointF(r.x, r.y + r.height / 2)).x(), 0.5);
            EXPECT_NEAR(124.0f, r.width, 0.1f);
        }
        EXPECT_NEAR(80.0f, r.height, 0.01f);
    }
}

TEST(CropTool, TurningOutsideTheFrameRotatesAboutItsCentreWithinTheTurnedPhoto) {
    Rig rig;
    const VXRectF box{100, 75, 200, 150};
    rig.crop(box);
    // From straight left of the centre to 50 pixels higher: atan(50 / 150).
    rig.drag({{50, 150}, {50, 100}});
    EXPECT_NEAR(18.435f, rig.tool->angle(), 0.01f);
    VXRectF r = rig.tool->cropRect();
    EXPECT_NEAR(200.0f, r.x + r.width / 2, 0.01f);
    EXPECT_NEAR(150.0f, r.y + r.height / 2, 0.01f);
    // Inside the turned photo: the strict test keeps it (a fit touches the
    // photo's edge, so it is taken a hair smaller against rounding).
    const VXRectF outside{-1, -1, 1, 1};
    const auto hair = [](VXRectF q) {
        return VXRectF{q.x + q.width * 0.0005f, q.y + q.height * 0.0005f, q.width * 0.999f,
                       q.height * 0.999f};
    };
    EXPECT_TRUE(rectNear(hair(r), rig.tool->constrainCropRect(hair(r), r, outside, rig.tool->angle(), true)));

    // A larger turn stops at 45 degrees and shrinks a large frame to fit.
    const VXRectF large{40, 30, 320, 240};
    rig.crop(large);
    rig.drag({{20, 150}, {120, 0}});
    EXPECT_FLOAT_EQ(45.0f, rig.tool->angle());
    r = rig.tool->cropRect();
    EXPECT_LT(r.width, large.width);
    EXPECT_NEAR(r.height / r.width, large.height / large.width, 0.001f);
    EXPECT_TRUE(rectNear(hair(r), rig.tool->constrainCropRect(hair(r), r, outside, 45.0f, true)));
    // ... and a frame the size of the one before the turn would stick out.
    EXPECT_TRUE(rectNear(outside, rig.tool->constrainCropRect(large, large, outside, 45.0f, true)));
    EXPECT_FALSE(rig.tool->isRotating()); // guides end with the gesture
}

TEST(CropTool, ALevelLineTurnsThePhotoAgainstIt) {
    struct Case {
        double lineDegrees;
        float expectedAngle;
    };
    for (const Case& c : {Case{10, -10}, Case{-10, 10}}) {
        SCOPED_TRACE(c.lineDegrees);
        Rig rig;
        rig.crop({100, 75, 200, 150});
        rig.tool->setLevel(true);
        const double t = std::tan(c.lineDegrees * M_PI / 180.0);
        rig.drag({{100, 150}, {150, 150 + 50 * t}, {200, 150 + 100 * t}});
        EXPECT_NEAR(c.expectedAngle, rig.tool->angle(), 0.01f);
        EXPECT_FALSE(rig.tool->isLevelMode());
    }
}

TEST(CropTool, KeysNudgeTurnApplyAndCancel) {
    struct Case {
        const char* what;
        int key;
        Qt::KeyboardModifiers mods;
        float startAngle;
        float dx, dy, angle;
    };
    const Case cases[] = {
        {"right", Qt::Key_Right, Qt::NoModifier, 0, 1, 0, 0},
        {"shift right", Qt::Key_Right, Qt::ShiftModifier, 0, 10, 0, 0},
        {"left", Qt::Key_Left, Qt::NoModifier, 0, -1, 0, 0},
        {"up", Qt::Key_Up, Qt::NoModifier, 0, 0, -1, 0},
        {"shift down", Qt::Key_Down, Qt::ShiftModifier, 0, 0, 10, 0},
        // Alt turns by a degree, without the 45-degree limit.
        {"alt left", Qt::Key_Left, Qt::AltModifier, 0, 0, 0, -1},
        {"alt left past the limit", Qt::Key_Left, Qt::AltModifier, -45, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        const VXRectF box{150, 110, 100, 80};
        rig.crop(box, c.startAngle);
        rig.key(c.key, c.mods);
        EXPECT_TRUE(
            rectNear(VXRectF{box.x + c.dx, box.y + c.dy, box.width, box.height}, rig.tool->cropRect()));
        EXPECT_FLOAT_EQ(c.startAngle + c.angle, rig.tool->angle());
    }

    Rig rig;
    QSignalSpy about(rig.tool, &SXCropToolCtrlr2::aboutToApplyCropSignal);
    QSignalSpy apply(rig.tool, &SXCropToolCtrlr2::applyCropSignal);
    QSignalSpy reset(rig.tool, &SXCropToolCtrlr2::resetCropSignal);
    rig.key(Qt::Key_Return);
    rig.key(Qt::Key_Escape);
    EXPECT_EQ(1, about.count());
    EXPECT_EQ(1, apply.count());
    EXPECT_EQ(1, reset.count());
    // A nudge that would leave the photo changes nothing.
    rig.crop({0, 0, 100, 100});
    rig.key(Qt::Key_Left);
    EXPECT_TRUE(rectNear(VXRectF{0, 0, 100, 100}, rig.tool->cropRect()));
}

TEST(CropTool, SizePresetsFollowThePhotosOrientation) {
    struct Case {
        int w, h;
        const char* category;
        const char* preset;
        float targetW, targetH;
        VXRectF rect;
    };
    const Case cases[] = {
        // 4 x 6 inches at 300 pixels per inch: the long side follows the photo.
        {600, 400, "Photo", "4 x 6 in", 1800, 1200, {0, 0, 600, 400}},
        {400, 600, "Photo", "4 x 6 in", 1200, 1800, {0, 0, 400, 600}},
        {500, 500, "Photo", "4 x 6 in", 1200, 1800, {83.33f, 0, 333.33f, 500}},
        // A ratio 2 x 3: 3 x 2 on a landscape photo, kept on a square one.
        {600, 400, "Ratio", "2 x 3", 3, 2, {0, 0, 600, 400}},
        {400, 600, "Ratio", "2 x 3", 2, 3, {0, 0, 400, 600}},
        {500, 500, "Ratio", "2 x 3", 2, 3, {83.33f, 0, 333.33f, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.preset) + " on " + std::to_string(c.w) + "x" + std::to_string(c.h));
        Rig rig(c.w, c.h);
        const int index = rig.presetIndex(c.category, c.preset);
        ASSERT_GE(index, 0);
        rig.tool->applyPreset(c.category, index);
        EXPECT_NEAR(c.targetW, rig.tool->targetSize().x(), 0.5);
        EXPECT_NEAR(c.targetH, rig.tool->targetSize().y(), 0.5);
        EXPECT_TRUE(rectNear(c.rect, rig.tool->cropRect(), 0.1f));
        EXPECT_TRUE(rig.tool->isLocked());
    }
}

TEST(CropTool, CommitWritesTheCropEvenWhenItsPresetIsGone) {
    SXSettings* settings = SXSettings::sharedInstance();
    Rig rig;
    settings->setLegacyCropCurrentPresetName(QStringLiteral("before"));
    const VXRectF box{40, 30, 200, 100};
    ASSERT_TRUE(rig.tool->setCropState(0, box, VXRectF{0, 0, 400, 300}, 0, 0, 100, 300, 1, false, 2,
                                       KMFCropPresets::kCustom, 42));
    {
        scalora_test::LogCapture log;
        rig.tool->commitCrop();
        EXPECT_EQ(1, log.count("1016"));
    }
    VXCoreStackCropState state = rig.stack->cropBundle()->cropState();
    EXPECT_TRUE(rectNear(box, state.cropRect));
    EXPECT_EQ(QStringLiteral("before"), settings->legacyCropCurrentPresetName());

    // With its preset the commit also keeps the preset; freeform stores no size.
    rig.crop({10, 10, 100, 100});
    rig.tool->commitCrop();
    EXPECT_EQ(KMFCropPresets::kFreeform, settings->legacyCropCurrentPresetName());
    EXPECT_EQ(0.0, settings->legacyCropCurrentWidth());
    EXPECT_TRUE(rectNear(VXRectF{10, 10, 100, 100}, rig.stack->cropBundle()->cropState().cropRect));
}

// In the edit module the preset a crop was made with is kept with the crop
// bundle (and its archive): the next session shows it again over the same
// rectangle, and undo brings the earlier one back.
TEST(CropTool, TheNextEditSessionShowsThePresetTheLastOneStored) {
    // The session writes the V2 keys: they go back to a new user's after.
    struct Restore {
        ~Restore() {
            SXSettings* s = SXSettings::sharedInstance();
            s->setCropCurrentPresetCategoryV2(KMFCropPresets::kFreeform);
            s->setCropCurrentPresetNameV2(KMFCropPresets::kFreeform);
            s->setCropCurrentWidthV2(0);
            s->setCropCurrentHeightV2(0);
        }
    } restore;
    Rig rig(600, 400);
    KMFUndoStack undo;
    rig.tool->mLegacySettings = false;
    rig.tool->mPushesUndo = true;
    rig.tool->setUndoStack(&undo);
    rig.tool->beginCrop(1);
    const int index = rig.presetIndex("Ratio", "2 x 3");
    ASSERT_GE(index, 0);
    rig.tool->applyPreset(QStringLiteral("Ratio"), index);
    rig.tool->flipWidthHeight();
    const VXRectF framed = rig.tool->cropRect();
    rig.tool->commitCrop();
    ASSERT_EQ(1, undo.count());
    QString category;
    int32_t stored = -1;
    bool flipped = false;
    rig.stack->cropBundle()->presetInfo(&category, &stored, &flipped);
    EXPECT_EQ(QStringLiteral("Ratio"), category);
    EXPECT_EQ(index, stored);
    EXPECT_TRUE(flipped);
    // The archive carries it.
    CFMutableDictionaryRef info = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                            &kCFTypeDictionaryValueCallBacks);
    ASSERT_EQ(kVXNoErr, rig.stack->cropBundle()->createInfo(nullptr, info));
    rig.stack->cropBundle()->setPresetInfo(QString(), 0, false);
    ASSERT_EQ(kVXNoErr, rig.stack->cropBundle()->reloadInfo(info));
    CFRelease(info);
    rig.stack->cropBundle()->presetInfo(&category, &stored, &flipped);
    EXPECT_EQ(QStringLiteral("Ratio"), category);

    rig.tool->beginCrop(1);
    QString shown;
    int shownIndex = -1;
    rig.tool->presetInfo(&shown, &shownIndex);
    EXPECT_EQ(QStringLiteral("Ratio"), shown);
    EXPECT_EQ(index, shownIndex);
    EXPECT_TRUE(rig.tool->isFlipped());
    EXPECT_TRUE(rig.tool->isLocked());
    EXPECT_TRUE(rectNear(framed, rig.tool->cropRect(), 0.5f));
    rig.tool->commitCrop();
    undo.undo();
    rig.stack->cropBundle()->presetInfo(&category, nullptr, nullptr);
    EXPECT_TRUE(category.isEmpty());
}

// In the edit module a session is one "Crop" step: undo gives back the
// rectangle, the angle and a quarter turn made while cropping together.
TEST(CropTool, AnEditSessionIsOneCropStepUndoingRectangleAngleAndTurnTogether) {
    Rig rig;
    KMFUndoStack undo;
    rig.tool->mLegacySettings = false;
    rig.tool->mPushesUndo = true;
    rig.tool->setUndoStack(&undo);
    EXPECT_EQ(&undo, rig.tool->UndoStack());

    // A session that changed nothing pushes nothing.
    rig.tool->beginCrop(1);
    ASSERT_NE(nullptr, rig.tool->pendingCropCommand());
    rig.tool->commitCrop();
    EXPECT_EQ(0, undo.count());
    EXPECT_EQ(nullptr, rig.tool->pendingCropCommand());
    EXPECT_TRUE(rig.stack->cropBundle()->cropState().cropRect.isEmpty());

    rig.tool->beginCrop(1);
    ASSERT_EQ(kVXNoErr, rig.tool->rotateDocumentBy(90));
    const VXRectF box{40, 30, 200, 100};
    ASSERT_TRUE(rig.tool->setCropState(5, box, rig.stack->origImageRectAt100(), 0, 0, 100, 300, 1, false, 0,
                                       KMFCropPresets::kFreeform, 0));
    rig.tool->commitCrop();
    ASSERT_EQ(1, undo.count());
    EXPECT_EQ(QStringLiteral("Crop"), undo.undoText());
    const auto expectState = [&](int32_t orientation, const VXRectF& rect, float angle) {
        EXPECT_EQ(orientation, rig.stack->orientation());
        const VXCoreStackCropState state = rig.stack->cropBundle()->cropState();
        EXPECT_TRUE(rectNear(rect, state.cropRect));
        EXPECT_NEAR(angle, state.angle, 1e-4f);
        EXPECT_TRUE(state.enabled);
    };
    const VXCoreStackCropState after = rig.stack->cropBundle()->cropState();
    expectState(6, after.cropRect, 5);
    EXPECT_FALSE(after.cropRect.isEmpty());

    // Undo and redo tell the stack's listeners that the crop bundle
    // changed (the edit view renders again on that).
    bool toldCrop = false;
    const QString cropID = rig.stack->cropBundle()->uniqueID();
    const int32_t listener = rig.stack->addListener([&](const VXCoreStackChangeMsg& msg) {
        for (const VXCoreStackChangeMsg::Change& change : msg.changes())
            if (change.kind == VXCoreStackChangeMsg::kChangeSettings && change.uniqueID == cropID)
                toldCrop = true;
    });
    undo.undo();
    expectState(1, VXRectF{}, 0);
    EXPECT_EQ(400, rig.stack->modelWidth());
    EXPECT_TRUE(toldCrop);
    toldCrop = false;
    undo.redo();
    expectState(6, after.cropRect, 5);
    EXPECT_EQ(300, rig.stack->modelWidth());
    EXPECT_EQ(1, undo.count());
    EXPECT_TRUE(toldCrop);
    rig.stack->removeListener(listener);

    // Leaving the module drops a pending step without pushing it.
    rig.tool->beginCrop(1);
    rig.tool->setUndoStack(nullptr);
    rig.crop({10, 10, 50, 50});
    rig.tool->commitCrop();
    EXPECT_EQ(1, undo.count());
}

TEST(CropTool, RefusesValuesThatAreNotFiniteAndDividesByNoZero) {
    Rig rig;
    const VXRectF box{100, 75, 200, 150};
    rig.crop(box);
    rig.tool->setCropRect(VXRectF{kNaN, 0, 10, 10});
    rig.tool->setAngle(std::numeric_limits<float>::infinity());
    rig.tool->setWidthFromBar(kNaN);
    rig.tool->setAspectRatio(kNaN, 2);
    EXPECT_FALSE(
        rig.tool->setCropState(kNaN, box, box, 0, 0, 100, 300, 1, false, 0, KMFCropPresets::kFreeform, 0));
    EXPECT_TRUE(rectNear(box, rig.tool->cropRect()));
    EXPECT_EQ(0.0f, rig.tool->angle());

    // An old resolution of 0 leaves the target size as it is.
    ASSERT_TRUE(
        rig.tool->setCropState(0, box, box, 600, 400, 200, 0, 1, true, 2, KMFCropPresets::kFreeform, 0));
    rig.tool->setResolution(150);
    EXPECT_EQ(600.0, rig.tool->targetSize().x());
    EXPECT_EQ(150, rig.tool->resolution());
    // Halving a resolution halves the target.
    rig.tool->setResolution(75);
    EXPECT_EQ(300.0, rig.tool->targetSize().x());
    // Percent of an empty photo and inches at resolution 0 answer 0.
    rig.tool->setDimensionUnits(400);
    EXPECT_EQ(0.0f, rig.tool->toUnits(50, 0));
    ASSERT_TRUE(
        rig.tool->setCropState(0, box, box, 600, 400, 200, 0, 1, true, 2, KMFCropPresets::kFreeform, 0));
    EXPECT_EQ(0.0f, rig.tool->toUnits(600, 400));
}

TEST(CropTool, AngleRulesAndTheRotatingFlag) {
    Rig rig;
    const VXRectF box{150, 110, 100, 80};
    rig.crop(box, 60);
    EXPECT_EQ(45.0f, rig.tool->angle());
    rig.crop(box, -50);
    EXPECT_EQ(-45.0f, rig.tool->angle());
    // setCropState keeps a rectangle that sticks out: it is its own fallback.
    rig.crop({-50, -50, 600, 500}, 10);
    EXPECT_TRUE(rectNear(VXRectF{-50, -50, 600, 500}, rig.tool->cropRect()));
    // Offsets are brought into -179 ... 180.
    rig.crop(box);
    rig.tool->setAngleOffset(270);
    EXPECT_EQ(-90, rig.tool->angleOffset());
    rig.tool->setAngleOffset(-180);
    EXPECT_EQ(180, rig.tool->angleOffset());

    // A turn that fails leaves no rotating flag behind.
    SXCropToolCtrlr2* bare = new SXCropToolCtrlr2;
    bare->setPresetsService(&rig.presets);
    {
        scalora_test::LogCapture log;
        EXPECT_EQ(kVXErrNullObject, bare->rotateDocumentBy(90));
    }
    EXPECT_FALSE(bare->rotatingDocument());
    bare->Release();
    EXPECT_EQ(kVXNoErr, rig.tool->rotateDocumentBy(90));
    EXPECT_EQ(6, rig.stack->orientation());
    EXPECT_FALSE(rig.tool->rotatingDocument());
}

// A quarter turn while cropping turns the frame with the photo: the same
// part stays framed (a 400 x 300 photo; the frame 200 x 100 at 40, 30).
TEST(CropTool, AQuarterTurnTurnsTheFrameWithThePhoto) {
    Rig rig;
    rig.tool->beginCrop(1);
    const VXRectF box{40, 30, 200, 100};
    rig.crop(box, 5);
    ASSERT_EQ(kVXNoErr, rig.tool->rotateDocumentBy(90));
    EXPECT_TRUE(rectNear(VXRectF{170, 40, 100, 200}, rig.tool->cropRect()));
    EXPECT_NEAR(5, rig.tool->angle(), 1e-4f);
    ASSERT_EQ(kVXNoErr, rig.tool->rotateDocumentBy(-90));
    EXPECT_TRUE(rectNear(box, rig.tool->cropRect()));
    ASSERT_EQ(kVXNoErr, rig.tool->rotateDocumentBy(-90));
    EXPECT_TRUE(rectNear(VXRectF{30, 160, 100, 200}, rig.tool->cropRect()));
    EXPECT_EQ(8, rig.stack->orientation());
}

TEST(CropTool, TheBarForwardsToTheToolAndTheLayerDrawsTheFrame) {
    const QImage photo(qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg");
    ASSERT_FALSE(photo.isNull());
    Rig rig(photo.width(), photo.height(), photo);
    auto* bar = qobject_cast<SXCropOptionsBar*>(rig.tool->optionsBar());
    ASSERT_NE(nullptr, bar);
    EXPECT_EQ(350, bar->unitCodeAt(3));
    EXPECT_EQ(100, bar->unitCodeAt(7));
    EXPECT_EQ(2, bar->resolutionUnitCodeAt(1));
    EXPECT_EQ(1, bar->resolutionUnitCodeAt(5));

    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    rig.view.setParent(&window);
    column->addWidget(&rig.view, 1);
    window.resize(900, 640);
    window.show();
    const VXRectF frame{photo.width() * 0.2f, photo.height() * 0.15f, photo.width() * 0.55f,
                        photo.height() * 0.6f};
    rig.crop(frame, 6);
    // The bar shows the tool's angle; a change of the angle control turns it.
    EXPECT_NEAR(6.0, bar->angleValue(), 0.05);
    emit bar->angleChangedSignal(4.0);
    EXPECT_NEAR(4.0f, rig.tool->angle(), 0.001f);
    // Keyboard steps, page steps and a click on the track reach the tool as
    // well, each a finished change (the rotate guides end with it).
    auto* slider = bar->findChild<QSlider*>(QStringLiteral("mAngle"));
    ASSERT_NE(nullptr, slider);
    const auto press = [&](int key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(slider, &down);
    };
    press(Qt::Key_Right);
    EXPECT_NEAR(4.1f, rig.tool->angle(), 0.001f);
    press(Qt::Key_PageDown);
    EXPECT_NEAR(4.1f - slider->pageStep() / 10.0f, rig.tool->angle(), 0.001f);
    EXPECT_FALSE(rig.tool->isRotating());
    const float beforeClick = rig.tool->angle();

    // The drawing path may be OpenGL (Xvfb): draw the last state first.
    {
        const QPoint end(slider->width() - 3, slider->height() / 2);
        QMouseEvent down(QEvent::MouseButtonPress, end, slider->mapToGlobal(end), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(slider, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, end, slider->mapToGlobal(end), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(slider, &up);
    }
    EXPECT_GT(rig.tool->angle(), beforeClick);
    EXPECT_NEAR(slider->value() / 10.0f, rig.tool->angle(), 0.001f);
    EXPECT_FALSE(rig.tool->isRotating());
    rig.view.repaint();
    QCoreApplication::processEvents();
    const QImage shot = window.grab().toImage();
    const QString shots = qEnvironmentVariable("SCALORA_SHOT_DIR");
    if (!shots.isEmpty()) shot.save(QDir(shots).filePath("crop-layer.png"));
    // Inside the frame the photo is as drawn; outside it is darkened.
    const QPoint viewOrigin = rig.view.mapTo(&window, QPoint(0, 0));
    const VXRectF r = rig.tool->cropRect();
    const QPointF inside =
        rig.tool->cropLayer()->imageToLocal(QPointF(r.x + r.width / 2, r.y + r.height / 2));
    const QPointF outside = rig.tool->cropLayer()->imageToLocal(QPointF(2, 2));
    const QImage plain = rig.controller.composedImage();
    const QColor in = shot.pixelColor(viewOrigin + inside.toPoint());
    const QColor out = shot.pixelColor(viewOrigin + outside.toPoint());
    const QColor photoIn = plain.pixelColor(int(r.x + r.width / 2), int(r.y + r.height / 2));
    const QColor photoOut = plain.pixelColor(2, 2);
    EXPECT_NEAR(photoIn.value(), in.value(), 40);
    EXPECT_LT(out.value(), photoOut.value() * 0.7 + 1);
    rig.view.setParent(nullptr);
    bar->setParent(nullptr);
}
