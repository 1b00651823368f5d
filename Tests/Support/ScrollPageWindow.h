#pragma once

// A window whose page really scrolls under the wheel, between a header and a footer that stay put:
// a scrolling capture of it gives back `expected()`, pixel for pixel. Header-only so that the
// benchmark can use it too.

#include "Support/SyntheticScrollPage.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>

class ScrollPageWindow : public QWidget
{
public:
    struct Layout
    {
        int width = 320;
        int headerHeight = 40;
        int viewportHeight = 280;
        int footerHeight = 30;
        int pageHeight = 1300;
    };

    explicit ScrollPageWindow(const Layout &layout)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
        , header(band(layout.width, layout.headerHeight, 31))
        , footer(band(layout.width, layout.footerHeight, 32))
        , page(SyntheticScroll::Page(layout.width, layout.pageHeight, 9)
                   .rows(0, layout.pageHeight)
                   .convertToFormat(QImage::Format_RGB32))
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(picture(header));
        area = new QScrollArea;
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setWidget(picture(page));
        area->setFixedSize(layout.width, layout.viewportHeight);
        column->addWidget(area);
        column->addWidget(picture(footer));
        setFixedSize(layout.width, layout.headerHeight + layout.viewportHeight + layout.footerHeight);
    }

    // The header, the whole page and the footer, one above the other.
    QImage expected() const
    {
        QImage all(page.width(), header.height() + page.height() + footer.height(), QImage::Format_RGB32);
        QPainter painter(&all);
        painter.drawImage(0, 0, header);
        painter.drawImage(0, header.height(), page);
        painter.drawImage(0, header.height() + page.height(), footer);
        return all;
    }

    // What the window shows once it has painted the page where its bar stands.
    QImage view() const
    {
        QImage shown(page.width(), height(), QImage::Format_RGB32);
        QPainter painter(&shown);
        painter.drawImage(0, 0, header);
        painter.drawImage(0, header.height(), page.copy(0, bar()->value(), page.width(), area->height()));
        painter.drawImage(0, header.height() + area->height(), footer);
        return shown;
    }

    QScrollBar *bar() const { return area->verticalScrollBar(); }

    const QImage header;
    const QImage footer;
    const QImage page;
    QScrollArea *area = nullptr;

private:
    static QImage band(int width, int height, quint64 seed)
    {
        const SyntheticScroll::Section section = SyntheticScroll::textSection(width, 0, height, seed, true);
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            SyntheticScroll::renderSectionRow(section, width, y, reinterpret_cast<QRgb *>(image.scanLine(y)));
        return image;
    }

    static QLabel *picture(const QImage &image)
    {
        auto *label = new QLabel;
        label->setPixmap(QPixmap::fromImage(image));
        label->setFixedSize(image.size());
        label->setContentsMargins(0, 0, 0, 0);
        return label;
    }
};
