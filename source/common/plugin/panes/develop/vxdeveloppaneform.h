#pragma once
// Private: the parts the develop panes' forms share (the form layout, rows
// across both columns, group labels, toggle buttons, sliders and their
// labels), a parameter's range from its filter's description, and the relay
// that carries a signal connected by signature to a function.

#include <QByteArray>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QObject>
#include <QShortcut>
#include <QString>
#include <functional>

#include "vx/framework/VXCoreStackNode.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vxcorestackpane.h"
#include "vxpanecf.h"

namespace vxdevelopform {

inline QFormLayout* paneLayout(QWidget* pane, int verticalSpacing) {
    auto* layout = new QFormLayout(pane);
    layout->setObjectName(QStringLiteral("formLayout"));
    layout->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    layout->setFormAlignment(Qt::AlignRight | Qt::AlignTop);
    layout->setHorizontalSpacing(2);
    layout->setVerticalSpacing(verticalSpacing);
    layout->setContentsMargins(10, 9, 10, 12);
    return layout;
}

inline void span(QFormLayout* layout, int row, QWidget* widget) {
    layout->setWidget(row, QFormLayout::SpanningRole, widget);
}

inline QWidget* rowWidget(QWidget* parent, const char* name, QHBoxLayout** layout, int spacing) {
    auto* w = new QWidget(parent);
    w->setObjectName(QLatin1String(name));
    *layout = new QHBoxLayout(w);
    (*layout)->setSpacing(spacing);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    return w;
}

inline TessolLabel* groupLabel(QWidget* parent, const char* name) {
    auto* label = new TessolLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setLabelStyle(4);
    return label;
}

inline TessolButton* toggle(QWidget* parent, const char* name, int minimumWidth) {
    auto* button = new TessolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setMinimumSize(minimumWidth, 20);
    button->setCheckable(true);
    return button;
}

template <typename Slider> Slider* slider(QWidget* parent, const char* name) {
    auto* s = new Slider(parent);
    s->setObjectName(QLatin1String(name));
    s->setMinimumWidth(154);
    return s;
}

inline void label(TessolHSliderEditWidgetBase* s, const QString& text, const char* name, const QString& tip) {
    s->setToolTip(tip);
    s->setLabelText(text);
    s->label()->setObjectName(QLatin1String(name));
}

inline CFRef<CFStringRef> cfString(const char* text) {
    return vxpanecf::string(QString::fromLatin1(text));
}

// The parameter's minimum and maximum in the filter's description; false
// (outputs untouched) without them.
inline bool paramRange(const VXCoreStackItem* item, const char* key, float* min, float* max) {
    CFDictionaryRef info = item ? item->paramInfoWithKey(key) : nullptr;
    CFTypeRef lo = vxpanecf::get(info, "FilterParameterMinimum");
    CFTypeRef hi = vxpanecf::get(info, "FilterParameterMaximum");
    if (!lo || !hi) return false;
    *min = float(vxpanecf::toDouble(lo, *min));
    *max = float(vxpanecf::toDouble(hi, *max));
    return true;
}

// The develop bundle every photo has waits switched off until its first
// change: the change switches it on (the caller has taken the settings from
// before already, so undo switches it off again).
inline void switchOn(VXCoreStackPane* pane) {
    VXCoreStackBundle* bundle = pane ? pane->bundle() : nullptr;
    if (!bundle || bundle->enabled()) return;
    bundle->setEnabled(true);
    pane->setOnOffCheckedAndBlockSignals(true);
}

} // namespace vxdevelopform

// Receives a signal connected by signature (the module's hub is known only
// as a QObject) and calls a function; it goes with its parent.
class VXDevelopShortcutRelay : public QObject {
    Q_OBJECT
public:
    VXDevelopShortcutRelay(QObject* parent, std::function<void(QShortcut*)> call)
        : QObject(parent), mCall(std::move(call)) {}
public slots:
    void fire(QShortcut* shortcut) {
        if (mCall) mCall(shortcut);
    }

private:
    std::function<void(QShortcut*)> mCall;
};
