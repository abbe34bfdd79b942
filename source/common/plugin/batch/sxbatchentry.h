#pragma once
// The input of a batch as a small tree: a root, folder entries and file
// entries, each file carrying its photo location. SXBatchFileLoader builds
// the tree for one gathering from a folder (with or without its subfolders),
// from chosen photos and folders, or from a document's file. Only files
// whose extension belongs to a readable image format are taken.
//
// Folders are read from the file system in the catalog's display order
// (subfolders first, then files, each in natural name order). Hidden files
// and links that lead nowhere are skipped.

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"

class SXBatchHostDoc;
class SXDoc;
class VXPhotoLocation;

class SXBatchEntry : public CBaseCore {
public:
    enum Kind : int32_t { kFile = 1, kFolder = 2, kListRoot = 3 };

    SXBatchEntry() = default;

    QString extension;              // without the dot, as the location gives it; empty for folders
    QString baseName;               // the file name without its extension; a folder's name
    VXQtPath path;                  // folders only
    SXBatchEntry* parent = nullptr; // not owned
    int32_t kind = kFile;

    const QList<SXBatchEntry*>& children() const { return mChildren; }
    void addChild(SXBatchEntry* child); // retains it
    QString displayName() const;
    VXQtPath fullPath() const;
    SXBatchEntry* childNamed(const QString& name) const;
    SXBatchEntry* firstFile();
    // Number of file entries below (and including) this one.
    int32_t fileCount() const;
    VXPhotoLocation* location() const { return mLocation; }
    void setLocation(VXPhotoLocation* location);

protected:
    ~SXBatchEntry() override;

private:
    QList<SXBatchEntry*> mChildren;       // each retained
    VXPhotoLocation* mLocation = nullptr; // retained
};

class SXBatchFileLoader {
public:
    SXBatchFileLoader();
    ~SXBatchFileLoader();
    SXBatchFileLoader(const SXBatchFileLoader&) = delete;
    SXBatchFileLoader& operator=(const SXBatchFileLoader&) = delete;

    VXResult loadFolder(const VXQtPath& folderPath, bool includeSubfolders);
    VXResult loadFile(const VXQtPath& filePath, bool includeSubfolders);
    VXResult loadFromKeyAndPath(const VXExploreKey& key, const VXQtPath& path, bool includeSubfolders);
    VXResult loadFromDocument(SXDoc* doc, bool includeSubfolders);
    VXResult loadFromHostDoc(SXBatchHostDoc* hostDoc, bool includeSubfolders);
    VXResult loadFromItems(const QList<VXPhotoLocation*>& locations, bool includeSubfolders);

    void addFile(VXPhotoLocation* location, SXBatchEntry* parent);
    void addFolder(VXPhotoLocation* location, SXBatchEntry* parent);
    void addEmptyFile(SXBatchEntry* parent);
    VXResult loadChildren(SXBatchEntry* folderEntry);

    // Whether a (lower-case) extension belongs to a readable image format.
    bool isImageExtension(const QString& extension) const;

    SXBatchEntry* root() const { return mRoot; }
    // The root with one reference for the caller; the loader lets it go.
    SXBatchEntry* takeRoot();
    int32_t fileCount = 0;
    bool includeSubfolders = false;

private:
    SXBatchEntry* newRoot(int32_t kind, const VXQtPath& path);
    QHash<QString, int32_t> mFormats; // extension -> format type
    SXBatchEntry* mRoot = nullptr;    // owned
};
