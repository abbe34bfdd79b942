#pragma once
// The "Channel Mixer" pane: the output channel (red, green or blue) and how
// much of the red, green and blue sources and a constant make it, each
// -200 ... 200 %, with the "IR Swap", "BW Infrared" and "Vivid Blue" styles
// and the style menu. Choosing the channel only shows its row; a slider's
// label held shows the channel's own default (its own source 100 %, the
// others and the constant 0) and a double-click sets it.

#include <array>

#include "vxcorestackpane.h"
#include "vxeffectspaneedit.h"

class QFormLayout;
class QFrame;
class QHBoxLayout;
class TessolButton;
class TessolHSliderEditWidget;
class TessolLabel;
class TessolToolButtonItem;

class VXCoreStackPaneChannelMixer : public VXCoreStackPane {
    Q_OBJECT
public:
    struct Form {
        QFormLayout* formLayout = nullptr;
        TessolToolButtonGroup* styleGroupWidget = nullptr;
        QHBoxLayout* horizontalLayout = nullptr;
        TessolToolButtonItem* irSwapButton = nullptr;
        TessolToolButtonItem* bwInfraredButton = nullptr;
        TessolToolButtonItem* vividBlueButton = nullptr;
        TessolToolButtonItem* moreButton = nullptr;
        QFrame* line1 = nullptr;
        QWidget* channelWidget = nullptr;
        QHBoxLayout* channelLayout = nullptr;
        TessolLabel* channelLabel = nullptr;
        TessolButton* redChannelButton = nullptr;
        TessolButton* greenChannelButton = nullptr;
        TessolButton* blueChannelButton = nullptr;
        TessolHSliderEditWidget* redSlider = nullptr;
        TessolHSliderEditWidget* greenSlider = nullptr;
        TessolHSliderEditWidget* blueSlider = nullptr;
        TessolHSliderEditWidget* constantSlider = nullptr;
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
    };

    explicit VXCoreStackPaneChannelMixer(QWidget* parent = nullptr);

    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    VXResult rebind(const VXCoreStackPaneBindInfo& info) override;
    VXResult updateFromBundle() override;
    static QByteArray bindingTable();
    const Form& form() const { return *mForm; }
    // The output channel shown (0 red, 1 green, 2 blue).
    int channel() const;
    // Shows another output channel's row; records and renders nothing.
    void setChannel(int channel);

protected:
    ~VXCoreStackPaneChannelMixer() override;

private:
    VXCoreStackItem* mixerItem() const;
    std::array<TessolHSliderEditWidget*, 4> sliders() const;
    void writeCell(int source, int percent);
    QString cellName(int source) const;

    Form* mForm = nullptr;
    VXEffectsPaneEdit mEdit{this};
    int mChannel = 0;
};
