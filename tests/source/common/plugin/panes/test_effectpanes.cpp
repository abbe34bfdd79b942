// The sharpening and film-grain panes on the bundles of a real resize
// stack: live changes while dragging, exactly one undo entry per finished
// change, label gestures, the type combo and the film list.

#include <algorithm>

#include <QApplication>
#include <QImageReader>
#include <QLineEdit>
#include <QTest>

#include "panes_test_util.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vxcorestackpanefilmgrain.h"
#include "vxcorestackpanestack.h"
#include "vxcorestackpanesharpening.h"

using namespace panestest;

namespace {

// Drags the slider's middle handle through the positions with the mouse.
void drag(TessolHSliderEditWidgetBase* slider, const std::vector<int>& positions) {
    // The press, the moves and the release go to the track widget itself, not to the edit widget
    // around it. The positions are slider values, which xForPosition turns into pixels, so a drag
    // to 75 means the same at any track width. The list must not be empty, since the release reads
    // its last element.
    TessolHSliderBase* track = slider->slider();
    const int y = track->height() / 2;
    // The press lands where the handle already stands, so grabbing it asks for no new value. A
    // press elsewhere on the track could mix a jump into the drag.
    QTest::mousePress(track, Qt::LeftButton, Qt::NoModifier, QPoint(track->xForPosition(slider->value()), y));
    for (int p : positions) {
        // The move carries the left button as still held down, which is what makes it part of a
        // drag and not a hover. sendEvent delivers it before returning, so the positions arrive
        // one by one and in order.
        QMouseEvent move(QEvent::MouseMove, QPointF(track->xForPosition(p), y), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(track, &move);
    }
    // The release repeats the last position, so it ends the drag without adding another value.
    QTest::mouseRelease(track, Qt::LeftButton, Qt::NoModifier,
                        QPoint(track->xForPosition(positions.back()), y));
}

// Googletest builds a new fixture for each test, so each one starts from the stack's defaults (an
// amount of 0.25) and an empty undo stack. The order of the members matters: f is initialised from
// pane and must stay below it, and members are destroyed in reverse, so ref goes while the stack,
// undo and host that the pane was bound to still exist.
struct SharpeningPane : ::testing::Test {
    ResizeStack stack;
    KMFUndoStack undo;
    FakeModuleCtrlr host;
    VXCoreStackPaneSharpening* pane = new VXCoreStackPaneSharpening();
    PaneRef ref{pane};
    const VXCoreStackPaneSharpening::Form& f = pane->form();

    void SetUp() override {
        // A switched-off bundle's pane is disabled: the user turns it on.
        stack.sharpening()->setEnabled(true);
        // The bundle was switched on directly, not through the pane, so the tests can count undo
        // entries from zero. If this assertion fails, googletest skips the test body, so no test
        // runs on an unbound pane.
        ASSERT_EQ(0, pane->setup(bindInfo(stack, stack.sharpening(), &undo, &host)));
        pane->resize(260, 500);
        // isVisible() is false for a child as long as its window is not shown, so the section
        // checks need the pane on screen. Processing the events lets the show and layout work
        // finish before a test measures or clicks.
        pane->show();
        QApplication::processEvents();
    }
    // Reads the parameter's owner from the bundle, so the checks compare what was stored and not
    // what the slider displays.
    VXCoreStackItem* progressive() const { return stack.sharpening()->progressiveStackItem(); }
};

} // namespace

TEST_F(SharpeningPane, ShowsTheBundle) {
    EXPECT_EQ(25, f.pgAmountSlider->value()); // 0.25 times 100
    EXPECT_EQ(0, f.pgAmountSlider->minimum());
    EXPECT_EQ(100, f.pgAmountSlider->maximum());
    // "Actual" keeps the constructor's 0 ... 64.
    EXPECT_EQ(0, f.pgThresholdSlider->minimum());
    EXPECT_EQ(64, f.pgThresholdSlider->maximum());
    EXPECT_EQ(VXCoreStackPaneSharpening::kTypeProgressive, f.typeComboBox->currentIndex());
    EXPECT_TRUE(f.pgWidget->isVisible());
    EXPECT_FALSE(f.hpWidget->isVisible());
    EXPECT_FALSE(f.umWidget->isVisible());
    EXPECT_TRUE(f.protectWidget->isVisible());
    // Tab order: the sliders' number fields in table order.
    const QList<QWidget*> tabs = pane->tabFocusList();
    // An assertion and not an expectation, because front() and back() must not be called on an
    // empty list.
    ASSERT_EQ(11, tabs.size());
    EXPECT_EQ(f.pgAmountSlider->lineEdit(), tabs.front());
    EXPECT_EQ(f.skinSlider->lineEdit(), tabs.back());
}

// A drag updates the picture live and leaves exactly one undo entry named
// by label and value; undo restores the value from before the drag.
TEST_F(SharpeningPane, ADragPushesOneCommandAndUndoRestores) {
    // Counted from here because binding and showing the pane may already have reported changes to
    // the host.
    const int docChangesBefore = host.docChanges;
    // Ten positions from 30 to 75, starting at the default 25. The check for more than 5 changes
    // tells a live drag from one that reports just at the release, without demanding one report
    // for each move.
    drag(f.pgAmountSlider, {30, 35, 40, 45, 50, 55, 60, 65, 70, 75});
    EXPECT_GT(host.docChanges - docChangesBefore, 5) << "every live value re-renders";
    // The slider works in whole percent and the parameter in fractions: 75 is stored as 0.75.
    EXPECT_FLOAT_EQ(0.75f, progressive()->paramFloat("SharpenProgressiveAmount"));
    ASSERT_EQ(1, undo.count());
    // The entry is named with the slider's number, 75, and not with the stored 0.75.
    EXPECT_EQ(QStringLiteral("Amount 75"), undo.text(0));
    EXPECT_FALSE(pane->liveUpdateActive());
    // A single undo has to go back to 0.25. Landing on 0.70 would mean that the command had kept
    // the last live step as its old value instead of the one from before the press.
    undo.undo();
    EXPECT_FLOAT_EQ(0.25f, progressive()->paramFloat("SharpenProgressiveAmount"));
    undo.redo();
    EXPECT_FLOAT_EQ(0.75f, progressive()->paramFloat("SharpenProgressiveAmount"));
}

TEST_F(SharpeningPane, ATypedValuePushesOneCommandWithThePreviousValue) {
    QLineEdit* edit = f.pgAmountSlider->lineEdit();
    // With the old text selected, the first key replaces it. Without this the digits would be
    // added to the "25" already there.
    edit->selectAll();
    // The text passes through "6" on its way to "60". The single entry and the undo to 0.25 show
    // that no half-typed number is recorded or taken as the previous value.
    QTest::keyClicks(edit, "60");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FLOAT_EQ(0.6f, progressive()->paramFloat("SharpenProgressiveAmount"));
    ASSERT_EQ(1, undo.count());
    undo.undo();
    EXPECT_FLOAT_EQ(0.25f, progressive()->paramFloat("SharpenProgressiveAmount"));
}

TEST_F(SharpeningPane, ALabelDoubleClickResetsWithOneCommand) {
    // Moves the amount off its default, so that the reset has something to change. A value set
    // this way counts as a finished change and makes the first of the two entries.
    f.pgAmountSlider->setValue(80);
    ASSERT_EQ(1, undo.count());
    QTest::mouseDClick(f.pgAmountSlider->label(), Qt::LeftButton);
    EXPECT_FLOAT_EQ(0.25f, progressive()->paramFloat("SharpenProgressiveAmount"));
    EXPECT_EQ(25, f.pgAmountSlider->value());
    ASSERT_EQ(2, undo.count());
    // The reset is named like any other change, by the value it arrives at, here the default 25.
    EXPECT_EQ(QStringLiteral("Amount 25"), undo.text(1));
    // Undoing the reset returns to 0.8, the value just before the double click; the first entry
    // stays applied.
    undo.undo();
    EXPECT_FLOAT_EQ(0.8f, progressive()->paramFloat("SharpenProgressiveAmount"));
}

// Holding a label shows the default while held and restores the value on
// release, with nothing on the undo stack.
TEST_F(SharpeningPane, ALabelHoldShowsTheDefaultAndRestoresWithoutUndo) {
    f.pgAmountSlider->setValue(80);
    // This is already 1 because of the setValue above, so the test compares with it and not with
    // zero.
    const int before = undo.count();
    TessolLabel* label = f.pgAmountSlider->label();
    QTest::mousePress(label, Qt::LeftButton);
    // The default is written to the bundle while the button is down, not just shown on the slider,
    // so the picture follows. The release must therefore write 0.8 back.
    EXPECT_FLOAT_EQ(0.25f, progressive()->paramFloat("SharpenProgressiveAmount"));
    EXPECT_EQ(25, f.pgAmountSlider->value());
    QTest::mouseRelease(label, Qt::LeftButton);
    EXPECT_FLOAT_EQ(0.8f, progressive()->paramFloat("SharpenProgressiveAmount"));
    EXPECT_EQ(80, f.pgAmountSlider->value());
    EXPECT_EQ(before, undo.count());
}

// The type combo keeps exactly one method enabled, with one undo entry per
// switch; the sections follow once the posted show event is delivered.
TEST_F(SharpeningPane, TheTypeComboKeepsOneMethodEnabled) {
    // Changing the index from code raises the combo's change signal, so this takes the same path
    // as a user's choice.
    f.typeComboBox->setCurrentIndex(VXCoreStackPaneSharpening::kTypeUnsharpMask);
    VXCoreStackBundleSharpening* b = stack.sharpening();
    EXPECT_TRUE(b->unsharpMaskStackItem()->enabled());
    EXPECT_FALSE(b->progressiveStackItem()->enabled());
    EXPECT_FALSE(b->highPassStackItem()->enabled());
    // A switch changes two items, one turned on and one turned off, yet it is a single entry. One
    // undo must therefore bring back both states, as the checks after the undo below confirm.
    ASSERT_EQ(1, undo.count());
    EXPECT_EQ(QStringLiteral("Type Unsharp Mask"), undo.text(0));
    QApplication::processEvents();
    EXPECT_TRUE(f.umWidget->isVisible());
    EXPECT_FALSE(f.pgWidget->isVisible());
    EXPECT_FALSE(f.hpWidget->isVisible());
    undo.undo();
    EXPECT_TRUE(b->progressiveStackItem()->enabled());
    EXPECT_FALSE(b->unsharpMaskStackItem()->enabled());
    // The undo changed the items in the bundle. This call makes the pane read them again and set
    // the combo and the sections from them.
    pane->updateFromBundle();
    QApplication::processEvents();
    EXPECT_EQ(VXCoreStackPaneSharpening::kTypeProgressive, f.typeComboBox->currentIndex());
    EXPECT_TRUE(f.pgWidget->isVisible());
    EXPECT_EQ(1, undo.count()) << "the refresh sets the combo silently";
}

TEST_F(SharpeningPane, HighPassWinsWhenSeveralMethodsAreOn) {
    // Set on the bundle directly, on top of the progressive method that is on from the start. The
    // combo never leaves the items in such a state, so the refresh has to choose one by a fixed
    // priority, with high pass ahead of unsharp mask.
    stack.sharpening()->setHighPassFilterEnabled(true);
    stack.sharpening()->setUnsharpMaskFilterEnabled(true);
    pane->updateFromBundle();
    QApplication::processEvents();
    EXPECT_EQ(VXCoreStackPaneSharpening::kTypeHighPass, f.typeComboBox->currentIndex());
    EXPECT_TRUE(f.hpWidget->isVisible());
    EXPECT_FALSE(f.umWidget->isVisible());
}

TEST_F(SharpeningPane, TheStepDoubleSliderWritesRealValues) {
    // The switch is an undo entry of its own, which is why the count further down is 2 and not 1.
    f.typeComboBox->setCurrentIndex(VXCoreStackPaneSharpening::kTypeUnsharpMask);
    QApplication::processEvents();
    // This slider takes the parameter's own value: 2.5 is stored as 2.5, with none of the percent
    // scaling of the amount slider.
    f.umHaloSlider->setValue(2.5);
    EXPECT_NEAR(2.5, stack.sharpening()->unsharpMaskStackItem()->paramFloat("UnsharpMaskRadius"), 1e-4);
    ASSERT_EQ(2, undo.count());
    // Takes back the radius alone, to its default 1.0. The change of type below it on the stack
    // stays.
    undo.undo();
    EXPECT_NEAR(1.0, stack.sharpening()->unsharpMaskStackItem()->paramFloat("UnsharpMaskRadius"), 1e-4);
}

TEST_F(SharpeningPane, TheOnOffSwitchPushesOneCommand) {
    ASSERT_TRUE(pane->isOnOffVisible()) << "a fixed bundle that can be switched off shows the switch";
    // Read from the bundle, so the test holds for either starting state.
    const bool was = stack.sharpening()->enabled();
    pane->setOnOffChecked(!was);
    EXPECT_EQ(!was, stack.sharpening()->enabled());
    ASSERT_EQ(1, undo.count());
    undo.undo();
    EXPECT_EQ(was, stack.sharpening()->enabled());
}

TEST_F(SharpeningPane, TheRemoveButtonOfAFixedBundleDoesNothing) {
    // Calls the click handler directly. The group check below makes sure that the bundle is still
    // in its stack, since an empty undo stack alone would not rule out a removal that went
    // unrecorded.
    pane->onDeleteClicked();
    EXPECT_EQ(0, undo.count());
    EXPECT_EQ(stack.group(), VXCoreStackGroupFromBundle(stack.sharpening()));
}

TEST_F(SharpeningPane, ResetPushesOneCommand) {
    f.pgAmountSlider->setValue(90);
    // The changed amount is the first entry and the reset the second. Undoing the reset gives 0.9
    // again, so the command has kept the values that it replaced.
    pane->onResetClicked();
    EXPECT_FLOAT_EQ(0.25f, progressive()->paramFloat("SharpenProgressiveAmount"));
    EXPECT_EQ(2, undo.count());
    undo.undo();
    EXPECT_FLOAT_EQ(0.9f, progressive()->paramFloat("SharpenProgressiveAmount"));
}

namespace {

// Binding is left to each test, because some must change the film name or the film folder before
// the pane first reads them. The pane is never shown here, so these tests look at the combo's
// contents and not at visibility.
struct FilmGrainPane : ::testing::Test {
    ResizeStack stack;
    KMFUndoStack undo;
    VXCoreStackPaneFilmGrain* pane = new VXCoreStackPaneFilmGrain();
    PaneRef ref{pane};
};

} // namespace

// "None" first, then the films; the bundle's film is shown; a second set-up
// does not add the list again.
TEST_F(FilmGrainPane, ListsNoneThenTheFilmsAndShowsTheBundlesFilm) {
    ASSERT_EQ(0, pane->setup(bindInfo(stack, stack.filmGrain(), &undo)));
    TessolComboBox* combo = pane->form().filmGrainComboBox;
    // "None" and at least two films, as the rebind test needs a film other than the one already in
    // use.
    ASSERT_GE(combo->count(), 3);
    EXPECT_EQ(QStringLiteral("None"), combo->itemText(0));
    EXPECT_EQ(QString(), combo->itemData(0).toString());
    const int shown = combo->currentIndex();
    // Index 0 is "None" and -1 is no selection, so the comparisons below make sense just for a
    // larger index.
    ASSERT_GT(shown, 0);
    EXPECT_EQ(stack.filmGrain()->grainName(), combo->itemData(shown).toString());
    // The visible text is the file name without its suffix, while the item data keeps the whole
    // name, which is also what the bundle stores.
    EXPECT_EQ(combo->itemText(shown) + QStringLiteral(".tif"), combo->itemData(shown).toString());
    const int count = combo->count();
    ASSERT_EQ(0, pane->setup(bindInfo(stack, stack.filmGrain(), &undo)));
    EXPECT_EQ(count, combo->count());
}

TEST_F(FilmGrainPane, NoneClearsTheFilmInOneCommand) {
    ASSERT_EQ(0, pane->setup(bindInfo(stack, stack.filmGrain(), &undo)));
    TessolComboBox* combo = pane->form().filmGrainComboBox;
    // Copied before the preview, which clears the name in the bundle.
    const QString film = stack.filmGrain()->grainName();
    // Raises the signal by hand, as moving over the entry in an open list would.
    emit combo->highlighted(0);
    EXPECT_EQ(QString(), stack.filmGrain()->grainName()) << "highlighting previews live";
    // By now the preview has already emptied the bundle's film name. The command must have kept
    // the film from before the highlighting, or the undo below would restore an empty name.
    combo->setCurrentIndex(0);
    ASSERT_EQ(1, undo.count());
    EXPECT_EQ(QStringLiteral("Film None"), undo.text(0));
    undo.undo();
    EXPECT_EQ(film, stack.filmGrain()->grainName());
}

// Every shipped film is a picture the renderer reads (through the image
// readers every build has) with grain in it, under the names presets use.
TEST(ShippedFilms, EveryFilmIsReadWithItsGrain) {
    const QString folder = VXCoreStackPaneFilmGrainPath();
    const auto films = VXCoreStackPaneLoadFilmFiles(folder);
    QStringList names;
    for (const auto& [name, suffix] : films) {
        names << name;
        QImageReader reader(folder + QLatin1Char('/') + name + suffix);
        // In this format a pixel has one 8-bit level, so qGray below returns that level.
        // Converting an image that could not be read gives a null image again, so the check after
        // it still catches a failed read.
        const QImage image = reader.read().convertToFormat(QImage::Format_Grayscale8);
        ASSERT_FALSE(image.isNull()) << name.toStdString() << ": " << reader.errorString().toStdString();
        // Starting at opposite ends lets the first pixel set both. An image without pixels would
        // give 0 - 255 = -255 and fail.
        int lo = 255, hi = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                lo = std::min(lo, qGray(image.pixel(x, y)));
                hi = std::max(hi, qGray(image.pixel(x, y)));
            }
        // The levels must span more than 32 steps: 100 to 132 fails, 100 to 133 passes. An evenly
        // grey picture gives 0.
        EXPECT_GT(hi - lo, 32) << name.toStdString();
    }
    // Also catches an empty folder, for which the loop above would check nothing. The two escaped
    // bytes are one registered sign in UTF-8, hence fromUtf8; read as Latin-1 they would become
    // two characters.
    for (const char* film : {"Kodak\xC2\xAE T-Max 400", "Fine 400"})
        EXPECT_TRUE(names.contains(QString::fromUtf8(film))) << film;
}

TEST_F(FilmGrainPane, AnEmptyFilmFolderLeavesOnlyNone) {
    // Must be set before the set-up, which reads the folder. The variable belongs to the whole
    // process, so it is removed again for the tests that follow.
    qputenv("SCALORA_FILMGRAIN_PATH", QByteArray("/nonexistent/films"));
    ASSERT_EQ(0, pane->setup(bindInfo(stack, stack.filmGrain(), &undo)));
    qunsetenv("SCALORA_FILMGRAIN_PATH");
    EXPECT_EQ(1, pane->form().filmGrainComboBox->count());
    // No selection is not the same as "None": index 0 would say that the bundle has no film.
    EXPECT_EQ(-1, pane->form().filmGrainComboBox->currentIndex()) << "the bundle's film is not listed";
}

// A film that no entry carries (an old document, a preset) selects nothing
// and stays the bundle's film; nothing is written.
TEST_F(FilmGrainPane, AnUnknownFilmShowsNoneAndStays) {
    // Set before the set-up, so the pane meets the unknown name while it fills its list. The name
    // must come through unchanged, both there and in the later refresh.
    stack.filmGrain()->setGrainName(QStringLiteral("../../Not A Film.tif"));
    ASSERT_EQ(0, pane->setup(bindInfo(stack, stack.filmGrain(), &undo)));
    EXPECT_EQ(-1, pane->form().filmGrainComboBox->currentIndex());
    EXPECT_EQ(QStringLiteral("../../Not A Film.tif"), stack.filmGrain()->grainName());
    EXPECT_EQ(0, undo.count());
    ASSERT_EQ(0, pane->updateFromBundle());
    EXPECT_EQ(QStringLiteral("../../Not A Film.tif"), stack.filmGrain()->grainName());
}

// Bound to another stack's bundle, the pane shows that bundle's film and
// amount after its refresh, with one film list still.
TEST_F(FilmGrainPane, ARebindShowsTheNewBundle) {
    ASSERT_EQ(0, pane->setup(bindInfo(stack, stack.filmGrain(), &undo)));
    TessolComboBox* combo = pane->form().filmGrainComboBox;
    const int count = combo->count();
    ASSERT_GE(count, 3);
    ResizeStack other;
    // Amount and film both differ from the first stack's, so a pane still showing the old bundle
    // would fail the checks.
    other.filmGrain()->setGrainAmount(0.8f);
    const QString film = combo->itemData(count - 1).toString();
    // If the last film were the one already shown, the combo would not have to move and the index
    // check would prove nothing.
    ASSERT_NE(film, stack.filmGrain()->grainName());
    other.filmGrain()->setGrainName(film);
    ASSERT_EQ(0, pane->rebind(bindInfo(other, other.filmGrain(), &undo)));
    // The rebind changes the target and this call brings the widgets up to date, so it has to come
    // second.
    ASSERT_EQ(0, pane->updateFromBundle());
    EXPECT_EQ(other.filmGrain(), pane->bundle());
    EXPECT_EQ(count - 1, combo->currentIndex());
    // 0.8 times 100.
    EXPECT_EQ(80, pane->form().amountSlider->value());
    EXPECT_EQ(count, combo->count());
    // Checked before the edit below, which adds an entry of its own: showing another bundle is not
    // a change to undo.
    EXPECT_EQ(0, undo.count());
    pane->form().amountSlider->setValue(30);
    EXPECT_FLOAT_EQ(0.3f, other.filmGrain()->grainAmount()) << "the new bundle is edited";
    EXPECT_NE(0.3f, stack.filmGrain()->grainAmount()) << "the old bundle is left alone";
}
