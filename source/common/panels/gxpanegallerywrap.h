#pragma once
// The gallery-wrap pane: wings around the photo for a canvas print. The
// wrap type, the wings' thickness and its unit, and an overlay colour with
// its opacity; the header's switch turns gallery wrap on or off. Every
// change is a bracketed message to the resize controller; the resize view
// writes the model back through the setters.

#include "vxcorestackpane.h"

class QFormLayout;
class QFrame;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class GXModel;
class GXPaneController;
class GXTypedRange;
class TessolCheckBox;
class TessolComboBox;
class TessolDoubleLineEdit;
class TessolHSliderEditWidget;
class TessolLabel;

class GXPaneGalleryWrap : public VXCoreStackPane {
    Q_OBJECT
public:
    struct Form {
        QVBoxLayout* verticalLayout = nullptr;
        QWidget* typeWidget = nullptr;
        QFormLayout* formLayout = nullptr;
        QWidget* widget = nullptr;
        TessolLabel* typeLabel = nullptr;
        TessolComboBox* typeComboBox = nullptr;
        QWidget* thicknessWidget = nullptr;
        TessolLabel* thicknessLabel = nullptr;
        TessolDoubleLineEdit* thicknessEdit = nullptr;
        TessolComboBox* thicknessComboBox = nullptr;
        QFrame* line = nullptr;
        QWidget* wrapOverlayWidget = nullptr;
        QFormLayout* formLayout_2 = nullptr;
        TessolLabel* wrapOverlayLabel = nullptr;
        QWidget* colorWidget = nullptr;
        TessolLabel* overlayColorLabel = nullptr;
        QPushButton* colorButton = nullptr;
        TessolHSliderEditWidget* opacitySlider = nullptr;
        TessolCheckBox* addToNewLayerCheckBox = nullptr;
        QWidget* resetWidget = nullptr;
        void setupUi(QWidget* pane);
        void retranslateUi(QWidget* pane);
    };

    explicit GXPaneGalleryWrap(QWidget* parent = nullptr);

    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    VXResult rebind(const VXCoreStackPaneBindInfo& info) override;
    VXResult updateFromBundle() override;
    bool hasRemoveButton() const override { return false; }

    // The unit list's entries and the thickness units they stand for.
    static int thicknessUnitForIndex(int index);
    static int indexForThicknessUnit(int unit);

    // Written by the resize view.
    void setAddToNewLayer(bool on);
    void setOnOffState(bool on);
    // The list's ordinary setter: its handler runs (the controller ignores
    // messages while the view writes).
    void setThicknessUnitIndex(int index);
    void setWrapType(int type);
    void setThickness(double thickness);
    void setOpacity(int opacity);
    void setControlsEnabled(bool on);
    // The overlay colour of the model on the colour button.
    void updateColorSwatch();
    QColor swatchColor() const { return mSwatch; }

    const Form& form() const { return *mUi; }

public slots:
    void onOnOffChanged(bool on);
    void on_typeComboBox_currentIndexChanged(int index);
    void on_thicknessEdit_valueChanged(double value);
    void on_thicknessComboBox_currentIndexChanged(int index);
    void on_opacitySlider_valueChanging(int value);
    void on_opacitySlider_valueChanged(int value);
    void on_colorButton_clicked();
    void on_addToNewLayerCheckBox_stateChanged(int state);
    void onResetClicked() override;

protected:
    ~GXPaneGalleryWrap() override;
    void changeEvent(QEvent* event) override;

private:
    VXResult bind(const VXCoreStackPaneBindInfo& info);
    GXModel* model() const;
    void publish(int32_t message, int64_t integer = 0, double real = 0.0);

    Form* mUi;
    GXPaneController* mController = nullptr;
    bool mLastOnOff = false;
    bool mUpdating = false;
    QColor mSwatch = Qt::black;
    GXTypedRange* mThicknessTyped = nullptr;
};
