/*
 * Shows one log file read-only in a fixed-width, unwrapped text view. The file is read by
 * showWindow, not by the constructor, so each showWindow call reads it again. The options give the
 * title and a search string, and LogfileText::scrollPosition turns that string into the character
 * position scrolled to the top.
 */
#include "operations/ui/EVLogfileViewer.h"

#include "operations/LogfileText.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

namespace tessivar {

EVLogfileViewer::EVLogfileViewer(EVDocument *document, QString logfile, QWidget *parent)
    : ChildWindowController(document, parent), m_logfile(std::move(logfile))
{
    setObjectName(Layout);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("logfileTextView"));
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setCentralWidget(m_text);
    resize(760, 560);
}

void EVLogfileViewer::showWindow(const QVariantMap &options)
{
    show();
    raise();
    activateWindow();
    const LogfileText::Loaded loaded = LogfileText::read(m_logfile);
    m_text->setPlainText(loaded.text);
    const QString title = options.value(QStringLiteral("windowTitle")).toString();
    // An empty map or an empty "windowTitle" falls back to the fixed title.
    setWindowTitle(options.isEmpty() || title.isEmpty() ? QStringLiteral("LOGFILE.TXT") : title);
    const QString search = options.value(QStringLiteral("searchString")).toString();
    // When loaded.found is false, no search is made and the view starts at position 0.
    const qsizetype position = loaded.found ? LogfileText::scrollPosition(loaded.text, search)
                                            : 0;
    // The range's end first, then its start: the start's line ends up at the top.
    QTextCursor cursor(m_text->document());
    // characterCount includes the final paragraph separator, so one less is the last valid cursor
    // position. Both cursor moves are clamped to it.
    const int length = m_text->document()->characterCount() - 1;
    cursor.setPosition(std::min<int>(int(position) + LogfileText::VisibleRange, length));
    m_text->setTextCursor(cursor);
    m_text->ensureCursorVisible();
    cursor.setPosition(std::min<int>(int(position), length));
    m_text->setTextCursor(cursor);
    m_text->ensureCursorVisible();
}

int EVLogfileViewer::firstVisiblePosition() const
{
    // The position of the text block under the view's top-left corner, i.e. the start of the first
    // visible line.
    return m_text->cursorForPosition(QPoint(0, 0)).block().position();
}

} // namespace tessivar
