#include "vx/widgets/TessolControls.h"

#include <QHBoxLayout>
#include <QProgressBar>

#include "vx/widgets/VXTheme.h"

namespace {

QString pushButtonSheet(const QColor& fill, const QColor& text) {
    return VXWidgetsReplaceThemedProperties(
        QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px solid THEME_BORDER_COLOR;"
                       " border-radius: 4px; padding: 3px 14px; min-height: 18px; }"
                       "QPushButton:hover { background-color: %3; }"
                       "QPushButton:pressed { background-color: THEME_ACCENT_COLOR; }"
                       "QPushButton:disabled { color: #77777d; background-color: %4; }")
            .arg(fill.name(), text.name(), fill.lighter(125).name(), fill.darker(120).name()));
}

} // namespace

TessolLabel::TessolLabel(QWidget* parent) : QLabel(parent) {}

TessolCheckBox::TessolCheckBox(QWidget* parent) : QCheckBox(parent) {}

TessolButton::TessolButton(QWidget* parent) : QPushButton(parent) {
    setStyleSheet(pushButtonSheet(QColor(62, 62, 68), VXThemeColors::text()));
}

TessolCloseCancelButton::TessolCloseCancelButton(QWidget* parent) : TessolButton(parent) {}

TessolSaveButton::TessolSaveButton(QWidget* parent) : TessolButton(parent) {
    setStyleSheet(pushButtonSheet(VXThemeColors::accent().darker(115), Qt::white));
}

TessolResetAllButton::TessolResetAllButton(QWidget* parent) : TessolButton(parent) {}

TessolComboBox::TessolComboBox(QWidget* parent) : QComboBox(parent) {
    setComboStyle(0);
}

void TessolComboBox::setComboStyle(int style) {
    mStyle = style;
    setFocusPolicy(Qt::NoFocus);
}

TessolSortComboBox::TessolSortComboBox(QWidget* parent) : TessolComboBox(parent) {
    for (const char* text : {QT_TR_NOOP("Filename"), QT_TR_NOOP("Capture Date"), QT_TR_NOOP("Modified Date"),
                             QT_TR_NOOP("Rating"), QT_TR_NOOP("File Size"), QT_TR_NOOP("File Type")})
        addItem(tr(text));
    setToolTip(tr("Sort order"));
}

void TessolSortComboBox::enableCustomSort(bool enable) {
    if (enable == mCustom) return;
    mCustom = enable;
    if (enable)
        addItem(tr("Custom"));
    else
        removeItem(findText(tr("Custom")));
}

TessolBackgroundProgressWidget::TessolBackgroundProgressWidget(QWidget* parent)
    : QWidget(parent), mBar(new QProgressBar(this)), mLabel(new QLabel(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    mBar->setMaximumHeight(6);
    mBar->setTextVisible(false);
    mBar->setMinimumWidth(40);
    layout->addWidget(mLabel);
    layout->addWidget(mBar);
    clearProgress();
}

void TessolBackgroundProgressWidget::setProgress(int percent, const QString& text) {
    if (percent < 0)
        mBar->setRange(0, 0);
    else {
        mBar->setRange(0, 100);
        mBar->setValue(qMin(percent, 100));
    }
    mLabel->setText(text);
    mLabel->setVisible(!text.isEmpty());
    mBar->setVisible(true);
}

void TessolBackgroundProgressWidget::clearProgress() {
    mBar->setVisible(false);
    mLabel->setVisible(false);
}
