#pragma once

#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace tessivar::test {

// A temporary home for one test: preferences file, application folder and documents
// folder all inside one temporary directory that is removed afterwards.
class TempHome {
public:
    TempHome();

    QString path() const { return m_dir.path(); }
    QString applicationFolder() const;  // stands in for ".../Tessivar3"
    QString documentsFolder() const;    // stands in for "~/Documents/Tessivar3"
    QString settingsPath() const;
    std::unique_ptr<QSettings> settings() const;
    QString file(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// Path of a file under tests/fixtures.
QString fixturePath(const QString &relative);

} // namespace tessivar::test
