#include "sim/default_board.h"

#include "sim/acpi.h"
#include "sim/ec.h"
#include "sim/hpet.h"
#include "sim/superio.h"

namespace sim {

const EFI_GUID kSetupVariableGuid = {0xec87d643, 0xeba4, 0x4bb5, {0xa1, 0xe5, 0x3f, 0x3e, 0x36, 0xb2, 0x0d, 0xa9}};
const EFI_GUID kCpuSetupGuid = {0xb08f97ff, 0xe6e8, 0x4193, {0xa9, 0x97, 0x5e, 0x9e, 0x9b, 0x0a, 0xdb, 0x32}};
const EFI_GUID kPchSetupGuid = {0x4570b7f1, 0xade8, 0x4943, {0x8d, 0xc3, 0x40, 0x64, 0x72, 0x84, 0x23, 0x84}};
const EFI_GUID kSaSetupGuid = {0x72c5e28c, 0x7783, 0x43a1, {0x87, 0x67, 0xfa, 0xd7, 0x3f, 0xcc, 0xaf, 0xa4}};
const EFI_GUID kOcSettingsVariableGuid = {0xa3a3b874, 0x7636, 0x4182, {0xba, 0x1e, 0xf5, 0x2c, 0x58, 0x44, 0x94, 0xe3}};

// Sizes cover every field the catalogue keeps in them, with room to spare.
const SetupVariableInfo kSetupVariables[8] = {
    {"Setup", &kSetupVariableGuid, 0x1100},
    {"SetupLedData", &kSetupVariableGuid, 0x40},
    {"Vorta", &kSetupVariableGuid, 0x400},
    {"EXTFanCard", &kSetupVariableGuid, 0x10},
    {"CpuSetup", &kCpuSetupGuid, 0x800},
    {"PchSetup", &kPchSetupGuid, 0x1000},
    {"SaSetup", &kSaSetupGuid, 0x800},
    {"VARSTORE_VXTQ_SETTINGS_NAME", &kOcSettingsVariableGuid, 0x2400},
};

void ConfigureDefaultBoard(Board& board) {
  for (const SetupVariableInfo& v : kSetupVariables)
    board.Variables().Seed(Utf16(v.Name), *v.Guid, kSetupAttributes, std::vector<uint8_t>(v.Size, 0));
  // "P State Control" on, as the setup defaults have it.
  auto setup = board.Variables().Find(u"Setup", kSetupVariableGuid)->Data;
  setup[0x4F4] = 1;
  board.Variables().Seed(u"Setup", kSetupVariableGuid, kSetupAttributes, setup);

  EmbeddedController::Install(board);
  SuperIo::Install(board);
  InstallAcpiTables(board);
  Hpet::Install(board, AcpiLayout{}.HpetBase);

  board.Cpu().SetSignature(0x000906E9);
  board.Cpu().SetBrand("Intel(R) Core(TM) i7-7700K CPU @ 4.20GHz");
}

}  // namespace sim
