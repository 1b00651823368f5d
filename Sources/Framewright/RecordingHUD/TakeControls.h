#pragma once

#include <QObject>
#include <QRect>

#include <memory>

class RecordingDim;
class RegionOutline;

// What a take shows round its area for its whole length: the outline with the red corner brackets
// and, when the options ask for it and the screen can show it, the dim. Deleting it takes them down.
class TakeControls : public QObject
{
    Q_OBJECT

public:
    TakeControls(const QRect &area, bool dimOutside, QObject *parent = nullptr);
    ~TakeControls() override;

    RegionOutline *outline() const { return m_outline.get(); }
    RecordingDim *dim() const { return m_dim.get(); }

private:
    std::unique_ptr<RecordingDim> m_dim;
    std::unique_ptr<RegionOutline> m_outline;
};
