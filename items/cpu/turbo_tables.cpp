// The model tables, written as one line per processor key (its processor,
// its values, its T5-T9 ratios for levels 3, 2, 1), so a key is read and
// checked on one line. Profile B is profile A with T3 and the ratios of a few
// keys changed. At compile time the lines become the stored keys, with the
// small values in bytes; a row is put together from its key when read. The
// apply tables and their reset to the load contents live here too.
#include "items/cpu/turbo_tables.h"

#include "platform/module_state.h"

namespace {

constexpr size_t kRatioTargets = 5;  // T5 to T9

// T0 and T1 hold the same value in every row of both tables.
constexpr uint32_t kT0 = 1;
constexpr uint32_t kT1 = 0;

// T5 to T9 of a key, one set per row level (3, 2, 1).
struct TurboRatios {
  uint32_t ByLevel[TurboLevelsPerKey][kRatioTargets];
};

// Five ratios that stay the same at every level.
constexpr TurboRatios PerTarget(uint32_t t5, uint32_t t6, uint32_t t7, uint32_t t8, uint32_t t9) {
  return {{{t5, t6, t7, t8, t9}, {t5, t6, t7, t8, t9}, {t5, t6, t7, t8, t9}}};
}

// One ratio for all five targets, per level.
constexpr TurboRatios PerLevel(uint32_t level3, uint32_t level2, uint32_t level1) {
  TurboRatios ratios{};
  const uint32_t values[TurboLevelsPerKey] = {level3, level2, level1};
  for (size_t l = 0; l < TurboLevelsPerKey; ++l)
    for (size_t t = 0; t < kRatioTargets; ++t) ratios.ByLevel[l][t] = values[l];
  return ratios;
}

struct TurboKey {
  CpuMatchEntry Cpu;
  uint32_t T2;
  uint32_t T3;
  uint32_t T4;
  TurboRatios T5ToT9;
  uint32_t T10;
};

constexpr TurboKey kTurboKeysA[TurboKeyCount] = {
    //  Signature          Model   Freq    Unlocked  T2       T3  T4  T5 T6 T7 T8 T9                T10
    {{0x000506E1,        "0000", "1.60", 2}, 1025000, 2, 16, PerTarget(22, 22, 21, 20, 20), 0},    // k0
    {{0x000506E1,        "0000", "2.20", 2}, 1025000, 2, 22, PerTarget(26, 26, 25, 24, 24), 0},    // k1
    {{0x000506E1,        "0000", "2.60", 1}, 1000000, 1, 26, PerLevel(36, 35, 34),          0},    // k2
    {{0x000506E3,        "6600", "3.50", 1}, 1000000, 2, 35, PerTarget(39, 39, 38, 36, 36), 24},   // k3
    {{0x000506E3,        "6700", "4.00", 1}, 1000000, 2, 40, PerTarget(42, 42, 41, 40, 40), 24},   // k4
    {{0x000506E3,        "6500", "2.50", 2}, 1000000, 2, 28, PerTarget(31, 31, 30, 28, 28), 23},   // k5
    {{0x000506E8,        "0000", "3.00", 2}, 1025000, 2, 30, PerTarget(35, 35, 34, 32, 32), 0},    // k6
    {{0x000506E8,        "0000", "2.40", 2}, 1025000, 2, 24, PerTarget(30, 30, 29, 27, 27), 0},    // k7
    {{0x000506E8,        "0000", "2.70", 2}, 1025000, 2, 27, PerTarget(33, 33, 32, 30, 30), 0},    // k8
    {{0x000506E8,        "0000", "3.70", 1}, 1000000, 2, 37, PerLevel(43, 42, 0),           24},   // k9
    {{0x000906E9,        "7700", "3.60", 2}, 1025000, 2, 36, PerTarget(42, 42, 41, 40, 40), 0},    // k10
    {{0x000906E9,        "7600", "3.50", 2}, 1025000, 2, 35, PerTarget(41, 41, 40, 39, 39), 0},    // k11
    {{0x000906E9,        "7500", "3.40", 2}, 1025000, 2, 34, PerTarget(38, 38, 37, 36, 36), 0},    // k12
    {{0x000906E9,        "7400", "3.00", 2}, 1025000, 2, 30, PerTarget(35, 35, 34, 33, 33), 0},    // k13
    {{0x000906E9,        "7700", "2.90", 2}, 1025000, 2, 29, PerTarget(38, 38, 37, 36, 36), 0},    // k14
    {{0x000906E9,        "7600", "2.80", 2}, 1025000, 2, 28, PerTarget(37, 37, 36, 35, 35), 0},    // k15
    {{0x000906E9,        "7500", "2.70", 2}, 1025000, 2, 27, PerTarget(33, 33, 32, 31, 31), 0},    // k16
    {{0x000906E9,        "7400", "2.40", 2}, 1025000, 2, 24, PerTarget(30, 30, 29, 28, 28), 0},    // k17
    {{0x000906E9,        "7700", "4.20", 1}, 1000000, 2, 42, PerTarget(45, 45, 44, 44, 44), 24},   // k18
    {{0x000906E9,        "7600", "3.80", 1}, 1000000, 2, 38, PerTarget(42, 42, 41, 40, 40), 24},   // k19
    {{0x000906E9,        "7350", "4.20", 1}, 1000000, 2, 42, PerLevel(42, 42, 42),          24},   // k20
    {{WildcardSignature, "XXXX", "XXXX", 0}, 1000000, 2, 0,  PerLevel(0, 0, 0),             0},    // k21 catch-all
};

// Where profile B departs from A: T3, and one ratio for T5 to T9 per level.
struct TurboKeyOverride {
  size_t Key;
  uint32_t T3;
  TurboRatios T5ToT9;
};

constexpr TurboKeyOverride kProfileBOverrides[] = {
    //  key  T3  T5 to T9
    {2,  1, PerLevel(38, 37, 36)},
    {3,  1, PerLevel(44, 43, 42)},
    {4,  1, PerLevel(46, 45, 44)},
    {9,  2, PerLevel(46, 45, 44)},
    {18, 2, PerLevel(48, 47, 46)},
    {19, 2, PerLevel(48, 47, 46)},
    {20, 2, PerLevel(44, 43, 42)},
};

// What the image keeps of a key: the values that are the same in all three
// rows, and T5 to T9 for each row level.
struct StoredTurboKey {
  uint32_t T2;
  CpuMatchEntry Cpu;
  uint8_t T3;
  uint8_t T4;
  uint8_t T10;
  uint8_t T5ToT9[TurboLevelsPerKey][kRatioTargets];
};

struct StoredTurboOverride {
  uint8_t Key;
  uint8_t T3;
  uint8_t T5ToT9[TurboLevelsPerKey][kRatioTargets];
};

constexpr bool FitsByte(uint32_t value) { return value <= 0xFF; }

constexpr bool RatiosFitBytes(const TurboRatios& ratios) {
  for (const auto& level : ratios.ByLevel)
    for (uint32_t ratio : level)
      if (!FitsByte(ratio)) return false;
  return true;
}

constexpr bool KeysFitBytes() {
  for (const TurboKey& key : kTurboKeysA)
    if (!FitsByte(key.T3) || !FitsByte(key.T4) || !FitsByte(key.T10) || !RatiosFitBytes(key.T5ToT9)) return false;
  for (const TurboKeyOverride& o : kProfileBOverrides)
    if (o.Key >= TurboKeyCount || !FitsByte(o.T3) || !RatiosFitBytes(o.T5ToT9)) return false;
  return true;
}
static_assert(KeysFitBytes(), "a stored value does not fit its byte");

constexpr void StoreRatios(const TurboRatios& ratios, uint8_t (&out)[TurboLevelsPerKey][kRatioTargets]) {
  for (size_t l = 0; l < TurboLevelsPerKey; ++l)
    for (size_t t = 0; t < kRatioTargets; ++t) out[l][t] = static_cast<uint8_t>(ratios.ByLevel[l][t]);
}

struct StoredTurboKeys {
  StoredTurboKey Keys[TurboKeyCount];
};

constexpr StoredTurboKeys StoreKeys() {
  StoredTurboKeys stored{};
  for (size_t n = 0; n < TurboKeyCount; ++n) {
    const TurboKey& key = kTurboKeysA[n];
    StoredTurboKey& out = stored.Keys[n];
    out.T2 = key.T2;
    out.Cpu = key.Cpu;
    out.T3 = static_cast<uint8_t>(key.T3);
    out.T4 = static_cast<uint8_t>(key.T4);
    out.T10 = static_cast<uint8_t>(key.T10);
    StoreRatios(key.T5ToT9, out.T5ToT9);
  }
  return stored;
}

constexpr size_t kOverrideCount = sizeof(kProfileBOverrides) / sizeof(kProfileBOverrides[0]);

struct StoredTurboOverrides {
  StoredTurboOverride Overrides[kOverrideCount];
};

constexpr StoredTurboOverrides StoreOverrides() {
  StoredTurboOverrides stored{};
  for (size_t o = 0; o < kOverrideCount; ++o) {
    stored.Overrides[o].Key = static_cast<uint8_t>(kProfileBOverrides[o].Key);
    stored.Overrides[o].T3 = static_cast<uint8_t>(kProfileBOverrides[o].T3);
    StoreRatios(kProfileBOverrides[o].T5ToT9, stored.Overrides[o].T5ToT9);
  }
  return stored;
}

constexpr StoredTurboKeys kStoredKeys = StoreKeys();
constexpr StoredTurboOverrides kStoredOverrides = StoreOverrides();

}  // namespace

TurboModelEntry TurboModelRows::operator[](size_t row) const {
  const size_t n = row / TurboLevelsPerKey;
  const size_t l = row % TurboLevelsPerKey;
  const StoredTurboKey& key = kStoredKeys.Keys[n];
  uint32_t t3 = key.T3;
  const uint8_t* ratios = key.T5ToT9[l];
  if (ProfileB)
    for (const StoredTurboOverride& o : kStoredOverrides.Overrides)
      if (o.Key == n) {
        t3 = o.T3;
        ratios = o.T5ToT9[l];
      }
  return {LevelOf(row),
          key.Cpu,
          {kT0, kT1, key.T2, t3, key.T4, ratios[0], ratios[1], ratios[2], ratios[3], ratios[4], key.T10}};
}

const CpuMatchEntry& TurboModelRows::CpuOf(size_t row) { return kStoredKeys.Keys[row / TurboLevelsPerKey].Cpu; }

constexpr TurboModelTable TurboModelTableA = {false};
constexpr TurboModelTable TurboModelTableB = {true};

constexpr TurboModelEntry TurboDefaultEntry = {
    1, {0x0000FFFF, "XXXX", "XXXX", 0}, {0, 0, 1000000, 1, 0, 0, 0, 0, 0, 0, 0}};

constinit TurboApplyTable TurboApplyTableA = TurboApplyTableAtLoad();
constinit TurboApplyTable TurboApplyTableB = TurboApplyTableAtLoad();

// The one piece of module state that is not zero at load.
TORVANE_MODULE_STATE_RESET(TurboApplyTables) {
  TurboApplyTableA = TurboApplyTableAtLoad();
  TurboApplyTableB = TurboApplyTableAtLoad();
}
