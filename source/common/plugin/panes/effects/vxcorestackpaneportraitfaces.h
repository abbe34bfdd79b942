#pragma once
// The Portrait persona's header: "Find Faces" looks for the faces of the
// photo (the sub-view does the finding and makes it one entry), a line that
// says what was found ("No faces were found in this photo." included), and
// the strip of the faces found, one thumbnail each; a click on one scrolls
// its pane into view, and its context menu's "Delete Face" asks for the
// face to go.

#include <QImage>
#include <QList>
#include <QString>

#include "vx/widgets/TessolPanes.h"

class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;

class VXCoreStackPanePortraitFaces : public TessolPaneControlsWidget {
    Q_OBJECT
public:
    explicit VXCoreStackPanePortraitFaces(QWidget* parent = nullptr);
    // What the status line shows after a search: the count (0 says so in
    // words), or a failure's message.
    static QString foundText(int faces);
    void setStatus(const QString& text);
    QString status() const;
    // One thumbnail per face, in the column's order (named as its pane).
    void setFaces(const QList<QImage>& thumbnails, const QStringList& names);
    int faceCount() const { return mFaceButtons.size(); }
    QPushButton* findButton() const { return mFind; }
    // The context menu of face `index` (for the caller to show or run; null
    // for no such face): "Delete Face".
    QMenu* createFaceMenu(int index, QWidget* parent);

signals:
    void findFacesRequested();
    void faceClicked(int index);
    void deleteFaceRequested(int index);

private:
    QPushButton* mFind = nullptr;
    QLabel* mStatus = nullptr;
    QWidget* mStrip = nullptr;
    QHBoxLayout* mStripLayout = nullptr;
    QList<QPushButton*> mFaceButtons;
};
