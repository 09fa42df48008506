#include "base/Archive.h"
#include "store/PredicateArchive.h"
#include "store/RelativeDate.h"

#include <gtest/gtest.h>

#include <QTimeZone>
#include <QVariantMap>

#include <functional>

using namespace tessivar;

namespace {

Predicate parse(const QString &format, const QVariantList &arguments = {})
{
    auto p = Predicate::fromFormat(format, arguments);
    EXPECT_TRUE(p.ok()) << p.errorMessage().toStdString();
    return p.ok() ? p.value() : Predicate();
}

QByteArray archived(const QVariant &envelope)
{
    auto bytes = Archive::archive(envelope);
    EXPECT_TRUE(bytes.ok()) << bytes.errorMessage().toStdString();
    return bytes.ok() ? bytes.value() : QByteArray();
}

} // namespace

TEST(PredicateArchive, PredicatesAndUrisRoundTrip)
{
    const QDateTime date(QDate(2024, 5, 1), QTime(10, 30, 0, 250), QTimeZone::utc());
    const QVariant relative =
        QVariant::fromValue(RelativeDate::initWithTimeDifference(3, RelativeDate::Weeks));
    const QList<Predicate> predicates = {
        Predicate(),
        Predicate::falsePredicate(),
        parse(QStringLiteral("changedate > %@ AND (flagged == %d OR NOT (comment CONTAINS[cd] "
                             "%@)) AND ANY myRecordings.mySpecies.prob BETWEEN {0.6, 0.7}"),
              {relative, 3, QStringLiteral("Fledermäuse")}),
        parse(QStringLiteral("starttime <= %@ AND projectID IN %@ AND myLocation == %@ AND "
                             "ALL myRecordings.length > -2.5 AND NONE myRecordings.marked == YES"),
              {date, QStringList{QStringLiteral("1"), QStringLiteral("2")},
               QUrl(QStringLiteral("x-tessivar://u/Location/p4"))}),
        parse(QStringLiteral("comment == nil OR comment LIKE[c] 'a?c*'")),
    };
    for (const Predicate &p : predicates) {
        SCOPED_TRACE(p.format().toStdString());
        auto bytes = archivePredicate(p);
        ASSERT_TRUE(bytes.ok()) << bytes.errorMessage().toStdString();
        auto back = ArchivedFilter::unarchive(bytes.value());
        ASSERT_TRUE(back.ok()) << back.errorMessage().toStdString();
        ASSERT_TRUE(back->isPredicate());
        // The relative date here is whole seconds, so single precision keeps it exactly.
        EXPECT_EQ(back->predicate(), p);
        EXPECT_EQ(rebasedToNow(back->predicate(), date), rebasedToNow(p, date));
    }

    const QUrl location(QStringLiteral("x-tessivar://6F1C/Location/p12"));
    auto bytes = ArchivedFilter::archive(location);
    ASSERT_TRUE(bytes.ok());
    auto back = ArchivedFilter::unarchive(bytes.value());
    ASSERT_TRUE(back.ok());
    EXPECT_TRUE(back->isUri());
    EXPECT_EQ(back->uri(), location);
    auto notPredicate = unarchivePredicate(bytes.value(), QStringLiteral("group “Bonn”"));
    ASSERT_FALSE(notPredicate.ok());
    EXPECT_TRUE(notPredicate.errorMessage().contains(QStringLiteral("group “Bonn”")));
}

TEST(PredicateArchive, RelativeDateIsStoredUnderItsClassName)
{
    const Predicate p = parse(QStringLiteral("changedate > %@"),
                              {QVariant::fromValue(RelativeDate(-604800.004, 1))});
    auto bytes = archivePredicate(p);
    ASSERT_TRUE(bytes.ok());
    auto tree = Archive::unarchive(bytes.value());
    ASSERT_TRUE(tree.ok());
    const QVariantMap constant = tree->toMap()
                                     .value(QStringLiteral("predicate")).toMap()
                                     .value(QStringLiteral("right")).toMap()
                                     .value(QStringLiteral("constant")).toMap();
    EXPECT_EQ(constant.value(QStringLiteral("class")).toString(), QStringLiteral("RelativeDate"));
    EXPECT_EQ(constant.value(QStringLiteral("dateUnits")).toLongLong(), 1);
    EXPECT_EQ(constant.value(QStringLiteral("timeIntervalSinceNow")).typeId(),
              QMetaType::Float);
    auto back = unarchivePredicate(bytes.value());
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->right().constantValue().value<RelativeDate>(), RelativeDate(-604800.0, 1));
}

// The parser and the archive share one nesting limit: whatever parses at the limit is
// archived and read back, and one level more is refused by both with a clear message.
TEST(PredicateArchive, NestingAtTheLimitParsesArchivesAndReadsBack)
{
    const int limit = Predicate::maxNestingDepth;
    const QString relative = QStringLiteral("changedate > RELATIVEDATE(-604800.0, 0)");
    // Each builder gives a format nested exactly `depth` levels deep.
    const std::vector<std::pair<const char *, std::function<QString(int)>>> shapes = {
        {"brackets", [&](int depth) -> QString {
             // Brackets alone do not nest the predicate: the count bounds the parser.
             return QString(depth, QLatin1Char('(')) + relative + QString(depth, QLatin1Char(')'));
         }},
        {"NOT", [&](int depth) -> QString {
             return QStringLiteral("NOT ").repeated(depth - 1) + relative;
         }},
        {"AND and OR", [&](int depth) -> QString {
             // The deepest archive: two archive levels per compound, a relative date below.
             Predicate p = parse(relative);
             for (int level = 1; level < depth; ++level) {
                 const QList<Predicate> operands{parse(QStringLiteral("flagged == 1")), p};
                 p = level % 2 ? Predicate::andPredicate(operands)
                               : Predicate::orPredicate(operands);
             }
             return p.format();
         }},
        {"lists", [&](int depth) -> QString {
             return QStringLiteral("a IN ") + QString(depth - 1, QLatin1Char('{')) + "1"
                 + QString(depth - 1, QLatin1Char('}'));
         }},
    };
    for (const auto &[name, build] : shapes) {
        SCOPED_TRACE(name);
        const Predicate atLimit = parse(build(limit));
        EXPECT_LE(atLimit.nestingDepth(), limit);
        auto bytes = archivePredicate(atLimit);
        ASSERT_TRUE(bytes.ok()) << bytes.errorMessage().toStdString();
        auto back = unarchivePredicate(bytes.value());
        ASSERT_TRUE(back.ok()) << back.errorMessage().toStdString();
        EXPECT_EQ(back.value(), atLimit);

        auto deeper = Predicate::fromFormat(build(limit + 1));
        ASSERT_FALSE(deeper.ok());
        EXPECT_TRUE(deeper.errorMessage().contains(QStringLiteral("nested deeper than")))
            << deeper.errorMessage().toStdString();
    }

    // One level more, built in code or found in stored data, is refused the same way.
    Predicate tooDeep = parse(QStringLiteral("flagged == 1"));
    for (int i = 0; i < limit; ++i)
        tooDeep = Predicate::notPredicate(tooDeep);
    auto refused = archivePredicate(tooDeep);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.errorMessage().contains(QStringLiteral("nested deeper than")));

    QVariantMap stored{{QStringLiteral("type"), QStringLiteral("comparison")},
                       {QStringLiteral("operator"), QStringLiteral("==")},
                       {QStringLiteral("modifier"), QStringLiteral("direct")},
                       {QStringLiteral("left"),
                        QVariantMap{{QStringLiteral("keyPath"), QStringLiteral("flagged")}}},
                       {QStringLiteral("right"),
                        QVariantMap{{QStringLiteral("constant"), qint64(1)}}}};
    for (int i = 0; i < limit; ++i)
        stored = QVariantMap{{QStringLiteral("type"), QStringLiteral("not")},
                             {QStringLiteral("subpredicates"), QVariantList{stored}}};
    const QVariantMap envelope{{QStringLiteral("class"), QStringLiteral("Predicate")},
                               {QStringLiteral("version"), qint64(1)},
                               {QStringLiteral("predicate"), stored}};
    auto read = ArchivedFilter::unarchive(archived(envelope), QStringLiteral("group “Deep”"));
    ASSERT_FALSE(read.ok());
    EXPECT_TRUE(read.errorMessage().contains(QStringLiteral("Deep")));
    EXPECT_TRUE(read.errorMessage().contains(QStringLiteral("nested deeper than")))
        << read.errorMessage().toStdString();
}

TEST(PredicateArchive, MalformedArchivesGiveErrors)
{
    const QByteArray good = archivePredicate(parse(QStringLiteral("flagged == 1"))).value();
    auto envelope = [](const QVariantMap &predicate, qint64 version = 1) {
        QVariantMap map;
        map.insert(QStringLiteral("class"), QStringLiteral("Predicate"));
        map.insert(QStringLiteral("version"), version);
        map.insert(QStringLiteral("predicate"), predicate);
        return QVariant(map);
    };
    auto comparison = [](const QVariant &op, const QVariant &right) {
        QVariantMap map;
        map.insert(QStringLiteral("type"), QStringLiteral("comparison"));
        map.insert(QStringLiteral("operator"), op);
        map.insert(QStringLiteral("modifier"), QStringLiteral("direct"));
        map.insert(QStringLiteral("left"),
                   QVariantMap{{QStringLiteral("keyPath"), QStringLiteral("a")}});
        map.insert(QStringLiteral("right"), right);
        return map;
    };
    const QVariantMap one{{QStringLiteral("constant"), qint64(1)}};
    QVariantMap badRelative{{QStringLiteral("class"), QStringLiteral("RelativeDate")},
                            {QStringLiteral("dateUnits"), QStringLiteral("weeks")},
                            {QStringLiteral("timeIntervalSinceNow"), 1.0f}};
    const std::vector<std::pair<const char *, QByteArray>> cases = {
        {"empty", QByteArray()},
        {"truncated", good.left(good.size() - 3)},
        {"foreign bytes", QByteArray("<plist version=\"1.0\"></plist>")},
        {"not a map", archived(QVariantList{1, 2})},
        {"newer version", archived(envelope(comparison(QStringLiteral("=="), one), 9))},
        {"unknown class", archived(QVariantMap{{QStringLiteral("class"), QStringLiteral("X")},
                                               {QStringLiteral("version"), qint64(1)}})},
        {"unknown operator", archived(envelope(comparison(QStringLiteral("~~"), one)))},
        {"operand not a map", archived(envelope(comparison(QStringLiteral("=="), qint64(1))))},
        {"bad relative date",
         archived(envelope(comparison(QStringLiteral("=="),
                                      QVariantMap{{QStringLiteral("constant"), badRelative}})))},
        {"unknown type", archived(envelope(QVariantMap{{QStringLiteral("type"),
                                                        QStringLiteral("xor")}}))},
        {"not without operand",
         archived(envelope(QVariantMap{{QStringLiteral("type"), QStringLiteral("not")},
                                       {QStringLiteral("subpredicates"), QVariantList{}}}))},
        {"uri missing", archived(QVariantMap{{QStringLiteral("class"), QStringLiteral("URI")},
                                             {QStringLiteral("version"), qint64(1)}})},
    };
    for (const auto &[name, bytes] : cases) {
        SCOPED_TRACE(name);
        auto result = ArchivedFilter::unarchive(bytes, QStringLiteral("group “Filter 1”"));
        ASSERT_FALSE(result.ok());
        EXPECT_TRUE(result.errorMessage().contains(QStringLiteral("Filter 1")))
            << result.errorMessage().toStdString();
    }
}
