#pragma once
// The criteria a user picks in a search row: twenty fields, each with a
// kind of value editor, the values it offers and the catalog search
// parameter it fills. A row widget derives from this beside QWidget and
// hands over its four editors; everything that depends on the field lives
// here. Fields compare in one fixed way each; how rows combine is the
// owner's business.
//
// GUI thread only.

#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>

class QComboBox;
class QLineEdit;
class TessolDoubleLineEdit;
struct VXExploreSearchParams;

class BRSearchCriteriaData {
public:
    // The field numbers (a chooser's index + 1).
    enum Field : int32_t {
        kAperture = 1,
        kAuthor = 2,
        kCamera = 3,
        kDescription = 4,
        kEverything = 5,
        kFileName = 6,
        kFilePath = 7,
        kFileType = 8,
        kFocalLength = 9,
        kHeight = 10,
        kISO = 11,
        kKeyword = 12,
        kLens = 13,
        kOrientation = 14,
        kShutterSpeed = 15,
        kTimeOfDay = 16,
        kWidth = 17,
        kObjectType = 18,
        kSettings = 19,
        kPublished = 20,
    };
    enum EditorKind { kOptionList, kTextEditor, kNumberEditor };
    // The number editor's range.
    static constexpr double kNumberMaximum = 300000.0;

    BRSearchCriteriaData();
    virtual ~BRSearchCriteriaData();

    virtual QComboBox* fieldComboBox() const = 0;
    virtual QComboBox* valueComboBox() const = 0;
    virtual QLineEdit* valueLineEdit() const = 0;
    virtual TessolDoubleLineEdit* valueNumberEdit() const = 0;

    // The editor a field uses (a number outside 1 to 20 counts as text).
    static EditorKind editorKind(int32_t field);
    static bool isField(int32_t field) { return field >= kAperture && field <= kPublished; }
    // The (number, value text) entries of a field with a fixed table, in
    // their shown order, the empty entry first; empty for other fields.
    static QList<QPair<int32_t, QString>> valueTable(int32_t field);

    // The 20 (number, name) entries in table order.
    QList<QPair<int32_t, QString>> fieldList() const { return mFields; }
    // Adds the field names to the chooser, each with its number as item data.
    void fillFieldComboBox() const;
    // Clears the three value editors (signals blocked) and fills the option
    // list for a field; the empty entry ends up current without a signal.
    void setupValueWidgets(int32_t field) const;
    // Writes this row's criterion into params: true for fields 1 to 20,
    // false (nothing written) for any other.
    bool applyToSearchParams(VXExploreSearchParams& params) const;
    // The File Type entry whose criterion the parameters hold (a video kind
    // by the name ending it adds); 0 when none does.
    static int32_t fileTypeIdOf(const VXExploreSearchParams& params);
    // The first option whose item data equals value; -1 when none.
    int indexOfValue(int32_t value) const;

    // A list box's popup at least as wide as its longest entry (the rows'
    // field and value lists).
    static void widenPopupToEntries(QComboBox* box);
    // A keyword as the user sees it ("Animals > Dogs") or as the catalog
    // keeps it ("Animals|Dogs") becomes the catalog's form.
    static QString keywordForSearch(const QString& text);

private:
    QList<QPair<int32_t, QString>> mFields;
};
