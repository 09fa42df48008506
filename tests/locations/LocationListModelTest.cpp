/*
 * Tests LocationListModel and LocationSortProxy over four saved locations: sorting by name, town
 * and session count, the search filter and its filterChanged signal, coordinate and text edits
 * through setData and setLonLat, adding and deleting rows, and the map search text. Each edit is
 * expected to push exactly one step onto the undo stack attached to the context, and undo and redo
 * must restore the records. SetUp builds and saves the records, then attaches the undo stack, then
 * builds the model and wraps it in the proxy. TearDown undoes these in reverse order. The helpers
 * look rows up by name in source-model order, so they keep working after rows are added, deleted
 * or restored.
 */
#include "locations/LocationListModel.h"
#include "locations/LocationSortProxy.h"
#include "model/Location.h"
#include "model/Session.h"

#include "../model/RecordFixture.h"

#include <QUndoStack>

namespace tessivar::test {
namespace {

// Four saved locations: Zell (two sessions), Aach (one), Mitte (none), Berg (none, no
// position), with an undo stack on the context.
class LocationListModelTest : public RecordFixture {
protected:
    // The records are saved before the undo stack is attached, and the tests count undo steps from
    // zero, so the stack must hold only the steps the tests themselves make.
    void SetUp() override
    {
        RecordFixture::SetUp();
        // Inserts one location with the given name, town and country, the shared position
        // 48.4/10.0, and `sessions` sessions pointing at it. It returns the location so the caller
        // can change it further.
        const auto place = [this](const char *name, const char *town, const char *country,
                                  int sessions) {
            Location *l = Location::insert(*m_context);
            l->setLocationName(QString::fromUtf8(name));
            l->setCity(QString::fromUtf8(town));
            l->setCountry(QString::fromUtf8(country));
            l->setLatitude(QStringLiteral("48.4"));
            l->setLongitude(QStringLiteral("10.0"));
            for (int i = 0; i < sessions; ++i)
                Session::insert(*m_context)->setMyLocation(l);
            return l;
        };
        place("Zell", "Ulm", "Germany", 2);
        place("Aach", "Bern", "Switzerland", 1);
        place("Mitte", "Aalen", "", 0);
        // Berg's coordinates are cleared after creation, which leaves one location without a
        // position. Mitte and Berg both have an empty country.
        Location *berg = place("Berg", "Ulm", "", 0);
        berg->setLatitude(QString());
        berg->setLongitude(QString());
        save();
        m_context->setUndoStack(&m_undo);
        m_model = std::make_unique<LocationListModel>(m_context.get());
        m_proxy.setSourceModel(m_model.get());
    }
    // The proxy is detached before the model it points at is destroyed, and the undo stack is
    // detached from the context before the base fixture tears down.
    void TearDown() override
    {
        m_proxy.setSourceModel(nullptr);
        m_model.reset();
        m_context->setUndoStack(nullptr);
        RecordFixture::TearDown();
    }

    // Reads the LocationName column row by row through the proxy, so the result reflects the
    // current sorting and filter.
    QStringList namesInProxyOrder() const
    {
        QStringList names;
        for (int r = 0; r < m_proxy.rowCount(); ++r)
            names << m_proxy.index(r, LocationListModel::LocationName).data().toString();
        return names;
    }
    // Searches the source model, not the proxy, and returns -1 when no row has the name; the
    // delete test relies on that -1.
    int rowNamed(const char *name) const
    {
        for (int r = 0; r < m_model->rowCount(); ++r)
            if (m_model->locationAt(r)->locationName() == QLatin1String(name))
                return r;
        return -1;
    }
    Location *named(const char *name) const { return m_model->locationAt(rowNamed(name)); }

    QUndoStack m_undo;
    std::unique_ptr<LocationListModel> m_model;
    LocationSortProxy m_proxy;
};

TEST_F(LocationListModelTest, SortsByNameTownOrSessionCount)
{
    // By name: Aach, Berg, Mitte, Zell. By town: Aalen (Mitte), Bern (Aach), then the two Ulm
    // entries, Berg before Zell.
    EXPECT_EQ(namesInProxyOrder(), QStringList({"Aach", "Berg", "Mitte", "Zell"}));
    m_proxy.setSorting(LocationSortProxy::ByCity);
    EXPECT_EQ(namesInProxyOrder(), QStringList({"Mitte", "Aach", "Berg", "Zell"}));
    m_proxy.setSorting(LocationSortProxy::BySessionCount);
    // Mitte and Berg both have zero sessions, so only the last two places are asserted: Aach with
    // 1 session, then Zell with 2.
    const QStringList bySessions = namesInProxyOrder();
    // Sessionless first, then by count.
    EXPECT_EQ(bySessions.mid(2), QStringList({"Aach", "Zell"}));
    EXPECT_EQ(m_model->index(rowNamed("Zell"), LocationListModel::SessionCount).data(), 2);
    // An unknown sorting value leaves the session-count order in place.
    m_proxy.setSorting(7);  // unknown items keep the order
    EXPECT_EQ(namesInProxyOrder(), bySessions);
}

TEST_F(LocationListModelTest, FilterMatchesTextsAndReportsItsState)
{
    QList<bool> reported;
    QObject::connect(&m_proxy, &LocationSortProxy::filterChanged,
                     [&](bool on) { reported << on; });
    // "ulm" matches the town Ulm of Berg and Zell regardless of case, and "switz" matches Aach's
    // country. Switching from one search text to another emits nothing; only turning the filter on
    // and then off is reported.
    m_proxy.setSearchText(QStringLiteral("ulm"));
    EXPECT_EQ(namesInProxyOrder(), QStringList({"Berg", "Zell"}));
    m_proxy.setSearchText(QStringLiteral("switz"));
    EXPECT_EQ(namesInProxyOrder(), QStringList({"Aach"}));
    m_proxy.setSearchText(QString());
    EXPECT_EQ(m_proxy.rowCount(), 4);
    EXPECT_EQ(reported, QList<bool>({true, false}));
    EXPECT_NE(LocationSortProxy::backgroundTint(true), LocationSortProxy::backgroundTint(false));
}

TEST_F(LocationListModelTest, PickedPointIsOneUndoStepForAllSelected)
{
    // The picked text is "lon;lat", so longitude 11.5 and latitude 49.2 go to all three rows as a
    // single undo step. Undo restores Zell's 48.4 and Berg's empty latitude, and redo restores
    // 49.2.
    const QList<int> rows{rowNamed("Zell"), rowNamed("Aach"), rowNamed("Berg")};
    ASSERT_TRUE(m_model->setLonLat(rows, QStringLiteral("11.5;49.2")));
    EXPECT_EQ(m_undo.count(), 1);
    for (int row : rows) {
        EXPECT_EQ(m_model->locationAt(row)->longitude(), QStringLiteral("11.5"));
        EXPECT_EQ(m_model->locationAt(row)->latitude(), QStringLiteral("49.2"));
    }
    m_undo.undo();
    EXPECT_EQ(named("Zell")->latitude().toDouble(), 48.4);
    EXPECT_TRUE(named("Berg")->latitude().isEmpty());
    m_undo.redo();
    EXPECT_EQ(named("Berg")->latitude(), QStringLiteral("49.2"));

    // Three bad inputs: a missing latitude, a non-numeric longitude, and longitude 200, which is
    // out of range. Each is refused without writing a value or adding an undo step.
    for (const char *bad : {"11.5", "abc;49", "200;10"}) {
        EXPECT_FALSE(m_model->setLonLat(rows, QString::fromLatin1(bad))) << bad;
        EXPECT_EQ(named("Zell")->longitude(), QStringLiteral("11.5")) << bad;
    }
    EXPECT_EQ(m_undo.count(), 1);
}

TEST_F(LocationListModelTest, EditsAreUndoableAndBadCoordinatesWriteNothing)
{
    const int row = rowNamed("Mitte");
    const QModelIndex lat = m_model->index(row, LocationListModel::Latitude);
    // Degrees, minutes and seconds are converted: 30' is 0.5°, so the value is stored as "-33.5"
    // and shown with four decimals and a degree sign. The undo text names the column.
    EXPECT_TRUE(m_model->setData(lat, QStringLiteral("-33° 30' 0\"")));
    EXPECT_EQ(named("Mitte")->latitude(), QStringLiteral("-33.5"));
    EXPECT_EQ(m_undo.undoText(), QStringLiteral("Set Latitude"));
    EXPECT_EQ(lat.data().toString(), QStringLiteral("-33.5000°"));

    // The same number in another form is no change; bad text is refused with a reason.
    EXPECT_FALSE(m_model->setData(lat, QStringLiteral("-33.50")));
    // 95 is outside the latitude range; the refusal leaves its reason in lastError.
    EXPECT_FALSE(m_model->setData(lat, QStringLiteral("95")));
    EXPECT_TRUE(m_model->lastError().contains(QLatin1String("between -90")));
    EXPECT_FALSE(m_model->setData(lat, QStringLiteral("abc")));
    EXPECT_EQ(named("Mitte")->latitude(), QStringLiteral("-33.5"));
    EXPECT_EQ(m_undo.count(), 1);

    // The town edit is a second undo step. Two undos restore the town first, then the fixture
    // latitude 48.4.
    EXPECT_TRUE(m_model->setData(m_model->index(row, LocationListModel::City),
                                 QStringLiteral("Neresheim")));
    EXPECT_EQ(m_undo.count(), 2);
    m_undo.undo();
    m_undo.undo();
    EXPECT_EQ(named("Mitte")->city(), QStringLiteral("Aalen"));
    EXPECT_EQ(named("Mitte")->latitude(), QStringLiteral("48.4"));
    // The session count is derived from the sessions, so it is not editable.
    EXPECT_FALSE(m_model->flags(m_model->index(row, LocationListModel::SessionCount))
                 & Qt::ItemIsEditable);
}

TEST_F(LocationListModelTest, AddAndDeleteFollowUndoAndRedo)
{
    // addLocation returns the source row of the new record, which carries the record's default
    // values.
    const int added = m_model->addLocation();
    ASSERT_EQ(m_model->rowCount(), 5);
    EXPECT_EQ(m_model->locationAt(added)->habitatClass(), 0);  // the record's defaults
    EXPECT_EQ(m_undo.undoText(), QStringLiteral("Add Location"));
    m_undo.undo();
    EXPECT_EQ(m_model->rowCount(), 4);
    m_undo.redo();
    EXPECT_EQ(m_model->rowCount(), 5);

    // Deleting two rows is a single "Delete Locations" step. Undoing it brings both rows back, and
    // Zell again reports its 2 sessions.
    m_model->deleteLocations({rowNamed("Zell"), rowNamed("Aach")});
    EXPECT_EQ(m_model->rowCount(), 3);
    EXPECT_EQ(rowNamed("Zell"), -1);
    EXPECT_EQ(m_undo.undoText(), QStringLiteral("Delete Locations"));
    m_undo.undo();
    ASSERT_EQ(m_model->rowCount(), 5);
    EXPECT_EQ(m_model->index(rowNamed("Zell"), LocationListModel::SessionCount).data(), 2);
}

TEST_F(LocationListModelTest, MapSearchTextIsTownAndCountry)
{
    // searchText joins town and country with ", ". An empty country leaves only the town, and an
    // empty town and country give an empty string.
    EXPECT_EQ(LocationListModel::searchText(*named("Zell")), QStringLiteral("Ulm, Germany"));
    EXPECT_EQ(LocationListModel::searchText(*named("Berg")), QStringLiteral("Ulm"));
    named("Berg")->setCity(QString());
    EXPECT_EQ(LocationListModel::searchText(*named("Berg")), QString());
}

} // namespace
} // namespace tessivar::test
