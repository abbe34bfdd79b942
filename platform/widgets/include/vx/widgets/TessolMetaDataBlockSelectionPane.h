#pragma once
// The choice of metadata blocks a metadata preset keeps: one check box per
// block (keywords, description, rating, label, flag, creator, content,
// image, status, copyright, GPS and comments) and a "Check All" box that
// follows them. The save-metadata-preset dialog shows it under its name
// field.

#include <QWidget>

#include <array>

class QCheckBox;
struct VXExploreMetadataBlocks;

class TessolMetaDataBlockSelectionPane : public QWidget {
    Q_OBJECT
public:
    explicit TessolMetaDataBlockSelectionPane(QWidget* parent = nullptr);

    void setBlocks(const VXExploreMetadataBlocks& blocks);
    void blocks(VXExploreMetadataBlocks* blocks) const;
    // The names the preset dialogs know these by.
    void setCheckboxValues(const VXExploreMetadataBlocks& blocks) { setBlocks(blocks); }
    void getCheckboxValues(VXExploreMetadataBlocks* values) const { blocks(values); }
    // Every block on (or off).
    void selectAll(bool selected);
    int getSelectedSettingsCount() const;
    // The check box of one block (VXExploreMetadataBlocks::Block), or of
    // "Check All" for -1.
    QCheckBox* checkBox(int block) const;

signals:
    void selectionChanged();

private:
    void updateCheckAll();

    static constexpr int kBlocks = 11;
    std::array<QCheckBox*, kBlocks> mBoxes{};
    QCheckBox* mCheckAll = nullptr;
    bool mUpdating = false;
};
