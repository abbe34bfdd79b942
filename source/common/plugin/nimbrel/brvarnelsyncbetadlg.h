#pragma once
// Invites the user to enrol in the public preview of the cloud-sync
// service: the service's logo, what it offers, Cancel and "Enroll...".
// Enroll accepts the dialog and opens the enrolment page in the web
// browser: the web address the setting "VarnelSyncEnrollURL" names (none is
// built in; without one the page is logged as not available). exec() goes
// through the dialog seam, so a headless run is answered without showing it.

#include <QDialog>
#include <QUrl>

#include <functional>

class QLabel;
class TessolButton;

class BRVarnelSyncBetaDlg : public QDialog {
    Q_OBJECT
public:
    explicit BRVarnelSyncBetaDlg(QWidget* parent = nullptr);
    ~BRVarnelSyncBetaDlg() override;

    int exec() override;

    // The enrolment page: the setting when it is an http(s) address, else
    // empty.
    static QUrl enrollUrl();
    // Opens addresses (tests); an empty opener restores the desktop's.
    // Without one a headless run logs the address instead of opening it.
    using UrlOpener = std::function<bool(const QUrl&)>;
    static void setUrlOpener(UrlOpener opener);

    QLabel* logo() const { return mLogo; }
    QLabel* textLabel() const { return mText; }
    TessolButton* cancelButton() const { return mCancel; }
    TessolButton* enrollButton() const { return mEnrollBtn; }

public slots:
    void onEnroll();

private:
    void setupUi();
    void retranslateUi();

    QLabel* mLogo = nullptr;
    QLabel* mText = nullptr;
    TessolButton* mCancel = nullptr;
    TessolButton* mEnrollBtn = nullptr;
};
