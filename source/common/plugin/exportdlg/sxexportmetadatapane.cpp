/*
 * Moves the export's metadata settings into a set of checkboxes and a preset list, and back.
 * loadParams fills the controls, edits to the groups or the preset raise paramsChanged, and
 * saveParams writes the controls out and marks what differs. The group boxes sit in an array
 * indexed by Group, and flags() returns the matching settings in the same order, so loading and
 * saving share one index. The XMP rule reads the group boxes, so it has to run after they are set.
 */
#include "sxexportmetadatapane.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "brmetadatapresets.h"
#include "sxexportmetadata.h"
#include "sxexportparams2.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolToolButton.h"

SXExportMetadataPane::SXExportMetadataPane(TessolPane* frame, SXExportDlg2* dialog)
    : SXExportPane(frame, dialog) {
    setObjectName(QStringLiteral("SXExportMetadataPane"));
    setWindowTitle(tr("Metadata"));
    setHeaderName(tr("Metadata"));
    resize(314, 195);
    setMaximumHeight(286);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 0, 10, 12);
    auto* top = new QHBoxLayout();
    auto* label = new TessolLabel(tr("Presets"), this);
    label->setObjectName(QStringLiteral("mLabel"));
    mStylesComboBox = new TessolComboBox(this);
    mStylesComboBox->setObjectName(QStringLiteral("mStylesComboBox"));
    mStylesComboBox->setMinimumWidth(160);
    top->addWidget(label);
    top->addWidget(mStylesComboBox, 1);
    outer->addLayout(top);
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    outer->addWidget(line);
    auto* grid = new QGridLayout();
    grid->setObjectName(QStringLiteral("gridLayout"));
    mAllMetadata = new TessolCheckBox(tr("All Metadata"), this);
    mAllMetadata->setObjectName(QStringLiteral("mAllMetadata"));
    grid->addWidget(mAllMetadata, 0, 0);
    // Cell 0,0 is already taken by All Metadata, so the table starts at 0,1. Each Group value
    // needs a row: later loops dereference all kGroupCount entries of mGroups, and a group without
    // a row would leave a null pointer there.
    struct Row {
        Group group;
        const char* name;
        const char* text;
        int row, column;
    } rows[] = {
        {kCameraInfo, "mCameraInfo", QT_TR_NOOP("Camera Info"), 0, 1},
        {kKeywords, "mKeywords", QT_TR_NOOP("Keywords"), 1, 0},
        {kIPTCContact, "mIPTCContact", QT_TR_NOOP("IPTC - Contact"), 1, 1},
        {kDescription, "mDescription", QT_TR_NOOP("Description"), 2, 0},
        {kIPTCContent, "mIPTCContent", QT_TR_NOOP("IPTC - Content"), 2, 1},
        {kRatingsLabels, "mRatingsAndLabels", QT_TR_NOOP("Ratings & Labels"), 3, 0},
        {kIPTCImage, "mIPTCImage", QT_TR_NOOP("IPTC - Image"), 3, 1},
        {kGPS, "mGPS", QT_TR_NOOP("GPS"), 4, 0},
        {kIPTCStatus, "mIPTCStatus", QT_TR_NOOP("IPTC - Status"), 4, 1},
        {kUserComment, "mUserComment", QT_TR_NOOP("User Comment"), 5, 0},
        {kIPTCCopyright, "mIPTCCopyright", QT_TR_NOOP("IPTC - Copyright"), 5, 1},
    };
    for (const Row& r : rows) {
        // "&" is text here, not a mnemonic.
        auto* box = new TessolCheckBox(tr(r.text).replace(QLatin1Char('&'), QStringLiteral("&&")), this);
        box->setObjectName(QString::fromLatin1(r.name));
        grid->addWidget(box, r.row, r.column);
        mGroups[r.group] = box;
    }
    outer->addLayout(grid);
    auto* line2 = new QFrame(this);
    line2->setObjectName(QStringLiteral("line_2"));
    line2->setFrameShape(QFrame::HLine);
    outer->addWidget(line2);
    mRemoveXMP = new TessolCheckBox(tr("Remove Unmanaged XMP"), this);
    mRemoveXMP->setObjectName(QStringLiteral("mRemoveXMP"));
    outer->addWidget(mRemoveXMP);
    setTabFocusChildrenOnly(true);
    setOnOffVisible(true);

    connect(this, &TessolPaneControlsWidget::expandedChanged, this, &SXExportMetadataPane::onExpandedChanged);
    connect(mAllMetadata, &QCheckBox::stateChanged, this, &SXExportMetadataPane::onAllMetadata);
    for (TessolCheckBox* box : mGroups)
        connect(box, &QCheckBox::stateChanged, this, &SXExportMetadataPane::onMetadataCheckbox);
    // Filled before the signal is connected; the other way round, adding entries could already run
    // onStyleChanged and report a change while the pane is being built.
    BRMetaDataPresets::fillPresetCombo(mStylesComboBox, false, QByteArray());
    connect(mStylesComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SXExportMetadataPane::onStyleChanged);
}

QWidget* SXExportMetadataPane::createHeader() {
    QWidget* header = SXExportPane::createHeader();
    connect(mResetButton, &QToolButton::clicked, this, &SXExportMetadataPane::onResetClicked);
    return header;
}

// The order has to follow the Group enum, since callers pair entry i with mGroups[i]: index 3 is
// both kGPS and mExifGps. A swapped pair would still compile, but would store one group's choice
// under another.
std::array<bool*, SXExportMetadataPane::kGroupCount> SXExportMetadataPane::flags(SXExportMetadata* m) {
    return {&m->mKeywords,         &m->mDescriptions, &m->mRatingsLabels, &m->mExifGps,
            &m->mExifUserComments, &m->mCameraInfo,   &m->mIptcContact,   &m->mIptcContent,
            &m->mIptcImage,        &m->mIptcStatus,   &m->mIptcCopyright};
}

// Forces the box in one direction only. Unchecking GPS checks and locks it; checking GPS again,
// with all other groups on, unlocks it but leaves it checked, as the earlier choice is not
// remembered.
void SXExportMetadataPane::applyXMPRule() {
    bool all = true;
    for (TessolCheckBox* box : mGroups)
        all = all && box->isChecked();
    if (!all) mRemoveXMP->setCheckedAndBlockSignals(true);
    mRemoveXMP->setEnabled(all);
}

void SXExportMetadataPane::loadParams(SXExportParams2* params) {
    SXExportMetadata* m = params->metadata();
    setOnOffCheckedAndBlockSignals(m->mEnabled);
    {
        const QSignalBlocker block(this);
        setPaneEnabled(m->mEnabled);
    }
    // The signal blocker above has already gone out of scope, so this flag is what keeps
    // onExpandedChanged from reporting the load as a user's edit.
    mLoading = true;
    setExpanded(m->mExpanded);
    mLoading = false;
    mRemoveXMP->setCheckedAndBlockSignals(m->mRemoveUnmanagedXMP);
    BRMetaDataPresets::selectPresetInCombo(mStylesComboBox, m->mPresetGuid, false);
    const auto f = flags(m);
    bool all = true;
    for (int i = 0; i < kGroupCount; ++i) {
        mGroups[size_t(i)]->setCheckedAndBlockSignals(*f[size_t(i)]);
        all = all && *f[size_t(i)];
    }
    mAllMetadata->setCheckedAndBlockSignals(all);
    // Settings that leave a group out but keep unmanaged XMP show the box checked from here on,
    // and the next saveParams stores that as a change.
    applyXMPRule();
}

void SXExportMetadataPane::saveParams(SXExportParams2* params) {
    SXExportMetadata* m = params->metadata();
    // Compares before writing, so mChanged is raised only by a real difference and is never
    // cleared here. The folding state is written without this helper and does not count as a
    // change.
    auto set = [m](auto& field, const auto& value) {
        if (field != value) {
            field = value;
            m->mChanged = true;
        }
    };
    set(m->mEnabled, isOnOffChecked());
    m->mExpanded = isExpanded();
    set(m->mRemoveUnmanagedXMP, mRemoveXMP->isChecked());
    set(m->mPresetGuid, QByteArray::fromStdString(BRMetaDataPresets::currentPresetId(mStylesComboBox)));
    const auto f = flags(m);
    for (int i = 0; i < kGroupCount; ++i)
        set(*f[size_t(i)], mGroups[size_t(i)]->isChecked());
}

void SXExportMetadataPane::setPaneEnabled(bool enabled) {
    mPaneEnabled = enabled;
    if (!enabled) {
        setEnabled(false);
        setOnOffEnabled(false);
        mResetButton->setEnabled(false);
        return;
    }
    setOnOffEnabled(true);
    if (isOnOffChecked()) {
        setEnabled(true);
        mResetButton->setEnabled(true);
    }
}

void SXExportMetadataPane::onResetClicked() {
    SXExportOwner<SXExportParams2> fresh(new SXExportParams2());
    SXExportMetadata* m = fresh.get()->metadata();
    // The switch and the folding are carried over from the pane, so a reset brings back only the
    // default groups, preset and XMP choice.
    m->mEnabled = isOnOffChecked();
    m->mExpanded = isExpanded();
    loadParams(fresh.get());
    emit paramsChanged();
}

void SXExportMetadataPane::onExpandedChanged(bool) {
    if (!mLoading) emit paramsChanged();
}

void SXExportMetadataPane::onOffChangedSlot(bool on) {
    setEnabled(mPaneEnabled && on);
    emit paramsChanged();
}

// Each box that changes here also runs onMetadataCheckbox: clearing 11 checked groups sends
// paramsChanged 11 times, and once more at the end. A partially checked state leaves the groups
// alone.
void SXExportMetadataPane::onAllMetadata(int state) {
    if (state == Qt::Checked || state == Qt::Unchecked)
        for (TessolCheckBox* box : mGroups)
            box->setChecked(state == Qt::Checked);
    applyXMPRule();
    emit paramsChanged();
}

void SXExportMetadataPane::onMetadataCheckbox(int) {
    applyXMPRule();
    emit paramsChanged();
}

void SXExportMetadataPane::onStyleChanged(int) {
    emit paramsChanged();
}

#include "moc_sxexportmetadatapane.cpp"
