#pragma once

#include "store/ObjectId.h"

#include <QList>
#include <QMap>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class QFileSystemWatcher;

namespace tessivar {

// A one-shot timer that can be re-armed; tests replace it with a hand-driven clock.
class WatchTimer {
public:
    virtual ~WatchTimer() = default;
    // Fires once `msecs` from now, replacing any earlier arming.
    virtual void arm(qint64 msecs) = 0;
    virtual void cancel() = 0;
};
using WatchTimerFactory = std::function<std::unique_ptr<WatchTimer>(std::function<void()> fire)>;

// Waits for the identification program's result files in the folders of one hand-off and
// asks for each folder's import once: after enough changes in the folder (4k - 3 for k
// recordings: the program writes and renames), or when the waiting time has passed, pushed
// to 60 s after every change on local storage. Owned by the document; GUI thread. Several
// hand-offs may wait at the same time, each folder on its own.
class ResultWatcher : public QObject {
    Q_OBJECT
public:
    // `timers` null: real timers.
    explicit ResultWatcher(WatchTimerFactory timers = {}, QObject *parent = nullptr);
    ~ResultWatcher() override;

    // Starts watching every folder of `folders` that has recordings; `waitSeconds` is the
    // waiting time of the whole hand-off. On network storage, changes are not counted and
    // only the waiting time ends the watch. Returns the hand-off's number, which its
    // import requests carry.
    quint64 watch(const QMap<QString, QList<ObjectId>> &folders, double waitSeconds,
                  bool networkStorage);
    // Ends the watches of hand-off `handOff` without asking for their import.
    void cancel(quint64 handOff);

    // Folders being watched now (a folder of two hand-offs counts twice).
    int activeWatchCount() const;
    // Delay between the end of a folder's watch and its import request.
    static constexpr qint64 ImportDelayMs = 500;
    static constexpr qint64 ChangeDelayMs = 60000;

    // A change in `folder` (the file-system watch calls it; tests may call it directly).
    void folderChanged(const QString &folder);

Q_SIGNALS:
    void importRequested(const QList<tessivar::ObjectId> &recordings, quint64 handOff);

private:
    struct Watch;
    void finish(Watch *watch);
    void updatePaths();

    WatchTimerFactory m_timers;
    QFileSystemWatcher *m_fileWatcher = nullptr;
    std::vector<std::unique_ptr<Watch>> m_watches;
    quint64 m_lastHandOff = 0;
};

} // namespace tessivar
