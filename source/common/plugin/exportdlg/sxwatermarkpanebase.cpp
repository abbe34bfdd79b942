/*
 * Builds the controls that watermark panes have in common (header buttons, placement grid, slider
 * rows) and turns their signals into paramsChanged, updateFast and deleteEntry, each carrying the
 * pane itself. The constructor creates the button group that buildLocationGrid fills, so the grid
 * can be built at any later time. The header buttons stay null until createHeader runs. Showing a
 * stored state is kept apart from user edits: showLocation and showExpanded block signals, so a
 * load is not reported as a change.
 */
#include "sxwatermarkpanebase.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QToolButton>

#include "sxassetmgr.h"
#include "sxexportwatermarkparams.h"
#include "vx/widgets/TessolIcons.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"

void SXWatermarkPaneBase::installLogoFolders() {
    // The resolver's flag and the folder getter's flag have opposite senses: factory == true calls
    // watermarkFolder(false), the user's folder is watermarkFolder(true). Each pane built installs
    // the same captureless function again.
    SXExportWatermarkEntry::setLogoFolderResolver(
        [](bool factory) { return SXAssetMgr::instance()->watermarkFolder(!factory); });
}

SXWatermarkPaneBase::SXWatermarkPaneBase(QWidget* parent) : TessolPaneControlsWidget(parent) {
    installLogoFolders();
    mLocationGroup = new QButtonGroup(this);
    mLocationGroup->setObjectName(QStringLiteral("btnGroupLocation"));
    mLocationGroup->setExclusive(true);
    // idClicked comes from a click, not from setChecked, so checking a button in code does not
    // emit paramsChanged.
    connect(mLocationGroup, &QButtonGroup::idClicked, this,
            &SXWatermarkPaneBase::onButtonGroupLocationClicked);
    setFocusPolicy(Qt::NoFocus);
}

QWidget* SXWatermarkPaneBase::createHeader() {
    auto* header = new QWidget();
    header->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mDisclosureButton = new TessolDisclosureButton();
    mDisclosureButton->setObjectName(QStringLiteral("mDisclosureButton"));
    mDisclosureButton->setCheckable(true);
    // The pane may already be expanded when its header is made, so the button takes its state from
    // the pane. After that the click handler copies the other way, from button to pane.
    mDisclosureButton->setChecked(isExpanded());
    connect(mDisclosureButton, &QToolButton::clicked, this,
            [this] { setExpanded(mDisclosureButton->isChecked()); });
    setLeftHeaderWidget(mDisclosureButton);
    mDeleteButton = new TessolToolButton(header);
    mDeleteButton->setObjectName(QStringLiteral("mDeleteButton"));
    const QImage image = VXWidgetsLoadImage(QStringLiteral(":/VXWidgets/Browse/FavoritesClear.png"));
    if (!image.isNull())
        mDeleteButton->setIcon(QIcon(QPixmap::fromImage(image)));
    else
        mDeleteButton->setText(QStringLiteral("\u00d7"));
    mDeleteButton->setIconSize(QSize(19, 19));
    mDeleteButton->setCheckable(false);
    mDeleteButton->setToolTip(QCoreApplication::translate("SXWatermarkPaneBase", "Delete Watermark"));
    connect(mDeleteButton, &QToolButton::clicked, this, &SXWatermarkPaneBase::onDelete);
    layout->addWidget(mDeleteButton);
    setRightHeaderWidget(header);
    return header;
}

void SXWatermarkPaneBase::setEntryExpanded(bool expanded) {
    // setChecked does not emit clicked, so the handler set in createHeader does not run and the
    // pane needs its own setExpanded call.
    if (mDisclosureButton) mDisclosureButton->setChecked(expanded);
    setExpanded(expanded);
}

void SXWatermarkPaneBase::showExpanded(bool expanded) {
    // Unlike setEntryExpanded, this silences both the pane and the button, so listeners to either
    // hear nothing of the change.
    const QSignalBlocker blocker(this);
    setExpanded(expanded);
    if (mDisclosureButton) {
        const QSignalBlocker button(mDisclosureButton);
        mDisclosureButton->setChecked(expanded);
    }
}

// The pane does not remove or destroy itself; whoever receives deleteEntry has to do that.
void SXWatermarkPaneBase::onDelete() {
    emit deleteEntry(this);
}

void SXWatermarkPaneBase::onButtonGroupLocationClicked(int) {
    emit paramsChanged(this);
}

void SXWatermarkPaneBase::onUpdateRealtime(int) {
    emit updateFast(this);
}

QFrame* SXWatermarkPaneBase::buildLocationGrid(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("mGroupLocation"));
    frame->setFrameShape(QFrame::NoFrame);
    frame->setLineWidth(0);
    auto* grid = new QGridLayout(frame);
    grid->setObjectName(QStringLiteral("gridLayout_2"));
    grid->setSpacing(1);
    grid->setContentsMargins(0, 0, 0, 0);
    for (int id = 0; id < 9; ++id) {
        auto* button = new QToolButton(frame);
        button->setObjectName(QStringLiteral("mBtnLocation%1").arg(id));
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setMinimumSize(19, 19);
        button->setFocusPolicy(Qt::TabFocus);
        // Row is id / 3 and column id % 3: id 5 lands in row 1, column 2, and id 4 in the centre.
        grid->addWidget(button, id / 3, id % 3);
        mLocationGroup->addButton(button, id);
    }
    mLocationGroup->button(4)->setChecked(true);
    return frame;
}

TessolHSliderEditWidget* SXWatermarkPaneBase::buildSlider(QWidget* parent, const char* name,
                                                          const QString& label, const char* labelName,
                                                          int minimum, int maximum, int value) {
    auto* slider = new TessolHSliderEditWidget(parent);
    slider->setObjectName(QString::fromLatin1(name));
    slider->setLabelText(label);
    if (slider->label()) slider->label()->setObjectName(QString::fromLatin1(labelName));
    slider->setRange(minimum, maximum);
    // The starting value is set before the two connections below and with signals blocked, so
    // building a row emits nothing.
    slider->setValueAndBlockSignals(value);
    slider->setMinimumSize(160, 22);
    connect(slider, &TessolHSliderEditWidget::valueChanged, this, [this](int) { emit paramsChanged(this); });
    connect(slider, &TessolHSliderEditWidget::valueChanging, this, &SXWatermarkPaneBase::onUpdateRealtime);
    return slider;
}

void SXWatermarkPaneBase::showLocation(int location) {
    // An exclusive group cannot show "none": lift the exclusivity to clear.
    const bool exclusive = mLocationGroup->exclusive();
    mLocationGroup->setExclusive(false);
    // With 4 checked, showLocation(7) clears 4 and checks 7. A location of 12 matches no id, so
    // all nine end up clear and checkedLocation then returns its fallback.
    for (QAbstractButton* button : mLocationGroup->buttons()) {
        const QSignalBlocker blocker(button);
        button->setChecked(mLocationGroup->id(button) == location);
    }
    mLocationGroup->setExclusive(exclusive);
}

int SXWatermarkPaneBase::checkedLocation(int fallback) const {
    // checkedId() is -1 when no button is checked, while 0 is a real place (top left), hence the
    // test for >= 0.
    const int id = mLocationGroup->checkedId();
    return id >= 0 ? id : fallback;
}

#include "moc_sxwatermarkpanebase.cpp"
