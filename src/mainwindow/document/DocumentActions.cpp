/*
 * Holds the rule for each document action in a hash by action name. The constructor fills it from
 * fixed action lists, then from the child-window catalog for actions not yet listed. standard()
 * builds this table once, and both the window's action updates and the catalog's isEnabled ask it.
 * Rules read a State that the caller fills, with coordinateExtent filling the coordinate part from
 * the selected recordings.
 */
#include "mainwindow/document/DocumentActions.h"

#include "mainwindow/document/ChildWindowCatalog.h"
#include "model/Recording.h"
#include "services/ApplicationServices.h"

namespace tessivar {

namespace {

// Larger in absolute value, NaN winning: a coordinate that is not a number counts as set.
double larger(double current, const QString &text)
{
    // Once a coordinate has failed to parse, the result stays NaN for the rest of the recordings.
    if (std::isnan(current))
        return current;
    // Blank text counts as no coordinate and changes nothing.
    if (text.trimmed().isEmpty())
        return current;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || std::isnan(value))
        return std::numeric_limits<double>::quiet_NaN();
    // Only magnitudes count: current 0 with "-48.2" gives 48.2, and then "12" keeps 48.2.
    return std::max(current, std::abs(value));
}

// NaN passes as well as any non-zero value, so an unreadable coordinate still enables the map
// commands.
bool offZero(double value)
{
    return std::isnan(value) || value != 0;
}

} // namespace

// Actions named here get their rule first. The catalog loop below only fills in the kinds not
// named, such as the plots, editors and export sheet, which then follow their listed requirement.
DocumentActions::DocumentActions()
{
    for (const char *action :
         {"addRecordingsFromOpenPanel", "toggleType", "toggleFlagged", "showSessionInFinder",
          "removeSession", "removeLocationFromSession", "removeProjectFromSession",
          "showYearlyActivity", "showSpeciesTree", "showNoctGraph", "activityReport",
          "speciesList", "correlateEnvironment", "duplicateSession", "compressSession",
          "duplicateSessionWithRecordings", "splitSession", "showLogfile",
          "repairFilelocations", "adjustSessionTime", "showTemperaturePlot",
          "evaluateTSLForSessions", "evaluateTSLValues", "copySessionTemperatures",
          "pasteSessionTemperatures", "exportLocationsKML"})
        addRule(QString::fromLatin1(action), Rule::Sessions);
    addRule(QStringLiteral("activityUpload"), Rule::SessionsAndInternet);
    for (const char *action :
         {"showFileBrowser", "otherFindCalls", "cleanResults", "resetRecordings",
          "deleteRecordings", "importResults", "identifySpecies", "exportWaveFiles",
          "copyRecordings", "showInFinder", "adjustRecordingTimeFromLogfile",
          "adjustRecordingTime", "batchReplaceSpecies", "setCoordinatesFromLocation",
          "geoLocate", "splitRecordings", "resetRecordingsDuration",
          "adjustRecordingTimeFromFilename", "deleteRecordingsFiles", "uploadRecordings",
          "addSessionFromRecSelection", "showRecordingDetails"})
        addRule(QString::fromLatin1(action), Rule::Recordings);
    addRule(QStringLiteral("showRecordingsInMap"), Rule::RecordingCoordinates);
    addRule(QStringLiteral("createKLMForRecordings"), Rule::RecordingCoordinates);
    addRule(QStringLiteral("openWithQuorrin"), Rule::OpenWith);
    addRule(QStringLiteral("compareSessions"), Rule::TwoSessions);
    // The child windows keep the requirement they were listed with.
    for (const ChildWindowCatalog::Kind &kind : ChildWindowCatalog::kinds()) {
        // A rule written above beats the catalog's requirement for the same action, since addRule
        // would otherwise replace it.
        if (contains(kind.action))
            continue;
        switch (kind.requirement) {
        case ChildWindowCatalog::Requirement::None:
            addRule(kind.action, Rule::Standard);
            break;
        case ChildWindowCatalog::Requirement::Session:
            addRule(kind.action, Rule::Sessions);
            break;
        case ChildWindowCatalog::Requirement::Recording:
            addRule(kind.action, Rule::Recordings);
            break;
        case ChildWindowCatalog::Requirement::SessionAndInternet:
            addRule(kind.action, Rule::SessionsAndInternet);
            break;
        case ChildWindowCatalog::Requirement::TwoSessions:
            addRule(kind.action, Rule::TwoSessions);
            break;
        }
    }
}

const DocumentActions &DocumentActions::standard()
{
    // Built on first use, which also builds the catalog table, since the constructor reads
    // ChildWindowCatalog::kinds().
    static const DocumentActions table;
    return table;
}

bool ChildWindowCatalog::isEnabled(const Kind &kind, const Selection &selection)
{
    // One table decides for every command of the document, the child windows included.
    DocumentActions::State state;
    state.browsingVersions = selection.browsingVersions;
    // The flags become counts: two sessions give 2, otherwise any session gives 1, so only
    // hasTwoSessions enables compareSessions. Coordinates and the "Open with" title keep their
    // defaults.
    state.selectedSessions = selection.hasTwoSessions ? 2 : selection.hasSessions ? 1 : 0;
    state.selectedRecordings = selection.hasRecordings ? 1 : 0;
    state.hasInternet = selection.internetReachable;
    return DocumentActions::standard().isEnabled(kind.action, state);
}

void DocumentActions::addRule(const QString &action, Rule rule)
{
    // QHash insert replaces an earlier rule for the same action, and a plain rule carries an empty
    // predicate.
    m_rules.insert(action, Entry{rule, {}});
}

void DocumentActions::addRule(const QString &action, Predicate predicate)
{
    // A predicate action reports Standard from rule(), though its predicate decides isEnabled.
    m_rules.insert(action, Entry{Rule::Standard, std::move(predicate)});
}

DocumentActions::Rule DocumentActions::rule(const QString &action) const
{
    // An unknown action gives a default entry, that is Standard.
    return m_rules.value(action).rule;
}

bool DocumentActions::isEnabled(const QString &action, const State &state) const
{
    // The version browser blocks every action, predicates included, before any rule is looked at.
    if (state.browsingVersions)
        return false;
    const auto found = m_rules.constFind(action);
    // Actions without a rule are enabled.
    if (found == m_rules.cend())
        return true;
    if (found->predicate)
        return found->predicate(state);
    return isEnabled(found->rule, state);
}

bool DocumentActions::isEnabled(Rule rule, const State &state)
{
    // Checked again because this overload can be called directly with a rule.
    if (state.browsingVersions)
        return false;
    switch (rule) {
    case Rule::Standard:
        return true;
    case Rule::Sessions:
        return state.selectedSessions > 0;
    case Rule::SessionsAndInternet:
        return state.selectedSessions > 0 && state.hasInternet;
    case Rule::Recordings:
        return state.selectedRecordings > 0;
    case Rule::RecordingCoordinates:
        // Both extents must be off zero: latitude 0 with longitude 12 keeps the map commands off.
        return state.selectedRecordings > 0 && offZero(state.largestLatitude)
               && offZero(state.largestLongitude);
    case Rule::OpenWith:
        // The title must name a program; the localised no-program title counts as none.
        return state.selectedRecordings > 0 && !state.openWithTitle.isEmpty()
               && state.openWithTitle != noOpenWithTitle();
    case Rule::TwoSessions:
        return state.selectedSessions == 2;
    case Rule::Never:
        return false;
    }
    // Reached only for a value outside the listed enumerators.
    return false;
}

void DocumentActions::coordinateExtent(const QList<Recording *> &recordings, State &state)
{
    // With no recordings, or only blank coordinates, both extents stay 0 and RecordingCoordinates
    // is off.
    double latitude = 0;
    double longitude = 0;
    for (const Recording *recording : recordings) {
        // Null recordings are skipped.
        if (!recording)
            continue;
        latitude = larger(latitude, recording->latitude());
        longitude = larger(longitude, recording->longitude());
    }
    state.largestLatitude = latitude;
    state.largestLongitude = longitude;
}

QString DocumentActions::noOpenWithTitle()
{
    // The no-program title is whatever the services give for an empty program name.
    return ApplicationServices::openWithMenuTitleFor(QString());
}

} // namespace tessivar
