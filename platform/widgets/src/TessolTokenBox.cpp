/*
 * Edits a line of text in which tokens written as {key} appear as rounded chips. A chip is a
 * single kChipCharacter whose char format carries key, display name and id; the id leads to a
 * TessolTokenBoxUserData in mData, which menuClicked hands out. insertParsedText turns text into
 * chips and parsedText turns them back, and copy and paste use the same pair. Changing the user
 * data calls updateChip, which writes the new values into the document. The format is what gets
 * drawn and read back, so it must stay in step with the data.
 */
#include "vx/widgets/TessolTokenBox.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextObjectInterface>

namespace {

// Qt keeps the values below UserObject and UserProperty for itself.
constexpr int kChipObject = QTextFormat::UserObject + 1;
constexpr int kKeyProperty = QTextFormat::UserProperty + 1;
constexpr int kNameProperty = QTextFormat::UserProperty + 2;
constexpr int kIdProperty = QTextFormat::UserProperty + 3;
const char* const kTokenMime = "application/x-tessol-token-text";

// What a chip shows: its display name, or for a key nobody named the key in
// braces, so an unknown token is still visible and editable.
QString chipLabel(const QTextFormat& format) {
    const QString name = format.property(kNameProperty).toString();
    return name.isEmpty() ? QStringLiteral("{%1}").arg(format.property(kKeyProperty).toString()) : name;
}

class ChipRenderer : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;
    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& format) override {
        const QFontMetrics fm(static_cast<const QTextCharFormat&>(format).font());
        // Allows for the 1 pixel inset in drawObject and 5 pixels beside the label: a label 40
        // wide in a font 15 high takes 52 by 17, and the chip is drawn as 50 by 15.
        return QSizeF(fm.horizontalAdvance(chipLabel(format)) + 12, fm.height() + 2);
    }
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                    const QTextFormat& format) override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF chip = rect.adjusted(1, 1, -1, -1);
        painter->setPen(QColor(0x5a, 0x8d, 0xd6));
        painter->setBrush(QColor(0x2f, 0x4f, 0x7a));
        painter->drawRoundedRect(chip, 4, 4);
        painter->setPen(Qt::white);
        painter->drawText(chip, Qt::AlignCenter, chipLabel(format));
        painter->restore();
    }
};

// Compiled once, on first use. Braces with nothing or other characters inside, such as {} or
// {a-b}, don't match and stay plain text.
const QRegularExpression& tokenExpression() {
    static const QRegularExpression re(QStringLiteral("\\{[A-Za-z0-9_]+\\}"));
    return re;
}

} // namespace

void TessolTokenBoxUserData::setKey(const QString& key) {
    // Stored before the call, since updateChip reads the key back from this object.
    mKey = key;
    mBox->updateChip(mId);
}

void TessolTokenBoxUserData::setDisplayName(const QString& displayName) {
    mDisplayName = displayName;
    mBox->updateChip(mId);
}

TessolTokenBox::TessolTokenBox(QWidget* parent) : QTextEdit(parent) {
    qRegisterMetaType<TessolTokenBoxUserData*>();
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    // The handler belongs to this document's layout; a different document would need its own
    // registration before chips could be drawn.
    document()->documentLayout()->registerHandler(kChipObject, new ChipRenderer(this));
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] { mRemembered = textCursor(); });
}

TessolTokenBox::~TessolTokenBox() {
    // The box owns the user data, so a pointer received through menuClicked must not be kept
    // beyond the box or the next setParsedText.
    qDeleteAll(mData);
}

void TessolTokenBox::insertToken(QTextCursor cursor, const QString& displayName, const QString& key) {
    // A null cursor, or one from another document, falls back to the start of the text.
    if (cursor.isNull() || cursor.document() != document()) cursor = QTextCursor(document());
    const int id = mNextId++;
    mData.insert(id, new TessolTokenBoxUserData(this, id, key, displayName));
    QTextCharFormat format;
    format.setObjectType(kChipObject);
    format.setProperty(kKeyProperty, key);
    format.setProperty(kNameProperty, displayName);
    format.setProperty(kIdProperty, id);
    format.setVerticalAlignment(QTextCharFormat::AlignMiddle);
    cursor.insertText(QString(QChar(kChipCharacter)), format);
    // Text typed after a chip is plain text.
    cursor.setCharFormat(QTextCharFormat());
    // Leaves the box's cursor right after the chip; insertParsedText picks it up from there.
    setTextCursor(cursor);
}

void TessolTokenBox::insertParsedText(QTextCursor cursor, const QString& text) {
    if (cursor.isNull() || cursor.document() != document()) cursor = QTextCursor(document());
    // Groups the whole insertion, including the removal of the selection, into one undo step.
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    int at = 0;
    QRegularExpressionMatchIterator it = tokenExpression().globalMatch(text);
    while (it.hasNext()) {
        // In "Hi {name}!" the match starts at 3 and is 6 long: "Hi " goes in as text, mid(1, 4)
        // gives the key "name", and at becomes 9, which leaves "!" for the insert after the loop.
        const QRegularExpressionMatch m = it.next();
        cursor.insertText(text.mid(at, m.capturedStart() - at), QTextCharFormat());
        const QString key = m.captured(0).mid(1, m.capturedLength() - 2);
        // With no lookup, or an empty answer from it, the chip shows its key in braces.
        insertToken(cursor, mLookup ? mLookup(key) : QString(), key);
        cursor = textCursor();
        at = m.capturedEnd();
    }
    cursor.insertText(text.mid(at), QTextCharFormat());
    cursor.endEditBlock();
    setTextCursor(cursor);
}

void TessolTokenBox::setParsedText(const QString& text) {
    // Setting the text from code emits no textChanged.
    const bool blocked = blockSignals(true);
    // clear() also drops the undo history, so undo can't bring back chips whose data is deleted
    // next.
    clear();
    qDeleteAll(mData);
    mData.clear();
    if (!text.isEmpty()) insertParsedText(QTextCursor(document()), text);
    // The blocked signals also kept the constructor's lambda from updating this cursor, so it is
    // reset by hand.
    mRemembered = QTextCursor();
    blockSignals(blocked);
}

// Returns the text between two document positions with chips written as {key}, never as their
// display names. A paragraph break takes one position: with "ab" and "cd" as paragraphs, the
// second starts at 3, and 0 to 5 gives both joined by a newline.
QString TessolTokenBox::parsedText(int from, int to) const {
    QString out;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block.position() > to) break;
        if (block != document()->begin() && block.position() > from) out += QLatin1Char('\n');
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Clips the fragment to the range, so a selection can begin or end inside it.
            const int start = qMax(from, fragment.position());
            const int end = qMin(to, fragment.position() + fragment.length());
            if (start >= end) continue;
            const QString text = fragment.text().mid(start - fragment.position(), end - start);
            const QTextCharFormat format = fragment.charFormat();
            if (format.objectType() == kChipObject) {
                // Neighbouring chips have different ids and so different formats, which keeps them
                // in separate fragments, each with its own key.
                const QString key = format.property(kKeyProperty).toString();
                for (const QChar c : text)
                    out += c.unicode() == kChipCharacter ? QStringLiteral("{%1}").arg(key) : QString(c);
            } else {
                out += text;
            }
        }
    }
    return out;
}

QString TessolTokenBox::getParsedText() const {
    return parsedText(0, document()->characterCount());
}

void TessolTokenBox::setBorderStyle(bool bordered) {
    setStyleSheet(bordered
                      ? QStringLiteral("TessolTokenBox { border: 1px solid #55555c; border-radius: 2px; }")
                      : QString());
}

TessolTokenBoxUserData* TessolTokenBox::dataAt(int position) const {
    // The last character is the document's closing paragraph separator, never a chip. Leaving it
    // out also keeps position + 1 valid below.
    if (position < 0 || position >= document()->characterCount() - 1) return nullptr;
    if (document()->characterAt(position).unicode() != kChipCharacter) return nullptr;
    QTextCursor c(document());
    c.setPosition(position + 1); // charFormat() is the format of the character before
    const QTextCharFormat format = c.charFormat();
    if (format.objectType() != kChipObject) return nullptr;
    return mData.value(format.property(kIdProperty).toInt());
}

void TessolTokenBox::updateChip(int id) {
    TessolTokenBoxUserData* data = mData.value(id);
    if (!data) return;
    // Positions shift as the text is edited, so the chip is searched by its id. If it has been
    // deleted from the text, nothing changes.
    for (int pos = 0; pos < document()->characterCount(); ++pos) {
        if (dataAt(pos) != data) continue;
        QTextCursor c(document());
        c.setPosition(pos);
        c.setPosition(pos + 1, QTextCursor::KeepAnchor);
        // Starts from the existing format, so object type and id survive and dataAt still finds
        // the chip.
        QTextCharFormat format = c.charFormat();
        format.setProperty(kKeyProperty, data->key());
        format.setProperty(kNameProperty, data->displayName());
        c.setCharFormat(format);
        break;
    }
}

void TessolTokenBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // The event is in viewport coordinates, while the layout counts from the top of the
        // document, so the scroll offsets are added.
        const QPointF docPos =
            event->pos() + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
        // A miss gives -1, and dataAt returns null for negative positions, so the click goes on to
        // QTextEdit.
        const int hit = document()->documentLayout()->hitTest(docPos, Qt::ExactHit);
        // hitTest names the boundary nearest the point: the chip is the
        // character after it or before it.
        for (int pos : {hit, hit - 1}) {
            TessolTokenBoxUserData* data = dataAt(pos);
            if (!data) continue;
            QTextCursor c(document());
            c.setPosition(pos);
            const QRect r = cursorRect(c);
            // In "a" followed by a chip, a click on the right half of the "a" also reports the
            // boundary at 1. It lies left of the chip's edge, so it doesn't count as a click on
            // the chip.
            if (event->pos().x() < r.left() - 1) continue;
            emit menuClicked(event->globalPos(), data);
            event->accept();
            return;
        }
    }
    QTextEdit::mousePressEvent(event);
}

void TessolTokenBox::keyPressEvent(QKeyEvent* event) {
    // One line: Return and Enter belong to the dialog around the box.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore();
        return;
    }
    // Typing next to a chip must not give the new text the chip's format.
    if (currentCharFormat().objectType() == kChipObject) setCurrentCharFormat(QTextCharFormat());
    QTextEdit::keyPressEvent(event);
}

void TessolTokenBox::focusOutEvent(QFocusEvent* event) {
    mRemembered = textCursor();
    QTextEdit::focusOutEvent(event);
}

QMimeData* TessolTokenBox::createMimeDataFromSelection() const {
    const QTextCursor c = textCursor();
    const QString text = parsedText(c.selectionStart(), c.selectionEnd());
    auto* mime = new QMimeData;
    // Other programs get the tokens as readable {key} text.
    mime->setText(text);
    mime->setData(QLatin1String(kTokenMime), text.toUtf8());
    return mime;
}

bool TessolTokenBox::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasText() || source->hasFormat(QLatin1String(kTokenMime));
}

// Prefers the box's own format over plain text. Windows line ends are replaced before single
// newlines, so each becomes one space with no stray carriage return.
void TessolTokenBox::insertFromMimeData(const QMimeData* source) {
    QString text = source->hasFormat(QLatin1String(kTokenMime))
                       ? QString::fromUtf8(source->data(QLatin1String(kTokenMime)))
                       : source->text();
    // The box holds one line.
    text.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Parsing gives each pasted token a new id and its own data, so changing a copy leaves the
    // original chip alone.
    insertParsedText(textCursor(), text);
}

#include "TessolTokenBox.moc"

#include "vx/widgets/moc_TessolTokenBox.cpp"
