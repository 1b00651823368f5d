#include "Platform/Audio/PulseDeviceWatcher.h"

#include "Platform/Audio/PulseContext.h"

#include <QMetaObject>
#include <QPointer>

#include <pulse/pulseaudio.h>

// Lives on the loop thread's side: keeps the index-to-name table that removal notices need (they
// carry only the index) and hands every notice to the GUI thread.
struct PulseDeviceWatcher::Relay
{
    QPointer<PulseDeviceWatcher> watcher;
    QHash<quint32, QByteArray> names; // guarded by the loop lock

    void post(std::function<void(PulseDeviceWatcher *)> emitter)
    {
        QPointer<PulseDeviceWatcher> target = watcher;
        if (!target)
            return;
        QMetaObject::invokeMethod(
            target.data(),
            [target, emitter = std::move(emitter)] {
                if (target)
                    emitter(target.data());
            },
            Qt::QueuedConnection);
    }

    static void sourceInfo(pa_context *, const pa_source_info *info, int eol, void *userdata)
    {
        auto *relay = static_cast<Relay *>(userdata);
        if (eol || !info)
            return;
        relay->names.insert(info->index, QByteArray(info->name));
    }

    static void event(pa_context *context, pa_subscription_event_type_t type, uint32_t index, void *userdata)
    {
        auto *relay = static_cast<Relay *>(userdata);
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        if (facility == PA_SUBSCRIPTION_EVENT_SOURCE) {
            if (kind == PA_SUBSCRIPTION_EVENT_REMOVE) {
                const QByteArray name = relay->names.take(index);
                relay->post([name](PulseDeviceWatcher *w) {
                    if (!name.isEmpty())
                        emit w->sourceRemoved(name);
                    emit w->sourcesChanged();
                });
                return;
            }
            if (kind == PA_SUBSCRIPTION_EVENT_NEW) {
                if (pa_operation *op = pa_context_get_source_info_by_index(context, index, sourceInfo, relay))
                    pa_operation_unref(op);
            } else {
                return; // volume and state changes do not change the menus
            }
        } else if (facility != PA_SUBSCRIPTION_EVENT_SERVER) {
            return;
        }
        relay->post([](PulseDeviceWatcher *w) { emit w->sourcesChanged(); });
    }
};

PulseDeviceWatcher::PulseDeviceWatcher(QObject *parent) : QObject(parent), m_relay(std::make_unique<Relay>())
{
    m_relay->watcher = this;
    m_pulse = PulseContext::connect("Lumatrope device watch", 1000);
    if (!m_pulse)
        return;
    for (const PulseSource &source : PulseSources::list(*m_pulse)) {
        PulseContext::Lock lock(*m_pulse);
        m_relay->names.insert(source.index, source.name);
    }
    PulseContext::Lock lock(*m_pulse);
    pa_context_set_subscribe_callback(m_pulse->context(), &Relay::event, m_relay.get());
    const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER);
    if (pa_operation *op = pa_context_subscribe(m_pulse->context(), mask, nullptr, nullptr))
        pa_operation_unref(op);
}

PulseDeviceWatcher::~PulseDeviceWatcher()
{
    if (m_pulse) {
        PulseContext::Lock lock(*m_pulse);
        pa_context_set_subscribe_callback(m_pulse->context(), nullptr, nullptr);
    }
    // The context (and its loop thread) goes before the relay it calls.
    m_pulse.reset();
}
