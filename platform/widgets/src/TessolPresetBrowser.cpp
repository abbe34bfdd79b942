/*
 * Shows a centred, dimmed message where presets would be listed. The filter variant replaces that
 * message in its constructor and also holds a preview flag.
 */
#include "vx/widgets/TessolPresetBrowser.h"

#include <QLabel>
#include <QVBoxLayout>

#include "vx/widgets/VXTheme.h"

TessolPresetBrowser::TessolPresetBrowser(QWidget* parent) : QWidget(parent), mEmpty(new QLabel(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    mEmpty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    mEmpty->setWordWrap(true);
    QPalette pal = mEmpty->palette();
    pal.setColor(QPalette::WindowText, VXThemeColors::dimText());
    mEmpty->setPalette(pal);
    mEmpty->setText(tr("No presets"));
    layout->addWidget(mEmpty);
    layout->addStretch(1);
}

void TessolPresetBrowser::setEmptyText(const QString& text) {
    mEmpty->setText(text);
}

TessolFilterBrowser::TessolFilterBrowser(QWidget* parent) : TessolPresetBrowser(parent) {
    setEmptyText(tr("No filters"));
}

// Sets the flag silently; toggleFilterStylePreview is the way that tells listeners.
void TessolFilterBrowser::setFilterStylePreviewEnabled(bool enabled) {
    mPreview = enabled;
}

void TessolFilterBrowser::toggleFilterStylePreview(bool enabled) {
    // An unchanged value emits nothing, so a slot that writes the setting back does not start a
    // loop.
    if (mPreview == enabled) return;
    mPreview = enabled;
    emit filterStylePreviewSettingChanged(enabled);
}
