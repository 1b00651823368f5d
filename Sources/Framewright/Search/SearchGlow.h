#pragma once

#include "Framewright/Design/Glass.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class IntelligenceRing;
class QGraphicsOpacityEffect;
class QVariantAnimation;
class ScreenshotSearchController;

// The turning ring over the thumbnail of a capture that is being searched on the web; nothing at
// other times. It lies over `target` (reaching `outset` points beyond it on every side) as a sibling
// in the target's parent, follows its geometry, and lets every click through to it.
class SearchGlow : public QWidget
{
    Q_OBJECT

public:
    SearchGlow(QWidget *target, const GlassShape &shape, std::function<std::optional<QUuid>()> sourceID,
        qreal lineWidth, ScreenshotSearchController &search, qreal outset = 3);

    bool isActive() const { return m_active; }
    // The ring's opacity now: 0 when not searching, 1 once it has faded in.
    qreal ringOpacity() const;
    IntelligenceRing *ring() const { return m_ring; }

    void setReduceMotionSource(std::function<bool()> source);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();
    void refresh();

    QPointer<QWidget> m_target;
    std::function<std::optional<QUuid>()> m_sourceID;
    ScreenshotSearchController &m_search;
    int m_outset;
    IntelligenceRing *m_ring = nullptr;
    QGraphicsOpacityEffect *m_opacity = nullptr;
    QVariantAnimation *m_fade = nullptr;
    std::function<bool()> m_reduceMotion;
    bool m_active = false;
};
