// The mask-bug tool over an offscreen view and a real edit stack: bugs
// placed by a click and by Add, dragged by their parts, at most six, each
// change one undo step; presets (read from their files, kept by the user);
// the colour range under a bug.
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

#include "SXCursorChanger.h"
#include "SXMaskBugToolCtrlr2.h"
#include "StackTestSupport.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/moduleframework/KMFUndoStack.h"

namespace {

using stacktest::kTestGrain;
using stacktest::makeImage;
using stacktest::makeStack;

constexpr int kBugPhotoW = 400, kBugPhotoH = 300;

// A 400 x 300 photo shown at 100 % in a 400 x 300 view (view points are
// image pixels): red on the left half, blue on the right; its grain bundle
// is the target.
struct BugToolRig {
    VXCoreView view;
    VXCoreViewController controller;
    SXCursorChanger changer{&view};
    VXCoreStackCtrlr* stack = nullptr;
    VXCoreStackBundle* bundle = nullptr;
    KMFUndoStack undo;
    SXMaskBugToolCtrlr2* tool = new SXMaskBugToolCtrlr2;

    BugToolRig() {
        view.resize(kBugPhotoW, kBugPhotoH);
        controller.setView(&view);
        QImage shown(kBugPhotoW, kBugPhotoH, QImage::Format_RGB32);
        shown.fill(QColor(90, 120, 150));
        controller.setImage(shown);
        VXImageRef pixels = makeImage(kBugPhotoW, kBugPhotoH, 3, 0, [](int32_t x, int32_t, int32_t p) {
            const bool red = x < kBugPhotoW / 2;
            return (red ? p == 0 : p == 2) ? 50000 : 2000;
        });
        stack = makeStack(pixels, {kTestGrain});
        VXImageRelease(pixels);
        bundle = stack->groupAtIndex(0)->bundleAtIndex(0);
        stack->setTargetBundle(bundle);
        EXPECT_EQ(kVXNoErr, tool->Init(&changer, nullptr, &controller));
        tool->setStackCtrlr(stack);
        tool->setUndoStack(&undo);
        tool->SetEnabled(true);
        tool->SetVisible(true);
        tool->OrderIn();
    }
    ~BugToolRig() {
        tool->OrderOut();
        tool->setStackCtrlr(nullptr);
        tool->Release();
        stack->Release();
    }
    void mouse(QEvent::Type type, QPointF p) {
        QMouseEvent e(type, p, p, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::MouseButtons()
                                                         : Qt::MouseButtons(Qt::LeftButton),
                      Qt::NoModifier);
        tool->layer()->mouseEvent(&e);
    }
    void drag(QPointF from, QPointF to) {
        mouse(QEvent::MouseButtonPress, from);
        mouse(QEvent::MouseMove, (from + to) / 2);
        mouse(QEvent::MouseMove, to);
        mouse(QEvent::MouseButtonRelease, to);
    }
    void click(QPointF at) { drag(at, at); }
    VXPreviewBugModelRef bug(int i) const { return stack->bugModelAtIndex(i); }
    QPointF centre(int i) const { return VXPreviewBugModelGetBugCenterRI(bug(i)); }
    std::vector<uint16_t> render() {
        VXCoreStackCreateImageParams params(1.0f, "test");
        VXCoreImage* out = nullptr;
        EXPECT_EQ(kVXNoErr, stack->createImage(params, &out));
        VXCoreImageOwner owner(out);
        return out ? stacktest::samples(out->vxImage()) : std::vector<uint16_t>();
    }
};

bool near(QPointF a, QPointF b) {
    return std::fabs(a.x() - b.x()) < 1e-3 && std::fabs(a.y() - b.y()) < 1e-3;
}

// The machine's and the user's data folders in a temporary folder for the
// life of the object, the machine's holding the shipped presets.
struct PresetFolders {
    QTemporaryDir root;
    QByteArray oldDirs = qgetenv("XDG_DATA_DIRS");
    QByteArray oldHome = qgetenv("XDG_DATA_HOME");
    QString installed = root.path() + "/machine/Varnel/Common/MaskBug/FactoryPresets";
    QString user = root.path() + "/user/Varnel/Common/MaskBug/FactoryPresets";

    PresetFolders() {
        qputenv("XDG_DATA_DIRS", QFile::encodeName(root.path() + "/machine"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root.path() + "/user"));
        QDir().mkpath(installed);
        const QDir shipped(QStringLiteral(SCALORA_MASKBUG_PRESETS));
        for (const QString& name : shipped.entryList({QStringLiteral("*.maskbug")}, QDir::Files))
            QFile::copy(shipped.filePath(name), installed + '/' + name);
    }
    ~PresetFolders() {
        qputenv("XDG_DATA_DIRS", oldDirs);
        qputenv("XDG_DATA_HOME", oldHome);
    }
    // The installed preset with one value of its bug replaced (the text
    // between <tag> and </tag> after the key), or the whole file.
    void spoil(const char* name, const char* key, const char* replacement) const {
        QFile file(installed + '/' + name + ".maskbug");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(file.readAll());
        file.close();
        if (!key) {
            text = QString::fromUtf8(replacement);
        } else {
            const int at = text.indexOf(QStringLiteral("<key>%1</key>").arg(key));
            ASSERT_GE(at, 0) << key;
            const int open = text.indexOf('>', text.indexOf('<', at + 5 + int(strlen(key)) + 6)) + 1;
            const int close = text.indexOf('<', open);
            text.replace(open, close - open, QString::fromUtf8(replacement));
        }
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }
};

bool isBuiltIn(int index, VXPreviewBugModelRef bug) {
    VXPreviewBugModelRef expected = nullptr;
    VXPreviewBugModelCreate(&expected);
    SXMaskBugToolCtrlr2::makePresetBug(index, expected);
    const bool same = VXPreviewBugModelEqual(expected, bug);
    VXPreviewBugModelRelease(expected);
    return same;
}

} // namespace

TEST(MaskBugTool, AClickPlacesABugThatItsPartsReshapeEachAsOneStep) {
    BugToolRig rig;
    // The template starts as the top graduated preset.
    EXPECT_EQ(3, rig.tool->matchingPreset());
    rig.click({100, 150});
    ASSERT_EQ(1, rig.stack->bugCount());
    EXPECT_TRUE(near(QPointF(0.25, 0.5), rig.centre(0)));
    EXPECT_EQ(1, rig.undo.count());
    EXPECT_EQ(QStringLiteral("Mask Bug"), rig.undo.undoText());

    // The centre follows the pointer by its movement.
    rig.drag({100, 150}, {140, 120});
    EXPECT_TRUE(near(QPointF(0.35, 0.4), rig.centre(0)));
    EXPECT_EQ(2, rig.undo.count());

    // A click on the bug selects it and changes nothing: no step.
    rig.click({140, 120});
    EXPECT_EQ(2, rig.undo.count());

    // The top line of the band: its extent is the pointer's distance.
    auto* layer = rig.tool->bugLayer();
    const QPointF top = layer->handlePosition(rig.bug(0), kVXBugPartTop);
    rig.drag(top, QPointF(top.x(), 120 - 90));
    EXPECT_NEAR(90.0 / kBugPhotoH, VXPreviewBugModelGetVertTopExtentPercent(rig.bug(0)), 1e-3);
    // Turning it a quarter by its handle (to the band's right): down points
    // the band's "up" to the right.
    const QPointF turn = layer->handlePosition(rig.bug(0), kVXBugPartRotate);
    rig.drag(turn, QPointF(140, 220));
    EXPECT_NEAR(M_PI / 2, VXPreviewBugModelGetRotationAngle(rig.bug(0)), 1e-3);
    EXPECT_EQ(4, rig.undo.count());

    // Each step undoes to what came before; the first undo the whole bug.
    rig.undo.undo();
    EXPECT_NEAR(0, VXPreviewBugModelGetRotationAngle(rig.bug(0)), 1e-3);
    rig.undo.undo();
    rig.undo.undo();
    EXPECT_TRUE(near(QPointF(0.25, 0.5), rig.centre(0)));
    rig.undo.undo();
    EXPECT_EQ(0, rig.stack->bugCount());
}

TEST(MaskBugTool, ASeventhBugIsRefusedWithAWarningAndDeleteMakesRoom) {
    BugToolRig rig;
    QSignalSpy warned(rig.tool, &SXMaskBugToolCtrlr2::warnOfMaxMaskBugs);
    // Apart, so that none lands on the one placed before.
    for (int i = 0; i < 6; ++i)
        rig.click({30.0 + 65 * i, 40.0 + 40 * i});
    ASSERT_EQ(6, rig.stack->bugCount());
    EXPECT_EQ(0, warned.count());
    rig.click({200, 290});
    EXPECT_EQ(6, rig.stack->bugCount());
    EXPECT_EQ(6, rig.undo.count());
    rig.tool->addBug();
    EXPECT_EQ(2, warned.count());
    EXPECT_EQ(6, rig.stack->bugCount());

    // Delete the selected (the last placed), then Add puts one at the centre.
    rig.tool->deleteBug();
    EXPECT_EQ(5, rig.stack->bugCount());
    rig.tool->addBug();
    ASSERT_EQ(6, rig.stack->bugCount());
    EXPECT_TRUE(near(QPointF(0.5, 0.5), rig.centre(5)));
    EXPECT_EQ(8, rig.undo.count());
    // Reset takes every bug in one step.
    rig.tool->resetMask();
    EXPECT_EQ(0, rig.stack->bugCount());
    rig.undo.undo();
    EXPECT_EQ(6, rig.stack->bugCount());
}

TEST(MaskBugTool, BarGesturesArePresetsAndSingleSteps) {
    BugToolRig rig;
    rig.click({200, 150});
    const int before = rig.undo.count();
    // An opacity slider drag from 40 to 70 and its release: one step.
    for (int v : {40, 55, 70})
        rig.tool->setBugOpacityChanging(v);
    rig.tool->setBugOpacity(70);
    rig.tool->bugOpacityReleased();
    EXPECT_EQ(before + 1, rig.undo.count());
    EXPECT_EQ(70, rig.tool->opacity());
    EXPECT_EQ(0, rig.tool->matchingPreset());

    // A preset shapes the selected bug, which keeps its place and now shows
    // that preset; moving it keeps the match.
    rig.tool->setNewBugPreset(2);
    EXPECT_EQ(before + 2, rig.undo.count());
    EXPECT_EQ(2, rig.tool->matchingPreset());
    EXPECT_EQ(kVXBugShapeRadialInverted, rig.tool->shape());
    rig.drag({200, 150}, {180, 140});
    EXPECT_EQ(2, rig.tool->matchingPreset());
}

TEST(MaskBugTool, TheColourRangeKeepsOnlyTheColourUnderTheBug) {
    BugToolRig rig;
    // A wide ellipse over the whole photo, its centre on the red half.
    rig.tool->setBugShape(kVXBugShapeElliptical);
    VXPreviewBugModelRef t = rig.tool->templateBug();
    VXPreviewBugModelSetHorzRadiusPercent(t, 3.0f);
    VXPreviewBugModelSetVertExtentPercent(t, 3.0f);
    VXPreviewBugModelSetFeatherAmountPercent(t, 0.0f);
    rig.click({100, 150});
    const std::vector<uint16_t> both = rig.render();
    rig.tool->setColorRangeMaskEnabled(true);
    bool valid = false;
    int32_t rgb = 0;
    ASSERT_TRUE(rig.stack->maskColorRange(rig.bundle, &valid, &rgb, nullptr));
    EXPECT_TRUE(valid);
    EXPECT_GT((rgb >> 16) & 0xff, 180); // the red under the bug
    EXPECT_LT(rgb & 0xff, 40);
    const std::vector<uint16_t> red = rig.render();
    // The grain stays on the red half and leaves the blue half as it was.
    int blueChanged = 0, redChanged = 0;
    for (int y = 0; y < kBugPhotoH; ++y)
        for (int x = 0; x < kBugPhotoW; ++x) {
            const size_t i = (size_t(y) * kBugPhotoW + x) * 3;
            if (x >= kBugPhotoW / 2)
                blueChanged += red[i] != 2000 || red[i + 2] != 50000 ? 1 : 0;
            else
                redChanged += red[i] != 50000 || red[i + 2] != 2000 ? 1 : 0;
        }
    EXPECT_EQ(0, blueChanged);
    EXPECT_GT(redChanged, kBugPhotoW * kBugPhotoH / 4);
    // Without the colour range both halves had their grain.
    int blueBefore = 0;
    for (int y = 0; y < kBugPhotoH; ++y)
        for (int x = kBugPhotoW / 2; x < kBugPhotoW; ++x)
            blueBefore += both[(size_t(y) * kBugPhotoW + x) * 3 + 2] != 50000 ? 1 : 0;
    EXPECT_GT(blueBefore, kBugPhotoW * kBugPhotoH / 4);
    // Undo switches it off again.
    rig.undo.undo();
    ASSERT_TRUE(rig.stack->maskColorRange(rig.bundle, &valid, nullptr, nullptr));
    EXPECT_FALSE(valid);
}

TEST(MaskBugTool, PresetsAreReadFromTheirFilesAndARefusedOneKeepsTheBuiltInBug) {
    PresetFolders folders;
    {
        // The shipped files hold the presets the tool knows.
        BugToolRig rig;
        for (int i = 1; i <= SXMaskBugToolCtrlr2::kPresetCount; ++i) {
            EXPECT_EQ(kVXNoErr, rig.tool->loadPresetFile(i)) << i;
            EXPECT_TRUE(isBuiltIn(i, rig.tool->presetBug(i))) << i;
        }
        EXPECT_EQ(3, rig.tool->matchingPreset());
    }
    // Out-of-range numbers, an unknown shape, a file that is no preset:
    // each refused, the built-in bug stays; a good value is taken.
    const struct {
        const char* name;
        const char* key;
        const char* value;
        bool taken;
    } cases[] = {
        {"Vignette", "HorzRadius", "-0.2", false},
        {"StrongVignette", "Shape", "1234", false},
        {"LinearTop", "Opacity", "1.5", false},
        {"LinearBottom", "VertTopExtent", "nan", false},
        {"LinearLeft", nullptr, "not a property list", false},
        {"LinearRight", "HorzRadius", "0.3", true},
    };
    for (const auto& c : cases)
        folders.spoil(c.name, c.key, c.value);
    BugToolRig rig;
    for (int i = 1; i <= SXMaskBugToolCtrlr2::kPresetCount; ++i) {
        const auto& c = cases[i - 1];
        ASSERT_STREQ(c.name, SXMaskBugToolCtrlr2::presetName(i));
        EXPECT_EQ(c.taken, rig.tool->loadPresetFile(i) == kVXNoErr) << c.name;
        EXPECT_EQ(!c.taken, isBuiltIn(i, rig.tool->presetBug(i))) << c.name;
    }
    EXPECT_NEAR(0.3, VXPreviewBugModelGetHorzRadiusPercent(rig.tool->presetBug(6)), 1e-6);
    // The template still starts as the top graduated preset.
    EXPECT_EQ(3, rig.tool->matchingPreset());
}

TEST(MaskBugTool, AMatchingBugIsSavedAsItsPresetForTheUserAndReadBack) {
    PresetFolders folders;
    QPointF placed;
    {
        BugToolRig rig;
        rig.click({200, 150});
        rig.tool->setNewBugPreset(1);
        rig.drag({200, 150}, {120, 90});
        placed = rig.centre(0);
        ASSERT_EQ(1, rig.tool->matchingPreset());
        EXPECT_EQ(kVXNoErr, rig.tool->saveMatchingPreset());
        EXPECT_TRUE(QFile::exists(folders.user + "/Vignette.maskbug"));
        // A bug that matches no preset is not saved.
        rig.tool->setBugOpacity(40);
        EXPECT_EQ(0, rig.tool->matchingPreset());
        EXPECT_EQ(kVXErrBadArgument, rig.tool->saveMatchingPreset());
        EXPECT_EQ(QStringList{QStringLiteral("Vignette.maskbug")}, QDir(folders.user).entryList(QDir::Files));
    }
    // The user's copy comes before the installed one.
    BugToolRig rig;
    EXPECT_TRUE(near(placed, VXPreviewBugModelGetBugCenterRI(rig.tool->presetBug(1))));
    EXPECT_FALSE(isBuiltIn(1, rig.tool->presetBug(1)));
    EXPECT_TRUE(isBuiltIn(2, rig.tool->presetBug(2)));
    // Its shape still matches wherever the bug lies.
    rig.click({300, 200});
    rig.tool->setNewBugPreset(1);
    EXPECT_EQ(1, rig.tool->matchingPreset());
}
