// The clipboard side of SXUtils: catalog items out as file URLs (or as keys
// when they have no file here), and back in as the locations a paste copies.

#include "sxutils.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

#include "sxfileopitems.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXQtPath.h"
#include "vx/widgets/TessolKeyMimeType.h"

namespace {

QClipboard* clipboard() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard()
                                                                        : nullptr;
}

// The item type and path of a key; false when the catalog cannot name them.
bool describe(VXExploreService* catalog, const VXExploreKey& key, int32_t* type, VXQtPath* path) {
    *type = key.itemType();
    if (key.origin() == VXExploreKey::kOriginClient) {
        // A key made from a path names the path itself.
        *path = VXQtPath(key.value(), key.itemType() == kVXExploreItemFolder);
        return true;
    }
    if (!catalog || catalog->typeFromKey(key, type) != kVXNoErr) return false;
    // A version may have no file of its own: it is still named, as a version.
    return catalog->pathForKey(key, path) == kVXNoErr || *type == kVXExploreItemVersion;
}

} // namespace

void SXUtils::copyToClipboard(const QList<VXExploreKey>& keys) {
    QClipboard* board = clipboard();
    if (!board || keys.isEmpty()) return;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    QList<QUrl> urls;
    for (const VXExploreKey& key : keys) {
        if (!key.isValid() || key.origin() == VXExploreKey::kOriginNimbrel) continue;
        int32_t type = 0;
        VXQtPath path;
        if (!describe(catalog, key, &type, &path) || type == kVXExploreItemVersion || path.isEmpty())
            continue;
        urls.append(QUrl::fromLocalFile(path.toString()));
    }
    const bool anyKey =
        std::any_of(keys.begin(), keys.end(), [](const VXExploreKey& k) { return k.isValid(); });
    if (urls.isEmpty() && !anyKey) return; // nothing to put there
    auto* data = new QMimeData;
    if (!urls.isEmpty())
        data->setUrls(urls);
    else
        data->setData(QString::fromLatin1(TessolKeyMimeType::kTessolMimeTypeId),
                      TessolKeyMimeType::constructMimePayload(keys));
    board->setMimeData(data);
}

QList<VXQtPath> SXUtils::getFilePathsFromClipboard() {
    QList<VXQtPath> paths;
    QClipboard* board = clipboard();
    const QMimeData* data = board ? board->mimeData() : nullptr;
    if (!data) return paths;
    for (const QUrl& url : data->urls()) {
        if (url.scheme() != QLatin1String("file")) continue;
        const QFileInfo info(url.toLocalFile());
        if (!info.exists()) continue;
        paths.append(VXQtPath(info.absoluteFilePath(), info.isDir()));
    }
    return paths;
}

QList<VXQtPath> SXUtils::clipboardFilePaths() {
    return getFilePathsFromClipboard();
}

void SXUtils::getPhotoLocationsFromClipboard(QList<SXFileOpLocation>* locations) {
    if (!locations) return;
    locations->clear();
    QClipboard* board = clipboard();
    const QMimeData* data = board ? board->mimeData() : nullptr;
    if (!data) return;
    const QString keyType = QString::fromLatin1(TessolKeyMimeType::kTessolMimeTypeId);
    if (data->hasFormat(keyType)) {
        VXExploreService* catalog = VXExploreService::sharedInstance();
        for (const VXExploreKey& key : TessolKeyMimeType::parseMimePayload(data->data(keyType))) {
            int32_t type = 0;
            VXQtPath path;
            // Keys of items the catalog no longer has name nothing to paste.
            if (!describe(catalog, key, &type, &path)) continue;
            SXFileOpLocation location = SXFileOpLocation::forPath(VXQtPath(
                path.toString(), type == kVXExploreItemFolder || QFileInfo(path.toString()).isDir()));
            location.key = key;
            location.isVersion = type == kVXExploreItemVersion;
            location.isVideo = type == kVXExploreItemVideo;
            locations->append(location);
        }
        if (!locations->isEmpty()) return;
    }
    for (const VXQtPath& path : getFilePathsFromClipboard())
        locations->append(SXFileOpLocation::forPath(path));
}

bool SXUtils::canPasteFromClipboard() {
    QClipboard* board = clipboard();
    const QMimeData* data = board ? board->mimeData() : nullptr;
    return data &&
           (data->hasUrls() || data->hasFormat(QString::fromLatin1(TessolKeyMimeType::kTessolMimeTypeId)));
}

bool SXUtils::clipboardHasItemKeys() {
    QClipboard* board = clipboard();
    const QMimeData* data = board ? board->mimeData() : nullptr;
    return data && data->hasFormat(QString::fromLatin1(TessolKeyMimeType::kTessolMimeTypeId));
}
