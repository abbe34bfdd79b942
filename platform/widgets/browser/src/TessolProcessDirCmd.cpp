#include "vx/widgets/browser/TessolProcessDirCmd.h"

#include <QFileInfo>

#include "vx/core/VXLog.h"

VXResult TessolProcessDirCmd::process(const VXQtPath& path, TessolBrowserModel* model, VXExploreKey& key) {
    key = VXExploreKey();
    if (!model) return VX_LOG_EVENT(kVXErrNullObject);
    if (path.isEmpty() || !QFileInfo(path.toString()).isDir()) {
        VXLogWithParams(kVXLogError, "TessolProcessDirCmd", kVXErrFileNotFound,
                        "\"%s\" is not a folder to read.", qPrintable(path.toString()));
        return kVXErrFileNotFound;
    }
    // The model's scan: recursive, to the depth (0 none), cancellable, with
    // the filter's entry test.
    return model->explorePath(path, mFilter, mDepth, mCancellable, 0, true, mLimit, mProgress, &key);
}
