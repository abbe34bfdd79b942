#pragma once
// Private: what the develop panes' forms share beyond every pane's form
// parts (vxcorestackpanestyleform.h): the switch-on of a waiting bundle and
// the relay that carries a signal connected by signature to a function.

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
#include "vxcorestackpanestyleform.h"
#include "vxpanecf.h"

namespace vxdevelopform {

using vxpaneform::cfString;
using vxpaneform::groupLabel;
using vxpaneform::label;
using vxpaneform::paneLayout;
using vxpaneform::paramRange;
using vxpaneform::rowWidget;
using vxpaneform::slider;
using vxpaneform::span;
using vxpaneform::toggle;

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
