/*
 * Gives each test a freshly created document with its seeded sidebar, and caches the document's
 * context and its project handler. Helpers find top-level groups by identifier and children by
 * name or in sorted order. Others add projects as the user would and insert locations and sessions
 * into the context without saving. storedValue reads an attribute back from the file through an
 * SQL filter.
 */
#pragma once

// A new document with its seeded sidebar, and helpers to add projects, locations and
// sessions to it and to find groups by name.

#include "DocumentFixture.h"

#include "mainwindow/groups/LocationGroups.h"
#include "mainwindow/groups/SidebarProjects.h"
#include "model/Group.h"
#include "model/Location.h"
#include "model/Session.h"
#include "store/ObjectContext.h"
#include "store/PredicateArchive.h"
#include "support/WaitUntil.h"

#include <QStringList>

namespace tessivar::test {

class SidebarFixture : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        document = create();
        // A failed create leaves the test marked failed, with context and projects still null.
        ASSERT_TRUE(document);
        context = document->managedObjectContext();
        projects = document->sidebarProjects();
    }

    Group *top(const QString &identifier) const
    {
        return LocationGroups::topLevelGroup(*context, identifier);
    }

    static Group *childNamed(const Group *parent, const QString &name)
    {
        // Looks through the children in stored order and returns the first with that name, or
        // null.
        for (Group *child : parent->children())
            if (child->name() == name)
                return child;
        return nullptr;
    }

    static QStringList childNames(const Group *parent)
    {
        QStringList names;
        for (const Group *child : LocationGroups::orderedChildren(*parent))
            names << child->name();
        return names;
    }

    static QList<qint64> childSortBys(const Group *parent)
    {
        QList<qint64> values;
        for (const Group *child : LocationGroups::orderedChildren(*parent))
            values << child->sortBy().value_or(-99);
        return values;
    }

    Group *flagGroup(int flag) const
    {
        return childNamed(top(QStringLiteral("flagged")), defaultFlagName(flag));
    }
    static QString defaultFlagName(int flag)
    {
        // flag must be 0 to 6, the positions of this seven-entry array.
        static const char *names[] = {"Done", "Check!", "New", "Half ways", "Difficult",
                                      "Check in winter", "Marked"};
        return QString::fromLatin1(names[flag]);
    }

    // A project (or folder) made as the user does, renamed, and saved.
    Group *addProject(const QString &name, Group *selected = nullptr,
                      int tag = SidebarProjects::NewProject)
    {
        auto added = projects->addProject(tag, selected);
        EXPECT_TRUE(added.ok()) << qPrintable(added.errorMessage());
        // Returns null when adding failed or gave no group. Otherwise the group is renamed and
        // saved; a failed save is a test failure, but the group is still returned.
        if (!added.ok() || !*added)
            return nullptr;
        (*added)->setName(name);
        EXPECT_TRUE(document->save().ok());
        return *added;
    }

    Location *addLocation(const QString &name, const QString &country)
    {
        // Inserted into the context only; nothing reaches the file until the test saves.
        Location *location = Location::insert(*context);
        location->setLocationName(name);
        location->setCountry(country);
        return location;
    }

    Session *addSession(const QString &filecode)
    {
        Session *session = Session::insert(*context);
        session->setFilecode(filecode);
        return session;
    }

    // The stored values of a session's attribute, read from the file as SQL rows.
    QVariant storedValue(const Session *session, const QString &key) const
    {
        FetchRequest request(Session::EntityName);
        const qint64 pk = session->objectId().primaryKey();
        // Matches the session's row by primary key in the SQL filter and fetches only key's
        // column. An empty QVariant means the fetch failed or found no row.
        request.whereSql = QStringLiteral("t0.\"Z_PK\" = %1").arg(pk);
        auto rows = context->fetchValues(request, {key});
        return rows.ok() && !rows->isEmpty() ? rows->first().value(0) : QVariant();
    }

    std::unique_ptr<EVDocument> document;
    ObjectContext *context = nullptr;
    SidebarProjects *projects = nullptr;
};

} // namespace tessivar::test
