#include "vx/core/VXProduct.h"
#include "vx/core/VXProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include "vx/corefoundation/CoreFoundation.h"

TEST(VXProduct, RegistryAnswersThisProductAndItsEditions) {
    VXProductRef p = VXProductGetProductByID(7);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(VXProductGetProduct(kVXProductGrowix, nullptr), p);
    EXPECT_TRUE(CFEqual(VXProductGetName(p), CFSTR("Scalora")));
    EXPECT_EQ(VXProductGetProductByID(999), nullptr);
    EXPECT_EQ(VXProductGetProduct(CFSTR("NoSuchProduct"), nullptr), nullptr);
    EXPECT_EQ(VXProductGetProduct(kVXProductGrowix, CFSTR("0.0.1")), nullptr); // another version
    EXPECT_EQ(VXProductEditionGetType(VXProductGetEdition(p, 3, 0)), 0);
    EXPECT_EQ(VXProductEditionGetType(VXProductGetEdition(p, 3, 1)), 1);
    EXPECT_EQ(VXProductGetEdition(p, 9, 0), nullptr);
    EXPECT_EQ(VXProductEditionGetType(
                  VXProductGetEdition(VXProductGetProduct(kVXProductChromixFree, nullptr), 3, 0)),
              4);

    CFRef<CFURLRef> log;
    ASSERT_EQ(VXProductGetLogFilePathCopy(p, log.out()), 0);
    CFRef<CFStringRef> path(CFURLCopyFileSystemPath(log, kCFURLPOSIXPathStyle));
    const char* state = std::getenv("XDG_STATE_HOME");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(VXCFStringToStd(path), std::string(state) + "/Scalora/Scalora.log");
}

TEST(VXProduct, PublishedPortsAreFoundWithTheirTokenAndStayUserOnly) {
    VXProductRef p = VXProductGetProductByID(7);
    uint16_t port = 0;
    EXPECT_EQ(VXProductGetIPCPort2(p, 2, &port), kVXErrNotFound);

    std::string token = VXProductGenerateIPCToken();
    ASSERT_EQ(token.size(), 32u);
    EXPECT_NE(token, VXProductGenerateIPCToken());
    ASSERT_EQ(VXProductPublishIPCPort(p, 1, 40001, token), 0);
    ASSERT_EQ(VXProductPublishIPCPort(p, 2, 40001, token), 0);
    int32_t pid = 0;
    EXPECT_EQ(VXProductGetIPCPort2(p, 2, &pid, &port), 0);
    EXPECT_EQ(port, 40001);
    EXPECT_EQ(pid, VXProcessGetPID());
    EXPECT_EQ(VXProductFindIPCTokenForPort(40001), token);
    EXPECT_EQ(VXProductFindIPCTokenForPort(40002), "");

    std::string dir;
    ASSERT_EQ(VXProductGetRuntimeFolder(p, &dir), 0);
    struct stat st {};
    ASSERT_EQ(stat((dir + "/ipc.plist").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600);
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700);

    // A file that others may read is not trusted.
    chmod((dir + "/ipc.plist").c_str(), 0644);
    EXPECT_EQ(VXProductGetIPCPort2(p, 2, &port), kVXErrNotFound);
    chmod((dir + "/ipc.plist").c_str(), 0600);
    EXPECT_EQ(VXProductGetIPCPort2(p, 2, &port), 0);

    ASSERT_EQ(VXProductUnpublishIPCPorts(p), 0);
    EXPECT_EQ(VXProductGetIPCPort2(p, 2, &port), kVXErrNotFound);
}

TEST(VXProduct, FileLeftByADeadProcessIsIgnored) {
    VXProductRef p = VXProductGetProductByID(7);
    // A child publishes and dies without cleaning up, as after kill -9.
    pid_t child = fork();
    if (child == 0) {
        VXProductPublishIPCPort(p, 2, 40003, VXProductGenerateIPCToken());
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::string dir;
    ASSERT_EQ(VXProductGetRuntimeFolder(p, &dir), 0);
    struct stat st {};
    ASSERT_EQ(stat((dir + "/ipc.plist").c_str(), &st), 0) << "the child should have left its file";
    uint16_t port = 0;
    EXPECT_EQ(VXProductGetIPCPort2(p, 2, &port), kVXErrNotFound);
    // A new server replaces it.
    std::string token = VXProductGenerateIPCToken();
    ASSERT_EQ(VXProductPublishIPCPort(p, 2, 40004, token), 0);
    EXPECT_EQ(VXProductGetIPCPort2(p, 2, &port), 0);
    EXPECT_EQ(port, 40004);
    EXPECT_EQ(VXProductGetIPCPort2(p, 1, &port), kVXErrNotFound); // the dead child's other channels are gone
    VXProductUnpublishIPCPorts(p);
}

TEST(VXProduct, FileNamingAnotherUsersProcessIsIgnored) {
    if (::getuid() != 0) GTEST_SKIP() << "needs to start a process of another user";
    VXProductRef p = VXProductGetProductByID(7);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // A child publishes, then becomes another user, as a stale id reused by
    // someone else's process would look.
    pid_t child = fork();
    if (child == 0) {
        VXProductPublishIPCPort(p, 2, 40005, VXProductGenerateIPCToken());
        if (setuid(65534) != 0) _exit(1);
        char c = 1;
        if (write(ready[1], &c, 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    uint16_t port = 0;
    EXPECT_EQ(VXProductGetIPCPort2(p, 2, &port), kVXErrNotFound);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]);
    close(ready[1]);
    std::string dir;
    ASSERT_EQ(VXProductGetRuntimeFolder(p, &dir), 0);
    unlink((dir + "/ipc.plist").c_str());
}

TEST(VXProduct, TokensCompareOnlyWhenEqualAndNotEmpty) {
    EXPECT_TRUE(VXProductTokensEqual("abc", "abc"));
    EXPECT_FALSE(VXProductTokensEqual("abc", "abd"));
    EXPECT_FALSE(VXProductTokensEqual("abc", "abcd"));
    EXPECT_FALSE(VXProductTokensEqual("", ""));
}

TEST(VXProcess, CommandLineAndMemory) {
    CFRef<CFArrayRef> args(VXProcessGetCmdLineCopy());
    ASSERT_TRUE(args);
    ASSERT_GE(CFArrayGetCount(args), 1);
    std::string first = VXCFStringToStd(static_cast<CFStringRef>(CFArrayGetValueAtIndex(args, 0)));
    EXPECT_NE(first.find("vx_core_tests"), std::string::npos) << first;
    EXPECT_GT(VXProcessGetAvailableMem(), 0u);
    EXPECT_GE(VXProcessGetPhysicalMem(), VXProcessGetAvailableMem());
    volatile int32_t counter = 0;
    EXPECT_EQ(VXUtilsAtomicIncrement32(&counter), 1);
    EXPECT_EQ(VXUtilsAtomicIncrement32(&counter), 2);
}

// A child that has ended but is not reaped yet (a zombie) still answers
// signals: it is not alive; neither is it once reaped.
TEST(VXProcess, AnEndedChildIsNotAliveBeforeOrAfterItIsReaped) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(0);
    // Wait for the child's end without reaping it.
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(VXProcessIsAlive(int32_t(child)));
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    EXPECT_FALSE(VXProcessIsAlive(int32_t(child)));
    EXPECT_TRUE(VXProcessIsAlive(int32_t(getpid())));
}

TEST(VXProcess, KillReachesOnlyTrackedChildren) {
    // Ids that are not children started here: this process, its parent, a
    // made-up id, none.
    for (int32_t id : {int32_t(getpid()), int32_t(getppid()), int32_t(999999), int32_t(0)})
        EXPECT_NE(VXProcessKill(id), 0) << id;
    EXPECT_TRUE(VXProcessIsAlive(getppid()));

    CFURLRef program =
        CFURLCreateWithFileSystemPath(nullptr, CFSTR("/bin/sleep"), kCFURLPOSIXPathStyle, false);
    CFStringRef seconds = CFSTR("30");
    CFArrayRef args =
        CFArrayCreate(nullptr, reinterpret_cast<const void**>(&seconds), 1, &kCFTypeArrayCallBacks);
    int32_t child = 0;
    ASSERT_EQ(VXProcessLaunchApplication2(program, args, 0, &child), 0);
    CFRelease(args);
    CFRelease(program);
    EXPECT_TRUE(VXProcessIsTrackedChild(child));
    EXPECT_EQ(VXProcessKill(child), 0);
    // Once it has ended it is reaped and forgotten: a later kill by the same
    // id is refused, since the id may belong to another program by then.
    for (int i = 0; i < 200 && VXProcessIsTrackedChild(child); ++i) {
        VXProcessKill(child);
        usleep(10000);
    }
    EXPECT_FALSE(VXProcessIsTrackedChild(child));
    EXPECT_NE(VXProcessKill(child), 0);
}

TEST(VXProcess, ADetachedProgramHoldsNoneOfItsStartersDescriptors) {
    // A program that outlives its starter must hold none of the starter's
    // pipes open, and runs in a session of its own.
    CFURLRef program =
        CFURLCreateWithFileSystemPath(nullptr, CFSTR("/bin/sleep"), kCFURLPOSIXPathStyle, false);
    CFStringRef seconds = CFSTR("30");
    CFArrayRef args =
        CFArrayCreate(nullptr, reinterpret_cast<const void**>(&seconds), 1, &kCFTypeArrayCallBacks);
    int32_t child = 0;
    ASSERT_EQ(VXProcessLaunchApplication2(program, args, kVXProcessLaunchDetached, &child), 0);
    CFRelease(args);
    CFRelease(program);
    const std::string proc = "/proc/" + std::to_string(child);
    // The descriptors are set up before the program runs; wait until it does.
    std::string exe;
    for (int i = 0; i < 200; ++i) {
        char buffer[4096] = {};
        const ssize_t n = readlink((proc + "/exe").c_str(), buffer, sizeof buffer - 1);
        exe = n > 0 ? std::string(buffer, size_t(n)) : std::string();
        if (exe.find("sleep") != std::string::npos) break;
        usleep(10000);
    }
    for (int fd = 0; fd < 3; ++fd) {
        char buffer[4096] = {};
        const ssize_t n = readlink((proc + "/fd/" + std::to_string(fd)).c_str(), buffer, sizeof buffer - 1);
        EXPECT_EQ(std::string(buffer, n > 0 ? size_t(n) : 0), "/dev/null") << fd;
    }
    EXPECT_EQ(getsid(child), child);
    EXPECT_EQ(VXProcessKill(child), 0);
    int status = 0;
    waitpid(child, &status, 0);
}

TEST(VXProduct, SupportFoldersByKindLieUnderTheDataFolders) {
    VXProductRef growix = VXProductGetProduct(kVXProductGrowix, nullptr);
    VXProductRef stratix = VXProductGetProduct(kVXProductStratix, nullptr);
    ASSERT_NE(growix, nullptr);
    ASSERT_NE(stratix, nullptr);
    const std::string data = std::string(std::getenv("XDG_DATA_HOME")) + "/Varnel";
    struct Row {
        VXProductRef product;
        int32_t kind;
        std::string expected;
    } rows[] = {
        {stratix, 1, data + "/Stratix"},
        {stratix, 2, data + "/My Extras"},
        {stratix, 18, data + "/Common Assets"},
        {growix, 3, data + "/Scalora/Presets"},
        {growix, 5, data + "/Scalora/Borders/Small"},
        {growix, 6, data + "/Scalora/Borders/Large"},
        {growix, 15, data + "/Scalora/Favorites"},
        {growix, 19, data + "/Scalora/Raw Presets"},
        {growix, 26, data + "/Scalora/Skies/Large"},
    };
    for (const Row& row : rows) {
        CFRef<CFURLRef> url;
        ASSERT_EQ(VXProductGetSupportURLCopy(row.product, 1, row.kind, url.out()), 0) << row.kind;
        CFRef<CFStringRef> path(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle));
        EXPECT_EQ(VXCFStringToStd(path), row.expected) << row.kind;
    }
    // Every kind of the installer's table has a folder; unknown kinds none.
    for (int32_t kind = 1; kind <= 26; ++kind)
        EXPECT_FALSE(VXProductGetSupportPath(growix, 1, kind).empty()) << kind;
    CFRef<CFURLRef> none;
    EXPECT_EQ(VXProductGetSupportURLCopy(growix, 1, 27, none.out()), kVXErrBadArgument);
    EXPECT_EQ(VXProductGetSupportURLCopy(nullptr, 1, 2, none.out()), kVXErrNullObject);
    // The installation's folders are apart from the user's.
    EXPECT_NE(VXProductGetSupportPath(stratix, 0, 2), VXProductGetSupportPath(stratix, 1, 2));

    // A small copy lies in the "Small" folder of its category, beside the
    // standard files; the folders are made on request.
    CFRef<CFURLRef> file;
    ASSERT_EQ(
        VXProductGetSupportFileUrlCopy(growix, true, 5, CFSTR("Film"), CFSTR("edge.png"), true, file.out()),
        0);
    CFRef<CFStringRef> filePath(CFURLCopyFileSystemPath(file, kCFURLPOSIXPathStyle));
    EXPECT_EQ(VXCFStringToStd(filePath), data + "/Scalora/Borders/Large/Film/Small/edge.png");
    struct stat st {};
    EXPECT_EQ(stat((data + "/Scalora/Borders/Large/Film/Small").c_str(), &st), 0);
    // Small kinds of every extras kind that keeps them, and a copy kept at
    // the earlier place ("<small folder>/<category>/<file>") still read
    // until the category has one of its own.
    struct SmallRow {
        int32_t kind;
        std::string standard;
        std::string legacy;
    };
    const SmallRow smallRows[] = {
        {5, "/Scalora/Borders/Large", "/Scalora/Borders/Small"},
        {7, "/Scalora/Textures/Large", "/Scalora/Textures/Small"},
        {23, "/Scalora/Sun Flares/Large", "/Scalora/Sun Flares/Small"},
        {25, "/Scalora/Skies/Large", "/Scalora/Skies/Small"},
    };
    auto smallFile = [&](int32_t kind, bool create) {
        CFRef<CFURLRef> url;
        if (VXProductGetSupportFileUrlCopy(growix, true, kind, CFSTR("Old"), CFSTR("a.jpg"), create,
                                           url.out()))
            return std::string("(failed)");
        CFRef<CFStringRef> p(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle));
        return VXCFStringToStd(p);
    };
    auto touch = [](const std::string& path) { return std::ofstream(path).good(); };
    for (const SmallRow& row : smallRows) {
        const std::string current = data + row.standard + "/Old/Small/a.jpg";
        const std::string legacy = data + row.legacy + "/Old/a.jpg";
        EXPECT_EQ(smallFile(row.kind, false), current) << row.kind;
        ASSERT_EQ(std::system(("mkdir -p '" + data + row.legacy + "/Old'").c_str()), 0);
        ASSERT_TRUE(touch(legacy));
        EXPECT_EQ(smallFile(row.kind, false), legacy) << row.kind;
        // Writing always goes to the current place, which then wins.
        EXPECT_EQ(smallFile(row.kind, true), current) << row.kind;
        ASSERT_TRUE(touch(current));
        EXPECT_EQ(smallFile(row.kind, false), current) << row.kind;
        // Without a category the small folder itself holds the copy.
        CFRef<CFURLRef> url;
        ASSERT_EQ(
            VXProductGetSupportFileUrlCopy(growix, true, row.kind, nullptr, CFSTR("b.jpg"), false, url.out()),
            0);
        CFRef<CFStringRef> p(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle));
        EXPECT_EQ(VXCFStringToStd(p), data + row.legacy + "/b.jpg") << row.kind;
    }
    for (CFStringRef bad : {CFSTR(".."), CFSTR("a/b"), CFSTR("")}) {
        CFRef<CFURLRef> refused;
        EXPECT_EQ(VXProductGetSupportFileUrlCopy(growix, true, 3, nullptr, bad, false, refused.out()),
                  kVXErrBadArgument);
        EXPECT_EQ(
            VXProductGetSupportFileUrlCopy(growix, true, 3, bad, CFSTR("x.preset"), false, refused.out()),
            VXCFStringToStd(bad).empty() ? kVXNoErr : kVXErrBadArgument);
    }
}
