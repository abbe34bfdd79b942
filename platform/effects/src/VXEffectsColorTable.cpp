/*
 * Reads colour tables from .cube and .3dl text and applies them to pixels. Both parsers produce
 * the same form: values scaled to 0 ... 1, with red the fastest index in 3D tables. Loaded tables
 * are kept in a cache shared by all threads and guarded by one mutex. For rendering, a table is
 * first turned into a plan with padded points, which the block lookup reads; the scalar lookup
 * serves 1D tables and gives the same results. The render call can wrap the table in a conversion
 * to sRGB and back, then adds contrast and saturation.
 */
#include "vx/effects/VXEffectsColorTable.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "VXEffectsLocal.h"
#include "vx/core/VXLog.h"
#include "vx/effects/VXEffectsCreative.h"

namespace {

// Sets the reason, if one is wanted, and gives the error back, so that a parser check fits in a
// single return.
VXResult refuse(std::string* why, const std::string& text) {
    if (why) *why = text;
    return kVXErrBadArgument;
}

VXResult unreadable(std::string* why) {
    if (why) *why = "the file cannot be read";
    return kVXErrNotFound;
}

// The words of a line (spaces and tabs apart).
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

// A finite number taking the whole word.
bool number(const std::string& word, double* value) {
    if (word.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    // The number must end where the word ends, so "0.5x" is refused; "inf", "nan" and an overflow
    // such as 1e999 fail the finite test. The output is written on success alone.
    if (end != word.c_str() + word.size() || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

bool numbers(const std::vector<std::string>& w, size_t from, size_t count, double* out) {
    // The count has to match exactly, so extra words make a line invalid. On failure out may be
    // partly filled.
    if (w.size() != from + count) return false;
    for (size_t i = 0; i < count; ++i)
        if (!number(w[from + i], &out[i])) return false;
    return true;
}

// Lines without their comments, trimmed, empty ones left out.
std::vector<std::string> contentLines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    // The <= lets a last line without a newline through; start then becomes text.size() + 1 and
    // ends the loop. A carriage return before the newline goes with the trailing space.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
            line.pop_back();
        size_t lead = 0;
        while (lead < line.size() && std::isspace(static_cast<unsigned char>(line[lead])))
            ++lead;
        // As blank lines are dropped, each line returned has at least one word, and the parsers
        // can read w[0] without a test.
        if (lead < line.size()) out.push_back(line.substr(lead));
        start = end + 1;
    }
    return out;
}

} // namespace

VXResult VXEffectsParseCubeTable(const std::string& text, VXEffectsColorTable* table, std::string* why) {
    if (!table) return kVXErrBadArgument;
    if (int64_t(text.size()) > kVXColorTableMaxBytes) return refuse(why, "the file is too large");
    // Built aside and moved out at the end, so a refused file leaves the caller's table as it was.
    VXEffectsColorTable t;
    int32_t size1D = 0, size3D = 0;
    std::vector<float> values;
    for (const std::string& line : contentLines(text)) {
        const std::vector<std::string> w = words(line);
        const std::string& key = w[0];
        if (key == "TITLE") continue;
        if (key == "LUT_1D_SIZE" || key == "LUT_3D_SIZE") {
            double n = 0;
            if (!numbers(w, 1, 1, &n) || n != std::floor(n))
                return refuse(why, "a size that is not a whole number");
            const bool three = key == "LUT_3D_SIZE";
            // Checked while n is still a double, so the cast below cannot overflow and the cube of
            // a 3D size stays at 256 * 256 * 256 points or less.
            if (n < 2 || n > (three ? 256 : 65536)) return refuse(why, "a table size outside its range");
            // One size line, ahead of the values: a file that holds both a 1D and a 3D table is
            // refused.
            if (size1D || size3D || !values.empty())
                return refuse(why, "a second size, or a size after the values");
            (three ? size3D : size1D) = int32_t(n);
            continue;
        }
        // The domain may stand anywhere, even after the values, because these are scaled only once
        // all lines are read.
        if (key == "DOMAIN_MIN" || key == "DOMAIN_MAX") {
            double v[3];
            if (!numbers(w, 1, 3, v)) return refuse(why, "a domain that is not three numbers");
            for (int32_t c = 0; c < 3; ++c)
                (key == "DOMAIN_MIN" ? t.domainMin : t.domainMax)[c] = float(v[c]);
            continue;
        }
        if (key == "LUT_1D_INPUT_RANGE" || key == "LUT_3D_INPUT_RANGE") {
            double v[2];
            if (!numbers(w, 1, 2, v)) return refuse(why, "an input range that is not two numbers");
            for (int32_t c = 0; c < 3; ++c) {
                t.domainMin[c] = float(v[0]);
                t.domainMax[c] = float(v[1]);
            }
            continue;
        }
        double v[3];
        if (!numbers(w, 0, 3, v))
            return refuse(why, "a line that is not three numbers: " + line.substr(0, 40));
        for (double x : v)
            values.push_back(float(x));
    }
    // The scaling below and the lookups divide by this width. Two finite ends such as -3e38 and
    // 3e38 still overflow in their difference, hence the second test.
    for (int32_t c = 0; c < 3; ++c)
        if (!(t.domainMax[c] > t.domainMin[c]) || !std::isfinite(t.domainMax[c] - t.domainMin[c]))
            return refuse(why, "an empty or unbounded domain");
    if (!size1D && !size3D) return refuse(why, "no table size");
    t.is3D = size3D > 0;
    t.size = t.is3D ? size3D : size1D;
    const size_t expected = t.is3D ? size_t(t.size) * t.size * t.size : size_t(t.size);
    if (values.size() != expected * 3) return refuse(why, "the number of lines does not match the size");
    for (size_t i = 0; i < values.size(); ++i) {
        const int32_t c = int32_t(i % 3);
        // Outputs lie in the domain's range (a little rounding allowed).
        const float lo = t.domainMin[c], hi = t.domainMax[c], slack = 1e-4f * (hi - lo);
        if (values[i] < lo - slack || values[i] > hi + slack)
            return refuse(why, "a value outside the domain");
        // Stored values are fractions of the domain: in a domain of -1 ... 1 a value of 0 becomes
        // 0.5. The clamp removes the rounding let through above.
        values[i] = std::clamp((values[i] - lo) / (hi - lo), 0.0f, 1.0f);
    }
    t.values = std::move(values);
    *table = std::move(t);
    return kVXNoErr;
}

VXResult VXEffectsParse3dlTable(const std::string& text, VXEffectsColorTable* table, std::string* why) {
    if (!table) return kVXErrBadArgument;
    if (int64_t(text.size()) > kVXColorTableMaxBytes) return refuse(why, "the file is too large");
    const std::vector<std::string> lines = contentLines(text);
    size_t at = 0;
    int32_t outputBits = 0;
    std::vector<double> levels;
    for (; at < lines.size(); ++at) {
        const std::vector<std::string> w = words(lines[at]);
        if (w[0] == "Mesh" || w[0] == "3DMESH") {
            // A line such as "Mesh 4 12" names the output depth, here 12 bits. Without a usable
            // one outputBits stays 0 and the depth is derived from the levels.
            if (w[0] == "Mesh" && w.size() == 3) {
                double bits = 0;
                if (number(w[2], &bits) && bits >= 8 && bits <= 16) outputBits = int32_t(bits);
            }
            continue;
        }
        // The input levels: more than three whole numbers, rising.
        if (w.size() <= 3) return refuse(why, "no line of input levels");
        for (const std::string& word : w) {
            double v = 0;
            if (!number(word, &v) || v < 0 || v != std::floor(v))
                return refuse(why, "an input level that is not a level");
            if (!levels.empty() && v <= levels.back()) return refuse(why, "input levels that do not rise");
            levels.push_back(v);
        }
        // Steps past the line of input levels, so that lines[at] is the first row of colours.
        ++at;
        break;
    }
    const int32_t n = int32_t(levels.size());
    // Also catches a file with no line of input levels, where n is 0.
    if (n < 2 || n > 256) return refuse(why, "a table size outside its range");
    const size_t points = size_t(n) * size_t(n) * size_t(n);
    if (lines.size() - at != points) return refuse(why, "the number of lines does not match the size");
    std::vector<double> raw(points * 3);
    // The highest input level takes part in the choice of the output depth as well.
    double top = levels.back();
    for (size_t i = 0; i < points; ++i) {
        double v[3];
        if (!numbers(words(lines[at + i]), 0, 3, v)) return refuse(why, "a line that is not three numbers");
        for (int32_t c = 0; c < 3; ++c) {
            if (v[c] < 0) return refuse(why, "a value outside the domain");
            raw[i * 3 + size_t(c)] = v[c];
            top = std::max(top, v[c]);
        }
    }
    // Output levels: the bits the file names, or the smallest usual depth
    // that holds every level.
    double full = 0;
    if (outputBits) {
        full = std::exp2(outputBits) - 1;
        if (top > full) return refuse(why, "a value outside the domain");
    } else {
        // Tried from small to large: a highest level of 1000 picks 1023, and one of 4000 picks
        // 4095.
        for (double f : {1023.0, 4095.0, 16383.0, 65535.0})
            if (top <= f) {
                full = f;
                break;
            }
        if (full == 0) return refuse(why, "a value outside the domain");
    }
    VXEffectsColorTable t;
    t.is3D = true;
    t.size = n;
    t.values.resize(points * 3);
    // The file runs blue fastest; the table red fastest.
    for (size_t i = 0; i < points; ++i) {
        // With n = 17, row 1 is blue 1 and goes to 17 * 17 * 3 = 867, while row 289 is red 1 and
        // goes to 3.
        const size_t r = i / (size_t(n) * n), g = (i / size_t(n)) % size_t(n), b = i % size_t(n);
        const size_t to = ((b * size_t(n) + g) * size_t(n) + r) * 3;
        for (size_t c = 0; c < 3; ++c)
            t.values[to + c] = float(raw[i * 3 + c] / full);
    }
    *table = std::move(t);
    return kVXNoErr;
}

namespace {
// A parsed table with the size and time its file had; both must still match for the entry to be
// used.
struct CacheEntry {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type time;
    VXEffectsColorTableRef table;
};
// Static inside functions, the mutex and the map are made on first use, whatever the order of
// static initialisation elsewhere. The map is touched only with this mutex held.
std::mutex& cacheMutex() {
    static std::mutex m;
    return m;
}
std::map<std::string, CacheEntry>& cache() {
    static std::map<std::string, CacheEntry> c;
    return c;
}
} // namespace

// out is emptied at once, so after a failure it holds no table; failures are not cached and the
// next call tries again. The path's text is the key, so two spellings of one file are parsed and
// kept separately.
VXResult VXEffectsLoadColorTable(const std::string& path, VXEffectsColorTableRef* out, std::string* why) {
    if (!out) return kVXErrBadArgument;
    out->reset();
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return unreadable(why);
    const auto time = std::filesystem::last_write_time(path, ec);
    if (ec) return unreadable(why);
    {
        // The lock covers the search alone and is taken again to store, so parsing one file does
        // not hold up other callers. Two threads may then parse the same file; the later entry
        // replaces the earlier one, and both callers get a complete table.
        std::lock_guard<std::mutex> lock(cacheMutex());
        auto it = cache().find(path);
        if (it != cache().end() && it->second.size == size && it->second.time == time) {
            *out = it->second.table;
            return kVXNoErr;
        }
    }
    if (size > std::uintmax_t(kVXColorTableMaxBytes)) return refuse(why, "the file is too large");
    std::ifstream in(path, std::ios::binary);
    if (!in) return unreadable(why);
    std::string text(size_t(size), '\0');
    in.read(text.data(), std::streamsize(size));
    // A file that became shorter after its size was taken counts as unreadable, instead of being
    // parsed with zero bytes at its end.
    if (size_t(in.gcount()) != size_t(size)) return unreadable(why);
    std::string suffix = std::filesystem::path(path).extension().string();
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    auto table = std::make_shared<VXEffectsColorTable>();
    // Serves the last branch below, where refuse only sets the reason and its result is dropped.
    VXResult err = kVXErrBadArgument;
    if (suffix == ".cube")
        err = VXEffectsParseCubeTable(text, table.get(), why);
    else if (suffix == ".3dl")
        err = VXEffectsParse3dlTable(text, table.get(), why);
    else
        refuse(why, "not a table file");
    if (err) return err;
    std::lock_guard<std::mutex> lock(cacheMutex());
    // Replaces an entry left from an earlier state of the file. Callers still holding that table
    // share its ownership and can go on using it.
    cache()[path] = CacheEntry{size, time, table};
    *out = table;
    return kVXNoErr;
}

// Looks up one colour: linear interpolation per channel in a 1D table, tetrahedral in a 3D one.
// The size must be at least 2, as the parsers ensure, since the index is limited to n - 2.
void VXEffectsColorTableLookup(const VXEffectsColorTable& t, const float in[3], float out[3]) {
    float u[3];
    for (int32_t c = 0; c < 3; ++c) {
        const float lo = t.domainMin[c], hi = t.domainMax[c];
        const float v = (in[c] - lo) / (hi - lo);
        // NaN fails v > 0 and becomes 0, which keeps the index below in range.
        u[c] = v > 0 ? (v < 1 ? v : 1.0f) : 0.0f;
    }
    const int32_t n = t.size;
    if (!t.is3D) {
        for (int32_t c = 0; c < 3; ++c) {
            const float pos = u[c] * float(n - 1);
            // At u = 1 the position is n - 1. Holding i at n - 2 gives f = 1 and keeps i + 1
            // inside the table: for n = 33, i = 31 and f = 1.
            const int32_t i = std::min(int32_t(pos), n - 2);
            const float f = pos - float(i);
            const float a = t.values[size_t(i) * 3 + size_t(c)], b = t.values[size_t(i + 1) * 3 + size_t(c)];
            out[c] = a + (b - a) * f;
        }
        return;
    }
    int32_t i0[3];
    float d[3];
    for (int32_t c = 0; c < 3; ++c) {
        const float pos = u[c] * float(n - 1);
        i0[c] = std::min(int32_t(pos), n - 2);
        d[c] = pos - float(i0[c]);
    }
    // Each argument is 0 or 1 and picks a corner of the cell around the colour.
    auto at = [&](int32_t dr, int32_t dg, int32_t db) {
        return t.values.data() +
               ((size_t(i0[2] + db) * size_t(n) + size_t(i0[1] + dg)) * size_t(n) + size_t(i0[0] + dr)) * 3;
    };
    const float dr = d[0], dg = d[1], db = d[2];
    const float* c000 = at(0, 0, 0);
    const float* c111 = at(1, 1, 1);
    // The tetrahedron of the cube the point lies in, by the order of its
    // fractions.
    const float *p1, *p2;
    float w0, w1, w2, w3;
    // The path from the near to the far corner steps along the axis of the largest fraction first.
    // For 0.6, 0.3 and 0.1 in red, green and blue, p1 is (1, 0, 0), p2 is (1, 1, 0) and the
    // weights are 0.4, 0.3, 0.2 and 0.1, which sum to 1. Equal fractions leave weight on c000 and
    // c111 alone.
    if (dr > dg) {
        if (dg > db) {
            p1 = at(1, 0, 0), p2 = at(1, 1, 0);
            w0 = 1 - dr, w1 = dr - dg, w2 = dg - db, w3 = db;
        } else if (dr > db) {
            p1 = at(1, 0, 0), p2 = at(1, 0, 1);
            w0 = 1 - dr, w1 = dr - db, w2 = db - dg, w3 = dg;
        } else {
            p1 = at(0, 0, 1), p2 = at(1, 0, 1);
            w0 = 1 - db, w1 = db - dr, w2 = dr - dg, w3 = dg;
        }
    } else {
        if (db > dg) {
            p1 = at(0, 0, 1), p2 = at(0, 1, 1);
            w0 = 1 - db, w1 = db - dg, w2 = dg - dr, w3 = dr;
        } else if (db > dr) {
            p1 = at(0, 1, 0), p2 = at(0, 1, 1);
            w0 = 1 - dg, w1 = dg - db, w2 = db - dr, w3 = dr;
        } else {
            p1 = at(0, 1, 0), p2 = at(1, 1, 0);
            w0 = 1 - dg, w1 = dg - dr, w2 = dr - db, w3 = db;
        }
    }
    for (int32_t c = 0; c < 3; ++c)
        out[c] = w0 * c000[c] + w1 * p1[c] + w2 * p2[c] + w3 * c111[c];
}

// The plan points to the table, so the table must outlive it. Points of a 3D table are copied with
// a fourth float of 0, making each 4 floats wide; a 1D table gets none and stays with the scalar
// lookup.
VXEffectsColorTablePlan VXEffectsColorTablePlanFor(const VXEffectsColorTable& table) {
    VXEffectsColorTablePlan plan;
    plan.table = &table;
    if (table.is3D) {
        const size_t points = table.values.size() / 3;
        plan.points.resize(points * 4);
        for (size_t i = 0; i < points; ++i)
            std::copy_n(table.values.data() + i * 3, 3, plan.points.data() + i * 4);
    }
    return plan;
}

namespace {

// Tetrahedral lookups of `n` (at most kBlock) colours. The tetrahedron is
// the one of the cube's corner, its largest fraction's axis, then its
// smallest fraction's axis left out, and the far corner: chosen without
// branches (photos' neighbouring pixels fall in different tetrahedra as
// often as not), with the weights and the sum in the order of the scalar
// lookup, so both give the same floats.
constexpr size_t kBlock = 256;

void lookupBlock(const VXEffectsColorTablePlan& plan, float* r, float* g, float* b, size_t n) {
    const VXEffectsColorTable& t = *plan.table;
    const int32_t size = t.size;
    // Fixed space on the stack, hence the limit of kBlock colours a call.
    float pos[3][kBlock];
    float* in[3] = {r, g, b};
    for (int32_t c = 0; c < 3; ++c) {
        const float lo = t.domainMin[c], hi = t.domainMax[c], last = float(size - 1);
        const float* v = in[c];
        float* p = pos[c];
        for (size_t i = 0; i < n; ++i) {
            const float u = (v[i] - lo) / (hi - lo);
            p[i] = (u > 0 ? (u < 1 ? u : 1.0f) : 0.0f) * last;
        }
    }
    // Steps in floats from a point to its neighbour in red, green and blue: 4, 132 and 4356 for a
    // size of 33.
    const size_t stride[3] = {4, size_t(size) * 4, size_t(size) * size_t(size) * 4};
    const size_t farCorner = stride[0] + stride[1] + stride[2];
    const float* points = plan.points.data();
    for (size_t i = 0; i < n; ++i) {
        int32_t i0[3];
        float d[3];
        for (int32_t c = 0; c < 3; ++c) {
            i0[c] = std::min(int32_t(pos[c][i]), size - 2);
            d[c] = pos[c][i] - float(i0[c]);
        }
        const float dr = d[0], dg = d[1], db = d[2];
        const float hi = std::max(std::max(dr, dg), db), lo = std::min(std::min(dr, dg), db);
        // The middle of the three: for 0.6, 0.3 and 0.1 it is max(0.3, min(0.6, 0.1)) = 0.3.
        const float mid = std::max(std::min(dr, dg), std::min(std::max(dr, dg), db));
        // Where two fractions tie, either axis will do, because the corner that depends on the
        // choice then has weight 0.
        const size_t up = dr >= dg ? (dr >= db ? stride[0] : stride[2]) : (dg >= db ? stride[1] : stride[2]);
        const size_t down =
            dr <= dg ? (dr <= db ? stride[0] : stride[2]) : (dg <= db ? stride[1] : stride[2]);
        const float* c000 =
            points + size_t(i0[2]) * stride[2] + size_t(i0[1]) * stride[1] + size_t(i0[0]) * 4;
        const float* p1 = c000 + up;
        // Taking the axis of the smallest fraction off the far corner leaves the second corner:
        // for 0.6, 0.3 and 0.1 that is blue, giving (1, 1, 0) as in the scalar lookup.
        const float* p2 = c000 + farCorner - down;
        const float* c111 = c000 + farCorner;
        const float w0 = 1 - hi, w1 = hi - mid, w2 = mid - lo, w3 = lo;
        r[i] = w0 * c000[0] + w1 * p1[0] + w2 * p2[0] + w3 * c111[0];
        g[i] = w0 * c000[1] + w1 * p1[1] + w2 * p2[1] + w3 * c111[1];
        b[i] = w0 * c000[2] + w1 * p1[2] + w2 * p2[2] + w3 * c111[2];
    }
}

} // namespace

void VXEffectsColorTableApply(const VXEffectsColorTablePlan& plan, float* r, float* g, float* b, size_t n) {
    const VXEffectsColorTable* t = plan.table;
    if (!t) return;
    // 1D tables, and a plan whose points do not match the table, go colour by colour through the
    // scalar lookup.
    if (!t->is3D || plan.points.size() != t->values.size() / 3 * 4) {
        for (size_t i = 0; i < n; ++i) {
            const float in[3] = {r[i], g[i], b[i]};
            float out[3];
            VXEffectsColorTableLookup(*t, in, out);
            r[i] = out[0];
            g[i] = out[1];
            b[i] = out[2];
        }
        return;
    }
    // The result says how many colours are finished; the blocks below go on from there with the
    // rest.
    const size_t done =
        vxeffects::lookupTableRows(plan.points.data(), t->size, t->domainMin, t->domainMax, r, g, b, n);
    for (size_t at = done; at < n; at += kBlock)
        lookupBlock(plan, r + at, g + at, b + at, std::min(kBlock, n - at));
}

namespace {

// A curve over 0 ... 1 sampled at kCurvePoints, read with linear
// interpolation (inputs clamped to 0 ... 1).
constexpr int32_t kCurvePoints = 4097;
// Stands in for costly functions such as pow. The extra entry repeats the last one: at x = 1, k is
// 4096 and t[k + 1] is still read.
struct Curve {
    std::vector<float> v;
    template <typename F> explicit Curve(F f) : v(kCurvePoints + 1) {
        for (int32_t i = 0; i < kCurvePoints; ++i)
            v[size_t(i)] = float(f(double(i) / (kCurvePoints - 1)));
        v[kCurvePoints] = v[kCurvePoints - 1];
    }
    void apply(float* x, size_t n) const {
        const float* t = v.data();
        // curveRows does a first run of samples and returns where this loop has to go on. An input
        // of 0.5 falls exactly on entry 2048, and NaN is read as 0.
        for (size_t i = vxeffects::curveRows(t, kCurvePoints, x, n); i < n; ++i) {
            const float p = (x[i] > 0 ? (x[i] < 1 ? x[i] : 1.0f) : 0.0f) * float(kCurvePoints - 1);
            const int32_t k = int32_t(p);
            const float f = p - float(k);
            x[i] = t[k] + f * (t[k + 1] - t[k]);
        }
    }
};

// A straight line near black and a power curve above it; srgbDecode goes the other way. Both are
// used only to fill a Curve.
double srgbEncode(double l) {
    return l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
}
double srgbDecode(double s) {
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

void multiply(const float m[9], float* r, float* g, float* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        // Copies, because r[i] and g[i] are overwritten while the later rows of the matrix still
        // need them.
        const float x = r[i], y = g[i], z = b[i];
        r[i] = m[0] * x + m[1] * y + m[2] * z;
        g[i] = m[3] * x + m[4] * y + m[5] * z;
        b[i] = m[6] * x + m[7] * y + m[8] * z;
    }
}

// Cofactors divided by the determinant, in double. A determinant close to 0 or not finite answers
// false and leaves out untouched; the render then skips the conversion to sRGB.
bool invert(const float m[9], float out[9]) {
    const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], k = m[8];
    const double det = a * (e * k - f * h) - b * (d * k - f * g) + c * (d * h - e * g);
    if (!std::isfinite(det) || std::abs(det) < 1e-9) return false;
    const double inv[9] = {(e * k - f * h),  -(b * k - c * h), (b * f - c * e),
                           -(d * k - f * g), (a * k - c * g),  -(a * f - c * d),
                           (d * h - e * g),  -(a * h - b * g), (a * e - b * d)};
    for (int32_t i = 0; i < 9; ++i)
        out[i] = float(inv[i] / det);
    return true;
}

} // namespace

VXResult VXEffectsColorTableRender(VXImageRef input, VXImageRef output, const VXEffectsColorTable& table,
                                   const VXEffectsColorTableSettings& settings,
                                   const VXEffectsRenderOptions& options) {
    // The lookups index the values without checks, so size and count must agree before the plan is
    // made.
    const size_t expected = table.is3D ? size_t(table.size) * table.size * table.size : size_t(table.size);
    if (table.size < 2 || table.values.size() != expected * 3) return VX_LOG_EVENT(kVXErrBadArgument);
    const float contrast =
        std::isfinite(settings.contrast) ? std::clamp(settings.contrast, -1.0f, 1.0f) : 0.0f;
    // Not limited to a range here, unlike the contrast; a value that is not finite becomes 0, as
    // there.
    const float saturation = std::isfinite(settings.saturation) ? settings.saturation : 0.0f;
    const VXEffectsColorTablePlan plan = VXEffectsColorTablePlanFor(table);
    float toWorking[9];
    const float gamma = settings.workingGamma;
    // invert comes last since it fills toWorking, which is read only when display is true. With an
    // unusable gamma or matrix the table is applied to the working values directly.
    const bool display =
        settings.displayReferred && std::isfinite(gamma) && gamma > 0 &&
        std::all_of(settings.toSRGB, settings.toSRGB + 9, [](float v) { return std::isfinite(v); }) &&
        invert(settings.toSRGB, toWorking);
    std::unique_ptr<Curve> decodeWorking, encodeSRGB, decodeSRGB, encodeWorking;
    if (display) {
        // The four curves are filled once before rendering, and the lambda only reads them. With a
        // gamma of 2.2, 0.5 decodes to about 0.218.
        decodeWorking = std::make_unique<Curve>([&](double v) { return std::pow(v, double(gamma)); });
        encodeSRGB = std::make_unique<Curve>(srgbEncode);
        decodeSRGB = std::make_unique<Curve>(srgbDecode);
        encodeWorking = std::make_unique<Curve>([&](double v) { return std::pow(v, 1.0 / double(gamma)); });
    }
    return VXEffectsRenderColorPixels(input, output, options, [&](float* r, float* g, float* b, size_t n) {
        if (display) {
            for (float* c : {r, g, b})
                decodeWorking->apply(c, n);
            // The matrix converts linear light, so decoding has to come before it and encoding
            // after it.
            multiply(settings.toSRGB, r, g, b, n);
            for (float* c : {r, g, b})
                encodeSRGB->apply(c, n); // clips to the sRGB gamut
        }
        VXEffectsColorTableApply(plan, r, g, b, n);
        if (display) {
            for (float* c : {r, g, b})
                decodeSRGB->apply(c, n);
            // The way back in reverse order. encodeWorking also clips whatever falls outside 0 ...
            // 1 in the working space.
            multiply(toWorking, r, g, b, n);
            for (float* c : {r, g, b})
                encodeWorking->apply(c, n);
        }
        // Comes after the return to the working space, so it acts on the same kind of values with
        // or without the conversion. Inputs are clamped to 0 ... 1 first.
        if (contrast != 0)
            for (size_t i = 0; i < n; ++i) {
                r[i] = VXEffectsApplyContrast(std::clamp(r[i], 0.0f, 1.0f), contrast);
                g[i] = VXEffectsApplyContrast(std::clamp(g[i], 0.0f, 1.0f), contrast);
                b[i] = VXEffectsApplyContrast(std::clamp(b[i], 0.0f, 1.0f), contrast);
            }
        // Runs after the contrast, and also when the contrast is 0, so it can then receive values
        // that were not clamped by the loop above.
        VXEffectsApplySaturation(saturation, r, g, b, n);
    });
}
