#pragma once

#include <QWidget>

class PreferencesStore;

// The small controls of the recording settings form. The two pickers edit one stored raw string; a
// stored value that names no choice leaves every choice unselected.
namespace RecordingPickers {

// A row of swatches, one per click colour (key: a ClickColor raw value).
QWidget *clickColors(PreferencesStore &preferences, const QString &key, QWidget *parent = nullptr);
// A 3 × 2 grid of the keystroke strip's places in the area.
QWidget *keystrokePositions(PreferencesStore &preferences, const QString &key, QWidget *parent = nullptr);

} // namespace RecordingPickers

// A try-out area: every click shows one ring in the size, colour, style and animation the settings
// hold at that moment; rings stay inside the area.
class ClickPreview : public QWidget
{
    Q_OBJECT

public:
    explicit ClickPreview(const PreferencesStore &preferences, QWidget *parent = nullptr);

    int ringCount() const { return int(m_rings.size()); }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Ring
    {
        QPointF centre;
        qreal progress = 0;
    };

    const PreferencesStore &m_preferences;
    QList<Ring> m_rings;
};
