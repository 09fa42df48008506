/*
 * Posts each request to one address and sorts every reply into confirmed sessions or problems,
 * emitting progressed() per reply and one finished() per run. send() resets the counters and
 * starts every post at once; onReply() counts down m_outstanding and, at zero, starts a
 * single-shot timer whose timeout calls finish(); cancel() calls finish() at once. finish() clears
 * m_running, aborts replies still running and emits the outcome. markUploaded() then records
 * confirmed sessions in a context as one undo group.
 */
#include "export/ActivityUploader.h"

#include "model/Session.h"
#include "store/ObjectContext.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace tessivar {

ActivityUploader::ActivityUploader(QUrl address, QObject *parent)
    : QObject(parent), m_address(std::move(address)),
      m_network(new QNetworkAccessManager(this)), m_finishTimer(new QTimer(this))
{
    m_finishTimer->setSingleShot(true);
    // Finishes only a run that is still going with every reply in, so a timeout arriving after
    // cancel() has ended the run does nothing.
    connect(m_finishTimer, &QTimer::timeout, this, [this] {
        if (m_running && m_outstanding == 0)
            finish();
    });
}

ActivityUploader::~ActivityUploader()
{
    // QPointer turns null once a reply has been deleted, so only replies still alive are aborted.
    for (const QPointer<QNetworkReply> &reply : std::as_const(m_replies))
        if (reply)
            reply->abort();
}

void ActivityUploader::send(const QList<Request> &requests)
{
    // A second send() during a run is ignored, not queued; an empty list finishes at once with an
    // empty outcome.
    if (m_running)
        return;
    m_running = true;
    m_outcome = {};
    m_answered = 0;
    m_total = int(requests.size());
    m_outstanding = m_total;
    if (requests.isEmpty()) {
        finish();
        return;
    }
    for (const Request &request : requests) {
        QNetworkRequest post(m_address);
        post.setRawHeader("content-type", "application/x-www-form-urlencoded");
        post.setTransferTimeout(m_timeoutMs);
        QNetworkReply *reply = m_network->post(post, request.body);
        m_replies << reply;
        // The request is captured by value, so each reply is judged against the session it was
        // sent for.
        connect(reply, &QNetworkReply::finished, this,
                [this, reply, request] { onReply(reply, request); });
    }
}

void ActivityUploader::onReply(QNetworkReply *reply, const Request &request)
{
    // Deletion comes first so that every reply is released, including those aborted by finish(),
    // which still arrive here but stop at the m_running check.
    reply->deleteLater();
    if (!m_running)
        return;
    const QByteArray data = reply->isOpen() ? reply->readAll() : QByteArray();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QString reason;
    // A connection error counts only when no HTTP status arrived; only the first such error is
    // kept in firstError.
    if (reply->error() != QNetworkReply::NoError && status == 0) {
        reason = reply->errorString();
        if (m_outcome.firstError.isEmpty())
            m_outcome.firstError = reason;
    } else if (status >= 400) {
        reason = tr("the service answered with status %1").arg(status);
    } else if (data.isEmpty()) {
        reason = tr("the service sent an empty answer");
    } else if (const QString text = QString::fromUtf8(data); text != request.session.toString()) {
        // The whole text, untrimmed, must name the session sent.
        reason = ObjectId::fromUri(QUrl(text)).isValid()
                     ? tr("the service confirmed another session")
                     : tr("the service did not confirm the session");
    }
    if (reason.isEmpty())
        m_outcome.confirmed << request.session;
    else
        m_outcome.problems << Problem{request.label, reason};
    --m_outstanding;
    ++m_answered;
    Q_EMIT progressed(m_answered, m_total);
    // The run ends m_finishDelayMs after the last reply, not at once.
    if (m_outstanding == 0)
        m_finishTimer->start(m_finishDelayMs);
}

void ActivityUploader::cancel()
{
    if (!m_running)
        return;
    m_outcome.cancelled = true;
    finish();
}

void ActivityUploader::finish()
{
    m_finishTimer->stop();
    m_running = false;
    const QList<QPointer<QNetworkReply>> replies = std::exchange(m_replies, {});
    for (const QPointer<QNetworkReply> &reply : replies)
        if (reply && reply->isRunning())
            reply->abort();
    Q_EMIT finished(m_outcome);
}

QString ActivityUploader::problemText(const Outcome &outcome)
{
    QStringList lines;
    lines << tr("A problem occurred when uploading data of %1 session(s). Please retry again "
                "later.")
                 .arg(outcome.problems.size());
    for (const Problem &problem : outcome.problems)
        lines << tr("%1: %2").arg(problem.label, problem.reason);
    return lines.join(QLatin1Char('\n'));
}

Status ActivityUploader::markUploaded(ObjectContext &context, const QList<ObjectId> &sessions)
{
    if (sessions.isEmpty())
        return {};
    // An empty list returns before this, so it opens no undo group.
    context.beginUndoGroup(tr("Upload to Activity Database"));
    Status status;
    for (const ObjectId &id : sessions) {
        auto object = context.existingObject(id);
        if (!object) {
            // A missing object is remembered and the loop goes on; only the last error is
            // returned, and objects that are not sessions are passed over.
            status = object.error();
            continue;
        }
        if (auto *session = dynamic_cast<Session *>(*object))
            session->setInActivityDB(true);
    }
    context.endUndoGroup();
    return status;
}

} // namespace tessivar
