/*
 * Keeps a rising counter for each guid under one mutex; a guid without an entry reads as 0.
 */
#include "vx/widgets/browser/TessolBrowserSerialModel.h"

int32_t TessolBrowserSerialModel::makeSerial(const QString& guid) {
    if (guid.isEmpty()) return 0;
    QMutexLocker lock(&mLock);
    // A new guid is inserted with 0, so its first serial is 1. At INT32_MAX the counter stays
    // there instead of overflowing.
    int32_t& s = mSerials[guid];
    if (s < INT32_MAX) ++s;
    return s;
}

int32_t TessolBrowserSerialModel::serial(const QString& guid) const {
    QMutexLocker lock(&mLock);
    return mSerials.value(guid, 0);
}

void TessolBrowserSerialModel::clear() {
    QMutexLocker lock(&mLock);
    mSerials.clear();
}

int32_t TessolBrowserSerialModel::count() const {
    QMutexLocker lock(&mLock);
    return int32_t(mSerials.size());
}
