#pragma once
// Images of the core library: reference-counted handles over pixels of one to
// five planes (colour planes first, transparency planes last), 8 or 16 bits a
// sample (16-bit samples use the full 0 ... 65535 range), kept interleaved or
// planar. Every rectangle handed to these functions is in the image's own
// coordinates, which start at the origin of its bounds.
//
// Thread safety: reference counting is atomic; reading pixels from several
// threads is safe; writers of overlapping pixels must be serialised by the
// caller (documents hold their layer mutex, data sources their own).

#include "vx/core/VXHandle.h"
#include <cstddef>
#include <cstdint>

#include "vx/core/VXResult.h"
#include "vx/imaging/VXImagingTypes.h"

struct VXImage;
using VXImageRef = VXImage*;
struct VXTile;
using VXTileRef = VXTile*;

// Largest side an image may have, and the largest block of samples the
// library hands out. Readers check file headers against them before they
// allocate, so a header claiming 100000 x 100000 pixels is refused with
// kVXErrImageTooLarge instead of exhausting memory.
constexpr int32_t kVXImageMaxDimension = 300000;
// The byte limit: the smaller of this and three quarters of physical memory.
constexpr uint64_t kVXImageMaxBytes = uint64_t(64) << 30;
uint64_t VXImageMaxBytes();
// Lowers the byte limit for this process (0 restores it): fuzzers, whose
// memory budget is far below a workstation's, refuse what they cannot hold.
void VXImageSetMaxBytes(uint64_t bytes);
// 0 when an image of these dimensions may be made, kVXErrImageTooLarge or
// kVXErrInternal (bad parameters) otherwise. Logs nothing.
VXResult VXImageCheckDimensions(int64_t width, int64_t height, int32_t depth, int32_t planes);

// Creation. `depth` 8 or 16; `planes` 1 ... 5 including `transparency`
// transparency planes; `colorSpaceType` one of kVXColorSpace...; `dataSourceType`
// kVXImageInterleaved or kVXImagePlanar. The pixels start at zero.
VXResult VXImageCreateWithParams2(const VXRect& bounds, int32_t depth, int32_t planes, int32_t colorSpaceType,
                                  int32_t transparency, int32_t dataSourceType, VXImageRef* outImage);
// The same (interleaved), but the samples start undefined: for a caller that
// writes every one of them before any is read. A large block of the same
// size freed a moment before may be handed out again as it was left, which
// spares the system clearing fresh memory the caller overwrites anyway.
VXResult VXImageCreateUncleared(const VXRect& bounds, int32_t depth, int32_t planes, int32_t colorSpaceType,
                                int32_t transparency, VXImageRef* outImage);
// The same over a caller's interleaved buffer (rowBytes 0: packed rows). The
// buffer must outlive the image; the image never frees it.
VXResult VXImageCreateMemory(const VXRect& bounds, int32_t depth, int32_t planes, int32_t colorSpaceType,
                             int32_t transparency, void* buffer, size_t rowBytes, VXImageRef* outImage);
VXResult VXImageCreateCopy(VXImageRef image, VXImageRef* outImage);
// A new image of the part of `image` inside `rect`, with `rect` as its bounds.
VXResult VXImageCreateCrop(VXImageRef image, const VXRect& rect, VXImageRef* outImage);

VXImageRef VXImageRetain(VXImageRef image);
void VXImageRelease(VXImageRef image);
using VXImageOwner = VXHandle<VXImageRef, VXImageRelease>;

// Queries (0 or an empty rectangle for a null image).
VXRect VXImageGetBounds(VXImageRef image);
int32_t VXImageGetWidth(VXImageRef image);
int32_t VXImageGetHeight(VXImageRef image);
int32_t VXImageGetNumPlanes(VXImageRef image);
int32_t VXImageGetLoPlane(VXImageRef image);      // always 0
int32_t VXImageGetHiPlane(VXImageRef image);      // planes - 1
int32_t VXImageGetPlaneBytes(VXImageRef image);   // bytes a sample: 1 or 2
int32_t VXImageGetTransparency(VXImageRef image); // transparency planes
int32_t VXImageGetDepth(VXImageRef image);
int32_t VXImageGetColorSpaceType(VXImageRef image);
int32_t VXImageGetDataSourceType(VXImageRef image);
size_t VXImageGetColBytes(VXImageRef image); // bytes from one pixel to the next in a plane
size_t VXImageGetRowBytes(VXImageRef image); // bytes from one row to the next in a plane
size_t VXImageGetByteSize(VXImageRef image); // bytes of all samples

// Changes of description that keep the samples.
VXResult VXImageSetColorSpaceType(VXImageRef image, int32_t colorSpaceType);
// Moves the image to new bounds of the same size.
VXResult VXImageAdjustBounds(VXImageRef image, const VXRect& bounds);
// Marks the last plane as transparency (1) or as an ordinary plane (0).
VXResult VXImageSetTransparency(VXImageRef image, int32_t transparency);

// Copies the samples of planes firstPlane ... lastPlane (-1: the last plane)
// of `rect` between the image and a caller's buffer, interleaved, rowBytes a
// row (0: packed). Only the part of `rect` inside the bounds is copied; it
// lands at its offset from the rectangle's origin. `flags` is reserved (0).
VXResult VXImageRead2(VXImageRef image, const VXRect& rect, int32_t firstPlane, int32_t lastPlane,
                      void* buffer, size_t rowBytes, int32_t flags);
VXResult VXImageWrite2(VXImageRef image, const VXRect& rect, int32_t firstPlane, int32_t lastPlane,
                       const void* buffer, size_t rowBytes, int32_t flags);

// Blits `srcRect` of `src` into `dstRect` of `dst`, scaling when the sizes
// differ. Depths are converted; planes are copied by index, and a destination
// transparency plane that the source lacks becomes opaque.
//   0: a same-size copy (different sizes copy the common top-left part)
//   1: nearest-neighbour scaling
//   2: area averaging (the reducing copy between mip levels and blocks)
//   3: smooth scaling: area averaging to reduce, bilinear to enlarge
enum : int32_t { kVXBlitCopy = 0, kVXBlitNearest = 1, kVXBlitAverage = 2, kVXBlitSmooth = 3 };
VXResult VXImageBlit(VXImageRef src, const VXRect& srcRect, VXImageRef dst, const VXRect& dstRect,
                     int32_t mode);
// Rows `part` of the blit of srcRect onto dstRect (`part` inside dstRect and
// as wide), written into `dst`, which holds those rows (its bounds contain
// `part`, not necessarily dstRect): the very samples VXImageBlit writes
// there, so a picture too large to hold whole is made band by band. Copy
// (same sizes), area averaging and smooth scaling; nearest-neighbour
// answers kVXErrNotSupported.
VXResult VXImageBlitPart(VXImageRef src, const VXRect& srcRect, const VXRect& dstRect, VXImageRef dst,
                         const VXRect& part, int32_t mode);

// Fills every sample of every plane (or of `rect` when given) with the byte
// value (255 gives white and opaque in 8 and 16 bits).
VXResult VXImageFill(VXImageRef image, uint8_t value, const VXRect* rect = nullptr);
// Every sample 0: black and, with transparency, fully transparent.
VXResult VXImageFillTransparent(VXImageRef image);
// Grey squares of `squareSize` pixels, light at the top left.
VXResult VXImageFillCheckerboard(VXImageRef image, int32_t squareSize);

// Depth conversion (8 <-> 16, full range: v16 = v8 * 257). The caller
// releases the new image.
VXResult VXImageConvertToDepth(VXImageRef image, int32_t depth, VXImageRef* outImage);
// The same, adding an opaque transparency plane when the image has none.
VXResult VXImageConvertToDepthWithTransparency(VXImageRef image, int32_t depth, VXImageRef* outImage);
// A copy without its transparency planes.
VXResult VXImageCreateCopyRemoveTransparency(VXImageRef image, VXImageRef* outImage);
// A single-plane grey image of the image's bounds and depth: the first plane
// of a grey image, the luminance of an RGB image.
VXResult VXImageCreateMaskImageFromImage(VXImageRef image, VXImageRef* outImage);
// A turned or mirrored copy (direction kVXRotate... / kVXFlip...). The new
// image starts at the origin of the old one.
VXResult VXImageCreateRotatedImage(VXImageRef image, int32_t direction, VXImageRef* outImage);
// A scaled copy of the whole image with the given size (blit mode 3).
VXResult VXImageCreateScaledImage2(VXImageRef image, int32_t width, int32_t height, VXImageRef* outImage);

// Mip levels: level n is the image reduced by 2^n (level 0 is the image).
double VXUtilsLevelToMag(int32_t level);
// Size of a level: each side times the magnification plus 0.5, truncated,
// at least 1.
int32_t VXUtilsLevelSize(int32_t fullSize, int32_t level);
// Computes one reduced level from a level-0 image (area averaging). The new
// image starts at (0, 0).
VXResult VXImageCreateOneMip(VXImageRef image, int32_t level, VXImageRef* outImage);
void VXImageSetMipLevel(VXImageRef image, int32_t level);
int32_t VXImageGetMipLevel(VXImageRef image);

// Native tiles: the image is addressed in 512-pixel squares from its origin.
constexpr int32_t kVXImageNativeTileSize = 512;
// A new tile holding the native tile that contains (x, y) (all planes,
// clipped to the bounds). The caller releases it.
VXResult VXImageGetNativeTile(VXImageRef image, int32_t x, int32_t y, int32_t flags, VXTileRef* outTile);
// Fills a tile from its bounds in the image / writes the tile into the image:
// planes firstPlane ... lastPlane (-1: the last plane of the image). The tile
// must hold that many planes at the image's depth. `flags` is reserved (0).
VXResult VXImageGetImageTile2(VXImageRef image, VXTileRef tile, int32_t firstPlane, int32_t lastPlane,
                              int32_t flags);
VXResult VXImageSetImageTile2(VXImageRef image, VXTileRef tile, int32_t firstPlane, int32_t lastPlane,
                              int32_t flags);

// Direct access to the samples of an interleaved image (null for planar
// images). Lock and unlock pair up; memory images are always resident.
void* VXImageLockBuffer(VXImageRef image);
void VXImageUnlockBuffer(VXImageRef image);
// The address of plane `plane` of pixel (x, y) in image coordinates (null
// outside the bounds); with VXImageGetColBytes and VXImageGetRowBytes it
// walks any layout.
uint8_t* VXImageGetSamplePointer(VXImageRef image, int32_t x, int32_t y, int32_t plane);

// Values the owners of an image attach to it.
void VXImageSetRefCon(VXImageRef image, void* refCon);
void* VXImageGetRefCon(VXImageRef image);
void VXImageSetRefCon2(VXImageRef image, intptr_t refCon);
intptr_t VXImageGetRefCon2(VXImageRef image);
void VXImageSetName(VXImageRef image, const char* name);
const char* VXImageGetName(VXImageRef image);
void VXImageSetKeepResident(VXImageRef image, bool keep);
bool VXImageGetKeepResident(VXImageRef image);
void VXImageSetLensCorrectionBurned(VXImageRef image, bool burned);
bool VXImageGetLensCorrectionBurned(VXImageRef image);
// A process-wide id, first image 1, never reused.
int64_t VXImageGetID(VXImageRef image);
// A new id for an image whose pixels its sole owner changed in place, so
// that results cached under the old id are not taken for the new pixels.
void VXImageRenewID(VXImageRef image);
// The references held (0 for a null image): 1 means the caller's is the
// only one and nobody else reads the pixels.
int32_t VXImageGetRetainCount(VXImageRef image);
