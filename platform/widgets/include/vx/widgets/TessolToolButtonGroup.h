#pragma once
// The style buttons of a pane: a row of TessolToolButtonItem buttons, each
// standing for one style (by its identifier), and usually one button that
// opens a menu of entries the owner supplies.
//
// A style button emits valueChanging(id) when the mouse enters it (hover
// preview, when mouse tracking is on), valueChanged(id) when it is clicked,
// and dismissMenu("") when the mouse leaves it without a click after a
// preview. A menu button asks its owner for the entries (createArrayMenu)
// each time it opens; hovering an entry emits valueChanging(entry id);
// choosing one emits dismissMenu(entry id) (take the preview back) and then
// triggerMenu(action); closing without a choice emits dismissMenu("").

#include <QList>
#include <QString>
#include <QWidget>

#include "vx/widgets/TessolToolButton.h"

class QAction;
class TessolMenu;

// One entry of a button's menu. An entry with an empty text is a separator.
class TessolToolButtonMenuEntry {
public:
    TessolToolButtonMenuEntry() = default;
    TessolToolButtonMenuEntry(const QString& uuid, const QString& text, bool enabled = true,
                              bool checked = false)
        : mUUID(uuid), mText(text), mEnabled(enabled), mChecked(checked) {}
    static TessolToolButtonMenuEntry separator() { return {}; }

    void setUUID(const QString& uuid) { mUUID = uuid; }
    QString uuid() const { return mUUID; }
    void setText(const QString& text) { mText = text; }
    QString text() const { return mText; }
    void setEnabled(bool enabled) { mEnabled = enabled; }
    bool isEnabled() const { return mEnabled; }
    void setChecked(bool checked) { mChecked = checked; }
    bool isChecked() const { return mChecked; }
    bool isSeparator() const { return mText.isEmpty(); }

    bool operator==(const TessolToolButtonMenuEntry& o) const {
        return mUUID == o.mUUID && mText == o.mText && mEnabled == o.mEnabled && mChecked == o.mChecked;
    }

private:
    QString mUUID;
    QString mText;
    bool mEnabled = true;
    bool mChecked = false;
};
using TessolToolButtonMenu = QList<TessolToolButtonMenuEntry>;

// Fills a plain menu from entries: separators, then checkable actions with
// the entry's text, enabled and checked flags and the identifier as data.
// An entry's text is an action text: its providers double every "&" of a
// name (VXWidgetsEscapeMnemonic) so the name shows as it is; the menu
// takes the text as given (escaping again showed "&&").
void VXWidgetsFillMenu(QMenu* menu, const TessolToolButtonMenu& entries);

class TessolToolButtonItem : public TessolToolButton {
    Q_OBJECT
public:
    explicit TessolToolButtonItem(QWidget* parent = nullptr);
    void setUUID(const QString& uuid) { mUUID = uuid; }
    QString uuid() const { return mUUID; }
    // The selected style differs from the stored one: "*" after the text.
    void setModified(bool modified);
    bool isModified() const { return mModified; }
    // A button with a menu (an instant pop-up, or a menu set on it) opens
    // the entries of createArrayMenu instead of standing for one style.
    bool hasMenu() const;
    // Opens the entry menu at the button and returns when it closed (what a
    // press does). Tests drive the open menu through entryMenu().
    void openEntryMenu();
    TessolMenu* entryMenu() const { return mEntryMenu; }

signals:
    void valueChanging(const QString& uuid);
    void valueChanged(const QString& uuid);
    void createArrayMenu(TessolToolButtonMenu* entries);
    void triggerMenu(QAction* action);
    void dismissMenu(const QString& uuid);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildEntryMenu();

    QString mUUID;
    bool mModified = false;
    bool mPreviewing = false;
    TessolMenu* mEntryMenu = nullptr;
};

// The row of style buttons. initialize() collects the TessolToolButtonItem
// children (in layout order, else creation order); setSelectedID checks the
// button of an identifier (marking it modified) and unchecks the others.
class TessolToolButtonGroup : public QWidget {
    Q_OBJECT
public:
    explicit TessolToolButtonGroup(QWidget* parent = nullptr);
    void initialize();
    QList<TessolToolButtonItem*> toolButtons() const { return mButtons; }
    TessolToolButtonItem* buttonWithID(const QString& uuid) const;
    // An identifier no button has (or an empty one) selects none.
    void setSelectedID(const QString& uuid, bool modified);
    QString selectedID() const { return mSelected; }

private:
    QList<TessolToolButtonItem*> mButtons;
    QString mSelected;
};
