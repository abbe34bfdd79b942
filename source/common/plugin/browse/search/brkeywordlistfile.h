#pragma once
// The keyword list file: plain text, one level per line, each line's depth
// its leading TABs. Written UTF-8 without a byte-order mark, every line
// ending CR LF; each path's levels on successive lines with 0, 1, 2 ...
// TABs, its ancestors written again for each path, paths in natural order.
// Read as UTF-8, or UTF-16 / UTF-32 by their byte-order marks, with LF,
// CR LF or CR line ends; empty lines and lines starting "{" are skipped; a
// line starting "[~" ends the hierarchy (the next line starts at the top);
// a line is the child of the nearest line above with a smaller indent (a
// jump of several levels gives a child of the line above). A file is not
// trusted: levels the add-keyword dialog would refuse are skipped (and
// logged with their line), control characters are stripped, and the size
// and line length are bounded.

#include <QList>
#include <QString>
#include <QStringList>

#include "vx/core/VXResult.h"

class BRKeywordListReader {
public:
    // One line: true with the path it names.
    bool readLine(const QString& line, QString* path);

private:
    QStringList mCurrent; // the levels of the last path
    QList<int> mIndents;  // and their lines' indents
};

namespace BRKeywordListFile {
constexpr qint64 kMaxFileBytes = 64LL << 20;
constexpr int kMaxLineLength = 4096;
// The paths of a list's text, each once, in the order first met.
QStringList parse(const QByteArray& bytes, const QString& fileName = QString());
// The paths of a file (empty when it cannot be read or is too large,
// logged).
QStringList read(const QString& path);
// The text of a list of paths.
QByteArray format(const QStringList& paths);
// Writes the list, replacing the file only once it is written whole: 1004
// when the destination cannot be opened, the write's failure otherwise.
VXResult write(const QString& path, const QStringList& paths);
} // namespace BRKeywordListFile
