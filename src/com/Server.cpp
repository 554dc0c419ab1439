// The in-process server: class factories, unloading, and registration in the per-user
// registry file under the user's data folder.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>

#include "com/Describe.hpp"
#include "platform/dx/Platform.hpp"

namespace korva::com {

namespace {

// Hands out objects of one class. The interface must stay the first member, because Self turns the
// interface pointer straight back into a Factory. The count starts at 1 for the code that creates
// it.
struct Factory {
  IClassFactory base;
  std::atomic<uint32_t> refs{1};
  const ClassDesc* cls;
};

Factory* Self(IClassFactory* p) { return reinterpret_cast<Factory*>(p); }

uint32_t FactoryAddRef(IClassFactory* self) { return ++Self(self)->refs; }
// The last release deletes the factory and then reports it gone, matching the ObjectCreated call
// in DllGetClassObject. The count is kept in a local because the object may no longer exist at the
// return.
uint32_t FactoryRelease(IClassFactory* self) {
  const uint32_t n = --Self(self)->refs;
  if (n == 0) {
    delete Self(self);
    ObjectDestroyed();
  }
  return n;
}
// Success hands out a new reference that the caller must release; on failure the result stays
// null.
HRESULT FactoryQuery(IClassFactory* self, const IID* riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!riid) return E_INVALIDARG;
  if (SameGuid(*riid, IID_IUnknown) || SameGuid(*riid, IID_IClassFactory)) {
    FactoryAddRef(self);
    *ppv = self;
    return S_OK;
  }
  return E_NOINTERFACE;
}
// Creates the object, wraps it for dispatch and asks it for the wanted interface. Exceptions for
// lack of memory and engine errors become result codes here.
HRESULT FactoryCreate(IClassFactory* self, IUnknown* outer, const IID* riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  if (!riid) return E_INVALIDARG;
  try {
    IDispatch* d = Wrap(Self(self)->cls->create());
    const HRESULT hr = d->lpVtbl->QueryInterface(d, riid, ppv);
    // Drops the creation reference whatever the query returned: on success the caller's own
    // reference keeps the object alive, on failure the object goes away here.
    d->lpVtbl->Release(d);
    return hr;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const rt::Error&) {
    return E_FAIL;
  }
}
HRESULT FactoryLock(IClassFactory*, int32_t on) {
  Lock(on != 0);
  return S_OK;
}

const IClassFactoryVtbl kFactoryVtbl = {FactoryQuery, FactoryAddRef, FactoryRelease, FactoryCreate, FactoryLock};

// The text is 38 characters with braces and dashes, so with the final zero it takes 39 of the 40
// bytes. ParseGuid relies on that length.
std::string GuidText(const GUID& g) {
  char s[40];
  std::snprintf(s, sizeof s, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return s;
}

// The registry file: $XDG_DATA_HOME/korva/registry (an absolute XDG_DATA_HOME only), else
// $HOME/.local/share/korva/registry. Empty when neither names a folder.
std::string RegistryFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/korva";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/share/korva";
  return {};
}

// Creates the path from the top down, one folder per slash: /a/b gives /a, then /a/b. The scan
// starts at 1 so that the leading slash does not produce an empty name. A folder that exists
// already counts as success, and new ones are open to the user alone.
bool MakeFolders(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      const std::string part = path.substr(0, i);
      if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
  }
  return true;
}

// Finds the file this code was loaded from by asking the loader which module holds one of its own
// functions. Links are resolved where possible; otherwise the loader's name is used, and the
// result is empty when the loader knows none.
std::string LibraryPath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&DllGetClassObject), &info) && info.dli_fname) {
    char* real = realpath(info.dli_fname, nullptr);
    if (real) {
      std::string s = real;
      std::free(real);
      return s;
    }
    return info.dli_fname;
  }
  return {};
}

// Registry lines are "key=value"; the component's keys all start with its library name or
// with the class ids of its classes.
std::vector<std::string> ReadLines(const std::string& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  // A file that cannot be opened yields no lines, so a first registration starts from an empty
  // list.
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

bool Ours(const std::string& line) {
  if (line.rfind("KorvaDX7_engine03", 0) == 0) return true;
  if (line.rfind("TypeLib\\" + GuidText(LibraryId()), 0) == 0) return true;
  for (const ClassDesc* c : Classes())
    if (line.rfind("CLSID\\" + GuidText(c->Clsid()), 0) == 0) return true;
  return false;
}

// Registering and unregistering share one path: the component's old lines are dropped, the others
// are kept in order, and new lines are added just when registering. Registering twice therefore
// leaves one set of entries.
HRESULT WriteRegistry(bool add) {
  const std::string folder = RegistryFolder();
  if (folder.empty() || !MakeFolders(folder)) return SELFREG_E_CLASS;
  const std::string file = folder + "/registry";
  std::vector<std::string> keep;
  for (const std::string& l : ReadLines(file))
    if (!Ours(l)) keep.push_back(l);
  if (add) {
    const std::string lib = LibraryPath();
    keep.push_back("TypeLib\\" + GuidText(LibraryId()) + "\\1.3=Korva Dx7 engine version 1.03");
    keep.push_back("TypeLib\\" + GuidText(LibraryId()) + "\\1.3\\0\\linux=" + lib);
    for (const ClassDesc* c : Classes()) {
      // A class without a create function cannot be made from outside, so it gets no registry
      // entries.
      if (!c->create) continue;
      const std::string key = "CLSID\\" + GuidText(c->Clsid());
      keep.push_back(key + "=" + c->ProgId());
      keep.push_back(key + "\\InprocServer32=" + lib);
      keep.push_back(key + "\\ProgID=" + c->ProgId());
      keep.push_back(key + "\\TypeLib=" + GuidText(LibraryId()));
      keep.push_back(c->ProgId() + "\\CLSID=" + GuidText(c->Clsid()));
    }
  }
  // The new text goes to a neighbouring file that then replaces the registry by rename, so a
  // reader sees either the old file or the new one. The inner block closes the stream before the
  // rename.
  const std::string tmp = file + ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    for (const std::string& l : keep) out << l << '\n';
    if (!out) return SELFREG_E_CLASS;
  }
  if (std::rename(tmp.c_str(), file.c_str()) != 0) return SELFREG_E_CLASS;
  return S_OK;
}

// Reads the form GuidText writes. The length test is needed because sscanf also accepts fields
// with fewer digits. The target is untouched unless all eleven fields were read.
bool ParseGuid(const std::string& s, GUID& g) {
  unsigned d[11];
  if (s.size() != 38 ||
      std::sscanf(s.c_str(), "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}", &d[0], &d[1], &d[2], &d[3], &d[4], &d[5],
                  &d[6], &d[7], &d[8], &d[9], &d[10]) != 11)
    return false;
  g.Data1 = d[0];
  g.Data2 = static_cast<uint16_t>(d[1]);
  g.Data3 = static_cast<uint16_t>(d[2]);
  for (int i = 0; i < 8; ++i) g.Data4[i] = static_cast<uint8_t>(d[3 + i]);
  return true;
}

}  // namespace

}  // namespace korva::com

using namespace korva::com;

extern "C" {

// The factory starts with one reference, the query adds the caller's, and the release takes the
// first away: 1, 2, 1. If the query fails the count goes from 1 to 0, and the same release
// destroys the factory.
HRESULT DllGetClassObject(const CLSID* rclsid, const IID* riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!rclsid || !riid) return E_INVALIDARG;
  const ClassDesc* cls = ClassById(*rclsid);
  if (!cls) return CLASS_E_CLASSNOTAVAILABLE;
  auto* f = new (std::nothrow) Factory{{&kFactoryVtbl}, {1}, cls};
  if (!f) return E_OUTOFMEMORY;
  ObjectCreated();
  const HRESULT hr = FactoryQuery(&f->base, riid, ppv);
  FactoryRelease(&f->base);
  return hr;
}

HRESULT DllCanUnloadNow(void) { return CanUnload() ? S_OK : S_FALSE; }
HRESULT DllRegisterServer(void) { return WriteRegistry(true); }
HRESULT DllUnregisterServer(void) { return WriteRegistry(false); }

// Looks in the registry file first, then among the component's own classes. A matching line whose
// class id does not parse is passed over and the search goes on.
HRESULT CLSIDFromProgID(const OLECHAR* progId, CLSID* clsid) {
  if (!progId || !clsid) return E_INVALIDARG;
  size_t n = 0;
  while (progId[n]) ++n;
  const std::string name = ToUtf8(progId, n);
  const std::string folder = RegistryFolder();
  if (!folder.empty()) {
    const std::string key = name + "\\CLSID=";
    for (const std::string& l : ReadLines(folder + "/registry"))
      if (l.size() > key.size() && FoldName(l.substr(0, key.size())) == FoldName(key) &&
          ParseGuid(l.substr(key.size()), *clsid))
        return S_OK;
  }
  // The library that answers is the component itself: its own classes are known by name.
  const ClassDesc* cls = name.find('.') != std::string::npos ? ClassByName(name) : nullptr;
  // Also reached for a name without a dot, which is not looked up among the classes.
  if (!cls) return static_cast<HRESULT>(0x800401F3u);  // CO_E_CLASSSTRING
  *clsid = cls->Clsid();
  return S_OK;
}

// Exceptions must not cross the C interface, so these host functions turn them into 0.
int32_t KorvaHostCreateWindow(int32_t width, int32_t height) {
  try {
    return korva::dx::Platform::CreateWindow(0, 0, width, height);
  } catch (...) {
    return 0;
  }
}

// A result of 0 can mean a failure as well as a pixel of that value.
uint32_t KorvaHostWindowPixel(int32_t hwnd, int32_t x, int32_t y) {
  try {
    return korva::dx::Platform::WindowPicture(hwnd).At(x, y);
  } catch (...) {
    return 0;
  }
}

int32_t KorvaHostWriteWindowPNG(int32_t hwnd, const char* path) {
  try {
    return path && korva::dx::Platform::WriteWindowPNG(hwnd, path) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
