#include "Platform/Windows/EwmhRules.h"

namespace EwmhRules {

bool isApplicationWindow(const QList<QByteArray> &types)
{
    static const QByteArray prefix("_NET_WM_WINDOW_TYPE_");
    static const QList<QByteArray> capturable { "NORMAL", "DIALOG", "UTILITY", "SPLASH" };
    static const QList<QByteArray> others { "DESKTOP", "DOCK", "TOOLBAR", "MENU", "DROPDOWN_MENU", "POPUP_MENU",
        "TOOLTIP", "NOTIFICATION", "COMBO", "DND" };
    for (const QByteArray &type : types) {
        if (!type.startsWith(prefix))
            continue;
        const QByteArray name = type.mid(prefix.size());
        if (capturable.contains(name))
            return true;
        if (others.contains(name))
            return false;
    }
    return true;
}

std::optional<int> layer(const QList<QByteArray> &types, const QList<QByteArray> &states)
{
    // The first type the window names that we know decides, as the hint lists them by preference.
    for (const QByteArray &type : types) {
        if (type == "_NET_WM_WINDOW_TYPE_DESKTOP")
            return std::nullopt;
        if (type == "_NET_WM_WINDOW_TYPE_DOCK")
            return 20;
        if (type == "_NET_WM_WINDOW_TYPE_NOTIFICATION" || type == "_NET_WM_WINDOW_TYPE_TOOLTIP"
            || type == "_NET_WM_WINDOW_TYPE_POPUP_MENU" || type == "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"
            || type == "_NET_WM_WINDOW_TYPE_COMBO" || type == "_NET_WM_WINDOW_TYPE_DND")
            return 101;
        if (type == "_NET_WM_WINDOW_TYPE_UTILITY" || type == "_NET_WM_WINDOW_TYPE_TOOLBAR"
            || type == "_NET_WM_WINDOW_TYPE_MENU")
            return 3;
        if (type == "_NET_WM_WINDOW_TYPE_NORMAL" || type == "_NET_WM_WINDOW_TYPE_DIALOG"
            || type == "_NET_WM_WINDOW_TYPE_SPLASH")
            break;
    }
    if (states.contains("_NET_WM_STATE_ABOVE"))
        return 3;
    if (states.contains("_NET_WM_STATE_BELOW"))
        return -1;
    return 0;
}

QRect frame(const QRect &client, const QList<quint32> &extents)
{
    if (extents.size() != 4)
        return client;
    // Absurd extents come from broken clients; a frame is never thousands of pixels wide.
    for (const quint32 e : extents) {
        if (e > 10000)
            return client;
    }
    return client.adjusted(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
}

std::pair<QString, QString> wmClass(const QByteArray &value)
{
    const QList<QByteArray> parts = value.split('\0');
    const QString instance = parts.size() > 0 ? QString::fromLocal8Bit(parts[0]) : QString();
    const QString className = parts.size() > 1 ? QString::fromLocal8Bit(parts[1]) : QString();
    return { instance, className };
}

double opacity(std::optional<quint32> value)
{
    if (!value)
        return 1.0;
    return double(*value) / double(0xffffffffu);
}

QString title(const std::optional<QByteArray> &netWmName, const std::optional<QByteArray> &wmName, bool wmNameIsUtf8)
{
    if (netWmName)
        return QString::fromUtf8(*netWmName);
    if (wmName)
        return wmNameIsUtf8 ? QString::fromUtf8(*wmName) : QString::fromLatin1(*wmName);
    return QString();
}

QImage icon(const std::vector<quint32> &value, int side)
{
    // Broken clients send absurd sizes: a side over 1024 pixels is taken as the end of the list.
    constexpr quint32 largest = 1024;
    std::size_t best = value.size();
    quint32 bestWidth = 0;
    quint32 bestHeight = 0;
    for (std::size_t at = 0; at + 2 <= value.size();) {
        const quint32 width = value[at];
        const quint32 height = value[at + 1];
        if (width == 0 || height == 0 || width > largest || height > largest)
            break;
        const std::size_t pixels = std::size_t(width) * height;
        if (value.size() - at - 2 < pixels)
            break;
        const auto better = [&] {
            if (best == value.size())
                return true;
            const bool large = int(width) >= side;
            const bool bestLarge = int(bestWidth) >= side;
            if (large != bestLarge)
                return large;
            return large ? width < bestWidth : width > bestWidth;
        };
        if (better()) {
            best = at;
            bestWidth = width;
            bestHeight = height;
        }
        at += 2 + pixels;
    }
    if (best == value.size())
        return QImage();
    QImage image(int(bestWidth), int(bestHeight), QImage::Format_ARGB32);
    for (quint32 y = 0; y < bestHeight; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(int(y)));
        for (quint32 x = 0; x < bestWidth; ++x)
            line[x] = QRgb(value[best + 2 + std::size_t(y) * bestWidth + x]);
    }
    return image;
}

} // namespace EwmhRules
