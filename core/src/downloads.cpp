#include "zclient/core/downloads.h"

namespace zclient::core {

std::string downloadRefusedText(std::string_view fileName) {
    std::string text = "Indirme yapilmaz: ";
    // One line of the status bar, whatever the name holds.
    for (const char c : fileName) text += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    return text;
}

}  // namespace zclient::core
