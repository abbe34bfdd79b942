/*
 * Moves pixels between the host's filter record and image objects, one tile at a time. Reading
 * creates the images from the host mode, then for each tile sets rectangles and planes, calls
 * advanceState and copies the rows through a scratch buffer. Writing asks for output tiles and
 * fills the host's buffer directly. The record is the shared state: its rectangles and plane range
 * must be set before each advanceState, and its data pointers are read only after it.
 */
#include "ps_filter_record_image.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "vx/core/VXLog.h"
#include "vx/imaging/VXImagingTypes.h"

namespace mxps {

namespace {

constexpr const char* kFilterRecordImageSource = "photoshop/proxy/filterrecordimage";
constexpr VXResult kNoMemory = -148;

// The bytes and colour count size the images, plane ranges and rows; the colour space is passed on
// when the layer image is created.
struct ModeInfo {
    int32_t bytes;
    int32_t colors;
    int32_t colorSpace;
};

// Bytes a sample, colour planes and colour model of a host image mode; 0
// bytes for a mode the image objects cannot hold.
ModeInfo modeInfo(int32_t mode) {
    switch (mode) {
    case kPIModeGrayScale:
    case kPIModeDuotone:
        return {1, 1, kVXColorSpaceGray};
    case kPIModeRGB:
        return {1, 3, kVXColorSpaceRGB};
    case kPIModeCMYK:
        return {1, 4, kVXColorSpaceCMYK};
    case kPIModeLab:
        return {1, 3, kVXColorSpaceLab};
    case kPIModeBitmap:
    case kPIModeIndexed:
    case kPIModeHSL:
    case kPIModeHSB:
    case kPIModeMultichannel:
    case 14: // deep multichannel
        return {1, 3, kVXColorSpaceNone};
    case kPIModeGray16:
    case 15: // duotone 16
        return {2, 1, kVXColorSpaceGray};
    case kPIModeRGB48:
        return {2, 3, kVXColorSpaceRGB};
    case kPIModeLab48:
        return {2, 3, kVXColorSpaceLab};
    case kPIModeCMYK64:
        return {2, 4, kVXColorSpaceCMYK};
    default: // 32-bit modes: no image of ours holds them
        return {0, 0, 0};
    }
}

// One missing side resets both, so 256 x 0 becomes 512 x 512. The result is always positive, which
// the tile loops need because they step by it.
void tileSize(const PIFilterRecord* r, int32_t& w, int32_t& h) {
    w = r->inTileWidth;
    h = r->inTileHeight;
    if (w <= 0 || h <= 0) w = h = 512;
}

} // namespace

int32_t ExpandHostRange16(uint16_t* samples, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        // After the clamp the largest product is 32768 * 65535 = 2147450880, which fits in 32
        // bits. A sample v from 1 to 32768 becomes 2v - 1, so 16384 gives 32767, and
        // CompressHostRange16 turns that back into exactly 16384.
        const uint32_t v = std::min<uint32_t>(samples[i], 32768u);
        samples[i] = uint16_t((v * 65535u) >> 15);
    }
    return count;
}

int32_t CompressHostRange16(uint16_t* samples, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        samples[i] = uint16_t((uint32_t(samples[i]) + 1) >> 1);
    return count;
}

VXResult ReadFilterRecordImage(PIFilterRecord* r, VXImageRef* layerOut, VXImageRef* selectionOut,
                               VXImageRef* maskOut) {
    // The outputs are cleared before any check, so each early return leaves the caller with null
    // images.
    if (layerOut) *layerOut = nullptr;
    if (selectionOut) *selectionOut = nullptr;
    if (maskOut) *maskOut = nullptr;
    if (!r || !r->advanceState || !layerOut)
        return VXLogEvent(kVXErrBadArgument, kFilterRecordImageSource, __LINE__);
    const ModeInfo m = modeInfo(r->imageMode);
    if (m.bytes == 0) return VXLogEvent(kVXErrUnsupportedDepth, kFilterRecordImageSource, __LINE__);
    const int32_t width = r->wholeSize.h, height = r->wholeSize.v;
    const int32_t alpha = r->inTransparencyMask > 0 ? 1 : 0;
    // The host's planes are taken in the order colours, transparency, layer masks. RGB with
    // transparency has planes 0 to 3, and two layer masks would follow as 4 and 5. The limit of 5
    // below is reached by CMYK with transparency.
    const int32_t planes = m.colors + alpha;
    const int32_t maskPlanes = std::max<int32_t>(r->inLayerMasks, 0);
    // Only in these cases is a selection image created and a mask rectangle requested.
    const bool selection = r->filterCase == 2 || r->filterCase == 5 || r->filterCase == 7;
    if (width <= 0 || height <= 0 || planes > 5 || maskPlanes > 4)
        return VXLogEvent(kVXErrBadArgument, kFilterRecordImageSource, __LINE__);
    const VXRect bounds{0, 0, width, height};
    const int32_t depth = 8 * m.bytes;
    // The images stay with these owners until the whole picture has been read; a failure in the
    // middle of a tile hands nothing to the caller.
    VXImageOwner layer, sel, mask;
    if (VXImageCreateWithParams2(bounds, depth, planes, m.colorSpace, alpha, kVXImageInterleaved,
                                 layer.out()) ||
        !layer)
        return kNoMemory;
    if (selection &&
        (VXImageCreateWithParams2(bounds, depth, 1, kVXColorSpaceGray, 0, kVXImageInterleaved, sel.out()) ||
         !sel))
        return kNoMemory;
    if (maskPlanes && (VXImageCreateWithParams2(bounds, depth, maskPlanes, kVXColorSpaceGray, 0,
                                                kVXImageInterleaved, mask.out()) ||
                       !mask))
        return kNoMemory;
    int32_t tw = 0, th = 0;
    tileSize(r, tw, th);
    std::vector<uint8_t> row;
    try {
        // One row buffer serves both the layer pass and the mask pass, so it takes the larger
        // plane count. Four planes of 16 bits in a 512 wide tile need 4 * 2 * 512 = 4096 bytes.
        row.resize(size_t(std::max(planes, maskPlanes)) * size_t(m.bytes) * size_t(std::min(tw, width)));
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    // A row the host hands over is copied before it is widened: its buffer
    // is the host's.
    auto copyRows = [&](VXImageRef image, int32_t x, int32_t right, int32_t y, int32_t bottom, int32_t n,
                        const uint8_t* data, int32_t rowBytes) -> VXResult {
        const size_t bytes = size_t(right - x) * size_t(n) * size_t(m.bytes);
        // A host row shorter than the requested pixels would make the copy run past it, so it is
        // refused. Longer rows are fine: the step is rowBytes, and the padding is skipped.
        if (!data || rowBytes < 0 || size_t(rowBytes) < bytes)
            return VXLogEvent(kVXErrBadArgument, kFilterRecordImageSource, __LINE__);
        for (int32_t yy = y; yy < bottom; ++yy, data += rowBytes) {
            std::memcpy(row.data(), data, bytes);
            if (m.bytes == 2) ExpandHostRange16(reinterpret_cast<uint16_t*>(row.data()), (right - x) * n);
            if (VXResult err = VXImageWrite2(image, VXRect{x, yy, right - x, 1}, 0, -1, row.data(), 0, 0))
                return err;
        }
        return 0;
    };
    for (int32_t y = 0; y < height; y += th) {
        const int32_t bottom = std::min(y + th, height);
        for (int32_t x = 0; x < width; x += tw) {
            // The last tile is cut at the edge: a width of 1300 with 512 wide tiles gives 0 to
            // 512, 512 to 1024 and 1024 to 1300.
            const int32_t right = std::min(x + tw, width);
            r->inRect = PIVRect{y, x, bottom, right};
            r->inLoPlane = 0;
            r->inHiPlane = int16_t(planes - 1);
            if (selection) {
                // The mask is requested only where the tile meets filterRect. If filterRect starts
                // at 600, the tile from 0 to 512 gets left 600 and right 512, which counts as
                // empty and becomes a zero rectangle.
                PIVRect mr{std::max(r->filterRect.top, y), std::max(r->filterRect.left, x),
                           std::min(r->filterRect.bottom, bottom), std::min(r->filterRect.right, right)};
                if (mr.bottom <= mr.top || mr.right <= mr.left) mr = PIVRect{0, 0, 0, 0};
                r->maskRect = mr;
            }
            if (PIErr16 err = r->advanceState()) return err;
            if (VXResult err = copyRows(layer, x, right, y, bottom, planes,
                                        static_cast<const uint8_t*>(r->inData), r->inRowBytes))
                return err;
            const PIVRect mr = r->maskRect;
            if (selection && r->maskData && mr.right > mr.left && mr.bottom > mr.top) {
                const int32_t w = mr.right - mr.left;
                if (r->maskRowBytes < w)
                    return VXLogEvent(kVXErrBadArgument, kFilterRecordImageSource, __LINE__);
                // The mask data begins at the top left of the mask rectangle, not of the tile, so
                // the rows are placed by mr.
                const auto* data = static_cast<const uint8_t*>(r->maskData);
                std::vector<uint16_t> wide(static_cast<size_t>(w), 0);
                for (int32_t yy = mr.top; yy < mr.bottom; ++yy, data += r->maskRowBytes) {
                    const void* out = data;
                    if (m.bytes == 2) {
                        for (int32_t i = 0; i < w; ++i)
                            wide[size_t(i)] = uint16_t(data[i] * 257);
                        out = wide.data();
                    }
                    if (VXResult err = VXImageWrite2(sel, VXRect{mr.left, yy, w, 1}, 0, -1, out, 0, 0))
                        return err;
                }
            }
            if (maskPlanes) {
                // A second request for the same tile fetches the layer masks. The selection has
                // been copied by now, so its rectangle is emptied; the next tile sets it again.
                r->inLoPlane = int16_t(planes);
                r->inHiPlane = int16_t(planes + maskPlanes - 1);
                r->maskRect = PIVRect{0, 0, 0, 0};
                if (PIErr16 err = r->advanceState()) return err;
                if (VXResult err = copyRows(mask, x, right, y, bottom, maskPlanes,
                                            static_cast<const uint8_t*>(r->inData), r->inRowBytes))
                    return err;
            }
        }
    }
    // The record is left with no input or mask rectangle requested.
    r->inRect = r->maskRect = PIVRect{0, 0, 0, 0};
    *layerOut = layer.release();
    if (selectionOut) *selectionOut = sel.release();
    if (maskOut) *maskOut = mask.release();
    return 0;
}

VXResult WriteFilterRecordImage(PIFilterRecord* r, VXImageRef image) {
    if (!r || !r->advanceState || !image)
        return VXLogEvent(kVXErrBadArgument, kFilterRecordImageSource, __LINE__);
    const VXRect b = VXImageGetBounds(image);
    const int32_t width = b.width, height = b.height;
    const int32_t bytes = VXImageGetPlaneBytes(image);
    // Planes beyond what both sides have are left out: an image of 4 planes and a record of 3
    // transfer planes 0 to 2.
    const int32_t planes = std::min<int32_t>(r->planes, VXImageGetNumPlanes(image));
    if (planes < 1) return VXLogEvent(kVXErrBadArgument, kFilterRecordImageSource, __LINE__);
    int32_t tw = 0, th = 0;
    tileSize(r, tw, th);
    // Nothing is read during the write, so input and mask are switched off before the first
    // advanceState.
    r->inRect = r->maskRect = PIVRect{0, 0, 0, 0};
    for (int32_t y = 0; y < height; y += th) {
        const int32_t bottom = std::min(y + th, height);
        for (int32_t x = 0; x < width; x += tw) {
            const int32_t right = std::min(x + tw, width);
            r->outRect = PIVRect{y, x, bottom, right};
            r->outLoPlane = 0;
            r->outHiPlane = int16_t(planes - 1);
            if (PIErr16 err = r->advanceState()) return err;
            const size_t rowSize = size_t(right - x) * size_t(planes) * size_t(bytes);
            if (!r->outData || r->outRowBytes < 0 || size_t(r->outRowBytes) < rowSize)
                return VXLogEvent(kVXErrBadArgument, kFilterRecordImageSource, __LINE__);
            auto* out = static_cast<uint8_t*>(r->outData);
            for (int32_t yy = y; yy < bottom; ++yy, out += r->outRowBytes) {
                // Host tiles count from 0, but the image may start elsewhere, so its origin is
                // added to the tile position.
                if (VXResult err = VXImageRead2(image, VXRect{b.x + x, b.y + yy, right - x, 1}, 0, planes - 1,
                                                out, 0, 0))
                    return err;
                // The narrowing is done in the host's buffer after the copy; the image keeps its
                // full range samples.
                if (bytes == 2) CompressHostRange16(reinterpret_cast<uint16_t*>(out), (right - x) * planes);
            }
        }
    }
    // The last tile goes back with the host's next call; an empty request
    // ends the exchange.
    r->outRect = PIVRect{0, 0, 0, 0};
    if (PIErr16 err = r->advanceState()) return err;
    return 0;
}

} // namespace mxps
