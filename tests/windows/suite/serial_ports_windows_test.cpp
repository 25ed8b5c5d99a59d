// The serial-port list of the Windows build: the ports under the registry key the serial drivers fill,
// entered here by the test, then the ports the user listed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "rawout/serial_ports.h"

namespace korvalen::rawout {
namespace {

using testing::Contains;
using testing::Not;

// Values of the test's own under HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM, removed at the end.
class SerialCommValues {
 public:
  // Opens the key, or makes it when it is absent; volatile, a key made here is gone after a
  // restart. If this throws, the destructor does not run, and there is no handle to close.
  SerialCommValues() {
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, nullptr,
                          REG_OPTION_VOLATILE, KEY_SET_VALUE, nullptr, &key_, nullptr) != ERROR_SUCCESS)
      throw std::runtime_error("cannot open the SERIALCOMM key");
  }
  ~SerialCommValues() {
    // The values go while the key is still open. A name whose write failed is in the list too; its
    // deletion fails and the result is ignored.
    for (const std::wstring& name : names_) ::RegDeleteValueW(key_, name.c_str());
    ::RegCloseKey(key_);
  }
  SerialCommValues(const SerialCommValues&) = delete;
  SerialCommValues& operator=(const SerialCommValues&) = delete;

  void Text(const std::wstring& name, const std::wstring& data) {
    // The registry counts bytes and wants the terminator included: "COM71" is 6 characters, 12
    // bytes.
    Set(name, REG_SZ, data.c_str(), (data.size() + 1) * sizeof(wchar_t));
  }
  void Number(const std::wstring& name, DWORD value) { Set(name, REG_DWORD, &value, sizeof value); }

 private:
  void Set(const std::wstring& name, DWORD type, const void* data, std::size_t size) {
    // Noted before the write, so that cleanup covers it however the write ends. The assertion
    // leaves only this method; the test goes on, marked as failed.
    names_.push_back(name);
    ASSERT_EQ(::RegSetValueExW(key_, name.c_str(), 0, type, static_cast<const BYTE*>(data),
                               static_cast<DWORD>(size)),
              ERROR_SUCCESS);
  }

  HKEY key_ = nullptr;
  std::vector<std::wstring> names_;
};

TEST(SerialPortsWindows, TheRegistryPortsComeFirstAndNamesCompareExactly) {
  SerialCommValues values;
  values.Text(L"\\Device\\KorvalenTest0", L"COM71");
  // One value may name several ports: this one must give COM72 and COM73, while the number below
  // must give none.
  values.Text(L"\\Device\\KorvalenTest1", L"COM72,COM73");
  values.Number(L"\\Device\\KorvalenTest2", 74);
  const ListedDevices listed{[] { return std::vector<std::string>{"COM90"}; }, {}};

  const std::vector<std::string> ports = SystemSerialPorts(listed);
  // The machine may have ports of its own, so the list is searched and not compared whole.
  for (const char* port : {"COM71", "COM72", "COM73"}) EXPECT_THAT(ports, Contains(port));
  EXPECT_THAT(ports, Not(Contains("COM72,COM73")));
  ASSERT_FALSE(ports.empty());
  EXPECT_EQ(ports.back(), "COM90");

  const struct {
    const char* name;
    bool exists;
  } cases[] = {{"COM71", true}, {"COM73", true}, {"COM90", true},        {"com71", false},
               {"COM7", false}, {"74", false},   {"COM72,COM73", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(SerialPortExists(c.name, listed), c.exists) << c.name;
}

}  // namespace
}  // namespace korvalen::rawout
