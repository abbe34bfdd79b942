// The binder: one item descriptor per entry of a pane's JSON binding table,
// and the conversions between a control's position and its parameter.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSignalBlocker>
#include <cmath>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/widgets/TessolBlendMode.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vxcorestackoptionswidget.h"
#include "vxcorestackpane.h"
#include "vxcorestackpanestack.h"
#include "vxpanecf.h"

namespace {

// One row of the item type table. The name is compared as an exact, case-sensitive string with an
// entry's "item_type".
struct ItemTypeName {
    const char* name;
    int32_t type;
};
// A name missing from this table leaves the descriptor's type at kVXPaneItemNone, and bindEntry
// rejects the entry. A new type also needs a case in hasExpectedClass, in the connection switch of
// bindEntry and in showItemValue.
constexpr ItemTypeName kItemTypes[] = {
    {"sliderSteppedDouble", kVXPaneItemSliderSteppedDouble},
    {"sliderSteppedFloat", kVXPaneItemSliderSteppedFloat},
    {"sliderFloat", kVXPaneItemSliderFloat},
    {"sliderInt", kVXPaneItemSliderInt},
    {"checkbox", kVXPaneItemCheckbox},
    {"combo", kVXPaneItemCombo},
    {"blendModeCombo", kVXPaneItemBlendModeCombo},
    {"groupButtons", kVXPaneItemGroupButtons},
};

// The named ranges; 6 is not used.
enum RangeKind {
    // No kind may be 0, because bindEntry uses 0 to mean that no range name matched.
    kRangeMinus100ToPlus100 = 1,
    kRangeMinus400ToPlus400 = 2,
    kRange0To100 = 3,
    kRange0To200 = 4,
    kRange0To64 = 5,
    kRangePoint1To60 = 7,
    kRangeActual = 8,
    kRangeAutomatic = 9,
};
struct RangeName {
    const char* name;
    int kind;
};
// "Actual" is accepted but has no case of its own in bindEntry, so it leaves the slider's own
// range as it is. It differs from a misspelt name, which fails the entry.
constexpr RangeName kRanges[] = {
    {"minus100ToPlus100", kRangeMinus100ToPlus100},
    {"minus400ToPlus400", kRangeMinus400ToPlus400},
    {"0To100", kRange0To100},
    {"0To200", kRange0To200},
    {"0To64", kRange0To64},
    {"point1To60", kRangePoint1To60},
    {"Actual", kRangeActual},
    {"Automatic", kRangeAutomatic},
};

// A range test on the enum values: it holds only while the slider types stay consecutive, with the
// stepped double first and the int last. A type placed between them would get the label gestures
// and a tab stop too.
bool isSliderType(int32_t type) {
    return type >= kVXPaneItemSliderSteppedDouble && type <= kVXPaneItemSliderInt;
}

// The control must be of the class its item type expects: a table that
// names a check box as a slider would otherwise be driven through the wrong
// class.
bool hasExpectedClass(int32_t type, QObject* control) {
    // A true result here is what allows bindEntry to use static_cast on the control when it
    // connects the signals. A null control gives false for every type, since qobject_cast of null
    // is null.
    switch (type) {
    case kVXPaneItemSliderSteppedDouble:
        return qobject_cast<TessolSteppedHSliderDoubleEditWidgetBase*>(control) != nullptr;
    case kVXPaneItemSliderSteppedFloat:
        return qobject_cast<TessolSteppedHSliderEditWidgetBase*>(control) != nullptr;
    case kVXPaneItemSliderFloat:
    case kVXPaneItemSliderInt:
        // A stepped double slider reports real values, not positions.
        return qobject_cast<TessolHSliderEditWidgetBase*>(control) != nullptr &&
               qobject_cast<TessolSteppedHSliderDoubleEditWidgetBase*>(control) == nullptr;
    case kVXPaneItemCheckbox:
        return qobject_cast<QCheckBox*>(control) != nullptr;
    case kVXPaneItemCombo:
        return qobject_cast<TessolComboBoxBase*>(control) != nullptr;
    case kVXPaneItemBlendModeCombo:
        return qobject_cast<TessolBlendModeComboBox*>(control) != nullptr;
    case kVXPaneItemGroupButtons:
        return qobject_cast<TessolToolButtonGroup*>(control) != nullptr;
    default:
        return false;
    }
}

// The parameter's range in the filter's description, or false.
bool automaticRange(VXCoreStackItem* item, CFStringRef key, float* min, float* max) {
    // The description is looked up per item, as the same parameter name can have other limits in
    // another filter.
    CFDictionaryRef desc = item ? item->description() : nullptr;
    CFTypeRef params = vxpanecf::get(desc, "FilterParams");
    if (!params || CFGetTypeID(params) != CFArrayGetTypeID() || !key) return false;
    const CFIndex n = CFArrayGetCount(CFArrayRef(params));
    for (CFIndex i = 0; i < n; ++i) {
        auto p = CFDictionaryRef(CFArrayGetValueAtIndex(CFArrayRef(params), i));
        CFTypeRef name = vxpanecf::get(p, "FilterParameterName");
        // Entries without a name are passed over. The first one whose name equals the key decides
        // the result, and later ones are not looked at.
        if (!name || !CFEqual(name, key)) continue;
        CFTypeRef lo = vxpanecf::get(p, "FilterParameterMinimum");
        CFTypeRef hi = vxpanecf::get(p, "FilterParameterMaximum");
        // Both limits are needed. With one missing the search ends with false and min and max stay
        // untouched, so the caller keeps the slider's existing range.
        if (!lo || !hi) return false;
        *min = float(vxpanecf::toDouble(lo, 0));
        *max = float(vxpanecf::toDouble(hi, 0));
        return true;
    }
    return false;
}

} // namespace

// Binds the whole table in order and stops at the first entry that fails. Entries before it stay
// bound and connected, but the tab order is not set and the pane is not enabled by this call.
VXResult VXCoreStackPane::parseBindingJson(VXCoreStackBundle* provider, const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return VX_LOG_EVENT(kVXErrInternal);

    // A separate array that the blending entries can be appended to; the parsed document keeps its
    // own content.
    QJsonArray entries = doc.array();
    // A bundle with blending options binds the options area's controls too.
    if (VXCoreStackPaneBlendingItem(provider)) {
        // These entries go after the pane's own, so their line edits also come last in the tab
        // order.
        const QJsonDocument blending =
            QJsonDocument::fromJson(VXCoreStackOptionsWidget::blendingBindingTable());
        // A pane that offers no opacity or blend mode of the item binds
        // neither row (the pane may show its own values there).
        for (const QJsonValue& entry : blending.array()) {
            // Only the two named rows depend on what the pane supports; other blending entries are
            // appended whatever the two answers are.
            const QString widget = entry.toObject().value(QStringLiteral("widget")).toString();
            if ((supportsOpacity() || widget != QLatin1String("blendingOptionsOpacitySlider")) &&
                (supportsBlendMode() || widget != QLatin1String("blendingOptionsBlendingComboBox")))
                entries.append(entry);
        }
    }

    QList<QWidget*> tabOrder;
    for (const QJsonValue& entry : entries) {
        if (!entry.isObject()) return VX_LOG_EVENT(kVXErrNotFound);
        if (VXResult err = bindEntry(provider, entry.toObject(), tabOrder)) {
            // A cancelled result is handed back without being logged, while other errors are
            // logged again at this level.
            return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
        }
    }
    // Set once, after the loop, because each slider entry adds its line edit to the list as it is
    // bound.
    setTabFocusList(tabOrder);
    setEnabled(true);
    return kVXNoErr;
}

// Turns one table entry into a descriptor in mItems plus its signal connections. All checks come
// before the descriptor is stored, and until then the unique_ptr frees it on an early return, so a
// rejected entry leaves nothing in mItems and connects nothing.
VXResult VXCoreStackPane::bindEntry(VXCoreStackBundle* provider, const QJsonObject& entry,
                                    QList<QWidget*>& tabOrder) {
    auto desc = std::make_unique<VXCoreStackPaneItemDesc>();

    const QString typeName = entry.value(QStringLiteral("item_type")).toString();
    for (const ItemTypeName& t : kItemTypes)
        if (typeName == QLatin1String(t.name)) desc->itemType = t.type;
    if (desc->itemType == kVXPaneItemNone) return VX_LOG_EVENT(kVXErrNotFound);

    // The field must be present even if its text is empty: an empty ID is still passed to the
    // lookup, which decides whether it names an item.
    if (!entry.contains(QStringLiteral("stack_item"))) return VX_LOG_EVENT(kVXErrNotFound);
    desc->stackItemID = entry.value(QStringLiteral("stack_item")).toString();
    VXCoreStackItem* item = VXCoreStackPaneStackItem(provider, desc->stackItemID);
    if (!item) return VX_LOG_EVENT(kVXErrNotFound);
    desc->setItem(item);
    // The key is optional, since a control such as the style buttons has no single parameter. When
    // it is given it must be non-empty and name a parameter the item really has, so a typing error
    // shows up at binding rather than at the first edit.
    if (entry.contains(QStringLiteral("key"))) {
        const QString key = entry.value(QStringLiteral("key")).toString();
        if (key.isEmpty()) return VX_LOG_EVENT(kVXErrNotFound);
        CFRef<CFStringRef> cfKey = vxpanecf::string(key);
        desc->setKey(cfKey.get());
        if (!item->parameter(desc->keyUtf8().constData())) return VX_LOG_EVENT(kVXErrNotFound);
    }

    const QString widgetName = entry.value(QStringLiteral("widget")).toString();
    // findChild searches the whole tree below the pane by object name, so the control may sit
    // inside nested containers.
    QWidget* control = widgetName.isEmpty() ? nullptr : findChild<QWidget*>(widgetName);
    if (!control) return VX_LOG_EVENT(kVXErrNotFound);
    if (!hasExpectedClass(desc->itemType, control)) return VX_LOG_EVENT(kVXErrNotFound);
    desc->widget = control;
    if (entry.contains(QStringLiteral("label"))) {
        desc->label = findChild<TessolLabel*>(entry.value(QStringLiteral("label")).toString());
        // Leaving out the label is fine, but a label that is named and not found fails the entry.
        if (!desc->label) return VX_LOG_EVENT(kVXErrNotFound);
        if (entry.contains(QStringLiteral("label_press_hold_enabled")))
            desc->labelHoldEnabled = entry.value(QStringLiteral("label_press_hold_enabled")).toBool(false);
    }
    // Empty when the table gives none. Combo boxes treat "string" as text to store, and anything
    // else as an integer.
    desc->valueType = entry.value(QStringLiteral("item_value_type")).toString();
    // Before the range: an automatic range is the parameter's times the scale.
    if (entry.contains(QStringLiteral("scale")))
        desc->scale = float(entry.value(QStringLiteral("scale")).toDouble(100.0));

    // Only sliders can have a range; on another control the entry fails. A named range that does
    // not suit the slider's class, such as "0To100" on a plain slider, is accepted and changes
    // nothing.
    if (entry.contains(QStringLiteral("range"))) {
        auto* slider = qobject_cast<TessolHSliderEditWidgetBase*>(control);
        if (!slider) return VX_LOG_EVENT(kVXErrNotFound);
        const QString rangeName = entry.value(QStringLiteral("range")).toString();
        int range = 0;
        for (const RangeName& r : kRanges)
            if (rangeName == QLatin1String(r.name)) range = r.kind;
        if (range == 0) return VX_LOG_EVENT(kVXErrNotFound);
        auto* stepped = qobject_cast<TessolSteppedHSliderEditWidgetBase*>(control);
        auto* steppedDouble = qobject_cast<TessolSteppedHSliderDoubleEditWidgetBase*>(control);
        switch (range) {
        case kRangeMinus100ToPlus100:
            if (stepped) stepped->initMinus100toPlus100SteppedValues();
            break;
        case kRangeMinus400ToPlus400:
            if (stepped) stepped->initMinus400toPlus400SteppedValues();
            break;
        case kRange0To100:
            if (stepped) stepped->init0to100SteppedValues();
            break;
        case kRange0To200:
            if (stepped) stepped->init0to200SteppedValues();
            break;
        case kRange0To64:
            if (stepped) stepped->init0to64SteppedValues();
            break;
        case kRangePoint1To60:
            if (steppedDouble) steppedDouble->initPoint1to60SteppedValues();
            break;
        case kRangeAutomatic:
            // Stepped sliders are left out here, so "Automatic" does not alter the steps they
            // have.
            if (desc->itemType == kVXPaneItemSliderFloat || desc->itemType == kVXPaneItemSliderInt) {
                float lo = 0, hi = 0;
                if (automaticRange(item, desc->key(), &lo, &hi)) {
                    // A float slider works in scaled positions: limits of 0 and 1 with a scale of
                    // 100 become positions 0 to 100. An int slider's position is the parameter
                    // value itself, so its limits are used unscaled.
                    if (desc->itemType == kVXPaneItemSliderFloat) {
                        lo *= desc->scale;
                        hi *= desc->scale;
                    }
                    // Setting limits can move the current value to fit them, which must not reach
                    // listeners as if the user had edited it.
                    const QSignalBlocker blocker(slider);
                    // Fractions are cut towards zero, so limits of -1.5 and 1.5 become -1 and 1.
                    slider->setRange(int(std::trunc(lo)), int(std::trunc(hi)));
                }
            }
            break;
        default:
            break;
        }
    }

    const QJsonArray gradient = entry.value(QStringLiteral("gradient_colors")).toArray();
    if (!gradient.isEmpty()) {
        // The gradient belongs to an interface and not to one slider class, hence dynamic_cast. A
        // control without that interface fails the entry.
        auto* sliderWidget = dynamic_cast<IVXSliderWidget*>(control);
        if (!sliderWidget) return VX_LOG_EVENT(kVXErrNotFound);
        QList<QColor> colors;
        for (const QJsonValue& c : gradient) {
            const QJsonArray rgb = c.toArray();
            // A component missing from the triple reads as 0: [255, 128] gives red 255, green 128
            // and blue 0.
            colors.append(QColor(rgb.at(0).toInt(), rgb.at(1).toInt(), rgb.at(2).toInt()));
        }
        sliderWidget->setGradientColors(colors);
    }

    // Ownership moves from the unique_ptr to mItems here. Nothing below can fail, so there is no
    // path that would have to take the descriptor out again.
    VXCoreStackPaneItemDesc* bound = desc.release();
    mItems.insert(control, bound);

    switch (bound->itemType) {
    case kVXPaneItemSliderSteppedDouble: {
        auto* s = static_cast<TessolSteppedHSliderDoubleEditWidgetBase*>(control);
        // Real values go to the double slots without scaling; the other sliders send integer
        // positions to the int slots below.
        connect(s, qOverload<double>(&TessolSteppedHSliderDoubleEditWidgetBase::valueChanged), this,
                &VXCoreStackPane::slider_valueChangedDouble);
        connect(s, qOverload<double>(&TessolSteppedHSliderDoubleEditWidgetBase::valueChanging), this,
                &VXCoreStackPane::slider_valueChangingDouble);
        break;
    }
    case kVXPaneItemSliderSteppedFloat:
    case kVXPaneItemSliderFloat:
    case kVXPaneItemSliderInt: {
        auto* s = static_cast<TessolHSliderEditWidgetBase*>(control);
        connect(s, &TessolHSliderEditWidgetBase::valueChanged, this, &VXCoreStackPane::slider_valueChanged);
        connect(s, &TessolHSliderEditWidgetBase::valueChanging, this, &VXCoreStackPane::slider_valueChanging);
        break;
    }
    case kVXPaneItemCheckbox:
        connect(static_cast<QCheckBox*>(control), &QCheckBox::stateChanged, this,
                &VXCoreStackPane::checkbox_StateChanged);
        break;
    case kVXPaneItemCombo: {
        auto* combo = static_cast<TessolComboBoxBase*>(control);
        connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this,
                &VXCoreStackPane::comboBoxCurrentIndexChanged);
        connect(combo, qOverload<int>(&QComboBox::highlighted), this, &VXCoreStackPane::comboBoxHighlighted);
        connect(combo, &TessolComboBoxBase::hidingPopup, this, &VXCoreStackPane::comboBoxHidePopup);
        break;
    }
    case kVXPaneItemBlendModeCombo: {
        auto* combo = static_cast<TessolBlendModeComboBox*>(control);
        // The lambdas have the pane as their context object, so sender() inside the slots still
        // gives the combo. currentIndexChanged is left unconnected for this type, which keeps one
        // pick from being committed twice.
        connect(combo, &TessolBlendModeComboBox::blendModeChanged, this,
                [this](int mode) { blendModeChanged(mode); });
        connect(combo, &TessolBlendModeComboBox::blendModeChanging, this,
                [this](int mode) { blendModeChanging(mode); });
        connect(combo, &TessolComboBoxBase::hidingPopup, this, &VXCoreStackPane::comboBoxHidePopup);
        break;
    }
    case kVXPaneItemGroupButtons:
        // The buttons get no connection here; only the selected style is brought up to date, with
        // an empty style ID when there is no bundle.
        onUpdateSelectedStyle(mBundle ? mBundle->presetStyleID() : QString(), QString(), mStyleModified);
        break;
    default:
        break;
    }
    if (isSliderType(bound->itemType)) {
        // Label gestures reset a parameter to its default and are offered for sliders only. The
        // label is optional, so a slider without one still gets its tab stop below.
        if (TessolLabel* label = bound->label) {
            if (bound->labelHoldEnabled) label->enableHoldMousePress(true);
            connect(label, &TessolLabel::doubleClicked, this, &VXCoreStackPane::onLabelDoubleClicked);
            connect(label, &TessolLabel::holdLabelPressed, this, &VXCoreStackPane::onLabelHoldPressed);
            connect(label, &TessolLabel::holdLabelReleased, this, &VXCoreStackPane::onLabelHoldReleased);
        }
        if (auto* s = qobject_cast<TessolHSliderEditWidgetBase*>(control); s && s->lineEdit())
            tabOrder.append(s->lineEdit());
    }
    return kVXNoErr;
}

// The const_cast only matches the key type of the map; the object is not changed. A widget that
// was never bound gives null, which the slots use to ignore its signal.
VXCoreStackPaneItemDesc* VXCoreStackPane::itemDescForWidget(const QObject* widget) const {
    return mItems.value(const_cast<QObject*>(widget), nullptr);
}

VXCoreStackPaneItemDesc* VXCoreStackPane::itemDescNamed(const QString& name) const {
    for (VXCoreStackPaneItemDesc* desc : mItems)
        if (desc->widget && desc->widget->objectName() == name) return desc;
    return nullptr;
}

// Items are compared by address and keys by content, because two items in one bundle may have
// parameters of the same name. Descriptors without a key never match.
VXCoreStackPaneItemDesc* VXCoreStackPane::itemDescForKey(const VXCoreStackItem* item, CFStringRef key) const {
    for (VXCoreStackPaneItemDesc* desc : mItems)
        if (desc->item() == item && desc->key() && key && CFEqual(desc->key(), key)) return desc;
    return nullptr;
}

VXCoreStackPaneItemDesc* VXCoreStackPane::senderDesc() const {
    // A control that was never bound (or whose entry failed) has no
    // descriptor: its signal changes nothing.
    return itemDescForWidget(sender());
}

VXCoreStackPaneItemDesc* VXCoreStackPane::descForLabel(const QObject* label) const {
    // Descriptors without a label hold null here, so a null argument would otherwise match the
    // first of them.
    if (!label) return nullptr;
    for (VXCoreStackPaneItemDesc* desc : mItems)
        if (desc->label == label) return desc;
    return nullptr;
}

// Points the existing descriptors at another bundle's items through their stored IDs. Widgets and
// connections stay as they are, and the controls do not show the new values until they are
// refreshed.
void VXCoreStackPane::rebindItems(VXCoreStackBundle* provider) {
    for (VXCoreStackPaneItemDesc* desc : mItems)
        if (VXCoreStackItem* item = VXCoreStackPaneStackItem(provider, desc->stackItemID))
            desc->setItem(item);
}

void VXCoreStackPane::showItemValue(VXCoreStackPaneItemDesc* desc) {
    VXCoreStackItem* item = desc->item();
    if (!item || !desc->widget) return;
    const char* key = desc->keyUtf8().constData();
    // Without the blocker, setting the control would run the change slots and record a display
    // refresh as a user edit.
    const QSignalBlocker blocker(desc->widget);
    switch (desc->itemType) {
    case kVXPaneItemSliderSteppedDouble:
        if (auto* s = qobject_cast<TessolSteppedHSliderDoubleEditWidgetBase*>(desc->widget))
            s->setValueAndBlockSignals(double(item->paramFloat(key)));
        break;
    case kVXPaneItemSliderSteppedFloat:
    case kVXPaneItemSliderFloat:
        // The reverse of writeSliderPosition. A parameter of 0.125 with a scale of 100 gives 12.5,
        // which lround shows as position 13; only the display is rounded, the parameter keeps
        // 0.125.
        if (auto* s = qobject_cast<TessolHSliderEditWidgetBase*>(desc->widget))
            s->setValueAndBlockSignals(int(std::lround(double(item->paramFloat(key) * desc->scale))));
        break;
    case kVXPaneItemSliderInt:
        if (auto* s = qobject_cast<TessolHSliderEditWidgetBase*>(desc->widget))
            s->setValueAndBlockSignals(item->paramInt(key));
        break;
    case kVXPaneItemCheckbox:
        if (auto* box = qobject_cast<QCheckBox*>(desc->widget))
            box->setCheckState(item->paramBool(key) ? Qt::Checked : Qt::Unchecked);
        break;
    case kVXPaneItemCombo: {
        auto* combo = qobject_cast<QComboBox*>(desc->widget);
        if (!combo || !desc->hasKey()) break;
        // For string values -1 remains when neither search finds the text, and the combo then
        // shows no selection.
        int index = -1;
        if (desc->valueType == QLatin1String("string")) {
            const QString text = item->paramString(key);
            // Item data is tried before the visible text, in the same order as writeComboValue
            // stores them. This lets the stored string differ from what the user reads.
            index = combo->findData(text, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (index < 0) index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        } else {
            const int v = item->paramInt(key);
            // Without a matching property the value itself is the row. A dynamic property
            // "MenuEntry2" holding 7 makes the value 7 select row 2 instead.
            index = v;
            for (int i = 0; i < combo->count(); ++i) {
                const QVariant entry =
                    combo->property(QStringLiteral("MenuEntry%1").arg(i).toLatin1().constData());
                if (entry.isValid() && entry.toInt() == v) {
                    index = i;
                    break;
                }
            }
        }
        combo->setCurrentIndex(index);
        break;
    }
    case kVXPaneItemBlendModeCombo:
        // The blend combo is set by mode and not by row, so the MenuEntry mapping does not apply
        // to it.
        if (auto* combo = qobject_cast<TessolBlendModeComboBox*>(desc->widget); combo && desc->hasKey())
            combo->setBlendMode(item->paramInt(key));
        break;
    case kVXPaneItemGroupButtons:
        onStyleUpdateButtonTextIfModified(desc);
        break;
    default:
        break;
    }
}
