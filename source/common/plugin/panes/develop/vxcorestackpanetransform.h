#pragma once
// The "Transform" pane of the Develop persona: vertical and horizontal
// perspective, rotation, scale, aspect ratio, shift and rise of the
// transform bundle, the keystone, level and move tools (one-shot sessions
// whose result is one undo entry), and the grid laid over the photo while a
// slider is dragged. The bundle every photo has waits switched off until
// the pane's first change. GUI thread only.

#include <QList>
#include <QMetaObject>
#include <QPointF>
#include <functional>

#include "vxcorestackpane.h"

// The point type the module's hub hands to the panes.
using VXPointF = QPointF;

class QFormLayout;
class QHBoxLayout;
class KMFToolCtrlrBase;
class TessolComboBox;
class TessolHSliderEditWidget;
class TessolHSliderEditWidgetBase;
class TessolSteppedHSliderDoubleEditWidget;
class TessolToolButton;
class VXCoreStackBundleTransform;

class VXCoreStackPaneTransform : public VXCoreStackPane {
    Q_OBJECT
public:
    struct Form {
        QFormLayout* formLayout = nullptr;
        QWidget* buttonWidget = nullptr;
        QHBoxLayout* horizontalLayout = nullptr;
        TessolToolButton* keystoneToolButton = nullptr;
        TessolToolButton* levelToolButton = nullptr;
        TessolToolButton* moveToolButton = nullptr;
        TessolHSliderEditWidget* verticalSlider = nullptr;
        TessolHSliderEditWidget* horizontalSlider = nullptr;
        TessolSteppedHSliderDoubleEditWidget* rotationSlider = nullptr;
        TessolHSliderEditWidget* scaleSlider = nullptr;
        TessolHSliderEditWidget* aspectSlider = nullptr;
        TessolHSliderEditWidget* shiftSlider = nullptr;
        TessolHSliderEditWidget* riseSlider = nullptr;
        TessolComboBox* gridOverlayComboBox = nullptr;
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
    };

    // The one-shot tools' ids of the module's tool controller.
    static constexpr int kToolLevel = 28;
    static constexpr int kToolMove = 29;
    static constexpr int kToolKeystone = 30;

    explicit VXCoreStackPaneTransform(QWidget* parent = nullptr);

    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    VXResult rebind(const VXCoreStackPaneBindInfo& info) override;
    VXResult updateFromBundle() override;
    void setTabFocusList(const QList<QWidget*>& widgets) override;
    bool supportsOpacity() const override { return false; }
    // The settings from before a change; a bundle waiting switched off is
    // switched on by the change.
    void createInfoUndo(CFMutableDictionaryRef* outInfo) override;

    static QByteArray bindingTable();
    // The slider positions of the bundle's own values and back.
    static QPointF aspectForPosition(int position);
    static int positionForAspect(QPointF aspect);
    static float amountForPosition(int position) { return float(position) * 0.5f / 100.0f; }
    static int positionForAmount(float amount) { return int(amount * 200.0f); }
    // The grid combo's spacing of an index (-1 outside the list) and the
    // index of a spacing (0, "No Grid", for any other).
    static double spacingForIndex(int index);
    static int indexForSpacing(double spacing);
    const Form& form() const { return *mForm; }
    VXCoreStackBundleTransform* transformBundle() const { return mTransform; }

public slots:
    void onResetClicked() override;
    void onAutowiredSliderChanging(int value);
    void onAutowiredSliderChanged(int value);
    void onScaleSliderChanging(int value);
    void onScaleSliderChanged(int value);
    void onScaleLabelDoubleClicked();
    void onAspectSliderChanging(int value);
    void onAspectSliderChanged(int value);
    void onAspectLabelDoubleClicked();
    void onShiftSliderChanging(int value);
    void onShiftSliderChanged(int value);
    void onShiftLabelDoubleClicked();
    void onRiseSliderChanging(int value);
    void onRiseSliderChanged(int value);
    void onRiseLabelDoubleClicked();
    void onGridOverlayIndexChanged(int index);
    void setGridEnabled(bool enabled);
    void onKeystoneButtonClicked(bool checked);
    void onKeystoneApply(VXPointF topLeft, VXPointF topRight, VXPointF bottomLeft, VXPointF bottomRight);
    void onLevelButtonClicked(bool checked);
    void onLevelAngleChanged(float& angle);
    void onMoveButtonClicked(bool checked);
    void onMovePositionChanging(float dx, float dy);
    void onMovePositionChanged(float dx, float dy);
    void onClearOneShotToolSession();
    void onHoldLabelPressed();

protected:
    ~VXCoreStackPaneTransform() override;

private:
    enum class Source { Shift, Rise, Move };
    KMFToolCtrlrBase* gridTool() const;
    // The command of the change in progress, made (with the settings from
    // before) when none is; null without a bundle.
    VXCoreStackCmdBundleChange* takePending(const QString& name);
    void pushPending();
    void dropPending();
    void refreshOwn();
    void applyShiftRise(int shift, int rise);
    void commitShiftRise(int shift, int rise, Source source);
    void finishOwnSlider(TessolHSliderEditWidgetBase* slider, const QString& name,
                         const std::function<void()>& write);
    void resetOwnSlider(TessolHSliderEditWidgetBase* slider, const QString& name,
                        const std::function<void()>& write);
    void writeAspect(int position);
    void enableToolButtons();
    void connectSession(int tool);

    bool mRefresh = true;
    Form* mForm = nullptr;
    VXCoreStackCmdBundleChange* mPending = nullptr;
    // The keystone session's command: opened before the corners are taken
    // away, pushed by Apply, taken back when the session ends without it.
    VXCoreStackCmdBundleChange* mKeystonePending = nullptr;
    VXCoreStackCmdBundleChange* mHoldCommand = nullptr;
    VXCoreStackBundleTransform* mTransform = nullptr;
    QList<QMetaObject::Connection> mConnections;
    QList<QMetaObject::Connection> mSessionConnections;
    bool mGridMissingLogged = false;
};
