/*
 * Manages the sample memory of images in three layouts: a single plane, one buffer per component,
 * or whole pixels interleaved in one buffer. A store is first given its shape (component count,
 * sample width, length) and then its memory, through Allocate or by borrowing. The base class
 * copies and fills any layout, because it reaches samples only through ComponentBase,
 * ComponentLength and mIncrement. Setters that change the byte size release owned memory, so shape
 * comes before Allocate, and addresses must be fetched again afterwards. The interleaved store
 * leaves its memory and ownership to an embedded simple store whose samples are whole pixels.
 */
#include "stng_core/imagestore.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "stng_core/imagecopier.h"

namespace stng {

namespace {

// Bytes for count samples of the given width, or false when the product would
// not fit the address space (the engine offsets bytes with ptrdiff_t, so that
// is the limit, not size_t).
bool ByteCount(size_t count, size_t bytesPerSample, size_t& bytes) {
    // The builtin reports a wrapped product, so bytes may be used only when this function returns
    // true.
    if (__builtin_mul_overflow(count, bytesPerSample, &bytes)) return false;
    return bytes <= size_t(std::numeric_limits<ptrdiff_t>::max());
}

// Sample memory is never cleared: every user writes before it reads. A zero
// byte request still yields a distinct address, so an empty plane is not
// mistaken for a failed one.
uint8_t* AllocateBytes(size_t bytes) {
    return static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
}

void FreeBytes(uint8_t* p) {
    std::free(p);
}

// The buffer must hold 32 bytes even for a short name, because strncpy pads with zeros up to its
// limit. It adds no terminator to a name of 31 or more characters, so the last byte is set
// separately.
void WriteName(char* buffer, const char* name) {
    if (!buffer) return;
    std::strncpy(buffer, name, 31);
    buffer[31] = 0;
}

// A plain cast would wrap: 65535 bytes × 8 = 524280 bits would become -8, a small signed sample,
// whereas clamping gives 32767.
int16_t ClampBits(int32_t bits) {
    return int16_t(
        std::clamp<int32_t>(bits, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

size_t RectLength(const Rect& r) {
    return size_t(r.Area());
}

// Both sides are widened before multiplying; 100000 × 50000 is 5,000,000,000, which does not fit
// in 32 bits.
size_t AreaLength(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return 0;
    return size_t(width) * size_t(height);
}

} // namespace

// ---------------------------------------------------------------------------
// ImageStore
// ---------------------------------------------------------------------------

ImageStore::ImageStore() : ImageStore(1, 8) {}

ImageStore::ImageStore(uint16_t numComponents) : ImageStore(numComponents, 8) {}

// The increment starts out equal to the sample width, meaning samples lie back to back.
// ChunkyImageStore replaces it with the pixel width.
ImageStore::ImageStore(uint16_t numComponents, int16_t componentSize)
    : mNumComponents(numComponents), mComponentSize(componentSize),
      mComponentSizeInBytes(BytesForBits(componentSize)), mIncrement(BytesForBits(componentSize)) {}

ImageStore::~ImageStore() = default;

// Changes the count alone. Stores whose memory depends on the count override this to release that
// memory first.
void ImageStore::SetNumComponents(uint16_t n) {
    mNumComponents = n;
}

void ImageStore::SetComponentSize(int16_t bits) {
    mComponentSize = bits;
    mComponentSizeInBytes = BytesForBits(bits);
    mIncrement = mComponentSizeInBytes;
}

// Does nothing while this store has no memory. Components that the source lacks report length 0
// there and are skipped, so their samples here keep what they held.
void ImageStore::CopyFrom(const ImageStore& source) {
    if (!ComponentBase(0)) return;
    const Copier* copier = GetCopier(mComponentSizeInBytes);
    const size_t width = mComponentSizeInBytes;
    const size_t srcWidth = source.mComponentSizeInBytes;
    const size_t srcIncrement = source.mIncrement;
    for (uint16_t k = 0; k < mNumComponents; ++k) {
        size_t count = std::min(source.ComponentLength(k), ComponentLength(k));
        const uint8_t* from = source.ComponentBase(k);
        if (!from || count == 0) continue;
        // Samples are read at this store's width. When the source's samples
        // are narrower, the last reads would run past the source's memory:
        // only samples whose every byte lies inside the source are copied.
        if (width > srcWidth && srcWidth != 0 && srcIncrement != 0) {
            // The count is nonzero here, so srcLength - 1 cannot wrap. Example: ten 1-byte samples
            // read at width 2 give lastByte = 10 and fit = (10 - 2) / 1 + 1 = 9, because a tenth
            // read would need byte 10, one past the end.
            size_t srcLength = source.ComponentLength(k);
            size_t lastByte = (srcLength - 1) * srcIncrement + srcWidth; // one past the last valid byte
            size_t fit = lastByte >= width ? (lastByte - width) / srcIncrement + 1 : 0;
            count = std::min(count, fit);
        }
        copier->Copy(from, ptrdiff_t(srcIncrement), ComponentBase(k), ptrdiff_t(mIncrement), count);
    }
}

// Each component is filled in its own pass with a stride of mIncrement, so an interleaved store is
// covered by passes that step over each other's samples.
void ImageStore::Fill(int32_t value) {
    if (!ComponentBase(0)) return;
    const Filler* filler = GetFiller(mComponentSizeInBytes);
    for (uint16_t k = 0; k < mNumComponents; ++k) {
        uint8_t* to = ComponentBase(k);
        if (!to) continue;
        filler->Fill(value, to, ptrdiff_t(mIncrement), ComponentLength(k));
    }
}

void ImageStore::DebugDump(int32_t indent) const {
    char spaces[100];
    // At most 99 spaces leave the last byte of the array for the terminator.
    int32_t n = std::clamp<int32_t>(indent, 0, 99);
    std::memset(spaces, ' ', size_t(n));
    spaces[n] = 0;
    char name[32];
    // This call is virtual, so the dump is headed by the name of the concrete class.
    GetClassName(name);
    logMessage("%s----- dumping %s ------->\n", spaces, name);
    logMessage("%s   mNumComponents        = %d\n", spaces, int(mNumComponents));
    logMessage("%s   mComponentSize        = %d\n", spaces, int(mComponentSize));
    logMessage("%s   mComponentSizeInBytes = %d\n", spaces, int(mComponentSizeInBytes));
    logMessage("%s   mIncrement            = %d\n", spaces, int(mIncrement));
    logMessage("%s<--------------------------------\n", spaces);
}

void ImageStore::GetClassName(char* buffer) const {
    WriteName(buffer, "ImageStore");
}

// The signed range is symmetric: -9 gives -255 to 255, without the -256 that nine bits could also
// hold.
int32_t ImageStore::MinSampleValue(int16_t componentSize) {
    if (componentSize >= 0) return 0;
    return -MaxSampleValue(componentSize);
}

// The result is worked out in 64 bits and then saturated. 8 gives 255, -9 has 8 value bits and
// also gives 255, and 32 or more gives the 32-bit maximum. Testing for 32 first keeps the shift
// within the width of int64_t.
int32_t ImageStore::MaxSampleValue(int16_t componentSize) {
    int32_t bits = componentSize;
    int64_t max;
    if (bits >= 0) {
        max = bits >= 32 ? std::numeric_limits<int64_t>::max() : (int64_t(1) << bits) - 1;
    } else {
        int32_t n = -bits - 1;
        max = n >= 32 ? std::numeric_limits<int64_t>::max() : (int64_t(1) << n) - 1;
    }
    return int32_t(std::min<int64_t>(max, std::numeric_limits<int32_t>::max()));
}

// ---------------------------------------------------------------------------
// SimpleImageStore
// ---------------------------------------------------------------------------

SimpleImageStore::SimpleImageStore() : SimpleImageStore(8, 0) {}

SimpleImageStore::SimpleImageStore(int16_t componentSize) : SimpleImageStore(componentSize, 0) {}

// Only the shape is recorded; ComponentBase stays null until Allocate or BorrowBuffer.
SimpleImageStore::SimpleImageStore(int16_t componentSize, size_t length)
    : ImageStore(1, componentSize), mLength(length) {}

// mOwnsBuffer keeps its default of 0, which is what stops the destructor from freeing the caller's
// buffer.
SimpleImageStore::SimpleImageStore(int16_t componentSize, size_t length, void* buffer)
    : ImageStore(1, componentSize), mLength(length), mBuffer(static_cast<uint8_t*>(buffer)) {}

SimpleImageStore::SimpleImageStore(const ImageStore& shape)
    : ImageStore(1, shape.ComponentSize()), mLength(shape.ComponentLength(0)) {}

// The flag decides, not the pointer, since a borrowed buffer is non-null as well.
SimpleImageStore::~SimpleImageStore() {
    if (mOwnsBuffer) FreeBytes(mBuffer);
}

size_t SimpleImageStore::ComponentLength(uint16_t k) const {
    return k == 0 ? mLength : 0;
}

// Ignored, because this layout has exactly one buffer and the count must stay 1.
void SimpleImageStore::SetNumComponents(uint16_t) {}

void SimpleImageStore::SetComponentSize(int16_t bits) {
    // The comparison must come before the base call, which overwrites the old byte width. A new
    // bit count with the same byte width keeps the buffer and its contents.
    if (BytesForBits(bits) != mComponentSizeInBytes) Deallocate();
    ImageStore::SetComponentSize(bits);
}

// The index is ignored. A different length drops the buffer, borrowed or owned, so memory must be
// supplied again; an equal length leaves everything in place.
void SimpleImageStore::SetComponentLength(uint16_t, size_t n) {
    if (n != mLength) {
        Deallocate();
        mLength = n;
    }
}

void SimpleImageStore::SetLength(size_t n) {
    SetComponentLength(0, n);
}

// The old buffer goes before the new one is requested, so its contents are lost and a failure
// leaves the store without memory. Deallocate is virtual, so a TemporaryImageStore also zeroes its
// capacity here.
int32_t SimpleImageStore::Allocate() {
    if (mBuffer) Deallocate();
    size_t bytes = 0;
    uint8_t* buffer = nullptr;
    if (ByteCount(mLength, mComponentSizeInBytes, bytes)) buffer = AllocateBytes(bytes);
    if (!buffer) {
        return kStoreNoMemory;
    }
    mBuffer = buffer;
    mOwnsBuffer = 1;
    return kStatusOK;
}

// Can be called repeatedly, since the pointer and flag are cleared together. The length is kept,
// so Allocate may follow directly.
void SimpleImageStore::Deallocate() {
    if (mOwnsBuffer) FreeBytes(mBuffer);
    mBuffer = nullptr;
    mOwnsBuffer = 0;
}

uint8_t* SimpleImageStore::ComponentBase(uint16_t) const {
    return mBuffer;
}

void SimpleImageStore::GetClassName(char* buffer) const {
    WriteName(buffer, "SimpleImageStore");
}

// Deallocate must run first: it frees an owned buffer and clears the ownership flag, which the new
// buffer relies on. In a TemporaryImageStore the capacity stays 0 afterwards, so the next Reserve
// of a nonzero area allocates memory of its own.
void SimpleImageStore::BorrowBuffer(void* buffer, size_t length) {
    Deallocate();
    mLength = length;
    mBuffer = static_cast<uint8_t*>(buffer);
}

// ---------------------------------------------------------------------------
// TemporaryImageStore
// ---------------------------------------------------------------------------

TemporaryImageStore::TemporaryImageStore() = default;

TemporaryImageStore::TemporaryImageStore(int16_t componentSize) : SimpleImageStore(componentSize) {}

TemporaryImageStore::TemporaryImageStore(int16_t componentSize, size_t length)
    : SimpleImageStore(componentSize, length) {}

// A borrowed buffer counts as capacity, so Reserve uses it for any area up to length and replaces
// it only for a larger one.
TemporaryImageStore::TemporaryImageStore(int16_t componentSize, size_t length, void* buffer)
    : SimpleImageStore(componentSize, length, buffer), mCapacity(buffer ? length : 0) {}

TemporaryImageStore::TemporaryImageStore(const ImageStore& shape) : SimpleImageStore(shape) {}

TemporaryImageStore::TemporaryImageStore(int16_t componentSize, const Rect& rect)
    : SimpleImageStore(componentSize, RectLength(rect)) {}

int32_t TemporaryImageStore::Allocate() {
    int32_t status = SimpleImageStore::Allocate();
    if (status != kStatusOK) {
        return status;
    }
    mCapacity = mLength;
    return kStatusOK;
}

// Capacity is counted in samples, so it must fall to 0 whenever the buffer goes. The inherited
// setters get this through the virtual call.
void TemporaryImageStore::Deallocate() {
    SimpleImageStore::Deallocate();
    mCapacity = 0;
}

void TemporaryImageStore::GetClassName(char* buffer) const {
    WriteName(buffer, "TemporaryImageStore");
}

// Old contents are not carried into a larger buffer. For areas 100, 60 and 150, the second call
// keeps the buffer and leaves mLength at 100, while the third frees it and allocates 150. An empty
// rectangle succeeds even if no buffer exists yet.
int32_t TemporaryImageStore::Reserve(const Rect& rect) {
    size_t area = RectLength(rect);
    // The buffer only grows, to exactly the largest area asked for, so a run
    // of smaller requests never reallocates.
    if (mCapacity >= area) return kStatusOK;
    if (area != mLength) {
        Deallocate();
        mLength = area;
    }
    int32_t status = SimpleImageStore::Allocate();
    if (status != kStatusOK) {
        // With capacity 0, a later request for a nonzero area tries the allocation again.
        mCapacity = 0;
        return status;
    }
    mCapacity = mLength;
    return kStatusOK;
}

// ---------------------------------------------------------------------------
// PlanarImageStore
// ---------------------------------------------------------------------------

PlanarImageStore::PlanarImageStore() : PlanarImageStore(1, 8) {}

PlanarImageStore::PlanarImageStore(uint16_t numComponents) : PlanarImageStore(numComponents, 8) {}

// The count is cut to 24 because the length and buffer arrays have that fixed size.
PlanarImageStore::PlanarImageStore(uint16_t numComponents, int16_t componentSize)
    : ImageStore(std::min(numComponents, kMaxComponents), componentSize) {}

PlanarImageStore::PlanarImageStore(uint16_t numComponents, int16_t componentSize, size_t length)
    : PlanarImageStore(numComponents, componentSize) {
    for (uint16_t k = 0; k < mNumComponents; ++k)
        mLengths[k] = length;
}

// A null table leaves the planes without addresses; otherwise it must have an entry for each
// component kept. The ownership flag stays 0.
PlanarImageStore::PlanarImageStore(uint16_t numComponents, int16_t componentSize, size_t length,
                                   void* const* buffers)
    : PlanarImageStore(numComponents, componentSize, length) {
    for (uint16_t k = 0; k < mNumComponents && buffers; ++k)
        mBuffers[k] = static_cast<uint8_t*>(buffers[k]);
}

// Takes the shape only; no samples are copied and no memory is obtained.
PlanarImageStore::PlanarImageStore(const ImageStore& shape)
    : PlanarImageStore(shape.NumComponents(), shape.ComponentSize()) {
    for (uint16_t k = 0; k < mNumComponents; ++k)
        mLengths[k] = shape.ComponentLength(k);
}

PlanarImageStore::~PlanarImageStore() {
    Deallocate();
}

size_t PlanarImageStore::ComponentLength(uint16_t k) const {
    return k < mNumComponents ? mLengths[k] : 0;
}

// Deallocate loops up to mNumComponents, so it must run before the count changes. Going from 4 to
// 3 the other way round would leak the fourth plane. A newly included component has length 0
// unless one was set for it earlier.
void PlanarImageStore::SetNumComponents(uint16_t n) {
    n = std::min(n, kMaxComponents);
    if (n != mNumComponents) {
        Deallocate();
        mNumComponents = n;
    }
}

void PlanarImageStore::SetComponentSize(int16_t bits) {
    if (BytesForBits(bits) != mComponentSizeInBytes) Deallocate();
    ImageStore::SetComponentSize(bits);
}

// One flag records ownership for the whole set, so changing a single length frees every owned
// plane. A length may be set for a component beyond the present count.
void PlanarImageStore::SetComponentLength(uint16_t k, size_t n) {
    if (k >= kMaxComponents) return;
    if (n != mLengths[k]) {
        Deallocate();
        mLengths[k] = n;
    }
}

// The first length that differs releases owned planes; the remaining calls then just record their
// lengths.
void PlanarImageStore::SetLength(size_t n) {
    for (uint16_t k = 0; k < mNumComponents; ++k)
        SetComponentLength(k, n);
}

int32_t PlanarImageStore::Allocate() {
    // Borrowed addresses are overwritten (not freed) by the new planes; any
    // owned planes are freed first.
    Deallocate();
    for (uint16_t k = 0; k < kMaxComponents; ++k)
        mBuffers[k] = nullptr;
    for (uint16_t k = 0; k < mNumComponents; ++k) {
        size_t bytes = 0;
        uint8_t* buffer = nullptr;
        if (ByteCount(mLengths[k], mComponentSizeInBytes, bytes)) buffer = AllocateBytes(bytes);
        if (!buffer) {
            // The ownership flag is still 0 here, so Deallocate would skip these planes and they
            // are freed by hand. A failure at k = 2 frees planes 0 and 1, giving all planes or
            // none.
            for (uint16_t j = 0; j < k; ++j) {
                FreeBytes(mBuffers[j]);
                mBuffers[j] = nullptr;
            }
            return kStoreNoMemory;
        }
        mBuffers[k] = buffer;
    }
    // Set only once every plane exists, so the flag never covers a partly built set.
    mOwnsBuffers = 1;
    return kStatusOK;
}

void PlanarImageStore::Deallocate() {
    if (mOwnsBuffers) {
        for (uint16_t k = 0; k < mNumComponents; ++k) {
            FreeBytes(mBuffers[k]);
            mBuffers[k] = nullptr;
        }
    }
    mOwnsBuffers = 0;
}

uint8_t* PlanarImageStore::ComponentBase(uint16_t k) const {
    return k < kMaxComponents ? mBuffers[k] : nullptr;
}

void PlanarImageStore::DebugDump(int32_t indent) const {
    ImageStore::DebugDump(indent);
}

void PlanarImageStore::GetClassName(char* buffer) const {
    WriteName(buffer, "PlanarImageStore");
}

// Owned planes are freed under the old count before the new one is stored. The loop runs over all
// 24 entries so that no address or length from an earlier binding remains past the new count.
void PlanarImageStore::BorrowBuffers(uint16_t numComponents, size_t length, void* const* buffers) {
    Deallocate();
    mNumComponents = std::min(numComponents, kMaxComponents);
    for (uint16_t k = 0; k < kMaxComponents; ++k) {
        bool used = k < mNumComponents;
        mLengths[k] = used ? length : 0;
        mBuffers[k] = used && buffers ? static_cast<uint8_t*>(buffers[k]) : nullptr;
    }
}

// ---------------------------------------------------------------------------
// ChunkyImageStore
// ---------------------------------------------------------------------------

ChunkyImageStore::ChunkyImageStore() : ChunkyImageStore(1, 8) {}

ChunkyImageStore::ChunkyImageStore(uint16_t numComponents) : ChunkyImageStore(numComponents, 8) {}

// The base constructor sets the increment for adjacent samples; ShapePixelStore then widens it to
// a whole pixel.
ChunkyImageStore::ChunkyImageStore(uint16_t numComponents, int16_t componentSize)
    : ImageStore(std::min(numComponents, kMaxComponents), componentSize) {
    ShapePixelStore();
}

ChunkyImageStore::ChunkyImageStore(uint16_t numComponents, int16_t componentSize, size_t length)
    : ChunkyImageStore(numComponents, componentSize) {
    // The length can be written directly because there is no buffer yet to release.
    mPixelStore.mLength = length;
}

ChunkyImageStore::ChunkyImageStore(uint16_t numComponents, int16_t componentSize, size_t length, void* buffer)
    : ChunkyImageStore(numComponents, componentSize, length) {
    mPixelStore.mBuffer = static_cast<uint8_t*>(buffer);
}

// Component 0's length becomes the pixel count, so a source with unequal component lengths is
// reduced to that one.
ChunkyImageStore::ChunkyImageStore(const ImageStore& shape)
    : ChunkyImageStore(shape.NumComponents(), shape.ComponentSize(), shape.ComponentLength(0)) {}

// This clears the embedded store's flag, so the member destructor that follows does not free the
// buffer a second time.
ChunkyImageStore::~ChunkyImageStore() {
    mPixelStore.Deallocate();
}

// Derives the pixel stride and the embedded store's sample width from the count and component
// width, so it must run after every change to either. Four 1-byte components give an increment of
// 4 and a 32-bit pixel.
void ChunkyImageStore::ShapePixelStore() {
    int32_t pixelBytes = int32_t(mNumComponents) * mComponentSizeInBytes;
    mIncrement = uint16_t(std::min<int32_t>(pixelBytes, 0xFFFF));
    // The qualified call bypasses SimpleImageStore's override, so no buffer is released here; the
    // setters do that beforehand when the byte layout changes.
    mPixelStore.ImageStore::SetComponentSize(ClampBits(pixelBytes * 8));
    // A pixel wider than 64 bits has no sample width of its own (0xFFFF bytes
    // by the width rule); it takes exactly its bytes, so the buffer is not
    // tens of thousands of times larger than the pixels it holds.
    if (mPixelStore.mComponentSizeInBytes == 0xFFFF && mComponentSizeInBytes != 0xFFFF) {
        // Twelve 1-byte components make a 96-bit pixel, which takes 12 bytes here, so 1000 pixels
        // need 12,000 bytes rather than 65,535,000.
        mPixelStore.mComponentSizeInBytes = mIncrement;
        mPixelStore.mIncrement = mIncrement;
    }
}

size_t ChunkyImageStore::ComponentLength(uint16_t k) const {
    return k < mNumComponents ? mPixelStore.mLength : 0;
}

// The order matters: release the buffer, store the count, then reshape from the new count.
void ChunkyImageStore::SetNumComponents(uint16_t n) {
    n = std::min(n, kMaxComponents);
    if (n != mNumComponents) {
        mPixelStore.Deallocate();
        mNumComponents = n;
        ShapePixelStore();
    }
}

void ChunkyImageStore::SetComponentSize(int16_t bits) {
    // The old byte width must be compared before it is overwritten below. If it is unchanged, the
    // pixel layout is too, and the buffer stays.
    if (BytesForBits(bits) != mComponentSizeInBytes) mPixelStore.Deallocate();
    mComponentSize = bits;
    mComponentSizeInBytes = BytesForBits(bits);
    ShapePixelStore();
}

// All components share the pixels, so the index is ignored and the length changes for every one of
// them.
void ChunkyImageStore::SetComponentLength(uint16_t, size_t n) {
    mPixelStore.SetComponentLength(0, n);
}

void ChunkyImageStore::SetLength(size_t n) {
    mPixelStore.SetComponentLength(0, n);
}

int32_t ChunkyImageStore::Allocate() {
    return mPixelStore.Allocate();
}

void ChunkyImageStore::Deallocate() {
    mPixelStore.Deallocate();
}

// Component k starts k samples into the first pixel. With three 2-byte components, component 2
// starts at byte 4 and, stepping by the increment of 6, continues at 10 and 16.
uint8_t* ChunkyImageStore::ComponentBase(uint16_t k) const {
    uint8_t* base = mPixelStore.mBuffer;
    if (!base || k >= mNumComponents) return nullptr;
    return base + size_t(k) * mComponentSizeInBytes;
}

void ChunkyImageStore::GetClassName(char* buffer) const {
    WriteName(buffer, "ChunkyImageStore");
}

// The embedded store remains owned by this object. Length and buffer are held only there, so
// changes made through the pointer show up here at once.
SimpleImageStore* ChunkyImageStore::PixelStore() {
    return &mPixelStore;
}

void ChunkyImageStore::BorrowBuffer(void* buffer, size_t length) {
    mPixelStore.BorrowBuffer(buffer, length);
}

// ---------------------------------------------------------------------------
// Creation functions
// ---------------------------------------------------------------------------

SimpleImageStore* NewSimpleImageStore(int16_t componentSize, int32_t width, int32_t height) {
    return new (std::nothrow) SimpleImageStore(componentSize, AreaLength(width, height));
}

SimpleImageStore* NewSimpleImageStoreForRect(int16_t componentSize, const Rect& rect) {
    return new (std::nothrow) SimpleImageStore(componentSize, RectLength(rect));
}

// Counts above 24 are cut by the planar constructor, so callers should read NumComponents rather
// than assume the count they asked for.
ImageStore* NewImageStore(int32_t numComponents, int16_t componentSize, int32_t width, int32_t height) {
    uint16_t n = uint16_t(numComponents);
    size_t length = AreaLength(width, height);
    if (n == 1) return new (std::nothrow) SimpleImageStore(componentSize, length);
    return new (std::nothrow) PlanarImageStore(n, componentSize, length);
}

ImageStore* NewImageStoreForRect(int32_t numComponents, int16_t componentSize, const Rect& rect,
                                 bool planar) {
    uint16_t n = uint16_t(numComponents);
    size_t length = RectLength(rect);
    // With one component the planar and interleaved layouts coincide, so the planar flag has no
    // effect.
    if (n == 1) return new (std::nothrow) SimpleImageStore(componentSize, length);
    if (planar) return new (std::nothrow) PlanarImageStore(n, componentSize, length);
    return new (std::nothrow) ChunkyImageStore(n, componentSize, length);
}

// The buffer must outlive the store's use of it, and deleting the store leaves it untouched.
SimpleImageStore* WrapSimpleImageStore(int16_t componentSize, size_t length, void* buffer) {
    return new (std::nothrow) SimpleImageStore(componentSize, length, buffer);
}

ImageStore* WrapChunkyImageStore(int32_t numComponents, int16_t componentSize, size_t length, void* buffer) {
    uint16_t n = uint16_t(numComponents);
    if (n == 1) return new (std::nothrow) SimpleImageStore(componentSize, length, buffer);
    return new (std::nothrow) ChunkyImageStore(n, componentSize, length, buffer);
}

// A null table is accepted and gives a store without memory; otherwise the addresses are copied
// out, so the table itself need not outlive the call.
ImageStore* WrapPlanarImageStore(int32_t numComponents, int16_t componentSize, size_t length,
                                 void* const* buffers) {
    uint16_t n = uint16_t(numComponents);
    if (n == 1)
        return new (std::nothrow) SimpleImageStore(componentSize, length, buffers ? buffers[0] : nullptr);
    return new (std::nothrow) PlanarImageStore(n, componentSize, length, buffers);
}

} // namespace stng
