#pragma once
// The "Portrait" pane: one face of the photo (a face-retouch bundle of the
// portrait group), in three sections, each with its on/off box and a reset:
// the skin (blemishes, smoothing, shine and the range of colours taken as
// skin), the eyes (brightness, whitening) and the mouth (teeth whitening,
// lip vibrance). Every slider move, box and reset is one entry. The eye and
// mouth tool buttons hand the face to the module's face tool for one
// session, in which the eyes or the mouth corners are clicked on the photo;
// switching the eyes or the mouth on before they are placed starts it.

#include "vxcorestackpane.h"
#include "vxeffectspaneedit.h"

class QFormLayout;
class QHBoxLayout;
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
        QWidget* widget_2 = nullptr;
        QHBoxLayout* horizontalLayout_1 = nullptr;
        TessolCheckBox* skinCheckBox = nullptr;
        TessolResetToolButton* skinResetButton = nullptr;
        TessolHSliderEditWidget* blemishesSlider = nullptr;
        TessolHSliderEditWidget* smoothingSlider = nullptr;
        TessolHSliderEditWidget* shineSlider = nullptr;
        TessolHSliderEditWidget* skinColorRangeSlider = nullptr;
        QWidget* widget = nullptr;
        QHBoxLayout* horizontalLayout_3 = nullptr;
        TessolCheckBox* eyesCheckBox = nullptr;
        TessolToolButton* eyeToolButton = nullptr;
        TessolResetToolButton* eyesResetButton = nullptr;
        TessolHSliderEditWidget* eyeBrightnessSlider = nullptr;
        TessolHSliderEditWidget* eyeWhiteningSlider = nullptr;
        QWidget* widget_4 = nullptr;
        QHBoxLayout* horizontalLayout_4 = nullptr;
        TessolCheckBox* mouthCheckBox = nullptr;
        TessolToolButton* mouthToolButton = nullptr;
        TessolResetToolButton* mouthResetButton = nullptr;
        TessolHSliderEditWidget* mouthWhiteningSlider = nullptr;
        TessolHSliderEditWidget* vibranceSlider = nullptr;
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
    };

    explicit VXCoreStackPanePortrait(QWidget* parent = nullptr);
    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    VXResult rebind(const VXCoreStackPaneBindInfo& info) override;
    VXResult updateFromBundle() override;
    bool supportsMasking() const override { return true; }
    static QByteArray bindingTable();
    const Form& form() const { return *mForm; }

    // The keys each section's reset puts back to their defaults.
    enum Section { kSkin, kEyes, kMouth };
    static QList<const char*> sectionKeys(Section section);

public slots:
    void onSkinResetButton();
    void onEyesResetButton();
    void onMouthResetButton();
    void onEyesCheckBox();
    void onMouthCheckBox();
    void onEyeToolButtonClicked(bool checked);
    void onMouthToolButtonClicked(bool checked);
    // The face tool's session ended (Escape, another tool, another session).
    void onClearOneShotToolSession();
    // The face tool placed an eye or a mouth corner.
    void onFaceFeaturesAdded();

protected:
    ~VXCoreStackPanePortrait() override;

private:
    VXCoreStackItem* filter() const;
    void enableControls();
    void resetSection(Section section);
    // Part 1 the eyes, 2 the mouth.
    void startFaceTool(int part);
    void endFaceSession(bool endEdit);

    Form* mForm = nullptr;
    VXEffectsPaneEdit mEdit{this};
    QList<QMetaObject::Connection> mSession;
};
