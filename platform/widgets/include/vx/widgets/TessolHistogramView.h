#pragma once
// The histogram of a picture: how many pixels have each level (0 ... 255)
// of red, green and blue, drawn as three translucent areas over one
// another (where they overlap the colours add up, so a grey photo shows
// white). The levels are counted on an even grid of at most about 250,000
// of the picture's pixels, so a 24-megapixel picture costs what a small one
// does. The areas are scaled to the tallest bin between the two ends, so a
// clipped end does not flatten the rest (it is drawn to the top). GUI
// thread only.

#include <QImage>
#include <QWidget>

#include <array>
#include <cstdint>

class TessolHistogramView : public QWidget {
    Q_OBJECT
public:
    explicit TessolHistogramView(QWidget* parent = nullptr);

    // Counts the picture's levels and redraws; a null picture empties it.
    void setImage(const QImage& image);
    bool isEmpty() const { return mSamples == 0; }
    // The counts of one channel (0 red, 1 green, 2 blue) and the number of
    // pixels counted.
    const std::array<uint32_t, 256>& counts(int channel) const { return mCounts[size_t(channel)]; }
    uint32_t samples() const { return mSamples; }

    QSize sizeHint() const override { return QSize(240, 96); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<std::array<uint32_t, 256>, 3> mCounts{};
    uint32_t mSamples = 0;
};
