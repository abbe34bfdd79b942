#pragma once
// The "Color Balance" pane: a tint (hue 0 ... 360, amount 0 ... 100) and a
// brightness (-100 ... 100) for each of the shadows, midtones and
// highlights, one range shown at a time beside a swatch of its tint, with
// the "Warm Cool", "Watermelon" and "Seafoam Shadows" styles and the style
// menu. Choosing a range only shows its row; the swatch only displays.

#include <array>

#include "vxcorestackpane.h"
#include "vxeffectspaneedit.h"

class QFormLayout;
class QFrame;
class QHBoxLayout;
class TessolButton;
class TessolColorButton;
class TessolGradientHSliderEditWidget;
class TessolHSliderEditWidget;
class TessolHSliderEditWidgetBase;
class TessolLabel;
class TessolToolButtonItem;

class VXCoreStackPaneColorBalance : public VXCoreStackPane {
    Q_OBJECT
public:
    struct Form {
        QFormLayout* formLayout = nullptr;
        TessolToolButtonGroup* styleGroupWidget = nullptr;
        QHBoxLayout* horizontalLayout = nullptr;
        TessolToolButtonItem* warmCoolButton = nullptr;
        TessolToolButtonItem* watermelonButton = nullptr;
        TessolToolButtonItem* seafoamButton = nullptr;
        TessolToolButtonItem* moreButton = nullptr;
        QFrame* line1 = nullptr;
        QWidget* rangeWidget = nullptr;
        QHBoxLayout* rangeLayout = nullptr;
        TessolButton* shadowsButton = nullptr;
        TessolButton* midtonesButton = nullptr;
        TessolButton* highlightsButton = nullptr;
        TessolColorButton* swatchButton = nullptr;
        TessolGradientHSliderEditWidget* hueSlider = nullptr;
        TessolHSliderEditWidget* amountSlider = nullptr;
        TessolGradientHSliderEditWidget* brightnessSlider = nullptr;
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
    };

    // The ranges as the filter's settings order them.
    enum Range { kHighlights = 0, kMidtones = 1, kShadows = 2 };

    explicit VXCoreStackPaneColorBalance(QWidget* parent = nullptr);

    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    VXResult rebind(const VXCoreStackPaneBindInfo& info) override;
    VXResult updateFromBundle() override;
    static QByteArray bindingTable();
    const Form& form() const { return *mForm; }
    int range() const { return mRange; }
    // Shows another range's row; records and renders nothing.
    void setRange(int range);
    // The tint a range's hue and amount give, as the swatch shows it.
    static QColor swatchColor(float hue, float amount);

protected:
    ~VXCoreStackPaneColorBalance() override;

private:
    VXCoreStackItem* balanceItem() const;
    std::array<TessolHSliderEditWidgetBase*, 3> sliders() const;
    void writeValue(int which, int position);
    QString valueName(int which) const;

    Form* mForm = nullptr;
    VXEffectsPaneEdit mEdit{this};
    int mRange = kShadows;
};
