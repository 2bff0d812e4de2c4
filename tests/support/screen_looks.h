#pragma once

#include "support/screen_harness.h"
#include "widgets/navigator.h"

#include <functional>
#include <memory>

namespace qv::test {

// renderLooks over a screen hosted anew for each look: `show` hosts it on
// `navigator` at the look's width, `open` (when given) brings up what is
// drawn and says whether it did. The navigator is taken down after each
// picture.
inline void renderScreenLooks(std::unique_ptr<ui::Navigator> &navigator, const QString &name,
                              const std::function<void(const Look &)> &show, const std::function<bool()> &open = {},
                              std::initializer_list<int> extraWidths = {360})
{
    const auto takeDown = [&] {
        if (!navigator)
            return;
        navigator->popToHome();
        navigator.reset();
        settle();
    };
    renderLooks(
        name,
        [&](const Look &look) -> QWidget * {
            takeDown();
            show(look);
            if (open && !open())
                return nullptr;
            return navigator.get();
        },
        {}, extraWidths);
    takeDown();
}

} // namespace qv::test
