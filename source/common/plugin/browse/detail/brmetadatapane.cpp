/*
 * Fills the metadata pane's fields from the controller and turns finished edits into metadata
 * changes on the target photos. The table mRows ties a widget to its edit type and to the getter
 * of its text: updateUI walks it to fill the fields, and commitField uses the types to send an
 * edit. A filled field also remembers its text as a property, which is how an edit is told from
 * text left alone. mBusy lets one commit run at a time. Presets go another way: applyPreset merges
 * one and pushes it as a single undo command. The pane follows the controller's updates only after
 * setController has connected it.
 */
#include "brmetadatapane.h"

#include <QButtonGroup>
#include <QCompleter>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QLocale>
#include <QMessageBox>
#include <QShowEvent>

#include "brcontroller.h"
#include "breditmetadatamsg.h"
#include "brgridcontroller.h"
#include "brmetadatapaneform.h"
#include "brmetadatapresets.h"
#include "brplugin.h"
#include "brundocmdeditbulkmetadata.h"
#include "brundocmdeditmetadata.h"
#include "brutils.h"
#include "sxsettings.h"
#include "VXCoreStyleDialogs.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreMetadataModel.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXQtLocationUtils.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolFormControls.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

// Name of the dynamic property in which setFieldText keeps the text a field was filled with.
// textChanged, restoreFieldText and the keyword commit read it back.
constexpr const char* kOriginalText = "original_text";
// The controller shows altitudes in feet with this factor where the locale
// is not metric.
constexpr double kFeetPerMetre = 3.28084;

// The free functions here have no tr() of their own, so they look up their texts in the pane's
// translation context.
QString paneTr(const char* text, const char* comment = nullptr) {
    return QCoreApplication::translate("BRMetaDataPane", text, comment);
}

// The marker is translated, and it is recognised by comparing whole strings. A getter's text
// therefore counts as mixed only if it equals this text in the current language.
QString mixedMarker() {
    return paneTr("<Mixed>");
}

// What a field may show of a text read from a file: control characters
// (a camera's NUL padding, escape sequences in a maker's comment) are
// dropped; a line break becomes a blank in a one-line field and stays in a
// text edit; tabs become blanks.
QString displayText(const QString& value, bool multiLine) {
    // "a", CR, LF, "b" becomes "a", LF, "b" in a text edit, where the CR is dropped. In a one-line
    // field CR and LF each turn into a blank, so two blanks stand between the letters.
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        if (c == QLatin1Char('\n') && multiLine) {
            out += c;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t')) {
            if (!(multiLine && c == QLatin1Char('\r'))) out += QLatin1Char(' ');
        } else if (c.category() == QChar::Other_Control || c == QChar(0x2028) || c == QChar(0x2029)) {
            continue;
        } else {
            out += c;
        }
    }
    return out;
}

QString fieldText(const QWidget* field) {
    if (const auto* line = qobject_cast<const QLineEdit*>(field)) return line->text();
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(field)) return text->toPlainText();
    return QString();
}

// Changed: the text differs from what the field was filled with. An empty
// field over the "<Mixed>" marker is unchanged: it shows the marker as
// placeholder, and leaving it without typing must not clear that field on
// every photo.
bool textChanged(const QWidget* field, const QString& text) {
    // A field that was never filled has no such property and compares against an empty text. That
    // is the case for the add-keyword field, where anything typed counts as a change.
    const QString original = field->property(kOriginalText).toString();
    if (text.isEmpty() && original == mixedMarker()) return false;
    return text != original;
}

} // namespace

BRMetaDataPane::BRMetaDataPane(BRController* controller, QWidget* parent)
    : TessolPaneControlsWidget(parent), mController(controller), mUi(std::make_unique<Ui::BRMetaDataPane>()) {
    mUi->setupUi(this);
    setPaneID(QStringLiteral("browse.metadata"));

    // Takes the preset's values from one photo, the grid's most selected one if there is a grid
    // and the controller's otherwise. The identifier is emptied first, so a failure does not leave
    // an old one behind.
    mSaveNewPreset = [this](std::string& identifier) -> VXResult {
        identifier.clear();
        if (!mController) return kVXErrNullObject;
        BRGridController* grid = mController->gridController();
        const VXExploreKey key = grid ? grid->mostSelectedKey() : mController->mostSelectedKey();
        QString id;
        const VXResult err = mController->saveMetadataPreset(key, &id);
        identifier = id.toStdString();
        return err;
    };

    mChoosePresetToDelete = [this](const std::vector<VXNDPresetWrapper*>& offered) {
        return VXCoreDeleteStyleDialog::chooseStyle(presetDialogParent(), offered, tr("Preset"), false);
    };

    Ui::BRMetaDataPane& ui = *mUi;
    using C = BRController;
    // Wraps a const getter without arguments that returns a QString, so that a row can hold it and
    // call it on whichever controller is set at the time.
    auto text = [](QString (C::*getter)() const) { return [getter](C* c) { return (c->*getter)(); }; };
    // The fields in tab order: edit type, committed, the text they show.
    mRows = {
        {ui.mAuthorEdit, 5, true, text(&C::creator)},
        {ui.mDescriptionText, 16, true, text(&C::description)},
        {ui.mAddKeywordEdit, 0, true, nullptr},
        {ui.mKeywordsText, 2, true, text(&C::keywords)},
        {ui.mEXIFCaptureDateEdit, 27, false, text(&C::captureDateText)},
        {ui.mUserCommentEdit, 3, true, text(&C::userComments)},
        {ui.mGpsEdit, 4, true, text(&C::gps)},
        {ui.mCreatorEdit, 5, true, text(&C::creator)},
        {ui.mJobTitleEdit, 6, true, text(&C::jobTitle)},
        {ui.mContactAddressEdit, 7, true, text(&C::contactAddress)},
        {ui.mContactCityEdit, 8, true, text(&C::contactCity)},
        {ui.mContactStateEdit, 9, true, text(&C::contactState)},
        {ui.mContactPostalCodeEdit, 10, true, text(&C::contactPostalCode)},
        {ui.mContactCountryEdit, 11, true, text(&C::contactCountry)},
        {ui.mContactPhoneEdit, 12, true, text(&C::contactPhone)},
        {ui.mContactEmailEdit, 13, true, text(&C::contactEmail)},
        {ui.mContactWebsiteEdit, 14, true, text(&C::contactWebsite)},
        {ui.mHeadlineEdit, 15, true, text(&C::headline)},
        {ui.mSubjectCodeEdit, 17, true, text(&C::subjectCode)},
        {ui.mDescriptionWriterEdit, 18, true, text(&C::descriptionWriter)},
        {ui.mIPTCCaptureDateEdit, 27, false, text(&C::captureDateText)},
        {ui.mIntellectualGenreEdit, 19, true, text(&C::intellectualGenre)},
        {ui.mSceneCodeEdit, 20, true, text(&C::sceneCode)},
        {ui.mSublocationEdit, 21, true, text(&C::sublocation)},
        {ui.mLocationCityEdit, 22, true, text(&C::locationCity)},
        {ui.mLocationStateProvinceEdit, 23, true, text(&C::locationState)},
        {ui.mLocationCountryEdit, 29, true, text(&C::locationCountry)},
        {ui.mTitleEdit, 33, true, text(&C::title)},
        {ui.mJobIdentifierEdit, 34, true, text(&C::jobIdentifier)},
        {ui.mInstructionsEdit, 35, true, text(&C::instructions)},
        {ui.mCreditlineEdit, 36, true, text(&C::creditLine)},
        {ui.mSourceEdit, 37, true, text(&C::source)},
        {ui.mCopyrightEdit, 38, true, text(&C::copyright)},
        {ui.mUsageTermsEdit, 39, true, text(&C::usageTerms)},
        {ui.mCopyrightUrlEdit, 40, true, text(&C::copyrightURL)},
        {ui.mLocationSublocationEdit, 21, true, text(&C::sublocation)},
        {ui.mLocationLocationCityEdit, 22, true, text(&C::locationCity)},
        {ui.mLocationLocationStateProvinceEdit, 23, true, text(&C::locationState)},
        {ui.mLocationLocationCountryEdit, 29, true, text(&C::locationCountry)},
        {ui.mLocationAltitudeEdit, 31, true, text(&C::altitude)},
        {ui.mLocationDirectionEdit, 32, true, text(&C::gpsDirection)},
        {ui.mLocationGpsEdit, 4, true, text(&C::gps)},
        // Read-only fields outside the tab order.
        {ui.mFileNameEdit, -1, false, text(&C::metadataTitle)},
        {ui.mDimensionsEdit, -1, false, text(&C::dimensions)},
        {ui.mColorSpaceEdit, -1, false, [](C* c) { return c->colorProfile(); }},
        {ui.mExposureEdit, -1, false, text(&C::exposure)},
        {ui.mISOEdit, -1, false, text(&C::iso)},
        {ui.mExposureBiasEdit, -1, false, text(&C::exposureBias)},
        {ui.mFocalLengthEdit, -1, false, text(&C::focalLength)},
        {ui.mModelEdit, -1, false, text(&C::model)},
        {ui.mLensEdit, -1, false, text(&C::lens)},
        {ui.mExposureProgramEdit, -1, false, text(&C::exposureProgram)},
        {ui.mFlashModeEdit, -1, false, text(&C::flash)},
        {ui.mMeteringModeEdit, -1, false, text(&C::meteringMode)},
        {ui.mWhiteBalanceEdit, -1, false, text(&C::whiteBalance)},
        {ui.mFocusDistanceEdit, -1, false, text(&C::focusDistance)},
    };
    // The order of the rows is the tab order, so moving a row in the table moves the field for the
    // keyboard too. Several widgets may share a type, as the two GPS fields do with 4; an edit in
    // either one changes the same metadata. Rows with a negative type get no entry in mFieldTypes,
    // and commitField turns such fields away.
    QList<QWidget*> tabOrder;
    for (const FieldRow& row : mRows) {
        if (row.type < 0) continue;
        mFieldTypes.insert(row.widget, row.type);
        tabOrder.append(row.widget);
    }
    setTabFocusList(tabOrder);
    // No row of the table fills the speed field, so it stays out of sight together with its label.
    ui.mLocationSpeedLabel->hide();
    ui.mLocationSpeedEdit->hide();

    // Keyword completion over the catalog's keywords, matching anywhere
    // and ignoring case.
    mCompleter = attachKeywordCompleter(ui.mAddKeywordEdit, &mAutocompleteModel);
    connect(mCompleter, QOverload<const QString&>::of(&QCompleter::activated), this,
            &BRMetaDataPane::onAutocompleteActivate);
    ui.mAddKeywordEdit->setCompleter(mCompleter);
    ui.mAddKeywordEdit->installEventFilter(this);

    for (TessolLineEdit* edit : {ui.mUserCommentEdit,
                                 ui.mCreatorEdit,
                                 ui.mJobTitleEdit,
                                 ui.mContactAddressEdit,
                                 ui.mContactCityEdit,
                                 ui.mContactStateEdit,
                                 ui.mContactCountryEdit,
                                 ui.mContactPhoneEdit,
                                 ui.mContactEmailEdit,
                                 ui.mContactWebsiteEdit,
                                 ui.mHeadlineEdit,
                                 ui.mDescriptionWriterEdit,
                                 ui.mSublocationEdit,
                                 ui.mLocationCityEdit,
                                 ui.mLocationStateProvinceEdit,
                                 ui.mLocationCountryEdit,
                                 ui.mTitleEdit,
                                 ui.mJobIdentifierEdit,
                                 ui.mInstructionsEdit,
                                 ui.mCreditlineEdit,
                                 ui.mSourceEdit,
                                 ui.mCopyrightEdit,
                                 ui.mUsageTermsEdit,
                                 ui.mCopyrightUrlEdit,
                                 ui.mLocationSublocationEdit,
                                 ui.mLocationLocationCityEdit,
                                 ui.mLocationLocationStateProvinceEdit,
                                 ui.mLocationLocationCountryEdit,
                                 ui.mLocationAltitudeEdit,
                                 ui.mLocationDirectionEdit})
        edit->setIgnoreLocaleSeparator(false);

    connect(ui.mMetaDataButtonGroup, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
            &BRMetaDataPane::onShowMetaButtonClicked);
    for (const FieldRow& row : mRows) {
        // The capture dates have a type and a place in the tab order but do not commit, so they
        // get no connection here.
        if (!row.commits) continue;
        if (auto* line = qobject_cast<QLineEdit*>(row.widget))
            connect(line, &QLineEdit::editingFinished, this, &BRMetaDataPane::onEditingFinished);
        else if (auto* textEdit = qobject_cast<TessolTextEdit*>(row.widget))
            connect(textEdit, &TessolTextEdit::editingFinished, this, &BRMetaDataPane::onEditingFinished);
    }
    ui.mDescriptionText->setAcceptEnterKey(true);
    mGpsValidator = new TessolGPSValidator(this);
    // The filter catches the moment the field loses focus, which is where unreadable coordinates
    // are reported. textEdited comes only from the user's typing, so filling the field does not
    // start the check.
    for (TessolLineEdit* gps : {ui.mGpsEdit, ui.mLocationGpsEdit}) {
        connect(gps, &QLineEdit::textEdited, this, &BRMetaDataPane::onGPSTextEdited);
        gps->installEventFilter(this);
    }

    // The combo is filled before its signal is connected; otherwise filling it could look like the
    // user choosing a preset and start applying it.
    fillPresetsCombo(ui.mPresetsComboBox);
    connect(ui.mPresetsComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &BRMetaDataPane::onMetadataPresetChanged);
    // Queued, so the combo is refilled from the event loop after the emitting code has returned,
    // and not while that code may still be working with its entries.
    connect(this, &BRMetaDataPane::refreshPresets, this, &BRMetaDataPane::onRefreshPresets,
            Qt::QueuedConnection);
    updateUI();
}

BRMetaDataPane::~BRMetaDataPane() {
    // The completer lets go of the model before the model is deleted, as it would otherwise keep a
    // pointer to it.
    if (mCompleter) mCompleter->setModel(nullptr);
    delete mAutocompleteModel;
    mAutocompleteModel = nullptr;
    // eventFilter reads mUi, which goes away right after this body while the child widgets still
    // live until the base class destructor. The filters have to come off while mUi is there.
    mUi->mGpsEdit->removeEventFilter(this);
    mUi->mLocationGpsEdit->removeEventFilter(this);
    mUi->mAddKeywordEdit->removeEventFilter(this);
}

// Disconnects the old controller before connecting the new one, so passing the same controller
// twice does not make updateUI run twice per update. Null is allowed and leaves an empty, disabled
// pane. The constructor stores a controller without connecting it, so this call is needed even for
// that same one.
void BRMetaDataPane::setController(BRController* controller) {
    if (mController) {
        disconnect(mController, &BRController::updateMetaDataPane, this, &BRMetaDataPane::updateUI);
        disconnect(this, &TessolPaneControlsWidget::expandedChanged, mController,
                   &BRController::setMetaDataPaneExpanded);
    }
    mController = controller;
    SXSettings* settings = SXSettings::sharedInstance();
    const bool exif = settings && settings->browseExifPaneVisible();
    const bool iptc = settings && settings->browseIptcPaneVisible();
    const bool location = settings && settings->browseLocationPaneVisible();
    // The group is exclusive: the first checked wins as shown.
    if (exif)
        mUi->mExifButton->setChecked(true);
    else if (iptc)
        mUi->mIptcButton->setChecked(true);
    else if (location)
        mUi->mLocationButton->setChecked(true);
    else
        mUi->mNoneButton->setChecked(true);
    if (!mController) {
        // Nothing to show or to edit without a controller.
        updateUI();
        return;
    }
    connect(mController, &BRController::updateMetaDataPane, this, &BRMetaDataPane::updateUI);
    connect(this, &TessolPaneControlsWidget::expandedChanged, mController,
            &BRController::setMetaDataPaneExpanded);
    updateSectionVisibility();
    updateUI();
}

void BRMetaDataPane::refreshPresetsCombo() {
    fillPresetsCombo(mUi->mPresetsComboBox);
}

void BRMetaDataPane::onRefreshPresets() {
    refreshPresetsCombo();
}

// ---- Showing values ---------------------------------------------------------------

void BRMetaDataPane::setFieldText(QWidget* field, const QString& value) {
    if (!field) return;
    // Without the blocker, filling a field would send its change signals as if the user had typed.
    const QSignalBlocker block(field);
    auto* line = qobject_cast<QLineEdit*>(field);
    auto* text = qobject_cast<QPlainTextEdit*>(field);
    const QString shown = displayText(value, text != nullptr);
    if (line) {
        line->setText(QString());
        line->setPlaceholderText(QString());
    } else if (text) {
        text->setPlainText(QString());
        text->setPlaceholderText(QString());
    }
    field->setToolTip(QString());
    // The field remembers what it shows, so a text the user leaves alone
    // is never committed as an edit.
    field->setProperty(kOriginalText, shown);
    // The marker goes into the placeholder and the text stays empty. Typing then starts from
    // nothing, and textChanged can tell an untouched field from an edited one.
    if (shown == mixedMarker()) {
        if (line) line->setPlaceholderText(shown);
        if (text) text->setPlaceholderText(shown);
        return;
    }
    field->setToolTip(shown);
    if (line) {
        line->setText(shown);
        // Shows the start of a text that is longer than the field; setText alone leaves the cursor
        // at the end.
        line->setCursorPosition(0);
    } else if (text) {
        text->setPlainText(shown);
    }
}

// Puts back what setFieldText showed last, including the marker as placeholder. After that
// textChanged is false, so a following editingFinished commits nothing.
void BRMetaDataPane::restoreFieldText(QLineEdit* field) {
    if (!field) return;
    const QSignalBlocker block(field);
    const QString original = field->property(kOriginalText).toString();
    if (original == mixedMarker()) {
        field->setText(QString());
        field->setPlaceholderText(original);
    } else {
        field->setText(original);
        field->setCursorPosition(0);
    }
}

bool BRMetaDataPane::isFieldTextChanged(QLineEdit* field, const QString& text) const {
    return field && textChanged(field, text);
}

// Refills the fields from the controller and resets the text each one remembers. Something typed
// but not yet committed is lost. With no controller or no metadata the fields are emptied as well,
// so values of the previous photo cannot stay behind.
void BRMetaDataPane::updateUI() {
    const bool enabled = mController && mController->hasMetadata();
    for (QWidget* area : {mUi->mInfoWidget, mUi->mExifWidget, mUi->mIptcWidget, mUi->mLocationWidget})
        area->setEnabled(enabled);
    if (enabled)
        selectPreset(mUi->mPresetsComboBox, appliedPresetId(), true);
    else
        mUi->mPresetsComboBox->setCurrentIndexAndBlockSignals(0);
    // The add-keyword field has no getter and is skipped here; it is simply cleared below.
    for (const FieldRow& row : mRows)
        if (row.text) setFieldText(row.widget, enabled ? row.text(mController) : QString());
    const QSignalBlocker block(mUi->mAddKeywordEdit);
    mUi->mAddKeywordEdit->clear();
}

// Shows values straight from a properties object, without asking the controller. Apart from the
// keywords, which are written even when empty, an empty value leaves its field as it was.
void BRMetaDataPane::showMetadata(const VXExploreMetadataProperties& m, bool) {
    Ui::BRMetaDataPane& ui = *mUi;
    setFieldText(ui.mKeywordsText, BRUtils::keywordsText(m));
    const std::pair<QWidget*, const QString*> texts[] = {
        {ui.mDescriptionText, &m.description},
        {ui.mGpsEdit, &m.gps},
        {ui.mUserCommentEdit, &m.userComments},
        {ui.mJobTitleEdit, &m.jobTitle},
        {ui.mContactAddressEdit, &m.contactAddress},
        {ui.mContactCityEdit, &m.contactCity},
        {ui.mContactStateEdit, &m.contactState},
        {ui.mContactPostalCodeEdit, &m.contactPostalCode},
        {ui.mContactCountryEdit, &m.contactCountry},
        {ui.mContactPhoneEdit, &m.contactPhone},
        {ui.mContactEmailEdit, &m.contactEmail},
        {ui.mContactWebsiteEdit, &m.contactWebsite},
        {ui.mHeadlineEdit, &m.headline},
        {ui.mSubjectCodeEdit, &m.subjectCode},
        {ui.mDescriptionWriterEdit, &m.descriptionWriter},
        {ui.mIntellectualGenreEdit, &m.intellectualGenre},
        {ui.mSceneCodeEdit, &m.sceneCode},
        {ui.mSublocationEdit, &m.sublocation},
        {ui.mLocationCityEdit, &m.locationCity},
        {ui.mLocationStateProvinceEdit, &m.locationState},
        {ui.mLocationCountryEdit, &m.locationCountry},
        {ui.mTitleEdit, &m.title},
        {ui.mJobIdentifierEdit, &m.jobIdentifier},
        {ui.mInstructionsEdit, &m.instructions},
        {ui.mCreditlineEdit, &m.creditLine},
        {ui.mSourceEdit, &m.source},
        {ui.mCopyrightEdit, &m.copyright},
        {ui.mCopyrightUrlEdit, &m.copyrightURL},
        {ui.mUsageTermsEdit, &m.usageTerms},
    };
    for (const auto& [field, value] : texts)
        if (!value->isEmpty()) setFieldText(field, *value);
    if (!m.artists.isEmpty())
        setFieldText(ui.mCreatorEdit, m.artists.join(paneTr(", ", "artists separator")));
}

// ---- Committing ---------------------------------------------------------------------

void BRMetaDataPane::onEditingFinished() {
    // One slot serves all committing fields, so the field is found through sender(). Called
    // directly and not through a signal, it gets null and commitField returns at once.
    commitField(qobject_cast<QWidget*>(sender()));
}

// Takes a field's text through four stages: skip it if unchanged, check and convert it by kind of
// field, look up the edit type, and send it to the target photos. When the controller reports the
// edit as done, the selected preset is checked for a difference.
void BRMetaDataPane::commitField(QWidget* field) {
    if (!field || !mController) return;
    // A nested event loop (a message box, the controller's confirmation)
    // lets other fields finish their edit meanwhile; those are dropped.
    if (!mBusy.testAndSetOrdered(0, 1)) return;
    // Sets mBusy free on every way out of the method, and there are many. A flag left at 1 would
    // make the pane drop all later edits without a word.
    struct Release {
        QAtomicInt& busy;
        ~Release() { busy.storeRelease(0); }
    } release{mBusy};

    // A keyword was just taken from the completer and its queued clean-up has not run yet. Text
    // still in the field must not be committed a second time.
    if (field == mUi->mAddKeywordEdit && mKeywordChosen) return;
    const QString text = fieldText(field);
    if (!textChanged(field, text)) return;
    // The field now holds text of its own, so "<Mixed>" must not show up again if that text is
    // removed.
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->setPlaceholderText(QString());
    else if (auto* edit = qobject_cast<QPlainTextEdit*>(field))
        edit->setPlaceholderText(QString());

    Ui::BRMetaDataPane& ui = *mUi;
    QString value = text;
    // The text is validated first and then brought to its normalized form; that form, and not what
    // was typed, goes to the photos. Text that fails either step stays in the field and nothing is
    // written.
    if (field == ui.mGpsEdit || field == ui.mLocationGpsEdit) {
        QString normalized;
        // Unreadable coordinates are reported when the field is left.
        if (!mGpsValidator || !mGpsValidator->validate(text) ||
            VXQtLocationUtils::getNormalizedGpsString(text, normalized) != kVXNoErr)
            return;
        value = normalized;
    } else if (field == ui.mAddKeywordEdit) {
        value = cleanKeywordEntry(text);
        // Input from which the clean-up leaves nothing adds no keyword.
        if (value.isEmpty()) return;
    } else if (field == ui.mLocationAltitudeEdit) {
        QString out;
        if (!VXQtLocationUtils::altitudeTextToValue(text, out)) {
            // The message box runs an event loop of its own while mBusy is held, so another field
            // that finishes its edit meanwhile is not committed. The old text is put back after
            // the box closes.
            showEditMessage(paneTr("GPS altitude must be a value between -99999.0 to 99999.0"));
            restoreFieldText(ui.mLocationAltitudeEdit);
            return;
        }
        const QChar point = QLocale().decimalPoint();
        if (point != QLatin1Char('.')) out.replace(point, QLatin1Char('.'));
        // The field shows feet where the locale is not metric; the photo
        // keeps metres.
        if (QLocale().measurementSystem() != QLocale::MetricSystem) {
            // 5000 feet divided by 3.28084 gives "1524.00". The loop takes off the zeros and stops
            // at the point, leaving "1524.", and the last step removes the point. With two
            // decimals there is always a point to stop at, so zeros of the whole number are not
            // touched: 100.00 ends as 100. 10 feet become 3.05.
            QString metres = QString::number(out.toDouble() / kFeetPerMetre, 'f', 2);
            while (metres.endsWith(QLatin1Char('0')))
                metres.chop(1);
            if (metres.endsWith(QLatin1Char('.'))) metres.chop(1);
            out = metres;
        }
        value = out;
    } else if (field == ui.mLocationDirectionEdit) {
        QString out;
        // On success out holds the converted direction, which replaces the typed text in the edit.
        if (!VXQtLocationUtils::directionTextToValue(text, out)) {
            showEditMessage(
                paneTr("GPS direction must be in degrees (0-360), a compass direction ('North-East') or "
                       "an abbreviated compass direction ('NE')."));
            restoreFieldText(ui.mLocationDirectionEdit);
            return;
        }
        value = out;
    }
    const int type = mFieldTypes.value(field, -1);
    if (type < 0) return;
    // With one photo the field shows its complete list, so the typed text can replace that list as
    // a whole. With several it is turned into removals and additions.
    if (field == ui.mKeywordsText && mController->targetKeys(false, true).size() > 1) {
        // The text shows only the keywords all the photos share; setting it
        // as their list would drop every keyword the others have.
        if (commitKeywordChanges(field->property(kOriginalText).toString(), text)) markPresetIfModified();
        return;
    }
    if (mController->editMetadataFieldOfTargets(type, value)) markPresetIfModified();
}

// Compares the list the field showed with the list typed and edits only the difference. With Beach
// and Sea shown and Beach and Sun typed, Sea is removed and Sun added, while keywords that only
// some of the photos have stay. The result is true when the edits were made.
bool BRMetaDataPane::commitKeywordChanges(const QString& before, const QString& after) {
    // Over "<Mixed>" the photos share no list: what is typed is added.
    const QStringList shown =
        before == mixedMarker() ? QStringList() : BREditMetaDataMsg::splitListText(before);
    const QStringList typed = BREditMetaDataMsg::splitListText(after);
    QStringList removed, added;
    // The comparison is by exact text, so changing beach to Beach removes one keyword and adds
    // another.
    for (const QString& k : shown)
        if (!typed.contains(k)) removed << k;
    for (const QString& k : typed)
        if (!shown.contains(k)) added << k;
    if (removed.isEmpty() && added.isEmpty()) {
        // Only the order or the blanks changed.
        setFieldText(mUi->mKeywordsText, before);
        return false;
    }
    // The user is asked once for both halves, before anything is written. A refusal refills the
    // whole pane, which also drops the typed list.
    const QList<VXExploreKey> keys = mController->targetKeys(false, true);
    if (!mController->confirmMetadataChange(keys)) {
        updateUI();
        return false;
    }
    BRPlugin* plugin = BRPlugin::existingInstance();
    KMFUndoStack* stack = plugin ? plugin->undoStack() : nullptr;
    // The macro is needed only when there are two edits to join. The same condition guards
    // endMacro, so each beginMacro gets its end, also when the removal fails.
    const bool both = !removed.isEmpty() && !added.isEmpty();
    // Both halves are one step: the browse stack keeps one.
    if (both && stack) stack->beginMacro(paneTr("Edit Metadata"));
    bool done = true;
    if (!removed.isEmpty())
        done = mController->editMetadataField(kVXMetadataEditKeywordsRemove, removed, keys, true);
    // A failed removal stops the addition, so the photos do not end up with the new keywords next
    // to the ones that should have gone.
    if (done && !added.isEmpty())
        done = mController->editMetadataField(kVXMetadataEditKeywordsAdd, added, keys, true);
    if (both && stack) stack->endMacro();
    return done;
}

// Marks the combo's current entry as modified when the metadata now shown differs from the stored
// preset. Nothing happens if the entry has no id or the controller has no shared metadata to
// compare.
void BRMetaDataPane::markPresetIfModified() {
    TessolComboBox* combo = mUi->mPresetsComboBox;
    const std::string id = BRMetaDataPresets::currentPresetId(combo);
    if (id.empty() || !mController) return;
    const std::optional<VXExploreMetadataProperties> shown = currentMetadata();
    if (!shown) return;
    BRMetaDataPresets presets;
    if (presets.presetDiffers(QByteArray::fromStdString(id), *shown, true))
        BRMetaDataPresets::markModified(combo, combo->currentIndex(), true);
}

void BRMetaDataPane::onAutocompleteActivate(const QString&) {
    // Taken by hand here and set free at the end. An early return added in between has to release
    // it too, or no field could commit any more.
    if (!mBusy.testAndSetOrdered(0, 1)) return;
    const QString keyword = cleanKeywordEntry(mUi->mAddKeywordEdit->text());
    // 0 is the edit type that the table gives the add-keyword field, so this takes the same path
    // as a typed keyword.
    if (!keyword.isEmpty() && mController && mController->editMetadataFieldOfTargets(0, keyword))
        markPresetIfModified();
    {
        // The completer writes the chosen text after this signal; the
        // field is emptied once it has.
        const QSignalBlocker block(mUi->mAddKeywordEdit);
        mUi->mAddKeywordEdit->clear();
    }
    // Stays set until the queued call runs from the event loop. Until then commitField ignores the
    // add-keyword field, so an editingFinished from the same key press does not add the keyword
    // again.
    mKeywordChosen = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            mKeywordChosen = false;
            const QSignalBlocker block(mUi->mAddKeywordEdit);
            mUi->mAddKeywordEdit->clear();
        },
        Qt::QueuedConnection);
    mBusy.storeRelease(0);
}

QWidget* BRMetaDataPane::parentForMessages() const {
    // Prefers the window the user is working in, with the host's main window as the fallback. The
    // result may be null, and the message box then has no parent.
    if (TessolMainWindow* window = TessolMainWindow::activeWindow()) return window;
    return mController && mController->host() ? mController->host()->mainWindow() : nullptr;
}

void BRMetaDataPane::showEditMessage(const QString& text) {
    TessolMessageBox box(parentForMessages());
    box.setWindowTitle(paneTr("Edit Metadata"));
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

// ---- GPS text --------------------------------------------------------------------

void BRMetaDataPane::onGPSTextEdited(const QString& text) {
    // Only logs. The text is left alone while the user types, since half a coordinate is rarely
    // valid; the error is shown when the focus leaves.
    if (!mGpsValidator || !mGpsValidator->validate(text))
        VXLog("GPS format is not recognized \"%s\"", text.toLocal8Bit().constData());
}

bool BRMetaDataPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mUi->mAddKeywordEdit && event->type() == QEvent::FocusIn) {
        // Keywords added elsewhere since the pane was made are offered too.
        if (mAutocompleteModel) mAutocompleteModel->refresh();
    }
    if ((watched == mUi->mGpsEdit || watched == mUi->mLocationGpsEdit) && event->type() == QEvent::FocusOut) {
        // Only leaving by mouse, Tab or Backtab counts. When another window becomes active or a
        // popup opens, the reason is a different one, and unfinished coordinates stay in the field
        // without a message.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
            reason == Qt::BacktabFocusReason) {
            auto* field = static_cast<QLineEdit*>(watched);
            // An event filter runs before the field's own focus handling. The old text is
            // therefore back by the time the field reports editingFinished, and commitField finds
            // nothing changed.
            if (textChanged(field, field->text()) &&
                (!mGpsValidator || !mGpsValidator->validate(field->text()))) {
                if (mController) mController->showGpsFormatError();
                restoreFieldText(field);
            }
        }
    }
    // The event is passed on in every case, so the fields still do their normal focus work.
    return TessolPaneControlsWidget::eventFilter(watched, event);
}

// ---- Sections ---------------------------------------------------------------------

void BRMetaDataPane::onShowMetaButtonClicked(QAbstractButton* button) {
    // The controller gets all three flags first, with at most one of them true. The sections
    // themselves follow later in updateSectionVisibility, which runs when the posted show event
    // arrives.
    if (!mController) return;
    mController->setExifPaneVisible(button == mUi->mExifButton);
    mController->setIptcPaneVisible(button == mUi->mIptcButton);
    mController->setLocationPaneVisible(button == mUi->mLocationButton);
    // Posting returns at once and the event is handled from the event loop, which then owns and
    // deletes it. A hidden pane needs none, since showing it sends a show event anyway.
    if (isVisible()) QCoreApplication::postEvent(this, new QShowEvent(), Qt::NormalEventPriority);
}

void BRMetaDataPane::showEvent(QShowEvent* event) {
    TessolPaneControlsWidget::showEvent(event);
    updateSectionVisibility();
}

void BRMetaDataPane::updateSectionVisibility() {
    // A hidden pane is left as it is; showEvent calls this again when the pane appears.
    if (!isVisible()) return;
    SXSettings* settings = SXSettings::sharedInstance();
    // More than one flag may be set in the settings. The order is EXIF, IPTC, location, as for the
    // buttons in setController: with EXIF and location both set, only EXIF is shown.
    const bool exif = settings && settings->browseExifPaneVisible();
    const bool iptc = !exif && settings && settings->browseIptcPaneVisible();
    const bool location = !exif && !iptc && settings && settings->browseLocationPaneVisible();
    const std::pair<QWidget*, bool> sections[] = {
        {mUi->mExifWidget, exif}, {mUi->mIptcWidget, iptc}, {mUi->mLocationWidget, location}};
    // Hidden ones first, so the pane never holds two sections at once.
    for (const auto& [section, shown] : sections)
        if (!shown && !section->isHidden()) section->hide();
    for (const auto& [section, shown] : sections)
        if (shown && section->isHidden()) section->show();
}

// ---- Presets ----------------------------------------------------------------------

void BRMetaDataPane::onMetadataPresetChanged(int index) {
    presetActivated(mUi->mPresetsComboBox, index, true, false);
}

// The id of the preset the photos carry, as the controller reports it; empty without a controller.
std::string BRMetaDataPane::appliedPresetId() {
    return mController ? mController->metadataTemplateGUID().toStdString() : std::string();
}

// Gives no value when the controller has no shared metadata, so callers can tell that apart from
// metadata whose fields are all empty.
std::optional<VXExploreMetadataProperties> BRMetaDataPane::currentMetadata() {
    if (!mController || !mController->hasSharedMetadata()) return std::nullopt;
    return mController->sharedMetadata();
}

// Merges a preset and writes it to all target photos as one undo step. No target photos is a
// success with nothing written. The preset passed in is changed on the way: its keywords are
// normalized and a missing id is filled in.
VXResult BRMetaDataPane::applyPreset(const std::string& identifier, VXExploreMetadataProperties& preset) {
    if (!mController) return VX_LOG_EVENT(kVXErrNullObject);
    const QList<VXExploreKey> keys = mController->targetKeys(false, true);
    if (keys.isEmpty()) return kVXNoErr;
    if (VXExploreService* catalog = VXExploreService::sharedInstance())
        preset.setHierarchicalKeywords(catalog->normalizeKeywordsToMKL(preset.hierarchicalKeywords), false);
    // The photos record the preset by this id, which is also what appliedPresetId reads back to
    // select the combo's entry.
    if (preset.metadataTemplateGUID.empty()) preset.metadataTemplateGUID = identifier;
    VXExploreMetadataProperties merged;
    if (VXResult err = mergePreset(preset, &merged)) {
        // A cancelled merge goes back to the caller as an error code but is not logged as a
        // failure.
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        return err;
    }
    auto* command = new BRUndoCmdEditBulkMetaData(mController, mController->gridController(), keys, merged);
    BRPlugin* plugin = BRPlugin::existingInstance();
    // Folder access is asked for before the command is pushed, and not at all without a plugin. Up
    // to the push the command belongs to this method, so this way out has to delete it.
    if (!plugin || !command->ensureFolderAccess()) {
        // Nothing was written: the caller must not show the preset as
        // applied.
        delete command;
        return VX_LOG_EVENT(plugin ? kVXErrFileWrite : kVXErrNullObject);
    }
    plugin->pushUndoCommand(command);
    // The fields show the merged values at once, without waiting for the controller to announce an
    // update.
    showMetadata(merged, false);
    return kVXNoErr;
}

void BRMetaDataPane::presetDeleted(const std::string& identifier) {
    // Photos that carry another preset, or none, are left alone.
    if (!mController || identifier != appliedPresetId()) return;
    // The photos no longer carry a preset that is gone. This is no step of
    // its own on the undo stack.
    const QList<VXExploreKey> keys = mController->supportedSelectionKeys();
    if (keys.isEmpty()) return;
    // The command lives on the stack of this call and runs directly, without being pushed. The
    // empty text takes the preset's id off the photos, and redo runs only if prepare succeeded.
    BRUndoCmdEditMetaData unlink(mController, mController->gridController(), keys,
                                 BREditMetaDataMsg(kVXMetadataEditTemplate, QString()));
    if (unlink.prepare()) unlink.redo();
}

// Unlike parentForMessages, this goes straight to the host's main window and does not look for the
// active one. It is null without a controller or host.
QWidget* BRMetaDataPane::presetDialogParent() const {
    return mController && mController->host() ? mController->host()->mainWindow() : nullptr;
}

#include "moc_brmetadatapane.cpp"
