// Files beside a user's files: one identity for every spelling of a file,
// and temporaries that are hidden, carry one prefix, and whose leftovers
// from an earlier process the next writer into the folder removes (never a
// user's file, a link's target, or one this process still holds).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "vx/core/VXFileMgr.h"

namespace fs = std::filesystem;

namespace {

struct Folder {
    std::string path;
    Folder() {
        const char* root = std::getenv("SCALORA_TEST_TMP");
        std::string pattern = std::string(root && *root ? root : "/tmp") + "/filemgr-XXXXXX";
        path = ::mkdtemp(pattern.data());
    }
    ~Folder() { fs::remove_all(path); }
    std::string at(const std::string& name) const { return path + "/" + name; }
};

void write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Last changed an hour ago: before this test process started.
void age(const std::string& path) {
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

} // namespace

TEST(FileMgr, EverySpellingOfAFileIsOneIdentity) {
    Folder f;
    write(f.at("a.jpg"), "a");
    write(f.at("b.jpg"), "b");
    ASSERT_EQ(::symlink("a.jpg", f.at("link.jpg").c_str()), 0);
    fs::create_directory(f.at("sub"));
    const auto a = VXFileMgr::identityOf(f.at("a.jpg"));
    ASSERT_TRUE(a.valid());
    EXPECT_EQ(VXFileMgr::identityOf(f.path + "/./a.jpg"), a);
    EXPECT_EQ(VXFileMgr::identityOf(f.path + "/sub/../a.jpg"), a);
    EXPECT_EQ(VXFileMgr::identityOf(f.at("link.jpg")), a);
    EXPECT_FALSE(VXFileMgr::identityOf(f.at("link.jpg"), false) == a);
    EXPECT_FALSE(VXFileMgr::identityOf(f.at("b.jpg")) == a);
    EXPECT_FALSE(VXFileMgr::identityOf(f.at("none.jpg")).valid());
}

TEST(FileMgr, TemporariesAreHiddenPrivateAndGoUnlessKept) {
    Folder f;
    std::string kept;
    {
        VXFileMgr::TempFile temp(f.path, ".jpg");
        ASSERT_TRUE(temp.ok());
        const std::string name = fs::path(temp.path()).filename().string();
        EXPECT_EQ(name.rfind(VXFileMgr::kTempPrefix, 0), 0u) << name;
        EXPECT_EQ(name.substr(name.size() - 4), ".jpg");
        EXPECT_EQ(VXFileMgr::folderOf(temp.path()), f.path);
        struct stat st {};
        ASSERT_EQ(::stat(temp.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        VXFileMgr::TempFile second(f.path);
        ASSERT_TRUE(second.ok());
        kept = second.path();
        second.keep();
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(f.path), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::exists(kept));
    Folder missing;
    fs::remove_all(missing.path);
    VXFileMgr::TempFile none(missing.path);
    EXPECT_FALSE(none.ok());
    EXPECT_EQ(none.error(), ENOENT);
}

TEST(FileMgr, TheFirstTemporaryInAFolderRemovesTheLeftoversOfEarlierRuns) {
    Folder f;
    struct Row {
        const char* name;
        const char* bytes;
        bool old;
        bool removed;
    } rows[] = {
        {".scalora-tmp-Ab12Cd", "partial", true, true},
        {".scalora-tmp-Ab12Cd.jpg", "", true, true},
        {".export-x1Y2z3.temp", "", true, true},
        {".temp-Q1w2E3.r4T5y6", "partial", true, true},
        {"temp-Q1w2E3", "", true, true},
        {"temp-Q1w2E3.jpg", "", true, true},
        {"temp-Zz9Yy8", "a user's notes", true, false}, // not empty: maybe the user's
        {".scalora-tmp-New123", "being written", false, false},
        {"photo.jpg", "good", true, false},
        {"temp-notes.txt", "", true, false},
        {".temp-short", "", true, false},
    };
    for (const Row& r : rows) {
        write(f.at(r.name), r.bytes);
        if (r.old) age(f.at(r.name));
    }
    // A stale temporary folder and a link of the prefix to a user's file.
    fs::create_directory(f.at(".scalora-tmp-Dir123"));
    write(f.at(".scalora-tmp-Dir123/0.tif"), "x");
    age(f.at(".scalora-tmp-Dir123"));
    Folder elsewhere;
    write(elsewhere.at("keep.jpg"), "keep");
    ASSERT_EQ(::symlink(elsewhere.at("keep.jpg").c_str(), f.at(".scalora-tmp-Lnk123").c_str()), 0);
    age(f.at(".scalora-tmp-Lnk123"));

    VXFileMgr::TempFile temp(f.path);
    ASSERT_TRUE(temp.ok());
    for (const Row& r : rows)
        EXPECT_EQ(fs::exists(f.at(r.name)), !r.removed) << r.name;
    EXPECT_FALSE(fs::exists(f.at(".scalora-tmp-Dir123")));
    EXPECT_TRUE(fs::is_symlink(f.at(".scalora-tmp-Lnk123")));
    EXPECT_TRUE(fs::exists(elsewhere.at("keep.jpg")));

    // One this process still holds is never taken, however old it looks.
    age(temp.path());
    EXPECT_EQ(VXFileMgr::pruneStaleTemporaries(f.path, true), 0);
    EXPECT_TRUE(fs::exists(temp.path()));
}
