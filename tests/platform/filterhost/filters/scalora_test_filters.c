/* The project's own test filters: the only filters the filter host can load
 * on Linux. Built twice into shared libraries with the plug-in extensions:
 * set 1 (".8bf") and set 2 (".8bi"), so that folder scans meet duplicates,
 * excluded and hidden entries, categories and both extensions.
 *
 * Set 1: "Invert" inverts the colour planes; "TOPAZ SHARPEN AI..." (a name
 * of the in-process list, in other letter case) inverts too; "Cancel In
 * Dialog" reports that the user cancelled; "Crash" ends its process
 * abnormally; "Sleep" waits for a minute (a run to cancel); "Fail" reports
 * a failure; plus entries that must not be listed. Set 2: a second
 * "Invert" (a duplicate), "Posterize" and "Blur Lite" without a category. */

#include <signal.h>
#include <stdlib.h>
#include <time.h>

#include "vx/filterhost/VXPSFilterEntry.h"

#define EXPORT __attribute__((visibility("default")))

#ifndef FILTER_SET
#define FILTER_SET 1
#endif

#if FILTER_SET == 1
static const VXPSFilterInfo kFilters[] = {
    {"Invert", "Scalora Tests", kVXPSFilterFlagFilter},
    {"Varnel Secret", "", kVXPSFilterFlagFilter},
    {"varnel lower case", "", kVXPSFilterFlagFilter},
    {"Hidden Invert", "Scalora Tests", kVXPSFilterFlagFilter | kVXPSFilterFlagHidden},
    {"Not A Filter", "Scalora Tests", kVXPSFilterFlagArmMac},
    {"TOPAZ SHARPEN AI...", "Scalora Tests", kVXPSFilterFlagFilter | kVXPSFilterFlagIntel64Mac},
    {"Cancel In Dialog", "Scalora Tests", kVXPSFilterFlagFilter},
    {"Crash", "Scalora Tests", kVXPSFilterFlagFilter},
    {"Sleep", "Scalora Tests", kVXPSFilterFlagFilter},
    {"Fail", "Scalora Tests", kVXPSFilterFlagFilter},
};
#else
static const VXPSFilterInfo kFilters[] = {
    {"Invert", "Other", kVXPSFilterFlagFilter},
    {"Posterize", "Scalora Tests", kVXPSFilterFlagFilter},
    {"Blur Lite", "", kVXPSFilterFlagFilter},
};
#endif

enum { kCount = (int32_t)(sizeof kFilters / sizeof kFilters[0]) };

static int colourPlanes(const VXPSFilterDocument* d) {
    /* Transparency is the last plane of 2 and 4: it stays. */
    return d->planes == 2 || d->planes == 4 ? d->planes - 1 : d->planes;
}

static void mapSamples(VXPSFilterDocument* d, int posterize) {
    int colour = colourPlanes(d);
    for (int32_t y = 0; y < d->height; ++y) {
        unsigned char* row = (unsigned char*)d->pixels + (size_t)y * d->rowBytes;
        for (int32_t x = 0; x < d->width; ++x) {
            for (int p = 0; p < colour; ++p) {
                size_t i = (size_t)x * (size_t)d->planes + (size_t)p;
                if (d->depth == 16) {
                    unsigned short* s = (unsigned short*)row + i;
                    *s = posterize ? (unsigned short)(*s & 0xC000) : (unsigned short)(65535 - *s);
                } else {
                    unsigned char* s = row + i;
                    *s = posterize ? (unsigned char)(*s & 0xC0) : (unsigned char)(255 - *s);
                }
            }
        }
    }
}

EXPORT int32_t VXPSFilterInterfaceVersion(void) {
    return kVXPSFilterInterfaceVersion;
}

EXPORT int32_t VXPSFilterCount(void) {
    return kCount;
}

EXPORT const VXPSFilterInfo* VXPSFilterInfoAt(int32_t index) {
    return index >= 0 && index < kCount ? &kFilters[index] : 0;
}

EXPORT int32_t VXPSFilterRun(int32_t index, VXPSFilterDocument* d) {
    if (index < 0 || index >= kCount || !d || !d->pixels) return 1;
    const char* name = kFilters[index].displayName;
#if FILTER_SET == 1
    if (index == 6) return kVXPSFilterUserCancelled;
    if (index == 7) {
        /* A filter that takes its host down with it. */
        signal(SIGABRT, SIG_DFL);
        abort();
    }
    if (index == 8) {
        struct timespec wait = {60, 0};
        nanosleep(&wait, 0);
        return 0;
    }
    if (index == 9) return 42;
    (void)name;
    mapSamples(d, 0);
#else
    mapSamples(d, name[0] == 'P');
#endif
    return 0;
}
