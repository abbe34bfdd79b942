#pragma once
// Checks and switches of the folders pane that stand on their own (the
// pane calls them; until it exists, so do the tests).

#include "vx/framework/VXQtPath.h"

class QWidget;
class BRFoldersPaneModel;

namespace BRFoldersPaneUtils {
// Whether a folder may become a cataloged folder: it must be a folder and,
// unless duplicates are ignored, not one of the pane's cataloged folders
// already. With messages the user is told why not.
bool isValidFavoritePath(QWidget* parent, const VXQtPath& path, BRFoldersPaneModel* model,
                         bool ignoreDuplicates, bool showMessages);
bool isCatalogedPath(const VXQtPath& path, BRFoldersPaneModel* model);
inline bool showsCloudSources() {
    return true;
}
inline bool showsVolumeSources() {
    return true;
}
} // namespace BRFoldersPaneUtils
