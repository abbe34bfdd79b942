#pragma once
// Re-sorts a browse grid with new sort parameters. An order by what the
// catalog reads from the files (capture date, rating, label) first brings
// the shown folder's catalog entries up to date, which can take long: with
// a progress it runs on the command's own thread under the shared modal
// progress "Sorting..." (other sorts need no progress). The grid itself
// (its result set and scene) is sorted on the calling thread once that is
// done, since the scene belongs to the GUI thread. A failed catalog update
// leaves the grid in its order. The grid is laid out again in every case.

#include <QThread>

#include <atomic>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreSearch.h"

class BRGridControllerBase;

class BRSortCmd : public QThread {
    Q_OBJECT
public:
    explicit BRSortCmd(BRGridControllerBase* grid);
    ~BRSortCmd() override;

    // Stores the parameters and sorts (with the progress when asked), then
    // re-lays the grid out. Always 0: the sort's own failures are logged
    // where they arise.
    VXResult sort(const VXExploreSortParams& params, bool showProgress);

    // What the catalog update answered (0 when none was needed).
    VXResult catalogResult() const { return mCatalogResult.load(); }
    // Whether the last sort reached the grid.
    bool sorted() const { return mSorted; }

protected:
    // The command's work: the catalog update, then (when not started as a
    // thread) the grid's sort.
    void run() override;

private:
    VXResult bringCatalogUpToDate();
    void applyToGrid();

    BRGridControllerBase* mGrid = nullptr;
    VXExploreSortParams mParams;
    std::atomic<VXResult> mCatalogResult{kVXNoErr};
    bool mSorted = false;
};
