#pragma once
// The modal "Smart Album" dialog: a name, ratings, like flags and colour
// labels, a capture-date range and up to 15 field rules; the album it
// defines searches every catalogued folder. It saves nothing itself: on OK
// it writes the name and the search into the album it was given (or a new
// one it hands back). The caller gives it the name check (which names are
// taken) before it runs.
//
// A name is refused while the dialog stays open: empty (a beep), taken
// ("Duplicate Album Name"; the album's own unchanged name never asks, a
// change of case does), or a search with no criterion ("Missing search
// criteria"). Return and Enter act as OK.
//
// Test route: while the dialog runs, answerDialog's fields reach
// answerField (stars, comparison, rules, a picture of the dialog).
//
// GUI thread only.

#include <QDialog>
#include <QString>
#include <QVariant>

#include <functional>

class BRSmartAlbumMetaDataPanel;
class BRSmartAlbumSearchFieldsPanel;
class QComboBox;
class QDialogButtonBox;
class QFrame;
class QLabel;
class QPushButton;
class TessolLineEdit;
class VXExploreSmartAlbum;

class BRSmartAlbumDialog : public QDialog {
    Q_OBJECT
public:
    explicit BRSmartAlbumDialog(QWidget* parent = nullptr);
    ~BRSmartAlbumDialog() override;

    // True when a name may be given to this album; set before the run.
    std::function<bool(const QString& name)> mIsUniqueNameFunc;

    // Fills the dialog from the album (defaults when null), runs it and on
    // OK writes the album (making a new one, handed back, when null).
    // False, the album untouched, when the user cancelled.
    bool execForSmartAlbum(VXExploreSmartAlbum*& album);
    // The checks of OK: true when the dialog may close.
    bool validate();

    BRSmartAlbumMetaDataPanel* metaDataPanel() const { return mMetaDataPanel; }
    BRSmartAlbumSearchFieldsPanel* searchFieldsPanel() const { return mSearchFieldsPanel; }
    TessolLineEdit* nameEdit() const { return mName; }
    bool isAccepted() const { return mAccepted; }

    // The test route's fields beyond plain widgets: "ratingCompare" (0, 2,
    // 4), "stars" (0-5), "rules" (a list of [field, value] pairs: a number
    // for a table field or a number field, a text otherwise; they replace
    // the rows), "addRule" (a row's "+" by its position), "reset" and
    // "grab" (the dialog's picture written to the path). False for a name
    // it does not know.
    Q_INVOKABLE bool answerField(const QString& name, const QVariant& value);

public slots:
    void ok();
    void cancel();
    void reset();
    void onAutoResizeHeightIncrement(int pixels);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    BRSmartAlbumMetaDataPanel* mMetaDataPanel = nullptr;
    BRSmartAlbumSearchFieldsPanel* mSearchFieldsPanel = nullptr;
    TessolLineEdit* mName = nullptr;
    QLabel* mLabel = nullptr;
    QFrame* mSearchFieldsFrame = nullptr;
    QPushButton* mResetButton = nullptr;
    QDialogButtonBox* mButtonBox = nullptr;
    QString mOriginalName;
    bool mAccepted = false;
};
