#pragma once

#include "FramewrightCore/Layout/QuickAccessControls.h"

#include <QPainterPath>
#include <QString>
#include <QWidget>

#include <optional>

// The fine light edge of a card and of the capture preview, inside the shape's border.
namespace QuickAccessRim {
void paint(QPainter &painter, const QPainterPath &shape);
}

// A status line with a tick before it (the card's notice and its caption pill).
class NoticeLabel : public QWidget
{
    Q_OBJECT

public:
    NoticeLabel(const QString &text, qreal size, QWidget *parent = nullptr);
    QString text() const { return m_text; }
    void setText(const QString &text);
    QSize sizeHint() const override;
    // The tick and the text inside a rectangle, in the given colour.
    static void paintContent(
        QPainter &painter, const QRectF &rect, const QString &text, qreal size, const QColor &colour);
    static qreal contentWidth(const QString &text, qreal size, const QFont &base);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    qreal m_size;
};

// What a recording card shows at rest: a play symbol on a glass circle in the middle and its
// duration badge in the bottom-right corner. Takes no clicks.
class RecordingMarks : public QWidget
{
    Q_OBJECT

public:
    RecordingMarks(const std::optional<QString> &badge, const QuickAccessControls &controls, QWidget *parent = nullptr);
    std::optional<QString> badge() const { return m_badge; }
    QRectF badgeRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont badgeFont() const;

    std::optional<QString> m_badge;
    QuickAccessControls m_controls;
};
