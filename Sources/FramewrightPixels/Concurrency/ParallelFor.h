#pragma once

#include <QtGlobal>

#include <functional>

// Runs body(0) … body(count - 1), spread over the idle threads of the global thread pool and the
// calling thread, and returns when every call has finished. Calls run in no particular order and
// may run at the same time, so each one must touch only its own share of the output. The body must
// not throw. The calling thread always takes part, so this never waits on a pool that is busy
// (for example when the caller itself runs on a pool thread).
void parallelFor(qint64 count, const std::function<void(qint64)> &body);
