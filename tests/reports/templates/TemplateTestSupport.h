#pragma once

#include "reports/templates/RegexTemplateMatcher.h"
#include "reports/templates/TemplateEngine.h"
#include "reports/templates/ZPTemplateFilterExtensions.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace tessivar::test {

// Records everything an engine tells its delegate.
class RecordingDelegate : public TemplateEngineDelegate {
public:
    struct Event {
        QString kind;  // "start", "end", "finish", "error"
        TemplateBlock block;
        TemplateEngineError error;
        bool continuing = false;
    };

    void blockStarted(TemplateEngine &, const TemplateBlock &block) override
    {
        events.append({QStringLiteral("start"), block, {}, false});
    }
    void blockEnded(TemplateEngine &, const TemplateBlock &block) override
    {
        events.append({QStringLiteral("end"), block, {}, false});
    }
    void finishedProcessingTemplate(TemplateEngine &) override
    {
        events.append({QStringLiteral("finish"), {}, {}, false});
    }
    void encounteredError(TemplateEngine &, const TemplateEngineError &error,
                          bool continuing) override
    {
        events.append({QStringLiteral("error"), {}, error, continuing});
    }

    QList<int> errorCodes() const
    {
        QList<int> codes;
        for (const Event &e : events)
            if (e.kind == QLatin1String("error"))
                codes.append(e.error.code);
        return codes;
    }
    QStringList errorMessages() const
    {
        QStringList messages;
        for (const Event &e : events)
            if (e.kind == QLatin1String("error"))
                messages.append(e.error.message);
        return messages;
    }
    int count(const QString &kind) const
    {
        int n = 0;
        for (const Event &e : events)
            n += e.kind == kind;
        return n;
    }

    QList<Event> events;
};

// An engine set up as the reports set theirs up: matcher, extension filters, delegate.
inline std::unique_ptr<TemplateEngine> reportEngine(TemplateEngineDelegate *delegate)
{
    auto engine = std::make_unique<TemplateEngine>();
    engine->setMatcher(std::make_unique<RegexTemplateMatcher>(*engine));
    engine->loadFilter(std::make_shared<ZPTemplateFilterExtensions>());
    engine->setDelegate(delegate);
    return engine;
}

// Fixes the time zone (Europe/Berlin) and locale (en_US) of Qt and ICU for the whole test
// program; called before the first date is made.
void fixZoneAndLocale();

} // namespace tessivar::test
