#pragma once
// The Lernix learning window: a resizable, non-modal window over the
// browser view, at most one at a time. showLernix opens it (or brings the
// open one forward); closeLernix closes it at quit. Its size, place and
// maximised state are kept between runs; its "Show at Launch" box is the
// setting that lets the start-up greeting open it.
//
// Before a window opens, its address is tested: a web address with a GET
// that may take 10 s at most (the event loop turns meanwhile), our own
// page by reading its file. An address that answers with an error opens
// nothing.

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include "vx/core/VXResult.h"

class TessolBrowserView;
class TessolCheckBox;
class QPushButton;
class QWidget;

// What the Lernix window asks of the application's toolbox.
class IVXLernixToolbox {
public:
    virtual ~IVXLernixToolbox() = default;
    // The address of the Lernix page (empty when there is none).
    virtual QUrl lernixUrl() const = 0;
    // Whether the page can be reached now.
    virtual bool isReachable(const QString& address) = 0;
};

// The answer of a page address: the HTTP status (200 for a readable page
// file of ours, 404 for a missing one) and the request's failure code.
struct SXPageAnswer {
    int32_t status = 0;
    VXResult error = kVXNoErr;
    bool ok() const { return error == kVXNoErr && status > 0 && status < 400; }
};
// The page test, 10 s at most for a web address.
SXPageAnswer testPageAddress(const QUrl& url);
// The limit of a web page's test, in milliseconds.
constexpr int32_t kPageTestTimeoutMs = 10000;

// Marks a Lernix window as the one opened through showLernix.
class SXLernix : public QObject {
    Q_OBJECT
public:
    static SXLernix* instance();

private:
    SXLernix() = default;
};

class SXLernixDialog : public QDialog {
    Q_OBJECT
public:
    SXLernixDialog(SXLernix* hub, QWidget* parent);
    ~SXLernixDialog() override;

    // Tests the address and shows the window with its page; false (nothing
    // shown) when the address answers with an error.
    bool showPage(const QUrl& address);
    TessolBrowserView* browserView() const { return mBrowserView; }
    TessolCheckBox* showAtLaunchCheckbox() const { return mShowAtLaunchCheckbox; }

    QPushButton* closeButton() const { return mCloseButton; }

public slots:
    void navigate(const QString& address);
    // Escape and the dialog's own rejection close the window.
    void reject() override;
    void onShowAtLaunchStateCheckboxStateChanged(bool state);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    SXLernix* mHub = nullptr;
    TessolBrowserView* mBrowserView = nullptr;
    TessolCheckBox* mShowAtLaunchCheckbox = nullptr;
    QPushButton* mCloseButton = nullptr;
    bool mClosing = false; // inside closeEvent
};

// Opens the Lernix window with the toolbox's address, or brings the open
// one forward. True when a window shows.
bool showLernix(SXLernix* hub, IVXLernixToolbox* toolbox);
// Closes the open Lernix window, if any.
void closeLernix();
// The open Lernix window (null when none).
SXLernixDialog* openLernixDialog();
