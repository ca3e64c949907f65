#pragma once
// A list of live components with O(1) removal (swap with the last), each element keeping its
// index. Used for the renderer's registries of active renderers, cameras, lights and effects.
#include <cstddef>
#include <vector>

namespace Platform {

template <class T> void ListAdd(std::vector<T*>& list, T* item, std::size_t& index) {
    if (index != static_cast<std::size_t>(-1))
        return;
    index = list.size();
    list.push_back(item);
}

template <class T, class IndexOf>
void ListRemove(std::vector<T*>& list, std::size_t& index, IndexOf indexOf) {
    if (index == static_cast<std::size_t>(-1) || index >= list.size())
        return;
    T* last = list.back();
    list[index] = last;
    indexOf(last) = index;
    list.pop_back();
    index = static_cast<std::size_t>(-1);
}

} // namespace Platform
