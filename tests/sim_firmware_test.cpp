// The simulated firmware keeps UEFI semantics, so what the driver does to it
// means what it would mean in real firmware.
#include <gtest/gtest.h>

#include "sim/board.h"

namespace {

// The two GUIDs differ in their last byte alone, so a lookup that compares less than the whole
// GUID would confuse them.
constexpr EFI_GUID kVendor = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr EFI_GUID kOther = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 9}};
constexpr uint32_t kNvBs = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;
constexpr uint32_t kNvBsRt = kNvBs | EFI_VARIABLE_RUNTIME_ACCESS;

// The tests go through the same service tables a driver is given, and use the board directly to
// prepare and inspect state. Each test gets a new board, so no variable or handle carries over.
class SimFirmware : public ::testing::Test {
 protected:
  EFI_BOOT_SERVICES* bs() { return board.Firmware().SystemTable()->BootServices; }
  EFI_RUNTIME_SERVICES* rt() { return board.Firmware().SystemTable()->RuntimeServices; }
  sim::Board board;
};

TEST_F(SimFirmware, GetVariableReportsMissingTooSmallAndAttributes) {
  uint8_t data[4] = {};
  uint64_t size = sizeof(data);
  uint32_t attributes = 0;
  EXPECT_EQ(rt()->GetVariable(u"Setup", &kVendor, &attributes, &size, data), EFI_NOT_FOUND);

  board.Variables().Seed(u"Setup", kVendor, kNvBs, {1, 2, 3, 4, 5, 6});
  // The size is both input and output: it goes in as the buffer's capacity and comes back as the
  // data's length, so it must be set again before each call that relies on it. Here 4 goes in and
  // 6 comes back with the error.
  size = sizeof(data);
  EXPECT_EQ(rt()->GetVariable(u"Setup", &kVendor, &attributes, &size, data), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 6u);
  // Attributes are optional, so null is accepted.
  EXPECT_EQ(rt()->GetVariable(u"Setup", &kOther, nullptr, &size, data), EFI_NOT_FOUND) << "the vendor counts";

  uint8_t big[8] = {};
  size = sizeof(big);
  EXPECT_EQ(rt()->GetVariable(u"Setup", &kVendor, &attributes, &size, big), EFI_SUCCESS);
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(attributes, kNvBs);
  EXPECT_EQ(big[5], 6);
}

TEST_F(SimFirmware, SetVariableKeepsAttributesAndDeletesOnSizeZero) {
  board.Variables().Seed(u"Setup", kVendor, kNvBs, {1, 2});
  const uint8_t bytes[2] = {9, 9};
  // An existing variable cannot be rewritten with other attributes; the call fails and the old
  // bytes stay.
  EXPECT_EQ(rt()->SetVariable(u"Setup", &kVendor, kNvBsRt, 2, bytes), EFI_INVALID_PARAMETER);
  EXPECT_EQ(board.Variables().Find(u"Setup", kVendor)->Data, (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(rt()->SetVariable(u"Setup", &kVendor, kNvBs, 2, bytes), EFI_SUCCESS);
  EXPECT_EQ(board.Variables().Find(u"Setup", kVendor)->Data, (std::vector<uint8_t>{9, 9}));
  // Size 0 deletes the variable, and no data pointer is needed for it.
  EXPECT_EQ(rt()->SetVariable(u"Setup", &kVendor, kNvBs, 0, nullptr), EFI_SUCCESS);
  EXPECT_EQ(board.Variables().Find(u"Setup", kVendor), nullptr);
  // Refused calls are logged too: the three entries are the refused write, the accepted one and
  // the deletion. The size check must stop the test, because the log is indexed next.
  ASSERT_EQ(board.Variables().Writes().size(), 3u);
  EXPECT_EQ(board.Variables().Writes()[0].Status, EFI_INVALID_PARAMETER);
  EXPECT_EQ(board.Variables().Writes()[1].Attributes, kNvBs);
}

TEST_F(SimFirmware, InjectedFailuresComeFirstThenTheStoreAnswers) {
  board.Variables().Seed(u"Setup", kVendor, kNvBs, {7});
  // Without a count one call fails; FailSet below is given 2. After that many failures the store
  // answers normally again, with its data unharmed.
  board.Variables().FailGet(EFI_DEVICE_ERROR);
  uint8_t b = 0;
  uint64_t size = 1;
  EXPECT_EQ(rt()->GetVariable(u"Setup", &kVendor, nullptr, &size, &b), EFI_DEVICE_ERROR);
  EXPECT_EQ(rt()->GetVariable(u"Setup", &kVendor, nullptr, &size, &b), EFI_SUCCESS);
  board.Variables().FailSet(EFI_WRITE_PROTECTED, 2);
  EXPECT_EQ(rt()->SetVariable(u"Setup", &kVendor, kNvBs, 1, &b), EFI_WRITE_PROTECTED);
  EXPECT_EQ(rt()->SetVariable(u"Setup", &kVendor, kNvBs, 1, &b), EFI_WRITE_PROTECTED);
  EXPECT_EQ(rt()->SetVariable(u"Setup", &kVendor, kNvBs, 1, &b), EFI_SUCCESS);
}

TEST_F(SimFirmware, ProtocolDatabaseHandsOutNewHandles) {
  int a = 0, b = 0;
  EFI_HANDLE first = nullptr, second = nullptr;
  // A null handle asks for a new one, which is written back through the pointer. Passing the
  // filled handle again addresses that same handle, so the second install is refused.
  ASSERT_EQ(bs()->InstallProtocolInterface(&first, &kVendor, EFI_NATIVE_INTERFACE, &a), EFI_SUCCESS);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(bs()->InstallProtocolInterface(&first, &kVendor, EFI_NATIVE_INTERFACE, &b), EFI_INVALID_PARAMETER)
      << "one instance of a protocol per handle";
  ASSERT_EQ(bs()->InstallProtocolInterface(&second, &kVendor, EFI_NATIVE_INTERFACE, &b), EFI_SUCCESS);
  EXPECT_NE(first, second);
  // The refused install leaves no trace in the count.
  EXPECT_EQ(board.Firmware().CountInstances(kVendor), 2u);
  void* found = nullptr;
  EXPECT_EQ(bs()->LocateProtocol(&kVendor, nullptr, &found), EFI_SUCCESS);
  // With two instances present, the one installed first is found. A failed lookup then sets the
  // output to null, so a stale pointer cannot be used by mistake.
  EXPECT_EQ(found, &a);
  EXPECT_EQ(bs()->LocateProtocol(&kOther, nullptr, &found), EFI_NOT_FOUND);
  EXPECT_EQ(found, nullptr);
}

TEST_F(SimFirmware, PoolIsAccountedAndCanBeMadeToFail) {
  void* p = nullptr;
  ASSERT_EQ(bs()->AllocatePool(EfiBootServicesData, 64, &p), EFI_SUCCESS);
  EXPECT_EQ(board.Firmware().LivePoolAllocations(), 1u);
  EXPECT_EQ(bs()->FreePool(p), EFI_SUCCESS);
  EXPECT_EQ(bs()->FreePool(p), EFI_INVALID_PARAMETER) << "a double free is caught";
  // The injected failure must not be counted as a live allocation, which the final check for 0
  // shows.
  board.Firmware().FailAllocations();
  EXPECT_EQ(bs()->AllocatePool(EfiBootServicesData, 64, &p), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(board.Firmware().LivePoolAllocations(), 0u);
}

TEST_F(SimFirmware, UnusedSlotsReportTheirCall) {
  std::vector<std::string> seen;
  // The handler captures the local vector by reference and is not tied to the board, so it must be
  // replaced before this test ends. The one put in its place turns each unexpected call into a
  // test failure.
  sim::SetUnexpectedCallHandler([&](const std::string& what) { seen.push_back(what); });
  bs()->ExitBootServices();
  rt()->GetTime();
  sim::SetUnexpectedCallHandler([](const std::string& what) { ADD_FAILURE() << what; });
  EXPECT_EQ(seen, (std::vector<std::string>{"driver called BootServices->ExitBootServices",
                                            "driver called RuntimeServices->GetTime"}));
  // The firmware keeps its own list of such calls, whatever handler is installed.
  EXPECT_EQ(board.Firmware().UnexpectedCalls().size(), 2u);
}

TEST_F(SimFirmware, PortsNoDeviceClaimsFloat) {
  // With no device attached, a read gives all ones, cut to the width asked for.
  EXPECT_EQ(board.Ports().Read(0x80, 1), 0xFFu);
  EXPECT_EQ(board.Ports().Read(0x80, 2), 0xFFFFu);
  EXPECT_EQ(board.Ports().Read(0x80, 4), 0xFFFFFFFFu);
}

}  // namespace
