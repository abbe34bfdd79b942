// The browse controller's metadata: edits of one field of the selected
// photos (with the several-photos confirmation), keyword drops, reading the
// metadata again from the files, metadata presets, and the record shared by
// the selection with the texts the metadata pane shows from it.

#include "brcontroller.h"
#include "brkeywordcmd.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <memory>

#include "breditmetadatamsg.h"
#include "brgridcontroller.h"
#include "brmapviewcontroller.h"
#include "brmetadatapane.h"
#include "brmetadatapresets.h"
#include "brplugin.h"
#include "brundocmdeditmetadata.h"
#include "brundocmdgetmetadata.h"
#include "brundocmdreadmetadata.h"
#include "brutils.h"
#include "sxsettings.h"
#include "VXCoreStyleDialogs.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXQtUtils.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

// The first number of a text ("-12.3 m" -> -12.3), the locale's decimal
// comma taken as a point; false when it has none.
bool leadingNumber(const QString& text, double* value) {
    // Static, so the pattern is compiled once. The match may start anywhere, and a separator
    // counts only with digits after it: "about 2,8" gives 2.8 and "12." gives 12.
    static const QRegularExpression number(QStringLiteral("[-+]?\\d+(?:[.,]\\d+)?"));
    const QRegularExpressionMatch m = number.match(text);
    // *value is left untouched here, so callers must test the return value before using it.
    if (!m.hasMatch()) return false;
    bool ok = false;
    *value = m.captured().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok;
}

// The compass point of a direction in degrees (0 north, clockwise) with the
// degrees themselves: "135° SE".
QString directionValueToLabel(double degrees) {
    // Clockwise from north in steps of 45 degrees; the index computed below depends on this order.
    // The names are also the source texts for translation.
    static const char* const kPoints[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
    // fmod keeps the sign of its first argument, so -45 stays -45 and needs the added 360 to
    // become 315, which is NW. A value of 405 becomes 45.
    double d = std::fmod(degrees, 360.0);
    if (d < 0) d += 360.0;
    // Adding a half centres each point on its direction: 135 / 45 + 0.5 = 3.5, floor 3, SE. The
    // modulo closes the circle: 350 gives 8.28, floor 8, and 8 % 8 = 0 is N again.
    const int point = int(std::floor(d / 45.0 + 0.5)) % 8;
    // Whole degrees are written without decimals, others with one: 22.5 becomes "22.5° NE" where
    // the locale uses a point.
    return QStringLiteral("%1\u00B0 %2")
        .arg(QLocale().toString(d, 'f', d == std::floor(d) ? 0 : 1))
        .arg(QCoreApplication::translate("BRController", kPoints[point]));
}

// The pixel size as the info panel writes it.
QString formatImageDimensions(int32_t width, int32_t height) {
    // Plain %1 and %2 take the numbers without digit grouping, so 6000 and 4000 give "6000 x 4000"
    // in every locale unless the translation changes the pattern.
    return QCoreApplication::translate("BRController", "%1 x %2").arg(width).arg(height);
}

QString standardProfileName(int32_t code) {
    // Code 0 is taken as "no profile" and never reaches the colour library. A code for which no
    // standard profile can be made also ends in an empty text, not in an error.
    if (code == 0) return QString();
    VXColorProfileOwner profile;
    if (VXColorProfileCreateStandard(uint32_t(code), profile.out()) != kVXNoErr || !profile) return QString();
    return QString::fromStdString(VXColorProfileGetDisplayName(profile.get()));
}

} // namespace

// A metadata edit goes onto the browse undo stack, which runs it. Without
// the stack (no browse plug-in) nothing is done. True only when the edit
// was made: a redo that failed or was cancelled is no success (and the
// stack drops a command that has nothing to undo, so it is not asked
// afterwards).
bool BRController::pushMetadataEdit(BRUndoCmdEditMetaData* command) {
    // Takes ownership of the command in every case, so callers must not touch it after the call.
    BRPlugin* plugin = BRPlugin::existingInstance();
    if (!command->prepare() || !plugin) {
        // Only the missing plug-in is logged here; a command whose prepare refuses is dropped
        // without a log entry of this function.
        if (!plugin) VX_LOG_EVENT(kVXErrNullObject);
        // The command never reached the stack, so nobody else would free it.
        delete command;
        return false;
    }
    // Shared: the command keeps the callback for its later redos.
    auto done = std::make_shared<bool>(false);
    // Must be set before the push, because the push itself runs the edit; a callback set later
    // would miss that run.
    command->setCallbacks([done] { *done = true; }, {});
    plugin->pushUndoCommand(command);
    // Read from the shared flag and not from the command, which the stack may already have
    // deleted.
    return *done;
}

// =====================================================================================
// The shared record
// =====================================================================================

void BRController::setSharedMetadata(const VXExploreMetadataProperties* record) {
    // The record is copied, so the caller's may be a temporary. A null pointer drops the stored
    // one, after which the text getters below return empty strings. The signal follows the change
    // in both cases, so a pane that reads in response sees the new state.
    if (record)
        mSharedMetadata = *record;
    else
        mSharedMetadata.reset();
    emit updateMetaDataPane();
}

void BRController::onUpdateMetaDataInfo(const QList<VXExploreKey>& keys) {
    // A read queued before shutdown finds nothing to read from.
    if (mShuttingDown) return;
    if (keys.isEmpty()) {
        // Nothing is shown for no photo (a record kept from the last
        // selection would be shown as this one's); the views then follow
        // the grid's current photo, which may read its record again.
        loadInfoNavigator(VXExploreKey());
        // Cleared before setSharedMetadata, whose signal can make the pane read the title at once.
        mMetadataTitle.clear();
        setSharedMetadata(nullptr);
        // Comes last, because it may load a record again; the clearing above would wipe that
        // record if it ran afterwards.
        onCurrentKeyChanged();
        return;
    }
    // The info panel shows the selection: what its photos share.
    if (keys.size() > 1)
        loadInfoNavigator(keys);
    else
        loadInfoNavigator(keys.first());
    updateMetaDataInfo(keys);
}

// Title and record are found separately. A single folder gives its name as the title, but it is no
// photo or video, so the list stays empty and the record is cleared.
void BRController::updateMetaDataInfo(const QList<VXExploreKey>& keys) {
    mMetadataTitle.clear();
    if (keys.size() == 1 && keys.first().isValid() && mCatalog) {
        VXExploreBaseItemOwner item;
        if (VX_LOG_EVENT(mCatalog->readCopy(keys.first(), 64, item.out())) == kVXNoErr && item) {
            const int32_t type = item.get()->type();
            // For any other kind of item the title stays empty, as it does when the read fails.
            if (type == kVXExploreItemFolder || type == kVXExploreItemPhoto || type == kVXExploreItemVersion)
                mMetadataTitle = item.get()->name();
        }
    } else if (keys.size() > 1) {
        // Decided by the number of keys alone; the names are not read or compared.
        mMetadataTitle = tr("<Mixed>");
    }
    QList<VXExploreKey> photos;
    // Without a catalog no key can be classified, so the list stays empty and the record is
    // cleared below.
    if (mCatalog)
        for (const VXExploreKey& key : keys)
            if (key.isValid() && (mCatalog->isPhotoAnalog(key) || mCatalog->isVideoAnalog(key)))
                photos.append(key);
    if (photos.isEmpty()) {
        setSharedMetadata(nullptr);
        return;
    }
    // The command hands its record (or none, when no photo could be read)
    // to setSharedMetadata.
    BRUndoCmdGetMetaData command(this, photos);
    // Run directly and not pushed onto the undo stack, since reading metadata changes nothing that
    // could be undone.
    command.redo();
}

// =====================================================================================
// Edits
// =====================================================================================

bool BRController::confirmMetadataChange(const QList<VXExploreKey>& keys) {
    SXSettings* settings = SXSettings::sharedInstance();
    // True without a question for an empty list or a single photo, when there are no settings to
    // consult, and when the user has switched the warning off.
    if (keys.size() <= 1 || !settings || !settings->browseShowEditMultipleMetaDataWarning()) return true;
    TessolMessageBox box(mHost ? mHost->mainWindow() : nullptr);
    box.setWindowTitle(tr("Edit Metadata"));
    box.setText(tr("Change Metadata on all the selected photos?"));
    box.setInformativeText(
        tr("Metadata change will be applied to the %n selected photos.", nullptr, int(keys.size())));
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Ok);
    // Escape, or closing the box, then counts as Cancel, and no photo is changed.
    box.setEscapeButton(QMessageBox::Cancel);
    box.setDontShowMeThisAgain(false);
    const int answer = box.exec();
    // Saved whatever the answer is: ticking the box and choosing Cancel stops this edit, and later
    // edits of several photos are no longer asked about.
    if (box.isDontShowMeThisAgainChecked()) settings->setBrowseShowEditMultipleMetaDataWarning(false);
    return answer != QMessageBox::Cancel;
}

// Writes one field to the given photos and tells whether it was written. A caller that has already
// asked the user passes confirmed as true, so the question does not come twice.
bool BRController::editMetadataField(int32_t type, const QVariant& value, const QList<VXExploreKey>& keys,
                                     bool confirmed) {
    if (keys.isEmpty()) return false;
    // The pane may still show the value just typed; the signal lets it go back to the stored one
    // after a refusal.
    if (!confirmed && !confirmMetadataChange(keys)) {
        emit updateMetaDataPane();
        return false;
    }
    // The new command belongs to pushMetadataEdit from here on, including when it fails.
    if (pushMetadataEdit(
            new BRUndoCmdEditMetaData(this, gridController(), keys, BREditMetaDataMsg(type, value))))
        return true;
    // The pane shows what is stored, not the value that was not written.
    emit updateMetaDataPane();
    return false;
}

bool BRController::editMetadataFieldOfTargets(int32_t type, const QVariant& value) {
    return editMetadataField(type, value, targetKeys(false, true));
}

void BRController::onKeywordDropped(const QString& keyword, const VXExploreKey& target) {
    // Any program can offer the keyword type: the path is checked as the
    // add-keyword dialog checks its levels.
    const QString path = BRKeywordPaths::acceptableDraggedPaths({keyword}).value(0);
    // A rejected keyword leaves an empty list, for which value(0) returns an empty string, so the
    // drop is ignored.
    if (path.isEmpty()) return;
    const QList<VXExploreKey> selection =
        mGridController ? mGridController->supportedSelectionKeys(true) : QList<VXExploreKey>();
    // Dropping on a selected photo tags the whole selection; dropping on another photo tags that
    // one alone. With three photos selected and the drop on a fourth, only the fourth gets the
    // keyword. An invalid target outside the selection changes nothing.
    if (selection.contains(target))
        editMetadataField(kVXMetadataEditKeywordsAdd, path, selection);
    else if (target.isValid())
        editMetadataField(kVXMetadataEditKeywordsAdd, path, {target});
}

void BRController::onReadMetadataFromPhoto() {
    // Logged and reported where it failed.
    readMetadataOfSelection();
}

void BRController::setLocationFromGps() {
    // The place names come from the map view's controller, which looks them
    // up as a background job.
    if (!mMapController) return;
    const QList<VXExploreKey> keys = targetKeys(false, true);
    // Asked here because this change does not go through editMetadataField, which asks for the
    // other fields.
    if (keys.isEmpty() || !confirmMetadataChange(keys)) return;
    VX_LOG_EVENT(mMapController->lookUpPlaceNames(keys));
}

void BRController::showGpsFormatError() {
    BRMetaDataPaneBase::showGpsFormatError(mHost ? mHost->mainWindow() : nullptr);
}

// =====================================================================================
// Metadata presets
// =====================================================================================

void BRController::onSaveMetadataPreset() {
    QString identifier;
    saveMetadataPreset(mostSelectedKey(), &identifier);
}

// Reads the photo's metadata, lets the user build a preset from it, then tags the current targets
// with that preset. Without a valid key, a catalog or a metadata copy it returns kVXNoErr with an
// empty identifier, so success alone does not mean that a preset was saved.
VXResult BRController::saveMetadataPreset(const VXExploreKey& key, QString* identifier) {
    // Cleared first, so that each early return leaves it empty and never with a value from an
    // earlier call.
    if (identifier) identifier->clear();
    if (!key.isValid() || !mCatalog) return kVXNoErr;
    VXExploreBaseItemOwner item;
    if (VXResult err = VX_LOG_EVENT(mCatalog->readCopy(key, 16, item.out()))) return err;
    if (!item) return kVXNoErr;
    VXExploreMetadataCopyOwner copy(item.get()->metadataCopy());
    if (!copy) return kVXNoErr;
    VXExploreMetadataProperties record;
    {
        // The inner block keeps the lock just long enough to copy the properties. The dialog below
        // then works on this private copy, and the lock is not held while the user is choosing.
        VXExploreMetadataLocker lock(copy.get());
        record = copy.get()->properties();
    }
    // The user names the preset and picks the blocks of the photo's values
    // it keeps.
    QByteArray id;
    if (VXResult err = VX_LOG_EVENT(
            BRMetaDataPresets().saveAsPreset(mHost ? mHost->mainWindow() : nullptr, &record, &id)))
        return err;
    // No error but also no id means that the user backed out; that is reported as cancelled,
    // before any photo is tagged.
    if (id.isEmpty()) return kVXErrCancelled;
    if (identifier) *identifier = QString::fromUtf8(id);
    // The photos are tagged with their new preset; this is not an undo
    // step of its own.
    const QList<VXExploreKey> targets = targetKeys(false, true);
    if (!targets.isEmpty()) {
        // The targets come from the selection and not from key, so a preset made from one photo
        // can tag several.
        BRUndoCmdEditMetaData tag(this, gridController(), targets,
                                  BREditMetaDataMsg(kVXMetadataEditTemplate, QString::fromUtf8(id)));
        // The command is a local object and is run directly, bypassing pushMetadataEdit and its
        // undo stack. Its outcome does not change the return value, since the preset already
        // exists at this point.
        if (tag.prepare()) tag.redo();
    }
    // The pane is optional. Refreshing after the save lets its list include the new preset.
    if (mMetaDataPane) mMetaDataPane->refreshPresetsCombo();
    return kVXNoErr;
}

void BRController::onDeleteMetadataPreset() {
    QString name;
    // Logged where it failed.
    deleteMetadataPreset(&name);
    // Done whatever the outcome was, so the list is also read again after a cancelled or failed
    // deletion.
    if (mMetaDataPane) mMetaDataPane->refreshPresetsCombo();
}

VXResult BRController::deleteMetadataPreset(QString* name, std::string* identifier) {
    BRMetaDataPresets presets;
    QWidget* parent = mHost ? mHost->mainWindow() : nullptr;
    // The presets object decides what is offered and what is deleted; the lambda only supplies the
    // dialog that picks one. name and identifier are handed on as output pointers, and
    // onDeleteMetadataPreset passes only the first.
    return presets.chooseAndDeletePreset(
        [parent](const std::vector<VXNDPresetWrapper*>& offered) {
            return VXCoreDeleteStyleDialog::chooseStyle(parent, offered, tr("Preset"), false);
        },
        name, identifier);
}

// =====================================================================================
// The metadata pane's texts
// =====================================================================================

QString BRController::sharedText(QString VXExploreMetadataProperties::*field) const {
    // The field is passed as a pointer to member, so one null check serves all the plain getters:
    // with no record the text is empty, otherwise it is the stored value unchanged.
    return mSharedMetadata ? (*mSharedMetadata).*field : QString();
}

// The getters from here to whiteBalance only name their field. Those after them convert or combine
// values and so have rules of their own.
QString BRController::contactAddress() const {
    return sharedText(&VXExploreMetadataProperties::contactAddress);
}
QString BRController::contactCity() const {
    return sharedText(&VXExploreMetadataProperties::contactCity);
}
QString BRController::contactCountry() const {
    return sharedText(&VXExploreMetadataProperties::contactCountry);
}
QString BRController::contactEmail() const {
    return sharedText(&VXExploreMetadataProperties::contactEmail);
}
QString BRController::contactPhone() const {
    return sharedText(&VXExploreMetadataProperties::contactPhone);
}
QString BRController::contactPostalCode() const {
    return sharedText(&VXExploreMetadataProperties::contactPostalCode);
}
QString BRController::contactState() const {
    return sharedText(&VXExploreMetadataProperties::contactState);
}
QString BRController::contactWebsite() const {
    return sharedText(&VXExploreMetadataProperties::contactWebsite);
}
QString BRController::copyright() const {
    return sharedText(&VXExploreMetadataProperties::copyright);
}
QString BRController::copyrightURL() const {
    return sharedText(&VXExploreMetadataProperties::copyrightURL);
}
QString BRController::creditLine() const {
    return sharedText(&VXExploreMetadataProperties::creditLine);
}
QString BRController::description() const {
    return sharedText(&VXExploreMetadataProperties::description);
}
QString BRController::descriptionWriter() const {
    return sharedText(&VXExploreMetadataProperties::descriptionWriter);
}
QString BRController::exposureProgram() const {
    return sharedText(&VXExploreMetadataProperties::exposureProgram);
}
QString BRController::flash() const {
    return sharedText(&VXExploreMetadataProperties::flash);
}
QString BRController::gps() const {
    return sharedText(&VXExploreMetadataProperties::gps);
}
QString BRController::headline() const {
    return sharedText(&VXExploreMetadataProperties::headline);
}
QString BRController::instructions() const {
    return sharedText(&VXExploreMetadataProperties::instructions);
}
QString BRController::intellectualGenre() const {
    return sharedText(&VXExploreMetadataProperties::intellectualGenre);
}
QString BRController::jobIdentifier() const {
    return sharedText(&VXExploreMetadataProperties::jobIdentifier);
}
QString BRController::jobTitle() const {
    return sharedText(&VXExploreMetadataProperties::jobTitle);
}
QString BRController::locationCity() const {
    return sharedText(&VXExploreMetadataProperties::locationCity);
}
QString BRController::locationCountry() const {
    return sharedText(&VXExploreMetadataProperties::locationCountry);
}
QString BRController::locationState() const {
    return sharedText(&VXExploreMetadataProperties::locationState);
}
QString BRController::meteringMode() const {
    return sharedText(&VXExploreMetadataProperties::meteringMode);
}
QString BRController::model() const {
    return sharedText(&VXExploreMetadataProperties::model);
}
QString BRController::sceneCode() const {
    return sharedText(&VXExploreMetadataProperties::sceneCode);
}
QString BRController::source() const {
    return sharedText(&VXExploreMetadataProperties::source);
}
QString BRController::subjectCode() const {
    return sharedText(&VXExploreMetadataProperties::subjectCode);
}
QString BRController::sublocation() const {
    return sharedText(&VXExploreMetadataProperties::sublocation);
}
QString BRController::title() const {
    return sharedText(&VXExploreMetadataProperties::title);
}
QString BRController::usageTerms() const {
    return sharedText(&VXExploreMetadataProperties::usageTerms);
}
QString BRController::userComments() const {
    return sharedText(&VXExploreMetadataProperties::userComments);
}
QString BRController::whiteBalance() const {
    return sharedText(&VXExploreMetadataProperties::whiteBalance);
}
QString BRController::metadataTemplateGUID() const {
    // This field is a std::string, which sharedText cannot take, so the null check is repeated
    // here.
    return mSharedMetadata ? QString::fromStdString(mSharedMetadata->metadataTemplateGUID) : QString();
}

QString BRController::altitude() const {
    // The catalog keeps the altitude as its text with the sign of its
    // reference applied ("-12.3 m" below sea level).
    double metres = 0;
    // The parse runs only on a record with a non-blank altitude. A text without any number gives
    // an empty result, so it is never shown as 0.
    if (!mSharedMetadata || mSharedMetadata->gpsAltitude.trimmed().isEmpty() ||
        !leadingNumber(mSharedMetadata->gpsAltitude, &metres))
        return QString();
    // Every system other than the metric one gets feet: 100 m is 328.084, shown as "328". No unit
    // is added to the text.
    const double shown = QLocale().measurementSystem() == QLocale::MetricSystem ? metres : metres * 3.28084;
    // Half up, then towards zero: -12.3 shows -11.
    return QString::number(static_cast<long long>(shown + 0.5));
}

QString BRController::captureDateText() const {
    // An absent record and an invalid date look the same to the pane: an empty text.
    if (!mSharedMetadata || !mSharedMetadata->captureDate.isValid()) return QString();
    // The marker for differing dates is itself a date value and has to be caught before
    // formatting, or it would be shown as a real capture time.
    if (mSharedMetadata->captureDate == VXExploreMetadataProperties::mixedDate()) return tr("<Mixed>");
    return QLocale().toString(mSharedMetadata->captureDate.toLocalTime(), QLocale::ShortFormat);
}

QString BRController::colorProfile() {
    // Without a shared record nothing is shown, even if a photo is selected and could be read.
    if (!mSharedMetadata) return QString();
    // The most selected photo's own profile name first.
    const VXExploreKey key = mostSelectedKey();
    if (key.isValid() && mCatalog) {
        VXExploreBaseItemOwner item;
        // A failed read or an empty name is no error here; control falls through to the shared
        // record's profile code.
        if (mCatalog->readCopy(key, 0, item.out()) == kVXNoErr && item) {
            const QString name = item.get()->metadata().colorProfile;
            if (!name.isEmpty()) return name;
        }
    }
    // The last resort: standardProfileName turns the code into a display name, or into an empty
    // text for 0.
    return standardProfileName(mSharedMetadata->colorProfileEnum);
}

QString BRController::creator() const {
    if (!mSharedMetadata) return QString();
    // The separator is translatable, as languages differ in it. A single artist is shown without
    // one, and an empty list gives an empty text.
    return mSharedMetadata->artists.join(
        QCoreApplication::translate("BRController", ", ", "artists separator"));
}

QString BRController::dimensions() const {
    if (!mSharedMetadata) return QString();
    const int32_t w = mSharedMetadata->width, h = mSharedMetadata->height;
    // Both sides must be positive: 6000 and 4000 are shown, while 0 and 4000 end in the empty text
    // at the bottom.
    if (w > 0 && h > 0) return formatImageDimensions(w, h);
    // A pair of -1 marks sizes that differ within the selection. It must be tested as a pair; one
    // -1 alone counts as unknown and shows nothing.
    if (w == -1 && h == -1) return tr("<Mixed>");
    return QString();
}

QString BRController::gpsDirection() const {
    if (!mSharedMetadata) return QString();
    const QString text = mSharedMetadata->gpsDirection.trimmed();
    if (text.isEmpty()) return QString();
    // Compared before any parsing, so the stored marker is shown in its translated form and not
    // passed through as raw text.
    if (text == QLatin1String(VXExploreMetadataProperties::kMixed)) return tr("<Mixed>");
    double degrees = 0;
    // A direction with no number in it is shown as it stands, while "135.0" goes on and becomes
    // "135° SE".
    if (!leadingNumber(text, &degrees)) return text;
    return directionValueToLabel(degrees);
}

QString BRController::exposure() const {
    if (!mSharedMetadata) return QString();
    const QString shutter = VXQtLocale::convertDecimalChar(mSharedMetadata->shutterSpeed);
    const QString aperture = VXQtLocale::convertDecimalChar(mSharedMetadata->apertureString);
    // The unit is added only if the stored text does not already end in " s": "1/250" becomes
    // "1/250 sec", but "2 s" stays as it is.
    const QString unit =
        shutter.endsWith(QLatin1String(" s"))
            ? QString()
            : QCoreApplication::translate("BRController", " sec", "Metadata Exposure shutter speed units");
    // With "1/250" and "f/2.8" this gives "1/250 sec @ f/2.8" where a point is the decimal sign.
    // The three values go into a single arg call, so a percent sign inside one of them is not
    // taken for a place marker. With just one value present, the lines below show it without the
    // "@".
    if (!shutter.isEmpty() && !aperture.isEmpty())
        return QStringLiteral("%1%2 @ %3").arg(shutter, unit, aperture);
    if (!aperture.isEmpty()) return aperture;
    if (!shutter.isEmpty()) return shutter + unit;
    return QString();
}

QString BRController::exposureBias() const {
    return mSharedMetadata ? VXQtLocale::convertDecimalChar(mSharedMetadata->exposureBias) : QString();
}

QString BRController::focalLength() const {
    return mSharedMetadata ? VXQtLocale::convertDecimalChar(mSharedMetadata->focalLengthString) : QString();
}

QString BRController::focusDistance() const {
    double metres = 0;
    // False from focusDistance means there is no usable distance; the text is then empty and not
    // "0.00 m".
    if (!mSharedMetadata || !mSharedMetadata->focusDistance(&metres)) return QString();
    // QString::number writes a point in every locale, hence the conversion around it. Two decimals
    // are always written: 1.5 gives "1.50 m" before the conversion.
    return VXQtLocale::convertDecimalChar(QString::number(metres, 'f', 2) + QStringLiteral(" m"));
}

QString BRController::iso() const {
    if (!mSharedMetadata) return QString();
    // A copy, because remove changes the string in place and the shared record must stay as it was
    // read. "ISO 400" becomes "400"; the match is case-sensitive, so "iso 400" is left alone.
    QString text = mSharedMetadata->iso;
    return text.remove(QStringLiteral("ISO"), Qt::CaseSensitive).trimmed();
}

QString BRController::keywords() const {
    return mSharedMetadata ? BRUtils::keywordsText(*mSharedMetadata) : QString();
}

QString BRController::lens() const {
    if (!mSharedMetadata) return QString();
    const QString& lensMake = mSharedMetadata->lensMake;
    const QString& lensModel = mSharedMetadata->lensModel;
    QString text;
    // Keeps the make from appearing twice: make "Maker" with model "Maker 50mm" shows "Maker
    // 50mm", and with model "50mm" it shows the same. The comparison is case-sensitive, so "MAKER
    // 50mm" would still get "Maker " in front.
    if (!lensMake.isEmpty() && !lensModel.startsWith(lensMake, Qt::CaseSensitive))
        text = lensMake + QLatin1Char(' ');
    if (!lensModel.isEmpty()) text += lensModel;
    return text;
}

// =====================================================================================
// The test route
// =====================================================================================

bool BRController::editTargetsMetadataField(int type, const QVariant& value) {
    return editMetadataFieldOfTargets(type, value);
}

void BRController::refreshMetadataInfo() {
    // Takes the same path as a selection change, but within this call, so the record can be
    // examined with metadataTexts straight afterwards.
    onUpdateMetaDataInfo(selectedKeys(false));
}

QVariantMap BRController::metadataTexts() {
    QVariantMap texts;
    // The getters return empty strings both for no record and for a record with blank fields; this
    // entry is there to tell the two apart.
    texts.insert(QStringLiteral("hasMetadata"), hasMetadata());
    texts.insert(QStringLiteral("metadataTitle"), metadataTitle());
    // The table is the list of what is reported: a new getter appears in the map only when it is
    // added here. It holds const getters without arguments only. The names are the map's keys, and
    // captureDate is filled by captureDateText.
    const std::pair<const char*, QString (BRController::*)() const> plain[] = {
        {"contactAddress", &BRController::contactAddress},
        {"contactCity", &BRController::contactCity},
        {"contactCountry", &BRController::contactCountry},
        {"contactEmail", &BRController::contactEmail},
        {"contactPhone", &BRController::contactPhone},
        {"contactPostalCode", &BRController::contactPostalCode},
        {"contactState", &BRController::contactState},
        {"contactWebsite", &BRController::contactWebsite},
        {"copyright", &BRController::copyright},
        {"copyrightURL", &BRController::copyrightURL},
        {"creditLine", &BRController::creditLine},
        {"description", &BRController::description},
        {"descriptionWriter", &BRController::descriptionWriter},
        {"exposureProgram", &BRController::exposureProgram},
        {"flash", &BRController::flash},
        {"gps", &BRController::gps},
        {"headline", &BRController::headline},
        {"instructions", &BRController::instructions},
        {"intellectualGenre", &BRController::intellectualGenre},
        {"jobIdentifier", &BRController::jobIdentifier},
        {"jobTitle", &BRController::jobTitle},
        {"locationCity", &BRController::locationCity},
        {"locationCountry", &BRController::locationCountry},
        {"locationState", &BRController::locationState},
        {"meteringMode", &BRController::meteringMode},
        {"model", &BRController::model},
        {"sceneCode", &BRController::sceneCode},
        {"source", &BRController::source},
        {"subjectCode", &BRController::subjectCode},
        {"sublocation", &BRController::sublocation},
        {"title", &BRController::title},
        {"usageTerms", &BRController::usageTerms},
        {"userComments", &BRController::userComments},
        {"whiteBalance", &BRController::whiteBalance},
        {"metadataTemplateGUID", &BRController::metadataTemplateGUID},
        {"altitude", &BRController::altitude},
        {"captureDate", &BRController::captureDateText},
        {"creator", &BRController::creator},
        {"dimensions", &BRController::dimensions},
        {"gpsDirection", &BRController::gpsDirection},
        {"exposure", &BRController::exposure},
        {"exposureBias", &BRController::exposureBias},
        {"focalLength", &BRController::focalLength},
        {"focusDistance", &BRController::focusDistance},
        {"iso", &BRController::iso},
        {"keywords", &BRController::keywords},
        {"lens", &BRController::lens},
    };
    // Each entry is a pointer to a member function and is called on this controller, so the map
    // holds exactly the texts the getters return at this moment.
    for (const auto& [name, text] : plain)
        texts.insert(QString::fromLatin1(name), (this->*text)());
    // Kept out of the table because colorProfile is not const and does not fit its pointer type.
    texts.insert(QStringLiteral("colorProfile"), colorProfile());
    return texts;
}
