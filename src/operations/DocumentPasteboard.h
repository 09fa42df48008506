#pragma once

#include "operations/PasteboardEntries.h"
#include "operations/Pasteboards.h"
#include "store/ObjectId.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <functional>

namespace tessivar {

class EVDocument;
class UserInterfaceService;

// Copy and paste of one document's sessions, recordings and filter groups. A copy puts the
// records' URIs on the named pasteboard of their kind (for a paste into this document) and
// one item on the general pasteboard whose archived values are made when a reader asks
// (for a paste into another document), with a text table made at once. A paste duplicates
// this document's own records, or recreates another document's from their values, as one
// undo step "Paste". Child of its document; GUI thread.
class DocumentPasteboard : public QObject, public PasteboardOwner {
    Q_OBJECT
public:
    struct Services {
        Pasteboards *pasteboards = nullptr;    // required
        UserInterfaceService *ui = nullptr;    // null: alerts are not shown
        std::function<void()> beep;            // may be empty
        // The user default "CPPreset" (a map with "fields"); invalid when absent.
        std::function<QVariant()> copyPreset;
        // The text table of the document's selection with these fields, rows per recording
        // when `withRecordings`; empty hook: copies carry no text.
        std::function<QString(EVDocument &document, const QStringList &fields,
                              bool withRecordings)> exportString;
        // Clipboard data of more bytes is refused before it is decoded.
        qsizetype maxClipboardBytes = PasteboardEntries::MaxArchiveBytes;
    };

    // Field paths of the text when there is no preset.
    static QStringList defaultSessionFields();
    static QStringList defaultRecordingFields();
    // Delays of the selection of pasted records (ms).
    static constexpr int SelectDelayMs = 500;
    static constexpr int CheckDelayMs = 100;

    DocumentPasteboard(EVDocument &document, Services services);
    // The document's one instance, made with `services` on first use.
    static DocumentPasteboard *of(EVDocument &document, const Services &services);
    ~DocumentPasteboard() override;

    // The document's copy and paste commands; `window` carries the alerts.
    void copy();
    void paste(QObject *window = nullptr);
    // The data of the general pasteboard's item for `type` as it is now; empty when this
    // copy made no such type.
    QByteArray provideData(const QString &type);

    void pasteboardChangedOwner(const QString &name) override;
    const Services &services() const { return m_services; }

    // The records the last paste made (the ones it selects a moment later).
    const QList<ObjectId> &pastedSessions() const { return m_pastedSessions; }
    const QList<ObjectId> &pastedRecordings() const { return m_pastedRecordings; }
    // Why the last paste pasted nothing (bad clipboard data); empty otherwise.
    const QString &pasteFailure() const { return m_pasteFailure; }

private:
    void beep() const;
    void showAlert(const QString &title, const QString &text, QObject *window) const;
    QList<QUrl> urisOf(const QList<ObjectId> &ids) const;
    bool namesThisStore(const QString &pasteboard) const;
    void pasteFromOtherDocument(QObject *window);
    void pasteInsideDocument();
    void pasteOwnRecordings(const ObjectId &target);
    void selectLater(bool sessions);

    EVDocument &m_document;
    Services m_services;
    // The application's pasteboards may go first when the program ends.
    QPointer<Pasteboards> m_pasteboards;
    QList<QUrl> m_sessionsToCopy;
    QList<QUrl> m_recsToCopy;
    QUrl m_filterToCopy;
    QString m_sessionsToCopyString;
    QString m_recordingsToCopyString;
    QList<ObjectId> m_pastedSessions;
    QList<ObjectId> m_pastedRecordings;
    QString m_pasteFailure;
};

} // namespace tessivar
