#pragma once

#include <QStatusBar>

class QLabel;

namespace zclient::ui {

// A status bar with one text area and no panels. The text lives in a label
// of its own: QStatusBar's message is cleared whenever a menu entry is
// hovered, and the loading percentage must stay.
class SimpleStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit SimpleStatusBar(QWidget* parent = nullptr);

    QString simpleText() const;
    void setSimpleText(const QString& text);

private:
    QLabel* text_;
};

}  // namespace zclient::ui
