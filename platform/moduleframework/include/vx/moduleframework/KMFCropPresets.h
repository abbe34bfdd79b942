#pragma once
// The shared crop-preset service: the sizes and ratios the crop tool and the
// resize panes offer, by category, and the user's own list of custom sizes.
//
// Categories (names as the service spells them; display names through
// GetPresetName):
//   "Freeform"  one entry, "Freeform" (no fixed shape);
//   "Ratio"     "Original Ratio" (the photo's own ratio) and common ratios;
//   "Paper", "Photo", "Screen"   fixed sizes of our own choosing;
//   "Custom"    the user's sizes, then "Manage Custom Sizes" (the entry that
//               opens the editor) and last the custom entry, named "Custom",
//               which mirrors a size typed by hand.
// The factory entries are built in; the user's sizes are kept in a small
// JSON file in the user's data folder, written atomically. A file that
// cannot be read is copied aside (".unreadable") and the service starts
// with no user sizes, so the next save never destroys the only copy.
//
// The selection is the preset a crop session last committed (category and
// index); it lives as long as the process, the service keeps none across
// sessions of its own (keepsSelection answers false).
//
// Entry pointers the service hands out stay valid until its lists change
// (setCustomPresets); callers use them at once and keep none. GUI thread.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "vx/core/VXResult.h"

// Crop modes.
enum : int32_t {
    kKMFCropModeFreeform = 0,
    kKMFCropModeRatio = 1,
    kKMFCropModeFixedSize = 2,
};

// Dimension units of a preset (the codes the crop tool and the resize
// messages use).
enum : int32_t {
    kKMFCropUnitPixels = 100,
    kKMFCropUnitInches = 200,
    kKMFCropUnitCentimeters = 300,
    kKMFCropUnitMillimeters = 350,
    kKMFCropUnitPercent = 400,
};

// One preset: a name, a crop mode and two values in its dimension units (for
// a ratio the two parts of the ratio).
class KMFCropToolData {
public:
    KMFCropToolData() = default;
    KMFCropToolData(const QString& name, int32_t cropMode, float horizontal, float vertical,
                    int32_t dimensionUnits)
        : mName(name), mCropMode(cropMode), mHorizontal(horizontal), mVertical(vertical),
          mUnits(dimensionUnits) {}

    const QString& name() const { return mName; }
    void setName(const QString& name) { mName = name; }
    int32_t cropMode() const { return mCropMode; }
    void setCropMode(int32_t mode) { mCropMode = mode; }
    float horizontalValue() const { return mHorizontal; }
    void setHorizontalValue(float value) { mHorizontal = value; }
    float verticalValue() const { return mVertical; }
    void setVerticalValue(float value) { mVertical = value; }
    int32_t dimensionUnits() const { return mUnits; }
    void setDimensionUnits(int32_t code) { mUnits = code; }
    // By the unit's name (GetDimensionUnitName); false, and the unit kept,
    // for a name that is no unit.
    bool setDimensionUnits(const QString& unitName);

    // One user size as a file holds it (a JSON object: name, width,
    // height, unit by name), as the cloud sync carries it between
    // computers. Reading takes only a usable size (a name that is not
    // reserved, a known unit, both values above 0): else 1040 and the
    // object unchanged.
    VXResult initWithPresetRawData(const QByteArray& bytes);
    QByteArray presetRawData() const;

    bool operator==(const KMFCropToolData& other) const {
        return mName == other.mName && mCropMode == other.mCropMode && mHorizontal == other.mHorizontal &&
               mVertical == other.mVertical && mUnits == other.mUnits;
    }

private:
    QString mName;
    int32_t mCropMode = kKMFCropModeFreeform;
    float mHorizontal = 0;
    float mVertical = 0;
    int32_t mUnits = kKMFCropUnitPixels;
};

class KMFCropPresets : public QObject {
    Q_OBJECT
public:
    // Names the service and its callers share.
    static const QString kFreeform;
    static const QString kRatio;
    static const QString kCustom;
    static const QString kNone;
    static const QString kManageCustomSizes;
    static const QString kOriginalRatio;

    // The process-wide service, made on first use on the GUI thread; its
    // file is "CropPresets.json" in the user's data folder.
    static KMFCropPresets* getInstance();
    // A service over a file of its own (tests and tools).
    explicit KMFCropPresets(const QString& filePath, QObject* parent = nullptr);
    ~KMFCropPresets() override;

    // The translated display name of a preset or category name ("None"
    // included, which names no preset).
    static QString GetPresetName(const QString& name);
    // "pixels", "inches", "cm", "mm", "percent"; empty for an unknown code.
    static QString GetDimensionUnitName(int32_t code);
    static QStringList GetDimensionUnitNames();
    // The code of a unit name; -1 for a name that is no unit.
    static int32_t dimensionUnitForName(const QString& unitName);

    // Preset names by category, ordered by category name. With resizeStyle
    // every category; without it only "Freeform" and "Ratio" (the edit
    // module's crop offers no sizes).
    void presetMap(bool resizeStyle, QMap<QString, QStringList>* map) const;
    // A preset by category and index; null when there is none.
    KMFCropToolData* presetData(const QString& category, int index);
    // The presets of a category, in order (empty for an unknown category).
    void presetsInCategory(const QString& category, QList<KMFCropToolData>* list) const;
    // The custom entry, with its category and index.
    KMFCropToolData* customPresetData(QString* category, int* index);
    bool isManageCustomSizesEntry(const QString& category, int index) const;

    // The user's sizes (without the two closing entries of "Custom").
    QList<KMFCropToolData> customPresets() const;
    // Replaces the user's sizes and saves them; entries with an empty name,
    // one of the reserved names, a unit that is not a code or a size that is
    // not above 0 are left out. The selection is cleared when it pointed
    // into "Custom". Emits UpdatePresets(). 0, or 1202 (logged) when the
    // file could not be written (the new list is kept all the same).
    VXResult setCustomPresets(const QList<KMFCropToolData>& list);
    // One user size added (replacing one of the same name) or removed by
    // name; saved as setCustomPresets saves. Removing an absent name
    // changes nothing and answers 0.
    VXResult AddToCustomList(const KMFCropToolData& data);
    VXResult RemoveFromCustomList(const QString& name);

    // Selection.
    bool keepsSelection() const { return false; }
    bool hasSelection() const { return mHasSelection; }
    // False, and the arguments untouched, when there is none.
    bool selection(QString* category, int* index) const;
    // The selected preset with its category and index; null when none.
    KMFCropToolData* currentPreset(QString* category, int* index);
    // Selects the preset of that name in the category; for the custom entry
    // the size becomes its values (fixed size). An unknown name clears the
    // selection.
    void select(const QString& category, const QString& name, float width, float height, int32_t units);
    void resetSelection();
    // The photo's size, which "Original Ratio" follows.
    void setOriginalSize(float width, float height, int32_t units);
    void sessionEnded() {}

    QString filePath() const { return mFilePath; }

signals:
    void UpdatePresets();

private:
    struct Category {
        QString name;
        QList<KMFCropToolData> presets;
    };
    void buildFactory();
    void rebuildCustom();
    void load();
    VXResult save() const;
    Category* category(const QString& name);
    const Category* category(const QString& name) const;

    QString mFilePath;
    QList<Category> mCategories;
    QList<KMFCropToolData> mUserSizes;
    bool mHasSelection = false;
    QString mSelectedCategory;
    int mSelectedIndex = 0;
};
