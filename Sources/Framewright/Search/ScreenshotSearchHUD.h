#pragma once

#include "Framewright/Design/Glass.h"

class HUDButton;
class IntelligenceBar;
class LocalScreenshotSearchController;
class QKeyEvent;
class QLabel;
class QLineEdit;
class SearchLinkButton;
class SearchThumbnail;

// The card inside the floating search panel: the picture on the left; on the right the title, a line
// of detail and the controls of the controller's stage, then its buttons. It follows the controller
// and the model store and answers the controller's question; it starts no work itself.
class ScreenshotSearchHUD : public GlassFrame
{
    Q_OBJECT

public:
    explicit ScreenshotSearchHUD(LocalScreenshotSearchController &controller, QWidget *parent = nullptr);

    // The download size as the store words byte counts ("1.55 GB").
    static QString modelSize();

    QString title() const;
    QString detail() const;
    QString privacyText() const;
    QLineEdit *wordsField() const { return m_field; }
    QLabel *problemLabel() const { return m_problem; }
    IntelligenceBar *bar() const { return m_bar; }
    SearchThumbnail *thumbnail() const { return m_thumbnail; }
    SearchLinkButton *wordsLink() const { return m_wordsLink; }
    HUDButton *notNowButton() const { return m_notNow; }
    HUDButton *downloadButton() const { return m_download; }
    HUDButton *cancelButton() const { return m_cancel; }
    HUDButton *searchButton() const { return m_search; }

    void refresh();
    // Return as the card's default action; the panel offers it every key that no control took.
    bool handleKey(QKeyEvent *event);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    LocalScreenshotSearchController &m_controller;
    SearchThumbnail *m_thumbnail = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_detail = nullptr;
    QWidget *m_barRow = nullptr;
    IntelligenceBar *m_bar = nullptr;
    QWidget *m_offerDetails = nullptr;
    QLabel *m_privacy = nullptr;
    QWidget *m_linkRow = nullptr;
    SearchLinkButton *m_wordsLink = nullptr;
    QWidget *m_wordsDetails = nullptr;
    QLineEdit *m_field = nullptr;
    QWidget *m_problemRow = nullptr;
    QLabel *m_problem = nullptr;
    HUDButton *m_notNow = nullptr;
    HUDButton *m_download = nullptr;
    HUDButton *m_cancel = nullptr;
    HUDButton *m_search = nullptr;
    int m_shownStage = -1;
    int m_lastHeight = -1;
};
