#pragma once
// Exiv2's start for every metadata reader and writer of the format layer,
// made once whichever comes first: its XMP toolkit keeps process-wide state
// and is safe on several threads only with the lock it is given here, and
// its messages go to our log.

#include <mutex>

namespace vxformats {
void initExiv2();
// Held over XMP work that reads or adds to the namespaces Exiv2 keeps for
// the whole process (decoding, keys, encoding): the toolkit's own lock
// covers its parser, not that registry.
std::unique_lock<std::recursive_mutex> lockXmpWork();
} // namespace vxformats
