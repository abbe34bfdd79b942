#include "sxdocumenthooks.h"

#include <QFileInfo>

#include <memory>

#include "SXDoc.h"
#include "SXDocEditOptions.h"
#include "SXDocMgr.h"
#include "SXPhotoBuilder.h"
#include "vx/framework/VXQtPhotoBuilder.h"
#include "sxbrowseservices.h"
#include "vx/moduleframework/KMFHost.h"
#include "sxhostconfig.h"
#include "vx/framework/VXExploreService.h"
#include "vx/rawprocessing/VXLumoraLens.h"

namespace {

QString cleanAbsolute(const VXQtPath& path) {
    return QFileInfo(path.toString()).absoluteFilePath();
}

} // namespace

QString SXCatalogGuidForDocument(VXExploreService* service, const VXExploreKey& key, const VXQtPath& path) {
    if (!service || service->isShutDown()) return QString();
    if (key.isValid() && key.origin() == VXExploreKey::kOriginCatalog) {
        VXQtPath itemPath;
        // The item may be gone from the catalog meanwhile: then the path
        // decides, as for a document that never had a catalog key.
        if (service->pathForKey(key, &itemPath) == kVXNoErr &&
            (path.isEmpty() || cleanAbsolute(itemPath) == cleanAbsolute(path)))
            return key.value();
    }
    if (path.isEmpty()) return QString();
    VXExploreKey atPath;
    // Not catalogued is an ordinary answer here, not a failure.
    if (service->keyFromPath(path, &atPath) != kVXNoErr) return QString();
    return atPath.value();
}

void SXInstallDocumentHooks(KMFHost* host) {
    if (!host) {
        SXDoc::setTargetDocumentProvider({});
        SXDoc::setModuleHost(nullptr);
        SXDoc::setPhotoGuidResolver({});
        SXDoc::setLensMatcher({});
        SXPhotoBuilder::setCachedPreviewSource({});
        SXPhotoBuilder::setSettingsKeySource(nullptr);
        VXQtPhotoBuilder::setFactory(nullptr);
        SXDocEditOptions::setSettingsChecker(nullptr);
        return;
    }
    // A layered PSD with saved settings opens as a copy that keeps them;
    // the settings service answers whether it has some.
    SXDocEditOptions::setSettingsChecker([](const VXQtPath& path) {
        std::unique_ptr<VXQtPhotoBuilder> builder(VXQtPhotoBuilder::create());
        bool exist = false;
        return builder && builder->nonDestructiveSettingsExist(path, &exist) == kVXNoErr && exist;
    });
    // Cached previews through the host's browse services; the libraries'
    // builders are the application's.
    SXPhotoBuilder::setCachedPreviewSource(
        [host](const VXExploreKey& key, int32_t type, int32_t level, VXImageRef* image) -> VXResult {
            SXBrowseServices* services = host->browseServices();
            if (!services) return kVXErrNullObject;
            return services->readCachedPreview(key, type, level, QString(), image);
        });
    SXPhotoBuilder::setSettingsKeySource(SXHostConfig::preferredSettingsKey);
    VXQtPhotoBuilder::setFactory(SXPhotoBuilder::makePhotoBuilder);
    // Lens names as the lens database knows them (nothing matched: the
    // file's own name stays).
    SXDoc::setLensMatcher([](const SXDoc::LensQuery& q, std::string* lensName) -> VXResult {
        VXLumoraLensQuery query;
        query.cameraMaker = q.cameraMake;
        query.cameraModel = q.cameraModel;
        query.lensMaker = q.lensMake;
        query.lensModel = q.lensModel;
        query.data.cropFactor = q.cropFactor;
        if (!VXLumoraGetLensMatch2(query, lensName, nullptr) && lensName) lensName->clear();
        return kVXNoErr;
    });
    SXDoc::setTargetDocumentProvider([] { return SXDocMgr::instance()->targetDocument(); });
    SXDoc::setModuleHost(host);
    SXDoc::setPhotoGuidResolver([](const VXExploreKey& key, const VXQtPath& path) {
        // Asked each time: the document's path changes with a Save As.
        VXExploreService* service = VXExploreService::sharedInstanceAddRef();
        const QString guid = SXCatalogGuidForDocument(service, key, path);
        if (service) service->Release();
        return guid;
    });
}
