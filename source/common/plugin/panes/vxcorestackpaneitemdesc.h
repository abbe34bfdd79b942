#pragma once
// One control of a pane bound to one parameter of a stack item: made by the
// binder from one entry of the pane's binding table and owned by the pane.

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "vx/corefoundation/CFBase.h"

class QObject;
class TessolLabel;
class VXCoreStackItem;

// The kinds of bound control, numbered as the binding tables name them.
enum VXCoreStackPaneItemType : int32_t {
    kVXPaneItemNone = 0,
    kVXPaneItemSliderSteppedDouble = 1,
    kVXPaneItemSliderSteppedFloat = 2,
    kVXPaneItemSliderFloat = 3,
    kVXPaneItemSliderInt = 4,
    kVXPaneItemCheckbox = 5,
    kVXPaneItemCombo = 6,
    kVXPaneItemBlendModeCombo = 7,
    kVXPaneItemGroupButtons = 8,
};

class VXCoreStackPaneItemDesc {
public:
    VXCoreStackPaneItemDesc() = default;
    virtual ~VXCoreStackPaneItemDesc();
    VXCoreStackPaneItemDesc(const VXCoreStackPaneItemDesc&) = delete;
    VXCoreStackPaneItemDesc& operator=(const VXCoreStackPaneItemDesc&) = delete;

    // Each setter retains the new value and releases the old one.
    void setItem(VXCoreStackItem* item);
    void setKey(CFStringRef key);
    void setOrigInfo(CFDictionaryRef info);
    VXCoreStackItem* item() const { return mItem; }
    CFStringRef key() const { return mKey; }
    // The key as UTF-8 for the item's parameter calls (empty without key).
    const QByteArray& keyUtf8() const { return mKeyUtf8; }
    bool hasKey() const { return mKey != nullptr; }
    CFDictionaryRef origInfo() const { return mOrigInfo; }

    // The label-text override when set, else the label's text, else empty.
    QString labelText() const;
    // The name and the value an undo entry shows for this control's change.
    void valueText(QString& name, QString& value) const;

    QString stackItemID;
    QObject* widget = nullptr;
    TessolLabel* label = nullptr;
    bool labelHoldEnabled = true;
    int32_t itemType = kVXPaneItemNone;
    QString valueType;
    float scale = 100.0f;
    QString labelTextOverride;

private:
    VXCoreStackItem* mItem = nullptr;
    CFStringRef mKey = nullptr;
    QByteArray mKeyUtf8;
    CFDictionaryRef mOrigInfo = nullptr;
};
