#include "vx/framework/VXExploreMetadataModel.h"

#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"

QString VXExploreMetadataModel::cameraSerialNumber(const VXExploreMetadata& metadata) {
    return metadata.cameraSN;
}

VXResult VXExploreMetadataModel::cameraSNs(QStringList* cameras) const {
    if (!cameras) return VX_LOG_EVENT(kVXErrNullObject);
    cameras->clear();
    if (!mService || mService->isShutDown()) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    QList<QPair<QString, QString>> bodies;
    if (VXResult err = mService->cameraBodies(&bodies)) return err;
    for (const auto& body : bodies)
        cameras->append(body.first + QStringLiteral("||") + body.second);
    return kVXNoErr;
}

VXExploreKeywordsModelAdapter::VXExploreKeywordsModelAdapter(VXExploreService* service, QObject* parent)
    : QStringListModel(parent), mService(service) {}

VXResult VXExploreKeywordsModelAdapter::refresh() {
    if (!mService || mService->isShutDown()) return kVXErrCatalogUnavailable;
    QStringList keywords;
    if (VXResult err = mService->keywordList(&keywords)) return err;
    if (keywords != stringList()) setStringList(keywords);
    return kVXNoErr;
}

VXExploreKeywordsModelAdapter* VXExploreMetadataModel::makeAutocompleteModel() const {
    auto* model = new VXExploreKeywordsModelAdapter(mService);
    model->refresh();
    return model;
}
