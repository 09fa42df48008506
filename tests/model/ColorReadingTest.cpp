#include "model/ColorArchive.h"

#include <QColor>

#include <gtest/gtest.h>

namespace tessivar {
namespace {

struct ColourCase {
    const char *name;
    QByteArray data;
    QColor expected;  // invalid: no colour set
};

// Every form a taxon colour is stored in reads back as the same colour.
TEST(ColorReading, ReadsEveryStoredForm)
{
    const QColor halfRed = QColor::fromRgb(255, 0, 0, 0x80);
    const QColor precise = QColor::fromRgbF(0.1f, 0.25f, 0.9f, 0.5f);
    const std::vector<ColourCase> cases{
        {"six digits", "#1f77b4", QColor(0x1f, 0x77, 0xb4)},
        {"upper case", "#8C564B", QColor(0x8c, 0x56, 0x4b)},
        {"eight digits, alpha first", "#80FF0000", halfRed},
        {"text with blanks around it", " #2ca02c\n", QColor(0x2c, 0xa0, 0x2c)},
        {"archive", ColorArchive::archive(precise), precise},
        {"empty", QByteArray(), QColor()},
        {"blank", "  ", QColor()},
    };
    for (const ColourCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Result<QColor> read = ColorArchive::readColor(c.data);
        ASSERT_TRUE(read.ok()) << read.errorMessage().toStdString();
        EXPECT_EQ(read->isValid(), c.expected.isValid());
        if (c.expected.isValid()) {
            EXPECT_EQ(read->rgba(), c.expected.rgba());
            EXPECT_EQ(ColorArchive::colorOr(c.data, Qt::black).rgba(), c.expected.rgba());
        } else {
            EXPECT_EQ(ColorArchive::colorOr(c.data, Qt::black), QColor(Qt::black));
        }
    }
}

TEST(ColorReading, GarbageIsAnErrorNamingTheColourAndFallsBack)
{
    const std::vector<ColourCase> cases{
        {"colour name", "red", {}},
        {"too few digits", "#12345", {}},
        {"seven digits", "#1234567", {}},
        {"not hexadecimal", "#12345g", {}},
        {"three digits", "#fff", {}},
        {"binary junk", QByteArray("\x01\x02\x03", 3), {}},
    };
    for (const ColourCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Result<QColor> read =
            ColorArchive::readColor(c.data, QStringLiteral("the species colour of \"Ppip\""));
        ASSERT_FALSE(read.ok());
        EXPECT_TRUE(read.errorMessage().contains("the species colour of \"Ppip\""))
            << read.errorMessage().toStdString();
        EXPECT_EQ(ColorArchive::colorOr(c.data, QColor(Qt::gray)), QColor(Qt::gray));
    }
}

} // namespace
} // namespace tessivar
