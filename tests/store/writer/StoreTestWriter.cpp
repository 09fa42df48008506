// A second process for the store tests: opens a store of the test schema and saves batches
// of rows, printing "open" once and "saved <batch>" after each save returned. The tests
// kill it at random moments or open the same file beside it.
//
// Usage: store_test_writer <file> <first batch> <batches, 0: until killed> [pause ms]

#include "../TestSchema.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

using namespace tessivar;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: store_test_writer <file> <first> <batches> [pause ms]\n");
        return 2;
    }
    const qint64 first = args.at(2).toLongLong();
    const qint64 batches = args.at(3).toLongLong();
    const int pauseMs = args.size() > 4 ? args.at(4).toInt() : 0;
    auto store = Store::open(args.at(1), test::storeTestSchema());
    if (!store) {
        std::fprintf(stdout, "error %s\n", qPrintable(store.errorMessage()));
        return 1;
    }
    std::fprintf(stdout, "open\n");
    std::fflush(stdout);
    for (qint64 batch = first; batches == 0 || batch < first + batches; ++batch) {
        ObjectContext context(*store);
        // Several rows with blobs that span pages: an interrupted save leaves a journal.
        for (int row = 0; row < test::WriterRowsPerBatch; ++row) {
            ManagedObject *p = context.insertObject(QStringLiteral("Parent"));
            p->setValue(QStringLiteral("name"),
                        QStringLiteral("batch %1 row %2").arg(batch).arg(row));
            p->setValue(QStringLiteral("count"), batch);
            p->setValue(QStringLiteral("blob"), QByteArray(16000, char('a' + batch % 26)));
        }
        if (Status s = context.save(); !s) {
            std::fprintf(stdout, "error %s\n", qPrintable(s.errorMessage()));
            return 1;
        }
        std::fprintf(stdout, "saved %lld\n", static_cast<long long>(batch));
        std::fflush(stdout);
        if (pauseMs > 0)
            QThread::msleep(pauseMs);
    }
    return 0;
}
