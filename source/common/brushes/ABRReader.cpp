// The brush-file parser. The whole source is read into memory first (files
// are small and capped), then parsed through bounded readers: each block of
// the file gets a reader over exactly its own bytes, so no count taken from
// the file can make a read run past its block.

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ABRStream.h"
#include "CAdobeBrushes.h"
#include "vx/core/TessolFileUtils.h"

namespace Vigilon {

namespace {

constexpr uint32_t fourCC(const char (&s)[5]) {
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
           (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

// A big-endian reader over one block. A 16- or 32-bit read with too few
// bytes gives 0 and consumes nothing; a skip past the end consumes the rest.
class Reader {
public:
    Reader() = default;
    Reader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

    size_t left() const { return mSize - mPos; }
    const uint8_t* here() const { return mData + mPos; }
    void skip(size_t n) { mPos += std::min(n, left()); }

    uint8_t u8() { return left() >= 1 ? mData[mPos++] : 0; }
    uint16_t u16() {
        if (left() < 2) return 0;
        uint16_t v = uint16_t((mData[mPos] << 8) | mData[mPos + 1]);
        mPos += 2;
        return v;
    }
    uint32_t u32() {
        if (left() < 4) return 0;
        uint32_t v = peek32();
        mPos += 4;
        return v;
    }
    uint32_t peek32() const {
        if (left() < 4) return 0;
        const uint8_t* p = mData + mPos;
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    }
    double f64() {
        if (left() < 8) return 0.0;
        uint64_t bits = (uint64_t(u32()) << 32);
        bits |= u32();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // n bytes (limited to what remains) as a reader of their own.
    Reader take(size_t n) {
        n = std::min(n, left());
        Reader sub(mData + mPos, n);
        mPos += n;
        return sub;
    }
    // A 32-bit length L, L bytes, then padding to a multiple of 4.
    Reader block() {
        size_t length = u32();
        Reader sub = take(length);
        skip((4 - sub.mSize % 4) % 4);
        return sub;
    }
    // One length byte, then that many bytes in the single-byte code page
    // (taken as Latin-1).
    std::u16string shortString() { return bytesAsText(u8()); }
    std::u16string bytesAsText(size_t n) {
        Reader bytes = take(n);
        std::u16string text;
        for (size_t i = 0; i < bytes.mSize; ++i)
            text.push_back(char16_t(bytes.mData[i]));
        return text;
    }
    // A 32-bit count of UTF-16 units, then the units. Every unit is kept;
    // the NUL that usually ends the text in the file is dropped.
    std::u16string unicodeString() {
        uint64_t count = u32();
        count = std::min<uint64_t>(count, left() / 2);
        std::u16string text;
        text.reserve(size_t(count));
        for (uint64_t i = 0; i < count; ++i)
            text.push_back(char16_t(u16()));
        while (!text.empty() && text.back() == 0)
            text.pop_back();
        return text;
    }

private:
    const uint8_t* mData = nullptr;
    size_t mSize = 0;
    size_t mPos = 0;
};

template <typename T> struct Ref {
    T* p = nullptr;
    explicit Ref(T* q) : p(q) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() {
        if (p) p->Release();
    }
    T* release() { return std::exchange(p, nullptr); }
    T* operator->() const { return p; }
};

// --- Descriptors ------------------------------------------------------------

class DescriptorParser {
public:
    explicit DescriptorParser(Reader& reader) : mR(reader) {}
    bool broken() const { return mBroken; }

    // A key and its value.
    CAdobeProperty* keyedItem(int depth) {
        auto* item = new CAdobeProperty;
        item->setName(key());
        value(item, depth);
        return item;
    }

private:
    // Zeros are skipped; a value above 0xFFFF is four characters, anything
    // else is the length byte of the text that follows.
    std::u16string key() {
        uint32_t v = 0;
        while (v == 0) {
            if (mR.left() < 4) {
                mBroken = true;
                return std::u16string();
            }
            v = mR.u32();
        }
        if (v > 0xFFFF) {
            std::u16string text;
            for (int shift = 24; shift >= 0; shift -= 8)
                text.push_back(char16_t((v >> shift) & 0xFF));
            return text;
        }
        return mR.bytesAsText(v & 0xFF);
    }

    // A count read from the file is believed only when that many items
    // could fit in the bytes left (every item takes at least 4).
    bool plausibleCount(uint32_t count) {
        if (uint64_t(count) * 4 > mR.left()) mBroken = true;
        return !mBroken;
    }

    void items(CAdobeProperty* parent, uint32_t count, int depth) {
        for (uint32_t i = 0; i < count && mR.left() > 0 && !mBroken; ++i) {
            CAdobeProperty* item;
            if (mR.peek32() == fourCC("Objc")) {
                item = new CAdobeProperty;
                value(item, depth);
            } else {
                item = keyedItem(depth);
            }
            parent->adoptChild(item);
        }
    }

    void value(CAdobeProperty* item, int depth) {
        if (depth > kAdobeMaxDescriptorDepth || mR.left() < 4) {
            mBroken = true;
            return;
        }
        AdobePropertyValue& v = item->value();
        uint32_t type = mR.u32();
        switch (type) {
        case fourCC("TEXT"):
            item->setKind(kAdobePropertyText);
            item->setText(mR.unicodeString());
            break;
        case fourCC("long"):
            item->setKind(kAdobePropertyInteger);
            v.integer = int32_t(mR.u32());
            break;
        case fourCC("bool"):
            item->setKind(kAdobePropertyBoolean);
            v.boolean = mR.u8() == 1;
            break;
        case fourCC("doub"):
            item->setKind(kAdobePropertyReal);
            v.real = mR.f64();
            break;
        case fourCC("UntF"):
            item->setKind(kAdobePropertyUnitReal);
            v.unit = mR.u32();
            v.unitValue = mR.f64();
            break;
        case fourCC("enum"): {
            item->setKind(kAdobePropertyEnum);
            item->setName(key());
            uint32_t n = mR.u32();
            if (n & 0xFF) {
                item->setText(mR.bytesAsText(n & 0xFF));
            } else {
                uint32_t code = mR.u32();
                std::u16string text;
                for (int shift = 24; shift >= 0; shift -= 8)
                    text.push_back(char16_t((code >> shift) & 0xFF));
                item->setText(text);
            }
            break;
        }
        case fourCC("VlLs"): {
            item->setKind(kAdobePropertyList);
            uint32_t count = mR.u32();
            if (!plausibleCount(count)) return;
            v.itemCount = int32_t(count);
            for (uint32_t i = 0; i < count && !mBroken; ++i) {
                auto* element = new CAdobeProperty;
                value(element, depth + 1);
                item->adoptChild(element);
            }
            break;
        }
        case fourCC("Objc"): {
            item->setKind(kAdobePropertyList);
            mR.skip(6);
            item->setName(key());
            uint32_t count = mR.u32();
            if (!plausibleCount(count)) return;
            v.itemCount = int32_t(count);
            items(item, count, depth + 1);
            break;
        }
        default:
            // Where the next item would begin is unknown: the descriptor
            // ends here, with what was read before it.
            mBroken = true;
            break;
        }
    }

    Reader& mR;
    bool mBroken = false;
};

// --- Sections and brushes ---------------------------------------------------

void readSampledSection(Reader section, bool subVersionBelow2, int32_t outputKind, CAdobeBrushes* set) {
    while (section.left() > 0) {
        Reader blk = section.block();
        if (blk.left() == 0) return;
        Ref<CAdobeBrush> brush(new CAdobeBrush);
        brush->setName(blk.shortString());
        Reader rest;
        if (subVersionBelow2) {
            blk.skip(10);
            rest = blk.take(blk.left());
        } else {
            blk.u16();
            blk.skip(6);
            rest = blk.block();
            rest.skip(252);
        }
        uint32_t top = rest.u32(), left = rest.u32(), bottom = rest.u32(), right = rest.u32();
        brush->setBounds(top, left, bottom, right);
        brush->setDepth(int16_t(rest.u16()));
        brush->setCompression(rest.u8());
        if (rest.left() == 0 || brush->GetWidth() == 0 || brush->GetHeight() == 0) continue;
        set->decodeTip(brush.p, rest.here(), rest.left(), outputKind);
        brush->setType(kAdobeBrushSampled);
        set->adopt(brush.release());
    }
}

void readDescriptorSection(Reader section, CAdobeBrushes* set) {
    section.skip(26);
    DescriptorParser parser(section);
    Ref<CAdobeProperty> root(parser.keyedItem(0));
    const char16_t* name = root->GetName();
    if (!name || std::u16string(name) != u"Brsh") return;
    static const std::u16string kSampledData = u"sampledBrush/sampledData";
    static const std::u16string kName = u"Nm  ";
    for (int32_t i = 0; i < root->GetCount(); ++i) {
        Ref<IAdobeProperty> element(root->GetChild(i));
        auto* preset = static_cast<CAdobeProperty*>(element.p);
        Ref<IAdobeProperty> data(preset->find(kSampledData.data(), kSampledData.size(), kAdobePropertyText));
        if (data.p) {
            if (CAdobeBrush* brush = set->brushNamed(data->GetValue()->text)) brush->attach(preset);
            continue;
        }
        Ref<IAdobeProperty> title(preset->find(kName.data(), kName.size(), kAdobePropertyText));
        const char16_t* text = title.p ? title->GetValue()->text : nullptr;
        if (!text || !text[0]) continue;
        Ref<CAdobeBrush> brush(new CAdobeBrush);
        brush->setName(text);
        brush->setType(kAdobeBrushComputed);
        brush->attach(preset);
        set->adopt(brush.release());
    }
}

IAdobeBrushes* readVersion6(Reader r, bool subVersionBelow2, int32_t outputKind) {
    auto* set = new CAdobeBrushes;
    while (r.left() >= 12) {
        uint32_t signature = r.u32();
        uint32_t key = r.u32();
        uint32_t length = r.u32();
        if (signature != fourCC("8BIM") || length > r.left()) break;
        Reader section = r.take(length);
        if (key == fourCC("samp"))
            readSampledSection(section, subVersionBelow2, outputKind, set);
        else if (key == fourCC("desc"))
            readDescriptorSection(section, set);
    }
    return set;
}

IAdobeBrushes* readVersion1or2(Reader r, bool version2, int32_t outputKind) {
    Ref<CAdobeBrushes> set(new CAdobeBrushes);
    uint16_t count = r.u16();
    for (uint16_t i = 0; i < count; ++i) {
        if (r.left() < 6) return nullptr;
        uint16_t type = r.u16();
        uint32_t size = r.u32();
        if (type == kAdobeBrushComputed) {
            if (r.left() < 14) return nullptr;
            r.skip(14);
            continue;
        }
        if (type != kAdobeBrushSampled || size == 0 || size > r.left()) return nullptr;
        Reader blk = r.take(size);
        Ref<CAdobeBrush> brush(new CAdobeBrush);
        blk.skip(6);
        if (version2) brush->setName(blk.unicodeString());
        blk.u8();
        auto top = int16_t(blk.u16()), left = int16_t(blk.u16()), bottom = int16_t(blk.u16()),
             right = int16_t(blk.u16());
        if (right > left && bottom > top) {
            uint32_t t = blk.u32(), l = blk.u32(), b = blk.u32(), rt = blk.u32();
            brush->setBounds(t, l, b, rt);
        } else {
            blk.skip(16);
        }
        brush->setDepth(int16_t(blk.u16()));
        brush->setCompression(blk.u8());
        if (blk.left() == 0 || brush->GetWidth() == 0 || brush->GetHeight() == 0) continue;
        set->decodeTip(brush.p, blk.here(), blk.left(), outputKind);
        if (!brush->hasName()) brush->setName(u"Sampled brush");
        set->adopt(brush.release());
    }
    return set.release();
}

// --- Sources ----------------------------------------------------------------

std::string utf8Path(const char16_t* path, size_t length) {
    // A lone surrogate half names no file: refuse the path rather than open
    // one whose name has U+FFFD in its place.
    for (size_t i = 0; i < length; ++i) {
        const char16_t c = path[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && path[i + 1] >= 0xDC00 && path[i + 1] <= 0xDFFF)
            ++i;
        else if (c >= 0xD800 && c <= 0xDFFF)
            return std::string();
    }
    std::string out;
    AppendUTF16(out, path, length);
    return out;
}

bool readPath(const char16_t* path, std::vector<uint8_t>* bytes) {
    // Paths are limited as the file functions of the original platform
    // limit them: at most 259 units before the NUL.
    size_t length = 0;
    while (length < 260 && path[length])
        ++length;
    if (length == 0 || length >= 260) return false;
    std::string name = utf8Path(path, length);
    if (name.empty()) return false;
    std::ifstream in(name, std::ios::binary | std::ios::ate);
    if (!in) return false;
    std::streamoff size = in.tellg();
    if (size < 0 || uint64_t(size) > kAdobeMaxFileBytes) return false;
    bytes->resize(size_t(size));
    in.seekg(0);
    return size == 0 || bool(in.read(reinterpret_cast<char*>(bytes->data()), size));
}

bool readStream(ABRStream* stream, std::vector<uint8_t>* bytes) {
    // Chunks grow with what was read, so a small file costs a small buffer.
    uint32_t chunk = 64 * 1024;
    for (;;) {
        size_t have = bytes->size();
        if (have > kAdobeMaxFileBytes) return false;
        bytes->resize(have + chunk);
        uint32_t got = 0;
        int32_t err = stream->Read(bytes->data() + have, chunk, &got);
        bytes->resize(have + got);
        if (err) return false;
        if (got < chunk) return bytes->size() <= kAdobeMaxFileBytes;
        chunk = std::min<uint32_t>(chunk * 2, 16u << 20);
    }
}

} // namespace

IAdobeBrushes* readAdobeBrushes(const void* source, int32_t sourceKind, int32_t outputKind,
                                const void* reserved) {
    if (!source || reserved) return nullptr;
    std::vector<uint8_t> bytes;
    if (sourceKind == kAdobeSourcePath) {
        if (!readPath(static_cast<const char16_t*>(source), &bytes)) return nullptr;
    } else if (sourceKind == kAdobeSourceStream) {
        auto* stream = static_cast<ABRStream*>(const_cast<void*>(source));
        stream->AddRef();
        bool ok = readStream(stream, &bytes);
        stream->Release();
        if (!ok) return nullptr;
    } else {
        return nullptr;
    }
    if (bytes.size() < 4) return nullptr;
    const uint8_t b0 = bytes[0], b1 = bytes[1];
    if (b1 >= 6) {
        // Bytes 2 and 3 as a little-endian number: sub-version 0 or 1 gives
        // a value below 257.
        bool subVersionBelow2 = (bytes[2] | (bytes[3] << 8)) < 257;
        return readVersion6(Reader(bytes.data() + 4, bytes.size() - 4), subVersionBelow2, outputKind);
    }
    if (b0 == 0 && (b1 == 1 || b1 == 2))
        return readVersion1or2(Reader(bytes.data() + 2, bytes.size() - 2), b1 == 2, outputKind);
    return nullptr;
}

} // namespace Vigilon
