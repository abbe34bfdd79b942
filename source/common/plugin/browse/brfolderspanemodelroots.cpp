/*
 * Builds the top-level rows of the folders tree and carries out what is special to drives and
 * cloud-drive folders: ejecting a volume, and asking for a cloud folder that cannot be found. Each
 * constructor gives its row a name, a kind and, where it has one, a path. Actions go through the
 * current BRFoldersPaneModel, by signals or a refresh of the sources, and are written to cope with
 * there being no model. Paths of cloud folders come from SXSourcesModel and the state of drives
 * from VXVolumes.
 */
#include "brfolderspanemodelroots.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStyle>
#include <QDateTime>
#include <QDir>
#include <QTimer>

#include "brfolderspanelog.h"
#include "brfolderspanemodel.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/os/VXVolumes.h"

namespace {
// The product's icon, else the desktop theme's, else the widget style's.
QIcon iconFrom(const QString& resource, const char* themeName,
               QStyle::StandardPixmap fallback = QStyle::SP_DirIcon) {
    // An icon made from a missing resource is not null, so its sizes are tested instead. The last
    // fallback needs a widget application to ask for its style; without one the icon may stay
    // null.
    QIcon icon(resource);
    if (icon.availableSizes().isEmpty()) icon = QIcon::fromTheme(QString::fromLatin1(themeName));
    if (icon.isNull() && qobject_cast<QApplication*>(QCoreApplication::instance()))
        icon = QApplication::style()->standardIcon(fallback);
    return icon;
}
} // namespace

BRFoldersPaneModelHeader::BRFoldersPaneModelHeader(BRFoldersPaneModelNode* hiddenRoot, const QString& title,
                                                   int section)
    : BRFoldersPaneModelLocalNode(hiddenRoot, title), mSection(section) {
    mIcon = QIcon();
}

// The node's name is a lookup key made from the path, while the text shown is kept apart in
// mDisplay. For /home/pics the name is ":Catalog_/home/pics", so two folders with the same display
// name still differ.
BRFoldersPaneModelRootCatalog::BRFoldersPaneModelRootCatalog(BRFoldersPaneModelNode* parent,
                                                             const VXQtPath& path, const QString& displayName)
    : BRFoldersPaneModelLocalNode(parent, lookupName(path)), mDisplay(displayName) {
    mSectionType = kTypeCatalog;
    setPath(path);
    mIcon = iconFrom(QStringLiteral(":/VXWidgets/Browse/BrowseSmallFavorite.png"), "folder-bookmark");
    readCatalogState();
}

// The ":Favorite_" prefix keeps this name apart from that of a cataloged row for the same path.
BRFoldersPaneModelRootFavorite::BRFoldersPaneModelRootFavorite(BRFoldersPaneModelNode* parent,
                                                               const VXQtPath& path, const QString& name)
    : BRFoldersPaneModelLocalNode(parent, QStringLiteral(":Favorite_") + path.toString()), mDisplay(name) {
    mSectionType = kTypeFavorite;
    setPath(path);
}

BRFoldersPaneModelDropTarget::BRFoldersPaneModelDropTarget(BRFoldersPaneModelNode* parent,
                                                           const QString& title)
    : BRFoldersPaneModelNode(parent, title) {
    setNodeType(kTypeDropTarget);
}

// ---------------------------------------------------------------------------

BRFoldersPaneModelRootVolume::BRFoldersPaneModelRootVolume(BRFoldersPaneModelNode* parent,
                                                           const SXSourcesModel::VolumeSource& source)
    : BRFoldersPaneModelLocalNode(parent, source.name == QLatin1String("/") || !source.name.endsWith('/')
                                              ? source.name
                                              : source.name.chopped(1)) {
    mSectionType = kTypeVolume;
    setPath(source.path);
    // The source's own display name is used when the system has no pretty name for the volume.
    mPrettyName = VXVolumes::prettyVolumeName(source.path.toString());
    if (mPrettyName.isEmpty()) mPrettyName = source.displayName;
    mIcon = iconFrom(QStringLiteral(":/VXWidgets/Browse/BrowseDrive.png"), "drive-harddisk",
                     QStyle::SP_DriveHDIcon);
    // Read once, when the row is made; badge() asks afresh only whether the volume is online.
    mRemovable = VXVolumes::isRemovable(source.path.toString());
}

// Counts the children again only if more than kScanThrottleMs has passed since the last scan
// request, so frequent updates do not keep a drive busy.
void BRFoldersPaneModelRootVolume::update() {
    if (QDateTime::currentMSecsSinceEpoch() - mLastScanRequest <= kScanThrottleMs) return;
    countChildren();
}

// Gives -1 for a fixed drive and for a removable one that is offline.
int BRFoldersPaneModelRootVolume::badge() const {
    return mRemovable && VXVolumes::isVolumeOnline(mPath.toString()) ? 6 : -1;
}

// True means the volume was ejected, false that it stayed. The point clicked does not matter.
bool BRFoldersPaneModelRootVolume::badgeClicked(const QPoint&) {
    BRFoldersPaneModel* m = BRFoldersPaneModel::currentModel();
    // Eject first: the node is announced as going only once the volume went,
    // so a refused eject leaves the drive where the user sees it.
    const VXResult err = VXVolumes::eject(mPath.toString());
    if (err != kVXNoErr) {
        // A missing eject service gets its own message, since closing other programs would not
        // help there.
        const QString why = err == kVXErrNotSupported
                                ? QCoreApplication::translate(
                                      "BRFoldersPaneModelRootVolume",
                                      "\"%1\" cannot be ejected here: ejecting needs the udisks2 service.")
                                      .arg(mPrettyName)
                                : QCoreApplication::translate(
                                      "BRFoldersPaneModelRootVolume",
                                      "\"%1\" could not be ejected. It may be in use by another program.")
                                      .arg(mPrettyName);
        if (m) emit m->ejectFailedSignal(why);
        return false;
    }
    // Without a model the eject still counts as done; only the announcement and the refresh are
    // left out. The refresh is queued because it can take away this very node while its method is
    // still running. With m as the timer's context object, the queued call is dropped if the model
    // goes first.
    if (m) {
        const QModelIndex index = m->indexFromNode(this);
        if (index.isValid()) emit m->nodeAboutToBeDeletedSignal(index);
        // The root leaves with the next refresh of the sources, after this
        // call has returned.
        QTimer::singleShot(0, m, [m] { m->refreshSources(); });
    }
    return true;
}

// ---------------------------------------------------------------------------

BRFoldersPaneModelRootCloudService::BRFoldersPaneModelRootCloudService(BRFoldersPaneModelNode* parent,
                                                                       const QString& serviceName,
                                                                       const QString& iconPath,
                                                                       const VXQtPath& folder)
    : BRFoldersPaneModelLocalNode(parent, serviceName) {
    mSectionType = kTypeCloudService;
    setPath(folder);
    mIcon = iconFrom(iconPath, "folder-cloud");
}

// A service whose folder is not located yet has no children, and the base class is not asked to
// count without a path.
int BRFoldersPaneModelRootCloudService::countChildren() {
    return mPath.isEmpty() ? 0 : BRFoldersPaneModelLocalNode::countChildren();
}

// Leaves a trace and nothing else, so an update starts no scan of a cloud folder, unlike on a
// volume row.
void BRFoldersPaneModelRootCloudService::update() {
    BRFP_TRACE(1, QStringLiteral("BRFoldersPaneModelRootCloudService::update()"));
}

// True if the service's folder exists and the row can be selected. Otherwise the model is asked to
// have the folder located, and false tells the caller that this selection does not go ahead.
bool BRFoldersPaneModelRootCloudService::select(QWidget* parent) {
    // The source is looked up again instead of using mPath, so a folder moved or deleted since the
    // row was made is noticed.
    SXSourcesModel::CloudSource* source = SXSourcesModel::instance()->createCloudSource(mName);
    if (!source) return false;
    // Worked out before Release(), after which the source must not be used.
    const bool missing = source->path.isEmpty() || !source->path.exists();
    source->Release();
    if (!missing) return true;
    if (BRFoldersPaneModel* m = BRFoldersPaneModel::currentModel()) m->fireResolvePath(this, parent);
    return false;
}

// Shows the path once there is one, else an invitation to locate the folder.
QString BRFoldersPaneModelRootCloudService::toolTip() const {
    const QString text = mPath.platformSpecificPath();
    if (!text.isEmpty()) return text;
    return QCoreApplication::translate("BRFoldersPaneModelRootCloudService",
                                       "Click to locate your %1 folder.")
        .arg(mName);
}

void BRFoldersPaneModelRootCloudService::resolvePath(QWidget* parent) {
    BRFoldersPaneModel* m = BRFoldersPaneModel::currentModel();
    const VXQtPath located = SXSourcesModel::instance()->locateCloudFolder(mName, parent);
    // No folder was chosen: mPath stays as it was and the sources are only refreshed.
    if (located.isEmpty()) {
        if (m) m->refreshSources();
        return;
    }
    // Path and scan flag are set before the refresh and the selection signal, so that both meet a
    // row that already has its folder. They are set even when there is no model to tell.
    setPath(located);
    mFirstScanPending = true;
    if (!m) return;
    m->refreshSources();
    emit m->selectIndexFromModelSignal(m->indexFromNode(this));
}

// ---------------------------------------------------------------------------

BRFoldersPaneModelRootNimbrel::BRFoldersPaneModelRootNimbrel(BRFoldersPaneModelNode* parent,
                                                             const QString& clientGuid, const QString& name)
    : BRFoldersPaneModelNode(parent, name) {
    setNodeType(kTypeNimbrelRoot);
    mKey = clientGuid;
}

// Like its root, this row has no file system path; the key passed in identifies it.
BRFoldersPaneModelNimbrelNode::BRFoldersPaneModelNimbrelNode(BRFoldersPaneModelNode* parent,
                                                             const QString& name, const QString& key)
    : BRFoldersPaneModelNode(parent, name) {
    setNodeType(kTypeNimbrelNode);
    mKey = key;
}
