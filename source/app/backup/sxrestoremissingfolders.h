#pragma once
// The missing-folders dialog's row actions, after a restore and for the
// browse module's command alike: "Locate..." moves the folder's catalog
// entries (keys kept, so albums keep their photos) to the place the user
// chose, refusing a place that is, holds or lies in another catalogued
// folder; "❌" takes the folder and what it holds out of the catalog (never
// a file). Each runs under the threaded progress, with the sync jobs they
// need queued.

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

    // Makes these the repairs every missing-folders dialog gets (the browse
    // module's command too), for whatever catalog it opens on.
    static void install();

private:
    VXExploreService* mService;
};
