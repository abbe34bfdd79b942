/*
 * Builds the pane that picks one stored edit preset for the photos being imported, with an on/off
 * switch in its header. The combo is filled from the category tree, where preset rows carry an
 * identifier as item data and category rows carry none; that difference is what tells a choice
 * from a heading. mPresetId holds the choice, and setPreset keeps it in step with the shown row.
 * State comes in through setParams or loadPrefs and goes out through updateParams or savePrefs,
 * while user actions announce themselves with paramsChanged.
 */
#include "brimportaddpresetpane.h"

#include <QFormLayout>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QVariant>

#include "brimportparams.h"
#include "brimportpresetmgr.h"
#include "vxassetitem.h"
#include "vxassetmodelcategoryandpreset.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolToolButton.h"

namespace {
constexpr const char* kPresetKey = "Preset";

// The rows of the category tree, depth first: categories as inert
// headings, presets indented below them with their identifiers.
void addRows(VXAssetModelCategoryAndPreset* model, const QModelIndex& parent, int depth,
             TessolComboBox* combo) {
    // A standard combo box model lets single rows be styled and disabled. If the cast yields null,
    // headings stay plain selectable rows, and onPresetActivated still turns them down because
    // they have no identifier.
    auto* items = qobject_cast<QStandardItemModel*>(combo->model());
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        VXAssetItem* item = model->itemForIndex(index);
        if (!item) continue;
        // Three spaces per level: a preset directly in a top category (depth 1) is indented by 3,
        // one in a nested category (depth 2) by 6.
        const QString indent(depth * 3, QLatin1Char(' '));
        if (item->isPreset()) {
            combo->addItem(indent + item->name(), item->uuid());
            continue;
        }
        // Added without user data, so itemData() gives an empty string for a heading. The row just
        // appended is count() - 1, which is where its model item is looked up next.
        combo->addItem(indent + item->name());
        if (QStandardItem* heading = items ? items->item(combo->count() - 1) : nullptr) {
            heading->setFlags(heading->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
            QFont f = heading->font();
            f.setItalic(true);
            heading->setFont(f);
        }
        addRows(model, index, depth + 1, combo);
    }
}
} // namespace

BRImportAddPresetPane::BRImportAddPresetPane(QWidget* parent)
    : TessolPaneControlsWidget(tr("Photo Settings"), parent) {
    setObjectName(QStringLiteral("BRImportAddPresetPane"));
    mBody = new QWidget(this);
    auto* form = new QFormLayout(mBody);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setHorizontalSpacing(2);
    form->setVerticalSpacing(2);
    form->setContentsMargins(0, 2, 6, 4);
    auto* label = new TessolLabel(tr("Add Preset"), mBody);
    label->setObjectName(QStringLiteral("mLabel"));
    label->setMinimumSize(78, 22);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mPresetsCombo = new TessolComboBox(mBody);
    mPresetsCombo->setObjectName(QStringLiteral("mPresetsPopup"));
    mPresetsCombo->setComboStyle(0);
    mPresetsCombo->setMinimumSize(50, 22);
    mPresetsCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    mPresetsCombo->setPlaceholderText(tr("None"));
    mUseSettingsFromLastEdit = new TessolCheckBox(tr("Use Settings from Previous Edit"), mBody);
    mUseSettingsFromLastEdit->setObjectName(QStringLiteral("mUseSettingsFromLastEdit"));
    mUseSettingsFromLastEdit->setMinimumSize(160, 22);
    mUseSettingsFromLastEdit->hide();
    form->addRow(label, mPresetsCombo);
    form->addRow(QString(), mUseSettingsFromLastEdit);
    setControls(mBody);
    setOnOffVisible(true);
    // The switch is set without a signal, so the onOffChanged handler does not run and the
    // controls have to be disabled by hand to match it.
    setOnOffCheckedAndBlockSignals(false);
    mBody->setEnabled(false);
    auto* reset = new TessolResetToolButton(this);
    reset->setObjectName(QStringLiteral("mResetButton"));
    setRightHeaderWidget(reset);
    reloadPresets();
    connect(reset, &QAbstractButton::clicked, this, &BRImportAddPresetPane::onReset);
    // activated comes from the user's choice only, not from setCurrentIndex, so showing a preset
    // from code does not come back as a new choice.
    connect(mPresetsCombo, qOverload<int>(&QComboBox::activated), this,
            &BRImportAddPresetPane::onPresetActivated);
    connect(mUseSettingsFromLastEdit, &QAbstractButton::toggled, this, [this] { emit paramsChanged(); });
    connect(this, &TessolPaneControlsWidget::onOffChanged, this, [this](bool on) {
        mBody->setEnabled(on);
        emit paramsChanged();
    });
}

void BRImportAddPresetPane::reloadPresets() {
    const QSignalBlocker b(mPresetsCombo);
    mPresetsCombo->clear();
    VXAssetModelCategoryAndPreset model;
    model.reload();
    addRows(&model, QModelIndex(), 0, mPresetsCombo);
    // Clearing the combo lost the current row, so the remembered preset is looked up again. If the
    // store no longer has it, mPresetId becomes empty and the placeholder shows; paramsChanged is
    // not emitted for that.
    setPreset(mPresetId);
}

// Keeps the shown row and mPresetId together: an empty or unlisted id gives index -1, which shows
// the "None" placeholder and empties mPresetId. The argument may be mPresetId itself, as in
// reloadPresets, so id must not be read after the assignment.
bool BRImportAddPresetPane::setPreset(const QByteArray& id) {
    const int index = id.isEmpty() ? -1
                                   : mPresetsCombo->findData(QString::fromUtf8(id), Qt::UserRole,
                                                             Qt::MatchExactly | Qt::MatchCaseSensitive);
    mPresetsCombo->setCurrentIndexAndBlockSignals(index);
    mPresetId = index < 0 ? QByteArray() : id;
    return index >= 0;
}

void BRImportAddPresetPane::onPresetActivated(int index) {
    const QString id = mPresetsCombo->itemData(index).toString();
    if (id.isEmpty()) { // a category heading: nothing changes
        // The combo has already moved to the heading, so the row of the preset still in force is
        // selected again.
        setPreset(mPresetId);
        return;
    }
    mPresetId = id.toUtf8();
    emit paramsChanged();
}

void BRImportAddPresetPane::onReset() {
    setPreset(QByteArray());
    emit paramsChanged();
}

void BRImportAddPresetPane::setShowUseSettingsFromLastEdit(bool show) {
    mShowUseSettingsFromLastEdit = show;
    mUseSettingsFromLastEdit->setVisible(show);
}

bool BRImportAddPresetPane::updateParams(BRImportParams* params) {
    if (!params) return true;
    // While the pane is off, the preset and the previous-edit flag in params keep what they held;
    // only mPhotoSettingsEnabled records that the pane is off.
    if (isOnOffChecked()) {
        params->mPreset = mPresetId;
        if (mShowUseSettingsFromLastEdit)
            params->mUseSettingsFromLastEdit = mUseSettingsFromLastEdit->isChecked();
    }
    params->mPhotoSettingsEnabled = isOnOffChecked();
    return true;
}

void BRImportAddPresetPane::setParams(const BRImportParams* params, bool switchOn) {
    if (!params) return;
    setPreset(params->mPreset);
    if (!params->mPreset.isEmpty() && switchOn) setOnOffChecked(true);
    if (mShowUseSettingsFromLastEdit) mUseSettingsFromLastEdit->setChecked(params->mUseSettingsFromLastEdit);
    setOnOffCheckedAndBlockSignals(params->mPhotoSettingsEnabled);
    // The switch was set with its signals blocked, so the controls follow by hand, as in the
    // constructor and loadPrefs.
    mBody->setEnabled(params->mPhotoSettingsEnabled);
}

void BRImportAddPresetPane::loadPrefs(IAddPhotosPrefs* prefs) {
    if (!prefs) return;
    QVariant v;
    // Goes through setPreset, so a saved preset that has since left the store loads as "None". A
    // value getValue does not find leaves the pane as it is.
    if (prefs->getValue(BRImportPrefs::kGroupPreset, kPresetKey, &v)) setPreset(v.toString().toUtf8());
    if (prefs->getValue(BRImportPrefs::kGroupPreset, BRImportPrefs::kPaneEnabled, &v)) {
        setOnOffCheckedAndBlockSignals(v.toBool());
        mBody->setEnabled(v.toBool());
    }
    if (prefs->getValue(BRImportPrefs::kGroupPreset, BRImportPrefs::kPaneExpanded, &v))
        setExpanded(v.toBool());
}

void BRImportAddPresetPane::savePrefs(IAddPhotosPrefs* prefs) {
    if (!prefs) return;
    prefs->setValue(BRImportPrefs::kGroupPreset, kPresetKey, QString::fromUtf8(mPresetId));
    prefs->setValue(BRImportPrefs::kGroupPreset, BRImportPrefs::kPaneExpanded, isExpanded());
    prefs->setValue(BRImportPrefs::kGroupPreset, BRImportPrefs::kPaneEnabled, isOnOffChecked());
}
