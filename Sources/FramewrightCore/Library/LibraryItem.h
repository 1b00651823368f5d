#pragma once

#include "FramewrightCore/Library/CaptureApp.h"
#include "FramewrightCore/Naming/CaptureFileName.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// What kind of file a library record stands for. Stored as its raw value.
enum class LibraryMediaKind { image, movie, gif };

namespace LibraryMediaKinds {

const QList<LibraryMediaKind> &allCases();
QString rawValue(LibraryMediaKind kind);
std::optional<LibraryMediaKind> fromRawValue(QStringView raw); // exact, case-sensitive

} // namespace LibraryMediaKinds

// How a capture entered the library. Stored as its raw value (the case name).
enum class LibraryCaptureSource { area, window, fullscreen, scrolling, text, pin, timer, clipboard, file, recording };

namespace LibraryCaptureSources {

const QList<LibraryCaptureSource> &allCases();
QString rawValue(LibraryCaptureSource source);
std::optional<LibraryCaptureSource> fromRawValue(QStringView raw); // exact, case-sensitive

} // namespace LibraryCaptureSources

// The record of one capture in the library: a screenshot, a movie or an animated GIF. Only the
// library history store creates, changes and removes records; everyone else holds copies and refers
// to a record by its id.
struct LibraryItem
{
    QUuid id; // identity for the record's whole life; never changed
    LibraryMediaKind kind = LibraryMediaKind::image; // never changed after the record is added
    QString fileName; // "<revision folder>/<file name>" inside the media folder; new at every revision
    QDateTime createdAt; // when the capture was taken; the library's sort key; never changed
    std::optional<qint64> pixelWidth; // pictures the store writes itself
    std::optional<qint64> pixelHeight;
    std::optional<double> duration; // seconds, for movies and GIFs; kept when present
    std::optional<QString> ocrText; // absent: not read yet; empty: read, nothing found
    std::optional<LibraryCaptureSource> source;
    std::optional<CaptureApp> app;
    std::optional<CaptureFileName> captureFileName;
    std::optional<QString> note; // trimmed and not empty when present

    LibraryItem() = default;
    LibraryItem(const QUuid &id, LibraryMediaKind kind, const QString &fileName, const QDateTime &createdAt,
        std::optional<qint64> pixelWidth = std::nullopt, std::optional<qint64> pixelHeight = std::nullopt,
        std::optional<double> duration = std::nullopt, const std::optional<QString> &ocrText = std::nullopt,
        std::optional<LibraryCaptureSource> source = std::nullopt, const std::optional<CaptureApp> &app = std::nullopt,
        const std::optional<QString> &note = std::nullopt,
        const std::optional<CaptureFileName> &captureFileName = std::nullopt);

    // An image whose text has not been read yet.
    bool awaitsText() const { return kind == LibraryMediaKind::image && !ocrText.has_value(); }

    // All twelve fields equal; dates compared exactly.
    friend bool operator==(const LibraryItem &a, const LibraryItem &b);
};
