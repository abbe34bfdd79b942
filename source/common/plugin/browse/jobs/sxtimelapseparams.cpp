/*
 * Turns the dialog's choices into what the movie writer needs, and carries them to and from JSON.
 * The choices count from 1, while the writer's tables count from 0, so the conversions subtract
 * one or map the numbers explicitly. Whatever is read from JSON passes through clampToChoices()
 * before anyone uses it.
 */
#include "sxtimelapseparams.h"

#include <QJsonDocument>

#include <cmath>

// Resolution 2 looks up index 1 and gives 1920x1080; resolution 0 looks up -1, which the table
// refuses.
QRect SXTimelapseParams::frameSize() const {
    int32_t w = 0, h = 0;
    if (!VXVideoTimeLapseBuilder::frameSizeFor(resolution - 1, &w, &h)) return QRect();
    return QRect(0, 0, w, h);
}

QString SXTimelapseParams::movieExtension() const {
    if (codec == kH264) return QStringLiteral("mp4");
    if (codec == kProRes) return QStringLiteral("mov");
    return QString();
}

int32_t SXTimelapseParams::framesPerSecond() const {
    // A refused lookup leaves fps untouched, so an unknown rate counts as 30.
    int32_t fps = 30;
    VXVideoTimeLapseBuilder::frameRateFor(framerate - 1, &fps);
    return fps;
}

int32_t SXTimelapseParams::frameCount(int32_t photos) const {
    // Ten photos at speed 0.25 give 2.5, hence 2 frames; three photos give none.
    return int32_t(timeDilation * double(photos));
}

QString SXTimelapseParams::runningTime(int32_t frames, int32_t fps) {
    const double seconds = fps > 0 ? double(frames) / double(fps) : 0.0;
    const int64_t hours = int64_t(std::floor(seconds / 3600.0));
    const int64_t minutes = int64_t(std::floor(seconds / 60.0)) % 60;
    const double inMinute = std::fmod(seconds, 60.0);
    const int64_t whole = int64_t(std::floor(inMinute));
    // The last field counts frames, not hundredths: 100 frames at 30 are 3.333 seconds, so whole
    // is 3, rest is 10 and the text reads 00:00:03:10.
    const int64_t rest = std::lround((inMinute - double(whole)) * fps);
    return QStringLiteral("%1:%2:%3:%4")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(whole, 2, 10, QLatin1Char('0'))
        .arg(rest);
}

VXVideoSettings SXTimelapseParams::videoSettings() const {
    VXVideoSettings s;
    s.codec = codec == kProRes ? VXVideoSettings::kProRes : codec == kH264 ? VXVideoSettings::kH264 : -1;
    s.frameRate = framerate - 1;
    s.frameSize = resolution - 1;
    // The order is reversed: High (3) becomes 0, the writer's lowest rate factor, and Low (1)
    // becomes 2.
    s.quality = quality == 1 ? 2 : quality == 2 ? 1 : quality == 3 ? 0 : -1;
    return s;
}

QJsonObject SXTimelapseParams::toJson() const {
    QJsonObject o;
    o.insert("logging", logging);
    o.insert("inputType", inputType);
    o.insert("letterbox", letterbox);
    o.insert("resolution", resolution);
    o.insert("quality", quality);
    o.insert("framerate", framerate);
    o.insert("detectCameraMovement", detectCameraMovement);
    o.insert("background", background);
    o.insert("codec", codec);
    QJsonObject file;
    file.insert("path", outputFile);
    o.insert("outputFile", file);
    o.insert("timeDilation", timeDilation);
    o.insert("reduceFlicker", reduceFlicker);
    return o;
}

void SXTimelapseParams::fromJson(const QJsonObject& o) {
    // Logging and the switches have no check in clampToChoices(), so a missing key stays 0 or
    // false even where the member's initial value is 1 or true.
    logging = o.value("logging").toInt(0);
    inputType = o.value("inputType").toInt(0);
    letterbox = o.value("letterbox").toBool(false);
    resolution = o.value("resolution").toInt(0);
    quality = o.value("quality").toInt(0);
    framerate = o.value("framerate").toInt(0);
    detectCameraMovement = o.value("detectCameraMovement").toBool(false);
    background = o.value("background").toBool(false);
    codec = o.value("codec").toInt(0);
    timeDilation = o.value("timeDilation").toDouble(0.0);
    reduceFlicker = o.value("reduceFlicker").toBool(false);
    clampToChoices();
}

void SXTimelapseParams::clampToChoices() {
    const SXTimelapseParams defaults;
    if (inputType < 1 || inputType > 3) inputType = defaults.inputType;
    if (resolution < 1 || resolution > 4) resolution = defaults.resolution;
    if (quality < 1 || quality > 3) quality = defaults.quality;
    if (framerate < 1 || framerate > 3) framerate = defaults.framerate;
    if (codec != kH264 && codec != kProRes) codec = defaults.codec;
    bool known = false;
    // The tolerance accepts a speed that picked up a tiny rounding error on its way through text.
    for (double s : kSpeeds)
        known = known || std::fabs(s - timeDilation) < 1e-9;
    if (!known) timeDilation = defaults.timeDilation;
}

QByteArray SXTimelapseParams::toJsonBytes() const {
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

VXResult SXTimelapseParams::fromJsonBytes(const QByteArray& bytes) {
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (!doc.isObject()) return kVXErrUnknown;
    fromJson(doc.object());
    return kVXNoErr;
}
