// The boot-test application, which OVMF boots as EFI/BOOT/BOOTX64.EFI. It
// plays the rest of the platform: it creates the setup variables, loads the
// driver image from the boot volume and starts it twice as a dispatcher
// would, finds the one protocol instance, calls every operation and compares
// each answer with what QEMU's bare board must give (efi/bare_board.h). It
// also times StartImage of the driver against that of an empty driver built
// the same way, and ends QEMU with a pass or fail code.
#include "core/protocol.h"
#include "efi/app_support.h"
#include "efi/bare_board.h"
#include "efi/debug_log.h"
#include "efi/uefi_file.h"

namespace {

using namespace bare_board;

constexpr const CHAR16* kDriverFile = u"\\TorvaneDXE.efi";
constexpr const CHAR16* kEmptyDriverFile = u"\\EmptyDriver.efi";

template <class T, uint32_t N>
constexpr uint32_t CountOf(const T (&)[N]) {
  return N;
}

// Reading the two images, loading and starting the empty driver and the
// driver twice, the handle count, and three turbo-profile checks.
constexpr uint32_t kFixedChecks = 12;
constexpr uint32_t kPlannedChecks =
    kFixedChecks + 2 * CountOf(kPlatformVariables) + CountOf(kSensorAnswers) + CountOf(kEchoAnswers);

CheckLog gLog;
EFI_BOOT_SERVICES* gBoot = nullptr;
EFI_RUNTIME_SERVICES* gRuntime = nullptr;

uint64_t ReadTimeStamp() { return __builtin_ia32_rdtsc(); }

FileData ReadImageFile(EFI_HANDLE image, const CHAR16* path) {
  FileData file;
  const EFI_STATUS status = ReadBootVolumeFile(gBoot, image, path, file);
  gLog.Check(status == EFI_SUCCESS) << "read " << path << ": " << Status{status} << ", " << Dec{file.Size}
                                    << " bytes";
  if (EFI_ERROR(status)) BailOut("an image file cannot be read");
  return file;
}

// Loads an image from memory and starts it; returns the TSC cycles of
// StartImage, which runs the image's entry point.
uint64_t LoadAndStart(EFI_HANDLE parent, const FileData& file, const CHAR16* name, const char* run) {
  EFI_HANDLE handle = nullptr;
  uint64_t before = ReadTimeStamp();
  const EFI_STATUS loaded = gBoot->LoadImage(0, parent, nullptr, file.Bytes, file.Size, &handle);
  uint64_t cycles = ReadTimeStamp() - before;
  gLog.Check(loaded == EFI_SUCCESS) << "LoadImage " << name << run << ": " << Status{loaded} << ", "
                                    << Dec{cycles} << " TSC cycles";
  if (EFI_ERROR(loaded)) BailOut("an image does not load");

  before = ReadTimeStamp();
  const EFI_STATUS started = gBoot->StartImage(handle, nullptr, nullptr);
  cycles = ReadTimeStamp() - before;
  gLog.Check(started == EFI_SUCCESS) << "StartImage " << name << run << ": " << Status{started} << ", "
                                     << Dec{cycles} << " TSC cycles";
  return cycles;
}

void CreatePlatformVariables() {
  for (const PlatformVariable& variable : kPlatformVariables) {
    const EFI_STATUS status = CreatePlatformVariable(gBoot, gRuntime, variable);
    gLog.Check(status == EFI_SUCCESS) << "SetVariable " << variable.Name << ", " << Dec{variable.Size}
                                      << " bytes: " << Status{status};
  }
}

// The driver rewrites a variable whole with its own size, never another one.
void CheckPlatformVariablesKeepTheirSize() {
  for (const PlatformVariable& variable : kPlatformVariables) {
    uint64_t size = 0;
    const EFI_STATUS status = gRuntime->GetVariable(variable.Name, &variable.Guid, nullptr, &size, nullptr);
    gLog.Check(status == EFI_BUFFER_TOO_SMALL && size == variable.Size)
        << "variable " << variable.Name << " still holds " << Dec{size} << " bytes (expected "
        << Dec{variable.Size} << ")";
  }
}

struct Instance {
  EFI_HANDLE Handle = nullptr;
  BoardItemProtocol* Protocol = nullptr;
};

Instance LocateTheOneInstance() {
  uint64_t count = 0;
  EFI_HANDLE* handles = nullptr;
  const EFI_STATUS status = gBoot->LocateHandleBuffer(ByProtocol, &ProtocolGuid, nullptr, &count, &handles);
  gLog.Check(status == EFI_SUCCESS && count == 1)
      << "LocateHandleBuffer(BoardItemProtocol): " << Status{status} << ", " << Dec{count} << " handle(s)";
  Instance instance;
  void* interface = nullptr;
  if (status == EFI_SUCCESS && count >= 1 &&
      gBoot->HandleProtocol(handles[0], &ProtocolGuid, &interface) == EFI_SUCCESS) {
    instance.Handle = handles[0];
    instance.Protocol = static_cast<BoardItemProtocol*>(interface);
  }
  if (handles) gBoot->FreePool(handles);
  if (!instance.Protocol) BailOut("no BoardItemProtocol instance");
  return instance;
}

// StartImage of a driver ends by connecting every handle the driver created
// (recursively, to every driver binding in the firmware); repeating that on
// the protocol's handle shows how much of the driver's StartImage is this
// firmware work rather than DriverEntry.
uint64_t TimeConnectController(EFI_HANDLE handle) {
  const auto connect = reinterpret_cast<EFI_CONNECT_CONTROLLER>(gBoot->ConnectController);
  const uint64_t before = ReadTimeStamp();
  connect(handle, nullptr, nullptr, 1);
  return ReadTimeStamp() - before;
}

uint32_t Read(const BoardItemProtocol& protocol, Sensor sensor, uint16_t code) {
  switch (sensor) {
    case Sensor::Temperature:
      return protocol.GetTemperature(code);
    case Sensor::Voltage:
      return protocol.GetVoltage(code);
    case Sensor::FanSpeed:
      return protocol.GetFanSpeed(code);
  }
  return 0;
}

constexpr const char* OperationName(Sensor sensor) {
  switch (sensor) {
    case Sensor::Temperature:
      return "GetTemperature";
    case Sensor::Voltage:
      return "GetVoltage";
    case Sensor::FanSpeed:
      return "GetFanSpeed";
  }
  return "";
}

// Temperatures are signed tenths of a degree.
void PutReading(Line& line, Sensor sensor, uint32_t value) {
  if (sensor == Sensor::Temperature)
    line << Signed{static_cast<int32_t>(value)};
  else
    line << Dec{value};
}

void CheckSensorAnswers(const BoardItemProtocol& protocol) {
  for (const SensorAnswer& answer : kSensorAnswers) {
    const uint32_t value = Read(protocol, answer.Operation, answer.Code);
    Line line = gLog.Check(value == answer.Expected);
    line << OperationName(answer.Operation) << "(" << Hex{answer.Code, 4} << ") \"" << answer.Name << "\" = ";
    PutReading(line, answer.Operation, value);
    if (value == answer.Expected) continue;
    line << ", expected ";
    PutReading(line, answer.Operation, answer.Expected);
  }
}

void CheckEchoAnswers(const BoardItemProtocol& protocol) {
  for (const EchoAnswer& answer : kEchoAnswers) {
    const uint32_t value = protocol.EchoByte(answer.Argument);
    gLog.Check(value == answer.Expected) << "EchoByte(" << Hex{answer.Argument, 2} << ") = " << Dec{value}
                                         << " (expected " << Dec{answer.Expected} << ")";
  }
}

void CheckTurboProfile(const BoardItemProtocol& protocol) {
  // A byte the driver has not written yet, so a missed write shows.
  uint8_t supported = 0xA5;
  protocol.GetTurboProfile(&supported);
  gLog.Check(supported == kTurboProfileSupported)
      << "GetTurboProfile writes " << Dec{supported} << " (expected " << Dec{kTurboProfileSupported} << ")";

  protocol.GetTurboProfile(nullptr);
  gLog.Check(true) << "GetTurboProfile(null) returns";

  protocol.SetTurboProfile(kTurboProfileRequest);
  supported = 0xA5;
  protocol.GetTurboProfile(&supported);
  gLog.Check(supported == kTurboProfileSupported)
      << "SetTurboProfile(" << Hex{kTurboProfileRequest, 8} << ") returns; GetTurboProfile then writes "
      << Dec{supported};
}

// A ratio in tenths, so that it prints without floating point.
void PutRatio(Line& line, uint64_t cycles, uint64_t emptyCycles) {
  const uint64_t tenths = emptyCycles ? cycles * 10 / emptyCycles : 0;
  line << "ratio " << Dec{tenths / 10} << "." << Dec{tenths % 10};
}

void ReportEntryCost(uint64_t driverCycles, uint64_t emptyCycles, uint64_t connectCycles) {
  {
    Line line;
    line << "# StartImage of TorvaneDXE.efi " << Dec{driverCycles} << " TSC cycles, of EmptyDriver.efi "
         << Dec{emptyCycles} << ": ";
    PutRatio(line, driverCycles, emptyCycles);
  }
  const uint64_t own = driverCycles > connectCycles ? driverCycles - connectCycles : 0;
  Line line;
  line << "# less the firmware's ConnectController of the new handle (" << Dec{connectCycles}
       << " TSC cycles, timed again afterwards): " << Dec{own} << ", ";
  PutRatio(line, own, emptyCycles);
}

}  // namespace

extern "C" EFI_STATUS EFIAPI BootTestMain(EFI_HANDLE image, EFI_SYSTEM_TABLE* system) {
  gBoot = system->BootServices;
  gRuntime = system->RuntimeServices;
  Line() << "# Torvane boot test on " << system->FirmwareVendor << " firmware revision "
         << Hex{system->FirmwareRevision, 8};
  Line() << "1.." << Dec{kPlannedChecks};

  CreatePlatformVariables();

  const FileData empty = ReadImageFile(image, kEmptyDriverFile);
  const FileData driver = ReadImageFile(image, kDriverFile);
  // The empty driver goes first, so both timings see a warmed-up StartImage.
  const uint64_t emptyCycles = LoadAndStart(image, empty, kEmptyDriverFile, "");
  const uint64_t driverCycles = LoadAndStart(image, driver, kDriverFile, " (first)");
  LoadAndStart(image, driver, kDriverFile, " (second)");
  gBoot->FreePool(empty.Bytes);
  gBoot->FreePool(driver.Bytes);

  const Instance instance = LocateTheOneInstance();
  const uint64_t connectCycles = TimeConnectController(instance.Handle);
  const BoardItemProtocol& protocol = *instance.Protocol;
  CheckSensorAnswers(protocol);
  CheckEchoAnswers(protocol);
  CheckTurboProfile(protocol);
  CheckPlatformVariablesKeepTheirSize();

  ReportEntryCost(driverCycles, emptyCycles, connectCycles);
  const bool complete = gLog.Count() == kPlannedChecks;
  if (!complete) Line() << "# ran " << Dec{gLog.Count()} << " checks, planned " << Dec{kPlannedChecks};
  Line() << "# " << Dec{gLog.Count() - gLog.Failed()} << " passed, " << Dec{gLog.Failed()} << " failed";
  ExitQemu(complete && gLog.Failed() == 0);
}
