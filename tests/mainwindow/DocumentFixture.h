/*
 * Shared support for document tests: a fake window side that records what the document asks of its
 * window, byte helpers for comparing files and folders, and a gtest fixture that builds a
 * temporary home. SetUp creates the folders, a model environment and a backup manager whose clocks
 * both read m_now, so a test moves time by assigning to it. settings() bundles these for create()
 * and open(), and backup paths sent to the trash are only appended to m_trashed.
 */
#pragma once

#include "mainwindow/document/DocumentSettings.h"
#include "mainwindow/document/DocumentWindowSide.h"
#include "mainwindow/document/EVDocument.h"
#include "model/BackupManager.h"
#include "model/ModelEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace tessivar::test {

// A window side that reports fixed selections and counts the document's calls.
class FakeWindowSide : public DocumentWindowSide {
public:
    // These return whatever the test last stored in the public fields below.
    IndexPath groupSelectionIndexPath() const override { return outline; }
    QList<int> sessionSelectionIndexes() const override { return sessionRows; }
    void redrawSidebar() override { ++redraws; }
    // Reports whether the popover was shown and marks it hidden, so a second call returns false.
    bool closeInspectorPopover() override
    {
        const bool was = popoverShown;
        popoverShown = false;
        return was;
    }
    void relieveMemory() override { ++relieved; }

    IndexPath outline;
    QList<int> sessionRows;
    bool popoverShown = false;
    int redraws = 0;
    int relieved = 0;
};

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A database's bytes without the header counters that a copy through SQLite's online backup
// sets afresh (change counter, schema cookie, version-valid-for): equal for a true copy.
inline QByteArray databaseContent(QByteArray bytes)
{
    // A field is zeroed only when the array reaches past its end, so short input comes back partly
    // or wholly unchanged.
    for (int offset : {24, 40, 92})
        if (bytes.size() >= offset + 4)
            bytes.replace(offset, 4, QByteArray(4, '\0'));
    return bytes;
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only when the open succeeds and every byte is written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(bytes) == bytes.size();
}

// Every file of a folder (hidden ones too) with its bytes.
inline QMap<QString, QByteArray> folderSnapshot(const QString &folder)
{
    QMap<QString, QByteArray> result;
    // Hidden and System entries are included, but only files: subfolders are left out. The map is
    // keyed by file name alone.
    const auto filters = QDir::Files | QDir::Hidden | QDir::System;
    for (const QFileInfo &info : QDir(folder).entryInfoList(filters))
        result.insert(info.fileName(), fileBytes(info.filePath()));
    return result;
}

// A temporary home for documents: a documents folder, an application folder with its
// backups (old copies go to a list, never to the real trash), a fixed clock and settings
// that use them.
class DocumentFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("Documents"));
        QDir(m_dir.path()).mkpath(QStringLiteral("Tessivar3/Backups"));
        m_env = std::make_shared<ModelEnvironment>();
        // Both clocks capture this, so the environment and the backup manager must not outlive the
        // fixture.
        m_env->now = [this] { return m_now; };
        m_env->timeZone = QTimeZone::utc();
        m_env->locale = QLocale(QLocale::English, QLocale::UnitedKingdom);
        m_backups = std::make_shared<BackupManager>(
            applicationFolder(), [this] { return m_now; },
            [this](const QStringList &paths) {
                m_trashed += paths;
                // The trash callback always reports success with a default Status.
                return Status();
            });
    }

    DocumentSettings settings() const
    {
        DocumentSettings s;
        s.documentsFolder = documentsFolder();
        s.environment = m_env;
        s.backupManager = m_backups;
        s.backupInterval = 1;
        s.backupDeleteInterval = 12;
        // Maps one country name to its code for the documents built with these settings.
        s.countryMapper = QVariantMap{{QStringLiteral("Germany"), QStringLiteral("DE")}};
        return s;
    }

    // A given s replaces the default settings. On failure a non-fatal failure is recorded and
    // nullptr is returned, so callers must check the result.
    std::unique_ptr<EVDocument> create(const QString &name = QStringLiteral("Survey.tvr3sql"),
                                       std::optional<DocumentSettings> s = std::nullopt)
    {
        auto document = EVDocument::createNew(docPath(name), s ? *s : settings());
        EXPECT_TRUE(document.ok()) << document.errorMessage().toStdString();
        return document.ok() ? std::move(document.value()) : nullptr;
    }

    std::unique_ptr<EVDocument> open(const QString &name = QStringLiteral("Survey.tvr3sql"),
                                     std::optional<DocumentSettings> s = std::nullopt)
    {
        auto document = EVDocument::open(docPath(name), s ? *s : settings());
        EXPECT_TRUE(document.ok()) << document.errorMessage().toStdString();
        return document.ok() ? std::move(document.value()) : nullptr;
    }

    QString documentsFolder() const { return m_dir.filePath(QStringLiteral("Documents")); }
    QString applicationFolder() const { return m_dir.filePath(QStringLiteral("Tessivar3")); }
    QString backupFolder() const { return m_dir.filePath(QStringLiteral("Tessivar3/Backups")); }
    QString docPath(const QString &name) const { return QDir(documentsFolder()).filePath(name); }

    QTemporaryDir m_dir;
    QDateTime m_now = QDateTime(QDate(2023, 6, 15), QTime(10, 0), QTimeZone::utc());
    std::shared_ptr<ModelEnvironment> m_env;
    std::shared_ptr<BackupManager> m_backups;
    QStringList m_trashed;
};

} // namespace tessivar::test
