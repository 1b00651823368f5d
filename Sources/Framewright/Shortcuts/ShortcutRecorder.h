#pragma once

#include "Framewright/Shortcuts/CaptureAction.h"

#include <QAbstractButton>
#include <QStringList>

class ShortcutStore;

// The click-to-record field of one action's global shortcut. It keeps no recording logic: a click
// asks the store to record, and the field shows whatever the store's state is (the keys held, a
// refusal, the new shortcut, or none).
class ShortcutRecorder : public QAbstractButton
{
    Q_OBJECT

public:
    ShortcutRecorder(CaptureAction action, ShortcutStore &store, QWidget *parent = nullptr);

    CaptureAction action() const { return m_action; }
    bool isRecording() const;
    // What the field shows: one text, or the key caps of the shortcut.
    QString text() const;
    QStringList caps() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void refresh();

    CaptureAction m_action;
    ShortcutStore &m_store;
    bool m_hovering = false;
};

// One key cap: a modifier's or a key's name on a small rounded plate.
namespace ShortcutKeyCap {
QSize size(const QString &key, const QFont &font);
void paint(QPainter &painter, const QRectF &rect, const QString &key, const QPalette &palette);
} // namespace ShortcutKeyCap
