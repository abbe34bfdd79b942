// The resize controller's saved settings, its menus' preset states and the
// photo rendered for export.

#include "gxcontroller_test_util.h"
#include "vx/corefoundation/CFPropertyList.h"
#include "vx/document/VXDoc.h"

using namespace ctrltest;

// Drives the resize controller through the rig and reads back what it hands out. Message 51 with a
// width changes the target size first; the settings then leave as property-list XML, the menu
// states are written into a caller's map, and the export comes back as a new document that the
// test takes over.
TEST(ControllerExport, CurrentSettingsAreAnXmlDictionaryOfTheResizeGroup) {
    DialogRecorder dialogs;
    Rig r;
    r.send(51, 0, 320);
    CFDataRef data = nullptr;
    ASSERT_EQ(0, r.ctrl->settingsData(&data));
    CFRef<CFDataRef> held(data);
    const QByteArray xml(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), int(CFDataGetLength(data)));
    EXPECT_TRUE(xml.startsWith("<?xml"));
    EXPECT_TRUE(xml.contains("PCGroupResize"));
    CFRef<CFPropertyListRef> dict(
        CFPropertyListCreateFromXMLData(nullptr, data, kCFPropertyListImmutable, nullptr));
    ASSERT_TRUE(dict);
    EXPECT_EQ(CFDictionaryGetTypeID(), CFGetTypeID(dict.get()));
}

TEST(ControllerExport, MenuStatesFollowTheStackAndAreAllOffWhileTheDocumentIsDisabled) {
    DialogRecorder dialogs;
    Rig r;
    // Entries for the controller's own ids start as the opposite of what is expected, so one left
    // untouched fails the comparison.
    std::map<int32_t, bool> states{{1, false}, {5, false}, {10, true}, {23, false},
                                   {24, true}, {25, true}, {7, true}};
    r.ctrl->menuItemStates(&states);
    const std::map<int32_t, bool> expected{{1, true},   {5, true},   {10, false}, {23, true},
                                           {24, false}, {25, false}, {7, true}}; // 7 is not ours: kept
    EXPECT_EQ(expected, states);
    r.ctrl->setDocumentEnabled(false);
    r.ctrl->menuItemStates(&states);
    // The map still holds true for 1, 5, 7 and 23 from the first call. Disabling turns off 7 as
    // well, though it was left alone before.
    for (const auto& [id, on] : states)
        EXPECT_FALSE(on) << id;
}

TEST(ControllerExport, ExportWithTilingOnRendersTheWholeImageOnceAndLeavesTilingOn) {
    DialogRecorder dialogs;
    Rig r;
    // The height follows the width at 4:3, so 100 wide gives 75.
    r.send(51, 0, 100); // 100 x 75
    r.model()->setTilingEnabled(true);
    VXDoc* doc = nullptr;
    ASSERT_EQ(0, r.ctrl->renderCurrentForExport(&doc));
    VXDocOwner held(doc);
    ASSERT_NE(nullptr, doc);
    EXPECT_EQ(100, VXDocGetBounds(doc).width);
    EXPECT_EQ(75, VXDocGetBounds(doc).height);
    EXPECT_TRUE(r.model()->tilingEnabled());
}
