/*
 * Builds the fixed table of a document's child-window kinds once and answers lookups on it by
 * action name or by layout name. Each kind's optional behaviour (show delay, refresh, selection
 * hand-off, step after showing) is set by list position after the table is built. Separately, it
 * turns a selection of recordings into the call-measurement files that species identification
 * reads, with the alert to show when nothing is selected.
 */
#include "mainwindow/document/ChildWindowCatalog.h"

#include "model/Recording.h"
#include "model/Session.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tessivar {

namespace {

// Translations are looked up under the context "ChildWindowCatalog", so every title below is
// translated in that one context.
QString tr(const char *text)
{
    return QCoreApplication::translate("ChildWindowCatalog", text);
}

QList<ChildWindowCatalog::Kind> makeKinds()
{
    using R = ChildWindowCatalog::Requirement;
    using O = ChildWindowCatalog::Opening;
    // Every kind opens once per document unless an opening is passed; the optional flags stay at
    // their struct defaults until set by index below.
    const auto kind = [](const char *action, const char *layout, const QString &title,
                         R requirement, O opening = O::OncePerDocument) {
        ChildWindowCatalog::Kind k;
        k.action = QString::fromLatin1(action);
        k.layout = QString::fromLatin1(layout);
        k.title = title;
        k.requirement = requirement;
        k.opening = opening;
        return k;
    };
    QList<ChildWindowCatalog::Kind> kinds{
        kind("showYearlyActivity", "EVYearlyGraph", tr("Yearly Activity"), R::Session),
        kind("showSpeciesTree", "EVSpeciesTree", tr("Identification Tree"), R::Session),
        kind("showNoctGraph", "NocturnalActivity", tr("Nightly Activity"), R::Session),
        kind("geoLocate", "GeoLocateController", tr("Geo-reference Recordings…"),
             R::Recording, O::AlwaysNew),
        kind("speciesList", "EVSpeciesList", tr("Species List"), R::Session),
        kind("activityReport", "ActivityReport", tr("Activity Report"), R::Session),
        kind("correlateEnvironment", "EVEnvironCorrelatorCtrl",
             tr("Environment Correlation"), R::Session),
        kind("showTemperaturePlot", "EVTemperatureGraph", tr("Temperature Plot"),
             R::Session),
        kind("showFreqPlot", "EVFreqPlotController", tr("Frequency Plot"), R::None),
        kind("showCallParameterPlot", "CallParameterPlotController",
             tr("Call Parameter Plot"), R::None),
        kind("activityUpload", "EVActivityDBWindowController",
             tr("Upload to Activity Database…"), R::SessionAndInternet),
        kind("consistencyCheck", "EVDBConsistencyAssistant", tr("Check Database…"),
             R::None),
        kind("showLocationEditor", "LocationsWindow", tr("Locations"), R::None),
        kind("showTaxonEditor", "EVTaxonEditor", tr("Taxa"), R::None, O::Kept),
        kind("showExport", "EVExportTabular", tr("Export Table…"), R::None, O::Sheet),
        kind("compareSessions", "EVSessionCompare", tr("Compare Sessions"), R::TwoSessions),
        kind("evaluateTSLValues", "EVTSLEvaluator", tr("Evaluate Microphone Tests"),
             R::Session, O::AlwaysNew),
        kind("showFileBrowser", "EVFileBrowser", tr("Call Browser"), R::Recording),
        kind("uploadRecordings", "EVUploadController", tr("Upload Recordings…"),
             R::Recording),
    };
    // The nightly graph appears once the toolkit has finished opening it.
    kinds[2].showDelayMs = 100;
    // The species tree goes back to its first measure each time it is shown again.
    kinds[1].refreshOnFront = true;
    // The indexes count from zero in list order: 7 is the temperature plot, 9 the call parameter
    // plot, 10 the activity upload and 16 the microphone-test evaluation. Inserting, removing or
    // moving a kind above any of them silently moves these settings to another window.
    kinds[7].afterShowing = ChildWindowCatalog::AfterShowing::ShowPlot;
    kinds[9].refreshOnFront = true;
    kinds[9].takesSelectedRecordings = true;
    kinds[9].afterShowing = ChildWindowCatalog::AfterShowing::UpdateGraph;
    kinds[10].afterShowing = ChildWindowCatalog::AfterShowing::TestLocations;
    kinds[16].afterShowing = ChildWindowCatalog::AfterShowing::EvaluateSelectedSessions;
    return kinds;
}

} // namespace

const QList<ChildWindowCatalog::Kind> &ChildWindowCatalog::kinds()
{
    // Built on the first call and kept for the program's life, so the references from kinds() and
    // the pointers from the two lookups never dangle.
    static const QList<Kind> table = makeKinds();
    return table;
}

const ChildWindowCatalog::Kind *ChildWindowCatalog::kindForAction(const QString &action)
{
    // Linear scan, first match wins; an unknown name gives null, which callers must check.
    for (const Kind &kind : kinds())
        if (kind.action == action)
            return &kind;
    return nullptr;
}

const ChildWindowCatalog::Kind *ChildWindowCatalog::kindForLayout(const QString &layout)
{
    for (const Kind &kind : kinds())
        if (kind.layout == layout)
            return &kind;
    return nullptr;
}

std::optional<QStringList> ChildWindowCatalog::selectedFiles(const QList<Recording *> &selected)
{
    // Nothing selected is told apart from "selected but no files": only this case gives nullopt.
    if (selected.isEmpty())
        return std::nullopt;
    QStringList files;
    const Session *previous = nullptr;
    bool folderInvalid = true;
    for (const Recording *recording : selected) {
        if (!recording)
            continue;
        // The folder check runs again only when the session differs from the previous recording's.
        // For example, sessions A, A, B ask twice, but A, B, A asks three times.
        const Session *session = recording->mySession();
        // Asking the file system once per session keeps long selections quick.
        if (session != previous || !previous) {
            // A recording without a session counts as having an invalid folder, and the null it
            // leaves in previous forces a fresh check for the next recording.
            folderInvalid = !session || session->fileLocationInvalid();
            previous = session;
        }
        // Recordings with no calls have no measurement file to hand on.
        if (folderInvalid || !recording->callCount())
            continue;
        // The file takes everything before the last suffix: "night.04.wav" becomes "night.04.csv".
        const QString name = QFileInfo(recording->filename()).completeBaseName()
                             + QStringLiteral(".csv");
        const QString path = QDir(session->filelocation()).filePath(name);
        if (QFileInfo::exists(path))
            files << path;
    }
    // May be empty, for instance when every selected recording is null, has no calls, or lacks its
    // file.
    return files;
}

Alert ChildWindowCatalog::noRecordingsAlert()
{
    Alert alert;
    alert.title = tr("No recordings selected");
    alert.text = tr("Please select analyzed recordings before running species "
                    "identification.");
    alert.buttons = {tr("Ok")};
    return alert;
}

} // namespace tessivar
