#pragma once
// The "HDR Look" pane: tonal compression, detail, clarity, highlights,
// shadows, vibrance, glow and grunge of the HDR-look bundle, with the
// "Natural", "Surreal" and "Glow" styles and the style menu. A bundle with
// the HDR-merge mark (the merge dialog's) gets fewer controls: no
// highlights, shadows and vibrance, no blending and no opacity.

#include "vxcorestackpane.h"

class QFormLayout;
class QFrame;
class QHBoxLayout;
class TessolGradientHSliderEditWidget;
class TessolHSliderEditWidget;
class TessolToolButtonItem;

class VXCoreStackPaneHDRLook : public VXCoreStackPane {
    Q_OBJECT
public:
    struct Form {
        QFormLayout* formLayout = nullptr;
        TessolToolButtonGroup* styleGroupWidget = nullptr;
        QHBoxLayout* horizontalLayout = nullptr;
        TessolToolButtonItem* naturalButton = nullptr;
        TessolToolButtonItem* surrealButton = nullptr;
        TessolToolButtonItem* glowButton = nullptr;
        TessolToolButtonItem* moreButton = nullptr;
        QFrame* line1 = nullptr;
        TessolHSliderEditWidget* compressionSlider = nullptr;
        TessolHSliderEditWidget* detailSlider = nullptr;
        TessolHSliderEditWidget* claritySlider = nullptr;
        QFrame* line2 = nullptr;
        TessolGradientHSliderEditWidget* highlightsSlider = nullptr;
        TessolGradientHSliderEditWidget* shadowsSlider = nullptr;
        QFrame* line3 = nullptr;
        TessolGradientHSliderEditWidget* vibranceSlider = nullptr;
        TessolHSliderEditWidget* glowSlider = nullptr;
        TessolHSliderEditWidget* grungeSlider = nullptr;
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
    };

    explicit VXCoreStackPaneHDRLook(QWidget* parent = nullptr);

    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    VXResult rebind(const VXCoreStackPaneBindInfo& info) override;
    bool supportsBlending() const override;
    bool supportsOpacity() const override { return supportsBlending(); }
    static QByteArray bindingTable();
    const Form& form() const { return *mForm; }

protected:
    ~VXCoreStackPaneHDRLook() override;

    Form* mForm = nullptr;
};
