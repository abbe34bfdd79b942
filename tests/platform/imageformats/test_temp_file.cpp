// The savers' temporary file. A codec opens it by name, so in a shared
// folder (mode 0777 without the sticky bit) another local user could swap
// it for a link between its making and the codec's open: the write would
// then go through the link into a file of the saving user's, and the
// final rename would put the link in the photo's place.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "VXFileUtil.h"
#include "scratch_folder.h"
#include "unprivileged.h"

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void spit(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// As the other user: every entry of `folder` but `keep` is moved aside, and
// in its place a link to `victim` (for a file) or a folder of the other
// user's holding such a link under every name a temporary could use. The
// number of entries swapped.
int plantLinks(const std::string& folder, const std::string& keep, const std::string& victim) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name != "." && name != ".." && name != keep && name.rfind("moved-", 0) != 0)
                names.push_back(name);
        }
        ::closedir(dir);
    }
    scalora_test::AsUnprivilegedUser other;
    if (!other.ok()) return -1;
    int swapped = 0;
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) continue;
        if (::rename(path.c_str(), (folder + "/moved-" + name).c_str()) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (::mkdir(path.c_str(), 0777) != 0) continue;
            ::chmod(path.c_str(), 0777);
            ::symlink(victim.c_str(), (path + "/file").c_str());
        } else {
            ::symlink(victim.c_str(), path.c_str());
        }
        ++swapped;
    }
    return swapped;
}

} // namespace

TEST(SaverTempFile, AnotherUserCannotSwapItForALinkInASharedFolder) {
    const std::string scratch = scalora_test::scratchFolder("vx-tempfile");
    ASSERT_FALSE(scratch.empty());
    const char* base = scratch.c_str();
    const std::string root = base;
    const std::string shared = root + "/shared";
    const std::string mine = root + "/mine";
    ASSERT_EQ(0, ::mkdir(shared.c_str(), 0777));
    ASSERT_EQ(0, ::mkdir(mine.c_str(), 0700));
    scalora_test::handToUnprivilegedUser(shared);
    ASSERT_EQ(0, ::chmod(root.c_str(), 0755));
    ASSERT_EQ(0, ::chmod(shared.c_str(), 0777));
    const std::string victim = mine + "/only-mine.txt";
    spit(victim, "nobody else may change this");
    ASSERT_EQ(0, ::chmod(victim.c_str(), 0600));
    const std::string target = shared + "/Photo.png";
    spit(target, "the old photo");

    {
        vxformats::TempFile temp(target);
        ASSERT_EQ(kVXNoErr, temp.status());
        // The other user sees the temporary and swaps it before the codec
        // opens it.
        EXPECT_GE(plantLinks(shared, "Photo.png", victim), 1);
        spit(temp.path(), "the new photo");
        EXPECT_EQ(kVXNoErr, temp.commit());
    }
    EXPECT_EQ("nobody else may change this", slurp(victim));
    struct stat st {};
    ASSERT_EQ(0, ::lstat(target.c_str(), &st));
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the photo's name is not a regular file";
    EXPECT_EQ("the new photo", slurp(target));
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

// A failed save leaves the target as it was and nothing of its own behind.
TEST(SaverTempFile, WithoutACommitTheTargetStaysAndNothingIsLeft) {
    const std::string scratch = scalora_test::scratchFolder("vx-tempfile");
    ASSERT_FALSE(scratch.empty());
    const char* base = scratch.c_str();
    const std::string root = base;
    const std::string target = root + "/Photo.png";
    spit(target, "the old photo");
    {
        vxformats::TempFile temp(target);
        ASSERT_EQ(kVXNoErr, temp.status());
        spit(temp.path(), "half a photo");
    }
    EXPECT_EQ("the old photo", slurp(target));
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(root)) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(1, entries);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}
