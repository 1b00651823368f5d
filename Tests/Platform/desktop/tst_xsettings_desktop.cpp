#include "Platform/X11/Desktop/XSettings.h"
#include "Support/XSettingsWriter.h"

#include <QGuiApplication>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <thread>

#include <xcb/xcb.h>

namespace {

// A settings daemon of our own on a connection of its own: it owns _XSETTINGS_S0, publishes
// Gtk/EnableAnimations on its window and announces itself as a daemon does.
class SettingsDaemon
{
public:
    SettingsDaemon() : m_c(xcb_connect(nullptr, nullptr))
    {
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_selection = atom("_XSETTINGS_S0");
        m_property = atom("_XSETTINGS_SETTINGS");
    }
    ~SettingsDaemon() { xcb_disconnect(m_c); }
    SettingsDaemon(const SettingsDaemon &) = delete;
    SettingsDaemon &operator=(const SettingsDaemon &) = delete;

    bool isConnected() const { return !xcb_connection_has_error(m_c); }

    void start(bool animations)
    {
        m_window = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, m_screen->root, -1, -1, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        publish(animations);
        xcb_set_selection_owner(m_c, m_window, m_selection, XCB_CURRENT_TIME);
        xcb_client_message_event_t announce {};
        announce.response_type = XCB_CLIENT_MESSAGE;
        announce.format = 32;
        announce.window = m_screen->root;
        announce.type = atom("MANAGER");
        announce.data.data32[0] = XCB_CURRENT_TIME;
        announce.data.data32[1] = m_selection;
        announce.data.data32[2] = m_window;
        xcb_send_event(
            m_c, 0, m_screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char *>(&announce));
        xcb_aux_sync();
    }

    void publish(bool animations)
    {
        XSettingsWriter writer(false);
        writer.integer("Gtk/EnableAnimations", animations ? 1 : 0);
        const QByteArray data = writer.data();
        xcb_change_property(
            m_c, XCB_PROP_MODE_REPLACE, m_window, m_property, m_property, 8, uint32_t(data.size()), data.constData());
        xcb_aux_sync();
    }

    void stop()
    {
        xcb_destroy_window(m_c, m_window);
        xcb_aux_sync();
    }

private:
    xcb_atom_t atom(const char *name)
    {
        xcb_atom_t atom = XCB_NONE;
        if (auto *reply = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(strlen(name)), name), nullptr)) {
            atom = reply->atom;
            std::free(reply);
        }
        return atom;
    }
    // The request is on the server before the test looks.
    void xcb_aux_sync() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

    xcb_connection_t *m_c;
    xcb_screen_t *m_screen = nullptr;
    xcb_atom_t m_selection = XCB_NONE;
    xcb_atom_t m_property = XCB_NONE;
    xcb_window_t m_window = XCB_NONE;
};

} // namespace

// Animations ask for the reduced-motion setting every frame, so it is kept between asks; these
// cases check that what is kept follows the desktop.
class XSettingsDesktopTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reducedMotionFollowsTheDaemon()
    {
        SettingsDaemon daemon;
        QVERIFY(daemon.isConnected());
        QVERIFY(!XSettings::reduceMotion()); // no daemon yet

        daemon.start(false);
        QTRY_VERIFY(XSettings::reduceMotion());
        daemon.publish(true);
        QTRY_VERIFY(!XSettings::reduceMotion());
        daemon.publish(false);
        QTRY_VERIFY(XSettings::reduceMotion());

        // A daemon that goes takes its settings with it.
        daemon.stop();
        QTRY_VERIFY(!XSettings::reduceMotion());

        // One that comes later is heard.
        SettingsDaemon next;
        next.start(false);
        QTRY_VERIFY(XSettings::reduceMotion());
        next.stop();
        QTRY_VERIFY(!XSettings::reduceMotion());
    }

    void aWorkerThreadReadsAfresh()
    {
        SettingsDaemon daemon;
        daemon.start(false);
        bool seen = false;
        std::thread worker([&] { seen = XSettings::reduceMotion(); });
        worker.join();
        QVERIFY(seen);
        daemon.stop();
    }
};

QTEST_MAIN(XSettingsDesktopTest)
#include "tst_xsettings_desktop.moc"
