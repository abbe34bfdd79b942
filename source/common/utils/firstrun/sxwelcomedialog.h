#pragma once
// The welcome window: a fixed-size modal window that shows an app message's
// page once, over the browser view. It opens only when the page's address
// answers without an error and the application was not started by a host
// program.

#include <QDialog>
#include <QUrl>

class TessolBrowserView;
class QShowEvent;

class SXWelcomeDialog : public QDialog {
    Q_OBJECT
public:
    explicit SXWelcomeDialog(QWidget* parent = nullptr);
    ~SXWelcomeDialog() override;

    // Shows the page modally when it can be reached; answers the
    // show-at-launch value.
    bool run(const QUrl& address, bool showAtLaunch, bool blankTitle);
    // As run, with the launching host and the product id given (tests).
    bool runFor(const QUrl& address, bool showAtLaunch, bool blankTitle, int32_t launchHost,
                int32_t productId);

    TessolBrowserView* browserView() const { return mBrowserView; }
    bool blankTitle() const { return mBlankTitle; }

    // Where the window goes on a screen whose available area is `available`:
    // true with the size and top-left place when the area is too small for
    // the window's own size, false when it is not.
    static bool smallScreenPlacement(const QRect& available, QSize* size, QPoint* topLeft);

public slots:
    void navigate(const QString& address);
    void on_btnCancel_clicked();
    void on_showAtLaunch_stateChanged(int state);

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool mFirstShow = true;
    bool mShowAtLaunch = true;
    bool mBlankTitle = false;
    TessolBrowserView* mBrowserView = nullptr;
};
