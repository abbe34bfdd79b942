/*
 * Builds the controls of one logo watermark and carries their values between the screen and an
 * SXExportWatermarkEntry. loadEntry fills the controls from an entry and saveEntry writes them
 * back; between the two the pane keeps no copy of the entry, so the controls themselves hold the
 * state. A change is announced with paramsChanged, which carries the pane but no values. The logo
 * list comes from the watermark collection of the asset manager, is read at the end of
 * construction and again after an import, and a reload can leave the box without a chosen logo.
 */
#include "sxlogowatermarkpane.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "sxassetmgr.h"
#include "sxexportmgr.h"
#include "sxexportwatermarkparams.h"
#include "vx/moduleframework/KMFAssetTree.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"

namespace {

// The watermark collection, held for a scope.
class HeldLogos {
public:
    // Takes the collection for the life of the object, so the early return in reloadLogoList
    // releases it too. It can be null, which is why get() is tested before use.
    HeldLogos() : mCollection(SXAssetMgr::instance()->watermarkCollection()) {}
    ~HeldLogos() { SXAssetMgr::instance()->releaseWatermarkCollection(mCollection); }
    // A copy would release the same collection a second time.
    HeldLogos(const HeldLogos&) = delete;
    HeldLogos& operator=(const HeldLogos&) = delete;
    KMFAssetCollection* get() const { return mCollection; }

private:
    KMFAssetCollection* mCollection;
};

} // namespace

SXLogoWatermarkPane::SXLogoWatermarkPane(QWidget* parent) : SXWatermarkPaneBase(parent) {
    setObjectName(QStringLiteral("SXLogoWatermarkPane"));
    setWindowTitle(tr("Logo"));
    setHeaderName(tr("Logo"));
    resize(271, 275);
    // Equal minimum and maximum pin the height at 275, so a row added to the layout below needs
    // these numbers raised as well.
    setMinimumHeight(275);
    setMaximumHeight(275);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 4, 10, 6);
    outer->setSpacing(4);
    outer->addWidget(new TessolLabel(tr("Appearance:"), this));
    outer->itemAt(0)->widget()->setObjectName(QStringLiteral("mLabel"));

    auto* logoWidget = new QWidget(this);
    logoWidget->setObjectName(QStringLiteral("logoWidget"));
    logoWidget->setMinimumSize(160, 22);
    auto* logoRow = new QHBoxLayout(logoWidget);
    logoRow->setSpacing(0);
    logoRow->setContentsMargins(0, 0, 0, 0);
    auto* fileLabel = new TessolLabel(tr("File"), logoWidget);
    fileLabel->setObjectName(QStringLiteral("mLogoFileLabel"));
    fileLabel->setMinimumSize(30, 22);
    mLogoFileComboBox = new TessolComboBox(logoWidget);
    mLogoFileComboBox->setObjectName(QStringLiteral("mLogoFileComboBox"));
    mLogoFileComboBox->setMinimumHeight(22);
    // The pane owns the model and the box only shows it. reloadLogoList refills this same model in
    // place, so it is set on the box just once.
    mLogoModel = new QStandardItemModel(this);
    mLogoFileComboBox->setModel(mLogoModel);
    mChooseLogoFileButton = new TessolButton(tr("Import..."), logoWidget);
    mChooseLogoFileButton->setObjectName(QStringLiteral("mChooseLogoFileButton"));
    mChooseLogoFileButton->setMinimumHeight(20);
    mChooseLogoFileButton->setFocusPolicy(Qt::TabFocus);
    logoRow->addWidget(fileLabel);
    logoRow->addWidget(mLogoFileComboBox, 1);
    logoRow->addSpacing(6);
    logoRow->addWidget(mChooseLogoFileButton);
    outer->addWidget(logoWidget);

    mSize = buildSlider(this, "mSizeHSliderEdit", tr("Size"), "mSizeLabel", 1, 100, 50);
    mInset = buildSlider(this, "mInSetHSliderEdit", tr("Inset"), "mInsetLabel", 0, 50, 5);
    mOpacity = buildSlider(this, "mOpacityHSliderEdit", tr("Opacity"), "mOpacityLabel", 1, 100, 100);
    outer->addWidget(mSize);
    outer->addWidget(mInset);
    outer->addWidget(mOpacity);
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    outer->addWidget(line);
    auto* position = new TessolLabel(tr("Position:"), this);
    position->setObjectName(QStringLiteral("mPositionLabel"));
    position->setMinimumSize(78, 22);
    outer->addWidget(position);
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("widget"));
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addWidget(buildLocationGrid(row));
    mRepeat = new TessolCheckBox(tr("Repeat Image"), row);
    mRepeat->setObjectName(QStringLiteral("mRepeatCheckBox"));
    rowLayout->addWidget(mRepeat);
    rowLayout->addStretch(1);
    outer->addWidget(row);
    outer->addStretch(1);

    connect(this, &TessolPaneControlsWidget::expandedChanged, this, &SXLogoWatermarkPane::onExpandedChanged);
    setOnOffVisible(false);
    connect(mChooseLogoFileButton, &QPushButton::clicked, this, &SXLogoWatermarkPane::onImport);
    connect(mLogoFileComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &SXLogoWatermarkPane::onWatermarkChanged);
    connect(mRepeat, &QCheckBox::stateChanged, this, &SXLogoWatermarkPane::onRepeat);
    // Nothing is chosen in the box yet, so this first fill leaves the index at -1 and sends no
    // paramsChanged. The logo is picked later by loadEntry.
    reloadLogoList();
}

// Folding the pane does not alter the watermark, so no paramsChanged is sent; saveEntry picks the
// state up through isExpanded().
void SXLogoWatermarkPane::onExpandedChanged(bool) {}

// The index is ignored because saveEntry reads the chosen logo from the box. It is -1 when the
// choice is cleared.
void SXLogoWatermarkPane::onWatermarkChanged(int) {
    emit paramsChanged(this);
}

void SXLogoWatermarkPane::onRepeat(int) {
    emit paramsChanged(this);
}

void SXLogoWatermarkPane::onImport() {
    // The extras dialog at its "Watermarks" page; it announces a change or
    // its closing, and the list is read again either way.
    SXAssetMgr::instance()->showAssetManager(SXExportMgr::mainWindow(), 12);
    reloadLogoList();
}

// Remembers the chosen logo by its text, refills the model and looks the text up again. The row
// number would not do, since added or removed logos shift the rows: a logo at row 4 may come back
// at row 2 and is then selected again without any signal.
void SXLogoWatermarkPane::reloadLogoList() {
    QString remembered;
    {
        // Refilling the model moves the current index about; unblocked, each move would reach
        // onWatermarkChanged and announce a choice nobody made.
        const QSignalBlocker blocker(mLogoFileComboBox);
        // Must be read before the refill, which replaces the items the text comes from.
        if (mLogoFileComboBox->currentIndex() >= 0) remembered = mLogoFileComboBox->currentText();
        HeldLogos logos;
        if (logos.get())
            logos.get()->loadFlatStandardItemModel(mLogoModel);
        else
            mLogoModel->clear();
        int row = -1;
        if (!remembered.isEmpty()) row = mLogoFileComboBox->findText(remembered, Qt::MatchExactly);
        mLogoFileComboBox->setCurrentIndex(row);
        // Nothing was chosen before, or the same name is chosen again: there is no change to
        // announce.
        if (remembered.isEmpty() || row >= 0) return;
    }
    // The chosen logo is gone and the box now stands at -1. The signal waits for the end of the
    // block, so the collection is released and the box unblocked before any listener runs.
    emit paramsChanged(this);
}

void SXLogoWatermarkPane::loadEntry(const SXExportWatermarkEntry& entry) {
    showExpanded(entry.mExpanded);
    mSize->setValueAndBlockSignals(entry.mSize);
    mInset->setValueAndBlockSignals(entry.mInset);
    mOpacity->setValueAndBlockSignals(entry.mOpacity);
    {
        // setChecked sends stateChanged when the value differs, and onRepeat would report the
        // loading as a change by the user.
        const QSignalBlocker blocker(mRepeat);
        mRepeat->setChecked(entry.mRepeat);
    }
    showLocation(entry.mLocation);
    KMFAssetCollection::setPathForComboBox(mLogoFileComboBox, entry.logoPath());
}

void SXLogoWatermarkPane::saveEntry(SXExportWatermarkEntry& entry) {
    sxWriteEntryField(entry, entry.mExpanded, isExpanded());
    sxWriteEntryField(entry, entry.mType, int32_t(SXExportWatermarkEntry::kTypeLogo));
    sxWriteEntryField(entry, entry.mSize, int32_t(mSize->value()));
    sxWriteEntryField(entry, entry.mInset, int32_t(mInset->value()));
    sxWriteEntryField(entry, entry.mOpacity, int32_t(mOpacity->value()));
    sxWriteEntryField(entry, entry.mRepeat, mRepeat->isChecked());
    sxWriteEntryField(entry, entry.mLocation, int32_t(checkedLocation(entry.mLocation)));
    // With no logo chosen (its file vanished) the stored file stays.
    const VXQtPath path = KMFAssetCollection::getPathFromComboBox(mLogoFileComboBox);
    if (path.isEmpty()) return;
    // The item's data tells a user logo from a factory one; missing data reads as false, thus
    // factory. The flag also selects the folder against which the stored name is formed.
    const bool user = mLogoFileComboBox->currentData(Qt::UserRole + 1).toBool();
    // A logo of a category is stored with its category's name.
    const QString file = KMFAssetNames::storedNameOf(SXAssetMgr::instance()->watermarkFolder(user), path);
    // Name and origin together identify the logo, so a difference in either one counts. A user
    // logo stored over a factory logo of the same name leaves mFile alike, but mFileFactory goes
    // from true to false and the entry is marked changed.
    if (entry.mFile != file || entry.mFileFactory != !user) {
        entry.mFile = file;
        entry.mFileFactory = !user;
        entry.mChanged = true;
    }
}

#include "moc_sxlogowatermarkpane.cpp"
