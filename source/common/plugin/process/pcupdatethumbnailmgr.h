#pragma once
// Collects the layers whose thumbnails in the layers panel are out of date
// (a filter changed, a mask was painted) and renders them once the user
// has paused: at most one thumbnail render per layer for a burst of
// changes, none while a mouse button is held (a stroke or a slider drag is
// going on).
//
// One process-wide manager; the edit module's view sets itself as the
// target while the module is up. Without a view nothing is taken: a layer
// added then is not held (modules and products that never set a view would
// otherwise keep every layer alive for the life of the process).
//
// GUI thread only.

#include <QDateTime>
#include <QSet>
#include <QTimer>

#include <functional>

#include "vx/core/VXResult.h"

class PCView;
class VXCoreStackNode;

class PCUpdateThumbnailMgr {
public:
    // The quiet time after the last addition, and the timer's period.
    static constexpr int kQuietMs = 500;

    static PCUpdateThumbnailMgr* instance();
    virtual ~PCUpdateThumbnailMgr();

    // The view whose layers panel is updated (not owned); null lets go of
    // every waiting layer.
    void setView(PCView* view);
    PCView* view() const { return mView; }
    // Schedules the thumbnails of a layer (a stack node; only layers are
    // rendered) for update: one reference is held on a layer not yet
    // waiting. Null, or no view set, does nothing.
    void add(VXCoreStackNode* node);
    VXResult scheduleUpdate(VXCoreStackNode* node) {
        add(node);
        return kVXNoErr;
    }
    // Releases every waiting layer and stops the timer.
    void clear();

    // Tests.
    int pendingCount() const { return int(mItems.size()); }
    bool isWaiting() const { return mTimer.isActive(); }
    bool contains(VXCoreStackNode* node) const { return mItems.contains(node); }
    // The timer's tick, as the timer runs it.
    void tick();
    // The clock and the mouse buttons the tick reads (null: the real ones).
    void setClockForTesting(std::function<QDateTime()> now);
    void setMouseButtonsForTesting(std::function<Qt::MouseButtons()> buttons);

private:
    PCUpdateThumbnailMgr();
    QDateTime now() const;

    QTimer mTimer;
    QSet<VXCoreStackNode*> mItems; // one reference each
    PCView* mView = nullptr;
    QDateTime mLastAddTime;
    std::function<QDateTime()> mClock;
    std::function<Qt::MouseButtons()> mButtons;
};
