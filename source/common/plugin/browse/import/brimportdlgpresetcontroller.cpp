/*
 * Fills the import dialog's presets combo from the preset store and turns a row the user picks
 * into an action on the dialog. The pick reaches onPresetChanged, which clears the row marks and
 * lets applyEntry load a stored preset or run one of the commands. mCurrentPresetId and mModified
 * remember the selection apart from the rows, so a cancelled command can put the marks back
 * through selectPreset. Presets and parameters are reference counted, and the method that obtains
 * one releases it after use.
 */
#include "brimportdlgpresetcontroller.h"

#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>

#include <vector>

#include "VXCoreStyleDialogs.h"
#include "brimportdlg.h"
#include "brimportparams.h"
#include "brimportpresetmgr.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXNDService.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

constexpr int kPresetIdRole = Qt::UserRole;

// The caller passes its own __LINE__, because used in here it would log this helper's line. A
// cancellation is returned like other results but not logged.
VXResult presetLogged(VXResult err, int line) {
    if (err && err != kVXErrCancelled) VXLogEvent(err, __FILE__, line);
    return err;
}

// Null when the combo's model is not a QStandardItemModel or has no such row, so callers test the
// result.
QStandardItem* presetComboItem(TessolComboBox* combo, int index) {
    auto* model = qobject_cast<QStandardItemModel*>(combo->model());
    return model ? model->item(index) : nullptr;
}

bool endsWithModifiedMark(const QString& text) {
    return text.endsWith(QLatin1Char('*'));
}

} // namespace

// No QObject parent is set, so deletion is up to the owner. QComboBox emits activated for a user's
// pick, even of the row already current, and not for index changes made in code; the controller's
// own selections therefore do not come back to onPresetChanged.
BRImportDlgPresetController::BRImportDlgPresetController(BRImportDlg* dialog, TessolComboBox* combo,
                                                         const QString& placeholder)
    : QObject(nullptr), mUpdateText(tr("Update Preset With Current Settings")),
      mSaveText(tr("Save New Preset...")), mDeleteText(tr("Delete Preset...")), mDialog(dialog),
      mCombo(combo), mPlaceholder(placeholder) {
    if (mCombo) {
        mCombo->setPlaceholderText(mPlaceholder);
        connect(mCombo, qOverload<int>(&QComboBox::activated), this,
                &BRImportDlgPresetController::onPresetChanged);
    }
}

void BRImportDlgPresetController::reloadPresets() {
    if (!mCombo) return;
    // Clearing and refilling moves the current index, which would otherwise signal a source of
    // changes nobody made.
    const QSignalBlocker block(mCombo);
    BRImportPresetMgr store;
    BRImportPresetMgr::PresetList list;
    presetLogged(store.presets(&list), __LINE__); // what was read is shown
    mCombo->clear();
    for (BRImportPreset* p : list.items) {
        mCombo->addItem(p->name, QString::fromUtf8(p->id));
        if (QStandardItem* item = presetComboItem(mCombo, mCombo->count() - 1)) {
            item->setCheckable(true);
            item->setCheckState(Qt::Unchecked);
        }
    }
    // With three presets they take rows 0 to 2, the separator row 3 and the commands rows 4 to 6;
    // with none the commands start at row 1. Command rows move, so they are found by text.
    mCombo->insertSeparator(mCombo->count());
    mCombo->addItem(mUpdateText);
    mCombo->addItem(mSaveText);
    mCombo->addItem(mDeleteText);
    // Updating and deleting need a stored preset; saving a new one stays possible with an empty
    // store.
    const bool any = !list.items.empty();
    setCommandEnabled(mUpdateText, any);
    setCommandEnabled(mDeleteText, any);
}

// Touches the rows and leaves mCurrentPresetId and mModified alone, which is what lets a cancelled
// command restore the check and the "*" afterwards.
void BRImportDlgPresetController::clearMarks() {
    for (int i = 0; i < mCombo->count(); ++i) {
        if (mCombo->itemData(i, kPresetIdRole).toString().isEmpty()) continue;
        if (QStandardItem* item = presetComboItem(mCombo, i)) item->setCheckState(Qt::Unchecked);
        setItemModified(i, false);
    }
}

int BRImportDlgPresetController::indexOfPreset(const QByteArray& id) const {
    // The separator and the commands have an empty id too, so searching for an empty one would
    // return the separator's row.
    if (id.isEmpty()) return -1;
    for (int i = 0; i < mCombo->count(); ++i)
        if (mCombo->itemData(i, kPresetIdRole).toString() == QString::fromUtf8(id)) return i;
    return -1;
}

// Can be repeated without harm: "Travel" becomes "Travel*" and a second call leaves it so. An
// index of -1, as indexOfPreset gives for an unknown id, is ignored.
void BRImportDlgPresetController::setItemModified(int index, bool modified) {
    if (index < 0 || index >= mCombo->count()) return;
    const QString text = mCombo->itemText(index);
    if (modified && !endsWithModifiedMark(text))
        mCombo->setItemText(index, text + QLatin1Char('*'));
    else if (!modified && endsWithModifiedMark(text))
        mCombo->setItemText(index, text.left(text.size() - 1));
}

void BRImportDlgPresetController::setCommandEnabled(const QString& text, bool enabled) {
    for (int i = 0; i < mCombo->count(); ++i)
        if (mCombo->itemText(i) == text) {
            if (QStandardItem* item = presetComboItem(mCombo, i)) item->setEnabled(enabled);
            return;
        }
}

void BRImportDlgPresetController::showPlaceholder() {
    mCombo->setPlaceholderText(mPlaceholder);
    mCombo->setCurrentIndexAndBlockSignals(-1);
}

// Old marks go first, so at most one row ends up checked. The id is often mCurrentPresetId itself
// passed by reference; assigning it to itself below is harmless.
void BRImportDlgPresetController::selectPreset(const QByteArray& id, bool modified) {
    clearMarks();
    if (id.isEmpty()) {
        setCommandEnabled(mUpdateText, false);
    } else {
        const int index = indexOfPreset(id);
        setCommandEnabled(mUpdateText, true);
        if (index >= 0) {
            setItemModified(index, modified);
            mCombo->setCurrentIndexAndBlockSignals(index);
            if (QStandardItem* item = presetComboItem(mCombo, index)) item->setCheckState(Qt::Checked);
            mCurrentPresetId = id;
            mModified = modified;
            return;
        }
    }
    if (mCombo->currentIndex() >= 0) setItemModified(mCombo->currentIndex(), false);
    showPlaceholder();
}

void BRImportDlgPresetController::onPresetChanged(int index) {
    clearMarks();
    applyEntry(index);
    // The command states are set after applyEntry, because the entry may have changed which preset
    // is current.
    setCommandEnabled(mSaveText, true);
    setCommandEnabled(mUpdateText, !mCurrentPresetId.isEmpty());
}

void BRImportDlgPresetController::applyEntry(int index) {
    if (index < 0 || index >= mCombo->count()) return;
    const QString presetId = mCombo->itemData(index, kPresetIdRole).toString();
    const QString text = mCombo->itemText(index);
    if (!presetId.isEmpty()) {
        BRImportPresetMgr store;
        BRImportPreset* preset = nullptr;
        // A failed or empty lookup returns before the dialog's settings or the remembered preset
        // are touched.
        if (presetLogged(store.preset(presetId.toUtf8(), &preset), __LINE__) || !preset) return;
        mCurrentPresetId = preset->id.isEmpty() ? presetId.toUtf8() : preset->id;
        mModified = false;
        if (BRImportParams* params = preset->params()) {
            mDialog->applyParams(params, true);
            params->Release();
        }
        preset->Release();
        setItemModified(index, false);
        if (QStandardItem* item = presetComboItem(mCombo, index)) item->setCheckState(Qt::Checked);
        mCombo->setCurrentIndexAndBlockSignals(index);
    } else if (text == mUpdateText) {
        updatePreset();
    } else if (text == mSaveText) {
        QByteArray newId;
        const VXResult err = saveNewPreset(&newId);
        if (err) {
            presetLogged(err, __LINE__);
            return;
        }
        // No error with an empty id means nothing was saved, for instance because the user
        // cancelled; the earlier selection and its mark then come back. A new preset has no row
        // until the combo is reloaded, so that precedes selecting it.
        if (!newId.isEmpty()) {
            reloadPresets();
            selectPreset(newId, false);
        } else {
            selectPreset(mCurrentPresetId, mModified);
        }
    } else if (text == mDeleteText) {
        deletePreset();
    }
}

void BRImportDlgPresetController::updatePreset() {
    if (mCurrentPresetId.isEmpty()) return;
    BRImportPresetMgr store;
    BRImportPreset* preset = nullptr;
    if (presetLogged(store.preset(mCurrentPresetId, &preset), __LINE__) || !preset) return;
    TessolMessageBox box(QMessageBox::Question, tr("Update Preset"), tr("Update Preset?"),
                         QMessageBox::Save | QMessageBox::Cancel, mDialog);
    box.setInformativeText(
        tr("Would you like to update the %1 preset with the current settings?").arg(preset->name));
    box.setDefaultButton(QMessageBox::Save);
    // Relabels the button but keeps its standard role, so exec still returns Save for it.
    if (QAbstractButton* save = box.button(QMessageBox::Save)) save->setText(tr("Update"));
    if (box.exec() == QMessageBox::Save) {
        BRImportParams* params = mDialog->collectParams();
        preset->setParams(params);
        VXResult err = kVXNoErr;
        if (params) {
            err = presetLogged(store.updatePreset(mCurrentPresetId, preset), __LINE__);
            params->Release();
        }
        preset->Release();
        if (!err) selectPreset(mCurrentPresetId, false);
        return;
    }
    preset->Release();
    // Cancelled: onPresetChanged has already stripped the marks, so a row that read "Travel*" gets
    // its check and its "*" again.
    selectPreset(mCurrentPresetId, mModified);
}

// Cancelling, or a dialog that yields no parameters, returns kVXNoErr with *id left empty; the
// caller tells this from a real save by the id.
VXResult BRImportDlgPresetController::saveNewPreset(QByteArray* id) {
    id->clear();
    VXCoreSaveStyleDialog dialog(mDialog, nullptr);
    dialog.setLabels(tr("Preset"), tr("Save Preset"), tr("Preset Name"));
    dialog.setNameCheck([](const QString& name) { return BRImportPresetMgr().isNameAvailable(name); });
    if (dialog.exec() != QDialog::Accepted) return kVXNoErr;
    BRImportParams* params = mDialog->collectParams();
    if (!params) return kVXNoErr;
    auto* preset = new BRImportPreset();
    preset->setParams(params);
    // Gives up the reference from collectParams before the preset is stored, so this relies on
    // setParams keeping one of its own.
    params->Release();
    BRImportPresetMgr store;
    const VXResult err = presetLogged(store.saveNewPreset(dialog.styleName(), preset, id), __LINE__);
    preset->Release();
    return err;
}

void BRImportDlgPresetController::deletePreset() {
    BRImportPresetMgr store;
    BRImportPresetMgr::PresetList list;
    if (presetLogged(store.presets(&list), __LINE__)) return;
    std::vector<VXNDPresetWrapper*> offered;
    for (BRImportPreset* p : list.items) {
        auto* w = new VXNDPresetWrapper(QByteArray(), BRImportPresetMgr::kUsage);
        // The wrapper carries the import preset's id as its UUID, so the dialog's selectedStyle
        // can go straight to the store's deletePreset.
        w->setUUID(QString::fromUtf8(p->id));
        w->setName(p->name);
        w->setFactory(false);
        offered.push_back(w);
    }
    VXCoreDeleteStyleDialog dialog(mDialog, &offered, tr("Preset"), true);
    const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedStyle().isEmpty();
    const QString chosen = dialog.selectedStyle();
    // Released before the cancel test, so that both ways out free the wrappers.
    for (VXNDPresetWrapper* w : offered)
        w->Release();
    if (!accepted) {
        selectPreset(mCurrentPresetId, mModified);
        return;
    }
    if (presetLogged(store.deletePreset(chosen.toUtf8()), __LINE__)) return;
    reloadPresets();
    clearMarks();
    showPlaceholder();
}

VXResult BRImportDlgPresetController::selectStoredPreset(const QByteArray& id,
                                                         const BRImportParams* lastParams) {
    if (id.isEmpty()) return kVXNoErr;
    BRImportPresetMgr store;
    BRImportPreset* preset = nullptr;
    if (VXResult err = presetLogged(store.preset(id, &preset), __LINE__)) return err;
    if (!preset) return kVXNoErr;
    // Selecting comes before applying, because applyPreset puts its mark on the combo's current
    // row.
    selectPreset(id, false);
    const VXResult err = presetLogged(applyPreset(preset, lastParams), __LINE__);
    preset->Release();
    return err;
}

VXResult BRImportDlgPresetController::applyPreset(BRImportPreset* preset, const BRImportParams* lastParams) {
    if (!preset) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    BRImportParams* params = preset->params();
    // Without last parameters, or with ones equal to the preset's, the preset is applied.
    // Otherwise the dialog keeps the last settings it already shows and the row gets a "*" to say
    // they differ from the preset.
    if (!lastParams || (params && lastParams->isEqual(params))) {
        if (params) mDialog->applyParams(params, true);
    } else {
        setItemModified(mCombo->currentIndex(), true);
    }
    if (params) params->Release();
    return kVXNoErr;
}

void BRImportDlgPresetController::updateModified(const BRImportParams* params) {
    if (mCurrentPresetId.isEmpty() || !params) return;
    BRImportPresetMgr store;
    BRImportPreset* preset = nullptr;
    if (presetLogged(store.preset(mCurrentPresetId, &preset), __LINE__) || !preset) return;
    if (BRImportParams* stored = preset->params()) {
        // Compares with the stored parameters on each call, so changing a value and then changing
        // it back removes the "*" again.
        mModified = !params->isEqual(stored);
        setItemModified(indexOfPreset(mCurrentPresetId), mModified);
        stored->Release();
    }
    preset->Release();
}

void BRImportDlgPresetController::syncPresetOnClose(int index, BRImportParams* params) {
    if (index < 0 || index >= mCombo->count() || !params) return;
    // A marked preset stays as stored: settings the user was shown as differing reach it through
    // the update command, not by closing the dialog.
    if (endsWithModifiedMark(mCombo->itemText(index))) return;
    const QByteArray id = mCombo->itemData(index, kPresetIdRole).toString().toUtf8();
    if (id.isEmpty()) return;
    BRImportPresetMgr store;
    BRImportPreset* preset = nullptr;
    if (presetLogged(store.preset(id, &preset), __LINE__) || !preset) return;
    BRImportParams* stored = preset->params();
    // Equal parameters skip the write to the store.
    if (!stored || !stored->isEqual(params)) {
        preset->setParams(params);
        presetLogged(store.updatePreset(id, preset), __LINE__);
    }
    if (stored) stored->Release();
    preset->Release();
}
