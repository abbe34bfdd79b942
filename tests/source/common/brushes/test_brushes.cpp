// The brush-file reader against files written by a small writer: versions
// 1, 2, 6.1 and 6.2, raw and PackBits tips, computed presets, both output
// kinds, and damaged files that must neither crash nor lose what was read.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ABRStream.h"
#include "AbrWriter.h"
#include "AdobeBrushes.h"
#include "vx/corefoundation/CoreFoundation.h"

using namespace Vigilon;

namespace {

// Builds small brush files in memory, reads them through the stream reader and checks the brushes,
// pixels and descriptor properties that come back. The builders below write headers with their
// lengths and counts, so a test can bend a single field and leave the rest well formed. readBytes
// then turns the bytes into a set, and brushes and properties are fetched from that set by index
// or path. Objects fetched this way carry a reference that the caller must give back, which this
// deleter does when a Ptr goes out of scope, also when an ASSERT leaves the test early.
struct Released {
    void operator()(IUnknown* p) const {
        if (p) p->Release();
    }
};
template <typename T> using Ptr = std::unique_ptr<T, Released>;

// The local references to the data and to the ABRStream are dropped before the set is returned, so
// tests use the set after its source has been let go. A refused file gives a null Ptr, which
// callers must check before they use it.
Ptr<IAdobeBrushes> readBytes(const std::vector<uint8_t>& bytes, int32_t outputKind = kAdobeOutputRaw) {
    CFDataRef data = CFDataCreate(nullptr, bytes.data(), CFIndex(bytes.size()));
    VXStreamOwner stream(VXStreamCreateForData(data));
    CFRelease(data);
    ABRStream* abr = ABRStream::create(stream);
    IAdobeBrushes* set = readAdobeBrushes(abr, kAdobeSourceStream, outputKind, nullptr);
    abr->Release();
    return Ptr<IAdobeBrushes>(set);
}

// A brush may have no name at all, and building a u16string from a null pointer is undefined, so
// null is turned into an empty string.
std::u16string nameOf(IAdobeBrush* brush) {
    return brush->GetName() ? std::u16string(brush->GetName()) : std::u16string();
}

// The cast holds only for sets read with kAdobeOutputRaw, because GetImage returns an untyped
// record whose layout depends on the output kind. A missing image and an image without pixels both
// give an empty vector. The bytes are copied, so the result outlives the brush.
std::vector<uint8_t> rawPixels(IAdobeBrush* brush) {
    auto* image = static_cast<const AdobeRawImage*>(brush->GetImage());
    if (!image || !image->pixels) return {};
    return std::vector<uint8_t>(image->pixels, image->pixels + image->size);
}

// Three pixels wide and two high, stored row by row: 0, 64, 128 and then 255 three times. One row
// has differing bytes and the other a repeated byte, so packed tips are tried on both kinds of
// data.
const std::vector<uint8_t> kTip3x2 = {0, 64, 128, 255, 255, 255};

// A version 1 or 2 sampled brush.
void sampledV12(AbrWriter& w, bool version2, const std::u16string& name, uint32_t width, uint32_t height,
                int compression, const std::vector<uint8_t>& data) {
    // The body is built apart from the file because its length has to be written in front of it.
    AbrWriter body;
    body.u32(0).u16(25);
    // A version 1 record has no name field, so the name argument is ignored there.
    if (version2) body.ustr(name);
    body.u8(1);
    // The bounds go in as top, left, bottom, right, so height comes before width: a tip 3 wide and
    // 2 high writes 0, 0, 2, 3. The same bounds follow again as 32-bit values.
    body.u16(0).u16(0).u16(height).u16(width);
    body.u32(0).u32(0).u32(height).u32(width);
    // Depth is 8 bits per pixel. Compression 0 means raw bytes and 1 means PackBits, and the
    // caller must pass data that matches.
    body.u16(8).u8(uint32_t(compression)).raw(data);
    // Type 2 marks a sampled brush, and the length counts only what follows it. A version 1 record
    // with the raw 3 by 2 tip has 34 bytes of fields and 6 of pixels, so 40 is written.
    w.u16(2).u32(uint32_t(body.bytes.size())).raw(body.bytes);
}

// A brush-preset element of a "desc" section.
void presetElement(AbrWriter& w, const std::u16string& title, const std::string& sampledID) {
    w.object("brushPreset", 2, [&](AbrWriter& o) {
        o.key("Nm  ").code("TEXT").ustr(title);
        o.key("Brsh");
        // An empty ID selects a computed brush, which has measurements and no link to a tip.
        // Otherwise the ID must equal the one stored with a tip in the "samp" section for the two
        // to be joined.
        if (sampledID.empty()) {
            o.object("computedBrush", 2, [&](AbrWriter& b) {
                b.key("Dmtr").code("UntF").code("#Pxl").f64(19.0);
                b.key("Hrdn").code("doub").f64(0.5);
            });
        } else {
            o.object("sampledBrush", 3, [&](AbrWriter& b) {
                // The ID is widened one char at a time, which is right only for ASCII IDs.
                b.key("sampledData").code("TEXT").ustr(std::u16string(sampledID.begin(), sampledID.end()));
                b.key("Intr").code("bool").u8(1);
                // An enum carries a type, Ornt, and a value, Hrzn, besides its own key flipX. The
                // lookup in the version 6 test finds it by the type.
                b.key("flipX").code("enum").key("Ornt").u32(0).code("Hrzn");
            });
        }
    });
}

// The 26 bytes a "desc" section starts with, then the "Brsh" list.
void descSection(AbrWriter& w, int count, const std::function<void(AbrWriter&)>& elements) {
    w.section("desc", [&](AbrWriter& d) {
        d.u32(16).u32(1).u16(0).u32(0).code("null").u32(1).u32(0);
        // The count is written as given and is not compared with what the callback adds, which
        // lets the damage tests announce an element and then break it.
        d.code("Brsh").code("VlLs").u32(uint32_t(count));
        elements(d);
    });
}

// Two tips and three presets cover the ways they can pair up: id-raw has no preset, id-packed has
// one, Hard Round needs no tip, and Orphan names a tip that is not in the file. A reader should
// make three brushes of these.
std::vector<uint8_t> version6File(bool subVersion2) {
    AbrWriter w;
    w.u16(6).u16(subVersion2 ? 2 : 1);
    w.section("samp", [&](AbrWriter& s) {
        s.block([&](AbrWriter& b) {
            b.pstr("id-raw");
            sampledTipV6(b, subVersion2, 3, 2, 0, kTip3x2);
        });
        s.block([&](AbrWriter& b) {
            b.pstr("id-packed");
            sampledTipV6(b, subVersion2, 3, 2, 1, packBitsTip(kTip3x2, 3, 2));
        });
    });
    // An unrelated section sits between the tips and the descriptor, so the reader has to step
    // over it by its length to reach "desc".
    w.section("patt", [](AbrWriter& p) { p.u32(0xDEADBEEF); });
    descSection(w, 3, [](AbrWriter& d) {
        presetElement(d, u"Chalk", "id-packed");
        presetElement(d, u"Hard Round", "");
        presetElement(d, u"Orphan", "id-none");
    });
    return w.bytes;
}

} // namespace

TEST(BrushReader, Version1KeepsSampledBrushesAndDropsComputedOnes) {
    AbrWriter w;
    // The file announces three brushes, but only the two sampled ones are expected in the set. The
    // computed one comes first, so the later records are found only if its 14 bytes are skipped
    // exactly.
    w.u16(1).u16(3);
    w.u16(1).u32(14).zeros(14); // computed: known only by its 14 bytes
    sampledV12(w, false, u"", 3, 2, 0, kTip3x2);
    sampledV12(w, false, u"", 2, 2, 1, packBitsTip({9, 9, 1, 2}, 2, 2));
    auto set = readBytes(w.bytes);
    ASSERT_TRUE(set);
    ASSERT_EQ(set->GetCount(), 2);
    Ptr<IAdobeBrush> first(set->GetBrush(0));
    // Version 1 stores no name, so the reader supplies this fixed one.
    EXPECT_EQ(nameOf(first.get()), u"Sampled brush");
    EXPECT_EQ(first->GetType(), kAdobeBrushSampled);
    EXPECT_EQ(first->GetWidth(), 3u);
    EXPECT_EQ(first->GetHeight(), 2u);
    EXPECT_EQ(first->GetDepth(), 8);
    EXPECT_EQ(rawPixels(first.get()), kTip3x2);
    Ptr<IAdobeBrush> second(set->GetBrush(1));
    EXPECT_EQ(rawPixels(second.get()), (std::vector<uint8_t>{9, 9, 1, 2}));
    // An index equal to the count gives null instead of a brush.
    EXPECT_EQ(set->GetBrush(2), nullptr);
}

TEST(BrushReader, Version2NamesKeepEveryUtf16Unit) {
    AbrWriter w;
    w.u16(2).u16(2);
    sampledV12(w, true, u"Pinsel \u753B\u7B14", 3, 2, 0, kTip3x2);
    // An empty stored name is treated like a missing one and gets the same fixed name as in
    // version 1.
    sampledV12(w, true, u"", 3, 2, 0, kTip3x2);
    auto set = readBytes(w.bytes);
    ASSERT_TRUE(set);
    ASSERT_EQ(set->GetCount(), 2);
    Ptr<IAdobeBrush> named(set->GetBrush(0));
    EXPECT_EQ(nameOf(named.get()), u"Pinsel \u753B\u7B14");
    Ptr<IAdobeBrush> unnamed(set->GetBrush(1));
    EXPECT_EQ(nameOf(unnamed.get()), u"Sampled brush");
}

TEST(BrushReader, Version1And2DamageGivesNullAsTheFormatSays) {
    struct Case {
        const char* what;
        std::function<void(AbrWriter&)> body;
        bool nullSet;
    };
    // A count of zero is a valid empty file and gives a set with no brushes. The other cases break
    // a record and lose the whole set: for instance, one states 1000 bytes and has 4, another
    // states 14 and has 3. This differs from version 6, where damage in the descriptor keeps what
    // was read.
    const Case cases[] = {
        {"no brush count", [](AbrWriter& w) { w.u16(1).u16(0); }, false},
        {"sampled brush of size 0", [](AbrWriter& w) { w.u16(1).u16(1).u16(2).u32(0); }, true},
        {"unknown brush type", [](AbrWriter& w) { w.u16(1).u16(1).u16(7).u32(4).u32(0); }, true},
        {"size past the end", [](AbrWriter& w) { w.u16(1).u16(1).u16(2).u32(1000).u32(0); }, true},
        {"computed brush cut short", [](AbrWriter& w) { w.u16(1).u16(1).u16(1).u32(14).zeros(3); }, true},
    };
    for (const Case& c : cases) {
        AbrWriter w;
        c.body(w);
        auto set = readBytes(w.bytes);
        EXPECT_EQ(set == nullptr, c.nullSet) << c.what;
        if (set) {
            EXPECT_EQ(set->GetCount(), 0) << c.what;
        }
    }
}

TEST(BrushReader, Version6MatchesSampledTipsToTheirPresets) {
    for (bool subVersion2 : {false, true}) {
        SCOPED_TRACE(subVersion2 ? "6.2" : "6.1");
        auto set = readBytes(version6File(subVersion2));
        ASSERT_TRUE(set);
        // Two tips and the computed preset make three. The Orphan preset adds no brush, since its
        // tip ID matches nothing.
        ASSERT_EQ(set->GetCount(), 3);
        Ptr<IAdobeBrush> raw(set->GetBrush(0));
        EXPECT_EQ(nameOf(raw.get()), u"id-raw");
        EXPECT_EQ(rawPixels(raw.get()), kTip3x2);
        EXPECT_FALSE(raw->HasProperties());

        Ptr<IAdobeBrush> packed(set->GetBrush(1));
        // The brush keeps its tip ID as its name even though a preset was matched. The preset's
        // title is reached through the properties instead.
        EXPECT_EQ(nameOf(packed.get()), u"id-packed");
        EXPECT_EQ(rawPixels(packed.get()), kTip3x2);
        ASSERT_EQ(packed->GetPropertyCount(), 1);
        // Keys of four characters are padded with spaces, and the padding is part of the name to
        // look up.
        const std::u16string title = u"Nm  ";
        Ptr<IAdobeProperty> name(
            packed->FindProperty(title.data(), int32_t(title.size()), kAdobePropertyText));
        ASSERT_TRUE(name);
        EXPECT_EQ(std::u16string(name->GetValue()->text), u"Chalk");
        // A path starts inside the preset object, and an object is named by its class, so the
        // first step is sampledBrush and not the key Brsh.
        const std::u16string flip = u"sampledBrush/Ornt";
        Ptr<IAdobeProperty> flipX(
            packed->FindProperty(flip.data(), int32_t(flip.size()), kAdobePropertyAnyKind));
        ASSERT_TRUE(flipX);
        EXPECT_EQ(flipX->GetType(), kAdobePropertyEnum);
        EXPECT_EQ(std::u16string(flipX->GetValue()->text), u"Hrzn");
        // The kind must match unless any kind is asked for.
        EXPECT_EQ(packed->FindProperty(title.data(), int32_t(title.size()), kAdobePropertyInteger), nullptr);

        Ptr<IAdobeBrush> computed(set->GetBrush(2));
        EXPECT_EQ(nameOf(computed.get()), u"Hard Round");
        EXPECT_EQ(computed->GetType(), kAdobeBrushComputed);
        // A computed brush has no tip bitmap to take a size from. Its diameter is available only
        // as a property.
        EXPECT_EQ(computed->GetWidth(), 0u);
        const std::u16string diameter = u"computedBrush/Dmtr";
        Ptr<IAdobeProperty> dmtr(
            computed->FindProperty(diameter.data(), int32_t(diameter.size()), kAdobePropertyUnitReal));
        ASSERT_TRUE(dmtr);
        // The four characters are packed with the first in the highest byte: 0x23, 0x50, 0x78,
        // 0x6C.
        EXPECT_EQ(dmtr->GetValue()->unit, 0x2350786Cu); // '#Pxl'
        EXPECT_DOUBLE_EQ(dmtr->GetValue()->unitValue, 19.0);
    }
}

TEST(BrushReader, BitmapOutputPadsRowsAndUsesTheInvertedGreyPalette) {
    auto set = readBytes(version6File(true), kAdobeOutputBitmap);
    ASSERT_TRUE(set);
    // Brush 1 is the PackBits tip, so unpacking and row padding are checked together.
    Ptr<IAdobeBrush> brush(set->GetBrush(1));
    auto* image = static_cast<const AdobeBitmapImage*>(brush->GetImage());
    ASSERT_TRUE(image && image->pixels);
    EXPECT_EQ(image->width, 3);
    EXPECT_EQ(image->height, 2);
    // Rows are rounded up to a multiple of four bytes: a width of 3 gives a stride of 4, and two
    // rows give a size of 8. The added byte in each row is zero.
    EXPECT_EQ(image->stride, 4);
    ASSERT_EQ(image->size, 8u);
    EXPECT_EQ(std::vector<uint8_t>(image->pixels, image->pixels + 8),
              (std::vector<uint8_t>{0, 64, 128, 0, 255, 255, 255, 0}));
    EXPECT_EQ(image->palette[0], 0xFFFFFFu);
    EXPECT_EQ(image->palette[255], 0u);
    // Each channel is 255 minus the index: entry 64 gives 191, which is 0xBF, in all three
    // channels.
    EXPECT_EQ(image->palette[64], 0xBFBFBFu);

    // An output kind that is neither raw nor bitmap still gives the set and its brushes, but they
    // carry no image.
    auto none = readBytes(version6File(true), 7);
    Ptr<IAdobeBrush> undecoded(none->GetBrush(0));
    EXPECT_EQ(undecoded->GetImage(), nullptr);
}

TEST(BrushReader, DamagedDescriptorsEndThereAndKeepTheBrushesRead) {
    struct Case {
        const char* what;
        std::function<void(AbrWriter&)> element;
    };
    // Each case damages the second list element in a different way. The large counts promise far
    // more items than the file has bytes, so they must be refused before anything is reserved for
    // them.
    const Case cases[] = {
        {"unknown type code",
         [](AbrWriter& d) {
             d.object("brushPreset", 1, [](AbrWriter& o) { o.key("Nm  ").code("????").u32(7); });
         }},
        {"list count beyond the bytes left",
         [](AbrWriter& d) {
             d.object("brushPreset", 1, [](AbrWriter& o) { o.key("Lst ").code("VlLs").u32(0x7FFFFFFF); });
         }},
        {"object count beyond the bytes left",
         [](AbrWriter& d) { d.object("brushPreset", 0x40000000, [](AbrWriter&) {}); }},
        {"text count beyond the bytes left",
         [](AbrWriter& d) {
             d.object("brushPreset", 1, [](AbrWriter& o) { o.key("Nm  ").code("TEXT").u32(0xFFFFFFFF); });
         }},
        {"nesting without end",
         [](AbrWriter& d) {
             // Each level takes 8 real bytes and announces one child, so comparing counts with the
             // bytes left does not stop it. Only a limit on depth keeps a recursive reader from
             // going 10000 levels down.
             for (int i = 0; i < 10000; ++i)
                 d.code("VlLs").u32(1);
         }},
    };
    for (const Case& c : cases) {
        AbrWriter w;
        w.u16(6).u16(2);
        w.section("samp", [&](AbrWriter& s) {
            s.block([&](AbrWriter& b) {
                b.pstr("tip");
                sampledTipV6(b, true, 3, 2, 0, kTip3x2);
            });
        });
        descSection(w, 2, [&](AbrWriter& d) {
            // The good preset comes first, so its link to the tip must already be kept when the
            // next element fails.
            presetElement(d, u"Named", "tip");
            c.element(d);
        });
        auto set = readBytes(w.bytes);
        ASSERT_TRUE(set) << c.what;
        ASSERT_EQ(set->GetCount(), 1) << c.what;
        Ptr<IAdobeBrush> brush(set->GetBrush(0));
        EXPECT_EQ(rawPixels(brush.get()), kTip3x2) << c.what;
        // The property tree of the first preset survives. The damaged element adds nothing to this
        // brush and makes no brush of its own.
        EXPECT_EQ(brush->GetPropertyCount(), 1) << c.what;
    }
}

TEST(BrushReader, HugeTipsAreRefusedWithoutAllocating) {
    // 0x10000 squared overflows 32 bits (to 0) and is far over the cap;
    // 0x2000 squared is under the cap but far more than 4 bytes can give.
    for (auto [sideGiven, packedGiven] :
         {std::pair{0x10000u, false}, {0x10000u, true}, {0x2000u, false}, {0x2000u, true}}) {
        // Named again: clang before 16 cannot capture a structured binding.
        const uint32_t side = sideGiven;
        const bool packed = packedGiven;
        AbrWriter w;
        w.u16(6).u16(1);
        w.section("samp", [&](AbrWriter& s) {
            s.block([&](AbrWriter& b) {
                b.pstr("huge");
                // The tip header is written by hand so that the bounds can lie about the 4 data
                // bytes behind it. A side of 0x2000 asks for 67,108,864 pixels, while PackBits
                // gives at most 128 bytes for each 2 it reads, so 4 bytes can never fill it.
                b.zeros(10).u32(0).u32(0).u32(side).u32(side).u16(8).u8(packed ? 1 : 0).u32(0x01020304);
            });
        });
        auto set = readBytes(w.bytes);
        ASSERT_TRUE(set);
        ASSERT_EQ(set->GetCount(), 1);
        Ptr<IAdobeBrush> brush(set->GetBrush(0));
        EXPECT_EQ(brush->GetWidth(), side);
        auto* image = static_cast<const AdobeRawImage*>(brush->GetImage());
        // The refused tip still has its brush, its stated width and an image record. Only the
        // pixel pointer is null, so callers must test that pointer as well as the image.
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixels, nullptr);
    }
}

// A 12 MB file of twelve 8192-pixel tips, each within the tip's own bound,
// would decode to 768 MB: the file's tips together stop at its bound, the
// first eight keep their pixels and the other four none. Read in a child
// that may map only 640 MB more, which decoding all twelve would pass.
TEST(BrushReader, AFileOfManyHugeTipsStopsAtTheWholeFilesBound) {
    const std::vector<uint8_t> file = zeroTipsFile(12, 8192);
    ASSERT_LT(file.size(), size_t(16) << 20);
    // Output still held in stdio buffers would be copied into the child and could appear twice, so
    // it is flushed before the fork.
    std::fflush(nullptr);
    const pid_t child = fork();
    // The child reports through its exit code, because a failed gtest assertion there would not
    // reach the parent: 2 is a wrong set, 3 a wrong choice of decoded tips, 4 a wrong count of
    // those left out.
    if (child == 0) {
        std::ifstream status("/proc/self/status");
        std::string key;
        uint64_t kib = 0;
        // The status file is read word by word until the VmSize label, whose value is in KiB.
        while (status >> key)
            if (key == "VmSize:" && status >> kib) break;
        rlimit cap{};
        getrlimit(RLIMIT_AS, &cap);
        // The limit is set relative to what the process already maps, since a test binary's own
        // size varies. Eight tips of 64 MB take 512 MB and fit in the extra 640 MB, while twelve
        // would need 768 MB. Only the soft limit changes.
        cap.rlim_cur = rlim_t(kib * 1024 + (uint64_t(640) << 20));
        setrlimit(RLIMIT_AS, &cap);
        auto set = readBytes(file);
        if (!set || set->GetCount() != 12) _exit(2);
        for (int32_t i = 0; i < 12; ++i) {
            Ptr<IAdobeBrush> brush(set->GetBrush(i));
            auto* image = static_cast<const AdobeRawImage*>(brush->GetImage());
            const bool decoded = image && image->pixels && image->size == uint64_t(8192) * 8192;
            // The bound is spent in file order, so the first eight tips must be whole and the
            // later ones must have no pixels.
            if (decoded != (i < 8)) _exit(3);
        }
        // _exit leaves at once, without returning into the test runner or running exit handlers
        // that belong to the parent.
        _exit(adobeBrushesTipsLeftOut(set.get()) == 4 ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal, for example after an uncaught allocation failure, has no exit
    // code, so this is checked before the code is read.
    ASSERT_TRUE(WIFEXITED(status)) << "the reader died";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(BrushReader, EveryTruncationOfAFileReadsSafely) {
    for (bool subVersion2 : {false, true}) {
        std::vector<uint8_t> whole = version6File(subVersion2);
        for (size_t n = 0; n < whole.size(); ++n) {
            auto set = readBytes(std::vector<uint8_t>(whole.begin(), whole.begin() + long(n)));
            // The version and subversion take two bytes each, so fewer than 4 bytes hold no
            // complete header and must give null. For longer cuts the test accepts either result
            // and copies out whatever pixels are offered.
            if (n < 4) {
                EXPECT_FALSE(set);
            }
            for (int32_t i = 0; set && i < set->GetCount(); ++i) {
                Ptr<IAdobeBrush> brush(set->GetBrush(i));
                (void)rawPixels(brush.get());
            }
        }
    }
}

TEST(BrushReader, SourcesAndArguments) {
    std::vector<uint8_t> file = version6File(true);
    std::string path = (std::filesystem::temp_directory_path() / "brushes-test.abr").string();
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    // Widening byte by byte is right only while the temporary path is ASCII.
    std::u16string wide(path.begin(), path.end());
    Ptr<IAdobeBrushes> fromPath(readAdobeBrushes(wide.c_str(), kAdobeSourcePath, kAdobeOutputRaw, nullptr));
    ASSERT_TRUE(fromPath);
    EXPECT_EQ(fromPath->GetCount(), 3);
    EXPECT_EQ(fromPath->Reserved3(), 0x8FFFFFFFu);

    // At 260 units the path is over the accepted length. The next one has 259, 13 for the folder
    // and 246 for the name, and gives null as well because no such file exists.
    std::u16string tooLong(260, u'a');
    EXPECT_EQ(readAdobeBrushes(tooLong.c_str(), kAdobeSourcePath, kAdobeOutputRaw, nullptr), nullptr);
    std::u16string longest = u"/nonexistent/" + std::u16string(259 - 13, u'a');
    EXPECT_EQ(readAdobeBrushes(longest.c_str(), kAdobeSourcePath, kAdobeOutputRaw, nullptr), nullptr);
    int reserved = 0;
    // The last argument must be null. The path here is the good one from above, so the pointer
    // alone causes the refusal.
    EXPECT_EQ(readAdobeBrushes(wide.c_str(), kAdobeSourcePath, kAdobeOutputRaw, &reserved), nullptr);
    EXPECT_EQ(readAdobeBrushes(wide.c_str(), 3, kAdobeOutputRaw, nullptr), nullptr);
    std::remove(path.c_str());

    // Not a brush file.
    EXPECT_FALSE(readBytes({0, 0, 0, 1}));
    EXPECT_FALSE(readBytes({0, 3, 0, 0}));
    // The second byte is 2, but the first is not 0, so the pair does not count as version 2.
    EXPECT_FALSE(readBytes({1, 2, 0, 0}));
    // Any second byte of 6 or more starts version 6 sections; without an
    // "8BIM" section the set is empty.
    auto other = readBytes({'8', 'B', 'P', 'S', 0, 1});
    ASSERT_TRUE(other);
    EXPECT_EQ(other->GetCount(), 0);
}

// Paths arrive as UTF-16: characters beyond ASCII, surrogate pairs
// included, reach the file system as UTF-8; a lone surrogate half names no
// file, even where one named with U+FFFD in its place exists.
TEST(BrushReader, PathsBeyondAsciiOpenAndLoneSurrogatesAreRefused) {
    namespace fs = std::filesystem;
    const std::vector<uint8_t> file = version6File(true);
    const fs::path folder = fs::temp_directory_path();
    const fs::path named = folder / std::u16string(u"brushes-\u00E9\u753B\U0001F58C.abr");
    // This file exists so that a converter which swaps a lone half for U+FFFD would open it and
    // fail the test.
    const fs::path replaced = folder / std::u16string(u"brushes-\uFFFD.abr");
    for (const fs::path& p : {named, replaced}) {
        std::ofstream out(p, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    Ptr<IAdobeBrushes> read(
        readAdobeBrushes(named.u16string().c_str(), kAdobeSourcePath, kAdobeOutputRaw, nullptr));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetCount(), 3);
    // These are the two halves of U+1F58C, the character used in the first file's name, so each is
    // valid in a pair and refused alone.
    for (char16_t half : {char16_t(0xD83D), char16_t(0xDD8C)}) {
        const std::u16string lone = folder.u16string() + u"/brushes-" + half + u".abr";
        EXPECT_EQ(readAdobeBrushes(lone.c_str(), kAdobeSourcePath, kAdobeOutputRaw, nullptr), nullptr)
            << int(half);
    }
    fs::remove(named);
    fs::remove(replaced);
}

TEST(BrushReader, StreamReadsStopAtTheEndAndSeekOnlyFromTheStart) {
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    CFDataRef data = CFDataCreate(nullptr, bytes, 5);
    VXStreamOwner stream(VXStreamCreateForData(data));
    CFRelease(data);
    ABRStream* abr = ABRStream::create(stream);
    uint8_t buffer[8] = {};
    uint32_t got = 0;
    EXPECT_EQ(abr->Read(buffer, 3, &got), 0);
    EXPECT_EQ(got, 3u);
    // Asking for 8 bytes with 2 left is not an error: the status stays 0 and only the count tells
    // the caller that the end was reached.
    EXPECT_EQ(abr->Read(buffer, 8, &got), 0);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(buffer[1], 5);
    uint64_t pos = 99;
    EXPECT_EQ(abr->Seek(1, kABRSeekSet, &pos), 0);
    EXPECT_EQ(pos, 1u);
    // A relative seek reports success but does not move. From position 1 a step of 2 would give 3,
    // yet the position stays 1, and the next read returns the second byte.
    EXPECT_EQ(abr->Seek(2, kABRSeekCur, &pos), 0);
    EXPECT_EQ(pos, 1u);
    EXPECT_EQ(abr->Read(buffer, 1, &got), 0);
    EXPECT_EQ(buffer[0], 2);
    abr->Release();
}

TEST(BrushReader, NamesOfferedAsFileNamesAreSanitised) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"Soft Round", u"Soft Round"},      {u"Soft.Round Brush.v2", u"Round Brush"},
        {u"../../etc/passwd", u"etcpasswd"}, {u"..\\..\\boot.ini", u"boot"},
        {u"a\u0001b\u001Fc\u007F", u"abc"},  {u"...", u""},
        {u"  spaced  ", u"spaced"},          {u"C:evil", u"Cevil"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(brushFileBaseName(name.c_str()), expected);
    // A brush name can be null, and it may be passed on without a check.
    EXPECT_EQ(brushFileBaseName(nullptr), u"");
}
