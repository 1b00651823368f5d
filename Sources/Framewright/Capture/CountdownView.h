#pragma once

#include <QWidget>

class QLabel;

// The countdown's content: the number on a glass circle and, below it, the Cancel button.
class CountdownView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int padding = 12;
    static constexpr int circle = 148;

    explicit CountdownView(QWidget *parent = nullptr);

    void setRemaining(int remaining);
    QString number() const;

Q_SIGNALS:
    void cancelRequested();

private:
    QLabel *m_number = nullptr;
};

// A ring round an area: the line and the corner brackets of the self-timer's outline. Its panel is
// shaped to the ring so that it never covers the area itself.
class CountdownOutline : public QWidget
{
    Q_OBJECT

public:
    static constexpr int margin = 8;

    explicit CountdownOutline(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
