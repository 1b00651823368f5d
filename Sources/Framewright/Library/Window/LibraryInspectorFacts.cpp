/*
 * Turns library items and their measured media info into the short texts and rows that the
 * inspector shows, and holds the layout table for its stack of pictures. The functions keep no
 * state besides constant tables, and the inspector calls them anew on each build. Facts that are
 * not known are left out of the text, so the same calls serve before and after the info or the
 * total size has loaded.
 */
#include "Framewright/Library/Window/LibraryInspectorFacts.h"

#include "FramewrightCore/Library/LibraryFilter.h"
#include "FramewrightCore/Library/LibraryFormat.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSizeF>

namespace LibraryInspectorFacts {

bool isLongText(const QString &text)
{
    // Exactly 360 characters still count as short by length; the line count below then decides.
    if (text.size() > 360)
        return true;
    static const QRegularExpression breaks(
        QStringLiteral("[\\x{000A}\\x{000B}\\x{000C}\\x{000D}\\x{0085}\\x{2028}\\x{2029}]"));
    // Empty parts are skipped, so blank lines do not count and a CR LF pair counts as one break:
    // "a", a blank line and "b" make two lines.
    return text.split(breaks, Qt::SkipEmptyParts).size() > shortLines;
}

// Decimal units in the system's number format: 1500000 bytes give "1.5 MB" in an English locale.
QString fileSize(qint64 bytes)
{
    return QLocale::system().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

// Up to 90 characters pass unchanged. From 91 on, 89 are kept and the ellipsis makes the result 90
// long.
QString shortened(const QString &summary)
{
    if (summary.size() < 91)
        return summary;
    return summary.left(89) + QStringLiteral("…");
}

QList<Row> detailRows(const LibraryItem &item, const QString &nameStem, const std::optional<LibraryMediaInfo> &info)
{
    QList<Row> rows;
    rows.append({ QStringLiteral("Name"), nameStem });
    // The measured size wins over the one in the record, which serves until the info arrives or
    // when it has no usable size. With neither, the row is left out.
    if (info && info->pixelSize && !info->pixelSize->isEmpty())
        rows.append({ QStringLiteral("Pixels"), LibraryFormat::pixels(QSizeF(*info->pixelSize)) });
    else if (item.pixelWidth && item.pixelHeight && *item.pixelWidth >= 1 && *item.pixelHeight >= 1)
        rows.append({ QStringLiteral("Pixels"),
            LibraryFormat::pixels(QSizeF(double(*item.pixelWidth), double(*item.pixelHeight))) });
    QStringList format;
    const QString extension = QFileInfo(item.fileName).suffix().toUpper();
    if (!extension.isEmpty())
        format.append(extension);
    // The extension stands alone until the size is known: first "PNG", later "PNG · 1.5 MB".
    if (info && info->fileSize)
        format.append(fileSize(*info->fileSize));
    if (!format.isEmpty())
        rows.append({ QStringLiteral("Format"), format.join(QStringLiteral(" · ")) });
    if (item.kind != LibraryMediaKind::image) {
        const std::optional<double> duration = info && info->duration ? info->duration : item.duration;
        if (duration)
            rows.append({ QStringLiteral("Duration"), LibraryFormat::duration(*duration) });
    }
    if (const std::optional<QString> source = LibraryItems::sourceTitle(item))
        rows.append({ QStringLiteral("Source"), *source });
    if (item.app)
        rows.append({ QStringLiteral("From"), shortened(item.app->summary()) });
    return rows;
}

QString kinds(const QList<LibraryItem> &items)
{
    struct Kind
    {
        LibraryFilter filter;
        QString one;
        QString more;
    };
    static const QList<Kind> table {
        { LibraryFilter::screenshots, QStringLiteral("screenshot"), QStringLiteral("screenshots") },
        { LibraryFilter::scrolling, QStringLiteral("scrolling"), QStringLiteral("scrolling") },
        { LibraryFilter::recordings, QStringLiteral("recording"), QStringLiteral("recordings") },
        { LibraryFilter::gifs, QStringLiteral("GIF"), QStringLiteral("GIFs") },
    };
    QStringList parts;
    for (const Kind &kind : table) {
        // Kinds with no match are left out and the order is the table's: two screenshots and a GIF
        // give "2 screenshots, 1 GIF".
        const auto n = std::count_if(items.cbegin(), items.cend(),
            [&kind](const LibraryItem &item) { return LibraryFilters::passes(kind.filter, item); });
        if (n > 0)
            parts.append(QStringLiteral("%1 %2").arg(n).arg(n == 1 ? kind.one : kind.more));
    }
    return parts.join(QStringLiteral(", "));
}

QString formats(const QList<LibraryItem> &items, const std::optional<qint64> &totalSize)
{
    QStringList extensions;
    for (const LibraryItem &item : items) {
        const QString extension = QFileInfo(item.fileName).suffix().toUpper();
        // Compared in upper case and kept in order of first appearance: a.png, b.PNG and c.mp4
        // give "PNG, MP4".
        if (!extensions.contains(extension))
            extensions.append(extension);
    }
    QString text = extensions.join(QStringLiteral(", "));
    if (totalSize)
        text += QStringLiteral(" · ") + fileSize(*totalSize) + QStringLiteral(" in total");
    return text;
}

QList<Row> multiRows(const QList<LibraryItem> &items, const std::optional<qint64> &totalSize)
{
    return { { QStringLiteral("Kinds"), kinds(items) }, { QStringLiteral("Format"), formats(items, totalSize) } };
}

// The first place is the front of the stack, since the inspector paints the list backwards. The
// table is static, so the returned reference stays valid.
const QList<FanPosition> &fan()
{
    // Turned about their centres; positive angles turn counter-clockwise as the pictures were drawn.
    static const QList<FanPosition> table { { 0, 0, 0, 140, 120 }, { 4, 12, -2, 140, 100 }, { -5, -12, 6, 140, 100 } };
    return table;
}

} // namespace LibraryInspectorFacts
