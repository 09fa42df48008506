#include "sound/RiffScan.h"

namespace tessivar {

namespace {

std::int32_t readLE(std::string_view bytes, std::size_t at, int width)
{
    std::uint32_t v = 0;
    for (int i = 0; i < width; ++i)
        v |= std::uint32_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    if (width == 2)
        return std::int16_t(v);
    return std::int32_t(v);
}

} // namespace

RiffScan RiffScan::scan(std::string_view bytes)
{
    RiffScan result;
    if (bytes.empty()) {
        result.outcome = Outcome::Empty;
        return result;
    }
    // A tag that ends exactly at the end of the file has nothing after it worth reading.
    const std::size_t fmt = bytes.substr(0, bytes.size() - 1).find("fmt ");
    // NumChannels sits 10 bytes after the tag, SampleRate 12: both must be inside the file.
    if (fmt == std::string_view::npos || fmt + 16 > bytes.size())
        return result;
    result.channels = readLE(bytes, fmt + 10, 2);
    result.sampleRate = readLE(bytes, fmt + 12, 4);
    if (result.channels <= 0 || result.sampleRate <= 0)
        return result;
    if (result.channels > 1) {
        result.outcome = Outcome::MultiChannel;
        return result;
    }
    const std::size_t data = bytes.find("data", fmt + 13);
    if (data == std::string_view::npos)
        return result;
    result.outcome = Outcome::Samples;
    result.dataOffset = std::int64_t(std::min(data + 8, bytes.size()));
    result.sampleCount = (std::int64_t(bytes.size()) - result.dataOffset) / 2 / result.channels;
    return result;
}

} // namespace tessivar
