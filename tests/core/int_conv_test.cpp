#include "zclient/core/int_conv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <string>

namespace zclient::core {
namespace {

using namespace std::string_literals;

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

struct IntCase {
    std::string text;
    std::optional<std::int32_t> value;
};

void expectAll(const IntCase* begin, const IntCase* end) {
    for (const IntCase* c = begin; c != end; ++c) {
        SCOPED_TRACE("text '" + c->text + "'");
        EXPECT_EQ(textToInt(c->text), c->value);
    }
}

TEST(TextToInt, Decimal) {
    const IntCase cases[] = {
        {"0", 0},
        {"800", 800},
        {"0800", 800},
        {"-0", 0},
        {"+7", 7},
        {"-12", -12},
        {" 800", 800},
        {"   -12", -12},
        {"2147483647", kMax},
        {"-2147483648", kMin},
        {"+2147483647", kMax},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"4294967296", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"000000000000000000000042", 42},
        {"-00000000002147483648", kMin},
    };
    expectAll(std::begin(cases), std::end(cases));
}

TEST(TextToInt, Hexadecimal) {
    const IntCase cases[] = {
        {"$400", 1024},
        {"x400", 1024},
        {"X400", 1024},
        {"0x400", 1024},
        {"0X400", 1024},
        {"$ff", 255},
        {"$Ff", 255},
        {"$0", 0},
        {"0x0", 0},
        {"  $10", 16},
        {"$7FFFFFFF", kMax},
        {"$80000000", kMin},
        {"$FFFFFFFF", -1},
        {"$FFFFFFFE", -2},
        // Leading zeros are not significant; a ninth significant digit is too many.
        {"$00000000FFFFFFFF", -1},
        {"$000000000", 0},
        {"$100000000", std::nullopt},
        {"0x123456789", std::nullopt},
        // The sign negates the 32-bit value.
        {"-$1", -1},
        {"+$1", 1},
        {"-0x10", -16},
        {"-$FFFFFFFF", 1},
        {"-$80000000", kMin},
        {"-$7FFFFFFF", -kMax},
    };
    expectAll(std::begin(cases), std::end(cases));
}

TEST(TextToInt, RejectsEverythingElse) {
    const IntCase cases[] = {
        {"", std::nullopt},      {"   ", std::nullopt},      {"+", std::nullopt},
        {"-", std::nullopt},     {"$", std::nullopt},        {"x", std::nullopt},
        {"0x", std::nullopt},    {"-$", std::nullopt},       {"800 ", std::nullopt},
        {"800\r", std::nullopt}, {"$400\r", std::nullopt},   {"\t800", std::nullopt},
        {"\r800", std::nullopt}, {"8 00", std::nullopt},     {"- 1", std::nullopt},
        {"+-1", std::nullopt},   {"-+1", std::nullopt},      {"--1", std::nullopt},
        {"abc", std::nullopt},   {"12a", std::nullopt},      {"1e3", std::nullopt},
        {"1.5", std::nullopt},   {"1,5", std::nullopt},      {"$G", std::nullopt},
        {"$-1", std::nullopt},   {"$ 1", std::nullopt},      {"$0x10", std::nullopt},
        {"0$10", std::nullopt},  {"00x10", std::nullopt},    {"0xx1", std::nullopt},
        {"$$1", std::nullopt},   {"h10", std::nullopt},      {"10h", std::nullopt},
        {"1\0"s, std::nullopt},  {"\xD9\xA1", std::nullopt},  // an Arabic-Indic digit is no digit
                                                              // here
    };
    expectAll(std::begin(cases), std::end(cases));
}

}  // namespace
}  // namespace zclient::core
