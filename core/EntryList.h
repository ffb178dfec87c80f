// A singly linked list that owns its entries.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace fopa {

// The entries live in blocks that are reserved once and never grow, so an entry never moves and every `next`
// pointer stays valid until the list is cleared or destroyed; clearing or destroying it frees them all at
// once. Blocks grow geometrically to a cap: a short list costs little, a long one a few thousand entries at
// most beyond its need, and no allocation header per entry.
//
// Readers walk it as before from the head, which converts to `Entry*` (`for (const fic* f = list; f; f =
// f->next)`); the head keeps `last` (the tail) and `count`. Move-only: a copy would alias the entries, and a
// moved-from list is empty.
template <typename Entry>
class EntryList {
public:
    EntryList() = default;
    EntryList(EntryList&& other) noexcept
        : head_(std::exchange(other.head_, nullptr)), blocks_(std::exchange(other.blocks_, {})) {}
    EntryList& operator=(EntryList&& other) noexcept {
        if (this != &other) {
            head_ = std::exchange(other.head_, nullptr);
            blocks_ = std::exchange(other.blocks_, {});
        }
        return *this;
    }
    EntryList(const EntryList&) = delete;
    EntryList& operator=(const EntryList&) = delete;
    ~EntryList() = default;

    // The head, nullptr while empty.
    operator Entry*() const { return head_; }
    Entry* operator->() const { return head_; }
    Entry* head() const { return head_; }

    // A new default entry linked at the tail, in constant time through the head's `last`.
    Entry& append() {
        Entry& entry = allocate();
        if (head_)
            head_->last->next = &entry;
        else
            head_ = &entry;
        head_->last = &entry;
        ++head_->count;
        return entry;
    }

    // A new default entry linked in front; it becomes the head and takes over `last` and `count`.
    Entry& prepend() {
        Entry& entry = allocate();
        entry.next = head_;
        entry.last = head_ ? head_->last : &entry;
        entry.count = head_ ? head_->count + 1 : 1;
        head_ = &entry;
        return entry;
    }

    void clear() { *this = EntryList(); }

private:
    static constexpr std::size_t kFirstBlock = 16;
    static constexpr std::size_t kLargestBlock = 4096;

    Entry& allocate() {
        if (blocks_.empty() || blocks_.back().size() == blocks_.back().capacity()) {
            const std::size_t size =
                blocks_.empty() ? kFirstBlock : std::min(blocks_.back().capacity() * 2, kLargestBlock);
            blocks_.emplace_back().reserve(size);
        }
        return blocks_.back().emplace_back();
    }

    Entry* head_ = nullptr;
    std::vector<std::vector<Entry>> blocks_;  // each filled up to its capacity, never beyond
};

}  // namespace fopa
