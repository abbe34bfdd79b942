#pragma once
// Private: the six colour-response sliders both black-and-white panes show
// (the plain pane and the effects one), in their order red, yellow, green,
// aqua, blue, magenta: each slider's and label's object name, its text and
// tip (each pane translates them in its own context), and the rows of the
// binding table that tie them to the colour-response filter.

#include <QByteArray>

namespace vxbwcolorresponse {

struct Row {
    const char* name;
    const char* label;
    const char* text;
    const char* tip;
};

inline constexpr Row kRows[6] = {
    {"redSlider", "redLabel", "Red", "Lighten or darken the red areas of the original"},
    {"yellowSlider", "yellowLabel", "Yellow", "Lighten or darken the yellow areas of the original"},
    {"greenSlider", "greenLabel", "Green", "Lighten or darken the green areas of the original"},
    {"aquaSlider", "aquaLabel", "Aqua", "Lighten or darken the aqua areas of the original"},
    {"blueSlider", "blueLabel", "Blue", "Lighten or darken the blue areas of the original"},
    {"magentaSlider", "magentaLabel", "Magenta", "Lighten or darken the magenta areas of the original"},
};

// The six rows of a binding table (a JSON array's entries, no brackets, no
// comma after the last).
inline QByteArray bindingRows() {
    return QByteArrayLiteral(R"(
 {"widget": "redSlider", "label": "redLabel", "stack_item": "VXCoreFilterBlackAndWhiteColorResponse",
  "key": "BlackAndWhiteColorResponseRed", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100",
  "gradient_colors": [[62,64,62],[88,19,21],[147,90,91]]},
 {"widget": "yellowSlider", "label": "yellowLabel", "stack_item": "VXCoreFilterBlackAndWhiteColorResponse",
  "key": "BlackAndWhiteColorResponseYellow", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100",
  "gradient_colors": [[62,64,62],[122,87,17],[176,148,98]]},
 {"widget": "greenSlider", "label": "greenLabel", "stack_item": "VXCoreFilterBlackAndWhiteColorResponse",
  "key": "BlackAndWhiteColorResponseGreen", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100",
  "gradient_colors": [[62,64,62],[4,68,13],[102,165,98]]},
 {"widget": "aquaSlider", "label": "aquaLabel", "stack_item": "VXCoreFilterBlackAndWhiteColorResponse",
  "key": "BlackAndWhiteColorResponseAqua", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100",
  "gradient_colors": [[62,64,62],[0,66,53],[0,168,150]]},
 {"widget": "blueSlider", "label": "blueLabel", "stack_item": "VXCoreFilterBlackAndWhiteColorResponse",
  "key": "BlackAndWhiteColorResponseBlue", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100",
  "gradient_colors": [[62,64,62],[0,81,104],[76,169,182]]},
 {"widget": "magentaSlider", "label": "magentaLabel", "stack_item": "VXCoreFilterBlackAndWhiteColorResponse",
  "key": "BlackAndWhiteColorResponseMagenta", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100",
  "gradient_colors": [[62,64,62],[128,8,61],[193,86,140]]})");
}

} // namespace vxbwcolorresponse
