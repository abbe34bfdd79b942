#include "sximportpresetcmd.h"

#include "VXPresetConverter.h"
#include "vxassetmodelcategory.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QPushButton>

#include <algorithm>
#include <vector>

#include "vx/core/VXLog.h"
#include "vx/framework/VXNDPresetFile.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXQtPath.h"
#include "vx/framework/VXQtThreads.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolNDPresetDialogs.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

constexpr const char* kLegacySuffix = "vxeffects";
// The usage of the browse module's filter-preset category.
constexpr int32_t kFilterCategoryUsage = 4;

QString resizePluginID() {
    return VXQtStringFromCF(kVXKMFPluginIDGrowix);
}

// The suffix with its dot, as the extensions are spelled.
bool hasExtension(const QString& path, const char* extension) {
    return path.endsWith(QLatin1String(extension), Qt::CaseInsensitive);
}

} // namespace

SXImportPresetCmd::SXImportPresetCmd(const QStringList& paths)
    : mService(VXNDService::sharedInstanceAddRef()), mPaths(paths) {}

SXImportPresetCmd::~SXImportPresetCmd() {
    wait();
    if (mService) mService->Release();
}

QString SXImportPresetCmd::formatMegabytes(qint64 bytes) {
    const double mb = double(bytes) / double(1 << 20);
    // The number and its unit in one text (French "Mo", Russian "МБ").
    return QCoreApplication::translate("SXImportPresetCmd", "%1 MB").arg(QLocale().toString(mb, 'f', 1));
}

void SXImportPresetCmd::undo() {
    mResult = kVXErrNotSupported;
}

void SXImportPresetCmd::redo() {
    const QString raw = QLatin1String(VXNDPresetFile::kRawPresetExtension);
    const QString resize = QLatin1String(VXNDPresetFile::kRawResizePresetExtension);
    switch (mMode) {
    case kModeRaw:
        mFileFilter = tr("Varnel Lumora Preset (*%1);;Legacy Effects (*.VXEffects)").arg(raw);
        break;
    case kModeResize:
        mFileFilter = tr("Varnel Photo Resize Preset (*%1)").arg(resize);
        break;
    default:
        mFileFilter = tr("Varnel RAW Presets (*%1 *%2);;Legacy Effects (*.VXEffects)").arg(raw, resize);
        break;
    }
    mResult = importFiles();
}

bool SXImportPresetCmd::cancelled() const {
    if (mCancelQuery) return mCancelQuery();
    return mInteractive && TessolProgressMgr::sharedInstance()->cancelled();
}

void SXImportPresetCmd::sortPaths() {
    for (const QString& path : mPaths) {
        if (hasExtension(path, VXNDPresetFile::kRawPresetExtension) ||
            hasExtension(path, VXNDPresetFile::kRawPresetShortExtension)) {
            // A file that cannot be read is logged where it is read and is
            // still sorted: its import then counts as an error.
            QStringList types;
            VXNDPresetFile::readTypesFromFile(path, &types);
            (types.contains(QLatin1String(VXNDPresetFile::kBrowseFilterType)) ? mFilterPaths : mRawPaths)
                << path;
        } else if (hasExtension(path, VXNDPresetFile::kRawResizePresetExtension) ||
                   hasExtension(path, VXNDPresetFile::kRawResizePresetShortExtension)) {
            mResizePaths << path;
        } else if (QFileInfo(path).suffix().toLower() == QLatin1String(kLegacySuffix)) {
            mRawPaths << path;
        }
    }
}

bool SXImportPresetCmd::chooseCategory(bool resize, QString* id, QString* name) {
    // Raw presets go into any category but the resize module's own; resize
    // presets only into the resize module's own.
    const QString resizeID = resizePluginID();
    auto resizeOwn = [&](VXNDPresetCategory* category) {
        const QStringList ids = category->pluginIDs();
        return !ids.isEmpty() &&
               std::all_of(ids.begin(), ids.end(), [&](const QString& i) { return i == resizeID; });
    };
    // Saved styles (the panes' style categories) hold no presets of a file.
    VXAssetModelCategory categories;
    if (resize) {
        categories.addPluginIDs({resizeID});
        categories.reloadWithFilter(
            [&](VXNDPresetCategory* c) { return c && c->usage() < kVXNDUsageStyle && resizeOwn(c); });
    } else {
        // Also not the program's own stores (metadata presets, the filter
        // pane's searches).
        categories.reloadWithFilter(
            [&](VXNDPresetCategory* c) { return c && c->usage() < kVXNDUsageStyle && !resizeOwn(c); });
    }
    // A new user has no category of the own yet: the presets get one
    // rather than a chooser with nothing in it.
    if (!resize && TessolNDCategoryRows(&categories).isEmpty()) {
        const QString made = tr("Imported Presets");
        const VXExploreKey key = categories.createCategory(QModelIndex(), made);
        if (key.isValid()) {
            *id = key.value();
            *name = made;
            return true;
        }
    }
    // Nothing to choose from (a product without the module that keeps
    // such presets): said in the report rather than an empty chooser.
    if (TessolNDCategoryRows(&categories).isEmpty()) {
        mNotTaken << (resize ? tr("No category here takes resize presets; those files were not imported.")
                             : tr("No category here takes these presets; those files were not imported."));
        VXLogWithParams(kVXLogError, "SXImportPresetCmd", kVXErrNotFound,
                        "No category takes the %s presets to import.", resize ? "resize" : "raw");
        return false;
    }
    TessolNDCategorySelectDialog dialog(TessolApplication::dialogParent());
    dialog.setWindowTitle(resize ? tr("Select Category For Imported Resize Presets") : tr("Select Category"));
    dialog.setCategoryModel(&categories);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedCategoryUUID().isEmpty()) {
        mNotTaken
            << (resize ? tr("No category was chosen for the resize presets; those files were not imported.")
                       : tr("No category was chosen for the presets; those files were not imported."));
        return false;
    }
    *id = dialog.selectedCategoryUUID();
    *name = dialog.selectedCategoryName();
    return true;
}

VXResult SXImportPresetCmd::importFiles() {
    if (mPaths.isEmpty()) {
        if (TessolDialogSeam::usesValueResponder()) {
            TessolValueDialogRequest request;
            request.kind = QStringLiteral("preset-files");
            request.title = tr("Import Presets");
            request.text = mFileFilter;
            QVariant value;
            if (TessolDialogSeam::askValue(request, &value)) mPaths = value.toStringList();
        } else {
            mPaths = QFileDialog::getOpenFileNames(TessolApplication::dialogParent(), tr("Import Presets"),
                                                   QString(), mFileFilter);
        }
        if (mPaths.isEmpty()) return kVXNoErr;
    }
    sortPaths();
    if (!mRawPaths.isEmpty() && !chooseCategory(false, &mPresetCategoryID, &mPresetCategoryName))
        mRawPaths.clear();
    if (!mResizePaths.isEmpty() && !chooseCategory(true, &mResizeCategoryID, &mResizeCategoryName))
        mResizePaths.clear();

    TessolProgressMgr* progress = mInteractive ? TessolProgressMgr::sharedInstance() : nullptr;
    if (progress) {
        progress->setTitle(tr("Importing presets"));
        progress->beginProgress(TessolApplication::dialogParent(), 0);
        progress->setCancelButtonVisible(true);
    }
    // No thread to be had: the work runs here and ends the progress, so
    // the progress loop below returns at once.
    VXQtThreads::startOrRunHere(this);
    if (progress) {
        progress->runProgressIndeterminate(tr("Importing presets"));
        progress->endProgress();
    }
    wait();
    if (mInteractive) showReport();
    return mResult;
}

void SXImportPresetCmd::run() {
    if (!mService) {
        mResult = VX_LOG_EVENT(kVXErrCatalogUnavailable);
    } else {
        if (!mFilterPaths.isEmpty()) {
            VXNDCategoryOwner category;
            VXResult err =
                mService->getCategoryCopy(kFilterCategoryUsage, QStringLiteral("browse_search"),
                                          QLatin1String(VXNDPresetFile::kBrowseFilterType), category.out());
            if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
            for (const QString& path : mFilterPaths) {
                if (err || !category || cancelled()) break;
                int count = 0;
                if (VXNDPresetFile::ingestPreset(mService, path, category.get()->getUUID(), {}, &count)) {
                    VXLogWithParams(kVXLogError, "SXImportPresetCmd", 0, "Error importing preset in file %s",
                                    QFile::encodeName(QFileInfo(path).fileName()).constData());
                    ++mErrors;
                } else {
                    mImported += count;
                }
            }
        }
        if (!mPresetCategoryID.isEmpty())
            importIntoCategory(mRawPaths, mPresetCategoryID, mPresetCategoryName);
        if (!mResizeCategoryID.isEmpty())
            importIntoCategory(mResizePaths, mResizeCategoryID, mResizeCategoryName);
    }
    if (mInteractive) TessolProgressMgr::sharedInstance()->endProgress();
}

void SXImportPresetCmd::importIntoCategory(const QStringList& paths, const QString& categoryID,
                                           const QString& categoryName) {
    VXNDCategoryOwner category;
    VXResult last = mService->getCategoryByUUIDCopy(categoryID, category.out());
    if (last && last != kVXErrCancelled) VX_LOG_EVENT(last);
    if (!last && !category) last = VX_LOG_EVENT(kVXErrNotFound);
    if (!last) {
        const auto filter = [](const VXNDPresetWrapper& preset) {
            if (preset.usage() != kVXNDUsageStyle) return true;
            VXLogWithParams(kVXLogError, "SXImportPresetCmd", 0,
                            "Import of preset %s failed because it is a style, not a preset.",
                            preset.name().toUtf8().constData());
            return false;
        };
        for (const QString& path : paths) {
            // Between files: a cancel keeps what came in and ends with the
            // report.
            if (cancelled()) break;
            int count = 0;
            if (QFileInfo(path).suffix().toLower() == QLatin1String(kLegacySuffix)) {
                // A legacy effects preset becomes an edit preset of the
                // chosen category under the file's name, replacing one of
                // that name.
                VXPresetConverter converter;
                converter.setSkipExisting(false);
                converter.setTargetCategoryID(categoryID);
                last = converter.convertPresetFile(categoryName, QFileInfo(path).completeBaseName(), path);
                if (!last) count = 1;
            } else {
                last = VXNDPresetFile::ingestPreset(mService, path, categoryID, filter, &count);
            }
            if (last) {
                VXLogWithParams(kVXLogError, "SXImportPresetCmd", 0, "Error importing preset in file %s",
                                QFile::encodeName(QFileInfo(path).fileName()).constData());
                ++mErrors;
            } else if (count == 0) {
                ++mErrors;
            } else {
                mImported += count;
            }
        }
    }
    if (mResult == kVXNoErr && last != kVXNoErr) mResult = last;
}

QString SXImportPresetCmd::reportText() const {
    const QString presets = tr("%n presets", nullptr, int(mImported));
    const QString errors = tr("%n errors", nullptr, int(mErrors));
    QString text =
        mErrors == 0 ? tr("Imported %1.").arg(presets) : tr("Imported %1 with %2.").arg(presets, errors);
    for (const QString& why : mNotTaken)
        text += QLatin1Char(' ') + why;
    return text;
}

void SXImportPresetCmd::showReport() {
    QWidget* parent = TessolApplication::dialogParent();
    if (mErrors == 0) {
        TessolMessageBox::information(parent, tr("Preset Import"), reportText(), QMessageBox::Ok);
        return;
    }
    TessolMessageBox box(QMessageBox::Warning, tr("Preset Import"), reportText(), QMessageBox::NoButton,
                         parent);
    box.addButton(tr("Close"), QMessageBox::RejectRole);
    QAbstractButton* showLog = box.addButton(tr("Show Log"), QMessageBox::ActionRole);
    box.exec();
    if (box.clickedButton() == showLog && mShowLog) mShowLog();
}

VXResult SXImportPresetCmd::importChosenFiles(int32_t mode, std::function<void()> showLog) {
    SXImportPresetCmd command;
    command.setMode(mode);
    if (showLog) command.setShowLogHandler(std::move(showLog));
    command.redo();
    return command.result();
}
