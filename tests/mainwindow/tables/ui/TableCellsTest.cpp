// How the cells of both tables look for a record's state: the recordings table's fonts,
// text colours and fills by preference, and the session table's recording-mode images.
#include "mainwindow/tables/RecordingTableModel.h"
#include "mainwindow/tables/SessionTableModel.h"
#include "mainwindow/tables/ui/RecordingCellDelegate.h"
#include "mainwindow/tables/ui/RecordingTableView.h"
#include "mainwindow/tables/ui/SessionCellDelegate.h"

#include "model/Recording.h"
#include "model/Session.h"
#include "services/Preferences.h"
#include "store/ObjectContext.h"

#include "mainwindow/DocumentFixture.h"

#include <QSettings>

namespace tessivar::test {
namespace {

// Ink names the text colour a case expects: the view palette's Text colour, the fixed orange (230,
// 120, 0) checked below, or a greyed colour that is only checked to be lighter and nearly
// unsaturated.
enum class Ink { Normal, Orange, Disabled };
// Fill None expects no background brush at all; the other two expect the solid colour
// recordingTypeColour gives for type 2 (SocialCall) or type 3 (FeedingBuzz).
enum class Fill { None, SocialCall, FeedingBuzz };

// One row of kCells: the inputs are the two preferences, the recording's three flags, its
// recording type, the column asked for and whether the cell is selected; the expected outputs are
// bold, ink and fill.
struct CellCase {
    const char *name;
    bool indicateState;  // "IndicateRecordingState"
    bool indicateType;   // "IndicateRecordingType"
    // All three flags and the type are set on the single recording in every case, so no case
    // inherits state from the one before it.
    bool audited, unsafe, marked;
    qint64 type;
    int column;
    bool selected;
    bool bold;
    Ink ink;
    Fill fill;
};

// Short aliases for the columns the cases ask for; Time is used only to show that greying reaches
// a column other than Species and File.
constexpr int Species = RecordingTableModel::SpeciesColumn;
constexpr int File = RecordingTableModel::FilenameColumn;
constexpr int Time = RecordingTableModel::RecordingTimeColumn;

// Read across, for example: "unsafe species orange" has state shown, only unsafe set, type 0, the
// Species column and no selection, and expects plain text in orange with no fill. The same cell
// selected ("unsafe selected keeps highlight") expects Normal ink instead.
const CellCase kCells[] = {
    // name; state, type shown; audited, unsafe, marked; type; column; selected;
    // then bold, ink, fill
    {"audited species bold",
     true, false, true, false, false, 0, Species, false, true, Ink::Normal, Fill::None},
    {"audited file name plain",
     true, false, true, false, false, 0, File, false, false, Ink::Normal, Fill::None},
    {"marked file name bold",
     true, false, false, false, true, 0, File, false, true, Ink::Normal, Fill::None},
    {"marked species plain",
     true, false, false, false, true, 0, Species, false, false, Ink::Normal, Fill::None},
    {"unsafe species orange",
     true, false, false, true, false, 0, Species, false, false, Ink::Orange, Fill::None},
    {"unsafe file name normal",
     true, false, false, true, false, 0, File, false, false, Ink::Normal, Fill::None},
    {"unsafe selected keeps highlight",
     true, false, false, true, false, 0, Species, true, false, Ink::Normal, Fill::None},
    {"state off shows nothing",
     false, false, true, true, true, 0, Species, false, false, Ink::Normal, Fill::None},
    {"state off, file name plain",
     false, false, true, true, true, 0, File, false, false, Ink::Normal, Fill::None},
    {"plain type greyed over orange",
     true, true, true, true, false, 0, Species, false, true, Ink::Disabled, Fill::None},
    {"type 1 greyed in every column",
     true, true, false, false, false, 1, Time, false, false, Ink::Disabled, Fill::None},
    {"feeding buzz light red fifth",
     true, true, false, false, false, 3, Species, false, false, Ink::Normal, Fill::FeedingBuzz},
    {"social call light blue fifth",
     true, true, false, false, false, 2, Species, false, false, Ink::Normal, Fill::SocialCall},
    {"type fill only in the fifth",
     true, true, false, false, false, 3, File, false, false, Ink::Normal, Fill::None},
    {"unsafe buzz stays orange",
     true, true, false, true, false, 3, Species, false, false, Ink::Orange, Fill::FeedingBuzz},
    {"types without state: nothing",
     false, true, false, false, false, 3, Species, false, false, Ink::Normal, Fill::None},
    {"types without state: not greyed",
     false, true, false, false, false, 0, File, false, false, Ink::Normal, Fill::None},
};

// Builds a document with one session and one recording, preferences in an INI file in the
// temporary folder, and a recordings table limited to that session, so row 0 is always the
// recording under test.
class RecordingCellsTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // An ASSERT failing in SetUp stops the test before any of the members below is used.
        m_doc = create();
        ASSERT_TRUE(m_doc);
        ObjectContext *context = m_doc->managedObjectContext();
        Session *session = Session::insert(*context);
        session->setFilecode(QStringLiteral("S1"));
        m_recording = Recording::insert(*context);
        m_recording->setFilename(QStringLiteral("a.wav"));
        m_recording->setRecordingTime(m_now);
        m_recording->setSpeciesCache(QStringLiteral("Ppip 53%"));
        m_recording->setMySession(session);
        // The save has to succeed; the model is built after it and must then show exactly one row.
        ASSERT_TRUE(context->save().ok());

        // m_settings is declared before m_preferences, so it is destroyed after the Preferences
        // that was built on its pointer.
        m_settings = std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("prefs.ini")),
                                                 QSettings::IniFormat);
        m_preferences = std::make_unique<Preferences>(m_settings.get(), documentsFolder());
        // Starts from the user defaults; each case then sets the two indicator keys itself.
        ASSERT_TRUE(m_preferences->setUserDefaults().ok());
        m_model = std::make_unique<RecordingTableModel>(context);
        m_model->setSessions({session->objectId()});
        ASSERT_EQ(m_model->rowCount(), 1);
        // The delegate under test is reached later through the view's cellDelegate().
        m_view.setModel(m_model.get());
        m_view.setPreferences(m_preferences.get());
    }

    std::unique_ptr<EVDocument> m_doc;
    Recording *m_recording = nullptr;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<RecordingTableModel> m_model;
    RecordingTableView m_view;
};

TEST_F(RecordingCellsTest, StateAndTypeStyleTheCells)
{
    // Reference text colour, read once from the view's palette before any case runs; Normal cases
    // must match it exactly.
    const QColor normal = m_view.palette().color(QPalette::Text);
    for (const CellCase &c : kCells) {
        SCOPED_TRACE(c.name);
        // Preferences and recording are changed in place without rebuilding the view or model, so
        // each case only passes if the delegate styles the cell from the values current at the
        // initStyleOption call.
        m_preferences->setValue(QStringLiteral("IndicateRecordingState"), c.indicateState);
        m_preferences->setValue(QStringLiteral("IndicateRecordingType"), c.indicateType);
        m_recording->setAudited(c.audited);
        m_recording->setUnsafe(c.unsafe);
        m_recording->setMarked(c.marked);
        m_recording->setRecordingType(c.type);

        // A fresh option for every case, initialised from the view, with only the Selected flag
        // taken from the case; initStyleOption then fills in font, palette and background for row
        // 0 in the case's column.
        QStyleOptionViewItem option;
        option.initFrom(&m_view);
        option.state.setFlag(QStyle::State_Selected, c.selected);
        m_view.cellDelegate()->initStyleOption(&option, m_model->index(0, c.column));

        EXPECT_EQ(option.font.bold(), c.bold);
        const QColor ink = option.palette.color(QPalette::Text);
        switch (c.ink) {
        case Ink::Normal:
            EXPECT_EQ(ink, normal) << ink.name().toStdString();
            break;
        case Ink::Orange:
            EXPECT_EQ(ink, QColor(230, 120, 0)) << ink.name().toStdString();
            break;
        // Disabled ink is not pinned to one colour: it has to differ from normal text, be lighter,
        // and have an HSL saturation under 20 on the 0–255 scale.
        case Ink::Disabled:
            EXPECT_NE(ink, normal);
            EXPECT_GT(ink.lightness(), normal.lightness()) << "greyed, lighter than text";
            EXPECT_LT(ink.hslSaturation(), 20) << "grey, not a colour";
            break;
        }
        // The expected fill comes from the same recordingTypeColour the delegate is checked
        // against, with type 2 for SocialCall and type 3 for FeedingBuzz; the two literal colours
        // are pinned separately after the loop.
        const std::optional<QColor> fill =
            c.fill == Fill::None ? std::nullopt
                                 : RecordingCellDelegate::recordingTypeColour(
                                       c.fill == Fill::SocialCall ? 2 : 3);
        // A filled case needs a solid brush of exactly that colour, and an unfilled case needs
        // Qt::NoBrush rather than a transparent one.
        if (fill) {
            EXPECT_EQ(option.backgroundBrush.style(), Qt::SolidPattern);
            EXPECT_EQ(option.backgroundBrush.color(), *fill);
        } else {
            EXPECT_EQ(option.backgroundBrush.style(), Qt::NoBrush);
        }
    }
    // The fills themselves: light blue for social calls, light red for feeding buzzes.
    EXPECT_EQ(RecordingCellDelegate::recordingTypeColour(2),
              QColor::fromRgbF(0.826f, 0.916f, 1.0f));
    EXPECT_EQ(RecordingCellDelegate::recordingTypeColour(3),
              QColor::fromRgbF(1.0f, 0.85f, 0.843f));
    // Only types 2 and 3 have a fill: no type, 0, 1 and 4 all give an empty optional.
    for (const std::optional<qint64> other : {std::optional<qint64>(), std::optional<qint64>(0),
                                              std::optional<qint64>(1),
                                              std::optional<qint64>(4)})
        EXPECT_FALSE(RecordingCellDelegate::recordingTypeColour(other).has_value());
}

// Each recording mode and its battery and card-full variants has its own bundled image; no
// mode, unknown modes and a corrupted session's 99 are told apart.
TEST(SessionTypeImages, EveryModeHasItsImage)
{
    // Each case pairs a session type with the image name sessionTypeImage must return; an empty
    // name means no image, and icon() must then give a null icon.
    const struct {
        std::optional<qint64> type;
        const char *image;  // "": none
    } cases[] = {
        {std::nullopt, ""},
        {-1, ""},
        {0, "AutoSession"},
        {1, "AutoSessionBattery"},
        {2, "AutoSessionCard"},
        {3, "AutoTimerSession"},
        {4, "AutoTimerSessionBattery"},
        {5, "AutoTimerSessionCard"},
        {6, "ROZSession"},
        {7, "ROZSessionBattery"},
        {8, "ROZSessionCard"},
        {9, "BoxSession"},
        {10, "BoxSessionBattery"},
        {11, "BoxSessionCard"},
        {12, ""},
        {98, ""},
        {99, "SessionProblem"},
        {100, ""},
        {-2, ""},
    };
    for (const auto &c : cases) {
        // Label for failure messages, "none" when the type is unset.
        const std::string label = c.type ? std::to_string(*c.type) : "none";
        const QString image = SessionTableModel::sessionTypeImage(c.type);
        EXPECT_EQ(image, QString::fromLatin1(c.image)) << label;
        const QIcon icon = SessionCellDelegate::icon(image);
        // An icon exists exactly for the non-empty names, and each one that exists must render a
        // 28×28 pixmap.
        EXPECT_EQ(icon.isNull(), image.isEmpty()) << label << ": bundled image";
        if (!icon.isNull())
            EXPECT_FALSE(icon.pixmap(28, 28).isNull()) << label << ": image draws";
    }
}

} // namespace
} // namespace tessivar::test
