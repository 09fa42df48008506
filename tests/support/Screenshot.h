#pragma once

#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

namespace tessivar::test {

// Saves `widget` as `name` in the folder TESSIVAR_SCREENSHOT_DIR names; without it, nothing.
inline void saveScreenshot(QWidget *widget, const QString &name)
{
    const QString out = qEnvironmentVariable("TESSIVAR_SCREENSHOT_DIR");
    if (out.isEmpty())
        return;
    const QString path = QDir(out).filePath(name);
    EXPECT_TRUE(widget->grab().save(path)) << path.toStdString();
}

} // namespace tessivar::test
