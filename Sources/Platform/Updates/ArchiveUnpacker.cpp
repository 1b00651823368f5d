#include "Platform/Updates/ArchiveUnpacker.h"

#include "Platform/Updates/ArchiveLibrary.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <climits>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace ArchiveUnpacker {
namespace {

using Reader = std::unique_ptr<archive, decltype(&archive_read_free)>;
using Writer = std::unique_ptr<archive, decltype(&archive_write_free)>;

QString errorOf(archive *a)
{
    const char *text = archive_error_string(a);
    return text ? QString::fromUtf8(text) : QStringLiteral("unknown archive error");
}

// The member's name made relative and clean, or empty when it is not acceptable.
QString cleanName(const char *raw)
{
    if (!raw || !*raw)
        return {};
    QString name = QString::fromUtf8(raw);
    if (name.startsWith(u'/') || name.contains(QChar(0)))
        return {};
    const QStringList parts = name.split(u'/', Qt::SkipEmptyParts);
    QStringList kept;
    for (const QString &part : parts) {
        if (part == u"..")
            return {};
        if (part != u".")
            kept.append(part);
    }
    return kept.join(u'/');
}

// Whether the link at `name` (relative to `root`) stays inside the tree, judged as the system would
// follow it: each component is looked up in the tree as written so far, and a link met on the way is
// followed by its own target. A link's text alone says nothing: with "d" pointing at ".", "d/d/../.."
// climbs two levels above the tree although it looks like one level inside it. Components that do
// not exist yet are taken by name, so a tree whose later members turn them into links is judged again
// once it is complete.
bool linkStaysInside(const QString &root, const QString &name)
{
    constexpr int maximumHops = 40; // the kernel's own limit on links in one lookup
    QStringList reached = name.split(u'/', Qt::SkipEmptyParts);
    reached.removeLast(); // the link's own folder
    QStringList pending { name.section(u'/', -1) };
    int hops = 0;
    while (!pending.isEmpty()) {
        const QString part = pending.takeFirst();
        if (part.isEmpty() || part == u".")
            continue;
        if (part == u"..") {
            if (reached.isEmpty())
                return false;
            reached.removeLast();
            continue;
        }
        reached.append(part);
        const QByteArray path = QFile::encodeName(root + u'/' + reached.join(u'/'));
        struct stat status
        {
        };
        if (::lstat(path.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
            continue;
        if (++hops > maximumHops)
            return false;
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlink(path.constData(), target.data(), size_t(target.size()));
        if (length <= 0 || length >= target.size())
            return false;
        target.truncate(length);
        if (target.startsWith('/'))
            return false;
        reached.removeLast();
        pending = QFile::decodeName(target).split(u'/') + pending;
    }
    return true;
}

// Every link of the finished tree, judged against the whole tree: a link made early may pass through a
// name that a later member turned into a link.
QString linkLeavingTheTree(const QString &root)
{
    QDirIterator links(
        root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (links.hasNext()) {
        const QString path = links.next();
        if (links.fileInfo().isSymLink() && !linkStaysInside(root, QDir(root).relativeFilePath(path)))
            return QDir(root).relativeFilePath(path);
    }
    return {};
}

QString copyData(archive *from, archive *to, qint64 &written, qint64 limit)
{
    const void *block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        const int status = archive_read_data_block(from, &block, &size, &offset);
        if (status == ARCHIVE_EOF)
            return {};
        if (status != ARCHIVE_OK)
            return errorOf(from);
        written += qint64(size);
        if (written > limit)
            return QStringLiteral("the archive unpacks to more than allowed");
        if (archive_write_data_block(to, block, size, offset) != ARCHIVE_OK)
            return errorOf(to);
    }
}

} // namespace

QString unpack(const QString &archivePath, const QString &destination, const Limits &limits)
{
    // libarchive's own checks look at links along the whole path, so the destination is given without any.
    const QString root = QFileInfo(destination).canonicalFilePath();
    if (root.isEmpty())
        return QStringLiteral("the unpacking folder is missing");
    if (QString reason; !archiveLibrary().load(&reason))
        return reason;

    Reader reader(archive_read_new(), &archive_read_free);
    Writer writer(archive_write_disk_new(), &archive_write_free);
    if (!reader || !writer)
        return QStringLiteral("out of memory");
    // Only filters that libarchive runs itself: some others start outside programs.
    archive_read_support_format_tar(reader.get());
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_filter_xz(reader.get());
    archive_read_support_filter_zstd(reader.get());
    archive_write_disk_set_options(writer.get(),
        ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT
            | ARCHIVE_EXTRACT_NO_OVERWRITE);

    if (archive_read_open_filename(reader.get(), QFile::encodeName(archivePath).constData(), 64 * 1024) != ARCHIVE_OK)
        return errorOf(reader.get());

    qint64 declared = 0;
    qint64 written = 0;
    int members = 0;
    archive_entry *entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK)
            return errorOf(reader.get());
        const char *rawName = archive_entry_pathname(entry);
        const QString name = cleanName(rawName);
        const QString shown = QString::fromUtf8(rawName ? rawName : "");
        if (name.isEmpty()) {
            if (rawName && QDir::cleanPath(QString::fromUtf8(rawName)) == u".")
                continue; // the tree's own top folder
            return QStringLiteral("unsafe member name \"%1\"").arg(shown);
        }
        if (++members > limits.members)
            return QStringLiteral("the archive has too many members");
        if (archive_entry_hardlink(entry))
            return QStringLiteral("hard link \"%1\" refused").arg(shown);
        const auto type = archive_entry_filetype(entry);
        if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
            return QStringLiteral("special file \"%1\" refused").arg(shown);
        const auto permissions = archive_entry_perm(entry);
        if (permissions & (S_ISUID | S_ISGID))
            return QStringLiteral("set-id member \"%1\" refused").arg(shown);
        if (type == AE_IFLNK) {
            const char *target = archive_entry_symlink(entry);
            if (!target || !*target || *target == '/')
                return QStringLiteral("link \"%1\" leaves the tree").arg(shown);
        }
        // Nobody else may change the installed program.
        archive_entry_set_perm(entry, permissions & 0755);
        declared += std::max<la_int64_t>(0, archive_entry_size(entry));
        if (declared > limits.totalBytes)
            return QStringLiteral("the archive unpacks to more than allowed");

        archive_entry_set_pathname(entry, QFile::encodeName(root + u'/' + name).constData());
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK)
            return errorOf(writer.get());
        if (type == AE_IFREG) {
            const QString copied = copyData(reader.get(), writer.get(), written, limits.totalBytes);
            if (!copied.isEmpty())
                return copied;
        }
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
            return errorOf(writer.get());
        // Judged once written, through the links already made; a link whose folder is itself a link
        // is never written, libarchive refuses that.
        if (type == AE_IFLNK && !linkStaysInside(root, name))
            return QStringLiteral("link \"%1\" leaves the tree").arg(shown);
    }
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        return errorOf(writer.get());
    if (const QString leaving = linkLeavingTheTree(root); !leaving.isEmpty())
        return QStringLiteral("link \"%1\" leaves the tree").arg(leaving);

    struct stat program
    {
    };
    const QByteArray programPath = QFile::encodeName(root + QStringLiteral("/bin/lumatrope"));
    if (::lstat(programPath.constData(), &program) != 0 || !S_ISREG(program.st_mode) || !(program.st_mode & S_IXUSR))
        return QStringLiteral("the archive holds no executable bin/lumatrope");
    return {};
}

} // namespace ArchiveUnpacker
