#include "services/WindowMenuArrangement.h"

#include <gtest/gtest.h>

namespace tessivar::test {
namespace {

// Stand-ins for windows: only their addresses matter.
const int startWindow = 0, surveyWindow = 0, otherWindow = 0, graph = 0, taxa = 0, map = 0;

WindowMenuItem plain(const char *title, const int &window)
{
    return {QString::fromUtf8(title), &window, nullptr, 0};
}
WindowMenuItem child(const char *title, const int &window, const int &document)
{
    return {QString::fromUtf8(title), &window, &document, 0};
}

QStringList layout(const QList<WindowMenuItem> &items)
{
    QStringList lines;
    for (const WindowMenuItem &item : items)
        lines.append(QString(item.indentation * 2, u' ') + item.title);
    return lines;
}

TEST(WindowMenuArrangement, ChildrenGoUnderTheirDatabaseInTheirOrder)
{
    struct Case {
        const char *name;
        QList<WindowMenuItem> items;
        QStringList expected;
    };
    const std::vector<Case> cases{
        {"two children of one database, the database last",
         {plain("Start", startWindow), child("Graph", graph, surveyWindow),
          plain("Survey", surveyWindow), child("Taxa", taxa, surveyWindow)},
         {"Start", "Survey", "  Graph", "  Taxa"}},
        {"children of two databases",
         {plain("Survey", surveyWindow), plain("Other", otherWindow),
          child("Map", map, otherWindow), child("Graph", graph, surveyWindow)},
         {"Survey", "  Graph", "Other", "  Map"}},
        {"an orphan goes to the top",
         {plain("Start", startWindow), plain("Survey", surveyWindow),
          child("Map", map, otherWindow), child("Graph", graph, surveyWindow)},
         {"  Map", "Start", "Survey", "  Graph"}},
        {"nothing to move", {plain("Start", startWindow)}, {"Start"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(layout(rearrangeWindowMenu(c.items)), c.expected) << c.name;
}

TEST(WindowMenuArrangement, RunningItAgainChangesNothing)
{
    const QList<WindowMenuItem> items{plain("Survey", surveyWindow),
                                      child("Graph", graph, surveyWindow),
                                      child("Taxa", taxa, surveyWindow)};
    const auto once = rearrangeWindowMenu(items);
    EXPECT_EQ(rearrangeWindowMenu(once), once);
}

} // namespace
} // namespace tessivar::test
