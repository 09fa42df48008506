/*
 * Implements AudioOutput without a device: start() only records the renderer, and pull() calls it
 * synchronously, giving silence while none is set.
 */
#include "browser/NullAudioOutput.h"

#include <QCoreApplication>

#include <algorithm>

namespace tessivar {

QString NullAudioOutput::errorString() const
{
    return m_available ? QString()
                       : QCoreApplication::translate("AudioOutput",
                                                     "No audio output device was found.");
}

bool NullAudioOutput::start(AudioRenderer *renderer)
{
    if (!m_available || !renderer)
        return false;
    // Counts only the step from stopped to running; calling start() again while running swaps the
    // renderer without counting.
    if (!m_renderer)
        ++m_starts;
    m_renderer = renderer;
    return true;
}

void NullAudioOutput::stop()
{
    m_renderer = nullptr;
}

void NullAudioOutput::pull(float *out, std::int64_t frames)
{
    if (m_renderer)
        m_renderer->render(out, frames);
    else
        std::fill(out, out + frames, 0.0f);
}

std::vector<float> NullAudioOutput::pull(std::int64_t frames)
{
    // A negative frame count yields an empty vector.
    std::vector<float> out(std::size_t(std::max<std::int64_t>(frames, 0)));
    pull(out.data(), std::int64_t(out.size()));
    return out;
}

} // namespace tessivar
