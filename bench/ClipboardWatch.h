#pragma once

// The moments the X clipboard changes owner, each stamped as it arrives, and, for each change, a paste
// of its picture made at once: another client asks the new owner for image/png, as a paste into an
// image editor does, and the paste counts as answered when the last byte of the PNG has arrived. Taking
// the clipboard's ownership is not yet a picture anybody can paste: the owner may still be encoding, and
// a 4K PNG takes its own time to cross the X server.

#include "Support/ProgramDriver.h"

#include <QSize>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <thread>
#include <vector>

class ClipboardWatch
{
public:
    struct Paste
    {
        qint64 ownerAt = 0; // CLOCK_MONOTONIC ns, the change of owner
        qint64 answeredAt = 0; // the whole PNG received; 0 while it has not been (or was refused)
        qint64 bytes = 0;
        QSize size; // the PNG's own width and height, from its header
    };

    ClipboardWatch()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        xcb_xfixes_query_version_reply_t *version = xcb_xfixes_query_version_reply(
            m_connection, xcb_xfixes_query_version(m_connection, XCB_XFIXES_MAJOR_VERSION, 0), nullptr);
        std::free(version);
        m_clipboard = atom("CLIPBOARD");
        m_png = atom("image/png");
        m_incr = atom("INCR");
        m_property = atom("FW_BENCH_PASTE");
        if (!m_clipboard || !m_png || !m_incr || !m_property)
            return;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        // The paste's own window, never mapped: the owner writes the picture into its property.
        m_window = xcb_generate_id(m_connection);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        xcb_xfixes_select_selection_input(
            m_connection, screen->root, m_clipboard, XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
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
        for (const Paste &paste : m_pastes) {
            if (paste.ownerAt >= since)
                return paste.ownerAt;
        }
        return 0;
    }

    // The first paste answered with a picture of the size given whose change of owner came at or
    // after the moment given; none (ownerAt 0) while there is none.
    Paste firstPasteSince(qint64 since, QSize size) const
    {
        std::lock_guard lock(m_mutex);
        for (const Paste &paste : m_pastes) {
            if (paste.ownerAt >= since && paste.answeredAt && paste.size == size)
                return paste;
        }
        return {};
    }

private:
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    }

    // Reads the paste's property and deletes it, which asks an incremental owner for its next piece.
    // Answers whether it was a piece with bytes in it (or the INCR announcement); adds the bytes read.
    bool takeProperty(bool *incremental)
    {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(m_connection,
            xcb_get_property(m_connection, 1, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
            nullptr);
        if (!reply)
            return false;
        const int length = xcb_get_property_value_length(reply);
        const auto *bytes = static_cast<const unsigned char *>(xcb_get_property_value(reply));
        *incremental = reply->type == m_incr;
        if (!*incremental && length > 0) {
            if (m_current.bytes == 0 && length >= 24)
                m_current.size = QSize(bigEndian(bytes + 16), bigEndian(bytes + 20));
            m_current.bytes += length;
        }
        std::free(reply);
        xcb_flush(m_connection);
        return *incremental || length > 0;
    }

    static int bigEndian(const unsigned char *at) { return int(at[0]) << 24 | at[1] << 16 | at[2] << 8 | at[3]; }

    void finish(qint64 at)
    {
        std::lock_guard lock(m_mutex);
        m_current.answeredAt = at;
        m_pastes.back() = m_current;
        m_pasting = false;
        m_incremental = false;
    }

    void handle(xcb_generic_event_t *event, qint64 at, const xcb_query_extension_reply_t *xfixes)
    {
        const int type = event->response_type & 0x7f;
        if (type == xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY) {
            const auto *change = reinterpret_cast<xcb_xfixes_selection_notify_event_t *>(event);
            // A new owner: whatever paste was under way belonged to the last one.
            m_current = Paste { at, 0, 0, {} };
            {
                std::lock_guard lock(m_mutex);
                m_pastes.push_back(m_current);
            }
            m_pasting = change->owner != XCB_WINDOW_NONE;
            m_incremental = false;
            if (m_pasting) {
                xcb_delete_property(m_connection, m_window, m_property);
                xcb_convert_selection(m_connection, m_window, m_clipboard, m_png, m_property, XCB_CURRENT_TIME);
                xcb_flush(m_connection);
            }
        } else if (type == XCB_SELECTION_NOTIFY && m_pasting) {
            const auto *answer = reinterpret_cast<xcb_selection_notify_event_t *>(event);
            if (answer->property == XCB_ATOM_NONE) {
                m_pasting = false; // refused: no PNG on offer
                return;
            }
            bool incremental = false;
            if (!takeProperty(&incremental))
                m_pasting = false;
            else if (incremental)
                m_incremental = true;
            else
                finish(ProgramDriver::monotonicNs());
        } else if (type == XCB_PROPERTY_NOTIFY && m_pasting && m_incremental) {
            const auto *property = reinterpret_cast<xcb_property_notify_event_t *>(event);
            if (property->atom != m_property || property->state != XCB_PROPERTY_NEW_VALUE)
                return;
            bool incremental = false;
            // An empty piece ends an incremental transfer.
            if (!takeProperty(&incremental))
                finish(ProgramDriver::monotonicNs());
        }
    }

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
                handle(event, at, xfixes);
                std::free(event);
            }
        }
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_window = 0;
    xcb_atom_t m_clipboard = XCB_ATOM_NONE;
    xcb_atom_t m_png = XCB_ATOM_NONE;
    xcb_atom_t m_incr = XCB_ATOM_NONE;
    xcb_atom_t m_property = XCB_ATOM_NONE;
    std::thread m_thread;
    std::atomic<bool> m_stopping = false;
    // The watcher thread's own: the paste under way.
    Paste m_current;
    bool m_pasting = false;
    bool m_incremental = false;
    mutable std::mutex m_mutex;
    std::vector<Paste> m_pastes; // one per change of owner, the last one updated when its paste is answered
};
