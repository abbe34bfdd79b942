#pragma once
// A one-line text box in which tokens stand as chips among plain text: the
// pattern editors of rename rules and text watermarks. Its parsed text is
// the plain text with every chip written as "{key}"; loading parsed text
// turns each "{key}" run back into a chip, so what was loaded is what comes
// back (keys the caller does not know included, with an empty display name;
// braces around anything else stay text). Copy and paste carry the parsed
// text, so chips survive both. A click on a chip is reported (menuClicked)
// so its owner can offer another token in its place.

#include <QHash>
#include <QMetaType>
#include <QPoint>
#include <QTextCursor>
#include <QTextEdit>

#include <functional>

class TessolTokenBox;

// The key and display name of one chip. Owned by its box; changing it
// redraws the chip.
class TessolTokenBoxUserData {
public:
    QString key() const { return mKey; }
    QString displayName() const { return mDisplayName; }
    void setKey(const QString& key);
    void setDisplayName(const QString& displayName);

private:
    friend class TessolTokenBox;
    TessolTokenBoxUserData(TessolTokenBox* box, int id, const QString& key, const QString& displayName)
        : mBox(box), mId(id), mKey(key), mDisplayName(displayName) {}
    TessolTokenBox* mBox;
    int mId;
    QString mKey;
    QString mDisplayName;
};

class TessolTokenBox : public QTextEdit {
    Q_OBJECT
public:
    explicit TessolTokenBox(QWidget* parent = nullptr);
    ~TessolTokenBox() override;

    // How a key read from parsed text gets its display name.
    using DisplayNameLookup = std::function<QString(const QString& key)>;
    void setDisplayNameLookup(DisplayNameLookup lookup) { mLookup = std::move(lookup); }

    // Inserts a chip at `cursor` (replacing its selection) and leaves the
    // box's cursor after it.
    void insertToken(QTextCursor cursor, const QString& displayName, const QString& key);
    // The plain text with chips as "{key}".
    QString getParsedText() const;
    // Replaces the content with parsed text, without reporting a change.
    void setParsedText(const QString& text);
    // Inserts parsed text at `cursor`: "{key}" runs become chips.
    void insertParsedText(QTextCursor cursor, const QString& text);
    // The cursor where the user last left the text (a null cursor until
    // then): where a token chosen from a menu goes.
    QTextCursor rememberedCursor() const { return mRemembered; }
    // A frame around the box, as the pattern editors show it.
    void setBorderStyle(bool bordered);

    // The character a chip stands on in the document.
    static constexpr ushort kChipCharacter = 0xFFFC;

signals:
    // A chip was clicked: where (global), and its data.
    void menuClicked(QPoint globalPosition, TessolTokenBoxUserData* data);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    friend class TessolTokenBoxUserData;
    QString parsedText(int from, int to) const;
    void updateChip(int id);
    TessolTokenBoxUserData* dataAt(int position) const;

    DisplayNameLookup mLookup;
    QHash<int, TessolTokenBoxUserData*> mData;
    int mNextId = 1;
    QTextCursor mRemembered;
};

Q_DECLARE_METATYPE(TessolTokenBoxUserData*)
