// The batch log channel: both line formats exactly, a silenced channel, and
// first use from several threads at once.

#include <gtest/gtest.h>

#include <QMutex>
#include <QStringList>

#include <thread>
#include <vector>

#include "brbatchlog.h"
#include "vx/core/VXLog.h"

namespace {

// Checks what BRBatchLog writes by catching it at the process-wide VXLog sink. The sink appends to
// a Captured under its mutex, since lines may come from several threads, and batchLines() reads
// them back under the same lock. The test logs from eight threads before anything else, then
// compares the exact text of both formats.
struct Captured {
    QMutex mutex;
    QStringList lines;
};

class BatchLog : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda captures nothing; the fixture's Captured reaches it through the context
        // pointer.
        VXLogSetSink(
            [](std::string_view entry, void* context) {
                auto* c = static_cast<Captured*>(context);
                QMutexLocker lock(&c->mutex);
                c->lines.append(QString::fromUtf8(entry.data(), int(entry.size())).trimmed());
            },
            &captured);
    }
    // Removed before captured is destroyed, since the sink holds its address.
    void TearDown() override { VXLogSetSink(nullptr, nullptr); }
    // The lines written by the channel (the sink may add a prefix).
    QStringList batchLines() {
        QMutexLocker lock(&captured.mutex);
        QStringList out;
        for (const QString& line : std::as_const(captured.lines)) {
            // Cuts off whatever precedes "Batch: " and drops lines that lack it.
            const int at = line.indexOf("Batch: ");
            if (at >= 0) out << line.mid(at);
        }
        return out;
    }
    Captured captured;
};

TEST_F(BatchLog, BothLineFormatsAndASilencedChannel) {
    // Threads first: the formats are made on first use.
    std::vector<std::thread> threads;
    // Each thread has its own log object, and its number as the status makes its line unique.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            BRBatchLog log;
            log.logStatus(t, QStringLiteral("thread"));
        });
    for (std::thread& t : threads)
        t.join();
    QStringList fromThreads = batchLines();
    // Threads finish in no fixed order. The statuses 0 to 7 are single digits, so text order
    // equals number order.
    fromThreads.sort();
    QStringList expected;
    for (int t = 0; t < 8; ++t)
        expected << QStringLiteral("Batch: thread Status %1").arg(t);
    EXPECT_EQ(fromThreads, expected);

    captured.lines.clear();
    BRBatchLog log;
    EXPECT_EQ(log.channelName(), "Batch");
    EXPECT_EQ(log.mFailureCount, 0);
    EXPECT_EQ(log.channel().level, 0);
    log.logStatus(0, "done");
    log.logLineStatus(-2, "BRHDRBatchJob::loadPhotosForJob", 109, "Error loading hdr brackets");
    // The message holds a "%1" of its own, which must come out as typed and not take the status.
    log.logStatus(7, "100% of %1 kept");
    // Below level 0 both calls write nothing, so five calls leave three lines.
    log.channel().level = -1;
    log.logStatus(1, "silenced");
    log.logLineStatus(1, "silenced", 1, "silenced");
    EXPECT_EQ(batchLines(), (QStringList{"Batch: done Status 0",
                                         "Batch: BRHDRBatchJob::loadPhotosForJob line 109 Error loading hdr "
                                         "brackets Status -2",
                                         "Batch: 100% of %1 kept Status 7"}));
}

} // namespace
