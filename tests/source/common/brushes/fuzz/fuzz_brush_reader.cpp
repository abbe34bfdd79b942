// Feeds outside bytes to the brush-file reader through its stream, with
// both output kinds, then walks everything it gave back: names, tips and the
// descriptor trees of each brush.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ABRStream.h"
#include "AbrWriter.h"
#include "AdobeBrushes.h"
#include "vx/corefoundation/CoreFoundation.h"

using namespace Vigilon;

namespace {

void walk(IAdobeProperty* property, int depth) {
    if (const char16_t* name = property->GetName()) (void)name[0];
    const AdobePropertyValue* value = property->GetValue();
    if (value->text) {
        size_t n = 0;
        while (value->text[n])
            ++n;
    }
    for (int32_t i = 0; i < property->GetCount(); ++i) {
        IAdobeProperty* child = property->GetChild(i);
        walk(child, depth + 1);
        child->Release();
    }
}

void readAll(const uint8_t* bytes, size_t size, int32_t outputKind) {
    CFDataRef data = CFDataCreate(nullptr, bytes, CFIndex(size));
    VXStreamRef stream = VXStreamCreateForData(data);
    CFRelease(data);
    ABRStream* abr = ABRStream::create(stream);
    VXStreamRelease(stream);
    IAdobeBrushes* set = readAdobeBrushes(abr, kAdobeSourceStream, outputKind, nullptr);
    abr->Release();
    if (!set) return;
    // The whole file's bound holds for every input: no more tips decoded
    // than it allows (the run's allocation limit is above it).
    volatile int32_t leftOut = adobeBrushesTipsLeftOut(set);
    (void)leftOut;
    volatile uint32_t sum = 0;
    for (int32_t i = 0; i < set->GetCount(); ++i) {
        IAdobeBrush* brush = set->GetBrush(i);
        (void)brushFileBaseName(brush->GetName());
        if (outputKind == kAdobeOutputRaw) {
            auto* image = static_cast<const AdobeRawImage*>(brush->GetImage());
            for (uint64_t p = 0; image && image->pixels && p < image->size; p += 997)
                sum = sum + image->pixels[p];
        } else {
            auto* image = static_cast<const AdobeBitmapImage*>(brush->GetImage());
            if (image && image->pixels && image->size) sum = sum + image->pixels[image->size - 1];
        }
        for (int32_t k = 0; k < brush->GetPropertyCount(); ++k) {
            IAdobeProperty* property = brush->GetProperty(k);
            walk(property, 0);
            property->Release();
        }
        static const std::u16string kPath = u"sampledBrush/sampledData";
        if (IAdobeProperty* found =
                brush->FindProperty(kPath.data(), int32_t(kPath.size()), kAdobePropertyAnyKind))
            found->Release();
        brush->Release();
    }
    set->Release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    readAll(data, size, kAdobeOutputRaw);
    readAll(data, size, kAdobeOutputBitmap);
    return 0;
}

// Seeds, built in: a version 2 file with a PackBits tip and a version 6.2
// file with a raw tip and a descriptor, so the fuzzer starts inside the
// formats instead of at their signatures. They are written into the first
// corpus folder named on the command line (libFuzzer reads it afterwards).
namespace {

std::vector<uint8_t> seedVersion2() {
    AbrWriter body;
    body.u32(0).u16(25).ustr(u"seed").u8(1).u16(0).u16(0).u16(2).u16(2).u32(0).u32(0).u32(2).u32(2);
    body.u16(8).u8(1).raw(packBitsTip({1, 2, 3, 3}, 2, 2));
    AbrWriter w;
    w.u16(2).u16(1).u16(2).u32(uint32_t(body.bytes.size())).raw(body.bytes);
    return w.bytes;
}

std::vector<uint8_t> seedVersion6() {
    AbrWriter w;
    w.u16(6).u16(2);
    w.section("samp", [](AbrWriter& s) {
        s.block([](AbrWriter& b) {
            b.pstr("tip");
            sampledTipV6(b, true, 2, 2, 0, {1, 2, 3, 4});
        });
    });
    w.section("desc", [](AbrWriter& d) {
        d.u32(16).u32(1).u16(0).u32(0).code("null").u32(1).u32(0);
        d.code("Brsh").code("VlLs").u32(1);
        d.object("brushPreset", 2, [](AbrWriter& o) {
            o.key("Nm  ").code("TEXT").ustr(u"Seed");
            o.key("Brsh").object("sampledBrush", 2, [](AbrWriter& b) {
                b.key("sampledData").code("TEXT").ustr(u"tip");
                b.key("Dmtr").code("UntF").code("#Pxl").f64(2.0);
            });
        });
    });
    return w.bytes;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    for (int i = 1; i < *argc; ++i) {
        const char* arg = (*argv)[i];
        if (arg[0] == '-') continue;
        std::string folder(arg);
        int n = 0;
        for (const auto& seed : {seedVersion2(), seedVersion6()}) {
            std::string path = folder + "/seed-" + std::to_string(n++) + ".abr";
            if (FILE* f = std::fopen(path.c_str(), "wb")) {
                std::fwrite(seed.data(), 1, seed.size(), f);
                std::fclose(f);
            }
        }
        break;
    }
    return 0;
}
