/*
 * Drives automation servers by member name through late-bound IDispatch calls. Get, Put, Call and
 * CallForObject all go through Invoke, which looks up the name, lays out the arguments and turns a
 * failed HRESULT into an exception. OleVariant owns each value passed in or out, while OleObject
 * holds one COM reference and releases it when destroyed or assigned over. COM has to be
 * initialised on the thread before Create, or CoCreateInstance fails and Create throws.
 */
#include "render/office/windows/windows_ole_object.h"

#include <string>
#include <vector>

#include "platform/windows/windows_system.h"
#include "platform/windows/windows_wide_text.h"
#include "render/office/office_errors.h"

namespace korvalen::render {
namespace {

// The cast keeps the bit pattern, so a negative HRESULT arrives as the unsigned code that system
// messages are looked up by.
std::string HresultText(HRESULT result) {
  return platform::SystemErrorText(static_cast<DWORD>(result));
}

// Owns a BSTR of an exception description.
struct BstrOwner {
  BSTR text = nullptr;
  ~BstrOwner() { ::SysFreeString(text); }
};

// Only DISP_E_EXCEPTION means the server itself raised an error and filled in `info`; other codes
// come from the call mechanism and become EOleSysError with the system's text.
[[noreturn]] void ThrowInvokeFailure(std::wstring_view name, HRESULT result, EXCEPINFO& info) {
  if (result == DISP_E_EXCEPTION) {
    // A server may postpone building its strings, so they have to be requested before they are
    // read below.
    if (info.pfnDeferredFillIn != nullptr) info.pfnDeferredFillIn(&info);
    // The caller of IDispatch::Invoke must free these three strings. The owners do so while the
    // exception unwinds, after Narrow has read the description.
    const BstrOwner source{info.bstrSource}, description{info.bstrDescription}, help{info.bstrHelpFile};
    if (description.text != nullptr && *description.text != L'\0')
      throw EOleException(platform::Narrow(description.text));
    throw EOleException("The application failed on " + platform::Narrow(name));
  }
  throw EOleSysError(HresultText(result));
}

}  // namespace

OleVariant::OleVariant(bool value) : OleVariant() {
  value_.vt = VT_BOOL;
  value_.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

OleVariant::OleVariant(int value) : OleVariant() {
  value_.vt = VT_I4;
  value_.lVal = value;
}

// The delegated constructor has already finished when the body runs, so a throw here still runs
// the destructor. It then clears a VT_BSTR holding null, which frees nothing.
OleVariant::OleVariant(std::wstring_view text) : OleVariant() {
  value_.vt = VT_BSTR;
  value_.bstrVal = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (value_.bstrVal == nullptr) throw std::bad_alloc();
}

// VariantCopy clears its destination first, so the delegated VariantInit is needed: without it,
// leftover bytes could be taken for a string or interface to free. A string is duplicated and an
// interface gains a reference, so both variants can be cleared independently.
OleVariant::OleVariant(const OleVariant& other) : OleVariant() {
  const HRESULT result = ::VariantCopy(&value_, const_cast<VARIANT*>(&other.value_));
  if (FAILED(result)) throw EOleSysError(HresultText(result));
}

OleVariant& OleVariant::operator=(const OleVariant& other) {
  if (this != &other) {
    const HRESULT result = ::VariantCopy(&value_, const_cast<VARIANT*>(&other.value_));
    if (FAILED(result)) throw EOleSysError(HresultText(result));
  }
  return *this;
}

OleVariant OleVariant::Missing() {
  OleVariant missing;
  missing.value_.vt = VT_ERROR;
  missing.value_.scode = DISP_E_PARAMNOTFOUND;
  return missing;
}

// The conversion writes to a separate variant, so this value keeps its type. Text such as "12"
// converts to 12.
int OleVariant::ToInt() const {
  OleVariant number;
  const HRESULT result = ::VariantChangeType(&number.value_, const_cast<VARIANT*>(&value_), 0, VT_I4);
  if (FAILED(result)) throw EOleSysError(HresultText(result));
  return number.value_.lVal;
}

OleObject& OleObject::operator=(OleObject&& other) noexcept {
  // Moving onto itself without this check would release the reference and then keep the pointer to
  // it.
  if (this != &other) {
    if (object_ != nullptr) object_->Release();
    object_ = std::exchange(other.object_, nullptr);
  }
  return *this;
}

OleObject::~OleObject() {
  if (object_ != nullptr) object_->Release();
}

OleObject OleObject::Create(std::wstring_view prog_id) {
  CLSID id{};
  // The view need not end in a null character, which CLSIDFromProgID needs, hence the temporary
  // string.
  if (FAILED(::CLSIDFromProgID(std::wstring(prog_id).c_str(), &id)))
    throw EOleSysError("Invalid class string");
  IDispatch* object = nullptr;
  const HRESULT result =
      ::CoCreateInstance(id, nullptr, CLSCTX_SERVER, IID_IDispatch, reinterpret_cast<void**>(&object));
  if (FAILED(result)) throw EOleSysError(HresultText(result));
  // The reference obtained from CoCreateInstance passes to the OleObject, so no AddRef is made
  // here.
  return OleObject(object);
}

OleVariant OleObject::Get(std::wstring_view name) const {
  return Invoke(name, DISPATCH_PROPERTYGET, {});
}

OleObject OleObject::GetObject(std::wstring_view name) const {
  return CallForObject(name, {});
}

void OleObject::Put(std::wstring_view name, const OleVariant& value) const {
  Invoke(name, DISPATCH_PROPERTYPUT, {value});
}

// Both flags are passed because a name with arguments may be a method or a parameterised property,
// and late binding cannot tell which.
OleVariant OleObject::Call(std::wstring_view name, std::initializer_list<OleVariant> arguments) const {
  return Invoke(name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, arguments);
}

OleObject OleObject::CallForObject(std::wstring_view name,
                                   std::initializer_list<OleVariant> arguments) const {
  OleVariant result = Invoke(name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, arguments);
  // Converting into a second variant gives it its own reference, apart from the one in `result`.
  OleVariant object;
  const HRESULT changed = ::VariantChangeType(object.get(), result.get(), 0, VT_DISPATCH);
  // A VT_DISPATCH value can convert successfully and still hold a null pointer, so both are
  // checked.
  if (FAILED(changed) || object.get()->pdispVal == nullptr)
    throw EOleSysError(platform::Narrow(name) + " gave no object");
  // `object` drops its reference when it goes out of scope, so the returned OleObject needs one of
  // its own.
  object.get()->pdispVal->AddRef();
  return OleObject(object.get()->pdispVal);
}

// Automation takes the arguments last first; a property is set through its one named argument.
OleVariant OleObject::Invoke(std::wstring_view name, WORD flags,
                             std::initializer_list<OleVariant> arguments) const {
  if (object_ == nullptr) throw EOleSysError("The automation object is not there");
  // GetIDsOfNames takes a writable, null-terminated string, which a view cannot promise.
  std::wstring wide_name(name);
  LPOLESTR names[] = {wide_name.data()};
  DISPID id = 0;
  HRESULT result = object_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(result)) throw EOleSysError("Unknown name: " + platform::Narrow(name));
  // Arguments {a, b, c} become {c, b, a}. These copies own the strings and interfaces and have to
  // outlive the call below.
  std::vector<OleVariant> reversed(std::rbegin(arguments), std::rend(arguments));
  std::vector<VARIANT> values;
  // These are bitwise copies that share the pointers in `reversed`. VARIANT has no destructor, so
  // nothing is freed twice.
  for (OleVariant& argument : reversed) values.push_back(*argument.get());
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS parameters{values.data(), nullptr, static_cast<UINT>(values.size()), 0};
  // Call passes two flags combined, so this exact comparison matches only Put.
  if (flags == DISPATCH_PROPERTYPUT) {
    parameters.rgdispidNamedArgs = &put;
    parameters.cNamedArgs = 1;
  }
  OleVariant answer;
  // Zeroed so that strings and the deferred callback the server leaves alone read as null in
  // ThrowInvokeFailure.
  EXCEPINFO info{};
  UINT wrong_argument = 0;
  result = object_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &parameters,
                           flags == DISPATCH_PROPERTYPUT ? nullptr : answer.get(), &info, &wrong_argument);
  if (FAILED(result)) ThrowInvokeFailure(name, result, info);
  return answer;
}

}  // namespace korvalen::render
