#pragma once
// The missing-folders dialog's row actions after a restore: "Locate..."
// moves the folder's catalog entries (and its albums' members) to the place
// the user chose, "Remove" takes the folder out of the catalog; each under
// the threaded progress, with the sync jobs they need queued.

#include "sxmissingfoldersdlg.h"

class VXExploreService;

class SXRestoreMissingFolders : public SXMissingFoldersContext {
public:
    explicit SXRestoreMissingFolders(VXExploreService* service); // retained
    ~SXRestoreMissingFolders() override;
    SXRestoreMissingFolders(const SXRestoreMissingFolders&) = delete;
    SXRestoreMissingFolders& operator=(const SXRestoreMissingFolders&) = delete;

    VXResult locate(VXExploreBaseItem* folder, const QString& newFolder, QWidget* parent) override;
    VXResult remove(VXExploreBaseItem* folder, QWidget* parent) override;

private:
    VXExploreService* mService;
};
