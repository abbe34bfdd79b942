#pragma once
// The mounted volumes of this machine, through one provider that tests can
// replace. The system provider reads the mount table (QStorageInfo) and
// leaves out the kernel's pseudo file systems and the system's own runtime
// mounts; whether a volume is removable comes from the block device (sysfs)
// and, when the udisks2 service is on the system bus, from its drive record.
// Ejecting needs udisks2: without it the answer is 1025 (not supported).

#include <QList>
#include <QString>

#include <functional>
#include <mutex>

#include "vx/core/VXResult.h"

struct VXVolumeInfo {
    QString rootPath;   // mount point, "/" separators, no trailing "/" (except "/")
    QString name;       // the name shown for it: the label, else the mount point's last component
    QString device;     // "/dev/sdb1", or the file-system source text
    QString fileSystem; // "ext4", "vfat", "tmpfs", ...
    bool removable = false;
    bool readOnly = false;
    bool ready = true;
};

class IVXVolumeProvider {
public:
    virtual ~IVXVolumeProvider() = default;
    // The mounted volumes, in mount-table order.
    virtual QList<VXVolumeInfo> volumes() = 0;
    // Unmounts the volume and powers its drive off when the drive allows it.
    // 1025 where the system offers no way to eject; the provider's code
    // (logged where it arises) when the system refuses.
    virtual VXResult eject(const QString& rootPath) = 0;
};

class VXVolumes {
public:
    // The provider in use: the one installed, else the system's.
    static IVXVolumeProvider* provider();
    // Installs a provider (not owned; null restores the system's).
    static void setProvider(IVXVolumeProvider* provider);

    static QList<VXVolumeInfo> volumes();
    // The volume that holds a path: the longest mount point that is the
    // path or a whole-component prefix of it. False when none does.
    static bool volumeForPath(const QString& path, VXVolumeInfo* info);
    // Whether the volume that holds the path is mounted and ready. False for
    // an empty path.
    static bool isVolumeOnline(const QString& path);
    // Whether the path is itself a mount point listed by the provider.
    static bool isVolumeRoot(const QString& path);
    // The name shown for the volume of a path; empty when none holds it.
    static QString prettyVolumeName(const QString& path);
    static bool isRemovable(const QString& path);
    // Ejects the volume whose mount point is rootPath; 1016 when no listed
    // volume has that mount point.
    static VXResult eject(const QString& rootPath);
    // The system's provider rules, for its tests: whether a mount is one the
    // user never sees as a drive.
    static bool isPseudoFileSystem(const QString& fileSystem, const QString& rootPath);
    // The mounts listed as drives, with the root file system first when none
    // of them is "/" (a chroot, where "/" is no mount of its own; a
    // container, whose overlay root is left out as a pseudo file system).
    static QList<VXVolumeInfo> withRootFileSystem(QList<VXVolumeInfo> mounted);
};

// A provider of made-up volumes for tests: volumes are added and removed at
// will, ejects succeed or fail as told and are recorded.
class VXFakeVolumeProvider : public IVXVolumeProvider {
public:
    QList<VXVolumeInfo> volumes() override;
    VXResult eject(const QString& rootPath) override;

    void addVolume(const VXVolumeInfo& info);
    void removeVolume(const QString& rootPath);
    // The code the next ejects answer (0: the volume goes).
    void setEjectResult(VXResult code);
    QStringList ejected() const;

private:
    mutable std::mutex mLock;
    QList<VXVolumeInfo> mVolumes;
    VXResult mEjectResult = kVXNoErr;
    QStringList mEjected;
};
