#pragma once
// Four-character codes of the preview: display modes (one view or a pair of
// views) and the colour-check modes of a document view. A code keeps its
// first character in the most significant byte ('dSin' is 0x6453696E).

#include <QMetaType>

#include <cstdint>

constexpr uint32_t VXFourCharCode(const char (&code)[5]) {
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

using VXPreviewDisplayMode = uint32_t;

constexpr VXPreviewDisplayMode kVXPreviewDisplayModeSingle = VXFourCharCode("dSin");
constexpr VXPreviewDisplayMode kVXPreviewDisplayModeSideBySideH = VXFourCharCode("dSBH");
constexpr VXPreviewDisplayMode kVXPreviewDisplayModeSplitH = VXFourCharCode("dSpH");
constexpr VXPreviewDisplayMode kVXPreviewDisplayModeSideBySideV = VXFourCharCode("dSBV");
constexpr VXPreviewDisplayMode kVXPreviewDisplayModeSplitV = VXFourCharCode("dSpV");

// Colour-check modes of a document view.
constexpr uint32_t kVXColorCheckClipping = VXFourCharCode("cmCM");
constexpr uint32_t kVXColorCheckFocusPeaking = VXFourCharCode("cmFP");

// Whether a display mode shows two views, and in which direction.
constexpr bool VXPreviewDisplayModeIsHorizontalPair(VXPreviewDisplayMode mode) {
    return mode == kVXPreviewDisplayModeSideBySideH || mode == kVXPreviewDisplayModeSplitH;
}
constexpr bool VXPreviewDisplayModeIsVerticalPair(VXPreviewDisplayMode mode) {
    return mode == kVXPreviewDisplayModeSideBySideV || mode == kVXPreviewDisplayModeSplitV;
}
// A document's view index for a display mode: 8 for the horizontal pairs, 16
// for the vertical pairs, 1 for every other mode.
constexpr int VXPreviewDisplayModeViewIndex(VXPreviewDisplayMode mode) {
    return VXPreviewDisplayModeIsHorizontalPair(mode) ? 8 : VXPreviewDisplayModeIsVerticalPair(mode) ? 16 : 1;
}

// The code as its four characters ("dSin"); "????" for non-printable codes.
QString VXFourCharCodeToString(uint32_t code);

// Registered once, so display modes travel through queued connections under
// their own name.
void VXRegisterPreviewMetaTypes();
