#include "brbreadcrumbmgr.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QStandardPaths>

#include "sxassetmgr.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/widgets/TessolBrowseOptionsBar.h"

namespace {

BRBreadcrumbMgr::OneDriveFinder& oneDriveFinder() {
    static BRBreadcrumbMgr::OneDriveFinder finder;
    return finder;
}

bool oneDriveFound() {
    if (oneDriveFinder()) return oneDriveFinder()();
    return SXUtils::findOneDriveFolder(nullptr);
}

bool samePath(const QString& a, const QString& b) {
    return !a.isEmpty() && !b.isEmpty() && QDir::cleanPath(a) == QDir::cleanPath(b);
}

// A path's components and the text the accumulated path starts with: "/"
// for an absolute path here, "//" for a UNC path, nothing for a drive path
// ("C:/...", whose first component is the drive).
QStringList componentsOf(const QString& path, QString* prefix, bool* unc) {
    const QString clean = QDir::fromNativeSeparators(path);
    *unc = clean.startsWith(QLatin1String("//"));
    *prefix = *unc                                 ? QStringLiteral("//")
              : clean.startsWith(QLatin1Char('/')) ? QStringLiteral("/")
                                                   : QString();
    return clean.split(QLatin1Char('/'));
}

// Whether a path may be shown: outside a sandbox always; inside one only
// where the process may read.
bool accessible(const QString& path) {
    return !VXProcessGetSandboxed() || QFileInfo(path).isReadable();
}

VXExploreKey keyOfFolder(VXExploreService* catalog, const QString& path) {
    VXExploreKey key;
    if (!catalog) return key;
    if (catalog->keyFromPath(VXQtPath(path, true), &key) == kVXNoErr && key.isValid()) return key;
    // A folder above the shown one that the catalog does not hold yet (the
    // user opened a folder deep in a tree): the catalog learns it, as
    // opening it would, so that its crumb opens it. A folder gone from disk
    // keeps an empty key.
    if (!QFileInfo(path).isDir()) return VXExploreKey();
    if (catalog->discoverFolder(VXQtPath(path, true), &key) != kVXNoErr) return VXExploreKey();
    return key;
}

} // namespace

VXQtPath BRBreadcrumbMgr::supportFolderPath(bool flag) const {
    if (mSupportFolders) return mSupportFolders(flag);
    return SXAssetMgr::instance()->supportFolderPath(flag);
}

void BRBreadcrumbMgr::setOneDriveFinder(OneDriveFinder finder) {
    oneDriveFinder() = std::move(finder);
}

BRBreadcrumbMgr::BRBreadcrumbMgr(QObject* parent, TessolBrowseOptionsBar* bar, VXExploreService* catalog)
    : QObject(parent), mBar(bar), mCatalog(catalog) {
    if (mCatalog) mCatalog->AddRef();
    mExtrasKey.set(QStringLiteral("Extras"), VXExploreKey::kOriginCatalog);
}

BRBreadcrumbMgr::~BRBreadcrumbMgr() {
    if (mCatalog) mCatalog->Release();
}

VXExploreService* BRBreadcrumbMgr::catalog() const {
    return mCatalog ? mCatalog : VXExploreService::sharedInstance();
}

QString BRBreadcrumbMgr::extrasRootText() {
    return QCoreApplication::translate("BRBreadcrumbMgr", "Extras");
}

void BRBreadcrumbMgr::reset() {
    if (mBar) mBar->reset();
}

void BRBreadcrumbMgr::back() {
    if (mBar) mBar->back();
}

void BRBreadcrumbMgr::addBreadcrumb(bool resetFirst, const VXExploreKey& key, const QString& text) {
    if (resetFirst) reset();
    if (text.isEmpty() || !mBar) return;
    if (mBar->breadcrumbs().size() >= kMaxDepth) return;
    QString shown = text;
    if (shown == QLatin1String("SkyDrive") && oneDriveFound()) shown = QStringLiteral("OneDrive");
    mBar->addBreadcrumb(shown, key);
}

void BRBreadcrumbMgr::setTextBreadcrumb(const QString& text) {
    reset();
    addBreadcrumb(false, VXExploreKey(), text);
}

void BRBreadcrumbMgr::appendDetailViewBreadcrumbText(const QString& text) {
    if (mBar) mBar->appendText(text);
}

void BRBreadcrumbMgr::appendCompareViewBreadcrumbText(const QString& text) {
    if (mBar) mBar->appendText(text);
}

void BRBreadcrumbMgr::appendSourceBreadcrumb() {
    if (!mSourceCallback) return;
    VXExploreKey key;
    QString text;
    if (!mSourceCallback(&key, &text)) return;
    appendSourceBreadcrumb(key);
    if (!text.isEmpty() && mBar) mBar->appendText(text);
}

void BRBreadcrumbMgr::appendSourceBreadcrumb(const VXExploreKey& item) {
    VXExploreService* service = catalog();
    if (!item.isValid() || !service) return;
    VXExploreBaseItem* read = nullptr;
    VX_LOG_EVENT(service->readCopy(item, kVXExploreReadWithoutChildren, &read));
    if (!read) return;
    addBreadcrumb(false, VXExploreKey(), read->name());
    read->Release();
}

void BRBreadcrumbMgr::updateBreadcrumbs(int32_t sourceType, const VXExploreKey& key) {
    VXExploreService* service = catalog();
    switch (sourceType) {
    case kSourceAlbum:
    case kSourceSmartAlbum:
        if (service) albumChain(service, key);
        return;
    case kSourceFolder:
        if (service) folderCrumbs(service, key);
        return;
    case kSourceSearch:
        setTextBreadcrumb(QCoreApplication::translate("BRBreadcrumbMgr", "Search Results"));
        return;
    default:
        return;
    }
}

void BRBreadcrumbMgr::albumChain(VXExploreService* service, const VXExploreKey& key) {
    service->AddRef();
    reset();
    QList<VXExploreBaseItem*> chain;
    auto releaseAll = [&chain] {
        for (VXExploreBaseItem* item : chain)
            item->Release();
        chain.clear();
    };
    VXExploreBaseItem* item = nullptr;
    if (VXResult err = service->readCopy(key, 0, &item)) {
        VX_LOG_EVENT(err);
        service->Release();
        return;
    }
    if (!item) {
        service->Release();
        return;
    }
    chain.prepend(item);
    // Up while an album is held by exactly one album; a failure on the way
    // leaves the bar empty rather than showing half a chain.
    while (chain.size() < kMaxDepth) {
        QList<QPair<VXExploreKey, int32_t>> parents;
        if (VXResult err = service->albumMembership(chain.first()->key(), &parents)) {
            VX_LOG_EVENT(err);
            releaseAll();
            service->Release();
            return;
        }
        if (parents.size() != 1) break;
        bool cycle = false;
        for (VXExploreBaseItem* held : chain)
            cycle = cycle || held->key() == parents.first().first;
        if (cycle) break;
        VXExploreBaseItem* parent = nullptr;
        if (VXResult err = service->readCopy(parents.first().first, 0, &parent)) {
            VX_LOG_EVENT(err);
            releaseAll();
            service->Release();
            return;
        }
        if (!parent) break;
        chain.prepend(parent);
    }
    for (VXExploreBaseItem* held : chain)
        addBreadcrumb(false, held->key(), held->name());
    releaseAll();
    service->Release();
}

void BRBreadcrumbMgr::folderCrumbs(VXExploreService* service, const VXExploreKey& key) {
    if (!key.isValid()) return;
    VXExploreBaseItem* item = nullptr;
    // A folder that cannot be read keeps what the bar shows (said nowhere:
    // the grid reports the folder itself).
    if (service->readCopy(key, 64, &item) != kVXNoErr || !item) {
        if (item) item->Release();
        return;
    }
    const QString path = item->path().toString();
    item->Release();
    if (path.isEmpty()) return;
    if (!mExtras) {
        pathCrumbs(service, path);
        return;
    }
    // Inside one of the support folders (whole components: a folder whose
    // name only begins like a support folder's is not inside it), the trail
    // starts at "Extras" and goes through that support folder.
    for (bool flag : {false, true}) {
        const QString support = supportFolderPath(flag).toString();
        if (support.isEmpty() || !VXQtPathUtils::isPathInsideFolder(path, support)) continue;
        const QString base = QFileInfo(QDir::cleanPath(support)).path();
        extrasCrumbs(service, path, base, flag);
    }
}

void BRBreadcrumbMgr::pathCrumbs(VXExploreService* service, const QString& path) {
    QString prefix;
    bool unc = false;
    const QStringList components = componentsOf(path, &prefix, &unc);
    reset();
    QString accumulated;
    bool first = true;
    for (const QString& component : components) {
        if (component.isEmpty()) continue;
        accumulated = first ? prefix + component : accumulated + QLatin1Char('/') + component;
        const bool firstOfUnc = first && unc;
        first = false;
        if (!accessible(accumulated)) continue;
        const VXExploreKey key = firstOfUnc ? VXExploreKey() : keyOfFolder(service, accumulated);
        addBreadcrumb(false, key, componentLabel(component, accumulated, path));
    }
}

void BRBreadcrumbMgr::extrasCrumbs(VXExploreService* service, const QString& path, const QString& base,
                                   bool user) {
    QString prefix, basePrefix;
    bool unc = false, baseUnc = false;
    const QStringList components = componentsOf(path, &prefix, &unc);
    const QStringList baseComponents = componentsOf(base, &basePrefix, &baseUnc);
    // Both split the same way (empty leading parts included), so the walk
    // starts at the support folder's own component.
    int start = baseComponents.size();
    if (base == QLatin1String("/")) start = 1;
    reset();
    addBreadcrumb(false, mExtrasKey, extrasRootText());
    QString relative;
    for (int i = start; i < components.size(); ++i) {
        const QString& component = components.at(i);
        if (component.isEmpty()) continue;
        if (relative.isEmpty())
            relative = (i == 0 && unc) ? QStringLiteral("//") + component : component;
        else
            relative += QLatin1Char('/') + component;
        const QString full = QDir::cleanPath(base + QLatin1Char('/') + relative);
        if (!accessible(full)) continue;
        // The support folder shows the manager's name of it; the folders
        // inside, their category's names where it has them.
        QString label = relative == component ? SXAssetMgr::instance()->extrasDisplayName(user)
                                              : SXAssetMgr::instance()->displayNameForExtrasPath(full);
        if (label.isEmpty()) label = componentLabel(component, full, path);
        addBreadcrumb(false, keyOfFolder(service, full), label);
    }
}

QString BRBreadcrumbMgr::componentLabel(const QString& component, const QString& accumulatedPath,
                                        const QString& shownPath) {
    QString label;
    if (samePath(accumulatedPath, VXQtPathUtils::desktopPath().toString())) {
        label = QStandardPaths::displayName(QStandardPaths::DesktopLocation);
    } else if (samePath(accumulatedPath, VXQtPathUtils::picturesPath().toString())) {
        label = QStandardPaths::displayName(QStandardPaths::PicturesLocation);
    } else {
        label = component;
        const QFileInfo shown(shownPath);
        if (shown.isFile() && shown.fileName() == component && !shown.suffix().isEmpty())
            label = QStringLiteral("%1.%2").arg(shown.completeBaseName(), shown.suffix());
    }
    // A volume's crumb reads "C:" rather than "C:/".
    if (label.size() > 1 && label.endsWith(QLatin1Char('/')) && QDir(accumulatedPath).isRoot()) label.chop(1);
    if (label.isEmpty()) label = component;
    return label;
}

#include "moc_brbreadcrumbmgr.cpp"
