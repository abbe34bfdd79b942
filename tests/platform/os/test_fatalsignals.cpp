// The fatal-signal filter in processes that really die: each fatal signal
// (raised, and a real fault on a worker thread) calls the filter once on the
// crashing thread and still ends the process by that signal; signals that
// are not fatal errors are not caught.

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <thread>

#include "vx/os/VXFatalSignals.h"

namespace {

// Writes "filter <thread> <signal>" to stderr, with write(2) alone.
void reportingFilter(uint64_t thread, int signalNumber) {
    VXOSWriteText(2, "filter ");
    VXOSWriteDecimal(2, thread == static_cast<uint64_t>(gettid()) ? 1 : 0);
    VXOSWriteText(2, " ");
    VXOSWriteDecimal(2, static_cast<uint64_t>(signalNumber));
    VXOSWriteText(2, "\n");
}

class FatalSignals : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(FatalSignals, TheFilterRunsOnceAndTheSignalStillEndsTheProcess) {
    const int sig = GetParam();
    const std::string expected = "^filter 1 " + std::to_string(sig) + "\n$";
    EXPECT_EXIT(
        {
            VXOSSetFatalSignalFilter(reportingFilter);
            std::raise(sig);
        },
        ::testing::KilledBySignal(sig), expected);
}

INSTANTIATE_TEST_SUITE_P(EachFatalSignal, FatalSignals,
                         ::testing::Values(SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT));

TEST(FatalSignalFilter, ARealFaultOnAWorkerThreadReportsThatThread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            VXOSSetFatalSignalFilter(reportingFilter);
            std::thread worker([] {
                volatile int* nowhere = nullptr;
                *nowhere = 42;
            });
            worker.join();
        },
        ::testing::KilledBySignal(SIGSEGV), "^filter 1 11\n$");
    EXPECT_EXIT(
        {
            VXOSSetFatalSignalFilter(reportingFilter);
            std::abort();
        },
        ::testing::KilledBySignal(SIGABRT), "^filter 1 6\n$");
}

TEST(FatalSignalFilter, OtherSignalsAreNotCaught) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            VXOSSetFatalSignalFilter(reportingFilter);
            std::raise(SIGTERM);
        },
        ::testing::KilledBySignal(SIGTERM), ::testing::Not(::testing::HasSubstr("filter")));
}

// A filter that crashes itself does not loop: the process ends.
TEST(FatalSignalFilter, AFilterThatCrashesStillEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            VXOSSetFatalSignalFilter([](uint64_t, int) {
                VXOSWriteText(2, "in filter\n");
                volatile int* nowhere = nullptr;
                *nowhere = 1;
            });
            std::raise(SIGABRT);
        },
        ::testing::KilledBySignal(SIGSEGV), "in filter");
}

std::atomic<bool> gFilterWriting{false};

// A second thread that faults while the first fault's filter still writes
// waits for the filter: the record is whole, and the process still dies of
// the signal.
TEST(FatalSignalFilter, AFaultOnAnotherThreadWaitsForTheFilter) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            VXOSSetFatalSignalFilter([](uint64_t, int) {
                VXOSWriteText(2, "begin\n");
                gFilterWriting.store(true);
                // A slow record: long enough for the other thread's fault.
                const struct timespec step = {0, 200 * 1000 * 1000};
                nanosleep(&step, nullptr);
                VXOSWriteText(2, "end\n");
            });
            std::thread second([] {
                while (!gFilterWriting.load())
                    std::this_thread::yield();
                volatile int* nowhere = nullptr;
                *nowhere = 2;
            });
            std::thread first([] {
                volatile int* nowhere = nullptr;
                *nowhere = 1;
            });
            first.join();
            second.join();
        },
        ::testing::KilledBySignal(SIGSEGV), "^begin\nend\n$");
}

TEST(FatalSignalFilter, TheWritersWriteNumbersAndTexts) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    EXPECT_TRUE(VXOSWriteDecimal(fds[1], 0));
    EXPECT_TRUE(VXOSWriteText(fds[1], "|"));
    EXPECT_TRUE(VXOSWriteDecimal(fds[1], 18446744073709551615ull));
    close(fds[1]);
    char buffer[64] = {};
    ASSERT_GT(read(fds[0], buffer, sizeof buffer - 1), 0);
    close(fds[0]);
    EXPECT_STREQ(buffer, "0|18446744073709551615");
    EXPECT_FALSE(VXOSWriteText(-1, "x"));
    EXPECT_FALSE(VXOSWriteText(2, nullptr));
}

} // namespace
