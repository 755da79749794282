// Checks the firmware image's PE32+ headers against what the firmware and
// the module's users rely on: an AMD64 boot-service driver whose export
// directory is "TorvaneDXE.dll" with exactly main, mainA and mainW (mainA and
// mainW one routine), base relocations so it can load anywhere, no imports,
// no static constructors, and the 4 MiB arena as uninitialised data. Prints
// one line per check and the image's file size and SizeOfImage; exits 1 when
// a check fails.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

// Loads the image named on the command line into memory, parses its headers once into an Image,
// and then tests those fields and the tables they lead to. File bytes are read through accessors
// that return an empty optional when the place lies outside the file, so missing data becomes a
// failed condition. Report counts the failures, and main turns the count into the exit code.
// ParseHeaders has to succeed with the PE32+ magic before any check that indexes the directories,
// which stay empty until then.
constexpr uint16_t kMachineAmd64 = 0x8664;
constexpr uint16_t kPe32PlusMagic = 0x20B;
constexpr uint16_t kSubsystemBootServiceDriver = 11;
constexpr uint32_t kSectionExecutable = 0x20000000;
constexpr uint32_t kSectionWritable = 0x80000000;
constexpr uint64_t kArenaBytes = 0x400000;

// Data directory indexes.
constexpr uint32_t kExportDirectory = 0;
constexpr uint32_t kImportDirectory = 1;
constexpr uint32_t kBaseRelocationDirectory = 5;
constexpr uint32_t kTlsDirectory = 9;
constexpr uint32_t kImportAddressTable = 12;
constexpr uint32_t kDelayImportDirectory = 13;

constexpr const char* kDllName = "TorvaneDXE.dll";
// Keep this sorted: CheckExports sorts the names it finds before comparing the two lists.
const std::vector<std::string> kExportNames = {"main", "mainA", "mainW"};
// Sections that would hold static constructors or per-thread data, neither
// of which any firmware runs for a driver.
const std::vector<std::string> kForbiddenSections = {".CRT", ".ctors", ".init_array", ".tls"};

// One row of the section table. The raw pair locates bytes in the file, the virtual pair the place
// in the loaded image; where VirtualSize exceeds RawSize, the loader fills the rest with zeros.
struct Section {
  std::string Name;
  uint32_t VirtualSize, VirtualAddress, RawSize, RawOffset, Characteristics;
};

struct Directory {
  uint32_t Rva = 0, Size = 0;
};

class Image {
 public:
  explicit Image(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  template <class T>
  std::optional<T> At(uint64_t offset) const {
    // Testing the offset first keeps the subtraction from wrapping. In a 100-byte file a 4-byte
    // read at 96 succeeds, and one at 97 has only 3 bytes left and yields nothing.
    if (offset > bytes_.size() || bytes_.size() - offset < sizeof(T)) return std::nullopt;
    T value;
    // Copied, not cast, because a field may sit at an unaligned offset. The bytes are taken in the
    // host's order, so the tool needs a little-endian host to match the format.
    std::memcpy(&value, bytes_.data() + offset, sizeof(T));
    return value;
  }

  // The file offset of an image address, when a section's file data holds it.
  std::optional<uint64_t> FileOffset(uint32_t rva) const {
    // With a section at address 0x1000, raw size 0x200 and raw offset 0x400, address 0x1010 maps
    // to file offset 0x410, while 0x1200 is past the file data and maps to nothing.
    for (const Section& s : sections)
      if (rva >= s.VirtualAddress && rva - s.VirtualAddress < s.RawSize) return s.RawOffset + (rva - s.VirtualAddress);
    return std::nullopt;
  }

  template <class T>
  std::optional<T> AtRva(uint32_t rva) const {
    const auto offset = FileOffset(rva);
    return offset ? At<T>(*offset) : std::nullopt;
  }

  // Text counts only if a NUL ends it before the end of the file; otherwise the result is empty,
  // not a partial string.
  std::optional<std::string> StringAt(uint32_t rva) const {
    auto offset = FileOffset(rva);
    if (!offset) return std::nullopt;
    std::string text;
    for (uint64_t i = *offset; i < bytes_.size(); ++i) {
      if (bytes_[i] == 0) return text;
      text.push_back(static_cast<char>(bytes_[i]));
    }
    return std::nullopt;
  }

  // Unlike FileOffset, this takes the larger of the two sizes, so an address in a section's
  // zero-filled tail still belongs to it. The pointer refers into sections and holds only while
  // that vector is unchanged.
  const Section* SectionOf(uint32_t rva) const {
    for (const Section& s : sections)
      if (rva >= s.VirtualAddress && rva - s.VirtualAddress < std::max(s.VirtualSize, s.RawSize)) return &s;
    return nullptr;
  }

  uint64_t FileSize() const { return bytes_.size(); }

  // Parsed headers.
  uint16_t Machine = 0, Magic = 0, Subsystem = 0;
  uint32_t EntryPoint = 0, SizeOfImage = 0;
  // ParseHeaders brings this to exactly 16 entries for a PE32+ image, which is what makes the
  // directory indexes above valid.
  std::vector<Directory> directories;
  std::vector<Section> sections;

 private:
  std::vector<uint8_t> bytes_;
};

int gFailures = 0;

void Report(bool passed, const std::string& what) {
  std::printf("%s - %s\n", passed ? "ok" : "FAIL", what.c_str());
  if (!passed) ++gFailures;
}

std::string Hex(uint64_t value) {
  // The longest result is "0x", 16 digits and the NUL, 19 characters.
  char text[24];
  std::snprintf(text, sizeof(text), "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

// The headers up to the section table; false when they are not there.
bool ParseHeaders(Image& image) {
  // An empty optional compares unequal to any value, so a file too short for the field is refused
  // here as well.
  if (image.At<uint16_t>(0) != 0x5A4D) return false;  // "MZ"
  const auto peOffset = image.At<uint32_t>(0x3C);
  if (!peOffset || image.At<uint32_t>(*peOffset) != 0x00004550) return false;  // "PE\0\0"
  const uint64_t file = *peOffset + 4;
  const auto machine = image.At<uint16_t>(file);
  const auto sectionCount = image.At<uint16_t>(file + 2);
  const auto optionalSize = image.At<uint16_t>(file + 16);
  // The 20-byte file header lies between the 4-byte signature and the optional header.
  const uint64_t optional = file + 20;
  const auto magic = image.At<uint16_t>(optional);
  if (!machine || !sectionCount || !optionalSize || !magic) return false;
  image.Machine = *machine;
  image.Magic = *magic;
  // Success with the rest unread: main reports the wrong magic as a check of its own. The
  // directory offsets below, 108 and 112, fit the PE32+ layout only.
  if (image.Magic != kPe32PlusMagic) return true;

  const auto entry = image.At<uint32_t>(optional + 16);
  const auto sizeOfImage = image.At<uint32_t>(optional + 56);
  const auto subsystem = image.At<uint16_t>(optional + 68);
  const auto directoryCount = image.At<uint32_t>(optional + 108);
  if (!entry || !sizeOfImage || !subsystem || !directoryCount) return false;
  image.EntryPoint = *entry;
  image.SizeOfImage = *sizeOfImage;
  image.Subsystem = *subsystem;
  // Each entry is an address and a size of 4 bytes each, so index 1, the imports, is read at 120
  // and 124. The cap stops an oversized count from reading on into the section table.
  for (uint32_t i = 0; i < std::min<uint32_t>(*directoryCount, 16); ++i) {
    const auto rva = image.At<uint32_t>(optional + 112 + 8 * i);
    const auto size = image.At<uint32_t>(optional + 116 + 8 * i);
    if (!rva || !size) return false;
    image.directories.push_back({*rva, *size});
  }
  // Entries the header does not have become zero, and a zero size reads as an absent directory in
  // the checks.
  image.directories.resize(16);

  // The section table is found by the stated size of the optional header, not by how many
  // directories were read.
  const uint64_t table = optional + *optionalSize;
  for (uint32_t i = 0; i < *sectionCount; ++i) {
    const uint64_t header = table + 40 * i;
    const auto name = image.At<std::array<char, 8>>(header);
    const auto virtualSize = image.At<uint32_t>(header + 8);
    const auto virtualAddress = image.At<uint32_t>(header + 12);
    const auto rawSize = image.At<uint32_t>(header + 16);
    const auto rawOffset = image.At<uint32_t>(header + 20);
    const auto characteristics = image.At<uint32_t>(header + 36);
    if (!name || !virtualSize || !virtualAddress || !rawSize || !rawOffset || !characteristics) return false;
    // A name of full length has no NUL in its 8 bytes, hence the bounded length.
    image.sections.push_back({std::string(name->data(), strnlen(name->data(), 8)), *virtualSize, *virtualAddress,
                              *rawSize, *rawOffset, *characteristics});
  }
  return true;
}

void CheckExports(const Image& image) {
  const Directory& d = image.directories[kExportDirectory];
  const auto nameRva = image.AtRva<uint32_t>(d.Rva + 12);
  const auto nameCount = image.AtRva<uint32_t>(d.Rva + 24);
  const auto functions = image.AtRva<uint32_t>(d.Rva + 28);
  const auto names = image.AtRva<uint32_t>(d.Rva + 32);
  const auto ordinals = image.AtRva<uint32_t>(d.Rva + 36);
  const auto functionCount = image.AtRva<uint32_t>(d.Rva + 20);
  // The reads above may use a zero directory address, since AtRva then gives an empty result or a
  // value that the size test here discards.
  if (d.Size == 0 || !nameRva || !functionCount || !nameCount || !functions || !names || !ordinals) {
    Report(false, "export directory present");
    return;
  }
  // The placeholder cannot equal the expected name, so an unreadable one fails the check.
  const std::string dllName = image.StringAt(*nameRva).value_or("?");
  Report(dllName == kDllName, "export directory names \"" + dllName + "\"");

  std::vector<std::pair<std::string, uint32_t>> exports;  // name, routine address
  // The cap bounds the work on a damaged count; a list longer than three names fails the
  // comparison below anyway.
  for (uint32_t i = 0; i < *nameCount && i < 64; ++i) {
    const auto name = image.AtRva<uint32_t>(*names + 4 * i);
    const auto ordinal = image.AtRva<uint16_t>(*ordinals + 2 * i);
    // Names and ordinals run in parallel, and the ordinal indexes the address table directly:
    // ordinal 2 reads the address 8 bytes into it. An address that cannot be read is kept as 0.
    const auto address = ordinal ? image.AtRva<uint32_t>(*functions + 4 * *ordinal) : std::nullopt;
    exports.push_back({name ? image.StringAt(*name).value_or("?") : "?", address.value_or(0)});
  }
  // A routine reachable by ordinal alone would be a fourth export.
  uint32_t unnamed = 0;
  for (uint32_t i = 0; i < *functionCount && i < 64; ++i) {
    const auto address = image.AtRva<uint32_t>(*functions + 4 * i);
    bool named = false;
    for (uint32_t k = 0; k < *nameCount && k < 64; ++k)
      named = named || image.AtRva<uint16_t>(*ordinals + 2 * k) == i;
    // A zero address marks an unused slot in the table, not an export.
    if (address && *address != 0 && !named) ++unnamed;
  }
  Report(unnamed == 0, "no export by ordinal alone (" + std::to_string(unnamed) + ")");

  std::vector<std::string> listed;
  for (const auto& e : exports) listed.push_back(e.first);
  // Joined before the sort, so the message shows the names in the image's own order.
  std::string text;
  for (const auto& name : listed) text += (text.empty() ? "" : ", ") + name;
  std::sort(listed.begin(), listed.end());
  Report(listed == kExportNames, "exported names are exactly main, mainA, mainW (found " + text + ")");

  // Starting from false for an empty list keeps an image without exports from passing.
  bool inCode = !exports.empty();
  for (const auto& e : exports) {
    const Section* s = image.SectionOf(e.second);
    inCode = inCode && s && (s->Characteristics & kSectionExecutable);
  }
  Report(inCode, "every export is a routine in code");
  auto address = [&](const std::string& name) {
    for (const auto& e : exports)
      if (e.first == name) return e.second;
    return 0u;
  };
  // The lookup gives 0 for a missing name, so without the first test two missing names would count
  // as one routine.
  Report(address("mainA") != 0 && address("mainA") == address("mainW"), "mainA and mainW are one routine");
}

// Counts the relocation entries that do something (type 0 only pads a block).
uint32_t CountRelocations(const Image& image) {
  const Directory& d = image.directories[kBaseRelocationDirectory];
  uint32_t count = 0;
  // Each block has an 8-byte header, whose second word is the block's size with the header
  // included, then 2-byte entries with the type in the top 4 bits. A block of size 12 holds two
  // entries: 0xA010 has type 10 and counts, 0x0000 is padding.
  for (uint32_t offset = 0; offset + 8 <= d.Size;) {
    const auto blockSize = image.AtRva<uint32_t>(d.Rva + offset + 4);
    // A block size of zero would leave the offset where it is and the loop would not end.
    if (!blockSize || *blockSize < 8) break;
    for (uint32_t entry = 8; entry + 2 <= *blockSize; entry += 2) {
      const auto value = image.AtRva<uint16_t>(d.Rva + offset + entry);
      if (value && (*value >> 12) != 0) ++count;
    }
    offset += *blockSize;
  }
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s TorvaneDXE.efi\n", argv[0]);
    // Exit code 2 means that no check ran, as opposed to 1 for an image that failed.
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
    return 2;
  }
  Image image{std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})};
  if (!ParseHeaders(image)) {
    Report(false, "PE headers readable");
    return 1;
  }
  Report(image.Magic == kPe32PlusMagic, "PE32+ (optional-header magic " + Hex(image.Magic) + ")");
  // The directories are still empty for any other magic, and the checks below index them.
  if (image.Magic != kPe32PlusMagic) return 1;
  Report(image.Machine == kMachineAmd64, "AMD64 (machine " + Hex(image.Machine) + ")");
  Report(image.Subsystem == kSubsystemBootServiceDriver,
         "EFI boot-service driver (subsystem " + std::to_string(image.Subsystem) + ")");
  const Section* entry = image.SectionOf(image.EntryPoint);
  Report(entry && (entry->Characteristics & kSectionExecutable), "entry point " + Hex(image.EntryPoint) + " in code");

  CheckExports(image);

  const uint32_t relocations = CountRelocations(image);
  Report(relocations > 0, "base relocations present (" + std::to_string(relocations) + ")");
  // Imports can be declared in three directories, so all three must be empty.
  Report(image.directories[kImportDirectory].Size == 0 && image.directories[kImportAddressTable].Size == 0 &&
             image.directories[kDelayImportDirectory].Size == 0,
         "no import table");
  Report(image.directories[kTlsDirectory].Size == 0, "no thread-local storage directory");

  std::string found;
  bool arenaUninitialised = false, writableCode = false;
  for (const Section& s : image.sections) {
    for (const std::string& prefix : kForbiddenSections)
      if (s.Name.compare(0, prefix.size(), prefix) == 0) found += " " + s.Name;
    // The first comparison guards the unsigned subtraction. A section of virtual size 0x402000
    // with 0x1800 raw bytes leaves 0x400800 to be zero-filled, enough for the arena; stored in the
    // file, the arena would raise the raw size and close that gap.
    if (s.VirtualSize >= s.RawSize && s.VirtualSize - s.RawSize >= kArenaBytes) arenaUninitialised = true;
    if ((s.Characteristics & kSectionExecutable) && (s.Characteristics & kSectionWritable)) writableCode = true;
  }
  Report(found.empty(), "no static-constructor section" + (found.empty() ? "" : ":" + found));
  Report(arenaUninitialised, "the 4 MiB arena is uninitialised data, not file bytes");
  Report(!writableCode, "no section is both writable and executable");

  std::printf("file size %llu bytes, SizeOfImage %u bytes (%s)\n", static_cast<unsigned long long>(image.FileSize()),
              image.SizeOfImage, Hex(image.SizeOfImage).c_str());
  return gFailures ? 1 : 0;
}
