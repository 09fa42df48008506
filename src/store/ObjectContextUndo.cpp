// Undo for an ObjectContext: primitive changes collected into one QUndoCommand per group.
#include "store/ObjectContext.h"

#include "base/Log.h"
#include "store/ManagedObject.h"
#include "store/Schema.h"
#include "store/UndoGroupCommand.h"

#include <QTimer>
#include <QUndoStack>

namespace tessivar {

UndoGroupCommand::UndoGroupCommand(ObjectContext *context, const QString &name)
    : QUndoCommand(name), m_context(context)
{
}

void UndoGroupCommand::undo()
{
    if (m_context && m_applied)
        m_context->applyUndoSteps(m_steps, true);
    m_applied = false;
}

void UndoGroupCommand::redo()
{
    if (m_context && !m_applied)
        m_context->applyUndoSteps(m_steps, false);
    m_applied = true;
}

void ObjectContext::setUndoStack(QUndoStack *stack)
{
    closeImplicitUndoGroup();
    m_undoStack = stack;
}

void ObjectContext::beginUndoGroup(const QString &name)
{
    if (m_implicitGroup)
        closeImplicitUndoGroup();
    if (m_undoDepth++ == 0)
        m_undoGroup = new UndoGroupCommand(this, name);
}

void ObjectContext::endUndoGroup()
{
    if (m_undoDepth == 0) {
        qCWarning(lcStore) << "endUndoGroup without beginUndoGroup";
        return;
    }
    if (--m_undoDepth > 0)
        return;
    UndoGroupCommand *group = std::exchange(m_undoGroup, nullptr);
    if (group->isEmpty() || !m_undoStack)
        delete group;
    else
        m_undoStack->push(group);  // already applied: the command's first redo is a no-op
}

void ObjectContext::closeImplicitUndoGroup()
{
    if (!m_implicitGroup)
        return;
    m_implicitGroup = false;
    endUndoGroup();
}

void ObjectContext::recordUndo(UndoStep step)
{
    if (m_applyingUndo || !m_undoEnabled || !m_undoStack)
        return;
    if (!m_undoGroup) {
        // Changes outside a named group: one command per turn of the event loop.
        beginUndoGroup(QString());
        m_implicitGroup = true;
        QTimer::singleShot(0, this, &ObjectContext::closeImplicitUndoGroup);
    }
    m_undoGroup->append(std::move(step));
}

void ObjectContext::applyUndoSteps(const QList<UndoStep> &steps, bool undo)
{
    closeImplicitUndoGroup();
    m_applyingUndo = true;
    ChangeSet changes;
    const auto apply = [&](const UndoStep &step) {
        ManagedObject *o = step.object;
        using Kind = UndoStep::Kind;
        if (step.kind == Kind::SetValue) {
            const QVariant target = undo ? step.oldValue : step.newValue;
            const RelationshipDescription *rel = o->entity().relationship(step.key);
            const QVariant before = o->rawValue(step.key);
            o->setRawValue(step.key, target, true);
            if (rel && !rel->toMany)
                linkToManyInverse(o, *rel, before.value<ManagedObject *>(),
                                  target.value<ManagedObject *>());
            o->didChangeValue(step.key);
            changes.addUpdated(o->objectId(), {step.key});
        } else if ((step.kind == Kind::Insert) == undo) {
            // Undoing an insert or redoing a delete: the object goes away again.
            if (!o->m_deleted && !o->m_dead)
                markDeleted(o, false);
            changes.addDeleted(o->objectId());
        } else {
            reviveDeleted(o);
            changes.addInserted(o->objectId());
        }
    };
    if (undo) {
        for (auto it = steps.crbegin(); it != steps.crend(); ++it)
            apply(*it);
    } else {
        for (const UndoStep &step : steps)
            apply(step);
    }
    m_applyingUndo = false;
    Q_EMIT objectsDidChange(changes);
}

} // namespace tessivar
