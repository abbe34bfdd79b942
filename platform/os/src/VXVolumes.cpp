/*
 * Answers which mounted volume a path lies on and what state that volume is in, and ejects
 * volumes. The static queries take their list from the current provider: the built-in one, which
 * reads the mount table, sysfs and UDisks2, or a replacement set through setProvider(). Path
 * queries go through volumeForPath(), which picks the deepest root containing the path. The list
 * is fetched anew for each query, so nothing is cached between calls. The fake provider at the end
 * keeps its list in memory under a mutex.
 */
#include "vx/os/VXVolumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusInterface>
#include <QtDBus/QDBusReply>
#include <QtDBus/QDBusVariant>

#include <sys/statvfs.h>

#include <atomic>

#include "vx/core/VXLog.h"

namespace {

// Brings paths to one spelling so that roots can be compared as strings: "/media/usb/" and
// "/media/x/../usb" both become "/media/usb", while "/" keeps its slash. Symbolic links are not
// resolved.
QString cleanRoot(const QString& path) {
    QString p = QDir::cleanPath(QDir::fromNativeSeparators(path));
    if (p.size() > 1 && p.endsWith('/')) p.chop(1);
    return p;
}

// Whole-component prefix: "/a/b" holds "/a/b/c" but not "/a/bc".
bool holds(const QString& root, const QString& path) {
    // The root needs its own case: "/" already ends in the separator, so the test below would look
    // for a second slash at index 1 and reject "/home".
    if (root == "/") return path.startsWith('/');
    return path == root || (path.startsWith(root) && path.at(root.size()) == '/');
}

constexpr const char* kUDisks = "org.freedesktop.UDisks2";

bool udisksPresent() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    return bus.interface()->isServiceRegistered(QString::fromLatin1(kUDisks)).value();
}

// "/dev/sdb1" -> the sysfs answer of whether its disk is removable.
bool sysfsRemovable(const QString& device) {
    // Sources such as "tmpfs" or a network share have no block device and count as not removable.
    if (!device.startsWith(QStringLiteral("/dev/"))) return false;
    // Resolving links first turns a mapper or by-uuid name into the kernel's name, which is what
    // sysfs lists; mid(5) then drops "/dev/". A device that does not exist gives an empty name.
    const QString name = QFileInfo(device).canonicalFilePath().mid(5);
    if (name.isEmpty() || name.contains('/')) return false;
    // The class entry is a link into the device tree, where a partition's folder lies inside its
    // disk's. Resolving it is what lets the loop reach the disk by going one folder up.
    QString dir = QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath();
    for (int i = 0; i < 2 && !dir.isEmpty(); ++i) { // the partition, then its disk
        QFile f(dir + QStringLiteral("/removable"));
        // The first "removable" file found decides. For sdb1 the partition's folder has none, so
        // the second pass reads the one of sdb; for a whole disk the first pass already answers.
        if (f.open(QIODevice::ReadOnly)) return f.readAll().trimmed() == "1";
        dir = QFileInfo(dir).path();
    }
    return false;
}

class SystemVolumeProvider : public IVXVolumeProvider {
public:
    QList<VXVolumeInfo> volumes() override {
        QList<VXVolumeInfo> out;
        for (const QStorageInfo& s : QStorageInfo::mountedVolumes()) {
            VXVolumeInfo v;
            v.rootPath = cleanRoot(s.rootPath());
            v.fileSystem = QString::fromLatin1(s.fileSystemType());
            // Filtered before the remaining fields are filled, so pseudo mounts cost no sysfs
            // lookup.
            if (VXVolumes::isPseudoFileSystem(v.fileSystem, v.rootPath)) continue;
            v.device = QString::fromLocal8Bit(s.device());
            // A volume without a label is named after its mount folder, "/mnt/photos" giving
            // "photos"; "/" has no last component and is shown as itself.
            v.name = s.name().isEmpty() ? (v.rootPath == "/" ? v.rootPath : QFileInfo(v.rootPath).fileName())
                                        : s.name();
            v.readOnly = s.isReadOnly();
            v.ready = s.isValid() && s.isReady();
            // The mount location counts too, since desktop systems mount user-attached media there
            // even when the disk, as with many USB hard drives, reports itself as not removable.
            v.removable = sysfsRemovable(v.device) || v.rootPath.startsWith(QStringLiteral("/media/")) ||
                          v.rootPath.startsWith(QStringLiteral("/run/media/"));
            out.append(v);
        }
        return VXVolumes::withRootFileSystem(out);
    }

    VXResult eject(const QString& rootPath) override {
        VXVolumeInfo info;
        // volumeForPath() also succeeds for a folder inside a volume, so the roots are compared as
        // well: ejecting "/media/usb/dcim" must not unmount "/media/usb".
        if (!VXVolumes::volumeForPath(rootPath, &info) || info.rootPath != cleanRoot(rootPath))
            return VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
        if (!udisksPresent()) {
            // Logged once per process, since a missing service would fail every attempt alike; the
            // caller still gets the code each time.
            static std::atomic<bool> logged{false};
            if (!logged.exchange(true)) VXLogEvent(kVXErrNotSupported, __FILE__, __LINE__);
            return kVXErrNotSupported;
        }
        const QString name = QFileInfo(info.device).canonicalFilePath().mid(5);
        if (!info.device.startsWith(QStringLiteral("/dev/")) || name.isEmpty())
            return VXLogEvent(kVXErrNotSupported, __FILE__, __LINE__);
        QDBusConnection bus = QDBusConnection::systemBus();
        // UDisks2 names its block objects after the kernel device, so "/dev/sdb1" is addressed as
        // ".../block_devices/sdb1".
        const QString object = QStringLiteral("/org/freedesktop/UDisks2/block_devices/") + name;
        QDBusInterface fs(QString::fromLatin1(kUDisks), object,
                          QStringLiteral("org.freedesktop.UDisks2.Filesystem"), bus);
        QDBusMessage unmount = fs.call(QStringLiteral("Unmount"), QVariantMap());
        if (unmount.type() == QDBusMessage::ErrorMessage) {
            VXLogWithParams(kVXLogError, "VXVolumes", kVXErrUnknown, "udisks2 refused to unmount %s: %s",
                            qPrintable(info.rootPath), qPrintable(unmount.errorMessage()));
            return kVXErrUnknown;
        }
        // Power the drive off when it can be; a failure here leaves the
        // volume unmounted, which is what the user asked for.
        QDBusInterface block(QString::fromLatin1(kUDisks), object,
                             QStringLiteral("org.freedesktop.DBus.Properties"), bus);
        QDBusReply<QDBusVariant> drive = block.call(
            QStringLiteral("Get"), QStringLiteral("org.freedesktop.UDisks2.Block"), QStringLiteral("Drive"));
        if (drive.isValid()) {
            const QString drivePath = drive.value().variant().value<QDBusObjectPath>().path();
            // UDisks2 answers "/" for a block device that belongs to no drive, such as a loop
            // device; there is nothing to power off then.
            if (!drivePath.isEmpty() && drivePath != "/") {
                QDBusInterface d(QString::fromLatin1(kUDisks), drivePath,
                                 QStringLiteral("org.freedesktop.UDisks2.Drive"), bus);
                d.call(QStringLiteral("PowerOff"), QVariantMap());
            }
        }
        return kVXNoErr;
    }
};

std::atomic<IVXVolumeProvider*> gProvider{nullptr};

} // namespace

IVXVolumeProvider* VXVolumes::provider() {
    static SystemVolumeProvider system;
    // The pointer is borrowed, not owned: an installed provider must outlive every call that may
    // still use it, and storing null brings the built-in one back.
    IVXVolumeProvider* p = gProvider.load();
    return p ? p : &system;
}

void VXVolumes::setProvider(IVXVolumeProvider* provider) {
    gProvider.store(provider);
}

QList<VXVolumeInfo> VXVolumes::volumes() {
    return provider()->volumes();
}

// With "/" and "/media/usb" mounted, "/media/usb/a.jpg" fits both, and the longer root (10
// characters against 1) wins. Between equal roots the first listed stays. A relative path matches
// no absolute root and gives false, leaving info untouched.
bool VXVolumes::volumeForPath(const QString& path, VXVolumeInfo* info) {
    if (path.isEmpty()) return false;
    const QString p = cleanRoot(path);
    int best = -1;
    VXVolumeInfo found;
    for (const VXVolumeInfo& v : volumes()) {
        const QString root = cleanRoot(v.rootPath);
        if (holds(root, p) && root.size() > best) {
            best = root.size();
            found = v;
        }
    }
    if (best < 0) return false;
    if (info) *info = found;
    return true;
}

bool VXVolumes::isVolumeOnline(const QString& path) {
    VXVolumeInfo v;
    return volumeForPath(path, &v) && v.ready;
}

bool VXVolumes::isVolumeRoot(const QString& path) {
    VXVolumeInfo v;
    return volumeForPath(path, &v) && cleanRoot(v.rootPath) == cleanRoot(path);
}

QString VXVolumes::prettyVolumeName(const QString& path) {
    VXVolumeInfo v;
    return volumeForPath(path, &v) ? v.name : QString();
}

bool VXVolumes::isRemovable(const QString& path) {
    VXVolumeInfo v;
    return volumeForPath(path, &v) && v.removable;
}

// The root is cleaned here, so providers receive it without a trailing slash.
VXResult VXVolumes::eject(const QString& rootPath) {
    if (rootPath.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    return provider()->eject(cleanRoot(rootPath));
}

QList<VXVolumeInfo> VXVolumes::withRootFileSystem(QList<VXVolumeInfo> mounted) {
    for (const VXVolumeInfo& v : mounted)
        if (cleanRoot(v.rootPath) == QLatin1String("/")) return mounted;
    // Inside a chroot the mount table holds only the mounts below the new
    // root, and in a container "/" is an overlay, which is left out as a
    // pseudo file system: the user's files must still be reachable from a
    // drive, so the root file system is listed first as the system would.
    VXVolumeInfo root;
    root.rootPath = QStringLiteral("/");
    root.name = root.rootPath;
    struct statvfs st {};
    // Should statvfs fail, readOnly keeps its default and the root is still listed.
    if (statvfs("/", &st) == 0) root.readOnly = (st.f_flag & ST_RDONLY) != 0;
    root.ready = QFileInfo(root.rootPath).isReadable();
    mounted.prepend(root);
    return mounted;
}

bool VXVolumes::isPseudoFileSystem(const QString& fileSystem, const QString& rootPath) {
    // Constant tables, no function-local container: the folders pane's scan
    // threads ask this while the process ends, after the static destructors
    // have run, and a set destroyed under them was read after it was freed.
    static constexpr const char* kPseudo[] = {
        "proc",    "sysfs",       "devtmpfs", "devpts",      "cgroup",
        "cgroup2", "securityfs",  "pstore",   "debugfs",     "tracefs",
        "mqueue",  "hugetlbfs",   "configfs", "fusectl",     "bpf",
        "autofs",  "binfmt_misc", "nsfs",     "efivarfs",    "rpc_pipefs",
        "ramfs",   "squashfs",    "overlay",  "fuse.portal", "fuse.gvfsd-fuse",
        "nfsd",    "selinuxfs",   "none"};
    // These match by whole component: "/dev/shm" is left out, "/development" is not.
    static constexpr const char* kSystemFolders[] = {"/proc", "/sys",      "/dev",           "/run",
                                                     "/snap", "/boot/efi", "/var/lib/docker"};
    // The type is tested before the "/run/media/" exception, so a listed type is left out even
    // there. That exception in turn has to precede the folder table, whose "/run" would otherwise
    // hide every stick mounted below it. An unknown, empty type is judged by folder alone.
    if (!fileSystem.isEmpty())
        for (const char* pseudo : kPseudo)
            if (fileSystem == QLatin1String(pseudo)) return true;
    // The system's own runtime folders are mounts, never drives.
    if (rootPath.startsWith(QLatin1String("/run/media/"))) return false;
    for (const char* system : kSystemFolders)
        if (holds(QString::fromLatin1(system), rootPath)) return true;
    return false;
}

QList<VXVolumeInfo> VXFakeVolumeProvider::volumes() {
    std::lock_guard<std::mutex> lock(mLock);
    return mVolumes;
}

VXResult VXFakeVolumeProvider::eject(const QString& rootPath) {
    std::lock_guard<std::mutex> lock(mLock);
    // Recorded before the outcome is known, so ejected() lists refused and unmatched attempts too.
    mEjected.append(rootPath);
    // A forced error leaves the volume in the list, as a refused unmount would.
    if (mEjectResult != kVXNoErr) return mEjectResult;
    // Roots are compared exactly as added, without cleaning, and only the first match is removed.
    for (int i = 0; i < mVolumes.size(); ++i)
        if (mVolumes[i].rootPath == rootPath) {
            mVolumes.removeAt(i);
            return kVXNoErr;
        }
    return kVXErrNotFound;
}

void VXFakeVolumeProvider::addVolume(const VXVolumeInfo& info) {
    std::lock_guard<std::mutex> lock(mLock);
    mVolumes.append(info);
}

void VXFakeVolumeProvider::removeVolume(const QString& rootPath) {
    std::lock_guard<std::mutex> lock(mLock);
    // Walks backwards so that a removal does not shift entries still to be visited; unlike
    // eject(), this drops every volume with that root and records nothing.
    for (int i = mVolumes.size() - 1; i >= 0; --i)
        if (mVolumes[i].rootPath == rootPath) mVolumes.removeAt(i);
}

void VXFakeVolumeProvider::setEjectResult(VXResult code) {
    std::lock_guard<std::mutex> lock(mLock);
    mEjectResult = code;
}

QStringList VXFakeVolumeProvider::ejected() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mEjected;
}
