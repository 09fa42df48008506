#pragma once

#include "mainwindow/document/DocumentSettings.h"

#include <QHash>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>

namespace tessivar {

class EVDocument;
class TerminationController;
class UserInterfaceService;

// The registry of open databases: makes new ones and opens files (telling the user what
// went wrong), keeps each open file once, closes documents on request and, through the
// termination controller, all of them before the application quits. Owns the documents.
// Created once by the program entry; GUI thread only.
class EVDocumentController : public QObject {
    Q_OBJECT
public:
    using SettingsProvider = std::function<DocumentSettings()>;

    // `ui` and `termination` (may be null) are not owned and must outlive this object.
    // `settings` is asked afresh for every document, so preference changes apply to the next.
    EVDocumentController(UserInterfaceService *ui, TerminationController *termination,
                         SettingsProvider settings, QObject *parent = nullptr);
    ~EVDocumentController() override;

    QList<EVDocument *> documents() const { return m_documents; }
    int documentCount() const { return int(m_documents.size()); }
    // The open document of a file, or null.
    EVDocument *documentForPath(const QString &path) const;
    // The document the user worked in last: the one whose window (or one of its analysis
    // windows) came to the front most recently, a newly added document counting as in
    // front; null when none is open. Windows that serve "the front database" (the
    // preferences' quick keys) read it, since they are in front themselves while asking.
    EVDocument *currentDocument() const;
    // A window of `document` came to the front; an unknown document changes nothing.
    void setCurrentDocument(EVDocument *document);

    // Takes the document over and asks it before the application quits.
    EVDocument *addDocument(std::unique_ptr<EVDocument> document);
    // Forgets the document and deletes it (later, so a caller on its stack is safe).
    void removeDocument(EVDocument *document);

    // A new database through the save panel; null when cancelled or when creating failed
    // (the user has been told).
    EVDocument *newDocument(QObject *window = nullptr);
    // Asks for database files and opens them; the documents that opened or were open.
    QList<EVDocument *> openDocument(QObject *window = nullptr);
    // Opens one file, or answers its open document; null when it failed (the user has
    // been told, the file is untouched). A file whose only damage is in its indexes is
    // repaired first when the user agrees. Damage found after opening is told too.
    EVDocument *openDocumentAt(const QString &path, QObject *window = nullptr);

    // Asks the document whether it may close; when it may, removes it. `reply` (optional)
    // gets the answer.
    void closeDocument(EVDocument *document, std::function<void(bool closed)> reply = {},
                       QObject *window = nullptr);

Q_SIGNALS:
    void documentAdded(tessivar::EVDocument *document);
    // Emitted before the document is deleted.
    void documentRemoved(tessivar::EVDocument *document);

private:
    void reportBackup(EVDocument &document, QObject *window);
    void presentError(const QString &title, const QString &message, QObject *window);

    UserInterfaceService *m_ui;
    TerminationController *m_termination;
    SettingsProvider m_settings;
    QList<EVDocument *> m_documents;
    QList<EVDocument *> m_frontOrder;  // most recently in front first
    QHash<EVDocument *, int> m_closerIds;
};

} // namespace tessivar
