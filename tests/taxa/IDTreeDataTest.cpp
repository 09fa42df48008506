// The identification tree's data on the small taxon tree: nodes along the paths, the three
// measures (minutes by wall-clock minute, months apart included), seconds, probabilities
// and preliminary names, node colours with orange where a colour is absent or unreadable,
// read from the saved store as the window's worker reads it.
#include "taxa/IDTreeComputation.h"

#include "TaxaFixture.h"

#include "model/Recording.h"
#include "model/Session.h"
#include "model/Species.h"
#include "taxa/IDTreeLayout.h"

#include <QColor>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

struct Result {
    QString abbrev;
    float prob = 0.9f;
    QString preName;
    float preProb = 0;
};

struct NodeExpectation {
    int level;
    QString label;
    float count;
    double avgProb = -1;  // -1: not checked
    int probCount = -1;
    QString color;        // empty: not checked
};

struct DataCase {
    const char *name;
    QStringList sessions;
    IDTreeMeasure measure;
    QList<NodeExpectation> nodes;
    int nodeCount = -1;  // over all levels; -1: not checked
};

class IDTreeDataTest : public TaxaFixture {
protected:
    void SetUp() override
    {
        TaxaFixture::SetUp();
        // An unreadable species colour reads as absent.
        taxon(QStringLiteral("Mdau"))->setSpeciesColor("not a colour");
        const QDate june(2023, 6, 3);
        const QDate july(2023, 7, 3);
        add(QStringLiteral("path"), june, {{QTime(21, 0), 1.5f, {{"Nnoc", 0.8f}}}});
        add(QStringLiteral("genus"), june,
            {{QTime(21, 0), 1.0f, {{"Nnoc", 0.9f}, {"Nlei", 0.7f}}}});
        add(QStringLiteral("minutes"), june,
            {{QTime(21, 5, 10), 1.0f, {{"Eser"}}},
             {QTime(21, 5, 50), 1.0f, {{"Eser"}}},
             {QTime(21, 6, 2), 1.0f, {{"Eser"}}}});
        add(QStringLiteral("june"), june, {{QTime(21, 5), 1.0f, {{"Eser"}}}});
        add(QStringLiteral("july"), july, {{QTime(21, 5), 1.0f, {{"Eser"}}}});
        add(QStringLiteral("seconds"), june,
            {{QTime(22, 0), 1.5f, {{"Mdau"}}}, {QTime(22, 1), 2.25f, {{"Mdau"}}}});
        add(QStringLiteral("average"), june,
            {{QTime(22, 0), 1.0f, {{"Ppip", 0.8f}}},
             {QTime(22, 1), 1.0f, {{"Ppip", 0.0f}}},
             {QTime(22, 2), 1.0f, {{"Ppip", 0.6f}}}});
        add(QStringLiteral("prename"), june,
            {{QTime(23, 0), 1.0f, {{"Nnoc", 0.0f, "Nyctalus", 0.5f}, {"Eser", 0.0f, "Mdau", 0.4f}}}});
        add(QStringLiteral("silent"), june, {{QTime(23, 0), 1.0f, {}}});
        save();
    }

    struct Rec {
        QTime time;
        float length;
        QList<Result> results;
    };

    void add(const QString &filecode, const QDate &night, const QList<Rec> &recordings)
    {
        Session *session = Session::insert(*m_context);
        session->setFilecode(filecode);
        session->setSampledate(QDateTime(night, QTime(12, 0), m_env->timeZone));
        for (const Rec &rec : recordings) {
            Recording *recording = Recording::insert(*m_context);
            recording->setFilename(filecode + QString::number(++m_number) + ".raw");
            recording->setRecordingTime(QDateTime(night, rec.time, m_env->timeZone));
            recording->setLength(rec.length);
            recording->setMySession(session);
            for (const Result &r : rec.results) {
                Species *species = Species::insert(*m_context);
                species->setMyTaxon(taxon(r.abbrev));
                species->setProb(r.prob);
                species->setPreName(r.preName);
                species->setPreProb(r.preProb);
                species->setMyRecording(recording);
            }
        }
        m_sessions.insert(filecode, session);
    }

    IDTree build(const QStringList &filecodes, IDTreeMeasure measure)
    {
        QList<ObjectId> ids;
        for (const QString &code : filecodes)
            ids.append(m_sessions.value(code)->objectId());
        auto tree = IDTreeComputation::compute(m_store, ids, measure, m_env->timeZone);
        EXPECT_TRUE(tree.ok()) << tree.errorMessage().toStdString();
        return tree.ok() ? std::move(*tree) : IDTree();
    }

    int m_number = 0;
    QHash<QString, Session *> m_sessions;
};

TEST_F(IDTreeDataTest, CountsColoursAndProbabilitiesAlongThePaths)
{
    using M = IDTreeMeasure;
    const QString orange = QStringLiteral("#ff8000");
    const QList<DataCase> cases{
        {"a path of three steps counts once per level, prob only at its own node",
         {"path"}, M::Recordings,
         {{0, "Nyctaloid", 1, 0, 0}, {1, "Nyctalus", 1, 0, 0}, {2, "Nnoc", 1, 0.8, 1}}, 3},
        {"two results of one genus in one recording count twice",
         {"genus"}, M::Recordings, {{1, "Nyctalus", 2}, {2, "Nnoc", 1}, {2, "Nlei", 1}}},
        {"in minutes they count the recording's minute once",
         {"genus"}, M::Minutes, {{1, "Nyctalus", 1}, {2, "Nnoc", 1}, {2, "Nlei", 1}}},
        {"minutes: 21:05:10, 21:05:50 and 21:06:02 are two minutes",
         {"minutes"}, M::Minutes, {{0, "Nyctaloid", 2}, {1, "Eser", 2}}},
        {"minutes: 21:05 in June and in July are two minutes",
         {"june", "july"}, M::Minutes, {{1, "Eser", 2}}},
        {"seconds add the recordings' lengths",
         {"seconds"}, M::Seconds, {{0, "Myotis", 3.75f}, {1, "Mdau", 3.75f}}},
        {"probabilities 0.8, 0 and 0.6 sum to 1.4 over two",
         {"average"}, M::Recordings, {{1, "Ppip", 3, 1.4, 2}}},
        {"a preliminary name on the path adds its probability there, elsewhere nothing",
         {"prename"}, M::Recordings,
         {{1, "Nyctalus", 1, 0.5, 1}, {2, "Nnoc", 1, 0, 0}, {1, "Eser", 1, 0, 0}}, 4},
        {"colours: group colour, then the species colour of a level-1 taxon's parent; "
         "a level-2 node colours its parent only when it has none",
         {"minutes", "genus"}, M::Recordings,
         {{0, "Nyctaloid", 5, -1, -1, "#1f77b4"},
          {1, "Eser", 3, -1, -1, "#8c564b"},
          {1, "Nyctalus", 2, -1, -1, "#2ca02c"},
          {2, "Nlei", 1, -1, -1, "#9467bd"},
          {2, "Nnoc", 1, -1, -1, "#d62728"}}},
        {"an unreadable species colour is orange; its parent takes the parent taxon's",
         {"seconds"}, M::Recordings,
         {{0, "Myotis", 2, -1, -1, "#393b79"}, {1, "Mdau", 2, -1, -1, orange}}},
        {"a session without results gives an empty tree", {"silent"}, M::Recordings, {}, 0},
        {"no session gives an empty tree", {}, M::Recordings, {}, 0},
    };
    for (const DataCase &c : cases) {
        SCOPED_TRACE(c.name);
        const IDTree tree = build(c.sessions, c.measure);
        if (c.nodeCount >= 0) {
            int count = 0;
            for (const IDTree::Level &level : tree.levels)
                count += int(level.size());
            EXPECT_EQ(count, c.nodeCount);
        }
        for (const NodeExpectation &e : c.nodes) {
            SCOPED_TRACE(e.label.toStdString());
            const IDTreeElement *node = tree.node(e.level, e.label);
            ASSERT_NE(node, nullptr);
            EXPECT_FLOAT_EQ(node->eventCount, e.count);
            if (e.avgProb >= 0)
                EXPECT_NEAR(node->avgProb, e.avgProb, 1e-6);
            if (e.probCount >= 0)
                EXPECT_EQ(int(node->probCount), e.probCount);
            if (!e.color.isEmpty())
                EXPECT_EQ(node->fillColor.name(), e.color);
            if (e.level > 0)
                EXPECT_NE(node->parent, nullptr);
        }
    }
}

TEST_F(IDTreeDataTest, AverageAndCountTexts)
{
    const IDTree average = build({"average"}, IDTreeMeasure::Recordings);
    ASSERT_TRUE(average.node(1, "Ppip")->averageProbability());
    EXPECT_NEAR(*average.node(1, "Ppip")->averageProbability(), 0.7, 1e-6);
    EXPECT_FALSE(average.node(0, "Pipistrellus")->averageProbability());

    // Seconds show two decimals, the other measures none.
    const IDTree seconds = build({"seconds"}, IDTreeMeasure::Seconds);
    IDTreeOptions options;
    options.measure = IDTreeMeasure::Seconds;
    IDTreeScene scene = IDTreeLayout::layout(seconds, QSizeF(800, 600), options);
    ASSERT_EQ(scene.counts.size(), 2u);
    EXPECT_EQ(scene.counts[0].text, QStringLiteral("3.75"));
    EXPECT_EQ(scene.scaleText, QStringLiteral("50 secs"));
    options.measure = IDTreeMeasure::Recordings;
    scene = IDTreeLayout::layout(build({"seconds"}, IDTreeMeasure::Recordings), QSizeF(800, 600),
                                 options);
    EXPECT_EQ(scene.counts[0].text, QStringLiteral("2"));
}

TEST_F(IDTreeDataTest, CancelledRunGivesNoTree)
{
    CancellationSource source;
    source.cancel();
    auto tree = IDTreeComputation::compute(m_store, {m_sessions.value("path")->objectId()},
                                           IDTreeMeasure::Recordings, m_env->timeZone,
                                           source.token());
    ASSERT_FALSE(tree.ok());
    EXPECT_EQ(tree.error().code, IDTreeComputation::CancelledError);
}

} // namespace
} // namespace tessivar::test
