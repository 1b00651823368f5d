#include "Framewright/Design/Motion.h"

#include <utility>

namespace Motion {

namespace {

std::function<bool()> &answer()
{
    static std::function<bool()> given;
    return given;
}

} // namespace

bool reduceMotion()
{
    return answer() && answer()();
}

void follow(std::function<bool()> given)
{
    answer() = std::move(given);
}

} // namespace Motion
