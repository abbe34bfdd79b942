// The grid latency monitor with a stepping clock: which column each mark
// fills, the CSV file (order, line ends, quoted paths, an unwritable place),
// its name, the diagnostics switches and the monitor's hand-over to a
// model, and marks from many threads while the file is written.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <thread>
#include <vector>

#include "brgridlatencymonitor.h"
#include "vx/framework/VXConfig.h"

namespace {

VXExploreKey key(const char* name) {
    return VXExploreKey(QString::fromLatin1(name));
}

// A monitor whose clock advances by 10 ms on every reading, from 1000.
struct Stepped {
    // The clock lambda captures this, so a Stepped must stay where it was built; a copy or a move
    // would leave the monitor reading the time of another object.
    Stepped() {
        monitor.setClock([this] { return time += 10; });
        monitor.setPathForKey([](const VXExploreKey& k) { return "/photos/" + k.value(); });
    }
    BRGridLatencyMonitor monitor;
    // The clock adds 10 before it returns, so 990 makes the first reading 1000.
    int64_t time = 990;
};

using M = BRGridLatencyMonitor;

// Expected times follow from counting clock readings, and a call that changes no column may still
// use one up. Adding, removing or reordering a mark shifts the values behind it by 10 ms for each
// reading.
TEST(GridLatencyMonitor, EachMarkFillsItsColumnAsTheGridReportsIt) {
    Stepped s;
    M& m = s.monitor;
    m.startKey(key("a"));                                               // start 1000
    m.startKey(key("a"));                                               // laid out again: start stays
    m.markStage(key("a"), M::kTypeUnspecified, M::kKindFirstPaint);     // 1010
    m.markStage(key("a"), M::kTypeUnspecified, M::kKindFirstPaint);     // kept: 1010
    // The repeated first paint above took the reading 1020 and dropped it, so this delivery gets
    // 1030. A later thumbnail delivery replaces the value, which is why the record ends with 1040.
    m.markDelivered(key("a"), M::kJobFlagThumbnail | M::kJobFlagMagic); // thumb 1030
    m.markDelivered(key("a"), M::kJobFlagThumbnail);                    // a later delivery: 1040
    // No clock reading is taken here: the delivery before got 1040 and the resize after gets 1050.
    m.markDelivered(key("a"), 0x10);                                    // not a preview kind: nothing
    m.markStage(key("a"), M::kTypeUnspecified, M::kKindResized);        // thumb resize 1050
    // The clock is read although no delivery waits for a resize. That uses up 1060, so the proxy
    // delivery below gets 1070.
    m.markStage(key("a"), M::kTypeUnspecified, M::kKindResized);        // nothing open for it
    m.markDelivered(key("a"), M::kJobFlagMagic | M::kJobFlagProxy);     // proxy 1070
    m.markDelivered(key("a"), M::kJobFlagMagic);                        // magic 1080
    // A resize mark carries no kind of its own here, so the monitor has to pick the delivery it
    // belongs to. With proxy and magic both waiting, the first mark goes to proxy and the second
    // to magic.
    m.markStage(key("a"), M::kTypeUnspecified, M::kKindResized);        // proxy first: 1090
    m.markStage(key("a"), M::kTypeUnspecified, M::kKindResized);        // then magic: 1100
    m.markStage(key("never laid out"), M::kTypeThumbnail, M::kKindDelivered);
    m.finishKey(key("a"));                                       // end 1110
    m.markStage(key("a"), M::kTypeThumbnail, M::kKindDelivered); // finished: ignored
    // Finishing a key twice must not add a second record; the size check below expects one.
    m.finishKey(key("a"));

    const QList<BRGridLatencyRecord> done = m.finishedRecords();
    ASSERT_EQ(done.size(), 1);
    const BRGridLatencyRecord& r = done[0];
    EXPECT_EQ(r.start, 1000);
    EXPECT_EQ(r.firstPaint, 1010);
    EXPECT_EQ(r.thumbPS, 1040);
    EXPECT_EQ(r.thumbResize, 1050);
    EXPECT_EQ(r.proxyPS, 1070);
    EXPECT_EQ(r.magicPS, 1080);
    EXPECT_EQ(r.proxyResize, 1090);
    EXPECT_EQ(r.magicResize, 1100);
    EXPECT_EQ(r.end, 1110);
    // The total is end minus start, 1110 - 1000.
    EXPECT_EQ(r.total, 110);
    EXPECT_EQ(m.openCount(), 0);
}

// The keys are finished in another order than they were started, so the rows come out right only
// if the writer sorts by start. The times follow from the stepping clock: six starts take 1000 to
// 1050, five finishes take 1060 to 1100.
TEST(GridLatencyMonitor, TheFileListsFinishedRecordsByStartWithQuotedPaths) {
    QTemporaryDir dir;
    Stepped s;
    M& m = s.monitor;
    m.setPathForKey([](const VXExploreKey& k) {
        if (k.value() == "comma") return QStringLiteral("/photos/a, b.jpg");
        if (k.value() == "quote") return QStringLiteral("/photos/say \"cheese\".jpg");
        if (k.value() == "break") return QStringLiteral("/photos/two\nlines.jpg");
        if (k.value() == "none") return QString();
        return "/photos/" + k.value();
    });
    const QString empty = dir.filePath("empty.csv");
    EXPECT_EQ(m.writeCsv(empty), kVXNoErr);
    // Opened without the Text flag, so line ends are compared byte for byte and a plain line feed
    // would fail.
    QFile e(empty);
    ASSERT_TRUE(e.open(QIODevice::ReadOnly));
    EXPECT_EQ(e.readAll(), QByteArray(M::kHeader) + "\r\n");

    for (const char* k : {"comma", "quote", "break", "plain.jpg", "none", "open"})
        m.startKey(key(k)); // starts 1000, 1010, ... 1050
    // This finish reads 1060 against a start of 1030, hence the total of 30 in its row. The last
    // one, "comma", reads 1100 against 1000 and gets 100.
    m.finishKey(key("plain.jpg"));
    m.finishKey(key("break"));
    m.finishKey(key("none"));
    m.finishKey(key("quote"));
    m.finishKey(key("comma"));
    const QString path = dir.filePath("grid.csv");
    EXPECT_EQ(m.writeCsv(path), kVXNoErr);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The third column is the total, and the zeros are stages that were never marked. Paths with a
    // comma, a quote or a line break are quoted, with inner quotes doubled; the line break inside
    // the path stays a bare line feed while rows end in CR LF. An empty path leaves an empty
    // field, without quotes.
    const QByteArray expected = QByteArray(M::kHeader) + "\r\n" +
                                "1000,\"/photos/a, b.jpg\",100,0,0,0,0,0,0,0,\r\n"
                                "1010,\"/photos/say \"\"cheese\"\".jpg\",80,0,0,0,0,0,0,0,\r\n"
                                "1020,\"/photos/two\nlines.jpg\",50,0,0,0,0,0,0,0,\r\n"
                                "1030,/photos/plain.jpg,30,0,0,0,0,0,0,0,\r\n"
                                "1040,,40,0,0,0,0,0,0,0,\r\n";
    EXPECT_EQ(f.readAll(), expected);
    EXPECT_EQ(m.finishedRecords().size(), 5) << "the records stay after writing";
    EXPECT_EQ(m.openCount(), 1) << "a key never painted with an image is not written";

    // The writer does not create missing folders: it returns an error and leaves no file behind.
    EXPECT_EQ(m.writeCsv(dir.filePath("missing/folder/grid.csv")), 1003);
    EXPECT_FALSE(QFile::exists(dir.filePath("missing/folder/grid.csv")));
}

// The name holds month, day, hour and minute in that order, as 12_31_23_59 shows. The year is not
// part of it.
TEST(GridLatencyMonitor, TheFileIsNamedAfterTheLocalTimeWithoutLeadingZeros) {
    const struct {
        QDate date;
        QTime time;
        const char* name;
    } rows[] = {
        {{2026, 3, 3}, {9, 5}, "GridLatency_3_3_9_5.csv"},
        {{2026, 12, 31}, {23, 59}, "GridLatency_12_31_23_59.csv"},
        {{2027, 1, 10}, {0, 0}, "GridLatency_1_10_0_0.csv"},
    };
    for (const auto& r : rows) {
        const QDateTime local(r.date, r.time, Qt::LocalTime);
        EXPECT_EQ(M::fileNameFor(local), r.name);
        EXPECT_EQ(M::filePathIn("/data/app", local), QString("/data/app/") + r.name);
    }
}

// The controller switch wins over the cache switch when both are set: cache 1 with controller 0
// gives no logging, cache 0 with controller 1 gives logging. The cache switch counts when the
// controller switch is not set, as in the second row.
TEST(GridLatencyMonitor, TheSwitchesOfTheBrowseGroupDecideLoggingAndTheMonitor) {
    const struct {
        int cache, controller, latency; // -1: not set
        bool logging, monitor;
    } rows[] = {
        {-1, -1, -1, false, false}, {1, -1, -1, true, false}, {-1, 1, 1, true, true},
        {1, 0, -1, false, false},   {0, 1, 0, true, false},
    };
    for (const auto& r : rows) {
        auto* config = new VXConfig;
        if (r.cache >= 0) config->setValueInt("browse", "grid_cache_logging", r.cache);
        if (r.controller >= 0) config->setValueInt("browse", "grid_controller_logging", r.controller);
        if (r.latency >= 0) config->setValueInt("browse", "grid_controller_latency_monitor", r.latency);
        // An unrelated key of the same group is set in each row and must not turn anything on; the
        // first row still expects both options off.
        config->setValueInt("browse", "grid_smart_prioritize", 1);
        const BRGridDebugOptions o = M::readDebugOptions(config);
        EXPECT_EQ(o.logging, r.logging) << r.cache << " " << r.controller;
        EXPECT_EQ(o.latencyMonitor, r.monitor) << r.latency;
        config->Release();
    }
    // Without a configuration the monitor stays off.
    EXPECT_FALSE(M::readDebugOptions(nullptr).latencyMonitor);
}

// Switching the monitor off drops what it collected; the model never holds
// a monitor that is gone.
TEST(GridLatencyMonitor, TheModelLetsGoBeforeAMonitorIsFreed) {
    std::unique_ptr<M> monitor;
    M* modelHolds = nullptr;
    std::vector<M*> handedOver;
    auto setModel = [&](M* m) {
        // Whatever the model held must still be alive when it is replaced.
        if (modelHolds) {
            // Holds only if the switch calls setModel before it replaces or resets the unique_ptr.
            // Freeing the old monitor first would leave the model with a dangling pointer for a
            // moment.
            EXPECT_EQ(modelHolds, monitor.get());
        }
        modelHolds = m;
        handedOver.push_back(m);
    };
    M::applyLatencySwitch(false, &monitor, setModel);
    EXPECT_TRUE(handedOver.empty());
    M::applyLatencySwitch(true, &monitor, setModel);
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(modelHolds, monitor.get());
    monitor->startKey(key("a"));
    monitor->finishKey(key("a"));
    // Switching on while already on replaces the monitor, so the record finished above is gone.
    M::applyLatencySwitch(true, &monitor, setModel);
    EXPECT_EQ(modelHolds, monitor.get());
    EXPECT_TRUE(monitor->finishedRecords().isEmpty()) << "a new, empty monitor";
    M::applyLatencySwitch(false, &monitor, setModel);
    EXPECT_EQ(monitor, nullptr);
    EXPECT_EQ(modelHolds, nullptr);
    // One call for the first switch-on, one for the replacement and one with null for the
    // switch-off. The switch-off at the start, with no monitor there, makes none.
    EXPECT_EQ(handedOver.size(), 3u);
}

// The thread number is part of the path, so no two threads share a key and 4 * 300 = 1200 records
// must come out. The monitor runs on its own clock here, hence the checks on order instead of
// exact times.
TEST(GridLatencyMonitor, MarksFromManyThreadsWhileTheFileIsWritten) {
    QTemporaryDir dir;
    M m;
    m.setPathForKey([](const VXExploreKey& k) { return k.value(); });
    std::atomic<bool> writing{true};
    std::thread writer([&] {
        int n = 0;
        // The writer cycles through three file names, so files are also overwritten while marks
        // come in.
        while (writing.load())
            EXPECT_EQ(m.writeCsv(dir.filePath(QString("w%1.csv").arg(n++ % 3))), kVXNoErr);
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&m, t] {
            for (int i = 0; i < 300; ++i) {
                const VXExploreKey k(QString("/t%1/%2").arg(t).arg(i));
                m.startKey(k);
                m.markStage(k, M::kTypeUnspecified, M::kKindFirstPaint);
                m.markDelivered(k, M::kJobFlagThumbnail);
                m.markStage(k, M::kTypeUnspecified, M::kKindResized);
                m.finishKey(k);
            }
        });
    for (std::thread& t : threads)
        t.join();
    // Cleared after the marking threads have been joined, so the writer keeps going for as long as
    // marks arrive. The join below must come before the monitor and the folder go out of scope.
    writing = false;
    writer.join();
    EXPECT_EQ(m.finishedRecords().size(), 1200);
    EXPECT_EQ(m.openCount(), 0);
    // Holds for each record whatever the thread timing was; the last condition rules out a resize
    // column still at zero.
    for (const BRGridLatencyRecord& r : m.finishedRecords())
        ASSERT_TRUE(r.thumbResize >= r.thumbPS && r.thumbPS >= r.start && r.thumbResize > 0);
}

} // namespace
