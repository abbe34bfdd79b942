/*
 * Ties the extras collections to the support folders of the host's product. One table pairs a kind
 * with its file types: a collection is filled by looking up its row and reading the product's
 * folder, then the user's, while reloading and the path tests walk the whole table. The
 * constructor settles the product first and then hands itself to the effect filters, the module
 * framework and the shared utilities, which from then on ask back through it. The dialog is
 * reached through an installed runner, whose answer decides whether the live collections are read
 * again.
 */
#include "sxassetmgr.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <atomic>

#include "sxhostconfig.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProduct.h"
#include "vx/framework/VXCoreFilterCreative.h"
#include "vx/moduleframework/KMFAssetTree.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

struct KindRow {
    KMFAssetKind kind;
    const char* extensions; // file types of the kind, space separated
};

// A kind without a row is not reloaded by loadAssets and its folders are not tested by
// isExtrasPath, so a new kind needs one here. The extensions are split at single spaces; a doubled
// space would add an empty extension.
constexpr KindRow kKinds[] = {
    {KMFAssetKind::kBorders, "png jpg jpeg tif tiff psd"},
    {KMFAssetKind::kTextures, "png jpg jpeg tif tiff psd"},
    {KMFAssetKind::kLuts, "cube 3dl"},
    {KMFAssetKind::kBrushShapes, "png tif tiff"},
    {KMFAssetKind::kSunFlares, "png jpg jpeg tif tiff"},
    {KMFAssetKind::kSkies, "png jpg jpeg tif tiff"},
    {KMFAssetKind::kBackgrounds, "png jpg jpeg tif tiff psd"},
    {KMFAssetKind::kWatermarks, "png tif tiff psd jpg jpeg"},
};

const KindRow* rowOf(KMFAssetKind kind) {
    for (const KindRow& r : kKinds)
        if (r.kind == kind) return &r;
    return nullptr;
}

VXProductRef hostProduct() {
    SXHostConfig* config = SXHostConfig::sharedInstance();
    return config ? VXProductGetProduct(config->productName(), nullptr) : nullptr;
}

// `inner` is `folder` or lies inside it (both absolute, cleaned).
bool inside(const QString& inner, const QString& folder) {
    // Without this test an empty folder would leave "/" as the prefix, and on systems with rooted
    // paths any absolute path would count as inside.
    if (folder.isEmpty()) return false;
    const QString f = QDir::cleanPath(folder);
    // The slash keeps siblings apart: "/a/Extras2/x" starts with "/a/Extras" but not with
    // "/a/Extras/".
    return inner == f || inner.startsWith(f + QLatin1Char('/'));
}

} // namespace

SXAssetMgr* SXAssetMgr::instance() {
    static SXAssetMgr* manager = new SXAssetMgr;
    return manager;
}

// The product is set before product() is passed on to the filters. The test given to SXUtils calls
// instance() when it is asked, not here: entering instance() while its static is still being
// initialised is undefined behaviour.
SXAssetMgr::SXAssetMgr() {
    setProduct(hostProduct());
    // The effect filters find the extras they name (colour tables) in the
    // same product's folders.
    VXCoreFilterCreative::setAssetProduct(this->product());
    // Code without a host (the legacy preset converter) finds it too.
    KMFAssetMgr::setApplicationManager(this);
    // The shared utilities keep no one from the extras folders but by this.
    SXUtils::setExtrasFolderTest(
        [](const QString& path, bool user) { return SXAssetMgr::instance()->isExtrasPath(path, user); });
}

int SXAssetMgr::standardType(KMFAssetKind kind) {
    int standard = 0;
    return KMFAssetSupportTypes(kind, &standard, nullptr) ? standard : 0;
}

int SXAssetMgr::smallType(KMFAssetKind kind) {
    int small = 0;
    return KMFAssetSupportTypes(kind, nullptr, &small) ? small : 0;
}

void SXAssetMgr::loadCollection(KMFAssetKind kind, KMFAssetCollection* collection) {
    if (!collection) return;
    // Watermark logos lie directly in their two folders (the base reads them).
    if (kind == KMFAssetKind::kWatermarks) return KMFAssetMgr::loadCollection(kind, collection);
    const KindRow* r = rowOf(kind);
    if (!r || !this->product()) return;
    const QStringList extensions = QString::fromLatin1(r->extensions).split(QLatin1Char(' '));
    // The product's half comes first, then the user's. An empty support path skips just that half,
    // so the other is still loaded.
    for (bool user : {false, true}) {
        const std::string folder = VXProductGetSupportPath(this->product(), user ? 1 : 0, standardType(kind));
        if (folder.empty()) continue;
        const VXQtPath path(QString::fromStdString(folder), true);
        collection->setCategoryFolder(user, path);
        // A missing folder is an empty part of the collection.
        collection->loadFolder(path, user, extensions);
    }
}

void SXAssetMgr::loadAssets() {
    // Every kind: the eight the table knows.
    QList<KMFAssetKind> kinds;
    for (const KindRow& r : kKinds)
        kinds << r.kind;
    reloadLiveCollections(kinds);
    // Emitted outside the lock: receivers give back and take collections.
    emit assetsChanged();
}

void SXAssetMgr::showAssetManager(QWidget* parent, int page) {
    if (!mRunner) {
        static std::atomic<bool> logged{false};
        if (!logged.exchange(true))
            VXLogWithParams(0, "Extras", kVXErrNotSupported,
                            "The Extras Manager (page %d) is not available.\n", page);
        TessolMessageBox::information(parent, tr("Extras Manager"),
                                      tr("The Extras Manager is not available in this build."));
        emit assetsDlgClosed();
        return;
    }
    // The runner is copied, so replacing it through setDialogRunner while the dialog is open does
    // not destroy the function being run.
    const DialogRunner runner = mRunner;
    if (runner(parent, page)) {
        clearIcons();
        loadAssets();
        return;
    }
    emit assetsDlgClosed();
}

VXQtPath SXAssetMgr::extrasFolderPath(bool user) {
    const std::string folder = VXProductGetSupportPath(this->product(), user ? 1 : 0, 2);
    return folder.empty() ? VXQtPath() : VXQtPath(QString::fromStdString(folder), true);
}

QString SXAssetMgr::extrasDisplayName(bool user) const {
    return user ? QCoreApplication::translate("SXAssetMgr", "My Extras")
                : QCoreApplication::translate("SXAssetMgr", "Varnel Extras");
}

bool SXAssetMgr::isExtrasPath(const QString& path) {
    return isExtrasPath(path, false) || isExtrasPath(path, true);
}

// The path is made absolute and cleaned first, so relative paths and ".." are judged by where they
// lead; symbolic links are not resolved. The kinds' own folders are asked for one by one besides
// the extras folder, so they count wherever the registry puts them.
bool SXAssetMgr::isExtrasPath(const QString& path, bool user) {
    if (path.isEmpty() || !this->product()) return false;
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (inside(clean, extrasFolderPath(user).toString())) return true;
    for (const KindRow& r : kKinds) {
        const int types[] = {standardType(r.kind), smallType(r.kind)};
        for (int type : types) {
            if (type == 0) continue;
            const std::string folder = VXProductGetSupportPath(this->product(), user ? 1 : 0, type);
            if (!folder.empty() && inside(clean, QString::fromStdString(folder))) return true;
        }
    }
    return false;
}

QString SXAssetMgr::displayNameForExtrasPath(const QString& path) {
    if (path.isEmpty()) return QString();
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (bool user : {true, false}) {
        const QString root = extrasFolderPath(user).toString();
        // Both sides are cleaned, so a trailing slash does not hide a match with the root.
        if (!root.isEmpty() && clean == QDir::cleanPath(root)) return extrasDisplayName(user);
    }
    const QString category = SXUtils::getExtrasCategoryForPath(clean, SXUtils::isInExtrasFolder(clean, true));
    if (!KMFAssetNames::isTranslatableCategory(category)) return QString();
    return KMFAssetNames::translateAssetString(QFileInfo(clean).fileName(), category);
}

#include "moc_sxassetmgr.cpp"
