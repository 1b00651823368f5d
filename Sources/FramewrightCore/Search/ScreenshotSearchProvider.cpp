/*
 * Maps each search engine to its stored text, its display title and the host and path of its
 * results page. Reading goes the other way by trying the raw value of each listed engine, so
 * rawValue is the single source for both directions. stored falls back to Google whenever the
 * preference cannot be read.
 */
#include "FramewrightCore/Search/ScreenshotSearchProvider.h"

namespace ScreenshotSearchProviders {

const QList<ScreenshotSearchProvider> &allCases()
{
    // fromRawValue searches this list, so an engine left out of it could be written to the
    // preferences but not read back.
    static const QList<ScreenshotSearchProvider> cases { ScreenshotSearchProvider::google,
        ScreenshotSearchProvider::duckDuckGo, ScreenshotSearchProvider::bing };
    return cases;
}

QString rawValue(ScreenshotSearchProvider provider)
{
    // Without a default case, compilers can warn when a new engine is not handled. A value outside
    // the enum would reach Q_UNREACHABLE, which is undefined behaviour.
    switch (provider) {
    case ScreenshotSearchProvider::google:
        return QStringLiteral("google");
    case ScreenshotSearchProvider::duckDuckGo:
        return QStringLiteral("duckDuckGo");
    case ScreenshotSearchProvider::bing:
        return QStringLiteral("bing");
    }
    Q_UNREACHABLE();
}

std::optional<ScreenshotSearchProvider> fromRawValue(const QString &raw)
{
    for (ScreenshotSearchProvider provider : allCases()) {
        if (rawValue(provider) == raw)
            return provider;
    }
    return std::nullopt;
}

QString title(ScreenshotSearchProvider provider)
{
    switch (provider) {
    case ScreenshotSearchProvider::google:
        return QStringLiteral("Google");
    case ScreenshotSearchProvider::duckDuckGo:
        return QStringLiteral("DuckDuckGo");
    case ScreenshotSearchProvider::bing:
        return QStringLiteral("Bing");
    }
    Q_UNREACHABLE();
}

QString host(ScreenshotSearchProvider provider)
{
    switch (provider) {
    case ScreenshotSearchProvider::google:
        return QStringLiteral("www.google.com");
    case ScreenshotSearchProvider::duckDuckGo:
        return QStringLiteral("duckduckgo.com");
    case ScreenshotSearchProvider::bing:
        return QStringLiteral("www.bing.com");
    }
    Q_UNREACHABLE();
}

QString resultPath(ScreenshotSearchProvider provider)
{
    // An engine added later gets "/search" here without any compiler warning, unlike in the
    // switches above.
    return provider == ScreenshotSearchProvider::duckDuckGo ? QStringLiteral("/") : QStringLiteral("/search");
}

ScreenshotSearchProvider stored(const QVariantMap &preferences)
{
    const QVariant value = preferences.value(defaultsKey);
    // An absent key gives an invalid QVariant, which fails this test as well. Testing the type
    // first keeps a number from being converted to text.
    if (value.typeId() != QMetaType::QString)
        return ScreenshotSearchProvider::google;
    return fromRawValue(value.toString()).value_or(ScreenshotSearchProvider::google);
}

} // namespace ScreenshotSearchProviders
