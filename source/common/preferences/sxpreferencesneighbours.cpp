/*
 * Builds the default set of answers and keeps the one set in use for the whole process. The
 * cloud-sync adapter holds no state: its calls that need the service fetch the shared VXNimbrel
 * instance anew and tolerate null, so it can be used before that instance exists. current() hands
 * out a single static object by reference, and reset() overwrites that object in place.
 */
#include "sxpreferencesneighbours.h"

#include "vx/core/VXLog.h"
#include "vx/framework/VXImageCache.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/framework/VXNimbrelConfig.h"
#include "vx/framework/VXQtPath.h"

namespace {

// The framework's service: the stand-in that reaches no servers, so it is
// never in use and its server requests answer 1025.
class FrameworkCloudSync final : public ISXPreferencesCloudSync {
public:
    bool exists() const override { return VXNimbrel::sharedInstance() != nullptr; }
    bool isInUse() const override {
        VXNimbrel* s = VXNimbrel::sharedInstance();
        return s && s->isInUse();
    }
    QString displayName() const override { return VXNimbrel::displayName(); }
    bool canReset() const override { return false; }
    VXResult resetAccount(QWidget*) override {
        VXNimbrel* s = VXNimbrel::sharedInstance();
        // Without an instance the request is logged and fails, whereas the setters below then do
        // nothing, silently.
        return s ? s->resetAccount() : VXLogEvent(kVXErrNotSupported, __FILE__, __LINE__);
    }
    void setSyncPairs(bool sync) override {
        if (VXNimbrel* s = VXNimbrel::sharedInstance()) s->setSyncPairs(sync);
    }
    void setSyncPresets(bool sync) override {
        if (VXNimbrel* s = VXNimbrel::sharedInstance()) s->setSyncPresets(sync);
    }
    void setSyncExtras(bool sync) override {
        if (VXNimbrel* s = VXNimbrel::sharedInstance()) s->setSyncExtras(sync);
    }
    QString clientName() const override {
        VXNimbrelConfig* c = config();
        return c ? c->getClientName() : QString();
    }
    void setClientName(const QString& name) override {
        if (VXNimbrelConfig* c = config()) c->setClientName(name);
    }
    VXResult changeClientName(const QString& name) override {
        VXNimbrel* s = VXNimbrel::sharedInstance();
        return s ? s->changeClientName(name) : VXLogEvent(kVXErrNotSupported, __FILE__, __LINE__);
    }
    // The configuration keeps the size as a number: 1 standard, 2 double.
    QString imageSize() const override {
        VXNimbrelConfig* c = config();
        if (!c) return QString();
        // Any number but 1 or 2 reads as empty, the interface's "never set".
        switch (c->getImageSize()) {
        case 1:
            return QStringLiteral("Standard");
        case 2:
            return QStringLiteral("2X");
        default:
            return QString();
        }
    }
    void setImageSize(const QString& size) override {
        // Only the exact text "2X" stores 2. Everything else stores 1, so writing back an empty
        // size read from imageSize() turns "never set" into "Standard".
        if (VXNimbrelConfig* c = config()) c->setImageSize(size == QLatin1String("2X") ? 2 : 1);
    }
    void setWriteSidecars(bool write) override {
        if (VXNimbrelConfig* c = config()) c->setWriteSidecars(write);
    }

private:
    // Null when there is no service or the service has no configuration, so each caller checks the
    // result before using it.
    static VXNimbrelConfig* config() {
        VXNimbrel* s = VXNimbrel::sharedInstance();
        return s ? s->config() : nullptr;
    }
};

// Leaves cloudSync null, which makes cloud() fall back to the framework's adapter.
SXPreferencesNeighbours defaults() {
    SXPreferencesNeighbours n;
    n.bytesFree = [](const QString& folder, uint64_t* bytes) {
        return VXCacheFolderCheck::bytesFree(VXQtPath(folder, true), bytes);
    };
    n.canWrite = [](const QString& folder) { return VXCacheFolderCheck::canWrite(VXQtPath(folder, true)); };
    // No GPU renderer is built on this platform.
    n.gpuRequirementsMet = [] { return false; };
    n.moveBrowseCache = [](const QString&, QWidget*) {
        return VXLogEvent(kVXErrNotSupported, __FILE__, __LINE__);
    };
    n.clearBrowseCache = [](QWidget*) { return VXLogEvent(kVXErrNotSupported, __FILE__, __LINE__); };
    return n;
}

} // namespace

SXPreferencesNeighbours& SXPreferencesNeighbours::current() {
    // Built on the first call; members assigned through the reference stay in force until reset().
    static SXPreferencesNeighbours n = defaults();
    return n;
}

void SXPreferencesNeighbours::reset() {
    // References from current() remain valid, but an installed cloudSync is only forgotten, not
    // deleted; its owner must still free it.
    current() = defaults();
}

ISXPreferencesCloudSync* SXPreferencesNeighbours::frameworkCloudSync() {
    // Shared by all callers and lives until the program ends, so the returned pointer must not be
    // deleted.
    static FrameworkCloudSync sync;
    return &sync;
}
