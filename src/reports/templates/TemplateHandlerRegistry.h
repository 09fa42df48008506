#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace tessivar {

class TemplateEngine;
class TemplateFilter;
class TemplateMarker;

// The handlers a template may bring in by name with the "load" marker:
// "TemplateStandardMarkers", "TemplateStandardFilters" and "ZPTemplateFilterExtensions".
// Plain functions; any thread.
namespace TemplateHandlerRegistry {

QStringList names();
// A new filter handler of that name; null for a name that is not a filter handler.
std::shared_ptr<TemplateFilter> makeFilter(const QString &name);
// A new marker handler of that name made with the engine; null for other names.
std::shared_ptr<TemplateMarker> makeMarker(const QString &name, TemplateEngine &engine);

} // namespace TemplateHandlerRegistry

} // namespace tessivar
