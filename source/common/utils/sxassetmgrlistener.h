#pragma once
// Keeps the cloud-sync service told about the extras the user adds and
// removes: on the asset manager's message bus it hears every extra added
// (stored with the service, with its category and small copy), removed
// (deleted there) and every category removed (a change notice). While the
// service is not active or extras syncing is off, every batch is dropped.
//
// Batches arrive on the bus's own thread; the service is called from there.
// The listener keeps nothing between batches.

#include <QList>
#include <QString>

#include "vx/framework/VXMessageBus.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFAssetMgr.h"

class SXAssetMgrListener : public VXMessageBus<KMFAssetMessage>::IVXMessageBusListener<KMFAssetMessage> {
public:
    // The least time between two batches.
    static constexpr int kIntervalMs = 500;

    SXAssetMgrListener() = default;

    // A new listener registered on the bus (which holds it until the bus
    // ends or it is removed); answers it, not retained for the caller.
    static SXAssetMgrListener* registerOn(VXMessageBus<KMFAssetMessage>* bus);

    void messagesReceived(const QList<KMFAssetMessage>& messages) override;
    void onMessages(const QList<KMFAssetMessage>& messages) { messagesReceived(messages); }

    // Whether `folder` is a category folder of the support type's extras
    // (false for the kind's own root folder, which holds the categories).
    static bool isCategoryFolder(int32_t supportType, const VXQtPath& folder);
    // The small-size counterpart of a standard support type; 0 for none.
    static int32_t smallSupportType(int32_t supportType);

protected:
    ~SXAssetMgrListener() override = default;
};
