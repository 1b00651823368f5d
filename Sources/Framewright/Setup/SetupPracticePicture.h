#pragma once

#include <QImage>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class FirstFrameReader;

// How the setup window's practice card gets its picture: the middle of the user's own desktop
// picture, at the size the desktop shows it, cut to the card's proportions.
namespace SetupPracticePicture {

// The card, in points.
inline constexpr QSizeF cardSize { 496, 170 };
// The sample selection drawn on the card, in the card's points.
inline constexpr QRectF practiceArea { 48, 22, 280, 106 };

// Folders whose files are never read for the card: the home folder's Desktop, Documents, Downloads
// and Library/Mobile Documents, then the removable-media roots. Each ends in a slash.
QStringList protectedPrefixes(const QString &homePath);
// Whether the file lies outside every protected folder once its links are resolved.
bool readsWithoutPrompt(const QString &path, const QString &homePath);

// The desktop's own picture: the GNOME background setting (the dark variant in the dark
// appearance) when the desktop has one; empty otherwise. Runs a short program: not on the GUI thread.
QString desktopPicture(bool dark);
// The first of the system's stock backgrounds that exists, or empty.
QString systemPicture(const std::function<bool(const QString &)> &exists);

// The piece of a decoded picture of imageSize pixels that shows the card's middle while the picture
// fills a screen of screenSize points at the given scale. Nothing when any size or the scale is not
// positive: the fill factor would divide by zero.
std::optional<QRect> cut(const QSizeF &screenSize, qreal scale, const QSize &imageSize);

// Whether the file is read as a movie (by its lower-cased extension).
bool isMovie(const QString &path);

// Decodes the file bounded to the screen's larger side in pixels (a movie through its first frame)
// and cuts the card's piece; a null image on every failure. Thread-safe.
QImage crop(const QString &path, const QSizeF &screenSize, qreal scale, FirstFrameReader &movies);

} // namespace SetupPracticePicture
