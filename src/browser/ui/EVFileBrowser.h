#pragma once

#include "browser/SonagramPreviewer.h"
#include "browser/ui/BrowserServices.h"
#include "mainwindow/ui/ChildWindowController.h"

#include <cstdint>

class QSplitter;
class QToolButton;
class QTreeView;

namespace tessivar {

class EVCustomCallView;
class SonaPreviewView;

// The call browser of a document: the calls of the one selected recording one after
// another over 0 to 150 kHz, with their interval and species labels, help lines, zoom and
// a selected call, and above them a grey sonagram of the recording's first seconds. It
// follows the document's recording selection; the preview is computed on a worker and
// only the latest selection's picture is shown. Made by the "EVFileBrowser" window factory,
// one per document; GUI thread.
class EVFileBrowser : public ChildWindowController {
    Q_OBJECT
public:
    static inline const QString LayoutName = QStringLiteral("EVFileBrowser");
    static constexpr int PreviewHeight = 125;
    static constexpr int SpeciesPaneWidth = 172;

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

    void broughtToFront() override;

    EVCustomCallView *callView() const { return m_callView; }
    SonaPreviewView *previewView() const { return m_preview; }
    SonagramPreviewer *previewer() const { return m_previewer; }
    QSplitter *detailSplit() const { return m_detailSplit; }
    QTreeView *taxonOutline() const { return m_taxonOutline; }

Q_SIGNALS:
    // A preview answer was shown (or the picture removed by one).
    void previewUpdated();

private:
    void selectionChanged();
    void updateTitle();
    void beep() const;
    void previewReady(std::uint64_t generation, const SonagramPreviewer::Preview &preview);

    BrowserServices m_services;
    QSplitter *m_mainSplit = nullptr;
    QSplitter *m_detailSplit = nullptr;
    QTreeView *m_taxonOutline = nullptr;
    SonaPreviewView *m_preview = nullptr;
    EVCustomCallView *m_callView = nullptr;
    QToolButton *m_togglePreview = nullptr;
    SonagramPreviewer *m_previewer = nullptr;
    bool m_sonaZoom = false;
    bool m_showFrequency = true;
    std::optional<double> m_sessionRate; // of the recording being previewed
};

} // namespace tessivar
