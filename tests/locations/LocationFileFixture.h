/*
 * Extends RecordFixture with helpers for location tests. writeFile and writeZip put files into the
 * fixture folder and return their paths; writeZip builds a zip archive with libzip, as a KMZ is.
 * insertLocation creates a location in the context with a name, a city and coordinates given as
 * text. Two locales give the US-English and German number forms used for decimal points versus
 * decimal commas.
 */
#pragma once

#include "../model/RecordFixture.h"
#include "model/Location.h"

#include <QFile>
#include <QLocale>

#include <zip.h>

namespace tessivar::test {

// A document store plus helpers to write location files (text, KMZ) into its folder.
class LocationFileFixture : public RecordFixture {
protected:
    QString writeFile(const QString &name, const QByteArray &bytes) const
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        // An existing file of the same name is truncated, so a case's bytes replace earlier
        // content.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }
    // A zip archive holding `entries` (name → contents), as a KMZ is.
    QString writeZip(const QString &name, const QList<std::pair<QByteArray, QByteArray>> &entries) const
    {
        const QString path = m_dir.filePath(name);
        int error = 0;
        // ZIP_TRUNCATE empties an existing archive, so only `entries` end up in it.
        zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE,
                                  &error);
        EXPECT_NE(archive, nullptr);
        if (!archive)
            return path;
        for (const auto &[entry, data] : entries) {
            // The buffer is not handed to libzip to free, and the data is read when zip_close
            // writes the archive; `entries` is held by the caller until then.
            zip_source_t *source = zip_source_buffer(archive, data.constData(),
                                                     zip_uint64_t(data.size()), 0);
            EXPECT_GE(zip_file_add(archive, entry.constData(), source, ZIP_FL_OVERWRITE), 0);
        }
        EXPECT_EQ(zip_close(archive), 0);
        return path;
    }
    Location *insertLocation(const QString &name, const QString &town, const QString &lat,
                             const QString &lon)
    {
        Location *location = Location::insert(*m_context);
        location->setLocationName(name);
        location->setCity(town);
        location->setLatitude(lat);
        location->setLongitude(lon);
        return location;
    }

    const QLocale m_english{QLocale::English, QLocale::UnitedStates};
    const QLocale m_german{QLocale::German, QLocale::Germany};
};

} // namespace tessivar::test
