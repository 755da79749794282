// The measurement application of scripts/measure-firmware, booted by OVMF as
// EFI/BOOT/BOOTX64.EFI under QEMU with -icount shift=0: there the guest's
// time-stamp counter advances by exactly one per executed instruction, so a
// TSC delta is an instruction count. It creates the setup variables as the
// boot test does, then five times in turn loads and starts each driver image
// the boot volume holds (an empty driver, and a driver that installs one
// protocol or TorvaneDXE.efi: the script boots each of those two on a volume
// of its own, so that both start after the same firmware history), times
// every protocol call several times when TorvaneDXE.efi is there, and writes
// one line per figure on the debug console for the script to tabulate. Every
// figure is a minimum over its samples, less the cost of an empty timed
// region, because a timer interrupt can land inside any one sample.
#include "core/protocol.h"
#include "efi/app_support.h"
#include "efi/bare_board.h"
#include "efi/debug_log.h"

namespace {

using namespace bare_board;

// Loads and starts of each image, and calls of each operation.
constexpr int kImageRounds = 5;
constexpr int kCallSamples = 8;
constexpr int kOverheadSamples = 64;
// Two loops of a known length show that one tick is one instruction.
constexpr uint64_t kCalibrationShort = 1000;
constexpr uint64_t kCalibrationLong = 101000;

constexpr uint32_t kSetTurboProfileRequest = 1;

// A slot uefi/uefi.h leaves untyped: the measurement removes each driver
// instance's protocol before it starts the next copy, which would otherwise
// find it and build nothing.
using EFI_UNINSTALL_PROTOCOL_INTERFACE = EFI_STATUS(EFIAPI*)(EFI_HANDLE Handle, const EFI_GUID* Protocol,
                                                             void* Interface);

EFI_BOOT_SERVICES* gBoot = nullptr;
EFI_RUNTIME_SERVICES* gRuntime = nullptr;

// The "memory" clobber keeps the compiler from moving the timed work across
// the read.
inline uint64_t ReadTimeStamp() {
  uint32_t low, high;
  __asm__ __volatile__("rdtsc" : "=a"(low), "=d"(high) : : "memory");
  return (static_cast<uint64_t>(high) << 32) | low;
}

template <class Work>
[[gnu::always_inline]] inline uint64_t Ticks(Work&& work) {
  const uint64_t before = ReadTimeStamp();
  work();
  return ReadTimeStamp() - before;
}

uint64_t gOverhead = 0;

uint64_t Net(uint64_t ticks) { return ticks > gOverhead ? ticks - gOverhead : 0; }

void MeasureOverhead() {
  uint64_t low = ~0ull, high = 0;
  for (int i = 0; i < kOverheadSamples; ++i) {
    const uint64_t ticks = Ticks([] {});
    low = ticks < low ? ticks : low;
    high = ticks > high ? ticks : high;
  }
  gOverhead = low;
  Line() << "overhead " << Dec{low} << " " << Dec{high};
}

template <class Call>
uint64_t BestOf(Call&& call) {
  uint64_t best = ~0ull;
  for (int sample = 0; sample < kCallSamples; ++sample) {
    const uint64_t ticks = Net(Ticks(call));
    best = ticks < best ? ticks : best;
  }
  return best;
}

// A loop of two instructions per round (dec, jnz).
[[gnu::noinline]] uint64_t TimeLoop(uint64_t rounds) {
  uint64_t best = ~0ull;
  for (int sample = 0; sample < 3; ++sample) {
    uint64_t count = rounds;
    const uint64_t ticks = Ticks([&] { __asm__ __volatile__("1: dec %0\n\tjnz 1b" : "+r"(count)); });
    best = Net(ticks) < best ? Net(ticks) : best;
  }
  return best;
}

// A function of two instructions, called as the protocol's operations are
// (through a pointer, with one argument): what a call's figure counts.
[[gnu::naked]] uint32_t EFIAPI ReturnZero(uint16_t) { __asm__("xorl %eax, %eax\n\tret"); }
constinit uint32_t(EFIAPI* volatile gReturnZero)(uint16_t) = ReturnZero;

void Calibrate() {
  const uint64_t lengths[] = {kCalibrationShort, kCalibrationLong};
  for (const uint64_t rounds : lengths) Line() << "calibration " << Dec{rounds} << " " << Dec{TimeLoop(rounds)};
  const auto call = gReturnZero;
  uint32_t value = 1;
  const uint64_t best = BestOf([&] { value = call(0x17F8); });
  Line() << "calibration-call 2 " << Dec{best} << " value " << Dec{value};
}

void CreatePlatformVariables() {
  for (const PlatformVariable& variable : kPlatformVariables)
    if (EFI_ERROR(CreatePlatformVariable(gBoot, gRuntime, variable))) BailOut("a setup variable cannot be created");
}

struct TestImage {
  const char* Name;  // as the script names it
  const CHAR16* Path;
  FileData File;
  uint64_t BestLoad = ~0ull;
  uint64_t BestStart = ~0ull;
};

// Removes the installed BoardItemProtocol, so that the next copy of the driver
// builds its catalogue again. The earlier copy stays loaded.
void UninstallDriverInstance() {
  uint64_t count = 0;
  EFI_HANDLE* handles = nullptr;
  if (gBoot->LocateHandleBuffer(ByProtocol, &ProtocolGuid, nullptr, &count, &handles) != EFI_SUCCESS) return;
  const auto uninstall = reinterpret_cast<EFI_UNINSTALL_PROTOCOL_INTERFACE>(gBoot->UninstallProtocolInterface);
  for (uint64_t i = 0; i < count; ++i) {
    void* interface = nullptr;
    if (gBoot->HandleProtocol(handles[i], &ProtocolGuid, &interface) == EFI_SUCCESS)
      uninstall(handles[i], &ProtocolGuid, interface);
  }
  gBoot->FreePool(handles);
}

void LoadAndStart(EFI_HANDLE parent, TestImage& image, int round) {
  EFI_HANDLE handle = nullptr;
  EFI_STATUS loaded = EFI_SUCCESS;
  const uint64_t load =
      Net(Ticks([&] { loaded = gBoot->LoadImage(0, parent, nullptr, image.File.Bytes, image.File.Size, &handle); }));
  if (EFI_ERROR(loaded)) {
    Line() << "# LoadImage " << image.Path << ": " << Status{loaded};
    BailOut("an image does not load");
  }
  EFI_STATUS started = EFI_SUCCESS;
  const uint64_t start = Net(Ticks([&] { started = gBoot->StartImage(handle, nullptr, nullptr); }));
  Line() << "image " << image.Name << " " << Dec{static_cast<uint64_t>(round)} << " load " << Dec{load} << " start "
         << Dec{start};
  if (EFI_ERROR(started)) {
    Line() << "# StartImage " << image.Path << ": " << Status{started};
    BailOut("an image does not start");
  }
  image.BestLoad = load < image.BestLoad ? load : image.BestLoad;
  image.BestStart = start < image.BestStart ? start : image.BestStart;
}

BoardItemProtocol* LocateTheInstance() {
  void* interface = nullptr;
  if (gBoot->LocateProtocol(&ProtocolGuid, nullptr, &interface) != EFI_SUCCESS || !interface)
    BailOut("no BoardItemProtocol instance");
  return static_cast<BoardItemProtocol*>(interface);
}

const SensorAnswer* FindAnswer(Sensor sensor, uint16_t code) {
  for (const SensorAnswer& answer : kSensorAnswers)
    if (answer.Operation == sensor && answer.Code == code) return &answer;
  return nullptr;
}

template <uint32_t N>
void MeasureSensors(const char* operation, Sensor sensor, uint32_t(EFIAPI* read)(uint16_t),
                    const SensorCode (&codes)[N]) {
  for (const SensorCode& entry : codes) {
    uint32_t value = 0;
    const uint64_t best = BestOf([&] { value = read(entry.Code); });
    const SensorAnswer* answer = FindAnswer(sensor, entry.Code);
    Line line;
    line << "call " << operation << " " << Hex{entry.Code, 4} << " " << Dec{best} << " value "
         << Dec{value};
    if (answer) line << " expected " << Dec{answer->Expected};
  }
}

void MeasureCalls(const BoardItemProtocol& protocol) {
  MeasureSensors("GetTemperature", Sensor::Temperature, protocol.GetTemperature, kTemperatureCodes);
  MeasureSensors("GetVoltage", Sensor::Voltage, protocol.GetVoltage, kVoltageCodes);
  MeasureSensors("GetFanSpeed", Sensor::FanSpeed, protocol.GetFanSpeed, kFanSpeedCodes);

  uint32_t echoed = 0;
  const auto echo = protocol.EchoByte;
  Line() << "call EchoByte 0x5A " << Dec{BestOf([&] { echoed = echo(0x5A); })} << " value " << Dec{echoed};

  uint8_t supported = 0xA5;
  const auto getTurbo = protocol.GetTurboProfile;
  Line() << "call GetTurboProfile - " << Dec{BestOf([&] { getTurbo(&supported); })} << " value "
         << Dec{supported};

  const auto setTurbo = protocol.SetTurboProfile;
  Line() << "call SetTurboProfile " << Hex{kSetTurboProfileRequest, 1} << " "
         << Dec{BestOf([&] { setTurbo(kSetTurboProfileRequest); })};
}

}  // namespace

extern "C" EFI_STATUS EFIAPI MeasureMain(EFI_HANDLE image, EFI_SYSTEM_TABLE* system) {
  gBoot = system->BootServices;
  gRuntime = system->RuntimeServices;
  Line() << "# Torvane measurement on " << system->FirmwareVendor << " firmware revision "
         << Hex{system->FirmwareRevision, 8};
  MeasureOverhead();
  Calibrate();
  CreatePlatformVariables();

  TestImage images[] = {
      {"empty", u"\\EmptyDriver.efi", {}},
      {"one-protocol", u"\\OneProtocolDriver.efi", {}},
      {"TorvaneDXE", u"\\TorvaneDXE.efi", {}},
  };
  TestImage& driver = images[2];
  for (TestImage& test : images) {
    const EFI_STATUS status = ReadBootVolumeFile(gBoot, image, test.Path, test.File);
    if (status == EFI_NOT_FOUND) continue;
    if (EFI_ERROR(status)) {
      Line() << "# read " << test.Path << ": " << Status{status};
      BailOut("an image file cannot be read");
    }
    Line() << "file " << test.Name << " " << Dec{test.File.Size};
  }
  // Interleaved with the empty driver, so each start sees the firmware in a
  // like state.
  for (int round = 1; round <= kImageRounds; ++round) {
    for (TestImage& test : images) {
      if (!test.File.Bytes) continue;
      if (&test == &driver) UninstallDriverInstance();
      LoadAndStart(image, test, round);
    }
  }
  for (const TestImage& test : images)
    if (test.File.Bytes)
      Line() << "best " << test.Name << " load " << Dec{test.BestLoad} << " start " << Dec{test.BestStart};

  if (driver.File.Bytes) MeasureCalls(*LocateTheInstance());
  Line() << "end";
  ExitQemu(true);
}
