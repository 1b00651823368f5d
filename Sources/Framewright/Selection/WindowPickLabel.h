#pragma once

#include "Framewright/Design/Glass.h"

#include <QImage>

class ElidingLabel;
class QLabel;

// The window picker's label over the hovered target: the application's icon, its name and a detail
// line (title and size), each line on one line and cut in the middle, on a glass capsule.
class WindowPickLabel : public GlassFrame
{
    Q_OBJECT

public:
    explicit WindowPickLabel(QWidget *parent = nullptr);

    void setLabel(const QImage &icon, const QString &app, const QString &detail);
    QString app() const;
    QString detail() const;

private:
    QLabel *m_icon = nullptr;
    ElidingLabel *m_app = nullptr;
    ElidingLabel *m_detail = nullptr;
};
