#include "vx/framework/VXExploreService.h"

namespace {
VXExploreService* sService = nullptr;
}

VXExploreService* VXExploreService::sharedInstance() {
    return sService;
}

void VXExploreService::setSharedInstance(VXExploreService* service) {
    if (service == sService) return;
    if (service) service->AddRef();
    VXExploreService* old = sService;
    sService = service;
    if (old) old->Release();
}
