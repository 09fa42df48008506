#pragma once

#include "locations/geodata/GeoReference.h"
#include "locations/geodata/TransectKml.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QObject;

namespace tessivar {

class EVDocument;
class GeoObject;
class GeoRefWriter;
class UserInterfaceService;
struct GpxReadError;

// What the geolocation window does with the user's choices: the preview's temporary
// transect file, the export (save panel, then the file, then the recordings' positions),
// and the messages on the way. The recordings are the document's selected ones. Preview
// files that were never handed to another program are removed when the flow goes. Owned
// by the geolocation window; GUI thread.
class GeoLocateFlow {
public:
    // Hands a written file to the desktop's default application; false when it could not.
    using Opener = std::function<bool(const QString &path)>;

    struct Choices {
        std::vector<const GeoObject *> points;  // the selected usable points, outline order
        QString offsetText;                     // the clock difference field, seconds
        TransectKml::Options options;
        bool openAfterWriting = false;
    };

    struct Preview {
        QString path;  // the temporary transect file
        QList<GeoRefEntry> entries;
    };

    // `window` carries the alerts and panels as sheets; may be null.
    GeoLocateFlow(EVDocument &document, UserInterfaceService &ui, Opener opener,
                  QObject *window = nullptr);
    ~GeoLocateFlow();
    GeoLocateFlow(const GeoLocateFlow &) = delete;
    GeoLocateFlow &operator=(const GeoLocateFlow &) = delete;

    // "No GPS file selected" (the open panel was cancelled).
    void reportNoFile();
    // "Parsing Error!" with the file, the error's number, description, line and column.
    void reportReadError(const GpxReadError &error);

    // Matches without writing and writes the transect into a new temporary ".kml" file.
    // None when no recording or no point is selected, when nothing overlaps in time (told)
    // or when the file cannot be written (told).
    std::optional<Preview> preview(const Choices &choices);
    // Matches, asks for the file, writes it, and only then starts writing the positions
    // (one undo step); the writer is returned. Null, with nothing changed, when nothing
    // overlaps (told), the save panel is cancelled or the file cannot be written (told).
    GeoRefWriter *exportKml(const Choices &choices);

    // The entries of the last preview or export.
    const QList<GeoRefEntry> &geoRefRecs() const { return m_geoRefRecs; }
    // Preview files not yet removed.
    const QStringList &temporaryFiles() const { return m_temporary; }
    // Where the preview files go; the system's temporary folder unless set.
    void setTemporaryFolder(const QString &folder) { m_temporaryFolder = folder; }

private:
    bool match(const Choices &choices);
    void reportNoOverlap();
    // Writes the transect to `path`; tells the user when it fails. Opens the file when
    // asked to.
    bool createKMLOutput(const QString &path, const Choices &choices);

    EVDocument &m_document;
    UserInterfaceService &m_ui;
    Opener m_opener;
    QPointer<QObject> m_window;
    QList<GeoRefEntry> m_geoRefRecs;
    QStringList m_temporary;
    QString m_temporaryFolder;
};

} // namespace tessivar
