#pragma once
// The "Curves" pane: the four tone curves of a curves bundle in the curves
// editor, and the bundle's styles in a menu behind a pop-up button. A curve
// being dragged goes to the filter alone; a finished curve edit and a switch
// of the edited channel are one undo step each. The styles menu previews the
// style under the pointer or the keyboard, applies the chosen one, steps over
// disabled entries, and the button names the bundle's style, with "*" once
// the curves no longer match it.

#include <QString>

#include "vx/core/VXBezierCurve.h"
#include "vxcorestackpane.h"

class QAction;
class QFormLayout;
class QFrame;
class TessolCurvesWidget;
class TessolLabel;
class TessolMenu;
class TessolPopupMenuButton;
class VXCoreStackBundleToneEnhancer;

// The curve edits of the panes over a tone-enhancer bundle's four curves
// (this pane, the tone enhancer's): a drag's steps go to the filter alone;
// a finished curve and a switch of the edited channel are one entry each,
// after which the pane refreshes.
namespace vxtonecurves {
void preview(VXCoreStackPane* pane, VXCoreStackBundleToneEnhancer* bundle, VXBezierCurveType type,
             VXBezierCurve* curve);
void commitCurve(VXCoreStackPane* pane, VXCoreStackBundleToneEnhancer* bundle, VXBezierCurveType type,
                 VXBezierCurve* curve);
void commitCurveType(VXCoreStackPane* pane, VXCoreStackBundleToneEnhancer* bundle, VXBezierCurveType type);
// The editor shows the bundle's curves and channel (disabled without one).
void show(TessolCurvesWidget* editor, const VXCoreStackBundleToneEnhancer* bundle);
} // namespace vxtonecurves

class VXCoreStackPaneCurves : public VXCoreStackPane {
    Q_OBJECT
public:
    struct Form {
        QFormLayout* formLayout = nullptr;
        TessolLabel* styleLabel = nullptr;
        TessolPopupMenuButton* styleMenuPopup = nullptr;
        QFrame* line0 = nullptr;
        TessolCurvesWidget* curvesWidget = nullptr;
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
    };

    explicit VXCoreStackPaneCurves(QWidget* parent = nullptr);
    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    VXResult updateFromBundle() override;
    const Form& form() const { return *mForm; }
    TessolMenu* menu() const { return mMenu; }

public slots:
    void onResetClicked() override;
    void onCurveTypeChanged(VXBezierCurveType type);
    void onCurvesChanging(VXBezierCurveType type, VXBezierCurve* curve);
    void onCurvesChanged(VXBezierCurveType type, VXBezierCurve* curve);
    void onUpdateSelectedStyle(const QString& id, const QString& name, bool modified) override;
    void onAboutToShowStylesMenu();
    void onAboutToHideStylesMenu();
    void onHoveredStylesMenu(QAction* action);
    void onTriggeredStylesMenu(QAction* action);
    QAction* findNextEnabledAction(QAction* action) const;
    QAction* findPrevEnabledAction(QAction* action) const;

protected:
    ~VXCoreStackPaneCurves() override;
    VXCoreStackBundleToneEnhancer* curvesBundle() const;

    Form* mForm = nullptr;
    TessolMenu* mMenu = nullptr;
    QString mCheckedStyleID;
    QList<QMetaObject::Connection> mConnections;
};
