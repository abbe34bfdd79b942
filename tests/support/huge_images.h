#pragma once
// Huge pictures that are small on disk, for tests and benchmarks of memory
// bounds: PNGs whose rows after the first are "up"-filtered zeros (they
// deflate at nearly the format's limit of 1032:1), TIFFs of one colour in
// deflate strips or tiles, and JPEGs of a smooth picture written a row at a
// time. Nothing here holds more than a row, a strip or a tile. A user links
// zlib, libtiff and libjpeg.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <tiffio.h>
#include <zlib.h>

namespace scalora_test {

namespace huge_detail {

inline void putBE32(std::vector<uint8_t>& v, uint32_t x) {
    for (int s = 24; s >= 0; s -= 8)
        v.push_back(uint8_t(x >> s));
}

inline void chunk(FILE* f, const char* name, const uint8_t* data, size_t size) {
    std::vector<uint8_t> head;
    putBE32(head, uint32_t(size));
    head.insert(head.end(), name, name + 4);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(name), 4);
    if (size) crc = crc32(crc, data, uInt(size));
    std::vector<uint8_t> tail;
    putBE32(tail, uint32_t(crc));
    std::fwrite(head.data(), 1, head.size(), f);
    if (size) std::fwrite(data, 1, size, f);
    std::fwrite(tail.data(), 1, tail.size(), f);
}

} // namespace huge_detail

// A PNG of width x height, `depth` bits a sample, PNG colour type
// `colourType` (0 grey, 2 RGB, 6 RGBA) with `channels` samples a pixel: the
// first row a ramp over its bytes, the others the same (up-filtered zeros).
// 30000 x 30000 RGB comes to about 2.6 MB, 65535 x 65535 of 1 bit to about
// 520 KB. The rows after the first are all alike, so a block of them is
// deflated once (each block ends in a full flush, after which deflate
// starts afresh and the same input gives the same bytes) and its bytes are
// written again for every block: a 2.7 GB picture takes a moment, not a
// minute of compressing zeros. The zlib wrapper and its Adler-32 are
// written here, the checksum combined block by block.
inline bool writeHugePng(const std::string& path, uint32_t width, uint32_t height, int depth, int colourType,
                         int channels) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fwrite("\x89PNG\r\n\x1a\n", 1, 8, f);
    std::vector<uint8_t> ihdr;
    huge_detail::putBE32(ihdr, width);
    huge_detail::putBE32(ihdr, height);
    ihdr.insert(ihdr.end(), {uint8_t(depth), uint8_t(colourType), 0, 0, 0});
    huge_detail::chunk(f, "IHDR", ihdr.data(), ihdr.size());
    z_stream z{};
    // Raw deflate at level 9; the wrapper's two bytes say so (0x78 0xDA).
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        std::fclose(f);
        return false;
    }
    const uint8_t zlibHeader[2] = {0x78, 0xDA};
    huge_detail::chunk(f, "IDAT", zlibHeader, 2);
    std::vector<uint8_t> out(1 << 20);
    bool ok = true;
    // Deflates `size` bytes with `flush`, into IDAT chunks; the bytes it
    // gave are kept in `kept` when asked.
    const auto deflateInto = [&](const uint8_t* data, size_t size, int flush, std::vector<uint8_t>* kept) {
        z.next_in = const_cast<Bytef*>(data);
        z.avail_in = uInt(size);
        int rc = Z_OK;
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            rc = deflate(&z, flush);
            if (rc == Z_STREAM_ERROR) ok = false;
            const size_t n = out.size() - z.avail_out;
            if (n) {
                huge_detail::chunk(f, "IDAT", out.data(), n);
                if (kept) kept->insert(kept->end(), out.data(), out.data() + n);
            }
        } while (ok && (z.avail_out == 0 || z.avail_in > 0 || (flush == Z_FINISH && rc != Z_STREAM_END)));
    };
    const size_t rowBytes = (size_t(width) * size_t(channels) * size_t(depth) + 7) / 8;
    std::vector<uint8_t> row(rowBytes + 1);
    for (size_t i = 1; i <= rowBytes; ++i)
        row[i] = uint8_t(i * 255 / rowBytes);
    uLong adler = adler32(1L, row.data(), uInt(row.size()));
    deflateInto(row.data(), row.size(), height == 1 ? Z_FINISH : Z_FULL_FLUSH, nullptr);
    if (height > 1) {
        // The other rows, in blocks of about 4 MB.
        const uint32_t perBlock = uint32_t(std::max<size_t>(1, (size_t(4) << 20) / (rowBytes + 1)));
        std::vector<uint8_t> block(size_t(perBlock) * (rowBytes + 1), 0);
        for (size_t r = 0; r < perBlock; ++r)
            block[r * (rowBytes + 1)] = 2; // "up"
        const uLong blockAdler = adler32(1L, block.data(), uInt(block.size()));
        uint32_t left = height - 1;
        std::vector<uint8_t> previous, current;
        bool steady = false; // the last two blocks gave the same bytes
        while (ok && left > perBlock) {
            if (steady) {
                for (size_t at = 0; at < previous.size(); at += out.size())
                    huge_detail::chunk(f, "IDAT", previous.data() + at,
                                       std::min(out.size(), previous.size() - at));
            } else {
                current.clear();
                deflateInto(block.data(), block.size(), Z_FULL_FLUSH, &current);
                steady = current == previous;
                previous.swap(current);
            }
            adler = adler32_combine(adler, blockAdler, z_off_t(block.size()));
            left -= perBlock;
        }
        const size_t lastBytes = size_t(left) * (rowBytes + 1);
        adler = adler32_combine(adler, adler32(1L, block.data(), uInt(lastBytes)), z_off_t(lastBytes));
        deflateInto(block.data(), lastBytes, Z_FINISH, nullptr);
    }
    deflateEnd(&z);
    std::vector<uint8_t> trailer;
    huge_detail::putBE32(trailer, uint32_t(adler));
    huge_detail::chunk(f, "IDAT", trailer.data(), trailer.size());
    huge_detail::chunk(f, "IEND", nullptr, 0);
    return std::fclose(f) == 0 && ok;
}

// A deflate TIFF of width x height, `samples` samples of `bits` (8 or 16)
// a pixel; in tiles of tile x tile pixels when tile is above 0, else in
// strips of 64 rows. Every sample is `value`, or with `gradient` each tile
// (or strip) one colour of a coarse gradient over the picture (still a few
// megabytes). 40000 x 40000 RGB in strips of one value comes to about 4.7 MB.
inline bool writeHugeTiff(const std::string& path, uint32_t width, uint32_t height, int samples, int bits,
                          uint32_t tile, uint16_t value, bool gradient = false) {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff) return false;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(bits));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samples));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                 uint16_t(samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_ADOBE_DEFLATE));
    TIFFSetField(tiff, TIFFTAG_ZIPQUALITY, 9);
    const size_t pixelBytes = size_t(samples) * size_t(bits / 8);
    bool ok = true;
    const uint32_t maxValue = bits == 16 ? 65535u : 255u;
    // Sample c at (x, y): the value, or the gradient there.
    const auto sampleAt = [&](uint32_t x, uint32_t y, int c) -> uint32_t {
        if (!gradient) return value;
        const double fx = double(x) / width, fy = double(y) / height;
        const double v = c == 0 ? 0.15 + 0.7 * fx : c == 1 ? 0.2 + 0.6 * fy : 0.85 - 0.5 * (fx + fy) / 2;
        return uint32_t(v * maxValue + 0.5);
    };
    const auto fill = [&](std::vector<uint8_t>& buffer, uint32_t x, uint32_t y) {
        for (size_t i = 0; i < buffer.size() / pixelBytes; ++i)
            for (int c = 0; c < samples; ++c) {
                const uint32_t v = sampleAt(x, y, c);
                if (bits == 16)
                    reinterpret_cast<uint16_t*>(buffer.data())[i * size_t(samples) + size_t(c)] = uint16_t(v);
                else
                    buffer[i * size_t(samples) + size_t(c)] = uint8_t(v);
            }
    };
    // Tiles or strips of one value are all alike: each is deflated once
    // (as the deflate compression stores it, a zlib stream) and its bytes
    // written raw for every one.
    const auto deflated = [&](const std::vector<uint8_t>& data, size_t size, std::vector<uint8_t>* packed) {
        uLongf packedSize = compressBound(uLong(size));
        packed->resize(packedSize);
        if (compress2(packed->data(), &packedSize, data.data(), uLong(size), 9) != Z_OK) return false;
        packed->resize(packedSize);
        return true;
    };
    std::vector<uint8_t> packed;
    if (tile > 0) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, tile);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, tile);
        std::vector<uint8_t> buffer(size_t(tile) * tile * pixelBytes);
        fill(buffer, 0, 0);
        if (!gradient) ok = deflated(buffer, buffer.size(), &packed);
        for (uint32_t ty = 0; ok && ty < height; ty += tile)
            for (uint32_t tx = 0; ok && tx < width; tx += tile) {
                if (gradient) {
                    fill(buffer, tx + tile / 2, ty + tile / 2);
                    ok = TIFFWriteTile(tiff, buffer.data(), tx, ty, 0, 0) >= 0;
                } else {
                    ok = TIFFWriteRawTile(tiff, TIFFComputeTile(tiff, tx, ty, 0, 0), packed.data(),
                                          tmsize_t(packed.size())) >= 0;
                }
            }
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(64));
        std::vector<uint8_t> buffer(size_t(width) * pixelBytes * 64);
        fill(buffer, width / 2, 0);
        const size_t stripBytes = size_t(width) * pixelBytes * 64;
        if (!gradient) ok = deflated(buffer, stripBytes, &packed);
        for (uint32_t s = 0; ok && s < (height + 63) / 64; ++s) {
            const uint32_t rows = std::min<uint32_t>(64, height - s * 64);
            const size_t bytes = size_t(width) * pixelBytes * rows;
            if (gradient) {
                fill(buffer, width / 2, s * 64 + 32);
                ok = TIFFWriteEncodedStrip(tiff, s, buffer.data(), tmsize_t(bytes)) >= 0;
            } else if (rows == 64) {
                ok = TIFFWriteRawStrip(tiff, s, packed.data(), tmsize_t(packed.size())) >= 0;
            } else {
                std::vector<uint8_t> last;
                ok = deflated(buffer, bytes, &last) &&
                     TIFFWriteRawStrip(tiff, s, last.data(), tmsize_t(last.size())) >= 0;
            }
        }
    }
    TIFFClose(tiff);
    return ok;
}

// A baseline 8-bit RGB JPEG of width x height (quality 85): smooth
// gradients in both directions, written a row at a time.
inline bool writeHugeJpeg(const std::string& path, uint32_t width, uint32_t height) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = width;
    c.image_height = height;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(size_t(width) * 3);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            row[size_t(x) * 3] = uint8_t(40 + 180ull * x / width);
            row[size_t(x) * 3 + 1] = uint8_t(30 + 190ull * y / height);
            row[size_t(x) * 3 + 2] = uint8_t(200 - 150ull * (x + y) / (width + height));
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return std::fclose(f) == 0;
}

// The peak resident size (VmHWM) of a process, in bytes; 0 when unknown.
inline uint64_t peakResidentBytes(long pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/status", pid);
    FILE* f = std::fopen(path, "r");
    if (!f) return 0;
    char line[256];
    uint64_t kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %llu kB", reinterpret_cast<unsigned long long*>(&kb)) == 1) break;
    std::fclose(f);
    return kb << 10;
}

} // namespace scalora_test
