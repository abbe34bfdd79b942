// SXUtils: questions about catalog items (local, cloud-sync, layered), a
// photo's stored settings, image-file types, location filters, the sync
// proxy's scale and render, and the product family's data folders.

#include <QCoreApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <mutex>

#include "SXDocEditOptions.h"
#include "sxsettings.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/document/VXDoc.h"
#include "vx/effects/VXEffectsBlend.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXImage.h"
#include "vx/moduleframework/KMFSettings.h"

namespace {

// One catalog item by key or GUID, with a reference for the caller; null
// when the catalog does not run or holds none.
template <class Id> VXExploreBaseItem* readItem(const Id& id) {
    // This reference is released right after the read, on success and failure alike. The item
    // carries its own reference, which the caller must release.
    VXExploreService* catalog = VXExploreService::sharedInstanceAddRef();
    if (!catalog) return nullptr;
    VXExploreBaseItem* item = nullptr;
    const VXResult err = catalog->readCopy(id, 0, &item);
    catalog->Release();
    // An unknown or malformed identifier is an answer, not a fault.
    if (err && err != kVXErrNotFound && err != kVXErrBadArgument) VX_LOG_EVENT(err);
    return err ? nullptr : item;
}

// Guards the renderer slot below, which one thread may replace while another reads it. Being a
// local static, it is built on first use, whatever the start-up order of other globals.
std::mutex& rendererLock() {
    static std::mutex lock;
    return lock;
}

SXUtils::SyncProxyRenderer& renderer() {
    static SXUtils::SyncProxyRenderer r;
    return r;
}

// Empty when the product is not known; the two data folder methods below then report failure.
QString familyName() {
    VXProductRef product = VXProductGetProduct(kVXProductStratix, nullptr);
    CFStringRef name = product ? VXProductGetName(product) : nullptr;
    return name ? VXQtStringFromCF(name) : QString();
}

} // namespace

// An item that cannot be read counts as local, so an unknown identifier is never taken for a cloud
// photo.
bool SXUtils::isLocalItem(const QString& guid) {
    VXExploreBaseItem* item = readItem(guid);
    if (!item) return true;
    bool local = !item->isNimbrelObject();
    if (local && item->type() == kVXExploreItemVersion) {
        // A version of a cloud photo lives where its original does.
        if (auto* version = dynamic_cast<VXExploreVersion*>(item)) {
            // The original is a second item with its own reference. If it cannot be read, the
            // answer found for the version itself stands.
            if (VXExploreBaseItem* original = readItem(version->original())) {
                local = !original->isNimbrelObject();
                original->Release();
            }
        }
    }
    item->Release();
    return local;
}

// Not the exact opposite of the local check: an unreadable item gives false here, and a version is
// judged by itself, not by its original.
bool SXUtils::isCloudPhoto(const VXExploreKey& key) {
    VXExploreBaseItem* item = readItem(key);
    const bool cloud = item && item->isNimbrelObject();
    if (item) item->Release();
    return cloud;
}

// The cast of a null item gives null, so a missing item and one that is not a photo both end as
// false.
bool SXUtils::isMultiLayerPhoto(const VXExploreKey& key) {
    VXExploreBaseItem* item = readItem(key);
    const auto* photo = dynamic_cast<const VXExplorePhoto*>(item);
    const bool layered = photo && photo->isMultiLayerVarnel();
    if (item) item->Release();
    return layered;
}

// Either output may be null, and both are cleared first. A photo without stored settings is a
// success with empty outputs, so callers must test the data as well as the result code.
VXResult SXUtils::getPhotoSettingsData(const VXExploreKey& key, QString* settingsKey, QByteArray* data) {
    if (settingsKey) settingsKey->clear();
    if (data) data->clear();
    VXExploreService* catalog = VXExploreService::sharedInstanceAddRef();
    if (!catalog || catalog->isShutdown()) {
        if (catalog) catalog->Release();
        return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    }
    QString guid;
    // Success is judged by the GUID alone: if it stays empty, the key is reported as not found.
    catalog->guidForKey(key, &guid);
    catalog->Release();
    if (guid.isEmpty()) return VX_LOG_EVENT(kVXErrNotFound);
    VXNDService* settings = VXNDService::sharedInstanceAddRef();
    if (!settings) return VX_LOG_EVENT(kVXErrNullObject);
    VXNDSettingsWrapper* stored = nullptr;
    const VXResult err = settings->getEditSettingsForPhotoCopy(guid, &stored, false);
    settings->Release();
    if (err) return VX_LOG_EVENT(err);
    // Key and data are filled together or not at all, so a key never arrives without its settings.
    if (stored && !stored->archive().isEmpty()) {
        if (data) *data = stored->archive();
        if (settingsKey) *settingsKey = stored->key();
    }
    if (stored) stored->Release();
    return kVXNoErr;
}

// An empty or relative path gives 0 without asking the format library, so the answer does not hang
// on the current directory.
int32_t SXUtils::imageFormatTypeForPath(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isAbsolute()) return 0;
    return VXImageFormatGetTypeFromPath(QFile::encodeName(path).constData());
}

// The result holds the same pointers in the same order. No location is copied, so the list is
// usable only as long as the originals live.
QList<VXPhotoLocation*> SXUtils::fileLocationsOnly(const QList<VXPhotoLocation*>& locations) {
    QList<VXPhotoLocation*> files;
    for (VXPhotoLocation* location : locations)
        if (location && location->isFile()) files.append(location);
    return files;
}

QList<SXPhotoLocationEntry> SXUtils::fileEntriesOnly(const QList<SXPhotoLocationEntry>& entries) {
    QList<SXPhotoLocationEntry> files;
    for (const SXPhotoLocationEntry& entry : entries)
        if (entry.location && entry.location->isFile()) files.append(entry);
    return files;
}

// Tries the cheap way first, the file's header, and reads the whole document only when the header
// gives no answer.
bool SXUtils::isRGBFile(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isFile()) return false;
    const QByteArray native = QFile::encodeName(path);
    VXImageFormatImageInfo info;
    const VXResult code = VXImageFormatGetImageInfo(native.constData(), &info);
    if (code == 0 && info.colorSpace != 0) return info.colorSpace == kVXColorSpaceRGB;
    // Only "not supported" leads on to the slower read. Any other header error means false.
    if (code != 0 && code != kVXErrNotSupported) return false;
    // No header reader for the format (or a header that does not tell):
    // the document read from the file answers.
    VXDocOwner doc;
    if (VXImageFormatCreateDocFromFile(native.constData(), nullptr, nullptr, doc.out()) != 0 || !doc)
        return false;
    return VXDocGetColorSpaceType(doc) == kVXColorSpaceRGB;
}

bool SXUtils::isProxyFile(const QString&) {
    return false;
}

std::optional<QByteArray> SXUtils::smartResourceCopy(const QString&) {
    return std::nullopt;
}

bool SXUtils::hasSmartResource(const QString& path) {
    return smartResourceCopy(path).has_value();
}

// On success the caller owns the image in *out; on any failure it is null. Each step runs only
// while the code is still 0, so the first error is the one returned.
VXResult SXUtils::createPreviewOnBackground(const QSize& size, VXImageRef image, VXImageRef* out,
                                            bool transparent) {
    if (!out) return kVXErrNullObject;
    *out = nullptr;
    if (!image) return kVXErrNullObject;
    // A zero or negative side becomes 1, so the preview is never empty.
    const int32_t width = std::max(1, size.width());
    const int32_t height = std::max(1, size.height());
    const VXRect bounds = VXImageGetBounds(image);
    VXRect area;
    // Takes a preview-sized rectangle at the image's own origin and keeps the part inside the
    // preview. For a 100 by 100 preview and an image origin of (20, 0), the area is 80 wide and
    // 100 high.
    if (!VXRectIntersect(VXRectMake(bounds.x, bounds.y, width, height), VXRectMake(0, 0, width, height),
                         &area))
        return kVXErrImageMode; // an image that lies wholly outside the preview
    const int32_t depth = VXImageGetDepth(image);
    const int32_t planes = VXImageGetNumPlanes(image);
    const int32_t space = VXImageGetColorSpaceType(image);
    const int32_t alpha = VXImageGetTransparency(image);

    VXImageOwner background, scaled, result;
    VXResult code =
        VXImageCreateWithParams2(area, depth, planes, space, alpha, kVXImageInterleaved, background.out());
    if (code == 0)
        code = transparent ? VXImageFillTransparent(background) : VXImageFillCheckerboard(background, 5);
    if (code == 0)
        code = VXImageCreateWithParams2(area, depth, planes, space, alpha, kVXImageInterleaved, scaled.out());
    // The whole image is scaled into the area, so its shape is kept only if the caller chose a
    // size of matching proportions.
    if (code == 0) code = VXImageBlit(image, bounds, scaled, area, kVXBlitAverage);
    if (code == 0)
        code = VXImageCreateWithParams2(VXRectMake(0, 0, width, height), depth, planes, space, alpha,
                                        kVXImageInterleaved, result.out());
    // Clears the parts that the centred area will not cover.
    if (code == 0) code = VXImageFill(result, 0);
    // The photo laid over the background, which then holds the preview.
    if (code == 0)
        code = VXEffectsBlendImagesWithOpacitiesAndMasks(scaled, 1.0f, nullptr, background, 1.0f, nullptr,
                                                         area, kVXBlendModeNormal);
    if (code == 0) {
        // Centres the area, rounding down: a width of 100 and an area of 80 give 10.25, so x is
        // 10, and a gap of 5 gives 2.
        const int32_t x = int32_t(((width - area.width) + 0.5) * 0.5);
        const int32_t y = int32_t(((height - area.height) + 0.5) * 0.5);
        code =
            VXImageBlit(background, area, result, VXRectMake(x, y, area.width, area.height), kVXBlitAverage);
    }
    if (code != 0) return code;
    *out = result.release();
    return 0;
}

// Aims at a long side of 2000 for smaller photos and 4000 for very large ones, with half size
// between. 3000 gives 0.667, 6000 gives 0.5 and so 3000 pixels, and 10000 gives 0.4.
double SXUtils::syncProxyScale(int32_t width, int32_t height) {
    const int32_t longSide = std::max(width, height);
    if (width <= 0 || height <= 0) return 0.5;
    double scale = 0.5;
    if (longSide < 4000)
        scale = 2000.0 / longSide;
    else if (longSide >= 8002)
        scale = 4000.0 / longSide;
    // Photos with a long side under 2000 would be enlarged: 1000 gives 2.0, which is cut to 1.0.
    return std::min(scale, 1.0);
}

void SXUtils::setSyncProxyRenderer(SyncProxyRenderer r) {
    std::lock_guard<std::mutex> lock(rendererLock());
    renderer() = std::move(r);
}

// The output is emptied first, so old data cannot pass for a result. A renderer must have been set
// beforehand, or the call returns "not supported".
VXResult SXUtils::createSyncProxyData(const VXExploreKey& key, int32_t threads, QByteArray* data) {
    if (!data) return VX_LOG_EVENT(kVXErrBadArgument);
    data->clear();
    VXExploreBaseItem* item = readItem(key);
    if (!item) return VX_LOG_EVENT(kVXErrNotFound);
    const bool photo = item->type() == kVXExploreItemPhoto || item->type() == kVXExploreItemVersion;
    // A reference into the item, so the scale has to be worked out before the item is released.
    const VXExploreMetadata& meta = item->metadata();
    // Without the photo's dimensions: half size.
    const double scale = photo ? syncProxyScale(meta.width, meta.height) : syncProxyScale(0, 0);
    item->Release();
    SyncProxyRenderer render;
    {
        // The renderer is copied under the lock and called after it is released. A long render
        // thus does not hold up other threads, and the slot may be replaced meanwhile.
        std::lock_guard<std::mutex> lock(rendererLock());
        render = renderer();
    }
    if (!render) return kVXErrNotSupported;
    const VXResult err = render(key, scale, threads, data);
    // Cancelling is a normal outcome, so it is returned but not logged.
    if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
    return err;
}

// Returns 0 on success and -1 when the product name or the folder is unknown, in which case *path
// is left untouched. A null path just tests whether the folder can be named.
int32_t SXUtils::getUserAppDataPath(QString* path) {
    const QString name = familyName();
    const VXQtPath folder =
        name.isEmpty() ? VXQtPath() : VXQtPathUtils::getUserAppDataPathForProduct(name, QString(), false);
    if (folder.isEmpty()) return -1;
    if (path) *path = folder.toString();
    return 0;
}

int32_t SXUtils::getSystemDataPath(QString* path) {
    const QString name = familyName();
    const VXQtPath folder = name.isEmpty() ? VXQtPath() : VXQtPathUtils::getSystemDataPathForProduct(name);
    if (folder.isEmpty()) return -1;
    if (path) *path = folder.toString();
    return 0;
}

// Goes from the ID to the product's name, then from that name and the version to the product whose
// settings are opened. Null means one of the lookups found nothing.
KMFSettings* SXUtils::createSettingsForProductVersion(int32_t productID, const QString& version) {
    VXProductRef byID = VXProductGetProductByID(productID);
    CFStringRef name = byID ? VXProductGetName(byID) : nullptr;
    if (!name) return nullptr;
    // An empty version is passed as null, not as an empty string. The created string belongs to
    // this method and is released once the lookup is done.
    CFStringRef text = version.isEmpty() ? nullptr : VXQtCreateCFString(version);
    VXProductRef product = VXProductGetProduct(name, text);
    if (text) CFRelease(text);
    return product ? KMFSettings::createForProduct(product) : nullptr;
}

void SXUtils::quitApplication() {
    QList<QMainWindow*> windows;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* main = qobject_cast<QMainWindow*>(w)) windows.append(main);
    if (SXSettings::hasSharedInstance() && SXSettings::sharedInstance()->leaveOpenAfterConduitCompletes()) {
        // Minimised once the hand-off's reply has gone out.
        QTimer::singleShot(250, QCoreApplication::instance(), [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* main = qobject_cast<QMainWindow*>(w)) main->showMinimized();
        });
        return;
    }
    // Closing the main window runs the application's own quit path (which
    // refuses while work is under way); without one the event loop ends.
    if (windows.isEmpty()) {
        // Queued, so the caller finishes its work and returns before the application starts to
        // quit.
        QMetaObject::invokeMethod(QCoreApplication::instance(), "quit", Qt::QueuedConnection);
        return;
    }
    // Also queued, and Qt drops the call for a window destroyed before its turn, so closing one
    // window may safely delete another.
    for (QMainWindow* w : windows)
        QMetaObject::invokeMethod(w, "close", Qt::QueuedConnection);
}

int32_t SXUtils::bringLightroomToFront() {
    VXLogWithParams(kVXLogInfo, "SXUtils", 0,
                    "SXUtils::bringLightroomToFront: the catalog application has no window on this desktop.");
    return 0;
}
