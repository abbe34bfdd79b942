// Wall time and peak memory of the image-format benchmarks (imagebench,
// psdbench): one copy for both.
#pragma once

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

namespace benchclock {

inline double seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// VmHWM of this process in MiB, which resetPeak() starts again.
inline long peakMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6) / 1024;
    return -1;
}

inline void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace benchclock
