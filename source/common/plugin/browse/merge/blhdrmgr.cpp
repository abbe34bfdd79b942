/*
 * Finishes an HDR merge by announcing the new photo through a signal and opening it in Effects,
 * and works out where and in which format a catalog session's result is saved. openResult() runs
 * selectResult() first, so an error in resolving the key stops it before Effects is asked for. The
 * static functions keep no state: getStandaloneSaveInfo() takes the format from
 * standaloneFormatFor() and has standaloneSavePathIsUsable() check the path against it.
 */
#include "blhdrmgr.h"

#include <QFileInfo>

#include "sxconduitmgr.h"
#include "sxhostconfig.h"
#include "sxplugin.h"
#include "sxpluginmgr.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFRunInfo.h"

namespace {

// Passes the code through, so a return statement can wrap any result. Success and cancellation are
// returned without a log entry.
VXResult logged(VXResult err, int line) {
    if (err && err != kVXErrCancelled) VXLogEvent(err, "blhdrmgr.qt", line);
    return err;
}

bool catalogApplicationSession() {
    SXConduitMgr* conduit = SXConduitMgr::instance();
    return conduit && conduit->isHostLightroom();
}

} // namespace

// The suite's tone and look panes; no "Open in" (the product's one place for
// a merged photo is Effects).
BLHDRMgr::BLHDRMgr(QObject* parent) : BRHDRMgr(true, false, parent) {}

VXResult BLHDRMgr::selectResult(const VXExploreKey& key) {
    VXPhotoLocation* location = nullptr;
    const VXResult err = VXPhotoLocationFactory::initialize(key, &location);
    if (err == kVXNoErr && location && location->isFile()) {
        // Directly connected slots read this copy, so one that starts a change to the object
        // behind `key` doesn't alter the value in mid-signal.
        VXExploreKey shown = key;
        emit successSelectKey(shown);
    }
    if (location) location->Release();
    return logged(err, __LINE__);
}

// The id acts only as a yes or no: empty stops after the signal, and any other value opens
// Effects, whichever module it names.
VXResult BLHDRMgr::openResult(const QString& openInPluginId) {
    if (const VXResult err = selectResult(resultKey())) return err;
    if (openInPluginId.isEmpty()) return kVXNoErr;
    VXPhotoLocation* location = nullptr;
    const VXResult err = VXPhotoLocationFactory::initialize(resultKey(), &location);
    if (err == kVXNoErr && location) {
        // The product's one place for a merged photo is Effects.
        SXPluginMgr::instance()->editPhoto(location, VXQtStringFromCF(kVXKMFPluginIDChromix),
                                           !catalogApplicationSession());
    }
    // Stands outside the success branch so that a location handed out along with an error is
    // released too.
    if (location) location->Release();
    return logged(err, __LINE__);
}

VXQtPath BLHDRMgr::getOriginalHdrStandalonePath() {
    SXPlugin* plugin = SXPluginMgr::instance()->pluginWithID(VXQtStringFromCF(kVXKMFPluginIDHDR));
    if (!plugin) return VXQtPath();
    VXQtPath result;
    const QList<KMFRunInfoPhoto> photos = plugin->runInfo().photos();
    if (!photos.isEmpty() && photos.first().location()) result = photos.first().location()->path();
    VXLogWithParams(kVXLogInfo, "BLHDRMgr", kVXNoErr, "BLHDRMgr::getOriginalHdrStandalonePath() : %s\n",
                    result.toString().toLocal8Bit().constData());
    return result;
}

// The setting and the returned code number the formats differently: setting 2 gives 3 (TIFF) and
// setting 3 gives 2 (JPEG). Setting 1 follows the document, so "a.TIF" gives 3 and "a.psd" gives
// 4.
int32_t BLHDRMgr::standaloneFormatFor(int32_t lightroomFileType, const QString& documentPath) {
    switch (lightroomFileType) {
    case 1: {
        // The original's kind, by its extension as written.
        const QString ext = QFileInfo(documentPath).suffix().toLower();
        if (ext == QLatin1String("tif")) return 3;
        if (ext == QLatin1String("jpg")) return 2;
        return 4;
    }
    case 2:
        return 3;
    case 3:
        return 2;
    default:
        return 4;
    }
}

// Both outputs are written only on success and either may be null; after an error the caller's
// values are unchanged.
VXResult BLHDRMgr::getStandaloneSaveInfo(const VXQtPath& documentPath, VXQtPath* savePath,
                                         int32_t* formatCode) {
    const QString document = documentPath.toString();
    if (document.isEmpty() || QFileInfo(document).isDir()) return logged(kVXErrBadArgument, __LINE__);
    VXQtPath target;
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    if (config && config->isHDRProduct() && catalogApplicationSession())
        target = SXConduitMgr::instance()->savePath();
    if (target.isEmpty()) return logged(1003, __LINE__);
    const SXSettings* settings = SXSettings::sharedInstance();
    // Without settings the value 0 reaches the default case, which is 4 (PSD).
    const int32_t format = standaloneFormatFor(settings ? settings->lightroomFileType() : 0, document);
    // The peer's path is written to only when it names a file of that
    // format in a folder that exists and takes files.
    if (!standaloneSavePathIsUsable(target.toString(), format)) return logged(kVXErrBadArgument, __LINE__);
    if (savePath) *savePath = target;
    if (formatCode) *formatCode = format;
    return kVXNoErr;
}

bool BLHDRMgr::standaloneSavePathIsUsable(const QString& path, int32_t formatCode) {
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isAbsolute() || file.isDir() || file.fileName().startsWith(QLatin1Char('.')))
        return false;
    const QFileInfo folder(file.absolutePath());
    if (!folder.isDir() || !folder.isWritable()) return false;
    // isFile() answers for a link's target, so a link to a regular file needs the separate
    // isSymLink() test to be turned down.
    if (file.exists() && (!file.isFile() || file.isSymLink())) return false;
    const QString ext = file.suffix().toLower();
    switch (formatCode) {
    case 2:
        return ext == QLatin1String("jpg") || ext == QLatin1String("jpeg");
    case 3:
        return ext == QLatin1String("tif") || ext == QLatin1String("tiff");
    case 4:
        return ext == QLatin1String("psd");
    default:
        return false;
    }
}
