/*
 * Builds the info panel and switches it between one photo's facts and an empty record, with
 * mCleared remembering the empty state so that repeated clears do no work.
 */
#include "brfindsimilarmetadatapane.h"

#include <QVBoxLayout>

#include "sxinfonavigator.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolInfoNavigator.h"

BRFindSimiliarMetadataPane::BRFindSimiliarMetadataPane(QWidget* parent)
    : TessolPaneControlsWidget(tr("File Info"), parent) {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("BRFindSimilarMetadata"));
    setWindowTitle(tr("File Info"));
    setFont(TessolFont::mainFont());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setContentsMargins(0, 0, 0, 0);
    mInfoNavigatorWidget = new TessolInfoNavigator(body);
    mInfoNavigatorWidget->setObjectName(QStringLiteral("mInfoNavigatorWidget"));
    mInfoNavigatorWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    layout->addWidget(mInfoNavigatorWidget);
    setControls(body);
    resize(348, 242);
    // mCleared is still false here, so this call gets past clearInfo's early return and fills the
    // new panel from a default record.
    clearInfo();
}

void BRFindSimiliarMetadataPane::loadInfo(const VXExploreKey& key) {
    if (!key.isValid()) {
        clearInfo();
        return;
    }
    // Dropped before the fill, so that the next clearInfo empties the panel again instead of
    // returning early.
    mCleared = false;
    SXInfoNavigator::loadInfo(key, mInfoNavigatorWidget);
}

void BRFindSimiliarMetadataPane::clearInfo() {
    if (mCleared) return;
    mCleared = true;
    mInfoNavigatorWidget->clear();
    SXInfoNavigator::fillFileInfo(SXInfoNavigatorRecord(), mInfoNavigatorWidget);
}
