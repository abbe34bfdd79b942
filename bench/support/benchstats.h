#pragma once
// Figures the benchmark drivers print: the median and percentiles of several
// runs, the median time of running a piece of work several times, times on
// the steady clock, the peak memory, and the numbers of a driver's
// arguments. Drivers without Qt (the engine's, the image formats') get all
// but the Qt forms at the end.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace benchstats {

using Clock = std::chrono::steady_clock;

// The number after `name` among a driver's arguments ("--runs 5"), else
// the fallback.
inline int argValue(int argc, char** argv, const char* name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
    return fallback;
}

// The middle value (the upper one of an even count); 0 for no runs.
inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The value at fraction p (0 to 1) of the sorted runs, the nearest rank
// (p 0.5 is the median above); 0 for no runs.
inline double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(std::lround(p * double(v.size() - 1))))];
}

// Seconds on the steady clock.
inline double now() {
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// Seconds and milliseconds from one steady-clock reading to another (to now
// without the second).
inline double seconds(Clock::time_point from, Clock::time_point to = Clock::now()) {
    return std::chrono::duration<double>(to - from).count();
}
inline double ms(Clock::time_point from, Clock::time_point to = Clock::now()) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The median time in seconds of `runs` runs of `work`.
template <typename Work> double medianTime(int runs, Work&& work) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        const double start = now();
        work();
        t.push_back(now() - start);
    }
    return median(std::move(t));
}

// Two pieces of work timed in turns, `runs` times each, `prepare` (untimed)
// before each turn: the median seconds of each. On a busy machine both see
// the same load, so their ratio holds steadier than that of two medians
// taken one after the other.
struct PairedTimes {
    double first = 0, second = 0;
};
template <typename P, typename A, typename B>
PairedTimes pairedMedianTimes(int runs, P&& prepare, A&& a, B&& b) {
    std::vector<double> ta, tb;
    for (int i = 0; i < runs; ++i) {
        prepare();
        double start = now();
        a();
        ta.push_back(now() - start);
        start = now();
        b();
        tb.push_back(now() - start);
    }
    return PairedTimes{median(std::move(ta)), median(std::move(tb))};
}

// The processor time of the whole process so far (every thread, user and
// system), in seconds: on a shared machine a steadier measure of work than
// the wall clock.
inline double processCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The process's peak resident size so far, in KiB and in MiB.
inline long peakKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}
inline double peakMiB() {
    return double(peakKiB()) / 1024.0;
}

// The peak resident size since the start or the last resetPeak (VmHWM), in
// KiB; -1 where the system does not tell.
inline long resettablePeakKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}
inline long resettablePeakMiB() {
    const long kib = resettablePeakKiB();
    return kib < 0 ? -1 : kib / 1024;
}
inline void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace benchstats

#if __has_include(<QStringList>)
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

namespace benchstats {

// The number after `name` among a driver's arguments ("--runs 5"), else
// the fallback.
inline int argValue(const QStringList& args, const QString& name, int fallback) {
    const int i = int(args.indexOf(name));
    return i >= 0 && i + 1 < args.size() ? args[i + 1].toInt() : fallback;
}

// Seconds and milliseconds a started timer has run.
inline double seconds(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e9;
}
inline double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace benchstats
#endif
