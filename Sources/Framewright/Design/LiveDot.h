#pragma once

#include <QWidget>

// A small disc in the live colour (recording, listening), whatever the label colour around it. It
// lets clicks through to the button or row that holds it.
class LiveDot : public QWidget
{
public:
    explicit LiveDot(int diameter, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
