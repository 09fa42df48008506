/*
 * Keeps the recent-databases list in the preferences and a parallel list of display records.
 * recentDocumentURLs() reads and de-duplicates the stored texts. loadRecentDocuments() rebuilds
 * every record from that list. noteNewRecentDocumentURL() rewrites the stored list with the file
 * first, then updates or appends its record. Both finish in rearrange(), which sorts by date and
 * emits recordsChanged(); the stored list is cut to maximumCount(), while records are only added.
 */
#include "services/RecentDocumentsController.h"

#include "services/Preferences.h"
#include "base/Log.h"

#include <QFileInfo>

#include <algorithm>

namespace tessivar {

namespace {

constexpr double kBytesPerMiB = 1024.0 * 1024.0;

// Local files are turned into absolute paths, so a relative and an absolute path to one file
// compare equal in the stored list and the records; other addresses pass unchanged.
QUrl normalised(const QUrl &url)
{
    if (!url.isLocalFile())
        return url;
    return QUrl::fromLocalFile(QFileInfo(url.toLocalFile()).absoluteFilePath());
}

// The file's modification date, when it exists and has one.
std::optional<QDateTime> fileDate(const QFileInfo &file)
{
    if (!file.exists())
        return std::nullopt;
    const QDateTime modified = file.lastModified();
    return modified.isValid() ? std::optional<QDateTime>(modified) : std::nullopt;
}

} // namespace

RecentDocumentsController::RecentDocumentsController(Preferences *preferences, QObject *parent)
    : QObject(parent), m_preferences(preferences)
{
    Q_ASSERT(m_preferences);
}

QList<QUrl> RecentDocumentsController::recentDocumentURLs() const
{
    const QVariant stored = m_preferences->value(preferenceKey());
    QStringList texts;
    // The settings file reads a list of one as plain text.
    if (stored.typeId() == QMetaType::QString)
        texts = {stored.toString()};
    else if (stored.typeId() == QMetaType::QStringList)
        texts = stored.toStringList();
    else if (stored.isValid())
        qCWarning(lcApp).noquote()
            << QStringLiteral("Preference \"%1\" is not a list of files; no recent databases "
                              "are shown.").arg(preferenceKey());
    QList<QUrl> urls;
    for (const QString &text : std::as_const(texts)) {
        const QUrl url(text);
        // Invalid or empty texts are skipped, and a repeated address keeps only its first, newest
        // position.
        if (url.isValid() && !url.isEmpty() && !urls.contains(url))
            urls.append(url);
    }
    return urls;
}

void RecentDocumentsController::loadRecentDocuments()
{
    m_records.clear();
    for (const QUrl &url : recentDocumentURLs()) {
        RecentDocument record;
        record.url = url.fileName();
        record.fullURL = url;
        const QFileInfo file(url.toLocalFile());
        // Only local files get a date; when there is none, fileSize stays unset too.
        record.modDate = url.isLocalFile() ? fileDate(file) : std::nullopt;
        if (record.modDate)
            record.fileSize = double(file.size()) / kBytesPerMiB;
        m_records.append(record);
    }
    rearrange();
}

void RecentDocumentsController::noteNewRecentDocumentURL(const QUrl &address)
{
    const QUrl url = normalised(address);
    if (url.isEmpty())
        return;
    QList<QUrl> urls = recentDocumentURLs();
    // Moving an already listed file to the head avoids a duplicate; the list is then cut to
    // maximumCount(), so with 10 entries the oldest one drops.
    urls.removeAll(url);
    urls.prepend(url);
    QStringList texts;
    for (const QUrl &listed : std::as_const(urls).first(qMin(urls.size(), maximumCount())))
        texts.append(listed.toString());
    m_preferences->setValue(preferenceKey(), texts);

    const QFileInfo file(url.toLocalFile());
    const bool exists = url.isLocalFile() && file.exists();
    // Whole mebibytes here, unlike the fractions made at launch.
    const double wholeMiB = exists ? double(file.size() >> 20) : 0.0;
    bool matched = false;
    for (RecentDocument &record : m_records) {
        if (record.fullURL != url)
            continue;
        matched = true;
        // A missing file's record is stamped with now(), so it sorts to the top.
        record.modDate = exists ? fileDate(file).value_or(now()) : now();
        record.fileSize = wholeMiB;
    }
    if (!matched) {
        RecentDocument record;
        record.url = url.fileName();
        record.fullURL = url;
        if (exists) {
            record.modDate = fileDate(file).value_or(now());
            record.fileSize = wholeMiB;
        }
        m_records.append(record);
    }
    rearrange();
}

void RecentDocumentsController::rearrange()
{
    // A record without a date sorts below every dated one, as an absent value does.
    std::stable_sort(m_records.begin(), m_records.end(),
                     [](const RecentDocument &a, const RecentDocument &b) {
                         if (!a.modDate || !b.modDate)
                             return a.modDate.has_value() && !b.modDate.has_value();
                         return *a.modDate > *b.modDate;
                     });
    Q_EMIT recordsChanged();
}

QDateTime RecentDocumentsController::now() const
{
    return m_now ? m_now() : QDateTime::currentDateTime();
}

} // namespace tessivar
