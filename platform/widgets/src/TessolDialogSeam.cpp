/*
 * Answers message boxes, file dialogs and value dialogs from installed callbacks, and shows the
 * real Qt file, colour or folder dialog when no callback applies and the platform can show
 * windows. Callbacks are copied under gLock and run after it is released. With no callback, a file
 * or value request counts as cancelled, while a message box falls back on its own buttons. A
 * message box callback also keeps the other dialogs from showing, since answersWithoutShowing()
 * tests it.
 */
#include "vx/widgets/TessolDialogSeam.h"

#include <QColorDialog>
#include <QGuiApplication>
#include <QMutex>
#include <QRegularExpression>

#include "vx/core/VXLog.h"

namespace {

// Guards the three callbacks, gValueResponder further down included. It is not recursive, so code
// holding it must not call hasResponder() or answersWithoutShowing(), which lock it again.
QMutex gLock;
TessolDialogSeam::Responder gResponder;
TessolDialogSeam::FileResponder gFileResponder;

// Walks the single-bit button values upwards and takes the lowest one present, so the result
// follows Qt's numbering and not the order on screen. Yes | No gives Yes (0x4000 before 0x10000);
// an empty set gives Ok.
QMessageBox::StandardButton firstOf(QMessageBox::StandardButtons buttons) {
    for (int b = QMessageBox::FirstButton; b <= QMessageBox::LastButton; b <<= 1)
        if (buttons & b) return static_cast<QMessageBox::StandardButton>(b);
    return QMessageBox::Ok;
}

} // namespace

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
    // These Qt platform plugins put no window on a screen, so a modal dialog there would wait for
    // a click that cannot come.
    QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

// Picks the button for a message box that is not shown. A callback decides first; then come the
// default button, the custom default, the escape button, the custom escape, Cancel, the first
// custom button, and last the lowest standard button. Custom buttons are given by index, with a
// negative index for none.
int TessolDialogSeam::answer(const TessolDialogRequest& request) {
    // The copy lets the callback run unlocked, so it may itself open a dialog or replace the
    // callback without a deadlock on gLock.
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
    } else if (request.customDefault >= 0) {
        result = customButtonAnswer(request.customDefault);
    } else if (request.escapeButton != QMessageBox::NoButton) {
        result = request.escapeButton;
    } else if (request.customEscape >= 0) {
        result = customButtonAnswer(request.customEscape);
    } else if (request.buttons & QMessageBox::Cancel) {
        result = QMessageBox::Cancel;
    } else if (!request.buttons && !request.customButtons.isEmpty()) {
        result = customButtonAnswer(0);
    } else {
        result = firstOf(request.buttons);
    }
    VXLogWithParams(kVXLogInfo, "TessolDialogSeam", 0,
                    "Answered %s \"%s\" / \"%s\" with %d without showing it.",
                    request.kind.toUtf8().constData(), request.title.toUtf8().constData(),
                    request.text.toUtf8().constData(), result);
    return result;
}

void TessolDialogSeam::setFileResponder(FileResponder responder) {
    QMutexLocker guard(&gLock);
    gFileResponder = std::move(responder);
}

// Returns an empty string for a cancelled dialog, and likewise when showing is ruled out and no
// file callback is set. The static Qt function takes no default suffix, so a request with one
// needs a dialog object.
QString TessolDialogSeam::getSaveFileName(QWidget* parent, const QString& caption, const QString& directory,
                                          const QString& filter, QString* selectedFilter,
                                          QFileDialog::Options options, const QString& defaultSuffix) {
    FileResponder responder;
    {
        QMutexLocker guard(&gLock);
        responder = gFileResponder;
    }
    if (!responder && !answersWithoutShowing()) {
        if (defaultSuffix.isEmpty())
            return QFileDialog::getSaveFileName(parent, caption, directory, filter, selectedFilter, options);
        QFileDialog dialog(parent, caption, directory, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOptions(options);
        dialog.setDefaultSuffix(defaultSuffix);
        if (selectedFilter && !selectedFilter->isEmpty()) dialog.selectNameFilter(*selectedFilter);
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& chosen) {
            // Keeps the suffix in step with the filter the user picks: "PNG (*.png)" sets png,
            // while "All (*)" yields nothing and leaves the last suffix in place.
            const QString suffix = suffixOfFilter(chosen);
            if (!suffix.isEmpty()) dialog.setDefaultSuffix(suffix);
        });
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
        if (selectedFilter) *selectedFilter = dialog.selectedNameFilter();
        return dialog.selectedFiles().first();
    }
    TessolFileDialogRequest request;
    request.kind = QStringLiteral("save");
    request.caption = caption;
    request.directory = directory;
    // Qt joins name filters with ";;", so "PNG (*.png);;TIFF (*.tif)" becomes two entries; an
    // empty filter becomes an empty list.
    request.filters = filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    if (selectedFilter) request.selectedFilter = *selectedFilter;
    request.defaultSuffix = defaultSuffix;
    QString chosen = responder ? responder(request, selectedFilter) : QString();
    VXLogWithParams(
        kVXLogInfo, "TessolDialogSeam", 0, "Answered file dialog \"%s\" (%s) with \"%s\" without showing it.",
        caption.toUtf8().constData(), directory.toUtf8().constData(), chosen.toUtf8().constData());
    return chosen;
}

QStringList TessolDialogSeam::getOpenFileNames(QWidget* parent, const QString& caption,
                                               const QString& directory, const QString& filter,
                                               QString* selectedFilter) {
    FileResponder responder;
    {
        QMutexLocker guard(&gLock);
        responder = gFileResponder;
    }
    if (!responder && !answersWithoutShowing())
        return QFileDialog::getOpenFileNames(parent, caption, directory, filter, selectedFilter);
    TessolFileDialogRequest request;
    request.kind = QStringLiteral("open-files");
    request.caption = caption;
    request.directory = directory;
    request.filters = filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    if (selectedFilter) request.selectedFilter = *selectedFilter;
    // The file callback returns a single string, so several paths are separated by newlines:
    // "a.png\nb.png" becomes two entries below, and an empty answer an empty list.
    const QString chosen = responder ? responder(request, selectedFilter) : QString();
    VXLogWithParams(kVXLogInfo, "TessolDialogSeam", 0,
                    "Answered file dialog \"%s\" (%s) with \"%s\" without showing it.",
                    caption.toUtf8().constData(), directory.toUtf8().constData(),
                    QString(chosen).replace(QLatin1Char('\n'), QLatin1Char(';')).toUtf8().constData());
    return chosen.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString TessolDialogSeam::getOpenFileName(QWidget* parent, const QString& caption, const QString& directory,
                                          const QString& filter) {
    FileResponder responder;
    {
        QMutexLocker guard(&gLock);
        responder = gFileResponder;
    }
    if (!responder && !answersWithoutShowing())
        return QFileDialog::getOpenFileName(parent, caption, directory, filter);
    const QStringList chosen = getOpenFileNames(parent, caption, directory, filter);
    return chosen.isEmpty() ? QString() : chosen.first();
}

QString TessolDialogSeam::suffixOfFilter(const QString& filter) {
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
    const QRegularExpressionMatch match = pattern.match(filter);
    return match.hasMatch() ? match.captured(1) : QString();
}

namespace {

TessolDialogSeam::ValueResponder gValueResponder;

} // namespace

void TessolDialogSeam::setValueResponder(ValueResponder responder) {
    QMutexLocker guard(&gLock);
    gValueResponder = std::move(responder);
}

// The inner scope drops gLock before answersWithoutShowing(), which locks it again through
// hasResponder().
bool TessolDialogSeam::usesValueResponder() {
    {
        QMutexLocker guard(&gLock);
        if (gValueResponder) return true;
    }
    return answersWithoutShowing();
}

// Does not decide whether a real dialog should appear; getColor() and getExistingDirectory() ask
// usesValueResponder() first. With no callback it reports a cancel. A refused answer leaves *value
// as it was, and value may be null.
bool TessolDialogSeam::askValue(const TessolValueDialogRequest& request, QVariant* value) {
    ValueResponder responder;
    {
        QMutexLocker guard(&gLock);
        responder = gValueResponder;
    }
    QVariant answer;
    const bool accepted = responder ? responder(request, &answer) : false;
    VXLogWithParams(kVXLogInfo, "TessolDialogSeam", 0,
                    "Answered %s dialog \"%s\" (attempt %d) %s without showing it.",
                    request.kind.toUtf8().constData(), request.title.toUtf8().constData(), request.attempt,
                    accepted ? "with a value" : "by cancelling");
    if (accepted && value) *value = answer;
    return accepted;
}

QColor TessolDialogSeam::getColor(const QColor& initial, QWidget* parent, const QString& title) {
    if (!usesValueResponder()) return QColorDialog::getColor(initial, parent, title);
    TessolValueDialogRequest request;
    request.kind = QStringLiteral("color");
    request.title = title;
    request.initial = initial;
    QVariant answer;
    // An invalid QColor is also what QColorDialog::getColor() returns on cancel, so callers need
    // one test for both paths.
    if (!askValue(request, &answer)) return QColor();
    const QColor chosen = answer.value<QColor>();
    return chosen.isValid() ? chosen : QColor();
}

QString TessolDialogSeam::getExistingDirectory(QWidget* parent, const QString& caption,
                                               const QString& directory) {
    if (!usesValueResponder()) return QFileDialog::getExistingDirectory(parent, caption, directory);
    TessolValueDialogRequest request;
    request.kind = QStringLiteral("folder");
    request.title = caption;
    request.initial = directory;
    QVariant answer;
    if (!askValue(request, &answer)) return QString();
    return answer.toString();
}
