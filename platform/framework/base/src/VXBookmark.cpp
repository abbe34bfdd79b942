/*
 * Turns a file or folder path with its folder and removed flags into a property-list dictionary,
 * and that into XML bytes, and back. Saving runs getInfoCopy and then the XML writer; loading from
 * bytes parses them and hands the dictionary to the other load, which does the checking. Paths are
 * kept absolute and cleaned whichever way they come in.
 */
#include "vx/framework/VXBookmark.h"

#include <QDir>

#include "vx/corefoundation/CoreFoundation.h"
#include "vx/core/VXLog.h"

namespace {

// Reading and writing share these keys. Renaming one breaks data already saved: without a path it
// is refused, and a lost flag reads as false.
const CFStringRef kPathKey = CFSTR("path");
const CFStringRef kFolderKey = CFSTR("folder");
const CFStringRef kRemovedKey = CFSTR("removed");

// A missing entry, or one that is not a CFBoolean (the number 1, say), counts as false instead of
// failing the load.
bool boolEntry(CFDictionaryRef info, CFStringRef key) {
    const void* value = CFDictionaryGetValue(info, key);
    return value && CFGetTypeID(value) == CFBooleanGetTypeID() &&
           CFBooleanGetValue(static_cast<CFBooleanRef>(value));
}

} // namespace

VXResult VXBookmark::create(const QString& path, bool isFolder, VXBookmark** out) {
    if (!out) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *out = nullptr;
    // "/photos/./a/../b/" is kept as "/photos/b". A relative or empty path is refused without a
    // log entry, and *out stays null.
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
    if (path.isEmpty() || !QDir::isAbsolutePath(clean)) return kVXErrNullObject;
    auto* bookmark = new VXBookmark();
    bookmark->mPath = clean;
    bookmark->mFolder = isFolder;
    *out = bookmark;
    return kVXNoErr;
}

VXResult VXBookmark::load(CFDictionaryRef info) {
    if (!info || CFGetTypeID(info) != CFDictionaryGetTypeID())
        return VXLogEvent(kVXErrFormatCorrupt, __FILE__, __LINE__);
    const void* path = CFDictionaryGetValue(info, kPathKey);
    if (!path || CFGetTypeID(path) != CFStringGetTypeID())
        return VXLogEvent(kVXErrFormatCorrupt, __FILE__, __LINE__);
    const QString text = VXQtStringFromCF(static_cast<CFStringRef>(path));
    if (text.isEmpty() || !QDir::isAbsolutePath(text))
        return VXLogEvent(kVXErrFormatCorrupt, __FILE__, __LINE__);
    // Members are set only from here on, after every check, so a refused dictionary leaves the
    // bookmark as it was.
    mPath = QDir::cleanPath(text);
    mFolder = boolEntry(info, kFolderKey);
    mRemoved = boolEntry(info, kRemovedKey);
    return kVXNoErr;
}

VXResult VXBookmark::load(const QByteArray& savedData) {
    if (savedData.isEmpty()) return VXLogEvent(kVXErrFormatCorrupt, __FILE__, __LINE__);
    CFRef<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(savedData.constData()), savedData.size()));
    CFRef<CFPropertyListRef> plist(
        CFPropertyListCreateFromXMLData(nullptr, data, kCFPropertyListImmutable, nullptr));
    // Bytes that do not parse give a null plist, which must be tested before CFGetTypeID.
    if (!plist || CFGetTypeID(plist) != CFDictionaryGetTypeID())
        return VXLogEvent(kVXErrFormatCorrupt, __FILE__, __LINE__);
    return load(static_cast<CFDictionaryRef>(plist.get()));
}

CFDictionaryRef VXBookmark::getInfoCopy() const {
    // The caller owns the returned dictionary and must release it.
    CFMutableDictionaryRef info = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                            &kCFTypeDictionaryValueCallBacks);
    CFRef<CFStringRef> path(VXQtCreateCFString(mPath));
    CFDictionarySetValue(info, kPathKey, path);
    CFDictionarySetValue(info, kFolderKey, mFolder ? kCFBooleanTrue : kCFBooleanFalse);
    CFDictionarySetValue(info, kRemovedKey, mRemoved ? kCFBooleanTrue : kCFBooleanFalse);
    return info;
}

QByteArray VXBookmark::save() const {
    CFRef<CFDictionaryRef> info(getInfoCopy());
    CFRef<CFDataRef> xml(CFPropertyListCreateXMLData(nullptr, info));
    if (!xml) return QByteArray();
    // Copies the bytes, since xml is released on return.
    return QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(xml)),
                      static_cast<int>(CFDataGetLength(xml)));
}
