#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>

class ElidingLabel;
class QVariantAnimation;

// The two buttons of a notice: the quiet later button and the action button.
class NoticeButton : public QAbstractButton
{
    Q_OBJECT

public:
    NoticeButton(const QString &title, bool quiet, QWidget *parent = nullptr);

    bool isQuiet() const { return m_quiet; }
    // The plate's opacity: 0.16 pressed, 0.10 hovered, else 0 (quiet) or 0.06.
    static qreal plateOpacity(bool quiet, bool pressed, bool hovered);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_quiet;
    bool m_hovered = false;
    qreal m_hoverProgress = 0;
    QVariantAnimation *m_animation = nullptr;
};

// One notice card: a symbol tile, a bold title over a message, and up to two buttons; 380 points
// wide, 520 with a later button.
class NoticeView : public QWidget
{
    Q_OBJECT

public:
    struct Content
    {
        QString title;
        QString message;
        bool isFileName = false;
        QString symbol;
        std::optional<QString> actionTitle;
        std::optional<QString> laterTitle;
    };

    static constexpr int plainWidth = 380;
    static constexpr int waitingWidth = 520;

    NoticeView(
        const Content &content, std::function<void()> action, std::function<void()> later, QWidget *parent = nullptr);

    const Content &content() const { return m_content; }
    NoticeButton *actionButton() const { return m_actionButton; }
    NoticeButton *laterButton() const { return m_laterButton; }
    ElidingLabel *titleLabel() const { return m_title; }
    ElidingLabel *messageLabel() const { return m_message; }

private:
    Content m_content;
    ElidingLabel *m_title = nullptr;
    ElidingLabel *m_message = nullptr;
    NoticeButton *m_actionButton = nullptr;
    NoticeButton *m_laterButton = nullptr;
};
