#pragma once
// Channel access over the host's channel ports, and the store that parks
// whole channels in scratch tile files between the commands of one resize.

#include <cstdint>
#include <vector>

#include "mx_image_tile.h"
#include "mx_records.h"

namespace mxps {

struct MXChannelRef {
    int32_t kind = 0; // 0 merged composite, 1 target composite, 2 alpha, 3 layer composite
    const PIReadChannelDesc* desc = nullptr;
};

class MXImageAccess {
public:
    VXResult init(const PIFilterRecord* record);
    void clear();

    VXResult readChannel(const MXChannelRef& channel, MXImageTile& tile) const;
    // Reads every merged composite channel into the interleaved tile, with
    // the host's 16-bit range widened to the full range.
    VXResult readTile(MXImageTile& tile) const;
    VXResult writeChannel(const MXChannelRef* channel, const MXImageTile& tile) const;
    VXResult writeTargetChannel(int32_t i, const MXImageTile& tile) const;
    VXResult writeTransparency(const MXImageTile& tile) const;

    const PIFilterRecord* record = nullptr;
    std::vector<MXChannelRef> merged;
    std::vector<MXChannelRef> target;
    std::vector<MXChannelRef> alpha;
    std::vector<std::vector<MXChannelRef>> layers;
};

// One tile's side in the scratch files.
inline constexpr int32_t kMXStoreTileSize = 512;

class MXImageStore {
public:
    VXResult init(const PIFilterRecord* record, int32_t width, int32_t height);
    void clear();

    VXResult writeChannel(const MXChannelRef* channel, MXTileFileRecord* file);
    // Reads stored tile (column, row) into `tile` (reallocated to the tile's
    // size). The record's header must name exactly the tile the grid expects
    // there; anything else is a damaged or planted file and is refused before
    // memory is asked for.
    VXResult readTile(MXTileFileRecord* file, int32_t column, int32_t row, MXImageTile& tile) const;

    int32_t tilesAcross = 0;
    int32_t tilesDown = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytesPerChannel = 1;
    int32_t channelCount = 0;
    int32_t imageMode = 0;
    MXImageAccess access;
    MXImageTile tileBuffer;

private:
    VXResult writeTile(const MXChannelRef* channel, MXTileFileRecord* file, int32_t top, int32_t left,
                       int32_t bottom, int32_t right);
    int64_t recordBytes() const { return 4 + int64_t(kMXStoreTileSize) * kMXStoreTileSize * bytesPerChannel; }
};

// Opens a scratch file for reading and appending without following a link
// in its place; 4046 when it cannot be opened.
VXResult OpenTileFile(MXTileFileRecord* file);
void CloseTileFile(MXTileFileRecord* file);

} // namespace mxps
