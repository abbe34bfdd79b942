#pragma once
// Lists, in the background, the direct sub-folders of the extras folders
// (bringing them into the catalog) and hands them to the folder-preview
// discovery thread, so that their cells can show a photo. Touches only the
// catalog service and the discovery thread; deletes itself when it ends
// (when started with startDetached).

#include <QList>
#include <QThread>

#include "vx/framework/VXExploreKey.h"

class SXBrowseChooserCatalog : public QThread {
    Q_OBJECT
public:
    explicit SXBrowseChooserCatalog(const QList<VXExploreKey>& folders);

    // Starts the thread at the caller's priority; it deletes itself when it
    // has finished.
    void startDetached();
    // The sub-folders found (after the run, for tests).
    QList<VXExploreKey> foundFolders() const { return mFound; }

protected:
    void run() override;

private:
    QList<VXExploreKey> mFolders;
    QList<VXExploreKey> mFound;
};
