/*
 * Turns one folder's reading and the log's lines into a session plan. The start and end come from
 * the log scan, else from the first and last recordings' "DateTime", and a start still missing
 * becomes the present moment, flagged as incorrect. Each recording gets its temperature,
 * coordinates, a length worked out from its sound file's size and the sample rate, and a time from
 * its XML or else from the file's dates.
 */
#include "import/FolderRecorderSession.h"

#include "base/LeadingInteger.h"

#include <QDir>
#include <QFileInfo>

namespace tessivar::FolderRecorder {

namespace {

// Both parts as decimal numbers, or nothing.
bool coordinates(const QStringList &parts, QString &latitude, QString &longitude)
{
    // Exactly two parts; one left empty by a double blank gives three and fails.
    if (parts.size() != 2)
        return false;
    bool latOk = false;
    bool lonOk = false;
    const double lat = parts.at(0).toDouble(&latOk);
    const double lon = parts.at(1).toDouble(&lonOk);
    if (!latOk || !lonOk)
        return false;
    // Rewritten with twelve significant digits; on failure both outputs stay empty.
    latitude = QString::number(lat, 'g', 12);
    longitude = QString::number(lon, 'g', 12);
    return true;
}

} // namespace

FolderSessionPlan planSession(const FolderReading &reading, const QStringList &logLines,
                              const QTimeZone &zone, const QDateTime &now)
{
    FolderSessionPlan plan;
    plan.folder = reading.folder;
    plan.badFiles = reading.badFiles;
    plan.listingError = reading.listingError;

    // An absent or empty first "DateTime" makes the reference invalid, so scanLog then accepts
    // every start line.
    const QDateTime reference = parseDate(reading.sessionStart.value_or(QString()), zone);
    const QDateTime xmlEnd = parseDate(reading.sessionEnd.value_or(QString()), zone);
    LogScan scan;
    if (!logLines.isEmpty())
        scan = scanLog(logLines, reference, zone);
    plan.filecode = scan.filecode;
    plan.start = scan.start.isValid() ? scan.start : reference;
    plan.end = scan.end.isValid() ? scan.end : xmlEnd;
    if (!plan.start.isValid()) {
        plan.start = now.toTimeZone(zone);
        plan.incorrectDate = true;
    }
    // Noon of the start's calendar day in `zone`.
    plan.sampledate = QDateTime(plan.start.toTimeZone(zone).date(), QTime(12, 0), zone);
    // Integer division truncates toward zero: +5:30 gives 5, -3:30 gives -3.
    plan.timeZone = QString::number(zone.offsetFromUtc(now) / 3600);
    if (reading.samplerate)
        plan.samplerate = leadingInteger(*reading.samplerate);

    const qint64 rate = plan.samplerate.value_or(0);
    const QDir folder(reading.folder);
    plan.recordings.reserve(reading.recordings.size());
    for (const RecordingXml &xml : reading.recordings) {
        FolderRecordingPlan recording;
        recording.filename = xml.filename;
        if (xml.temperature)
            recording.temperature = float(leadingInteger(*xml.temperature));
        coordinates(xml.positionParts, recording.latitude, recording.longitude);
        const QFileInfo sound(folder.filePath(xml.filename));
        const qint64 bytes = sound.isFile() ? sound.size() : 0;
        // Without a sample rate the length is unknown; 0 says so and the run counts it.
        if (rate > 0)
            recording.length = float(double(bytes) / (2.0 * double(rate)));
        else
            ++plan.recordingsWithoutRate;
        if (xml.dateTime)
            recording.recordingTime = parseDate(*xml.dateTime, zone);
        if (!recording.recordingTime.isValid() && sound.isFile()) {
            // With no usable "DateTime" the file's birth time is used, else its last change.
            const QDateTime born = sound.birthTime();
            recording.recordingTime = (born.isValid() ? born : sound.lastModified())
                                          .toTimeZone(zone);
        }
        plan.recordings.append(recording);
    }
    return plan;
}

} // namespace tessivar::FolderRecorder
