#pragma once
// The common base of the browse module's view strategies: the catalog
// service, the controller that made the strategy, the mutex that keeps a
// strategy's search from running twice at once, and the helpers every
// strategy uses. createStrategies makes the controller's set, one strategy
// per kind of source, each under its type.
//
// The set is made from a table of makers in the order the controller
// enters them; further kinds of source (the cloud services, the cloud-sync
// views) add their makers with addStrategyMaker and need nothing of this
// base changed.
//
// GUI thread only.

#include <QCoreApplication>
#include <QMutex>

#include <functional>
#include <map>
#include <memory>

#include "ibrviewstrategy.h"
#include "ibrviewstrategycontroller.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/core/VXHandle.h"
#include "vx/framework/VXExploreKey.h"

class VXExploreService;

class BRViewStrategy;
using BRViewStrategyMap = std::map<int32_t, std::unique_ptr<BRViewStrategy>>;

class BRViewStrategy : public IBRViewStrategy {
    Q_DECLARE_TR_FUNCTIONS(BRViewStrategy)
public:
    using Maker = std::function<BRViewStrategy*(IBRViewStrategyController* controller)>;

    explicit BRViewStrategy(IBRViewStrategyController* controller);
    virtual ~BRViewStrategy();
    BRViewStrategy(const BRViewStrategy&) = delete;
    BRViewStrategy& operator=(const BRViewStrategy&) = delete;

    // The controller's strategies, one per type, made in the makers' order.
    static BRViewStrategyMap createStrategies(IBRViewStrategyController* controller);
    // Appends a maker after the local ones (once per type; a second maker
    // of a type replaces the first).
    static void addStrategyMaker(BRViewStrategyType type, Maker maker);

    // ---- IBRViewStrategy
    bool strategyTypeForSearch(VXExploreSearchNode* node, int32_t filterMode,
                               BRViewStrategyType* type) override;
    // An empty search with the RAW-plus-JPEG grouping preference.
    VXExploreSearchNode* createSearchNode() override;

    // ---- For the strategies
    // Whether the key's item exists and has the type (a failed read is
    // logged and answers false).
    bool isItemOfType(const VXExploreKey& key, int32_t itemType);
    // Whether a selected key (supported photos only) has the type.
    bool selectionHasItemType(int32_t itemType);
    // Whether a chosen item is a cloud-sync object (unreadable: not one).
    bool selectionHasNimbrelObject();
    IBRViewStrategyController* controller() const { return mController; }
    VXExploreService* exploreService() const { return mExploreService; }

protected:
    VXExploreService* mExploreService = nullptr;
    IBRViewStrategyController* mController = nullptr;
    // Guards a strategy's search against re-entry (taken with tryLock(0)).
    QMutex mMutex;
};
