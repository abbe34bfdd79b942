/*
 * Holds the link between a pane's control and one parameter of a stack item, and turns the
 * control's state into undo text. The three setters own what they store through reference counts,
 * and the destructor gives it all back by setting null. The widget and label are plain pointers
 * that are read but not owned here.
 */
#include "vxcorestackpaneitemdesc.h"

#include "vx/framework/VXCoreStackNode.h"
#include "vx/widgets/TessolControls.h"
#include "vxcorestackpanewidgets.h"
#include "vxpanecf.h"

VXCoreStackPaneItemDesc::~VXCoreStackPaneItemDesc() {
    setItem(nullptr);
    setKey(nullptr);
    setOrigInfo(nullptr);
}

void VXCoreStackPaneItemDesc::setItem(VXCoreStackItem* item) {
    // Taking the new reference before dropping the old one keeps the item alive when the same item
    // is set again.
    if (item) item->AddRef();
    if (mItem) mItem->Release();
    mItem = item;
}

void VXCoreStackPaneItemDesc::setKey(CFStringRef key) {
    if (key) CFRetain(key);
    if (mKey) CFRelease(mKey);
    mKey = key;
    // The UTF-8 copy is refreshed with the key, so hasKey() and keyUtf8() agree.
    mKeyUtf8 = key ? QByteArray::fromStdString(VXCFStringToStd(key)) : QByteArray();
}

void VXCoreStackPaneItemDesc::setOrigInfo(CFDictionaryRef info) {
    if (info) CFRetain(info);
    if (mOrigInfo) CFRelease(mOrigInfo);
    mOrigInfo = info;
}

QString VXCoreStackPaneItemDesc::labelText() const {
    if (!labelTextOverride.isEmpty()) return labelTextOverride;
    return label ? label->text() : QString();
}

void VXCoreStackPaneItemDesc::valueText(QString& name, QString& value) const {
    name.clear();
    value.clear();
    // Blend-mode combos and button groups fall to the default and leave both strings empty.
    switch (itemType) {
    case kVXPaneItemSliderSteppedDouble:
    case kVXPaneItemSliderSteppedFloat:
    case kVXPaneItemSliderFloat:
    case kVXPaneItemSliderInt:
        name = labelText();
        value = vxpanewidgets::sliderText(widget);
        break;
    case kVXPaneItemCheckbox: {
        auto* box = qobject_cast<QCheckBox*>(widget);
        name = label ? label->text() : (box ? box->text() : QString());
        // A label reading "Film:" gives the name "Film".
        name.remove(QLatin1Char(':'));
        value = box && box->checkState() == Qt::Checked ? QStringLiteral("On") : QStringLiteral("Off");
        break;
    }
    case kVXPaneItemCombo: {
        auto* combo = qobject_cast<QComboBox*>(widget);
        if (label) {
            name = label->text();
            name.remove(QLatin1Char(':'));
        } else if (combo) {
            name = combo->windowTitle();
        }
        value = combo ? combo->currentText() : QString();
        break;
    }
    default:
        break;
    }
    // A label's "&&" shows one ampersand; the undo text says what it shows.
    name.replace(QStringLiteral("&&"), QStringLiteral("&"));
}
