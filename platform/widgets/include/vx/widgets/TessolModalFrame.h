#pragma once
// A frameless modal panel over a window (the filter picker): a title, a
// close button and the caller's content; it fades in when shown and is
// closed with closeModal (or Escape), which emits modalClosed once.

#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

class TessolModalFrame : public QWidget {
    Q_OBJECT
public:
    // closeOnEscape: Escape closes the frame.
    explicit TessolModalFrame(QWidget* parent = nullptr, bool closeOnEscape = true);
    void setTitle(const QString& title);
    QString title() const;
    // The content below the title (the frame takes it).
    void setContent(QWidget* content);
    QWidget* content() const { return mContent; }
    void resizeFrameTo(const QSize& size);
    // Shows the frame over its parent (fading in when asked and a screen
    // can show it).
    void showAndFadeIn(bool fade);
    void closeModal();
    bool isModalOpen() const { return mOpen; }

signals:
    void modalClosed();

protected:
    // Places the frame over its parent; derived frames place it elsewhere.
    virtual void updateFramePosition();
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* mTitle;
    QVBoxLayout* mLayout;
    QWidget* mContent = nullptr;
    bool mCloseOnEscape;
    bool mOpen = false;
};
