#pragma once

#include <QString>
#include <QWidget>

class QPushButton;

// The toast of a text capture: "Text copied" with a count of lines and characters and the first line,
// and a "Show" button; "No text found" with a hint when nothing was read.
class TextToastView : public QWidget
{
    Q_OBJECT

public:
    explicit TextToastView(const QString &text, QWidget *parent = nullptr);

    QString title() const;
    QString detail() const;
    // The first non-blank line; empty when there is none (then no line shows).
    QString firstLine() const;
    bool offersShow() const;

Q_SIGNALS:
    void showRequested();

private:
    QString m_text;
};

// The content of the "Text" window: the count, the whole text to select, and a Copy button that says
// "Copied" for 1.5 s after each press.
class RecognizedTextView : public QWidget
{
    Q_OBJECT

public:
    explicit RecognizedTextView(const QString &text, QWidget *parent = nullptr);
    QPushButton *copyButton() const { return m_copy; }

private:
    void copy();

    QString m_text;
    QPushButton *m_copy = nullptr;
};
