/*
 * Checks the log through its two outputs: a file that is opened, written, closed and read back,
 * and a sink callback that collects entries in memory. The output is shared by the whole process,
 * so each test closes its file or removes its sink before it ends. Failures counted per file and
 * entries held per thread are covered too; both are written later by an explicit call.
 */
#include "vx/core/VXLog.h"
#include "vx/core/VXLogHold.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// A file that cannot be opened reads as an empty string, so the checks on its text fail instead of
// this helper.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The directory comes from the environment, with /tmp as the fallback. Names are fixed, so each
// test uses its own.
std::string tempPath(const char* name) {
    const char* dir = std::getenv("SCALORA_TEST_TMP");
    return std::string(dir ? dir : "/tmp") + "/" + name;
}

} // namespace

TEST(VXLog, EntriesFromManyThreadsStayWhole) {
    const std::string path = tempPath("whole.log");
    ASSERT_EQ(VXLogOpenFile(path), 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            // The entry ends in 300 x's without a space, so an entry that was cut or mixed with
            // another shows up as a wrong length after its last space.
            for (int i = 0; i < 200; ++i)
                VXLogMessage("thread %d entry %d %s", t, i, std::string(300, 'x').c_str());
        });
    for (auto& th : threads)
        th.join();
    // Closed after all threads are joined and before reading, so that no entry is still to come.
    VXLogCloseFile();

    std::istringstream lines(readFile(path));
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        EXPECT_NE(line.find("thread "), std::string::npos);
        // The last space stands just before the x's, so what follows it must be exactly 300
        // characters.
        EXPECT_EQ(line.size() - line.rfind(' ') - 1, 300u) << line;
    }
    EXPECT_EQ(count, 8 * 200);
}

TEST(VXLog, ErrorNamesCategoryCodeFileAndLine) {
    const std::string path = tempPath("error.log");
    ASSERT_EQ(VXLogOpenFile(path), 0);
    VXLogError("VXImaging", -18004, "/src/stng/scale_api/scale_api.cpp", 123);
    EXPECT_EQ(VXLogEvent(1007, "x.cpp", 1), 1007); // cancelled: returned, not logged
    EXPECT_EQ(VXLogEvent(1025, "y.cpp", 7), 1025);
    VXLogCloseFile();
    std::string text = readFile(path);
    // The directories of the source path are dropped; the file name and line remain.
    EXPECT_NE(text.find("[VXImaging] error -18004 at scale_api.cpp:123"), std::string::npos) << text;
    EXPECT_EQ(text.find("x.cpp"), std::string::npos);
    EXPECT_NE(text.find("1025 at y.cpp:7"), std::string::npos);
}

TEST(VXLog, MessagesAreCutAt2047Bytes) {
    std::string seen;
    // The sink gets its context pointer back as ctx. A string_view owns no text, so the entry is
    // copied; each new entry replaces the one before.
    VXLogSetSink([](std::string_view e, void* ctx) { *static_cast<std::string*>(ctx) = std::string(e); },
                 &seen);
    VXLogMessage("%s", std::string(5000, 'a').c_str());
    // The sink points at the local string, so it must be removed before the test returns.
    VXLogSetSink(nullptr, nullptr);
    // The message holds no space, so the text after the last space is the whole message: 2047 of
    // the 5000 characters remain.
    EXPECT_EQ(seen.size() - seen.rfind(' ') - 1, 2047u);
}

TEST(VXLog, FileIsUserOnly) {
    const std::string path = tempPath("mode.log");
    ASSERT_EQ(VXLogOpenFile(path), 0);
    VXLogCloseFile();
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600);
}

TEST(VXLog, SoftAssertLogsOnceAndTakesTheRecoveryPath) {
    std::vector<std::string> seen;
    VXLogSetSink(
        [](std::string_view e, void* ctx) { static_cast<std::vector<std::string>*>(ctx)->emplace_back(e); },
        &seen);
    auto check = [](int plane, int planes) -> int {
        // The second argument is a statement that runs in the enclosing function, so the return
        // leaves this lambda with 1005.
        VX_SOFT_ASSERT(plane < planes, return 1005);
        return 0;
    };
    EXPECT_EQ(check(1, 3), 0);
    EXPECT_EQ(check(3, 3), 1005);
    // "continue" and "break" act on the caller's loop.
    int kept = 0;
    for (int i = 0; i < 6; ++i) {
        VX_SOFT_ASSERT(i != 2, continue);
        if (i == 4) {
            VX_SOFT_ASSERT(false, break);
        }
        ++kept;
    }
    EXPECT_EQ(kept, 3); // 0, 1, 3: 2 was skipped, 4 ended the loop
    VXLogSetSink(nullptr, nullptr);
    // Three conditions failed: plane 3 of 3, then i = 2 and i = 4. Those that held logged nothing.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NE(seen[0].find("1005 at test_log.cpp:"), std::string::npos) << seen[0];
    EXPECT_NE(seen[0].find("soft assert failed: plane < planes"), std::string::npos) << seen[0];
}

// A file that fails again and again (a cell redrawn, a folder shown anew)
// is logged once per kind of failure; the repeats are counted and written
// as one line each at the end, after which the counts start afresh.
TEST(VXLog, AFileFailureIsLoggedOncePerFileAndKindWithItsRepeatsCountedAtTheEnd) {
    VXLogWriteFileFailureRepeats(); // counts another test left
    std::vector<std::string> seen;
    VXLogSetSink(
        [](std::string_view e, void* ctx) { static_cast<std::vector<std::string>*>(ctx)->emplace_back(e); },
        &seen);
    const struct {
        const char* path;
        int code;
        int times;
    } rows[] = {
        {"/photos/zero.jpg", 1204, 2700}, // the same file and kind: once
        {"/photos/zero.jpg", 1203, 3},    // another kind of failure of it: once more
        {"/photos/text.jpg", 1203, 1},    // a file that failed once: no repeat line
        {"/photos/cut.jpg", 1204, 2},
    };
    // Counts the calls that logged. Of 2706 calls, the first for each pair of path and code does:
    // four.
    int written = 0;
    for (const auto& r : rows)
        for (int i = 0; i < r.times; ++i)
            written += VXLogFileFailure(r.path, kVXLogError, "VXImageFormat", r.code, "Bad file: %s", r.path);
    EXPECT_EQ(written, 4);
    EXPECT_EQ(seen.size(), 4u);
    // The count adds up the kinds of failure of one file: 2699 repeats of 1204 and 2 of 1203. The
    // first of each kind is not a repeat.
    EXPECT_EQ(VXLogFileFailureRepeatCount("/photos/zero.jpg"), 2699 + 2);
    EXPECT_EQ(VXLogFileFailureRepeatCount("/photos/text.jpg"), 0);

    seen.clear();
    // One line for each pair that repeated: two for zero.jpg and one for cut.jpg.
    EXPECT_EQ(VXLogWriteFileFailureRepeats(), 3);
    ASSERT_EQ(seen.size(), 3u);
    // Searched for in all lines, so the test does not depend on their order.
    bool sawZero = false;
    for (const std::string& line : seen)
        if (line.find("/photos/zero.jpg: 2699 more failures after the first") != std::string::npos &&
            line.find("(1204)") != std::string::npos)
            sawZero = true;
    EXPECT_TRUE(sawZero);

    // Counted afresh: the next failure is logged again.
    seen.clear();
    EXPECT_TRUE(VXLogFileFailure("/photos/zero.jpg", kVXLogError, "VXImageFormat", 1204, "Bad file"));
    VXLogSetSink(nullptr, nullptr);
    EXPECT_EQ(seen.size(), 1u);
    // Clears the failure just counted, so that it does not carry over into another test.
    VXLogWriteFileFailureRepeats();
}

TEST(VXLog, HeldEntriesAreWrittenLaterInTheirOrderByWhicheverThreadWritesThem) {
    const std::string path = tempPath("held.log");
    ASSERT_EQ(VXLogOpenFile(path), 0);
    std::vector<std::string> fromWorker;
    std::thread worker([&fromWorker] {
        // While a hold exists, what this thread logs is kept in it instead of going to the open
        // file.
        VXLogHold outer;
        VXLogMessage("worker one");
        {
            // The innermost hold keeps; the outer one gets none of it.
            VXLogHold inner;
            VXLogWithParams(kVXLogError, "Held", 7, "inner %d", 2);
            // The entry taken here is dropped, which is why "inner 2" is missing from the file
            // below.
            EXPECT_EQ(inner.take().size(), 1u);
        }
        // The inner hold is gone by now, so this entry goes to the outer one again, behind "worker
        // one".
        VXLogEvent(1025, "w.cpp", 3);
        // take() hands over the entries and leaves the hold empty, as the second call shows.
        fromWorker = outer.take();
        EXPECT_TRUE(outer.take().empty());
    });
    worker.join();
    VXLogMessage("writer first");
    // The held entries land where they are written, between the two direct messages, although they
    // were logged before both.
    VXLogWriteHeld(fromWorker);
    VXLogMessage("writer last");
    VXLogCloseFile();

    std::vector<std::string> texts;
    std::istringstream lines(readFile(path));
    for (std::string line; std::getline(lines, line);)
        texts.push_back(line.substr(line.find(' ', line.find(' ') + 1) + 1)); // after the time
    EXPECT_EQ(texts, (std::vector<std::string>{"writer first", "worker one", "[error] 1025 at w.cpp:3",
                                               "writer last"}));
}
