#pragma once
// A frameless modal panel over a window (the filter picker, the browse
// chooser): a title row with a centre button container and a close button,
// and the caller's content in the body; it fades in when shown and is
// closed with closeModal (or Escape), which emits modalClosed once. The
// close button emits closeFromCloseButton; when nothing listens, it closes
// the frame itself.

#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

class TessolModalFrame : public QWidget {
    Q_OBJECT
public:
    // closeOnEscape: Escape closes the frame.
    explicit TessolModalFrame(QWidget* parent = nullptr, bool closeOnEscape = true);
    void setTitle(const QString& title);
    QString title() const;
    // The content below the title (the frame takes it and puts it in the
    // body).
    void setContent(QWidget* content);
    QWidget* content() const { return mContent; }
    // The area below the title row. Callers may give it their own layout
    // and widgets instead of using setContent.
    QWidget* body() const { return mBody; }
    // A container in the middle of the title row for the caller's buttons
    // (with a horizontal layout); hidden and disabled until the caller
    // shows it.
    QWidget* centerButtonContainer() const { return mCenterButtons; }
    QToolButton* closeButton() const { return mCloseButton; }
    // Places the frame in the middle of its parent's window (else of the
    // screen).
    void centerOnWindow();
    void resizeFrameTo(const QSize& size);
    // Shows the frame over its parent (fading in when asked and a screen
    // can show it).
    void showAndFadeIn(bool fade);
    void closeModal();
    bool isModalOpen() const { return mOpen; }
    // A click outside the frame (on any other window of the program)
    // emits closeFromBackgroundClick, and the frame then leaves the rest of
    // the program usable instead of blocking it. Set before showing.
    void setClosesOnBackgroundClick(bool on) { mBackgroundCloses = on; }

signals:
    void modalClosed();
    // The close button was clicked.
    void closeFromCloseButton();
    // Escape was pressed (the frame then closes itself when it closes on
    // Escape).
    void closeFromEscape();
    // A click outside the frame (see setClosesOnBackgroundClick).
    void closeFromBackgroundClick();

protected:
    // Places the frame over its parent; derived frames place it elsewhere.
    virtual void updateFramePosition();
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onCloseButton();

    QLabel* mTitle;
    QVBoxLayout* mLayout;
    QWidget* mBody = nullptr;
    QWidget* mCenterButtons = nullptr;
    QToolButton* mCloseButton = nullptr;
    QWidget* mContent = nullptr;
    bool mCloseOnEscape;
    bool mOpen = false;
    bool mBackgroundCloses = false;
};
