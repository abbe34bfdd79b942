#pragma once
// The "Sharpening" pane: on/off, a named sharpening style ("Sharpen for")
// and, under "Manual", amount, radius and threshold. The chosen style is
// kept in the preset by identifier; a style whose stored values differ from
// the pane's shows "*" before its name. Holding Alt while the dialog opens
// adds the style commands (update, rename, save new, delete) and a Save
// button that stores the settings as a factory style.

#include "sxexportpane.h"
#include "sxexportref.h"
#include "sxexportsharpeningparams.h"

class QWidget;
class TessolButton;
class TessolComboBox;
class TessolHSliderEditWidget;
class TessolSteppedHSliderDoubleEditWidget;
class TessolToolButton;

class SXExportSharpeningPane : public SXExportPane {
    Q_OBJECT
public:
    // The style selected for a preset without one.
    static constexpr const char* kDefaultStyleName = "Screen Low";

    // managementMode: null reads the Alt key.
    SXExportSharpeningPane(TessolPane* frame, SXExportDlg2* dialog, const bool* managementMode = nullptr);
    ~SXExportSharpeningPane() override;

    QWidget* createHeader() override;
    void loadParams(SXExportParams2* params) override;
    void saveParams(SXExportParams2* params) override;
    bool validate() override { return true; }
    void setPaneEnabled(bool enabled) override;

    bool isManagementMode() const { return mManagement; }
    SXExportSharpeningParams* currentStyle() const { return mStyle.get(); }
    TessolComboBox* stylesBox() const { return mPresetsComboBox; }
    TessolButton* saveStyleButton() const { return mSaveStyleBtn; }
    TessolToolButton* disclosureButton() const { return mDisclosureButton; }
    TessolHSliderEditWidget* amountSlider() const { return mAmountSlider; }
    TessolSteppedHSliderDoubleEditWidget* radiusSlider() const { return mRadius; }
    TessolHSliderEditWidget* thresholdSlider() const { return mThresholdSlider; }
    QWidget* slidersPane() const { return mSlidersPane; }

public slots:
    void onReset();
    void onExpandedChanged(bool expanded);
    void onOffChangedSlot(bool on) override;
    void onSliderChanged(int value);
    void onRadiusChanged(double value);
    void onOpenManualPane(bool open);
    void onSaveStyle();
    void onStylesChanged(int index);

private:
    void loadSettings(SXExportSharpeningParams* params);
    void writeSettings(SXExportSharpeningParams* params);
    void fillStyles();
    void selectStyle(const QByteArray& identifier, const QString& name, bool marked);
    void setCommandEnabled(const QString& text, bool enabled);
    void selectCurrentStyle(bool marked);

    bool mPresetEnabled = false;
    bool mLoading = false;
    bool mManagement = false;
    SXExportOwner<SXExportSharpeningParams> mStyle;
    TessolComboBox* mPresetsComboBox;
    TessolButton* mSaveStyleBtn;
    TessolToolButton* mDisclosureButton;
    QWidget* mSlidersPane;
    TessolHSliderEditWidget* mAmountSlider;
    TessolSteppedHSliderDoubleEditWidget* mRadius;
    TessolHSliderEditWidget* mThresholdSlider;
};
