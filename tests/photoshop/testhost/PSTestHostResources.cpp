// The test host's own reader of a plug-in library's resources: property
// lists and terminologies in the editor's layout (little-endian, codes
// stored as 32-bit little-endian numbers) and the library's version data.

#include <cstring>

#include "PSTestHost.h"

namespace pshost {

namespace {

// Bounds-checked reader with a sticky failure: once a read does not fit, ok stays false, the
// position stops and each later read gives 0 or an empty string. Callers can therefore read a run
// of fields and test ok once, before they trust the values.
struct Cursor {
    const uint8_t* p;
    size_t size;
    size_t at = 0;
    bool ok = true;

    bool need(size_t n) {
        if (!ok || at + n > size) ok = false;
        return ok;
    }
    int64_t u16() {
        if (!need(2)) return 0;
        int64_t v = p[at] | (p[at + 1] << 8);
        at += 2;
        return v;
    }
    // Returned as 64 bits so that values from 0x80000000 up stay positive when used as counts and
    // lengths.
    int64_t u32() {
        if (!need(4)) return 0;
        uint32_t v = uint32_t(p[at]) | (uint32_t(p[at + 1]) << 8) | (uint32_t(p[at + 2]) << 16) |
                     (uint32_t(p[at + 3]) << 24);
        at += 4;
        return v;
    }
    int64_t s32() { return int32_t(uint32_t(u32())); }
    uint8_t u8() {
        if (!need(1)) return 0;
        return p[at++];
    }
    // One length byte followed by that many characters, with no padding skipped afterwards.
    std::string pascal() {
        size_t n = u8();
        if (!need(n)) return {};
        std::string s(reinterpret_cast<const char*>(p + at), n);
        at += n;
        return s;
    }
};

// Text from the given offset to the next zero byte, or to the end of the data if there is none. An
// offset at or past the end gives an empty string.
std::string cstring(const std::vector<uint8_t>& d, size_t from) {
    if (from >= d.size()) return {};
    const void* end = std::memchr(d.data() + from, 0, d.size() - from);
    size_t n = end ? size_t(static_cast<const uint8_t*>(end) - d.data()) - from : d.size() - from;
    return std::string(reinterpret_cast<const char*>(d.data() + from), n);
}

uint32_t le32(const std::vector<uint8_t>& d, size_t at) {
    if (at + 4 > d.size()) return 0;
    return uint32_t(d[at]) | (uint32_t(d[at + 1]) << 8) | (uint32_t(d[at + 2]) << 16) |
           (uint32_t(d[at + 3]) << 24);
}

} // namespace

// Keeps each property raw in out.properties and also decodes the few keys the host uses. On
// failure, out may already hold the properties read so far.
bool ReadPropertyList(const uint8_t* data, size_t size, PluginResource& out) {
    Cursor c{data, size};
    if (c.u16() != 1 || c.u32() != 0) return false;
    int64_t count = c.u32();
    // The limit stops a damaged count from driving the loop.
    if (!c.ok || count < 0 || count > 1000) return false;
    out.properties.clear();
    for (int64_t i = 0; i < count; ++i) {
        PICode vendor = PICode(c.u32());
        PluginProperty prop;
        prop.key = PICode(c.u32());
        c.u32(); // property id
        int64_t length = c.u32();
        // Order matters: the length must be known to fit in the remaining bytes before the data is
        // copied from the cursor's position.
        if (!c.ok || vendor != PIFourCC("8BIM") || !c.need(size_t(length))) return false;
        prop.data.assign(data + c.at, data + c.at + length);
        c.at += size_t(length);
        const std::vector<uint8_t>& d = prop.data;
        // A kind property shorter than four bytes reads as 0.
        if (prop.key == PIFourCC("kind"))
            out.kind = le32(d, 0);
        else if (prop.key == PIFourCC("name") && !d.empty())
            out.name.assign(reinterpret_cast<const char*>(d.data() + 1),
                            std::min<size_t>(d[0], d.size() - 1));
        else if (prop.key == PIFourCC("catg") && !d.empty())
            out.category.assign(reinterpret_cast<const char*>(d.data() + 1),
                                std::min<size_t>(d[0], d.size() - 1));
        else if (prop.key == PIFourCC("8664"))
            out.entryName = cstring(d, 0);
        else if (prop.key == PIFourCC("hstm") && d.size() >= 14) {
            // The number sits in bytes 12 and 13, low byte first, and the scope text follows at
            // 14. Exactly 14 bytes leave the scope empty.
            out.terminologyID = int32_t(d[12] | (d[13] << 8));
            out.scope = cstring(d, 14);
        } else if (prop.key == PIFourCC("mode") && d.size() >= 2) {
            out.modeBytes[0] = d[0];
            out.modeBytes[1] = d[1];
            out.hasModes = true;
        }
        // Moved only after decoding, because d refers to prop.data.
        out.properties.push_back(std::move(prop));
    }
    return c.ok;
}

// A plug-in without a mode property accepts every mode. Otherwise one bit per mode decides, with
// Lab in the second byte and the others in the first. The second argument has no influence.
bool PluginResource::acceptsMode(Mode mode, int32_t) const {
    if (!hasModes) return true;
    switch (mode) {
    case Mode::Gray:
        return modeBytes[0] & 0x40;
    case Mode::RGB:
        return modeBytes[0] & 0x10;
    case Mode::CMYK:
        return modeBytes[0] & 0x08;
    case Mode::Lab:
        return modeBytes[1] & 0x40;
    }
    return false;
}

// Reads one suite holding one event; any other number of either is refused. Fields that are not
// kept must still be read, in this exact order, to bring the cursor to the next one. Parameters
// and enumerators are appended, so pass a fresh Terminology.
bool ReadTerminology(const uint8_t* data, size_t size, Terminology& out) {
    Cursor c{data, size};
    if (c.u16() != 1 || c.u8() != 1 || c.u8() != 0) return false;
    c.u16();
    c.u16();
    if (c.u16() != 1) return false;
    out.suiteName = c.pascal();
    c.pascal();
    c.u32();
    c.u16();
    c.u16();
    if (c.u16() != 1) return false;
    out.eventName = c.pascal();
    c.pascal(); // description
    c.u32();    // class
    c.u32();    // id
    c.u32();    // reply type
    c.pascal(); // reply description
    c.u16();    // reply flags
    c.u32();    // direct parameter type
    c.pascal(); // its description
    c.u16();    // its flags
    int64_t n = c.u16();
    // Testing ok in the condition ends the loop at the first short read instead of adding empty
    // parameters up to the declared count.
    for (int64_t i = 0; i < n && c.ok; ++i) {
        TerminologyParameter p;
        p.name = c.pascal();
        p.key = PICode(c.u32());
        p.type = PICode(c.u32());
        p.description = c.pascal();
        c.u16();
        out.parameters.push_back(p);
    }
    c.u16(); // classes
    c.u16(); // comparisons
    int64_t enums = c.u16();
    for (int64_t e = 0; e < enums && c.ok; ++e) {
        // Overwritten for each enumeration, while the enumerators of all of them go into one list.
        out.enumCode = PICode(c.u32());
        int64_t count = c.u16();
        for (int64_t k = 0; k < count && c.ok; ++k) {
            std::string name = c.pascal();
            PICode code = PICode(c.u32());
            c.pascal();
            out.enumerators.emplace_back(name, code);
        }
    }
    // The data must be used up exactly; leftover bytes mean the layout was not the expected one.
    return c.ok && c.at == size;
}

// Expects a fixed version block that starts with its signature, then a count, then that many pairs
// of zero-terminated key and value. A repeated key keeps its last value.
bool ReadVersionStrings(const uint8_t* data, size_t size, std::map<std::string, std::string>& out) {
    Cursor c{data, size};
    if (uint32_t(c.u32()) != 0xFEEF04BD) return false;
    // Jumps over the rest of the fixed block. If the data is shorter, the next read fails and ok
    // reports it.
    c.at = 52;
    c.u16();
    c.u16();
    int64_t count = c.u32();
    if (!c.ok) return false;
    std::vector<uint8_t> rest(data + c.at, data + size);
    size_t at = 0;
    for (int64_t i = 0; i < count; ++i) {
        std::string key = cstring(rest, at);
        at += key.size() + 1;
        std::string value = cstring(rest, at);
        at += value.size() + 1;
        // Each string's terminator must lie inside the data. The bytes A, 0, b, 0 move at to 4,
        // which equals the size and passes; without the last zero, at is 4 with a size of 3 and
        // the read fails. Pairs stored before that remain in out.
        if (at > rest.size()) return false;
        out[key] = value;
    }
    return true;
}

} // namespace pshost
