#include "platform/FileNameSearch.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace tessivar {

namespace {

constexpr int MaxUnreadableNamed = 100;

// Mount tables write space, tab, newline and backslash as octal escapes ("\040").
QString unescapeMountField(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(code));
                i += 3;
                continue;
            }
        }
        out.append(field.at(i));
    }
    return QFile::decodeName(out);
}

bool isInside(const QString &path, const QString &folder)
{
    if (folder == QLatin1String("/"))
        return true;
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

struct Walk {
    std::string name;
    FileNameSearch::Target target;
    std::set<std::string> skip;
    const CancellationToken &token;
    std::set<std::string> folders;
    QStringList unreadable;
    int unreadableCount = 0;
};

// Depth-first over one root, with an explicit stack so that deep trees cannot exhaust the
// thread's stack.
void walkRoot(const std::string &root, Walk &walk)
{
    std::vector<std::string> stack{root};
    while (!stack.empty()) {
        if (walk.token.isCancelled())
            return;
        const std::string folder = std::move(stack.back());
        stack.pop_back();
        DIR *dir = opendir(folder.c_str());
        if (!dir) {
            ++walk.unreadableCount;
            if (walk.unreadable.size() < MaxUnreadableNamed)
                walk.unreadable << QFile::decodeName(QByteArray::fromStdString(folder));
            continue;
        }
        const int fd = dirfd(dir);
        while (const dirent *entry = readdir(dir)) {
            const char *entryName = entry->d_name;
            if (entryName[0] == '.'
                && (entryName[1] == '\0' || (entryName[1] == '.' && entryName[2] == '\0')))
                continue;
            unsigned char type = entry->d_type;
            if (type == DT_UNKNOWN) {
                struct stat st;
                if (fstatat(fd, entryName, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
            }
            if (type == DT_LNK)
                continue;
            const bool isFolder = type == DT_DIR;
            std::string path = folder == "/" ? "/" + std::string(entryName)
                                             : folder + '/' + entryName;
            if (walk.name == entryName) {
                if (isFolder && walk.target == FileNameSearch::Target::Folder)
                    walk.folders.insert(path);
                else if (!isFolder && walk.target == FileNameSearch::Target::File)
                    walk.folders.insert(folder);
            }
            if (isFolder && entryName[0] != '.' && !walk.skip.count(path))
                stack.push_back(std::move(path));
        }
        closedir(dir);
    }
}

} // namespace

FileNameSearch::Scope FileNameSearch::scopeFromPreference(qint64 searchScope)
{
    switch (searchScope) {
    case 0: return Scope::Local;
    case 1: return Scope::Network;
    default: return Scope::Both;
    }
}

QList<FileNameSearch::Mount> FileNameSearch::readMountTable(const QString &path)
{
    QList<Mount> mounts;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return mounts;
    // /proc files report no size; read until the end.
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3)
            continue;
        mounts << Mount{unescapeMountField(fields.at(0)), unescapeMountField(fields.at(1)),
                        QString::fromLatin1(fields.at(2))};
    }
    return mounts;
}

bool FileNameSearch::isNetworkMount(const Mount &mount)
{
    static const QStringList types{QStringLiteral("nfs"),   QStringLiteral("nfs4"),
                                   QStringLiteral("cifs"),  QStringLiteral("smb3"),
                                   QStringLiteral("smbfs"), QStringLiteral("sshfs"),
                                   QStringLiteral("fuse.sshfs")};
    return types.contains(mount.type);
}

bool FileNameSearch::isLocalDisk(const Mount &mount)
{
    if (!mount.device.startsWith(QLatin1String("/dev/")) || isNetworkMount(mount))
        return false;
    const QString point = QDir::cleanPath(mount.mountPoint);
    if (point == QLatin1String("/"))
        return false;
    // The system's own file systems are no place for recordings; removable disks under
    // /run/media are.
    static const QStringList system{
        QStringLiteral("/boot"), QStringLiteral("/efi"),  QStringLiteral("/usr"),
        QStringLiteral("/var"),  QStringLiteral("/opt"),  QStringLiteral("/srv"),
        QStringLiteral("/tmp"),  QStringLiteral("/proc"), QStringLiteral("/sys"),
        QStringLiteral("/dev"),  QStringLiteral("/snap"), QStringLiteral("/home"),
        QStringLiteral("/root")};
    if (isInside(point, QStringLiteral("/run")))
        return isInside(point, QStringLiteral("/run/media"));
    return std::none_of(system.cbegin(), system.cend(),
                        [&point](const QString &folder) { return isInside(point, folder); });
}

FileNameSearch::Roots FileNameSearch::rootsForScope(Scope scope, const QList<Mount> &mounts,
                                                    const QString &home)
{
    const bool local = scope != Scope::Network;
    const bool network = scope != Scope::Local;
    QStringList candidates;
    if (local && !home.isEmpty())
        candidates << QDir::cleanPath(home);
    Roots roots;
    for (const Mount &mount : mounts) {
        const QString point = QDir::cleanPath(mount.mountPoint);
        if ((local && isLocalDisk(mount)) || (network && isNetworkMount(mount)))
            candidates << point;
        else if (point != QLatin1String("/"))
            roots.skip << point;
    }
    candidates.removeDuplicates();
    std::sort(candidates.begin(), candidates.end());
    for (const QString &candidate : std::as_const(candidates)) {
        const bool nested = std::any_of(
            roots.search.cbegin(), roots.search.cend(),
            [&candidate](const QString &root) { return isInside(candidate, root); });
        if (!nested)
            roots.search << candidate;
    }
    // A share mounted again below a root is walked with that root, not skipped.
    roots.skip.removeIf([&candidates](const QString &point) { return candidates.contains(point); });
    roots.skip.removeDuplicates();
    return roots;
}

FileNameSearch::Hits FileNameSearch::search(const QString &name, Target target,
                                            const Roots &roots, const CancellationToken &token)
{
    Hits hits;
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return hits;
    Walk walk{QFile::encodeName(name).toStdString(), target, {}, token, {}, {}, 0};
    for (const QString &point : roots.skip)
        walk.skip.insert(QFile::encodeName(point).toStdString());
    for (const QString &root : roots.search) {
        walkRoot(QFile::encodeName(QDir::cleanPath(root)).toStdString(), walk);
        if (token.isCancelled())
            break;
    }
    for (const std::string &folder : walk.folders)
        hits.folders << QFile::decodeName(QByteArray::fromStdString(folder));
    // Byte order and text order may differ for names beyond ASCII.
    std::sort(hits.folders.begin(), hits.folders.end());
    hits.folders.removeDuplicates();
    hits.unreadable = walk.unreadable;
    hits.unreadableCount = walk.unreadableCount;
    hits.cancelled = token.isCancelled();
    return hits;
}

FileNameSearch::FileNameSearch(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<tessivar::FileNameSearch::Hits>();
}

FileNameSearch::~FileNameSearch()
{
    stopWorker();
}

void FileNameSearch::start(const QString &name, Target target, Scope scope)
{
    start(name, target, rootsForScope(scope, readMountTable(), QDir::homePath()));
}

void FileNameSearch::start(const QString &name, Target target, const Roots &roots)
{
    stopWorker();
    const quint64 generation = ++m_generation;
    m_cancel = std::make_unique<CancellationSource>();
    const CancellationToken token = m_cancel->token();
    QPointer<FileNameSearch> self(this);
    m_worker = QThread::create([self, generation, name, target, roots, token] {
        Hits hits = search(name, target, roots, token);
        // Posted to this object: dropped with it should it go first (it waits for us).
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation, hits = std::move(hits)] {
                if (self && generation == self->m_generation)
                    Q_EMIT self->finished(hits);
            },
            Qt::QueuedConnection);
    });
    m_worker->start();
}

void FileNameSearch::cancel()
{
    if (m_cancel)
        m_cancel->cancel();
}

bool FileNameSearch::isRunning() const
{
    return m_worker && m_worker->isRunning();
}

void FileNameSearch::stopWorker()
{
    if (!m_worker)
        return;
    cancel();
    m_worker->wait();
    delete m_worker;
    m_worker = nullptr;
}

} // namespace tessivar
