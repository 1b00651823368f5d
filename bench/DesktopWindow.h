#pragma once

// A window showing a picture of a desktop over the whole screen, so that every tool captures (and
// encodes) the same ordinary desktop content.

#include <QImage>
#include <QPainter>
#include <QRasterWindow>

class DesktopWindow : public QRasterWindow
{
public:
    explicit DesktopWindow(QImage picture, Qt::WindowFlags flags = Qt::Window) : m_picture(std::move(picture))
    {
        setFlags(flags);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, m_picture);
    }

private:
    QImage m_picture;
};
