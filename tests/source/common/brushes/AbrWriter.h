#pragma once
// A small writer of brush files for the tests and the fuzzer's seeds: just
// enough of versions 1, 2 and 6 to say what a reader must give back.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

class AbrWriter {
public:
    std::vector<uint8_t> bytes;

    AbrWriter& u8(uint32_t v) {
        bytes.push_back(uint8_t(v));
        return *this;
    }
    AbrWriter& u16(uint32_t v) { return u8(v >> 8).u8(v); }
    AbrWriter& u32(uint32_t v) { return u16(v >> 16).u16(v); }
    AbrWriter& f64(double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        return u32(uint32_t(bits >> 32)).u32(uint32_t(bits));
    }
    AbrWriter& raw(const std::string& s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    AbrWriter& raw(const std::vector<uint8_t>& b) {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return *this;
    }
    AbrWriter& zeros(size_t n) {
        bytes.insert(bytes.end(), n, 0);
        return *this;
    }
    AbrWriter& code(const char (&c)[5]) { return raw(std::string(c, 4)); }
    // One length byte, then the bytes.
    AbrWriter& pstr(const std::string& s) { return u8(uint32_t(s.size())).raw(s); }
    // A count of UTF-16 units (the closing NUL included), then the units.
    AbrWriter& ustr(const std::u16string& s) {
        u32(uint32_t(s.size() + 1));
        for (char16_t c : s)
            u16(c);
        return u16(0);
    }
    // A descriptor key: four characters after a zero length, or a length and
    // the text.
    AbrWriter& key(const std::string& k) {
        if (k.size() == 4) return u32(0).raw(k);
        return u32(uint32_t(k.size())).raw(k);
    }
    // A 32-bit length, the content, padding to a multiple of 4.
    AbrWriter& block(const std::function<void(AbrWriter&)>& content) {
        AbrWriter inner;
        content(inner);
        u32(uint32_t(inner.bytes.size())).raw(inner.bytes);
        return zeros((4 - inner.bytes.size() % 4) % 4);
    }
    AbrWriter& section(const char (&key)[5], const std::function<void(AbrWriter&)>& content) {
        AbrWriter inner;
        content(inner);
        return code("8BIM").code(key).u32(uint32_t(inner.bytes.size())).raw(inner.bytes);
    }
    // A descriptor object value (type code included) with keyed items.
    AbrWriter& object(const std::string& classID, int count, const std::function<void(AbrWriter&)>& items) {
        code("Objc").u32(1).u16(0).key(classID).u32(uint32_t(count));
        items(*this);
        return *this;
    }
};

// PackBits for one row: literal runs only, with one repeat run when the row
// is all one value (enough to exercise both kinds of header).
inline std::vector<uint8_t> packBitsRow(const std::vector<uint8_t>& row) {
    std::vector<uint8_t> out;
    bool same = row.size() > 1;
    for (uint8_t v : row)
        same = same && v == row[0];
    if (same) {
        out.push_back(uint8_t(int8_t(1 - int(row.size()))));
        out.push_back(row[0]);
        return out;
    }
    out.push_back(uint8_t(row.size() - 1));
    out.insert(out.end(), row.begin(), row.end());
    return out;
}

// The PackBits tip of an image: the row byte counts, then the rows.
inline std::vector<uint8_t> packBitsTip(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height) {
    std::vector<std::vector<uint8_t>> rows;
    for (uint32_t r = 0; r < height; ++r)
        rows.push_back(
            packBitsRow(std::vector<uint8_t>(pixels.begin() + r * width, pixels.begin() + (r + 1) * width)));
    AbrWriter w;
    for (auto& row : rows)
        w.u16(uint32_t(row.size()));
    for (auto& row : rows)
        w.raw(row);
    return w.bytes;
}

// Version 6 files: the tip header after the identifier.
inline void sampledTipV6(AbrWriter& w, bool subVersion2, uint32_t width, uint32_t height, int compression,
                         const std::vector<uint8_t>& data, uint32_t depth = 8) {
    auto bounds = [&](AbrWriter& b) {
        b.u32(0).u32(0).u32(height).u32(width).u16(depth).u8(uint32_t(compression)).raw(data);
    };
    if (!subVersion2) {
        w.zeros(10);
        bounds(w);
        return;
    }
    w.u16(1).zeros(6).block([&](AbrWriter& inner) {
        inner.zeros(252);
        bounds(inner);
    });
}

// A version 6.1 file of `count` sampled tips "tip N" of side x side pixels,
// every pixel 0, in PackBits rows of 128-pixel runs: two bytes a run however
// large the tip (a dozen 8192-pixel tips make a file of some 12 MB that
// decodes to 768 MB).
inline std::vector<uint8_t> zeroTipsFile(int count, uint32_t side) {
    std::vector<uint8_t> row;
    for (uint32_t at = 0; at < side; at += 128) {
        const uint32_t run = std::min<uint32_t>(128, side - at);
        row.push_back(uint8_t(int8_t(1 - int(run))));
        row.push_back(0);
    }
    AbrWriter tip;
    for (uint32_t r = 0; r < side; ++r)
        tip.u16(uint32_t(row.size()));
    for (uint32_t r = 0; r < side; ++r)
        tip.raw(row);
    AbrWriter w;
    w.u16(6).u16(1);
    w.section("samp", [&](AbrWriter& s) {
        for (int i = 0; i < count; ++i)
            s.block([&](AbrWriter& b) {
                b.pstr("tip " + std::to_string(i + 1));
                sampledTipV6(b, false, side, side, 1, tip.bytes);
            });
    });
    return w.bytes;
}
