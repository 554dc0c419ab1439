/*
 * Turns the raw bytes of MDL and MD2 model files into the structs of the header. Each parser takes
 * a FileView and copies fields out at fixed byte offsets, so the results own their data and
 * outlive the buffer. A record that runs past the end of the view raises 9 instead of giving a
 * partial result. Counts and offsets found in the records are stored as read; they are checked
 * only when they are later used to read through a view. MatchFileCase stands apart and resolves
 * file names on disk.
 */
#include "models/MDLmod.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/runtime/BinaryFile.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/Text.hpp"

namespace korva {

namespace MDLmod {
// One copy per thread, so loads running on different threads don't overwrite each other's header.
thread_local MDL_Header Header;
}  // namespace MDLmod

float FileView::F32(int64_t at) const {
  // I32 has already put the bytes in host order, so copying the bits is enough: 0x3F800000 becomes
  // 1.0. A pointer cast instead of memcpy would break the aliasing rules.
  const uint32_t bits = static_cast<uint32_t>(I32(at));
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

D3DVECTOR FileView::Vec(int64_t at) const { return D3DVECTOR{F32(at), F32(at + 4), F32(at + 8)}; }

std::string FileView::Chars(int64_t at, int32_t n) const {
  // The range check comes first, so a negative or oversized n raises 9 before any string is built.
  const uint8_t* b = Bytes(at, n);
  // The explicit length keeps padding: a 3-letter name in a 32-byte field gives a 32-character
  // string, which won't equal the bare name until trimmed.
  return std::string(reinterpret_cast<const char*>(b), static_cast<size_t>(n));
}

MDL_Header ParseMDLHeader(const FileView& f) {
  f.Require(0, 1, MDL_Header::kSize);
  MDL_Header h;
  h.id = f.Chars(0, 4);
  h.version = f.I32(4);
  h.name = f.Chars(8, 64);
  h.length = f.I32(72);
  h.eyeposition = f.Vec(76);
  h.min = f.Vec(88);
  h.max = f.Vec(100);
  h.bbmin = f.Vec(112);
  h.bbmax = f.Vec(124);
  // The order here is the file layout. 27 fields of 4 bytes from offset 136 end at 244, which is
  // kSize; moving one entry shifts the meaning of those after it.
  int32_t* fields[] = {&h.flags,          &h.numbones,        &h.boneindex,         &h.numbonecontrollers,
                       &h.bonecontrollerindex, &h.numhitboxes, &h.hitboxindex,      &h.numseq,
                       &h.seqindex,       &h.numseqgroups,    &h.seqgroupindex,     &h.numtextures,
                       &h.textureindex,   &h.texturedataindex, &h.numskinref,       &h.numskinfamilies,
                       &h.skinindex,      &h.numbodyparts,    &h.bodypartindex,     &h.numattachments,
                       &h.attachmentindex, &h.soundtable,     &h.soundindex,        &h.soundgroups,
                       &h.soundgroupindex, &h.numtransitions, &h.transitionindex};
  int64_t at = 136;
  for (int32_t* p : fields) {
    *p = f.I32(at);
    at += 4;
  }
  return h;
}

MDL_Bone ParseBone(const FileView& f, int64_t at) {
  MDL_Bone b;
  b.name = f.Chars(at, 32);
  b.parent = f.I32(at + 32);
  b.flags = f.I32(at + 36);
  // Three parallel tables of six 4-byte entries, one per motion axis. For i = 2 the reads are at
  // 48, 72 and 96.
  for (int i = 0; i < 6; ++i) {
    b.controller[i] = f.I32(at + 40 + 4 * i);
    b.value[i] = f.F32(at + 64 + 4 * i);
    b.scale[i] = f.F32(at + 88 + 4 * i);
  }
  return b;
}

MDL_BoneController ParseBoneController(const FileView& f, int64_t at) {
  return MDL_BoneController{f.I32(at), f.I32(at + 4), f.F32(at + 8), f.F32(at + 12), f.I32(at + 16), f.I32(at + 20)};
}

MDL_HitBox ParseHitBox(const FileView& f, int64_t at) {
  return MDL_HitBox{f.I32(at), f.I32(at + 4), f.Vec(at + 8), f.Vec(at + 20)};
}

// Fills only the 76 bytes stored in the file; SelectedModel, Models and ModelData keep their
// defaults.
MDL_BodyPart ParseBodyPart(const FileView& f, int64_t at) {
  MDL_BodyPart b;
  b.name = f.Chars(at, 64);
  b.nummodels = f.I32(at + 64);
  b.base = f.I32(at + 68);
  b.modelindex = f.I32(at + 72);
  return b;
}

MDL_SubModel ParseSubModel(const FileView& f, int64_t at) {
  MDL_SubModel m;
  m.name = f.Chars(at, 64);
  m.type = f.I32(at + 64);
  m.boundingradius = f.F32(at + 68);
  m.nummesh = f.I32(at + 72);
  m.meshindex = f.I32(at + 76);
  m.numverts = f.I32(at + 80);
  m.vertinfoindex = f.I32(at + 84);
  m.vertindex = f.I32(at + 88);
  m.numnorms = f.I32(at + 92);
  m.norminfoindex = f.I32(at + 96);
  m.normindex = f.I32(at + 100);
  m.numgroups = f.I32(at + 104);
  m.groupindex = f.I32(at + 108);
  return m;
}

MDL_Mesh ParseMesh(const FileView& f, int64_t at) {
  return MDL_Mesh{f.I32(at), f.I32(at + 4), f.I32(at + 8), f.I32(at + 12), f.I32(at + 16)};
}

MDL_SeqGroup ParseSeqGroup(const FileView& f, int64_t at) {
  return MDL_SeqGroup{f.Chars(at, 32), f.Chars(at + 32, 64), f.I32(at + 96), f.I32(at + 100)};
}

// The offsets must stay contiguous up to nextseq at 172, which ends the record at kSize, 176, the
// stride ReadTable uses between records.
MDL_SeqDesc ParseSeqDesc(const FileView& f, int64_t at) {
  MDL_SeqDesc s;
  s.label = f.Chars(at, 32);
  s.fps = f.F32(at + 32);
  s.flags = f.I32(at + 36);
  s.activity = f.I32(at + 40);
  s.actweight = f.I32(at + 44);
  s.numevents = f.I32(at + 48);
  s.eventindex = f.I32(at + 52);
  s.numframes = f.I32(at + 56);
  s.numpivots = f.I32(at + 60);
  s.pivotindex = f.I32(at + 64);
  s.motiontype = f.I32(at + 68);
  s.motionbone = f.I32(at + 72);
  s.linearmovement = f.Vec(at + 76);
  s.automoveposindex = f.I32(at + 88);
  s.automoveangleindex = f.I32(at + 92);
  s.bbmin = f.Vec(at + 96);
  s.bbmax = f.Vec(at + 108);
  s.numblends = f.I32(at + 120);
  s.animindex = f.I32(at + 124);
  s.blendtype = {f.I32(at + 128), f.I32(at + 132)};
  s.blendstart = {f.F32(at + 136), f.F32(at + 140)};
  s.blendend = {f.F32(at + 144), f.F32(at + 148)};
  s.blendparent = f.I32(at + 152);
  s.seqgroup = f.I32(at + 156);
  s.entrynode = f.I32(at + 160);
  s.exitnode = f.I32(at + 164);
  s.nodeflags = f.I32(at + 168);
  s.nextseq = f.I32(at + 172);
  return s;
}

MDL_Texture ParseTexture(const FileView& f, int64_t at) {
  return MDL_Texture{f.Chars(at, 64), f.I32(at + 64), f.I32(at + 68), f.I32(at + 72), f.I32(at + 76)};
}

MDL_AnimOffsets ParseAnimOffsets(const FileView& f, int64_t at) {
  MDL_AnimOffsets a;
  // Read as unsigned, so offsets from 32768 to 65535 don't turn negative.
  for (int i = 0; i < 6; ++i) a.offset[i] = f.U16(at + 2 * i);
  return a;
}

MD2_Header ParseMD2Header(const FileView& f) {
  f.Require(0, 1, MD2_Header::kSize);
  MD2_Header h;
  h.ident = f.Chars(0, 4);
  // As in the MDL header, list order is file order: 16 fields after the 4-byte ident end at 68.
  int32_t* fields[] = {&h.version,   &h.skinwidth, &h.skinheight, &h.framesize,  &h.num_skins, &h.num_xyz,
                       &h.num_st,    &h.num_tris,  &h.num_glcmds, &h.num_frames, &h.ofs_skins, &h.ofs_st,
                       &h.ofs_tris,  &h.ofs_frames, &h.ofs_glcmds, &h.ofs_end};
  int64_t at = 4;
  for (int32_t* p : fields) {
    *p = f.I32(at);
    at += 4;
  }
  return h;
}

namespace {
// Returns exactly n bytes, cut or zero-padded, so the size check in the header parsers passes even
// for an empty file.
std::vector<uint8_t> Head(const std::vector<uint8_t>& file, size_t n) {
  std::vector<uint8_t> head(n, 0);
  std::copy_n(file.begin(), std::min(file.size(), n), head.begin());
  return head;
}
}  // namespace

MDL_Header MDLHeaderOf(const std::vector<uint8_t>& file) {
  // The temporary buffer lives until the end of this full expression, long enough for the parser
  // to copy everything out of the view.
  return ParseMDLHeader(FileView(Head(file, MDL_Header::kSize)));
}

MD2_Header MD2HeaderOf(const std::vector<uint8_t>& file) {
  return ParseMD2Header(FileView(Head(file, MD2_Header::kSize)));
}

// The file layer's name rule: a name that does not exist as written takes the one entry of its
// folder that matches it ignoring case (companion files ship as "manT.mdl").
std::string MatchFileCase(const std::string& path) {
  const std::string p = rt::NormalizePath(path);
  if (p.empty() || rt::FileExists(p)) return p;
  namespace fs = std::filesystem;
  const fs::path want(p);
  // A bare file name has no parent path, and an empty path can't be listed, so the current folder
  // is used.
  const fs::path dir = want.has_parent_path() ? want.parent_path() : fs::path(".");
  const std::string name = rt::UCase(want.filename().string());
  std::error_code ec;
  std::string found;
  int matches = 0;
  // The error_code overloads keep an unreadable folder from throwing; the loop just ends and
  // matches found so far still count.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (rt::UCase(it->path().filename().string()) != name) continue;
    found = it->path().string();
    ++matches;
  }
  // An ambiguous name is not guessed: with both "manT.mdl" and "MANT.mdl" present, asking for
  // "mant.mdl" returns the normalized request, as it does when nothing matches.
  return matches == 1 ? found : p;
}

}  // namespace korva
