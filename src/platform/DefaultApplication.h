#pragma once

#include <QString>

#include <functional>

namespace tessivar {

// Which program the desktop opens a kind of file with. Linux desktops keep that choice in
// their MIME associations, which `xdg-mime query default` reads for every desktop alike.
// Blocks for at most a second; any thread.
namespace DefaultApplication {

// Runs a program with arguments and answers what it printed; empty when it could not run.
using QueryRunner = std::function<QString(const QString &program, const QStringList &args)>;

// The default application's name for files ending in `.suffix` (the desktop entry's file
// name without ".desktop"); empty when there is none or nothing can tell.
QString forFileSuffix(const QString &suffix, const QueryRunner &run = {});

} // namespace DefaultApplication

} // namespace tessivar
