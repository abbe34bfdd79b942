#include "brimportdlgscript.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardItemModel>
#include <QTimer>

#include <functional>
#include <memory>

#include "brimportdestinationpane.h"
#include "brimportdlg.h"
#include "brimportrenamepane.h"
#include "SXRenameWidget.h"
#include "vx/widgets/TessolTokenBox.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

struct Armed {
    int generation = 0;
    bool armed = false;
    bool answered = false;
    QString folderAnswer;
    bool answerFolder = false;
    QJsonObject state;
    QStringList boxes;
    QStringList problems;
};

Armed& armed() {
    static Armed a;
    return a;
}

QJsonObject stateOf(BRImportDlg* dialog) {
    QJsonArray sources;
    TessolComboBox* combo = dialog->sourceCombo();
    auto* model = qobject_cast<QStandardItemModel*>(combo->model());
    for (int i = 0; i < combo->count(); ++i) {
        QStandardItem* item = model ? model->item(i) : nullptr;
        const bool separator =
            combo->itemData(i, Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator");
        sources.append(QJsonObject{{"text", separator ? QStringLiteral("-") : combo->itemText(i)},
                                   {"enabled", item ? item->isEnabled() : true},
                                   {"id", combo->itemData(i).toString()}});
    }
    QJsonArray items;
    for (const auto& p : dialog->gridItems())
        items.append(QJsonObject{{"name", p.first}, {"checked", p.second}});
    BRImportDestinationPane* dest = dialog->destinationPane();
    return QJsonObject{
        {"sources", sources},
        {"current", combo->currentIndex() < 0 ? QString() : combo->currentText()},
        {"label", dialog->itemCountLabel()->text()},
        {"items", items},
        {"includeSubfolders", QJsonObject{{"checked", dialog->includeSubfoldersBox()->isChecked()},
                                          {"visible", !dialog->includeSubfoldersBox()->isHidden()}}},
        {"doNotImportDuplicates", dialog->doNotImportDuplicatesBox()->isChecked()},
        {"destination", dest ? dest->destination().toString() : QString()},
        {"newSubfolder", dest ? dest->newSubfolder() : QString()},
        {"title", dialog->windowTitle()},
        {"importButton", dialog->importButton()->text()},
        {"rename",
         dialog->renamePane()
             ? QJsonObject{{"on", dialog->renamePane()->isOnOffChecked()},
                           {"pattern", dialog->renamePane()->renameWidget()->getPattern()},
                           {"example", dialog->renamePane()->renameWidget()->exampleLabel()->text()}}
             : QJsonObject()},
    };
}

// Runs once the grid has items (or a few seconds passed): the script's
// steps, then Import or Cancel.
void runSteps(BRImportDlg* dialog, const QJsonObject& s) {
    Armed& a = armed();
    if (s.contains("source")) {
        const int i = dialog->sourceCombo()->findText(s.value("source").toString());
        if (i < 0)
            a.problems << QStringLiteral("no source %1").arg(s.value("source").toString());
        else
            dialog->sourceCombo()->setCurrentIndex(i);
    }
    if (s.contains("includeSubfolders") &&
        dialog->includeSubfoldersBox()->isChecked() != s.value("includeSubfolders").toBool())
        dialog->includeSubfoldersBox()->click();
    if (s.contains("doNotImportDuplicates") &&
        dialog->doNotImportDuplicatesBox()->isChecked() != s.value("doNotImportDuplicates").toBool())
        dialog->doNotImportDuplicatesBox()->click();
    for (const QJsonValue& v : s.value("uncheck").toArray())
        if (!dialog->setItemCheckedByName(v.toString(), false))
            a.problems << QStringLiteral("no item %1").arg(v.toString());
    for (const QJsonValue& v : s.value("check").toArray())
        if (!dialog->setItemCheckedByName(v.toString(), true))
            a.problems << QStringLiteral("no item %1").arg(v.toString());
    if (BRImportDestinationPane* dest = dialog->destinationPane()) {
        if (s.contains("destination")) {
            a.folderAnswer = s.value("destination").toString();
            a.answerFolder = true;
            dest->chooseDestination();
            a.answerFolder = false;
        }
        if (s.contains("newSubfolder")) dest->setNewSubfolder(s.value("newSubfolder").toString());
    }
    if (BRImportRenamePane* rename = dialog->renamePane(); rename && s.contains("renamePattern")) {
        rename->setOnOffChecked(true);
        rename->renameWidget()->tokenBox()->setParsedText(s.value("renamePattern").toString());
        emit rename->renameWidget()->paramsChanged();
    }
    if (BRImportRenamePane* rename = dialog->renamePane(); rename && s.contains("renameOn"))
        rename->setOnOffChecked(s.value("renameOn").toBool());
    a.state = stateOf(dialog);
    if (s.value("cancel").toBool())
        dialog->cancelButton()->click();
    else
        dialog->importButton()->click();
    a.state.insert("open", dialog->isVisible());
    // A refused Import leaves the dialog open: the script ends it.
    if (dialog->isVisible()) dialog->cancelButton()->click();
}

void installResponders() {
    TessolDialogSeam::setResponder([](const TessolDialogRequest& request) {
        armed().boxes << QStringLiteral("%1: %2").arg(request.title, request.text);
        return int(QMessageBox::Ok);
    });
    TessolDialogSeam::setValueResponder([](const TessolValueDialogRequest& request, QVariant* value) {
        Armed& a = armed();
        if (request.kind != QLatin1String("folder") || !a.answerFolder || a.folderAnswer.isEmpty())
            return false;
        *value = a.folderAnswer;
        return true;
    });
}

void removeResponders() {
    TessolDialogSeam::setResponder({});
    TessolDialogSeam::setValueResponder({});
}

} // namespace

BRImportDlgScript::BRImportDlgScript(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("BRImportDlg"));
}

bool BRImportDlgScript::answerNextDialog(const QString& script) {
    const QJsonObject s = QJsonDocument::fromJson(script.toUtf8()).object();
    Armed& a = armed();
    const int generation = a.generation + 1;
    a = Armed();
    a.generation = generation;
    a.armed = true;
    if (s.contains("folder")) {
        a.folderAnswer = s.value("folder").toString();
        a.answerFolder = true;
    }
    installResponders();
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    auto drive = std::make_shared<std::function<void()>>();
    *drive = [s, started, drive, generation]() {
        Armed& a = armed();
        if (!a.armed || a.generation != generation) return;
        auto* dialog = qobject_cast<BRImportDlg*>(QApplication::activeModalWidget());
        if (!dialog) {
            if (started->elapsed() < 60000) {
                QTimer::singleShot(20, qApp, *drive);
                return;
            }
            a.armed = false;
            a.problems << QStringLiteral("the dialog never opened");
            removeResponders();
            return;
        }
        // "Choose..." first: the folder joins the sources and is shown.
        if (s.contains("folder") && a.answerFolder) {
            const int choose = dialog->sourceCombo()->findText(BRImportDlg::tr("Choose..."));
            if (choose >= 0) dialog->sourceCombo()->setCurrentIndex(choose);
            a.answerFolder = false;
        }
        // The grid fills from the event loop: wait for its items a while.
        if (dialog->gridItems().isEmpty() && dialog->gridView() && started->elapsed() < 10000) {
            QTimer::singleShot(50, qApp, *drive);
            return;
        }
        a.armed = false;
        runSteps(dialog, s);
        a.answered = true;
        removeResponders();
    };
    QTimer::singleShot(0, qApp, *drive);
    return true;
}

bool BRImportDlgScript::nextDialogAnswered() const {
    return armed().answered;
}

QString BRImportDlgScript::state() const {
    QJsonObject out = armed().state;
    out.insert("boxes", QJsonArray::fromStringList(armed().boxes));
    out.insert("problems", QJsonArray::fromStringList(armed().problems));
    return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
}
