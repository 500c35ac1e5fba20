// SSE and x87 control-register routines on the real processor.
#include <gtest/gtest.h>

#include "primitives/core/internal.h"

namespace {

constexpr Ipp32u kRounding = 0x6000;
constexpr Ipp32u kDaz = 0x40;

// Converts with the processor's SSE rounding, so a test sees the register really in force.
// The operand is in memory: a 32-bit build of the tests may have no SSE registers to name.
int convertWithMxcsr(float value) {
    int rounded;
    __asm__ __volatile__("cvtss2si %1, %0" : "=r"(rounded) : "m"(value));
    return rounded;
}

// Restores the caller's floating-point environment whatever a test does.
class ControlRegisters : public ::testing::Test {
protected:
    void SetUp() override {
        savedMxcsr_ = ip_mxcsr_read();
        savedCw_ = ip_x87_control_word();
    }
    void TearDown() override {
        ip_mxcsr_write(savedMxcsr_);
        ip_x87_set_control_word(savedCw_);
    }

private:
    Ipp32u savedMxcsr_ = 0;
    Ipp16u savedCw_ = 0;
};

TEST_F(ControlRegisters, MxcsrWriteThenRead) {
    // 1.5 and -1.5 convert differently under each rounding field: the write must reach the processor.
    const struct { Ipp32u value; int plus, minus; } cases[] = {
        {0x1F80u, 2, -2}, {0x9F80u, 2, -2}, {0x3F80u, 1, -2}, {0x5F80u, 2, -1}, {0x7F80u, 1, -1}, {0x1F00u, 2, -2}};
    for (const auto& c : cases) {
        ip_mxcsr_write(c.value);
        EXPECT_EQ(ip_mxcsr_read(), c.value);
        EXPECT_EQ(convertWithMxcsr(1.5f), c.plus) << std::hex << c.value;
        EXPECT_EQ(convertWithMxcsr(-1.5f), c.minus) << std::hex << c.value;
    }
    ip_mxcsr_write(0x7F80);
    ip_mxcsr_set_default();
    EXPECT_EQ(ip_mxcsr_read(), 0x1F80u);
}

TEST_F(ControlRegisters, RoundNearestClearsOnlyTheRoundingField) {
    for (Ipp32u mode : {0x0000u, 0x2000u, 0x4000u, 0x6000u}) {
        const Ipp32u before = 0x9F80u | mode; // flush-to-zero set: must survive
        ip_mxcsr_write(before);
        EXPECT_EQ(ip_mxcsr_round_nearest(), before) << std::hex << mode;
        EXPECT_EQ(ip_mxcsr_read(), before & ~kRounding) << std::hex << mode;
        // Rounding really follows the register: halves convert to the even neighbour.
        EXPECT_EQ(convertWithMxcsr(2.5f), 2) << std::hex << mode;
        EXPECT_EQ(convertWithMxcsr(1.5f), 2) << std::hex << mode;
        EXPECT_EQ(convertWithMxcsr(-1.5f), -2) << std::hex << mode;
    }
}

TEST_F(ControlRegisters, X87ControlWordRoundTrip) {
    const Ipp16u cw = ip_x87_control_word();
    const Ipp16u changed = Ipp16u(cw ^ 0x0C00); // another rounding mode, whatever the current one
    ip_x87_set_control_word(changed);
    EXPECT_EQ(ip_x87_control_word(), changed);
    ip_x87_set_control_word(cw);
    EXPECT_EQ(ip_x87_control_word(), cw);
    // No pending x87 exception in a freshly started test, and the stack is empty.
    EXPECT_EQ(ip_x87_status_word() & 0x3800, 0) << "top of stack";
}

TEST_F(ControlRegisters, DenormalsAreZeroSupport) {
    const int daz = ip_cpu_has_daz();
    ASSERT_TRUE(daz == 0 || daz == 1);
    if (!daz) GTEST_SKIP() << "processor without denormals-are-zero";
    ip_mxcsr_write(0x1F80u | kDaz);
    EXPECT_EQ(ip_mxcsr_read() & kDaz, kDaz);
}

} // namespace
