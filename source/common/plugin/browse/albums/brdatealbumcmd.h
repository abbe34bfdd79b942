#pragma once
// The worker that groups the catalogued photos by capture day for the date
// albums: one catalog search (photos and versions in catalogued folders),
// the distinct day keys in an ordered set, then the model creates the
// albums (BRAlbumsPaneModel::createDateAlbums, which signals the end).
// Runs on its own thread and is deleted by the event loop of the thread
// that made it once it finished. An interruption asked for (the model
// going) ends the run with 1007 at the next photo.

#include <QString>
#include <QThread>

#include <set>

#include "vx/core/VXResult.h"

class BRAlbumsPaneModel;
class VXExploreBaseItem;
class VXExploreService;

class BRDateAlbumCmd : public QThread {
    Q_OBJECT
public:
    explicit BRDateAlbumCmd(BRAlbumsPaneModel* model);
    ~BRDateAlbumCmd() override;

    // Threaded: starts the thread and answers 0; otherwise runs at once.
    VXResult launch(bool threaded);
    VXResult execute();
    // The day key of one photo into the set; the code of dateKeyOf.
    VXResult addItemDate(VXExploreBaseItem* item, std::set<int32_t>* keys);
    VXResult result() const { return mResult; }
    virtual QString text() const { return QString(); }

protected:
    void run() override;

private:
    VXExploreService* mExploreService = nullptr; // one reference
    VXResult mResult = kVXNoErr;
    BRAlbumsPaneModel* mModel = nullptr; // the model waits for this run before it goes
};
