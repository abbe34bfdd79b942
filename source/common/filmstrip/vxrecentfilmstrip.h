#pragma once
// The strip of recently opened photos in the light-browse view: a compact
// single row drawn in a graphics view the view owns, led by a
// VXRecentFilmstripLeader. Nothing in it can be selected by the user; a
// right click and a double click belong to the light-browse view, which
// opens the photo or shows its own menu.
//
// GUI thread only.

#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>

#include "vx/framework/VXExploreKey.h"
#include "vx/widgets/browser/TessolFilmstripController.h"

class IFilmstripLeader;
class TessolFilmstripModel;
class TessolGraphicsView;
class VXRecentFilmstripLeader;

// The recent strip's controller: it refuses every selection change and
// leaves both right clicks to the light-browse view.
class VXRecentFilmstripController : public TessolFilmstripController {
    Q_OBJECT
public:
    VXRecentFilmstripController(TessolGraphicsView* view, TessolFilmstripModel* model,
                                QObject* parent = nullptr);

    void rightClickSlot(const QPoint& globalPos) override;
    void shiftRightClickSlot(const QPoint& globalPos) override;
};

class VXRecentFilmstrip : public QObject {
    Q_OBJECT
public:
    // The view is borrowed; it is put in the compact strip mode.
    explicit VXRecentFilmstrip(TessolGraphicsView* view, QObject* parent = nullptr);
    ~VXRecentFilmstrip() override;

    VXRecentFilmstripController* controller() const { return mController; }
    TessolFilmstripModel* model() const { return mModel; }
    VXRecentFilmstripLeader* leader() const { return mLeader; }

    // The key of the cell at a point of the view (empty when none).
    VXExploreKey keyAt(const QPoint& position) const;
    // A null leader first stops the controller's timers. Only a recent
    // leader is kept as the strip's leader.
    void setLeader(IFilmstripLeader* leader);
    // Hiding also drops the model's resized images.
    void setVisible(bool visible);
    // Asks the leader for an 800 by 600 preview of each photo, in order.
    // 1026 (logged) without a catalog or a leader.
    VXResult prefetchThumbnails(const QString& displayProfile, const QList<VXExploreKey>& keys);

private:
    TessolGraphicsView* mView = nullptr;
    VXRecentFilmstripController* mController = nullptr;
    VXRecentFilmstripLeader* mLeader = nullptr;
    TessolFilmstripModel* mModel = nullptr;
};
