/* A late-bound host in plain C: loads the library with dlopen and reaches the engine only
   through the server entry points and IDispatch, by names. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "com/KorvaCom.h"

/* Counts failed checks over the whole run; main turns a non-zero count into exit code 1. */
static int failures = 0;
/* Reports and counts a failure but does not leave the function, so later checks still run; a test
   that cannot go on without an object has to return by itself. The do-while form makes the macro
   one statement. */
#define CHECK(cond)                                                  \
  do {                                                               \
    if (!(cond)) {                                                   \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                    \
    }                                                                \
  } while (0)

/* These pointers stand for the library's exports. main fills them with dlsym before the first
   test, and no test may run earlier. */
static HRESULT (*pGetClassObject)(const CLSID*, const IID*, void**);
static HRESULT (*pCanUnloadNow)(void);
static HRESULT (*pRegister)(void);
static HRESULT (*pUnregister)(void);
static HRESULT (*pClsidFromProgId)(const OLECHAR*, CLSID*);
static HRESULT (*pVariantClear)(VARIANT*);
static BSTR (*pSysAllocStringLen)(const OLECHAR*, uint32_t);
static uint32_t (*pSysStringLen)(BSTR);
static void (*pSysFreeString)(BSTR);
static int32_t (*pCreateWindow)(int32_t, int32_t);
static uint32_t (*pWindowPixel)(int32_t, int32_t, int32_t);
static int32_t (*pWritePng)(int32_t, const char*);
/* The host is not linked with the library, so it carries its own copies of these ids. The null id
   fills the reserved interface argument of GetIDsOfNames and Invoke. */
static const IID IID_NULL_local = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
static const IID IID_IDispatch_local = {0x00020400, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
static const IID IID_IClassFactory_local = {0x00000001, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

/* Copies up to and including the terminating zero, one byte to one UTF-16 unit, so it suits ASCII
   text only. The output needs room for strlen(s) + 1 units. */
static void Wide(const char* s, OLECHAR* out) {
  while ((*out++ = (unsigned char)*s++)) {
  }
}

/* The text may have at most 511 characters. The caller owns the result and frees it with
   pSysFreeString. */
static BSTR Bstr(const char* s) {
  OLECHAR w[512];
  Wide(s, w);
  return pSysAllocStringLen(w, (uint32_t)strlen(s));
}


/* Gives DISPID_UNKNOWN for a name the object does not have. Names are limited to 127 characters by
   the buffer. */
static DISPID Id(IDispatch* d, const char* name) {
  OLECHAR w[128];
  OLECHAR* names[1] = {w};
  DISPID id = DISPID_UNKNOWN;
  Wide(name, w);
  if (d->lpVtbl->GetIDsOfNames(d, &IID_NULL_local, names, 1, 0, &id) != S_OK) return DISPID_UNKNOWN;
  return id;
}

/* Calls a member by name; args are in natural order here and reversed for Invoke. */
static HRESULT Call(IDispatch* d, const char* name, uint16_t flags, VARIANT* args, uint32_t n, VARIANT* result,
                    EXCEPINFO* ex) {
  /* Room for 16 arguments, which bounds n. */
  VARIANT rev[16];
  DISPPARAMS dp;
  DISPID put = DISPID_PROPERTYPUT;
  uint32_t i, err = 0;
  /* With three arguments, args[0] lands in rev[2] and args[2] in rev[0]. */
  for (i = 0; i < n; ++i) rev[n - 1 - i] = args[i];
  dp.rgvarg = rev;
  dp.cArgs = n;
  /* Automation wants the new value of a property put passed as a named argument with the id
     DISPID_PROPERTYPUT; other calls name none. */
  dp.rgdispidNamedArgs = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) ? &put : NULL;
  dp.cNamedArgs = dp.rgdispidNamedArgs ? 1 : 0;
  /* Zeroed first, so that after a failed call the caller can test the strings for null before
     freeing them. */
  if (ex) memset(ex, 0, sizeof *ex);
  return d->lpVtbl->Invoke(d, Id(d, name), &IID_NULL_local, 0, flags, &dp, result, ex, &err);
}

/* This and the builders below zero the whole VARIANT, so the reserved fields and the unused part
   of the union hold no stray bytes. */
static void VariantInit_local(VARIANT* v) { memset(v, 0, sizeof *v); }
static VARIANT I4(int32_t v) { VARIANT x; memset(&x, 0, sizeof x); x.vt = VT_I4; x.lVal = v; return x; }
static VARIANT R4(float v) { VARIANT x; memset(&x, 0, sizeof x); x.vt = VT_R4; x.fltVal = v; return x; }
static VARIANT R8(double v) { VARIANT x; memset(&x, 0, sizeof x); x.vt = VT_R8; x.dblVal = v; return x; }
/* The variant only points at the caller's variable, which must outlive the call and have the type
   named by vt. */
static VARIANT Ref(VARTYPE vt, void* p) { VARIANT x; memset(&x, 0, sizeof x); x.vt = (VARTYPE)(VT_BYREF | vt); x.byref = p; return x; }
/* Borrows the record instead of copying it. The data is often a local array, so a variant built
   here must not go to pVariantClear. */
static VARIANT Rec(void* data, IRecordInfo* info) {
  VARIANT x; memset(&x, 0, sizeof x); x.vt = VT_RECORD; x.brecVal.pvRecord = data; x.brecVal.pRecInfo = info; return x;
}

static IDispatch* Create(const char* progId) {
  OLECHAR w[128];
  CLSID clsid;
  IClassFactory* f = NULL;
  /* Stays NULL when no object is made, so callers need to test only the returned pointer. On
     success the caller holds one reference and must release it. */
  IDispatch* d = NULL;
  Wide(progId, w);
  if (pClsidFromProgId(w, &clsid) != S_OK) return NULL;
  if (pGetClassObject(&clsid, &IID_IClassFactory_local, (void**)&f) != S_OK) return NULL;
  f->lpVtbl->CreateInstance(f, NULL, &IID_IDispatch_local, (void**)&d);
  /* The new object does not depend on the factory, which can go at once. */
  f->lpVtbl->Release(f);
  return d;
}

/* A 4 x 4 24-bit BMP of one colour. */
static void WriteBmp(const char* path, unsigned r, unsigned g, unsigned b) {
  /* A 54-byte header, then 4 rows of 4 pixels at 3 bytes each, which is 48. A row takes 12 bytes,
     already a multiple of 4, so the format asks for no padding. */
  unsigned char f[54 + 48];
  size_t p;
  FILE* out;
  memset(f, 0, sizeof f);
  /* The header fields are little-endian. Each value here fits in one byte, the largest being the
     file size of 102, so setting the low byte is enough over the zeroed rest. */
  f[0] = 'B'; f[1] = 'M'; f[2] = sizeof f; f[10] = 54; f[14] = 40; f[18] = 4; f[22] = 4; f[26] = 1; f[28] = 24;
  /* BMP stores a pixel as blue, green, red. */
  for (p = 54; p < sizeof f; p += 3) { f[p] = (unsigned char)b; f[p + 1] = (unsigned char)g; f[p + 2] = (unsigned char)r; }
  out = fopen(path, "wb");
  fwrite(f, 1, sizeof f, out);
  fclose(out);
}

/* The README's late-bound host, as a program linked with the library writes it: the entry
   points here are the ones looked up with dlsym. */
#define CLSIDFromProgID pClsidFromProgId
/* These names let the sample below read as linked code while still calling through the looked-up
   pointers. */
#define DllGetClassObject pGetClassObject
#define DllCanUnloadNow pCanUnloadNow
#define KorvaHostCreateWindow pCreateWindow
#define IID_IClassFactory IID_IClassFactory_local
#define IID_IDispatch IID_IDispatch_local
#define IID_NULL IID_NULL_local
#define SysFreeString pSysFreeString

/* Calls the vtable directly, without the Create and Call helpers, so that it stands as a complete
   example of a host. */
static void TestReadmeHost(void) {
  /* README: begin */
  OLECHAR progId[] = u"KorvaDX7_engine03.korva_DX7"; /* UTF-16, as OLECHAR is */
  OLECHAR clear[] = u"clearmatrix", init[] = u"Initialize_Windowed"; /* names in any case */
  OLECHAR* names[] = {clear, init};
  DISPID ids[2];
  CLSID clsid;
  IClassFactory* factory;
  IDispatch* engine;
  int32_t hwnd = KorvaHostCreateWindow(320, 240);
  /* The window handle travels by reference: the variant holds the address of hwnd. */
  VARIANT arg = {.vt = VT_BYREF | VT_I4, .plVal = &hwnd}, result;
  DISPPARAMS none = {NULL, NULL, 0, 0}, params = {&arg, NULL, 1, 0}; /* arguments in reverse order */
  EXCEPINFO error;

  CLSIDFromProgID(progId, &clsid);
  DllGetClassObject(&clsid, &IID_IClassFactory, (void**)&factory);
  factory->lpVtbl->CreateInstance(factory, NULL, &IID_IDispatch, (void**)&engine);
  factory->lpVtbl->Release(factory);
  /* One call per member: in a single call GetIDsOfNames takes the names after the first as
     parameter names of that first member, so the two methods cannot be looked up together. */
  engine->lpVtbl->GetIDsOfNames(engine, &IID_NULL, &names[0], 1, 0, &ids[0]);
  engine->lpVtbl->GetIDsOfNames(engine, &IID_NULL, &names[1], 1, 0, &ids[1]);

  /* Before set-up the engine has no device: the member fails with its error number. */
  CHECK(engine->lpVtbl->Invoke(engine, ids[0], &IID_NULL, 0, DISPATCH_METHOD, &none, NULL, &error, NULL) ==
        DISP_E_EXCEPTION);
  /* 91 is 0x5B, so the code is 0x800A005B: the run time's error number in the low word. */
  CHECK(error.scode == (HRESULT)(0x800A0000u + 91)); /* object variable not set */
  /* The strings of a filled EXCEPINFO belong to the caller. */
  SysFreeString(error.bstrSource);
  SysFreeString(error.bstrDescription);

  CHECK(engine->lpVtbl->Invoke(engine, ids[1], &IID_NULL, 0, DISPATCH_METHOD, &params, &result, &error, NULL) ==
        S_OK);
  CHECK(result.vt == VT_BOOL && result.boolVal == VARIANT_TRUE);
  CHECK(engine->lpVtbl->Invoke(engine, ids[0], &IID_NULL, 0, DISPATCH_METHOD, &none, NULL, &error, NULL) == S_OK);
  /* Release returns the remaining count, so zero shows that no reference was leaked by the calls
     above. */
  CHECK(engine->lpVtbl->Release(engine) == 0);
  /* Holds only if the earlier tests also left no object or factory alive. */
  CHECK(DllCanUnloadNow() == S_OK);
  /* README: end */
}

#undef CLSIDFromProgID
#undef DllGetClassObject
#undef DllCanUnloadNow
#undef KorvaHostCreateWindow
#undef IID_IClassFactory
#undef IID_IDispatch
#undef IID_NULL
#undef SysFreeString

/* Exercises argument conversion, record passing and failure codes on an object that needs no
   window or device. */
static void TestMath(void) {
  IDispatch* m = Create("KorvaDX7_engine03.cMATH");
  VARIANT a[4], r, vec, mat;
  EXCEPINFO ex;
  float v[3], dest[3] = {9, 9, 9};
  IRecordInfo* vecInfo;
  CHECK(m != NULL);
  if (!m) return;
  /* Vector(1, "2", 3.5) by name, any case. */
  a[0] = I4(1); a[1] = R8(2); a[2] = R4(3.5f);
  /* An integer, a double and a float all convert to the member's parameters. The record returned
     in vec belongs to this function until it is cleared at the end. */
  CHECK(Call(m, "vector", DISPATCH_METHOD, a, 3, &vec, &ex) == S_OK);
  CHECK(vec.vt == VT_RECORD);
  memcpy(v, vec.brecVal.pvRecord, sizeof v);
  CHECK(v[0] == 1 && v[1] == 2 && v[2] == 3.5f);
  /* Borrowed from vec, so vec must stay uncleared while records are built with it. */
  vecInfo = vec.brecVal.pRecInfo;
  /* VectorSubtract(Dest, A, B) writes Dest through the reference. */
  {
    float A[3] = {5, 5, 5}, B[3] = {1, 2, 3};
    /* dest is passed as a plain record, yet it can be written, because a record variant carries a
       pointer to the data. The result replaces the three nines: 5-1, 5-2 and 5-3 give 4, 3 and 2. */
    a[0] = Rec(dest, vecInfo); a[1] = Rec(A, vecInfo); a[2] = Rec(B, vecInfo);
    CHECK(Call(m, "VectorSubtract", DISPATCH_METHOD, a, 3, NULL, &ex) == S_OK);
    CHECK(dest[0] == 4 && dest[1] == 3 && dest[2] == 2);
  }
  /* IdentityMatrix(Dest) into a by-reference Empty variant: a record comes back. */
  VariantInit_local(&mat);
  /* The type is Empty at this point, so the member decides what the variant becomes. */
  a[0] = Ref(VT_VARIANT, &mat);
  CHECK(Call(m, "IdentityMatrix", DISPATCH_METHOD, a, 1, NULL, &ex) == S_OK);
  CHECK(mat.vt == VT_RECORD && ((float*)mat.brecVal.pvRecord)[0] == 1.0f && ((float*)mat.brecVal.pvRecord)[1] == 0.0f);
  /* This record was allocated by the library, unlike those made with Rec, and has to be cleared. */
  pVariantClear(&mat);
  /* A failing member: Arcsin(2) is an invalid call (5). */
  a[0] = I4(2);
  CHECK(Call(m, "Arcsin", DISPATCH_METHOD, a, 1, &r, &ex) == DISP_E_EXCEPTION);
  CHECK(ex.scode == (HRESULT)(0x800A0000u + 5));
  if (ex.bstrDescription) pSysFreeString(ex.bstrDescription);
  if (ex.bstrSource) pSysFreeString(ex.bstrSource);
  /* Bad counts and types never reach the member. */
  CHECK(Call(m, "Vector", DISPATCH_METHOD, a, 1, &r, &ex) == DISP_E_BADPARAMCOUNT);
  a[0] = R8(0); a[1] = R8(0); a[2] = R8(0); a[3] = R8(0);
  /* Vector takes three arguments, so one is too few and four are too many. */
  CHECK(Call(m, "Vector", DISPATCH_METHOD, a, 4, &r, &ex) == DISP_E_BADPARAMCOUNT);
  a[0] = I4(1);
  CHECK(Call(m, "VectorNormalize", DISPATCH_METHOD, a, 1, &r, &ex) == DISP_E_TYPEMISMATCH);
  CHECK(Id(m, "NoSuchMember") == DISPID_UNKNOWN);
  pVariantClear(&vec);
  /* Zero proves that neither the failed calls nor the results kept a reference to the object. */
  CHECK(m->lpVtbl->Release(m) == 0);
}

/* Draws one red box through the engine and reads the frame back, then checks error numbers, a
   property and the release order. */
static void TestEngine(const char* folder) {
  IDispatch* e = Create("KorvaDX7_engine03.korva_DX7");
  IDispatch* dev = NULL;
  IDispatch* m = Create("KorvaDX7_engine03.cMATH");
  VARIANT a[8], r, from, to;
  EXCEPINFO ex;
  /* At 160 x 120 the pixel read later, (80, 60), is the centre. */
  int32_t hwnd = pCreateWindow(160, 120);
  char bmp[600], png[600];
  uint32_t c;
  CHECK(e != NULL && m != NULL && hwnd != 0);
  if (!e || !m) return;
  a[0] = Ref(VT_I4, &hwnd);
  CHECK(Call(e, "Initialize_Windowed", DISPATCH_METHOD, a, 1, &r, &ex) == S_OK);
  CHECK(r.vt == VT_BOOL && r.boolVal == VARIANT_TRUE);
  /* A textured box from the cube table, lighting off, seen from the front. */
  snprintf(bmp, sizeof bmp, "%s/red.bmp", folder);
  WriteBmp(bmp, 255, 0, 0);
  a[0] = R4(0); a[1] = R4(0); a[2] = R4(0);
  CHECK(Call(m, "Vector", DISPATCH_METHOD, a, 3, &from, &ex) == S_OK);
  a[0] = R4(2); a[1] = R4(2); a[2] = R4(2);
  CHECK(Call(m, "Vector", DISPATCH_METHOD, a, 3, &to, &ex) == S_OK);
  /* The box runs from (0, 0, 0) to (2, 2, 2). These are shallow copies: from and to still own the
     two records. */
  a[0] = from; a[1] = to; a[2] = I4(0); a[3] = I4(0); a[4] = I4(0);
  a[5].vt = VT_BSTR; a[5].bstrVal = Bstr(bmp);
  CHECK(Call(e, "ADD_cubeEXTERN_face", DISPATCH_METHOD, a, 6, &r, &ex) == S_OK);
  /* The first entry of the table gets index 0, which the render call below uses. */
  CHECK(r.vt == VT_I2 && r.iVal == 0);
  /* An argument string stays the caller's after the call. */
  pSysFreeString(a[5].bstrVal);
  ((float*)from.brecVal.pvRecord)[0] = -6; ((float*)from.brecVal.pvRecord)[1] = 1; ((float*)from.brecVal.pvRecord)[2] = 1; /* yaw 0 looks along +x */
  ((float*)to.brecVal.pvRecord)[0] = 1; ((float*)to.brecVal.pvRecord)[1] = 1; ((float*)to.brecVal.pvRecord)[2] = 0;
  /* The record of from is reused as the eye at (-6, 1, 1). Looking along +x from there, the view
     line meets the box at (0, 1, 1), the middle of its near face, so the centre pixel must be red. */
  a[0] = from;
  CHECK(Call(e, "SET_cameraEYE", DISPATCH_METHOD, a, 1, NULL, &ex) == S_OK);
  CHECK(Call(e, "Camera_update", DISPATCH_METHOD, NULL, 0, NULL, &ex) == S_OK);
  /* Overwriting a[0] loses nothing, since the record it pointed to is still held by from. */
  a[0].vt = VT_BOOL; a[0].boolVal = VARIANT_FALSE;
  CHECK(Call(e, "Set_Light", DISPATCH_METHOD, a, 1, &r, &ex) == S_OK);
  pVariantClear(&r);
  /* Both flags together are what a late-bound host sends when its syntax cannot tell a property
     read from a method call. */
  CHECK(Call(e, "D3D_DEV", DISPATCH_PROPERTYGET | DISPATCH_METHOD, NULL, 0, &r, &ex) == S_OK);
  CHECK(r.vt == VT_DISPATCH && r.pdispVal != NULL);
  /* dev takes over the reference in r, so r is not cleared and dev is released at the end. */
  dev = r.pdispVal;
  CHECK(Call(e, "Clear_3D", DISPATCH_METHOD, NULL, 0, NULL, &ex) == S_OK);
  CHECK(Call(dev, "BeginScene", DISPATCH_METHOD, NULL, 0, NULL, &ex) == S_OK);
  a[0] = I4(0);
  /* Drawing has to sit between BeginScene and EndScene; FLIPP then brings the frame to the window,
     where the pixel is read. */
  CHECK(Call(e, "Render_EXTERNcube", DISPATCH_METHOD, a, 1, NULL, &ex) == S_OK);
  CHECK(Call(dev, "EndScene", DISPATCH_METHOD, NULL, 0, NULL, &ex) == S_OK);
  a[0] = I4(hwnd);
  CHECK(Call(e, "FLIPP", DISPATCH_METHOD, a, 1, NULL, &ex) == S_OK);
  c = pWindowPixel(hwnd, 80, 60);
  if (getenv("KORVA_HOST_PNG")) pWritePng(hwnd, getenv("KORVA_HOST_PNG"));
  /* Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. The limits leave some room for
     filtering and rounding, so red need not be exactly 255. */
  if (!(((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) < 40 && (c & 0xFF) < 40)) {
    snprintf(png, sizeof png, "%s/host_cube.png", folder);
    pWritePng(hwnd, png);
    fprintf(stderr, "centre pixel %08X, frame in %s\n", c, png);
    /* Counted by hand instead of through CHECK, because a failure here also saves the frame and
       prints the pixel. */
    ++failures;
  }
  /* Errors come back with the run time's number: cube 5 does not exist (9). */
  a[0] = I4(5);
  /* Only cube 0 was added, so index 5 lies outside the table. The scene is opened around the
     failing call and closed after it, as a normal frame would be. */
  CHECK(Call(dev, "BeginScene", DISPATCH_METHOD, NULL, 0, NULL, &ex) == S_OK);
  CHECK(Call(e, "Render_EXTERNcube", DISPATCH_METHOD, a, 1, NULL, &ex) == DISP_E_EXCEPTION);
  CHECK(ex.scode == (HRESULT)(0x800A0000u + 9));
  if (ex.bstrDescription) pSysFreeString(ex.bstrDescription);
  if (ex.bstrSource) pSysFreeString(ex.bstrSource);
  CHECK(Call(dev, "EndScene", DISPATCH_METHOD, NULL, 0, NULL, &ex) == S_OK);
  /* A property put and get by name. */
  a[0] = I4(0x00FF00);
  CHECK(Call(e, "device_clear_color", DISPATCH_PROPERTYPUT, a, 1, NULL, &ex) == S_OK);
  /* Read back with other capitals than the put used, so both spellings must lead to one property. */
  CHECK(Call(e, "device_CLEAR_COLOR", DISPATCH_PROPERTYGET, NULL, 0, &r, &ex) == S_OK);
  CHECK(r.vt == VT_I4 && r.lVal == 0x00FF00);
  a[0] = I4(hwnd);
  CHECK(Call(e, "FreeDX", DISPATCH_METHOD, a, 1, NULL, &ex) == S_OK);
  pVariantClear(&from);
  pVariantClear(&to);
  CHECK(dev->lpVtbl->Release(dev) == 0);
  CHECK(m->lpVtbl->Release(m) == 0);
  /* The engine object is still alive here, so the library must refuse to unload. */
  CHECK(pCanUnloadNow() == S_FALSE);
  CHECK(e->lpVtbl->Release(e) == 0);
}

/* A short 16-bit mono WAV of silence. */
static void WriteWav(const char* path) {
  /* A 44-byte header and 800 bytes of samples. Signed 16-bit silence is zero, so clearing the
     array already writes the sound. */
  unsigned char f[44 + 800];
  uint32_t v;
  FILE* out;
  memset(f, 0, sizeof f);
  /* The RIFF size leaves out its own 8 leading bytes: 844 - 8 = 836. Copying v byte for byte gives
     the little-endian order the format needs on a little-endian machine. */
  memcpy(f, "RIFF", 4); v = sizeof f - 8; memcpy(f + 4, &v, 4); memcpy(f + 8, "WAVEfmt ", 8);
  v = 16; memcpy(f + 16, &v, 4); f[20] = 1; f[22] = 1; v = 22050; memcpy(f + 24, &v, 4);
  /* 22050 samples a second at 2 bytes each make 44100 bytes a second. The 800 data bytes are 400
     samples, about 18 milliseconds. */
  v = 44100; memcpy(f + 28, &v, 4); f[32] = 2; f[34] = 16; memcpy(f + 36, "data", 4);
  v = 800; memcpy(f + 40, &v, 4);
  out = fopen(path, "wb");
  fwrite(f, 1, sizeof f, out);
  fclose(out);
}

/* A model, a terrain and a sound object, reached the same way. */
static void TestOthers(const char* folder) {
  IDispatch* e = Create("KorvaDX7_engine03.korva_DX7");
  IDispatch* model = Create("KorvaDX7_engine03.cKorva_3DSfile");
  IDispatch* land = Create("KorvaDX7_engine03.cKorva_landScape");
  IDispatch* sound = Create("KorvaDX7_engine03.cKorva_Sound");
  IDispatch* m = Create("KorvaDX7_engine03.cMATH");
  VARIANT a[4], r, vec;
  EXCEPINFO ex;
  char wav[600];
  int32_t hwnd = pCreateWindow(64, 64);
  CHECK(e && model && land && sound && m);
  if (!e || !model || !land || !sound || !m) return;
  a[0] = I4(2); a[1] = I4(3); a[2] = I4(4);
  CHECK(Call(m, "Vector", DISPATCH_METHOD, a, 3, &vec, &ex) == S_OK);
  a[0] = vec;
  /* The third component, 4, must survive the trip into the property and back out. */
  CHECK(Call(model, "Vscal", DISPATCH_PROPERTYPUT, a, 1, NULL, &ex) == S_OK);
  CHECK(Call(model, "vscal", DISPATCH_PROPERTYGET, NULL, 0, &r, &ex) == S_OK);
  CHECK(r.vt == VT_RECORD && ((float*)r.brecVal.pvRecord)[2] == 4.0f);
  pVariantClear(&r);
  /* The engine pointer is borrowed for the call, so a[0] must not be cleared. */
  a[0].vt = VT_DISPATCH; a[0].pdispVal = e;
  CHECK(Call(land, "INITIALIZE", DISPATCH_METHOD, a, 1, NULL, &ex) == S_OK);
  CHECK(Call(land, "Vscal", DISPATCH_PROPERTYGET, NULL, 0, &r, &ex) == S_OK);
  CHECK(r.vt == VT_RECORD && ((float*)r.brecVal.pvRecord)[0] == 1.0f);
  pVariantClear(&r);
  /* Only the pointer changes; the variant is still of type VT_DISPATCH, so the refusal can come
     only from the object's class. */
  a[0].pdispVal = m; /* a cMATH is no engine */
  CHECK(Call(land, "INITIALIZE", DISPATCH_METHOD, a, 1, NULL, &ex) == DISP_E_TYPEMISMATCH);
  a[0] = I4(hwnd);
  /* Only the window handle is given; the unit factor is left out. */
  CHECK(Call(sound, "INIT_SoundENGINE", DISPATCH_METHOD, a, 1, &r, &ex) == S_OK);
  CHECK(r.vt == VT_BOOL && r.boolVal == VARIANT_TRUE);
  snprintf(wav, sizeof wav, "%s/quiet.wav", folder);
  WriteWav(wav);
  a[0].vt = VT_BSTR; a[0].bstrVal = Bstr(wav);
  CHECK(Call(sound, "Load_Wav", DISPATCH_METHOD, a, 1, &r, &ex) == S_OK);
  /* INIT_SoundENGINE sets the count to 0, so the first load gets number 1. A result of 0 would
     mean that the sound object was not ready. */
  CHECK(r.vt == VT_I2 && r.iVal == 1);
  pSysFreeString(a[0].bstrVal);
  pVariantClear(&vec);
  /* land was given the engine, so it is released first and the engine last. */
  CHECK(sound->lpVtbl->Release(sound) == 0);
  CHECK(land->lpVtbl->Release(land) == 0);
  CHECK(model->lpVtbl->Release(model) == 0);
  CHECK(m->lpVtbl->Release(m) == 0);
  CHECK(e->lpVtbl->Release(e) == 0);
}

/* Searches line by line, so the text must lie within one line. A missing file counts as not found. */
static int FileHas(const char* path, const char* text) {
  char line[1024];
  int found = 0;
  FILE* f = fopen(path, "r");
  if (!f) return 0;
  while (fgets(line, sizeof line, f))
    if (strstr(line, text)) found = 1;
  fclose(f);
  return found;
}

/* True when the BSTR holds the ASCII text. */
static int Same(BSTR b, const char* text) {
  /* Comparing the lengths first keeps the loop inside both strings and refuses a BSTR that merely
     starts with the text. */
  uint32_t i, n = pSysStringLen(b);
  if (n != strlen(text)) return 0;
  for (i = 0; i < n; ++i)
    if (b[i] != (OLECHAR)(unsigned char)text[i]) return 0;
  return 1;
}

/* The timer's interface walked through its type information: functions in slot order, their
   names and parameter names, and an engine function's optional default. */
static void TestTypeInfo(void) {
  /* One row for each function in index order, with ids running from 7 to 12. params leaves out the
     return value. */
  static const struct {
    const char* name;
    DISPID id;
    INVOKEKIND kind;
    int16_t params;
  } expected[] = {{"SETsytemDate", 7, INVOKE_FUNC, 3}, {"Start_Timer", 8, INVOKE_FUNC, 0},
                  {"Stop_Timer", 9, INVOKE_FUNC, 0},   {"Timer_Duration", 10, INVOKE_PROPERTYGET, 0},
                  {"DURATION", 11, INVOKE_PROPERTYGET, 0}, {"putstring", 12, INVOKE_FUNC, 2}};
  IDispatch* t = Create("KorvaDX7_engine03.ztimer");
  IDispatch* e = Create("KorvaDX7_engine03.korva_DX7");
  ITypeInfo* ti = NULL;
  TYPEATTR* attr = NULL;
  FUNCDESC* fd = NULL;
  BSTR names[4];
  uint32_t count = 0, i, n;
  OLECHAR w[64];
  OLECHAR* lookup[1] = {w};
  MEMBERID id = 0;
  /* A negated string literal is false, so this check fails on purpose and prints the word as its
     message. */
  if (!t || !e) { CHECK(!"objects"); return; }
  CHECK(t->lpVtbl->GetTypeInfoCount(t, &count) == S_OK && count == 1);
  /* With a count of 1, index 0 is the only valid one. */
  CHECK(t->lpVtbl->GetTypeInfo(t, 1, 0, &ti) == DISP_E_BADINDEX);
  CHECK(t->lpVtbl->GetTypeInfo(t, 0, 0, &ti) == S_OK && ti);
  if (!ti) return;
  CHECK(ti->lpVtbl->GetTypeAttr(ti, &attr) == S_OK);
  CHECK(attr->typekind == TKIND_DISPATCH);
  CHECK(attr->cFuncs == 6);
  /* Copied out because attr may not be read once it is released. */
  n = attr->cFuncs;
  ti->lpVtbl->ReleaseTypeAttr(ti, attr);
  /* The second bound protects expected, which has six rows, should the type report more functions. */
  for (i = 0; i < n && i < 6; ++i) {
    CHECK(ti->lpVtbl->GetFuncDesc(ti, i, &fd) == S_OK);
    CHECK(fd->memid == expected[i].id);
    CHECK(fd->invkind == expected[i].kind);
    CHECK(fd->cParams == expected[i].params);
    CHECK(fd->funckind == FUNC_DISPATCH);
    CHECK(ti->lpVtbl->GetNames(ti, fd->memid, names, 4, &count) == S_OK);
    /* The member's own name comes first, then one for each parameter: SETsytemDate gives 1 + 3 =
       4, which just fills names. */
    CHECK(count == (uint32_t)(1 + fd->cParams));
    CHECK(Same(names[0], expected[i].name));
    if (i == 0) {
      /* SETsytemDate(Jour, MOIS, Année): 16-bit integers by reference, a Boolean result */
      CHECK(Same(names[1], "Jour"));
      /* A by-reference parameter is described as a pointer whose target is the 16-bit integer. */
      CHECK(fd->lprgelemdescParam[0].tdesc.vt == VT_PTR && fd->lprgelemdescParam[0].tdesc.lptdesc->vt == VT_I2);
      CHECK(fd->lprgelemdescParam[0].paramdesc.wParamFlags == (PARAMFLAG_FIN | PARAMFLAG_FOUT));
      CHECK(fd->elemdescFunc.tdesc.vt == VT_BOOL);
    }
    while (count) pSysFreeString(names[--count]);
    ti->lpVtbl->ReleaseFuncDesc(ti, fd);
  }
  /* MEMBERID_NIL asks about the type itself instead of a member. */
  CHECK(ti->lpVtbl->GetDocumentation(ti, MEMBERID_NIL, &names[0], NULL, NULL, NULL) == S_OK);
  CHECK(Same(names[0], "_ztimer"));
  pSysFreeString(names[0]);
  Wide("DURATION", w);
  CHECK(ti->lpVtbl->GetIDsOfNames(ti, lookup, 1, &id) == S_OK && id == 11);
  /* The six functions have indices 0 to 5, so 6 is the first one past the end. */
  CHECK(ti->lpVtbl->GetFuncDesc(ti, 6, &fd) == TYPE_E_ELEMENTNOTFOUND);
  ti->lpVtbl->Release(ti);

  /* Initialize_fullscreen(Hand, [width = 640], ...): the default travels in the description. */
  CHECK(e->lpVtbl->GetTypeInfo(e, 0, 0, &ti) == S_OK);
  CHECK(ti->lpVtbl->GetTypeAttr(ti, &attr) == S_OK);
  for (i = 0; i < attr->cFuncs; ++i) {
    CHECK(ti->lpVtbl->GetFuncDesc(ti, i, &fd) == S_OK);
    /* Searched by id, since the position of the function in the list is not assumed. */
    if (fd->memid == Id(e, "Initialize_fullscreen")) {
      /* Index 0 is Hand, so index 1 is width. */
      const PARAMDESC* width = &fd->lprgelemdescParam[1].paramdesc;
      CHECK(fd->cParams == 4);
      CHECK(width->wParamFlags == (PARAMFLAG_FIN | PARAMFLAG_FOUT | PARAMFLAG_FOPT | PARAMFLAG_FHASDEFAULT));
      /* The pointer is tested before it is followed; the default itself is a 16-bit 640. */
      CHECK(width->pparamdescex && width->pparamdescex->varDefaultValue.vt == VT_I2 &&
            width->pparamdescex->varDefaultValue.iVal == 640);
      /* oVft is a byte offset, so slot 103 is multiplied by the pointer size: 824 with 8-byte
         pointers. */
      CHECK(fd->oVft == 103 * (int16_t)sizeof(void*));
    }
    ti->lpVtbl->ReleaseFuncDesc(ti, fd);
  }
  ti->lpVtbl->ReleaseTypeAttr(ti, attr);
  ti->lpVtbl->Release(ti);
  CHECK(t->lpVtbl->Release(t) == 0);
  CHECK(e->lpVtbl->Release(e) == 0);
}

/* Checks that registering writes the entries and unregistering removes them, by reading the
   registry file under the temporary folder. */
static void TestRegistration(const char* folder) {
  char reg[700];
  snprintf(reg, sizeof reg, "%s/korva/registry", folder);
  CHECK(pRegister() == S_OK);
  CHECK(FileHas(reg, "KorvaDX7_engine03.korva_DX7\\CLSID="));
  /* The slash after the equals sign requires an absolute library path. */
  CHECK(FileHas(reg, "InprocServer32=/"));
  CHECK(pUnregister() == S_OK);
  CHECK(!FileHas(reg, "KorvaDX7_engine03"));
  /* Leaves the classes registered for the tests that follow. */
  CHECK(pRegister() == S_OK);
}

int main(int argc, char** argv) {
  /* An array and not a pointer to a literal, because mkdtemp writes the final name over the X
     characters. */
  char folder[] = "/tmp/korva_host_XXXXXX";
  void* lib;
  (void)argc;
  if (!mkdtemp(folder)) return 2;
  /* Set before the library is loaded, so that its registry file goes into the temporary folder and
     not into the user's own data. */
  setenv("XDG_DATA_HOME", folder, 1);
  /* RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a test. RTLD_LOCAL
     keeps the exports out of the global scope, so they are reached through dlsym. */
  lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
/* Stores through a void pointer because ISO C has no conversion from an object pointer to a
   function pointer. A missing export ends the run with 2, which keeps set-up trouble apart from
   failed checks, which give 1. */
#define SYM(p, name) *(void**)(&p) = dlsym(lib, name); if (!p) { fprintf(stderr, "no %s\n", name); return 2; }
  SYM(pGetClassObject, "DllGetClassObject");
  SYM(pCanUnloadNow, "DllCanUnloadNow");
  SYM(pRegister, "DllRegisterServer");
  SYM(pUnregister, "DllUnregisterServer");
  SYM(pClsidFromProgId, "CLSIDFromProgID");
  SYM(pVariantClear, "VariantClear");
  SYM(pSysAllocStringLen, "SysAllocStringLen");
  SYM(pSysStringLen, "SysStringLen");
  SYM(pSysFreeString, "SysFreeString");
  SYM(pCreateWindow, "KorvaHostCreateWindow");
  SYM(pWindowPixel, "KorvaHostWindowPixel");
  SYM(pWritePng, "KorvaHostWriteWindowPNG");
  TestRegistration(folder);
  TestReadmeHost();
  TestMath();
  TestEngine(folder);
  TestOthers(folder);
  TestTypeInfo();
  /* After all the tests no object, factory or lock may be left, so an S_FALSE here points to a
     leaked reference. */
  CHECK(pCanUnloadNow() == S_OK);
  if (failures) fprintf(stderr, "%d checks failed\n", failures);
  return failures ? 1 : 0;
}
