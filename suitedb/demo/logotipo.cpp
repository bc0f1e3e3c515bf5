/*
 * Paints a small bitmap into a byte vector. The 54 header bytes go in first through two
 * little-endian writers, then the pixels row by row, tinted from the given colour by a blend that
 * stays within a byte. The seed picks the band's pattern and the disc's position, so equal
 * arguments give equal bytes.
 */
#include "suitedb/demo/logotipo.h"

#include <algorithm>

namespace suitedb::demo {

namespace {

void put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

std::uint8_t mix(std::uint8_t a, std::uint8_t b, double t) {
    return static_cast<std::uint8_t>(std::clamp(a + (b - a) * t, 0.0, 255.0));
}

} // namespace

std::vector<std::uint8_t> logotipoBmp(std::uint32_t rgb, std::uint64_t seed, int width, int height) {
    const std::uint8_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, bl = rgb & 0xFF;
    // BMP rows end on a multiple of four bytes: a width of 50 needs 150 bytes and takes 152.
    const int rowSize = (width * 3 + 3) / 4 * 4;
    const std::uint32_t pixels = static_cast<std::uint32_t>(rowSize * height);
    std::vector<std::uint8_t> b;
    b.reserve(54 + pixels);
    // File header and BITMAPINFOHEADER.
    b.push_back('B');
    b.push_back('M');
    put32(b, 54 + pixels);
    put32(b, 0);
    put32(b, 54);
    put32(b, 40);
    put32(b, static_cast<std::uint32_t>(width));
    put32(b, static_cast<std::uint32_t>(height));
    put16(b, 1);
    put16(b, 24);
    put32(b, 0);
    put32(b, pixels);
    put32(b, 2835);
    put32(b, 2835);
    put32(b, 0);
    put32(b, 0);
    // The remainder by 7 moves the disc's centre between 20% and 50% of the width.
    const double cx = width * (0.2 + (seed % 7) * 0.05), cy = height * 0.5, rad = height * 0.32;
    const int band = static_cast<int>(seed % 3);
    for (int y = height - 1; y >= 0; --y) {   // bottom-up rows
        for (int x = 0; x < width; ++x) {
            double t = static_cast<double>(x) / width;
            std::uint8_t pr = mix(255, r, 0.15 + 0.2 * t), pg = mix(255, g, 0.15 + 0.2 * t), pb = mix(255, bl, 0.15 + 0.2 * t);
            // y counts from the top, so pattern 0 fills the bottom 30% and pattern 2 the top
            // fifth.
            bool inBand = band == 0 ? (y > height * 0.7) : band == 1 ? ((x + y) % 40 < 8) : (y < height * 0.2);
            if (inBand) { pr = r; pg = g; pb = bl; }
            double dx = x - cx, dy = y - cy;
            // Tested after the band so that the disc covers it.
            if (dx * dx + dy * dy <= rad * rad) { pr = mix(r, 0, 0.3); pg = mix(g, 0, 0.3); pb = mix(bl, 0, 0.3); }
            b.push_back(pb);
            b.push_back(pg);
            b.push_back(pr);
        }
        for (int p = width * 3; p < rowSize; ++p) b.push_back(0);
    }
    return b;
}

} // namespace suitedb::demo
