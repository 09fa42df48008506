#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace tessivar {

class EVDocument;
class EVDocumentWindow;

// The recording-details pane under the recordings table of a document window: Return in
// the table (or its menu item) opens it 255 high a moment later, or closes it when it is
// open (under 10 high counts as closed). Its content comes from a factory (the call
// browser's part provides it); without one the pane opens empty. Lives as a child of its
// window; GUI thread.
class RecordingDetailsPane : public QObject {
    Q_OBJECT
public:
    static inline const QString Layout = QStringLiteral("EVRecDetails");
    static inline const QString FileBrowserAction = QStringLiteral("showFileBrowser");
    static constexpr int OpenHeight = 255;
    static constexpr int ClosedBelow = 10;
    static constexpr int OpenDelayMs = 100;

    // Makes the pane's content for a document; null: none.
    using Factory = std::function<QWidget *(EVDocument &document)>;

    // The pane of `window`, made on first use.
    static RecordingDetailsPane &of(EVDocumentWindow &window);
    static void setFactory(Factory factory);

    bool isOpen() const;
    void toggle();
    // Collapses the pane and drops its content.
    void close();
    QWidget *content() const { return m_content; }

private:
    explicit RecordingDetailsPane(EVDocumentWindow &window);
    void open();

    EVDocumentWindow &m_window;
    QPointer<QWidget> m_content;
};

} // namespace tessivar
