/*
 * Logs an operation the host does not provide, and takes a tool well item out of its host before
 * retiring the widget.
 */
#include "vx/moduleframework/KMFHost.h"

#include <mutex>
#include <set>
#include <string>

#include "vx/core/VXLog.h"
#include "vx/widgets/TessolRetire.h"

KMFHost::~KMFHost() = default;

void KMFHost::notProvided(const char* operation) {
    // Once per operation: modules call some of these on every repaint.
    static std::mutex lock;
    static std::set<std::string> told;
    {
        std::lock_guard<std::mutex> guard(lock);
        // insert() reports false for a name already told. The lock is released before logging.
        if (!told.insert(operation ? operation : "").second) return;
    }
    VXLogWithParams(kVXLogInfo, "KMFHost", kVXErrNotSupported, "KMFHost::%s is not provided by this host.",
                    operation ? operation : "?");
}

void KMFRetireToolWellItem(KMFHost* host, QWidget* item, int well) {
    if (!item) return;
    // Without a host only this removal is skipped; the item is retired either way.
    if (host) host->removeToolWellItem(item, well);
    TessolRetireWidget(item);
}
