#pragma once
// The colour-preset mix-in of the effect panes with a toning list (the
// antique pane's "Color" list, the black-and-white toner list): the stock
// toning presets compiled into the program, each a balance, a highlight and
// a shadow amount and colour, shown by name with a swatch drawn from the
// preset itself. A pane derives it beside VXCoreStackPane and answers the
// combo box; it may supply another table and folder.
//
// The tables are constant and built into the program; the lookups stay
// safe on an empty list and after clearColorData.

#include <QColor>
#include <QIcon>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include "vx/corefoundation/CFBase.h"

class QComboBox;
class VXCoreStackItem;

// One stock toning preset as the tables list it: amounts in per cent,
// colours as 0 ... 255 red, green, blue.
struct VXColorPreset {
    const char* name;
    int balance;
    int highlightAmount;
    int highlightColor[3];
    int shadowAmount;
    int shadowColor[3];
};

// The antique pane's 13 toning presets ("Athens" ... "Yalta") and the
// black-and-white toner's 30 ("None" ... "Sepia 3"), in list order.
extern const VXColorPreset kAntiqueColorPresets[13];
extern const VXColorPreset kTonerColorPresets[30];
inline constexpr const char* kAntiqueColorPresetFolder = "AntiqueStylePresets";
inline constexpr const char* kTonerColorPresetFolder = "BWTonerStylePresets";

class VXCoreStackPaneColorData {
public:
    struct ColorData {
        float balance = 0.5f;
        float highlightAmount = 0;
        QColor highlightColor = QColor(255, 255, 255);
        float shadowAmount = 0;
        QColor shadowColor = QColor(0, 0, 0);
        bool operator==(const ColorData& other) const {
            return balance == other.balance && highlightAmount == other.highlightAmount &&
                   highlightColor == other.highlightColor && shadowAmount == other.shadowAmount &&
                   shadowColor == other.shadowColor;
        }
        bool operator!=(const ColorData& other) const { return !(*this == other); }
    };

    // The filter keys a pane's five toning values live under.
    struct Keys {
        const char* balance;
        const char* highlightAmount;
        const char* highlightColor;
        const char* shadowAmount;
        const char* shadowColor;
    };

    VXCoreStackPaneColorData();
    virtual ~VXCoreStackPaneColorData() = default;

    // The pane's list; null leaves every operation without effect.
    virtual QComboBox* colorComboBox() const = 0;
    // The table and its folder: the antique table unless a pane supplies
    // another.
    virtual QString presetFolder() const { return QString::fromLatin1(kAntiqueColorPresetFolder); }
    virtual const VXColorPreset* presetTable(int* count) const;
    // The table's names in order.
    QStringList presetList() const;
    QStringList presetNames() const { return presetList(); }

    // A preset's record (a name not in the table gives the default record).
    ColorData colorDataForName(const QString& name) const;
    static ColorData colorDataOf(const VXColorPreset& preset);
    // The 14 x 12 swatch of a record: highlight colour over shadow colour.
    static QIcon swatchIcon(const ColorData& data);
    // Reads and writes the five values of a filter (colours: each
    // component x 255 + 0.5 truncated; written as fractions).
    static ColorData readColorData(const VXCoreStackItem* item, const Keys& keys);
    static void writeColorData(VXCoreStackItem* item, const Keys& keys, const ColorData& data);

    // A colour of a preset file (a dictionary of "red", "green", "blue" and
    // "alpha", 0 ... 255) as the edit module's colour; invalid without them.
    static QColor colorOfPresetDictionary(CFDictionaryRef dict);
    // The record of the preset file ":/<folder>/<name>.VXEffects" of the
    // program's resources (amounts in per cent, colour dictionaries); false,
    // and the default record, when it is missing or unreadable. Read once
    // per file.
    static bool loadPresetRecord(const QString& folder, const QString& name, ColorData* out);

    // Fills the list with the table's entries (name, swatch, record read
    // from the entry's preset file: the default record when that is
    // missing or unreadable).
    void fillColorComboBox();
    // The entry of the list whose record equals `data`, or -1.
    int findColorIndex(const ColorData& data) const;
    int indexOfColorData(const ColorData& data) const { return findColorIndex(data); }
    // The record of an entry; the default record for an entry without one.
    ColorData colorDataAt(int index) const;
    // Drops the records held by the list's entries.
    void clearColorData();
    void releaseColorComboBox() { clearColorData(); }
};

Q_DECLARE_METATYPE(VXCoreStackPaneColorData::ColorData)
