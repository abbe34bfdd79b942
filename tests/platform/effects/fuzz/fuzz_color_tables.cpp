// Colour-table text of any shape: each reader either refuses it or gives a
// table whose size, values and domain a lookup can use without reading
// outside it.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "vx/effects/VXEffectsColorTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (int32_t reader = 0; reader < 2; ++reader) {
        VXEffectsColorTable table;
        const VXResult err =
            reader == 0 ? VXEffectsParseCubeTable(text, &table) : VXEffectsParse3dlTable(text, &table);
        if (err) continue;
        const size_t points = table.is3D ? size_t(table.size) * table.size * table.size : size_t(table.size);
        if (table.size < 2 || table.values.size() != points * 3) std::abort();
        for (float v : table.values)
            if (!(v >= 0.0f && v <= 1.0f)) std::abort();
        const float probes[3][3] = {{0, 0, 0}, {1, 1, 1}, {0.3f, 0.9f, 0.5f}};
        for (const auto& in : probes) {
            float out[3];
            VXEffectsColorTableLookup(table, in, out);
            for (float v : out)
                if (!std::isfinite(v)) std::abort();
        }
    }
    return 0;
}
