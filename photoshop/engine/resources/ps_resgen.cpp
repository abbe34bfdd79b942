// Build-time generator of the plug-in's resources: encodes the table of
// ps_resource_table.h into the byte layouts an editor reads (property lists
// and terminologies little-endian, codes stored as 32-bit little-endian
// numbers) and writes them as a C++ source with the resource lookup's table.
//
//   ps_resgen <output.cpp>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ps_resource_table.h"

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t code(const char* text) {
    // A four-character code always has four characters; a short one is a
    // mistake in the table, caught here rather than padded silently.
    if (!text || std::strlen(text) != 4) {
        std::fprintf(stderr, "ps_resgen: \"%s\" is not a four-character code\n", text ? text : "(null)");
        std::exit(1);
    }
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
           (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}

void put16(Bytes& out, int64_t v) {
    out.push_back(uint8_t(v & 0xFF));
    out.push_back(uint8_t((v >> 8) & 0xFF));
}
void put32(Bytes& out, int64_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t((v >> (8 * i)) & 0xFF));
}
void putCode(Bytes& out, const char* text) {
    put32(out, code(text));
}
void pad4(Bytes& out) {
    while (out.size() % 4)
        out.push_back(0);
}
// Length byte and the characters (terminology strings carry no padding).
void putPascal(Bytes& out, const char* text) {
    size_t n = std::strlen(text);
    if (n > 255) {
        std::fprintf(stderr, "ps_resgen: \"%s\" is longer than a length byte holds\n", text);
        std::exit(1);
    }
    out.push_back(uint8_t(n));
    out.insert(out.end(), text, text + n);
}

Bytes propertyData(const psres::Property& p) {
    Bytes d;
    switch (p.kind) {
    case psres::PropKind::Code:
        putCode(d, p.text);
        break;
    case psres::PropKind::PString:
        putPascal(d, p.text);
        d.push_back(0);
        pad4(d);
        break;
    case psres::PropKind::Int:
        put32(d, p.a);
        break;
    case psres::PropKind::Component:
        put32(d, p.a);
        d.insert(d.end(), p.text, p.text + std::strlen(p.text));
        d.push_back(0);
        pad4(d);
        break;
    case psres::PropKind::CString:
        d.insert(d.end(), p.text, p.text + std::strlen(p.text));
        d.push_back(0);
        pad4(d);
        break;
    case psres::PropKind::HostTerminology:
        put32(d, 0);
        putCode(d, psres::kSuiteCode);
        putCode(d, psres::kSuiteCode);
        put16(d, p.c);
        d.insert(d.end(), p.text, p.text + std::strlen(p.text));
        d.push_back(0);
        pad4(d);
        break;
    case psres::PropKind::IntPair:
        put32(d, p.a);
        put32(d, p.b);
        break;
    case psres::PropKind::Modes:
        d.push_back(uint8_t((p.c >> 24) & 0xFF));
        d.push_back(uint8_t((p.c >> 16) & 0xFF));
        d.push_back(0);
        d.push_back(0);
        break;
    case psres::PropKind::FilterCases:
        for (int i = 0; i < 7; ++i) {
            d.push_back(uint8_t(p.a));
            d.push_back(uint8_t(p.b));
            d.push_back(uint8_t(p.c));
            d.push_back(uint8_t(p.d));
        }
        break;
    }
    return d;
}

Bytes propertyList(const psres::PropertyList& list) {
    Bytes out;
    put16(out, 1);
    put32(out, 0);
    put32(out, list.count);
    for (int i = 0; i < list.count; ++i) {
        const psres::Property& p = list.properties[i];
        Bytes data = propertyData(p);
        putCode(out, "8BIM");
        putCode(out, p.key);
        put32(out, 0);
        put32(out, int64_t(data.size()));
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

Bytes terminology(const psres::Terminology& t) {
    Bytes out;
    put16(out, 1);
    out.push_back(1);
    out.push_back(0);
    put16(out, 0);
    put16(out, 0);
    put16(out, 1); // one suite
    putPascal(out, psres::kSuiteName);
    putPascal(out, "");
    putCode(out, psres::kSuiteCode);
    put16(out, 1);
    put16(out, 1);
    put16(out, 1); // one event
    putPascal(out, t.eventName);
    putPascal(out, psres::kEventDescription);
    putCode(out, psres::kSuiteCode);
    putCode(out, psres::kSuiteCode);
    putCode(out, "null");
    putPascal(out, "");
    put16(out, 0x0000);
    putCode(out, "#ImR");
    putPascal(out, "");
    put16(out, 0xB000);
    put16(out, t.parameterCount);
    for (int i = 0; i < t.parameterCount; ++i) {
        const psres::TermParameter& p = t.parameters[i];
        putPascal(out, p.name);
        putCode(out, p.key);
        putCode(out, p.type);
        putPascal(out, p.description ? p.description : p.name);
        put16(out, 0x0000);
    }
    put16(out, 0); // classes
    put16(out, 0); // comparisons
    put16(out, t.enumCode ? 1 : 0);
    if (t.enumCode) {
        putCode(out, t.enumCode);
        put16(out, t.enumeratorCount);
        for (int i = 0; i < t.enumeratorCount; ++i) {
            putPascal(out, t.enumerators[i].name);
            putCode(out, t.enumerators[i].code);
            putPascal(out, t.enumerators[i].description);
        }
    }
    return out;
}

Bytes versionData() {
    Bytes out;
    put32(out, 0xFEEF04BD);
    put32(out, 0x00010000);
    put32(out, psres::kFileVersionMS);
    put32(out, psres::kFileVersionLS);
    put32(out, psres::kFileVersionMS);
    put32(out, psres::kFileVersionLS);
    put32(out, psres::kFlagsMask);
    put32(out, psres::kFlags);
    put32(out, psres::kFileOS);
    put32(out, psres::kFileType);
    put32(out, psres::kFileSubtype);
    put32(out, 0);
    put32(out, 0);
    put16(out, 0x0409);
    put16(out, 0x04B0);
    constexpr size_t count = sizeof psres::kVersionStrings / sizeof psres::kVersionStrings[0];
    put32(out, count);
    for (const auto& pair : psres::kVersionStrings)
        for (const char* s : pair)
            out.insert(out.end(), s, s + std::strlen(s) + 1);
    return out;
}

Bytes cString(const char* text) {
    return Bytes(text, text + std::strlen(text) + 1);
}

struct Resource {
    const char* type;
    int32_t id;
    Bytes bytes;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ps_resgen <output.cpp>\n");
        return 2;
    }
    std::vector<Resource> resources;
    for (const auto& list : psres::kPropertyLists)
        resources.push_back({"PIPL", list.id, propertyList(list)});
    for (const auto& t : psres::kTerminologies)
        resources.push_back({"AETE", t.id, terminology(t)});
    resources.push_back({"STR ", psres::kAboutStringID, cString(psres::kAboutText)});
    resources.push_back({"VERS", psres::kVersionID, versionData()});

    std::string text = "// Generated by ps_resgen from ps_resource_table.h; do not edit.\n"
                       "#include \"ps_resources.h\"\n\nnamespace {\n";
    char buf[64];
    for (size_t r = 0; r < resources.size(); ++r) {
        std::snprintf(buf, sizeof buf, "const uint8_t kResource%zu[] = {", r);
        text += buf;
        for (size_t i = 0; i < resources[r].bytes.size(); ++i) {
            if (i % 16 == 0) text += "\n   ";
            std::snprintf(buf, sizeof buf, " 0x%02X,", resources[r].bytes[i]);
            text += buf;
        }
        text += "\n};\n";
    }
    text += "} // namespace\n\nconst PSResourceEntry kPSResources[] = {\n";
    for (size_t r = 0; r < resources.size(); ++r) {
        std::snprintf(buf, sizeof buf, "    {0x%08X, %d, kResource%zu, %zu},\n", code(resources[r].type),
                      resources[r].id, r, resources[r].bytes.size());
        text += buf;
    }
    text += "};\nconst size_t kPSResourceCount = sizeof kPSResources / sizeof kPSResources[0];\n";

    // Written through a temporary name, so a failed run never leaves a
    // half-written source for the next build to compile.
    std::string tmp = std::string(argv[1]) + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return 1;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), argv[1]) != 0) {
        std::remove(tmp.c_str());
        return 1;
    }
    return 0;
}
