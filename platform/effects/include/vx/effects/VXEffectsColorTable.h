#pragma once
// Colour lookup tables: ".cube" files (a 3D table of 2 ... 256 points a
// side, or a 1D table of 2 ... 65536 entries, with their input domain) and
// ".3dl" files (a line of input levels giving the grid, then one line of
// three integer output levels per point, blue fastest), applied with
// tetrahedral interpolation (3D) or linear interpolation (1D) to the encoded
// samples, tiled and threaded like every effect; then a contrast and a
// saturation (-1 ... 1).
//
// Table files are outside input: a malformed one (a size outside its
// range, a wrong number of lines, a word that is not a number, a NaN, a
// value outside the domain, a file over kVXColorTableMaxBytes) is refused
// with 1005 and nothing of it is kept. Parsed tables are cached by path,
// size and modification time.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vx/core/VXResult.h"
#include "vx/effects/VXEffectsRender.h"
#include "vx/imaging/VXImage.h"

inline constexpr int64_t kVXColorTableMaxBytes = 64 * 1024 * 1024;

struct VXEffectsColorTable {
    // 3D: size³ points, red fastest, then green, then blue; 1D: size
    // entries per channel. Output values 0 ... 1.
    bool is3D = true;
    int32_t size = 0;
    std::vector<float> values; // 3 floats per point or entry
    float domainMin[3] = {0, 0, 0};
    float domainMax[3] = {1, 1, 1};
};
using VXEffectsColorTableRef = std::shared_ptr<const VXEffectsColorTable>;

// Parses a file's text. 1005 (with a message for the log in `why`) for a
// malformed one.
VXResult VXEffectsParseCubeTable(const std::string& text, VXEffectsColorTable* table,
                                 std::string* why = nullptr);
VXResult VXEffectsParse3dlTable(const std::string& text, VXEffectsColorTable* table,
                                std::string* why = nullptr);
// Reads the file by its suffix (".cube" or ".3dl", any case), through the
// cache. 1005 for a malformed file, 1016 for a missing or unreadable one.
VXResult VXEffectsLoadColorTable(const std::string& path, VXEffectsColorTableRef* table,
                                 std::string* why = nullptr);

// One colour (encoded 0 ... 1) through the table.
void VXEffectsColorTableLookup(const VXEffectsColorTable& table, const float in[3], float out[3]);

// A table laid out for many lookups (3D: four floats a point); it borrows
// the table, which must outlive it.
struct VXEffectsColorTablePlan {
    const VXEffectsColorTable* table = nullptr;
    std::vector<float> points;
};
VXEffectsColorTablePlan VXEffectsColorTablePlanFor(const VXEffectsColorTable& table);
// Three rows of `n` colours through the table, in place: the same floats
// as VXEffectsColorTableLookup of each.
void VXEffectsColorTableApply(const VXEffectsColorTablePlan& plan, float* r, float* g, float* b, size_t n);

// Tables are made for display (sRGB) colours. With `displayReferred` each
// pixel, encoded with the pure power curve `workingGamma` over primaries
// that `toSRGB` (linear working to linear sRGB) maps, is brought to sRGB,
// clipped to its gamut (the table's domain), looked up and brought back;
// otherwise the table is looked up on the encoded samples as they are.
struct VXEffectsColorTableSettings {
    float contrast = 0, saturation = 0;
    bool displayReferred = false;
    float workingGamma = 2.2f;
    float toSRGB[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}; // row-major
};
VXResult VXEffectsColorTableRender(VXImageRef input, VXImageRef output, const VXEffectsColorTable& table,
                                   const VXEffectsColorTableSettings& settings,
                                   const VXEffectsRenderOptions& options);
