/*
 * Writes stored presets out as preset files in two ways: redo exports one preset, found by its
 * identifier, through a save dialog, and writePresetsToFolder writes a list into a folder without
 * asking. Both take the extension and type from fileKindForPreset and the name from fileNameFor,
 * and leave the writing to VXNDPresetFile. The command holds a reference to the service from
 * construction to destruction.
 */
#include "vx/framework/VXNDUndoCmdExportPreset.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "vx/core/VXLog.h"
#include "vx/framework/IVXPreferences.h"
#include "vx/framework/VXNDPresetFile.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXQtPath.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("VXNDUndoCmdExportPreset", text);
}

// A preset name as a file name: characters no file system takes, and
// control characters, become "_"; an empty result becomes "Preset".
QString fileNameFor(const QString& name) {
    QString out;
    for (const QChar c : name.trimmed())
        out += (c.category() == QChar::Other_Control || QStringLiteral("/\\:*?\"<>|").contains(c))
                   ? QChar('_')
                   : c;
    // A leading dot would hide the file on Unix-like systems, and "." and ".." name folders. A
    // name of dots alone ends up empty here and so becomes "Preset".
    while (out.startsWith(QLatin1Char('.')))
        out.remove(0, 1);
    return out.isEmpty() ? QStringLiteral("Preset") : out;
}

} // namespace

// Only the identifier is kept; the preset itself is read in redo, so what gets exported is its
// state at that time.
VXNDUndoCmdExportPreset::VXNDUndoCmdExportPreset(const QString& presetUUID, IVXPreferences* preferences,
                                                 QWidget* parent, QUndoCommand* parentCommand)
    : QUndoCommand(parentCommand), mService(VXNDService::sharedInstanceAddRef()), mPresetUUID(presetUUID),
      mPreferences(preferences), mParent(parent) {
    setText(tr("Export Preset"));
}

VXNDUndoCmdExportPreset::~VXNDUndoCmdExportPreset() {
    // Balances the reference taken by sharedInstanceAddRef in the constructor.
    if (mService) mService->Release();
}

void VXNDUndoCmdExportPreset::fileKindForPreset(const VXNDPresetWrapper& preset, QString* extension,
                                                QString* type) {
    const QStringList plugins = preset.pluginIDs();
    // The first match wins, so a preset that belongs to both the resize module and the browse
    // filter is exported as a resize preset. Filter and other presets share an extension and
    // differ only in type. Callers append the extension whole and strip its first character with
    // mid(1) where it is wanted without the dot, so it must start with one.
    if (plugins.contains(VXQtStringFromCF(kVXKMFPluginIDGrowix))) {
        *extension = QLatin1String(VXNDPresetFile::kRawResizePresetExtension);
        *type = QStringLiteral("resize.preset");
    } else if (plugins.contains(QLatin1String(VXNDPresetFile::kBrowseFilterType))) {
        *extension = QLatin1String(VXNDPresetFile::kRawPresetExtension);
        *type = QLatin1String(VXNDPresetFile::kBrowseFilterType);
    } else {
        *extension = QLatin1String(VXNDPresetFile::kRawPresetExtension);
        *type = QStringLiteral("lumora.preset");
    }
}

VXResult VXNDUndoCmdExportPreset::writePresetsToFolder(const QList<VXNDPresetWrapper*>& presets,
                                                       const QString& folder, QStringList* written,
                                                       QString* failedName) {
    QStringList done;
    const QDir dir(folder);
    VXResult err = kVXNoErr;
    for (VXNDPresetWrapper* preset : presets) {
        if (!preset) {
            // There is no name to report for a null preset, so failedName keeps whatever the
            // caller had in it.
            err = kVXErrNotFound;
            break;
        }
        QString extension, type;
        fileKindForPreset(*preset, &extension, &type);
        // "Name.ext", else "Name 2.ext", ...: free on disk and among what this
        // export wrote (in any case, for file systems that fold it).
        const QString base = VXQtPathUtils::uniqueBaseName(folder, fileNameFor(preset->name()),
                                                           {extension.mid(1)}, done, 2, Qt::CaseInsensitive);
        const QString path = dir.filePath(base + extension);
        err = VXNDPresetFile::writePresetFile(path, {type}, {preset});
        if (err) {
            if (failedName) *failedName = preset->name();
            break;
        }
        done.append(path);
    }
    if (err) {
        // The list holds only files this call wrote under names that were free, so removing them
        // cannot hit a file that was in the folder before. The path that failed was never added to
        // it.
        for (const QString& path : std::as_const(done))
            QFile::remove(path);
        done.clear();
    }
    if (written) *written = done;
    return err;
}

void VXNDUndoCmdExportPreset::redo() {
    mResult = exportPreset();
    // Nothing to undo: an undo stack drops the command.
    setObsolete(true);
}

void VXNDUndoCmdExportPreset::undo() {}

VXResult VXNDUndoCmdExportPreset::exportPreset() {
    mExportedPath.clear();
    if (!mService) return VX_LOG_EVENT(kVXErrNullObject);
    if (mPresetUUID.isEmpty()) return VX_LOG_EVENT(kVXErrNotFound);
    VXNDPresetOwner preset;
    // The owner holds a copy of the preset and frees it on every way out of this method.
    if (VXResult err = mService->getPresetCopy(mPresetUUID, preset.out())) return VX_LOG_EVENT(err);
    QString extension, type;
    fileKindForPreset(*preset.get(), &extension, &type);

    QString folder;
    if (mPreferences && mPreferences->stringValue(QLatin1String(VXPreferenceKeys::kLastPresetExportPath),
                                                  &folder) != kVXNoErr)
        folder.clear();
    // The remembered folder may have been deleted or unmounted since the last export, in which
    // case the dialog starts in the documents folder.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = VXQtPathUtils::existingFolderOrHome(
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    const QString filter = (extension == QLatin1String(VXNDPresetFile::kRawResizePresetExtension)
                                ? tr("Varnel Photo Resize Preset (*%1)")
                                : tr("Varnel Lumora Preset (*%1)"))
                               .arg(extension);
    QString selectedFilter = filter;
    QString path = TessolDialogSeam::getSaveFileName(
        mParent, tr("Export Preset"), QDir(folder).filePath(fileNameFor(preset.get()->name()) + extension),
        filter, &selectedFilter, QFileDialog::Options(), extension.mid(1));
    // Cancelling is the user's choice, so it is neither logged nor reported, and the remembered
    // folder stays as it was.
    if (path.isEmpty()) return kVXErrCancelled;
    // Import takes the file by its extension.
    if (!path.endsWith(extension, Qt::CaseInsensitive)) path += extension;

    VXResult err = VXNDPresetFile::writePresetFile(path, {type}, {preset.get()});
    if (err) {
        TessolMessageBox::warning(mParent, tr("Export Preset"),
                                  tr("The preset \"%1\" could not be saved to \"%2\". Choose another "
                                     "folder or name.")
                                      .arg(preset.get()->name(), QDir::toNativeSeparators(path)),
                                  QMessageBox::Ok);
        // Returning here keeps mExportedPath empty and the folder that failed out of the
        // preferences.
        return err;
    }
    mExportedPath = path;
    if (mPreferences) {
        const VXResult stored = mPreferences->setStringValue(
            QLatin1String(VXPreferenceKeys::kLastPresetExportPath), QFileInfo(path).absolutePath());
        // The file is already written at this point, so a folder that cannot be remembered is only
        // logged and the export still counts as done.
        if (stored) VX_LOG_EVENT(stored);
    }
    return kVXNoErr;
}
