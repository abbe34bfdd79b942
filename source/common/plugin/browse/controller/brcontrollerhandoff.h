#pragma once
// What the browse controller's hand-offs ask of neighbours that live above
// the browse module or that a test replaces: the module switch that opens a
// photo for editing, quick export, the question about cloud-sync previews
// and what follows a finished quick export. Defaults never answer success
// for work they did not do.

#include <QList>
#include <QString>

#include <functional>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class QWidget;
class VXPhotoLocation;

struct BRHandOffNeighbours {
    // Opens a photo location in a module (the plug-in id's text). Default:
    // the plug-in manager's editPhoto.
    std::function<VXResult(VXPhotoLocation* location, const QString& pluginID)> editPhoto;
    // Exports the photo of a location through quick export over a window.
    // Default: SXQuickExport.
    std::function<VXResult(QWidget* window, VXPhotoLocation* location)> quickExport;
    // A quick export wrote its file: the window's document actions and the
    // recent list follow. Default: nothing (the browse module has no such
    // hands of its own).
    std::function<void()> quickExportDone;
    // Whether the user agrees to work on cloud-sync previews of these keys.
    // Default: SXUtils::confirmSyncPreviews (the question, unless the user
    // asked not to see it again).
    std::function<bool(const QList<VXExploreKey>& keys)> askUseSyncPreview;
};
