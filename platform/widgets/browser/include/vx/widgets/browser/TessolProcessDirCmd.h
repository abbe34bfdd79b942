#pragma once
// Reads a folder into a browser model: the model's catalog scan of the
// folder (explorePath) with the command's path filter (the extensions of the
// files it leaves out), limit and progress, recursive without a depth limit
// and cancellable, or to a given depth looking for the first preview photo
// of each sub-folder. process returns when the scan is done.

#include <cstdint>

#include "vx/core/VXProgress.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"
#include "vx/widgets/browser/TessolBrowserModel.h"

class TessolProcessDirCmd {
public:
    explicit TessolProcessDirCmd(const VXQtPathFilter& filter = VXQtPathFilter()) : mFilter(filter) {}

    // 0: no depth limit.
    void setRecursionDepth(int32_t depth) { mDepth = depth < 0 ? 0 : depth; }
    int32_t recursionDepth() const { return mDepth; }
    void setCancellable(bool on) { mCancellable = on; }
    bool cancellable() const { return mCancellable; }
    // The most entries the scan looks at before it stops (0: no limit).
    void setLimit(int32_t limit) { mLimit = limit < 0 ? 0 : limit; }
    // The progress a cancel of the scan goes through (not owned; null: none).
    void setProgress(VXProgress* progress) { mProgress = progress; }
    VXQtPathFilter filter() const { return mFilter; }

    // Scans the folder into the model; key becomes the folder's key.
    // kVXErrNullObject without a model, kVXErrFileNotFound for a path that
    // is not an existing folder (logged), else the model's result.
    VXResult process(const VXQtPath& path, TessolBrowserModel* model, VXExploreKey& key);

private:
    VXQtPathFilter mFilter;
    int32_t mDepth = 0;
    int32_t mLimit = 0;
    bool mCancellable = true;
    VXProgress* mProgress = nullptr;
};
