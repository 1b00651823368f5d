/*
 * Builds the wording of the selection overlay from the mode and state it is given, and keeps no
 * state of its own. Titles and key chips for the hint come from separate functions, so a title may
 * end where the chips carry on. The same click phrase is added to the start title and to the
 * per-screen message while snapping is active.
 */
#include "Framewright/Selection/SelectionTexts.h"

#include "FramewrightCore/Keys/Modifiers.h"

#include <cmath>

namespace SelectionTexts {

namespace {

// Begins with a comma because it is appended to a finished phrase, as in "Drag to capture, or
// click an object".
const QString clickAnObject = QStringLiteral(", or click an object");

// Key chips name modifiers as every other key text of the program does.
QString modifierName(Modifier modifier)
{
    // The first name stands for the modifier; value(0) gives an empty text instead of failing if
    // the list is empty.
    return ModifierKeys::names(modifier).value(0);
}

QString startTitle(SelectionMode mode)
{
    switch (mode) {
    case SelectionMode::capture:
    case SelectionMode::timer:
        return QStringLiteral("Drag to capture");
    case SelectionMode::text:
        return QStringLiteral("Drag over the text");
    case SelectionMode::pin:
        return QStringLiteral("Drag to pin");
    case SelectionMode::record:
        return QStringLiteral("Drag to frame the recording");
    case SelectionMode::scroll:
        return QStringLiteral("Drag to frame the scrolling area");
    }
    // Every mode returns above, so this is reached only by a value outside the enumeration. With
    // no default case, the compiler can warn when a mode is added and has no text.
    return {};
}

QString draggingTitle(SelectionMode mode)
{
    switch (mode) {
    case SelectionMode::capture:
    case SelectionMode::timer:
        return QStringLiteral("Release to capture");
    case SelectionMode::text:
        return QStringLiteral("Release to copy the text");
    case SelectionMode::pin:
        return QStringLiteral("Release to pin");
    case SelectionMode::record:
        return QStringLiteral("Release to set the area");
    case SelectionMode::scroll:
        // The same words as in the adjusting state, so the title does not change when the button
        // comes up.
        return QStringLiteral("Adjust the frame, then press Enter");
    }
    return {};
}

} // namespace

QString hintTitle(SelectionMode mode, HintState state, bool snappingActive, bool multipleDisplays)
{
    switch (state) {
    case HintState::start:
        // With several displays the start words are in the message on each screen, so the hint
        // carries key chips without a title.
        if (multipleDisplays)
            return {};
        return startTitle(mode) + (snappingActive ? clickAnObject : QString());
    case HintState::dragging:
        return draggingTitle(mode);
    // The recording title breaks off at "then" because the chips from hintKeys() finish it: Enter
    // for video, Alt+Enter for GIF.
    case HintState::adjusting:
        return mode == SelectionMode::record ? QStringLiteral("Adjust the area, then")
                                             : QStringLiteral("Adjust the frame, then press Enter");
    }
    return {};
}

QList<KeyChip> hintKeys(SelectionMode mode, HintState state, bool snaps, bool snapsByDefault)
{
    const KeyChip escape(QStringLiteral("Esc"), QStringLiteral("Cancel"));
    if (state == HintState::adjusting) {
        if (mode == SelectionMode::record)
            return { { QStringLiteral("Enter"), QStringLiteral("Record Video") },
                { modifierName(Modifier::alt) + QStringLiteral("+Enter"), QStringLiteral("Record GIF") },
                { QStringLiteral("F"), QStringLiteral("Full Screen") }, escape };
        return { escape };
    }
    QList<KeyChip> keys;
    // The label names what holding the key turns to, the opposite of the default: "Loose" where
    // snapping is on by default, "Snap" where it is off.
    if (snaps)
        keys.append(
            { modifierName(Modifier::ctrl), snapsByDefault ? QStringLiteral("Loose") : QStringLiteral("Snap") });
    // These two act on a running drag, so they are offered only in that state.
    if (state == HintState::dragging) {
        keys.append({ QStringLiteral("Space"), QStringLiteral("Move") });
        keys.append({ QStringLiteral("Shift"), QStringLiteral("Square") });
    }
    keys.append(escape);
    return keys;
}

QString screenMessage(SelectionMode mode, bool snappingActive)
{
    QString text;
    switch (mode) {
    case SelectionMode::capture:
    case SelectionMode::timer:
        text = QStringLiteral("Drag to capture part of this screen");
        break;
    case SelectionMode::text:
        text = QStringLiteral("Drag over text on this screen to copy it");
        break;
    case SelectionMode::pin:
        text = QStringLiteral("Drag to pin part of this screen");
        break;
    case SelectionMode::record:
        text = QStringLiteral("Drag to record part of this screen");
        break;
    case SelectionMode::scroll:
        text = QStringLiteral("Drag to capture the scrolling part of this screen");
        break;
    }
    return snappingActive ? text + clickAnObject : text;
}

QString sizeText(qreal width, qreal height, qreal scale)
{
    // The scale is applied before rounding. At scale 2 a side of 200.25 gives 400.5 and reads 401,
    // whereas rounding first would give 400.
    const auto whole = [scale](qreal side) { return QString::number(qint64(std::round(side * scale))); };
    return whole(width) + QStringLiteral(" × ") + whole(height);
}

} // namespace SelectionTexts
