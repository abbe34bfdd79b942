#pragma once
// The watermark part of an export preset: an ordered list of entries, each
// a logo image or a line of text with its size, inset, opacity and place on
// the photo. The runner turns every entry into a watermark preset and draws
// them in list order. The whole list can be kept as a named style in the
// hidden category "watermarks.category".

#include <QByteArray>
#include <QColor>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

#include "sxexportref.h"
#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/corefoundation/CFData.h"
#include "vx/framework/VXQtPath.h"

class QComboBox;
class QWidget;
class VXNDPresetCategory;

class SXExportWatermarkEntry : public CBaseCore {
public:
    enum Type : int32_t { kTypeNone = 0, kTypeText = 1, kTypeLogo = 2 };
    enum FontStyle : int32_t { kBold = 2, kItalic = 4, kUnderline = 8 };

    // The folder of the watermark collection's stock images (factory true)
    // or of the user's; installed by the asset manager's watermark
    // collection. Without one no logo has a path.
    using LogoFolderResolver = std::function<VXQtPath(bool factory)>;
    static void setLogoFolderResolver(LogoFolderResolver resolver);

    SXExportWatermarkEntry() = default;

    SXExportWatermarkEntry* copy() const; // one reference for the caller; not changed
    bool operator==(const SXExportWatermarkEntry& other) const;
    bool operator!=(const SXExportWatermarkEntry& other) const { return !(*this == other); }

    VXResult fromJson(const QJsonObject& json); // always 0
    QJsonObject toJson() const;

    // The logo file inside its folder; empty without a file name, for a
    // name that is not a plain file name (a stored preset never reaches
    // outside the folder) or without a folder.
    VXQtPath logoPath() const;
    int32_t fontStyleFlags() const;

    bool mChanged = false;
    bool mExpanded = false;
    int32_t mType = kTypeNone;
    QString mFile;
    bool mFileFactory = false;
    int32_t mSize = 10;
    int32_t mInset = 5;
    int32_t mOpacity = 100;
    bool mRepeat = false;
    int32_t mLocation = 6;
    QString mText;
    QString mTextFont = QStringLiteral("Arial");
    QColor mTextFontColor = QColor(Qt::white);
    QColor mTextFontFillColor;
    bool mTextFontFillEnabled = false;
    bool mTextBold = false;
    bool mTextItalic = false;
    bool mTextUnderline = false;
    int32_t mTextAlign = 0;

protected:
    ~SXExportWatermarkEntry() override = default;
};

class SXExportWatermarkParams : public CBaseCore {
public:
    SXExportWatermarkParams() = default;

    // Copies of the entries; no style, not changed.
    SXExportWatermarkParams* copy() const;
    // The sub-preset's own flag or any entry's.
    bool isChanged() const;
    // Sets the own flag and clears every entry's.
    void setChanged(bool changed);
    void addEntry(SXExportWatermarkEntry* entry); // takes a reference; null is ignored
    void clearEntries();
    // Replaces the entries with copies of the given ones.
    void setEntries(const std::vector<SXExportWatermarkEntry*>& entries);
    // The entries, pair by pair.
    bool operator==(const SXExportWatermarkParams& other) const;
    bool operator!=(const SXExportWatermarkParams& other) const { return !(*this == other); }

    VXResult fromJson(const QJsonObject& json); // always 0
    QJsonObject toJson() const;
    VXResult fromData(CFDataRef data); // 1001 when not JSON
    CFDataRef toData() const;          // the caller releases it

    // Styles, in the store's order.
    static VXResult styleCategory(VXNDPresetCategory** category);
    static VXResult loadStyles(std::vector<SXExportOwner<SXExportWatermarkParams>>* styles);
    static VXResult loadStyle(const QByteArray& styleID, SXExportWatermarkParams** params);
    static bool styleNameExists(const QString& name);
    static VXResult fillStyleMenu(QComboBox* menu);
    static VXResult saveStyle(SXExportWatermarkParams* params);
    static VXResult saveNewStyle(SXExportWatermarkParams* params, QWidget* parent, bool* saved);
    static VXResult renameStyle(SXExportWatermarkParams* params, QWidget* parent, bool* saved);
    static VXResult deleteStyleDialog(QWidget* parent, bool* deleted, QByteArray* styleID);

    bool mChanged = false;
    bool mEnabled = false;
    bool mExpanded = false;
    std::vector<SXExportOwner<SXExportWatermarkEntry>> mEntries;
    QByteArray mStyleUuid;
    QString mStyleName;

protected:
    ~SXExportWatermarkParams() override = default;
};
