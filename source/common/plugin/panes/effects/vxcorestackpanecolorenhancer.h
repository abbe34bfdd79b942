#pragma once
// The "Color Enhancer" pane: factory styles, a grey point (a picked colour
// that should be neutral sets temperature and tint), automatic colour, the
// white-balance presets, temperature, tint, saturation, vibrance (kept off
// skin on request), purity of highlights and shadows, and the eight colour
// ranges with the target-colour tool of the colour adjustment pane.
//
// Automatic colour and the presets are the bundle's; the pane adds their
// rules: switching automatic colour on keeps the manual white balance,
// temperature and tint, switching it off by hand gives them back; a
// committed change that moves temperature or tint away from what automatic colour
// or the preset left turns automatic colour off (the kept values are then
// forgotten) and the preset to "Custom".

#include "vxcorestackpanecoloradjustment.h"

class QCheckBox;
class TessolButton;
class TessolCheckBox;
class TessolToolButtonGroup;
class TessolToolButtonItem;
class VXCoreStackBundleColor;

class VXCoreStackPaneColorEnhancer : public VXCoreStackPaneColorAdjustment {
    Q_OBJECT
public:
    struct Form {
        TessolToolButtonGroup* styleGroupWidget = nullptr;
        TessolToolButtonItem* autoButton = nullptr;
        TessolToolButtonItem* fallButton = nullptr;
        TessolToolButtonItem* skyButton = nullptr;
        TessolToolButtonItem* desertButton = nullptr;
        TessolToolButtonItem* foliageButton = nullptr;
        TessolToolButtonItem* moreButton = nullptr;
        QWidget* widget = nullptr;
        TessolDropperToolButton* grayDropperButton = nullptr;
        TessolLabel* mLabel_2 = nullptr;
        TessolButton* btnAutoColor = nullptr;
        QWidget* widget_2 = nullptr;
        TessolComboBox* whiteBalanceComboBox = nullptr;
        TessolGradientSteppedHSliderEditWidget* temperatureSlider = nullptr;
        TessolGradientSteppedHSliderEditWidget* tintSlider = nullptr;
        TessolGradientSteppedHSliderEditWidget* saturationSlider = nullptr;
        TessolGradientSteppedHSliderEditWidget* vibranceSlider = nullptr;
        TessolCheckBox* cbReduceVibranceOnSkin = nullptr;
        TessolLabel* mLabel = nullptr;
        TessolGradientSteppedHSliderEditWidget* highlightsSlider = nullptr;
        TessolGradientSteppedHSliderEditWidget* shadowsSlider = nullptr;
        TessolLabel* colorRangeLabel = nullptr;
        // Puts the rows above the colour ranges of `pane`'s form.
        void setupUi(VXCoreStackPaneColorAdjustment* pane, QFormLayout* layout);
        void retranslateUi(VXCoreStackPaneColorAdjustment* pane);
    };
    // The eye dropper the grey point is picked with.
    static constexpr int kGrayDropperTool = 19;

    explicit VXCoreStackPaneColorEnhancer(QWidget* parent = nullptr);

    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    VXResult rebind(const VXCoreStackPaneBindInfo& info) override;
    VXResult updateFromBundle() override;
    static QByteArray bindingTable();
    const Form& enhancerForm() const { return *mEnhancerForm; }
    const VXCoreStackPaneColorAdjustment::Form& rangeForm() const { return form(); }
    bool grayPointRunning() const { return mGraySession.isRunning(); }
    // Whether the manual white balance is kept for automatic colour's end.
    bool holdsManualColor() const { return mSaved; }

public slots:
    void onAutoButtonClicked();
    void grayPointChanging(const QColor& color);
    void grayPointChanged(const QColor& color);

protected:
    ~VXCoreStackPaneColorEnhancer() override;
    QByteArray paneBindingTable() const override { return bindingTable(); }
    void didChangeItem(VXCoreStackPaneItemDesc* desc) override;
    void setParamInt(VXCoreStackPaneItemDesc* desc, int value) override;
    void updateBlendingWidget(VXCoreStackPaneItemDesc* desc) override;
    void dragCommitted() override;

private:
    VXCoreStackBundleColor* colorBundle() const;
    VXCoreStackPaneItemDesc* whiteBalanceDesc() const;
    // Applies the toggle's state to the bundle: on keeps the manual values
    // (once), off gives kept ones back.
    void applyAutoState(VXCoreStackBundleColor* bundle);
    // The rules after a committed change: automatic colour off, the preset
    // "Custom", when the values left theirs.
    void leaveAutomatic();
    bool writeGray(const QColor& color);

    Form* mEnhancerForm = nullptr;
    // The manual white balance kept while automatic colour is on.
    bool mSaved = false;
    int mSavedWhiteBalance = 0;
    float mSavedTemperature = 0, mSavedTint = 0;
    // The preset shown before the list was opened (a highlighted "Auto" is
    // already in the bundle when the choice arrives).
    int mShownWhiteBalance = 0;
    VXEffectsPaneEdit mGrayEdit{this};
    VXEffectsPaneSession mGraySession{this,
                                      &mGrayEdit,
                                      kGrayDropperTool,
                                      {{"dropperColorChanged(QColor)", "grayPointChanged(QColor)"},
                                       {"dropperColorChanging(QColor)", "grayPointChanging(QColor)"}}};
};
