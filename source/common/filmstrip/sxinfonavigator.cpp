/*
 * Turns what is known of a photo, a selection or an open document into the short texts of the info
 * panel. A loader clears the panel, collects cleaned texts in a record and hands the record to
 * fillFileInfo; a selection of several readable photos compares their records line by line
 * instead. The small text functions hold no state and give an empty text for an unknown value,
 * which the loaders rely on for fallbacks and blank lines. The settings list is a separate model,
 * built from the stack of a document controller. The one state shared by all calls is the
 * replaceable environment, kept behind a mutex.
 */
#include "sxinfonavigator.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardItemModel>

#include <algorithm>
#include <functional>
#include <mutex>
#include <vector>

#include "brutils.h"
#include "sxhostconfig.h"
#include "sximportpresetcmd.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/document/VXMetaData.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/framework/VXNimbrelConfig.h"
#include "vx/framework/VXQtUtils.h"
#include "vx/imageformats/VXMetaDataIO.h"
#include "vx/imageformats/VXMetaDataPhotoFields.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/widgets/TessolInfoNavigator.h"
#include "vx/widgets/browser/TessolBrowserModel.h"

namespace {

std::mutex sEnvironmentMutex;
SXInfoNavigatorEnvironment sEnvironment;

// Hands out a copy, so the lock is held only while copying and a hook runs outside it. A hook may
// therefore call setEnvironment itself without a deadlock, and a replacement made meanwhile does
// not pull the function away from a running call.
SXInfoNavigatorEnvironment environment() {
    std::lock_guard<std::mutex> lock(sEnvironmentMutex);
    return sEnvironment;
}

// A hook in the environment wins over the host configuration. With neither a hook nor a
// configuration the answer is false, which leaves the rating, label and like out of the record.
bool suiteOrResizeProduct() {
    const SXInfoNavigatorEnvironment env = environment();
    if (env.suiteOrResizeProduct) return env.suiteOrResizeProduct();
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    return config && config->isSuiteOrResizeProduct();
}

// The cloud-sync service knows the name of this computer's client only:
// photos synced from another client show none.
QString cloudClientName(const QString& guid) {
    const SXInfoNavigatorEnvironment env = environment();
    if (env.cloudClientName) return env.cloudClientName(guid);
    VXNimbrel* nimbrel = VXNimbrel::sharedInstance();
    const VXNimbrelConfig* config = nimbrel ? nimbrel->config() : nullptr;
    if (!config || guid.isEmpty() || config->getClientGuid() != guid) return QString();
    return config->getClientName();
}

// Metadata texts come from files: control characters (a camera's padding,
// a broken editor's line breaks) become blanks so a line stays one line.
// A crafted file may carry texts of many kilobytes: a line shows at most
// kMaxTextLength characters.
constexpr int kMaxTextLength = 256;

// The first cut, at 1024 characters, bounds the work on a huge text; the second one sets the
// length shown. Control characters become blanks before simplified() runs, because it trims and
// joins white space only and would leave a NUL standing. A word followed by two NULs comes out as
// the bare word, and 300 letters come out as 255 and an ellipsis, 256 in all.
QString cleanText(const QString& text) {
    QString out = text.left(kMaxTextLength * 4);
    for (QChar& c : out)
        if (c.category() == QChar::Other_Control) c = QLatin1Char(' ');
    out = out.simplified();
    if (out.size() > kMaxTextLength) out = out.left(kMaxTextLength - 1) + QChar(0x2026);
    return out;
}

// The bytes are read as UTF-8.
QString cleanText(const std::string& text) {
    return cleanText(QString::fromStdString(text));
}

QString decimal(const QString& text) {
    return VXQtLocale::convertDecimalChar(cleanText(text));
}

// The first letter in upper case, the rest in lower case.
QString capitalised(const QString& word) {
    if (word.isEmpty()) return word;
    return word.left(1).toUpper() + word.mid(1).toLower();
}

// An extra that came with the product shows the name its category gives
// it in the user's language; the user's own extras and other files keep the
// document's name.
QString extrasName(const QString& path) {
    return SXUtils::extrasDisplayFileName(path);
}

void trace(bool on, const char* label, const QString& value) {
    if (on) qDebug().noquote() << label << value;
}

} // namespace

void SXInfoNavigator::setEnvironment(const SXInfoNavigatorEnvironment& env) {
    // Replaces all hooks at once. A hook left empty sends its question back to the shared host
    // configuration or the cloud service.
    std::lock_guard<std::mutex> lock(sEnvironmentMutex);
    sEnvironment = env;
}

// ============================================================================
// Texts
// ============================================================================

QString SXInfoNavigator::dimensionsText(int32_t width, int32_t height) {
    // A side of 0 stands for unknown and empties the line. loadDocumentInfo uses this: it turns a
    // side it does not want shown into 0.
    if (width == 0 || height == 0) return QString();
    return QStringLiteral("%1 x %2").arg(QString::number(width), QString::number(height));
}

QString SXInfoNavigator::dimensionsAndResolutionText(int32_t width, int32_t height, int32_t ppi) {
    if (width == 0 || height == 0) return QString();
    QString text = QStringLiteral("%1x%2").arg(QString::number(width), QString::number(height));
    // -1 means the resolution is unknown, and the part after the size is dropped: 300, 200 and 72
    // give "300x200 @ 72 ppi", while 300, 200 and -1 give "300x200".
    if (ppi != -1) text += QStringLiteral(" @ %1 ppi").arg(ppi);
    return text;
}

int64_t SXInfoNavigator::estimatedSize(int32_t width, int32_t height, int32_t bitDepth,
                                       int32_t samplesPerPixel, int32_t planes, int32_t planeBytes) {
    // The bit depth decides the bytes per channel from 9 to 32 bits; a depth outside that range,
    // such as 8 or the unknown -1, uses planeBytes. 6000 x 4000 at 16 bits with 4 samples gives
    // 6000 * 4000 * 3 * 2 = 144000000.
    int64_t bytesPerChannel = planeBytes;
    if (bitDepth > 8 && bitDepth <= 16)
        bytesPerChannel = 2;
    else if (bitDepth > 16 && bitDepth <= 24)
        bytesPerChannel = 3;
    else if (bitDepth > 24 && bitDepth <= 32)
        bytesPerChannel = 4;
    // The alpha channel is not counted.
    int64_t channels = samplesPerPixel;
    // Four samples count as three channels. The plane count is used only when the sample count is
    // unknown, that is 0 or less.
    if (samplesPerPixel > 3)
        channels = samplesPerPixel - 1;
    else if (samplesPerPixel <= 0)
        channels = planes;
    // One unknown factor makes the whole size unknown. -1 keeps that apart from a real size, and
    // estimatedSizeText turns it into an empty text.
    if (width <= 0 || height <= 0 || channels <= 0 || bytesPerChannel <= 0) return -1;
    // 64 bits: a large document passes 4 GiB long before its sides leave
    // 32 bits (40000 x 40000 RGB at 8 bits is 4.8 GB).
    return int64_t(width) * int64_t(height) * channels * bytesPerChannel;
}

QString SXInfoNavigator::byteSizeText(int64_t bytes) {
    const QLocale locale;
    // The number and its unit in one text: a language may part them its
    // own way (French "Mo", no space in Japanese).
    if (bytes > 1073741824) return tr("%1 GB").arg(locale.toString(double(bytes) / 1073741824.0, 'f', 1));
    // The limits are exclusive, so a size that is exactly one unit is still shown in the smaller
    // one: 1048576 bytes are given in KB, 1048577 in MB.
    if (bytes > 1048576) return tr("%1 MB").arg(locale.toString(double(bytes) / 1048576.0, 'f', 1));
    // The plural form of tr() takes an int. Sizes above 1024 do not reach the cast, and
    // estimatedSizeText has already returned for a negative size.
    if (bytes <= 1024) return tr("%n bytes", nullptr, int(bytes));
    return tr("%1 KB").arg(locale.toString(double(bytes) / 1024.0, 'f', 1));
}

QString SXInfoNavigator::estimatedSizeText(int32_t width, int32_t height, int32_t bitDepth,
                                           int32_t samplesPerPixel, int32_t planes, int32_t planeBytes,
                                           bool traceOn) {
    // The size and the depth share one line: 144000000 bytes at 16 bits read "137.3 MB (16-bit)"
    // where the decimal sign is a point. A depth of -1 leaves out the bracket.
    const int64_t size = estimatedSize(width, height, bitDepth, samplesPerPixel, planes, planeBytes);
    trace(traceOn, "   fileSize:   ", QString::number(size));
    if (size < 0) return QString();
    const QString text =
        bitDepth != -1 ? tr("%1 (%2-bit)").arg(byteSizeText(size)).arg(bitDepth) : byteSizeText(size);
    trace(traceOn, "   FileSize:   ", text);
    return text;
}

QString SXInfoNavigator::statusText(VXExploreBaseItem* item) {
    if (!item) return QString();
    // Two questions choose the sentence: whether the item is a version or the photo itself, and
    // whether it is an object of the cloud service. A cloud object also names its client when that
    // name is known.
    const bool version = item->type() == kVXExploreItemVersion;
    if (item->isNimbrelObject()) {
        // Whole sentences, so that a language may order the words its way.
        const QString service = VXNimbrel::displayName();
        const QString client = cleanText(cloudClientName(item->nimbrelClientGUID()));
        if (client.isEmpty())
            return version ? tr("%1 Preview Version").arg(service) : tr("%1 Preview").arg(service);
        // Both values go into one arg() call, so a percent sign and digit inside a client name are
        // not taken for a place to fill.
        return version ? tr("%1 Preview Version (%2)").arg(service, client)
                       : tr("%1 Preview (%2)").arg(service, client);
    }
    return version ? tr("Version") : tr("Original Photo");
}

QString SXInfoNavigator::fileTypeText(const QString& name) {
    // Only the name is looked at, never the content. The last dot counts, so "a.b.jpg" is JPG; a
    // name with no dot, or with nothing after it, has no type.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot < 0 ? QString() : name.mid(dot + 1).toUpper();
    if (suffix.isEmpty()) return QString();
    if (VXQtPathFilter::videoExtensions().contains(suffix.toLower())) return QStringLiteral("MOV");
    static const QStringList kKnown = {
        QStringLiteral("PSD"),  QStringLiteral("PSB"),  QStringLiteral("PNG"),
        QStringLiteral("JPG"),  QStringLiteral("JPEG"), QStringLiteral("TIF"),
        QStringLiteral("TIFF"), QStringLiteral("HEIC"), QStringLiteral("VXPHOTO")};
    // What is neither a video nor in the list counts as a camera raw file, whatever its suffix. A
    // new ordinary format must be added to the list, or it shows as RAW.
    return kKnown.contains(suffix) ? suffix : QStringLiteral("RAW");
}

QString SXInfoNavigator::cameraText(const QString& make, const QString& model) {
    // Puts the make before the model unless the model already carries it. "ACME OPTICAL CO." with
    // "ACME X1" stays "ACME X1", because the first word is found there; with "X1" it becomes "Acme
    // Optical X1". The single word "ACME" with "X1" gives "Acme X1".
    if (make.isEmpty() && model.isEmpty()) return QString();
    const auto contains = [](const QString& text, const QString& part) {
        return text.contains(part, Qt::CaseInsensitive);
    };
    // An empty make ends here too, since every text contains the empty one.
    if (contains(model, make)) return model;
    QString prefix;
    if (make.contains(QLatin1Char(' '))) {
        // "OLYMPUS IMAGING CORP." reads "Olympus Imaging".
        const QStringList words = make.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A make of nothing but blanks splits into no words, so this test must come before first()
        // and at(0).
        if (words.isEmpty() || contains(model, words.first())) return model;
        prefix = capitalised(words.at(0));
        if (words.size() > 1) prefix += QLatin1Char(' ') + capitalised(words.at(1));
    } else {
        // A make of one word is cut to ten letters and then looked for again: a model that carries
        // just the shortened form did not match the full make above, and would otherwise show it
        // twice.
        prefix = capitalised(make.left(10));
        if (contains(model, prefix)) return model;
    }
    // With an empty model the pattern leaves a blank at the end, which trimmed() removes.
    return QStringLiteral("%1 %2").arg(prefix, model).trimmed();
}

QString SXInfoNavigator::lensText(const QString& focalLength, const QString& lens) {
    if (focalLength.isEmpty() && lens.isEmpty()) return QString();
    if (lens.isEmpty()) return focalLength;
    if (focalLength.isEmpty()) return lens;
    return QStringLiteral("%1 (%2)").arg(focalLength, lens);
}

QString SXInfoNavigator::standardProfileName(uint32_t code) {
    // An empty answer means the code is not one of these profiles. loadDocumentInfo then asks the
    // document's own profile for its name, so a placeholder text here would block that step.
    if (code == VXFourCC('p', 'r', 'o', 'p')) return tr("ProPhoto RGB");
    if (code == VXFourCC('p', 'p', '2', '2')) return tr("ProPhoto RGB (2.2)");
    // The colour library names Adobe RGB 'argb'; older catalogs '1998'.
    if (code == VXFourCC('1', '9', '9', '8') || code == kVXColorProfileAdobeRGB)
        return tr("Adobe RGB (1998)");
    if (code == VXFourCC('s', 'r', 'g', 'b')) return tr("sRGB IEC61966-2.1");
    return QString();
}

QString SXInfoNavigator::captureDateText(const QDateTime& date) {
    if (date.isNull() || !date.isValid()) return QString();
    const QLocale locale;
    // The date and the time are both taken from this one converted value, so they agree when the
    // change to local time moves the photo across midnight.
    const QDateTime local = date.toLocalTime();
    // Medium length: the month by its short name, the time with seconds.
    return QStringLiteral("%1 %2").arg(locale.toString(local.date(), QStringLiteral("d MMM yyyy")),
                                       locale.toString(local.time(), QStringLiteral("HH:mm:ss")));
}

// ============================================================================
// Showing a record
// ============================================================================

void SXInfoNavigator::fillFileInfo(const SXInfoNavigatorRecord& record, TessolInfoNavigator* panel) {
    if (!panel) return;
    panel->setFileName(record.name);
    panel->setFileType(fileTypeText(record.name));
    panel->setCameraMakeModel(cameraText(record.make, record.model));
    panel->setFocalLengthAndLens(lensText(record.focalLength, record.lens));
    panel->setCaptureDateTime(captureDateText(record.captureDate));
    panel->setCloudStatus(record.status);
    panel->setISO(record.iso);
    panel->setShutterSpeed(record.shutterSpeed);
    panel->setAperture(record.aperture);
    panel->setExposure(record.exposure);
    panel->setDimensions(record.dimensions);
    panel->setGPS(record.gps);
    panel->setColorProfile(record.colorProfile);
    panel->setFileSize(record.fileSize);
    panel->showUserMetadataWidgets(record.showUserMetadata);
    // The three user values are passed on only when the record says it has them; otherwise the
    // control is not touched. A rating of 0 with its flag set is therefore a real value, not a
    // missing one.
    if (record.hasLabel) panel->setColorLabel(record.label);
    if (record.hasRating) panel->setUserRating(record.rating);
    if (record.hasLikeDislike) panel->setLikeDislike(BRUtils::userFlagToLikeDislikeState(record.userFlag));
}

// ============================================================================
// Settings
// ============================================================================

QAbstractItemModel* SXInfoNavigator::createSettingsModel(VXCoreStackDocCtrlr* ctrlr) {
    // The list is flat: one row for each enabled bundle, in stack order, and a disabled group
    // hides its bundles whatever their own state. Without a controller or a target stack the model
    // is still returned, just with no rows. It has no parent, so its receiver has to see to its
    // lifetime.
    auto* model = new QStandardItemModel();
    VXCoreStackCtrlr* stack = ctrlr ? ctrlr->targetStackCtrlr() : nullptr;
    if (!stack) return model;
    for (int32_t g = 0; g < stack->groupCount(); ++g) {
        VXCoreStackGroup* group = stack->groupAtIndex(g);
        if (!group || !group->enabled()) continue;
        for (int32_t b = 0; b < group->bundleCount(); ++b) {
            VXCoreStackBundle* bundle = group->bundleAtIndex(b);
            if (!bundle || !bundle->enabled()) continue;
            // An archive keeps a bundle's class, not its name: the class's
            // registered name stands in.
            QString name = bundle->displayName();
            if (name.isEmpty())
                if (const VXCoreStackBundleInfo* info =
                        stack->bundleInfoWithClassID(group, bundle->classID()))
                    name = info->displayName;
            // The last resort, so that a class with no registered name still gives a row with its
            // identifier.
            if (name.isEmpty()) name = bundle->classID();
            auto* row = new QStandardItem(name);
            row->setEditable(false);
            // Behind the visible name a row keeps two identifiers: the bundle's class under
            // Qt::UserRole and its group's class under the role after it. Code that reads the rows
            // depends on this numbering.
            row->setData(bundle->classID(), Qt::UserRole);
            row->setData(group->classID(), Qt::UserRole + 1);
            model->appendRow(row);
        }
    }
    return model;
}

void SXInfoNavigator::setSettingsModel(QAbstractItemModel* model, TessolInfoNavigator* panel) {
    if (!panel) return;
    // Null means no settings, and the panel gets an empty model in its place, never a null one.
    panel->setPhotoSettingsModel(model ? model : createSettingsModel(nullptr));
}

void SXInfoNavigator::loadSettings(const VXExploreKey& key, TessolInfoNavigator* panel) {
    if (!panel) return;
    // The key leads to the photo's guid, the guid to a settings wrapper, the wrapper to archive
    // bytes, and those are loaded into a temporary document controller whose stack supplies the
    // rows. A step that fails returns without setting a model, so the panel keeps the settings it
    // had; loadInfo has cleared it before.
    VXExploreService* catalog = VXExploreService::sharedInstance();
    VXNDService* settings = VXNDService::sharedInstance();
    if (!catalog || catalog->isShutdown()) return;
    if (!settings) {
        VX_LOG_EVENT(kVXErrNullObject);
        return;
    }
    QString guid;
    if (VXResult err = catalog->guidForKey(key, &guid)) {
        VX_LOG_EVENT(err);
        return;
    }
    // The settings the product's modules keep (the suite's edit module
    // keeps its own key; empty is the default one).
    VXNDSettingsWrapper* wrapper = nullptr;
    if (VXResult err =
            settings->getSettingForPhotoCopy(guid, &wrapper, SXHostConfig::preferredSettingsKey(), false)) {
        VX_LOG_EVENT(err);
        return;
    }
    // A call that succeeds may still give no wrapper. That counts as an empty archive, a photo
    // without settings, and not as an error.
    const QByteArray archive = wrapper ? wrapper->archive() : QByteArray();
    if (wrapper) wrapper->Release();
    if (archive.isEmpty()) {
        setSettingsModel(nullptr, panel);
        return;
    }
    // The settings of the one layer a photo's archive describes; the
    // rectangle only gives the layer a size, the settings keep their own.
    PCStackDocCtrlrOwner ctrlr(new PCStackDocCtrlr());
    if (VXResult err = ctrlr.get()->initializeWithEmptyLayer(VXRect{0, 0, 1, 1}, 1)) {
        VX_LOG_EVENT(err);
        return;
    }
    // CFDataCreate copies the bytes, so the data does not depend on the QByteArray.
    CFRef<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(archive.constData()), CFIndex(archive.size())));
    if (VXResult err = ctrlr.get()->loadArchive(data.get())) {
        VX_LOG_EVENT(err);
        return;
    }
    // The rows hold their own names and identifiers, not pointers into the stack, so the
    // controller may go when this function returns.
    setSettingsModel(createSettingsModel(ctrlr.get()), panel);
}

// ============================================================================
// Catalog item
// ============================================================================

bool SXInfoNavigator::recordOf(const VXExploreKey& key, SXInfoNavigatorRecord* out) {
    // False means there is no record at all: a bad key, no running catalog or an item that cannot
    // be read. In these cases the caller's record is left as it was. Missing metadata or a missing
    // file still gives true, with those lines empty.
    if (!key.isValid() || !out) return false;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog || catalog->isShutdown()) return false;
    VXExploreBaseItem* read = nullptr;
    if (VXResult err = catalog->readCopy(key, 16, &read)) VX_LOG_EVENT(err);
    // The owner takes the item before the null test, so each return below lets go of it. Whether
    // to go on depends on the pointer; the error is only logged.
    VXExploreBaseItemOwner item(read);
    if (!read) return false;

    SXInfoNavigatorRecord& record = *out;
    // Starts from a fresh record, so a caller's reused one keeps no line of an earlier photo.
    record = SXInfoNavigatorRecord();
    record.name = cleanText(read->name());
    if (VXExploreMetadataCopy* copy = read->metadataCopy()) {
        VXExploreMetadataCopyOwner owner(copy);
        const VXExploreMetadataProperties& m = copy->properties();
        record.gps = cleanText(m.gps);
        record.make = cleanText(m.make);
        record.model = cleanText(m.model);
        record.lens = cleanText(m.lensModel);
        record.iso = cleanText(m.iso);
        record.focalLength = decimal(m.focalLengthString);
        record.shutterSpeed = decimal(m.shutterSpeed);
        record.aperture = decimal(m.apertureString);
        // The has flags are set together with the values, and fillFileInfo passes on only what is
        // flagged. Other products hide the widgets altogether.
        if (suiteOrResizeProduct()) {
            record.rating = m.rating;
            record.hasRating = true;
            record.label = cleanText(m.label);
            record.hasLabel = true;
            record.userFlag = m.userFlag;
            record.hasLikeDislike = true;
        } else {
            record.showUserMetadata = false;
        }
        // A video's line shows its running time in place of an exposure.
        record.exposure = catalog->isVideoAnalog(key)
                              ? VXExploreMetadataProperties::formatDuration(m.durationSeconds)
                              : decimal(m.exposureBias);
        record.captureDate = m.captureDate;
        record.colorProfile = standardProfileName(uint32_t(m.colorProfileEnum));
        // The profile the preview service noted in the pixels is the photo's
        // own name for it.
        if (catalog->isPhotoAnalog(read->key()) && !m.colorProfile.isEmpty())
            record.colorProfile = cleanText(m.colorProfile);
        record.dimensions = dimensionsText(m.width, m.height);
    }
    const QFileInfo file(read->path().toString());
    // The size comes from the file on disk at this moment. If the file is absent or empty the line
    // is not filled; unlike for an open document, nothing is estimated.
    if (file.isFile() && file.size() > 0) record.fileSize = SXImportPresetCmd::formatMegabytes(file.size());
    record.status = statusText(read);
    return true;
}

void SXInfoNavigator::loadInfo(const VXExploreKey& key, TessolInfoNavigator* panel) {
    if (!panel) return;
    // Cleared before the read, so a photo that cannot be read leaves an empty panel and not the
    // lines of the one before.
    panel->clear();
    // An invalid key is how callers clear the panel: nothing to read.
    SXInfoNavigatorRecord record;
    if (!recordOf(key, &record)) return;
    fillFileInfo(record, panel);
    loadSettings(key, panel);
}

QString SXInfoNavigator::multipleValuesText() {
    return tr("Multiple values");
}

void SXInfoNavigator::loadSelectionInfo(const QList<VXExploreKey>& keys, TessolInfoNavigator* panel) {
    if (!panel) return;
    if (keys.size() < 2) {
        // value(0) gives a default key for an empty list, where at(0) would be out of range. One
        // function thus serves both no photo and a single one.
        loadInfo(keys.value(0), panel);
        return;
    }
    panel->clear();
    std::vector<SXInfoNavigatorRecord> records;
    records.reserve(size_t(keys.size()));
    for (const VXExploreKey& key : keys) {
        SXInfoNavigatorRecord record;
        // Photos that cannot be read drop out here, and the rest is worked out from the records
        // alone: of five keys with two unreadable, the title counts 3.
        if (recordOf(key, &record)) records.push_back(std::move(record));
    }
    if (records.empty()) return;
    if (records.size() == 1) {
        fillFileInfo(records.front(), panel);
        return;
    }
    // A line the photos share shows its value; a line where they differ
    // says so.
    const auto common = [&records](const std::function<QString(const SXInfoNavigatorRecord&)>& text) {
        // Compares the texts as shown, not the values behind them. Two photos taken within the
        // same second share their date line, while "JPG" and "JPEG" count as different. An empty
        // text is a value too: one photo without ISO among others with 400 gives the "Multiple
        // values" text, and if all are empty the line stays empty.
        const QString first = text(records.front());
        for (const SXInfoNavigatorRecord& r : records)
            if (text(r) != first) return multipleValuesText();
        return first;
    };
    panel->setFileName(tr("%n Photos", nullptr, int(records.size())));
    panel->setFileType(common([](const SXInfoNavigatorRecord& r) { return fileTypeText(r.name); }));
    panel->setCameraMakeModel(
        common([](const SXInfoNavigatorRecord& r) { return cameraText(r.make, r.model); }));
    panel->setFocalLengthAndLens(
        common([](const SXInfoNavigatorRecord& r) { return lensText(r.focalLength, r.lens); }));
    panel->setCaptureDateTime(
        common([](const SXInfoNavigatorRecord& r) { return captureDateText(r.captureDate); }));
    panel->setCloudStatus(common([](const SXInfoNavigatorRecord& r) { return r.status; }));
    panel->setISO(common([](const SXInfoNavigatorRecord& r) { return r.iso; }));
    panel->setShutterSpeed(common([](const SXInfoNavigatorRecord& r) { return r.shutterSpeed; }));
    panel->setAperture(common([](const SXInfoNavigatorRecord& r) { return r.aperture; }));
    panel->setExposure(common([](const SXInfoNavigatorRecord& r) { return r.exposure; }));
    panel->setDimensions(common([](const SXInfoNavigatorRecord& r) { return r.dimensions; }));
    panel->setGPS(common([](const SXInfoNavigatorRecord& r) { return r.gps; }));
    panel->setColorProfile(common([](const SXInfoNavigatorRecord& r) { return r.colorProfile; }));
    panel->setFileSize(common([](const SXInfoNavigatorRecord& r) { return r.fileSize; }));
    // The rating, label and like show what the photos share, else nothing.
    const SXInfoNavigatorRecord& first = records.front();
    // The first record decides which user widgets appear and which controls are set. It exists,
    // because fewer than two records have returned above.
    panel->showUserMetadataWidgets(first.showUserMetadata);
    const auto same = [&records](const std::function<bool(const SXInfoNavigatorRecord&)>& equal) {
        return std::all_of(records.begin(), records.end(), equal);
    };
    if (first.hasLabel)
        panel->setColorLabel(same([&](const SXInfoNavigatorRecord& r) { return r.label == first.label; })
                                 ? first.label
                                 : QString());
    // A control has no way to show the "Multiple values" text, so differing values fall back to
    // the neutral one: ratings 3, 3 and 5 show 0, differing labels an empty label.
    if (first.hasRating)
        panel->setUserRating(same([&](const SXInfoNavigatorRecord& r) { return r.rating == first.rating; })
                                 ? first.rating
                                 : 0);
    if (first.hasLikeDislike)
        panel->setLikeDislike(BRUtils::userFlagToLikeDislikeState(
            same([&](const SXInfoNavigatorRecord& r) { return r.userFlag == first.userFlag; })
                ? first.userFlag
                : 0));
    // Settings are a photo's own: none for a selection.
    setSettingsModel(nullptr, panel);
}

// ============================================================================
// Document
// ============================================================================

void SXInfoNavigator::loadDocumentInfo(const QString& path, VXDocRef document,
                                       QAbstractItemModel* settingsModel, TessolInfoNavigator* panel,
                                       bool traceOn) {
    if (!panel) return;
    SXInfoNavigatorRecord record;
    // Comes before the tests on the document and its metadata, so a call without either leaves a
    // cleared panel.
    panel->clear();
    if (!document) return;

    record.name = cleanText(VXDocGetName(document));
    const QString extras = extrasName(path);
    if (!extras.isEmpty()) record.name = extras;

    VXMetaDataRef metadata = VXDocGetMetaData(document);
    if (!metadata) return;

    const uint32_t standard = VXMetaDataGetColorSpace(metadata);
    record.colorProfile = standardProfileName(standard);
    // The colour space in the metadata goes first. The document's profile is asked only when that
    // code has no standard name.
    if (record.colorProfile.isEmpty())
        if (VXColorProfileRef profile = VXDocGetColorProfile(document))
            record.colorProfile = cleanText(VXColorProfileGetDisplayName(profile));

    const int32_t originalDepth = VXDocGetOriginalDepth(document);
    const int32_t currentDepth = VXDocGetDepth(document);
    const int32_t samples = VXDocGetPlanes(document);
    // Leaves out the alpha channel: 4 samples give 3 planes, while 3 or fewer stay as they are.
    const int32_t planes = samples > 3 ? samples - 1 : samples;
    // A document opened from 8 bits but held at another depth counts 1 byte, as in its file.
    // Otherwise the current depth is rounded up to whole bytes: 12 bits give (12 + 7) / 8 = 2.
    const int32_t planeBytes =
        originalDepth == 8 && originalDepth != currentDepth ? 1 : (currentDepth + 7) / 8;

    int32_t width = 0, height = 0;
    VXMetaDataGetDimensions(metadata, &width, &height);
    const VXRect bounds = VXDocGetBounds(document);
    // If the metadata has no usable size, the right and bottom edges of the bounds stand in: x 10
    // and width 100 give 110. The result is written back, so showing the panel can change the
    // document's metadata, and the next call finds the size there.
    if (width <= 0 || height <= 0) {
        width = bounds.x + bounds.width;
        height = bounds.y + bounds.height;
        VXMetaDataSetDimensions(metadata, width, height);
    }
    // A side outside 0 to 65535 becomes 0, and dimensionsText then leaves the line empty. The size
    // estimate below uses the unchanged sides.
    const auto shown = [](int32_t side) { return side < 0 || side > 65535 ? 0 : side; };

    const QFileInfo file(path);
    // A file on disk gives its real size. A document not saved yet, or whose file is gone or
    // empty, gets the estimate of its pixels: 6000 x 4000 with 4 samples at 8 bits is 72000000
    // bytes, "68.7 MB (8-bit)".
    if (!path.isEmpty() && file.isFile() && file.size() >= 1)
        record.fileSize = SXImportPresetCmd::formatMegabytes(file.size());
    else
        record.fileSize =
            estimatedSizeText(width, height, originalDepth, samples, planes, planeBytes, traceOn);

    record.make = cleanText(VXMetaDataGetMakeCopy(metadata));
    record.model = cleanText(VXMetaDataGetModelCopy(metadata));
    record.lens = cleanText(VXMetaDataGetLensCopy(metadata));
    // Fields a block cannot give stay empty (logged where they are read).
    VXMetaDataPhotoFields fields;
    VXMetaDataGetPhotoFieldsCopy(metadata, &fields);
    record.focalLength = decimal(QString::fromStdString(fields.focalLength));
    record.gps = cleanText(fields.gps);
    record.iso = cleanText(fields.iso);
    record.shutterSpeed = decimal(QString::fromStdString(fields.shutterSpeed));
    record.aperture = decimal(QString::fromStdString(fields.aperture));
    record.exposure = decimal(QString::fromStdString(fields.exposureBias));
    std::string captured, changed;
    // The date stays null when it cannot be read, and a text that is not an ISO date parses to an
    // invalid one. captureDateText shows both as an empty line.
    if (VXMetaDataGetDatesCopy(metadata, &captured, &changed) == kVXNoErr && !captured.empty())
        record.captureDate = QDateTime::fromString(QString::fromStdString(captured), Qt::ISODateWithMs);

    // Resolution: only traced.
    const int32_t unit = VXMetaDataGetResolutionUnits(metadata);
    double horizontal = 0, vertical = 0;
    VXMetaDataGetResolution(metadata, &horizontal, &vertical);
    // The horizontal value is preferred; the vertical one stands in when it is 0.
    double ppi = horizontal != 0 ? horizontal : vertical;
    // Pixels per centimetre: 2.54 cm to the inch.
    if (unit == 3) ppi *= 2.54;
    // Tested last, so that it overrides the scaling above: without a unit or any value the
    // resolution is unknown, whatever was computed.
    if (unit <= 0 || (horizontal == 0 && vertical == 0)) ppi = -1;

    record.dimensions = dimensionsText(shown(width), shown(height));
    // Only the visibility of the user widgets is decided for a document. No rating, label or like
    // is read here, so their has flags are not set.
    record.showUserMetadata = suiteOrResizeProduct();

    fillFileInfo(record, panel);
    setSettingsModel(settingsModel, panel);

    if (traceOn) {
        // The cast on the first factor carries the whole product in 64 bits. This figure is taken
        // from the bounds, so it can differ from the size traced by estimatedSizeText, which uses
        // the metadata's sides.
        const int64_t traced = int64_t(bounds.width) * bounds.height * planeBytes * planes;
        trace(true, "   original depth:   ", QString::number(originalDepth));
        trace(true, "   planeBytes:   ", QString::number(planeBytes));
        trace(true, "   fileSize:   ", QString::number(traced));
        trace(true, "   Make:   ", record.make);
        trace(true, "   Model:   ", record.model);
        trace(true, "   FocalLength:   ", record.focalLength);
        trace(true, "   Y Lens:   ", record.lens);
        trace(true, "   DateTime:   ", record.captureDate.toString(Qt::ISODate));
        trace(true, "   GPS coords:   ", record.gps);
        trace(true, "   ISOSpeedRatings:   ", record.iso);
        trace(true, "   ShutterSpeedValue:   ", record.shutterSpeed);
        trace(true, "   ApertureValue:   ", record.aperture);
        trace(true, "   ExposureTime:   ", record.exposure);
        trace(true, "   ColorSpace:   ", record.colorProfile);
        trace(true, "   width:   ", QString::number(width));
        trace(true, "   height:   ", QString::number(height));
        trace(true, "   current depth:   ", QString::number(currentDepth));
        trace(true, "   horzRes:   ", QString::number(horizontal));
        trace(true, "   vertRes:   ", QString::number(vertical));
        trace(true, "       ppi:   ", QString::number(ppi));
        // Adding 0.5 rounds to the nearest whole number: 118.11 pixels per centimetre become
        // 299.9994 and print as 300. An unknown resolution is passed on as -1, which drops the ppi
        // part.
        trace(true, "   PixelsAndResolution:   ",
              dimensionsAndResolutionText(shown(width), shown(height), ppi < 0 ? -1 : int32_t(ppi + 0.5)));
    }
}
