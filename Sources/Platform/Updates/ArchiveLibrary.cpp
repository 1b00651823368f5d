#include "Platform/Updates/ArchiveLibrary.h"

#include <archive.h>
#include <archive_entry.h>

static_assert(ARCHIVE_VERSION_NUMBER / 1000000 == 3, "libarchive 3 is the one whose file name ends in .13");

LateLibrary &archiveLibrary()
{
    static LateLibrary library(QStringLiteral("libarchive"), { QByteArrayLiteral("libarchive.so.13") });
    return library;
}

// The functions the program calls, forwarded to the loaded library. Hidden: nothing loaded later may
// bind to these instead of libarchive's own.
#pragma GCC visibility push(hidden)

extern "C" struct archive *archive_read_new(void)
{
    FW_LATE_FORWARD(archiveLibrary(), archive_read_new);
}

extern "C" int archive_read_free(struct archive *reader)
{
    FW_LATE_FORWARD(archiveLibrary(), archive_read_free, reader);
}

extern "C" int archive_read_support_format_tar(struct archive *reader)
{
    FW_LATE_FORWARD(archiveLibrary(), archive_read_support_format_tar, reader);
}

extern "C" int archive_read_support_filter_gzip(struct archive *reader)
{
    FW_LATE_FORWARD(archiveLibrary(), archive_read_support_filter_gzip, reader);
}

extern "C" int archive_read_support_filter_xz(struct archive *reader)
{
    FW_LATE_FORWARD(archiveLibrary(), archive_read_support_filter_xz, reader);
}

extern "C" int archive_read_support_filter_zstd(struct archive *reader)
{
    FW_LATE_FORWARD(archiveLibrary(), archive_read_support_filter_zstd, reader);
}

extern "C" int archive_read_open_filename(struct archive *reader, const char *fileName, size_t blockSize)
{
    FW_LATE_FORWARD(archiveLibrary(), archive_read_open_filename, reader, fileName, blockSize);
}

extern "C" int archive_read_next_header(struct archive *reader, struct archive_entry **entry)
{
    FW_LATE_FORWARD(archiveLibrary(), archive_read_next_header, reader, entry);
}

extern "C" int archive_read_data_block(struct archive *reader, const void **block, size_t *size, la_int64_t *offset)
{
    FW_LATE_FORWARD(archiveLibrary(), archive_read_data_block, reader, block, size, offset);
}

extern "C" const char *archive_error_string(struct archive *archive)
{
    FW_LATE_FORWARD(archiveLibrary(), archive_error_string, archive);
}

extern "C" struct archive *archive_write_disk_new(void)
{
    FW_LATE_FORWARD(archiveLibrary(), archive_write_disk_new);
}

extern "C" int archive_write_free(struct archive *writer)
{
    FW_LATE_FORWARD(archiveLibrary(), archive_write_free, writer);
}

extern "C" int archive_write_disk_set_options(struct archive *writer, int flags)
{
    FW_LATE_FORWARD(archiveLibrary(), archive_write_disk_set_options, writer, flags);
}

extern "C" int archive_write_header(struct archive *writer, struct archive_entry *entry)
{
    FW_LATE_FORWARD(archiveLibrary(), archive_write_header, writer, entry);
}

extern "C" la_ssize_t archive_write_data_block(
    struct archive *writer, const void *block, size_t size, la_int64_t offset)
{
    FW_LATE_FORWARD(archiveLibrary(), archive_write_data_block, writer, block, size, offset);
}

extern "C" int archive_write_finish_entry(struct archive *writer)
{
    FW_LATE_FORWARD(archiveLibrary(), archive_write_finish_entry, writer);
}

extern "C" int archive_write_close(struct archive *writer)
{
    FW_LATE_FORWARD(archiveLibrary(), archive_write_close, writer);
}

extern "C" const char *archive_entry_pathname(struct archive_entry *entry)
{
    FW_LATE_FORWARD(archiveLibrary(), archive_entry_pathname, entry);
}

extern "C" void archive_entry_set_pathname(struct archive_entry *entry, const char *pathName)
{
    FW_LATE_FORWARD(archiveLibrary(), archive_entry_set_pathname, entry, pathName);
}

extern "C" const char *archive_entry_hardlink(struct archive_entry *entry)
{
    FW_LATE_FORWARD(archiveLibrary(), archive_entry_hardlink, entry);
}

extern "C" const char *archive_entry_symlink(struct archive_entry *entry)
{
    FW_LATE_FORWARD(archiveLibrary(), archive_entry_symlink, entry);
}

extern "C" __LA_MODE_T archive_entry_filetype(struct archive_entry *entry)
{
    FW_LATE_FORWARD(archiveLibrary(), archive_entry_filetype, entry);
}

extern "C" __LA_MODE_T archive_entry_perm(struct archive_entry *entry)
{
    FW_LATE_FORWARD(archiveLibrary(), archive_entry_perm, entry);
}

extern "C" void archive_entry_set_perm(struct archive_entry *entry, __LA_MODE_T permissions)
{
    FW_LATE_FORWARD(archiveLibrary(), archive_entry_set_perm, entry, permissions);
}

extern "C" la_int64_t archive_entry_size(struct archive_entry *entry)
{
    FW_LATE_FORWARD(archiveLibrary(), archive_entry_size, entry);
}

#pragma GCC visibility pop
