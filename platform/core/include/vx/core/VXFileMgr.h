#pragma once
// Files beside a user's files: which file a path names (device and inode,
// so "./a.jpg", a link or another spelling of one photo are one file), and
// the temporaries every writer of the application makes next to the file it
// replaces or adds.
//
// Temporaries. A writer never writes a user's file in place: it writes a
// temporary in the same folder and renames it over the target when it is
// complete. A kill in between leaves the temporary, so every one of them is
// hidden and named kTempPrefix + six random characters (+ a suffix the
// format may need): the application knows its own leftovers by name alone.
// The first temporary this process makes in a folder removes the leftovers
// of earlier processes there (older than this process and not made by it),
// so the next export, batch or save into a folder cleans up after a kill.
//
// Thread-safe: any thread may make or prune temporaries.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace VXFileMgr {

struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool valid() const { return inode != 0 || device != 0; }
    friend bool operator==(const FileIdentity& a, const FileIdentity& b) {
        return a.device == b.device && a.inode == b.inode;
    }
    friend bool operator<(const FileIdentity& a, const FileIdentity& b) {
        return a.device != b.device ? a.device < b.device : a.inode < b.inode;
    }
};

// The file the path names (a link followed, or the link itself with
// followLinks false); invalid when nothing is there. One stat.
FileIdentity identityOf(const std::string& path, bool followLinks = true);

// The one prefix of every temporary file or folder written beside a user's
// file.
inline constexpr const char kTempPrefix[] = ".scalora-tmp-";

// The process's umask, read without changing it (umask() can only be read
// by setting it, which other threads creating files at that moment would
// see).
mode_t currentUmask();

// The folder part of a file path ("." for a bare name, "/" for the root).
std::string folderOf(const std::string& path);

// A new, empty, user-only file in `folder` (created exclusively, never one
// that was there): its path in *path, its open descriptor returned (the
// caller closes it), or -1 with errno set. Prunes the folder first (once
// per process).
int createTempFile(const std::string& folder, const std::string& suffix, std::string* path);
// A new, empty, user-only folder in `folder`; false with errno set.
bool createTempFolder(const std::string& folder, std::string* path);
// The temporary is gone (renamed into place or removed): the process no
// longer holds it.
void releaseTemp(const std::string& path);

// Removes this application's leftover temporaries from `folder`: files and
// folders named with kTempPrefix, and the forms earlier versions used
// (".export-XXXXXX.temp", ".temp-XXXXXX.YYYYYY", and "temp-XXXXXX" when
// empty), last changed before this process started and not made by it.
// Once per folder per process unless `always`. The number removed.
int pruneStaleTemporaries(const std::string& folder, bool always = false);

// The file or folder was last changed before this process started (so no
// writer of this process has it); false when it is not there. Never
// follows a link.
bool isOlderThanProcess(const std::string& path);

// Batched durability. A writer here makes a file durable (fsync) before
// its name stands for it. A job that writes many files and afterwards syncs
// the file systems it wrote to itself, once (syncfs), before anything relies
// on them or it reports them written, holds a DeferredSync on its thread
// while it writes them: the writers called on that thread then leave their
// per-file sync out. Scopes nest; other threads are not affected.
class DeferredSync {
public:
    DeferredSync();
    ~DeferredSync();
    DeferredSync(const DeferredSync&) = delete;
    DeferredSync& operator=(const DeferredSync&) = delete;
};
// True while a DeferredSync lives on the calling thread.
bool syncDeferred();

// Writes `size` bytes as the whole new file `target` in one step: the file
// is made unnamed in the target's folder (O_TMPFILE), written, synced
// (unless syncDeferred()) and only then linked in under its name, with a
// new file's mode under the umask. No temporary name or folder exists that
// anyone could see, swap for a link or find left behind by a kill. 0;
// EEXIST when anything is at `target` (left alone); EOPNOTSUPP where the
// file system makes no unnamed files (the caller writes through a TempFile
// instead); else the errno. Nothing is logged.
int writeNewFile(const std::string& target, const void* data, size_t size);

// Reads a small file whole (a preset, a shortcut set, a description): only
// a regular file, opened without waiting (a FIFO or a device is refused, so
// a planted one never blocks the reader), and only when it is at most
// maxBytes long, checked before a byte is read. 0 with the bytes in *out,
// else EINVAL (not a regular file), EFBIG (longer than maxBytes) or the
// errno of the open or read; nothing is logged, and *out is then empty.
int readSmallFile(const std::string& path, uint64_t maxBytes, std::string* out);
// The largest preset, shortcut set or similar settings file read: a few
// MB, far above any real one.
inline constexpr uint64_t kSmallFileMaxBytes = uint64_t(8) << 20;
// The largest preset file read (a file may hold a whole exported library).
inline constexpr uint64_t kPresetFileMaxBytes = uint64_t(64) << 20;
// Words for a refusal of readSmallFile ("is not a regular file", "is larger
// than 8 MB", or strerror), for the log line its caller writes.
std::string readSmallFileRefusal(int err, uint64_t maxBytes);

// A temporary file beside `target` that goes again unless kept: the
// writer's usual holder.
//
// kBeside makes the file itself in `folder`. kInPrivateFolder is for a
// writer that must hand a library a name to open (a PDF printer, a codec
// that opens by name): in a folder others may write (a shared folder of
// mode 0777 without the sticky bit) anyone may rename or remove a file of
// ours between our making it and the library opening it, and put a link
// in its place, which the library would follow. So the file is made, with
// O_EXCL, inside a new user-only folder (mode 0700, under the same hidden
// prefix in `folder`, which the holder keeps open), and path() names it
// through that open folder ("/proc/self/fd/N/name"): whatever is done to
// the folder's name meanwhile, the name leads into our folder, where no
// one else can add or swap an entry. replace() then moves the file from
// the held folder over the target in one rename, so the target name ends
// up our regular file (a link there is replaced, never followed).
class TempFile {
public:
    enum class Kind { kBeside, kInPrivateFolder };
    explicit TempFile(const std::string& folder, const std::string& suffix = std::string(),
                      Kind kind = Kind::kBeside);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    bool ok() const { return !mPath.empty(); }
    // The name to open the temporary by.
    const std::string& path() const { return mPath; }
    // The errno of a failed creation.
    int error() const { return mError; }
    // The file was renamed into place (or handed on): it stays.
    void keep();
    // Renames the temporary over `target` in one step (a link at `target`
    // is replaced, not followed) and keeps it: 0, or the errno. It takes
    // the mode of the regular file it replaces, else a new file's under
    // the umask (temporaries are made user-only).
    int replace(const std::string& target);
    // Puts the temporary in place as `target`, which must not exist yet
    // (a file or link there is left alone: EEXIST), and keeps it: 0, or
    // the errno. A new file's mode under the umask.
    int placeNew(const std::string& target);

private:
    std::string mPath;
    std::string mFolder; // kInPrivateFolder: the private folder's own path
    std::string mName;   // kInPrivateFolder: the file's name inside it
    int mFolderFd = -1;  // kInPrivateFolder: the private folder, held open
    int mError = 0;
    bool mKept = false;
};

} // namespace VXFileMgr
