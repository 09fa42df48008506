/*
 * Runs sonagram previews on a one-thread pool with a small cache in front. `request` bumps the
 * generation through `cancel`. On a cache hit it posts a queued `deliver`; otherwise it starts
 * `compute` on the worker, which posts its result back. `deliver` drops any answer whose
 * generation is no longer current, then stores a fresh successful picture at the front and trims
 * the tail before emitting `previewReady`. The worker gets copies of the parameters, the token and
 * the shared analyzer, and `compute` itself is static.
 */
#include "browser/SonagramPreviewer.h"

#include "browser/SonaPreviewRequest.h"
#include "sound/EVSoundContainerLight.h"

#include <QFileInfo>

namespace tessivar {

SonagramPreviewer::SonagramPreviewer(QObject *parent)
    : QObject(parent), m_analyzer(std::make_shared<const FFTAnalyzer>()),
      m_cancel(std::make_unique<CancellationSource>())
{
    // One worker: a newer request cancels the older one, which then ends at its next slice.
    m_pool.setMaxThreadCount(1);
}

SonagramPreviewer::~SonagramPreviewer()
{
    // Cancelling first lets a running analysis end at its next slice, so the wait below is short.
    m_cancel->cancel();
    m_pool.waitForDone();
}

void SonagramPreviewer::waitForDone()
{
    m_pool.waitForDone();
}

QString SonagramPreviewer::cacheKey(const Parameters &p) const
{
    // The file's size and time stand for its contents: a rewritten file is read again.
    const QFileInfo info(p.soundPath);
    // The width is truncated to whole pixels, so 300.4 and 300.9 share an entry; a missing
    // preference counts as -1.
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
        .arg(p.recordingKey, p.soundPath)
        .arg(p.previewLength ? *p.previewLength : -1)
        .arg(p.activeChannel)
        .arg(int(p.viewWidth))
        .arg(info.size())
        .arg(info.lastModified().toMSecsSinceEpoch());
}

std::uint64_t SonagramPreviewer::request(const Parameters &parameters)
{
    // Every earlier answer becomes stale, whether this request hits the cache or not.
    cancel();
    const std::uint64_t generation = m_generation;
    const QString key = cacheKey(parameters);
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
        if (it->first != key)
            continue;
        // A hit moves to the front, keeping the list in most-recently-used order.
        m_cache.splice(m_cache.begin(), m_cache, it);
        const Preview cached = m_cache.front().second;
        // Queued so that even a cached answer arrives after request has returned its generation to
        // the caller.
        QMetaObject::invokeMethod(
            this, [this, generation, cached] { deliver(generation, QString(), cached); },
            Qt::QueuedConnection);
        return generation;
    }
    const CancellationToken token = m_cancel->token();
    // The previewer outlives its work (its destructor waits for the pool), and an answer
    // posted to it just before it goes is dropped with its events.
    m_pool.start([this, analyzer = m_analyzer, parameters, token, generation, key] {
        const Preview preview = compute(*analyzer, parameters, token);
        // A cancelled job posts nothing; one cancelled after this check is still dropped by
        // deliver's generation test.
        if (token.isCancelled())
            return;
        QMetaObject::invokeMethod(
            this, [this, generation, key, preview] { deliver(generation, key, preview); },
            Qt::QueuedConnection);
    });
    return generation;
}

void SonagramPreviewer::cancel()
{
    m_cancel->cancel();
    m_cancel = std::make_unique<CancellationSource>();
    ++m_generation;
}

void SonagramPreviewer::deliver(std::uint64_t generation, const QString &key,
                                const Preview &preview)
{
    if (generation != m_generation)
        return;
    // Cache hits pass an empty key so they are not stored twice; failed reads (fileRate 0) are
    // never cached and are tried again next time.
    if (!key.isEmpty() && preview.fileRate > 0.0) {
        m_cache.emplace_front(key, preview);
        // Trimming from the back drops the least recently used, keeping at most CacheSize entries.
        while (int(m_cache.size()) > CacheSize)
            m_cache.pop_back();
    }
    Q_EMIT previewReady(generation, preview);
}

SonagramPreviewer::Preview SonagramPreviewer::compute(const FFTAnalyzer &analyzer,
                                                      const Parameters &p,
                                                      const CancellationToken &token)
{
    Preview preview;
    // A width under one pixel or a missing file gives an empty preview with fileRate 0.
    if (!(p.viewWidth >= 1.0) || !QFileInfo::exists(p.soundPath))
        return preview;
    EVSoundContainerLight sound(p.soundPath);
    if (!sound.loadStatus() || token.isCancelled())
        return preview;
    preview.fileRate = sound.sampleRate();
    const auto samples =
        SonaPreviewRequest::samples(sound.sampleCount(), sound.sampleRate(), sound.stereo(),
                                    p.previewLength, p.activeChannel, p.viewWidth);
    if (!samples)
        return preview;
    // samples->first moves to the second channel's start for a stereo sound on channel 1,
    // otherwise 0.
    preview.image = analyzer.analyse(sound.rawSoundBytes() + samples->first, samples->count,
                                     samples->overlap, token);
    return preview;
}

} // namespace tessivar
