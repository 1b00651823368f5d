#pragma once

#include "Framewright/Design/Glass.h"
#include "FramewrightCore/Layout/QuickAccessControls.h"

#include <QString>
#include <QWidget>

#include <optional>

class ClickOrDrag;
class HoverTracker;
class IntelligenceRing;

// The glass dressing of a card's small controls: the plate of the shape with a faint inner edge.
namespace CardGlass {
void paint(QPainter &painter, const QRectF &rect, const GlassShape &shape, const QPalette &palette, bool translucent);
}

// The control every card button is built on: a label drawn by the subclass, lightly filled while the
// pointer is over it, dimmed and shrunk a little while pressed. With drags enabled, a press that moves
// more than 3 points starts a drag of the card (dragStarted) instead of clicking.
class CardButton : public QWidget
{
    Q_OBJECT

public:
    CardButton(const QString &help, const QuickAccessControls &controls, QWidget *parent = nullptr);

    QString help() const { return m_help; }
    void setHelp(const QString &help);
    bool dragsEnabled() const;
    void setDragsEnabled(bool enabled);
    bool isHovering() const { return m_hovering; }
    bool isPressed() const { return m_pressed; }
    const QuickAccessControls &controls() const { return m_controls; }

    // What the keyboard and assistive tools do: the click.
    void click() { Q_EMIT clicked(); }

Q_SIGNALS:
    void clicked();
    void dragStarted(const QPoint &globalPosition, Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent *event) override;
    virtual void paintLabel(QPainter &painter, const QRectF &rect, bool hovering) = 0;
    bool isTranslucentWindow() const;

    QuickAccessControls m_controls;

private:
    QString m_help;
    ClickOrDrag *m_clickOrDrag = nullptr;
    bool m_hovering = false;
    bool m_pressed = false;
};

// A round button in a card's corner: a symbol on a glass circle.
class QuickCornerButton : public CardButton
{
    Q_OBJECT

public:
    QuickCornerButton(
        const QString &symbol, const QString &help, const QuickAccessControls &controls, QWidget *parent = nullptr);
    QString symbol() const { return m_symbol; }
    QSize sizeHint() const override;

protected:
    void paintLabel(QPainter &painter, const QRectF &rect, bool hovering) override;

private:
    QString m_symbol;
};

// One half of the Copy and Save pill: its title, or a tick over it once the action is done (the title
// keeps its place, so the pill keeps its width).
class QuickPillButton : public CardButton
{
    Q_OBJECT

public:
    QuickPillButton(
        const QString &title, const QString &help, const QuickAccessControls &controls, QWidget *parent = nullptr);
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    bool isDone() const { return m_done; }
    void setDone(bool done);
    QSize sizeHint() const override;

protected:
    void paintLabel(QPainter &painter, const QRectF &rect, bool hovering) override;

private:
    QFont titleFont() const;

    QString m_title;
    bool m_done = false;
};

// The web-search button: "Search this", the outcome of the last search, or "Searching…" (and
// "Cancel" under the pointer) while one runs; shortened, then only its symbol, where room is short.
class QuickSearchButton : public CardButton
{
    Q_OBJECT

public:
    struct Outcome
    {
        QString message;
        QString shortMessage;
        friend bool operator==(const Outcome &, const Outcome &) = default;
    };

    explicit QuickSearchButton(const QuickAccessControls &controls, QWidget *parent = nullptr);

    void setState(bool searching, const std::optional<Outcome> &outcome);
    bool isSearching() const { return m_searching; }
    std::optional<Outcome> outcome() const { return m_outcome; }
    // The long and the short label for the state and the pointer.
    static QString longLabel(bool searching, bool hovering, const std::optional<Outcome> &outcome);
    static QString shortLabel(bool searching, bool hovering, const std::optional<Outcome> &outcome);
    // What fits the width: the long label, the short one, or nothing (the symbol alone).
    QString shownLabel() const;
    // The width a label with the text takes: symbol, text and padding.
    qreal labelWidth(const QString &text) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintLabel(QPainter &painter, const QRectF &rect, bool hovering) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QFont labelFont() const;

    bool m_searching = false;
    std::optional<Outcome> m_outcome;
    IntelligenceRing *m_ring = nullptr;
};
