#pragma once
// The filmstrip shell: a strip of photo cells under the views. The module
// filmstrip fills it with photos; the strip draws the cells, keeps the
// selection and can scroll the selection into the middle.

#include <QObject>
#include <QPointer>
#include <QWidget>

class TessolFilmstripView;

class TessolFilmstrip : public QObject {
    Q_OBJECT
public:
    explicit TessolFilmstrip(QWidget* parent = nullptr);
    ~TessolFilmstrip() override;

    QWidget* widget() const;
    void setVisible(bool visible);
    void show() { setVisible(true); }
    void hide() { setVisible(false); }
    bool isVisible() const;

    void setItemCount(int count);
    int itemCount() const { return mCount; }
    void setCurrentIndex(int index);
    int currentIndex() const { return mCurrent; }
    // Scrolls so that the current cell stands in the middle of the strip.
    void centerSelectionHorizontally();
    int scrollOffset() const { return mOffset; }

signals:
    void currentIndexChanged(int index);

private:
    friend class TessolFilmstripView;
    QPointer<TessolFilmstripView> mView;
    int mCount = 0;
    int mCurrent = -1;
    int mOffset = 0;
};
