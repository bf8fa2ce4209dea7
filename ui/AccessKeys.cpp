#include "ui/AccessKeys.h"

#include <QAction>
#include <QWidget>
#include <string>
#include <vector>

#include "ui/MyMenuItem.h"
#include "ui/common/qt_text.h"
#include "zclient/core/access_keys.h"

namespace zclient::ui {

void refreshAccessKeys(QWidget& list) {
    const QList<QAction*> entries = list.actions();
    std::vector<std::string> captions;
    captions.reserve(static_cast<std::size_t>(entries.size()));
    for (const QAction* entry : entries) captions.push_back(captionOf(*entry));
    const std::vector<std::string> texts = core::withAccessKeys(captions);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Separators stay in captions so that i names the same entry in both lists.
        if (entries[i]->isSeparator()) continue;
        const QString text = fromCoreText(texts[static_cast<std::size_t>(i)]);
        if (entries[i]->text() != text) entries[i]->setText(text);
    }
}

}  // namespace zclient::ui
