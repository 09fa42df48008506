#pragma once

#include "store/ObjectId.h"

#include <QList>
#include <QString>

#include <optional>

namespace tessivar {

// The recorder settings of one session as its log header gives them. `threshold` is the
// text "-%d dB" (the log writes the threshold without its sign); `posttrigger` is in ms and
// `criticalfrequency` in kHz.
struct RecorderSettings {
    int quality = 20;
    QString threshold = QStringLiteral("-36 dB");
    int posttrigger = 600;
    int criticalfrequency = 16;

    friend bool operator==(const RecorderSettings &, const RecorderSettings &) = default;
};

// One recording line of a session. Dates and times are the recorder's text ("dd.MM.yy",
// "HH:mm:ss"). `filename` is the name as logged until the card copy replaces it with the
// full path of the file the document registers. Microphone-test recordings carry a
// `length` beginning "TESTSIGNAL".
struct RecordingImportRecord {
    QString filename;
    QString date;
    QString time;
    QString length;
    // Degrees Celsius, interpolated from the session's readings; absent without readings
    // or when the recording's date or time cannot be read.
    std::optional<float> temperature;

    bool isTestSignal() const { return length.startsWith(QLatin1String("TESTSIGNAL")); }
    friend bool operator==(const RecordingImportRecord &,
                           const RecordingImportRecord &) = default;
};

// One temperature line of a session.
struct TemperatureReading {
    QString date;
    QString time;
    float tempCelsius = 0.0f;

    friend bool operator==(const TemperatureReading &, const TemperatureReading &) = default;
};

// Session types ("recmode"): a base mode plus the state of the session's end.
namespace RecordingMode {
constexpr int NotSet = -1;
constexpr int Automatic = 0;
constexpr int Timer = 3;
constexpr int WindTurbine = 6;   // "ROZ"
constexpr int Box = 9;           // "WBX"
constexpr int BatteryOffset = 1; // ended on a low battery
constexpr int CardFullOffset = 2;
constexpr int Problem = 99;      // damaged in the log or without a proper end
} // namespace RecordingMode

// One recorder session found in a log: what travels from the log reader through the
// import sheet and the card copy to the document, which makes a Session of it. The parser
// fills the first group of fields; the sheet and the card copy fill the rest. All dates
// and times are the recorder's text; they become dates only when the session is created.
// Plain value type; any thread.
struct SessionImportRecord {
    QString startdate;   // "dd.MM.yy"
    QString starttime;   // "HH:mm:ss"
    QString enddate;     // null when the log gives no end
    QString endtime;     // "HH:mm:ss" (a logged time of seven characters gets a "0")
    QString filecode;
    RecorderSettings settings;
    int recmode = RecordingMode::NotSet;
    QList<RecordingImportRecord> recordings;
    // Absent in logs of the oldest generation, which log no temperatures.
    std::optional<QList<TemperatureReading>> temperatures;

    // The user's choices and the card copy's results.
    bool importMe = false;
    QString filelocation;          // folder of the session's files after the copy
    ObjectId location;             // invalid: none chosen
    ObjectId project;              // a project Group; invalid: none chosen
    std::optional<int> flagged;    // flag colour index, 7 = no flag

    // The start as the log gives it, for messages ("01.05.19 20:00:00"); a header cut
    // short may give less.
    QString startText() const { return QString(startdate + u' ' + starttime).trimmed(); }

    friend bool operator==(const SessionImportRecord &, const SessionImportRecord &) = default;
};

} // namespace tessivar
