#pragma once

#include "base/CancellationToken.h"
#include "export/ExportOptions.h"
#include "store/ObjectId.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>

namespace tessivar {

class ObjectContext;
class Store;

// One run of the export engine for a window: on a worker of the global pool with a
// context of its own, reporting progress and taking a cancel, its result handed back on
// the GUI thread. When the document's context holds unsaved changes the run works on that
// context on the GUI thread instead, so that the export holds what the user sees.
// Created and deleted on the GUI thread; deleting it cancels the worker.
class ExportRun : public QObject {
    Q_OBJECT
public:
    enum class Output { Rows, Text };

    struct Request {
        QStringList fields;
        bool withRecordings = false;
        QList<ObjectId> records;
        ExportOptions options;
        Output output = Output::Rows;
    };

    ExportRun(std::shared_ptr<Store> store, ObjectContext *documentContext, Request request,
              QObject *parent = nullptr);
    ~ExportRun() override;

    void start();
    void cancel();
    bool isCancelled() const { return m_cancel.isCancelled(); }
    bool isRunning() const { return m_running; }

    // Valid after finished(false).
    const QList<QStringList> &rows() const { return m_rows; }
    const QString &text() const { return m_text; }

Q_SIGNALS:
    void progress(qsizetype done, qsizetype total);
    void finished(bool cancelled);

private:
    struct Shared;
    struct Result {
        QList<QStringList> rows;
        QString text;
    };
    static Result runEngine(ObjectContext &context, const Request &request,
                            const CancellationToken &token,
                            const std::function<void(qsizetype, qsizetype)> &progress);
    void deliver(Result result);

    std::shared_ptr<Store> m_store;
    ObjectContext *m_documentContext;
    Request m_request;
    CancellationSource m_cancel;
    std::shared_ptr<Shared> m_shared;
    QList<QStringList> m_rows;
    QString m_text;
    bool m_running = false;
};

} // namespace tessivar
