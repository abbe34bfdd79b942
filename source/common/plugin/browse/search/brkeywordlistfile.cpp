/*
 * Turns keyword list text into "|"-joined paths and back. Reading decodes the bytes, brings the
 * line ends to LF and hands the lines in order to one reader, whose stack of open levels carries
 * the hierarchy from line to line. Writing sorts the paths and puts each level on its own line,
 * one TAB deeper than the last. Line order matters when reading, since a path is built from the
 * lines before it.
 */
#include "brkeywordlistfile.h"

#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QTextCodec>

#include "brkeywordcmd.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXNaturalString.h"

// mCurrent and mIndents are stacks of equal length, one entry per open level. A line first closes
// the levels at its own indent or deeper, then adds itself: after "Food", TAB "Fruit", a line TAB
// "Bread" removes "Fruit" and gives "Food|Bread".
bool BRKeywordListReader::readLine(const QString& line, QString* path) {
    const QString t = line.trimmed();
    if (t.startsWith(QStringLiteral("[~"))) {
        mCurrent.clear();
        mIndents.clear();
        return false;
    }
    // Returns before the stacks are touched, so such a line inside a branch does not close it.
    if (t.isEmpty() || t.startsWith(QChar('{'))) return false;
    int indent = 0;
    while (indent < line.size() && line.at(indent) == QChar('\t'))
        ++indent;
    // The parent is the nearest line above with a smaller indent; a jump of
    // several levels makes a child of the line above.
    while (!mIndents.isEmpty() && mIndents.last() >= indent) {
        mIndents.removeLast();
        mCurrent.removeLast();
    }
    mCurrent << t;
    mIndents << indent;
    if (path) *path = mCurrent.join(QChar('|'));
    return true;
}

namespace BRKeywordListFile {

namespace {

QString decode(const QByteArray& bytes) {
    // The marks name the encoding; without one the text is UTF-8.
    QTextCodec* codec = QTextCodec::codecForUtfText(bytes, QTextCodec::codecForName("UTF-8"));
    return codec->toUnicode(bytes);
}

// TAB is a control character too but has to stay, because readLine() counts it as depth.
QString withoutControls(const QString& line) {
    QString out;
    out.reserve(line.size());
    for (const QChar c : line)
        if (c == QChar('\t') || (c.category() != QChar::Other_Control && c != QChar::LineSeparator &&
                                 c != QChar::ParagraphSeparator && c != QChar(0xFEFF)))
            out += c;
    return out;
}

} // namespace

QStringList parse(const QByteArray& bytes, const QString& fileName) {
    QString text = decode(bytes);
    // CR LF goes first; in the other order each pair would become two line ends and the logged
    // line numbers would run ahead of the file.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar('\r'), QChar('\n'));
    BRKeywordListReader reader;
    QStringList out;
    QSet<QString> seen;
    const QStringList lines = text.split(QChar('\n'));
    for (int n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        if (line.size() > kMaxLineLength) {
            VXLogWithParams(kVXLogInfo, "BRKeywordListFile", kVXErrBadArgument,
                            "%s line %d: longer than %d characters, skipped", qPrintable(fileName), n + 1,
                            kMaxLineLength);
            continue;
        }
        line = withoutControls(line);
        const QString t = line.trimmed();
        // Empty, "{" and "[~" lines pass this check and go to the reader, which needs the "[~"
        // line to empty its stacks.
        if (!t.isEmpty() && !t.startsWith(QChar('{')) && !t.startsWith(QStringLiteral("[~")) &&
            !BRKeywordPaths::isAcceptableLevel(t)) {
            VXLogWithParams(kVXLogInfo, "BRKeywordListFile", kVXErrBadArgument,
                            "%s line %d: not a keyword, skipped", qPrintable(fileName), n + 1);
            continue;
        }
        QString path;
        if (reader.readLine(line, &path) && !seen.contains(path)) {
            seen.insert(path);
            out << path;
        }
    }
    return out;
}

QStringList read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        VXLogWithParams(kVXLogInfo, "BRKeywordListFile", kVXErrFileOpen, "cannot read %s", qPrintable(path));
        return {};
    }
    if (file.size() > kMaxFileBytes) {
        VXLogWithParams(kVXLogInfo, "BRKeywordListFile", kVXErrBadArgument,
                        "%s: larger than %lld bytes, not read", qPrintable(path), kMaxFileBytes);
        return {};
    }
    return parse(file.readAll(), path);
}

QByteArray format(const QStringList& paths) {
    QStringList sorted;
    for (const QString& p : paths)
        if (!p.trimmed().isEmpty()) sorted << p;
    NaturalStringSort(&sorted, Qt::CaseSensitive);
    const QString end = QStringLiteral("\r\n");
    QString text;
    for (const QString& p : sorted) {
        const QStringList levels = p.split(QChar('|'));
        if (levels.size() > 1) {
            for (int i = 0; i < levels.size(); ++i)
                text += QString(i, QChar('\t')) + levels[i] + end;
        } else {
            text += p + end;
        }
    }
    return text.toUtf8();
}

VXResult write(const QString& path, const QStringList& paths) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return kVXErrFileOpen;
    const QByteArray bytes = format(paths);
    // The bytes sit in a temporary file until commit(), so a short write can still be dropped with
    // the old list intact.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return kVXErrFileWrite;
    }
    if (!file.commit()) return kVXErrFileWrite;
    return kVXNoErr;
}

} // namespace BRKeywordListFile
