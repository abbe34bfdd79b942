#pragma once
// The "Blur" pane of the blur bundle: the blur type (Gaussian, motion,
// radial, surface, box; exactly one of the bundle's five filters is on)
// with only that type's sliders shown, the "Normal", "Radial", "Motion"
// and "Surface" styles and the style menu, and for the radial type its
// centre placed on the photo with the centering tool. A type change and a
// centre drag are one entry each; a session ended mid-drag (Escape,
// another tool, another session) puts the centre back and records nothing.

#include <QList>
#include <QMetaObject>

#include "vxcorestackpane.h"
#include "vxeffectspaneedit.h"

class QFormLayout;
class QFrame;
class QHBoxLayout;
class QVBoxLayout;
class TessolCenteringToolButton;
class TessolComboBox;
class TessolHSliderEditWidget;
class TessolLabel;
class TessolToolButtonItem;
class VXCoreStackBundleBlur;

class VXCoreStackPaneBlur : public VXCoreStackPane {
    Q_OBJECT
public:
    struct Form {
        QVBoxLayout* paneLayout = nullptr;
        TessolToolButtonGroup* styleGroupWidget = nullptr;
        QHBoxLayout* horizontalLayout = nullptr;
        TessolToolButtonItem* typeGaussianButton = nullptr;
        TessolToolButtonItem* typeRadialButton = nullptr;
        TessolToolButtonItem* typeMotionButton = nullptr;
        TessolToolButtonItem* typeSurfaceButton = nullptr;
        TessolToolButtonItem* moreButton = nullptr;
        QWidget* typeWidget = nullptr;
        QFrame* line2 = nullptr;
        TessolLabel* typeLabel = nullptr;
        TessolComboBox* typeComboBox = nullptr;
        QWidget* gbWidget = nullptr;
        TessolHSliderEditWidget* gbAmountSlider = nullptr;
        QWidget* mbWidget = nullptr;
        TessolHSliderEditWidget* mbDistanceSlider = nullptr;
        TessolHSliderEditWidget* mbAngleSlider = nullptr;
        TessolHSliderEditWidget* mbSmoothingSlider = nullptr;
        QWidget* rbWidget = nullptr;
        TessolHSliderEditWidget* rbAmountSlider = nullptr;
        TessolHSliderEditWidget* rbQualitySlider = nullptr;
        TessolHSliderEditWidget* rbSmoothingSlider = nullptr;
        QWidget* sbWidget = nullptr;
        TessolHSliderEditWidget* sbAmountSlider = nullptr;
        TessolHSliderEditWidget* sbThresholdSlider = nullptr;
        QWidget* bbWidget = nullptr;
        TessolHSliderEditWidget* bbAmountSlider = nullptr;
        QWidget* rbCenteringWidget = nullptr;
        TessolCenteringToolButton* rbCenterButton = nullptr;
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
    };

    // The centering tool of the module's palette.
    static constexpr int kCenteringTool = 10;

    explicit VXCoreStackPaneBlur(QWidget* parent = nullptr);

    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    VXResult rebind(const VXCoreStackPaneBindInfo& info) override;
    VXResult updateFromBundle() override;
    static QByteArray bindingTable();
    const Form& form() const { return *mForm; }
    // The type the bundle's enabled filters give (0 when none is on).
    int blurType() const;
    // Shows that type's group of controls only; other values change nothing.
    void updateTypeWidgets(int type);
    bool centeringSessionActive() const { return !mSessionConnections.isEmpty(); }

public slots:
    void onTypeComboBoxCurrentIndexChanged(int index);
    void onCenteringButtonClicked(bool checked);
    void onCenteringPointChanging(float x, float y);
    void onCenteringPointChanged(float x, float y);
    void onClearOneShotToolSession();

protected:
    ~VXCoreStackPaneBlur() override;

private:
    VXCoreStackBundleBlur* blurBundle() const;
    void endSession();

    Form* mForm = nullptr;
    VXEffectsPaneEdit mCenterEdit{this};
    QList<QMetaObject::Connection> mSessionConnections;
};
