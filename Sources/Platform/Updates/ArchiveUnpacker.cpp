#include "Platform/Updates/ArchiveUnpacker.h"

#include "Platform/Updates/ArchiveLibrary.h"

#include <QDir>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <sys/stat.h>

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

// Whether a link at `name` pointing to `target` stays inside the tree, judged by the names alone (the
// links already written stay inside too, so resolving them cannot leave either).
bool linkStaysInside(const QString &name, const char *rawTarget)
{
    if (!rawTarget || !*rawTarget)
        return false;
    const QString target = QString::fromUtf8(rawTarget);
    if (target.startsWith(u'/'))
        return false;
    const QString folder = QFileInfo(name).path();
    const QString resolved = QDir::cleanPath((folder == u"." ? QString() : folder + u'/') + target);
    return resolved != u".." && !resolved.startsWith(QStringLiteral("../")) && !resolved.startsWith(u'/');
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
        if (type == AE_IFLNK && !linkStaysInside(name, archive_entry_symlink(entry)))
            return QStringLiteral("link \"%1\" leaves the tree").arg(shown);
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
    }
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        return errorOf(writer.get());

    struct stat program
    {
    };
    const QByteArray programPath = QFile::encodeName(root + QStringLiteral("/bin/lumatrope"));
    if (::lstat(programPath.constData(), &program) != 0 || !S_ISREG(program.st_mode) || !(program.st_mode & S_IXUSR))
        return QStringLiteral("the archive holds no executable bin/lumatrope");
    return {};
}

} // namespace ArchiveUnpacker
