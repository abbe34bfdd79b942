#include "SXDocMemoryCheck.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <mutex>

#include <sys/resource.h>
#include <unistd.h>

#include "vx/core/VXProcess.h"

namespace {

std::mutex gProbeMutex;
SXDocMemoryProbe gProbe;

// A run through the test route may pretend to be another machine:
// "SCALORA_TEST_MEMORY=<available bytes>,<total bytes>". Only honoured when
// the route's token is set, so a user's environment never changes the
// decision. Read before main: the route takes its token out of the
// environment at start-up.
struct TestMemory {
    bool set = false;
    uint64_t available = 0, total = 0;
};
TestMemory readTestMemory() {
    TestMemory m;
    if (qEnvironmentVariableIsEmpty("SCALORA_TEST_TOKEN")) return m;
    const QStringList parts = qEnvironmentVariable("SCALORA_TEST_MEMORY").split(QLatin1Char(','));
    if (parts.size() != 2) return m;
    bool okA = false, okT = false;
    m.available = parts[0].trimmed().toULongLong(&okA);
    m.total = parts[1].trimmed().toULongLong(&okT);
    m.set = okA && okT;
    return m;
}
const TestMemory kTestMemory = readTestMemory();

} // namespace

SXDocMemoryEstimate SXDocEstimateMemory(const VXImageFormatImageInfo& info) {
    SXDocMemoryEstimate estimate;
    estimate.imageBytes = VXImageFormatImageInfoBytes(info);
    estimate.neededBytes = estimate.imageBytes * kSXDocMemoryCopies;
    return estimate;
}

SXDocMemoryDecision SXDocDecideMemory(const SXDocMemoryEstimate& estimate, uint64_t available, uint64_t total,
                                      uint64_t imageLimit) {
    if (estimate.imageBytes == 0) return SXDocMemoryDecision::kOpen;
    if (imageLimit && estimate.imageBytes > imageLimit) return SXDocMemoryDecision::kRefuse;
    if (total && estimate.neededBytes > total) return SXDocMemoryDecision::kRefuse;
    if (available && estimate.neededBytes / 100 * 100 > available / 100 * kSXDocMemoryAskShare)
        return SXDocMemoryDecision::kAsk;
    return SXDocMemoryDecision::kOpen;
}

QString SXDocMemoryInWords(uint64_t bytes) {
    const double gb = double(bytes) / 1e9;
    if (gb >= 1.0) return QCoreApplication::translate("SXDocMgr", "%1 GB").arg(gb, 0, 'f', 1);
    return QCoreApplication::translate("SXDocMgr", "%1 MB")
        .arg(qMax<uint64_t>(1, (bytes + 500000) / 1000000));
}

void SXDocSetMemoryProbe(SXDocMemoryProbe probe) {
    std::lock_guard<std::mutex> lock(gProbeMutex);
    gProbe = std::move(probe);
}

void SXDocReadMemory(uint64_t* available, uint64_t* total) {
    *available = 0;
    *total = 0;
    {
        std::lock_guard<std::mutex> lock(gProbeMutex);
        if (gProbe) {
            gProbe(available, total);
            return;
        }
    }
    if (kTestMemory.set) {
        *available = kTestMemory.available;
        *total = kTestMemory.total;
        return;
    }
    *available = VXProcessGetAvailableMem();
    *total = VXProcessGetPhysicalMem();
    // A limit on the process (its address space, its control group) caps
    // what it can have, whatever the machine holds.
    auto cap = [&](uint64_t limit, uint64_t used) {
        if (!limit) return;
        *total = *total ? std::min(*total, limit) : limit;
        const uint64_t room = limit > used ? limit - used : 0;
        *available = *available ? std::min(*available, room) : room;
    };
    rlimit space{};
    if (::getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY) {
        // The address space in use now (/proc/self/statm: its first field, in pages).
        uint64_t pages = 0;
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (statm.open(QIODevice::ReadOnly)) pages = statm.readLine().split(' ').value(0).toULongLong();
        cap(uint64_t(space.rlim_cur), pages * uint64_t(::sysconf(_SC_PAGESIZE)));
    }
    // Control group v2: "0::/path" names the group; its memory.max is
    // "max" when unbounded.
    QFile group(QStringLiteral("/proc/self/cgroup"));
    if (group.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : group.readAll().split('\n')) {
            if (!line.startsWith("0::")) continue;
            const QString folder =
                QStringLiteral("/sys/fs/cgroup") + QString::fromUtf8(line.mid(3)).trimmed();
            QFile max(folder + QStringLiteral("/memory.max")),
                current(folder + QStringLiteral("/memory.current"));
            if (!max.open(QIODevice::ReadOnly)) break;
            bool limited = false;
            const uint64_t limit = max.readAll().trimmed().toULongLong(&limited);
            uint64_t used = 0;
            if (current.open(QIODevice::ReadOnly)) used = current.readAll().trimmed().toULongLong();
            if (limited) cap(limit, used);
            break;
        }
    }
}
