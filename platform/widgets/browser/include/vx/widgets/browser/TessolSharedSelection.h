#pragma once
// One selection for several grids over the same model: the browse module's
// main grid and the second window's grid pick photos together. The
// selection is kept by key (the grids lay the same keys out, but each keeps
// its own positions); a change one grid's user makes is applied to every
// other grid attached to it, without their own change signals, and then
// announced to the listeners as a VXSelectionChangeMsg.
//
// The model owns the shared selection (TessolBrowserModel::sharedSelection);
// grids attach through TessolBrowserController::setSharedSelection and are
// detached when either side goes away.
//
// GUI thread only.

#include <QList>
#include <cstdint>
#include <set>

#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXMessageBus.h"

class TessolBrowserController;

// One change of a shared selection.
struct VXSelectionChangeMsg {
    // The grid whose user changed it (null: the selection itself changed).
    TessolBrowserController* origin = nullptr;
    int32_t selectedCount = 0;
    VXExploreKey currentKey;
    uint32_t categories() const { return 1u; }
};
using IVXSelectionChangeListener = IVXMessageBusListener<VXSelectionChangeMsg>;

// What listeners and grids see of a shared selection.
class IVXSharedSelection {
public:
    virtual ~IVXSharedSelection() = default;
    // The listener is retained while registered.
    virtual void addListener(IVXSelectionChangeListener* listener) = 0;
    // True when it was registered.
    virtual bool removeListener(IVXSelectionChangeListener* listener) = 0;
    virtual int32_t listenerCount() const = 0;
    virtual QList<VXExploreKey> selectedKeys() const = 0;
    virtual VXExploreKey currentKey() const = 0;
};

class VXSharedSelection : public IVXSharedSelection {
public:
    VXSharedSelection() = default;
    // Detaches every grid still attached.
    ~VXSharedSelection() override;
    VXSharedSelection(const VXSharedSelection&) = delete;
    VXSharedSelection& operator=(const VXSharedSelection&) = delete;

    void addListener(IVXSelectionChangeListener* listener) override { mBus.addListener(listener); }
    bool removeListener(IVXSelectionChangeListener* listener) override {
        return mBus.removeListener(listener);
    }
    int32_t listenerCount() const override { return mBus.listenerCount(); }
    QList<VXExploreKey> selectedKeys() const override { return mKeys; }
    VXExploreKey currentKey() const override { return mCurrent; }
    bool contains(const VXExploreKey& key) const { return mKeySet.count(key) != 0; }

    // The grids that follow the selection (TessolBrowserController calls these).
    void attach(TessolBrowserController* controller);
    void detach(TessolBrowserController* controller);
    QList<TessolBrowserController*> controllers() const { return mControllers; }

    // A grid's selection changed: the others follow and the listeners hear
    // of it. Nothing when the keys and the current key are the ones held, or
    // while a change is being handed out (a grid that follows does not
    // announce its own change again).
    void publish(TessolBrowserController* origin, const QList<VXExploreKey>& keys,
                 const VXExploreKey& current);
    bool isPublishing() const { return mPublishing; }

private:
    QList<TessolBrowserController*> mControllers;
    QList<VXExploreKey> mKeys;
    std::set<VXExploreKey> mKeySet;
    VXExploreKey mCurrent;
    bool mPublishing = false;
    VXMessageBus<VXSelectionChangeMsg> mBus;
};
