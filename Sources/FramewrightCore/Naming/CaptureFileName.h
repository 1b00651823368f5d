#pragma once

#include "FramewrightCore/Library/CaptureApp.h"

#include <QDateTime>
#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>

// The human name of a capture: a stem without extension and how it came about. Every file of the
// capture is named from it (in the library's media folder, on export, on drags and pastes). It does
// not make names unique; whoever writes the file keeps names apart.
struct CaptureFileName
{
    enum class Origin {
        date, // the product name and the capture's date and time
        automatic, // a title the program found, then the date and time
        manual, // typed by the user
    };

    QString stem;
    Origin origin = Origin::date;

    CaptureFileName() = default;
    CaptureFileName(const QString &stem, Origin origin) : stem(stem), origin(origin) { }

    friend bool operator==(const CaptureFileName &, const CaptureFileName &) = default;

    static QString originRawValue(Origin origin);
    static std::optional<Origin> originFromRawValue(QStringView raw); // exact, case-sensitive

    // The preference that asks for captures to be named by content; an absent key means false.
    static constexpr QLatin1String automaticTitlesKey { "nameCapturesByContent" };

    // "2024-11-05 at 14.03.09": 22 characters, in the given zone, whatever the user's locale.
    static QString timestamp(const QDateTime &at, const QTimeZone &timeZone);

    // "<title or Lumatrope> <timestamp>", origin automatic when the cleaned title was used.
    static CaptureFileName dated(const QDateTime &at, const std::optional<QString> &title, const QTimeZone &timeZone);

    // Makes any text safe as a file-name stem: forbidden characters and controls become spaces,
    // whitespace runs collapse, at most `limit` characters and 200 UTF-8 bytes, no dots or spaces at
    // the ends. None when nothing is left.
    static std::optional<QString> cleanedStem(const QString &text, qsizetype limit);

    // A window title, recognised line or application name made fit for a name: cleaned to 60
    // characters, 8 words and 150 bytes, at least 3 letters, not a generic title such as "Untitled".
    static std::optional<QString> cleanedTitle(const std::optional<QString> &text);

    // The captured window's title without a trailing " - <application name>" (and the other separators).
    static std::optional<QString> windowTitle(const std::optional<CaptureApp> &app);

    // The title for naming by content: the window title, else the first usable recognised line,
    // else the application's name.
    static std::optional<QString> automaticTitle(
        const std::optional<CaptureApp> &app, const QStringList &recognizedLines);

    // An automatic name with its found title replaced by the product name; other names unchanged.
    CaptureFileName withoutAutomaticTitle() const;

    // "<cleaned stem>.<extension lower-cased, ASCII letters and digits only, or dat>".
    QString fileName(const QString &extension) const;
};
