#include "sxfilelistpersister.h"

#include <QDir>
#include <QFileInfo>

#include "vx/corefoundation/CoreFoundation.h"
#include "vx/core/VXLog.h"

namespace {

QString comparable(const QString& path, bool precompose) {
    return (precompose ? path.normalized(QString::NormalizationForm_C) : path).toCaseFolded();
}

} // namespace

SXFileListPersister::SXFileListPersister(const SXFileListPersister& other) : mSizeLimit(other.mSizeLimit) {
    for (VXBookmark* b : other.mBookmarks) {
        b->AddRef();
        mBookmarks.append(b);
    }
}

SXFileListPersister& SXFileListPersister::operator=(const SXFileListPersister& other) {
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
        if (comparable(mBookmarks[i]->path(), precompose) == wanted) return i;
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
        bookmark = mBookmarks.takeAt(found);
        bookmark->setIsRemoved(false);
        mBookmarks.prepend(bookmark);
    }
    trimToLimit();
    return mBookmarks.contains(bookmark) ? bookmark : nullptr;
}

VXBookmark* SXFileListPersister::removePath(const QString& path) {
    const int found = indexOf(QDir::cleanPath(QDir::fromNativeSeparators(path)), true);
    if (found < 0) return nullptr;
    VXBookmark* bookmark = mBookmarks.takeAt(found);
    bookmark->setIsRemoved(true);
    mBookmarks.append(bookmark);
    return bookmark;
}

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
