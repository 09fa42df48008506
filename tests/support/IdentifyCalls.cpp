// identify-calls: a stand-in identification program for the tests. Given call-measurement
// tables as the call finder writes them (as arguments, or one a line in the file after
// "--file-list"), it writes a result file beside each: one group per species chosen from
// the calls' mean end frequency ("Efreq"), with a probability that grows with the number of
// calls, then an unlikely second candidate; the abbreviations are those of the initial
// species list. A table without calls gets a result naming no species.
// IDENTIFY_CALLS_MODE=fail makes it fail, =hang makes it wait forever, =early makes it
// return at once and leave the writing to a copy of itself that goes on in the background;
// IDENTIFY_CALLS_DELAY_MS waits before each file.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <cstdio>

namespace {

QStringList tablesFrom(const QStringList &args)
{
    if (args.size() == 2 && args.first() == QStringLiteral("--file-list")) {
        QFile list(args.at(1));
        if (!list.open(QIODevice::ReadOnly))
            return {};
        QStringList tables;
        for (const QByteArray &line : list.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                tables << QString::fromUtf8(line);
        return tables;
    }
    return args;
}

// "name\tpreName\tpreProb\tabbrev\tprob..." for the calls of one table.
QByteArray identify(const QString &table, bool *ok)
{
    QFile file(table);
    *ok = file.open(QIODevice::ReadOnly);
    if (!*ok)
        return {};
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.isEmpty())
        return {};
    const QList<QByteArray> header = lines.first().trimmed().split('\t');
    const qsizetype column = header.indexOf("Efreq");
    int calls = 0;
    double sum = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Empty cells are cells too: strip only the line end.
        QByteArray line = lines.at(i);
        if (line.endsWith('\r'))
            line.chop(1);
        const QList<QByteArray> cells = line.split('\t');
        if (column < 0 || cells.size() <= column)
            continue;
        // The table's numbers follow the user's locale: a decimal comma is a point here.
        bool number = false;
        const double value = QByteArray(cells.at(column)).replace(',', '.').toDouble(&number);
        if (!number)
            continue;
        sum += value;
        ++calls;
    }
    QByteArray out = QFileInfo(table).completeBaseName().toUtf8();
    if (calls == 0)
        return out;
    const double prob = qMin(0.99, 0.5 + 0.05 * calls);
    const QByteArray p = QByteArray::number(prob, 'f', 2);
    if (sum / calls > 35.0)
        out += "\tPipistrellus pipistrellus\t" + p + "\tPpip\t" + p;
    else
        out += "\tNyctalus noctula\t" + p + "\tNnoc\t" + p;
    // A second, unlikely candidate, as real programs list several.
    out += "\tMyotis daubentonii\t0.05\tMdau\t0.01\n";
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray mode = qgetenv("IDENTIFY_CALLS_MODE");
    if (mode == "fail") {
        std::fputs("identify-calls: no licence for this computer\n", stderr);
        return 3;
    }
    if (mode == "hang") {
        for (;;)
            QThread::sleep(1);
    }
    if (mode == "early") {
        // Like a program that hands the work to a background service and returns.
        QProcess writer;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("IDENTIFY_CALLS_MODE"));
        if (!environment.contains(QStringLiteral("IDENTIFY_CALLS_DELAY_MS")))
            environment.insert(QStringLiteral("IDENTIFY_CALLS_DELAY_MS"), QStringLiteral("300"));
        writer.setProcessEnvironment(environment);
        writer.setProgram(QCoreApplication::applicationFilePath());
        writer.setArguments(app.arguments().mid(1));
        return writer.startDetached() ? 0 : 1;
    }
    const int delayMs = qEnvironmentVariableIntValue("IDENTIFY_CALLS_DELAY_MS");
    int failures = 0;
    for (const QString &table : tablesFrom(app.arguments().mid(1))) {
        if (delayMs > 0)
            QThread::msleep(delayMs);
        bool ok = false;
        const QByteArray result = identify(table, &ok);
        const QFileInfo info(table);
        QFile out(info.dir().filePath(info.completeBaseName() + QStringLiteral(".res")));
        if (!ok || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || out.write(result) != result.size()) {
            std::fprintf(stderr, "identify-calls: cannot identify %s\n", qPrintable(table));
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
