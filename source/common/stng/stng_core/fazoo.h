#pragma once
// FAZOO<T>: the fast, edge-directed two-times interpolator behind the
// FazooScaler. Per doubling it makes two passes over the source: the first
// classifies every interior sample along its row and its column (which side
// of the sample lies across an edge, and how strong the edge is) into two
// byte maps; the second writes the four outputs of each interior sample from
// a flat prediction, an edge estimate corrected to keep the sample's mean
// inside its neighbours' ranges, or a blend of the two, by the strength.
// A frame of 2 samples along every edge is doubled bilinearly, sources whose
// smaller side is 2 to 5 samples bilinearly as a whole, a side of 1 by
// replication. No search, fixed integer work per sample.
//
// The thresholds (10, the shift of 6, the strength limit 8) are in sample
// units and the same for 8- and 16-bit samples, so 16-bit sources reach the
// full edge strength at much smaller relative contrasts.

#include <cstddef>
#include <cstdint>

#include "stng_core/imageview.h"

namespace stng {

// Classes of one line of five samples (a, b, c, d, e) after classification.
enum : uint8_t {
    kFazooFirstSide = 0,                      // only b is used: d lies across an edge
    kFazooSecondSide = 1,                     // only d is used
    kFazooNoTransition = kStatusNoTransition, // 4
};

struct FazooLineClass {
    int32_t lineClass;
    int32_t weight;
};

// The class table: index (4 bits of "neighbour differences below T") → class.
extern const uint8_t kFazooClassTable[16];

// The line classification of (a, b, c, d, e), shared by both widths.
FazooLineClass FazooClassifyLine(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);

// T = uint8_t or uint16_t.
template <typename T> class FAZOO {
public:
    FAZOO() = default;
    virtual ~FAZOO();

    FAZOO(const FAZOO&) = delete;
    FAZOO& operator=(const FAZOO&) = delete;

    // Fills both maps for the interior of the source (rows and columns 2 to
    // size - 3), C - 4 entries per row.
    virtual void Classify(const ImageView& source);
    // Classifies count samples of one row, from column 2 of the row given.
    virtual void ClassifyRow(const T* row, uint8_t* classes, uint8_t* strengths, ptrdiff_t rowStride,
                             int32_t count);
    // Writes the outputs of the interior samples from the maps.
    virtual void Interpolate(const ImageView& source, const ImageView& destination);

    // Doubles a one-component R x C source into 2R x 2C. 0, or 1 when the
    // maps cannot be had (nothing of the destination written then), or the
    // status of an unusable view.
    int32_t Zoom(const ImageView& source, const ImageView& destination);
    // Makes both maps hold at least n entries. 0, or 1 with both maps freed.
    int32_t ReserveMaps(size_t n);
    void FreeMaps();

    uint32_t MapCapacity() const { return mMapCapacity; }
    const uint8_t* ClassMap() const { return mClassMap; }
    const uint8_t* StrengthMap() const { return mStrengthMap; }
    int32_t MinValue() const { return mMinValue; }
    int32_t MaxValue() const { return mMaxValue; }

protected:
    int32_t mMinValue = 0;
    int32_t mMaxValue = 0;
    uint8_t* mClassMap = nullptr;
    uint8_t* mStrengthMap = nullptr;
    uint32_t mMapCapacity = 0;
    uint8_t mStrengthLimit = 8;
};

extern template class FAZOO<uint8_t>;
extern template class FAZOO<uint16_t>;

} // namespace stng
