#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace tessivar {

// The analysis, report and editor windows of one document, by kind (the name of the
// window's layout), in the order they were opened. A window that has agreed to close
// counts as absent for its kind, so asking again makes a new one; windows leave the
// registry when they are destroyed. The location and taxon editors are kept for the
// document's whole life instead. Owned by the document's window side; GUI thread only.
class ChildWindowRegistry : public QObject {
    Q_OBJECT
public:
    // The property a child window base exposes; true once its window agreed to close.
    static constexpr const char *ClosingProperty = "controllerIsClosing";

    explicit ChildWindowRegistry(QObject *parent = nullptr);
    ~ChildWindowRegistry() override;

    // Registers `window` (not owned) under `kind`; a window already registered keeps its
    // first kind.
    void addWindowController(const QString &kind, QObject *window);
    // Forgets a window without closing it.
    void removeWindowController(QObject *window);

    // The window to bring to the front for `kind`: the first registered window of that
    // kind decides; null when there is none or when it is closing.
    QObject *checkIfWCIsLoaded(const QString &kind) const;
    // Every registered window of `kind`, closing or not.
    QList<QObject *> windowsOfKind(const QString &kind) const;
    // Every registered window, in opening order.
    QList<QObject *> windowControllers() const;
    QString kindOf(const QObject *window) const;

    // Marks a window as closing; it never returns to open.
    void markClosing(QObject *window);
    // Marked here, or its own closing property says so.
    bool isClosing(const QObject *window) const;

    // Windows made once per document and kept until it closes (the editors).
    void keep(const QString &kind, QObject *window);
    QObject *kept(const QString &kind) const;
    // Forgets a kept window (the export sheet when it ends).
    void release(const QString &kind);

Q_SIGNALS:
    void windowAdded(QObject *window);
    void windowRemoved(QObject *window);

private:
    struct Entry {
        QString kind;
        QPointer<QObject> window;
        const QObject *address = nullptr; // identity while the object is being destroyed
        bool closing = false;
        bool kept = false;
    };
    void windowDestroyed(QObject *window);
    int find(const QObject *window) const;
    void purge();

    QList<Entry> m_entries;
};

} // namespace tessivar
