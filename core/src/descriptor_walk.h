#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "zclient/core/split.h"

namespace zclient::core {

// The descriptor's keys, as the client reads them; the check names them too.
enum class Key { StartUrl, Menu, MenuItem, Action, AppWidth, AppHeight, Width, Height, Target };

inline constexpr std::pair<std::string_view, Key> kKeys[] = {
    {"StartURL", Key::StartUrl}, {"Menu", Key::Menu},         {"MenuItem", Key::MenuItem},
    {"Action", Key::Action},     {"AppWidth", Key::AppWidth}, {"AppHeight", Key::AppHeight},
    {"Width", Key::Width},       {"Height", Key::Height},     {"Target", Key::Target},
};

// The key a word-piece is: the whole piece, byte for byte.
inline std::optional<Key> keyOf(std::string_view piece) {
    for (const auto& [name, key] : kKeys) {
        if (piece == name) return key;
    }
    return std::nullopt;
}

// One comma-piece of the descriptor's text, as the walk hands it on. Every
// view points into the walked text.
struct CommaPiece {
    std::size_t line;       // 1-based, counting every line feed, as an editor does
    std::string_view text;  // the line, without its line feed
    std::string_view piece;
    std::vector<std::string_view> words;
};

// Walks decoded descriptor text in the client's order: its lines, within a
// line its comma-pieces, each with its word-pieces; visit(const CommaPiece&).
template <typename Visit>
void walkDescriptor(std::string_view data, Visit&& visit) {
    std::size_t line = 0;
    std::size_t start = 0;
    while (start <= data.size()) {
        std::size_t end = data.find('\n', start);
        if (end == std::string_view::npos) end = data.size();
        ++line;
        const std::string_view text = data.substr(start, end - start);
        for (std::string_view piece : splitPieces(text, ',')) {
            visit(CommaPiece{line, text, piece, splitPieces(piece, '=')});
        }
        start = end + 1;
    }
}

}  // namespace zclient::core
