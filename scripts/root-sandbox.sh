# Sourced by the test and demo scripts. Chromium refuses its sandbox as root;
# only these scripts turn it off, and only then. The client never does.
if [ "$(id -u)" -eq 0 ] && [ -z "${QTWEBENGINE_DISABLE_SANDBOX:-}" ]; then
    echo "running as root: QTWEBENGINE_DISABLE_SANDBOX=1 for the browser engine"
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi
