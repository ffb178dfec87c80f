#include "core/Func.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace fopa {

void ShortText::assign(std::string_view text) {
    length_ = static_cast<std::uint8_t>(std::min(text.size(), chars_.size()));
    std::copy_n(text.data(), length_, chars_.data());
}

namespace {

// Links a new entry at the tail of a list whose head keeps `last` and `count`; returns the head.
template <typename Entry>
Entry* append(Entry* list, Entry* entry) {
    if (list)
        list->last->next = entry;
    else
        list = entry;
    list->last = entry;
    ++list->count;
    return list;
}

template <typename Entry>
Entry* freeList(Entry* list) {
    while (list)
        delete std::exchange(list, list->next);
    return nullptr;
}

}  // namespace

fic* addFic(fic* list, std::string path, std::string name, std::int64_t size, platform::Stamp stamp,
            std::string_view hash, bool hashed, Origin origin) {
    auto* entry = new fic;
    entry->path = std::move(path);
    entry->name = std::move(name);
    entry->size = size;
    entry->stamp = stamp;
    entry->hash.assign(hash);
    entry->hashed = hashed;
    entry->origin = origin;
    return append(list, entry);
}

rep* addRep(rep* list, std::string path, std::string name) {
    auto* entry = new rep;
    entry->path = std::move(path);
    entry->name = std::move(name);
    return append(list, entry);
}

fic* freeFicList(fic* list) {
    return freeList(list);
}
rep* freeRepList(rep* list) {
    return freeList(list);
}

void freeAll(ProgramState& state) {
    for (Inventory* side : {&state.r1, &state.r2}) {
        side->files = freeFicList(side->files);
        side->dirs = freeRepList(side->dirs);
    }
    for (act** list : {&state.actions.actList1, &state.actions.actList2, &state.actions.actList3})
        *list = freeActionList(*list);
    state.actions.copyTotalKB = 0;
}

}  // namespace fopa
