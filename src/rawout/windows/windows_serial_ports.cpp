#include <windows.h>

#include <algorithm>
#include <memory>
#include <type_traits>

#include "platform/windows/windows_wide_text.h"
#include "rawout/serial_ports.h"

namespace korvalen::rawout {
namespace {

constexpr const wchar_t* kSerialCommKey = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";

struct KeyCloser {
  void operator()(HKEY key) const { ::RegCloseKey(key); }
};
using UniqueKey = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

void AddCommaSeparated(const std::wstring& data, std::vector<std::string>& names) {
  std::size_t start = 0;
  while (start <= data.size()) {
    std::size_t end = data.find(L',', start);
    if (end == std::wstring::npos) end = data.size();
    if (end > start) names.push_back(platform::Narrow(data.substr(start, end - start)));
    start = end + 1;
  }
}

}  // namespace

// The data of every string value of the key, read-only. Each value may name several ports separated by
// commas. No key (no serial driver loaded) means no ports.
std::vector<std::string> SerialDevicePorts() {
  std::vector<std::string> names;
  HKEY opened = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSerialCommKey, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS)
    return names;
  const UniqueKey key(opened);
  DWORD longest_name = 0;
  DWORD longest_data = 0;
  if (::RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         &longest_name, &longest_data, nullptr, nullptr) != ERROR_SUCCESS)
    return names;
  std::wstring name(longest_name + 1, L'\0');
  // The data size is in bytes; one more character holds the terminator the system may leave out.
  std::wstring data((longest_data + 1) / sizeof(wchar_t) + 1, L'\0');
  for (DWORD index = 0;; ++index) {
    DWORD name_size = static_cast<DWORD>(name.size());
    DWORD data_size = static_cast<DWORD>((data.size() - 1) * sizeof(wchar_t));
    DWORD type = 0;
    const LONG status = ::RegEnumValueW(key.get(), index, name.data(), &name_size, nullptr, &type,
                                        reinterpret_cast<BYTE*>(data.data()), &data_size);
    if (status == ERROR_MORE_DATA) continue;  // a value that grew after the sizes were asked for
    if (status != ERROR_SUCCESS) break;       // ERROR_NO_MORE_ITEMS
    if (type != REG_SZ) continue;
    std::wstring text(data.data(), data_size / sizeof(wchar_t));
    text.erase(std::find(text.begin(), text.end(), L'\0'), text.end());
    AddCommaSeparated(text, names);
  }
  return names;
}

}  // namespace korvalen::rawout
