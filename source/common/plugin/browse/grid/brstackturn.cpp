#include "brstackturn.h"

#include "vx/document/VXMetaData.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/imaging/VXImage.h"

VXResult BRTurnStackController(VXCoreStackDocCtrlr* ctrlr, int32_t oldOrientation, int32_t newOrientation) {
    if (!ctrlr) return kVXErrNullObject;
    const int32_t direction = VXMetaDataCalcRotateDirection(oldOrientation, newOrientation);
    if (direction == kVXRotateNone) return kVXNoErr;
    VXCoreStackCtrlr* stack = ctrlr->targetStackCtrlr();
    VXImageOwner turned;
    if (stack && stack->base100Image()) {
        if (VXResult err = VXImageCreateRotatedImage(stack->base100Image(), direction, turned.out()))
            return err;
    }
    if (VXResult err = ctrlr->rotateDirection(direction, false, false)) return err;
    if (turned.get()) return stack->applyImageToBaseImage(turned.get());
    return kVXNoErr;
}
