/*
 * Shows a list of items as chips in reading order, which wrap at the widget's width, with an
 * optional typing box after the last chip. Each item gets an identity from a running counter, so
 * drags and context menus refer to it even after indices shift. layoutChips computes the geometry
 * both for height queries and for relayout. Relayout stores the chip rects that hit tests, drop
 * positions and painting use. In an editable field a drop inserts the tokens at the drop point,
 * and a move drag then removes the original item by its identity.
 */
#include "export/ui/TokenField.h"

#include "export/ExportFieldLists.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QDrag>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QStringListModel>

namespace tessivar {

namespace {

constexpr int Margin = 4;
constexpr int Spacing = 4;
constexpr int ChipPadding = 8;
constexpr int EditorMinWidth = 120;

} // namespace

TokenField::TokenField(const ExportFieldLists *lists, bool editable, QWidget *parent)
    : QWidget(parent), m_lists(lists), m_editable(editable)
{
    setAcceptDrops(editable);
    setFocusPolicy(editable ? Qt::StrongFocus : Qt::ClickFocus);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Height-for-width lets layouts ask heightForWidth, so the field grows in rows as chips wrap.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (editable) {
        m_editor = new QLineEdit(this);
        m_editor->setFrame(false);
        m_editor->setPlaceholderText(tr("Type or drag fields here"));
        // Dragged fields carry their name as text too; the field, not the typing box,
        // takes them, so that they become tokens at their drop place.
        m_editor->setAcceptDrops(false);
        m_completions = new QStringListModel(this);
        m_completer = new QCompleter(m_completions, this);
        // The names come in the lists' own order, already filtered by prefix.
        m_completer->setModelSorting(QCompleter::UnsortedModel);
        m_completer->setCaseSensitivity(Qt::CaseSensitive);
        m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
        m_completer->setWidget(m_editor);
        connect(m_completer, qOverload<const QString &>(&QCompleter::activated), this,
                [this](const QString &name) {
                    m_editor->setText(name);
                    commitEditing();
                });
        connect(m_editor, &QLineEdit::textEdited, this, &TokenField::updateCompletions);
        // While the popup is visible, Return chooses a completion through activated, which commits
        // by itself. Committing here as well would add the item twice.
        connect(m_editor, &QLineEdit::returnPressed, this, [this] {
            if (!m_completer->popup()->isVisible())
                commitEditing();
        });
    }
}

QVariantList TokenField::objects() const
{
    QVariantList out;
    for (const Item &item : m_items)
        out << item.object;
    return out;
}

QList<quint64> TokenField::identities() const
{
    QList<quint64> out;
    for (const Item &item : m_items)
        out << item.identity;
    return out;
}

void TokenField::setObjects(const QVariantList &objects)
{
    m_items.clear();
    // Every call hands out new identities, so identities are never reused within one field, even
    // across resets.
    for (const QVariant &object : objects)
        m_items << Item{m_nextIdentity++, object};
    relayout();
    Q_EMIT objectsChanged();
}

void TokenField::insertObjects(int index, const QVariantList &objects)
{
    // Out-of-range positions are clamped. For example, index 7 with 3 items appends at 3, and -2
    // inserts at 0.
    index = std::clamp(index, 0, int(m_items.size()));
    for (const QVariant &object : objects)
        m_items.insert(index++, Item{m_nextIdentity++, object});
    relayout();
    Q_EMIT objectsChanged();
}

bool TokenField::removeIdentity(quint64 identity)
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items[i].identity == identity) {
            m_items.removeAt(i);
            relayout();
            Q_EMIT objectsChanged();
            return true;
        }
    }
    return false;
}

void TokenField::commitEditing()
{
    if (!m_editor || !m_lists)
        return;
    // The typed text can give no objects or several. They are appended after the last chip, and
    // the box is cleared either way.
    const QVariantList added = m_lists->objectsForTypedText(m_editor->text());
    m_editor->clear();
    if (m_completer->popup())
        m_completer->popup()->hide();
    if (!added.isEmpty())
        insertObjects(int(m_items.size()), added);
}

void TokenField::updateCompletions(const QString &text)
{
    if (!m_lists)
        return;
    // An empty box gives an empty list, so the popup is hidden rather than showing every name.
    m_completions->setStringList(text.isEmpty() ? QStringList() : m_lists->completions(text));
    if (m_completions->rowCount() > 0)
        m_completer->complete();
    else
        m_completer->popup()->hide();
}

QString TokenField::titleOf(const QVariant &object) const
{
    // Export-field tokens are titled by their key, and any other object by its string form.
    if (const auto field = ExportField::fromToken(object))
        return field->key;
    return object.toString();
}

QList<QRect> TokenField::layoutChips(int width, QRect *editorRect) const
{
    const QFontMetrics metrics(font());
    const int height = metrics.height() + 6;
    QList<QRect> rects;
    int x = Margin;
    int y = Margin;
    // The right edge is at least Margin + 40 = 44, so a very narrow widget still gets a usable
    // row.
    const int right = std::max(width - Margin, Margin + 40);
    for (const Item &item : m_items) {
        const int w = metrics.horizontalAdvance(titleOf(item.object)) + 2 * ChipPadding;
        // A chip wraps only when it is not first in its row. A chip wider than the row gets a row
        // to itself instead of wrapping without end. Example: with width 100 the right edge is 96,
        // and a 50 px chip at x = 58 would reach 108, so it moves to the next row.
        if (x > Margin && x + w > right) {
            x = Margin;
            y += height + Spacing;
        }
        rects << QRect(x, y, w, height);
        x += w + Spacing;
    }
    if (editorRect) {
        if (m_editor) {
            // The typing box needs at least EditorMinWidth = 120 px. Otherwise it starts a new
            // row, and it always fills to the right edge.
            if (x > Margin && x + EditorMinWidth > right) {
                x = Margin;
                y += height + Spacing;
            }
            *editorRect = QRect(x, y, right - x, height);
        } else {
            *editorRect = QRect(x, y, 0, m_items.isEmpty() ? height : 0);
        }
    }
    return rects;
}

int TokenField::heightForWidth(int width) const
{
    QRect editor;
    const QList<QRect> rects = layoutChips(width, &editor);
    int bottom = editor.bottom();
    for (const QRect &r : rects)
        bottom = std::max(bottom, r.bottom());
    // QRect::bottom is inclusive, hence the + 1. An empty editable field gives (Margin + h - 1) +
    // Margin + 1 = h + 8, where h is font height + 6, the same height as minimumSizeHint.
    return bottom + Margin + 1;
}

QSize TokenField::sizeHint() const
{
    return QSize(420, heightForWidth(420));
}

QSize TokenField::minimumSizeHint() const
{
    return QSize(160, QFontMetrics(font()).height() + 6 + 2 * Margin);
}

void TokenField::relayout()
{
    QRect editor;
    // The stored rects must match the current width, because indexAt, dropIndexAt and painting
    // read them.
    m_rects = layoutChips(width(), &editor);
    if (m_editor)
        m_editor->setGeometry(editor);
    updateGeometry();
    update();
}

void TokenField::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

int TokenField::indexAt(const QPoint &point) const
{
    for (qsizetype i = 0; i < m_rects.size(); ++i)
        if (m_rects[i].contains(point))
            return int(i);
    return -1;
}

int TokenField::dropIndexAt(const QPoint &point) const
{
    for (qsizetype i = 0; i < m_rects.size(); ++i) {
        const QRect &r = m_rects[i];
        // Chips are scanned in reading order. A point above a chip's row (less half the spacing)
        // belongs before it. For example, the right half of the last chip of row one falls through
        // to the first chip of row two, and its index is returned.
        if (point.y() < r.top() - Spacing / 2)
            return int(i);  // the point lies above this chip's row
        // Within a chip's row band, the left half of the chip puts the drop before that chip.
        if (point.y() <= r.bottom() + Spacing / 2 && point.x() < r.center().x())
            return int(i);
    }
    return int(m_rects.size());
}

QRect TokenField::chipRect(int index) const
{
    return m_rects.value(index);
}

void TokenField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    for (qsizetype i = 0; i < m_items.size() && i < m_rects.size(); ++i) {
        const QRect r = m_rects[i];
        const bool token = ExportField::fromToken(m_items[i].object).has_value();
        // Only export-field tokens get the rounded highlight pill. Other objects are drawn as
        // plain text.
        if (token) {
            QPainterPath path;
            path.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), r.height() / 2.0,
                                r.height() / 2.0);
            const QColor fill = pal.color(QPalette::Highlight).lighter(175);
            painter.fillPath(path, fill);
            painter.setPen(pal.color(QPalette::Highlight));
            painter.drawPath(path);
        }
        painter.setPen(pal.color(QPalette::Text));
        painter.drawText(r, Qt::AlignCenter, titleOf(m_items[i].object));
    }
    if (m_dropIndex >= 0) {
        // The insertion mark: before the chip the drop goes in front of, else after the last.
        QRect mark(Margin, Margin, 0, QFontMetrics(font()).height() + 6);
        if (m_dropIndex < m_rects.size())
            mark = m_rects[m_dropIndex].translated(-Spacing / 2 - 1, 0);
        else if (!m_rects.isEmpty())
            mark = m_rects.last().translated(m_rects.last().width() + Spacing / 2 + 1, 0);
        painter.setPen(QPen(pal.color(QPalette::Highlight), 2));
        painter.drawLine(mark.left(), mark.top(), mark.left(), mark.bottom());
    }
}

void TokenField::mousePressEvent(QMouseEvent *event)
{
    m_pressPosition = event->position().toPoint();
    // Only a left press on a chip can start a drag. Other buttons clear the pressed index.
    m_pressedIndex = event->button() == Qt::LeftButton ? indexAt(m_pressPosition) : -1;
    if (m_editor)
        m_editor->setFocus();
    QWidget::mousePressEvent(event);
}

void TokenField::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressedIndex < 0 || !(event->buttons() & Qt::LeftButton)
        || (event->position().toPoint() - m_pressPosition).manhattanLength()
               < QApplication::startDragDistance())
        return;
    const Item item = m_items.value(m_pressedIndex);
    // Cleared before the drag, so one press starts at most one drag.
    m_pressedIndex = -1;
    // Only export-field tokens can be dragged. Plain text items stay put.
    if (!ExportField::fromToken(item.object))
        return;
    auto *mime = new QMimeData;
    mime->setData(ExportFieldLists::DragType, ExportFieldLists::archiveTokens({item.object}));
    mime->setText(titleOf(item.object));
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    const Qt::DropAction done =
        drag->exec(m_editable ? Qt::MoveAction | Qt::CopyAction : Qt::CopyAction,
                   m_editable ? Qt::MoveAction : Qt::CopyAction);
    // A token dragged out of the export fields (or within them) leaves its old place.
    if (m_editable && done == Qt::MoveAction)
        removeIdentity(item.identity);
}

void TokenField::mouseDoubleClickEvent(QMouseEvent *event)
{
    const int index = indexAt(event->position().toPoint());
    if (index >= 0)
        Q_EMIT tokenActivated(m_items[index].object);
}

void TokenField::contextMenuEvent(QContextMenuEvent *event)
{
    const int index = indexAt(event->pos());
    // Only tokens get a menu, and the item is named by its identity rather than its index.
    if (index >= 0 && ExportField::fromToken(m_items[index].object))
        Q_EMIT tokenMenuRequested(m_items[index].identity, event->globalPos());
}

void TokenField::dragEnterEvent(QDragEnterEvent *event)
{
    // Read-only fields refuse drags here, so they never receive dragMove or drop events.
    if (m_editable && event->mimeData()->hasFormat(ExportFieldLists::DragType))
        event->acceptProposedAction();
}

void TokenField::dragMoveEvent(QDragMoveEvent *event)
{
    if (!m_editable || !event->mimeData()->hasFormat(ExportFieldLists::DragType))
        return;
    event->acceptProposedAction();
    const int at = dropIndexAt(event->position().toPoint());
    // The mark is repainted only when the drop index changes.
    if (at != m_dropIndex) {
        m_dropIndex = at;
        update();
    }
}

void TokenField::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_dropIndex = -1;
    update();
    QWidget::dragLeaveEvent(event);
}

void TokenField::dropEvent(QDropEvent *event)
{
    m_dropIndex = -1;
    update();
    const QVariantList tokens =
        ExportFieldLists::unarchiveTokens(event->mimeData()->data(ExportFieldLists::DragType));
    if (tokens.isEmpty())
        return;
    insertObjects(dropIndexAt(event->position().toPoint()), tokens);
    // A drop from this same field reports a move, so the drag side removes the original. A drop
    // from elsewhere is a copy, and the source keeps its token.
    event->setDropAction(event->source() == this ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
}

} // namespace tessivar
