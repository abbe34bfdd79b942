#pragma once
// The edit module's background load of one photo: the file read as a
// document (16 bits, a layered Photoshop file as its layers), then turned
// into a stack document controller with the photo's saved settings. It is
// what the document manager's load jobs run (PCDocMgr::setLoader).
//
// Worker thread; it touches no shared state but the catalog's settings.

#include "pcdocmgr.h"

struct PCDocLoadJob {
    static VXResult run(const PCDocMgr::LoadRequest& request, PCStackDocCtrlr** out, bool* resetAll,
                        VXDocRef* doc);
};
