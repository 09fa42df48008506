#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QUndoCommand>
#include <QVariant>

namespace tessivar {

class ManagedObject;
class ObjectContext;

// One primitive change of a context, kept for undo.
struct UndoStep {
    enum class Kind { SetValue, Insert, Delete };
    Kind kind = Kind::SetValue;
    ManagedObject *object = nullptr;  // kept alive by the context until it is destroyed
    QString key;
    QVariant oldValue;
    QVariant newValue;
};

// The changes of one undo group as one command on the QUndoStack. Created and applied on
// the context's thread; does nothing once the context is gone.
class UndoGroupCommand : public QUndoCommand {
public:
    UndoGroupCommand(ObjectContext *context, const QString &name);

    void append(UndoStep step) { m_steps.append(std::move(step)); }
    bool isEmpty() const { return m_steps.isEmpty(); }
    void undo() override;
    void redo() override;

private:
    QPointer<ObjectContext> m_context;
    QList<UndoStep> m_steps;
    bool m_applied = true;  // the changes were made before the command was pushed
};

} // namespace tessivar
