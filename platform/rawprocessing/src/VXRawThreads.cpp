// OpenCV's pool size, fixed at the program's start.

#include "vx/rawprocessing/VXRawThreads.h"

#include <opencv2/core.hpp>

#include <mutex>
#include <thread>

int VXRawSetThreadCountOnce(int count) {
    static std::once_flag once;
    std::call_once(once, [count] {
        const int cores = int(std::thread::hardware_concurrency());
        cv::setNumThreads(count > 0 ? count : (cores > 0 ? cores : 1));
    });
    return cv::getNumThreads();
}

int VXRawThreadCount() {
    return cv::getNumThreads();
}
