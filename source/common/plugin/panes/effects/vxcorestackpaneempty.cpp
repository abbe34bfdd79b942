/*
 * Builds a pane that holds nothing but an empty form layout. It goes through the same setup call
 * as the panes with controls, passing a table with no entries. The one step of its own is in
 * activate(), which leaves the show-hide button disabled.
 */
#include "vxcorestackpaneempty.h"

#include <QCoreApplication>
#include <QFormLayout>

#include "vxeffectspaneedit.h"

QByteArray VXCoreStackPaneEmpty::bindingTable() {
    return QByteArrayLiteral("[]");
}

VXCoreStackPaneEmpty::VXCoreStackPaneEmpty(QWidget* parent) : VXCoreStackPane(parent) {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("VXCoreStackPaneEmpty"));
    resize(237, 168);
    setMinimumHeight(100);
    mFormLayout = new QFormLayout(this);
    mFormLayout->setObjectName(QStringLiteral("formLayout"));
    mFormLayout->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    mFormLayout->setHorizontalSpacing(2);
    mFormLayout->setVerticalSpacing(2);
    mFormLayout->setContentsMargins(6, 0, 6, 0);
    setWindowTitle(QCoreApplication::translate("VXCoreStackPaneEmpty", "Empty"));
    QMetaObject::connectSlotsByName(this);
}

VXCoreStackPaneEmpty::~VXCoreStackPaneEmpty() = default;

VXResult VXCoreStackPaneEmpty::setup(const VXCoreStackPaneBindInfo& info) {
    return vxeffectspane::setUpBound(this, info, bindingTable());
}

void VXCoreStackPaneEmpty::activate() {
    VXCoreStackPane::activate();
    // Runs after the base call, so whatever that does to the button, disabled is the state that
    // remains.
    setShowHideButtonEnabled(false);
}

#include "moc_vxcorestackpaneempty.cpp"
