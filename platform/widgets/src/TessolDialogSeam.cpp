#include "vx/widgets/TessolDialogSeam.h"

#include <QGuiApplication>
#include <QMutex>

#include "vx/core/VXLog.h"

namespace {

QMutex gLock;
TessolDialogSeam::Responder gResponder;

QMessageBox::StandardButton firstOf(QMessageBox::StandardButtons buttons) {
    for (int b = QMessageBox::FirstButton; b <= QMessageBox::LastButton; b <<= 1)
        if (buttons & b) return static_cast<QMessageBox::StandardButton>(b);
    return QMessageBox::Ok;
}

}  // namespace

void TessolDialogSeam::setResponder(Responder responder) {
    QMutexLocker guard(&gLock);
    gResponder = std::move(responder);
}

bool TessolDialogSeam::hasResponder() {
    QMutexLocker guard(&gLock);
    return static_cast<bool>(gResponder);
}

bool TessolDialogSeam::answersWithoutShowing() {
    if (hasResponder()) return true;
    QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

int TessolDialogSeam::answer(const TessolDialogRequest& request) {
    Responder responder;
    {
        QMutexLocker guard(&gLock);
        responder = gResponder;
    }
    int result;
    if (responder) {
        result = responder(request);
    } else if (request.defaultButton != QMessageBox::NoButton) {
        result = request.defaultButton;
    } else if (request.escapeButton != QMessageBox::NoButton) {
        result = request.escapeButton;
    } else if (request.buttons & QMessageBox::Cancel) {
        result = QMessageBox::Cancel;
    } else {
        result = firstOf(request.buttons);
    }
    VXLogWithParams(kVXLogInfo, "TessolDialogSeam", 0, "Answered %s \"%s\" / \"%s\" with %d without showing it.",
                    request.kind.toUtf8().constData(), request.title.toUtf8().constData(),
                    request.text.toUtf8().constData(), result);
    return result;
}
