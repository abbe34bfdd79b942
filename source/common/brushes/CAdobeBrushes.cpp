#include "CAdobeBrushes.h"

#include <algorithm>
#include <cstring>

namespace Vigilon {

namespace {

size_t u16len(const char16_t* s) {
    size_t n = 0;
    while (s && s[n])
        ++n;
    return n;
}

bool equalName(const char16_t* name, const char16_t* segment, size_t length) {
    if (!name) return length == 0;
    size_t n = u16len(name);
    return n == length && std::equal(name, name + n, segment);
}

} // namespace

// --- CAdobeProperty ---------------------------------------------------------

uint32_t CAdobeProperty::Release() {
    uint32_t left = --mRefCount;
    if (left == 0) delete this;
    return left;
}

IAdobeProperty* CAdobeProperty::GetChild(int32_t index) {
    CAdobeProperty* child = mChildren.at(index);
    if (child) child->AddRef();
    return child;
}

void CAdobeProperty::setText(const std::u16string& text) {
    mText.assign(text.data(), text.size());
    mValue.text = mText.get();
}

IAdobeProperty* CAdobeProperty::find(const char16_t* path, size_t length, int32_t kind) {
    if (!path) return nullptr;
    const char16_t* slash = std::find(path, path + length, u'/');
    size_t segment = static_cast<size_t>(slash - path);
    bool last = slash == path + length;
    for (int32_t i = 0; i < mChildren.count(); ++i) {
        CAdobeProperty* child = mChildren.at(i);
        if (!equalName(child->GetName(), path, segment)) continue;
        if (!last) {
            if (child->HasChildren()) {
                if (IAdobeProperty* found = child->find(slash + 1, length - segment - 1, kind)) return found;
            }
            continue;
        }
        if (kind == kAdobePropertyAnyKind || kind == child->GetType()) {
            child->AddRef();
            return child;
        }
    }
    return nullptr;
}

// --- CAdobeBrush ------------------------------------------------------------

uint32_t CAdobeBrush::Release() {
    uint32_t left = --mRefCount;
    if (left == 0) delete this;
    return left;
}

const void* CAdobeBrush::GetImage() {
    if (mOutputKind == kAdobeOutputRaw) return &mRaw;
    if (mOutputKind == kAdobeOutputBitmap) return &mBitmap;
    return nullptr;
}

IAdobeProperty* CAdobeBrush::FindProperty(const char16_t* path, int32_t length, int32_t kind) {
    if (!path || length <= 0) return nullptr;
    for (int32_t i = 0; i < mProperties.count(); ++i) {
        if (IAdobeProperty* found = mProperties.at(i)->find(path, static_cast<size_t>(length), kind))
            return found;
    }
    return nullptr;
}

IAdobeProperty* CAdobeBrush::GetProperty(int32_t index) {
    CAdobeProperty* property = mProperties.at(index);
    if (property) property->AddRef();
    return property;
}

void CAdobeBrush::attach(CAdobeProperty* property) {
    property->AddRef();
    mProperties.adopt(property);
}

bool CAdobeBrush::decodeTip(const uint8_t* data, size_t size, int32_t outputKind, uint64_t* budget) {
    mOutputKind = outputKind;
    if (outputKind != kAdobeOutputRaw && outputKind != kAdobeOutputBitmap) return false;
    const uint64_t width = GetWidth();
    const uint64_t height = GetHeight();
    // Both sides come from the file as 32-bit numbers: their product is
    // taken in 64 bits and capped before anything is allocated.
    if (width == 0 || height == 0 || width * height > kAdobeMaxTipPixels) return false;
    // No encoding here makes more than 128 pixels of a byte (a PackBits run
    // of 2 bytes gives at most 128): a header claiming more than that from
    // the bytes left is damaged, and would only cost memory.
    if (width * height > uint64_t(size) * 128) return false;
    if (mCompression != 0 && mCompression != 1) return false;
    const bool bitmap = outputKind == kAdobeOutputBitmap;
    const uint64_t stride = bitmap ? (width + 3) & ~uint64_t(3) : width;
    const uint64_t total = stride * height;
    // Each tip is bounded above, and the file's tips together here: a file
    // of many tips each within its own bound still cannot decode to more
    // than the file may take.
    if (total > *budget) return true;
    *budget -= total;

    // PackBits: first the byte count of each row, then the rows. A table
    // that does not fit leaves the tip without an image.
    size_t pos = 0;
    std::vector<uint16_t> rowCounts;
    if (mCompression == 1) {
        if (size / 2 < height) return false;
        rowCounts.resize(height);
        for (uint64_t r = 0; r < height; ++r)
            rowCounts[r] = static_cast<uint16_t>((data[2 * r] << 8) | data[2 * r + 1]);
        pos = size_t(2 * height);
    }

    auto* pixels = new uint8_t[total]();
    if (mCompression == 0) {
        for (uint64_t r = 0; r < height && pos < size; ++r) {
            size_t take = static_cast<size_t>(std::min<uint64_t>(width, size - pos));
            std::memcpy(pixels + r * stride, data + pos, take);
            pos += take;
        }
    } else {
        for (uint64_t r = 0; r < height && pos < size; ++r) {
            // Runs never write past their own row, whatever the counts say.
            uint8_t* row = pixels + r * stride;
            uint64_t out = 0;
            size_t rowEnd = pos + std::min<size_t>(rowCounts[r], size - pos);
            while (pos < rowEnd) {
                auto n = static_cast<int8_t>(data[pos++]);
                if (n >= 0) {
                    size_t count = std::min<size_t>(size_t(n) + 1, rowEnd - pos);
                    size_t fit = static_cast<size_t>(std::min<uint64_t>(count, width - out));
                    std::memcpy(row + out, data + pos, fit);
                    out += fit;
                    pos += count;
                } else if (n != -128) {
                    if (pos >= rowEnd) break;
                    uint8_t value = data[pos++];
                    size_t fit = static_cast<size_t>(std::min<uint64_t>(size_t(1 - n), width - out));
                    std::memset(row + out, value, fit);
                    out += fit;
                }
            }
            pos = rowEnd;
        }
    }

    if (!bitmap) {
        mRawBuffer.set(pixels);
        mRaw.pixels = pixels;
        mRaw.size = total;
        return false;
    }
    mBitmapBuffer.set(pixels);
    auto* palette = new uint32_t[256];
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t grey = 255 - i;
        palette[i] = (grey << 16) | (grey << 8) | grey;
    }
    mPalette.set(palette);
    mBitmap.pixels = pixels;
    mBitmap.size = total;
    mBitmap.width = static_cast<int32_t>(width);
    mBitmap.height = static_cast<int32_t>(height);
    mBitmap.stride = static_cast<int32_t>(stride);
    mBitmap.palette = palette;
    return false;
}

// --- CAdobeBrushes ----------------------------------------------------------

int32_t adobeBrushesTipsLeftOut(IAdobeBrushes* set) {
    // Every set the reader hands out is one of ours.
    return set ? static_cast<CAdobeBrushes*>(set)->tipsLeftOut() : 0;
}

uint32_t CAdobeBrushes::Release() {
    uint32_t left = --mRefCount;
    if (left == 0) delete this;
    return left;
}

IAdobeBrush* CAdobeBrushes::GetBrush(int32_t index) {
    CAdobeBrush* brush = mBrushes.at(index);
    if (brush) brush->AddRef();
    return brush;
}

CAdobeBrush* CAdobeBrushes::brushNamed(const char16_t* name) const {
    size_t length = u16len(name);
    for (int32_t i = 0; i < mBrushes.count(); ++i) {
        CAdobeBrush* brush = mBrushes.at(i);
        if (brush->GetName() && equalName(brush->GetName(), name, length)) return brush;
    }
    return nullptr;
}

// --- File names -------------------------------------------------------------

std::u16string brushFileBaseName(const char16_t* name) {
    std::u16string text = name ? std::u16string(name) : std::u16string();
    // The longest part between dots: "Soft Round.brush.v2" gives "Soft Round".
    std::u16string best;
    size_t start = 0;
    while (start <= text.size()) {
        size_t dot = text.find(u'.', start);
        if (dot == std::u16string::npos) dot = text.size();
        if (dot - start > best.size()) best = text.substr(start, dot - start);
        start = dot + 1;
    }
    std::u16string safe;
    for (char16_t c : best) {
        if (c < 0x20 || c == 0x7F || c == u'/' || c == u'\\' || c == u':') continue;
        safe.push_back(c);
    }
    // No dots survive the split above, so ".." cannot appear; a name that
    // starts or ends with spaces loses them.
    while (!safe.empty() && safe.front() == u' ')
        safe.erase(safe.begin());
    while (!safe.empty() && safe.back() == u' ')
        safe.pop_back();
    return safe;
}

} // namespace Vigilon
