#pragma once
// How the plug-in talks to its build of the scaling engine: the options it
// fills in, the format words it chooses, the one-shot rectangle resample and
// copy used by the gallery-wrap wings, and the texts of the error box.
// Every job is a stng::ScaleJob with its own options: the process-wide
// options are read as the base and never changed.

#include <cstdint>

#include "scale_api.h"
#include "vx/core/VXResult.h"

namespace mxps {

// The resize settings the dialog model loads and the filter's data source
// carries; defaults as a fresh data source has them.
struct MXResizeSettings {
    bool grainEnabled = false;
    int32_t grainStrength = 40;
    bool sharpeningEnabled = false;
    int32_t sharpenMethod = 0;
    int32_t sharpenRadius = 2;
    int32_t sharpenAmount = 25;
    int32_t sharpenHighlightThreshold = 20;
    int32_t sharpenShadowThreshold = 20;
    int32_t textureBias = 3;
    int32_t textureThreshold = 25;
    int32_t textureSmoothness = 0;
    int32_t algorithm = 0;
};

// The engine's current options with the settings written in.
ScaleGlobalOptions MXEngineOptions(const MXResizeSettings& s);

// Scaler selection of a set-up: the bicubic scaler when an algorithm other
// than the default is chosen.
inline int32_t MXQualityFor(int32_t algorithm) {
    return algorithm != 0 ? 16 : 0;
}

// Format words ('PARM' when none fits). imageMode is the filter record's.
VXResult MXWrapFormat(int32_t imageMode, int32_t bytesPerChannel, uint32_t& format);
VXResult MXAlphaFormat(int32_t bytesPerChannel, uint32_t& format);
VXResult MXLayerFormat(int32_t bytesPerChannel, uint32_t& format);
VXResult MXOneShotFormat(int32_t channels, int32_t bytesPerChannel, uint32_t& format);

// Rectangles are top, left, bottom, right (bottom and right exclusive).
struct MXRect {
    int32_t top = 0, left = 0, bottom = 0, right = 0;
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
};

// Copies (equal sizes) or resamples `src` into `dst`, then mirrors the
// destination: 1 pixels in a row, 2 rows, 3 both. Resample modes: 0 and 1
// nearest neighbour, 2 engine with the bicubic scaler, 3 engine default.
VXResult ScaleCopyRect(uint8_t* dst, const uint8_t* src, const MXRect& dstRect, const MXRect& srcRect,
                       int32_t dstRowBytes, int32_t srcRowBytes, int32_t bytesPerChannel, int32_t channels,
                       int32_t resampleMode, int32_t mirror);
VXResult ScaleNearestRect(uint8_t* dst, const uint8_t* src, const MXRect& dstRect, const MXRect& srcRect,
                          int32_t dstRowBytes, int32_t srcRowBytes, int32_t bytesPerChannel,
                          int32_t channels);
VXResult ScaleResampleRect(uint8_t* dst, const uint8_t* src, const MXRect& dstRect, const MXRect& srcRect,
                           int32_t dstRowBytes, int32_t srcRowBytes, int32_t bytesPerChannel,
                           int32_t channels, int32_t quality);

// The text the error box shows for a code.
const char* MXEngineErrorText(VXResult code, char* buffer, size_t size);
// Shows the error box ("Scalora") through the prompt sink.
void showEngineError(VXResult code);

} // namespace mxps
