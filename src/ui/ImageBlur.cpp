#include "ui/ImageBlur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tessivar::ImageBlur {

namespace {

// Fixed-point taps summing exactly to `scale` (the centre takes the rounding), so that
// the blur neither gains nor loses light.
std::vector<std::uint32_t> kernelOf(double sigma, std::uint32_t scale)
{
    const int reach = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<double> k(std::size_t(2 * reach + 1));
    double sum = 0;
    for (int i = -reach; i <= reach; ++i) {
        k[std::size_t(i + reach)] = std::exp(-(i * i) / (2 * sigma * sigma));
        sum += k[std::size_t(i + reach)];
    }
    std::vector<std::uint32_t> fixed(k.size());
    std::uint32_t total = 0;
    for (std::size_t i = 0; i < k.size(); ++i) {
        fixed[i] = std::uint32_t(std::lround(k[i] / sum * scale));
        total += fixed[i];
    }
    fixed[std::size_t(reach)] += scale - total;
    return fixed;
}

constexpr std::uint32_t RowScale = 1u << 16;     // 8-bit in, 16-bit (value x 256) out
constexpr std::uint32_t ColumnScale = 1u << 15;  // 16-bit in, no overflow of 32 bits

// Along each row: RGBA bytes, premultiplied here, to 16-bit values, the row's edge pixels
// repeated so that the taps need no bounds checks.
std::vector<std::uint16_t> rowPass(const QImage &image, const std::vector<std::uint32_t> &k)
{
    const int width = image.width();
    const int reach = int(k.size() / 2);
    std::vector<std::uint16_t> out(std::size_t(width) * std::size_t(image.height()) * 4);
    std::vector<std::uint8_t> line(std::size_t(width + 2 * reach) * 4);
    for (int y = 0; y < image.height(); ++y) {
        const uchar *row = image.constScanLine(y);
        for (int i = -reach; i < width + reach; ++i) {
            const uchar *p = row + std::size_t(std::clamp(i, 0, width - 1)) * 4;
            std::uint8_t *q = line.data() + std::size_t(i + reach) * 4;
            const unsigned a = p[3];
            for (int c = 0; c < 3; ++c)
                q[c] = std::uint8_t((p[c] * a + 127) / 255);
            q[3] = std::uint8_t(a);
        }
        std::uint16_t *target = out.data() + std::size_t(y) * std::size_t(width) * 4;
        for (int i = 0; i < width; ++i) {
            std::uint32_t acc[4] = {0, 0, 0, 0};
            const std::uint8_t *p = line.data() + std::size_t(i) * 4;
            for (std::size_t j = 0; j < k.size(); ++j, p += 4)
                for (int c = 0; c < 4; ++c)
                    acc[c] += k[j] * p[c];
            for (int c = 0; c < 4; ++c)
                target[std::size_t(i) * 4 + std::size_t(c)] =
                    std::uint16_t((acc[c] + 128) >> 8);
        }
    }
    return out;
}

// Along the columns, a whole row at a time so that memory is read in order; the result
// goes into `image` as RGBA (not premultiplied).
void columnPass(const std::vector<std::uint16_t> &data, QImage &image,
                const std::vector<std::uint32_t> &k)
{
    const int height = image.height();
    const int reach = int(k.size() / 2);
    const std::size_t rowValues = std::size_t(image.width()) * 4;
    std::vector<std::uint32_t> acc(rowValues);
    for (int y = 0; y < height; ++y) {
        std::fill(acc.begin(), acc.end(), 0u);
        for (int j = -reach; j <= reach; ++j) {
            const std::uint32_t w = k[std::size_t(j + reach)];
            const std::uint16_t *source =
                data.data() + std::size_t(std::clamp(y + j, 0, height - 1)) * rowValues;
            for (std::size_t i = 0; i < rowValues; ++i)
                acc[i] += w * source[i];
        }
        uchar *target = image.scanLine(y);
        constexpr std::uint32_t Shift = 8 + 15;
        for (std::size_t i = 0; i < rowValues; ++i)
            target[i] = uchar(std::min<std::uint32_t>(
                255u, (acc[i] + (1u << (Shift - 1))) >> Shift));
        // Back from premultiplied; rounding may leave a colour above its alpha.
        for (std::size_t i = 0; i < rowValues; i += 4) {
            const unsigned a = target[i + 3];
            for (std::size_t c = 0; c < 3; ++c)
                target[i + c] = a == 0 ? 0
                                       : uchar(std::min(255u, (std::min<unsigned>(target[i + c], a)
                                                              * 255 + a / 2) / a));
        }
    }
}

} // namespace

QImage gaussian(const QImage &image, double radius)
{
    if (radius <= 0 || image.isNull())
        return image.convertToFormat(QImage::Format_RGBA8888);
    QImage out = image.convertToFormat(QImage::Format_RGBA8888);
    const std::vector<std::uint16_t> rows = rowPass(out, kernelOf(radius, RowScale));
    out.detach();
    columnPass(rows, out, kernelOf(radius, ColumnScale));
    return out;
}

} // namespace tessivar::ImageBlur
