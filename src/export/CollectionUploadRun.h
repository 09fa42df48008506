#pragma once

#include "export/CollectionUpload.h"

#include <QObject>

#include <memory>

namespace tessivar {

// One collection upload for a window: preparation (copy, note, zip) and transfer each on a
// worker of the global pool, their progress and results handed back on the GUI thread.
// cancel() stops either step at its next chunk. Created and deleted on the GUI thread;
// deleting it cancels and waits for the worker.
class CollectionUploadRun : public QObject {
    Q_OBJECT
public:
    explicit CollectionUploadRun(QObject *parent = nullptr);
    ~CollectionUploadRun() override;

    void prepare(const QList<RecordingExport::Source> &sources,
                 const CollectionUpload::Sender &sender, const QString &tempRoot,
                 double secondsSince1970);
    void send(const CollectionUpload::Account &account, const QString &zipPath, quint64 size);
    void cancel();
    bool isCancelled() const;
    bool isWorking() const;

Q_SIGNALS:
    void zipProgress(double done);  // 0..1
    void prepared(const tessivar::Result<tessivar::CollectionUpload::Prepared> &result);
    void sendProgress(int percent);
    void sent(const tessivar::Status &status);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

} // namespace tessivar

Q_DECLARE_METATYPE(tessivar::Result<tessivar::CollectionUpload::Prepared>)
Q_DECLARE_METATYPE(tessivar::Status)
