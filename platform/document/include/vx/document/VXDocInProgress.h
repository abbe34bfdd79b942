#pragma once
// The documents being decoded right now, by thread.
//
// A decoder wraps every decode in a VXDocInProgressScope naming the file. If
// the decode crashes the process, the crash handler reads the table to learn
// which files the crashing thread was decoding, so that the next start can
// skip them. The handler runs inside a fatal signal: it may not allocate,
// lock or call anything that does. The table is therefore preallocated
// (fixed slots with fixed path buffers), entries are claimed and released
// with atomics only, and the readers below touch nothing else.
//
// Any thread. A thread may hold several entries at once (a raw file whose
// embedded preview is decoded by a second decoder inside the first).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vx/core/VXResult.h"

// Slots in the table and the longest path an entry keeps (with its
// terminating zero; Linux's PATH_MAX). A path that does not fit, or a decode
// that finds the table full, is not tracked: the decode still runs, and a
// wrong or cut path is never recorded in place of the real one.
constexpr int32_t kVXDocInProgressSlots = 256;
constexpr size_t kVXDocInProgressPathMax = 4096;

// The kernel's id of the calling thread (gettid); safe in a signal handler.
uint64_t VXDocCurrentThreadID();

// Claims an entry for the path on the calling thread; the slot's index, or
// -1 when the path is empty, too long or the table is full (logged once).
int32_t VXDocBeginInProgress(const char* path);
// Releases an entry claimed by VXDocBeginInProgress (a negative index is
// ignored).
void VXDocEndInProgress(int32_t slot);

// How many slots may hold an entry: the highest slot ever claimed plus one.
// Indexes below it are read with VXDocGetInProgress, which answers false for
// a slot that is free at the moment.
int32_t VXDocGetInProgressCount();
// The path of the entry at index and the id of the thread decoding it. The
// path points into the table and stays valid while that thread holds the
// entry (for the crashing thread's own entries: until the process ends).
// No allocation, no lock.
bool VXDocGetInProgress(int32_t index, const char** path, uint64_t* threadID);

// The journal: the table's entries mirrored, as they are claimed and
// released, into a file mapped in memory. The crash handler cannot run when
// the crash is the stack running out (or the process is killed for its
// memory): the kernel still keeps what the mapping holds, so the decodes a
// process was in when it died are known to the next start whatever ended
// it. Each process keeps its own journal in the folder (a live one is
// locked), so a second instance never reads the first's.
//
// Reads the journals that processes which have ended left in `folder`
// (their held entries into *leftBehind, each journal removed once read),
// then opens this process's own there (a journal opened before is given
// up). 0, or the failing step's code (logged): decodes are tracked in the
// table alone then. GUI thread, at start-up.
VXResult VXDocInProgressOpenJournal(const char* folder, std::vector<std::string>* leftBehind);
// Removes this process's journal: its orderly end (run at exit too), or the
// crash handler once it has written the crashing thread's own record, so
// the other threads' decodes are not taken for the crash's cause. No
// allocation, no lock: safe in a signal handler.
void VXDocInProgressRemoveJournal();

// The entry of one decode: claimed by the constructor, released by the
// destructor.
class VXDocInProgressScope {
public:
    explicit VXDocInProgressScope(const char* path) : mSlot(VXDocBeginInProgress(path)) {}
    explicit VXDocInProgressScope(const std::string& path) : VXDocInProgressScope(path.c_str()) {}
    ~VXDocInProgressScope() { VXDocEndInProgress(mSlot); }
    VXDocInProgressScope(const VXDocInProgressScope&) = delete;
    VXDocInProgressScope& operator=(const VXDocInProgressScope&) = delete;

    // Whether the decode is recorded in the table.
    bool tracked() const { return mSlot >= 0; }

private:
    int32_t mSlot;
};
