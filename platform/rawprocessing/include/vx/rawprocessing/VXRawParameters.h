#pragma once
// The raw-parameter record the tone matcher solves into: 140 bytes,
// zero-filled by the caller before a solve. Readers take the tone values by
// their byte offsets, so the layout is pinned below.

#include <cstddef>
#include <cstdint>

struct VXRAWPARAMETERS {
    float exposureCompensation; // 0: EV
    int32_t reserved1[3];       // 4
    float highlights;           // 16: -1 ... 1 each below
    float midtones;             // 20
    float shadows;              // 24
    float contrast;             // 28
    int32_t reserved2;          // 32
    float whites;               // 36
    float blacks;               // 40
    int32_t reserved3[24];      // 44 ... 139
};

static_assert(sizeof(VXRAWPARAMETERS) == 140);
static_assert(offsetof(VXRAWPARAMETERS, exposureCompensation) == 0);
static_assert(offsetof(VXRAWPARAMETERS, highlights) == 16);
static_assert(offsetof(VXRAWPARAMETERS, midtones) == 20);
static_assert(offsetof(VXRAWPARAMETERS, shadows) == 24);
static_assert(offsetof(VXRAWPARAMETERS, contrast) == 28);
static_assert(offsetof(VXRAWPARAMETERS, whites) == 36);
static_assert(offsetof(VXRAWPARAMETERS, blacks) == 40);
