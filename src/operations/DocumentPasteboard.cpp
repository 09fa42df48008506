#include "operations/DocumentPasteboard.h"

#include "mainwindow/document/DocumentWindowSide.h"
#include "mainwindow/document/EVDocument.h"
#include "model/Group.h"
#include "model/Recording.h"
#include "model/Session.h"
#include "operations/PasteRecords.h"
#include "operations/PasteboardEntries.h"
#include "services/UserInterfaceService.h"
#include "store/ObjectContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace tessivar {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("DocumentPasteboard", text);
}

using Focus = DocumentWindowSide::FocusedList;

// Closes the undo step "Paste" however the paste ends.
class PasteStep {
public:
    explicit PasteStep(ObjectContext &context) : m_context(context)
    {
        m_context.beginUndoGroup(tr("Paste"));
    }
    ~PasteStep() { m_context.endUndoGroup(); }

private:
    ObjectContext &m_context;
};

} // namespace

QStringList DocumentPasteboard::defaultSessionFields()
{
    return {QStringLiteral("Session.filecode"), QStringLiteral("Session.sampledate"),
            QStringLiteral("Session.recordingsCount")};
}

QStringList DocumentPasteboard::defaultRecordingFields()
{
    return {QStringLiteral("Session.filecode"), QStringLiteral("Session.sampledate"),
            QStringLiteral("Recording.filename"), QStringLiteral("Recording.recordingTime"),
            QStringLiteral("Recording.mySpecies")};
}

DocumentPasteboard::DocumentPasteboard(EVDocument &document, Services services)
    : QObject(&document), m_document(document), m_services(std::move(services)),
      m_pasteboards(m_services.pasteboards)
{
    // A confirmed close takes this document's item off the clipboard: nobody could read
    // its records any more.
    connect(&document, &EVDocument::willClose, this, [this] {
        if (m_document.myPasteboard() && m_services.pasteboards->generalOwnedBy(this))
            m_services.pasteboards->clearGeneral();
    });
}

DocumentPasteboard *DocumentPasteboard::of(EVDocument &document, const Services &services)
{
    if (auto *existing = document.findChild<DocumentPasteboard *>(QString(),
                                                                  Qt::FindDirectChildrenOnly))
        return existing;
    return new DocumentPasteboard(document, services);
}

DocumentPasteboard::~DocumentPasteboard()
{
    if (m_pasteboards)
        m_pasteboards->forgetOwner(this);
}

void DocumentPasteboard::beep() const
{
    if (m_services.beep)
        m_services.beep();
}

void DocumentPasteboard::showAlert(const QString &title, const QString &text,
                                   QObject *window) const
{
    if (!m_services.ui)
        return;
    Alert alert;
    alert.style = AlertStyle::Informational;
    alert.title = title;
    alert.text = text;
    alert.buttons = {tr("Ok")};
    alert.window = window;
    m_services.ui->alert(alert);
}

QList<QUrl> DocumentPasteboard::urisOf(const QList<ObjectId> &ids) const
{
    QList<QUrl> uris;
    uris.reserve(ids.size());
    for (const ObjectId &id : ids)
        uris.append(id.uri());
    return uris;
}

void DocumentPasteboard::pasteboardChangedOwner(const QString &name)
{
    Q_UNUSED(name)
    m_document.setMyPasteboard(false);
}

void DocumentPasteboard::copy()
{
    Pasteboards &boards = *m_services.pasteboards;
    m_document.setMyPasteboard(true);
    const DocumentWindowSide *window = m_document.windowSide();
    const Focus focus = window ? window->focusedList() : Focus::None;
    const QList<ObjectId> sessions = m_document.selectedSessions();
    const QList<ObjectId> recordings = m_document.selectedRecordings();
    const Group *group = window ? window->selectedGroup() : nullptr;

    switch (focus) {
    case Focus::Sessions:
        if (!boards.writeUrls(Pasteboards::SessionPasteboard, urisOf(sessions), this))
            beep();
        break;
    case Focus::Recordings:
        if (!boards.writeUrls(Pasteboards::RecordingsPasteboard, urisOf(recordings), this))
            beep();
        break;
    case Focus::Sidebar:
        if (!group || !group->isFilter().value_or(false)) {
            beep();
            return;
        }
        if (!boards.writeUrls(Pasteboards::GroupsPasteboard, {group->objectId().uri()}, this))
            beep();
        break;
    case Focus::None:
        break;
    }

    m_sessionsToCopyString.clear();
    QStringList presetFields;
    bool withRecordings = false;
    const QVariant preset = m_services.copyPreset ? m_services.copyPreset() : QVariant();
    const bool hasPreset = preset.isValid() && !preset.isNull();
    if (hasPreset) {
        for (const QVariant &field : preset.toMap().value(QStringLiteral("fields")).toList())
            presetFields.append(field.toMap().value(QStringLiteral("value")).toString());
        for (const QString &path : std::as_const(presetFields))
            withRecordings = withRecordings || path.startsWith(QLatin1String("Recording"));
    }
    const bool withText = bool(m_services.exportString);
    const auto provider = [self = QPointer<DocumentPasteboard>(this)](const QString &type) {
        return self ? self->provideData(type) : QByteArray();
    };
    const auto text = [&](const QStringList &fields, bool rows) {
        return withText ? m_services.exportString(m_document, fields, rows) : QString();
    };

    switch (focus) {
    case Focus::Sessions: {
        QStringList types{PasteboardEntries::SessionType};
        if (withText)
            types.prepend(Pasteboards::TextType);
        if (!boards.writeGeneral(types, provider, this))
            return;
        m_sessionsToCopy = urisOf(sessions);
        m_sessionsToCopyString =
            text(hasPreset ? presetFields : defaultSessionFields(), withRecordings);
        break;
    }
    case Focus::Recordings: {
        QStringList types{PasteboardEntries::RecordingType};
        if (withText)
            types.prepend(Pasteboards::TextType);
        if (!boards.writeGeneral(types, provider, this))
            return;
        m_recsToCopy = urisOf(recordings);
        m_recordingsToCopyString = hasPreset ? text(presetFields, withRecordings)
                                             : text(defaultRecordingFields(), true);
        break;
    }
    case Focus::Sidebar:
        boards.writeGeneral({PasteboardEntries::GroupsType}, provider, this);
        m_filterToCopy = group->objectId().uri();
        break;
    case Focus::None:
        break;
    }
}

QByteArray DocumentPasteboard::provideData(const QString &type)
{
    ObjectContext &context = *m_document.managedObjectContext();
    const auto resolve = [&context](const QUrl &uri) -> ManagedObject * {
        const ObjectId id = ObjectId::fromUri(uri);
        if (!id.isValid() || id.storeId() != context.storeId())
            return nullptr;
        auto object = context.existingObject(id);
        if (!object || object.value()->isDeleted())
            return nullptr;
        return object.value();
    };
    QVariant entries;
    if (type == PasteboardEntries::SessionType) {
        QList<Session *> sessions;
        for (const QUrl &uri : std::as_const(m_sessionsToCopy))
            if (auto *session = dynamic_cast<Session *>(resolve(uri)))
                sessions.append(session);
        entries = PasteboardEntries::sessionEntries(sessions);
    } else if (type == PasteboardEntries::RecordingType) {
        QList<Recording *> recordings;
        for (const QUrl &uri : std::as_const(m_recsToCopy))
            if (auto *recording = dynamic_cast<Recording *>(resolve(uri)))
                recordings.append(recording);
        entries = PasteboardEntries::recordingEntries(recordings);
    } else if (type == PasteboardEntries::GroupsType) {
        ManagedObject *group = resolve(m_filterToCopy);
        if (!group)
            return {};
        entries = PasteboardEntries::attributeDictionary(*group);
    } else if (type == Pasteboards::TextType) {
        return (m_sessionsToCopyString.isNull() ? m_recordingsToCopyString
                                                : m_sessionsToCopyString)
            .toUtf8();
    } else {
        return {};
    }
    auto archived = PasteboardEntries::archiveEntries(entries);
    return archived ? archived.value() : QByteArray();
}

bool DocumentPasteboard::namesThisStore(const QString &pasteboard) const
{
    const QString store = m_document.managedObjectContext()->storeId();
    for (const QUrl &uri : m_services.pasteboards->urls(pasteboard))
        if (ObjectId::fromUri(uri).storeId() == store)
            return true;
    return false;
}

void DocumentPasteboard::paste(QObject *window)
{
    m_pastedSessions.clear();
    m_pastedRecordings.clear();
    m_pasteFailure.clear();
    // The ownership mark alone may be stale (a temperature copy sets it while another
    // document's records are on the clipboard): the named pasteboard must name our store.
    bool inside = m_document.myPasteboard();
    if (inside) {
        const DocumentWindowSide *side = m_document.windowSide();
        switch (side ? side->focusedList() : Focus::None) {
        case Focus::Sessions:
            inside = namesThisStore(Pasteboards::SessionPasteboard)
                     || (m_document.selectedSessions().size() == 1
                         && namesThisStore(Pasteboards::RecordingsPasteboard));
            break;
        case Focus::Recordings:
            inside = namesThisStore(Pasteboards::RecordingsPasteboard);
            break;
        case Focus::Sidebar:
            inside = namesThisStore(Pasteboards::GroupsPasteboard);
            break;
        case Focus::None:
            break;
        }
    }
    if (inside)
        pasteInsideDocument();
    else
        pasteFromOtherDocument(window);
}

void DocumentPasteboard::selectLater(bool sessions)
{
    const QList<ObjectId> ids = sessions ? m_pastedSessions : m_pastedRecordings;
    if (ids.isEmpty())
        return;
    QTimer::singleShot(SelectDelayMs, this, [this, ids, sessions] {
        if (DocumentWindowSide *side = m_document.windowSide()) {
            if (sessions)
                side->selectSessions(ids);
            else
                side->selectRecordings(ids);
        }
    });
}

void DocumentPasteboard::pasteFromOtherDocument(QObject *window)
{
    Pasteboards &boards = *m_services.pasteboards;
    ObjectContext &context = *m_document.managedObjectContext();
    DocumentWindowSide *side = m_document.windowSide();
    const QStringList types = boards.generalTypes();

    // Reads and checks the whole archive before anything is made, so that bad data leaves
    // the store as it was.
    const auto read = [&](const QString &type, bool list) -> std::optional<QVariant> {
        auto entries = PasteboardEntries::unarchiveEntries(
            boards.generalData(type), tr("The clipboard's data"), m_services.maxClipboardBytes);
        Status shape = entries ? PasteRecords::checkEntries(entries.value(), list)
                               : Status(entries.error());
        if (!shape) {
            m_pasteFailure = shape.errorMessage();
            beep();
            showAlert(tr("Nothing pasted"), m_pasteFailure, window);
            return std::nullopt;
        }
        return entries.value();
    };

    if (types.contains(PasteboardEntries::RecordingType)) {
        const QList<ObjectId> selected = m_document.selectedSessions();
        if (selected.isEmpty()) {
            beep();
            showAlert(tr("No session selected"),
                      tr("Please select a session to paste recordings into."), window);
            return;
        }
    }

    PasteStep step(context);
    if (types.contains(PasteboardEntries::SessionType)) {
        const auto entries = read(PasteboardEntries::SessionType, true);
        if (!entries)
            return;
        const PasteRecords::ProjectTarget target =
            PasteRecords::projectTarget(side ? side->selectedGroup() : nullptr);
        if (target.folderSelected && side)
            side->selectGroup(IndexPath{0});
        PasteRecords::Links links(context);
        if (Status s = links.load(); !s) {
            m_pasteFailure = s.errorMessage();
            showAlert(tr("Nothing pasted"), m_pasteFailure, window);
            return;
        }
        for (const QVariant &entry : entries->toList())
            m_pastedSessions.append(
                PasteRecords::sessionFromEntry(context, links, entry.toMap(), target)
                    ->objectId());
        if (side) {
            side->generateSet();
            side->redrawSidebar();
        }
        selectLater(true);
    }
    if (types.contains(PasteboardEntries::RecordingType)) {
        const auto entries = read(PasteboardEntries::RecordingType, true);
        if (!entries)
            return;
        auto *session = dynamic_cast<Session *>(
            context.objectWithId(m_document.selectedSessions().constFirst()));
        if (!session)
            return;
        PasteRecords::Links links(context);
        if (Status s = links.load(); !s) {
            m_pasteFailure = s.errorMessage();
            showAlert(tr("Nothing pasted"), m_pasteFailure, window);
            return;
        }
        const QString folder = session->filelocation();
        const bool folderExists = !folder.isEmpty() && QFileInfo(folder).isDir();
        bool found = true;
        for (const QVariant &entry : entries->toList()) {
            Recording *recording =
                PasteRecords::recordingFromEntry(context, links, entry.toMap(), session);
            m_pastedRecordings.append(recording->objectId());
            found = found && folderExists
                    && QFileInfo::exists(QDir(folder).filePath(recording->filename()));
        }
        const QList<ObjectId> pasted = m_pastedRecordings;
        const bool check = folder.isEmpty() || !found;
        QPointer<QObject> parent(window);
        QTimer::singleShot(CheckDelayMs, this, [this, pasted, check, parent] {
            if (DocumentWindowSide *s = m_document.windowSide())
                s->selectRecordings(pasted);
            if (check && !m_document.selectedSessions().isEmpty())
                showAlert(tr("Check filelocation"),
                          tr("Some recordings I just pasted couldn't be found on disk. Please "
                             "make sure to supply either a valid filelocation for the Session "
                             "or copy the recording files accordingly. Otherwise some "
                             "functions won't work with these files."),
                          parent.data());
        });
    }
    if (types.contains(PasteboardEntries::GroupsType)) {
        const auto entries = read(PasteboardEntries::GroupsType, false);
        if (!entries)
            return;
        PasteRecords::groupFromValues(context, entries->toMap());
        if (side)
            side->redrawSidebar();
    }
}

void DocumentPasteboard::pasteOwnRecordings(const ObjectId &target)
{
    ObjectContext &context = *m_document.managedObjectContext();
    auto *session = dynamic_cast<Session *>(context.objectWithId(target));
    if (!session)
        return;
    for (const QUrl &uri : m_services.pasteboards->urls(Pasteboards::RecordingsPasteboard)) {
        const ObjectId id = ObjectId::fromUri(uri);
        if (id.storeId() != context.storeId())
            continue;
        auto source = context.existingObject(id);
        auto *recording = source ? dynamic_cast<Recording *>(source.value()) : nullptr;
        if (!recording || recording->isDeleted())
            continue;
        m_pastedRecordings.append(
            PasteRecords::duplicateRecording(*recording, session)->objectId());
    }
    selectLater(false);
}

void DocumentPasteboard::pasteInsideDocument()
{
    ObjectContext &context = *m_document.managedObjectContext();
    DocumentWindowSide *side = m_document.windowSide();
    const Focus focus = side ? side->focusedList() : Focus::None;
    const QList<ObjectId> selected = m_document.selectedSessions();
    bool single = selected.size() == 1;
    PasteStep step(context);

    if (focus == Focus::Sessions) {
        const PasteRecords::ProjectTarget target =
            PasteRecords::projectTarget(side->selectedGroup());
        if (target.folderSelected)
            side->selectGroup(IndexPath{0});
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const QUrl &uri : m_services.pasteboards->urls(Pasteboards::SessionPasteboard)) {
            const ObjectId id = ObjectId::fromUri(uri);
            if (id.storeId() != context.storeId())
                continue;
            auto source = context.existingObject(id);
            auto *session = source ? dynamic_cast<Session *>(source.value()) : nullptr;
            if (!session || session->isDeleted())
                continue;
            m_pastedSessions.append(
                PasteRecords::duplicateSession(*session, target, now)->objectId());
            single = false;
        }
        if (!m_pastedSessions.isEmpty()) {
            side->generateSet();
            side->redrawSidebar();
            selectLater(true);
        }
        if (single)
            pasteOwnRecordings(selected.constFirst());
    } else if (single && focus == Focus::Recordings) {
        pasteOwnRecordings(selected.constFirst());
    }

    if (focus == Focus::Sidebar) {
        const QList<QUrl> groups = m_services.pasteboards->urls(Pasteboards::GroupsPasteboard);
        if (!groups.isEmpty()) {
            const ObjectId id = ObjectId::fromUri(groups.constFirst());
            auto source = id.storeId() == context.storeId() ? context.existingObject(id)
                                                            : Result<ManagedObject *>(Error());
            if (auto *group = source ? dynamic_cast<Group *>(source.value()) : nullptr;
                group && !group->isDeleted()) {
                PasteRecords::duplicateGroup(*group);
                side->redrawSidebar();
            }
        }
    }
}

} // namespace tessivar
