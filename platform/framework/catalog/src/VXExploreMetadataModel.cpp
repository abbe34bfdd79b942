#include "vx/framework/VXExploreMetadataModel.h"

#include <QSet>

#include <algorithm>
#include <utility>
#include <vector>

#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"

QString VXExploreMetadataModel::cameraSerialNumber(const VXExploreMetadata& metadata) {
    (void)metadata;
    return QString();
}

VXResult VXExploreMetadataModel::cameraSNs(QStringList* cameras) const {
    if (!cameras) return VX_LOG_EVENT(kVXErrNullObject);
    cameras->clear();
    if (!mService || mService->isShutDown()) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    std::vector<std::pair<QString, QString>> seen;
    QSet<QString> texts;
    for (int32_t type : {int32_t(kVXExploreItemPhoto), int32_t(kVXExploreItemVersion)}) {
        QList<VXExploreKey> keys;
        if (VXResult err = mService->itemsOfType(type, &keys)) return err;
        for (const VXExploreKey& key : keys) {
            VXExploreBaseItem* item = nullptr;
            if (VXResult err = mService->readCopy(key, 0, &item)) return err;
            if (!item) continue;
            const QString model = item->hasMetadata() ? item->metadata().model.trimmed() : QString();
            const QString serial =
                item->hasMetadata() ? cameraSerialNumber(item->metadata()).trimmed() : QString();
            item->Release();
            if (model.isEmpty()) continue;
            const QString text = model + QStringLiteral("||") + serial;
            if (texts.contains(text)) continue;
            texts.insert(text);
            seen.emplace_back(model, serial);
        }
    }
    std::sort(seen.begin(), seen.end());
    for (const auto& [model, serial] : seen)
        cameras->append(model + QStringLiteral("||") + serial);
    return kVXNoErr;
}
