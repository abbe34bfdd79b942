// The library of resize presets: ".VXResize" files in folders below the
// product's presets folder, and the tree of folder entries a preset browser
// shows ({ "name": folder name, "children": [preset names] }).
//
// Folder and preset names come from the user and from preset files, and each
// becomes one component of a path: a name that could leave its folder or
// hide itself is refused before any file is touched. Files are written to a
// temporary file beside the target and renamed into place, and a rename
// replaces its target in one step, so no operation leaves a preset half
// written or loses one that was there.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "GXModel.h"

#include "brsearchadvancedcmd.h"
#include "vx/core/TessolFileUtils.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CoreFoundation.h"

namespace fs = std::filesystem;

namespace {

// The longest file name the file systems we run on take is 255 bytes; a
// file is first written under its name plus a 7-byte temporary suffix.
constexpr size_t kMaxFileNameBytes = 255 - 7;
// Folders are checked with no suffix, so their names may have up to 248 bytes; a preset name gives
// up 9 more for its extension and may have 239.
constexpr const char* kFolderExtension = "";

// The flag separates a value that is no string from an empty string, as both return empty text.
// Null is tested first because CFGetTypeID must not be given null.
std::string textOf(CFTypeRef value, bool* isString) {
    *isString = value && CFGetTypeID(value) == CFStringGetTypeID();
    return *isString ? VXCFStringToStd(static_cast<CFStringRef>(value)) : std::string();
}

// Reports success when the folder is there afterwards, even if create_directories returned an
// error.
bool makeFolders(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    return !ec || fs::is_directory(path, ec);
}

// The array is not retained for the caller; it lives as long as the folder entry holds it. With
// create set, a missing "children" or one that is no array is replaced by an empty array. folder
// must not be null.
CFMutableArrayRef childrenOf(CFMutableDictionaryRef folder, bool create) {
    CFTypeRef v = CFDictionaryGetValue(folder, CFSTR("children"));
    if (v && CFGetTypeID(v) == CFArrayGetTypeID())
        return const_cast<CFMutableArrayRef>(static_cast<CFArrayRef>(v));
    if (!create) return nullptr;
    CFMutableArrayRef children = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    if (!children) return nullptr;
    CFDictionarySetValue(folder, CFSTR("children"), children);
    // The dictionary retained the array when it was stored, so the pointer stays valid after this
    // release.
    CFRelease(children);
    return children;
}

// The array's callbacks compare with CFEqual, so names match by their text and not by pointer, and
// case counts. A missing array counts as one without the name.
CFIndex indexOfName(CFArrayRef children, CFStringRef name) {
    if (!children) return kCFNotFound;
    return CFArrayGetFirstIndexOfValue(children, CFRangeMake(0, CFArrayGetCount(children)), name);
}

// Builds an entry with a name and an empty list of children. The caller owns the result and
// releases it once the tree has retained it.
CFMutableDictionaryRef newFolderEntry(CFStringRef name) {
    CFMutableDictionaryRef entry = CFDictionaryCreateMutable(
        kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    if (!entry) return nullptr;
    CFDictionarySetValue(entry, CFSTR("name"), name);
    if (!childrenOf(entry, true)) {
        CFRelease(entry);
        return nullptr;
    }
    return entry;
}

// The name must be longer than the extension, so a file called just ".VXResize" is no preset. The
// comparison is case-sensitive.
bool isPresetFile(const std::string& fileName) {
    size_t n = std::strlen(kGXPresetExtension);
    return fileName.size() > n && fileName.compare(fileName.size() - n, n, kGXPresetExtension) == 0;
}

} // namespace

namespace {

// The one rule for names, without logging, so loadPresetTree can skip odd names on disk quietly.
// Lengths count bytes, not characters, so a letter stored in two bytes uses up two.
bool validComponent(const std::string& name, const char* suffix) {
    size_t suffixBytes = suffix ? std::strlen(suffix) : 0;
    if (name.empty() || name[0] == '.' || name.size() + suffixBytes > kMaxFileNameBytes) return false;
    // Read as unsigned char because bytes from 0x80 up, as in UTF-8 text, would be negative in a
    // signed char and would be taken for control characters.
    for (unsigned char ch : name)
        if (ch == '/' || ch == '\\' || ch < 0x20 || ch == 0x7F) return false;
    return true;
}

} // namespace

// The logging form of validComponent, for names passed in by a caller. Callers that get an error
// from here need not log it again.
VXResult MXCheckPathComponent(const std::string& name, const char* suffix) {
    return validComponent(name, suffix) ? kVXNoErr : VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
}

std::string MXUserPresetsFolder() {
    // One home for the folder: the browse library's presets-folder function
    // (the product registry's user data folder with "Presets").
    return BRUserPresetsFolder();
}

// A folder set by setPresetsFolder takes precedence over the product's own. It is created on
// demand, and an empty string means it could not be, so callers test for that before they append a
// name.
std::string GXModel::presetsFolder() const {
    if (mPresetsFolder.empty()) return MXUserPresetsFolder();
    if (!makeFolders(mPresetsFolder)) return std::string();
    return mPresetsFolder;
}

// Builds the path from the entry's "name" and checks that name again on each call, as the
// dictionary can be changed from outside. The presets folder may be created on the way, but the
// entry's own folder is not. *path is written only on success.
VXResult GXModel::folderPath(CFDictionaryRef folder, std::string* path) const {
    if (!folder || CFGetTypeID(folder) != CFDictionaryGetTypeID())
        return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    bool isString = false;
    std::string name = textOf(CFDictionaryGetValue(folder, CFSTR("name")), &isString);
    if (!isString) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (VXResult err = MXCheckPathComponent(name, kFolderExtension)) return err;
    std::string root = presetsFolder();
    if (root.empty()) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *path = root;
    TessolFileUtils::AppendPathComponent(*path, name);
    return kVXNoErr;
}

// Checks the preset name before the folder, then joins both: the folder "Canvas" and the name
// "Large" give "Canvas/Large.VXResize" below the presets folder. It does not test whether the file
// exists.
VXResult GXModel::presetPath(CFDictionaryRef folder, const std::string& name, std::string* path) const {
    if (VXResult err = MXCheckPathComponent(name, kGXPresetExtension)) return err;
    if (VXResult err = folderPath(folder, path)) return err;
    TessolFileUtils::AppendPathComponent(*path, name + kGXPresetExtension);
    return kVXNoErr;
}

// Only the array is new. The entries in it are the tree's own dictionaries, so a preset added
// later shows up in them, and they can be passed to the calls that take a folder. The result can
// be null when memory runs out.
CFArrayRef GXModel::presetEntries() const {
    CFMutableArrayRef out = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    if (!out || !mPresetTree) return out;
    for (CFIndex i = 0, n = CFArrayGetCount(mPresetTree); i < n; ++i) {
        CFTypeRef entry = CFArrayGetValueAtIndex(mPresetTree, i);
        if (entry && CFGetTypeID(entry) == CFDictionaryGetTypeID()) CFArrayAppendValue(out, entry);
    }
    return out;
}

// Checks the name, creates the folder on disk, then finds or adds its entry. A new entry starts
// without children even if the folder already holds presets; loadPresetTree is what reads those
// in.
CFMutableDictionaryRef GXModel::addPresetFolder(CFStringRef name) {
    if (!mPresetTree) {
        VXLogEvent(kVXErrNoMemory, __FILE__, __LINE__);
        return nullptr;
    }
    bool isString = false;
    std::string text = textOf(name, &isString);
    if (!isString || MXCheckPathComponent(text, kFolderExtension) != kVXNoErr) {
        // MXCheckPathComponent has logged a refused name already, so only a value that is no
        // string is logged here.
        if (!isString) VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
        return nullptr;
    }
    std::string root = presetsFolder();
    if (root.empty()) {
        VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
        return nullptr;
    }
    std::string dir = root;
    TessolFileUtils::AppendPathComponent(dir, text);
    TessolFileUtils::CreateFolder(dir);
    // One entry per folder: adding a folder the tree already shows hands out
    // that entry.
    for (CFIndex i = 0, n = CFArrayGetCount(mPresetTree); i < n; ++i) {
        CFTypeRef entry = CFArrayGetValueAtIndex(mPresetTree, i);
        if (entry && CFGetTypeID(entry) == CFDictionaryGetTypeID() &&
            CFEqual(CFDictionaryGetValue(static_cast<CFDictionaryRef>(entry), CFSTR("name")), name))
            return const_cast<CFMutableDictionaryRef>(static_cast<CFDictionaryRef>(entry));
    }
    CFMutableDictionaryRef entry = newFolderEntry(name);
    if (!entry) {
        VXLogEvent(kVXErrNoMemory, __FILE__, __LINE__);
        return nullptr;
    }
    CFArrayAppendValue(mPresetTree, entry);
    CFRelease(entry); // the tree holds it
    return entry;
}

// Asks the disk and not the tree, so a folder that has not been loaded yet is found too. A refused
// name or a missing presets folder counts as absent.
bool GXModel::presetFolderExists(CFStringRef name) const {
    bool isString = false;
    std::string text = textOf(name, &isString);
    if (!isString || MXCheckPathComponent(text, kFolderExtension) != kVXNoErr) return false;
    std::string root = presetsFolder();
    if (root.empty()) return false;
    TessolFileUtils::AppendPathComponent(root, text);
    return (TessolFileUtils::FileStatus(root) & TessolFileUtils::kFileStatusFolder) != 0;
}

// Deletes the presets, then the folder, then its entry, so the entry goes only when the folder is
// gone. A null folder is no error. kVXNoErr is also returned when something keeps the folder, so a
// caller that needs to know has to look with presetFolderExists.
VXResult GXModel::deletePresetFolder(CFMutableDictionaryRef folder) {
    if (!folder) return kVXNoErr;
    std::string dir;
    if (VXResult err = folderPath(folder, &dir)) return err;
    // Presets first, one by one; a preset that cannot be deleted keeps the
    // folder and its entry.
    std::error_code ec;
    // The paths are collected first, so that nothing is deleted while the directory is still being
    // read.
    std::vector<std::string> presets;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string fileName = it->path().filename().string();
        if (isPresetFile(fileName) && it->is_regular_file(ec)) presets.push_back(it->path().string());
    }
    for (const auto& p : presets)
        if (::unlink(p.c_str()) != 0) return kVXNoErr;
    // Any other file keeps the folder (and so its entry).
    if (::rmdir(dir.c_str()) != 0 && errno != ENOENT) return kVXNoErr;
    // The entry is found by pointer, so folder has to be the dictionary the tree holds and not an
    // equal copy. If the tree had the last reference, folder is no longer valid after the removal.
    if (mPresetTree) {
        for (CFIndex i = 0, n = CFArrayGetCount(mPresetTree); i < n; ++i)
            if (CFArrayGetValueAtIndex(mPresetTree, i) == folder) {
                CFArrayRemoveValueAtIndex(mPresetTree, i);
                break;
            }
    }
    return kVXNoErr;
}

// The content comes either from the file at sourcePath or, when that is null or empty, from the
// model's current settings. With a source file, author and description are not used. The names are
// checked first, so a refused one costs no reading or writing.
VXResult GXModel::addPreset(CFMutableDictionaryRef folder, const char* name, const char* author,
                            const char* description, const char* sourcePath) {
    if (!name) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    std::string path;
    if (VXResult err = presetPath(folder, name, &path)) return err;

    std::vector<uint8_t> bytes;
    if (sourcePath && sourcePath[0]) {
        char* data = nullptr;
        size_t length = 0;
        if (!TessolFileUtils::ReadFile(sourcePath, &data, &length))
            return VXLogEvent(kVXErrUnreadable, __FILE__, __LINE__);
        // ReadFile hands over an array the caller has to free; the owner does so on every return
        // below.
        std::unique_ptr<char[]> owned(data);
        // Only a preset goes into the library: the file must be a property
        // list holding a dictionary.
        CFRef<CFDataRef> wrapped(CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(data),
                                              static_cast<CFIndex>(length)));
        if (!wrapped) return VXLogEvent(kVXErrNoMemory, __FILE__, __LINE__);
        CFRef<CFPropertyListRef> plist(
            CFPropertyListCreateFromXMLData(kCFAllocatorDefault, wrapped, kCFPropertyListImmutable, nullptr));
        if (!plist) return VXLogEvent(kVXErrNoMemory, __FILE__, __LINE__);
        if (CFGetTypeID(plist) != CFDictionaryGetTypeID())
            return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
        // The file's own bytes are stored, not a rewritten property list. The parsing above only
        // decides whether it is accepted.
        bytes.assign(reinterpret_cast<const uint8_t*>(data), reinterpret_cast<const uint8_t*>(data) + length);
    } else {
        VXResult err = createPresetData(author, description, &bytes);
        if (err != kVXNoErr) {
            // A cancelled call is passed on without a log entry.
            if (err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
            return err;
        }
    }

    // presetPath has already resolved this folder, so the second lookup only fetches its
    // directory. The directory is created just before writing, as the entry may exist without it.
    std::string dir;
    folderPath(folder, &dir);
    TessolFileUtils::CreateFolder(dir);
    if (!TessolFileUtils::WriteFile(path, reinterpret_cast<const char*>(bytes.data()), bytes.size()))
        return VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__);
    // The list changes only after the file is written, so a failed write adds no name without a
    // preset behind it.
    CFMutableArrayRef children = childrenOf(folder, true);
    CFRef<CFStringRef> presetName(VXCFStringCreateFromStd(name));
    // Overwriting a listed preset does not list it twice.
    if (children && indexOfName(children, presetName) == kCFNotFound)
        CFArrayAppendValue(children, presetName);
    return kVXNoErr;
}

// Looks for a file on disk, whether or not the entry lists it. Null or refused names answer false,
// so false does not mean that the name is free to use.
bool GXModel::presetExists(CFDictionaryRef folder, const char* name) const {
    std::string path;
    if (!name || presetPath(folder, name, &path) != kVXNoErr) return false;
    return (TessolFileUtils::FileStatus(path) & TessolFileUtils::kFileStatusFile) != 0;
}

// A null folder means a preset lying directly in the presets folder. Either output may be null
// when it is not wanted; the strings given back are retained, and the caller releases them.
VXResult GXModel::readPresetInfo(CFDictionaryRef folder, CFStringRef name, CFStringRef* author,
                                 CFStringRef* description) const {
    bool isString = false;
    std::string text = textOf(name, &isString);
    if (!isString) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    std::string path;
    if (folder) {
        if (VXResult err = presetPath(folder, text, &path)) return err;
    } else {
        if (VXResult err = MXCheckPathComponent(text, kGXPresetExtension)) return err;
        path = presetsFolder();
        if (path.empty()) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
        TessolFileUtils::AppendPathComponent(path, text + kGXPresetExtension);
    }
    char* data = nullptr;
    size_t length = 0;
    // A file that cannot be read still gives kVXNoErr and leaves both outputs untouched, so
    // callers set them to null beforehand and test them afterwards.
    if (!TessolFileUtils::ReadFile(path, &data, &length)) return kVXNoErr;
    std::unique_ptr<char[]> owned(data);
    CFRef<CFDataRef> wrapped(CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(data),
                                          static_cast<CFIndex>(length)));
    if (!wrapped) return VXLogEvent(kVXErrNoMemory, __FILE__, __LINE__);
    CFRef<CFPropertyListRef> plist(
        CFPropertyListCreateFromXMLData(kCFAllocatorDefault, wrapped, kCFPropertyListImmutable, nullptr));
    if (!plist || CFGetTypeID(plist) != CFDictionaryGetTypeID())
        return VXLogEvent(kVXErrNoMemory, __FILE__, __LINE__);
    CFDictionaryRef dict = static_cast<CFDictionaryRef>(plist.get());
    if (author) *author = static_cast<CFStringRef>(CFRetain(MXDictGetString(dict, CFSTR("author"))));
    if (description)
        *description = static_cast<CFStringRef>(CFRetain(MXDictGetString(dict, CFSTR("description"))));
    return kVXNoErr;
}

// Moves the file within its folder, then brings the list of children into line. Failures of the
// file system come back as plain errno values, next to the model's own error codes.
VXResult GXModel::renamePreset(CFMutableDictionaryRef folder, CFStringRef oldName, const char* newName) {
    bool isString = false;
    std::string from = textOf(oldName, &isString);
    if (!isString || !newName) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    std::string to = newName;
    std::string oldPath, newPath;
    // Both names are checked before any file is touched, the old one too, since it also becomes
    // part of a path.
    if (VXResult err = presetPath(folder, from, &oldPath)) return err;
    if (VXResult err = presetPath(folder, to, &newPath)) return err;
    // Renaming to the same name would otherwise delete the preset.
    if (from == to) return kVXNoErr;
    // Check the source before touching anything: a missing source must not
    // cost the preset that has the new name.
    if (!(TessolFileUtils::FileStatus(oldPath) & TessolFileUtils::kFileStatusFile)) return ENOENT;
    // rename() replaces an existing target in one step.
    if (::rename(oldPath.c_str(), newPath.c_str()) != 0) return errno;
    // From here on the file has its new name, so trouble with the list is not reported as a failed
    // rename.
    CFMutableArrayRef children = childrenOf(folder, true);
    if (!children) return kVXNoErr;
    CFRef<CFStringRef> newText(VXCFStringCreateFromStd(to));
    CFIndex oldIndex = indexOfName(children, oldName);
    bool listed = indexOfName(children, newText) != kCFNotFound;
    if (oldIndex != kCFNotFound) {
        // An existing preset of the new name was overwritten, so its name must not appear twice:
        // renaming A to B turns [A, B] into [B]. If B is not listed, it takes A's place, and [A,
        // C] becomes [B, C]. The list is not sorted again.
        if (listed)
            CFArrayRemoveValueAtIndex(children, oldIndex);
        else
            CFArraySetValueAtIndex(children, oldIndex, newText);
    } else if (!listed) {
        CFArrayAppendValue(children, newText);
    }
    return kVXNoErr;
}

// Rewrites a preset with a new author or description and can rename it or move it to another
// folder in the same step. The resize settings in the file are carried over as read, not taken
// from the model. A null author or description keeps the text already there.
VXResult GXModel::updatePreset(CFMutableDictionaryRef folder, CFStringRef name, CFMutableDictionaryRef target,
                               const char* newName, const char* author, const char* description) {
    bool isString = false;
    std::string from = textOf(name, &isString);
    if (!isString || !newName || !target) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    std::string to = newName;
    std::string oldPath, newPath;
    // The source is looked up in folder and the destination in target; both must resolve before
    // the file is read.
    if (VXResult err = presetPath(folder, from, &oldPath)) return err;
    if (VXResult err = presetPath(target, to, &newPath)) return err;

    char* data = nullptr;
    size_t length = 0;
    if (!TessolFileUtils::ReadFile(oldPath, &data, &length))
        return VXLogEvent(kVXErrUnreadable, __FILE__, __LINE__);
    std::unique_ptr<char[]> owned(data);
    CFRef<CFDataRef> wrapped(CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(data),
                                          static_cast<CFIndex>(length)));
    if (!wrapped) return VXLogEvent(kVXErrNoMemory, __FILE__, __LINE__);
    // Mutable containers are needed because the author and description are set in this very
    // dictionary below; an immutable one must not be changed.
    CFRef<CFPropertyListRef> plist(CFPropertyListCreateFromXMLData(
        kCFAllocatorDefault, wrapped, kCFPropertyListMutableContainers, nullptr));
    if (!plist || CFGetTypeID(plist) != CFDictionaryGetTypeID())
        return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    CFMutableDictionaryRef dict =
        const_cast<CFMutableDictionaryRef>(static_cast<CFDictionaryRef>(plist.get()));
    if (author) {
        CFRef<CFStringRef> s(VXCFStringCreateFromStd(author));
        if (!s) return VXLogEvent(kVXErrNoMemory, __FILE__, __LINE__);
        CFDictionarySetValue(dict, CFSTR("author"), s);
    }
    if (description) {
        CFRef<CFStringRef> s(VXCFStringCreateFromStd(description));
        if (!s) return VXLogEvent(kVXErrNoMemory, __FILE__, __LINE__);
        CFDictionarySetValue(dict, CFSTR("description"), s);
    }
    CFRef<CFDataRef> xml(CFPropertyListCreateXMLData(kCFAllocatorDefault, dict));
    if (!xml) return VXLogEvent(kVXErrNoMemory, __FILE__, __LINE__);
    // target has passed presetPath already, so its directory can be fetched without another check.
    // It is created here in case only the entry exists.
    std::string targetDir;
    folderPath(target, &targetDir);
    TessolFileUtils::CreateFolder(targetDir);
    // The old file goes only once the new one is safely in place.
    if (!TessolFileUtils::WriteFile(newPath, reinterpret_cast<const char*>(CFDataGetBytePtr(xml)),
                                    static_cast<size_t>(CFDataGetLength(xml))))
        return VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__);
    // With the same name and folder both paths are equal, and deleting the old one would remove
    // the file just written.
    if (newPath != oldPath && ::unlink(oldPath.c_str()) != 0) return errno;

    CFRef<CFStringRef> newText(VXCFStringCreateFromStd(to));
    // Folders are compared as pointers. In the same folder the name is replaced in place, as in
    // renamePreset; an unchanged name needs no change to the list.
    if (folder == target) {
        if (from != to) {
            CFMutableArrayRef children = childrenOf(folder, true);
            if (children) {
                CFIndex oldIndex = indexOfName(children, name);
                bool listed = indexOfName(children, newText) != kCFNotFound;
                if (oldIndex != kCFNotFound) {
                    if (listed)
                        CFArrayRemoveValueAtIndex(children, oldIndex);
                    else
                        CFArraySetValueAtIndex(children, oldIndex, newText);
                } else if (!listed) {
                    CFArrayAppendValue(children, newText);
                }
            }
        }
    } else {
        // No list is created just to remove a name from it, whereas the target gets one if it has
        // none.
        if (CFMutableArrayRef children = childrenOf(folder, false)) {
            CFIndex oldIndex = indexOfName(children, name);
            if (oldIndex != kCFNotFound) CFArrayRemoveValueAtIndex(children, oldIndex);
        }
        // A preset of that name in the target was overwritten by the write above, so a name
        // already listed is not added again.
        CFMutableArrayRef targetChildren = childrenOf(target, true);
        if (targetChildren && indexOfName(targetChildren, newText) == kCFNotFound)
            CFArrayAppendValue(targetChildren, newText);
    }
    return kVXNoErr;
}

// A null folder does nothing, but a name that is no string or is refused is an error. The list is
// updated whatever unlink returns.
VXResult GXModel::deletePreset(CFMutableDictionaryRef folder, CFStringRef name) {
    if (!folder) return kVXNoErr;
    bool isString = false;
    std::string text = textOf(name, &isString);
    if (!isString) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    std::string path;
    if (VXResult err = presetPath(folder, text, &path)) return err;
    ::unlink(path.c_str()); // best effort: a preset already gone is no error
    // The name is removed by its text, so the string passed in need not be the one in the list. A
    // name that is not listed is ignored.
    if (CFMutableArrayRef children = childrenOf(folder, false)) {
        CFIndex index = indexOfName(children, name);
        if (index != kCFNotFound) CFArrayRemoveValueAtIndex(children, index);
    }
    return kVXNoErr;
}

// The presets folder is resolved before the tree is emptied, so a missing one leaves the old tree
// as it was. Each load builds new entries: dictionaries obtained earlier are no longer part of the
// tree, and callers have to fetch them again with presetEntries.
VXResult GXModel::loadPresetTree() {
    if (!mPresetTree) return VXLogEvent(kVXErrNoMemory, __FILE__, __LINE__);
    std::string root = presetsFolder();
    if (root.empty()) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    CFArrayRemoveAllValues(mPresetTree);
    std::error_code ec;
    std::vector<std::string> folders;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // Each type query has its own error code. The loop ends when ec is set, so sharing it
        // would let one unreadable entry cut off the rest.
        std::error_code dirEc;
        if (it->is_directory(dirEc) && validComponent(name, kFolderExtension)) folders.push_back(name);
    }
    // Directory order is not defined, so the names are sorted. The order is by byte, which puts
    // "Zoo" before "art".
    std::sort(folders.begin(), folders.end());
    for (const auto& folderName : folders) {
        CFRef<CFStringRef> name(VXCFStringCreateFromStd(folderName));
        CFRef<CFMutableDictionaryRef> entry(newFolderEntry(name));
        if (!entry) return VXLogEvent(kVXErrNoMemory, __FILE__, __LINE__);
        std::string dir = root;
        TessolFileUtils::AppendPathComponent(dir, folderName);
        std::vector<std::string> presets;
        std::error_code fileEc;
        for (fs::directory_iterator it(dir, fileEc), end; !fileEc && it != end; it.increment(fileEc)) {
            std::string fileName = it->path().filename().string();
            std::error_code typeEc;
            if (!isPresetFile(fileName) || !it->is_regular_file(typeEc)) continue;
            // The tree holds bare names: "Large.VXResize" is listed as "Large", and presetPath
            // adds the extension again.
            std::string presetName = fileName.substr(0, fileName.size() - std::strlen(kGXPresetExtension));
            // A name listed here passes the same check that presetPath makes later, so each listed
            // preset can be opened, renamed or deleted by its name.
            if (validComponent(presetName, kGXPresetExtension)) presets.push_back(presetName);
        }
        std::sort(presets.begin(), presets.end());
        // newFolderEntry has already given the entry its array, so this only fetches it.
        CFMutableArrayRef children = childrenOf(entry, true);
        for (const auto& p : presets) {
            CFRef<CFStringRef> s(VXCFStringCreateFromStd(p));
            CFArrayAppendValue(children, s);
        }
        // The entry joins the tree once its children are complete. The tree retains it, and the
        // local reference is dropped at the end of the turn.
        CFArrayAppendValue(mPresetTree, entry);
    }
    return kVXNoErr;
}
