#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cmath>
#include <functional>
#include <limits>

namespace tessivar {

class Recording;

// The enabling rules of a document's commands, by action name ("removeSession",
// "showRecordingsInMap", ...): the first matching rule decides. Every command is off
// while the version browser is shown; session commands need a selected session, recording
// commands a selected recording, and so on. Later parts add their commands with addRule;
// an action without a rule takes the toolkit's standard answer (enabled). A plain value;
// the document window keeps one and asks it in updateActions(). GUI thread.
class DocumentActions {
public:
    // What the rules look at, gathered by the window each time it updates its actions.
    struct State {
        bool browsingVersions = false;
        int selectedSessions = 0;
        int selectedRecordings = 0;
        bool hasInternet = false;
        // The largest absolute latitude and longitude of the selected recordings; a value
        // that is not a number counts as non-zero (NaN is kept).
        double largestLatitude = 0;
        double largestLongitude = 0;
        // The title of the "Open with" item ("No Open with" when there is no program).
        QString openWithTitle;
    };

    enum class Rule {
        Standard,             // enabled (the toolkit's document validation)
        Sessions,             // at least one session selected
        SessionsAndInternet,  // ... and the internet is reachable
        Recordings,           // at least one recording selected
        RecordingCoordinates, // the selected recordings have coordinates off zero
        OpenWith,             // a recording selected and a program to open it with
        TwoSessions,          // exactly two sessions selected
        Never                 // not available on this platform
    };
    using Predicate = std::function<bool(const State &state)>;

    // The document's own commands with their rules.
    DocumentActions();
    // The rules every document window starts from (the constructor's table).
    static const DocumentActions &standard();

    // Gives `action` a rule, replacing any it had; a predicate rule is asked after the
    // version-browser rule like the others.
    void addRule(const QString &action, Rule rule);
    void addRule(const QString &action, Predicate predicate);
    bool contains(const QString &action) const { return m_rules.contains(action); }
    Rule rule(const QString &action) const;
    QStringList actions() const { return m_rules.keys(); }

    bool isEnabled(const QString &action, const State &state) const;
    static bool isEnabled(Rule rule, const State &state);

    // The largest absolute latitude and longitude of `recordings` (0 without any, NaN when
    // a coordinate is not a number); empty coordinates count as 0.
    static void coordinateExtent(const QList<Recording *> &recordings, State &state);

    // "No Open with", localised: the "Open with" title when there is no program.
    static QString noOpenWithTitle();

private:
    struct Entry {
        Rule rule = Rule::Standard;
        Predicate predicate;
    };
    QHash<QString, Entry> m_rules;
};

} // namespace tessivar
