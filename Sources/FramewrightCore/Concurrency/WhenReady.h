#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <utility>

// Runs `then` with the future's result on the context's thread once the future has finished, unless
// the context is gone by then: the watcher is the context's child and goes with it. (A continuation
// attached with QFuture::then(context, ...) asserts when its context dies first.)
template<typename T, typename Then> void whenReady(const QFuture<T> &future, QObject *context, Then then)
{
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcher<T>::finished, context, [watcher, then = std::move(then)]() mutable {
        watcher->deleteLater();
        if (watcher->future().isValid() && watcher->future().resultCount() > 0)
            then(watcher->future().result());
        else
            then(T {});
    });
    watcher->setFuture(future);
}

// Runs `then` on the context's thread once a future without a result has finished (or failed), unless
// the context is gone by then.
template<typename Then> void whenReady(const QFuture<void> &future, QObject *context, Then then)
{
    auto *watcher = new QFutureWatcher<void>(context);
    QObject::connect(watcher, &QFutureWatcher<void>::finished, context, [watcher, then = std::move(then)]() mutable {
        watcher->deleteLater();
        then();
    });
    watcher->setFuture(future);
}
