// Building the catalogue, one chain at a time in chain order, straight from
// the driver library on the default board: each chain fills exactly its
// group's slots (the sizes and rows from the catalogue) and its
// constructors make exactly the accesses its row names, in order, and read
// no variable.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/chains.h"
#include "core/slots.h"
#include "hw/chipset.h"
#include "items/cpu/cpu_id.h"
#include "items/cpu/overclocking.h"
#include "sim/trace.h"
#include "tests/library_fixture.h"

namespace {

using sim::Access;
using sim::AccessKind;

Access MsrIn(uint32_t msr, uint64_t value) { return {AccessKind::MsrRead, msr, 8, value}; }
Access MsrOut(uint32_t msr, uint64_t value) { return {AccessKind::MsrWrite, msr, 8, value}; }
Access CpuidEax(uint32_t leaf, uint32_t eax) { return {AccessKind::Cpuid, leaf, 0, eax}; }

std::vector<Access> Repeat(size_t times, const std::vector<Access>& accesses) {
  std::vector<Access> all;
  for (size_t i = 0; i < times; ++i) all.insert(all.end(), accesses.begin(), accesses.end());
  return all;
}

std::vector<Access> Join(std::initializer_list<std::vector<Access>> parts) {
  std::vector<Access> all;
  for (const std::vector<Access>& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The default board's processor: its signature and the first words of the
// two brand leaves the model tables compare.
const Access kSignature = CpuidEax(CpuidSignatureLeaf, 0x000906E9);
const Access kBrand3 = CpuidEax(0x80000003, 0x37692029);
const Access kBrand4 = CpuidEax(0x80000004, 0x322E3420);

// "Set Turbo Profile" matches the processor against the model tables once
// per apply table: the signature alone for the rows of other processors,
// signature and brand for the nine rows of its own, then the overclocking
// bins.
std::vector<Access> TurboModelMatch() {
  return Repeat(2, Join({Repeat(10, {kSignature}), Repeat(9, {kSignature, kBrand3, kBrand4}),
                         {MsrIn(MsrFlexRatio, 0xE0000)}}));
}

// "CPU Graphics Frequency" reads the host bridge's graphics control and the
// chipset's default byte, then asks the mailbox for both parameters'
// capabilities; the core select counts the cores first.
std::vector<Access> OverclockingReads() {
  return {MsrIn(MsrCoreThreadCount, 0x00040008),
          {AccessKind::MemRead, HostBridgeGraphicsControl, 4, 0x241},
          {AccessKind::MemRead, ChipsetGraphicsDefaultRegister, 1, 0x16},
          MsrOut(OverclockingMailbox, 0x8000010100000000), MsrIn(OverclockingMailbox, 0x0000010100000100),
          MsrIn(OverclockingMailbox, 0x0000010100000100),
          MsrOut(OverclockingMailbox, 0x8000030100000000), MsrIn(OverclockingMailbox, 0x0000030100000100),
          MsrIn(OverclockingMailbox, 0x0000030100000100)};
}

struct ChainCase {
  const char* Name;
  ItemGroupIndex Group;
  std::vector<Access> Accesses;
};

std::vector<ChainCase> Cases() {
  return {
      {"General", GeneralGroup, {}},
      {"Overclocking", OverclockingGroup, OverclockingReads()},
      {"FanControl", FanControlGroup, {}},
      {"TuneProfile", TuneProfileGroup, {}},
      {"HardwareMonitor", HardwareMonitorGroup, {}},
      // "Customized ratio setting" is marked by the platform information.
      {"OzuOverclocking", OzuOverclockingGroup, {MsrIn(MsrPlatformInfo, 0x0000080030002A00)}},
      {"Boot", BootGroup, {}},
      {"Performance", PerformanceGroup, TurboModelMatch()},
      {"Vrm", VrmGroup, {}},
      {"Device", DeviceGroup, {}},
      {"GamingLed", GamingLedGroup, {}},
      {"Group15", Group15Group, {}},
  };
}

void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.Name; }

class ChainBuildTest : public test::LibraryTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(ChainBuildTest, FillsItsGroupsSlotsAndMakesOnlyItsAccesses) {
  const ChainCase& c = GetParam();
  // The chains before it have run, as at load; the turbo profile reads
  // overclocking items while it is built.
  for (uint8_t g = 0; g < c.Group; ++g) test::RunChain(kInitChains[g].Head);
  const size_t mark = board.Trace().Mark();
  const uint64_t gets = board.Variables().GetCalls();
  test::RunChain(kInitChains[c.Group].Head);
  EXPECT_EQ(board.Trace().Since(mark), c.Accesses);
  EXPECT_EQ(board.Variables().GetCalls(), gets);

  const ItemGroup& group = *kInitChains[c.Group].Group;
  EXPECT_EQ(group.Base, GroupBase(c.Group));
  ASSERT_EQ(group.Count, ItemGroupSizes[c.Group]);
  for (uint16_t i = 0; i < group.Count; ++i) {
    BoardItem* item = gItemSlots[group.Base + i];
    ASSERT_NE(item, nullptr) << i;
    EXPECT_EQ(item->Id(), group.DescriptorAt(i).Id) << i;
  }
  const SlotIndex end = static_cast<SlotIndex>(group.Base + group.Count);
  for (SlotIndex s = end; s < ItemSlotCount; ++s) EXPECT_EQ(gItemSlots[s], nullptr) << "slot " << s;
}

INSTANTIATE_TEST_SUITE_P(Chains, ChainBuildTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ChainCase>& info) { return info.param.Name; });

}  // namespace
