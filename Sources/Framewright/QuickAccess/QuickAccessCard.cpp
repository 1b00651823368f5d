/*
 * Holds one capture's picture, record, size and passing states, and tells the views of changes by
 * signals. Most setters return early when the value is the same, while setImage and setStatus
 * signal each time. Having a duration is what makes a card a recording, and the caption, the badge
 * and releaseImage depend on it.
 */
#include "Framewright/QuickAccess/QuickAccessCard.h"

#include "FramewrightCore/Library/LibraryFormat.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

// An item with an invalid date counts like no item here: the card is dated now.
QuickAccessCard::QuickAccessCard(const QImage &image, const std::optional<LibraryItem> &item, const QSizeF &pointSize,
    const std::optional<QString> &status, QObject *parent)
    : QObject(parent)
    , m_image(image)
    , m_item(item)
    , m_pointSize(pointSize)
    , m_createdAt(item && item->createdAt.isValid() ? item->createdAt : QDateTime::currentDateTime())
    , m_status(status)
{ }

QuickAccessCard::QuickAccessCard(const LibraryItem &recording, const QImage &firstFrame, double duration,
    const std::optional<QString> &status, QObject *parent)
    : QObject(parent)
    , m_image(firstFrame)
    , m_item(recording)
    , m_pointSize(firstFrame.size())
    , m_createdAt(recording.createdAt.isValid() ? recording.createdAt : QDateTime::currentDateTime())
    , m_duration(duration)
    , m_status(status)
{ }

void QuickAccessCard::setImage(const QImage &image)
{
    m_image = image;
    Q_EMIT imageChanged();
}

void QuickAccessCard::releaseImage()
{
    // Only a screenshot with a library item can be read again, so other cards keep their picture.
    if (m_item && !isRecording())
        m_image = QImage();
}

void QuickAccessCard::setPointSize(const QSizeF &size)
{
    if (size == m_pointSize)
        return;
    m_pointSize = size;
    Q_EMIT pointSizeChanged();
}

void QuickAccessCard::setEditing(bool editing)
{
    if (editing == m_isEditing)
        return;
    m_isEditing = editing;
    Q_EMIT editingChanged(editing);
}

void QuickAccessCard::setStatus(const std::optional<QString> &status)
{
    // Every status set restarts the notice, the same text included.
    m_status = status;
    Q_EMIT statusChanged();
}

void QuickAccessCard::setTick(std::optional<QuickAccessAction> tick)
{
    if (tick == m_tick)
        return;
    m_tick = tick;
    Q_EMIT tickChanged();
}

void QuickAccessCard::setSearching(bool searching)
{
    if (searching == m_isSearching)
        return;
    m_isSearching = searching;
    Q_EMIT searchingChanged(searching);
}

void QuickAccessCard::setHighlight(double strength)
{
    // A NaN or infinite strength becomes 0. NaN must not be stored: it never equals itself, so the
    // check below would signal every time.
    strength = std::clamp(std::isfinite(strength) ? strength : 0.0, 0.0, 1.0);
    if (strength == m_highlight)
        return;
    m_highlight = strength;
    Q_EMIT highlightChanged(strength);
}

QString QuickAccessCard::caption() const
{
    const QString time = QLocale().toString(m_createdAt.time(), QLocale::ShortFormat);
    if (m_duration)
        return LibraryFormat::duration(*m_duration) + QStringLiteral(" · ") + time;
    // std::round rounds halves away from zero.
    const auto whole = [](double v) { return QString::number(static_cast<long long>(std::round(v))); };
    return whole(m_pointSize.width()) + QStringLiteral(" × ") + whole(m_pointSize.height()) + QStringLiteral(" · ")
        + time;
}

std::optional<QString> QuickAccessCard::badge() const
{
    if (!m_duration)
        return std::nullopt;
    const QString length = LibraryFormat::duration(*m_duration);
    if (m_item && m_item->kind == LibraryMediaKind::gif)
        return QStringLiteral("GIF · ") + length;
    return length;
}

// Keeps the pixels per point of the old capture. A picture 2560 pixels wide shown at 1280 points
// has scale 2, so an edit of 1600 × 1000 pixels becomes 800 × 500 points.
void QuickAccessCard::takeEdit(const LibraryItem &item, const QImage &image)
{
    if (!holdsImage()) {
        const double points = pointSize().width();
        // The old record's width stands in for the released picture, so it must be read before
        // setItem replaces the record.
        const std::optional<qint64> pixels = m_item ? m_item->pixelWidth : std::nullopt;
        if (pixels && *pixels > 0 && points > 1) {
            const double scale = double(*pixels) / points;
            setPointSize(QSizeF(image.width() / scale, image.height() / scale));
        }
        setItem(item);
        return;
    }
    const double points = pointSize().width();
    // Taken from the old picture, so it must come before setImage. A width of 1 point or less is
    // divided as 1, which avoids a division by zero.
    const double scale = m_image.width() / (points > 1 ? points : 1.0);
    if (scale > 0)
        setPointSize(QSizeF(image.width() / scale, image.height() / scale));
    setItem(item);
    // Comes last, so views told by imageChanged find the new record and size already in place.
    setImage(image);
}
