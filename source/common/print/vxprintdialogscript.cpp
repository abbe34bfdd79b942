/*
 * Plays the user's part in a print run by giving the dialog seam a scripted responder. While the
 * print dialog is shown, the responder finds it among the top-level widgets, applies the JSON
 * answers through its panes, filmstrip and controller, presses a button and leaves a JSON record
 * in a static string. One entry point installs the responder for a single run, another leaves it
 * in place until it is called with an empty text. The record is read afterwards, and a new
 * dialog's starting state can be asked for without running it.
 */
#include "vxprintdialogscript.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPrintPreviewWidget>
#include <QPushButton>

#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolPanes.h"
#include "vxprintcontroller.h"
#include "vxprintdialog.h"

namespace {

VXPrintDialog* visibleDialog() {
    // Only a shown dialog counts, so one that is merely constructed, as in state(), is passed
    // over.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<VXPrintDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
}

QJsonObject expandedStates(VXPrintDialog* dialog) {
    QJsonObject out;
    for (TessolPane* pane : dialog->paneWrappers())
        out.insert(pane->paneTitle(), pane->isExpanded());
    return out;
}

// What the last answered dialog showed. Kept outside the script object: the
// route makes one per script, and a dialog answered later (the window's
// next run) outlives it.
QString& lastRunText() {
    static QString text;
    return text;
}

} // namespace

VXPrintDialogScript::VXPrintDialogScript(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("VXPrintDialog"));
}

namespace {

// Answers the print dialog of a run as the JSON says (see the header), and
// records what the dialog showed into `lastRun`.
TessolDialogSeam::Responder printResponder(const QJsonObject& a) {
    // The answers are captured by value because the responder may be called long after the
    // function that parsed them has returned.
    return [a](const TessolDialogRequest& request) {
        if (request.kind != QLatin1String("dialog") || request.title != QLatin1String("Print"))
            return int(QMessageBox::Ok);
        VXPrintDialog* dialog = visibleDialog();
        if (!dialog) return int(QDialog::Rejected);
        VXPrintController* controller = dialog->controller();
        if (a.contains("size")) {
            const QJsonArray size = a.value("size").toArray();
            dialog->resize(size.at(0).toInt(), size.at(1).toInt());
        }
        const QJsonObject expand = a.value("expand").toObject();
        for (TessolPane* pane : dialog->paneWrappers())
            if (expand.contains(pane->paneTitle()) && pane->body())
                pane->body()->setExpanded(expand.value(pane->paneTitle()).toBool());
        const QList<VXExploreKey> keys = controller->keys();
        VXPrintFilmstripController* strip = dialog->filmstrip()->controller();
        // An index toggles the mark instead of clearing it: given twice, it leaves the photo as it
        // was. Indexes out of range are skipped.
        for (const QJsonValue& index : a.value("uncheck").toArray())
            if (index.toInt() >= 0 && index.toInt() < keys.size()) strip->toggleMark(keys.at(index.toInt()));
        if (a.contains("current")) {
            const int index = a.value("current").toInt();
            if (index >= 0 && index < keys.size()) strip->clickCell(keys.at(index));
        }
        if (a.contains("pdf")) controller->setPrintToFilePath(a.value("pdf").toString());
        // The pages settle before the button is pressed.
        dialog->preview()->updatePreview();
        // Everything except the range is recorded before the click, because the click may print
        // and close the dialog; the range is known only after it.
        QJsonObject run;
        run.insert("pages", dialog->preview()->pageCount());
        run.insert("cells", strip->cells().size());
        run.insert("panes", expandedStates(dialog));
        run.insert("fileOnly", controller->isFileOnly());
        run.insert("stackDocuments", controller->stackDocumentItems());
        const QString button = a.value("button").toString(QStringLiteral("printAllButton"));
        // A name that matches no push button presses nothing, and the dialog is then rejected by
        // the value returned below.
        if (auto* b = dialog->findChild<QPushButton*>(button)) b->click();
        run.insert("range", QJsonArray{dialog->lastPrintRange().first, dialog->lastPrintRange().second});
        lastRunText() = QString::fromUtf8(QJsonDocument(run).toJson(QJsonDocument::Compact));
        return int(QDialog::Rejected); // used only when the button left it open
    };
}

} // namespace

int VXPrintDialogScript::printPaths(const QStringList& paths, const QString& answers) {
    const QJsonObject a = QJsonDocument::fromJson(answers.toUtf8()).object();
    // Cleared first, so that a run that never shows the dialog leaves an empty record and not that
    // of the run before.
    lastRunText().clear();
    if (!VXPrintController::hasDialogFactory()) VXPrintDialog::installFactory();
    VXPrintController controller;
    controller.setSelectionPaths(paths);
    TessolDialogSeam::setResponder(printResponder(a));
    const VXResult result = controller.print(TessolApplication::dialogParent());
    // This also removes a responder that answerNextDialog() had set earlier; it has to be called
    // again after a printPaths() run.
    TessolDialogSeam::setResponder({});
    return int(result);
}

bool VXPrintDialogScript::answerNextDialog(const QString& answers) {
    if (answers.isEmpty()) {
        TessolDialogSeam::setResponder({});
        return true;
    }
    const QJsonDocument parsed = QJsonDocument::fromJson(answers.toUtf8());
    // Answers that do not parse return before anything changes: the earlier responder and record
    // stay in place.
    if (!parsed.isObject()) return false;
    lastRunText().clear();
    TessolDialogSeam::setResponder(printResponder(parsed.object()));
    return true;
}

QString VXPrintDialogScript::lastRun() const {
    return lastRunText();
}

QString VXPrintDialogScript::state() {
    VXPrintController controller;
    controller.beginRun();
    QJsonObject out;
    {
        // The inner block destroys the dialog before endRun(), so the dialog does not outlive the
        // run it was built for.
        VXPrintDialog dialog(&controller, nullptr);
        out.insert("width", dialog.width());
        out.insert("height", dialog.height());
        out.insert("expanded", expandedStates(&dialog));
    }
    controller.endRun();
    return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
}

#include "moc_vxprintdialogscript.cpp"
