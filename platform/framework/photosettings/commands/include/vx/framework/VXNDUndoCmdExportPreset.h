#pragma once
// Exports one preset of the preset store as a preset file (VXNDPresetFile)
// that Import Preset reads back: a resize module's preset as a resize
// preset file, a browse filter preset as a filter preset file, any other as
// a raw preset file. The target is chosen in the save dialog (through the
// dialog seam), starting in the folder last exported to
// (VXPreferenceKeys::kLastPresetExportPath), which is stored again.
//
// Never undone: run redo once and delete the command (it marks itself
// obsolete, so an undo stack it is pushed onto drops it). A file that
// cannot be written is reported to the user; the file is written aside and
// put in place whole, so a failed write leaves what was there. GUI thread.

#include <QList>
#include <QString>
#include <QStringList>
#include <QUndoCommand>

#include <memory>

#include "vx/core/VXResult.h"

class IVXPreferences;
class QWidget;
class VXNDService;
class VXNDPresetWrapper;

class VXNDUndoCmdExportPreset : public QUndoCommand {
public:
    // Takes the preferences (may be null: the dialog then starts in the
    // documents folder and nothing is remembered); the parent widget is
    // borrowed.
    VXNDUndoCmdExportPreset(const QString& presetUUID, IVXPreferences* preferences, QWidget* parent,
                            QUndoCommand* parentCommand = nullptr);
    ~VXNDUndoCmdExportPreset() override;

    void redo() override;
    void undo() override;

    // 0 written; 1007 the user cancelled the dialog; 1016 no such preset;
    // 1026 no service; the file's code when it could not be written.
    VXResult result() const { return mResult; }
    // The file written (empty when none was).
    QString exportedPath() const { return mExportedPath; }

    // The file extension and preset type a preset is exported with.
    static void fileKindForPreset(const VXNDPresetWrapper& preset, QString* extension, QString* type);

    // Writes presets into an existing folder as the files this command
    // writes, one per preset, named after it (" 2", " 3"... where that name
    // is taken, so no file there is replaced). All or nothing: when one
    // cannot be written, those written before are removed. written: the
    // files (empty after a failure); failedName: the preset that could not
    // be written. 1016 for a null preset; the file's code otherwise.
    static VXResult writePresetsToFolder(const QList<VXNDPresetWrapper*>& presets, const QString& folder,
                                         QStringList* written, QString* failedName = nullptr);

private:
    VXResult exportPreset();

    VXNDService* mService = nullptr;
    QString mPresetUUID;
    std::unique_ptr<IVXPreferences> mPreferences;
    QWidget* mParent = nullptr;
    QString mExportedPath;
    VXResult mResult = kVXNoErr;
};
