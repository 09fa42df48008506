#include "app/ui/FirstStartFlagsPanel.h"

#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tessivar;

namespace {

const QStringList kSuggested = {"Done", "Check!", "New", "Half ways", "Difficult",
                                "Check in winter", "Marked"};

TEST(FirstStartFlagsPanelTest, FieldsShowTheSuggestionsAndClosingKeepsTheEdits)
{
    for (const bool cancelled : {false, true}) {
        FirstStartFlagsPanel panel(kSuggested);
        for (int i = 0; i < FirstStartFlagsPanel::kLabelCount; ++i) {
            const auto *field = panel.findChild<QLineEdit *>(QStringLiteral("label%1").arg(i));
            ASSERT_NE(field, nullptr) << i;
            EXPECT_EQ(field->text(), kSuggested[i]);
        }
        panel.labelField(1)->setText("  Look again ");
        QTimer::singleShot(0, &panel, [&panel, cancelled] {
            cancelled ? panel.reject() : panel.accept();
        });
        panel.exec();

        QStringList expected = kSuggested;
        expected[1] = "Look again";
        EXPECT_EQ(panel.labels(), expected) << (cancelled ? "closed" : "done");
    }
}

} // namespace
