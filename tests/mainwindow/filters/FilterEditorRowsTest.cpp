// The saved-filter editor's rows: the templates made from the key lists, rows turned into
// predicates and back, relative dates, to-many rows and terms no row can show.
#include "mainwindow/filters/FilterEditorRows.h"

#include "model/Location.h"
#include "model/ModelSchema.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "store/FetchRequest.h"
#include "store/RelativeDate.h"

#include "model/RecordFixture.h"

#include <QFile>
#include <QTemporaryDir>

namespace tessivar::test {
namespace {

using namespace FilterEditorRows;

// Tests for the saved-filter editor rows, run against the record fixture's store. SetUp builds the
// default row templates from the store schema, and every test indexes into that list. Three
// helpers support the tests: templateOf finds a template by key, rootWith wraps rows under the
// compound root that predicateFor expects, and matching runs a predicate as a Session fetch and
// returns the sorted file codes. Each test goes one way or both: rows to predicates with
// predicateFor, predicates back to rows with rowsFor, and in one case through the textual format
// and a real fetch as well.
class FilterEditorRowsTest : public RecordFixture {
protected:
    void SetUp() override
    {
        RecordFixture::SetUp();
        // Built again before each test; the tests rely on its order, with the compound template at
        // 0, the relative-date template at 1 and the key templates from 2 on.
        templates = defaultTemplates(m_store->schema());
    }

    // Returns the first template whose keyPaths list the key, or -1 when none does; the tests pass
    // only keys they expect to find, since -1 given to at() would be out of range.
    int templateOf(const QString &key) const
    {
        for (int i = 0; i < templates.size(); ++i)
            if (templates.at(i).keyPaths.contains(key))
                return i;
        return -1;
    }

    // The default All matches the compound row that rowsFor puts a lone comparison under, so a
    // root built here can compare equal to what rowsFor returns.
    Row rootWith(const QList<Row> &children, Compound compound = Compound::All) const
    {
        Row root;
        root.kind = Row::Kind::Compound;
        root.compound = compound;
        root.children = children;
        return root;
    }

    // A failed request or fetch is recorded as a test failure and yields an empty list, so an
    // empty result counts only if those expectations passed.
    QStringList matching(const Predicate &p)
    {
        QStringList codes;
        auto request = fetchRequest(Session::EntityName, p, m_store->schema());
        EXPECT_TRUE(request.ok()) << request.errorMessage().toStdString();
        // Stops before dereferencing a request that failed to build.
        if (!request)
            return codes;
        auto found = m_context->fetch(*request);
        EXPECT_TRUE(found.ok()) << found.errorMessage().toStdString();
        if (found)
            for (Session *s : recordsOf<Session>(*found))
                codes << s->filecode();
        // Sorted so that comparisons do not depend on the order of the fetch.
        codes.sort();
        return codes;
    }

    QList<RowTemplate> templates;
};

TEST_F(FilterEditorRowsTest, TemplatesComeInOrderWithOperatorsByType)
{
    // At least the compound template, the relative-date template and one key template.
    ASSERT_GE(templates.size(), 3);
    EXPECT_EQ(templates.at(0).kind, TemplateKind::Compound);
    EXPECT_EQ(templates.at(1).kind, TemplateKind::RelativeDate);
    EXPECT_EQ(templates.at(1).keyPaths,
              (QStringList{"sampledate", "changedate", "creationdate"}));
    // Every key of both lists got its row, session keys before paths.
    QStringList keys;
    // mid(2) skips the compound and relative-date templates; the rest contribute their keys in
    // template order.
    for (const RowTemplate &t : templates.mid(2))
        keys << t.keyPaths;
    EXPECT_EQ(keys, (QStringList{"filecode", "project", "comment", "flagged", "sessionType",
                                 "sampledate", "changedate", "creationdate", "recordingsCount",
                                 "inActivityDB", "myLocation.locationName", "myLocation.city",
                                 "myLocation.country", "myDetails.tempMin", "myDetails.tempMax",
                                 "myRecordings.speciesCache", "myRecordings.genusCache"}));
    // A boolean key offers only the two constants and equality or inequality.
    const RowTemplate &flag = templates.at(templateOf("inActivityDB"));
    EXPECT_EQ(flag.constants, (QVariantList{true, false}));
    EXPECT_EQ(flag.operators,
              (QList<PredicateOperator>{PredicateOperator::Equal, PredicateOperator::NotEqual}));
    // Text keys such as filecode offer Contains, and the boolean flagged does not.
    EXPECT_TRUE(templates.at(templateOf("filecode")).operators.contains(
        PredicateOperator::Contains));
    EXPECT_FALSE(templates.at(templateOf("flagged")).operators.contains(
        PredicateOperator::Contains));
    const RowTemplate &path = templates.at(templateOf("myRecordings.speciesCache"));
    EXPECT_EQ(path.kind, TemplateKind::KeyPath);
    EXPECT_EQ(path.modifier, PredicateModifier::Any);
    // Masked because the options may carry other bits besides CaseInsensitive.
    EXPECT_EQ(path.options & CaseInsensitive, CaseInsensitive);
}

TEST_F(FilterEditorRowsTest, RelativeDateShowsItsCountAndUpdateMakesItAfresh)
{
    const QDateTime saved = m_now;
    const RelativeDate threeWeeks =
        RelativeDate::initWithTimeDifference(3, RelativeDate::Weeks, saved).archived();
    const Predicate stored = Predicate::comparison(
        PredicateExpression::keyPath("changedate"), PredicateOperator::Greater,
        PredicateExpression::constant(QVariant::fromValue(threeWeeks)));
    // Opened an hour after saving, the row still reads a count of 3 in weeks. units is an index
    // into unitWords().
    const QDateTime opened = saved.addSecs(3600);
    const Row shown = rowsFor(stored, templates, opened);
    ASSERT_EQ(shown.children.size(), 1);
    const Row &row = shown.children.first();
    EXPECT_EQ(templates.at(row.templateIndex).kind, TemplateKind::RelativeDate);
    EXPECT_EQ(row.value.toLongLong(), 3);
    EXPECT_EQ(unitWords().at(row.units), QStringLiteral("weeks"));

    // Two days later the rebuilt date equals one freshly made at the update time, not the stored
    // one, and it keeps the Weeks unit.
    const QDateTime updated = saved.addDays(2);
    auto fresh = predicateFor(shown, templates, updated);
    ASSERT_TRUE(fresh.ok());
    // A single row may stand alone or under its AND.
    const Predicate comparison = fresh->kind() == Predicate::Kind::Comparison
        ? *fresh : fresh->subpredicates().value(0);
    const RelativeDate made = comparison.right().constantValue().value<RelativeDate>();
    EXPECT_EQ(made, RelativeDate::initWithTimeDifference(3, RelativeDate::Weeks, updated));
    EXPECT_EQ(made.dateUnits(), int(RelativeDate::Weeks));
    EXPECT_EQ(comparison.left().keyPath(), QStringLiteral("changedate"));
}

TEST_F(FilterEditorRowsTest, EveryTemplateRoundTripsAndFetches)
{
    QList<Row> rows;
    // Starts at 1 to skip the compound template; each template gets a sample value of its kind.
    // Count rows also set units, for 2 months.
    for (int i = 1; i < templates.size(); ++i) {
        Row row = newRow(templates, i);
        switch (templates.at(i).value) {
        case ValueKind::Text: row.value = QStringLiteral("Bonn"); break;
        case ValueKind::Integer: row.value = qint64(4); break;
        case ValueKind::Number: row.value = 12.5; break;
        case ValueKind::Boolean: row.value = false; break;
        case ValueKind::Date: row.value = m_now; break;
        case ValueKind::Count: row.value = qint64(2); row.units = RelativeDate::Months; break;
        }
        rows << row;
    }
    // Nested compounds of every kind, with a term no template shows.
    Row none = rootWith({rows.takeLast(), rows.takeLast()}, Compound::None);
    Row any = rootWith({rows.takeLast(), none}, Compound::Any);
    Row unknown;
    unknown.kind = Row::Kind::Unknown;
    // An Unknown row carries its whole term in kept, because no template shows LIKE.
    unknown.kept = *Predicate::fromFormat(QStringLiteral("comment LIKE \"*bats*\""));
    rows << any << unknown;
    const Row root = rootWith(rows);

    auto predicate = predicateFor(root, templates, m_now);
    ASSERT_TRUE(predicate.ok()) << predicate.errorMessage().toStdString();
    // The rows come back exactly, including the nesting and the kept term.
    EXPECT_EQ(rowsFor(*predicate, templates, m_now), root);
    // Through the archive's own format as well, and the store can fetch with it.
    auto reparsed = Predicate::fromFormat(predicate->format());
    ASSERT_TRUE(reparsed.ok());
    EXPECT_EQ(rowsFor(*reparsed, templates, m_now), root);
    // The fetch must succeed inside matching; for the fixture's sessions the combined conditions
    // are expected to match none.
    EXPECT_TRUE(matching(*predicate).isEmpty());
}

TEST_F(FilterEditorRowsTest, UnknownTermsAreKeptUnchanged)
{
    const Predicate stored = *Predicate::fromFormat(
        QStringLiteral("filecode == \"A1\" AND (recordingsCount > 3 OR SELF.comment LIKE \"x*\")"
                       " AND NOT (flagged == 2)"));
    // The three top-level terms are a comparison, an OR group and a NOT; the NOT of a lone
    // comparison has no row and so becomes Unknown.
    Row rows = rowsFor(stored, templates, m_now);
    ASSERT_EQ(rows.children.size(), 3);
    EXPECT_EQ(rows.children.at(0).kind, Row::Kind::Comparison);
    EXPECT_EQ(rows.children.at(2).kind, Row::Kind::Unknown);  // NOT of a comparison
    // The user changes the first row; the rest stays as it was stored.
    rows.children[0].value = QStringLiteral("B2");
    auto updated = predicateFor(rows, templates, m_now);
    ASSERT_TRUE(updated.ok());
    // Only the file code changes; the OR group and the NOT come back as they were stored.
    EXPECT_EQ(*updated, *Predicate::fromFormat(QStringLiteral(
                            "filecode == \"B2\" AND (recordingsCount > 3 OR SELF.comment LIKE "
                            "\"x*\") AND NOT (flagged == 2)")));
    // A single comparison sits under an "All" row.
    const Row single = rowsFor(*Predicate::fromFormat(QStringLiteral("flagged == 1")),
                               templates, m_now);
    EXPECT_EQ(single.kind, Row::Kind::Compound);
    EXPECT_EQ(single.children.size(), 1);
}

TEST_F(FilterEditorRowsTest, ToManyRowMatchesAnyRecordingIgnoringCase)
{
    // S0 gets recordings Pnat and Nnoc, S1 gets Mdau, and S2 gets no recordings.
    const QStringList caches[] = {{"Pnat", "Nnoc"}, {"Mdau"}, {}};
    int n = 0;
    for (const QStringList &species : caches) {
        Session *s = Session::insert(*m_context);
        s->setFilecode(QStringLiteral("S%1").arg(n++));
        for (const QString &cache : species) {
            Recording *r = Recording::insert(*m_context);
            r->setSpeciesCache(cache);
            r->setMySession(s);
        }
    }
    save();
    Row row = newRow(templates, templateOf("myRecordings.speciesCache"));
    row.op = PredicateOperator::Equal;
    // Upper-case NNOC still matches Nnoc because the template is case-insensitive, so only S0 is
    // found.
    row.value = QStringLiteral("NNOC");
    auto predicate = predicateFor(rootWith({row}), templates, m_now);
    ASSERT_TRUE(predicate.ok());
    EXPECT_EQ(matching(*predicate), QStringList{"S0"});
    row.op = PredicateOperator::Contains;
    // Pnat and Mdau contain an a, so S0 and S1 match; S2 has no recordings, so ANY fails for it.
    row.value = QStringLiteral("a");
    EXPECT_EQ(matching(*predicateFor(rootWith({row}), templates, m_now)),
              (QStringList{"S0", "S1"}));
}

TEST_F(FilterEditorRowsTest, BadValuesAndKeyListsAreNamed)
{
    Row row = newRow(templates, templateOf("recordingsCount"));
    // An integer row given text must fail, with the text named in the message.
    row.value = QStringLiteral("many");
    auto bad = predicateFor(rootWith({row}), templates, m_now);
    ASSERT_FALSE(bad.ok());
    EXPECT_TRUE(bad.errorMessage().contains(QStringLiteral("many")));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keys.plist"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A well-formed plist that readKeyList refuses; its error message must name the file's path.
    file.write("<?xml version=\"1.0\"?><plist><dict><key>a</key><string>b</string></dict></plist>");
    file.close();
    auto read = readKeyList(path);
    ASSERT_FALSE(read.ok());
    EXPECT_TRUE(read.errorMessage().contains(path));
    EXPECT_FALSE(readKeyList(dir.filePath(QStringLiteral("missing.plist"))).ok());
    // Keys the sessions do not have are left out.
    const auto made = buildTemplates(m_store->schema(), {}, {"filecode", "noSuchKey"},
                                     {"myLocation.nowhere"});
    EXPECT_EQ(made.size(), 2);
}

} // namespace
} // namespace tessivar::test
