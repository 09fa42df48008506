#include "ui/ImageBlur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessivar::ImageBlur {

namespace {

std::vector<float> kernelOf(double sigma)
{
    const int reach = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<float> k(std::size_t(2 * reach + 1));
    double sum = 0;
    for (int i = -reach; i <= reach; ++i) {
        const double v = std::exp(-(i * i) / (2 * sigma * sigma));
        k[std::size_t(i + reach)] = float(v);
        sum += v;
    }
    for (float &v : k)
        v = float(v / sum);
    return k;
}

// One pass over `count` lines of `length` pixels (4 floats each), `step` floats apart
// along a line and `lineStep` between lines.
void pass(std::vector<float> &data, int length, int count, std::size_t step,
          std::size_t lineStep, const std::vector<float> &k)
{
    const int reach = int(k.size() / 2);
    std::vector<float> line(std::size_t(length) * 4);
    for (int l = 0; l < count; ++l) {
        float *base = data.data() + std::size_t(l) * lineStep;
        for (int i = 0; i < length; ++i)
            std::copy_n(base + std::size_t(i) * step, 4, line.data() + std::size_t(i) * 4);
        for (int i = 0; i < length; ++i) {
            float acc[4] = {0, 0, 0, 0};
            for (int j = -reach; j <= reach; ++j) {
                const int at = std::clamp(i + j, 0, length - 1);
                const float w = k[std::size_t(j + reach)];
                const float *p = line.data() + std::size_t(at) * 4;
                for (int c = 0; c < 4; ++c)
                    acc[c] += w * p[c];
            }
            std::copy_n(acc, 4, base + std::size_t(i) * step);
        }
    }
}

} // namespace

QImage gaussian(const QImage &image, double radius)
{
    if (radius <= 0 || image.isNull())
        return image.convertToFormat(QImage::Format_RGBA8888);
    QImage src = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const int w = src.width();
    const int h = src.height();
    std::vector<float> data(std::size_t(w) * std::size_t(h) * 4);
    for (int y = 0; y < h; ++y) {
        const uchar *p = src.constScanLine(y);
        std::copy(p, p + 4 * w, data.begin() + std::ptrdiff_t(std::size_t(y) * std::size_t(w) * 4));
    }
    const std::vector<float> k = kernelOf(radius);
    pass(data, w, h, 4, std::size_t(w) * 4, k);
    pass(data, h, w, std::size_t(w) * 4, 4, k);
    for (int y = 0; y < h; ++y) {
        uchar *p = src.scanLine(y);
        const float *d = data.data() + std::size_t(y) * std::size_t(w) * 4;
        for (int i = 0; i < 4 * w; ++i)
            p[i] = uchar(std::clamp(int(std::lround(d[i])), 0, 255));
        // Rounding may leave a colour above its alpha; premultiplied data must not.
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                p[4 * x + c] = std::min(p[4 * x + c], p[4 * x + 3]);
    }
    return src.convertToFormat(QImage::Format_RGBA8888);
}

} // namespace tessivar::ImageBlur
