#pragma once
// The options of a batch that saves new photos (the portrait batch): which
// photos (a folder, with Browse..., and whether its sub-folders count),
// where the new photos go (Browse...), their file type (PSD, JPEG, TIFF,
// PNG) and the JPEG quality (1 ... 100, only for JPEG). exec() goes
// through TessolDialogSeam (kind "batch-save"): a headless answer is a
// QVariantMap with "source", "subfolders", "destination", "fileType" (the
// image-format code) and "quality"; keys left out keep the shown values.
//
// GUI thread.

#include <QDialog>
#include <QString>
#include <QVariantMap>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

struct VXBatchSaveParams {
    QString sourcePath;
    bool includeSubfolders = false;
    QString destinationPath;
    int32_t fileType = 4; // the image-format code (PSD)
    int32_t jpegQuality = 80;
};

class VXBatchSaveDlg : public QDialog {
    Q_OBJECT
public:
    explicit VXBatchSaveDlg(QWidget* parent = nullptr);

    // The file types offered, as image-format codes, in the order shown;
    // the first is the default, which a stored type outside the table
    // gets.
    static const int32_t* fileTypes(int32_t* count);
    static bool isOfferedFileType(int32_t fileType);
    // The extension of an offered file type ("psd", "jpg", "tif", "png");
    // the default type's for any other.
    static QString extensionForFileType(int32_t fileType);

    void setParams(const VXBatchSaveParams& params);
    VXBatchSaveParams params() const;
    QVariantMap toMap() const;
    void fromMap(const QVariantMap& map);
    // The values a map names ("source", "subfolders", "destination",
    // "fileType", "quality") over `base`; the others stay base's.
    static VXBatchSaveParams paramsFromMap(const QVariantMap& map, const VXBatchSaveParams& base);

    int exec() override;

    // The window's title and the two folder choosers' captions (the
    // portrait batch's by default: "Photos to Retouch", "Save the Portraits
    // In").
    void setCaptions(const QString& title, const QString& photosCaption, const QString& saveCaption);

private:
    void browseSource();
    void browseDestination();
    void updateEnabled();

    QLineEdit* mSource = nullptr;
    QCheckBox* mSubfolders = nullptr;
    QLineEdit* mDestination = nullptr;
    QComboBox* mFileType = nullptr;
    QSpinBox* mQuality = nullptr;
    QString mPhotosCaption, mSaveCaption;
};
