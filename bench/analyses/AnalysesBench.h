#pragma once

#include <QApplication>

namespace tessivar {

// The analyses' frames need the fonts of a GUI application (offscreen is enough); every
// benchmark that paints starts with this.
inline void ensureGuiApplication()
{
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "bench_analyses";
        static char *argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

} // namespace tessivar
