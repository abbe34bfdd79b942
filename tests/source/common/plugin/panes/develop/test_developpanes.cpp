// The develop panes on a real edit stack of a small photo: tone modes and
// their fade, white balance (presets, custom, automatic colour, Kelvin), the
// grey pick, the slider shortcuts, the details pane's reset, and the HDR
// look's reduced form for a merge's bundle. Each finished change must be
// exactly one undo entry; a session that does not finish none.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QShortcut>
#include <QStackedWidget>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "panes_test_util.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreFilterDevelop.h"
#include "vx/effects/VXEffectsDevelop.h"
#include "vx/framework/VXCoreStackBundlesDevelop.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolNotify.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vxcorestackpanecolortone.h"
#include "vxcorestackpanedetails.h"
#include "vx/framework/PCStackCmdResetDetails.h"
#include "vx/framework/PCUndoCmdDenoiseAI.h"
#include "vx/framework/VXCoreStackConfig.h"
#include "sxhostconfig.h"
#include "vxcorestackpanehdrlook.h"

using namespace panestest;

// The hub as the edit module's controller hands it out, with the point
// tool's and the develop shortcuts' signals.
class DevelopHub : public QObject {
    Q_OBJECT
signals:
    void centerPointChanging(float x, float y);
    void centerPointChanged(float x, float y);
    void clearOneShotToolSession();
    void activateDevelopSliderExposure(QShortcut* shortcut);
    void activateDevelopSliderTint(QShortcut* shortcut);
};

namespace {

class DevelopHost : public FakeModuleCtrlr {
public:
    DevelopHub developHub;
    QWidget main;
    QObject* emitter() override { return &developHub; }
    QWidget* mainWidget() override { return &main; }
};

// Collects the notices posted to a widget.
class NoticeSink : public QWidget {
public:
    QStringList texts;
    bool event(QEvent* e) override {
        if (e->type() == VXNotifyPopupEvent::eventType())
            texts << static_cast<VXNotifyPopupEvent*>(e)->text();
        return QWidget::event(e);
    }
};

struct EditStack {
    PCStackCtrlr* ctrlr = new PCStackCtrlr();
    VXImageOwner photo;
    VXCoreStackBundleColorTone* tone = nullptr;
    // A warm grey photo, so a grey pick has a cast to remove.
    EditStack() : EditStack(64, 48, std::vector<uint16_t>()) {}
    // A photo of these 16-bit RGB samples (empty: the warm grey one).
    EditStack(int32_t w, int32_t h, std::vector<uint16_t> px) {
        EXPECT_EQ(0, VXImageCreateWithParams2(VXRect{0, 0, w, h}, 16, 3, kVXColorSpaceRGB, 0,
                                              kVXImageInterleaved, photo.out()));
        if (px.empty()) {
            px.resize(size_t(w) * size_t(h) * 3);
            for (size_t i = 0; i < px.size(); i += 3)
                px[i] = 38000, px[i + 1] = 30000, px[i + 2] = 25000;
        }
        VXImageWrite2(photo.get(), VXRect{0, 0, w, h}, 0, -1, px.data(), 0, 0);
        VXCoreStackImageParams params;
        params.setBaseImage(photo.get());
        EXPECT_EQ(0, ctrlr->loadImage(&params));
        EXPECT_EQ(0, ctrlr->configure());
        VXCoreStackBundle* made = nullptr;
        EXPECT_EQ(0, ctrlr->insertBundle(PCModel::kGroupDevelop, PCModel::kBundleColorTone, -1, &made));
        tone = dynamic_cast<VXCoreStackBundleColorTone*>(made);
    }
    ~EditStack() { ctrlr->Release(); }
    VXCoreStackPaneBindInfo bind(VXCoreStackBundle* bundle, KMFUndoStack* undo, IVXModuleCtrlr* host) const {
        VXCoreStackPaneBindInfo info;
        info.bundle = bundle;
        info.stackCtrlr = ctrlr;
        info.undoStack = undo;
        info.host = host;
        return info;
    }
};

void slide(TessolHSliderEditWidgetBase* slider, std::initializer_list<int> steps) {
    for (int v : steps) {
        slider->setValueAndBlockSignals(v);
        emit slider->valueChanging(v);
    }
    emit slider->valueChanged(slider->value());
}

void slideReal(TessolSteppedHSliderDoubleEditWidgetBase* slider, std::initializer_list<double> steps) {
    for (double v : steps) {
        slider->setValueAndBlockSignals(v);
        emit slider->valueChanging(slider->value());
    }
    emit slider->valueChanged(slider->value());
}

QStringList undoTexts(const KMFUndoStack& undo) {
    QStringList texts;
    for (int i = 0; i < undo.count(); ++i)
        texts << undo.text(i);
    return texts;
}

struct ToneColorPane : ::testing::Test {
    EditStack stack;
    KMFUndoStack undo;
    DevelopHost host;
    VXCoreStackPaneColorTone* pane = new VXCoreStackPaneColorTone();
    PaneRef ref{pane};
    const VXCoreStackPaneColorTone::Form& f = pane->form();
    VXCoreStackBundleColorTone* tone = stack.tone;

    void SetUp() override {
        ASSERT_TRUE(tone);
        ASSERT_EQ(pane->setup(stack.bind(tone, &undo, &host)), kVXNoErr);
    }
    void chooseWB(int index) {
        emit f.whiteBalanceComboBox->aboutToShowPopup();
        emit f.whiteBalanceComboBox->highlighted(index);
        f.whiteBalanceComboBox->setCurrentIndex(index);
        emit f.whiteBalanceComboBox->hidingPopup();
    }
};

} // namespace

TEST_F(ToneColorPane, ToneModesRecordOnceAndManualBringsBackTheValuesFromBefore) {
    slideReal(f.exposureSlider, {0.3, 0.5});
    slide(f.contrastSlider, {20});
    ASSERT_EQ(undo.count(), 2);
    EXPECT_FLOAT_EQ(tone->exposure(), 0.5f);
    // The active button again: nothing.
    f.btnManual->click();
    EXPECT_EQ(undo.count(), 2);

    f.btnAutoTone->click();
    EXPECT_EQ(tone->autoTone(), 1);
    EXPECT_TRUE(f.autoToneFadeSlider->isEnabled());
    tone->setExposure(1.5f); // what an automatic result may leave
    f.btnManual->click();
    EXPECT_EQ(tone->autoTone(), 0);
    EXPECT_FLOAT_EQ(tone->exposure(), 0.5f);
    EXPECT_FLOAT_EQ(tone->contrast(), 0.2f);
    EXPECT_EQ(undoTexts(undo).mid(2), (QStringList{"Tone AI Auto", "Tone Manual"}));
    // AI Match needs a raw's embedded picture: not offered without one.
    EXPECT_FALSE(f.btnAIMatch->isVisibleTo(pane));
    // With one: Manual -> AI Auto -> AI Match -> Manual brings back the
    // values from before AI Auto, one entry each.
    stack.ctrlr->setMatchPreview(stack.photo.get());
    pane->updateFromBundle();
    ASSERT_TRUE(f.btnAIMatch->isVisibleTo(pane));
    f.btnAutoTone->click();
    tone->setExposure(1.0f);
    f.btnAIMatch->click();
    EXPECT_EQ(tone->autoTone(), 2);
    EXPECT_TRUE(f.autoToneFadeSlider->isEnabled());
    f.btnManual->click();
    EXPECT_EQ(tone->autoTone(), 0);
    EXPECT_FLOAT_EQ(tone->exposure(), 0.5f);
    EXPECT_EQ(undoTexts(undo).mid(4), (QStringList{"Tone AI Auto", "Tone AI Match", "Tone Manual"}));
    stack.ctrlr->setMatchPreview(nullptr);
    pane->updateFromBundle();
    for (int i = 0; i < 3; ++i)
        undo.undo();
    pane->updateFromBundle();

    // A tone slider moved under AI Auto makes it manual within that one
    // entry; nothing is brought back.
    f.btnAutoTone->click();
    slide(f.shadowsSlider, {30});
    EXPECT_EQ(tone->autoTone(), 0);
    EXPECT_FLOAT_EQ(tone->shadows(), 0.3f);
    EXPECT_EQ(undo.count(), 6);
    undo.undo();
    EXPECT_EQ(tone->autoTone(), 1);
    EXPECT_FLOAT_EQ(tone->shadows(), 0.0f);
    pane->updateFromBundle();
    EXPECT_TRUE(f.btnAutoTone->isChecked());
}

TEST_F(ToneColorPane, AFadeDragIsOneEntryAndADoubleClickAtFullStrengthNothing) {
    f.btnAutoTone->click();
    const int before = undo.count();
    emit f.autoToneFadeSlider->label()->doubleClicked();
    EXPECT_EQ(undo.count(), before);
    slide(f.autoToneFadeSlider, {90, 70, 60});
    ASSERT_EQ(undo.count(), before + 1);
    EXPECT_EQ(undo.text(before), "Auto Tone - Fade 60");
    EXPECT_FLOAT_EQ(tone->autoToneFade(), 0.6f);
    emit f.autoToneFadeSlider->label()->doubleClicked();
    EXPECT_EQ(undo.count(), before + 2);
    EXPECT_FLOAT_EQ(tone->autoToneFade(), 1.0f);
    undo.undo();
    EXPECT_FLOAT_EQ(tone->autoToneFade(), 0.6f);
}

TEST_F(ToneColorPane, WhiteBalancePresetsCustomAndAutomaticColour) {
    // A custom white balance from a pick, then the popup: a preset clears
    // the custom flag; highlighting "Custom" brings back what was there.
    const float gains[3] = {0.8f, 1.0f, 1.2f};
    tone->setCustomWBGains(gains);
    tone->setTemperature(false, 0.5f);
    pane->updateFromBundle();
    emit f.whiteBalanceComboBox->aboutToShowPopup();
    emit f.whiteBalanceComboBox->highlighted(kVXWBDaylight);
    EXPECT_FALSE(tone->customWB());
    EXPECT_EQ(tone->whiteBalance(), kVXWBDaylight);
    tone->setTemperature(false, -2.0f); // what a preset's look may move
    emit f.whiteBalanceComboBox->highlighted(kVXWBCustom);
    EXPECT_TRUE(tone->customWB());
    EXPECT_FLOAT_EQ(tone->temperature(false), 0.5f);
    emit f.whiteBalanceComboBox->hidingPopup();
    EXPECT_EQ(undo.count(), 0);

    // "Daylight" chosen: one entry "WB Daylight".
    chooseWB(kVXWBDaylight);
    ASSERT_EQ(undo.count(), 1);
    EXPECT_EQ(undo.text(0), "WB Daylight");
    // Temperature moved after the preset: "Custom".
    slide(f.temperatureSlider, {40});
    EXPECT_EQ(tone->whiteBalance(), kVXWBCustom);
    EXPECT_EQ(f.whiteBalanceComboBox->currentText(), "Custom");
    EXPECT_EQ(undo.count(), 2);

    // "Auto" turns automatic colour on within its one entry; switching it
    // off brings back the white balance from before.
    const float temperature = tone->temperature(false);
    chooseWB(kVXWBAuto);
    ASSERT_EQ(undo.count(), 3);
    EXPECT_TRUE(tone->autoColor());
    EXPECT_TRUE(f.btnAutoColor->isChecked());
    EXPECT_EQ(f.btnAutoColor->text(), "Auto On");
    undo.undo();
    EXPECT_FALSE(tone->autoColor());
    undo.redo();
    EXPECT_TRUE(tone->autoColor());
    pane->updateFromBundle();
    f.btnAutoColor->click();
    EXPECT_FALSE(tone->autoColor());
    EXPECT_EQ(tone->whiteBalance(), kVXWBCustom);
    EXPECT_FLOAT_EQ(tone->temperature(false), temperature);
    EXPECT_EQ(undo.text(3), "Auto Color Off");
}

TEST_F(ToneColorPane, KelvinWhileAutomaticColourIsOnGivesTwoEntriesAndRekeysTheSliders) {
    f.btnAutoColor->click();
    ASSERT_TRUE(tone->autoColor());
    ASSERT_EQ(undo.count(), 1);
    f.btnKelvin->click();
    EXPECT_EQ(undoTexts(undo), (QStringList{"Auto Color On", "Auto Color Off", "Kelvin On"}));
    EXPECT_FALSE(tone->autoColor());
    EXPECT_TRUE(tone->useKelvin());
    // Kelvin: the stop table's values, the tint's 151.
    EXPECT_EQ(f.temperatureSlider->steppedValues().size(), 321);
    EXPECT_EQ(f.temperatureSlider->steppedValues().first(), 2000);
    EXPECT_EQ(f.temperatureSlider->steppedValues().last(), 50000);
    EXPECT_EQ(f.tintSlider->steppedValues().size(), 151);
    const int k = f.temperatureSlider->steppedValues().at(100);
    slide(f.temperatureSlider, {k});
    EXPECT_FLOAT_EQ(tone->temperature(true), float(k));
    EXPECT_EQ(undo.count(), 4);
}

TEST_F(ToneColorPane, AGreyPickIsOneEntryAndAPickThatDoesNotFinishLeavesNothing) {
    auto& hub = host.developHub;
    // Press and release without a move: nothing, the session over.
    f.grayDropperButton->click();
    ASSERT_EQ(host.tools.begun, std::vector<int>{20});
    emit hub.centerPointChanged(0.5f, 0.5f);
    EXPECT_EQ(undo.count(), 0);
    EXPECT_FALSE(f.grayDropperButton->isChecked());
    EXPECT_EQ(host.tools.ended, 1);

    // A drag: one entry, the cast gone into custom gains.
    f.grayDropperButton->click();
    emit hub.centerPointChanging(0.2f, 0.2f);
    emit hub.centerPointChanging(0.4f, 0.3f);
    emit hub.centerPointChanged(0.4f, 0.3f);
    ASSERT_EQ(undo.count(), 1);
    EXPECT_EQ(undo.text(0), "WB Custom");
    EXPECT_EQ(tone->whiteBalance(), kVXWBCustom);
    undo.undo();
    EXPECT_EQ(tone->whiteBalance(), kVXWBAsShot);
    undo.redo();

    // Escape (or another tool) in the middle of a drag: the settings from
    // before, no entry, no command left open.
    chooseWB(kVXWBShade);
    const int entries = undo.count();
    f.grayDropperButton->click();
    emit hub.centerPointChanging(0.6f, 0.6f);
    EXPECT_EQ(tone->whiteBalance(), kVXWBCustom);
    emit hub.clearOneShotToolSession();
    EXPECT_EQ(tone->whiteBalance(), kVXWBShade);
    EXPECT_EQ(undo.count(), entries);
    EXPECT_FALSE(f.grayDropperButton->isChecked());
    // The session's signals reach the pane no more.
    emit hub.centerPointChanging(0.6f, 0.6f);
    emit hub.centerPointChanged(0.6f, 0.6f);
    EXPECT_EQ(tone->whiteBalance(), kVXWBShade);
    EXPECT_EQ(undo.count(), entries);
}

// A bundle that adjusts itself is shown as it stands when the pane is first
// seen (its values may have been solved after the set-up); nothing recorded.
TEST_F(ToneColorPane, AFirstShowRefreshesABundleThatAdjustsItself) {
    tone->setAutoTone(1);
    tone->setExposure(0.7f);
    ASSERT_FALSE(f.btnAutoTone->isChecked());
    pane->show();
    EXPECT_TRUE(f.btnAutoTone->isChecked());
    EXPECT_NEAR(f.exposureSlider->value(), 0.7, 1e-6);
    EXPECT_EQ(undo.count(), 0);
}

TEST_F(ToneColorPane, ShortcutsGiveTheKeyboardToTheirSliderAndPostANotice) {
    NoticeSink window;
    host.main.setParent(&window);
    pane->show();
    QApplication::setActiveWindow(pane);
    emit host.developHub.activateDevelopSliderTint(nullptr);
    QApplication::processEvents();
    EXPECT_EQ(window.texts, QStringList{"Tint Activated"});
    EXPECT_TRUE(f.tintSlider->lineEdit()->hasFocus() || QApplication::focusWidget() == nullptr);
    host.main.setParent(nullptr);
}

// After its shortcut the arrow keys move the slider a step each (Shift ten),
// one entry when the key is let go, until Escape ends it.
TEST_F(ToneColorPane, AfterItsShortcutTheArrowKeysStepTheSliderUntilEscape) {
    pane->show();
    emit host.developHub.activateDevelopSliderExposure(nullptr);
    QApplication::processEvents();
    QLineEdit* edit = f.exposureSlider->lineEdit();
    ASSERT_NE(edit, nullptr);
    const auto key = [&](QEvent::Type type, int code, Qt::KeyboardModifiers mods = Qt::NoModifier,
                         bool repeat = false) {
        QKeyEvent e(type, code, mods, QString(), repeat);
        QCoreApplication::sendEvent(edit, &e);
    };
    const auto tap = [&](int code, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        key(QEvent::KeyPress, code, mods);
        key(QEvent::KeyRelease, code, mods);
    };
    tap(Qt::Key_Up);
    EXPECT_NEAR(tone->exposure(), 0.05f, 1e-4);
    EXPECT_EQ(undo.count(), 1);
    // Held: the values follow, one entry at the real release.
    key(QEvent::KeyPress, Qt::Key_Right);
    key(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier, true);
    key(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, true);
    key(QEvent::KeyRelease, Qt::Key_Right);
    EXPECT_NEAR(tone->exposure(), 0.15f, 1e-4);
    EXPECT_EQ(undo.count(), 2);
    tap(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_NEAR(tone->exposure(), -0.35f, 1e-4);
    EXPECT_EQ(undo.count(), 3);
    EXPECT_EQ(undoTexts(undo).last(), "Exposure -0.35");
    EXPECT_EQ(edit->text(), "-0.35");
    // Escape ends it and keeps the value.
    tap(Qt::Key_Escape);
    tap(Qt::Key_Up);
    EXPECT_NEAR(tone->exposure(), -0.35f, 1e-4);
    EXPECT_EQ(undo.count(), 3) << undoTexts(undo).join(" | ").toStdString();
}

TEST(DevelopPanes, ABundleWaitingSwitchedOffIsSwitchedOnByTheFirstChangeWithinItsEntry) {
    EditStack stack;
    KMFUndoStack undo;
    DevelopHost host;
    stack.tone->setEnabled(false);
    PaneRef tone(new VXCoreStackPaneColorTone());
    PaneRef details(new VXCoreStackPaneDetails());
    ASSERT_EQ(tone->setup(stack.bind(stack.tone, &undo, &host)), kVXNoErr);
    ASSERT_EQ(details->setup(stack.bind(stack.tone, &undo, &host)), kVXNoErr);
    EXPECT_TRUE(tone->isEnabled());
    EXPECT_TRUE(details->isEnabled());
    const auto& f = static_cast<VXCoreStackPaneColorTone*>(tone.get())->form();
    const auto& d = static_cast<VXCoreStackPaneDetails*>(details.get())->form();
    struct Step {
        const char* name;
        std::function<void()> run;
    } steps[] = {
        {"slider", [&] { slideReal(f.exposureSlider, {0.5}); }},
        {"tone mode", [&] { f.btnAutoTone->click(); }},
        {"automatic colour", [&] { f.btnAutoColor->click(); }},
        {"details slider", [&] { slide(d.sharpnessSlider, {40}); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        stack.tone->setEnabled(false);
        const int before = undo.count();
        step.run();
        EXPECT_TRUE(stack.tone->enabled());
        ASSERT_EQ(undo.count(), before + 1);
        undo.undo();
        EXPECT_FALSE(stack.tone->enabled());
        undo.redo();
        EXPECT_TRUE(stack.tone->enabled());
    }
}

TEST(DevelopPanes, ControlsFollowWhatTheBundleOffers) {
    EditStack stack;
    KMFUndoStack undo;
    DevelopHost host;
    // A JPEG: no highlight hue recovery, no hot pixels; a merge's bundle:
    // no grey dropper.
    stack.tone->setHDRMerge(true);
    PaneRef tone(new VXCoreStackPaneColorTone());
    ASSERT_EQ(tone->setup(stack.bind(stack.tone, &undo, &host)), kVXNoErr);
    const auto& f = static_cast<VXCoreStackPaneColorTone*>(tone.get())->form();
    EXPECT_FALSE(f.cbHighlightRecoveryV2->isEnabled());
    EXPECT_FALSE(f.grayDropperButton->isVisibleTo(tone.get()));
    EXPECT_TRUE(f.btnKelvin->isVisibleTo(tone.get()));
    EXPECT_TRUE(f.cameraProfileComboBox->isEnabled());
    EXPECT_EQ(f.cameraProfileComboBox->currentText(), "Varnel Standard");
    // Exposure in steps of 0.05 over the filter's -5 ... 5.
    EXPECT_EQ(f.exposureSlider->steppedValues().size(), 201);
    stack.tone->setIsRaw(true);
    tone->updateFromBundle();
    EXPECT_TRUE(f.cbHighlightRecoveryV2->isEnabled());

    PaneRef details(new VXCoreStackPaneDetails());
    ASSERT_EQ(details->setup(stack.bind(stack.tone, &undo, &host)), kVXNoErr);
    const auto& d = static_cast<VXCoreStackPaneDetails*>(details.get())->form();
    EXPECT_TRUE(d.cbRemoveHotPixels->isVisibleTo(d.lowNoiseWidget));
    EXPECT_TRUE(d.highNoiseButton->isEnabled());
    EXPECT_EQ(d.highNoiseButton->text(), "Hushel AI");
    stack.tone->setIsRaw(false);
    details->updateFromBundle();
    EXPECT_FALSE(d.cbRemoveHotPixels->isVisibleTo(d.lowNoiseWidget));
}

TEST(DevelopPanes, DetailsChangesAndItsResetAreOneEntryEachAndLeaveTheToneAlone) {
    EditStack stack;
    KMFUndoStack undo;
    DevelopHost host;
    stack.tone->setExposure(1.0f);
    PaneRef details(new VXCoreStackPaneDetails());
    ASSERT_EQ(details->setup(stack.bind(stack.tone, &undo, &host)), kVXNoErr);
    const auto& d = static_cast<VXCoreStackPaneDetails*>(details.get())->form();
    VXCoreStackItem* raw = stack.tone->rawStackItem();
    // Setting up and showing the page records nothing.
    details->show();
    QApplication::processEvents();
    EXPECT_EQ(undo.count(), 0);
    slide(d.lumaNoiseSlider, {10, 30, 45});
    slide(d.sharpnessSlider, {60});
    ASSERT_EQ(undo.count(), 2);
    EXPECT_EQ(undo.text(0), "Luminance 45");
    EXPECT_FLOAT_EQ(raw->paramFloat("RAWDecodeDenoiseLuminanceKey"), 0.45f);
    slide(d.lumaNoiseRadiusSlider, {80});
    EXPECT_TRUE(undo.text(2).startsWith("Lumniance Detail")) << undo.text(2).toStdString();
    // The AI noise reduction's bundle is reset with the pane's settings.
    VXCoreStackBundle* denoise = nullptr;
    ASSERT_EQ(stack.ctrlr->insertBundle(PCModel::kGroupDevelop, PCModel::kBundleDenoiseAI, -1, &denoise), 0);
    details->onResetClicked();
    ASSERT_EQ(undo.count(), 4);
    EXPECT_EQ(undo.text(3), "Reset Details");
    const auto* cmd = dynamic_cast<const PCStackCmdResetDetails*>(undo.command(3));
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->firstBundle(), stack.tone);
    EXPECT_EQ(cmd->secondBundle(), denoise);
    EXPECT_EQ(d.lumaNoiseSlider->value(), 0);
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_FLOAT_EQ(raw->paramFloat("RAWDecodeDenoiseLuminanceKey"), 0.0f);
        EXPECT_FLOAT_EQ(raw->paramFloat("RAWDecodeSharpnessKey"), 0.0f);
        EXPECT_FLOAT_EQ(stack.tone->exposure(), 1.0f);
        undo.undo();
        EXPECT_FLOAT_EQ(raw->paramFloat("RAWDecodeSharpnessKey"), 0.6f);
        EXPECT_FLOAT_EQ(raw->paramFloat("RAWDecodeDenoiseLuminanceKey"), 0.45f);
        EXPECT_FLOAT_EQ(stack.tone->exposure(), 1.0f);
        undo.redo(); // resets again
    }
    EXPECT_EQ(undo.count(), 4);
}

namespace {

// The module as the AI method sees it: its undo stack (an override stands
// in for it), the modes it is put in.
class DenoiseHost : public DevelopHost {
public:
    KMFUndoStack* moduleStack = nullptr;
    KMFUndoStack* stackOverride = nullptr;
    std::vector<int32_t> modes;
    KMFUndoStack* undoStack() override { return stackOverride ? stackOverride : moduleStack; }
    void setUndoStackOverride(KMFUndoStack* stack) override { stackOverride = stack; }
    void setMode(int32_t mode) override { modes.push_back(mode); }
};

constexpr const char* kSuiteConfig = "<------,01,03,00,------>";

// The develop panes are the edit module's: they run in the full suite
// (whose configuration also lets the stacks make every bundle).
class SuiteConfig : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_EQ(SXHostConfig::sharedInstance()->loadFromText(kSuiteConfig), 0); }
};
[[maybe_unused]] const auto* const kSuiteEnvironment = ::testing::AddGlobalTestEnvironment(new SuiteConfig());

// A Details pane over an edit stack in a module that records its modes
// (the full suite offers both methods); the application's configuration
// maker goes after each test.
struct DetailsAIMethod : ::testing::Test {
    EditStack stack;
    KMFUndoStack undo;
    DenoiseHost host;
    PaneRef details{new VXCoreStackPaneDetails()};
    VXCoreStackPaneDetails* pane = nullptr;
    void SetUp() override {
        host.moduleStack = &undo;
        ASSERT_EQ(details->setup(stack.bind(stack.tone, &undo, &host)), kVXNoErr);
        pane = static_cast<VXCoreStackPaneDetails*>(details.get());
    }
    void TearDown() override { VXCoreStackConfig::setMaker({}); }
};

std::vector<uint16_t> renderedPixels(PCStackCtrlr* ctrlr) {
    VXCoreImage* out = nullptr;
    EXPECT_EQ(ctrlr->createImage(VXCoreStackCreateImageParams(1.0f, "test"), &out), kVXNoErr);
    VXCoreImageOwner owner(out);
    std::vector<uint16_t> px(size_t(64) * 48 * 3);
    if (out) VXImageRead2(out->vxImage(), VXRect{0, 0, 64, 48}, 0, 2, px.data(), 0, 0);
    return px;
}

} // namespace

TEST_F(DetailsAIMethod, AdjustsInItsOwnHistoryAndApplyMakesOneEntryThatUndoesAndRedoes) {
    const auto& d = pane->form();
    VXCoreStackItem* raw = stack.tone->rawStackItem();
    EXPECT_FALSE(d.noiseMethodWidget->isHidden()) << "the suite offers both methods";
    EXPECT_EQ(d.noiseMethodStackedWidget->currentIndex(), 0);
    EXPECT_EQ(d.highNoiseButton->text(), "Hushel AI");
    slide(d.lumaNoiseSlider, {45});
    ASSERT_EQ(undo.count(), 1);
    const std::vector<uint16_t> classic = renderedPixels(stack.ctrlr);

    // The AI method: analysed, then adjusted in a session of its own.
    d.highNoiseButton->click();
    VXCoreStackBundleDenoiseAI* denoise = pane->denoiseBundle();
    ASSERT_TRUE(denoise);
    EXPECT_TRUE(denoise->enabled());
    EXPECT_TRUE(denoise->isAdjustable());
    EXPECT_TRUE(pane->adjusting());
    EXPECT_EQ(host.modes, std::vector<int32_t>{3}) << "document actions off";
    ASSERT_NE(host.stackOverride, nullptr);
    EXPECT_EQ(pane->undoStack(), host.stackOverride);
    EXPECT_EQ(d.noiseMethodStackedWidget->currentIndex(), 1);
    EXPECT_EQ(d.aiDenoiseAdjust->text(), "Apply");
    EXPECT_EQ(d.aiDenoiseAdjust->buttonStyle(), 12);
    EXPECT_TRUE(d.aiDenoiseControls->isEnabled());
    EXPECT_FALSE(d.aiDenoiseWarning->isVisibleTo(details.get())) << "no retouching";
    EXPECT_FLOAT_EQ(raw->paramFloat("RAWDecodeDenoiseLuminanceKey"), 0.0f) << "the classic method gives way";
    EXPECT_EQ(undo.count(), 1) << "nothing on the module's stack yet";

    slide(d.aiDenoiseDetailSlider, {60});
    EXPECT_FLOAT_EQ(denoise->denoiseStackItem()->paramFloat("DetailAmount"), 0.6f);
    ASSERT_EQ(host.stackOverride->count(), 1);
    // Automatic luminance off puts back the amount from before it was on;
    // a luminance set by hand ends it.
    const float automatic = denoise->lumaAmount();
    d.aiDenoiseAuto->click();
    EXPECT_FALSE(denoise->autoLuma());
    EXPECT_EQ(d.aiDenoiseAuto->text(), "Auto Off");
    d.aiDenoiseAuto->click();
    EXPECT_TRUE(denoise->autoLuma());
    slide(d.aiDenoiseLumaSlider, {30});
    EXPECT_FALSE(denoise->autoLuma());
    EXPECT_FLOAT_EQ(denoise->lumaAmount(), 0.3f);
    EXPECT_EQ(host.stackOverride->count(), 4);
    host.stackOverride->undo();
    EXPECT_TRUE(denoise->autoLuma());
    EXPECT_FLOAT_EQ(denoise->lumaAmount(), automatic);
    EXPECT_EQ(undo.count(), 1);

    // Apply: the session is one entry on the module's stack, with the
    // details bundle as its second bundle.
    d.aiDenoiseAdjust->click();
    EXPECT_FALSE(pane->adjusting());
    EXPECT_EQ(host.stackOverride, nullptr);
    EXPECT_EQ(host.modes, (std::vector<int32_t>{3, 0}));
    EXPECT_FALSE(denoise->isAdjustable());
    EXPECT_EQ(d.aiDenoiseAdjust->text(), "Adjust");
    EXPECT_FALSE(d.aiDenoiseControls->isEnabled());
    ASSERT_EQ(undo.count(), 2);
    EXPECT_EQ(undo.text(1), "Hushel AI");
    EXPECT_TRUE(dynamic_cast<const PCUndoCmdDenoiseAI*>(undo.command(1)));
    const std::vector<uint16_t> reduced = renderedPixels(stack.ctrlr);
    EXPECT_NE(reduced, classic);

    for (int pass = 0; pass < 2; ++pass) {
        undo.undo();
        details->updateFromBundle();
        EXPECT_FALSE(denoise->enabled());
        EXPECT_FLOAT_EQ(raw->paramFloat("RAWDecodeDenoiseLuminanceKey"), 0.45f);
        EXPECT_EQ(d.noiseMethodStackedWidget->currentIndex(), 0);
        EXPECT_EQ(renderedPixels(stack.ctrlr), classic);
        undo.redo();
        details->updateFromBundle();
        EXPECT_TRUE(denoise->enabled());
        EXPECT_FLOAT_EQ(denoise->denoiseStackItem()->paramFloat("DetailAmount"), 0.6f);
        EXPECT_FLOAT_EQ(raw->paramFloat("RAWDecodeDenoiseLuminanceKey"), 0.0f);
        EXPECT_EQ(d.noiseMethodStackedWidget->currentIndex(), 1);
        EXPECT_EQ(renderedPixels(stack.ctrlr), reduced);
    }

    // Back to the classic method: one entry that removes the AI result;
    // clicking the page shown does nothing.
    d.lowNoiseButton->click();
    EXPECT_FALSE(denoise->enabled());
    ASSERT_EQ(undo.count(), 3);
    EXPECT_EQ(undo.text(2), "Remove Hushel AI");
    d.lowNoiseButton->click();
    EXPECT_EQ(undo.count(), 3);
    undo.undo();
    EXPECT_TRUE(denoise->enabled());
}

namespace {

// A fixture photo's 8-bit RGB samples with Gaussian grain of `sigma` in
// 255 (0: the photo as it is).
std::vector<uint8_t> fixturePhoto(const char* name, float sigma, int32_t* w, int32_t* h) {
    const char* dir = std::getenv("SCALORA_SOURCE_DIR");
    QImage image(QString::fromUtf8(dir ? dir : ".") + "/tests/fixtures/images/" + name);
    image = image.convertToFormat(QImage::Format_RGB888);
    *w = image.width();
    *h = image.height();
    std::vector<uint8_t> px(size_t(*w) * size_t(*h) * 3);
    std::mt19937 random(3);
    std::normal_distribution<float> grain(0.0f, sigma);
    for (int32_t y = 0; y < *h; ++y)
        for (int32_t x = 0; x < *w * 3; ++x) {
            const float v = float(image.constScanLine(y)[x]) + (sigma > 0 ? grain(random) : 0.0f);
            px[size_t(y) * size_t(*w) * 3 + size_t(x)] = uint8_t(std::clamp(std::lround(v), 0L, 255L));
        }
    return px;
}

double psnr8(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double sq = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sq += (double(a[i]) - double(b[i])) * (double(a[i]) - double(b[i]));
    return 10.0 * std::log10(255.0 * 255.0 / std::max(1e-9, sq / double(a.size())));
}

// The stack's render at full size as 8-bit samples.
std::vector<uint8_t> rendered8(PCStackCtrlr* ctrlr, int32_t w, int32_t h) {
    VXCoreImage* out = nullptr;
    EXPECT_EQ(ctrlr->createImage(VXCoreStackCreateImageParams(1.0f, "test"), &out), kVXNoErr);
    VXCoreImageOwner owner(out);
    std::vector<uint16_t> px(size_t(w) * size_t(h) * 3);
    if (out) EXPECT_EQ(VXImageRead2(out->vxImage(), VXRect{0, 0, w, h}, 0, 2, px.data(), 0, 0), kVXNoErr);
    std::vector<uint8_t> eight(px.size());
    for (size_t i = 0; i < px.size(); ++i)
        eight[i] = uint8_t((uint32_t(px[i]) * 255 + 32767) / 65535);
    return eight;
}

} // namespace

// Picking the classic method on a photo whose noise reduction was never
// set gives it the amounts its measured noise asks for, as one step that
// undoes: a noisy photo comes out nearer the clean one, a clean photo is
// left alone and gets no step.
TEST(DevelopPanes, PickingClassicNoiseReductionSetsAmountsFromThePhotosNoise) {
    struct Case {
        float sigma;
        int32_t version;
    };
    for (const Case c : {Case{15, 0}, Case{15, 1}, Case{30, 1}, Case{0, 0}, Case{0, 1}}) {
        SCOPED_TRACE(testing::Message() << "sigma " << c.sigma << ", version " << c.version);
        int32_t w = 0, h = 0;
        const std::vector<uint8_t> clean = fixturePhoto("sky_chelsea.jpg", 0, &w, &h);
        const std::vector<uint8_t> noisy = fixturePhoto("sky_chelsea.jpg", c.sigma, &w, &h);
        ASSERT_GT(w, 100);
        std::vector<uint16_t> wide(noisy.size());
        for (size_t i = 0; i < noisy.size(); ++i)
            wide[i] = uint16_t(noisy[i] * 257);
        EditStack stack(w, h, wide);
        KMFUndoStack undo;
        DenoiseHost host;
        host.moduleStack = &undo;
        PaneRef details(new VXCoreStackPaneDetails());
        ASSERT_EQ(details->setup(stack.bind(stack.tone, &undo, &host)), kVXNoErr);
        const auto& d = static_cast<VXCoreStackPaneDetails*>(details.get())->form();
        VXCoreStackItem* raw = stack.tone->rawStackItem();
        raw->setParamInt("RAWDecodeDenoiseVersionKey", c.version);
        details->updateFromBundle();
        const double before = psnr8(clean, rendered8(stack.ctrlr, w, h));
        d.lowNoiseButton->click();
        const float luma = raw->paramFloat("RAWDecodeDenoiseLuminanceKey");
        const float chroma = raw->paramFloat("RAWDecodeDenoiseChromaKey");
        const double after = psnr8(clean, rendered8(stack.ctrlr, w, h));
        std::printf("sigma %.0f, version %d: luminance %.2f, colour %.2f; %.2f dB -> %.2f dB\n", c.sigma,
                    c.version, luma, chroma, before, after);
        if (c.sigma == 0) {
            EXPECT_EQ(undo.count(), 0);
            EXPECT_FLOAT_EQ(luma, 0.0f);
            EXPECT_FLOAT_EQ(chroma, 0.0f);
            EXPECT_GT(after, 45.0);
            continue;
        }
        ASSERT_EQ(undo.count(), 1);
        EXPECT_EQ(undo.text(0), "Classic Noise Reduction");
        EXPECT_GT(luma, 0.3f);
        EXPECT_GT(chroma, 0.3f);
        EXPECT_EQ(d.lumaNoiseSlider->value(), std::lround(luma * 100));
        EXPECT_GT(after, before + 3.0);
        // Picked again, or after the user's own amounts: nothing more.
        d.lowNoiseButton->click();
        EXPECT_EQ(undo.count(), 1);
        undo.undo();
        EXPECT_FLOAT_EQ(raw->paramFloat("RAWDecodeDenoiseLuminanceKey"), 0.0f);
        EXPECT_FLOAT_EQ(raw->paramFloat("RAWDecodeDenoiseChromaKey"), 0.0f);
        EXPECT_NEAR(psnr8(clean, rendered8(stack.ctrlr, w, h)), before, 0.01);
        undo.redo();
        EXPECT_FLOAT_EQ(raw->paramFloat("RAWDecodeDenoiseLuminanceKey"), luma);
        EXPECT_NEAR(psnr8(clean, rendered8(stack.ctrlr, w, h)), after, 0.01);
    }
}

TEST_F(DetailsAIMethod, ACancelledAnalysisLeavesThePhotoAndTheHistoryAsTheyWere) {
    const auto& d = pane->form();
    slide(d.lumaNoiseSlider, {45});
    const std::vector<uint16_t> before = renderedPixels(stack.ctrlr);
    // The user cancels the analysis's progress.
    VXProgressOwner cancelled;
    ASSERT_EQ(VXProgressCreate(cancelled.out()), kVXNoErr);
    VXProgressCancel(cancelled.get());
    VXProgress* handle = cancelled.get();
    VXCoreStackConfig::setMaker([handle] {
        auto config = std::make_unique<VXCoreStackConfig>();
        config->setProgress(handle);
        return config;
    });
    d.highNoiseButton->click();
    EXPECT_FALSE(pane->adjusting());
    EXPECT_EQ(host.stackOverride, nullptr);
    EXPECT_EQ(host.modes, (std::vector<int32_t>{3, 0}));
    ASSERT_TRUE(pane->denoiseBundle());
    EXPECT_FALSE(pane->denoiseBundle()->enabled());
    EXPECT_FLOAT_EQ(stack.tone->rawStackItem()->paramFloat("RAWDecodeDenoiseLuminanceKey"), 0.45f);
    EXPECT_EQ(d.noiseMethodStackedWidget->currentIndex(), 0);
    EXPECT_EQ(undo.count(), 1);
    EXPECT_EQ(renderedPixels(stack.ctrlr), before);
}

TEST_F(DetailsAIMethod, WarnsOfRetouchingAndAResetWhileAdjustingIsTheOneEntry) {
    VXCoreStackGroup* retouch = nullptr;
    ASSERT_EQ(stack.ctrlr->makeRetouchGroup(&retouch), kVXNoErr);
    const auto& d = pane->form();
    d.highNoiseButton->click();
    EXPECT_FALSE(d.aiDenoiseWarning->isVisibleTo(details.get())) << "an empty retouch group";
    d.aiDenoiseAdjust->click(); // Apply
    ASSERT_EQ(stack.ctrlr->insertBundle(PCModel::kGroupRetouch, PCModel::kBundleRetouchBlemish, -1),
              kVXNoErr);
    d.aiDenoiseAdjust->click(); // Adjust again
    ASSERT_TRUE(pane->adjusting());
    EXPECT_TRUE(d.aiDenoiseWarning->isVisibleTo(details.get()));
    slide(d.pgAmountSlider, {70});
    ASSERT_EQ(undo.count(), 1);
    details->onResetClicked();
    EXPECT_FALSE(pane->adjusting());
    EXPECT_EQ(host.stackOverride, nullptr);
    EXPECT_EQ(host.modes.back(), 0);
    ASSERT_EQ(undo.count(), 2);
    EXPECT_EQ(undo.text(1), "Reset Details");
    EXPECT_FALSE(pane->denoiseBundle()->enabled());
    EXPECT_EQ(d.noiseMethodStackedWidget->currentIndex(), 0);
}

// Alt held while an AI slider moves shows what it acts on, as the classic
// sliders do; the release shows the photo again.
TEST_F(DetailsAIMethod, AltDragsOfItsSlidersShowTheirView) {
    const auto& d = pane->form();
    d.highNoiseButton->click();
    ASSERT_TRUE(pane->adjusting());
    Qt::KeyboardModifiers held = Qt::AltModifier;
    VXCoreStackPaneDetails::setModifierSource([&held] { return held; });
    const struct {
        TessolHSliderEditWidgetBase* slider;
        int32_t view;
    } cases[] = {{d.aiDenoiseLumaSlider, VXEffectsDevelopSettings::kDetailViewLuma},
                 {d.aiDenoiseDetailSlider, VXEffectsDevelopSettings::kDetailViewLuma},
                 {d.pgAmountSlider, VXEffectsDevelopSettings::kDetailViewLuma},
                 {d.pgDetailSlider, VXEffectsDevelopSettings::kDetailViewLuma},
                 {d.aiDenoiseColorSlider, VXEffectsDevelopSettings::kDetailViewChroma},
                 {d.pgThresholdSlider, VXEffectsDevelopSettings::kDetailViewEdges}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slider->objectName().toStdString());
        c.slider->setValueAndBlockSignals(30);
        emit c.slider->valueChanging(30);
        EXPECT_EQ(stack.tone->shownDetailView(), c.view);
        emit c.slider->valueChanged(30);
        EXPECT_EQ(stack.tone->shownDetailView(), VXEffectsDevelopSettings::kDetailViewNone);
    }
    VXCoreStackPaneDetails::setModifierSource({});
    EXPECT_EQ(host.stackOverride->count(), 6) << "each drag one step of the session";
}

TEST(DevelopPanes, TheMethodButtonsFollowTheProduct) {
    // Table: configuration, buttons shown, page shown with the AI bundle off.
    const struct {
        const char* config;
        bool buttons;
        int page;
    } rows[] = {{"<------,01,03,00,------>", true, 0},
                {"<------,18,03,00,------>", false, 1},
                {"<------,16,03,00,------>", false, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.config);
        ASSERT_EQ(SXHostConfig::sharedInstance()->loadFromText(row.config), 0);
        EditStack stack;
        KMFUndoStack undo;
        DevelopHost host;
        PaneRef details(new VXCoreStackPaneDetails());
        ASSERT_EQ(details->setup(stack.bind(stack.tone, &undo, &host)), kVXNoErr);
        const auto& d = static_cast<VXCoreStackPaneDetails*>(details.get())->form();
        EXPECT_EQ(!d.noiseMethodWidget->isHidden(), row.buttons);
        EXPECT_EQ(d.noiseMethodStackedWidget->currentIndex(), row.page);
    }
    ASSERT_EQ(SXHostConfig::sharedInstance()->loadFromText(kSuiteConfig), 0);
}

// Alt held while a Details slider moves shows what that slider acts on in
// place of the photo (the luminance as grey, the colour, the sharpening's
// edges); letting Alt go mid-drag or releasing the slider shows the photo
// again. The views are no setting: each drag is its one entry, and the
// stored values never hold a view.
TEST(DevelopPanes, DetailsAltDragsShowTheirViewUntilTheRelease) {
    EditStack stack;
    KMFUndoStack undo;
    DevelopHost host;
    PaneRef details(new VXCoreStackPaneDetails());
    ASSERT_EQ(details->setup(stack.bind(stack.tone, &undo, &host)), kVXNoErr);
    const auto& d = static_cast<VXCoreStackPaneDetails*>(details.get())->form();
    Qt::KeyboardModifiers held = Qt::NoModifier;
    VXCoreStackPaneDetails::setModifierSource([&held] { return held; });
    const auto rendered = [&] {
        VXCoreImage* out = nullptr;
        EXPECT_EQ(stack.ctrlr->createImage(VXCoreStackCreateImageParams(1.0f, "test"), &out), kVXNoErr);
        VXCoreImageOwner owner(out);
        std::vector<uint16_t> px(size_t(64) * 48 * 3);
        if (out) VXImageRead2(out->vxImage(), VXRect{0, 0, 64, 48}, 0, 2, px.data(), 0, 0);
        return px;
    };
    const auto grey = [](const std::vector<uint16_t>& px) { return px[0] == px[1] && px[1] == px[2]; };
    struct Case {
        TessolHSliderEditWidgetBase* slider;
        int32_t view; // while Alt is held
    };
    const Case cases[] = {
        {d.lumaNoiseSlider, VXEffectsDevelopSettings::kDetailViewLuma},
        {d.lumaNoiseRadiusSlider, VXEffectsDevelopSettings::kDetailViewLuma},
        {d.sharpnessSlider, VXEffectsDevelopSettings::kDetailViewLuma},
        {d.chromaNoiseSlider, VXEffectsDevelopSettings::kDetailViewChroma},
        {d.chromaNoiseRadiusSlider, VXEffectsDevelopSettings::kDetailViewChroma},
        {d.thresholdSlider, VXEffectsDevelopSettings::kDetailViewEdges},
    };
    int32_t entries = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slider->objectName().toStdString());
        held = Qt::AltModifier;
        c.slider->setValueAndBlockSignals(30);
        emit c.slider->valueChanging(30);
        EXPECT_EQ(stack.tone->shownDetailView(), c.view);
        const std::vector<uint16_t> view = rendered();
        if (c.view == VXEffectsDevelopSettings::kDetailViewLuma)
            EXPECT_TRUE(grey(view)); // the warm photo in grey
        if (c.view == VXEffectsDevelopSettings::kDetailViewEdges) EXPECT_EQ(view[1], 0); // flat: no edges
        held = Qt::NoModifier; // Alt let go mid-drag: the next step shows the photo
        c.slider->setValueAndBlockSignals(35);
        emit c.slider->valueChanging(35);
        EXPECT_EQ(stack.tone->shownDetailView(), VXEffectsDevelopSettings::kDetailViewNone);
        held = Qt::AltModifier;
        c.slider->setValueAndBlockSignals(40);
        emit c.slider->valueChanging(40);
        emit c.slider->valueChanged(40);
        EXPECT_EQ(stack.tone->shownDetailView(),
                  VXEffectsDevelopSettings::kDetailViewNone); // the release ends it
        const std::vector<uint16_t> photo = rendered();
        EXPECT_FALSE(grey(photo));
        EXPECT_GT(photo[0], photo[2]); // warm again
        EXPECT_EQ(undo.count(), ++entries);
    }
    VXCoreStackPaneDetails::setModifierSource({});
}

TEST(DevelopPanes, RebindFollowsTheNewBundlesOwnAutomaticModesAndRecordsNothing) {
    EditStack stack;
    KMFUndoStack undo;
    DevelopHost host;
    PaneRef pane(new VXCoreStackPaneColorTone());
    ASSERT_EQ(pane->setup(stack.bind(stack.tone, &undo, &host)), kVXNoErr);
    const auto& f = static_cast<VXCoreStackPaneColorTone*>(pane.get())->form();
    f.btnAutoColor->click(); // the button shows automatic colour on
    ASSERT_EQ(undo.count(), 1);
    EditStack other;
    other.tone->setWhiteBalance(kVXWBCloudy);
    ASSERT_EQ(pane->rebind(other.bind(other.tone, &undo, &host)), kVXNoErr);
    ASSERT_EQ(pane->updateFromBundle(), kVXNoErr);
    EXPECT_EQ(undo.count(), 1);
    EXPECT_FALSE(other.tone->autoColor());
    EXPECT_EQ(other.tone->whiteBalance(), kVXWBCloudy);
    EXPECT_FALSE(f.btnAutoColor->isChecked());
    EXPECT_EQ(f.whiteBalanceComboBox->currentText(), "Cloudy");
}

TEST(DevelopPanes, HDRLookOffersFewerControlsForAMergesBundle) {
    KMFUndoStack undo;
    for (bool merge : {false, true}) {
        EditStack stack;
        VXCoreStackBundle* look = nullptr;
        ASSERT_EQ(stack.ctrlr->insertBundle(PCModel::kGroupEffects, PCModel::kBundleHDRLook, -1, &look), 0);
        look->setHDRMerge(merge);
        PaneRef pane(new VXCoreStackPaneHDRLook());
        ASSERT_EQ(pane->setup(stack.bind(look, &undo, nullptr)), kVXNoErr);
        const auto& f = static_cast<VXCoreStackPaneHDRLook*>(pane.get())->form();
        int shown = 0;
        for (QWidget* s : {static_cast<QWidget*>(f.compressionSlider), static_cast<QWidget*>(f.detailSlider),
                           static_cast<QWidget*>(f.claritySlider), static_cast<QWidget*>(f.highlightsSlider),
                           static_cast<QWidget*>(f.shadowsSlider), static_cast<QWidget*>(f.vibranceSlider),
                           static_cast<QWidget*>(f.glowSlider), static_cast<QWidget*>(f.grungeSlider)})
            shown += s->isVisibleTo(pane.get()) ? 1 : 0;
        EXPECT_EQ(shown, merge ? 5 : 8) << merge;
        EXPECT_EQ(f.line3->isVisibleTo(pane.get()), !merge);
        EXPECT_EQ(pane->supportsBlending(), !merge);
        EXPECT_EQ(pane->supportsOpacity(), !merge);
        // The filter's defaults shown (compression 0.2).
        EXPECT_EQ(f.compressionSlider->value(), 20);
        // A rebind to another bundle shows its values.
        EditStack other;
        VXCoreStackBundle* second = nullptr;
        ASSERT_EQ(other.ctrlr->insertBundle(PCModel::kGroupEffects, PCModel::kBundleHDRLook, -1, &second), 0);
        second->stackItemAtIndex(0)->setParamFloat("HDRLookGlow", -0.4f);
        ASSERT_EQ(pane->rebind(other.bind(second, &undo, nullptr)), kVXNoErr);
        EXPECT_EQ(f.glowSlider->value(), -40);
        slide(f.glowSlider, {10, 20});
        EXPECT_FLOAT_EQ(second->stackItemAtIndex(0)->paramFloat("HDRLookGlow"), 0.2f);
    }
    EXPECT_EQ(undo.count(), 2);
    EXPECT_EQ(undo.text(0), "Glow 20");
}

#include "test_developpanes.moc"

namespace {

// A profile's bytes: the standard sRGB one with its device class and colour
// space set in the header.
QByteArray profileBytes(const char deviceClass[5], const char space[5] = "RGB ") {
    VXColorProfileOwner profile;
    EXPECT_EQ(VXColorProfileCreateStandard(kVXColorProfileSRGB, profile.out()), kVXNoErr);
    size_t size = 0;
    const uint8_t* data = VXColorProfileGetICCData(profile.get(), &size);
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    bytes.replace(12, 4, deviceClass, 4);
    bytes.replace(16, 4, space, 4);
    return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST_F(ToneColorPane, CameraProfilesAreChosenOneEntryEachAndImportedIntoTheirFolder) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("Camera Profiles");
    VXCoreFilterRAWDecodeStage2::setCustomCameraProfilesFolder(folder);
    QString chosen;
    QStringList filters, messages;
    TessolDialogSeam::setFileResponder([&](const TessolFileDialogRequest& r, QString*) {
        filters << r.filters;
        return chosen;
    });
    TessolDialogSeam::setResponder([&](const TessolDialogRequest& r) {
        messages << r.text;
        return int(QMessageBox::Ok);
    });
    pane->rebuildCameraProfiles();
    TessolComboBox* combo = f.cameraProfileComboBox;
    auto choose = [&](const QString& text) {
        const int i = combo->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        emit combo->aboutToShowPopup();
        emit combo->highlighted(i);
        combo->setCurrentIndex(i);
        emit combo->hidingPopup();
        QApplication::processEvents();
    };
    // Our looks and the linear rendering, each one entry; the standard
    // entry clears the name.
    choose("Vivid");
    EXPECT_EQ(tone->cameraProfile(), "Vivid");
    choose("Linear Raw");
    EXPECT_EQ(tone->cameraProfile(), "Varnel Linear Raw");
    choose("Varnel Standard");
    EXPECT_TRUE(tone->cameraProfile().isEmpty());
    EXPECT_EQ(undoTexts(undo), (QStringList{"Camera Profile Vivid", "Camera Profile Linear Raw",
                                            "Camera Profile Varnel Standard"}));
    undo.undo();
    pane->updateFromBundle();
    EXPECT_EQ(tone->cameraProfile(), "Varnel Linear Raw");
    EXPECT_EQ(combo->currentText(), "Linear Raw");

    // Import: cancelled, then refused files, each leaving the bundle, the
    // list and the undo stack alone.
    struct Refused {
        QByteArray bytes;
        QString message;
    };
    const QString notValid = "The color profile is not valid (it is not in a RGB color space or corrupt.";
    const Refused refused[] = {{profileBytes("prtr"), "The color profile is not for input or display."},
                               {profileBytes("mntr", "CMYK"), notValid},
                               {QByteArray("not a colour profile at all"), notValid}};
    // Entries done (the undone one above is dropped by the next push).
    const int entries = undo.index();
    const int listed = combo->count();
    chosen.clear();
    choose("Import...");
    EXPECT_TRUE(messages.isEmpty());
    for (const Refused& r : refused) {
        chosen = dir.filePath("Refused.icc");
        writeFile(chosen, r.bytes);
        messages.clear();
        choose("Import...");
        EXPECT_EQ(messages, QStringList{r.message});
    }
    EXPECT_EQ(undo.index(), entries);
    EXPECT_EQ(combo->count(), listed);
    EXPECT_EQ(tone->cameraProfile(), "Varnel Linear Raw");
    EXPECT_EQ(combo->currentText(), "Linear Raw");
    EXPECT_FALSE(QDir(folder).exists("Refused.icc"));
    EXPECT_EQ(filters.value(0), "Color Profiles (*.icc *.icm)");

    // A display profile: copied, listed, selected, one entry; the same name
    // again never replaces the first copy.
    chosen = dir.filePath("Display.icc");
    writeFile(chosen, profileBytes("mntr"));
    messages.clear();
    choose("Import...");
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(QFile::exists(folder + "/Display.icc"));
    EXPECT_EQ(tone->cameraProfile(), "Display");
    EXPECT_EQ(combo->currentText(), "Display");
    EXPECT_EQ(undo.index(), entries + 1);
    EXPECT_EQ(undo.text(undo.index() - 1), "Camera Profile Display");
    const QByteArray first = [&] {
        QFile f(folder + "/Display.icc");
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    writeFile(chosen, profileBytes("scnr"));
    choose("Import...");
    EXPECT_EQ(tone->cameraProfile(), "Display 1");
    EXPECT_TRUE(QFile::exists(folder + "/Display 1.icc"));
    {
        QFile f(folder + "/Display.icc");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), first);
    }
    undo.undo();
    pane->updateFromBundle();
    EXPECT_EQ(tone->cameraProfile(), "Display");

    // A folder that cannot be made: the error in words, nothing recorded.
    writeFile(dir.filePath("plain-file"), "x");
    VXCoreFilterRAWDecodeStage2::setCustomCameraProfilesFolder(dir.filePath("plain-file/Camera Profiles"));
    messages.clear();
    const int before = undo.index();
    choose("Import...");
    EXPECT_EQ(messages, QStringList{"The error 1202 occured while importing the color profile."});
    EXPECT_EQ(undo.index(), before);

    // A stored name the list does not hold shows the standard entry and
    // stays in the bundle.
    VXCoreFilterRAWDecodeStage2::setCustomCameraProfilesFolder(folder);
    pane->rebuildCameraProfiles();
    tone->setCameraProfile("Someone Else's");
    pane->updateFromBundle();
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(tone->cameraProfile(), "Someone Else's");
    TessolDialogSeam::setFileResponder({});
    TessolDialogSeam::setResponder({});
    VXCoreFilterRAWDecodeStage2::setCustomCameraProfilesFolder(QString());
}
