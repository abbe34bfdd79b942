#pragma once
// The "Color Adjustment" pane: one of eight colour ranges (red ... magenta)
// at a time, its range width, hue shift, saturation and brightness, and the
// target-colour tool: with its button on, a press on the photo picks the
// range of the pressed colour and a horizontal drag raises or lowers that
// range's hue, saturation or brightness (the combo names which), as one
// history entry. The selected range lives in the filter
// ("ColorEnhancerColorIndex"), so undoing a drag brings back the range that
// was selected before it; choosing a range is no history entry.

#include <QList>
#include <QMetaObject>
#include <QPointF>

#include "vxcorestackpane.h"
#include "vxeffectspaneedit.h"

class QAbstractButton;
class QButtonGroup;
class QFormLayout;
class QFrame;
class QHBoxLayout;
class TessolColorButton;
class TessolComboBox;
class TessolDropperToolButton;
class TessolGradientSteppedHSliderEditWidget;
class TessolLabel;
class TessolSteppedHSliderEditWidget;
class TessolToolButtonGroup;
class TessolToolButtonItem;

class VXCoreStackPaneColorAdjustment : public VXCoreStackPane {
    Q_OBJECT
public:
    struct Form {
        QFormLayout* formLayout = nullptr;
        // The style row (the pane's own; a pane built on this one that has
        // its own styles leaves it out, and these stay null).
        TessolToolButtonGroup* styleGroupWidget = nullptr;
        TessolToolButtonItem* greenButton = nullptr;
        TessolToolButtonItem* yellowButton = nullptr;
        TessolToolButtonItem* redButton = nullptr;
        TessolToolButtonItem* infraredButton = nullptr;
        TessolToolButtonItem* moreButton = nullptr;
        QWidget* widget_4 = nullptr;
        QWidget* widget_3 = nullptr;
        TessolColorButton* colorButtons[8] = {};
        QButtonGroup* btnGroupColor = nullptr;
        TessolLabel* labelColorName = nullptr;
        TessolSteppedHSliderEditWidget* rangeSlider = nullptr;
        TessolGradientSteppedHSliderEditWidget* hueSlider = nullptr;
        TessolGradientSteppedHSliderEditWidget* satSlider = nullptr;
        TessolGradientSteppedHSliderEditWidget* brightnessSlider = nullptr;
        QWidget* widget = nullptr;
        TessolDropperToolButton* btnDropper = nullptr;
        TessolComboBox* comboHSB = nullptr;
        void setupUi(VXCoreStackPane* pane, bool styles = true);
        void retranslateUi(VXCoreStackPane* pane);
    };

    // One colour range: its number in the filter, its name and the colours
    // of its hue and saturation gradients.
    struct ColorRangeEntry {
        int index;
        const char* name;
        QColor hueStartColor, hueEndColor, satStartColor, satEndColor;
    };
    static const ColorRangeEntry* colorRanges(); // eight, red first
    // The magic dropper's tool number.
    static constexpr int kMagicDropperTool = 13;
    // A drag step adds (pointer x - anchor x) / kDragScale to the value.
    static constexpr double kDragScale = 100000.0;

    explicit VXCoreStackPaneColorAdjustment(QWidget* parent = nullptr);

    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    VXResult rebind(const VXCoreStackPaneBindInfo& info) override;
    VXResult updateFromBundle() override;
    // The ranges' sliders and the style row.
    static QByteArray bindingTable();
    const Form& form() const { return *mForm; }
    // The range "ColorEnhancerColorIndex" selects (-1 without a bundle).
    int selectedRange() const;
    bool targetToolArmed() const { return !mToolConnections.isEmpty(); }

public slots:
    void colorSelected(QAbstractButton* button);
    void targetBrightnessButtonClicked();
    void targetBrightnessChangingSlot(QPointF current, int range, QPointF anchor);
    void targetBrightnessChangedSlot(int range);
    void clearTargetBrightnessButton();

protected:
    // `styles`: with the pane's own style row (Foliage, Fall, Desert, Sky).
    VXCoreStackPaneColorAdjustment(QWidget* parent, bool styles);
    ~VXCoreStackPaneColorAdjustment() override;
    // The table setup binds (a pane that adds controls above the ranges
    // binds them with the ranges').
    virtual QByteArray paneBindingTable() const { return bindingTable(); }
    // After a drag was pushed as one entry.
    virtual void dragCommitted() {}
    VXCoreStackItem* colorItem() const;
    Form* mForm = nullptr;
    VXEffectsPaneEdit mEdit{this};

private:
    QObject* dropperTool() const;
    // Ends a drag that has its value written: pushes it as one entry.
    void finishDrag();

    QByteArray mDragKey; // the parameter a running drag changes
    QList<QMetaObject::Connection> mToolConnections;
};
