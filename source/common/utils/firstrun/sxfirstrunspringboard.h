#pragma once
// "Getting Started": the springboard of the browse module's first run. It
// offers to edit (in this product: resize) one photo, browse a folder,
// catalog a folder, and open the product's sample photo when one ships.
// Its result, read after run(): the choice (table below) and the chosen
// path.
//
// run() goes through the dialog seam: with a responder (tests) or on a
// headless platform the seam is asked a "dialog" titled "Getting Started"
// whose custom buttons are the rows' buttons ("Resize Photo" or "Edit
// Photo", "Browse Folder", "Create Catalog", and "Open Sample Photo" when
// offered); its escape button is Close, which chooses nothing. The chosen
// button's action then asks for its folder or photo through the seam as
// on screen.

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

class SXFirstRunSpringboard : public QDialog {
    Q_OBJECT
public:
    enum Choice { kNone = 0, kCatalogFolder = 1, kBrowseFolder = 2, kEditPhoto = 3, kSamplePhoto = 4 };

    explicit SXFirstRunSpringboard(QWidget* parent = nullptr);

    // Runs the dialog modally (or asks the seam); true when accepted.
    bool run();
    int choice() const { return mChoice; }
    QString chosenPath() const { return mChosenPath; }

    // The product's sample photo, empty when none ships with this build.
    static QString samplePhotoPath();
    // Closes the page shown on screen, choosing nothing (photos handed over
    // from outside meanwhile have chosen what the user does).
    static void dismissShown();
    // While the start's own photos or folder open, the page is not shown:
    // they are what the user came to do (the first-run setting stays on for
    // the next start).
    static void setStartHandedOverFiles(bool handedOver);
    static bool startHandedOverFiles();

    // The actions of the rows (public for the seam's answers).
    void onCatalogFolder();
    void onBrowseFolder();
    void onEditPhoto();
    void onSamplePhoto();

private:
    void chooseFolder(int choice, const QString& refusedTitle, const QString& refusedText);
    QWidget* makeRow(const char* name, const QString& heading, const QString& text, QPushButton* button,
                     QLabel* below);

    QPushButton* mEditSinglePhotoButton = nullptr;
    QPushButton* mBrowseFolderButton = nullptr;
    QPushButton* mCatalogFolderButton = nullptr;
    QLabel* mSamplePhotoLabel = nullptr;
    int mChoice = kNone;
    QString mChosenPath;
};
