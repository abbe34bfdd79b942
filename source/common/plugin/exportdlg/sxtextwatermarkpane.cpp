/*
 * Builds the controls of one text watermark and carries their values to and from an
 * SXExportWatermarkEntry. The text may hold tokens, which are shown by display name but identified
 * by key; the token menu and the names both come from SXRenameEngine. loadEntry fills the controls
 * without announcing anything, user edits send paramsChanged, and saveEntry reads the controls
 * back. The one value kept beside the controls is mStoredFont, which lets a font family missing on
 * this machine survive a load and save. saveEntry leaves the logo fields of the entry alone.
 */
#include "sxtextwatermarkpane.h"

#include <QButtonGroup>
#include <QCursor>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "SXRenameEngine.h"
#include "sxexportwatermarkparams.h"
#include "vx/widgets/TessolColorControls.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolIcons.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolTokenBox.h"
#include "vx/widgets/TessolToolButton.h"

namespace {

// Makes a checkable button that takes its size from its image, or a 22 x 22 button with a letter
// when the image cannot be loaded, so the control stays usable either way.
TessolToolButton* formatButton(QWidget* parent, const char* name, const QString& tip, const char* image,
                               const QString& fallback) {
    auto* button = new TessolToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(tip);
    button->setCheckable(true);
    const QImage loaded = VXWidgetsLoadImage(QString::fromLatin1(image));
    if (!loaded.isNull()) {
        button->setIcon(QIcon(QPixmap::fromImage(loaded)));
        // The image size is in device pixels while widgets are measured in logical ones. An image
        // 44 pixels wide with a ratio of 2 gives an icon and button 22 wide. A ratio that is not
        // positive counts as 1, which also avoids a division by zero.
        const qreal ratio = loaded.devicePixelRatio() > 0 ? loaded.devicePixelRatio() : 1.0;
        const QSize icon(qRound(loaded.width() / ratio), qRound(loaded.height() / ratio));
        button->setIconSize(icon);
        button->setFixedSize(icon);
    } else {
        button->setText(fallback);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setFixedSize(22, 22);
    }
    return button;
}

} // namespace

SXTextWatermarkPane::SXTextWatermarkPane(QWidget* parent) : SXWatermarkPaneBase(parent) {
    setObjectName(QStringLiteral("SXTextWatermarkPane"));
    setWindowTitle(tr("Text"));
    setHeaderName(tr("Text"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 4, 10, 6);
    outer->setSpacing(4);

    mNameEdit = new TessolTokenBox(this);
    mNameEdit->setObjectName(QStringLiteral("mNameEdit"));
    mNameEdit->setPlaceholderText(tr("Your Text Here"));
    mNameEdit->setMinimumHeight(48);
    mNameEdit->setMaximumHeight(100);
    mNameEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mNameEdit->setBorderStyle(true);
    // The box asks here for the name to show for a token key. The lambda captures nothing, so it
    // does not depend on the life of the pane.
    mNameEdit->setDisplayNameLookup([](const QString& key) { return SXRenameEngine::tokenDisplayName(key); });
    outer->addWidget(mNameEdit);
    auto* tokenRow = new QHBoxLayout();
    tokenRow->addStretch(1);
    mAddToken = new TessolButton(tr("Add Token"), this);
    mAddToken->setObjectName(QStringLiteral("mButton"));
    tokenRow->addWidget(mAddToken);
    outer->addLayout(tokenRow);

    auto* fontRow = new QHBoxLayout();
    auto* fontLabel = new TessolLabel(tr("Font:"), this);
    fontLabel->setObjectName(QStringLiteral("mLabel_2"));
    mTextFamilyComboBox = new TessolFontComboBox(this);
    mTextFamilyComboBox->setObjectName(QStringLiteral("mTextFamilyComboBox"));
    mTextFamilyComboBox->setToolTip(tr("Choose font family"));
    mTextFamilyComboBox->setMinimumSize(100, 22);
    mTextColorButton = new TessolColorButton(this);
    mTextColorButton->setObjectName(QStringLiteral("mTextColorButton"));
    fontRow->addWidget(fontLabel);
    fontRow->addWidget(mTextFamilyComboBox, 1);
    fontRow->addWidget(mTextColorButton);
    outer->addLayout(fontRow);

    auto* styleRow = new QHBoxLayout();
    // The order bold, italic, underline is relied on by loadEntry and saveEntry, which address
    // these buttons by index.
    mStyle[0] = formatButton(this, "mTextBold", tr("Bold text"), ":/VXWidgets/ToolButtons/BoldFont.png", "B");
    mStyle[1] = formatButton(this, "mTextItalics", tr("Italicize text"),
                             ":/VXWidgets/ToolButtons/ItalicsFont.png", "I");
    mStyle[2] = formatButton(this, "mTextUnderline", tr("Underline text"),
                             ":/VXWidgets/ToolButtons/UnderlineFont.png", "U");
    mAlign[0] = formatButton(this, "mTextLeftAlign", tr("Align text left"),
                             ":/VXWidgets/ToolButtons/AlignLeft.png", "L");
    mAlign[1] = formatButton(this, "mTextCenter", tr("Align text center"),
                             ":/VXWidgets/ToolButtons/AlignCenter.png", "C");
    mAlign[2] = formatButton(this, "mTextRightAlign", tr("Align text right"),
                             ":/VXWidgets/ToolButtons/AlignRight.png", "R");
    mAlignGroup = new QButtonGroup(this);
    // Just one alignment can be checked at a time. The style buttons stay out of the group, since
    // bold, italic and underline combine freely.
    mAlignGroup->setExclusive(true);
    for (int i = 0; i < 3; ++i) {
        styleRow->addWidget(mStyle[i]);
        // clicked is sent for user clicks but not for setChecked, so loading an entry does not
        // come through here.
        connect(mStyle[i], &QAbstractButton::clicked, this, [this] { emit paramsChanged(this); });
    }
    styleRow->addSpacing(8);
    for (int i = 0; i < 3; ++i) {
        // The id given here is the value stored in mTextAlign: 0 left, 1 center, 2 right.
        // Reordering the buttons would change the meaning of stored entries.
        mAlignGroup->addButton(mAlign[i], i);
        styleRow->addWidget(mAlign[i]);
        connect(mAlign[i], &QAbstractButton::clicked, this, [this] { emit paramsChanged(this); });
    }
    styleRow->addSpacing(8);
    mFillCheckBox = new TessolCheckBox(tr("Color Fill"), this);
    mFillCheckBox->setObjectName(QStringLiteral("mFillCheckBox"));
    mFillCheckBox->setMinimumWidth(65);
    mFillColorButton = new TessolColorButton(this);
    mFillColorButton->setObjectName(QStringLiteral("mFillColorButton"));
    // Matches the check box, which starts unchecked; onFillColor and loadEntry keep the two in
    // step afterwards.
    mFillColorButton->setEnabled(false);
    styleRow->addWidget(mFillCheckBox);
    styleRow->addWidget(mFillColorButton);
    styleRow->addStretch(1);
    outer->addLayout(styleRow);

    auto* appearance = new TessolLabel(tr("Appearance:"), this);
    appearance->setObjectName(QStringLiteral("mLabel"));
    outer->addWidget(appearance);
    mSize = buildSlider(this, "mSizeHSliderEdit", tr("Size"), "mSizeLabel", 1, 100, 50);
    mInset = buildSlider(this, "mInSetHSliderEdit", tr("Inset"), "mInsetLabel", 0, 50, 5);
    mOpacity = buildSlider(this, "mOpacityHSliderEdit", tr("Opacity"), "mOpacityLabel", 1, 100, 100);
    outer->addWidget(mSize);
    outer->addWidget(mInset);
    outer->addWidget(mOpacity);
    auto* position = new TessolLabel(tr("Position:"), this);
    position->setObjectName(QStringLiteral("mPositionLabel"));
    position->setMinimumSize(78, 22);
    outer->addWidget(position);
    auto* gridRow = new QHBoxLayout();
    gridRow->addWidget(buildLocationGrid(this));
    gridRow->addStretch(1);
    outer->addLayout(gridRow);
    // The height is taken from the finished layout, so this has to follow the last row added to
    // it.
    setFixedHeight(sizeHint().height());

    // These connections come after the controls are set up, so their initial values are not
    // announced as changes.
    connect(mNameEdit, &QTextEdit::textChanged, this, &SXTextWatermarkPane::onTextChanged);
    connect(mNameEdit, &TessolTokenBox::menuClicked, this, &SXTextWatermarkPane::onTokenMenuClicked);
    // pressed rather than clicked opens the menu as the mouse button goes down; the two color
    // buttons work the same way.
    connect(mAddToken, &QPushButton::pressed, this, &SXTextWatermarkPane::onAddToken);
    connect(mTextFamilyComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &SXTextWatermarkPane::onFontFamilyComboBoxChanged);
    connect(mTextColorButton, &QToolButton::pressed, this, &SXTextWatermarkPane::onTextColorButton);
    connect(mFillColorButton, &QToolButton::pressed, this, &SXTextWatermarkPane::onFillColorButton);
    connect(mFillCheckBox, &QCheckBox::clicked, this, &SXTextWatermarkPane::onFillColor);
    setOnOffVisible(false);
}

// Answers null for an index outside 0 to 2, so callers must check the result.
QAbstractButton* SXTextWatermarkPane::styleButton(int index) const {
    return index >= 0 && index < 3 ? mStyle[index] : nullptr;
}

QAbstractButton* SXTextWatermarkPane::alignButton(int index) const {
    return index >= 0 && index < 3 ? mAlign[index] : nullptr;
}

void SXTextWatermarkPane::onTextChanged() {
    emit paramsChanged(this);
}

// Runs the token menu at the mouse pointer and inserts the chosen token at the text cursor.
// Nothing is emitted here; the edit is reported through textChanged of the box.
void SXTextWatermarkPane::onAddToken() {
    QMenu* menu = SXRenameEngine::createTokenMenu(this);
    if (!menu) return;
    QAction* chosen = menu->exec(QCursor::pos());
    // exec answers null when the menu is dismissed, which gives an empty key and ends the call
    // below. The key is copied out before the menu, and the actions it may own, are given up for
    // deletion.
    const QString key = chosen ? SXRenameEngine::tokenKeyOfAction(chosen) : QString();
    menu->deleteLater();
    if (key.isEmpty()) return;
    mNameEdit->insertToken(mNameEdit->textCursor(), SXRenameEngine::tokenDisplayName(key), key);
}

void SXTextWatermarkPane::onTokenMenuClicked(QPoint globalPosition, TessolTokenBoxUserData* data) {
    (void)globalPosition;
    (void)data;
    // Tokens carry no options of their own here: nothing to choose.
}

void SXTextWatermarkPane::onFontFamilyComboBoxChanged(int) {
    // The user has picked a family, so the stored one no longer counts. It is cleared before the
    // signal, because a listener that calls saveEntry at once would otherwise write the old family
    // again.
    mStoredFont.clear();
    emit paramsChanged(this);
}

void SXTextWatermarkPane::onTextColorButton() {
    // A dialog left without a choice makes no change, so the signal depends on the result of
    // chooseColor.
    if (mTextColorButton->chooseColor(tr("Text Color"))) emit paramsChanged(this);
}

void SXTextWatermarkPane::onFillColorButton() {
    if (mFillColorButton->chooseColor(tr("Fill Color"))) emit paramsChanged(this);
}

void SXTextWatermarkPane::onFillColor() {
    // Switching the fill off merely disables its color button. The color stays in it and is still
    // saved, so it is there when the fill is switched on again.
    mFillColorButton->setEnabled(mFillCheckBox->isChecked());
    emit paramsChanged(this);
}

void SXTextWatermarkPane::loadEntry(const SXExportWatermarkEntry& entry) {
    showExpanded(entry.mExpanded);
    mSize->setValueAndBlockSignals(entry.mSize);
    mInset->setValueAndBlockSignals(entry.mInset);
    mOpacity->setValueAndBlockSignals(entry.mOpacity);
    showLocation(entry.mLocation);
    {
        // Setting the text sends textChanged, which onTextChanged would pass on as an edit by the
        // user.
        const QSignalBlocker blocker(mNameEdit);
        mNameEdit->setParsedText(entry.mText);
    }
    // A family that is not installed is kept as stored until one is picked.
    mTextFamilyComboBox->setFamilyAndBlockSignals(entry.mTextFont);
    // Set after the font box, since a change of that box clears mStoredFont. With a stored family
    // that is not installed, the box cannot show it, yet saveEntry writes it back unchanged from
    // here.
    mStoredFont = entry.mTextFont;
    mTextColorButton->setColor(entry.mTextFontColor);
    {
        const QSignalBlocker blocker(mFillCheckBox);
        mFillCheckBox->setChecked(entry.mTextFontFillEnabled);
    }
    // onFillColor listens to clicked, which setChecked does not send, so the color button has to
    // be enabled or disabled here as well.
    mFillColorButton->setEnabled(entry.mTextFontFillEnabled);
    mFillColorButton->setColor(entry.mTextFontFillColor);
    // The value indexes mAlign, so one outside 0 to 2 must not get through. In a new pane no
    // button is then checked, and saveEntry leaves the stored value as it is.
    if (entry.mTextAlign >= 0 && entry.mTextAlign < 3) {
        const QSignalBlocker blocker(mAlign[entry.mTextAlign]);
        mAlign[entry.mTextAlign]->setChecked(true);
    }
    const bool styles[3] = {entry.mTextBold, entry.mTextItalic, entry.mTextUnderline};
    for (int i = 0; i < 3; ++i) {
        const QSignalBlocker blocker(mStyle[i]);
        mStyle[i]->setChecked(styles[i]);
    }
}

void SXTextWatermarkPane::saveEntry(SXExportWatermarkEntry& entry) {
    sxWriteEntryField(entry, entry.mExpanded, isExpanded());
    sxWriteEntryField(entry, entry.mType, int32_t(SXExportWatermarkEntry::kTypeText));
    sxWriteEntryField(entry, entry.mSize, int32_t(mSize->value()));
    sxWriteEntryField(entry, entry.mInset, int32_t(mInset->value()));
    sxWriteEntryField(entry, entry.mOpacity, int32_t(mOpacity->value()));
    sxWriteEntryField(entry, entry.mLocation, int32_t(checkedLocation(entry.mLocation)));
    // mStoredFont is filled by loadEntry and emptied by the first pick in the font box. Until then
    // the loaded family wins over whatever the box shows; an entry loaded with an empty family
    // takes the family of the box.
    const QString family = mStoredFont.isEmpty() ? mTextFamilyComboBox->family() : mStoredFont;
    sxWriteEntryField(entry, entry.mTextFont, family);
    sxWriteEntryField(entry, entry.mText, mNameEdit->getParsedText());
    sxWriteEntryField(entry, entry.mTextFontColor, mTextColorButton->color());
    sxWriteEntryField(entry, entry.mTextFontFillColor, mFillColorButton->color());
    sxWriteEntryField(entry, entry.mTextFontFillEnabled, mFillCheckBox->isChecked());
    // checkedId is -1 while no alignment button is checked; writing that would replace the stored
    // alignment with a value that matches no button.
    const int align = mAlignGroup->checkedId();
    if (align >= 0) sxWriteEntryField(entry, entry.mTextAlign, int32_t(align));
    sxWriteEntryField(entry, entry.mTextBold, mStyle[0]->isChecked());
    sxWriteEntryField(entry, entry.mTextItalic, mStyle[1]->isChecked());
    sxWriteEntryField(entry, entry.mTextUnderline, mStyle[2]->isChecked());
}

#include "moc_sxtextwatermarkpane.cpp"
