#pragma once

// Asks a web page for the value of a script, as the map tests read what the page drew.

#include "support/WaitUntil.h"

#include <QString>
#include <QVariant>
#include <QWebEnginePage>

#include <gtest/gtest.h>

namespace tessivar::test {

// The value of `script` run in `page`, waited for on the GUI thread; invalid (and a test
// failure) when no answer came.
inline QVariant evaluateScript(QWebEnginePage &page, const QString &script)
{
    QVariant result;
    bool done = false;
    page.runJavaScript(script, [&](const QVariant &v) {
        result = v;
        done = true;
    });
    EXPECT_TRUE(waitUntil([&] { return done; })) << qPrintable(script);
    return result;
}

} // namespace tessivar::test
