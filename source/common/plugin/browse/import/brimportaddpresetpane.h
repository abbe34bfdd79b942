#pragma once
// The import dialog's "Photo Settings" pane: the stored edit preset every
// imported photo gets (chosen from the preset store's categories; a
// category itself is not a choice), switched on and off in its header, and
// in tethered download "Use Settings from Previous Edit". Its state is kept
// in the prefs group "nde_preset".

#include <QByteArray>

#include "vx/widgets/TessolPanes.h"

class BRImportParams;
class IAddPhotosPrefs;
class TessolCheckBox;
class TessolComboBox;

class BRImportAddPresetPane : public TessolPaneControlsWidget {
    Q_OBJECT
public:
    explicit BRImportAddPresetPane(QWidget* parent = nullptr);

    void setShowUseSettingsFromLastEdit(bool show);
    // Always true.
    bool updateParams(BRImportParams* params);
    void setParams(const BRImportParams* params, bool switchOn);
    void loadPrefs(IAddPhotosPrefs* prefs);
    void savePrefs(IAddPhotosPrefs* prefs);
    // Shows the preset of that id; false (and "None") when it is not listed.
    bool setPreset(const QByteArray& id);
    QByteArray presetId() const { return mPresetId; }
    // Refills the list from the preset store.
    void reloadPresets();

    TessolComboBox* presetsCombo() const { return mPresetsCombo; }
    TessolCheckBox* useSettingsFromLastEditBox() const { return mUseSettingsFromLastEdit; }

signals:
    void paramsChanged();

private slots:
    void onReset();
    void onPresetActivated(int index);

private:
    QWidget* mBody = nullptr;
    TessolComboBox* mPresetsCombo = nullptr;
    TessolCheckBox* mUseSettingsFromLastEdit = nullptr;
    QByteArray mPresetId;
    bool mShowUseSettingsFromLastEdit = false;
};
