/*
 * Passes the user's edits in the crop bar on to the crop tool and shows the tool's state in the
 * bar. The constructor connects the base bar's signals to slots that call the tool through
 * mCropTool, and values come back through setters that block signals, so showing a value is not
 * taken for an edit. A menu entry carries two strings, category and position, which fillPresetMenu
 * writes and onPresetChangedSlot reads. The two code maps translate between list positions and the
 * unit codes the tool works with.
 */
#include "SXCropOptionsBar.h"

#include <QAction>
#include <QShowEvent>

#include "SXCropToolCtrlr2.h"
#include "vx/widgets/TessolCustomSizesDialog.h"

SXCropOptionsBar::SXCropOptionsBar(QWidget* parent, SXCropToolCtrlr2* tool)
    : TessolCropOptionsBar(parent), mCropTool(tool) {
    setObjectName(QStringLiteral("SXCropOptionsBar"));
    // Keys are list positions, values are the tool's codes. Position 1 gives 200 through
    // unitCodeAt, and setUnitsFromCode(200) searches the values and finds position 1 again.
    mUnitCodes = {{0, 100}, {1, 200}, {2, 300}, {3, 350}, {4, 400}};
    mResolutionUnitCodes = {{0, 1}, {1, 2}};
    connect(this, &TessolCropOptionsBar::presetChangedSignal, this, &SXCropOptionsBar::onPresetChangedSlot);
    connect(this, &TessolCropOptionsBar::widthChangedSignal, this, &SXCropOptionsBar::onWidthChangedSlot);
    connect(this, &TessolCropOptionsBar::heightChangedSignal, this, &SXCropOptionsBar::onHeightChangedSlot);
    connect(this, &TessolCropOptionsBar::flipWidthHeightClickedSignal, this,
            &SXCropOptionsBar::onFlipWidthHeightClickedSlot);
    connect(this, &TessolCropOptionsBar::dimensionUnitsChangedSignal, this,
            &SXCropOptionsBar::onDimensionUnitsChangedSlot);
    connect(this, &TessolCropOptionsBar::resolutionChangedSignal, this,
            &SXCropOptionsBar::onResolutionChangedSlot);
    connect(this, &TessolCropOptionsBar::resolutionUnitsChangedSignal, this,
            &SXCropOptionsBar::onResolutionUnitsChangedSlot);
    connect(this, &TessolCropOptionsBar::levelClickedSignal, this, &SXCropOptionsBar::onLevelClickedSlot);
    connect(this, &TessolCropOptionsBar::angleChangingSignal, this, &SXCropOptionsBar::onAngleChangingSlot);
    connect(this, &TessolCropOptionsBar::angleChangedSignal, this, &SXCropOptionsBar::onAngleChangedSlot);
    connect(this, &TessolCropOptionsBar::rotateDocumentCWClickedSignal, this,
            &SXCropOptionsBar::onRotateDocumentCWClickedSlot);
    connect(this, &TessolCropOptionsBar::rotateDocumentCCWClickedSignal, this,
            &SXCropOptionsBar::onRotateDocumentCCWClickedSlot);
    connect(this, &TessolCropOptionsBar::applyClickedSignal, this, &SXCropOptionsBar::onApplyClickedSlot);
    connect(this, &TessolCropOptionsBar::cancelClickedSignal, this, &SXCropOptionsBar::onCancelClickedSlot);
}

SXCropOptionsBar::~SXCropOptionsBar() {
    // Cuts every connection from this bar's signals first, so nothing is sent to the tool or to
    // outside receivers while the bar is taken down.
    disconnect(this, nullptr, nullptr, nullptr);
    mUnitCodes.clear();
    mResolutionUnitCodes.clear();
}

void SXCropOptionsBar::showEvent(QShowEvent* event) {
    TessolCropOptionsBar::showEvent(event);
    if (mCropTool) mCropTool->optionsBarShown();
}

// Builds the menu in two passes over the map. The first puts freeform and ratio entries at the top
// level; the second adds a sub-menu for each other category that has names. The custom category is
// held back so that it comes last.
void SXCropOptionsBar::fillPresetMenu(const QMap<QString, QStringList>& map, bool categoriesShown) {
    clearPresetCombo();
    const auto name = [](const QString& n) { return KMFCropPresets::GetPresetName(n); };
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.key() == KMFCropPresets::kFreeform && it.value().size() == 1) {
            addPreset(name(it.value().first()), QStringList{it.key(), QString()});
            setCurrentPresetAndBlockSignals(name(KMFCropPresets::kFreeform));
        } else if (it.key() == KMFCropPresets::kRatio) {
            for (int i = 0; i < it.value().size(); ++i)
                addPreset(name(it.value()[i]), QStringList{it.key(), QString::number(i)});
        }
        addSeparator();
    }
    if (!categoriesShown) return;
    // The count is passed apart from the list because the custom category offers one name fewer
    // than it has: a list of 4 names gives a count of 3 and the positions 0 to 2.
    const auto subMenu = [&](const QString& category, int count) {
        QStringList labels;
        QList<QVariant> data;
        const QStringList& names = map.value(category);
        for (int i = 0; i < count; ++i) {
            labels << name(names[i]);
            data << QVariant(QStringList{category, QString::number(i)});
        }
        addPresetCategory(name(category), labels, data);
    };
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.key() == KMFCropPresets::kFreeform || it.key() == KMFCropPresets::kRatio ||
            it.key() == KMFCropPresets::kCustom || it.value().isEmpty())
            continue;
        subMenu(it.key(), it.value().size());
    }
    if (map.contains(KMFCropPresets::kCustom) && !map.value(KMFCropPresets::kCustom).isEmpty()) {
        addSeparator();
        // The last entry mirrors the typed size and is not offered.
        subMenu(KMFCropPresets::kCustom, map.value(KMFCropPresets::kCustom).size() - 1);
    }
}

void SXCropOptionsBar::setCurrentPresetFromData(const KMFCropToolData* preset) {
    if (preset) setCurrentPresetAndBlockSignals(KMFCropPresets::GetPresetName(preset->name()));
}

void SXCropOptionsBar::setUnitsFromCode(int code) {
    // A code that is not in the map selects position 0.
    setUnitsAndBlockSignals(mUnitCodes.key(code, 0));
}

void SXCropOptionsBar::setResolutionUnitsFromCode(int code) {
    setResolutionUnitsAndBlockSignals(mResolutionUnitCodes.key(code, 0));
}

// Handles a choice in the preset menu. The entry for managing custom sizes opens the dialog and
// applies nothing; other entries are applied by category and position. An action without the
// two-part data is ignored.
void SXCropOptionsBar::onPresetChangedSlot(QAction* action) {
    if (!mCropTool || !action) return;
    const QStringList data = action->data().toStringList();
    if (data.size() != 2) return;
    const QString category = data[0];
    const int position = data[1].toInt();
    if (mCropTool->isManageCustomSizesEntry(category, position)) {
        runCustomSizesDialog();
        return;
    }
    mCropTool->applyPreset(category, position);
    // The data can be null, for instance when the tool has no presets service; the bar then keeps
    // the name it shows.
    if (KMFCropToolData* preset = mCropTool->presetData(category, position))
        setCurrentPresetAndBlockSignals(mCropTool->presetDisplayName(preset->name()));
}

// Edits the custom sizes in a modal dialog and, when it is accepted, hands the tool a complete new
// list. A cancelled dialog changes nothing. The tool must be set: onPresetChangedSlot has checked
// it before calling.
void SXCropOptionsBar::runCustomSizesDialog() {
    float width = 0, height = 0;
    QString unit;
    mCropTool->currentSizeInUnits(&width, &height, &unit);
    QList<KMFCropToolData> presets;
    mCropTool->customPresets(&presets);
    QStringList names, units;
    QList<double> widths, heights;
    if (presets.size() != 1) {
        // Stops before the last preset, which mirrors the typed size, and skips the two reserved
        // names, so the dialog lists only sizes a user can edit.
        for (int i = 0; i + 1 < presets.size(); ++i) {
            const KMFCropToolData& p = presets[i];
            if (p.name() == KMFCropPresets::kManageCustomSizes || p.name() == KMFCropPresets::kCustom)
                continue;
            names << p.name();
            widths << p.horizontalValue();
            heights << p.verticalValue();
            units << mCropTool->dimensionUnitName(p.dimensionUnits());
        }
    }
    TessolCustomSizesDialog dialog(this, Qt::WindowFlags(0x3003));
    QStringList unitNames;
    mCropTool->dimensionUnitNames(&unitNames);
    dialog.setUnitsList(unitNames);
    dialog.populatePresetList(names, widths, heights, units);
    dialog.setDefaultWidthHeightUnits(width, height, unit);
    dialog.setModal(true);
    if (dialog.exec() != QDialog::Accepted) return;
    // The same four lists now take the dialog's results, so the values that were sent in must not
    // stay in them.
    names.clear();
    units.clear();
    widths.clear();
    heights.clear();
    dialog.getcustomSizesValues(&names, &widths, &heights, &units);
    QList<KMFCropToolData> list;
    // The lists run in parallel and the shortest one sets the bound, so a missing value drops that
    // entry instead of reading past an end.
    for (int i = 0; i < names.size() && i < widths.size() && i < heights.size() && i < units.size(); ++i) {
        KMFCropToolData entry;
        entry.setName(names[i]);
        entry.setCropMode(kKMFCropModeFixedSize);
        entry.setDimensionUnits(units[i]);
        entry.setVerticalValue(float(heights[i]));
        entry.setHorizontalValue(float(widths[i]));
        list << entry;
    }
    mCropTool->setCustomPresets(list);
}

void SXCropOptionsBar::onWidthChangedSlot(double value) {
    if (mCropTool) mCropTool->setWidthFromBar(float(value));
}
void SXCropOptionsBar::onHeightChangedSlot(double value) {
    if (mCropTool) mCropTool->setHeightFromBar(float(value));
}
void SXCropOptionsBar::onFlipWidthHeightClickedSlot() {
    if (mCropTool) mCropTool->flipWidthHeight();
}
void SXCropOptionsBar::onDimensionUnitsChangedSlot(int position) {
    if (mCropTool) mCropTool->setDimensionUnits(unitCodeAt(position));
}
void SXCropOptionsBar::onCropLockClickedSlot() {
    if (mCropTool) mCropTool->toggleLock();
}
void SXCropOptionsBar::onResolutionChangedSlot(int value) {
    if (mCropTool) mCropTool->setResolution(float(value));
}
void SXCropOptionsBar::onResolutionUnitsChangedSlot(int position) {
    if (mCropTool) mCropTool->setResolutionUnits(resolutionUnitCodeAt(position));
}
void SXCropOptionsBar::onLevelClickedSlot() {
    if (mCropTool) mCropTool->setLevel(isLevelChecked());
}
// Runs during a slider movement; onAngleChangedSlot ends it. The tool holds its rotating state and
// the starting frame between the two.
void SXCropOptionsBar::onAngleChangingSlot(double value) {
    if (mCropTool) mCropTool->angleChanging(value);
}
void SXCropOptionsBar::onAngleChangedSlot(double value) {
    if (mCropTool) mCropTool->angleChanged(value);
}
void SXCropOptionsBar::onRotateDocumentCWClickedSlot() {
    if (mCropTool) mCropTool->rotateDocumentBy(90);
}
void SXCropOptionsBar::onRotateDocumentCCWClickedSlot() {
    if (mCropTool) mCropTool->rotateDocumentBy(-90);
}
void SXCropOptionsBar::onApplyClickedSlot() {
    if (mCropTool) mCropTool->applyCrop();
}
void SXCropOptionsBar::onCancelClickedSlot() {
    if (mCropTool) mCropTool->cancelCrop();
}

#include "moc_SXCropOptionsBar.cpp"
