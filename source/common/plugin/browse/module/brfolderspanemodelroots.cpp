/*
 * Builds the top-level rows of the folders tree and lets the user find a source again when its
 * folder is gone. For folder and cloud roots, select checks that the folder exists; if it does
 * not, select returns false and asks the model to run resolvePath later, outside the click.
 * resolvePath then changes the node's path and tells the rest of the program through the model's
 * signals or a refresh of the sources. Folder roots also report themselves as missing or present
 * to the model, which keeps favorites and cataloged folders in separate sets. The model is looked
 * up through currentModel at each use and may be null.
 */
#include "brfolderspanemodelroots.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStyle>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include "brfolderspanelog.h"
#include "brfolderspanemodel.h"
#include "brfolderspaneutils.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/os/VXVolumes.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {
// The product's icon, else the desktop theme's, else the widget style's.
QIcon iconFrom(const QString& resource, const char* themeName,
               QStyle::StandardPixmap fallback = QStyle::SP_DirIcon) {
    // A QIcon made from a resource that does not exist is still not null, so the test is for
    // available sizes rather than isNull.
    QIcon icon(resource);
    if (icon.availableSizes().isEmpty()) icon = QIcon::fromTheme(QString::fromLatin1(themeName));
    // Style icons need a QApplication; under a plain QCoreApplication, or with no application at
    // all, the icon may stay null.
    if (icon.isNull() && qobject_cast<QApplication*>(QCoreApplication::instance()))
        icon = QApplication::style()->standardIcon(fallback);
    return icon;
}
} // namespace

BRFoldersPaneModelHeader::BRFoldersPaneModelHeader(BRFoldersPaneModelNode* hiddenRoot, const QString& title,
                                                   int section)
    : BRFoldersPaneModelLocalNode(hiddenRoot, title), mSection(section) {
    // A header ends up with a null icon, whatever the base constructor set.
    mIcon = QIcon();
}

// The node's name is the prefix plus the path, for example ":Catalog_/photos" and
// ":Favorite_/photos", so one folder can be both a cataloged and a favorite root without the two
// names clashing. The user sees mDisplay instead.
BRFoldersPaneModelRootFolder::BRFoldersPaneModelRootFolder(BRFoldersPaneModelNode* parent,
                                                           const VXQtPath& path, const QString& displayName,
                                                           const QString& prefix, int section)
    : BRFoldersPaneModelLocalNode(parent, prefix + path.toString()), mPrefix(prefix), mDisplay(displayName) {
    mSectionType = section;
    setPath(path);
}

// Picks the translation context by section, so the same source text can be worded differently for
// favorites and cataloged folders. A text used here needs an entry in both contexts to be
// translated for both.
QString BRFoldersPaneModelRootFolder::text(const char* source) const {
    return QCoreApplication::translate(
        isFavorite() ? "BRFoldersPaneModelRootFavorite" : "BRFoldersPaneModelRootCatalog", source);
}

QString BRFoldersPaneModelRootFolder::toolTip() const {
    if (mPath.isEmpty() || !QFileInfo(mPath.toString()).isDir())
        return QCoreApplication::translate("QObject", "Click to locate your %1 folder.")
            .arg(mPath.toString());
    int32_t progress = 0;
    if (VXExploreService* catalog = VXExploreService::sharedInstance()) {
        // A cancelled request is not logged. No error stops the tool tip: the text is then built
        // from progress, which starts at 0.
        const VXResult err = catalog->getWatchedFolderScanProgress(mPath, &progress);
        if (err && err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
    }
    BRFoldersPaneModel* m = BRFoldersPaneModel::currentModel();
    if (progress >= 100 && m && m->hasCatalogingUnder(mPath)) {
        // Done: the progress kept for the folder and its sub-folders goes,
        // after the view's question has been answered (rows change then).
        const VXQtPath path = mPath;
        // The lambda holds a copy of the path and not the node, which may be gone when the timer
        // fires. With m as the context object, the call is dropped if the model is destroyed
        // first.
        QTimer::singleShot(0, m, [m, path] { m->clearCatalogingUnder(path); });
    }
    // Only the "%1" is replaced and the second percent sign stays, so a progress of 42 reads
    // "42.0% Done".
    return text("%1% Done").arg(QString::number(static_cast<double>(progress), 'f', 1));
}

void BRFoldersPaneModelRootFolder::update() {
    if (QDateTime::currentMSecsSinceEpoch() - mLastScanRequest <= kScanThrottleMs) return;
    // The volume's name is asked for again on each pass, so a relabelled volume shows its new
    // name; an empty answer keeps the present one.
    if (VXVolumes::isVolumeRoot(mPath.toString())) {
        const QString pretty = VXVolumes::prettyVolumeName(mPath.toString());
        if (!pretty.isEmpty()) mDisplay = pretty;
    }
    BRFoldersPaneModel* m = BRFoldersPaneModel::currentModel();
    if (!m) return;
    const bool present = !mPath.isEmpty() && QFileInfo(mPath.toString()).isDir();
    // The two sets are independent: a missing folder that is both a favorite and cataloged is
    // entered once in each, by its own root.
    if (isFavorite()) {
        if (present)
            m->removeMissingFavoritePath(mPath);
        else
            m->addMissingFavoritePath(mPath);
    } else {
        if (present)
            m->removeMissingCatalogPath(mPath);
        else
            m->addMissingCatalogPath(mPath);
    }
}

bool BRFoldersPaneModelRootFolder::select(QWidget* parent) {
    if (!mPath.isEmpty() && QFileInfo(mPath.toString()).isDir()) {
        // Puts back the root's own icon in case another one was shown while the folder was
        // missing.
        mIcon = mOwnIcon;
        return true;
    }
    // Found again from a timer: never inside the click that asked.
    if (BRFoldersPaneModel* m = BRFoldersPaneModel::currentModel()) m->fireResolvePath(this, parent);
    return false;
}

// Changes the name and the display name but not mPath, so a caller that moves the root must also
// call setPath, as resolvePath does. An empty path changes nothing, and without a sources model
// the old display name stays.
void BRFoldersPaneModelRootFolder::updateNameFromPath(const VXQtPath& path) {
    if (path.isEmpty()) return;
    mName = mPrefix + path.toString();
    if (SXSourcesModel* sources = SXSourcesModel::instance()) mDisplay = sources->displayNameForPath(path);
}

// Either record is enough to call the volume offline. An empty path counts as not offline, which
// lets resolvePath go on to the locate dialog, and without a catalog the system's answer alone
// decides.
bool BRFoldersPaneModelRootFolder::isOnOfflineVolume() const {
    if (mPath.isEmpty()) return false;
    if (!VXVolumes::isVolumeOnline(mPath.toString())) return true;
    // The catalog remembers the volumes it has seen mounted: a folder on one
    // that went (an unplugged card whose mount point is gone) lies on "/"
    // for the system, yet its volume is offline.
    VXExploreService* catalog = VXExploreService::sharedInstance();
    return catalog && !catalog->isVolumeOnline(mPath);
}

void BRFoldersPaneModelRootFolder::resolvePath(QWidget* parent) {
    BRFoldersPaneModel* m = BRFoldersPaneModel::currentModel();
    // No dialog opens over the shared modal progress.
    if (!m || m->isProgressRunning()) return;
    // Time has passed since select asked for this, and the folder may have come back meanwhile,
    // for example with a remounted drive.
    if (!mPath.isEmpty() && QFileInfo(mPath.toString()).isDir()) return;
    // Locating or removing is not offered here: the folder probably still exists on the absent
    // volume, and connecting that volume is enough to bring it back.
    if (isOnOfflineVolume()) {
        TessolMessageBox::information(
            parent, text(isFavorite() ? "Connect Folder %1" : "Connect Cataloged Folder %1").arg(mDisplay),
            text(isFavorite() ? "Connect volume containing %1 to use this favorite Folder."
                              : "Connect volume containing %1 to use this Cataloged Folder.")
                .arg(mDisplay),
            QMessageBox::Ok, QMessageBox::NoButton);
        return;
    }
    BRFoldersPaneModel::LocateAnswer answer;
    // A non-zero result ends the routine before the answer is looked at.
    if (m->runLocateRoutine(parent, mPath, text("Locate %1").arg(mDisplay), mDisplay, isFavorite(), &answer))
        return;
    switch (answer.choice) {
    case BRFoldersPaneModel::LocateAnswer::kCancelled:
    case BRFoldersPaneModel::LocateAnswer::kRefused: // the user was told why
        return;
    case BRFoldersPaneModel::LocateAnswer::kRemove:
        // The pane removes the entry (and this row with it).
        emit m->deleteCatalogSignal(mPath);
        // The signal may already have led to this node's removal, so no member may be used after
        // it.
        return;
    case BRFoldersPaneModel::LocateAnswer::kLocated:
        break;
    }
    // Copied before setPath overwrites it; the missing set and the rename signal below both need
    // the old path.
    const VXQtPath old = mPath;
    // Brings the chosen folder to one spelling, since the path becomes part of the node's name:
    // "/photos/../pics/" turns into "/pics". An empty choice leaves the root as it was.
    const VXQtPath located(QDir::cleanPath(answer.folder.toString()), true);
    if (located.isEmpty()) return;
    // The root moves first, so that the pane's refresh after the signal
    // finds it under its new identity name (prefix and path) and keeps it.
    setPath(located);
    updateNameFromPath(located);
    mFirstScanPending = true;
    // The missing sets are kept by path. From now on update reports only the new path, so the old
    // entry would stay behind if it were not taken out here.
    if (isFavorite())
        m->removeMissingFavoritePath(old);
    else
        m->removeMissingCatalogPath(old);
    mIcon = mOwnIcon;
    // Sent last, when path, name, icon and missing set already agree, because receivers may look
    // at this root while the signal runs.
    emit m->renameCatalogSignal(old, located);
}

BRFoldersPaneModelRootCatalog::BRFoldersPaneModelRootCatalog(BRFoldersPaneModelNode* parent,
                                                             const VXQtPath& path, const QString& displayName)
    : BRFoldersPaneModelRootFolder(parent, path, displayName, QStringLiteral(":Catalog_"), kTypeCatalog) {
    // The icon is kept twice: mIcon is the one shown and may change, while mOwnIcon is the copy
    // that select and resolvePath restore.
    mOwnIcon = iconFrom(QStringLiteral(":/VXWidgets/Browse/BrowseSmallFavorite.png"), "folder-bookmark");
    mIcon = mOwnIcon;
    readCatalogState();
}

BRFoldersPaneModelRootFavorite::BRFoldersPaneModelRootFavorite(BRFoldersPaneModelNode* parent,
                                                               const VXQtPath& path, const QString& name)
    : BRFoldersPaneModelRootFolder(parent, path, name, QStringLiteral(":Favorite_"), kTypeFavorite) {
    // A favorite has no special icon; the one the base constructors left becomes the icon to
    // restore.
    mOwnIcon = mIcon;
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
    // The name passed above loses one trailing slash, so "/media/card/" becomes "/media/card". A
    // lone "/" is kept whole, as cutting it would leave an empty name.
    mSectionType = kTypeVolume;
    setPath(source.path);
    mPrettyName = VXVolumes::prettyVolumeName(source.path.toString());
    if (mPrettyName.isEmpty()) mPrettyName = source.displayName;
    mIcon = iconFrom(QStringLiteral(":/VXWidgets/Browse/BrowseDrive.png"), "drive-harddisk",
                     QStyle::SP_DriveHDIcon);
    // Read once, as it belongs to the device; whether the volume is online can change and is asked
    // for each time in badge.
    mRemovable = VXVolumes::isRemovable(source.path.toString());
}

void BRFoldersPaneModelRootVolume::update() {
    if (QDateTime::currentMSecsSinceEpoch() - mLastScanRequest <= kScanThrottleMs) return;
    countChildren();
}

// Fixed drives, and removable ones that are offline, get -1.
int BRFoldersPaneModelRootVolume::badge() const {
    return mRemovable && VXVolumes::isVolumeOnline(mPath.toString()) ? 6 : -1;
}

bool BRFoldersPaneModelRootVolume::badgeClicked(const QPoint&) {
    BRFoldersPaneModel* m = BRFoldersPaneModel::currentModel();
    // Eject first: the node is announced as going only once the volume went,
    // so a refused eject leaves the drive where the user sees it.
    const VXResult err = VXVolumes::eject(mPath.toString());
    if (err != kVXNoErr) {
        // A missing eject service gets its own message, because closing other programs would not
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
        // Without a model nobody can be told, but the caller still gets false.
        if (m) emit m->ejectFailedSignal(why);
        return false;
    }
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
    // The service name given to the base is also the key with which select and resolvePath look up
    // the service in the sources model, so mName must keep that exact text.
    mSectionType = kTypeCloudService;
    setPath(folder);
    mIcon = iconFrom(iconPath, "folder-cloud");
}

// A service whose folder is not known yet has no rows, and the base is not asked to count below an
// empty path.
int BRFoldersPaneModelRootCloudService::countChildren() {
    return mPath.isEmpty() ? 0 : BRFoldersPaneModelLocalNode::countChildren();
}

void BRFoldersPaneModelRootCloudService::update() {
    BRFP_TRACE(1, QStringLiteral("BRFoldersPaneModelRootCloudService::update()"));
}

bool BRFoldersPaneModelRootCloudService::select(QWidget* parent) {
    // Asks the sources model for the service's present folder instead of relying on mPath, which
    // dates from the last time it was set. An unknown service returns false without starting a
    // search.
    SXSourcesModel::CloudSource* source = SXSourcesModel::instance()->createCloudSource(mName);
    if (!source) return false;
    const bool missing = source->path.isEmpty() || !source->path.exists();
    // createCloudSource hands out a reference that has to be given back on each path, and the
    // source's path must be read before that.
    source->Release();
    if (!missing) return true;
    if (BRFoldersPaneModel* m = BRFoldersPaneModel::currentModel()) m->fireResolvePath(this, parent);
    return false;
}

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
    // No folder was chosen: the node keeps its path, and the sources are still read again.
    if (located.isEmpty()) {
        if (m) m->refreshSources();
        return;
    }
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
    // The key is what update passes to the sync service to find the client's record; with an empty
    // key update does nothing.
    mKey = clientGuid;
}

BRFoldersPaneModelNimbrelNode::BRFoldersPaneModelNimbrelNode(BRFoldersPaneModelNode* parent,
                                                             const QString& name, const QString& key)
    : BRFoldersPaneModelNode(parent, name) {
    setNodeType(kTypeNimbrelNode);
    mKey = key;
}

void BRFoldersPaneModelRootNimbrel::update() {
    VXNimbrel* nimbrel = VXNimbrel::sharedInstance();
    if (!nimbrel || mKey.isEmpty()) return;
    VXNimbrelClientData record;
    const VXResult err = nimbrel->getClientData(mKey, false, &record);
    if (err) {
        // On any error the present name stays; only a cancelled request goes unlogged.
        if (err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
        return;
    }
    if (!record.name.isEmpty()) mName = record.name;
}

// Children of the root are plain cloud-sync nodes and create the same kind themselves, so the root
// type occurs only at the top of such a branch.
BRFoldersPaneModelNode* BRFoldersPaneModelRootNimbrel::createChild(const QString& name, const QString& key) {
    return new BRFoldersPaneModelNimbrelNode(this, name, key);
}

BRFoldersPaneModelNode* BRFoldersPaneModelNimbrelNode::createChild(const QString& name, const QString& key) {
    return new BRFoldersPaneModelNimbrelNode(this, name, key);
}
