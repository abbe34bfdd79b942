// The browse plug-in's part of the albums: the first start's import of the
// earlier version's album files.
#include "bralbummgr.h"
#include "brcontroller.h"
#include "brlegacyalbumimportcmd.h"
#include "brplugin.h"

void BRPlugin::importLegacyAlbums() {
    // Without album files there is nothing to show a progress for.
    QList<VXQtPath> files;
    if (BRAlbumMgr::instance()->albumFiles(files) != kVXNoErr || files.isEmpty()) return;
    BRLegacyAlbumImportCmd::importLegacyAlbums(nullptr);
    if (mController) mController->reloadAlbumsPane();
}
