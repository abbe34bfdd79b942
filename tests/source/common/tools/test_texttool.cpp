// The text tool over an offscreen view and a real one-layer document: a
// photo without text opens a box at once; the states follow presses,
// double-clicks and keys; each finished change is one step with its own
// text and undo and redo bring the boxes back; the editor lies over its
// box at several magnifications; Delete while editing keeps the box; the
// boxes reach the stack's render.
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

#include "SXCursorChanger.h"
#include "SXTextToolCtrlr2.h"
#include "StackTestSupport.h"
#include "vx/framework/PCStackCmdBundleText.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXCoreViewTransformLayer.h"
#include "vx/framework/VXQtImageUtils.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolTextToolEdit.h"
#include "vx/widgets/TessolToolOptionsBars.h"
#include "sxsettings.h"

namespace texttest {

using stacktest::makeImage;
using S = SXTextToolCtrlr2;

constexpr int kW = 400, kH = 300;

// A 400 x 300 photo shown at 1.0 in a 400 x 300 view (view points are
// photo pixels).
struct TextRig {
    VXCoreView view;
    VXCoreViewController controller;
    SXCursorChanger changer{&view};
    PCStackDocCtrlrOwner doc{new PCStackDocCtrlr()};
    KMFUndoStack undo;
    // The tool writes its defaults into the shared settings: each rig puts
    // back what was there.
    SXTextToolSettings storedBefore = SXSettings::sharedInstance()->textToolSettings();
    SXTextToolCtrlr2* tool = new SXTextToolCtrlr2;
    int renders = 0;

    TextRig() {
        view.resize(kW, kH);
        controller.setView(&view);
        QImage shown(kW, kH, QImage::Format_RGB32);
        shown.fill(Qt::gray);
        controller.setImage(shown);
        VXImageOwner image(makeImage(kW, kH, 3, 0, [](int32_t, int32_t, int32_t) { return 20000; }));
        PCStackCtrlrOwner stack(new PCStackCtrlr());
        VXCoreStackImageParams params;
        params.setBaseImage(image.get());
        stack.get()->loadImage(&params);
        stack.get()->configure();
        EXPECT_EQ(doc.get()->addLayer("photo", stack.get()), kVXNoErr);
        EXPECT_EQ(kVXNoErr, tool->Init(&changer, nullptr, &controller));
        tool->setUndoStack(&undo);
        tool->setChangedCallback([this] { ++renders; });
        tool->setDocCtrlr(doc.get());
        tool->setStackCtrlr(doc.get()->targetStackCtrlr());
    }
    ~TextRig() {
        tool->SetEnabled(false);
        tool->setStackCtrlr(nullptr);
        tool->setDocCtrlr(nullptr);
        tool->Release();
        SXSettings::sharedInstance()->setTextToolSettings(storedBefore);
    }
    void enable() {
        tool->OrderIn();
        tool->SetVisible(true);
        tool->SetEnabled(true);
    }
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QMouseEvent e(type, at, at, at, button, type == QEvent::MouseButtonRelease ? Qt::NoButton : button,
                      mods);
        tool->onMouse(&e);
    }
    void click(QPointF at) {
        mouse(QEvent::MouseButtonPress, at);
        mouse(QEvent::MouseButtonRelease, at);
    }
    void drag(QPointF from, QPointF to, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, mods);
        mouse(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton, mods);
        mouse(QEvent::MouseMove, to, Qt::LeftButton, mods);
        mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, mods);
    }
    void key(int k) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        tool->onKey(&e);
    }
    void type(const QString& text) {
        QTextCursor c = tool->editor()->textCursor();
        c.insertText(text);
        tool->editor()->setTextCursor(c);
    }
    QStringList texts() const {
        QStringList list;
        for (int i = 0; i < undo.index(); ++i)
            list << undo.text(i);
        return list;
    }
    QRectF frame(size_t i = 0) const { return tool->boxes().inZOrder().at(i)->frameIn(tool->imageSize()); }
    PCStackCtrlr* stack() const { return doc.get()->targetPCStackCtrlr(); }
};

} // namespace texttest

using namespace texttest;

TEST(TextTool, APhotoWithoutTextOpensABoxAtOnceAndAcceptingAddsItAsOneStep) {
    TextRig r;
    r.enable();
    ASSERT_EQ(r.tool->state(), S::kEditing);
    ASSERT_NE(r.tool->editor(), nullptr);
    EXPECT_TRUE(r.tool->editor()->isEditing());
    EXPECT_EQ(r.tool->editor()->toPlainText(), QString("Text"));
    // Nothing reaches the stack or the undo stack while editing.
    EXPECT_EQ(r.stack()->textBundle() ? r.stack()->textBundle()->textSettings().elements.size() : 0u, 0u);
    r.type("Headline"); // replaces the selected "Text"
    r.tool->editor()->accept();
    EXPECT_EQ(r.tool->state(), S::kSelected);
    EXPECT_EQ(r.texts(), QStringList{"Text Added"});
    ASSERT_EQ(r.stack()->textBundle()->textSettings().elements.size(), 1u);
    EXPECT_EQ(r.tool->boxes().elements[0].id, r.tool->currentId());
    // The box sits in the middle of the photo.
    EXPECT_NEAR(r.frame().center().x(), kW / 2.0, 1.0);
    EXPECT_NEAR(r.frame().center().y(), kH / 2.0, 1.0);
    QTextDocument doc;
    doc.setHtml(r.tool->boxes().elements[0].html);
    EXPECT_EQ(doc.toPlainText(), QString("Headline"));

    // A new box cancelled leaves nothing and no step.
    r.key(Qt::Key_Escape); // deselect
    EXPECT_EQ(r.tool->state(), S::kReady);
    r.click({30, 30});
    ASSERT_EQ(r.tool->state(), S::kEditing);
    r.tool->editor()->cancel();
    EXPECT_EQ(r.tool->state(), S::kReady);
    EXPECT_EQ(r.tool->boxes().elements.size(), 1u);
    EXPECT_EQ(r.undo.count(), 1);
}

TEST(TextTool, PressesDoubleClicksAndKeysMoveBetweenTheStates) {
    TextRig r;
    r.enable();
    r.tool->editor()->accept();
    const QPointF inside = r.frame().center();
    struct Step {
        const char* what;
        std::function<void()> act;
        int32_t state;
    };
    const Step steps[] = {
        {"Return deselects", [&] { r.key(Qt::Key_Return); }, S::kReady},
        {"a press on a box selects it", [&] { r.click(inside); }, S::kSelected},
        {"a click on the selected box edits it", [&] { r.click(inside); }, S::kEditing},
        {"Escape in the editor keeps the box selected", [&] { r.tool->editor()->cancel(); }, S::kSelected},
        {"a click outside deselects",
         [&] {
             r.click({10, 10});
         },
         S::kReady},
        {"a double-click edits", [&] { r.mouse(QEvent::MouseButtonDblClick, inside); }, S::kEditing},
        {"a press on the photo ends the edit",
         [&] {
             r.click({10, 10});
         },
         S::kSelected},
        {"Escape deselects", [&] { r.key(Qt::Key_Escape); }, S::kReady},
        {"disabling turns it off", [&] { r.tool->SetEnabled(false); }, S::kOff},
        {"enabling with boxes waits", [&] { r.tool->SetEnabled(true); }, S::kReady},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(r.tool->state(), s.state) << s.what;
    }
    // None of this changed the text.
    EXPECT_EQ(r.texts(), QStringList{"Text Added"});
}

TEST(TextTool, EachChangeIsOneStepAndUndoAndRedoBringTheBoxesBack) {
    TextRig r;
    r.enable();
    r.tool->editor()->accept();
    const QString first = r.tool->currentId();
    const QRectF start = r.frame();

    // Move: whole pixels, one step.
    r.drag(start.center(), start.center() + QPointF(30.4, -20.2));
    EXPECT_EQ(r.frame().topLeft(), QPointF(std::round(start.x() + 30.4), std::round(start.y() - 20.2)));
    // Bold from the bar: the whole selected box.
    VXTextToolUiProperties p = r.tool->propertiesOf(*r.tool->boxes().find(first));
    EXPECT_FALSE(p.bold);
    p.bold = true;
    r.tool->textPropertiesChanged(p, TessolTextToolOptionsBar::kBold);
    EXPECT_TRUE(r.tool->propertiesOf(*r.tool->boxes().find(first)).bold);
    // Duplicate: 20 pixels right and down, on top, current.
    const QRectF moved = r.frame();
    ASSERT_TRUE(r.tool->duplicateBox(first));
    const QString second = r.tool->currentId();
    EXPECT_NE(second, first);
    EXPECT_EQ(r.tool->boxes().inZOrder().back()->id, second);
    EXPECT_NEAR(r.frame(1).x(), moved.x() + 20, 1e-6);
    EXPECT_NEAR(r.frame(1).y(), moved.y() + 20, 1e-6);
    EXPECT_FALSE(r.tool->canBringForward(second));
    EXPECT_TRUE(r.tool->canSendBackward(second));
    ASSERT_TRUE(r.tool->sendBackward(second));
    EXPECT_EQ(r.tool->boxes().inZOrder().front()->id, second);
    // Delete with the key.
    r.tool->editBox(first);
    r.tool->editor()->cancel();
    r.key(Qt::Key_Delete);
    EXPECT_EQ(r.tool->boxes().elements.size(), 1u);
    const QStringList expected{"Text Added",      "Text Move",      "Text Edited",
                               "Text Duplicated", "Text Reordered", "Text Deleted"};
    EXPECT_EQ(r.texts(), expected);

    // Undo all the way: the tool follows the stack (a box deleted while
    // selected returns the tool to ready).
    const size_t counts[] = {2, 2, 1, 1, 1, 0};
    for (size_t i = 0; i < 6; ++i) {
        r.undo.undo();
        EXPECT_EQ(r.tool->boxes().elements.size(), counts[i])
            << "after undoing " << expected[5 - int(i)].toStdString();
    }
    EXPECT_EQ(r.tool->state(), S::kReady);
    for (int i = 0; i < 6; ++i)
        r.undo.redo();
    EXPECT_EQ(r.tool->boxes().elements.size(), 1u);
    EXPECT_EQ(r.tool->boxes().elements[0].id, second);
}

// A move is one "Text Move" step that knows the box's frames; undo and redo
// show the box selected where it goes, also after it was deselected.
TEST(TextTool, AMoveUndoesAndRedoesWithTheBoxSelectedWhereItGoes) {
    TextRig r;
    r.enable();
    r.tool->editor()->accept();
    const QString id = r.tool->currentId();
    const QRectF start = r.frame();
    r.drag(start.center(), start.center() + QPointF(40, 25));
    const QRectF moved = r.frame();
    ASSERT_NE(moved, start);
    EXPECT_EQ(r.texts(), (QStringList{"Text Added", "Text Move"}));
    const auto* cmd = dynamic_cast<const PCStackCmdBundleText*>(r.undo.command(r.undo.count() - 1));
    ASSERT_NE(cmd, nullptr);
    const QRectF relative = r.tool->boxes().find(id)->relativeRect;
    EXPECT_NEAR(cmd->newRect().x, relative.x(), 1e-6);
    EXPECT_NEAR(cmd->newRect().y, relative.y(), 1e-6);
    EXPECT_LT(cmd->oldRect().x, cmd->newRect().x);
    EXPECT_LT(cmd->oldRect().y, cmd->newRect().y);

    r.key(Qt::Key_Escape);
    ASSERT_EQ(r.tool->state(), S::kReady);
    r.undo.undo();
    EXPECT_EQ(r.tool->state(), S::kSelected);
    EXPECT_EQ(r.tool->currentId(), id);
    EXPECT_EQ(r.frame(), start);
    r.key(Qt::Key_Escape);
    r.undo.redo();
    EXPECT_EQ(r.tool->state(), S::kSelected);
    EXPECT_EQ(r.frame(), moved);
    EXPECT_EQ(r.undo.count(), 2);
}

TEST(TextTool, TheBackgroundDropperFillsTheSelectedBoxWithTheColourUnderThePointer) {
    TessolTextToolOptionsBar bar; // outlives the tool, which tells it its state to the end
    TextRig r;
    bar.setTextToolController(r.tool);
    r.tool->setToolBar(&bar);
    QImage shown(kW, kH, QImage::Format_RGB32);
    shown.fill(Qt::gray);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            shown.setPixel(x, y, qRgb(200, 40, 10));
    r.controller.setImage(shown);
    r.enable();
    r.tool->editor()->accept();
    const QString id = r.tool->currentId();
    EXPECT_FALSE(r.tool->boxes().find(id)->backgroundFill);

    // The bar's dropper, then a click on the red corner: one step, the fill
    // on in that colour, the dropper off, the box still selected.
    bar.backgroundColorDropper()->click();
    ASSERT_TRUE(bar.backgroundColorDropper()->isChecked());
    r.click({20, 20});
    const VXCoreStackSettingsForTextElement* e = r.tool->boxes().find(id);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->backgroundFill);
    EXPECT_EQ(e->backgroundColor.rgb(), qRgb(200, 40, 10));
    EXPECT_FALSE(bar.backgroundColorDropper()->isChecked());
    EXPECT_EQ(r.tool->state(), S::kSelected);
    EXPECT_EQ(r.texts(), (QStringList{"Text Added", "Text Edited"}));
    // Without the dropper the same click deselects, as before.
    r.click({20, 20});
    EXPECT_EQ(r.tool->state(), S::kReady);
    // A dropper click beside the photo picks nothing and changes nothing.
    r.click(r.frame().center());
    ASSERT_EQ(r.tool->state(), S::kSelected);
    bar.backgroundColorDropper()->click();
    r.click({kW + 50.0, 20});
    EXPECT_EQ(r.texts(), (QStringList{"Text Added", "Text Edited"}));
    EXPECT_FALSE(bar.backgroundColorDropper()->isChecked());
}

TEST(TextTool, GrippersResizeWithinLimitsAndShiftKeepsTheProportions) {
    TextRig r;
    r.enable();
    r.tool->editor()->accept();
    const QRectF f = r.frame();
    // Bottom-right gripper far up-left: never below 32 pixels.
    r.drag(f.bottomRight(), f.topLeft() - QPointF(50, 50));
    EXPECT_DOUBLE_EQ(r.frame().width(), S::kMinimumBoxSize);
    EXPECT_DOUBLE_EQ(r.frame().height(), S::kMinimumBoxSize);
    EXPECT_EQ(r.frame().topLeft(), f.topLeft());
    r.undo.undo();
    // With Shift, a corner keeps the box's proportions.
    r.key(Qt::Key_Escape);
    r.click(f.center()); // selects
    r.drag(f.bottomRight(), f.bottomRight() + QPointF(60, 0), Qt::ShiftModifier);
    EXPECT_NEAR(r.frame().width() / r.frame().height(), f.width() / f.height(), 0.02);
    EXPECT_GT(r.frame().width(), f.width() + 50);
}

TEST(TextTool, TheEditorLiesOverItsBoxAtEachMagnificationAndDeleteKeepsTheBox) {
    TextRig r;
    r.enable();
    r.tool->editor()->accept();
    const QString id = r.tool->currentId();
    for (float mag : {1.0f, 2.0f, 0.5f}) {
        r.controller.zoomToMag(mag, false);
        ASSERT_TRUE(r.tool->editBox(id));
        const QRectF frame = r.frame();
        const QPointF tl = r.controller.riToLocal(frame.topLeft());
        const QPointF br = r.controller.riToLocal(frame.bottomRight());
        const QRect geometry = r.tool->editor()->geometry();
        EXPECT_NEAR(geometry.left(), tl.x(), 1.0) << mag;
        EXPECT_NEAR(geometry.top(), tl.y(), 1.0) << mag;
        EXPECT_NEAR(geometry.width(), br.x() - tl.x(), 1.5) << mag;
        // Delete while editing goes to the text, never to the box.
        r.key(Qt::Key_Delete);
        r.tool->deleteCurrentText();
        EXPECT_EQ(r.tool->boxes().elements.size(), 1u);
        r.tool->editor()->accept();
        // Accepting unchanged text at another magnification writes nothing:
        // the sizes go back to the same points.
        EXPECT_EQ(r.undo.count(), 1) << mag;
    }
}

TEST(TextTool, TheBoxesReachTheStacksRender) {
    TextRig r;
    r.enable();
    r.type("Big");
    VXTextToolUiProperties p = r.tool->defaults();
    p.textColor = QColor(0, 0, 0);
    QTextCursor all = r.tool->editor()->textCursor();
    all.select(QTextCursor::Document);
    r.tool->editor()->setTextCursor(all);
    r.tool->textPropertiesChanged(p, TessolTextToolOptionsBar::kTextColor);
    r.tool->editor()->accept();
    VXCoreImage* out = nullptr;
    ASSERT_EQ(r.stack()->createImage(VXCoreStackCreateImageParams(1, "t"), &out), kVXNoErr);
    VXCoreImageOwner owner(out);
    int dark = 0;
    const QRect f = r.frame().toAlignedRect();
    for (int y = f.top(); y < f.bottom(); y += 2)
        for (int x = f.left(); x < f.right(); x += 2)
            dark += stacktest::sampleAt(out->vxImage(), x, y, 0) < 5000;
    EXPECT_GT(dark, 20);
    // Outside the box the photo is untouched.
    EXPECT_EQ(stacktest::sampleAt(out->vxImage(), 2, 2, 0), stacktest::sampleAt(out->vxImage(), 3, 3, 0));
}

// The defaults the bar sets are kept in the settings in the working space
// and come back to the next tool as the display colours the user picked,
// text and background alike, with the other properties.
TEST(TextTool, DefaultsAreStoredInTheWorkingSpaceAndReadBackWithoutDrift) {
    TextRig r;
    r.enable();
    r.tool->editor()->accept();
    const QColor text(200, 40, 10), background(10, 120, 240), picked(90, 180, 30);
    VXTextToolUiProperties p = r.tool->defaults();
    p.textColor = text;
    p.backgroundColor = background;
    p.bold = true;
    p.fontSize = 40;
    r.tool->textPropertiesChanged(p, TessolTextToolOptionsBar::kTextColor | TessolTextToolOptionsBar::kBold |
                                         TessolTextToolOptionsBar::kFontSize |
                                         TessolTextToolOptionsBar::kBackgroundColor);
    SXSettings* settings = SXSettings::sharedInstance();
    const SXTextToolSettings stored = settings->textToolSettings();
    EXPECT_EQ(stored.mTextColor, VXQtImageUtils::workingColorFromDisplayColor(text));
    EXPECT_NE(stored.mTextColor.rgb(), text.rgb());
    EXPECT_EQ(stored.mBackgroundColor, VXQtImageUtils::workingColorFromDisplayColor(background));
    EXPECT_EQ(stored.mBold, 1);
    EXPECT_EQ(stored.mPointSize, 40.0f);
    {
        TextRig next;
        EXPECT_EQ(next.tool->defaults().textColor, text);
        EXPECT_EQ(next.tool->defaults().backgroundColor, background);
        EXPECT_TRUE(next.tool->defaults().bold);
        EXPECT_EQ(next.tool->defaults().fontSize, 40.0);
    }
    // The background dropper's colour is a default too.
    r.tool->pickBackgroundColor(picked);
    EXPECT_EQ(settings->textToolSettings().mBackgroundColor,
              VXQtImageUtils::workingColorFromDisplayColor(picked));
    EXPECT_TRUE(settings->textToolSettings().mBackgroundFill);
    TextRig again;
    EXPECT_EQ(again.tool->defaults().backgroundColor, picked);
    EXPECT_EQ(again.tool->defaults().textColor, text);
}

// The bar's underline, line spacing and character spacing: on a selected
// box each is one "Text Edited" step that the stack's render shows and undo
// takes back; while editing they act on the editor and go with the edit's
// step; they are remembered for the next box.
TEST(TextTool, UnderlineLineAndCharacterSpacingFromTheBarReachTheBoxAndItsRender) {
    TessolTextToolOptionsBar bar;
    TextRig r;
    bar.setTextToolController(r.tool);
    r.tool->setToolBar(&bar);
    r.enable();
    r.type("Ab");
    QTextCursor c = r.tool->editor()->textCursor();
    c.insertText("\nAb");
    r.tool->editor()->setTextCursor(c);
    QTextCursor all = r.tool->editor()->textCursor();
    all.select(QTextCursor::Document);
    r.tool->editor()->setTextCursor(all);
    VXTextToolUiProperties black = r.tool->defaults();
    black.textColor = QColor(0, 0, 0);
    r.tool->textPropertiesChanged(black, TessolTextToolOptionsBar::kTextColor);
    r.tool->editor()->accept();
    ASSERT_EQ(r.tool->state(), S::kSelected);
    const QString id = r.tool->currentId();

    auto* underline = bar.findChild<QToolButton*>("mUnderlineButton");
    auto* lines = bar.findChild<QDoubleSpinBox*>("mLineSpacingSpin");
    auto* chars = bar.findChild<QSpinBox*>("mCharacterSpacingSpin");
    ASSERT_TRUE(underline && lines && chars);
    EXPECT_FALSE(underline->isChecked());
    EXPECT_DOUBLE_EQ(lines->value(), 1.0);
    EXPECT_EQ(chars->value(), 0);

    // The ink of the rendered photo (dark on its grey).
    auto ink = [&] {
        VXCoreImage* out = nullptr;
        EXPECT_EQ(r.stack()->createImage(VXCoreStackCreateImageParams(1, "t"), &out), kVXNoErr);
        VXCoreImageOwner owner(out);
        QRect box;
        int dark = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (stacktest::sampleAt(out->vxImage(), x, y, 0) < 5000) {
                    box |= QRect(x, y, 1, 1);
                    ++dark;
                }
        return std::make_pair(box, dark);
    };
    const auto [base, baseDark] = ink();
    ASSERT_FALSE(base.isEmpty());

    underline->click();
    EXPECT_EQ(r.texts().last(), QString("Text Edited"));
    QTextDocument doc;
    doc.setHtml(r.tool->boxes().find(id)->html);
    QTextCursor first(&doc);
    first.movePosition(QTextCursor::NextCharacter);
    EXPECT_TRUE(first.charFormat().fontUnderline());
    EXPECT_GT(ink().second, baseDark + 20); // the underline's ink

    lines->setValue(2.0);
    doc.setHtml(r.tool->boxes().find(id)->html);
    EXPECT_DOUBLE_EQ(doc.begin().blockFormat().lineHeight(), 200.0);
    EXPECT_EQ(doc.begin().blockFormat().lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
    const QRect tall = ink().first;
    EXPECT_GT(tall.height(), base.height() + 15);

    chars->setValue(100);
    EXPECT_EQ(r.tool->boxes().find(id)->characterSpacing, 100);
    const QRect wide = ink().first;
    EXPECT_GT(wide.width(), base.width() * 3 / 2);
    // The frame grew to hold the spaced line.
    EXPECT_GE(r.frame().width() + 1, wide.width());
    EXPECT_EQ(r.texts(), (QStringList{"Text Added", "Text Edited", "Text Edited", "Text Edited"}));

    // The bar shows what the box has when it is selected again.
    r.key(Qt::Key_Escape);
    bar.showTextProperties(r.tool->defaults());
    r.click(r.frame().center());
    EXPECT_TRUE(underline->isChecked());
    EXPECT_DOUBLE_EQ(lines->value(), 2.0);
    EXPECT_EQ(chars->value(), 100);

    // Undo takes back the spacing alone.
    r.undo.undo();
    EXPECT_EQ(r.tool->boxes().find(id)->characterSpacing, 0);
    EXPECT_EQ(ink().first.width(), tall.width());

    // Remembered: the settings keep them and the next box starts with them.
    const SXTextToolSettings stored = SXSettings::sharedInstance()->textToolSettings();
    EXPECT_EQ(stored.mUnderline, 1);
    EXPECT_FLOAT_EQ(stored.mLineSpacing, 2.0f);
    EXPECT_EQ(stored.mCharacterSpacing, 100);
    r.key(Qt::Key_Escape);
    r.click({20, 20});
    ASSERT_EQ(r.tool->state(), S::kEditing);
    // While editing the spacing goes to the editor at once and with the
    // edit's step.
    chars->setValue(20);
    r.tool->editor()->accept();
    const VXCoreStackSettingsForTextElement* added = r.tool->boxes().find(r.tool->currentId());
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->characterSpacing, 20);
    doc.setHtml(added->html);
    QTextCursor start(&doc);
    start.movePosition(QTextCursor::NextCharacter);
    EXPECT_TRUE(start.charFormat().fontUnderline());
    EXPECT_DOUBLE_EQ(doc.begin().blockFormat().lineHeight(), 200.0);
    EXPECT_EQ(r.texts().last(), QString("Text Added"));
}
