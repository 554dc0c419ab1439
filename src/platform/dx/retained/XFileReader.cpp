/*
 * Turns the bytes of a .x file into a flat tree of nodes. Parse reads the 16-byte header, inflates
 * the rest when the format is compressed, and hands the body to one of two lexers, which reduce
 * text and binary to one kind of token stream. The Parser template consumes that stream with one
 * token of lookahead, appends kept objects to the document and links them by index. References are
 * noted on the way and filled in at the end, so they may point forward. Damage leaves by
 * exception, so no partial document is returned.
 */
#include "platform/dx/retained/XFileReader.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "platform/dx/retained/RMErrors.hpp"
#include "platform/runtime/Error.hpp"

namespace korva::dx::xfile {

namespace {

[[noreturn]] void Bad() { rt::RaisePlatform(D3DRMERR_BADFILE); }

constexpr size_t kHeaderSize = 16;
// Nesting deeper than this is not a model; it would only cost stack.
constexpr int kMaxDepth = 64;
// A compressed file never inflates beyond this.
constexpr size_t kMaxInflated = size_t(1) << 28;

enum class Format { Text, Binary };

struct Header {
  Format format;
  bool compressed;
  int floatBits;
};

// Bytes 0 to 3 hold the magic, 8 to 11 the format and 12 to 15 the float width; bytes 4 to 7 are
// not looked at. "xof 0302bzip0064" gives Binary, compressed, 64. A text file must carry a known
// width too, although only the binary lexer uses it.
Header ReadHeader(std::span<const uint8_t> b) {
  if (b.size() < kHeaderSize || std::memcmp(b.data(), "xof ", 4) != 0) Bad();
  std::string_view fmt(reinterpret_cast<const char*>(b.data()) + 8, 4);
  std::string_view bits(reinterpret_cast<const char*>(b.data()) + 12, 4);
  struct Known {
    std::string_view name;
    Format format;
    bool compressed;
  };
  static constexpr Known kFormats[] = {{"txt ", Format::Text, false},
                                       {"bin ", Format::Binary, false},
                                       {"tzip", Format::Text, true},
                                       {"bzip", Format::Binary, true}};
  Header h{};
  bool known = false;
  for (const Known& k : kFormats)
    if (fmt == k.name) h = {k.format, k.compressed, 0}, known = true;
  // Set after the loop, because a format match assigns the whole header and puts floatBits back to
  // 0.
  h.floatBits = bits == "0032" ? 32 : bits == "0064" ? 64 : 0;
  if (!known || h.floatBits == 0) Bad();
  return h;
}

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// MSZIP: after the header a 32-bit total size, then blocks of (16-bit inflated size, 16-bit
// stored size, "CK", raw deflate). Each block may refer back into the 32 KB before it.
std::vector<uint8_t> Inflate(std::span<const uint8_t> b) {
  if (b.size() < kHeaderSize + 4) Bad();
  // The header goes in front with its format rewritten, so the result is a complete plain file and
  // Parse can cut the same 16 bytes off either kind.
  std::vector<uint8_t> out(b.begin(), b.begin() + kHeaderSize);
  std::memcpy(out.data() + 8, out[8] == 't' ? "txt " : "bin ", 4);
  const uint32_t total = Le32(b.data() + kHeaderSize);
  // The stated total only reserves memory; the real length comes from the blocks, so a false total
  // does not change the result.
  if (total >= kHeaderSize && total <= kMaxInflated) out.reserve(total);

  z_stream z{};
  // Negative window bits select raw deflate, since the blocks carry no zlib header or checksum.
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) rt::RaisePlatform(E_OUTOFMEMORY_);
  struct Ender {
    z_stream* z;
    ~Ender() { inflateEnd(z); }
  } ender{&z};

  size_t pos = kHeaderSize + 4;
  bool first = true;
  // Runs while a block header fits. One to three stray bytes at the end stop the loop with pos
  // short of the size, which the check after it rejects, as it does a file without blocks.
  while (pos + 4 <= b.size()) {
    const uint32_t plain = Le16(b.data() + pos), stored = Le16(b.data() + pos + 2);
    pos += 4;
    if (stored < 2 || stored > b.size() - pos || b[pos] != 'C' || b[pos + 1] != 'K') Bad();
    if (out.size() + plain > kMaxInflated) Bad();
    // Each block is a deflate stream of its own, so the state is reset, and the latest output, at
    // most 32768 bytes, is handed back as the dictionary. The 16 header bytes in out are not part
    // of the inflated data and stay out of it: with 116 bytes in out, dict is 100.
    if (!first) {
      inflateReset(&z);
      const size_t dict = std::min<size_t>(out.size() - kHeaderSize, 32768);
      if (dict && inflateSetDictionary(&z, out.data() + out.size() - dict, static_cast<uInt>(dict)) != Z_OK) Bad();
    }
    first = false;
    const size_t at = out.size();
    out.resize(at + plain);
    z.next_in = const_cast<Bytef*>(b.data() + pos + 2);
    z.avail_in = stored - 2;
    z.next_out = out.data() + at;
    z.avail_out = plain;
    const int r = inflate(&z, Z_FINISH);
    if (r != Z_STREAM_END || z.avail_out != 0) Bad();
    pos += stored;
  }
  if (pos != b.size() || first) Bad();
  return out;
}

// --- tokens ---

enum class Tok : uint8_t { End, Name, String, Number, NumberList, LBrace, RBrace, Guid, Template };

// text and list are views into the lexer's input and stay valid only while the body bytes live, so
// the parser copies what it keeps.
struct Token {
  Tok type = Tok::End;
  std::string_view text;          // Name, String, and a Number's own spelling (text files)
  double value = 0;               // Number
  const uint8_t* list = nullptr;  // NumberList: little-endian elements
  uint32_t count = 0;
  uint8_t elemSize = 0;  // 4 integer, 4 float, 8 double
  bool isFloat = false;
};

// Character classes of the text form.
enum : uint8_t { kSpace = 1, kStop = 2, kDigit = 4, kNumberStart = 8 };
constexpr std::array<uint8_t, 256> MakeClasses() {
  std::array<uint8_t, 256> t{};
  for (char c : {' ', '\t', '\r', '\n', '\f', '\v', '\0', ',', ';'}) t[static_cast<uint8_t>(c)] |= kSpace;
  for (char c : {',', ';', '{', '}', '"', '<', '>'}) t[static_cast<uint8_t>(c)] |= kStop;
  for (char c = '0'; c <= '9'; ++c) t[static_cast<uint8_t>(c)] |= kDigit | kNumberStart;
  for (char c : {'-', '+', '.'}) t[static_cast<uint8_t>(c)] |= kNumberStart;
  return t;
}
constexpr std::array<uint8_t, 256> kClasses = MakeClasses();
// The cast matters where char is signed: a byte of 0x80 or above would otherwise index before the
// table.
inline uint8_t ClassOf(char c) { return kClasses[static_cast<uint8_t>(c)]; }

// Decimal numbers as exporters write them, exactly rounded: a mantissa below 2^53 and a power
// of ten up to 22 are both exact doubles, so one multiplication or division rounds once.
// Anything longer falls back to the library's conversion.
bool FastNumber(const char*& p, const char* end, double& out) {
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  auto digit = [](char c) { return static_cast<unsigned>(c - '0') < 10u; };
  const char* s = p;
  bool negative = false;
  if (*s == '-' || *s == '+') negative = *s++ == '-';
  uint64_t m = 0;  // wraps past 19 digits; such numbers take the slow road
  const char* digits = s;
  while (s < end && digit(*s)) m = m * 10 + static_cast<uint64_t>(*s++ - '0');
  ptrdiff_t count = s - digits;
  int scale = 0;
  if (s < end && *s == '.') {
    const char* fraction = ++s;
    while (s < end && digit(*s)) m = m * 10 + static_cast<uint64_t>(*s++ - '0');
    scale = -static_cast<int>(s - fraction);
    count += s - fraction;
  }
  if (count == 0) return false;
  if (s < end && (*s == 'e' || *s == 'E')) {
    const char* e = s + 1;
    bool eNegative = false;
    if (e < end && (*e == '-' || *e == '+')) eNegative = *e++ == '-';
    int x = 0;
    // The bound keeps x within int. Digits left over once it reaches 100000 fail the terminator
    // test below, so such a token is no number.
    const char* from = e;
    while (e < end && digit(*e) && x < 100000) x = x * 10 + (*e++ - '0');
    if (e == from) return false;
    scale += eNegative ? -x : x;
    s = e;
  }
  if (s < end && !(ClassOf(*s) & (kSpace | kStop))) return false;  // a word such as "1st_frame"
  double v;
  // Up to 19 digits fit in 64 bits, and only then does the test on m mean anything: a wrapped
  // value could fall below 2^53 by chance.
  if (count <= 19 && m < (uint64_t(1) << 53) && scale >= -22 && scale <= 22) {
    v = scale < 0 ? double(m) / kPow10[-scale] : double(m) * kPow10[scale];
  } else {
    const char* b = p;
    // from_chars takes no leading '+' but reads '-' itself, so the plus is stepped over and
    // negative is cleared, or the sign would be applied twice. A result outside double's range
    // returns false.
    if (*b == '+') ++b;
    if (std::from_chars(b, s, v).ec != std::errc()) return false;
    negative = false;
  }
  out = negative ? -v : v;
  p = s;
  return true;
}

// Text: words, numbers, strings, braces and GUIDs; ',' and ';' only separate.
class TextLexer {
 public:
  explicit TextLexer(std::span<const uint8_t> body)
      : p_(reinterpret_cast<const char*>(body.data())), end_(p_ + body.size()) {}

  // Returns End once only separators and comments remain. What may start a number is tried as one
  // first; if that fails, p_ has not moved and the word scan at the bottom takes the same
  // characters as a Name.
  Token Next() {
    for (;;) {
      while (p_ < end_ && (ClassOf(*p_) & kSpace)) ++p_;
      if (p_ >= end_) return {};
      if (*p_ == '#' || (*p_ == '/' && p_ + 1 < end_ && p_[1] == '/')) {
        while (p_ < end_ && *p_ != '\n') ++p_;
        continue;
      }
      break;
    }
    Token t;
    const char c = *p_;
    const char* s = p_;
    if (ClassOf(c) & kNumberStart) {
      if (FastNumber(p_, end_, t.value)) {
        t.type = Tok::Number;
        t.text = std::string_view(s, static_cast<size_t>(p_ - s));
        return t;
      }
    } else if (c == '{' || c == '}') {
      t.type = c == '{' ? Tok::LBrace : Tok::RBrace;
      ++p_;
      return t;
    } else if (c == '"' || c == '<') {
      const char close = c == '"' ? '"' : '>';
      const char* from = ++p_;
      const void* at = std::memchr(p_, close, static_cast<size_t>(end_ - p_));
      if (!at) Bad();
      p_ = static_cast<const char*>(at);
      t.type = c == '"' ? Tok::String : Tok::Guid;
      t.text = std::string_view(from, static_cast<size_t>(p_ - from));
      ++p_;
      return t;
    }
    while (p_ < end_ && !(ClassOf(*p_) & (kSpace | kStop))) ++p_;
    if (p_ == s) Bad();  // a stop character no rule takes ('>' alone)
    t.text = std::string_view(s, static_cast<size_t>(p_ - s));
    t.type = t.text == "template" ? Tok::Template : Tok::Name;
    return t;
  }

  // The numbers that follow at once, appended without a token each (the bulk of a model).
  void MoreNumbers(std::vector<double>& out) {
    for (;;) {
      while (p_ < end_ && (ClassOf(*p_) & kSpace)) ++p_;
      if (p_ >= end_ || !(ClassOf(*p_) & kNumberStart)) return;
      double v;
      // p_ still stands at the start of the word, so Next reads it from there.
      if (!FastNumber(p_, end_, v)) return;
      out.push_back(v);
    }
  }

 private:
  const char* p_;
  const char* end_;
};

// Binary: 16-bit token numbers, some followed by their data.
class BinaryLexer {
 public:
  BinaryLexer(std::span<const uint8_t> body, int floatBits)
      : p_(body.data()), end_(body.data() + body.size()), floatSize_(floatBits == 64 ? 8 : 4) {}

  void MoreNumbers(std::vector<double>&) {}  // lists come whole

  // Drops separators as TextLexer does, so Parser needs no knowledge of the encoding. End is given
  // only on a token boundary; a lone byte left over fails in Take16.
  Token Next() {
    for (;;) {
      if (p_ == end_) return {};
      const uint16_t id = Take16();
      Token t;
      switch (id) {
        case 1:    // name
        case 2: {  // string, then its ';' or ',' token
          const uint32_t n = Take32();
          Need(n);
          t.type = id == 1 ? Tok::Name : Tok::String;
          t.text = std::string_view(reinterpret_cast<const char*>(p_), n);
          p_ += n;
          if (id == 2) Take16();
          if (id == 1 && t.text == "template") t.type = Tok::Template;
          return t;
        }
        case 3:  // integer
          t.type = Tok::Number;
          // Read as unsigned: the bytes FF FF FF FF give 4294967295, not -1.
          t.value = Take32();
          return t;
        case 5:  // GUID
          Need(16);
          p_ += 16;
          t.type = Tok::Guid;
          return t;
        case 6:    // integer list
        case 7: {  // float list
          const uint32_t n = Take32();
          const uint8_t size = id == 6 ? 4 : floatSize_;
          // Dividing the bytes left avoids a product that could overflow. With 20 bytes left and
          // 8-byte floats, 20 / 8 = 2 elements are the most accepted.
          if (n > static_cast<size_t>(end_ - p_) / size) Bad();
          t.type = Tok::NumberList;
          t.list = p_;
          t.count = n;
          t.elemSize = size;
          t.isFloat = id == 7;
          p_ += static_cast<size_t>(n) * size;
          return t;
        }
        case 10:
          t.type = Tok::LBrace;
          return t;
        case 11:
          t.type = Tok::RBrace;
          return t;
        case 31:
          t.type = Tok::Template;
          return t;
        default:
          // Punctuation (12 .. 20) and the type words of templates (40 .. 53) carry nothing.
          if ((id >= 12 && id <= 20) || (id >= 40 && id <= 53)) continue;
          Bad();
      }
    }
  }

 private:
  void Need(size_t n) const {
    if (n > static_cast<size_t>(end_ - p_)) Bad();
  }
  uint16_t Take16() {
    Need(2);
    uint16_t v = Le16(p_);
    p_ += 2;
    return v;
  }
  uint32_t Take32() {
    Need(4);
    uint32_t v = Le32(p_);
    p_ += 4;
    return v;
  }

  const uint8_t* p_;
  const uint8_t* end_;
  uint8_t floatSize_;
};

Kind KindOf(std::string_view id) {
  static const std::unordered_map<std::string_view, Kind> kinds = {
      {"Header", Kind::Header},
      {"Frame", Kind::Frame},
      {"FrameTransformMatrix", Kind::FrameTransformMatrix},
      {"Mesh", Kind::Mesh},
      {"MeshNormals", Kind::MeshNormals},
      {"MeshTextureCoords", Kind::MeshTextureCoords},
      {"MeshVertexColors", Kind::MeshVertexColors},
      {"MeshMaterialList", Kind::MeshMaterialList},
      {"Material", Kind::Material},
      {"TextureFilename", Kind::TextureFilename},
      {"TextureFileName", Kind::TextureFilename},
  };
  auto it = kinds.find(id);
  return it == kinds.end() ? Kind::Unknown : it->second;
}

void AppendList(std::vector<double>& nums, const Token& t) {
  const uint8_t* p = t.list;
  const size_t at = nums.size();
  // Grows once for the whole list, then writes in place. Elements are read through Le32 or memcpy
  // because a list can start at an address not aligned for its type.
  nums.resize(at + t.count);
  double* out = nums.data() + at;
  for (uint32_t i = 0; i < t.count; ++i, p += t.elemSize) {
    if (!t.isFloat) {
      out[i] = Le32(p);
    } else if (t.elemSize == 4) {
      float f;
      std::memcpy(&f, p, 4);
      out[i] = f;
    } else {
      std::memcpy(&out[i], p, 8);
    }
  }
}

// Recursive descent. Each parsing method is entered with tok_ on the first token of its construct
// and leaves tok_ on the first token after it; a change must keep that, or the caller's next test
// reads the wrong token.
template <class Lexer>
class Parser {
 public:
  Parser(Lexer lex, Kind firstMustBe) : lex_(lex), firstMustBe_(firstMustBe) {}

  Document Run() {
    Advance();
    while (tok_.type != Tok::End) {
      if (tok_.type == Tok::Template) {
        SkipTemplate();
      } else if (tok_.type == Tok::Name) {
        const Kind kind = KindOf(tok_.text);
        // A caller that takes only a first object of one kind learns of another at once.
        if (firstMustBe_ != Kind::Unknown && kind != Kind::Header) {
          if (kind != firstMustBe_) rt::RaisePlatform(D3DRMERR_NOTFOUND);
          firstMustBe_ = Kind::Unknown;
        }
        const int32_t node = Object(0);
        doc_.top.push_back(node);
        doc_.topKinds.push_back(kind);
      } else {
        Bad();
      }
    }
    Resolve();
    // doc_ is a member, so without the move the whole tree would be copied.
    return std::move(doc_);
  }

 private:
  void Advance() { tok_ = lex_.Next(); }

  void SkipTemplate() {
    Advance();
    while (tok_.type != Tok::LBrace) {
      if (tok_.type == Tok::End) Bad();
      Advance();
    }
    SkipBody();
  }

  // From just past an opening brace to just past its closing brace.
  void SkipBody() {
    // Nested braces are counted in a loop, so the depth of a skipped object costs no stack: "{ { }
    // }" runs 1, 2, 1, 0.
    int depth = 1;
    while (depth > 0) {
      Advance();
      if (tok_.type == Tok::End) Bad();
      if (tok_.type == Tok::LBrace) ++depth;
      if (tok_.type == Tok::RBrace) --depth;
    }
    Advance();
  }

  // Object: identifier [name] [guid] { members }. Returns the kept node or -1.
  int32_t Object(int depth) {
    if (depth > kMaxDepth) Bad();
    const Kind kind = KindOf(tok_.text);
    Advance();
    std::string_view name;
    // A name made of digits, such as "12", is lexed as a number, which is why a text token keeps
    // its spelling.
    if (tok_.type == Tok::Name || tok_.type == Tok::Number) {
      name = tok_.text;
      Advance();
    }
    if (tok_.type == Tok::Guid) Advance();
    if (tok_.type != Tok::LBrace) Bad();
    if (kind == Kind::Unknown || kind == Kind::Header) {
      SkipBody();
      return -1;
    }
    const int32_t index = static_cast<int32_t>(doc_.nodes.size());
    doc_.nodes.emplace_back();
    doc_.nodes.back().kind = kind;
    doc_.nodes.back().name = std::string(name);
    Advance();
    for (;;) {
      // Fetched anew on each turn: parsing a child appends to doc_.nodes and can move them, which
      // would leave an older reference dangling.
      Node& node = doc_.nodes[static_cast<size_t>(index)];
      switch (tok_.type) {
        case Tok::Number:
          node.nums.push_back(tok_.value);
          lex_.MoreNumbers(node.nums);
          Advance();
          break;
        case Tok::NumberList:
          AppendList(node.nums, tok_);
          Advance();
          break;
        case Tok::String:
          node.strings.emplace_back(tok_.text);
          Advance();
          break;
        case Tok::Guid:
          Advance();
          break;
        case Tok::Name: {
          const int32_t child = Object(depth + 1);
          if (child >= 0) doc_.nodes[static_cast<size_t>(index)].children.push_back(child);
          break;
        }
        case Tok::LBrace:
          Reference(index);
          break;
        case Tok::RBrace:
          Advance();
          return index;
        default:
          Bad();
      }
    }
  }

  // { name [guid] } inside a body; a GUID alone names nothing we keep.
  void Reference(int32_t owner) {
    Advance();
    std::string_view name;
    if (tok_.type == Tok::Name || tok_.type == Tok::Number) {
      name = tok_.text;
      Advance();
    }
    if (tok_.type == Tok::Guid) Advance();
    if (tok_.type != Tok::RBrace) Bad();
    Advance();
    if (!name.empty()) {
      // The slot is taken before the placeholder is pushed, so the reference keeps its place among
      // the nested children, and Resolve later replaces the -1.
      refs_.push_back({owner, doc_.nodes[static_cast<size_t>(owner)].children.size(), std::string(name)});
      doc_.nodes[static_cast<size_t>(owner)].children.push_back(-1);
    }
  }

  // References name kept objects anywhere in the file; one that names nothing kept is damage.
  void Resolve() {
    if (refs_.empty()) return;
    std::unordered_map<std::string_view, int32_t> byName;
    // emplace keeps the first of several objects with one name. The keys are views into the nodes'
    // names, so no node may be added or renamed while the map is in use.
    for (size_t i = 0; i < doc_.nodes.size(); ++i)
      if (!doc_.nodes[i].name.empty()) byName.emplace(doc_.nodes[i].name, static_cast<int32_t>(i));
    for (const auto& r : refs_) {
      auto it = byName.find(r.name);
      if (it == byName.end()) Bad();
      doc_.nodes[static_cast<size_t>(r.owner)].children[r.slot] = it->second;
    }
  }

  struct Ref {
    int32_t owner;
    size_t slot;
    std::string name;
  };

  Lexer lex_;
  Kind firstMustBe_;
  Token tok_;
  Document doc_;
  std::vector<Ref> refs_;
};

}  // namespace

std::vector<uint8_t> Decompress(std::span<const uint8_t> bytes) {
  const Header h = ReadHeader(bytes);
  if (!h.compressed) return std::vector<uint8_t>(bytes.begin(), bytes.end());
  return Inflate(bytes);
}

Document Parse(std::span<const uint8_t> bytes, Kind firstMustBe) {
  const Header h = ReadHeader(bytes);
  std::vector<uint8_t> inflated;
  if (h.compressed) {
    inflated = Inflate(bytes);
    // bytes now views the local buffer, which lives until Run has returned; that is long enough,
    // since nodes own copies of their strings.
    bytes = inflated;
  }
  const auto body = bytes.subspan(kHeaderSize);
  if (h.format == Format::Text) return Parser<TextLexer>(TextLexer(body), firstMustBe).Run();
  return Parser<BinaryLexer>(BinaryLexer(body, h.floatBits), firstMustBe).Run();
}

}  // namespace korva::dx::xfile
