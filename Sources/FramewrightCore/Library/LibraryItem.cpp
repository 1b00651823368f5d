#include "FramewrightCore/Library/LibraryItem.h"

namespace {

template<typename T> bool sameOptional(const std::optional<T> &a, const std::optional<T> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || *a == *b;
}

} // namespace

namespace LibraryMediaKinds {

const QList<LibraryMediaKind> &allCases()
{
    static const QList<LibraryMediaKind> cases { LibraryMediaKind::image, LibraryMediaKind::movie,
        LibraryMediaKind::gif };
    return cases;
}

QString rawValue(LibraryMediaKind kind)
{
    switch (kind) {
    case LibraryMediaKind::image:
        return QStringLiteral("image");
    case LibraryMediaKind::movie:
        return QStringLiteral("movie");
    case LibraryMediaKind::gif:
        return QStringLiteral("gif");
    }
    Q_UNREACHABLE();
}

std::optional<LibraryMediaKind> fromRawValue(QStringView raw)
{
    for (LibraryMediaKind kind : allCases()) {
        if (raw == rawValue(kind))
            return kind;
    }
    return std::nullopt;
}

} // namespace LibraryMediaKinds

namespace LibraryCaptureSources {

const QList<LibraryCaptureSource> &allCases()
{
    static const QList<LibraryCaptureSource> cases {
        LibraryCaptureSource::area,
        LibraryCaptureSource::window,
        LibraryCaptureSource::fullscreen,
        LibraryCaptureSource::scrolling,
        LibraryCaptureSource::text,
        LibraryCaptureSource::pin,
        LibraryCaptureSource::timer,
        LibraryCaptureSource::clipboard,
        LibraryCaptureSource::file,
        LibraryCaptureSource::recording,
    };
    return cases;
}

QString rawValue(LibraryCaptureSource source)
{
    switch (source) {
    case LibraryCaptureSource::area:
        return QStringLiteral("area");
    case LibraryCaptureSource::window:
        return QStringLiteral("window");
    case LibraryCaptureSource::fullscreen:
        return QStringLiteral("fullscreen");
    case LibraryCaptureSource::scrolling:
        return QStringLiteral("scrolling");
    case LibraryCaptureSource::text:
        return QStringLiteral("text");
    case LibraryCaptureSource::pin:
        return QStringLiteral("pin");
    case LibraryCaptureSource::timer:
        return QStringLiteral("timer");
    case LibraryCaptureSource::clipboard:
        return QStringLiteral("clipboard");
    case LibraryCaptureSource::file:
        return QStringLiteral("file");
    case LibraryCaptureSource::recording:
        return QStringLiteral("recording");
    }
    Q_UNREACHABLE();
}

std::optional<LibraryCaptureSource> fromRawValue(QStringView raw)
{
    for (LibraryCaptureSource source : allCases()) {
        if (raw == rawValue(source))
            return source;
    }
    return std::nullopt;
}

} // namespace LibraryCaptureSources

LibraryItem::LibraryItem(const QUuid &id, LibraryMediaKind kind, const QString &fileName, const QDateTime &createdAt,
    std::optional<qint64> pixelWidth, std::optional<qint64> pixelHeight, std::optional<double> duration,
    const std::optional<QString> &ocrText, std::optional<LibraryCaptureSource> source,
    const std::optional<CaptureApp> &app, const std::optional<QString> &note,
    const std::optional<CaptureFileName> &captureFileName)
    : id(id)
    , kind(kind)
    , fileName(fileName)
    , createdAt(createdAt)
    , pixelWidth(pixelWidth)
    , pixelHeight(pixelHeight)
    , duration(duration)
    , ocrText(ocrText)
    , source(source)
    , app(app)
    , captureFileName(captureFileName)
    , note(note)
{ }

bool operator==(const LibraryItem &a, const LibraryItem &b)
{
    return a.id == b.id && a.kind == b.kind && a.fileName == b.fileName && a.createdAt == b.createdAt
        && sameOptional(a.pixelWidth, b.pixelWidth) && sameOptional(a.pixelHeight, b.pixelHeight)
        && sameOptional(a.duration, b.duration) && sameOptional(a.ocrText, b.ocrText)
        && sameOptional(a.source, b.source) && sameOptional(a.app, b.app)
        && sameOptional(a.captureFileName, b.captureFileName) && sameOptional(a.note, b.note);
}
