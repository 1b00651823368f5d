#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// The web search engines a capture can be searched with.
enum class ScreenshotSearchProvider { google, duckDuckGo, bing };

namespace ScreenshotSearchProviders {

// The preferences key under which the raw value of the chosen engine is stored.
inline const QString defaultsKey = QStringLiteral("screenshotSearchProvider");

const QList<ScreenshotSearchProvider> &allCases();
QString rawValue(ScreenshotSearchProvider provider);
std::optional<ScreenshotSearchProvider> fromRawValue(const QString &raw); // exact, case-sensitive
QString title(ScreenshotSearchProvider provider);
QString host(ScreenshotSearchProvider provider);
QString resultPath(ScreenshotSearchProvider provider);

// The chosen engine in the complete preferences view: google when the value is absent, not text or
// not one of the raw values.
ScreenshotSearchProvider stored(const QVariantMap &preferences);

} // namespace ScreenshotSearchProviders
