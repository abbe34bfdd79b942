#pragma once
// The tools' cursor images, drawn in code like the library's button glyphs
// (the product ships no bitmaps of the widget library): black strokes over a
// white halo, so a cursor reads on dark and light photos alike. A cursor
// resource path of the library (":/VXWidgets/Cursors/...png") names its
// drawing; cursors are 32 x 32 device-independent pixels.

#include <QImage>
#include <QString>
#include <QStringList>

namespace TessolCursors {

inline constexpr int kSize = 32;

// Whether the path names one of the drawn cursors.
bool isCursor(const QString& path);
// The cursor at the pixel ratio (1 and 2 are drawn crisp); null for a path
// that names none.
QImage image(const QString& path, qreal ratio);
// Every cursor resource path the library draws.
QStringList paths();

} // namespace TessolCursors
