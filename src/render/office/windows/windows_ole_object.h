#pragma once

#include <windows.h>
// After windows.h, which they need.
#include <oaidl.h>
#include <oleauto.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace korvalen::render {

// A VARIANT owned by this object and cleared on every way out.
class OleVariant {
 public:
  OleVariant() { ::VariantInit(&value_); }
  OleVariant(bool value);              // NOLINT: arguments are written as plain values
  OleVariant(int value);               // NOLINT
  OleVariant(std::wstring_view text);  // NOLINT
  OleVariant(const std::wstring& text) : OleVariant(std::wstring_view(text)) {}  // NOLINT
  OleVariant(const OleVariant& other);
  OleVariant& operator=(const OleVariant& other);
  ~OleVariant() { ::VariantClear(&value_); }

  // An optional argument left out, as automation marks it.
  static OleVariant Missing();

  VARIANT* get() { return &value_; }
  // Throws EOleSysError when the value is no number.
  int ToInt() const;

 private:
  VARIANT value_;
};

// An automation object reached through IDispatch by the names of its object model, late bound as the
// office applications are driven. Failures the application reports about what it was asked (a wrong
// password, a damaged file) are thrown as EOleException with the application's own text; every other
// failure as EOleSysError.
class OleObject {
 public:
  OleObject() = default;
  explicit OleObject(IDispatch* owned) : object_(owned) {}
  OleObject(OleObject&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  OleObject& operator=(OleObject&& other) noexcept;
  OleObject(const OleObject&) = delete;
  OleObject& operator=(const OleObject&) = delete;
  ~OleObject();

  // Starts the application registered for `prog_id` (its own process, or a library of it). Throws
  // EOleSysError "Invalid class string" when nothing is registered for the name.
  static OleObject Create(std::wstring_view prog_id);

  explicit operator bool() const { return object_ != nullptr; }
  OleVariant Get(std::wstring_view name) const;
  OleObject GetObject(std::wstring_view name) const;
  void Put(std::wstring_view name, const OleVariant& value) const;
  // `arguments` in the order of the method's parameters; OleVariant::Missing() for those left out.
  OleVariant Call(std::wstring_view name, std::initializer_list<OleVariant> arguments = {}) const;
  OleObject CallForObject(std::wstring_view name, std::initializer_list<OleVariant> arguments) const;

 private:
  OleVariant Invoke(std::wstring_view name, WORD flags, std::initializer_list<OleVariant> arguments) const;

  IDispatch* object_ = nullptr;
};

}  // namespace korvalen::render
