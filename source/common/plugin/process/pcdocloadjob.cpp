/*
 * Reads one photo, or the backup that stands in for it, and builds a stack document controller
 * from it in a single call. Results leave through the out parameters only on success; a failure
 * after the controller exists releases it first.
 */
#include "pcdocloadjob.h"

#include <QThread>

#include "SXPhotoBuilder.h"
#include "vx/core/VXLog.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackDocBuilder.h"
#include "vx/document/VXDoc.h"

VXResult PCDocLoadJob::run(const PCDocMgr::LoadRequest& request, PCStackDocCtrlr** out, bool* resetAll,
                           VXDocRef* doc) {
    if (out) *out = nullptr;
    if (doc) *doc = nullptr;
    if (resetAll) *resetAll = false;
    if (!out) return VX_LOG_EVENT(kVXErrNullObject);
    // A layered backup of an interrupted edit opens in place of the photo.
    const bool fromBackup = !request.backupPhoto.isEmpty() && request.backupPhoto.exists();
    const VXQtPath path = fromBackup ? request.backupPhoto : request.path;
    const QString ext = path.extension().toLower();
    // The extension is that of the file really read, so a backup decides for itself: "x.PSB" gives
    // layered true and no composite load, "x.jpg" the reverse.
    const bool layered =
        ext == QLatin1String("psd") || ext == QLatin1String("psb") || ext == QLatin1String("vxphoto");
    SXPhotoBuilder builder;
    builder.setLoad16Bit(true);
    builder.setLoadComposite(!layered);
    builder.setThreadCount(std::max(1, QThread::idealThreadCount()));
    if (VXResult err = builder.load(path, request.key)) return err;
    // The only look at the cancel flag here; a cancel during the steps below is caught by
    // PCDocMgr's job after the return.
    if (request.cancel && request.cancel->load()) return kVXErrCancelled;
    if (!builder.doc()) return VX_LOG_EVENT(kVXErrNullObject);
    PCStackDocCtrlr* ctrlr = nullptr;
    if (VXResult err = VXCoreStackDocBuilder::makeDocCtrlr(builder.doc(), request.settings.get(), request.key,
                                                           std::max(1, QThread::idealThreadCount()), layered,
                                                           true, false, nullptr, &ctrlr))
        return err;
    // The document shows the photo as the catalog does (a backup keeps the
    // turn its settings name).
    if (VXResult err = ctrlr->orientAsCatalog(fromBackup ? 0 : request.orientation)) {
        ctrlr->Release();
        return err;
    }
    ctrlr->setDocKey(request.key);
    // The photo's own path, even when the pixels came from the backup.
    ctrlr->setDocPath(request.path);
    *out = ctrlr;
    if (doc) *doc = VXDocRetain(builder.doc());
    return kVXNoErr;
}
