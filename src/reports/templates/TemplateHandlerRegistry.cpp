/*
 * Builds a new handler from a name the "load" marker gives. Each call makes a fresh instance, so
 * loading one name twice gives two objects. Each listed name is found by only one of the two
 * factories.
 */
#include "reports/templates/TemplateHandlerRegistry.h"

#include "reports/templates/TemplateStandardFilters.h"
#include "reports/templates/TemplateStandardMarkers.h"
#include "reports/templates/ZPTemplateFilterExtensions.h"

namespace tessivar::TemplateHandlerRegistry {

QStringList names()
{
    return {QStringLiteral("TemplateStandardMarkers"), QStringLiteral("TemplateStandardFilters"),
            QStringLiteral("ZPTemplateFilterExtensions")};
}

std::shared_ptr<TemplateFilter> makeFilter(const QString &name)
{
    if (name == QLatin1String("TemplateStandardFilters"))
        return std::make_shared<TemplateStandardFilters>();
    if (name == QLatin1String("ZPTemplateFilterExtensions"))
        return std::make_shared<ZPTemplateFilterExtensions>();
    return nullptr;
}

std::shared_ptr<TemplateMarker> makeMarker(const QString &name, TemplateEngine &engine)
{
    // The marker handler keeps the engine so that it can resolve variables and load further
    // handlers.
    if (name == QLatin1String("TemplateStandardMarkers"))
        return std::make_shared<TemplateStandardMarkers>(engine);
    return nullptr;
}

} // namespace tessivar::TemplateHandlerRegistry
