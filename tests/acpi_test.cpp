// Memory search and ACPI table lookup over tables in simulated memory: the
// RSDP window, the RSDT walk and its bounds, the "FACP" fallback, the cache.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hw/acpi.h"
#include "hw/memory.h"
#include "platform/sim_platform.h"
#include "sim/acpi.h"
#include "sim/board.h"
#include "tests/test_names.h"

namespace {

// Runs SearchMemory and FindAcpiTable against tables written into a simulated board's memory. The
// base fixture hooks the board up as the driver's platform and zeroes gRsdtAddress, the global in
// which a lookup keeps the RSDT's address between calls. A test writes its tables through the ACPI
// writer, marks the access trace, calls the lookup, then checks the result and often the reads
// made since the mark. A test that needs a fresh search after a successful lookup has to zero
// gRsdtAddress itself.
class MemoryTest : public ::testing::Test {
 protected:
  MemoryTest() {
    SimAttachPlatform(board.PlatformOps());
    gRsdtAddress = 0;  // as a fresh load has it
  }
  // Detaches in the destructor body, which runs before the board member is destroyed, so the
  // driver is not left attached to a dead board.
  ~MemoryTest() override { SimAttachPlatform(nullptr); }

  // Lowest and highest address the driver read since `mark`.
  std::pair<uint64_t, uint64_t> ReadSpan(size_t mark) {
    // Starts inverted, so a trace without reads returns low ~0 and high 0. Range checks pass on
    // that span; a check for an exact low address does not.
    std::pair<uint64_t, uint64_t> span{~0ull, 0};
    for (const sim::Access& a : board.Trace().Since(mark))
      if (a.Kind == sim::AccessKind::MemRead) {
        span.first = std::min(span.first, a.Address);
        // Counts the access's last byte: a 4-byte read at 0x1000 ends at 0x1003.
        span.second = std::max(span.second, a.Address + a.Width - 1);
      }
    return span;
  }

  sim::Board board;
  // Has to stay below board, since members are initialized in declaration order and this one uses
  // the board's memory.
  sim::AcpiWriter acpi{board.Memory()};
};

// Length is what the search is told and may be shorter than Bytes; Offset is -1 when nothing
// matches.
struct SearchCase {
  const char* Bytes;
  uint32_t Length;
  std::u16string Pattern;
  int32_t Offset;
};

class SearchMemoryTest : public MemoryTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SearchMemoryTest, FindsTheFirstOccurrenceAndReadsOnlyTheBuffer) {
  const SearchCase& c = GetParam();
  constexpr uint64_t kBase = 0x1000;
  board.Memory().Poke(kBase, c.Bytes, std::strlen(c.Bytes));
  const size_t mark = board.Trace().Mark();
  EXPECT_EQ(SearchMemory(PhysicalPointer(kBase), c.Length, c.Pattern.c_str()), c.Offset);
  const auto [low, high] = ReadSpan(mark);
  if (c.Pattern.size() > c.Length) {
    EXPECT_EQ(board.Trace().Mark(), mark) << "a pattern longer than the buffer reads nothing";
  } else {
    EXPECT_GE(low, kBase);
    EXPECT_LT(high, kBase + c.Length);
  }
}

// Stays in the namespace of SearchCase, because GoogleTest finds PrintTo by argument-dependent
// lookup.
void PrintTo(const SearchCase& c, std::ostream* os) {
  *os << c.Bytes << " in " << c.Length << " bytes";
}

// In "RSRSD PTRRSD PTR" the attempt at 0 fails on its third character, yet the match starting at
// that same character, offset 2, must be found, and the later one at 9 ignored. U+0152 has the low
// byte 0x52, which is 'R', so it matches at offset 1 of "xRSD".
INSTANTIATE_TEST_SUITE_P(
    Patterns, SearchMemoryTest,
    ::testing::Values(SearchCase{"RSD PTR ", 8, u"RSD PTR", 0},
                      SearchCase{"abRSD PTR", 9, u"RSD PTR", 2},    // ends on the buffer's last byte
                      SearchCase{"abRSD PTR", 8, u"RSD PTR", -1},   // its last byte lies past the buffer
                      SearchCase{"RSRSD PTRRSD PTR", 16, u"RSD PTR", 2},
                      SearchCase{"xRSD", 4, u"\u0152SD", 1},        // only the low byte of a character counts
                      SearchCase{"RSD PT", 6, u"RSD PTR", -1},      // longer than the buffer
                      SearchCase{"R", 0, u"R", -1}),
    test::PrintedName());

// Tables below 1 MiB on the bare board.
constexpr uint32_t kRsdt = 0x20000, kFadt = 0x21000, kHpet = 0x22000, kApic = 0x23000, kDsdt = 0x24000;
constexpr uint32_t kOem1 = 0x25000, kOem2 = 0x26000;

class AcpiTest : public MemoryTest {
 protected:
  // Writes every table whether or not entries lists it, so a table left out of entries is present
  // in memory but unreachable through the RSDT.
  void Tables(const std::vector<uint32_t>& entries, std::optional<uint32_t> length = {}) {
    acpi.Rsdp(0xF0000, kRsdt);
    acpi.Rsdt(kRsdt, entries, length);
    acpi.Fadt(kFadt, kDsdt);
    acpi.Hpet(kHpet, 0xFED00000);
    // The zero body puts a zero where a FADT holds its DSDT address; the ZeroFieldPassedOver case
    // depends on that.
    acpi.Table(kApic, "APIC", std::vector<uint8_t>(8, 0));
    acpi.Dsdt(kDsdt);
  }
};

struct WindowCase {
  uint64_t Rsdp;
  bool Found;
};

class RsdpWindowTest : public AcpiTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(RsdpWindowTest, OnlyTheWindowIsSearched) {
  const WindowCase& c = GetParam();
  board.Memory().AddRam(0x100000, 0x1000);  // so an RSDP can straddle the window's end
  // Tables() is not used here: it also writes an RSDP at 0xF0000, which would be found wherever
  // the case puts its own.
  acpi.Rsdt(kRsdt, {kHpet});
  acpi.Hpet(kHpet, 0xFED00000);
  acpi.Rsdp(c.Rsdp, kRsdt);
  const size_t mark = board.Trace().Mark();
  EXPECT_EQ(FindAcpiTable(HpetSignature), c.Found ? kHpet : 0u);
  EXPECT_EQ(gRsdtAddress, c.Found ? kRsdt : 0u);
  if (!c.Found) {
    const auto [low, high] = ReadSpan(mark);
    // Equality also rejects an empty span, so a miss has to come from a search that began at the
    // window's first byte.
    EXPECT_EQ(low, 0xE0000u);
    EXPECT_LE(high, 0xFFFFFu);
  }
}

void PrintTo(const WindowCase& c, std::ostream* os) { *os << std::hex << "RSDP at 0x" << c.Rsdp; }

// 0xFFFEC + 20 is 0x100000, so that RSDP just fits. At 0xDFFFC and 0xFFFFC the 8-byte signature
// itself is cut by the window's edge.
INSTANTIATE_TEST_SUITE_P(Positions, RsdpWindowTest,
                         ::testing::Values(WindowCase{0xE0000, true},    // the window's first byte
                                           WindowCase{0xE0003, true},    // any alignment
                                           WindowCase{0xFFFEC, true},    // its last 20 bytes
                                           WindowCase{0xDFFF0, false},   // below the window
                                           WindowCase{0xDFFFC, false},   // straddling its start
                                           WindowCase{0xFFFFC, false},   // straddling its end
                                           WindowCase{0x100000, false}),
                         test::PrintedName());

TEST_F(AcpiTest, RsdpIsTakenWhateverItsChecksumAndRevision) {
  Tables({kHpet});
  // Has to follow Tables(), which writes a plain RSDP at the same address. The test puts no table
  // at 0x7777000, so finding the HPET shows that the RSDT address was used.
  acpi.Rsdp(0xF0000, kRsdt, 2, 0x7777000);
  board.Memory().Poke8(0xF0008, 0x00);  // a bad checksum
  EXPECT_EQ(FindAcpiTable(HpetSignature), kHpet);
  EXPECT_EQ(gRsdtAddress, kRsdt);
}

struct LengthCase {
  uint32_t Length;
  uint32_t Hpet;  // FindAcpiTable("HPET")
  uint32_t Fadt;  // FindAcpiTable("FACP")
};

class RsdtLengthTest : public AcpiTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(RsdtLengthTest, LengthGivesTheNumberOfEntries) {
  const LengthCase& c = GetParam();
  Tables({kHpet, kFadt}, c.Length);
  EXPECT_EQ(FindAcpiTable(HpetSignature), c.Hpet);
  // At lengths 40 and 43 only the HPET is listed, so this also checks that the "FACP" fallback
  // does not settle for it.
  EXPECT_EQ(FindAcpiTable(FadtSignature), c.Fadt);
}

void PrintTo(const LengthCase& c, std::ostream* os) { *os << "length " << c.Length; }

// The count is (Length - 36) / 4 rounded down: 39 gives 0, 40 and 43 give 1, 44 gives 2. A length
// below the 36-byte header must give 0 and not wrap around to a huge count.
INSTANTIATE_TEST_SUITE_P(Lengths, RsdtLengthTest,
                         ::testing::Values(LengthCase{0, 0, 0}, LengthCase{35, 0, 0}, LengthCase{36, 0, 0},
                                           LengthCase{39, 0, 0}, LengthCase{40, kHpet, 0},
                                           LengthCase{43, kHpet, 0}, LengthCase{44, kHpet, kFadt},
                                           LengthCase{0xFFFFFFFF, kHpet, kFadt}),
                         test::PrintedName());

// An RSDT claiming more entries than its mapping holds is walked for 256.
TEST_F(AcpiTest, AHugeRsdtIsReadAsTwoHundredFiftySixEntriesAtMost) {
  // The last entry inside the limit, the first one past it, and the last one written.
  for (uint32_t hpetAt : {255u, 256u, 299u}) {
    // All 300 entries are non-zero, so a miss at 256 or 299 comes from the limit and not from a
    // zero entry ending the list.
    std::vector<uint32_t> entries(300, kApic);
    entries[hpetAt] = kHpet;
    Tables(entries, 0xFFFFFFFF);
    // The fixture clears the cache once per test, not per pass; without this, later passes would
    // skip the RSDP search.
    gRsdtAddress = 0;
    const size_t mark = board.Trace().Mark();
    EXPECT_EQ(FindAcpiTable(HpetSignature), hpetAt < 256 ? kHpet : 0u) << "entry " << hpetAt;
    // Looks only at reads inside the RSDT. Entry 256 starts at 0x20000 + 36 + 1024 = 0x20424, and
    // no read may start there or beyond.
    for (const sim::Access& a : board.Trace().Since(mark))
      if (a.Kind == sim::AccessKind::MemRead && a.Address >= kRsdt && a.Address < kRsdt + 36 + 300 * 4) {
        EXPECT_LT(a.Address, kRsdt + 36 + 256 * 4);
      }
  }
}

TEST_F(AcpiTest, AnEntryOfZeroEndsTheList) {
  Tables({kApic, 0, kHpet});
  EXPECT_EQ(FindAcpiTable(HpetSignature), 0u);
  // Finding the entry before the zero shows that the miss above was not a failure to reach the
  // RSDT.
  EXPECT_EQ(FindAcpiTable(AcpiSignature("APIC")), kApic);
}

// Entries are table addresses in RSDT order, and Found is 0 for no table. Name becomes the test's
// name, so it must be unique and made of letters, digits or underscores.
struct FallbackCase {
  const char* Name;
  std::vector<uint32_t> Entries;
  uint32_t Signature;
  uint32_t Found;
};

void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.Name; }

class FadtFallbackTest : public AcpiTest, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(FadtFallbackTest, FacpFallsBackToTheTableNamingTheDsdt) {
  const FallbackCase& c = GetParam();
  Tables(c.Entries);
  acpi.Fadt(kOem1, kDsdt, "OEM1");  // a DSDT field that names the DSDT
  acpi.Fadt(kOem2, kApic, "OEM2");  // one that names some other table
  EXPECT_EQ(FindAcpiTable(c.Signature), c.Found);
}

// In FacpListed the OEM1 candidate comes before the real FADT and must still lose, so the fallback
// may be returned only once the walk has met no "FACP".
INSTANTIATE_TEST_SUITE_P(
    Walks, FadtFallbackTest,
    ::testing::Values(FallbackCase{"FacpListed", {kApic, kOem1, kFadt}, FadtSignature, kFadt},
                      FallbackCase{"ZeroFieldPassedOver", {kApic, kOem1}, FadtSignature, kOem1},
                      FallbackCase{"OtherTablePassedOver", {kOem2, kHpet, kOem1}, FadtSignature, kOem1},
                      FallbackCase{"NothingNamesADsdt", {kApic, kOem2}, FadtSignature, 0},
                      FallbackCase{"ZeroEntryEndsIt", {kApic, 0, kOem1}, FadtSignature, 0},
                      FallbackCase{"OnlyForFacp", {kApic, kOem1}, AcpiSignature("SSDT"), 0}),
    [](const ::testing::TestParamInfo<FallbackCase>& info) { return std::string(info.param.Name); });

TEST_F(AcpiTest, TheRsdtAddressIsFoundOnceAndKept) {
  Tables({kApic, kHpet});
  const uint64_t before = board.Memory().Reads();
  EXPECT_EQ(FindAcpiTable(HpetSignature), kHpet);
  // The RSDP lies 0x10000 bytes into the window, and each start offset before it costs at least
  // one read.
  EXPECT_GT(board.Memory().Reads() - before, 0x10000u) << "the first lookup searches the window up to the RSDP";
  board.Memory().Poke8(0xF0000, 'X');  // the RSDP is gone, the cache is not
  const uint64_t second = board.Memory().Reads();
  EXPECT_EQ(FindAcpiTable(HpetSignature), kHpet);
  EXPECT_LT(board.Memory().Reads() - second, 16u);
}

TEST_F(AcpiTest, WithoutAnRsdpEveryLookupSearchesAgain) {
  for (int call = 0; call < 2; ++call) {
    const uint64_t before = board.Memory().Reads();
    EXPECT_EQ(FindAcpiTable(HpetSignature), 0u);
    // A 7-character pattern has 0x20000 - 7 + 1 possible starts in the window, hence the 6.
    EXPECT_GE(board.Memory().Reads() - before, 0x20000u - 6) << "every start offset of the window";
    EXPECT_EQ(gRsdtAddress, 0u);
  }
  Tables({kHpet});  // the firmware publishes its tables late
  EXPECT_EQ(FindAcpiTable(HpetSignature), kHpet);
}

TEST_F(AcpiTest, AnRsdpWithoutAnRsdtFindsNothing) {
  // A zero RSDT address looks the same in the cache as no address found yet, so this RSDP leaves
  // nothing behind.
  acpi.Rsdp(0xF0000, 0);
  EXPECT_EQ(FindAcpiTable(HpetSignature), 0u);
  EXPECT_EQ(gRsdtAddress, 0u);
}

struct BoardCase {
  sim::AcpiFault Fault;
  bool HpetFound;
  bool FadtFound;
};

class BoardTablesTest : public MemoryTest, public ::testing::WithParamInterface<BoardCase> {};

TEST_P(BoardTablesTest, BoardFaultsGiveNoTableButNeverAWrongOne) {
  const BoardCase& c = GetParam();
  const sim::AcpiLayout layout{.Fault = c.Fault};
  sim::InstallAcpiTables(board, layout);
  EXPECT_EQ(FindAcpiTable(HpetSignature), c.HpetFound ? layout.Hpet() : 0u);
  EXPECT_EQ(FindAcpiTable(FadtSignature), c.FadtFound ? layout.Fadt() : 0u);
}

void PrintTo(const BoardCase& c, std::ostream* os) {
  // There is no default label: a fault not listed here leaves the switch and is printed by number.
  switch (c.Fault) {
    case sim::AcpiFault::None: *os << "Healthy"; return;
    case sim::AcpiFault::NoRsdp: *os << "NoRsdp"; return;
    case sim::AcpiFault::ShortRsdt: *os << "ShortRsdt"; return;
    case sim::AcpiFault::HugeRsdt: *os << "HugeRsdt"; return;
    case sim::AcpiFault::ZeroEntry: *os << "ZeroEntry"; return;
    case sim::AcpiFault::NoHpetTable: *os << "NoHpetTable"; return;
  }
  *os << "fault " << static_cast<int>(c.Fault);
}

// ZeroEntry loses the HPET but keeps the FADT, so the walk must reach the FADT before the zero.
INSTANTIATE_TEST_SUITE_P(Faults, BoardTablesTest,
                         ::testing::Values(BoardCase{sim::AcpiFault::None, true, true},
                                           BoardCase{sim::AcpiFault::NoRsdp, false, false},
                                           BoardCase{sim::AcpiFault::ShortRsdt, false, false},
                                           BoardCase{sim::AcpiFault::HugeRsdt, true, true},
                                           BoardCase{sim::AcpiFault::ZeroEntry, false, true},
                                           BoardCase{sim::AcpiFault::NoHpetTable, false, true}),
                         test::PrintedName());

}  // namespace
