#include "Framewright/Design/CentredRow.h"

#include <QHBoxLayout>
#include <QWidget>

namespace CentredRow {

QHBoxLayout *around(QWidget *widget, int maximumWidth)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    widget->setMaximumWidth(maximumWidth);
    // The widget's share is so much larger than the margins' that it grows to its
    // greatest width before they take any of the room.
    row->addStretch(1);
    row->addWidget(widget, 1000);
    row->addStretch(1);
    return row;
}

} // namespace CentredRow
