// A simulated board attached to the driver code linked into the test binary,
// with a processor seated on it, for tests that call the processor
// identification functions directly.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "items/cpu/cpu_id.h"
#include "platform/sim_platform.h"
#include "sim/board.h"

namespace test {

// The CPUID leaves and MSRs read since the mark, in order, as "cpuid 0x1" or
// "rdmsr 0x194".
inline std::vector<std::string> ProcessorReads(const sim::Trace& trace, size_t mark = 0) {
  std::vector<std::string> reads;
  char line[32];
  for (const sim::Access& a : trace.Since(mark)) {
    if (a.Kind == sim::AccessKind::Cpuid)
      std::snprintf(line, sizeof(line), "cpuid 0x%llx", static_cast<unsigned long long>(a.Address));
    else if (a.Kind == sim::AccessKind::MsrRead)
      std::snprintf(line, sizeof(line), "rdmsr 0x%llx", static_cast<unsigned long long>(a.Address));
    else
      continue;
    reads.push_back(line);
  }
  return reads;
}

class ProcessorTest : public ::testing::Test {
 protected:
  // Every flex-ratio bit but the bins, so any use of the other bits shows.
  static constexpr uint64_t kFlexRatioNoise = 0xFFFFFFFFFFF1FFFFull;

  ProcessorTest() { SimAttachPlatform(board.PlatformOps()); }
  ~ProcessorTest() override { SimAttachPlatform(nullptr); }

  void Seat(uint32_t signature, const std::string& brand, uint8_t ocBins) {
    board.Cpu().SetSignature(signature);
    board.Cpu().SetBrand(brand);
    board.Cpu().SetMsr(MsrFlexRatio, kFlexRatioNoise | (uint64_t{ocBins} << 17));
    board.Trace().Clear();
  }

  sim::Board board;
};

// Characters 0 to 15 of every brand below; the texts the tables look for
// follow them.
inline const std::string kBrandHead = "Intel(R) Core(TM";

}  // namespace test
