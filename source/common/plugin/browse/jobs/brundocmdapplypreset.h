#pragma once
// Browse's apply-preset command: a preset chosen in the preset browser is
// merged into the saved edit settings of the target photos (a photo
// without settings starts from its own size and orientation), as one step
// of browse's undo stack; undo gives every photo the settings it had (a
// photo that had none has none again). It is a paste of the preset's
// settings, so the run, its progress, the rollback of a failed or
// cancelled run and the undo are the paste's.
//
// GUI thread, except the run (see PCUndoCmdPhotoSettings).

#include <QString>
#include <QStringList>

#include "pcundocmdsettings.h"

class QWidget;
class VXNDPresetWrapper;

class BRUndoCmdApplyPreset : public PCUndoCmdPaste {
    Q_OBJECT
public:
    // The preset's settings and name, read by the caller (see readPreset).
    BRUndoCmdApplyPreset(const QString& presetName, const QByteArray& settings, const QStringList& guids,
                         Completion completion = {});

    // Reads the preset: its settings and name. 1003 for a preset of
    // several modules or of a module whose settings are not the edit
    // settings (a resize preset), or one without settings; the service's
    // codes pass up.
    static VXResult readPreset(const QString& presetId, QString* name, QByteArray* settings);

    // Before the push: layered photos of several layers take presets only
    // on a layer, in the edit module, so they leave the targets. When none
    // is left a warning says so over `parent` and the answer is false (the
    // command is then not pushed).
    bool canApply(QWidget* parent);
};
