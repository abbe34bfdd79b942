/*
 * Operates the next import dialog from a JSON script and records what it showed, for tests.
 * answerNextDialog resets one shared state, installs responders for nested dialogs and polls from
 * the event loop until an import dialog is the active modal widget. runSteps then works the
 * controls in a fixed order, takes a snapshot and clicks Import or Cancel, while the responders
 * answer message, name and folder requests from the same state. nextDialogAnswered and state read
 * the result afterwards, so the caller has to let the event loop run between arming and reading.
 */
#include "brimportdlgscript.h"

#include <QUndoStack>

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardItemModel>
#include <QDateTimeEdit>
#include <QPlainTextEdit>
#include <QTimer>

#include <functional>
#include <memory>

#include "brimportaddmetadatapane.h"
#include "brimportaddpresetpane.h"
#include "brimportdestinationpane.h"
#include "brimporteditcapturedatepane.h"
#include "brimportdlg.h"
#include "brimportdlgpresetcontroller.h"
#include "brimportrenamepane.h"
#include "SXRenameWidget.h"
#include "vx/widgets/TessolTokenBox.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolFormControls.h"
#include "vx/moduleframework/KMFUndoStack.h"

namespace {

// One arming of the script: the answers prepared for nested dialogs, and what was seen while it
// ran.
struct Armed {
    // Tells this arming from earlier ones, so that a timer left over from a previous script stops
    // instead of driving this one.
    int generation = 0;
    bool armed = false;
    bool answered = false;
    // Given to a folder request just while answerFolder is true. Steps that open a folder picker
    // raise the flag around the call, so other folder requests are refused.
    QString folderAnswer;
    bool answerFolder = false;
    QJsonObject state;
    // The message boxes and refused preset names met on the way, each as "title: text".
    QStringList boxes;
    // Names in the script that the dialog does not have, and a dialog that did not open. They are
    // collected rather than ending the run.
    QStringList problems;
    // Preset commands: the names the save dialog is given, attempt by
    // attempt (none left: cancelled); the preset id the delete dialog
    // chooses (empty: cancelled); the answer to "Update Preset?".
    QStringList saveNames;
    QString deleteId;
    bool updateAnswer = false;
    qint64 openedMs = -1; // from arming to the dialog first seen open
};

// A function-local static shared by the timers, the responders and the const getters. It has no
// lock, so all of them belong on the GUI thread.
Armed& armed() {
    static Armed a;
    return a;
}

QJsonArray presetsOf(BRImportDlg* dialog) {
    QJsonArray out;
    TessolComboBox* combo = dialog->presetsCombo();
    auto* model = qobject_cast<QStandardItemModel*>(combo->model());
    for (int i = 0; i < combo->count(); ++i) {
        QStandardItem* item = model ? model->item(i) : nullptr;
        // QComboBox marks its separator rows with this accessible description; they are reported
        // as "-". A combo with one preset gives five entries: the preset, "-" and the three
        // commands.
        const bool separator =
            combo->itemData(i, Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator");
        out.append(QJsonObject{{"text", separator ? QStringLiteral("-") : combo->itemText(i)},
                               {"enabled", item ? item->isEnabled() : true},
                               {"checked", item ? item->checkState() == Qt::Checked : false},
                               {"id", combo->itemData(i).toString()}});
    }
    return out;
}

QJsonObject presetStateOf(BRImportDlg* dialog) {
    TessolComboBox* combo = dialog->presetsCombo();
    return QJsonObject{{"entries", presetsOf(dialog)},
                       {"current", combo->currentIndex() < 0 ? QString() : combo->currentText()},
                       {"placeholder", combo->placeholderText()}};
}

// The presets combo row a command names: a preset by its name (with or
// without its mark) or a command by its text.
int presetRow(BRImportDlg* dialog, const QString& text) {
    TessolComboBox* combo = dialog->presetsCombo();
    for (int i = 0; i < combo->count(); ++i) {
        QString t = combo->itemText(i);
        // An exact match is tried first, then the name without its mark: "Travel" finds a row that
        // reads "Travel*". The first matching row wins, and -1 means none.
        if (t == text) return i;
        if (t.endsWith(QLatin1Char('*')) && t.chopped(1) == text) return i;
    }
    return -1;
}

void activatePresetRow(BRImportDlg* dialog, int row) {
    TessolComboBox* combo = dialog->presetsCombo();
    // Setting the index in code does not emit activated, which is what the preset controller
    // listens to, so the signal is sent by hand. The command it starts, including its nested
    // dialogs, has finished when the emit returns.
    combo->setCurrentIndex(row);
    emit combo->activated(row);
}

// One command object may hold several keys. They run in the order of this code and not of the
// JSON: settings first, then choose, save, update and delete. So an object with "renamePattern"
// and "update" changes the pattern and then stores it in the preset.
void runPresetCommand(BRImportDlg* dialog, const QJsonObject& c) {
    Armed& a = armed();
    BRImportDlgPresetController* presets = dialog->presetController();
    if (!presets) return;
    if (c.contains("newSubfolder") && dialog->destinationPane()) {
        dialog->destinationPane()->setNewSubfolder(c.value("newSubfolder").toString());
        // Sent by hand so that listeners hear of the edit before a later preset command reads the
        // settings.
        emit dialog->destinationPane()->paramsChanged();
    }
    if (c.contains("renameOn") && dialog->renamePane())
        dialog->renamePane()->setOnOffChecked(c.value("renameOn").toBool());
    if (c.contains("renamePattern") && dialog->renamePane()) {
        dialog->renamePane()->renameWidget()->tokenBox()->setParsedText(c.value("renamePattern").toString());
        emit dialog->renamePane()->renameWidget()->paramsChanged();
    }
    if (c.contains("choose")) {
        const int row = presetRow(dialog, c.value("choose").toString());
        if (row < 0)
            a.problems << QStringLiteral("no preset %1").arg(c.value("choose").toString());
        else
            activatePresetRow(dialog, row);
    }
    // A string is one attempt and an array one name per attempt: with ["A", "B"], "B" is offered
    // if "A" is refused, and a third attempt cancels. An empty string cancels at once. The names
    // have to be in place before the row is activated, because the save dialog runs inside that
    // call.
    if (c.contains("save")) {
        a.saveNames.clear();
        const QJsonValue names = c.value("save");
        if (names.isArray())
            for (const QJsonValue& v : names.toArray())
                a.saveNames << v.toString();
        else if (!names.toString().isEmpty())
            a.saveNames << names.toString();
        activatePresetRow(dialog, presetRow(dialog, presets->saveText()));
    }
    if (c.contains("update")) {
        // Stored before the activation, since the question is asked and answered within it.
        a.updateAnswer = c.value("update").toBool();
        activatePresetRow(dialog, presetRow(dialog, presets->updateText()));
    }
    if (c.contains("delete")) {
        a.deleteId.clear();
        const int row = presetRow(dialog, c.value("delete").toString());
        // The delete dialog is answered with an id, so the name is resolved first. An unknown name
        // leaves deleteId empty, which cancels the dialog.
        if (row >= 0) a.deleteId = dialog->presetsCombo()->itemData(row).toString();
        activatePresetRow(dialog, presetRow(dialog, presets->deleteText()));
    }
}

// Without a pane the list is empty, so the state keeps the same keys either way.
QJsonArray recentOf(BRImportDestinationPane* dest) {
    QJsonArray out;
    if (dest)
        for (const VXQtPath& p : dest->recentLocations())
            out.append(p.toString());
    return out;
}

QJsonArray locationMenuOf(BRImportDestinationPane* dest) {
    QJsonArray out;
    if (!dest) return out;
    TessolComboBox* combo = dest->locationCombo();
    for (int i = 0; i < combo->count(); ++i) {
        const bool separator =
            combo->itemData(i, Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator");
        out.append(separator ? QStringLiteral("-") : combo->itemText(i));
    }
    return out;
}

QJsonObject metadataStateOf(BRImportDlg* dialog) {
    BRImportAddMetaDataPane* pane = dialog->addMetaDataPane();
    if (!pane) return QJsonObject();
    // The metadata pointer may be null; its lists are then reported empty. Both the typed keyword
    // text and the parsed lists go out, so a test can check how the text was split.
    const auto m = pane->currentMetadata();
    const VXExploreMetadataProperties all = pane->buildProperties();
    QJsonArray presets;
    for (int i = 0; i < pane->presetsCombo()->count(); ++i)
        presets.append(pane->presetsCombo()->itemText(i));
    return QJsonObject{{"on", pane->isOnOffChecked()},
                       {"author", pane->authorEdit()->text()},
                       {"creator", pane->creatorEdit()->text()},
                       {"copyright", pane->copyrightEdit()->text()},
                       {"keywords", pane->keywordsText()->toPlainText()},
                       {"parsedKeywords", QJsonArray::fromStringList(m ? m->keywords : QStringList())},
                       {"parsedArtists", QJsonArray::fromStringList(m ? m->artists : QStringList())},
                       {"rating", all.rating},
                       {"label", all.label},
                       {"gps", all.gps},
                       {"headline", all.headline},
                       {"presets", presets},
                       {"preset", pane->presetsCombo()->currentText()},
                       {"undoSteps", pane->undoStack() ? pane->undoStack()->count() : 0}};
}

QJsonObject captureDateStateOf(BRImportDlg* dialog) {
    BRImportEditCaptureDatePane* pane = dialog->captureDatePane();
    if (!pane) return QJsonObject();
    QJsonArray offsets;
    for (int i = 0; i < pane->timeZoneCombo()->count(); ++i)
        offsets.append(pane->timeZoneCombo()->itemText(i));
    // A fixed format without a zone, such as 2024-05-01T09:30:00, keeps the result independent of
    // the locale. A row that is not shown gives an empty string instead of the value its hidden
    // editor still holds.
    const QString format = QStringLiteral("yyyy-MM-ddTHH:mm:ss");
    return QJsonObject{
        {"on", pane->isOnOffChecked()},
        {"type", int(pane->adjustmentType())},
        {"hours", int(pane->timeZoneOffset())},
        {"offsets", offsets},
        {"original",
         pane->originalRowShown() ? pane->originalEdit()->dateTime().toString(format) : QString()},
        {"corrected",
         pane->correctedRowShown() ? pane->correctedEdit()->dateTime().toString(format) : QString()}};
}

// Reads the dialog without changing it. Missing panes give empty strings, false or empty objects.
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
    // Visibility is taken from isHidden, the box's own flag; isVisible would also be false
    // whenever a parent is not shown.
    return QJsonObject{
        {"sources", sources},
        {"current", combo->currentIndex() < 0 ? QString() : combo->currentText()},
        {"label", dialog->itemCountLabel()->text()},
        {"items", items},
        {"includeSubfolders", QJsonObject{{"checked", dialog->includeSubfoldersBox()->isChecked()},
                                          {"visible", !dialog->includeSubfoldersBox()->isHidden()}}},
        {"doNotImportDuplicates", dialog->doNotImportDuplicatesBox()->isChecked()},
        {"destination", dest ? dest->destination().toString() : QString()},
        {"recentLocations", recentOf(dest)},
        {"locationMenu", locationMenuOf(dest)},
        {"duplicateMessage", dest ? dest->duplicateMessage() : QString()},
        {"generateSubfolders", dest ? dest->generatesSubfolders() : false},
        {"subfolderPattern", dest ? dest->subfolderWidget()->getPattern() : QString()},
        {"backup", dest && dest->isBackupEnabled() ? dest->backupFolder().toString() : QString()},
        {"newSubfolder", dest ? dest->newSubfolder() : QString()},
        {"title", dialog->windowTitle()},
        {"importButton", dialog->importButton()->text()},
        {"rename",
         dialog->renamePane()
             ? QJsonObject{{"on", dialog->renamePane()->isOnOffChecked()},
                           {"pattern", dialog->renamePane()->renameWidget()->getPattern()},
                           {"example", dialog->renamePane()->renameWidget()->exampleLabel()->text()}}
             : QJsonObject()},
        {"presets", presetStateOf(dialog)},
        {"metadata", metadataStateOf(dialog)},
        {"captureDate", captureDateStateOf(dialog)},
        {"editPreset",
         dialog->addPresetPane()
             ? QJsonObject{{"on", dialog->addPresetPane()->isOnOffChecked()},
                           {"shown", dialog->addPresetPane()->presetsCombo()->currentIndex() < 0
                                         ? dialog->addPresetPane()->presetsCombo()->placeholderText()
                                         : dialog->addPresetPane()->presetsCombo()->currentText().trimmed()},
                           {"id", QString::fromUtf8(dialog->addPresetPane()->presetId())}}
             : QJsonObject()},
    };
}

// Runs once the grid has items (or a few seconds passed): the script's
// steps, then Import or Cancel.
void runSteps(BRImportDlg* dialog, const QJsonObject& s) {
    // A name that is not found is noted in problems and the remaining steps still run, so one run
    // can report several mistakes.
    Armed& a = armed();
    if (s.contains("source")) {
        // The source comes before the item names, because the grid lists the items of the chosen
        // source. The text has to match the row exactly, including case.
        const int i = dialog->sourceCombo()->findText(s.value("source").toString());
        if (i < 0)
            a.problems << QStringLiteral("no source %1").arg(s.value("source").toString());
        else
            dialog->sourceCombo()->setCurrentIndex(i);
    }
    // A click toggles, so it is made when the box differs from the wanted state: true wanted and
    // already checked means no click. Unlike setChecked it also emits clicked, as a user's click
    // would.
    if (s.contains("includeSubfolders") &&
        dialog->includeSubfoldersBox()->isChecked() != s.value("includeSubfolders").toBool())
        dialog->includeSubfoldersBox()->click();
    if (s.contains("doNotImportDuplicates") &&
        dialog->doNotImportDuplicatesBox()->isChecked() != s.value("doNotImportDuplicates").toBool())
        dialog->doNotImportDuplicatesBox()->click();
    // Unchecking runs before checking, so a name in both lists ends up checked.
    for (const QJsonValue& v : s.value("uncheck").toArray())
        if (!dialog->setItemCheckedByName(v.toString(), false))
            a.problems << QStringLiteral("no item %1").arg(v.toString());
    for (const QJsonValue& v : s.value("check").toArray())
        if (!dialog->setItemCheckedByName(v.toString(), true))
            a.problems << QStringLiteral("no item %1").arg(v.toString());
    if (BRImportDestinationPane* dest = dialog->destinationPane()) {
        if (s.contains("destination")) {
            a.folderAnswer = s.value("destination").toString();
            // chooseDestination asks for the folder while it runs. The flag is up for just that
            // call, so a later folder request does not get this answer.
            a.answerFolder = true;
            dest->chooseDestination();
            a.answerFolder = false;
        }
        if (s.contains("newSubfolder")) dest->setNewSubfolder(s.value("newSubfolder").toString());
        if (s.contains("generateSubfolders")) {
            // The pattern doubles as the switch: an empty string turns subfolders off, other text
            // turns them on with that pattern.
            const QString pattern = s.value("generateSubfolders").toString();
            dest->setGenerateSubfolders(!pattern.isEmpty(), pattern);
        }
        if (s.contains("backup")) {
            const QString folder = s.value("backup").toString();
            // An empty folder turns the backup off. Otherwise the backup is switched on first and
            // the folder is then supplied through the combo's "Choose..." row.
            dest->setBackupEnabled(!folder.isEmpty());
            if (!folder.isEmpty()) {
                a.folderAnswer = folder;
                a.answerFolder = true;
                // Looked up with the pane's own translation, so the row is found in whatever
                // language the dialog runs.
                dest->backupCombo()->setCurrentIndex(
                    dest->backupCombo()->findText(BRImportDestinationPane::tr("Choose...")));
                a.answerFolder = false;
            }
        }
        if (s.contains("chooseRecent")) {
            const int i = dest->locationCombo()->findText(s.value("chooseRecent").toString());
            if (i < 0)
                a.problems << QStringLiteral("no recent %1").arg(s.value("chooseRecent").toString());
            else {
                // The index change and the activation are separate signals; a user's pick causes
                // both, so both are produced here.
                dest->locationCombo()->setCurrentIndex(i);
                emit dest->locationCombo()->activated(i);
            }
        }
    }
    if (BRImportRenamePane* rename = dialog->renamePane(); rename && s.contains("renamePattern")) {
        // A pattern switches renaming on by itself. "renameOn" is handled after it, so a script
        // with a pattern and "renameOn": false leaves the pattern filled in and the pane off.
        rename->setOnOffChecked(true);
        rename->renameWidget()->tokenBox()->setParsedText(s.value("renamePattern").toString());
        emit rename->renameWidget()->paramsChanged();
    }
    if (BRImportRenamePane* rename = dialog->renamePane(); rename && s.contains("renameOn"))
        rename->setOnOffChecked(s.value("renameOn").toBool());
    if (BRImportAddMetaDataPane* meta = dialog->addMetaDataPane(); meta && s.contains("metadata")) {
        const QJsonObject m = s.value("metadata").toObject();
        // Giving a metadata object is enough to switch the pane on, unless it says "on": false.
        meta->setOnOffChecked(m.value("on").toBool(true));
        // The preset is chosen before the fields, so that values given by name are set on top of
        // what it filled in.
        if (m.contains("preset")) meta->choosePreset(m.value("preset").toString());
        // The list fields first, in the order a user fills them; the rest
        // by name.
        const QStringList ordered{"author", "copyright", "keywords", "addKeyword", "description"};
        QStringList fields = ordered;
        // The remaining keys follow in QJsonObject's sorted order. "on" and "preset" were handled
        // above and are not fields.
        for (const QString& key : m.keys())
            if (!ordered.contains(key) && key != QLatin1String("on") && key != QLatin1String("preset"))
                fields << key;
        // Fields are set as text, so a number is converted first: 3 becomes "3". toInt accepts
        // whole numbers; a value such as 2.5 would give "0".
        for (const QString& field : fields)
            if (m.contains(field))
                meta->setField(field, m.value(field).isDouble() ? QString::number(m.value(field).toInt())
                                                                : m.value(field).toString());
    }
    if (BRImportEditCaptureDatePane* date = dialog->captureDatePane(); date && s.contains("captureDate")) {
        const QJsonObject c = s.value("captureDate").toObject();
        if (c.contains("on")) date->setOnOffChecked(c.value("on").toBool());
        // Without a type the adjustment stays as it is. With one, missing hours are passed as -1
        // and a missing "specific" as an invalid QDateTime.
        if (c.contains("type"))
            date->setAdjustment(c.value("type").toInt(), c.value("hours").toInt(-1),
                                QDateTime::fromString(c.value("specific").toString(), Qt::ISODate));
    }
    // Preset commands run after the pane steps, so they see the settings made above. A snapshot
    // follows each command: two commands give two entries, which shows the combo between them as
    // well as at the end.
    QJsonArray presetLog;
    for (const QJsonValue& v : s.value("presets").toArray()) {
        runPresetCommand(dialog, v.toObject());
        presetLog.append(presetStateOf(dialog));
    }
    // Taken before the final click, so it shows the settings as they stood when Import or Cancel
    // was pressed.
    a.state = stateOf(dialog);
    a.state.insert("presetLog", presetLog);
    if (s.value("cancel").toBool())
        dialog->cancelButton()->click();
    else
        dialog->importButton()->click();
    // Recorded before the closing Cancel below, so a refused Import can still be recognised by
    // "open": true.
    a.state.insert("open", dialog->isVisible());
    // A refused Import leaves the dialog open: the script ends it.
    if (dialog->isVisible()) dialog->cancelButton()->click();
}

void installResponders() {
    TessolDialogSeam::setResponder([](const TessolDialogRequest& request) {
        armed().boxes << QStringLiteral("%1: %2").arg(request.title, request.text);
        // A box that offers Save is taken to be the "Update Preset?" question and answered from
        // the script. Other boxes get Ok, so they cannot hold up the run.
        if (request.buttons.testFlag(QMessageBox::Save))
            return int(armed().updateAnswer ? QMessageBox::Save : QMessageBox::Cancel);
        return int(QMessageBox::Ok);
    });
    // Returning false leaves the request without a value, which counts as cancelling it.
    TessolDialogSeam::setValueResponder([](const TessolValueDialogRequest& request, QVariant* value) {
        Armed& a = armed();
        if (request.kind == QLatin1String("style-save")) {
            // A retry carries the reason the previous name was refused; it is recorded with the
            // message boxes.
            if (!request.error.isEmpty())
                a.boxes << QStringLiteral("%1: %2").arg(request.title, request.error);
            // Attempts count from 0 and index the names directly: with two names, attempt 2 finds
            // none left.
            if (request.attempt >= a.saveNames.size()) return false;
            *value = a.saveNames.at(request.attempt);
            return true;
        }
        if (request.kind == QLatin1String("style-delete")) {
            if (a.deleteId.isEmpty()) return false;
            *value = a.deleteId;
            return true;
        }
        if (request.kind != QLatin1String("folder") || !a.answerFolder || a.folderAnswer.isEmpty())
            return false;
        *value = a.folderAnswer;
        return true;
    });
}

// Empty functions take the responders out, so dialogs opened after the run are not answered from
// its state.
void removeResponders() {
    TessolDialogSeam::setResponder({});
    TessolDialogSeam::setValueResponder({});
}

} // namespace

BRImportDlgScript::BRImportDlgScript(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("BRImportDlg"));
}

// Returns at once; the work happens later in the event loop. Text that is not a JSON object gives
// an empty script, which has no steps and just clicks Import.
bool BRImportDlgScript::answerNextDialog(const QString& script) {
    const QJsonObject s = QJsonDocument::fromJson(script.toUtf8()).object();
    Armed& a = armed();
    // Read before the reset, which would set it back to 0. If the last arming was 3 this one is 4,
    // and a timer still pending from 3 sees the difference and quits.
    const int generation = a.generation + 1;
    a = Armed();
    a.generation = generation;
    a.armed = true;
    if (s.contains("folder")) {
        a.folderAnswer = s.value("folder").toString();
        a.answerFolder = true;
    }
    installResponders();
    // Shared by pointer, because each timer holds its own copy of the function and they all have
    // to measure from the same start.
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    auto drive = std::make_shared<std::function<void()>>();
    *drive = [s, started, drive, generation]() {
        Armed& a = armed();
        // Ends a chain of timers whose script has already run, timed out or been replaced by a
        // newer arming.
        if (!a.armed || a.generation != generation) return;
        // Another kind of modal window on top makes the cast null, so polling goes on until the
        // import dialog is the active one.
        auto* dialog = qobject_cast<BRImportDlg*>(QApplication::activeModalWidget());
        if (!dialog) {
            // Looks every 5 ms for up to 60 seconds. After that the script is disarmed with
            // answered still false, and the problem says why.
            if (started->elapsed() < 60000) {
                QTimer::singleShot(5, qApp, *drive);
                return;
            }
            a.armed = false;
            a.problems << QStringLiteral("the dialog never opened");
            removeResponders();
            return;
        }
        // Set on the first pass that sees the dialog; passes that wait for the grid keep that
        // time.
        if (a.openedMs < 0) a.openedMs = started->elapsed();
        // "Choose..." first: the folder joins the sources and is shown.
        if (s.contains("folder") && a.answerFolder) {
            const int choose = dialog->sourceCombo()->findText(BRImportDlg::tr("Choose..."));
            if (choose >= 0) dialog->sourceCombo()->setCurrentIndex(choose);
            // Lowered so that later passes, made while the grid fills, do not choose the folder
            // again.
            a.answerFolder = false;
        }
        // The grid fills from the event loop: wait for its items a while.
        if (dialog->gridItems().isEmpty() && dialog->gridView() && started->elapsed() < 10000) {
            // Checks again every 50 ms. The 10 seconds count from arming, not from the opening: a
            // dialog that opens after 12 seconds with an empty grid is worked on at once.
            QTimer::singleShot(50, qApp, *drive);
            return;
        }
        // Disarmed before the steps, so that a timer firing in an event loop they start cannot run
        // them a second time.
        a.armed = false;
        runSteps(dialog, s);
        a.answered = true;
        removeResponders();
    };
    // The first look waits for the event loop, which gives the caller the chance to arm the script
    // and then open the dialog.
    QTimer::singleShot(0, qApp, *drive);
    return true;
}

bool BRImportDlgScript::nextDialogAnswered() const {
    // True once the steps have run; false while waiting and after a timeout. Arming again resets
    // it.
    return armed().answered;
}

QString BRImportDlgScript::state() const {
    // The lists are read now and not from the snapshot, so a message box raised by the final
    // Import click is included. Before the steps have run, the result holds little more than these
    // lists and openedMs, which is -1 until the dialog is seen.
    QJsonObject out = armed().state;
    out.insert("boxes", QJsonArray::fromStringList(armed().boxes));
    out.insert("problems", QJsonArray::fromStringList(armed().problems));
    out.insert("openedMs", double(armed().openedMs));
    return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
}
