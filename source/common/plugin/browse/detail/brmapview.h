#pragma once
// The map panel of the main window's map page ("mMapView"): an empty widget
// until the map view is first entered, when it takes the controller's web
// view into its layout. The browse controller gives it its controller.

#include <QPointer>
#include <QWidget>

#include "ibrmapviewtocontroller.h"

class BRMapViewController;

class BRMapView : public QWidget, public IBRMapViewToController {
    Q_OBJECT
public:
    explicit BRMapView(QWidget* parent = nullptr);
    ~BRMapView() override;

    // Not owned.
    void setController(BRMapViewController* controller);
    BRMapViewController* controller() const;
    QWidget* browserView() const { return mBrowserView; }

    VXResult activate() override;
    VXResult deactivate() override { return kVXNoErr; }

private:
    QPointer<BRMapViewController> mController;
    QPointer<QWidget> mBrowserView;
};
