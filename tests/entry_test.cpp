// Loading, the single-instance rule and the protocol table.
#include "tests/fixture.h"
#include "tests/test_names.h"

namespace {

using test::DriverTest;

TEST_F(DriverTest, FirstLoadInstallsOneInstanceFoundByItsGuid) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  ASSERT_NE(protocol, nullptr);
  EXPECT_EQ(board.Firmware().CountInstances(ProtocolGuid), 1u);
  // 4f52a445-7682-45ab-ceb2-152e0c2db4e6, as other firmware spells it.
  const EFI_GUID spelled = {0x4f52a445, 0x7682, 0x45ab, {0xce, 0xb2, 0x15, 0x2e, 0x0c, 0x2d, 0xb4, 0xe6}};
  void* found = nullptr;
  EXPECT_EQ(board.Firmware().LocateProtocol(&spelled, nullptr, &found), EFI_SUCCESS);
  EXPECT_EQ(found, protocol);
}

TEST_F(DriverTest, SecondLoadSucceedsAndBuildsAndInstallsNothing) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  sim::DriverImage& second = Load();
  // The mark is taken after Load, so the trace read back below holds just what Start did.
  const size_t mark = board.Trace().Mark();
  EXPECT_EQ(second.Start(), EFI_SUCCESS);
  EXPECT_EQ(board.Firmware().CountInstances(ProtocolGuid), 1u);
  // Each loaded image has its own globals. A zero arena counter and null slots in the second one
  // show that it stopped before building any object.
  EXPECT_EQ(*second.Exports().ArenaUsed, 0u);
  for (uint32_t i = 0; i < second.Exports().SlotCount; ++i) EXPECT_EQ(*second.Exports().Slots[i].Slot, nullptr);
  // The only thing the second copy did was ask for the protocol.
  const auto calls = board.Trace().Since(mark);
  ASSERT_EQ(calls.size(), 1u);
  // rfind with a start position of 0 matches only at the beginning, so this is a prefix test that
  // leaves the GUID and status out of the comparison.
  EXPECT_EQ(calls[0].Call.rfind("LocateProtocol(", 0), 0u) << calls[0].Call;
}

TEST_F(DriverTest, LocateComesFirstAndInstallLastOnANewHandle) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  std::vector<std::string> calls;
  // Accesses of other kinds are dropped, so hardware traffic between the two firmware calls cannot
  // disturb the check of first and last.
  for (const sim::Access& a : board.Trace().Entries())
    if (a.Kind == sim::AccessKind::Firmware) calls.push_back(a.Call);
  // With at least two calls, front and back are different entries.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls.front(), "LocateProtocol(4f52a445-7682-45ab-ceb2-152e0c2db4e6) -> EFI_NOT_FOUND");
  EXPECT_EQ(calls.back(), "InstallProtocolInterface(4f52a445-7682-45ab-ceb2-152e0c2db4e6) -> EFI_SUCCESS");
}

// A firmware whose install fails: the driver hands that status back.
TEST_F(DriverTest, InstallFailureStatusIsReturnedUnchanged) {
  // The table is reached through a pointer to const, but BootServices points to a writable table,
  // so its entry can be swapped. The lambda captures nothing, which lets it convert to a plain
  // function pointer.
  const EFI_SYSTEM_TABLE* st = board.Firmware().SystemTable();
  const EFI_INSTALL_PROTOCOL_INTERFACE real = st->BootServices->InstallProtocolInterface;
  st->BootServices->InstallProtocolInterface = [](EFI_HANDLE*, const EFI_GUID*, EFI_INTERFACE_TYPE,
                                                  void*) EFIAPI -> EFI_STATUS { return EFI_OUT_OF_RESOURCES; };
  EXPECT_EQ(Load().Start(), EFI_OUT_OF_RESOURCES);
  // The real function goes back as soon as Start returns, so nothing later on this board meets the
  // failing one.
  st->BootServices->InstallProtocolInterface = real;
  EXPECT_EQ(board.Firmware().CountInstances(ProtocolGuid), 0u);
}

TEST_F(DriverTest, TwoLoadedCopiesAreIndependentInstances) {
  // Both images are loaded before either starts, so a counter shared between them would show up in
  // b once a has run.
  sim::DriverImage& a = Load();
  sim::DriverImage& b = Load();
  EXPECT_NE(a.Exports().ArenaUsed, b.Exports().ArenaUsed);
  ASSERT_EQ(a.Start(), EFI_SUCCESS);
  EXPECT_GT(*a.Exports().ArenaUsed, 0u);
  EXPECT_EQ(*b.Exports().ArenaUsed, 0u);
}

struct UnknownCode {
  const char* Operation;
  uint16_t Code;
};

class ProtocolCodes : public DriverTest, public ::testing::WithParamInterface<UnknownCode> {};

TEST_P(ProtocolCodes, UnknownAndForeignCodesAnswerZero) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  const UnknownCode c = GetParam();
  // Copying into a std::string makes the comparisons below compare text and not pointers. A name
  // that matches neither falls through to GetFanSpeed.
  const std::string op = c.Operation;
  const uint32_t value = op == "GetTemperature" ? protocol->GetTemperature(c.Code)
                         : op == "GetVoltage"   ? protocol->GetVoltage(c.Code)
                                                : protocol->GetFanSpeed(c.Code);
  EXPECT_EQ(value, 0u);
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// UnknownCode.
void PrintTo(const UnknownCode& c, std::ostream* os) { *os << std::hex << c.Operation << " 0x" << c.Code; }

INSTANTIATE_TEST_SUITE_P(Codes, ProtocolCodes,
                         ::testing::Values(UnknownCode{"GetTemperature", 0x17F9},  // between two codes
                                           UnknownCode{"GetTemperature", 0x0000},
                                           UnknownCode{"GetTemperature", 0x180C},  // a voltage code
                                           UnknownCode{"GetVoltage", 0x17F8},      // a temperature code
                                           UnknownCode{"GetVoltage", 0xFFFF},
                                           UnknownCode{"GetFanSpeed", 0x1828},     // a voltage code
                                           UnknownCode{"GetFanSpeed", 0x17FD}),
                         test::PrintedName());

TEST_F(DriverTest, EchoByteZeroExtends) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  // 0xFF and 0x80 both have the top bit set. Had the byte been sign-extended, 0x80 would come back
  // as 0xFFFFFF80.
  EXPECT_EQ(protocol->EchoByte(0xFF), 255u);
  EXPECT_EQ(protocol->EchoByte(0x00), 0u);
  EXPECT_EQ(protocol->EchoByte(0x80), 0x80u);
}

TEST_F(DriverTest, GetTurboProfileWithNullPointerWritesNothingAndReturns) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  protocol->GetTurboProfile(nullptr);
  // The target is the middle byte, so a write wider than one byte would change bytes[2]. As 0xAA
  // is greater than 1, the check on bytes[1] also proves that the byte was written.
  uint8_t bytes[3] = {0xAA, 0xAA, 0xAA};
  protocol->GetTurboProfile(&bytes[1]);
  EXPECT_EQ(bytes[0], 0xAA);
  EXPECT_LE(bytes[1], 1);
  EXPECT_EQ(bytes[2], 0xAA);
}

TEST_F(DriverTest, ProtocolTableHoldsSixOperationsInOrder) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  // The table is viewed as an array of pointers, which pins the layout callers depend on. Slots 0
  // and 5 are matched by name, and the four between them are only checked for not being null.
  void* const* slots = reinterpret_cast<void* const*>(protocol);
  for (int i = 0; i < 6; ++i) EXPECT_NE(slots[i], nullptr) << "slot " << i;
  EXPECT_EQ(reinterpret_cast<void*>(protocol->EchoByte), slots[5]);
  EXPECT_EQ(reinterpret_cast<void*>(protocol->GetTemperature), slots[0]);
}

}  // namespace
