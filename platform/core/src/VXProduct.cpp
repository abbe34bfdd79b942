/*
 * Keeps two fixed tables of products, current and previous generation, and derives names,
 * versions, folders and extras from the record a caller looks up. Records live in function-local
 * statics, so the references handed out stay valid while the program runs and are not released by
 * callers. Processes find each other through an ipc.plist in a user-only runtime folder:
 * publishing writes the process id, a token and the channel ports, and lookups read the file back
 * and check that its process is alive. The path functions build support, data and log locations
 * from the XDG environment variables, with HOME as the fallback.
 */
#include "vx/core/VXProduct.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "vx/corefoundation/CoreFoundation.h"
#include "vx/core/VXFileMgr.h"
#include "vx/core/VXLog.h"

#ifndef SCALORA_VERSION
#define SCALORA_VERSION "1.0.0"
#endif

// An edition reports its own type, which need not equal the slot it was looked up by: the beta
// slot holds type 0, or 4 for a free product.
struct VXProductEditionRecord {
    int32_t number;
    int32_t type;
};

// The last two fields have defaults, so current records leave them out and previousRegistry fills
// them in on its copies.
struct VXProductRecord {
    int32_t id;
    CFStringRef name;
    CFStringRef displayName;
    CFStringRef pluginID;
    bool free;                          // every edition is a free edition
    VXProductEditionRecord editions[3]; // by type value: normal, store, beta
    CFStringRef generation = nullptr;   // null for this build's generation
    CFStringRef prefName = nullptr;     // settings and data folder name; null: the name
};

const CFStringRef kVXProductPhotavia = CFSTR("Photavia");
const CFStringRef kVXProductSuiteDisplayName = CFSTR("Varnel Lumora");
const CFStringRef kVXProductGrowix = CFSTR("Scalora");
const CFStringRef kVXProductChromix = CFSTR("Chromix");
const CFStringRef kVXProductChromixFree = CFSTR("Chromix Free");
const CFStringRef kVXProductTovani = CFSTR("Tovani");
const CFStringRef kVXProductHDR = CFSTR("HDR");
const CFStringRef kVXProductHushel = CFSTR("Hushel");
const CFStringRef kVXProductBrowse = CFSTR("Browzel");
const CFStringRef kVXProductStratix = CFSTR("Stratix");
const CFStringRef kVXProductMaskiv = CFSTR("Maskiv");
const CFStringRef kVXProductMonovel = CFSTR("Monovel");
const CFStringRef kVXProductCentrix = CFSTR("Centrix");
const CFStringRef kVXProductDevelop = CFSTR("Develop");
const CFStringRef kVXProductCapture = CFSTR("Capture");
const CFStringRef kVXProductMarkelle = CFSTR("Markelle");
const CFStringRef kVXPresetExtChromix = CFSTR("VXEffects");
const CFStringRef kVXPresetExtEnhance = CFSTR("VXDevelop");
const CFStringRef kVXPresetExtHushel = CFSTR("VXNoise");
const CFStringRef kVXPresetExtTovani = CFSTR("VXPortrait");
const CFStringRef kVXPresetExtGrowix = CFSTR("VXResize");
const CFStringRef kVXProductBackgrounds = CFSTR("Backgrounds");
const CFStringRef kVXProductBorders = CFSTR("Borders");
const CFStringRef kVXProductTextures = CFSTR("Textures");
const CFStringRef kVXProductColorTables = CFSTR("LUTs");
const CFStringRef kVXProductCustomBrushes = CFSTR("Brush Shapes");
const CFStringRef kVXProductSunFlare = CFSTR("Sun Flares");
const CFStringRef kVXProductSky = CFSTR("Skies");
const CFStringRef kVXProductWatermarks = CFSTR("Watermarks");
const CFStringRef kVXProductVersionNumber = CFSTR("2022");
const CFStringRef kVXPreviousProductVersionNumber = CFSTR("2021");

namespace {

// Folder level shared by the products under the data folders. VXProductGetPrefFolder returns the
// same text from a literal of its own, so the two must change together.
constexpr const char* kMakerFolder = "Varnel";

const std::vector<VXProductRecord>& registry() {
    // Editions: number 3 is the edition every product ships; its type is 1
    // in the store-distributed build and 0 otherwise (4 for free products).
    static const std::vector<VXProductRecord> table = [] {
        // Fills the three slots as normal, store, beta. A paid product gets types 0, 1, 0 and a
        // free one 4, 1, 4, so the store slot reads 1 even for a free product.
        auto rec = [](int32_t id, CFStringRef name, const char* plugin, bool isFree = false) {
            int32_t normal = isFree ? 4 : 0;
            return VXProductRecord{id,     name,
                                   name,   __CFStringMakeConstantString(plugin),
                                   isFree, {{3, normal}, {3, 1}, {3, normal}}};
        };
        // The suite is named "Photavia" in its folders, settings and ports,
        // and shown as what its texts (the start page, the layered photo's
        // note, the preset files) call it: "Varnel Lumora".
        auto suite = [&](int32_t id) {
            // Ids 1 and 2 carry the same name. A lookup by name therefore yields id 1, and id 2 is
            // reached only through VXProductGetProductByID. Whatever is built from the name, such
            // as the runtime folder or the log file, is shared by both.
            VXProductRecord r = rec(id, kVXProductPhotavia, "com.tessolsoftware.kmf.processplugin5");
            r.displayName = kVXProductSuiteDisplayName;
            return r;
        };
        // The ids are also tested as bare numbers in extrasOf and VXProductGetPresetExt, so
        // renumbering a product here means changing those as well.
        return std::vector<VXProductRecord>{
            suite(1),
            suite(2),
            rec(3, kVXProductChromix, "com.tessolsoftware.kmf.effectsstandalone1"),
            rec(4, kVXProductTovani, "com.tessolsoftware.kmf.portraitstandalone1"),
            rec(7, kVXProductGrowix, "com.tessolsoftware.kmf.growixplugin"),
            rec(11, kVXProductStratix, "com.tessolsoftware.kmf.stratix"),
            rec(16, kVXProductHDR, "com.tessolsoftware.kmf.hdrstandalone1"),
            rec(18, kVXProductHushel, "com.tessolsoftware.kmf.hushelstandalone"),
            rec(20, kVXProductBrowse, "com.tessolsoftware.kmf.browse"),
            rec(21, kVXProductChromixFree, "com.tessolsoftware.kmf.effectsstandalone1", true),
            rec(22, kVXProductMaskiv, "com.tessolsoftware.kmf.maskiv"),
            rec(23, kVXProductMonovel, "com.tessolsoftware.kmf.monovel"),
            rec(24, kVXProductCentrix, "com.tessolsoftware.kmf.centrix"),
            rec(25, kVXProductDevelop, "com.tessolsoftware.kmf.develop"),
            rec(26, kVXProductCapture, "com.tessolsoftware.capture"),
        };
    }();
    return table;
}

// The same products as they were in the previous generation.
const std::vector<VXProductRecord>& previousRegistry() {
    static const std::vector<VXProductRecord> table = [] {
        // Copies the records, so ids, names and editions match the current table. Only the
        // generation and the settings name differ: "Chromix" keeps that name for lookups but gets
        // the settings name "Chromix 2021".
        std::vector<VXProductRecord> previous = registry();
        for (auto& r : previous) {
            r.generation = kVXPreviousProductVersionNumber;
            r.prefName = __CFStringMakeConstantString(
                (VXCFStringToStd(r.name) + " " + VXCFStringToStd(kVXPreviousProductVersionNumber)).c_str());
        }
        return previous;
    }();
    return table;
}

// Needs a non-null product; callers check before they get here.
std::string name(VXProductRef p) {
    return VXCFStringToStd(p->name);
}

// Takes the variable only when it holds an absolute path; unset, empty or relative values fall
// back to HOME. With HOME=/home/u and ".local/share" the result is /home/u/.local/share, and with
// no HOME it is /tmp/.local/share.
std::string envDir(const char* var, const char* fallbackUnderHome) {
    const char* v = std::getenv(var);
    if (v && v[0] == '/') return v;
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : "/tmp") + "/" + fallbackUnderHome;
}

// mkdir -p with the given mode for the folders it creates.
bool makeFolders(const std::string& path, mode_t mode) {
    std::string part;
    size_t pos = 0;
    while (pos != std::string::npos) {
        // Searching from pos + 1 skips the leading slash, so "/a/b" yields "/a" and then, once
        // find returns npos, the whole "/a/b". That last pass also ends the loop.
        pos = path.find('/', pos + 1);
        part = path.substr(0, pos);
        if (part.empty()) continue;
        // EEXIST is also reported when a plain file has the name, which is why the finished path
        // is checked to be a folder after the loop. Existing folders keep their mode.
        if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A folder that only this user can enter: owned by us, no access for group
// or others, not a symbolic link.
bool privateFolder(const std::string& path) {
    // lstat looks at the entry itself, so a symbolic link fails S_ISDIR even when it points to a
    // folder. Mode 0700 & 077 is 0 and passes; 0750 & 077 is 050 and fails.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

} // namespace

// Finds the folder that holds the per-product runtime folders. With create false nothing is made
// and kVXErrNotFound means no suitable folder exists. On failure the output is left empty.
VXResult VXRuntimeBaseFolder(std::string* out, bool create) {
    if (!out) return kVXErrNullObject;
    out->clear();
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && xdg[0] == '/' && privateFolder(xdg)) {
        *out = xdg;
        return kVXNoErr;
    }
    // Without a usable runtime folder, a private folder of our own in the
    // temporary folder. Anyone may make a folder of that name first, so it
    // is taken only when it is ours, user-only and no link; otherwise the
    // first private "<name>-XXXXXX" of ours beside it, made when there is
    // none. Peers look the same folders up in the same order.
    const char* tmp = std::getenv("TMPDIR");
    const std::string temp = tmp && tmp[0] == '/' ? tmp : "/tmp";
    const std::string prefix = "scalora-runtime-" + std::to_string(::getuid());
    const std::string base = temp + "/" + prefix;
    // An existing entry is no failure here, because the privateFolder check below decides whether
    // it can be used.
    if (create && ::mkdir(base.c_str(), 0700) != 0 && errno != EEXIST)
        return VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__);
    if (privateFolder(base)) {
        *out = base;
        return kVXNoErr;
    }
    std::vector<std::string> own;
    if (DIR* dir = ::opendir(temp.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string n = entry->d_name;
            // The seven extra characters are the dash and the six that mkdtemp fills in: for user
            // 1000 the prefix has 20 characters and a match has 27. Comparing the dash too keeps
            // user 100 from matching names that belong to user 1000.
            if (n.size() == prefix.size() + 7 && n.compare(0, prefix.size() + 1, prefix + "-") == 0 &&
                privateFolder(temp + "/" + n))
                own.push_back(temp + "/" + n);
        }
        ::closedir(dir);
    }
    // readdir gives no fixed order. Sorting makes separate processes settle on the same folder
    // when several qualify; otherwise one could publish where another does not look.
    std::sort(own.begin(), own.end());
    if (!own.empty()) {
        *out = own.front();
        return kVXNoErr;
    }
    if (!create) return kVXErrNotFound;
    std::string pattern = base + "-XXXXXX";
    // mkdtemp replaces the X characters in the string itself, so pattern holds the real path
    // afterwards. It creates the folder with mode 0700, which lets later calls find it through
    // privateFolder.
    if (!::mkdtemp(pattern.data())) return VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__);
    VXLogWithParams(kVXLogInfo, "VXProduct", 0,
                    "%s is not a private folder of this user; the runtime files go to %s instead",
                    base.c_str(), pattern.c_str());
    *out = pattern;
    return kVXNoErr;
}

namespace {

// Gives the product's own folder below the base, for example "Photavia-1.0.0" for the current
// generation and "Photavia-2021" for the previous one, so the generations do not see each other's
// ports.
VXResult runtimeFolder(VXProductRef p, std::string* out, bool create = true) {
    std::string base;
    if (VXResult err = VXRuntimeBaseFolder(&base, create)) return err;
    std::string dir = base + "/" + name(p) + "-" + VXCFStringToStd(VXProductGetVersion(p));
    if (!create) {
        // Looking a port up never makes folders; a folder that is missing or
        // not private holds nothing to trust.
        if (!privateFolder(dir)) return kVXErrNotFound;
        *out = dir;
        return kVXNoErr;
    }
    // The umask can only take bits away from 0700, so a folder made here has no group or other
    // access. One that already existed may differ, hence the check that follows.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__);
    if (!privateFolder(dir)) return VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__);
    *out = dir;
    return kVXNoErr;
}

// In-memory form of ipc.plist. The defaults, pid 0 and an empty token, are values readRuntime
// rejects, so a fresh object stands for "nothing published".
struct RuntimeInfo {
    int32_t pid = 0;
    std::string token;
    // Pairs of channel and port. Publishing keeps one entry for a channel by overwriting the port
    // of an existing one.
    std::vector<std::pair<int32_t, uint16_t>> ports;
};

// Reads and checks the runtime file; false when it is missing, unsafe,
// malformed or left by a process that is gone.
bool readRuntime(const std::string& file, RuntimeInfo* info) {
    // O_NOFOLLOW makes the open fail if the file's last path component is a symbolic link. On a
    // false return from this function info may already be partly filled, so callers must not use
    // it.
    int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // The checks use the open descriptor, so they describe the very file that is read, even if the
    // name is replaced meanwhile by a rename. The size must be from 1 to 65536 bytes, which also
    // bounds the buffer below.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0 ||
        st.st_size <= 0 || st.st_size > 65536) {
        ::close(fd);
        return false;
    }
    std::string bytes(static_cast<size_t>(st.st_size), '\0');
    ssize_t n = ::read(fd, bytes.data(), bytes.size());
    ::close(fd);
    // A single read must deliver the whole size seen by fstat; a short read counts as an
    // unreadable file and is not retried.
    if (n != st.st_size) return false;
    CFRef<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), n));
    CFRef<CFPropertyListRef> plist(
        CFPropertyListCreateFromXMLData(nullptr, data, kCFPropertyListImmutable, nullptr));
    if (CFGetTypeID(plist) != CFDictionaryGetTypeID()) return false;
    auto dict = static_cast<CFDictionaryRef>(plist.get());
    auto pid = static_cast<CFNumberRef>(CFDictionaryGetValue(dict, CFSTR("pid")));
    auto token = static_cast<CFStringRef>(CFDictionaryGetValue(dict, CFSTR("token")));
    auto ports = static_cast<CFDictionaryRef>(CFDictionaryGetValue(dict, CFSTR("ports")));
    if (CFGetTypeID(pid) != CFNumberGetTypeID() || CFGetTypeID(token) != CFStringGetTypeID() ||
        CFGetTypeID(ports) != CFDictionaryGetTypeID())
        return false;
    CFNumberGetValue(pid, kCFNumberSInt32Type, &info->pid);
    info->token = VXCFStringToStd(token);
    CFIndex count = CFDictionaryGetCount(ports);
    std::vector<const void*> keys(static_cast<size_t>(count)), values(static_cast<size_t>(count));
    CFDictionaryGetKeysAndValues(ports, keys.data(), values.data());
    // An entry with a wrong type or a port outside 1 to 65535 is skipped, and the remaining
    // entries still count. Keys are channel numbers written as decimal text, as writeRuntime
    // stores them.
    for (CFIndex i = 0; i < count; ++i) {
        int32_t port = 0;
        if (CFGetTypeID(keys[static_cast<size_t>(i)]) != CFStringGetTypeID() ||
            CFGetTypeID(values[static_cast<size_t>(i)]) != CFNumberGetTypeID() ||
            !CFNumberGetValue(static_cast<CFNumberRef>(values[static_cast<size_t>(i)]), kCFNumberSInt32Type,
                              &port) ||
            port <= 0 || port > 65535)
            continue;
        info->ports.emplace_back(
            static_cast<int32_t>(CFStringGetIntValue(static_cast<CFStringRef>(keys[static_cast<size_t>(i)]))),
            static_cast<uint16_t>(port));
    }
    if (info->pid <= 0 || info->token.empty()) return false;
    // The named process must be alive and this user's: a stale id that now
    // belongs to someone else's process names no peer of ours.
    struct stat ps {};
    const std::string proc = "/proc/" + std::to_string(info->pid);
    // The owner of /proc/<pid> is the owner of the process, so this settles both questions at
    // once. If the entry can't be read, signal 0 is tried instead: it delivers nothing and
    // succeeds only when the process exists and may be signalled.
    if (::stat(proc.c_str(), &ps) == 0) return ps.st_uid == ::getuid();
    return ::kill(info->pid, 0) == 0;
}

// Replaces the file as a whole: the new contents go to a temporary file, which is then renamed
// over the old one. Readers see either the old plist or the complete new one. On failure the
// previous file stays as it was.
bool writeRuntime(const std::string& file, const RuntimeInfo& info) {
    CFRef<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                 &kCFTypeDictionaryValueCallBacks));
    CFRef<CFMutableDictionaryRef> ports(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                  &kCFTypeDictionaryValueCallBacks));
    CFRef<CFNumberRef> pid(CFNumberCreate(nullptr, kCFNumberSInt32Type, &info.pid));
    CFRef<CFStringRef> token(VXCFStringCreateFromStd(info.token));
    for (const auto& [channel, port] : info.ports) {
        // CFNumberCreate reads four bytes through the pointer for the SInt32 type, so the 16-bit
        // port is widened into a local first.
        int32_t p = port;
        // Property list dictionaries need string keys, so channel 2 is stored under "2".
        CFRef<CFStringRef> key(VXCFStringCreateFromStd(std::to_string(channel)));
        CFRef<CFNumberRef> value(CFNumberCreate(nullptr, kCFNumberSInt32Type, &p));
        CFDictionarySetValue(ports, key, value);
    }
    CFDictionarySetValue(dict, CFSTR("pid"), pid);
    CFDictionarySetValue(dict, CFSTR("token"), token);
    CFDictionarySetValue(dict, CFSTR("ports"), ports);
    CFRef<CFDataRef> xml(CFPropertyListCreateXMLData(nullptr, dict));
    if (!xml) return false;
    std::string tmp;
    // The temporary file is made in the target's own folder because rename can't cross file
    // systems. It must have no group or other permissions, since the renamed file keeps its mode
    // and readRuntime refuses any such bits.
    int fd = VXFileMgr::createTempFile(VXFileMgr::folderOf(file), std::string(), &tmp);
    if (fd < 0) return false;
    VXFileMgr::releaseTemp(tmp); // renamed into place or removed below
    const UInt8* p = CFDataGetBytePtr(xml);
    size_t left = static_cast<size_t>(CFDataGetLength(xml));
    bool ok = true;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped. An
    // interrupted call is repeated; a result of zero counts as failure, which keeps the loop from
    // spinning.
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // The calls stand to the left of && so that they run even when ok is already false; the other
    // way round, a failed write would leave the descriptor open. Syncing before the rename puts
    // the data on disk before the name points to it.
    ok = (::fsync(fd) == 0) && ok;
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(tmp.c_str(), file.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

// Guards the read, change and write sequence in publish and unpublish between threads of this
// process. It does not reach other processes; those rely on the rename in writeRuntime.
std::mutex& runtimeLock() {
    static std::mutex m;
    return m;
}

} // namespace

// A null version, the build's own version and "2022" all select the current table, and "2021"
// selects the previous one. Any other version, or an unknown name, gives null.
VXProductRef VXProductGetProduct(CFStringRef productName, CFStringRef version) {
    if (!productName) return nullptr;
    const std::vector<VXProductRecord>* table = &registry();
    if (version && CFEqual(version, kVXPreviousProductVersionNumber))
        table = &previousRegistry();
    else if (version && !CFEqual(version, VXProductGetVersion(nullptr)) &&
             !CFEqual(version, kVXProductVersionNumber))
        return nullptr;
    for (const auto& r : *table)
        if (CFEqual(r.name, productName)) return &r;
    return nullptr;
}

// Searches the current table only. The previous generation uses the same ids, so its records can
// be had only by name and version.
VXProductRef VXProductGetProductByID(int32_t id) {
    for (const auto& r : registry())
        if (r.id == id) return &r;
    return nullptr;
}

// Null gives 0, which no record in the table uses as its id.
int32_t VXProductGetID(VXProductRef product) {
    return product ? product->id : 0;
}
CFStringRef VXProductGetName(VXProductRef product) {
    return product ? product->name : nullptr;
}
CFStringRef VXProductGetDisplayName(VXProductRef product) {
    return product ? product->displayName : nullptr;
}
// Null is a valid argument and gives the build's version; VXProductGetProduct relies on that. A
// record from the previous table answers "2021".
CFStringRef VXProductGetVersion(VXProductRef product) {
    return product && product->generation ? product->generation : CFSTR(SCALORA_VERSION);
}
CFStringRef VXProductGetKMFPluginID(VXProductRef product) {
    return product ? product->pluginID : nullptr;
}
CFStringRef VXProductGetPrefFolder(VXProductRef product) {
    return product ? CFSTR("Varnel") : nullptr;
}
// For a previous-generation record this differs from the name, "Chromix 2021" against "Chromix",
// which keeps the two generations' settings and data folders apart.
CFStringRef VXProductGetPrefName(VXProductRef product) {
    return product ? (product->prefName ? product->prefName : product->name) : nullptr;
}

VXProductEditionRef VXProductGetEdition(VXProductRef product, int32_t number, int32_t typeValue) {
    if (!product) return nullptr;
    // Type value 1 picks the store slot and 2 the beta slot. A value such as 7 or -1 picks slot 0,
    // so the index stays within the three editions.
    int32_t slot = typeValue == 1 ? 1 : typeValue == 2 ? 2 : 0; // other type values read as normal builds
    const VXProductEditionRecord& e = product->editions[slot];
    // The table holds number 3 in all slots, so asking for any other edition number gives null.
    return e.number == number ? &e : nullptr;
}

int32_t VXProductEditionGetType(VXProductEditionRef edition) {
    // Null gives -1 because 0 is a real type, the normal build.
    return edition ? edition->type : -1;
}
int32_t VXProductEditionGetNumber(VXProductEditionRef edition) {
    return edition ? edition->number : 0;
}

// Creates the log folder but not the log file. On success the caller owns the returned URL; on
// failure it is null.
VXResult VXProductGetLogFilePathCopy(VXProductRef product, CFURLRef* url) {
    if (!url) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *url = nullptr;
    if (!product) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    // Built from the plain name and without the maker folder, for example
    // ~/.local/state/Chromix/Chromix.log. Both generations of a product therefore get the same log
    // path.
    std::string dir = envDir("XDG_STATE_HOME", ".local/state") + "/" + name(product);
    if (!makeFolders(dir, 0700)) return VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__);
    std::string path = dir + "/" + name(product) + ".log";
    *url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.data()),
                                                   static_cast<CFIndex>(path.size()), false);
    return *url ? kVXNoErr : VXLogEvent(kVXErrNoMemory, __FILE__, __LINE__);
}

// Only builds the path and does not create the folder. The caller owns the URL, which is marked as
// a directory.
VXResult VXProductGetUserDataFolderCopy(VXProductRef product, CFURLRef* url) {
    if (!url) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *url = nullptr;
    if (!product) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    std::string path = envDir("XDG_DATA_HOME", ".local/share") + "/" + kMakerFolder + "/" +
                       VXCFStringToStd(VXProductGetPrefName(product));
    *url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.data()),
                                                   static_cast<CFIndex>(path.size()), true);
    return *url ? kVXNoErr : VXLogEvent(kVXErrNoMemory, __FILE__, __LINE__);
}

// Creates the folder when needed, unlike the port and token lookups below, which pass create as
// false.
VXResult VXProductGetRuntimeFolder(VXProductRef product, std::string* path) {
    if (!product || !path) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    return runtimeFolder(product, path);
}

VXResult VXProductGetIPCPort2(VXProductRef product, int32_t channel, int32_t* processID, uint16_t* port) {
    // The outputs are cleared before any check, so a failed lookup leaves 0, which is not a valid
    // port. The process id may be null; the port pointer may not.
    if (port) *port = 0;
    if (processID) *processID = 0;
    if (!product || !port) return kVXErrNullObject;
    std::string dir;
    if (VXResult err = runtimeFolder(product, &dir, false)) return err;
    RuntimeInfo info;
    if (!readRuntime(dir + "/ipc.plist", &info)) return kVXErrNotFound;
    for (const auto& [c, p] : info.ports)
        if (c == channel) {
            *port = p;
            if (processID) *processID = info.pid;
            return kVXNoErr;
        }
    return kVXErrNotFound;
}

VXResult VXProductGetIPCPort2(VXProductRef product, int32_t channel, uint16_t* port) {
    return VXProductGetIPCPort2(product, channel, nullptr, port);
}

// Returns the token of the running process that published last for this product. The output is
// empty when no live publisher is found.
VXResult VXProductCopyIPCToken(VXProductRef product, std::string* token) {
    if (!product || !token) return kVXErrNullObject;
    token->clear();
    std::string dir;
    if (VXResult err = runtimeFolder(product, &dir, false)) return err;
    RuntimeInfo info;
    if (!readRuntime(dir + "/ipc.plist", &info)) return kVXErrNotFound;
    *token = info.token;
    return kVXNoErr;
}

std::string VXProductFindIPCTokenForPort(uint16_t port) {
    if (port == 0) return std::string();
    // Goes through the current products in table order and returns the token published with the
    // first matching port. Products without a readable runtime file are passed over, and an empty
    // result means no match.
    for (const auto& r : registry()) {
        std::string dir;
        RuntimeInfo info;
        if (runtimeFolder(&r, &dir, false) != kVXNoErr || !readRuntime(dir + "/ipc.plist", &info)) continue;
        for (const auto& [c, p] : info.ports)
            if (p == port) return info.token;
    }
    return std::string();
}

VXResult VXProductPublishIPCPort(VXProductRef product, int32_t channel, uint16_t port,
                                 const std::string& token) {
    if (!product || port == 0 || token.empty()) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    std::lock_guard<std::mutex> guard(runtimeLock());
    std::string dir;
    if (VXResult err = runtimeFolder(product, &dir)) return err;
    std::string file = dir + "/ipc.plist";
    RuntimeInfo info;
    // Ports are kept only when this process wrote the file with the same token. Publishing channel
    // 1 and then channel 2 under one token leaves both in the file; publishing under another
    // token, or over a file left by another process, starts again with the new port alone.
    if (!readRuntime(file, &info) || info.pid != ::getpid() || info.token != token) info = RuntimeInfo{};
    info.pid = ::getpid();
    info.token = token;
    bool replaced = false;
    for (auto& [c, p] : info.ports)
        if (c == channel) {
            p = port;
            replaced = true;
        }
    if (!replaced) info.ports.emplace_back(channel, port);
    if (!writeRuntime(file, info)) return VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__);
    return kVXNoErr;
}

VXResult VXProductUnpublishIPCPorts(VXProductRef product) {
    if (!product) return kVXErrNullObject;
    std::lock_guard<std::mutex> guard(runtimeLock());
    std::string dir;
    // No folder means nothing was published, so this counts as success.
    if (runtimeFolder(product, &dir, false) != kVXNoErr) return kVXNoErr;
    std::string file = dir + "/ipc.plist";
    RuntimeInfo info;
    // The file is removed only if it names this process, so a peer that has published since keeps
    // its entry.
    if (readRuntime(file, &info) && info.pid == ::getpid()) ::unlink(file.c_str());
    return kVXNoErr;
}

// Produces 32 lowercase hex characters from 16 random bytes. An empty string means the random
// source failed, and VXProductPublishIPCPort refuses an empty token.
std::string VXProductGenerateIPCToken() {
    unsigned char bytes[16];
    size_t got = 0;
    while (got < sizeof bytes) {
        // getrandom may return fewer bytes than asked, so the loop fills the rest from the offset
        // reached.
        ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::string();
        got += static_cast<size_t>(n);
    }
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        // The high half comes first: byte 0xa7 becomes "a7".
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

bool VXProductTokensEqual(const std::string& a, const std::string& b) {
    // Two empty tokens do not count as equal, so a missing token never matches another missing
    // one.
    if (a.empty() || a.size() != b.size()) return false;
    // Differences are gathered over the full length with no early exit, so the time taken does not
    // tell where the first mismatch lies. volatile keeps the compiler from shortening the loop.
    volatile unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i)
        diff = diff | static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

namespace {

// Gives folders relative to the product's own support folder. Kinds 1, 2 and 18 are missing
// because VXProductGetSupportPath answers them itself; null marks a kind with no folder.
const char* supportKindFolder(int32_t kind) {
    switch (kind) {
    case 3:
        return "Presets";
    case 4:
        return "Film Grains";
    case 5:
        return "Borders/Small";
    case 6:
        return "Borders/Large";
    case 7:
        return "Textures/Small";
    case 8:
        return "Textures/Large";
    case 9:
        return "Backgrounds";
    case 10:
        return "Factory Presets";
    case 11:
        return "Toner Presets";
    case 12:
        return "Tutorial";
    case 13:
        return "Duotone Presets";
    case 14:
        return "Photo Filter Presets";
    case 15:
        return "Favorites";
    case 16:
        return "Lens Presets";
    case 17:
        return "Lens Blur Presets";
    case 19:
        return "Raw Presets";
    case 20:
        return "Color Tables";
    case 21:
        return "Custom Brushes";
    case 22:
        return "Watermarks";
    case 23:
        return "Sun Flares/Small";
    case 24:
        return "Sun Flares/Large";
    case 25:
        return "Skies/Small";
    case 26:
        return "Skies/Large";
    default:
        return nullptr;
    }
}

std::string supportBase(int32_t user) {
    if (user) return envDir("XDG_DATA_HOME", ".local/share") + "/" + kMakerFolder;
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    // Only the first entry of the list is used: "/opt/share:/usr/share" gives "/opt/share/Varnel".
    // A list that does not begin with a slash is ignored in favour of /usr/share.
    std::string first = dirs && dirs[0] == '/' ? std::string(dirs).substr(0, std::string(dirs).find(':'))
                                               : std::string("/usr/share");
    return first + "/" + kMakerFolder;
}

// The standard kind of a small kind: the small copies of borders (5),
// textures (7), sun flares (23) and skies (25) lie beside the files of the
// kind after it. 0 for any other kind.
int32_t standardKindOfSmall(int32_t kind) {
    switch (kind) {
    case 5:
    case 7:
    case 23:
    case 25:
        return kind + 1;
    default:
        return 0;
    }
}

bool isFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// One path component: not empty, no separator, not "." or "..".
bool plainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

} // namespace

// Pure path building: nothing is created or looked up on disk. The result is empty for a null
// product or an unknown kind.
std::string VXProductGetSupportPath(VXProductRef product, int32_t user, int32_t kind) {
    if (!product) return {};
    const std::string base = supportBase(user);
    const std::string own = base + "/" + VXCFStringToStd(VXProductGetPrefName(product));
    // Kind 1 is the product's own folder. Kinds 2 and 18 lie directly under the maker folder, so
    // products share them.
    switch (kind) {
    case 1:
        return own;
    case 2:
        return base + (user ? "/My Extras" : "/Varnel Extras");
    case 18:
        return base + "/Common Assets";
    default:
        break;
    }
    const char* folder = supportKindFolder(kind);
    return folder ? own + "/" + folder : std::string();
}

VXResult VXProductGetSupportURLCopy(VXProductRef product, int32_t user, int32_t kind, CFURLRef* url) {
    if (!url) return VX_LOG_EVENT(kVXErrNullObject);
    *url = nullptr;
    if (!product) return VX_LOG_EVENT(kVXErrNullObject);
    const std::string path = VXProductGetSupportPath(product, user, kind);
    if (path.empty()) return VX_LOG_EVENT(kVXErrBadArgument);
    *url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.data()),
                                                   static_cast<CFIndex>(path.size()), true);
    return *url ? kVXNoErr : VX_LOG_EVENT(kVXErrNoMemory);
}

// With create true the folder is made and the path is the place to write; with create false the
// URL is returned even if no such file exists. A null or empty category means the file lies
// directly in the kind's folder, while a null or empty file name is an error.
VXResult VXProductGetSupportFileUrlCopy(VXProductRef product, bool user, int32_t kind, CFStringRef category,
                                        CFStringRef fileName, bool create, CFURLRef* url) {
    if (!url) return VX_LOG_EVENT(kVXErrNullObject);
    *url = nullptr;
    if (!product) return VX_LOG_EVENT(kVXErrNullObject);
    std::string folder = VXProductGetSupportPath(product, user ? 1 : 0, kind);
    if (folder.empty()) return VX_LOG_EVENT(kVXErrBadArgument);
    const std::string categoryText = category ? VXCFStringToStd(category) : std::string();
    const std::string file = fileName ? VXCFStringToStd(fileName) : std::string();
    if ((!categoryText.empty() && !plainName(categoryText)) || !plainName(file))
        return VX_LOG_EVENT(kVXErrBadArgument);
    std::string path;
    // Without a category this is 0, which sends a small kind down the plain branch: kind 5 and
    // "a.jpg" give Borders/Small/a.jpg.
    const int32_t standard = categoryText.empty() ? 0 : standardKindOfSmall(kind);
    if (standard) {
        // A small copy lies in the "Small" folder of its file's category
        // (without a category there is no such folder: the small kind's own
        // folder holds it, as before).
        // Copies kept at the earlier place, the small kind's own folder
        // ("<small folder>/<category>/<file>"), are still answered for
        // reading while the category has none of its own.
        const std::string legacy = folder + "/" + categoryText + "/" + file;
        folder = VXProductGetSupportPath(product, user ? 1 : 0, standard);
        if (folder.empty()) return VX_LOG_EVENT(kVXErrBadArgument);
        folder += "/" + categoryText + "/Small";
        path = folder + "/" + file;
        // The earlier copy is chosen only for reading and only when the current place has no such
        // file, so writers always get the current place.
        if (!create && !isFile(path) && isFile(legacy)) path = legacy;
    } else {
        if (!categoryText.empty()) folder += "/" + categoryText;
        path = folder + "/" + file;
    }
    if (create && !makeFolders(folder, 0755)) return VX_LOG_EVENT(kVXErrFileWrite);
    *url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.data()),
                                                   static_cast<CFIndex>(path.size()), false);
    return *url ? kVXNoErr : VX_LOG_EVENT(kVXErrNoMemory);
}

// --- extras kinds ------------------------------------------------------------

namespace {

// One bit for each kind, combined into the mask that extrasOf returns.
enum ExtrasKind : uint32_t {
    kExtrasBackgrounds = 1u << 0,
    kExtrasBorders = 1u << 1,
    kExtrasTextures = 1u << 2,
    kExtrasColorTables = 1u << 3,
    kExtrasCustomBrushes = 1u << 4,
    kExtrasSunFlares = 1u << 5,
    kExtrasSkies = 1u << 6,
    kExtrasWatermarks = 1u << 7,
};

// The one table of which product works with which kinds of extras.
uint32_t extrasOf(VXProductRef product) {
    if (!product) return 0;
    switch (product->id) {
    case 1:
    case 2:
        // Sets all eight bits defined above. A ninth kind would need a wider mask here.
        return 0xFFu;
    case 7:
        return kExtrasWatermarks;
    default:
        return 0;
    }
}

} // namespace

bool VXProductGetBackgrounds(VXProductRef product) {
    // The masked value converts to bool, so any set bit reads as true whatever its position. A
    // null product has mask 0 and gives false, here and in the functions below.
    return extrasOf(product) & kExtrasBackgrounds;
}
bool VXProductGetBorders(VXProductRef product) {
    return extrasOf(product) & kExtrasBorders;
}
bool VXProductGetTextures(VXProductRef product) {
    return extrasOf(product) & kExtrasTextures;
}
bool VXProductGetColorTables(VXProductRef product) {
    return extrasOf(product) & kExtrasColorTables;
}
bool VXProductGetCustomBrushes(VXProductRef product) {
    return extrasOf(product) & kExtrasCustomBrushes;
}
bool VXProductGetSunFlares(VXProductRef product) {
    return extrasOf(product) & kExtrasSunFlares;
}
bool VXProductGetSkies(VXProductRef product) {
    return extrasOf(product) & kExtrasSkies;
}
bool VXProductGetWatermarks(VXProductRef product) {
    return extrasOf(product) & kExtrasWatermarks;
}

CFStringRef VXProductGetPresetExt(VXProductRef product) {
    if (!product) return nullptr;
    // The extension includes its leading dot, unlike the kVXPresetExt constants at the top.
    return product->id == 7 ? CFSTR(".vxrawresize") : CFSTR(".vxrawpreset");
}
