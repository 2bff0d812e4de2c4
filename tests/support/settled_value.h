#pragma once

#include "core/state/container.h"
#include "support/await.h"

#include <gtest/gtest.h>

#include <optional>
#include <type_traits>

namespace qv::test {

// The holder's settled value in `container` (waits for its first read to
// end); the empty value, with a test failure, when it never settles.
template <typename Holder>
auto settledValue(state::ProviderContainer &container, const Holder &holder)
{
    using Value = std::decay_t<decltype(container.read(holder).value())>;
    std::optional<Value> value;
    auto subscription = container.listen(
        holder,
        [&](const auto &v) {
            if (!v.isLoading() && v.hasValue())
                value = v.value();
        },
        true);
    EXPECT_TRUE(waitUntil([&] { return value.has_value(); }));
    return value.value_or(Value{});
}

} // namespace qv::test
