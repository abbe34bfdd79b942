// The volume checks from several threads at once, as the folders pane's scan
// and preview threads ask them, while the installed provider changes and
// while the process ends under them.

#include "vx/os/VXVolumes.h"

#include <gtest/gtest.h>

#include <QString>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

struct Case {
    const char* fs;
    const char* root;
    bool pseudo;
};

constexpr Case kCases[] = {
    {"proc", "/proc", true},           {"", "/proc/1/task", true},
    {"tmpfs", "/run/user/1000", true}, {"ext4", "/", false},
    {"vfat", "/media/me/CARD", false}, {"vfat", "/run/media/me/CARD", false},
    {"", "/home/me/Pictures", false},  {"squashfs", "/snap/core/1", true},
};

// One pass over the table; false on the first wrong answer.
bool answersHold() {
    for (const Case& c : kCases)
        if (VXVolumes::isPseudoFileSystem(QString::fromLatin1(c.fs), QString::fromLatin1(c.root)) != c.pseudo)
            return false;
    return true;
}

VXVolumeInfo volume(const char* root) {
    VXVolumeInfo v;
    v.rootPath = QString::fromLatin1(root);
    v.name = v.rootPath;
    v.fileSystem = QStringLiteral("ext4");
    return v;
}

} // namespace

// Readers on several threads while the main thread adds and removes
// volumes and switches between providers: every answer stays right.
TEST(VXVolumesThreads, ChecksFromSeveralThreadsWhileTheVolumesChange) {
    VXFakeVolumeProvider one, two;
    one.addVolume(volume("/"));
    two.addVolume(volume("/"));
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!stop.load()) {
                if (!answersHold()) wrong.fetch_add(1);
                // "/" is listed by every provider in use here, the system's too.
                if (!VXVolumes::volumeForPath(QStringLiteral("/home/me/Pictures"), nullptr))
                    wrong.fetch_add(1);
            }
        });
    for (int i = 0; i < 400; ++i) {
        IVXVolumeProvider* const providers[] = {&one, &two, nullptr};
        VXVolumes::setProvider(providers[i % 3]);
        VXFakeVolumeProvider& changing = i % 2 ? one : two;
        changing.addVolume(volume("/media/me/CARD"));
        changing.removeVolume(QStringLiteral("/media/me/CARD"));
    }
    stop.store(true);
    for (std::thread& t : readers)
        t.join();
    // The providers outlive every reader that may still hold them.
    VXVolumes::setProvider(nullptr);
    EXPECT_EQ(wrong.load(), 0);
}

// The process ends (its static objects are destroyed) while other threads
// still ask: the checks keep answering until the last moment, and the
// process ends with its own status, never of a fault.
TEST(VXVolumesThreads, ChecksWhileTheProcessEndsUnderThem) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int run = 0; run < 10; ++run)
        EXPECT_EXIT(
            {
                std::atomic<int> started{0};
                for (int t = 0; t < 4; ++t)
                    std::thread([&started] {
                        started.fetch_add(1);
                        for (;;)
                            if (!answersHold()) _exit(5);
                    }).detach();
                while (started.load() < 4)
                    std::this_thread::yield();
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "")
            << "run " << run;
}
