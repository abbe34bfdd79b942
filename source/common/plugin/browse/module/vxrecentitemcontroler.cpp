/*
 * Builds the recent photos list, passing kCapacity to its base class.
 */
#include "vxrecentitemcontroler.h"

VXRecentItemControler::VXRecentItemControler(QFileSystemWatcher* watcher, VXImageCacheParams* cacheParams)
    : VXPhotoListController(kCapacity, watcher, cacheParams) {}
