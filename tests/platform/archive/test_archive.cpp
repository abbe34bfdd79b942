/*
 * Checks the zip writer and both readers against real files: archives are written with
 * VXZipArchive, unpacked to disk through the VXUnzip calls and read again from memory with
 * VXZipMemoryReader, and the bytes are compared. Archives the writer would refuse to make are
 * built with libzip directly, to see that unpacking stops at them. Each test works in its own
 * scratch folder, emptied at the start, so tests share no files as long as their folder names
 * differ. A writer has to be closed before its archive can be read, or discarded to leave the
 * target path as it was.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "vx/archive/VXUnzip.h"
#include "vx/archive/VXZipArchive.h"

namespace fs = std::filesystem;

namespace {

// An empty environment variable counts as unset. The folder is cleared before use rather than
// after, so leftovers of an earlier run cannot affect the result and the files of a failed run
// remain for inspection.
fs::path scratch(const std::string& name) {
    const char* tmp = std::getenv("SCALORA_TEST_TMP");
    fs::path dir = fs::path(tmp && *tmp ? tmp : fs::temp_directory_path().string()) / ("archive-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Binary mode in both helpers keeps the bytes exact, which the archive comparisons depend on.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeAll(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// An archive written by libzip directly, with names and attributes our
// writer would never produce.
void writeRawZip(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries,
                 bool lastIsLink = false) {
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& [name, data] = entries[i];
        // The final 0 leaves the buffer with the caller. libzip reads it only in zip_close, so the
        // entries must stay alive until then; they do, being the caller's own.
        zip_source_t* src = zip_source_buffer(zip, data.data(), data.size(), 0);
        const zip_int64_t index = zip_file_add(zip, name.c_str(), src, 0);
        ASSERT_GE(index, 0) << name;
        // The upper 16 bits of the external attributes carry the Unix mode, so the last entry
        // becomes a symbolic link whose data is the link's target.
        if (lastIsLink && i + 1 == entries.size())
            zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(S_IFLNK | 0777) << 16);
    }
    ASSERT_EQ(zip_close(zip), 0);
}

// Unpacks every entry under a folder the way a careful caller does; the
// first failure is the answer.
VXResult unpackAll(const fs::path& archive, const fs::path& folder) {
    VXUnzipOwner unzip(VXUnzipCreate());
    if (VXResult err = VXUnzipOpen(unzip, archive.string())) return err;
    if (VXResult err = VXUnzipSetFirstFileCurrent(unzip)) return err;
    do {
        const std::string name = VXUnzipGetCurrentFileNameCopy(unzip);
        // Joining with an absolute name drops the folder and yields the name itself, and ".."
        // parts are kept. Nothing here filters such names, so it is the extract call that has to
        // refuse them.
        const fs::path target = folder / name;
        fs::create_directories(target.parent_path());
        if (VXResult err = VXUnzipExtractCurrentFile(unzip, target.string())) return err;
    } while (VXUnzipSetNextFileCurrent(unzip) == kVXNoErr);
    return kVXNoErr;
}

} // namespace

TEST(VXUnzip, EntryNamesThatWouldLeaveTheFolderAreUnsafe) {
    // Names are judged by their parts: "a..b" is fine because the dots are only part of a name,
    // while "a/.." is refused although it would stay in the folder. A trailing slash marks a
    // folder and is allowed, an empty part in the middle is not. Backslashes and drive letters are
    // refused on every platform.
    struct Row {
        const char* name;
        bool safe;
    } rows[] = {
        {"a.txt", true},
        {"ExploreService/ExploreService.db", true},
        {"folder/", true},
        {"a..b/c", true},
        {"", false},
        {"/etc/passwd", false},
        {"../x", false},
        {"a/../../x", false},
        {"a/..", false},
        {"./a", false},
        {"a//b", false},
        {"a\\..\\b", false},
        {"C:/Windows/x", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(VXUnzipIsSafeEntryName(row.name), row.safe) << row.name;
}

TEST(VXZipArchive, EntriesRoundTripAndSizesAreDeclared) {
    const fs::path dir = scratch("roundtrip");
    const fs::path file = dir / "source.bin";
    // The pattern repeats every 251 bytes, a prime, so it does not line up with power-of-two
    // buffers and a lost or swapped block shows up in the comparison.
    std::string big(300000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 % 251);
    writeAll(file, big);
    {
        VXZipArchive zip;
        ASSERT_TRUE(zip.openArchive((dir / "a.zip").string(), true));
        zip.setCompressionLevel(1);
        EXPECT_EQ(zip.addToArchive("top.txt", "hello", 5), kVXNoErr);
        EXPECT_EQ(zip.addToArchive("empty", "", 0), kVXNoErr);
        EXPECT_EQ(zip.addFileToArchive("sub/deeper/big.bin", file.string()), kVXNoErr);
        // A refused name adds no entry and does not spoil the archive: the count stays at 3 and
        // closing still succeeds.
        EXPECT_EQ(zip.addToArchive("../escape", "x", 1), kVXErrInternal);
        EXPECT_EQ(zip.entryCount(), 3);
        EXPECT_EQ(zip.closeArchive(), kVXNoErr);
    }
    VXUnzipOwner unzip(VXUnzipCreate());
    ASSERT_EQ(VXUnzipOpen(unzip, (dir / "a.zip").string()), kVXNoErr);
    EXPECT_EQ(VXUnzipGetFileCount(unzip), 3);
    // The total comes from the sizes declared in the archive, before anything is unpacked: 5 + 0 +
    // 300000.
    EXPECT_EQ(VXUnzipGetTotalUncompressedSize(unzip), 5u + 0u + big.size());
    const fs::path out = dir / "out";
    fs::create_directories(out);
    ASSERT_EQ(unpackAll(dir / "a.zip", out), kVXNoErr);
    EXPECT_EQ(readAll(out / "top.txt"), "hello");
    EXPECT_EQ(readAll(out / "empty"), "");
    EXPECT_EQ(readAll(out / "sub/deeper/big.bin"), big);

    // The in-memory reader of the same bytes.
    const std::string bytes = readAll(dir / "a.zip");
    VXZipMemoryReader reader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_TRUE(reader.ok());
    std::vector<uint8_t> entry;
    // The last argument is the largest entry size the caller accepts: 5 bytes pass a limit of 100,
    // while the 300000-byte entry below fails a limit of 1000.
    EXPECT_TRUE(reader.readEntry("top.txt", &entry, 100));
    EXPECT_EQ(std::string(entry.begin(), entry.end()), "hello");
    EXPECT_FALSE(reader.readEntry("sub/deeper/big.bin", &entry, 1000)); // over the limit
    EXPECT_FALSE(reader.readEntry("missing", &entry, 1000));
}

TEST(VXZipArchive, AnUnreadableFileIsRefusedByNameAndADiscardedArchiveLeavesNothing) {
    const fs::path dir = scratch("unreadable");
    const fs::path locked = dir / "locked.db";
    writeAll(locked, "secret");
    fs::permissions(locked, fs::perms::none);
    // Permission bits do not stop root from reading a file, so the locked-file check only makes
    // sense for other users.
    const bool root = ::geteuid() == 0;
    VXZipArchive zip;
    ASSERT_TRUE(zip.openArchive((dir / "b.zip").string(), true));
    if (!root) {
        EXPECT_EQ(zip.addFileToArchive("x/locked.db", locked.string()), kVXErrFileOpen);
    }
    // A missing file gives the same error as an unreadable one, whoever runs the test.
    EXPECT_EQ(zip.addFileToArchive("x/missing.db", (dir / "missing.db").string()), kVXErrFileOpen);
    zip.addToArchive("ok", "1", 1);
    zip.discardArchive();
    EXPECT_FALSE(fs::exists(dir / "b.zip"));
    // A good file at the path is kept when the new archive is given up.
    writeAll(dir / "b.zip", "previous");
    VXZipArchive again;
    ASSERT_TRUE(again.openArchive((dir / "b.zip").string(), true));
    again.addToArchive("ok", "1", 1);
    again.discardArchive();
    EXPECT_EQ(readAll(dir / "b.zip"), "previous");
}

TEST(VXZipArchive, AnArchiveWithoutEntriesIsStillWrittenAndReadable) {
    const fs::path dir = scratch("empty");
    VXZipArchive zip;
    ASSERT_TRUE(zip.openArchive((dir / "e.zip").string(), true));
    ASSERT_EQ(zip.closeArchive(), kVXNoErr);
    VXUnzipOwner unzip(VXUnzipCreate());
    ASSERT_EQ(VXUnzipOpen(unzip, (dir / "e.zip").string()), kVXNoErr);
    // Opening succeeds; the lack of entries shows only when the first one is asked for, which is
    // also what unpackAll would return.
    EXPECT_EQ(VXUnzipSetFirstFileCurrent(unzip), kVXErrNotFound);
}

// An archive written over a file: entries larger than the writer's buffer
// and small ones after them come back whole, the file keeps its mode, and
// nothing but the archive is left in the folder.
TEST(VXZipArchive, AnArchiveReplacingAFileKeepsItsModeAndLeavesNothingElse) {
    const fs::path dir = scratch("replace");
    const fs::path target = dir / "r.zip";
    writeAll(target, "an earlier file");
    // Mode 0640 differs from the usual 0644 of a new file and the 0600 of a private temporary one,
    // so a replacement that did not copy the mode would be noticed.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // 9 MiB, filled with scattered bytes from a multiplicative hash rather than a short repeating
    // pattern.
    std::vector<uint8_t> big(9u << 20);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = uint8_t((i * 2654435761u) >> 24);
    // Copied first, because the vector is moved into the archive below and cannot be compared
    // afterwards.
    const std::vector<uint8_t> expected = big;
    {
        VXZipArchive zip;
        ASSERT_TRUE(zip.openArchive(target.string(), true));
        EXPECT_EQ(zip.addToArchive("a.txt", "first", 5), kVXNoErr);
        EXPECT_EQ(zip.addToArchive("big.bin", std::move(big), true), kVXNoErr);
        // Refers to the earlier entry by its name in the archive; the caller's vector is already
        // gone by now.
        EXPECT_EQ(zip.addCopyOfEntry("again.bin", "big.bin", true), kVXNoErr);
        EXPECT_EQ(zip.addToArchive("z.txt", "last", 4), kVXNoErr);
        ASSERT_EQ(zip.closeArchive(), kVXNoErr);
    }
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // One directory entry in total: the archive itself, with no temporary file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    const std::string bytes = readAll(target);
    VXZipMemoryReader reader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_TRUE(reader.ok());
    std::vector<uint8_t> entry;
    // The copy must match the original in full. The 16 MiB limit leaves room for the 9 MiB entry.
    for (const char* name : {"big.bin", "again.bin"}) {
        ASSERT_TRUE(reader.readEntry(name, &entry, 16u << 20)) << name;
        EXPECT_TRUE(entry == expected) << name;
    }
    ASSERT_TRUE(reader.readEntry("z.txt", &entry, 100));
    EXPECT_EQ(std::string(entry.begin(), entry.end()), "last");
    ASSERT_TRUE(reader.readEntry("a.txt", &entry, 100));
    EXPECT_EQ(std::string(entry.begin(), entry.end()), "first");
}

// An archive made in memory: entries taken over without a copy, one entry
// with another's bytes, read back by the reader of the same bytes; an empty
// one is still an archive, and one cannot be closed to a file.
TEST(VXZipArchive, AnArchiveMadeInMemoryHoldsItsEntriesAndOnlyClosesToMemory) {
    std::vector<uint8_t> big(200000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = uint8_t(i * 13 % 253);
    // Kept for the comparison, since big is moved into the archive.
    const std::vector<uint8_t> expected = big;
    std::vector<uint8_t> bytes;
    {
        VXZipArchive zip;
        ASSERT_TRUE(zip.openArchiveInMemory());
        EXPECT_EQ(zip.addToArchive("mimetype", "type", 4, true), kVXNoErr);
        EXPECT_EQ(zip.addToArchive("layers/0.tif", std::move(big), true), kVXNoErr);
        EXPECT_EQ(zip.addCopyOfEntry("composite.tif", "layers/0.tif", true), kVXNoErr);
        // Only an entry whose vector was handed over can be the source of a copy; mimetype was
        // added from a pointer and a length.
        EXPECT_EQ(zip.addCopyOfEntry("other.tif", "mimetype", true), kVXErrBadArgument); // not taken over
        // The new name of a copy goes through the same check as any other entry name. Neither
        // refused copy is counted, which leaves three entries.
        EXPECT_EQ(zip.addCopyOfEntry("../out.tif", "layers/0.tif", true), kVXErrInternal);
        EXPECT_EQ(zip.entryCount(), 3);
        ASSERT_EQ(zip.closeArchiveToMemory(&bytes), kVXNoErr);
    }
    VXZipMemoryReader reader(bytes.data(), bytes.size());
    ASSERT_TRUE(reader.ok());
    std::vector<uint8_t> entry;
    ASSERT_TRUE(reader.readEntry("layers/0.tif", &entry, 1 << 20));
    EXPECT_TRUE(entry == expected);
    ASSERT_TRUE(reader.readEntry("composite.tif", &entry, 1 << 20));
    EXPECT_TRUE(entry == expected);
    ASSERT_TRUE(reader.readEntry("mimetype", &entry, 100));
    EXPECT_EQ(std::string(entry.begin(), entry.end()), "type");
    // The refused copy left no trace in the finished archive.
    EXPECT_FALSE(reader.readEntry("other.tif", &entry, 100));

    VXZipArchive empty;
    ASSERT_TRUE(empty.openArchiveInMemory());
    // Replaces the earlier contents of bytes. The reader above was given a pointer into that
    // vector, so its reads have to come before this call.
    ASSERT_EQ(empty.closeArchiveToMemory(&bytes), kVXNoErr);
    // An archive without entries consists of just the zip end record, which is 22 bytes long when
    // it has no comment.
    EXPECT_EQ(bytes.size(), 22u);
    EXPECT_TRUE(VXZipMemoryReader(bytes.data(), bytes.size()).ok());

    VXZipArchive nowhere;
    ASSERT_TRUE(nowhere.openArchiveInMemory());
    EXPECT_EQ(nowhere.addToArchive("a", "1", 1), kVXNoErr);
    // Closing to a file fails because no path was ever given, yet the archive still ends up
    // closed.
    EXPECT_EQ(nowhere.closeArchive(), kVXErrFileWrite);
    EXPECT_FALSE(nowhere.isOpen());
}

TEST(VXUnzip, HostileAndDamagedArchivesWriteNothingOutsideTheFolder) {
    const fs::path dir = scratch("hostile");
    // Two levels below the scratch folder, so that "../../escaped.txt" would land in dir itself,
    // where the test can look for it and where cleaning up reaches it.
    const fs::path out = dir / "deep/out";
    struct Row {
        const char* label;
        std::vector<std::pair<std::string, std::string>> entries;
        bool link;
        VXResult expected;
    } rows[] = {
        {"climbing", {{"ok.txt", "1"}, {"../../escaped.txt", "bad"}}, false, kVXErrUnreadable},
        {"absolute", {{(dir / "abs.txt").string(), "bad"}}, false, kVXErrUnreadable},
        {"link", {{"ok.txt", "1"}, {"link", "/etc/passwd"}}, true, kVXErrUnreadable},
    };
    for (const Row& row : rows) {
        // Fresh folders for each row, so files unpacked from one archive cannot affect the checks
        // of the next.
        fs::remove_all(dir / "deep");
        fs::create_directories(out);
        const fs::path archive = dir / (std::string(row.label) + ".zip");
        writeRawZip(archive, row.entries, row.link);
        EXPECT_EQ(unpackAll(archive, out), row.expected) << row.label;
        EXPECT_FALSE(fs::exists(dir / "escaped.txt")) << row.label;
        EXPECT_FALSE(fs::exists(dir / "deep/escaped.txt")) << row.label;
        EXPECT_FALSE(fs::exists(dir / "abs.txt")) << row.label;
        // Both checks are needed: exists follows a link and reports on its target, while
        // is_symlink looks at the link itself. Together they rule out a link and also an ordinary
        // file holding the link's text.
        EXPECT_FALSE(fs::is_symlink(out / "link")) << row.label;
        EXPECT_FALSE(fs::exists(out / "link")) << row.label;
    }
    // Truncated and junk files are refused when opened.
    writeRawZip(dir / "good.zip", {{"a", std::string(5000, 'a')}, {"b", "bbb"}});
    // A zip keeps its directory at the end, so the first half of the file has entry data but no
    // directory to open it by.
    const std::string good = readAll(dir / "good.zip");
    writeAll(dir / "truncated.zip", good.substr(0, good.size() / 2));
    writeAll(dir / "junk.zip", "this is not an archive at all");
    for (const char* name : {"truncated.zip", "junk.zip"}) {
        VXUnzipOwner unzip(VXUnzipCreate());
        EXPECT_EQ(VXUnzipOpen(unzip, (dir / name).string()), kVXErrFormatCorrupt) << name;
    }
    VXUnzipOwner unzip(VXUnzipCreate());
    // A path with no file is reported as an open error, distinct from the corrupt-format error for
    // files that exist but cannot be parsed.
    EXPECT_EQ(VXUnzipOpen(unzip, (dir / "none.zip").string()), kVXErrFileOpen);
}
