#pragma once
// The position-preset mix-in of the effect panes with a graduated placement
// (the photo filter's gradient, the weather pane's fog): 25 stock
// placements, each an angle, a distance and a transition width, listed by
// name with a small picture of the placement. A pane derives it beside
// VXCoreStackPane and answers its combo box.
//
// The pane drives the combo by one protocol: highlighting items of the open
// list previews them, the choice is one undo entry whose settings from
// before are those before the list opened, a list closed without a choice
// puts those back; the refresh shows the preset equal to the bundle's
// placement, or a "Custom" item (always the last) when none is.
//
// The table is constant and built into the program; the lookups stay safe
// on an empty list and after clearPositionData.

#include <QIcon>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QComboBox;
class TessolComboBox;
class VXEffectsPaneEdit;

// One stock placement as the table lists it: angle in degrees (0 right, 90
// bottom, 180 left, -90 top), distance and transition in hundredths.
struct VXPositionPreset {
    const char* name;
    int angle;
    int distance;
    int transition;
};

extern const VXPositionPreset kPositionPresetTable[25];
inline constexpr const VXPositionPreset (&kPositionPresets)[25] = kPositionPresetTable;
inline constexpr const char* kPositionPresetFolder = "PhotoFilterPresets";

class VXCoreStackPanePositionData {
public:
    struct PositionData {
        int32_t angle = 0;
        float distance = 0;
        float transition = 0;
        // The angle under the name the weather's fog stores it by.
        int32_t rotation() const { return angle; }
        // Exact: a preset's values are the floats its integers give; a NaN
        // never equals anything.
        bool operator==(const PositionData& o) const {
            return angle == o.angle && distance == o.distance && transition == o.transition;
        }
        bool operator!=(const PositionData& o) const { return !(*this == o); }
    };
    // What the pane writes a record into its bundle with.
    using Apply = std::function<void(const PositionData&)>;

    VXCoreStackPanePositionData();
    virtual ~VXCoreStackPanePositionData();

    // The pane's position list; null leaves every operation without effect.
    virtual TessolComboBox* positionComboBox() const = 0;
    virtual QString presetFolder() const { return QString::fromLatin1(kPositionPresetFolder); }
    // The table's (name, translated name) pairs in order.
    virtual QList<QPair<QString, QString>> presetList() const;
    QStringList presetNames() const;

    // Qt's type identifier of the record, registered on the first call.
    static int positionDataTypeId();
    static PositionData positionDataOf(const VXPositionPreset& preset);
    // The 16 x 16 picture of a placement: the effect's side dark, the
    // transition as a ramp.
    static QIcon positionIcon(const PositionData& data);

    // Fills the list with the presets (name, picture, record), "All"
    // current, without a signal of the list.
    void fillPositionComboBox();
    void loadPositionPresets() { fillPositionComboBox(); }
    // The first entry whose record equals `data`, or -1.
    int findPositionIndex(const PositionData& data) const;
    static int findPositionIndex(const QComboBox* combo, const PositionData& data);
    int findPositionPreset(const PositionData& data) const { return findPositionIndex(data); }
    // The record of an entry; zeros for an entry without one.
    static PositionData positionDataAt(const QComboBox* combo, int index);
    // Drops the records the entries hold.
    void clearPositionData();
    static void clearPositionData(QComboBox* combo);

    // The protocol, for the pane's slots. Highlighting: the first opens the
    // edit's gesture, each writes the entry's record and re-renders.
    void positionChanging(VXEffectsPaneEdit* edit, int index, const Apply& apply);
    // The choice: the record written as one entry "<label> <entry>".
    void positionChanged(VXEffectsPaneEdit* edit, int index, const QString& label, const Apply& apply);
    // The list closed without a choice: the previews given up.
    void positionPopupHidden(VXEffectsPaneEdit* edit);
    // The refresh: the preset equal to the bundle's placement current (and
    // written again, no entry), else "Custom"; no signal of the list.
    void syncPosition(const PositionData& bundlePosition, const Apply& apply);
    // Adds (or updates) and selects the "Custom" entry carrying `current`,
    // or removes it; no signal of the list.
    void markCustom(bool wanted, const PositionData& current);
};

Q_DECLARE_METATYPE(VXCoreStackPanePositionData::PositionData)
