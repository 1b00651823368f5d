#pragma once

#include "FramewrightCore/Recording/DrawingOptions.h"

#include <QHash>
#include <QWidget>

class HUDButton;
class QStackedWidget;
class QToolButton;
class RecordingPillModel;

// The drawing tools in one row over the take's pill model: the tools, the colours (or, for the
// redact tool, the cover style), the sizes, Keep and Undo. It only reports choices through the
// model's signals and shows what the model holds, so a choice shows once the take has applied it.
class DrawingToolRow : public QWidget
{
    Q_OBJECT

public:
    // Without a compositor the spotlight cannot be shown, and the row says so.
    DrawingToolRow(RecordingPillModel &model, bool translucent, QWidget *parent = nullptr);

    // "Pen (P)" and so on; the spotlight's help without a compositor says why it is off.
    static QString help(InkTool tool, bool translucent = true);
    static QString symbol(InkTool tool);
    // "2 seconds" … "10 seconds", "Never".
    static QString title(InkFadeDelay delay);

private:
    void refresh();

    RecordingPillModel &m_model;
    bool m_translucent;
    QHash<InkTool, HUDButton *> m_tools;
    QHash<ClickColor, QWidget *> m_swatches;
    QHash<InkSize, HUDButton *> m_sizes;
    QStackedWidget *m_slot = nullptr;
    QToolButton *m_redaction = nullptr;
    HUDButton *m_keep = nullptr;
};
