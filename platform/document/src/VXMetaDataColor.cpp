#include "vx/document/VXMetaDataColor.h"

#include <cctype>
#include <string>

#include "vx/corefoundation/CFRef.h"

namespace {

struct LabelColor {
    const char* name; // lower case
    unsigned char r, g, b;
};

// The five labels, then the label sets, each set spread over the same five
// colours in its own order so a photo keeps its colour across programs.
constexpr LabelColor kColors[] = {
    {"red", 0xe5, 0x39, 0x35},        {"yellow", 0xfd, 0xd8, 0x35},      {"green", 0x43, 0xa0, 0x47},
    {"blue", 0x1e, 0x88, 0xe5},       {"purple", 0x8e, 0x24, 0xaa},      {"winner", 0xe5, 0x39, 0x35},
    {"winner alt", 0xfd, 0xd8, 0x35}, {"superior", 0x43, 0xa0, 0x47},    {"superior alt", 0x1e, 0x88, 0xe5},
    {"typical", 0x8e, 0x24, 0xaa},    {"typical alt", 0xe5, 0x39, 0x35}, {"extras", 0xfd, 0xd8, 0x35},
    {"trash", 0x43, 0xa0, 0x47},      {"second", 0xfd, 0xd8, 0x35},      {"approved", 0x43, 0xa0, 0x47},
    {"select", 0xe5, 0x39, 0x35},     {"review", 0x1e, 0x88, 0xe5},      {"to do", 0x8e, 0x24, 0xaa},
};

} // namespace

bool VXMetaDataGetColorFromString(CFStringRef name, float* red, float* green, float* blue, float* alpha) {
    if (!name) return false;
    std::string text = VXCFStringToStd(name);
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const LabelColor& entry : kColors) {
        if (text != entry.name) continue;
        if (red) *red = entry.r;
        if (green) *green = entry.g;
        if (blue) *blue = entry.b;
        if (alpha) *alpha = 255.0f;
        return true;
    }
    return false;
}
