#pragma once

#include "Framewright/QuickAccess/CardButtons.h"
#include "Framewright/QuickAccess/QuickAccessAction.h"
#include "Framewright/QuickAccess/QuickAccessDrag.h"
#include "FramewrightCore/Layout/QuickAccessLayout.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class HoverTracker;
class IntelligenceRing;
class NoticeLabel;
class FadingLayer;
class QTimer;
class QVariantAnimation;
class QuickAccessCard;
class QuickAccessThumbnail;
class RecordingMarks;

// One card of the quick-access stack: the capture's picture at the card's size, the marks of a
// recording, a short-lived notice of the card's status, the controls shown while the card is revealed,
// the arrival glow, the turning ring of a running search, the rim and the shadowed backing. Every user
// action leaves through actionTriggered; the stack decides placement and the two flags (revealed,
// peeking). The card itself lies within cardRect(): the widget keeps room around it for the shadow.
// GUI thread only.
class QuickAccessCardView : public QWidget
{
    Q_OBJECT

public:
    // Room around the card for its glow and shadow.
    static constexpr int outerMargin = 26;
    static constexpr int noticeMilliseconds = 2500;
    // Kept clear right of a recording card's notice, for the duration badge.
    static constexpr qreal recordingNoticeClearance = 84;

    QuickAccessCardView(QuickAccessCard *card, const QuickAccessLayout &layout, QWidget *parent = nullptr);

    QuickAccessCard *card() const { return m_card; }
    QRect cardRect() const;
    // The card's plate, in this widget's coordinates (the stack shapes its panel with it where no
    // compositor runs).
    QPainterPath plateShape() const;
    QSize sizeHint() const override;

    bool isRevealed() const { return m_revealed; }
    void setRevealed(bool revealed);
    void setPeeking(bool peeking);
    // Where the stack keeps the card: scaled about the middle of its top edge, and cut to the strip
    // below that edge that shows above the front card (none: the whole card).
    void setStackPlace(double scale, const std::optional<double> &strip);
    std::optional<double> peekStrip() const { return m_strip; }
    bool saveAsks() const { return m_saveAsks; }
    void setSaveAsks(bool asks);
    void setFileURL(const QUrl &url);
    // The file a drag of the card carries, made when the drag starts.
    void setFileSource(QuickAccessFileSource source);
    void setGroupDragSource(QuickAccessGroupSource source);
    void setSearchOutcome(const std::optional<QuickSearchButton::Outcome> &outcome);

    // What the card shows at the moment (for the stack and for tests).
    std::optional<QString> notice() const { return m_notice; }
    // How long the notice stays; -1 without one.
    int noticeRemainingMilliseconds() const;
    bool noticeShown() const;
    bool controlsShown() const;
    QString summary() const;
    QuickAccessThumbnail *thumbnail() const { return m_thumbnail; }
    // The controls by their help text (for tests and assistive tools).
    QList<CardButton *> buttons() const;
    CardButton *button(const QString &help) const;
    bool showsCaptionPill() const;

Q_SIGNALS:
    void actionTriggered(QuickAccessAction action);
    void hoverChanged(bool inside);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    void makeThumbnail();
    void layoutChildren();
    void updateControls();
    void updateNotice();
    void updateMask();
    void refreshSummary();
    void wireButton(CardButton *button, QuickAccessAction action);

    QPointer<QuickAccessCard> m_card;
    QuickAccessLayout m_layout;
    bool m_revealed = false;
    bool m_peeking = false;
    double m_scale = 1;
    std::optional<double> m_strip;
    bool m_saveAsks = false;
    QUrl m_fileURL;
    QuickAccessFileSource m_fileSource;
    QuickAccessGroupSource m_groupSource;
    std::optional<QuickSearchButton::Outcome> m_outcome;
    std::optional<QString> m_notice;

    QuickAccessThumbnail *m_thumbnail = nullptr;
    RecordingMarks *m_marks = nullptr;
    NoticeLabel *m_noticeLabel = nullptr;
    FadingLayer *m_controls = nullptr;
    QVariantAnimation *m_controlsFade = nullptr;
    QWidget *m_pill = nullptr;
    QuickPillButton *m_copy = nullptr;
    QuickPillButton *m_save = nullptr;
    QuickCornerButton *m_close = nullptr;
    QuickCornerButton *m_pin = nullptr;
    QuickCornerButton *m_open = nullptr;
    QuickCornerButton *m_trash = nullptr;
    QuickSearchButton *m_search = nullptr;
    QWidget *m_captionPill = nullptr;
    QWidget *m_overlay = nullptr;
    IntelligenceRing *m_searchRing = nullptr;
    QTimer *m_noticeTimer = nullptr;
};
