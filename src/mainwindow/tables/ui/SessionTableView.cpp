#include "mainwindow/tables/ui/SessionTableView.h"

#include "services/Preferences.h"
#include "services/UserInterfaceService.h"
#include "base/Log.h"
#include "mainwindow/document/EVDocument.h"
#include "mainwindow/tables/SessionTableDrag.h"
#include "mainwindow/tables/SessionTableModel.h"
#include "mainwindow/tables/ui/SessionCellDelegate.h"
#include "mainwindow/tables/ui/SessionTableHeader.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

namespace tessivar {

namespace {

const QString kSessionSortOrderKey = QStringLiteral("sessionSortOrder");
// Within this distance of a row's edge a drag aims between rows.
constexpr int kBetweenRowsMargin = 4;

bool isDeleteKey(int key)
{
    return key == Qt::Key_Backspace || key == Qt::Key_Delete;
}

bool isReturnKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

SessionTableView::SessionTableView(QWidget *parent)
    : QTableView(parent),
      m_delegate(new SessionCellDelegate(this)),
      m_header(new SessionTableHeader(this)),
      m_condenseAction(new QAction(tr("Condense Sessions"), this)),
      m_beep([] { QApplication::beep(); })
{
    setObjectName(QStringLiteral("sessionTable"));
    setItemDelegate(m_delegate);
    setHorizontalHeader(m_header);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setShowGrid(false);
    setWordWrap(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(SessionCellDelegate::CondensedRowHeight);
    verticalHeader()->setDefaultSectionSize(m_delegate->rowHeight());
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(false); // the view draws its own, for both drop positions

    connect(m_condenseAction, &QAction::triggered, this, &SessionTableView::toggleSessionCondense);
    connect(m_header, &SessionTableHeader::sortRequested, this,
            &SessionTableView::applySortOrder);
}

SessionTableView::~SessionTableView() = default;

void SessionTableView::setModel(QAbstractItemModel *model)
{
    QTableView::setModel(model);
    showColumns();
    if (model) {
        connect(model, &QAbstractItemModel::modelReset, this, &SessionTableView::showColumns,
                Qt::UniqueConnection);
        // The empty state comes and goes with the rows.
        connect(model, &QAbstractItemModel::rowsInserted, viewport(),
                qOverload<>(&QWidget::update), Qt::UniqueConnection);
        connect(model, &QAbstractItemModel::rowsRemoved, viewport(),
                qOverload<>(&QWidget::update), Qt::UniqueConnection);
        // An emphasised row number means another session once the rows move.
        const auto clearEmphasis = [this] { setEmphasizedRow(-1); };
        connect(model, &QAbstractItemModel::modelReset, this, clearEmphasis);
        connect(model, &QAbstractItemModel::layoutChanged, this, clearEmphasis);
        connect(model, &QAbstractItemModel::rowsInserted, this, clearEmphasis);
        connect(model, &QAbstractItemModel::rowsRemoved, this, clearEmphasis);
    }
    if (SessionTableModel *sessions = sessionModel())
        m_header->showSortDescriptors(sessions->sortDescriptors());
}

SessionTableModel *SessionTableView::sessionModel() const
{
    return qobject_cast<SessionTableModel *>(model());
}

void SessionTableView::showColumns()
{
    if (!model())
        return;
    // One drawn cell shows the whole session.
    for (int column = 0; column < model()->columnCount(); ++column)
        setColumnHidden(column, column != SessionTableModel::DateColumn);
    m_header->setStretchLastSection(true);
    m_header->setSectionResizeMode(SessionTableModel::DateColumn, QHeaderView::Stretch);
}

void SessionTableView::setDocument(EVDocument *document)
{
    m_document = document;
    setCondensed(document && document->useSmallRowHeight());
}

void SessionTableView::setVolumeLabelLookup(VolumeLabel::Lookup lookup)
{
    m_drop = SessionTableDrop(std::move(lookup));
}

bool SessionTableView::isCondensed() const
{
    return m_delegate->isCondensed();
}

void SessionTableView::setCondensed(bool condensed)
{
    m_delegate->setCondensed(condensed);
    if (m_document)
        m_document->setUseSmallRowHeight(condensed);
    m_condenseAction->setText(condensed ? tr("Expand Sessions") : tr("Condense Sessions"));
    verticalHeader()->setDefaultSectionSize(m_delegate->rowHeight());
    viewport()->update();
}

void SessionTableView::toggleSessionCondense()
{
    setCondensed(!isCondensed());
}

void SessionTableView::applySortOrder(const QList<SortDescriptor> &descriptors)
{
    if (SessionTableModel *sessions = sessionModel())
        sessions->setSortDescriptors(descriptors);
    if (m_preferences)
        m_preferences->setSortDescriptors(kSessionSortOrderKey, descriptors);
    Q_EMIT sortOrderChanged(descriptors);
}

QList<int> SessionTableView::sortedSelectedRows(const QItemSelectionModel *selection)
{
    QList<int> rows;
    if (!selection)
        return rows;
    for (const QModelIndex &index : selection->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

QList<int> SessionTableView::selectedRows() const
{
    return sortedSelectedRows(selectionModel());
}

QList<ObjectId> SessionTableView::selectedSessionIds() const
{
    QList<ObjectId> ids;
    const SessionTableModel *sessions = sessionModel();
    if (!sessions)
        return ids;
    for (int row : selectedRows())
        if (const ObjectId id = sessions->idAt(row); id.isValid())
            ids << id;
    return ids;
}

QMimeData *SessionTableView::mimeDataForSelection() const
{
    const QList<ObjectId> ids = selectedSessionIds();
    if (ids.isEmpty())
        return nullptr;
    auto bytes = SessionTableDrag::encode(ids);
    if (!bytes) {
        qCWarning(lcApp).noquote() << bytes.errorMessage();
        return nullptr;
    }
    auto *mime = new QMimeData;
    mime->setData(SessionTableDrag::MimeType, bytes.value());
    return mime;
}

QDrag *SessionTableView::selectionDrag(QWidget *source, QMimeData *mime)
{
    if (!mime)
        return nullptr;
    auto *drag = new QDrag(source);
    drag->setMimeData(mime);
    return drag;
}

void SessionTableView::startDrag(Qt::DropActions)
{
    QDrag *drag = selectionDrag(this, mimeDataForSelection());
    if (!drag)
        return;
    const QModelIndex current = currentIndex();
    if (current.isValid()) {
        QPixmap pixmap(visualRect(current).size());
        pixmap.fill(Qt::transparent);
        viewport()->render(&pixmap, QPoint(), QRegion(visualRect(current)));
        drag->setPixmap(pixmap);
    }
    // Sessions go anywhere: the sidebar, other windows of the program.
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
}

QStringList SessionTableView::localPaths(const QMimeData *mime)
{
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl &url : mime->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

std::pair<int, SessionDropPosition> SessionTableView::dropTarget(const QPoint &pos,
                                                                 const QStringList &paths) const
{
    int row = rowAt(pos.y());
    SessionDropPosition position = SessionDropPosition::On;
    if (row < 0) {
        row = model() ? model()->rowCount() : 0;
        position = SessionDropPosition::Above;
    } else {
        const QRect rect = visualRect(model()->index(row, SessionTableModel::DateColumn));
        if (pos.y() < rect.top() + kBetweenRowsMargin) {
            position = SessionDropPosition::Above;
        } else if (pos.y() > rect.bottom() - kBetweenRowsMargin) {
            position = SessionDropPosition::Above;
            ++row;
        }
    }
    position = m_drop.validate(paths, position);
    if (position == SessionDropPosition::On && (!model() || row >= model()->rowCount()))
        position = SessionDropPosition::Above;
    return {row, position};
}

void SessionTableView::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->source() == this || localPaths(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void SessionTableView::dragMoveEvent(QDragMoveEvent *event)
{
    const QStringList paths = localPaths(event->mimeData());
    if (event->source() == this || paths.isEmpty()) {
        event->ignore();
        return;
    }
    const auto [row, position] = dropTarget(event->position().toPoint(), paths);
    m_dropRow = row;
    m_dropPosition = position;
    viewport()->update();
    event->acceptProposedAction();
}

void SessionTableView::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_dropRow = -1;
    viewport()->update();
    QTableView::dragLeaveEvent(event);
}

void SessionTableView::dropEvent(QDropEvent *event)
{
    const QStringList paths = localPaths(event->mimeData());
    m_dropRow = -1;
    viewport()->update();
    if (event->source() == this || paths.isEmpty()) {
        event->ignore();
        return;
    }
    const auto [row, position] = dropTarget(event->position().toPoint(), paths);
    if (dropFiles(paths, row, position))
        event->acceptProposedAction();
    else
        event->ignore();
}

bool SessionTableView::dropFiles(const QStringList &paths, int row,
                                 SessionDropPosition position)
{
    const SessionDropDecision decision = m_drop.accept(paths, position);
    switch (decision.kind) {
    case SessionDropDecision::Kind::RecorderCard:
        qCInfo(lcApp).noquote() << "Refused files on a recorder card:"
                                << decision.paths.join(QStringLiteral(", "));
        if (m_ui) {
            Alert alert;
            alert.title = SessionTableDrop::cardAlertTitle();
            alert.text = SessionTableDrop::cardAlertText();
            alert.buttons = {tr("Ok")};
            alert.window = window();
            m_ui->alert(alert);
        }
        return false;
    case SessionDropDecision::Kind::ListFailed:
        qCWarning(lcApp).noquote() << decision.message;
        if (m_ui) {
            Alert alert;
            alert.title = tr("The folder cannot be read");
            alert.text = decision.message;
            alert.window = window();
            m_ui->alert(alert);
        }
        return false;
    case SessionDropDecision::Kind::Refused:
        return false;
    case SessionDropDecision::Kind::Add:
        break;
    }
    const SessionTableModel *sessions = sessionModel();
    if (!sessions || row < 0 || row >= sessions->rowCount() || !m_hooks.addRecordings)
        return false;
    const ObjectId session = sessions->idAt(row);
    // A drop nothing takes leaves the files where they came from and the selection alone.
    if (!m_hooks.addRecordings(decision.paths, session))
        return false;
    // The row of the session as it is listed now.
    if (const int now = sessionModel() ? sessionModel()->rowOf(session) : -1; now >= 0)
        selectRow(now);
    return true;
}

void SessionTableView::beep()
{
    if (m_beep)
        m_beep();
}

bool SessionTableView::performKeyPress(QKeyEvent *event)
{
    const int key = event->key();
    std::function<void()> *hook = nullptr;
    if (isDeleteKey(key))
        hook = &m_hooks.removeSession;
    else if (isReturnKey(key))
        hook = &m_hooks.toggleSessionDetails;
    if (!hook || !*hook)
        return false;
    if (selectedRows().isEmpty())
        beep();
    else
        (*hook)();
    return true;
}

void SessionTableView::keyPressEvent(QKeyEvent *event)
{
    if (performKeyPress(event)) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

QString SessionTableView::emptyText()
{
    return tr("no sessions");
}

QString SessionTableView::emptyHint()
{
    return tr("select a project on the left");
}

void SessionTableView::paintEmptyState(QPainter &painter, const QRect &rect,
                                       const QString &text, const QString &hint)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0.0, Qt::white);
    gradient.setColorAt(1.0, QColor::fromRgbF(0.98, 0.98, 0.98));
    painter.fillRect(rect, gradient);

    const QColor grey(170, 170, 170);
    QFont font = painter.font();
    font.setPixelSize(21);
    font.setItalic(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    const QFontMetrics metrics(font);
    const int middle = rect.top() + rect.height() / 2;
    painter.setFont(font);
    painter.setPen(grey);
    painter.drawText(QRect(rect.left(), middle - metrics.height(), rect.width(),
                           metrics.height()),
                     Qt::AlignHCenter | Qt::AlignBottom, text);

    QFont hintFont = painter.font();
    hintFont.setPixelSize(15);
    hintFont.setItalic(false);
    hintFont.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    painter.setFont(hintFont);
    painter.drawText(QRect(rect.left(), middle + 2, rect.width(),
                           QFontMetrics(hintFont).height()),
                     Qt::AlignHCenter | Qt::AlignTop, hint);
}

void SessionTableView::setEmphasizedRow(int row)
{
    if (!model() || row >= model()->rowCount())
        row = -1;
    if (row == m_emphasizedRow)
        return;
    m_emphasizedRow = row;
    viewport()->update();
}

bool SessionTableView::emphasizeSelectedSession(const Session *session)
{
    const SessionTableModel *sessions = sessionModel();
    if (session && sessions)
        for (int row : selectedRows())
            if (sessions->sessionAt(row) == session) {
                scrollTo(sessions->index(row, 0));
                setEmphasizedRow(row);
                return true;
            }
    setEmphasizedRow(-1);
    return false;
}

void SessionTableView::paintEvent(QPaintEvent *event)
{
    if (!model() || model()->rowCount() == 0) {
        QPainter painter(viewport());
        paintEmptyState(painter, viewport()->rect(), emptyText(), emptyHint());
        return;
    }
    QTableView::paintEvent(event);
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = palette().color(QPalette::Highlight);
    if (m_emphasizedRow >= 0) {
        // Ringed in a deeper shade, so that it stands out among the other selected rows
        // while its text stays as readable as theirs.
        const QRectF row = QRectF(0, rowViewportPosition(m_emphasizedRow),
                                  viewport()->width(), rowHeight(m_emphasizedRow))
                               .adjusted(2.0, 2.0, -2.0, -2.0);
        painter.setPen(QPen(accent.darker(190), 3.0));
        painter.drawRoundedRect(row, 4.0, 4.0);
    }
    if (m_dropRow < 0)
        return;
    if (m_dropPosition == SessionDropPosition::On) {
        const QRect rect = visualRect(model()->index(m_dropRow, SessionTableModel::DateColumn));
        painter.setPen(QPen(accent, 2.0));
        painter.drawRoundedRect(QRectF(rect).adjusted(1.5, 1.5, -1.5, -1.5), 5.0, 5.0);
    } else {
        const int y = m_dropRow < model()->rowCount()
            ? rowViewportPosition(m_dropRow)
            : rowViewportPosition(model()->rowCount() - 1) + rowHeight(model()->rowCount() - 1);
        painter.setPen(QPen(accent, 2.0));
        painter.drawLine(QPointF(4, y), QPointF(viewport()->width() - 4, y));
    }
}

} // namespace tessivar
