// A singly linked list that owns its entries.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace fopa {

// The entries live in blocks that are reserved once and never grow, so an entry never moves and every `next`
// pointer stays valid until the list is cleared or destroyed; clearing or destroying it frees them all at
// once. Blocks grow geometrically to a cap: a short list costs little, a long one a few thousand entries at
// most beyond its need, and no allocation header per entry.
//
// Readers walk it from the head, which converts to `Entry*` (`for (const fic* f = list; f; f = f->next)`).
// The list keeps its tail and its count itself, so that the many entries of an inventory need no fields
// that only a head would use; an entry type that has `last` and `count` (the planned actions) still gets
// them kept in its head. Move-only: a copy would alias the entries, and a moved-from list is empty.
template <typename Entry>
class EntryList {
public:
    EntryList() = default;
    EntryList(EntryList&& other) noexcept
        : head_(std::exchange(other.head_, nullptr)),
          last_(std::exchange(other.last_, nullptr)),
          count_(std::exchange(other.count_, 0)),
          blocks_(std::exchange(other.blocks_, {})) {}
    EntryList& operator=(EntryList&& other) noexcept {
        if (this != &other) {
            head_ = std::exchange(other.head_, nullptr);
            last_ = std::exchange(other.last_, nullptr);
            count_ = std::exchange(other.count_, 0);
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
    Entry* tail() const { return last_; }
    std::int32_t size() const { return count_; }

    // A new default entry linked at the tail, in constant time.
    Entry& append() {
        Entry& entry = allocate();
        if (head_)
            last_->next = &entry;
        else
            head_ = &entry;
        last_ = &entry;
        ++count_;
        keepInHead();
        return entry;
    }

    // A new default entry linked in front; it becomes the head.
    Entry& prepend() {
        Entry& entry = allocate();
        entry.next = head_;
        head_ = &entry;
        if (!last_) last_ = &entry;
        ++count_;
        keepInHead();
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

    static constexpr bool kHeadKnowsList = requires(Entry e) {
        e.last;
        e.count;
    };
    void keepInHead() {
        if constexpr (kHeadKnowsList) {
            head_->last = last_;
            head_->count = count_;
        }
    }

    Entry* head_ = nullptr;
    Entry* last_ = nullptr;
    std::int32_t count_ = 0;
    std::vector<std::vector<Entry>> blocks_;  // each filled up to its capacity, never beyond
};

}  // namespace fopa
