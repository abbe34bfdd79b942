// The map controller's place-name job. STAND-IN until the set-location job
// arrives: the job, its parameters and the geocoding steps are built with
// it, and this file goes then.
#include "brmapviewcontroller.h"

#include <QMutex>

#include <set>
#include <string>

#include "vx/core/VXLog.h"

VXResult BRMapViewController::startPlaceNameJob(const QList<VXExploreKey>& keys) {
    (void)keys;
    // Not built yet: said once, never a success.
    static QMutex mutex;
    static bool said = false;
    QMutexLocker lock(&mutex);
    if (!said) {
        said = true;
        VXLogWithParams(kVXLogInfo, nullptr, kVXErrNotSupported,
                        "BRMapViewController::startPlaceNameJob is not built yet");
    }
    return kVXErrNotSupported;
}
