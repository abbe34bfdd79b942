/*
 * Builds the tree of folders and photos that a batch works through.
 * SXBatchParams::gatherInputFiles picks the source (host document, application document, folder or
 * chosen items), runs one SXBatchFileLoader on it and hands the finished root to its caller. Each
 * load that builds a tree starts with newRoot, which drops the previous tree and count, and then
 * adds entries through addFolder, addFile and loadChildren. Parents retain their children while a
 * child's parent pointer is plain, so the root must be held for as long as entries look upward.
 */
#include "sxbatchentry.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include "sxbatchparams.h"
#include "SXDoc.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXBookmarkManager.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/framework/VXQtUtils.h"
#include "vx/imageformats/VXImageFormat.h"

namespace {

VXPhotoLocation* folderLocation(const VXQtPath& path) {
    return VXPhotoLocation::createWithPath(VXQtPath(path.toString(), true));
}

} // namespace

// --- SXBatchEntry ----------------------------------------------------------------------

SXBatchEntry::~SXBatchEntry() {
    for (SXBatchEntry* child : mChildren)
        child->Release();
    if (mLocation) mLocation->Release();
}

// The tree takes a reference of its own. Code that creates an entry therefore releases its first
// reference after adding it, which leaves the parent as the holder.
void SXBatchEntry::addChild(SXBatchEntry* child) {
    if (!child) return;
    child->AddRef();
    child->parent = this;
    mChildren.append(child);
}

QString SXBatchEntry::displayName() const {
    if (extension.isEmpty() || baseName.endsWith(extension)) return baseName;
    return baseName + QLatin1Char('.') + extension;
}

VXQtPath SXBatchEntry::fullPath() const {
    VXQtPath folder = path;
    // A file entry carries no folder, so it is taken from the parent: with the parent at /photos,
    // base name a and extension jpg, the result is /photos/a.jpg. One level is looked at, so a
    // file must sit directly under an entry with a path.
    if (folder.isEmpty() && parent) folder = parent->path;
    return folder.append(displayName());
}

// Looks at direct children, compares exactly including case, and returns the first match as a
// borrowed pointer.
SXBatchEntry* SXBatchEntry::childNamed(const QString& name) const {
    for (SXBatchEntry* child : mChildren)
        if (child->displayName() == name) return child;
    return nullptr;
}

SXBatchEntry* SXBatchEntry::firstFile() {
    // Depth first in list order: a subfolder listed before a file is searched to its end before
    // that file is considered. Null when the branch holds folders alone.
    for (SXBatchEntry* child : mChildren) {
        if (child->kind == kFile) return child;
        if (SXBatchEntry* found = child->firstFile()) return found;
    }
    return nullptr;
}

int32_t SXBatchEntry::fileCount() const {
    if (kind == kFile) return 1;
    int32_t n = 0;
    for (const SXBatchEntry* child : mChildren)
        n += child->fileCount();
    return n;
}

void SXBatchEntry::setLocation(VXPhotoLocation* location) {
    // The new location is retained before the old one is released, so setting the location that is
    // already held does not destroy it in between.
    if (location) location->AddRef();
    if (mLocation) mLocation->Release();
    mLocation = location;
}

// --- SXBatchFileLoader -----------------------------------------------------------------

SXBatchFileLoader::SXBatchFileLoader() {
    // Keys are stored in lower case to match the lookup in isImageExtension. When two readable
    // formats share an extension, the later one in the list replaces the earlier.
    for (const VXImageFormatDesc& desc : VXImageFormatGetImageFormatDescs()) {
        if (!desc.canRead) continue;
        for (const std::string& ext : desc.extensions)
            mFormats.insert(QString::fromStdString(ext).toLower(), VXImageFormatDescGetType(desc));
    }
}

SXBatchFileLoader::~SXBatchFileLoader() {
    if (mRoot) mRoot->Release();
}

bool SXBatchFileLoader::isImageExtension(const QString& extension) const {
    return !extension.isEmpty() && mFormats.contains(extension.toLower());
}

// The loader's reference passes to the caller without a change of count; clearing mRoot keeps the
// destructor from releasing it a second time.
SXBatchEntry* SXBatchFileLoader::takeRoot() {
    SXBatchEntry* root = mRoot;
    mRoot = nullptr;
    return root;
}

// The returned pointer is borrowed from the loader. A list root gets no name or path, since its
// folder entries carry their own.
SXBatchEntry* SXBatchFileLoader::newRoot(int32_t kind, const VXQtPath& path) {
    if (mRoot) mRoot->Release();
    mRoot = new SXBatchEntry;
    mRoot->kind = kind;
    mRoot->path = path;
    if (kind == SXBatchEntry::kFolder) mRoot->baseName = QFileInfo(path.toString()).fileName();
    fileCount = 0;
    return mRoot;
}

void SXBatchFileLoader::addFile(VXPhotoLocation* location, SXBatchEntry* parent) {
    if (!location || !parent) return;
    const VXQtPath path = location->path();
    const QString suffix = path.extension();
    if (!isImageExtension(suffix)) return;
    auto* entry = new SXBatchEntry;
    entry->kind = SXBatchEntry::kFile;
    entry->setLocation(location);
    // Just the last suffix is cut, so trip.day1.jpg gives the base name trip.day1 with the
    // extension jpg.
    entry->baseName = QFileInfo(location->name()).completeBaseName();
    entry->extension = suffix;
    parent->addChild(entry);
    entry->Release();
    // Reached for accepted photos alone; a file with an unreadable extension returned above
    // without an error and without being counted.
    ++fileCount;
}

void SXBatchFileLoader::addFolder(VXPhotoLocation* location, SXBatchEntry* parent) {
    if (!location || !parent) return;
    auto* entry = new SXBatchEntry;
    entry->kind = SXBatchEntry::kFolder;
    entry->setLocation(location);
    // loadChildren reads the folder from this path and not from the location, so it must be set
    // before the entry is scanned.
    entry->path = VXQtPath(location->path().toString(), true);
    entry->baseName = QFileInfo(location->path().toString()).fileName();
    parent->addChild(entry);
    entry->Release();
}

// The placeholder has no name, extension or location, yet counts as one file. Code that handles
// file entries must therefore accept a null location.
void SXBatchFileLoader::addEmptyFile(SXBatchEntry* parent) {
    if (!parent) return;
    auto* entry = new SXBatchEntry;
    entry->kind = SXBatchEntry::kFile;
    parent->addChild(entry);
    entry->Release();
    ++fileCount;
}

// The entry must already have its path. An error from any depth ends the whole load, and what was
// added before it stays in the loader's tree until the next load or the destructor.
VXResult SXBatchFileLoader::loadChildren(SXBatchEntry* folderEntry) {
    if (!folderEntry) return VXLogEvent(kVXErrInternal, __FILE__, __LINE__);
    const QString folder = folderEntry->path.toString();
    QDir dir(folder);
    if (!dir.exists()) return VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
    auto natural = [](const QFileInfo& a, const QFileInfo& b) {
        return NaturalStringCaseInsensitiveCompareLessThan(a.fileName(), b.fileName());
    };
    // Folders first, as the catalog lists them. Linked folders are not
    // entered: a link back up the tree would never end.
    if (includeSubfolders) {
        QFileInfoList folders = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
        std::sort(folders.begin(), folders.end(), natural);
        for (const QFileInfo& info : folders) {
            VXPhotoLocation* location = folderLocation(VXQtPath(info.filePath(), true));
            if (!location) return VXLogEvent(kVXErrNoMemory, __FILE__, __LINE__);
            addFolder(location, folderEntry);
            location->Release();
            // addFolder appends, so the last child is the folder just added. Its whole branch is
            // filled before the next sibling is entered.
            if (VXResult err = loadChildren(folderEntry->children().last())) return err;
        }
    }
    QFileInfoList files = dir.entryInfoList(QDir::Files);
    std::sort(files.begin(), files.end(), natural);
    for (const QFileInfo& info : files) {
        // Checked ahead of addFile's own test to spare creating a location for each file that
        // would be turned down.
        if (!isImageExtension(info.suffix())) continue;
        VXPhotoLocation* location = VXPhotoLocation::createWithPath(VXQtPath(info.filePath()));
        if (!location) return VXLogEvent(kVXErrNoMemory, __FILE__, __LINE__);
        addFile(location, folderEntry);
        location->Release();
    }
    return kVXNoErr;
}

VXResult SXBatchFileLoader::loadFolder(const VXQtPath& folderPath, bool subfolders) {
    includeSubfolders = subfolders;
    SXBatchEntry* root = newRoot(SXBatchEntry::kFolder, VXQtPath(folderPath.toString(), true));
    VXPhotoLocation* location = folderLocation(folderPath);
    // A missing location is accepted for the root, because the scan that follows works from the
    // path.
    root->setLocation(location);
    if (location) location->Release();
    return loadChildren(root);
}

// Builds three levels, list root, folder and file, without scanning the folder, so other photos
// beside the file stay out. An unreadable extension leaves the folder entry empty and still
// succeeds with a count of 0.
VXResult SXBatchFileLoader::loadFile(const VXQtPath& filePath, bool subfolders) {
    includeSubfolders = subfolders;
    SXBatchEntry* root = newRoot(SXBatchEntry::kListRoot, VXQtPath());
    const VXQtPath folder = filePath.isEmpty() ? VXQtPath() : filePath.pathOnly();
    VXPhotoLocation* folderLoc = folderLocation(folder);
    if (!folderLoc) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    addFolder(folderLoc, root);
    folderLoc->Release();
    SXBatchEntry* folderEntry = root->children().last();
    if (filePath.isEmpty()) {
        addEmptyFile(folderEntry);
        return kVXNoErr;
    }
    VXPhotoLocation* file = VXPhotoLocation::createWithPath(filePath);
    if (!file) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    addFile(file, folderEntry);
    file->Release();
    return kVXNoErr;
}

// The catalog's answer for the key comes first and the given path second. With neither, the result
// is an empty list root and success, so a caller learns from the file count that nothing was
// found.
VXResult SXBatchFileLoader::loadFromKeyAndPath(const VXExploreKey& key, const VXQtPath& path,
                                               bool subfolders) {
    includeSubfolders = subfolders;
    if (key.isValid()) {
        VXPhotoLocation* location = nullptr;
        if (VXResult err = VXPhotoLocationFactory::initialize(key, &location)) {
            if (path.isEmpty()) return VX_LOG_EVENT(err);
            // A key the catalog does not know: the path still names the file.
        } else {
            const VXQtPath file = location->path();
            location->Release();
            if (!file.isEmpty()) return loadFile(file, subfolders);
        }
    }
    if (!path.isEmpty()) return VX_LOG_EVENT(loadFile(path, subfolders));
    newRoot(SXBatchEntry::kListRoot, VXQtPath());
    return kVXNoErr;
}

VXResult SXBatchFileLoader::loadFromDocument(SXDoc* doc, bool subfolders) {
    if (!doc) return -1;
    VXQtPath path = doc->path();
    // A document without a path is entered under its name; if that is empty as well, loadFile adds
    // the placeholder entry.
    if (path.isEmpty()) path = VXQtPath(doc->name());
    return loadFile(path, subfolders);
}

VXResult SXBatchFileLoader::loadFromHostDoc(SXBatchHostDoc* hostDoc, bool subfolders) {
    if (!hostDoc) return VXLogEvent(kVXErrInternal, __FILE__, __LINE__);
    VXExploreKey key;
    VXQtPath path;
    if (VXResult err = hostDoc->keyAndPath(&key, &path)) return VX_LOG_EVENT(err);
    if (key.isValid() || !path.isEmpty()) return VX_LOG_EVENT(loadFromKeyAndPath(key, path, subfolders));
    // No root is created here, unlike the empty result of loadFromKeyAndPath. gatherInputFiles
    // relies on that null root to fall back to the chosen items.
    return kVXNoErr;
}

VXResult SXBatchFileLoader::loadFromItems(const QList<VXPhotoLocation*>& locations, bool subfolders) {
    includeSubfolders = subfolders;
    SXBatchEntry* root = newRoot(SXBatchEntry::kListRoot, VXQtPath());
    for (VXPhotoLocation* location : locations) {
        if (!location) continue;
        if (location->isFile()) {
            const VXQtPath folder = location->path().pathOnly();
            SXBatchEntry* folderEntry = nullptr;
            for (SXBatchEntry* child : root->children())
                if (child->kind == SXBatchEntry::kFolder && child->path.toString() == folder.toString()) {
                    folderEntry = child;
                    break;
                }
            if (!folderEntry) {
                VXPhotoLocation* folderLoc = folderLocation(folder);
                if (!folderLoc) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
                addFolder(folderLoc, root);
                folderLoc->Release();
                folderEntry = root->children().last();
            }
            addFile(location, folderEntry);
        } else {
            addFolder(location, root);
            if (VXResult err = loadChildren(root->children().last())) return err;
        }
    }
    return kVXNoErr;
}

// --- Gathering a batch's input ---------------------------------------------------------

VXResult SXBatchParams::gatherInputFiles(const QList<VXPhotoLocation*>& items, SXBatchEntry** outRoot,
                                         int32_t* outFileCount) const {
    // Cleared before the first possible return, so a caller sees null and 0 on each failure.
    if (outRoot) *outRoot = nullptr;
    if (outFileCount) *outFileCount = 0;
    auto checkOut = [](const VXQtPath& path) -> VXResult {
        if (path.isEmpty()) return kVXNoErr;
        if (VXBookmarkManager::sharedInstance()->checkOutPath(path))
            return VXLogEvent(kVXErrNoWorker, __FILE__, __LINE__);
        return kVXNoErr;
    };
    SXBatchFileLoader loader;
    SXBatchSource* src = source();
    const bool hostDoc = src && src->hostDoc && !src->ignoreHostDoc;
    const bool appDoc = src && src->appDoc();
    VXResult err = kVXNoErr;
    if (hostDoc || appDoc) {
        if (VXResult e = checkOut(destPath)) return e;
        // With several chosen items the host document is not asked; with one or none it is, and
        // the items serve when it names nothing.
        if (hostDoc && items.size() > 1) {
            err = loader.loadFromItems(items, includeSubfolders);
        } else if (hostDoc) {
            err = loader.loadFromHostDoc(src->hostDoc, includeSubfolders);
            if (!err && !loader.root()) err = loader.loadFromItems(items, includeSubfolders);
        } else {
            err = loader.loadFromDocument(src->appDoc(), includeSubfolders);
        }
    } else if (items.isEmpty() || sourceKind() == 0) {
        // Without chosen items, or with source kind 0, the folder path decides. Both paths are
        // checked out before the folder is read.
        if (VXResult e = checkOut(sourcePath)) return e;
        if (VXResult e = checkOut(destPath)) return e;
        // No source folder is success with a null root, which the caller must be ready for.
        if (sourcePath.isEmpty()) return kVXNoErr;
        err = loader.loadFolder(sourcePath, includeSubfolders);
    } else {
        if (VXResult e = checkOut(destPath)) return e;
        err = loader.loadFromItems(items, includeSubfolders);
    }
    if (err) return VX_LOG_EVENT(err);
    if (outFileCount) *outFileCount = loader.fileCount;
    // The tree has to leave the loader before the loader goes out of scope and releases what it
    // still holds.
    SXBatchEntry* root = loader.takeRoot();
    if (outRoot)
        *outRoot = root;
    else if (root)
        root->Release();
    return kVXNoErr;
}
