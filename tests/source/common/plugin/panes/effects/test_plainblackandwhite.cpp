// The plain black-and-white pane (colour response and film grain) on a real
// edit stack: the Auto button's kept values, leaving automatic mode by hand,
// the target-brightness drag with the magic dropper and its session, and
// the film list without films.

#include <QApplication>
#include <QTemporaryDir>

#include <vector>

#include "PCMagicDropperToolCtrlr.h"
#include "panes_test_util.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreFilterCreative.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackBundlesCreative.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vxcorestackpaneblackandwhite.h"

using namespace panestest;

namespace {

// One-shot sessions as the palette runs them: beginning one ends the one
// running, and every end is announced on the hub.
class SessionTools : public IVXModuleToolCtrlr {
public:
    // Must point at the host's hub before a session can end, because the end is announced through
    // it without a null check.
    FakeEmitter* hub = nullptr;
    KMFToolCtrlrBase* tool = nullptr;
    std::vector<int> begun;
    bool running = false;
    void beginOneShotToolSession(int id) override {
        // The running session's end reaches the hub before the new id is recorded, so a listener
        // hears it while the new session is still being started.
        if (running) endOneShotToolSession();
        begun.push_back(id);
        running = true;
    }
    void endOneShotToolSession() override {
        if (!running) return;
        // Cleared before the announcement, so a listener that ends the session again in response
        // returns at the check above and nothing is announced twice.
        running = false;
        emit hub->clearOneShotToolSession();
    }
    KMFToolCtrlrBase* magicDropperTool() const override { return tool; }
};

class SessionHost : public FakeModuleCtrlr {
public:
    SessionTools sessionTools;
    IVXModuleToolCtrlr* toolController() override { return &sessionTools; }
};

// Plays a finished slider move. The value is set silently first, so the pane hears exactly one
// changing and one changed signal, both sent by hand.
void commit(TessolHSliderEditWidgetBase* slider, int value) {
    slider->setValueAndBlockSignals(value);
    emit slider->valueChanging(value);
    emit slider->valueChanged(value);
}

// Builds a stack with one black-and-white bundle and a pane bound to it. The pane works on the
// fixture's own undo stack and host, so the tests can read entries and sessions directly.
struct PlainBlackAndWhitePane : ::testing::Test {
    PCStackCtrlr* ctrlr = new PCStackCtrlr();
    PCMagicDropperToolCtrlr* dropper = new PCMagicDropperToolCtrlr;
    SessionHost host;
    KMFUndoStack undo;
    VXImageOwner photo;
    VXCoreStackBundleBlackAndWhite* bundle = nullptr;
    PaneRef pane{new VXCoreStackPaneBlackAndWhite()};

    void SetUp() override {
        EXPECT_EQ(0, VXImageCreateWithParams2(VXRect{0, 0, 16, 12}, 16, 3, kVXColorSpaceRGB, 0,
                                              kVXImageInterleaved, photo.out()));
        std::vector<uint16_t> px(size_t(16) * 12 * 3);
        // Gives the same values on each run, all below 60000, so renders can be compared exactly.
        // Index 0 gives 0 and index 1 gives 35761, so the channels of a pixel differ and the photo
        // has colour for the responses to act on.
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = uint16_t((i * 2654435761u) % 60000);
        VXImageWrite2(photo.get(), VXRect{0, 0, 16, 12}, 0, -1, px.data(), 0, 0);
        VXCoreStackImageParams params;
        params.setBaseImage(photo.get());
        ASSERT_EQ(0, ctrlr->loadImage(&params));
        ASSERT_EQ(0, ctrlr->configure());
        // No group offers the bundle; documents know its class.
        VXCoreStackNode* node = nullptr;
        ASSERT_EQ(0, VXCoreStackNode::createNodeOfType(
                         kVXCoreStackNodeBundle, QString::fromLatin1(PCModel::kBundleBlackAndWhite), &node));
        bundle = dynamic_cast<VXCoreStackBundleBlackAndWhite*>(node);
        ASSERT_NE(nullptr, bundle);
        VXCoreStackGroup* effects = nullptr;
        ASSERT_EQ(0, ctrlr->makeEffectsGroup(&effects));
        ASSERT_EQ(0, effects->insertNodeAtIndex(bundle, -1));
        // Gives up the reference from creating the node. From here on the group keeps it alive,
        // and bundle is a plain pointer that is not released in TearDown.
        node->Release();
        host.sessionTools.hub = &host.hub;
        host.sessionTools.tool = dropper;
        // Comes last, since the bind info needs the bundle in its group and the host's tools
        // already know their hub and dropper.
        ASSERT_EQ(0, pane->setup(bind()));
    }
    VXCoreStackPaneBindInfo bind() {
        VXCoreStackPaneBindInfo info;
        info.bundle = bundle;
        info.stackCtrlr = ctrlr;
        info.undoStack = &undo;
        info.host = &host;
        return info;
    }
    void TearDown() override {
        // A test may have released the pane itself and cleared the reference, hence the check. The
        // pane goes before the dropper and the stack controller, which it was bound to work with.
        if (pane.get()) pane.get()->Release();
        pane.pane = nullptr;
        dropper->Release();
        ctrlr->Release();
    }
    // The reference belongs to the pane, so it must not be used once a test has released the pane.
    const VXCoreStackPaneBlackAndWhite::Form& form() const {
        return static_cast<VXCoreStackPaneBlackAndWhite*>(pane.get())->form();
    }
    VXCoreStackItem* response() const { return bundle->colorResponseStackItem(); }
    // Values come in the order of the key table, so index i here, in the sliders and in a dropper
    // channel mean the same response.
    std::vector<float> responses() const {
        std::vector<float> v;
        for (const char* key : kVXBlackAndWhiteResponseKeys)
            v.push_back(response()->paramFloat(key));
        return v;
    }
    std::vector<uint16_t> render() const {
        VXCoreImage* out = nullptr;
        // An EXPECT, because an ASSERT cannot return from a function with a result. If it fails,
        // the test is marked failed and the buffer comes back all zeros.
        EXPECT_EQ(0, ctrlr->createImage(VXCoreStackCreateImageParams(1.0f, "test"), &out));
        VXCoreImageOwner held(out);
        std::vector<uint16_t> px(size_t(16) * 12 * 3);
        if (out) VXImageRead2(out->vxImage(), VXRect{0, 0, 16, 12}, 0, -1, px.data(), 0, 0);
        return px;
    }
};

} // namespace

TEST_F(PlainBlackAndWhitePane, AutoOnThenOffGivesTheResponsesBackAsTwoEntries) {
    // Six different values, so a response put back under the wrong key would show.
    const std::vector<float> manual = {0.3f, -0.2f, 0.1f, 0.4f, -0.5f, 0.25f};
    for (int i = 0; i < 6; ++i)
        response()->setParamFloat(kVXBlackAndWhiteResponseKeys[i], manual[size_t(i)]);
    // The values were written straight to the item, past the pane, so it has to read them again.
    pane->updateFromBundle();
    const std::vector<uint16_t> byHand = render();
    form().autoButton->click();
    EXPECT_TRUE(bundle->autoAdjust());
    EXPECT_TRUE(form().autoButton->isChecked());
    EXPECT_NE(byHand, render()); // the photo's own responses
    // Something else moves the responses while automatic (a script).
    response()->setParamFloat("BlackAndWhiteColorResponseRed", -0.9f);
    // Switching off must write back the six values kept at the first click, over the -0.9 set in
    // between.
    form().autoButton->click();
    EXPECT_FALSE(bundle->autoAdjust());
    EXPECT_EQ(manual, responses());
    EXPECT_EQ(byHand, render());
    ASSERT_EQ(2, undo.count());
    EXPECT_EQ(QStringLiteral("Color Response Auto On"), undo.text(0));
    // Takes back only the switching off, so the bundle is automatic again with the first entry
    // still in place.
    undo.undo();
    pane->updateFromBundle();
    EXPECT_TRUE(bundle->autoAdjust());
    EXPECT_TRUE(form().autoButton->isChecked());

    // Automatic from the settings (a document, an undo), not the button:
    // unchecking keeps the values there are.
    PaneRef fresh{new VXCoreStackPaneBlackAndWhite()};
    // A second pane on the same bundle. It never saw the button switch automatic on, so it has no
    // earlier values to give back.
    ASSERT_EQ(0, fresh->setup(bind()));
    auto* plain = static_cast<VXCoreStackPaneBlackAndWhite*>(fresh.get());
    ASSERT_TRUE(plain->form().autoButton->isChecked());
    const std::vector<float> kept = responses();
    plain->form().autoButton->click();
    EXPECT_FALSE(bundle->autoAdjust());
    EXPECT_EQ(kept, responses());
}

TEST_F(PlainBlackAndWhitePane, AResponseMovedWhileAutomaticLeavesAutomaticWithoutAnEntryOfItsOwn) {
    form().autoButton->click();
    ASSERT_NE(nullptr, bundle->autoSettings());
    // Slider units are hundredths, so 40 is stored as 0.4. Leaving automatic has to be part of
    // this same entry.
    commit(form().responseSliders[0], 40);
    EXPECT_FLOAT_EQ(0.4f, response()->paramFloat("BlackAndWhiteColorResponseRed"));
    EXPECT_FALSE(bundle->autoAdjust());
    EXPECT_FALSE(form().autoButton->isChecked());
    ASSERT_EQ(2, undo.count()); // Auto on, the slider
    // The moved value stays: the earlier manual values are not brought back.
    form().autoButton->click();
    // The click before this one switches automatic on with 0.4 as the value to keep, and this one
    // gives it back. Values still held from the first click would bring back the older red
    // response instead.
    form().autoButton->click();
    EXPECT_FLOAT_EQ(0.4f, response()->paramFloat("BlackAndWhiteColorResponseRed"));
}

TEST_F(PlainBlackAndWhitePane, ATargetDragIsOneEntryKeepsItsChannelAndStopsAtTheEnds) {
    // Far right, then (a second drag) far left: the value stops at +1 / -1.
    const struct {
        int channel;
        double dx;
        float end;
    } drags[] = {{2, 5000, 1.0f}, {4, -5000, -1.0f}};
    for (const auto& d : drags) {
        SCOPED_TRACE(d.channel);
        // Counted anew for each drag: 0 before the first and 1 before the second.
        const int entries = undo.count();
        form().dropButton->click();
        ASSERT_TRUE(form().dropButton->isChecked());
        EXPECT_EQ(VXCoreStackPaneBlackAndWhite::kMagicDropperTool, host.sessionTools.begun.back());
        // The x offset grows from 5000 to 25000, or down to -25000, far beyond the range. Each
        // step only previews; the entry comes with the changed signal below.
        for (int i = 1; i <= 5; ++i)
            emit dropper->colorResponseChangingSignal(QPointF(d.dx * i, 0), d.channel, QPointF(0, 0));
        EXPECT_EQ(entries, undo.count());
        emit dropper->colorResponseChangedSignal(d.channel);
        ASSERT_EQ(entries + 1, undo.count());
        EXPECT_FLOAT_EQ(d.end, response()->paramFloat(kVXBlackAndWhiteResponseKeys[d.channel]));
        // The item also remembers which channel was dragged last.
        EXPECT_EQ(d.channel, response()->paramInt("BlackAndWhiteColorResponseIndex"));
        EXPECT_EQ(d.end > 0 ? 100 : -100, form().responseSliders[d.channel]->value());
        EXPECT_FALSE(form().dropButton->isChecked());
        EXPECT_FALSE(host.sessionTools.running); // the previous tool is back
    }
    undo.undo();
    EXPECT_FLOAT_EQ(0.0f, response()->paramFloat("BlackAndWhiteColorResponseBlue"));
    // The second drag had set the index to 4. Undo brings back 2 from the first drag, so value and
    // index travel in one entry.
    EXPECT_EQ(2, response()->paramInt("BlackAndWhiteColorResponseIndex"));

    // A press on a colour the dropper cannot classify: nothing.
    const std::vector<float> before = responses();
    form().dropButton->click();
    emit dropper->dropperOutOfRangeSignal();
    // Channel -1 must be refused before it is used as an index into the keys or the sliders.
    emit dropper->colorResponseChangingSignal(QPointF(300, 0), -1, QPointF(0, 0));
    emit dropper->colorResponseChangedSignal(-1);
    EXPECT_EQ(before, responses());
    EXPECT_EQ(2, undo.count());
    // The session ends even though the press changed nothing.
    EXPECT_FALSE(form().dropButton->isChecked());
}

TEST_F(PlainBlackAndWhitePane, ASessionEndedMidDragLeavesNothingAndAnEarlierSessionsEndKeepsThisOne) {
    // Another pane's session is running: beginning this one ends it, and
    // that end must not disarm this pane.
    host.sessionTools.beginOneShotToolSession(10);
    // The old session's end arrives on the hub during this click, before the new session is
    // running. The pane must not take it for its own end.
    form().dropButton->click();
    EXPECT_TRUE(form().dropButton->isChecked());
    EXPECT_TRUE(static_cast<VXCoreStackPaneBlackAndWhite*>(pane.get())->targetSessionActive());

    // Escape mid-drag: the value from before, no entry, nothing connected.
    const std::vector<uint16_t> before = render();
    emit dropper->colorResponseChangingSignal(QPointF(800, 0), 0, QPointF(0, 0));
    EXPECT_NE(before, render());
    host.sessionTools.endOneShotToolSession();
    EXPECT_FLOAT_EQ(0.0f, response()->paramFloat("BlackAndWhiteColorResponseRed"));
    EXPECT_EQ(before, render());
    EXPECT_EQ(0, undo.count());
    EXPECT_FALSE(form().dropButton->isChecked());
    // Late signals from the dropper after the session's end. If the pane were still connected,
    // this pair would make a complete drag and push an entry.
    emit dropper->colorResponseChangingSignal(QPointF(800, 0), 0, QPointF(0, 0));
    emit dropper->colorResponseChangedSignal(0);
    EXPECT_FLOAT_EQ(0.0f, response()->paramFloat("BlackAndWhiteColorResponseRed"));
    EXPECT_EQ(0, undo.count());

    // The pane going mid-drag: the open change is dropped, never pushed.
    form().dropButton->click();
    emit dropper->colorResponseChangingSignal(QPointF(800, 0), 1, QPointF(0, 0));
    // The bundle outlives the pane, so the yellow response can still be read below. The reference
    // is cleared so that TearDown does not release the pane again.
    pane.get()->Release();
    pane.pane = nullptr;
    EXPECT_EQ(0, undo.count());
    EXPECT_FLOAT_EQ(0.0f, response()->paramFloat("BlackAndWhiteColorResponseYellow"));
    // A pane that goes while its session runs also ends that session.
    EXPECT_FALSE(host.sessionTools.running);
}

TEST_F(PlainBlackAndWhitePane, NoFilmAddsNoGrainAndAFilmDoes) {
    const std::vector<uint16_t> none = render();
    // With no film chosen, the item switched on or off must give the same pixels.
    bundle->filmGrainStackItem()->setEnabled(false);
    bundle->invalidate(2, 2);
    EXPECT_EQ(none, render());
    bundle->filmGrainStackItem()->setEnabled(true);
    bundle->filmGrainStackItem()->setParamCFString("FilmGrainName", CFSTR("Grain 400"));
    // The item was changed directly, so the bundle is invalidated by hand before the next render.
    bundle->invalidate(2, 2);
    EXPECT_NE(none, render());
}

TEST(PlainBlackAndWhiteFilms, WithoutFilmsTheListHoldsOnlyNone) {
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    // The variable belongs to the whole process, so its value is put back at the end for later
    // tests.
    const QByteArray kept = qgetenv("SCALORA_FILMGRAIN_PATH");
    // Set before the pane is built and bound, so the film list is read from the empty folder.
    qputenv("SCALORA_FILMGRAIN_PATH", empty.path().toLocal8Bit());
    PaneRef pane{new VXCoreStackPaneBlackAndWhite()};
    auto* bw = new VXCoreStackBundleBlackAndWhite();
    VXCoreStackPaneBindInfo info;
    // Only the bundle is given: setup has to succeed without a stack controller, undo stack or
    // host.
    info.bundle = bw;
    EXPECT_EQ(0, pane->setup(info));
    const auto& form = static_cast<VXCoreStackPaneBlackAndWhite*>(pane.get())->form();
    ASSERT_EQ(1, form.filmGrainComboBox->count());
    EXPECT_EQ(QStringLiteral("None"), form.filmGrainComboBox->itemText(0));
    EXPECT_FALSE(form.amountSlider->isEnabled());
    // An unset variable and an empty one both read as empty here, and both end up unset.
    if (kept.isEmpty())
        qunsetenv("SCALORA_FILMGRAIN_PATH");
    else
        qputenv("SCALORA_FILMGRAIN_PATH", kept);
    // The pane goes first, while the bundle it was bound to still exists.
    pane.get()->Release();
    pane.pane = nullptr;
    bw->Release();
}
