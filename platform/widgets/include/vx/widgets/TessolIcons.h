#pragma once
// The frame's button images, drawn as vector glyphs at any size and pixel
// ratio (the product ships no bitmap resources of the widget library). A
// resource path of the widget library (":/VXWidgets/ToolButtons/...") maps
// to its glyph, so callers name images as the library does.

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

class QWidget;

class TessolIcons {
public:
    enum Glyph {
        kNone,
        kPreferences,
        kHelp,
        kPrint,
        kSyncStatus,
        kArrowLeft,
        kArrowRight,
        kViewGrid,
        kViewDetail,
        kViewFilmstrip,
        kViewCompare,
        kViewMap,
        kDualMode,
        kRotateCW,
        kRotateCCW,
        kDisplayMode,
        kMaskMode,
        kSoftProof,
        kPreview,
        kTool,
        kModule,
        kShare,
        // Browse filter badges and buttons.
        kLike,
        kUnlike,
        kDislike,
        kStar,
        kCalendar,
        kDelete,
        kFilterEquals,
        kFilterLessThan,
        kFilterGreaterThan,
        // A stored preset (":/VXWidgets/Files/VXPreset.png").
        kPreset,
        // The palette's tools.
        kCropTool,
        kZoomTool,
        kPanTool,
        kMoveTool,
        kBrushTool,
        kMaskBrushTool,
        kGradientTool,
        kMaskBugTool,
        kQuickMaskTool,
        kLineMaskTool,
        kRefineTool,
        kChiselTool,
        kBlurTool,
        kRetouchTool,
        kEraseTool,
        kCloneStampTool,
        kHealingTool,
        kPortraitTool,
        kTextTool,
        // A plus: adds a row (kDelete, a minus, takes one away).
        kAdd,
        // The filter pane's style buttons: a clock (recent photos), a stack
        // of prints (the catalogued photos) and three dots (more styles).
        kRecent,
        kCataloged,
        kMore,
    };
    // An image of the glyph in the given colour; size is in device-independent
    // pixels.
    static QImage image(Glyph glyph, int size, qreal ratio = 1.0, const QColor& color = QColor());
    // An icon with normal, active (accent) and disabled images.
    static QIcon icon(Glyph glyph, int size = 24);
    // The glyph of a widget-library resource path; kNone when unknown.
    static Glyph glyphForResource(const QString& path);
    // The widget library's image loader: the resource when it exists, else
    // its glyph.
    static QImage loadImage(const QString& path, int size = 24, qreal ratio = 1.0);
};

// The application icon as a square image of the given size and pixel ratio.
QImage VXWidgetsGetAppIconAsImage(int size, qreal ratio);

// A widget-library image by resource path (TessolIcons::loadImage at 24
// pixels and the screen's pixel ratio); a null image for an unknown path.
QImage VXWidgetsLoadImage(const QString& path);
// A widget-library pixmap by resource path at the screen's pixel ratio: a
// cursor (TessolCursors) or what VXWidgetsLoadImage gives; a null pixmap for
// an empty or unknown path.
QPixmap VXWidgetsLoadPixmap(const QString& path);
// The image drawn in one colour, keeping its alpha and pixel ratio (badges,
// arrows and other single-colour glyphs); a null pixmap for a null image.
QPixmap VXWidgetsTintedPixmap(const QImage& image, const QColor& color);
// A two-state icon of the widget library: the off image for the unchecked
// state, the on image for the checked one (resources, or their glyphs; a
// glyph of an "...On..." image is drawn in the accent colour).
QIcon VXWidgetsLoadIcon(const QString& offPath, const QString& onPath);
// A copy of the icon with every normal-mode image tinted with the colour
// (alpha kept, the shading still visible): the favourites and hidden
// category folders. A null icon or an invalid colour answers the icon.
QIcon VXWidgetsGenerateColorIcon(const QIcon& icon, const QColor& color);
// Adds to the icon, for each size and state it has, a brightened image for
// the selected mode, so it stays readable on the selection's accent colour.
void VXWidgetsGenerateIconSelectedPixmaps(QIcon& icon);

// The device pixel ratio a widget is drawn at (the primary screen's
// without a widget).
qreal VXWidgetsGetDevicePixelRatio(const QWidget* widget = nullptr);
// The image scaled into size (device pixels; aspect kept, centred) inside a
// one-pixel border of the colour; the pixmap carries the image's ratio.
QPixmap VXWidgetsCreatePixmapWithBorder(const QImage& image, const QSize& size, const QColor& border);
