#pragma once
// The "Create Panorama" dialog: the stitched result as the edge choice
// shows it, "%1 of %2 Photos Merged", and the "Panorama Options" pane: Type
// (Auto, Spherical, Collage: a change of the projection the stitcher used
// stitches again), Edges (None, Crop, Warp to Fill: only the preview
// changes), File Size (50 % or 100 % with the pixel sizes), Open in
// (Browse, Develop, Effects) and "Add Panoramic Metadata" (kept with the
// settings; it adds nothing to the file). The edge, size and open-in
// choices and the metadata switch are read from the settings and written
// back on Save and on Cancel. GUI thread.

#include <QDialog>
#include <QJsonObject>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class SXPanoramaMgr;

class SXPanoramaOptionsPane : public QWidget {
    Q_OBJECT
public:
    explicit SXPanoramaOptionsPane(QWidget* parent = nullptr);
    QComboBox* typeComboBox() const { return mType; }
    QComboBox* orientationComboBox() const { return mOrientation; }
    QLabel* orientationLabel() const { return mOrientationLabel; }
    QComboBox* edgeComboBox() const { return mEdges; }
    QComboBox* fileSizeComboBox() const { return mFileSize; }
    QComboBox* openComboBox() const { return mOpen; }
    QCheckBox* metadataCheckBox() const { return mMetadata; }

private:
    QComboBox* mType = nullptr;
    QComboBox* mOrientation = nullptr;
    QLabel* mOrientationLabel = nullptr;
    QComboBox* mEdges = nullptr;
    QComboBox* mFileSize = nullptr;
    QComboBox* mOpen = nullptr;
    QCheckBox* mMetadata = nullptr;
};

class SXPanoramaDlg : public QDialog {
    Q_OBJECT
public:
    SXPanoramaDlg(SXPanoramaMgr* manager, QWidget* parent);
    ~SXPanoramaDlg() override;

    // 0 none, 1 crop, 2 warp.
    int32_t edgeOption() const;
    // -1 automatic, 0 spherical, 1 collage.
    int32_t projectionType() const;
    // 0 half, 1 full size.
    int32_t sizeOption() const;
    // The module "Open in" names (empty: stay in browse).
    QString openInPluginId() const;
    SXPanoramaOptionsPane* optionsPane() const { return mPane; }
    int32_t restitchCount() const { return mRestitches; }

    // One step of the test route: {"projection": -1|0|1}, {"edges": 0|1|2},
    // {"size": 0|1}, {"openIn": "id"}, {"grab": "path"}, {"save": true},
    // {"cancel": true}; false for an unknown step.
    bool applyAction(const QJsonObject& action);
    QJsonObject state() const;

    void done(int result) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private slots:
    void onTypeOptionChanged(int index);
    void onEdgeOptionChanged(int index);

private:
    void showMergeResult();
    void updatePreviewImage();
    void updateSizeComboBox();
    void storeSettings();
    SXPanoramaMgr* mManager = nullptr;
    SXPanoramaOptionsPane* mPane = nullptr;
    QLabel* mPreview = nullptr;
    QLabel* mMessage = nullptr;
    int32_t mEdgeOption = 1;
    int32_t mTypeIndex = 0;
    int32_t mRestitches = 0;
};
