// The resize controller's commands on its stored presets (the settings
// service's presets of the module's categories): which preset a command
// acts on, renaming and deleting one. The preset browser's selection names
// the preset when there is one; without it a small chooser asks (through
// the dialog seam, so a headless run is answered there).

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

#include <algorithm>

#include "gxcontroller.h"
#include "gxcontrollerplugin.h"
#include "gxcontrollerpresetmenu.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

const char* kPresetContext = "GXController";

// Releases a preset copy on every return.
struct HeldPreset {
    // Filled through its address by getPresetCopy and given back by the destructor. Don't copy
    // this struct: both copies would release the same reference.
    VXNDPresetWrapper* p = nullptr;
    ~HeldPreset() {
        if (p) p->Release();
    }
};

} // namespace

// Walks the service's categories, keeps those whose plug-in ids contain the resize module's, and
// collects (id, name) pairs sorted by name. An empty list can mean no presets, no service or a
// failed category query; callers can't tell these apart.
QList<QPair<QString, QString>> GXController::modulePresets() const {
    QList<QPair<QString, QString>> out;
    VXNDService* service = VXNDService::sharedInstance();
    if (!service) return out;
    const QString module = VXQtStringFromCF(kVXKMFPluginIDGrowix);
    std::vector<VXNDCategoryOwner> categories;
    if (VXResult err = service->categoriesCopy(&categories)) {
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        return out;
    }
    for (const VXNDCategoryOwner& category : categories) {
        if (!category.get() || !category.get()->pluginIDs().contains(module)) continue;
        std::vector<VXNDPresetOwner> presets;
        // A category whose presets can't be read is skipped without a log entry, so one failure
        // doesn't empty the whole list.
        if (service->presetsByCategoryCopy(category.get()->getUUID(), &presets)) continue;
        for (const VXNDPresetOwner& preset : presets)
            if (preset.get() && !preset.get()->getUUID().isEmpty())
                out.append({preset.get()->getUUID(), preset.get()->name()});
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return QString::localeAwareCompare(a.second, b.second) < 0;
    });
    return out;
}

// Follows the same rule as choosePreset, and the two must stay in step: with a browser present an
// empty selection gives false, even when modulePresets would list something.
bool GXController::canChoosePreset() const {
    // With a browser the commands act on its selection only.
    if (IVXPresetBrowser* browser = mPlugin ? mPlugin->presetBrowser() : nullptr)
        return !browser->selectedPresetId().isEmpty();
    return !modulePresets().isEmpty();
}

// Returns a preset id, or an empty string for no choice, which renamePreset and deletePreset turn
// into kVXErrCancelled. With a browser present no chooser opens, even if nothing is selected.
QString GXController::choosePreset(const QString& title) {
    if (IVXPresetBrowser* browser = mPlugin ? mPlugin->presetBrowser() : nullptr)
        return browser->selectedPresetId();
    const QList<QPair<QString, QString>> presets = modulePresets();
    if (presets.isEmpty()) return QString();
    TessolValueDialogRequest request;
    request.kind = QStringLiteral("preset-choose");
    request.title = title;
    request.text = tr("Preset:");
    for (const auto& preset : presets) {
        // Ids and names go in at the same index; the lookup at the end of this function depends on
        // that pairing.
        request.choices << preset.first;
        request.choiceTexts << preset.second;
    }
    // first() needs a non-empty list, which the early return above guarantees.
    request.initial = request.choices.first();
    if (TessolDialogSeam::usesValueResponder()) {
        QVariant value;
        if (!TessolDialogSeam::askValue(request, &value)) return QString();
        // The responder answers with an id, not a name, and an id that isn't among the choices
        // counts as no choice.
        return request.choices.contains(value.toString()) ? value.toString() : QString();
    }
    bool ok = false;
    const QString picked =
        QInputDialog::getItem(dialogParent(), title, request.text, request.choiceTexts, 0, false, &ok);
    if (!ok) return QString();
    // Turns the picked name back into an id by position: with names A, B and B picked, indexOf
    // gives 1 and value(1) the second id. A text not in the list gives -1, for which value()
    // returns an empty string.
    return request.choices.value(request.choiceTexts.indexOf(picked));
}

// Edits a copy of the preset, so the new name reaches the service only with savePreset at the end;
// every earlier return leaves the stored preset as it was. Cancelling is passed up as
// kVXErrCancelled and not logged as an error.
VXResult GXController::renamePreset(const QString& presetIdIn) {
    const QString presetId = presetIdIn.isEmpty() ? choosePreset(tr("Rename Preset")) : presetIdIn;
    if (presetId.isEmpty()) return kVXErrCancelled;
    VXNDService* service = VXNDService::sharedInstance();
    if (!service) return VX_LOG_EVENT(kVXErrNullObject);
    HeldPreset held;
    if (VXResult err = service->getPresetCopy(presetId, &held.p))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    // The call can succeed and still leave no preset; the code below dereferences the pointer, so
    // that case ends here as not found.
    if (!held.p) return VX_LOG_EVENT(kVXErrNotFound);
    if (held.p->isFactory()) {
        TessolMessageBox::warning(
            dialogParent(), tr("Rename Preset"),
            tr("The preset \"%1\" comes with the application and cannot be renamed.").arg(held.p->name()),
            QMessageBox::Ok);
        return kVXErrCancelled;
    }
    TessolValueDialogRequest request;
    request.kind = QStringLiteral("preset-rename");
    request.title = tr("Rename Preset");
    request.text = tr("New name:");
    request.initial = held.p->name();
    QString name;
    // Asked again while the name is empty or taken by another preset.
    for (int attempt = 0;; ++attempt) {
        // The attempt number and the last error travel in the request, so a responder can see why
        // it is asked again.
        request.attempt = attempt;
        if (TessolDialogSeam::usesValueResponder()) {
            QVariant value;
            if (!TessolDialogSeam::askValue(request, &value)) return kVXErrCancelled;
            name = value.toString().trimmed();
        } else {
            bool ok = false;
            name = QInputDialog::getText(dialogParent(), request.title, request.text, QLineEdit::Normal,
                                         request.initial.toString(), &ok)
                       .trimmed();
            if (!ok) return kVXErrCancelled;
        }
        // An unchanged name ends as success without a save. This comparison is case-sensitive
        // while the one below is not: changing "Web" to "web" gets past here, and is accepted
        // because the preset's own id is left out of the taken check.
        if (name == held.p->name()) return kVXNoErr;
        bool taken = false;
        for (const auto& other : modulePresets())
            if (other.first != presetId && other.second.compare(name, Qt::CaseInsensitive) == 0) taken = true;
        if (!name.isEmpty() && !taken) break;
        request.error = name.isEmpty() ? tr("A preset needs a name.")
                                       : tr("There already is a preset named \"%1\".").arg(name);
        if (!TessolDialogSeam::usesValueResponder())
            TessolMessageBox::warning(dialogParent(), request.title, request.error, QMessageBox::Ok);
        // The count starts at 0, so the 21st rejected answer ends the loop as cancelled. The limit
        // holds for the interactive dialog too.
        if (attempt >= 20) return kVXErrCancelled; // a responder that keeps giving the same answer
    }
    held.p->setName(name);
    const VXResult err = service->savePreset(held.p, true, QString::fromLatin1(kPresetContext));
    if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
    return err;
}

// Takes the id given, or asks choosePreset when it is empty. The copy is fetched to prove the
// preset exists and to show its name in the question; the deletion itself goes by id.
VXResult GXController::deletePreset(const QString& presetIdIn) {
    const QString presetId = presetIdIn.isEmpty() ? choosePreset(tr("Delete Preset")) : presetIdIn;
    if (presetId.isEmpty()) return kVXErrCancelled;
    VXNDService* service = VXNDService::sharedInstance();
    if (!service) return VX_LOG_EVENT(kVXErrNullObject);
    HeldPreset held;
    if (VXResult err = service->getPresetCopy(presetId, &held.p))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (!held.p) return VX_LOG_EVENT(kVXErrNotFound);
    // Nothing is deleted unless the user says so: the safe answer is No.
    const int answer = TessolMessageBox::question(dialogParent(), tr("Delete Preset"),
                                                  tr("Delete the preset \"%1\"?").arg(held.p->name()),
                                                  QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    // Any answer other than Ok counts as a cancel, including closing the box.
    if (answer != QMessageBox::Ok) return kVXErrCancelled;
    // The copy is still held during this call and is released only when the function returns.
    const VXResult err = service->deletePreset(presetId, true, QString::fromLatin1(kPresetContext));
    if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
    return err;
}
