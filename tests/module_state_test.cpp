// The driver's module state: every writable global of the driver image lies
// in the module-state section (or is one of the few named below, which their
// modules' own resets restore), and one ResetModuleState sets it all back to
// what a fresh load holds, so a test that runs the library cannot leave state
// behind for the next.
#include <elf.h>
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/arena.h"
#include "core/chains.h"
#include "core/slots.h"
#include "items/cpu/turbo_tables.h"
#include "platform/module_state.h"
#include "sim/image.h"
#include "tests/library_fixture.h"

namespace {

std::string Demangled(const char* name) {
  int status = 0;
  char* text = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  std::string result = status == 0 && text ? text : name;
  std::free(text);
  return result;
}

// The object symbols of the image's ordinary data sections (.data and .bss),
// demangled.
std::set<std::string> WritableDataObjects(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::set<std::string> names;
  if (bytes.size() < sizeof(Elf64_Ehdr)) return names;
  Elf64_Ehdr header;
  std::memcpy(&header, bytes.data(), sizeof(header));
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  for (size_t i = 0; i < sections.size(); ++i)
    std::memcpy(&sections[i], bytes.data() + header.e_shoff + i * sizeof(Elf64_Shdr), sizeof(Elf64_Shdr));
  const char* sectionNames = bytes.data() + sections[header.e_shstrndx].sh_offset;
  for (const Elf64_Shdr& table : sections) {
    if (table.sh_type != SHT_SYMTAB) continue;
    const char* strings = bytes.data() + sections[table.sh_link].sh_offset;
    for (size_t off = 0; off + sizeof(Elf64_Sym) <= table.sh_size; off += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol;
      std::memcpy(&symbol, bytes.data() + table.sh_offset + off, sizeof(symbol));
      if (ELF64_ST_TYPE(symbol.st_info) != STT_OBJECT || symbol.st_shndx == SHN_UNDEF ||
          symbol.st_shndx >= sections.size())
        continue;
      const std::string section = sectionNames + sections[symbol.st_shndx].sh_name;
      if (section == ".data" || section == ".bss") names.insert(Demangled(strings + symbol.st_name));
    }
  }
  return names;
}

// Writable data of the image that is not module state: what the C runtime
// and the sanitizers add, and the driver's globals that their module's reset
// restores or that no driver code changes.
bool Exempt(const std::string& name) {
  static const std::set<std::string> kNamed = {
      "ItemArena",                      // zeroed as far as it was handed out
      "TurboApplyTableA",               // not zero at load: restored to its load contents
      "TurboApplyTableB",
      "ProtocolInterfaceTable",         // the protocol's functions, never written
      "(anonymous namespace)::gOps",    // the simulated platform the loader attaches
      "TorvaneHostExports::slots",      // the host image's read-only view for tests
      "TorvaneHostExports::exports",
      "__dso_handle", "__TMC_END__", "completed.0",
  };
  if (kNamed.count(name)) return true;
  for (const char* prefix : {"__asan", "__ubsan", "__sancov", ".L", "__odr_asan"})
    if (name.rfind(prefix, 0) == 0) return true;
  return false;
}

TEST(ModuleState, EveryWritableGlobalOfTheImageIsModuleState) {
  const std::set<std::string> objects = WritableDataObjects(sim::DriverImage::DefaultPath());
  ASSERT_FALSE(objects.empty()) << "no symbols read from " << sim::DriverImage::DefaultPath();
  EXPECT_TRUE(objects.count("ItemArena")) << "the image's symbols were not all read";
  for (const std::string& name : objects)
    EXPECT_TRUE(Exempt(name)) << name << " is writable data outside the module-state section: define it with "
                                         "TORVANE_MODULE_STATE";
}

TEST(ModuleState, ResetSetsTheWholeSectionAndTheUsedArenaToZero) {
  const ModuleStateRange range = ModuleStateSection();
  ASSERT_LT(range.Begin, range.End);
  auto* begin = const_cast<unsigned char*>(range.Begin);
  std::memset(begin, 0xA5, static_cast<size_t>(range.End - range.Begin));
  gArenaUsed = 64;  // the section's own counter, just overwritten, set again
  std::memset(ItemArena, 0x5A, 64);
  TurboApplyTableA = {};
  ResetModuleState();
  for (const unsigned char* p = range.Begin; p < range.End; ++p) ASSERT_EQ(*p, 0) << p - range.Begin;
  for (size_t i = 0; i < 64; ++i) ASSERT_EQ(ItemArena[i], 0) << i;
  const TurboApplyTable atLoad = TurboApplyTableAtLoad();
  for (size_t k = 0; k < TurboTargetCount; ++k) {
    EXPECT_EQ(TurboApplyTableA.Entries[k].TargetSlot, atLoad.Entries[k].TargetSlot) << k;
    EXPECT_EQ(TurboApplyTableA.Entries[k].ApplyValue, atLoad.Entries[k].ApplyValue) << k;
  }
}

// The pad-prepared bytes are module state too: after a reset the first Set
// of a fan makes its AuxPad an input again, as after a fresh load.
class PadPreparedTest : public test::LibraryTest {
 protected:
  uint32_t AuxPadReleases() {
    uint32_t n = 0;
    for (const sim::Access& a : board.Trace().Since(mark_))
      n += a.Kind == sim::AccessKind::MemWrite && a.Address == kCpuAuxPadBuffer && (a.Value & 0x03) == 0x01;
    return n;
  }

  void SetCpuSwitch() {
    mark_ = board.Trace().Mark();
    uint8_t record[18] = {2};  // released
    ItemRequest request = {};
    request.Block = record;
    request.BlockSize = sizeof(record);
    gItemSlots[kCpuSwitchSlot]->Set(request);
    ASSERT_EQ(request.Status, StatusOk);
  }

  // Byte 1 of the CPU fan's AuxPad (port 0xAE, offset 0x4A8).
  static constexpr uint64_t kCpuAuxPadBuffer = 0xFD000000 | 0xAE0000 | 0x4A9;
  static constexpr SlotIndex kCpuSwitchSlot = FanControlSlots + 12;
  size_t mark_ = 0;
};

TEST_F(PadPreparedTest, ResetPreparesThePadsAgain) {
  test::RunChain(kInitChains[FanControlGroup].Head);
  ASSERT_EQ(gItemSlots[kCpuSwitchSlot]->Id(), 0x040D001Du);
  SetCpuSwitch();
  EXPECT_EQ(AuxPadReleases(), 2u) << "the first preparation, then the released mode";
  SetCpuSwitch();
  EXPECT_EQ(AuxPadReleases(), 1u) << "prepared already";
  ResetModuleState();
  test::RunChain(kInitChains[FanControlGroup].Head);
  SetCpuSwitch();
  EXPECT_EQ(AuxPadReleases(), 2u) << "prepared again after the reset";
}

}  // namespace
