#pragma once
// The settings of one time-lapse movie as the dialog gives them and the
// run reads them, with their JSON form (the dialog's remembered settings
// and the test route's answer). Values outside the dialog's choices (a
// settings file edited by hand) read as the defaults.

#include <QByteArray>
#include <QJsonObject>
#include <QRect>
#include <QString>

#include "vx/core/VXResult.h"
#include "vxvideotimelapsebuilder.h"

struct SXTimelapseParams {
    enum InputType : int32_t { kEmbeddedJpeg = 1, kFastRaw = 2, kFullRaw = 3 };
    enum Codec : int32_t { kH264 = 1, kProRes = 3 };

    int32_t logging = 1;
    int32_t inputType = kFastRaw;
    bool letterbox = false;
    int32_t resolution = 2; // 1 720p, 2 1080p, 3 3840x2160, 4 4096x2304
    int32_t quality = 3;    // 1 Low, 2 Medium, 3 High (H.264 only)
    int32_t framerate = 1;  // 1 = 30, 2 = 25, 3 = 24 frames per second
    bool detectCameraMovement = true;
    bool background = false;
    int32_t codec = kH264;
    QString outputFile;        // the movie's final path, set after the dialog
    double timeDilation = 1.0; // the speed: 0.25, 0.5, 1, 2, 3 or 4
    bool reduceFlicker = false;

    // The frame rectangle for the resolution (empty for another value).
    QRect frameSize() const;
    // "mp4" for H.264, "mov" for ProRes, empty otherwise.
    QString movieExtension() const;
    int32_t framesPerSecond() const;
    // Frames of the movie for a number of photos: speed x photos, truncated.
    int32_t frameCount(int32_t photos) const;
    // "hh:mm:ss:f" of a number of frames at the movie's rate.
    static QString runningTime(int32_t frames, int32_t fps);

    // The writer's settings for these parameters.
    VXVideoSettings videoSettings() const;

    QJsonObject toJson() const;
    // Reads every key but "outputFile"; a missing key reads as 0, false or
    // 0.0, and then, like any value outside the choices, as the default.
    void fromJson(const QJsonObject& object);
    QByteArray toJsonBytes() const;
    // 1001 when the text is not a JSON object (nothing changed), else 0.
    VXResult fromJsonBytes(const QByteArray& bytes);
    // Values outside the choices become the defaults.
    void clampToChoices();

    static constexpr double kSpeeds[] = {0.25, 0.5, 1.0, 2.0, 3.0, 4.0};
};
