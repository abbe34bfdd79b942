/*
 * Turns one row of the search pane, a chosen field and its value, into search parameters, and
 * helps to show stored parameters again. Two constant tables drive it: one gives a field its name
 * and editor, the other ties file-type entries to catalog types. The usual path is to fill the
 * field chooser, set up the value widgets for the chosen field, and later read field and value
 * back from the widgets. Ids travel as item data in the combo boxes, so neither translated texts
 * nor row positions decide what is searched. The widgets come from accessors that may answer null,
 * and most steps allow for that.
 */
#include "brsearchcriteriadata.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QSignalBlocker>

#include <algorithm>

#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreMetadataModel.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/widgets/TessolControls.h"

namespace {

// Must stay equal to the context in the QT_TRANSLATE_NOOP marks below, or the lookup finds no
// translation for them.
const char* const kContext = "BRSearchCriteriaData";

struct FieldRow {
    int32_t field;
    const char* name;
    BRSearchCriteriaData::EditorKind editor;
};

// The rows must stay in order with ids running from 1 without a gap, because editorKind uses field
// - 1 as the index: field 12 reads kFieldTable[11], the Keyword row. The order is also that of the
// entries in the field chooser.
constexpr FieldRow kFieldTable[] = {
    {1, QT_TRANSLATE_NOOP("BRSearchCriteriaData", "Aperture"), BRSearchCriteriaData::kOptionList},
    {2, QT_TRANSLATE_NOOP("BRSearchCriteriaData", "Author"), BRSearchCriteriaData::kOptionList},
    {3, QT_TRANSLATE_NOOP("BRSearchCriteriaData", "Camera"), BRSearchCriteriaData::kOptionList},
    {4, QT_TRANSLATE_NOOP("BRSearchCriteriaData", "Description"), BRSearchCriteriaData::kTextEditor},
    {5, QT_TRANSLATE_NOOP("BRSearchCriteriaData", "Everything"), BRSearchCriteriaData::kTextEditor},
    {6, QT_TRANSLATE_NOOP("BRSearchCriteriaData", "File Name"), BRSearchCriteriaData::kTextEditor},
    {7, QT_TRANSLATE_NOOP("BRSearchCriteriaData", "File Path"), BRSearchCriteriaData::kTextEditor},
    {8, QT_TRANSLATE_NOOP("BRSearchCriteriaData", "File Type"), BRSearchCriteriaData::kOptionList},
    {9, QT_TRANSLATE_NOOP("BRSearchCriteriaData", "Focal Length"), BRSearchCriteriaData::kTextEditor},
    {10, QT_TRANSLATE_NOOP("BRSearchCriteriaData", "Height in Pixels"), BRSearchCriteriaData::kNumberEditor},
    {11, QT_TRANSLATE_NOOP("BRSearchCriteriaData", "ISO"), BRSearchCriteriaData::kOptionList},
    {12, QT_TRANSLATE_NOOP("BRSearchCriteriaData", "Keyword"), BRSearchCriteriaData::kTextEditor},
    {13, QT_TRANSLATE_NOOP("BRSearchCriteriaData", "Lens"), BRSearchCriteriaData::kOptionList},
    {14, QT_TRANSLATE_NOOP("BRSearchCriteriaData", "Orientation"), BRSearchCriteriaData::kOptionList},
    {15, QT_TRANSLATE_NOOP("BRSearchCriteriaData", "Shutter Speed"), BRSearchCriteriaData::kOptionList},
    {16, QT_TRANSLATE_NOOP("BRSearchCriteriaData", "Time of Day"), BRSearchCriteriaData::kOptionList},
    {17, QT_TRANSLATE_NOOP("BRSearchCriteriaData", "Width in Pixels"), BRSearchCriteriaData::kNumberEditor},
    {18, QT_TRANSLATE_NOOP("BRSearchCriteriaData", "Object Type"), BRSearchCriteriaData::kOptionList},
    {19, QT_TRANSLATE_NOOP("BRSearchCriteriaData", "Settings"), BRSearchCriteriaData::kOptionList},
    {20, QT_TRANSLATE_NOOP("BRSearchCriteriaData", "Published"), BRSearchCriteriaData::kOptionList},
};

// The file-type entries and what each asks of the catalog: a file type of
// the format layer, and for videos the extension the name ends with.
struct FileTypeRow {
    int32_t id;
    const char* text;
    int32_t catalogType;
    const char* extension;
};

// The video rows share one catalog type, so the extension alone tells them apart; a null extension
// means the catalog type is enough. The ids are what the combo box carries, and id 0 is the empty
// entry that asks for any type.
constexpr FileTypeRow kFileTypes[] = {
    {0, "", kVXExploreFileTypeAny, nullptr},
    {1, "RAW", kVXExploreFileTypeRaw, nullptr},
    {2, "TIFF", 3, nullptr},
    {3, "PNG", 8, nullptr},
    {4, "JPEG", 2, nullptr},
    {5, "PSB", 7, nullptr},
    {6, "PSD", 4, nullptr},
    {7, "DNG", 9, nullptr},
    {8, "VXPHOTO", 10, nullptr},
    {9, "M4V", kVXExploreFileTypeVideo, ".m4v"},
    {10, "MOV", kVXExploreFileTypeVideo, ".mov"},
    {11, "AVI", kVXExploreFileTypeVideo, ".avi"},
    {12, "WMV", kVXExploreFileTypeVideo, ".wmv"},
    {13, "MPEG", kVXExploreFileTypeVideo, ".mpg"},
    {14, "MTS", kVXExploreFileTypeVideo, ".mts"},
    {15, "HEIC", 11, nullptr},
};

QString trCriteria(const char* text) {
    return QCoreApplication::translate(kContext, text);
}

// The texts of a catalog list: trimmed, empty ones dropped, sorted on
// request, after an empty entry.
QStringList optionTexts(QStringList texts, bool sorted) {
    QStringList out;
    for (const QString& t : texts) {
        const QString trimmed = t.trimmed();
        if (!trimmed.isEmpty()) out.append(trimmed);
    }
    // Sorting compares character codes, so capitals come before small letters and "1600" before
    // "200"; lists of numbers are therefore passed with sorted false and keep the order they came
    // in. For example {" b ", "", "a"} sorted gives {"", "a", "b"}. Duplicates stay.
    if (sorted) std::sort(out.begin(), out.end());
    out.prepend(QString());
    return out;
}

// The aperture, ISO and shutter lists are static and need no catalog, while authors, cameras and
// lenses are read from it through the model. Other fields get a list without even the empty entry,
// which leaves their combo box empty.
QStringList catalogOptions(int32_t field) {
    VXExploreService* service = VXExploreService::sharedInstance();
    const VXExploreMetadataModel model(service);
    QStringList texts;
    switch (field) {
    case BRSearchCriteriaData::kAperture:
        return optionTexts(VXExploreService::apertureOptions(), false);
    case BRSearchCriteriaData::kISO:
        return optionTexts(VXExploreService::isoOptions(), false);
    case BRSearchCriteriaData::kShutterSpeed:
        return optionTexts(VXExploreService::shutterSpeedOptions(), false);
    // Without a catalog the lists hold the empty entry alone (the failure
    // was logged by the catalog).
    case BRSearchCriteriaData::kAuthor:
        if (service) model.authors(&texts);
        return optionTexts(texts, true);
    case BRSearchCriteriaData::kCamera:
        if (service) model.cameras(&texts);
        return optionTexts(texts, true);
    case BRSearchCriteriaData::kLens:
        if (service) model.lenses(&texts);
        return optionTexts(texts, true);
    default:
        return {};
    }
}

} // namespace

// The names are translated once, here, so an object made before a translator is installed keeps
// the untranslated names.
BRSearchCriteriaData::BRSearchCriteriaData() {
    for (const FieldRow& row : kFieldTable)
        mFields.append({row.field, trCriteria(row.name)});
}

BRSearchCriteriaData::~BRSearchCriteriaData() = default;

BRSearchCriteriaData::EditorKind BRSearchCriteriaData::editorKind(int32_t field) {
    // The field is checked before it is used as an index; an unknown one falls back to the text
    // editor.
    return isField(field) ? kFieldTable[field - 1].editor : kTextEditor;
}

// An empty result means that the field has no fixed values, and setupValueWidgets then asks
// catalogOptions instead. The numbers are item data that applyToSearchParams hands to the search,
// so they must not be renumbered to match the rows.
QList<QPair<int32_t, QString>> BRSearchCriteriaData::valueTable(int32_t field) {
    QList<QPair<int32_t, QString>> rows;
    switch (field) {
    case kFileType:
        for (const FileTypeRow& r : kFileTypes)
            rows.append({r.id, trCriteria(r.text)});
        break;
    case kOrientation:
        rows = {{0, QString()},
                {1, trCriteria("Landscape")},
                {2, trCriteria("Portrait")},
                {3, trCriteria("Square")}};
        break;
    case kTimeOfDay:
        rows = {{0, QString()},
                {1, trCriteria("Morning (6:00-11:59am)")},
                {2, trCriteria("Afternoon (12:00-5:59pm)")},
                {3, trCriteria("Evening (6:00-11:59pm)")},
                {4, trCriteria("Night (12:00-5:59am)")}};
        break;
    case kObjectType:
        rows = {{0, QString()},
                {kVXExploreItemPhoto, trCriteria("Photo")},
                {kVXExploreItemVersion, trCriteria("Version")},
                {kVXExploreItemVideo, trCriteria("Video")}};
        break;
    case kSettings:
        rows = {{0, QString()},
                {2, trCriteria("None")},
                {4, trCriteria("Any")},
                {8, trCriteria("Develop")},
                {16, trCriteria("Effects")},
                {32, trCriteria("Portrait")},
                {64, trCriteria("Crop")},
                {128, trCriteria("Retouching")},
                {256, trCriteria("Local Adjustments")},
                {512, trCriteria("Text")}};
        break;
    case kPublished:
        // The empty entry is -1 here, unlike in the other tables, because 0 already stands for
        // "Not Published".
        rows = {{-1, QString()}, {0, trCriteria("Not Published")}, {1, trCriteria("SmugMug")}};
        break;
    default:
        break;
    }
    return rows;
}

// Entries are appended without clearing, so the box should be empty when this is called. The id
// stored with each name is what applyToSearchParams reads back.
void BRSearchCriteriaData::fillFieldComboBox() const {
    QComboBox* box = fieldComboBox();
    if (!box) return;
    for (const auto& f : mFields)
        box->addItem(f.second, f.first);
}

void BRSearchCriteriaData::setupValueWidgets(int32_t field) const {
    QLineEdit* text = valueLineEdit();
    TessolDoubleLineEdit* number = valueNumberEdit();
    QComboBox* options = valueComboBox();
    // The blockers last until the function returns, so resetting and refilling the widgets does
    // not look like input from the user. QSignalBlocker accepts a null object, which is why they
    // can stand before the null checks.
    const QSignalBlocker b1(text), b2(number), b3(options);
    if (text) text->clear();
    if (number) number->setValueAndBlockSignals(0);
    if (!options) return;
    options->clear();
    options->setCurrentIndex(-1);
    const QList<QPair<int32_t, QString>> table = valueTable(field);
    if (!table.isEmpty()) {
        for (const auto& row : table)
            options->addItem(row.second, row.first);
    } else {
        for (const QString& t : catalogOptions(field))
            options->addItem(t);
    }
    if (options->count() > 0) options->setCurrentIndex(0);
}

// Entries in the popup are no longer shortened with an ellipsis, and the closed box takes its
// width from its minimum contents length instead of its longest entry. The box must not be null.
void BRSearchCriteriaData::widenPopupToEntries(QComboBox* box) {
    box->view()->setTextElideMode(Qt::ElideNone);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
}

QString BRSearchCriteriaData::keywordForSearch(const QString& text) {
    QString path = text;
    // Only a ">" with a space on both sides divides levels: "A > B" becomes a path of two levels,
    // while "A>B" stays one keyword.
    path.replace(QStringLiteral(" > "), QString(kVXExploreKeywordSeparator));
    return VXExploreHierarchicalKeywordsModel::condenseHierarchicalKeyword(path);
}

// Adds the row's criterion to params and answers false, with params untouched, when there is no
// chooser or no known field is chosen. True does not mean that the value was filled in. Fields
// held as plain members are overwritten even by an empty value, so of two rows on the same field
// the later one wins.
bool BRSearchCriteriaData::applyToSearchParams(VXExploreSearchParams& params) const {
    QComboBox* chooser = fieldComboBox();
    if (!chooser) return false;
    const int32_t field = chooser->currentData().isValid() ? chooser->currentData().toInt() : 0;
    if (!isField(field)) return false;
    QComboBox* options = valueComboBox();
    const QString optionText = options ? options->currentText() : QString();
    const QVariant data = options ? options->currentData() : QVariant();
    const QString text = valueLineEdit() ? valueLineEdit()->text().trimmed() : QString();
    // Truncated towards zero, as the editor shows whole numbers.
    const int32_t number = valueNumberEdit() ? static_cast<int32_t>(valueNumberEdit()->value()) : 0;
    switch (field) {
    case kAperture:
        params.aperture = optionText;
        break;
    case kAuthor:
        params.author = optionText;
        break;
    case kCamera:
        params.camera = optionText;
        break;
    case kISO:
        params.iso = optionText;
        break;
    case kLens:
        params.lens = optionText;
        break;
    case kShutterSpeed:
        params.shutterSpeed = optionText;
        break;
    case kDescription:
        params.description = text;
        break;
    case kEverything:
        params.everything = text;
        break;
    case kFileName:
        // An empty name adds no condition; the same goes for the path below.
        if (!text.isEmpty()) params.setName(text, kVXExploreMatchContains);
        break;
    case kFilePath:
        if (!text.isEmpty()) params.setFilePath(text, kVXExploreMatchContains);
        break;
    case kFocalLength:
        params.focalLength = text;
        break;
    case kFileType: {
        const int32_t id = data.isValid() ? data.toInt() : 0;
        for (const FileTypeRow& r : kFileTypes) {
            if (r.id != id) continue;
            // Entry 10 (MOV) asks for the video type and for a name ending in ".mov"; entry 4
            // (JPEG) sets its type alone. The empty entry finds row 0 and sets the type to any.
            params.setFileType(r.catalogType);
            if (r.extension) params.addName(QLatin1String(r.extension), kVXExploreMatchEndsWith);
        }
        break;
    }
    case kHeight:
        params.height = number;
        // The number is a minimum: 1080 finds photos 1080 pixels high or more. Width works the
        // same way.
        params.heightCompare = kVXExploreCompareGreaterOrEqual;
        break;
    case kWidth:
        params.width = number;
        params.widthCompare = kVXExploreCompareGreaterOrEqual;
        break;
    case kKeyword: {
        const QString keyword = keywordForSearch(text);
        if (!keyword.isEmpty()) params.addHierarchicalKeyword(keyword);
        // The operator is set even when the keyword is empty and nothing was added.
        params.setHierarchicalKeywordOperator(kVXExploreKeywordOrBelow);
        break;
    }
    case kOrientation:
        params.orientation = data.isValid() ? data.toInt() : kVXExploreOrientationAny;
        break;
    case kTimeOfDay:
        params.timeOfDay = data.isValid() ? data.toInt() : kVXExploreTimeAny;
        break;
    case kObjectType: {
        const int32_t type = data.isValid() ? data.toInt() : 0;
        // The empty entry leaves the types in params as they are instead of narrowing them to type
        // 0.
        if (type != 0) params.setTypes({type});
        break;
    }
    case kSettings:
        params.setNdeSettings(data.isValid() ? data.toInt() : 0);
        break;
    case kPublished:
        params.setPublishedToService(data.isValid() ? data.toInt() : kVXExplorePublishedAny);
        break;
    default:
        break;
    }
    return true;
}

// The reverse of the file-type case above, for showing stored parameters again. A video type needs
// its name condition too: with ".avi" among the names, rows 9 and 10 fail and 11 is returned. The
// extension must match in case as well. The answer is 0, the empty entry, when no row fits.
int32_t BRSearchCriteriaData::fileTypeIdOf(const VXExploreSearchParams& params) {
    for (const FileTypeRow& r : kFileTypes) {
        if (r.id == 0 || r.catalogType != params.fileType) continue;
        if (!r.extension) return r.id;
        for (const auto& n : params.names)
            if (n.second == kVXExploreMatchEndsWith && n.first == QLatin1String(r.extension)) return r.id;
    }
    return 0;
}

// Finds the row that carries an id, since the two often differ: in the Settings list the value 8
// is at index 3. The answer is -1 without a combo box or a match.
int BRSearchCriteriaData::indexOfValue(int32_t value) const {
    QComboBox* options = valueComboBox();
    if (!options) return -1;
    for (int i = 0; i < options->count(); ++i) {
        const QVariant d = options->itemData(i);
        // Entries from a catalog list carry no data, and an invalid QVariant converts to 0;
        // without the check a search for 0 would stop at the first of them.
        if (d.isValid() && !d.isNull() && d.toInt() == value) return i;
    }
    return -1;
}
