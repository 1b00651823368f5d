#pragma once

#include <QWidget>

// The container of content shown in panels and overlays. With passesMouseThrough it and everything
// in it are invisible to the pointer: clicks reach what lies beneath, and when it is its window's
// root, the window itself lets input through to the windows below.
class OverlayHost : public QWidget
{
    Q_OBJECT

public:
    explicit OverlayHost(QWidget *content = nullptr, QWidget *parent = nullptr);

    void setPassesMouseThrough(bool passes);

protected:
    bool event(QEvent *event) override;

private:
    void apply();

    bool m_passesMouseThrough = false;
};
