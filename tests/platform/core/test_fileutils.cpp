/*
 * Checks path splitting, UTF-8 and UTF-16 conversion, folder and log behaviour, and whole-file
 * reading, writing and scanning against real files in a scratch folder. Tests that look at the log
 * share one string: they empty it, install a sink that appends to it, run the calls and detach the
 * sink before searching the text. Files are written first and then read back or scanned, with
 * buffers from the reader released by the test.
 */
#include "vx/core/TessolFileUtils.h"
#include "vx/core/VXLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "unprivileged.h"

using namespace TessolFileUtils;

namespace {

std::string tmp(const std::string& name) {
    const char* d = std::getenv("SCALORA_TEST_TMP");
    return std::string(d ? d : "/tmp") + "/" + name;
}

std::string captured;
// Each entry is copied out of its view and ended with a newline, so several entries add up in one
// string until a test clears it.
void capture(std::string_view e, void*) {
    captured += std::string(e) + "\n";
}

} // namespace

// The rows pin the separator rule: a slash is added only when the folder lacks one, and an empty
// folder gives the bare name rather than a path from the root.
TEST(TessolFileUtils, PathPieces) {
    struct {
        std::string path, component, expected;
    } rows[] = {
        {"/Photos", "a.jpg", "/Photos/a.jpg"},
        {"/Photos/", "a.jpg", "/Photos/a.jpg"},
        {"", "a.jpg", "a.jpg"},
    };
    for (auto r : rows)
        EXPECT_EQ(AppendPathComponent(r.path, r.component), r.expected);

    std::string ext;
    EXPECT_TRUE(FileExtension("/a/b.tif", ext));
    EXPECT_EQ(ext, "tif");
    EXPECT_FALSE(FileExtension("/a.d/b", ext)); // the dot belongs to a folder
    EXPECT_FALSE(FileExtension("/a/b", ext));
    std::string p = "/a.d/b";
    StripExtension(p);
    EXPECT_EQ(p, "/a"); // a dot in a folder name counts too
    std::string out;
    TextAfterLast("a:b:c", ':', out);
    EXPECT_EQ(out, "c");
    TextAfterLast("abc", ':', out);
    EXPECT_EQ(out, "abc");
    std::string parent = "/x/y/z/";
    // The closing slash does not count as a separator here: "/x/y/z/" is cut after the slash at
    // index 4, and the result is the new length, 5. With no slash at all, as below, the result is
    // 0.
    EXPECT_EQ(ParentFolder(parent), 5u);
    EXPECT_EQ(parent, "/x/y/");
    std::string none = "file";
    EXPECT_EQ(ParentFolder(none), 0u);
}

TEST(TessolFileUtils, Utf16Conversions) {
    char16 buf[kTessolPathUnits];
    EXPECT_EQ(UTF8ToUTF16(buf, "\xC3\xA9"), 1u);
    EXPECT_EQ(buf[0], 0xE9);
    // The literal is split before "b" because b is a hex digit, and "\x80b" would be read as one
    // escape.
    EXPECT_EQ(UTF8ToUTF16(buf, "a\xF0\x9F\x98\x80"
                               "b"),
              4u); // outside the 16-bit range: a surrogate pair
    EXPECT_EQ(buf[0], u'a');
    // U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give 0xD83D and its lower ten,
    // 0x200, give 0xDE00.
    EXPECT_EQ(buf[1], 0xD83D);
    EXPECT_EQ(buf[2], 0xDE00);
    EXPECT_EQ(buf[3], u'b');
    EXPECT_EQ(buf[4], 0);
    // A long text stops at the buffer with the terminator written.
    EXPECT_EQ(UTF8ToUTF16(buf, std::string(1000, 'x')), kTessolPathUnits - 1);
    EXPECT_EQ(buf[kTessolPathUnits - 1], 0);

    std::string s;
    const char16 euro[] = {0x20AC, 0};
    // The largest size_t stands for "up to the terminator", so the array must end in 0.
    AppendUTF16(s, euro, static_cast<size_t>(-1));
    EXPECT_EQ(s, "\xE2\x82\xAC");
}

// Each row goes to UTF-16 and back. A malformed sequence becomes a single U+FFFD, not one per
// byte, so its way back yields EF BF BD instead of the input; a sequence cut off by the end of the
// text is dropped.
TEST(TessolFileUtils, Utf16ConversionsKeepCharactersOutsideThe16BitRange) {
    struct Case {
        const char* name;
        std::string utf8;
        std::u16string utf16;
        std::string back; // UTF-8 after the way back
    } cases[] = {
        {"ascii", "abc", u"abc", "abc"},
        {"two and three bytes", "\xC3\xA9\xE2\x82\xAC", u"\u00E9\u20AC", "\xC3\xA9\xE2\x82\xAC"},
        {"emoji", "\xF0\x9F\x98\x80", u"\U0001F600", "\xF0\x9F\x98\x80"},
        {"highest", "\xF4\x8F\xBF\xBF", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
        {"cjk extension b", "x\xF0\xA0\x80\x8Bx", u"x\U0002000Bx", "x\xF0\xA0\x80\x8Bx"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD", "\xEF\xBF\xBD"},
        {"overlong", "\xE0\x80\xAF", u"\uFFFD", "\xEF\xBF\xBD"},
        {"beyond the range", "\xF4\x90\x80\x80", u"\uFFFD", "\xEF\xBF\xBD"},
        {"cut-off sequence", "a\xF0\x9F", u"a", "a"},
    };
    for (const auto& c : cases) {
        char16 buf[kTessolPathUnits];
        const size_t n = UTF8ToUTF16(buf, c.utf8);
        EXPECT_EQ(std::u16string(buf, n), c.utf16) << c.name;
        std::string back;
        AppendUTF16(back, buf, n);
        EXPECT_EQ(back, c.back) << c.name;
    }
    // A pair that does not fit is left out whole, never cut in half.
    char16 small[3];
    // The capacity of 3 includes the terminator: after "a" only one unit is free for a pair that
    // needs two, so the count is 1 and the terminator follows directly.
    EXPECT_EQ(UTF8ToUTF16(small, "a\xF0\x9F\x98\x80", 3), 1u);
    EXPECT_EQ(small[1], 0);
    // Lone halves from the other side become U+FFFD.
    const char16 lone[] = {0xD83D, u'a', 0xDE00, 0};
    std::string s;
    AppendUTF16(s, lone, static_cast<size_t>(-1));
    EXPECT_EQ(s, "\xEF\xBF\xBD"
                 "a"
                 "\xEF\xBF\xBD");
}

TEST(TessolFileUtils, StatusFoldersAndLogging) {
    std::string file = tmp("status.txt");
    std::ofstream(file) << "x";
    EXPECT_EQ(FileStatus(file), 14);
    std::string folder = tmp(".hidden");
    mkdir(folder.c_str(), 0500);
    EXPECT_EQ(FileStatus(folder), 16);
    EXPECT_EQ(FileStatus(tmp("missing")), 0);

    captured.clear();
    VXLogSetSink(capture, nullptr);
    CreateFolder(tmp("status.txt")); // exists (as a file): EEXIST, nothing logged
    // Only the last level is created, so the absent parent gives ENOENT, the error 2 expected in
    // the log.
    CreateFolder(tmp("no/such/parent"));
    VXLogSetSink(nullptr, nullptr);
    EXPECT_EQ(captured.find("status.txt"), std::string::npos);
    EXPECT_NE(captured.find("TessolFileUtils::CreateFolder> Couldn't create the folder '" +
                            tmp("no/such/parent") + "' due to error 2"),
              std::string::npos)
        << captured;

    std::string t;
    ASSERT_TRUE(SpecialFolderPath(t, kTemp, true));
    EXPECT_EQ(t.back(), '/');
    std::string untouched = "keep";
    // An unknown folder kind must fail without touching the caller's string.
    EXPECT_FALSE(SpecialFolderPath(untouched, 99, true));
    EXPECT_EQ(untouched, "keep");
}

TEST(TessolFileUtils, OutsideTextIsLoggedAsItIsNeverAsAFormat) {
    // A peer's name with conversions in it: passed as an argument, it is
    // written as it is and nothing is read from the argument list.
    const std::string outside = "photo %s %n %x %08d 100%.tif";
    captured.clear();
    VXLogSetSink(capture, nullptr);
    logMessage("SXProxyMgr> %s", outside.c_str());
    VXLogSetSink(nullptr, nullptr);
    EXPECT_NE(captured.find("SXProxyMgr> " + outside), std::string::npos) << captured;
}

TEST(TessolFileUtils, ReadAndWriteWholeFiles) {
    std::string empty = tmp("empty.bin");
    std::ofstream(empty).close();
    // Both outputs start with junk so that an empty file must still set them; otherwise the
    // delete[] below would get the address 1.
    char* data = reinterpret_cast<char*>(1);
    size_t length = 99;
    ASSERT_TRUE(ReadFile(empty, &data, &length));
    EXPECT_EQ(length, 0u);
    delete[] data;
    // The pointer still holds the released buffer here, so a failed read has to reset it to null
    // as well as the length.
    EXPECT_FALSE(ReadFile(tmp("missing.bin"), &data, &length));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(length, 0u);

    std::string target = tmp("preset.VXResize");
    ASSERT_TRUE(WriteFile(target, "good", 4));
    ASSERT_TRUE(ReadFile(target, &data, &length));
    EXPECT_EQ(std::string(data, length), "good");
    delete[] data;

    // A write that cannot finish leaves the good file as it was.
    std::string ro = tmp("ro");
    mkdir(ro.c_str(), 0700);
    std::string inRo = ro + "/kept.bin";
    ASSERT_TRUE(WriteFile(inRo, "original", 8));
    // The file is written before the folder loses its write permission. Root is not held back by
    // mode bits, so the failing write runs as an unprivileged user, and only within the inner
    // block.
    scalora_test::handToUnprivilegedUser(ro);
    chmod(ro.c_str(), 0500);
    {
        scalora_test::AsUnprivilegedUser user;
        ASSERT_TRUE(user.ok());
        EXPECT_FALSE(WriteFile(inRo, "replacement", 11));
    }
    ASSERT_TRUE(ReadFile(inRo, &data, &length));
    EXPECT_EQ(std::string(data, length), "original");
    delete[] data;
    // Write permission comes back so that the folder's contents can be removed or written again
    // later.
    chmod(ro.c_str(), 0700);

    std::list<std::string> files;
    std::list<std::string> folders;
    std::string scan = tmp("scan");
    mkdir(scan.c_str(), 0700);
    mkdir((scan + "/sub").c_str(), 0700);
    for (const char* n : {"a.JPG", "b.jpg", "c.png", ".hidden.jpg", ".jpg"})
        std::ofstream(scan + "/" + n) << "x";
    std::ofstream(scan + "/sub/d.jpg") << "x";
    // The extension matches in any case and is cut from the results: "a.JPG" and "b.jpg" give "a"
    // and "b". Names starting with a dot are left out, even ".hidden.jpg".
    ASSERT_TRUE(ScanFolder(scan, "jpg", files, &folders));
    // Folder entries come in no fixed order, so they are sorted before comparing.
    files.sort();
    EXPECT_EQ(files, (std::list<std::string>{"a", "b"}));
    EXPECT_EQ(folders, (std::list<std::string>{"sub"}));
    std::list<std::string> tree;
    // The three are a, b and the d inside sub; unlike the flat scan, the entry for d carries its
    // whole path, still without the extension.
    ASSERT_TRUE(ScanFolderTree(scan, true, "jpg", tree));
    EXPECT_EQ(tree.size(), 3u);
    EXPECT_NE(std::find(tree.begin(), tree.end(), scan + "/sub/d"), tree.end());
    EXPECT_GT(NewestModificationTime(scan), 0u);
}
