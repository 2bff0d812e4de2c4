#pragma once

#include "core/database/record.h"

#include <tuple>
#include <utility>

namespace qv::db {

// The values of `edited` that `opened` does not hold alike: what a form
// changed, and nothing it merely showed again.
template <CompanionRecord C>
C companionChangedFrom(const C &opened, const C &edited)
{
    C changes;
    const auto from = opened.tie();
    const auto to = edited.tie();
    auto into = changes.tie();
    constexpr size_t n = std::tuple_size_v<std::remove_cvref_t<decltype(to)>>;
    [&]<size_t... I>(std::index_sequence<I...>) {
        ((std::get<I>(to).present() && !(std::get<I>(from) == std::get<I>(to)) ? void(std::get<I>(into) = std::get<I>(to))
                                                                               : void()),
         ...);
    }(std::make_index_sequence<n>{});
    return changes;
}

} // namespace qv::db
