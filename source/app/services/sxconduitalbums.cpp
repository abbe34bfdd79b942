/*
 * Routes the conduit's album operations to the browse module's albums pane when there is one, and
 * to the base class otherwise. The pane is looked up afresh on each call, so the route can change
 * between calls as the module comes and goes.
 */
#include "sxconduitalbums.h"

#include "bralbumparams.h"
#include "bralbumspane.h"
#include "brcontroller.h"
#include "brplugin.h"
#include "vx/core/VXLog.h"

BRAlbumsPane* SXBrowseConduitAlbums::albumsPane() {
    BRPlugin* plugin = BRPlugin::existingInstance();
    BRController* controller = plugin ? plugin->controller() : nullptr;
    return controller ? controller->albumsPane() : nullptr;
}

bool SXBrowseConduitAlbums::available() const {
    return albumsPane() || SXConduitAlbums::available();
}

bool SXBrowseConduitAlbums::albumExists(const QString& name) const {
    BRAlbumsPane* pane = albumsPane();
    if (!pane) return SXConduitAlbums::albumExists(name);
    bool free = true;
    // The pane reports whether a name is free, the inverse of the question asked here; a failed
    // check counts as no such album.
    if (pane->isAlbumNameFree(name, free) != kVXNoErr) return false;
    return !free;
}

VXResult SXBrowseConduitAlbums::createMigrationAlbum(const QString& name, const QList<VXExploreKey>& photos) {
    BRAlbumsPane* pane = albumsPane();
    if (!pane) return SXConduitAlbums::createMigrationAlbum(name, photos);
    BRAlbumParams params;
    params.name = name;
    params.showAddSelected = false;
    return pane->createMigrationAlbum(params, photos);
}

VXResult SXBrowseConduitAlbums::moveMigrationAlbumToParent(const QString& name, const QString& parentName) {
    BRAlbumsPane* pane = albumsPane();
    if (!pane) return SXConduitAlbums::moveMigrationAlbumToParent(name, parentName);
    VXExploreKey child;
    VXExploreKey parent;
    if (VXResult err = pane->albumKeyForName(name, child)) return err;
    if (VXResult err = pane->albumKeyForName(parentName, parent)) return err;
    // A lookup can return no error and still leave the key invalid, so both keys are tested before
    // the move.
    if (!child.isValid() || !parent.isValid()) return VX_LOG_EVENT(kVXErrNotFound);
    // The pane takes the parent first, the reverse of this method's own order.
    return pane->moveMigrationAlbumToParent(parent, child);
}
