#include "Framewright/Settings/WheelNeedsFocus.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>
#include <QVariant>
#include <QWidget>

namespace {

class WheelFilter : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel || static_cast<QWidget *>(watched)->hasFocus())
            return false;
        // Handled here but not accepted: the application hands the wheel on to the parents, up to the
        // scroll area.
        event->ignore();
        return true;
    }
};

} // namespace

namespace WheelNeedsFocus {

void guard(QWidget *control)
{
    static const char *const guarded = "wheelNeedsFocus";
    if (control->property(guarded).toBool())
        return;
    control->setProperty(guarded, true);
    control->setFocusPolicy(Qt::StrongFocus);
    control->installEventFilter(new WheelFilter(control));
}

void guardAll(QWidget *pane)
{
    for (QComboBox *box : pane->findChildren<QComboBox *>())
        guard(box);
    for (QAbstractSpinBox *box : pane->findChildren<QAbstractSpinBox *>())
        guard(box);
    for (QAbstractSlider *slider : pane->findChildren<QAbstractSlider *>()) {
        // The scroll bars of the pane itself scroll with the wheel as they always do.
        if (!qobject_cast<QScrollBar *>(slider))
            guard(slider);
    }
}

} // namespace WheelNeedsFocus
