#pragma once
// The questions the document manager asks before photos become documents
// for an editing target (SXDocMgr::setEditOptionsAsker): the "Edit In"
// dialog for a hand-off to another program, the add-as-layer dialog for the
// layers module, and the plain form without a dialog for the other
// requests. All three decide where new files may be written: a photo whose
// folder cannot be written makes them ask for another folder.
//
// GUI thread, modal. Headless runs go through the dialog seam; tests may
// drive a dialog's controls through setRunner.

#include <QDialog>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>

#include "SXDocEditOptions.h"
#include "vx/framework/VXQtPath.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;
class SXDocMgr;

struct SXSendToDefaults {
    int32_t action = 0;
    int32_t fileFormat = 4;
    QString colorProfile;
    int32_t bitDepth = 16;
    bool layeredTarget = false;
    bool somePhotoUnwritable = false;
};

class SXSendTo {
public:
    explicit SXSendTo(QWidget* parent = nullptr) : parent(parent) {}
    virtual ~SXSendTo() = default;

    void prepareDefaults(const QList<SXPhotoLocationEntry>& photos, const QString& targetID,
                         const SXDocEditOptions& options, SXSendToDefaults* outcome);
    bool anyPhotoUnwritable(const QList<SXPhotoLocationEntry>& photos);
    // Where new files go for an action (0 a copy, 1 the original, 2 a
    // layer); false when the user gave no folder that can be written.
    bool resolveSaveLocation(int32_t action);
    bool confirm(const QList<SXPhotoLocationEntry>& photos, const QString& targetID,
                 SXDocEditOptions& options);
    void applyFolders(SXDocEditOptions& options) const;

    // Installs the three forms as the document manager's asker.
    static void installAsker(SXDocMgr* docs);
    // Runs a set-up dialog instead of showing it (tests); answers its result.
    using Runner = std::function<int(QDialog*)>;
    static void setRunner(Runner runner);
    // Choices a headless answer makes in the next dialog before its button
    // is pressed, by control name: a combo box's item text, or "true" or
    // "false" for a radio button or check box (the test route's scripts).
    static void setChoices(const QMap<QString, QString>& choices);

    bool needsSandboxGrant = false;
    bool syncPreviewSeen = false;
    VXQtPath copyFolder;
    VXQtPath sourceFolder;
    VXQtPath problemPath;
    QList<SXPhotoLocationEntry> photos;
    QWidget* parent = nullptr;

protected:
    // exec, or the runner, or (when nothing may be shown) the seam's
    // answer: the button of that text is clicked, so a headless answer
    // takes the same road as a click. `buttons` lists the dialog's buttons,
    // the default first.
    static void applyChoices(QDialog* dialog);
    static int runDialog(QDialog* dialog, const QString& text, const QList<QAbstractButton*>& buttons);
    bool docsOpen = false; // the document manager holds documents
};

class SXSendToAddAsLayerDlg : public QDialog, public SXSendTo {
    Q_OBJECT
public:
    explicit SXSendToAddAsLayerDlg(QWidget* parent = nullptr);
    bool ask(const QList<SXPhotoLocationEntry>& photos, const QString& targetID, bool documentsOpen,
             SXDocEditOptions& options);

    QLabel* label = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

public slots:
    void onNewPhotoButtonClicked();
    void onAddAsLayerButtonClicked();
    void onCancelButtonClicked();

private:
    int32_t mChosenAction = 0;
};

class SXSendToExternalAppDlg : public QDialog, public SXSendTo {
    Q_OBJECT
public:
    explicit SXSendToExternalAppDlg(QWidget* parent = nullptr);
    bool ask(const QList<SXPhotoLocationEntry>& photos, const QString& programName,
             SXDocEditOptions& options);

    // The form's controls, by their object names.
    QGroupBox* groupBox = nullptr;
    QButtonGroup* btnGroupEdit = nullptr;
    QRadioButton* radioEditACopy = nullptr;
    QLabel* labelEditACopy = nullptr;
    QRadioButton* radioEditOriginal = nullptr;
    QLabel* labelEditOriginal = nullptr;
    QToolButton* copyOptionsButton = nullptr;
    QLabel* copyOptionsLabel = nullptr;
    QGroupBox* groupBoxCopyOptions = nullptr;
    QComboBox* popupFileFormat = nullptr;
    QComboBox* popupColorspace = nullptr;
    QComboBox* popupBitDepth = nullptr;
    QLineEdit* editTextResolution = nullptr;
    QComboBox* popupResolution = nullptr;
    QCheckBox* dontAskAgainCheckBox = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

public slots:
    void onCopyOptionsExpanded(bool expanded);
    void on_btnGroupEdit_buttonClicked(int id);
    void on_popupFileFormat_currentIndexChanged(int index);
    void on_buttonBox_rejected();
    void on_buttonBox_accepted();
    void on_colorProfileChanged(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setUp(const QString& programName, const SXDocEditOptions& options);
    void collect(SXDocEditOptions& options) const;
    void restoreExpanded();
};
