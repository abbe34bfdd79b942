#pragma once
// The folders of the maker's products on this machine (XDG locations).

#include <QString>

#include "vx/framework/VXQtPath.h"

class VXQtPathUtils {
public:
    // Per-user data: $XDG_DATA_HOME/Varnel/<product>[/<sub>]; created (user
    // only) when create is set.
    static VXQtPath getUserAppDataPathForProduct(const QString& productName, const QString& sub, bool create);
    static VXQtPath getUserAppDataPath(); // $XDG_DATA_HOME/Varnel
    // Shared data installed with the product: the first existing
    // <data dir>/Varnel/<product> of $XDG_DATA_DIRS, else the first candidate.
    static VXQtPath getSystemDataPathForProduct(const QString& productName);
    static VXQtPath picturesPath();
    static VXQtPath desktopPath();

    // The folder of factory content (presets, textures shipped apart from
    // the program), set at start-up from the configuration.
    static void setFactoryContentLocation(const VXQtPath& path);
    static VXQtPath factoryContentLocation();

    // Whether path is folder or lies below it, comparing whole components
    // of the cleaned paths: "/a/b" holds "/a/b/c" but not "/a/bc".
    static bool isPathInsideFolder(const QString& path, const QString& folder);

    // A path in the same folder with the same extension that names nothing
    // yet: the path itself when it is free, else (with numbering)
    // "<base>-1.<ext>", "<base>-2.<ext>", ... Without numbering a taken path
    // gives an empty one. Nothing is created, so a caller that writes later
    // must still expect to meet a file made meanwhile.
    static VXQtPath createPathWithUniqueName(const VXQtPath& path, bool numbering);
};
