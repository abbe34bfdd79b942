#include "sxundocmdexportpresetcategory.h"

#include <QCoreApplication>

#include <atomic>

#include "vx/core/VXLog.h"
#include "vx/widgets/TessolMessageBox.h"

SXUndoCmdExportPresetCategory::SXUndoCmdExportPresetCategory(QWidget* parent, const QString& categoryUUID,
                                                             const QString& path)
    : mParent(parent), mCategoryUUID(categoryUUID), mPath(path) {}

void SXUndoCmdExportPresetCategory::redo() {
    mResult = kVXErrNotSupported;
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true))
        VXLogWithParams(0, "Presets", kVXErrNotSupported,
                        "Exporting a preset category into one file is not built.\n");
    TessolMessageBox::warning(
        mParent, QCoreApplication::translate("SXUndoCmdExportPresetCategory", "Error"),
        QCoreApplication::translate("SXUndoCmdExportPresetCategory",
                                    "Exporting a preset category is not available in this "
                                    "build."),
        QMessageBox::Ok);
}
