#pragma once
// The per-camera defaults editor the preferences dialog embeds: one row per
// camera body (model, serial number, preset, file types). It works on copies
// of the shared table's rows; nothing reaches the table before save().

#include <QAbstractItemModel>
#include <QList>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

#include "vx/framework/VXQtPerCameraDefaultSettingsForCamera.h"
#include "vx/widgets/TessolMenus.h"

class QItemSelectionModel;
class VXCameraDefaultPresetsProxyModel;
class VXCategoryAndPresetModelForCameras;

class SXPerCameraDefaultModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column {
        kColumnCamera = 0,
        kColumnSerial = 1,
        kColumnPreset = 2,
        kColumnFileTypes = 3,
        kColumnCount
    };

    // The rows are the shared table's copies (with the catalog's new
    // cameras), read once here.
    explicit SXPerCameraDefaultModel(QObject* parent = nullptr);
    ~SXPerCameraDefaultModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QString presetName(const QModelIndex& index) const;
    static QString fileTypeText(int fileType);
    bool isModified() const { return mModified; }
    // Replaces the shared table with the rows that have presets and writes it.
    void save();
    QItemSelectionModel* selectionModel() const { return mSelectionModel; }
    const QList<VXQtPerCameraDefaultSettingsForCamera*>& rows() const { return mRows; }

private:
    QItemSelectionModel* mSelectionModel = nullptr;
    QList<VXQtPerCameraDefaultSettingsForCamera*> mRows;
    bool mModified = false;
};

// Edits the preset column through a popup menu of the settings service's
// categories and presets, and the file-type column through a combo box; a
// single click opens either.
class SXPerCameraDefaultViewStyledDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    SXPerCameraDefaultViewStyledDelegate(QObject* parent, QTableView* view);
    ~SXPerCameraDefaultViewStyledDelegate() override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    TessolModelMenu* presetMenu() const { return mPresetMenu; }
    TessolPopupMenuButton* popupButton() const { return mPopupButton.data(); }

signals:
    void onFileTypeChangedSignal(const QModelIndex& index, int fileType);

public slots:
    // An entry of the preset menu (an index of the category model).
    void onPresetMenuActivated(const QModelIndex& index);

private:
    void buildPresetMenu();

    QTableView* mView = nullptr;
    QPointer<TessolPopupMenuButton> mPopupButton;
    TessolModelMenu* mPresetMenu = nullptr;
    VXCameraDefaultPresetsProxyModel* mProxy = nullptr;
    mutable bool mOpenPopupOnEdit = true;
};

class SXPerCameraDefaultView : public QTableView {
    Q_OBJECT
public:
    explicit SXPerCameraDefaultView(QWidget* parent = nullptr);
    ~SXPerCameraDefaultView() override;

    // Builds the model and the delegate; once, after the dialog's form.
    void setUp();
    bool isModified() const;
    void save();
    void resizeColumns();

    SXPerCameraDefaultModel* perCameraModel() const { return mModel; }
    SXPerCameraDefaultViewStyledDelegate* perCameraDelegate() const { return mDelegate; }
    VXCategoryAndPresetModelForCameras* categoryModel() const { return mCategoryModel; }

public slots:
    void onFileTypeChangedSlot(const QModelIndex& index, int fileType);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    SXPerCameraDefaultViewStyledDelegate* mDelegate = nullptr;
    SXPerCameraDefaultModel* mModel = nullptr;
    VXCategoryAndPresetModelForCameras* mCategoryModel = nullptr;
};
