#pragma once

#include "reports/templates/TemplateHandlers.h"

#include <QString>

namespace tessivar {

class TemplateEngine;

// A problem the engine met during a run, in the domain "TemplateEngineErrorDomain".
struct TemplateEngineError {
    static inline const QString Domain = QStringLiteral("TemplateEngineErrorDomain");
    int code = 0;
    QString message;  // the localised description
};

// Told about the blocks, errors and the end of each run; every call does nothing unless
// overridden.
class TemplateEngineDelegate {
public:
    virtual ~TemplateEngineDelegate() = default;
    virtual void blockStarted(TemplateEngine &engine, const TemplateBlock &block) {}
    virtual void blockEnded(TemplateEngine &engine, const TemplateBlock &block) {}
    virtual void finishedProcessingTemplate(TemplateEngine &engine) {}
    virtual void encounteredError(TemplateEngine &engine, const TemplateEngineError &error,
                                  bool isContinuing) {}
};

} // namespace tessivar
