#include "Framewright/Setup/SetupPracticePicture.h"

#include "Platform/Media/FirstFrameReader.h"
#include "Platform/Media/MediaReader.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace SetupPracticePicture {
namespace {

// Larger than any screen; keeps a nonsensical scale from asking the decoder for an absurd size.
constexpr qreal largestDecodedSide = 16384;
constexpr int settingTimeoutMs = 2000;

QString resolved(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

QString backgroundSetting(const QString &gsettings, const QString &key)
{
    QProcess process;
    process.start(gsettings, { QStringLiteral("get"), QStringLiteral("org.gnome.desktop.background"), key });
    if (!process.waitForFinished(settingTimeoutMs)) {
        process.kill();
        process.waitForFinished(settingTimeoutMs);
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    // GVariant text: a quoted string.
    QString value = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))
        value = value.mid(1, value.size() - 2);
    const QUrl url(value);
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

} // namespace

QStringList protectedPrefixes(const QString &homePath)
{
    const QString home = resolved(homePath);
    QStringList prefixes;
    for (const char *folder : { "Desktop", "Documents", "Downloads", "Library/Mobile Documents" })
        prefixes.append(home + QLatin1Char('/') + QLatin1String(folder) + QLatin1Char('/'));
    prefixes.append({ QStringLiteral("/media/"), QStringLiteral("/run/media/"), QStringLiteral("/mnt/") });
    return prefixes;
}

bool readsWithoutPrompt(const QString &path, const QString &homePath)
{
    const QString file = resolved(path);
    const QStringList prefixes = protectedPrefixes(homePath);
    return std::none_of(
        prefixes.begin(), prefixes.end(), [&file](const QString &prefix) { return file.startsWith(prefix); });
}

QString desktopPicture(bool dark)
{
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty())
        return {};
    if (dark) {
        const QString picture = backgroundSetting(gsettings, QStringLiteral("picture-uri-dark"));
        if (!picture.isEmpty())
            return picture;
    }
    return backgroundSetting(gsettings, QStringLiteral("picture-uri"));
}

QString systemPicture(const std::function<bool(const QString &)> &exists)
{
    for (const char *candidate : { "/usr/share/images/desktop-base/desktop-background",
             "/usr/share/desktop-base/active-theme/wallpaper/contents/images/1920x1080.svg" }) {
        const QString path = QString::fromLatin1(candidate);
        if (exists(path))
            return path;
    }
    return {};
}

std::optional<QRect> cut(const QSizeF &screenSize, qreal scale, const QSize &imageSize)
{
    const qreal width = screenSize.width();
    const qreal height = screenSize.height();
    const qreal imageWidth = imageSize.width();
    const qreal imageHeight = imageSize.height();
    const auto usable = [](qreal value) { return std::isfinite(value) && value > 0; };
    if (!usable(width) || !usable(height) || !usable(scale) || !usable(imageWidth) || !usable(imageHeight))
        return std::nullopt;
    // The factor by which the picture is scaled when it fills the screen without distortion.
    const qreal fill = std::max(scale * width / imageWidth, scale * height / imageHeight);
    if (!usable(fill))
        return std::nullopt;
    const qreal cutWidth = std::min(scale * cardSize.width() / fill, imageWidth);
    const qreal cutHeight = std::min(scale * cardSize.height() / fill, imageHeight);
    const qreal x = (imageWidth - cutWidth) / 2;
    const qreal y = (imageHeight - cutHeight) / 2;
    // Integral: the origin rounds down, the far edges round up.
    const int left = int(std::floor(x));
    const int top = int(std::floor(y));
    const int right = int(std::ceil(x + cutWidth));
    const int bottom = int(std::ceil(y + cutHeight));
    if (right <= left || bottom <= top)
        return std::nullopt;
    return QRect(left, top, right - left, bottom - top);
}

bool isMovie(const QString &path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    return extension == QLatin1String("mov") || extension == QLatin1String("mp4");
}

QImage crop(const QString &path, const QSizeF &screenSize, qreal scale, FirstFrameReader &movies)
{
    const qreal larger = scale * std::max(screenSize.width(), screenSize.height());
    if (!std::isfinite(larger) || larger < 1)
        return {};
    const int maxPixelSize = int(std::ceil(std::min(larger, largestDecodedSide)));

    QImage image;
    if (isMovie(path)) {
        image = movies.firstFrame(path, maxPixelSize);
    } else {
        // A picture of the user's: the one bounded reader, which turns it and reduces it while decoding.
        image = MediaReader::readImage(path, maxPixelSize);
    }
    if (image.isNull())
        return {};
    const std::optional<QRect> piece = cut(screenSize, scale, image.size());
    if (!piece)
        return {};
    return image.copy(*piece);
}

} // namespace SetupPracticePicture
