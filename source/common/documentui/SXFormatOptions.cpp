/*
 * Builds a small modal form around one slider and turns its position into a return value. The
 * constructor loads the stored quality, onQualityChanged() keeps the label and the setting in step
 * with the slider, and execForValue() runs the form or takes the seam's answer. Both ways end in
 * the slider, so its range applies to either.
 */
#include "SXFormatOptions.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include "sxsettings.h"
#include "vx/widgets/TessolDialogSeam.h"

SXFormatOptions::SXFormatOptions(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("SXFormatOptions"));
    setWindowModality(Qt::ApplicationModal);
    setModal(true);
    resize(274, 117);
    setWindowTitle(tr("Format Options"));

    auto* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    // The layout pins the dialog to its size hint, so the user cannot resize it, and the size set
    // above does not hold against the layout.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    auto* title = new QLabel(tr("Jpeg Quality:"), this);
    title->setObjectName(QStringLiteral("mLabelJpegQuality"));
    title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    outer->addWidget(title);

    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("widget"));
    row->setMinimumWidth(250);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    rowLayout->setContentsMargins(0, 0, 0, 0);
    mSlider = new QSlider(Qt::Horizontal, row);
    mSlider->setObjectName(QStringLiteral("mSlider"));
    // The range also acts as the clamp for values set from code, both the stored setting and a
    // seam answer.
    mSlider->setRange(0, 100);
    mSlider->setSingleStep(1);
    mSlider->setPageStep(1);
    mSlider->setTickPosition(QSlider::TicksBelow);
    mSlider->setTickInterval(10);
    rowLayout->addWidget(mSlider);
    mLabelCurrent = new QLabel(QStringLiteral("100"), row);
    mLabelCurrent->setObjectName(QStringLiteral("mLabelCurrent"));
    mLabelCurrent->setMinimumWidth(32);
    mLabelCurrent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    rowLayout->addWidget(mLabelCurrent);
    outer->addWidget(row);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    outer->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(this, &QDialog::accepted, this, &SXFormatOptions::onAccepted);

    const int quality = SXSettings::sharedInstance()->lastQuickExportJpegQuality();
    mSlider->setValue(quality);
    // Read back from the slider and not from the setting, so the label shows the clamped value: a
    // stored 120 appears as 100.
    mLabelCurrent->setText(QString::number(mSlider->value()));
    // Connected only now, so loading the stored quality does not write it straight back to the
    // settings.
    connect(mSlider, &QSlider::valueChanged, this, &SXFormatOptions::onQualityChanged);
}

void SXFormatOptions::onQualityChanged(int value) {
    mLabelCurrent->setText(QString::number(value));
    SXSettings::sharedInstance()->setLastQuickExportJpegQuality(value);
}

// Nothing is left to store here, because onQualityChanged() has already saved each move of the
// slider.
void SXFormatOptions::onAccepted() {}

int SXFormatOptions::execForValue() {
    if (TessolDialogSeam::usesValueResponder()) {
        TessolValueDialogRequest request;
        request.kind = QStringLiteral("jpeg-quality");
        request.title = windowTitle();
        request.text = tr("Jpeg Quality:");
        request.initial = mSlider->value();
        QVariant answer;
        // A declined question gives -1, which lies outside the slider's range and so cannot be
        // mistaken for a quality.
        if (!TessolDialogSeam::askValue(request, &answer)) return -1;
        // The answer moves the slider as the user would have.
        mSlider->setValue(answer.toInt());
        return mSlider->value();
    }
    return exec() == QDialog::Accepted ? mSlider->value() : -1;
}

int SXFormatOptions::execForValue(QWidget* parent) {
    SXFormatOptions dialog(parent);
    return dialog.execForValue();
}

#include "moc_SXFormatOptions.cpp"
