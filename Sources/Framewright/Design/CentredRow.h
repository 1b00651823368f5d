#pragma once

class QHBoxLayout;
class QWidget;

// A row that holds a widget in its middle, as wide as the row allows up to a
// greatest width. Unlike a widget added to a column with a centring alignment,
// whose width is its size hint (a guess for wrapped text) while its height is
// worked out for the column's full width, a wrapped label in the row gets the
// height of the lines it shows at the width it is given.
namespace CentredRow {

QHBoxLayout *around(QWidget *widget, int maximumWidth);

} // namespace CentredRow
