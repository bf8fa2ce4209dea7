#include "ui/desktop/WindowActivation.h"

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>

namespace zclient::ui {
namespace {

// Longer than any id or token a desktop makes, short enough for one message.
constexpr qsizetype kMaxTokenLength = 512;

QByteArray environmentToken(const char* name) {
    const QByteArray value = qgetenv(name);
    return isUsableToken(value) ? value : QByteArray();
}

}  // namespace

LaunchTokens LaunchTokens::fromEnvironment() {
    return {environmentToken("DESKTOP_STARTUP_ID"), environmentToken("XDG_ACTIVATION_TOKEN")};
}

bool isUsableToken(const QByteArray& token) {
    if (token.isEmpty() || token.size() > kMaxTokenLength) return false;
    return std::all_of(token.begin(), token.end(),
                       [](char ch) { return ch > ' ' && ch < 0x7f && ch != '"' && ch != '\\'; });
}

quint32 launchTimeOf(const QByteArray& startupId) {
    const qsizetype at = startupId.lastIndexOf("_TIME");
    if (at < 0) return 0;
    const QByteArray digits = startupId.mid(at + 5);
    if (digits.isEmpty() || digits.size() > 10 ||
        !std::all_of(digits.begin(), digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        return 0;
    bool ok = false;
    const quint32 time = digits.toUInt(&ok);
    return ok ? time : 0;
}

void prepareActivation(const LaunchTokens& tokens) {
    // Qt's Wayland plugin spends XDG_ACTIVATION_TOKEN on the next activation
    // of a window, then takes it out of the environment.
    if (QGuiApplication::platformName() == QLatin1String("wayland") &&
        isUsableToken(tokens.activationToken)) {
        qputenv("XDG_ACTIVATION_TOKEN", tokens.activationToken);
    }
}

void bringToFront(QWidget& window, const LaunchTokens& tokens) {
    window.raise();
    window.activateWindow();
    applyStartupId(window, tokens);
}

}  // namespace zclient::ui
