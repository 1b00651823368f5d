#include "FramewrightCore/Loading/LateLibrary.h"

#include <QtGlobal>

#include <dlfcn.h>

LateLibrary::LateLibrary(QString name, QList<QByteArray> fileNames)
    : m_name(std::move(name)), m_fileNames(std::move(fileNames))
{ }

bool LateLibrary::load(QString *error)
{
    std::call_once(m_once, [this] {
        // Loaded for good: what the program made with the library may live until it ends. Local, so that
        // nothing loaded later binds to these files by chance.
        for (const QByteArray &fileName : std::as_const(m_fileNames)) {
            void *handle = dlopen(fileName.constData(), RTLD_NOW | RTLD_LOCAL);
            if (!handle) {
                m_error = QStringLiteral("%1 could not be loaded: %2").arg(m_name, QString::fromLocal8Bit(dlerror()));
                m_handles.clear();
                return;
            }
            m_handles.append(handle);
        }
    });
    if (!m_error.isEmpty() && error)
        *error = m_error;
    return m_error.isEmpty();
}

void *LateLibrary::find(const char *functionName)
{
    if (!load())
        return nullptr;
    for (void *handle : std::as_const(m_handles)) {
        if (void *address = dlsym(handle, functionName))
            return address;
    }
    return nullptr;
}

void *LateLibrary::function(const char *functionName)
{
    QString error;
    if (!load(&error))
        qFatal("%s", qPrintable(error));
    if (void *address = find(functionName))
        return address;
    qFatal("%s has no function %s.", qPrintable(m_name), functionName);
}
