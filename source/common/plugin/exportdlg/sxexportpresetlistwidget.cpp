/*
 * Shows export presets as list rows and keeps the check boxes, the selection and the presets
 * behind the rows in step. A click on a box goes from the row to onEntryEnabled, which selects
 * that row or moves on to the next checked one. A change of selection goes through
 * onSelectionChanged, which settles unsaved changes of the row being left before it emits
 * presetClicked. The two paths nest, because setting the current row raises the selection signal
 * at once. Code that opens a dialog or swaps a row's preset takes an extra reference first, since
 * the row and the map may both let go of theirs meanwhile.
 */
#include "sxexportpresetlistwidget.h"

#include <QCursor>
#include <QDir>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>

#include "sxexportmgr.h"
#include "sxexportparams2.h"
#include "sxexportpresetnamedlg.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/framework/VXQtUtils.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolIcons.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolToolButton.h"

namespace {

constexpr const char* kPresetListSource = "sxexportpresetlistwidget.qt";
// The width of a row's summary column, where long texts are cut in the middle.
constexpr int kSummaryWidth = 215;

// Hands the code back unchanged, so a call can be wrapped inside a condition. A cancelled
// operation is returned as an error but not logged.
VXResult logPresetListFailure(VXResult err, int line) {
    if (err && err != kVXErrCancelled) VXLogEvent(err, kPresetListSource, line);
    return err;
}

} // namespace

// ---------------------------------------------------------------- row

SXExportPresetEntry::SXExportPresetEntry(SXExportParams2* preset, SXExportPresetListWidget* list,
                                         QListWidgetItem* item, QWidget* parent)
    : QWidget(parent), mItem(item), mList(list) {
    setObjectName(QStringLiteral("SXExportPresetEntry"));
    resize(250, 100);
    setMinimumSize(250, 25);
    setMaximumWidth(270);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    // The bottom margin is kept as the style set it; the other three are fixed.
    layout->setContentsMargins(6, 4, 2, layout->contentsMargins().bottom());

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("widget"));
    header->setFixedHeight(28);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setSpacing(0);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    mEnabled = new TessolCheckBox(header);
    mEnabled->setObjectName(QStringLiteral("mEnabled"));
    mEnabled->setMinimumHeight(28);
    mEnabled->setFixedWidth(24);
    mPresetName = new TessolLabel(tr("Preset Name"), header);
    mPresetName->setObjectName(QStringLiteral("mPresetName"));
    mPresetName->setFixedWidth(124);
    QFont nameFont = font();
    nameFont.setPointSizeF(nameFont.pointSizeF() + 1);
    nameFont.setBold(true);
    mPresetName->setFont(nameFont);
    mShowHideButton = new TessolButton(tr("Hide"), header);
    mShowHideButton->setObjectName(QStringLiteral("mShowHideButton"));
    mShowHideButton->setMinimumHeight(20);
    mShowHideButton->setFlat(true);
    mShowHideButton->setFixedWidth(60);
    mMenuBtn = new TessolToolButton(header);
    // One icon for every row: drawing the glyph per row costs more than
    // the rest of the row.
    static const QIcon menuIcon = TessolIcons::icon(TessolIcons::kPreferences, 16);
    mMenuBtn->setIcon(menuIcon);
    mMenuBtn->setObjectName(QStringLiteral("mMenuBtn"));
    mMenuBtn->setCheckable(false);
    mMenuBtn->setFixedSize(22, 22);
    // With no spacing the fixed widths add up to 24 + 124 + 60 + 22 = 230, and the row's side
    // margins of 6 and 2 make 238, which fits the minimum width of 250. A wider header part has to
    // stay within that.
    headerLayout->addWidget(mEnabled);
    headerLayout->addWidget(mPresetName);
    headerLayout->addWidget(mShowHideButton);
    headerLayout->addWidget(mMenuBtn);
    layout->addWidget(header);

    mContents = new QWidget(this);
    mContents->setObjectName(QStringLiteral("contentsWidget"));
    auto* contentsLayout = new QHBoxLayout(mContents);
    contentsLayout->setSpacing(0);
    contentsLayout->setContentsMargins(0, 0, 0, 0);
    contentsLayout->addSpacing(20);
    auto* lines = new QWidget(mContents);
    lines->setObjectName(QStringLiteral("widget_2"));
    auto* linesLayout = new QVBoxLayout(lines);
    linesLayout->setSpacing(0);
    linesLayout->setContentsMargins(0, 0, 0, 0);
    const char* placeholders[3] = {"Line 1", "Label", "Label"};
    QFont infoFont = font();
    infoFont.setItalic(true);
    for (int i = 0; i < 3; ++i) {
        mInfo[i] = new TessolLabel(QString::fromLatin1(placeholders[i]), lines);
        mInfo[i]->setObjectName(QStringLiteral("mInfo%1").arg(i + 1));
        mInfo[i]->setFont(infoFont);
        linesLayout->addWidget(mInfo[i]);
    }
    contentsLayout->addWidget(lines);
    layout->addWidget(mContents);

    connect(mMenuBtn, &QToolButton::clicked, this, &SXExportPresetEntry::onSettingsClicked);
    connect(mShowHideButton, &QPushButton::clicked, this, &SXExportPresetEntry::onHideShowClicked);
    // The clicked signal comes from the user's clicks and not from a check state set in code, so
    // the list can set boxes without coming back through onEnabled.
    connect(mEnabled, &QCheckBox::clicked, this, &SXExportPresetEntry::onEnabled);
    // Must come last: it fills the labels created above. mPreset is still null here, so there is
    // no earlier preset to release.
    setParams(preset);
}

SXExportPresetEntry::~SXExportPresetEntry() {
    // This is the row's own reference; the one in the list's map is released separately.
    if (mPreset) mPreset->Release();
}

void SXExportPresetEntry::setParams(SXExportParams2* preset) {
    // The new reference is taken before the old one is dropped, so passing the preset already
    // shown cannot destroy it in between.
    if (preset) preset->AddRef();
    if (mPreset) mPreset->Release();
    mPreset = preset;
    updateTexts();
}

bool SXExportPresetEntry::isChecked() const {
    return mEnabled->isChecked();
}

void SXExportPresetEntry::setCheckedSilently(bool checked) {
    mEnabled->setCheckStateAndBlockSignals(checked ? Qt::Checked : Qt::Unchecked);
}

TessolLabel* SXExportPresetEntry::infoLabel(int line) const {
    // Lines count from 1: infoLabel(1) is mInfo[0], while 0 or 4 gives null.
    return line >= 1 && line <= 3 ? mInfo[line - 1] : nullptr;
}

QString SXExportPresetEntry::fileTypeText(const SXExportParams2* p) {
    // Exporting the original overrides the file type, which may still hold the choice made before.
    if (p->mExportOriginal) return QStringLiteral("Original");
    switch (p->mFileType) {
    case SXExportMgr::kFileTypeJPEG:
        return QStringLiteral("JPG");
    case SXExportMgr::kFileTypeTIFF:
        return QStringLiteral("TIF");
    case SXExportMgr::kFileTypePSD:
    case SXExportMgr::kFileTypePSB:
        return QStringLiteral("PSD");
    case SXExportMgr::kFileTypeJPEG2000:
        return QStringLiteral("JPG 2000");
    case SXExportMgr::kFileTypePNG:
        return QStringLiteral("PNG");
    case SXExportMgr::kFileTypeDNG:
        return QStringLiteral("DNG");
    case SXExportMgr::kFileTypeVXPhoto:
        return QStringLiteral("VXPhoto");
    case SXExportMgr::kFileTypeHEIC:
        return QStringLiteral("HEIC");
    default:
        return QStringLiteral("Unknown");
    }
}

void SXExportPresetEntry::setPathText(TessolLabel* label, const QString& path) {
    QString text = path;
    // Both sides are cleaned before comparing, so a trailing slash does not hide a match. The
    // empty path is ruled out first, because it would equal a standard folder whose own path came
    // back empty.
    const QString clean = QDir::cleanPath(path);
    if (!path.isEmpty() && clean == QDir::cleanPath(VXQtPathUtils::desktopPath().toString()))
        text = QStandardPaths::displayName(QStandardPaths::DesktopLocation);
    else if (!path.isEmpty() && clean == QDir::cleanPath(VXQtPathUtils::picturesPath().toString()))
        text = QStandardPaths::displayName(QStandardPaths::PicturesLocation);
    if (text.isEmpty()) text = QStringLiteral(" ");
    // The tooltip keeps the full path, whatever the label shows after naming or cutting.
    label->setToolTip(path);
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle, kSummaryWidth));
}

void SXExportPresetEntry::updateTexts() {
    SXExportParams2* p = mPreset;
    // Without a preset the labels keep the placeholder texts from the constructor.
    if (!p) return;
    mPresetName->setToolTip(p->mName);
    // 124 is the fixed width the constructor gives the name label; the two must change together.
    mPresetName->setText(mPresetName->fontMetrics().elidedText(p->mName, Qt::ElideRight, 124));
    QString profile, detail;
    if (!p->mExportOriginal) {
        profile = p->mColorProfile;
        if (p->mFileType == SXExportMgr::kFileTypeJPEG)
            detail = QStringLiteral("%1%").arg(p->mQuality);
        else if (p->mFileType == SXExportMgr::kFileTypeTIFF || p->mFileType == SXExportMgr::kFileTypePSD)
            detail = p->mSaveTo16Bit ? QStringLiteral("16-Bit") : QStringLiteral("8-Bit");
    }
    // A JPEG preset with quality 90 and the profile "sRGB" gives "JPG  sRGB  90%". The three texts
    // are filled in by one call, so a percent sign inside one of them is not taken for a
    // placeholder. For originals, profile and detail stay empty.
    const QString line1 = QStringLiteral("%1  %2  %3").arg(fileTypeText(p), profile, detail);
    mInfo[0]->setToolTip(line1);
    mInfo[0]->setText(line1);
    // The sub-folder a preset writes into is named after its destination.
    const QString subfolder = p->mSubfolderEnabled && !p->mSubfolder.isEmpty() ? p->mSubfolder : QString();
    // Joins the translated name of a destination with the sub-folder: "web" below the current
    // folder reads "Current Folder/web". An enabled but empty sub-folder adds nothing.
    auto place = [&](const QString& name) {
        const QString text = subfolder.isEmpty() ? name : name + QLatin1Char('/') + subfolder;
        mInfo[1]->setToolTip(text);
        mInfo[1]->setText(mInfo[1]->fontMetrics().elidedText(text, Qt::ElideMiddle, kSummaryWidth));
    };
    switch (p->mDest) {
    case SXExportParams2::kDestSameFolder:
        place(tr("Current Folder"));
        break;
    case SXExportParams2::kDestDesktop:
        place(tr("Desktop"));
        break;
    case SXExportParams2::kDestAsk:
        mInfo[1]->setText(tr("Asking When Exporting..."));
        break;
    case 100:
        mInfo[1]->setText(tr("Roundtrip"));
        break;
    case SXExportParams2::kDestOtherFolder: {
        QString folder = p->mDestFolder.toString();
        // The sub-folder is joined before setPathText compares the path. The desktop folder alone
        // is shown by its display name, but with the sub-folder "web" it no longer matches and is
        // shown as a path.
        if (p->mSubfolderEnabled && !p->mSubfolder.isEmpty())
            folder = QDir::cleanPath(folder + QLatin1Char('/') + p->mSubfolder);
        setPathText(mInfo[1], folder);
        break;
    }
    default:
        mInfo[1]->clear();
        break;
    }
    SXExportResizeParams* resize = p->mResize.get();
    // A missing or switched-off resize clears the line, so no text of an earlier preset stays
    // behind.
    mInfo[2]->setText(resize && resize->mEnabled ? resize->description() : QString());
}

void SXExportPresetEntry::onSave() {
    emit mList->presetSaveAs(mPreset);
}

void SXExportPresetEntry::onSettingsClicked() {
    QMenu* menu = VXWidgetsCreateStyledMenu(QString(), this);
    connect(menu->addAction(tr("Delete")), &QAction::triggered, this, &SXExportPresetEntry::onDelete);
    connect(menu->addAction(tr("Rename...")), &QAction::triggered, this, &SXExportPresetEntry::onRename);
    menu->exec(QCursor::pos());
    // Closing the menu does not destroy it; without this, each click would leave one more menu
    // behind.
    menu->deleteLater();
}

void SXExportPresetEntry::onHideShowClicked() {
    // The button's text is the state: "Hide" means the summary is visible. The translations of the
    // two words must therefore differ, or the second branch could not be reached.
    if (mShowHideButton->text() == tr("Hide")) {
        mShowHideButton->setText(tr("Show"));
        mContents->hide();
    } else if (mShowHideButton->text() == tr("Show")) {
        mShowHideButton->setText(tr("Hide"));
        mContents->show();
    }
    // The layout is recalculated now so that sizeHint reflects the hidden or shown summary. The
    // view takes the row height from the item's hint, not from the widget, so without the last
    // step the row would keep its old height.
    layout()->activate();
    adjustSize();
    if (mItem) mItem->setSizeHint(sizeHint());
}

void SXExportPresetEntry::onDelete() {
    mList->confirmAndDeletePreset(mPreset, true);
}

void SXExportPresetEntry::onRename() {
    mList->renamePreset(mPreset);
}

void SXExportPresetEntry::onEnabled(bool checked) {
    mList->onEntryEnabled(checked, mPreset);
}

// ---------------------------------------------------------------- list

SXExportPresetListWidget::SXExportPresetListWidget(QWidget* parent) : QListWidget(parent) {
    setObjectName(QStringLiteral("presetListWidget"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // The items carry no text to sort by; the order comes from the position at which addPreset
    // inserts them.
    setSortingEnabled(false);
    // The slot listens to the selection model, so blocking the signals of the list alone does not
    // keep onSelectionChanged from running.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SXExportPresetListWidget::onSelectionChanged);
}

SXExportPresetListWidget::~SXExportPresetListWidget() {
    // Only the map's references go here; the row widgets release theirs when the base class
    // destroys them.
    for (auto& entry : mPresets)
        entry.second->Release();
    mPresets.clear();
}

void SXExportPresetListWidget::mapItem(QListWidgetItem* item, SXExportParams2* preset) {
    // Taken before the release below, so mapping the same preset again is harmless. Replacing an
    // entry leaves one reference per item.
    preset->AddRef();
    auto it = mPresets.find(item);
    if (it != mPresets.end()) {
        it->second->Release();
        it->second = preset;
    } else {
        mPresets[item] = preset;
    }
}

SXExportPresetEntry* SXExportPresetListWidget::entryAt(int row) const {
    QListWidgetItem* it = item(row);
    return it ? qobject_cast<SXExportPresetEntry*>(itemWidget(it)) : nullptr;
}

SXExportParams2* SXExportPresetListWidget::presetAt(int row) const {
    // A row out of range gives a null item, which is not a key of the map, so the answer is null.
    auto found = mPresets.find(item(row));
    return found == mPresets.end() ? nullptr : found->second;
}

int SXExportPresetListWidget::rowOfId(const QByteArray& identifier) const {
    for (int r = 0; r < count(); ++r)
        if (SXExportParams2* p = presetAt(r); p && p->mUuid == identifier) return r;
    return -1;
}

int SXExportPresetListWidget::sortedInsertPosition(const SXExportParams2* preset) const {
    // Binary search for the first row whose name sorts after the preset's; it needs rows already
    // in name order. With "Alpha", "Web", "Web 2" and a new "Web", mid 1 is not greater, so lo
    // becomes 2; mid 2 is greater, so hi becomes 2, and the new row goes to 2, behind its equal.
    int lo = 0, hi = count();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        SXExportParams2* p = presetAt(mid);
        if (p && NaturalStringCaseInsensitiveCompareLessThan(preset->mName, p->mName))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

void SXExportPresetListWidget::addPreset(SXExportParams2* preset, bool sorted, bool checked) {
    // Compares objects, not identifiers: a second object with the same identifier would get its
    // own row. Callers that care ask containsPresetId first.
    if (!preset || containsPreset(preset)) return;
    auto* item = new QListWidgetItem();
    auto* entry = new SXExportPresetEntry(preset, this, item);
    entry->setCheckedSilently(checked);
    if (sorted)
        insertItem(sortedInsertPosition(preset), item);
    else
        addItem(item);
    // A widget can be set only for an item that is already in the list, so the insertion comes
    // first. The item then needs the widget's size hint, from which the view sizes the row.
    setItemWidget(item, entry);
    item->setSizeHint(entry->sizeHint());
    mapItem(item, preset);
}

void SXExportPresetListWidget::clearPresets() {
    // The former state is restored afterwards rather than simply unblocked, so a caller that has
    // blocked the list itself stays in charge.
    const bool blocked = blockSignals(true);
    clear();
    blockSignals(blocked);
    // clear() has deleted the items, so the keys of the map are dangling here; only the presets
    // may be touched.
    for (auto& entry : mPresets)
        entry.second->Release();
    mPresets.clear();
}

std::vector<SXExportParams2*> SXExportPresetListWidget::enabledPresets() const {
    std::vector<SXExportParams2*> out;
    for (int r = 0; r < count(); ++r)
        if (SXExportPresetEntry* e = entryAt(r); e && e->isChecked())
            if (SXExportParams2* p = presetAt(r)) out.push_back(p);
    return out;
}

int SXExportPresetListWidget::enabledCount() const {
    return int(enabledPresets().size());
}

bool SXExportPresetListWidget::isPresetEnabled(const SXExportParams2* preset) const {
    // No preset counts as enabled, like a preset without a row. A row that has lost its widget
    // counts as not enabled.
    if (!preset) return true;
    const int r = rowOfId(preset->mUuid);
    if (r < 0) return true;
    SXExportPresetEntry* e = entryAt(r);
    return e && e->isChecked();
}

bool SXExportPresetListWidget::containsId(const QByteArray& identifier) const {
    return rowOfId(identifier) >= 0;
}

bool SXExportPresetListWidget::containsPresetId(const SXExportParams2* preset) const {
    return preset && containsId(preset->mUuid);
}

bool SXExportPresetListWidget::containsPreset(const SXExportParams2* preset) const {
    for (const auto& entry : mPresets)
        if (entry.second == preset) return true;
    return false;
}

void SXExportPresetListWidget::updatePreset(SXExportParams2* preset) {
    if (!preset) return;
    const int r = rowOfId(preset->mUuid);
    if (r < 0) return;
    // A newly loaded object with the same identifier replaces the old one in the row and in the
    // map. For the object already shown, this only refreshes the texts.
    if (SXExportPresetEntry* e = entryAt(r)) e->setParams(preset);
    if (presetAt(r) != preset) mapItem(item(r), preset);
}

void SXExportPresetListWidget::setCurrentPreset(const SXExportParams2* preset) {
    if (!preset) return;
    const int r = rowOfId(preset->mUuid);
    if (r >= 0) setCurrentRow(r);
}

void SXExportPresetListWidget::setPresetChecked(const SXExportParams2* preset, bool checked) {
    if (!preset) return;
    const int r = rowOfId(preset->mUuid);
    if (SXExportPresetEntry* e = r >= 0 ? entryAt(r) : nullptr) e->setCheckedSilently(checked);
}

void SXExportPresetListWidget::removePresetById(const QByteArray& identifier) {
    const int r = rowOfId(identifier);
    if (r < 0) return;
    QListWidgetItem* it = item(r);
    // rowOfId found the row through its mapped preset, so the entry exists.
    auto found = mPresets.find(it);
    SXExportParams2* p = found->second;
    // The mapping goes before the row: if taking the row changes the selection, onSelectionChanged
    // finds no preset for it and asks no save question.
    mPresets.erase(found);
    delete takeItem(r);
    // Released last, because the identifier may be a reference into this very preset, as when
    // removePreset passes its mUuid.
    p->Release();
}

void SXExportPresetListWidget::removePreset(const SXExportParams2* preset) {
    if (preset) removePresetById(preset->mUuid);
}

void SXExportPresetListWidget::selectNextEnabled(const SXExportParams2* preset) {
    int start = -1;
    for (int r = 0; r < count(); ++r)
        if (presetAt(r) == preset) start = r;
    auto checkedAt = [this](int r) {
        SXExportPresetEntry* e = entryAt(r);
        return e && e->isChecked();
    };
    int found = -1;
    if (start >= 0) {
        for (int r = start + 1; r < count() && found < 0; ++r)
            if (checkedAt(r)) found = r;
        // Wraps round and ends with the starting row itself. With rows 1 and 3 checked and a start
        // at 3, nothing follows, so row 1 is chosen; if 3 were the only checked row, it would be
        // chosen again.
        for (int r = 0; r <= start && found < 0; ++r)
            if (checkedAt(r)) found = r;
    } else {
        for (int r = 0; r < count() && found < 0; ++r)
            if (checkedAt(r)) found = r;
    }
    if (found >= 0)
        setCurrentRow(found);
    else
        setCurrentItem(nullptr);
}

void SXExportPresetListWidget::onEntryEnabled(bool checked, SXExportParams2* preset) {
    // The preset may be released by what follows (a reload after "No").
    SXExportOwner<SXExportParams2> hold(SXExportRetain(preset));
    // Selecting comes before the signal. If this changes the current row, the save question for
    // the row being left and presetClicked for this one are over before presetEnabled goes out.
    if (checked && mSelectOnEnable) setCurrentPreset(preset);
    emit presetEnabled(checked, preset);
    // The box is already off when its click arrives, so the search passes over this row and clears
    // the selection when no other is checked.
    if (!checked) selectNextEnabled(preset);
}

void SXExportPresetListWidget::discardChanges(const SXExportParams2* preset) {
    // Matches the object itself, not its identifier, so another copy of the same preset does not
    // discard what the row shows.
    for (int r = 0; r < count(); ++r)
        if (SXExportParams2* shown = presetAt(r); shown && shown == preset) {
            discardChangesOf(item(r), shown);
            return;
        }
}

void SXExportPresetListWidget::discardChangesOf(QListWidgetItem* row, SXExportParams2* preset) {
    if (!row || !preset || !preset->isChanged()) return;
    // setParams and mapItem below drop the row's and the map's references to this preset.
    SXExportOwner<SXExportParams2> hold(SXExportRetain(preset));
    SXExportParams2* stored = nullptr;
    // A preset without an identifier was never stored, so there is nothing to look up and nothing
    // to log.
    const VXResult err =
        preset->mUuid.isEmpty()
            ? kVXErrNotFound
            : logPresetListFailure(
                  SXExportMgr::instance()->getExportPreset(preset->mUuid.toStdString(), &stored), __LINE__);
    if (!err && stored) {
        if (auto* e = qobject_cast<SXExportPresetEntry*>(itemWidget(row))) e->setParams(stored);
        mapItem(row, stored);
        // The row and the map have taken their own references by now; this gives back the one that
        // came with the lookup.
        stored->Release();
    } else {
        // Nothing stored to go back to (deleted meanwhile, or unreadable):
        // the row keeps its preset, the changes are no longer pending.
        preset->setChanged(false);
        if (auto* e = qobject_cast<SXExportPresetEntry*>(itemWidget(row))) e->updateTexts();
    }
}

void SXExportPresetListWidget::onSelectionChanged(const QItemSelection& selected,
                                                  const QItemSelection& deselected) {
    // Read at the start, because the question below runs its own event loop and the discard swaps
    // the row's preset.
    QListWidgetItem* current = currentItem();
    SXExportOwner<SXExportParams2> left;
    if (!deselected.isEmpty()) {
        // Single selection means at most one row is left, so the first index is enough. A missing
        // index has row -1, which gives a null item.
        QListWidgetItem* gone = item(deselected.indexes().value(0).row());
        auto found = gone ? mPresets.find(gone) : mPresets.end();
        if (found != mPresets.end()) {
            SXExportParams2* s = found->second;
            // Keeps the preset alive past discardChangesOf, which may replace it in the row; it is
            // still needed for the search below.
            left = SXExportOwner<SXExportParams2>(SXExportRetain(s));
            if (s->isChanged()) {
                const auto answer = TessolMessageBox::question(
                    SXExportMgr::mainWindow(), tr("Save Preset"),
                    tr("The settings for preset \"%1\" have changed. Do you want to save them?")
                        .arg(s->mName),
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
                if (answer == QMessageBox::Yes) {
                    std::string id;
                    logPresetListFailure(SXExportMgr::instance()->saveExportPreset(s, &id), __LINE__);
                } else {
                    discardChangesOf(gone, s);
                }
            }
        }
    }
    if (selected.isEmpty() && left) {
        // The selection was cleared without a new row. If a checked row is found, this method runs
        // again inside the call, for that row, and emits presetClicked for it.
        selectNextEnabled(left.get());
        // The selection moved on to another checked row, which has been
        // reported (true, its preset): reporting "none selected" after it
        // would leave the dialog editing the default preset while that row
        // shows as current.
        if (currentItem() && currentItem()->isSelected()) return;
    }
    bool checked = false;
    SXExportParams2* q = nullptr;
    if (!selected.isEmpty()) {
        // Tells mouseReleaseEvent that the press has just selected a row, so the release must not
        // switch it off again.
        mSelectionJustChanged = true;
        if (current) {
            auto found = mPresets.find(current);
            auto* e = qobject_cast<SXExportPresetEntry*>(itemWidget(current));
            if (found != mPresets.end() && e) {
                q = found->second;
                // Selecting a row also checks it. This is silent, so presetEnabled is not emitted;
                // the dialog learns of it from the true passed with presetClicked.
                if (mCheckOnSelect) e->setCheckedSilently(true);
                checked = e->isChecked();
            }
        }
    }
    // With nothing selected this sends false and null.
    emit presetClicked(checked, q);
}

void SXExportPresetListWidget::mousePressEvent(QMouseEvent* event) {
    // Cleared before the base class handles the press, since that is what changes the selection
    // and sets the flag.
    mSelectionJustChanged = false;
    QListWidget::mousePressEvent(event);
}

void SXExportPresetListWidget::mouseReleaseEvent(QMouseEvent* event) {
    QListWidget::mouseReleaseEvent(event);
    QListWidgetItem* it = itemAt(event->pos());
    // A click on a row that was already selected switches it off. The first click on a row sets
    // the flag during the press, so its release does nothing; a second click changes no selection,
    // the flag stays false and the release unchecks the row.
    if (it && it->isSelected() && !mSelectionJustChanged) {
        // Unchecked before the selection is cleared, or the search for the next checked row could
        // come back to this one.
        if (auto* e = qobject_cast<SXExportPresetEntry*>(itemWidget(it))) e->setCheckedSilently(false);
        setCurrentItem(nullptr);
    }
}

void SXExportPresetListWidget::reset() {
    // The view also calls this itself when its model is reset, as clear() does in clearPresets;
    // the list is empty by then and the loop has nothing to do.
    QListWidget::reset();
    for (int r = 0; r < count(); ++r)
        if (SXExportPresetEntry* e = entryAt(r); e && e->isChecked()) e->setCheckedSilently(false);
    setCurrentItem(nullptr);
}

void SXExportPresetListWidget::confirmAndDeletePreset(SXExportParams2* preset, bool ask) {
    if (!preset) return;
    // Removing the row drops the references of the map and the widget, yet the preset is still
    // used after that.
    SXExportOwner<SXExportParams2> hold(SXExportRetain(preset));
    if (ask) {
        const auto answer = TessolMessageBox::question(
            SXExportMgr::mainWindow(), tr("Delete Preset"),
            tr("Are you sure you want to delete this preset? This action is not undoable."),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) return;
    }
    // The stored preset goes first; if that fails, the row stays as it was.
    if (logPresetListFailure(SXExportMgr::instance()->deletePreset(preset->mUuid.toStdString()), __LINE__))
        return;
    // The row may have gone while the question or the deletion ran.
    if (!containsPreset(preset)) return;
    {
        // The row goes without the selection handling (no save question
        // for a preset that no longer exists); the selection moves on
        // afterwards.
        const QSignalBlocker list(this);
        const QSignalBlocker selection(selectionModel());
        removePreset(preset);
        setCurrentItem(nullptr);
    }
    // Outside the block, so the signals work again and the new selection is reported as usual. The
    // preset has no row any more, so the first checked row from the top is taken.
    selectNextEnabled(preset);
}

void SXExportPresetListWidget::renamePreset(SXExportParams2* preset) {
    if (!preset) return;
    // The name dialog runs its own event loop, during which the list could let go of the preset.
    SXExportOwner<SXExportParams2> hold(SXExportRetain(preset));
    SXExportPresetNameDlg dialog(this, preset);
    if (dialog.exec() != SXExportPresetNameDlg::kAccepted) return;
    std::string id;
    logPresetListFailure(SXExportMgr::instance()->saveExportPreset(preset, &id), __LINE__);
    // Refreshes the row by identifier but does not move it, so it keeps its place even if the new
    // name sorts elsewhere.
    updatePreset(preset);
}

#include "moc_sxexportpresetlistwidget.cpp"
