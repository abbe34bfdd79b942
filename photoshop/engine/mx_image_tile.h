#pragma once
// Packed pixel tiles whose memory comes from the host's buffer procs (so the
// host accounts for what the plug-in holds). Rows are pixel width × pixel
// bytes long, channels interleaved within a pixel.

#include <cstdint>

#include "mx_model.h"
#include "vx/hostapi/VXHostAPI.h"

namespace mxps {

// The buffer procs of the current filter call (set by the engine filter).
const PIBufferProcs*& CurrentBufferProcs();

class MXBuffer {
public:
    MXBuffer() = default;
    virtual ~MXBuffer() { free(); }
    MXBuffer(const MXBuffer&) = delete;
    MXBuffer& operator=(const MXBuffer&) = delete;

    virtual uint8_t* data() const { return mPixels; }
    int32_t size() const { return mCapacity; }
    // Asks the host for `bytes`: 'PARM' without buffer procs or for a size
    // under 1, '!MEM' when the host gives no buffer.
    VXResult allocateBytes(int64_t bytes);
    void free();

protected:
    uint8_t* mPixels = nullptr;
    PIBufferID mBuffer = nullptr;
    int32_t mCapacity = 0;
};

class MXImageTile : public MXBuffer {
public:
    uint8_t* data() const override { return mExternal ? mExternal : mPixels; }

    void setGeometry(const MXScene& scene, int32_t channels, int32_t bytesPerChannel);
    VXResult allocate();
    // 0 at once when the buffer already holds the tile.
    VXResult reserve();
    void fill(uint8_t value);
    void reset();
    // Copies the part of `source` that `destScene` names into this tile
    // from its first byte, when the scene lies inside the source tile.
    VXResult copyOverlap(MXScene& destScene, const MXImageTile& source);
    // A new one-channel tile of channel `index`, or null (logged).
    MXImageTile* extractChannel(int32_t index) const;

    void blendOverlay8(float red, float green, float blue, float opacity, int32_t imageMode,
                       const uint8_t* color);
    void blendOverlay16(float opacity, const uint16_t* color, int32_t first);

    int32_t pixelWidth() const { return geometry.pixelWidth(); }
    int32_t pixelHeight() const { return geometry.pixelHeight(); }
    int64_t byteCount() const { return int64_t(pixelHeight()) * rowBytes; }

    MXScene geometry;
    int32_t channelCount = 0;
    int32_t rowBytes = 0;
    int32_t pixelBytes = 0;
    int32_t bytesPerChannel = 0;
    uint8_t* mExternal = nullptr;
};

} // namespace mxps
