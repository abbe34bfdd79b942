/*
 * Turns a palette into inverse colour tables, so that a translator finds the index for a colour
 * with one array read. A build drops each usable entry into the cell of its quantised code, then a
 * flood fill spreads those indices over the remaining codes. Tables are built on request and kept
 * until freed. A build that finds one returns at once, so whoever changes the entries must call
 * FreeTables before building again. The rest answers questions about the numbered colour formats
 * and converts between pixel codes, Y, U, V and chroma.
 */
#include "stng_core/palette.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "stng_core/colorformat.h"

namespace stng {

namespace {

// The bytes start out uninitialised. The builders read a slot only after marking it visited, and a
// fill from at least one seed reaches every code, so a finished table has no unset byte.
uint8_t* NewTable(size_t bytes) {
    return static_cast<uint8_t*>(std::malloc(bytes));
}

// Takes the pointer by reference to null it, because the builders and lookups use null to mean
// that there is no table.
void FreeTable(uint8_t*& table) {
    std::free(table);
    table = nullptr;
}

// The whole flag byte is compared, so a flag of 0x81 does not count as empty.
bool EntryIsEmpty(uint32_t e) {
    return PaletteEntryFlag(e) == kPaletteEntryEmpty;
}

// The representative colour of a cell as three signed values, and the error
// of a colour against it.
struct Triple {
    int32_t a, b, c;
};

// Squared distance without a root, which is enough for comparing; the largest 8-bit RGB case, 3 *
// 255 * 255 = 195075, is far inside int32_t.
int32_t CellError(const Triple& colour, const Triple& cell) {
    int32_t da = colour.a - cell.a, db = colour.b - cell.b, dc = colour.c - cell.c;
    return da * da + db * db + dc * dc;
}

// Neighbours of a code in the order the flood fill tries them: the first
// field down and up, the second down and up, the third down and up. Fills
// out[] and returns how many exist.
using NeighbourFn = int (*)(uint16_t code, uint16_t* out);

// Steps of 32, 1024 and 1 move red, green and blue by one. The range tests stop a step from
// carrying into the next field: code 31 is blue 31 with red 0, and adding 1 would give 32, which
// is red 1 with blue 0.
int RGBNeighbours(uint16_t k, uint16_t* out) {
    int n = 0;
    const uint32_t red = (k >> 5) & 31, green = (k >> 10) & 63, blue = k & 31;
    if (red > 0) out[n++] = uint16_t(k - 32);
    if (red < 31) out[n++] = uint16_t(k + 32);
    if (green > 0) out[n++] = uint16_t(k - 1024);
    if (green < 63) out[n++] = uint16_t(k + 1024);
    if (blue > 0) out[n++] = uint16_t(k - 1);
    if (blue < 31) out[n++] = uint16_t(k + 1);
    return n;
}

int YUVNeighbours(uint16_t k, uint16_t* out) {
    int n = 0;
    const uint32_t y = (k >> 10) & 63, u = (k >> 5) & 31, v = k & 31;
    const uint32_t rest = k & ~uint32_t(0x3FF);
    // The mask makes a signed field wrap inside its own five bits: stepping down from u = 0 gives
    // 31, the code of -1, and leaves Y and V untouched.
    auto withU = [&](uint32_t nu) { return uint16_t(rest | (nu & 31) << 5 | v); };
    auto withV = [&](uint32_t nv) { return uint16_t((k & ~uint32_t(31)) | (nv & 31)); };
    if (y > 0) out[n++] = uint16_t(k - 1024);
    if (y < 63) out[n++] = uint16_t(k + 1024);
    // U and V are 5-bit two's complement: 16 is -16, 15 is 15.
    if (u != 16) out[n++] = withU(u - 1);
    if (u != 15) out[n++] = withU(u + 1);
    if (v != 16) out[n++] = withV(v - 1);
    if (v != 15) out[n++] = withV(v + 1);
    return n;
}

int GrayNeighbours(uint16_t k, uint16_t* out) {
    int n = 0;
    if (k > 0) out[n++] = uint16_t(k - 1);
    if (k < 255) out[n++] = uint16_t(k + 1);
    return n;
}

// Multi-source breadth-first fill: every code gets the index of a seed at the
// fewest unit steps. Each generation is processed from its last code back to
// its first (which decides ties). The visited map must hold the seeds.
void FloodFill(uint8_t* table, uint8_t* visited, std::vector<uint16_t>& current, std::vector<uint16_t>& next,
               NeighbourFn neighbours) {
    // Three fields with two directions each give at most six neighbours.
    uint16_t around[6];
    while (!current.empty()) {
        next.clear();
        // Seeds at grey 10 and then 12 show the tie rule: 12 is handled first and claims 11, so 10
        // finds it taken.
        for (size_t j = current.size(); j-- > 0;) {
            const uint16_t k = current[j];
            const uint8_t p = table[k];
            const int n = neighbours(k, around);
            for (int m = 0; m < n; ++m) {
                const uint16_t q = around[m];
                if (visited[q]) continue;
                // Marked when found, not when processed, so a code enters the next generation at
                // most once and the reserved capacity is never exceeded.
                visited[q] = 1;
                table[q] = p;
                next.push_back(q);
            }
        }
        // Swapping keeps both reserved buffers in use, so the fill allocates nothing.
        current.swap(next);
    }
}

Triple RGBCell(uint16_t code) {
    RGBPixel p = RGBCodeToPixel(code);
    return {p.r, p.g, p.b};
}

Triple YUVCell(uint16_t code) {
    YUVPixel p = YUVCodeToYUV(code);
    return {p.y, p.u, p.v};
}

Triple EntryRGB(uint32_t e) {
    return {PaletteEntryRed(e), PaletteEntryGreen(e), PaletteEntryBlue(e)};
}

// Uses the full-precision Y, U and V, not the code, since entries in one cell could not be told
// apart by their code.
Triple EntryYUV(uint32_t e) {
    YUVPixel p = PixelToYUV(PaletteEntryPixel(e));
    return {p.y, p.u, p.v};
}

// Shared builder of the two 65,536-code tables.
int32_t BuildColourTable(const Palette& palette, uint8_t*& tableOut, uint16_t (*codeOf)(uint32_t),
                         Triple (*colourOf)(uint32_t), Triple (*cellOf)(uint16_t), NeighbourFn neighbours) {
    // An existing table is kept as it is, even if the entries have changed since it was built.
    if (tableOut) return kStatusOK;
    if (!palette.mEntries) return kPaletteNoUsableEntry;
    uint8_t* table = NewTable(kInverseTableSize);
    uint8_t* visited = static_cast<uint8_t*>(std::calloc(kInverseTableSize, 1));
    std::vector<uint16_t> current, next;
    // Only these reserves can throw. They cover up to 256 seeds and up to 65,536 filled codes, so
    // later push_back calls do not reallocate and the raw buffers cannot leak through an
    // exception.
    try {
        current.reserve(kInverseTableSize);
        next.reserve(kInverseTableSize);
    } catch (const std::bad_alloc&) {
        std::free(visited);
        std::free(table);
        return kPaletteNoMemory;
    }
    // Either allocation may have failed alone; free accepts null, so both are released without
    // further tests.
    if (!table || !visited) {
        std::free(visited);
        std::free(table);
        return kPaletteNoMemory;
    }
    // mCount is a public field, so it is capped here to the slots that exist and to what a byte
    // index can hold.
    const uint32_t count = palette.mCount <= kPaletteEntrySlots ? palette.mCount : kPaletteEntrySlots;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t e = palette.mEntries[i];
        if (EntryIsEmpty(e)) continue;
        const uint16_t c = codeOf(e);
        if (!visited[c]) {
            visited[c] = 1;
            table[c] = uint8_t(i);
            current.push_back(c);
        } else {
            // Two entries in one cell: the one nearer the cell's colour owns
            // it; on a tie the earlier entry keeps it.
            const Triple cell = cellOf(c);
            // In the black cell, whose colour is 0, 0, 0, an entry of red 6 has error 36 and a
            // later one of red 2 has error 4, so the later one takes over.
            if (CellError(colourOf(e), cell) < CellError(colourOf(palette.mEntries[table[c]]), cell)) {
                table[c] = uint8_t(i);
                // The cell is queued a second time, at its new owner's place. The fill runs
                // backwards, so this later copy spreads first and the earlier one finds its
                // neighbours visited.
                current.push_back(c);
            }
        }
    }
    if (current.empty()) {
        std::free(visited);
        std::free(table);
        return kPaletteNoUsableEntry;
    }
    FloodFill(table, visited, current, next, neighbours);
    std::free(visited);
    // Published only when complete, so a failed build leaves the pointer null and can be repeated.
    tableOut = table;
    return kStatusOK;
}

uint16_t EntryRGBCode(uint32_t e) {
    return PixelToRGBCode(PaletteEntryPixel(e));
}
// Negative differences keep their sign in five bits: red 255 with green 128 gives U = -127, which
// shifts to -8 and is stored as 24.
uint16_t EntryYUVCode(uint32_t e) {
    return YUVToYUVCode(PixelToYUV(PaletteEntryPixel(e)));
}

} // namespace

// ---------------------------------------------------------------------------
// Palette
// ---------------------------------------------------------------------------

Palette::~Palette() {
    FreeAll();
}

int32_t Palette::AllocateEntries() {
    // Done before the size test, and it drops the tables too, since their indices refer to the old
    // entries.
    if (mEntries) FreeAll();
    // Table entries are byte indices: a larger palette could not be addressed.
    if (mCount > kPaletteEntrySlots) return kPaletteTooLarge;
    // Always the full 256 slots, zeroed, so a pixel index at or above the
    // count reads a black entry, never memory past the entries.
    mEntries = static_cast<uint32_t*>(std::calloc(kPaletteEntrySlots, sizeof(uint32_t)));
    // mCount keeps its value here, so HasEntries, not the count, tells whether entries can be
    // read.
    if (!mEntries) return kPaletteNoMemory;
    return kStatusOK;
}

int32_t Palette::AllocateEntries(uint32_t count) {
    // Tested before narrowing: 65537 cast to 16 bits would become 1 and pass the check in the
    // other overload.
    if (count > kPaletteEntrySlots) return kPaletteTooLarge;
    mCount = uint16_t(count);
    return AllocateEntries();
}

// Needed after any direct change to mEntries. Lookups then return 0 until the tables are built
// again.
void Palette::FreeTables() {
    FreeTable(RGBInverseTable);
    FreeTable(YUVInverseTable);
    FreeTable(GrayInverseTable);
}

void Palette::FreeAll() {
    std::free(mEntries);
    mEntries = nullptr;
    FreeTables();
}

int32_t Palette::CopyFrom(const Palette& source) {
    // Copying onto itself changes nothing, so the tables survive in this case.
    if (&source == this) return kStatusOK;
    FreeTables();
    mSpecial = source.mSpecial;
    if (!source.mEntries) {
        FreeAll();
        mCount = source.mCount;
        return kStatusOK;
    }
    if (source.mCount > kPaletteEntrySlots) return kPaletteTooLarge;
    // With equal counts the existing block is reused, which is possible because AllocateEntries
    // makes each block 256 slots long.
    if (!mEntries || mCount != source.mCount) {
        mCount = source.mCount;
        int32_t status = AllocateEntries();
        if (status != kStatusOK) return status;
    }
    // All 256 slots are copied, so values stored beyond the count come along as well.
    std::memcpy(mEntries, source.mEntries, kPaletteEntrySlots * sizeof(uint32_t));
    return kStatusOK;
}

// The four functions passed here must agree on one code layout; mixing RGB and YUV ones would seed
// and spread in different spaces.
int32_t Palette::BuildRGBInverseTable() {
    return BuildColourTable(*this, RGBInverseTable, EntryRGBCode, EntryRGB, RGBCell, RGBNeighbours);
}

int32_t Palette::BuildYUVInverseTable() {
    return BuildColourTable(*this, YUVInverseTable, EntryYUVCode, EntryYUV, YUVCell, YUVNeighbours);
}

int32_t Palette::BuildGrayInverseTable() {
    if (GrayInverseTable) return kStatusOK;
    if (!mEntries) return kPaletteNoUsableEntry;
    uint8_t* table = NewTable(kGrayInverseTableSize);
    // Small enough for the stack, so only the table itself needs freeing on the error paths.
    uint8_t visited[kGrayInverseTableSize] = {};
    std::vector<uint16_t> current, next;
    try {
        current.reserve(kGrayInverseTableSize + 2);
        next.reserve(kGrayInverseTableSize + 2);
    } catch (const std::bad_alloc&) {
        std::free(table);
        return kPaletteNoMemory;
    }
    if (!table) return kPaletteNoMemory;
    const uint32_t count = mCount <= kPaletteEntrySlots ? mCount : kPaletteEntrySlots;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t e = mEntries[i];
        if (EntryIsEmpty(e)) continue;
        const uint8_t r = PaletteEntryRed(e), g = PaletteEntryGreen(e), b = PaletteEntryBlue(e);
        // Only exact greys take part, so a palette without one gets no grey table. For a grey, Y
        // is the level itself: 200 gives (800 + 3) >> 2 = 200.
        if (r != g || g != b) continue;
        // Among entries of one level the last one wins.
        const uint16_t level = uint16_t(RGBToY(r, g, b));
        visited[level] = 1;
        table[level] = uint8_t(i);
        // Pushed once per entry, repeated levels included; that is at most 256 seeds, within the
        // reserve.
        current.push_back(level);
    }
    if (current.empty()) {
        std::free(table);
        return kPaletteNoUsableEntry;
    }
    FloodFill(table, visited, current, next, GrayNeighbours);
    GrayInverseTable = table;
    return kStatusOK;
}

// The flag is ignored, and colours that share a cell get the same index. A 0 may also mean that no
// table was built, so callers that care test HasRGBInverseTable first.
uint8_t Palette::LookupRGB(const RGBPixel& pixel) const {
    return RGBInverseTable ? RGBInverseTable[PixelToRGBCode(pixel)] : 0;
}

// The code masks each field, so the table read stays in range whatever the arguments; outside the
// stated ranges the colour wraps.
uint8_t Palette::LookupYUV(int32_t y, int32_t u, int32_t v) const {
    return YUVInverseTable ? YUVInverseTable[YUVToYUVCode(y, u, v)] : 0;
}

uint8_t Palette::LookupGray(uint8_t gray) const {
    return GrayInverseTable ? GrayInverseTable[gray] : 0;
}

// ---------------------------------------------------------------------------
// Colour formats
// ---------------------------------------------------------------------------

namespace {

struct FormatInfo {
    int8_t components; // 0: any number (the None formats)
    // Negative for signed samples, so take the magnitude before using it as a width.
    int8_t bits;
    int8_t bytes;
};

// Indexed by format code, seven to a row, so the order must not change. The byte sizes agree with
// BytesForBits, for example -17 bits in 4 bytes.
constexpr FormatInfo kFormats[28] = {
    {0, 8, 1},  {0, 8, 1},  {0, -9, 2},  {0, 9, 2},  {0, 12, 2}, {0, 16, 2},  {0, -17, 4},
    {1, 8, 1},  {1, 12, 2}, {1, 16, 2},  {3, 8, 1},  {3, -9, 2}, {4, -9, 2},  {1, 8, 1},
    {1, 8, 1},  {1, 16, 2}, {1, 16, 2},  {3, 8, 1},  {4, 8, 1},  {4, 9, 2},   {3, 8, 1},
    {3, 16, 2}, {3, 16, 2}, {3, -17, 4}, {0, 16, 2}, {4, 16, 2}, {4, -17, 4}, {3, 16, 2},
};

// The upper bound belongs to the length of kFormats and must move with it.
bool KnownFormat(int32_t format) {
    return format >= 0 && format <= 27;
}

} // namespace

int32_t ColorFormatBits(int32_t format) {
    return KnownFormat(format) ? kFormats[format].bits : 0;
}

int32_t ColorFormatBytes(int32_t format) {
    return KnownFormat(format) ? kFormats[format].bytes : 0;
}

// A 0 has two meanings, any number of components or an unknown format; ColorFormatBits is 0 only
// for the latter.
int32_t ColorFormatComponents(int32_t format) {
    return KnownFormat(format) ? kFormats[format].components : 0;
}

// Formats without a fixed component count are matched by bytes per sample alone, so format 3,
// listed with 9 bits, accepts a 16-bit store. The others need the exact sample count and signed
// size, so -9 does not match 9.
bool ViewMatchesColorFormat(int32_t format, const ImageView& view) {
    const ImageStore* store = view.Storage();
    if (!store) return false;
    const uint16_t samples = view.SamplesPerPixel();
    const int16_t size = store->ComponentSize();
    const uint16_t bytes = store->ComponentSizeInBytes();
    switch (format) {
    case 0:
    case 1:
        return bytes == 1;
    case 2:
    case 3:
    case 4:
    case 5:
    case 24:
        return bytes == 2;
    case 6:
        return bytes == 4;
    case 7:
    case 13:
    case 14:
        return samples == 1 && size == 8;
    case 8:
        return samples == 1 && size == 12;
    case 9:
    case 15:
    case 16:
        return samples == 1 && size == 16;
    case 10:
    case 17:
    case 20:
        return samples == 3 && size == 8;
    case 11:
        return samples == 3 && size == -9;
    case 12:
        return samples == 4 && size == -9;
    case 18:
        return samples == 4 && size == 8;
    case 19:
        // The one format that accepts two sizes.
        return samples == 4 && (size == 9 || size == -10);
    case 21:
    case 22:
    case 27:
        return samples == 3 && size == 16;
    case 23:
        return samples == 3 && size == -17;
    case 25:
        return samples == 4 && size == 16;
    case 26:
        return samples == 4 && size == -17;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// Pixel codes
// ---------------------------------------------------------------------------

YUVPixel YUVCodeToYUV(uint16_t code) {
    const int32_t y = (code >> 10) & 63, u = (code >> 5) & 31, w = code & 31;
    // Widened as 9-bit two's complement numbers.
    auto signed9 = [](int32_t v) { return v >= 256 ? v - 512 : v; };
    YUVPixel p;
    // The top bits are repeated below so that the range is filled: 63 becomes 252 | 3 = 255.
    p.y = int16_t((y << 2) | (y >> 4));
    // U and V fill their low bits differently: code 31 becomes 510, or -2, for U but 511, or -1,
    // for V. Both shift back to the same code.
    p.u = int16_t(signed9((u << 4) | ((u & 7) << 1)));
    p.v = int16_t(signed9((w << 4) | (w & 15)));
    p.flag = 0;
    return p;
}

// The colour formats' own clamps and chroma rules (colorformat.h).
int32_t ClampedDifference8(int32_t a, int32_t b) {
    return Clamp9(a - b);
}
int32_t ClampedDifference16(int32_t a, int32_t b) {
    return Clamp17(a - b);
}
int32_t HalveChroma8(int32_t d) {
    // The shift rounds down, so -255 becomes -128 + 128 = 0 and 255 becomes 127 + 128 = 255.
    return Clamp9((d >> 1) + 128);
}
int32_t HalveChroma16(int32_t d) {
    return Clamp17((d >> 1) + 32768);
}
int32_t UnhalveChroma8(int32_t c) {
    // Halving drops the lowest bit, since differences 0 and 1 both become 128, so the original
    // difference cannot always be restored.
    return ExpandChroma8(c);
}
int32_t UnhalveChroma16(int32_t c) {
    return ExpandChroma16(c);
}
int32_t GreenFromYUV8(int32_t y, int32_t u, int32_t v) {
    // Y rounds up and this shift rounds down, which cancels out: red 255, green 128, blue 0 give Y
    // 128, U -127, V 128, and 128 + (1 >> 2) = 128.
    return Clamp9(y + ((u + v) >> 2));
}
int32_t GreenFromYUV16(int32_t y, int32_t u, int32_t v) {
    return Clamp17(y + ((u + v) >> 2));
}

} // namespace stng
