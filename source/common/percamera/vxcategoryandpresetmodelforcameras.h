#pragma once
// The presets a camera body can be given, for the per-camera preset menu: a
// first category "Varnel Default" (choosing it clears the camera's preset),
// then the settings service's categories with their presets, then presets
// that belong to no category. Styles of the settings panels are left out:
// they are not photo settings.

#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QUuid>

class VXCategoryAndPresetModelForCameras : public QStandardItemModel {
    Q_OBJECT
public:
    // A preset item's identifier text (the role the editor reads).
    static constexpr int kPresetUuidRole = Qt::UserRole; // 256
    // True for presets, false for categories.
    static constexpr int kIsPresetRole = Qt::UserRole + 1;
    // A category item's identifier text.
    static constexpr int kCategoryUuidRole = Qt::UserRole + 2;

    explicit VXCategoryAndPresetModelForCameras(QObject* parent = nullptr);

    // Reads the categories and presets of the settings service again (none
    // when it is not there; a failure is logged and leaves the default
    // entry only).
    void fill();
    QUuid defaultCategoryUuid() const { return mDefaultCategoryUuid; }

    bool isPreset(const QModelIndex& index) const;
    bool isCategory(const QModelIndex& index) const;
    // The item's identifier in the service's form; null for an invalid index.
    QUuid uuidOfIndex(const QModelIndex& index) const;

private:
    QUuid mDefaultCategoryUuid;
};

// Sorts the preset menu: "Varnel Default" first, then by the base ordering.
class VXCameraDefaultPresetsProxyModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit VXCameraDefaultPresetsProxyModel(QObject* parent = nullptr);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};
