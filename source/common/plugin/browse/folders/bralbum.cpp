/*
 * Keeps an album's name, published flag and photo items, and converts them to and from an XML
 * property list. Each photo is stored as its bookmark's bytes in hex plus the date it was added,
 * and read() rebuilds the items from these pairs. The album owns one reference to each item in
 * mItems, given up in removePath() or the destructor. The lookup and edit methods share that list
 * under mLock, readers together and writers alone.
 */
#include "bralbum.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "bralbumitem.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/framework/VXBookmark.h"

namespace {

constexpr const char* kAlbumSource = "source/common/plugin/bralbum";

// A missing key and a value of another type both give nullptr, so callers need one check. The
// string is borrowed from `dict` and must not be released or used after it.
CFStringRef stringValue(CFDictionaryRef dict, CFStringRef key) {
    CFTypeRef value = CFDictionaryGetValue(dict, key);
    return value && CFGetTypeID(value) == CFStringGetTypeID() ? static_cast<CFStringRef>(value) : nullptr;
}

} // namespace

BRAlbum::~BRAlbum() {
    for (BRAlbumItem* item : mItems)
        item->Release();
}

VXResult BRAlbum::read(const VXQtPath& file) {
    QFile in(file.toString());
    if (!in.open(QIODevice::ReadOnly)) {
        const VXResult err =
            in.error() == QFileDevice::OpenError && !in.exists() ? kVXErrFileNotFound : kVXErrFileOpen;
        VXLogWithParams(kVXLogInfo, nullptr, err, "%s: the album file %s could not be opened", kAlbumSource,
                        qPrintable(file.toString()));
        return err;
    }
    // The size is checked before readAll(), so an oversized file is never loaded into memory.
    if (in.size() > kMaxFileBytes) {
        VXLogWithParams(kVXLogInfo, nullptr, kVXErrBadArgument,
                        "%s: the album file %s is too large (%lld bytes)", kAlbumSource,
                        qPrintable(file.toString()), static_cast<long long>(in.size()));
        return kVXErrBadArgument;
    }
    const QByteArray bytes = in.readAll();
    // readAll() has no failure result of its own and may return fewer bytes, so the device's error
    // state is checked before parsing.
    if (in.error() != QFileDevice::NoError) {
        VXLogWithParams(kVXLogInfo, nullptr, kVXErrFileOpen, "%s: the album file %s could not be read",
                        kAlbumSource, qPrintable(file.toString()));
        return kVXErrFileOpen;
    }
    CFRef<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.constData()), bytes.size()));
    CFRef<CFPropertyListRef> plist(
        data.get() ? CFPropertyListCreateFromXMLData(nullptr, data.get(), kCFPropertyListImmutable, nullptr)
                   : nullptr);
    // Content that is not a dictionary is logged but still returns kVXNoErr, with the name, flag
    // and items unchanged.
    if (!plist.get() || CFGetTypeID(plist.get()) != CFDictionaryGetTypeID()) {
        VXLog("BRAlbum::read() did not create the dictionary from the xml.");
        return kVXNoErr;
    }
    auto dict = static_cast<CFDictionaryRef>(plist.get());
    // A missing or mistyped name keeps the current mName, whereas a missing or mistyped published
    // flag sets mPublished to false.
    if (CFStringRef name = stringValue(dict, CFSTR("AlbumName"))) mName = VXQtStringFromCF(name);
    CFTypeRef published = CFDictionaryGetValue(dict, CFSTR("AlbumPublished"));
    mPublished = published && CFGetTypeID(published) == CFBooleanGetTypeID() &&
                 CFBooleanGetValue(static_cast<CFBooleanRef>(published));
    CFTypeRef list = CFDictionaryGetValue(dict, CFSTR("AlbumPhotoList"));
    if (!list || CFGetTypeID(list) != CFArrayGetTypeID()) return kVXNoErr;
    auto photos = static_cast<CFArrayRef>(list);
    const CFIndex count = CFArrayGetCount(photos);
    int dropped = 0;
    for (CFIndex i = 0; i < count; ++i) {
        CFTypeRef entry = CFArrayGetValueAtIndex(photos, i);
        CFStringRef hex = entry && CFGetTypeID(entry) == CFDictionaryGetTypeID()
                              ? stringValue(static_cast<CFDictionaryRef>(entry), CFSTR("AlbumPhotoPathKey"))
                              : nullptr;
        // Two hex digits make one byte, so "4142" becomes the bytes 0x41 0x42. An entry without a
        // usable key gives an empty array, which drops it below before load() is tried.
        const QByteArray saved =
            hex ? QByteArray::fromHex(VXQtStringFromCF(hex).toLocal8Bit()) : QByteArray();
        auto* bookmark = new VXBookmark();
        // A bad entry is dropped and the next one read: one damaged photo
        // does not lose the album.
        if (saved.isEmpty() || bookmark->load(saved) != kVXNoErr || bookmark->path().isEmpty()) {
            bookmark->Release();
            ++dropped;
            continue;
        }
        auto* item = new BRAlbumItem();
        item->setBookmark(bookmark);
        // Gives up the local reference from `new`; from here the bookmark lives through the item.
        bookmark->Release();
        // The cast needs no second type check, since an entry that is not a dictionary was already
        // dropped. The format must match the Qt::TextDate that save() writes.
        if (CFStringRef date = stringValue(static_cast<CFDictionaryRef>(entry), CFSTR("AlbumPhotoAddDate")))
            item->setAddDate(QDateTime::fromString(VXQtStringFromCF(date), Qt::TextDate));
        mItems.append(item);
    }
    // Dropped entries do not fail the read: with 3 bad entries out of 10, the other 7 are added
    // and the result is still kVXNoErr.
    if (dropped)
        VXLogWithParams(kVXLogInfo, nullptr, kVXErrFormatCorrupt,
                        "%s: %d of %ld photos of %s could not be read", kAlbumSource, dropped,
                        static_cast<long>(count), qPrintable(file.toString()));
    return kVXNoErr;
}

VXResult BRAlbum::save(const VXQtPath& file) {
    CFRef<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                 &kCFTypeDictionaryValueCallBacks));
    CFRef<CFMutableArrayRef> list(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    if (!dict.get() || !list.get()) return VX_LOG_EVENT(kVXErrNoMemory);
    CFRef<CFStringRef> name(VXQtCreateCFString(mName));
    CFDictionarySetValue(dict.get(), CFSTR("AlbumName"), name.get());
    CFDictionarySetValue(dict.get(), CFSTR("AlbumPublished"), mPublished ? kCFBooleanTrue : kCFBooleanFalse);
    {
        // The lock covers just the walk over the items and is released before the XML and file
        // work, so a slow disk does not hold up addPath() or removePath().
        QReadLocker lock(&mLock);
        QByteArray saved;
        for (BRAlbumItem* item : mItems) {
            // Cleared for each item, so that one without a bookmark does not inherit the previous
            // item's bytes. Its key is then written empty, and read() drops such an entry.
            saved.clear();
            if (item->bookmark()) saved = item->bookmark()->save();
            CFRef<CFMutableDictionaryRef> entry(CFDictionaryCreateMutable(
                nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
            CFRef<CFStringRef> hex(VXQtCreateCFString(QString::fromLatin1(saved.toHex())));
            CFRef<CFStringRef> date(VXQtCreateCFString(item->addDate().toString(Qt::TextDate)));
            CFDictionarySetValue(entry.get(), CFSTR("AlbumPhotoPathKey"), hex.get());
            CFDictionarySetValue(entry.get(), CFSTR("AlbumPhotoAddDate"), date.get());
            // The array retains the entry, so it outlives the CFRef that ends with this pass.
            CFArrayAppendValue(list.get(), entry.get());
        }
    }
    CFDictionarySetValue(dict.get(), CFSTR("AlbumPhotoList"), list.get());
    CFRef<CFDataRef> xml(CFPropertyListCreateXMLData(nullptr, dict.get()));
    if (!xml.get()) {
        // Nothing written, and the caller is told so (not a success).
        VXLog("BRAlbum::save() xml not created.");
        return VX_LOG_EVENT(kVXErrBadArgument);
    }
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failed or
    // short write leaves the existing album file as it was. commit() must stay last in the
    // condition.
    QSaveFile out(file.toString());
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(reinterpret_cast<const char*>(CFDataGetBytePtr(xml.get())), CFDataGetLength(xml.get())) !=
            CFDataGetLength(xml.get()) ||
        !out.commit()) {
        out.cancelWriting();
        VXLogWithParams(kVXLogInfo, nullptr, kVXErrFileWrite,
                        "%s: the album file %s could not be written: %s", kAlbumSource,
                        qPrintable(file.toString()), qPrintable(out.errorString()));
        return kVXErrFileWrite;
    }
    return kVXNoErr;
}

// Copies the pointers without adding references: they stay valid as long as the album, or another
// owner, holds the items.
VXResult BRAlbum::items(QList<BRAlbumItem*>& out) {
    QReadLocker lock(&mLock);
    out = mItems;
    return kVXNoErr;
}

void BRAlbum::paths(QList<VXQtPath>& out) {
    QReadLocker lock(&mLock);
    out.clear();
    out.reserve(mItems.size());
    for (BRAlbumItem* item : mItems)
        out.append(item->path());
}

// Returns the first match as a borrowed pointer, which the caller must not release.
BRAlbumItem* BRAlbum::itemForPath(const VXQtPath& path) {
    QReadLocker lock(&mLock);
    for (BRAlbumItem* item : mItems)
        if (item->path() == path) return item;
    return nullptr;
}

void BRAlbum::addPath(const VXQtPath& path, const QDateTime& added) {
    if (path.isEmpty()) return;
    // The write lock is held from the duplicate check to the append; with a gap between them, two
    // threads could both add the same path.
    QWriteLocker lock(&mLock);
    for (BRAlbumItem* item : mItems)
        if (item->path() == path) return;
    auto* item = new BRAlbumItem();
    item->setPath(path);
    // Without a bookmark there would be nothing for save() to store, so the item is released and
    // the album stays unchanged.
    if (!item->bookmark()) {
        item->Release();
        return;
    }
    item->setAddDate(added);
    mItems.append(item);
}

bool BRAlbum::removePath(const VXQtPath& path) {
    QWriteLocker lock(&mLock);
    for (int i = 0; i < mItems.size(); ++i)
        if (mItems[i]->path() == path) {
            // takeAt() removes the pointer before the reference is released, so the list never
            // holds an item that may be gone. Returning at once also matters, as the indexes have
            // shifted.
            mItems.takeAt(i)->Release();
            return true;
        }
    return false;
}

int BRAlbum::count() {
    QReadLocker lock(&mLock);
    return mItems.size();
}
