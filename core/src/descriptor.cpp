#include "zclient/core/descriptor.h"

#include <exception>
#include <optional>
#include <unordered_map>

#include "descriptor_walk.h"
#include "zclient/core/code_page.h"
#include "zclient/core/int_conv.h"

namespace zclient::core {
namespace {

struct Failure {
    ApplyError error;
};

// One run's parser state. The caption index makes "Menu" lookups constant
// time; entries are never removed, so it stays true to the bar for the run.
class Run {
public:
    Run(DescriptorTarget& target, const CaptionMatcher& matcher, ApplyResult& window)
        : target_(target), matcher_(matcher), window_(window) {
        const auto captions = target_.topLevelCaptions();
        for (std::size_t i = 0; i < captions.size(); ++i) {
            menus_.emplace(matcher_.key(captions[i]), i);  // the first in bar order wins
        }
    }

    void apply(Key key, std::string_view value) {
        switch (key) {
            case Key::StartUrl:
                window_.startUrl = std::string(value);
                break;
            case Key::Menu:
                selectMenu(value);
                break;
            case Key::MenuItem:
                if (!menu_) throw Failure{ApplyError::NoCurrentMenu};
                item_ = target_.insertItem(*menu_, std::string(value));
                break;
            case Key::Action:
                target_.setActionUrl(currentItem(), std::string(value));
                break;
            case Key::Target:
                target_.setTarget(currentItem(), std::string(value));
                break;
            case Key::Width: {
                const ItemRef item = currentItem();
                target_.setPopupWidth(item, integer(value));
                break;
            }
            case Key::Height: {
                const ItemRef item = currentItem();
                target_.setPopupHeight(item, integer(value));
                break;
            }
            case Key::AppWidth:
                window_.outerWidth = integer(value);
                break;
            case Key::AppHeight:
                window_.outerHeight = integer(value);
                break;
        }
    }

private:
    void selectMenu(std::string_view caption) {
        auto [it, inserted] = menus_.try_emplace(matcher_.key(caption), 0);
        if (inserted) it->second = target_.appendMenu(std::string(caption));
        menu_ = it->second;
    }

    ItemRef currentItem() const {
        if (!item_) throw Failure{ApplyError::NoCurrentItem};
        return *item_;
    }

    static std::int32_t integer(std::string_view value) {
        const auto number = textToInt(value);
        if (!number) throw Failure{ApplyError::BadInteger};
        return *number;
    }

    DescriptorTarget& target_;
    const CaptionMatcher& matcher_;
    ApplyResult& window_;
    std::unordered_map<std::u32string, MenuRef> menus_;
    std::optional<MenuRef> menu_;
    std::optional<ItemRef> item_;
};

}  // namespace

ApplyResult applyDescriptor(std::string_view bytes, DescriptorTarget& target,
                            const CaptionMatcher& matcher) {
    // Captions, the "Menu" lookup and addresses all see the same decoded text.
    const std::string text = descriptorText(bytes);
    const std::string_view data = text;
    ApplyResult result;
    try {
        Run run(target, matcher, result);
        walkDescriptor(data, [&](const CommaPiece& comma) {
            result.line = comma.line;
            const auto& words = comma.words;
            // A key's value is the next piece, which is then visited as a key in its own right.
            for (std::size_t k = 0; k < words.size(); ++k) {
                const auto key = keyOf(words[k]);
                if (!key) continue;
                if (k + 1 == words.size()) throw Failure{ApplyError::MissingValue};
                run.apply(*key, words[k + 1]);
            }
        });
    } catch (const Failure& failure) {
        result.error = failure.error;
        return result;
    } catch (const std::exception&) {
        result.error = ApplyError::TargetFailed;
        return result;
    }
    result.line = 0;
    return result;
}

}  // namespace zclient::core
