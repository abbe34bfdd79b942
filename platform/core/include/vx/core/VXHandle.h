#pragma once
// An owner for the handles of the C-style layers (images, documents, layers,
// colour profiles, metadata, streams...): it releases the handle it holds
// when it goes out of scope, so a function with many returns never releases
// by hand. Each layer names its own owner next to its release function:
//
//   using VXImageOwner = VXHandle<VXImageRef, VXImageRelease>;
//
//   VXImageOwner image(VXImageCreate(...));   // adopts the new reference
//   if (!image) return VX_LOG_EVENT(kVXErrNoMemory);
//   VXImageCopy(..., image.out());            // an out parameter
//   return image.release();                   // hands the reference on
//
// Move-only: a second reference is taken with the layer's own retain call.
// Objects that count their own references (AddRef and Release: CBaseCore,
// the shared services) have one owner for all:
//
//   VXRefOwner<VXExplorePhoto> photo;
//   catalog->readPhotoCopy(key, photo.out());

#include <utility>

template <typename T, void (*Release)(T)> class VXHandle {
public:
    VXHandle() = default;
    explicit VXHandle(T value) noexcept : mValue(value) {}
    VXHandle(const VXHandle&) = delete;
    VXHandle& operator=(const VXHandle&) = delete;
    VXHandle(VXHandle&& other) noexcept : mValue(std::exchange(other.mValue, nullptr)) {}
    VXHandle& operator=(VXHandle&& other) noexcept {
        if (this != &other) reset(std::exchange(other.mValue, nullptr));
        return *this;
    }
    ~VXHandle() { reset(); }

    T get() const noexcept { return mValue; }
    operator T() const noexcept { return mValue; }
    explicit operator bool() const noexcept { return mValue != nullptr; }
    T operator->() const noexcept { return mValue; }

    // Gives up ownership: the caller releases the handle.
    [[nodiscard]] T release() noexcept { return std::exchange(mValue, nullptr); }
    // Releases the handle held and adopts another.
    void reset(T value = nullptr) noexcept {
        T old = std::exchange(mValue, value);
        if (old) Release(old);
    }
    // For out parameters: VXFooCreate(..., owner.out()) releases what was held.
    T* out() noexcept {
        reset();
        return &mValue;
    }

private:
    T mValue = nullptr;
};

template <typename T> void VXHandleReleaseRef(T* object) {
    object->Release();
}
template <typename T> using VXRefOwner = VXHandle<T*, VXHandleReleaseRef<T>>;
