#include "model/Group.h"
#include "model/Location.h"
#include "model/Recording.h"
#include "model/Session.h"

#include "store/PredicateArchive.h"
#include "store/RelativeDate.h"

#include "RecordFixture.h"

#include <functional>

namespace tessivar::test {
namespace {

// Saved sessions whose change dates lie 1, 6, 8 and 30 days before the fixture's "now".
class GroupCountTest : public RecordFixture {
public:
    void saveNow() { save(); }
    Session *session(int daysAgo) const { return sessions.value(daysAgo); }
    // Another context of the same document inserts a session; its save is merged here.
    void insertElsewhere()
    {
        ObjectContext worker(m_store);
        ChangeSet saved;
        QObject::connect(&worker, &ObjectContext::didSave,
                         [&saved](const ChangeSet &c) { saved = c; });
        Session::insert(worker)->setFilecode(QStringLiteral("W1"));
        ASSERT_TRUE(worker.save().ok());
        m_context->mergeChanges(saved);
    }

protected:
    void SetUp() override
    {
        RecordFixture::SetUp();
        for (int days : {1, 6, 8, 30}) {
            Session *s = Session::insert(*m_context);
            s->setFilecode(QStringLiteral("D%1").arg(days));
            s->setFlagged(days == 30 ? 2 : 1);
            s->setChangedate(m_now.addDays(-days));
            sessions.insert(days, s);
        }
        sessions[8]->setComment(QStringLiteral("keep"));
        sessions[8]->setChangedate(m_now.addDays(-8));  // the comment stamped it
        save();
    }

    Group *filterGroup(const QString &format, const QVariantList &arguments = {})
    {
        auto predicate = Predicate::fromFormat(format, arguments);
        EXPECT_TRUE(predicate.ok()) << predicate.errorMessage().toStdString();
        auto data = archivePredicate(predicate.value());
        EXPECT_TRUE(data.ok());
        Group *g = Group::insert(*m_context);
        g->setName(QStringLiteral("Filter"));
        g->setFilterPredicate(data.value());
        return g;
    }
    QVariant lastWeek() const
    {
        return QVariant::fromValue(RelativeDate::initWithTimeDifference(7, RelativeDate::Days,
                                                                        m_now));
    }

    QHash<int, Session *> sessions;
};

TEST_F(GroupCountTest, LastWeekCountsFromTheMomentOfReading)
{
    Group *g = filterGroup(QStringLiteral("changedate > %@"), {lastWeek()});
    save();
    EXPECT_EQ(g->sessionCount(), 2);  // 1 and 6 days ago
    m_now = m_now.addDays(2);         // now 3 and 8 days ago: one left
    EXPECT_EQ(g->sessionCount(), 1);
    reopen();  // the archived offset (single precision) selects the same
    Group *loaded = all<Group>().value(0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->sessionCount(), 1);
}

TEST_F(GroupCountTest, NestedRelativeDatesAreRebasedToo)
{
    // flagged 1 AND (changed in the last week OR commented "keep")
    Group *g = filterGroup(QStringLiteral("flagged == 1 AND (changedate > %@ OR comment == %@)"),
                           {lastWeek(), QStringLiteral("keep")});
    EXPECT_EQ(g->sessionCount(), 3);  // 1 and 6 days ago, and the kept one
    m_now = m_now.addDays(2);
    EXPECT_EQ(g->sessionCount(), 2);  // the 6-day-old one has dropped out
    Group *deeper = filterGroup(
        QStringLiteral("NOT (flagged == 2 OR NOT (changedate > %@ AND filecode != nil))"),
        {lastWeek()});
    EXPECT_EQ(deeper->sessionCount(), 1);
}

TEST_F(GroupCountTest, StoredCountWinsUntilForgotten)
{
    Group *g = filterGroup(QStringLiteral("flagged == 1"));
    int announced = 0;
    QObject::connect(g, &Group::sessionCountChanged, [&announced] { ++announced; });
    EXPECT_EQ(g->sessionCount(), 3);
    EXPECT_FALSE(g->cachedSessionCount().has_value()) << "a computed count is not stored";
    g->setSessionCount(42);
    EXPECT_EQ(g->sessionCount(), 42);
    g->refresh();
    EXPECT_EQ(g->sessionCount(), 3);
    EXPECT_EQ(announced, 2);
}

TEST_F(GroupCountTest, GroupsWithoutAUsableFilter)
{
    Group *none = Group::insert(*m_context);
    EXPECT_EQ(none->sessionCount(), 0);

    Group *garbled = Group::insert(*m_context);
    garbled->setName(QStringLiteral("Broken"));
    garbled->setFilterPredicate(QByteArray("not an archive"));
    // Asked while a sidebar row is drawn: answered 0, and the problem goes to the log.
    static QList<std::pair<QtMsgType, QString>> logged;
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
            if (QLatin1String(context.category) == QLatin1String("tessivar.model"))
                logged.append({type, message});
        });
    const std::optional<qint64> drawn = garbled->sessionCount();
    qInstallMessageHandler(previous);
    EXPECT_EQ(drawn, 0);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged.first().first, QtWarningMsg);
    EXPECT_TRUE(logged.first().second.contains(QStringLiteral("Broken")))
        << logged.first().second.toStdString();
    EXPECT_FALSE(garbled->countSessions().ok());
    EXPECT_TRUE(garbled->countSessions().errorMessage().contains(QStringLiteral("Broken")));

    Group *unknownKey = filterGroup(QStringLiteral("noSuchKey == 1"));
    EXPECT_EQ(unknownKey->sessionCount(), 0);
    EXPECT_FALSE(unknownKey->countSessions().ok());

    Group outside(m_env);
    EXPECT_FALSE(outside.sessionCount().has_value());
}

TEST_F(GroupCountTest, LocationGroupCountsItsLocationsSessions)
{
    Location *place = Location::insert(*m_context);
    sessions[1]->setMyLocation(place);
    sessions[6]->setMyLocation(place);
    save();
    Group *g = Group::insert(*m_context);
    g->setIdentifier(QStringLiteral("locationChild"));
    g->setFilterPredicate(ArchivedFilter::archive(place->objectId().uri()).value());
    EXPECT_EQ(g->sessionCount(), 2);
    ASSERT_TRUE(m_context->deleteObject(place).ok());
    save();
    EXPECT_EQ(g->sessionCount(), 0) << "a location that is gone counts 0";
}

// --- forgetting counts ------------------------------------------------------------------

struct ChangeCase {
    const char *name;
    std::function<void(GroupCountTest &, ObjectContext &)> change;
    bool forgets;
};

class GroupForgetTest : public GroupCountTest,
                        public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(GroupForgetTest, OnlySessionChangesForgetTheCount)
{
    const ChangeCase &c = GetParam();
    Group *g = filterGroup(QStringLiteral("flagged == 1"));
    save();
    g->setSessionCount(42);
    c.change(*this, *m_context);
    EXPECT_EQ(g->cachedSessionCount().has_value(), !c.forgets);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, GroupForgetTest,
    ::testing::Values(
        ChangeCase{"SessionInserted",
                   [](GroupCountTest &t, ObjectContext &c) {
                       Session::insert(c);
                       t.saveNow();
                   },
                   true},
        ChangeCase{"SessionUpdated",
                   [](GroupCountTest &t, ObjectContext &) {
                       t.session(1)->setFlagged(3);
                       t.saveNow();
                   },
                   true},
        ChangeCase{"SessionDeleted",
                   [](GroupCountTest &t, ObjectContext &c) {
                       (void)c.deleteObject(t.session(30));
                       t.saveNow();
                   },
                   true},
        ChangeCase{"EmptyReport",
                   [](GroupCountTest &, ObjectContext &c) { Q_EMIT c.objectsDidChange({}); },
                   true},
        ChangeCase{"RecordingInsertedAlone",
                   [](GroupCountTest &t, ObjectContext &c) {
                       Recording::insert(c)->setFilename(QStringLiteral("r.raw"));
                       t.saveNow();
                   },
                   false},
        ChangeCase{"LocationAndGroupChanged",
                   [](GroupCountTest &t, ObjectContext &c) {
                       Location::insert(c);
                       Group::insert(c)->setName(QStringLiteral("Other"));
                       t.saveNow();
                   },
                   false},
        ChangeCase{"SessionMergedFromAnotherContext",
                   [](GroupCountTest &t, ObjectContext &) { t.insertElsewhere(); }, true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace tessivar::test
