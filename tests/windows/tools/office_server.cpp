// Stands in for Word and Excel behind their automation names, for the tests of the Windows program's office
// paths: registered in a test prefix as the in-process server of "Word.Application" and "Excel.Application"
// (tests/windows/wine/print_job_windows_test.cpp). Each call is logged, one line each, to the file that
// KORVALEN_TEST_OFFICE_LOG names, and the pages asked for are printed on the default printer, one page
// "<file name> page <n>" each, so that the tests see where the job went. An opened document's line tells
// the application's AutomationSecurity at that moment (1, the applications' own default under automation,
// lets the document's macros run) and the zone of the file's Zone.Identifier stream.
//
// A document is a text file whose lines "pages=<n>" and "password=<p>" say how many pages it has and which
// password opens it; the job's trailer after them is ignored.
#include <windows.h>
// After windows.h, which they need.
#include <oaidl.h>
#include <objbase.h>
#include <oleauto.h>
#include <winspool.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/windows/windows_wide_text.h"

// COM objects end through their own Release, never through a pointer to an interface.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace {

using korvalen::platform::Narrow;

// {6E1B7C41-3F0A-4C55-9A0B-5B1D2C7E9A01} and {6E1B7C41-3F0A-4C55-9A0B-5B1D2C7E9A02}
constexpr CLSID kWordClass = {0x6e1b7c41, 0x3f0a, 0x4c55, {0x9a, 0x0b, 0x5b, 0x1d, 0x2c, 0x7e, 0x9a, 0x01}};
constexpr CLSID kExcelClass = {0x6e1b7c41, 0x3f0a, 0x4c55, {0x9a, 0x0b, 0x5b, 0x1d, 0x2c, 0x7e, 0x9a, 0x02}};

// Opened and closed for each line, so a test can read the log while the server is still loaded.
// Append mode keeps earlier lines, and binary mode ends each with a lone LF. Without the variable
// nothing is logged.
void Log(const std::string& line) {
  const wchar_t* log = _wgetenv(L"KORVALEN_TEST_OFFICE_LOG");
  if (log == nullptr) return;
  if (FILE* out = _wfopen(log, L"ab"); out != nullptr) {
    const std::string text = line + "\n";
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
  }
}

std::string Text(VARIANT* value) {
  // An argument beyond those passed comes as null, and one a caller marks as omitted comes as
  // VT_ERROR; both read "-". Booleans are answered before the conversion, which would turn true
  // into "-1".
  if (value == nullptr || value->vt == VT_ERROR) return "-";
  if (value->vt == VT_BOOL) return value->boolVal ? "true" : "false";
  VARIANT text;
  ::VariantInit(&text);
  // Converts into a variant of its own, so the caller's argument keeps its type. The string made
  // here is freed once Narrow has copied it.
  if (FAILED(::VariantChangeType(&text, value, 0, VT_BSTR))) return "?";
  std::string result = Narrow(text.bstrVal);
  ::VariantClear(&text);
  return result;
}

// Gives `missing` for an argument left out and also for one that does not convert, such as a word.
// A VT_I4 owns no memory, so nothing is cleared.
int Number(VARIANT* value, int missing) {
  if (value == nullptr || value->vt == VT_ERROR) return missing;
  VARIANT number;
  ::VariantInit(&number);
  if (FAILED(::VariantChangeType(&number, value, 0, VT_I4))) return missing;
  return number.lVal;
}

std::string DefaultPrinter() {
  wchar_t name[512];
  DWORD size = 512;
  // Empty when there is no default printer or its name does not fit the buffer.
  return ::GetDefaultPrinterW(name, &size) ? Narrow(name) : "";
}

// "3,1-2" as 3, 1, 2.
std::vector<int> PageList(const std::string& text) {
  std::vector<int> pages;
  std::istringstream entries(text);
  // Order and repeats are kept. In "3,1-2" the entry "3" has no dash, so first and last are both
  // 3; "1-2" splits into 1 and 2. A range that runs backwards, as "5-3", adds nothing.
  for (std::string entry; std::getline(entries, entry, ',');) {
    const size_t dash = entry.find('-');
    const int first = std::stoi(entry.substr(0, dash));
    const int last = dash == std::string::npos ? first : std::stoi(entry.substr(dash + 1));
    for (int page = first; page <= last; ++page) pages.push_back(page);
  }
  return pages;
}

void PrintPages(const std::wstring& title, const std::vector<int>& pages, int copies) {
  wchar_t printer[512];
  DWORD size = 512;
  // Without a default printer or a device context for it nothing is printed, and the caller is not
  // told; the log line written before the call still shows what was asked.
  if (!::GetDefaultPrinterW(printer, &size)) return;
  HDC dc = ::CreateDCW(L"WINSPOOL", printer, nullptr, nullptr);
  if (dc == nullptr) return;
  DOCINFOW info{};
  info.cbSize = sizeof info;
  info.lpszDocName = title.c_str();
  if (::StartDocW(dc, &info) > 0) {
    // Copies are collated, all within one print job: pages 3 and 1 in two copies come out as 3, 1,
    // 3, 1.
    for (int copy = 0; copy < copies; ++copy) {
      for (const int page : pages) {
        ::StartPage(dc);
        const std::wstring text = title + L" page " + std::to_wstring(page);
        ::TextOutW(dc, 300, 300, text.c_str(), static_cast<int>(text.size()));
        ::EndPage(dc);
      }
    }
    ::EndDoc(dc);
  }
  ::DeleteDC(dc);
}

// The application's refusal of what it was asked, with its own text.
HRESULT Refusal(EXCEPINFO* error, const wchar_t* text) {
  // The caller may pass no error structure. When it does, the strings become the caller's to free,
  // and DISP_E_EXCEPTION is what tells it to look there.
  if (error != nullptr) {
    *error = EXCEPINFO{};
    error->bstrSource = ::SysAllocString(L"Office stand-in");
    error->bstrDescription = ::SysAllocString(text);
    error->scode = E_FAIL;
  }
  return DISP_E_EXCEPTION;
}

// An automation object whose names are whatever its caller asks for; Call answers the ones it knows.
class Object : public IDispatch {
 public:
  // Release deletes through a pointer to Object; the destructor must be virtual so that the
  // derived ones run and give back their reference to the application.
  virtual ~Object() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    // No typed interface of Word or Excel is offered, so callers have to go by name through
    // GetIDsOfNames and Invoke.
    if (id == IID_IUnknown || id == IID_IDispatch) {
      *object = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // Kept in a local because the member is gone after the delete.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // Accepts every name: each is appended and its id is its position counted from 1, so the first
  // name asked for gets 1. A name asked for twice gets two ids, both good, since the list never
  // shrinks. Whether the object knows a name shows only when Call runs.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    for (UINT i = 0; i < count; ++i) {
      names_.push_back(names[i]);
      ids[i] = static_cast<DISPID>(names_.size());
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* parameters,
                                   VARIANT* result, EXCEPINFO* error, UINT*) override {
    if (id < 1 || static_cast<size_t>(id) > names_.size()) return DISP_E_MEMBERNOTFOUND;
    // The arguments come last first.
    std::vector<VARIANT*> arguments;
    // With three arguments the first is rgvarg[2], and it ends at index 0 here, so Call can use
    // the order in which they were written. The single value of a property put is at index 0 too.
    for (UINT i = parameters->cArgs; i > 0; --i) arguments.push_back(&parameters->rgvarg[i - 1]);
    // A Call that sets no result thus leaves an empty variant, not whatever the caller's memory
    // held.
    if (result != nullptr) ::VariantInit(result);
    return Call(Narrow(names_[static_cast<size_t>(id) - 1]), flags, arguments, result, error);
  }

 protected:
  virtual HRESULT Call(const std::string& name, WORD flags, const std::vector<VARIANT*>& arguments,
                       VARIANT* result, EXCEPINFO* error) = 0;

  // Null past the end, which Text and Number take as an argument left out; Call needs no check of
  // the count.
  static VARIANT* Argument(const std::vector<VARIANT*>& arguments, size_t index) {
    return index < arguments.size() ? arguments[index] : nullptr;
  }
  // Takes over the reference the new object was born with. It passes to the caller in the result,
  // or is dropped here when no result is wanted, which deletes the object.
  static HRESULT ReturnObject(Object* object, VARIANT* result) {
    if (result == nullptr) {
      object->Release();
      return S_OK;
    }
    result->vt = VT_DISPATCH;
    result->pdispVal = object;
    return S_OK;
  }
  static HRESULT ReturnNumber(int number, VARIANT* result) {
    if (result != nullptr) {
      result->vt = VT_I4;
      result->lVal = number;
    }
    return S_OK;
  }

 private:
  // Starts at 1 for whoever creates the object; that reference must be handed on or released.
  ULONG references_ = 1;
  std::vector<std::wstring> names_;
};

// What a file without the matching lines gives: one page, and an empty password, which means that
// none is asked for.
struct Document {
  std::wstring path;
  int pages = 1;
  std::string password;
};

// The ZoneId of the file's Zone.Identifier stream, "-" when it has none.
std::string ZoneOf(const std::wstring& path) {
  // The path with the stream's name opens the alternate stream beside the file's contents. If
  // there is none the open fails, the loop reads no line and the answer is "-".
  std::ifstream in(std::filesystem::path(path + L":Zone.Identifier"), std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    // The file is read in binary, so a CR LF ending leaves its CR on the line; without this
    // "ZoneId=3" would come back as "3" and a CR.
    if (line.ends_with('\r')) line.pop_back();
    if (line.rfind("ZoneId=", 0) == 0) return line.substr(7);
  }
  return "-";
}

// Reads a document, or fails as the application does for a wrong password.
HRESULT OpenDocument(VARIANT* file, VARIANT* password, int security, EXCEPINFO* error, Document& document,
                     const wchar_t* refusal) {
  if (file == nullptr || file->vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
  document.path = file->bstrVal;
  std::ifstream in(std::filesystem::path(document.path), std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("pages=", 0) == 0) document.pages = std::stoi(line.substr(6));
    if (line.rfind("password=", 0) == 0) document.password = line.substr(9);
  }
  const std::string given = Text(password);
  // Logged before the password is compared, so a refused attempt appears as well. A password not
  // passed is "-", which then fails against the document's own.
  Log("Open " + Narrow(document.path.substr(document.path.find_last_of(L"\\/") + 1)) + " password=" + given +
      " security=" + std::to_string(security) + " zone=" + ZoneOf(document.path));
  if (!document.password.empty() && given != document.password) return Refusal(error, refusal);
  return S_OK;
}

std::wstring NameOf(const Document& document) {
  // Without a separator find_last_of gives npos, and adding 1 wraps to 0: the whole path is the
  // name.
  return document.path.substr(document.path.find_last_of(L"\\/") + 1);
}

class WordApplication;

// Holds a reference to its application, because PrintOut writes to `pending` there and the caller
// may release the application first. The bodies stand below WordApplication, which is still
// incomplete here.
class WordDocument : public Object {
 public:
  WordDocument(WordApplication& application, Document document);
  ~WordDocument() override;

 protected:
  HRESULT Call(const std::string& name, WORD, const std::vector<VARIANT*>& arguments, VARIANT* result,
               EXCEPINFO*) override;

 private:
  WordApplication& application_;
  Document document_;
};

// msoAutomationSecurityLow: what Word and Excel take under automation until told otherwise.
constexpr int kMacrosEnabled = 1;

class WordApplication : public Object {
 public:
  int pending = 0;  // what BackgroundPrintingStatus answers next
  int security = kMacrosEnabled;

 protected:
  HRESULT Call(const std::string& name, WORD flags, const std::vector<VARIANT*>& arguments, VARIANT* result,
               EXCEPINFO* error) override {
    // Every property put succeeds and is logged, whatever its name; only AutomationSecurity
    // changes anything, and a value that is no number leaves it as it was.
    if (flags == DISPATCH_PROPERTYPUT) {
      Log("Word." + name + " " + Text(Argument(arguments, 0)));
      if (name == "AutomationSecurity") security = Number(Argument(arguments, 0), security);
      return S_OK;
    }
    if (name == "BackgroundPrintingStatus") {
      Log("Word.BackgroundPrintingStatus " + std::to_string(pending));
      // Answers first, then counts down: after a PrintOut set it to 2 the answers are 2, 1, 0 and
      // then 0 for good, so a caller that waits for the end has to ask more than once.
      return ReturnNumber(pending > 0 ? pending-- : 0, result);
    }
    if (name == "Quit") {
      Log("Word.Quit " + Text(Argument(arguments, 0)));
      return S_OK;
    }
    if (name == "Documents") return ReturnObject(new Documents(*this), result);
    (void)error;
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  class Documents : public Object {
   public:
    explicit Documents(WordApplication& application) : application_(application) { application_.AddRef(); }
    ~Documents() override { application_.Release(); }

   protected:
    HRESULT Call(const std::string& name, WORD, const std::vector<VARIANT*>& arguments, VARIANT* result,
                 EXCEPINFO* error) override {
      if (name != "Open") return DISP_E_MEMBERNOTFOUND;
      Log("Documents.Open readonly=" + Text(Argument(arguments, 2)) +
          " recent=" + Text(Argument(arguments, 3)));
      Document document;
      // The security level is the one in force at this moment; setting it after the open does not
      // alter what was logged.
      const HRESULT opened =
          OpenDocument(Argument(arguments, 0), Argument(arguments, 4), application_.security, error, document,
                       L"The password is incorrect. Word cannot open the document.");
      if (FAILED(opened)) return opened;
      return ReturnObject(new WordDocument(application_, document), result);
    }

   private:
    WordApplication& application_;
  };
};

WordDocument::WordDocument(WordApplication& application, Document document)
    : application_(application), document_(std::move(document)) {
  application_.AddRef();
}

WordDocument::~WordDocument() {
  application_.Release();
}

HRESULT WordDocument::Call(const std::string& name, WORD, const std::vector<VARIANT*>& arguments,
                           VARIANT* result, EXCEPINFO*) {
  if (name == "ComputeStatistics") {
    Log("Document.ComputeStatistics " + Text(Argument(arguments, 0)));
    // The page count is the answer whichever statistic is asked for; the argument is only logged.
    return ReturnNumber(document_.pages, result);
  }
  if (name == "Close") {
    Log("Document.Close " + Text(Argument(arguments, 0)));
    return S_OK;
  }
  if (name != "PrintOut") return DISP_E_MEMBERNOTFOUND;
  std::string line = "Document.PrintOut";
  // A fixed 18 fields, "-" for each one missing, so that an argument keeps its place in the line
  // however many were passed.
  for (size_t i = 0; i < 18; ++i) line += " " + Text(Argument(arguments, i));
  Log(line + " default=" + DefaultPrinter());
  std::vector<int> pages;
  // With 4 as argument 2 the pages come from the list in argument 8, in its order; with anything
  // else, or nothing, the whole document is printed.
  if (Number(Argument(arguments, 2), 0) == 4) {
    pages = PageList(Text(Argument(arguments, 8)));
  } else {
    for (int page = 1; page <= document_.pages; ++page) pages.push_back(page);
  }
  PrintPages(NameOf(document_), pages, Number(Argument(arguments, 7), 1));
  application_.pending = 2;
  return S_OK;
}

class ExcelApplication : public Object {
 public:
  int security = kMacrosEnabled;

 protected:
  HRESULT Call(const std::string& name, WORD flags, const std::vector<VARIANT*>& arguments, VARIANT* result,
               EXCEPINFO*) override {
    if (flags == DISPATCH_PROPERTYPUT) {
      Log("Excel." + name + " " + Text(Argument(arguments, 0)));
      if (name == "AutomationSecurity") security = Number(Argument(arguments, 0), security);
      return S_OK;
    }
    if (name == "Quit") {
      Log("Excel.Quit");
      return S_OK;
    }
    if (name == "Workbooks") return ReturnObject(new Workbooks(*this), result);
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  // Unlike WordDocument it keeps no reference to the application, as none of its calls needs one.
  class Workbook : public Object {
   public:
    explicit Workbook(Document document) : document_(std::move(document)) {}

   protected:
    HRESULT Call(const std::string& name, WORD, const std::vector<VARIANT*>& arguments, VARIANT*,
                 EXCEPINFO*) override {
      if (name == "Close") {
        Log("Workbook.Close " + Text(Argument(arguments, 0)));
        return S_OK;
      }
      if (name != "PrintOut") return DISP_E_MEMBERNOTFOUND;
      const int from = Number(Argument(arguments, 0), 1);
      const int to = Number(Argument(arguments, 1), document_.pages);
      const int copies = Number(Argument(arguments, 2), 1);
      // The count tells apart arguments passed as omitted and arguments not passed at all, which
      // both show as "-".
      Log("Workbook.PrintOut " + Text(Argument(arguments, 0)) + " " + Text(Argument(arguments, 1)) + " " +
          Text(Argument(arguments, 2)) + " arguments=" + std::to_string(arguments.size()) +
          " default=" + DefaultPrinter());
      std::vector<int> pages;
      // Held to the pages the document has: from 2 to 9 of a document of 3 pages prints 2 and 3.
      for (int page = from; page <= to && page <= document_.pages; ++page) pages.push_back(page);
      PrintPages(NameOf(document_), pages, copies);
      return S_OK;
    }

   private:
    Document document_;
  };

  class Workbooks : public Object {
   public:
    explicit Workbooks(ExcelApplication& application) : application_(application) { application_.AddRef(); }
    ~Workbooks() override { application_.Release(); }

   protected:
    HRESULT Call(const std::string& name, WORD, const std::vector<VARIANT*>& arguments, VARIANT* result,
                 EXCEPINFO* error) override {
      if (name != "Open") return DISP_E_MEMBERNOTFOUND;
      Log("Workbooks.Open links=" + Text(Argument(arguments, 1)) +
          " readonly=" + Text(Argument(arguments, 2)));
      Document document;
      const HRESULT opened =
          OpenDocument(Argument(arguments, 0), Argument(arguments, 4), application_.security, error, document,
                       L"The password you supplied is not correct.");
      if (FAILED(opened)) return opened;
      return ReturnObject(new Workbook(document), result);
    }

   private:
    ExcelApplication& application_;
  };
};

// Its two instances are globals that are never deleted, so AddRef and Release return fixed numbers
// and QueryInterface counts nothing.
class Factory : public IClassFactory {
 public:
  explicit Factory(bool word) : word_(word) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (id == IID_IUnknown || id == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID id, void** object) override {
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    Log(word_ ? "Word.Application" : "Excel.Application");
    Object* created = word_ ? static_cast<Object*>(new WordApplication()) : new ExcelApplication();
    // On success the count goes to 2 and the Release below leaves the caller's one. If the
    // interface is refused it stays at 1, and that Release deletes the object.
    const HRESULT result = created->QueryInterface(id, object);
    created->Release();
    return result;
  }
  // No locks are counted, since DllCanUnloadNow never lets the library go.
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  bool word_;
};

Factory word_factory(true);
Factory excel_factory(false);

}  // namespace

// COM's way in: the class id picks the factory, whose CreateInstance then makes the application
// object.
extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID id, REFIID interface_id, void** object) {
  if (id == kWordClass) return word_factory.QueryInterface(interface_id, object);
  if (id == kExcelClass) return excel_factory.QueryInterface(interface_id, object);
  *object = nullptr;
  return CLASS_E_CLASSNOTAVAILABLE;
}

// The library stays loaded for the life of the process, so no object outlives its code.
extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
  return S_FALSE;
}
