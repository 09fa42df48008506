#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>
#include <optional>

namespace tessivar {

class Preferences;

// One row of the start window's recent databases.
struct RecentDocument {
    QString url;                       // the file's name, the row's title
    QUrl fullURL;                      // the file; identifies the record
    std::optional<QDateTime> modDate;  // none: made for a file that did not exist
    std::optional<double> fileSize;    // MiB; none as modDate
};

// The recent databases: the list of recently opened files (newest first, at most
// maximumCount(), kept in the preferences under "RecentDocumentURLs") and the records the
// start window shows, arranged by "modDate", newest first, records without a date last.
// Records are never dropped while the application runs: a file that went away keeps its
// row. Owned by TessivarAppDelegate; GUI thread only.
class RecentDocumentsController : public QObject {
    Q_OBJECT
public:
    // `preferences` must outlive this object.
    explicit RecentDocumentsController(Preferences *preferences, QObject *parent = nullptr);

    static QString preferenceKey() { return QStringLiteral("RecentDocumentURLs"); }
    static constexpr int maximumCount() { return 10; }

    // Clock for records refreshed while their file is missing; the system clock when unset.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    // At launch: one record per listed file, its size as a fraction (bytes / 1024 / 1024).
    // Replaces the records held before.
    void loadRecentDocuments();
    // A database was opened or saved: moves it to the head of the list and refreshes its
    // record (date and whole MiB; the current date and 0 while the file is missing) or
    // adds one (without date and size while the file is missing).
    void noteNewRecentDocumentURL(const QUrl &url);

    const QList<RecentDocument> &arrangedObjects() const { return m_records; }
    // The listed files, newest first. A stored value that is not a list of addresses is
    // logged and read as an empty list.
    QList<QUrl> recentDocumentURLs() const;

Q_SIGNALS:
    // After the records were loaded, refreshed, added or re-sorted.
    void recordsChanged();

private:
    void rearrange();
    QDateTime now() const;

    Preferences *m_preferences;
    std::function<QDateTime()> m_now;
    QList<RecentDocument> m_records;
};

} // namespace tessivar
