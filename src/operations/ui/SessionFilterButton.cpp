#include "operations/ui/SessionFilterButton.h"

#include "mainwindow/window/SelectionChain.h"
#include "mainwindow/tables/SessionTableModel.h"
#include "mainwindow/window/ui/EVDocumentWindow.h"
#include "operations/SessionListFilter.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace tessivar {

namespace {

// The bar above the list turns a shade of the selection colour while a filter is on.
void showTitleBar(QWidget *bar, const QString &image)
{
    if (!bar)
        return;
    bar->setProperty("titleBarImage", image);
    QPalette palette = bar->palette();
    const bool filtered = image == QLatin1String("TitleBarBackgroundFilter");
    QColor colour = bar->parentWidget() ? bar->parentWidget()->palette().color(QPalette::Window)
                                        : palette.color(QPalette::Window);
    if (filtered)
        colour = palette.color(QPalette::Highlight).lighter(170);
    palette.setColor(QPalette::Window, colour);
    bar->setPalette(palette);
}

} // namespace

SessionFilterButton::SessionFilterButton(EVDocumentWindow *window)
    : QToolButton(window), m_window(window)
{
    setObjectName(QStringLiteral("filterSessionsButton"));
    setCheckable(true);
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("sessionFilterMenu"));
    const struct {
        int tag;
        QString title;
    } items[] = {
        {SessionListFilter::NoFilter, tr("No Filter")},
        {SessionListFilter::AutoMode, tr("Auto-Mode Sessions")},
        {SessionListFilter::TimerMode, tr("Timer-Mode Sessions")},
        {SessionListFilter::RozMode, tr("ROZ-Mode Sessions")},
        {SessionListFilter::BoxMode, tr("Box-Mode Sessions")},
        {SessionListFilter::InvalidFileLocation, tr("Sessions with Invalid Folder")},
    };
    auto *group = new QActionGroup(m_menu);
    for (const auto &item : items) {
        QAction *action = m_menu->addAction(item.title);
        action->setData(item.tag);
        action->setCheckable(true);
        action->setChecked(item.tag == SessionListFilter::NoFilter);
        group->addAction(action);
        if (item.tag == SessionListFilter::NoFilter)
            m_menu->addSeparator();
        connect(action, &QAction::triggered, this, [this, tag = item.tag] {
            filterSessions(tag);
        });
    }
    connect(this, &QToolButton::clicked, this, [this] {
        // A click only opens the menu; the state follows the filter.
        setChecked(m_tag != SessionListFilter::NoFilter);
        showFilterSessionsMenu();
    });
    const auto shown = SessionListFilter::presentation(SessionListFilter::NoFilter);
    setText(shown.buttonTitle);
    if (window) {
        window->addSessionPaneTool(this);
        showTitleBar(window->sessionPaneHeader(), shown.titleBarImage);
    }
}

void SessionFilterButton::filterSessions(int tag)
{
    const auto shown = SessionListFilter::presentation(tag);
    m_tag = shown.buttonOn ? tag : SessionListFilter::NoFilter;
    if (m_window && m_window->sessionController()) {
        // The sessions still listed stay selected, and the recordings follow them.
        const QList<ObjectId> selected = m_window->selectedSessionIds();
        m_window->sessionController()->setListFilter(SessionListFilter::listFilter(m_tag));
        m_window->selectSessions(selected, true);
        m_window->selectionChain()->refreshRecordingSet();
    }
    setText(shown.buttonTitle);
    setChecked(shown.buttonOn);
    for (QAction *action : m_menu->actions())
        if (!action->isSeparator())
            action->setChecked(action->data().toInt() == m_tag);
    if (m_window)
        showTitleBar(m_window->sessionPaneHeader(), shown.titleBarImage);
}

void SessionFilterButton::showFilterSessionsMenu()
{
    m_menu->popup(mapToGlobal(QPoint(0, height())));
}

} // namespace tessivar
