#pragma once
// What the Preferences dialog asks of its surroundings, as replaceable
// answers: the file system (free space, whether a folder can be written),
// the GPU check, the cloud-sync service and the browse module's cache move.
// Defaults ask the real layers; the ones for work this product cannot do
// never answer success. Tests install their own and restore the defaults.

#include <QString>

#include <cstdint>
#include <functional>

#include "vx/core/VXResult.h"

class QWidget;

// The cloud-sync service as the dialog sees it.
class ISXPreferencesCloudSync {
public:
    virtual ~ISXPreferencesCloudSync() = default;
    // Whether the service object exists at all (it may exist and not be in use).
    virtual bool exists() const = 0;
    virtual bool isInUse() const = 0;
    virtual QString displayName() const = 0;
    // Whether an account reset is offered (the account answer of the tab).
    virtual bool canReset() const = 0;
    virtual VXResult resetAccount(QWidget* parent) = 0;
    virtual void setSyncPairs(bool sync) = 0;
    virtual void setSyncPresets(bool sync) = 0;
    virtual void setSyncExtras(bool sync) = 0;
    virtual QString clientName() const = 0;
    virtual void setClientName(const QString& name) = 0;
    // 0, 1057 (another computer has the name) or another failure.
    virtual VXResult changeClientName(const QString& name) = 0;
    // "Standard" or "2X"; empty when never set.
    virtual QString imageSize() const = 0;
    virtual void setImageSize(const QString& size) = 0;
    virtual void setWriteSidecars(bool write) = 0;
};

struct SXPreferencesNeighbours {
    // Free bytes of the volume holding a folder.
    std::function<VXResult(const QString& folder, uint64_t* bytes)> bytesFree;
    // Whether files can be made in a folder.
    std::function<bool(const QString& folder)> canWrite;
    // Whether the system meets the GPU renderer's requirements.
    std::function<bool()> gpuRequirementsMet;
    // Moves the browse module's disk cache to a folder; without a browse
    // module there is no cache to move (1025).
    std::function<VXResult(const QString& folder, QWidget* parent)> moveBrowseCache;
    // Empties the browse module's preview disk caches under the shared
    // progress over parent; 0 when there is no browse module to empty.
    std::function<VXResult(QWidget* parent)> clearBrowseCache;
    // Folder choosers and the colour chooser go through the dialog seam;
    // the cloud-sync service through this object (not owned; null: the
    // framework's service).
    ISXPreferencesCloudSync* cloudSync = nullptr;

    // The answers in use, and back to the defaults.
    static SXPreferencesNeighbours& current();
    static void reset();
    // The framework's cloud-sync service.
    static ISXPreferencesCloudSync* frameworkCloudSync();
    ISXPreferencesCloudSync* cloud() const { return cloudSync ? cloudSync : frameworkCloudSync(); }
};
