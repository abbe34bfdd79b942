/*
 * Shows the map in a panel widget, building its content at the first activation that has a
 * controller. Setting the controller must therefore come before activating; later activations keep
 * the content and only ask the controller to ensure its page is loaded.
 */
#include "brmapview.h"

#include <QHBoxLayout>
#include <QLabel>

#include "brmapviewcontroller.h"

BRMapView::BRMapView(QWidget* parent) : QWidget(parent) {}

BRMapView::~BRMapView() = default;

void BRMapView::setController(BRMapViewController* controller) {
    mController = controller;
}

BRMapViewController* BRMapView::controller() const {
    return mController.data();
}

VXResult BRMapView::activate() {
    if (!mController) return kVXNoErr;
    if (!mBrowserView) {
        // The view belongs to the panel: it goes with the window.
        mBrowserView = mController->createBrowserView(this);
        if (!mBrowserView) {
            // No web engine on this display: the panel says so.
            auto* label = new QLabel(tr("The map cannot be shown on this display."), this);
            label->setObjectName(QStringLiteral("mMapViewUnavailable"));
            label->setAlignment(Qt::AlignCenter);
            // Holding the label in the view's place makes the failure final for this panel: later
            // activations neither ask for a view again nor add a second layout.
            mBrowserView = label;
        }
        if (mBrowserView) {
            auto* layout = new QHBoxLayout(this);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(2);
            layout->addWidget(mBrowserView);
        }
    }
    mController->ensurePageLoaded();
    return kVXNoErr;
}

#include "moc_brmapview.cpp"
