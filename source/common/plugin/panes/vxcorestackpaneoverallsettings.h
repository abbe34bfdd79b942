#pragma once
// The pane that heads a sub-view's filter panes: a row of stack buttons
// (save preset, masking, add, "Add Filter", blending, reset all) above the
// filter grid and the blending and masking sections. "Add Filter" opens the
// filter picker over the sub-view's pane registry; a pick adds one filter
// as one undoable insert. The stack buttons are enabled exactly when the
// stack holds a pane. Bound to an overall-settings bundle, its opacity,
// blending and masking controls act on that bundle; without one they stay
// hidden.
//
// GUI thread only.

#include <QPointer>
#include <functional>

#include "vxcorestackpane.h"

class QFormLayout;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class TessolBlendModeComboBox;
class TessolBlendToolButton;
class TessolButton;
class TessolComboBox;
class TessolDropperToolButton;
class TessolHSliderEditWidget;
class TessolLabel;
class TessolMaskToolButton;
class TessolResetToolButton;
class TessolToolButton;
class VXCoreStackFiltersTableView;
class VXCoreStackPaneCtrlr;
class PCModalFilters;

struct VXCoreStackPaneOverallSettingsBindInfo {
    bool usesFilterPicker = true;
    bool showsSavePreset = false;
    bool showsMasking = false;
    bool bindsOwnBundle = false;
    bool showsFiltersButton = false;
    QString spare;
    KMFUndoStack* undoStack = nullptr;
    IVXModuleCtrlr* moduleCtrlr = nullptr;
    VXCoreStackPaneCtrlr* paneCtrlr = nullptr;
    VXCoreStackBundle* bundle = nullptr;
    VXCoreStackCtrlr* stackCtrlr = nullptr;
    QWidget* replacement = nullptr;
    std::function<QString()> filterIdProvider;
};

class VXCoreStackPaneOverallSettings : public VXCoreStackPane {
    Q_OBJECT
public:
    struct Form {
        QVBoxLayout* paneLayout = nullptr;
        QWidget* boOpacityWidget = nullptr;
        TessolHSliderEditWidget* blendingOptionsOpacitySlider = nullptr;
        QWidget* addWidget = nullptr;
        TessolToolButton* savePresetButton = nullptr;
        TessolMaskToolButton* maskingOptionsButton = nullptr;
        TessolButton* addButton = nullptr;
        TessolButton* filterButton = nullptr;
        TessolBlendToolButton* blendingOptionsButton = nullptr;
        TessolResetToolButton* resetButton = nullptr;
        VXCoreStackFiltersTableView* filtersTableView = nullptr;
        QWidget* boWidget = nullptr;
        TessolBlendModeComboBox* blendingOptionsBlendingComboBox = nullptr;
        TessolDropperToolButton* blendingOptionsRangeDropperButton = nullptr;
        TessolComboBox* blendingOptionsApplyToComboBox = nullptr;
        TessolHSliderEditWidget* blendingOptionsRangeSlider = nullptr;
        TessolHSliderEditWidget* blendingOptionsHighlightsSlider = nullptr;
        TessolHSliderEditWidget* blendingOptionsShadowsSlider = nullptr;
        TessolHSliderEditWidget* blendingOptionsSkinSlider = nullptr;
        TessolButton* blendingOptionsResetButton = nullptr;
        QWidget* moWidget = nullptr;
        QLabel* maskingOptionsThumbnail = nullptr;
        TessolButton* maskingOptionsResetButton = nullptr;
        TessolButton* maskingOptionsCopyButton = nullptr;
        TessolButton* maskingOptionsInvertButton = nullptr;
        TessolButton* maskingOptionsPasteButton = nullptr;
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
    };

    explicit VXCoreStackPaneOverallSettings(QWidget* parent = nullptr);

    VXResult bind(const VXCoreStackPaneOverallSettingsBindInfo& info);
    VXResult rebindHeader(const VXCoreStackPaneOverallSettingsBindInfo& info);
    void updateButtonsEnabled();
    void setMaskingOptionsVisible(bool visible);
    void setBlendingOptionsVisible(bool visible);
    void setAddFilterTableVisible(bool visible);
    void addFirstFilter();
    void setResetToolTip(const QString& name);

    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    QSize optionsWidgetSize() const override;
    bool hasResetButton() const override { return false; }
    bool hasRemoveButton() const override { return false; }

    const Form& form() const { return *mForm; }
    VXCoreStackPaneCtrlr* paneCtrlr() const { return mPaneCtrlr; }
    bool isPickerOpen() const { return mPickerOpen; }
    // The binding table of the overall-settings bundle's controls (JSON).
    static QByteArray bindingTable();

public slots:
    void onAddSingleFilter();
    void onAddFilter(const QString& classID);
    void onAddOrMaskingOrBlendingButtonClicked();
    void onSavePresetButtonClicked();
    void onResetButtonClicked();
    void onFiltersButtonClicked();

protected:
    ~VXCoreStackPaneOverallSettings() override;
    void showEvent(QShowEvent* event) override;

private:
    void showSection(QWidget* section, bool visible);

    Form* mForm = nullptr;
    bool mFirstShowPending = true;
    bool mUsesFilterPicker = true;
    bool mShowsSavePreset = false;
    bool mShowsMasking = false;
    bool mBindsOwnBundle = false;
    bool mShowsFiltersButton = false;
    VXCoreStackPaneCtrlr* mPaneCtrlr = nullptr;
    IVXModuleCtrlr* mModuleCtrlr = nullptr;
    std::function<QString()> mFilterIdProvider;
    bool mPickerOpen = false;
    QMetaObject::Connection mAddConnection;
};
