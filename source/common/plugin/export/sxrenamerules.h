#pragma once
// One naming rule: a pattern the rename engine expands into a file name or
// a folder path, the first number of its sequence counter and whether the
// extension is upper-cased. An export preset has two ("rename" names the
// output files, "generateSubfolders" builds their subfolders); the batch
// rename dialog and the import keep it with the same JSON and styles.
//
// Rules can be kept as named styles of two kinds, told apart by category
// identifier: kFileNamingCategory and kFolderCategory.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <vector>

#include "sxexportref.h"
#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/corefoundation/CFData.h"

class QComboBox;
class QWidget;
class VXNDPresetCategory;

class SXRenameRules : public CBaseCore {
public:
    static constexpr const char* kFileNamingCategory = "rename.rules.category";
    static constexpr const char* kFolderCategory = "folder.rules.category";

    SXRenameRules() = default;

    // A new object (one reference for the caller) with the stored fields;
    // no style, not changed.
    SXRenameRules* copy() const;
    bool isChanged() const { return mChanged; }
    void setChanged(bool changed) { mChanged = changed; }
    // Pattern (exactly), extension case and sequence start.
    bool operator==(const SXRenameRules& other) const;
    bool operator!=(const SXRenameRules& other) const { return !(*this == other); }

    // Assigns every key (missing keys: the missing-key values); always 0.
    VXResult fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    // 1001 when the bytes are not JSON.
    VXResult fromData(CFDataRef data);
    CFDataRef toData() const; // the caller releases it

    // Styles of the kind named by categoryID.
    static VXResult styleCategory(const QString& categoryID, VXNDPresetCategory** category);
    static VXResult loadStyles(const QString& categoryID, std::vector<SXExportOwner<SXRenameRules>>* styles);
    // 0 and null when no style has the identifier; 1005 for an empty one.
    static VXResult loadStyle(const QByteArray& styleID, SXRenameRules** rules);
    static bool styleNameExists(const QString& categoryID, const QString& name);
    static VXResult fillStyleMenu(const QString& categoryID, QComboBox* menu);
    static VXResult saveStyle(const QString& categoryID, SXRenameRules* rules);
    static VXResult saveNewStyle(const QString& categoryID, SXRenameRules* rules, QWidget* parent,
                                 bool* saved);
    static VXResult renameStyle(const QString& categoryID, SXRenameRules* rules, QWidget* parent,
                                bool* saved);
    static VXResult deleteStyleDialog(const QString& categoryID, QWidget* parent, bool* deleted,
                                      QByteArray* styleID);

    bool mChanged = false;
    bool mEnabled = false;
    bool mExpanded = false;
    bool mCapitalizeExtension = false;
    QString mPattern;
    int32_t mSequenceStart = 1;
    QByteArray mStyleUuid;
    QString mStyleName;

protected:
    ~SXRenameRules() override = default;
};
