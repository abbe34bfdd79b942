#pragma once
// What a module hands the host to export (KMFHost::exportPhotos): a photo by
// its catalog key, optionally with an object that renders it (its edit-stack
// document controller), an open document, and a file path with a data block
// (the photo's settings, for a photo the catalog does not hold). A path
// without a data block is the file the item's photo comes from (a module's
// rendering of a photo keeps its original's folder and name that way).
//
// Items are plain records: the module that builds them keeps what they point
// to alive until exportPhotos returns.

#include <QString>

#include "vx/core/VXResult.h"
#include "vx/corefoundation/CFData.h"
#include "vx/document/VXDoc.h"
#include "vx/framework/VXExploreKey.h"

class VXCoreStackDocCtrlr;

// Produces the edit-stack document controller of a photo being edited.
class IKMFRenderSource {
public:
    virtual ~IKMFRenderSource() = default;
    // 0 and a controller with one reference for the caller; render asks for
    // the rendered state, not only the settings.
    virtual VXResult stackDocCtrlr(bool render, VXCoreStackDocCtrlr** controller) = 0;
};

struct KMFExportItem {
    VXExploreKey key;
    IKMFRenderSource* renderSource = nullptr; // borrowed, may be null
    VXDocRef document = nullptr;              // borrowed, may be null
    CFDataRef data = nullptr;                 // borrowed, may be null
    QString path;
};
