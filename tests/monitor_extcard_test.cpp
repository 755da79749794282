// The extension fan card: its presence item, the controller preparation of
// the first fan reading, its release when the card is gone, and the card's
// temperature probes.
#include "tests/monitor_fixture.h"
#include "tests/test_names.h"

namespace {

using test::EcIn;
using test::EcOut;
using test::HwOp;
using test::PortTrace;

constexpr uint16_t kExtFan1 = 0x1804, kExtFan2 = 0x1806, kExtFan3 = 0x1808;
constexpr uint16_t kExtSensors[] = {0x192D, 0x192F, 0x1931};
constexpr uint32_t kAbsent = static_cast<uint32_t>(-3000);

class ExtCardTest : public test::MonitorTest {
 protected:
  ExtCardTest() {
    Ec().SetRam(0, 0xD4, 0x10);
    Ec().SetRam(0, 0x89, 0x40);
    for (const uint8_t fan : {0x0A, 0x0B, 0x0C}) {  // each fan's bank: 1200 RPM
      Ec().SetFanRam(fan, 0x57, 0x04);
      Ec().SetFanRam(fan, 0x58, 0xB0);
    }
  }

  // Presence through the item's own Set, as setup code would change it.
  void SetCardPresent(uint32_t present) { Set(Item(test::kIsExtFanCardExist), present); }
};

const std::vector<HwOp> kFirstReadingOps = {EcIn(0xD4, 0x10), EcOut(0xD4, 0x90), EcIn(0x89, 0x40),
                                            EcOut(0x89, 0x47), EcOut(0x43, 0x0A), EcIn(0x57, 0x04),
                                            EcIn(0x58, 0xB0)};

TEST_F(ExtCardTest, FirstReadingReadsThePresenceThenPreparesTheCard) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  const size_t mark = Mark();
  EXPECT_EQ(protocol->GetFanSpeed(kExtFan1), 1200u);
  EXPECT_EQ(Since(mark), test::Concat(test::ExtFanCardRead(), PortTrace(kFirstReadingOps)));
  EXPECT_EQ(Ec().Ram(0, 0xD4), 0x90);
  EXPECT_EQ(Ec().Ram(0, 0x89), 0x47);
}

TEST_F(ExtCardTest, LaterReadingsOnlySelectTheFanWhileThePreparedBitHolds) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  protocol->GetFanSpeed(kExtFan1);
  for (const auto& [code, fan] : {std::pair{kExtFan2, 0x0B}, {kExtFan3, 0x0C}, {kExtFan1, 0x0A}}) {
    const size_t mark = Mark();
    EXPECT_EQ(protocol->GetFanSpeed(code), 1200u);
    EXPECT_EQ(Since(mark), PortTrace({EcIn(0xD4, 0x90), EcOut(0x43, static_cast<uint8_t>(fan)), EcIn(0x57, 0x04),
                                      EcIn(0x58, 0xB0)}));
  }
}

TEST_F(ExtCardTest, APreparedBitFoundClearPreparesAgain) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  protocol->GetFanSpeed(kExtFan1);
  Ec().SetRam(0, 0xD4, 0x10);
  Ec().SetRam(0, 0x89, 0x40);
  const size_t mark = Mark();
  EXPECT_EQ(protocol->GetFanSpeed(kExtFan1), 1200u);
  EXPECT_EQ(Since(mark), PortTrace(kFirstReadingOps));
}

TEST_F(ExtCardTest, ACardThatDisappearsIsReleasedOnceThenLeftAlone) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  protocol->GetFanSpeed(kExtFan1);
  SetCardPresent(0);
  size_t mark = Mark();
  EXPECT_EQ(protocol->GetFanSpeed(kExtFan2), 0u);
  EXPECT_EQ(Since(mark), PortTrace({EcOut(0xD4, 0x00)}));
  EXPECT_EQ(Ec().Ram(0, 0xD4), 0x00);

  mark = Mark();
  for (uint16_t code : {kExtFan1, kExtFan2, kExtFan3}) EXPECT_EQ(protocol->GetFanSpeed(code), 0u);
  for (uint16_t code : kExtSensors) EXPECT_EQ(protocol->GetTemperature(code), kAbsent);
  EXPECT_TRUE(Since(mark).empty());

  // Back again: the first reading prepares it as at the start.
  SetCardPresent(1);
  Ec().SetRam(0, 0xD4, 0x10);
  Ec().SetRam(0, 0x89, 0x40);
  mark = Mark();
  EXPECT_EQ(protocol->GetFanSpeed(kExtFan1), 1200u);
  EXPECT_EQ(Since(mark), PortTrace(kFirstReadingOps));
}

TEST_F(ExtCardTest, AnAbsentCardIsNeverTouched) {
  SetCardByte(0);
  ASSERT_EQ(Start(), EFI_SUCCESS);
  const size_t mark = Mark();
  for (int round = 0; round < 2; ++round) {
    for (uint16_t code : {kExtFan1, kExtFan2, kExtFan3}) EXPECT_EQ(protocol->GetFanSpeed(code), 0u);
    for (uint16_t code : kExtSensors) EXPECT_EQ(protocol->GetTemperature(code), kAbsent);
  }
  // The presence byte was read once and cached; the controller saw nothing.
  EXPECT_EQ(Since(mark), test::ExtFanCardRead());
  EXPECT_TRUE(Ec().Log().empty());
}

// Any byte but 0 means the card is fitted. The presence item reports 0x21
// while it holds its default 0; the sensors look at its value only.
struct Presence {
  uint8_t Byte;
  uint32_t Status;
  uint32_t FanRpm;
};

void PrintTo(const Presence& p, std::ostream* os) { *os << "presence byte " << int(p.Byte); }

class PresenceByte : public ExtCardTest, public ::testing::WithParamInterface<Presence> {};

TEST_P(PresenceByte, DecidesTheCard) {
  SetCardByte(GetParam().Byte);
  ASSERT_EQ(Start(), EFI_SUCCESS);
  const ItemRequest r = Get(Item(test::kIsExtFanCardExist));
  EXPECT_EQ(r.Status, GetParam().Status);
  EXPECT_EQ(r.Value, GetParam().Byte);
  EXPECT_EQ(protocol->GetFanSpeed(kExtFan1), GetParam().FanRpm);
}

INSTANTIATE_TEST_SUITE_P(Bytes, PresenceByte,
                         ::testing::Values(Presence{0x00, StatusOkDefault, 0}, Presence{0x01, StatusOk, 1200},
                                           Presence{0x80, StatusOk, 1200}, Presence{0xFF, StatusOk, 1200}),
                         test::PrintedName());

// Without "EXTFanCard" the card counts as absent, and every reading asks for
// the variable again until it can be read.
TEST_F(ExtCardTest, AnUnreadablePresenceVariableMeansNoCardUntilItReads) {
  board.Variables().Remove(u"EXTFanCard", sim::kSetupVariableGuid);
  ASSERT_EQ(Start(), EFI_SUCCESS);
  const uint64_t gets = board.Variables().GetCalls();
  EXPECT_EQ(protocol->GetFanSpeed(kExtFan1), 0u);
  EXPECT_EQ(protocol->GetTemperature(kExtSensors[0]), kAbsent);
  EXPECT_EQ(board.Variables().GetCalls(), gets + 2);
  EXPECT_TRUE(Ec().Log().empty());

  board.Variables().Seed(u"EXTFanCard", sim::kSetupVariableGuid, sim::kSetupAttributes, std::vector<uint8_t>(16, 1));
  EXPECT_EQ(protocol->GetFanSpeed(kExtFan1), 1200u);
}

// The probes need the card but leave its fan preparation to the fans.
TEST_F(ExtCardTest, CardProbesPrepareOnlyTheirOwnReading) {
  Ec().SetRam(0, 0x61, 0x21);
  ASSERT_EQ(Start(), EFI_SUCCESS);
  protocol->GetTemperature(kExtSensors[0]);
  size_t mark = Mark();
  EXPECT_EQ(protocol->GetTemperature(kExtSensors[1]), 330u);
  EXPECT_EQ(Since(mark), PortTrace({EcOut(0xFF, 0), EcOut(0x68, 0x07), EcIn(0x61, 0x21)}));
  mark = Mark();
  EXPECT_EQ(protocol->GetFanSpeed(kExtFan1), 1200u);
  EXPECT_EQ(Since(mark), PortTrace(kFirstReadingOps));
}

}  // namespace
