#pragma once
// The albums pane's catalog listener: it hands each batch of changes to
// the pane, on the catalog's thread, until the pane lets go of it.

#include <QMutex>

#include "vx/framework/VXExploreService.h"

class BRAlbumsPane;

class BRAlbumsPaneESListener : public IVXExploreServiceListener {
public:
    explicit BRAlbumsPaneESListener(BRAlbumsPane* pane) : mPane(pane) {}
    // After this returns the pane is never called again.
    void clearPane();
    void messagesReceived(const QList<VXExploreServiceChange>& messages) override;

private:
    QMutex mLock;
    BRAlbumsPane* mPane = nullptr;
};
