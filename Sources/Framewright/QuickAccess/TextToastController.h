#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class HUDPanel;
class QTimer;
class QWidget;

// The one toast of a text capture, hanging centred 12 points below the top of the pointer's screen,
// and the one "Text" window its "Show" opens. The toast never takes the keyboard; it goes by itself
// after 4 s, but not while the pointer rests on it (looked at again every second). GUI thread only.
class TextToastController : public QObject
{
    Q_OBJECT

public:
    explicit TextToastController(QObject *parent = nullptr);
    ~TextToastController() override;

    // Shows the toast for the text, replacing any toast on screen at once.
    void show(const QString &text);
    // Fades the toast out and opens the "Text" window, closing an earlier one first.
    void showFullText(const QString &text);

    HUDPanel *toast() const { return m_panel; }
    QWidget *textWindow() const { return m_textWindow; }

Q_SIGNALS:
    // Every "Text" window as it opens, so that it counts as an open window.
    void windowMade(QWidget *window);

private:
    void scheduleDismiss(int milliseconds);
    void dismiss();

    QPointer<HUDPanel> m_panel;
    QTimer *m_dismiss = nullptr;
    QPointer<QWidget> m_textWindow;
};
