/*
 * Drives the export dialog from JSON answers and reads back what it left in the preset store and
 * the settings. Arming puts the answers' state in one place shared by the whole process, installs
 * a message box responder and starts a timer poll; once a modal SXExportDlg2 is up, the poll ticks
 * presets, edits the panes and presses Export or Cancel from inside the dialog's own event loop.
 * exportPaths does the whole round: it adds the photos to the catalog, arms, shows the dialog and
 * disarms. answerNextDialog only arms, so the dialog is opened elsewhere, and endAnswers withdraws
 * answers that were not taken. The shared problem lines and preset JSON stay readable until the
 * next arming clears them.
 */
#include "sxexportdlgscript.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <memory>

#include "SXRenameWidget.h"
#include "sxexportdlg2.h"
#include "sxexportfiletypepane.h"
#include "sxexportlocationpane.h"
#include "sxexportmetadatapane.h"
#include "sxexportnamepane.h"
#include "sxexportparams2.h"
#include "sxexportpresetlistwidget.h"
#include "sxexportresizepane.h"
#include "sxexportrunner.h"
#include "sxexportsharpeningpane.h"
#include "sxexportsharpeningparams.h"
#include "sxsettings.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolTokenBox.h"
#include "vx/widgets/TessolToolButton.h"

namespace {

// The match is returned with an extra reference for the caller, because the list's own references
// go when it leaves scope. With duplicate names the first in store order wins; a store error looks
// the same as no match, null.
SXExportParams2* storedByName(const QString& name) {
    std::vector<SXExportOwner<SXExportParams2>> presets;
    if (SXExportMgr::instance()->getExportPresets(&presets)) return nullptr;
    for (auto& p : presets)
        if (p.get()->mName == name) return SXExportRetain(p.get());
    return nullptr;
}

// An empty id, or one the store has no preset for, gives an empty string. The default preset may
// have no name, so it gets a marker that tells it from a missing one.
QString nameOfId(const QString& id) {
    if (id.isEmpty()) return QString();
    SXExportParams2* p = nullptr;
    SXExportMgr::instance()->getExportPreset(id.toStdString(), &p);
    SXExportOwner<SXExportParams2> hold(p);
    return p ? (p->mIsDefault && p->mName.isEmpty() ? QStringLiteral("(default)") : p->mName) : QString();
}

// Sets a pattern as typed and reports it.
void typePattern(SXRenameWidget* widget, const QString& pattern) {
    widget->tokenBox()->setParsedText(pattern);
    emit widget->paramsChanged();
}

// The edits of one step of the answers: the panes' fields as a user types
// them, then Save Preset when `saveAsNew` names the new preset.
void applyEdits(SXExportDlg2* dialog, const QJsonObject& a, QStringList* problems) {
    // A key that is absent leaves its pane as the user or the previous step left it, so a step
    // only needs to name what it changes.
    if (a.contains("namePattern")) {
        auto* name = static_cast<SXExportNamePane*>(dialog->pane(kSXExportPaneName));
        name->setOnOffChecked(true);
        typePattern(name->renameWidget(), a.value("namePattern").toString());
    }
    auto* location = static_cast<SXExportLocationPane*>(dialog->pane(kSXExportPaneLocation));
    if (a.contains("recentFolder")) {
        // The recent folders start at entry 5 of the box. With 7 entries, recentFolder 1 gives
        // index 6 and is chosen, while 2 gives 7 and is reported as missing.
        const int index = 5 + a.value("recentFolder").toInt();
        if (index < location->saveToBox()->count())
            location->saveToBox()->setCurrentIndex(index);
        else
            *problems << QStringLiteral("no recent folder %1").arg(index - 5);
    }
    if (a.contains("subfolderPattern")) {
        // click() acts as the user's press and toggles, so both buttons are pressed only while
        // unchecked; otherwise a second step with a subfolder pattern would switch them off again.
        if (!location->generateSubfoldersBox()->isChecked()) location->generateSubfoldersBox()->click();
        if (!location->disclosureButton()->isChecked()) location->disclosureButton()->click();
        typePattern(location->folderPatternWidget(), a.value("subfolderPattern").toString());
    }
    auto* fileType = static_cast<SXExportFileTypePane*>(dialog->pane(kSXExportPaneFileType));
    if (a.contains("fileType")) {
        const int index = fileType->fileTypeBox()->findData(a.value("fileType").toInt());
        if (index < 0)
            *problems << QStringLiteral("file type %1 not offered").arg(a.value("fileType").toInt());
        fileType->fileTypeBox()->setCurrentIndex(index);
    }
    if (a.contains("bitDepth16"))
        fileType->bitDepthBox()->setCurrentIndex(a.value("bitDepth16").toBool() ? 1 : 0);
    if (a.contains("compression"))
        fileType->compressionBox()->setCurrentIndex(
            fileType->compressionBox()->findText(a.value("compression").toString()));
    if (a.contains("longEdge")) {
        auto* resize = static_cast<SXExportResizePane*>(dialog->pane(kSXExportPaneResize));
        resize->setOnOffChecked(true);
        resize->typeBox()->setCurrentIndex(1);
        if (a.contains("resolution"))
            resize->resolutionEdit()->setText(QString::number(a.value("resolution").toInt()));
        // The answers count units from 1 and the box from 0, so unit 3 selects index 2. Without
        // the key the value is 1, the first entry.
        resize->longEdgeUnitsBox()->setCurrentIndex(a.value("longEdgeUnit").toInt(1) - 1);
        // Written with two decimals whatever the unit: 10 becomes "10.00".
        resize->longEdgeEdit()->setText(QString::number(a.value("longEdge").toDouble(), 'f', 2));
    }
    if (a.contains("percent")) {
        auto* resize = static_cast<SXExportResizePane*>(dialog->pane(kSXExportPaneResize));
        resize->setOnOffChecked(true);
        // The box lists the resize rules in code order starting at 1, hence the entry is the
        // rule's code less one.
        resize->typeBox()->setCurrentIndex(SXExportResizeParams::kRulePercentage - 1);
        resize->percentEdit()->setText(QString::number(a.value("percent").toInt()));
    }
    if (a.contains("gps")) {
        auto* metadata = static_cast<SXExportMetadataPane*>(dialog->pane(kSXExportPaneMetadata));
        metadata->setOnOffChecked(true);
        metadata->groupBox(SXExportMetadataPane::kGPS)->setChecked(a.value("gps").toBool());
    }
    if (a.contains("sharpeningStyle")) {
        auto* sharpening = static_cast<SXExportSharpeningPane*>(dialog->pane(kSXExportPaneSharpening));
        sharpening->setOnOffChecked(true);
        const int index = sharpening->stylesBox()->findText(a.value("sharpeningStyle").toString());
        if (index < 0)
            *problems << QStringLiteral("no sharpening style %1").arg(a.value("sharpeningStyle").toString());
        sharpening->stylesBox()->setCurrentIndex(index);
        // Called directly because setCurrentIndex emits no activated signal, and emits
        // currentIndexChanged only when the index differs. This way the style's handler also runs
        // when the wanted style is already the one shown.
        sharpening->onStylesChanged(index);
    }
    if (a.contains("saveAsNew")) {
        const QString newName = a.value("saveAsNew").toString();
        // onSavePreset asks for the name while it runs, so the responder must be in place before
        // the call. It is cleared right after, or a later name question would get this same name.
        // Requests of another kind return false and are left unanswered.
        TessolDialogSeam::setValueResponder(
            [newName](const TessolValueDialogRequest& request, QVariant* value) {
                if (request.kind != QLatin1String("preset-name")) return false;
                *value = newName;
                return true;
            });
        dialog->onSavePreset();
        TessolDialogSeam::setValueResponder({});
    }
}

// Runs inside the dialog's event loop in a fixed order: tick, edit, further steps, untick, take
// the JSON, close. A problem is noted and the run goes on, so the dialog is closed in the end even
// when an answer could not be applied.
void answerDialog(SXExportDlg2* dialog, const QJsonObject& a, QStringList* problems, QString* presetJson) {
    SXExportPresetListWidget* list = dialog->presetList();
    auto rowOf = [list](const QString& name) {
        for (int r = 0; r < list->count(); ++r)
            if (list->presetAt(r)->mName == name) return r;
        return -1;
    };
    for (const QJsonValue& v : a.value("check").toArray()) {
        const int r = rowOf(v.toString());
        if (r < 0) {
            *problems << QStringLiteral("no preset %1").arg(v.toString());
            continue;
        }
        // A click on a ticked row would untick it, so such a row is only made current. Either way
        // the edits that follow are meant for the last preset named in "check".
        if (!list->entryAt(r)->isChecked())
            list->entryAt(r)->enabledBox()->click();
        else
            list->setCurrentRow(r);
    }
    if (!dialog->currentPreset()) *problems << QStringLiteral("no current preset");
    applyEdits(dialog, a, problems);
    // Further steps, one after another in the same dialog (two presets
    // saved in a row).
    for (const QJsonValue& step : a.value("steps").toArray())
        applyEdits(dialog, step.toObject(), problems);
    // Unticking waits until the edits are done, so a preset can be ticked, edited and then left
    // out of the export. Names without a row and rows already unticked are passed over without a
    // problem line.
    for (const QJsonValue& v : a.value("uncheck").toArray()) {
        const int r = rowOf(v.toString());
        if (r >= 0 && list->entryAt(r)->isChecked()) list->entryAt(r)->enabledBox()->click();
    }
    // The panes are written into the current preset first, so the JSON holds their present values.
    // This happens before the dialog is closed, for Cancel as well as for Export; with no current
    // preset the JSON stays empty.
    if (SXExportParams2* current = dialog->currentPreset()) {
        dialog->storeParams(current);
        *presetJson = QString::fromUtf8(QJsonDocument(current->toJson()).toJson(QJsonDocument::Compact));
    }
    if (a.value("cancel").toBool())
        dialog->onCancel();
    else
        dialog->onExport();
    // Export can return with the dialog still open. It is then cancelled, since otherwise the
    // modal loop would keep waiting and the code that opened the dialog would not get control
    // back.
    if (dialog->isVisible()) {
        *problems << QStringLiteral("the dialog stayed open");
        dialog->onCancel();
    }
}

} // namespace

namespace {

// One arming, from arm() to the next one. The results stay here after the dialog has gone, so they
// can be asked for later, even by another script object.
struct ArmedAnswers {
    // True while the answers still wait for a dialog; the poll and endAnswers both clear it.
    bool armed = false;
    // Tells that a dialog took the answers, not that they all applied; what failed is in problems.
    bool answered = false;
    // The message boxes stay answered until endAnswers (a scripted run
    // that waits for its export), else only while the dialog is open.
    bool keepResponder = false;
    int generation = 0; // a drive of an older arming stops
    QStringList problems;
    QString presetJson;
};

// Built on first use and kept until the program ends, which is why the timer callbacks and the
// responder can reach it without holding a script object.
ArmedAnswers& armedAnswers() {
    static ArmedAnswers state;
    return state;
}

void arm(const QString& answers, bool keepResponder) {
    ArmedAnswers& state = armedAnswers();
    // The generation is carried over the reset below. If the first arming is 1 and a second makes
    // it 2, a timer left from the first still holds 1, sees the difference and stops instead of
    // answering the new dialog with old answers.
    const int generation = state.generation + 1;
    state = ArmedAnswers();
    state.generation = generation;
    state.armed = true;
    state.keepResponder = keepResponder;
    // Text that is not a JSON object yields an empty object: nothing is edited, questions get Yes
    // and Export is pressed.
    const QJsonObject a = QJsonDocument::fromJson(answers.toUtf8()).object();
    const QString answer = a.value("answer").toString("Yes");
    // Each message box is logged with its title and text. Boxes that offer Yes get No only when
    // "answer" is exactly "No"; boxes without a Yes button get Ok.
    TessolDialogSeam::setResponder([answer](const TessolDialogRequest& request) {
        armedAnswers().problems << QStringLiteral("box: %1 / %2").arg(request.title, request.text);
        if (request.buttons & QMessageBox::Yes)
            return int(answer == "No" ? QMessageBox::No : QMessageBox::Yes);
        return int(QMessageBox::Ok);
    });
    // Polled until a dialog comes (it runs its own loop), for at most a
    // minute.
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    auto drive = std::make_shared<std::function<void()>>();
    *drive = [a, started, drive, generation]() {
        ArmedAnswers& s = armedAnswers();
        if (!s.armed || s.generation != generation) return;
        // The cast gives null when another modal window is in front, so the poll waits for the
        // export dialog itself.
        auto* dialog = qobject_cast<SXExportDlg2*>(QApplication::activeModalWidget());
        if (!dialog) {
            if (started->elapsed() < 60000) {
                QTimer::singleShot(20, qApp, *drive);
            } else {
                s.armed = false;
                TessolDialogSeam::setResponder({});
                s.problems << QStringLiteral("the dialog never opened");
            }
            return;
        }
        s.armed = false;
        s.answered = true;
        answerDialog(dialog, a, &s.problems, &s.presetJson);
        // With keepResponder the boxes that come after the dialog has closed, such as those of the
        // export, are still answered; they stay so until endAnswers.
        if (!armedAnswers().keepResponder) TessolDialogSeam::setResponder({});
    };
    // A zero delay only queues the first poll, so arm() returns before anything is answered and
    // the caller can go on to open the dialog, whose loop then runs the poll.
    QTimer::singleShot(0, qApp, *drive);
}

} // namespace

SXExportDialogScript::SXExportDialogScript(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("SXExportDialog"));
}

QString SXExportDialogScript::createPreset(const QString& json) {
    const QJsonObject object = QJsonDocument::fromJson(json.toUtf8()).object();
    SXExportOwner<SXExportParams2> p(new SXExportParams2());
    if (p.get()->fromJson(object)) return QString();
    // Set after fromJson, so the stored name is the one under "name" whatever fromJson did with
    // it; without that key it is empty.
    p.get()->mName = object.value("name").toString();
    std::string id;
    if (SXExportMgr::instance()->saveExportPreset(p.get(), &id)) return QString();
    return QString::fromStdString(id);
}

QString SXExportDialogScript::createSharpeningStyle(const QString& name, int amount, double radius,
                                                    int threshold) {
    SXExportOwner<SXExportSharpeningParams> s(new SXExportSharpeningParams());
    s.get()->mStyleName = name;
    s.get()->mAmount = amount;
    s.get()->mRadius = radius;
    s.get()->mThreshold = threshold;
    s.get()->mEnabled = true; // as styles are stored from the pane
    if (SXExportSharpeningParams::saveStyle(s.get(), false)) return QString();
    return QString::fromUtf8(s.get()->mStyleUuid);
}

void SXExportDialogScript::setRecentFolders(const QStringList& folders) {
    QList<VXQtPath> paths;
    for (const QString& f : folders)
        paths << VXQtPath(f, true);
    if (SXSettings* settings = SXSettings::sharedInstance()) settings->setExportDlgMRUPaths(paths);
}

QString SXExportDialogScript::presetJson(const QString& name) {
    SXExportOwner<SXExportParams2> p(storedByName(name));
    if (!p) return QString();
    return QString::fromUtf8(QJsonDocument(p.get()->toJson()).toJson(QJsonDocument::Compact));
}

// A path that gets no key is noted and left out, and the others go on. The dialog is shown even if
// no path is left, with an invalid key and an empty list.
int SXExportDialogScript::exportPaths(const QStringList& paths, const QString& answers) {
    mProblems.clear();
    VXExploreService* catalog = VXExploreService::sharedInstanceAddRef();
    if (!catalog) return kVXErrNullObject;
    std::vector<VXPhotoLocation*> locations;
    VXExploreKey first;
    for (const QString& path : paths) {
        bool found = false;
        VXExploreKey key;
        // A discover error is only noted; the key is still asked for, and that decides whether the
        // photo takes part.
        if (VXResult err = catalog->discoverPhoto(VXQtPath(path), &found))
            mProblems << QStringLiteral("discover %1").arg(err);
        if (VXResult err = catalog->keyFromPath(VXQtPath(path), &key)) {
            mProblems << QStringLiteral("no key for %1 (%2)").arg(path).arg(err);
            continue;
        }
        catalog->readMetadataFromFile(key);
        // The first path that got a valid key, not simply the first path: if the first of two has
        // no key, the second one's is passed.
        if (!first.isValid()) first = key;
        locations.push_back(VXPhotoLocation::createWithKey(key, VXQtPath(path)));
    }
    catalog->Release();
    // Must come before showExportDialog, which returns only when the dialog is done; the queued
    // poll answers it meanwhile.
    arm(answers, true);
    const VXResult result =
        SXExportMgr::instance()->showExportDialog(first, locations, SXExportMgr::mainWindow());
    // The references from createWithKey are held until the manager has returned, as it uses the
    // list during the call.
    for (VXPhotoLocation* l : locations)
        l->Release();
    endAnswers();
    return result;
}

void SXExportDialogScript::setBands(double fromPixels, int rows) {
    // Zero and negative values both become 0, because converting a negative double to an unsigned
    // integer is undefined.
    VXImageFormatSetRowsInBandsFrom(fromPixels > 0 ? uint64_t(fromPixels) : 0);
    SXExportSetBandRows(rows);
}

int SXExportDialogScript::bandedOutputs() const {
    return int(SXExportBandedOutputs());
}

// Returns at once; true means the answers are armed, not that a dialog came, which
// nextDialogAnswered tells.
bool SXExportDialogScript::answerNextDialog(const QString& answers) {
    arm(answers, false);
    return true;
}

// Raising the generation stops a poll still queued: one armed as 3 finds 4 and returns. A second
// call adds no further problem line, since the answers are no longer armed then.
void SXExportDialogScript::endAnswers() {
    ArmedAnswers& s = armedAnswers();
    const bool wasArmed = s.armed;
    s.armed = false;
    ++s.generation;
    TessolDialogSeam::setResponder({});
    if (wasArmed && !s.answered) s.problems << QStringLiteral("the dialog never opened");
}

// Joins this object's photo problems from exportPaths with the shared lines of the latest arming,
// which may have been made by another object.
QString SXExportDialogScript::lastProblems() const {
    return (mProblems + armedAnswers().problems).join(QLatin1Char('\n'));
}

QString SXExportDialogScript::lastPresetJson() const {
    return armedAnswers().presetJson;
}

bool SXExportDialogScript::nextDialogAnswered() const {
    return armedAnswers().answered;
}

QString SXExportDialogScript::nextDialogProblems() const {
    return armedAnswers().problems.join(QLatin1Char('\n'));
}

QString SXExportDialogScript::state() {
    QJsonObject out;
    SXSettings* settings = SXSettings::sharedInstance();
    if (!settings) return QString();
    QJsonArray enabled;
    // An id whose preset is gone still adds an empty name, so the array keeps the length and order
    // of the stored list.
    for (const QString& id : settings->exportDlgEnabledPresets())
        enabled.append(nameOfId(id));
    out.insert("enabledPresets", enabled);
    out.insert("lastPreset", nameOfId(settings->exportDlgLastPreset()));
    QJsonArray recent;
    for (const VXQtPath& p : settings->exportDlgMRUPaths())
        recent.append(p.toString());
    out.insert("recentFolders", recent);
    out.insert("geometrySaved", !settings->exportDlgGeometry().isEmpty());
    // The dialog is built with the stored enabled ids but not shown; it serves only to read the
    // size and the number of ticked rows a new one starts with, and is destroyed on return.
    SXExportContext context;
    context.enabledPresetIds = settings->exportDlgEnabledPresets();
    SXExportDlg2 dialog(context, SXExportMgr::mainWindow());
    out.insert("width", dialog.width());
    out.insert("height", dialog.height());
    out.insert("checkedRows", dialog.presetList()->enabledCount());
    return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
}

#include "moc_sxexportdlgscript.cpp"
