#pragma once
// A crash backup of a photo being edited: a file with the photo's stack
// settings and, when the edit needs a layered file, a layered photo of the
// whole document, both in the folder "ProcessBackup" of the product's user
// data folder and named "<photo file name> - <catalog GUID>" with the
// suffixes ".settings.backup" and ".backup.vxphoto". The settings file alone
// marks a backup as present.
//
// Both files are written through a temporary beside them that replaces the
// earlier file in one rename, so a failed write leaves the earlier backup
// as it was and no temporary behind.
//
// One owner at a time (the edit controller, or a document item of the
// document manager); any thread.

#include <QString>

#include <functional>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/VXQtPath.h"

class KMFHost;
class PCStackDocCtrlr;

class PCBackupMgr : public CBaseCore {
public:
    // Writes a layered photo of the whole document to `path` (a temporary
    // the manager then puts in place). The document saver installs its
    // backup save here; without one a photo backup answers 1025.
    using PhotoWriter =
        std::function<VXResult(KMFHost* host, PCStackDocCtrlr* docCtrlr, const VXQtPath& path)>;
    static void setPhotoWriter(PhotoWriter writer);

    PCBackupMgr() = default;

    // The folder, made when missing (the product from the host
    // configuration; tests may name another folder).
    static VXResult backupFolder(VXQtPath& path);
    static void setBackupFolderForTesting(const QString& folder);
    static QString backupName(const VXQtPath& docPath, const QString& guid);

    // Computes both paths; when the settings file exists, reads it. A
    // missing file is no failure (no backup).
    VXResult findBackup(const VXQtPath& docPath, const QString& guid);
    // Writes the settings backup (the controller's archive) and, with
    // `withPhoto`, the photo backup. `guid` is the photo's catalog GUID.
    VXResult writeBackup(KMFHost* host, PCStackDocCtrlr* docCtrlr, const QString& guid, bool withPhoto);
    // Deletes both files and forgets the settings.
    void discard();

    CFDataRef settings() const { return mSettings.get(); }
    bool hasBackup() const { return mSettings.get() != nullptr; }
    const VXQtPath& photoPath() const { return mPhotoPath; }
    const VXQtPath& settingsPath() const { return mSettingsPath; }

protected:
    ~PCBackupMgr() override = default;

private:
    VXQtPath mSettingsPath;
    VXQtPath mPhotoPath;
    CFRef<CFDataRef> mSettings;
};
