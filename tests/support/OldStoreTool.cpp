// tessivar_oldstore PATH: writes the small example database of the previous major version
// (seven sessions at two locations), for trying the import by hand.
#include "OldStoreWriter.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: tessivar_oldstore PATH\n";
        return 2;
    }
    const auto written = tessivar::test::writeOldStore(QString::fromLocal8Bit(argv[1]),
                                                       tessivar::test::exampleOldStore());
    if (!written) {
        QTextStream(stderr) << written.errorMessage() << '\n';
        return 1;
    }
    return 0;
}
