#pragma once
// Text on the photo: the boxes of the text tool as settings of the edit
// stack, and how they render.
//
// Each box is a VXCoreStackSettingsForTextElement: a unique id, its rich
// text as HTML, its frame relative to the image it is drawn on (fractions
// of the width and height), its z-order, the text's opacity and an optional
// background rectangle with colour and opacity. A photo's boxes are one
// VXCoreTextSettingsCollection, kept as a string parameter of the text
// bundle ("PCBundleText" in the text group "PCGroupText", after every other
// edit group), so they are archived with the photo's settings and each
// change of them is an ordinary bundle change for undo.
//
// Rendering: each shown box, lowest z-order first, is laid out by
// QTextDocument over its frame in image pixels at 100 % (1 pt = 1 pixel at
// 100 %), drawn at the render's scale over its background, and mixed over
// the image after conversion from sRGB into the render's colour space.
// The layout never loads a resource (images and links in the HTML stay
// unresolved); HTML above kMaxHTMLBytes is refused.
//
// Fonts: VXTextFontHelper resolves a family to one that is installed
// (fontconfig, through Qt's font database): "Arial" is Liberation Sans, a
// family that is not installed is the shipped DejaVu Sans. prime() runs on
// the GUI thread before any worker lays out text.

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <vector>

#include "vx/framework/VXTextFontHelper.h"

#include "vx/framework/VXCoreFilter.h"
#include "vx/framework/VXCoreStackNode.h"

class QTextDocument;

struct VXCoreStackSettingsForTextElement {
    static constexpr int32_t kMaxHTMLBytes = 256 * 1024;

    QString id;
    QString html;
    QRectF relativeRect{0.3, 0.4, 0.4, 0.2};
    int32_t zOrder = 0;
    double textOpacity = 1.0; // 0 ... 1
    bool backgroundFill = false;
    QColor backgroundColor{255, 255, 255};
    double backgroundOpacity = 1.0; // 0 ... 1
    // Spacing between the characters of the whole box: the percentage of
    // each character's own advance added after it (0 normal, negative
    // tighter). Kept here because the HTML does not carry letter spacing;
    // settings written before it existed read as 0.
    static constexpr int32_t kMinCharacterSpacing = -50;
    static constexpr int32_t kMaxCharacterSpacing = 200;
    int32_t characterSpacing = 0;
    bool shown = true; // false while the box is being edited
    // The image (pixels at 100 %) the HTML's font sizes are given for, as
    // setFrameIn last saw it; empty for settings written before it was
    // kept. A render of the photo from smaller pixels (a thumbnail of its
    // settings) scales the type with the image; the frame is relative
    // anyway. Not part of ==: it describes the sizes rather than changing
    // them.
    QSizeF imageSize;

    // The same settings under the same id (the stack keeps its own copy).
    VXCoreStackSettingsForTextElement detachedCopy() const { return *this; }
    // Sets the HTML; false (logged, nothing changes) above kMaxHTMLBytes.
    bool setHTML(const QString& text);
    // The frame in pixels of an image of `size`; setting it keeps `size`
    // as imageSize.
    QRectF frameIn(const QSizeF& size) const;
    void setFrameIn(const QRectF& frame, const QSizeF& size);
    // The factor the HTML's font sizes take on an image of `size`: its
    // height over imageSize's when the two have the same proportions (the
    // same picture at another resolution), else 1.
    double fontScaleFor(const QSizeF& size) const;
    // Values outside their ranges brought inside (opacities, a frame that
    // is not finite or not positive).
    void clamp();
    bool operator==(const VXCoreStackSettingsForTextElement& o) const;
};

class VXCoreTextSettingsCollection {
public:
    std::vector<VXCoreStackSettingsForTextElement> elements;

    // A stable serial form (JSON); fromString gives an empty collection for
    // text that is not one, dropping elements without an id.
    QString toString() const;
    static VXCoreTextSettingsCollection fromString(const QString& text);
    VXCoreStackSettingsForTextElement* find(const QString& id);
    const VXCoreStackSettingsForTextElement* find(const QString& id) const;
    // The elements ordered bottom (lowest z-order) first.
    std::vector<const VXCoreStackSettingsForTextElement*> inZOrder() const;
};

// A QTextDocument that loads no resources (HTML is outside input).
QTextDocument* VXCoreNewTextDocument();
// Sets a box's HTML into the document without what would reach outside it:
// images (Qt would read their files) are taken out, background images
// dropped.
void VXCoreSetTextHTML(QTextDocument* document, const QString& html);
// Multiplies every point size the document's text names (and its default
// font's) by `factor`, kept to hundredths of a point; sizes outside 1 ...
// 4000 points after scaling back to 100 % are clamped there.
void VXCoreScaleTextFontSizes(QTextDocument* document, double factor);
// Gives every character of the document (and what is typed next) the
// box's character spacing (0 normal). Renders leave text without spacing
// untouched rather than call this with 0.
void VXCoreSetTextCharacterSpacing(QTextDocument* document, int32_t spacing);
// The default font of a box's text on an image `imageHeight` pixels high
// (what text without a size of its own is laid out in), at 100 %.
QFont VXCoreDefaultTextFont(double imageHeight);

// Draws one element over `image` (premultiplied ARGB32 or RGB32) whose
// pixel (0, 0) lies at `origin` of the image at `scale` of the one the
// frame is relative to (`imageSize` at 100 %).
void VXCoreDrawTextElement(const VXCoreStackSettingsForTextElement& element, const QSizeF& imageSize,
                           double scale, const QPointF& origin, QImage* image);

// The text filter: "TextElements" (the collection's string),
// "HiddenTextIDs" (ids not drawn, separated by newlines) and "Placement"
// (where the document lays the render: the layer's transform and origin,
// set by the bundle from its stack; the boxes' frames are on the photo as
// it shows and are drawn through the inverse).
class VXCoreFilterText : public VXCoreFilter {
public:
    VXCoreFilterText();
    VXResult outputImage(VXCoreImage** outImage) override;

protected:
    VXResult render(VXImageRef output, const VXRectF& rect) override;
    // The render copies the input over the output before the boxes.
    bool rendersEveryPixel() const override { return true; }
};

// The text bundle: one text filter; the ids of boxes being edited are kept
// here (not in the settings) and left out of its renders.
class VXCoreStackBundleText : public VXCoreStackBundle {
public:
    VXCoreStackBundleText();
    VXCoreTextSettingsCollection textSettings() const;
    // Stores the collection; true when it changed (the render is dropped).
    bool setTextSettings(const VXCoreTextSettingsCollection& collection);
    void setTextAreaShown(const QString& id, bool shown);
    bool isTextAreaShown(const QString& id) const;
    // The boxes lie on the photo as it shows: a flip, turn or scale of the
    // layer renders them again, upright where they were placed.
    bool followsPlacement() const override { return true; }

protected:
    ~VXCoreStackBundleText() override = default;
    void prepareFilter(const VXCoreStackCreateImageParams& params, VXCoreStackItem* item,
                       VXCoreFilter* filter, VXCoreImage* input) override;

private:
    mutable std::mutex mHiddenMutex;
    QStringList mHidden;
};

// Registers the filter class (the edit stack's model registration calls it).
void VXCoreFilterTextRegister();
