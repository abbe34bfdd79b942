#pragma once
// What the owner of a rename widget says its live example is made for.

#include <QString>

#include <cstdint>

#include "vx/framework/VXQtPath.h"

class SXExportPhoto;

struct SXRenameSettings {
    // Export file type; not 0: the example ends in that type's extension.
    int32_t fileType = 0;
    // Appended to the example when fileType is 0 and this is not empty.
    QString extension;
    // Items the pattern will name: the example's total count.
    int32_t itemCount = 0;
    // Not owned; when set it gives the example's item and crop.
    SXExportPhoto* exportPhoto = nullptr;
    // Folder mode: the folder the expanded path is appended to.
    VXQtPath basePath;
};
