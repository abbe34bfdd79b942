/*
 * Builds the import dialog's metadata pane and turns its fields into a metadata record and back.
 * buildProperties() reads the widgets into a record, and showMetadata() writes a record into them
 * with most signals blocked, so filling the pane does not count as editing. User edits arrive
 * through onEditingFinished() and commitField(), which normalise or mirror the text, and end in
 * afterChange(), which updates the preset's modified mark and the preset commands. mLineFields
 * ties the plain line edits to record members, so both directions run over the same table. A
 * chosen preset is merged over the shown values and pushed as an undo command, while mTemplateGUID
 * remembers which preset the record came from.
 */
#include "brimportaddmetadatapane.h"

#include <QCompleter>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QVariant>

#include "brimportparams.h"
#include "brimportpresetmgr.h"
#include "brmetadatapresets.h"
#include "broriginaltext.h"
#include "brundocmdeditimportdlgmetadata.h"
#include "VXCoreStyleDialogs.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreMetadataModel.h"
#include "vx/framework/VXQtLocationUtils.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolFormControls.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/browser/TessolTagWidgets.h"

namespace {

using M = VXExploreMetadataProperties;

// Name of the dynamic property that holds the text a field is compared with; eventFilter() reads
// it to put a refused GPS text back.
constexpr const char* kOriginalText = "original_text";

// The pane stacks several separate forms, each with its own label column. The shared minimum width
// lines the columns up as long as a label fits into it.
TessolLabel* fieldLabel(const QString& text, QWidget* parent, const QString& toolTip = QString()) {
    auto* l = new TessolLabel(text, parent);
    l->setMinimumWidth(78);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (!toolTip.isEmpty()) l->setToolTip(toolTip);
    return l;
}

// The layout is installed on the widget at once, so the widget must not have one already. Margins
// are zero because nested forms would otherwise add theirs to the outer form's.
QFormLayout* formOf(QWidget* w, int vertical) {
    auto* form = new QFormLayout(w);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setHorizontalSpacing(2);
    form->setVerticalSpacing(vertical);
    form->setContentsMargins(0, 0, 0, 0);
    return form;
}

QFrame* lineWidget(const char* name, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setObjectName(QLatin1String(name));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The colour buttons' looks: enabled, pressed or checked, disabled.
struct ColorStyle {
    const char* name;
    const char* toolTip;
    int enabled[3];
    int checked[3];
    int disabled[3];
};
// The order must match colorLabels(): a button's index here is the index of its label there.
// Swapping two rows would store the wrong label for a colour.
constexpr ColorStyle kColorStyles[] = {
    {"colorRedButton",
     QT_TRANSLATE_NOOP("BRImportAddMetaDataPane", "Red"),
     {140, 80, 80},
     {250, 48, 28},
     {95, 50, 50}},
    {"colorYellowButton",
     QT_TRANSLATE_NOOP("BRImportAddMetaDataPane", "Yellow"),
     {140, 140, 70},
     {255, 248, 55},
     {95, 95, 45}},
    {"colorGreenButton",
     QT_TRANSLATE_NOOP("BRImportAddMetaDataPane", "Green"),
     {80, 125, 80},
     {65, 251, 48},
     {55, 90, 55}},
    {"colorBlueButton",
     QT_TRANSLATE_NOOP("BRImportAddMetaDataPane", "Blue"),
     {80, 105, 140},
     {24, 154, 252},
     {50, 65, 95}},
    {"colorPurpleButton",
     QT_TRANSLATE_NOOP("BRImportAddMetaDataPane", "Purple"),
     {99, 91, 126},
     {149, 79, 251},
     {65, 50, 95}},
};

// Reads exactly three numbers and fixes the alpha at opaque: {140, 80, 80} becomes "rgba(140, 80,
// 80, 255)".
QString rgb(const int c[3]) {
    return QStringLiteral("rgba(%1, %2, %3, 255)").arg(c[0]).arg(c[1]).arg(c[2]);
}

QString colorStyleSheet(const ColorStyle& s) {
    return QStringLiteral(
               "TessolToolButton { border: 1px solid rgba(65, 65, 65, 255); background-color: %1; }"
               "TessolToolButton:pressed, TessolToolButton:checked { background-color: %2; }"
               "TessolToolButton:disabled { background-color: %3; }")
        .arg(rgb(s.enabled), rgb(s.checked), rgb(s.disabled));
}

// A record that adds nothing to a photo.
bool addsNothing(M record) {
    // The record came in by value, so clearing the GUID does not touch the caller's. A record that
    // holds nothing but a preset's GUID therefore counts as empty, and callers that care about the
    // GUID test it themselves.
    record.metadataTemplateGUID.clear();
    return record == M();
}

} // namespace

// These strings are the values stored in the record and are not translated; the buttons' tool tips
// are. The position of a string is also the index of its button in mColorButtons.
const QStringList& BRImportAddMetaDataPane::colorLabels() {
    static const QStringList labels{"Red", "Yellow", "Green", "Blue", "Purple"};
    return labels;
}

// Makes the fields top to bottom, because that order becomes the tab order, and fills mLineFields
// on the way. The header switch, the keyword completer and the preset hooks are connected after
// the fields exist, since they refer to them.
BRImportAddMetaDataPane::BRImportAddMetaDataPane(QWidget* parent, QUndoStack* undoStack,
                                                 std::function<void()> presetsChanged)
    : TessolPaneControlsWidget(tr("Add Metadata"), parent), mUndoStack(undoStack),
      mPresetsChanged(std::move(presetsChanged)) {
    setObjectName(QStringLiteral("BRImportAddMetaDataPane"));
    // Without a stack from the caller the pane makes its own, so applyPreset() can push without a
    // test. mOwnUndoStack being set also tells the destructor that the commands end with the pane.
    if (!mUndoStack) {
        mOwnUndoStack = std::make_unique<QUndoStack>();
        mUndoStack = mOwnUndoStack.get();
    }
    mBody = new QWidget(this);
    auto* top = new QFormLayout(mBody);
    top->setObjectName(QStringLiteral("formLayout_2"));
    top->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    top->setHorizontalSpacing(2);
    top->setVerticalSpacing(2);
    top->setContentsMargins(0, 2, 6, 0);

    // The fields take focus by click only; Tab moves through them in the
    // order they are made (top to bottom), kept inside the pane.
    QList<QWidget*> tabOrder;
    // tabOrder is captured by reference, so this lambda and the next must not be kept beyond the
    // constructor.
    auto line = [this, &tabOrder](const char* name, QWidget* parentWidget) {
        auto* e = new TessolLineEdit(parentWidget);
        tabOrder.append(e);
        e->setObjectName(QLatin1String(name));
        e->setMinimumSize(160, 18);
        e->setProperty("borderStyle", true);
        e->setFocusPolicy(Qt::ClickFocus);
        // One slot serves every field and finds out by sender() which one was edited.
        connect(e, &QLineEdit::editingFinished, this, &BRImportAddMetaDataPane::onEditingFinished);
        return e;
    };
    auto textEdit = [this, &tabOrder](const char* name, int height, QWidget* parentWidget) {
        auto* t = new TessolTextEdit(parentWidget);
        tabOrder.append(t);
        t->setObjectName(QLatin1String(name));
        t->setMinimumWidth(160);
        t->setFixedHeight(height);
        t->setProperty("borderStyle", true);
        t->setFocusPolicy(Qt::ClickFocus);
        // Without this, Tab would type a tab character into the text instead of moving to the next
        // field.
        t->setTabChangesFocus(true);
        t->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        connect(t, &TessolTextEdit::editingFinished, this, &BRImportAddMetaDataPane::onEditingFinished);
        return t;
    };

    // Presets.
    mPresetsComboBox = new TessolComboBox(mBody);
    mPresetsComboBox->setObjectName(QStringLiteral("mPresetsComboBox"));
    mPresetsComboBox->setMinimumSize(160, 22);
    mPresetsComboBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    mPresetsComboBox->setPlaceholderText(tr("None"));
    top->addRow(fieldLabel(tr("Presets"), mBody), mPresetsComboBox);
    top->addRow(lineWidget("line1_6", mBody));

    // The fields always shown.
    auto* info = new QWidget(mBody);
    info->setObjectName(QStringLiteral("mInfoWidget"));
    QFormLayout* infoForm = formOf(info, 1);
    mAuthorEdit = line("mAuthorEdit", info);
    mCopyrightEdit = line("mCopyrightEdit", info);
    mAddKeywordEdit = line("mAddKeywordEdit", info);
    mKeywordsText = textEdit("mKeywordsText", 66, info);
    infoForm->addRow(fieldLabel(tr("Author"), info), mAuthorEdit);
    TessolLabel* copyrightLabel = fieldLabel(tr("Copyright"), info);
    copyrightLabel->setObjectName(QStringLiteral("mCopyrightLabel2"));
    infoForm->addRow(copyrightLabel, mCopyrightEdit);
    infoForm->addRow(fieldLabel(tr("Add Keyword"), info), mAddKeywordEdit);
    TessolLabel* keywordsLabel = fieldLabel(tr("Keywords"), info);
    keywordsLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    infoForm->addRow(keywordsLabel, mKeywordsText);
    top->addRow(info);

    mMoreShowHideWidget = new TessolAdvancedWidget(mBody);
    mMoreShowHideWidget->setObjectName(QStringLiteral("mMoreShowHideWidget"));
    mMoreShowHideWidget->setText(tr("More"));
    top->addRow(mMoreShowHideWidget);

    // Description, rating and colour label.
    mDescriptionWidget = new QWidget(mBody);
    mDescriptionWidget->setObjectName(QStringLiteral("mDescriptionWidget"));
    QFormLayout* descriptionForm = formOf(mDescriptionWidget, 0);
    mDescriptionText = textEdit("mDescriptionText", 44, mDescriptionWidget);
    descriptionForm->addRow(fieldLabel(tr("Description"), mDescriptionWidget), mDescriptionText);
    auto* tags = new QWidget(mDescriptionWidget);
    auto* tagsLayout = new QHBoxLayout(tags);
    tagsLayout->setContentsMargins(0, 2, 0, 2);
    tagsLayout->setSpacing(4);
    mRatingsWidget = new TessolRatingWidget(tags);
    mRatingsWidget->setObjectName(QStringLiteral("mRatingsWidget"));
    mRatingsWidget->setMinimumSize(20, 20);
    tagsLayout->addWidget(mRatingsWidget);
    connect(mRatingsWidget, &TessolRatingWidget::ratingChanged, this, [this](int) { afterChange(true); });
    auto* colors = new QWidget(tags);
    colors->setObjectName(QStringLiteral("mColorButtons"));
    auto* colorsLayout = new QHBoxLayout(colors);
    colorsLayout->setContentsMargins(0, 0, 0, 0);
    colorsLayout->setSpacing(3);
    // The index is captured by value for onColorToggled(), which receives the row number of
    // kColorStyles.
    for (int i = 0; i < int(std::size(kColorStyles)); ++i) {
        const ColorStyle& style = kColorStyles[i];
        auto* button = new TessolToolButton(colors);
        button->setObjectName(QLatin1String(style.name));
        button->setCheckable(true);
        button->setFixedSize(15, 15);
        button->setToolTip(tr(style.toolTip));
        button->setStyleSheet(colorStyleSheet(style));
        colorsLayout->addWidget(button);
        mColorButtons.push_back(button);
        connect(button, &QAbstractButton::toggled, this, [this, i](bool on) { onColorToggled(i, on); });
    }
    tagsLayout->addWidget(colors);
    tagsLayout->addStretch(1);
    descriptionForm->addRow(QString(), tags);
    top->addRow(mDescriptionWidget);

    // The editable EXIF fields.
    mExifWidget = new QWidget(mBody);
    mExifWidget->setObjectName(QStringLiteral("mExifWidget"));
    QFormLayout* exifForm = formOf(mExifWidget, 0);
    exifForm->setContentsMargins(0, 6, 0, 0);
    auto* exifTitle = new TessolLabel(tr("Editable EXIF:"), mExifWidget);
    exifTitle->setObjectName(QStringLiteral("tessolLabel"));
    exifForm->addRow(QString(), exifTitle);
    mUserCommentEdit = line("mUserCommentEdit", mExifWidget);
    mGpsEdit = line("mGpsEdit", mExifWidget);
    exifForm->addRow(fieldLabel(tr("User Comment"), mExifWidget), mUserCommentEdit);
    exifForm->addRow(fieldLabel(tr("GPS"), mExifWidget), mGpsEdit);
    top->addRow(mExifWidget);
    // A pair of widget and record member is all a plain text field needs: buildProperties() and
    // showMetadata() then handle it in their loops.
    mLineFields.push_back({mUserCommentEdit, &M::userComments});
    mLineFields.push_back({mGpsEdit, &M::gps});

    // The IPTC blocks.
    mIptcWidget = new QWidget(mBody);
    mIptcWidget->setObjectName(QStringLiteral("mIptcWidget"));
    auto* iptc = new QVBoxLayout(mIptcWidget);
    iptc->setObjectName(QStringLiteral("verticalLayout_2"));
    iptc->setSpacing(2);
    iptc->setContentsMargins(0, 0, 0, 0);
    struct Row {
        const char* edit;
        const char* label;
        const char* toolTip;
        // Null for the creator, whose text is the artists list shared with the author field and
        // not a member of its own.
        QString M::*member;
    };
    struct Block {
        const char* widget;
        const char* title;
        const char* line; // the line after it (none after the last)
        int vertical;
        std::vector<Row> rows;
    };
    const std::vector<Block> blocks = {
        {"mIptcContactWidget",
         QT_TR_NOOP("Contact:"),
         "line1_3",
         1,
         {{"mCreatorEdit", QT_TR_NOOP("Creator"), nullptr, nullptr},
          {"mJobTitleEdit", QT_TR_NOOP("Job Title"), nullptr, &M::jobTitle},
          {"mContactAddressEdit", QT_TR_NOOP("Address"), nullptr, &M::contactAddress},
          {"mContactCityEdit", QT_TR_NOOP("City"), nullptr, &M::contactCity},
          {"mContactStateEdit", QT_TR_NOOP("State/Province"), nullptr, &M::contactState},
          {"mContactPostalCodeEdit", QT_TR_NOOP("Postal Code"), nullptr, &M::contactPostalCode},
          {"mContactCountryEdit", QT_TR_NOOP("Country"), nullptr, &M::contactCountry},
          {"mContactPhoneEdit", QT_TR_NOOP("Phone"), nullptr, &M::contactPhone},
          {"mContactEmailEdit", QT_TR_NOOP("E-Mail"), nullptr, &M::contactEmail},
          {"mContactWebsiteEdit", QT_TR_NOOP("Website"), nullptr, &M::contactWebsite}}},
        {"mIptcContentWidget",
         QT_TR_NOOP("Content:"),
         "line2",
         1,
         {{"mHeadlineEdit", QT_TR_NOOP("Headline"), nullptr, &M::headline},
          {"mSubjectCodeEdit", QT_TR_NOOP("Subject Code"), nullptr, &M::subjectCode},
          {"mDescriptionWriterEdit", QT_TR_NOOP("Desc. Writer"), QT_TR_NOOP("Description Writer"),
           &M::descriptionWriter}}},
        {"mIptcLocationWidget",
         QT_TR_NOOP("Image:"),
         "line3",
         2,
         {{"mIntellectualGenreEdit", QT_TR_NOOP("Intellect. Genre"), QT_TR_NOOP("Intellectual Genre"),
           &M::intellectualGenre},
          {"mSceneCodeEdit", QT_TR_NOOP("Scene Code"), nullptr, &M::sceneCode},
          {"mSublocationEdit", QT_TR_NOOP("Sublocation"), nullptr, &M::sublocation},
          {"mLocationCityEdit", QT_TR_NOOP("City"), nullptr, &M::locationCity},
          {"mLocationStateProvinceEdit", QT_TR_NOOP("State/Province"), nullptr, &M::locationState},
          {"mLocationCountryEdit", QT_TR_NOOP("Country"), nullptr, &M::locationCountry}}},
        {"mIptcStatusWidget",
         QT_TR_NOOP("Status:"),
         "line4",
         1,
         {{"mTitleEdit", QT_TR_NOOP("Title"), nullptr, &M::title},
          {"mJobIdentifierEdit", QT_TR_NOOP("Job Identifier"), nullptr, &M::jobIdentifier},
          {"mInstructionsEdit", QT_TR_NOOP("Instructions"), nullptr, &M::instructions},
          {"mCreditlineEdit", QT_TR_NOOP("Creditline"), nullptr, &M::creditLine},
          {"mSourceEdit", QT_TR_NOOP("Source"), nullptr, &M::source}}},
        {"mIptcCopyrightWidget",
         QT_TR_NOOP("Copyright:"),
         nullptr,
         1,
         {{"mUsageTermsEdit", QT_TR_NOOP("Usage Terms"), nullptr, &M::usageTerms},
          {"mCopyrightUrlEdit", QT_TR_NOOP("URL"), nullptr, &M::copyrightURL}}},
    };
    for (const Block& block : blocks) {
        auto* w = new QWidget(mIptcWidget);
        w->setObjectName(QLatin1String(block.widget));
        QFormLayout* form = formOf(w, block.vertical);
        auto* title = new TessolGroupLabel(w);
        title->setText(tr(block.title));
        form->addRow(title);
        for (const Row& row : block.rows) {
            TessolLineEdit* edit = line(row.edit, w);
            TessolLabel* label = fieldLabel(tr(row.label), w, row.toolTip ? tr(row.toolTip) : QString());
            // Derives the label's object name from the field's: "mUsageTermsEdit" gives
            // "mUsageTermsLabel", which is looked up further down. The replacement is
            // case-sensitive, so in "mCreditlineEdit" the "edit" inside "Credit" is left alone.
            QString labelName = QLatin1String(row.edit);
            labelName.replace(QLatin1String("Edit"), QLatin1String("Label"));
            label->setObjectName(labelName);
            form->addRow(label, edit);
            // A row without a member is the creator field. It is kept in mCreatorEdit so that
            // commitField() and showMetadata() can mirror it with the author.
            if (row.member)
                mLineFields.push_back({edit, row.member});
            else
                mCreatorEdit = edit;
            if (row.member == &M::contactEmail || row.member == &M::contactWebsite)
                edit->setIgnoreLocaleSeparator(false);
        }
        iptc->addWidget(w);
        if (block.line) iptc->addWidget(lineWidget(block.line, mIptcWidget));
    }
    top->addRow(mIptcWidget);
    // The copyright fields come last in the record's order.
    mLineFields.push_back({mCopyrightEdit, &M::copyright});
    const QString dimmed = QStringLiteral("TessolLabel { color: rgba(217,217,217,255); }"
                                          "TessolLabel:disabled { color: rgba(150,150,150,255); }");
    copyrightLabel->setStyleSheet(dimmed);
    // Found by the name derived in the loop above; renaming the usage terms field would leave its
    // label without this style.
    if (auto* usage = findChild<TessolLabel*>(QStringLiteral("mUsageTermsLabel")))
        usage->setStyleSheet(dimmed);

    // Set after the last field is made, when the list is complete.
    setTabFocusList(tabOrder);
    setTabFocusChildrenOnly(true);

    setControls(mBody);
    setOnOffVisible(true);
    setOnOffCheckedAndBlockSignals(false);
    // The switch was set with its signals blocked, and the handler that enables the body is
    // connected further down, so the body is disabled by hand.
    mBody->setEnabled(false);
    auto* reset = new TessolResetToolButton(this);
    reset->setObjectName(QStringLiteral("mResetButton"));
    setRightHeaderWidget(reset);
    connect(reset, &QAbstractButton::clicked, this, &BRImportAddMetaDataPane::onReset);

    // Return adds the keyword and goes no further (the dialog would take
    // it for its default button).
    mAddKeywordEdit->installEventFilter(this);
    // Hands the pane its model through the second argument; eventFilter() refreshes that model and
    // the destructor deletes it.
    mCompleter = attachKeywordCompleter(mAddKeywordEdit, &mAutocompleteModel);
    connect(mCompleter, QOverload<const QString&>::of(&QCompleter::activated), this,
            &BRImportAddMetaDataPane::onAutocompleteActivate);
    mAddKeywordEdit->setCompleter(mCompleter);
    mGpsValidator = new TessolGPSValidator(this);
    mGpsEdit->installEventFilter(this);
    connect(mGpsEdit, &QLineEdit::textEdited, this, &BRImportAddMetaDataPane::onGPSTextEdited);
    connect(mMoreShowHideWidget, &TessolAdvancedWidget::expandedChanged, this,
            &BRImportAddMetaDataPane::onMoreWidget);
    // The signal reports later changes, so the state at the start has to be applied once by hand.
    onMoreWidget(mMoreShowHideWidget->isExpanded());
    connect(this, &TessolPaneControlsWidget::onOffChanged, this, [this](bool on) {
        mBody->setEnabled(on);
        emit paramsChanged();
    });

    // Hook for saving the shown fields as a new preset. The identifier is cleared first so that no
    // earlier value remains, and the record is built before the dialog opens.
    mSaveNewPreset = [this](std::string& identifier) -> VXResult {
        identifier.clear();
        const M record = buildProperties();
        BRMetaDataPresets presets;
        QByteArray id;
        const VXResult err = presets.saveAsPreset(presetDialogParent(), &record, &id);
        identifier = id.toStdString();
        return err;
    };
    mChoosePresetToDelete = [this](const std::vector<VXNDPresetWrapper*>& offered) {
        return VXCoreDeleteStyleDialog::chooseStyle(presetDialogParent(), offered, tr("Preset"), false);
    };
    fillPresetsCombo(mPresetsComboBox);
    // A fresh pane has neither values nor a preset, so there is nothing to save or update yet;
    // afterChange() switches these entries later.
    setSaveNewPresetEnabled(mPresetsComboBox, false);
    setUpdatePresetEnabled(mPresetsComboBox, false);
    // activated() is sent for a choice by the user and not for a change of index in code.
    // Selecting a row from setParams() or loadPrefs() therefore does not reach this slot, and
    // choosePreset() has to call it directly.
    connect(mPresetsComboBox, QOverload<int>::of(&QComboBox::activated), this,
            &BRImportAddMetaDataPane::onMetadataPresetChanged);
}

BRImportAddMetaDataPane::~BRImportAddMetaDataPane() {
    // QWidget deletes the child fields after this destructor has run, so the filters are taken off
    // while the pane is still whole.
    if (mGpsEdit) mGpsEdit->removeEventFilter(this);
    if (mAddKeywordEdit) mAddKeywordEdit->removeEventFilter(this);
    // The completer lets go of the model before the model is deleted.
    if (mCompleter) mCompleter->setModel(nullptr);
    delete mAutocompleteModel;
    // Commands on a stack the dialog does not own must not outlive the
    // pane they fill.
    if (mUndoStack && !mOwnUndoStack) BRUndoCmdEditImportDlgMetaData::dropCommandsOf(mUndoStack, this);
}

// Gives null outside the range: with five buttons, 0 to 4 are valid and -1 or 5 is not.
QToolButton* BRImportAddMetaDataPane::colorButton(int index) const {
    return index >= 0 && index < int(mColorButtons.size()) ? mColorButtons[size_t(index)] : nullptr;
}

// Splits at commas, semicolons and line breaks, trims the parts and keeps the first of equal ones,
// in order. " a, b;a" followed by a new line and "c" gives a, b, c. The comparison is
// case-sensitive, so "Sea" and "sea" both stay.
QStringList BRImportAddMetaDataPane::parseList(const QString& text) {
    QStringList out;
    QString part;
    auto flush = [&] {
        const QString t = part.trimmed();
        if (!t.isEmpty() && !out.contains(t)) out << t;
        part.clear();
    };
    for (const QChar c : text) {
        if (c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char('\n'))
            flush();
        else
            part += c;
    }
    // The last part has no separator behind it, so without this call it would be lost.
    flush();
    return out;
}

// Reads the widgets whether or not the pane is switched on and whether or not "More" is expanded;
// currentMetadata() and updateParams() look at the switch.
VXExploreMetadataProperties BRImportAddMetaDataPane::buildProperties() const {
    M m;
    m.setMetadataTemplateGUID(mTemplateGUID);
    m.setRating(mRatingsWidget->rating());
    // onColorToggled() keeps at most one button checked, so the first one found is the label. With
    // none checked the label is left unset.
    for (size_t i = 0; i < mColorButtons.size(); ++i)
        if (mColorButtons[i]->isChecked()) {
            m.setLabel(colorLabels().at(int(i)));
            break;
        }
    QStringList keywords;
    for (const QString& k : parseList(mKeywordsText->toPlainText())) {
        const QString condensed = VXExploreHierarchicalKeywordsModel::condenseHierarchicalKeyword(k);
        // Tested again after condensing, because two different entries can condense to the same
        // keyword.
        if (!condensed.isEmpty() && !keywords.contains(condensed)) keywords << condensed;
    }
    m.setKeywords(keywords, false);
    // Paths ("Places|France") are hierarchical keywords too.
    QStringList paths;
    // "Paris, Places|France" gives both as keywords and "Places|France" as the one hierarchical
    // keyword.
    for (const QString& k : keywords)
        if (k.contains(QLatin1Char('|'))) paths << k;
    m.setHierarchicalKeywords(paths, false);
    m.description = mDescriptionText->toPlainText().trimmed();
    // The creator field is not read: commitField() and showMetadata() keep it equal to the author
    // field.
    m.setArtists(parseList(mAuthorEdit->text()), false);
    for (const LineField& f : mLineFields)
        m.*(f.member) = f.edit->text();
    return m;
}

// No value means the pane is switched off, which differs from a record whose fields are all empty.
std::optional<VXExploreMetadataProperties> BRImportAddMetaDataPane::currentMetadata() {
    if (!isOnOffChecked()) return std::nullopt;
    return buildProperties();
}

// Stores the switch and the record separately, so a pane that is on but empty saves the switch
// without a record. The result is true in every case, also for null.
bool BRImportAddMetaDataPane::updateParams(BRImportParams* params) {
    if (!params) return true;
    params->mMetadataSettingsEnabled = isOnOffChecked();
    std::optional<M> record;
    if (isOnOffChecked()) {
        record = buildProperties();
        // addsNothing() ignores the GUID, so it is tested too: a record that names a preset but
        // has no values is kept.
        if (addsNothing(*record) && record->metadataTemplateGUID.empty()) record.reset();
    }
    // Also called when there is no record, which replaces one set earlier.
    params->setMetadata(record);
    return true;
}

// Goes through setOriginalText() rather than a plain setText(), so commitField() compares a later
// edit with the value written here. A widget of another kind is ignored.
void BRImportAddMetaDataPane::writeValue(QWidget* field, const QString& value) {
    if (auto* e = qobject_cast<QLineEdit*>(field))
        setOriginalText(e, value);
    else if (auto* t = qobject_cast<QPlainTextEdit*>(field))
        setOriginalText(t, value);
}

// With overwrite, empty values are written too and clear their fields. Without it, the rating,
// description, artists and line fields change only where the record has a value, while the keyword
// list is replaced either way.
void BRImportAddMetaDataPane::showMetadata(const VXExploreMetadataProperties& m, bool overwrite) {
    if (overwrite || m.rating != M::kInvalidRating) {
        const QSignalBlocker r(mRatingsWidget);
        // The widget has no way to show "no rating", so an invalid or negative one appears as 0
        // stars.
        mRatingsWidget->setRating(m.rating == M::kInvalidRating || m.rating < 0 ? 0 : m.rating);
    }
    for (QToolButton* b : mColorButtons) {
        // toggled() would run onColorToggled() and afterChange() while the fields are still half
        // filled.
        const QSignalBlocker block(b);
        b->setChecked(false);
    }
    if (!m.label.isEmpty() || overwrite) {
        const int index = colorLabels().indexOf(m.label);
        // An empty label, or a text that is not one of the five, gives -1 and leaves every button
        // unchecked.
        if (index >= 0) {
            const QSignalBlocker block(mColorButtons[size_t(index)]);
            mColorButtons[size_t(index)]->setChecked(true);
        }
    }
    {
        const QSignalBlocker block(mAddKeywordEdit);
        mAddKeywordEdit->clear();
    }
    QStringList keywords = m.keywords;
    // The field shows flat keywords and paths as one list. Paths are usually among the keywords
    // already, hence the test for duplicates.
    for (const QString& k : m.hierarchicalKeywords)
        if (!keywords.contains(k)) keywords << k;
    keywords.removeAll(QString::fromLatin1(M::kMixed));
    // Joined with a separator parseList() understands, so buildProperties() gets the same entries
    // back.
    writeValue(mKeywordsText, keywords.join(QStringLiteral(", ")));
    if (!m.description.isEmpty() || overwrite) writeValue(mDescriptionText, m.description);
    if (!m.artists.isEmpty() || overwrite) {
        const QString artists = m.artists.join(tr(", ", "artists separator"));
        // Author and creator show the same list, so both are written here.
        writeValue(mCreatorEdit, artists);
        writeValue(mAuthorEdit, artists);
    }
    for (const LineField& f : mLineFields)
        if (!(m.*(f.member)).isEmpty() || overwrite) writeValue(f.edit, m.*(f.member));
}

// Shows the record first, then takes over its preset GUID and selects that preset in the combo
// box. The single signal at the end comes when all of this agrees.
void BRImportAddMetaDataPane::setMetadataProperties(const VXExploreMetadataProperties& m, bool allFields) {
    showMetadata(m, allFields);
    mTemplateGUID = m.metadataTemplateGUID;
    selectPreset(mPresetsComboBox, mTemplateGUID, true);
    emit paramsChanged();
}

void BRImportAddMetaDataPane::setParams(const BRImportParams* params, bool switchOn) {
    if (!params) return;
    if (const std::optional<M>& record = params->metadata()) {
        showMetadata(*record, true);
        mTemplateGUID = record->metadataTemplateGUID;
        selectPreset(mPresetsComboBox, mTemplateGUID, true);
        if (switchOn && !addsNothing(*record)) setOnOffChecked(true);
    } else {
        // Parameters without a record clear the pane: an empty record written with overwrite
        // empties every field.
        showMetadata(M(), true);
        mTemplateGUID.clear();
        selectPreset(mPresetsComboBox, std::string(), false);
    }
    setOnOffCheckedAndBlockSignals(params->mMetadataSettingsEnabled);
    // The switch changed with its signals blocked, so the handler that would enable the body does
    // not run.
    mBody->setEnabled(params->mMetadataSettingsEnabled);
    // False because loading is not an edit: the preset commands are updated, but the preset is not
    // marked as modified.
    afterChange(false);
}

void BRImportAddMetaDataPane::loadPrefs(IAddPhotosPrefs* prefs) {
    if (!prefs) return;
    QVariant v;
    if (prefs->getValue(BRImportPrefs::kGroupMetadata, BRImportPrefs::kMetadataPreset, &v)) {
        mTemplateGUID = v.toString().toStdString();
        selectPreset(mPresetsComboBox, mTemplateGUID, true);
    }
    // getValue() comes first in the condition, so a missing setting counts as false and the value
    // left in v by an earlier call is not looked at. The two reads below work the same way.
    mMoreShowHideWidget->setExpanded(
        prefs->getValue(BRImportPrefs::kGroupMetadata, BRImportPrefs::kShowMore, &v) && v.toBool());
    const bool on =
        prefs->getValue(BRImportPrefs::kGroupMetadata, BRImportPrefs::kPaneEnabled, &v) && v.toBool();
    setOnOffCheckedAndBlockSignals(on);
    mBody->setEnabled(on);
    setExpanded(prefs->getValue(BRImportPrefs::kGroupMetadata, BRImportPrefs::kPaneExpanded, &v) &&
                v.toBool());
}

// Stores the preset's GUID and the three display states, not the text of the fields. loadPrefs()
// reads the same four keys.
void BRImportAddMetaDataPane::savePrefs(IAddPhotosPrefs* prefs) {
    if (!prefs) return;
    prefs->setValue(BRImportPrefs::kGroupMetadata, BRImportPrefs::kMetadataPreset,
                    QString::fromStdString(mTemplateGUID));
    prefs->setValue(BRImportPrefs::kGroupMetadata, BRImportPrefs::kPaneExpanded, isExpanded());
    prefs->setValue(BRImportPrefs::kGroupMetadata, BRImportPrefs::kPaneEnabled, isOnOffChecked());
    prefs->setValue(BRImportPrefs::kGroupMetadata, BRImportPrefs::kShowMore,
                    mMoreShowHideWidget->isExpanded());
}

bool BRImportAddMetaDataPane::eventFilter(QObject* watched, QEvent* event) {
    // Keywords catalogued since the pane was made are offered too.
    if (watched == mAddKeywordEdit && event->type() == QEvent::FocusIn && mAutocompleteModel)
        mAutocompleteModel->refresh();
    if (watched == mAddKeywordEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            addKeyword();
            emit paramsChanged();
            // Returning true ends the event here, so the line edit does not see Return and sends
            // no editingFinished() that would commit the keyword again.
            return true;
        }
    }
    // The filter runs before the field handles the focus change, so a refused text is already
    // replaced when the field reports that editing has finished.
    if (watched == mGpsEdit && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Judged when the user moves on by mouse or Tab. Losing focus to another window or a popup
        // leaves a half-typed position alone.
        if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
            reason == Qt::BacktabFocusReason) {
            const QString original = mGpsEdit->property(kOriginalText).toString();
            // A text equal to the original is not complained about, even if the validator would
            // refuse it.
            if (mGpsEdit->text() != original && !mGpsValidator->validate(mGpsEdit->text())) {
                // The message box moves the focus and can make fields report editingFinished().
                // While the depth is above zero, onEditingFinished() commits nothing.
                ++mCommitDepth;
                showGpsFormatError(presetDialogParent());
                const QSignalBlocker block(mGpsEdit);
                mGpsEdit->setText(original);
                --mCommitDepth;
            }
        }
    }
    return TessolPaneControlsWidget::eventFilter(watched, event);
}

void BRImportAddMetaDataPane::onAutocompleteActivate(const QString& keyword) {
    {
        const QSignalBlocker block(mAddKeywordEdit);
        // The chosen text goes into the field first because addKeyword() reads its entry from
        // there.
        mAddKeywordEdit->setText(keyword);
    }
    addKeyword();
    emit paramsChanged();
    // The field writes the chosen text in after this signal; it is emptied
    // once it has.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The pane is the context object of the queued call, so the call is dropped if the
            // pane is destroyed before the event loop reaches it.
            const QSignalBlocker block(mAddKeywordEdit);
            mAddKeywordEdit->clear();
        },
        Qt::QueuedConnection);
}

// Moves the entry field's text into the keyword list. With "a, b" listed, the entry "b; c" leaves
// "a, b, c".
void BRImportAddMetaDataPane::addKeyword() {
    const QString entry = cleanKeywordEntry(mAddKeywordEdit->text());
    {
        const QSignalBlocker block(mAddKeywordEdit);
        // Emptied before the entry is examined, so a text that cleans to nothing or is already
        // listed does not remain in the field.
        mAddKeywordEdit->clear();
    }
    if (entry.isEmpty()) return;
    QStringList all = parseList(mKeywordsText->toPlainText());
    bool added = false;
    for (const QString& k : parseList(entry))
        if (!all.contains(k)) {
            all << k;
            added = true;
        }
    // The list is rewritten only when something new came in, so entering known keywords leaves its
    // text and layout as typed.
    if (added) writeValue(mKeywordsText, all.join(QStringLiteral(", ")));
    afterChange(added);
}

// Takes over one field's finished text: compares it with the original, handles the fields with
// special rules, then calls afterChange(). Callers raise mCommitDepth around it and emit
// paramsChanged() afterwards.
void BRImportAddMetaDataPane::commitField(QWidget* sender) {
    if (!sender) return;
    QString text;
    if (auto* e = qobject_cast<QLineEdit*>(sender))
        text = e->text();
    else if (auto* t = qobject_cast<QPlainTextEdit*>(sender))
        text = t->toPlainText();
    // Decided before the GPS text is normalised or a twin field is written, so the result reflects
    // what the user changed.
    const bool changed = differentFromOriginalText(sender, text);
    sender->setProperty(kOriginalText, changed ? QVariant(text) : QVariant());
    if (sender == mGpsEdit && !text.isEmpty()) {
        if (mGpsValidator->validate(text)) {
            QString normalized;
            // Zero is this function's success value. The field is rewritten only when a usable
            // text came back; otherwise the typed one stays.
            if (VXQtLocationUtils::getNormalizedGpsString(text, normalized) == 0 && !normalized.isEmpty()) {
                const QSignalBlocker block(mGpsEdit);
                mGpsEdit->setText(normalized);
            }
        } else {
            showGpsFormatError(presetDialogParent());
        }
    } else if (sender == mAuthorEdit) {
        // Blocked so that mirroring does not look like an edit of the other field.
        const QSignalBlocker block(mCreatorEdit);
        mCreatorEdit->setText(text);
    } else if (sender == mCreatorEdit) {
        const QSignalBlocker block(mAuthorEdit);
        mAuthorEdit->setText(text);
    } else if (sender == mAddKeywordEdit) {
        addKeyword();
        // addKeyword() has already called afterChange() where needed, so the common call below
        // must not run a second time.
        return;
    }
    afterChange(changed);
}

// Brings the preset combo box in line with the fields. The parameter says whether a value was
// edited, as opposed to loaded. It does not emit paramsChanged(); that is left to the callers.
void BRImportAddMetaDataPane::afterChange(bool changed) {
    const M record = buildProperties();
    const std::string current = BRMetaDataPresets::currentPresetId(mPresetsComboBox);
    if (changed && !current.empty()) {
        BRMetaDataPresets presets;
        // Passes the result of a comparison rather than a plain true, so editing a value back to
        // the preset's own takes the modified mark away again.
        BRMetaDataPresets::markModified(
            mPresetsComboBox, mPresetsComboBox->currentIndex(),
            presets.presetDiffers(QByteArray::fromStdString(current), record, true));
    }
    const bool any = !addsNothing(record);
    // Saving as new is offered when there are values or a preset is in use; updating needs a
    // preset to write to.
    setSaveNewPresetEnabled(mPresetsComboBox, any || !mTemplateGUID.empty());
    setUpdatePresetEnabled(mPresetsComboBox, !mTemplateGUID.empty());
}

void BRImportAddMetaDataPane::onEditingFinished() {
    // A field finished while another one is being committed, for instance because a message box
    // took the focus. Committing it here would nest the checks and could show a second message.
    if (mCommitDepth > 0) {
        emit paramsChanged();
        return;
    }
    ++mCommitDepth;
    // sender() is valid only while the slot runs for a signal, so this slot must not be called
    // directly; setField() calls commitField() instead.
    commitField(qobject_cast<QWidget*>(sender()));
    --mCommitDepth;
    emit paramsChanged();
}

// textEdited() comes from typing and not from setText(), so the normalised text written by
// commitField() does not return here. Half-typed positions are logged without telling the
// listeners.
void BRImportAddMetaDataPane::onGPSTextEdited(const QString& text) {
    if (mGpsValidator->validate(text)) {
        emit paramsChanged();
        return;
    }
    VXLog("GPS format is not recognized \"%s\"", text.toLocal8Bit().constData());
}

// Changes visibility alone: hidden fields keep their text, and buildProperties() still reads it.
void BRImportAddMetaDataPane::onMoreWidget(bool expanded) {
    mDescriptionWidget->setVisible(expanded);
    mExifWidget->setVisible(expanded);
    mIptcWidget->setVisible(expanded);
}

// Makes the buttons exclusive while still allowing none. With Red checked, clicking Green unchecks
// Red, which enters this slot again with false; that inner call skips the loop, so the recursion
// ends there. Green is already checked by then, so both calls see a valid state.
void BRImportAddMetaDataPane::onColorToggled(int index, bool checked) {
    if (checked)
        for (size_t i = 0; i < mColorButtons.size(); ++i)
            if (int(i) != index) mColorButtons[i]->setChecked(false);
    afterChange(true);
    emit paramsChanged();
}

void BRImportAddMetaDataPane::onMetadataPresetChanged(int index) {
    uncheckPresets(mPresetsComboBox);
    presetActivated(mPresetsComboBox, index, true, true);
    // False, so a preset that was just applied does not appear modified; the call brings the save
    // and update entries in line with the new mTemplateGUID.
    afterChange(false);
}

// Merges the preset with the shown fields, puts the result into an undo command and remembers the
// preset. On an error or a cancelled merge nothing is pushed, and mTemplateGUID stays as it was.
VXResult BRImportAddMetaDataPane::applyPreset(const std::string& identifier,
                                              VXExploreMetadataProperties& preset) {
    if (preset.metadataTemplateGUID.empty()) preset.metadataTemplateGUID = identifier;
    // The preset merges over what the fields show, switched on or not.
    const bool on = isOnOffChecked();
    // currentMetadata() gives no record while the switch is off, so it is turned on for the merge.
    // Signals are blocked because the change is temporary and must not reach the listeners.
    if (!on) setOnOffCheckedAndBlockSignals(true);
    M merged;
    const VXResult err = mergePreset(preset, &merged);
    // The fields show one keyword list: the typed keywords and every one
    // the preset adds, flat or a path.
    QStringList keywords = buildProperties().keywords;
    // With "a, b" shown and a merge result of "b" and "X|Y", the list becomes a, b, X|Y.
    for (const QStringList* list : {&merged.keywords, &merged.hierarchicalKeywords})
        for (const QString& k : *list)
            if (!keywords.contains(k)) keywords << k;
    merged.setKeywords(keywords, false);
    // The paths are in the keyword list now, and buildProperties() derives the hierarchical ones
    // from it again by their "|".
    merged.hierarchicalKeywords.clear();
    auto* command = err == kVXNoErr ? new BRUndoCmdEditImportDlgMetaData(this, merged, this) : nullptr;
    // Put back before the error return below, so the switch is restored on every way out.
    if (!on) setOnOffCheckedAndBlockSignals(false);
    if (err != kVXNoErr) {
        // Cancelling is the user's choice and not an error, so it is returned without being
        // logged.
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        return err;
    }
    // push() runs the command at once, which fills the fields, and the stack owns the command from
    // here on.
    mUndoStack->push(command);
    // Set after push(), so this identifier stands whatever the command did to the GUID while it
    // ran.
    mTemplateGUID = identifier;
    emit paramsChanged();
    return kVXNoErr;
}

// The saved preset becomes the one in use; the callback is optional and tells the owner that the
// preset list changed.
void BRImportAddMetaDataPane::presetSaved(const std::string& identifier) {
    mTemplateGUID = identifier;
    if (mPresetsChanged) mPresetsChanged();
}

void BRImportAddMetaDataPane::presetUpdated(const std::string&) {
    if (mPresetsChanged) mPresetsChanged();
}

void BRImportAddMetaDataPane::presetDeleted(const std::string&) {
    mTemplateGUID.clear();
    if (mPresetsChanged) mPresetsChanged();
}

QWidget* BRImportAddMetaDataPane::presetDialogParent() const {
    return window() ? window() : TessolApplication::dialogParent();
}

void BRImportAddMetaDataPane::onReset() {
    // Cleared before the fields are. The two preset entries are disabled by hand because
    // afterChange() is not called on this path. The pane's on/off switch keeps its state.
    mTemplateGUID.clear();
    setSaveNewPresetEnabled(mPresetsComboBox, false);
    setUpdatePresetEnabled(mPresetsComboBox, false);
    selectPreset(mPresetsComboBox, std::string(), false);
    showMetadata(M(), true);
    emit paramsChanged();
}

// Sets a field by a short name, such as "headline" for mHeadlineEdit, and then commits it as if
// the user had finished typing, so normalising, mirroring and the preset mark work the same way.
void BRImportAddMetaDataPane::setField(const QString& name, const QString& value) {
    static const QHash<QString, const char*> editNames = {
        {"author", "mAuthorEdit"},
        {"creator", "mCreatorEdit"},
        {"copyright", "mCopyrightEdit"},
        {"addKeyword", "mAddKeywordEdit"},
        {"gps", "mGpsEdit"},
        {"userComments", "mUserCommentEdit"},
        {"keywords", "mKeywordsText"},
        {"description", "mDescriptionText"},
        {"headline", "mHeadlineEdit"},
        {"title", "mTitleEdit"},
        {"jobTitle", "mJobTitleEdit"},
        {"contactCity", "mContactCityEdit"},
        {"locationCity", "mLocationCityEdit"},
        {"usageTerms", "mUsageTermsEdit"},
        {"source", "mSourceEdit"},
    };
    if (name == QLatin1String("rating")) {
        mRatingsWidget->setRating(value.toInt());
        afterChange(true);
        emit paramsChanged();
        return;
    }
    if (name == QLatin1String("label")) {
        // Unchecking or checking a button sends toggled(), and onColorToggled() then calls
        // afterChange() and emits paramsChanged(), so this branch does neither. A text that is no
        // colour label clears the buttons.
        const int index = colorLabels().indexOf(value);
        if (index >= 0)
            mColorButtons[size_t(index)]->setChecked(true);
        else
            for (QToolButton* b : mColorButtons)
                b->setChecked(false);
        return;
    }
    QWidget* field = findChild<QWidget*>(QLatin1String(editNames.value(name, "")));
    if (!field) return;
    if (auto* e = qobject_cast<QLineEdit*>(field))
        e->setText(value);
    else if (auto* t = qobject_cast<QPlainTextEdit*>(field))
        t->setPlainText(value);
    // Raised as in onEditingFinished(), so a field that reports in during the commit is not
    // committed as well.
    ++mCommitDepth;
    commitField(field);
    --mCommitDepth;
    emit paramsChanged();
}

// Expects the widget's object name, for example "mHeadlineEdit", and not the short name setField()
// takes. An unknown name gives an empty string.
QString BRImportAddMetaDataPane::fieldText(const QString& name) const {
    for (const LineField& f : mLineFields)
        if (f.edit->objectName() == name) return f.edit->text();
    if (auto* e = findChild<QLineEdit*>(name)) return e->text();
    if (auto* t = findChild<QPlainTextEdit*>(name)) return t->toPlainText();
    return QString();
}

bool BRImportAddMetaDataPane::choosePreset(const QString& name) {
    for (int row = 0; row < mPresetsComboBox->count(); ++row) {
        QString text = mPresetsComboBox->itemText(row);
        // A modified preset carries a trailing star in the list, so "Studio*" is still found as
        // "Studio".
        if (text.endsWith(QLatin1Char('*'))) text.chop(1);
        if (text != name) continue;
        mPresetsComboBox->setCurrentIndex(row);
        // Changing the index in code does not send activated(), so the slot is called here. True
        // means that the row was found, not that the preset was applied.
        onMetadataPresetChanged(row);
        return true;
    }
    return false;
}
