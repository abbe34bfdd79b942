#pragma once
// Copiers and fillers. Every step that moves pixels from one view into another
// (plain copies, colour translators, filters, scalers) is an ImageCopier and
// is driven through the same seven operations. This header also holds the
// element copiers and fillers the stores use, the view fillers, and the
// copiers that rotate or mirror while they copy.
//
// Each family has one shared, stateless instance per sample width (1, 2 and
// 4 bytes) plus a null member for any other width; the Get… functions hand
// them out. Shared instances live for the whole process and answer
// IsDeletable() with false.

#include <cstddef>
#include <cstdint>

#include "stng_core/imageview.h"
#include "stng_core/platformtypes.h"

struct ScaleGlobalOptions;

namespace stng {

// ---------------------------------------------------------------------------
// ImageCopier: the interface of every copy step of the engine.
//
// Users: if NeedsPrepare(), Prepare(source rect, destination rect) and stop on
// a non-zero status; Copy() once or more; Release(); ReleaseCopier() (deletes
// the copier when IsDeletable()). Working memory reserved by Prepare only
// grows between copies and is freed by Release.
// ---------------------------------------------------------------------------
class ImageCopier {
public:
    ImageCopier() = default;

    // The copy proper, on views already made to agree.
    virtual int32_t DoCopy(const ImageView& source, const ImageView& destination) = 0;
    virtual ~ImageCopier();
    // Reserves the working memory a copy of these sizes needs. Base: 0.
    virtual int32_t Prepare(const Rect& sourceRect, const Rect& destinationRect);
    // Frees what Prepare reserved. Base: nothing.
    virtual void Release();
    // Cuts both views to their common width, height and sample count, then DoCopy.
    virtual int32_t Copy(const ImageView& source, const ImageView& destination);
    // True when the object was made for its user, who deletes it after use.
    virtual bool IsDeletable() const;
    // True when Prepare must run before Copy (and Release after the last one).
    virtual bool NeedsPrepare() const;
    // The job's snapshot of the global options, which outlives the copier.
    // Copiers that read options use it instead of the live process-wide
    // object; those never given one fall back to that object. Base: ignored.
    virtual void SetOptions(const ScaleGlobalOptions* options) { (void)options; }

    ImageCopier(const ImageCopier&) = delete;
    ImageCopier& operator=(const ImageCopier&) = delete;

    int16_t ComponentIndex() const { return mComponentIndex; }
    void SetComponentIndex(int16_t index) { mComponentIndex = index; }

protected:
    // The component of a larger job this copier works on; -1 for none.
    int16_t mComponentIndex = -1;
};

// Deletes the copier when it says IsDeletable (shared instances stay).
void ReleaseCopier(ImageCopier* copier);

// The options a copier reads: the job's snapshot it was given with
// SetOptions, or the process-wide object when it was given none (a copier
// used outside a job).
const ScaleGlobalOptions& CopierOptions(const ScaleGlobalOptions* snapshot);

class NullImageCopier : public ImageCopier {
public:
    int32_t DoCopy(const ImageView& source, const ImageView& destination) override;
};

// Plain copy of samples of type T (uint8_t, uint16_t, uint32_t).
template <typename T> class ImageCopierTemplate : public ImageCopier {
public:
    int32_t DoCopy(const ImageView& source, const ImageView& destination) override;
};

// ---------------------------------------------------------------------------
// Element copiers: count samples, each side advancing by its own byte step.
// ---------------------------------------------------------------------------
class Copier {
public:
    virtual ~Copier();
    virtual void Copy(const void* source, ptrdiff_t sourceStep, void* destination, ptrdiff_t destinationStep,
                      size_t count) const = 0;
};

class NullCopier : public Copier {
public:
    void Copy(const void*, ptrdiff_t, void*, ptrdiff_t, size_t) const override {}
};

template <typename T> class CopierTemplate : public Copier {
public:
    void Copy(const void* source, ptrdiff_t sourceStep, void* destination, ptrdiff_t destinationStep,
              size_t count) const override;
};

// ---------------------------------------------------------------------------
// Element fillers: the value (truncated to the sample width) count times.
// ---------------------------------------------------------------------------
class Filler {
public:
    virtual ~Filler();
    virtual int32_t Fill(int32_t value, void* destination, ptrdiff_t step, size_t count) const = 0;
};

class NullFiller : public Filler {
public:
    int32_t Fill(int32_t, void*, ptrdiff_t, size_t) const override { return 0; }
};

template <typename T> class FillerTemplate : public Filler {
public:
    int32_t Fill(int32_t value, void* destination, ptrdiff_t step, size_t count) const override;
};

// ---------------------------------------------------------------------------
// View fillers: the value into every sample of the view.
// ---------------------------------------------------------------------------
class ImageFiller {
public:
    virtual ~ImageFiller();
    virtual void Fill(int32_t value, const ImageView& view) const = 0;
};

class NullImageFiller : public ImageFiller {
public:
    void Fill(int32_t, const ImageView&) const override {}
};

template <typename T> class ImageFillerTemplate : public ImageFiller {
public:
    void Fill(int32_t value, const ImageView& view) const override;
};

// ---------------------------------------------------------------------------
// Directional copiers: copy with one of eight orientations. The destination
// pixel at column s, row r comes from source pixel (x, y) of a W × H source:
//   0 unchanged (s, r)            4 transposed (r, s)
//   1 mirrored left-right (W-1-s, r)   5 turned 90° clockwise (r, H-1-s)
//   2 mirrored top-bottom (s, H-1-r)   6 turned 90° counter-clockwise (W-1-r, s)
//   3 turned 180° (W-1-s, H-1-r)  7 transposed across the other diagonal (W-1-r, H-1-s)
// Codes 4 to 7 swap width and height; codes above 7 copy nothing.
// ---------------------------------------------------------------------------
enum : int32_t {
    kDirectionUnchanged = 0,
    kDirectionMirrorHorizontal = 1,
    kDirectionMirrorVertical = 2,
    kDirectionRotate180 = 3,
    kDirectionTranspose = 4,
    kDirectionRotate90CW = 5,
    kDirectionRotate90CCW = 6,
    kDirectionTransverse = 7,
};

// 4 ≤ code ≤ 7.
inline bool DirectionSwapsAxes(int32_t direction) {
    return direction >= 4 && direction <= 7;
}
// code ≥ 4 (also true for the codes above 7 that copy nothing).
inline bool DirectionIsTransposing(int32_t direction) {
    return direction >= 4;
}
// The code that reads the same pixels when the rows are stored the other way up.
int32_t DirectionVerticalMirror(int32_t direction);

class DirectionalImageCopier {
public:
    virtual int32_t DoCopy(const ImageView& source, int32_t direction,
                           const ImageView& destination) const = 0;
    virtual ~DirectionalImageCopier();
    // Cuts the source to the corner that lands at the destination's top-left
    // and the destination to the matching size, then DoCopy.
    virtual int32_t Copy(const ImageView& source, int32_t direction, const ImageView& destination) const;
    // Capability bits for future users; none are defined.
    virtual int32_t Capabilities() const { return 0; }
};

class NullDirectionalImagerCopier : public DirectionalImageCopier {
public:
    int32_t DoCopy(const ImageView&, int32_t, const ImageView&) const override { return 0; }
};
using NullDirectionalImageCopier = NullDirectionalImagerCopier;

template <typename T> class DirectionalImageCopierTemplate : public DirectionalImageCopier {
public:
    int32_t DoCopy(const ImageView& source, int32_t direction, const ImageView& destination) const override;
};

// ---------------------------------------------------------------------------
// Shared instances by bytes per component: 1 → uint8_t, 2 → uint16_t,
// 4 → uint32_t, anything else → the null member.
// ---------------------------------------------------------------------------
const Copier* GetCopier(uint16_t bytesPerComponent);
ImageCopier* GetImageCopier(uint16_t bytesPerComponent);
const DirectionalImageCopier* GetDirectionalImageCopier(uint16_t bytesPerComponent);
const Filler* GetFiller(uint16_t bytesPerComponent);
const ImageFiller* GetImageFiller(uint16_t bytesPerComponent);

extern template class ImageCopierTemplate<uint8_t>;
extern template class ImageCopierTemplate<uint16_t>;
extern template class ImageCopierTemplate<uint32_t>;
extern template class CopierTemplate<uint8_t>;
extern template class CopierTemplate<uint16_t>;
extern template class CopierTemplate<uint32_t>;
extern template class FillerTemplate<uint8_t>;
extern template class FillerTemplate<uint16_t>;
extern template class FillerTemplate<uint32_t>;
extern template class ImageFillerTemplate<uint8_t>;
extern template class ImageFillerTemplate<uint16_t>;
extern template class ImageFillerTemplate<uint32_t>;
extern template class DirectionalImageCopierTemplate<uint8_t>;
extern template class DirectionalImageCopierTemplate<uint16_t>;
extern template class DirectionalImageCopierTemplate<uint32_t>;

} // namespace stng
