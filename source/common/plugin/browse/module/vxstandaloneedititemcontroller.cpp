/*
 * Passes zero, no second argument and the cache parameters to the base list controller.
 */
#include "vxstandaloneedititemcontroller.h"

VXStandaloneEditItemController::VXStandaloneEditItemController(VXImageCacheParams* cacheParams)
    : VXPhotoListController(0, nullptr, cacheParams) {}
