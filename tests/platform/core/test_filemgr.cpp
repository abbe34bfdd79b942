// Files beside a user's files: one identity for every spelling of a file,
// and temporaries that are hidden, carry one prefix, and whose leftovers
// from an earlier process the next writer into the folder removes (never a
// user's file, a link's target, or one this process still holds).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>
#include <algorithm>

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

// A temporary in a private folder for writers that hand a name to a library:
// whatever another user does to the folder's name in a shared folder (rename
// it away, put a link to a folder of theirs in its place), the name path()
// gives still leads into the folder we made, and replace() puts our file at
// the target, a link there replaced and its target untouched.
TEST(FileMgr, APrivateTemporaryCannotBeSwappedUnderItsWriter) {
    Folder f;
    Folder elsewhere;
    write(elsewhere.at("theirs.txt"), "theirs");
    write(elsewhere.at("keep.txt"), "keep");
    fs::create_directory(elsewhere.at("decoy"));
    ASSERT_EQ(::symlink(elsewhere.at("theirs.txt").c_str(), elsewhere.at("decoy/file.pdf").c_str()), 0);
    ASSERT_EQ(::symlink(elsewhere.at("keep.txt").c_str(), f.at("Photos.pdf").c_str()), 0);
    std::string folder;
    {
        VXFileMgr::TempFile temp(f.path, ".pdf", VXFileMgr::TempFile::Kind::kInPrivateFolder);
        ASSERT_TRUE(temp.ok());
        // One entry in the target folder besides the link: a hidden
        // user-only folder of the one prefix.
        for (const auto& e : fs::directory_iterator(f.path)) {
            const std::string name = e.path().filename().string();
            if (name == "Photos.pdf") continue;
            EXPECT_EQ(name.rfind(VXFileMgr::kTempPrefix, 0), 0u) << name;
            EXPECT_TRUE(fs::is_directory(fs::symlink_status(e.path())));
            struct stat st {};
            ASSERT_EQ(::stat(e.path().c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0700u);
            folder = e.path().string();
        }
        ASSERT_FALSE(folder.empty());
        // The folder is renamed away and a link to another folder put in
        // its place before the writer opens its file.
        ASSERT_EQ(::rename(folder.c_str(), (folder + "-gone").c_str()), 0);
        ASSERT_EQ(::symlink(elsewhere.at("decoy").c_str(), folder.c_str()), 0);
        {
            std::ofstream out(temp.path(), std::ios::binary | std::ios::trunc);
            ASSERT_TRUE(out.good()) << temp.path();
            out << "%PDF-1.4 ours";
        }
        EXPECT_EQ(temp.replace(f.at("Photos.pdf")), 0);
    }
    std::ifstream theirs(elsewhere.at("theirs.txt"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(theirs), {}), "theirs");
    std::ifstream keep(elsewhere.at("keep.txt"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(keep), {}), "keep");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(f.at("Photos.pdf"))));
    // A new file's mode under the umask, not the temporary's user-only one.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    struct stat placed {};
    ASSERT_EQ(::stat(f.at("Photos.pdf").c_str(), &placed), 0);
    EXPECT_EQ(placed.st_mode & 0777, 0666 & ~mask);
    std::ifstream ours(f.at("Photos.pdf"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(ours), {}), "%PDF-1.4 ours");
    // The link put in our folder's place is not ours to remove; our folder,
    // renamed away, is empty (and a leftover the next writer prunes).
    EXPECT_TRUE(fs::is_symlink(folder));
    EXPECT_TRUE(fs::is_empty(folder + "-gone"));

    // Not replaced: nothing of it stays.
    Folder g;
    {
        VXFileMgr::TempFile temp(g.path, ".pdf", VXFileMgr::TempFile::Kind::kInPrivateFolder);
        ASSERT_TRUE(temp.ok());
        write(temp.path(), "unfinished");
    }
    EXPECT_TRUE(fs::is_empty(g.path));
}

// Small settings files are read only when they are regular and small: a
// FIFO planted under the name is refused at once (it would block a start
// for ever), a huge file before a byte of it is read, a link to a regular
// file is read like it.
TEST(FileMgr, SmallFilesAreReadOnlyWhenRegularAndSmall) {
    Folder dir;
    write(dir.at("small.json"), "{\"1\": \"Ctrl+K\"}");
    ASSERT_EQ(::mkfifo(dir.at("fifo.json").c_str(), 0600), 0);
    {
        std::ofstream big(dir.at("big.json"), std::ios::binary);
        big.seekp(std::streamoff(VXFileMgr::kSmallFileMaxBytes));
        big.put('x');
    }
    fs::create_symlink(dir.at("small.json"), dir.at("link.json"));
    fs::create_directory(dir.at("folder.json"));
    struct Case {
        const char* name;
        int err;
        const char* bytes;
        const char* words;
    } cases[] = {
        {"small.json", 0, "{\"1\": \"Ctrl+K\"}", nullptr},
        {"link.json", 0, "{\"1\": \"Ctrl+K\"}", nullptr},
        {"fifo.json", EINVAL, "", "is not a regular file"},
        {"folder.json", EINVAL, "", "is not a regular file"},
        {"big.json", EFBIG, "", "is larger than 8 MB"},
        {"missing.json", ENOENT, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In a child with an alarm: a reader that blocks fails the test
        // rather than hanging it.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(10);
            std::string out = "stale";
            const int err = VXFileMgr::readSmallFile(dir.at(c.name), VXFileMgr::kSmallFileMaxBytes, &out);
            ::_exit(err == c.err && out == c.bytes ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status)) << "the reader blocked";
        EXPECT_EQ(WEXITSTATUS(status), 0);
        if (c.words) {
            EXPECT_EQ(VXFileMgr::readSmallFileRefusal(c.err, VXFileMgr::kSmallFileMaxBytes), c.words);
        }
    }
}

// A new file written in one step: complete under its name or not there,
// never over anything already at the name (a file or a link, which is not
// followed), and no temporary name left in the folder.
TEST(FileMgr, ANewFileGoesInWholeAndNeverOverWhatIsThere) {
    Folder f;
    write(f.at("taken.xmp"), "mine");
    ASSERT_EQ(::symlink(f.at("elsewhere.xmp").c_str(), f.at("link.xmp").c_str()), 0);
    const mode_t mask = ::umask(022);
    struct Case {
        const char* name;
        std::string target;
        int answer;
    };
    const Case cases[] = {
        {"a new name", f.at("new.xmp"), 0},
        {"a file there", f.at("taken.xmp"), EEXIST},
        {"a dangling link there", f.at("link.xmp"), EEXIST},
        {"no such folder", f.at("gone/new.xmp"), ENOENT},
    };
    const std::string packet(100000, 'x');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VXFileMgr::writeNewFile(c.target, packet.data(), packet.size()), c.answer);
    }
    ::umask(mask);
    std::ifstream in(f.at("new.xmp"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), packet);
    struct stat st {};
    ASSERT_EQ(::stat(f.at("new.xmp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    std::ifstream kept(f.at("taken.xmp"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "mine");
    EXPECT_FALSE(fs::exists(f.at("elsewhere.xmp")));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(f.path))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"link.xmp", "new.xmp", "taken.xmp"}));
}

// Deferred syncs belong to the thread that holds the scope, and nest.
TEST(FileMgr, ADeferredSyncHoldsOnlyOnItsOwnThreadWhileItLives) {
    EXPECT_FALSE(VXFileMgr::syncDeferred());
    {
        VXFileMgr::DeferredSync outer;
        {
            VXFileMgr::DeferredSync inner;
            EXPECT_TRUE(VXFileMgr::syncDeferred());
        }
        EXPECT_TRUE(VXFileMgr::syncDeferred());
        bool elsewhere = true;
        std::thread([&elsewhere] { elsewhere = VXFileMgr::syncDeferred(); }).join();
        EXPECT_FALSE(elsewhere);
    }
    EXPECT_FALSE(VXFileMgr::syncDeferred());
}
