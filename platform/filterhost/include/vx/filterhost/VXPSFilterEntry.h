#pragma once
/* The entry interface of the filters this build can host.
 *
 * Image-editor filter plug-ins (".8bf" and ".8bi" files) are Windows and
 * macOS code; nothing on Linux can load them. What the filter host loads
 * instead are shared libraries of this project's own test filters, given the
 * plug-in extensions so that the folder scan finds them exactly as it would
 * find real plug-ins. A library is one plug-in file; it offers one or more
 * entry points (filters) through four exported C functions:
 *
 *   int32_t VXPSFilterInterfaceVersion(void);
 *       kVXPSFilterInterfaceVersion; any other value refuses the library.
 *   int32_t VXPSFilterCount(void);
 *       The number of entry points (0 ... 256).
 *   const VXPSFilterInfo* VXPSFilterInfoAt(int32_t index);
 *       What an entry point says of itself: display name and category (UTF-8,
 *       the category may be empty) and its flags. Null ends the list.
 *   int32_t VXPSFilterRun(int32_t index, VXPSFilterDocument* document);
 *       Runs entry point `index` over a one-layer document: the layer's
 *       pixels, interleaved, which the filter changes in place. 0 on success,
 *       kVXPSFilterUserCancelled when the user cancelled the filter, any
 *       other value a failure.
 *
 * Everything is plain C so that a filter depends on nothing of ours. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    kVXPSFilterInterfaceVersion = 1,
    /* What VXPSFilterRun returns when the user cancelled. */
    kVXPSFilterUserCancelled = 0x7F00,
};

/* Entry-point flags. */
enum {
    kVXPSFilterFlagFilter = 1,     /* a filter (anything else is not listed) */
    kVXPSFilterFlagHidden = 2,     /* a filter that is not shown in menus */
    kVXPSFilterFlagArmMac = 4,     /* built for Apple silicon (kept, never used here) */
    kVXPSFilterFlagIntel64Mac = 8, /* built for 64-bit Intel macOS (kept, never used here) */
};

typedef struct VXPSFilterInfo {
    const char* displayName;
    const char* category;
    int32_t flags;
} VXPSFilterInfo;

/* The one layer a filter works on. */
typedef struct VXPSFilterDocument {
    int32_t width;
    int32_t height;
    int32_t planes;    /* interleaved samples per pixel, transparency last */
    int32_t depth;     /* bits per sample: 8 or 16 */
    int32_t colorMode; /* 2: RGB */
    size_t rowBytes;
    void* pixels;
    const char* name; /* the document's name (UTF-8) */
} VXPSFilterDocument;

typedef int32_t (*VXPSFilterInterfaceVersionFn)(void);
typedef int32_t (*VXPSFilterCountFn)(void);
typedef const VXPSFilterInfo* (*VXPSFilterInfoAtFn)(int32_t index);
typedef int32_t (*VXPSFilterRunFn)(int32_t index, VXPSFilterDocument* document);

#ifdef __cplusplus
}
#endif
