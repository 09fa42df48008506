/*
 * Waits for result files after a hand-off of recordings. watch() creates one Watch per folder,
 * each with a waiting timer. The file-system watcher passes folder changes to folderChanged(),
 * which counts them down and pushes the timer back. When the count or the timer runs out, finish()
 * stops watching the folder; after ImportDelayMs it removes the watch and emits importRequested
 * with its recordings and hand-off number. updatePaths() keeps the file-system watcher's folders
 * equal to those of the watches still counting.
 */
#include "sound/ResultWatcher.h"

#include <QFileSystemWatcher>
#include <QSet>
#include <QTimer>

#include <cmath>

namespace tessivar {

namespace {

class QtWatchTimer : public WatchTimer {
public:
    explicit QtWatchTimer(std::function<void()> fire)
    {
        // Single shot, and start() restarts a running timer, so arming again replaces the earlier
        // deadline.
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, std::move(fire));
    }
    void arm(qint64 msecs) override { m_timer.start(std::chrono::milliseconds(msecs)); }
    void cancel() override { m_timer.stop(); }

private:
    QTimer m_timer;
};

} // namespace

struct ResultWatcher::Watch {
    quint64 handOff = 0;
    QString folder;
    QList<ObjectId> recordings;
    // Starts at 4 per recording; the watch finishes when changes bring it down to 3 or less.
    qint64 counter = 0;
    bool networkStorage = false;
    // False once finish() has run: the folder is no longer counted or watched, and only the import
    // delay remains.
    bool watching = true;
    std::unique_ptr<WatchTimer> timer;
    std::unique_ptr<WatchTimer> importDelay;
};

ResultWatcher::ResultWatcher(WatchTimerFactory timers, QObject *parent)
    : QObject(parent), m_timers(std::move(timers)), m_fileWatcher(new QFileSystemWatcher(this))
{
    // An empty factory is replaced by one that makes QTimer-based timers.
    if (!m_timers)
        m_timers = [](std::function<void()> fire) {
            return std::make_unique<QtWatchTimer>(std::move(fire));
        };
    connect(m_fileWatcher, &QFileSystemWatcher::directoryChanged, this,
            &ResultWatcher::folderChanged);
}

ResultWatcher::~ResultWatcher() = default;

quint64 ResultWatcher::watch(const QMap<QString, QList<ObjectId>> &folders,
                             double waitSeconds, bool networkStorage)
{
    // Hand-off numbers start at 1 and grow by one per call.
    const quint64 handOff = ++m_lastHandOff;
    // 2.5 seconds gives 2500 ms.
    const qint64 waitMs = qint64(std::llround(waitSeconds * 1000.0));
    for (auto it = folders.cbegin(); it != folders.cend(); ++it) {
        // Folders with no recordings get no watch.
        if (4 * it.value().size() < 1)
            continue;
        auto watch = std::make_unique<Watch>();
        watch->handOff = handOff;
        watch->folder = it.key();
        watch->recordings = it.value();
        // With 2 recordings the counter is 8, and the watch ends at the fifth change, when the
        // counter drops from 4 to 3.
        watch->counter = 4 * it.value().size();
        watch->networkStorage = networkStorage;
        Watch *w = watch.get();
        // The timer holds a raw pointer to the watch, and the watch owns the timer, so the
        // callback does not outlive it.
        watch->timer = m_timers([this, w] { finish(w); });
        watch->timer->arm(waitMs);
        m_watches.push_back(std::move(watch));
    }
    updatePaths();
    return handOff;
}

void ResultWatcher::cancel(quint64 handOff)
{
    for (auto it = m_watches.begin(); it != m_watches.end();) {
        // A watch whose import is already on its way is left to deliver it.
        if ((*it)->handOff == handOff && (*it)->watching) {
            (*it)->timer->cancel();
            it = m_watches.erase(it);
        } else {
            ++it;
        }
    }
    updatePaths();
}

int ResultWatcher::activeWatchCount() const
{
    int n = 0;
    for (const auto &w : m_watches)
        n += w->watching ? 1 : 0;
    return n;
}

void ResultWatcher::folderChanged(const QString &folder)
{
    QList<Watch *> ended;
    for (const auto &w : m_watches) {
        if (!w->watching || w->folder != folder || w->networkStorage)
            continue;
        // The program is still writing: give it another minute from now.
        w->timer->arm(ChangeDelayMs);
        // Each watch of the folder is re-armed and counted down before any of them is finished.
        if (--w->counter <= 3)
            ended.append(w.get());
    }
    for (Watch *w : ended)
        finish(w);
}

void ResultWatcher::finish(Watch *watch)
{
    // A second call, from the timer after the count ended the watch or the other way round, does
    // nothing.
    if (!watch->watching)
        return;
    watch->watching = false;
    watch->timer->cancel();
    updatePaths();
    watch->importDelay = m_timers([this, watch] {
        // Copied before the watch is taken out of the list.
        const QList<ObjectId> recordings = watch->recordings;
        const quint64 handOff = watch->handOff;
        // The watch is done: drop it before announcing, so a receiver may start another.
        for (auto it = m_watches.begin(); it != m_watches.end(); ++it) {
            if (it->get() == watch) {
                // The delay timer is running this call: free it once control returns.
                QTimer::singleShot(0, this, [owned = std::shared_ptr<Watch>(
                                                 std::move(*it))] {});
                m_watches.erase(it);
                break;
            }
        }
        Q_EMIT importRequested(recordings, handOff);
    });
    watch->importDelay->arm(ImportDelayMs);
}

void ResultWatcher::updatePaths()
{
    QSet<QString> wanted;
    for (const auto &w : m_watches)
        if (w->watching)
            wanted.insert(w->folder);
    // Folders that no counting watch needs are dropped and new ones added; a folder shared by two
    // watches is added once.
    const QStringList current = m_fileWatcher->directories();
    for (const QString &path : current)
        if (!wanted.contains(path))
            m_fileWatcher->removePath(path);
    for (const QString &path : wanted)
        if (!current.contains(path))
            m_fileWatcher->addPath(path);
}

} // namespace tessivar
