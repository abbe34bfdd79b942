#pragma once
// The collection hand-over's albums, kept through the browse module's
// albums pane: names looked up and checked against every album of the
// catalog, albums made by the pane's album-creation command (no dialog, no
// undo step) and nested by its move command. Without the pane (the browse
// module not started) the conduit's own defaults keep them in the catalog.
// GUI thread.

#include "sxconduitneighbours.h"

class BRAlbumsPane;

class SXBrowseConduitAlbums : public SXConduitAlbums {
public:
    bool available() const override;
    bool albumExists(const QString& name) const override;
    VXResult createMigrationAlbum(const QString& name, const QList<VXExploreKey>& photos) override;
    VXResult moveMigrationAlbumToParent(const QString& name, const QString& parentName) override;

    // The pane of the running browse module, or null.
    static BRAlbumsPane* albumsPane();
};
