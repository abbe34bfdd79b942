#pragma once
// Checks and switches of the folders pane that stand on their own (the
// pane calls them; until it exists, so do the tests).

#include <QList>

#include "vx/framework/VXQtPath.h"

class QWidget;
class BRFoldersPaneModel;

namespace BRFoldersPaneUtils {
// Whether a folder may become a cataloged folder: it must be a folder and,
// unless duplicates are ignored, not one of the pane's cataloged folders
// already. With messages the user is told why not (over the parent, when
// there is one); without, the log says why, with its code.
bool isValidFavoritePath(QWidget* parent, const VXQtPath& path, BRFoldersPaneModel* model,
                         bool ignoreDuplicates, bool showMessages);
bool isCatalogedPath(const VXQtPath& path, BRFoldersPaneModel* model);
// Whether a folder is ever shown in the tree: not "." or ".." (a path
// ending in "/." or "/..").
bool isDisplayableFolder(const QString& path);
// The product's two data folders (the user's application data and the
// system data folder), each cut after its "Varnel/" part; built once.
const QList<VXQtPath>& productDataFolders();
// Replaces the data folders (tests); an empty list builds them again.
void setProductDataFolders(const QList<VXQtPath>& folders);
inline bool showsCloudSources() {
    return true;
}
inline bool showsVolumeSources() {
    return true;
}
} // namespace BRFoldersPaneUtils
