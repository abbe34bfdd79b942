#pragma once
// The small modal dialog that names a new album or gives an album a new
// name. It can also offer to put the selected photos into the new album
// and, for a new top-level album, to publish it to the cloud-sync service
// at once (editable previews or originals). The caller fills a
// BRAlbumParams record, runs the dialog over it and reads the choices back
// when the user accepted.
//
// A refused name keeps the dialog open behind a critical message box (the
// dialog seam answers it in tests): an empty name, one over 200
// characters, or one that an album or a smart album of the catalog already
// has (exact comparison; a rename to its own name passes without a look-up).

#include <QDialog>
#include <QString>

#include "bralbumparams.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QWidget;

class BRAlbumNameDialog : public QDialog {
    Q_OBJECT
public:
    // The longest name an album takes (the line edit holds at most this).
    static constexpr int kMaxNameLength = 200;

    explicit BRAlbumNameDialog(QWidget* parent = nullptr);
    ~BRAlbumNameDialog() override;

    void setSyncOptionsVisible(bool visible);
    // Runs modally over the record; true (and the record written back) when
    // the user accepted.
    bool run(QObject* owner, BRAlbumParams& params);
    // Why a name is refused: empty text when it may be used.
    enum NameProblem { kNameOk, kNameEmpty, kNameTooLong, kNameTaken };
    NameProblem checkName(const QString& name) const;
    bool validateName(const QString& name) const { return checkName(name) == kNameOk; }
    // 1 "Editable Preview", 2 "Originals", 0 otherwise.
    int32_t syncSize() const;

    QLineEdit* albumNameEdit() const { return mAlbumName; }
    QCheckBox* addSelectedBox() const { return mAddSelected; }
    QCheckBox* publishBox() const { return mPublishToSync; }
    QComboBox* syncSizeBox() const { return mSyncSize; }

public slots:
    void onOK();

private:
    static constexpr int kMaxAnswerAttempts = 10;
    int runAnswered();

    QObject* mOwner = nullptr;
    QString mLastRefusal;
    QString mStartName;
    QLabel* mLabel = nullptr;
    QLineEdit* mAlbumName = nullptr;
    QWidget* mAddSelectedRow = nullptr;
    QCheckBox* mAddSelected = nullptr;
    QWidget* mSyncWidget = nullptr;
    QCheckBox* mPublishToSync = nullptr;
    QComboBox* mSyncSize = nullptr;
    QDialogButtonBox* mButtonBox = nullptr;
};
