// Every pane action against the recording receiver: the exact messages, in
// order, that the resize controller gets for it. One row per action; a row
// sets up what it needs (a unit chosen, tiling on) through the model and the
// view's refresh, so its own messages are all the receiver records.

#include <QAction>
#include <QMenu>
#include <QPushButton>

#include "rpanes_test_util.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/TessolSliders.h"

using namespace rpanes;

namespace {

// One pane action and the full list of messages it must cause. The action gets a freshly built
// PaneColumn, so rows don't depend on each other or on their order.
struct Row {
    const char* name;
    std::function<void(PaneColumn&)> act;
    Messages expected;
};

// Typing "12" sends the open/live pair per key.
Messages typedLive(int32_t live, std::initializer_list<double> values) {
    // For live message 2 and the values 1 and 12 this gives {35, 0, 0}, {2, 0, 1}, {35, 0, 0}, {2,
    // 0, 12}. The messages sent on Return are not included; rows append them with operator+.
    Messages out;
    for (double v : values) {
        out.push_back({35, 0, 0});
        out.push_back({live, 0, v});
    }
    return out;
}
Messages operator+(Messages a, const Messages& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void tilingOn(PaneColumn& c) {
    // The model has to change first, because refresh copies its state into the panes. Refresh
    // closes the receiver's gate while it writes, so this set-up leaves no messages behind.
    c.model()->setTilingEnabled(true);
    c.refresh();
}
void wrapOn(PaneColumn& c) {
    c.model()->dataSource()->setGalleryWrapPreview(true);
    c.refresh();
}
// An empty submenu name searches the top level only. Otherwise the first submenu with that title
// is searched, one level deep, and its result is final. Texts must match exactly; nullptr means
// that no entry was found.
QAction* menuEntry(QMenu* menu, const QString& submenu, const QString& text) {
    for (QAction* a : menu->actions()) {
        if (submenu.isEmpty() && a->text() == text) return a;
        if (a->menu() && a->text() == submenu) return menuEntry(a->menu(), QString(), text);
    }
    return nullptr;
}

// Many changes come between an opening and a closing message: 35 and 36 for the document size and
// algorithm panes, 37 and 38 for tiling, 39 and 40 for gallery wrap. Resets, crop presets, the
// preview check box and the colour button send a single message without that pair.
const Row kRows[] = {
    // --- Document size ---
    {"WidthTypedAndFinished",
     [](PaneColumn& c) {
         // The first key replaces the selected old text, so the live values are 1 and then 12.
         // Return adds the final value and the closing 36, with no further 35.
         typeInto(c.doc->form().widthEdit, "12");
         finish(c.doc->form().widthEdit);
     },
     // The finished value carries the unit code of the list (the model's
     // inches after the refresh).
     typedLive(2, {1, 12}) + Messages{{1, 200, 12}, {36, 0, 0}}},
    {"HeightTypedInInchesAndFinished",
     [](PaneColumn& c) {
         // Choosing the unit from code sends nothing, which is why no message 7 is expected here.
         c.doc->setHeightUnitIndex(1);
         typeInto(c.doc->form().heightEdit, "7");
         finish(c.doc->form().heightEdit);
     },
     typedLive(4, {7}) + Messages{{3, 200, 7}, {36, 0, 0}}},
    {"ResolutionTypedSendsItsValueOnlyWhenFinished",
     [](PaneColumn& c) {
         // Each of the two keys sends 35 but no value; 24 goes out once, on Return.
         typeInto(c.doc->form().resolutionEdit, "24");
         finish(c.doc->form().resolutionEdit);
     },
     {{35, 0, 0}, {35, 0, 0}, {5, 0, 24}, {36, 0, 0}}},
    {"WidthUnitList",
     [](PaneColumn& c) { c.doc->form().widthComboBox->setCurrentIndex(3); },
     {{35, 0, 0}, {7, 3, 0}, {36, 0, 0}}},
    {"HeightUnitListSendsTheSameMessage",
     [](PaneColumn& c) { c.doc->form().heightComboBox->setCurrentIndex(4); },
     {{35, 0, 0}, {7, 4, 0}, {36, 0, 0}}},
    {"ResolutionUnitList",
     [](PaneColumn& c) { c.doc->form().resolutionComboBox->setCurrentIndex(1); },
     {{35, 0, 0}, {8, 1, 0}, {36, 0, 0}}},
    {"ResolutionMenuSendsTheEntryNotTheNumber",
     [](PaneColumn& c) { c.doc->resolutionMenu()->actions().at(5)->trigger(); },
     {{35, 0, 0}, {9, 5, 0}, {36, 0, 0}}},
    {"CropPresetGoesToTheCropTool",
     [](PaneColumn& c) {
         QAction* entry = menuEntry(c.doc->presetMenu(), "Photo", "5 x 7 in");
         // A failed ASSERT_NE leaves only this lambda. ExactSequence still compares the messages
         // afterwards, so a missing entry also shows up there as a missing message 11.
         ASSERT_NE(nullptr, entry);
         entry->trigger();
     },
     {{11, kAnyPointer, 1.0}}},
    {"FreeformPresetGoesToTheCropTool",
     [](PaneColumn& c) { menuEntry(c.doc->presetMenu(), QString(), "Freeform")->trigger(); },
     {{11, kAnyPointer, 1.0}}},
    {"DocumentSizeReset", [](PaneColumn& c) { c.doc->onResetClicked(); }, {{12, 0, 1.0}}},
    // --- Algorithm ---
    {"ImageTypeLandscape",
     [](PaneColumn& c) { emit c.algorithm->form().algorithmImageTypeComboBox->activated(3); },
     {{35, 0, 0}, {49, 3, 0}, {48, 0, 0}, {45, 4, 0}, {46, 50, 0}, {47, 0, 0}, {36, 0, 0}}},
    {"ImageTypeLowResJpg",
     [](PaneColumn& c) { emit c.algorithm->form().algorithmImageTypeComboBox->activated(1); },
     {{35, 0, 0}, {49, 1, 0}, {48, 0, 0}, {45, 2, 0}, {46, 10, 0}, {47, 0, 0}, {36, 0, 0}}},
    {"ImageTypeCustomKeepsTheValues",
     [](PaneColumn& c) { emit c.algorithm->form().algorithmImageTypeComboBox->activated(5); },
     {{35, 0, 0}, {49, 5, 0}, {36, 0, 0}}},
    {"MethodTurnsTheTypeCustom",
     [](PaneColumn& c) { emit c.algorithm->form().algorithmAlgorithmComboBox->activated(1); },
     {{35, 0, 0}, {48, 1, 0}, {49, 5, 0}, {36, 0, 0}}},
    {"TextureFinalValue",
     [](PaneColumn& c) { c.algorithm->form().algorithmAmountSlider->setValue(5); },
     {{35, 0, 0}, {45, 5, 0}, {49, 5, 0}, {36, 0, 0}}},
    {"ThresholdFinalValue",
     [](PaneColumn& c) { c.algorithm->form().algorithmThresholdSlider->setValue(60); },
     {{35, 0, 0}, {46, 60, 0}, {49, 5, 0}, {36, 0, 0}}},
    {"SmoothnessFinalValue",
     [](PaneColumn& c) { c.algorithm->form().algorithmSmoothnessSlider->setValue(40); },
     {{35, 0, 0}, {47, 40, 0}, {49, 5, 0}, {36, 0, 0}}},
    {"ThresholdLabelDoubleClickSendsTheMinimum",
     [](PaneColumn& c) {
         // The minimum belongs to the slider: 10 for threshold, 1 for texture in the next row. As
         // with a value set directly, message 49 with 5 follows and turns the image type custom.
         QTest::mouseDClick(c.algorithm->form().algorithmThresholdSlider->label(), Qt::LeftButton);
     },
     {{35, 0, 0}, {46, 10, 0}, {49, 5, 0}, {36, 0, 0}}},
    {"TextureLabelDoubleClickSendsTheMinimum",
     [](PaneColumn& c) {
         QTest::mouseDClick(c.algorithm->form().algorithmAmountSlider->label(), Qt::LeftButton);
     },
     {{35, 0, 0}, {45, 1, 0}, {49, 5, 0}, {36, 0, 0}}},
    {"PreviewCheckBoxRecordsNoUndoStep",
     [](PaneColumn& c) { c.algorithm->form().mxPreviewCheckbox->click(); },
     {{50, 2, 0}}},
    {"AlgorithmResetIsOneStep", [](PaneColumn& c) { c.algorithm->onResetClicked(); }, {{75, 0, 0}}},
    // --- Tiling ---
    {"TilingSwitchOn",
     [](PaneColumn& c) { c.tiling->setOnOffChecked(true); },
     {{37, 0, 0}, {83, 1, 0}, {38, 0, 0}}},
    {"TilingSwitchToTheSameStateSendsNothing",
     [](PaneColumn& c) {
         tilingOn(c);
         c.tiling->setOnOffChecked(false);
         c.tiling->setOnOffChecked(false);
         // Drops whatever the earlier calls recorded, so that only the repeated switch to the same
         // state is measured.
         c.ctrl.messages.clear();
         c.tiling->setOnOffChecked(false);
     },
     {}},
    {"TileWidthTypedOpensOnceAndSendsNoPassingValue",
     [](PaneColumn& c) {
         tilingOn(c);
         // Two keys and Return give three 37s but only one 84, with the finished 15, and one
         // closing 38. The passing value 1 is never sent.
         typeInto(c.tiling->form().widthEdit, "15");
         finish(c.tiling->form().widthEdit);
     },
     {{37, 0, 0}, {37, 0, 0}, {37, 0, 0}, {84, 0, 15}, {38, 0, 0}}},
    {"TileHeightFinalWithoutTypingIsStillOneUndoStep",
     [](PaneColumn& c) {
         tilingOn(c);
         c.tiling->form().heightEdit->setValue(9);
     },
     {{37, 0, 0}, {86, 0, 9}, {38, 0, 0}}},
    {"TileColumns",
     [](PaneColumn& c) {
         tilingOn(c);
         c.tiling->form().widthComboBox->setCurrentIndex(4);
     },
     {{37, 0, 0}, {89, 4, 0}, {38, 0, 0}}},
    {"TileRowsListSendsTheSameMessage",
     [](PaneColumn& c) {
         tilingOn(c);
         c.tiling->form().heightComboBox->setCurrentIndex(0);
     },
     {{37, 0, 0}, {89, 0, 0}, {38, 0, 0}}},
    {"OverlapTypedGoesLive",
     [](PaneColumn& c) {
         tilingOn(c);
         // Unlike the tile width, the overlap sends its value while typing: 37 and 88 for the key,
         // then both again on Return before the closing 38.
         typeInto(c.tiling->form().overlapEdit, "2");
         finish(c.tiling->form().overlapEdit);
     },
     {{37, 0, 0}, {88, 0, 2}, {37, 0, 0}, {88, 0, 2}, {38, 0, 0}}},
    {"OverlapUnitList",
     [](PaneColumn& c) {
         tilingOn(c);
         c.tiling->form().overlapComboBox->setCurrentIndex(1);
     },
     {{37, 0, 0}, {90, 1, 0}, {38, 0, 0}}},
    {"TileFileType",
     [](PaneColumn& c) {
         // Set before tilingOn, whose refresh brings the list to the model's type. Starting from 0
         // makes the choice of entry 1 a real change, which a combo box needs in order to signal
         // it.
         c.model()->tilingFileType = 0;
         tilingOn(c);
         c.tiling->form().fileTypeComboBox->setCurrentIndex(1);
     },
     {{37, 0, 0}, {92, 1, 0}, {38, 0, 0}}},
    {"FolderChosen",
     [](PaneColumn& c) {
         tilingOn(c);
         // Answers the folder request in place of a user. The controller then publishes a pointer
         // to a local copy of the path, valid only during that call, so the row expects
         // kAnyPointer and not a fixed number.
         TessolDialogSeam::setValueResponder([](const TessolValueDialogRequest& r, QVariant* v) {
             EXPECT_EQ("folder", r.kind);
             EXPECT_EQ("Choose an output directory", r.title);
             *v = QStringLiteral("/tmp/tiles");
             return true;
         });
         c.tiling->form().filePathButton->click();
         // The responder is set through a static call and would otherwise go on answering in later
         // tests.
         TessolDialogSeam::setValueResponder({});
     },
     {{37, 0, 0}, {93, kAnyPointer, 0}, {38, 0, 0}}},
    {"FolderChooserCancelled",
     [](PaneColumn& c) {
         tilingOn(c);
         TessolDialogSeam::setValueResponder(
             [](const TessolValueDialogRequest&, QVariant*) { return false; });
         // Cancelling leaves out message 93, but the opening 37 is still matched by its 38.
         c.tiling->form().filePathButton->click();
         TessolDialogSeam::setValueResponder({});
     },
     {{37, 0, 0}, {38, 0, 0}}},
    {"TilingReset", [](PaneColumn& c) { c.tiling->onResetClicked(); }, {{91, 0, 0}}},
    // --- Gallery wrap ---
    {"WrapSwitchOn",
     [](PaneColumn& c) { c.wrap->setOnOffChecked(true); },
     {{39, 0, 0}, {96, 1, 0}, {40, 0, 0}}},
    {"WrapType",
     [](PaneColumn& c) {
         wrapOn(c);
         c.wrap->form().typeComboBox->setCurrentIndex(2);
     },
     {{39, 0, 0}, {99, 2, 0}, {40, 0, 0}}},
    {"ThicknessTypedSendsOnlyTheFinalValue",
     [](PaneColumn& c) {
         wrapOn(c);
         typeInto(c.wrap->form().thicknessEdit, "3");
         finish(c.wrap->form().thicknessEdit);
     },
     {{39, 0, 0}, {97, 0, 3}, {40, 0, 0}}},
    {"ThicknessUnitsAreCodes",
     [](PaneColumn& c) {
         // The unit must be in the model before wrapOn refreshes the list. List positions 1, 2 and
         // 0 then arrive as 2, 3 and 0, so what is sent is a unit code and not the position, each
         // in its own 39 and 40 pair.
         c.model()->galleryWrapUnits = kGXTileUnitPixels;
         wrapOn(c);
         for (int index : {1, 2, 0})
             c.wrap->form().thicknessComboBox->setCurrentIndex(index);
     },
     {{39, 0, 0},
      {98, 2, 0},
      {40, 0, 0},
      {39, 0, 0},
      {98, 3, 0},
      {40, 0, 0},
      {39, 0, 0},
      {98, 0, 0},
      {40, 0, 0}}},
    {"OpacityDragIsOneChange",
     [](PaneColumn& c) {
         wrapOn(c);
         TessolHSliderEditWidget* slider = c.wrap->form().opacitySlider;
         // Each passing value sends 39 and 102. The final 45 sends 102 once more and then the
         // closing 40, without another 39, so the whole drag is closed once.
         emit slider->valueChanging(30);
         emit slider->valueChanging(45);
         emit slider->valueChanged(45);
     },
     {{39, 0, 0}, {102, 30, 0}, {39, 0, 0}, {102, 45, 0}, {102, 45, 0}, {40, 0, 0}}},
    {"OpacityLabelDoubleClickSendsTheMinimum",
     [](PaneColumn& c) {
         wrapOn(c);
         QTest::mouseDClick(c.wrap->form().opacitySlider->label(), Qt::LeftButton);
     },
     {{39, 0, 0}, {102, 0, 0}, {40, 0, 0}}},
    {"ColourButton",
     [](PaneColumn& c) {
         wrapOn(c);
         c.wrap->form().colorButton->click();
     },
     {{101, 0, 0}}},
    {"WrapReset", [](PaneColumn& c) { c.wrap->onResetClicked(); }, {{100, 0, 0}}},
};

// Rows print by name.
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

class PaneMessages : public ::testing::TestWithParam<Row> {};

} // namespace

TEST_P(PaneMessages, ExactSequence) {
    PaneColumn column;
    GetParam().act(column);
    // Compares length, order and all three fields of each message. Where a row holds kAnyPointer,
    // any integer but 0 matches. The PaneColumn constructor cleared its own messages, so only the
    // action's are left.
    EXPECT_EQ(GetParam().expected, column.ctrl.messages);
}

INSTANTIATE_TEST_SUITE_P(Panes, PaneMessages, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             // The row's name becomes the end of the test's name, as in
                             // Panes/PaneMessages.ExactSequence/WidthUnitList. GoogleTest
                             // therefore needs it to be unique and made of letters, digits and
                             // underscores only.
                             return std::string(info.param.name);
                         });
