// Cross-checks the integer rule against a second, independent reading of it.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "zclient/core/int_conv.h"

namespace {

void check(bool ok, const char* what, std::string_view input) {
    if (ok) return;
    std::fprintf(stderr, "invariant broken: %s (input of %zu bytes)\n", what, input.size());
    // Aborting is what makes libFuzzer stop and save the input as a failure.
    std::abort();
}

bool consume(std::string_view& s, std::string_view prefix) {
    if (s.substr(0, prefix.size()) != prefix) return false;
    s.remove_prefix(prefix.size());
    return true;
}

// The rule as written: spaces, a sign, a hex prefix or none, digits that
// std::from_chars must take whole, then the range.
std::optional<std::int32_t> reference(std::string_view s) {
    // Only ' ' is skipped, so a leading tab fails later as a non-digit.
    const auto firstNonSpace = s.find_first_not_of(' ');
    if (firstNonSpace == std::string_view::npos) return std::nullopt;
    s.remove_prefix(firstNonSpace);

    bool negative = false;
    if (consume(s, "-")) {
        negative = true;
    } else {
        // One sign at most is taken: "+-5" leaves "-5", which from_chars refuses because magnitude
        // is unsigned.
        consume(s, "+");
    }

    int base = 10;
    // The break allows a single prefix: "$x1" leaves "x1", which is no hex number.
    for (std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
        if (consume(s, prefix)) {
            base = 16;
            break;
        }
    }
    // A bare sign or prefix, such as "-" or "0x", is no number.
    if (s.empty()) return std::nullopt;

    // Leading zeros must not count towards the length limit: "0x00FFFFFFFF" still has eight
    // significant digits. Zeros alone leave nothing to parse and magnitude stays 0.
    const auto firstNonZero = s.find_first_not_of('0');
    const std::string_view significant =
        firstNonZero == std::string_view::npos ? std::string_view{} : s.substr(firstNonZero);
    std::uint64_t magnitude = 0;
    if (!significant.empty()) {
        // Eight hex digits fill 32 bits, and ten decimal digits fit easily in 64, so magnitude
        // cannot overflow.
        if (significant.size() > (base == 16 ? 8u : 10u)) {
            // Too long either way, unless it is not a number at all; both fail.
            return std::nullopt;
        }
        const char* end = significant.data() + significant.size();
        const auto [ptr, ec] = std::from_chars(significant.data(), end, magnitude, base);
        if (ec != std::errc{} || ptr != end) return std::nullopt;
    }

    // Hex gives a bit pattern, not a ranged number: "$FFFFFFFF" is -1, and "-$1" negates in two's
    // complement to the same bits.
    if (base == 16) {
        auto bits = static_cast<std::uint32_t>(magnitude);
        if (negative) bits = ~bits + 1u;
        std::int32_t value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // Negating in 64 bits lets "-2147483648" through while "2147483648" is refused by the range
    // test.
    const std::int64_t value =
        negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::string hex(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(v));
    return buf;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto got = zclient::core::textToInt(input);
    // Compares optionals, so both sides must also agree on what is no number.
    check(got == reference(input), "textToInt differs from the reference", input);

    // Every 32-bit value written the usual ways reads back as itself.
    if (size >= 4) {
        std::int32_t v;
        // Copied bytewise because the fuzzer's buffer need not be aligned for an int32_t.
        std::memcpy(&v, data, sizeof v);
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        check(zclient::core::textToInt(std::to_string(v)) == v, "decimal round trip", input);
        check(zclient::core::textToInt(" $" + hex(bits)) == v, "hex round trip", input);
        check(zclient::core::textToInt("0x00" + hex(bits)) == v, "hex with zeros", input);
        // Spaces may lead a number but not follow it.
        check(!zclient::core::textToInt(std::to_string(v) + " "), "trailing space", input);
    }
    return 0;
}
