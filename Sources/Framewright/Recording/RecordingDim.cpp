#include "Framewright/Recording/RecordingDim.h"

#include "Framewright/Design/Motion.h"
#include "Framewright/Design/Theme.h"
#include "Platform/X11/Windows/FloatingWindowHints.h"
#include "Platform/X11/Windows/WindowStacking.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>

DimView::DimView(const QRect &hole, QSize size, QWidget *parent) : QWidget(parent), m_hole(hole)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(size);
}

void DimView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setClipRegion(QRegion(rect()) - QRegion(m_hole));
    painter.fillRect(rect(), Theme::dim());
}

QRect RecordingDim::hole(const QRect &area, const QRect &screen)
{
    return area.translated(-screen.topLeft());
}

std::unique_ptr<RecordingDim> RecordingDim::make(const QRect &area)
{
    if (!FloatingWindowHints::compositorRunning())
        return nullptr;
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen->geometry().intersects(area))
            return std::unique_ptr<RecordingDim>(new RecordingDim(area, screen->geometry()));
    }
    return nullptr;
}

RecordingDim::RecordingDim(const QRect &area, const QRect &screen)
{
    const QRect cut = hole(area, screen);
    m_window = new DimView(cut, screen.size());
    // Qt gives a window that is transparent for input an empty input shape.
    m_window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint
        | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus
        | Qt::NoDropShadowWindowHint);
    m_window->setObjectName(QStringLiteral("RecordingDim"));
    m_window->setWindowTitle(QStringLiteral("Lumatrope Recording Dim"));
    m_window->setGeometry(screen);
    m_window->setMask(QRegion(QRect(QPoint(0, 0), screen.size())) - QRegion(cut));
    const bool reduce = Motion::reduceMotion();
    m_window->setWindowOpacity(reduce ? 1.0 : 0.0);
    m_window->show();
    if (!reduce) {
        auto *fade = new QPropertyAnimation(m_window, "windowOpacity", m_window);
        fade->setDuration(200);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void RecordingDim::keepBelow(QWidget *controls)
{
    if (!m_window || !controls || !controls->isVisible() || !m_window->windowHandle())
        return;
    WindowStacking::placeBelow(quint32(m_window->winId()), quint32(controls->winId()));
}

RecordingDim::~RecordingDim()
{
    delete m_window.data();
}
