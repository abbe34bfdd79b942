#pragma once
// The presets combo of the import dialog: the stored import presets (the
// selected one checked, "*" after its name while the dialog's settings
// differ from it), a separator and three commands: update the selected
// preset with the current settings, save them as a new preset, delete a
// preset. With no preset selected the combo shows the mode's placeholder.
// A row is a command exactly when it carries no preset id. GUI thread.

#include <QByteArray>
#include <QObject>
#include <QString>

#include "vx/core/VXResult.h"

class BRImportDlg;
class BRImportParams;
class BRImportPreset;
class TessolComboBox;

class BRImportDlgPresetController : public QObject {
    Q_OBJECT
public:
    BRImportDlgPresetController(BRImportDlg* dialog, TessolComboBox* combo, const QString& placeholder);

    // Refills the combo from the store.
    void reloadPresets();
    // At dialog start: the preset last used in this mode; the dialog shows
    // lastParams already (may be null). A preset that is gone selects
    // nothing.
    VXResult selectStoredPreset(const QByteArray& id, const BRImportParams* lastParams);
    // A pane changed: the selected preset gets or loses its mark.
    void updateModified(const BRImportParams* params);
    // The dialog closes with the row at index current: an unmarked preset
    // whose stored parameters differ takes the given ones.
    void syncPresetOnClose(int index, BRImportParams* params);

    QByteArray currentPresetId() const { return mCurrentPresetId; }
    bool isModified() const { return mModified; }
    QString updateText() const { return mUpdateText; }
    QString saveText() const { return mSaveText; }
    QString deleteText() const { return mDeleteText; }

public slots:
    void onPresetChanged(int index);

private:
    void clearMarks();
    int indexOfPreset(const QByteArray& id) const;
    void setItemModified(int index, bool modified);
    void setCommandEnabled(const QString& text, bool enabled);
    void selectPreset(const QByteArray& id, bool modified);
    void showPlaceholder();
    void applyEntry(int index);
    VXResult applyPreset(BRImportPreset* preset, const BRImportParams* lastParams);
    void updatePreset();
    VXResult saveNewPreset(QByteArray* id);
    void deletePreset();

    QString mUpdateText;
    QString mSaveText;
    QString mDeleteText;
    BRImportDlg* mDialog;   // not owned
    TessolComboBox* mCombo; // not owned
    QByteArray mCurrentPresetId;
    bool mModified = true;
    QString mPlaceholder;
};
