#pragma once

#include <QList>
#include <QVariant>
#include <QWidget>

class QCompleter;
class QLineEdit;
class QStringListModel;

namespace tessivar {

class ExportFieldLists;

// A field of chips: field tokens ({"key", "value"} maps) drawn as rounded chips titled by
// their display name, plain strings drawn as unstyled text. Editable fields take typed text
// with prefix completion over the field lists, and take dropped tokens where they are
// dropped (the typing box takes no drops, so a token never lands as text); every field lets
// its chips be dragged away as "TokenDragDropPBoard". Each object keeps an identity of its
// own, so that two equal tokens stay two. GUI thread.
class TokenField : public QWidget {
    Q_OBJECT
public:
    explicit TokenField(const ExportFieldLists *lists, bool editable, QWidget *parent = nullptr);

    QVariantList objects() const;
    void setObjects(const QVariantList &objects);
    // Identities of the objects, in order.
    QList<quint64> identities() const;
    // Removes the object of that identity (not every equal one); false when it is gone.
    bool removeIdentity(quint64 identity);
    void insertObjects(int index, const QVariantList &objects);

    // Turns typed text into objects (a token, tokens, or plain text) and empties the editor.
    void commitEditing();
    QLineEdit *editor() const { return m_editor; }
    QCompleter *completer() const { return m_completer; }

    // The chip under a point, -1 for none.
    int indexAt(const QPoint &point) const;
    // Where tokens dropped at a point go: before the first chip on a later row or right of
    // the point on its row; after the last chip otherwise (also over the typing box).
    int dropIndexAt(const QPoint &point) const;
    QRect chipRect(int index) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void objectsChanged();
    // A token was double-clicked (source fields hand it to the export).
    void tokenActivated(const QVariant &token);
    // The context menu of a token was asked for.
    void tokenMenuRequested(quint64 identity, const QPoint &globalPosition);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    struct Item {
        quint64 identity;
        QVariant object;
    };
    QString titleOf(const QVariant &object) const;
    // Chip rectangles for a width, and the editor's place after them.
    QList<QRect> layoutChips(int width, QRect *editorRect) const;
    void relayout();
    void updateCompletions(const QString &text);

    const ExportFieldLists *m_lists;
    bool m_editable;
    QList<Item> m_items;
    QList<QRect> m_rects;
    quint64 m_nextIdentity = 1;
    QLineEdit *m_editor = nullptr;
    QCompleter *m_completer = nullptr;
    QStringListModel *m_completions = nullptr;
    QPoint m_pressPosition;
    int m_pressedIndex = -1;
    int m_dropIndex = -1;  // the insertion mark while a drag hovers; -1 for none
};

} // namespace tessivar
