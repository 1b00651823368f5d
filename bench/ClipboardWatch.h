#pragma once

// The moments the X clipboard changes owner, each stamped as it arrives. A program that copies takes
// the clipboard's ownership at that moment; reading the clipboard's content instead (xclip) costs a
// transfer and a decode of the last picture per look, which would blur a road of a few hundred ms.

#include "Support/ProgramDriver.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <poll.h>
#include <thread>
#include <vector>

class ClipboardWatch
{
public:
    ClipboardWatch()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        xcb_xfixes_query_version_reply_t *version = xcb_xfixes_query_version_reply(
            m_connection, xcb_xfixes_query_version(m_connection, XCB_XFIXES_MAJOR_VERSION, 0), nullptr);
        std::free(version);
        xcb_intern_atom_reply_t *atom
            = xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, 9, "CLIPBOARD"), nullptr);
        if (!atom)
            return;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        xcb_xfixes_select_selection_input(
            m_connection, root, atom->atom, XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
        std::free(atom);
        xcb_flush(m_connection);
        m_thread = std::thread([this] { watch(); });
    }
    ~ClipboardWatch()
    {
        m_stopping = true;
        if (m_thread.joinable())
            m_thread.join();
        xcb_disconnect(m_connection);
    }

    // The first change of owner at or after the moment given, in CLOCK_MONOTONIC ns, or 0.
    qint64 firstChangeSince(qint64 since) const
    {
        std::lock_guard lock(m_mutex);
        for (qint64 at : m_changes) {
            if (at >= since)
                return at;
        }
        return 0;
    }

private:
    void watch()
    {
        const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(m_connection, &xcb_xfixes_id);
        pollfd connection { xcb_get_file_descriptor(m_connection), POLLIN, 0 };
        // The wait wakes as soon as the server writes, so the stamp is the event's arrival; the timeout
        // only lets the watcher notice that it is to stop.
        while (!m_stopping && !xcb_connection_has_error(m_connection)) {
            if (::poll(&connection, 1, 50) <= 0)
                continue;
            const qint64 at = ProgramDriver::monotonicNs();
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                if ((event->response_type & 0x7f) == xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY) {
                    std::lock_guard lock(m_mutex);
                    m_changes.push_back(at);
                }
                std::free(event);
            }
        }
    }

    xcb_connection_t *m_connection = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stopping = false;
    mutable std::mutex m_mutex;
    std::vector<qint64> m_changes;
};
