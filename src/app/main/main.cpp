#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessivar"));
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Tessivar"));
    w.resize(900, 600);
    w.show();
    return app.exec();
}
