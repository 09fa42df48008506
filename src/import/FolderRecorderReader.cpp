/*
 * Reads the folders of the second recorder kind and the card's log. readFolder lists a folder,
 * sorts the names with a case-insensitive collator and passes each ".xml" file to
 * readRecordingXml, which streams the XML once and keeps the text of the first element of each
 * wanted name. The first accepted file's "DateTime" and the last one's "DateTime" and "Samplerate"
 * become the folder's session values. readLog loads the log and splitLines breaks it into lines.
 * scanLog then picks the start and end lines and dates them through findDate and parseDate;
 * planSession takes the reading and these lines.
 */
#include "import/FolderRecorderReader.h"

#include "base/TextCodec.h"
#include "import/ImportLog.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>

namespace tessivar::FolderRecorder {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("FolderRecorder", text);
}

// The string value of the first element of one name, collected while the reader walks
// the document: all text below the element, in document order.
struct Capture {
    QString name;
    // Depth of the element's start tag, with the document element at 1; once set it never goes
    // back to -1, so a later element of the same name never restarts the capture.
    qsizetype depth = -1;  // -1: not yet begun
    QString text;
    // Set at the matching end tag; a capture that began but never closed gives no value.
    bool done = false;

    bool active() const { return depth >= 0 && !done; }
};

} // namespace

Result<std::optional<RecordingXml>> readRecordingXml(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error(tr("The file %1 could not be read: %2").arg(path, file.errorString()));
    // One byte past the limit is read so that an oversized file shows without reading all of it; a
    // file of exactly MaxXmlBytes passes.
    const QByteArray bytes = file.read(MaxXmlBytes + 1);
    if (bytes.size() > MaxXmlBytes)
        return Error(tr("The file %1 is larger than 1 MB; recording descriptions are small.")
                         .arg(path));
    auto text = TextCodec::decodeDetected(bytes, path);
    if (!text)
        return text.error();

    Capture filename{QStringLiteral("Filename")};
    Capture dateTime{QStringLiteral("DateTime")};
    Capture samplerate{QStringLiteral("Samplerate")};
    Capture temperature{QStringLiteral("Temperature")};
    Capture gps{QStringLiteral("GPS")};
    Capture position{QStringLiteral("Position")};
    // "Position" is in this list so it collects text and closes, but it is left out of the
    // start-tag loop below: it only begins as a direct child of an open "GPS".
    Capture *const captures[] = {&filename, &dateTime, &samplerate, &temperature, &gps,
                                 &position};
    // Direct child elements of "GPS" plus non-blank text runs directly inside it; for example
    // <GPS><Position>…</Position><Fix>…</Fix></GPS> gives 2 and <GPS>no fix</GPS> gives 1.
    int gpsChildren = 0;

    QXmlStreamReader xml(*text);
    qsizetype depth = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            // A document type may pull in outside entities; recording descriptions never
            // need one.
            return Error(tr("The file %1 declares a document type, which is refused.")
                             .arg(path));
        case QXmlStreamReader::StartElement: {
            // Raised before the checks, so `depth` is this element's own depth.
            ++depth;
            const QStringView name = xml.name();
            // At the "GPS" start tag itself gps.depth is still -1, so the element is not counted
            // as its own child.
            if (gps.active() && depth == gps.depth + 1) {
                ++gpsChildren;
                if (name == position.name && position.depth < 0)
                    position.depth = depth;
            }
            for (Capture *c : {&filename, &dateTime, &samplerate, &temperature, &gps})
                if (c->depth < 0 && name == c->name)
                    c->depth = depth;
            break;
        }
        case QXmlStreamReader::Characters:
            // Blank text between child tags is not counted.
            if (gps.active() && depth == gps.depth && !xml.isWhitespace())
                ++gpsChildren;
            // Text goes to every open capture, so "GPS" also collects the text of its "Position".
            for (Capture *c : captures)
                if (c->active())
                    c->text += xml.text();
            break;
        case QXmlStreamReader::EndElement:
            // Closes only captures begun at this depth; the depth drops after, so nested end tags
            // leave outer captures open.
            for (Capture *c : captures)
                if (c->active() && c->depth == depth)
                    c->done = true;
            --depth;
            break;
        default:
            break;
        }
    }
    // atEnd() also turns true on a parse error, so the error is checked only after the loop.
    if (xml.hasError())
        return Error(tr("The file %1 is not well-formed XML: %2 (line %3, column %4).")
                         .arg(path, xml.errorString())
                         .arg(xml.lineNumber())
                         .arg(xml.columnNumber()));
    // No "Filename": not a recording; readFolder skips it without listing it as a bad file.
    if (!filename.done)
        return std::optional<RecordingXml>();

    RecordingXml out;
    out.xmlPath = path;
    out.filename = filename.text;
    const auto valueOf = [](const Capture &c) {
        // A closed but empty element gives an empty string, not no value.
        return c.done ? std::optional<QString>(c.text) : std::nullopt;
    };
    out.dateTime = valueOf(dateTime);
    out.samplerate = valueOf(samplerate);
    out.temperature = valueOf(temperature);
    if (gps.done) {
        out.hasGps = true;
        // With two or more children but no closed "Position", neither positionParts nor gpsText is
        // set; only hasGps.
        if (gpsChildren >= 2) {
            // Split at every white space character: two blanks give an empty part, and the
            // position then has three parts and no coordinates.
            if (position.done)
                out.positionParts =
                    position.text.split(QRegularExpression(QStringLiteral("\\s")));
        } else {
            out.gpsText = gps.text;
        }
    }
    return std::optional<RecordingXml>(out);
}

FolderReading readFolder(const QString &folder, const QLocale &locale,
                         const std::function<bool()> &cancelled)
{
    FolderReading reading;
    reading.folder = folder;
    const QDir dir(folder);
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isReadable()) {
        reading.listingError = tr("The folder %1 could not be read.").arg(folder);
        return reading;
    }
    // Hidden files are listed too, so "._" metadata files must be filtered below.
    QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), [&collator](const QString &a, const QString &b) {
        return collator.compare(a, b) < 0;
    });
    for (const QString &name : std::as_const(names)) {
        // "._name.xml" holds another system's metadata of name.xml, never a recording.
        if (!name.endsWith(QLatin1String(".xml")) || name.startsWith(QLatin1String("._")))
            continue;
        // Asked only for XML files, just before each is read; what was read so far is returned.
        if (cancelled && cancelled())
            break;
        const QString path = dir.filePath(name);
        auto xml = readRecordingXml(path);
        if (!xml) {
            // A bad file changes neither the session values nor the recordings.
            reading.badFiles.append({path, xml.errorMessage()});
            continue;
        }
        if (!xml->has_value())
            continue;
        const RecordingXml &recording = **xml;
        if (!reading.sessionStart)
            reading.sessionStart = recording.dateTime.value_or(QString());
        // Overwritten by each accepted file, so the last one wins; it too becomes empty when that
        // file has no "DateTime".
        reading.sessionEnd = recording.dateTime.value_or(QString());
        reading.samplerate = recording.samplerate;
        reading.recordings.append(recording);
    }
    return reading;
}

std::optional<FoundDate> findDate(QStringView line, const QTimeZone &zone)
{
    // Day-first with dots, or ISO order with dashes; a time with or without seconds.
    static const QRegularExpression pattern(QStringLiteral(
        "(?<!\\d)(?:(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})|(\\d{4})-(\\d{1,2})-(\\d{1,2}))"
        ",?[ T]+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?(?!\\d)"));
    // The lookbehind keeps a match from starting inside a longer number; matches do not overlap,
    // and the first one giving a real date wins.
    auto matches = pattern.globalMatch(line);
    while (matches.hasNext()) {
        const QRegularExpressionMatch m = matches.next();
        // Group 1 is filled only by the dotted form; for example "24.06.2020 21:13" gives 24 June
        // 2020 at 21:13:00, seconds defaulting to 0.
        const bool dayFirst = m.capturedLength(1) > 0;
        const QDate day = dayFirst ? QDate(m.captured(3).toInt(), m.captured(2).toInt(),
                                           m.captured(1).toInt())
                                   : QDate(m.captured(4).toInt(), m.captured(5).toInt(),
                                           m.captured(6).toInt());
        const QTime clock(m.captured(7).toInt(), m.captured(8).toInt(),
                          m.capturedLength(9) > 0 ? m.captured(9).toInt() : 0);
        // An impossible date such as "31.02.2020 10:00" is passed over and the search goes on in
        // the same line.
        if (!day.isValid() || !clock.isValid())
            continue;
        return FoundDate{m.capturedStart(), m.capturedLength(), m.captured(),
                         QDateTime(day, clock, zone)};
    }
    return std::nullopt;
}

QDateTime parseDate(const QString &text, const QTimeZone &zone)
{
    // Only the exact DatePattern form parses; any other, such as ISO order with dashes, gives an
    // invalid value.
    const QDateTime local = QDateTime::fromString(text, DatePattern);
    if (!local.isValid())
        return {};
    // The wall-clock date and time are kept as read and labelled with `zone`, not converted into
    // it.
    return QDateTime(local.date(), local.time(), zone);
}

LogScan scanLog(const QStringList &lines, const QDateTime &reference, const QTimeZone &zone)
{
    LogScan scan;
    const auto noDate = [&scan] {
        ++scan.linesWithoutDate;
        // Each start or end line without a date is counted and warned about once.
        qCWarning(lcImport) << "NO DATE FOUND for recorder folder start! Error recovery needed!";
    };
    for (const QString &line : lines) {
        const bool startLine = line.endsWith(QLatin1String("record mode started"))
                               || line.endsWith(QLatin1String("wakeup"))
                               || line.contains(QLatin1String("Idle"));
        if (startLine) {
            const auto found = findDate(line, zone);
            if (!found) {
                noDate();
                continue;
            }
            // A start line dated after the first recording stops the scan, so the last start line
            // at or before it wins; its date is compared in `zone` through findDate's value.
            if (reference.isValid() && found->value > reference)
                break;
            scan.start = parseDate(found->text, zone);
            // Every accepted start line replaces the file code, e.g. a line beginning "ABCDEF"
            // gives "BLABCDEF".
            scan.filecode = FilecodePrefix + line.left(6);
            continue;
        }
        // End lines count only after a start was accepted, and each replaces the last end.
        const bool endLine = scan.start.isValid()
                             && (line.contains(QLatin1String("sleeping until"))
                                 || line.endsWith(QLatin1String("shutdown")));
        if (!endLine)
            continue;
        const auto found = findDate(line, zone);
        if (!found) {
            noDate();
            continue;
        }
        scan.end = parseDate(found->text, zone);
        // The end that passes the reference stays set when the scan stops.
        if (reference.isValid() && scan.end.isValid() && scan.end > reference)
            break;
    }
    return scan;
}

Result<std::optional<QString>> readLog(const QString &path)
{
    const QFileInfo info(path);
    // A missing log is no error: the session is then planned without one.
    if (!info.exists())
        return std::optional<QString>();
    // The size is checked again after reading, since the file may grow between the two steps.
    if (info.size() > MaxLogBytes)
        return Error(tr("The log %1 is larger than 16 MB and was not read.").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error(tr("The log %1 could not be read: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.read(MaxLogBytes + 1);
    if (bytes.size() > MaxLogBytes)
        return Error(tr("The log %1 is larger than 16 MB and was not read.").arg(path));
    auto text = TextCodec::decodeDetected(bytes, path);
    if (!text)
        text = TextCodec::decode(bytes, TextEncoding::MacRoman, path);
    if (!text)
        return text.error();
    return std::optional<QString>(*text);
}

QStringList splitLines(const QString &text)
{
    QString normal = text;
    // "\r\n" is replaced first so it gives one line end, not two; "a\r\nb\rc" gives "a", "b", "c",
    // and a trailing line end gives a last empty line.
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return normal.split(QLatin1Char('\n'));
}

} // namespace tessivar::FolderRecorder
