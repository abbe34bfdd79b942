#pragma once
// Publishes one folder or album to the cloud-sync service, or takes it back,
// on a thread of its own under the shared modal progress. Made on the GUI
// thread, run once, then released by its maker (deleteLater, or the end of
// the maker's scope).
//
// The browse controller's publish slots check the album's name first
// (checkAlbumName), then setPublishing(true or false). Without a service
// that reaches the servers the command tells the user it is not available
// and answers 1025 without starting.

#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>

#include "vx/core/VXResult.h"

class BRController;
class QWidget;
class VXExploreService;
class VXNimbrel;

class BRNimbrelPublishCmd : public QThread {
public:
    // Publishes with policy 1 (previews) unless told otherwise.
    BRNimbrelPublishCmd(const QString& globalID, BRController* controller);
    BRNimbrelPublishCmd(const QString& globalID, int32_t policy, BRController* controller);
    ~BRNimbrelPublishCmd() override;

    // 0 when the command may run; 1057 after a warning box over the parent
    // when the item is an album whose name an already published album has;
    // a catalog or service failure as its code.
    VXResult checkAlbumName(QWidget* parent);
    // Publishes (true) or unpublishes (false) under the progress and answers
    // the result.
    VXResult setPublishing(bool publish);

    VXResult result() const { return mResult.load(); }
    bool publishing() const { return mPublish; }
    int32_t policy() const { return mPolicy; }

protected:
    void run() override;

private:
    VXResult publishStep();

    std::atomic<VXResult> mResult{kVXNoErr};
    QString mGlobalID;
    VXExploreService* mExploreService = nullptr; // retained
    BRController* mController = nullptr;         // not owned
    VXNimbrel* mNimbrel = nullptr;               // the shared instance, not retained
    bool mPublish = true;
    int32_t mPolicy = 1;
    // The type of the item the run published (0 for none), for the usage
    // event.
    std::atomic<int32_t> mPublishedType{0};
};
