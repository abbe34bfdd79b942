/*
 * Offers one check box per metadata block and a "Check All" box kept in step with them. A box's
 * position is its block number, which ties the texts, the boxes and VXExploreMetadataBlocks
 * together. Bulk changes set mUpdating to silence the single boxes, then refresh "Check All" and
 * emit selectionChanged() once.
 */
#include "vx/widgets/TessolMetaDataBlockSelectionPane.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "vx/framework/VXExploreMetadataBlocks.h"

// The texts below are listed by hand, so a changed block count has to stop the build until the
// list matches again.
static_assert(VXExploreMetadataBlocks::kCount == 11, "one check box per block");

TessolMetaDataBlockSelectionPane::TessolMetaDataBlockSelectionPane(QWidget* parent) : QWidget(parent) {
    // In the order of VXExploreMetadataBlocks::Block.
    const char* const kTexts[kBlocks] = {
        QT_TR_NOOP("Keywords"),
        QT_TR_NOOP("Description"),
        QT_TR_NOOP("Rating"),
        QT_TR_NOOP("Label"),
        QT_TR_NOOP("Flag"),
        QT_TR_NOOP("Creator and Contact"),
        QT_TR_NOOP("Content"),
        QT_TR_NOOP("Image"),
        QT_TR_NOOP("Status"),
        QT_TR_NOOP("Copyright"),
        QT_TR_NOOP("GPS and User Comments"),
    };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    mCheckAll = new QCheckBox(tr("Check All"), this);
    mCheckAll->setTristate(false);
    layout->addWidget(mCheckAll);
    auto* grid = new QGridLayout();
    grid->setContentsMargins(16, 0, 0, 0);
    for (int i = 0; i < kBlocks; ++i) {
        mBoxes[size_t(i)] = new QCheckBox(tr(kTexts[i]), this);
        // Fills column by column, six rows each: block 7 lands in row 1, column 1.
        grid->addWidget(mBoxes[size_t(i)], i % 6, i / 6);
        connect(mBoxes[size_t(i)], &QCheckBox::toggled, this, [this] {
            if (mUpdating) return;
            updateCheckAll();
            emit selectionChanged();
        });
    }
    layout->addLayout(grid);
    // clicked comes from the user and not from setChecked(), so updateCheckAll() cannot start a
    // bulk change.
    connect(mCheckAll, &QCheckBox::clicked, this, [this](bool on) {
        mUpdating = true;
        for (QCheckBox* box : mBoxes)
            box->setChecked(on);
        mUpdating = false;
        updateCheckAll();
        emit selectionChanged();
    });
    setBlocks(VXExploreMetadataBlocks::all());
}

void TessolMetaDataBlockSelectionPane::setBlocks(const VXExploreMetadataBlocks& blocks) {
    mUpdating = true;
    for (int i = 0; i < kBlocks; ++i)
        mBoxes[size_t(i)]->setChecked(blocks.has(i));
    mUpdating = false;
    updateCheckAll();
    emit selectionChanged();
}

// Writes every block, set or cleared, so nothing the caller had in the object before survives.
void TessolMetaDataBlockSelectionPane::blocks(VXExploreMetadataBlocks* blocks) const {
    if (!blocks) return;
    for (int i = 0; i < kBlocks; ++i)
        blocks->set(i, mBoxes[size_t(i)]->isChecked());
}

void TessolMetaDataBlockSelectionPane::selectAll(bool selected) {
    VXExploreMetadataBlocks all;
    for (int i = 0; i < kBlocks; ++i)
        all.set(i, selected);
    setBlocks(all);
}

int TessolMetaDataBlockSelectionPane::getSelectedSettingsCount() const {
    int count = 0;
    for (const QCheckBox* box : mBoxes)
        if (box->isChecked()) ++count;
    return count;
}

// -1 stands for "Check All"; any other number outside the blocks gives null.
QCheckBox* TessolMetaDataBlockSelectionPane::checkBox(int block) const {
    if (block == -1) return mCheckAll;
    return block >= 0 && block < kBlocks ? mBoxes[size_t(block)] : nullptr;
}

void TessolMetaDataBlockSelectionPane::updateCheckAll() {
    bool all = true;
    for (QCheckBox* box : mBoxes)
        all = all && box->isChecked();
    // "Check All" can be reached through checkBox(-1), so others may listen to it; they hear
    // nothing of this derived change.
    const QSignalBlocker blocker(mCheckAll);
    mCheckAll->setChecked(all);
}

#include "vx/widgets/moc_TessolMetaDataBlockSelectionPane.cpp"
