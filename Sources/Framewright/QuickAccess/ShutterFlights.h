#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <functional>

class CapturePlatform;
class NoticeClock;
class ShutterFlight;

// The shutter flights of the quick-access stack: flies a fresh capture's picture into the place of its
// card, says when the card lands, and keeps the windows of flights that have flown for the next ones.
// Every delay runs on the given clock. GUI thread only.
class ShutterFlights : public QObject
{
    Q_OBJECT

public:
    // How long the windows of flights are kept for the next flights once they have flown, and how
    // many: captures in quick succession have a flight in the air as the next one takes off.
    static constexpr double spareSeconds = 5;
    static constexpr int sparesKept = 2;

    // Without a platform the flights keep their timeline but fly in no window (tests).
    ShutterFlights(NoticeClock &clock, CapturePlatform *platform, QObject *parent = nullptr);
    ~ShutterFlights() override;

    // Flies the picture from `from` to `to` (Qt's desktop coordinates); `landed` runs once, when the
    // card is to come, even if these flights have gone by then.
    void fly(const QImage &image, const QRectF &from, const QRectF &to, std::function<void()> landed);

    // The flights under way.
    int inFlight() const { return m_inFlight; }
    // The kept windows, hidden, oldest first.
    QList<ShutterFlight *> spares() const;

private:
    void keepSpare(ShutterFlight *window);

    NoticeClock &m_clock;
    CapturePlatform *m_platform;
    int m_inFlight = 0;
    QList<QPointer<ShutterFlight>> m_spares;
    quint64 m_spareRemoval = 0;
};
