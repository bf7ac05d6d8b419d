/*
 * Lists the COM ports of a Windows machine from two sources merged into one map keyed by COM
 * number: the SERIALCOMM registry key, which gives each port with a loaded driver the plain
 * description, and the present Ports-class devices from SetupAPI, whose friendly names replace it.
 * The call order matters: the registry pass uses emplace, which never overwrites, and the SetupAPI
 * pass assigns, which does. The map's order makes the list ascend by COM number; the roots, named
 * paths and comPathOf are not used here.
 */
#include "reader/SerialPortList.h"

#include "platform/win32/WideText.h"

#include <windows.h>
#include <devguid.h>
#include <setupapi.h>

#include <algorithm>
#include <cwctype>
#include <map>

namespace {
constexpr const wchar_t* SerialCommKey = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";
constexpr const char* PlainDescription = "serial port";
// Buffer length in wchar_t for every registry name and value read here.
constexpr DWORD MaxRegistryChars = 256;

// "COM12" -> 12; 0 when it is no COM name.
int ComNumberOf(const std::wstring& name)
{
    // "com7" gives 7; "COM", "COM1A" and "COM0" give 0, so they are treated as no port.
    if (name.size() < 4 || _wcsnicmp(name.c_str(), L"COM", 3) != 0 ||
        !std::all_of(name.begin() + 3, name.end(), [](wchar_t c) { return std::iswdigit(c) != 0; }))
        return 0;
    return std::stoi(name.substr(3));
}

// The COM ports whose drivers are loaded: SERIALCOMM's values are the ports' names.
void AddRegisteredPorts(std::map<int, std::string>& ports)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, SerialCommKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    for (DWORD i = 0;; ++i) {
        wchar_t name[MaxRegistryChars];
        wchar_t data[MaxRegistryChars];
        DWORD nameChars = MaxRegistryChars;
        // One wchar_t is held back so the terminator always fits: 512 bytes less 2 leaves 510,
        // which at most fills data[0..254], leaving data[255].
        DWORD dataBytes = sizeof data - sizeof(wchar_t);
        DWORD type = 0;
        const LONG r = ::RegEnumValueW(key, i, name, &nameChars, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataBytes);
        if (r == ERROR_NO_MORE_ITEMS)
            break;
        // A failed read, such as a value too long for the buffers, or a non-string value is
        // skipped and the enumeration goes on with the next index.
        if (r != ERROR_SUCCESS || type != REG_SZ)
            continue;
        data[dataBytes / sizeof(wchar_t)] = L'\0';
        // The value's data, such as "COM3", names the port; the value's own name is not used.
        if (const int n = ComNumberOf(data); n > 0)
            ports.emplace(n, PlainDescription);
    }
    ::RegCloseKey(key);
}

// A device's friendly name without the "(COM3)" Windows puts at its end.
std::string WithoutComSuffix(std::string name, int n)
{
    // For n = 3, "USB Serial Device (COM3)" becomes "USB Serial Device"; a name that is only the
    // suffix stays whole, since it must be longer.
    const std::string suffix = " (COM" + std::to_string(n) + ")";
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.erase(name.size() - suffix.size());
    return name;
}

// The devices of the Ports class that are present, with their friendly names: adapters whose
// driver has not written SERIALCOMM yet show up here too.
void AddPlugAndPlayPorts(std::map<int, std::string>& ports)
{
    const HDEVINFO devices = ::SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (devices == INVALID_HANDLE_VALUE)
        return;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD i = 0; ::SetupDiEnumDeviceInfo(devices, i, &device); ++i) {
        const HKEY key = ::SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        if (key == INVALID_HANDLE_VALUE)
            continue;
        wchar_t portName[MaxRegistryChars] = {};
        // Zeroed buffer and one wchar_t held back: a value of any length up to the limit stays
        // terminated.
        DWORD bytes = sizeof portName - sizeof(wchar_t);
        const bool named = ::RegQueryValueExW(key, L"PortName", nullptr, nullptr, reinterpret_cast<BYTE*>(portName),
                                              &bytes) == ERROR_SUCCESS;
        ::RegCloseKey(key);
        const int n = named ? ComNumberOf(portName) : 0;   // LPT ports are in the class too
        if (n == 0)
            continue;
        wchar_t friendly[MaxRegistryChars] = {};
        // The same reserve: the last zero of the initialised array is never written, so the name
        // is always terminated.
        const bool hasName = ::SetupDiGetDeviceRegistryPropertyW(devices, &device, SPDRP_FRIENDLYNAME, nullptr,
                                                                 reinterpret_cast<BYTE*>(friendly),
                                                                 sizeof friendly - sizeof(wchar_t), nullptr);
        // Replaces the registry's plain description, or adds an adapter SERIALCOMM does not list
        // yet.
        ports[n] = hasName ? WithoutComSuffix(Utf8(friendly), n) : PlainDescription;
    }
    ::SetupDiDestroyDeviceInfoList(devices);
}
} // namespace

std::vector<SerialDevice> ListSerialDevices(const SystemRoots&, const std::vector<std::string>&, const ComPathOf&)
{
    std::map<int, std::string> ports;   // in COM number order
    AddRegisteredPorts(ports);
    AddPlugAndPlayPorts(ports);
    std::vector<SerialDevice> devices;
    for (const auto& [n, description] : ports)
        devices.push_back(SerialDevice{"COM" + std::to_string(n), {}, description, {n}});
    return devices;
}
