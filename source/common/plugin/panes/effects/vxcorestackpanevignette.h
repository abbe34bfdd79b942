#pragma once
// The "Vignette" pane of the vignette bundle: brightness, size, feather,
// roundness and highlights of the darkened (or lightened) border, the type,
// its centre placed on the photo with the centering tool, and Fit to
// Canvas. Highlights are offered only for a darkening "Priority" vignette.
// A centre drag is one entry; a session ended before the release (Escape,
// another tool, another session) puts the centre back and records nothing.
// Choosing Fit to Canvas by hand stops the bundle's own fitting.

#include "vxcorestackpane.h"
#include "vxeffectspaneedit.h"

class QFormLayout;
class QFrame;
class QHBoxLayout;
class TessolCenteringToolButton;
class TessolCheckBox;
class TessolComboBox;
class TessolHSliderEditWidget;
class TessolLabel;
class TessolToolButtonItem;

class VXCoreStackPaneVignette : public VXCoreStackPane {
    Q_OBJECT
public:
    struct Form {
        QFormLayout* formLayout = nullptr;
        TessolToolButtonGroup* styleGroupWidget = nullptr;
        QHBoxLayout* horizontalLayout_2 = nullptr;
        TessolToolButtonItem* subtleButton = nullptr;
        TessolToolButtonItem* strongButton = nullptr;
        TessolToolButtonItem* bigSoftyButton = nullptr;
        TessolToolButtonItem* edgesButton = nullptr;
        TessolToolButtonItem* moreButton = nullptr;
        QFrame* line = nullptr;
        TessolHSliderEditWidget* brightnessSlider = nullptr;
        TessolHSliderEditWidget* sizeSlider = nullptr;
        TessolHSliderEditWidget* featherSlider = nullptr;
        TessolHSliderEditWidget* roundnessSlider = nullptr;
        TessolHSliderEditWidget* highlightsSlider = nullptr;
        QWidget* widget_2 = nullptr;
        QHBoxLayout* horizontalLayout_3 = nullptr;
        TessolLabel* typeLabel = nullptr;
        TessolComboBox* typeComboBox = nullptr;
        QWidget* widget = nullptr;
        QHBoxLayout* horizontalLayout = nullptr;
        TessolCenteringToolButton* centerButton = nullptr;
        TessolCheckBox* cbFitToCanvas = nullptr;
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
    };

    // The centering tool of the module's palette.
    static constexpr int kCenteringTool = 10;
    // The "Priority" type: the only one with highlights.
    static constexpr int kPriority = 4;

    explicit VXCoreStackPaneVignette(QWidget* parent = nullptr);

    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    VXResult rebind(const VXCoreStackPaneBindInfo& info) override;
    VXResult updateFromBundle() override;
    void updateHeaderThumbnail() override;
    static QByteArray bindingTable();
    const Form& form() const { return *mForm; }
    bool centeringSessionActive() const { return mCentering.isRunning(); }

public slots:
    void onCenteringPointChanging(float x, float y);
    void onCenteringPointChanged(float x, float y);
    void onBrightnessChanged(int value);
    void onBlendModeChanged(int index);

protected:
    ~VXCoreStackPaneVignette() override;
    void checkboxChanged(VXCoreStackPaneItemDesc* desc, bool checked) override;

private:
    VXCoreStackItem* vignetteItem() const;
    int blendMode() const;
    float brightness() const;
    void refreshFitToCanvas();
    bool writeCenter(float x, float y);
    void setHighlightsEnabled(int mode, float brightness);

    Form* mForm = nullptr;
    VXEffectsPaneEdit mCenterEdit{this};
    // After the edit: the session goes first, and the edit's open command with it.
    VXEffectsPaneSession mCentering{
        this,
        &mCenterEdit,
        kCenteringTool,
        {{"centerPointChanging(float,float)", "onCenteringPointChanging(float,float)"},
         {"centerPointChanged(float,float)", "onCenteringPointChanged(float,float)"}}};
};
