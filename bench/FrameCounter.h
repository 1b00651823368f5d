#pragma once

// A window that draws its frame number as 16 black and white blocks at its top left many times a
// frame, beside a bar sweeping across so that the encoder has motion to code. Every number that
// reaches a movie is a frame captured on time; a late grab filled with a repeat is not. Shared by the
// recording benchmarks.

#include <QPainter>
#include <QRasterWindow>
#include <QTimer>

class FrameCounter : public QRasterWindow
{
public:
    static constexpr int block = 60;
    // Where the blocks lie, from the window's top left.
    static constexpr QRect blocks() { return QRect(0, 0, 4 * block, 4 * block); }

    // The number a grey frame shows; `stride` is the width of a row of the frame.
    static int read(const uchar *grey, int stride)
    {
        int number = 0;
        for (int bit = 0; bit < 16; ++bit) {
            if (grey[((bit / 4) * block + block / 2) * stride + (bit % 4) * block + block / 2] > 128)
                number |= 1 << bit;
        }
        return number;
    }

    FrameCounter(const QRect &geometry, int tickMilliseconds, Qt::WindowFlags extraFlags = {})
    {
        setFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | extraFlags);
        setGeometry(geometry);
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(tickMilliseconds);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            ++m_number;
            update(blocks());
            update(band(m_number - 1).united(band(m_number)));
        });
        m_tick.start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintFrame(painter);
    }
    void paintFrame(QPainter &painter) const
    {
        painter.fillRect(QRect(QPoint(0, 0), size()), QColor(40, 60, 90));
        painter.fillRect(band(m_number), QColor(220, 140, 40));
        for (int bit = 0; bit < 16; ++bit)
            painter.fillRect(
                (bit % 4) * block, (bit / 4) * block, block, block, (m_number >> bit) & 1 ? Qt::white : Qt::black);
    }

private:
    QRect band(int number) const { return QRect((number * 6) % width(), 300, 320, 600); }

    QTimer m_tick;
    int m_number = 0;
};
