#pragma once
// The plain "Black & White" pane of the plain black-and-white bundle
// (VXCoreStackBundleBlackAndWhite: colour response and film grain): the
// "Green", "Yellow", "Red" and "Infrared" styles and the style menu, six
// colour-response sliders with their Auto button and the target-brightness
// drag on the photo (the magic dropper), then the film, its amount and size.
//
// Auto on remembers the six responses and off by hand gives them back, one
// entry each; a committed change of a response while automatic (the bundle
// still holding its recorded automatic settings) leaves automatic mode with
// no entry of its own. A target-brightness drag is one entry that keeps the
// dragged range in "BlackAndWhiteColorResponseIndex"; a session ended
// before the drag's end (Escape, another tool or session, the pane going)
// puts the responses back and records nothing.

#include <QList>
#include <QMetaObject>
#include <QPointF>

#include "vxcorestackpane.h"
#include "vxeffectspaneautomemory.h"
#include "vxeffectspaneedit.h"

class QFormLayout;
class QHBoxLayout;
class TessolButton;
class TessolComboBox;
class TessolGradientSteppedHSliderEditWidget;
class TessolHSliderEditWidget;
class TessolLabel;
class TessolToolButton;
class TessolToolButtonItem;
class VXCoreStackBundleBlackAndWhite;

class VXCoreStackPaneBlackAndWhite : public VXCoreStackPane {
    Q_OBJECT
public:
    struct Form {
        QFormLayout* formLayout = nullptr;
        TessolToolButtonGroup* styleGroupWidget = nullptr;
        QHBoxLayout* horizontalLayout = nullptr;
        TessolToolButtonItem* greenButton = nullptr;
        TessolToolButtonItem* yellowButton = nullptr;
        TessolToolButtonItem* redButton = nullptr;
        TessolToolButtonItem* infraredButton = nullptr;
        TessolToolButtonItem* moreButton = nullptr;
        QWidget* widget_3 = nullptr;
        TessolToolButton* dropButton = nullptr;
        TessolLabel* mLabel_6 = nullptr;
        TessolButton* autoButton = nullptr;
        // Red, yellow, green, aqua, blue, magenta.
        TessolGradientSteppedHSliderEditWidget* responseSliders[6] = {};
        TessolLabel* filmGrainLabel = nullptr;
        TessolLabel* filmLabel = nullptr;
        TessolComboBox* filmGrainComboBox = nullptr;
        TessolHSliderEditWidget* amountSlider = nullptr;
        TessolHSliderEditWidget* sizeSlider = nullptr;
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
    };

    // The tool number of the photo's magic dropper.
    static constexpr int kMagicDropperTool = 13;

    explicit VXCoreStackPaneBlackAndWhite(QWidget* parent = nullptr);
    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    VXResult rebind(const VXCoreStackPaneBindInfo& info) override;
    VXResult updateFromBundle() override;
    static QByteArray bindingTable();
    const Form& form() const { return *mForm; }
    bool targetSessionActive() const { return !mToolConnections.isEmpty(); }

public slots:
    void onAutoButtonClicked();
    void onTargetBrightnessButtonClicked();
    void targetBrightnessChangedSlot(int channel);
    void targetBrightnessChangingSlot(QPointF current, int channel, QPointF anchor);
    void clearTargetBrightnessButton();

protected:
    ~VXCoreStackPaneBlackAndWhite() override;
    void didChangeItem(VXCoreStackPaneItemDesc* desc) override;

private:
    VXCoreStackBundleBlackAndWhite* bwBundle() const;
    QObject* dropperTool() const;
    void updateFilmGrainEnabled();
    // Ends the session: an unfinished drag is given up.
    void endSession();

    Form* mForm = nullptr;
    VXEffectsPaneEdit mEdit{this};
    VXEffectsPaneAutoMemory mResponseMemory;
    int mDragChannel = -1;
    QList<QMetaObject::Connection> mToolConnections;
};
