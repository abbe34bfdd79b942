#include "brstackturn.h"

#include "vx/document/VXMetaData.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/imaging/VXImage.h"

VXResult BRTurnStackController(VXCoreStackDocCtrlr* ctrlr, int32_t oldOrientation, int32_t newOrientation) {
    if (!ctrlr) return kVXErrNullObject;
    // The turn of what is shown: the one that takes the old orientation to
    // the new (a quarter clockwise from 1 to 6). The pixel conversion
    // between two orientations' stored pixels is its inverse.
    int32_t direction = kVXRotateNone;
    for (int32_t d = 0; d < 8; ++d)
        if (VXMetaDataCalculateOrientation(oldOrientation, d) == newOrientation) {
            direction = d;
            break;
        }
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
