#include "support/MessageLog.h"

#include <QtGlobal>

#include <cstring>

namespace tessivar::test {

namespace {

const char *g_category = nullptr;
QStringList g_messages;
QtMessageHandler g_previous = nullptr;

void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (g_category && context.category && std::strcmp(context.category, g_category) == 0)
        g_messages << message;
    else if (g_previous)
        g_previous(type, context, message);
}

} // namespace

MessageLog::MessageLog(const char *category)
{
    g_category = category;
    g_messages.clear();
    g_previous = qInstallMessageHandler(collect);
}

MessageLog::~MessageLog()
{
    qInstallMessageHandler(g_previous);
    g_category = nullptr;
}

const QStringList &MessageLog::messages() const
{
    return g_messages;
}

bool MessageLog::contains(const QString &fragment) const
{
    for (const QString &m : g_messages) {
        if (m.contains(fragment))
            return true;
    }
    return false;
}

} // namespace tessivar::test
