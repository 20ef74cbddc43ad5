#pragma once

#include <array>
#include <cstddef>
#include <memory>

// N owned objects of one type, deleted first to last: a plain array of std::unique_ptr would
// delete them last to first, and the engine's graph must go in the order it names its parts.
template <class T, std::size_t N> class OwnedInOrder {
public:
    OwnedInOrder() = default;
    ~OwnedInOrder() {
        for (std::unique_ptr<T>& item : items)
            item.reset();
    }
    OwnedInOrder(const OwnedInOrder&) = delete;
    OwnedInOrder& operator=(const OwnedInOrder&) = delete;

    std::unique_ptr<T>& operator[](std::size_t i) { return items[i]; }
    const std::unique_ptr<T>& operator[](std::size_t i) const { return items[i]; }
    auto begin() { return items.begin(); }
    auto end() { return items.end(); }
    static constexpr std::size_t size() { return N; }

private:
    std::array<std::unique_ptr<T>, N> items;
};
