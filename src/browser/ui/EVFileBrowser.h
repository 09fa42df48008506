#pragma once

#include "browser/CallViewKeys.h"
#include "browser/RecordingFlags.h"
#include "browser/SonagramPreviewer.h"
#include "browser/ui/BrowserServices.h"
#include "mainwindow/document/ui/ChildWindowController.h"

#include <cstdint>
#include <memory>

class QKeyEvent;
class QSortFilterProxyModel;
class QSplitter;
class QToolButton;
class QTreeView;

namespace tessivar {

class AudioOutput;
class EVDelayPlayer;
class EVVirtualHeterodyne;
class EVCustomCallView;
class EVDocumentWindow;
class Recording;
class RecordingTableView;
class SonaPreviewView;
class TaxonTreeModel;

// The call browser of a document: the calls of the one selected recording one after
// another over 0 to 150 kHz, with their interval and species labels, help lines, zoom and
// a selected call, and above them a grey sonagram of the recording's first seconds. It
// follows the document's recording selection; the preview is computed on a worker and
// only the latest selection's picture is shown. Species are entered by quick keys (through
// the recordings table) or from the species list, the recording flags by buttons or
// Option keys; the visible calls save as a PDF page and the display as an image. Made by
// the "EVFileBrowser" window factory, one per document; GUI thread.
class EVFileBrowser : public ChildWindowController {
    Q_OBJECT
public:
    static inline const QString LayoutName = QStringLiteral("EVFileBrowser");
    static constexpr int PreviewHeight = 125;
    static constexpr int SpeciesPaneWidth = 172;
    static inline const QString ExpandedTaxaKey = QStringLiteral("CallBrowserExpandedTaxa");

    EVFileBrowser(EVDocument *document, const BrowserServices &services,
                  QWidget *parent = nullptr);
    ~EVFileBrowser() override;

    // "<display name> <file code or Multiple Sessions> - File browser".
    QString windowTitleForDocumentDisplayName(const QString &displayName) const;

    // Rebuilds the call display for the current selection.
    void setCalls();
    // Starts the preview of the one selected recording, or removes the picture.
    void createPreview();
    // The preview pane on or off (the toggle button's action).
    void hidePreview();
    bool previewShown() const;

    void zoomIn();
    void zoomOut();
    void selectCallAt(int index);
    void selectNextCall();
    void selectPreviousCall();

    // The preview doubled in height, and its kHz labels shown.
    bool sonaZoom() const { return m_sonaZoom; }
    void setSonaZoom(bool on);
    bool showFrequency() const { return m_showFrequency; }
    void setShowFrequency(bool on);
    // "ActiveStereoChannel": 1 shows a stereo file's second channel.
    int activeChannel() const;

    // Species and flags.
    // A key request of the call view (arrows, Tab, flags, quick keys, ...).
    void handleKey(CallViewKeys::Request request, QKeyEvent *event);
    // The taxon of the species list's row (a row of taxonOutline()'s model) for the first
    // selected recording: replaces its species, or adds one with `add`; `command` refuses.
    void setSpecies(const QModelIndex &row, bool add, bool command);
    // The quick key of a taxon abbreviation, "" when it has none.
    QString keyEquivForSpecies(const QString &abbrev) const;
    // 0 refreshes the three flag buttons from the store; 1, 2, 3 toggle marked, audited,
    // unsafe on every selected recording.
    void updateRecButtons(int action);
    bool showKeyInfo() const { return m_showKeyInfo; }
    void setShowKeyInfo(bool on);
    // Rebuilds the key-info text from the "QuickKeys" preference.
    void refreshKeyInfo();
    void hideTaxa(bool hidden);
    void expandAll();
    void collapseAll();

    // Exports and files.
    void savePDF();
    void saveImage();
    void showInFinder();
    void openRecordings();

    // Playback. Time expansion of the one selected recording: starts, pauses or resumes
    // ("n" and the play button); beeps unless exactly one recording with a file is selected.
    void startPlayer();
    // Opens the heterodyne pop-over under the preview for the one selected recording ("m").
    void showHeterodynePopover();
    EVDelayPlayer *delayPlayer() const { return m_delayPlayer.get(); }
    EVVirtualHeterodyne *heterodynePopover() const { return m_heterodyne; }
    QToolButton *playButton() const { return m_playButton; }

    void broughtToFront() override;

    EVCustomCallView *callView() const { return m_callView; }
    SonaPreviewView *previewView() const { return m_preview; }
    SonagramPreviewer *previewer() const { return m_previewer; }
    QSplitter *detailSplit() const { return m_detailSplit; }
    QSplitter *mainSplit() const { return m_mainSplit; }
    QTreeView *taxonOutline() const { return m_taxonOutline; }

Q_SIGNALS:
    // A preview answer was shown (or the picture removed by one).
    void previewUpdated();

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildToolbar();
    void buildSpeciesList();
    void selectionChanged();
    void updateTitle();
    void beep() const;
    void previewReady(std::uint64_t generation, const SonagramPreviewer::Preview &preview);
    void showSelectionSpecies();
    void stepRecording(int delta);
    EVDocumentWindow *documentWindow() const;
    // The one selected recording, loaded; null unless exactly one is selected.
    Recording *shownRecording() const;
    RecordingTableView *recordingTable() const;
    QString proposedName() const;
    void saveExpansion();
    void restoreExpansion();
    void showError(const QString &title, const QString &text);
    std::unique_ptr<AudioOutput> makeAudioOutput() const;
    void releasePlayer();
    void followSelectionWithHeterodyne();
    void setPlayButtonOn(bool on);
    void showPlaybackProblem(const QString &message);

    BrowserServices m_services;
    QSplitter *m_mainSplit = nullptr;
    QSplitter *m_detailSplit = nullptr;
    QTreeView *m_taxonOutline = nullptr;
    TaxonTreeModel *m_taxa = nullptr;
    QSortFilterProxyModel *m_taxonSort = nullptr;
    SonaPreviewView *m_preview = nullptr;
    EVCustomCallView *m_callView = nullptr;
    QToolButton *m_togglePreview = nullptr;
    QToolButton *m_openWith = nullptr;
    SonagramPreviewer *m_previewer = nullptr;
    bool m_sonaZoom = false;
    bool m_showFrequency = true;
    bool m_showKeyInfo = false;
    bool m_restoringExpansion = false;
    std::optional<double> m_sessionRate; // of the recording being previewed
    std::unique_ptr<EVDelayPlayer> m_delayPlayer;
    QToolButton *m_playButton = nullptr;
    EVVirtualHeterodyne *m_heterodyne = nullptr;
};

} // namespace tessivar
