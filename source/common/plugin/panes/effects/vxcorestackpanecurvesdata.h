#pragma once
// The curve-preset mix-in of the effect panes with a list of colour looks
// made of tone curves (cross process, lens flare, vintage): each entry holds
// four curves (composite, red, green, blue) read from a preset file of the
// program's resources, ":/<folder>/<key>.VXEffects", and shows a swatch
// drawn through those curves. A pane derives it beside VXCoreStackPane,
// answers the combo box, fills it once in its constructor and clears it in
// its destructor, before its form goes.
//
// No state of its own: the records live in the entries' user data. Each
// curve of an entry is held by the entry with one reference, from the fill
// until clearCurvesData.

#include <QMap>
#include <QMetaType>
#include <QString>
#include <functional>

#include "vx/core/VXBezierCurve.h"

class QComboBox;
class TessolComboBox;
class VXCoreStackBundleCurvesData;

// The default looks ("Cool" ... "Warm") and the cross-process looks ("Blue"
// ... "Yellow Strong"): key (the untranslated name, the resource's file
// name) to the name shown.
const QMap<QString, QString>& VXDefaultCurvePresets();
const QMap<QString, QString>& VXCrossProcessCurvePresets();
inline constexpr const char* kDefaultCurvePresetFolder = "CurvesStylePresets";
inline constexpr const char* kCrossProcessCurvePresetFolder = "CrossProcessStylePresets";

class VXCoreStackPaneCurvesData {
public:
    // Four borrowed curves; copying copies the pointers.
    struct CurvesData {
        VXBezierCurve* composite = nullptr;
        VXBezierCurve* red = nullptr;
        VXBezierCurve* green = nullptr;
        VXBezierCurve* blue = nullptr;
        VXBezierCurve* at(int type) const {
            return type == 0 ? composite : type == 1 ? red : type == 2 ? green : type == 3 ? blue : nullptr;
        }
        bool complete() const { return composite && red && green && blue; }
    };

    VXCoreStackPaneCurvesData() = default;
    virtual ~VXCoreStackPaneCurvesData() = default;

    virtual TessolComboBox* colorComboBox() const = 0;
    TessolComboBox* presetComboBox() const { return colorComboBox(); }
    virtual QString presetFolder() const { return QString::fromLatin1(kDefaultCurvePresetFolder); }
    virtual QMap<QString, QString> presetList() const { return VXDefaultCurvePresets(); }

    // Fills the (empty) combo with the list in key order, item 0 current,
    // emitting nothing.
    void fillColorComboBox();
    void loadCurvePresets() { fillColorComboBox(); }
    // The first entry whose four curves equal the record's, or -1.
    int findCurvesIndex(const CurvesData& data) const;
    int findCurvePreset(const CurvesData& data) const { return findCurvesIndex(data); }
    static int findCurvesIndex(const QComboBox* combo, const CurvesData& data);
    // Releases every entry's curves and empties the entries' records; the
    // static form answers the number of entries.
    void clearCurvesData();
    void releaseCurvePresets() { clearCurvesData(); }
    static int clearCurvesData(QComboBox* combo);

    // The record of an entry (four null curves for an entry without one).
    static CurvesData curvesDataAt(const QComboBox* combo, int index);
    // The record of a curve set (borrowed curves).
    static CurvesData curvesDataOf(const VXCoreStackBundleCurvesData* set);
    // A record into a curve set: four new curves copied from the record's
    // (the identity where it has none), stored by type 0 ... 3 and handed
    // to `toFilter`; the copies' own references are released after.
    static void applyCurvesData(const CurvesData& data, VXCoreStackBundleCurvesData* set,
                                const std::function<void(const CurvesData&)>& toFilter);
    // Reads one preset file's four curves (new curves, one reference each
    // for the caller; identities where the file has none).
    static CurvesData loadPreset(const QString& folder, const QString& key);
    // The Qt type of the record (registered on the first call).
    static int curvesDataTypeId();
};

Q_DECLARE_TYPEINFO(VXCoreStackPaneCurvesData::CurvesData, Q_PRIMITIVE_TYPE);
Q_DECLARE_METATYPE(VXCoreStackPaneCurvesData::CurvesData)
