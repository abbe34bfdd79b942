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
    // The least free space a bookmarked image-cache folder must have.
    static constexpr int64_t kMinFreeBytes = 2147483648ll;

    // Chooses the image-cache folder, "<display name> Cache" inside a base:
    // the bookmarked folder (MemoryCachePath) when it exists, can be written
    // and has at least 2 GiB free; otherwise the user application-data
    // folder, after telling the user (unless the warning is switched off).
    // An existing cache folder has its tile store emptied; a missing one is
    // made. 0, or the code of a folder that cannot be made.
    static VXResult chooseImageCacheFolder(SXSettings* settings, const QString& displayName, QWidget* parent,
                                           QString* folder);
    // Deletes every file below the folder and the sub-folders that were
    // emptied; answers the number of files met (removed or not).
    static int cleanupTileStore(const QString& folder);
    // The browse disk-cache folder to use (see the window's operation).
    static QString verifyDiskCacheLocation(SXSettings* settings, QWidget* parent, bool* warnOnce);

    // A folder that exists and this process can create files in.
    static bool canWriteToLocation(const QString& folder);
    // Free bytes of the volume of a path; -1 when unknown. Tests install
    // their own probe (an empty function restores the real one).
    static int64_t bytesFree(const QString& path);
    static void setFreeSpaceProbe(std::function<int64_t(const QString&)> probe);
    // The base folder of the default image cache (tests point it elsewhere;
    // empty restores the user application-data folder).
    static QString defaultBaseFolder();
    static void setDefaultBaseFolder(const QString& folder);
};
