#pragma once
// The "Time-Lapse Options" dialog: the movie's input type, size and
// letterbox, codec and quality, frame rate, speed, camera-movement
// detection, flicker reduction and background build, with a preview of any
// frame of the future movie (rendered with the photos' edit settings) and
// the frame count and running time in its title. It remembers its last
// settings and geometry (Shift while it opens: the default geometry).
// Headless runs and tests answer it through the dialog seam: a value
// dialog of kind "timelapse" whose value is the parameters' JSON.

#include <QDialog>
#include <QImage>
#include <QList>

#include <memory>

#include "sxtimelapseparams.h"
#include "vx/framework/VXExploreKey.h"

class ISXTimelapseFrameSource;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

class SXTimelapseDlg : public QDialog {
    Q_OBJECT
public:
    SXTimelapseDlg(const QList<VXExploreKey>& photos, QWidget* parent);
    ~SXTimelapseDlg() override;

    // Checks the photos (a warning and false when too few are valid), asks
    // for the settings and answers them in *out when the user chose Create
    // Video.
    static bool runTimelapseDialog(const VXExploreKey& reference, const QList<VXExploreKey>& photos,
                                   SXTimelapseParams* out, QWidget* parent);

    void readControls(SXTimelapseParams* params) const;
    void applyParams(const SXTimelapseParams& params);
    // The photo (position in the list) that frame n (from 0) shows.
    static int32_t photoForFrame(int32_t n, double speed, int32_t photos);
    // "Time-Lapse (%1 frames -- %2)".
    static QString titleFor(const SXTimelapseParams& params, int32_t photos);

signals:
    void frameReady(int frame, const QImage& image);

private slots:
    void onReset();
    void onCodecChange(int);
    void onFrameChanged(int value);
    void onSpeedChanged(int);
    void onFrameReady(int frame, const QImage& image);
    void updateTitle();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void requestFrame(int32_t n);
    void updateQualityEnabled();
    double speed() const;

    QList<VXExploreKey> mPhotos;
    std::unique_ptr<ISXTimelapseFrameSource> mFrames;
    QLabel* mPreview = nullptr;
    QSlider* mPreviewFrame = nullptr;
    QLabel* mFrameLabel = nullptr;
    QComboBox* mInputType = nullptr;
    QComboBox* mSize = nullptr;
    QCheckBox* mLetterbox = nullptr;
    QComboBox* mCodec = nullptr;
    QComboBox* mQuality = nullptr;
    QComboBox* mFPS = nullptr;
    QSlider* mTimeDilation = nullptr;
    QLabel* mSpeedLabel = nullptr;
    QCheckBox* mDetectMovement = nullptr;
    QCheckBox* mReduceFlicker = nullptr;
    QCheckBox* mBackground = nullptr;
    QPushButton* mReset = nullptr;
    QPushButton* mCancel = nullptr;
    QPushButton* mOK = nullptr;
    int32_t mRequested = -1;
};
