/*
 * Copies temperature readings between sessions through a pasteboard and spreads them over each
 * session's recordings. Copy gathers each selected session's archived readings under its short
 * locale date and writes them as one archived map. Paste reads the map back and gives each
 * selected session without readings the entry for its date. It then interpolates a temperature per
 * recording by time and stores the low and high. Paste goes ahead only once copy has set the
 * document's pasteboard flag.
 */
#include "operations/SessionTemperatures.h"

#include "base/Archive.h"
#include "import/TemperatureInterpolation.h"
#include "mainwindow/document/EVDocument.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "model/SessionDetails.h"
#include "operations/Pasteboards.h"
#include "services/UserInterfaceService.h"
#include "store/ObjectContext.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>

namespace tessivar::SessionTemperatures {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("SessionTemperatures", text);
}

void showAlert(const Services &services, const QString &title, const QString &text)
{
    // Without a UI service, alerts are dropped and the calling function carries on.
    if (!services.ui)
        return;
    Alert alert;
    alert.title = title;
    alert.text = text;
    alert.buttons = {tr("OK")};
    alert.window = services.window;
    services.ui->alert(alert);
}

void beep(const Services &services)
{
    if (services.beep)
        services.beep();
}

// The session's date as the locale writes it short; empty without a date.
QString dateKey(const Session &session)
{
    const QDateTime date = session.sampledate();
    if (!date.isValid())
        return {};
    const ModelEnvironment &environment = session.environment();
    // The date is taken in the session's own time zone and written in the locale's short format.
    // Copy and paste use this same text as the key.
    return environment.locale.toString(date.toTimeZone(environment.timeZone).date(),
                                       QLocale::ShortFormat);
}

QList<Session *> selectedSessions(EVDocument &document)
{
    QList<Session *> sessions;
    ObjectContext &context = *document.managedObjectContext();
    // Ids that resolve to no session are skipped.
    for (const ObjectId &id : document.selectedSessions())
        if (auto *session = dynamic_cast<Session *>(context.objectWithId(id)))
            sessions.append(session);
    return sessions;
}

} // namespace

void copySessionTemperatures(EVDocument &document, const Services &services)
{
    // The flag is set before anything is checked, so it holds even when this copy writes nothing.
    document.setMyPasteboard(true);
    QVariantMap readings;
    bool lacking = false;
    for (Session *session : selectedSessions(document)) {
        const SessionDetails *details = session->myDetails();
        const QByteArray record = details ? details->temperatureRec() : QByteArray();
        const QString key = dateKey(*session);
        // Without a date there is no key to paste by: like a session without readings.
        if (record.isEmpty() || key.isEmpty()) {
            lacking = true;
            continue;
        }
        // Two sessions on one date could not be told apart when pasting, so the whole copy stops
        // and nothing is written.
        if (readings.contains(key)) {
            showAlert(services, tr("Overlapping sessions"),
                      tr("Some sessions overlap have the same date. The date needs to be "
                         "unique for temperature copy and paste. Please change the session "
                         "selection and retry."));
            return;
        }
        readings.insert(key, record);
    }
    if (readings.isEmpty()) {
        showAlert(services, tr("Missing temperatures"),
                  tr("None of the selected sessions had temepratures stored."));
        return;
    }
    // Sessions that had readings are still copied; this alert only warns about the rest.
    if (lacking)
        showAlert(services, tr("Missing temperatures"),
                  tr("At least one session had no temperatures stored."));
    auto data = Archive::archive(readings, tr("the copied temperatures"));
    // If archiving fails or the pasteboard refuses the write, the copy only beeps.
    if (!data || !services.pasteboards->writeData(Pasteboards::TemperaturesPasteboard,
                                                  DataType, data.value(), services.owner))
        beep(services);
}

int pasteSessionTemperatures(EVDocument &document, const Services &services)
{
    const QList<Session *> sessions = selectedSessions(document);
    if (sessions.isEmpty()) {
        beep(services);
        return 0;
    }
    // Without the flag set by a copy, paste does nothing and does not beep.
    if (!document.myPasteboard())
        return 0;
    const QByteArray data =
        services.pasteboards->data(Pasteboards::TemperaturesPasteboard, DataType);
    auto dictionary = Archive::unarchive(data, tr("the copied temperatures"));
    if (data.isEmpty() || !dictionary || dictionary->typeId() != QMetaType::QVariantMap) {
        beep(services);
        return 0;
    }
    const QVariantMap byDate = dictionary->toMap();
    ObjectContext &context = *document.managedObjectContext();
    const bool undo = context.isUndoRegistrationEnabled();
    // Undo registration is off for the whole paste and is then set back to its earlier state. The
    // pasted readings, recording temperatures and bounds are therefore not recorded for undo.
    context.setUndoRegistrationEnabled(false);
    int pasted = 0;
    for (Session *session : sessions) {
        SessionDetails *details = session->myDetails();
        // Sessions that already hold readings are never overwritten.
        if (!details || !details->temperatureReadings().isEmpty())
            continue;
        const QString key = dateKey(*session);
        if (key.isEmpty() || !byDate.contains(key))
            continue;
        // Each date's entry is its own archive, so one that fails to read skips only that session.
        auto readings = Archive::unarchive(byDate.value(key).toByteArray(),
                                           tr("the copied temperatures of %1").arg(key));
        if (!readings)
            continue;
        const QVariantList list = readings->toList();
        if (!details->setTemperatureReadings(list))
            continue;
        QList<Recording *> recordings = session->myRecordings();
        // Recordings are sorted by time before interpolation; stable_sort keeps equal times in
        // their stored order.
        std::stable_sort(recordings.begin(), recordings.end(),
                         [](const Recording *a, const Recording *b) {
                             return a->recordingTime() < b->recordingTime();
                         });
        interpolateTemperatures(list, recordings);
        std::optional<float> low;
        std::optional<float> high;
        for (const QVariant &reading : list) {
            const float t = reading.toMap().value(QStringLiteral("tempCelsius")).toFloat();
            // value_or(t) makes the first reading both bounds: 12.5, 9.0 and 14.0 give low 9.0 and
            // high 14.0. An empty list leaves both unset, and a reading without tempCelsius reads
            // as 0.
            low = std::min(low.value_or(t), t);
            high = std::max(high.value_or(t), t);
        }
        details->setTempMax(high);
        details->setTempMin(low);
        ++pasted;
    }
    context.setUndoRegistrationEnabled(undo);
    return pasted;
}

void interpolateTemperatures(const QVariantList &readings, const QList<Recording *> &recordings)
{
    if (readings.isEmpty() || recordings.isEmpty())
        return;
    std::vector<TemperaturePoint> points;
    for (const QVariant &value : readings) {
        const QVariantMap reading = value.toMap();
        const QDateTime date = reading.value(QStringLiteral("date")).toDateTime();
        // Readings without a valid date are left out of the points.
        if (date.isValid())
            points.push_back(
                {date.toSecsSinceEpoch(),
                 reading.value(QStringLiteral("tempCelsius")).toFloat()});
    }
    std::vector<std::optional<qint64>> times;
    for (const Recording *recording : recordings) {
        const QDateTime time = recording->recordingTime();
        // There is one entry per recording, in the same order, and an invalid time becomes
        // nullopt. The results are read back by the same index.
        times.push_back(time.isValid() ? std::optional<qint64>(time.toSecsSinceEpoch())
                                       : std::nullopt);
    }
    const auto values = interpolateTemperatureValues(points, times);
    // Recordings that get no value keep the temperature they had.
    for (qsizetype i = 0; i < recordings.size(); ++i)
        if (values[size_t(i)])
            recordings[i]->setTemperature(values[size_t(i)]);
}

} // namespace tessivar::SessionTemperatures
