#include "zclient/core/access_keys.h"

#include <array>
#include <optional>

#include "ascii.h"

namespace zclient::core {
namespace {

bool isKeyChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The character after the caption's own marker, if it has one ("&&" is a literal "&").
std::optional<char> explicitKey(const std::string& caption) {
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        return caption[i + 1];
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::string> withAccessKeys(const std::vector<std::string>& captions) {
    std::array<bool, 256> used{};
    std::vector<std::string> out = captions;
    std::vector<std::size_t> pending;
    for (std::size_t i = 0; i < captions.size(); ++i) {
        if (captions[i] == kSeparatorCaption) continue;
        if (auto key = explicitKey(captions[i])) {
            used[static_cast<unsigned char>(asciiLower(*key))] = true;
        } else {
            pending.push_back(i);
        }
    }

    auto take = [&](std::size_t entry, std::size_t pos) {
        used[static_cast<unsigned char>(asciiLower(captions[entry][pos]))] = true;
        out[entry].insert(pos, 1, '&');
    };

    // First letters go first, so that every entry that can have its own does.
    std::vector<std::size_t> rest;
    for (std::size_t entry : pending) {
        const std::string& c = captions[entry];
        if (!c.empty() && isKeyChar(c[0]) && !used[static_cast<unsigned char>(asciiLower(c[0]))]) {
            take(entry, 0);
        } else {
            rest.push_back(entry);
        }
    }
    for (std::size_t entry : rest) {
        const std::string& c = captions[entry];
        for (std::size_t pos = 0; pos < c.size(); ++pos) {
            if (isKeyChar(c[pos]) && !used[static_cast<unsigned char>(asciiLower(c[pos]))]) {
                take(entry, pos);
                break;
            }
        }
    }
    return out;
}

}  // namespace zclient::core
