// The type library as IDL text, written from the class descriptions.
#include <cstdio>
#include <sstream>

#include "com/Describe.hpp"

namespace korva::com {

namespace {

// The text is 36 characters (32 hex digits and 4 hyphens), so it fits the 40-byte buffer with its
// terminator. The fourth group is the first two bytes of Data4, the fifth the remaining six.
std::string GuidText(const GUID& g) {
  char s[40];
  std::snprintf(s, sizeof s, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return s;
}

// IDL identifiers are ASCII: accented Latin letters lose their accents there (the dispatch
// names keep them).
std::string IdlName(const std::string& name) {
  // The two tables are paired by index, 15 entries each: a letter added to one needs its
  // replacement at the same position in the other.
  static const char* const from[] = {"à", "â", "ä", "é", "è", "ê", "ë", "î", "ï", "ô", "ö", "ù", "û", "ü", "ç"};
  static const char to[] = "aaaeeeeiioouuuc";
  std::string out;
  for (size_t i = 0; i < name.size();) {
    bool done = false;
    for (size_t k = 0; k < sizeof from / sizeof *from && !done; ++k)
      if (name.compare(i, 2, from[k]) == 0) {
        out += to[k];
        // An accented letter here takes two bytes of UTF-8, so "é" (C3 A9) becomes one "e" and
        // both bytes are skipped. Bytes that match no entry are copied unchanged.
        i += 2;
        done = true;
      }
    if (!done) out += name[i++];
  }
  return out;
}

// Classes without a create entry are passed over because TypeLibraryIdl declares no dispinterface
// for them. Such an object, or one with no class given, is typed as plain IDispatch*.
std::string ObjectType(const TypeRef& t) {
  if (t.object)
    for (const ClassDesc* c : Classes())
      if (c->create && *c->type == *t.object) return std::string("_") + c->name + "*";
  return "IDispatch*";
}

std::string TypeName(const TypeRef& t) {
  // The mask drops the array and by-reference flags, so VT_ARRAY | VT_I4 (0x2003) gives 3 and
  // names the element type. FullType adds the SAFEARRAY wrapper and the callers add the pointer
  // star.
  switch (t.vt & VT_TYPEMASK) {
    case VT_I2: return "short";
    case VT_I4: return t.enumName ? t.enumName : "long";
    case VT_R4: return "float";
    case VT_R8: return "double";
    case VT_UI1: return "unsigned char";
    case VT_BOOL: return "VARIANT_BOOL";
    case VT_BSTR: return "BSTR";
    case VT_VARIANT: return "VARIANT";
    case VT_DISPATCH: return ObjectType(t);
    case VT_RECORD: return t.record->name;
    default: return "VARIANT";
  }
}

std::string FullType(const TypeRef& t) {
  if (t.vt & VT_ARRAY) return "SAFEARRAY(" + TypeName(t) + ")";
  return TypeName(t);
}

// The default value as IDL writes it.
std::string DefaultText(const rt::Variant& v) {
  switch (v.Type()) {
    case rt::VarType::String: return "\"" + v.RawString() + "\"";
    // Automation's true is -1, not 1.
    case rt::VarType::Boolean: return v.RawInteger() ? "-1" : "0";
    case rt::VarType::Object: return "0";
    case rt::VarType::Single:
    case rt::VarType::Double: {
      std::ostringstream s;
      // These digit counts hide binary rounding noise: a Single 0.1 prints as 0.1, not
      // 0.100000001490116.
      s.precision(v.Type() == rt::VarType::Single ? 7 : 15);
      s << v.ToDouble();
      return s.str();
    }
    default: return v.ToString();
  }
}

std::string ParamText(const Param& p, const TypeRef& t) {
  const bool pointer = ByPointer(p, t);
  std::string attrs = pointer ? "in, out" : "in";
  std::string note;
  if (p.optional) {
    attrs += ", optional";
    if (!p.def.IsMissing()) {
      // widl takes integer defaults only (and no text on a by-reference string); the others
      // stay comments, and dispatch applies them all from the description.
      const std::string d = DefaultText(p.def);
      // Quoted strings and numbers with a decimal point fail this test and go into the note. A
      // Double 0.5 becomes a comment after the name, while 1.0 prints as "1" and gives
      // defaultvalue(1).
      if (d.find_first_of(".\"") == std::string::npos)
        attrs += ", defaultvalue(" + d + ")";
      else
        note = " /* default " + d + " */";
    }
  }
  return "[" + attrs + "] " + FullType(t) + (pointer ? "* " : " ") + IdlName(p.name) + note;
}

// A member's accessors share one id and are told apart by their propget, propput or propputref
// attribute.
void WriteInterface(std::ostringstream& o, const ClassDesc& c) {
  o << "    [uuid(" << GuidText(c.Iid()) << "), hidden]\n";
  o << "    dispinterface _" << c.name << " {\n        properties:\n        methods:\n";
  for (const Member& m : c.members) {
    for (const Accessor& a : m.accessors) {
      if (!a.listed) continue;
      o << "            [id(" << m.id << ")";
      if (a.kind == kGet) o << ", propget";
      if (a.kind == kPut) o << ", propput";
      if (a.kind == kPutRef) o << ", propputref";
      o << "] ";
      // A put returns nothing and takes its new value from args[0], paired with params[0], so both
      // lists must hold at least one entry.
      if (a.kind == kPut || a.kind == kPutRef) {
        o << "void " << m.name << "([in] " << FullType(a.args[0]) << (ByPointer(m.params[0], a.args[0]) ? "*" : "")
          << " rhs);\n";
        continue;
      }
      // An empty result type wins over retBool, which only replaces the type of a member that does
      // return something.
      if (a.ret.vt == VT_EMPTY)
        o << "void ";
      else
        o << FullType(m.retBool ? TypeRef{VT_BOOL} : a.ret) << " ";
      o << m.name << "(";
      // Arguments and parameters are paired by position, so params must be at least as long as
      // args.
      for (size_t i = 0; i < a.args.size(); ++i) o << (i ? ", " : "") << ParamText(m.params[i], a.args[i]);
      o << ");\n";
    }
  }
  o << "    };\n\n";
}

}  // namespace

// Order matters in the output: records and enumerations come first because method signatures name
// them, then the interfaces and their coclasses.
std::string TypeLibraryIdl() {
  std::ostringstream o;
  o << "// Type library of the Korva engine component, written from its class descriptions.\n";
  o << "import \"oaidl.idl\";\n\n";
  o << "[\n    uuid(" << GuidText(LibraryId()) << "),\n    version(1.3),\n"
    << "    helpstring(\"Korva Dx7 engine version 1.03\")\n]\n";
  o << "library KorvaDX7_engine03\n{\n    importlib(\"stdole2.tlb\");\n\n";
  for (const RecordDesc* r : Records()) {
    o << "    typedef [uuid(" << GuidText(r->Guid()) << ")] struct " << r->name << " {\n";
    if (r->idlFields) {
      std::string fields = r->idlFields;
      size_t start = 0;
      // Each field must end with a semicolon, since text after the last one is not written. "long
      // x; long y;" gives two lines, the leading space of the second being skipped.
      for (size_t end; (end = fields.find(';', start)) != std::string::npos; start = end + 1) {
        size_t b = fields.find_first_not_of(' ', start);
        o << "        " << fields.substr(b, end - b) << ";\n";
      }
    } else {
      // A record without field text is written as a byte array, which keeps its size.
      o << "        unsigned char data[" << r->size << "];\n";
    }
    o << "    } " << r->name << ";\n\n";
  }
  for (const EnumDesc& e : Enums()) {
    // The id is computed from the name, so renaming an enumeration changes the input to its id.
    o << "    typedef [uuid(" << GuidText(NameGuid(std::string("enum.") + e.name)) << ")] enum " << e.name
      << " {\n";
    for (size_t i = 0; i < e.constants.size(); ++i)
      o << "        " << e.constants[i].first << " = " << e.constants[i].second
        << (i + 1 < e.constants.size() ? ",\n" : "\n");
    o << "    } " << e.name << ";\n\n";
  }
  // Declaring every creatable class's interface up front lets a method mention one defined further
  // down, or two interfaces mention each other.
  for (const ClassDesc* c : Classes())
    if (c->create) o << "    dispinterface _" << c->name << ";\n";
  o << "\n";
  for (const ClassDesc* c : Classes()) {
    if (!c->create) continue;
    WriteInterface(o, *c);
    o << "    [uuid(" << GuidText(c->Clsid()) << ")]\n    coclass " << c->name << " {\n"
      << "        [default] dispinterface _" << c->name << ";\n    };\n\n";
  }
  o << "};\n";
  return o.str();
}

}  // namespace korva::com
