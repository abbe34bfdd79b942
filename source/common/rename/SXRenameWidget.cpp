/*
 * Lets the user build a naming pattern from text and tokens, pick or manage saved presets for it,
 * and see a live example. Edits enter through the slots at the end, which rebuild the example with
 * a fresh rename engine and emit paramsChanged; text and extension edits first refresh the
 * preset's modified mark. The current preset is a working copy: getRenameRules writes the controls
 * into it, and it is compared with the stored copy loaded by identifier. Preset commands share one
 * combo box with the presets, so a handler that ran a command has to select a preset entry again.
 * Preset and sample objects are reference counted, and the widget holds one reference to each.
 */
#include "SXRenameWidget.h"

#include <algorithm>

#include <QCursor>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "SXRenameEngine.h"
#include "sxexportmgr.h"
#include "sxexportphoto.h"
#include "sxexportstyles.h"
#include "sxrenamerules.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolTokenBox.h"
#include "vx/widgets/VXTheme.h"

namespace {

// The photo the example is made for when the owner names none: our own
// sample texts, the rest as a camera writes them.
VXExploreBaseItem* createSamplePhoto() {
    // The caller receives a reference of its own and must release it.
    VXExploreBaseItem* photo = VXExploreBaseItem::create(kVXExploreItemPhoto);
    photo->setPath(VXQtPath(QStringLiteral("_DSC0001.JPG")));
    photo->setName(QStringLiteral("_DSC0001.JPG"));
    VXExploreMetadataProperties m;
    m.rating = 5;
    m.userFlag = kVXMetaDataUserFlagLiked;
    // The current time is read on each call, so date tokens in the example show the moment it was
    // built.
    m.captureDate = QDateTime::currentDateTime();
    m.width = 6000;
    m.height = 4000;
    m.sublocation = QStringLiteral("Harbour Walk, Portland, Maine");
    m.artists = QStringList{QStringLiteral("Jordan Reyes")};
    m.iso = QStringLiteral("100");
    m.make = QStringLiteral("Canon");
    m.model = QStringLiteral("100X");
    m.contactCity = QStringLiteral("Portland");
    m.contactCountry = QStringLiteral("USA");
    photo->setMetadata(m);
    return photo;
}

} // namespace

// One runner is shared by all these widgets in the process. The reference lets a caller assign a
// function that picks a menu action in place of QMenu::exec; while it is empty the menu is
// executed normally.
SXRenameWidget::MenuRunner& SXRenameWidget::menuRunner() {
    static MenuRunner runner;
    return runner;
}

SXRenameWidget::SXRenameWidget(const QByteArray& category, QWidget* parent)
    : QWidget(parent), mCategory(category) {
    setObjectName(QStringLiteral("SXRenameWidget"));
    setWindowTitle(tr("Form"));
    resize(323, 151);
    setMinimumWidth(250);
    setMaximumHeight(200);

    // Rows appear in the order they are added to this layout, not in the order they are created:
    // presets, separator, example, pattern, extension with the token button, start number.
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(10, 0, 10, 12);

    auto* presetsWidget = new QWidget(this);
    presetsWidget->setObjectName(QStringLiteral("presetsWidget"));
    presetsWidget->setMaximumHeight(30);
    auto* presetsRow = new QHBoxLayout(presetsWidget);
    presetsRow->setObjectName(QStringLiteral("horizontalLayout"));
    presetsRow->setContentsMargins(12, 0, 0, 4);
    auto* label = new TessolLabel(tr("Presets"), presetsWidget);
    label->setObjectName(QStringLiteral("mLabel"));
    mPresetsComboBox = new TessolComboBox(presetsWidget);
    mPresetsComboBox->setObjectName(QStringLiteral("mPresetsComboBox"));
    mPresetsComboBox->setMinimumWidth(160);
    mPresetsComboBox->setComboStyle(0);
    mPresetsComboBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    presetsRow->addWidget(label);
    presetsRow->addWidget(mPresetsComboBox);
    presetsRow->addStretch();
    layout->addWidget(presetsWidget);

    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    layout->addWidget(line);

    auto* exampleWidget = new QWidget(this);
    exampleWidget->setObjectName(QStringLiteral("widget"));
    auto* exampleRow = new QHBoxLayout(exampleWidget);
    exampleRow->setObjectName(QStringLiteral("horizontalLayout_3"));
    const QMargins em = exampleRow->contentsMargins();
    exampleRow->setContentsMargins(em.left(), 0, 0, 4);
    mExampleLabel = new TessolLabel(tr("Example:"), exampleWidget);
    mExampleLabel->setObjectName(QStringLiteral("mExampleLabel"));
    mExampleLabel->setMaximumHeight(24);
    exampleRow->addWidget(mExampleLabel);
    layout->addWidget(exampleWidget);

    mNameEdit = new TessolTokenBox(this);
    mNameEdit->setObjectName(QStringLiteral("mNameEdit"));
    mNameEdit->setPlaceholderText(tr("My File Name"));
    mNameEdit->setMinimumHeight(48);
    mNameEdit->setMaximumHeight(75);
    mNameEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the token box turn a key into its display name by itself. The function is static, so no
    // engine has to outlive the box.
    mNameEdit->setDisplayNameLookup(&SXRenameEngine::tokenDisplayName);
    layout->addWidget(mNameEdit);

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("bottomLayout"));
    bottom->setMaximumHeight(30);
    auto* bottomRow = new QHBoxLayout(bottom);
    bottomRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    bottomRow->setContentsMargins(0, 4, 0, 0);
    mExtensionLabel = new TessolLabel(tr("Extension"), bottom);
    mExtensionLabel->setObjectName(QStringLiteral("mExtensionLabel"));
    mExtensionBox = new TessolComboBox(bottom);
    mExtensionBox->setObjectName(QStringLiteral("mExtensionBox"));
    mExtensionBox->setComboStyle(0);
    mExtensionBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    mExtensionBox->addItem(tr("Capitalize"));
    mExtensionBox->addItem(tr("Lower Case"));
    // Index 0 means an upper-case extension wherever this box is read, so the order of the two
    // entries is part of the logic and not only of the look.
    mExtensionBox->setCurrentIndex(0);
    // The start number has a row of its own: beside the extension and the
    // token button it left the button too narrow for its text in a pane
    // of the export dialog's width.
    auto* startWidget = new QWidget(this);
    startWidget->setObjectName(QStringLiteral("startNumberRow"));
    auto* startRow = new QHBoxLayout(startWidget);
    startRow->setContentsMargins(0, 2, 0, 0);
    mStartLabel = new TessolLabel(tr("Start Number"), startWidget);
    mStartLabel->setObjectName(QStringLiteral("mLabel_2"));
    mStartNumberEdit = new QLineEdit(startWidget);
    mStartNumberEdit->setObjectName(QStringLiteral("mStartNumberEdit"));
    mStartNumberEdit->setMinimumWidth(40);
    mStartNumberEdit->setMaximumWidth(64);
    mButton = new TessolButton(bottom);
    mButton->setObjectName(QStringLiteral("mButton"));
    mButton->setText(tr("Add Token..."));
    // 70 pixels is the floor; a longer translated text widens the button through its size hint,
    // for example a hint of 96 gives a minimum of 96.
    mButton->setMinimumWidth(std::max(70, mButton->sizeHint().width()));
    // With tab focus only, pressing the button with the mouse does not take the focus away from
    // the pattern box.
    mButton->setFocusPolicy(Qt::TabFocus);
    bottomRow->addWidget(mExtensionLabel);
    bottomRow->addWidget(mExtensionBox);
    bottomRow->addStretch();
    bottomRow->addWidget(mButton);
    layout->addWidget(bottom);
    startRow->addWidget(mStartLabel);
    startRow->addWidget(mStartNumberEdit);
    startRow->addStretch();
    layout->addWidget(startWidget);

    // Shape 4 and shadow 16 are the numeric values of QFrame::HLine and QFrame::Plain, so the
    // first selector matches the separator set up above. The theme placeholder is replaced before
    // Qt parses the sheet.
    setStyleSheet(VXWidgetsReplaceThemedProperties(QStringLiteral(
        "QFrame[frameShape=\"4\"][frameShadow=\"16\"], QFrame[frameShape=\"5\"][frameShadow=\"1\"] {"
        " color: THEME_LINE_SEPARATOR_COLOR; min-height: 18px; }")));
    line->setLineWidth(1);
    line->setMidLineWidth(0);

    updateStartNumberVisibility();
    // QComboBox emits activated only for a choice by the user, so selecting an entry from code, as
    // fillPresets or selectPreset may do, does not run a preset command. It also fires when the
    // user picks the entry that is already current.
    connect(mPresetsComboBox, QOverload<int>::of(&QComboBox::activated), this,
            &SXRenameWidget::onStylesChanged);
    connect(mNameEdit, &QTextEdit::textChanged, this, &SXRenameWidget::onTextChanged);
    connect(mNameEdit, &TessolTokenBox::menuClicked, this, &SXRenameWidget::onTokenMenuClicked);
    connect(mExtensionBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SXRenameWidget::onExtensionChanged);
    connect(mStartNumberEdit, &QLineEdit::textChanged, this, &SXRenameWidget::onStartSeqChanged);
    // Connected to pressed rather than clicked, so the token menu opens as the mouse button goes
    // down.
    connect(mButton, &QPushButton::pressed, this, &SXRenameWidget::onAddToken);
    mNameEdit->setBorderStyle(true);
    fillPresets();
    // No range is given, so the whole int range is accepted, negative numbers included. A lone
    // minus sign can stand while the user types and reads as 0 in getStartNumber.
    mStartNumberEdit->setValidator(new QIntValidator(mStartNumberEdit));
}

// The export photo in mSettings is not released here, because the widget never takes a reference
// to it.
SXRenameWidget::~SXRenameWidget() {
    if (mCurrentPreset) mCurrentPreset->Release();
    if (mSampleItem) mSampleItem->Release();
}

QWidget* SXRenameWidget::dialogParent() {
    return window();
}

void SXRenameWidget::fillPresets() {
    VX_LOG_EVENT(SXRenameRules::fillStyleMenu(categoryID(), mPresetsComboBox));
}

// The new object is retained before the old one is released, so passing the preset already held is
// harmless: a count of 1 goes to 2 and back to 1 instead of reaching 0 in between. Null clears the
// preset.
void SXRenameWidget::setCurrentPreset(SXRenameRules* rules) {
    if (rules) rules->AddRef();
    if (mCurrentPreset) mCurrentPreset->Release();
    mCurrentPreset = rules;
}

// Finds a command by its exact entry text and greys it out or enables it through the item model. A
// text that is not in the box, or a model of another class, changes nothing.
void SXRenameWidget::setCommandEnabled(const QString& text, bool enabled) {
    auto* model = qobject_cast<QStandardItemModel*>(mPresetsComboBox->model());
    const int index = mPresetsComboBox->findText(text, Qt::MatchExactly);
    if (model && index >= 0) model->item(index)->setEnabled(enabled);
}

// ---- pattern and example

void SXRenameWidget::setPattern(const QString& text) {
    mNameEdit->setParsedText(text);
    updateStartNumberVisibility();
}

QString SXRenameWidget::getPattern() const {
    return mNameEdit->getParsedText();
}

int SXRenameWidget::getStartNumber() const {
    return mStartNumberEdit->text().toInt(); // 0 when empty or not a number
}

// Looks for the prefix "{seq_" in the parsed pattern, so every key starting with seq_ shows the
// row, whatever follows the prefix.
void SXRenameWidget::updateStartNumberVisibility() {
    const bool visible = getPattern().contains(QLatin1String("{seq_"));
    mStartNumberEdit->setVisible(visible);
    // The test against this below matters if the label is ever placed directly in the widget:
    // hiding its parent would then hide the whole control.
    mStartLabel->setVisible(visible);
    // Their row takes no room while they are hidden.
    if (QWidget* row = mStartLabel->parentWidget(); row && row != this) row->setVisible(visible);
}

// Builds the label from scratch with an engine of its own, so trying a pattern never advances the
// number of a real run. The item comes from the export photo if there is one, else from the sample
// item set by the owner, else from the built-in sample.
void SXRenameWidget::showExample(const QString& pattern) {
    if (pattern.isEmpty()) {
        mExampleLabel->setText(tr("Example: "));
        return;
    }
    SXRenameEngine engine;
    engine.sequenceNumber = getStartNumber();
    engine.totalCount = mSettings.itemCount;
    SXRenameEngine::RenameEngineContext context;
    context.maxLength = 250;
    VXExploreBaseItem* sample = nullptr;
    if (mSettings.exportPhoto) {
        mSettings.exportPhoto->fillRenameContext(context);
    } else if (mSampleItem) {
        context.setItem(mSampleItem);
    } else {
        sample = createSamplePhoto();
        context.setItem(sample);
        // The context took its own reference in setItem, so the sample lives until the context is
        // destroyed at the end of this method, after the expansion has read it.
        sample->Release();
    }
    QString result;
    // Folder mode shows a path and ignores the extension settings; without a base folder the
    // relative path stands alone.
    if (mFolderMode) {
        VXQtPath path;
        VX_LOG_EVENT(engine.makePath(pattern, &path, context));
        result = mSettings.basePath.isEmpty()
                     ? path.platformSpecificPath()
                     : mSettings.basePath.append(path.toString(), true).platformSpecificPath();
    } else {
        QString name;
        VX_LOG_EVENT(engine.makeName(pattern, &name, context));
        const bool capitalize = mExtensionBox->currentIndex() == 0;
        // A file type takes precedence over the extension text. With the name "Trip" and the
        // extension "jpg", index 0 gives "Trip.JPG"; the other index uses the extension as
        // supplied and gives "Trip.jpg".
        if (mSettings.fileType != 0) {
            QString ext = SXExportMgr::extensionForFileType(mSettings.fileType);
            if (capitalize) ext = ext.toUpper();
            result = name + "." + ext;
        } else if (!mSettings.extension.isEmpty()) {
            result = name + "." + (capitalize ? mSettings.extension.toUpper() : mSettings.extension);
        } else {
            result = name;
        }
    }
    mExampleLabel->setText(tr("Example: ") + result);
}

// The setters for the context, the sample item and folder mode only store their values, so an
// owner calls this after them to bring the label up to date.
void SXRenameWidget::updatePreview() {
    showExample(getPattern());
}

// The settings are copied, but exportPhoto inside them stays a plain pointer. The photo must live
// as long as the widget may rebuild its example, or be replaced here first.
void SXRenameWidget::setRenameContext(const SXRenameSettings& settings) {
    mSettings = settings;
}

// Retains before releasing, so setting the same item again cannot destroy it. Null drops the item,
// and the example falls back to the built-in sample.
void SXRenameWidget::setSampleItem(VXExploreBaseItem* item) {
    if (item) item->AddRef();
    if (mSampleItem) mSampleItem->Release();
    mSampleItem = item;
}

void SXRenameWidget::setFolderMode(bool folderMode) {
    mFolderMode = folderMode;
}

void SXRenameWidget::setPlaceholderText(const QString& text) {
    mNameEdit->setPlaceholderText(text);
}

// Hiding the box does not reset it: its index still decides the case in the example and is still
// copied by getRenameRules.
void SXRenameWidget::setExtensionControlsVisible(bool visible) {
    mExtensionLabel->setVisible(visible);
    mExtensionBox->setVisible(visible);
}

QByteArray SXRenameWidget::getStyleGuid() const {
    return mCurrentPreset ? mCurrentPreset->mStyleUuid : QByteArray();
}

// ---- rules

void SXRenameWidget::setRenameRules(SXRenameRules* rules) {
    // Null is ignored and leaves the controls and the current preset as they are.
    if (!rules) return;
    setPattern(rules->mPattern);
    // The extension box and the start number are set with their signals blocked, so loading rules
    // does not run their edit slots and report each value as a change by the user. The example is
    // therefore rebuilt by hand below.
    mExtensionBox->setCurrentIndexAndBlockSignals(rules->mCapitalizeExtension ? 0 : 1);
    {
        const bool blocked = mStartNumberEdit->blockSignals(true);
        mStartNumberEdit->setText(QString::number(rules->mSequenceStart));
        mStartNumberEdit->blockSignals(blocked);
    }
    showExample(getPattern());
    // An identifier marks rules that belong to a preset: they become the working copy, and the
    // update and rename commands become available. Rules without one clear the selection and
    // disable both commands.
    if (!rules->mStyleUuid.isEmpty()) {
        setCurrentPreset(rules);
        setCommandEnabled(SXExportStyleCommands::update(), true);
        setCommandEnabled(SXExportStyleCommands::rename(), true);
        SXRenameRules* stored = nullptr;
        const VXResult err = SXRenameRules::loadStyle(rules->mStyleUuid, &stored);
        VX_LOG_EVENT(err);
        if (stored) {
            // The rules passed in may already differ from what is saved under their identifier, in
            // which case the entry is selected with its modified mark. If no stored copy can be
            // loaded, selection and mark stay as they were.
            selectPreset(rules->mStyleUuid, *stored != *rules);
            stored->Release();
        }
    } else {
        mPresetsComboBox->setCurrentIndexAndBlockSignals(-1);
        setCommandEnabled(SXExportStyleCommands::update(), false);
        setCommandEnabled(SXExportStyleCommands::rename(), false);
        setCurrentPreset(nullptr);
    }
}

// Copies the controls into the rules. A different pattern or extension case sets mChanged, and
// nothing here ever clears it. The start number is copied without touching the flag: going from 1
// to 5 alone leaves mChanged as it was.
void SXRenameWidget::getRenameRules(SXRenameRules* rules) const {
    if (!rules) return;
    const QString pattern = getPattern();
    if (rules->mPattern != pattern) {
        rules->mPattern = pattern;
        rules->mChanged = true;
    }
    const bool capitalize = mExtensionBox->currentIndex() == 0;
    if (rules->mCapitalizeExtension != capitalize) {
        rules->mCapitalizeExtension = capitalize;
        rules->mChanged = true;
    }
    rules->mSequenceStart = getStartNumber();
}

// ---- presets

void SXRenameWidget::selectPreset(const QByteArray& id, bool modified) {
    // Selects the entry with this identifier and makes its text agree with the modified state:
    // "Trip" becomes "*Trip" when modified, and "*Trip" becomes "Trip" when not. A mark already
    // there is not doubled. An unknown identifier changes nothing.
    const QString wanted = QString::fromUtf8(id);
    for (int i = 0; i < mPresetsComboBox->count(); ++i) {
        const QVariant data = mPresetsComboBox->itemData(i);
        // Entries without data are skipped explicitly, because an invalid QVariant converts to an
        // empty string and would otherwise match an empty identifier.
        if (!data.isValid() || data.toString() != wanted) continue;
        mPresetsComboBox->setCurrentIndexAndBlockSignals(i);
        QString text = mPresetsComboBox->itemText(i);
        if (modified && !text.startsWith('*')) text.prepend('*');
        if (!modified && text.startsWith('*')) text.remove(0, 1);
        mPresetsComboBox->setItemText(i, text);
        return;
    }
}

int SXRenameWidget::presetIndex(const QByteArray& id) const {
    // By identifier: the entry's text may carry the modified mark.
    const QString wanted = QString::fromUtf8(id);
    // The emptiness test guards against the same match: without it an empty identifier would
    // return the first entry that carries no data.
    for (int i = 0; i < mPresetsComboBox->count(); ++i)
        if (!wanted.isEmpty() && mPresetsComboBox->itemData(i).toString() == wanted) return i;
    return -1;
}

// Besides updating the mark, this writes the controls into the current preset object, so that
// object follows each edit while the stored copy keeps the saved state. The write has to come
// before the comparison. If the stored copy cannot be loaded, the mark is removed.
void SXRenameWidget::refreshModifiedMark() {
    if (!mCurrentPreset || mCurrentPreset->mStyleUuid.isEmpty()) return;
    const bool blocked = mPresetsComboBox->blockSignals(true);
    getRenameRules(mCurrentPreset);
    SXRenameRules* stored = nullptr;
    VX_LOG_EVENT(SXRenameRules::loadStyle(mCurrentPreset->mStyleUuid, &stored));
    selectPreset(mCurrentPreset->mStyleUuid, stored && *stored != *mCurrentPreset);
    if (stored) stored->Release();
    mPresetsComboBox->blockSignals(blocked);
}

// Saves through a freshly loaded stored copy and not through the working copy, so only the pattern
// and the extension case are carried over. If no stored copy can be loaded, nothing is saved.
void SXRenameWidget::updateCurrentPreset() {
    if (!mCurrentPreset) return;
    getRenameRules(mCurrentPreset);
    SXRenameRules* stored = nullptr;
    VX_LOG_EVENT(SXRenameRules::loadStyle(mCurrentPreset->mStyleUuid, &stored));
    if (!stored) return;
    // The stored start number stays: a preset names where numbering
    // starts, a run only where it went on.
    if (stored->mCapitalizeExtension != mCurrentPreset->mCapitalizeExtension ||
        stored->mPattern != mCurrentPreset->mPattern)
        stored->mChanged = true;
    // These assignments must follow the comparison above; copied first, the values would always be
    // equal and mChanged would not be set.
    stored->mCapitalizeExtension = mCurrentPreset->mCapitalizeExtension;
    stored->mPattern = mCurrentPreset->mPattern;
    VX_LOG_EVENT(SXRenameRules::saveStyle(categoryID(), stored));
    stored->Release();
}

void SXRenameWidget::renameCurrentPreset() {
    if (!mCurrentPreset) return;
    // Position and old name are taken before the dialog runs, since renaming may change the preset
    // object in place and the old name is needed to tell whether the text has to be replaced.
    const int index = presetIndex(mCurrentPreset->mStyleUuid);
    const QString before = mCurrentPreset->mStyleName;
    bool saved = false;
    VX_LOG_EVENT(SXRenameRules::renameStyle(categoryID(), mCurrentPreset, dialogParent(), &saved));
    if (saved && mCurrentPreset->mStyleName != before && index != -1)
        mPresetsComboBox->setItemText(index, mCurrentPreset->mStyleName);
}

void SXRenameWidget::deletePresetFlow() {
    bool deleted = false;
    QByteArray id;
    VX_LOG_EVENT(SXRenameRules::deleteStyleDialog(categoryID(), dialogParent(), &deleted, &id));
    if (!id.isEmpty()) {
        // Dropped before the refill, so that the test after it tells whether a current preset is
        // left to select again.
        if (mCurrentPreset && mCurrentPreset->mStyleUuid == id) setCurrentPreset(nullptr);
        fillPresets();
        if (mCurrentPreset) {
            selectPreset(mCurrentPreset->mStyleUuid, false);
        } else {
            mPresetsComboBox->setCurrentIndexAndBlockSignals(-1);
            // Sent when no preset is current after the refill, since the owner may still hold the
            // identifier of the deleted one from getStyleGuid.
            emit paramsChanged();
        }
        if (!deleted) return;
    }
    // Reached after a deletion and also when the dialog returned no identifier. In the second case
    // the box still stands on the delete command, so the current preset is selected again, or the
    // first entry if there is none.
    if (mCurrentPreset)
        selectPreset(mCurrentPreset->mStyleUuid, false);
    else if (id.isEmpty())
        mPresetsComboBox->setCurrentIndexAndBlockSignals(0);
}

// The box holds two kinds of entry. One with an identifier as its data is a preset and is loaded;
// the others are commands or the blank entry and are told apart by their text, which must
// therefore equal the SXExportStyleCommands strings exactly.
void SXRenameWidget::onStylesChanged(int index) {
    const QString id = mPresetsComboBox->itemData(index).toString();
    if (!id.isEmpty()) {
        SXRenameRules* stored = nullptr;
        const VXResult err = SXRenameRules::loadStyle(id.toUtf8(), &stored);
        VX_LOG_EVENT(err);
        if (!stored) return;
        setRenameRules(stored);
        // setRenameRules retained the preset if it has an identifier, so only the reference from
        // loadStyle is given back here.
        stored->Release();
        emit paramsChanged();
        return;
    }
    const QString text = mPresetsComboBox->itemText(index);
    // Only the combo box is silenced while commands and their dialogs run; paramsChanged from this
    // widget still reaches its owner.
    const bool blocked = mPresetsComboBox->blockSignals(true);
    if (text == SXExportStyleCommands::update()) {
        if (mCurrentPreset) {
            TessolMessageBox box(QMessageBox::NoIcon, tr("Update Preset"), tr("Update Preset?"),
                                 QMessageBox::Save | QMessageBox::Cancel, dialogParent());
            box.setInformativeText(tr("Would you like to update the %1 preset with the current settings?")
                                       .arg(mCurrentPreset->mStyleName));
            box.setDefaultButton(QMessageBox::Save);
            box.button(QMessageBox::Save)->setText(tr("Update"));
            const bool update = box.exec() == QMessageBox::Save;
            if (update) updateCurrentPreset();
            // Moves the box off the command entry in both cases. After an update the mark is
            // removed; after a cancel the preset is shown as modified.
            selectPreset(mCurrentPreset->mStyleUuid, !update);
        }
    } else if (text == SXExportStyleCommands::rename()) {
        if (mCurrentPreset) {
            renameCurrentPreset();
            selectPreset(mCurrentPreset->mStyleUuid, false);
        }
    } else if (text == SXExportStyleCommands::saveNew()) {
        SXRenameRules* rules = new SXRenameRules();
        getRenameRules(rules);
        bool saved = false;
        VX_LOG_EVENT(SXRenameRules::saveNewStyle(categoryID(), rules, dialogParent(), &saved));
        if (saved) {
            SXRenameRules* stored = nullptr;
            VX_LOG_EVENT(SXRenameRules::loadStyle(rules->mStyleUuid, &stored));
            // The copy read back from the store is preferred, with the local rules as the
            // fallback. setCurrentPreset takes its own reference, so both local ones can be
            // released afterwards.
            setCurrentPreset(stored ? stored : rules);
            if (stored) stored->Release();
            // The new preset gets its entry only through the refill, so selecting it has to come
            // second.
            fillPresets();
            selectPreset(mCurrentPreset->mStyleUuid, false);
            setCommandEnabled(SXExportStyleCommands::remove(), true);
        } else if (mCurrentPreset) {
            selectPreset(mCurrentPreset->mStyleUuid, false);
        }
        rules->Release();
    } else if (text == SXExportStyleCommands::remove()) {
        deletePresetFlow();
    } else {
        // The blank entry: no preset, default rules.
        setCommandEnabled(SXExportStyleCommands::update(), false);
        setCommandEnabled(SXExportStyleCommands::rename(), false);
        // Cleared before the defaults are loaded: a textChanged raised by setPattern then finds no
        // current preset, and refreshModifiedMark returns at once instead of writing the default
        // pattern into the preset being left.
        setCurrentPreset(nullptr);
        SXRenameRules* defaults = new SXRenameRules();
        setRenameRules(defaults);
        defaults->Release();
    }
    mPresetsComboBox->blockSignals(blocked);
}

// ---- edits

void SXRenameWidget::onTextChanged() {
    // The mark, the start number row and the example are updated before the signal goes out, so a
    // listener that reads the widget finds them matching the new text.
    refreshModifiedMark();
    updateStartNumberVisibility();
    showExample(getPattern());
    emit paramsChanged();
}

void SXRenameWidget::onExtensionChanged(int) {
    refreshModifiedMark();
    showExample(getPattern());
    emit paramsChanged();
}

// The modified mark is not recomputed here, in keeping with updateCurrentPreset, which does not
// save the start number to a preset.
void SXRenameWidget::onStartSeqChanged(const QString&) {
    showExample(getPattern());
    emit paramsChanged();
}

void SXRenameWidget::onAddToken() {
    QMenu* menu = SXRenameEngine::createTokenMenu(this);
    QAction* chosen = menuRunner() ? menuRunner()(menu, QCursor::pos()) : menu->exec(QCursor::pos());
    // The key is read while the menu still exists, because the chosen action belongs to it. A
    // dismissed menu gives a null action, hence an empty key, and the pattern stays as it was.
    const QString key = SXRenameEngine::tokenKeyOfAction(chosen);
    menu->deleteLater();
    if (key.isEmpty()) return;
    QTextCursor at = mNameEdit->rememberedCursor();
    // Without a remembered position the token goes to the start of the text, which is where a new
    // cursor on the document stands.
    if (at.isNull()) at = QTextCursor(mNameEdit->document());
    mNameEdit->insertToken(at, SXRenameEngine::tokenDisplayName(key), key);
    mNameEdit->setFocus();
}

// Replaces the key of a token already in the pattern. The point goes straight to QMenu::exec, so
// it has to be in global coordinates. Without token data the menu still opens, but the choice has
// no effect.
void SXRenameWidget::onTokenMenuClicked(QPoint point, TessolTokenBoxUserData* data) {
    QMenu* menu = SXRenameEngine::createTokenMenu(this);
    QAction* chosen = menuRunner() ? menuRunner()(menu, point) : menu->exec(point);
    const QString key = SXRenameEngine::tokenKeyOfAction(chosen);
    menu->deleteLater();
    if (key.isEmpty() || !data) return;
    data->setKey(key);
    data->setDisplayName(SXRenameEngine::tokenDisplayName(key));
    // The new key was written to the token's data object and not typed into the text, so the
    // example and the signal are triggered directly.
    showExample(getPattern());
    emit paramsChanged();
}

#include "moc_SXRenameWidget.cpp"
