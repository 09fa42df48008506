// Predicates at the edges of what they may hold: the deepest nesting, numbers at and beyond
// their ranges, text SQLite cannot keep as it is, and everything the archive accepts.

#include "store/FetchRequest.h"
#include "store/ManagedObject.h"
#include "store/ObjectContext.h"
#include "store/Predicate.h"
#include "store/PredicateArchive.h"
#include "store/RelativeDate.h"
#include "store/Schema.h"
#include "store/Store.h"

#include <gtest/gtest.h>

#include <QPointF>
#include <QSet>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrl>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>

using namespace tessivar;

namespace {

// Sessions at locations with recordings and their species: to-many paths from a session,
// a chain of three to-one relationships from a species.
Schema limitsSchema()
{
    using T = AttributeType;
    auto a = [](const char *name, T type) {
        return AttributeDescription{QString::fromLatin1(name), type, false};
    };
    auto rel = [](const char *name, const char *to, const char *inverse, bool many) {
        return RelationshipDescription{QString::fromLatin1(name), QString::fromLatin1(to),
                                       QString::fromLatin1(inverse), many, DeleteRule::Nullify};
    };
    Schema s;
    s.entities = {
        {QStringLiteral("Session"), {a("flagged", T::Integer), a("comment", T::String)},
         {rel("myLocation", "Location", "mySessions", false),
          rel("myRecordings", "Recording", "mySession", true)}},
        {QStringLiteral("Recording"), {a("length", T::Float), a("filename", T::String)},
         {rel("mySession", "Session", "myRecordings", false),
          rel("mySpecies", "Species", "myRecording", true)}},
        {QStringLiteral("Species"), {a("prob", T::Float), a("preName", T::String)},
         {rel("myRecording", "Recording", "mySpecies", false)}},
        {QStringLiteral("Location"), {a("city", T::String)},
         {rel("mySessions", "Session", "myLocation", true)}},
    };
    return s;
}

Predicate parse(const QString &format, const QVariantList &arguments = {})
{
    auto p = Predicate::fromFormat(format, arguments);
    EXPECT_TRUE(p.ok()) << p.errorMessage().toStdString();
    return p.ok() ? p.value() : Predicate();
}

class PredicateLimits : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        auto opened = Store::open(m_dir.filePath(QStringLiteral("limits.tvr3sql")), schema);
        ASSERT_TRUE(opened.ok()) << opened.errorMessage().toStdString();
        store = opened.value();
        ObjectContext context(store);
        auto insert = [&](const char *entity, const QVariantMap &values) {
            ManagedObject *o = context.insertObject(QString::fromLatin1(entity));
            for (auto it = values.begin(); it != values.end(); ++it)
                o->setValue(it.key(), it.value());
            return o;
        };
        ManagedObject *bonn = insert("Location", {{"city", QStringLiteral("Bonn")}});
        for (int s = 0; s < 6; ++s) {
            ManagedObject *session =
                insert("Session", {{"flagged", s % 3}, {"comment", QStringLiteral("S%1").arg(s)}});
            if (s % 2 == 0)
                session->setToOne(QStringLiteral("myLocation"), bonn);
            for (int r = 0; r < s % 3; ++r) {
                ManagedObject *recording = insert("Recording", {{"length", 1.5 * r}});
                recording->setToOne(QStringLiteral("mySession"), session);
                ManagedObject *species = insert("Species", {{"prob", 0.3 * (r + s % 2 + 1)}});
                species->setToOne(QStringLiteral("myRecording"), recording);
            }
        }
        const Status saved = context.save();
        ASSERT_TRUE(saved.ok()) << saved.errorMessage().toStdString();
    }

    // The primary keys selected through SQL and by the in-memory test; fails the test when
    // the fetch does.
    QPair<QSet<qint64>, QSet<qint64>> select(const QString &entity, const Predicate &p)
    {
        auto request = fetchRequest(entity, p, schema);
        EXPECT_TRUE(request.ok()) << request.errorMessage().toStdString();
        if (!request.ok())
            return {};
        ObjectContext context(store);
        auto fetched = context.fetch(request.value());
        EXPECT_TRUE(fetched.ok()) << fetched.errorMessage().toStdString();
        auto counted = context.count(request.value());
        EXPECT_TRUE(counted.ok()) << counted.errorMessage().toStdString();
        QSet<qint64> viaSql, inMemory;
        if (fetched.ok())
            for (const ManagedObject *o : fetched.value())
                viaSql.insert(o->objectId().primaryKey());
        ObjectContext memory(store);
        auto all = memory.fetch(FetchRequest(entity));
        EXPECT_TRUE(all.ok());
        for (const ManagedObject *o : all.value())
            if (request->matches(*o))
                inMemory.insert(o->objectId().primaryKey());
        return {viaSql, inMemory};
    }

    Schema schema = limitsSchema();
    QTemporaryDir m_dir;
    std::shared_ptr<Store> store;
};

// A copy of `p` with every relative date as the archive gives it back.
QVariant narrowed(const QVariant &value)
{
    if (value.typeId() == qMetaTypeId<RelativeDate>())
        return QVariant::fromValue(value.value<RelativeDate>().archived());
    if (value.typeId() != QMetaType::QVariantList)
        return value;
    QVariantList list;
    for (const QVariant &item : value.toList())
        list.append(narrowed(item));
    return list;
}

Predicate narrowed(const Predicate &p)
{
    QList<Predicate> subs;
    for (const Predicate &sub : p.subpredicates())
        subs.append(narrowed(sub));
    switch (p.kind()) {
    case Predicate::Kind::Not: return Predicate::notPredicate(subs.first());
    case Predicate::Kind::And: return Predicate::andPredicate(subs);
    case Predicate::Kind::Or: return Predicate::orPredicate(subs);
    case Predicate::Kind::Comparison: break;
    default: return p;
    }
    auto side = [](const PredicateExpression &e) {
        return e.isKeyPath() ? e : PredicateExpression::constant(narrowed(e.constantValue()));
    };
    return Predicate::comparison(side(p.left()), p.op(), side(p.right()), p.modifier(),
                                 p.options());
}

} // namespace

// Whatever the parser accepts at its nesting limit prints back to the same predicate,
// archives, and fetches through SQL with the in-memory answer, over the comparisons that
// cost SQLite's parser most; one level deeper is refused while parsing.
TEST_F(PredicateLimits, DeepestAcceptedNestingFetchesAndPrintsBack)
{
    const int limit = Predicate::maxNestingDepth;
    const QString session = QStringLiteral("Session"), species = QStringLiteral("Species");
    const std::vector<std::pair<QString, Predicate>> leaves = {
        {session, parse(QStringLiteral("ALL myRecordings.mySpecies.prob > 0.5"))},
        {session, parse(QStringLiteral("myRecordings.mySpecies.@max.prob > 0.5"))},
        {session, parse(QStringLiteral("comment BEGINSWITH[cd] 's'"))},
        {species, parse(QStringLiteral("myRecording.mySession.myLocation.city == 'Bonn'"))},
    };
    using Shape = std::function<Predicate(const Predicate &, const Predicate &, int)>;
    const std::vector<std::pair<const char *, Shape>> shapes = {
        {"NOT", [](const Predicate &leaf, const Predicate &, int depth) {
             Predicate p = leaf;
             for (int i = 1; i < depth; ++i)
                 p = Predicate::notPredicate(p);
             return p;
         }},
        {"AND and OR, deepest operand last",
         [](const Predicate &leaf, const Predicate &sibling, int depth) {
             Predicate p = leaf;
             for (int i = 1; i < depth; ++i)
                 p = i % 2 ? Predicate::andPredicate({sibling, p})
                           : Predicate::orPredicate({sibling, p});
             return p;
         }},
        {"NOT and AND", [](const Predicate &leaf, const Predicate &sibling, int depth) {
             Predicate p = leaf;
             for (int i = 1; i < depth; ++i)
                 p = i % 2 ? Predicate::notPredicate(p) : Predicate::andPredicate({sibling, p});
             return p;
         }},
    };
    for (const auto &[shapeName, shape] : shapes) {
        for (const auto &[entity, leaf] : leaves) {
            // A sibling that selects some records but not all, so the answer means something.
            const Predicate sibling = entity == QLatin1String("Session")
                                          ? parse(QStringLiteral("flagged != 1"))
                                          : parse(QStringLiteral("prob > 0.4"));
            const Predicate p = shape(leaf, sibling, limit);
            SCOPED_TRACE(std::string(shapeName) + " over " + leaf.format().toStdString());
            ASSERT_EQ(p.nestingDepth(), limit);
            auto printed = Predicate::fromFormat(p.format());
            ASSERT_TRUE(printed.ok()) << printed.errorMessage().toStdString();
            EXPECT_EQ(printed.value(), p);
            auto bytes = archivePredicate(p);
            ASSERT_TRUE(bytes.ok()) << bytes.errorMessage().toStdString();
            EXPECT_TRUE(unarchivePredicate(bytes.value()).ok());
            const auto [viaSql, inMemory] = select(entity, p);
            EXPECT_EQ(viaSql, inMemory);
            // Filters at the limit are combined by their callers, as a folder lists the
            // sessions of all its projects.
            const auto [combined, combinedInMemory] =
                select(entity, Predicate::orPredicate({p, Predicate::notPredicate(p)}));
            EXPECT_EQ(combined, combinedInMemory);

            auto deeper = Predicate::fromFormat(shape(leaf, sibling, limit + 1).format());
            ASSERT_FALSE(deeper.ok());
            EXPECT_TRUE(deeper.errorMessage().contains(QStringLiteral("nested deeper than")))
                << deeper.errorMessage().toStdString();
        }
    }
}

// Numbers are taken exactly or refused while parsing, never wrapped, rounded into another
// kind or left for the archive to lose.
TEST(PredicateNumbers, OutOfRangeNumbersAreRefusedWhileParsing)
{
    struct Refused {
        const char *format;
        QVariantList arguments;
        const char *problem;
    };
    const Refused refused[] = {
        {"flagged == 9223372036854775808", {}, "out of range"},
        {"flagged == 99999999999999999999", {}, "out of range"},
        {"flagged == -9223372036854775809", {}, "out of range"},
        {"prob < 1e999", {}, "out of range"},
        {"prob < -1e999", {}, "out of range"},
        {"changedate > RELATIVEDATE(-3600, 2147483648)", {}, "units"},
        {"changedate > RELATIVEDATE(-3600, -2147483648)", {}, "units"},
        {"changedate > RELATIVEDATE(-3600, 1e300)", {}, "units"},
        {"changedate > RELATIVEDATE(-3600, 1.5)", {}, "units"},
        {"changedate > RELATIVEDATE(1e39, 0)", {}, "offset"},
        {"changedate > RELATIVEDATE(-1e300, 0)", {}, "offset"},
        {"flagged == %d", {QVariant::fromValue(std::numeric_limits<quint64>::max())}, "64 bits"},
        {"flagged == %d", {1e30}, "64 bits"},
        {"flagged == %d", {2.5}, "64 bits"},
        {"prob < %f", {std::numeric_limits<double>::infinity()}, "finite"},
        {"prob < %f", {std::nan("")}, "finite"},
        {"prob < %@", {std::nan("")}, "finite"},
        {"flagged IN %@", {QVariantList{1, QVariant::fromValue(quint64(1) << 63)}}, "64 bits"},
        {"changedate > %@", {QVariant::fromValue(RelativeDate(1e40, 0))}, "offset"},
    };
    for (const Refused &c : refused) {
        SCOPED_TRACE(c.format);
        auto p = Predicate::fromFormat(QString::fromLatin1(c.format), c.arguments);
        ASSERT_FALSE(p.ok()) << p.value().format().toStdString();
        EXPECT_TRUE(p.errorMessage().contains(QLatin1String(c.problem)))
            << p.errorMessage().toStdString();
    }

    // The extremes that are accepted keep their kind and value, print back and archive.
    const double floatMax = double(FLT_MAX);
    const std::vector<std::pair<QString, QVariant>> accepted = {
        {QStringLiteral("flagged == 9223372036854775807"), std::numeric_limits<qint64>::max()},
        {QStringLiteral("flagged == -9223372036854775808"), std::numeric_limits<qint64>::min()},
        {QStringLiteral("prob < 1.7976931348623157e308"), DBL_MAX},
        {QStringLiteral("prob > -4.9e-324"), -std::numeric_limits<double>::denorm_min()},
        {QStringLiteral("changedate > RELATIVEDATE(3.4028234663852886e38, 2147483647)"),
         QVariant::fromValue(RelativeDate(floatMax, INT_MAX))},
        {QStringLiteral("changedate > RELATIVEDATE(-3.4028234663852886e38, -2147483647)"),
         QVariant::fromValue(RelativeDate(-floatMax, -INT_MAX))},
    };
    for (const auto &[format, value] : accepted) {
        SCOPED_TRACE(format.toStdString());
        const Predicate p = parse(format);
        EXPECT_TRUE(PredicateExpression::constantsEqual(p.right().constantValue(), value))
            << p.format().toStdString();
        EXPECT_EQ(parse(p.format()), p);
        auto bytes = archivePredicate(p);
        ASSERT_TRUE(bytes.ok()) << bytes.errorMessage().toStdString();
        auto back = unarchivePredicate(bytes.value());
        ASSERT_TRUE(back.ok()) << back.errorMessage().toStdString();
        EXPECT_EQ(back.value(), narrowed(p));
    }
}

// Predicates built in code with whatever constants and key paths come to hand: the archive
// refuses some with a message, and every one it takes reads back as it was (relative dates
// at the archive's precision).
TEST(PredicateArchiveRange, EverythingArchiveAcceptsReadsBack)
{
    std::mt19937 rng(20241212);
    auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    auto bits = [&] { return std::uniform_int_distribution<quint64>()(rng); };
    auto randomDouble = [&] {
        double d = 0;
        quint64 raw = bits();
        std::memcpy(&d, &raw, sizeof d);
        return d;  // any bit pattern: NaN, infinities, subnormals included
    };
    auto randomText = [&] {
        QString s;
        for (int i = pick(6); i > 0; --i)
            s += QChar(char16_t(pick(3) == 0 ? 0xD800 + pick(0x800) : 0x20 + pick(0x3000)));
        return s;
    };
    std::function<QVariant(int)> constant = [&](int depth) -> QVariant {
        switch (pick(depth > 2 ? 11 : 12)) {
        case 0: return QVariant();
        case 1: return pick(2) == 0;
        case 2: return qint64(bits());
        case 3: return randomDouble();
        case 4: return randomText();
        case 5: return QByteArray::fromStdString(randomText().toStdString());
        case 6:
            return QDateTime::fromMSecsSinceEpoch(qint64(bits() % (1ull << 45)),
                                                  QTimeZone::utc());
        case 7: return QUrl(QStringLiteral("x-tessivar://u/Location/p%1").arg(pick(100)));
        case 8: return QVariant::fromValue(RelativeDate(pick(2) ? randomDouble()
                                                                : double(pick(1 << 20)) - 5e5,
                                                        int(bits())));
        case 9: return QVariant::fromValue(QPointF(1, 2));  // no constant of a predicate
        case 10: return QVariantMap{{QStringLiteral("class"), QStringLiteral("Other")}};
        default: {
            QVariantList list;
            for (int i = pick(3); i > 0; --i)
                list.append(constant(depth + 1));
            return list;
        }
        }
    };
    auto keyPath = [&] {
        static const QStringList paths = {QStringLiteral("flagged"), QStringLiteral("a.b"),
                                          QStringLiteral("a..b"), QString(),
                                          QStringLiteral("mySpecies.@max.prob")};
        return paths[pick(paths.size())];
    };
    std::function<Predicate(int)> predicate = [&](int depth) -> Predicate {
        const int choice = depth > 3 ? 0 : pick(5);
        if (choice == 1)
            return Predicate::notPredicate(predicate(depth + 1));
        if (choice >= 2 && choice <= 3) {
            QList<Predicate> subs;
            for (int i = 1 + pick(3); i > 0; --i)
                subs.append(predicate(depth + 1));
            return choice == 2 ? Predicate::andPredicate(subs) : Predicate::orPredicate(subs);
        }
        const auto op = PredicateOperator(pick(int(PredicateOperator::Like) + 1));
        PredicateExpression right = PredicateExpression::constant(constant(0));
        if (op == PredicateOperator::Between)
            right = PredicateExpression::constant(QVariantList{constant(1), constant(1)});
        return Predicate::comparison(PredicateExpression::keyPath(keyPath()), op, right,
                                     PredicateModifier(pick(4)), pick(4));
    };

    int accepted = 0, refused = 0;
    for (int i = 0; i < 3000; ++i) {
        const Predicate p = predicate(0);
        auto bytes = archivePredicate(p);
        if (!bytes.ok()) {
            ++refused;
            EXPECT_TRUE(bytes.errorMessage().contains(QStringLiteral("predicate \"")))
                << bytes.errorMessage().toStdString();
            continue;
        }
        ++accepted;
        auto back = unarchivePredicate(bytes.value());
        ASSERT_TRUE(back.ok()) << p.format().toStdString() << "\n"
                               << back.errorMessage().toStdString();
        ASSERT_EQ(back.value(), narrowed(p)) << p.format().toStdString();
    }
    // Both outcomes must occur often, or the generator proves little.
    EXPECT_GT(accepted, 300);
    EXPECT_GT(refused, 300);

    // The cases behind the refusals, one by one.
    const auto flagged = PredicateExpression::keyPath(QStringLiteral("flagged"));
    const std::vector<std::pair<Predicate, const char *>> cannot = {
        {Predicate::comparison(flagged, PredicateOperator::Greater,
                               PredicateExpression::constant(
                                   QVariant::fromValue(RelativeDate(1e39, 0)))),
         "offset"},
        {Predicate::comparison(PredicateExpression::keyPath(QStringLiteral("a..b")),
                               PredicateOperator::Equal, PredicateExpression::constant(1)),
         "key path"},
        {Predicate::comparison(flagged, PredicateOperator::Equal,
                               PredicateExpression::constant(QVariant::fromValue(QPointF(1, 2)))),
         "QPointF"},
    };
    for (const auto &[p, problem] : cannot) {
        auto bytes = archivePredicate(p);
        ASSERT_FALSE(bytes.ok()) << p.format().toStdString();
        EXPECT_TRUE(bytes.errorMessage().contains(QLatin1String(problem)))
            << bytes.errorMessage().toStdString();
    }
}

// Text that UTF-8 cannot carry (an unpaired UTF-16 surrogate) is refused in a format and
// compared as the store keeps it otherwise, so that memory and SQL select the same.
TEST_F(PredicateLimits, UnpairedSurrogatesSelectTheSameInMemoryAndSql)
{
    const QString lone = QStringLiteral("S") + QChar(char16_t(0xD83D));
    for (const auto &[format, arguments] : std::vector<std::pair<QString, QVariantList>>{
             {QStringLiteral("comment == '") + lone + QLatin1Char('\''), {}},
             {QStringLiteral("comment == \"S\\ud83d\""), {}},
             {QStringLiteral("comment == %@"), {lone}},
             {QStringLiteral("comment IN %@"), {QStringList{QStringLiteral("S0"), lone}}}}) {
        auto p = Predicate::fromFormat(format, arguments);
        ASSERT_FALSE(p.ok()) << format.toStdString();
        EXPECT_TRUE(p.errorMessage().contains(QStringLiteral("surrogate")))
            << p.errorMessage().toStdString();
    }
    // A paired surrogate is ordinary text.
    EXPECT_TRUE(Predicate::fromFormat(QStringLiteral("comment == \"\\ud83d\\ude00\"")).ok());

    ObjectContext context(store);
    ManagedObject *saved = context.insertObject(QStringLiteral("Session"));
    saved->setValue(QStringLiteral("comment"), lone);
    ASSERT_TRUE(context.save().ok());
    ManagedObject *unsaved = context.insertObject(QStringLiteral("Session"));
    unsaved->setValue(QStringLiteral("comment"), QString(lone + QStringLiteral("x")));

    const auto comment = PredicateExpression::keyPath(QStringLiteral("comment"));
    using O = PredicateOperator;
    for (const auto &[op, text] : std::vector<std::pair<O, QString>>{
             {O::Equal, lone}, {O::BeginsWith, lone}, {O::Contains, QString(QChar(0xD83D))},
             {O::Like, lone + QLatin1Char('*')}}) {
        const Predicate p =
            Predicate::comparison(comment, op, PredicateExpression::constant(text));
        SCOPED_TRACE(p.format().toStdString());
        const auto [viaSql, inMemory] = select(QStringLiteral("Session"), p);
        EXPECT_EQ(viaSql, inMemory);
        EXPECT_TRUE(viaSql.contains(saved->objectId().primaryKey()));
        // The unsaved record is judged as it will be stored.
        auto request = fetchRequest(QStringLiteral("Session"), p, schema);
        ASSERT_TRUE(request.ok());
        EXPECT_EQ(request->matches(*unsaved), op != O::Equal);
    }
}
