#pragma once
// Every message box and modal dialog asks here before it shows. A test (or
// the headless platform) installs a responder that answers at once, so a
// run without a screen never waits for a click.
//
// Without a responder: on a real display the dialog runs as usual; on the
// "offscreen" and "minimal" platforms it is answered with its default
// button (or its escape/cancel button, or Ok) and the answer is logged.

#include <QColor>
#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

struct TessolDialogRequest {
    QString kind; // "message", "dialog"
    QString title;
    QString text;
    QString informativeText;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QMessageBox::StandardButton escapeButton = QMessageBox::NoButton;
    // Buttons made from a text and a role (QMessageBox::addButton), in the
    // button box's order (by role, accept before reject, then as added); a
    // responder answers one of them with
    // TessolDialogSeam::customButtonAnswer(index). The default and escape
    // buttons among them, -1 when neither is one of these.
    QStringList customButtons;
    int customDefault = -1;
    int customEscape = -1;
};

// A file dialog about to run: "save" (a name to write) or "open".
struct TessolFileDialogRequest {
    QString kind;
    QString caption;
    QString directory; // the start path, possibly with a file name
    QStringList filters;
    QString selectedFilter;
    // The suffix (without the dot) the dialog adds to a name typed without
    // one; empty: none is added.
    QString defaultSuffix;
};

// A dialog that asks for a value: "style-save" (a style name, QString),
// "style-delete" (the identifier of the style to delete, QString, chosen
// among choices), "custom-sizes" (the rows, QVariantList), "color" (a
// QColor), "folder" (a path, QString); the preset dialogs'
// "preset-category-select", "preset-save" and "preset-update"
// (TessolNDPresetDialogs.h) and the preset browser's "preset-rename" (the
// new name, QString; TessolPresetBrowserFacade.h). A dialog that refuses an answer asks
// again with attempt raised and error holding the message it showed.
struct TessolValueDialogRequest {
    QString kind;
    QString title;
    QString text;
    QVariant initial;
    // What may be chosen ("style-delete": the identifiers; names in
    // choiceTexts).
    QStringList choices;
    QStringList choiceTexts;
    int attempt = 0;
    QString error;
};

class TessolDialogSeam {
public:
    // Returns a QMessageBox::StandardButton (or a QDialog::DialogCode for
    // dialogs).
    using Responder = std::function<int(const TessolDialogRequest&)>;
    static void setResponder(Responder responder); // an empty responder removes it
    static bool hasResponder();
    // Whether dialogs must be answered without showing them.
    static bool answersWithoutShowing();
    // Answers a request: the responder's answer, or the headless default.
    static int answer(const TessolDialogRequest& request);

    // The answer that stands for the custom button at an index.
    static constexpr int kCustomButtonAnswerBase = 0x10000000;
    static int customButtonAnswer(int index) { return kCustomButtonAnswerBase + index; }
    static bool isCustomButtonAnswer(int answer) { return answer >= kCustomButtonAnswerBase; }

    // File dialogs. A file responder gives the chosen path (empty: the user
    // cancelled) and may change the selected filter. Without one, a headless
    // run cancels the dialog (nothing is chosen for the user) and logs it.
    using FileResponder = std::function<QString(const TessolFileDialogRequest&, QString* selectedFilter)>;
    static void setFileResponder(FileResponder responder); // an empty responder removes it
    // With a default suffix the dialog adds it (following the filter the
    // user selects) before it asks whether an existing file may be
    // replaced; dialogs of this platform add none on their own.
    static QString getSaveFileName(QWidget* parent, const QString& caption, const QString& directory,
                                   const QString& filter, QString* selectedFilter,
                                   QFileDialog::Options options = QFileDialog::Options(),
                                   const QString& defaultSuffix = QString());
    // Several files to read: a file request of kind "open-files", whose
    // responder answers the chosen paths one a line (empty: cancelled).
    // Without a responder a headless run cancels and logs it.
    static QStringList getOpenFileNames(QWidget* parent, const QString& caption, const QString& directory,
                                        const QString& filter, QString* selectedFilter = nullptr);
    // One file to read: the first path of the same request (empty:
    // cancelled).
    static QString getOpenFileName(QWidget* parent, const QString& caption, const QString& directory,
                                   const QString& filter);
    // The first extension a filter names ("Tiff (*.tif *.tiff)" -> "tif");
    // empty when it names none.
    static QString suffixOfFilter(const QString& filter);

    // Value dialogs. A value responder answers accepted (true, with the
    // value) or cancelled (false). Without one, a headless run cancels (and
    // logs it); on a screen, askValue answers "not asked" so the dialog runs
    // itself (usesValueResponder tells which).
    using ValueResponder = std::function<bool(const TessolValueDialogRequest&, QVariant* value)>;
    static void setValueResponder(ValueResponder responder); // an empty responder removes it
    // Whether a value dialog must be answered here instead of shown.
    static bool usesValueResponder();
    static bool askValue(const TessolValueDialogRequest& request, QVariant* value);

    // The colour dialog; an invalid colour when cancelled.
    static QColor getColor(const QColor& initial, QWidget* parent, const QString& title);
    // The folder dialog; empty when cancelled.
    static QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& directory);
};
