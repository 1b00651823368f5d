#pragma once

#include <QImage>
#include <QWidget>

// The practice card of the setup window: the middle of the desktop picture (a grey gradient until it
// is ready, or when there is none) with a sample selection on it, corner brackets around the practice
// area and its size in a glass capsule below. Hidden from accessibility; a press on it starts the
// practice capture, as the line below it asks the user to drag across the picture.
class SetupPracticeCard : public QWidget
{
    Q_OBJECT

public:
    explicit SetupPracticeCard(QWidget *parent = nullptr);

    void setPicture(const QImage &picture);
    const QImage &picture() const { return m_picture; }

    // The readout's text, the practice area's size: "280 × 106".
    static QString readout();

signals:
    // The left button went down on the picture: the user starts to drag across it.
    void practiceRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void paintBackground(QPainter &painter) const;
    void paintBrackets(QPainter &painter) const;
    void paintReadout(QPainter &painter) const;

    QImage m_picture;
};
