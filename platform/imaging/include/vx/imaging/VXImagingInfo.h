#pragma once
// Info dictionaries of tiles and colour profiles: the property-list form in
// which the filter plug-in and the application exchange them over the local
// link. Both ends build and read them with these functions. The readers take
// outside input: sizes, depths and data lengths are checked before anything
// is allocated or copied.
//
// Tile info: "x", "y", "width", "height", "planes", "depth" (32-bit numbers)
// and, when the tile holds pixels, "data" (interleaved samples, rows packed).
// Colour-profile info: "icc" (the ICC bytes), "name" (its description) and
// "standard" (the four-character code of a standard profile, or 0).

#include "vx/corefoundation/CoreFoundation.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXTile.h"

// `withData` false leaves the pixels out (a request for a tile). The caller
// releases the dictionary; null on failure.
CFDictionaryRef VXTileGetInfoCopy(VXTileRef tile, bool withData = true);
// A new tile from an info dictionary; its pixels are the "data" when present
// (which must be exactly the tile's size) and zero otherwise.
VXResult VXTileCreateWithInfo(CFDictionaryRef info, VXTileRef* outTile);

CFDictionaryRef VXColorProfileGetInfoCopy(VXColorProfileRef profile);
VXResult VXColorProfileCreateWithInfo(CFDictionaryRef info, VXColorProfileRef* outProfile);
