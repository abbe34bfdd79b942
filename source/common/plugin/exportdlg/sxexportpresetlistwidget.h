#pragma once
// The export dialog's list of stored export presets: one row widget per
// preset with its name, an enable box (a checked preset is exported), a
// Hide/Show toggle for three summary lines and a menu with Delete and
// Rename... . The list keeps the row of the preset being edited selected,
// asks whether to save a changed preset when the selection leaves it, and
// tells the dialog about selections and enable changes.
//
// Rows are matched to presets by identifier. The list holds one reference
// to each preset it maps and each row widget a second one.

#include <QItemSelection>
#include <QListWidget>
#include <QWidget>

#include <map>
#include <string>
#include <vector>

class QLabel;
class SXExportParams2;
class SXExportPresetListWidget;
class TessolButton;
class TessolCheckBox;
class TessolLabel;
class TessolToolButton;

class SXExportPresetEntry : public QWidget {
    Q_OBJECT
public:
    SXExportPresetEntry(SXExportParams2* preset, SXExportPresetListWidget* list, QListWidgetItem* item,
                        QWidget* parent = nullptr);
    ~SXExportPresetEntry() override;

    // Takes the new preset (a reference) and shows it.
    void setParams(SXExportParams2* preset);
    SXExportParams2* params() const { return mPreset; }
    bool isChecked() const;
    void setCheckedSilently(bool checked);
    void updateTexts();

    // The type text of the first summary line ("JPG", "Original", ...).
    static QString fileTypeText(const SXExportParams2* preset);
    // Desktop and pictures folders by their display names; an empty path as
    // a blank; elided in the middle.
    static void setPathText(TessolLabel* label, const QString& path);

    TessolCheckBox* enabledBox() const { return mEnabled; }
    TessolButton* showHideButton() const { return mShowHideButton; }
    TessolLabel* nameLabel() const { return mPresetName; }
    TessolLabel* infoLabel(int line) const;

public slots:
    void onSave();
    void onSettingsClicked();
    void onHideShowClicked();
    void onDelete();
    void onRename();
    void onEnabled(bool checked);

private:
    QListWidgetItem* mItem;
    SXExportPresetListWidget* mList;
    SXExportParams2* mPreset = nullptr;
    TessolCheckBox* mEnabled;
    TessolLabel* mPresetName;
    TessolButton* mShowHideButton;
    TessolToolButton* mMenuBtn;
    QWidget* mContents;
    TessolLabel* mInfo[3];
};

class SXExportPresetListWidget : public QListWidget {
    Q_OBJECT
public:
    explicit SXExportPresetListWidget(QWidget* parent = nullptr);
    ~SXExportPresetListWidget() override;

    // Adds a row for the preset (nothing when this object is mapped
    // already), at its name's place when sorted.
    void addPreset(SXExportParams2* preset, bool sorted, bool checked);
    void clearPresets();
    // The checked rows' presets in row order (borrowed).
    std::vector<SXExportParams2*> enabledPresets() const;
    int enabledCount() const;
    // The row with the preset's identifier decides; no row: true.
    bool isPresetEnabled(const SXExportParams2* preset) const;
    bool containsPresetId(const SXExportParams2* preset) const;
    bool containsPreset(const SXExportParams2* preset) const;
    bool containsId(const QByteArray& identifier) const;
    // Shows the preset in the row with its identifier (and maps it there).
    void updatePreset(SXExportParams2* preset);
    void setCurrentPreset(const SXExportParams2* preset);
    // The preset's row goes back to the settings stored for it (a preset
    // never stored keeps its settings and is no longer marked changed): its
    // changes went into another preset, or the user said No to saving them.
    void discardChanges(const SXExportParams2* preset);
    void setPresetChecked(const SXExportParams2* preset, bool checked);
    void removePreset(const SXExportParams2* preset);
    void removePresetById(const QByteArray& identifier);
    // Moves the selection on from a preset that was unchecked, deselected
    // or deleted: the next checked row, wrapping to the top.
    void selectNextEnabled(const SXExportParams2* preset);
    void onEntryEnabled(bool checked, SXExportParams2* preset);
    void confirmAndDeletePreset(SXExportParams2* preset, bool ask);
    void renamePreset(SXExportParams2* preset);
    // Every row unchecked, no current row.
    void reset() override;

    // Row access for the dialog and tests.
    SXExportPresetEntry* entryAt(int row) const;
    SXExportParams2* presetAt(int row) const;
    int rowOfId(const QByteArray& identifier) const;
    // Where a preset of this name goes (after rows of equal name).
    int sortedInsertPosition(const SXExportParams2* preset) const;

signals:
    void presetClicked(bool checked, SXExportParams2* preset);
    void presetEnabled(bool checked, SXExportParams2* preset);
    void presetSaveAs(SXExportParams2* preset);

public slots:
    void onSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    friend class SXExportPresetEntry;
    void mapItem(QListWidgetItem* item, SXExportParams2* preset); // takes a reference
    void discardChangesOf(QListWidgetItem* row, SXExportParams2* preset);

    bool mSelectionJustChanged = false;
    const bool mCheckOnSelect = true;
    const bool mSelectOnEnable = true;
    std::map<QListWidgetItem*, SXExportParams2*> mPresets; // one reference each
};
