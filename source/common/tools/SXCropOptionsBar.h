#pragma once
// The crop tool's options bar: the widget library's crop bar wired to the
// crop tool. It translates between list positions and unit codes, builds
// the preset menu from the crop-presets service's map, and runs the custom
// sizes dialog for the "Manage Custom Sizes" entry.
//
// Every slot does nothing while the bar has no tool. GUI thread only.

#include <QMap>
#include <QPointer>
#include <QStringList>

#include "vx/widgets/TessolCropOptionsBar.h"

class KMFCropToolData;
class SXCropToolCtrlr2;

class SXCropOptionsBar : public TessolCropOptionsBar {
    Q_OBJECT
public:
    SXCropOptionsBar(QWidget* parent, SXCropToolCtrlr2* tool);
    ~SXCropOptionsBar() override;

    void setCropTool(SXCropToolCtrlr2* tool) { mCropTool = tool; }
    SXCropToolCtrlr2* cropTool() const { return mCropTool; }

    // The preset menu from the service's map (category -> preset names,
    // ordered by category); with categoriesShown the named categories and
    // "Custom" become sub-menus.
    void fillPresetMenu(const QMap<QString, QStringList>& map, bool categoriesShown);
    void setCurrentPresetFromData(const KMFCropToolData* preset);
    void setUnitsFromCode(int code);
    void setResolutionUnitsFromCode(int code);
    // The codes of list positions (100 / 1 for a position not in the list).
    int unitCodeAt(int position) const { return mUnitCodes.value(position, 100); }
    int resolutionUnitCodeAt(int position) const { return mResolutionUnitCodes.value(position, 1); }

public slots:
    void onPresetChangedSlot(QAction* action);
    void onWidthChangedSlot(double value);
    void onHeightChangedSlot(double value);
    void onFlipWidthHeightClickedSlot();
    void onDimensionUnitsChangedSlot(int position);
    void onCropLockClickedSlot();
    void onResolutionChangedSlot(int value);
    void onResolutionUnitsChangedSlot(int position);
    void onLevelClickedSlot();
    void onAngleChangingSlot(double value);
    void onAngleChangedSlot(double value);
    void onRotateDocumentCWClickedSlot();
    void onRotateDocumentCCWClickedSlot();
    void onApplyClickedSlot();
    void onCancelClickedSlot();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void runCustomSizesDialog();

    SXCropToolCtrlr2* mCropTool = nullptr;
    QMap<int, int> mUnitCodes;
    QMap<int, int> mResolutionUnitCodes;
};
