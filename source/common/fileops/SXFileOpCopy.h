#pragma once
// Type 1 (copy) and type 8 (duplicate): each group's files, the chosen photo
// and the sidecars that travel with it, are copied into the group's folder.
// Every copy is written under a hidden name and renamed into place, so a
// cancelled or failed copy leaves no partial file.
//
// Names: Keep Both gives the group one free base name ("<base> 2.<ext>",
// "<base> 3.<ext>", ...) that every file of the group takes; Replace sets the
// file at the target aside in the trash (recorded for undo) and puts it back
// when the copy fails. The service's copy asks first (setAskOnConflict); the
// hand-off copies and duplicates always keep both.
//
// A group that fails is rolled back (its copies so far are removed), left out
// of resultItemGroups and reported; the other groups still go, and undo
// removes what was copied.

#include <QWidget>

#include <functional>

#include "sxfileop.h"

class SXFileOpCopy : public SXFileOp {
    Q_OBJECT
public:
    explicit SXFileOpCopy(const SXFileOpItemGroups& groups, int32_t type = kSXFileOpCopy);

    void setAskOnConflict(bool ask) { mAsk = ask; }
    // Runs the copy here, on the calling thread, without delegates (a caller
    // already off the GUI thread); 0 when every group was copied.
    VXResult perform() override;
    using SXFileOp::runWithProgress;
    VXResult runWithProgress(QWidget* /*parent*/) { return runWithProgress(); }
    // The groups that were copied whole, with the copies' paths.
    SXFileOpItemGroups resultItemGroups() const;

    // What a copy's undo compares to tell whether anyone changed it since:
    // a file's size and modification time; for a folder, the sizes of every
    // file below it plus the number of entries, and the latest modification
    // time of any entry (the folder's own included). Links are not followed.
    static void contentStamp(const QString& path, qint64* size, qint64* time);

    // How a photo the catalog keeps only in the cloud-sync service is
    // copied: its original downloaded into the folder (the path written and
    // the new file's key). Browse installs it; without it such a photo
    // fails with 1025.
    using CloudCopy = std::function<VXResult(const VXExploreKey& key, const VXQtPath& folder,
                                             VXQtPath* written, VXExploreKey* newKey)>;
    static void setCloudCopy(CloudCopy copy);

    // A name in the folder that is neither on disk nor in `taken`.
    static QString uniqueBaseName(const QString& folder, const QString& baseName, const QStringList& suffixes,
                                  const QStringList& taken);

protected:
    bool prepare() override;
    VXResult performGroup(SXFileOpItemGroup& group, int index) override;

private:
    bool mAsk = false;
    bool mPrepared = false;
    QStringList mTaken;
};

// Type 8: a copy beside each photo, under a free name.
class SXFileOpDuplicate : public SXFileOpCopy {
public:
    explicit SXFileOpDuplicate(const SXFileOpItemGroups& groups);
};
