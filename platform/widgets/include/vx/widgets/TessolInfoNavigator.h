#pragma once
// The info panel: the facts about one photo as lines of text (file name,
// file type, camera, lens, capture date, position, version and cloud
// status, ISO, shutter speed, aperture, exposure, dimensions, colour
// profile, file size), the photo's
// user metadata (rating, like/dislike, colour label) and a list of the
// photo's non-destructive settings (its settings model).
//
// The application fills it through the setters; each shows its value as it
// is and an empty text leaves its line empty. The panel never reads the
// catalog itself.
//
// GUI thread only.

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>

class QAbstractItemModel;
class QGridLayout;
class QHBoxLayout;
class QEvent;
class QResizeEvent;
class QLabel;
class QListView;

class TessolInfoNavigator : public QWidget {
    Q_OBJECT
public:
    // The panel's lines, top to bottom.
    enum Line : int {
        kLineFileType = 0,
        kLineCamera,
        kLineLens,
        kLineCaptureDate,
        kLineGPS,
        kLineStatus,
        kLineISO,
        kLineShutterSpeed,
        kLineAperture,
        kLineExposure,
        kLineDimensions,
        kLineColorProfile,
        kLineFileSize,
        kLineCount
    };

    explicit TessolInfoNavigator(QWidget* parent = nullptr);

    // Empties every line and the user metadata; the settings model stays.
    void clear();

    void setFileName(const QString& name);
    void setFileType(const QString& type);
    void setCameraMakeModel(const QString& text);
    void setFocalLengthAndLens(const QString& text);
    void setCaptureDateTime(const QString& text);
    void setCloudStatus(const QString& text);
    void setISO(const QString& text);
    void setShutterSpeed(const QString& text);
    void setAperture(const QString& text);
    void setExposure(const QString& text);
    void setDimensions(const QString& text);
    // Where the photo was taken and the name of its colour profile.
    void setGPS(const QString& text);
    void setColorProfile(const QString& text);
    void setFileSize(const QString& text);

    // The rating, like/dislike and label rows, shown or hidden together.
    void showUserMetadataWidgets(bool show);
    bool userMetadataWidgetsShown() const;
    // An empty name, or "None", shows no label.
    void setColorLabel(const QString& label);
    // 0 ... 5 stars (clamped); -1 and below show the photo as rejected.
    void setUserRating(int32_t rating);
    // The like/dislike widget's state: 0 none, 1 dislike, 2 like.
    void setLikeDislike(int32_t state);
    // Controls that take the place of the rating, like/dislike and label
    // read-outs (the application's own widgets, through which the user
    // changes the photo): the panel puts them into its user-metadata row
    // and hides the read-out each replaces; null keeps that read-out. The
    // panel becomes their parent. The setters above keep only the
    // read-outs: the application sets its controls itself.
    void setUserMetadataControls(QWidget* rating, QWidget* likeDislike, QWidget* colorLabel);
    // The swatch colour of a colour label (invalid for none or an unknown
    // name).
    static QColor labelColor(const QString& label);

    // The list of the photo's settings. The panel shows the model and does
    // not take it over, unless the model has no parent: then the panel
    // becomes its parent and deletes it once another model replaces it.
    // Null shows an empty list.
    void setPhotoSettingsModel(QAbstractItemModel* model);
    QAbstractItemModel* photoSettingsModel() const { return mModel; }
    QListView* settingsView() const { return mSettingsView; }

    // What the panel shows (tests and accessibility).
    QString fileName() const;
    QString lineText(Line line) const;
    // A line's caption ("Exposure" reads "Duration" for a video, whose
    // file type is "MOV").
    QString lineCaption(Line line) const;
    QString colorLabel() const { return mLabel; }
    int32_t userRating() const { return mRating; }
    int32_t likeDislike() const { return mLikeDislike; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void showRating();
    // The like control goes below the stars when the row is too narrow for
    // both (longer words than English's "Dislike" and "Like").
    void placeLikeDislike();

    QLabel* mFileName = nullptr;
    QLabel* mValues[kLineCount] = {};
    QLabel* mCaptions[kLineCount] = {};
    QWidget* mUserMetadata = nullptr;
    QLabel* mRatingLabel = nullptr;
    QLabel* mLikeLabel = nullptr;
    QLabel* mColorSwatch = nullptr;
    QLabel* mColorLabel = nullptr;
    QHBoxLayout* mUserRow = nullptr;
    QHBoxLayout* mSecondUserRow = nullptr;
    QWidget* mLikeControl = nullptr; // the read-out or the control in its place
    QListView* mSettingsView = nullptr;
    QPointer<QAbstractItemModel> mModel;
    QString mLabel;
    int32_t mRating = 0;
    int32_t mLikeDislike = 0;
};
