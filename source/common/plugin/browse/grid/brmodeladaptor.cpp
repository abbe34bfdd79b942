// The browse model: construction, scenes, labels, badges, the key map and
// the fetch requests. The cell-image lookup is in brmodeladaptorlookup.cpp.

#include "brmodeladaptor.h"

#include <algorithm>
#include <cmath>

#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QThread>

#include "brmodeladapterpreviewthread.h"
#include "brsearchadvancedcmd.h"
#include "SXPhotoBuilder.h"
#include "SXStackDocBuilder.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/IVXExploreWatcher.h"
#include "vx/framework/VXConfig.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreLensCorrection.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXImageCacheDisk.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcParams.h"
#include "vx/os/VXVolumes.h"
#include "vx/widgets/browser/TessolBrowserCache.h"
#include "vx/widgets/browser/TessolBrowserRenderContext.h"
#include "vx/widgets/browser/TessolBrowserSerialModel.h"

namespace {

// Tells whether err is a failure and logs it on the way. A cancelled call still returns true, so
// the caller takes its error path, but it leaves no log entry.
bool loggedFailure(VXResult err, const char* file, int line) {
    if (err != kVXNoErr && err != kVXErrCancelled) VXLogEvent(err, file, line);
    return err != kVXNoErr;
}

VXResult loggedCode(VXResult err, const char* file, int line) {
    loggedFailure(err, file, line);
    return err;
}
// A macro, so that the file and line logged are those of the check and not of the helper. The
// argument is evaluated once, so a call may stand inside it.
#define BR_FAILED(err) loggedFailure((err), __FILE__, __LINE__)
// The code itself, logged as BR_FAILED logs it.
#define BR_LOGGED(err) loggedCode((err), __FILE__, __LINE__)

// The placeholder artwork: a rounded frame with a crossed picture (photos)
// or a crossed film strip (videos), drawn once at construction.
QImage drawUnavailable(bool video) {
    QImage img(256, 192, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before anything is painted.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 150, 150), 6));
    p.setBrush(QColor(70, 70, 70));
    p.drawRoundedRect(QRectF(8, 8, 240, 176), 14, 14);
    if (video) {
        p.setBrush(QColor(150, 150, 150));
        // Film holes start at x 24 and repeat every 28 up to 220, eight in each row; the last ends
        // at 232, inside the frame's right edge at 248.
        for (int x = 24; x < 240; x += 28) {
            p.drawRect(QRectF(x, 16, 12, 10));
            p.drawRect(QRectF(x, 166, 12, 10));
        }
    } else {
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(90, 76), 16, 16);
        QPolygonF hill;
        hill << QPointF(40, 160) << QPointF(110, 96) << QPointF(160, 140) << QPointF(190, 116)
             << QPointF(220, 160);
        p.drawPolyline(hill);
    }
    p.setPen(QPen(QColor(210, 70, 60), 10, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(60, 40), QPointF(196, 152));
    p.drawLine(QPointF(196, 40), QPointF(60, 152));
    return img;
}

QImage drawFolder() {
    QImage img(256, 192, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(214, 170, 72));
    p.drawRoundedRect(QRectF(20, 30, 90, 30), 8, 8);
    p.setBrush(QColor(232, 190, 90));
    // Painted after the tab, which spans y 30 to 60; the body starts at 46 and covers the tab's
    // rounded lower edge.
    p.drawRoundedRect(QRectF(20, 46, 216, 126), 10, 10);
    return img;
}

QImage drawBadge(const QColor& color) {
    QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(2, 9, 28, 19), 3, 3);
    p.drawRect(QRectF(2, 6, 12, 5));
    return img;
}

// A drive: a flat box with a light.
QImage drawDriveBadge() {
    QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 124, 132));
    p.drawRoundedRect(QRectF(2, 10, 28, 14), 3, 3);
    p.setBrush(QColor(90, 210, 110));
    p.drawEllipse(QPointF(24, 17), 2.5, 2.5);
    return img;
}

} // namespace

// Draws the artwork, takes the services and starts the fetch thread. Null arguments mean the
// shared instances, and those may be null too, so both service members are tested before use
// elsewhere. The order matters towards the end: the serial model exists before the thread that
// reads it, and the listener is added last, when the members its callbacks use are in place.
BRModelAdaptor::BRModelAdaptor(VXExploreService* catalog, VXPreviewSvc* previews)
    : TessolBrowserModel(nullptr) {
    mFolderBadge = drawBadge(QColor(214, 170, 72));
    mFavoriteFolderBadge = drawBadge(QColor(230, 140, 40));
    mHardDriveBadge = drawDriveBadge();
    mAlbumBadge = drawBadge(QColor(90, 150, 220));
    mSmartAlbumBadge = drawBadge(QColor(150, 110, 210));
    mFolderImage = drawFolder();
    mImageUnavailable = drawUnavailable(false);
    mVideoUnavailable = drawUnavailable(true);

    mExploreService = catalog ? catalog : VXExploreService::sharedInstance();
    // The reference taken here is given back in the destructor, whether the service was passed in
    // or is the shared one.
    if (mExploreService) mExploreService->AddRef();
    mPreviewSvc = previews ? previews : VXPreviewSvc::sharedInstance();
    if (mPreviewSvc) mPreviewSvc->AddRef();
    const QSize magic = mPreviewSvc ? mPreviewSvc->magicPreviewSize() : QSize();
    // Without a usable size from the preview service the thumbnails are asked for at 830 by
    // kPreviewSide.
    mThumbnailSize = magic.isValid() && !magic.isEmpty() ? magic : QSize(830, kPreviewSide);
    mSerialModel = new TessolBrowserSerialModel();
    // Runs at once but sleeps until the first enqueue, and nothing is queued during construction,
    // so the state machine set below is there before queuePreviewImpl needs it.
    mPreviewThread = new BRModelAdapterPreviewThread(this);
    if (mPreviewSvc)
        mNimbrelStateMachine = mPreviewSvc->getStateMachine(QStringLiteral("Nimbrel"), QString());
    mPreviewsPaused.store(0);
    mKeyMapGeneration.store(0);
    if (mPreviewSvc) mPreviewSvc->addListener(this);
}

BRModelAdaptor::~BRModelAdaptor() {
    // The background metadata reads write into this adaptor's members, some
    // of which are destroyed before the pool itself would wait for them.
    stopCatalogRequests();
    if (mPreviewSvc) mPreviewSvc->removeListener(this);
    if (mPreviewThread) {
        // Stopped before the members below are released: a request being served uses the serial
        // model, the cache parameters, the browser cache and both services.
        mPreviewThread->stop();
        delete mPreviewThread;
        mPreviewThread = nullptr;
    }
    if (mImageCacheParams) mImageCacheParams->Release();
    if (mAltImageCacheParams) mAltImageCacheParams->Release();
    delete mSerialModel;
    if (mSearchNode) mSearchNode->Release();
    if (mBrowserCache) mBrowserCache->Release();
    if (mExploreService) mExploreService->Release();
    if (mPreviewSvc) mPreviewSvc->Release();
}

// The one way this class reads a single item for its lookups. On success the caller owns a
// reference and must Release it. The result can be null with kVXNoErr, so callers test both the
// code and the pointer.
VXResult BRModelAdaptor::readItem(const VXExploreKey& key, uint32_t flags, VXExploreBaseItem** item) const {
    *item = nullptr;
    if (!mExploreService) return kVXErrNullObject;
    return mExploreService->readCopy(key, flags, item);
}

void BRModelAdaptor::previewReady(const VXExploreKey& key, int32_t) {
    notifyItemChanged(key);
}

// A failure is announced just like a success, because the cell has to be drawn again in either
// case.
void BRModelAdaptor::previewFailed(const VXExploreKey& key, const VXQtPath&, VXResult) {
    notifyItemChanged(key);
}

// Tells the views that a photo's cell needs drawing. The key is captured by value since the
// caller's may be gone when the call runs, and with this object as context Qt drops a call still
// waiting when the model is destroyed. The key map is looked up inside the queued call, so it
// reflects the map at that later time.
void BRModelAdaptor::notifyItemChanged(const VXExploreKey& key) {
    // Service threads: the signals go out on the model's own thread.
    QMetaObject::invokeMethod(
        this,
        [this, key] {
            emit itemChanged(key);
            emit modelItemChanged(key);
            // A container the photo stands for is redrawn too.
            const VXExploreKey container = sourceKeyFor(key);
            if (container.isValid()) emit modelItemChanged(container);
        },
        Qt::QueuedConnection);
}

// ---- Set-up ------------------------------------------------------------

bool BRModelAdaptor::groupRawPlusJpg() {
    // Without a callback the answer is no grouping.
    return mGroupRawPlusJpg && mGroupRawPlusJpg();
}

// Hands out the stored search with a reference for the caller, who must Release it, as createScene
// does. A node is made on first use, so the result is not null.
VXExploreSearchNode* BRModelAdaptor::searchNode() {
    if (!mSearchNode) {
        mSearchNode = new VXExploreSearchNode();
        mSearchNode->leftParams().setGroupRawPlusJpg(groupRawPlusJpg());
    }
    mSearchNode->AddRef();
    return mSearchNode;
}

void BRModelAdaptor::setSearchNode(VXExploreSearchNode* node) {
    // The new node is referenced before the old one is released, so passing the node already held
    // does not destroy it. The two cache parameter setters below rely on the same order.
    if (node) node->AddRef();
    if (mSearchNode) mSearchNode->Release();
    mSearchNode = node;
    // The current grouping choice overrides whatever the incoming node carried, and it is written
    // into the caller's node, which is shared and not copied.
    if (mSearchNode) mSearchNode->leftParams().setGroupRawPlusJpg(groupRawPlusJpg());
}

void BRModelAdaptor::setBrowserCache(TessolBrowserCache* cache) {
    if (cache) cache->AddRef();
    TessolBrowserCache* old = nullptr;
    {
        // The fetch thread takes its own reference under the same lock.
        QMutexLocker lock(&mBrowserCacheLock);
        old = mBrowserCache;
        mBrowserCache = cache;
    }
    // Released after the lock is let go, so that a last reference does not run the cache's
    // destruction while the fetch thread waits for the lock.
    if (old) old->Release();
}

void BRModelAdaptor::setImageCacheParams(VXImageCacheParams* params) {
    if (params) params->AddRef();
    if (mImageCacheParams) mImageCacheParams->Release();
    mImageCacheParams = params;
}

void BRModelAdaptor::setAltImageCacheParams(VXImageCacheParams* params) {
    if (params) params->AddRef();
    if (mAltImageCacheParams) mAltImageCacheParams->Release();
    mAltImageCacheParams = params;
}

VXImageCacheCollection* BRModelAdaptor::createCacheCollection(const VXExploreKey& key,
                                                              VXExploreBaseItem* item) {
    // No cloud-sync caches in this build: their parameters stay null.
    return VXImageCacheCollection::createCacheCollection(mExploreService, mAltImageCacheParams,
                                                         mImageCacheParams, nullptr, key, item);
}

void BRModelAdaptor::setShowFolderPreviews(bool on) {
    if (on == mShowFolderPreviews) return;
    mShowFolderPreviews = on;
    // Turning previews off empties the key map, so notifyItemChanged no longer finds a container
    // to redraw with a photo. Turning them on fills nothing here; the map grows as mapKey and
    // discoverPreviewKey run.
    if (!on) {
        QMutexLocker lock(&mKeyMapLock);
        mKeyMap.clear();
        mKeyMapGeneration.store(0);
    }
}

// ---- Base model questions ------------------------------------------------

void BRModelAdaptor::clearLocalResizedImageCache() {
    if (mBrowserCache) mBrowserCache->clear();
}

void BRModelAdaptor::removeFromLocalResizedImageCache(const VXExploreKey& key) {
    if (mBrowserCache) mBrowserCache->remove({key});
}

bool BRModelAdaptor::isContainer(const VXExploreKey& key) {
    QMutexLocker lock(&mContainerLock);
    // Answers from what noteItem and setContainer have recorded and not from the catalog, so a key
    // not yet noted is no container.
    return mContainers.count(key) > 0;
}

// The item's type, or 0 when the key is invalid or the item cannot be read. Only a successful read
// is remembered, so a failed one is tried again at the next call. The cache is emptied by
// createScene and resetSceneState and moved by rekey.
int32_t BRModelAdaptor::getTypeByID(const VXExploreKey& key) {
    if (!mExploreService || !key.isValid()) return 0;
    auto it = mTypeCache.constFind(key);
    if (it != mTypeCache.constEnd()) return it.value();
    VXExploreBaseItem* item = nullptr;
    if (BR_FAILED(readItem(key, kReadFlags, &item)) || !item) return 0;
    const int32_t type = item->type();
    item->Release();
    mTypeCache.insert(key, type);
    return type;
}

// Records what later lookups ask about an item: its type for getTypeByID and, for types 1, 3 and
// 5, that it is a container. A containerPreviewType below 2 counts as 1. Both callers here pass 1,
// so a preview photo is looked for just when mShowFirstSubPhoto is on and the item is a container
// that is no Nimbrel object.
void BRModelAdaptor::noteItem(VXExploreBaseItem* item, int32_t containerPreviewType) {
    // Catalogued folders carry a preview photo; a container that has none
    // gets one discovered when first-sub-photo previews are on.
    int32_t effective = containerPreviewType >= 2 ? containerPreviewType : 1;
    const int32_t type = item->type();
    if (type == 1 || type == 3 || type == 5) {
        {
            // Held for the insert alone: discoverPreviewKey below reads the catalog and takes the
            // key map's lock.
            QMutexLocker lock(&mContainerLock);
            mContainers.insert(item->key());
        }
        if (mShowFirstSubPhoto && !item->isNimbrelObject()) effective = 2;
    }
    if (effective == 2) discoverPreviewKey(item);
    mTypeCache.insert(item->key(), type);
}

// Searches below a key and builds one cell for each result of a known kind. Without a catalog it
// returns kVXNoErr and a null scene, so the caller must test the pointer. A read that fails midway
// ends the walk, and the scene then comes back with the cells made so far together with the error
// code.
VXResult BRModelAdaptor::createScene(const VXExploreKey& key, TessolBrowserControllerScene** scene) {
    *scene = nullptr;
    if (!mExploreService) return kVXNoErr;
    VXExploreSearchNode* base = searchNode();
    // The stored search serves as a template: the parent is set on a copy, so one folder's key
    // does not stay behind in the next search.
    VXExploreSearchNode* node = base->deepCopy();
    base->Release();
    VXExploreSortParams sort = sortParams();
    node->setParent(key);
    sort.setParentViewKey(key);
    VXExploreResultView* view = nullptr;
    VXResult err = mExploreService->searchAdvancedSync(node, sort, &view);
    node->Release();
    if (BR_FAILED(err)) {
        if (view) view->Release();
        return err;
    }
    {
        // From here on the last scene's state is dropped. This waits until the search has
        // succeeded, so a failed one leaves the maps matching the scene still shown.
        QMutexLocker lock(&mContainerLock);
        mContainers.clear();
    }
    mTypeCache.clear();
    {
        QMutexLocker lock(&mKeyMapLock);
        mKeyMap.clear();
        mKeyMapGeneration.store(0);
    }
    auto* s = new TessolBrowserControllerScene();
    *scene = s;
    // The search finds the photos of the folder; its sub-folders come first.
    QList<VXExploreKey> keys;
    // When the sub-folders cannot be listed the scene still shows the photos found.
    if (mExploreService->childFolders(key, &keys) != kVXNoErr) keys.clear();
    if (view) keys += view->keys();
    for (const VXExploreKey& k : keys) {
        VXExploreBaseItem* item = nullptr;
        err = readItem(k, 0, &item);
        if (BR_FAILED(err)) break;
        if (!item) continue;
        noteItem(item, 1);
        TessolBrowserModelItem* gridItem = nullptr;
        // Type 5 and unknown types get no cell, though noteItem has already recorded them.
        switch (item->type()) {
        case 1:
            gridItem = new TessolBrowserModelItemFolder();
            break;
        case 2:
        case 6:
        case 7:
            gridItem = new TessolBrowserModelItemFile();
            break;
        case 3:
            gridItem = new TessolBrowserModelItemAlbum();
            break;
        default:
            break;
        }
        if (gridItem) {
            gridItem->setKey(item->key());
            s->push_back(gridItem);
            gridItem->Release();
        }
        item->Release();
    }
    if (view) view->Release();
    return err;
}

// Finds the parent through its guid. An unreadable item, an empty guid and a parent the catalog
// does not know all give an invalid key.
VXExploreKey BRModelAdaptor::parent(const VXExploreKey& key) {
    VXExploreBaseItem* item = nullptr;
    if (readItem(key, kReadFlags, &item) != kVXNoErr || !item) return {};
    VXExploreKey parentKey;
    const QString guid = item->parentGuid();
    item->Release();
    // The catalog pointer needs no test here: readItem fails without one.
    if (!guid.isEmpty()) mExploreService->keyForGuid(guid, &parentKey);
    return parentKey;
}

VXExploreKey BRModelAdaptor::getObjectIDByPath(const VXQtPath& path) {
    VXExploreKey key;
    if (mExploreService && !path.toString().isEmpty()) mExploreService->keyFromPath(path, &key);
    return key;
}

VXQtPath BRModelAdaptor::getObjectPathByID(const VXExploreKey& key) {
    VXQtPath path;
    if (!mExploreService) return path;
    const VXResult err = mExploreService->pathForKey(key, &path);
    // Not being found is an ordinary answer and stays out of the log. The caller receives just the
    // path in either case and cannot tell the reasons apart.
    if (err != kVXErrNotFound) BR_FAILED(err);
    return path;
}

QString BRModelAdaptor::getTooltipByID(const VXExploreKey& key) {
    VXExploreBaseItem* item = nullptr;
    if (readItem(key, kReadFlags, &item) != kVXNoErr || !item) return {};
    QString text;
    {
        // The path is read under the item's lock; the text is a copy, so it stays valid after the
        // item is released.
        QMutexLocker lock(item->itemLock());
        text = item->path().toString();
    }
    item->Release();
    return text;
}

// Picks the corner badge by item type. Within type 1 the order decides: a catalogued folder that
// is also a volume root gets the drive badge. Photos and items that cannot be read get a null
// image.
QImage BRModelAdaptor::overlayForItem(const VXExploreKey& key) {
    VXExploreBaseItem* item = nullptr;
    if (readItem(key, kReadFlags, &item) != kVXNoErr || !item) return {};
    const int32_t type = item->type();
    if (auto* folder = dynamic_cast<VXExploreFolder*>(item); folder && type == 1) {
        // A volume first, then a catalogued folder. Cloud-drive folders get
        // no badge of their own: no cloud-drive service is known here.
        const bool volume = VXVolumes::isVolumeRoot(folder->path().toString());
        // Both answers are taken before Release, after which the folder may no longer exist.
        const bool catalogued = folder->catalog();
        item->Release();
        if (volume) return mHardDriveBadge;
        if (catalogued) return mFavoriteFolderBadge;
        return mFolderBadge;
    }
    item->Release();
    if (type == 1) return mFolderBadge;
    if (type == 3) return mAlbumBadge;
    if (type == 5) return mSmartAlbumBadge;
    return {};
}

namespace {

// The catalog keeps exposure texts as the files show them ("1/250 s",
// "f/5.6", "ISO 200"); the labels want the bare values.
QString bareShutter(QString text) {
    // "1/250 s" becomes "1/250". A text without the trailing unit is only trimmed.
    text = text.trimmed();
    if (text.endsWith(QLatin1String(" s"))) text.chop(2);
    return text;
}
// "f/5.6" gives 5.6 with ok true. An empty or unreadable text gives 0 with ok false, so callers
// must test ok and not the number.
double apertureValue(QString text, bool* ok) {
    text = text.trimmed();
    if (text.startsWith(QLatin1String("f/"), Qt::CaseInsensitive)) text = text.mid(2);
    return text.toDouble(ok);
}
QString bareIso(QString text) {
    return text.remove(QStringLiteral("ISO"), Qt::CaseInsensitive).trimmed();
}

// Builds the text for one metadata label code. With "1/250 s", "f/5.6" and "ISO 200", code 15
// gives "1/250 @ f/5.6" and code 16 gives "1/250 @ 5.6 200". The formats differ for whole stops:
// an aperture of 2 reads 2.0 in codes 15 and 19 but 2 in code 16. Without a readable aperture code
// 19 is empty, while 15 and 16 keep their separators.
QString metadataLabel(const VXExploreMetadataProperties& m, int32_t type) {
    bool ok = false;
    switch (type) {
    case 9:
        return m.captureDate.isValid() ? QLocale().toString(m.captureDate, QLocale::ShortFormat) : QString();
    case 11:
        return m.description;
    case 12:
        return m.copyright;
    case 13:
        return m.sublocation;
    case 14:
        return m.artists.join(QStringLiteral(", "));
    case 15: {
        const double f = apertureValue(m.apertureString, &ok);
        return QStringLiteral("%1 @ f/%2")
            .arg(bareShutter(m.shutterSpeed), ok ? QString::number(f, 'f', 1) : QString());
    }
    case 16: {
        const double f = apertureValue(m.apertureString, &ok);
        return QStringLiteral("%1 @ %2 %3")
            .arg(bareShutter(m.shutterSpeed), ok ? QString::number(f, 'g') : QString(), bareIso(m.iso));
    }
    case 17:
        return bareIso(m.iso);
    case 18:
        return bareShutter(m.shutterSpeed);
    case 19: {
        const double f = apertureValue(m.apertureString, &ok);
        return ok ? QStringLiteral("f/%1").arg(QString::number(f, 'f', 1)) : QString();
    }
    case 20:
        return m.model;
    case 21:
        return m.lensModel;
    case 22:
        return m.title;
    case 23:
        return QStringLiteral("%1x%2").arg(m.width).arg(m.height);
    default:
        return QString(); // 24: the catalog keeps no duration
    }
}

} // namespace

// Returns the caption text for a cell. The code is the numeric value of type: 9 and 11 to 24 come
// from the metadata record and are empty when the item has none; the others come from the item
// itself. An unreadable item gives an empty text, so a cell is drawn without a caption.
QString BRModelAdaptor::labelForItem(const VXExploreKey& key, TessolBrowserLabelType type) {
    VXExploreBaseItem* item = nullptr;
    const VXResult err = readItem(key, kReadFlags, &item);
    if (err != kVXNoErr) {
        VXLogMessage("BRModelAdaptor::labelForItem() failed: %d.\n", err);
        return {};
    }
    if (!item) return {};
    QString text;
    const int32_t code = int32_t(type);
    if (code == 9 || (code >= 11 && code <= 24)) {
        VXExploreMetadataCopy* metadata = item->metadataCopy();
        if (metadata) {
            text = metadataLabel(metadata->properties(), code);
            // metadataCopy hands out a reference that must be given back, apart from the item's
            // own.
            metadata->Release();
        }
        item->Release();
        return text;
    }
    {
        QMutexLocker lock(item->itemLock());
        const VXQtPath path = item->path();
        switch (code) {
        case 1:
            text = item->guid();
            break;
        case 2:
        case 10:
            break;
        case 3:
            // A folder shown inside a virtual folder (the chooser's Extras)
            // goes by the name that folder gives it.
            text = item->alternateName().isEmpty() ? item->name() : item->alternateName();
            break;
        case 4:
            text = item->alternateName().isEmpty() ? path.baseName() : item->alternateName();
            break;
        case 5:
            text = path.extension();
            break;
        case 6:
            // The name of the folder holding the file: "/a/b/c.jpg" gives the path "/a/b" and from
            // it "b".
            text = QFileInfo(QFileInfo(path.toString()).path()).fileName();
            break;
        default:
            text = QStringLiteral("TBD");
            break;
        }
    }
    item->Release();
    return text;
}

void BRModelAdaptor::deactivate() {
    // Drops the waiting requests only; one the fetch thread has already taken is still served.
    if (mPreviewThread) mPreviewThread->clearQueue();
    clearRequestTimes();
}

// ---- Serials -------------------------------------------------------------

int32_t BRModelAdaptor::makeSerial(const QString& guid) {
    return mSerialModel->makeSerial(guid);
}

int32_t BRModelAdaptor::serial(const QString& guid) const {
    return mSerialModel->serial(guid);
}

int32_t BRModelAdaptor::serialForKey(const VXExploreKey& key) {
    QString guid;
    // 0 stands for a key whose guid the catalog cannot give.
    if (!mExploreService || mExploreService->guidForKey(key, &guid) != kVXNoErr) return 0;
    return mSerialModel->serial(guid);
}

// ---- Key map ---------------------------------------------------------------

void BRModelAdaptor::mapKey(const VXExploreKey& container, const VXExploreKey& photo) {
    if (!container.isValid() || !photo.isValid()) return;
    QMutexLocker lock(&mKeyMapLock);
    // A container may stand for several photos, so the photo is appended to its list and replaces
    // nothing.
    mKeyMap[container].append(photo);
    mKeyMapGeneration.fetch_add(1);
}

QList<VXExploreKey> BRModelAdaptor::mappedKeys(const VXExploreKey& container) const {
    QMutexLocker lock(&mKeyMapLock);
    return mKeyMap.value(container);
}

// Finds the container a photo stands for by walking the whole map, since the map is keyed the
// other way round. The cost grows with the number of mapped photos. If several containers list the
// photo, which one is returned depends on the hash order.
VXExploreKey BRModelAdaptor::sourceKeyFor(const VXExploreKey& photo) const {
    QMutexLocker lock(&mKeyMapLock);
    for (auto it = mKeyMap.cbegin(); it != mKeyMap.cend(); ++it)
        if (it.value().contains(photo)) return it.key();
    return {};
}

QList<VXExploreKey> BRModelAdaptor::allMappedKeys() const {
    QMutexLocker lock(&mKeyMapLock);
    // Lists are joined as they are, so a photo mapped under two containers appears twice.
    QList<VXExploreKey> all;
    for (auto it = mKeyMap.cbegin(); it != mKeyMap.cend(); ++it)
        all += it.value();
    return all;
}

void BRModelAdaptor::forgetMappedKeys(const VXExploreKey& container) {
    if (!container.isValid()) return;
    QMutexLocker lock(&mKeyMapLock);
    mKeyMap.remove(container);
    // The generation moves even when the container had no entry; it counts calls that may have
    // changed the map, not actual differences.
    mKeyMapGeneration.fetch_add(1);
}

// Finds a photo to stand for a container and enters it in the key map. A folder that already names
// a preview photo answers at once. Otherwise the tree below is walked breadth first, looking at
// all direct children but following only the first child of each one that is no photo. An invalid
// key means nothing was found, and then nothing is recorded.
VXExploreKey BRModelAdaptor::discoverPreviewKey(VXExploreBaseItem* container) {
    if (!mExploreService || !container) return {};
    // Bounds the walk by the number of child containers opened: at most 6 for a Nimbrel object and
    // 300 for others.
    const int32_t limit = container->isNimbrelObject() ? 6 : 300;
    VXExploreKey found;
    auto* folder = dynamic_cast<VXExploreFolder*>(container);
    if (folder && folder->previewPhoto().isValid()) {
        found = folder->previewPhoto();
    } else {
        QList<VXExploreKey> list;
        VXResult err = mExploreService->getChildren(container->key(), &list);
        // These two outcomes are left out of the log, and as nothing is recorded a later call
        // looks again.
        if (err == kVXErrCancelled || err == kVXErrNotSupported) return {};
        if (BR_FAILED(err)) return {};
        int32_t steps = 0;
        while (!list.isEmpty() && steps < limit) {
            const VXExploreKey next = list.takeFirst();
            VXExploreBaseItem* child = nullptr;
            err = readItem(next, kReadFlags, &child);
            if (BR_FAILED(err)) break;
            if (!child) continue;
            const int32_t t = child->type();
            if (t == 2 || t == 6 || t == 7) {
                found = child->key();
                child->Release();
                break;
            }
            QList<VXExploreKey> childList;
            err = mExploreService->getChildren(next, &childList);
            child->Release();
            if (err == kVXErrNotSupported) continue; // not ready yet: not counted
            ++steps;
            if (BR_FAILED(err)) break;
            // The first grandchild goes to the end of the list. With children A and B, both
            // folders, opening A leaves B, A1, so B is looked at before anything deeper.
            if (!childList.isEmpty()) list.append(childList.first());
        }
        if (found.isValid() && folder) {
            {
                // The lock covers the change alone and is let go before the catalog writes the
                // folder.
                QMutexLocker lock(folder->itemLock());
                folder->setPreviewPhoto(found);
            }
            // Stored in the catalog so that the next call takes the short way above. A failed
            // write is logged but does not spoil the result, which is still used for this session.
            BR_FAILED(mExploreService->update(folder, kVXExploreWriteFolder, QString()));
        }
    }
    if (found.isValid()) {
        QMutexLocker lock(&mKeyMapLock);
        mKeyMap[container->key()].append(found);
        mKeyMapGeneration.fetch_add(1);
    }
    return found;
}

void BRModelAdaptor::setContainer(const VXExploreKey& key, bool on) {
    QMutexLocker lock(&mContainerLock);
    if (on)
        mContainers.insert(key);
    else
        mContainers.erase(key);
}

// Moves what is known about an item to its new key, for both the container set and the type cache.
// A key that was in neither leaves both unchanged.
void BRModelAdaptor::rekey(const VXExploreKey& oldKey, const VXExploreKey& newKey) {
    QMutexLocker lock(&mContainerLock);
    if (mContainers.erase(oldKey)) mContainers.insert(newKey);
    auto it = mTypeCache.find(oldKey);
    if (it != mTypeCache.end()) {
        mTypeCache.insert(newKey, it.value());
        mTypeCache.remove(oldKey);
    }
}

// ---- Fetching ----------------------------------------------------------------

QString BRModelAdaptor::previewQuality() const {
    return QStringLiteral("accurate");
}

// Turns the size a picture is drawn at into a square thumbnail size in device pixels. A ratio
// below 1 counts as 1; a 200x150 picture at ratio 1.5 has a long side of 300.
QSize BRModelAdaptor::thumbnailSizeForCell(const QSize& picture, qreal ratio) {
    const int32_t longSide =
        int32_t(std::ceil(std::max(picture.width(), picture.height()) * std::max(1.0, ratio)));
    // Rounded up to a whole number of steps, so that cells of nearly the same size share one
    // thumbnail size. If the step were 64, a long side of 200 would give (200 + 63) / 64 = 4
    // steps, so 256. An empty picture counts as 1 pixel.
    int32_t side = (std::max(1, longSide) + kThumbnailStep - 1) / kThumbnailStep * kThumbnailStep;
    // At least two steps and at most kPreviewSide, whatever the cell asks for.
    side = std::clamp(side, 2 * kThumbnailStep, kPreviewSide);
    return QSize(side, side);
}

QSize BRModelAdaptor::requestedSize() const {
    // The larger size is used only when it is large enough both ways. With thumbnails of 800x600,
    // an mHqSize of 2000x500 falls short in height and gives 800x600.
    if (mHqSize.width() < mThumbnailSize.width() || mHqSize.height() < mThumbnailSize.height())
        return mThumbnailSize;
    return mHqSize;
}

// Queues a photo, version or video for the fetch thread. Null items and other types are passed
// over without an error, and kVXNoErr says nothing about the thumbnail itself, which arrives later
// through previewReady or previewFailed.
VXResult BRModelAdaptor::queueThumbnail(VXExploreBaseItem* item, const QSet<QString>& transforms,
                                        TessolBrowserRenderContext* renderContext) {
    if (!item) return kVXNoErr;
    const int32_t t = item->type();
    if (t != 2 && t != 6 && t != 7) return kVXNoErr;
    QString name;
    {
        // Only the name is read under the item's lock, which is let go before enqueue takes the
        // queue's.
        QMutexLocker lock(item->itemLock());
        name = item->name();
    }
    mPreviewThread->enqueue(item->key(), mThumbnailSize, transforms, renderContext, true, name, false);
    return kVXNoErr;
}

// Returns the picture at hand for a cell and queues a request when there is none, when it is older
// than the photo, or when queueAlways asks for it. With a cached picture of serial 3 and a photo
// at serial 4, the old picture is returned and a new one requested. valid turns false only for a
// corrupt photo; an item that cannot be read gives null with valid true and serial 0.
VXImageRef BRModelAdaptor::loadThumbnail(const VXExploreKey& key, const QSize& size,
                                         TessolBrowserRenderContext* renderContext, bool queueAlways, int32_t,
                                         bool* valid, int32_t* serialOut) {
    *serialOut = 0;
    *valid = true;
    VXExploreBaseItem* item = nullptr;
    if (BR_FAILED(readItem(key, kReadFlags, &item)) || !item) return nullptr;
    auto* photo = dynamic_cast<VXExplorePhoto*>(item);
    // Returns before the request is queued, so that drawing an unreadable photo does not ask for
    // it again.
    if (photo && photo->corrupt()) {
        *valid = false;
        item->Release();
        return nullptr;
    }
    *serialOut = mSerialModel->serial(item->guid());
    item->Release();
    VXImageRef image = nullptr;
    bool outOfDate = false;
    VXPreviewSvcEntry* entry = mPreviewSvc ? mPreviewSvc->checkCacheCopy(key) : nullptr;
    if (entry) {
        QString preset;
        int32_t imageSerial = 0;
        const QString profile = renderContext ? renderContext->displayProfile() : QString();
        // A cell that drops its picture while the photo's new rendering is
        // made stays an empty cell until something redraws it: the older
        // picture stays until the new one replaces it.
        outOfDate = entry->getMostRecentPreviewCopy(profile, &image, &preset, &imageSerial) &&
                    imageSerial < *serialOut;
        entry->Release();
    }
    // The entry's reference is already given back; the pointer is only compared with null here.
    if (!entry || queueAlways || outOfDate)
        mPreviewThread->enqueue(key, size, {}, renderContext, false, QString(), false);
    return image;
}

// Tells whether a photo's edit settings follow the match reference. A photo without settings, or
// with settings that are no readable archive, gives false and no error. Any other failure is
// returned with out still false.
VXResult BRModelAdaptor::followsMatchReference(const QString& guid, bool* out) {
    *out = false;
    CFDataRef settings = nullptr;
    if (VXResult err = SXStackDocBuilder::editSettingsForGuid(guid, &settings)) return err; // logged there
    if (!settings) return kVXNoErr;
    // Takes over the settings' reference, so that the returns below release it.
    CFRef<CFDataRef> held(settings);
    bool follows = true;
    const VXResult err = SXPhotoBuilder::loadStackDocCtrlr(settings, &follows); // logged there
    // Settings that are no edit-stack archive follow no reference of its.
    if (err == kVXErrUnreadable) return kVXNoErr;
    if (!err) *out = follows;
    return err;
}

// Fills out with the correction data for the item's lens. Empty data with kVXNoErr means there is
// nothing to correct: no item, no metadata, or the setting turned off.
VXResult BRModelAdaptor::lensCorrectionFor(VXExploreBaseItem* item, QByteArray* out) const {
    out->clear();
    // The preview service keeps the "ApplyLensCorrectionToRaw" setting.
    if (!item || !item->hasMetadata() || !VXPreviewSvc::applyLensCorrection()) return kVXNoErr;
    const VXResult err = VXExploreMetadataCreateLensCorrectionData(item->metadata(), out);
    BR_FAILED(err);
    return err;
}

// Serves one request, on the fetch thread and outside the queue's lock. It builds the job's
// parameters from the catalog item, asks the preview service for an entry, and then either sends a
// finished picture to the browser cache for resizing or makes the state machine run again. The
// size argument is unused; requestedSize decides. Invalid keys, items that are no photos and items
// without a path end quietly with kVXNoErr.
VXResult BRModelAdaptor::queuePreviewImpl(const VXExploreKey& key, const QSize&,
                                          const QSet<QString>& transforms,
                                          TessolBrowserRenderContext* renderContext, bool forFolder,
                                          const QString& ref, bool resetFSM) {
    if (!key.isValid() || !mPreviewSvc) return kVXNoErr;
    VXExploreBaseItem* item = nullptr;
    VXResult err = readItem(key, kReadFlags, &item);
    if (BR_FAILED(err)) return err;
    if (!item) return kVXNoErr;
    const int32_t t = item->type();
    if (t != 2 && t != 6 && t != 7) {
        item->Release();
        return kVXNoErr;
    }
    VXQtPath path = item->path();
    // A version is read from the file of the photo it was made from.
    if (t == kVXExploreItemVersion && path.isEmpty())
        if (mExploreService) mExploreService->pathForKey(key, &path);
    if (path.toString().isEmpty()) {
        item->Release();
        return kVXNoErr;
    }
    // Read once and used twice: it goes into the job's parameters and is compared below with the
    // serial of the picture found.
    const int32_t itemSerial = mSerialModel->serial(item->guid());
    // An unreadable file that has not changed since it last failed is not
    // asked for again.
    auto* photo = dynamic_cast<VXExplorePhoto*>(item);
    if (photo && photo->corrupt()) {
        const QDateTime onDisk = QFileInfo(path.toString()).lastModified();
        // A file that is gone, or whose time matches the catalog's, is left alone. A different
        // time means it was replaced, so the service's exclusion is lifted and the request goes
        // on.
        if (!onDisk.isValid() || onDisk == item->fileModified()) {
            item->Release();
            return kVXNoErr;
        }
        mPreviewSvc->removeExclusion(path);
    }
    // The lens the catalog names, for the render of the photo's settings to
    // correct as the edit module does.
    QByteArray lens;
    if (VXResult lensErr = lensCorrectionFor(item, &lens)) {
        item->Release();
        return lensErr;
    }

    auto* params = new VXPreviewSvcParams();
    params->setUrl(path);
    params->setHighQualityThumbnailSize(requestedSize());
    params->setLensCorrection(lens);
    const QString profile = renderContext ? renderContext->displayProfile() : QString();
    QStringList displayTransforms = transforms.values();
    // A request that names no transforms is rendered for the display the context is shown on, when
    // that profile is known.
    if (displayTransforms.isEmpty() && renderContext && !profile.isEmpty()) displayTransforms << profile;
    params->setDisplayTransforms(displayTransforms);
    VXImageCacheCollection* collection = createCacheCollection(key, item);
    params->setDiskCacheCollection(collection);
    params->setSerial(itemSerial);
    params->setCacheOriginal(true);
    params->setClientID(mClientId);
    params->setKey(key);
    params->setUserRequestID(QString::fromLatin1(kCellRequestId));
    // A cell's thumbnail: it ranks with the preflight's thumbnails (a cell in
    // view above every cell out of it), not below them as a preview would.
    params->setJobFlags(kVXPreviewJobThumbnail);
    // The catalog's turn (a photo rotated in browse) over the file's own.
    if (item->hasMetadata()) params->setOrientation(item->metadata().orientation);
    params->setDefaultColorProfile(mPreviewSvc->srgbProfileName());
    if (resetFSM) params->setResetFSM(true);
    const QString quality = previewQuality();
    const QString suffix = path.extension().toLower();
    VXPreviewSvcFSM* fsm =
        item->isNimbrelObject() ? mNimbrelStateMachine : mPreviewSvc->getStateMachine(suffix, quality);
    // A missing state machine is reported only when logging is on, and the request still goes out
    // with a null one.
    if (!fsm && log(1)) VXLogMessage("No state machine for file ending in <%s>", qPrintable(suffix));
    params->setStateMachine(fsm);
    params->setNoiseReductionEnabled(false);
    params->setSharpeningEnabled(false);
    params->setPhotoGUID(item->guid());
    bool follows = false;
    if (VXResult matchErr = followsMatchReference(item->guid(), &follows);
        matchErr && matchErr != kVXErrCancelled) {
        params->Release();
        if (collection) collection->Release();
        item->Release();
        return matchErr;
    }
    params->setUseMatchRef(follows);
    // A photo handed over with develop settings shows them converted.
    VXPreviewSvc::prepareJob(params);

    VXPreviewSvcEntry* entry = mPreviewSvc->getPreviewCopy(params);
    TessolBrowserCache* fetchCache = nullptr;
    {
        // The GUI thread may swap the cache at any time through setBrowserCache. The reference
        // taken under the lock keeps this one alive until the end of the call.
        QMutexLocker lock(&mBrowserCacheLock);
        fetchCache = mBrowserCache;
        if (fetchCache) fetchCache->AddRef();
    }
    if (entry) {
        if (mCatalogClientId != -1) entry->addClient(mCatalogClientId);
        VXImageRef image = nullptr;
        int32_t imageSerial = 0;
        entry->getPreviewCopy(&image, QString(), profile, &imageSerial);
        // Without a picture in the display's profile, one stored with no profile is accepted.
        if (!image && !profile.isEmpty()) entry->getPreviewCopy(&image, QString(), QString(), &imageSerial);
        // The picture is older than the photo, say serial 3 against 4. A state machine that had
        // finished is reset so that it runs again, unless the service has already queued a job
        // during the call.
        if (image && imageSerial < itemSerial) {
            VXPreviewSvcFSMMemento* memento = entry->mementoForFSM(fsm);
            if (memento) {
                if (memento->finalState() && !params->queuedByService()) memento->reset();
                memento->Release();
            }
        } else if (image && fetchCache) {
            if (log(1))
                VXLogMessage("^^^   queuePreviewImpl() for resize. file: %s sn: %d %d,%d inKey: %s",
                             qPrintable(path.filename()), imageSerial, VXImageGetWidth(image),
                             VXImageGetHeight(image), qPrintable(key.show()));
            QSize recordSize;
            // Without a size registered for this context there is nothing to resize to, and the
            // picture is left in the service's cache.
            if (registeredSize(renderContext, forFolder, &recordSize)) {
                if (!fetchCache->queuePreviewForResize(key, image, recordSize, imageSerial, ref,
                                                       renderContext) &&
                    log(1))
                    VXLogMessage(
                        "^^^   queuePreviewImpl() Already has preview. Queue for resize. file: %s inKey: %s",
                        qPrintable(path.filename()), qPrintable(key.show()));
            }
        } else if (!image && !params->queuedByService()) {
            VXPreviewSvcFSMMemento* memento = entry->mementoForFSM(fsm);
            if (memento) {
                // Finished without a picture and without an error: the machine is started over.
                // After an error it is left alone, otherwise each new request for a broken file
                // would restart it.
                if (memento->finalState() && entry->errorTries() == 0) {
                    memento->reset();
                    if (log(1))
                        VXLogMessage("^^^   queuePreviewImpl() Resetting fsm for: %s inKey: %s",
                                     qPrintable(path.filename()), qPrintable(key.show()));
                }
                memento->Release();
            }
        }
        if (image) VXImageRelease(image);
        entry->Release();
    }
    if (fetchCache) fetchCache->Release();
    params->Release();
    if (collection) collection->Release();
    item->Release();
    return err;
}

// Has a photo rendered anew under a new serial, first cancelling what is being made for it. The
// item is borrowed and not released here. On the returns before the parameters are built no job is
// made and jobDone is dropped without being called, so a caller must not wait for it after
// kVXNoErr alone.
VXResult BRModelAdaptor::processPreview(VXExploreBaseItem* item, const QSet<QString>& transforms,
                                        std::function<void(const VXPreviewSvcJobResult&)> jobDone) {
    if (!item || !mPreviewSvc || !mExploreService) {
        VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
        return kVXErrNotFound;
    }
    const VXExploreKey key = item->key();
    const int32_t newSerial = mSerialModel->makeSerial(item->guid());
    const VXQtPath path = item->path();
    if (VXPreviewSvcEntry* entry = mPreviewSvc->checkCacheCopy(key)) {
        if (entry->getState() == kVXPreviewEntryProcessing) {
            // The running job was started for the previous serial. It may be filed under this
            // model's client id or the state machines' own, so both are cancelled.
            mPreviewSvc->cancelJobByClientID(mClientId, path);
            mPreviewSvc->cancelJobByClientID(mPreviewSvc->getFSMClientID(), path);
        }
        entry->Release();
    }
    auto* photo = dynamic_cast<VXExplorePhoto*>(item);
    if (photo && photo->corrupt()) {
        const QDateTime onDisk = QFileInfo(path.toString()).lastModified();
        if (!onDisk.isValid() || onDisk == item->fileModified()) return kVXNoErr;
        mPreviewSvc->removeExclusion(path);
    }
    if (path.toString().isEmpty()) return kVXNoErr;
    QByteArray lens;
    if (VXResult err = lensCorrectionFor(item, &lens)) return err;
    auto* params = new VXPreviewSvcParams();
    params->setUrl(path);
    params->setHighQualityThumbnailSize(requestedSize());
    params->setLensCorrection(lens);
    if (item->hasMetadata()) {
        params->setCameraOrientation(item->metadata().cameraOrientation);
        params->setCameraMake(item->metadata().make);
        params->setCameraModel(item->metadata().model);
    }
    params->setCacheOriginal(true);
    params->setClientID(mClientId);
    params->setKey(key);
    params->setUserRequestID(QStringLiteral("BrowseGridView.processPreview"));
    if (item->hasMetadata()) params->setOrientation(item->metadata().orientation);
    VXImageCacheCollection* collection = createCacheCollection(key, item);
    params->setDiskCacheCollection(collection);
    params->setDefaultColorProfile(mPreviewSvc->srgbProfileName());
    params->setSerial(newSerial);
    params->setDisplayTransforms(transforms.values());
    params->setAlwaysWriteThumbnail(true);
    if (!item->isNimbrelObject()) params->setComputeBlurhash(true);
    if (jobDone) params->setJobDoneCallback(std::move(jobDone));
    params->setStateMachine(item->isNimbrelObject()
                                ? mNimbrelStateMachine
                                : mPreviewSvc->getStateMachine(path.extension().toLower(), previewQuality()));
    params->setNoiseReductionEnabled(false);
    params->setSharpeningEnabled(false);
    params->setPhotoGUID(item->guid());
    bool follows = false;
    if (VXResult err = followsMatchReference(item->guid(), &follows); err && err != kVXErrCancelled) {
        params->Release();
        // These exits give back the references made here; the collection may be null.
        if (collection) collection->Release();
        return err;
    }
    params->setUseMatchRef(follows);
    VXPreviewSvc::prepareJob(params);
    // Set after prepareJob, so these values are the ones the service gets.
    params->setJobFlags(4);
    params->setPriority(100);
    if (VXPreviewSvcEntry* entry = mPreviewSvc->getPreviewCopy(params)) {
        if (mCatalogClientId != -1) entry->addClient(mCatalogClientId);
        entry->Release();
    }
    params->Release();
    if (collection) collection->Release();
    return kVXNoErr;
}

// Ends the background work in order: pending transforms, then the fetch thread, then the metadata
// reads. The destructor stops the last two again, which does no harm once they have ended.
void BRModelAdaptor::shutdown() {
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    while (mPendingTransforms.load() > 0) {
        // Gives up after three seconds, so a transform that does not finish cannot hold up the
        // exit for good.
        if (QDateTime::currentMSecsSinceEpoch() - start > 3000) break;
        QThread::msleep(1);
    }
    if (mPreviewThread) mPreviewThread->stop();
    // The catalog is shut down next: no metadata read may still be on it.
    stopCatalogRequests();
}

void BRModelAdaptor::stopCatalogRequests() {
    // Reads not yet started are dropped and the running ones waited for. waitForCatalogRequests,
    // by contrast, lets the waiting ones run too.
    mCatalogPool.clear();
    mCatalogPool.waitForDone();
}

// ---- Diagnostics and extras ----------------------------------------------

bool BRModelAdaptor::readLoggingOption(const VXConfig* config) {
    // A missing configuration counts as logging turned off.
    const bool on =
        config && config->valueInt(QStringLiteral("browse"), QStringLiteral("browse_model_logging"), 0) != 0;
    mLogLevel = on ? 3 : 0;
    return on;
}

// Tells whether a path lies in one of the two extras folders. Both are asked from the provider
// once and kept; while either is still empty the provider is asked again at the next call.
bool BRModelAdaptor::isExtrasPath(const VXQtPath& path) {
    if ((mExtrasFolder.isEmpty() || mExtrasFolderAlt.isEmpty()) && mExtrasProvider) {
        mExtrasFolder = mExtrasProvider(false);
        mExtrasFolderAlt = mExtrasProvider(true);
    }
    // Inside a root: the root itself or below it (not a sibling that only
    // shares the root's name as a prefix).
    const auto inside = [&](const VXQtPath& root) {
        if (root.isEmpty()) return false;
        QString r = root.toString();
        while (r.size() > 1 && r.endsWith(QLatin1Char('/')))
            r.chop(1);
        const QString p = path.toString();
        // With the root "/x/Extras/" cut to "/x/Extras", "/x/Extras/a.png" is inside and
        // "/x/ExtrasOld/a.png" is not, because the slash is part of the comparison.
        return p == r || p.startsWith(r + QLatin1Char('/'));
    };
    return inside(mExtrasFolder) || inside(mExtrasFolderAlt);
}

// ---- Catalog operations ----------------------------------------------------

VXResult BRModelAdaptor::explorePath(const VXQtPath& path, const VXQtPathFilter& filter, int32_t a, bool b,
                                     int32_t c, bool withFilterCallback, int32_t limit, VXProgress* progress,
                                     VXExploreKey* outKey) {
    // Explores a path with the watchers, the cataloger and the preview service held, in that
    // order, and lets them go in reverse. A pause that fails skips the exploration, but whatever
    // was already paused is still resumed. A positive a makes the exploration recursive.
    Q_UNUSED(b);
    Q_UNUSED(c);
    if (outKey) *outKey = VXExploreKey();
    if (!mExploreService) return VXResult(1030);
    VXExploreEntryFilter entries;
    if (withFilterCallback) {
        const QStringList leftOut = filter.extensions();
        entries = [leftOut, limit](const QString& entry, qint64 looked, qint64 taken, bool* stop) {
            // With a limit of 100 the exploration stops once looked reaches 101. A limit of 0 or
            // less sets no bound. This comes first, so it holds even while no photo has been
            // taken.
            if (limit > 0 && looked > limit) {
                *stop = true;
                return false;
            }
            if (taken == 0) return true; // the folder's first photo, which stands for it
            const QFileInfo info(entry);
            // Folders pass whatever they are called. The extensions are those to leave out, and
            // they are compared with case, so "jpg" does not leave out "JPG".
            return info.isDir() || !leftOut.contains(info.suffix());
        };
    }
    // The grid's reports of what the exploration itself writes wait until
    // it is done.
    IVXExploreWatcher* watcher = mExploreService->dataSourceWatcher();
    if (watcher) watcher->beginBatch();
    VXResult err = BR_LOGGED(mExploreService->pauseWatchers());
    const bool watchersPaused = err == kVXNoErr;
    bool catalogerPaused = false;
    if (!err) {
        err = BR_LOGGED(mExploreService->pauseCataloger());
        catalogerPaused = err == kVXNoErr;
    }
    // The preview service is paused only when it was running, and resumed
    // only then: its pause is not counted, and an exploration must not
    // start a service that was held.
    bool pausedPreviews = false;
    if (!err && mPreviewSvc && !mPreviewSvc->isPaused()) {
        err = BR_LOGGED(mPreviewSvc->pause());
        pausedPreviews = err == kVXNoErr;
    }
    if (!err) {
        err = BR_LOGGED(mExploreService->explore(path, a > 0 ? kVXExploreOptionRecursive : 0u, nullptr,
                                                 progress, entries));
        if (!err && outKey) {
            VXExploreKey key;
            // When the key cannot be found the exploration still counts as done and outKey stays
            // invalid.
            if (mExploreService->keyFromPath(path, &key) == kVXNoErr) *outKey = key;
        }
    }
    if (pausedPreviews) BR_FAILED(mPreviewSvc->resume());
    if (catalogerPaused) {
        const VXResult resumed = BR_LOGGED(mExploreService->resumeCataloger());
        // A failed resume is reported only when nothing failed earlier, so the first error is the
        // one the caller sees. Failures to resume the previews or the watchers are only logged.
        if (!err) err = resumed;
    }
    if (watchersPaused) BR_FAILED(mExploreService->resumeWatchers(false));
    // Reached whether or not the exploration ran, so a batch that was begun is closed on each
    // path.
    if (watcher) watcher->endBatch(false);
    return err;
}

// Adds a single file to the catalog and returns its key. A file the catalog does not take gives
// kVXErrNotFound. If only the metadata read fails, outKey is still set and the error returned, so
// the file is catalogued even though the call reports a failure.
VXResult BRModelAdaptor::discoverFile(const QFileInfo& fileInfo, VXExploreKey* outKey) {
    if (outKey) *outKey = VXExploreKey();
    if (!mExploreService) return kVXNoErr;
    const VXQtPath path(fileInfo.absoluteFilePath());
    bool found = false;
    VXResult err = mExploreService->discoverPhoto(path, &found);
    if (BR_FAILED(err)) return err;
    VXExploreKey key;
    if (found) {
        err = mExploreService->keyFromPath(path, &key);
        if (BR_FAILED(err)) return err;
    }
    if (!key.isValid()) return kVXErrNotFound; // not a file the catalog takes
    // Extras (borders, textures...) are kept out of cataloguing; every
    // other file has its metadata read at once.
    if (!isHidePathSet() && !isExtrasPath(path)) {
        err = mExploreService->readMetadataFromFile(key);
        BR_FAILED(err);
    }
    if (outKey) *outKey = key;
    return err;
}

// Returns the metadata the catalog holds, with a reference for the caller. When there is none it
// starts a background read of the file and returns kVXNoErr with a null record; metadataFillDone
// tells when that read has ended.
VXResult BRModelAdaptor::metadataFor(const VXExploreKey& key, VXExploreMetadataCopy** out) {
    *out = nullptr;
    if (!mExploreService) return kVXNoErr;
    VXExploreBaseItem* item = nullptr;
    const VXResult err = readItem(key, kReadFlags, &item);
    if (BR_FAILED(err)) return err;
    if (!item) return kVXNoErr;
    *out = item->metadataCopy();
    // Only a photo or video has file metadata to read.
    if (!*out && !item->isNimbrelObject() && mExploreService->isPhotoAnalog(key)) {
        bool start = false;
        {
            QMutexLocker lock(&mMetadataFillLock);
            // An entry in the map means the read was started: false while it runs, true once it
            // has ended. A photo asked for repeatedly while drawing is therefore read once until
            // resetSceneState removes the finished entry.
            if (!mMetadataFills.contains(key)) {
                mMetadataFills.insert(key, false);
                start = true;
            }
        }
        if (start) {
            mCatalogRequestCounter.fetch_add(1);
            VXExploreService* catalog = mExploreService;
            // The read holds its own reference to the catalog. The captured this stays valid
            // because the destructor waits for the pool before anything else.
            catalog->AddRef();
            mCatalogPool.start([this, catalog, key] {
                // Only while the photo still has no record: an edit made
                // meanwhile is newer than the file.
                BR_FAILED(catalog->fillMissingMetadata(key));
                catalog->Release();
                QMutexLocker lock(&mMetadataFillLock);
                auto it = mMetadataFills.find(key);
                // Set whether or not the read succeeded, so an unreadable file is not read again
                // at each request.
                if (it != mMetadataFills.end()) it.value() = true;
            });
        }
    }
    item->Release();
    return kVXNoErr;
}

bool BRModelAdaptor::metadataFillDone(const VXExploreKey& key) const {
    QMutexLocker lock(&mMetadataFillLock);
    // False both for a read still running and for a key that was never asked for.
    return mMetadataFills.value(key, false);
}

void BRModelAdaptor::waitForCatalogRequests() {
    mCatalogPool.waitForDone();
}

void BRModelAdaptor::resetSceneState() {
    {
        QMutexLocker lock(&mContainerLock);
        mContainers.clear();
    }
    mTypeCache.clear();
    {
        // A folder shown again reads its unreadable files once more (one
        // may have been replaced meanwhile); a fill still running keeps its
        // entry so it is not started twice.
        QMutexLocker fills(&mMetadataFillLock);
        for (auto it = mMetadataFills.begin(); it != mMetadataFills.end();)
            it = it.value() ? mMetadataFills.erase(it) : std::next(it);
    }
    QMutexLocker lock(&mKeyMapLock);
    mKeyMap.clear();
    mKeyMapGeneration.store(0);
}

// Runs a search under progress and prepares the model for showing its result. On success the
// caller owns the view in out, which may be null when the search produced none; on failure out is
// null.
VXResult BRModelAdaptor::searchSync(VXExploreSearchNode* node, VXExploreResultView** out) {
    *out = nullptr;
    if (!node) return kVXErrBadArgument;
    VXExploreSortParams sort = sortParams();
    BRSearchAdvancedCmd cmd;
    cmd.setLogLevel(mLogLevel);
    VXResult err = cmd.runUnderProgress(node, sort, out);
    if (BR_FAILED(err)) {
        if (*out) (*out)->Release();
        *out = nullptr;
        return err;
    }
    VXExploreResultView* view = *out;
    if (!view) return kVXNoErr;
    // Comes after the search has succeeded and before noteItem fills the maps again, so a failed
    // or cancelled search leaves the shown grid's state as it was.
    resetSceneState();
    QList<VXExploreKey> excluded;
    // What each item is and where it lies, read in a few statements: one by
    // one with its metadata, the items of a folder of thousands of photos
    // held the window for a second.
    QList<VXExploreBaseItem*> items;
    err = mExploreService
              ? mExploreService->readCopy(
                    view->keys(), kVXExploreReadWithoutMetadata | kVXExploreReadWithoutChildren, &items)
              : kVXNoErr;
    if (BR_FAILED(err)) {
        view->Release();
        *out = nullptr;
        return err;
    }
    for (VXExploreBaseItem* light : items) {
        VXExploreBaseItem* item = light;
        const int32_t type = light->type();
        // A container's preview discovery reads the whole item.
        if (type == 1 || type == 3 || type == 5) {
            VXExploreBaseItem* whole = nullptr;
            if (BR_FAILED(mExploreService->readCopy(light->key(), 0, &whole)) || !whole) whole = nullptr;
            // If the whole item cannot be read, the light one is used, so the container is still
            // recorded.
            if (whole) item = whole;
        }
        if (!mExcludedPaths.isEmpty() && !item->path().isEmpty() && mExcludedPaths.contains(item->path()))
            excluded.append(item->key());
        noteItem(item, 1);
        // Two references when a whole item was read, one otherwise.
        if (item != light) item->Release();
        light->Release();
    }
    for (const VXExploreKey& key : excluded)
        view->remove(key);
    return kVXNoErr;
}

#include "moc_brmodeladaptor.cpp"
