#pragma once
// The desktop trash as file managers share it (the freedesktop.org trash
// layout): an item goes to the trash of its own volume, so it is renamed, never
// copied, and a file manager lists it and can put it back.
//
// - Items on the volume of the user's data folder go to $XDG_DATA_HOME/Trash.
// - Items on another volume go to "<top>/.Trash/<uid>" when "<top>/.Trash" is
//   a real folder (not a link) with the sticky bit, else to "<top>/.Trash-<uid>".
// - A volume where neither can be made has no trash: the item cannot be
//   recycled (kVXErrCannotRecycle) and the caller deletes it only after the
//   user confirmed a permanent delete.
//
// The info file "info/<name>.trashinfo" is created exclusively first, so two
// items of one name never share a trash name; the item is then renamed into
// "files/<name>" without replacing anything. A restore renames it back, again
// without replacing, and removes the info file afterwards.
//
// Paths are byte strings.

#include <string>
#include <vector>

#include "vx/core/VXResult.h"

class VXTrash {
public:
    // The trash folder (holding "files" and "info") that the item would go
    // to; empty when its volume has none or the item is itself a mounted
    // volume. With `create` the folders are made (user only) when missing.
    static std::string trashFolderFor(const std::string& path, bool create);
    static bool canTrash(const std::string& path);

    // Moves the item to the trash; *trashedPath receives its place in
    // "files". Nothing is moved on failure.
    static VXResult trash(const std::string& path, std::string* trashedPath);
    // Room in the trash for many items at once (a selection going to the
    // trash together): each item's info file is written as trash() writes
    // it, and then all of them are made durable by one sync of their file
    // system instead of one sync each. Only after that sync is any item moved
    // in (moveReserved), so an item in "files" always has its info file on
    // disk, whatever happens to the process or the machine. Items that
    // cannot be reserved (gone, a mounted volume, no trash, a failed write
    // or sync) get no reservation: trash() answers for them. A reservation
    // that is not moved in must be released (its info file goes).
    struct Reservation {
        std::string path;       // the item
        std::string infoPath;   // its info file, written and synced
        std::string targetPath; // its place in "files"
    };
    static std::vector<Reservation> reserve(const std::vector<std::string>& paths);
    // Moves a reserved item into its place; *trashedPath as for trash(). A
    // name taken meanwhile in "files" falls back to trash(); on failure the
    // reservation is released and nothing is moved.
    static VXResult moveReserved(const Reservation& reservation, std::string* trashedPath);
    static void release(const Reservation& reservation);

    // Puts a trashed item back at originalPath; 80 when something stands
    // there now (nothing is replaced), 2 when the trashed item is gone.
    static VXResult restore(const std::string& originalPath, const std::string& trashedPath);

    // The "Path=" value of an info file: bytes other than unreserved URI
    // characters and "/" are written as %XX.
    static std::string percentEncode(const std::string& bytes);
    static std::string percentDecode(const std::string& text);
};
