#pragma once
// The sign-in step of a web service that the user takes in the browser:
// the service's page where the user approves the application opens in the
// system browser, and this dialog takes the verification code that page
// shows. Only http and https pages are opened (an address from elsewhere
// could name a program or a file). GUI thread; modal.
//
// When no browser takes the page, the dialog shows its address to open by
// hand (selectable), so that the sign-in can still be finished.
//
// Headless runs ask the dialog seam instead: a value request of kind
// "authorize-code" whose text is the page's address (and whose error is the
// dialog's words when no browser took it), answered with the code.

#include <QDialog>
#include <QString>
#include <QUrl>

#include <functional>

class QLabel;
class QLineEdit;

class TessolAuthorizeDlg : public QDialog {
    Q_OBJECT
public:
    explicit TessolAuthorizeDlg(const QString& serviceName, QWidget* parent = nullptr);

    // Opens the page and asks for the code: true with the code (trimmed,
    // not empty) when the user confirmed; false for Cancel or a page that
    // may not be opened (told to the user).
    bool run(const QUrl& authorizePage, QString* code);

    // Whether the address may be opened in the browser: http or https with
    // a host.
    static bool isBrowsable(const QUrl& url);
    // Opens the address in the system browser when it is browsable; false
    // (logged) otherwise or when no browser took it.
    static bool openInBrowser(const QUrl& url);
    // Tests: what opens the browser (empty: the system's).
    using BrowserOpener = std::function<bool(const QUrl&)>;
    static void setBrowserOpener(BrowserOpener opener);

private:
    // Opens the page and shows its address when no browser took it; the
    // words shown then (empty when it opened).
    QString openPage();

    QString mServiceName;
    QLineEdit* mCodeEdit = nullptr;
    QLabel* mAddressLabel = nullptr;
    QUrl mPage;
};
