/*
 * Counts recordings for a progress row: addToCounter() announces work, enterWorking() fixes the
 * counter as the maximum, advance() raises the value and resetToIdle() clears all of them.
 * changed() fires only when a call alters something, so zero amounts and repeated calls stay
 * silent.
 */
#include "mainwindow/document/ProgressRowModel.h"

namespace tessivar {

ProgressRowModel::ProgressRowModel(const QString &caption, QObject *parent)
    : QObject(parent), m_caption(caption)
{
}

void ProgressRowModel::addToCounter(quint64 recordings)
{
    if (recordings == 0)
        return;
    m_counter += recordings;
    Q_EMIT changed();
}

void ProgressRowModel::advance(quint64 recordings)
{
    if (recordings == 0)
        return;
    m_value += recordings;
    Q_EMIT changed();
}

void ProgressRowModel::enterWorking()
{
    if (m_state == State::Working && m_maximum == m_counter)
        return;
    m_state = State::Working;
    m_maximum = m_counter;
    Q_EMIT changed();
}

void ProgressRowModel::resetToIdle()
{
    if (m_state == State::Idle && m_counter == 0 && m_value == 0 && m_maximum == 0)
        return;
    m_state = State::Idle;
    m_counter = 0;
    m_maximum = 0;
    m_value = 0;
    Q_EMIT changed();
}

} // namespace tessivar
