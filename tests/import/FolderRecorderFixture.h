#pragma once

// Recorder folders made up on the spot: one XML description per recording beside its
// sound file, and the card log beside the folders.
#include <QDir>
#include <QFile>
#include <QString>

#include <optional>

namespace tessivar::test {

struct FixtureRecording {
    QString name;                       // base name: <name>.xml and <name>.wav
    std::optional<QString> dateTime;    // "dd.MM.yyyy HH:mm:ss"
    QString samplerate = QStringLiteral("312500");
    std::optional<QString> temperature;
    // Written inside <GPS>: e.g. "<Valid>yes</Valid><Position>47.1 8.2</Position>".
    std::optional<QString> gps;
    qint64 soundBytes = 625000;         // 1 s at the default rate; -1: no sound file
};

inline bool writeFixtureFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(bytes) == bytes.size();
}

inline QByteArray recordingXml(const FixtureRecording &r)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BatRecord>\n";
    xml += "  <Filename>" + (r.name + QStringLiteral(".wav")).toUtf8() + "</Filename>\n";
    if (r.dateTime)
        xml += "  <DateTime>" + r.dateTime->toUtf8() + "</DateTime>\n";
    if (!r.samplerate.isNull())
        xml += "  <Samplerate>" + r.samplerate.toUtf8() + "</Samplerate>\n";
    if (r.temperature)
        xml += "  <Temperature>" + r.temperature->toUtf8() + "</Temperature>\n";
    if (r.gps)
        xml += "  <GPS>" + r.gps->toUtf8() + "</GPS>\n";
    xml += "</BatRecord>\n";
    return xml;
}

// Writes the folder `path` (made if needed) with the recordings.
inline bool writeRecorderFolder(const QString &path, const QList<FixtureRecording> &recordings)
{
    if (!QDir().mkpath(path))
        return false;
    const QDir dir(path);
    for (const FixtureRecording &r : recordings) {
        if (!writeFixtureFile(dir.filePath(r.name + QStringLiteral(".xml")), recordingXml(r)))
            return false;
        if (r.soundBytes >= 0
            && !writeFixtureFile(dir.filePath(r.name + QStringLiteral(".wav")),
                                 QByteArray(r.soundBytes, '\0')))
            return false;
    }
    return true;
}

} // namespace tessivar::test
