#pragma once
// The description of one filter beside a filter list (the filter picker's
// right column): the filter's name, what it does, its keywords and the
// copyright of its thumbnail. It shows what it is given; it looks nothing
// up.

#include <QFont>
#include <QStringList>
#include <QWidget>

class QLabel;

class TessolFilterInfoPane : public QWidget {
    Q_OBJECT
public:
    explicit TessolFilterInfoPane(QWidget* parent = nullptr);
    // The font of every text of the pane.
    void initialize(const QFont& font);
    void setContent(const QString& classID, const QString& description, const QString& copyright,
                    const QStringList& keywords);
    // Optional: the name shown above the description.
    void setTitle(const QString& name);
    QString classID() const { return mClassID; }
    QString title() const;
    QString description() const;

private:
    QLabel* mTitle;
    QLabel* mDescription;
    QLabel* mKeywords;
    QLabel* mCopyright;
    QString mClassID;
};
