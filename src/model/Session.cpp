/*
 * Implements the session record: insertion defaults, change-date stamping, derived values and the
 * display label. awakeFromInsert() and awakeFromFetch() set m_observingChanges last, so from then
 * on didChangeValue() stamps changedate for edits of the watched keys, except while undo is
 * applied or the stamp itself is being written. Setting sampledate recomputes the details' moon
 * phase, and setting projectID looks up the group name into project, which awakeFromFetch() also
 * refreshes without tracking. setAttributeValue() sends these keys through their setters so
 * key-based edits get the same derivations. identifierLabel() formats with a per-thread ICU
 * formatter and falls back to QLocale when ICU fails.
 */
#include "model/Session.h"

#include "base/Log.h"
#include "model/Group.h"
#include "model/Location.h"
#include "model/Recording.h"
#include "model/SessionDetails.h"
#include "store/ObjectContext.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTime>

#include <unicode/udat.h>

#include <memory>

namespace tessivar {

namespace {

// One ICU formatter (medium date, short time) per thread, made again only when the locale
// changes: building one costs far more than formatting a table's worth of labels.
class LabelFormatter {
public:
    // Keeps the current formatter while the locale's name is the same; a new name closes the old
    // one through Close when m_format is reset.
    QString format(const QDateTime &wallClock, const QLocale &locale)
    {
        const QByteArray name = locale.name().toLatin1();
        if (!m_format || name != m_locale) {
            UErrorCode status = U_ZERO_ERROR;
            // The wall-clock time arrives as UTC, so the formatter works in UTC.
            UDateFormat *f = udat_open(UDAT_SHORT, UDAT_MEDIUM, name.constData(), u"UTC", 3,
                                       nullptr, 0, &status);
            // On failure the cached formatter and locale name are left as they were, so the next
            // call tries the same locale again.
            if (U_FAILURE(status)) {
                if (f)
                    udat_close(f);
                return fallback(wallClock, locale);
            }
            m_format.reset(f);
            m_locale = name;
        }
        // A label longer than 128 UTF-16 units makes udat_format report a buffer overflow, which
        // takes the QLocale fallback instead of cutting the text.
        UChar buffer[128];
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = udat_format(m_format.get(), UDate(wallClock.toMSecsSinceEpoch()),
                                           buffer, 128, nullptr, &status);
        if (U_FAILURE(status))
            return fallback(wallClock, locale);
        return QString::fromUtf16(buffer, length);
    }

private:
    // Formats the wall-clock time as given; since the caller moved the local wall-clock time into
    // UTC, this shows the same local time.
    static QString fallback(const QDateTime &wallClock, const QLocale &locale)
    {
        return locale.toString(wallClock, QLocale::ShortFormat);
    }
    struct Close {
        void operator()(UDateFormat *f) const { udat_close(f); }
    };
    std::unique_ptr<UDateFormat, Close> m_format;
    QByteArray m_locale;
};

// Built once from watchedKeys() so that each didChangeValue() call is a set look-up, not a scan of
// the list.
const QSet<QString> &watchedKeySet()
{
    static const QSet<QString> keys(Session::watchedKeys().cbegin(),
                                    Session::watchedKeys().cend());
    return keys;
}

// Null and empty text differ here: a null and a "" filecode are not the same.
bool sameText(const QString &a, const QString &b)
{
    return a.isNull() == b.isNull() && a == b;
}

// Two invalid dates count as equal; one valid and one invalid differ, whatever the valid one
// holds.
bool sameDate(const QDateTime &a, const QDateTime &b)
{
    return a.isValid() == b.isValid() && (!a.isValid() || a == b);
}

} // namespace

const QStringList &Session::watchedKeys()
{
    static const QStringList keys{
        QStringLiteral("comment"),         QStringLiteral("editor"),
        QStringLiteral("filecode"),        QStringLiteral("filelocation"),
        QStringLiteral("flagged"),         QStringLiteral("project"),
        QStringLiteral("recordingsCount"), QStringLiteral("sampledate"),
        QStringLiteral("sampleDuration"),  QStringLiteral("sessionType"),
        QStringLiteral("starttime"),       QStringLiteral("stoptime"),
        QStringLiteral("myDetails"),       QStringLiteral("myLocation"),
    };
    return keys;
}

Session::Session(std::shared_ptr<const ModelEnvironment> environment)
    : Record(std::move(environment))
{
}

Session *Session::insert(ObjectContext &context)
{
    return dynamic_cast<Session *>(context.insertObject(EntityName));
}

// m_observingChanges is still false here, so writing the defaults does not stamp changedate.
void Session::awakeFromInsert()
{
    const ModelEnvironment &env = environment();
    const QDateTime now = env.currentTime();
    setChangedate(now);
    setCreationdate(now);

    // The night that ended this morning: from yesterday 20:00 to today 06:00, local time.
    const QDate today = now.toTimeZone(env.timeZone).date();
    const QDate yesterday = today.addDays(-1);
    // The night's times are built in the environment's zone, so the same defaults appear whatever
    // the zone of the current time.
    const QDateTime stop(today, QTime(6, 0), env.timeZone);
    const QDateTime start(yesterday, QTime(20, 0), env.timeZone);
    setStoptime(stop);
    setStarttime(start);
    setSampledate(QDateTime(yesterday, QTime(12, 0), env.timeZone));
    // 7 is at the edge that flaggedImage() rejects, so a new session shows no flag image.
    setFlagged(7);
    setSessionType(-1);

    // The details are made only after sampledate is set; the details receive the night's times as
    // sunrise and sunset.
    if (auto *details = SessionDetails::insert(*context())) {
        setMyDetails(details);
        // Whole hours east of Greenwich at the night's date, truncated toward zero.
        const long hours = long(env.timeZone.offsetFromUtc(sampledate()) / 3600);
        // Example: an offset of +5:30 is 19800 s, stored as "5"; -3:30 is -12600 s, stored as
        // "-3".
        details->setTimeZone(QString::number(hours));
        details->setSunrise(stop);
        details->setSunset(start);
    }
    // Set last, so the defaults above never stamp and only later edits do.
    m_observingChanges = true;
}

void Session::awakeFromFetch()
{
    // The group may have been renamed since the name was stored. Showing a session is not
    // an edit: the name is set untracked, so the document does not become dirty (it is
    // written with the session's next real edit of the project).
    deriveProject(Derivation::Untracked);
    m_observingChanges = true;
}

void Session::didChangeValue(const QString &key)
{
    // The base notification runs first, whatever the outcome of the checks below.
    Record::didChangeValue(key);
    // Undo and redo put the recorded change date back themselves.
    const ObjectContext *ctx = context();
    if (ctx && ctx->isApplyingUndo())
        return;
    // m_stamping stops the write of the stamp itself from starting another stamp.
    if (m_observingChanges && !m_stamping && watchedKeySet().contains(key))
        stampChangedate();
}

void Session::stampChangedate()
{
    const QDateTime stamp = changedate();
    if (!stamp.isValid())
        return;  // no stamp yet counts as a fresh one
    const QDateTime now = environment().currentTime();
    // Example: stamp 10:00:00, edit at 10:00:09 is 9000 ms away, so no stamp; at 10:00:10 it
    // stamps. qAbs makes a stamp 10 s or more in the future, such as after the clock went back,
    // stamp too.
    if (qAbs(stamp.msecsTo(now)) < StampIntervalMs)
        return;
    m_stamping = true;
    setChangedate(now);
    m_stamping = false;
}

void Session::deriveProject(Derivation how)
{
    // The untracked path writes only when the name differs, so loading a session whose name is
    // current changes nothing.
    const auto set = [this, how](const QString &name) {
        if (how == Derivation::Tracked)
            setProject(name);
        else if (!sameText(project(), name))
            setPrimitiveValue(QStringLiteral("project"), name.isNull() ? QVariant() : name);
    };
    const QString id = projectID();
    if (id.isNull()) {
        // No identifier names no project (a search for absent identifiers would pick a
        // folder that happens to have none).
        set(QString());
        return;
    }
    ObjectContext *ctx = context();
    // Without a context no look-up is possible, and project keeps its value.
    if (!ctx)
        return;
    // The context keeps the identifier -> names table and builds it again only after a
    // group changed, so a table page of sessions costs no group fetches.
    auto names = ctx->lookupValues(Group::EntityName, QStringLiteral("identifier"), id,
                                   QStringLiteral("name"));
    // On a failed look-up project keeps its last value rather than being cleared.
    if (!names) {
        qCWarning(lcModel, "error project fetch %s", qPrintable(names.errorMessage()));
        return;
    }
    set(names->size() == 1 ? names->first().toString() : QString());
}

QString Session::identifierLabel() const
{
    const QString code = filecode();
    if (code.isNull())
        return {};
    const QDateTime start = starttime();
    if (!start.isValid())
        return code;
    const ModelEnvironment &env = environment();
    // The local date and time are put back into UTC so the UTC formatter shows local wall-clock
    // time. Example: 18:30 UTC in a zone at +2 becomes 20:30 UTC and prints 20:30.
    const QDateTime local = start.toTimeZone(env.timeZone);
    thread_local LabelFormatter formatter;
    const QString when =
        formatter.format(QDateTime(local.date(), local.time(), QTimeZone::utc()), env.locale);
    return code + QStringLiteral(" - ") + when;
}

QString Session::flaggedImage() const
{
    const std::optional<qint64> flag = flagged();
    // Negative flags and flags of 7 or more both give null, as does an absent flag.
    if (!flag || *flag >= 7 || *flag < 0)
        return {};
    return QString::number(*flag);
}

bool Session::fileLocationInvalid() const
{
    const QString path = filelocation();
    // Checks the disk on each call, so the answer can change when a disk is connected or removed.
    return path.isNull() || !QFileInfo::exists(path);
}

void Session::fixSampleDate()
{
    const QDateTime date = sampledate();
    if (!date.isValid())
        return;
    const QTimeZone &zone = environment().timeZone;
    // The day is taken in the environment's zone before 12:00 is set, so a date late in the UTC
    // day can move to the next local day. Going through setSampledate also recomputes the moon
    // phase.
    setSampledate(QDateTime(date.toTimeZone(zone).date(), QTime(12, 0), zone));
}

bool Session::isSameSession(const Session &other) const
{
    return sameText(filecode(), other.filecode()) && sameDate(sampledate(), other.sampledate())
        && sameDate(starttime(), other.starttime());
}

Status Session::validateFilelocation(QString &value)
{
    // Null and empty input both become null, which the setter stores as nil.
    if (value.isEmpty()) {
        value = QString();
        return {};
    }
    // A session's location is the folder of its recordings: a file there cannot be one.
    if (!QDir::isAbsolutePath(value) || QFileInfo(value).isFile())
        return Error(QStringLiteral("Not a valid file path"), InvalidFilePathError);
    // Runs only after the checks, so a refused value is returned exactly as given.
    value = QDir::cleanPath(value);
    return {};
}

void Session::setSampledate(const QDateTime &v)
{
    setDateValue(QStringLiteral("sampledate"), v);
    // Runs after the write so the moon phase follows the new date; an invalid date clears it to
    // nil.
    updateMoonPhase();
}

void Session::updateMoonPhase()
{
    SessionDetails *details = myDetails();
    const QDateTime date = sampledate();
    // A session without details, or an environment without a moon calculator, keeps its old moon
    // value.
    if (!details || !environment().moonPhase)
        return;
    details->setMoon(date.isValid() ? std::optional<float>(environment().moonPhase(date))
                                    : std::nullopt);
}

void Session::setAttributeValue(const QString &key, const QVariant &value)
{
    // These keys have setters with side effects, so a key-based edit must reach them; an invalid
    // value becomes a null date or text.
    if (key == QLatin1String("sampledate"))
        setSampledate(value.toDateTime());
    else if (key == QLatin1String("projectID"))
        setProjectID(value.isValid() ? value.toString() : QString());
    else if (key == QLatin1String("filelocation"))
        (void)setFilelocation(value.isValid() ? value.toString() : QString());
    else
        Record::setAttributeValue(key, value);
}

SessionDetails *Session::myDetails() const
{
    return dynamic_cast<SessionDetails *>(toOne(QStringLiteral("myDetails")));
}

void Session::setMyDetails(SessionDetails *details)
{
    setToOne(QStringLiteral("myDetails"), details);
}

Location *Session::myLocation() const
{
    return dynamic_cast<Location *>(toOne(QStringLiteral("myLocation")));
}

void Session::setMyLocation(Location *location)
{
    setToOne(QStringLiteral("myLocation"), location);
}

QList<Recording *> Session::myRecordings() const
{
    return recordsOf<Recording>(toMany(QStringLiteral("myRecordings")));
}

QDateTime Session::changedate() const
{
    return dateValue(QStringLiteral("changedate"));
}

void Session::setChangedate(const QDateTime &v)
{
    setDateValue(QStringLiteral("changedate"), v);
}

QDateTime Session::creationdate() const
{
    return dateValue(QStringLiteral("creationdate"));
}

void Session::setCreationdate(const QDateTime &v)
{
    setDateValue(QStringLiteral("creationdate"), v);
}

QString Session::comment() const
{
    return stringValue(QStringLiteral("comment"));
}

void Session::setComment(const QString &v)
{
    setStringValue(QStringLiteral("comment"), v);
}

QString Session::editor() const
{
    return stringValue(QStringLiteral("editor"));
}

void Session::setEditor(const QString &v)
{
    setStringValue(QStringLiteral("editor"), v);
}

QString Session::filecode() const
{
    return stringValue(QStringLiteral("filecode"));
}

void Session::setFilecode(const QString &v)
{
    setStringValue(QStringLiteral("filecode"), v);
}

QString Session::filelocation() const
{
    return stringValue(QStringLiteral("filelocation"));
}

Status Session::setFilelocation(const QString &v)
{
    QString value = v;
    // The validated, cleaned `value` is stored, but the log shows the value as the caller gave it.
    if (Status s = validateFilelocation(value); !s) {
        qCWarning(lcModel).noquote()
            << QStringLiteral("Session “%1”: the folder “%2” was refused: %3")
                   .arg(filecode(), v, s.errorMessage());
        return s;
    }
    setStringValue(QStringLiteral("filelocation"), value);
    return {};
}

std::optional<qint64> Session::flagged() const
{
    return integerValue(QStringLiteral("flagged"));
}

void Session::setFlagged(std::optional<qint64> v)
{
    setIntegerValue(QStringLiteral("flagged"), v);
}

std::optional<bool> Session::inActivityDB() const
{
    return boolValue(QStringLiteral("inActivityDB"));
}

void Session::setInActivityDB(std::optional<bool> v)
{
    setBoolValue(QStringLiteral("inActivityDB"), v);
}

QString Session::project() const
{
    return stringValue(QStringLiteral("project"));
}

void Session::setProject(const QString &v)
{
    setStringValue(QStringLiteral("project"), v);
}

QString Session::projectID() const
{
    return stringValue(QStringLiteral("projectID"));
}

void Session::setProjectID(const QString &v)
{
    setStringValue(QStringLiteral("projectID"), v);
    // Runs after the write so the look-up reads the new identifier; this derivation is tracked, so
    // it is saved and undone with the edit.
    deriveProject(Derivation::Tracked);
}

std::optional<qint64> Session::recordingsCount() const
{
    return integerValue(QStringLiteral("recordingsCount"));
}

void Session::setRecordingsCount(std::optional<qint64> v)
{
    setIntegerValue(QStringLiteral("recordingsCount"), v);
}

QDateTime Session::sampledate() const
{
    return dateValue(QStringLiteral("sampledate"));
}

std::optional<double> Session::sampleDuration() const
{
    return doubleValue(QStringLiteral("sampleDuration"));
}

void Session::setSampleDuration(std::optional<double> v)
{
    setDoubleValue(QStringLiteral("sampleDuration"), v);
}

std::optional<qint64> Session::sessionType() const
{
    return integerValue(QStringLiteral("sessionType"));
}

void Session::setSessionType(std::optional<qint64> v)
{
    setIntegerValue(QStringLiteral("sessionType"), v);
}

QDateTime Session::starttime() const
{
    return dateValue(QStringLiteral("starttime"));
}

void Session::setStarttime(const QDateTime &v)
{
    setDateValue(QStringLiteral("starttime"), v);
}

QDateTime Session::stoptime() const
{
    return dateValue(QStringLiteral("stoptime"));
}

void Session::setStoptime(const QDateTime &v)
{
    setDateValue(QStringLiteral("stoptime"), v);
}

} // namespace tessivar
