#pragma once
// Runs a catalog search on a worker thread while the shared modal progress
// shows "Searching". Cloud-sync folders in the search's scope are first
// brought into the catalog (when the cloud-sync service is there), so the
// search sees their photos. The progress has no cancel button.

#include <QThread>

#include <atomic>
#include <functional>
#include <string>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreSearch.h"

class VXExploreResultView;
class VXExploreSearchNode;
class VXExploreServiceSession;

class BRSearchAdvancedCmd : public QThread {
    Q_OBJECT
public:
    explicit BRSearchAdvancedCmd(QObject* parent = nullptr);
    ~BRSearchAdvancedCmd() override;

    // Searches under the progress and waits for the worker. view receives
    // the result (one reference for the caller; null on failure). Answers
    // the search's code; 1095 when cloud folders are in scope and the
    // cloud-sync service does not sign in in time.
    VXResult runUnderProgress(VXExploreSearchNode* node, const VXExploreSortParams& sort,
                              VXExploreResultView** view, VXExploreServiceSession* session = nullptr);
    VXResult result() const { return mResult; }
    void setLogLevel(int level) { mLogLevel = level; }
    // The stages the last run opened, in order (diagnostics and tests).
    QStringList stages() const { return mStages; }

    // Whether the network can be reached; the cloud load is skipped when it
    // cannot. Answers true unless a probe says otherwise (tests set one).
    static void setNetworkProbe(std::function<bool()> probe);
    // How long the cloud load waits for the cloud-sync service to sign in.
    static void setLoginWaitMilliseconds(int ms);

protected:
    void run() override;

private:
    VXResult loadCloudItems(const QList<VXExploreKey>& parents);
    void stage(const QString& text);

    int mLogLevel = 0;
    std::atomic<VXResult> mResult{kVXNoErr};
    VXExploreSearchNode* mNode = nullptr;
    VXExploreSortParams mSort;
    VXExploreResultView* mView = nullptr;
    VXExploreServiceSession* mSession = nullptr;
    QStringList mStages;
};

// The folder the resize model keeps its user presets in: the product's user
// data folder with "Presets" appended, made when missing; a UTF-8 path,
// empty when the product's folder is unknown or cannot be made (logged).
std::string BRUserPresetsFolder();
