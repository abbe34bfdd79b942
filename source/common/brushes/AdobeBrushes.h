#pragma once
// Reader of brush files (".abr", file versions 1, 2 and 6 or later, all
// big-endian) into a brush set: sampled brushes with their tip images
// decoded to 8-bit pixels, computed brushes known only by name, and for
// version 6 files the brush-preset descriptors (a tree of typed properties)
// attached to the brushes they describe.
//
// Every object counts its own references: it is made with a count of 1 and
// frees itself and everything it holds when Release brings the count to 0.
// Counts change atomically; the objects themselves are not shared between
// threads.
//
// Files come from outside: every read is bounded by the bytes left in its
// block, tip sizes are capped, descriptor nesting is bounded, and a damaged
// part ends what it belongs to while the brushes read so far are kept.

#include <cstdint>
#include <string>

namespace Vigilon {

class IUnknown {
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

// Property kinds of a brush-preset descriptor.
enum : int32_t {
    kAdobePropertyText = 0,     // 'TEXT'
    kAdobePropertyInteger = 1,  // 'long'
    kAdobePropertyBoolean = 2,  // 'bool'
    kAdobePropertyList = 3,     // 'VlLs', 'Objc'
    kAdobePropertyReal = 4,     // 'doub'
    kAdobePropertyUnitReal = 5, // 'UntF'
    kAdobePropertyEnum = 6,     // 'enum'
    kAdobePropertyAnyKind = 50, // FindProperty: any kind matches
};

// Brush types.
enum : int32_t {
    kAdobeBrushComputed = 1,
    kAdobeBrushSampled = 2,
};

// Output kinds of the reader: 1 an 8-bit palettised bitmap per tip, 2 raw
// 8-bit pixels; any other value decodes no tips.
enum : int32_t {
    kAdobeOutputBitmap = 1,
    kAdobeOutputRaw = 2,
};

// Source kinds of readAdobeBrushes.
enum : int32_t {
    kAdobeSourcePath = 1,   // a NUL-terminated UTF-16 path, at most 259 units
    kAdobeSourceStream = 2, // an ABRStream
};

// The value record of a property; which member holds the value depends on
// the kind (text for kinds 0 and 6).
struct AdobePropertyValue {
    const char16_t* text = nullptr; // NUL-terminated UTF-16, or null
    int32_t integer = 0;
    bool boolean = false;
    double real = 0.0;
    uint32_t unit = 0; // four-character code, first character most significant
    double unitValue = 0.0;
    int32_t itemCount = 0;
};

// Output kind 2: one byte per pixel, width × height bytes, rows top to
// bottom.
struct AdobeRawImage {
    const uint8_t* pixels = nullptr;
    uint64_t size = 0;
};

// Output kind 1: an 8-bit palettised bitmap, rows top to bottom and padded
// to a multiple of 4 bytes, with a 256-entry grey palette in which entry i is
// grey 255 - i (the tip's coverage shown dark on light).
struct AdobeBitmapImage {
    const uint8_t* pixels = nullptr;
    uint64_t size = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    const uint32_t* palette = nullptr; // 256 entries, 0x00RRGGBB
};

class IAdobeProperty : public IUnknown {
public:
    virtual const char16_t* GetName() = 0; // NUL-terminated UTF-16, or null
    virtual int32_t GetType() = 0;
    virtual const AdobePropertyValue* GetValue() = 0;
    virtual int32_t GetCount() = 0;
    virtual bool HasChildren() = 0;
    virtual IAdobeProperty* GetChild(int32_t index) = 0; // one reference added; null out of range
};

class IAdobeBrush : public IUnknown {
public:
    virtual uint32_t GetTop() = 0;
    virtual uint32_t GetLeft() = 0;
    virtual uint32_t GetBottom() = 0;
    virtual uint32_t GetRight() = 0;
    virtual uint32_t GetWidth() = 0;  // right - left, 0 unless right > left
    virtual uint32_t GetHeight() = 0; // bottom - top, 0 unless bottom > top
    virtual const char16_t* GetName() = 0;
    virtual int32_t GetType() = 0;
    // AdobeBitmapImage for output kind 1, AdobeRawImage for kind 2; null for
    // other kinds. A tip that could not be decoded gives a record without
    // pixels.
    virtual const void* GetImage() = 0;
    virtual int32_t GetPropertyCount() = 0;
    virtual bool HasProperties() = 0;
    // Searches each attached property's children for a "/"-separated path
    // (length in UTF-16 units); kind kAdobePropertyAnyKind takes any kind.
    // One reference added; null when nothing matches.
    virtual IAdobeProperty* FindProperty(const char16_t* path, int32_t length, int32_t kind) = 0;
    virtual IAdobeProperty* GetProperty(int32_t index) = 0; // one reference added
    // The bit depth and compression the file gave the tip.
    virtual int32_t GetDepth() = 0;
};

class IAdobeBrushes : public IUnknown {
public:
    virtual int32_t GetCount() = 0;
    virtual IAdobeBrush* GetBrush(int32_t index) = 0; // one reference added; null out of range
    // Kept for the interface's shape; they do nothing.
    virtual int32_t Reserved1() = 0;  // 0
    virtual int32_t Reserved2() = 0;  // 0
    virtual uint32_t Reserved3() = 0; // 0x8FFFFFFF
};

// Reads a brush set (one reference for the caller), or null when the source
// cannot be read or is not a brush file. `reserved` must be null.
IAdobeBrushes* readAdobeBrushes(const void* source, int32_t sourceKind, int32_t outputKind,
                                const void* reserved);

// The longest run of a brush name between dots, made safe as a file name:
// no path separators, no "..", no control characters, no leading dot or
// space. Empty when nothing usable is left; the caller adds the extension.
std::u16string brushFileBaseName(const char16_t* name);

// Tips larger than this many pixels are refused (the brush keeps no image).
inline constexpr uint64_t kAdobeMaxTipPixels = uint64_t(1) << 28;
// Sources larger than this are not read.
inline constexpr uint64_t kAdobeMaxFileBytes = uint64_t(1) << 30;
// The pixels of every tip of one source together: past this a tip keeps no
// image (a file of a dozen tips each within its own bound would otherwise
// decode to gigabytes).
inline constexpr uint64_t kAdobeMaxDecodedBytes = uint64_t(1) << 29;
// How many tips of a set read from a source were left without an image
// because the source's tips together would have passed kAdobeMaxDecodedBytes.
int32_t adobeBrushesTipsLeftOut(IAdobeBrushes* set);
// Descriptors nested deeper than this end where they are.
inline constexpr int32_t kAdobeMaxDescriptorDepth = 64;

} // namespace Vigilon
