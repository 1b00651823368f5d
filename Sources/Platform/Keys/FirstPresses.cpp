#include "Platform/Keys/FirstPresses.h"

#include <QKeyEvent>

#include <utility>

namespace FirstPresses {

namespace {

std::function<bool(const QKeyEvent &)> &answer()
{
    static std::function<bool(const QKeyEvent &)> given;
    return given;
}

} // namespace

bool isFirstPress(const QKeyEvent &event)
{
    return answer() ? answer()(event) : !event.isAutoRepeat();
}

void follow(std::function<bool(const QKeyEvent &)> given)
{
    answer() = std::move(given);
}

} // namespace FirstPresses
