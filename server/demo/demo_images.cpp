#include "demo/demo_images.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace {

struct Colour {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

// A transparent RGBA picture painted in one ink: each pixel keeps the strongest coverage that any
// stroke gave it, so overlapping strokes do not darken.
class Canvas {
public:
    Canvas(int width, int height, Colour ink)
        : m_width(width), m_height(height), m_ink(ink), m_alpha(std::size_t(width) * height, 0.0)
    {}

    [[nodiscard]] int width() const { return m_width; }
    [[nodiscard]] int height() const { return m_height; }

    void cover(int x, int y, double coverage)
    {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height)
            return;
        double &alpha = m_alpha[std::size_t(y) * m_width + x];
        alpha = std::max(alpha, std::clamp(coverage, 0.0, 1.0));
    }

    // A round pen of the given radius at (cx, cy), with a one-pixel soft edge.
    void dab(double cx, double cy, double radius)
    {
        for (int y = int(cy - radius - 1); y <= int(cy + radius + 1); ++y)
            for (int x = int(cx - radius - 1); x <= int(cx + radius + 1); ++x)
                cover(x, y, radius + 0.5 - std::hypot(x + 0.5 - cx, y + 0.5 - cy));
    }

    // Every pixel by the share of its 4×4 sample points that `inside` accepts.
    void fill(const std::function<bool(double, double)> &inside)
    {
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x) {
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        hits += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4) ? 1 : 0;
                cover(x, y, hits / 16.0);
            }
    }

    // Rows of RGBA bytes, each after the PNG filter byte 0 (none).
    [[nodiscard]] std::string scanlines(double inkOpacity) const
    {
        std::string rows;
        rows.reserve(std::size_t(m_height) * (1 + 4 * std::size_t(m_width)));
        for (int y = 0; y < m_height; ++y) {
            rows += '\0';
            for (int x = 0; x < m_width; ++x) {
                rows += char(m_ink.red);
                rows += char(m_ink.green);
                rows += char(m_ink.blue);
                rows += char(std::lround(255 * inkOpacity * m_alpha[std::size_t(y) * m_width + x]));
            }
        }
        return rows;
    }

private:
    int m_width;
    int m_height;
    Colour m_ink;
    std::vector<double> m_alpha;
};

void appendBigEndian(std::string &bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += char((value >> shift) & 0xFF);
}

void appendChunk(std::string &png, const std::string &type, const std::string &data)
{
    appendBigEndian(png, std::uint32_t(data.size()));
    const std::string typed = type + data;
    png += typed;
    appendBigEndian(png, std::uint32_t(crc32(0, reinterpret_cast<const Bytef *>(typed.data()), uInt(typed.size()))));
}

std::string encodePng(const Canvas &canvas, double inkOpacity)
{
    const std::string raw = canvas.scanlines(inkOpacity);
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef *>(packed.data()), &packedSize, reinterpret_cast<const Bytef *>(raw.data()),
                  uLong(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("imaginea demo nu a putut fi comprimată");
    packed.resize(packedSize);

    std::string header;
    appendBigEndian(header, std::uint32_t(canvas.width()));
    appendBigEndian(header, std::uint32_t(canvas.height()));
    header += std::string{8, 6, 0, 0, 0}; // 8 bits per channel, RGBA, deflate, no filter variants, not interlaced

    std::string png = "\x89PNG\r\n\x1a\n";
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", "");
    return png;
}

// A point of a regular star with five points: outer tips at `outer`, inner corners at `inner`.
bool insideStar(double x, double y, double cx, double cy, double outer, double inner)
{
    std::array<std::pair<double, double>, 10> corners;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const double angle = -std::numbers::pi / 2 + double(i) * std::numbers::pi / 5;
        const double radius = i % 2 == 0 ? outer : inner;
        corners[i] = {cx + radius * std::cos(angle), cy + radius * std::sin(angle)};
    }
    bool inside = false;
    for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
        const auto [xi, yi] = corners[i];
        const auto [xj, yj] = corners[j];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            inside = !inside;
    }
    return inside;
}

} // namespace

std::string demoSignaturePng()
{
    Canvas canvas(320, 120, {20, 45, 150});
    // Loops that run left to right, growing and shrinking like handwriting, then an underline.
    constexpr int samples = 6000;
    for (int i = 0; i <= samples; ++i) {
        const double t = double(i) / samples;
        const double phase = 2 * std::numbers::pi * (4 * t + 3 * t * t); // loops come closer as the hand speeds up
        const double swing = 0.45 + 0.55 * std::abs(std::sin(2.6 * std::numbers::pi * t + 0.4));
        const double x = 24 + 262 * t + 12 * std::cos(phase) - 10 * swing;
        const double y = 60 - 10 * t + 28 * swing * std::sin(phase);
        canvas.dab(x, y, 1.8);
    }
    const int underline = samples / 3; // steps of the stroke under the name; t runs from 0 to 1
    for (int i = 0; i <= underline; ++i) {
        const double t = double(i) / underline;
        canvas.dab(40 + 250 * t, 100 - 10 * t + 6 * std::sin(std::numbers::pi * t), 1.4);
    }
    return encodePng(canvas, 1.0);
}

std::string demoStampPng()
{
    constexpr double centre = 100;
    Canvas canvas(200, 200, {200, 25, 30});
    canvas.fill([](double x, double y) {
        const double distance = std::hypot(x - centre, y - centre);
        const bool outerRing = std::abs(distance - 91) <= 4;
        const bool innerRing = std::abs(distance - 68) <= 2;
        // Between the rings, a circle of dots where a stamp carries the firm's name.
        const double angle = std::atan2(y - centre, x - centre);
        const double step = 2 * std::numbers::pi / 28;
        const double nearest = std::round(angle / step) * step;
        const bool dot =
            std::hypot(x - (centre + 79.5 * std::cos(nearest)), y - (centre + 79.5 * std::sin(nearest))) <= 3;
        return outerRing || innerRing || dot || insideStar(x, y, centre, centre, 40, 16);
    });
    return encodePng(canvas, 0.85);
}
