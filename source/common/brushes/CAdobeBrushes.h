#pragma once
// The reader's own objects behind the interfaces of AdobeBrushes.h.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "AdobeBrushes.h"

namespace Vigilon {

// Owns one array; setting a new array frees the old one.
template <typename T> class CPointer {
public:
    T* get() const { return mPtr.get(); }
    explicit operator bool() const { return mPtr != nullptr; }

protected:
    std::unique_ptr<T[]> mPtr;
};

template <typename T> class CAutoArrayPtr : public CPointer<T> {
public:
    void set(T* array) { this->mPtr.reset(array); }
    // A NUL-terminated copy of `count` elements.
    void assign(const T* data, size_t count) {
        T* array = new T[count + 1];
        for (size_t i = 0; i < count; ++i)
            array[i] = data[i];
        array[count] = T(0);
        set(array);
    }
};

// A growable array of counted pointers holding one reference each.
template <typename T> class CRefArray {
public:
    ~CRefArray() {
        for (T* item : mItems)
            item->Release();
    }
    // Takes over the caller's reference.
    void adopt(T* item) {
        if (mItems.size() == mItems.capacity()) mItems.reserve(mItems.size() + 10);
        mItems.push_back(item);
    }
    int32_t count() const { return static_cast<int32_t>(mItems.size()); }
    T* at(int32_t index) const {
        return index >= 0 && index < count() ? mItems[static_cast<size_t>(index)] : nullptr;
    }

private:
    std::vector<T*> mItems;
};

class CAdobeProperty : public IAdobeProperty {
public:
    CAdobeProperty() = default;
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override;
    const char16_t* GetName() override { return mName.get(); }
    int32_t GetType() override { return mKind; }
    const AdobePropertyValue* GetValue() override { return &mValue; }
    int32_t GetCount() override { return mChildren.count(); }
    bool HasChildren() override { return mChildren.count() > 0; }
    IAdobeProperty* GetChild(int32_t index) override;

    // The child at the end of `path` (segments split at "/"), searched from
    // this property's children; one reference added, or null.
    IAdobeProperty* find(const char16_t* path, size_t length, int32_t kind);

    void setName(const std::u16string& name) { mName.assign(name.data(), name.size()); }
    void setText(const std::u16string& text);
    void setKind(int32_t kind) { mKind = kind; }
    AdobePropertyValue& value() { return mValue; }
    void adoptChild(CAdobeProperty* child) { mChildren.adopt(child); }

private:
    ~CAdobeProperty() override = default;

    CAutoArrayPtr<char16_t> mName;
    int32_t mKind = -1;
    AdobePropertyValue mValue;
    CAutoArrayPtr<char16_t> mText;
    CRefArray<CAdobeProperty> mChildren;
    std::atomic<uint32_t> mRefCount{1};
};

class CAdobeBrush : public IAdobeBrush {
public:
    CAdobeBrush() = default;
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override;
    uint32_t GetTop() override { return mTop; }
    uint32_t GetLeft() override { return mLeft; }
    uint32_t GetBottom() override { return mBottom; }
    uint32_t GetRight() override { return mRight; }
    uint32_t GetWidth() override { return mRight > mLeft ? mRight - mLeft : 0; }
    uint32_t GetHeight() override { return mBottom > mTop ? mBottom - mTop : 0; }
    const char16_t* GetName() override { return mName.get(); }
    int32_t GetType() override { return mType; }
    const void* GetImage() override;
    int32_t GetPropertyCount() override { return mProperties.count(); }
    bool HasProperties() override { return mProperties.count() > 0; }
    IAdobeProperty* FindProperty(const char16_t* path, int32_t length, int32_t kind) override;
    IAdobeProperty* GetProperty(int32_t index) override;
    int32_t GetDepth() override { return mDepth; }

    void setName(const std::u16string& name) { mName.assign(name.data(), name.size()); }
    bool hasName() const { return mName.get() && mName.get()[0] != 0; }
    void setBounds(uint32_t top, uint32_t left, uint32_t bottom, uint32_t right) {
        mTop = top, mLeft = left, mBottom = bottom, mRight = right;
    }
    void setDepth(int16_t depth) { mDepth = depth; }
    void setCompression(uint8_t compression) { mCompression = compression; }
    uint8_t compression() const { return mCompression; }
    void setType(int32_t type) { mType = type; }
    // Adds a reference of its own.
    void attach(CAdobeProperty* property);
    // Decodes the tip from `data` (the bytes after the tip's header) into
    // the record of `outputKind`, taking its pixels' bytes from *budget (the
    // bytes the whole file's tips may still take). A tip that would need
    // more keeps no image, and true is answered: left out for the bound.
    bool decodeTip(const uint8_t* data, size_t size, int32_t outputKind, uint64_t* budget);

private:
    ~CAdobeBrush() override = default;

    CRefArray<CAdobeProperty> mProperties;
    // Output kind 2.
    AdobeRawImage mRaw;
    CAutoArrayPtr<uint8_t> mRawBuffer;
    // Output kind 1.
    CAutoArrayPtr<uint8_t> mBitmapBuffer;
    AdobeBitmapImage mBitmap;
    CAutoArrayPtr<uint32_t> mPalette;
    CAutoArrayPtr<char16_t> mName;
    uint32_t mTop = 0, mBottom = 0, mLeft = 0, mRight = 0;
    uint8_t mCompression = 0;
    int16_t mDepth = 0;
    int32_t mType = kAdobeBrushSampled;
    int32_t mOutputKind = -1;
    std::atomic<uint32_t> mRefCount{1};
};

class CAdobeBrushes : public IAdobeBrushes {
public:
    CAdobeBrushes() = default;
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override;
    int32_t GetCount() override { return mBrushes.count(); }
    IAdobeBrush* GetBrush(int32_t index) override;
    int32_t Reserved1() override { return 0; }
    int32_t Reserved2() override { return 0; }
    uint32_t Reserved3() override { return 0x8FFFFFFF; }

    // Takes over the caller's reference.
    void adopt(CAdobeBrush* brush) { mBrushes.adopt(brush); }
    // The first brush whose name equals `name` (borrowed), or null.
    CAdobeBrush* brushNamed(const char16_t* name) const;
    // Decodes a brush's tip within the file's bound (kAdobeMaxDecodedBytes).
    void decodeTip(CAdobeBrush* brush, const uint8_t* data, size_t size, int32_t outputKind) {
        if (brush->decodeTip(data, size, outputKind, &mDecodedLeft)) ++mLeftOut;
    }
    // Tips left without an image because the file's tips together would
    // have taken more than the bound.
    int32_t tipsLeftOut() const { return mLeftOut; }

private:
    ~CAdobeBrushes() override = default;

    CRefArray<CAdobeBrush> mBrushes;
    std::atomic<uint32_t> mRefCount{1};
    uint64_t mDecodedLeft = kAdobeMaxDecodedBytes;
    int32_t mLeftOut = 0;
};

} // namespace Vigilon
