/*
 * Moves and fills pixel samples of one, two or four bytes between image views, treating them as
 * raw bit patterns with no colour or range conversion. A caller picks a family member by sample
 * width through the getters at the end. The copying entry points then cut both views to a common
 * size and hand them to the typed DoCopy. From there data flows one component at a time, row by
 * row, using the base address, step and row offset that each view reports. Plain copies first try
 * a vector route for interleaved-to-planar layouts and fall back to the general loops when it
 * declines. Orientation is reduced to a start offset and two strides, so one loop serves all eight
 * codes.
 */
#include "stng_core/imagecopier.h"

#include <algorithm>
#include <cstring>

#include "scale_manager.h"
#include "stng_core/copy_kernels.h"

namespace stng {

namespace {

// Samples are read and written through memcpy so that a step that is not a
// multiple of the sample width (an interleaved pixel of odd size) never makes
// an unaligned typed access.
template <typename T> inline T Load(const uint8_t* p) {
    // Goes through a local of type T, so p needs no alignment. The bytes keep their stored order;
    // nothing is swapped.
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T> inline void Store(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

} // namespace

// ---------------------------------------------------------------------------
// ImageCopier
// ---------------------------------------------------------------------------

ImageCopier::~ImageCopier() = default;

// The base needs no working memory, so both rectangles are ignored. A subclass that reserves
// memory here also has to override NeedsPrepare, because users following the protocol skip this
// call when that answers false.
int32_t ImageCopier::Prepare(const Rect&, const Rect&) {
    return kStatusOK;
}

void ImageCopier::Release() {}

int32_t ImageCopier::Copy(const ImageView& source, const ImageView& destination) {
    // Each dimension is cut on its own: a 10 × 6 source with 4 samples and an 8 × 9 destination
    // with 3 samples give an 8 × 6 copy of 3 samples. DoCopy is virtual, so this same trimming
    // serves every subclass that does not override Copy.
    int32_t height = std::min(source.Height(), destination.Height());
    int32_t width = std::min(source.Width(), destination.Width());
    uint16_t count = std::min(source.SamplesPerPixel(), destination.SamplesPerPixel());
    ImageView src = ImageView::CopyIfSameSize(source, width, height, count);
    ImageView dst = ImageView::CopyIfSameSize(destination, width, height, count);
    return DoCopy(src, dst);
}

bool ImageCopier::IsDeletable() const {
    // False is the right answer for the static instances handed out below, since deleting an
    // object that did not come from new is undefined. A subclass that answers true must be
    // allocated with new.
    return false;
}

bool ImageCopier::NeedsPrepare() const {
    return false;
}

void ReleaseCopier(ImageCopier* copier) {
    // A null pointer is accepted and ignored. After the call the caller must treat the pointer as
    // gone unless it knows that the copier is shared.
    if (copier && copier->IsDeletable()) delete copier;
}

const ScaleGlobalOptions& CopierOptions(const ScaleGlobalOptions* snapshot) {
    // The result is a reference to the snapshot itself, not a duplicate, so it stays valid no
    // longer than the snapshot does.
    return snapshot ? *snapshot : GlobalScaleOptions();
}

int32_t NullImageCopier::DoCopy(const ImageView&, const ImageView&) {
    // Reports success with the destination untouched, so a caller cannot tell from the status that
    // the sample width had no typed copier.
    return kStatusOK;
}

namespace {

// Three or four channels between interleaved pixels (the channels adjacent,
// in order) and one plane per channel, either way, in separate stores: the
// leading columns of each row by the vector loops, the rest sample by
// sample. False, having copied nothing, for any other layout.
template <typename T>
bool CopyInterleaving(const ImageView& source, const ImageView& destination, int32_t rows, int32_t columns,
                      uint16_t samples) {
    // Views on the same storage are declined here and go through the general loops instead. So do
    // four-byte samples, for which the row kernels are not called.
    if ((samples != 3 && samples != 4) || sizeof(T) > 2 || source.Storage() == destination.Storage())
        return false;
    const ViewWalk sw = source.Walk();
    const ViewWalk dw = destination.Walk();
    const ptrdiff_t bytes = ptrdiff_t(sizeof(T));
    const uint8_t* s0[4] = {};
    uint8_t* d0[4] = {};
    // Interleaved needs two things: a step of exactly one whole pixel, and, checked in the loop
    // below, component i lying i samples after component 0. For three 16-bit samples that means a
    // step of 6 and offsets 0, 2 and 4. A reversed channel order has the right step but fails the
    // offsets.
    bool sourceInterleaved = sw.step == bytes * samples, destinationInterleaved = dw.step == bytes * samples;
    for (uint16_t i = 0; i < samples; ++i) {
        s0[i] = source.ComponentAddress(i);
        d0[i] = destination.ComponentAddress(i);
        // One missing plane rejects the whole fast route, before any byte is written. The general
        // loops can then still copy the components that do exist.
        if (!s0[i] || !d0[i]) return false;
        sourceInterleaved = sourceInterleaved && s0[i] == s0[0] + bytes * i;
        destinationInterleaved = destinationInterleaved && d0[i] == d0[0] + bytes * i;
    }
    // At most one of the two can hold: split needs a destination step of one sample, merge a
    // destination step of three or four.
    const bool split = sourceInterleaved && dw.step == bytes;
    const bool merge = destinationInterleaved && sw.step == bytes;
    if (!split && !merge) return false;
    for (int32_t r = 0; r < rows; ++r) {
        const uint8_t* s[4] = {};
        uint8_t* d[4] = {};
        for (uint16_t i = 0; i < samples; ++i) {
            s[i] = s0[i] + sw.Offset(r, 0);
            d[i] = d0[i] + dw.Offset(r, 0);
        }
        // The interleaved side is passed as a single pointer because its channels were proven
        // adjacent; the planar side needs one pointer per channel. The kernel returns how many
        // leading columns it finished, which may be fewer than asked.
        const int32_t done = split ? kernels::DeinterleaveRow(s[0], d, samples, int32_t(bytes), columns)
                                   : kernels::InterleaveRow(s, d[0], samples, int32_t(bytes), columns);
        // Finishes the row from column done onwards. If the kernel handled 16 of 19 columns, this
        // copies columns 16 to 18. Using each side's own step makes the same loop fit both split
        // and merge.
        for (uint16_t i = 0; i < samples; ++i)
            for (int32_t c = done; c < columns; ++c)
                Store<T>(d[i] + ptrdiff_t(c) * dw.step, Load<T>(s[i] + ptrdiff_t(c) * sw.step));
    }
    return true;
}

} // namespace

template <typename T>
int32_t ImageCopierTemplate<T>::DoCopy(const ImageView& source, const ImageView& destination) {
    // Copy() makes the views agree; the minimums guard direct callers.
    const int32_t rows = std::min(source.Height(), destination.Height());
    const int32_t columns = std::min(source.Width(), destination.Width());
    const uint16_t samples = std::min(source.SamplesPerPixel(), destination.SamplesPerPixel());
    // Must come before the row copy below, where a negative column count converted to size_t would
    // become an enormous length.
    if (rows <= 0 || columns <= 0) return kStatusOK;
    const ViewWalk sw = source.Walk();
    const ViewWalk dw = destination.Walk();
    if (CopyInterleaving<T>(source, destination, rows, columns, samples)) return kStatusOK;
    for (uint16_t i = 0; i < samples; ++i) {
        const uint8_t* s0 = source.ComponentAddress(i);
        uint8_t* d0 = destination.ComponentAddress(i);
        // A component without an address on either side is skipped and the rest are still copied;
        // the status stays OK.
        if (!s0 || !d0) continue;
        for (int32_t r = 0; r < rows; ++r) {
            const uint8_t* s = s0 + sw.Offset(r, 0);
            uint8_t* d = d0 + dw.Offset(r, 0);
            // When samples are packed on both sides a row is one contiguous block and moves in a
            // single call. memmove is used rather than memcpy because it allows the two ranges of
            // a row to overlap.
            if (sw.step == ptrdiff_t(sizeof(T)) && dw.step == ptrdiff_t(sizeof(T))) {
                std::memmove(d, s, size_t(columns) * sizeof(T));
                continue;
            }
            for (int32_t c = 0; c < columns; ++c) {
                Store<T>(d + ptrdiff_t(c) * dw.step, Load<T>(s + ptrdiff_t(c) * sw.step));
            }
        }
    }
    return kStatusOK;
}

// ---------------------------------------------------------------------------
// Element copiers and fillers
// ---------------------------------------------------------------------------

Copier::~Copier() = default;

template <typename T>
void CopierTemplate<T>::Copy(const void* source, ptrdiff_t sourceStep, void* destination,
                             ptrdiff_t destinationStep, size_t count) const {
    // Steps are signed byte counts, not sample counts. With 16-bit samples, a source step of 6 and
    // a destination step of 2 gather one channel of a three-channel row into a packed run. A
    // source step of 0 repeats one sample. Elements are moved in ascending order, so with
    // overlapping ranges a later read sees earlier writes.
    if (!source || !destination) return;
    const uint8_t* s = static_cast<const uint8_t*>(source);
    uint8_t* d = static_cast<uint8_t*>(destination);
    for (size_t j = 0; j < count; ++j)
        Store<T>(d + ptrdiff_t(j) * destinationStep, Load<T>(s + ptrdiff_t(j) * sourceStep));
}

Filler::~Filler() = default;

template <typename T>
int32_t FillerTemplate<T>::Fill(int32_t value, void* destination, ptrdiff_t step, size_t count) const {
    if (!destination) return kStatusOK;
    // Keeps the low bits of the value: for 8-bit samples 300 (0x12C) becomes 44 (0x2C), and -1
    // becomes all ones at every width.
    const T v = static_cast<T>(static_cast<uint32_t>(value));
    uint8_t* d = static_cast<uint8_t*>(destination);
    for (size_t j = 0; j < count; ++j)
        Store<T>(d + ptrdiff_t(j) * step, v);
    return kStatusOK;
}

ImageFiller::~ImageFiller() = default;

template <typename T> void ImageFillerTemplate<T>::Fill(int32_t value, const ImageView& view) const {
    const T v = static_cast<T>(static_cast<uint32_t>(value));
    const ViewWalk w = view.Walk();
    // Every component receives the same value. Writes land just on the sample positions the walk
    // reaches, so padding at the end of a row keeps its contents.
    if (w.rows <= 0 || w.columns <= 0) return;
    for (uint16_t i = 0; i < view.SamplesPerPixel(); ++i) {
        uint8_t* d0 = view.ComponentAddress(i);
        if (!d0) continue;
        for (int32_t r = 0; r < w.rows; ++r) {
            uint8_t* d = d0 + w.Offset(r, 0);
            for (int32_t c = 0; c < w.columns; ++c)
                Store<T>(d + ptrdiff_t(c) * w.step, v);
        }
    }
}

// ---------------------------------------------------------------------------
// Directional copiers
// ---------------------------------------------------------------------------

int32_t DirectionVerticalMirror(int32_t direction) {
    // Flipping the rows replaces source row y by H-1-y, which pairs the codes 0/2, 1/3, 4/5 and
    // 6/7. For example, code 4 reads (r, s) and its partner 5 reads (r, H-1-s). Applying the
    // function twice gives the original code, and a code outside 0 to 7 comes back unchanged.
    switch (direction) {
    case 0:
        return 2;
    case 2:
        return 0;
    case 1:
        return 3;
    case 3:
        return 1;
    case 4:
        return 5;
    case 5:
        return 4;
    case 6:
        return 7;
    case 7:
        return 6;
    default:
        return direction;
    }
}

DirectionalImageCopier::~DirectionalImageCopier() = default;

int32_t DirectionalImageCopier::Copy(const ImageView& source, int32_t direction,
                                     const ImageView& destination) const {
    if (direction < 0 || direction > 7) return kStatusOK;
    const uint16_t count = std::min(source.SamplesPerPixel(), destination.SamplesPerPixel());
    const int32_t sw = source.Width(), sh = source.Height();
    int32_t partW, partH, dstW, dstH;
    if (!DirectionSwapsAxes(direction)) {
        partW = std::min(sw, destination.Width());
        partH = std::min(sh, destination.Height());
        dstW = partW;
        dstH = partH;
    } else {
        // With the axes swapped, a destination row runs along a source column, so source width is
        // limited by destination height and source height by destination width.
        partW = std::min(sw, destination.Height());
        partH = std::min(sh, destination.Width());
        dstW = partH;
        dstH = partW;
    }
    // The source corner that lands at the destination's top-left.
    const bool fromBottom = direction == 2 || direction == 3 || direction == 5 || direction == 7;
    const bool fromRight = direction == 1 || direction == 3 || direction == 6 || direction == 7;
    // When the source is larger than needed, the part kept must contain the pixel that lands at
    // the destination's top-left. Turning a 10 × 6 source clockwise (code 5) into a 4 × 5
    // destination needs a part 5 wide and 4 high, taken from the bottom-left: top = 6 - 4 = 2,
    // left = 0.
    const int32_t top = fromBottom && sh > partH ? sh - partH : 0;
    const int32_t left = fromRight && sw > partW ? sw - partW : 0;
    ImageView src = source;
    if (sw != partW || sh != partH || source.SamplesPerPixel() != count)
        src = source.OffsetView(Rect{top, left, top + partH, left + partW}, count);
    ImageView dst = ImageView::CopyIfSameSize(destination, dstW, dstH, count);
    return DoCopy(src, direction, dst);
}

template <typename T>
int32_t DirectionalImageCopierTemplate<T>::DoCopy(const ImageView& source, int32_t direction,
                                                  const ImageView& destination) const {
    if (direction < 0 || direction > 7) return kStatusOK;
    const ptrdiff_t W = source.Width(), H = source.Height();
    // Returns before W - 1 or H - 1 could turn a start offset negative for an empty source.
    if (W <= 0 || H <= 0) return kStatusOK;
    const ptrdiff_t c = source.BytesPerPixel();
    const ptrdiff_t d = source.RowBytes();
    // Offsets are taken from the source's lowest row address; with the rows
    // stored bottom-up that row is the image's last, so the memory is read
    // with the vertically mirrored code.
    const int32_t code = source.RowInversion() ? DirectionVerticalMirror(direction) : direction;
    // start is the byte offset of the source sample for the destination's first pixel, step the
    // move per destination column and rowStride the move per destination row. Take code 5 with W =
    // 3, H = 2, c = 1, d = 4: start = 4, step = -4, rowStride = 1. The three output rows then read
    // offsets 4, 0, then 5, 1, then 6, 2.
    ptrdiff_t start = 0, step = 0, rowStride = 0;
    ptrdiff_t rows = H, columns = W;
    switch (code) {
    case 0:
        start = 0;
        step = c;
        rowStride = d;
        break;
    case 1:
        start = (W - 1) * c;
        step = -c;
        rowStride = d;
        break;
    case 2:
        start = (H - 1) * d;
        step = c;
        rowStride = -d;
        break;
    case 3:
        start = (W - 1) * c + (H - 1) * d;
        step = -c;
        rowStride = -d;
        break;
    case 4:
        start = 0;
        step = d;
        rowStride = c;
        break;
    case 5:
        start = (H - 1) * d;
        step = -d;
        rowStride = c;
        break;
    case 6:
        start = (W - 1) * c;
        step = d;
        rowStride = -c;
        break;
    case 7:
        start = (W - 1) * c + (H - 1) * d;
        step = -d;
        rowStride = -c;
        break;
    }
    // Testing code gives the same answer as testing direction, since the vertical mirror never
    // moves a code between the 0 to 3 and 4 to 7 groups.
    if (DirectionSwapsAxes(code)) {
        rows = W;
        columns = H;
    }
    // The destination is written by the plain walk; a smaller destination
    // (direct callers) bounds the copy.
    const ViewWalk dw = destination.Walk();
    const ptrdiff_t outRows = std::min<ptrdiff_t>(rows, dw.rows);
    const ptrdiff_t outColumns = std::min<ptrdiff_t>(columns, dw.columns);
    const uint16_t samples = std::min(source.SamplesPerPixel(), destination.SamplesPerPixel());
    for (uint16_t i = 0; i < samples; ++i) {
        const uint8_t* s0 = source.ComponentAddress(i);
        uint8_t* d0 = destination.ComponentAddress(i);
        if (!s0 || !d0) continue;
        for (ptrdiff_t r = 0; r < outRows; ++r) {
            const ptrdiff_t srcRow = start + r * rowStride;
            // Only the source side carries the orientation. The destination's own row order is
            // left to its walk, so inverting it here as well would flip the result twice.
            uint8_t* out = d0 + dw.Offset(int32_t(r), 0);
            for (ptrdiff_t k = 0; k < outColumns; ++k)
                Store<T>(out + k * dw.step, Load<T>(s0 + srcRow + k * step));
        }
    }
    return kStatusOK;
}

// ---------------------------------------------------------------------------
// Instantiations and shared instances
// ---------------------------------------------------------------------------

template class ImageCopierTemplate<uint8_t>;
// The template bodies live in this source file and the header declares these instantiations
// extern, so another sample type needs an entry in both places as well as a case in
// SharedInstance.
template class ImageCopierTemplate<uint16_t>;
template class ImageCopierTemplate<uint32_t>;
template class CopierTemplate<uint8_t>;
template class CopierTemplate<uint16_t>;
template class CopierTemplate<uint32_t>;
template class FillerTemplate<uint8_t>;
template class FillerTemplate<uint16_t>;
template class FillerTemplate<uint32_t>;
template class ImageFillerTemplate<uint8_t>;
template class ImageFillerTemplate<uint16_t>;
template class ImageFillerTemplate<uint32_t>;
template class DirectionalImageCopierTemplate<uint8_t>;
template class DirectionalImageCopierTemplate<uint16_t>;
template class DirectionalImageCopierTemplate<uint32_t>;

namespace {

// One instance of each member for the whole process; all are stateless.
template <typename Base, typename Null, template <typename> class Member>
Base* SharedInstance(uint16_t bytesPerComponent) {
    // Function-local statics are built on the first call, with initialisation that C++ makes
    // thread-safe. Each family instantiates its own copy of this function and so has its own four
    // objects.
    static Null null;
    static Member<uint8_t> m8;
    static Member<uint16_t> m16;
    static Member<uint32_t> m32;
    switch (bytesPerComponent) {
    case 1:
        return &m8;
    case 2:
        return &m16;
    case 4:
        return &m32;
    // Widths such as 0, 3 or 8 get the null member, so the getters never return a null pointer and
    // callers can use the result unchecked.
    default:
        return &null;
    }
}

} // namespace

const Copier* GetCopier(uint16_t bytesPerComponent) {
    // The object belongs to this function's static storage; callers borrow it and must not delete
    // it. The same holds for the other getters.
    return SharedInstance<Copier, NullCopier, CopierTemplate>(bytesPerComponent);
}

ImageCopier* GetImageCopier(uint16_t bytesPerComponent) {
    return SharedInstance<ImageCopier, NullImageCopier, ImageCopierTemplate>(bytesPerComponent);
}

const DirectionalImageCopier* GetDirectionalImageCopier(uint16_t bytesPerComponent) {
    return SharedInstance<DirectionalImageCopier, NullDirectionalImagerCopier,
                          DirectionalImageCopierTemplate>(bytesPerComponent);
}

const Filler* GetFiller(uint16_t bytesPerComponent) {
    return SharedInstance<Filler, NullFiller, FillerTemplate>(bytesPerComponent);
}

const ImageFiller* GetImageFiller(uint16_t bytesPerComponent) {
    return SharedInstance<ImageFiller, NullImageFiller, ImageFillerTemplate>(bytesPerComponent);
}

} // namespace stng
