/*
 * Keeps an ordered list of reference-counted bookmarks and converts it to and from an XML property
 * list. Adding moves an entry to the front and removing moves it, marked, to the end, so trimming
 * from the end drops removed entries first. Lookups go through indexOf, which compares by text and
 * asks the file system only when two paths differ in case alone.
 */
#include "sxfilelistpersister.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "vx/corefoundation/CoreFoundation.h"
#include "vx/core/VXLog.h"

namespace {

// With precompose, "e" plus a combining acute accent becomes the single character "é", so both
// spellings of a name compare equal.
QString comparable(const QString& path, bool precompose) {
    return precompose ? path.normalized(QString::NormalizationForm_C) : path;
}

// Device and inode together identify a file. If either path cannot be read by stat, the answer is
// false, so spellings of a deleted file that differ in case stay separate entries.
bool sameFile(const QString& a, const QString& b) {
    struct stat sa {};
    struct stat sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Two paths are one entry when they are the same text (after precomposition),
// or differ only in case and name the same file: on a case-insensitive volume
// "/p/A.JPG" is "/p/a.jpg", on an ordinary Linux disk they are two photos.
bool samePath(const QString& wanted, const QString& candidate) {
    if (wanted == candidate) return true;
    return wanted.compare(candidate, Qt::CaseInsensitive) == 0 && sameFile(wanted, candidate);
}

} // namespace

// The copy shares the bookmark objects and takes its own reference to each. Order and limit are
// separate, but a removed mark set through one list shows in the other.
SXFileListPersister::SXFileListPersister(const SXFileListPersister& other) : mSizeLimit(other.mSizeLimit) {
    for (VXBookmark* b : other.mBookmarks) {
        b->AddRef();
        mBookmarks.append(b);
    }
}

SXFileListPersister& SXFileListPersister::operator=(const SXFileListPersister& other) {
    // Without this check, self-assignment would clear the very list it is about to copy.
    if (this == &other) return *this;
    clear();
    mSizeLimit = other.mSizeLimit;
    for (VXBookmark* b : other.mBookmarks) {
        b->AddRef();
        mBookmarks.append(b);
    }
    return *this;
}

SXFileListPersister::~SXFileListPersister() {
    clear();
}

int SXFileListPersister::indexOf(const QString& path, bool precompose) const {
    const QString wanted = comparable(path, precompose);
    for (int i = 0; i < mBookmarks.size(); ++i)
        if (samePath(wanted, comparable(mBookmarks[i]->path(), precompose))) return i;
    return -1;
}

VXBookmark* SXFileListPersister::addPath(const QString& path) {
    const QString native = QDir::toNativeSeparators(path);
    if (native.isEmpty()) return nullptr;
    // Bookmarks keep cleaned paths; compare in the same form.
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(native));
    const int found = indexOf(clean, true);
    VXBookmark* bookmark = nullptr;
    if (found < 0) {
        if (VXBookmark::create(native, QFileInfo(path).isDir(), &bookmark) != kVXNoErr || !bookmark)
            return nullptr;
        mBookmarks.prepend(bookmark);
    } else {
        // takeAt hands over the list's reference and prepend gives it back, so the count stays
        // unchanged.
        bookmark = mBookmarks.takeAt(found);
        bookmark->setIsRemoved(false);
        mBookmarks.prepend(bookmark);
    }
    trimToLimit();
    // Trimming may have released the new entry itself: with a limit of 0 it is also the last one.
    // contains compares only the pointer, so this does not touch a destroyed bookmark.
    return mBookmarks.contains(bookmark) ? bookmark : nullptr;
}

// The entry keeps its place in the list's references and is still saved. With limit 3, removing a
// from [a, b, c] gives [b, c, a], and adding d then drops a.
VXBookmark* SXFileListPersister::removePath(const QString& path) {
    const int found = indexOf(QDir::cleanPath(QDir::fromNativeSeparators(path)), true);
    if (found < 0) return nullptr;
    VXBookmark* bookmark = mBookmarks.takeAt(found);
    bookmark->setIsRemoved(true);
    mBookmarks.append(bookmark);
    return bookmark;
}

// Compares the text as given, without the cleaning and precomposition that addPath and removePath
// apply. Entries marked removed are found too.
VXBookmark* SXFileListPersister::findBookmark(const QString& path) const {
    const int found = indexOf(path, false);
    return found < 0 ? nullptr : mBookmarks[found];
}

void SXFileListPersister::paths(QStringList& out) const {
    for (VXBookmark* b : mBookmarks)
        if (!b->isRemoved()) out << b->path();
}

void SXFileListPersister::clear() {
    for (VXBookmark* b : mBookmarks)
        b->Release();
    mBookmarks.clear();
}

void SXFileListPersister::trimToLimit() {
    if (mSizeLimit >= 0 && mBookmarks.size() > mSizeLimit) mBookmarks.takeLast()->Release();
}

void SXFileListPersister::saveToData(QByteArray& out) const {
    CFRef<CFMutableArrayRef> array(CFArrayCreateMutable(nullptr, mBookmarks.size(), &kCFTypeArrayCallBacks));
    for (VXBookmark* b : mBookmarks) {
        CFRef<CFDictionaryRef> info(b->getInfoCopy());
        // The array's callbacks retain the dictionary, so it outlives the local reference.
        CFArrayAppendValue(array, info);
    }
    CFRef<CFDataRef> xml(CFPropertyListCreateXMLData(nullptr, array));
    if (xml)
        out.append(reinterpret_cast<const char*>(CFDataGetBytePtr(xml)),
                   static_cast<int>(CFDataGetLength(xml)));
}

VXResult SXFileListPersister::loadFromData(const QByteArray& data) {
    if (data.isEmpty()) return kVXNoErr;
    CFRef<CFDataRef> bytes(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(data.constData()), data.size()));
    CFRef<CFPropertyListRef> plist(
        CFPropertyListCreateFromXMLData(nullptr, bytes, kCFPropertyListImmutable, nullptr));
    // Checked before anything is appended, which leaves the list untouched on bad data.
    if (!plist || CFGetTypeID(plist) != CFArrayGetTypeID()) return kVXErrBadFileList;
    auto array = static_cast<CFArrayRef>(plist.get());
    const CFIndex n = CFArrayGetCount(array);
    for (CFIndex i = 0; i < n; ++i) {
        if (mSizeLimit >= 0 && i >= mSizeLimit) break;
        auto info = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(array, i));
        auto* bookmark = new VXBookmark();
        if (bookmark->load(info) == kVXNoErr)
            mBookmarks.append(bookmark);
        else
            bookmark->Release(); // an entry that is not a bookmark is skipped (logged by load)
    }
    return kVXNoErr;
}
