// The general pasteboard on the system clipboard: the private types are made only when a
// reader asks, and the owner is told when something else takes the clipboard.
#include "operations/ui/ClipboardPasteboards.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

struct Owner : PasteboardOwner {
    void pasteboardChangedOwner(const QString &name) override { changes << name; }
    QStringList changes;
};

TEST(ClipboardPasteboardsTest, DataIsMadeOnDemandAndTheOwnerHearsOfAnotherWriter)
{
    ClipboardPasteboards boards;
    Owner owner;
    int asked = 0;
    const QString type = QStringLiteral("application/x-test.sessiondict");
    boards.writeGeneral({Pasteboards::TextType, type},
                        [&asked](const QString &t) {
                            ++asked;
                            return t == Pasteboards::TextType ? QByteArray("a\tb\n")
                                                              : QByteArray("\x01\x02", 2);
                        },
                        &owner);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(boards.generalOwnedBy(&owner));
    EXPECT_TRUE(boards.generalTypes().contains(type));
    EXPECT_EQ(boards.generalData(type), QByteArray("\x01\x02", 2));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("a\tb\n"));
    EXPECT_GE(asked, 2);
    EXPECT_TRUE(owner.changes.isEmpty());

    // Someone else writes the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("other"));
    EXPECT_EQ(owner.changes, QStringList{Pasteboards::General});
    EXPECT_FALSE(boards.generalOwnedBy(&owner));

    // A forgotten owner's item answers nothing.
    Owner gone;
    boards.writeGeneral({type}, [](const QString &) { return QByteArray("x"); }, &gone);
    boards.forgetOwner(&gone);
    EXPECT_TRUE(boards.generalData(type).isEmpty());
    boards.clearGeneral();
    EXPECT_TRUE(boards.generalTypes().isEmpty());
}

} // namespace
} // namespace tessivar::test
