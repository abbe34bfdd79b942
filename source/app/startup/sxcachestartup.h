#pragma once
// The caches' folders at start-up: the image cache (its tile store is
// emptied at every start) and the browse disk cache.

#include <QString>

#include <cstdint>
#include <functional>

#include "vx/core/VXResult.h"

class QWidget;
class SXSettings;

class SXCacheStartup {
public:
    // Chooses the image-cache folder, "<display name> Cache" inside a base:
    // the bookmarked folder (MemoryCachePath) when it exists, can be written
    // and has at least 2 GiB free; otherwise the user application-data
    // folder, after telling the user (unless the warning is switched off).
    // An existing cache folder has its tile store emptied; a missing one is
    // made. 0, or the code of a folder that cannot be made.
    static VXResult chooseImageCacheFolder(SXSettings* settings, const QString& displayName, QWidget* parent,
                                           QString* folder);
    // Deletes every file below the folder (the framework's tile-store
    // wipe); answers the number of files removed and logs it.
    static int cleanupTileStore(const QString& folder);
    // The browse disk-cache folder to use (see the window's operation).
    static QString verifyDiskCacheLocation(SXSettings* settings, QWidget* parent, bool* warnOnce);

    // The free space a bookmarked folder needs (tests raise it to stand for
    // a full disk; 0 restores 2 GiB).
    static void setMinimumFreeBytes(uint64_t bytes);
    // The base folder of the default image cache (tests point it elsewhere;
    // empty restores the user application-data folder).
    static QString defaultBaseFolder();
    static void setDefaultBaseFolder(const QString& folder);
};
