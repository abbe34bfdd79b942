#pragma once
// The user's text for a file-system result code (the codes of VXResult.h that
// the file layer returns), translated in the context "VXQtErrorText".

#include <QString>

#include "vx/core/VXResult.h"

class VXQtErrorText {
public:
    static QString getFileSystemErrorText(VXResult code);
};
