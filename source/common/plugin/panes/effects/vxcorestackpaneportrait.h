#pragma once
// The "Portrait" pane: one face of the photo (a face-retouch bundle of the
// portrait group), in four sections, each with its on/off box and a reset:
// the skin (the retouch's strength, and under "Details" its method with the
// method's own sliders and the range of colours taken as skin), the face
// (brightness, slimming, each eye's size once the eye is placed), the eyes
// (brightness, whitening) and the mouth (teeth whitening unless the mouth
// was placed closed, lip vibrance). Every slider move, box, choice and reset
// is one entry. Above them the face's style: a menu of styles (the
// default one, "Natural", shown as "Default") and the "Auto" button that
// puts the face in the default style; a style never carries a face's places,
// skin colour or mask. The eye and
// mouth tool buttons hand the face to the module's face tool for one
// session, in which the eyes or the mouth corners are clicked on the photo;
// switching the eyes or the mouth on before they are placed starts it.

#include "vx/framework/VXCoreStackPortrait.h"
#include "vxcorestackpane.h"
#include "vxeffectspaneedit.h"

class QFormLayout;
class QHBoxLayout;
class TessolAdvancedWidget;
class TessolComboBox;
class TessolButton;
class TessolLabel;
class TessolMenu;
class TessolPopupMenuButton;
class TessolCheckBox;
class TessolHSliderEditWidget;
class TessolResetToolButton;
class TessolToolButton;
class VXCoreStackItem;

class VXCoreStackPanePortrait : public VXCoreStackPane {
    Q_OBJECT
public:
    struct Form {
        QFormLayout* formLayout = nullptr;
        QWidget* autoColorWidget = nullptr;
        QHBoxLayout* hLayoutAutoTone_2 = nullptr;
        TessolLabel* styleLabel = nullptr;
        TessolPopupMenuButton* styleMenuPopup = nullptr;
        TessolButton* btnAutoStyle = nullptr;
        QWidget* widget_2 = nullptr;
        QHBoxLayout* horizontalLayout_1 = nullptr;
        TessolCheckBox* skinCheckBox = nullptr;
        TessolResetToolButton* skinResetButton = nullptr;
        TessolHSliderEditWidget* amountSlider = nullptr;
        TessolAdvancedWidget* detailsAdvancedWidget = nullptr;
        QWidget* widget_5 = nullptr;
        QHBoxLayout* horizontalLayout_2 = nullptr;
        TessolLabel* methodLabel = nullptr;
        TessolComboBox* methodComboBox = nullptr;
        TessolHSliderEditWidget* blemishesSlider = nullptr;
        TessolHSliderEditWidget* radiusHiSlider = nullptr;
        TessolHSliderEditWidget* radiusLoSlider = nullptr;
        TessolHSliderEditWidget* smoothingSlider = nullptr;
        TessolHSliderEditWidget* textureSlider = nullptr;
        TessolHSliderEditWidget* shineSlider = nullptr;
        TessolHSliderEditWidget* evennessSlider = nullptr;
        TessolHSliderEditWidget* skinColorRangeSlider = nullptr;
        QWidget* widget_3 = nullptr;
        QHBoxLayout* horizontalLayout_5 = nullptr;
        TessolCheckBox* faceCheckBox = nullptr;
        TessolToolButton* faceToolButton = nullptr;
        TessolResetToolButton* faceResetButton = nullptr;
        TessolHSliderEditWidget* fillLightSlider = nullptr;
        TessolHSliderEditWidget* slimFaceSlider = nullptr;
        TessolHSliderEditWidget* rightEyeSizeSlider = nullptr;
        TessolHSliderEditWidget* leftEyeSizeSlider = nullptr;
        QWidget* widget = nullptr;
        QHBoxLayout* horizontalLayout_3 = nullptr;
        TessolCheckBox* eyesCheckBox = nullptr;
        TessolToolButton* eyeToolButton = nullptr;
        TessolResetToolButton* eyesResetButton = nullptr;
        TessolHSliderEditWidget* eyeBrightnessSlider = nullptr;
        TessolHSliderEditWidget* eyeWhiteningSlider = nullptr;
        TessolHSliderEditWidget* detailSlider = nullptr;
        TessolHSliderEditWidget* darkCirclesSlider = nullptr;
        TessolHSliderEditWidget* browEnhanceSlider = nullptr;
        TessolCheckBox* redEyeRemovalCheckBox = nullptr;
        QWidget* widget_4 = nullptr;
        QHBoxLayout* horizontalLayout_4 = nullptr;
        TessolCheckBox* mouthCheckBox = nullptr;
        TessolToolButton* mouthToolButton = nullptr;
        TessolResetToolButton* mouthResetButton = nullptr;
        TessolHSliderEditWidget* mouthWhiteningSlider = nullptr;
        TessolHSliderEditWidget* vibranceSlider = nullptr;
        TessolHSliderEditWidget* brightnessSlider = nullptr;
        TessolHSliderEditWidget* hueSlider = nullptr;
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
    };

    explicit VXCoreStackPanePortrait(QWidget* parent = nullptr);
    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    VXResult rebind(const VXCoreStackPaneBindInfo& info) override;
    VXResult updateFromBundle() override;
    bool supportsMasking() const override { return true; }
    TessolToolButtonMenu styleList() override;
    CFMutableDictionaryRef applyPreset(VXNDPresetWrapper* style) override;
    void onStyleUpdateButtonTextIfModified(VXCoreStackPaneItemDesc* desc = nullptr) override;
    void onResetClicked() override;
    // The style the face starts in, and its identifier once the menu knew it.
    static QString defaultStyleName() { return VXCoreStackBundlePortrait::defaultStyleName(); }
    const QString& defaultStyleID() const { return mDefaultStyleID; }
    // The face in its default style, unchanged since.
    bool isAutoDefault() const;
    TessolMenu* menu() const { return mStyleMenu; }
    // A style's settings made fit for this face: the face's places, skin
    // colour and mask are the face's own, whatever the style was saved from.
    static void fixUpStyle(CFMutableDictionaryRef style, const VXCoreStackBundle* face);
    static QByteArray bindingTable();
    const Form& form() const { return *mForm; }

    // The keys each section's reset puts back to their defaults.
    enum Section { kSkin, kEyes, kMouth, kFace };
    static QList<const char*> sectionKeys(Section section);

public slots:
    // The style shown on the styles menu button ("Default" for the face's
    // default style), marked when the face no longer matches it.
    void onUpdateSelectedStyle(const QString& styleID, const QString& styleName, bool modified) override;
    void onAutoStyleButton();
    void setAutoStyleButton();
    void onAboutToShowStylesMenu();
    void onAboutToHideStylesMenu();
    void onTriggeredStylesMenu(QAction* action);
    void onSkinResetButton();
    void onFaceResetButton();
    void onDetailsExpandedChanged(bool expanded);
    void onEyesResetButton();
    void onMouthResetButton();
    void onEyesCheckBox();
    void onMouthCheckBox();
    void onFaceToolButtonClicked(bool checked);
    void onEyeToolButtonClicked(bool checked);
    void onMouthToolButtonClicked(bool checked);
    // The face tool's session ended (Escape, another tool, another session).
    void onClearOneShotToolSession();
    // The face tool placed an eye or a mouth corner.
    void onFaceFeaturesAdded();

protected:
    ~VXCoreStackPanePortrait() override;
    // The skin's range slider pressed or its field focused shows the skin
    // selection on the preview (as the skin-retouching pane does).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showSkinView(bool on);
    // The face's item that keeps `key` (null without a bundle).
    VXCoreStackItem* filter(const char* key) const;
    void enableControls();
    void showSkinControls();
    void resetSection(Section section);
    // Part 0 the face box, 1 the eyes, 2 the mouth.
    void startFaceTool(int part);
    void endFaceSession(bool endEdit);
    void stopFaceTool();

    Form* mForm = nullptr;
    VXEffectsPaneEdit mEdit{this};
    QList<QMetaObject::Connection> mSession;
    bool mDetailsExpanded = false;
    TessolMenu* mStyleMenu = nullptr;
    QString mDefaultStyleID, mCheckedStyleID;
};
