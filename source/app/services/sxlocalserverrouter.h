#pragma once
// The local server's requests, answered on the GUI thread and routed by
// their route:
//   "layers"               "ping" (answers "Pong"), "instance" (a second
//                          start's command line, handed to the window's open
//                          path as one request; when the window cannot open
//                          it now, the answer's "Held:" says why), and the
//                          catalog stub's conduit commands;
//   "test"                 functional-test scripts;
//   "plugin_proxy"         the filter plug-in's link;
//   "run_photoshop_plugin" the filter host program's requests, to the
//                          filter-plug-in manager;
//   "camera"               not built here: it answers "unsupported";
//   anything else          an empty answer.
// Once the window is closing nothing is answered any more.

#include <QObject>
#include <QString>

#include <functional>

#include "vx/core/VXResult.h"
#include "vx/corefoundation/CFBase.h"
#include "vx/framework/VXQtServer.h"

class SXLocalServerRouter : public QObject {
    Q_OBJECT
public:
    // isClosing answers whether the window is closing.
    explicit SXLocalServerRouter(std::function<bool()> isClosing, QObject* parent = nullptr);

    // Takes the shared server's requests and starts it for the product:
    // listening, then published under the display name. 0, or the first
    // failing code (logged where it arose).
    VXResult start(CFStringRef productName, const QString& displayName);
    // Why a second start's files cannot be opened now (they are kept and
    // opened later); empty when they can.
    void setHeldReason(std::function<QString(const QStringList&)> heldReason) {
        mHeldReason = std::move(heldReason);
    }

public slots:
    void route(VXQtServerMsg message);
    void connectionAdded(VXQtServerMsg message);

private:
    void routeLayers(VXQtServerMsg& message);
    void handOff(VXQtServerMsg& message);

    std::function<bool()> mIsClosing;
    std::function<QString(const QStringList&)> mHeldReason;
};
