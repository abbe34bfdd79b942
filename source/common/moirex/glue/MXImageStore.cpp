/*
 * Cuts image planes into a grid of square tiles and keeps them in a scratch file as records of one
 * fixed size, so that a tile is found again from its column and row alone. Attaching images comes
 * first: it sets the grid, the sample size and the layout of the one scratch tile through which
 * every record is written. The layer and extra-plane writers open the file for appending and close
 * it themselves, while reading a tile expects a file already open for reading. Apart from the
 * store, a function at the end converts tile pixels between two colour profiles.
 */
#include "MXImageStore.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vx/core/VXLog.h"
#include "vx/moduleframework/KMFDoc.h"

namespace {

// A failed call of the C library: its reason in the log, a result code of
// ours to the caller (errno numbers would read as unrelated codes).
VXResult systemFailure(VXResult code, const char* what, const QString& path, const char* file, int line) {
    // Saved first, because converting the path or logging may change errno.
    const int e = errno;
    VXLogWithParams(kVXLogError, nullptr, code, "%s:%d %s %s: %s", file, line, what,
                    path.toUtf8().constData(), std::strerror(e));
    return code;
}
// A macro, so that the file and line logged are those of the failed call and not of the helper.
#define MX_SYS_FAIL(code, what, path) systemFailure((code), (what), (path), __FILE__, __LINE__)

} // namespace

// --- MXScratchFile --------------------------------------------------------------

VXResult MXScratchFile::create(const QString& folder) {
    // One object owns one file at a time, so an earlier one is deleted before its path is
    // replaced. If a step below fails the path stays empty, and both open calls then refuse to
    // run.
    remove();
    QString dir = folder;
    // Without a folder the file goes into the user's cache location, or the temporary folder when
    // the system names none.
    if (dir.isEmpty()) {
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        dir = cache.isEmpty() ? QDir::tempPath() : cache + QStringLiteral("/scratch");
    }
    if (!QDir().mkpath(dir)) return MX_SYS_FAIL(kVXErrFileOpen, "cannot make the scratch folder", dir);
    // mkstemp: a new file of this user only, never one that was there.
    QByteArray name = QFile::encodeName(dir + QStringLiteral("/MXScratch-XXXXXX"));
    // mkstemp writes the chosen name over the X characters in this buffer, so the path is taken
    // from it afterwards. The descriptor is not kept; later opens go by path.
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return MX_SYS_FAIL(kVXErrFileOpen, "cannot make a scratch file in", dir);
    ::close(fd);
    mPath = QFile::decodeName(name);
    return kVXNoErr;
}

// Appending puts each new record after those already in the file, so several planes can follow one
// another. A stream still open, for reading or writing, is closed first.
VXResult MXScratchFile::openAppend() {
    if (mStream) close();
    if (mPath.isEmpty()) return VX_LOG_EVENT(kVXErrFileOpen);
    mStream = std::fopen(QFile::encodeName(mPath).constData(), "ab");
    if (!mStream) return MX_SYS_FAIL(kVXErrFileOpen, "cannot append to", mPath);
    return kVXNoErr;
}

VXResult MXScratchFile::openRead() {
    if (mStream) close();
    if (mPath.isEmpty()) return VX_LOG_EVENT(kVXErrFileOpen);
    mStream = std::fopen(QFile::encodeName(mPath).constData(), "rb");
    if (!mStream) return MX_SYS_FAIL(kVXErrFileOpen, "cannot read", mPath);
    return kVXNoErr;
}

// Closing flushes the last buffered bytes, so a full disk may show up only here. The error flag
// has to be read before fclose, which ends the stream even when it fails; the pointer is therefore
// cleared in both cases. With no open stream this succeeds.
VXResult MXScratchFile::close() {
    if (!mStream) return kVXNoErr;
    const bool failed = std::ferror(mStream) != 0;
    const int rc = std::fclose(mStream);
    mStream = nullptr;
    if (rc != 0 || failed) return MX_SYS_FAIL(kVXErrFileWrite, "cannot finish", mPath);
    return kVXNoErr;
}

// Closes without reporting errors, then deletes the file. Clearing the path makes a second call do
// nothing.
void MXScratchFile::remove() {
    if (mStream) {
        std::fclose(mStream);
        mStream = nullptr;
    }
    if (!mPath.isEmpty()) {
        ::unlink(QFile::encodeName(mPath).constData());
        mPath.clear();
    }
}

// --- MXImageStore ---------------------------------------------------------------

void MXImageStore::init() {
    document = nullptr;
    tileSize = kTileSize;
    colourPlanes = pixelBytes = planeBytes = 0;
    imageMode = -1;
    tilesAcross = tilesDown = 0;
}

void MXImageStore::release() {
    access.release();
    scratch.release();
    scratch.reset();
    // Runs last because init only resets plain fields and frees nothing.
    init();
}

VXResult MXImageStore::attach(KMFDoc* doc, int32_t width, int32_t height, VXImageRef source,
                              VXImageRef destination) {
    VX_SOFT_ASSERT(doc, return kVXErrInternal);
    if (width <= 0 || height <= 0) return VX_LOG_EVENT(kVXErrBadArgument);
    document = doc;
    if (VXResult err = access.attach(doc, source, destination)) return err;
    // Transparency planes are not counted: four planes with one of alpha give 3 colour planes.
    colourPlanes = VXImageGetNumPlanes(source) - VXImageGetTransparency(source);
    // Tiles use the destination's sample size, and every plane written later is held to it.
    planeBytes = VXImageGetPlaneBytes(destination);
    pixelBytes = planeBytes * colourPlanes;
    imageMode = access.imageMode;
    // Rounds up, so a partly filled tile at the edge counts: with tiles of 512, a width of 1000
    // gives 2 and 1025 gives 3. The sum is made in 64 bits because it could overflow 32 near the
    // largest width.
    tilesAcross = int32_t((int64_t(width) + kTileSize - 1) / kTileSize);
    tilesDown = int32_t((int64_t(height) + kTileSize - 1) / kTileSize);
    // The tile block is made when a tile is first written: most attached
    // images (every render's) never go to a scratch file, and a fresh
    // block of 512 x 512 samples costs its page faults at each attach.
    scratch.setup(MXScene(1, 1, 0, 0, kTileSize, kTileSize), 1, planeBytes, false);
    return kVXNoErr;
}

VXResult MXImageStore::reserveScratch() {
    // A positive row size shows that attach has laid out the scratch tile. Both record writers
    // come through here before they touch its pixels.
    VX_SOFT_ASSERT(scratch.rowBytes > 0, return kVXErrInternal);
    if (scratch.reserve() != 0) return VX_LOG_EVENT(kVXErrNoMemory);
    return kVXNoErr;
}

// Writes one record: a header with the real tile size, then the whole scratch block, however small
// the tile is. The equal record length is what lets readTile compute offsets.
VXResult MXImageStore::writeTile(const MXPlaneEntry& entry, MXScratchFile* file, const MXRect& rect) {
    VX_SOFT_ASSERT(entry.image && file && file->isOpen(), return kVXErrInternal);
    if (VXResult err = reserveScratch()) return err;
    const int32_t w = MXRectWidth(rect), h = MXRectHeight(rect);
    if (w <= 0 || h <= 0 || w > kTileSize || h > kTileSize) return VX_LOG_EVENT(kVXErrBadArgument);
    // A tile at the edge fills only the front of the block; clearing keeps samples of the previous
    // tile out of the rest.
    scratch.clear();
    // The plane is read packed (rows of w samples) into the scratch block.
    const MXScene saved = scratch.scene;
    const int32_t savedRowBytes = scratch.rowBytes;
    // The scratch tile poses as a tile of just this rectangle during the read. A tile of 488 x 512
    // one-byte samples gets rows of 488 bytes and fills the first 249856 bytes.
    scratch.scene = MXScene(1, 1, rect.left, rect.top, w, h);
    scratch.rowBytes = planeBytes * w;
    VXResult err = access.readPlane(entry, &scratch);
    // Restored before the error is checked, so a failed read leaves the layout whole for the next
    // tile, and the block size below is again that of a full tile.
    scratch.scene = saved;
    scratch.rowBytes = savedRowBytes;
    if (err) return err;
    // Width goes in the upper 16 bits and height in the lower: 488 x 512 becomes 0x01E80200. The
    // number is stored in the machine's own byte order and read back the same way.
    const uint32_t header = (uint32_t(w) << 16) | (uint32_t(h) & 0xFFFF);
    const size_t block = size_t(scratch.pixelHeight()) * size_t(scratch.rowBytes);
    if (std::fwrite(&header, 4, 1, file->stream()) != 1 ||
        std::fwrite(scratch.data(), 1, block, file->stream()) != block)
        return MX_SYS_FAIL(kVXErrFileWrite, "cannot write a tile to", file->path());
    return kVXNoErr;
}

VXResult MXImageStore::writeEmptyRecord(MXScratchFile* file) {
    VX_SOFT_ASSERT(file && file->isOpen(), return kVXErrInternal);
    if (VXResult err = reserveScratch()) return err;
    scratch.clear();
    // A real tile has at least one pixel each way, so a zero header cannot be mistaken for one.
    const uint32_t header = 0;
    const size_t block = size_t(scratch.pixelHeight()) * size_t(scratch.rowBytes);
    if (std::fwrite(&header, 4, 1, file->stream()) != 1 ||
        std::fwrite(scratch.data(), 1, block, file->stream()) != block)
        return MX_SYS_FAIL(kVXErrFileWrite, "cannot write a tile to", file->path());
    return kVXNoErr;
}

VXResult MXImageStore::appendPlane(const MXPlaneEntry& entry, MXScratchFile* file) {
    VXResult err = file->openAppend();
    if (err) return err;
    err = writePlaneTiles(entry, file);
    // The close runs after a failed write as well; the first failure wins.
    const VXResult closed = file->close();
    return err ? err : closed;
}

VXResult MXImageStore::writePlaneTiles(const MXPlaneEntry& entry, MXScratchFile* file) {
    const int32_t width = MXRectWidth(entry.bounds), height = MXRectHeight(entry.bounds);
    // Tiles run left to right, then down, the order readTile's offset relies on. The grid is the
    // one set by attach, not one worked out from this plane.
    for (int32_t i = 0; i < tilesDown; ++i)
        for (int32_t j = 0; j < tilesAcross; ++j) {
            // With tiles of 512, the second column of a plane 1000 wide spans 512 to 1000. For a
            // plane 500 wide it would span 512 to 500, which is empty.
            const MXRect r{kTileSize * i, kTileSize * j, std::min(kTileSize * (i + 1), height),
                           std::min(kTileSize * (j + 1), width)};
            // A grid wider than the plane: an empty record keeps the
            // numbering of the records after it.
            VXResult err = MXRectIsEmpty(r) ? writeEmptyRecord(file) : writeTile(entry, file, r);
            if (err) return err;
        }
    return kVXNoErr;
}

VXResult MXImageStore::writeLayerPlaneTiles(int32_t layer, int32_t plane, MXScratchFile* file) {
    VX_SOFT_ASSERT(file && document && layer >= 0 && layer < document->layerCount(), return kVXErrInternal);
    // The owner holds the layer's pixels until the tiles are written and releases them on every
    // return.
    VXImageOwner image;
    if (VXResult err = document->layerPixels(document->layerIdAtIndex(layer), 0, kKMFPixelsRead, image.out()))
        return err;
    if (!image.get()) return VX_LOG_EVENT(kVXErrNullObject);
    if (plane < 0 || plane >= VXImageGetNumPlanes(image.get())) return VX_LOG_EVENT(kVXErrInternal);
    // Another sample size would not fit the record length or the scratch tile, so such a layer is
    // refused and not converted.
    if (VXImageGetPlaneBytes(image.get()) != planeBytes) return VX_LOG_EVENT(kVXErrUnsupportedDepth);
    const VXRect b = VXImageGetBounds(image.get());
    // The bounds are rebuilt with their origin at zero, so tiles are counted from the image's own
    // top-left pixel.
    return appendPlane(MXPlaneEntry{3, plane, MXRect{0, 0, b.height, b.width}, image.get()}, file);
}

VXResult MXImageStore::writeExtraPlaneTiles(int32_t index, MXScratchFile* file) {
    // The index is checked against both the count and the vector's real length, so a count that is
    // too high cannot lead past the end.
    if (!file || index < 0 || index >= access.extraPlaneCount || index >= int32_t(access.extraPlanes.size()))
        return VX_LOG_EVENT(kVXErrInternal);
    const MXPlaneEntry& entry = access.extraPlanes[size_t(index)];
    VX_SOFT_ASSERT(entry.image && VXImageGetPlaneBytes(entry.image) == planeBytes, return kVXErrInternal);
    return appendPlane(entry, file);
}

VXResult MXImageStore::readTile(MXScratchFile* file, int32_t col, int32_t row, MXImageTile* tile) {
    if (!file || !file->isOpen() || !tile || col < 0 || row < 0 || col >= tilesAcross || row >= tilesDown)
        return VX_LOG_EVENT(kVXErrInternal);
    // Counted from the start of the file, so this finds tiles of the plane written first. In a
    // grid 3 tiles wide, column 1 of row 2 is record 7. The product is made in 64 bits because a
    // scratch file can exceed 2 GB.
    const int64_t offset = (int64_t(col) + int64_t(row) * tilesAcross) * recordBytes();
    if (::fseeko(file->stream(), off_t(offset), SEEK_SET) != 0)
        return MX_SYS_FAIL(kVXErrFileOpen, "cannot seek in", file->path());
    uint32_t header = 0;
    if (std::fread(&header, 4, 1, file->stream()) != 1)
        return MX_SYS_FAIL(kVXErrFileOpen, "cannot read a tile of", file->path());
    const int32_t w = int32_t(header >> 16), h = int32_t(header & 0xFFFF);
    if (header == 0) return VX_LOG_EVENT(kVXErrBadArgument); // a cell past the plane: no pixels there
    // Checked before allocating, so a damaged header cannot ask for more than one full tile.
    if (w <= 0 || h <= 0 || w > kTileSize || h > kTileSize) return VX_LOG_EVENT(kVXErrFormatCorrupt);
    tile->setup(MXScene(1, 1, kTileSize * col, kTileSize * row, w, h), 1, planeBytes, false);
    tile->externalData = nullptr;
    if (tile->allocate() != 0) return VX_LOG_EVENT(kVXErrNoMemory);
    // The samples lie packed at the front of the block, so one read fetches them and the cleared
    // remainder is left alone.
    const size_t bytes = size_t(w) * h * planeBytes;
    if (std::fread(tile->data(), 1, bytes, file->stream()) != bytes)
        return MX_SYS_FAIL(kVXErrFileOpen, "cannot read a tile of", file->path());
    return kVXNoErr;
}

// Gives the first and last tile row and column a scene touches, both ends included, in the order
// top, left, bottom, right. Scenes outside the grid are pulled to its nearest tile, and an empty
// grid gives 0 throughout.
MXRect MXImageStore::tileRange(const MXScene& s) const {
    auto clampTo = [](int32_t v, int32_t count) { return std::clamp(v, 0, std::max(0, count - 1)); };
    const int32_t firstCol = mxRound(s.scaleX * s.left) / kTileSize;
    const int32_t firstRow = mxRound(s.scaleY * s.top) / kTileSize;
    // One is taken off because the right edge is exclusive: with tiles of 512, an edge at 1024
    // ends in column 1, while 1025 reaches column 2.
    const int32_t lastCol = (mxRound(s.scaleX * (s.left + s.width)) - 1) / kTileSize;
    const int32_t lastRow = (mxRound(s.scaleY * (s.top + s.height)) - 1) / kTileSize;
    return MXRect{clampTo(firstRow, tilesDown), clampTo(firstCol, tilesAcross), clampTo(lastRow, tilesDown),
                  clampTo(lastCol, tilesAcross)};
}

// --- Colour conversion ------------------------------------------------------------

namespace {

int32_t spaceChannels(int32_t space) {
    switch (space) {
    case kVXColorSpaceGray:
        return 1;
    case kVXColorSpaceRGB:
        return 3;
    case kVXColorSpaceCMYK:
        return 4;
    case kVXColorSpaceLab:
        return 3;
    default:
        // Zero marks a colour space that wrapTile refuses.
        return 0;
    }
}

// A memory image over a tile's pixels (the tile keeps them).
VXResult wrapTile(const MXImageTile& tile, int32_t space, VXImageRef* out) {
    const int32_t colours = spaceChannels(space);
    if (colours == 0) return VX_LOG_EVENT(kVXErrColorProfile);
    // Four channels pass as RGB with alpha or CMYK without it, but not as RGB without alpha; a
    // mismatch would make the pixels be read in the wrong layout.
    if (tile.channels != colours + (tile.hasAlpha ? 1 : 0)) return VX_LOG_EVENT(kVXErrImageMode);
    return VXImageCreateMemory(VXRect{0, 0, tile.pixelWidth(), tile.pixelHeight()}, tile.bytesPerSample * 8,
                               tile.channels, space, tile.hasAlpha ? 1 : 0, tile.data(),
                               size_t(tile.rowBytes), out);
}

} // namespace

// Wraps both tiles as memory images and lets the profile conversion write straight into the
// destination's pixels. The tiles must agree in size, sample depth and alpha, since nothing is
// resampled or changed in depth here.
VXResult mxConvertTileColour(const MXImageTile& source, VXColorProfileRef from, MXImageTile* destination,
                             VXColorProfileRef to) {
    VX_SOFT_ASSERT(destination && source.data() && destination->data(), return kVXErrInternal);
    if (!VXColorProfileIsValid(from) || !VXColorProfileIsValid(to)) return VX_LOG_EVENT(kVXErrColorProfile);
    if (source.bytesPerSample != destination->bytesPerSample ||
        (source.bytesPerSample != 1 && source.bytesPerSample != 2))
        return VX_LOG_EVENT(kVXErrUnsupportedDepth);
    if (source.pixelWidth() != destination->pixelWidth() ||
        source.pixelHeight() != destination->pixelHeight() || source.pixelWidth() <= 0 ||
        source.pixelHeight() <= 0 || source.hasAlpha != destination->hasAlpha)
        return VX_LOG_EVENT(kVXErrInternal);
    VXImageOwner in, out;
    if (VXResult err = wrapTile(source, VXColorProfileGetColorSpaceType(from), in.out())) return err;
    if (destination->data() == source.data()) {
        // In place only within one colour space.
        if (VXColorProfileGetColorSpaceType(from) != VXColorProfileGetColorSpaceType(to))
            return VX_LOG_EVENT(kVXErrImageMode);
        // Retained so that each owner has its own reference to release.
        out.reset(VXImageRetain(in.get()));
    } else if (VXResult err = wrapTile(*destination, VXColorProfileGetColorSpaceType(to), out.out())) {
        return err;
    }
    // One thread: tiles are small and their callers run several at once.
    return VXColorProfileConvertProfile2(from, to, in.get(), out.get(), VXImageGetBounds(in.get()), 1, 0);
}
