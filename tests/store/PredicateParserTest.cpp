#include "store/Predicate.h"
#include "store/RelativeDate.h"

#include <gtest/gtest.h>

#include <QTimeZone>
#include <QUrl>

using namespace tessivar;

namespace {

struct FormatCase {
    const char *format;
    QVariantList arguments;
    const char *canonical;  // nullptr: not checked
};

QDateTime utc(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(12, 0), QTimeZone::utc());
}

} // namespace

// Every form the program builds parses, prints canonically, and reads back equal.
TEST(PredicateParser, FormatsRoundTrip)
{
    const QVariant week = QVariant::fromValue(RelativeDate(-604800.0, RelativeDate::Days));
    const std::vector<FormatCase> cases = {
        {"TRUEPREDICATE", {}, "TRUEPREDICATE"},
        {"falsepredicate", {}, "FALSEPREDICATE"},
        {"recordingType == %@", {3}, "recordingType == 3"},
        {"flagged == %d", {5}, "flagged == 5"},
        {"abbrev == %@", {QStringLiteral("Ppip")}, "abbrev == \"Ppip\""},
        {"%K > %@", {QStringLiteral("changedate"), utc(2024, 5, 1)},
         "changedate > DATE(\"2024-05-01T12:00:00.000Z\")"},
        {"creationdate >= %@", {week}, "creationdate >= RELATIVEDATE(-604800.0, 0)"},
        {"marked == YES", {}, "marked == YES"},
        {"marked == NO AND audited = NO", {}, "marked == NO AND audited == NO"},
        {"speciesCache CONTAINS %@", {QStringLiteral("Nnoc")},
         "speciesCache CONTAINS \"Nnoc\""},
        {"NOT (genusCache CONTAINS %@)", {QStringLiteral("Myotis")},
         "NOT (genusCache CONTAINS \"Myotis\")"},
        {"ANY mySpecies.myTaxon.group == %@", {QStringLiteral("Pipistrelloid")},
         "ANY mySpecies.myTaxon.group == \"Pipistrelloid\""},
        {"ANY mySpecies.myTaxon.group != %@", {QStringLiteral("x")}, nullptr},
        {"mySpecies.@max.prob == 0.0", {}, "mySpecies.@max.prob == 0.0"},
        {"mySpecies.@max.prob BETWEEN { 0.6 , 0.7 }", {},
         "mySpecies.@max.prob BETWEEN {0.6, 0.7}"},
        {"speciesCount in %@", {QVariantList{1, 2}}, "speciesCount IN {1, 2}"},
        {"myRecordings.@count > 2", {}, "myRecordings.@count > 2"},
        {"(identifier like 'lastWeek')", {}, "identifier LIKE \"lastWeek\""},
        {"(country like %@)", {QStringLiteral("De*")}, "country LIKE \"De*\""},
        {"myParent == nil", {}, "myParent == nil"},
        {"projectID == %@", {QStringLiteral("1234")}, "projectID == \"1234\""},
        {"myLocation.locationName == %@ AND myLocation.city == %@",
         {QStringLiteral("Wood"), QStringLiteral("Bonn")}, nullptr},
        {"ANY mySessions.projectID IN %@", {QStringList{QStringLiteral("1"), QStringLiteral("2")}},
         "ANY mySessions.projectID IN {\"1\", \"2\"}"},
        {"SELF IN %@", {QVariantList{QUrl(QStringLiteral("x-tessivar://u/Location/p1"))}},
         "SELF IN {OBJECT(\"x-tessivar://u/Location/p1\")}"},
        {"comment CONTAINS[cd] 'ä' OR filecode BEGINSWITH[c] \"x\\\"y\"", {},
         "comment CONTAINS[cd] \"ä\" OR filecode BEGINSWITH[c] \"x\\\"y\""},
        {"a == 1 AND (b == 2 OR c == 3) AND NOT d == 4", {},
         "a == 1 AND (b == 2 OR c == 3) AND NOT (d == 4)"},
        {"(a == 1 AND b == 2) AND c == 3", {}, "(a == 1 AND b == 2) AND c == 3"},
        {"ALL mySpecies.prob >= 0.5 || NONE mySpecies.preName ENDSWITH 'ID'", {}, nullptr},
        {"length < -1.5e3 && split != TRUE", {}, "length < -1500.0 AND split != YES"},
        {"#in == 1", {}, "#in == 1"},
        {"name =< 'b' AND name => 'a' AND name <> nil", {},
         "name <= \"b\" AND name >= \"a\" AND name != nil"},
        {"x == %f AND y == %ld", {0.25, qint64(1) << 40}, "x == 0.25 AND y == 1099511627776"},
    };
    for (const FormatCase &c : cases) {
        SCOPED_TRACE(c.format);
        auto parsed = Predicate::fromFormat(QString::fromUtf8(c.format), c.arguments);
        ASSERT_TRUE(parsed.ok()) << parsed.errorMessage().toStdString();
        const QString printed = parsed->format();
        if (c.canonical) {
            EXPECT_EQ(printed, QString::fromUtf8(c.canonical));
        }
        auto again = Predicate::fromFormat(printed);
        ASSERT_TRUE(again.ok()) << again.errorMessage().toStdString();
        EXPECT_EQ(again.value(), parsed.value());
        EXPECT_EQ(again->format(), printed);
    }
}

TEST(PredicateParser, StructureOfComparisons)
{
    auto p = Predicate::fromFormat(QStringLiteral("ANY mySpecies.myTaxon.name CONTAINS[c] %@"),
                                   {QStringLiteral("pip")});
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p->kind(), Predicate::Kind::Comparison);
    EXPECT_EQ(p->modifier(), PredicateModifier::Any);
    EXPECT_EQ(p->op(), PredicateOperator::Contains);
    EXPECT_EQ(p->options(), int(CaseInsensitive));
    EXPECT_EQ(p->left().keyPath(), QStringLiteral("mySpecies.myTaxon.name"));
    EXPECT_EQ(p->right().constantValue().toString(), QStringLiteral("pip"));

    // Operator precedence: AND binds tighter than OR, NOT tighter than AND.
    auto q = Predicate::fromFormat(QStringLiteral("a == 1 OR NOT b == 2 AND c == 3"));
    ASSERT_TRUE(q.ok());
    ASSERT_EQ(q->kind(), Predicate::Kind::Or);
    ASSERT_EQ(q->subpredicates().size(), 2);
    EXPECT_EQ(q->subpredicates()[1].kind(), Predicate::Kind::And);
    EXPECT_EQ(q->subpredicates()[1].subpredicates()[0].kind(), Predicate::Kind::Not);

    // A compound of one operand is that operand.
    const Predicate single = Predicate::andPredicate({q.value()});
    EXPECT_EQ(single, q.value());
}

TEST(PredicateParser, RebasingReachesEveryDepth)
{
    const QDateTime now = utc(2024, 5, 15);
    const QVariant week = QVariant::fromValue(RelativeDate(-604800.0, RelativeDate::Days));
    auto p = Predicate::fromFormat(
        QStringLiteral("changedate > %@ AND (flagged == 1 OR NOT (creationdate < %@))"),
        {week, week});
    ASSERT_TRUE(p.ok());
    EXPECT_TRUE(containsRelativeDate(p.value()));
    const Predicate rebased = rebasedToNow(p.value(), now);
    EXPECT_FALSE(containsRelativeDate(rebased));
    auto expected = Predicate::fromFormat(
        QStringLiteral("changedate > %@ AND (flagged == 1 OR NOT (creationdate < %@))"),
        {utc(2024, 5, 8), utc(2024, 5, 8)});
    EXPECT_EQ(rebased, expected.value());
    EXPECT_EQ(rebasedToNow(expected.value(), now), expected.value());
}

TEST(PredicateParser, MalformedFormatsGiveErrors)
{
    const int tooDeep = 100000;  // far beyond what the stack could take by recursion
    QString nots;
    for (int i = 0; i < tooDeep; ++i)
        nots += QStringLiteral("NOT ");
    QVariant nestedList = QVariantList{1};
    for (int i = 0; i < Predicate::maxNestingDepth; ++i)
        nestedList = QVariantList{nestedList};
    const std::vector<std::pair<QString, QVariantList>> cases = {
        {"", {}},
        {"   ", {}},
        {"flagged ==", {}},
        {"== 3", {}},
        {"flagged 3", {}},
        {"flagged == 3 AND", {}},
        {"(flagged == 3", {}},
        {"flagged == 3)", {}},
        {"name == 'open", {}},
        {"name == %@", {}},
        {"%K == 1", {5}},
        {"%K == 1", {QStringLiteral("a..b")}},
        {"flagged == %d", {QStringLiteral("seven")}},
        {"flagged == %x", {1}},
        {"prob BETWEEN {1}", {}},
        {"prob BETWEEN 1", {}},
        {"name ==[q] 'a'", {}},
        {"name MATCHES 'a.*'", {}},
        {"AND == 1", {}},
        {"a.b. == 1", {}},
        {"a == {1, b}", {}},
        {"a == DATE('yesterday')", {}},
        {"a == 12abc", {}},
        {"a == $VAR", {}},
        // Nesting beyond the limit, by each construct that nests.
        {QString(tooDeep, QLatin1Char('(')) + "a == 1" + QString(tooDeep, QLatin1Char(')')), {}},
        {nots + "a == 1", {}},
        {"a IN " + QString(tooDeep, QLatin1Char('{')) + "1" + QString(tooDeep, QLatin1Char('}')),
         {}},
        {"a IN %@", {nestedList}},
    };
    for (const auto &[format, arguments] : cases) {
        SCOPED_TRACE(format.left(60).toStdString());
        auto parsed = Predicate::fromFormat(format, arguments);
        ASSERT_FALSE(parsed.ok());
        EXPECT_TRUE(parsed.errorMessage().startsWith(QStringLiteral("predicate \"")))
            << parsed.errorMessage().toStdString();
        EXPECT_TRUE(parsed.errorMessage().contains(QStringLiteral("position")));
    }
}
