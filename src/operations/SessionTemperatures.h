#pragma once

#include <QList>
#include <QVariantList>

#include <functional>

class QObject;

namespace tessivar {

class EVDocument;
class PasteboardOwner;
class Pasteboards;
class Recording;
class UserInterfaceService;

// Copying the temperature readings of sessions and pasting them into sessions of the same
// dates that have none, through the "TemperaturesPasteboard" (readings keyed by the
// session's date in the locale's short format). GUI thread, on the document's context.
namespace SessionTemperatures {

inline const QString DataType = QStringLiteral("TemperatureDict");

struct Services {
    Pasteboards *pasteboards = nullptr;   // required
    PasteboardOwner *owner = nullptr;     // the copying document's
    UserInterfaceService *ui = nullptr;   // null: no alerts
    std::function<void()> beep;
    QObject *window = nullptr;            // carries the alerts
};

// Writes the readings of the selected sessions; alerts on duplicate dates and on sessions
// without readings (or without a date). Marks the document as owner of the pasteboards.
void copySessionTemperatures(EVDocument &document, const Services &services);
// Gives the selected sessions without readings those of their date, recomputes their
// recordings' temperatures and their minimum and maximum. Nothing goes to undo. Answers
// the number of sessions that received readings.
int pasteSessionTemperatures(EVDocument &document, const Services &services);

// Sets the temperature of every recording from `readings` ({"date", "tempCelsius"}, in
// time order), recordings in the order given; see interpolateTemperatureValues.
void interpolateTemperatures(const QVariantList &readings, const QList<Recording *> &recordings);

} // namespace SessionTemperatures
} // namespace tessivar
