#pragma once
// The "Black & White" pane: how colours turn into grey (colour response with
// six colour sliders, its automatic setting and the target-brightness drag on
// the photo, or the channel mixer's coloured lens filter), then collapsible
// "Tone", "Toner" and "Film Grain" sections; the "Green", "Yellow", "Red" and
// "Infrared" styles and the style menu.
//
// The toner list previews each stock toner the open list highlights; a
// choice (also by wheel or keyboard) is one entry whose undo brings back the
// toner from before the list opened, and a list closed without a choice
// leaves the toner as it was. Its colours have pickers and hue sliders (a
// grey stays grey) and swap with one entry; the list shows "Custom" once the
// toner matches no stock one.

#include <QByteArray>
#include <QList>
#include <QPointF>

#include "vxcorestackpane.h"
#include "vxcorestackpanecolordata.h"
#include "vxeffectspaneautomemory.h"
#include "vxeffectspaneedit.h"

class QFormLayout;
class QHBoxLayout;
class QVBoxLayout;
class TessolAdvancedWidget;
class TessolButton;
class TessolCheckBox;
class TessolColorPickerButton;
class TessolComboBox;
class TessolGradientHSliderEditWidget;
class TessolGradientSteppedHSliderEditWidget;
class TessolHSliderEditWidget;
class TessolLabel;
class TessolToolButton;
class TessolToolButtonItem;
class VXCoreStackBundleEffectsBlackAndWhite;

class VXCoreStackPaneEffectsBlackAndWhite : public VXCoreStackPane, public VXCoreStackPaneColorData {
    Q_OBJECT
public:
    struct Form {
        QVBoxLayout* effectsBWLayout = nullptr;
        QWidget* widget_6 = nullptr;
        TessolToolButtonGroup* styleGroupWidget = nullptr;
        QHBoxLayout* horizontalLayout = nullptr;
        TessolToolButtonItem* greenButton = nullptr;
        TessolToolButtonItem* yellowButton = nullptr;
        TessolToolButtonItem* redButton = nullptr;
        TessolToolButtonItem* infraredButton = nullptr;
        TessolToolButtonItem* moreButton = nullptr;
        TessolLabel* mLabel_6 = nullptr;
        TessolComboBox* colorResponseComboBox = nullptr;
        QWidget* colorResponseWidget = nullptr;
        TessolToolButton* dropButton = nullptr;
        TessolButton* autoColorResponseButton = nullptr;
        TessolGradientSteppedHSliderEditWidget* responseSliders[6] = {};
        QWidget* channelMixerWidget = nullptr;
        TessolGradientHSliderEditWidget* filterSlider = nullptr;
        TessolAdvancedWidget* toneAdv = nullptr;
        TessolButton* autoToneButton = nullptr;
        QWidget* toneWidget = nullptr;
        TessolGradientSteppedHSliderEditWidget* toneSliders[6] = {};
        TessolHSliderEditWidget* detailSlider = nullptr;
        TessolAdvancedWidget* tonerAdv = nullptr;
        QWidget* tonerWidget = nullptr;
        TessolLabel* tonerTypeLabel = nullptr;
        TessolComboBox* tonerTypeComboBox = nullptr;
        TessolLabel* hiliteLabel = nullptr;
        TessolColorPickerButton* hiliteColorButton = nullptr;
        TessolButton* swapColorsButton = nullptr;
        TessolGradientHSliderEditWidget* hiliteHueSlider = nullptr;
        TessolGradientHSliderEditWidget* hiliteAmountSlider = nullptr;
        TessolHSliderEditWidget* balanceSlider = nullptr;
        TessolLabel* mLabel_7 = nullptr;
        TessolColorPickerButton* shadowColorButton = nullptr;
        TessolGradientHSliderEditWidget* shadowHueSlider = nullptr;
        TessolGradientHSliderEditWidget* shadowAmountSlider = nullptr;
        TessolCheckBox* cbPreserveWB = nullptr;
        TessolAdvancedWidget* filmGrainAdv = nullptr;
        QWidget* filmGrainWidget = nullptr;
        TessolLabel* filmLabel = nullptr;
        TessolComboBox* filmGrainComboBox = nullptr;
        TessolHSliderEditWidget* amountSlider = nullptr;
        TessolHSliderEditWidget* sizeSlider = nullptr;
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
    };

    // The tool number of the photo's magic dropper.
    static constexpr int kMagicDropperTool = 13;

    explicit VXCoreStackPaneEffectsBlackAndWhite(QWidget* parent = nullptr);
    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    VXResult rebind(const VXCoreStackPaneBindInfo& info) override;
    VXResult updateFromBundle() override;
    static QByteArray bindingTable();
    const Form& form() const { return *mForm; }

    QComboBox* colorComboBox() const override;
    QString presetFolder() const override { return QString::fromLatin1(kTonerColorPresetFolder); }
    const VXColorPreset* presetTable(int* count) const override;
    static const Keys& tonerKeys();

public slots:
    void onToneWidgetExpanded(bool expanded);
    void onTonerWidgetExpanded(bool expanded);
    void onFilmGrainWidgetExpanded(bool expanded);
    void onTypeComboBoxCurrentIndexChanged(int index);
    void onAutoColorResponseButtonClicked();
    void onAutoToneButtonClicked();
    void onTargetBrightnessButtonClicked();
    void onTonerTypeComboBoxChanging(int index);
    void onTonerTypeComboBoxChanged(int index);
    void onSwapColorsButtonClicked();
    void targetBrightnessChangingSlot(QPointF current, int range, QPointF anchor);
    void targetBrightnessChangedSlot(int range);
    void dropperOutOfRangeSlot();
    void clearTargetBrightnessButton();

protected:
    ~VXCoreStackPaneEffectsBlackAndWhite() override;
    void showEvent(QShowEvent* event) override;
    void didChangeItem(VXCoreStackPaneItemDesc* desc) override;
    VXCoreStackBundleEffectsBlackAndWhite* bwBundle() const;
    VXCoreStackItem* toneItem() const;
    QObject* dropperTool() const;
    void updateConversionLayout();
    void updateFilmGrainEnabled();
    void syncToner();
    void onTonerPopupHidden();
    void finishDrag();
    // A committed change that moved an automatically set item away from
    // what the automatic setting left switches that setting off (no entry
    // of its own); true when one was switched off.
    bool leaveAutomatic();

    Form* mForm = nullptr;
    VXEffectsPaneEdit mEdit{this};
    VXEffectsPaneColor mHilite;
    VXEffectsPaneColor mShadow;
    bool mTonerPreview = false;
    VXEffectsPaneAutoMemory mResponseMemory;
    VXEffectsPaneAutoMemory mToneMemory;
    int mDragRange = -1;
    QList<QMetaObject::Connection> mToolConnections;
};
