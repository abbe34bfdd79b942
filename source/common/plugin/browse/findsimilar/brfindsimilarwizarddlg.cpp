/*
 * Builds a dialog from a source combo box and four exclusive mode buttons, and turns the two
 * choices into search parameters. The ids in the button group are the algorithm values themselves,
 * so getParams() and clickMode() need no lookup table. Filling the combo, handling a chosen entry
 * and reading it back are passed on to BRFindSimilarOptionsPane, while the dialog keeps the chosen
 * folder's key between those calls. run() shows the dialog and reads the choices after Find;
 * getParams(), clickMode() and selectSource() also work on a dialog that is not shown.
 */
#include "brfindsimilarwizarddlg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "brfindsimilaroptionspane.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolToolButton.h"

namespace {

QFrame* line(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::HLine);
    frame->setFrameShadow(QFrame::Sunken);
    return frame;
}

// The text is placed inside HTML, so it is escaped first: a translation containing "&" or "<"
// would otherwise be read as markup.
QLabel* stepLabel(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(
        QStringLiteral("<span style=\"font-size:18pt;\">%1</span>").arg(text.toHtmlEscaped()), parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::RichText);
    label->setMinimumHeight(22);
    return label;
}

} // namespace

BRFindSimilarWizardDlg::BRFindSimilarWizardDlg(QWidget* parent) : QDialog(parent) {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("BRFindSimilarWizardDlg"));
    setWindowTitle(tr("Sortelle"));
    resize(424, 298);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 8);
    layout->addWidget(stepLabel(tr("\u2460 Search Which Photos"), "mLabel", this));
    mSource = new QComboBox(this);
    mSource->setObjectName(QStringLiteral("mSource"));
    mSource->setMinimumSize(160, 22);
    layout->addWidget(mSource);
    layout->addWidget(line(this));
    layout->addWidget(stepLabel(tr("\u2461 Search Mode"), "mLabel_2", this));
    auto* modes = new QHBoxLayout();
    modes->setContentsMargins(0, 0, 0, 0);
    mModes = new QButtonGroup(this);
    mModes->setExclusive(true);
    // `id` must be the algorithm value, because getParams() switches on the id of the checked
    // button. The width in `maximum` gives way to a longer text, its height does not.
    auto makeMode = [&](const QString& text, const char* name, int id, QSize maximum) {
        // The widget library's tool button: a plain one drew the chosen
        // mode exactly as the others, so nothing showed which was chosen.
        auto* button = new TessolToolButton(this);
        button->setObjectName(QLatin1String(name));
        button->setFocusPolicy(Qt::StrongFocus);
        // A box of its own, filled with the accent while chosen.
        button->setButtonStyle(TessolToolButton::kStyleSingle);
        button->setText(text);
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // Never narrower than its text: "Similar Appearance" was cut.
        const int textWidth = button->fontMetrics().horizontalAdvance(text) + 20;
        // Both limits include the text width, so the minimum cannot pass the maximum: with a
        // maximum of 130, a text 90 wide gives 110 to 130, and one 140 wide gives 160 for both.
        button->setMinimumSize(std::max(48, textWidth), 67);
        button->setMaximumSize(std::max(maximum.width(), textWidth), maximum.height());
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        mModes->addButton(button, id);
        modes->addWidget(button);
        return button;
    };
    mDuplicate =
        makeMode(tr("Duplicate Photos"), "mDuplicate", BRFindSimilarParams::kFindDuplicates, {130, 100});
    mSimilar =
        makeMode(tr("Similar Appearance"), "mSimilar", BRFindSimilarParams::kSimilarAppearance, {130, 100});
    mSameTime = makeMode(tr("Same Time"), "mSameTime", BRFindSimilarParams::kGroupByTime, {100, 100});
    mSamePlace = makeMode(tr("Same Place"), "mSamePlace", BRFindSimilarParams::kGroupByLocation, {100, 100});
    layout->addLayout(modes);
    layout->addWidget(line(this));
    auto* note =
        new QLabel(QStringLiteral("<i>%1</i>")
                       .arg(tr("Note: Searching can take several minutes for large photo collections.")),
                   this);
    note->setObjectName(QStringLiteral("mLabel_3"));
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    mCancel = new QPushButton(tr("Cancel"), this);
    mCancel->setObjectName(QStringLiteral("mCancel"));
    mOK = new QPushButton(tr("Find"), this);
    mOK->setObjectName(QStringLiteral("mOK"));
    mOK->setDefault(true);
    mOK->setEnabled(false);
    buttons->addWidget(mCancel);
    buttons->addWidget(mOK);
    buttons->addSpacing(10);
    layout->addLayout(buttons);
    connect(mCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(mOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(mModes, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
            &BRFindSimilarWizardDlg::onModeClicked);
    // The combo emits activated for a user's choice and not for setCurrentIndex(), so changing the
    // index from code does not run the slot. The connection is queued so that the combo finishes
    // its own handling of the choice before onSourceChanged() starts.
    connect(mSource, QOverload<int>::of(&QComboBox::activated), this,
            &BRFindSimilarWizardDlg::onSourceChanged, Qt::QueuedConnection);
    fillSourceCombo(mSource);
}

void BRFindSimilarWizardDlg::fillSourceCombo(QComboBox* combo) {
    BRFindSimilarOptionsPane::fillSourceCombo(combo);
}

// The group is exclusive, so clicking the checked button again does not uncheck it: once enabled,
// Find stays enabled.
void BRFindSimilarWizardDlg::onModeClicked(QAbstractButton*) {
    mOK->setEnabled(mModes->checkedButton() != nullptr);
}

void BRFindSimilarWizardDlg::onSourceChanged(int index) {
    BRFindSimilarOptionsPane::chooseSource(mSource, index, &mFolderKey, this);
}

void BRFindSimilarWizardDlg::chooseFolder(const VXExploreKey& key, const QString& path) {
    mFolderKey = key;
    BRFindSimilarOptionsPane::showChosenFolder(mSource, path);
}

// Writes just the fields the chosen mode uses and leaves the others as the caller set them: Same
// Time sets time_gap to 60 but does not touch match_level. With no mode checked, checkedId() is
// -1, the algorithm is left alone and the source is still read.
void BRFindSimilarWizardDlg::getParams(BRFindSimilarParams* params) const {
    if (!params) return;
    switch (mModes->checkedId()) {
    case BRFindSimilarParams::kFindDuplicates:
        params->algorithm = BRFindSimilarParams::kFindDuplicates;
        break;
    case BRFindSimilarParams::kSimilarAppearance:
        params->algorithm = BRFindSimilarParams::kSimilarAppearance;
        params->match_level = 2;
        params->time_gap = 60;
        break;
    case BRFindSimilarParams::kGroupByTime:
        params->algorithm = BRFindSimilarParams::kGroupByTime;
        params->time_gap = 60;
        break;
    case BRFindSimilarParams::kGroupByLocation:
        params->algorithm = BRFindSimilarParams::kGroupByLocation;
        break;
    default:
        break;
    }
    BRFindSimilarOptionsPane::readSource(mSource, mFolderKey, params);
}

bool BRFindSimilarWizardDlg::run(BRFindSimilarParams* params, QWidget* parent) {
    BRFindSimilarWizardDlg wizard(parent);
    // Cancel, Escape and closing the window all end here, before `params` is touched.
    if (wizard.exec() != QDialog::Accepted) return false;
    wizard.getParams(params);
    return true;
}

// Uses click() and not setChecked(), because Find is enabled from the group's buttonClicked
// signal, which setChecked() does not emit. An id without a button does nothing.
void BRFindSimilarWizardDlg::clickMode(int32_t algorithm) {
    if (QAbstractButton* button = mModes->button(algorithm)) button->click();
}

bool BRFindSimilarWizardDlg::selectSource(int data) {
    const int index = mSource->findData(data);
    if (index < 0) return false;
    mSource->setCurrentIndex(index);
    // Called directly because setCurrentIndex() does not emit activated. The entry has therefore
    // been handled when selectSource() returns, without waiting for the event loop as a user's
    // choice does.
    onSourceChanged(index);
    return true;
}

bool BRFindSimilarWizardDlg::findEnabled() const {
    return mOK->isEnabled();
}

// Entry i is the text of combo row i; the separator is a row too, so it keeps its place in the
// list.
QStringList BRFindSimilarWizardDlg::sourceTexts() const {
    QStringList out;
    for (int i = 0; i < mSource->count(); ++i)
        out << mSource->itemText(i);
    return out;
}
