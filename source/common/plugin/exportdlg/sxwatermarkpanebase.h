#pragma once
// The body of one watermark entry in the export dialog's watermark pane: a
// logo (SXLogoWatermarkPane) or a text (SXTextWatermarkPane). The pane
// keeps no copy of its entry: loadEntry shows one without emitting
// anything, saveEntry writes the controls into one, field by field, marking
// the entry changed only where a value differs.

#include "vx/widgets/TessolPanes.h"

class QButtonGroup;
class QFrame;
class QWidget;
class SXExportWatermarkEntry;
class TessolDisclosureButton;
class TessolHSliderEditWidget;
class TessolToolButton;

class SXWatermarkPaneBase : public TessolPaneControlsWidget {
    Q_OBJECT
public:
    explicit SXWatermarkPaneBase(QWidget* parent = nullptr);

    // Logo names of watermark entries resolve in the watermark
    // collection's two folders (the factory's and the user's).
    static void installLogoFolders();

    // The header controls: the disclosure button (placed on the left of
    // the holding pane's header) and the delete button (returned).
    virtual QWidget* createHeader();
    virtual void loadEntry(const SXExportWatermarkEntry& entry) = 0;
    virtual void saveEntry(SXExportWatermarkEntry& entry) = 0;
    // Checks the disclosure button and expands the pane (or collapses it).
    void setEntryExpanded(bool expanded);

    TessolToolButton* deleteButton() const { return mDeleteButton; }
    TessolDisclosureButton* disclosureButton() const { return mDisclosureButton; }
    QButtonGroup* locationGroup() const { return mLocationGroup; }

signals:
    void paramsChanged(SXWatermarkPaneBase* pane);
    void deleteEntry(SXWatermarkPaneBase* pane);
    void updateFast(SXWatermarkPaneBase* pane);

public slots:
    void onDelete();
    void onButtonGroupLocationClicked(int id);
    void onUpdateRealtime(int value);

protected:
    // The nine placement buttons "mBtnLocation0" ... "mBtnLocation8" in a
    // 3 x 3 frame "mGroupLocation", ids in reading order, centre checked.
    QFrame* buildLocationGrid(QWidget* parent);
    // A slider row "name" labelled `label` ("labelName"), range and value;
    // valueChanged emits paramsChanged, valueChanging updateFast.
    TessolHSliderEditWidget* buildSlider(QWidget* parent, const char* name, const QString& label,
                                         const char* labelName, int minimum, int maximum, int value);
    // Shows a stored location: the button of that id, or none at all when
    // the location is outside the grid (it is then written back unchanged).
    void showLocation(int location);
    // The checked location, or `fallback` when none is checked.
    int checkedLocation(int fallback) const;
    void showExpanded(bool expanded);

    TessolToolButton* mDeleteButton = nullptr;
    TessolDisclosureButton* mDisclosureButton = nullptr;
    QButtonGroup* mLocationGroup = nullptr;
};

// Writes `value` into `field` when it differs, marking the entry changed.
template <typename Entry, typename T, typename U>
void sxWriteEntryField(Entry& entry, T& field, const U& value) {
    if (field == value) return;
    field = value;
    entry.mChanged = true;
}
