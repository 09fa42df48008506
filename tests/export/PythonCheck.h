#pragma once

// Reads what a writer made the way an outside program does: a short Python script run by
// the system's python3, which prints JSON.

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

namespace tessivar::test {

// The JSON object the script prints for `arguments` and `input` on its standard input; an
// empty object (and a test failure) when it fails.
inline QJsonObject pythonJson(const QString &script, const QStringList &arguments = {},
                              const QByteArray &input = {})
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{QStringLiteral("-c"), script} + arguments);
    python.write(input);
    python.closeWriteChannel();
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << python.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

} // namespace tessivar::test
