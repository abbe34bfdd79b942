// The host's export request: modules hand in what they want exported (a
// catalog photo, a document they render, an open document or a file with
// its settings); the export manager shows its dialog over them and runs the
// export it asks for.

#include <QApplication>

#include <memory>
#include <vector>

#include "sxexportmgr.h"
#include "sxexportphoto.h"
#include "sxmainwindow.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/moduleframework/KMFExportItem.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

// The catalog's metadata of a photo key, when the catalog holds the photo.
void attachCatalogMetadata(SXExportPhoto* photo) {
    if (!photo->mKey.isValid()) return;
    VXExploreService* catalog = VXExploreService::sharedInstanceAddRef();
    if (!catalog) return;
    VXExploreBaseItem* item = nullptr;
    const VXResult err = catalog->readCopy(photo->mKey, 16, &item);
    if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
    if (item) {
        if (item->hasMetadata())
            photo->setMetadata(std::make_shared<const VXExploreMetadataProperties>(item->metadata()));
        item->Release();
    }
    catalog->Release();
}

} // namespace

VXResult SXMainWindow::exportPhotos(const QList<KMFExportItem*>& items, bool render, bool quiet) {
    std::vector<SXExportOwner<SXExportPhoto>> photos;
    VXResult err = items.isEmpty() ? VX_LOG_EVENT(kVXErrBadArgument) : kVXNoErr;
    for (const KMFExportItem* item : items) {
        if (!item) {
            err = VX_LOG_EVENT(kVXErrNullObject);
            break;
        }
        SXExportOwner<SXExportPhoto> photo(new SXExportPhoto());
        photo.get()->mKey = item->key;
        photo.get()->setDoc(item->document);
        if (item->data && !item->path.isEmpty()) {
            photo.get()->setPathWithData(item->path, item->data);
        } else if (!item->path.isEmpty()) {
            // A rendering with its photo's file: the file is where the photo
            // lives (destinations beside the original, file names).
            VXPhotoLocation* location = VXPhotoLocation::createWithKey(item->key, VXQtPath(item->path));
            photo.get()->setLocation(location);
            if (location) location->Release();
        }
        if (item->renderSource) {
            VXCoreStackDocCtrlr* controller = nullptr;
            err = item->renderSource->stackDocCtrlr(render, &controller);
            if (err) {
                // A photo that cannot be rendered stops the request: nothing
                // of it is exported.
                if (err != kVXErrCancelled) VX_LOG_EVENT(err);
                if (controller) controller->Release();
                break;
            }
            photo.get()->setStackDocCtrlr(controller);
            if (controller) controller->Release();
        }
        // The photo comes from the module's host document, not only from
        // its file.
        photo.get()->mIsHostDocument = true;
        attachCatalogMetadata(photo.get());
        photos.push_back(std::move(photo));
    }
    if (!err) {
        std::vector<SXExportPhoto*> borrowed;
        for (const auto& photo : photos)
            borrowed.push_back(photo.get());
        // The export dialog has no quiet mode: it is the request's question.
        (void)quiet;
        err = SXExportMgr::instance()->exportPhotosWithDialog(borrowed, this);
        if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
    }
    if (err && err != kVXErrCancelled) {
        QWidget* parent = TessolApplication::dialogParent() ? TessolApplication::dialogParent() : this;
        TessolMessageBox::critical(parent, tr("Export Error"), tr("Export failed. Error: %1.").arg(err));
    }
    return err;
}
