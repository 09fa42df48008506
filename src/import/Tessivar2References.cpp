/*
 * Matches or creates, in the new document, the locations, taxa and projects that the chosen old
 * sessions refer to, and maps flag labels by name. Each old record is stored in the Run's maps
 * against its new object for the later phases. selectSessions must run first: it fills the
 * temporary table tvr_selected, which the location, taxon and project queries join on. Each map
 * step reads old rows through prepared statements and looks for a matching object with fetch. It
 * inserts a new object only when none is found and counts it in outcome; a database failure comes
 * back as a Status and ends the step at once.
 */
#include "import/Tessivar2CopyRun.h"

#include "import/ImportLog.h"
#include "import/Tessivar2Color.h"
#include "mainwindow/groups/LocationGroups.h"
#include "mainwindow/groups/SidebarProjects.h"
#include "model/ColorArchive.h"
#include "model/Group.h"
#include "model/Location.h"
#include "model/Taxon.h"
#include "store/Predicate.h"
#include "store/PredicateArchive.h"

#include <QSet>

#include <limits>

// Phase 1 of the copy: the records the sessions refer to, matched or made.
namespace tessivar::Tessivar2CopyDetail {

Status Run::selectSessions(const QList<qint64> &sessions)
{
    // Dropping the table first makes each call start from an empty selection instead of adding to
    // an earlier one.
    if (Status made = m_db.exec(QStringLiteral(
            "DROP TABLE IF EXISTS temp.tvr_selected; "
            "CREATE TEMP TABLE tvr_selected(pk INTEGER PRIMARY KEY)"));
        !made)
        return made;
    // OR IGNORE: a session key listed twice is stored once, since pk is the table's primary key,
    // instead of failing the run.
    auto insert = prepare(QStringLiteral("INSERT OR IGNORE INTO tvr_selected VALUES (?)"));
    if (!insert)
        return insert.error();
    for (qint64 pk : sessions) {
        insert->bind(1, pk);
        if (Status s = insert->run(); !s)
            return s;
        // Reset so the same statement can be bound and run again for the next key.
        insert->reset();
    }
    return {};
}

Status Run::mapFlags()
{
    // The lambda repeats the SQL condition as a test on a loaded object.
    auto found = fetch(Group::EntityName, QStringLiteral("t0.\"identifier\" = ?"),
                       {QStringLiteral("flagged")}, [](const ManagedObject &o) {
                           return static_cast<const Group &>(o).identifier()
                                  == QLatin1String("flagged");
                       });
    if (!found)
        return found.error();
    // With no "flagged" group, or more than one, no labels are mapped and the call still succeeds.
    if (found->size() != 1)
        return {};
    // Each child label is mapped by its name.
    for (Group *label : static_cast<Group *>(found->first())->children())
        m_flags.insert(label->name(), label);
    return {};
}

// Maps every old location used by a selected session to a new Location, keyed by name and city, so
// old locations sharing that pair share one object; m_locationOfOld then turns an old Z_PK into
// its Location.
Status Run::mapLocations()
{
    const QStringList &attributes = keys("Location");
    auto old = prepare(QStringLiteral("SELECT DISTINCT l.Z_PK, %1 FROM tvr_selected x "
                                      "JOIN %2 s ON s.Z_PK = x.pk AND %3 "
                                      "JOIN %4 l ON l.Z_PK = s.ZMYLOCATION AND %5")
                           .arg(columns(QStringLiteral("l"), attributes), table("Session"),
                                rows("Session", "s"), table("Location"), rows("Location", "l")));
    if (!old)
        return old.error();
    Status status;
    while (old->step(&status)) {
        // Offset 1 because column 0 is l.Z_PK and the named attributes start after it.
        const Row row{rowValues(*old), &attributes, 1};
        const QString name = text(row[QStringLiteral("locationName")]);
        const QString city = text(row[QStringLiteral("city")]);
        const QString key = locationKey(name, city);
        // Checking m_locations first means a name and city met again is neither fetched nor made a
        // second time.
        Location *location = m_locations.value(key);
        if (!location) {
            // COALESCE lets a stored null match an empty string, just as the lambda's QString
            // comparison treats null and empty text as equal.
            auto existing = fetch(
                Location::EntityName,
                QStringLiteral("COALESCE(t0.\"locationName\", '') = ? "
                               "AND COALESCE(t0.\"city\", '') = ?"),
                {name, city}, [name, city](const ManagedObject &o) {
                    const auto &l = static_cast<const Location &>(o);
                    return l.locationName() == name && l.city() == city;
                });
            if (!existing)
                return existing.error();
            if (!existing->isEmpty()) {
                location = static_cast<Location *>(existing->first());
            } else {
                location = Location::insert(m_context);
                // Empty text is stored as a null string rather than as "".
                location->setLocationName(name.isEmpty() ? QString() : name);
                location->setCity(city.isEmpty() ? QString() : city);
                location->setRegion(text(row[QStringLiteral("region")]));
                location->setGeoRange(text(row[QStringLiteral("geoRange")]));
                location->setHabitat(text(row[QStringLiteral("habitat")]));
                location->setStructure(text(row[QStringLiteral("structure")]));
                QString comment = text(row[QStringLiteral("comment")]);
                // The Gauss-Krüger easting and northing have no field of their own: when
                // gaussKruegerLine gives text, it becomes the comment or is added below an
                // existing one, e.g. comment "pond" becomes "pond", a line break, then that text.
                const QString gk = Tessivar2Copy::gaussKruegerLine(
                    row[QStringLiteral("eastingGK")], row[QStringLiteral("northingGK")]);
                if (!gk.isEmpty())
                    comment = comment.isEmpty() ? gk : comment + QLatin1Char('\n') + gk;
                location->setComment(comment);
                location->setLatitude(text(row[QStringLiteral("latitude")]));
                location->setLongitude(text(row[QStringLiteral("longitude")]));
                const QString country = text(row[QStringLiteral("country")]);
                // A location without a country gets "Deutschland".
                location->setCountry(country.isEmpty() ? QStringLiteral("Deutschland")
                                                       : country);
                ++outcome.locationsMade;
            }
            m_locations.insert(key, location);
        }
        m_locationOfOld.insert(old->columnInt(0), location);
    }
    // The stepping error, if there was one, or success once the rows ran out.
    return status;
}

Status Run::mapTaxa()
{
    // The taxa's keys first: far fewer than species, and read from the indexes alone.
    auto used = prepare(QStringLiteral(
        "SELECT DISTINCT t.ZABBREV FROM (SELECT DISTINCT sp.ZMYTAXON AS pk FROM tvr_selected x "
        "JOIN %1 r ON r.ZMYSESSION = x.pk AND %2 JOIN %3 sp ON sp.ZMYRECORDING = r.Z_PK AND %4) u "
        "JOIN %5 t ON t.Z_PK = u.pk AND %6 WHERE t.ZABBREV IS NOT NULL ORDER BY 1")
                            .arg(table("Recording"), rows("Recording", "r"), table("Species"),
                                 rows("Species", "sp"), table("Taxon"), rows("Taxon", "t")));
    if (!used)
        return used.error();
    // Only abbreviations that are not null are collected, sorted, so each distinct one is handled
    // once.
    QStringList abbrevs;
    Status status;
    while (used->step(&status))
        abbrevs << used->columnText(0);
    if (!status)
        return status;

    const QStringList &attributes = keys("Taxon");
    // When several old taxa share an abbreviation, the one with the lowest Z_PK supplies the new
    // taxon's fields.
    auto old = prepare(QStringLiteral("SELECT %1 FROM %2 t WHERE t.ZABBREV = ? AND %3 "
                                      "ORDER BY t.Z_PK LIMIT 1")
                           .arg(columns(QStringLiteral("t"), attributes), table("Taxon"),
                                rows("Taxon", "t")));
    if (!old)
        return old.error();
    QStringList uncoloured;
    // An existing Taxon with the abbreviation is always reused; the old taxon is read and a new
    // one made only when there is none.
    for (const QString &abbrev : std::as_const(abbrevs)) {
        auto existing = fetch(Taxon::EntityName, QStringLiteral("t0.\"abbrev\" = ?"), {abbrev},
                              [abbrev](const ManagedObject &o) {
                                  return static_cast<const Taxon &>(o).abbrev() == abbrev;
                              });
        if (!existing)
            return existing.error();
        if (!existing->isEmpty()) {
            m_taxa.insert(abbrev, static_cast<Taxon *>(existing->first()));
            continue;
        }
        old->reset();
        old->bind(1, abbrev);
        if (!old->step(&status))
            return status;
        // Offset 0: this query selects only the attribute columns, no key before them.
        const Row row{rowValues(*old), &attributes, 0};
        Taxon *taxon = Taxon::insert(m_context);
        taxon->setAbbrev(abbrev);
        taxon->setGenus(text(row[QStringLiteral("genus")]));
        taxon->setSpecies(text(row[QStringLiteral("species")]));
        taxon->setGroup(text(row[QStringLiteral("group")]));
        taxon->setName(text(row[QStringLiteral("name")]));
        taxon->setCanDelete(true);
        taxon->setIDStep1(abbrev);
        bool allRead = true;
        // Reads one stored colour: an unreadable one is logged and marks the taxon for the closing
        // alert, while a read colour that is not valid leaves the field unset.
        const auto colour = [&](const char *key, void (Taxon::*set)(const QByteArray &)) {
            const QVariant stored = row[QString::fromLatin1(key)];
            auto read = Tessivar2Color::read(stored.toByteArray(),
                                             QStringLiteral("the taxon %1").arg(abbrev));
            if (!read) {
                qCInfo(lcImport).noquote() << read.errorMessage();
                allRead = false;
            } else if (read->isValid()) {
                (taxon->*set)(ColorArchive::archive(*read));
            }
        };
        colour("speciesColor", &Taxon::setSpeciesColor);
        colour("groupColor", &Taxon::setGroupColor);
        colour("genusColor", &Taxon::setGenusColor);
        if (!allRead)
            uncoloured << abbrev;
        m_taxa.insert(abbrev, taxon);
        ++outcome.taxaMade;
        // Every taxon made here adds its own custom-taxon alert.
        outcome.alerts << Tessivar2Copy::customTaxonAlert();
    }
    // All taxa with unreadable colours are named together in one alert, e.g. "AB, CD".
    if (!uncoloured.isEmpty())
        outcome.alerts << ImportAlert{
            tr("Taxon colours not imported"),
            tr("The colours of these taxa were stored in a form that cannot be read; they "
               "have no colour now: %1.")
                .arg(uncoloured.join(QStringLiteral(", ")))};
    return {};
}

// Maps each old project of the selected sessions, by Z_PK, to a Group of the same name that is a
// project and not a folder, making one under the sidebar's "projects" group when none exists.
Status Run::mapProjects()
{
    auto old = prepare(QStringLiteral("SELECT DISTINCT p.Z_PK, p.ZNAME FROM tvr_selected x "
                                      "JOIN %1 s ON s.Z_PK = x.pk AND %2 "
                                      "JOIN %3 p ON p.Z_PK = s.ZMYPROJECT AND %4 ORDER BY 1")
                           .arg(table("Session"), rows("Session", "s"), table("Project"),
                                rows("Project", "p")));
    if (!old)
        return old.error();
    Group *root = nullptr;
    QSet<QString> taken;
    int createdCount = 0;
    Status status;
    while (old->step(&status)) {
        const qint64 pk = old->columnInt(0);
        const QString name = old->columnText(1);
        auto existing = fetch(Group::EntityName, QStringLiteral("t0.\"name\" = ?"), {name},
                              [name](const ManagedObject &o) {
                                  return static_cast<const Group &>(o).name() == name;
                              });
        if (!existing)
            return existing.error();
        // A project of that name; a flag label or folder of the same name is no match.
        Group *project = nullptr;
        for (ManagedObject *candidate : std::as_const(*existing)) {
            auto *group = static_cast<Group *>(candidate);
            // An unset isProject or isFolder counts as false, so only a group marked as a project,
            // and not as a folder, matches.
            if (group->isProject().value_or(false) && !group->isFolder().value_or(false)) {
                project = group;
                break;
            }
        }
        if (!project) {
            // The root group and the identifiers already in use are loaded only when the first
            // project has to be made, and then kept for the rest of the loop.
            if (!root) {
                root = LocationGroups::topLevelGroup(m_context, QStringLiteral("projects"));
                if (!root)
                    return Error(tr("The database has no PROJECTS group in its sidebar."));
                auto ids = m_context.fetchValues(FetchRequest(Group::EntityName),
                                                 {QStringLiteral("identifier")}, true);
                if (!ids)
                    return ids.error();
                for (const QVariantList &row : std::as_const(*ids))
                    taken.insert(row.value(0).toString());
            }
            // The identifier is built from now moved forward by ProjectIdentifierStep seconds for
            // each project made before it, so the second one starts one step later; taken lets
            // projectIdentifier avoid identifiers in use.
            const QString id = SidebarProjects::projectIdentifier(
                m_options.now.addSecs(qint64(Tessivar2Copy::ProjectIdentifierStep) * createdCount)
                    .toString(Qt::ISODate),
                taken);
            // Added at once so that projects made later in this loop avoid it too.
            taken.insert(id);
            ++createdCount;
            // The filter predicate selects by this identifier; failing to build or archive it
            // stops the run before any group is inserted.
            auto predicate = Predicate::fromFormat(QStringLiteral("projectID == %@"), {id});
            auto archived = predicate ? archivePredicate(*predicate)
                                      : Result<QByteArray>(predicate.error());
            if (!archived)
                return archived.error();
            project = Group::insert(m_context);
            project->setName(name);
            project->setIdentifier(id);
            project->setSortBy(std::numeric_limits<qint64>::max());
            project->setMyParent(root);
            project->setCanDD(true);
            project->setCanDelete(true);
            project->setIsLeaf(true);
            project->setIsFolder(false);
            project->setIsProject(true);
            project->setAllowFolders(false);
            project->setFilterPredicate(*archived);
            ++outcome.projectsMade;
        }
        // Both found and newly made projects are recorded by old key for the later phases.
        m_projects.insert(pk, project);
    }
    return status;
}

} // namespace tessivar::Tessivar2CopyDetail
