// Processor identification: the substring search, OcBins, and the match of
// one table record against the seated processor, with the CPUID leaves and
// MSRs each path reads.
#include "tests/processor_fixture.h"

namespace {

using test::kBrandHead;
using test::ProcessorTest;

// One search and its result as an index rather than a pointer, so a row can state it as a
// constant: in "CPU @ 4.20" the needle "4.20" starts at 6.
struct SearchCase {
  const char* Name;
  const char* Haystack;
  const char* Needle;
  int Expected;  // position, or -1 for none
};

// The search works on the two texts alone, so these cases need no board and take the plain
// parameterized fixture.
class FindSubstringCases : public ::testing::TestWithParam<SearchCase> {};

TEST_P(FindSubstringCases, FindsFirstOccurrence) {
  const SearchCase& c = GetParam();
  const char* found = FindSubstring(c.Haystack, c.Needle);
  // Null has to become -1 before the subtraction, because a pointer difference only has meaning
  // inside the haystack.
  EXPECT_EQ(found == nullptr ? -1 : static_cast<int>(found - c.Haystack), c.Expected);
}

// GoogleTest finds this overload through the parameter's namespace and prints the row's name in
// failures; without it the struct would be dumped as raw bytes.
void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.Name; }

// The row name becomes part of the test's name, so it must be unique within the suite and made of
// letters and digits. "xxy" with "xy" guards the restart: the try at 0 fails on the second x, and
// that same x must then begin the next try, giving 1.
INSTANTIATE_TEST_SUITE_P(
    Search, FindSubstringCases,
    ::testing::Values(SearchCase{"EmptyHaystackEmptyNeedle", "", "", -1},
                      SearchCase{"EmptyHaystack", "", "3.50", -1},
                      SearchCase{"EmptyNeedleAtFirstCharacter", "abc", "", 0},
                      SearchCase{"Whole", "3.50", "3.50", 0},
                      SearchCase{"ResumesOneAfterPartialMatch", "xxy", "xy", 1},
                      SearchCase{"FirstOfTwo", "7700 7700", "700", 1},
                      SearchCase{"AtTheEnd", "CPU @ 4.20", "4.20", 6},
                      SearchCase{"RunsPastTheEnd", "CPU @ 4.2", "4.20", -1},
                      SearchCase{"LongerThanHaystack", "42", "4.20", -1},
                      SearchCase{"CaseCounts", "Xeon", "XEON", -1}),
    [](const auto& info) { return std::string(info.param.Name); });

struct BinsCase {
  const char* Name;
  // The full 64-bit register value, so that rows can set bits outside the field and show they
  // don't leak into the result.
  uint64_t FlexRatio;
  uint8_t Expected;
};

// The processor fixture is already a test class, so the parameter comes in through the interface
// alone; TestWithParam would bring in a second test base.
class OcBinsCases : public ProcessorTest, public ::testing::WithParamInterface<BinsCase> {};

TEST_P(OcBinsCases, TakesBits17To19OfOneRead) {
  board.Cpu().SetMsr(MsrFlexRatio, GetParam().FlexRatio);
  EXPECT_EQ(OcBins(), GetParam().Expected);
  // The whole list is compared, so an extra entry fails the case just as a missing one does.
  EXPECT_EQ(test::ProcessorReads(board.Trace()), std::vector<std::string>{"rdmsr 0x194"});
}

void PrintTo(const BinsCase& c, std::ostream* os) { *os << c.Name; }

// The count is the value shifted right by 17 and cut to three bits: 0x000C0000 gives 6. In
// OtherBitsIgnored bit 16 is set but 17 to 19 are clear, giving 0; in HighHalfIgnored the low half
// 0x00060000 gives 3, whatever the upper half holds.
INSTANTIATE_TEST_SUITE_P(Bins, OcBinsCases,
                         ::testing::Values(BinsCase{"None", 0, 0}, BinsCase{"Lowest", 0x00020000, 1},
                                           BinsCase{"Six", 0x000C0000, 6}, BinsCase{"All", 0x000E0000, 7},
                                           BinsCase{"OtherBitsIgnored", 0xFFFFFFFFFFF1FFFFull, 0},
                                           BinsCase{"HighHalfIgnored", 0x000E000000060000ull, 3}),
                         [](const auto& info) { return std::string(info.param.Name); });

// What a match read, by path.
enum class Reads { SignatureOnly, SignatureAndBrand, All };

// Each longer path begins with the shorter one, and the order counts in the comparison. Leaf
// 0x80000002, which carries brand characters 0-15, is in none of them, so a match can't depend on
// that part of the brand.
std::vector<std::string> Expected(Reads reads) {
  switch (reads) {
    case Reads::SignatureOnly:
      return {"cpuid 0x1"};
    case Reads::SignatureAndBrand:
      return {"cpuid 0x1", "cpuid 0x80000003", "cpuid 0x80000004"};
    case Reads::All:
      return {"cpuid 0x1", "cpuid 0x80000003", "cpuid 0x80000004", "rdmsr 0x194"};
  }
  // Every enumerator returns above; this keeps any other value from running off the end of the
  // function, which would be undefined.
  return {};
}

// The processor to seat, the table record to hold against it, and both outcomes to check: the
// answer and the reads made on the way.
struct MatchCase {
  const char* Name;
  uint32_t Signature;
  std::string Brand;
  // Only 7 counts as unlocked in these rows; 0, 3, 5 and 6 all count as locked.
  uint8_t Bins;
  CpuMatchEntry Entry;
  uint8_t Expected;
  // A result of 0 can come from the signature, the texts or the bins, so the reads show which
  // check ended the match.
  Reads Read;
};

class MatchCases : public ProcessorTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(MatchCases, MatchesAndReadsOnlyWhatItsPathNeeds) {
  const MatchCase& c = GetParam();
  // The processor has to be in place before the match, which takes its signature, brand and bins
  // from the board.
  Seat(c.Signature, c.Brand, c.Bins);
  EXPECT_EQ(MatchCpuEntry(c.Entry), c.Expected);
  EXPECT_EQ(test::ProcessorReads(board.Trace()), Expected(c.Read));
}

// The head fills characters 0-15, so "7700" lands at 21-24, in leaf 0x80000003, and "4.20" at
// 33-36, in leaf 0x80000004.
const std::string kKabyK = kBrandHead + ") i7-7700K CPU @ 4.20GHz";
// "7700" and "4.20" only in characters 0-15.
const std::string kTextsUpFront = "i7-7700K @ 4.20 " "Intel(R) Core(TM) CPU";
// "7700" across characters 14-17.
const std::string kTextAcrossEdge = "Intel(R) Core 7700K CPU @ 9.99GHz";
// "7700" at characters 16-19 and "4.20" at 44-47, the ends of the window.
const std::string kTextsAtWindowEnds = kBrandHead + "7700" + std::string(24, ' ') + "4.20";

// This record and the next differ only in the last field, so on a processor with both texts the
// bins alone decide which one matches.
constexpr CpuMatchEntry kUnlocked7700 = {0x000906E9, "7700", "4.20", 1};
constexpr CpuMatchEntry kLocked7700 = {0x000906E9, "7700", "4.20", 2};
// No brand here contains "XXXX", so a match through this record shows that the wildcard path skips
// the texts. It skips the bins too: Wildcard506E3 matches with 7 bins although key 0 otherwise
// asks for a locked processor.
constexpr CpuMatchEntry kWildcard = {WildcardSignature, "XXXX", "XXXX", 0};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.Name; }

// The wildcard rows fit a comparison of signature bits 4-19 with 0x506E and 0x906E: 0xFFF906E9
// reduces to 0x906E and matches, while 0x000916E9 reduces to 0x916E and doesn't. Exact records
// compare the stepping as well, so 0x000906EA misses 0x000906E9.
INSTANTIATE_TEST_SUITE_P(
    Match, MatchCases,
    ::testing::Values(
        MatchCase{"UnlockedKeyUnlockedCpu", 0x000906E9, kKabyK, 7, kUnlocked7700, 1, Reads::All},
        MatchCase{"UnlockedKeyBins6", 0x000906E9, kKabyK, 6, kUnlocked7700, 0, Reads::All},
        MatchCase{"LockedKeyUnlockedCpu", 0x000906E9, kKabyK, 7, kLocked7700, 0, Reads::All},
        MatchCase{"LockedKeyBins0", 0x000906E9, kKabyK, 0, kLocked7700, 1, Reads::All},
        MatchCase{"LockedKeyBins6", 0x000906E9, kKabyK, 6, kLocked7700, 1, Reads::All},
        MatchCase{"Unlocked0IsLocked", 0x000906E9, kKabyK, 3, {0x000906E9, "7700", "4.20", 0}, 1, Reads::All},
        MatchCase{"TextsInEitherOrder", 0x000906E9, kBrandHead + ") CPU @ 4.20GHz i7-7700K", 7, kUnlocked7700, 1,
                  Reads::All},
        MatchCase{"TextsAtWindowEnds", 0x000906E9, kTextsAtWindowEnds, 7, kUnlocked7700, 1, Reads::All},
        MatchCase{"NoTextsUnlocked", 0x000906E9, kKabyK, 7, {0x000906E9, "", "", 1}, 1, Reads::All},
        MatchCase{"NoTextsUnlockedKeyBins5", 0x000906E9, kKabyK, 5, {0x000906E9, "", "", 1}, 0, Reads::All},
        MatchCase{"NoTextsEmptyBrand", 0x000906E9, "", 0, {0x000906E9, "", "", 2}, 1, Reads::All},
        MatchCase{"FreqTextMissed", 0x000906E9, kKabyK, 7, {0x000906E9, "7700", "3.60", 1}, 0,
                  Reads::SignatureAndBrand},
        MatchCase{"ModelTextMissed", 0x000906E9, kKabyK, 7, {0x000906E9, "7600", "4.20", 1}, 0,
                  Reads::SignatureAndBrand},
        MatchCase{"ModelTextOnlyInFirst16", 0x000906E9, kTextsUpFront, 7, {0x000906E9, "7700", "", 1}, 0,
                  Reads::SignatureAndBrand},
        MatchCase{"FreqTextOnlyInFirst16", 0x000906E9, kTextsUpFront, 7, {0x000906E9, "", "4.20", 1}, 0,
                  Reads::SignatureAndBrand},
        MatchCase{"TextAcrossCharacter16", 0x000906E9, kTextAcrossEdge, 7, {0x000906E9, "7700", "", 1}, 0,
                  Reads::SignatureAndBrand},
        MatchCase{"TextInEmptyBrand", 0x000906E9, "", 0, {0x000906E9, "7700", "", 2}, 0,
                  Reads::SignatureAndBrand},
        MatchCase{"OtherStepping", 0x000906EA, kKabyK, 7, kUnlocked7700, 0, Reads::SignatureOnly},
        MatchCase{"OtherModel", 0x000506E3, kKabyK, 7, kUnlocked7700, 0, Reads::SignatureOnly},
        MatchCase{"Wildcard506E3", 0x000506E3, kKabyK, 7, kWildcard, 1, Reads::SignatureOnly},
        MatchCase{"Wildcard906E9", 0x000906E9, "", 0, kWildcard, 1, Reads::SignatureOnly},
        MatchCase{"WildcardAnyStepping", 0x000906ED, kKabyK, 3, kWildcard, 1, Reads::SignatureOnly},
        MatchCase{"WildcardIgnoresBits20Up", 0xFFF906E9, kKabyK, 7, kWildcard, 1, Reads::SignatureOnly},
        MatchCase{"WildcardIgnoresExtendedFamily", 0x0FF506E1, kKabyK, 7, kWildcard, 1, Reads::SignatureOnly},
        MatchCase{"WildcardNotModel8E", 0x000806EC, kKabyK, 7, kWildcard, 0, Reads::SignatureOnly},
        MatchCase{"WildcardNotModelA5", 0x000A0655, kKabyK, 7, kWildcard, 0, Reads::SignatureOnly},
        MatchCase{"WildcardNotProcessorType1", 0x000916E9, kKabyK, 7, kWildcard, 0, Reads::SignatureOnly},
        MatchCase{"WildcardNotFamily15", 0x00050FE0, kKabyK, 7, kWildcard, 0, Reads::SignatureOnly},
        // The exact comparison comes first, even for the wildcard's own value.
        MatchCase{"SignatureEqualToWildcardIsExact", WildcardSignature, kKabyK, 0, kWildcard, 0,
                  Reads::SignatureAndBrand}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
