#pragma once
// The application's one watermark: a logo image or a line of text, its
// size, inset and opacity in percent, its place on a 3 x 3 grid, whether a
// logo repeats, and the font and colours of a text. It places itself in an
// image, draws itself over a photo, and reads and writes a small JSON form
// of its logo settings (what the print settings keep). The export runner
// builds one from each watermark entry of an export preset; the watermark
// module places its logo layer by the same rule.
//
// Logo files live in the product's two watermark folders, the factory's
// and the user's; a logo is named by its file name and which folder holds
// it. Names come from presets and settings files, so only a plain file
// name is taken, and the file must lie inside its folder.
//
// Every operation returns 0 or a result code and logs a failure once, where
// it is found (1007 is never logged). Images handed out belong to the
// caller. Thread-safe as long as one object is not changed while in use:
// export runners draw on worker threads.

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPair>
#include <QRect>
#include <QString>

#include <cstdint>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/corefoundation/CFBase.h"
#include "vx/framework/VXQtPath.h"
#include "vx/imaging/VXImage.h"

class QImage;

class SXWatermarkPreset2 : public CBaseCore {
public:
    // Font-style bits of setFontStyle.
    enum : int32_t { kFontBold = 2, kFontItalic = 4, kFontUnderline = 8 };
    // The folder kind of the product's watermark folders in the support area.
    static constexpr int32_t kWatermarkFolderKind = 22;

    SXWatermarkPreset2();
    // Copies take the logo settings only (size, inset, opacity, location,
    // file, user flag, style); the text settings keep their own values.
    SXWatermarkPreset2(const SXWatermarkPreset2& other);
    SXWatermarkPreset2& operator=(const SXWatermarkPreset2& other);

    int32_t size() const { return mSize; }
    void setSize(int32_t v) { mSize = v; }
    int32_t inset() const { return mInset; }
    void setInset(int32_t v) { mInset = v; }
    int32_t opacity() const { return mOpacity; }
    void setOpacity(int32_t v) { mOpacity = v; }
    int32_t location() const { return mLocation; }
    void setLocation(int32_t v) { mLocation = v; }
    QString file() const { return mFile; }
    void setFile(bool userFile, const QString& name) {
        mUserFile = userFile;
        mFile = name;
    }
    bool hasFile() const { return !mFile.isEmpty(); }
    bool isUserFile() const { return mUserFile; }
    QString styleID() const { return mStyleID; }
    void setStyleID(const QString& v) { mStyleID = v; }
    bool repeat() const { return mRepeat; }
    void setRepeat(bool v) { mRepeat = v; }
    void setLogLevel(int32_t v) { mLogLevel = v; }
    QString text() const { return mText; }
    void setText(const QString& v) { mText = v; }
    QString fontFamily() const { return mFontFamily; }
    void setFontFamily(const QString& v) { mFontFamily = v; }
    QColor textColor() const { return mTextColor; }
    void setTextColor(const QColor& v) { mTextColor = v; }
    QColor fillColor() const { return mFillColor; }
    // Also turns the box behind the text on.
    void setFillColor(const QColor& v) {
        mFillColor = v;
        mHasFill = true;
    }
    bool hasFill() const { return mHasFill; }
    int32_t textAlignment() const { return mTextAlignment; }
    void setTextAlignment(int32_t v) { mTextAlignment = v; }
    int32_t fontStyle() const { return mFontStyle; }
    void setFontStyle(int32_t v) { mFontStyle = v; }

    // Size, inset, opacity, location, file and user flag (not the style).
    bool operator==(const SXWatermarkPreset2& other) const;
    // Any of those or the style identifier differs.
    bool operator!=(const SXWatermarkPreset2& other) const;
    bool sameFileAndLocation(const SXWatermarkPreset2& other) const;

    // Back to size 50, inset 0, opacity 100, location 4, no file, user
    // folder, no style.
    void reset();

    // --- JSON form -------------------------------------------------------------
    // "style_id" is written only when asked for and not empty.
    VXResult toJson(bool withStyleID, QByteArray* out) const;
    // A new data object for the caller (null on failure).
    VXResult toData(bool withStyleID, CFDataRef* out) const;
    // Every key but "style_id" is required: 1005 for bytes that are not a
    // JSON object, 1016 for a missing key (the keys read before it keep
    // their new values). Numbers that are not whole or do not fit read 0.
    VXResult fromJson(const QByteArray& json);
    // reset, then fromJson of the data's bytes.
    VXResult initWithData(CFDataRef data);

    // --- Placing and drawing ---------------------------------------------------
    // The rectangle of a logo of `logo`'s size in an image of `image`'s size
    // (relative to the image's own origin). `turned`: the logo was turned a
    // quarter turn with its print item, so the grid place turns with it.
    QRect computeRect(const QRect& image, bool turned, const QRect& logo) const;
    // A new image (*out, the caller's): the photo with the logo laid over
    // it at `rect` (repeated to the right edge with repeat) at `opacity`
    // (0 ... 1). The logo is converted to the photo's depth.
    VXResult applyToImage(VXImageRef photo, VXImageRef logo, const QRect& rect, float opacity,
                          VXImageRef* out) const;
    // A new image (*out): the photo with the text drawn over it at `opacity`.
    VXResult applyText(VXImageRef photo, float opacity, VXImageRef* out) const;
    // The same two stamps made band by band, for a picture too large to
    // hold whole: `band` holds the rows `rows` (whole rows) of a picture of
    // bounds `picture` and takes the stamp's part in those rows in place,
    // the very samples applyToImage and applyText give them. The logo is
    // already at the band's depth; the text is drawn once for the picture
    // (renderTextBox of its size) and stamped from that drawing.
    VXResult stampLogoRows(VXImageRef band, const VXRect& picture, const VXRect& rows, VXImageRef logo,
                           const QRect& rect, float opacity) const;
    static VXResult stampTextRows(VXImageRef band, const VXRect& picture, const VXRect& rows,
                                  const QRect& box, const QImage& drawn, float opacity);
    // The text's box in a W x H canvas and the text drawn into an image of
    // the box's size (null when nothing is to be drawn).
    VXResult renderTextBox(int32_t width, int32_t height, QRect* box, QImage* image) const;
    // Draws the text, with its box, into the canvas (4 planes: colour and
    // transparency), which it fills wholly.
    VXResult renderText(VXImageRef canvas) const;

    // --- Logo files ----------------------------------------------------------------
    // The user's (userFolder) or the factory's watermark folder of the
    // configured product; created when asked.
    static VXResult watermarkFolder(bool userFolder, bool create, VXQtPath* path);
    // The logo's full path: 1005 (logged) for a name that is not a plain
    // file name or that leads out of its folder.
    VXResult logoPath(VXQtPath* path) const;
    // The logo image (*out, the caller's): its file's composite or first
    // layer. 1201 for a missing file, the reader's code for one it cannot
    // read.
    VXResult loadImage(VXImageRef* out) const;
    // Copies a chosen file into the user folder (made when missing) under
    // its own file name, replacing a logo of that name.
    static VXResult importFile(const VXQtPath& source);
    // The same, but a different logo already stored under the name is kept:
    // the copy takes the first free name of the "name 2.png", "name 3.png"
    // ... series. *storedName: the file name the logo has in the folder.
    static VXResult importFileKeepingExisting(const VXQtPath& source, QString* storedName);
    // The files of the factory folder, then of the user folder (each that
    // exists), with their folders' user flags.
    static VXResult listFiles(QList<QPair<QString, bool>>* files);

    // Copies the whole logo, scaled, into `placed` of `layer` (layer
    // coordinates); the part outside the layer's bounds is cut off rather
    // than squeezed in. `mode` is the blit's scaling mode.
    static VXResult drawLogo(VXImageRef logo, const VXRect& placed, VXImageRef layer, int32_t mode);

    // The font family the application ships: the text's family when the
    // system has no font of the family asked for (VXTextFontHelper).
    static QString shippedFontFamily();

protected:
    ~SXWatermarkPreset2() override = default;

private:
    int32_t mLogLevel = 0;
    int32_t mSize = 50;
    int32_t mInset = 0;
    int32_t mOpacity = 100;
    int32_t mLocation = 4;
    QString mFile;
    bool mUserFile = true;
    QString mStyleID;
    bool mRepeat = false;
    QString mText;
    QString mFontFamily;
    QColor mTextColor;
    QColor mFillColor;
    bool mHasFill = false;
    int32_t mTextAlignment = 0;
    int32_t mFontStyle = 0;
};
