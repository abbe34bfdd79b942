#pragma once
// Figures the benchmark drivers print: the median of several runs, the
// median time of running a piece of work several times, the peak memory.

#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <vector>

#include <sys/resource.h>

namespace benchstats {

// The number after `name` among a driver's arguments ("--runs 5"), else
// the fallback.
inline int argValue(const QStringList& args, const QString& name, int fallback) {
    const int i = int(args.indexOf(name));
    return i >= 0 && i + 1 < args.size() ? args[i + 1].toInt() : fallback;
}

// The middle value (the upper one of an even count); 0 for no runs.
inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Seconds on the steady clock.
inline double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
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

// The processor time of the whole process so far (every thread, user and
// system), in seconds: on a shared machine a steadier measure of work than
// the wall clock.
inline double processCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The process's peak resident size so far, in KiB.
inline long peakKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace benchstats
