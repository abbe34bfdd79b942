/*
 * Times how long each key of a grid takes to appear and writes the results as CSV. startKey opens
 * a record, markStage and markDelivered stamp it, and finishKey moves it to the finished list, the
 * only one writeCsv reads. Stamps for a key without an open record are dropped, so startKey must
 * come first. One non-recursive mutex guards both collections and the two replaceable callbacks,
 * which run while it is held and so must not call back into the monitor.
 */
#include "brgridlatencymonitor.h"

#include <QDir>
#include <QMutexLocker>
#include <QSaveFile>

#include <algorithm>

#include "vx/core/VXLog.h"
#include "vx/framework/VXConfig.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXQtPath.h"

namespace {

constexpr VXResult kCannotWrite = 1003;
constexpr const char* kGroup = "browse";

// Every failure yields an empty string, so a key that can't be resolved still gets its CSV row,
// with an empty path field.
QString catalogPath(const VXExploreKey& key) {
    VXExploreService* service = VXExploreService::sharedInstance();
    if (!service || service->isShutDown() || !key.isValid()) return QString();
    VXQtPath path;
    if (service->pathFromKey(key, &path) != kVXNoErr) return QString();
    return path.toString();
}

} // namespace

BRGridLatencyMonitor::BRGridLatencyMonitor()
    : mClock([] { return QDateTime::currentMSecsSinceEpoch(); }), mPathForKey(catalogPath) {}

void BRGridLatencyMonitor::setClock(Clock clock) {
    QMutexLocker guard(&mMutex);
    mClock = std::move(clock);
}

void BRGridLatencyMonitor::setPathForKey(PathForKey pathForKey) {
    QMutexLocker guard(&mMutex);
    mPathForKey = std::move(pathForKey);
}

// Doesn't lock: callers must already hold mMutex, because setClock can replace mClock from another
// thread.
int64_t BRGridLatencyMonitor::now() const {
    return mClock ? mClock() : QDateTime::currentMSecsSinceEpoch();
}

void BRGridLatencyMonitor::startKey(const VXExploreKey& key) {
    QMutexLocker guard(&mMutex);
    // A repeated layout of the same key keeps the first start: opened at 1000 and laid out again
    // at 1400, it still measures from 1000. Once finished, the key can be opened again and gets a
    // second record.
    if (mOpenRecords.contains(key)) return;
    BRGridLatencyRecord record;
    record.key = key;
    record.start = now();
    mOpenRecords.insert(key, record);
}

void BRGridLatencyMonitor::markStage(const VXExploreKey& key, int32_t type, int32_t kind) {
    QMutexLocker guard(&mMutex);
    auto it = mOpenRecords.find(key);
    if (it == mOpenRecords.end()) return;
    BRGridLatencyRecord& r = it.value();
    const int64_t t = now();
    switch (kind) {
    case kKindFirstPaint:
        // Zero means not yet painted, so later repaints don't move the stamp. Delivery stamps have
        // no such test and keep the latest time.
        if (r.firstPaint == 0) r.firstPaint = t;
        break;
    case kKindDelivered:
        if (type == kTypeThumbnail) r.thumbPS = t;
        if (type == kTypeMagic) r.magicPS = t;
        if (type == kTypeProxy) r.proxyPS = t;
        break;
    // With an unspecified type, stamps go to deliveries still waiting. If the thumbnail and proxy
    // have both arrived, the first resize fills proxyResize and the second thumbResize; a third
    // changes nothing.
    case kKindResized:
        if (type == kTypeThumbnail) {
            r.thumbResize = t;
        } else if (type == kTypeMagic) {
            r.magicResize = t;
        } else if (type == kTypeProxy) {
            r.proxyResize = t;
        } else if (type == kTypeUnspecified) {
            // The caller does not know which preview was resized: the first
            // delivered one without a resize yet, largest first.
            if (r.proxyPS && !r.proxyResize)
                r.proxyResize = t;
            else if (r.magicPS && !r.magicResize)
                r.magicResize = t;
            else if (r.thumbPS && !r.thumbResize)
                r.thumbResize = t;
        }
        break;
    default:
        break;
    }
}

// Takes no lock itself, since markStage locks the mutex and a second lock on the same thread would
// deadlock. At most one stage is marked: flags 0x208 count as a thumbnail, 0x204 as a proxy.
void BRGridLatencyMonitor::markDelivered(const VXExploreKey& key, int32_t jobFlags) {
    if (jobFlags & kJobFlagThumbnail)
        markStage(key, kTypeThumbnail, kKindDelivered);
    else if (jobFlags & kJobFlagProxy)
        markStage(key, kTypeProxy, kKindDelivered);
    else if (jobFlags & kJobFlagMagic)
        markStage(key, kTypeMagic, kKindDelivered);
}

void BRGridLatencyMonitor::finishKey(const VXExploreKey& key) {
    QMutexLocker guard(&mMutex);
    auto it = mOpenRecords.find(key);
    if (it == mOpenRecords.end()) return;
    // Copied by value because the erase below destroys the map's record. A start of 1000 and an
    // end of 1850 give a total of 850.
    BRGridLatencyRecord r = it.value();
    r.end = now();
    r.total = r.end - r.start;
    mFinishedRecords << r;
    mOpenRecords.erase(it);
}

int32_t BRGridLatencyMonitor::openCount() const {
    QMutexLocker guard(&mMutex);
    return static_cast<int32_t>(mOpenRecords.size());
}

QList<BRGridLatencyRecord> BRGridLatencyMonitor::finishedRecords() const {
    QMutexLocker guard(&mMutex);
    return mFinishedRecords;
}

QString BRGridLatencyMonitor::csvField(const QString& text) {
    // The empty check must precede front() and back(), which need at least one character.
    const bool quote = text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
                       text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) ||
                       (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()));
    if (!quote) return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer pair is added, otherwise the enclosing quotes
    // would be doubled too. The text a"b,c becomes "a""b,c".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

VXResult BRGridLatencyMonitor::writeCsv(const QString& path) {
    QMutexLocker guard(&mMutex);
    // Sorting a copy leaves the stored list in finishing order; the stable sort keeps that order
    // for equal start times.
    QList<BRGridLatencyRecord> sorted = mFinishedRecords;
    std::stable_sort(
        sorted.begin(), sorted.end(),
        [](const BRGridLatencyRecord& a, const BRGridLatencyRecord& b) { return a.start < b.start; });
    QByteArray text = QByteArray(kHeader) + "\r\n";
    for (const BRGridLatencyRecord& r : sorted) {
        QString line = QString::number(r.start) + QLatin1Char(',');
        line += csvField(mPathForKey ? mPathForKey(r.key) : QString()) + QLatin1Char(',');
        // This order must match the column names in kHeader. Total is a duration, while the other
        // values are absolute times or 0.
        for (int64_t v : {r.total, r.firstPaint, r.thumbPS, r.thumbResize, r.magicPS, r.magicResize,
                          r.proxyPS, r.proxyResize})
            line += QString::number(v) + QLatin1Char(',');
        text += line.toUtf8() + "\r\n";
    }
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // open or short write leaves an earlier file untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        VXLogWithParams(kVXLogError, nullptr, kCannotWrite,
                        "BRGridLatencyMonitor: %s cannot be written (%s).", qPrintable(path),
                        qPrintable(file.errorString()));
        return kCannotWrite;
    }
    return kVXNoErr;
}

QString BRGridLatencyMonitor::fileNameFor(const QDateTime& localTime) {
    const QDateTime t = localTime.toLocalTime();
    // Names go down to the minute only, so two files written to one folder within the same minute
    // share a name and the later replaces the earlier.
    return QStringLiteral("GridLatency_%1_%2_%3_%4.csv")
        .arg(t.date().month())
        .arg(t.date().day())
        .arg(t.time().hour())
        .arg(t.time().minute());
}

QString BRGridLatencyMonitor::filePathIn(const QString& folder, const QDateTime& localTime) {
    return QDir(folder).filePath(fileNameFor(localTime));
}

BRGridDebugOptions BRGridLatencyMonitor::readDebugOptions(const VXConfig* config) {
    BRGridDebugOptions options;
    if (!config) return options;
    const QString group = QString::fromLatin1(kGroup);
    // An undefined switch leaves the flag as it was, so the controller's
    // switch decides only when it is set.
    int32_t logging = config->valueInt(group, QStringLiteral("grid_cache_logging"), 0);
    // The first result serves as the default here: cache 1 with controller 0 gives off, cache 1
    // with controller unset stays on.
    logging = config->valueInt(group, QStringLiteral("grid_controller_logging"), logging);
    options.logging = logging != 0;
    options.latencyMonitor =
        config->valueInt(group, QStringLiteral("grid_controller_latency_monitor"), 0) != 0;
    return options;
}

void BRGridLatencyMonitor::applyLatencySwitch(
    bool on, std::unique_ptr<BRGridLatencyMonitor>* monitor,
    const std::function<void(BRGridLatencyMonitor*)>& setModelMonitor) {
    if (!monitor) return;
    if (on) {
        auto fresh = std::make_unique<BRGridLatencyMonitor>();
        if (setModelMonitor) setModelMonitor(fresh.get());
        monitor->swap(fresh); // the earlier monitor goes with `fresh`
        return;
    }
    // With no monitor to free, the model's callback isn't called at all.
    if (!*monitor) return;
    if (setModelMonitor) setModelMonitor(nullptr);
    monitor->reset();
}
