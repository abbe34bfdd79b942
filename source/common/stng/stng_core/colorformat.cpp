/*
 * Chooses the translator for a pair of colour formats from a fixed table and holds the set-up code
 * that translators share. A caller asks CreateColorTranslator for an object, gives it palettes
 * through SetPalettes and, when it dithers, the error views of each block through SetDitherViews,
 * then calls Copy, which trims both views and hands them to the DoCopy of the concrete class.
 * Palettes and error views are kept as members of the translator, so both must be set before the
 * copy that reads them. The name functions stand apart from this and serve diagnostics.
 */
#include "stng_core/colorformat.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "stng_core/colortranslatorframe.h"
#include "stng_core/palette.h"

namespace stng {

namespace {

// Indexed directly by the format code, so the order has to follow the ColorFormat enumerators:
// entry 13 is "ColorRGB_Index" because ColorRGB_Index is 13. A surplus name fails to compile, but
// a missing one would leave a null pointer at the end, which ColorFormatName would pass to strlen.
constexpr const char* kFormatNames[kColorFormatCount] = {
    "ColorNone_8",     "ColorNone_8bias128", "ColorNone_9",      "ColorNone_9double", "ColorNone_12",
    "ColorNone_16",    "ColorNone_17",       "ColorGray_8",      "ColorGray_12",      "ColorGray_16",
    "ColorYUVequal_8", "ColorYUVequal_9",    "ColorYUVKequal_9", "ColorRGB_Index",    "ColorRGB_Index_Dither",
    "ColorRGB_5",      "ColorRGB_5_Dither",  "ColorRGB_8",       "ColorCMYK_8",       "ColorCMYK_9double",
    "ColorLab_8",      "ColorRGB_16",        "ColorYUVequal_16", "ColorYUVequal_17",  "ColorNone_16bias32768",
    "ColorCMYK_16",    "ColorYUVKequal_17",  "ColorLab_16",
};
constexpr const char* kUnknownFormatName = "UNKNOWN COLOR FORMAT!!!";

// The fallback has 23 characters and so just fits a 24-byte buffer with its terminator. The
// longest format names have 21. A longer name added to the table is not checked here;
// ColorFormatName would cut it to 23 characters.
static_assert(std::char_traits<char>::length(kUnknownFormatName) < kColorFormatNameSize);

} // namespace

// Returns a pointer to a string literal, so the result is never null for the codes in the table,
// stays valid for the whole run and must not be freed.
const char* ColorFormatNameString(int32_t format) {
    return format >= 0 && format < kColorFormatCount ? kFormatNames[format] : kUnknownFormatName;
}

void ColorFormatName(int32_t format, char* buffer) {
    if (!buffer) return;
    const char* name = ColorFormatNameString(format);
    // Leaves room for the terminator: at most 23 bytes are copied, so the NUL below lands at index
    // 23 at the latest, the last byte of the promised buffer.
    const size_t n = std::min(std::strlen(name), kColorFormatNameSize - 1);
    std::memcpy(buffer, name, n);
    buffer[n] = '\0';
}

// ---------------------------------------------------------------------------

int32_t ColorTranslator::Copy(const ImageView& source, const ImageView& destination) {
    // The smaller extent wins on each axis separately. A source of 100 rows by 80 columns and a
    // destination of 64 by 90 give a common area of 64 rows by 80 columns, and here both views are
    // cut.
    const int32_t rows = std::min(source.Height(), destination.Height());
    const int32_t columns = std::min(source.Width(), destination.Width());
    const Rect common{0, 0, rows, columns};
    auto cut = [&](const ImageView& v) {
        // A view that already has the common size is passed on as it is. Otherwise the cut starts
        // at the view's own origin and is given that view's own samples per pixel, since a grey
        // source and an RGB destination, for instance, differ in that number.
        return v.Height() == rows && v.Width() == columns ? v : v.OffsetView(common, v.SamplesPerPixel());
    };
    // DoCopy can rely on both views having equal height and width. Its status is returned
    // unchanged.
    return DoCopy(cut(source), cut(destination));
}

// Deliberately empty, so a caller can hand error views to a translator through the base class
// without first finding out whether it dithers.
void ColorTranslator::SetDitherViews(const ImageView&, const ImageView&, const ImageView&) {}

int32_t ColorTranslator::SetPalettes(Palette*, Palette*) {
    return kStatusOK;
}

// Both pointers are stored before the table is built, so they stay set even when the build fails;
// only the returned status tells that the translator is not ready. The palettes are not owned and
// must outlive the copies that use them. Calling this again replaces both.
int32_t IndexedColorTranslator::SetPalettes(Palette* sourcePalette, Palette* destinationPalette) {
    mSourcePalette = sourcePalette;
    mDestinationPalette = destinationPalette;
    return PrepareInverseTable(mSourceFormat, destinationPalette);
}

// Only records the views; whether they cover the block is not checked here. The error column is
// kept under the name mCarryView.
void DitherColorTranslator::SetDitherViews(const ImageView& errorRow, const ImageView& errorColumn,
                                           const ImageView& workRow) {
    mErrorView = errorRow;
    mCarryView = errorColumn;
    mWorkView = workRow;
}

// Same steps as in IndexedColorTranslator, repeated because this class derives from
// DitherColorTranslator and has palette members of its own. It touches none of the error views, so
// palettes and views can be set in either order.
int32_t IndexedDitherColorTranslator::SetPalettes(Palette* sourcePalette, Palette* destinationPalette) {
    mSourcePalette = sourcePalette;
    mDestinationPalette = destinationPalette;
    return PrepareInverseTable(mSourceFormat, destinationPalette);
}

// Only the source format and the presence of a palette decide what is built; the destination
// format is not known here. Every source format that the selection table pairs with ColorRGB_Index
// or ColorRGB_Index_Dither has a case below. A new pair of that kind needs one too, or its
// translator would be left without a table while this still reports success.
int32_t PrepareInverseTable(int32_t sourceFormat, Palette* destinationPalette) {
    // No destination palette means there is nothing to look up in, as when an index format is
    // converted to plain RGB, so this counts as success.
    if (!destinationPalette) return kStatusOK;
    // The table the source's colours are looked up in.
    switch (sourceFormat) {
    // One grey table serves all these widths and both biased forms. The builder is not told which
    // format asked, so the table cannot differ between them.
    case ColorNone_8:
    case ColorNone_8bias128:
    case ColorNone_9:
    case ColorNone_12:
    case ColorNone_16:
    case ColorGray_8:
    case ColorGray_12:
    case ColorGray_16:
    case ColorNone_16bias32768:
        return destinationPalette->BuildGrayInverseTable();
    case ColorYUVequal_8:
    case ColorYUVequal_9:
        return destinationPalette->BuildYUVInverseTable();
    // Index sources share the RGB table, for example when one palette is mapped to another (13 to
    // 13). The two dithering codes are listed because this function can be called with a raw code,
    // without the mapping that CreateColorTranslator applies.
    case ColorRGB_Index:
    case ColorRGB_Index_Dither:
    case ColorRGB_5:
    case ColorRGB_5_Dither:
    case ColorRGB_8:
    case ColorRGB_16:
        return destinationPalette->BuildRGBInverseTable();
    default:
        return kStatusOK;
    }
}

// ---------------------------------------------------------------------------
// Selection
// ---------------------------------------------------------------------------

namespace {

using Maker = ColorTranslator* (*)();

// One row of the selection table: a source code, a destination code and the function that supplies
// the translator. Rows hold only constants, so the table needs no set-up at run time.
struct Selection {
    // Eight signed bits are enough for the codes 0 to 27.
    int8_t source;
    int8_t destination;
    Maker make;
};

// The translators' makers are named here without their namespace; the
// using-directive stays inside this namespace (files of a unity build share
// the anonymous one).
namespace table {
using namespace internal;

// Every pair the engine converts. Pairs of a format with itself are plain
// copies of the sample width, except for the formats with translators of
// their own. A pair that is absent selects nothing.
constexpr Selection kSelections[] = {
    // ColorNone_8
    {0, 0, GetNone8ToNone8Translator},
    {0, 7, GetNone8ToNone8Translator},
    {0, 18, GetNone8ToNone8Translator},
    {0, 20, GetNone8ToNone8Translator},
    {0, 2, GetNone8ToNone9Translator},
    {0, 4, GetNone8ToNone12Translator},
    {0, 8, GetNone8ToNone12Translator},
    {0, 5, GetNone8ToNone16Translator},
    {0, 9, GetNone8ToNone16Translator},
    {0, 13, NewGray8ToRGBIndexTranslator},
    {0, 14, NewGray8ToRGBIndexDitherTranslator},
    {0, 15, GetGray8ToRGB5Translator},
    {0, 16, NewGray8ToRGB5DitherTranslator},
    {0, 17, GetGray8ToRGBTranslator},
    // ColorNone_8bias128
    {1, 1, GetNone8ToNone8Translator},
    {1, 2, GetNone8bias128ToNone9Translator},
    // ColorNone_9
    {2, 0, GetNone9ToNone8Translator},
    {2, 7, GetNone9ToNone8Translator},
    {2, 10, GetNone9ToNone8Translator},
    {2, 18, GetNone9ToNone8Translator},
    {2, 20, GetNone9ToNone8Translator},
    {2, 1, GetNone9ToNone8bias128Translator},
    {2, 2, GetNone16ToNone16Translator},
    {2, 11, GetNone16ToNone16Translator},
    {2, 8, GetNone9ToGray12Translator},
    {2, 13, NewNone9ToRGBIndexTranslator},
    {2, 14, NewNone9ToRGBIndexDitherTranslator},
    {2, 15, GetNone9ToRGB5Translator},
    {2, 16, NewNone9ToRGB5DitherTranslator},
    {2, 17, GetNone9ToRGBTranslator},
    // ColorNone_9double (no copy onto itself)
    {3, 0, GetNone9DToNone8Translator},
    {3, 2, GetNone16ToNone16Translator},
    // ColorNone_12
    {4, 4, GetNone16ToNone16Translator},
    {4, 8, GetNone16ToNone16Translator},
    // ColorNone_16
    {5, 5, GetNone16ToNone16Translator},
    {5, 9, GetNone16ToNone16Translator},
    {5, 25, GetNone16ToNone16Translator},
    {5, 27, GetNone16ToNone16Translator},
    {5, 6, GetNone16ToNone17Translator},
    {5, 21, GetGray16ToRGB16Translator},
    // ColorNone_17
    {6, 5, GetNone17ToNone16Translator},
    {6, 9, GetNone17ToNone16Translator},
    {6, 22, GetNone17ToNone16Translator},
    {6, 25, GetNone17ToNone16Translator},
    {6, 27, GetNone17ToNone16Translator},
    {6, 6, GetNone17ToNone17Translator},
    {6, 23, GetNone17ToNone17Translator},
    {6, 21, GetNone17ToRGB16Translator},
    {6, 24, GetNone17ToNone16bias32768Translator},
    // ColorGray_8
    {7, 0, GetNone8ToNone8Translator},
    {7, 7, GetNone8ToNone8Translator},
    {7, 2, GetNone8ToNone9Translator},
    {7, 4, GetNone8ToNone12Translator},
    {7, 8, GetNone8ToNone12Translator},
    {7, 5, GetNone8ToNone16Translator},
    {7, 9, GetNone8ToNone16Translator},
    {7, 13, NewGray8ToRGBIndexTranslator},
    {7, 14, NewGray8ToRGBIndexDitherTranslator},
    {7, 15, GetGray8ToRGB5Translator},
    {7, 16, NewGray8ToRGB5DitherTranslator},
    {7, 17, GetGray8ToRGBTranslator},
    // ColorGray_12
    {8, 4, GetNone16ToNone16Translator},
    {8, 8, GetNone16ToNone16Translator},
    {8, 7, GetGray12ToGray8Translator},
    {8, 9, GetGray12ToGray16Translator},
    {8, 13, NewGray12ToRGBIndexTranslator},
    {8, 14, NewGray12ToRGBIndexDitherTranslator},
    {8, 15, GetGray12ToRGB5Translator},
    {8, 16, NewGray12ToRGB5DitherTranslator},
    {8, 17, GetGray12ToRGBTranslator},
    // ColorGray_16
    {9, 5, GetNone16ToNone16Translator},
    {9, 9, GetNone16ToNone16Translator},
    {9, 6, GetNone16ToNone17Translator},
    {9, 7, GetGray16ToGray8Translator},
    {9, 8, GetGray16ToGray12Translator},
    {9, 13, NewGray16ToRGBIndexTranslator},
    {9, 14, NewGray16ToRGBIndexDitherTranslator},
    {9, 15, GetGray16ToRGB5Translator},
    {9, 16, NewGray16ToRGB5DitherTranslator},
    {9, 17, GetGray16ToRGBTranslator},
    // ColorYUVequal_8
    {10, 2, GetNone8ToNone16Translator},
    {10, 7, GetYUV8ToGray8Translator},
    {10, 8, GetYUV8ToGray12Translator},
    {10, 9, GetYUV8ToGray16Translator},
    {10, 10, GetNone8ToNone8Translator},
    {10, 13, NewYUV8ToRGBIndexTranslator},
    {10, 14, NewYUV8ToRGBIndexDitherTranslator},
    {10, 15, GetYUV8ToRGB5Translator},
    {10, 16, NewYUV8ToRGB5DitherTranslator},
    {10, 17, GetYUV8ToRGBTranslator},
    // ColorYUVequal_9
    {11, 2, GetNone16ToNone16Translator},
    {11, 11, GetNone16ToNone16Translator},
    {11, 7, GetYUVToGray8Translator},
    {11, 8, GetYUVToGray12Translator},
    {11, 9, GetYUVToGray16Translator},
    {11, 13, NewYUVToRGBIndexTranslator},
    {11, 14, NewYUVToRGBIndexDitherTranslator},
    {11, 15, GetYUVToRGB5Translator},
    {11, 16, NewYUVToRGB5DitherTranslator},
    {11, 17, GetYUVToRGBTranslator},
    // ColorYUVKequal_9
    {12, 12, GetNone16ToNone16Translator},
    {12, 18, GetNUVKToCMYKTranslator},
    // ColorRGB_Index (and ColorRGB_Index_Dither as a source)
    {13, 7, NewRGBIndexToGray8Translator},
    {13, 8, NewRGBIndexToGray12Translator},
    {13, 9, NewRGBIndexToGray16Translator},
    {13, 10, NewRGBIndexToYUV8Translator},
    {13, 11, NewRGBIndexToYUVTranslator},
    {13, 13, NewRGBIndexToRGBIndexTranslator},
    {13, 14, NewRGBIndexToRGBIndexDitherTranslator},
    {13, 15, NewRGBIndexToRGB5Translator},
    {13, 16, NewRGBIndexToRGB5DitherTranslator},
    {13, 17, NewRGBIndexToRGBTranslator},
    // ColorRGB_5 (and ColorRGB_5_Dither as a source)
    {15, 10, GetRGB5ToYUV8Translator},
    {15, 11, GetRGB5ToYUVTranslator},
    {15, 15, GetNone16ToNone16Translator},
    {15, 17, GetRGB5ToRGBTranslator},
    // ColorRGB_8
    {17, 7, GetRGBToGray8Translator},
    {17, 8, GetRGBToGray12Translator},
    {17, 9, GetRGBToGray16Translator},
    {17, 10, GetRGBToYUV8Translator},
    {17, 11, GetRGBToYUVTranslator},
    {17, 13, NewRGBToRGBIndexTranslator},
    {17, 14, NewRGBToRGBIndexDitherTranslator},
    {17, 15, GetRGBToRGB5Translator},
    {17, 16, NewRGBToRGB5DitherTranslator},
    {17, 17, GetRGBToRGBTranslator},
    // ColorCMYK_8
    {18, 2, GetNone8ToNone9Translator},
    {18, 12, GetCMYKToNUVKTranslator},
    {18, 18, GetNone8ToNone8Translator},
    {18, 19, GetCMYKToCMYK9DTranslator},
    // ColorCMYK_9double
    {19, 18, GetCMYK9DToCMYKTranslator},
    {19, 19, GetNone16ToNone16Translator},
    // ColorLab_8: channels pass through unconverted
    {20, 2, GetNone8ToNone9Translator},
    {20, 20, GetNone8ToNone8Translator},
    // ColorRGB_16
    {21, 21, GetRGB16ToRGB16Translator},
    {21, 22, GetRGB16ToYUV16Translator},
    {21, 23, GetRGB16ToYUV17Translator},
    // ColorYUVequal_16
    {22, 6, GetNone16ToNone17Translator},
    {22, 21, GetYUV16ToRGB16Translator},
    {22, 22, GetNone16ToNone16Translator},
    // ColorYUVequal_17
    {23, 6, GetNone17ToNone17Translator},
    {23, 23, GetNone17ToNone17Translator},
    {23, 21, GetYUV17ToRGB16Translator},
    // ColorNone_16bias32768
    {24, 6, GetNone16bias32768ToNone17Translator},
    {24, 24, GetNone16ToNone16Translator},
    // ColorCMYK_16
    {25, 6, GetNone16ToNone17Translator},
    {25, 25, GetNone16ToNone16Translator},
    {25, 26, GetCMYK16ToNUVK17Translator},
    // ColorYUVKequal_17
    {26, 25, GetNUVK17ToCMYK16Translator},
    {26, 26, GetNone17ToNone17Translator},
    // ColorLab_16
    {27, 6, GetNone16ToNone17Translator},
    {27, 27, GetNone16ToNone16Translator},
};
} // namespace table

} // namespace

// The maker runs on each successful call, so for indexed and dithering pairs each call yields a
// separate object that the caller has to release.
ColorTranslator* CreateColorTranslator(int32_t sourceFormat, int32_t destinationFormat) {
    if (sourceFormat < 0 || sourceFormat >= kColorFormatCount || destinationFormat < 0 ||
        destinationFormat >= kColorFormatCount)
        return nullptr;
    // As a source a dithering format is its plain counterpart.
    if (sourceFormat == ColorRGB_Index_Dither) sourceFormat = ColorRGB_Index;
    // Only the source is mapped, and it must happen before the search because no row has 14 or 16
    // as its source. Destinations 14 and 16 keep rows of their own. So (14, 17) is found as (13,
    // 17), while (16, 16) becomes (15, 16), which has no row and gives null.
    if (sourceFormat == ColorRGB_5_Dither) sourceFormat = ColorRGB_5;
    // A linear search in which the first match wins, so a second row for the same pair would never
    // be reached.
    for (const Selection& s : table::kSelections)
        if (s.source == sourceFormat && s.destination == destinationFormat) return s.make();
    // Reached for a valid pair without a row, such as (3, 3). A maker that runs out of memory also
    // gives null, so the caller cannot tell the two apart.
    return nullptr;
}

} // namespace stng
