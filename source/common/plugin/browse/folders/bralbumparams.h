#pragma once
// The choices the album-name dialog and the album-creation command exchange:
// the name (in: shown at start; out: accepted), the window title (empty:
// "New Album"), the "Add selected items" choice and whether it is offered,
// the parent album of a new album (empty for the top level), and whether to
// publish the new album with its sync size (1 editable previews, 2
// originals, 0 none chosen).

#include <QString>

#include <cstdint>

#include "vx/framework/VXExploreKey.h"

struct BRAlbumParams {
    QString name;
    QString title;
    bool addSelected = false;
    bool showAddSelected = true;
    VXExploreKey parentKey;
    bool publish = false;
    int32_t syncSize = 0;
};
