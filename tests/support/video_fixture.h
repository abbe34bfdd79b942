#pragma once
// A short real video clip for tests: an MPEG-4 file of the running time and
// frame size asked for (a moving test pattern at 10 frames a second),
// written by the ffmpeg command line (scripts/install-deps), so that a
// test program need not link FFmpeg's libraries to make one.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace scalora_test {

// True when the clip was written; seconds: its running time.
inline bool writeVideoClip(const QString& path, double seconds, int width = 64, int height = 48) {
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
         QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("testsrc=duration=%1:size=%2x%3:rate=10").arg(seconds).arg(width).arg(height),
         QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-pix_fmt"),
         QStringLiteral("yuv420p"), path});
    if (!ffmpeg.waitForFinished(60000)) {
        ffmpeg.kill();
        ffmpeg.waitForFinished(5000);
        return false;
    }
    return ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

} // namespace scalora_test
