#pragma once
// The "Tone Enhancer" pane: exposure, contrast, highlights, shadows, whites
// and blacks, compression, detail and clarity; an "Auto" button that lets the
// bundle solve the exposure from the photo; and the four tone curves in a
// collapsible "Curves" section. Pressing Auto is one undo step; a committed
// change of one of the six tone sliders switches Auto off within that
// slider's own step; compression, detail and clarity leave it alone. A
// curve drag previews live and is one step on release; choosing another
// channel is a step of its own.

#include <QMap>
#include <QString>

#include "vx/core/VXBezierCurve.h"
#include "vxcorestackpane.h"

class QFormLayout;
class QFrame;
class QHBoxLayout;
class TessolAdvancedWidget;
class TessolButton;
class TessolCurvesWidget;
class TessolGradientSteppedHSliderDoubleEditWidget;
class TessolGradientSteppedHSliderEditWidget;
class TessolHSliderEditWidget;
class TessolLabel;
class TessolSteppedHSliderEditWidget;
class TessolToolButtonItem;
class VXCoreStackBundleToneEnhancer;

class VXCoreStackPaneToneEnhancer : public VXCoreStackPane {
    Q_OBJECT
public:
    struct Form {
        QFormLayout* formLayout = nullptr;
        TessolToolButtonGroup* styleGroupWidget = nullptr;
        QHBoxLayout* horizontalLayout = nullptr;
        TessolToolButtonItem* autoStyleButton = nullptr;
        TessolToolButtonItem* contrastButton = nullptr;
        TessolToolButtonItem* clarityButton = nullptr;
        TessolToolButtonItem* moreButton = nullptr;
        QWidget* autoLevelsWidget = nullptr;
        QHBoxLayout* horizontalLayout_2 = nullptr;
        TessolLabel* toneLabel = nullptr;
        TessolButton* autoButton = nullptr;
        TessolGradientSteppedHSliderDoubleEditWidget* exposureSlider = nullptr;
        TessolGradientSteppedHSliderEditWidget* contrastSlider = nullptr;
        TessolGradientSteppedHSliderEditWidget* highlightsSlider = nullptr;
        TessolGradientSteppedHSliderEditWidget* shadowsSlider = nullptr;
        TessolGradientSteppedHSliderEditWidget* whitesSlider = nullptr;
        TessolGradientSteppedHSliderEditWidget* blacksSlider = nullptr;
        QFrame* line2 = nullptr;
        TessolSteppedHSliderEditWidget* compressionSlider = nullptr;
        QFrame* line3 = nullptr;
        TessolLabel* detailGroupLabel = nullptr;
        TessolSteppedHSliderEditWidget* detailSlider = nullptr;
        TessolHSliderEditWidget* claritySlider = nullptr;
        TessolAdvancedWidget* curvesAdvancedWidget = nullptr;
        TessolCurvesWidget* curvesWidget = nullptr;
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
    };

    explicit VXCoreStackPaneToneEnhancer(QWidget* parent = nullptr);
    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    VXResult updateFromBundle() override;
    static QByteArray bindingTable();
    const Form& form() const { return *mForm; }

public slots:
    void onAutoButtonClicked(bool checked);
    void onCurveTypeChanged(VXBezierCurveType type);
    void onCurvesChanging(VXBezierCurveType type, VXBezierCurve* curve);
    void onCurvesChanged(VXBezierCurveType type, VXBezierCurve* curve);
    void onCurvesWidgetExpanded(bool expanded);

protected:
    ~VXCoreStackPaneToneEnhancer() override;
    void showEvent(QShowEvent* event) override;
    void didChangeItem(VXCoreStackPaneItemDesc* desc) override;
    VXCoreStackBundleToneEnhancer* toneBundle() const;

    Form* mForm = nullptr;
    bool mFirstShow = true;
    QMap<bool, QString>* mAutoTexts = nullptr;
    QList<QMetaObject::Connection> mConnections;
};
