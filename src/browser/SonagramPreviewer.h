#pragma once

#include "base/CancellationToken.h"
#include "browser/FFTAnalyzer.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <cstdint>
#include <list>
#include <memory>
#include <optional>

namespace tessivar {

// Sonagram previews of recordings, made on a worker thread: the sound file is read and its
// bitmap computed off the GUI thread, and the answer comes back through a queued signal
// tagged with the request's generation; an answer older than the latest request is dropped
// (and its work cancelled between slices of columns). The last few pictures are kept by
// recording and parameters. Owned by the call browser; call it from the GUI thread only.
class SonagramPreviewer : public QObject {
    Q_OBJECT
public:
    struct Parameters {
        QString recordingKey;            // the recording's id, as text
        QString soundPath;
        std::optional<int> previewLength; // "SonaPreviewLength"; none: 2 s
        int activeChannel = 0;           // "ActiveStereoChannel"
        double viewWidth = 0.0;          // pixels
    };
    struct Preview {
        QImage image;           // null: no picture (missing file, too short, hidden pane)
        double fileRate = 0.0;  // Hz, 0 when the file could not be read
    };

    explicit SonagramPreviewer(QObject *parent = nullptr);
    ~SonagramPreviewer() override;

    // Starts the preview for `parameters`; answers its generation. A cached picture still
    // arrives through previewReady, after the current event.
    std::uint64_t request(const Parameters &parameters);
    // Drops every pending answer (the selection no longer shows one recording).
    void cancel();
    std::uint64_t generation() const { return m_generation; }
    // Blocks until no work runs (tests, closing).
    void waitForDone();

    // Read and computed in the calling thread; the worker's body.
    static Preview compute(const FFTAnalyzer &analyzer, const Parameters &parameters,
                           const CancellationToken &token = {});

    static constexpr int CacheSize = 8;

Q_SIGNALS:
    // Only for the latest request.
    void previewReady(std::uint64_t generation, const tessivar::SonagramPreviewer::Preview &p);

private:
    QString cacheKey(const Parameters &parameters) const;
    void deliver(std::uint64_t generation, const QString &key, const Preview &preview);

    std::shared_ptr<const FFTAnalyzer> m_analyzer;
    QThreadPool m_pool;
    std::uint64_t m_generation = 0;
    std::unique_ptr<CancellationSource> m_cancel;
    std::list<std::pair<QString, Preview>> m_cache; // most recent first
};

} // namespace tessivar
