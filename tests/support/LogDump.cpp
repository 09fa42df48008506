// Reads one recorder log with the log reader and the parser of its generation and prints
// the session import records as JSON, so that logs can be checked from outside the test
// suite. Recording files are not looked for. A log that cannot be read prints the error
// and exits with 1.

#include "import/LogFileReader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace {

using namespace tessivar;

// A 32-bit float as the decimal it was written as (12.3, not 12.300000190734863).
double shortest(float value)
{
    return QString::number(value, 'g', 7).toDouble();
}

QJsonObject toJson(const SessionImportRecord &s)
{
    QJsonObject o;
    o.insert(QStringLiteral("startdate"), s.startdate);
    o.insert(QStringLiteral("starttime"), s.starttime);
    o.insert(QStringLiteral("enddate"), s.enddate.isNull() ? QJsonValue() : QJsonValue(s.enddate));
    o.insert(QStringLiteral("endtime"), s.endtime.isNull() ? QJsonValue() : QJsonValue(s.endtime));
    o.insert(QStringLiteral("filecode"),
             s.filecode.isNull() ? QJsonValue() : QJsonValue(s.filecode));
    o.insert(QStringLiteral("settings"),
             QJsonObject{{QStringLiteral("quality"), s.settings.quality},
                         {QStringLiteral("threshold"), s.settings.threshold},
                         {QStringLiteral("posttrigger"), s.settings.posttrigger},
                         {QStringLiteral("criticalfrequency"), s.settings.criticalfrequency}});
    o.insert(QStringLiteral("recmode"), s.recmode);
    if (s.temperatures) {
        QJsonArray temperatures;
        for (const TemperatureReading &t : *s.temperatures)
            temperatures.append(QJsonObject{{QStringLiteral("date"), t.date},
                                            {QStringLiteral("time"), t.time},
                                            {QStringLiteral("tempCelsius"),
                                             shortest(t.tempCelsius)}});
        o.insert(QStringLiteral("temperatures"), temperatures);
    }
    QJsonArray recordings;
    for (const RecordingImportRecord &r : s.recordings) {
        QJsonObject rec{{QStringLiteral("filename"), r.filename},
                        {QStringLiteral("date"), r.date},
                        {QStringLiteral("time"), r.time},
                        {QStringLiteral("length"), r.length}};
        if (r.temperature)
            rec.insert(QStringLiteral("temperature"), shortest(*r.temperature));
        recordings.append(rec);
    }
    o.insert(QStringLiteral("recordings"), recordings);
    return o;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        err << "usage: tessivar_logdump LOGFILE\n";
        return 2;
    }
    LogFileReader::Options options;
    options.checkFiles = false;
    auto analysis = LogFileReader::analyse(QFileInfo(args.at(1)).absoluteFilePath(), options);
    if (!analysis) {
        const QString title = LogFileReader::alertTitle(analysis.error());
        err << (title.isEmpty() ? QString() : title + QStringLiteral(": "))
            << analysis.errorMessage() << '\n';
        return 1;
    }
    QJsonObject root;
    root.insert(QStringLiteral("logfile"), analysis->file.path);
    root.insert(QStringLiteral("logVersion"), shortest(analysis->logfileVersion));
    root.insert(QStringLiteral("softwareVersion"), shortest(analysis->evVersion));
    root.insert(QStringLiteral("generation"), LogVersion::generationName(analysis->generation));
    root.insert(QStringLiteral("isWithSMS"), analysis->parsed.isWithSMS);
    root.insert(QStringLiteral("averageSMSattempts"), analysis->parsed.averageSMSattempts);
    root.insert(QStringLiteral("damagedLines"), analysis->parsed.damagedLines);
    QJsonArray sessions;
    for (const SessionImportRecord &s : analysis->parsed.sessions)
        sessions.append(toJson(s));
    root.insert(QStringLiteral("sessions"), sessions);
    if (const auto &e = analysis->parsed.error) {
        root.insert(
            QStringLiteral("error"),
            QJsonObject{{QStringLiteral("domain"), LogParseError::Domain},
                        {QStringLiteral("code"), LogParseError::Code},
                        {QStringLiteral("description"), e->description},
                        {QStringLiteral("recoverySuggestion"), e->recoverySuggestion},
                        {QStringLiteral("details"), QJsonArray::fromStringList(e->details)}});
    }
    out << QJsonDocument(root).toJson(QJsonDocument::Indented);
    return 0;
}
