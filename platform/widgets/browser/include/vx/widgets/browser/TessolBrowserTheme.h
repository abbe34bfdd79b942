#pragma once
// The look of thumbnail cells in the browse grid and the filmstrips: cell
// size and fitting, dark or light, which piece of information each cell
// prints at its left, right and bottom and when, four switches, the text
// font and the selection colours. A theme is a reference-counted value; the
// factory makes the built-in themes and keeps the user's themes as files
// under a name.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

#include <cstdint>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXHandle.h"
#include "vx/core/VXResult.h"
#include "vx/widgets/browser/TessolBrowserThemeFactory.h"

// What a cell prints in one of its three label places. 2 and 10 are not
// used.
enum TessolBrowserLabelType : int32_t {
    kTessolLabelNone = 0,
    kTessolLabelGUID = 1,
    kTessolLabelFilename = 3,
    kTessolLabelFilenameBase = 4,
    kTessolLabelExtension = 5,
    kTessolLabelFolder = 6,
    kTessolLabelRatingsAndLabel = 7,
    kTessolLabelLike = 8,
    kTessolLabelCaptureDate = 9,
    kTessolLabelDescription = 11,
    kTessolLabelCopyright = 12,
    kTessolLabelSublocation = 13,
    kTessolLabelAuthor = 14,
    kTessolLabelExposure = 15,
    kTessolLabelExposureAndISO = 16,
    kTessolLabelISO = 17,
    kTessolLabelShutterSpeed = 18,
    kTessolLabelAperture = 19,
    kTessolLabelCameraModel = 20,
    kTessolLabelLensModel = 21,
    kTessolLabelTitle = 22,
    kTessolLabelOriginalDimensions = 23,
    kTessolLabelVideoDuration = 24,
};

// When a label shows.
enum TessolBrowserLabelVisibility : int32_t {
    kTessolLabelShowAlways = 4,
    kTessolLabelShowMouseOver = 8,
};

class QPainter;
class QRect;

// What one cell shows: its image (null while none has arrived), the badge
// over it, the three label texts, and its state.
// The in-place controls of a cell (BrowserItem::controlAt).
enum TessolItemControl : int32_t {
    kTessolControlNone = 0,
    // Stars 1 ... 5 are 1 ... 5.
    kTessolControlStar1 = 1,
    kTessolControlStar5 = 5,
    kTessolControlLike = 6,
    kTessolControlDislike = 7,
    kTessolControlLabel = 8,
    kTessolControlRotateLeft = 9,
    kTessolControlRotateRight = 10,
    // The check box of a picker's cell (its top left corner).
    kTessolControlCheck = 11,
};

struct TessolBrowserCellInfo {
    QImage image;
    QImage overlay;
    QString leftText;
    QString rightText;
    QString bottomText;
    bool selected = false;
    bool mostSelected = false;
    bool hovered = false;
    bool container = false;
    bool checked = false;
    // The colour label (invalid: none) and whether the rotate arrows show.
    QColor labelColor;
    bool showRotate = false;
    // The in-place metadata controls (stars, like, dislike, label) and
    // the values they show (-1 unknown).
    bool showMetaControls = false;
    int32_t rating = -1;
    int32_t likeState = -1;
    // A picker's check box (-1 none, 0 clear, 1 checked) and the mark of a
    // photo imported before.
    int32_t checkBox = -1;
    bool duplicate = false;
};

class TessolBrowserTheme : public CBaseCore {
public:
    // The built-in dark look (one reference for the caller).
    static TessolBrowserTheme* createDefaultTheme();
    // The preset browsers' look: the default with every cell's name shown
    // below it (one reference for the caller).
    static TessolBrowserTheme* createPresetBrowserDefaultTheme();
    // A copy with every value (one reference for the caller).
    TessolBrowserTheme* copy() const;

    // The name the factory stores the theme under (empty until stored).
    QString name() const { return mName; }
    void setName(const QString& name) { mName = name; }
    // The built-in look it derives from: "Dark" or "Light".
    QString subTheme() const { return mSubTheme; }
    void setSubTheme(const QString& sub) { mSubTheme = sub; }
    // 0 normal, 1 small cells.
    int32_t size() const { return mSize; }
    void setSize(int32_t size) { mSize = size; }
    // 0 the photo fits its cell, 1 it fills it.
    int32_t fittingType() const { return mFittingType; }
    void setFittingType(int32_t type) { mFittingType = type; }
    // The cell style that draws the cells (0 fit, 1 fill, 4 and 7 the
    // import and standalone-edit cells).
    int32_t implementation() const { return mImplementation; }
    void setImplementation(int32_t style) { mImplementation = style; }

    int32_t leftLabel() const { return mLeftLabel; }
    void setLeftLabel(int32_t type) { mLeftLabel = type; }
    int32_t showLeftLabel() const { return mShowLeftLabel; }
    void setShowLeftLabel(int32_t when) { mShowLeftLabel = when; }
    int32_t rightLabel() const { return mRightLabel; }
    void setRightLabel(int32_t type) { mRightLabel = type; }
    int32_t showRightLabel() const { return mShowRightLabel; }
    void setShowRightLabel(int32_t when) { mShowRightLabel = when; }
    int32_t bottomLabel() const { return mBottomLabel; }
    void setBottomLabel(int32_t type) { mBottomLabel = type; }
    int32_t showBottomLabel() const { return mShowBottomLabel; }
    void setShowBottomLabel(int32_t when) { mShowBottomLabel = when; }

    bool showRotateArrows() const { return mShowRotateArrows; }
    void setShowRotateArrows(bool on) { mShowRotateArrows = on; }
    bool showEditBadges() const { return mShowEditBadges; }
    void setShowEditBadges(bool on) { mShowEditBadges = on; }
    bool showFolderPreviews() const { return mShowFolderPreviews; }
    void setShowFolderPreviews(bool on) { mShowFolderPreviews = on; }
    bool debug() const { return mDebug; }
    void setDebug(bool on) { mDebug = on; }

    QFont textFont() const { return mTextFont; }
    void setTextFont(const QFont& font) { mTextFont = font; }
    QColor selectedColor() const { return mSelectedColor; }
    void setSelectedColor(const QColor& color) { mSelectedColor = color; }
    QColor superSelectedColor() const { return mSuperSelectedColor; }
    void setSuperSelectedColor(const QColor& color) { mSuperSelectedColor = color; }

    // Colours of the cells of this look.
    QColor backgroundColor() const;
    QColor cellColor() const;
    QColor textColor() const;
    QColor placeholderColor() const;
    // Draws one cell into the rectangle: its background, the image fitted
    // (or filling, by the fitting type) into the picture area, the badge,
    // the selection frame, and the labels the theme shows now (a label shown
    // on mouse-over only while the cell is hovered). A cell without an image
    // shows a placeholder frame.
    void drawCell(QPainter* painter, const QRect& rect, const TessolBrowserCellInfo& cell) const;
    // The part of a cell of that rectangle the picture takes (the rest holds
    // the bottom label).
    QRect pictureRect(const QRect& cell) const;
    // Where an in-place control (a TessolItemControl) lies in a cell of
    // that rectangle; empty when the cell is too small to show it.
    QRect controlRect(const QRect& cell, int32_t control) const;

    bool operator==(const TessolBrowserTheme& o) const;
    bool operator!=(const TessolBrowserTheme& o) const { return !(*this == o); }

protected:
    ~TessolBrowserTheme() override = default;

private:
    friend class TessolBrowserThemeFactory;
    friend class TessolBrowserThemeFields;
    TessolBrowserTheme() = default;

    QString mName;
    QString mSubTheme = QStringLiteral("Dark");
    int32_t mSize = 0;
    int32_t mFittingType = 0;
    int32_t mImplementation = 0;
    int32_t mLeftLabel = kTessolLabelRatingsAndLabel;
    int32_t mShowLeftLabel = kTessolLabelShowMouseOver;
    int32_t mRightLabel = kTessolLabelLike;
    int32_t mShowRightLabel = kTessolLabelShowMouseOver;
    int32_t mBottomLabel = kTessolLabelFilename;
    int32_t mShowBottomLabel = kTessolLabelShowMouseOver;
    bool mShowRotateArrows = true;
    bool mShowEditBadges = true;
    bool mShowFolderPreviews = true;
    bool mDebug = false;
    QFont mTextFont;
    QColor mSelectedColor = QColor(0, 120, 215, 128);
    QColor mSuperSelectedColor = QColor(0, 120, 215);
};

inline void TessolBrowserThemeRelease(TessolBrowserTheme* theme) {
    if (theme) theme->Release();
}
using TessolBrowserThemeOwner = VXHandle<TessolBrowserTheme*, TessolBrowserThemeRelease>;
