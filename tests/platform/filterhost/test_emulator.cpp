// The filter host library: what it loads (our test filters) and refuses
// (Windows plug-in files, other files), the entry points it lists, and a
// filter run over a one-layer document.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "vx/core/VXLog.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/document/VXLayer.h"
#include "vx/filterhost/VXPSEmulator2.h"
#include "vx/imaging/VXImage.h"
#include "vx/imaging/VXTile.h"

#include "log_capture.h"

namespace fs = std::filesystem;

namespace {

using scalora_test::LogCapture;

// Holds the URL from the create call in a CFRef. The length is passed with the bytes, so no
// terminating zero is relied on, and the last argument marks the path as a file, not a directory.
CFRef<CFURLRef> urlOf(const std::string& path) {
    return CFRef<CFURLRef>(CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<const UInt8*>(path.data()), CFIndex(path.size()), false));
}

// The load's code goes out through the pointer and the handle comes back even when the load was
// refused, so a test can still question a handle that holds no filters.
VXPSPluginOwner load(const std::string& path, VXResult* result) {
    VXPSPluginOwner plugin;
    EXPECT_EQ(VXPSPluginCreate(plugin.out()), kVXNoErr);
    *result = VXPSPluginLoad(plugin, urlOf(path));
    return plugin;
}

std::string writeFile(const std::string& name, const std::string& bytes) {
    fs::path path = fs::temp_directory_path() / name;
    // The stream is a temporary, destroyed at the end of this statement, so the bytes are flushed
    // and the file closed before the path is returned. Binary mode keeps them as given, and empty
    // bytes still make an empty file.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

// A one-layer RGB document of 3 x 2 pixels, samples 10 * x + y + plane.
VXDocOwner smallDoc(int32_t depth) {
    // Document, layer and tile all use this rectangle, and the loops below, like those in
    // samplesOf, have its 3 columns and 2 rows written in; change them together.
    VXRect bounds{0, 0, 3, 2};
    VXDocOwner doc(VXDocCreateWithParams(bounds, 2, depth, 3, 1, 300, 300));
    VXLayerOwner layer(VXLayerCreateWithParams("Layer 1", 2, depth, bounds, 0, 0));
    EXPECT_EQ(VXLayerCreateImage(layer), kVXNoErr);
    VXTileOwner tile;
    EXPECT_EQ(VXTileCreateWithParams(bounds, 3, depth, tile.out()), kVXNoErr);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int p = 0; p < 3; ++p) {
                // A row is found by the tile's own row bytes, because a row may be longer than its
                // nine samples.
                uint8_t* row = static_cast<uint8_t*>(VXTileGetData(tile)) + y * VXTileGetRowBytes(tile);
                // The largest value is 10 * 2 + 1 + 2 = 23. In 16 bits it is stored as 23 * 257 =
                // 5911; the factor 257 maps 255 to 65535, so both depths hold the same relative
                // brightness.
                int v = 10 * x + y + p;
                if (depth == 16)
                    reinterpret_cast<uint16_t*>(row)[x * 3 + p] = uint16_t(v * 257);
                else
                    row[x * 3 + p] = uint8_t(v);
            }
    EXPECT_EQ(VXImageSetImageTile2(VXLayerGetImage(layer), tile, 0, -1, 0), kVXNoErr);
    EXPECT_EQ(VXDocAddLayer(doc, layer, -1, 0), kVXNoErr);
    return doc;
}

// Reads layer 0 into a fresh tile and flattens it to 18 numbers, where sample p of pixel (x, y) is
// at y * 9 + x * 3 + p. For smallDoc(8), index 12 is x = 1, y = 1, p = 0 and holds 11.
std::vector<int> samplesOf(VXDocRef doc) {
    VXImageRef image = VXLayerGetImage(VXDocGetLayerAtIndex(doc, 0));
    VXTileOwner tile;
    EXPECT_EQ(VXTileCreateWithParams(VXImageGetBounds(image), 3,
                                     VXLayerGetDepth(VXDocGetLayerAtIndex(doc, 0)), tile.out()),
              kVXNoErr);
    EXPECT_EQ(VXImageGetImageTile2(image, tile, 0, -1, 0), kVXNoErr);
    std::vector<int> out;
    const bool wide = VXTileGetDepth(tile) == 16;
    for (int y = 0; y < 2; ++y) {
        auto* row = static_cast<uint8_t*>(VXTileGetData(tile)) + y * VXTileGetRowBytes(tile);
        // Nine samples are three pixels of three planes; anything the row holds after them is left
        // out, so padding can't upset a comparison.
        for (int i = 0; i < 9; ++i)
            out.push_back(wide ? reinterpret_cast<uint16_t*>(row)[i] : row[i]);
    }
    return out;
}

} // namespace

TEST(FilterHost, LoadsOurTestFiltersWithTheirEntryPoints) {
    // Starts as a failure, so the assertion passes only if the load wrote its own code.
    VXResult result = -1;
    VXPSPluginOwner plugin = load(TEST_FILTERS_1, &result);
    ASSERT_EQ(result, kVXNoErr);
    // The URL's text may carry the spaces of the file name escaped or plain; either form is
    // accepted.
    EXPECT_EQ(
        VXCFStringToStd(CFURLGetString(VXPSPluginGetPath(plugin))).find("Scalora%20Test%20Filters.8bf") !=
                std::string::npos ||
            VXCFStringToStd(CFURLGetString(VXPSPluginGetPath(plugin))).find("Scalora Test Filters.8bf") !=
                std::string::npos,
        true);
    // The test owns a reference to each entry in this list and gives them back in the loop before
    // the plug-in handle is reset.
    std::vector<VXPSEntryPointRef> entries = VXPSPluginGetEntryPointsCopy(plugin);
    ASSERT_EQ(entries.size(), 10u);
    struct Row {
        const char* name;
        const char* category;
        bool filter, hidden, arm, intel;
    };
    const Row rows[] = {
        {"Invert", "Scalora Tests", true, false, false, false},
        {"Hidden Invert", "Scalora Tests", true, true, false, false},
        {"Not A Filter", "Scalora Tests", false, false, true, false},
        {"TOPAZ SHARPEN AI...", "Scalora Tests", true, false, false, true},
        {"Varnel Secret", "", true, false, false, false},
    };
    for (const Row& row : rows) {
        VXPSEntryPointOwner entry(VXPSPluginCopyEntryPointNamed(plugin, row.name));
        ASSERT_TRUE(entry) << row.name;
        EXPECT_EQ(VXCFStringToStd(VXPSEntryPointGetCategory(entry)), row.category) << row.name;
        EXPECT_EQ(VXPSEntryPointIsFilter(entry), row.filter) << row.name;
        EXPECT_EQ(VXPSEntryPointIsHidden(entry), row.hidden) << row.name;
        EXPECT_EQ(VXPSEntryPointSupportsArmMac(entry), row.arm) << row.name;
        EXPECT_EQ(VXPSEntryPointSupportsIntel64Mac(entry), row.intel) << row.name;
    }
    // Only the exact name finds an entry; nothing is found in a handle that
    // never loaded a file.
    VXPSPluginOwner unloaded;
    ASSERT_EQ(VXPSPluginCreate(unloaded.out()), kVXNoErr);
    // Three handles (loaded, never loaded, null) are each tried with three names. "invert" differs
    // from a real entry only in case, so a lookup that ignored case would fail here.
    for (VXPSPluginRef where : {plugin.get(), unloaded.get(), VXPSPluginRef(nullptr)})
        for (const char* name : {"No Such Filter", "invert", ""})
            EXPECT_FALSE(VXPSEntryPointOwner(VXPSPluginCopyEntryPointNamed(where, name))) << name;
    // The same name is found in the loaded handle, so the lookup depends on the handle asked and
    // not on what the process has loaded.
    EXPECT_FALSE(VXPSEntryPointOwner(VXPSPluginCopyEntryPointNamed(unloaded, "Invert")));
    // Entries keep the library loaded after the plug-in handle is gone.
    VXPSEntryPointOwner kept(VXPSPluginCopyEntryPointNamed(plugin, "Invert"));
    // These references and then the plug-in handle go first, which leaves "kept" as the one
    // reference the test still holds when the filter runs.
    for (VXPSEntryPointRef entry : entries)
        VXPSEntryPointRelease(entry);
    plugin.reset();
    VXDocOwner doc = smallDoc(8);
    VXPSFilterDocument pixels{1, 1, 3, 8, 2, 3, nullptr, "x"};
    uint8_t rgb[3] = {0, 1, 255};
    pixels.pixels = rgb;
    // One pixel is run straight from memory, without an emulator or a document: 0 becomes 255 - 0
    // = 255, and 255 becomes 0.
    EXPECT_EQ(VXPSEntryPointRunOnPixels(kept, &pixels), kVXNoErr);
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[2], 0);
}

TEST(FilterHost, RefusesWindowsPluginsAndOtherFilesWithALogLine) {
    LogCapture log;
    struct Case {
        const char* file;
        std::string bytes;
        VXResult expected;
        const char* line;
    };
    // The first two files share an extension but expect different codes, so the content decides.
    // The length 8 is given because the header holds zero bytes, at which a plain C string would
    // end.
    const Case cases[] = {
        {"windows.8bf", std::string("MZ\x90\0\3\0\0\0", 8) + std::string(64, '\0'), kVXErrNotSupported,
         "is a Windows plug-in: image-editor filter plug-ins cannot be hosted on Linux"},
        {"text.8bf", "not a plug-in at all", kVXErrFormatUnknown, "is not a filter this build can host"},
        {"empty.8bi", "", kVXErrFormatUnknown, "is not a filter this build can host"},
    };
    for (const Case& c : cases) {
        std::string path = writeFile(c.file, c.bytes);
        VXResult result = 0;
        VXPSPluginOwner plugin = load(path, &result);
        EXPECT_EQ(result, c.expected) << c.file;
        // Exactly one line must name the file with its reason; a refusal that is silent or logged
        // twice fails.
        EXPECT_EQ(log.count(std::string(c.file) + " " + c.line), 1) << c.file;
        EXPECT_TRUE(VXPSPluginGetEntryPointsCopy(plugin).empty());
        fs::remove(path);
    }
    // A path that doesn't exist fails at opening, with a code of its own, before any content could
    // be judged.
    VXResult missing = 0;
    load("/nonexistent/none.8bf", &missing);
    EXPECT_EQ(missing, kVXErrFileOpen);
}

TEST(FilterHost, RunsAFilterOnTheDocumentsLayerInPlace) {
    for (int32_t depth : {8, 16}) {
        SCOPED_TRACE(depth);
        VXResult result = -1;
        VXPSPluginOwner plugin = load(TEST_FILTERS_1, &result);
        ASSERT_EQ(result, kVXNoErr);
        VXPSEntryPointOwner invert(VXPSPluginCopyEntryPointNamed(plugin, "Invert"));
        VXDocOwner doc = smallDoc(depth);
        // A copy of the document shares the pixels: the run must not change
        // the original's.
        VXDocOwner original;
        // The copy has to be made before the run: only then can a write into shared pixels show up
        // in it.
        ASSERT_EQ(VXDocCreateCopy(doc, original.out()), kVXNoErr);
        std::vector<int> before = samplesOf(doc);

        VXPSPluginEmulatorOwner emulator;
        ASSERT_EQ(VXPSPluginEmulatorCreate(emulator.out()), kVXNoErr);
        ASSERT_EQ(VXPSPluginEmulatorAddDocument(emulator, doc), kVXNoErr);
        EXPECT_EQ(VXPSPluginEmulatorSetHostWindow(emulator, 0), kVXNoErr);
        CFDictionaryRef info = nullptr;
        // The run hands back a dictionary that the caller must release. The later runs pass null
        // instead, which is accepted when the dictionary isn't wanted.
        ASSERT_EQ(VXPSPluginEmulatorRunFilter(emulator, plugin, invert, 0, 1, &info), kVXNoErr);
        ASSERT_TRUE(info);
        CFRelease(info);
        std::vector<int> after = samplesOf(doc);
        // Inverting is the depth's maximum minus the sample: 23 becomes 232 in 8 bits, and 5911
        // becomes 59624 in 16 bits.
        const int max = depth == 16 ? 65535 : 255;
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(after[i], max - before[i]) << i;
        EXPECT_EQ(samplesOf(original), before);

        VXPSEntryPointOwner cancel(VXPSPluginCopyEntryPointNamed(plugin, "Cancel In Dialog"));
        EXPECT_EQ(VXPSPluginEmulatorRunFilter(emulator, plugin, cancel, 0, 1, nullptr), kVXPSUserCancelled);
        VXPSEntryPointOwner fail(VXPSPluginCopyEntryPointNamed(plugin, "Fail"));
        // The filter's own code comes back unchanged as the result of the run.
        EXPECT_EQ(VXPSPluginEmulatorRunFilter(emulator, plugin, fail, 0, 1, nullptr), 42);
        // Compared with the inverted samples, not the first ones: neither the cancelled nor the
        // failed run may alter what the successful run left.
        EXPECT_EQ(samplesOf(doc), after);
    }
}

TEST(FilterHost, RunsRefuseMissingDocumentsAndBadBuffers) {
    VXResult result = -1;
    VXPSPluginOwner plugin = load(TEST_FILTERS_2, &result);
    ASSERT_EQ(result, kVXNoErr);
    VXPSEntryPointOwner posterize(VXPSPluginCopyEntryPointNamed(plugin, "Posterize"));
    ASSERT_TRUE(posterize);
    VXPSPluginEmulatorOwner emulator;
    ASSERT_EQ(VXPSPluginEmulatorCreate(emulator.out()), kVXNoErr);
    EXPECT_EQ(VXPSPluginEmulatorRunFilter(emulator, plugin, posterize, 0, 1, nullptr), kVXErrNoTargetLayer);
    // An entry of another plug-in handle is refused.
    VXPSPluginOwner other = load(TEST_FILTERS_2, &result);
    // Both handles come from the same file, yet the entry belongs to the first one. The emulator
    // still has no document here, so this code also shows that ownership is checked before the
    // target layer.
    EXPECT_EQ(VXPSPluginEmulatorRunFilter(emulator, other, posterize, 0, 1, nullptr), kVXErrNullObject);

    uint8_t pixels[12] = {};
    // The first test runs a filter with the values 1, 1, 3, 8, 2, 3. Each row here departs from
    // them in one number, in two that change together, or in its null pixel pointer.
    const VXPSFilterDocument bad[] = {
        {0, 1, 3, 8, 2, 3, pixels, ""},  {1, 1, 3, 12, 2, 3, pixels, ""}, {2, 1, 3, 8, 2, 3, pixels, ""},
        {1, 1, 9, 8, 2, 27, pixels, ""}, {1, 1, 3, 8, 2, 3, nullptr, ""},
    };
    for (VXPSFilterDocument d : bad)
        EXPECT_EQ(VXPSEntryPointRunOnPixels(posterize, &d), kVXErrNullObject);
    EXPECT_EQ(VXPSPluginEmulatorRegisterPlugin(nullptr), kVXErrNullObject);
    // The count is asked without an emulator and may include plug-ins registered earlier in the
    // process, so only the difference of one is checked.
    int32_t before = VXPSPluginEmulatorRegisteredCount();
    EXPECT_EQ(VXPSPluginEmulatorRegisterPlugin(plugin), kVXNoErr);
    EXPECT_EQ(VXPSPluginEmulatorRegisteredCount(), before + 1);
}
