#pragma once

#include "base/CancellationToken.h"
#include "base/Result.h"
#include "store/ObjectId.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTimeZone>

namespace tessivar {

class ObjectContext;
class Preferences;
class Session;

// What the activity database receives of a session: one entry of the session's values
// (where, when, recorder settings) and, per taxon of the document, how many recordings,
// seconds and active minutes the session holds. Entries are a pure function of the
// session's values; the summaries are read from a context. Stateless; the context's thread.
namespace ActivityEntries {

// Coordinate precision of the review list: one decimal, two, or six.
enum class Precision { OneDecimal = 0, TwoDecimals = 1, Full = 2 };

struct Entry {
    ObjectId session;
    ObjectId location;
    QString filecode;      // review list only
    QString standortName;  // review list only
    QString sampleDateText; // the session's date for messages (medium style)
    double latOrig = 0;
    double lonOrig = 0;
    // Every sent key ("datum", "lat", "kontrolliert", ...), "anzahl_gesamt" excepted.
    QJsonObject fields;
};

struct Options {
    QTimeZone zone = QTimeZone::systemTimeZone();
    QString installationIdentifier;
    QDateTime now;  // "eintrag_am"
    Precision precision = Precision::OneDecimal;
    int auditingLevel = 0;
};

// The entry of a session, or nothing when it is skipped: no location, already in the
// database, or a location without habitat class.
std::optional<Entry> entryFor(const Session &session, const Options &options);

struct Entries {
    QList<Entry> entries;
    int skipped = 0;
};
Entries fillPostArray(const QList<Session *> &sessions, const Options &options);
// "%1 sessions were skipped since ...", for the one alert after listing; empty for none.
QString skippedText(int skipped);

// A stored coordinate as sent: "%.1f", "%.2f" or "%f" of the double (never narrowed).
QString coordinateText(double degrees, Precision precision);
void setPrecision(QList<Entry> &entries, Precision precision);
void setAuditingLevel(QList<Entry> &entries, int level);

// Double quotes become two acute accents; an empty text becomes `absent`.
QString cleanedText(const QString &text, const QString &absent);

// Active minutes of one taxon: recordings in time order; each at least 60 s after the
// last one counted counts again. Invalid times are taken as they sort (first).
int activeMinutes(const QList<QDateTime> &sortedTimes);

struct TaxonSummary {
    QString kuerzel;
    int aufnahmen = 0;
    double sekunden = 0;
    int minuten = 0;
};
// Per session of `sessions` (same order), a summary of every taxon of the document in the
// order the store returns them: one query for the taxa, then one per session. Sessions
// that are not stored get an empty list. An empty answer when cancelled.
Result<QList<QList<TaxonSummary>>> summaries(ObjectContext &context,
                                            const QList<ObjectId> &sessions,
                                            const CancellationToken &token = {});

// The form body "&json=...&arten=...&originator=..." (UTF-8, each value percent-encoded);
// "anzahl_gesamt" is the sum of "aufnahmen", and "lat_orig"/"lon_orig" carry the
// coordinates at the chosen precision only.
QByteArray requestBody(const Entry &entry, const QList<TaxonSummary> &summary);

// Where the location set-up sheet stands: position 1..count, "Next" turning "Finish" at
// the last location.
struct SetupSteps {
    enum class Step { Moved, Finished, Refused };
    int position = 1;
    int count = 0;
    QString label() const;        // "1 / 3"
    QString nextTitle() const;    // "Next" or "Finish"
    Step next();                  // Finished at the last location
    Step previous();              // Refused at the first (a beep)
};

// The installation's identifier: made once (a UUID) and kept under
// "InstallationIdentifier".
QString installationIdentifier(Preferences &preferences);

} // namespace ActivityEntries
} // namespace tessivar
