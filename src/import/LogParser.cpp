#include "import/LogParser.h"

#include "import/LogFields.h"
#include "import/RecorderSettings.h"
#include "import/TemperatureInterpolation.h"

#include <QCoreApplication>

namespace tessivar {

namespace {

using LogFields::field;
using LogFields::split;

const QLatin1String AutoOn("Auto on");
const QLatin1String TimerOn("Timer on");
const QLatin1String MicrophoneTest("Microphone-test-record");
const QLatin1String TslResult("TSL-Result");
const QLatin1String SmsSent("SMS sent at");
const QLatin1String Battery("Battery");
const QLatin1String NotEnough("Not enough");
const QLatin1String ExternalBatteryLow("External battery low");
const QLatin1String WriteError("Write error");
const QLatin1String GsmModel("GSM-Echovane SW");
const QLatin1String ReplaceCard("Please replace card!");

// A line longer than this right after a body line is garbage from a damaged card.
constexpr qsizetype MaxLineAfterBodyLine = 100;

bool isHeader(const QString &line)
{
    return line.startsWith(AutoOn) || line.startsWith(TimerOn);
}

QString tr(const char *text)
{
    return QCoreApplication::translate("LogParser", text);
}

// What tells the three newer generations apart (the old one has its own parser).
struct Rules {
    bool gsmModelLine = false;      // the GSM model line makes six-field headers ROZ
    bool tslResultLines = false;    // "TSL-Result" lines are skipped after a test
    bool sBodyLines = false;        // "S\t" body lines exist
    bool oneFieldStatusLines = false;
    bool allEndRows = false;        // one-field battery and SMS end lines
    QLatin1String testInBody;
    QLatin1String testElsewhere;
};

const Rules Rules400{true, true, true, true, true, QLatin1String("TESTSIGNAL_ON"),
                     QLatin1String("TESTSIGNAL_OFF")};
const Rules Rules307{false, false, false, true, true, QLatin1String("TESTSIGNAL_ON"),
                     QLatin1String("TESTSIGNAL_OFF")};
const Rules Rules3{false, false, false, false, false, QLatin1String("TESTSIGNAL"),
                   QLatin1String("TESTSIGNAL")};

class NewLogParser {
public:
    NewLogParser(const LogLines &lines, const Rules &rules, const QTimeZone &zone)
        : m_lines(lines), m_rules(rules), m_zone(zone)
    {
    }

    ParsedLog run();

private:
    // The next line, or null at the end. Every line read is checked for the recorder's
    // card warning, wherever it stands.
    const QString *next()
    {
        if (m_pos >= m_lines.lines.size())
            return nullptr;
        const QString *line = &m_lines.lines.at(m_pos++);
        if (line->endsWith(ReplaceCard))
            m_cardWriteError = true;
        return line;
    }
    // The next line of the current session: null at the end of the file and before a
    // session header, which is left for the outer loop, so that no session swallows
    // another. Zero bytes on the way damage the session; lines they cut off are passed
    // over (and counted in m_cutPassed).
    const QString *nextInSession()
    {
        for (;;) {
            if (m_pos < m_lines.lines.size() && m_lines.followsZeros(m_pos))
                noteDamage(tr("zero bytes stand before line %1").arg(m_lines.numberAt(m_pos)));
            if (atHeader())
                return nullptr;
            const QString *line = next();
            if (!line || !m_lines.isCut(m_pos - 1))
                return line;
            ++m_cutPassed;
            ++m_result.damagedLines;
            noteDamage(tr("line %1 is cut off by zero bytes").arg(lastLineNumber()));
        }
    }
    // The first damage of the session being read is the one named.
    void noteDamage(const QString &why)
    {
        if (m_damage.isEmpty())
            m_damage = why;
    }
    // Damage outside any session: counted and named, no session changed.
    void logDamage(const QString &why)
    {
        ++m_result.damagedLines;
        m_corrupted = true;
        m_details.append(why);
    }
    // Appends a recording whose line names a plain file; any other name is passed over as
    // a damaged line.
    bool acceptRecording(SessionImportRecord &session, RecordingImportRecord recording,
                         int lineNumber);
    bool atHeader() const
    {
        return m_pos < m_lines.lines.size() && isHeader(m_lines.lines.at(m_pos));
    }
    int lastLineNumber() const { return m_lines.numberAt(m_pos - 1); }

    void readSession(const QString &header);
    void outerMicrophoneTest();
    bool isBodyLine(const QString &line) const;
    bool isStatusLine(qsizetype fields) const
    {
        return fields == 3 || (fields == 1 && m_rules.oneFieldStatusLines);
    }
    void countSms(const QString &line);
    void corrupt(SessionImportRecord &session, const QString &why);
    void setEndFromLastEntry(SessionImportRecord &session, bool withTemperatures,
                             bool fallBackToStart);
    void finish();

    const LogLines &m_lines;
    const Rules &m_rules;
    const QTimeZone &m_zone;
    qsizetype m_pos = 0;
    ParsedLog m_result;
    int m_gsmMode = 0;
    int m_smsSum = 0;
    int m_smsCount = 0;
    bool m_corrupted = false;
    bool m_cardWriteError = false;
    int m_sessionLine = 0;
    QStringList m_details;
    QString m_damage;   // why the session being read is damaged; empty: it is not
    int m_cutPassed = 0;
};

LogParseError corruptionError()
{
    LogParseError error;
    error.description =
        tr("The logfile was partially corrupted. Sessions with problems will be indicated.");
    error.recoverySuggestion =
        tr("Due to a logfile corruption not all files may have been copied to disk and/or "
           "added to their session. Please check manually for missing files. If this happens "
           "repeatedly your SDHC card may be damaged.");
    return error;
}

QString refusedNameText(const QString &name, int lineNumber)
{
    return tr("line %1 names the file “%2”, which holds a path separator or a "
              "parent step")
        .arg(lineNumber)
        .arg(name);
}

ParsedLog NewLogParser::run()
{
    while (const QString *line = next()) {
        // A line cut off by zero bytes between sessions is passed over; a cut header
        // still opens its session, which is then damaged.
        if (m_lines.isCut(m_pos - 1) && !isHeader(*line)) {
            logDamage(tr("Line %1 is cut off by zero bytes").arg(lastLineNumber()));
            continue;
        }
        if (m_rules.gsmModelLine && line->endsWith(GsmModel))
            m_gsmMode = RecordingMode::WindTurbine;
        if (line->startsWith(MicrophoneTest)) {
            // The test's recording line belongs to the session read last; a header in
            // its place is a session of its own.
            line = next();
            if (!line)
                break;
            if (m_lines.isCut(m_pos - 1) && !isHeader(*line)) {
                logDamage(tr("Line %1 is cut off by zero bytes").arg(lastLineNumber()));
                continue;
            }
            if (!isHeader(*line) && split(*line).size() == 5 && !m_result.sessions.isEmpty()) {
                const auto f = split(*line);
                const QString name = field(f, 4);
                if (LogFields::isPlainFileName(name))
                    m_result.sessions.last().recordings.append(
                        {name, field(f, 2), field(f, 3), m_rules.testElsewhere, {}});
                else
                    logDamage(tr("Line %1: the microphone test's file “%2” holds a "
                                 "path separator or a parent step")
                                  .arg(lastLineNumber())
                                  .arg(name));
            }
        }
        if (m_rules.tslResultLines && line->startsWith(TslResult)) {
            line = next();
            if (!line)
                break;
        }
        if (line->startsWith(SmsSent))
            countSms(*line);
        if (isHeader(*line))
            readSession(*line);
    }
    finish();
    return std::move(m_result);
}

bool NewLogParser::isBodyLine(const QString &line) const
{
    if (line.size() >= 2 && line.at(1) == u'\t') {
        const QChar c = line.at(0);
        if (c == u'A' || c == u'T' || c == u'C' || (c == u'S' && m_rules.sBodyLines))
            return true;
    }
    return line.startsWith(WriteError) || line.startsWith(ExternalBatteryLow);
}

void NewLogParser::countSms(const QString &line)
{
    const QStringList words = line.split(u' ');
    m_smsSum += (words.size() >= 4 ? LogFields::intValue(words.at(3)) : 0) + 1;
    ++m_smsCount;
    m_result.isWithSMS = true;
}

void NewLogParser::readSession(const QString &header)
{
    m_sessionLine = lastLineNumber();
    const auto f = split(header);
    m_result.sessions.append(SessionImportRecord());
    SessionImportRecord &session = m_result.sessions.last();
    session.startdate = field(f, 2);
    session.starttime = field(f, 3);
    session.filecode = field(f, 4);
    session.settings = settingsDictFromString(field(f, 5));
    int base = header.startsWith(AutoOn) ? RecordingMode::Automatic : RecordingMode::Timer;
    if (f.size() == 6) {
        if (f.at(5).startsWith(QLatin1String("ROZ")))
            base = RecordingMode::WindTurbine;
        else if (f.at(5).startsWith(QLatin1String("WBX")))
            base = RecordingMode::Box;
        else if (m_gsmMode != 0)
            base = m_gsmMode;
    }
    session.recmode = base;
    session.temperatures = QList<TemperatureReading>();
    QList<TemperatureReading> &temperatures = *session.temperatures;

    bool problem = false;     // type 99 without corrupting the log
    bool lowBattery = false;  // an "External battery low" status line
    // Why the session is damaged (m_damage); it is still read to its end, keeping its
    // recordings.
    m_damage.clear();
    if (m_lines.isCut(m_pos - 1)) {
        ++m_result.damagedLines;
        noteDamage(tr("its header is cut off by zero bytes"));
    }
    if (f.size() < 5)
        noteDamage(tr("the session header has %1 fields instead of 5").arg(f.size()));

    // A microphone test: its recording line follows, then perhaps its result line.
    const auto readTest = [&](QLatin1String length) -> const QString * {
        const int cutBefore = m_cutPassed;
        const QString *m = nextInSession();
        // The test's own line was lost to zero bytes: what follows is no part of it.
        if (m_cutPassed != cutBefore)
            return m;
        if (m && split(*m).size() > 3) {
            const auto mf = split(*m);
            acceptRecording(session, {field(mf, 4), field(mf, 2), field(mf, 3), length, {}},
                            lastLineNumber());
        } else {
            problem = true;
            setEndFromLastEntry(session, false, true);
        }
        const QString *after = nextInSession();
        if (m_rules.tslResultLines && after && after->startsWith(TslResult))
            after = nextInSession();
        return after;
    };

    // The body: every line goes through the same test.
    const QString *b = nextInSession();
    bool afterBodyLine = false;
    while (b) {
        if (afterBodyLine && b->size() > MaxLineAfterBodyLine) {
            corrupt(session, tr("line %1 is longer than %2 characters")
                                 .arg(lastLineNumber())
                                 .arg(MaxLineAfterBodyLine));
            return;
        }
        if (b->startsWith(MicrophoneTest)) {
            b = readTest(m_rules.testInBody);
            afterBodyLine = true;
            continue;
        }
        if (!isBodyLine(*b))
            break;
        const auto g = split(*b);
        const int lineNumber = lastLineNumber();
        if (isStatusLine(g.size())) {
            if (b->startsWith(ExternalBatteryLow))
                lowBattery = true;
            else
                noteDamage(tr("line %1 reports a problem (%2)")
                               .arg(lineNumber)
                               .arg(g.first().toString()));
        } else if (g.size() == 4) {
            QString value = g.at(3).toString();
            value.remove(u' ');
            temperatures.append({field(g, 2), field(g, 3), LogFields::floatValue(value)});
        } else if (g.size() == 5) {
            acceptRecording(session, {field(g, 4), field(g, 2), field(g, 3), field(g, 5), {}},
                            lineNumber);
        } else {
            nextInSession();  // the line after a broken one is lost with it
            corrupt(session, tr("line %1 is a body line of %2 fields")
                                 .arg(lineNumber)
                                 .arg(g.size()));
            return;
        }
        b = nextInSession();
        afterBodyLine = true;
    }
    if (!b || !m_damage.isEmpty()) {
        corrupt(session, m_damage.isEmpty() ? tr("the session has no end line") : m_damage);
        return;
    }

    // The end: short lines are passed over. A one-field battery or SMS line passed over
    // just before the next session's header is the end line this session lacks.
    const QString *passedEnd = nullptr;
    while (b && split(*b).size() < 3 && !b->startsWith(MicrophoneTest)) {
        if (b->startsWith(Battery) || b->startsWith(SmsSent))
            passedEnd = b;
        b = nextInSession();
    }
    if (!b && atHeader() && m_rules.allEndRows)
        b = passedEnd;
    if (b && b->startsWith(MicrophoneTest))
        b = readTest(m_rules.testElsewhere);

    const bool batteryEnd = b && b->startsWith(Battery);
    const bool cardFull = b && b->startsWith(NotEnough);
    interpolateTemperatures(temperatures, session.recordings, m_zone);

    const auto h = b ? split(*b) : QList<QStringView>();
    if (batteryEnd && h.size() == 4) {
        session.enddate = field(h, 3);
        session.endtime = field(h, 4);
        if (session.endtime.size() <= 7)
            session.endtime.append(u'0');
    } else if (m_rules.allEndRows && batteryEnd && h.size() == 1) {
        setEndFromLastEntry(session, true, false);
    } else if (m_rules.allEndRows && b && b->startsWith(SmsSent)) {
        countSms(*b);
        setEndFromLastEntry(session, true, false);
    } else if (h.size() >= 3 && h.at(1).split(u'.').size() > 2) {
        session.enddate = field(h, 2);
        session.endtime = field(h, 3);
    } else {
        problem = true;
        setEndFromLastEntry(session, false, true);
    }

    if (!m_damage.isEmpty()) {
        // Damage met while reading the end: the logged end is no longer to be trusted.
        corrupt(session, m_damage);
    } else if (problem) {
        session.recmode = RecordingMode::Problem;
    } else if (cardFull) {
        session.recmode = base + RecordingMode::CardFullOffset;
    } else if (batteryEnd || lowBattery) {
        session.recmode = base + RecordingMode::BatteryOffset;
    }
}

bool NewLogParser::acceptRecording(SessionImportRecord &session,
                                   RecordingImportRecord recording, int lineNumber)
{
    if (LogFields::isPlainFileName(recording.filename)) {
        session.recordings.append(std::move(recording));
        return true;
    }
    ++m_result.damagedLines;
    noteDamage(refusedNameText(recording.filename, lineNumber));
    return false;
}

void NewLogParser::setEndFromLastEntry(SessionImportRecord &session, bool withTemperatures,
                                       bool fallBackToStart)
{
    if (!session.recordings.isEmpty()) {
        session.enddate = session.recordings.last().date;
        session.endtime = session.recordings.last().time;
    } else if (withTemperatures && session.temperatures && !session.temperatures->isEmpty()) {
        session.enddate = session.temperatures->last().date;
        session.endtime = session.temperatures->last().time;
    } else if (fallBackToStart) {
        session.enddate = session.startdate;
        session.endtime = session.starttime;
    }
}

void NewLogParser::corrupt(SessionImportRecord &session, const QString &why)
{
    session.recmode = RecordingMode::Problem;
    setEndFromLastEntry(session, false, true);
    m_corrupted = true;
    m_details.append(tr("Session of %1 (line %2): %3")
                         .arg(session.startText())
                         .arg(m_sessionLine)
                         .arg(why));
}

void NewLogParser::finish()
{
    m_result.averageSMSattempts = m_result.isWithSMS && m_smsCount > 0 ? m_smsSum / m_smsCount
                                                                       : 0;
    if (m_corrupted)
        m_result.error = corruptionError();
    if (m_cardWriteError) {
        if (m_result.error) {
            m_result.error->description =
                tr("%1. The echovane reported errors when writing to the card.")
                    .arg(m_result.error->description);
        } else {
            LogParseError error;
            error.description = tr("The echovane reported errors when writing to the card.");
            error.recoverySuggestion = tr(
                "The echovane reported defective sectors when writing to your card. You may "
                "already have data loss. It is recommended to not use this card anymore in the "
                "echovane.");
            m_result.error = error;
        }
    }
    if (m_result.error)
        m_result.error->details = m_details;
}

} // namespace

namespace LogParser {

ParsedLog extractSessionsFromLogfileFormat400(const LogLines &lines, const QTimeZone &zone)
{
    return NewLogParser(lines, Rules400, zone).run();
}

ParsedLog extractSessionsFromLogfileFormat307(const LogLines &lines, const QTimeZone &zone)
{
    return NewLogParser(lines, Rules307, zone).run();
}

ParsedLog extractSessionsFromLogfileFormat3(const LogLines &lines, const QTimeZone &zone)
{
    return NewLogParser(lines, Rules3, zone).run();
}

ParsedLog extractSessionsFromOldLogfileFormat(const LogLines &lines)
{
    ParsedLog result;
    QStringList details;
    const QStringList &all = lines.lines;
    const auto isEnd = [](const QString &line) {
        return line.startsWith(QLatin1String("Timer off"))
               || line.startsWith(QLatin1String("Auto off")) || line.startsWith(Battery)
               || line.startsWith(NotEnough);
    };
    qsizetype i = 0;
    while (i < all.size()) {
        const qsizetype headerIndex = i;
        const QString &header = all.at(i++);
        if (!isHeader(header)) {
            if (lines.isCut(headerIndex)) {
                ++result.damagedLines;
                details << tr("Line %1 is cut off by zero bytes")
                               .arg(lines.numberAt(headerIndex));
            }
            continue;
        }
        const auto f = split(header);
        result.sessions.append(SessionImportRecord());
        SessionImportRecord &session = result.sessions.last();
        session.startdate = field(f, 2);
        session.starttime = field(f, 3).left(8);
        session.filecode = QStringLiteral("Old Log without Filecode");
        session.settings = settingsDictFromString(OldLogSettings);
        const int base = header.startsWith(AutoOn) ? RecordingMode::Automatic
                                                   : RecordingMode::Timer;
        // Why the session is damaged; empty: it is not.
        QString damage;
        const auto noteDamage = [&damage](const QString &why) {
            if (damage.isEmpty())
                damage = why;
        };
        if (lines.isCut(headerIndex)) {
            ++result.damagedLines;
            noteDamage(tr("its header is cut off by zero bytes"));
        }

        // The body ends at an end line, a line of two characters, the end of the file or
        // the next session's header (which is left for the next turn).
        const QString *b = nullptr;
        while (i < all.size()) {
            const QString &line = all.at(i);
            if (lines.followsZeros(i))
                noteDamage(tr("zero bytes stand before line %1").arg(lines.numberAt(i)));
            if (isHeader(line))
                break;
            const int lineNumber = lines.numberAt(i);
            if (lines.isCut(i++)) {
                ++result.damagedLines;
                noteDamage(tr("line %1 is cut off by zero bytes").arg(lineNumber));
                continue;
            }
            if (line.size() <= 2 || isEnd(line)) {
                b = &line;
                break;
            }
            const auto g = split(line);
            // A line without the four fields of a recording names no file: passed over.
            if (g.size() < 5)
                continue;
            if (!LogFields::isPlainFileName(g.at(3))) {
                ++result.damagedLines;
                noteDamage(refusedNameText(field(g, 4), lineNumber));
                continue;
            }
            session.recordings.append({field(g, 4), field(g, 2), field(g, 3), field(g, 5), {}});
        }
        if (!session.recordings.isEmpty()) {
            const QStringList parts = session.recordings.first().filename.split(u'-');
            if (parts.size() >= 2)
                session.filecode = parts.at(1);
        }
        const bool noEnd = !b || b->size() <= 2 || !damage.isEmpty();
        if (noEnd)
            session.recmode = RecordingMode::Problem;
        else if (b->startsWith(Battery))
            session.recmode = base + RecordingMode::BatteryOffset;
        else if (b->startsWith(NotEnough))
            session.recmode = base + RecordingMode::CardFullOffset;
        else
            session.recmode = base;
        if (noEnd) {
            const bool any = !session.recordings.isEmpty();
            session.enddate = any ? session.recordings.last().date : session.startdate;
            session.endtime = any ? session.recordings.last().time : session.starttime;
        } else {
            const auto h = split(*b);
            session.enddate = field(h, 2);
            session.endtime = field(h, 3).left(8);
        }
        if (!damage.isEmpty())
            details << tr("Session of %1 (line %2): %3")
                           .arg(session.startText())
                           .arg(lines.numberAt(headerIndex))
                           .arg(damage);
    }
    // The oldest logs report nothing of their own; only damage found here is told.
    if (!details.isEmpty()) {
        result.error = corruptionError();
        result.error->details = details;
    }
    return result;
}

ParsedLog parse(LogGeneration generation, const LogLines &lines, const QTimeZone &zone)
{
    switch (generation) {
    case LogGeneration::Gen400: return extractSessionsFromLogfileFormat400(lines, zone);
    case LogGeneration::Gen307: return extractSessionsFromLogfileFormat307(lines, zone);
    case LogGeneration::Gen3: return extractSessionsFromLogfileFormat3(lines, zone);
    case LogGeneration::Old: break;
    }
    return extractSessionsFromOldLogfileFormat(lines);
}

} // namespace LogParser
} // namespace tessivar
