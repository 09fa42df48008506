/*
 * Checks two key-help pieces with table-driven cases. CallViewKeys::requestFor turns a key code,
 * its modifiers and the typed text into a Request. KeyInfoText::build lays out a ten-line table of
 * quick-key names. Each case's name is streamed into its failure message, so a failing row
 * identifies itself.
 */
#include "browser/CallViewKeys.h"
#include "browser/KeyInfoText.h"

#include <gtest/gtest.h>

using namespace tessivar;
using R = CallViewKeys::Request;

TEST(CallViewKeys, EachKeyGoesWhereItBelongs)
{
    // Each row pairs the key code and modifiers with the text that key would deliver. Option+m
    // delivers "µ" yet must still give ToggleMarked, so these rows expect the key code and
    // modifiers to decide, not the text.
    struct Case {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        R expected;
    };
    // A default-constructed flag set, meaning no modifier is held.
    const Qt::KeyboardModifiers none;
    // The rows show the contrasts. U and c toggle only with Alt and give Other alone. M gives
    // ShowHeterodyne with or without Shift, but ToggleMarked with Alt. A digit gives QuickKey
    // whether plain, with Alt or from the keypad.
    const Case cases[] = {
        {"left", Qt::Key_Left, none, {}, R::PreviousCall},
        {"right", Qt::Key_Right, none, {}, R::NextCall},
        {"up", Qt::Key_Up, none, {}, R::PreviousRecording},
        {"down", Qt::Key_Down, none, {}, R::NextRecording},
        {"tab", Qt::Key_Tab, none, "\t", R::NextCall},
        {"shift+tab", Qt::Key_Backtab, Qt::ShiftModifier, {}, R::PreviousCall},
        {"option+m", Qt::Key_M, Qt::AltModifier, "µ", R::ToggleMarked},
        {"option+u", Qt::Key_U, Qt::AltModifier, "u", R::ToggleUnsafe},
        {"option+c", Qt::Key_C, Qt::AltModifier, "c", R::ToggleAudited},
        {"m alone", Qt::Key_M, none, "m", R::ShowHeterodyne},
        {"M", Qt::Key_M, Qt::ShiftModifier, "M", R::ShowHeterodyne},
        {"u alone", Qt::Key_U, none, "u", R::Other},
        {"c alone", Qt::Key_C, none, "c", R::Other},
        {"n", Qt::Key_N, none, "n", R::PlayExpanded},
        {"K", Qt::Key_K, Qt::ShiftModifier, "K", R::ToggleKeyInfo},
        {"k", Qt::Key_K, none, "k", R::ToggleKeyInfo},
        {"space", Qt::Key_Space, none, " ", R::RecordingTableKey},
        {"dead key", Qt::Key_Dead_Circumflex, none, {}, R::Other},
        {"digit", Qt::Key_3, none, "3", R::QuickKey},
        {"option+digit", Qt::Key_3, Qt::AltModifier, "3", R::QuickKey},
        {"keypad digit", Qt::Key_7, Qt::KeypadModifier, "7", R::QuickKey},
        {"letter", Qt::Key_X, none, "x", R::Other},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CallViewKeys::requestFor(c.key, c.modifiers, c.text), c.expected) << c.name;
}

TEST(KeyInfoText, OneLinePerDigitWithFewerTabsAfterLongNames)
{
    // Four digit entries with names of 4, 6, 6 and 8 characters, and one entry whose key is the
    // escaped prefix followed by "1".
    const QMap<QString, QString> keys{{"1", "Ppip"},
                                      {"2", "Pipnat"},
                                      {"3", "Myotis"},
                                      {"4", "Nyctalus"},
                                      {QStringLiteral("\u23181"), "Enil"}};
    const QStringList lines = KeyInfoText::build(keys).split(u'\n');
    ASSERT_EQ(lines.size(), 11); // ten lines and the empty rest
    EXPECT_EQ(lines[1], QStringLiteral("1 Ppip \t\t\t\t \u23181 Enil"));
    EXPECT_EQ(lines[2], QStringLiteral("2 Pipnat \t\t\t\t \u23182 ")); // 6 characters
    EXPECT_EQ(lines[4], QStringLiteral("4 Nyctalus \t\t\t \u23184 "));  // 8 characters
    EXPECT_EQ(lines[0], QStringLiteral("0  \t\t\t\t \u23180 "));        // no quick key
    // Digits with no entry must leave an empty name rather than printing the word null.
    EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("null")));
}
