#include "vx/widgets/TessolCropOptionsBar.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>

#include <cmath>

namespace {

// The angle slider works in tenths of a degree.
constexpr int kAngleSteps = 10;

QToolButton* textButton(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setObjectName(name);
    return button;
}

} // namespace

TessolCropOptionsBar::TessolCropOptionsBar(QWidget* parent) : TessolToolOptionsBar(parent) {
    setObjectName(QStringLiteral("TessolCropOptionsBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 6, 2);

    mPresetButton = textButton(tr("Freeform"), QStringLiteral("mPresetButton"), this);
    mPresetButton->setPopupMode(QToolButton::InstantPopup);
    mMenu = new QMenu(mPresetButton);
    mPresetButton->setMenu(mMenu);
    connect(mMenu, &QMenu::triggered, this, [this](QAction* action) {
        if (!action->data().isValid()) return;
        mPresetButton->setText(action->text());
        emit presetChangedSignal(action);
    });

    mWidth = new QDoubleSpinBox(this);
    mHeight = new QDoubleSpinBox(this);
    for (QDoubleSpinBox* box : {mWidth, mHeight}) {
        box->setRange(0, 1000000);
        box->setDecimals(2);
        box->setKeyboardTracking(false);
    }
    mWidth->setObjectName(QStringLiteral("mWidth"));
    mHeight->setObjectName(QStringLiteral("mHeight"));
    connect(mWidth, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &TessolCropOptionsBar::widthChangedSignal);
    connect(mHeight, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &TessolCropOptionsBar::heightChangedSignal);
    mFlip = textButton(QStringLiteral("\u21c4"), QStringLiteral("mFlip"), this);
    connect(mFlip, &QToolButton::clicked, this, &TessolCropOptionsBar::flipWidthHeightClickedSignal);

    mUnits = new QComboBox(this);
    mUnits->setObjectName(QStringLiteral("mUnits"));
    mUnits->addItems({tr("pixels"), tr("inches"), tr("cm"), tr("mm"), tr("percent")});
    connect(mUnits, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &TessolCropOptionsBar::dimensionUnitsChangedSignal);

    mResolution = new QSpinBox(this);
    mResolution->setObjectName(QStringLiteral("mResolution"));
    mResolution->setRange(1, 100000);
    mResolution->setKeyboardTracking(false);
    connect(mResolution, qOverload<int>(&QSpinBox::valueChanged), this,
            &TessolCropOptionsBar::resolutionChangedSignal);
    mResolutionUnits = new QComboBox(this);
    mResolutionUnits->setObjectName(QStringLiteral("mResolutionUnits"));
    mResolutionUnits->addItems({tr("pixels/inch"), tr("pixels/cm")});
    connect(mResolutionUnits, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &TessolCropOptionsBar::resolutionUnitsChangedSignal);

    mLevel = textButton(tr("Level"), QStringLiteral("mLevel"), this);
    mLevel->setCheckable(true);
    connect(mLevel, &QToolButton::clicked, this, &TessolCropOptionsBar::levelClickedSignal);

    mAngle = new QSlider(Qt::Horizontal, this);
    mAngle->setObjectName(QStringLiteral("mAngle"));
    mAngle->setRange(-45 * kAngleSteps, 45 * kAngleSteps);
    mAngle->setMinimumWidth(120);
    connect(mAngle, &QSlider::sliderMoved, this,
            [this](int v) { emit angleChangingSignal(double(v) / kAngleSteps); });
    connect(mAngle, &QSlider::sliderReleased, this,
            [this] { emit angleChangedSignal(double(mAngle->value()) / kAngleSteps); });
    // Arrow and page keys, the wheel and a click on the track move the
    // value without a drag: each such step is a whole change of its own.
    connect(mAngle, &QSlider::valueChanged, this, [this](int v) {
        if (mAngle->isSliderDown()) return;
        emit angleChangingSignal(double(v) / kAngleSteps);
        emit angleChangedSignal(double(v) / kAngleSteps);
    });

    mRotateCCW = textButton(QStringLiteral("\u21b6"), QStringLiteral("mRotateCCW"), this);
    mRotateCW = textButton(QStringLiteral("\u21b7"), QStringLiteral("mRotateCW"), this);
    connect(mRotateCW, &QToolButton::clicked, this, &TessolCropOptionsBar::rotateDocumentCWClickedSignal);
    connect(mRotateCCW, &QToolButton::clicked, this, &TessolCropOptionsBar::rotateDocumentCCWClickedSignal);
    mCancel = textButton(tr("Cancel"), QStringLiteral("mCancel"), this);
    mApply = textButton(tr("Apply"), QStringLiteral("mApply"), this);
    connect(mCancel, &QToolButton::clicked, this, &TessolCropOptionsBar::cancelClickedSignal);
    connect(mApply, &QToolButton::clicked, this, &TessolCropOptionsBar::applyClickedSignal);

    row->addWidget(mPresetButton);
    row->addWidget(new QLabel(tr("W"), this));
    row->addWidget(mWidth);
    row->addWidget(mFlip);
    row->addWidget(new QLabel(tr("H"), this));
    row->addWidget(mHeight);
    row->addWidget(mUnits);
    row->addWidget(mResolution);
    row->addWidget(mResolutionUnits);
    row->addWidget(mLevel);
    row->addWidget(mAngle);
    row->addWidget(mRotateCCW);
    row->addWidget(mRotateCW);
    row->addStretch(1);
    row->addWidget(mCancel);
    row->addWidget(mApply);
    setTabFocusList({mWidth, mHeight, mUnits, mResolution, mResolutionUnits});
}

void TessolCropOptionsBar::clearPresetCombo() {
    mMenu->clear();
}

QAction* TessolCropOptionsBar::addPreset(const QString& label, const QVariant& data) {
    QAction* action = mMenu->addAction(label);
    action->setData(data);
    return action;
}

void TessolCropOptionsBar::addSeparator() {
    mMenu->addSeparator();
}

void TessolCropOptionsBar::addPresetCategory(const QString& label, const QStringList& labels,
                                             const QList<QVariant>& data) {
    QMenu* sub = mMenu->addMenu(label);
    for (int i = 0; i < labels.size(); ++i)
        sub->addAction(labels[i])->setData(i < data.size() ? data[i] : QVariant());
}

void TessolCropOptionsBar::setCurrentPresetAndBlockSignals(const QString& label) {
    mPresetButton->setText(label);
}

QString TessolCropOptionsBar::currentPreset() const {
    return mPresetButton->text();
}

void TessolCropOptionsBar::setWidthAndBlockSignals(double value) {
    const QSignalBlocker block(mWidth);
    mWidth->setValue(value);
}

void TessolCropOptionsBar::setHeightAndBlockSignals(double value) {
    const QSignalBlocker block(mHeight);
    mHeight->setValue(value);
}

void TessolCropOptionsBar::setUnitsAndBlockSignals(int position) {
    const QSignalBlocker block(mUnits);
    mUnits->setCurrentIndex(position);
}

void TessolCropOptionsBar::setResolutionAndBlockSignals(int value) {
    const QSignalBlocker block(mResolution);
    mResolution->setValue(value);
}

void TessolCropOptionsBar::setResolutionUnitsAndBlockSignals(int position) {
    const QSignalBlocker block(mResolutionUnits);
    mResolutionUnits->setCurrentIndex(position);
}

void TessolCropOptionsBar::setAngleAndBlockSignals(double degrees) {
    const QSignalBlocker block(mAngle);
    mAngle->setValue(std::isfinite(degrees) ? int(std::lround(degrees * kAngleSteps)) : 0);
}

void TessolCropOptionsBar::setLevelAndBlockSignals(bool on) {
    const QSignalBlocker block(mLevel);
    mLevel->setChecked(on);
}

bool TessolCropOptionsBar::isLevelChecked() const {
    return mLevel->isChecked();
}

double TessolCropOptionsBar::widthValue() const {
    return mWidth->value();
}
double TessolCropOptionsBar::heightValue() const {
    return mHeight->value();
}
int TessolCropOptionsBar::unitsPosition() const {
    return mUnits->currentIndex();
}
int TessolCropOptionsBar::resolutionValue() const {
    return mResolution->value();
}
int TessolCropOptionsBar::resolutionUnitsPosition() const {
    return mResolutionUnits->currentIndex();
}
double TessolCropOptionsBar::angleValue() const {
    return double(mAngle->value()) / kAngleSteps;
}

void TessolCropOptionsBar::setResolutionVisible(bool on) {
    mResolution->setVisible(on);
    mResolutionUnits->setVisible(on);
}

void TessolCropOptionsBar::setDimensionUnitsVisible(bool on) {
    mUnits->setVisible(on);
}

void TessolCropOptionsBar::enableWidthHeight(bool on) {
    mWidth->setEnabled(on);
    mHeight->setEnabled(on);
}

void TessolCropOptionsBar::enableApplyReset(bool on) {
    mApply->setEnabled(on);
    mCancel->setEnabled(on);
}

void TessolCropOptionsBar::enableDimensionUnits(bool on) {
    mUnits->setEnabled(on);
}

void TessolCropOptionsBar::enableResolution(bool on) {
    mResolution->setEnabled(on);
    mResolutionUnits->setEnabled(on);
}

void TessolCropOptionsBar::enableFlipWidthHeight(bool on) {
    mFlip->setEnabled(on);
}

void TessolCropOptionsBar::enableDocumentRotation(bool on) {
    mRotateCW->setEnabled(on);
    mRotateCCW->setEnabled(on);
}

bool TessolCropOptionsBar::applyResetEnabled() const {
    return mApply->isEnabled();
}

bool TessolCropOptionsBar::documentRotationEnabled() const {
    return mRotateCW->isEnabled();
}

#include "vx/widgets/moc_TessolCropOptionsBar.cpp"
