/*
 * Finds the recorders' microphone test recordings in the selected sessions' folders, measures the
 * level of a fixed sample window in each, and prepares the levels for a chart over the session
 * dates. gather() copies each session's date and folder and sorts them by date. evaluate() first
 * lists every folder, then measures the files one at a time, checking the cancellation token
 * before each folder and each file. The chart helpers take the entries and give x in seconds from
 * the first entry's date, an axis whose ticks depend on the entry count, labels and tolerance
 * bands.
 */
#include "analyses/mictest/MicTestEvaluation.h"

#include "base/Log.h"
#include "export/ExportFormat.h"
#include "model/Session.h"
#include "sound/EVSoundContainerLight.h"
#include "sound/SampleWindow.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace tessivar::MicTestEvaluation {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("MicTestEvaluation", text);
}

// The folder's own files whose names begin with the prefix, by name; a folder that cannot
// be listed is logged and gives none.
QStringList testRecordings(const QString &folder)
{
    namespace fs = std::filesystem;
    QStringList found;
    std::error_code error;
    // The error_code forms keep listing failures from throwing; an error at opening or at any step
    // ends the loop, keeping the files found so far.
    fs::directory_iterator it(fs::path(QFile::encodeName(folder).toStdString()), error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const QString name = QFile::decodeName(it->path().filename().string().c_str());
        std::error_code typeError;
        // A file whose type cannot be read gives false here and is kept.
        if (!name.startsWith(NamePrefix) || it->is_directory(typeError))
            continue;
        found.append(QFile::decodeName(it->path().string().c_str()));
    }
    if (error)
        qCWarning(lcApp).noquote() << "Error! The folder" << folder
                                   << "could not be listed:"
                                   << QString::fromLocal8Bit(error.message().c_str());
    found.sort();
    return found;
}

} // namespace

QList<MicTestSession> gather(const QList<Session *> &sessions)
{
    QList<MicTestSession> out;
    for (const Session *session : sessions) {
        if (!session || session->isDeleted())
            continue;
        out.append({session->sampledate(),
                    session->fileLocationInvalid() ? QString() : session->filelocation()});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const MicTestSession &a, const MicTestSession &b) {
                         return a.sampledate < b.sampledate;
                     });
    return out;
}

Result<float> levelOf(const QString &path)
{
    const auto window = SampleWindow::read(path, FirstSample, SampleCount);
    if (!window)
        return window.error();
    return EVSoundContainerLight::RMSforSamples(window->data(), std::int64_t(window->size()));
}

MicTestRun evaluate(const QList<MicTestSession> &sessions, const CancellationToken &token,
                    const std::function<void(double)> &progress)
{
    // Listing all folders first gives the file count that the progress share is taken over.
    QList<QPair<const MicTestSession *, QString>> files;
    for (const MicTestSession &session : sessions) {
        if (token.isCancelled())
            return {};
        if (session.folder.isEmpty())
            continue;
        for (const QString &path : testRecordings(session.folder))
            files.append({&session, path});
    }
    MicTestRun run;
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (token.isCancelled())
            return {};
        const auto level = levelOf(files[i].second);
        // A failed measurement is kept with its reason and does not stop the run.
        if (level)
            run.entries.append({files[i].first->sampledate, *level, files[i].second});
        else
            run.skipped.append(level.errorMessage());
        if (progress)
            progress(double(i + 1) / double(files.size()));
    }
    return run;
}

QList<QPointF> points(const QList<MicTestEntry> &entries)
{
    QList<QPointF> out;
    if (entries.isEmpty())
        return out;
    const QDateTime first = entries.first().sampledate;
    for (const MicTestEntry &e : entries)
        out.append({double(first.secsTo(e.sampledate)), double(e.rms)});
    return out;
}

MicTestAxis axis(const QList<MicTestEntry> &entries)
{
    MicTestAxis a;
    const qsizetype n = entries.size();
    const double span =
        n > 0 ? double(entries.first().sampledate.secsTo(entries.last().sampledate)) : 0;
    // Six hours of margin before the first and after the last night.
    a.location = -21600;
    // Twelve hours of length cover the margins at both ends.
    a.length = span + 43200;
    if (n <= 20) {
        a.major = 86400;
        a.minorTicks = 0;
    } else if (n <= 40) {
        a.major = 172800;
        a.minorTicks = 1;
    } else if (n <= 60) {
        a.major = 604800;
        a.minorTicks = 6;
    } else {
        // Above 60 entries there is a major tick every n / 27 days with daily minor ticks: 81
        // entries give 3 days with 2 minor ticks.
        const int days = int(n / 27);
        a.major = days * 86400.0;
        a.minorTicks = days - 1;
        a.labelsTurned = true;
    }
    return a;
}

QString axisTitle(const QList<MicTestEntry> &entries, const QLocale &locale,
                  const QTimeZone &zone)
{
    if (entries.isEmpty())
        return {};
    return tr("Sampling from %1 to %2")
        .arg(ExportFormat::mediumDate(entries.first().sampledate, locale, zone),
             ExportFormat::mediumDate(entries.last().sampledate, locale, zone));
}

QString dayLabel(double seconds, const QDateTime &reference, const QTimeZone &zone)
{
    return reference.addSecs(qint64(std::llround(seconds)))
        .toTimeZone(zone)
        .toString(QStringLiteral("dd.MM."));
}

QString percentLabel(double value, const QLocale &locale)
{
    // Rounds to a whole percent: 0.125 gives qRound(12.5) = 13.
    return locale.toString(qRound(value * 100)) + locale.percent();
}

MicTestBands bands(double level)
{
    // In field order outer low, outer high, inner low, inner high; a level of 0.2 gives 0.1 to 0.3
    // and 0.142 to 0.258.
    return {0.5 * level, 1.5 * level, 0.71 * level, 1.29 * level};
}

} // namespace tessivar::MicTestEvaluation
