#pragma once
// The "Tone & Color" pane of the Develop persona: a tone mode (manual or
// automatic, with a fade for the automatic mode), the tone sliders, a
// white-balance preset or a picked grey, temperature and tint in relative
// units or in Kelvin, automatic colour, saturation, vibrance and purity, all
// on the colour-tone bundle. Every finished change is one undo entry; the
// develop-slider shortcuts of the module hand the keyboard to their slider.
// GUI thread only.

#include <QMetaObject>
#include <QString>

#include <QPointer>

#include "vxcorestackpane.h"

class QAbstractButton;
class QButtonGroup;
class QFormLayout;
class QFrame;
class QHBoxLayout;
class QShortcut;
class TessolButton;
class TessolCheckBox;
class TessolComboBox;
class TessolDropperToolButton;
class TessolGradientHSliderEditWidget;
class TessolGradientSteppedHSliderDoubleEditWidget;
class TessolGradientSteppedHSliderEditWidget;
class TessolHSliderEditWidget;
class TessolHSliderEditWidgetBase;
class TessolLabel;
class VXCoreStackBundleColorTone;
class VXShortcutSliderEventFilter;

class VXCoreStackPaneColorTone : public VXCoreStackPane {
    Q_OBJECT
public:
    struct Form {
        QFormLayout* formLayout = nullptr;
        TessolLabel* labelCameraProfile = nullptr;
        QWidget* widget_2 = nullptr;
        TessolComboBox* cameraProfileComboBox = nullptr;
        QFrame* lineCameraProfile = nullptr;
        QWidget* autoToneWidget = nullptr;
        TessolLabel* groupLabelAutoTone = nullptr;
        QWidget* widget_3 = nullptr;
        TessolButton* btnManual = nullptr;
        TessolButton* btnAIMatch = nullptr;
        TessolButton* btnAutoTone = nullptr;
        QButtonGroup* buttonGroupAutoTone = nullptr;
        TessolGradientHSliderEditWidget* autoToneFadeSlider = nullptr;
        TessolGradientSteppedHSliderDoubleEditWidget* exposureSlider = nullptr;
        TessolHSliderEditWidget* contrastSlider = nullptr;
        TessolGradientHSliderEditWidget* highlightsSlider = nullptr;
        TessolGradientHSliderEditWidget* midtonesSlider = nullptr;
        TessolGradientHSliderEditWidget* shadowsSlider = nullptr;
        TessolGradientHSliderEditWidget* whitesSlider = nullptr;
        TessolGradientHSliderEditWidget* blacksSlider = nullptr;
        TessolCheckBox* cbHighlightRecoveryV2 = nullptr;
        TessolHSliderEditWidget* sliderClarity = nullptr;
        TessolHSliderEditWidget* sliderHaze = nullptr;
        QWidget* autoColorWidget = nullptr;
        TessolDropperToolButton* grayDropperButton = nullptr;
        TessolLabel* labelAutoColor = nullptr;
        TessolButton* btnKelvin = nullptr;
        TessolButton* btnAutoColor = nullptr;
        QWidget* widget = nullptr;
        TessolComboBox* whiteBalanceComboBox = nullptr;
        TessolGradientSteppedHSliderEditWidget* temperatureSlider = nullptr;
        TessolGradientSteppedHSliderEditWidget* tintSlider = nullptr;
        TessolGradientHSliderEditWidget* saturationSlider = nullptr;
        TessolGradientHSliderEditWidget* vibranceSlider = nullptr;
        TessolCheckBox* cbReduceVibranceOnSkin = nullptr;
        TessolLabel* mLabel = nullptr;
        TessolGradientHSliderEditWidget* purityHighlightsSlider = nullptr;
        TessolGradientHSliderEditWidget* purityShadowsSlider = nullptr;
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
    };

    explicit VXCoreStackPaneColorTone(QWidget* parent = nullptr);

    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    VXResult rebind(const VXCoreStackPaneBindInfo& info) override;
    VXResult updateFromBundle() override;
    bool supportsBlending() const override { return false; }
    // The settings from before a change; a bundle waiting switched off is
    // switched on by the change.
    void createInfoUndo(CFMutableDictionaryRef* outInfo) override;
    bool supportsOpacity() const override { return false; }
    void beginChange(VXCoreStackPaneItemDesc* desc) override;
    void setParamInt(VXCoreStackPaneItemDesc* desc, int value) override;
    void updateBlendingWidget(VXCoreStackPaneItemDesc* desc) override;
    // The import entry of the camera-profile list runs the import; any
    // other choice is the base commit (one entry).
    void commitComboChange(QComboBox* combo) override;
    // Asks for an RGB input or display profile and copies it into the custom
    // camera-profile folder under a free name (a file there is never
    // replaced: "Name 1.icc"); answers the copy's file name, or nothing
    // (cancelled or refused, with a message in words).
    QString importCameraProfile();
    // The camera-profile list: the standard profile, our looks, the custom
    // profiles, the import entry and the linear rendering.
    void rebuildCameraProfiles();
    static QString importText() { return tr("Import..."); }

    static QByteArray bindingTable();
    const Form& form() const { return *mForm; }
    VXCoreStackBundleColorTone* toneBundle() const { return mToneBundle; }
    // The white-balance presets in the combo's order.
    static QStringList whiteBalanceNames();

public slots:
    void onAutoToneSelected(QAbstractButton* button);
    void onAutoTone(int mode);
    void onAutoToneFadeSliderChanging(int value);
    void onAutoToneFadeSliderChanged(int value);
    void onAutoToneFadeSliderDoubleClicked();
    void onAutoColorButtonClicked();
    void onGrayDropperClickedSlot();
    void onKelvinButtonClicked();
    void oneShotToolSessionComplete();
    void centerPointChanging(float x, float y);
    void centerPointChanged(float x, float y);
    void aboutToShowWBPopup();
    void aboutToShowCameraProfilePopup();

protected:
    ~VXCoreStackPaneColorTone() override;
    void didChangeItem(VXCoreStackPaneItemDesc* desc) override;

private:
    void applyAutoColor();
    void configureTemperatureTint();
    void fallBackToCustom();
    void connectShortcuts();
    void activateSliderByShortcut(TessolHSliderEditWidgetBase* slider, QShortcut* shortcut);
    // Ends a grey pick that did not finish: the bundle goes back to the
    // settings from before the pick and the open command is dropped.
    void dropPendingPick();
    void updateCameraProfileEnabled();

    Form* mForm = nullptr;
    QAbstractButton* mToneModeButtons[3] = {nullptr, nullptr, nullptr};
    VXCoreStackBundleColorTone* mToneBundle = nullptr;
    bool mSavedToneValid = false;
    float mSavedTone[7] = {0, 0, 0, 0, 0, 0, 0};
    bool mSavedColorValid = false;
    int mSavedWhiteBalance = 0;
    float mSavedTemperature = 0;
    float mSavedTint = 0;
    VXCoreStackCmdBundleChange* mPendingChange = nullptr;
    bool mPendingIsPick = false;
    bool mPopupCustomWB = false;
    float mPopupTemperature = 0;
    float mPopupTint = 0;
    int mPopupWhiteBalance = 0;
    bool mPopupCaptured = false;
    bool mPickConnected = false;
    QList<QMetaObject::Connection> mPickConnections;
    QList<QMetaObject::Connection> mShortcutConnections;
    // The keyboard the last slider shortcut gave (one at a time).
    QPointer<VXShortcutSliderEventFilter> mShortcutFilter;
};
