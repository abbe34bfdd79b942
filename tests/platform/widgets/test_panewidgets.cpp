// The settings panes' widgets: the signal discipline of every value
// control, label gestures, stepped value lists and the refusal of lists that
// cannot be built, the pane column by pane id, style buttons and the dialog
// seam's value answers.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QHBoxLayout>
#include <QMenu>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "vx/widgets/TessolBlendMode.h"
#include "vx/widgets/TessolContainers.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolCustomSizesDialog.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolIcons.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/TessolPanes.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vx/widgets/VXTheme.h"

namespace {

// Returns the application of this process and makes it on the first call, since Qt allows one
// instance and cannot build a widget without it. The object is not deleted, so tests may run alone
// or in any order and share it.
QApplication* ensureApp() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return app;
    // QApplication keeps a reference to argc and the argv pointer for its whole life, so both must
    // be static. The name is a writable array because argv takes char pointers, not const ones.
    static int argc = 1;
    static char name[] = "vx_panewidgets_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
}

// A move with the left button held (QTest moves the cursor instead, which
// the offscreen platform does not turn into events).
void sendMove(QWidget* w, const QPoint& pos) {
    // The two button arguments differ on purpose: no button caused the move, hence NoButton, while
    // the left one is down during it. A handler that tests buttons() sees a drag, one that tests
    // button() sees none.
    QMouseEvent move(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

// Drags the middle handle of a slider edit widget from its place to a
// position, in steps, and lets go.
void dragTo(TessolHSliderEditWidgetBase* w, int position) {
    // The mouse events go to the inner track, not to the edit widget around it, because the handle
    // positions and the x coordinates used below belong to the track.
    TessolHSliderBase* track = w->slider();
    const int y = track->height() / 2;
    // The press must land on the handle where it stands now, so its x is worked out from the
    // current position. The widget needs its final size before this, as the mapping is read once,
    // before the press.
    const QPoint from(track->xForPosition(track->position(TessolHSliderBase::kHandleMiddle)), y);
    const QPoint to(track->xForPosition(position), y);
    QTest::mousePress(track, Qt::LeftButton, Qt::NoModifier, from);
    // Each move covers a quarter more of the way: from x 20 to x 100 the moves go to 40, 60, 80
    // and 100. The product is taken before the division, so the last move lands exactly on the
    // target. The steps in between give a control something to report as changing.
    for (int i = 1; i <= 4; ++i)
        sendMove(track, from + (to - from) * i / 4);
    // The release is at the point of the last move, so it adds no movement of its own; what is
    // reported here is the end of the drag.
    QTest::mouseRelease(track, Qt::LeftButton, Qt::NoModifier, to);
}

// Types into a line edit and presses Return; then the focus leaves (a
// second "finished" that must not report again).
void typeAndFinish(QLineEdit* edit, const QString& text) {
    // The old text is selected first so that the typed keys replace it; without that, typing 42
    // into a field showing 0 would add to the text.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    // Return makes the line edit emit editingFinished for the first time, which is where a control
    // is expected to take the value.
    QTest::keyClick(edit, Qt::Key_Return);
    edit->clearFocus();
    // Losing the focus emits the signal only if the field really had it, which depends on the
    // window being active. Emitting it by hand makes sure that the second "finished" happens in
    // each run.
    emit edit->editingFinished();
}

// Takes both responders out of the dialog seam when a test ends, also when an ASSERT returns
// early. The seam is shared by the tests, and a responder may hold references to locals of the
// test that set it, so it must not outlive that test.
struct SeamGuard {
    ~SeamGuard() {
        TessolDialogSeam::setValueResponder({});
        TessolDialogSeam::setResponder({});
    }
};

} // namespace

// A pane that shows its model while the user drags sets the slider
// silently to where the handle already is; the release still reports the
// change (else the drag is never recorded).
TEST(ValueControls, ASilentSetDuringADragDoesNotSwallowTheRelease) {
    // The handler of valueChanging plays the pane: it writes the value just reported back into the
    // slider while the handle is held. A slider that judged the release against its current value
    // alone would find 30 equal to 30 and stay quiet; the drag must still end in one valueChanged
    // with 30.
    ensureApp();
    TessolHSliderEditWidget w;
    w.setRange(-100, 100);
    w.resize(240, 40);
    w.show();
    QList<int> changed;
    QObject::connect(&w, &TessolHSliderEditWidgetBase::valueChanging,
                     [&](int v) { w.setValueAndBlockSignals(v); });
    QObject::connect(&w, &TessolHSliderEditWidgetBase::valueChanged, [&](int v) { changed.append(v); });
    dragTo(&w, 30);
    ASSERT_EQ(1, changed.size());
    EXPECT_EQ(30, changed[0]);
    // Set while nothing is held, the value is settled: a press and release
    // there reports nothing.
    w.setValueAndBlockSignals(-20);
    // The handle already stands at -20, so the press, the four moves and the release share one
    // point. The count therefore stays at the 1 left by the first drag.
    dragTo(&w, -20);
    EXPECT_EQ(1, changed.size());
}

// One row per value control: what the user does, what the silent setter
// does, and the signals that count.
TEST(ValueControls, ChangingWhileUnderWayChangedOnceSilentSettersEmitNothing) {
    ensureApp();
    // The colour picker row installs a value responder that answers every request with a colour;
    // the guard removes it so that later tests do not get that answer.
    SeamGuard seam;
    // One control with its two ways of changing. The signals are kept as SIGNAL() text because
    // their argument types differ from row to row, and one QSignalSpy constructor takes them all.
    // The callbacks cast the QWidget down statically, so each must name a class that the row's
    // make really builds.
    struct Row {
        const char* name;
        std::function<QWidget*()> make;
        const char* changing; // SIGNAL() text; nullptr when the control has none
        const char* changed;
        std::function<void(QWidget*)> userChange;
        std::function<void(QWidget*)> silentChange;
        // A lower bound, not an exact count: how often a control reports on the way depends on how
        // many moves or keys reach it. It is used only where the row has a changing signal, so it
        // is 0 for the check box and the colour picker.
        int minChanging;
    };
    const Row rows[] = {
        {"slider drag",
         [] {
             // The drag ends at 60 and the silent setter goes to 30. The two differ so that a
             // setter which did emit would have a real change to report and be caught.
             auto* w = new TessolHSliderEditWidget;
             w->setRange(0, 100);
             return w;
         },
         SIGNAL(valueChanging(int)), SIGNAL(valueChanged(int)),
         [](QWidget* w) { dragTo(static_cast<TessolHSliderEditWidgetBase*>(w), 60); },
         [](QWidget* w) { static_cast<TessolHSliderEditWidgetBase*>(w)->setValueAndBlockSignals(30); }, 2},
        {"slider typed",
         [] {
             // Here the value comes through the line edit. typeAndFinish sends two "finished"
             // signals for the one text, so this row also proves that the second of them does not
             // count as another change.
             auto* w = new TessolGradientHSliderEditWidget;
             w->setRange(0, 100);
             return w;
         },
         SIGNAL(valueChanging(int)), SIGNAL(valueChanged(int)),
         [](QWidget* w) { typeAndFinish(static_cast<TessolHSliderEditWidgetBase*>(w)->lineEdit(), "42"); },
         [](QWidget* w) { static_cast<TessolHSliderEditWidgetBase*>(w)->setValueAndBlockSignals(7); }, 1},
        {"stepped slider",
         [] {
             auto* w = new TessolSteppedHSliderEditWidget;
             w->initMinus100toPlus100SteppedValues();
             return w;
         },
         SIGNAL(valueChanging(int)), SIGNAL(valueChanged(int)),
         [](QWidget* w) { dragTo(static_cast<TessolHSliderEditWidgetBase*>(w), 150); },
         [](QWidget* w) {
             // The cast names the stepped base and not the plain one used for the drag, so the
             // call is looked up in the stepped class, whose setter works on the list of values.
             static_cast<TessolSteppedHSliderEditWidgetBase*>(w)->setValueAndBlockSignals(-50);
         },
         2},
        {"stepped real slider", [] { return new TessolSteppedHSliderDoubleEditWidget; },
         SIGNAL(valueChanging(double)), SIGNAL(valueChanged(double)),
         [](QWidget* w) { dragTo(static_cast<TessolHSliderEditWidgetBase*>(w), 30); },
         [](QWidget* w) {
             static_cast<TessolSteppedHSliderDoubleEditWidgetBase*>(w)->setValueAndBlockSignals(5.0);
         },
         2},
        {"number field",
         [] {
             // The range is set first because the typed 2.5 and the silent 4.0 both have to lie
             // inside it; a clamped value would make the row prove something else.
             auto* w = new TessolDoubleLineEdit;
             w->setRange(0, 10);
             return w;
         },
         SIGNAL(valueChanging(double)), SIGNAL(valueChanged(double)),
         [](QWidget* w) { typeAndFinish(static_cast<QLineEdit*>(w), "2.5"); },
         [](QWidget* w) { static_cast<TessolDoubleLineEdit*>(w)->setValueAndBlockSignals(4.0); }, 1},
        {"combo",
         [] {
             auto* w = new TessolComboBox;
             w->addItems({"a", "b", "c"});
             return w;
         },
         SIGNAL(valueChanging(int)), SIGNAL(valueChanged(int)),
         [](QWidget* w) {
             auto* c = static_cast<TessolComboBox*>(w);
             // The keys below are sent to the popup's view, so the list has to be open first. Two
             // steps down and Return walk past one entry to another: the walk may report as
             // changing, the choice counts as one change.
             c->showPopup();
             QTest::keyClick(c->view(), Qt::Key_Down);
             QTest::keyClick(c->view(), Qt::Key_Down);
             QTest::keyClick(c->view(), Qt::Key_Return);
         },
         [](QWidget* w) { static_cast<TessolComboBox*>(w)->setCurrentIndexAndBlockSignals(1); }, 1},
        {"blend mode combo", [] { return new TessolBlendModeComboBox; }, SIGNAL(blendModeChanging(int)),
         SIGNAL(blendModeChanged(int)),
         [](QWidget* w) {
             // One step down leaves the starting mode, which is 0, so Return has a new mode to
             // report. This control has no separate blocking setter: setBlendMode itself is the
             // silent one.
             auto* c = static_cast<TessolBlendModeComboBox*>(w);
             c->showPopup();
             QTest::keyClick(c->view(), Qt::Key_Down);
             QTest::keyClick(c->view(), Qt::Key_Return);
         },
         [](QWidget* w) { static_cast<TessolBlendModeComboBox*>(w)->setBlendMode(2); }, 1},
        {"check box", [] { return new TessolCheckBox("x"); }, nullptr, SIGNAL(valueChanged(bool)),
         [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(5, w->height() / 2)); },
         [](QWidget* w) { static_cast<TessolCheckBox*>(w)->setCheckStateAndBlockSignals(Qt::Unchecked); }, 0},
        {"colour picker", [] { return new TessolColorPickerButton; }, nullptr, SIGNAL(colorChanged(QColor)),
         [](QWidget* w) {
             // The responder must be in place before pickColor asks, because the answer is given
             // within that call. Writing the colour and returning true stands for a user who picks
             // it and accepts; the kind is checked so that the button is known to ask for a colour
             // and not something else.
             TessolDialogSeam::setValueResponder([](const TessolValueDialogRequest& r, QVariant* v) {
                 EXPECT_EQ(r.kind, "color");
                 *v = QColor(10, 20, 30);
                 return true;
             });
             static_cast<TessolColorPickerButton*>(w)->pickColor();
         },
         [](QWidget* w) { static_cast<TessolColorPickerButton*>(w)->setColor(Qt::red); }, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a fresh widget, so no value or signal carries over. The spies below are
        // declared after it and are thus destroyed before it.
        std::unique_ptr<QWidget> w(row.make());
        w->resize(220, 50);
        w->show();
        // The drags and clicks are computed from the width, height and layout of the shown widget,
        // so the row waits until it is exposed. The ASSERT ends the test if that fails, as the
        // positions would mean nothing.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        // A control without a changing signal gets no spy at all; the null pointer is what the
        // checks below test before they count.
        std::unique_ptr<QSignalSpy> changing(row.changing ? new QSignalSpy(w.get(), row.changing) : nullptr);
        QSignalSpy changed(w.get(), row.changed);
        row.userChange(w.get());
        // Signals that a control delivers through the event queue arrive here, so that they are
        // counted for the user's change and not later for the silent one.
        QApplication::processEvents();
        if (changing) {
            EXPECT_GE(changing->count(), row.minChanging);
        }
        // Exactly one, whatever the number of moves, keys or "finished" signals: a listener that
        // records an undo step per valueChanged would otherwise record several for one action.
        EXPECT_EQ(changed.count(), 1);
        // Both spies are emptied so that the silent setter is measured from zero. The events are
        // processed again after it, as a queued signal would otherwise go unseen.
        if (changing) changing->clear();
        changed.clear();
        row.silentChange(w.get());
        QApplication::processEvents();
        if (changing) {
            EXPECT_EQ(changing->count(), 0);
        }
        EXPECT_EQ(changed.count(), 0);
    }
}

// Three ways to touch a slider or a field without changing it, next to one real change. The checks
// read the value and the shown text as well as the signal count, so a control that stayed quiet
// but lost its value would fail too.
TEST(ValueControls, NoChangeIsNoChangedSignal) {
    ensureApp();
    TessolHSliderEditWidget slider;
    slider.setRange(0, 100);
    slider.setValueAndBlockSignals(40);
    slider.resize(200, 40);
    slider.show();
    QSignalSpy changed(&slider, SIGNAL(valueChanged(int)));
    // A click on the handle without a move, and a typed text that is no
    // number, leave the value and report nothing.
    TessolHSliderBase* track = slider.slider();
    // The point is the middle of the handle at 40. Pressing beside it could move the handle, and
    // the test would then no longer be about a click without a change.
    const QPoint at(track->xForPosition(40), track->height() / 2);
    QTest::mousePress(track, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(track, Qt::LeftButton, Qt::NoModifier, at);
    // The text is not a number, so the edit is dropped: the value stays 40 and the field goes back
    // to showing "40" instead of what was typed.
    typeAndFinish(slider.lineEdit(), "abc");
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(slider.value(), 40);
    EXPECT_EQ(slider.lineEdit()->text(), "40");

    TessolDoubleLineEdit edit;
    edit.setRange(-1, 1);
    QSignalSpy editChanged(&edit, SIGNAL(valueChanged(double)));
    typeAndFinish(&edit, "5"); // clamped to the range
    EXPECT_DOUBLE_EQ(edit.value(), 1.0);
    // Typing 5 gave the value 1, and that is the one change. Typing 1 now sets the value it
    // already has, so the count over both edits stays 1.
    typeAndFinish(&edit, "1");
    EXPECT_EQ(editChanged.count(), 1);
    // A field left as it shows keeps its exact value: 2/3 shown as 0.67
    // is not rounded by an edit that changed nothing.
    edit.setValueAndBlockSignals(2.0 / 3.0);
    // Nothing was typed before this signal. Reading the field back would turn 0.6667 into the 0.67
    // it shows, so the control must notice that its text is unchanged and keep the exact value.
    emit edit.editingFinished();
    EXPECT_DOUBLE_EQ(edit.value(), 2.0 / 3.0);
    EXPECT_EQ(editChanged.count(), 1);
    // A range whose minimum lies above its maximum is refused with false, so callers can tell that
    // it was not taken.
    EXPECT_FALSE(edit.setRange(2, 1));
}

// Three handles share one track, and each has its own value and signal. The order lower, middle,
// upper is kept by stopping the handle that moves, not by pushing its neighbour.
TEST(ValueControls, RangeHandlesKeepTheirOrderAndReportTheirOwnSignals) {
    ensureApp();
    TessolGradientHSliderEditWidget levels;
    levels.setRange(0, 100);
    // The handles are flags joined with a bitwise or, so the call states the full set that is
    // wanted, the middle one included.
    levels.setSliderHandles(TessolHSliderBase::kHandleMiddle | TessolHSliderBase::kHandleLower |
                            TessolHSliderBase::kHandleUpper);
    // The outer handles are placed before the middle one, so 50 already lies between 0 and 100
    // when it is set. The silent setters and the spies made after them leave both counts at 0 for
    // the step under test.
    levels.setLowerValueAndBlockSignals(0);
    levels.setUpperValueAndBlockSignals(100);
    levels.setValueAndBlockSignals(50);
    QSignalSpy upper(&levels, SIGNAL(upperValueChanged(int)));
    QSignalSpy middle(&levels, SIGNAL(valueChanged(int)));
    // The call asks for 30 and gets 50, because the middle handle stands there. The change from
    // 100 to 50 is reported by the upper handle's signal alone.
    levels.setUpperValue(30); // below the middle: the middle stays, the upper stops at it
    EXPECT_EQ(levels.upperValue(), 50);
    EXPECT_EQ(upper.count(), 1);
    EXPECT_EQ(middle.count(), 0);
    // With the three handles in use the text field is read-only, so a value cannot be typed past
    // the order of the handles.
    EXPECT_TRUE(levels.lineEdit()->isReadOnly());
}

// A hold is a pair of signals, pressed and released, and listeners rely on getting both: what they
// start on the first they stop on the second. The test ends a hold by release, by double click and
// by hiding the label.
TEST(TessolLabel, HoldAndDoubleClickGestures) {
    ensureApp();
    TessolLabel label("Amount");
    label.resize(80, 20);
    label.show();
    QSignalSpy pressed(&label, SIGNAL(holdLabelPressed()));
    QSignalSpy released(&label, SIGNAL(holdLabelReleased()));
    QSignalSpy dbl(&label, SIGNAL(doubleClicked()));
    QSignalSpy labelDbl(&label, SIGNAL(labelDoubleClicked()));

    QTest::mousePress(&label, Qt::LeftButton);
    QTest::mouseRelease(&label, Qt::LeftButton);
    EXPECT_EQ(pressed.count(), 0); // hold is off until enabled

    label.enableHoldMousePress();
    QTest::mousePress(&label, Qt::LeftButton);
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_TRUE(label.isHeld());
    QTest::mouseRelease(&label, Qt::LeftButton);
    EXPECT_EQ(released.count(), 1);

    // The simulated double click sends presses and releases along with the double-click event, so
    // holds begin on the way. That is why the two counts are compared with each other and not with
    // a fixed number.
    QTest::mouseDClick(&label, Qt::LeftButton);
    EXPECT_EQ(dbl.count(), 1);
    EXPECT_EQ(labelDbl.count(), 1);
    EXPECT_EQ(pressed.count(), released.count()); // every hold ends

    // Hidden while held: the hold ends once, and not again on a release.
    QTest::mousePress(&label, Qt::LeftButton);
    // A hidden widget may get no release, so hiding has to end the hold itself. The release sent
    // afterwards finds no hold and must add nothing, or the pair would be closed twice.
    label.hide();
    EXPECT_EQ(released.count(), pressed.count());
    QTest::mouseRelease(&label, Qt::LeftButton);
    EXPECT_EQ(released.count(), pressed.count());
}

// Two builders of value lists: one walks from a minimum to a maximum by a step, the other divides
// the span between neighbouring breakpoints into equal parts. Both include the two ends.
TEST(SteppedValues, ListsFromAStepAndFromBreakpoints) {
    QList<double> values;
    // Starts at -1, which is no count of decimals, so the check below proves that the function
    // wrote it.
    int decimals = -1;
    ASSERT_EQ(VXWidgetsBuildSteppedValues(0, 2, 0.1, &values, &decimals), kVXNoErr);
    // From 0 to 2 by 0.1 there are 20 steps and so 21 values, one more than the steps.
    ASSERT_EQ(values.size(), 21);
    // 0.1 has no exact binary form, so the values are compared with a tolerance. The whole numbers
    // of the next list are exact and can be compared as they are.
    EXPECT_NEAR(values[1], 0.1, 1e-6);
    EXPECT_NEAR(values.last(), 2.0, 1e-6);
    // The decimals follow the step: 0.1 needs one place to be shown in full, a step of 1 needs
    // none.
    EXPECT_EQ(decimals, 1);
    ASSERT_EQ(VXWidgetsBuildSteppedValues(1, 4, 1, &values, &decimals), kVXNoErr);
    EXPECT_EQ(values, (QList<double>{1, 2, 3, 4}));
    EXPECT_EQ(decimals, 0);

    QList<int> ints;
    ASSERT_EQ(VXWidgetsBuildSteppedValuesFromBreakpoints({0, 10, 100}, 2, &ints), kVXNoErr);
    // Each span is cut in two: 0 to 10 gives 5, and 10 to 100 gives 55. The shared breakpoint 10
    // appears once, so the size is spans times steps plus one, here 2 * 2 + 1 = 5.
    EXPECT_EQ(ints, (QList<int>{0, 5, 10, 55, 100}));
    // Breakpoints may run downwards. The midpoint of 0 and -3 also pins the rounding, since adding
    // a half and taking the floor would give -1 here.
    ASSERT_EQ(VXWidgetsBuildSteppedValuesFromBreakpoints({0, -3}, 2, &ints), kVXNoErr);
    EXPECT_EQ(ints, (QList<int>{0, -2, -3})); // -1.5 rounds away from zero
}

// Bad input is refused as a whole. Outputs and sliders are filled with known values first, so that
// the checks can see that a refused call wrote nothing, not even part of a list.
TEST(SteppedValues, ListsThatWouldDivideByZeroAreRefusedAndChangeNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct StepCase {
        const char* what;
        double min, max, step;
    };
    // The cases cover more than a zero divisor. Ordered comparisons with NaN are false, so a check
    // such as max <= min lets it through; a step of 5 over a span of 1 leaves no second value; and
    // 1e9 / 0.001 would ask for about 1e12 values.
    for (const StepCase& c :
         {StepCase{"min equals max", 1, 1, 0.1}, StepCase{"zero step", 0, 1, 0},
          StepCase{"negative step", 0, 1, -0.5}, StepCase{"backwards", 2, 0, 0.5},
          StepCase{"not a number", 0, nan, 0.1}, StepCase{"step beyond the span", 0, 1, 5},
          StepCase{"too many steps", 0, 1e9, 0.001}}) {
        // 42 and 9 are markers that no case here would produce; finding them unchanged shows that
        // the outputs were left alone.
        QList<double> values{42};
        int decimals = 9;
        EXPECT_EQ(VXWidgetsBuildSteppedValues(c.min, c.max, c.step, &values, &decimals), kVXErrBadArgument)
            << c.what;
        EXPECT_EQ(values, QList<double>{42}) << c.what;
        EXPECT_EQ(decimals, 9) << c.what;
    }
    struct BreakCase {
        const char* what;
        QList<int> breakpoints;
        int steps;
    };
    // A span needs two breakpoints, so an empty list and a single one are refused for the same
    // reason. Zero steps would divide by zero, and negative ones describe no list.
    for (const BreakCase& c :
         {BreakCase{"no breakpoints", {}, 4}, BreakCase{"one breakpoint", {5}, 4},
          BreakCase{"zero steps", {0, 10}, 0}, BreakCase{"negative steps", {0, 10}, -2}}) {
        QList<int> values{42};
        EXPECT_EQ(VXWidgetsBuildSteppedValuesFromBreakpoints(c.breakpoints, c.steps, &values),
                  kVXErrBadArgument)
            << c.what;
        EXPECT_EQ(values, QList<int>{42}) << c.what;
    }

    ensureApp();
    TessolSteppedHSliderEditWidget slider;
    slider.init0to64SteppedValues();
    slider.setValueAndBlockSignals(32);
    // A copy taken before the refused calls. It keeps its own contents if the slider's list
    // changes, so the comparison below is a real one.
    const QList<int> before = slider.steppedValues();
    // A slider needs at least two values to have a length, hence the refusal of one and of none.
    // Both the old list and the value 32 must survive the refusal.
    EXPECT_EQ(slider.setSteppedValues({7}), kVXErrBadArgument);
    EXPECT_EQ(slider.setSteppedValues({}), kVXErrBadArgument);
    EXPECT_EQ(slider.steppedValues(), before);
    EXPECT_EQ(slider.value(), 32);
    TessolSteppedHSliderDoubleEditWidget real;
    real.setValueAndBlockSignals(2.0);
    EXPECT_EQ(real.setSteppedValues({1.5}, 1, 1), kVXErrBadArgument);
    // One NaN among good values is enough to refuse the list: it has no place in an order, so the
    // search for the nearest value could not work with it.
    EXPECT_EQ(real.setSteppedValues({0, nan}, 2, 1), kVXErrBadArgument);
    EXPECT_DOUBLE_EQ(real.value(), 2.0);
}

// Checks the ready-made lists by their ends and their order, then how a value that is not in a
// list is moved to the nearest one that is.
TEST(SteppedValues, NamedListsAndNearestValues) {
    ensureApp();
    TessolSteppedHSliderEditWidget slider;
    struct Named {
        // A pointer to the member function, so that one loop can run each named initializer on the
        // same slider. Each call replaces the list of the one before.
        void (TessolSteppedHSliderEditWidgetBase::*init)();
        int first, last;
    };
    for (const Named& n :
         {Named{&TessolSteppedHSliderEditWidgetBase::initMinus100toPlus100SteppedValues, -100, 100},
          Named{&TessolSteppedHSliderEditWidgetBase::initMinus400toPlus400SteppedValues, -400, 400},
          Named{&TessolSteppedHSliderEditWidgetBase::init0to100SteppedValues, 0, 100},
          Named{&TessolSteppedHSliderEditWidgetBase::init0to200SteppedValues, 0, 200},
          Named{&TessolSteppedHSliderEditWidgetBase::init0to64SteppedValues, 0, 64}}) {
        (slider.*n.init)();
        const QList<int> list = slider.steppedValues();
        EXPECT_EQ(list.first(), n.first);
        EXPECT_EQ(list.last(), n.last);
        // The ends alone would not show a misplaced value in between; the list has to ascend for
        // track positions and values to run the same way.
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
    }
    slider.initMinus400toPlus400SteppedValues();
    // 203 lies between the entries 200 and 205, three from the first and two from the second, so
    // it becomes 205.
    slider.setValueAndBlockSignals(203); // steps of 5 above 100
    EXPECT_EQ(slider.value(), 205);
    TessolSteppedHSliderDoubleEditWidget real;
    EXPECT_NEAR(real.steppedValues().first(), 0.1, 1e-9);
    EXPECT_NEAR(real.steppedValues().last(), 60.0, 1e-9);
    // 2.7 is not in the list and settles on 2.5, in the value and in the text alike.
    real.setValueAndBlockSignals(2.7);
    EXPECT_NEAR(real.value(), 2.5, 1e-9);
    // The expected text is built with the locale of the machine, so the check also holds where the
    // decimal sign is a comma.
    EXPECT_EQ(real.lineEdit()->text(), QLocale().toString(2.5, 'f', 1));
}

// A click on what in the panes takes no focus (a label, a button that takes
// it by Tab only, the space between) leaves the keyboard where it was;
// before, the scroll area around them took it from the click and kept the
// arrow keys from the grid. A field clicked still takes it.
TEST(TessolScrollArea, AClickOnWhatTakesNoFocusLeavesTheKeyboardWhereItWas) {
    // On a click Qt looks from the clicked widget up through its parents for one that accepts
    // focus by click. The test clicks three widgets that do not, all inside the scroll area, and
    // checks that the search does not end at the area.
    ensureApp();
    QWidget window;
    auto* outer = new QVBoxLayout(&window);
    auto* holder = new QLineEdit(&window); // stands for the grid
    outer->addWidget(holder);
    auto* area = new TessolScrollArea(&window);
    area->setWidgetResizable(true);
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* label = new QLabel(QStringLiteral("Show"));
    auto* button = new QPushButton(QStringLiteral("EXIF"));
    // Tab focus only: the button can be reached by keyboard, but a click on it passes the question
    // of focus on to its parents, as with the label.
    button->setFocusPolicy(Qt::TabFocus);
    auto* field = new QLineEdit;
    layout->addWidget(label);
    layout->addWidget(button);
    layout->addWidget(field);
    area->setWidget(page);
    outer->addWidget(area);
    window.resize(240, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // A widget has the application's focus only in the active window, so the window is activated
    // before the first setFocus; otherwise focusWidget() could be null.
    QApplication::setActiveWindow(&window);
    for (QWidget* clicked : {static_cast<QWidget*>(label), static_cast<QWidget*>(button), page}) {
        SCOPED_TRACE(clicked->metaObject()->className());
        // The focus is put back before each click, so a widget that does steal it fails its own
        // round and not the following ones too. The ASSERT makes sure that there is a focus to
        // lose.
        holder->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), holder);
        QTest::mouseClick(clicked, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        EXPECT_EQ(QApplication::focusWidget(), holder)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                            : "none");
    }
    // The counterpart: a line edit accepts focus by click, so it must get it. Without this check
    // an area that blocked all focus changes would pass.
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), field);
}

// The wheel over a value control of a scrolling pane scrolls the pane while
// the control has no focus, and turns the control once it has (a click gave
// it); the wheel never gives the focus.
TEST(TessolScrollArea, WheelOverAnUnfocusedValueControlScrollsThePane) {
    ensureApp();
    TessolScrollArea area;
    area.setWidgetResizable(true);
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* combo = new QComboBox;
    combo->addItems({"One", "Two", "Three"});
    // The controls start away from their ends, at entry 1 of 0 to 2 and at 50, so a notch of the
    // wheel can change them in either direction. A control at its end would look as if it had
    // ignored the wheel.
    combo->setCurrentIndex(1);
    auto* spin = new QSpinBox;
    spin->setValue(50);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setValue(50);
    layout->addWidget(combo);
    layout->addWidget(spin);
    layout->addWidget(slider);
    // The spacing makes the page far taller than the area's 150 pixels, so there is something to
    // scroll; the ASSERT on the scroll bar's maximum below confirms it.
    layout->addSpacing(2000);
    area.setWidget(page);
    area.resize(200, 150);
    area.show();
    QApplication::setActiveWindow(&area);
    QApplication::processEvents();
    ASSERT_GT(area.verticalScrollBar()->maximum(), 0);
    // Each control is paired with a way to read its value as an int, since index and value come
    // from unrelated classes. The lambdas copy the pointers, and the page owns the controls.
    const std::vector<std::pair<QWidget*, std::function<int()>>> controls = {
        {combo, [combo] { return combo->currentIndex(); }},
        {spin, [spin] { return spin->value(); }},
        {slider, [slider] { return slider->value(); }},
    };
    // Sends one notch towards the user: -120 is 15 degrees in the eighths of a degree that Qt
    // counts in. The event goes to the control itself, and if the control ignores it Qt hands it
    // on to the parents, which is how it can reach the scroll area.
    auto wheelDown = [](QWidget* w) {
        const QPoint at(w->width() / 2, w->height() / 2);
        QWheelEvent wheel(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &wheel);
    };
    for (const auto& [control, value] : controls) {
        SCOPED_TRACE(control->metaObject()->className());
        // Back to the top, so that any position above 0 afterwards comes from this wheel event.
        // Setting the focus to the area takes it from the control of the previous round.
        area.verticalScrollBar()->setValue(0);
        area.setFocus();
        ASSERT_FALSE(control->hasFocus())
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                            : "none");
        const int before = value();
        wheelDown(control);
        EXPECT_EQ(value(), before) << "the unfocused control kept its value";
        EXPECT_GT(area.verticalScrollBar()->value(), 0) << "the pane scrolled";
        EXPECT_FALSE(control->hasFocus());
        // Qt's WheelFocus policy would give the control the focus on the first notch and so turn
        // it on the next. The click bit must remain, as the click is how a user hands the wheel to
        // the control.
        EXPECT_NE(control->focusPolicy(), Qt::WheelFocus);
        EXPECT_TRUE(control->focusPolicy() & Qt::ClickFocus);
        control->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(control->hasFocus());
        // The pane may still stand where the first notch left it, so the second check compares
        // with this position and not with 0. Value and scroll position together show that one
        // notch does one thing, never both.
        const int scrolled = area.verticalScrollBar()->value();
        wheelDown(control);
        EXPECT_NE(value(), before) << "the focused control turned";
        EXPECT_EQ(area.verticalScrollBar()->value(), scrolled);
    }
}

// A pane is a wrapper with a header around a body, and both answer to one pane ID. The test
// follows four of them through insertion, moving, selection, removal and deletion, and each step
// starts from the order that the step before left.
TEST(TessolPanes, InsertMoveSelectAndFindByPaneID) {
    ensureApp();
    QScrollArea area;
    area.setWidgetResizable(true);
    auto* column = new TessolPanes;
    area.setWidget(column);
    area.resize(200, 120);
    area.show();
    TessolPanes& panes = *column;
    QList<TessolPane*> wrappers;
    QStringList names = {"A", "B", "C", "D"};
    for (const QString& n : names) {
        auto* body = new TessolPaneControlsWidget();
        body->setHeaderName(n);
        // Panes of 80 in an area 120 high: even the two left at the end need 160, so the scrolling
        // check at the bottom still has a distance to scroll.
        body->setMinimumHeight(80);
        auto* wrapper = new TessolPane();
        wrapper->setBody(body);
        wrappers.append(wrapper);
    }
    // C goes in before B, so B has to be inserted between two panes already there. An index past
    // the end, such as 99, means last and returns the real place, 3; a pane the column already
    // holds is refused with -1.
    EXPECT_EQ(panes.addPane(wrappers[0]), 0);
    EXPECT_EQ(panes.addPane(wrappers[2]), 1);
    EXPECT_EQ(panes.insertPane(wrappers[1], 1, true), 1);
    EXPECT_EQ(panes.insertPane(wrappers[3], 99, true), 3);
    EXPECT_EQ(panes.insertPane(wrappers[3], 0, true), -1); // held already

    // Reads the order from the column itself through the header names, so the checks do not depend
    // on the list of wrappers, which keeps its order A to D throughout.
    auto order = [&] {
        QString s;
        for (int i = 0; i < panes.paneCount(); ++i)
            s += panes.controlsWidgetAtIndex(i)->headerName();
        return s;
    };
    EXPECT_EQ(order(), "ABCD");
    for (TessolPane* w : wrappers) {
        EXPECT_EQ(w->paneID(), w->body()->paneID());
        EXPECT_EQ(panes.paneWithID(w->paneID()), w);
        EXPECT_EQ(panes.controlsWidgetWithPaneID(w->paneID()), w->body());
    }
    EXPECT_EQ(panes.paneWithID("nobody"), nullptr);

    // In front of the pane now at the index; past the end: last.
    struct Move {
        int pane;
        int index;
        const char* after;
    };
    // The index counts places before the move. From ABCD, A goes in front of C: BACD. D goes in
    // front of B: DBAC. B goes past the end: DACB. A in front of the place it already has changes
    // nothing, and that still returns true.
    for (const Move& m : {Move{0, 2, "BACD"}, Move{3, 0, "DBAC"}, Move{1, 10, "DACB"}, Move{0, 1, "DACB"}}) {
        EXPECT_TRUE(panes.movePane(wrappers[m.pane], m.index, true));
        EXPECT_EQ(order(), m.after);
    }
    EXPECT_FALSE(panes.movePane(wrappers[0], -1, true));

    QSignalSpy selected(&panes, SIGNAL(selectedPaneChanged(TessolPaneBase*)));
    panes.setSelectedPane(wrappers[2]);
    EXPECT_EQ(panes.getSelectedPane(), wrappers[2]);
    EXPECT_TRUE(wrappers[2]->isSelected());
    // Selecting the selected pane again is no change, so the count stays 1. Removing that pane
    // clears the selection and reports it, which makes 2.
    panes.setSelectedPane(wrappers[2]);
    EXPECT_EQ(selected.count(), 1);
    EXPECT_TRUE(panes.removeControlsWidget(wrappers[2]));
    EXPECT_EQ(panes.getSelectedPane(), nullptr);
    EXPECT_EQ(selected.count(), 2);
    EXPECT_EQ(panes.paneWithID(wrappers[2]->paneID()), nullptr);
    // Once removed, the pane belongs to the caller again, so the test deletes it. Its pointer
    // stays in the list of wrappers and must not be used from here on.
    delete wrappers[2];
    // A pane its owner deletes while the column holds it leaves the column
    // (and the selection): finding another pane afterwards reads no freed
    // memory.
    const QString goneID = wrappers[3]->paneID();
    panes.setSelectedPane(wrappers[3]);
    delete wrappers[3];
    // Four panes less C, which was removed, and D, which was deleted, leaves A and B. The lookups
    // walk the column and so would touch D if it had stayed listed.
    EXPECT_EQ(panes.paneCount(), 2);
    EXPECT_EQ(panes.paneWithID(goneID), nullptr);
    EXPECT_EQ(panes.paneWithID(wrappers[0]->paneID()), wrappers[0]);
    EXPECT_EQ(panes.getSelectedPane(), nullptr);

    // The column scrolls so a pane at the bottom shows.
    QApplication::processEvents();
    // B is the last pane of the column and lies below the visible part. The events are processed
    // first because the scroll bar has no range until the layout has run.
    panes.ensurePaneVisible(wrappers[1]);
    ASSERT_EQ(panes.scrollArea(), &area);
    EXPECT_GT(area.verticalScrollBar()->value(), 0);
    // A column inside no scroll area returns null for it and accepts the call all the same, null
    // pane included.
    TessolPanes loose;
    EXPECT_EQ(loose.scrollArea(), nullptr);
    loose.ensurePaneVisible(nullptr); // nothing to scroll
}

// The body holds the state and the wrapper's header shows it. Changes made on the body appear in
// the header, and changes the user makes in the header come back as signals of the body, once
// each.
TEST(TessolPane, HeaderFollowsTheBodyAndReportsUserChangesOnce) {
    ensureApp();
    auto* body = new TessolPaneControlsWidget();
    TessolPane pane;
    pane.setBody(body);
    // isVisible() is true only when the parents are shown too, so the pane is shown before the
    // checks that use it.
    pane.show();
    body->setHeaderName("Sharpening");
    body->setOnOffVisible(true);
    body->setOnOffCheckedAndBlockSignals(false);
    EXPECT_EQ(pane.nameEdit()->text(), "Sharpening");
    EXPECT_TRUE(pane.onOffSwitch()->isVisible());
    EXPECT_FALSE(pane.onOffSwitch()->isChecked());

    QSignalSpy onOff(body, SIGNAL(onOffChanged(bool)));
    // The switch was set to off without a signal, so this click turns it on and the one report
    // carries true.
    pane.onOffSwitch()->click();
    ASSERT_EQ(onOff.count(), 1);
    EXPECT_TRUE(onOff.first().at(0).toBool());
    EXPECT_TRUE(body->isOnOffChecked());

    QSignalSpy renamed(body, SIGNAL(headerNameChanged(QString)));
    EXPECT_TRUE(pane.nameEdit()->isReadOnly());
    body->setHeaderNameEditable(true);
    EXPECT_FALSE(pane.nameEdit()->isReadOnly());
    // Blanks alone trim to nothing and the second text is the present name, so neither counts. "
    // Crisp " is trimmed and becomes the one rename. setText() does not emit editingFinished, so
    // the signal is sent by hand.
    for (const char* typed : {"  ", "Sharpening", " Crisp "}) {
        pane.nameEdit()->setText(typed);
        emit pane.nameEdit()->editingFinished();
    }
    ASSERT_EQ(renamed.count(), 1); // empty and unchanged names are no rename
    EXPECT_EQ(renamed.first().at(0).toString(), "Crisp");
    EXPECT_EQ(pane.nameEdit()->text(), "Crisp");

    auto* left = new TessolMaskToolButton;
    auto* right = new TessolResetToolButton;
    pane.setLeftHeaderWidget(left);
    pane.setRightHeaderWidget(right);
    EXPECT_EQ(body->leftHeaderWidget(), left);
    EXPECT_EQ(body->rightHeaderWidget(), right);

    QSignalSpy expanded(body, SIGNAL(expandedChanged(bool)));
    // Closing by call and opening by the arrow button go through the same state, and each reports
    // once, hence the 2 below. While closed, the body is hidden and the header stays.
    pane.setExpanded(false);
    EXPECT_FALSE(body->isVisible());
    pane.expandButton()->click();
    EXPECT_TRUE(body->isExpanded());
    EXPECT_EQ(expanded.count(), 2);
}

// A pane that draws its own header shows its on/off switch there too.
TEST(TessolPaneControlsWidget, TheOwnHeaderShowsTheSwitchAndReportsItsClicks) {
    ensureApp();
    // This body stands alone, without a TessolPane around it, and draws its header from the title
    // it is made with. That header has its own switch, which must act like the wrapper's.
    TessolPaneControlsWidget pane(QStringLiteral("Rename"));
    pane.setControls(new QWidget);
    pane.show();
    QCheckBox* box = pane.ownOnOffSwitch();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isVisible());
    pane.setOnOffVisible(true);
    pane.setOnOffCheckedAndBlockSignals(false);
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(box->isChecked());
    QSignalSpy onOff(&pane, SIGNAL(onOffChanged(bool)));
    box->click();
    ASSERT_EQ(onOff.count(), 1);
    EXPECT_TRUE(pane.isOnOffChecked());
    // The other direction: a change made by call has to reach the box too, so that the header and
    // the body's state cannot drift apart.
    pane.setOnOffChecked(false);
    EXPECT_FALSE(box->isChecked());
    pane.setOnOffEnabled(false);
    EXPECT_FALSE(box->isEnabled());
    // The switch is no part of a bare body.
    EXPECT_EQ(TessolPaneControlsWidget().ownOnOffSwitch(), nullptr);
}

// Simulates a drag of the first of three panes below the middle of the last one. Moving is
// switched on for the column as well as for each pane.
TEST(TessolPane, DraggingAMoveablePaneReportsTheMove) {
    ensureApp();
    TessolPanes panes;
    panes.setPanesMoveable(true);
    panes.resize(200, 400);
    QList<TessolPane*> wrappers;
    for (int i = 0; i < 3; ++i) {
        auto* body = new TessolPaneControlsWidget();
        body->setMinimumHeight(60);
        auto* w = new TessolPane();
        w->setBody(body);
        w->setMoveable(true);
        panes.addPane(w);
        wrappers.append(w);
    }
    panes.show();
    // The drop place is computed from where the panes lie on screen, so the column has to be laid
    // out and exposed first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panes));
    QSignalSpy moved(&panes, SIGNAL(paneMoved(int, int)));
    // From the first pane's header to below the last pane's middle.
    TessolPane* first = wrappers[0];
    const QPoint start(10, 5);
    // All events of the drag go to the pane that was pressed, so the end point is given in its
    // coordinates: from the last pane to the screen and back into the first. Two pixels above the
    // bottom edge is well past the middle.
    const QPoint endInLast =
        first->mapFromGlobal(wrappers[2]->mapToGlobal(QPoint(10, wrappers[2]->height() - 2)));
    QTest::mousePress(first, Qt::LeftButton, Qt::NoModifier, start);
    sendMove(first, endInLast);
    QTest::mouseRelease(first, Qt::LeftButton, Qt::NoModifier, endInLast);
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.first().at(0).toInt(), 0);
    // The target is 3, one past the last index of three panes: as with movePane, it names the
    // place in front of which the pane goes, and past the end means last.
    EXPECT_EQ(moved.first().at(1).toInt(), 3);
}

// A click on a pane's name opens and closes it, as its arrow does, sent
// through the window as a user's click is; in a column whose clicks select
// panes it selects too, and an editable name takes the click for editing.
TEST(TessolPane, AClickOnTheNameOpensAndClosesThePane) {
    ensureApp();
    TessolPanes panes;
    panes.resize(200, 300);
    auto* body = new TessolPaneControlsWidget();
    body->setHeaderName("Document Size");
    body->setMinimumHeight(60);
    auto* pane = new TessolPane();
    pane->setBody(body);
    panes.addPane(pane);
    panes.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panes));
    // The click is sent to the window and not to the name field, so Qt itself decides which widget
    // under the point gets it. Sent to the field directly, it would skip that decision. The point
    // is mapped to the column because that is the top-level widget here.
    auto clickName = [&] {
        QLineEdit* name = pane->nameEdit();
        const QPoint at = name->mapTo(&panes, name->rect().center());
        QTest::mouseClick(panes.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        QCoreApplication::processEvents();
    };
    ASSERT_TRUE(body->isExpanded());
    clickName();
    EXPECT_FALSE(body->isExpanded());
    clickName();
    EXPECT_TRUE(body->isExpanded());

    // In a selectable column one click does two things: it is reported as a click on the pane, and
    // it closes the pane. The extra click after the checks opens it again for the next part.
    panes.setPanesSelectable(true);
    QSignalSpy clicked(pane, SIGNAL(paneClicked(TessolPane*)));
    clickName();
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_FALSE(body->isExpanded());
    clickName();

    panes.setPanesSelectable(false);
    // Now the name is a text field to be edited, so a click belongs to the editing and the pane
    // must stay open.
    body->setHeaderNameEditable(true);
    clickName();
    EXPECT_TRUE(body->isExpanded());
}

// Follows a group of two style buttons and one menu button: which of them the selected ID marks,
// and in what order the menu reports what the user does in it.
TEST(TessolToolButtonGroup, SelectionMarksAndTheEntryMenu) {
    ensureApp();
    TessolToolButtonGroup group;
    auto* layout = new QHBoxLayout(&group);
    auto* soft = new TessolToolButtonItem(&group);
    soft->setText("Soft");
    soft->setUUID("id-soft");
    auto* hard = new TessolToolButtonItem(&group);
    hard->setText("Hard");
    hard->setUUID("id-hard");
    auto* more = new TessolToolButtonItem(&group);
    // The popup mode is what sets this button apart. After initialize() it counts as having a
    // menu, while the style buttons do not.
    more->setPopupMode(QToolButton::InstantPopup);
    for (QWidget* b : {static_cast<QWidget*>(soft), static_cast<QWidget*>(hard), static_cast<QWidget*>(more)})
        layout->addWidget(b);
    // Called after the three buttons are children of the group, as it is from here on that the
    // group lists them.
    group.initialize();
    ASSERT_EQ(group.toolButtons().size(), 3);
    EXPECT_TRUE(more->hasMenu());
    EXPECT_FALSE(soft->hasMenu());

    hard->setCheckable(true);
    // The button with this ID is pressed, and the second argument marks its style as modified. The
    // other button loses its mark, as a group shows one selection at a time.
    group.setSelectedID("id-hard", true);
    EXPECT_TRUE(hard->isChecked());
    EXPECT_TRUE(hard->isModified());
    EXPECT_FALSE(soft->isChecked());
    // A button that is not checkable never stays pressed; its changed
    // style still shows.
    group.setSelectedID("id-soft", true);
    EXPECT_FALSE(soft->isCheckable());
    EXPECT_FALSE(soft->isChecked());
    EXPECT_TRUE(soft->isModified());
    EXPECT_FALSE(hard->isChecked());
    group.setSelectedID("id-hard", true);
    // An ID that no button has clears the selection: selectedID() is empty afterwards and not
    // "unknown", and the button selected before is released.
    group.setSelectedID("unknown", false);
    EXPECT_EQ(group.selectedID(), QString());
    EXPECT_FALSE(hard->isChecked());

    QSignalSpy clicked(soft, SIGNAL(valueChanged(QString)));
    soft->click();
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.first().at(0).toString(), "id-soft");

    // The menu's entries are asked for by a signal that carries a pointer to the list. The handler
    // fills it during the emit, so it has to be connected directly and before the menu is opened.
    QObject::connect(more, &TessolToolButtonItem::createArrayMenu, [](TessolToolButtonMenu* entries) {
        *entries = {{"u1", VXWidgetsEscapeMnemonic("Salt & Pepper"), true, true},
                    TessolToolButtonMenuEntry::separator(),
                    {"cmd", "Save New Style...", false, false}};
    });
    QStringList order;
    QObject::connect(more, &TessolToolButtonItem::valueChanging,
                     [&](const QString& id) { order << "changing " + id; });
    QObject::connect(more, &TessolToolButtonItem::dismissMenu,
                     [&](const QString& id) { order << "dismiss " + id; });
    QObject::connect(more, &TessolToolButtonItem::triggerMenu,
                     [&](QAction* a) { order << "trigger " + a->data().toString(); });
    // Open the menu without blocking: build it, then drive its actions.
    QTimer::singleShot(0, [&] {
        // Runs from a zero timer set before openEntryMenu(), so it gets its turn once the menu's
        // events are handled, even if the opening call waits for the menu to close.
        QMenu* menu = more->entryMenu();
        ASSERT_NE(menu, nullptr);
        const QList<QAction*> actions = menu->actions();
        ASSERT_EQ(actions.size(), 3);
        // Escaped once by the provider, taken as given: shows "Salt & Pepper".
        EXPECT_EQ(actions[0]->text(), "Salt && Pepper");
        EXPECT_TRUE(actions[0]->isChecked());
        EXPECT_TRUE(actions[1]->isSeparator());
        EXPECT_FALSE(actions[2]->isEnabled());
        // Hovering is the preview and reports as changing. Triggering first reports that the menu
        // is dismissed and then the choice, so a listener can end its preview before it applies
        // the style. Hiding the menu lets a waiting open call return.
        actions[0]->hover();
        actions[0]->trigger();
        menu->hide();
    });
    more->openEntryMenu();
    QApplication::processEvents();
    EXPECT_EQ(order, (QStringList{"changing u1", "dismiss u1", "trigger u1"}));
}

// Numbers inside names compare by value, and case and accents are looked at only when names are
// otherwise equal.
TEST(Menus, NaturalOrderIgnoresCaseAndAccentsAndCountsNumbers) {
    QStringList names = {"Style 10", "style 2", "Émile", "emile", "Apple", "Style 2", "b"};
    VXWidgetsSortStringList(names);
    // "Émile" and "emile", like "style 2" and "Style 2", come in the opposite order in the input.
    // A stable sort that called them equal would leave them so; the expected list therefore proves
    // a real tie-break.
    EXPECT_EQ(names, (QStringList{"Apple", "b", "emile", "Émile", "Style 2", "style 2", "Style 10"}));
    EXPECT_EQ(VXWidgetsEscapeMnemonic("A&B"), "A&&B");
    // 9 is less than 10 although the second number has a leading zero. Compared as text, "x010"
    // would come first, because 0 sorts before 9.
    EXPECT_LT(VXWidgetsCompareStrings("x9", "x010"), 0);
}

// Goes through the three states of the seam for value dialogs: no responder, one that accepts and
// one that cancels. With no responder, callers get an invalid colour or an empty path, the same as
// from a cancelled dialog.
TEST(DialogSeam, ValueDialogsAreAnsweredOrCancelled) {
    ensureApp();
    SeamGuard seam;
    // Headless without a responder: nothing is chosen for the user.
    EXPECT_FALSE(TessolDialogSeam::getColor(Qt::red, nullptr, "Color").isValid());
    EXPECT_TRUE(TessolDialogSeam::getExistingDirectory(nullptr, "Folder", "/tmp").isEmpty());

    QStringList kinds;
    // Logs each kind of request and fills the answer for it. The folder is built from the
    // request's initial value, which shows that the caller's starting path gets through.
    TessolDialogSeam::setValueResponder([&](const TessolValueDialogRequest& r, QVariant* v) {
        kinds << r.kind;
        if (r.kind == "color") *v = QColor(1, 2, 3);
        if (r.kind == "folder") *v = r.initial.toString() + "/chosen";
        if (r.kind == "custom-sizes") {
            // The answer replaces the rows of the dialog as a whole, so the responder starts from
            // the rows it was given and adds one. Returning the new row alone would drop Card.
            QVariantList rows = r.initial.toList();
            rows.append(
                QVariantMap{{"name", "Poster"}, {"width", 24.0}, {"height", 36.0}, {"unit", "inches"}});
            *v = rows;
        }
        return true;
    });
    EXPECT_EQ(TessolDialogSeam::getColor(Qt::red, nullptr, "Color"), QColor(1, 2, 3));
    EXPECT_EQ(TessolDialogSeam::getExistingDirectory(nullptr, "Folder", "/tmp"), "/tmp/chosen");

    TessolCustomSizesDialog sizes;
    sizes.setUnitsList({"pixels", "inches"});
    // Rows with no name or no size are not sizes.
    sizes.populatePresetList({"Card", "", "Flat"}, {4, 5, 0}, {6, 7, 8}, {"inches", "inches", "pixels"});
    // Of the three rows only Card, 4 by 6, stays: the second has no name and the third has a width
    // of 0.
    EXPECT_EQ(sizes.rowCount(), 1);
    ASSERT_EQ(sizes.exec(), QDialog::Accepted);
    QStringList names, units;
    QList<double> widths, heights;
    sizes.getcustomSizesValues(&names, &widths, &heights, &units);
    EXPECT_EQ(names, (QStringList{"Card", "Poster"}));
    EXPECT_EQ(widths, (QList<double>{4, 24}));
    EXPECT_EQ(heights, (QList<double>{6, 36}));
    EXPECT_EQ(units, (QStringList{"inches", "inches"}));
    EXPECT_EQ(kinds, (QStringList{"color", "folder", "custom-sizes"}));

    // Returning false stands for Cancel. The dialog then keeps the rows of the last accepted run,
    // and the null pointers below show that a caller may ask for the names alone.
    TessolDialogSeam::setValueResponder([](const TessolValueDialogRequest&, QVariant*) { return false; });
    EXPECT_EQ(sizes.exec(), QDialog::Rejected);
    sizes.getcustomSizesValues(&names, nullptr, nullptr, nullptr);
    EXPECT_EQ(names.size(), 2); // a cancelled dialog keeps the rows
}

// Setting a mode from code is silent, and a mode that does not exist is refused with false while
// the old one stays. The menu follows the same rule and reports only what is triggered in it.
TEST(TessolBlendModeComboBox, ShowsModesSilentlyAndRefusesUnknownOnes) {
    ensureApp();
    TessolBlendModeComboBox combo;
    QSignalSpy changed(&combo, SIGNAL(blendModeChanged(int)));
    EXPECT_EQ(combo.blendMode(), 0);
    EXPECT_TRUE(combo.setBlendMode(9));
    EXPECT_EQ(combo.blendMode(), 9);
    EXPECT_FALSE(combo.setBlendMode(999));
    EXPECT_FALSE(combo.setBlendMode(-1));
    EXPECT_EQ(combo.blendMode(), 9);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(VXWidgetsBlendModeName(2), "Screen");

    TessolBlendModeMenu menu;
    QSignalSpy menuChanged(&menu, SIGNAL(blendModeChanged(int)));
    EXPECT_TRUE(menu.setBlendMode(3));
    // The action is found by the mode stored as its data and not by its place or text; actions
    // without data are passed over. The silent setBlendMode(3) before it explains why the count
    // below is 1 and not 2.
    for (QAction* a : menu.actions())
        if (a->data().isValid() && a->data().toInt() == 1) a->trigger();
    ASSERT_EQ(menuChanged.count(), 1);
    EXPECT_EQ(menu.blendMode(), 1);
}

TEST(PaneLook, ColoursAsTextAndBorderedThumbnails) {
    ensureApp();
    // An opaque colour is written as hex digits. Once the alpha is below 255 the rgba form is
    // used, with alpha as a number from 0 to 255.
    EXPECT_EQ(VXTheme::toString(QColor(1, 2, 255)), "#0102ff");
    EXPECT_EQ(VXTheme::toString(QColor(1, 2, 3, 4)), "rgba(1, 2, 3, 4)");
    // The mask is twice as wide as it is high. Fitted into 64 x 64 it is at most 64 x 32, in the
    // middle, from about y 16 to y 48. So (32, 32) is mask, (32, 5) lies above it and is clear,
    // and (0, 0) is the border.
    QImage mask(40, 20, QImage::Format_ARGB32);
    mask.fill(Qt::white);
    const QPixmap pm = VXWidgetsCreatePixmapWithBorder(mask, QSize(64, 64), Qt::red);
    ASSERT_EQ(pm.size(), QSize(64, 64));
    const QImage out = pm.toImage();
    EXPECT_EQ(out.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(out.pixelColor(32, 32), QColor(Qt::white));
    EXPECT_EQ(out.pixelColor(32, 5).alpha(), 0); // the wide mask keeps its shape
    EXPECT_TRUE(VXWidgetsCreatePixmapWithBorder(mask, QSize(), Qt::red).isNull());
    EXPECT_TRUE(VXWidgetsLoadImage(":/VXWidgets/ToolButtons/NoSuchThing.png").isNull());
    EXPECT_FALSE(VXWidgetsLoadImage(":/VXWidgets/ToolButtons/Print.png").isNull());
    // The eight cataloging progress frames fill more as they go; no ninth.
    auto opaque = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y).alpha() > 128;
        return n;
    };
    // Starting from 0 means that the first frame must already show something. Each later frame
    // must then beat the one before it, so two equal frames fail as well.
    int before = 0;
    for (int frame = 0; frame < 8; ++frame) {
        const QImage image =
            VXWidgetsLoadImage(QStringLiteral(":/VXWidgets/Browse/CatalogingProgress_%1.png").arg(frame));
        ASSERT_FALSE(image.isNull()) << frame;
        EXPECT_GT(opaque(image), before) << frame;
        before = opaque(image);
    }
    EXPECT_TRUE(VXWidgetsLoadImage(":/VXWidgets/Browse/CatalogingProgress_8.png").isNull());
    EXPECT_TRUE(VXWidgetsLoadImage(":/VXWidgets/Browse/CatalogingProgress_x.png").isNull());
}

TEST(TessolButton, MadeWithItsText) {
    ensureApp();
    TessolButton button(QStringLiteral("Save Preset"));
    EXPECT_EQ(button.text(), "Save Preset");
    EXPECT_EQ(button.buttonStyle(), 0);
}

// A checkable button looks different when it is on (the Level button of
// the crop bar, the navigator's Clipping): its face takes another colour.
TEST(TessolButton, ACheckedButtonShowsItIsOn) {
    ensureApp();
    TessolButton button(QStringLiteral("Level"));
    button.setCheckable(true);
    button.resize(80, 26);
    // The same pixel is read each time: halfway down the 26 pixel face and 6 from the left, away
    // from the centred text, so that it shows the face and not a letter.
    const QColor off = button.grab().toImage().pixelColor(6, 13);
    button.setChecked(true);
    const QColor on = button.grab().toImage().pixelColor(6, 13);
    EXPECT_NE(off, on);
    EXPECT_GT(on.blue(), on.red()) << "the accent's shade";
    button.setChecked(false);
    // Switching off must bring back the very first colour, which rules out a look that only
    // changes once.
    EXPECT_EQ(button.grab().toImage().pixelColor(6, 13), off);
}

TEST(TessolModalBackground, CoversItsWindowWhileShownAndFollowsItsSize) {
    ensureApp();
    QWidget window;
    window.resize(400, 300);
    window.show();
    QWidget child(&window);
    // It is given a child but takes the child's window as its parent, so that it can cover the
    // whole window. It starts hidden and has to be shown by call.
    TessolModalBackground dim(&child); // dims the child's window
    EXPECT_EQ(dim.parentWidget(), &window);
    EXPECT_TRUE(dim.isHidden());
    dim.showBackground();
    EXPECT_FALSE(dim.isHidden());
    EXPECT_EQ(dim.geometry(), window.rect());
    // No events are processed between the resize and the check, so the cover has to follow within
    // the window's own resize event.
    window.resize(500, 350);
    EXPECT_EQ(dim.size(), QSize(500, 350));
    dim.hideBackground();
    EXPECT_TRUE(dim.isHidden());
    // Over no window it never shows.
    TessolModalBackground none(nullptr);
    none.showBackground();
    EXPECT_TRUE(none.isHidden());
}

TEST(TessolDisclosureButton, ChecksOpenAndLineEditBorders) {
    ensureApp();
    TessolDisclosureButton button;
    EXPECT_TRUE(button.isCheckable());
    EXPECT_EQ(button.arrowType(), Qt::RightArrow);
    // The click checks the button, and the arrow turns from right to down with it: the checked
    // state is what means open.
    button.click();
    EXPECT_EQ(button.arrowType(), Qt::DownArrow);
    TessolLineEdit edit;
    EXPECT_FALSE(edit.hasFrame());
    edit.setBorderStyle(1);
    EXPECT_TRUE(edit.hasFrame());
}

// ---------------------------------------------------------------- colour and font choices

#include "vx/widgets/TessolColorControls.h"
#include "vx/widgets/TessolDialogSeam.h"

TEST(ColorControls, TheColourButtonAsksThroughTheSeamAndReportsOnlyAChange) {
    ensureApp();
    TessolColorButton button;
    button.setColor(QColor(1, 2, 3));
    // Made after setColor(), so what it counts comes from chooseColor() alone.
    QSignalSpy changed(&button, &TessolColorButton::colorChanged);
    // One answer of the dialog and the state after it. The rows build on each other: the colour
    // carries over, and emits is the running total, as the spy is not cleared. The last row
    // therefore expects 1 although it adds nothing.
    struct Row {
        bool accept;
        QVariant answer;
        QColor after;
        int emits;
    };
    const Row rows[] = {
        {false, QVariant(), QColor(1, 2, 3), 0},                     // cancelled
        {true, QVariant(QColor(1, 2, 3)), QColor(1, 2, 3), 0},       // the same colour
        {true, QVariant(QColor(200, 0, 10)), QColor(200, 0, 10), 1}, // a new one
        {true, QVariant(QColor()), QColor(200, 0, 10), 1},           // an invalid answer
    };
    QString asked;
    for (const Row& r : rows) {
        // Set anew for each row because it gives that row's answer. The accept flag and the value
        // are separate, so an accepted answer with an invalid colour can be tried as well; the
        // button must ignore it.
        TessolDialogSeam::setValueResponder([&](const TessolValueDialogRequest& request, QVariant* value) {
            asked = request.kind + ":" + request.title;
            *value = r.answer;
            return r.accept;
        });
        button.chooseColor(QStringLiteral("Text Color"));
        EXPECT_EQ(button.color(), r.after);
        EXPECT_EQ(changed.count(), r.emits);
    }
    EXPECT_EQ(asked, "color:Text Color");
    // The responder writes to a local of this test, so it has to be taken out before the test
    // ends.
    TessolDialogSeam::setValueResponder({});
}

// A document may name a font this machine lacks. The box must go on reporting that name instead of
// another family, so it returns false, keeps the name and stands on no entry.
TEST(ColorControls, TheFontBoxKeepsAFamilyThatIsNotInstalled) {
    ensureApp();
    TessolFontComboBox box;
    QSignalSpy changed(&box, qOverload<int>(&QComboBox::currentIndexChanged));
    EXPECT_FALSE(box.setFamilyAndBlockSignals(QStringLiteral("No Such Family Zq")));
    EXPECT_EQ(box.family(), "No Such Family Zq");
    EXPECT_EQ(box.currentIndex(), -1);
    ASSERT_GT(box.count(), 0);
    const QString installed = box.itemText(0);
    // The family is found whatever its case, and the box then gives the installed spelling, not
    // the upper-case text it was asked for.
    EXPECT_TRUE(box.setFamilyAndBlockSignals(installed.toUpper()));
    EXPECT_EQ(box.family(), installed);
    // The count covers both calls, so neither the step to no entry nor the one to a real entry was
    // reported.
    EXPECT_EQ(changed.count(), 0);
}
