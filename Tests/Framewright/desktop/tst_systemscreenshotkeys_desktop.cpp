#include "../ShortcutGrabMask.h"
#include "Framewright/Shortcuts/ShortcutStore.h"
#include "Framewright/Shortcuts/SystemScreenshotKeys.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "Platform/Capture/CapturePlatform.h"
#include "Platform/Keys/KeySymbols.h"
#include "Support/IsolatedEnvironment.h"

#include <QApplication>
#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

using enum Modifier;

namespace {

// A desktop's screenshot tool: another X client holding Print-key grabs.
class ScreenshotTool
{
public:
    ScreenshotTool() : m_connection(xcb_connect(nullptr, nullptr)), m_symbols(xcb_key_symbols_alloc(m_connection))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~ScreenshotTool()
    {
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_connection);
    }
    bool grabPrint(quint16 modifiers)
    {
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(m_symbols, 0xff61);
        if (!codes)
            return false;
        const auto cookie = xcb_grab_key_checked(
            m_connection, 1, m_root, modifiers, codes[0], XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        std::free(codes);
        xcb_generic_error_t *error = xcb_request_check(m_connection, cookie);
        std::free(error);
        return !error;
    }

private:
    xcb_connection_t *m_connection;
    xcb_key_symbols_t *m_symbols;
    xcb_window_t m_root = 0;
};

} // namespace

class SystemScreenshotKeysDesktopTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theDesktopsPrintBindingsAreFound()
    {
        IsolatedEnvironment env;
        PreferencesStore preferences(PreferencesStore::standardFilePath());
        preferences.set(ShortcutStore::storedKey,
            QVariantMap { { QStringLiteral("area"),
                QVariantList { qint64(KeyCodes::raw(KeyCode::print)), qint64(shift | ctrl) } } });
        ShortcutStore store(preferences, CapturePlatform::session());
        const Shortcut ctrlShiftPrint(KeyCodes::raw(KeyCode::print), shift | ctrl);
        QVERIFY(!store.systemShortcuts().contains(ctrlShiftPrint));
        QVERIFY(!store.conflict(CaptureAction::area));

        ScreenshotTool tool;
        QVERIFY(tool.grabPrint(x11GrabModifiers(ctrlShiftPrint)));
        store.reloadSystemShortcuts();
        QVERIFY(store.systemShortcuts().contains(ctrlShiftPrint));
        QCOMPARE(store.conflict(CaptureAction::area),
            std::optional<QString>(QStringLiteral("Ctrl+Shift+Print is used by desktop screenshots.")));
        // Every key found is one of the Print combinations looked for.
        for (const Shortcut &found : store.systemShortcuts())
            QVERIFY(SystemScreenshotKeys::candidates().contains(found));
    }
};

QTEST_MAIN(SystemScreenshotKeysDesktopTest)
#include "tst_systemscreenshotkeys_desktop.moc"
