#pragma once

#include <QPalette>
#include <QWidget>

#include <optional>

// A label that wraps to at most a given number of lines and elides what does not fit, with its
// height following its width. One line with Qt::ElideMiddle suits file names.
class ElidingLabel : public QWidget
{
    Q_OBJECT
    // Read by tests that check what a person can read, as they read a QLabel's.
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(QColor textColor READ textColor)

public:
    explicit ElidingLabel(const QString &text = QString(), QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);

    int maximumLines() const { return m_maximumLines; }
    void setMaximumLines(int lines);

    Qt::TextElideMode elideMode() const { return m_elideMode; }
    void setElideMode(Qt::TextElideMode mode);

    // The text colour; without one, the palette's window text.
    void setTextColor(const QColor &color);
    QColor textColor() const;

    // The lines as they are drawn at a width (tests read them).
    QStringList lines(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_text;
    int m_maximumLines = 1;
    Qt::TextElideMode m_elideMode = Qt::ElideRight;
    std::optional<QColor> m_color;
};
