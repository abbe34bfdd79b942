#pragma once
// The camera value tables: each turns the small integers the capture
// program uses for one camera setting into the texts the tethered-shooting
// pane shows, says which values exist and in which exposure (AE) modes the
// setting may be changed. One XML property list per table among the Qt
// resources (kTableFolder).

#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <set>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXHandle.h"
#include "vx/core/VXResult.h"
#include "vx/corefoundation/CoreFoundation.h"

// One row: a value with its text, and the text a Nikon camera shows when it
// differs.
class SXCameraSetting : public CBaseCore {
public:
    SXCameraSetting() = default;
    // "value" (0 when absent), "text" and "text_nikon" when present.
    VXResult load(CFDictionaryRef row);
    // Make 0 (Canon): the text; make 1 (Nikon): the Nikon text when there is
    // one, else the text; any other make: empty.
    QString displayText(int32_t make) const;

    int32_t value() const { return mValue; }
    const QString& text() const { return mText; }
    const QString& nikonText() const { return mNikonText; }

protected:
    ~SXCameraSetting() override = default;

private:
    int32_t mValue = 0;
    QString mText;
    QString mNikonText;
};

// One table.
class SXCameraSettings : public CBaseCore {
public:
    // Where the tables stand among the application's resources.
    static constexpr const char* kTableFolder = ":/CameraTables/";

    SXCameraSettings() = default;

    // Reads the table folder (kTableFolder unless given) + fileName. A
    // missing file gives 1201, one that is not a property-list dictionary
    // 1002 (both logged).
    VXResult load(const QString& fileName, const QString& folder = QString::fromLatin1(kTableFolder));
    // Adds a reference and appends the row; a later row with the same value
    // is the one found by value.
    void add(SXCameraSetting* row);
    // A new table (the caller releases it) with this one's field, name and
    // modes, whose rows are this table's rows for the values given, in the
    // order given; values without a row are skipped.
    SXCameraSettings* filteredBy(CFArrayRef values) const;
    bool isEnabledInMode(int32_t aeMode) const { return mModes.empty() || mModes.count(aeMode) != 0; }

    SXCameraSetting* at(int index) const {
        return index >= 0 && index < mRows.size() ? mRows[index] : nullptr;
    }
    int count() const { return static_cast<int>(mRows.size()); }
    SXCameraSetting* byValue(int32_t value) const { return mByValue.value(value, nullptr); }
    const QString& field() const { return mField; }
    const QString& name() const { return mName; }
    const std::set<int32_t>& modes() const { return mModes; }

protected:
    ~SXCameraSettings() override;

private:
    QString mField;
    QString mName;
    std::set<int32_t> mModes;
    QList<SXCameraSetting*> mRows; // one reference each
    QMap<int32_t, SXCameraSetting*> mByValue;
};

template <typename T> inline void SXCameraRelease(T* object) {
    if (object) object->Release();
}
using SXCameraSettingOwner = VXHandle<SXCameraSetting*, SXCameraRelease<SXCameraSetting>>;
using SXCameraSettingsOwner = VXHandle<SXCameraSettings*, SXCameraRelease<SXCameraSettings>>;
