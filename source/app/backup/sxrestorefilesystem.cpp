/*
 * Reads the folder trees of the mounted volumes into memory and finds folders in them by name.
 * fill takes the volume list, drops the file system types that are not to be scanned and lets
 * scanFolder build one tree of nodes per root path. Searches then walk those trees without
 * touching the disk, so fill has to run first. Depth and a shared deadline bound the scan, and a
 * scan cut short still leaves a searchable partial tree.
 */
#include "sxrestorefilesystem.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStorageInfo>

#include <mutex>

#include "vx/core/VXLog.h"

namespace {

// Guards gSource, which setVolumeSource may replace while another thread asks for the volumes.
std::mutex gSourceLock;
SXRestoreFilesystem::VolumeSource gSource;

// One monotonic clock, started on first use. Deadlines are readings of it, so a change of the
// system time does not shorten or stretch a scan.
QElapsedTimer& scanClock() {
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}

// The root already ends in a slash: "/" and "home" give "/home", while "/mnt" and "disk" give
// "/mnt/disk".
QString joinPath(const QString& folder, const QString& name) {
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

} // namespace

// The root "/" has an empty name, since nothing follows its slash.
QString SXRestoreFilesystem::Node::name() const {
    const int slash = path.lastIndexOf('/');
    return slash < 0 ? path : path.mid(slash + 1);
}

// Matches among the direct children come first, then each child's whole subtree in turn. The nodes
// handed out still belong to the tree.
void SXRestoreFilesystem::Node::findByName(const QString& wanted, QList<const Node*>* out) const {
    for (const auto& child : children)
        if (child->name() == wanted) out->append(child.get());
    for (const auto& child : children)
        child->findByName(wanted, out);
}

// Looks one level deep only, and a folder and a file count alike. The stored file entries are full
// paths, so the part after the last slash is compared.
int SXRestoreFilesystem::Node::countNamed(const QString& wanted) const {
    int count = 0;
    for (const auto& child : children)
        if (child->name() == wanted) ++count;
    for (const QString& file : files)
        if (file.mid(file.lastIndexOf('/') + 1) == wanted) ++count;
    return count;
}

void SXRestoreFilesystem::setVolumeSource(VolumeSource source) {
    std::lock_guard<std::mutex> lock(gSourceLock);
    gSource = std::move(source);
}

bool SXRestoreFilesystem::isScannableFileSystem(const QString& type) {
    static const QStringList kSkipped = {
        // Pseudo file systems: no photos, and some (proc, sys) are huge or
        // endless to walk.
        "proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "securityfs", "debugfs", "tracefs",
        "pstore", "bpf", "configfs", "fusectl", "mqueue", "hugetlbfs", "autofs", "binfmt_misc", "efivarfs",
        "rpc_pipefs", "nsfs", "ramfs", "squashfs",
        // Network file systems: a slow or absent server would stall the scan.
        "nfs", "nfs4", "cifs", "smb3", "smbfs", "afs", "ncpfs", "9p", "fuse.sshfs", "fuse.rclone", "davfs",
        "fuse.gvfsd-fuse", "ceph", "glusterfs", "lustre"};
    // Types not in the list are scanned, so an unfamiliar local file system is still searched.
    // Case is ignored: "NFS4" is skipped like "nfs4".
    return !kSkipped.contains(type, Qt::CaseInsensitive);
}

QList<SXRestoreVolume> SXRestoreFilesystem::volumes() {
    {
        std::lock_guard<std::mutex> lock(gSourceLock);
        // The source runs with the lock held, so it must not call volumes or setVolumeSource
        // itself; the mutex is not recursive.
        if (gSource) return gSource();
    }
    QList<SXRestoreVolume> list;
    for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
        if (!storage.isValid() || !storage.isReady()) continue;
        list.append({storage.rootPath(), QString::fromLatin1(storage.fileSystemType())});
    }
    return list;
}

SXRestoreFilesystem::SXRestoreFilesystem(int maxDepth, qint64 budgetMs)
    : mMaxDepth(maxDepth), mBudgetMs(budgetMs) {}

SXRestoreFilesystem::~SXRestoreFilesystem() = default;

VXResult SXRestoreFilesystem::fill() {
    QElapsedTimer timer;
    timer.start();
    // One deadline covers all volumes together, so a slow first volume leaves less time for the
    // rest.
    mDeadline = scanClock().elapsed() + mBudgetMs;
    mTimedOut = false;
    for (const SXRestoreVolume& volume : volumes()) {
        if (!isScannableFileSystem(volume.fileSystemType)) continue;
        QString root = QDir::cleanPath(volume.rootPath);
        // A volume mounted inside another is scanned once, as its own root.
        if (mRoots.count(root)) continue;
        auto node = std::make_unique<Node>();
        node->path = root;
        if (VXResult err = scanFolder(root, 0, node.get())) VXLogEvent(err, __FILE__, __LINE__);
        mRoots.emplace(root, std::move(node));
    }
    VXLog("Restore: Took %ld ms to fill the fs cache.", static_cast<long>(timer.elapsed()));
    if (mTimedOut)
        VXLogUTF8("Restore: The fs cache scan ran out of time; folders not reached are not matched.");
    return kVXNoErr;
}

// Running out of time is not an error: the call returns kVXNoErr and sets mTimedOut, so the
// callers up the tree finish normally and keep what they have. The clock is checked once per
// folder, so a listing already begun runs to its end.
VXResult SXRestoreFilesystem::scanFolder(const QString& path, int depth, Node* node) {
    if (scanClock().elapsed() > mDeadline) {
        mTimedOut = true;
        return kVXNoErr;
    }
    ++mFolders;
    // NoSymLinks: a link never leads the scan elsewhere (or round in a loop).
    const QFileInfoList entries = QDir(path).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
    VXResult result = kVXNoErr;
    for (const QFileInfo& entry : entries) {
        const QString child = joinPath(path, entry.fileName());
        if (entry.isDir()) {
            auto sub = std::make_unique<Node>();
            sub->path = child;
            // A mount point below is another volume, scanned from its own root.
            if (depth < mMaxDepth) result = scanFolder(child, depth + 1, sub.get());
            // The node is kept even when its contents were not read. With a maximum depth of 4,
            // the folder /a/b/c/d under root "/" is listed, and its subfolder e gets a node that
            // can be matched by name but has no children.
            node->children.push_back(std::move(sub));
        } else {
            node->files.append(child);
        }
    }
    return result;
}

// Appends to the list without clearing it. Roots are visited in path order and are not matched
// themselves. The pointers are good only while this object lives.
void SXRestoreFilesystem::findByName(const QString& name, QList<const Node*>* out) const {
    for (const auto& [path, root] : mRoots)
        root->findByName(name, out);
}
