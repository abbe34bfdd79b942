/*
 * Moves pixels between the host's channel ports and image tiles, and keeps whole channels in
 * scratch files as a grid of equal-sized records. The access object turns the host's linked
 * channel lists into vectors of borrowed descriptors, then reads and writes through the port
 * procedures of the record it was given. The store owns such an access object: it reads one grid
 * cell at a time into a single reusable tile buffer and appends it to a file, where a later read
 * finds it by its index. Init must therefore run before reads and writes, and a tile file must be
 * open before the store uses it. Failures are logged where they arise and passed up as codes, with
 * 0 for success.
 */
#include "mx_image_access.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>

#include "ps_host_context.h"
#include "vx/core/VXLog.h"

namespace mxps {

namespace {

constexpr const char* kAccessSource = "photoshop/engine/mx_image_access";
constexpr const char* kStoreSource = "photoshop/engine/mx_image_store";

// Returns the code it logs, so a failing path is a single return statement. The line number is a
// parameter because __LINE__ has to expand at the caller.
VXResult fail(VXResult code, const char* source, int line) {
    VXLogError("VXImaging", code, source, line);
    return code;
}

// Keeps the list order, so index i in the vector is the i-th channel of the host's list. The
// entries point at the host's own nodes, which must outlive them; a null head adds nothing.
void appendList(std::vector<MXChannelRef>& out, const PIReadChannelDesc* d, int32_t kind) {
    for (; d; d = d->next)
        out.push_back(MXChannelRef{kind, d});
}

// Strides are given in bits: a one-channel 16-bit tile 512 pixels wide has rowBytes 1024, hence
// rowBits 8192 and colBits 16. The description borrows the tile's memory, so it is stale once the
// tile is reallocated.
PIPixelMemoryDesc memoryOf(const MXImageTile& tile, int32_t depth) {
    PIPixelMemoryDesc m{};
    m.data = tile.data();
    m.rowBits = tile.rowBytes * 8;
    m.colBits = tile.pixelBytes * 8;
    m.bitOffset = 0;
    m.depth = depth;
    return m;
}

// Right and bottom are exclusive: left 512 with width 88 gives right 600.
PIVRect pixelRect(const MXScene& s) {
    PIVRect r;
    r.top = s.pixelTop();
    r.left = s.pixelLeft();
    r.bottom = r.top + s.pixelHeight();
    r.right = r.left + s.pixelWidth();
    return r;
}

} // namespace

// Clearing first lets init run again without appending to the old lists.
VXResult MXImageAccess::init(const PIFilterRecord* rec) {
    clear();
    if (!rec || !rec->documentInfo) return fail(kVXErrPSParam, kAccessSource, __LINE__);
    record = rec;
    try {
        const PIReadImageDocumentDesc* doc = rec->documentInfo;
        appendList(merged, doc->mergedCompositeChannels, 0);
        appendList(target, doc->targetCompositeChannels, 1);
        appendList(alpha, doc->alphaChannels, 2);
        // Without layers the target composite stands in as a single layer, so after a successful
        // init there is at least one entry in layers.
        if (doc->layersDescriptor) {
            for (const PIReadLayerDesc* l = doc->layersDescriptor; l; l = l->next) {
                layers.emplace_back();
                appendList(layers.back(), l->compositeChannelsList, 3);
            }
        } else {
            layers.emplace_back();
            appendList(layers.back(), doc->targetCompositeChannels, 3);
        }
    } catch (const std::bad_alloc&) {
        // Drops the partly filled lists, so a caller cannot mistake them for the whole document.
        clear();
        return fail(kVXErrPSMemory, kAccessSource, __LINE__);
    }
    return 0;
}

void MXImageAccess::clear() {
    merged.clear();
    target.clear();
    alpha.clear();
    layers.clear();
}

VXResult MXImageAccess::readChannel(const MXChannelRef& channel, MXImageTile& tile) const {
    if (!record || !record->channelPortProcs || !channel.desc)
        return fail(kVXErrPSParam, kAccessSource, __LINE__);
    // The far edges are rounded from the sum, not from the rounded size. With left 10.4 and width
    // 5.3 the edges become 10 and 16; adding a rounded width of 5 would give 15 and could open a
    // gap to the next tile.
    const MXScene& g = tile.geometry;
    PIScaling scaling;
    scaling.sourceRect.top = int32_t(g.top + 0.5);
    scaling.sourceRect.left = int32_t(g.left + 0.5);
    scaling.sourceRect.bottom = int32_t(g.top + g.height + 0.5);
    scaling.sourceRect.right = int32_t(g.left + g.width + 0.5);
    scaling.destinationRect = pixelRect(g);
    PIVRect write = scaling.destinationRect;
    PIPixelMemoryDesc memory = memoryOf(tile, channel.desc->depth);
    PIVRect wrote{};
    PIErr16 err = record->channelPortProcs->readPixels(channel.desc->port, &scaling, &write, &memory, &wrote);
    if (err != 0) return fail(err, kAccessSource, __LINE__);
    return 0;
}

// Each channel is read into a one-channel tile of the same geometry and then interleaved. The
// caller must have set the tile's geometry and allocated its memory. Surplus channels on either
// side are left alone, and a failure midway leaves the earlier channels already written.
VXResult MXImageAccess::readTile(MXImageTile& tile) const {
    const int32_t n = int32_t(merged.size());
    MXImageTile one;
    one.setGeometry(tile.geometry, 1, tile.bytesPerChannel);
    if (VXResult err = one.allocate()) return err;
    const int32_t w = tile.pixelWidth(), h = tile.pixelHeight(), bpc = tile.bytesPerChannel;
    const int32_t kind = GetHostKind();
    for (int32_t i = 0; i < n && i < tile.channelCount; ++i) {
        if (VXResult err = readChannel(merged[size_t(i)], one)) return err;
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* s = one.data() + int64_t(y) * one.rowBytes;
            // Channel i starts i samples into the pixel: with three 16-bit channels, channel 2
            // begins at byte 4 and its next sample is at byte 10.
            uint8_t* d = tile.data() + int64_t(y) * tile.rowBytes + i * bpc;
            for (int32_t x = 0; x < w; ++x, d += tile.pixelBytes) {
                if (bpc == 1) {
                    *d = s[x];
                } else {
                    // For host kinds 1 and 3 the value is doubled, so 16384 becomes 32768. The top
                    // value 32768 would wrap to 0 in 16 bits, hence the clamp to 0xFFFF. For other
                    // kinds the two bytes are swapped: 0x1234 becomes 0x3412.
                    uint16_t v;
                    std::memcpy(&v, s + 2 * x, 2);
                    // The host's 16-bit range is 0 ... 32768; the engine works
                    // in the full range.
                    if (kind == 1 || kind == 3)
                        v = v >= 0x8000 ? 0xFFFF : uint16_t(v * 2);
                    else
                        v = uint16_t((v << 8) | (v >> 8));
                    std::memcpy(d, &v, 2);
                }
            }
        }
    }
    return 0;
}

// The tile's geometry alone decides where the pixels land; there is no scaling as in readChannel.
// Samples go out as they stand, without undoing the widening done by readTile.
VXResult MXImageAccess::writeChannel(const MXChannelRef* channel, const MXImageTile& tile) const {
    if (!record || !record->channelPortProcs || !channel || !channel->desc || !channel->desc->writePort)
        return fail(kVXErrPSParam, kAccessSource, __LINE__);
    PIVRect write = pixelRect(tile.geometry);
    PIPixelMemoryDesc memory = memoryOf(tile, channel->desc->depth);
    PIErr16 err = record->channelPortProcs->writeBasePixels(channel->desc->writePort, &write, &memory);
    if (err != 0) return fail(err, kAccessSource, __LINE__);
    return 0;
}

VXResult MXImageAccess::writeTargetChannel(int32_t i, const MXImageTile& tile) const {
    if (i < 0 || i >= int32_t(target.size())) return fail(kVXErrPSParam, kAccessSource, __LINE__);
    return writeChannel(&target[size_t(i)], tile);
}

VXResult MXImageAccess::writeTransparency(const MXImageTile& tile) const {
    if (!record || !record->documentInfo || !record->documentInfo->targetTransparency)
        return fail(kVXErrPSParam, kAccessSource, __LINE__);
    // The descriptor is wrapped in a temporary reference so that writeChannel can do its usual
    // port checks.
    MXChannelRef ref{1, record->documentInfo->targetTransparency};
    return writeChannel(&ref, tile);
}

// ---- Tile files ---------------------------------------------------------------------------------

VXResult OpenTileFile(MXTileFileRecord* file) {
    // The file must already exist, since the open flags do not create it. The record's stream must
    // be null or open on entry, because an earlier stream is closed first.
    if (!file) return fail(kVXErrPSParam, kStoreSource, __LINE__);
    CloseTileFile(file);
    // The scratch folder is private to this run; not following a link here
    // keeps a file swapped for a link from being written through.
    int fd = ::open(file->path, O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return fail(kVXErrPSTileFile, kStoreSource, __LINE__);
    // On success the stream owns the descriptor; on failure it does not, so the descriptor is
    // closed by hand. Append mode sends writes to the end of the file even after a seek for
    // reading.
    file->file = ::fdopen(fd, "a+b");
    if (!file->file) {
        ::close(fd);
        return fail(kVXErrPSTileFile, kStoreSource, __LINE__);
    }
    return 0;
}

void CloseTileFile(MXTileFileRecord* file) {
    if (file && file->file) {
        std::fclose(file->file);
        file->file = nullptr;
    }
}

VXResult MXImageStore::init(const PIFilterRecord* record, int32_t w, int32_t h) {
    if (!record || !record->documentInfo) return fail(kVXErrPSParam, kStoreSource, __LINE__);
    if (VXResult err = access.init(record)) return err;
    width = w;
    height = h;
    channelCount = int32_t(access.merged.size());
    bytesPerChannel = std::max(1, record->documentInfo->depth / 8);
    imageMode = record->documentInfo->imageMode;
    // Rounds up so a partial tile at the edge counts: a width of 1000 gives 2 tiles, and so does
    // 1024.
    tilesAcross = (w + kMXStoreTileSize - 1) / kMXStoreTileSize;
    tilesDown = (h + kMXStoreTileSize - 1) / kMXStoreTileSize;
    MXScene s;
    s.width = float(kMXStoreTileSize);
    s.height = float(kMXStoreTileSize);
    tileBuffer.setGeometry(s, 1, bytesPerChannel);
    if (VXResult err = tileBuffer.reserve()) return err;
    tileBuffer.fill(0);
    return 0;
}

void MXImageStore::clear() {
    tileBuffer.reset();
    access.clear();
}

// Writes row by row, the order readTile's offset relies on. That offset has no channel term, so a
// file must hold one channel, written from empty. A cell beyond the channel's own bounds is
// refused by writeTile and ends the loop.
VXResult MXImageStore::writeChannel(const MXChannelRef* channel, MXTileFileRecord* file) {
    const int32_t cw =
        channel && channel->desc ? channel->desc->bounds.right - channel->desc->bounds.left : 0;
    const int32_t ch =
        channel && channel->desc ? channel->desc->bounds.bottom - channel->desc->bounds.top : 0;
    for (int32_t row = 0; row < tilesDown; ++row)
        for (int32_t col = 0; col < tilesAcross; ++col) {
            int32_t top = row * kMXStoreTileSize, left = col * kMXStoreTileSize;
            int32_t bottom = std::min((row + 1) * kMXStoreTileSize, ch);
            int32_t right = std::min((col + 1) * kMXStoreTileSize, cw);
            if (VXResult err = writeTile(channel, file, top, left, bottom, right)) return err;
        }
    return 0;
}

VXResult MXImageStore::writeTile(const MXChannelRef* channel, MXTileFileRecord* file, int32_t top,
                                 int32_t left, int32_t bottom, int32_t right) {
    if (!channel || !channel->desc || !file || !file->file)
        return fail(kVXErrPSParam, kStoreSource, __LINE__);
    if (bottom <= top || right <= left) return fail(kVXErrPSParam, kStoreSource, __LINE__);
    // The buffer is narrowed to the cell so that the host packs rows at the cell's width. Clearing
    // it beforehand, at full size, keeps pixels of the previous tile out of the padding.
    const MXScene full = tileBuffer.geometry;
    tileBuffer.fill(0);
    MXScene narrow;
    narrow.left = float(left);
    narrow.top = float(top);
    narrow.width = float(right - left);
    narrow.height = float(bottom - top);
    tileBuffer.setGeometry(narrow, 1, bytesPerChannel);
    VXResult err = access.readChannel(*channel, tileBuffer);
    // Restored before the error is tested, so a failed read does not leave the shared buffer
    // narrowed.
    tileBuffer.setGeometry(full, 1, bytesPerChannel);
    if (err) return err;
    // Width sits in the high half and height in the low half: 512 by 88 gives 0x02000058. The full
    // block follows even for a small tile, which keeps records equal in size.
    const uint32_t header = (uint32_t(right - left) << 16) | uint32_t(bottom - top);
    const size_t block = size_t(kMXStoreTileSize) * kMXStoreTileSize * size_t(bytesPerChannel);
    if (std::fwrite(&header, 4, 1, file->file) != 1 ||
        std::fwrite(tileBuffer.data(), 1, block, file->file) != block)
        return fail(kVXErrPSTileFile, kStoreSource, __LINE__);
    return 0;
}

VXResult MXImageStore::readTile(MXTileFileRecord* file, int32_t column, int32_t row,
                                MXImageTile& tile) const {
    if (!file || !file->file || column < 0 || row < 0 || column >= tilesAcross || row >= tilesDown)
        return fail(kVXErrPSParam, kStoreSource, __LINE__);
    tile.free();
    // With 3 tiles across, column 1 of row 2 is record 7; at one byte per sample it starts at 7 *
    // 262148 = 1835036.
    const int64_t start = (int64_t(column) + int64_t(row) * tilesAcross) * recordBytes();
    if (std::fseek(file->file, long(start), SEEK_SET) != 0)
        return fail(kVXErrPSTileFile, kStoreSource, __LINE__);
    uint32_t header = 0;
    if (std::fread(&header, 4, 1, file->file) != 1) return fail(kVXErrPSTileFile, kStoreSource, __LINE__);
    const int32_t w = int32_t(header >> 16), h = int32_t(header & 0xFFFF);
    // Edge tiles are smaller: for a width of 1000, column 1 must be 488 wide.
    const int32_t expectW = std::min(kMXStoreTileSize, width - column * kMXStoreTileSize);
    const int32_t expectH = std::min(kMXStoreTileSize, height - row * kMXStoreTileSize);
    if (w != expectW || h != expectH) return fail(kVXErrPSTileFile, kStoreSource, __LINE__);
    MXScene s;
    s.left = float(column * kMXStoreTileSize);
    s.top = float(row * kMXStoreTileSize);
    s.width = float(w);
    s.height = float(h);
    tile.setGeometry(s, 1, bytesPerChannel);
    if (VXResult err = tile.allocate()) return err;
    // Only the packed pixels are read. The padding behind them needs no skipping, as the next read
    // seeks anew.
    const size_t bytes = size_t(h) * size_t(w) * size_t(bytesPerChannel);
    if (std::fread(tile.data(), 1, bytes, file->file) != bytes)
        return fail(kVXErrPSTileFile, kStoreSource, __LINE__);
    return 0;
}

} // namespace mxps
