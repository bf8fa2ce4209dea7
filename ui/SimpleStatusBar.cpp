/*
 * Reads and writes the bar's text through one child label, whose stretch factor of 1 gives it the
 * spare width.
 */
#include "ui/SimpleStatusBar.h"

#include <QLabel>

namespace zclient::ui {

SimpleStatusBar::SimpleStatusBar(QWidget* parent) : QStatusBar(parent), text_(new QLabel(this)) {
    text_->setObjectName(QStringLiteral("SimpleText"));
    addWidget(text_, 1);
}

QString SimpleStatusBar::simpleText() const {
    return text_->text();
}

void SimpleStatusBar::setSimpleText(const QString& text) {
    text_->setText(text);
}

}  // namespace zclient::ui
