#pragma once
// The floating card a filter browser shows while the pointer rests on one
// of its filter styles: the filter's name, what it does, its keywords and
// the copyright of its thumbnail, beside the browser. The card shows what
// it is given (Options); whoever answers the browser's request fills them.
//
// GUI thread only.

#include <QFrame>
#include <QPointer>
#include <QString>
#include <QStringList>

class TessolFilterInfoPane;

class TessolFilterStylePreview : public QFrame {
    Q_OBJECT
public:
    // What the card tells of one filter.
    struct Options {
        QString filterName; // the browser sets the filter's English name
        QString classID;
        QString description;
        QString thumbnailCopyright;
        QStringList keywords;
    };

    // `parent` is the browser the card floats beside; `height` the card's
    // least height.
    TessolFilterStylePreview(QWidget* parent, int height);

    // Shows the card for `options`, to the right of the parent browser at
    // the pointer's height (kept on the parent's screen).
    void showAndPosition(const Options& options);
    const Options& options() const { return mOptions; }
    TessolFilterInfoPane* infoPane() const { return mInfo; }

public slots:
    // Hides the card and forgets what it showed.
    void closeAndReset();

private:
    QPointer<QWidget> mAnchor;
    TessolFilterInfoPane* mInfo;
    Options mOptions;
};
