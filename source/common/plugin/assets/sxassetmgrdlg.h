#pragma once
// The Extras Manager: a modal dialog with a tab per kind of thing a user
// brings in and clears out. Two preset tabs (the general presets and the
// resize module's) add, rename, delete, import and export preset
// categories and delete presets; eight extras tabs (backgrounds, borders,
// textures, LUTs, brush shapes, sun flares, skies, watermark logos) list
// the user's categories on the left and a category's extras on the right,
// import files into a category (a new one can be made on the spot) and
// delete extras or whole categories after a question. Tabs the product
// does not work with are removed.
//
// Page codes (what the dialog opens on): 0 Presets, 1 Resize,
// 2 Backgrounds, 3 Borders, 4 Textures, 5 LUTs, 6-9 Borders, Textures,
// LUTs and Brush Shapes with their import started at once, 10 Sun Flares,
// 11 Skies, 12 Watermarks. A removed tab gives the tab after it; a code
// outside the table leaves Watermarks.
//
// Changes on disk are told through the sink (asset messages of kinds 2, 3
// and 4; the import job's of kind 1) and reported by run(). GUI thread.

#include <QDialog>
#include <QItemSelection>
#include <QModelIndex>
#include <QStringList>

#include <functional>

#include "vx/core/VXTaskQueue.h"
#include "vx/moduleframework/KMFAssetMgr.h"

class QLabel;
class QListView;
class QTabWidget;
class QToolButton;
class QTreeView;
class QPushButton;
class KMFAssetBase;
class KMFAssetCategory;
class SXAssetImportJob;
class SXAssetItemModel;
class SXAssetModel;
class VXAssetModelCategory;
class VXAssetModelPreset;

class SXAssetMgrDlg : public QDialog {
    Q_OBJECT
public:
    // The widgets of one tab.
    struct Page {
        QString prefix;
        QWidget* tab = nullptr;
        QTreeView* tree = nullptr;
        QListView* list = nullptr;
        QToolButton* addCategory = nullptr; // preset tabs only
        QToolButton* import = nullptr;
        QToolButton* exportCategory = nullptr; // preset tabs only
        QToolButton* deleteCategory = nullptr;
        QToolButton* deleteItem = nullptr;
        QWidget* leftBottom = nullptr;
        QWidget* rightBottom = nullptr;
        QLabel* label = nullptr;
        // Extras tabs.
        int standardType = 0;
        int smallType = 0;
        QString kindName;
        SXAssetModel* assets = nullptr;
        SXAssetItemModel* items = nullptr;
        // Preset tabs.
        VXAssetModelCategory* categories = nullptr;
        VXAssetModelPreset* presets = nullptr;
    };

    SXAssetMgrDlg(QWidget* parent, int page);
    ~SXAssetMgrDlg() override;

    // Where messages of what changed on disk go (the asset manager's bus).
    void setMessageSink(std::function<void(const KMFAssetMessage&)> sink) { mSink = std::move(sink); }
    // Prepares the tabs, runs the dialog modally and answers whether
    // extras changed on disk.
    bool run();
    // The tabs prepared and shown, without running a loop of its own (the
    // test route's and tests' way in); run() does this first.
    void prepare();

    // The dialog that runs now (one at a time), or null.
    static SXAssetMgrDlg* current();
    // While set, run() runs the dialog's own loop even where dialogs are
    // otherwise answered through the dialog seam (a script drives it).
    static void setRunsItsLoop(bool on);

    // The current tab's widgets; null off the tabs.
    Page* currentPage();
    QTabWidget* tabWidget() const { return mTabs; }
    QStringList tabTitles() const;
    bool changed() const { return mChanged; }
    // The selected category of the current extras tab, or null.
    KMFAssetBase* selectedCategory() const;
    // Selects a listed category (by shown name) of the current tab.
    bool selectCategory(const QString& name);
    // The categories / extras the current tab lists now.
    QStringList categoryNames() const;
    QStringList itemNames() const;
    // Selects the listed extras or presets of those names.
    int selectItems(const QStringList& names);
    // "Import", "DeleteCategory", "DeleteItem", "AddCategory", "Export"
    // with "1" or "0": the current tab's buttons that exist.
    QStringList buttonStates() const;
    // Presses a button of the current tab by its ending ("BtnImport" ...).
    bool press(const QString& ending);

    // The suggested name of a new category for files being imported: a
    // brush file's base name, else the name of the first file's folder;
    // made one safe folder name.
    static QString suggestedCategoryName(const QStringList& files);
    // The import kind of a standard type; 0 leaves the job's default.
    static int importKindOf(int standardType);

public slots:
    void onTabChanged(int index);
    void onAddCategoryButtonClicked();
    void onDeleteCategoryButtonClicked();
    void onImportButtonClicked();
    void onExportPresets();
    void onDeleteItemButtonClicked();
    void onCategorySelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void onCategoryRowsInserted(const QModelIndex& parent, int first, int last);
    void onRenameError(int error, const QModelIndex& index, const QString& name);
    void onImportCategoryAdded(const QString& kindName, const QString& categoryName);
    void updateButtons();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    Page* makePage(const QString& prefix, const QString& title, bool presets);
    void setUpPresetPage(Page* page, bool resize);
    bool setUpExtrasPage(Page* page);
    void removePage(Page* page);
    void showCategoryItems(Page* page, KMFAssetBase* category);
    bool confirmExtrasDelete(Page* page);
    void deleteExtrasCategory(Page* page);
    void deleteExtras(Page* page);
    void importExtras(Page* page);
    void startImportJob(Page* page, const QStringList& files, KMFAssetCategory* category);
    void showImportReport(SXAssetImportJob* job);
    void post(int kind, int type, const QString& path, bool user);
    void selectIndex(Page* page, const QModelIndex& index);
    QString selectedPresetCategoryUUID(Page* page, QString* name) const;

    int mRequestedPage;
    bool mFirstShow = true;
    bool mChanged = false;
    bool mPrepared = false;
    bool mAddingCategory = false;
    QTabWidget* mTabs = nullptr;
    QPushButton* mOK = nullptr;
    QList<Page*> mPages; // every page made, in tab order
    Page* mPresets = nullptr;
    Page* mResize = nullptr;
    CBaseTaskQueue mQueue;
    std::function<void(const KMFAssetMessage&)> mSink;
};
