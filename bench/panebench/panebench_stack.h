/*
 * Builds in constructors, and takes down in destructors, what a pane needs around it: a
 * GXStackCtrlr with a loaded 64 x 48 photo and an open VXNDService as the shared instance. The two
 * structs don't refer to each other. Users declare StyleStore before ResizeStack, so the service
 * outlives the stack.
 */
#pragma once
// A resize stack over a small grey photo, as the resize module holds one,
// and a preset store of its own for the panes' styles.

#include <QDir>
#include <QUuid>

#include "GXStackCtrlr.h"
#include "vx/framework/VXNDService.h"
#include "vx/imaging/VXImage.h"
#include "vx/imaging/VXImagingTypes.h"

namespace panebench {

struct ResizeStack {
    GXStackCtrlr* ctrlr = nullptr;
    VXImageOwner photo;
    ResizeStack() {
        VXImageCreateWithParams2(VXRect{0, 0, 64, 48}, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                                 photo.out());
        ctrlr = new GXStackCtrlr(nullptr, nullptr, QStringLiteral("GXResizeView"), nullptr);
        ctrlr->setInteractive(false);
        VXCoreStackImageParams params;
        params.setBaseImage(photo.get());
        ctrlr->loadImage(&params);
        ctrlr->configure();
        ctrlr->ensureResizeGroup();
    }
    ~ResizeStack() {
        ctrlr->prepareToClose();
        ctrlr->Release();
    }
};

struct StyleStore {
    VXNDService* service = new VXNDService();
    explicit StyleStore(const QString& root) {
        auto* params = new VXNDServiceParams();
        // The UUID gives each store its own database, even under one root.
        params->setDatabaseLocation(
            VXQtPath(root + "/NDService-" + QUuid::createUuid().toString(QUuid::WithoutBraces), true));
        service->open(params);
        params->Release();
        VXNDService::setSharedInstance(service);
    }
    ~StyleStore() {
        // Withdrawn before the shutdown, so sharedInstance no longer hands out a closing service.
        VXNDService::setSharedInstance(nullptr);
        service->shutdown();
        service->Release();
    }
};

} // namespace panebench
