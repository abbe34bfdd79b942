#pragma once
// Fonts for text drawn into photos (the edit stack's text boxes, text
// watermarks): a family resolved to one that is installed, through Qt's
// font database over fontconfig. "Arial" is Liberation Sans when that is
// installed; a family that is not installed is the shipped DejaVu Sans
// (registered from the application's resources), else the system's DejaVu
// Sans.
//
// prime() builds the font database on the GUI thread; renders on workers
// then only read it. It does nothing off the GUI thread or without a
// QGuiApplication, and only its first call works.

#include <QString>

class QTextDocument;

namespace VXTextFontHelper {
void prime();
// The family the shipped font file gives, once registered (empty before).
QString shippedFamily();
// Registers the shipped font from a resource or file path (the first
// successful call wins); answers its family, empty when it cannot be read.
QString registerShippedFont(const QString& path);
// An installed family for `family` (see above).
QString resolveFamily(const QString& family);
// Every family named in the document's character formats resolved.
void resolveFonts(QTextDocument* document);
} // namespace VXTextFontHelper
