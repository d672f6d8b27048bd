#include "host/defaultbrowser.h"

#include "host/logging.h"

#include <QCoreApplication>
#include <QDir>

#include <windows.h>
#include <shellapi.h>

namespace corvane::host {

namespace {

// The per-user registry root.
class RegistryWriterImpl : public IRegistryWriter {
public:
    bool writeString(const RegistryValue &value) override
    {
        HKEY key = nullptr;
        const std::wstring subKey = value.key.toStdWString();
        if (RegCreateKeyExW(HKEY_CURRENT_USER, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                            nullptr, &key, nullptr)
            != ERROR_SUCCESS)
            return false;
        const std::wstring name = value.name.value_or(QString()).toStdWString();
        const std::wstring data = value.data.toStdWString();
        const LONG status = RegSetValueExW(key, value.name ? name.c_str() : nullptr, 0, REG_SZ,
                                           reinterpret_cast<const BYTE *>(data.c_str()),
                                           DWORD((data.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
        return status == ERROR_SUCCESS;
    }

    QString readString(const QString &keyPath, const QString &valueName) override
    {
        HKEY key = nullptr;
        const std::wstring subKey = keyPath.toStdWString();
        if (RegOpenKeyExW(HKEY_CURRENT_USER, subKey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
            return {};
        const std::wstring name = valueName.toStdWString();
        DWORD type = 0;
        DWORD size = 0;
        QString result;
        if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS
            && (type == REG_SZ || type == REG_EXPAND_SZ) && size >= sizeof(wchar_t)) {
            std::wstring buffer(size / sizeof(wchar_t) + 1, L'\0');
            if (RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE *>(buffer.data()), &size)
                == ERROR_SUCCESS)
                result = QString::fromWCharArray(buffer.c_str());
        }
        RegCloseKey(key);
        return result;
    }
};

bool openShellUri(const wchar_t *uri)
{
    const HINSTANCE result = ShellExecuteW(nullptr, L"open", uri, nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

// Windows lets only the user choose the default browser: register, then open the settings page.
class WindowsDefaultBrowser : public IDefaultBrowser {
public:
    bool isDefaultBrowser() override
    {
        return isOurProgId(m_registry.readString(kHttpsUserChoiceKey, QStringLiteral("ProgId")));
    }

    bool makeDefault() override
    {
        const QString path = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
        if (!registerBrowserCapabilities(m_registry, path))
            qCWarning(lcHost) << "some browser registration values could not be written";
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0,
                            reinterpret_cast<LPARAM>(L"Software\\RegisteredApplications"), SMTO_ABORTIFHUNG, 1000,
                            &ignored);
        return openShellUri(L"ms-settings:defaultapps?registeredAppUser=Corvane")
               || openShellUri(L"ms-settings:defaultapps");
    }

private:
    RegistryWriterImpl m_registry;
};

} // namespace

std::unique_ptr<IDefaultBrowser> makeSystemDefaultBrowser()
{
    return std::make_unique<WindowsDefaultBrowser>();
}

} // namespace corvane::host
