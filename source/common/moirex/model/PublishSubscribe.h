#pragma once
// The one narrow interface between the resize panes and the resize
// controller: every change of a control is a message of an identifier, an
// integer (wide enough to carry a pointer) and a real value. Senders call
// Publish; the receiver implements SendMessage and answers a result code.

#include <cstdint>
#include <string>

class PublishSubscribe {
public:
    virtual int32_t SendMessage(int32_t message, int64_t integerValue, double realValue) = 0;
    virtual int32_t Publish(int32_t message, int64_t integerValue, double realValue) {
        return SendMessage(message, integerValue, realValue);
    }

protected:
    // Not virtual: the interface is never deleted through itself.
    ~PublishSubscribe() = default;
};

// Message identifiers of the resize panes. 35/36, 37/38 and 39/40 bracket one
// undoable document-size, tiling and gallery-wrap change.
enum : int32_t {
    DM_ENABLE_MESSAGES = 0,
    DM_WIDTH_TEXT_CHANGED = 1,
    DM_WIDTH_TEXT_CHANGING = 2,
    DM_HEIGHT_TEXT_CHANGED = 3,
    DM_HEIGHT_TEXT_CHANGING = 4,
    DM_RES_TEXT_CHANGED = 5,
    DM_RES_TEXT_CHANGING = 6,
    DM_DOC_UNITS_POPUP_CHANGED = 7,
    DM_DOC_RES_UNITS_POPUP_CHANGED = 8,
    DM_DOC_RES_PRESETS_POPUP_CHANGED = 9,
    DM_SCALING_POPUP_CHANGED = 10,
    DM_DOCUMENT_SIZE_POPUP_CHANGED = 11,
    DM_RESET_BUTTON_PRESSED = 12,
    DM_CONSTRAIN_PROPORTIONS_CHANGED = 13,
    DM_OK_BUTTON = 14,
    DM_CANCEL_BUTTON = 15,
    DM_LOUPE_ZOOM_SLIDER_CHANGED = 25,
    DM_BIAS_Y_SLIDER_CHANGED = 45,
    DM_THRESHOLD_SLIDER_CHANGED = 46,
    DM_SMOOTHNESS_SLIDER_CHANGED = 47,
    DM_AGORITHM_POPUP_CHANGED = 48,
    DM_IMAGETYPE_POPUP_CHANGED = 49,
    DM_PREVIEW_USING_MX_CHANGED = 50,
    DM_PIXEL_WIDTH_TEXT_CHANGED = 51,
    DM_PIXEL_HEIGHT_TEXT_CHANGED = 53,
    DM_ALGORITHM_VARS_RESET_BUTTON_PRESSED = 75,
    DM_TILING_ENABLED_CHANGED = 83,
    DM_TILE_WIDTH_TEXT_CHANGED = 84,
    DM_TILE_HEIGHT_TEXT_CHANGED = 86,
    DM_TILE_HEIGHT_TEXT_CHANGING = 87,
    DM_TILE_OVERLAP_TEXT_CHANGED = 88,
    DM_TILE_UNITS_POPUP_CHANGED = 89,
    DM_TILE_OVERLAP_UNITS_POPUP_CHANGED = 90,
    DM_TILING_RESET_BUTTON_PRESSED = 91,
    DM_TILING_FILE_TYPE_SELECTED = 92,
    DM_TILING_FOLDER_PATH_SET = 93,
    DM_GALLERYWRAP_ENABLED_CHANGED = 96,
    DM_GALLERYWRAP_THICKNESS_TEXT_CHANGED = 97,
    DM_GALLERYWRAP_THICKNESS_POPUP_CHANGED = 98,
    DM_GALLERYWRAP_METHOD_POPUP_CHANGED = 99,
    DM_GALLERYWRAP_RESET_BUTTON_PRESSED = 100,
    DM_GALLERYWRAP_OVERLAY_COLOR_BUTTON_PRESSED = 101,
    DM_GALLERYWRAP_OVERLAY_OPACITY_SLIDER_CHANGED = 102,
    DM_GALLERYWRAP_APPLY_TO_NEW_LAYER_CHECKBOX_CHANGED = 103,
    DM_SELECT_PRESET = 115,
};

// The brackets of one undoable change; these ids have no message name.
enum : int32_t {
    kMXMsgBeginDocumentSizeChange = 35,
    kMXMsgEndDocumentSizeChange = 36,
    kMXMsgBeginTilingChange = 37,
    kMXMsgEndTilingChange = 38,
    kMXMsgBeginGalleryWrapChange = 39,
    kMXMsgEndGalleryWrapChange = 40,
};

// The pane unit codes of the size fields, as the panes send them.
enum : int32_t {
    kDMUnitPixels = 100,
    kDMUnitInches = 200,
    kDMUnitCentimeters = 300,
    kDMUnitMillimeters = 350,
    kDMUnitPercent = 400,
};

// The name of a message for diagnostics, or "UNKNOWN MSG (<id>)".
std::string messageName(int32_t message);
