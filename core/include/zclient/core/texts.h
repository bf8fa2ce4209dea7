#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zclient::core {

inline constexpr std::string_view kAppTitle = "Zelvan Okey";
inline constexpr std::string_view kConnectionErrorCaption = "Error";
inline constexpr std::string_view kConnectionErrorText =
    "Zelvan baglanti hatasi. Internet baglantinizi kontrol edin ve programi tekrar baslatin.";
inline constexpr std::string_view kUpdateGuiErrorText = "Update GUI error.";
inline constexpr std::string_view kConfirmCaption = "Confirm";
inline constexpr std::string_view kConfirmCloseText =
    "Zelvan Okey oyununu kapatmak istiyormusunuz?";

// Asked before an address goes to another program; the address follows.
inline constexpr std::string_view kOpenExternalText =
    "Bu adres bilgisayarinizdaki baska bir programla acilacak:";
inline constexpr std::string_view kOpenExternalQuestion = "Acilsin mi?";

// The page shown in place of one whose render process died again right
// after it was reloaded; its address follows the text.
inline constexpr std::string_view kPageFailedTitle = "Sayfa yuklenemedi";
inline constexpr std::string_view kPageFailedText = "Sayfa beklenmedik bicimde kapandi:";

// The tray's message the first time in a start that the player hides the
// client: it goes on running there, and a click on the icon brings it back.
inline constexpr std::string_view kStillRunningText =
    "Zelvan Okey burada calismaya devam ediyor. Geri getirmek icin simgeye tiklayin.";

inline constexpr std::string_view kMainMenuCaption = "Zelvan";
inline constexpr std::string_view kHideCaption = "Gizle!";
inline constexpr std::string_view kShowCaption = "Goster";
inline constexpr std::string_view kCloseCaption = "Kapat";

// "Zelvan Okey - " followed by the page title.
std::string titleCaption(std::string_view title);

// "Yuklenen: %" followed by progress * 100 / progressMax, truncated toward
// zero; nullopt when progressMax is 0. The engine gives 0 to 100 of 100.
std::optional<std::string> progressText(std::int32_t progress, std::int32_t progressMax);

}  // namespace zclient::core
