#pragma once
// What an open document asks of the running application: the document
// manager's target, the module host (the main window) and the catalog GUID
// of the photo it shows. The main window installs these while it lives; the
// lens database and the edit stack install their own hooks when they exist.

#include <QString>

#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"

class KMFHost;
class VXExploreService;

// Installs the hooks with the window as the module host; null removes them
// all (the window is going).
void SXInstallDocumentHooks(KMFHost* host);

// The catalog GUID of the photo a document shows: the catalog's own key
// while the document still sits at that item's path, otherwise the item at
// the document's path (a document saved elsewhere is the new file). Empty
// without a catalog or for a photo the catalog does not hold, so no
// settings are looked up for it.
QString SXCatalogGuidForDocument(VXExploreService* service, const VXExploreKey& key, const VXQtPath& path);
