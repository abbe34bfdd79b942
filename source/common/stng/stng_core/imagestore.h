#pragma once
// Image stores: the memory that holds an image's samples, component by
// component. A store knows nothing of rows and columns (that is the view's
// business, imageview.h), only of components, their lengths in samples, the
// width of one sample and the distance between successive samples.
//
// Lengths and byte counts are 64-bit so a plane larger than 4 GiB is either
// allocated whole or refused with status 1; a product never wraps into a
// smaller request. A store frees only memory it allocated itself; borrowed
// buffers stay the caller's.
//
// Stores are not copyable. The shape constructors take `const ImageStore&`;
// to take the shape of a store of the same class, pass it as ImageStore
// (`PlanarImageStore b(static_cast<const ImageStore&>(a))`).
//
// Rebinding a store to other caller buffers (one per run): set the component
// count and size first, then BorrowBuffer(s); the setters release (or drop)
// whatever the store held before.

#include <cstddef>
#include <cstdint>

#include "stng_core/platformtypes.h"

namespace stng {

// Most components any store or view carries.
inline constexpr uint16_t kMaxComponents = 24;

// Internal status numbers of stores (0 success).
enum : int32_t {
    kStoreNoMemory = kStatusNoMemory, // 1: allocation failed or the size is beyond what can be addressed
};

class ImageStore {
public:
    // 1 component of 8 bits.
    ImageStore();
    // n components of 8 bits.
    explicit ImageStore(uint16_t numComponents);
    // n components of the given size in bits (negative: signed samples).
    ImageStore(uint16_t numComponents, int16_t componentSize);

    virtual ~ImageStore();

    ImageStore(const ImageStore&) = delete;
    ImageStore& operator=(const ImageStore&) = delete;

    // Samples of component k; 0 when k is not a component of the store.
    virtual size_t ComponentLength(uint16_t k) const = 0;
    virtual void SetNumComponents(uint16_t n);
    virtual void SetComponentSize(int16_t bits);
    virtual void SetComponentLength(uint16_t k, size_t n) = 0;
    // Sets the length of every component.
    virtual void SetLength(size_t n) = 0;
    // Obtains the sample memory (not cleared). 0, or 1 when it could not be had.
    virtual int32_t Allocate() = 0;
    // Releases memory the store owns; borrowed memory is only dropped.
    virtual void Deallocate() = 0;
    // Address of the first sample of component k (null when there is none).
    virtual uint8_t* ComponentBase(uint16_t k) const = 0;
    // Copies samples component by component from the source (shorter length
    // per component; samples taken to have this store's width).
    virtual void CopyFrom(const ImageStore& source);
    // Sets every sample of every component to the value (truncated to the width).
    virtual void Fill(int32_t value);
    virtual void DebugDump(int32_t indent) const;
    // Writes the class name into a buffer of at least 32 bytes.
    virtual void GetClassName(char* buffer) const;

    uint16_t NumComponents() const { return mNumComponents; }
    int16_t ComponentSize() const { return mComponentSize; }
    uint16_t ComponentSizeInBytes() const { return mComponentSizeInBytes; }
    uint16_t Increment() const { return mIncrement; }

    // Value range of this store's component size.
    int32_t MinSampleValue() const { return MinSampleValue(mComponentSize); }
    int32_t MaxSampleValue() const { return MaxSampleValue(mComponentSize); }
    // Value range of a component size: unsigned n gives 0 .. 2^n - 1, signed
    // -n gives -(2^(n-1) - 1) .. 2^(n-1) - 1. Saturated to 32-bit.
    static int32_t MinSampleValue(int16_t componentSize);
    static int32_t MaxSampleValue(int16_t componentSize);

protected:
    uint16_t mNumComponents;
    int16_t mComponentSize;
    uint16_t mComponentSizeInBytes;
    uint16_t mIncrement;
};

// One component in one contiguous buffer.
class SimpleImageStore : public ImageStore {
public:
    SimpleImageStore();
    explicit SimpleImageStore(int16_t componentSize);
    SimpleImageStore(int16_t componentSize, size_t length);
    // Borrows the buffer: the store never frees it.
    SimpleImageStore(int16_t componentSize, size_t length, void* buffer);
    // Shape of another store: its component size and the length of its component 0.
    explicit SimpleImageStore(const ImageStore& shape);
    ~SimpleImageStore() override;

    size_t ComponentLength(uint16_t k) const override;
    void SetNumComponents(uint16_t n) override;
    void SetComponentSize(int16_t bits) override;
    void SetComponentLength(uint16_t k, size_t n) override;
    void SetLength(size_t n) override;
    int32_t Allocate() override;
    void Deallocate() override;
    uint8_t* ComponentBase(uint16_t k) const override;
    void GetClassName(char* buffer) const override;

    // Drops (or frees, when owned) the present buffer and borrows another.
    void BorrowBuffer(void* buffer, size_t length);

    size_t Length() const { return mLength; }
    uint8_t* Buffer() const { return mBuffer; }
    bool OwnsBuffer() const { return mOwnsBuffer != 0; }

protected:
    size_t mLength = 0;
    uint8_t* mBuffer = nullptr;
    int32_t mOwnsBuffer = 0;

    friend class ChunkyImageStore;
};

// A scratch buffer that only grows (Reserve); freed by Deallocate or destruction.
class TemporaryImageStore : public SimpleImageStore {
public:
    TemporaryImageStore();
    explicit TemporaryImageStore(int16_t componentSize);
    TemporaryImageStore(int16_t componentSize, size_t length);
    TemporaryImageStore(int16_t componentSize, size_t length, void* buffer);
    explicit TemporaryImageStore(const ImageStore& shape);
    // Length = the rectangle's area (0 when empty).
    TemporaryImageStore(int16_t componentSize, const Rect& rect);

    int32_t Allocate() override;
    void Deallocate() override;
    void GetClassName(char* buffer) const override;
    // Makes room for the rectangle's area; keeps a larger buffer. 0 or 1.
    virtual int32_t Reserve(const Rect& rect);

    size_t Capacity() const { return mCapacity; }

protected:
    size_t mCapacity = 0;
};

// Up to 24 components, each in a buffer of its own.
class PlanarImageStore : public ImageStore {
public:
    PlanarImageStore();
    explicit PlanarImageStore(uint16_t numComponents);
    PlanarImageStore(uint16_t numComponents, int16_t componentSize);
    PlanarImageStore(uint16_t numComponents, int16_t componentSize, size_t length);
    // Borrows numComponents buffers.
    PlanarImageStore(uint16_t numComponents, int16_t componentSize, size_t length, void* const* buffers);
    // Shape of another store: its component count, size and lengths.
    explicit PlanarImageStore(const ImageStore& shape);
    ~PlanarImageStore() override;

    size_t ComponentLength(uint16_t k) const override;
    void SetNumComponents(uint16_t n) override;
    void SetComponentSize(int16_t bits) override;
    void SetComponentLength(uint16_t k, size_t n) override;
    void SetLength(size_t n) override;
    int32_t Allocate() override;
    void Deallocate() override;
    uint8_t* ComponentBase(uint16_t k) const override;
    void DebugDump(int32_t indent) const override;
    void GetClassName(char* buffer) const override;

    // Drops (or frees, when owned) the present buffers and borrows numComponents
    // others, every one of the given length; the component count becomes
    // numComponents (at most 24).
    void BorrowBuffers(uint16_t numComponents, size_t length, void* const* buffers);

    bool OwnsBuffers() const { return mOwnsBuffers != 0; }

protected:
    size_t mLengths[kMaxComponents] = {};
    uint8_t* mBuffers[kMaxComponents] = {};
    int32_t mOwnsBuffers = 0;
};

// All components of a pixel side by side in one buffer. The embedded pixel
// store holds whole pixels: its component size is n × bytes × 8 bits.
class ChunkyImageStore : public ImageStore {
public:
    ChunkyImageStore();
    explicit ChunkyImageStore(uint16_t numComponents);
    ChunkyImageStore(uint16_t numComponents, int16_t componentSize);
    ChunkyImageStore(uint16_t numComponents, int16_t componentSize, size_t length);
    // Borrows one buffer of length pixels.
    ChunkyImageStore(uint16_t numComponents, int16_t componentSize, size_t length, void* buffer);
    explicit ChunkyImageStore(const ImageStore& shape);
    ~ChunkyImageStore() override;

    size_t ComponentLength(uint16_t k) const override;
    void SetNumComponents(uint16_t n) override;
    void SetComponentSize(int16_t bits) override;
    void SetComponentLength(uint16_t k, size_t n) override;
    void SetLength(size_t n) override;
    int32_t Allocate() override;
    void Deallocate() override;
    uint8_t* ComponentBase(uint16_t k) const override;
    void GetClassName(char* buffer) const override;
    virtual SimpleImageStore* PixelStore();

    // Drops (or frees, when owned) the present buffer and borrows another of
    // length pixels.
    void BorrowBuffer(void* buffer, size_t length);

protected:
    void ShapePixelStore();
    SimpleImageStore mPixelStore;
};

// Creation functions: each returns a new store the caller deletes (null when
// memory is short); none allocates sample memory.
SimpleImageStore* NewSimpleImageStore(int16_t componentSize, int32_t width, int32_t height);
SimpleImageStore* NewSimpleImageStoreForRect(int16_t componentSize, const Rect& rect);
// A simple store when n is 1, else a planar store.
ImageStore* NewImageStore(int32_t numComponents, int16_t componentSize, int32_t width, int32_t height);
// A simple store when n is 1; else planar or interleaved as asked.
ImageStore* NewImageStoreForRect(int32_t numComponents, int16_t componentSize, const Rect& rect, bool planar);
SimpleImageStore* WrapSimpleImageStore(int16_t componentSize, size_t length, void* buffer);
ImageStore* WrapChunkyImageStore(int32_t numComponents, int16_t componentSize, size_t length, void* buffer);
ImageStore* WrapPlanarImageStore(int32_t numComponents, int16_t componentSize, size_t length,
                                 void* const* buffers);

} // namespace stng
