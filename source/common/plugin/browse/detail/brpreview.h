#pragma once
// Opens things in the browse module's thumbnail grid: a folder (scanned into
// the catalog first), an album, a smart album, a search result or a top
// level. It switches the controller to the view strategy that fits the
// item, points the saved location at it, lets the strategy load it, fills
// the grid, sets the selection and tells the panes through its signals. It
// also opens the parent when the shown folder disappears from disk, and
// carries out "Reveal in Folders".
//
// A failed open leaves the source shown before in place: the location, the
// strategy and the grid are as they were.
//
// GUI thread only.

#include <cstdint>

#include <QList>
#include <QObject>
#include <QPoint>
#include <QScriptable>

#include "ibrviewstrategy.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"

class IBRViewStrategyController;

class BRPreview : public QObject, public QScriptable {
    Q_OBJECT
public:
    explicit BRPreview(IBRViewStrategyController* controller, QObject* parent = nullptr);
    ~BRPreview() override;

    // Scans a folder into the catalog when the key is one, then
    // openContainer. force: open even when the key is the saved location;
    // selectFirst: select the first photo when no keys are given.
    VXResult openFolder(const VXExploreKey& key, bool force, bool selectFirst,
                        const QList<VXExploreKey>& keysToSelect = {});
    // Opens an item the catalog knows. 1001 when no strategy or location
    // type fits the key, 1002 without a current strategy; the strategy's
    // code when it cannot load the item.
    VXResult openContainer(const VXExploreKey& key, bool force, bool selectFirst,
                           const QList<VXExploreKey>& keysToSelect = {});
    // Opens a search result as a smart-album view. 1005 for an invalid key.
    VXResult open(const VXExploreKey& key, bool keepSelection);
    // "Reveal in Folders" for the grid item at a position of the viewport.
    VXResult revealInFolders(const QPoint& position);
    // The same for a key (the item under the mouse).
    VXResult revealKeyInFolders(const VXExploreKey& key);
    // The first key of the grid that is not a container (invalid: none).
    VXExploreKey firstPhotoKey();

public slots:
    // The shown folder no longer exists; the argument is its parent.
    void onCurrentPathInvalid(const VXQtPath& parent);

signals:
    void preViewOpen(BRViewStrategyType type, VXExploreKey key);
    void keyOpen(VXExploreKey key);

private:
    // Puts back the source shown before a failed open.
    void restore(BRViewStrategyType type, const VXExploreKey& key, int32_t locationType);

    IBRViewStrategyController* mController;
    // Counts the opens begun: the scan of a folder and a search run with
    // events running, so a newer open may start meanwhile, and the older
    // one then shows nothing.
    uint64_t mOpenGeneration = 0;
};
