#pragma once

#include "services/Preferences.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/tables/RecordingTableBands.h"
#include "mainwindow/tables/SpeciesKeyAssigner.h"
#include "mainwindow/tables/ui/SessionTableView.h"

#include <QHash>
#include <QPointer>
#include <QTableView>

#include <functional>

class QMimeData;

namespace tessivar {

class OpenWithMenu;
class Recording;
class RecordingCellDelegate;
class RecordingTableModel;
class ApplicationServices;
class UserInterfaceService;

// What the recordings table asks of its window. An empty hook leaves the key to the table.
struct RecordingTableHooks {
    // Delete or forward delete with recordings selected: delete the selected recordings.
    std::function<void()> deleteRecordings;
    // Return with a recording selected: show or hide the recording details.
    std::function<void()> showRecordingDetails;
};

// The lower list of the document window: the recordings of the selected sessions with
// their state colours, standard alternating rows or time bands, the temperature and wind
// columns shown by preference, keys (Delete, Return, the space bar's walk to the next
// recording to check, digits and Ctrl+digits assigning species from the quick-key table,
// Alt adding instead of replacing), recordings dragged out as files and an "Open With"
// context menu. Owned by the document window; GUI thread only.
class RecordingTableView : public QTableView {
    Q_OBJECT
public:
    explicit RecordingTableView(QWidget *parent = nullptr);
    ~RecordingTableView() override;

    void setModel(QAbstractItemModel *model) override;
    RecordingTableModel *recordingModel() const;

    // The document whose context the quick keys change (and whose undo stack records it).
    void setDocument(EVDocument *document) { m_document = document; }
    void setHooks(RecordingTableHooks hooks) { m_hooks = std::move(hooks); }
    void setUserInterface(UserInterfaceService *ui) { m_ui = ui; }
    // Column visibility, state colours, bands and the space bar's walk follow these.
    void setPreferences(Preferences *preferences);
    // The quick-key table (name -> key string), read at each key.
    void setKeyMappings(std::function<QHash<QString, QString>()> keyMappings)
    {
        m_keyMappings = std::move(keyMappings);
    }
    // Preferences and quick-key table of the application.
    void setApplicationServices(ApplicationServices *application);
    void setBeep(std::function<void()> beep) { m_beep = std::move(beep); }
    // The session table whose row of the looked-at recording's session Alt emphasises.
    void setSessionTable(SessionTableView *sessions) { m_sessionTable = sessions; }
    // The outside identification program the call-measurement tables are handed to, asked
    // each time the context menu opens; empty: the menu has no tables entry.
    void setIdentificationProgram(std::function<QString()> program)
    {
        m_identificationProgram = std::move(program);
    }

    // Time-gap bands ("RecordingCombineInterval", "AlternateTableColor") in place of the
    // standard alternating row colours (the default).
    bool timeBanding() const;
    void setTimeBanding(bool on);
    // Whether a row lies in a coloured time band.
    bool isBandedRow(int row);

    RecordingCellDelegate *cellDelegate() const { return m_delegate; }
    OpenWithMenu *openWithMenu() const { return m_openWith; }
    // Further entries of the context menu, after the open entries; not owned.
    void addContextAction(QAction *action) { m_contextActions.append(action); }
    // Fills the context menu for the current selection (before it pops up).
    void updateOpenWithMenu();

    QList<int> selectedRows() const;
    QList<Recording *> selectedRecordings() const;
    // The selected recordings' sound files as a list of file URLs; null when none exists.
    QMimeData *mimeDataForSelection() const;

    // Delete, forward delete, Return and space; false for any other key.
    bool performKeyPress(QKeyEvent *event);
    // A digit, plain or with Ctrl, looked up in the quick-key table; false for others.
    bool performQuickKey(QKeyEvent *event);
    // The last quick-key stroke's result (for the status line and tests).
    const QuickKeyResult &lastQuickKey() const { return m_lastQuickKey; }
    // Alt held or released: while held, the session of the first selected recording is
    // emphasised in the session table (when it is among the selected sessions).
    void highlightSessionRow(bool on);

    static QString emptyText();
    static QString emptyHint();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void readPreferences();
    void preferenceChanged(const QString &key);
    void showColumns();
    void resetBands();
    void showFromTop();
    void stepToNextControlRow();
    void modifiersChanged(QKeyEvent *event);
    void beep();
    std::optional<double> timeOfRow(int row) const;

    QPointer<EVDocument> m_document;
    RecordingCellDelegate *m_delegate;
    OpenWithMenu *m_openWith;
    QList<QAction *> m_contextActions;
    RecordingTableHooks m_hooks;
    UserInterfaceService *m_ui = nullptr;
    QPointer<Preferences> m_preferences;
    std::function<QHash<QString, QString>()> m_keyMappings;
    std::function<void()> m_beep;
    std::function<QString()> m_identificationProgram;
    RecordingTableBands m_bands;
    QuickKeyResult m_lastQuickKey;
    QPointer<SessionTableView> m_sessionTable;
    bool m_altSeen = false;  // Alt was held at least once: releases clear the emphasis
};

} // namespace tessivar
