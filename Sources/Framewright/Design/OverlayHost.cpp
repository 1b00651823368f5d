#include "Framewright/Design/OverlayHost.h"

#include <QEvent>
#include <QVBoxLayout>
#include <QWindow>

OverlayHost::OverlayHost(QWidget *content, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content)
        layout->addWidget(content);
}

void OverlayHost::setPassesMouseThrough(bool passes)
{
    m_passesMouseThrough = passes;
    apply();
}

bool OverlayHost::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        apply();
    return QWidget::event(event);
}

void OverlayHost::apply()
{
    setAttribute(Qt::WA_TransparentForMouseEvents, m_passesMouseThrough);
    QWidget *top = window();
    if (top == this || !top->windowHandle())
        return;
    // The whole window lets input through only when this host is all of it.
    const bool fillsWindow = mapTo(top, QPoint(0, 0)) == QPoint(0, 0) && size() == top->size();
    if (fillsWindow)
        top->windowHandle()->setFlag(Qt::WindowTransparentForInput, m_passesMouseThrough);
}
