/*
 * Keeps reference-counted collections of asset files, each asset marked as the product's or the
 * user's and filed under a category name. The manager builds a kind's collection on first request
 * under its mutex, counts the references it hands out and drops the collection when the last
 * counted one comes back. A collection is a flat list; categories are worked out by walking it,
 * and the same walk fills combo boxes and item models and answers lookups, so positions follow the
 * order of loading. Loading appends, so a refresh has to clear first.
 */
#include "vx/moduleframework/KMFAssetMgr.h"

#include <atomic>

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QStandardItem>
#include <QStandardItemModel>

#include <utility>

#include "vx/core/VXLog.h"

KMFAssetCollection::~KMFAssetCollection() {
    for (KMFAsset* a : mAssets)
        a->Release();
}

// The reference that comes with new belongs to the list. Nothing looks for duplicates, so adding a
// path twice yields two entries.
void KMFAssetCollection::addAsset(const QString& category, const QString& displayName, const VXQtPath& path,
                                  bool user) {
    mAssets.append(new KMFAsset(category, displayName, path, user));
}

// Reads exactly two levels: a subfolder's name becomes the category, and files lying directly in
// the folder are passed over. With extension png, Nature/logo.v2.png becomes category Nature,
// display name logo.v2. A subfolder without a matching file leaves no category behind.
VXResult KMFAssetCollection::loadFolder(const VXQtPath& folder, bool user, const QStringList& extensions) {
    const QDir root(folder.toString());
    if (folder.isEmpty() || !root.exists()) return kVXErrNotFound;
    QStringList patterns;
    for (const QString& ext : extensions)
        patterns.append(QStringLiteral("*.") + ext);
    for (const QFileInfo& category : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        for (const QFileInfo& file :
             QDir(category.filePath()).entryInfoList(patterns, QDir::Files | QDir::Readable, QDir::Name))
            addAsset(category.fileName(), file.completeBaseName(), VXQtPath(file.filePath()), user);
    }
    return kVXNoErr;
}

QList<VXQtPath> KMFAssetCollection::assetPaths(const QString& category, bool user) const {
    QList<VXQtPath> out;
    for (const KMFAsset* a : mAssets)
        if (a->user() == user && a->parentDisplayName() == category) out.append(a->assetPath());
    return out;
}

bool KMFAssetSupportTypes(KMFAssetKind kind, int* standard, int* small) {
    // Indexed by the enum's value, so the rows must follow the order of KMFAssetKind: value 3
    // gives 24 and 23. A 0 in the second column marks a kind without a type for small copies.
    static constexpr int kTypes[int(KMFAssetKind::kCount)][2] = {
        {8, 7},   // textures
        {6, 5},   // borders
        {20, 0},  // colour tables
        {24, 23}, // sun flares
        {26, 25}, // skies
        {22, 0},  // watermarks
        {21, 0},  // brush shapes
        {9, 0},   // backgrounds
    };
    const int i = int(kind);
    if (i < 0 || i >= int(KMFAssetKind::kCount)) return false;
    if (standard) *standard = kTypes[i][0];
    if (small) *small = kTypes[i][1];
    return true;
}

int KMFAssetCollection::assetCount() const {
    return mAssets.size();
}

void KMFAssetCollection::clear() {
    for (KMFAsset* a : std::exchange(mAssets, {}))
        a->Release();
}

// Builds one row per asset with no category level. UserRole carries the full path, which is what
// setPathForComboBox looks for and getPathFromComboBox reads.
void KMFAssetCollection::loadFlatStandardItemModel(QStandardItemModel* model) const {
    if (!model) return;
    model->clear();
    for (bool user : {false, true})
        for (const KMFAsset* a : mAssets) {
            if (a->user() != user) continue;
            auto* item = new QStandardItem(a->displayName());
            item->setData(a->assetPath().toString(), Qt::UserRole);
            item->setData(a->user(), Qt::UserRole + 1);
            item->setToolTip(a->parentDisplayName());
            model->appendRow(item);
        }
}

namespace {

// A thumbnail of an asset file for the icon pickers: the image fitted into
// 64 x 64, on a transparent square so every cell has the same size.
QIcon assetThumbnail(const VXQtPath& path) {
    constexpr int kSide = 64;
    QImage square(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    QImageReader reader(path.toString());
    // Knowing the size beforehand lets the reader deliver the image already scaled: 1920 x 1080
    // becomes 64 x 36. Some formats give no size before decoding; their image is read whole and
    // shrunk below.
    QSize size = reader.size();
    if (size.isValid()) {
        size.scale(kSide, kSide, Qt::KeepAspectRatio);
        reader.setScaledSize(size);
    }
    const QImage image = reader.read();
    if (!image.isNull()) {
        QPainter painter(&square);
        const QImage fitted = image.size().boundedTo(QSize(kSide, kSide)) == image.size()
                                  ? image
                                  : image.scaled(kSide, kSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter.drawImage((kSide - fitted.width()) / 2, (kSide - fitted.height()) / 2, fitted);
    }
    return QIcon(QPixmap::fromImage(square));
}

} // namespace

// Builds two levels: a header row per category, with its assets as child rows of the given number
// of columns. Seven assets in 3 columns give rows of 3, 3 and 1. The model is not cleared here, so
// rows already in it stay in front.
void KMFAssetCollection::loadStandardItemModel(QStandardItemModel* model, int columns) const {
    if (!model) return;
    // With 0 the test row.size() == columns would never hold, since the row has an item by then,
    // and a category's assets would all end up in one row.
    columns = qMax(1, columns);
    for (bool user : {false, true}) {
        for (const QString& category : categories(user)) {
            auto* header = new QStandardItem(category);
            // UserRole + 1 differs by level: the user flag on a header, the file name on an asset.
            header->setData(user, Qt::UserRole + 1);
            header->setFlags(Qt::ItemIsEnabled);
            model->appendRow(header);
            QList<QStandardItem*> row;
            for (const KMFAsset* a : mAssets) {
                if (a->user() != user || a->parentDisplayName() != category) continue;
                auto* item = new QStandardItem(assetThumbnail(a->assetPath()), a->displayName());
                item->setData(a->assetPath().filename(), Qt::UserRole + 1);
                item->setToolTip(a->displayName());
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                row.append(item);
                if (row.size() == columns) header->appendRow(std::exchange(row, {}));
            }
            if (!row.isEmpty()) header->appendRow(row);
        }
    }
}

// Selects the row whose UserRole data equals the path, without the combo's signals. An empty or
// unknown path clears the selection and returns false.
bool KMFAssetCollection::setPathForComboBox(QComboBox* combo, const VXQtPath& path) {
    if (!combo) return false;
    const bool was = combo->blockSignals(true);
    const int row = path.isEmpty() ? -1 : combo->findData(path.toString(), Qt::UserRole);
    combo->setCurrentIndex(row);
    combo->blockSignals(was);
    return row >= 0;
}

VXQtPath KMFAssetCollection::getPathFromComboBox(const QComboBox* combo) {
    if (!combo || combo->currentIndex() < 0) return VXQtPath();
    const QString path = combo->currentData(Qt::UserRole).toString();
    return path.isEmpty() ? VXQtPath() : VXQtPath(path);
}

// Names come in the order of their first asset, each once. categoryIndex and the header rows of
// loadStandardItemModel use this order, so a change here moves both.
QStringList KMFAssetCollection::categories(bool user) const {
    QStringList out;
    for (const KMFAsset* a : mAssets)
        if (a->user() == user && !out.contains(a->parentDisplayName())) out.append(a->parentDisplayName());
    return out;
}

// Lists the product's categories, then a title row and the user's, if there are any. With 3
// product and 2 user categories the title is row 3 and the user's are rows 4 and 5, one more than
// categoryIndex returns.
void KMFAssetCollection::loadCategoryComboWithFileData(QComboBox* combo, const QString& userTitle) const {
    if (!combo) return;
    const bool was = combo->blockSignals(true);
    combo->clear();
    for (const QString& c : categories(false)) {
        combo->addItem(c, c);
        combo->setItemData(combo->count() - 1, false, Qt::UserRole + 1);
    }
    const QStringList mine = categories(true);
    if (!mine.isEmpty()) {
        combo->addItem(userTitle, QString());
        if (auto* model = qobject_cast<QStandardItemModel*>(combo->model()))
            model->item(combo->count() - 1)->setEnabled(false);
        for (const QString& c : mine) {
            combo->addItem(c, c);
            combo->setItemData(combo->count() - 1, true, Qt::UserRole + 1);
        }
    }
    combo->blockSignals(was);
}

// A row carries the file name and not the path, a form that itemWithCategoryCopy and itemIndex
// accept.
void KMFAssetCollection::loadItemComboWithFileData(const QString& category, bool user,
                                                   QComboBox* combo) const {
    if (!combo) return;
    const bool was = combo->blockSignals(true);
    combo->clear();
    for (const KMFAsset* a : mAssets)
        if (a->user() == user && a->parentDisplayName() == category)
            combo->addItem(a->displayName(), a->assetPath().filename());
    combo->blockSignals(was);
}

// The caller owns a reference to the result and must release it. The item may be a file name or a
// display name; with logo.jpg and logo.png both shown as logo, the earlier in the list is
// returned.
KMFAsset* KMFAssetCollection::itemWithCategoryCopy(const QString& category, const QString& item,
                                                   bool user) const {
    for (KMFAsset* a : mAssets)
        if (a->user() == user && a->parentDisplayName() == category &&
            (a->assetPath().filename() == item || a->displayName() == item)) {
            a->AddRef();
            return a;
        }
    return nullptr;
}

KMFAsset* KMFAssetCollection::firstCategoryWithItemCopy() const {
    for (bool user : {false, true})
        for (KMFAsset* a : mAssets)
            if (a->user() == user) {
                a->AddRef();
                return a;
            }
    return nullptr;
}

// The product's assets are searched first, so one of them hides a user asset of the same name. The
// caller releases the result.
KMFAsset* KMFAssetCollection::firstItemWithNameCopy(const QString& name) const {
    if (name.isEmpty()) return nullptr;
    for (bool user : {false, true})
        for (KMFAsset* a : mAssets)
            if (a->user() == user && a->displayName() == name) {
                a->AddRef();
                return a;
            }
    return nullptr;
}

QString KMFAssetCollection::firstItemNameInCategory(const QString& category, bool user) const {
    for (const KMFAsset* a : mAssets)
        if (a->user() == user && a->parentDisplayName() == category) return a->displayName();
    return QString();
}

// User categories are numbered after the product's: with 4 product categories the second user
// category has index 5. An unknown name gives -1 in both groups.
int KMFAssetCollection::categoryIndex(const QString& category, bool user) const {
    const QStringList product = categories(false);
    if (!user) return product.indexOf(category);
    const int i = categories(true).indexOf(category);
    return i < 0 ? -1 : product.size() + i;
}

int KMFAssetCollection::itemIndex(const QString& category, const QString& item, bool user) const {
    int i = 0;
    for (const KMFAsset* a : mAssets) {
        if (a->user() != user || a->parentDisplayName() != category) continue;
        if (a->displayName() == item || a->assetPath().filename() == item) return i;
        ++i;
    }
    return -1;
}

QImage KMFAsset::createStandardImage() const {
    return QImage(mPath.toString());
}

// The first source that loads wins. The last resort is the full image, shrunk to fit 256 x 256, so
// 1024 x 512 becomes 256 x 128; if that cannot be read either, the result is a null image.
QImage KMFAsset::createSmallImage() const {
    // Extras keep their small copies in their category's "Small" folder,
    // or (the product's) in a "Small" tree beside the "Large" one.
    const QFileInfo file(mPath.toString());
    const QImage inCategory(file.dir().filePath(QStringLiteral("Small/") + file.fileName()));
    if (!inCategory.isNull()) return inCategory;
    QString small = mPath.toString();
    // The last match is used, so a Large folder higher up in the path is left alone. The 7 below
    // is the length of /Large/.
    const int large = small.lastIndexOf(QLatin1String("/Large/"));
    if (large >= 0) {
        small.replace(large, 7, QStringLiteral("/Small/"));
        QImage copy(small);
        if (!copy.isNull()) return copy;
    }
    const QImage image(mPath.toString());
    return image.isNull() || (image.width() <= 256 && image.height() <= 256)
               ? image
               : image.scaled(256, 256, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// ---------------------------------------------------------------- manager

namespace {
std::atomic<KMFAssetMgr*> gApplicationManager{nullptr};
}

KMFAssetMgr* KMFAssetMgr::applicationManager() {
    return gApplicationManager.load();
}

void KMFAssetMgr::setApplicationManager(KMFAssetMgr* manager) {
    gApplicationManager.store(manager);
}

KMFAssetMgr::KMFAssetMgr(QObject* parent) : QObject(parent) {}

KMFAssetMgr::~KMFAssetMgr() {
    KMFAssetMgr* self = this;
    // Clears the global only if it still points to this manager, so another one set in the
    // meantime stays. On a mismatch the exchange writes the current value into self, hence the
    // local variable.
    gApplicationManager.compare_exchange_strong(self, nullptr);
    // References still out keep their collections alive; the manager drops
    // only its own.
    for (KMFAssetCollection*& c : mCollections)
        if (c) {
            c->Release();
            c = nullptr;
        }
}

// Returns the collection with a reference for the caller, counted in mRefs. It has to go back
// through releaseCollection with the same kind, or the count never reaches zero and the collection
// stays cached.
KMFAssetCollection* KMFAssetMgr::copyCollection(KMFAssetKind kind) {
    const int k = int(kind);
    if (k < 0 || k >= int(KMFAssetKind::kCount)) return nullptr;
    QMutexLocker guard(&mLock);
    if (!mCollections[k]) {
        mCollections[k] = new KMFAssetCollection(kind); // the manager's own reference
        // Filling happens under the lock, so a second thread asking for this kind waits and gets
        // the finished collection.
        loadCollection(kind, mCollections[k]);
        mRefs[k] = 0;
    }
    mCollections[k]->AddRef();
    ++mRefs[k];
    return mCollections[k];
}

void KMFAssetMgr::releaseCollection(KMFAssetKind kind, KMFAssetCollection* collection) {
    const int k = int(kind);
    if (!collection || k < 0 || k >= int(KMFAssetKind::kCount)) return;
    QMutexLocker guard(&mLock);
    // A collection from before a reload is not the one held now: its
    // reference is the caller's own to give back.
    if (mCollections[k] != collection) {
        collection->Release();
        return;
    }
    // The manager's own reference keeps the object alive here. After two copies the count is 2:
    // the first return leaves 1 and stops at the next line, the second reaches 0 and the manager
    // lets go too, so the next request loads afresh.
    collection->Release();
    if (--mRefs[k] > 0) return;
    mCollections[k]->Release();
    mCollections[k] = nullptr;
    mRefs[k] = 0;
}

int KMFAssetMgr::heldReferences(KMFAssetKind kind) const {
    const int k = int(kind);
    if (k < 0 || k >= int(KMFAssetKind::kCount)) return 0;
    QMutexLocker guard(&mLock);
    return mRefs[k];
}

// The signal goes out even if no collection of the kind is held, and after reloadLiveCollections
// has given up the lock, so a slot called directly can ask for a collection itself.
void KMFAssetMgr::reloadCollection(KMFAssetKind kind) {
    reloadLiveCollections({kind});
    emit assetsChanged();
}

// Refills in place, so holders keep a valid pointer and see the new assets, while mRefs stays as
// it is. Kinds not held are skipped, as they load on their next request. No signal is sent from
// here.
void KMFAssetMgr::reloadLiveCollections(const QList<KMFAssetKind>& kinds) {
    QMutexLocker guard(&mLock);
    for (KMFAssetKind kind : kinds) {
        KMFAssetCollection* c = mCollections[int(kind)];
        if (!c) continue;
        c->clear();
        loadCollection(kind, c);
    }
}

// Fills watermarks only; for the other kinds copyCollection hands out an empty collection, not a
// null one.
void KMFAssetMgr::loadCollection(KMFAssetKind kind, KMFAssetCollection* collection) {
    if (kind != KMFAssetKind::kWatermarks || !collection) return;
    // Logos lie in one folder per category in the two folders, the
    // factory's first, then the user's; logos lying directly in a folder
    // (where earlier versions put them) form one more category named after
    // that folder.
    const QStringList images = {QStringLiteral("*.png"), QStringLiteral("*.tif"), QStringLiteral("*.tiff"),
                                QStringLiteral("*.psd"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")};
    for (bool user : {false, true}) {
        const VXQtPath folder = watermarkFolder(user);
        collection->setCategoryFolder(user, folder);
        const QDir dir(folder.toString());
        if (folder.isEmpty() || !dir.exists()) continue;
        for (const QFileInfo& file : dir.entryInfoList(images, QDir::Files | QDir::Readable, QDir::Name))
            collection->addAsset(QFileInfo(dir.path()).fileName(), file.completeBaseName(),
                                 VXQtPath(file.filePath()), user);
        collection->loadFolder(folder, user,
                               {QStringLiteral("png"), QStringLiteral("tif"), QStringLiteral("tiff"),
                                QStringLiteral("psd"), QStringLiteral("jpg"), QStringLiteral("jpeg")});
    }
}

// Without a product, or when it names no such folder, the path is empty and loadCollection skips
// that side.
VXQtPath KMFAssetMgr::watermarkFolder(bool user) {
    // Kind 22: the product's "Watermarks" support folder.
    const std::string path = mProduct ? VXProductGetSupportPath(mProduct, user ? 1 : 0, 22) : std::string();
    return path.empty() ? VXQtPath() : VXQtPath(QString::fromStdString(path), true);
}

VXQtPath KMFAssetMgr::extrasFolder(bool) {
    return VXQtPath();
}

void KMFAssetMgr::runAssetDialog(QWidget*, int) {
    VXLogEvent(kVXErrNotSupported, __FILE__, __LINE__);
    // Sent though no dialog opened, so that listeners waiting for the close can go on.
    emit assetsDlgClosed();
}

// Returns 0 on success and -1 for null arguments or a refused connection. The connection is made
// by signature, so slot must be a string made with SLOT(); the three methods below work alike.
int KMFAssetMgr::connectAssetsChanged(QObject* receiver, const char* slot) {
    return receiver && slot && connect(this, SIGNAL(assetsChanged()), receiver, slot) ? 0 : -1;
}

int KMFAssetMgr::disconnectAssetsChanged(QObject* receiver, const char* slot) {
    return receiver && slot && disconnect(this, SIGNAL(assetsChanged()), receiver, slot) ? 0 : -1;
}

int KMFAssetMgr::connectAssetsDlgClosed(QObject* receiver, const char* slot) {
    return receiver && slot && connect(this, SIGNAL(assetsDlgClosed()), receiver, slot) ? 0 : -1;
}

int KMFAssetMgr::disconnectAssetsDlgClosed(QObject* receiver, const char* slot) {
    return receiver && slot && disconnect(this, SIGNAL(assetsDlgClosed()), receiver, slot) ? 0 : -1;
}

// On success the caller holds a counted reference, to be given back through releaseCollection. A
// null manager or a kind out of range leaves *collection null and logs the error.
VXResult KMFAssetMgrCopyCollection(KMFAssetMgr* manager, KMFAssetKind kind, KMFAssetCollection** collection) {
    if (!collection) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *collection = manager ? manager->copyCollection(kind) : nullptr;
    if (!*collection) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    return kVXNoErr;
}

#include "vx/moduleframework/moc_KMFAssetMgr.cpp"
