/*
 * Shows a ring over a target widget while the controller reports a search for that target's
 * capture. The controller's signals lead to refresh, which compares the answer with m_active and
 * either jumps to the end state or starts one 300 ms fade, while the event filter keeps the ring's
 * geometry in step with the target. The opacity effect holds the ring's current strength, which
 * each new fade starts from.
 */
#include "Framewright/Search/SearchGlow.h"

#include "Framewright/Design/Intelligence.h"
#include "Framewright/Design/Motion.h"
#include "Framewright/Services/ScreenshotSearchController.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

SearchGlow::SearchGlow(QWidget *target, const GlassShape &shape, std::function<std::optional<QUuid>()> sourceID,
    qreal lineWidth, ScreenshotSearchController &search, qreal outset)
    : QWidget(target->parentWidget() ? target->parentWidget() : target)
    , m_target(target)
    , m_sourceID(std::move(sourceID))
    , m_search(search)
    , m_outset(int(std::round(outset)))
    , m_reduceMotion(&Motion::reduceMotion)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_ring = new IntelligenceRing(shape, lineWidth, true, this);
    layout->addWidget(m_ring);
    m_opacity = new QGraphicsOpacityEffect(m_ring);
    m_opacity->setOpacity(0);
    m_ring->setGraphicsEffect(m_opacity);
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(300);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_fade, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { m_opacity->setOpacity(value.toReal()); });
    // m_active is read when the fade ends, so a fade out hides the widget and a fade in leaves it
    // shown.
    connect(m_fade, &QVariantAnimation::finished, this, [this] { setVisible(m_active); });
    hide();

    target->installEventFilter(this);
    connect(&m_search, &ScreenshotSearchController::searchingChanged, this, &SearchGlow::refresh);
    connect(&m_search, &ScreenshotSearchController::stateChanged, this, &SearchGlow::refresh);
    follow();
    refresh();
}

qreal SearchGlow::ringOpacity() const
{
    return isVisible() ? m_opacity->opacity() : 0.0;
}

void SearchGlow::setReduceMotionSource(std::function<bool()> source)
{
    m_reduceMotion = source;
    m_ring->setReduceMotionSource(std::move(source));
}

bool SearchGlow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_target) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            follow();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SearchGlow::follow()
{
    if (!m_target)
        return;
    // geometry() is in the parent's coordinates; a target without a parent holds the ring itself,
    // so its own rect applies.
    const QRect frame = m_target == parentWidget() ? m_target->rect() : m_target->geometry();
    // With an outset of 3, a 100 × 60 target at (10, 10) gives 106 × 66 at (7, 7).
    setGeometry(frame.adjusted(-m_outset, -m_outset, m_outset, m_outset));
    raise();
}

void SearchGlow::refresh()
{
    // The id is asked for at each refresh and not kept, as the target may by then stand for
    // another capture.
    const bool active = m_search.isSearching(m_sourceID ? m_sourceID() : std::nullopt);
    // The signals also come for other captures; returning here keeps them from restarting a
    // running fade.
    if (active == m_active)
        return;
    m_active = active;
    m_fade->stop();
    const qreal target = active ? 1.0 : 0.0;
    if (m_reduceMotion()) {
        m_opacity->setOpacity(target);
        setVisible(active);
        return;
    }
    follow();
    show();
    // A search that ends while the ring is at 0.4 fades from 0.4 to 0, without a jump.
    m_fade->setStartValue(m_opacity->opacity());
    m_fade->setEndValue(target);
    m_fade->start();
}
