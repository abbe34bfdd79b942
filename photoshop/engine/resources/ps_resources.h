#pragma once
// The generated resource bytes of the plug-in library (ps_resgen).

#include <cstddef>
#include <cstdint>

struct PSResourceEntry {
    uint32_t type; // 'PIPL', 'AETE', 'STR ', 'VERS'
    int32_t id;
    const uint8_t* data;
    size_t size;
};

extern const PSResourceEntry kPSResources[];
extern const size_t kPSResourceCount;
