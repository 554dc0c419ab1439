/** @file
   The component's binary interface for hosts written in C: the automation records (GUID, BSTR,
   VARIANT, SAFEARRAY, DISPPARAMS, EXCEPINFO), the IUnknown / IDispatch / IClassFactory tables
   with the C calling convention, the in-process server entry points and the run-time helpers
   (strings, variants, arrays) the library exports. Layouts follow the automation standard for
   a 64-bit data model; nothing here depends on C++. */
#ifndef KORVA_COM_H
#define KORVA_COM_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/** Marks what the library exports. */
#define KORVA_API __attribute__((visibility("default")))

/** The standard's scalar types: a result code, a UTF-16 unit, a length-prefixed UTF-16 string,
    a Variant type, a Boolean (VARIANT_TRUE -1), a member id and a locale id. */
/** @{ */
typedef int32_t HRESULT;
typedef uint16_t OLECHAR; /* UTF-16 code unit */
typedef OLECHAR* BSTR;    /* length prefix (bytes, 32-bit) before the text, 0-terminated */
typedef uint16_t VARTYPE;
typedef int16_t VARIANT_BOOL;
typedef int32_t DISPID;
typedef uint32_t LCID;

#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)
/** @} */

/** A class, interface or record id. */
typedef struct GUID {
  /** The standard's four fields. */
  /** @{ */
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
  /** @} */
} GUID;
/** Interface and class ids. */
/** @{ */
typedef GUID IID;
typedef GUID CLSID;
/** @} */

/** The result codes the component returns. */
/** @{ */
#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_NOTIMPL ((HRESULT)0x80004001u)
#define E_NOINTERFACE ((HRESULT)0x80004002u)
#define E_POINTER ((HRESULT)0x80004003u)
#define E_FAIL ((HRESULT)0x80004005u)
#define E_UNEXPECTED ((HRESULT)0x8000FFFFu)
#define E_OUTOFMEMORY ((HRESULT)0x8007000Eu)
#define E_INVALIDARG ((HRESULT)0x80070057u)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110u)
#define CLASS_E_CLASSNOTAVAILABLE ((HRESULT)0x80040111u)
#define SELFREG_E_CLASS ((HRESULT)0x80040201u)
#define DISP_E_UNKNOWNINTERFACE ((HRESULT)0x80020001u)
#define DISP_E_MEMBERNOTFOUND ((HRESULT)0x80020003u)
#define DISP_E_PARAMNOTFOUND ((HRESULT)0x80020004u)
#define DISP_E_TYPEMISMATCH ((HRESULT)0x80020005u)
#define DISP_E_UNKNOWNNAME ((HRESULT)0x80020006u)
#define DISP_E_NONAMEDARGS ((HRESULT)0x80020007u)
#define DISP_E_BADVARTYPE ((HRESULT)0x80020008u)
#define DISP_E_EXCEPTION ((HRESULT)0x80020009u)
#define DISP_E_OVERFLOW ((HRESULT)0x8002000Au)
#define DISP_E_BADINDEX ((HRESULT)0x8002000Bu)
#define DISP_E_BADPARAMCOUNT ((HRESULT)0x8002000Eu)
#define DISP_E_PARAMNOTOPTIONAL ((HRESULT)0x8002000Fu)
#define TYPE_E_ELEMENTNOTFOUND ((HRESULT)0x8002802Bu)
/** @} */

/** The Variant types (vt): VT_ARRAY and VT_BYREF are flags on the others. */
enum VARENUM {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_DECIMAL = 14,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_VOID = 24,
  VT_HRESULT = 25,
  VT_PTR = 26,
  VT_SAFEARRAY = 27,
  VT_USERDEFINED = 29,
  VT_RECORD = 36,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0xFFF
};

/* Invoke flags */
/** Invoke's flags, the property-put argument's id, and the id of a name not found. */
/** @{ */
#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPATCH_PROPERTYPUTREF 0x8
#define DISPID_PROPERTYPUT (-3)
#define DISPID_UNKNOWN (-1)
/** @} */

/** One dimension of an array. */
typedef struct SAFEARRAYBOUND {
  /** Its element count and lower bound. */
  /** @{ */
  uint32_t cElements;
  int32_t lLbound;
  /** @} */
} SAFEARRAYBOUND;

/** SAFEARRAY features. */
/** @{ */
#define FADF_AUTO 0x0001
#define FADF_STATIC 0x0002
#define FADF_FIXEDSIZE 0x0010
#define FADF_RECORD 0x0020
#define FADF_BSTR 0x0100
#define FADF_UNKNOWN 0x0200
#define FADF_DISPATCH 0x0400
#define FADF_VARIANT 0x0800
/** @} */

/** For FADF_RECORD arrays the element description (an IRecordInfo) sits in the pointer slot
   just before the descriptor, as the standard places it. */
typedef struct SAFEARRAY {
  /** Dimensions (1 here), FADF_ features, element size, lock count, the elements and the bounds. */
  /** @{ */
  uint16_t cDims;
  uint16_t fFeatures;
  uint32_t cbElements;
  uint32_t cLocks;
  void* pvData;
  SAFEARRAYBOUND rgsabound[1];
  /** @} */
} SAFEARRAY;

/** The interfaces (each a pointer to its table). */
/** @{ */
typedef struct IUnknown IUnknown;
typedef struct IDispatch IDispatch;
typedef struct IClassFactory IClassFactory;
typedef struct IRecordInfo IRecordInfo;
typedef struct ITypeInfo ITypeInfo;
/** @} */

/** Currency: a 64-bit integer of ten-thousandths. */
typedef struct CY {
  /** The value. */
  int64_t int64;
} CY;

/** An automation Variant: vt names what the union holds (with VT_BYREF, a pointer to it). */
typedef struct VARIANT {
  /** The type (VARENUM) and three reserved words. */
  /** @{ */
  VARTYPE vt;
  uint16_t wReserved1, wReserved2, wReserved3;
  /** @} */
  union {
    int64_t llVal;
    int32_t lVal;
    uint8_t bVal;
    int16_t iVal;
    float fltVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    HRESULT scode;
    CY cyVal;
    double date;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    uint8_t* pbVal;
    int16_t* piVal;
    int32_t* plVal;
    float* pfltVal;
    double* pdblVal;
    VARIANT_BOOL* pboolVal;
    HRESULT* pscode;
    BSTR* pbstrVal;
    IUnknown** ppunkVal;
    IDispatch** ppdispVal;
    SAFEARRAY** pparray;
    struct VARIANT* pvarVal;
    void* byref;
    struct {
      void* pvRecord;
      IRecordInfo* pRecInfo;
    } brecVal;
  };
} VARIANT;
/** A Variant passed as an argument. */
typedef VARIANT VARIANTARG;

/** The arguments of an Invoke. */
typedef struct DISPPARAMS {
  /** The arguments (in reverse order), the named arguments' ids (none here) and both counts. */
  /** @{ */
  VARIANTARG* rgvarg; /* arguments in reverse order */
  DISPID* rgdispidNamedArgs;
  uint32_t cArgs;
  uint32_t cNamedArgs;
  /** @} */
} DISPPARAMS;

/** What a failing member reports: Invoke returns DISP_E_EXCEPTION and fills this. */
typedef struct EXCEPINFO {
  /** The standard's fields: a code (0), reserved, source (the class's ProgID), description, help
      file and context, reserved, a deferred filler (none), and scode: 0x800A0000 + the error
      number, or the platform's HRESULT. */
  /** @{ */
  uint16_t wCode;
  uint16_t wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  uint32_t dwHelpContext;
  void* pvReserved;
  HRESULT(*pfnDeferredFillIn)(struct EXCEPINFO*);
  HRESULT scode;
  /** @} */
} EXCEPINFO;

/** The IUnknown table: QueryInterface, AddRef, Release. */
typedef struct IUnknownVtbl {
  /** @{ */
  /** QueryInterface (E_NOINTERFACE for an interface the object lacks), AddRef and Release (each returning the references left). */
  HRESULT (*QueryInterface)(IUnknown* self, const IID* riid, void** ppv);
  uint32_t (*AddRef)(IUnknown* self);
  uint32_t (*Release)(IUnknown* self);
  /** @} */
} IUnknownVtbl;
/** An object seen through IUnknown. */
struct IUnknown {
  /** Its table. */
  const IUnknownVtbl* lpVtbl;
};

/** The IDispatch table: IUnknown's slots, then type information (none at run time), names to
    ids (any case) and Invoke. */
typedef struct IDispatchVtbl {
  /** @{ */
  /** IUnknown's slots, GetTypeInfoCount (1), GetTypeInfo (index 0: the class's interface), GetIDsOfNames (DISPID_UNKNOWN and DISP_E_UNKNOWNNAME for a name the class lacks) and Invoke. */
  HRESULT (*QueryInterface)(IDispatch* self, const IID* riid, void** ppv);
  uint32_t (*AddRef)(IDispatch* self);
  uint32_t (*Release)(IDispatch* self);
  HRESULT (*GetTypeInfoCount)(IDispatch* self, uint32_t* pctinfo);
  HRESULT (*GetTypeInfo)(IDispatch* self, uint32_t iTInfo, LCID lcid, ITypeInfo** ppTInfo);
  HRESULT (*GetIDsOfNames)(IDispatch* self, const IID* riid, OLECHAR** rgszNames, uint32_t cNames, LCID lcid,
                           DISPID* rgDispId);
  HRESULT (*Invoke)(IDispatch* self, DISPID dispIdMember, const IID* riid, LCID lcid, uint16_t wFlags,
                    DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo, uint32_t* puArgErr);
                    /** @} */
} IDispatchVtbl;
/** An engine object seen through IDispatch. */
struct IDispatch {
  /** Its table. */
  const IDispatchVtbl* lpVtbl;
};

/** The IClassFactory table: IUnknown's slots, CreateInstance (no aggregation) and LockServer. */
typedef struct IClassFactoryVtbl {
  /** @{ */
  /** IUnknown's slots, CreateInstance (CLASS_E_NOAGGREGATION with an outer object) and LockServer. */
  HRESULT (*QueryInterface)(IClassFactory* self, const IID* riid, void** ppv);
  uint32_t (*AddRef)(IClassFactory* self);
  uint32_t (*Release)(IClassFactory* self);
  HRESULT (*CreateInstance)(IClassFactory* self, IUnknown* pUnkOuter, const IID* riid, void** ppv);
  HRESULT (*LockServer)(IClassFactory* self, int32_t fLock);
  /** @} */
} IClassFactoryVtbl;
/** A class's factory, from DllGetClassObject. */
struct IClassFactory {
  /** Its table. */
  const IClassFactoryVtbl* lpVtbl;
};

/** The element description of a record type (slot order of the standard; the members this
   library does not need answer E_NOTIMPL). */
typedef struct IRecordInfoVtbl {
  /** @{ */
  /** The standard's slots in order. */
  HRESULT (*QueryInterface)(IRecordInfo* self, const IID* riid, void** ppv);
  uint32_t (*AddRef)(IRecordInfo* self);
  uint32_t (*Release)(IRecordInfo* self);
  HRESULT (*RecordInit)(IRecordInfo* self, void* pvNew);
  HRESULT (*RecordClear)(IRecordInfo* self, void* pvExisting);
  HRESULT (*RecordCopy)(IRecordInfo* self, void* pvExisting, void* pvNew);
  HRESULT (*GetGuid)(IRecordInfo* self, GUID* pguid);
  HRESULT (*GetName)(IRecordInfo* self, BSTR* pbstrName);
  HRESULT (*GetSize)(IRecordInfo* self, uint32_t* pcbSize);
  HRESULT (*GetTypeInfo)(IRecordInfo* self, ITypeInfo** ppTypeInfo);
  HRESULT (*GetField)(IRecordInfo* self, void* pvData, const OLECHAR* szFieldName, VARIANT* pvarField);
  HRESULT (*GetFieldNoCopy)(IRecordInfo* self, void* pvData, const OLECHAR* szFieldName, VARIANT* pvarField,
                            void** ppvDataCArray);
  HRESULT (*PutField)(IRecordInfo* self, uint32_t wFlags, void* pvData, const OLECHAR* szFieldName,
                      VARIANT* pvarField);
  HRESULT (*PutFieldNoCopy)(IRecordInfo* self, uint32_t wFlags, void* pvData, const OLECHAR* szFieldName,
                            VARIANT* pvarField);
  HRESULT (*GetFieldNames)(IRecordInfo* self, uint32_t* pcNames, BSTR* rgBstrNames);
  int32_t (*IsMatchingType)(IRecordInfo* self, IRecordInfo* pRecordInfo);
  void* (*RecordCreate)(IRecordInfo* self);
  HRESULT (*RecordCreateCopy)(IRecordInfo* self, void* pvSource, void** ppvDest);
  HRESULT (*RecordDestroy)(IRecordInfo* self, void* pvRecord);
  /** @} */
} IRecordInfoVtbl;
/** A record type's description, as VT_RECORD values carry it. */
struct IRecordInfo {
  /** Its table. */
  const IRecordInfoVtbl* lpVtbl;
};

/* Type information of an interface (the standard's layouts for a 64-bit data model). */
/** A member's dispatch id in type information, and a reference to another type (a record or an
    enumeration that a parameter names); MEMBERID_NIL stands for the type itself. */
/** @{ */
typedef int32_t MEMBERID;
typedef uint32_t HREFTYPE;
#define MEMBERID_NIL ((MEMBERID)-1)
/** @} */

/** What a type is: the interfaces are TKIND_DISPATCH, records TKIND_RECORD, enumerations
    TKIND_ENUM. */
typedef enum TYPEKIND {
  /** @{ */
  TKIND_ENUM = 0,
  TKIND_RECORD = 1,
  TKIND_MODULE = 2,
  TKIND_INTERFACE = 3,
  TKIND_DISPATCH = 4,
  TKIND_COCLASS = 5,
  TKIND_ALIAS = 6,
  TKIND_UNION = 7
  /** @} */
} TYPEKIND;

/** How a function is reached (FUNC_DISPATCH: through Invoke), which accessor it is (the Invoke
    flags), and its calling convention. */
/** @{ */
typedef enum FUNCKIND { FUNC_VIRTUAL = 0, FUNC_PUREVIRTUAL = 1, FUNC_NONVIRTUAL = 2, FUNC_STATIC = 3, FUNC_DISPATCH = 4 } FUNCKIND;
typedef enum INVOKEKIND {
  INVOKE_FUNC = 1,
  INVOKE_PROPERTYGET = 2,
  INVOKE_PROPERTYPUT = 4,
  INVOKE_PROPERTYPUTREF = 8
} INVOKEKIND;
typedef enum CALLCONV { CC_FASTCALL = 0, CC_CDECL = 1, CC_MSCPASCAL = 2, CC_MACPASCAL = 3, CC_STDCALL = 4 } CALLCONV;
/** @} */

/** Flags of a type (TYPEATTR.wTypeFlags) and of a parameter (PARAMDESC.wParamFlags): in, out
    (by reference), optional, with a default value. */
/** @{ */
#define TYPEFLAG_FHIDDEN 0x10
#define TYPEFLAG_FDUAL 0x40
#define TYPEFLAG_FDISPATCHABLE 0x1000
#define PARAMFLAG_NONE 0x00
#define PARAMFLAG_FIN 0x01
#define PARAMFLAG_FOUT 0x02
#define PARAMFLAG_FRETVAL 0x08
#define PARAMFLAG_FOPT 0x10
#define PARAMFLAG_FHASDEFAULT 0x20
/** @} */

/** A type: vt, with the pointed-to or element type for VT_PTR and VT_SAFEARRAY, or the
    referenced type for VT_USERDEFINED (a record or an enumeration, see GetRefTypeInfo). */
typedef struct TYPEDESC {
  union {
    struct TYPEDESC* lptdesc;
    void* lpadesc;
    HREFTYPE hreftype;
  };
  /** The type's VARENUM. */
  VARTYPE vt;
} TYPEDESC;

/** Reserved words of the standard (always 0 here). */
typedef struct IDLDESC {
  /** Reserved. */
  /** @{ */
  uintptr_t dwReserved;
  uint16_t wIDLFlags;
  /** @} */
} IDLDESC;

/** A parameter's default value: its size in bytes, then the value. */
typedef struct PARAMDESCEX {
  /** The size of this record and the default value. */
  /** @{ */
  uint32_t cBytes;
  VARIANTARG varDefaultValue;
  /** @} */
} PARAMDESCEX;

/** A parameter's flags (PARAMFLAG_...) and, with PARAMFLAG_FHASDEFAULT, its default. */
typedef struct PARAMDESC {
  /** The default (or null) and the flags. */
  /** @{ */
  PARAMDESCEX* pparamdescex;
  uint16_t wParamFlags;
  /** @} */
} PARAMDESC;

/** A parameter or a result: its type and its flags. */
typedef struct ELEMDESC {
  /** The type. */
  TYPEDESC tdesc;
  union {
    IDLDESC idldesc;
    PARAMDESC paramdesc;
  };
} ELEMDESC;

/** A type's description (GetTypeAttr; give it back with ReleaseTypeAttr): its id, kind, number
    of functions, the size of an instance and of its table, its flags and version. */
typedef struct TYPEATTR {
  /** The standard's fields, in its order. */
  /** @{ */
  GUID guid;
  LCID lcid;
  uint32_t dwReserved;
  MEMBERID memidConstructor;
  MEMBERID memidDestructor;
  OLECHAR* lpstrSchema;
  uint32_t cbSizeInstance;
  TYPEKIND typekind;
  uint16_t cFuncs;
  uint16_t cVars;
  uint16_t cImplTypes;
  uint16_t cbSizeVft;
  uint16_t cbAlignment;
  uint16_t wTypeFlags;
  uint16_t wMajorVerNum;
  uint16_t wMinorVerNum;
  TYPEDESC tdescAlias;
  IDLDESC idldescType;
  /** @} */
} TYPEATTR;

/** One function of an interface (GetFuncDesc; give it back with ReleaseFuncDesc): its dispatch
    id, parameters, kind and accessor, the number of parameters and of optional ones, its slot
    (oVft, in bytes), and its result. */
typedef struct FUNCDESC {
  /** The standard's fields, in its order. */
  /** @{ */
  MEMBERID memid;
  HRESULT* lprgscode;
  ELEMDESC* lprgelemdescParam;
  FUNCKIND funckind;
  INVOKEKIND invkind;
  CALLCONV callconv;
  int16_t cParams;
  int16_t cParamsOpt;
  int16_t oVft;
  int16_t cScodes;
  ELEMDESC elemdescFunc;
  uint16_t wFuncFlags;
  /** @} */
} FUNCDESC;

/** The ITypeInfo table, in the standard's slot order. */
typedef struct ITypeInfoVtbl {
  /** @{ */
  /** IUnknown's slots; GetTypeAttr, GetFuncDesc (TYPE_E_ELEMENTNOTFOUND past the last
      function), GetNames (the member's name, then its parameters'), GetIDsOfNames (as
      IDispatch's), Invoke (through the IDispatch given as the instance), GetDocumentation (the
      name), GetRefTypeInfo (the records and enumerations that parameters name) and the
      releases; the others answer E_NOTIMPL, or TYPE_E_ELEMENTNOTFOUND for the variables and
      base types, which there are none of. */
  HRESULT (*QueryInterface)(ITypeInfo* self, const IID* riid, void** ppv);
  uint32_t (*AddRef)(ITypeInfo* self);
  uint32_t (*Release)(ITypeInfo* self);
  HRESULT (*GetTypeAttr)(ITypeInfo* self, TYPEATTR** ppTypeAttr);
  HRESULT (*GetTypeComp)(ITypeInfo* self, void** ppTComp);
  HRESULT (*GetFuncDesc)(ITypeInfo* self, uint32_t index, FUNCDESC** ppFuncDesc);
  HRESULT (*GetVarDesc)(ITypeInfo* self, uint32_t index, void** ppVarDesc);
  HRESULT (*GetNames)(ITypeInfo* self, MEMBERID memid, BSTR* rgBstrNames, uint32_t cMaxNames, uint32_t* pcNames);
  HRESULT (*GetRefTypeOfImplType)(ITypeInfo* self, uint32_t index, HREFTYPE* pRefType);
  HRESULT (*GetImplTypeFlags)(ITypeInfo* self, uint32_t index, int32_t* pImplTypeFlags);
  HRESULT (*GetIDsOfNames)(ITypeInfo* self, OLECHAR** rgszNames, uint32_t cNames, MEMBERID* pMemId);
  HRESULT (*Invoke)(ITypeInfo* self, void* pvInstance, MEMBERID memid, uint16_t wFlags, DISPPARAMS* pDispParams,
                    VARIANT* pVarResult, EXCEPINFO* pExcepInfo, uint32_t* puArgErr);
  HRESULT (*GetDocumentation)(ITypeInfo* self, MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString,
                              uint32_t* pdwHelpContext, BSTR* pBstrHelpFile);
  HRESULT (*GetDllEntry)(ITypeInfo* self, MEMBERID memid, INVOKEKIND invKind, BSTR* pBstrDllName, BSTR* pBstrName,
                         uint16_t* pwOrdinal);
  HRESULT (*GetRefTypeInfo)(ITypeInfo* self, HREFTYPE hRefType, ITypeInfo** ppTInfo);
  HRESULT (*AddressOfMember)(ITypeInfo* self, MEMBERID memid, INVOKEKIND invKind, void** ppv);
  HRESULT (*CreateInstance)(ITypeInfo* self, IUnknown* pUnkOuter, const IID* riid, void** ppvObj);
  HRESULT (*GetMops)(ITypeInfo* self, MEMBERID memid, BSTR* pBstrMops);
  HRESULT (*GetContainingTypeLib)(ITypeInfo* self, void** ppTLib, uint32_t* pIndex);
  void (*ReleaseTypeAttr)(ITypeInfo* self, TYPEATTR* pTypeAttr);
  void (*ReleaseFuncDesc)(ITypeInfo* self, FUNCDESC* pFuncDesc);
  void (*ReleaseVarDesc)(ITypeInfo* self, void* pVarDesc);
  /** @} */
} ITypeInfoVtbl;
/** A type's description at run time, as IDispatch::GetTypeInfo gives it. */
struct ITypeInfo {
  /** Its table. */
  const ITypeInfoVtbl* lpVtbl;
};


/** The standard interface ids; IID_NULL is the riid of GetIDsOfNames and Invoke. */
/** @{ */
extern KORVA_API const IID IID_IUnknown;
extern KORVA_API const IID IID_IDispatch;
extern KORVA_API const IID IID_IClassFactory;
extern KORVA_API const IID IID_IRecordInfo;
extern KORVA_API const IID IID_ITypeInfo;
extern KORVA_API const IID IID_NULL;
/** @} */

/* In-process server entry points. */
/** The factory of class rclsid: CLASS_E_CLASSNOTAVAILABLE for a class the library lacks. */
KORVA_API HRESULT DllGetClassObject(const CLSID* rclsid, const IID* riid, void** ppv);
/** S_OK once every object and server lock is released, else S_FALSE. */
KORVA_API HRESULT DllCanUnloadNow(void);
/** Writes the classes' ids, ProgIDs and the library's path into the user's registry file
    ($XDG_DATA_HOME/korva/registry, else ~/.local/share/korva/registry), or takes them out. */
/** @{ */
KORVA_API HRESULT DllRegisterServer(void);
KORVA_API HRESULT DllUnregisterServer(void);
/** @} */

/* Run-time helpers of the automation standard. */
/** Strings: a copy of 0-terminated text or of length units of it, freeing (null allowed), and
    the length in units. */
/** @{ */
KORVA_API BSTR SysAllocString(const OLECHAR* text);
KORVA_API BSTR SysAllocStringLen(const OLECHAR* text, uint32_t length);
KORVA_API void SysFreeString(BSTR text);
KORVA_API uint32_t SysStringLen(BSTR text);
/** @} */
/** Variants: empty one, release what one holds (it becomes empty), copy one (by value; a
    by-reference source is copied through). */
/** @{ */
KORVA_API void VariantInit(VARIANTARG* v);
KORVA_API HRESULT VariantClear(VARIANTARG* v);
KORVA_API HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* src);
/** @} */
/** One-dimensional arrays; for VT_RECORD elements pass the record's IRecordInfo as pvExtra. */
/** @{ */
KORVA_API SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, int32_t lbound, uint32_t count);
KORVA_API SAFEARRAY* SafeArrayCreateVectorEx(VARTYPE vt, int32_t lbound, uint32_t count, void* pvExtra);
/** @} */
/** Frees an array made by this library with its elements (DISP_E_ARRAYISLOCKED while locked). */
KORVA_API HRESULT SafeArrayDestroy(SAFEARRAY* psa);
/** The lower and upper bound of dimension 1 (DISP_E_BADINDEX for another dimension). */
/** @{ */
KORVA_API HRESULT SafeArrayGetLBound(SAFEARRAY* psa, uint32_t dim, int32_t* lbound);
KORVA_API HRESULT SafeArrayGetUBound(SAFEARRAY* psa, uint32_t dim, int32_t* ubound);
/** @} */
/** Class id and ProgID ("KorvaDX7_engine03.<class>") lookups, from the registry file when the
   component is registered and from the library's own table otherwise. */
/** @{ */
KORVA_API HRESULT CLSIDFromProgID(const OLECHAR* progId, CLSID* clsid);
/** @} */

/* Host side of the platform for C hosts: a window of the virtual desktop to open the engine
   on, and what the engine presented into it. */
/** A window of that size at (0, 0); 0 when it cannot be made. */
KORVA_API int32_t KorvaHostCreateWindow(int32_t width, int32_t height);
/** Pixel (x, y) of the window's latest picture, 0xAARRGGBB; 0 outside it or before a picture. */
KORVA_API uint32_t KorvaHostWindowPixel(int32_t hwnd, int32_t x, int32_t y);
/** Writes the window's latest picture to a PNG file: nonzero when written. */
KORVA_API int32_t KorvaHostWriteWindowPNG(int32_t hwnd, const char* path);

#ifdef __cplusplus
}
#endif

#endif
