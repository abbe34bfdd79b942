#pragma once
// Exiv2's start for every metadata reader and writer of the format layer,
// made once whichever comes first: its XMP toolkit keeps process-wide state
// and is safe on several threads only with the lock it is given here, and
// its messages go to our log.

namespace vxformats {
void initExiv2();
} // namespace vxformats
