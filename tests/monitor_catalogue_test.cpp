// The catalogue built so far: chain order in the slots and the arena, the
// hardware-monitor descriptors as GetDescriptor hands them out, and what
// building costs.
#include <cstring>

#include "core/arena.h"
#include "core/chains.h"
#include "core/firmware.h"
#include "core/slots.h"
#include "items/monitor/sensors.h"
#include "platform/sim_platform.h"
#include "tests/monitor_fixture.h"
#include "tests/library_fixture.h"
#include "tests/test_names.h"

namespace {

using test::DriverTest;

// The general and hardware-monitor groups, each in its chain order.
const ItemId kGeneralOrder[] = {0x000600A0, 0x00060001, 0x00060008, 0x00060009,
                                0x00070005, 0x00070007, 0x00070008, 0x0006000C};
const ItemId kMonitorOrder[] = {
    0x060600A0, 0x06060050, 0x06030012, 0x06030014, 0x06030028, 0x06030030, 0x06030032, 0x06030034,
    0x06030036, 0x06040013, 0x06040073, 0x06040083, 0x060400A3, 0x06040023, 0x060400E2, 0x060400E3,
    0x060400E4, 0x06020011, 0x06020061, 0x06020062, 0x06020063, 0x0602006D, 0x06020070, 0x06020065,
    0x0602006E, 0x06020072, 0x06020071,
};

// Where a group's first item stands in the catalogue table.
uint32_t FindRow(const HostExports& e, ItemId id) {
  for (uint32_t i = 0; i < e.SlotCount; ++i)
    if (e.Slots[i].Id == id) return i;
  ADD_FAILURE() << "no row for 0x" << std::hex << id;
  return 0;
}

template <size_t N>
void ExpectGroupInOrder(const HostExports& e, const ItemId (&order)[N], SlotIndex base) {
  const uint32_t first = FindRow(e, order[0]);
  ASSERT_LE(first + N, e.SlotCount);
  for (uint32_t k = 0; k < N; ++k) {
    const HostSlot& row = e.Slots[first + k];
    EXPECT_EQ(row.Id, order[k]) << k;
    EXPECT_EQ(row.Index, base + k) << k;
    ASSERT_NE(*row.Slot, nullptr) << k;
    ItemDescriptor d = {};
    (*row.Slot)->GetDescriptor(d);
    EXPECT_EQ(d.Id, order[k]) << k;
  }
}

// Each group's slots hold its items in chain order, and across the whole
// catalogue the objects lie in the arena back to back in the order their
// steps ran, from the arena's start to its counter.
TEST_F(DriverTest, SlotsHoldTheirObjectsInChainOrder) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  const HostExports& e = images.front()->Exports();
  ExpectGroupInOrder(e, kGeneralOrder, GeneralSlots);
  ExpectGroupInOrder(e, kMonitorOrder, HardwareMonitorSlots);
  const uint8_t* expected = e.ArenaBase;
  for (uint32_t i = 0; i < e.SlotCount; ++i) {
    if (i > 0) {
      EXPECT_GT(e.Slots[i].Index, e.Slots[i - 1].Index) << i;
    }
    ASSERT_EQ(reinterpret_cast<const uint8_t*>(*e.Slots[i].Slot), expected) << i;
    expected += e.Slots[i].ObjectSize;
  }
  EXPECT_EQ(expected, e.ArenaBase + *e.ArenaUsed);
  const uint32_t standby = FindRow(e, 0x06020071);
  EXPECT_EQ(e.Slots[standby].ObjectSize, sizeof(StandbyVoltageSensor));
}

// No room for any object: every slot stays null and every code answers 0
// without touching the hardware.
TEST_F(DriverTest, SensorsLeftOutOfAFullArenaAnswerZero) {
  sim::DriverImage& image = Load();
  *image.Exports().ArenaUsed = image.Exports().ArenaCapacity;
  ASSERT_EQ(image.Start(), EFI_SUCCESS);
  auto* p = static_cast<BoardItemProtocol*>(board.Firmware().FindInterface(ProtocolGuid));
  ASSERT_NE(p, nullptr);
  const size_t mark = board.Trace().Mark();
  for (const SensorCode& c : kTemperatureCodes) EXPECT_EQ(p->GetTemperature(c.Code), 0u);
  for (const SensorCode& c : kVoltageCodes) EXPECT_EQ(p->GetVoltage(c.Code), 0u);
  for (const SensorCode& c : kFanSpeedCodes) EXPECT_EQ(p->GetFanSpeed(c.Code), 0u);
  EXPECT_TRUE(board.Trace().Since(mark).empty());
}

struct Described {
  ItemId Id;
  const char* Name;
  uint32_t Flags, Default;
  int32_t Base;
  uint32_t Step, Count, Min, Max;
};

void PrintTo(const Described& d, std::ostream* os) { *os << std::hex << "item 0x" << d.Id; }

class MonitorDescriptor : public DriverTest, public ::testing::WithParamInterface<Described> {};

TEST_P(MonitorDescriptor, IsHandedOutWhole) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  const Described& want = GetParam();
  test::ExpectDescriptor(Item(want.Id), {want.Id, want.Name, want.Flags, want.Default, want.Base, want.Step,
                                           want.Count, {}, want.Min, want.Max});
}

// One item of each kind of row; the catalogue's own checks hold the rest of
// the sensors to the same rules.
INSTANTIATE_TEST_SUITE_P(
    Rows, MonitorDescriptor,
    ::testing::Values(Described{0x060600A0, nullptr, 0x40000000, 3, 0, 0, 0, 0, 0},
                      Described{0x06060050, "IsEXTFanCardExist", 0, 0, 0, 1, 2, 0, 0},
                      Described{0x06030012, "CPU", 0x20000000, 750, 350, 1, 701, 350, 1050},
                      Described{0x06030028, "PCH", 0x20000000, 1000, 350, 1, 951, 350, 1300},
                      Described{0x060400E3, "Extension fan 2", 0x20000000, 0, 300, 1, 6901, 300, 7200},
                      Described{0x06020011, "CPU Core Voltage", 0x20000000, 0, -150, 1, 1701, 0xFFFFFF6A, 1550},
                      Described{0x06020065, "CPU System Agent Voltage", 0x20000000, 0, 850, 1, 251, 850, 1100},
                      Described{0x06020071, "CPU Standby Voltage", 0x20000000, 0, 850, 1, 201, 850, 1050}),
    test::PrintedName());

using ChainBuild = test::LibraryTest;

// A presence item that was never built means no card: the extension items
// leave the controller alone.
TEST_F(ChainBuild, AnUnbuiltPresenceItemMeansNoCard) {
  test::RunChain(InitHardwareMonitorItems);
  gItemSlots[SlotIsExtFanCardExist] = nullptr;
  const size_t mark = board.Trace().Mark();
  for (SlotIndex step : {14, 15, 16}) {
    ItemRequest r = {};
    gItemSlots[HardwareMonitorSlots + step]->Get(r);
    EXPECT_EQ(r.Status, StatusOk);
    EXPECT_EQ(r.Value, 0u);
  }
  for (SlotIndex step : {6, 7, 8}) {
    ItemRequest r = {};
    gItemSlots[HardwareMonitorSlots + step]->Get(r);
    EXPECT_EQ(static_cast<int32_t>(r.Value), -3000);
  }
  EXPECT_TRUE(board.Trace().Since(mark).empty());
}

}  // namespace
